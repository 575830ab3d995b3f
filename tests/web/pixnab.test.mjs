// pixnab in the page as a user runs it, with real mouse and keyboard events: clips cut from
// the native end-to-end tests' own bitmap with their drags, each downloaded file equal byte
// for byte to what those tests compute; the canvas showing what the native window shows at
// the same size; a right-button cancel, keys typed while dragging, keys without a character
// at the prompt, the refusals, and the confirmation delay.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { CANVAS, canvasPoint, pixnabSuite, startPixnab, sleep, withOutline } from './converter.mjs';
import { canvasPixels, clipBytes, downloadAllClips, onFirefox } from './support.mjs';

// The native tests' drags: from the top-left, bottom-right, bottom-left and top-right corner.
const DRAGS = [[[13, 21], [123, 77]], [[402, 300], [301, 203]], [[0, 150], [639, 0]], [[250, 230], [243, 349]],
  [[500, 300], [417, 18]], [[77, 310], [160, 222]]];
const suite = pixnabSuite(DRAGS);

const start = () => startPixnab(suite);

// The listed clips as downloaded: in Chromium through "Download all", the zip unpacked; in Firefox,
// which offers no download folder to a test, each clip's link's own data, read in the page.
async function downloadAll(page, count) {
  if (onFirefox) {
    const names = await page.$$eval('#clip-list a[download]', (links) => links.map((a) => a.getAttribute('download')));
    assert.equal(names.length, count);
    return new Map(await Promise.all(names.map(async (name) => [name, await clipBytes(page, name)])));
  }
  const { entries } = await downloadAllClips(page);
  const clips = Object.entries(entries).filter(([name]) => name.endsWith('.rvx'));
  assert.equal(clips.length, count);
  return new Map(clips.map(([name, bytes]) => [name, Buffer.from(bytes)]));
}

async function listedClips(page) {
  return page.$$eval('#clip-list li', (items) => items.map((item) => ({
    name: item.querySelector('a').getAttribute('download'),
    text: item.textContent,
    preview: item.querySelector('canvas[data-drawn="yes"]')?.width ?? 0,
  })));
}

// Every canvas pixel of the 640 x 350 picture at 1280 x 960: each column twice; a row that
// lies inside one screen row shows its exact colour, one that straddles two lies between
// them, as the native window's area resizing gives. The pointer's box is left out.
function crispnessFaults({ width, height, rgb }, colour, skip) {
  const faults = [];
  for (let y = 0; y < height && faults.length < 10; y += 1) {
    const top = Math.floor((y * 350) / height);
    const bottom = Math.floor(((y + 1) * 350 - 1) / height);
    for (let x = 0; x < width; x += 1) {
      const sx = x >> 1;
      if (skip(sx, top) || skip(sx, bottom)) continue;
      const a = colour(sx, top);
      const b = colour(sx, bottom);
      const at = (y * width + x) * 3;
      for (let k = 0; k < 3; k += 1) {
        const v = rgb[at + k];
        if (v < Math.min(a[k], b[k]) || v > Math.max(a[k], b[k]) || (top === bottom && v !== a[k])) {
          faults.push({ x, y, seen: [...rgb.subarray(at, at + 3)], between: [a, b] });
          break;
        }
      }
    }
  }
  return faults;
}

test('clips dragged from each corner in one run are the native program\'s bytes', async () => {
  const { page, converter, problems } = await start();
  const shown = await canvasPixels(page);
  assert.deepEqual([shown.width, shown.height], [CANVAS.width, CANVAS.height]);
  assert.deepEqual(crispnessFaults(shown, suite.fixtures.first, converter.skipPointers()), []);
  assert.equal(await page.$eval('#screen', (c) => getComputedStyle(c).cursor), 'none', 'the browser cursor over the picture');
  let colour = suite.fixtures.first;
  for (let n = 0; n < 4; n += 1) {
    const [anchor, corner] = DRAGS[n];
    await converter.saveClip(anchor, corner, `clip${n}`, colour, suite.fixtures.clip(n).length);
    await converter.move(320 + n, 100);
    await converter.waitForPicture(suite.fixtures.later, `the picture after clip${n}`);
    colour = suite.fixtures.later;
  }
  assert.deepEqual(crispnessFaults(await canvasPixels(page), suite.fixtures.later, converter.skipPointers()), []);
  await converter.escape();

  const listed = await listedClips(page);
  assert.deepEqual(listed.map((c) => c.name), ['clip0.rvx', 'clip1.rvx', 'clip2.rvx', 'clip3.rvx']);
  listed.forEach((c, n) => {
    assert.match(c.text, new RegExp(`${suite.fixtures.clip(n).length.toLocaleString('en')} bytes`));
    assert.ok(c.preview > 0, `a preview of ${c.name}`);
  });
  const downloaded = await downloadAll(page, 4);
  for (let n = 0; n < 4; n += 1) {
    assert.ok(downloaded.get(`clip${n}.rvx`).equals(suite.fixtures.clip(n)), `clip${n}.rvx byte for byte`);
  }
  assert.deepEqual(problems, []);
});

