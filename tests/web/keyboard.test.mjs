// The page with a keyboard alone while pixnab runs: Tab and Shift+Tab leave the canvas and
// reach Stop, the text field, the page's keys, "Download all" and each clip's link; the status
// line says when the picture does not have the keys; a click that gives them back fixes no
// corner; the browser's own keys (F5, F11, F12, Alt+Left, Tab) are left to the browser.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { PageConverter, pixnabSuite, sleep, withOutline } from './converter.mjs';
import { openPage } from './support.mjs';

const DRAG = [[13, 21], [123, 77]];
const suite = pixnabSuite([DRAG]);

const focused = (page) => page.evaluate(() => {
  const e = document.activeElement;
  return e.id || e.getAttribute('download') || e.dataset.key || e.tagName;
});
const keysState = (page) => page.$eval('#keys-state', (e) => e.textContent);

test('Tab leaves the canvas for every control and comes back; a click back fixes no corner', async () => {
  const { page, problems } = await openPage(suite.browser, suite.server.url);
  const converter = new PageConverter(page);
  await converter.open(suite.fixtures.bitmap);
  await converter.move(600, 20);
  await converter.waitForPicture(suite.fixtures.first, 'the first pass');
  await converter.saveClip(...DRAG, 'kept', suite.fixtures.first, suite.fixtures.clip(0).length);
  await converter.move(300, 100);
  await converter.waitForPicture(suite.fixtures.later, 'the picture again');
  assert.equal(await focused(page), 'screen');
  assert.equal(await keysState(page), '');

  const forward = [];
  for (let n = 0; n < 5; n += 1) {
    await page.keyboard.press('Tab');
    forward.push(await focused(page));
  }
  assert.deepEqual(forward, ['typing', 'Escape', 'Enter', 'download-all', 'kept.rvx']);
  assert.match(await keysState(page), /does not have the keys: Tab back to it, or click it once/);
  // Back to the canvas from the other side: Shift+Tab from the text field, and on to Stop.
  await page.focus('#typing');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  assert.equal(await focused(page), 'screen');
  assert.equal(await keysState(page), '');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  assert.equal(await focused(page), 'stop');

  // A click on the picture while it has not the keys gives them back, and nothing else: no
  // corner is fixed, so no outline follows the pointer.
  await converter.move(200, 150);
  await page.mouse.down();
  await page.mouse.up();
  assert.equal(await focused(page), 'screen');
  await converter.move(260, 200);
  await sleep(300);
  assert.deepEqual(await converter.wrongPixels(suite.fixtures.later, 1), [], 'no outline after the click that gave the keys');
  assert.equal(await page.$eval('#readout', (e) => e.textContent), '');
  // With the keys, the next click fixes a corner as always.
  await page.mouse.down();
  await page.mouse.up();
  await converter.move(300, 240);
  await converter.waitForPicture(withOutline(suite.fixtures.later, [260, 200], [300, 240]), 'the outline after a click with the keys');
  await page.mouse.down({ button: 'right' });
  await page.mouse.up({ button: 'right' });
  await converter.waitForPicture(suite.fixtures.later, 'the picture after the cancel');
  await converter.escape();
  assert.deepEqual(problems, []);
});

test('the browser keeps its own keys; the programs get the others', async () => {
  const { page } = await openPage(suite.browser, suite.server.url);
  const converter = new PageConverter(page);
  await converter.open(suite.fixtures.bitmap);
  const kept = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const keys = [['F5'], ['F11'], ['F12'], ['Tab'], ['ArrowLeft', { altKey: true }], ['F1'], ['ArrowLeft'], ['x'], ['Escape']];
    return keys.map(([key, extra]) => {
      const event = new KeyboardEvent('keydown', { key, code: key === 'x' ? 'KeyX' : key, bubbles: true, cancelable: true, ...extra });
      return [`${extra ? 'Alt+' : ''}${key}`, canvas.dispatchEvent(event) ? 'browser' : 'program'];
    });
  });
  assert.deepEqual(Object.fromEntries(kept), {
    F5: 'browser', F11: 'browser', F12: 'browser', Tab: 'browser', 'Alt+ArrowLeft': 'browser',
    F1: 'program', ArrowLeft: 'program', x: 'program', Escape: 'program',
  });
  await page.waitForSelector('#start:not([hidden])'); // the Esc among them ended pixnab
});
