// Any picture the browser shows opens: a 48-megapixel JPEG, a 10000 x 10000 PNG, a WebP, an
// AVIF, and a JPEG whose EXIF orientation turns it upright; converted in the page's worker
// with its progress shown and the page's thread never held more than 100 ms at a time
// (Long Tasks), and a conversion can be cancelled. A 16-colour bitmap with a colour table of
// its own offers both ways: as it is, or converted with its own colours as the native pixprep
// converts it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { PageConverter, bitmapFirstPass, makeFixtures, screenCentres } from './converter.mjs';
import { choose, here, launch, openPage, root, serve, temporaryFolder, waitFor } from './support.mjs';

const PIXPREP = process.env.PIXPREP ?? join(root, 'build', 'pixprep');
let server;
let browser;
let folder;
let fixtures;

before(async () => {
  server = await serve();
  browser = await launch();
  folder = temporaryFolder();
  fixtures = makeFixtures(folder, []);
  execFileSync('python3', [join(here, 'fixtures.py'), 'pictures', folder]);
});
after(async () => {
  await browser?.close();
  server?.close();
});

// Every long task of the page's thread from now on, and how far the progress bar got.
function watchThePage(page) {
  return page.evaluate(() => {
    window.watched = { longest: 0, progress: [] };
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.watched.longest = Math.max(window.watched.longest, entry.duration);
    }).observe({ type: 'longtask' });
    const progress = document.getElementById('progress');
    const converting = document.getElementById('converting');
    const look = () => {
      if (!converting.hidden) window.watched.progress.push(progress.value);
      if (document.getElementById('stage').hidden) requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  });
}

// Opens the picture and waits for pixnab to show it converted; what was watched meanwhile.
async function convert(page, name) {
  await watchThePage(page);
  const converter = new PageConverter(page);
  await choose(page, join(folder, name));
  await waitFor(`${name} converted`, async () => {
    const status = await page.$eval('#status', (e) => ({ text: e.textContent, error: e.className === 'error' }));
    if (status.error) throw new Error(`${name}: ${status.text}`);
    return page.$eval('#stage', (e) => !e.hidden);
  }, 60000);
  const watched = await page.evaluate(() => window.watched);
  await converter.attach();
  await converter.move(600, 20);
  assert.match(await page.$eval('#status', (e) => e.textContent), new RegExp(`^${name.replace('.', '\\.')} was converted`));
  return { converter, watched };
}

test('large photographs, WebP, AVIF and an EXIF-turned JPEG convert, the page never held up', async (t) => {
  const { page, problems } = await openPage(browser, server.url);
  const calibration = await page.evaluate(async () => {
    const seen = [];
    new PerformanceObserver((list) => seen.push(...list.getEntries().map((e) => e.duration))).observe({ type: 'longtask' });
    setTimeout(() => {
      const start = performance.now();
      while (performance.now() - start < 120);
    }, 0);
    await new Promise((resolve) => setTimeout(resolve, 400));
    return seen;
  });
  assert.ok(calibration.some((d) => d >= 100), `the watch sees a task of 120 ms: ${calibration}`);
  for (const name of ['large.jpg', 'large.png', 'stripes.webp', 'stripes.avif', 'upright.jpg']) {
    const { converter, watched } = await convert(page, name);
    t.diagnostic(`${name}: longest task ${watched.longest.toFixed(0)} ms, progress seen ${watched.progress.length} times`);
    assert.ok(watched.longest < 100, `${name}: the page's thread was held ${watched.longest} ms`);
    if (name.startsWith('large')) assert.ok(new Set(watched.progress).size > 1, `${name}: no progress shown`);
    if (name.startsWith('stripes')) await converter.waitForPicture(fixtures.stripesFirst, `${name} as the stripes`);
    if (name === 'upright.jpg') {
      // 32 x 64 upright fits as 240 x 350: red above, blue below, black beside.
      const centres = await screenCentres(page, 640, 350);
      const at = (x, y) => [...centres.subarray((y * 640 + x) * 3, (y * 640 + x) * 3 + 3)];
      const [top, bottom, beside] = [at(120, 80), at(120, 270), at(400, 175)];
      assert.ok(top[0] > 150 && top[2] < 100, `red above: ${top}`);
      assert.ok(bottom[2] > 150 && bottom[0] < 100, `blue below: ${bottom}`);
      assert.deepEqual(beside, [0, 0, 0], 'black beside');
    }
    await converter.escape();
  }
  assert.deepEqual(problems, []);
});

