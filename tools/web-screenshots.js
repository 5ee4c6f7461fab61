// The phone-sized page's screenshots for the README and docs/web.md, made in Debian's headless
// chromium (the browser tests' kit: 390 x 844 CSS pixels at 3 device pixels each, touch):
// docs/screenshots/web-sign-in.png (the first start), web-menu.png, web-board.png (a board
// half played) and web-win.png. Needs
// the web app (scripts/build-web.sh), build/lumapip-server and `npm ci` in tests/web:
//   node tools/web-screenshots.js
'use strict';
const path = require('node:path');
const { Postgres, GameServer } = require('../tests/web/lib/server');
const { launch, Game } = require('../tests/web/lib/browser');
const { panelShown, activeBoard, winByTaps, pastTheTitle, justPlay } = require('../tests/web/lib/play');

const docs = path.join(__dirname, '../docs/screenshots');
const settle = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const twinOf = (board, tile) => board.tiles.find((t) => t !== tile && t.instanceId === tile.instanceId);

// Two tiles of one picture and one more, face up: a board in play. Answers the tile whose
// twin is still to be found.
async function halfPlay(game) {
  const board = await activeBoard(game);
  const first = board.tiles[0];
  const twin = twinOf(board, first);
  const other = board.tiles.find((tile) => tile !== first && tile !== twin);
  for (const tile of [first, twin, other]) await game.tapRect(tile.rect);
  return twinOf(board, other);
}

(async () => {
  const postgres = Postgres.start();
  let server;
  let browser;
  try {
    server = await GameServer.start({ postgres });
    browser = await launch();
    const game = await Game.open(browser, server.play);
    await pastTheTitle(game);
    await settle(1500);
    await game.screenshot('sign-in', docs);
    await justPlay(game);
    await settle(1500);
    await game.screenshot('menu', docs);

    await game.ask('play NoTimeLimit 4');
    const waiting = await halfPlay(game);
    await settle(1500);
    await game.screenshot('board', docs);
    await game.tapRect(waiting.rect);

    await winByTaps(game);
    await panelShown(game, 'TriviaScreen');
    await game.tap('Close');
    await panelShown(game, 'WinPopUp');
    await settle(1500);
    await game.screenshot('win', docs);
    if (game.errors.length) throw new Error(`the page failed: ${game.errors.join('; ')}`);
  } finally {
    if (browser) await browser.close();
    if (server) await server.stop();
    postgres.stop();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
