#!/usr/bin/python3
"""Kill loop: plays the real game through its headless console, kills it with SIGKILL at a
random moment, starts it again and checks that nothing it acknowledged was lost and that every
file of the data folder still opens.

    tools/kill-loop.py TRIALS SEED [--game build/lumapip] [--max-seconds 600] [--keep DIR]

Each trial starts the game on the same data folder, first checks what the trials before it
were told (the files open: LumoDb.db passes PRAGMA integrity_check, prefs.json parses, the tree
opens without setting anything aside; every acknowledged write is there), then signs in, writes
with tree-set, buys a boost and wins a board while a timer kills the game at a random moment.
A write counts as acknowledged once the game has answered for it:
  - tree-set: its own answer;
  - the sign-in: the answer of the frames run after it (headless frames start only once the
    tree's writes are on disk), which must show the player signed in;
  - a boost: the "globals" answer that shows its flag on (the flag follows the stored write);
  - a win: the answer of the step after the last tile, which must show the board won.
Prints one line per failure and a last line with the trials and failures; exits 1 when any
trial failed.
Bounded: every answer is awaited at most 30 s, and the loop stops after --max-seconds.
"""

import argparse
import json
import os
import random
import select
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

BOOSTS = {"HintBoost": ("HintInAppStatus", "isHintIncreased"),
          "TimeBoost": ("TimeInAppStatus", "istimeIncrease"),
          "MovesBoost": ("MovesInAppStatus", "ismoveIncrease")}
ANSWER_SECONDS = 30
# Log lines that mean a file was found damaged: a kill must never leave one behind.
DAMAGE_WORDS = ("damaged", "set aside", "set a copy aside", "cannot read", "unreadable", "not one of ours")


class Killed(Exception):
    """The game ended (we killed it) before it answered."""


