// The web app as a phone meets it, in Debian's headless chromium (puppeteer-core, the browser
// tests' kit) against our server on loopback, beside the desktop game:
//   - the bytes a first visit downloads, compressed, counted on the wire by a relay between
//     the browser and the server (so the service worker's own fetches count too);
//   - the time from opening the page to the game's first frame (the menu), with an empty
//     cache (a fresh browser profile each run) and from the service worker (a later visit);
//   - the 8x8 board's frame (TimeChallenge level 10, its clock running): the console's
//     `frames N drawn` (each frame drawn in full) timed in the page and closed by a read-back
//     that waits for the GPU process to finish drawing, at 720x1280 and at the phone's
//     1170x2532, against the same command in the desktop game drawing in software
//     (--headless --render) at 720x1280;
//   - the CPU of every browser process over ten seconds on a still menu.
// Writes a Google Benchmark-shaped JSON for tools/bench-table.py:
//   node bench/web-page-bench.js OUT.json [RUNS]
'use strict';
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const root = path.resolve(__dirname, '..');
const { Postgres, GameServer } = require('../tests/web/lib/server');
const { launch, Game, phone } = require('../tests/web/lib/browser');
const { DesktopGame } = require('../tests/web/lib/desktop');
const { justPlay } = require('../tests/web/lib/play');

const out = process.argv[2] || path.join(root, 'build/bench-web.json');
const runs = Number(process.argv[3] || 5);
const clockTicks = Number(execFileSync('getconf', ['CLK_TCK']).toString());
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
// 720 x 1280 device pixels, the desktop's screen.
const phoneAgent = 'Mozilla/5.0 (Linux; Android 14; Phone) Mobile Chrome';
const desktopSized = { ...phone, width: 360, height: 640, deviceScaleFactor: 2 };

// A relay on a port of its own to the server, counting what the server sends.
async function countingRelay(port) {
  const relay = { received: 0, lastByteAt: Date.now(), sockets: new Set() };
  relay.server = net.createServer((client) => {
    const upstream = net.connect(port, '127.0.0.1');
    relay.sockets.add(client).add(upstream);
    client.pipe(upstream);
    upstream.on('data', (chunk) => {
      relay.received += chunk.length;
      relay.lastByteAt = Date.now();
      client.write(chunk);
    });
    const close = () => { client.destroy(); upstream.destroy(); };
    client.on('error', close).on('close', close);
    upstream.on('error', close).on('end', () => client.end()).on('close', close);
  });
  await new Promise((resolve) => relay.server.listen(0, '127.0.0.1', resolve));
  relay.origin = `http://127.0.0.1:${relay.server.address().port}`;
  relay.close = () => {
    for (const socket of relay.sockets) socket.destroy();
    return new Promise((resolve) => relay.server.close(resolve));
  };
  return relay;
}

async function openInFreshProfile(browser, url, viewport = phone) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.emulate({ viewport, userAgent: phoneAgent });
  const game = new Game(page);
  await game.goto(url);
  return { context, game };
}

// Milliseconds from the start of the page's navigation to the game's first frame.
function firstFrame(game) {
  return game.page.evaluate(() => new Promise((resolve) => {
    const seen = () => {
      const mark = performance.getEntriesByName('lumapip-first-frame')[0];
      if (mark) resolve(mark.startTime);
      else setTimeout(seen, 20);
    };
    seen();
  }));
}

async function quietFor(relay, ms, limitMs = 60000) {
  const deadline = Date.now() + limitMs;
  while (Date.now() - relay.lastByteAt < ms && Date.now() < deadline) await sleep(100);
}

async function download(browser, server) {
  const relay = await countingRelay(server.port);
  try {
    const { context, game } = await openInFreshProfile(browser, relay.origin + '/play/');
    await game.page.evaluate(() => navigator.serviceWorker.ready);
    await justPlay(game);
    await quietFor(relay, 3000);
    const bytes = relay.received;
    await context.close();
    const app = fs.readdirSync(path.join(root, 'build-web/play'))
      .filter((name) => name.endsWith('.gz') || name.endsWith('.png'))
      .reduce((sum, name) => sum + fs.statSync(path.join(root, 'build-web/play', name)).size, 0);
    return { first_visit_MB: bytes / 1e6, app_files_compressed_MB: app / 1e6 };
  } finally {
    await relay.close();
  }
}

