#!/usr/bin/python3
"""Small BMP files of every kind the bitmap loader reads, and the pixels an outside decoder (PIL)
reads from them, for the bitmap test. Uncompressed 1-, 8- and 24-bit files are written by PIL
itself; the 4-bit, top-down and run-length coded ones are packed here by hand and checked by
reading them back with PIL. The 16-bit bitfield files (5-6-5 and 4-4-4) are written by ffmpeg and
their reference pixels are ffmpeg's own reading; the 32-bit bitfield file is packed here and read
by PIL. Run from the repository top; writes tests/data/graphics/bmp/."""
import io
import os
import struct
import subprocess
import tempfile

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


def pixels24():
    return [((x * 40 + 13 * y) % 256, (y * 60 + x * 7) % 256, (x * y * 9 + 30) % 256) for y in range(H) for x in range(W)]


def ffmpeg_bitfields(pix_fmt, work):
    """A BMP that ffmpeg writes in pix_fmt, and the 0xRRGGBB pixels ffmpeg reads back from it."""
    src = os.path.join(work, "src.png")
    img = Image.new("RGB", (W, H))
    img.putdata(pixels24())
    img.save(src)
    bmp = os.path.join(work, pix_fmt + ".bmp")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", src, "-pix_fmt", pix_fmt, bmp], check=True)
    raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", bmp, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         check=True, capture_output=True).stdout
    data = open(bmp, "rb").read()
    assert struct.unpack_from("<I", data, 30)[0] == 3, "bitfield coding"
    wide = pix_fmt.startswith("rgb444")
    out = []
    for k in range(W * H):
        r, g, b = raw[3 * k:3 * k + 3]
        if wide:  # ffmpeg widens a 4-bit field by shifting alone (15 reads 240); full scale is x 17
            r, g, b = (r >> 4) * 17, (g >> 4) * 17, (b >> 4) * 17
        out.append(r << 16 | g << 8 | b)
    return data, out


def bitfields32():
    """A 32-bit file with a version-4 header whose masks put red in the top byte (X B G R in memory
    order reversed): the masks sit inside the header."""
    masks = (0xFF000000, 0xFF0000, 0xFF00)
    px = pixels24()
    rows = b""
    for y in reversed(range(H)):
        for x in range(W):
            r, g, b = px[y * W + x]
            rows += struct.pack("<I", r << 24 | g << 16 | b << 8)
    info = struct.pack("<IiiHHIIiiII", 108, W, H, 1, 32, 3, len(rows), 2835, 2835, 0, 0)
    info += struct.pack("<IIII", *masks, 0) + b"\0" * (108 - 56)
    off = 14 + len(info)
    return struct.pack("<2sIHHI", b"BM", off + len(rows), 0, 0, off) + info + rows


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
    files["bitfields32.bmp"] = bitfields32()
    outside = {}
    with tempfile.TemporaryDirectory() as work:
        for name, fmt in (("bitfields565.bmp", "rgb565le"), ("bitfields444.bmp", "rgb444le")):
            files[name], outside[name] = ffmpeg_bitfields(fmt, work)
    with open(os.path.join(OUT, "reference.txt"), "w") as ref:
        ref.write("# file bits-per-pixel then 0xRRGGBB pixels row by row from the top, as PIL (ffmpeg for its own files) reads them\n")
        for name in sorted(files):
            with open(os.path.join(OUT, name), "wb") as f:
                f.write(files[name])
            bpp = struct.unpack_from("<H", files[name], 28)[0]
            ref.write(f"{name} {bpp}")
            if name in outside:
                for v in outside[name]:
                    ref.write(f" {v:06x}")
            else:
                img = Image.open(os.path.join(OUT, name))
                img.load()
                rgb = img.convert("RGB")
                for y in range(H):
                    for x in range(W):
                        r, g, b = rgb.getpixel((x, y))
                        ref.write(f" {r << 16 | g << 8 | b:06x}")
            ref.write("\n")


main()
