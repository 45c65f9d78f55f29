#!/usr/bin/python3
"""Writes the seed corpora of fuzz_sdf_reader and fuzz_text_readers from the test fixtures.
For fuzz_text_readers the first byte of each seed chooses the reader (0 ASCII, 1 XYZ,
2 CODE V grid, 3 CODE V Zernike, 4 header key lines).

Run from the repository root: /usr/bin/python3 tools/fuzz_corpus_text.py
"""
import os
import struct

FIXTURES = 'tests/data/files'


def fixture(name):
    with open(os.path.join(FIXTURES, name), 'rb') as f:
        return f.read()


def write(directory, name, data):
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, name), 'wb') as f:
        f.write(data)


def binary_sdf():
    head = bytearray(81)
    head[0:8] = b'bBCR-1.0'
    head[18:30] = b'251219982230'
    struct.pack_into('<HHdddd', head, 42, 3, 2, 1e-4, 1e-4, 1e-9, 0.0)
    head[79] = 5
    return bytes(head) + struct.pack('<6h', 100, -50, 32767, 0, 7, 8)


def zernike_file():
    grid = fixture('sample.cvg').decode()
    lines = grid.split('\n')
    lines[0] = '! DADODIR'
    lines = lines[:22] + ['ZFR 4 SUR WVL 0.6328 SSZ 8192.000000',
                          '     -0.2500      -0.1875      -0.1250      -0.0625 ', '']
    return '\n'.join(lines).encode()


def main():
    sdf = 'tests/data/fuzz/fuzz_sdf_reader'
    write(sdf, 'text', fixture('sample.sdf'))
    write(sdf, 'binary', binary_sdf())
    text = 'tests/data/fuzz/fuzz_text_readers'
    write(text, 'ascii', b'\x00' + fixture('sample.asc'))
    write(text, 'xyz', b'\x01' + fixture('sample.xyz'))
    write(text, 'cvg', b'\x02' + fixture('sample.cvg'))
    write(text, 'zfr', b'\x03' + zernike_file())
    write(text, 'keys', b'\x04' + fixture('header_keys.txt') + b'*\n')


if __name__ == '__main__':
    main()
