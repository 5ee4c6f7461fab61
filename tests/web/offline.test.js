// After one visit the game starts and plays from the service worker with the server stopped,
// and the win made offline reaches the server once it is back.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { Game } = require('./lib/browser');
const { startWorld, panelShown, signIn, winLevelOne } = require('./lib/play');

test('with the server stopped the page starts from the service worker, and its win reaches the server later',
  async (t) => {
    const { later, browser, ...world } = await startWorld(t);
    let server = world.server;

    const game = await Game.open(browser, server.play);
    const id = await signIn(game, 'Ada', 'ada@example.org');
    await panelShown(game, 'MenuPanel');
    // The service worker has cached this build and controls the page.
    await game.page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller) {
        await new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve));
      }
    });

    await server.stop({ keep: true });
    await game.reload();
    // Every start asks who plays; offline, the device's account signs in with the session
    // the page kept.
    assert.equal(await signIn(game, 'Ada', 'ada@example.org'), id);
    const score = await winLevelOne(game, 'NoTimeLimit');
    assert.ok(score > 0);
    await game.screenshot('offline-win');
    const entry = `LeaderBoard/NoTimeLimitMode/${id}`;

    server = await server.again();
    later(() => server.stop());
    const held = await game.waitFor(async () => {
      const answer = await server.read(entry, 'Ada', 'ada@example.org');
      return answer && answer.Score === score ? answer : null;
    }, 'the offline win on the server', 120);
    assert.equal(held.Score, score);
    assert.deepEqual(game.errors, []);
  });
