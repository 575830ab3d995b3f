// Driving pixnab in the page as a user would, with real mouse and keyboard events: the
// pointer moved to chosen screen pixels, a rubber band dragged and confirmed, the dialogue
// typed on the text screen, and the canvas read back to know when each step has happened.
// The same steps and screen reading as the native end-to-end tests' (tests/e2e/converter.py,
// screen_reading.py), on a 1280 x 960 canvas as on their default window.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { choose, here, launch, openPage, root, serve, temporaryFolder, waitFor } from './support.mjs';

export const CANVAS = { width: 1280, height: 960 };
// The pointer's range in 640 x 350, and where the driver's reset puts it.
export const X_MAX = 634;
export const Y_MAX = 344;
const RESET_POSITION = [320, 175];
// Longer than the confirmation delay; holding the button until the text screen shows makes
// the confirmation certain.
const CONFIRMATION_WAIT_MS = 600;
const RED = [0xaa, 0, 0];
const LIT_THRESHOLD = 0x55;

// The canvas pixel nearest the centre of screen pixel (sx, sy) of a width x height screen, on a
// canvas of `canvas`'s size.
export function canvasPoint(sx, sy, width = 640, height = 350, canvas = CANVAS) {
  return [Math.floor(((sx + 0.5) * canvas.width) / width), Math.floor(((sy + 0.5) * canvas.height) / height)];
}

// A file of page tests that cut clips: the page served, a browser, and the native clips for
// `drags`, made before its tests and ended after them.
export function pixnabSuite(drags) {
  const suite = { server: null, browser: null, fixtures: null };
  before(async () => {
    suite.server = await serve();
    suite.browser = await launch();
    suite.fixtures = makeFixtures(temporaryFolder(), drags);
  });
  after(async () => {
    await suite.browser?.close();
    suite.server?.close();
  });
  return suite;
}

// pixnab started on the suite's bitmap in a page of its own, its whole first pass drawn (the
// margin black, the arrow parked out of the way).
export async function startPixnab(suite) {
  const opened = await openPage(suite.browser, suite.server.url);
  const converter = new PageConverter(opened.page);
  await converter.open(suite.fixtures.bitmap);
  await converter.move(600, 20);
  await converter.waitForPicture(suite.fixtures.first, 'the first pass');
  return { ...opened, converter };
}

// The fixtures the native tests' own code makes (tests/web/fixtures.py): the picture, what
// each pass shows, and the clip each drag must write.
export function makeFixtures(folder, drags = []) {
  execFileSync('python3', [join(here, 'fixtures.py'), folder, JSON.stringify(drags)]);
  const screen = (name) => {
    const rgb = readFileSync(join(folder, name));
    return (x, y) => [...rgb.subarray((y * 640 + x) * 3, (y * 640 + x) * 3 + 3)];
  };
  return {
    bitmap: join(folder, 'picture.bmp'),
    first: screen('first.rgb'),
    later: screen('later.rgb'),
    stripesFirst: screen('stripes-first.rgb'),
    clip: (n) => readFileSync(join(folder, `clip-${n}.rvx`)),
  };
}

export function withOutline(colour, corner, other) {
  const [left, right] = [Math.min(corner[0], other[0]), Math.max(corner[0], other[0])];
  const [top, bottom] = [Math.min(corner[1], other[1]), Math.max(corner[1], other[1])];
  return (x, y) => {
    if ((left <= x && x <= right && (y === top || y === bottom)) || (top <= y && y <= bottom && (x === left || x === right))) {
      return RED;
    }
    return colour(x, y);
  };
}

function pointerBox([px, py]) {
  return (x, y) => px - 1 <= x && x < px + 16 && py - 1 <= y && y < py + 24;
}

// The text screen's glyphs, as the web build embedded them.
function loadFont() {
  const source = readFileSync(join(root, 'build-web', 'generated', 'text_font_data.cpp'), 'utf8');
  const glyphs = [...source.matchAll(/\{((?:0x[0-9A-Fa-f]{2},){16})\}/g)].map((m) =>
    m[1].split(',').filter(Boolean).map((v) => parseInt(v, 16)));
  if (glyphs.length !== 256) throw new Error(`${glyphs.length} glyphs in the embedded font, not 256`);
  const byBits = new Map();
  for (let code = 0x7e; code >= 0x20; code -= 1) byBits.set(glyphs[code].join(','), String.fromCharCode(code));
  return { glyphs, byBits };
}
const font = loadFont();

