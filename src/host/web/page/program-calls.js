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

// Whether a bitmap's own colour table differs from the display palette pixnab shows it in.
export function hasOwnPalette(programs, bytes) {
  const at = programs._malloc(Math.max(bytes.length, 1));
  try {
    programs.HEAPU8.set(bytes, at);
    return programs._web_has_own_palette(at, bytes.length) !== 0;
  } finally {
    programs._free(at);
  }
}