class Game:
    def __init__(self, exe, data_dir, seed):
        self.process = subprocess.Popen(
            [exe, "--headless", "--data-dir", data_dir, "--seed", str(seed), "--script", "-"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.pending = b""
        self.timer = None

    def ask(self, command):
        try:
            self.process.stdin.write((command + "\n").encode())
            self.process.stdin.flush()
        except (BrokenPipeError, ValueError):
            raise Killed()
        deadline = time.monotonic() + ANSWER_SECONDS
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0:
                raise RuntimeError(f"no answer to {command!r} within {ANSWER_SECONDS} s")
            ready, _, _ = select.select([self.process.stdout], [], [], left)
            if not ready:
                continue
            chunk = os.read(self.process.stdout.fileno(), 65536)
            if not chunk:
                raise Killed()
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return json.loads(line)

    def kill_after(self, seconds):
        self.timer = threading.Timer(seconds, self.process.kill)
        self.timer.start()

    def end(self):
        if self.timer:
            self.timer.cancel()
        self.process.kill()
        self.process.wait()
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            try:
                stream.close()
            except OSError:
                pass


class Acknowledged:
    """What the game confirmed, across all trials."""

    def __init__(self):
        self.tree_sets = {}   # path -> value
        self.player = None    # the signed-in player's id
        self.boosts = set()   # keys under Player/{id}
        self.won = False      # NoTimeLimit level 1 won by the player
        self.counts = {"tree-sets": 0, "sign-ins": 0, "boosts": 0, "wins": 0}


def tree_at(tree, path):
    node = tree
    for key in path.split("/"):
        if not isinstance(node, dict) or key not in node:
            return None
        node = node[key]
    return node


def check_files(data_dir):
    """The files open as they are, before the game touches them again."""
    problems = []
    db = os.path.join(data_dir, "LumoDb.db")
    if os.path.exists(db):
        try:
            with sqlite3.connect(f"file:{db}?mode=ro", uri=True) as connection:
                result = connection.execute("PRAGMA integrity_check").fetchone()[0]
            if result != "ok":
                problems.append(f"LumoDb.db: integrity_check says {result}")
        except sqlite3.Error as error:
            problems.append(f"LumoDb.db does not open: {error}")
    prefs = os.path.join(data_dir, "prefs.json")
    if os.path.exists(prefs):
        try:
            with open(prefs, encoding="utf-8") as file:
                json.load(file)
        except (OSError, ValueError) as error:
            problems.append(f"prefs.json does not parse: {error}")
    return problems


def check_game(game, data_dir, ack):
    """What the restarted game holds against what it acknowledged before."""
    problems = []
    tree = game.ask("tree")
    prefs = game.ask("prefs")
    for line in game.ask("log").get("lines", []):
        if any(word in line for word in DAMAGE_WORDS):
            problems.append(f"the game found damage: {line}")
    for path, value in ack.tree_sets.items():
        if tree_at(tree, path) != value:
            problems.append(f"lost tree-set {path} = {value}: found {tree_at(tree, path)}")
    if ack.player:
        if tree_at(tree, f"Player/{ack.player}/NoTimeLimitMode") is None:
            problems.append(f"lost the records of the signed-in player {ack.player}")
        if prefs.get("USERID") != ack.player:
            problems.append(f"lost the preference USERID {ack.player}: found {prefs.get('USERID')}")
        for key in sorted(ack.boosts):
            if tree_at(tree, f"Player/{ack.player}/{key}") != 1:
                problems.append(f"lost the bought boost {key}")
        if ack.won:
            level = tree_at(tree, f"Player/{ack.player}/NoTimeLimitMode/Level")
            if not isinstance(level, int) or level < 1:
                problems.append(f"lost the win in the tree: Level is {level}")
            with sqlite3.connect(f"file:{os.path.join(data_dir, 'LumoDb.db')}?mode=ro", uri=True) as connection:
                row = connection.execute("SELECT Score FROM NoLimit WHERE Level = 1").fetchone()
            if not row or row[0] <= 0:
                problems.append(f"lost the win in LumoDb.db: {row}")
    return problems


def play(game, rng, trial, ack):
    """The trial's actions, until the timer kills the game (or they run out)."""
    game.ask("step 11")  # past the loading screen
    # Every run signs in again from the sign-in panel, as the same machine account.
    game.ask("signin google Ada ada@example.org")
    game.ask("press GoogleSignIn")
    game.ask("frames 30")
    state = game.ask("globals")
    if state.get("isLogedIn") and state.get("id") and not ack.player:
        ack.player = state["id"]
        ack.counts["sign-ins"] += 1
    for i in range(rng.randint(1, 4)):
        path = f"Kill/t{trial}/w{i}"
        value = {"v": rng.randint(0, 10 ** 6), "text": "é" * rng.randint(0, 50)}
        if game.ask(f"tree-set {path} {json.dumps(value)}").get("set") == path:
            ack.tree_sets[path] = value
            ack.counts["tree-sets"] += 1
    # The boost and the win are kept for the player only while they are signed in.
    if ack.player and game.ask("globals").get("id") == ack.player:
        boost = rng.choice(sorted(BOOSTS))
        key, flag = BOOSTS[boost]
        game.ask("press Shop")
        game.ask(f"press {boost}")
        game.ask("frames 1")
        if game.ask("globals").get(flag):
            ack.boosts.add(key)
            ack.counts["boosts"] += 1
        game.ask("press Back")
        if game.ask("play NoTimeLimit 1").get("scene") == "GameScene":
            board = game.ask("board")
            by_picture = {}
            for tile in board.get("tiles", []):
                by_picture.setdefault(tile["instanceId"], []).append(tile["index"])
            for tiles in by_picture.values():
                for index in tiles:
                    game.ask(f"tile {index}")
            game.ask("step 1")
            if game.ask("board").get("matchesAchieved") == board.get("targetMatch"):
                ack.won = True
                ack.counts["wins"] += 1
    for i in range(10000):  # keep writing until the kill
        path, value = f"Kill/t{trial}/more{i}", rng.randint(0, 100)
        if game.ask(f"tree-set {path} {value}").get("set") == path:
            ack.tree_sets[path] = value
            ack.counts["tree-sets"] += 1


def main():
    parser = argparse.ArgumentParser(description="SIGKILL the game at random moments and check what it kept.")
    parser.add_argument("trials", type=int)
    parser.add_argument("seed", type=int)
    parser.add_argument("--game", default=os.path.join(os.path.dirname(__file__), "..", "build", "lumapip"))
    parser.add_argument("--max-seconds", type=float, default=600)
    parser.add_argument("--keep", help="use this data folder and keep it (default: a temporary one, removed)")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    data_dir = args.keep or tempfile.mkdtemp(prefix="lumapip-kill-loop-")
    os.makedirs(data_dir, exist_ok=True)
    ack = Acknowledged()
    start = time.monotonic()
    passed = failed = 0
    try:
        for trial in range(args.trials + 1):  # the last round only checks
            if time.monotonic() - start > args.max_seconds:
                print(f"stopped after {args.max_seconds:.0f} s, before trial {trial}")
                break
            problems = check_files(data_dir)
            game = Game(args.game, data_dir, rng.randint(1, 10 ** 6))
            try:
                problems += check_game(game, data_dir, ack)
                if trial > 0:
                    if problems:
                        failed += 1
                        for problem in problems:
                            print(f"trial {trial - 1}: {problem}")
                    else:
                        passed += 1
                if trial == args.trials:
                    break
                # Most kills land within the trial's first second, where the writes are.
                game.kill_after(rng.uniform(0, 1.5))
                try:
                    play(game, rng, trial, ack)
                except Killed:
                    pass
            finally:
                game.end()
    finally:
        if not args.keep:
            shutil.rmtree(data_dir, ignore_errors=True)
    seconds = time.monotonic() - start
    counts = ", ".join(f"{count} {what}" for what, count in ack.counts.items())
    print(f"kill loop: {passed + failed} trials, {failed} failed, {seconds:.1f} s (seed {args.seed}); "
          f"acknowledged: {counts}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