// A cell's character; the cursor underlines scan lines 13 and 14 (a blank cell reads '_').
function readCell(bits) {
  const known = font.byBits.get(bits.join(','));
  if (known) return known;
  if (bits[13] === 0xff && bits[14] === 0xff) {
    for (const [key, char] of font.byBits) {
      const glyph = key.split(',').map(Number);
      if (glyph.slice(0, 13).every((v, i) => v === bits[i]) && glyph.slice(15).every((v, i) => v === bits[15 + i])) return char;
    }
  }
  return '?';
}

// The RGB of the canvas at the centre of every pixel of a width x height screen. At twice the
// screen's size or more, each centre lies inside a canvas pixel of that screen pixel alone.
export async function screenCentres(page, width, height) {
  const base64 = await page.evaluate((w, h) => {
    const canvas = document.getElementById('screen');
    const cw = canvas.width;
    const ch = canvas.height;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const out = new Uint8Array(w * h * 3);
    for (let y = 0; y < h; y += 1) {
      const cy = Math.floor(((y + 0.5) * ch) / h);
      for (let x = 0; x < w; x += 1) {
        const at = (cy * canvas.width + Math.floor(((x + 0.5) * cw) / w)) * 4;
        out.set(data.subarray(at, at + 3), (y * w + x) * 3);
      }
    }
    let text = '';
    for (let i = 0; i < out.length; i += 0x8000) text += String.fromCharCode(...out.subarray(i, i + 0x8000));
    return btoa(text);
  }, width, height);
  return Buffer.from(base64, 'base64');
}

// What the first pass of pixnab shows of a 4-bit bitmap pixprep wrote: each pixel's colour
// from the bitmap's table, black in the margin the viewport leaves out.
export function bitmapFirstPass(bmp) {
  const offset = bmp.readUInt32LE(10);
  const width = bmp.readInt32LE(18);
  const height = bmp.readInt32LE(22);
  if (bmp.readUInt16LE(28) !== 4) throw new Error('not a 4-bit bitmap');
  const stride = Math.ceil((width * 4) / 32) * 4;
  const table = (i) => [bmp[54 + 4 * i + 2], bmp[54 + 4 * i + 1], bmp[54 + 4 * i]];
  return (x, y) => {
    if (x > X_MAX || y > Y_MAX || x >= width || y >= height) return [0, 0, 0];
    const byte = bmp[offset + (height - 1 - y) * stride + (x >> 1)];
    return table(x % 2 ? byte & 0x0f : byte >> 4);
  };
}

export class PageConverter {
  // `canvas` is the canvas size the test expects (none: whatever the page gives).
  constructor(page, { canvas = CANVAS } = {}) {
    this.page = page;
    this.expected = canvas;
    this.pointer = RESET_POSITION;
    this.pointerMoved = false;
    this.canvasAt = null;
    this.anchoredAt = 0;
  }

  // Opens the bitmap through the chooser and waits for the canvas.
  async open(bitmap) {
    await choose(this.page, bitmap);
    await this.attach();
  }
  // The program started by whatever opened the file: its first frame drawn, the canvas placed.
  async attach() {
    await this.page.waitForSelector('#stage:not([hidden])');
    await waitFor('the first frame', () => this.page.evaluate(() => performance.getEntriesByName('first frame drawn').length > 0));
    await this.place();
  }

  // Where the canvas is now, in CSS pixels, and its size in its own pixels.
  // The page lays the canvas out again when what is around it changes, so it is given a moment
  // to take the size the test expects.
  async place() {
    const { expected } = this;
    let box = null;
    for (let tries = 0; ; tries += 1) {
      box = await this.page.$eval('#screen', (canvas) => {
        const r = canvas.getBoundingClientRect();
        // Mouse events come in whole CSS pixels; the canvas is painted at its place rounded.
        return { left: Math.round(r.left), top: Math.round(r.top), width: canvas.width, height: canvas.height,
          ratio: canvas.width / r.width };
      });
      if (!expected || (box.width === expected.width && box.height === expected.height)) break;
      if (tries === 20) throw new Error(`canvas of ${box.width} x ${box.height}, not ${expected.width} x ${expected.height}`);
      await sleep(50);
    }
    this.canvasAt = box;
  }

