'use strict';
// pixprep's work for the page, away from the page's own thread, with pixprep's own module
// (pixprep.js and the code the page compiled): the page stays responsive, shows how far a
// conversion has got, and can stop it (by ending this worker). The browser decodes the picture
// (any format it shows, turned upright as its EXIF orientation says) and, for a picture far
// larger than the screen, shrinks it to twice the fitted size; pixprep's own code then fits it
// as --fit does and renders it to the 16 colours. What the browser does not show goes to
// pixprep's own readers instead.
//
// Asked, each with `code`, pixprep's WebAssembly.Module:
//   { task: 'convert', picture: Blob, name, method: 'dbs' | 'fs' | 'none', fit: true | false }
//     (fit false converts a palette bitmap with its own colours at its own size); answered
//     { progress: 0..1, step: what it is doing now } while working, then { bitmap: Uint8Array }
//     or { failed: text }.
//   { task: 'png', id, bytes: a clip } answered { id, png: Uint8Array | null }.
//   { task: 'palette', id, bytes: a bitmap } answered { id, ownPalette: true | false }, whether
//     its colour table differs from the display palette, or { id, failed: text }.

/* global createPixprep, importScripts -- a classic worker's: pixprep.js defines the first */
if (typeof createPixprep === 'undefined') importScripts('pixprep.js');

let pixprep = null;
let loading = null;
let messages = [];

// pixprep's module, instantiated once from the code the page compiled, however many tasks
// come before it is ready.
function load(code) {
  loading ??= createPixprep({
    print: (line) => messages.push(line),
    printErr: (line) => messages.push(line),
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(code, imports).then((instance) => receive(instance));
      return {};
    },
  }).then((module) => {
    pixprep = module;
  });
  return loading;
}

function step(progress, text) {
  postMessage({ progress, step: text });
}

// Calls a conversion that hands back a block of bytes (freed here) with its size written to
// the last argument; the bytes, or null with pixprep's messages kept.
function takeBytes(call) {
  const sizeAt = pixprep._malloc(4);
  try {
    const block = call(sizeAt);
    if (!block) return null;
    const size = pixprep.HEAPU32[sizeAt >> 2];
    const bytes = pixprep.HEAPU8.slice(block, block + size);
    pixprep._free(block);
    return bytes;
  } finally {
    pixprep._free(sizeAt);
  }
}

function withString(text, use) {
  const size = pixprep.lengthBytesUTF8(text) + 1;
  const at = pixprep._malloc(size);
  pixprep.stringToUTF8(text, at, size);
  try {
    return use(at);
  } finally {
    pixprep._free(at);
  }
}

function withBytes(bytes, use) {
  const at = pixprep._malloc(Math.max(bytes.length, 1));
  if (!at) throw new Error('there is not enough memory for it');
  pixprep.HEAPU8.set(bytes, at);
  try {
    return use(at);
  } finally {
    pixprep._free(at);
  }
}

// The picture upright, or null when the browser does not show this kind of file.
async function decode(picture) {
  try {
    return await createImageBitmap(picture, { imageOrientation: 'from-image' });
  } catch {
    return null;
  }
}

// The decoded picture's RGBA pixels: at its own size, or, where it is more than twice the
// fitted size across or down, shrunk by the browser to twice that size along that axis, so
// that a photograph of any size costs little memory here. pixprep's area resampling does the
// rest, as it would from the picture's own pixels.
function pixelsOf(bitmap, fitted) {
  const width = Math.min(bitmap.width, fitted.width * 2);
  const height = Math.min(bitmap.height, fitted.height * 2);
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = 'high';
  context.drawImage(bitmap, 0, 0, width, height);
  bitmap.close();
  return { width, height, rgba: context.getImageData(0, 0, width, height).data };
}

async function convert({ picture, name, method, fit, code }) {
  messages = [];
  step(0.05, 'decoding');
  await load(code);
  const bitmap = fit ? await decode(picture) : null;
  let result;
  if (bitmap) {
    step(0.3, 'scaling');
    const full = { width: bitmap.width, height: bitmap.height };
    const packed = pixprep._web_fit_size(full.width, full.height);
    const fitted = { width: packed >>> 16, height: packed & 0xffff };
    const { width, height, rgba } = pixelsOf(bitmap, fitted);
    step(0.5, 'rendering to the 16 colours');
    result = withBytes(rgba, (at) => withString(method, (methodAt) =>
      takeBytes((sizeAt) => pixprep._web_rgba_to_bmp(at, width, height, full.width, full.height, methodAt, sizeAt))));
  } else {
    const bytes = new Uint8Array(await picture.arrayBuffer());
    step(0.3, 'rendering to the 16 colours');
    result = withBytes(bytes, (at) => withString(method, (methodAt) =>
      takeBytes((sizeAt) => pixprep._web_file_to_bmp(at, bytes.length, fit ? 1 : 0, methodAt, sizeAt))));
  }
  if (result) {
    step(1, 'done');
    postMessage({ bitmap: result }, [result.buffer]);
  } else {
    // pixprep's reasons name pixprep; here the page is what reads.
    const reason = (messages.join('\n') || 'it could not be converted').replaceAll('pixprep', 'the page');
    const shown = fit && !bitmap ? `this browser does not show it, and the page's own reader says: ${reason}` : reason;
    postMessage({ failed: `${name}: ${shown}` });
  }
}

async function clipPng({ id, bytes, code }) {
  await load(code);
  messages = [];
  const png = withBytes(bytes, (at) => takeBytes((sizeAt) => pixprep._web_clip_to_png(at, bytes.length, sizeAt)));
  postMessage({ id, png }, png ? [png.buffer] : []);
}

async function ownPalette({ id, bytes, code }) {
  await load(code);
  const own = withBytes(bytes, (at) => pixprep._web_has_own_palette(at, bytes.length) !== 0);
  postMessage({ id, ownPalette: own });
}

self.onmessage = ({ data }) => {
  if (data.task === 'png') clipPng(data).catch(() => postMessage({ id: data.id, png: null }));
  else if (data.task === 'palette') {
    ownPalette(data).catch((error) => postMessage({ id: data.id, failed: `${error.message ?? error}` }));
  }
  else convert(data).catch((error) => postMessage({ failed: `${data.name}: ${error.message ?? error}` }));
};
