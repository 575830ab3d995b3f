// The web page's benchmarks in headless Chromium: its transfer size, the time from navigation
// to the first picture of a bitmap it is given beside a minimal page of ours that only shows
// that picture, and the tab's processor use while pixnab waits for input and while the pointer
// moves all the time. Run from the repository after scripts/web.sh and tests/web/run.sh (which
// installs puppeteer-core): node bench/web_page.mjs [RUNS [FOLDER...]]. Each FOLDER is another
// build of the page (a copy of build-web/site) whose first picture is measured in the same
// runs, for a change's figures side by side.
import { readFileSync, readdirSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { join } from 'node:path';
import { makeFixtures, sleep } from '../tests/web/converter.mjs';
import { launch, root, serve, site, temporaryFolder, viewport } from '../tests/web/support.mjs';

const runs = Number(process.argv[2] ?? 15);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const sizes = readdirSync(site).sort().map((name) => {
  const bytes = readFileSync(join(site, name));
  return { name, bytes: bytes.length, gzipped: gzipSync(bytes, { level: 9 }).length };
});
for (const { name, bytes, gzipped } of sizes) console.log(`${name}: ${bytes} bytes, ${gzipped} with gzip -9`);
const total = sizes.reduce((sum, s) => sum + s.gzipped, 0);
const scriptAndWasm = sizes.filter((s) => s.name.startsWith('programs')).reduce((sum, s) => sum + s.gzipped, 0);
console.log(`programs.js + programs.wasm: ${(scriptAndWasm / 1024).toFixed(1)} KiB with gzip -9; the whole page ${(total / 1024).toFixed(1)} KiB`);

const bitmap = readFileSync(makeFixtures(temporaryFolder()).bitmap);
const pageServer = await serve();
const minimalServer = await serve(join(root, 'bench'));
const browser = await launch();

// Navigation to the first picture drawn, in ms of the page's own clock (0 at navigation), and
// the page's own steps on the way where it records them.
async function firstPicture(url, given) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(viewport);
  await page.evaluateOnNewDocument(given, bitmap.toString('base64'));
  await page.goto(url);
  await page.waitForFunction(() => window.pageStats?.firstFrameMs > 0, { timeout: 20000 });
  const stats = await page.evaluate(() => ({ ...pageStats }));
  await context.close();
  return stats;
}
// The minimal page finds the bitmap ready; the page is given it as a dropped file the moment
// its programs are ready, so its figure includes loading and starting them. Both decode it
// from the text it travels in with a plain loop (a mapping callback per byte took 30 ms).
function givenToMinimal(base64) {
  const text = atob(base64);
  window.benchFile = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i += 1) window.benchFile[i] = text.charCodeAt(i);
}
function givenToPage(base64) {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
  const file = new File([bytes], 'picture.bmp');
  // The programs may be ready before the document is.
  document.addEventListener('DOMContentLoaded', () => {
    const open = () => {
      if (document.body.dataset.ready !== 'yes') return false;
      // Dropped on the page, as a user would.
      const dataTransfer = new DataTransfer();
      dataTransfer.items.add(file);
      document.dispatchEvent(new DragEvent('drop', { dataTransfer, bubbles: true, cancelable: true }));
      return true;
    };
    if (open()) return;
    const watch = new MutationObserver(() => {
      if (open()) watch.disconnect();
    });
    watch.observe(document.body, { attributes: true });
  });
}
const minimal = [];
const page = [];
const others = await Promise.all(process.argv.slice(3).map(async (folder) => ({ folder, server: await serve(folder), runs: [] })));
for (let run = 0; run < runs; run += 1) {
  minimal.push(await firstPicture(`${minimalServer.url}web_minimal.html`, givenToMinimal));
  // The builds take turns at going first: the later ones in a run measured faster.
  const pages = [{ server: pageServer, runs: page }, ...others];
  for (let k = 0; k < pages.length; k += 1) {
    const { server, runs: into } = pages[(run + k) % pages.length];
    into.push(await firstPicture(server.url, givenToPage));
  }
}
const [m, p] = [median(minimal.map((s) => s.firstFrameMs)), median(page.map((s) => s.firstFrameMs))];
console.log(`first picture, median of ${runs}: minimal page ${m.toFixed(1)} ms, the page ${p.toFixed(1)} ms (${(p / m).toFixed(2)}x)`);
const steps = (stats) => `programs ready ${median(stats.map((s) => s.readyMs)).toFixed(1)} ms, ` +
  `the first frame handed over ${median(stats.map((s) => s.firstPresentMs)).toFixed(1)} ms, ` +
  `drawn ${median(stats.map((s) => s.firstFrameMs)).toFixed(1)} ms`;
console.log(`the page's steps, medians: ${steps(page)}`);
for (const { folder, runs: stats } of others) {
  const o = median(stats.map((s) => s.firstFrameMs));
  console.log(`${folder}: first picture ${o.toFixed(1)} ms (${(o / m).toFixed(2)}x); ${steps(stats)}`);
}

// Processor use: the renderer's main-thread task time over wall time, from the browser's
// performance metrics, where the programs and the page's script both run.
const tab = await browser.newPage();
await tab.setViewport(viewport);
await tab.evaluateOnNewDocument(givenToPage, bitmap.toString('base64'));
await tab.goto(pageServer.url);
await tab.waitForFunction(() => window.pageStats?.firstFrameMs > 0, { timeout: 20000 });
const session = await tab.createCDPSession();
await session.send('Performance.enable');
const taskSeconds = async () => (await session.send('Performance.getMetrics')).metrics.find((x) => x.name === 'TaskDuration').value;
async function share(seconds, during = () => sleep(seconds * 1000)) {
  const [t0, w0] = [await taskSeconds(), performance.now()];
  await during();
  const [t1, w1] = [await taskSeconds(), performance.now()];
  return ((t1 - t0) / ((w1 - w0) / 1000)) * 100;
}
const box = await tab.$eval('#screen', (c) => c.getBoundingClientRect().toJSON());
await tab.mouse.move(box.left + 100, box.top + 100);
await sleep(1000);
const waiting = [];
const moving = [];
let moves = 0;
for (let series = 0; series < 3; series += 1) {
  waiting.push(await share(3));
  moving.push(await share(3, async () => {
    const until = Date.now() + 3000;
    for (let step = 0; Date.now() < until; step += 1) {
      await tab.mouse.move(box.left + 100 + (step % 400), box.top + 100 + ((step * 3) % 300));
      moves += 1;
      await sleep(4);
    }
  }));
}
console.log(`processor use, medians of 3 series of 3 s: waiting ${median(waiting).toFixed(2)} % of a core (${waiting.map((v) => v.toFixed(2)).join(', ')}); pointer moving (${Math.round(moves / 9)} moves/s) ${median(moving).toFixed(1)} % (${moving.map((v) => v.toFixed(1)).join(', ')})`);
await browser.close();
pageServer.close();
minimalServer.close();
for (const { server } of others) server.close();
