"""Compiles a scratch two-library tree with ninja and the real compiler, and sees the compiled
include check fail on an upward include in each spelling the text check cannot follow, and on a
file beside src/, and pass on downward ones.

Run as: check_compiled_includes_test.py <check_compiled_includes.py> <ninja> <C++ compiler>
"""
import contextlib
import importlib.util
import io
import os
import subprocess
import sys
import tempfile

# The upper library's headers, one per suffix the text check skips.
HIGH = {f"high/up.{s}": "inline int up() { return 1; }\n" for s in ("h", "ipp", "hh", "tcc", "inl")}
HIGH["high/up.cpp"] = '#include "high/up.h"\n'
HIGH["low/down.h"] = "inline int down() { return 2; }\n"
# (source of the lower library's object, whether the check must fail)
CASES = [
    ('#include "high/up.h"\n', True),
    # A macro naming a macro.
    ('#define INNER "high/up.h"\n#define OUTER INNER\n#include OUTER\n', True),
    # A stringizing macro.
    ('#define STR(x) #x\n#define HEADER(x) STR(high/x.h)\n#include HEADER(up)\n', True),
    ('#include "high/up.ipp"\n', True),
    ('#include "high/up.hh"\n', True),
    ('#include "high/up.tcc"\n', True),
    ('#include "high/up.inl"\n', True),
    # Reached through a header of its own library.
    ('#include "low/relay.h"\n', True),
    ('#include "low/down.h"\nint f() { return down(); }\n', False),
    # A file of the tree beside src/, through a macro the text check cannot see through.
    ('#define STR(x) #x\n#define BESIDE(x) STR(../../x.h)\n#include BESIDE(beside)\n', True),
]
# What the report of each failing case names.
NAMED = {'#define STR(x) #x\n#define BESIDE(x) STR(../../x.h)\n#include BESIDE(beside)\n': "outside src/"}

TABLE = ("target low\ntype STATIC_LIBRARY\ndir low\ndeps \nsources low/a.cpp\norder \n\n"
         "target high\ntype STATIC_LIBRARY\ndir high\ndeps low\nsources high/up.cpp\norder \n\n")


def main(check, ninja, cxx):
    spec = importlib.util.spec_from_file_location("check_compiled_includes", check)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    wrong = 0
    for n, (text, fails) in enumerate(CASES):
        with tempfile.TemporaryDirectory() as top:
            src, build = os.path.join(top, "src"), os.path.join(top, "build")
            files = dict(HIGH)
            files["low/relay.h"] = '#include "high/up.tcc"\n'
            files["low/a.cpp"] = text
            for name, body in files.items():
                os.makedirs(os.path.join(src, os.path.dirname(name)), exist_ok=True)
                with open(os.path.join(src, name), "w") as f:
                    f.write(body)
            os.makedirs(build)
            with open(os.path.join(top, "beside.h"), "w") as f:
                f.write("inline int beside() { return 3; }\n")
            with open(os.path.join(build, "build.ninja"), "w") as f:
                f.write(f"rule cxx\n  command = {cxx} -I{src} -MD -MF $out.d -c $in -o $out\n"
                        "  depfile = $out.d\n  deps = gcc\n"
                        f"build low/CMakeFiles/low.dir/a.cpp.o: cxx {src}/low/a.cpp\n"
                        f"build high/CMakeFiles/high.dir/up.cpp.o: cxx {src}/high/up.cpp\n")
            subprocess.run([ninja, "-C", build], check=True, capture_output=True)
            table = os.path.join(top, "layers.txt")
            with open(table, "w") as f:
                f.write(TABLE)
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                status = module.main(ninja, build, src, table)
            named = NAMED.get(text, "low must not include high/up")
            if (status != 0) != fails or (fails and named not in out.getvalue()):
                print(f"case {n} ({text!r}): status {status}, output {out.getvalue()!r}")
                wrong += 1
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