test('the right button throws the outline away; a new one is saved', async () => {
  const { page, converter } = await start();
  await converter.drag([40, 40], [300, 200], suite.fixtures.first);
  await converter.down('right');
  await converter.up('right');
  await converter.waitForPicture(suite.fixtures.first, 'the picture after the cancel');
  const [anchor, corner] = DRAGS[4];
  await converter.saveClip(anchor, corner, 'after', suite.fixtures.first, suite.fixtures.clip(4).length);
  await converter.escape();
  assert.deepEqual((await listedClips(page)).map((c) => c.name), ['after.rvx']);
  const downloaded = await downloadAll(page, 1);
  assert.ok(downloaded.get('after.rvx').equals(suite.fixtures.clip(4)));
});

// A press and its release dispatched in one task of the page, so both are queued before the
// program next looks, as a quick click during a long pause of the machine: neither is lost.
function quickClick(page, [sx, sy]) {
  return page.evaluate(([cx, cy]) => {
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    const at = { clientX: box.left + cx + 0.5, clientY: box.top + cy + 0.5, button: 0, bubbles: true };
    const mouse = { ...at, pointerId: 1, pointerType: 'mouse', isPrimary: true };
    canvas.dispatchEvent(new PointerEvent('pointerdown', { ...mouse, buttons: 1 }));
    canvas.dispatchEvent(new PointerEvent('pointerup', { ...mouse, buttons: 0 }));
  }, canvasPoint(sx, sy));
}

test('quick clicks anchor the outline and, after the delay, confirm it', async () => {
  const { page, converter } = await start();
  const [anchor, corner] = DRAGS[1];
  await converter.move(...anchor);
  await quickClick(page, anchor);
  const anchoredAt = Date.now();
  await converter.move(...corner);
  await converter.waitForPicture(withOutline(suite.fixtures.first, anchor, converter.pointer), 'the outline after a quick click');
  await sleep(Math.max(0, 650 - (Date.now() - anchoredAt)));
  await quickClick(page, corner);
  await converter.waitForText((lines) => lines[1] === 'Filename : _', 'the name prompt after a quick click');
  await converter.finishDialogue('quick', 'quick.rvx', suite.fixtures.clip(1).length);
  await converter.escape();
  const downloaded = await downloadAll(page, 1);
  assert.ok(downloaded.get('quick.rvx').equals(suite.fixtures.clip(1)));
});

// The page waits for input with no time limit once the pointer rests; the wait is paid back
// when the click comes, so a click long after the anchoring one confirms at once.
test('a click after the pointer rested a while confirms the outline', async () => {
  const { page, converter } = await start();
  const [anchor, corner] = DRAGS[3];
  await converter.move(...anchor);
  await quickClick(page, anchor);
  await converter.move(...corner);
  await converter.waitForPicture(withOutline(suite.fixtures.first, anchor, converter.pointer), 'the outline after a quick click');
  await sleep(1500);
  await quickClick(page, corner);
  await converter.waitForText((lines) => lines[1] === 'Filename : _', 'the name prompt after one click');
  await converter.finishDialogue('rested', 'rested.rvx', suite.fixtures.clip(3).length);
  await converter.escape();
  const downloaded = await downloadAll(page, 1);
  assert.ok(downloaded.get('rested.rvx').equals(suite.fixtures.clip(3)));
});

test('keys typed while dragging reach the name prompt, each once', async () => {
  const { page, converter } = await start();
  const [anchor, corner] = DRAGS[5];
  await converter.drag(anchor, corner, suite.fixtures.first, () => page.keyboard.type('abc'));
  await converter.confirm();
  await converter.waitForText((lines) => lines[1] === 'Filename : abc_', 'the keys typed ahead');
  await converter.finishDialogue('REST', 'abcREST.rvx', suite.fixtures.clip(5).length);
  await converter.escape();
  const downloaded = await downloadAll(page, 1);
  assert.ok(downloaded.get('abcREST.rvx').equals(suite.fixtures.clip(5)));
});

