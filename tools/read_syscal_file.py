#!/usr/bin/python3
"""Reads system calibration text files with the standard library alone and prints, for each file,
its magnification lists and the per-magnification entries, one line each:

  FILE NomMag V1 V2 ...
  FILE SysMag V1 V2 ...
  FILE Trans INDEX DX DY
  FILE StdMags V1 V2 ...     (the encoded zoom's standard magnifications)

The format: one entry a line, "#" starts a comment outside double quotes, words are separated by
blanks; a keyword is one word or two ("Camera Trans", "Light White"), compared without case.

Usage: read_syscal_file.py FILE...
"""
import shlex
import sys


def entries(path):
    with open(path, encoding="latin-1") as f:
        for line in f:
            lexer = shlex.shlex(line, posix=True)
            lexer.whitespace_split = True
            lexer.commenters = "#"
            words = list(lexer)
            if words:
                yield words


def main(paths):
    for path in paths:
        for words in entries(path):
            key = words[0].lower()
            if key in ("nommag", "sysmag"):
                name = "NomMag" if key == "nommag" else "SysMag"
                print(path, name, *[repr(float(w)) for w in words[1:]])
            elif key == "camera" and len(words) > 1 and words[1].lower() == "trans":
                print(path, "Trans", *[int(w) for w in words[2:5]])
            elif key == "rqienczoomstdmags":
                print(path, "StdMags", *[repr(float(w)) for w in words[1:]])


if __name__ == "__main__":
    main(sys.argv[1:])
