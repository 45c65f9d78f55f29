"""The count of app.h's includers sees a direct include in any spelling and one through headers,
and the check fails a folder over its ceiling.

Run as: check_app_includers_test.py <check_app_includers.py>
"""
import importlib.util
import os
import sys
import tempfile

spec = importlib.util.spec_from_file_location("check_app_includers", sys.argv[1])
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)

FILES = {
    "app/app.h": "#pragma once\n",
    "app/app_units.h": "#pragma once\n",
    "app/face.h": '#pragma once\n#include "app.h"\n',  # relative to the header's folder
    "app/deeper.h": '#pragma once\n#include "app/face.h"\n',
    "app/script/direct.cpp": ' %: include <app/app.h>\n',
    "app/script/through.cpp": '#include "../deeper.h"\n',
    "app/script/clean.cpp": '#include "app/app_units.h"\n// #include "app/app.h"\nconst char* s = "#include \\"app/app.h\\"";\n',
    "app/instrument/by_macro.cpp": '#define APP_HEADER "app/app.h"\n#include APP_HEADER\n',
    "other/cycle_a.h": '#include "other/cycle_b.h"\n',
    "other/cycle_b.h": '#include "other/cycle_a.h"\n#include "app/deeper.h"\n',
}

with tempfile.TemporaryDirectory() as src:
    for path, text in FILES.items():
        os.makedirs(os.path.dirname(os.path.join(src, path)), exist_ok=True)
        with open(os.path.join(src, path), "w") as f:
            f.write(text)
    direct, seen = check.counts(src)
    want_direct = {"app/face.h", "app/script/direct.cpp", "app/instrument/by_macro.cpp"}
    want_seen = want_direct | {"app/deeper.h", "app/script/through.cpp", "other/cycle_a.h", "other/cycle_b.h"}
    if direct != want_direct or seen != want_seen:
        sys.exit(f"direct {sorted(direct)} (expected {sorted(want_direct)}), seen {sorted(seen)} "
                 f"(expected {sorted(want_seen)})")
    ceilings = os.path.join(src, "ceilings.txt")
    with open(ceilings, "w") as f:
        f.write("# folder including seeing\n. 3 7\napp/script 1 2\napp/instrument 0 1\n")
    cases = [(("app/script",), 0), (("app/instrument",), 1), ((".",), 0), ((), 1), (("nowhere",), 1)]
    for folders, want in cases:
        got = check.main(src, ceilings, *folders)
        if got != want:
            sys.exit(f"check of {folders or 'every folder'} answered {got}, expected {want}")
print("ok")
