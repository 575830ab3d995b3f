// Clips the page keeps: listed again after a reload and in a browser started again on the same
// profile, byte for byte; renamed, deleted and brought back, zipped all together, exported as
// the PNG the native pixprep writes; kept in the tab with a warning where the browser refuses
// its storage; and, whatever name is typed, either listed or refused with the program's own
// message.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { PageConverter, makeFixtures, sleep } from './converter.mjs';
import { downloadAllClips, launch, openPage, root, serve, temporaryFolder, waitFor } from './support.mjs';

const PIXPREP = process.env.PIXPREP ?? join(root, 'build', 'pixprep');
const DRAGS = [[[13, 21], [123, 77]], [[402, 300], [301, 203]], [[77, 310], [160, 222]]];
let server;
let fixtures;
let fixturesFolder;

before(async () => {
  server = await serve();
  fixturesFolder = temporaryFolder();
  fixtures = makeFixtures(fixturesFolder, DRAGS);
});
after(() => server?.close());

// The clips listed, in order, each with its bytes as the page holds them (read again if the
// list was drawn anew while it was read).
async function listed(page) {
  const clips = await waitFor('the list read whole', () => page.$$eval('#clip-list li', (items) => Promise.all(
    items.map(async (item) => {
      const link = item.querySelector('a[download]');
      const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
      return { name: link.getAttribute('download'), text: item.textContent, base64: btoa(String.fromCharCode(...bytes)) };
    }),
  )).catch(() => null));
  return clips.map(({ name, text, base64 }) => ({ name, text, bytes: Buffer.from(base64, 'base64') }));
}

// Cuts the clips of DRAGS[from ...] with the given names, then ends pixnab.
async function cutClips(page, names, from = 0) {
  const converter = new PageConverter(page);
  await converter.open(fixtures.bitmap);
  await converter.move(600, 20);
  let picture = fixtures.first;
  for (const [i, name] of names.entries()) {
    await converter.waitForPicture(picture, 'the picture');
    await converter.saveClip(...DRAGS[from + i], name, picture, fixtures.clip(from + i).length);
    picture = fixtures.later;
    await converter.move(320, 100);
  }
  await converter.escape();
}

const storage = (page) => page.$eval('#storage', (e) => ({ text: e.textContent, error: e.className === 'error' }));

test('three clips are kept across a reload and a browser started again on the same profile', async () => {
  const profile = mkdtempSync(join(tmpdir(), 'pixnab-web-kept-'));
  try {
    let browser = await launch({ profile });
    let { page, problems } = await openPage(browser, server.url);
    await cutClips(page, ['one', 'two', 'three']);
    const wanted = [0, 1, 2].map((n) => fixtures.clip(n));
    const check = async (what) => {
      const clips = await waitFor(`three clips ${what}`, async () => {
        const now = await listed(page);
        return now.length === 3 ? now : null;
      });
      assert.deepEqual(clips.map((c) => c.name), ['one.rvx', 'two.rvx', 'three.rvx'], what);
      clips.forEach((clip, n) => assert.ok(clip.bytes.equals(wanted[n]), `${clip.name} ${what}`));
      // Each with its preview, the clip's own size (shown taller, in the screen's 4:3 look).
      const widths = JSON.parse(readFileSync(join(fixturesFolder, 'insides.json'), 'utf8')).map(([l, , r]) => r - l + 1);
      await waitFor(`the previews ${what}`, async () => JSON.stringify(await page.$$eval('#clip-list canvas',
        (previews) => previews.map((c) => (c.dataset.drawn === 'yes' ? c.width : 0)))) === JSON.stringify(widths));
      assert.deepEqual(await storage(page), { text: 'Clips are kept in this browser until you delete them.', error: false });
    };
    await check('as cut');
    await page.reload();
    await page.waitForSelector('body[data-clips="listed"]');
    await check('after a reload');
    assert.deepEqual(problems, []);
    await browser.close();

    browser = await launch({ profile });
    ({ page, problems } = await openPage(browser, server.url, { keep: true }));
    await page.waitForSelector('body[data-clips="listed"]');
    await check('in a browser started again');
    assert.deepEqual(problems, []);
    await browser.close();
  } finally {
    rmSync(profile, { recursive: true, force: true });
  }
});