test('pixprep is fetched only for a conversion; a conversion is cancelled, and the next one works', async () => {
  const fetched = [];
  const { page, problems } = await openPage(browser, server.url, {
    prepare: (tab) => tab.on('request', (request) => fetched.push(new URL(request.url()).pathname)),
  });
  assert.deepEqual(fetched.filter((path) => path.startsWith('/pixprep')), [], 'pixprep before any picture');
  await choose(page, join(folder, 'large.png'));
  await page.waitForSelector('#converting:not([hidden])');
  await page.click('#cancel');
  await page.waitForSelector('#start:not([hidden]) #chooser:not([disabled])');
  assert.equal(await page.$eval('#status', (e) => e.textContent), 'The conversion of large.png was cancelled.');
  assert.equal(await page.$eval('#converting', (e) => e.hidden), true);
  assert.equal(await page.$eval('#stage', (e) => e.hidden), true);
  const { converter } = await convert(page, 'stripes.webp');
  await converter.waitForPicture(fixtures.stripesFirst, 'the stripes after a cancel');
  await converter.escape();
  assert.deepEqual(fetched.filter((path) => path === '/pixprep.wasm'), ['/pixprep.wasm'], 'compiled once for both');
  assert.deepEqual(problems, []);
});

test('a bitmap with its own colours opens as it is, or converted with them as the native pixprep does', async (t) => {
  const own = join(folder, 'own.bmp');
  // netpbm orders the colour table as it meets the colours, not as the display palette.
  writeFileSync(own, execFileSync('sh', ['-c', `bmptopnm '${fixtures.bitmap}' | ppmtobmp -bpp=4`], { stdio: ['ignore', 'pipe', 'ignore'] }));
  const ownBytes = readFileSync(own);
  const displayTable = readFileSync(fixtures.bitmap).subarray(54, 54 + 64);
  const asDrawn = Buffer.concat([ownBytes.subarray(0, 54), displayTable, ownBytes.subarray(54 + 64)]);
  const { page, problems } = await openPage(browser, server.url);
  const converter = new PageConverter(page);

  await choose(page, own);
  await page.waitForSelector('#palette-choice:not([hidden])');
  await page.click('#as-it-is');
  await converter.attach();
  await converter.move(600, 20);
  await converter.waitForPicture(bitmapFirstPass(asDrawn), 'the indexes in the display colours');
  await converter.escape();

  await choose(page, own);
  await page.waitForSelector('#palette-choice:not([hidden])');
  await page.click('#own-colours');
  await converter.attach();
  await converter.move(600, 20);
  if (existsSync(PIXPREP)) {
    const native = join(folder, 'own-native.bmp');
    execFileSync(PIXPREP, ['bmp', own, native]);
    await converter.waitForPicture(bitmapFirstPass(readFileSync(native)), 'the native pixprep bmp');
  } else {
    t.diagnostic('no native pixprep: compared with the picture the bitmap was made from');
  }
  // netpbm's table holds the display colours, so converting gives the picture back.
  await converter.waitForPicture(fixtures.first, 'the picture in its own colours');
  await converter.escape();
  assert.deepEqual(problems, []);
});

test('a bitmap whose colours cannot be checked opens as it is, and the page says so', async () => {
  const own = join(folder, 'own-unchecked.bmp');
  writeFileSync(own, execFileSync('sh', ['-c', `bmptopnm '${fixtures.bitmap}' | ppmtobmp -bpp=4`], { stdio: ['ignore', 'pipe', 'ignore'] }));
  const ownBytes = readFileSync(own);
  const displayTable = readFileSync(fixtures.bitmap).subarray(54, 54 + 64);
  const asDrawn = Buffer.concat([ownBytes.subarray(0, 54), displayTable, ownBytes.subarray(54 + 64)]);
  // pixprep's module cannot be had, as on a network that went away before it was needed.
  const { page, problems } = await openPage(browser, server.url, {
    prepare: (tab) => tab.evaluateOnNewDocument(() => {
      const fetchOf = window.fetch.bind(window);
      window.fetch = (what, options) => (String(what).endsWith('pixprep.wasm')
        ? Promise.reject(new TypeError('Failed to fetch')) : fetchOf(what, options));
    }),
  });
  const converter = new PageConverter(page);
  await choose(page, own);
  await converter.attach();
  await converter.move(600, 20);
  await converter.waitForPicture(bitmapFirstPass(asDrawn), 'the indexes in the display colours');
  assert.equal(await page.$eval('#palette-choice', (e) => e.hidden), true, 'no choice offered that cannot be kept');
  assert.match(await page.$eval('#status', (e) => e.textContent),
    /^own-unchecked\.bmp is shown as it is: the page could not check its colours \(.+\)\. pixnab is running/);
  await converter.escape();
  assert.deepEqual(problems, []);
});
