// The page around the programs: files dropped on it, each clip listed with its preview as it
// is written, a PNG converted with pixprep's code and then cut, a clip shown in rvxview pixel
// for pixel, bad files giving the very messages the native programs print, a clip saved twice
// under one name listed once, everything outside the canvas by keyboard alone.
// The page at other widths: layout.test.mjs.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { PageConverter, makeFixtures, screenCentres, sleep } from './converter.mjs';
import { choose, clipBytes, downloadAllClips, drop, launch, openPage, root, serve, temporaryFolder, waitFor } from './support.mjs';

const DRAGS = [[[13, 21], [123, 77]], [[402, 300], [301, 203]]];
let server;
let browser;
let fixtures;
let folder;

before(async () => {
  server = await serve();
  browser = await launch();
  folder = temporaryFolder();
  fixtures = makeFixtures(folder, DRAGS);
});
after(async () => {
  await browser?.close();
  server?.close();
});


const status = (page) => page.$eval('#status', (e) => e.textContent);

// What the native program prints for the file, run from the file's folder. Null without a
// native build.
function nativeMessage(program, args) {
  const binary = join(root, 'build', program);
  if (!existsSync(binary)) return null;
  try {
    execFileSync(binary, args, { cwd: folder, stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, DISPLAY: '' } });
  } catch (failure) {
    return failure.stderr.toString().trim();
  }
  throw new Error(`${program} ${args.join(' ')} did not fail`);
}

const inside = (n) => JSON.parse(readFileSync(join(folder, 'insides.json'), 'utf8'))[n];

// The listed clips, each with its preview's pixels as RGB.
async function listed(page) {
  return page.$$eval('#clip-list li', (items) => Promise.all(items.map(async (item) => {
    const canvas = item.querySelector('canvas');
    while (canvas.dataset.drawn !== 'yes') await new Promise((done) => setTimeout(done, 20));
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return {
      name: item.querySelector('a').getAttribute('download'),
      text: item.textContent,
      width: canvas.width,
      height: canvas.height,
      rgb: Array.from(rgba).filter((_, i) => i % 4 !== 3),
    };
  })));
}

// The first pixel of a clip's preview that is not the picture's colour there, or null.
function wrongPreviewPixel(clip, [left, top, right, bottom]) {
  if (clip.width !== right - left + 1 || clip.height !== bottom - top + 1) return `${clip.width} x ${clip.height}`;
  for (let y = 0; y < clip.height; y += 1) {
    for (let x = 0; x < clip.width; x += 1) {
      const at = (y * clip.width + x) * 3;
      const wanted = fixtures.later(left + x, top + y);
      if (wanted.some((v, k) => clip.rgb[at + k] !== v)) return { x, y, seen: clip.rgb.slice(at, at + 3), wanted };
    }
  }
  return null;
}

test('dropped files open; a clip is listed with its preview as it is written; Esc keeps the list', async () => {
  const { page, problems } = await openPage(browser, server.url);
  const converter = new PageConverter(page);
  await drop(page, fixtures.bitmap);
  await converter.attach();
  assert.equal(await page.$eval('#title', (e) => e.textContent), 'pixnab - picture.bmp');
  await converter.move(600, 20);
  await converter.waitForPicture(fixtures.first, 'the first pass');
  await converter.saveClip(...DRAGS[0], 'early', fixtures.first, fixtures.clip(0).length);
  // Still in pixnab: the clip is listed already.
  const [clip] = await listed(page);
  assert.equal(clip.name, 'early.rvx');
  assert.match(clip.text, new RegExp(`${fixtures.clip(0).length.toLocaleString('en')} bytes`));
  assert.equal(wrongPreviewPixel(clip, inside(0)), null, 'the preview in the display colours');
  assert.ok((await clipBytes(page, 'early.rvx')).equals(fixtures.clip(0)));
  assert.equal(await page.$eval('#download-all', (b) => b.disabled), false);

  // A file dropped while a program runs waits for it to end.
  await drop(page, join(folder, 'clip-1.rvx'));
  assert.match(await status(page), /^Finish with the program first/);
  assert.equal(await page.$eval('#title', (e) => e.textContent), 'pixnab - picture.bmp');
  await converter.escape();
  assert.deepEqual((await listed(page)).map((c) => c.name), ['early.rvx'], 'the list kept');

  await drop(page, join(folder, 'clip-1.rvx'));
  await page.waitForSelector('#stage:not([hidden])');
  assert.equal(await page.$eval('#title', (e) => e.textContent), 'rvxview - clip-1.rvx');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#start:not([hidden])');
  assert.deepEqual((await listed(page)).map((c) => c.name), ['early.rvx']);
  assert.deepEqual(problems, []);
});

