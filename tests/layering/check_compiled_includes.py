"""Checks the layering against what the compiler read, not what the sources look like.

Run as: check_compiled_includes.py <ninja> <build folder> <src folder> <table>

The build's dependency records (`ninja -t deps`) list, for every object, each file its compiler
opened. A header of src/ reached from an object of a src/ target must belong to that target or to
one it links, and within a target lie in its source's folder tier or below, exactly as the text
check in check_layers.py has it. Whatever spelling brought the header in (a macro naming a macro,
a stringizing macro, a suffix the text check does not read), the compiler recorded it. Transitive
includes are checked too, which is right: the dependencies are transitive, and a header reached
through a legal chain is legal, while one reached through an illegal chain is a fault at the
chain's first wrong step. A file of the tree outside src/ (beside it, not the build's) is a fault
wherever it was reached from.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

OBJECT = re.compile(r"^(\S+?)CMakeFiles/([^/]+)\.dir/(.+)\.o: #deps")


def records(ninja, build):
    """Yields (target, object's path inside the target folder, [files read]) per object."""
    out = subprocess.run([ninja, "-C", build, "-t", "deps"], check=True, capture_output=True,
                         text=True).stdout
    current = None
    for line in out.splitlines():
        if line.startswith((" ", "\t")):
            if current and line.strip():
                current[2].append(line.strip())
            continue
        if current:
            yield current
        m = OBJECT.match(line)
        current = (m.group(2), m.group(3), []) if m else None
    if current:
        yield current


def inside(path, folder):
    return os.path.commonpath([path, folder]) == folder


def main(ninja, build, src, table):
    layering = check_layers.Layering(src, check_layers.read_table(table))
    src, build = os.path.abspath(src), os.path.abspath(build)
    top = os.path.dirname(src)
    objects = 0
    for target, inner, files in records(ninja, build):
        t = layering.targets.get(target)
        if t is None:
            continue  # tests, tools and fuzz targets are not layered
        source = os.path.normpath(os.path.join(t["dir"], inner))
        if source not in t["sources"]:
            continue  # a source generated into the build
        objects += 1
        for f in files:
            read = os.path.normpath(os.path.join(build, f))
            rel = os.path.relpath(read, src)
            if rel.startswith(".."):
                # The system's headers and those generated into the build are no layer; a file of
                # the tree beside src/ (the tests', the tools') is nothing a library may read.
                if inside(read, top) and not inside(read, build):
                    layering.faults.append(f"{source}: includes {read}, which lies outside src/")
                continue
            if rel == source:
                continue
            layering.check_edge(source, "(as compiled)", rel)
    if objects == 0:
        print("no dependency records of src/ objects: build first")
        return 1
    return layering.report("compiled includes")


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
