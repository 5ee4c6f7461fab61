#!/usr/bin/python3
"""Chaos run: several headless games, two devices per player, play against two servers that
share one PostgreSQL, each game behind a fault proxy (tools/faultproxy.py) that is also its
load balancer, while faults come and go: a game's link drops, loses only the answers, is
delayed, refused, cut or reset; a player's two devices are partitioned from each other's
server; a server is killed and started again; PostgreSQL restarts. Then the network heals,
the outboxes drain, and every acknowledged win is checked against the servers' tree:

  - lost:  a win whose level is above the record's Level or whose star mark is missing;
  - mixed: a leaderboard entry whose Level or Score differs from the player's record, or a
           record Score that no acknowledged win of that player and mode had;
  - stars removed: a mark the tree showed for the player earlier that is gone later;
  - slow answers: console answers that took more than a second.

    tools/chaos.py [--seconds 120] [--games 6] [--seed N] [--build build] [--keep DIR]

A win counts as acknowledged once the game answered the step after its last tile with the
board won (headless frames start only once the tree's writes are on the device's disk).
Prints the figures and exits 1 when anything was lost, mixed or removed, or an answer was slow.
Bounded: every answer is awaited at most 30 s; the drain at the end at most 120 s.
"""

import argparse
import json
import os
import random
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from faultproxy import FaultProxy  # noqa: E402

PG_BIN = "/usr/lib/postgresql/15/bin"
MODES = {"NoTimeLimit": "NoTimeLimitMode", "TimeChallenge": "TimeLimitMode", "LimitedTries": "LimitedMovesMode"}
ANSWER_SECONDS = 30
SLOW_SECONDS = 1.0


def as_postgres():
    return ["runuser", "-u", "postgres", "--"] if os.geteuid() == 0 else []


class Postgres:
    def __init__(self, folder):
        self.folder = folder
        self.port = random.randint(20000, 40000)
        os.makedirs(folder)
        if os.geteuid() == 0:
            shutil.chown(folder, "postgres")
        subprocess.run(as_postgres() + [f"{PG_BIN}/initdb", "-D", folder, "-U", "lumapip", "--auth=trust",
                                        "--encoding=UTF8", "--locale=C"], check=True, stdout=subprocess.DEVNULL)
        self.start()

    def connection(self):
        return f"host={self.folder} port={self.port} user=lumapip dbname=postgres"

    def start(self):
        subprocess.run(as_postgres() + [f"{PG_BIN}/pg_ctl", "-w", "-D", self.folder, "-l",
                                        os.path.join(self.folder, "log"), "-o",
                                        f"-p {self.port} -k {self.folder} -c listen_addresses=''", "start"],
                       check=True, stdout=subprocess.DEVNULL)

    def restart(self):
        subprocess.run(as_postgres() + [f"{PG_BIN}/pg_ctl", "-w", "-D", self.folder, "-m", "immediate", "stop"],
                       stdout=subprocess.DEVNULL)
        self.start()

    def stop(self):
        with open(os.path.join(self.folder, "postmaster.pid")) as pid_file:
            os.kill(int(pid_file.readline()), signal.SIGINT)


class Server:
    def __init__(self, exe, postgres, root, name):
        self.exe, self.postgres, self.root, self.name = exe, postgres, root, name
        self.port = 0
        self.process = None
        self.start()

    def start(self):
        self.process = subprocess.Popen(
            [self.exe, "--port", str(self.port), "--postgres", self.postgres.connection(), "--rules",
             os.path.join(self.root, "rules.json"), "--keys", os.path.join(self.root, "keys"),
             "--storage-root", os.path.join(self.root, "storage"), "--dev-identity-provider",
             "--log", os.path.join(self.root, self.name + ".log")],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        line = self.process.stdout.readline().decode()  # "lumapip-server listening on ADDRESS:PORT"
        if "listening" not in line:
            raise RuntimeError(f"server {self.name} did not start: {line!r}")
        self.port = int(line.strip().rsplit(":", 1)[1])
        # Whatever else it prints is read away, so that a full pipe never stops it.
        threading.Thread(target=self.process.stdout.read, daemon=True).start()

    def kill(self):
        self.process.kill()
        self.process.wait()

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=20)


