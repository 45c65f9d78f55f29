"""Builds scratch archives and sees the symbol check fail on a strong symbol defined twice, in two
libraries or in two objects of one, and pass on distinct and on weak (inline) definitions; and,
given a layer table where l1 sits on l0, fail on l0 calling into l1 through a bare extern
(weak or not) while l1 calling into l0 passes; the same with the libraries listed as shared libraries' objects.

Run as: check_symbols_test.py <check_symbols.py> <nm> <C compiler> <ar>
"""
import contextlib
import importlib.util
import io
import os
import subprocess
import sys
import tempfile

STRONG = "int twice(void) { return 1; }\n"
OTHER = "int other(void) { return 2; }\n"
WEAK = "__attribute__((weak)) int twice(void) { return 3; }\n"
# (libraries, each a list of object sources; whether the check must fail)
CASES = [
    ([[STRONG], [STRONG]], True),
    ([[STRONG, STRONG]], True),
    ([[STRONG, OTHER]], False),
    ([[STRONG], [OTHER]], False),
    ([[WEAK, WEAK, OTHER], [WEAK]], False),
]
UP = "extern int up(void);\nint calls_up(void) { return up(); }\n"
# The same call through a weak reference, which links without a definition too.
WEAK_UP = "extern int up(void) __attribute__((weak));\nint calls_up(void) { return up ? up() : 0; }\n"
DEFINES_UP = "int up(void) { return 4; }\n"
DOWN = "extern int other(void);\nint calls_down(void) { return other(); }\n"
TABLE = ("target l0\ntype STATIC_LIBRARY\ndir l0\ndeps \nsources \norder \n\n"
         "target l1\ntype STATIC_LIBRARY\ndir l1\ndeps l0\nsources \norder \n\n")
# (libraries, whether the check given the table must fail, a word its report must hold)
LAYERED = [
    ([[UP], [DEFINES_UP]], True, "l0 uses up"),
    ([[WEAK_UP], [DEFINES_UP]], True, "l0 uses up"),
    ([[OTHER], [DOWN]], False, ""),
    # A symbol nothing of ours defines (the C library's) is no edge.
    ([["extern int puts(const char*);\nint p(void) { return puts(\"\"); }\n"], [OTHER]], False, ""),
]


def main(check, nm, cc, ar):
    spec = importlib.util.spec_from_file_location("check_symbols", check)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    wrong = 0
    cases = [(libraries, fails, "twice", False) for libraries, fails in CASES]
    cases += [(libraries, fails, word, True) for libraries, fails, word in LAYERED]
    for n, (libraries, fails, word, layered) in enumerate(cases):
        with tempfile.TemporaryDirectory() as top:
            archives = []
            shared = []
            for l, objects in enumerate(libraries):
                members = []
                for o, text in enumerate(objects):
                    source = os.path.join(top, f"l{l}o{o}.c")
                    with open(source, "w") as f:
                        f.write(text)
                    members.append(source[:-2] + ".o")
                    subprocess.run([cc, "-c", source, "-o", members[-1]], check=True)
                archives.append(os.path.join(top, f"libl{l}.a"))
                subprocess.run([ar, "qc", archives[-1], *members], check=True)
                # The same library as a shared library's line of objects.
                shared.append(os.path.join(top, f"libl{l}.so=") + "|".join(members))
            for kind, lines in (("archives", archives), ("shared", shared)):
                listing = os.path.join(top, f"{kind}.txt")
                with open(listing, "w") as f:
                    f.write("\n".join(lines) + "\n")
                args = [nm, listing]
                if layered:
                    args.append(os.path.join(top, "layers.txt"))
                    with open(args[-1], "w") as f:
                        f.write(TABLE)
                out = io.StringIO()
                with contextlib.redirect_stdout(out):
                    status = module.main(*args)
                if (status != 0) != fails or (fails and word not in out.getvalue()):
                    print(f"case {n} ({kind}): status {status}, output {out.getvalue()!r}")
                    wrong += 1
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