// The file chooser opened by Space on the focused chooser. Headless Chromium has been seen,
// once in many full runs on a loaded machine, to show no chooser for the press; one more press
// is still the keyboard alone, and a second miss fails.
async function chooserFromKeyboard(t, page) {
  try {
    const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 10000 }), page.keyboard.press('Space')]);
    return chooser;
  } catch (error) {
    t.diagnostic(`no file chooser for the first press: ${error.message}`);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'chooser');
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.keyboard.press('Space')]);
    return chooser;
  }
}

test('outside the canvas, the keyboard alone opens files, picks the colours and downloads', async (t) => {
  const { page, problems } = await openPage(browser, server.url);
  const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'chooser');
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'dithering');
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.$eval('#dithering', (e) => e.value), 'fs');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  assert.equal(await focused(), 'chooser');

  // The chooser opens from the keyboard; the picture's canvas then has the keys.
  const chooser = await chooserFromKeyboard(t, page);
  await chooser.accept([fixtures.bitmap]);
  const converter = new PageConverter(page);
  await converter.attach();
  assert.equal(await focused(), 'screen');
  await converter.move(600, 20);
  await converter.waitForPicture(fixtures.first, 'the first pass');
  await converter.saveClip(...DRAGS[0], 'keys', fixtures.first, fixtures.clip(0).length);
  await converter.escape();
  assert.equal(await focused(), 'chooser', 'back at the start, the chooser has the keys');

  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'download-all');
  const { folder: downloads, entries } = await downloadAllClips(page, () => page.keyboard.press('Enter'));
  assert.deepEqual(Object.keys(entries), ['keys.rvx']);
  assert.ok(Buffer.from(entries['keys.rvx']).equals(fixtures.clip(0)), 'all of them downloaded');
  const downloaded = join(downloads, 'keys.rvx');
  rmSync(downloaded);
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('download')), 'keys.rvx');
  await page.keyboard.press('Enter');
  await waitFor('the download from the link', () => existsSync(downloaded));
  await sleep(100);
  assert.ok(readFileSync(downloaded).equals(fixtures.clip(0)), 'the link downloaded');
  assert.deepEqual(problems, []);
});

test('a PNG is converted with the chosen colours, the user told, and cut', async () => {
  const { page, problems } = await openPage(browser, server.url);
  await page.select('#dithering', 'fs');
  const converter = new PageConverter(page);
  await converter.open(join(folder, 'stripes.png'));
  assert.match(await status(page), /stripes\.png was converted to the 16 display colours, dithered/);
  await converter.move(600, 20);
  await converter.waitForPicture(fixtures.stripesFirst, 'the converted picture');
  const [anchor, corner] = DRAGS[1];
  const wanted = readFileSync(join(folder, 'stripes-1.rvx'));
  await converter.saveClip(anchor, corner, 'stripes', fixtures.stripesFirst, wanted.length);
  await converter.escape();
  assert.ok((await clipBytes(page, 'stripes.rvx')).equals(wanted), 'the clip cut from the converted picture');
  assert.deepEqual(problems, []);
});

test('a clip opens in rvxview pixel for pixel, and any key comes back, one without a character too', async () => {
  const { page, problems } = await openPage(browser, server.url);
  for (const key of ['x', 'ArrowRight', 'F1']) await showClipAndPress(page, key);
  assert.equal(await page.$$eval('#clip-list li', (items) => items.length), 0, 'an opened clip is not one written');
  assert.deepEqual(problems, []);
});

