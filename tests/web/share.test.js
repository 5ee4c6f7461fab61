// A won level shared from the page. Chromium on Linux has no Web Share API (a phone's browser
// does, and gets the share sheet), so this is the other way: the screenshot is downloaded as
// a PNG and the text is on the clipboard.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Game } = require('./lib/browser');

const { startWorld, justPlay, panelShown, winByTaps } = require('./lib/play');

test('a won level goes out as a downloaded screenshot and the text on the clipboard', async (t) => {
  const { later, server, browser } = await startWorld(t);
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'lumapip-web-downloads-'));
  later(() => fs.rmSync(downloads, { recursive: true, force: true }));
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await browser.defaultBrowserContext().overridePermissions(server.origin, ['clipboard-read', 'clipboard-write',
    'clipboard-sanitized-write']);

  const game = await Game.open(browser, server.play);
  await justPlay(game);
  await game.tap('Play');
  await game.tap('NoTimeLimit');
  await game.tap('Grid3X2');
  await winByTaps(game);
  await panelShown(game, 'TriviaScreen');
  await game.tap('Close');
  await panelShown(game, 'WinPopUp');
  await game.tap('ShareScreenShot');

  const picture = await game.waitFor(() => fs.readdirSync(downloads).find((name) => name.endsWith('.png')),
    'the downloaded screenshot', 15);
  const bytes = fs.readFileSync(path.join(downloads, picture));
  assert.deepEqual([...bytes.subarray(1, 4)], [...Buffer.from('PNG')]);
  assert.ok(bytes.length > 10000, `a screenshot of ${bytes.length} bytes`);
  const copied = await game.waitFor(() => game.page.evaluate(() => navigator.clipboard.readText()), 'the text copied', 5);
  assert.match(copied, /I have won this level/);
  assert.deepEqual(game.errors, []);
});
