// A new build served at /play/ takes over a page that has the old one offline: its service
// worker installs beside the old one, the next start is the new build, and only its copy is
// kept.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { Postgres, GameServer, root } = require('./lib/server');
const { launch, Game } = require('./lib/browser');
const { cleanups } = require('./lib/play');

// Rewrites a served file and its gzip twin.
function rewrite(folder, name, change) {
  const file = path.join(folder, name);
  const text = change(fs.readFileSync(file, 'utf8'));
  fs.writeFileSync(file, text);
  fs.writeFileSync(`${file}.gz`, zlib.gzipSync(text));
}

function controlled(game) {
  return game.page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller) {
      await new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve));
    }
  });
}

const buildCaches = (game) =>
  game.page.evaluate(async () => (await caches.keys()).filter((name) => name !== 'lumapip-pictures').sort());

test('a new build on the server replaces the one a page keeps offline', async (t) => {
  const later = cleanups(t);
  const play = fs.mkdtempSync(path.join(os.tmpdir(), 'lumapip-web-play-'));
  later(() => fs.rmSync(play, { recursive: true, force: true }));
  fs.cpSync(process.env.LUMAPIP_PLAY || path.join(root, 'build-web/play'), play, { recursive: true });
  const postgres = Postgres.start();
  later(() => postgres.stop());
  const server = await GameServer.start({ postgres, play });
  later(() => server.stop());
  const browser = await launch();
  later(() => browser.close());

  const game = await Game.open(browser, server.play);
  await controlled(game);
  const [old] = await buildCaches(game);
  assert.match(old, /^lumapip-[0-9a-f]{16}$/);

  // The next build: another cache name in its service worker, another page.
  rewrite(play, 'sw.js', (text) => text.replace(old, `${old}-next`));
  rewrite(play, 'index.html', (text) => text.replace('<title>', '<meta name="build" content="next"><title>'));
  // This start is still the old build's, from its copy; the browser finds the new worker.
  const build = () => game.page.evaluate(() => document.querySelector('meta[name=build]')?.content || 'first');
  await game.reload();
  assert.equal(await build(), 'first');
  await game.waitFor(async () => {
    const names = await buildCaches(game);
    return names.length === 1 && names[0] === `${old}-next`;
  }, 'the new build\'s copy in place of the old');
  await game.reload();
  assert.equal(await build(), 'next');
  assert.deepEqual(game.errors, []);
});
