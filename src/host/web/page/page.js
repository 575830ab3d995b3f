'use strict';
// The page around the programs: it moves a chosen or dropped file into the programs' in-memory
// file system, runs pixnab (converting the picture with pixprep first where it needs it) or
// rvxview in the canvas, queues the canvas's mouse and keyboard events for the web host,
// draws the frames the host hands it, and lists every clip pixnab writes, ready to download.

// The event kinds and control keys the host knows (src/host/web/web_browser.hpp).
const PageEvent = { pointerMoved: 1, buttonChanged: 2, controlKey: 3, textTyped: 4, stop: 5, focusLost: 6,
  pointerLeft: 7, canvasResized: 8, extendedKey: 9, keyChord: 10 };
const controlKeys = { Escape: 1, Enter: 2, Backspace: 3, Tab: 4 };
// Keys without a character, in the order of the PC's ExtendedKey (src/pc/keyboard.hpp), by
// where they are on the keyboard (the event's code), whatever the layout; the keypad's give
// them while they give no digit.
const extendedKeys = ['F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11', 'F12', 'Insert', 'Delete',
  'Home', 'End', 'PageUp', 'PageDown', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight'];
const keypadKeys = { Numpad0: 'Insert', NumpadDecimal: 'Delete', Numpad7: 'Home', Numpad1: 'End', Numpad9: 'PageUp',
  Numpad3: 'PageDown', Numpad8: 'ArrowUp', Numpad2: 'ArrowDown', Numpad4: 'ArrowLeft', Numpad6: 'ArrowRight' };
const KeyBlock = { grey: 0, keypad: 1 };
const KeyShift = { none: 0, shift: 1, ctrl: 2, alt: 3 };
// The browser numbers buttons left 0, middle 1, right 2; the host left 0, right 1, middle 2.
const driverButtons = [0, 2, 1];
// Where files live: what pixnab reads and writes, what the page was given, the previews.
const workFolder = '/work';
const openedFolder = '/opened';
const previewFolder = '/previews';
const largestCanvas = { width: 1280, height: 960 };

const isKey = (event) => [PageEvent.controlKey, PageEvent.textTyped, PageEvent.extendedKey, PageEvent.keyChord]
  .includes(event[0]);
const $ = (id) => document.getElementById(id);
const canvas = $('screen');
const context = canvas.getContext('2d', { alpha: false });
const frameCanvas = document.createElement('canvas');
const frameContext = frameCanvas.getContext('2d');
let programs = null;
let running = false;
let messages = [];
// Figures the benchmarks read.
window.pageStats = { readyMs: 0, firstPresentMs: 0, firstFrameMs: 0, framesDrawn: 0 };

// --- The host's side of the page (called through src/host/web/web_browser.js) ---------------

const screen = {
  queue: [],
  waiter: null,
  frame: null,
  image: null,
  drawRequested: false,

  openCanvas(title) {
    $('title').textContent = title;
    $('start').hidden = true;
    $('stage').hidden = false;
    layOutCanvas();
    canvas.focus();
  },
  closeCanvas() {
    $('stage').hidden = true;
    canvas.classList.remove('no-cursor');
    this.queue = [];
    this.frame = null;
  },
  canvasSize() {
    return { width: canvas.width, height: canvas.height };
  },
  nextEvent(keyRoom) {
    const at = this.deliverable(keyRoom);
    return at < 0 ? undefined : this.queue.splice(at, 1)[0];
  },
  deliverable(keyRoom) {
    return keyRoom ? (this.queue.length > 0 ? 0 : -1) : this.queue.findIndex((e) => !isKey(e));
  },
  push(event) {
    if (!running) return;
    const last = this.queue[this.queue.length - 1];
    // Only the latest place of a pointer that moved on matters.
    if (event[0] === PageEvent.pointerMoved && last && last[0] === PageEvent.pointerMoved) this.queue.pop();
    this.queue.push(event);
    this.wake(false);
  },
  waitForEvent(timeoutMs, wakeOnFrame, keyRoom, wake) {
    // A clip is whole once the program waits for the key after it: look for new ones then.
    queueMicrotask(listClips);
    if (this.deliverable(keyRoom) >= 0 || (wakeOnFrame && !this.frame)) {
      wake();
      return;
    }
    this.setWaiter({ wake, wakeOnFrame, keyRoom, anyNew: false }, timeoutMs);
  },
  // The host's pause between bursts of polling: any event queued from now on ends it, since
  // those still queued are the ones the host has chosen to leave there for now.
  sleep(timeoutMs, wakeOnFrame, wake) {
    if (wakeOnFrame && !this.frame) {
      wake();
      return;
    }
    this.setWaiter({ wake, wakeOnFrame, keyRoom: true, anyNew: true }, timeoutMs);
  },
  setWaiter(waiter, timeoutMs) {
    this.waiter = waiter;
    if (timeoutMs >= 0) waiter.timer = setTimeout(() => this.wakeWaiter(waiter), timeoutMs);
  },
  wake(frameDrawn) {
    const waiter = this.waiter;
    if (!waiter) return;
    if (frameDrawn ? !waiter.wakeOnFrame : !waiter.anyNew && this.deliverable(waiter.keyRoom) < 0) return;
    this.wakeWaiter(waiter);
  },
  wakeWaiter(waiter) {
    if (this.waiter !== waiter) return;
    this.waiter = null;
    clearTimeout(waiter.timer);
    waiter.wake();
  },
  framePending() {
    return this.frame !== null;
  },
  // The host gives the whole resized picture after any change of size, otherwise only the
  // areas that changed; the picture kept here is updated there, and only there drawn again.
  present(pixels, width, height, areas, whole, picture) {
    if (!pageStats.firstPresentMs) pageStats.firstPresentMs = performance.now();
    if (!this.image || this.image.width !== width || this.image.height !== height) {
      this.image = new ImageData(width, height);
    }
    for (const area of areas) {
      for (let y = area.y; y < area.y + area.height; y += 1) {
        const from = (y * width + area.x) * 4;
        this.image.data.set(pixels.subarray(from, from + area.width * 4), from);
      }
    }
    const pending = this.frame;
    this.frame = pending ? { picture, areas: [...pending.areas, ...areas], whole: pending.whole || whole }
      : { picture, areas, whole };
    if (!this.drawRequested) {
      this.drawRequested = true;
      requestAnimationFrame(() => this.draw());
    }
  },
  draw() {
    this.drawRequested = false;
    if (!this.frame) return;
    const { image } = this;
    const { areas, whole, picture } = this.frame;
    if (frameCanvas.width !== image.width || frameCanvas.height !== image.height) {
      frameCanvas.width = image.width;
      frameCanvas.height = image.height;
    }
    context.imageSmoothingEnabled = false;
    if (whole) {
      context.fillStyle = '#000';
      context.fillRect(0, 0, canvas.width, canvas.height);
    }
    // Each axis of the picture is a whole multiple of the image's, so every area lands on
    // whole canvas pixels.
    const across = picture.width / image.width;
    const down = picture.height / image.height;
    // All the areas are put before any is drawn: a put after a draw from the same canvas
    // makes the browser copy that canvas whole first.
    for (const area of areas) frameContext.putImageData(image, 0, 0, area.x, area.y, area.width, area.height);
    for (const area of areas) {
      context.drawImage(frameCanvas, area.x, area.y, area.width, area.height,
        picture.x + area.x * across, picture.y + area.y * down, area.width * across, area.height * down);
    }
    this.frame = null;
    pageStats.framesDrawn += 1;
    if (!pageStats.firstFrameMs) pageStats.firstFrameMs = performance.now();
    this.wake(true);
  },
  setCursorHidden(hidden) {
    canvas.classList.toggle('no-cursor', hidden);
  },
};

// The largest 4:3 canvas that fits beside the clip list and, from its place on the page,
// within the window's height, in whole device pixels.
function layOutCanvas() {
  const available = $('stage').parentElement.clientWidth;
  const top = canvas.getBoundingClientRect().top + window.scrollY;
  const byHeight = Math.floor((Math.max(window.innerHeight - top - 16, 240) * 4) / 3);
  const width = Math.max(320, Math.floor(Math.min(available, byHeight, largestCanvas.width) / 4) * 4);
  const height = (width / 4) * 3;
  const ratio = window.devicePixelRatio || 1;
  canvas.style.width = `${width}px`;
  canvas.style.height = `${height}px`;
  const pixels = { width: Math.round(width * ratio), height: Math.round(height * ratio) };
  if (canvas.width !== pixels.width || canvas.height !== pixels.height) {
    canvas.width = pixels.width;
    canvas.height = pixels.height;
    screen.push([PageEvent.canvasResized, 0, 0]);
  }
}
window.addEventListener('resize', () => {
  if (running) layOutCanvas();
});

// --- Input from the canvas ------------------------------------------------------------------

// The canvas pixel under a mouse event. Mouse events come in whole CSS pixels and the canvas
// is painted at its box's place rounded to one, so the rounded place is its origin.
function canvasPoint(event) {
  const box = canvas.getBoundingClientRect();
  return [Math.floor(((event.clientX - Math.round(box.left)) * canvas.width) / box.width),
    Math.floor(((event.clientY - Math.round(box.top)) * canvas.height) / box.height)];
}
function overCanvas(event) {
  const box = canvas.getBoundingClientRect();
  return event.clientX >= box.left && event.clientX < box.right && event.clientY >= box.top && event.clientY < box.bottom;
}
canvas.addEventListener('mousedown', (event) => {
  event.preventDefault();
  canvas.focus();
  screen.push([PageEvent.pointerMoved, ...canvasPoint(event)]);
  screen.push([PageEvent.buttonChanged, driverButtons[event.button] ?? 3, 1]);
});
// Moves and releases while a button is held count outside the canvas too, as in a window.
window.addEventListener('mousemove', (event) => {
  if (overCanvas(event) || event.buttons !== 0) screen.push([PageEvent.pointerMoved, ...canvasPoint(event)]);
});
window.addEventListener('mouseup', (event) => {
  screen.push([PageEvent.pointerMoved, ...canvasPoint(event)]);
  screen.push([PageEvent.buttonChanged, driverButtons[event.button] ?? 3, 0]);
});
canvas.addEventListener('mouseleave', () => screen.push([PageEvent.pointerLeft, 0, 0]));
canvas.addEventListener('contextmenu', (event) => event.preventDefault());
canvas.addEventListener('blur', () => screen.push([PageEvent.focusLost, 0, 0]));
// The key without a character of a key press, as the host takes it: the key, and its block
// and the shift held (Alt before Ctrl before Shift; Shift only counts on the grey keys, as
// on the keypad it is what makes a digit key a navigation key). None for any other key.
function extendedKey(event) {
  const keypad = keypadKeys[event.code];
  if (keypad && [...event.key].length === 1) return null; // a digit or the decimal point
  const key = extendedKeys.indexOf(keypad ?? event.code);
  if (key < 0) return null;
  const block = keypad ? KeyBlock.keypad : KeyBlock.grey;
  let shift = KeyShift.none;
  if (event.altKey) shift = KeyShift.alt;
  else if (event.ctrlKey) shift = KeyShift.ctrl;
  else if (event.shiftKey && !keypad) shift = KeyShift.shift;
  return [key, block * 4 + shift];
}

// A letter, digit or bracket key with Ctrl or Alt (not both, nor AltGr: those type a
// character), as the PC's keyboard takes it: the key's own character (letters by the layout,
// digits and brackets by their place) and the shift. None for any other key.
const chordPlaces = { BracketLeft: '[', Backslash: '\\', BracketRight: ']' };
function keyChord(event) {
  if (event.altKey === event.ctrlKey || event.getModifierState('AltGraph')) return null;
  const letter = event.key.length === 1 ? event.key.toLowerCase() : '';
  let key = null;
  if (letter >= 'a' && letter <= 'z') key = letter;
  else if (/^Digit[0-9]$/.test(event.code)) key = event.code.slice(5);
  else key = chordPlaces[event.code] ?? null;
  return key ? [key.charCodeAt(0), event.altKey ? KeyShift.alt : KeyShift.ctrl] : null;
}

// A printable character goes as typed text, and a control key or a key without a character
// as a key press, never both; Shift, Ctrl and Alt alone send nothing.
canvas.addEventListener('keydown', (event) => {
  if (!running || event.metaKey) return;
  const extended = extendedKey(event);
  if (extended) {
    screen.push([PageEvent.extendedKey, ...extended]);
    event.preventDefault();
    return;
  }
  const chord = keyChord(event);
  if (chord) {
    screen.push([PageEvent.keyChord, ...chord]);
    event.preventDefault();
    return;
  }
  if (event.ctrlKey && !event.getModifierState('AltGraph')) return;
  const control = controlKeys[event.key];
  if (control) {
    screen.push([PageEvent.controlKey, control, 0]);
  } else if ([...event.key].length === 1) {
    screen.push([PageEvent.textTyped, event.key.codePointAt(0), 0]);
  } else {
    return;
  }
  event.preventDefault();
});

// --- Files in and clips out -----------------------------------------------------------------

const clips = new Map(); // name -> { node, url, item }

function callProgram(name, ...strings) {
  const pointers = strings.map((s) => {
    const size = programs.lengthBytesUTF8(s) + 1;
    const pointer = programs._malloc(size);
    programs.stringToUTF8(s, pointer, size);
    return pointer;
  });
  try {
    return programs[`_${name}`](...pointers);
  } finally {
    pointers.forEach((p) => programs._free(p));
  }
}

function preview(name) {
  const png = `${previewFolder}/${name}.png`;
  if (callProgram('web_clip_to_png', `${workFolder}/${name}`, png) !== 0) return null;
  const bytes = programs.FS.readFile(png);
  programs.FS.unlink(png);
  return URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
}

// Clips pixnab has written since the last look; a new file of a known name replaces the
// earlier clip, as the program itself replaces the file.
function listClips() {
  if (!programs) return;
  for (const name of programs.FS.readdir(workFolder)) {
    if (!name.endsWith('.rvx') || name.startsWith('.')) continue;
    const path = `${workFolder}/${name}`;
    const node = programs.FS.stat(path).ino;
    const known = clips.get(name);
    if (known && known.node === node) continue;
    const bytes = programs.FS.readFile(path);
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/x-rvx-clip' }));
    const item = known ? known.item : document.createElement('li');
    if (known) {
      URL.revokeObjectURL(known.url);
      if (known.preview) URL.revokeObjectURL(known.preview);
    }
    const previewUrl = preview(name);
    item.replaceChildren();
    if (previewUrl) {
      const image = document.createElement('img');
      image.src = previewUrl;
      image.alt = `preview of ${name}`;
      item.append(image);
    }
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.textContent = name;
    item.append(link, ` (${bytes.length.toLocaleString('en')} bytes)`);
    if (!known) $('clip-list').append(item);
    clips.set(name, { node, url, item, preview: previewUrl });
  }
  $('download-all').disabled = clips.size === 0;
}

$('download-all').addEventListener('click', async () => {
  for (const { item } of clips.values()) {
    item.querySelector('a').click();
    // Browsers take one download at a time from a page more readily than a burst.
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
});

function say(text, kind = '') {
  $('status').textContent = text;
  $('status').className = kind;
}

// A 16-colour bitmap goes to pixnab as it is, and so does anything that starts as a bitmap
// but is too short to say what it holds: pixnab's own message then tells what is wrong.
function isFourBitBitmap(bytes) {
  if (bytes.length < 2 || bytes[0] !== 0x42 || bytes[1] !== 0x4d) return false;
  return bytes.length < 30 || (bytes[28] | (bytes[29] << 8)) === 4;
}

async function run(program, folder, file) {
  programs.FS.chdir(folder);
  messages = [];
  screen.queue = [];
  const status = await programs.ccall(program, 'number', ['string'], [file], { async: true });
  listClips();
  return status;
}

function removeQuietly(path) {
  try {
    programs.FS.unlink(path);
  } catch {
    // Not there: nothing to remove.
  }
}

// A file's name as the programs see it: a name in one folder.
function safeName(file) {
  return file.name.replace(/[/\\]/g, '_') || 'picture';
}

async function openFile(file) {
  if (!programs || running) return;
  running = true;
  $('chooser').disabled = true;
  let note = '';
  try {
    const name = safeName(file);
    const bytes = new Uint8Array(await file.arrayBuffer());
    const opened = `${openedFolder}/${name}`;
    programs.FS.writeFile(opened, bytes);
    let status;
    if (/\.rvx$/i.test(name)) {
      say(`Showing ${name}: press any key to come back.`);
      status = await run('web_rvxview', openedFolder, name);
    } else {
      let bitmap = name;
      if (isFourBitBitmap(bytes)) {
        programs.FS.writeFile(`${workFolder}/${bitmap}`, bytes);
      } else {
        bitmap = `${name.replace(/\.[^.]*$/, '')}.bmp`;
        const method = $('dithering').value;
        messages = [];
        programs.FS.chdir(openedFolder);
        if (callProgram('web_picture_to_bmp', name, `${workFolder}/${bitmap}`, method) !== 0) {
          say(messages.join('\n'), 'error');
          return;
        }
        const how = { dbs: ' for the best look', fs: ', dithered', none: ', each pixel its nearest' }[method] ?? '';
        note = `${name} was converted to the 16 display colours${how}, and fitted to the screen. `;
      }
      say(`${note}pixnab is running: Esc ends it.`);
      status = await run('web_pixnab', workFolder, bitmap);
      removeQuietly(`${workFolder}/${bitmap}`);
    }
    if (status !== 0) say(messages.join('\n') || `The program ended with status ${status}.`, 'error');
    else say(`${note}${messages.join('\n')}`.trim());
  } finally {
    removeQuietly(`${openedFolder}/${safeName(file)}`);
    running = false;
    screen.closeCanvas();
    $('start').hidden = false;
    $('chooser').disabled = false;
    $('chooser').value = '';
    $('chooser').focus();
  }
}

$('chooser').addEventListener('change', () => {
  if ($('chooser').files.length > 0) openFile($('chooser').files[0]);
});
$('stop').addEventListener('click', () => screen.push([PageEvent.stop, 0, 0]));
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  if (running) {
    say('Finish with the program first (Esc ends pixnab, any key rvxview).');
    return;
  }
  if (event.dataTransfer.files.length > 0) openFile(event.dataTransfer.files[0]);
});

$('chooser').disabled = true;
createPrograms({
  page: screen,
  print: (line) => messages.push(line),
  printErr: (line) => messages.push(line),
  // The code index.html began compiling.
  instantiateWasm(imports, receive) {
    programsCompiled.then((code) => WebAssembly.instantiate(code, imports)).then((instance) => receive(instance))
      .catch((error) => say(`The programs could not be loaded: ${error}`, 'error'));
    return {};
  },
}).then((module) => {
  programs = module;
  for (const folder of [workFolder, openedFolder, previewFolder]) programs.FS.mkdir(folder);
  $('chooser').disabled = false;
  pageStats.readyMs = performance.now();
  document.body.dataset.ready = 'yes';
});
