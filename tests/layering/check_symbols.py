"""Fails when an external symbol is defined twice among the libraries of src/: by two
libraries, or by two objects of one library; and, given the layer table, when a library uses a
symbol that only libraries outside its dependencies define.

Run as: check_symbols.py <nm> <file listing one archive, or a shared library's objects, a line>
  [<layer table>]
Weak definitions (inline functions, templates, vtables) may repeat; strong ones may not: a program
that links both libraries (or the whole of one) would not link, and one that links them in part
runs whichever definition the linker met first. A use is a call or reference the archive leaves
undefined, weak or not: declared by hand (a bare `extern`) it slips past every include check, and
it makes the lower library need the upper one at link time, a loop in the graph the table declares.
"""
import collections
import os
import re
import subprocess
import sys

STRONG = set("TDBRGS")
# Undefined: a plain reference, and a weak one ("w", "v"), which binds to a definition wherever one
# is linked just as a plain one does, only links without one too.
UNDEFINED = set("Uwv")
# nm -A -P: "<archive>[<object>]: <symbol> <type> ..."
LINE = re.compile(r"^(.*)\[([^\]]*)\]: (\S+) (\S)")


# A shared library, which no longer tells its objects apart, is listed by them:
# "<library file name>=<object>|<object>|...", and nm prints "<object>: <symbol> <type> ...".
OBJECT_LINE = re.compile(r"^(.*): (\S+) (\S)")


def defined(nm, archive):
    for member, symbol, kind in symbols(nm, archive, "--defined-only"):
        if kind in STRONG:
            yield member, symbol


def symbols(nm, archive, *flags):
    """Yields (member, symbol, type) of the archive's external symbols."""
    if "=" in archive:
        files, line_form = archive.split("=", 1)[1].split("|"), OBJECT_LINE
    else:
        files, line_form = [archive], LINE
    out = subprocess.run([nm, "-A", "-g", *flags, "-P", *files], check=True, capture_output=True,
                         text=True).stdout
    for line in out.splitlines():
        m = line_form.match(line)
        if m:
            *member, symbol, kind = m.groups()
            yield member[-1].rsplit("/", 1)[-1], symbol, kind


def target_of(archive):
    name = archive.split("=", 1)[0].rsplit("/", 1)[-1]
    for suffix in (".a", ".so"):
        if name.startswith("lib") and name.endswith(suffix):
            return name[3:-len(suffix)]
    return name


def upward_uses(nm, archives, table):
    """Lists (user, symbol, definers) where no definer is the user or among its dependencies."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import check_layers
    targets = check_layers.read_table(table)
    definers = collections.defaultdict(set)
    used = {}
    for archive in archives:
        name = target_of(archive)
        used[name] = set()
        for _, symbol, kind in symbols(nm, archive):
            if kind in UNDEFINED:
                used[name].add(symbol)
            else:
                definers[symbol].add(name)
    faults = []
    for name, uses in used.items():
        allowed = check_layers.closure(targets, name) | {name} if name in targets else None
        if allowed is None:
            continue
        for symbol in sorted(uses):
            found = definers.get(symbol)
            if found and not found & allowed:
                faults.append((name, symbol, sorted(found)))
    return faults


def main(nm, listing, table=None):
    archives = [line.strip() for line in open(listing) if line.strip()]
    owners = collections.defaultdict(list)
    for archive in archives:
        for member, symbol in defined(nm, archive):
            owners[symbol].append((target_of(archive), member))
    twice = sorted((s, sorted(o)) for s, o in owners.items() if len(o) > 1)
    for symbol, places in twice:
        print(f"{symbol} is defined by {', '.join(f'{a}({m})' for a, m in places)}")
    if not owners:
        print("no symbols read")
        return 1
    upward = upward_uses(nm, archives, table) if table else []
    for user, symbol, found in upward:
        print(f"{user} uses {symbol}, defined only by {', '.join(found)}, none of them among its dependencies")
    return 1 if twice or upward else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
