// Files in and clips out: a chosen or dropped file moved into the programs' in-memory file
// system and run (a picture converted by pixprep first where pixnab needs it), and every clip
// pixnab writes listed with a preview, ready to download.

// Where files live: what pixnab reads and writes, what the page was given, the previews.
const workFolder = '/work';
const openedFolder = '/opened';
const previewFolder = '/previews';
export const folders = [workFolder, openedFolder, previewFolder];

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
  // one runs; `page` is the host's side, whose canvas is closed when a program ends.
  constructor({ programs, queue, page, messages, elements }) {
    this.programs = programs;
    this.queue = queue;
    this.page = page;
    this.messages = messages;
    this.elements = elements;
    this.clips = new Map(); // name -> { node, url, item, preview }
    this.running = false;
  }

  say(text, kind) {
    say(this.elements.status, text, kind);
  }

  callProgram(name, ...strings) {
    const { programs } = this;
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

  preview(name) {
    const png = `${previewFolder}/${name}.png`;
    if (this.callProgram('web_clip_to_png', `${workFolder}/${name}`, png) !== 0) return null;
    const bytes = this.programs.FS.readFile(png);
    this.programs.FS.unlink(png);
    return URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
  }

  // Clips pixnab has written since the last look; a new file of a known name replaces the
  // earlier clip, as the program itself replaces the file.
  listClips() {
    const { FS } = this.programs;
    for (const name of FS.readdir(workFolder)) {
      if (!name.endsWith('.rvx') || name.startsWith('.')) continue;
      const path = `${workFolder}/${name}`;
      const node = FS.stat(path).ino;
      const known = this.clips.get(name);
      if (known && known.node === node) continue;
      const bytes = FS.readFile(path);
      const url = URL.createObjectURL(new Blob([bytes], { type: 'application/x-rvx-clip' }));
      const item = known ? known.item : document.createElement('li');
      if (known) {
        URL.revokeObjectURL(known.url);
        if (known.preview) URL.revokeObjectURL(known.preview);
      }
      const previewUrl = this.preview(name);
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
      if (!known) this.elements.clipList.append(item);
      this.clips.set(name, { node, url, item, preview: previewUrl });
    }
    this.elements.downloadAll.disabled = this.clips.size === 0;
  }

  async downloadAll() {
    for (const { item } of this.clips.values()) {
      item.querySelector('a').click();
      // Browsers take one download at a time from a page more readily than a burst.
      await new Promise((resolve) => setTimeout(resolve, 200));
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

  async open(file) {
    if (this.running) return;
    const { programs, messages, elements } = this;
    this.setRunning(true);
    elements.chooser.disabled = true;
    let note = '';
    try {
      const name = safeName(file);
      const bytes = new Uint8Array(await file.arrayBuffer());
      const opened = `${openedFolder}/${name}`;
      programs.FS.writeFile(opened, bytes);
      let status;
      if (/\.rvx$/i.test(name)) {
        this.say(`Showing ${name}: press any key to come back.`);
        status = await this.run('web_rvxview', openedFolder, name);
      } else {
        let bitmap = name;
        if (isFourBitBitmap(bytes)) {
          programs.FS.writeFile(`${workFolder}/${bitmap}`, bytes);
        } else {
          bitmap = `${name.replace(/\.[^.]*$/, '')}.bmp`;
          const method = elements.dithering.value;
          messages.length = 0;
          programs.FS.chdir(openedFolder);
          if (this.callProgram('web_picture_to_bmp', name, `${workFolder}/${bitmap}`, method) !== 0) {
            this.say(messages.join('\n'), 'error');
            return;
          }
          const how = { dbs: ' for the best look', fs: ', dithered', none: ', each pixel its nearest' }[method] ?? '';
          note = `${name} was converted to the 16 display colours${how}, and fitted to the screen. `;
        }
        this.say(`${note}pixnab is running: Esc ends it.`);
        status = await this.run('web_pixnab', workFolder, bitmap);
        this.removeQuietly(`${workFolder}/${bitmap}`);
      }
      if (status !== 0) this.say(messages.join('\n') || `The program ended with status ${status}.`, 'error');
      else this.say(`${note}${messages.join('\n')}`.trim());
    } finally {
      this.removeQuietly(`${openedFolder}/${safeName(file)}`);
      this.setRunning(false);
      this.page.closeCanvas();
      elements.start.hidden = false;
      elements.chooser.disabled = false;
      elements.chooser.value = '';
      elements.chooser.focus();
    }
  }
}
