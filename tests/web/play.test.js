// The web game in a phone-sized Chromium, served by our server at /play/: the first start
// downloads the pictures from the server, a board of each mode is won by taps on the canvas,
// and what was won and set is there again after a reload.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { Game } = require('./lib/browser');

const { startWorld, justPlay, winLevelOne } = require('./lib/play');

test('a board of each mode is won by taps, and the wins and settings survive a reload', async (t) => {
  const { server, browser } = await startWorld(t);

  const game = await Game.open(browser, server.play);
  await justPlay(game);
  // The first start took the tile pictures from the server's file store.
  const log = (await game.ask('log')).lines.join('\n');
  assert.match(log, new RegExp(`${server.origin}/storage/`), log.slice(-2000));

  for (const mode of ['NoTimeLimit', 'TimeChallenge', 'LimitedTries']) {
    await winLevelOne(game, mode);
  }
  const wonBefore = await game.ask('stats');
  await game.ask('set reduceMotion on');
  const prefsBefore = await game.ask('prefs');

  // At once, with no wait for IndexedDB: what the answers above reported is kept already.
  await game.reload();
  await justPlay(game);
  assert.deepEqual(await game.ask('stats'), wonBefore);
  assert.equal((await game.ask('prefs')).ReduceMotion, prefsBefore.ReduceMotion);
  assert.deepEqual(game.errors, []);
});
