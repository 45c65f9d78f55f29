"""A VKTR board on the far end of a serial port, framed independently of the program: reads
command frames, checks their checksums, answers them. First it sends a turret report, to say it
listens; it refuses the first serial-number read once, sends a zoom report before acknowledging a
light level, and ends after answering code 0xEE."""
import sys

import serial


def frame(body):
    return bytes([len(body) + 1]) + bytes(body) + bytes([sum(body) % 256])


def main():
    port = serial.Serial(sys.argv[1], 38400, bytesize=8, parity="N", stopbits=1, timeout=20)
    port.write(frame([156, 1]))
    refused = False
    llc = 0
    while True:
        n = port.read(1)
        if not n:
            return 1
        body = port.read(n[0])
        if len(body) != n[0] or sum(body[:-1]) % 256 != body[-1]:
            port.write(frame([254]))
            continue
        code, data = body[0], body[1:-1]
        if code == 31:
            port.write(frame([31, 14]))
        elif code == 11 and not refused:
            refused = True
            port.write(frame([254]))
        elif code == 11:
            port.write(frame([11] + list((654321).to_bytes(4, "big"))))
        elif code == 5:
            llc = int.from_bytes(data[:2], "big")
            port.write(frame([155, 2]) + frame([255]))
        elif code == 6:
            port.write(frame([6] + list(llc.to_bytes(2, "big"))))
        elif code == 0xEE:
            port.write(frame([0xEE]))
            port.flush()
            return 0
        else:
            port.write(frame([254]))


if __name__ == "__main__":
    sys.exit(main())
