// The page that travels: pixnab.html opened from a file:// path with no server cuts a clip
// byte for byte the native one and converts a picture in its worker; served, after one visit
// it reloads and cuts a clip with the network gone, Chromium finds its manifest and service
// worker with no installability errors, and a new build is picked up at the next visit; the
// local server compresses what it sends.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { cpSync, existsSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';
import { PageConverter, makeFixtures, sleep } from './converter.mjs';
import { launch, openPage, root, serve, site, temporaryFolder, waitFor } from './support.mjs';

const ONE_FILE = process.env.WEB_ONE_FILE ?? join(root, 'build-web', 'pixnab.html');
const DRAGS = [[[13, 21], [123, 77]]];
let browser;
let fixtures;
let folder;

before(async () => {
  browser = await launch();
  folder = temporaryFolder();
  fixtures = makeFixtures(folder, DRAGS);
});
after(async () => {
  await browser?.close();
});

async function cutAndDownload(page, picture = fixtures.bitmap, first = fixtures.first) {
  const converter = new PageConverter(page);
  await converter.open(picture);
  await converter.move(600, 20);
  await converter.waitForPicture(first, 'the first pass');
  await converter.saveClip(...DRAGS[0], 'travelled', first, fixtures.clip(0).length);
  await converter.escape();
  const downloads = temporaryFolder();
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.click('#clip-list a[download="travelled.rvx"]');
  const file = join(downloads, 'travelled.rvx');
  await waitFor('the download', () => existsSync(file));
  await sleep(100);
  return readFileSync(file);
}

test('pixnab.html opened from a file cuts the native clip and converts a picture in its worker', async () => {
  assert.ok(existsSync(ONE_FILE), `${ONE_FILE} is not built`);
  // Nothing beside it: a copy alone in a folder of its own.
  const alone = join(temporaryFolder(), 'pixnab.html');
  cpSync(ONE_FILE, alone);
  const { page, problems } = await openPage(browser, pathToFileURL(alone).href);
  assert.ok((await cutAndDownload(page)).equals(fixtures.clip(0)), 'the native clip');
  const converter = new PageConverter(page);
  await converter.open(join(folder, 'stripes.png'));
  await converter.move(600, 20);
  await converter.waitForPicture(fixtures.stripesFirst, 'the converted stripes');
  await converter.escape();
  assert.deepEqual(problems, []);
});

test('a page that states a strict content security policy still works as one file', async () => {
  const copy = temporaryFolder();
  cpSync(site, copy, { recursive: true });
  const index = join(copy, 'index.html');
  const policy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' blob:; object-src 'none'";
  writeFileSync(index, readFileSync(index, 'utf8').replace('<meta charset="utf-8">',
    `<meta charset="utf-8">\n<meta http-equiv="Content-Security-Policy" content="${policy}">`));
  const alone = join(temporaryFolder(), 'pixnab.html');
  execFileSync('python3', [join(root, 'tools', 'page_one_file.py'), copy, alone]);
  const { page, problems } = await openPage(browser, pathToFileURL(alone).href);
  const converter = new PageConverter(page);
  await converter.open(join(folder, 'stripes.png'));
  await converter.move(600, 20);
  await converter.waitForPicture(fixtures.stripesFirst, 'the converted stripes');
  await converter.escape();
  assert.deepEqual(problems, [], 'nothing refused by the policy');
});

test('served, the page is installable, and after one visit works offline', async () => {
  const server = await serve();
  try {
    const { page, problems } = await openPage(browser, server.url);
    await waitFor('the service worker in control', () => page.evaluate(() => navigator.serviceWorker.controller !== null));
    const session = await page.createCDPSession();
    const manifest = await session.send('Page.getAppManifest');
    assert.equal(manifest.url, `${server.url}manifest.webmanifest`);
    assert.deepEqual(manifest.errors, []);
    assert.equal(JSON.parse(manifest.data).short_name, 'pixnab');
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);

    await page.setOfflineMode(true);
    await page.reload();
    await page.waitForSelector('body[data-ready="yes"]', { timeout: 20000 });
    assert.ok((await cutAndDownload(page)).equals(fixtures.clip(0)), 'the native clip, offline');
    assert.deepEqual(problems, []);
  } finally {
    server.close();
  }
});

test('a new build of a served page is picked up at the next visit', async () => {
  const copy = temporaryFolder();
  cpSync(site, copy, { recursive: true });
  const server = await serve(copy);
  try {
    const { page } = await openPage(browser, server.url);
    await waitFor('the service worker in control', () => page.evaluate(() => navigator.serviceWorker.controller !== null));
    const title = await page.title();
    // A new build: the page changed, the worker's list written again as the build does.
    const index = join(copy, 'index.html');
    writeFileSync(index, readFileSync(index, 'utf8').replace(`<title>${title}</title>`, '<title>a new build</title>'));
    execFileSync('python3', [join(root, 'tools', 'page_offline.py'), copy]);
    const seen = [];
    for (let visit = 0; visit < 3 && seen.at(-1) !== 'a new build'; visit += 1) {
      await page.goto(server.url);
      await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r?.update()));
      await waitFor('the new worker in control', () => page.evaluate(
        () => navigator.serviceWorker.getRegistration().then((r) => !r.installing && !r.waiting)));
      seen.push(await page.title());
    }
    assert.equal(seen.at(-1), 'a new build', `titles seen: ${seen.join(', ')}`);
    assert.ok(seen.length <= 2, `picked up only after ${seen.length} visits`);
  } finally {
    server.close();
  }
});

test('the local server sends the page compressed, each file with its type, and nothing outside it', async () => {
  const port = await new Promise((resolve) => {
    const probe = createServer().listen(0, '127.0.0.1', () => {
      const { port: free } = probe.address();
      probe.close(() => resolve(free));
    });
  });
  const server = spawn('python3', [join(root, 'scripts', 'serve_page.py'), site, String(port)], { stdio: 'ignore' });
  try {
    const get = (path, headers = {}) => fetch(`http://127.0.0.1:${port}${path}`, { headers });
    const response = await waitFor('the server', () => get('/programs.wasm', { 'Accept-Encoding': 'gzip' }).catch(() => null));
    assert.equal(response.headers.get('content-type'), 'application/wasm');
    // fetch takes the compression off; the length sent is that of the compressed bytes.
    const sent = Number(response.headers.get('content-length'));
    const wasm = readFileSync(join(site, 'programs.wasm'));
    assert.ok(Buffer.from(await response.arrayBuffer()).equals(wasm));
    assert.ok(sent < wasm.length / 2, `${sent} bytes sent for ${wasm.length}`);
    assert.equal((await get('/')).headers.get('content-type'), 'text/html; charset=utf-8');
    assert.equal((await get('/manifest.webmanifest')).headers.get('content-type'), 'application/manifest+json');
    for (const path of ['/../README.md', '/%2e%2e/README.md', '/no-such-file']) assert.equal((await get(path)).status, 404, path);
  } finally {
    server.kill();
  }
});
