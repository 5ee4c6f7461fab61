#!/usr/bin/env python3
"""Writes and streams through a database failover (run by scripts/cluster.sh --failover-test).

    failover-check.py --clients 20 --seconds 50 --killed-at FILE URL [URL...]

Each client writes its own counter (/Failover/c<i> = 1, 2, 3, ...) through the servers in
turn, one write at a time, trying a refused write again with the same count; a stream on every
server listens to /Failover, reopening whenever it ends. Someone else kills the primary and
writes the moment into FILE. At the end the check reads every counter back and fails when:
- a counter is below the last count answered for it (an answered write was lost);
- a stream told a client's counts other than rising one by one from where its latest put
  left it (an event repeated, reordered or missed);
- a stream did not open again with a fresh put after the kill.
It prints the longest time after the kill with no write answered (the failover as the clients
saw it) and fails when that is over 30 s.
"""

import argparse
import http.client
import json
import sys
import threading
import time
import urllib.parse


def split(url):
    parts = urllib.parse.urlsplit(url)
    return parts.hostname, parts.port


def put(url, path, value, timeout=5.0):
    host, port = split(url)
    connection = http.client.HTTPConnection(host, port, timeout=timeout)
    try:
        connection.request("PUT", path + "?print=silent", json.dumps(value),
                           {"Content-Type": "application/json"})
        return connection.getresponse().status
    except (OSError, http.client.HTTPException):
        return 0
    finally:
        connection.close()


def get(url, path):
    host, port = split(url)
    connection = http.client.HTTPConnection(host, port, timeout=10)
    try:
        connection.request("GET", path)
        response = connection.getresponse()
        return response.status, json.loads(response.read() or b"null")
    finally:
        connection.close()


class Writer(threading.Thread):
    def __init__(self, index, urls, until):
        super().__init__(daemon=True)
        self.index, self.urls, self.until = index, urls, until
        self.answered = 0            # the last count answered 200
        self.answer_times = []       # when each answer came
        self.refusals = 0

    def run(self):
        count, turn = 1, self.index
        while time.time() < self.until:
            url = self.urls[turn % len(self.urls)]
            turn += 1
            if put(url, "/Failover/c%d.json" % self.index, count) == 204:
                self.answered = count
                self.answer_times.append(time.time())
                count += 1
            else:
                self.refusals += 1
                time.sleep(0.05)


class Listener(threading.Thread):
    """One server's stream, reopened whenever it ends; checks each connection's events."""

    def __init__(self, url, until):
        super().__init__(daemon=True)
        self.url, self.until = url, until
        self.opens = []              # when each fresh first put came
        self.faults = []
        self.events = 0

    def run(self):
        host, port = split(self.url)
        while time.time() < self.until + 5:
            try:
                connection = http.client.HTTPConnection(host, port, timeout=40)
                connection.request("GET", "/Failover.json", headers={"Accept": "text/event-stream"})
                response = connection.getresponse()
                if response.status != 200:
                    time.sleep(0.2)
                    continue
                self.read(response)
            except (OSError, http.client.HTTPException):
                time.sleep(0.2)

    def read(self, response):
        latest = None  # each client's count as this connection last told it
        name = None
        while time.time() < self.until + 5:
            line = response.readline()
            if not line:
                return
            line = line.decode().rstrip("\n")
            if line.startswith("event: "):
                name = line[7:]
            elif line.startswith("data: ") and name in ("put", "patch"):
                self.events += 1
                body = json.loads(line[6:])
                if body["path"] == "/":
                    if latest is not None:
                        self.faults.append("a put of the whole place in the middle of a stream")
                    data = body["data"] or {}
                    latest = {key: value for key, value in data.items()}
                    self.opens.append(time.time())
                    continue
                if latest is None:
                    self.faults.append("a change before the first put")
                    continue
                key = body["path"].strip("/")
                before = latest.get(key, 0)
                if body["data"] != before + 1:
                    self.faults.append("%s went from %s to %s" % (key, before, body["data"]))
                latest[key] = body["data"]
            elif line.startswith("data: ") and name == "cancel":
                return


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--clients", type=int, default=20)
    parser.add_argument("--seconds", type=float, default=50)
    parser.add_argument("--killed-at", required=True)
    parser.add_argument("urls", nargs="+")
    options = parser.parse_args()

    until = time.time() + options.seconds
    listeners = [Listener(url, until) for url in options.urls]
    for listener in listeners:
        listener.start()
    time.sleep(1)
    writers = [Writer(i, options.urls, until) for i in range(options.clients)]
    for writer in writers:
        writer.start()
    for writer in writers:
        writer.join()
    time.sleep(2)

    failures = []
    try:
        killed = float(open(options.killed_at).read())
    except (OSError, ValueError):
        failures.append("the primary was not killed")
        killed = until
    status, stored = None, None
    for url in options.urls:
        try:
            status, stored = get(url, "/Failover.json")
            if status == 200:
                break
        except (OSError, http.client.HTTPException, ValueError):
            continue
    if status != 200:
        failures.append("no server answers a read after the failover")
        stored = {}
    stored = stored or {}
    lost = [w.index for w in writers if stored.get("c%d" % w.index, 0) < w.answered]
    if lost:
        failures.append("answered writes lost for clients %s" % lost)
    answers = sorted(t for w in writers for t in w.answer_times)
    before = [t for t in answers if t < killed]
    after = [t for t in answers if t >= killed]
    # Writes in flight at the kill may still be answered just after it: the failover is the
    # longest stretch after the kill with no answer at all.
    gap = None
    if after:
        gap = max(b - a for a, b in zip([killed] + after, after))
    if gap is None or gap > 30:
        failures.append("writes were not answered again within 30 s of the kill")
    for listener in listeners:
        failures += ["%s: %s" % (listener.url, fault) for fault in listener.faults[:5]]
        if not any(opened > killed for opened in listener.opens):
            failures.append("%s: the stream did not open again after the kill" % listener.url)

    summary = {
        "writes answered": len(answers),
        "answered before the kill": len(before),
        "answered after the kill": len(after),
        "longest time without an answer after the kill (s)": round(gap, 2) if gap is not None else None,
        "refused or failed attempts": sum(w.refusals for w in writers),
        "events per stream": [listener.events for listener in listeners],
        "stream opens per stream": [len(listener.opens) for listener in listeners],
    }
    print("failover-check: " + json.dumps(summary))
    for failure in failures:
        print("failover-check: FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
