// The desktop game as a child process on its automation console (--headless --script -):
// one line in, one JSON answer out.
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const { root } = require('./server');

class DesktopGame {
  static start(serverOrigin, extra = []) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'lumapip-web-desktop-'));
    const settings = path.join(folder, 'settings.json');
    fs.writeFileSync(settings, JSON.stringify({ serverUrl: serverOrigin }));
    const executable = process.env.LUMAPIP_EXECUTABLE || path.join(root, 'build/lumapip');
    const child = spawn(executable, ['--headless', '--script', '-', '--settings', settings,
      '--data-dir', path.join(folder, 'data'), ...extra], { stdio: ['pipe', 'pipe', 'inherit'], env: { ...process.env, LANGUAGE: 'en' } });
    const game = new DesktopGame();
    game.child = child;
    game.folder = folder;
    game.answers = [];
    game.waiting = [];
    readline.createInterface({ input: child.stdout }).on('line', (line) => {
      const answer = JSON.parse(line);
      const next = game.waiting.shift();
      if (next) next(answer);
    });
    return game;
  }
  ask(line) {
    return new Promise((resolve) => {
      this.waiting.push(resolve);
      this.child.stdin.write(line + '\n');
    });
  }
  async stop() {
    if (this.child.exitCode === null) {
      const ended = new Promise((resolve) => this.child.once('exit', resolve));
      this.child.stdin.end('quit\n');
      await ended;
    }
    fs.rmSync(this.folder, { recursive: true, force: true });
  }
}

module.exports = { DesktopGame };
