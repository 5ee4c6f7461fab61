// Makes the web app's icons (web/icon-192.png, web/icon-512.png) from the game's own emblem,
// the tile back at the top of the menu, as the web build draws it:
//   node tools/make-web-icons.js      (after scripts/build-web.sh; uses tests/web's puppeteer-core)
// The page is served from build-web/play by a small loopback server of this script's own.
'use strict';
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');
const root = path.resolve(__dirname, '..');
const { launch } = require(path.join(root, 'tests/web/lib/browser'));

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((request, response) => {
  const name = path.basename(new URL(request.url, 'http://x').pathname) || 'index.html';
  const file = path.join(root, 'build-web/play', name);
  if (!fs.existsSync(file)) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream',
    'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' });
  fs.createReadStream(file).pipe(response);
});

(async () => {
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  // A large icon is a large frame for the software renderer: give it time.
  const browser = await launch({ protocolTimeout: 600000 });
  try {
    // The large icon is drawn at 192 pixels and enlarged: a whole screen at its own size is
    // more than headless Chromium's software renderer draws (the page gives up).
    for (const [side, drawn] of [[192, 192], [512, 192]]) {
      const page = await browser.newPage();
      // The emblem is 100 of the screen's 720 units wide: a viewport of the screen's size in
      // CSS pixels, at the scale that makes 100 of them `drawn` device pixels.
      await page.setViewport({ width: 720, height: 1280, deviceScaleFactor: drawn / 100 });
      await page.goto(`http://127.0.0.1:${server.address().port}/`, { waitUntil: 'load' });
      await page.waitForFunction(() => window.lumapip);
      const emblem = await page.evaluate(async () => {
        await window.lumapip.ready;
        const shown = async (name) => {
          while (!(await window.lumapip.console('panels'))[name]) await new Promise((r) => setTimeout(r, 100));
        };
        await shown('SignInPanel');
        await window.lumapip.console('press Continue');
        await shown('MenuPanel');
        await window.lumapip.console('frames 2');
        return (await window.lumapip.console('object MenuPanel/Emblem')).rect;
      });
      const out = path.join(root, 'web', `icon-${side}.png`);
      await page.screenshot({ path: out, clip: { x: emblem.x, y: emblem.y, width: emblem.w, height: emblem.h,
        scale: side / drawn } });
      console.log(`make-web-icons: ${path.relative(root, out)}`);
      await page.close();
    }
  } finally {
    await browser.close();
    server.close();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
