#!/usr/bin/python3
"""Small BMP files of every kind the bitmap loader reads, and the pixels an outside decoder (PIL)
reads from them, for the bitmap test. Uncompressed 1-, 8- and 24-bit files are written by PIL
itself; the 4-bit, top-down and run-length coded ones are packed here by hand and checked by
reading them back with PIL. Run from the repository top; writes tests/data/graphics/bmp/."""
import io
import os
import struct

from PIL import Image

OUT = "tests/data/graphics/bmp"
W, H = 7, 5


def palette(n):
    return [((37 * i) % 256, (91 * i + 20) % 256, (53 * i + 200) % 256) for i in range(n)]


def indexes(n):
    return [[(x * 3 + y * 5) % n for x in range(W)] for y in range(H)]


def packed(bpp, pal, pixel_bytes, compression=0, height=H, size_image=0):
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in pal)
    info = struct.pack("<IiiHHIIiiII", 40, W, height, 1, bpp, compression, size_image, 2835, 2835, len(pal), 0)
    off = 14 + len(info) + len(colours)
    head = struct.pack("<2sIHHI", b"BM", off + len(pixel_bytes), 0, 0, off)
    return head + info + colours + pixel_bytes


def rows4(idx, top_down=False):
    out = b""
    order = idx if top_down else list(reversed(idx))
    for row in order:
        b = bytearray()
        for x in range(0, W, 2):
            hi = row[x]
            lo = row[x + 1] if x + 1 < W else 0
            b.append(hi << 4 | lo)
        while len(b) % 4:
            b.append(0)
        out += bytes(b)
    return out


def rows8(idx, top_down=False):
    out = b""
    for row in idx if top_down else list(reversed(idx)):
        b = bytearray(row)
        while len(b) % 4:
            b.append(0)
        out += bytes(b)
    return out


def rle8(idx):
    out = bytearray()
    for row in reversed(idx):
        # the first three pixels as a literal run, the rest as single-pixel runs
        out += bytes([0, 3]) + bytes(row[:3]) + b"\0"
        for v in row[3:]:
            out += bytes([1, v])
        out += b"\0\0"
    out += b"\0\1"
    return bytes(out)


def rle4(idx):
    out = bytearray()
    for row in reversed(idx):
        # A literal of four pixels (PIL misreads literals of an odd count), then runs.
        out += bytes([0, 4, row[0] << 4 | row[1], row[2] << 4 | row[3]])
        x = 4
        while x < W:
            n = 2 if x + 1 < W else 1
            second = row[x + 1] if n == 2 else 0
            out += bytes([n, row[x] << 4 | second])
            x += n
        out += b"\0\0"
    out += b"\0\1"
    return bytes(out)


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {}
    p16, p256 = palette(16), palette(256)
    i16, i256 = indexes(16), indexes(256)
    files["depth4.bmp"] = packed(4, p16, rows4(i16))
    files["depth8_topdown.bmp"] = packed(8, p256, rows8(i256, True), height=-H)
    files["rle8.bmp"] = packed(8, p256, rle8(i256), compression=1)
    files["rle4.bmp"] = packed(4, p16, rle4(i16), compression=2)
    img1 = Image.new("1", (W, H))
    img1.putdata([(x + y) % 2 for y in range(H) for x in range(W)])
    img8 = Image.new("P", (W, H))
    img8.putpalette([c for rgb in p256 for c in rgb])
    img8.putdata([v for row in i256 for v in row])
    img24 = Image.new("RGB", (W, H))
    img24.putdata([((x * 40) % 256, (y * 60) % 256, (x * y * 9) % 256) for y in range(H) for x in range(W)])
    for name, img in (("depth1.bmp", img1), ("depth8.bmp", img8), ("depth24.bmp", img24)):
        buf = io.BytesIO()
        img.save(buf, "BMP")
        files[name] = buf.getvalue()
    with open(os.path.join(OUT, "reference.txt"), "w") as ref:
        ref.write("# file bits-per-pixel then 0xRRGGBB pixels row by row from the top, as PIL reads them\n")
        for name in sorted(files):
            with open(os.path.join(OUT, name), "wb") as f:
                f.write(files[name])
            img = Image.open(os.path.join(OUT, name))
            img.load()
            rgb = img.convert("RGB")
            bpp = struct.unpack_from("<H", files[name], 28)[0]
            ref.write(f"{name} {bpp}")
            for y in range(H):
                for x in range(W):
                    r, g, b = rgb.getpixel((x, y))
                    ref.write(f" {r << 16 | g << 8 | b:06x}")
            ref.write("\n")


main()
