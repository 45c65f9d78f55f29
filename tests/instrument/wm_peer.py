"""A wave-monitor board on the far end of a serial port, written from the link's description alone:
commands are ASCII ended by a carriage return; answers are little-endian values followed by ACK
(0x06). argv: the port, a file that receives every command as received (hex of its bytes, one a
line, written before "QU=" is acknowledged), and the status flags (decimal). An ACK first says it
listens. The flags' bit 30
selects the extended format (40-byte calibration, 8-byte sensor items), else the basic one."""
import struct
import sys

import serial

ACK = b"\x06"
NAK = b"\x15"


def main():
    port = serial.Serial(sys.argv[1], 115200, bytesize=8, parity="N", stopbits=1, timeout=20)
    port.write(ACK)  # listening
    log_path, flags = sys.argv[2], int(sys.argv[3])
    extended = bool(flags & 0x40000000)
    received = []
    buf = b""
    while True:
        b = port.read(1)
        if not b:
            return 1
        buf += b
        if b != b"\r":
            continue
        raw, buf = buf, b""
        received.append(raw)
        cmd = raw[:-1].decode("ascii")
        if cmd == "MS?":
            # word 0, readings 1 and 2, range MHz, rates MHz/s, seconds since calibration,
            # powered seconds, flags
            out = struct.pack("<I5f3I", 7, 1.5, -2.25, 19000.0, 125.0, 4750.0, 3600, 86400, flags)
        elif cmd == "CC?":
            if extended:
                out = struct.pack("<5f4H3f", 1.25, 0.5, 2.0, 0.75, 0.0375, 100, 65535, 0, 4097, 0.125, -1.5, 3.0)
            else:
                out = struct.pack("<f", 0.0375)
        elif cmd == "BS?":
            out = struct.pack("<ii", 1, 2)
        elif cmd == "RT?":
            out = struct.pack("<ii", 4, 9) + b"".join(struct.pack("<ifi", 1000 * k, -0.5 * k, 2000 + k) for k in range(4))
        elif cmd == "RI?":
            items = [(1, 2, 3, 4), (5, 0, 7, 0)]
            if extended:
                out = struct.pack("<i", 2) + b"".join(struct.pack("<4H", *v) for v in items)
            else:
                out = struct.pack("<i", 2) + b"".join(struct.pack("<H", v[0]) for v in items)
        elif cmd.startswith("RR="):
            mhz, n = (int(v) for v in cmd[3:].split(","))
            out = struct.pack("<fi", float(mhz), n)
        elif cmd == "RS?":
            out = b"\x02"
        elif cmd == "LO?":
            out = struct.pack("<I", flags | 0x8000)
        elif cmd == "QU=":
            with open(log_path, "w") as f:
                f.write("".join(r.hex() + "\n" for r in received))
            port.write(ACK)
            port.flush()
            return 0
        elif cmd[:3] in ("CL=", "SS=", "QR=", "RS=", "RA=", "SC=", "LO="):
            out = b""
        else:
            port.write(NAK)
            continue
        port.write(out + ACK)


if __name__ == "__main__":
    sys.exit(main())
