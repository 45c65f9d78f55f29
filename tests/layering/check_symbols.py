"""Fails when an external symbol is defined by two of the static libraries of src/.

Run as: check_symbols.py <nm> <file listing one archive a line>
Weak definitions (inline functions, templates, vtables) may repeat; strong ones may not: a program
that links both libraries whole would not link, and one that links them in part runs whichever the
linker met first.
"""
import collections
import subprocess
import sys

STRONG = set("TDBRGS")


def defined(nm, archive):
    out = subprocess.run([nm, "-g", "--defined-only", "-P", archive], check=True, capture_output=True,
                         text=True).stdout
    for line in out.splitlines():
        fields = line.split()
        if len(fields) >= 2 and not line.endswith(":") and fields[1] in STRONG:
            yield fields[0]


def main(nm, listing):
    archives = [line.strip() for line in open(listing) if line.strip()]
    owners = collections.defaultdict(set)
    for archive in archives:
        for symbol in defined(nm, archive):
            owners[symbol].add(archive.rsplit("/", 1)[-1])
    twice = sorted((s, sorted(o)) for s, o in owners.items() if len(o) > 1)
    for symbol, libraries in twice:
        print(f"{symbol} is defined by {', '.join(libraries)}")
    if not owners:
        print("no symbols read")
        return 1
    return 1 if twice else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
