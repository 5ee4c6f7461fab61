// Two phones' pages and one desktop game, each its own player on one server, share a
// leaderboard; and a link to a day's board opens that board in the web game.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { Game } = require('./lib/browser');
const { DesktopGame } = require('./lib/desktop');
const { startWorld, panelShown, signIn, winLevelOne, activeBoard } = require('./lib/play');

async function desktopSignIn(desktop, name, email) {
  for (let i = 0; i < 200; ++i) {
    const panels = await desktop.ask('panels');
    if (panels.SignInPanel || panels.MenuPanel) break;
    await desktop.ask('frames 10');
  }
  if ((await desktop.ask('panels')).SignInPanel) {
    await desktop.ask(`signin google ${name} ${email}`);
    await desktop.ask('press GoogleSignIn');
  }
  for (let i = 0; i < 200 && !(await desktop.ask('globals')).id; ++i) await desktop.ask('frames 6');
  return (await desktop.ask('globals')).id;
}

async function leaderboardNames(game) {
  await game.tap('Leaderboard');
  const names = await game.waitFor(async () => {
    const board = await game.ask('leaderboard');
    return board.rows && board.rows.length === 3 ? board.rows.map((row) => row.name) : null;
  }, 'three rows on the leaderboard');
  await game.tap('LeaderBoardPanel/Home');
  return names;
}

test('two pages and a desktop game share one leaderboard', async (t) => {
  const { later, server, browser } = await startWorld(t);

  const ada = await Game.open(browser, server.play, { context: await browser.createBrowserContext() });
  const bob = await Game.open(browser, server.play, { context: await browser.createBrowserContext() });
  const desktop = DesktopGame.start(server.origin);
  later(() => desktop.stop());
  assert.ok(await signIn(ada, 'Ada', 'ada@example.org'));
  assert.ok(await signIn(bob, 'Bob', 'bob@example.org'));
  assert.ok(await desktopSignIn(desktop, 'Cy', 'cy@example.org'));

  await winLevelOne(ada, 'NoTimeLimit');
  await winLevelOne(bob, 'NoTimeLimit');
  assert.equal((await desktop.ask('play NoTimeLimit 1')).scene, 'GameScene');
  const board = await desktop.ask('board');
  const seen = new Set();
  for (const tile of board.tiles) {
    if (seen.has(tile.instanceId)) continue;
    seen.add(tile.instanceId);
    for (const other of board.tiles.filter((x) => x.instanceId === tile.instanceId)) await desktop.ask(`tile ${other.index}`);
  }
  await desktop.ask('step 1');
  await desktop.ask('press Close');
  await desktop.ask('press Home');
  await desktop.ask('frames 30');

  for (const game of [ada, bob]) {
    const names = await leaderboardNames(game);
    assert.deepEqual([...names].sort(), ['Ada', 'Bob', 'Cy']);
  }
  await ada.tap('Leaderboard');
  await ada.waitFor(async () => ((await ada.ask('leaderboard')).rows || []).length === 3, 'the rows');
  await ada.screenshot('leaderboard');
  await ada.tap('LeaderBoardPanel/Home');
  assert.deepEqual([...ada.errors, ...bob.errors], []);
});

test('a link to a day\'s board opens that board', async (t) => {
  const { later, server, browser } = await startWorld(t);

  const date = '2026-12-24';
  const game = await Game.open(browser, `${server.play}#daily/${date}/LimitedTries`);
  await panelShown(game, 'SignInPanel');
  await game.tap('Continue');
  await activeBoard(game);
  // The board is the one the desktop game deals for that day and mode: the same tiles show
  // one picture.
  const desktop = DesktopGame.start(server.origin, ['--date', date]);
  later(() => desktop.stop());
  const theirs = await desktop.ask('daily LimitedTries');
  const ours = await game.ask('board');
  const partition = (keys) => {
    const groups = new Map();
    keys.forEach((key, index) => groups.set(key, [...(groups.get(key) || []), index]));
    return [...groups.values()].map((group) => group.join(',')).sort();
  };
  assert.deepEqual(partition(ours.tiles.map((tile) => tile.instanceId)), partition(theirs.deal));
  await game.screenshot('daily-link');
});
