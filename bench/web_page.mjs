// The web page's benchmarks in headless Chromium: its transfer size, the time from navigation
// to the first picture of a bitmap it is given (drawn, and committed) beside a minimal page of
// ours that only shows that picture, the processor use of all the browser's processes while pixnab waits for input
// and while the pointer moves all the time, beside the minimal page following the pointer, and
// the programs' calls into JavaScript per pointer move. Run from the repository after scripts/web.sh and tests/web/run.sh (which
// installs puppeteer-core): node bench/web_page.mjs [RUNS [FOLDER...]]. Each FOLDER is another
// build of the page (a copy of build-web/site) whose first picture is measured in the same
// runs, for a change's figures side by side.
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { join } from 'node:path';
import { makeFixtures, sleep } from '../tests/web/converter.mjs';
import { launch, root, serve, site, temporaryFolder, viewport } from '../tests/web/support.mjs';

const runs = Number(process.argv[2] ?? 15);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const bitmap = readFileSync(makeFixtures(temporaryFolder()).bitmap);
const pageServer = await serve();
const minimalServer = await serve(join(root, 'bench'));
const browser = await launch();

// The transfer size: every file the page loads until its programs are ready, as stored.
const loaded = new Set();
{
  const tab = await browser.newPage();
  tab.on('request', (request) => loaded.add(new URL(request.url()).pathname.slice(1) || 'index.html'));
  await tab.goto(pageServer.url);
  await tab.waitForSelector('body[data-ready="yes"]', { timeout: 20000 });
  await tab.close();
}
const sizes = [...loaded].sort().map((name) => {
  const bytes = readFileSync(join(site, name));
  return { name, bytes: bytes.length, gzipped: gzipSync(bytes, { level: 9 }).length };
});
for (const { name, bytes, gzipped } of sizes) console.log(`${name}: ${bytes} bytes, ${gzipped} with gzip -9`);
const total = sizes.reduce((sum, s) => sum + s.gzipped, 0);
const scriptAndWasm = sizes.filter((s) => s.name.startsWith('programs')).reduce((sum, s) => sum + s.gzipped, 0);
console.log(`programs.js + programs.wasm: ${(scriptAndWasm / 1024).toFixed(1)} KiB with gzip -9; the whole page ${(total / 1024).toFixed(1)} KiB`);

// Navigation to the first picture drawn, in ms of the page's own clock (0 at navigation), and
// the page's own steps on the way where it records them.
// A build of the page from before its marks (as a FOLDER to compare) kept them in pageStats.
const drawn = () => performance.getEntriesByName('first frame drawn').length > 0 || window.pageStats?.firstFrameMs > 0;
// When that picture is on its way to the screen: the browser commits what an animation frame
// drew at the end of the rendering task its callbacks run in, so a message posted from the
// callback that drew it runs just after that commit (and after whatever else the page did in
// that task). Put around every page's animation frames alike, builds from before included.
function watchShown() {
  const request = window.requestAnimationFrame.bind(window);
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    window.benchShownMs ??= performance.now();
  };
  const drawnNow = () => performance.getEntriesByName('first frame drawn').length > 0 || window.pageStats?.firstFrameMs > 0;
  window.requestAnimationFrame = (callback) => request((time) => {
    callback(time);
    if (window.benchShownMs === undefined && drawnNow()) channel.port2.postMessage(null);
  });
}
async function firstPicture(url, given) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(viewport);
  await page.evaluateOnNewDocument(watchShown);
  await page.evaluateOnNewDocument(given, bitmap.toString('base64'));
  await page.goto(url);
  await page.waitForFunction(() => window.benchShownMs !== undefined, { timeout: 20000 });
  // The page's milestones (src/host/web/page/milestones.js); the minimal page marks the last.
  const stats = await page.evaluate(() => {
    const shownMs = window.benchShownMs;
    if (window.pageStats) return { ...window.pageStats, shownMs };
    const at = (name) => performance.getEntriesByName(name)[0]?.startTime ?? 0;
    return { readyMs: at('programs ready'), firstPresentMs: at('first frame handed over'),
      firstFrameMs: at('first frame drawn'), shownMs };
  });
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
const [ms, ps] = [median(minimal.map((s) => s.shownMs)), median(page.map((s) => s.shownMs))];
console.log(`first picture committed, median of ${runs}: minimal page ${ms.toFixed(1)} ms, the page ${ps.toFixed(1)} ms (${(ps / ms).toFixed(2)}x)`);
const steps = (stats) => `programs ready ${median(stats.map((s) => s.readyMs)).toFixed(1)} ms, ` +
  `the first frame handed over ${median(stats.map((s) => s.firstPresentMs)).toFixed(1)} ms, ` +
  `drawn ${median(stats.map((s) => s.firstFrameMs)).toFixed(1)} ms, committed ${median(stats.map((s) => s.shownMs)).toFixed(1)} ms`;
