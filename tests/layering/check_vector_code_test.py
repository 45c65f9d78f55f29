"""Compiles one processor-dispatched loop with and without the vectoriser and sees the vector
code check pass on the first and fail on the second, and on a function that has no copies.

Run as: check_vector_code_test.py <check_vector_code.py> <objdump> <C++ compiler>
"""
import contextlib
import io
import os
import subprocess
import sys
import tempfile

SOURCE = """
__attribute__((target_clones("arch=x86-64-v3", "default")))
void scale_add(const double* a, const double* b, double* out, long n, double k) {
  for (long i = 0; i < n; ++i) out[i] = a[i] * k + b[i];
}
int plain(int v) { return v + 1; }
void scale_add_avx2(const double* a, const double* b, double* out, long n, double k) {
  for (long i = 0; i < n; ++i) out[i] = a[i] * k + b[i];
}
"""
# (compiler options, function=mnemonics, whether the check must fail)
CASES = [
    (["-fvect-cost-model=dynamic"], "scale_add=vfmadd|vmulpd", False),
    (["-fno-tree-vectorize"], "scale_add=vfmadd|vmulpd", True),
    (["-fvect-cost-model=dynamic"], "scale_add=vdivpd", True),
    (["-fvect-cost-model=dynamic"], "plain=v", True),
    # a copy compiled for one processor in an object of its own
    (["-mavx2", "-fvect-cost-model=dynamic"], "{obj}:scale_add_avx2=vfmadd|vmulpd", False),
    (["-mavx2", "-fno-tree-vectorize"], "{obj}:scale_add_avx2=vfmadd|vmulpd", True),
    (["-mavx2", "-fvect-cost-model=dynamic"], "other.o:scale_add_avx2=vfmadd|vmulpd", True),
]


def main(check, objdump, cxx):
    sys.dont_write_bytecode = True  # nothing written into the source tree
    sys.path.insert(0, os.path.dirname(os.path.abspath(check)))
    import check_vector_code as module
    wrong = 0
    with tempfile.TemporaryDirectory() as top:
        source = os.path.join(top, "kernel.cpp")
        with open(source, "w") as f:
            f.write(SOURCE)
        for n, (options, wanted, fails) in enumerate(CASES):
            obj = os.path.join(top, f"kernel{n}.o")
            subprocess.run([cxx, "-O2", *options, "-c", source, "-o", obj], check=True)
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                status = module.main([objdump, obj, wanted.replace("{obj}", f"kernel{n}.o")])
            if (status != 0) != fails:
                print(f"case {n}: status {status}, output {out.getvalue()!r}")
                wrong += 1
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
