#!/usr/bin/python3
"""The peer of bench/bench_ras_transfer.cpp: 64 MiB copied through a Unix socket pair in Python,
written and read in 4096-byte blocks (the remote-access protocol's block size), the writer on a
thread of its own; then runs the C++ benchmark (when built) and prints each direction's ratio to
the plain copy.

Run: /usr/bin/python3 bench/python_socketpair_copy_bench.py [path to bench_ras_transfer]
"""
import os
import socket
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tools'))
from bench_peer import best_ms, google_benchmark  # noqa: E402

SIZE, BLOCK = 64 << 20, 4096


def main():
    data = os.urandom(SIZE)

    def copy():
        a, b = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)

        def writer():
            view = memoryview(data)
            for at in range(0, SIZE, BLOCK):
                a.sendall(view[at:at + BLOCK])
            a.close()

        t = threading.Thread(target=writer)
        t.start()
        out = bytearray(SIZE)
        view, got = memoryview(out), 0
        while got < SIZE:
            n = b.recv_into(view[got:got + BLOCK], BLOCK)
            if n == 0:
                break
            got += n
        t.join()
        b.close()
        assert got == SIZE and out == data

    ms = best_ms(copy, runs=5)
    print(f"Python socket pair copy of 64 MiB in {BLOCK}-byte blocks: best {ms:.1f} ms")
    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'build', 'release', 'bench',
                                                              'bench_ras_transfer')
    if not os.path.exists(exe):
        print(f"{exe} is not built: scripts/build release")
        return
    ours = google_benchmark(exe)
    for name in ('BM_RasSendFile/real_time', 'BM_RasFetchFile/real_time'):
        print(f"{name}: {ours[name]:.1f} ms, ratio to the plain copy {ours[name] / ms:.2f}x")


if __name__ == '__main__':
    main()