test('a clip is renamed, deleted and brought back; all are zipped; one is exported as pixprep\'s PNG', async () => {
  const browser = await launch();
  try {
    const { page, problems } = await openPage(browser, server.url);
    await cutClips(page, ['first', 'second']);
    const button = (name, action) => page.$(`#clip-list li[data-name="${name}"] button[aria-label^="${action}"]`);

    await (await button('first.rvx', 'rename')).click();
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyA');
    await page.keyboard.up('Control');
    await page.keyboard.type('renamed');
    await page.keyboard.press('Enter');
    await waitFor('the new name', async () => (await listed(page)).some((c) => c.name === 'renamed.rvx'));
    // Renaming onto a clip that is there is refused: nothing is lost.
    await (await button('renamed.rvx', 'rename')).click();
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyA');
    await page.keyboard.up('Control');
    await page.keyboard.type('second.rvx');
    await page.keyboard.press('Enter');
    await waitFor('the refusal', async () => /already/.test(await page.$eval('#status', (e) => e.textContent)));
    let clips = await listed(page);
    assert.deepEqual(clips.map((c) => c.name), ['renamed.rvx', 'second.rvx']);
    assert.ok(clips[0].bytes.equals(fixtures.clip(0)));

    await (await button('renamed.rvx', 'delete')).click();
    await waitFor('the deletion', async () => (await listed(page)).length === 1);
    await page.click('#undo');
    await waitFor('the clip back', async () => (await listed(page)).length === 2);
    clips = await listed(page);
    assert.deepEqual(clips.map((c) => c.name).sort(), ['renamed.rvx', 'second.rvx']);
    // Still kept by the browser, under its new name.
    await page.reload();
    await page.waitForSelector('body[data-clips="listed"]');
    clips = await listed(page);
    assert.deepEqual(clips.map((c) => c.name).sort(), ['renamed.rvx', 'second.rvx']);

    await (await button('second.rvx', 'show')).click();
    await page.waitForSelector('#stage:not([hidden])');
    assert.equal(await page.$eval('#title', (e) => e.textContent), 'rvxview - second.rvx');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#start:not([hidden])');
    assert.equal((await listed(page)).length, 2, 'a clip shown is not one more clip');

    const { entries } = await downloadAllClips(page);
    assert.deepEqual(Object.keys(entries).sort(), ['renamed.rvx', 'second.rvx']);
    assert.ok(Buffer.from(entries['renamed.rvx']).equals(fixtures.clip(0)));
    assert.ok(Buffer.from(entries['second.rvx']).equals(fixtures.clip(1)));

    const downloads = temporaryFolder();
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await (await button('second.rvx', 'export')).click();
    const png = join(downloads, 'second.png');
    await waitFor('the PNG', () => existsSync(png));
    await sleep(200);
    if (existsSync(PIXPREP)) {
      writeFileSync(join(downloads, 'second.rvx'), fixtures.clip(1));
      execFileSync(PIXPREP, ['png', join(downloads, 'second.rvx'), join(downloads, 'native.png')]);
      // The same picture, pixel for pixel (the page writes it as 8-bit RGB: it has no libpng for
      // the native tool's indexed form).
      const picture = (file) => execFileSync('/usr/bin/convert', [file, '-depth', '8', 'ppm:-']);
      assert.ok(picture(png).equals(picture(join(downloads, 'native.png'))), 'the native pixprep png');
    } else {
      assert.ok(readFileSync(png).subarray(1, 4).equals(Buffer.from('PNG')), 'a PNG (no native pixprep to compare)');
    }
    assert.deepEqual(problems, []);
  } finally {
    await browser.close();
  }
});

