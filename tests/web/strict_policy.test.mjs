// The page under a strict Content-Security-Policy, served with the header as a careful host
// would send it: no inline script or style, no blob: or data: address, so it loads with
// nothing in the console and cuts a clip; and where a policy forbids WebAssembly, the page
// says so in words instead of staying silent.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { PageConverter, makeFixtures } from './converter.mjs';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, serve, temporaryFolder, viewport, waitFor } from './support.mjs';

const STRICT = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";
const DRAG = [[13, 21], [123, 77]];
let browser;
let fixtures;
const servers = [];

before(async () => {
  browser = await launch();
  fixtures = makeFixtures(temporaryFolder(), [DRAG]);
});
after(async () => {
  await browser?.close();
  for (const server of servers) server.close();
});

async function load(policy) {
  const server = await serve(undefined, { 'Content-Security-Policy': policy });
  servers.push(server);
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const problems = [];
  page.on('console', (message) => {
    // A refusal under the policy is reported as an error (the tests' own reading of the canvas
    // draws a warning of Chromium's).
    if (message.type() === 'error') problems.push(`${message.type()}: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`exception: ${error.message}`));
  await page.goto(server.url);
  return { page, problems };
}

test(`under "${STRICT}" the page loads with nothing in the console and cuts a clip`, async () => {
  const { page, problems } = await load(STRICT);
  await page.waitForSelector('body[data-ready="yes"]', { timeout: 20000 });
  const converter = new PageConverter(page);
  await converter.open(fixtures.bitmap);
  await converter.move(600, 20);
  await converter.waitForPicture(fixtures.first, 'the first pass');
  await converter.saveClip(...DRAG, 'strict', fixtures.first, fixtures.clip(0).length);
  await converter.escape();
  await page.waitForSelector('#clip-list canvas[data-drawn="yes"]');
  // Downloaded as a user downloads it (the policy keeps the page's own script from reading it).
  const folder = temporaryFolder();
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  await page.click('#clip-list a');
  const file = join(folder, 'strict.rvx');
  await waitFor('the download', () => existsSync(file) && readFileSync(file).length === fixtures.clip(0).length);
  assert.ok(readFileSync(file).equals(fixtures.clip(0)));
  assert.deepEqual(problems, []);
});

test('a policy that forbids WebAssembly is named in the page\'s own words', async () => {
  const { page } = await load("default-src 'self'");
  const said = await waitFor('the reason', () => page.$eval('#status', (e) => (e.className === 'error' ? e.textContent : null)));
  assert.match(said, /^The programs could not be loaded: this page's security policy does not allow WebAssembly/);
  assert.equal(await page.$eval('#chooser', (e) => e.disabled), true);
});
