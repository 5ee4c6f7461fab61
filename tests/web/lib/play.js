// Moves of the game shared by the browser tests, made the way a player makes them: taps on
// the canvas where the game draws its buttons and tiles.
'use strict';
const assert = require('node:assert/strict');
const { Postgres, GameServer } = require('./server');
const { launch } = require('./browser');

async function panelShown(game, name, seconds = 90) {
  return game.waitFor(async () => (await game.ask('panels'))[name] === true, `the ${name} panel`, seconds);
}

async function activeBoard(game) {
  return game.waitFor(async () => {
    const answer = await game.ask('board');
    return !answer.error && answer.active && answer.tiles.length ? answer : null;
  }, 'the board');
}

// Taps the two tiles of each picture still face down; the board is won.
async function winByTaps(game) {
  const board = await activeBoard(game);
  const byPicture = new Map();
  for (const tile of board.tiles) {
    if (tile.faceUp) continue;
    if (!byPicture.has(tile.instanceId)) byPicture.set(tile.instanceId, []);
    byPicture.get(tile.instanceId).push(tile);
  }
  for (const pair of byPicture.values()) for (const tile of pair) await game.tapRect(tile.rect);
  const done = await game.ask('board');
  assert.equal(done.matchesAchieved, done.targetMatch, JSON.stringify(done));
  return done;
}

// Every start shows the title's loading bar, then the sign-in card (or the menu); the bar
// takes its ten seconds of game time, more on a loaded machine.
async function pastTheTitle(game) {
  await game.waitFor(async () => {
    const panels = await game.ask('panels');
    return panels.SignInPanel || panels.MenuPanel;
  }, 'the sign-in panel or the menu', 120);
  return game.ask('panels');
}

// A start to the menu without signing in: "Just play" on the sign-in card.
async function justPlay(game) {
  if ((await pastTheTitle(game)).SignInPanel) await game.tap('Continue');
  await panelShown(game, 'MenuPanel');
}

// From the sign-in panel of a start, or the menu, to the menu signed in as NAME; the
// player's id.
async function signIn(game, name, email) {
  if ((await pastTheTitle(game)).SignInPanel) {
    assert.equal((await game.ask(`signin google ${name} ${email}`)).answer, 'account');
    await game.tap('GoogleSignIn');
  }
  return game.waitFor(async () => (await game.ask('globals')).id, `${name}'s sign-in`);
}

// Level 1 of a mode, from the menu, won by taps and back to the menu; the board's score.
async function winLevelOne(game, mode) {
  await game.tap('Play');
  await game.tap(mode);
  await game.tap('Grid3X2');
  await winByTaps(game);
  await panelShown(game, 'TriviaScreen');
  const score = (await game.ask('globals')).levelScore;
  await game.tap('Close');
  await panelShown(game, 'WinPopUp');
  await game.tap('Home');
  await panelShown(game, 'MenuPanel');
  return score;
}

module.exports = { panelShown, activeBoard, winByTaps, pastTheTitle, justPlay, signIn, winLevelOne };

// Stops what a test started, last started first, however the test ends.
function cleanups(t) {
  const stack = [];
  t.after(async () => {
    for (const stop of stack.reverse()) {
      try {
        await stop();
      } catch (error) {
        console.error(error);
      }
    }
  });
  return (stop) => stack.push(stop);
}

module.exports.cleanups = cleanups;

// A PostgreSQL, a game server on it and a browser, for one test; all stopped after it, last
// started first. `later` takes more to stop.
async function startWorld(t) {
  const later = cleanups(t);
  const postgres = Postgres.start();
  later(() => postgres.stop());
  const server = await GameServer.start({ postgres });
  later(() => server.stop());
  const browser = await launch();
  later(() => browser.close());
  return { later, postgres, server, browser };
}

module.exports.startWorld = startWorld;