class Game:
    def __init__(self, exe, folder, settings, seed):
        self.name = os.path.basename(folder)
        self.process = subprocess.Popen(
            [exe, "--headless", "--data-dir", folder, "--settings", settings, "--seed", str(seed), "--script", "-"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.pending = b""
        self.slowest = 0.0
        self.slow = 0
        self.slow_commands = []
        self.answers = 0

    def ask(self, command):
        began = time.monotonic()
        self.process.stdin.write((command + "\n").encode())
        self.process.stdin.flush()
        while b"\n" not in self.pending:
            left = began + ANSWER_SECONDS - time.monotonic()
            if left <= 0:
                raise RuntimeError(f"no answer to {command!r} within {ANSWER_SECONDS} s")
            ready, _, _ = select.select([self.process.stdout], [], [], left)
            if ready:
                chunk = os.read(self.process.stdout.fileno(), 65536)
                if not chunk:
                    raise RuntimeError(f"the game ended before answering {command!r}")
                self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        took = time.monotonic() - began
        self.answers += 1
        self.slowest = max(self.slowest, took)
        if took > SLOW_SECONDS:
            self.slow += 1
            # When and where, to find it in that game's lumapip.log of a kept run.
            began_at = time.strftime("%H:%M:%S", time.gmtime(time.time() - took))
            self.slow_commands.append((round(took, 3), command, began_at, self.name))
        return json.loads(line)

    def sign_in(self, name, email):
        for _ in range(120):
            panels = self.ask("panels")
            if panels.get("SignInPanel") or panels.get("MenuPanel"):
                break
            self.ask("frames 10")
        if self.ask("panels").get("SignInPanel"):
            self.ask(f"signin google {name} {email}")
            self.ask("press GoogleSignIn")
        for _ in range(100):
            if self.ask("globals").get("id"):
                break
            self.ask("frames 6")
        self.ask("frames 30")
        return self.ask("globals").get("id", "")

    def win(self, mode, level):
        """The board's score when it was won (and so acknowledged), else None."""
        if self.ask(f"play {mode} {level}").get("scene") != "GameScene":
            return None
        board = self.ask("board")
        by_picture = {}
        for tile in board.get("tiles", []):
            by_picture.setdefault(tile["instanceId"], []).append(tile["index"])
        for tiles in by_picture.values():
            for index in tiles:
                self.ask(f"tile {index}")
        self.ask("step 1")
        won = self.ask("board").get("matchesAchieved") == board.get("targetMatch")
        score = self.ask("globals").get("levelScore")
        self.ask("press Close")
        self.ask("press Home")
        self.ask("frames 30")
        return score if won else None

    def quit(self):
        try:
            self.ask("quit")
        except RuntimeError:
            pass
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()


def http(method, url, body=None, token=None):
    request = urllib.request.Request(url, method=method, data=None if body is None else json.dumps(body).encode())
    if token:
        request.add_header("Authorization", "Bearer " + token)
    with urllib.request.urlopen(request, timeout=10) as answer:
        return json.loads(answer.read())


def token_for(base, name, email):
    provider = http("POST", base + "/dev-idp/google/token", {"name": name, "email": email})["token"]
    return http("POST", base + "/auth/v1/signIn", {"provider": "google", "token": provider})["idToken"]


def main():
    parser = argparse.ArgumentParser(description="Games, two servers and a bad network; then check every win.")
    parser.add_argument("--seconds", type=float, default=120)
    parser.add_argument("--games", type=int, default=6)
    parser.add_argument("--seed", type=int, default=int(time.time()))
    parser.add_argument("--build", default="build")
    parser.add_argument("--keep", help="keep the run's folder here")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    root = tempfile.mkdtemp(prefix="lumapip-chaos-")
    os.chmod(root, 0o755)
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    shutil.copy(os.path.join(source, "server", "rules.json"), os.path.join(root, "rules.json"))
    pictures = os.path.join(root, "storage", "lumapip-pictures", "Images")
    shutil.copytree(os.path.join(args.build, "StreamingAssets", "Images"), pictures)
    os.makedirs(os.path.join(root, "keys"))
    print(f"chaos: seed {args.seed}, {args.games} games, {args.seconds:.0f} s, in {root}", flush=True)

    postgres = Postgres(os.path.join(root, "postgres"))
    servers, proxies, games = [], [], []
    figures = {"faults": 0, "server kills": 0, "postgres restarts": 0, "partitions": 0}
    try:
        servers = [Server(os.path.join(args.build, "lumapip-server"), postgres, root, name) for name in ("a", "b")]
        players = []
        for i in range(args.games):
            order = [servers[i % 2].port, servers[1 - i % 2].port]
            proxies.append(FaultProxy(order))
            folder = os.path.join(root, f"game{i}")
            os.makedirs(folder)
            settings = os.path.join(root, f"settings{i}.json")
            with open(settings, "w") as file:
                json.dump({"serverUrl": proxies[-1].base()}, file)
            games.append(Game(os.path.join(args.build, "lumapip"), folder, settings, args.seed + i))
            player = i // 2  # two devices per player
            players.append((f"Player{player}", f"player{player}@example.org"))
        uids = [game.sign_in(*players[i]) for i, game in enumerate(games)]
        if not all(uids):
            raise RuntimeError(f"not every game signed in: {uids}")

        acknowledged = []  # (uid, mode, level, score)
        lock = threading.Lock()
        stop_at = time.monotonic() + args.seconds
        errors = []

        def play(index):
            game_rng = random.Random(args.seed * 100 + index)
            try:
                while time.monotonic() < stop_at:
                    mode = game_rng.choice(sorted(MODES))
                    level = game_rng.randint(1, 10)
                    score = games[index].win(mode, level)
                    if score is not None:
                        with lock:
                            acknowledged.append((uids[index], mode, level, score))
            except Exception as error:  # a game that stops answering is a finding, not a crash
                errors.append(f"game {index}: {error}")

        def faults():
            while time.monotonic() < stop_at - 5:
                time.sleep(rng.uniform(0.5, 2.0))
                kind = rng.choice(["proxy", "proxy", "proxy", "partition", "cut", "server", "postgres"])
                if kind == "proxy":
                    proxy = rng.choice(proxies)
                    proxy.set_fault(rng.choice(["drop", "drop_answers", "delay", "refuse"]), rng.uniform(0.05, 0.8))
                    figures["faults"] += 1
                    threading.Timer(rng.uniform(1, 8), proxy.set_fault, args=("none",)).start()
                elif kind == "partition":
                    # One player's first device loses its link while the second plays on.
                    proxy = proxies[2 * rng.randrange(len(proxies) // 2)]
                    proxy.set_fault("drop")
                    proxy.cut_all(reset=True)
                    figures["partitions"] += 1
                    threading.Timer(rng.uniform(5, 15), proxy.set_fault, args=("none",)).start()
                elif kind == "cut":
                    rng.choice(proxies).cut_all(reset=rng.random() < 0.5)
                    figures["faults"] += 1
                elif kind == "server" and figures["server kills"] < args.seconds / 30:
                    server = rng.choice(servers)
                    server.kill()
                    figures["server kills"] += 1
                    time.sleep(rng.uniform(1, 5))
                    server.start()
                elif kind == "postgres" and figures["postgres restarts"] < max(1, args.seconds / 120):
                    postgres.restart()
                    figures["postgres restarts"] += 1

        tokens = {}
        seen_marks = {}  # (uid, mode) -> the marks the tree showed last
        removed = []

        def read(path, uid):
            for server in servers:
                try:
                    return http("GET", f"http://127.0.0.1:{server.port}/{path}.json", token=tokens[uid]) or {}
                except Exception:  # that server is down, or PostgreSQL restarts: ask the other
                    continue
            return None

        def watch_stars():
            while time.monotonic() < stop_at:
                time.sleep(2)
                for uid in sorted(set(uids)):
                    for mode, node in MODES.items():
                        record = read(f"Player/{uid}/{node}", uid)
                        if record is None:
                            continue
                        marks = {i for i, c in enumerate(record.get("StarStatus", "")) if c != "|"}
                        before = seen_marks.get((uid, mode), set())
                        if before - marks:
                            removed.append((uid, mode, sorted(before - marks)))
                        seen_marks[(uid, mode)] = marks | before

        base = f"http://127.0.0.1:{servers[0].port}"
        for i, uid in enumerate(uids):
            tokens.setdefault(uid, token_for(base, *players[i]))
        threads = [threading.Thread(target=play, args=(i,)) for i in range(len(games))]
        threads.append(threading.Thread(target=faults))
        threads.append(threading.Thread(target=watch_stars))
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()

        # Heal and drain: every win reaches the tree, or the check below says what is missing.
        for proxy in proxies:
            proxy.set_fault("none")
        for server in servers:
            if server.process.poll() is not None:
                server.start()
        def problems():
            found = {"lost": [], "mixed": [], "stars removed": list(removed)}
            for uid in sorted(set(uids)):
                for mode, node in MODES.items():
                    wins = [w for w in acknowledged if w[0] == uid and w[1] == mode]
                    record = http("GET", f"{base}/Player/{uid}/{node}.json", token=tokens[uid]) or {}
                    entry = http("GET", f"{base}/LeaderBoard/{node}/{uid}.json", token=tokens[uid]) or {}
                    stars = record.get("StarStatus", "")
                    for _, _, level, score in wins:
                        if record.get("Level", 0) < level or len(stars) < level or stars[level - 1] == "|":
                            found["lost"].append((uid, mode, level, score))
                    if wins and (entry.get("Level") != record.get("Level") or entry.get("Score") != record.get("Score")
                                 or record.get("Score") not in {w[3] for w in wins}):
                        found["mixed"].append((uid, mode, record, entry))
            return found

        deadline = time.monotonic() + 120
        while True:
            for game in games:
                game.ask("step 0.5")
            found = problems()
            if not any(found.values()) or time.monotonic() > deadline:
                break
            time.sleep(1)
        slowest = max(game.slowest for game in games)
        slow = sum(game.slow for game in games)
        answers = sum(game.answers for game in games)
        print(f"chaos: {len(acknowledged)} acknowledged wins, {len(found['lost'])} lost, {len(found['mixed'])} mixed, "
              f"{len(found['stars removed'])} stars removed", flush=True)
        print(f"chaos: {answers} console answers, {slow} over {SLOW_SECONDS:.0f} s, slowest {slowest:.3f} s", flush=True)
        print("chaos: " + ", ".join(f"{value} {name}" for name, value in figures.items()), flush=True)
        for name, items in found.items():
            for item in items[:10]:
                print(f"chaos: {name}: {item}", flush=True)
        for took, command, began, name in sorted((c for game in games for c in game.slow_commands), reverse=True)[:10]:
            print(f"chaos: slow answer: {command!r} {took} s, {name} at {began} UTC", flush=True)
        for error in errors:
            print(f"chaos: {error}", flush=True)
        failed = any(found.values()) or slow > 0 or errors or not acknowledged
        return 1 if failed else 0
    finally:
        for game in games:
            game.quit()
        for proxy in proxies:
            proxy.close()
        for server in servers:
            if server.process and server.process.poll() is None:
                server.stop()
        postgres.stop()
        if args.keep:
            shutil.copytree(root, args.keep, dirs_exist_ok=True, ignore=shutil.ignore_patterns("postgres"))
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
