"""The application's class (src/app/app.h) is seen by no more files of a folder than its ceiling.

Run as: check_app_includers.py <src folder> <ceilings> [<folder>...]

A file sees app.h when it includes it, in any spelling check_layers.py reads, or includes a header of
src/ that sees it. The ceilings file lists per folder of src/ ("." for all of src/) the most files
that include app.h themselves and the most that see it; a folder given on the command line is
checked alone, else every listed folder. The script interface and the instrument layer reach the
application through its components' headers and narrow host headers, so that the class does not
spread again.
"""
import importlib.util
import os
import sys

_spec = importlib.util.spec_from_file_location(
    "check_layers", os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py"))
layers = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(layers)

TARGET = "app/app.h"


def includes_of(src):
    """Every file of src with the files of src it includes."""
    texts = {}
    for root, _, names in os.walk(src):
        for n in names:
            if n.endswith(layers.SOURCE_SUFFIXES):
                path = os.path.relpath(os.path.join(root, n), src)
                with open(os.path.join(src, path), encoding="utf-8", errors="replace") as f:
                    texts[path] = layers.strip_comments(f.read())
    macros = {}
    for text in texts.values():
        macros.update(layers.DEFINE.findall(text))
    edges = {}
    for path, text in texts.items():
        found = set()
        for line in text.split("\n"):
            d = layers.DIRECTIVE.match(line)
            if d:
                included = layers.resolve(src, path, d.group(1), macros)
                if included and not layers.outside(included):
                    found.add(included)
        edges[path] = found
    return edges


def counts(src):
    """The files that include app.h themselves, and those that see it."""
    edges = includes_of(src)
    seeing = {}

    def sees(path, stack=()):
        if path not in seeing:
            if path in stack:
                return False  # an include cycle: its own guard stops it
            seeing[path] = any(i == TARGET or sees(i, stack + (path,)) for i in edges.get(path, ()))
        return seeing[path]

    direct = {p for p, inc in edges.items() if TARGET in inc}
    seen = {p for p in edges if p != TARGET and sees(p)}
    return direct, seen


def under(folder, paths):
    return sorted(p for p in paths if folder == "." or p.startswith(folder.rstrip("/") + "/"))


def read_ceilings(path):
    ceilings = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if line:
                ceilings[line[0]] = (int(line[1]), int(line[2]))
    return ceilings


def main(src, ceilings_path, *folders):
    ceilings = read_ceilings(ceilings_path)
    direct, seen = counts(src)
    faults = []
    for folder in folders or sorted(ceilings):
        if folder not in ceilings:
            faults.append(f"{folder}: no ceiling listed in {ceilings_path}")
            continue
        most_direct, most_seen = ceilings[folder]
        d, s = under(folder, direct), under(folder, seen)
        print(f"{folder}: {len(d)} files include {TARGET} (at most {most_direct}), "
              f"{len(s)} see it (at most {most_seen})")
        if len(d) > most_direct:
            faults.append(f"{folder}: {len(d)} files include {TARGET}, more than {most_direct}: " + " ".join(d))
        if len(s) > most_seen:
            faults.append(f"{folder}: {len(s)} files see {TARGET}, more than {most_seen}: " + " ".join(s))
    for f in faults:
        print(f, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
