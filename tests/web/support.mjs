// What the page tests share: the built page served on 127.0.0.1, headless Chromium started
// the way it runs on a machine with no display (as root only with --no-sandbox), the page
// opened and waited for, and the canvas read back.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, existsSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { basename, dirname, extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { unzipSync } from 'fflate';
import puppeteer from 'puppeteer-core';

export const here = dirname(fileURLToPath(import.meta.url));
export const root = resolve(here, '..', '..');
export const site = process.env.WEB_SITE ?? join(root, 'build-web', 'site');
// The canvas takes the room there is: at this size that is 1280 x 960 beside the clip list, the
// native window's default size, whose screen the tests read back pixel for pixel.
export const viewport = { width: 1582, height: 1420, deviceScaleFactor: 1 };

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css',
  '.svg': 'image/svg+xml', '.png': 'image/png', '.webmanifest': 'application/manifest+json' };

// Serves `folder` (the built page by default) on a free port of 127.0.0.1, with `headers` on
// every answer.
export async function serve(folder = site, headers = {}) {
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://127.0.0.1').pathname;
    const file = join(folder, path === '/' ? 'index.html' : path);
    if (!file.startsWith(folder) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { ...headers, 'Content-Type': types[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

// Chromium from the setting CHROMIUM, or the first of its usual names on PATH.
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no Chromium found: install Debian\'s chromium or set CHROMIUM');
}

// The browser the tests run in: Chromium, or with PAGE_BROWSER=firefox Firefox ESR over
// WebDriver BiDi (which has no DevTools protocol: the tests that need it run in Chromium only).
export const engine = process.env.PAGE_BROWSER === 'firefox' ? 'firefox' : 'chromium';
export const onFirefox = engine === 'firefox';

// A browser on a new profile, removed when it closes; or on `profile`, kept, for a test of
// what a browser started again on the same profile finds.
export async function launch({ profile: kept = null } = {}) {
  if (onFirefox) {
    return puppeteer.launch({ browser: 'firefox', executablePath: process.env.FIREFOX ?? '/usr/bin/firefox-esr',
      headless: true });
  }
  const profile = kept ?? mkdtempSync(join(tmpdir(), 'pixnab-web-profile-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  // Chromium refuses to start as root with its sandbox; users of the page are never root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args, userDataDir: profile });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    if (!kept) rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// A clip's bytes as the page offers them for download: its link's own data, read in the page.
export async function clipBytes(page, name) {
  const base64 = await page.$eval(`#clip-list a[download="${name}"]`, async (link) => {
    const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

// The page loaded and its programs ready; `problems` collects every console error, uncaught
// exception and failed request from then on, `warnings` the console's warnings (the tests'
// own reading of the canvas draws one from Chromium).
// Each test starts with nothing kept from an earlier one (clips, service worker, its cache)
// unless `keep` says otherwise. `prepare(page)` runs before the page is loaded; a `device`
// is set before the first navigation (setting touch later reloads the page).
export async function openPage(browser, url, { keep = false, prepare = null, device = null } = {}) {
  // Firefox, with no protocol call to clear an origin's storage, gives each test a browser
  // context of its own instead, which starts with nothing kept.
  const fresh = onFirefox && !keep;
  const page = await (fresh ? await browser.createBrowserContext() : browser).newPage();
  if (device) await page.emulate(device);
  else await page.setViewport(viewport);
  await prepare?.(page);
  if (!keep && url.startsWith('http') && !onFirefox) {
    const session = await page.createCDPSession();
    await session.send('Storage.clearDataForOrigin', { origin: new URL(url).origin, storageTypes: 'all' });
    await session.detach();
  }
  const problems = [];
  const warnings = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`error: ${message.text()}`);
    if (message.type() === 'warn' || message.type() === 'warning') warnings.push(message.text());
  });
  page.on('pageerror', (error) => problems.push(`exception: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`failed: ${request.url()}`));
  await page.goto(url);
  await page.waitForSelector('body[data-ready="yes"][data-clips="listed"]', { timeout: 20000 });
  return { page, problems, warnings };
}

// Opens a file in the page through its file chooser.
export async function choose(page, path) {
  const chooser = await page.$('#chooser');
  await chooser.uploadFile(path);
}

// Drops a file on the page as a file dragged from the desktop arrives: dragover, then drop,
// with the file in the events' data transfer.
export async function drop(page, path) {
  await page.evaluate((name, base64) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
    const target = document.querySelector('main');
    for (const type of ['dragenter', 'dragover', 'drop']) {
      target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
    }
  }, basename(path), readFileSync(path).toString('base64'));
}

// The canvas's pixels as RGB bytes, with its size.
export async function canvasPixels(page) {
  const { width, height, base64 } = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const rgb = new Uint8Array((data.length / 4) * 3);
    for (let i = 0, j = 0; i < data.length; i += 4, j += 3) {
      rgb[j] = data[i];
      rgb[j + 1] = data[i + 1];
      rgb[j + 2] = data[i + 2];
    }
    let text = '';
    for (let i = 0; i < rgb.length; i += 0x8000) text += String.fromCharCode(...rgb.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, base64: btoa(text) };
  });
  return { width, height, rgb: Buffer.from(base64, 'base64') };
}

export async function waitFor(what, probe, timeoutMs = 10000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const result = await probe();
    if (result) return result;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((done) => setTimeout(done, 30));
  }
}

export function temporaryFolder() {
  return mkdtempSync(join(tmpdir(), 'pixnab-web-'));
}

// "Download all" clicked (or `start` run to the same end) and the .zip it downloads unpacked
// into a new folder: the folder, and each file in the zip by name.
export async function downloadAllClips(page, start = () => page.click('#download-all')) {
  const folder = temporaryFolder();
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  await start();
  const zip = join(folder, 'pixnab-clips.zip');
  await waitFor('the zip of all clips', () => existsSync(zip), 15000);
  const entries = await waitFor('the whole zip', () => {
    try {
      return unzipSync(readFileSync(zip));
    } catch {
      return null; // still being written
    }
  });
  rmSync(zip);
  for (const [name, bytes] of Object.entries(entries)) writeFileSync(join(folder, name), bytes);
  return { folder, entries };
}

// A phone as page.emulate takes it: 360 x 740 CSS pixels, touch, four device pixels to a CSS
// pixel (as the sharpest phones have), so that the canvas holds more than twice the screen's
// pixels and each screen pixel can be read back exactly.
export const phone = {
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Phone) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36',
  viewport: { width: 360, height: 740, deviceScaleFactor: 4, isMobile: true, hasTouch: true },
};

// The boxes of the canvas and its controls, and of everything else on the page that is shown,
// as the browser lays them out; and every pair of them that overlaps (an element and what it
// holds aside). Elements too small to see (the screen reader's text) are left out.
export function overlaps(page) {
  return page.evaluate(() => {
    const guarded = ['#screen', '#stop', '#full-screen', '#title', '#typing', '#keys .key', '#readout', '#caption'];
    const others = ['header', '#start', '#status', '#keys-state', '#screen-help', '#clips', '#clips h2', '#download-all',
      '#clip-list li', '#typing-help'];
    const shown = (selector) => [...document.querySelectorAll(selector)].map((element) => ({ element, selector }))
      .filter(({ element }) => {
        const box = element.getBoundingClientRect();
        return !element.closest('[hidden]') && box.width > 2 && box.height > 2;
      });
    const a = guarded.flatMap(shown);
    const b = [...a, ...others.flatMap(shown)];
    const found = [];
    for (const x of a) {
      for (const y of b) {
        if (x.element === y.element || x.element.contains(y.element) || y.element.contains(x.element)) continue;
        const p = x.element.getBoundingClientRect();
        const q = y.element.getBoundingClientRect();
        const across = Math.min(p.right, q.right) - Math.max(p.left, q.left);
        const down = Math.min(p.bottom, q.bottom) - Math.max(p.top, q.top);
        if (across > 0.5 && down > 0.5) found.push(`${x.selector} and ${y.selector}`);
      }
    }
    return [...new Set(found)];
  });
}
