#!/usr/bin/python3
"""Reads a Q-DAS ASCII transfer file (AQDEF) and prints its fields as JSON.

Written from the published AQDEF description, independently of the program: each line is a
K-field "K<4 digits>[/<index>] <text>"; part fields K1xxx, characteristic fields K2xxx with the
characteristic number after "/" (0: all characteristics), value fields K0xxx whose index starts
with the characteristic number. In the compact value form, 0x0F separates the texts of
consecutive characteristics of one field on one line.

Output, one line each: "crlf 1" when every line ends in CR LF (else 0), "errors" and the numbers
of the lines that are no K-fields, then one line per field: "K<field>", a tab, the index ("-" for
none), a tab and the text, control characters shown as a backslash, "x" and two hex digits.
"""
import re
import sys

LINE = re.compile(rb"^K(\d{4})(?:/(\S+))?(?: (.*))?$", re.S)


def main(path):
    data = open(path, "rb").read()
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    crlf = all(l.endswith(b"\r") for l in lines)
    fields, errors = [], []
    for number, raw in enumerate(lines, 1):
        line = raw[:-1] if raw.endswith(b"\r") else raw
        m = LINE.match(line)
        if not m:
            errors.append(number)
            continue
        field = int(m.group(1))
        index = m.group(2).decode("latin-1") if m.group(2) is not None else None
        text = (m.group(3) or b"").decode("latin-1")
        parts = text.split("\x0f")
        for i, piece in enumerate(parts):
            if i == 0:
                fields.append([field, index, piece])
            else:
                char = int(re.match(r"\d+", index).group(0)) + i
                fields.append([field, str(char), piece])
    print("crlf %d" % (1 if crlf else 0))
    print("errors" + "".join(" %d" % n for n in errors))
    for field, index, text in fields:
        shown = "".join(c if " " <= c < "\x7f" else "\\x%02x" % ord(c) for c in text)
        print("K%04d\t%s\t%s" % (field, index if index is not None else "-", shown))


if __name__ == "__main__":
    main(sys.argv[1])
