"""Fails when an external symbol is defined twice among the static libraries of src/: by two
libraries, or by two objects of one library.

Run as: check_symbols.py <nm> <file listing one archive a line>
Weak definitions (inline functions, templates, vtables) may repeat; strong ones may not: a program
that links both libraries (or the whole of one) would not link, and one that links them in part
runs whichever definition the linker met first.
"""
import collections
import re
import subprocess
import sys

STRONG = set("TDBRGS")
# nm -A -P: "<archive>[<object>]: <symbol> <type> ..."
LINE = re.compile(r"^(.*)\[([^\]]*)\]: (\S+) (\S)")


def defined(nm, archive):
    out = subprocess.run([nm, "-A", "-g", "--defined-only", "-P", archive], check=True, capture_output=True,
                         text=True).stdout
    for line in out.splitlines():
        m = LINE.match(line)
        if m and m.group(4) in STRONG:
            yield m.group(2).rsplit("/", 1)[-1], m.group(3)


def main(nm, listing):
    archives = [line.strip() for line in open(listing) if line.strip()]
    owners = collections.defaultdict(list)
    for archive in archives:
        for member, symbol in defined(nm, archive):
            owners[symbol].append((archive.rsplit("/", 1)[-1], member))
    twice = sorted((s, sorted(o)) for s, o in owners.items() if len(o) > 1)
    for symbol, places in twice:
        print(f"{symbol} is defined by {', '.join(f'{a}({m})' for a, m in places)}")
    if not owners:
        print("no symbols read")
        return 1
    return 1 if twice else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
