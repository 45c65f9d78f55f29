#!/usr/bin/python3
"""Writes the seed corpus of fuzz_datafile_reader: small valid data files of each header format,
a file of two data sets and a truncated one.

Run from the repository root: /usr/bin/python3 tools/fuzz_corpus_datafile.py
"""
import os
import struct

OUT = 'tests/data/fuzz/fuzz_datafile_reader'


def dataset(magic, size, frames=0, ac=(0, 0), cn=(0, 0), enc_zoom=None):
    h = bytearray(size)
    fmt = {0x881B036F: 1, 0x881B0370: 2, 0x881B0371: 3}[magic]
    struct.pack_into('>IhiH', h, 0, magic, fmt, size, 1)
    aw, ah = ac
    cw, ch = cn
    struct.pack_into('>hhhhhhi', h, 48, 1, 2, aw, ah, frames, 4095, 2 * frames * aw * ah)
    struct.pack_into('>hhhhi', h, 64, 3, 4, cw, ch, 4 * cw * ch)
    struct.pack_into('>f', h, 168, 6.328e-7)
    struct.pack_into('<f', h, 506, 1.0)
    if enc_zoom is not None:
        struct.pack_into('<f', h, 1442, enc_zoom)
    body = b''.join(struct.pack('>H', i * 17 & 0xFFFF) for i in range(frames * aw * ah))
    body += b''.join(struct.pack('>i', i * 1000 - 3000 if i != 2 else 0x7FFFFFF8)
                     for i in range(cw * ch))
    return bytes(h) + body


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {
        'format1_phase': dataset(0x881B036F, 834, cn=(4, 3)),
        'format2_both': dataset(0x881B0370, 834, frames=2, ac=(3, 2), cn=(3, 2)),
        'format3_both': dataset(0x881B0371, 4096, frames=1, ac=(2, 2), cn=(2, 2), enc_zoom=2.0),
        'two_datasets': dataset(0x881B036F, 834, cn=(2, 1)) + dataset(0x881B036F, 834, frames=1,
                                                                      ac=(1, 1)),
    }
    files['truncated'] = files['format2_both'][:-5]
    for name, data in files.items():
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
