"""Adds forbidden includes, in every spelling the preprocessor accepts, to a scratch copy of src/
and sees the layering check fail on each; includes that only look like ones (in comments) pass.

Run as: check_layers_test.py <check_layers.py> <src folder> <table>
"""
import contextlib
import importlib.util
import io
import os
import shutil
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
]


def run(check, src, table, only=None):
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        code = check.main(src, table, only)
    return code, out.getvalue()


def main(check_path, src, table):
    spec = importlib.util.spec_from_file_location("check_layers", check_path)
    check = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(check)
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, "src")
        shutil.copytree(src, copy)
        code, out = run(check, copy, table)
        if code:
            print("the unchanged copy fails:\n" + out)
            return 1
        for path, added, must_fail in CASES:
            target = os.path.join(copy, path)
            original = open(target).read()
            with open(target, "w") as f:
                f.write(original + added)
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
    print(f"{len(CASES) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
