// pixnab on a phone, with a finger alone (touch events only, never a mouse event): a corner
// fixed by a tap, the outline following the finger, a tap to confirm, the name committed by an
// on-screen keyboard into the page's text field, the page's Enter key for the prompt and for
// "press any key", each clip byte for byte the native program's; a long press and a two-finger
// tap throwing the outline away; Stop ending the program. All at 360 pixels wide, with one clip
// in the list and with ten, and nothing ever over the canvas or its controls. And a pen, as a
// mouse: its tip the left button, its barrel button the right.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { PenConverter, TouchConverter, pixnabSuite } from './converter.mjs';
import { clipBytes, openPage, overlaps, phone, temporaryFolder } from './support.mjs';

const DRAGS = [[[13, 21], [123, 77]], [[402, 300], [301, 203]], [[500, 300], [417, 18]]];
const suite = pixnabSuite(DRAGS);

async function throwAway(converter, colour, how) {
  await converter.drag([40, 40], [300, 200], colour);
  if (how === 'long press') await converter.longPress(300, 200);
  else await converter.twoFingerTap(300, 200);
  await converter.waitForPicture(colour, `the picture after a ${how}`);
}

test('with a finger alone at 360 pixels wide: clips cut and named, outlines thrown away, the program ended', async () => {
  const { page, problems } = await openPage(suite.browser, suite.server.url, { device: phone });
  // What the canvas was given: touches only (the browser makes mouse events of taps on
  // buttons for pages that want them; none reaches the canvas).
  await page.evaluate(() => {
    window.canvasInput = new Set();
    const canvas = document.getElementById('screen');
    for (const type of ['pointerdown', 'pointermove', 'pointerup']) canvas.addEventListener(type, (e) => window.canvasInput.add(e.pointerType));
    for (const type of ['mousedown', 'mouseup']) canvas.addEventListener(type, () => window.canvasInput.add(type));
  });
  const converter = new TouchConverter(page, { canvas: null });
  await converter.open(suite.fixtures.bitmap);
  const { width, ratio } = converter.canvasAt;
  assert.ok(width / ratio <= 360 && width >= 1280, `a canvas of ${width / ratio} CSS pixels, ${width} of its own`);
  await converter.waitForPicture(suite.fixtures.first, 'the first pass');

  const [anchor, corner] = DRAGS[0];
  await converter.drag(anchor, corner, suite.fixtures.first);
  await converter.confirm();
  await converter.finishDialogue('finger', 'finger.rvx', suite.fixtures.clip(0).length);
  await converter.waitForPicture(suite.fixtures.later, 'the picture after the first clip');
  assert.ok((await clipBytes(page, 'finger.rvx')).equals(suite.fixtures.clip(0)), 'finger.rvx byte for byte');

  const names = ['finger.rvx'];
  for (const count of [1, 10]) {
    await throwAway(converter, suite.fixtures.later, 'long press');
    await throwAway(converter, suite.fixtures.later, 'two-finger tap');
    assert.deepEqual(await overlaps(page), [], `nothing over the canvas with ${count} clips`);
    await page.screenshot({ path: `${process.env.SCREENSHOTS ?? temporaryFolder()}/touch-${count}-clips.png`, fullPage: true });
    await converter.place(); // a whole-page screenshot may leave the page scrolled elsewhere
    while (count === 1 && names.length < 10) {
      const n = names.length % DRAGS.length;
      await converter.drag(...DRAGS[n], suite.fixtures.later);
      await converter.confirm();
      await converter.finishDialogue(`c${names.length}`, `c${names.length}.rvx`, suite.fixtures.clip(n).length);
      names.push(`c${names.length}.rvx`);
    }
  }
  assert.deepEqual(await page.$$eval('#clip-list a', (links) => links.map((a) => a.getAttribute('download'))), names);
  for (const [at, name] of names.entries()) {
    assert.ok((await clipBytes(page, name)).equals(suite.fixtures.clip(at === 0 ? 0 : at % DRAGS.length)), `${name} byte for byte`);
  }
  await converter.tapElement('#stop', { untilClicked: true });
  await page.waitForSelector('#start:not([hidden])');
  assert.deepEqual(await page.evaluate(() => [...window.canvasInput]), ['touch'], 'what reached the canvas');
  assert.deepEqual(problems, []);
});

test('a pen cuts a clip and throws an outline away as a mouse does', async () => {
  const { page, problems } = await openPage(suite.browser, suite.server.url);
  await page.evaluate(() => {
    window.canvasInput = new Set();
    document.getElementById('screen').addEventListener('pointerdown', (e) => window.canvasInput.add(e.pointerType));
  });
  const converter = new PenConverter(page);
  await converter.open(suite.fixtures.bitmap);
  await converter.move(600, 20);
  await converter.waitForPicture(suite.fixtures.first, 'the first pass');
  await converter.drag([40, 40], [300, 200], suite.fixtures.first);
  await converter.down('right');
  await converter.up('right');
  await converter.waitForPicture(suite.fixtures.first, 'the picture after the barrel button');
  await converter.saveClip(...DRAGS[1], 'pen', suite.fixtures.first, suite.fixtures.clip(1).length);
  await converter.escape();
  assert.ok((await clipBytes(page, 'pen.rvx')).equals(suite.fixtures.clip(1)), 'pen.rvx byte for byte');
  assert.deepEqual(await page.evaluate(() => [...window.canvasInput]), ['pen']);
  assert.deepEqual(problems, []);
});
