// The player leaves the game's tab for another: the game loses the focus as a phone's app does
// when the player switches apps, so a running board pauses at once (a hidden tab gets no
// animation frames) and its clock stands still until the player comes back and resumes.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { Game } = require('./lib/browser');

const { startWorld, justPlay } = require('./lib/play');

test('a hidden tab pauses the board and its clock until the player resumes', async (t) => {
  const { server, browser } = await startWorld(t);
  const game = await Game.open(browser, server.play);
  await justPlay(game);
  await game.tap('Play');
  await game.tap('TimeChallenge');
  await game.tap('Grid3X2');
  const board = await game.waitFor(async () => {
    const answer = await game.ask('board');
    return answer.active && answer.tiles.length ? answer : null;
  }, 'the board');
  // The first tap starts the clock.
  await game.tapRect(board.tiles[0].rect);
  const running = (await game.ask('board')).timer;
  await game.waitFor(async () => (await game.ask('board')).timer < running, 'the clock to run');

  const other = await browser.newPage();
  await other.bringToFront();
  assert.equal(await game.page.evaluate(() => document.visibilityState), 'hidden');
  // At once: the tab's hiding runs the frame that takes it.
  assert.equal((await game.ask('panels')).PausePopUp, true, 'no pause when the tab was hidden');
  const paused = (await game.ask('board')).timer;
  await new Promise((resolve) => setTimeout(resolve, 1500));
  assert.equal((await game.ask('board')).timer, paused, 'the clock ran in a hidden tab');

  await game.page.bringToFront();
  await other.close();
  assert.equal(await game.page.evaluate(() => document.visibilityState), 'visible');
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal((await game.ask('panels')).PausePopUp, true, 'the pause waits for the player');
  assert.equal((await game.ask('board')).timer, paused);
  // The pause card's Resume; the next tap starts the clock again, as the first one did.
  await game.tap('PausePopUp');
  await game.waitFor(async () => !(await game.ask('panels')).PausePopUp, 'the pause card to close');
  await game.tapRect(board.tiles[1].rect);
  await game.waitFor(async () => (await game.ask('board')).timer < paused, 'the clock to run again');
  assert.deepEqual(game.errors, []);
});