test('where the browser refuses storage, the page says so, keeps the clips in the tab and warns before closing', async () => {
  const browser = await launch();
  try {
    // A full disk's answer: no room at all for this page.
    const { page: refused, problems } = await openPage(browser, server.url, {
      async prepare(page) {
        const session = await page.createCDPSession();
        await session.send('Storage.overrideQuotaForOrigin', { origin: new URL(server.url).origin, quotaSize: 1 });
      },
    });
    await cutClips(refused, ['only']);
    const clips = await listed(refused);
    assert.deepEqual(clips.map((c) => c.name), ['only.rvx']);
    assert.ok(clips[0].bytes.equals(fixtures.clip(0)), 'in memory, whole');
    const said = await waitFor('the refusal said', async () => {
      const now = await storage(refused);
      return now.error ? now : null;
    });
    assert.match(said.text, /not kept: .*full.*download them before you close it/);
    assert.match(clips[0].text, /not kept/);
    const asked = new Promise((resolve) => {
      refused.once('dialog', async (dialog) => {
        resolve(dialog.type());
        await dialog.dismiss();
      });
    });
    await refused.close({ runBeforeUnload: true });
    assert.equal(await asked, 'beforeunload');
    assert.deepEqual(problems, []);
  } finally {
    await browser.close();
  }
});

test('a hidden name is listed; names leading out of the clip folder are refused with the program\'s message; the zip\'s names stay inside', async () => {
  const browser = await launch();
  try {
    const { page, problems } = await openPage(browser, server.url);
    const converter = new PageConverter(page);
    await converter.open(fixtures.bitmap);
    await converter.move(600, 20);
    let picture = fixtures.first;
    const outcomes = {};
    for (const name of ['.hidden', '../up', '/abs', 'sub/name', '..\\back']) {
      await converter.waitForPicture(picture, 'the picture');
      await converter.drag(...DRAGS[0], picture);
      await converter.confirm();
      await page.keyboard.type(name);
      await page.keyboard.press('Enter');
      const lines = await converter.waitForText((l) => l.some((line) => line.includes('press any key')), 'the answer');
      outcomes[name] = lines.find((line) => /File Name :|Cannot write/.test(line));
      await converter.continueAfterSummary();
      picture = fixtures.later;
      await converter.move(320, 100);
    }
    await converter.escape();
    assert.equal(outcomes['.hidden'], 'File Name : .hidden.rvx');
    for (const name of ['../up', '/abs']) assert.match(outcomes[name], new RegExp(`^Cannot write ${name}\\.rvx: `), name);
    assert.match(outcomes['sub/name'], /^Cannot write sub\/name\.rvx: /);
    assert.equal(outcomes['..\\back'], 'File Name : ..\\back.rvx', 'a backslash is a letter of a name here');
    const clips = await listed(page);
    assert.deepEqual(clips.map((c) => c.name), ['.hidden.rvx', '..\\back.rvx']);
    assert.ok(clips[0].bytes.equals(fixtures.clip(0)));
    // In the zip no name leads out of the folder it is unpacked in, on any system.
    const { entries } = await downloadAllClips(page);
    assert.deepEqual(Object.keys(entries).sort(), ['.._back.rvx', '.hidden.rvx']);
    assert.deepEqual(problems, []);
  } finally {
    await browser.close();
  }
});

test('two tabs of the page list the same kept clips', async () => {
  const browser = await launch();
  try {
    const { page: first, problems } = await openPage(browser, server.url);
    const { page: second } = await openPage(browser, server.url, { keep: true });
    await first.bringToFront();
    await cutClips(first, ['shared']);
    await second.bringToFront();
    await waitFor('the clip in the other tab', async () => (await listed(second)).some((c) => c.name === 'shared.rvx'));
    assert.ok((await listed(second))[0].bytes.equals(fixtures.clip(0)));
    await second.click('#clip-list li[data-name="shared.rvx"] button[aria-label^="delete"]');
    await waitFor('the deletion in the first tab', async () => (await listed(first)).length === 0);
    assert.deepEqual(problems, []);
  } finally {
    await browser.close();
  }
});
