#!/usr/bin/python3
"""Reference values for the core library's checksum and time-stamp tests, computed independently
with Python's zlib and time modules. Run it and paste the printed table into the test."""
import os
import time
import zlib

# Buffer checksum: reflected CRC-32 starting at 0 with no final inversion. zlib.crc32(data, start)
# inverts on entry and on exit, so seeding it with 0xFFFFFFFF and inverting the answer gives it.
def buffer_crc(data: bytes) -> int:
    return zlib.crc32(data, 0xFFFFFFFF) ^ 0xFFFFFFFF

mixed = bytes(((i * 131 + 7) * (i >> 3)) & 0xFF for i in range(1031))
for data in (b"", b"\x00", b"abc", b"123456789", bytes(range(256)) * 3, mixed):
    print(f"buffer {data[:12]!r} len={len(data)}: 0x{buffer_crc(data):08X}  stream: 0x{zlib.crc32(data):08X}")

os.environ["TZ"] = "UTC"
time.tzset()
for t in (0, 951782400, 1709647629, 2147483647, 4102444800):
    print(f"time {t}: {time.strftime('%Y-%m-%d %H:%M:%S', time.localtime(t))}")