console.log(`the page's steps, medians: ${steps(page)}`);
for (const { folder, runs: stats } of others) {
  const [o, os] = [median(stats.map((s) => s.firstFrameMs)), median(stats.map((s) => s.shownMs))];
  console.log(`${folder}: first picture ${o.toFixed(1)} ms (${(o / m).toFixed(2)}x), committed ${os.toFixed(1)} ms ` +
    `(${(os / ms).toFixed(2)}x); ${steps(stats)}`);
}

// Processor use of every process of a browser (its renderers, GPU and utility processes and
// the browser process itself): user and system time from /proc over wall time. The page and
// the minimal page each run in a browser of their own, measured in turn, so that each figure
// holds one page's processes only.
const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
function processTree(root) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch {
      // ended meanwhile
    }
  }
  const tree = [root];
  for (let i = 0; i < tree.length; i += 1) tree.push(...(children.get(tree[i]) ?? []));
  return tree;
}
// Where a process's time goes: the renderer's main thread and compositor thread, the display
// compositor (in the GPU process), the browser process, and all the rest.
function threadGroup(type, thread) {
  if (type === 'renderer' && thread === 'chromium') return 'renderer main thread';
  if (type === 'renderer' && thread === 'Compositor') return 'renderer compositor';
  if (type === 'renderer') return 'renderer others';
  if (type === 'gpu-process' && thread.startsWith('VizCompositor')) return 'display compositor';
  if (type === 'browser') return 'browser process';
  return 'others';
}
// User and system time, in seconds: of every process of the browser (threads that ended
// included), and of each thread group among the threads there are now.
const cpuSeconds = (stat) => {
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / ticksPerSecond; // utime, stime
};
function processorSeconds(root) {
  let total = 0;
  const groups = new Map();
  for (const pid of processTree(root)) {
    try {
      total += cpuSeconds(readFileSync(`/proc/${pid}/stat`, 'utf8'));
      const type = readFileSync(`/proc/${pid}/cmdline`, 'utf8').match(/--type=([a-z-]+)/)?.[1] ?? 'browser';
      for (const tid of readdirSync(`/proc/${pid}/task`)) {
        const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
        const group = threadGroup(type, stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')));
        groups.set(group, (groups.get(group) ?? 0) + cpuSeconds(stat));
      }
    } catch {
      // ended meanwhile
    }
  }
  return { total, groups };
}

// The page's one-off work once it has started is over before anything is measured: its
// service worker, asked for two seconds after the programs are ready, installs by fetching
// every file of the page again. A build from before there was one goes on after a while.
async function serviceWorkerActive(tab) {
  await tab.waitForFunction(async () => (await navigator.serviceWorker.getRegistration())?.active?.state === 'activated',
    { timeout: 10000, polling: 200 }).catch(() => {});
}
async function showing(url, given, before = null) {
  const browser = await launch();
  const tab = await browser.newPage();
  await tab.setViewport(viewport);
  if (before) await tab.evaluateOnNewDocument(before);
  await tab.evaluateOnNewDocument(given, bitmap.toString('base64'));
  await tab.goto(url);
  await tab.waitForFunction(drawn, { timeout: 20000 });
  if (given === givenToPage) await serviceWorkerActive(tab);
  const box = await tab.$eval('#screen', (c) => c.getBoundingClientRect().toJSON());
  await tab.mouse.move(box.left + 100, box.top + 100);
  await sleep(1000);
  return { browser, tab, box, waiting: [], moving: [], movingGroups: [], moves: 0 };
}
async function moveFor(shown, ms) {
  const until = Date.now() + ms;
  for (let step = 0; Date.now() < until; step += 1) {
    await shown.tab.mouse.move(shown.box.left + 100 + (step % 400), shown.box.top + 100 + ((step * 3) % 300));
    shown.moves += 1;
    await sleep(4);
  }
}
async function share(shown, seconds, during = () => sleep(seconds * 1000)) {
  const root = shown.browser.process().pid;
  const [t0, w0] = [processorSeconds(root), performance.now()];
  await during();
  const [t1, w1] = [processorSeconds(root), performance.now()];
  const share = (t) => (t / ((w1 - w0) / 1000)) * 100;
  const groups = new Map([...t1.groups].map(([group, t]) => [group, share(t - (t0.groups.get(group) ?? 0))]));
  return { total: share(t1.total - t0.total), groups };
}
// The other builds given are measured in the same series, each in a browser of its own.
const shownAll = [
  { name: 'the page', ...(await showing(pageServer.url, givenToPage)) },
  { name: 'minimal page', ...(await showing(`${minimalServer.url}web_minimal.html`, givenToMinimal)) },
];
for (const { folder, server } of others) shownAll.push({ name: folder, ...(await showing(server.url, givenToPage)) });
const series = 5;
for (let s = 0; s < series; s += 1) {
  // Each takes its turn at going first.
  for (let k = 0; k < shownAll.length; k += 1) {
    const shown = shownAll[(s + k) % shownAll.length];
    shown.waiting.push((await share(shown, 3)).total);
    const moving = await share(shown, 3, () => moveFor(shown, 3000));
    shown.moving.push(moving.total);
    shown.movingGroups.push(moving.groups);
  }
}
const figures = (values, digits) => `${median(values).toFixed(digits)} % (${values.map((v) => v.toFixed(digits)).join(', ')})`;
for (const shown of shownAll) {
  console.log(`processor use of all the browser's processes, ${shown.name}, medians of ${series} series of 3 s: ` +
    `waiting ${figures(shown.waiting, 2)} of a core; pointer moving (${Math.round(shown.moves / (series * 3))} moves/s) ` +
    `${figures(shown.moving, 1)}; moving against the minimal page ${(median(shown.moving) / median(shownAll[1].moving)).toFixed(2)}x`);
  const groups = [...new Set(shown.movingGroups.flatMap((g) => [...g.keys()]))];
  console.log(`  the pointer moving, by thread, medians: ${groups.map((group) =>
    `${group} ${median(shown.movingGroups.map((g) => g.get(group) ?? 0)).toFixed(1)} %`).join(', ')}`);
}
for (const shown of shownAll) await shown.browser.close();

// Calls from the programs into JavaScript per pointer move: every import of the module
// counted (a page of its own, as the counting costs time).
function countCalls() {
  window.importCalls = new Map();
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = function counted(code, imports) {
    const wrapped = {};
    for (const [module, fields] of Object.entries(imports)) {
      wrapped[module] = {};
      for (const [name, value] of Object.entries(fields)) {
        wrapped[module][name] = typeof value !== 'function' ? value : function call(...args) {
          window.importCalls.set(name, (window.importCalls.get(name) ?? 0) + 1);
          return value.apply(this, args);
        };
      }
    }
    return instantiate.call(this, code, wrapped);
  };
}
const counting = await showing(pageServer.url, givenToPage, countCalls);
await counting.tab.evaluate(() => window.importCalls.clear());
counting.moves = 0;
await moveFor(counting, 3000);
const calls = new Map(await counting.tab.evaluate(() => [...window.importCalls]));
// The host's calls to the page (pc_web_*), the clock, and the trampolines through which
// JavaScript-based exceptions make every call that may throw out of a function with cleanups
// (invoke_*): the polling loop's mouse and key calls are such.
const perMove = (names) => (names.reduce((sum, [, n]) => sum + n, 0) / counting.moves).toFixed(1);
const groups = [['the host\'s calls to the page', /^pc_web_/], ['the clock', /^emscripten_get_now$/],
  ['exception trampolines', /^invoke_/], ['others', /./]];
const left = [...calls];
const described = groups.map(([label, pattern]) => {
  const names = left.filter(([name]) => pattern.test(name));
  names.forEach((entry) => left.splice(left.indexOf(entry), 1));
  const each = names.filter(([, n]) => n / counting.moves >= 0.05).sort((x, y) => y[1] - x[1])
    .map(([name, n]) => `${name} ${(n / counting.moves).toFixed(2)}`);
  return `${label} ${perMove(names)}${each.length ? ` (${each.join(', ')})` : ''}`;
});
console.log(`calls into JavaScript per pointer move (${counting.moves} moves, dragging no outline): ${described.join('; ')}`);
await counting.browser.close();
await browser.close();
pageServer.close();
minimalServer.close();
for (const { server } of others) server.close();
