// Text as input methods, compose keys and on-screen keyboards commit it (the DevTools
// protocol's composition and inserted text, which send no key event for the characters)
// reaches the name prompt through the page's text field: each character once, mapped to the
// PC's code page as in the window, and one it lacks (the euro sign) left out.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { PageConverter, pixnabSuite } from './converter.mjs';
import { clipBytes, openPage, waitFor } from './support.mjs';

const DRAG = [[13, 21], [123, 77]];
const suite = pixnabSuite([DRAG]);

const prompt = (page) => page.evaluate(() => [...document.querySelectorAll('#screen-words > *')]
  .map((row) => row.textContent).find((row) => row.startsWith('Filename :')));

test('composed and inserted text reaches the prompt once each, the euro sign left out', async () => {
  const { page, problems } = await openPage(suite.browser, suite.server.url);
  const converter = new PageConverter(page);
  await converter.open(suite.fixtures.bitmap);
  await converter.move(600, 20);
  await converter.waitForPicture(suite.fixtures.first, 'the first pass');
  await converter.drag(...DRAG, suite.fixtures.first);
  await converter.confirm();
  await waitFor('the text field to take the keys', () => page.evaluate(() => document.activeElement.id === 'typing'));
  const session = await page.createCDPSession();
  await page.keyboard.type('ab');
  // An input method composing "e" with an accent, then committing it.
  await session.send('Input.imeSetComposition', { text: 'e', selectionStart: 1, selectionEnd: 1 });
  await session.send('Input.imeSetComposition', { text: 'é', selectionStart: 1, selectionEnd: 1 });
  await session.send('Input.insertText', { text: 'é' });
  // An on-screen keyboard's characters, one of them one the code page lacks.
  for (const text of ['ß', '€', 'ü']) await session.send('Input.insertText', { text });
  await waitFor('the name as committed', async () => (await prompt(page)) === 'Filename : abéßü');
  await page.keyboard.press('Enter');
  await waitFor('the summary', () => page.$('#clip-list a'));
  const name = await page.$eval('#clip-list a', (a) => a.getAttribute('download'));
  assert.equal(name, 'abéßü.rvx');
  assert.ok((await clipBytes(page, name)).equals(suite.fixtures.clip(0)));
  const rows = await page.evaluate(() => [...document.querySelectorAll('#screen-words > *')].map((r) => r.textContent));
  assert.ok(rows.includes('File Name : abéßü.rvx'), JSON.stringify(rows));
  assert.equal(await page.$eval('#typing', (field) => field.value), '', 'the field is empty again');
  await converter.continueAfterSummary();
  await converter.escape();
  assert.deepEqual(problems, []);
});
