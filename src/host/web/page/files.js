// Files in and clips out: a chosen or dropped file moved into the programs' in-memory file
// system and run (a picture converted first in the page's worker where pixnab needs it), and
// every clip pixnab writes moved, as soon as it is whole, into the page's kept clips.
import { Cancelled } from './conversion.js';
import { hasOwnPalette } from './program-calls.js';

// Where files live: what pixnab reads and writes, and what the page was given.
const workFolder = '/work';
const openedFolder = '/opened';
// Files up to this size are read whole at once (one read is quicker than two).
const wholeReadBytes = 4 << 20;
export const folders = [workFolder, openedFolder];

// Every folder but the page's own is made read-only (the programs' file system then refuses,
// as a real one would, with the program's own "Cannot write" message), so that a clip named
// "../up" or "/abs" is never written where the page does not look for clips.
export function confine(FS) {
  const own = new Set(folders);
  const walk = (path) => {
    if (own.has(path) || path.startsWith('/proc')) return;
    let entries;
    try {
      entries = FS.readdir(path);
      FS.chmod(path, 0o555);
    } catch {
      return;
    }
    for (const entry of entries) {
      if (entry === '.' || entry === '..') continue;
      const child = path === '/' ? `/${entry}` : `${path}/${entry}`;
      if (FS.isDir(FS.lstat(child).mode)) walk(child);
    }
  };
  walk('/');
}

// A 16-colour bitmap goes to pixnab as it is, and so does anything that starts as a bitmap
// but is too short to say what it holds: pixnab's own message then tells what is wrong.
function isFourBitBitmap(bytes) {
  if (bytes.length < 2 || bytes[0] !== 0x42 || bytes[1] !== 0x4d) return false;
  return bytes.length < 30 || (bytes[28] | (bytes[29] << 8)) === 4;
}

// A file's name as the programs see it: a name in one folder.
function safeName(file) {
  return file.name.replace(/[/\\]/g, '_') || 'picture';
}

export function say(status, text, kind = '') {
  status.textContent = text;
  status.className = kind;
}

export class Files {
  // `messages` collects what the programs print; `queue` takes the program's input while
  // one runs; `page` is the host's side, whose canvas is closed when a program ends;
  // `conversion` converts pictures in a worker, `tasks` asks pixprep's worker the rest;
  // `gallery` keeps the clips;
  // `announce` tells a screen reader of each new clip.
  constructor({ programs, queue, page, messages, elements, conversion, tasks, announce }) {
    this.programs = programs;
    this.announce = announce;
    this.queue = queue;
    this.page = page;
    this.messages = messages;
    this.elements = elements;
    this.conversion = conversion;
    this.tasks = tasks;
    this.gallery = null;
    // Clips written before the kept ones were read, for the gallery once it is there.
    this.early = [];
    this.running = false;
  }

  setGallery(gallery) {
    this.gallery = gallery;
    for (const [name, bytes] of this.early.splice(0)) gallery.add(name, bytes);
  }

  say(text, kind) {
    say(this.elements.status, text, kind);
  }

  // Clips pixnab has written since the last look, each moved into the gallery: any name that
  // ends in .rvx, hidden ones too (the program's temporary files end otherwise).
  listClips() {
    const { FS } = this.programs;
    for (const name of FS.readdir(workFolder)) {
      if (!name.endsWith('.rvx')) continue;
      const path = `${workFolder}/${name}`;
      if (!FS.isFile(FS.stat(path).mode)) continue;
      const bytes = FS.readFile(path);
      FS.unlink(path);
      if (this.gallery) this.gallery.add(name, bytes);
      else this.early.push([name, bytes]);
      this.announce(`Clip ${name} saved: ${bytes.length.toLocaleString('en')} bytes.`);
    }
  }

  async run(program, folder, file) {
    this.programs.FS.chdir(folder);
    this.messages.length = 0;
    this.queue.clear();
    const status = await this.programs.ccall(program, 'number', ['string'], [file], { async: true });
    this.listClips();
    return status;
  }

  removeQuietly(path) {
    try {
      this.programs.FS.unlink(path);
    } catch {
      // Not there: nothing to remove.
    }
  }

