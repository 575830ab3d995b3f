// A true-colour picture opened in the page is converted with the colour method chosen beside
// the file chooser, to the very bitmap the native pixprep makes with that method and --fit:
// the canvas shows it pixel for pixel.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { PageConverter, bitmapFirstPass } from './converter.mjs';
import { launch, openPage, root, serve, temporaryFolder } from './support.mjs';

const PIXPREP = process.env.PIXPREP ?? join(root, 'build', 'pixprep');
let server;
let browser;
let folder;
let picture;

// 640 x 480 of smooth shades that none of the sixteen colours has, as a binary PPM: --fit
// makes it exactly the 640 x 350 screen.
function writeShades(path) {
  const header = Buffer.from('P6\n640 480\n255\n');
  const pixels = Buffer.alloc(640 * 480 * 3);
  for (let y = 0; y < 480; y += 1) {
    for (let x = 0; x < 640; x += 1) {
      const at = (y * 640 + x) * 3;
      pixels[at] = (x * 255) / 639;
      pixels[at + 1] = (y * 255) / 479;
      pixels[at + 2] = 60 + ((x + y) % 97);
    }
  }
  writeFileSync(path, Buffer.concat([header, pixels]));
}

before(async () => {
  assert.ok(existsSync(PIXPREP), `${PIXPREP} is not built: the native build comes first`);
  server = await serve();
  browser = await launch();
  folder = temporaryFolder();
  picture = join(folder, 'shades.ppm');
  writeShades(picture);
});
after(async () => {
  await browser?.close();
  server?.close();
});

for (const [method, wording] of [['dbs', 'for the best look'], ['fs', 'dithered'], ['none', 'each pixel its nearest']]) {
  test(`a picture converted with --dither=${method} is the native pixprep's bitmap`, async () => {
    const native = join(folder, `${method}.bmp`);
    execFileSync(PIXPREP, ['bmp', '--fit', `--dither=${method}`, picture, native]);
    const { page, problems } = await openPage(browser, server.url);
    try {
      await page.select('#dithering', method);
      const converter = new PageConverter(page);
      await converter.open(picture);
      await converter.move(600, 20);
      await converter.waitForPicture(bitmapFirstPass(readFileSync(native)), `the picture converted with ${method}`);
      assert.match(await page.$eval('#status', (e) => e.textContent), new RegExp(`16 display colours(, | )${wording}`));
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  });
}
