// The page around the programs: a PNG converted with pixprep's code and then cut, a clip shown
// in rvxview pixel for pixel, bad files giving the very messages the native programs print,
// a clip saved twice under one name listed once, and the page at 800 pixels wide.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { PageConverter, makeFixtures, screenCentres } from './converter.mjs';
import { choose, launch, openPage, root, serve, temporaryFolder, waitFor } from './support.mjs';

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

async function clipBytes(page, name) {
  const base64 = await page.$eval(`#clip-list a[download="${name}"]`, async (link) => {
    const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
    return btoa(String.fromCharCode(...bytes));
  });
  return Buffer.from(base64, 'base64');
}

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

test('a PNG is converted with the chosen colours, the user told, and cut', async () => {
  const { page, problems } = await openPage(browser, server.url);
  await page.select('#dithering', '1');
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

test('a clip opens in rvxview pixel for pixel, and a key comes back', async () => {
  const { page, problems } = await openPage(browser, server.url);
  const clip = join(folder, 'clip-0.rvx');
  await choose(page, clip);
  await page.waitForSelector('#stage:not([hidden])');
  const [left, top, right, bottom] = JSON.parse(readFileSync(join(folder, 'insides.json'), 'utf8'))[0];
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
  await page.keyboard.press('x');
  await page.waitForSelector('#start:not([hidden])');
  assert.equal(await page.$$eval('#clip-list li', (items) => items.length), 0, 'an opened clip is not one written');
  assert.deepEqual(problems, []);
});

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
  ];
  const { page, problems } = await openPage(browser, server.url);
  for (const [program, name, bytes] of bad) {
    writeFileSync(join(folder, name), bytes);
    const args = program === 'pixprep' ? ['bmp', '--fit', '--', name, 'out.bmp'] : [name];
    const native = nativeMessage(program, args);
    await choose(page, join(folder, name));
    const message = await waitFor(`the message for ${name}`, async () => {
      const text = await status(page);
      const settled = await page.$eval('#start', (e) => !e.hidden && !document.getElementById('chooser').disabled);
      return settled && text ? text : null;
    });
    assert.equal(await page.$eval('#status', (e) => e.className), 'error', name);
    assert.match(message, new RegExp(`^${program}: ${name.replace('.', '\\.')}: `), name);
    if (native === null) t.diagnostic(`no native build: ${name}'s message not compared`);
    else assert.equal(message, native, name);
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

test('at 800 pixels wide the canvas and the clip list fit side by side', async () => {
  const { page } = await openPage(browser, server.url);
  await page.setViewport({ width: 800, height: 700 });
  await choose(page, fixtures.bitmap);
  await page.waitForSelector('#stage:not([hidden])');
  const layout = await page.evaluate(() => {
    const canvas = document.getElementById('screen').getBoundingClientRect();
    const clips = document.getElementById('clips').getBoundingClientRect();
    return { scroll: document.documentElement.scrollWidth, canvas: [canvas.width, canvas.height, canvas.right], clips: clips.left };
  });
  assert.ok(layout.scroll <= 800, `page ${layout.scroll} pixels wide`);
  assert.equal(layout.canvas[0] * 3, layout.canvas[1] * 4, '4:3');
  assert.ok(layout.canvas[2] <= layout.clips, 'the canvas beside the list');
  await page.click('#stop');
  await page.waitForSelector('#start:not([hidden])');
});