async function showClipAndPress(page, key) {
  const clip = join(folder, 'clip-0.rvx');
  await choose(page, clip);
  await page.waitForSelector('#stage:not([hidden])');
  const [left, top, right, bottom] = inside(0);
  const wanted = (x, y) => (x <= right - left && y <= bottom - top ? fixtures.later(left + x, top + y) : [0, 0, 0]);
  const wrong = async () => {
    const seen = await screenCentres(page, 640, 480);
    for (let y = 0; y < 480; y += 1) {
      for (let x = 0; x < 640; x += 1) {
        const w = wanted(x, y);
        const at = (y * 640 + x) * 3;
        if (seen[at] !== w[0] || seen[at + 1] !== w[1] || seen[at + 2] !== w[2]) return { x, y, seen: [...seen.subarray(at, at + 3)], w };
      }
    }
    return null;
  };
  await waitFor('the clip on the screen', async () => (await wrong()) === null).catch(async () => {
    throw new Error(`the clip on the screen: first wrong pixel ${JSON.stringify(await wrong())}`);
  });
  await page.keyboard.press(key);
  await page.waitForSelector('#start:not([hidden])', { timeout: 5000 }).catch(() => {
    throw new Error(`rvxview did not end at ${key}`);
  });
}

// A picture the page converts speaks of the page, not of a command the user never met.
test('bad bitmaps, clips and pictures give the programs\' own messages and nothing else', async (t) => {
  const bad = [
    ['pixnab', 'short.bmp', Buffer.from('BM\x04\x00', 'latin1')],
    ['pixnab', 'rle.bmp', (() => {
      const b = readFileSync(fixtures.bitmap);
      b.writeUInt32LE(2, 30); // run-length encoded
      return b;
    })()],
    ['rvxview', 'cut.rvx', fixtures.clip(0).subarray(0, 100)],
    ['rvxview', 'empty.rvx', Buffer.alloc(0)],
    ['pixprep', 'noise.png', Buffer.from('not a picture at all', 'latin1')],
    // Only what the browser could not decode reaches pixprep's readers: a JPEG cut short is
    // damaged, and a TIFF is not read on the page (no decoder of its own for either).
    ['pixprep', 'cut.jpg', Buffer.from('ffd8ffe000104a46494600', 'hex'), /the JPEG data is damaged$/],
    ['pixprep', 'scan.tif', Buffer.from('49492a0008000000', 'hex'), /it is a TIFF picture, which the page does not read$/],
  ];
  const { page, problems } = await openPage(browser, server.url);
  for (const [program, name, bytes, reason] of bad) {
    writeFileSync(join(folder, name), bytes);
    const args = program === 'pixprep' ? ['bmp', '--fit', '--', name, 'out.bmp'] : [name];
    const native = program === 'pixprep' ? null : nativeMessage(program, args);
    await choose(page, join(folder, name));
    // Read in one go: a conversion's message changes while it runs.
    const message = await waitFor(`the message for ${name}`, () => page.evaluate(() => {
      const text = document.getElementById('status').textContent;
      const settled = !document.getElementById('start').hidden && !document.getElementById('chooser').disabled;
      return settled && text ? text : null;
    }));
    assert.equal(await page.$eval('#status', (e) => e.className), 'error', name);
    if (program === 'pixprep') {
      assert.match(message, new RegExp(`^${name.replace('.', '\\.')}: this browser does not show it, .*the page`), name);
      assert.doesNotMatch(message, /pixprep|--/, name);
      if (reason) assert.match(message, reason, name);
    } else {
      assert.match(message, new RegExp(`^${program}: ${name.replace('.', '\\.')}: `), name);
      if (native === null) t.diagnostic(`no native build: ${name}'s message not compared`);
      else assert.equal(message, native, name);
    }
    t.diagnostic(message);
    await page.$eval('#status', (e) => { e.textContent = ''; });
  }
  assert.equal(await page.$$eval('#clip-list li', (items) => items.length), 0);
  assert.ok(!readdirSync(folder).includes('out.bmp'));
  assert.deepEqual(problems, []);
});

test('a clip saved again under its name replaces the one listed', async () => {
  const { page } = await openPage(browser, server.url);
  const converter = new PageConverter(page);
  await converter.open(fixtures.bitmap);
  await converter.move(600, 20);
  await converter.waitForPicture(fixtures.first, 'the first pass');
  await converter.saveClip(...DRAGS[0], 'same', fixtures.first, fixtures.clip(0).length);
  await converter.move(320, 100);
  await converter.waitForPicture(fixtures.later, 'the picture again');
  await converter.saveClip(...DRAGS[1], 'same', fixtures.later, fixtures.clip(1).length);
  await converter.escape();
  assert.deepEqual(await page.$$eval('#clip-list a', (links) => links.map((a) => a.getAttribute('download'))), ['same.rvx']);
  assert.ok((await clipBytes(page, 'same.rvx')).equals(fixtures.clip(1)));
});
