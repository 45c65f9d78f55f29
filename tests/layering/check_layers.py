"""Checks every include of src/ against the layering declared in CMake.

Run as: check_layers.py <src folder> <table written by tests/layering/CMakeLists.txt>

A file belongs to the target that compiles it; a header or .inc file to the target that compiles
the source of its name beside it, else to the lowest target (the one all others there depend on)
with sources in its folder or the nearest folder above. An include, in any spelling the preprocessor accepts
(quotes or angle brackets, blanks or comments around the #, %: for #, continued lines, relative
paths, a macro defined in src/), may name a file of its own target or of a target it links, directly
or through others, and never a file outside src/ (an absolute path, or a relative one that climbs
out of it): the layering cannot see what such a file brings in. A target with sources in more than
one folder declares the order of its folders (TS_FOLDER_ORDER: tiers lowest first, each a list of
folders, "." for its top folder); a folder includes folders of its own tier and of lower tiers
only, so that no include runs back up.
"""
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc", ".y")

COMMENT_OR_LITERAL = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
DIRECTIVE = re.compile(r"^[ \t]*(?:#|%:)[ \t]*(?:include_next|include|import)\b[ \t]*(.*)$")
DEFINE = re.compile(r'^[ \t]*(?:#|%:)[ \t]*define[ \t]+(\w+)[ \t]+([<"][^>"\n]+[>"])', re.M)


def read_table(path):
    targets, current = {}, None
    for line in open(path):
        line = line.rstrip("\n")
        if not line:
            continue
        key, _, value = line.partition(" ")
        if key == "target":
            current = targets[value] = {}
        else:
            current[key] = value
    for t in targets.values():
        t["deps"] = t["deps"].split()
        t["sources"] = t["sources"].split()
        t["order"] = [tier.split() for tier in t["order"].split("|") if tier.strip()]
    return targets


def closure(targets, name):
    seen, todo = set(), list(targets[name]["deps"])
    while todo:
        n = todo.pop()
        if n not in seen:
            seen.add(n)
            todo.extend(targets[n]["deps"])
    return seen


class Layering:
    def __init__(self, src, targets):
        self.src, self.targets, self.faults = src, targets, []
        self.allowed = {n: closure(targets, n) for n in targets}
        self.owners_of_source = {}
        self.stems, self.in_folder = {}, {}
        for name, t in targets.items():
            for s in t["sources"]:
                self.owners_of_source.setdefault(s, set()).add(name)
                self.stems.setdefault(os.path.splitext(s)[0], set()).add(name)
                self.in_folder.setdefault(os.path.dirname(s), set()).add(name)
        self.tiers = {}
        for name, t in targets.items():
            self.tiers[name] = {f: i for i, tier in enumerate(t["order"]) for f in tier}
            folders = {self.folder_of(name, s) for s in t["sources"]}
            if len(folders) > 1 and not t["order"]:
                self.faults.append(f"{name}: its sources lie in folders {sorted(folders)}: declare their order "
                                   f"(TS_FOLDER_ORDER)")

    def report(self, what):
        """Prints each fault once; answers the exit status."""
        for fault in dict.fromkeys(self.faults):
            print(fault)
        if self.faults:
            print(f"{len(set(self.faults))} {what} against the layering")
            return 1
        return 0

    def owners(self, path):
        if path in self.owners_of_source:
            return self.owners_of_source[path]
        if os.path.splitext(path)[0] in self.stems:
            return self.stems[os.path.splitext(path)[0]]
        folder = os.path.dirname(path)
        while True:
            found = self.in_folder.get(folder, set())
            lowest = {n for n in found if all(n == m or n in self.allowed[m] for m in found)}
            if lowest:
                return lowest
            if found:
                self.faults.append(f"{path}: belongs to no single target of {sorted(found)}: name it after "
                                   f"the source that it declares")
                return set()
            parent = os.path.dirname(folder)
            if parent == folder:  # the top ("" or, for a path from outside src/, "/")
                return set()
            folder = parent

    def folder_of(self, target, path):
        inner = os.path.relpath(path, self.targets[target]["dir"])
        return inner.split("/", 1)[0] if "/" in inner else "."

    def folder_tier(self, target, path):
        folder = self.folder_of(target, path)
        tiers = self.tiers[target]
        if folder not in tiers:
            self.faults.append(f"{path}: folder {folder} of {target} has no place in its TS_FOLDER_ORDER")
            return folder, None
        return folder, tiers[folder]

    def check_edge(self, path, line, included):
        for owner in self.owners(path):
            targets_of_included = self.owners(included)
            if not targets_of_included:
                continue
            if owner in targets_of_included:
                if not self.tiers[owner]:
                    continue  # its sources share one folder
                a, ta = self.folder_tier(owner, path)
                b, tb = self.folder_tier(owner, included)
                if ta is not None and tb is not None and tb > ta:
                    self.faults.append(f"{path}:{line}: folder {a} of {owner} must not include {included} "
                                       f"(folder {b} lies above it)")
            elif not targets_of_included & self.allowed[owner]:
                self.faults.append(f"{path}:{line}: {owner} must not include {included} "
                                   f"({' or '.join(sorted(targets_of_included))}, not among its dependencies)")


def strip_comments(text):
    text = text.replace("\\\n", "")

    def blank(m):
        s = m.group(0)
        if s.startswith("/"):
            return " " + "\n" * s.count("\n")
        return s

    return COMMENT_OR_LITERAL.sub(blank, text)


def resolve(src, path, operand, macros):
    operand = operand.strip()
    m = re.match(r"^(\w+)", operand)
    if m and not operand.startswith(("<", '"')):
        if m.group(1) not in macros:
            return None  # a macro of an outside header (FT_FREETYPE_H)
        operand = macros[m.group(1)]
    m = re.match(r'^"([^"]+)"|^<([^>]+)>', operand)
    if not m:
        return None
    spelled = m.group(1) or m.group(2)
    candidates = []
    if m.group(1):
        candidates.append(os.path.normpath(os.path.join(os.path.dirname(path), spelled)))
    candidates.append(os.path.normpath(spelled))
    for c in candidates:
        if os.path.isfile(os.path.join(src, c)):
            return c  # outside src/ when it starts with "/" or ".."; main reports it
    first = candidates[-1].split("/", 1)[0]
    if m.group(1) and first and "/" in candidates[-1] and os.path.isdir(os.path.join(src, first)):
        return candidates[-1]  # generated into the build (script/grammar.hpp)
    return None


def outside(path):
    return os.path.isabs(path) or path == ".." or path.startswith("../")


def main(src, table, only=None):
    """Checks every file of src, or the files listed in only."""
    layering = Layering(src, read_table(table))
    files = only or []
    for root, _, names in os.walk(src) if not only else ():
        for n in names:
            if n.endswith(SOURCE_SUFFIXES):
                files.append(os.path.relpath(os.path.join(root, n), src))
    texts = {f: strip_comments(open(os.path.join(src, f), encoding="utf-8", errors="replace").read())
             for f in sorted(files)}
    macros = {}
    for text in texts.values():
        macros.update(DEFINE.findall(text))
    for path, text in texts.items():
        if not layering.owners(path):
            layering.faults.append(f"{path}: belongs to no target")
        for number, line in enumerate(text.split("\n"), 1):
            d = DIRECTIVE.match(line)
            if d:
                included = resolve(src, path, d.group(1), macros)
                if included and outside(included):
                    layering.faults.append(f"{path}:{number}: includes {included}, which lies outside src/")
                elif included:
                    layering.check_edge(path, number, included)
    return layering.report("includes")


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
