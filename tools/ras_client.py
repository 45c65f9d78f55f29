#!/usr/bin/python3
"""A client of the program's remote-access server, written from the protocol alone.

As a library: RasClient(path=...) or RasClient(tcp=("127.0.0.1", port), token=...), then
handshake(), command("x = 6*7"), get_file(name, local), send_file(local, name), status(),
kill(), stop(), offline(); the status reports the server sent on the way are in reports. As a
program:
    ras_client.py [--socket PATH | --tcp HOST:PORT --token T] command TEXT
    ras_client.py ... get NAME LOCAL | send LOCAL NAME | status | stop | exit
"""
import argparse
import os
import socket
import sys
import zlib

BLOCK = 4096
SYNC_BLOCKS = 15
STOP_CODE, STOP_AND_EXIT_CODE, KILL_CODE = 417236, 417237, 905113


def field(text, length):
    data = text.encode() if isinstance(text, str) else text
    return data[:length].ljust(length, b"\0")


def text_of(data):
    return data.split(b"\0", 1)[0].decode(errors="replace")


def msg(n):
    return ("64%02d" % n if 0 <= n < 10 else "64%d" % n).encode()


def crc_text(data_crc):
    v = data_crc & 0xFFFFFFFF
    return str(v - (1 << 32) if v >= 1 << 31 else v)


def blocks(size):
    """The blocks of a file transfer as (length, synchronise first): the receiver is asked before
    a block when 15 blocks were counted since it was last asked, or when the remaining count (which
    drops by a block only while more than one block remains) equals the block's length."""
    out, left, counter = [], size, 0
    while left > 0:
        n = min(BLOCK, left)
        remaining = left - n if left > BLOCK else left
        sync = counter == SYNC_BLOCKS or remaining == n
        if sync:
            counter = 0
        out.append((n, sync))
        counter += 1
        left -= n
    return out


class RasError(Exception):
    pass


