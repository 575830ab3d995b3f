// What is told beside the canvas, not drawn on it: the live region that mirrors the text
// screen's words for screen readers (the prompt, what is typed, the summary, a refusal) and
// announces each new clip; and the readout of the outline being dragged (its size in pixels,
// its clip's bytes, whether it fits), which must say what the save or the refusal then shows.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { pixnabSuite, startPixnab, sleep } from './converter.mjs';
import { waitFor } from './support.mjs';

const DRAGS = [[[13, 21], [123, 77]], [[0, 0], [639, 349]], [[402, 300], [301, 203]]];
const suite = pixnabSuite(DRAGS);

const spoken = (page) => page.evaluate(() => ({
  rows: [...document.querySelectorAll('#screen-words > *')].map((row) => row.textContent),
  announcement: document.getElementById('announcement').textContent,
  live: document.getElementById('spoken').getAttribute('aria-live'),
}));
const readout = (page) => page.$eval('#readout', (e) => ({ text: e.textContent, tooLarge: e.classList.contains('too-large') }));

const start = () => startPixnab(suite);

test('the live region holds the prompt, the summary, the refusal and each new clip', async () => {
  const { page, converter, problems } = await start();
  assert.deepEqual((await spoken(page)).rows, [], 'no words while the picture shows');
  await converter.drag(...DRAGS[0], suite.fixtures.first);
  await converter.confirm();
  await page.keyboard.type('told');
  await waitFor('the prompt as typed', async () => (await spoken(page)).rows.includes('Filename : told'));
  await page.keyboard.press('Enter');
  const size = suite.fixtures.clip(0).length;
  const heard = await waitFor('the summary', async () => {
    const now = await spoken(page);
    return now.announcement ? now : null;
  });
  assert.equal(heard.live, 'polite');
  for (const line of ['File Information', 'File Name : told.rvx', `File size : ${size}`, 'press any key to continue']) {
    assert.ok(heard.rows.includes(line), `"${line}" in ${JSON.stringify(heard.rows)}`);
  }
  assert.equal(heard.announcement, `Clip told.rvx saved: ${size.toLocaleString('en')} bytes.`);
  await converter.continueAfterSummary();
  await converter.move(320, 100);
  await converter.waitForPicture(suite.fixtures.later, 'the picture again');
  assert.deepEqual((await spoken(page)).rows, [], 'the words gone with the text screen');

  await converter.drag([0, 0], [639, 349], suite.fixtures.later);
  await converter.pressAfterDelay();
  const refusal = await waitFor('the refusal', async () => {
    const { rows } = await spoken(page);
    return rows.some((row) => row.startsWith('Selection too large')) ? rows : null;
  });
  await converter.up();
  assert.deepEqual(refusal.slice(0, 3), ['Selection too large to save: 633 x 343 pixels need 109,766 bytes;',
    'the limit is 65,535 bytes. Choose a smaller rectangle.', 'press any key to continue']);
  await converter.continueAfterSummary();
  await converter.escape();
  assert.deepEqual(problems, []);
});

test('the readout tells each outline\'s size, bytes and fit, as the save or the refusal then shows', async () => {
  const { page, converter, problems } = await start();
  let colour = suite.fixtures.first;
  for (const [n, [anchor, corner]] of DRAGS.entries()) {
    await converter.drag(anchor, corner, colour);
    const told = await readout(page);
    const pixels = `${Math.abs(Math.min(corner[0], 634) - anchor[0]) - 1} x ${Math.abs(Math.min(corner[1], 344) - anchor[1]) - 1} pixels`;
    assert.ok(told.text.startsWith(pixels), `"${told.text}" for ${pixels}`);
    if (n === 1) {
      assert.equal(told.tooLarge, true);
      await converter.pressAfterDelay();
      const rows = await waitFor('the refusal', async () => {
        const { rows: now } = await spoken(page);
        return now.some((row) => row.startsWith('Selection too large')) ? now : null;
      });
      await converter.up();
      const need = rows[0].match(/need ([\d,]+) bytes;$/)[1];
      assert.equal(told.text, `${pixels} need ${need} bytes: too large for one clip (at most 65,535)`);
      await converter.continueAfterSummary();
    } else {
      assert.equal(told.tooLarge, false);
      await converter.confirm();
      assert.equal((await readout(page)).text, '', 'no readout once the outline is confirmed');
      await converter.finishDialogue(`r${n}`, `r${n}.rvx`, suite.fixtures.clip(n).length);
      assert.equal(told.text, `${pixels}, ${suite.fixtures.clip(n).length.toLocaleString('en')} bytes: fits in one clip`);
      colour = suite.fixtures.later;
    }
    await converter.move(320 + n, 100);
    await sleep(50);
    await converter.waitForPicture(colour, `the picture after outline ${n}`);
  }
  await converter.escape();
  assert.deepEqual(problems, []);
});
