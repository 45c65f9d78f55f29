"""Fails when a source of src/ opens a file for writing anywhere but through the file replacer
(core/fs/replacing_file.h), unless the place is one of the listed exceptions, each with its
reason; and when an exception no longer names a place, so that the list stays the sources' own.

Run as: check_savers.py <src> <exceptions>
An exception is a line "<path relative to src>: <text of the opening line> -- <reason>"; it covers
every opening line of that file that holds the text. Blank lines and lines starting with # are
comments.
"""
import os
import re
import sys

# A call that opens for writing: fopen-like calls with a mode of w, a or +, descriptor opens with
# a writing or creating flag, output streams and creat.
WRITE_MODE = r',\s*"[rwabtxe+]*[wa+][rwabtxe+]*"\s*\)'
OPENERS = [
    re.compile(r"\b(?:std::)?(?:u_)?fopen\s*\([^;]*" + WRITE_MODE),
    re.compile(r"\bfdopen\s*\([^;]*" + WRITE_MODE),
    re.compile(r"\b(?:open|openat|shm_open|sem_open|::open)\s*\([^;]*\bO_(?:WRONLY|RDWR|CREAT|TRUNC)\b"),
    re.compile(r"\bposix_spawn_file_actions_addopen\s*\([^;]*\bO_(?:WRONLY|RDWR|CREAT|TRUNC)\b"),
    re.compile(r"\b(?:std::)?ofstream\b"),
    re.compile(r"\bcreat\s*\("),
]


def openings(src):
    """[(relative path, line number, text)] of every opening line that is not a comment."""
    found = []
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith((".cpp", ".h", ".inc", ".c")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    code = line.split("//", 1)[0]
                    if any(o.search(code) for o in OPENERS):
                        found.append((rel, number, line.strip()))
    return found


def exceptions(path):
    listed = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            m = re.match(r"^(\S+): (.+?) -- (.+)$", line)
            if not m:
                sys.exit("%s:%d: not \"<path>: <text> -- <reason>\"" % (path, number))
            listed.append((m.group(1), m.group(2), number))
    return listed


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    src, listed_path = sys.argv[1], sys.argv[2]
    listed = exceptions(listed_path)
    used = set()
    bad = []
    for rel, number, text in openings(src):
        match = [e for e in listed if e[0] == rel and e[1] in text]
        if not match:
            bad.append("%s:%d: opens for writing outside the file replacer: %s" % (rel, number, text))
        used.update(e[2] for e in match)
    for rel, text, number in listed:
        if number not in used:
            bad.append("%s:%d: the exception for %s (%s) names no opening" % (listed_path, number, rel, text))
    for b in bad:
        print(b)
    if not bad:
        print("every saver goes through the file replacer, but for %d listed exceptions" % len(listed))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