class RasClient:
    def __init__(self, path=None, tcp=None, token=None, timeout=30.0):
        self.reports = []
        if tcp:
            self.sock = socket.create_connection(tcp, timeout=timeout)
            self.sock.sendall(token.encode() + b"\n")
        else:
            if path is None:
                base = os.environ.get("XDG_RUNTIME_DIR")
                path = os.path.join(base, "tessaray", "ras.sock") if base else "/tmp/tessaray-%d/ras.sock" % os.getuid()
            self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self.sock.settimeout(timeout)
            self.sock.connect(path)

    def close(self):
        self.sock.close()

    def put(self, data):
        self.sock.sendall(data)

    def get(self, n):
        out = bytearray()
        while len(out) < n:
            chunk = self.sock.recv(n - len(out))
            if not chunk:
                raise RasError("the server closed the connection after %r" % bytes(out))
            out += chunk
        return bytes(out)

    def server_message(self):
        """The next server message; status reports ("84" and the number) on the way are kept in
        reports, in their order."""
        while True:
            four = self.get(4)
            if four[:2] == b"84":
                self.reports.append(int(four[2:].rstrip(b"\0")))
                continue
            if four[:2] != b"70":
                raise RasError("not a server message: %r" % four)
            return int(four[2:].rstrip(b"\0"))

    def expect(self, n):
        got = self.server_message()
        if got != n:
            raise RasError("expected server message %d, got %d" % (n, got))

    def code(self):
        return self.get(2).decode()

    def handshake(self, machine="pyclient", mode=3):
        self.put(msg(77))
        self.expect(67)
        self.put(msg(71) + field(machine, 32) + msg(mode))

    def result(self):
        """The reply to a script: (kind, text) with kind "output", "error", "killed" or "none"."""
        first = self.server_message()
        if first == 89:
            return "killed", ""
        if first != 50:
            raise RasError("expected a result, got %d" % first)
        m = self.server_message()
        kind, text = "none", ""
        if m in (23, 57):
            kind = "error" if m == 23 else "output"
            self.expect(71)
            text = text_of(self.get(512))
            m = self.server_message()
        if m == 24:
            kind += " not run"
            m = self.server_message()
        if m != -2:
            raise RasError("expected the end of the reply, got %d" % m)
        return kind, text

    def command(self, text):
        self.put(msg(36))
        if self.code() != "11":
            raise RasError("command refused")
        self.put(msg(71) + field(text, 512))
        return self.result()

    def status(self):
        self.put(msg(19))
        return self.server_message()

    def get_file(self, name, local):
        """Fetches the server's file into local; answers its size."""
        self.put(msg(37) + field(name, 256))
        if self.code() != "11":
            raise RasError("refused")
        self.put(msg(49))  # ready, whether or not the file's kind comes first
        m = self.server_message()
        if m not in (-1, 71):
            m = self.server_message()
        if m == -1:
            raise RasError("the server cannot send %s" % name)
        if m != 71:
            raise RasError("expected the file's size, got %d" % m)
        size = int(text_of(self.get(10)))
        crc = 0
        with open(local, "wb") as out:
            for n, sync in blocks(size):
                if sync:
                    self.expect(33)
                    self.put(msg(49))
                data = self.get(n)
                crc = zlib.crc32(data, crc)
                out.write(data)
        self.expect(-2)
        self.expect(25)
        theirs = text_of(self.get(11))
        ours = crc_text(crc)
        self.put(msg(25) + field(ours, 11))
        if theirs != ours:
            raise RasError("CRC mismatch: %s != %s" % (theirs, ours))
        return size

    def send_file(self, local, name, script=False):
        self.put(msg(99 if script else 41))
        if self.code() != "11":
            raise RasError("refused")
        self.expect(49)
        size = os.path.getsize(local)
        self.put(msg(71) + field(str(size), 10) + field(name, 80))
        crc = 0
        with open(local, "rb") as f:
            for n, sync in blocks(size):
                if sync:
                    self.put(msg(22))
                    m = self.server_message()
                    if m != 49:
                        raise RasError("the server refused the file (%d)" % m)
                data = f.read(n)
                crc = zlib.crc32(data, crc)
                self.put(data)
        self.put(msg(-2) + msg(25) + field(crc_text(crc), 11))
        self.expect(25)
        theirs = text_of(self.get(11))
        if theirs != crc_text(crc):
            raise RasError("CRC mismatch: %s != %s" % (theirs, crc_text(crc)))
        return size

    def kill(self):
        self.put(msg(56) + field(str(KILL_CODE), 10))

    def stop(self, exit_program=False):
        self.put(msg(27) + field(str(STOP_AND_EXIT_CODE if exit_program else STOP_CODE), 10))

    def offline(self):
        self.put(msg(93))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--socket")
    p.add_argument("--tcp")
    p.add_argument("--token")
    p.add_argument("--machine", default=socket.gethostname()[:31])
    p.add_argument("what")
    p.add_argument("args", nargs="*")
    a = p.parse_args()
    tcp = None
    if a.tcp:
        host, port = a.tcp.rsplit(":", 1)
        tcp = (host, int(port))
    c = RasClient(path=a.socket, tcp=tcp, token=a.token)
    c.handshake(a.machine)
    if a.what == "command":
        kind, text = c.command(" ".join(a.args))
        print(text.strip())
        rc = 0 if kind == "output" else 1
    elif a.what == "get":
        c.get_file(a.args[0], a.args[1])
        rc = 0
    elif a.what == "send":
        c.send_file(a.args[0], a.args[1])
        rc = 0
    elif a.what == "status":
        print(c.status())
        rc = 0
    elif a.what in ("stop", "exit"):
        c.stop(a.what == "exit")
        c.close()
        return 0
    else:
        p.error("unknown request " + a.what)
    c.offline()
    c.close()
    return rc


if __name__ == "__main__":
    sys.exit(main())