// A first visit in a fresh profile, up to the menu with the service worker's copy made; the
// profile and the first frame's time.
async function firstVisit(browser, server) {
  const { context, game } = await openInFreshProfile(browser, server.play);
  const ms = await firstFrame(game);
  await justPlay(game);
  await game.page.evaluate(() => window.lumapip.flushed());
  await game.page.evaluate(async () => {
    const worker = (await navigator.serviceWorker.ready).active;
    while (worker.state !== 'activated') await new Promise((r) => setTimeout(r, 50));
  });
  await game.page.close();
  return { context, ms };
}

// A later visit in the same profile: the first frame's time, null when the game did not draw.
async function laterVisit(context, server, { clearSavedData }) {
  const page = await context.newPage();
  await page.emulate({ viewport: phone, userAgent: phoneAgent });
  if (clearSavedData) {
    const session = await page.createCDPSession();
    await session.send('Storage.clearDataForOrigin', { origin: server.origin, storageTypes: 'indexeddb' });
  }
  return page.goto(server.play, { waitUntil: 'load', timeout: 20000 })
    .then(() => Promise.race([firstFrame(new Game(page)), sleep(20000).then(() => null)]))
    .catch(() => null);
}

async function startTimes(browser, server) {
  const empty = [];
  const fromWorker = [];
  let keptData = true;
  for (let run = 0; run < runs; ++run) {
    let visit = await firstVisit(browser, server);
    empty.push(visit.ms);
    let ms = await laterVisit(visit.context, server, { clearSavedData: !keptData });
    if (ms === null && keptData) {
      // The game did not start on its saved data: time the later visits from the worker's
      // copy without the saved data, and say so.
      keptData = false;
      await visit.context.close();
      visit = await firstVisit(browser, server);
      ms = await laterVisit(visit.context, server, { clearSavedData: true });
    }
    if (ms === null) throw new Error('a later visit did not draw its first frame');
    fromWorker.push(ms);
    await visit.context.close();
  }
  return { empty, fromWorker, keptData };
}

// Milliseconds per frame of `frames N drawn` on TimeChallenge level 10, in the page: on the
// page's thread (the engine and its GL calls, which the GPU process carries out later), and
// until the GPU process has drawn them all (a one-pixel read-back waits for that).
async function browserBoardFrame(browser, server, viewport) {
  const { context, game } = await openInFreshProfile(browser, server.play, viewport);
  await justPlay(game);
  await game.ask('play TimeChallenge 10');
  // The first tap starts the clock.
  await game.tapRect((await game.ask('board')).tiles[0].rect);
  await game.ask('frames 30');
  const thread = [];
  const drawn = [];
  for (let run = 0; run < runs; ++run) {
    const times = await game.page.evaluate(async (count) => {
      const canvas = document.getElementById('canvas');
      const gl = canvas.getContext('webgl') || canvas.getContext('webgl2');
      const pixel = new Uint8Array(4);
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
      const start = performance.now();
      await window.lumapip.console(`frames ${count} drawn`);
      const issued = performance.now();
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
      return { thread: (issued - start) / count, drawn: (performance.now() - start) / count };
    }, 120);
    thread.push(times.thread);
    drawn.push(times.drawn);
  }
  const size = await game.page.evaluate(() => `${document.getElementById('canvas').width}x${document.getElementById('canvas').height}`);
  await context.close();
  return { thread: median(thread), drawn: median(drawn), size };
}

async function desktopBoardFrame(server) {
  const game = DesktopGame.start(server.origin, ['--render']);
  try {
    await game.ask('play TimeChallenge 10');
    await game.ask('tile 0');
    await game.ask('frames 30');
    const times = [];
    for (let run = 0; run < runs; ++run) {
      const start = process.hrtime.bigint();
      await game.ask('frames 120 drawn');
      times.push(Number(process.hrtime.bigint() - start) / 1e6 / 120);
    }
    return median(times);
  } finally {
    await game.stop();
  }
}

