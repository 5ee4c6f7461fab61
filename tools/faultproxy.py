"""A TCP proxy on loopback that plays a bad network between a game and its servers, for
tools/chaos.py: it passes bytes through, drops them all ("drop"), drops only the servers'
answers ("drop_answers": the request arrives, its answer never does), delays each chunk
("delay"), or resets new connections ("refuse"); cut_all() ends every open connection with a
FIN or an RST. A new connection goes to the first of its targets that accepts it, so one proxy
in front of two servers is also the load balancer that moves a game to the living one.
Each connection is pumped by a thread of its own; close() ends them all.
"""

import select
import socket
import struct
import threading
import time

FAULTS = ("none", "drop", "drop_answers", "delay", "refuse")


def _reset(sock):
    try:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except OSError:
        pass
    sock.close()


class FaultProxy:
    def __init__(self, targets):
        self.targets = list(targets)  # ports on 127.0.0.1, tried in order
        self.fault = "none"
        self.delay = 0.0
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(64)
        self.port = self.listener.getsockname()[1]
        self.stopping = False
        self.lock = threading.Lock()
        self.connections = []  # [client, upstream, end] with end None, "cut" or "reset"
        self.threads = [threading.Thread(target=self._accept, daemon=True)]
        self.threads[0].start()

    def base(self):
        return f"http://127.0.0.1:{self.port}"

    def set_fault(self, fault, delay=0.0):
        assert fault in FAULTS, fault
        self.delay = delay
        self.fault = fault

    def cut_all(self, reset=False):
        with self.lock:
            for connection in self.connections:
                connection[2] = "reset" if reset else "cut"

    def close(self):
        self.stopping = True
        for thread in self.threads:
            thread.join(timeout=2)
        self.listener.close()

    def _upstream(self):
        for port in self.targets:
            sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            sock.settimeout(1.0)
            try:
                sock.connect(("127.0.0.1", port))
                sock.settimeout(None)
                sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                return sock
            except OSError:
                sock.close()
        return None

    def _accept(self):
        while not self.stopping:
            ready, _, _ = select.select([self.listener], [], [], 0.05)
            if not ready:
                continue
            try:
                client, _ = self.listener.accept()
            except OSError:
                continue
            upstream = None if self.fault == "refuse" else self._upstream()
            if upstream is None:
                _reset(client)  # refused, or no server answers: the game sees a reset
                continue
            client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            connection = [client, upstream, None]
            with self.lock:
                self.connections = [c for c in self.connections if c[0].fileno() >= 0]
                self.connections.append(connection)
            thread = threading.Thread(target=self._pump, args=(connection,), daemon=True)
            thread.start()
            self.threads.append(thread)

    def _pump(self, connection):
        client, upstream, _ = connection
        ends = {client: upstream, upstream: client}
        open_ = True
        while open_ and not self.stopping and connection[2] is None:
            try:
                ready, _, _ = select.select([client, upstream], [], [], 0.02)
            except (OSError, ValueError):
                break
            for sock in ready:
                try:
                    data = sock.recv(65536)
                except OSError:
                    data = b""
                if not data:
                    open_ = False
                    break
                fault = self.fault
                if fault == "drop" or (sock is upstream and fault == "drop_answers"):
                    continue
                if fault == "delay":
                    time.sleep(self.delay)
                try:
                    ends[sock].sendall(data)
                except OSError:
                    open_ = False
                    break
        if connection[2] == "reset":
            _reset(client)
            _reset(upstream)
        else:
            client.close()
            upstream.close()
