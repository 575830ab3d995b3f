// The page's conversion of a true-colour picture to the sixteen colours, as pixprep's code
// compiled to WebAssembly does it in the tab: the time from choosing a 640 x 480 photograph
// (--fit makes it 640 x 350) to pixnab's first frame of the converted bitmap, with each
// method, median of RUNS. Run from the repository after scripts/web.sh and tests/web/run.sh
// (which installs puppeteer-core), with ImageMagick and Debian's mate-backgrounds:
// node bench/web_conversion.mjs [RUNS].
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { PageConverter } from '../tests/web/converter.mjs';
import { launch, openPage, serve, temporaryFolder } from '../tests/web/support.mjs';

const runs = Number(process.argv[2] ?? 7);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const picture = join(temporaryFolder(), 'photo.png');
execFileSync('/usr/bin/convert', ['/usr/share/backgrounds/mate/nature/LadyBird.jpg', '-resize', '640x480!', picture]);

const server = await serve();
const browser = await launch();
const times = { dbs: [], fs: [], none: [] };
try {
  for (let run = 0; run < runs; run += 1) {
    for (const method of Object.keys(times)) {
      const { page } = await openPage(browser, server.url);
      await page.select('#dithering', method);
      const start = performance.now();
      await new PageConverter(page).open(picture);
      times[method].push(performance.now() - start);
      await page.close();
    }
  }
} finally {
  await browser.close();
  server.close();
}
for (const [method, values] of Object.entries(times)) console.log(`--dither=${method}: ${median(values).toFixed(0)} ms`);
