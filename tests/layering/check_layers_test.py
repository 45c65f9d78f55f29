"""Adds forbidden includes, in every spelling the preprocessor accepts, to a scratch copy of src/
and sees the layering check fail on each; includes that only look like ones (in comments) pass.
Includes of files outside src/ fail too, and no path, however absolute, keeps the check looking
for its owner without end (each run has a minute).

Run as: check_layers_test.py <check_layers.py> <src folder> <table>
"""
import contextlib
import importlib.util
import io
import os
import shutil
import signal
import sys
import tempfile

# (file, text added at its end, whether the check must fail)
CASES = [
    ("core/fs/path_util.cpp", '#include "toolkit/layers/layer.h"\n', True),
    ("core/fs/path_util.cpp", "#include <toolkit/layers/layer.h>\n", True),
    ("core/fs/path_util.cpp", '#include "../../toolkit/layers/layer.h"\n', True),
    ("core/fs/path_util.cpp", '#include "../fs/../../toolkit/layers/layer.h"\n', True),
    ("core/fs/path_util.cpp", '#  include "toolkit/layers/layer.h"\n', True),
    ("core/fs/path_util.cpp", ' #include "toolkit/layers/layer.h"\n', True),
    ("core/fs/path_util.cpp", '\t#\tinclude\t"toolkit/layers/layer.h"\n', True),
    ("core/fs/path_util.cpp", '#/* note */include/**/"toolkit/layers/layer.h"\n', True),
    ("core/fs/path_util.cpp", '%:include "toolkit/layers/layer.h"\n', True),
    ("core/fs/path_util.cpp", '#inc\\\nlude "toolkit/layers/layer.h"\n', True),
    ("core/fs/path_util.cpp", "#include_next <toolkit/layers/layer.h>\n", True),
    ("core/fs/path_util.cpp", "#define SCRATCH_HEADER <toolkit/layers/layer.h>\n#include SCRATCH_HEADER\n", True),
    # A header without a source of its name belongs to its folder's library.
    ("core/records.h", '#include "files/data_file/data_file.h"\n', True),
    # Inside core, a lower topic folder never includes a higher one.
    ("core/fs/path_util.cpp", '#include "core/fit/surface_fit.h"\n', True),
    ("core/fs/path_util.cpp", '#include "../fit/surface_fit.h"\n', True),
    ("core/records.h", '#include "core/map/matrix_copy.h"\n', True),
    ("plots/raster/gline.cpp", '#include "plots/gkernel/gdevice.h"\n', True),
    # Inside the toolkit, layers lie below controls and dialogs, echoes below layers.
    ("toolkit/layers/base_layer.cpp", '#include "toolkit/dialogs/confirmer.h"\n', True),
    ("toolkit/controls/scroll_list.cpp", '#include "../dialogs/dialog.h"\n', True),
    ("toolkit/echoes/echo_box.cpp", '#include "toolkit/layers/layer.h"\n', True),
    ("toolkit/display/display.cpp", '#include "toolkit/layers/layer_medium.h"\n', True),
    # Media, fonts and colours lie below the images and patterns, and both below the screen.
    ("toolkit/graphics/color_map.cpp", '#include "toolkit/display/display.h"\n', True),
    ("toolkit/graphics/disp_medium.cpp", '#include "toolkit/resources/bit_map.h"\n', True),
    ("toolkit/resources/bit_map.cpp", '#include "../display/cursor.h"\n', True),
    # What the preprocessor never reads is no include.
    ("core/fs/path_util.cpp", '// #include "toolkit/layers/layer.h"\n', False),
    ("core/fs/path_util.cpp", '/* \n#include "toolkit/layers/layer.h"\n */\n', False),
    ("core/fs/path_util.cpp", 'static const char* k = "#include <toolkit/layers/layer.h>";\n', False),
    # Downward includes stay allowed, in any spelling.
    ("core/fit/surface_fit.cpp", '#include "../map/matrix_copy.h"\n', False),
    ("toolkit/layers/layer.cpp", "#include <core/records.h>\n", False),
    # A file outside src/ ({top} is the folder that holds the scratch copy): by an absolute path,
    # or by a relative one that climbs out of src/, in quotes or brackets.
    ("core/fs/path_util.cpp", '#include "/usr/include/stdio.h"\n', True),
    ("core/fs/path_util.cpp", '#include "{top}/src/toolkit/layers/layer.h"\n', True),
    ("core/fs/path_util.cpp", '#include "../../../outside.h"\n', True),
    ("core/fs/path_util.cpp", "#include <../outside.h>\n", True),
    # A missing absolute path names no file of ours: the compiler reports it.
    ("core/fs/path_util.cpp", '#include "/no/such/folder/missing.h"\n', False),
]


class Hung(Exception):
    pass


def in_a_minute(call):
    def alarm(*_):
        raise Hung()

    previous = signal.signal(signal.SIGALRM, alarm)
    signal.alarm(60)
    try:
        return call()
    finally:
        signal.alarm(0)
        signal.signal(signal.SIGALRM, previous)


def run(check, src, table, only=None):
    out = io.StringIO()
    try:
        with contextlib.redirect_stdout(out):
            code = in_a_minute(lambda: check.main(src, table, only))
    except Hung:
        return 0, out.getvalue() + "(still running after a minute)"
    return code, out.getvalue()


def owner_lookups_end(check, src, table):
    """A header's owner is looked up to the top of any path, absolute ones too."""
    layering = check.Layering(src, check.read_table(table))
    for path in ("/usr/include/stdio.h", "/", "../outside.h", "no_folder.h"):
        try:
            owners = in_a_minute(lambda: layering.owners(path))
        except Hung:
            print(f"the owners of {path} are still looked for after a minute")
            return False
        if owners:
            print(f"{path} lies in no folder of src/, yet is owned by {sorted(owners)}")
            return False
    return True


def main(check_path, src, table):
    spec = importlib.util.spec_from_file_location("check_layers", check_path)
    check = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(check)
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, "src")
        shutil.copytree(src, copy)
        with open(os.path.join(scratch, "outside.h"), "w") as f:
            f.write("int outside;\n")
        if not owner_lookups_end(check, copy, table):
            failures += 1
        code, out = run(check, copy, table)
        if code:
            print("the unchanged copy fails:\n" + out)
            return 1
        for path, added, must_fail in CASES:
            target = os.path.join(copy, path)
            original = open(target).read()
            with open(target, "w") as f:
                f.write(original + added.replace("{top}", scratch))
            code, out = run(check, copy, table, [path])
            with open(target, "w") as f:
                f.write(original)
            named = path in out
            if must_fail and not (code and named):
                print(f"{path} + {added!r}: the check did not fail on it\n{out}")
                failures += 1
            elif not must_fail and code:
                print(f"{path} + {added!r}: the check failed on no include\n{out}")
                failures += 1
    print(f"{len(CASES) + 1 - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