// Every process of the browser: its pid and its kind (browser, renderer, gpu-process, …).
function browserProcesses(rootPid) {
  const all = fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name));
  const parent = new Map();
  for (const pid of all) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      parent.set(Number(pid), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch (e) { /* gone */ }
  }
  const tree = [rootPid];
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, ppid] of parent) {
      if (tree.includes(ppid) && !tree.includes(pid)) {
        tree.push(pid);
        grew = true;
      }
    }
  }
  return tree.map((pid) => {
    let kind = 'browser';
    try {
      const type = /--type=([\w-]+)/.exec(fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').replace(/\0/g, ' '));
      if (type) kind = type[1];
    } catch (e) { /* gone */ }
    return { pid, kind };
  });
}

function cpuTicks(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return Number(fields[11]) + Number(fields[12]);
  } catch (e) {
    return 0;
  }
}

async function stillMenuCpu(server) {
  const browser = await launch();
  try {
    const { game } = await openInFreshProfile(browser, server.play);
    await justPlay(game);
    await sleep(4000);
    const processes = browserProcesses(browser.process().pid);
    const before = processes.map((p) => cpuTicks(p.pid));
    const seconds = 10;
    await sleep(seconds * 1000);
    const byKind = {};
    processes.forEach((p, i) => {
      const share = ((cpuTicks(p.pid) - before[i]) / clockTicks / seconds) * 100;
      byKind[p.kind] = (byKind[p.kind] || 0) + share;
    });
    const total = Object.values(byKind).reduce((a, b) => a + b, 0);
    return { total, byKind };
  } finally {
    await browser.close();
  }
}

function entry(name, fields) {
  return { name, run_name: name, run_type: 'iteration', iterations: 1, real_time: 0, time_unit: 'ms', ...fields };
}

(async () => {
  const postgres = Postgres.start();
  let server;
  let browser;
  const results = [];
  try {
    server = await GameServer.start({ postgres });
    browser = await launch();

    const bytes = await download(browser, server);
    console.log(`first visit: ${bytes.first_visit_MB.toFixed(2)} MB on the wire; the app's files ${bytes.app_files_compressed_MB.toFixed(2)} MB compressed`);
    results.push(entry('WebFirstVisitDownload', bytes));

    const starts = await startTimes(browser, server);
    console.log(`first frame, empty cache: ${starts.empty.map((t) => t.toFixed(0)).join(' ')} ms`);
    console.log(`first frame, from the service worker${starts.keptData ? '' : ' (saved data cleared)'}: ${starts.fromWorker.map((t) => t.toFixed(0)).join(' ')} ms`);
    results.push(entry('WebFirstFrameEmptyCache', { real_time: median(starts.empty) }));
    results.push(entry('WebFirstFrameFromServiceWorker', { real_time: median(starts.fromWorker), saved_data_kept: starts.keptData ? 1 : 0 }));

    for (const [name, viewport] of [['720x1280', desktopSized], ['Phone', phone]]) {
      const frame = await browserBoardFrame(browser, server, viewport);
      console.log(`8x8 board frame in the page at ${frame.size}: ${frame.thread.toFixed(2)} ms on the page's thread, ${frame.drawn.toFixed(2)} ms until drawn`);
      results.push(entry(`WebBoardFrame8x8PageThread/${name}`, { real_time: frame.thread, label: frame.size }));
      results.push(entry(`WebBoardFrame8x8/${name}`, { real_time: frame.drawn, label: frame.size }));
    }
    const desktop = await desktopBoardFrame(server);
    console.log(`8x8 board frame, desktop game in software at 720x1280: ${desktop.toFixed(2)} ms`);
    results.push(entry('DesktopBoardFrame8x8InSoftware', { real_time: desktop }));

    await browser.close();
    browser = null;
    const cpu = await stillMenuCpu(server);
    console.log(`still menu, % of a core: ${cpu.total.toFixed(1)} (${Object.entries(cpu.byKind).map(([k, v]) => `${k} ${v.toFixed(1)}`).join(', ')})`);
    results.push(entry('WebStillMenuCpu', { cpu_percent_of_a_core: cpu.total,
      ...Object.fromEntries(Object.entries(cpu.byKind).map(([k, v]) => [`${k}_percent`, v])) }));
  } finally {
    if (browser) await browser.close();
    if (server) await server.stop();
    postgres.stop();
    if (server) fs.rmSync(server.folder, { recursive: true, force: true });
  }
  fs.writeFileSync(out, JSON.stringify({ benchmarks: results }, null, 1) + '\n');
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
