"""Runs a short fuzz run so that it goes the same way on every machine and in every checkout:
  - held to one of the processors this process may use (the index-th, modulo their count, so
    that runs started side by side spread out), which gives the worker pool the same bands;
  - with addresses not randomised and the program, its corpus and its work folder named by
    links of one length in a folder of this run's own, so that the stack starts at the same
    address everywhere and no value taken from an address steers the search;
  - in the root directory with an environment of its own (the sanitizers' settings kept),
    since fonts, settings and some readers follow the user's variables and the working
    directory's name.
A failing input is left in the work folder.
    repeatable_run.py INDEX PROGRAM WORK CORPUS [FUZZER FLAGS...]"""
import ctypes
import os
import shutil
import subprocess
import sys

ADDR_NO_RANDOMIZE = 0x0040000

index, program, work, corpus = sys.argv[1:5]
flags = sys.argv[5:]
allowed = sorted(os.sched_getaffinity(0))
os.sched_setaffinity(0, {allowed[int(index) % len(allowed)]})
libc = ctypes.CDLL(None, use_errno=True)
current = libc.personality(0xFFFFFFFF)
if current == -1 or libc.personality(current | ADDR_NO_RANDOMIZE) == -1:
    sys.exit("repeatable_run: cannot turn off address randomisation: "
             + os.strerror(ctypes.get_errno()))

links = "/tmp/ts_fuzz_run_%010d" % os.getpid()
shutil.rmtree(links, ignore_errors=True)
os.mkdir(links, 0o700)
try:
    for name, target in (("p", program), ("w", work), ("c", corpus)):
        os.symlink(os.path.abspath(target), os.path.join(links, name))
    env = {"PATH": "/usr/bin:/bin", "HOME": "/nonexistent", "LC_ALL": "C", "TZ": "UTC"}
    env.update({k: v for k, v in os.environ.items()
                if k in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")})
    p, w, c = (os.path.join(links, n) for n in "pwc")
    status = subprocess.call([p, *flags, "-artifact_prefix=" + w + "/", w, c], cwd="/", env=env)
finally:
    shutil.rmtree(links, ignore_errors=True)
sys.exit(status if status >= 0 else 128 - status)
