#!/usr/bin/python3
"""Reads a statistics table written with commas (1) or tabs (2) back with Python's csv module and
prints each row's cells joined by the unit separator (0x1f), one row a line, so a test compares
the cells an outside reader sees."""
import csv
import sys

path, fmt = sys.argv[1], int(sys.argv[2])
with open(path, newline="") as f:
    for row in csv.reader(f, delimiter="," if fmt == 1 else "\t"):
        print("\x1f".join(row))
