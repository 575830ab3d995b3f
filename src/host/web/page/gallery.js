// The kept clips as a gallery: each with its preview in the 4:3 look of the screen it was cut
// from, its name, size and date, a link that downloads it, and buttons to show it in rvxview,
// export it as a PNG, rename or delete it (a deletion can be undone); "Download all" gives one
// .zip of every clip. Whether the clips are kept by the browser or only in this tab is said
// under the heading, and a tab holding clips that are not kept asks before it closes.

// A pixel of the 640 x 350 screen is 480 / 350 as tall as wide when the screen is seen at
// 4:3 (pixprep's fit.hpp), so the preview is drawn that much taller.
const screenPixelHeight = 480 / 350;

// The picture's size a clip's header gives (its length, then its block's width - 1 and
// height - 1), where the block it describes fits in the clip: so that the preview takes its
// room at once, and nothing under it moves when pixprep's worker has made it. Null otherwise.
function clipSize(bytes) {
  if (bytes.length < 8) return null;
  const length = (bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (bytes[3] << 24)) >>> 0;
  const width = (bytes[4] | (bytes[5] << 8)) + 1;
  const height = (bytes[6] | (bytes[7] << 8)) + 1;
  // Four plane rows of a bit per pixel each, whole bytes, after the 4 bytes of the header.
  const blockBytes = 4 + Math.ceil(width / 8) * 4 * height;
  return 4 + length <= bytes.length && blockBytes <= length ? { width, height } : null;
}

// The canvas at a picture's own size, shown taller in the screen's 4:3 look.
function sizePreview(canvas, { width, height }) {
  canvas.width = width;
  canvas.height = height;
  canvas.style.aspectRatio = `${width} / ${height * screenPixelHeight}`;
}

// The clip's picture in `canvas`.
function drawPreview(canvas, picture) {
  sizePreview(canvas, picture);
  canvas.getContext('2d').drawImage(picture, 0, 0);
  canvas.dataset.drawn = 'yes';
}

function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// A name as pixnab gives one: .rvx at the end, always.
function clipName(typed) {
  const name = typed.trim();
  return /\.rvx$/i.test(name) ? name : `${name}.rvx`;
}

// A clip's name as an entry of the zip: a name pixnab wrote may hold a backslash, which some
// unzip programs take for a folder (and "..\" for the one above), so it becomes "_"; a name
// so made that another entry has gets a number.
function zipEntryName(name, taken) {
  const plain = name.replace(/\\/g, '_');
  let entry = plain;
  for (let n = 2; entry in taken; n += 1) entry = plain.replace(/(\.rvx)?$/i, ` (${n})$1`);
  return entry;
}

function button(text, label, action) {
  const element = document.createElement('button');
  element.type = 'button';
  element.textContent = text;
  element.setAttribute('aria-label', label);
  element.addEventListener('click', action);
  return element;
}

export class Gallery {
  // `tasks` makes clips into PNGs (pixprep's worker); `show(clip)` runs rvxview on a clip;
  // `say(text, kind)` tells the user.
  constructor({ store, tasks, elements, show, say }) {
    this.store = store;
    this.tasks = tasks;
    this.elements = elements;
    this.show = show;
    this.say = say;
    this.urls = new Map(); // clip -> { link: its download address, preview: its decoded picture }
    this.removed = null;
    store.onChange = () => this.render();
    elements.downloadAll.addEventListener('click', () => this.downloadAll());
    elements.undo.addEventListener('click', () => this.undo());
    window.addEventListener('beforeunload', (event) => {
      if (this.store.unkept().length === 0) return;
      event.preventDefault();
      event.returnValue = '';
    });
    this.render();
  }

  // A clip just written: listed at once with its preview, and again once the browser has kept
  // it (or not).
  async add(name, bytes) {
    const put = this.store.put(name, bytes);
    this.preview(this.store.get(name));
    this.render();
    await put;
    this.render();
  }

  // The clip's download address, made at once; its preview is made by preview(), for the
  // clips kept from earlier one at a time after the list is shown, so that many clips never
  // hold up the page.
  addresses(clip) {
    let known = this.urls.get(clip);
    if (!known) {
      known = { link: URL.createObjectURL(new Blob([clip.bytes], { type: 'application/x-rvx-clip' })), preview: undefined };
      this.urls.set(clip, known);
      setTimeout(() => this.preview(clip));
    }
    return known;
  }

  // The preview is pixprep's PNG decoded without any address, so that a strict policy (no
  // blob: or data: images) lets it show: drawn into a canvas of the item.
  async preview(clip) {
    const known = this.addresses(clip);
    if (known.preview !== undefined || this.store.get(clip.name) !== clip) return;
    known.preview = 'coming';
    const png = await this.tasks.clipPng(clip.bytes);
    if (!png) {
      known.preview = null;
      return;
    }
    try {
      const picture = await createImageBitmap(new Blob([png], { type: 'image/png' }));
      known.preview = picture;
      const canvas = this.elements.clipList.querySelector(`li[data-name="${CSS.escape(clip.name)}"] canvas`);
      if (canvas) drawPreview(canvas, picture);
    } catch {
      known.preview = null;
    }
  }

