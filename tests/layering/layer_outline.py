"""Writes the README's outline of the libraries from the layer table, or checks that it is current.

Run as: layer_outline.py <table> <README.md> [--write]

The outline lists every library of src/ lowest first, with its folder and the libraries it sits on
directly (what it reaches through those is left out). A library that only wraps its objects
(`ts_x` linking `ts_x_objects` whole) is listed as one; the simulated device libraries that the
program loads at run time, with the objects their variants share, are listed together per folder. Without --write it exits 1 when the
README's outline differs from the table's, printing both.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

BEGIN = "<!-- library outline: written by tests/layering/layer_outline.py from the layer table -->"
END = "<!-- end of library outline -->"


def outline(targets):
    # A wrapper is an interface library with no sources whose only dependency is its objects.
    alias = {}
    for name, t in targets.items():
        if t["type"] == "INTERFACE_LIBRARY" and t["deps"] == [name + "_objects"]:
            alias[name + "_objects"] = name
    def shown(n):
        return alias.get(n, n)
    nodes = {}
    for name, t in targets.items():
        if t["type"] == "EXECUTABLE" or name in alias.values():
            continue
        key = shown(name)
        module_objects = name.endswith("_objects") and targets.get(name[:-len("_objects")], {}).get("type") == "MODULE_LIBRARY"
        if t["type"] == "MODULE_LIBRARY" or module_objects:
            key = f"{t['dir']}: run-time libraries"
        elif t["type"] == "INTERFACE_LIBRARY" and not t["deps"]:
            key = f"{t['dir']}: entry headers"
        node = nodes.setdefault(key, {"dir": t["dir"], "names": [], "deps": set()})
        node["names"].append(shown(name))
        node["deps"].update(shown(d) for d in t["deps"])
    key_of = {n: k for k, node in nodes.items() for n in node["names"]}
    deps = {k: {key_of[d] for d in node["deps"] if d in key_of} - {k} for k, node in nodes.items()}

    def reach(k, seen=None):
        seen = set() if seen is None else seen
        for d in deps[k]:
            if d not in seen:
                seen.add(d)
                reach(d, seen)
        return seen
    reaches = {k: reach(k) for k in nodes}
    direct = {k: {d for d in ds if not any(d in reaches[o] for o in ds if o != d)} for k, ds in deps.items()}
    # Lowest first: by the length of the longest chain below, then by folder and name.
    height = {}

    def height_of(k, path=()):
        if k not in height:
            height[k] = 1 + max((height_of(d, path + (k,)) for d in deps[k] if d not in path), default=-1)
        return height[k]
    order = sorted(nodes, key=lambda k: (height_of(k), nodes[k]["dir"], k))

    def name(k):
        node = nodes[k]
        if k.endswith("run-time libraries"):
            return f"the simulated device libraries of `{node['dir']}/`"
        if k.endswith("entry headers"):
            return "the device entry points (" + ", ".join(f"`{n}`" for n in sorted(node["names"])) + ")"
        return f"`{k}`"
    lines = []
    for k in order:
        on = ", ".join(name(d) for d in sorted(direct[k], key=order.index))
        where = "" if k.endswith(("run-time libraries", "entry headers")) else f" in `{nodes[k]['dir']}/`"
        lines.append(f"- {name(k)}{where}: {'on ' + on if on else 'on nothing of ours'}")
    return lines


def main(table, readme, write=None):
    text = open(readme, encoding="utf-8").read()
    if BEGIN not in text or END not in text:
        print(f"{readme} has no outline between {BEGIN!r} and {END!r}")
        return 1
    head, rest = text.split(BEGIN, 1)
    old, tail = rest.split(END, 1)
    new = "\n" + "\n".join(outline(check_layers.read_table(table))) + "\n"
    if write == "--write":
        with open(readme, "w", encoding="utf-8") as f:
            f.write(head + BEGIN + new + END + tail)
        return 0
    if old != new:
        print(f"The library outline in {readme} differs from the layer table; rewrite it with\n"
              f"  /usr/bin/python3 {os.path.abspath(__file__)} {table} {readme} --write\n")
        print("README says:" + old + "\nthe table says:" + new)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
