// A lumapip-server of a test's own, serving the web app at /play/, over a PostgreSQL cluster
// made in a temporary folder. Both are stopped by their pids.
'use strict';
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '../../..');
const pgBin = '/usr/lib/postgresql/15/bin';
const isRoot = process.getuid && process.getuid() === 0;

// PostgreSQL refuses to run as root: as root its commands run as the postgres user.
function asOwner(command, args, options = {}) {
  const [file, list] = isRoot ? ['runuser', ['-u', 'postgres', '--', command, ...args]] : [command, args];
  return execFileSync(file, list, { stdio: 'pipe', ...options });
}

class Postgres {
  static start() {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'lumapip-web-pg-'));
    if (isRoot) execFileSync('chown', ['postgres', folder]);
    const cluster = path.join(folder, 'cluster');
    asOwner(`${pgBin}/initdb`, ['-D', cluster, '-U', 'lumapip', '--auth=trust', '--encoding=UTF8', '--locale=C']);
    const port = String(20000 + Math.floor(Math.random() * 20000));
    asOwner(`${pgBin}/pg_ctl`, ['-w', '-D', cluster, '-l', path.join(folder, 'postgres.log'), '-o',
      `-p ${port} -k ${folder} -c listen_addresses=''`, 'start']);
    const pid = Number(fs.readFileSync(path.join(cluster, 'postmaster.pid'), 'utf8').split('\n')[0]);
    return Object.assign(new Postgres(), { folder, port, pid,
      connection: `host=${folder} port=${port} user=lumapip dbname=postgres` });
  }
  stop() {
    try { process.kill(this.pid, 'SIGINT'); } catch (e) { /* already gone */ }
    for (let i = 0; i < 100 && alive(this.pid); ++i) execFileSync('sleep', ['0.1']);
    fs.rmSync(this.folder, { recursive: true, force: true });
  }
}

function alive(pid) {
  try { process.kill(pid, 0); return true; } catch (e) { return false; }
}

// The server on a port of its own choosing, in a temporary folder (its keys and log) that its
// stop removes; stop({ keep: true }) and again() restart it on the same port and folder. It
// serves the web app of build-web/play, or of the folder `play`.
class GameServer {
  static async start({ postgres, port = 0, data, play = process.env.LUMAPIP_PLAY || path.join(root, 'build-web/play') }) {
    const folder = data || fs.mkdtempSync(path.join(os.tmpdir(), 'lumapip-web-server-'));
    fs.mkdirSync(path.join(folder, 'keys'), { recursive: true });
    const executable = process.env.LUMAPIP_SERVER || path.join(root, 'build/lumapip-server');
    const child = spawn(executable, ['--port', String(port), '--postgres', postgres.connection,
      '--rules', path.join(root, 'server/rules.json'), '--keys', path.join(folder, 'keys'),
      '--play', play, '--dev-identity-provider',
      '--log', path.join(folder, 'server.log')], { stdio: ['ignore', 'pipe', 'pipe'] });
    const address = await new Promise((resolve, reject) => {
      let seen = '';
      const timer = setTimeout(() => reject(new Error('the server did not start: ' + seen)), 60000);
      const read = (chunk) => {
        seen += chunk;
        const listening = /listening on ([\d.]+):(\d+)/.exec(seen);
        if (listening) {
          clearTimeout(timer);
          resolve({ host: listening[1], port: Number(listening[2]) });
        }
      };
      child.stdout.on('data', read);
      child.stderr.on('data', read);
      child.on('exit', (code) => reject(new Error(`the server ended (${code}): ${seen}`)));
    });
    const server = new GameServer();
    return Object.assign(server, { postgres, playFolder: play, child, folder, port: address.port,
      origin: `http://127.0.0.1:${address.port}`, play: `http://127.0.0.1:${address.port}/play/` });
  }
  /// What the server holds at PATH of the tree, read as the player NAME signed in through the
  /// development identity provider (the rules show a player's records to that player alone).
  /// One sign-in serves every read: the server limits sign-ins per account.
  async read(treePath, name, email) {
    const post = async (where, body) => (await fetch(this.origin + where, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) })).json();
    this.sessions = this.sessions || new Map();
    if (!this.sessions.has(email)) {
      const issued = await post('/dev-idp/google/token', { name, email });
      const session = await post('/auth/v1/signIn', { provider: 'google', token: issued.token });
      if (!session.idToken) throw new Error(`${name} cannot sign in at the server: ${JSON.stringify(session)}`);
      this.sessions.set(email, session.idToken);
    }
    const answer = await fetch(`${this.origin}/${treePath}.json`,
      { headers: { Authorization: `Bearer ${this.sessions.get(email)}` } });
    return answer.ok ? answer.json() : null;
  }

  async stop({ keep = false } = {}) {
    if (this.child.exitCode === null) {
      const ended = new Promise((resolve) => this.child.once('exit', resolve));
      this.child.kill('SIGTERM');
      await ended;
    }
    if (!keep) fs.rmSync(this.folder, { recursive: true, force: true });
  }

  /// This server started again, after stop({ keep: true }).
  again() {
    return GameServer.start({ postgres: this.postgres, port: this.port, data: this.folder, play: this.playFolder });
  }
}

module.exports = { Postgres, GameServer, root };