  // The page's place (CSS pixels) of the middle of canvas pixel (cx, cy).
  cssPoint([cx, cy]) {
    const { left, top, ratio } = this.canvasAt;
    return [left + (cx + 0.5) / ratio, top + (cy + 0.5) / ratio];
  }

  // A mouse's place is a whole CSS pixel in some browsers (Firefox rounds a half up): the
  // pixel whose left edge is the canvas pixel's is the one place every browser agrees on.
  async moveToCanvas([cx, cy]) {
    const { left, top, ratio } = this.canvasAt;
    await this.page.mouse.move(left + Math.floor(cx / ratio), top + Math.floor(cy / ratio));
  }

  async move(sx, sy) {
    const point = canvasPoint(sx, sy, 640, 350, this.canvasAt);
    if (this.lastPoint && point[0] === this.lastPoint[0] && point[1] === this.lastPoint[1]) {
      await this.moveToCanvas([point[0] + 2, point[1]]);
    }
    await this.moveToCanvas(point);
    this.lastPoint = point;
    this.pointer = [Math.min(sx, X_MAX), Math.min(sy, Y_MAX)];
    this.pointerMoved = true;
  }

  down(button = 'left') {
    return this.page.mouse.down({ button });
  }

  up(button = 'left') {
    return this.page.mouse.up({ button });
  }

  // Left press at start (the anchor), a move half way with the button held, the release, a
  // move to end; each outline waited for on the screen. halfWay() runs while the first shows.
  async drag(start, end, colour, halfWay = null) {
    await this.move(...start);
    await this.down();
    this.anchoredAt = Date.now();
    const middle = [Math.floor((start[0] + end[0]) / 2), Math.floor((start[1] + end[1]) / 2)];
    await sleep(50);
    await this.move(...middle);
    await sleep(50);
    await this.up();
    await this.waitForPicture(withOutline(colour, start, this.pointer), `the outline from ${start} to ${this.pointer}`);
    if (halfWay) await halfWay();
    await this.move(...end);
    await this.waitForPicture(withOutline(colour, start, this.pointer), `the outline from ${start} to ${this.pointer}`);
  }

  // The second left press, once the confirmation delay has passed since the anchoring press;
  // held until the text screen shows, then released. Gives the screen's lines.
  async confirm() {
    await this.pressAfterDelay();
    const lines = await this.waitForText((l) => l[1].startsWith('Filename :'), 'the name prompt');
    await this.up();
    return lines;
  }

  async pressAfterDelay() {
    const left = CONFIRMATION_WAIT_MS - (Date.now() - this.anchoredAt);
    if (left > 0) await sleep(left);
    await this.down();
  }

  async text() {
    const centres = await screenCentres(this.page, 640, 400);
    const lines = [];
    for (let row = 0; row < 25; row += 1) {
      let line = '';
      for (let column = 0; column < 80; column += 1) {
        const bits = [];
        for (let r = 0; r < 16; r += 1) {
          let byte = 0;
          for (let b = 0; b < 8; b += 1) {
            if (centres[((row * 16 + r) * 640 + column * 8 + b) * 3] > LIT_THRESHOLD) byte |= 0x80 >> b;
          }
          bits.push(byte);
        }
        line += readCell(bits);
      }
      lines.push(line.trimEnd());
    }
    return lines;
  }

  async waitForText(predicate, what) {
    let lines = [];
    try {
      return await waitFor(what, async () => {
        lines = await this.text();
        return predicate(lines) ? lines : null;
      });
    } catch {
      throw new Error(`no ${what} on the screen; it reads:\n${lines.join('\n')}`);
    }
  }

  skipPointers() {
    const box = pointerBox(this.pointer);
    if (this.pointerMoved) return box;
    const reset = pointerBox(RESET_POSITION);
    return (x, y) => box(x, y) || reset(x, y);
  }

