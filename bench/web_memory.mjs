// The tab's memory for converting a 48-megapixel JPEG in the page, beside the same browser
// only decoding that JPEG in an empty page (createImageBitmap, as the page's worker does, then
// nothing more): the peak resident memory (VmHWM) of the renderer process that holds the tab,
// its worker included, each in a browser of its own so that one renderer holds one page. Run
// from the repository after scripts/web.sh and tests/web/run.sh:
// node bench/web_memory.mjs [RUNS]
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { choose, here, launch, openPage, serve, temporaryFolder, waitFor } from '../tests/web/support.mjs';

const runs = Number(process.argv[2] ?? 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const folder = temporaryFolder();
execFileSync('python3', [join(here, 'fixtures.py'), 'pictures', folder]);
const jpeg = join(folder, 'large.jpg');
writeFileSync(join(folder, 'decode.html'), '<!doctype html><title>decode</title><body>');

// The peak resident memory (VmHWM), in MiB, of the browser's processes of a type: the most of
// its renderers that hold a page (the tab's; the others are spares), or its GPU process.
function descendants(pid) {
  let children = [];
  try {
    children = execFileSync('pgrep', ['-P', String(pid)], { encoding: 'utf8' }).trim().split('\n').filter(Boolean);
  } catch {
    // none
  }
  return children.flatMap((child) => [child, ...descendants(child)]);
}
function peakMiB(browser, type) {
  let peak = 0;
  for (const pid of descendants(browser.process().pid)) {
    try {
      const command = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (!command.includes(`--type=${type}`) || command.includes('--top-chrome-webui')) continue;
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      peak = Math.max(peak, Number(/VmHWM:\s+(\d+)/.exec(status)[1]) / 1024);
    } catch {
      // ended meanwhile
    }
  }
  return peak;
}
const rendererPeakMiB = (browser) => peakMiB(browser, 'renderer');

const pageServer = await serve();
const decodeServer = await serve(folder);
const page = [];
const idle = [];
const decodeOnly = [];
const gpu = [];
for (let run = 0; run < runs; run += 1) {
  let browser = await launch();
  const { page: tab } = await openPage(browser, pageServer.url);
  idle.push(rendererPeakMiB(browser));
  await choose(tab, jpeg);
  await waitFor('the conversion', () => tab.$eval('#stage', (e) => !e.hidden), 60000);
  page.push(rendererPeakMiB(browser));
  gpu.push(peakMiB(browser, 'gpu-process'));
  await browser.close();

  browser = await launch();
  const bare = await browser.newPage();
  await bare.goto(`${decodeServer.url}decode.html`);
  const bytes = readFileSync(jpeg).toString('base64');
  await bare.evaluate(async (base64) => {
    const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([data], { type: 'image/jpeg' }), { imageOrientation: 'from-image' });
    bitmap.close();
  }, bytes);
  decodeOnly.push(rendererPeakMiB(browser));
  await browser.close();
}
const show = (values) => `${median(values).toFixed(0)} MiB (${values.map((v) => v.toFixed(0)).join(', ')})`;
console.log(`renderer peak, medians of ${runs}: the page loaded ${show(idle)}; the page converting the 48 MP JPEG ${show(page)}; ` +
  `an empty page only decoding it ${show(decodeOnly)}; the GPU process during the conversion ${show(gpu)}`);
pageServer.close();
decodeServer.close();
