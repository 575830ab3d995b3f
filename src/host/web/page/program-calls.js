// Calls into the programs' module with strings, and a clip turned into a PNG by pixprep's own
// code, as `pixprep png` writes it.

// Where the page puts a clip and its PNG while pixprep turns one into the other.
export const previewFolder = '/previews';

export function callProgram(programs, name, ...args) {
  const pointers = [];
  const values = args.map((arg) => {
    if (typeof arg !== 'string') return arg;
    const size = programs.lengthBytesUTF8(arg) + 1;
    const pointer = programs._malloc(size);
    programs.stringToUTF8(arg, pointer, size);
    pointers.push(pointer);
    return pointer;
  });
  try {
    return programs[`_${name}`](...values);
  } finally {
    pointers.forEach((p) => programs._free(p));
  }
}

// The clip's PNG bytes, or null with the programs' messages printed.
export function clipPng(programs, bytes) {
  const clip = `${previewFolder}/clip.rvx`;
  const png = `${previewFolder}/clip.png`;
  programs.FS.writeFile(clip, bytes);
  try {
    if (callProgram(programs, 'web_clip_to_png', clip, png) !== 0) return null;
    return programs.FS.readFile(png);
  } finally {
    for (const path of [clip, png]) {
      try {
        programs.FS.unlink(path);
      } catch {
        // never made
      }
    }
  }
}

// Whether the colour table of a bitmap with the Windows header (40 bytes or more) holds the
// display palette's colours, in their order: the common case, told from the header and the
// table alone (the reserved byte of each entry is not looked at, as readers do not).
function holdsDisplayTable(programs, bytes) {
  if (bytes.length < 54) return false;
  const word = (at) => (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0;
  const infoBytes = word(14);
  const used = word(46);
  const entries = used === 0 || used > 16 ? 16 : used;
  const at = 14 + infoBytes;
  if (infoBytes < 40 || at + entries * 4 > bytes.length) return false;
  const table = programs._web_display_table();
  const display = programs.HEAPU8.subarray(table, table + 64);
  for (let i = 0; i < entries * 4; i += 1) if (i % 4 !== 3 && bytes[at + i] !== display[i]) return false;
  return true;
}

// Whether a bitmap's own colour table differs from the display palette pixnab shows it in:
// told by pixprep's palette reader, unless the table is plainly the display palette.
export function hasOwnPalette(programs, bytes) {
  if (holdsDisplayTable(programs, bytes)) return false;
  const at = programs._malloc(Math.max(bytes.length, 1));
  try {
    programs.HEAPU8.set(bytes, at);
    return programs._web_has_own_palette(at, bytes.length) !== 0;
  } finally {
    programs._free(at);
  }
}
