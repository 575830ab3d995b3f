// The page, served from 127.0.0.1, loads its programs with nothing in the console, and
// offers what a keyboard user needs to start.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { launch, openPage, serve } from './support.mjs';

let server;
let browser;
before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.close();
});

test('the page loads with no error in the console', async () => {
  const { page, problems, warnings } = await openPage(browser, server.url);
  assert.match(await page.title(), /pixnab/);
  assert.equal(await page.$eval('#chooser', (e) => e.disabled), false);
  // The chooser is reached with the keyboard alone.
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  const focused = await page.evaluate(() => document.activeElement?.id);
  assert.ok(['chooser', 'dithering'].includes(focused), `focus on ${focused}`);
  await new Promise((done) => setTimeout(done, 300));
  assert.deepEqual(problems, []);
  assert.deepEqual(warnings, []);
});

test('every script the page loads is named in its head or body, none found only on import', async () => {
  const page = await browser.newPage();
  const requested = new Set();
  page.on('request', (request) => {
    const { pathname } = new URL(request.url());
    if (pathname.endsWith('.js')) requested.add(pathname.slice(1));
  });
  await page.goto(server.url);
  await page.waitForSelector('body[data-ready="yes"]', { timeout: 20000 });
  const named = await page.$$eval('script[src], link[rel="modulepreload"]',
    (elements) => elements.map((e) => e.getAttribute('src') ?? e.getAttribute('href')));
  assert.deepEqual([...requested].sort(), [...new Set(named)].sort());
  await page.close();
});