  async wrongPixels(colour, limit = 20) {
    const centres = await screenCentres(this.page, 640, 350);
    const skip = this.skipPointers();
    const wrong = [];
    for (let y = 0; y < 350; y += 1) {
      for (let x = 0; x < 640; x += 1) {
        const want = colour(x, y);
        if (!want || skip(x, y)) continue;
        const at = (y * 640 + x) * 3;
        const seen = [centres[at], centres[at + 1], centres[at + 2]];
        if (seen.some((v, i) => v !== want[i])) {
          wrong.push({ at: [x, y], seen, want });
          if (wrong.length >= limit) return wrong;
        }
      }
    }
    return wrong;
  }

  async waitForPicture(colour, what) {
    try {
      await waitFor(what, async () => (await this.wrongPixels(colour, 1)).length === 0);
    } catch {
      throw new Error(`${what}: wrong pixels: ${JSON.stringify(await this.wrongPixels(colour))}`);
    }
  }

  // Types the rest of the name and Enter, checks the summary, presses a key.
  async finishDialogue(rest, fileName, size, key = 'Enter') {
    await this.page.keyboard.type(rest);
    await this.page.keyboard.press('Enter');
    const lines = await this.waitForText((l) => l.includes('press any key to continue_'), 'the summary');
    const summary = ['File Information', '', `File Name : ${fileName}`, `File size : ${size}`, 'Resolution : 640x350', '',
      'press any key to continue_'];
    const at = lines.indexOf('File Information');
    const seen = lines.slice(at, at + summary.length);
    if (JSON.stringify(seen) !== JSON.stringify(summary)) throw new Error(`summary reads:\n${lines.join('\n')}`);
    await this.continueAfterSummary(key);
  }

  async continueAfterSummary(key = 'Enter') {
    await this.page.keyboard.press(key);
    this.pointerMoved = false; // the next pass resets the driver
  }

  async saveClip(start, end, name, colour, size) {
    await this.drag(start, end, colour);
    await this.confirm();
    await this.finishDialogue(name, `${name}.rvx`, size);
  }

  // Esc ends pixnab; the page's start comes back.
  async escape() {
    await this.page.keyboard.press('Escape');
    await this.page.waitForSelector('#start:not([hidden])');
  }
}

// Driving pixnab with a finger alone, as on a phone: the page's touch events only (the DevTools
// protocol's, as a touch screen gives them; no mouse event is sent). A tap is a click, a finger
// moved is the pointer moving, a long press or a two-finger tap the right button.
export class TouchConverter extends PageConverter {
  async session() {
    this.cdp ??= await this.page.createCDPSession();
    return this.cdp;
  }

  async touch(type, points) {
    await (await this.session()).send('Input.dispatchTouchEvent', {
      type, touchPoints: points.map(([x, y], id) => ({ x, y, id })),
    });
  }

  at(sx, sy) {
    this.pointer = [Math.min(sx, X_MAX), Math.min(sy, Y_MAX)];
    this.pointerMoved = true;
    return this.cssPoint(canvasPoint(sx, sy, 640, 350, this.canvasAt));
  }

  async tap(sx, sy) {
    const point = this.at(sx, sy);
    await this.touch('touchStart', [point]);
    await this.touch('touchEnd', []);
  }

  // A finger put down at `from` and moved to `to` in a few steps, then lifted.
  async slide(from, to) {
    await this.touch('touchStart', [this.at(...from)]);
    for (let step = 1; step <= 4; step += 1) {
      const x = Math.round(from[0] + ((to[0] - from[0]) * step) / 4);
      const y = Math.round(from[1] + ((to[1] - from[1]) * step) / 4);
      await sleep(20);
      await this.touch('touchMove', [this.at(x, y)]);
    }
    await this.touch('touchEnd', []);
  }

  async longPress(sx, sy) {
    await this.touch('touchStart', [this.at(sx, sy)]);
    await sleep(900);
    await this.touch('touchEnd', []);
  }

  async twoFingerTap(sx, sy) {
    const first = this.at(sx, sy);
    await this.touch('touchStart', [first, [first[0] + 30, first[1]]]);
    await this.touch('touchEnd', []);
  }