  item(clip) {
    const { link, preview } = this.addresses(clip);
    const item = document.createElement('li');
    if (preview !== null) {
      const canvas = document.createElement('canvas');
      canvas.setAttribute('role', 'img');
      canvas.setAttribute('aria-label', `preview of ${clip.name}`);
      const size = clipSize(clip.bytes);
      if (preview instanceof ImageBitmap) drawPreview(canvas, preview);
      else if (size) sizePreview(canvas, size);
      item.append(canvas);
    }
    const anchor = document.createElement('a');
    anchor.href = link;
    anchor.download = clip.name;
    anchor.textContent = clip.name;
    const details = document.createElement('span');
    details.className = 'details';
    const date = clip.date.toLocaleString(undefined, { dateStyle: 'medium', timeStyle: 'short' });
    details.textContent = ` (${clip.bytes.length.toLocaleString('en')} bytes, ${date}${clip.kept ? '' : ', not kept'})`;
    const actions = document.createElement('span');
    actions.className = 'actions';
    actions.append(
      button('Show', `show ${clip.name} in rvxview`, () => this.show(clip)),
      button('PNG', `export ${clip.name} as a PNG`, () => this.exportPng(clip)),
      button('Rename', `rename ${clip.name}`, () => this.startRename(clip, item)),
      button('Delete', `delete ${clip.name}`, () => this.remove(clip)),
    );
    item.append(anchor, details, actions);
    item.dataset.name = clip.name;
    return item;
  }

  render() {
    const clips = this.store.list();
    for (const [clip, { link, preview }] of this.urls) {
      if (this.store.get(clip.name) === clip) continue;
      this.urls.delete(clip);
      // Not at once: a link or preview being read as the list changed still works.
      setTimeout(() => {
        URL.revokeObjectURL(link);
        if (preview instanceof ImageBitmap) preview.close();
      }, 60000);
    }
    this.elements.clipList.replaceChildren(...clips.map((clip) => this.item(clip)));
    this.elements.downloadAll.disabled = clips.length === 0;
    const { storage } = this.elements;
    if (this.store.problem) {
      storage.textContent = `Clips are not kept: ${this.store.problem}. `
        + 'They are in this tab only: download them before you close it.';
      storage.className = 'error';
    } else {
      storage.textContent = 'Clips are kept in this browser until you delete them.';
      storage.className = '';
    }
  }

  async exportPng(clip) {
    const png = await this.tasks.clipPng(clip.bytes);
    if (!png) {
      this.say(`${clip.name} could not be made into a PNG.`, 'error');
      return;
    }
    download(new Blob([png], { type: 'image/png' }), clip.name.replace(/\.rvx$/i, '') + '.png');
  }

  startRename(clip, item) {
    const form = document.createElement('form');
    const field = document.createElement('input');
    field.value = clip.name;
    field.setAttribute('aria-label', `new name for ${clip.name}`);
    form.append(field, button('Cancel', 'keep the name', () => this.render()));
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      this.rename(clip, field.value);
    });
    field.addEventListener('keydown', (event) => {
      if (event.key === 'Escape') this.render();
    });
    item.querySelector('a').replaceWith(form);
    field.focus();
    field.select();
  }

  async rename(clip, typed) {
    const name = clipName(typed);
    if (name === '.rvx' || /[/\\]/.test(name)) {
      this.say(`A clip's name cannot be empty or hold / or \\: ${clip.name} keeps its name.`, 'error');
      this.render();
      return;
    }
    if (name !== clip.name && this.store.get(name)) {
      this.say(`There is a clip named ${name} already: delete or rename it first.`, 'error');
      this.render();
      return;
    }
    await this.store.rename(clip.name, name);
    this.say(`${clip.name} is now named ${name}.`);
    this.render();
  }

  async remove(clip) {
    await this.store.remove(clip.name);
    this.removed = clip;
    this.say(`${clip.name} was deleted.`);
    this.elements.undo.hidden = false;
    this.render();
  }

  async undo() {
    const clip = this.removed;
    this.removed = null;
    this.elements.undo.hidden = true;
    if (!clip) return;
    if (this.store.get(clip.name)) {
      this.say(`A new clip is named ${clip.name} now: the deleted one cannot come back under that name.`, 'error');
      return;
    }
    await this.store.restore(clip);
    this.say(`${clip.name} is back.`);
    this.render();
  }

  // fflate is loaded only when it is needed.
  async downloadAll() {
    const { zipSync } = await import('./fflate.js');
    const entries = {};
    for (const clip of this.store.list()) entries[zipEntryName(clip.name, entries)] = [clip.bytes, { mtime: clip.date }];
    download(new Blob([zipSync(entries, { level: 6 })], { type: 'application/zip' }), 'pixnab-clips.zip');
  }
}
