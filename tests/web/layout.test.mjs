// The page at any width, from a small phone to a 4K screen: the canvas takes the room there is
// at 4:3, the clip list beside it where there is room and under it where there is not, nothing
// over the canvas or its controls, nothing wider than the window; the focus ring outside the
// picture; the full-screen button showing the canvas alone. A screenshot of each width is kept
// (SCREENSHOTS=folder) to be looked at.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { PageConverter, makeFixtures, sleep } from './converter.mjs';
import { engine, launch, openPage, overlaps, serve, temporaryFolder, waitFor } from './support.mjs';

const WIDTHS = [[320, 640], [360, 740], [768, 1024], [800, 700], [1400, 900], [1920, 1080], [2560, 1440], [3840, 2160]];
let server;
let browser;
let fixtures;
const shots = process.env.SCREENSHOTS ?? temporaryFolder();

before(async () => {
  server = await serve();
  browser = await launch();
  fixtures = makeFixtures(temporaryFolder(), [[[13, 21], [123, 77]]]);
});
after(async () => {
  await browser?.close();
  server?.close();
});

function layout(page) {
  return page.evaluate(() => {
    const box = (selector) => document.querySelector(selector).getBoundingClientRect().toJSON();
    const room = document.getElementById('work').clientWidth;
    return { scroll: document.documentElement.scrollWidth, canvas: box('#screen'), stage: box('#stage'),
      clips: box('#clips'), room, height: window.innerHeight };
  });
}

test('at every width the canvas takes the room there is and nothing covers it', async () => {
  const { page, problems } = await openPage(browser, server.url);
  const converter = new PageConverter(page);
  await converter.open(fixtures.bitmap);
  await converter.move(600, 20);
  await converter.waitForPicture(fixtures.first, 'the first pass');
  await converter.saveClip([13, 21], [123, 77], 'one', fixtures.first, fixtures.clip(0).length);
  for (const [width, height] of WIDTHS) {
    const where = `at ${width} x ${height}`;
    await page.setViewport({ width, height });
    // Settled: the same layout twice, a frame apart.
    let last = null;
    const seen = await waitFor(`the layout ${where}`, async () => {
      const now = await layout(page);
      const same = JSON.stringify(now) === JSON.stringify(last);
      last = now;
      await sleep(50);
      return same ? now : null;
    });
    assert.equal(seen.canvas.width * 3, seen.canvas.height * 4, `4:3 ${where}`);
    await page.screenshot({ path: `${shots}/${engine}-${width}x${height}.png` });
    assert.ok(seen.scroll <= width, `the page is ${seen.scroll} pixels wide ${where}`);
    assert.deepEqual(await overlaps(page), [], `nothing overlaps ${where}`);
    const sides = seen.stage.width - seen.canvas.width;
    const byWidth = seen.canvas.width >= seen.room - sides - 4;
    const byHeight = seen.stage.height <= seen.height && seen.canvas.height >= 0.6 * seen.height;
    assert.ok(byWidth || byHeight, `a canvas of ${seen.canvas.width} x ${seen.canvas.height} in ${seen.room} ${where}`);
    assert.ok(seen.canvas.left >= 0 && seen.canvas.right <= width, `the canvas within the window ${where}`);
    if (width < 960) assert.ok(seen.clips.top >= seen.stage.bottom, `the clip list under the canvas ${where}`);
    else assert.ok(seen.clips.left >= seen.stage.right, `the clip list beside the canvas ${where}`);
  }
  assert.deepEqual(problems, []);
});

test('the caption\'s buttons keep their place whatever the title, at phone widths too', async () => {
  const { page, problems } = await openPage(browser, server.url);
  const converter = new PageConverter(page);
  await converter.open(fixtures.bitmap);
  await converter.move(600, 20);
  await converter.waitForPicture(fixtures.first, 'the first pass');
  const own = await page.$eval('#title', (title) => title.textContent);
  const titles = ['pixnab', own, `pixnab - ${'a-long-name-of-a-picture-from-a-phone-'.repeat(3)}2026.bmp`];
  for (const [width, height] of [[320, 640], [360, 740], [768, 1024]]) {
    await page.setViewport({ width, height });
    const places = [];
    for (const title of titles) {
      const place = await page.evaluate(async (text) => {
        document.getElementById('title').textContent = text;
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
        return { stop: box('stop'), fullScreen: box('full-screen') };
      }, title);
      places.push(place);
      assert.deepEqual(await overlaps(page), [], `nothing overlaps at ${width} with a title of ${title.length}`);
    }
    for (const place of places.slice(1)) assert.deepEqual(place, places[0], `the buttons' place at ${width}`);
  }
  await page.evaluate((text) => { document.getElementById('title').textContent = text; }, own);
  await converter.escape();
  assert.deepEqual(problems, []);
});

test('the focus ring is drawn outside the picture, and full screen shows the canvas alone', async () => {
  const { page, problems } = await openPage(browser, server.url);
  const converter = new PageConverter(page);
  await converter.open(fixtures.bitmap);
  await converter.move(600, 20);
  await converter.waitForPicture(fixtures.first, 'the first pass');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  const box = await page.$eval('#screen', (c) => c.getBoundingClientRect().toJSON());
  // The ring is drawn beside the canvas, and the screenshot's first columns of the canvas are
  // the picture's, not the ring's.
  const side = 6;
  const shot = await page.screenshot({ clip: { x: box.x - side, y: box.y, width: side + 4, height: box.height },
    encoding: 'base64' });
  const ring = await page.evaluate(async (png) => {
    const picture = await createImageBitmap(await (await fetch(`data:image/png;base64,${png}`)).blob());
    const canvas = new OffscreenCanvas(picture.width, picture.height);
    const context = canvas.getContext('2d');
    context.drawImage(picture, 0, 0);
    const data = context.getImageData(0, 0, picture.width, picture.height).data;
    const columns = new Array(picture.width).fill(0);
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] === 0x4a && data[i + 1] === 0x90 && data[i + 2] === 0xd9) columns[(i / 4) % picture.width] += 1;
    }
    return columns;
  }, shot);
  assert.ok(Math.max(...ring.slice(0, side)) >= box.height, `the focus ring beside the canvas: ${ring}`);
  assert.deepEqual(ring.slice(side), [0, 0, 0, 0], 'pixels of the focus ring over the picture\'s first columns');

  await page.click('#full-screen');
  // The canvas alone, the whole screen (the host draws the picture in its middle).
  await waitFor('the canvas alone in full screen', () => page.evaluate(() => {
    const canvas = document.getElementById('screen');
    return document.fullscreenElement === canvas && canvas.width === window.innerWidth
      && canvas.height === window.innerHeight;
  }));
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen', 'the canvas keeps the keys');
  await page.evaluate(() => document.exitFullscreen());
  await waitFor('the page again', () => page.evaluate(() => !document.fullscreenElement
    && document.getElementById('screen').width === 1280));
  await converter.escape();
  assert.deepEqual(problems, []);
});
