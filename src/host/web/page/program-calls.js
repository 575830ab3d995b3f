// What the page asks of a bitmap with the programs' module at hand, and of pixprep's worker
// only where it must.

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
// told by pixprep's palette reader (`tasks`, pixprep's worker), unless the table is plainly
// the display palette.
export async function hasOwnPalette(programs, tasks, bytes) {
  if (holdsDisplayTable(programs, bytes)) return false;
  return tasks.hasOwnPalette(bytes);
}