  // A tap on the page's own element (a button under the canvas), scrolled into view. With
  // `untilClicked`, tapped again while no click reaches it: the browser hit-tests its click
  // after the lift, and on a busy machine the page may have moved the button meanwhile (the
  // title beside Stop changes its length as the program runs).
  async tapElement(selector, { untilClicked = false } = {}) {
    const element = await this.page.$(selector);
    if (untilClicked) await element.evaluate((e) => { e.clicksSeen = 0; e.addEventListener('click', () => { e.clicksSeen += 1; }); });
    for (let tries = 0; ; tries += 1) {
      await element.scrollIntoView();
      const box = await element.boundingBox();
      await this.touch('touchStart', [[box.x + box.width / 2, box.y + box.height / 2]]);
      await this.touch('touchEnd', []);
      if (!untilClicked || tries === 4) break;
      const deadline = Date.now() + 1000;
      while (Date.now() < deadline && (await element.evaluate((e) => e.clicksSeen)) === 0) await sleep(50);
      if ((await element.evaluate((e) => e.clicksSeen)) > 0) break;
    }
    await this.place();
  }

  // A tap to fix the anchor, a finger slid from it half way and on to `end`; each outline
  // waited for on the screen.
  async drag(start, end, colour) {
    await this.tap(...start);
    this.anchoredAt = Date.now();
    const middle = [Math.floor((start[0] + end[0]) / 2), Math.floor((start[1] + end[1]) / 2)];
    await this.slide(start, middle);
    await this.waitForPicture(withOutline(colour, start, this.pointer), `the outline from ${start} to ${this.pointer}`);
    await this.slide(middle, end);
    await this.waitForPicture(withOutline(colour, start, this.pointer), `the outline from ${start} to ${this.pointer}`);
  }

  // A tap where the outline's corner is, once the confirmation delay has passed.
  async confirm() {
    const left = CONFIRMATION_WAIT_MS - (Date.now() - this.anchoredAt);
    if (left > 0) await sleep(left);
    await this.tap(...this.pointer);
    return this.waitForText((l) => l[1].startsWith('Filename :'), 'the name prompt');
  }

  // The name as an on-screen keyboard commits it into the focused text field, then the page's
  // Enter key; the summary checked, and the page's Enter key for "press any key".
  async finishDialogue(rest, fileName, size) {
    await waitFor('the text field to take the keys', () => this.page.evaluate(() => document.activeElement?.id === 'typing'));
    await (await this.session()).send('Input.insertText', { text: rest });
    await this.tapElement('#keys [data-key="Enter"]');
    const lines = await this.waitForText((l) => l.includes('press any key to continue_'), 'the summary');
    const at = lines.indexOf('File Information');
    const summary = ['File Information', '', `File Name : ${fileName}`, `File size : ${size}`];
    if (JSON.stringify(lines.slice(at, at + 4)) !== JSON.stringify(summary)) throw new Error(`summary reads:\n${lines.join('\n')}`);
    await this.tapElement('#keys [data-key="Enter"]');
    this.pointerMoved = false;
  }
}

// Driving pixnab with a pen, through the DevTools protocol's pen events: its tip is the left
// button and its barrel button the right, as a mouse's; it hovers as a mouse moves.
export class PenConverter extends PageConverter {
  async pen(type, [x, y], button = 'none', buttons = 0) {
    this.cdp ??= await this.page.createCDPSession();
    await this.cdp.send('Input.dispatchMouseEvent', { type, x, y, button, buttons, clickCount: button === 'none' ? 0 : 1,
      pointerType: 'pen' });
  }

  async moveToCanvas([cx, cy]) {
    const { left, top, ratio } = this.canvasAt;
    this.at = [left + Math.floor(cx / ratio), top + Math.floor(cy / ratio)];
    await this.pen('mouseMoved', this.at, 'none', this.held ?? 0);
  }

  async down(button = 'left') {
    this.held = button === 'left' ? 1 : 2;
    await this.pen('mousePressed', this.at, button, this.held);
  }

  async up(button = 'left') {
    this.held = 0;
    await this.pen('mouseReleased', this.at, button, 0);
  }
}

export function sleep(ms) {
  return new Promise((done) => setTimeout(done, ms));
}