test('keys without a character are no part of the name, and one continues after the summary', async () => {
  const { page, converter } = await start();
  const [anchor, corner] = DRAGS[2];
  await converter.drag(anchor, corner, suite.fixtures.first);
  await converter.confirm();
  await page.keyboard.type('caf');
  for (const key of ['ArrowLeft', 'Delete', 'Home', 'F2', 'Insert', 'PageDown', 'Shift', 'Control', 'Alt']) await page.keyboard.press(key);
  await converter.waitForText((lines) => lines[1] === 'Filename : caf_', 'the name as typed');
  await converter.finishDialogue('e', 'cafe.rvx', suite.fixtures.clip(2).length, 'F1');
  await converter.move(400, 100);
  await converter.waitForPicture(suite.fixtures.later, 'the picture after F1');
  await converter.escape();
  assert.deepEqual((await listedClips(page)).map((c) => c.name), ['cafe.rvx']);
  const downloaded = await downloadAll(page, 1);
  assert.ok(downloaded.get('cafe.rvx').equals(suite.fixtures.clip(2)));
});

test('keys at the prompt as the PC gives them: Alt+letter no character, Ctrl+H, Ctrl+M, Ctrl+[', async () => {
  const { page, converter } = await start();
  const [anchor, corner] = DRAGS[1];
  await converter.drag(anchor, corner, suite.fixtures.first);
  await converter.confirm();
  const chord = async (modifier, key) => {
    await page.keyboard.down(modifier);
    await page.keyboard.press(key);
    await page.keyboard.up(modifier);
  };
  await page.keyboard.type('xy');
  await chord('Control', 'KeyH'); // Backspace
  await chord('Alt', 'KeyA'); // code 0 and the scan code: no character
  await page.keyboard.type('k');
  await converter.waitForText((lines) => lines[1] === 'Filename : xk_', 'Ctrl+H taking one back, Alt+a typing nothing');
  await chord('Control', 'KeyM'); // Enter
  const lines = await converter.waitForText((l) => l.includes('press any key to continue_'), 'the summary after Ctrl+M');
  assert.ok(lines.includes('File Name : xk.rvx'), lines.join('\n'));
  await converter.continueAfterSummary();
  await converter.move(300, 100);
  await converter.waitForPicture(suite.fixtures.later, 'the picture again');
  // Ctrl+[ is the PC's Esc: it ends pixnab while no outline is dragged.
  await chord('Control', 'BracketLeft');
  await page.waitForSelector('#start:not([hidden])');
  assert.deepEqual((await listedClips(page)).map((c) => c.name), ['xk.rvx']);
});

test('a selection too large and a name too long are refused, as in the window', async () => {
  const { page, converter } = await start();
  await converter.drag([0, 0], [639, 349], suite.fixtures.first);
  await converter.pressAfterDelay();
  await converter.waitForText((lines) => lines.some((l) => l.startsWith('Selection too large to save: 633 x 343 pixels')),
    'the refusal');
  await converter.up();
  await converter.continueAfterSummary();
  await converter.move(300, 100);
  await converter.waitForPicture(suite.fixtures.first, 'the picture after the refusal');

  const [anchor, corner] = DRAGS[0];
  await converter.drag(anchor, corner, suite.fixtures.first);
  await converter.confirm();
  await page.keyboard.type('b'.repeat(251));
  await page.keyboard.press('Enter');
  await converter.waitForText((lines) => lines.some((l) => l.startsWith('Name too long (at most 250 characters)')),
    'the refused name');
  await converter.finishDialogue('short', 'short.rvx', suite.fixtures.clip(0).length);
  await converter.escape();
  assert.deepEqual((await listedClips(page)).map((c) => c.name), ['short.rvx']);
});

test('the confirmation delay is about half a second', async (t) => {
  const { page, converter } = await start();
  await converter.move(100, 100);
  // Held from the anchoring press, the button confirms the outline by itself once the delay
  // has passed: the time from the press to the first frame of the text screen.
  await page.evaluate(() => {
    window.delay = { pressed: 0, prompt: 0 };
    document.getElementById('screen').addEventListener('pointerdown', (e) => { window.delay.pressed = e.timeStamp; }, { once: true });
  });
  await converter.down();
  await converter.move(200, 150);
  const at = canvasPoint(600, 300);
  const delayMs = await page.evaluate(([cx, cy]) => new Promise((done) => {
    const context = document.getElementById('screen').getContext('2d');
    const look = (now) => {
      const pixel = context.getImageData(cx, cy, 1, 1).data;
      const blank = pixel[0] + pixel[1] + pixel[2] === 0;
      if (blank && document.getElementById('screen').isConnected && window.delay.pressed) done(now - window.delay.pressed);
      else requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  }), at);
  await converter.up();
  assert.notEqual(suite.fixtures.first(600, 300).join(), '0,0,0', 'the probe pixel is not black in the picture');
  t.diagnostic(`confirmed ${Math.round(delayMs)} ms after the anchoring press`);
  assert.ok(delayMs >= 400 && delayMs <= 700, `confirmed ${Math.round(delayMs)} ms after the anchoring press`);
  await converter.waitForText((lines) => lines[1].startsWith('Filename :'), 'the name prompt');
});
