"""Builds scratch archives and sees the symbol check fail on a strong symbol defined twice, in two
libraries or in two objects of one, and pass on distinct and on weak (inline) definitions.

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


def main(check, nm, cc, ar):
    spec = importlib.util.spec_from_file_location("check_symbols", check)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    wrong = 0
    for n, (libraries, fails) in enumerate(CASES):
        with tempfile.TemporaryDirectory() as top:
            archives = []
            for l, objects in enumerate(libraries):
                members = []
                for o, text in enumerate(objects):
                    source = os.path.join(top, f"l{l}o{o}.c")
                    with open(source, "w") as f:
                        f.write(text)
                    members.append(source[:-2] + ".o")
                    subprocess.run([cc, "-c", source, "-o", members[-1]], check=True)
                archives.append(os.path.join(top, f"lib{l}.a"))
                subprocess.run([ar, "qc", archives[-1], *members], check=True)
            listing = os.path.join(top, "archives.txt")
            with open(listing, "w") as f:
                f.write("\n".join(archives) + "\n")
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                status = module.main(nm, listing)
            if (status != 0) != fails or (fails and "twice" not in out.getvalue()):
                print(f"case {n}: status {status}, output {out.getvalue()!r}")
                wrong += 1
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
