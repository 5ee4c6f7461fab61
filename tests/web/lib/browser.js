// Debian's chromium, headless, as a phone: 390 x 844 CSS pixels at 3 device pixels each, with
// touch. The game in a page is driven through window.lumapip.console, and its buttons and
// tiles are pressed by taps on the canvas where the game draws them.
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
// A test's screenshots go to build/web-screenshots, so a run leaves the checkout as it was;
// LUMAPIP_WEB_SCREENSHOTS=docs/screenshots refreshes the copies the docs show.
const testScreenshots = path.resolve(
  process.env.LUMAPIP_WEB_SCREENSHOTS || path.join(__dirname, '../../../build/web-screenshots'));
const screenWidth = 720;
const screenHeight = 1280;

function chromiumPath() {
  if (process.env.LUMAPIP_CHROMIUM) return process.env.LUMAPIP_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch (e) { /* not this one */ }
  }
  throw new Error('no chromium on PATH: install Debian\'s chromium or set LUMAPIP_CHROMIUM');
}

async function launch({ protocolTimeout = 180000 } = {}) {
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required'];
  // The sandbox needs user namespaces, which root in a container does not have.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: chromiumPath(), headless: 'new', args, protocolTimeout });
}

class Game {
  constructor(page) {
    this.page = page;
    this.errors = [];
    page.on('pageerror', (error) => this.errors.push(error.message));
    page.on('console', (message) => {
      if (process.env.LUMAPIP_WEB_VERBOSE) console.log(`page ${message.type()}: ${message.text()}`);
    });
  }

  static async open(browser, url, { context } = {}) {
    const page = await (context || browser).newPage();
    await page.emulate({ viewport: phone, userAgent: 'Mozilla/5.0 (Linux; Android 14; Phone) Mobile Chrome' });
    const game = new Game(page);
    await game.goto(url);
    return game;
  }

  async goto(url) {
    await this.page.goto(url, { waitUntil: 'load', timeout: 120000 });
    await this.ready();
  }

  // No wait for IndexedDB first: what a console answer reported is kept already.
  async reload() {
    await this.page.reload({ waitUntil: 'load', timeout: 120000 });
    await this.ready();
  }

  async ready() {
    await this.page.waitForFunction(() => window.lumapip, { timeout: 120000 });
    await this.page.evaluate(() => window.lumapip.ready);
  }

  /// The console's answer to one line, as the desktop console gives it.
  ask(line) {
    if (process.env.LUMAPIP_WEB_VERBOSE) console.log(`ask: ${line}`);
    return this.page.evaluate((text) => window.lumapip.console(text), line);
  }

  /// Where the game's screen point lands on the page: the canvas keeps the game's aspect,
  /// centred, as the game draws it.
  async pagePoint(x, y) {
    const box = await this.page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height };
    });
    const scale = Math.min(box.width / screenWidth, box.height / screenHeight);
    return {
      x: box.left + (box.width - screenWidth * scale) / 2 + x * scale,
      y: box.top + (box.height - screenHeight * scale) / 2 + y * scale,
    };
  }

  async tapRect(rect) {
    const point = await this.pagePoint(rect.x + rect.w / 2, rect.y + rect.h / 2);
    await this.page.touchscreen.tap(point.x, point.y);
    // The press is taken in the next frame; two frames of the browser see it done.
    await this.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  }

  /// Taps the active object of that name where it is drawn.
  async tap(name) {
    const object = await this.ask(`object ${name}`);
    if (object.error) throw new Error(`no ${name} to tap: ${object.error}`);
    await this.tapRect(object.rect);
  }

  async waitFor(test, what, seconds = 90) {
    const deadline = Date.now() + seconds * 1000;
    for (;;) {
      const value = await test();
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`waited ${seconds} s for ${what}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  async screenshot(name, folder = testScreenshots) {
    fs.mkdirSync(folder, { recursive: true });
    await this.page.screenshot({ path: path.join(folder, `web-${name}.png`) });
  }
}

module.exports = { launch, Game, phone };