  setRunning(running) {
    this.running = running;
    this.queue.accepting = running;
  }

  // The user's choice for a bitmap whose colours pixnab would not show as they are.
  askPalette(name) {
    const { paletteChoice, paletteName, asItIs, ownColours } = this.elements;
    paletteName.textContent = name;
    paletteChoice.hidden = false;
    ownColours.focus();
    return new Promise((resolve) => {
      const choose = (choice) => () => {
        paletteChoice.hidden = true;
        asItIs.onclick = null;
        ownColours.onclick = null;
        resolve(choice);
      };
      asItIs.onclick = choose('as it is');
      ownColours.onclick = choose('own colours');
    });
  }

  // The bitmap pixnab is to draw for a picture that is not a clip, with a note of what was
  // done to it; null when the user cancelled or it failed (and the page said so).
  async bitmapFor(file, name) {
    const { elements } = this;
    // A photograph stays out of the page's thread: of a large file only the start is read here.
    const whole = file.size <= wholeReadBytes;
    const head = new Uint8Array(await (whole ? file : file.slice(0, 30)).arrayBuffer());
    const method = elements.dithering.value;
    let fit = true;
    if (isFourBitBitmap(head)) {
      const bytes = whole ? head : new Uint8Array(await file.arrayBuffer());
      let own;
      try {
        own = await hasOwnPalette(this.programs, this.tasks, bytes);
      } catch (error) {
        // Without pixprep's reader the table cannot be told apart, nor the bitmap converted:
        // it opens as it is, and the user is told its colours may not be its own.
        const reason = `${error.message ?? error}`.replaceAll('pixprep', 'the page');
        return { bytes, name, note: `${name} is shown as it is: the page could not check its colours (${reason}). ` };
      }
      if (!own || await this.askPalette(name) === 'as it is') return { bytes, name, note: '' };
      fit = false;
    }
    this.say(`Converting ${name} to the 16 display colours...`);
    try {
      const bytes = await this.conversion.convert(file, name, { method, fit });
      const how = { dbs: ' for the best look', fs: ', dithered', none: ', each pixel its nearest' }[method] ?? '';
      const note = fit ? `${name} was converted to the 16 display colours${how}, and fitted to the screen. `
        : `${name} was converted to the 16 display colours from its own${how}. `;
      return { bytes, name: `${name.replace(/\.[^.]*$/, '')}.bmp`, note };
    } catch (error) {
      this.say(error.message, error instanceof Cancelled ? '' : 'error');
      return null;
    }
  }

  // Shows a kept clip in rvxview.
  async show(clip) {
    if (this.running) {
      this.say('Finish with the program first (Esc ends pixnab, any key rvxview).');
      return;
    }
    await this.open(new File([clip.bytes], clip.name));
  }

  async open(file) {
    if (this.running) return;
    const { programs, messages, elements } = this;
    this.setRunning(true);
    elements.chooser.disabled = true;
    const name = safeName(file);
    let note = '';
    try {
      let status;
      if (/\.rvx$/i.test(name)) {
        programs.FS.writeFile(`${openedFolder}/${name}`, new Uint8Array(await file.arrayBuffer()));
        this.say(`Showing ${name}: press any key to come back.`);
        status = await this.run('web_rvxview', openedFolder, name);
      } else {
        const bitmap = await this.bitmapFor(file, name);
        if (!bitmap) return;
        note = bitmap.note;
        programs.FS.writeFile(`${workFolder}/${bitmap.name}`, bitmap.bytes);
        this.say(`${note}pixnab is running: Esc ends it.`);
        status = await this.run('web_pixnab', workFolder, bitmap.name);
        this.removeQuietly(`${workFolder}/${bitmap.name}`);
      }
      if (status !== 0) this.say(messages.join('\n') || `The program ended with status ${status}.`, 'error');
      else this.say(`${note}${messages.join('\n')}`.trim());
    } finally {
      this.removeQuietly(`${openedFolder}/${name}`);
      this.setRunning(false);
      this.page.closeCanvas();
      elements.start.hidden = false;
      elements.chooser.disabled = false;
      elements.chooser.value = '';
      elements.chooser.focus();
    }
  }
}
