"""Fails when a processor's copy of a hot kernel holds no vector instruction of the kind its loop
is made of: the compiler gives up on a loop without a word (a cost model, a call, an alias it
cannot rule out), and the kernel then runs several times slower on every machine.

Run as: check_vector_code.py <objdump> <archive> <function>=<mnemonics> ... [<archive> ...]
Each <function>=<mnemonics> names a function of the archive before it and a regular expression
of mnemonics; every copy the compiler made of it for a processor ("[clone .avx2]",
"[clone .arch_x86_64_v3]", ...; not the default copy nor the resolver) must hold at least one
instruction matching it on a 256- or 512-bit register, and there must be at least one such copy.
"""
import re
import subprocess
import sys

HEADER = re.compile(r"^[0-9a-f]+ <(.*)>:$")
CLONE = re.compile(r"\[clone \.([A-Za-z0-9_]+)\]")
WIDE = re.compile(r"%[yz]mm[0-9]+")


def functions(objdump, archive):
    """{demangled symbol: [mnemonic of each instruction on a ymm or zmm register]}"""
    text = subprocess.run([objdump, "-d", "--no-show-raw-insn", "-C", archive], check=True,
                          capture_output=True, text=True).stdout
    out, name = {}, None
    for line in text.splitlines():
        h = HEADER.match(line)
        if h:
            name = h.group(1)
            out.setdefault(name, [])
            continue
        parts = line.split("\t")
        if name and len(parts) > 1 and WIDE.search(parts[-1]):
            out[name].append(parts[-1].split()[0])
    return out


def processor_copies(symbols, function):
    """The symbols of the processor-specific copies of function (any namespace or template)."""
    named = re.compile(r"(^|[\s:])" + re.escape(function) + r"[<(]")
    found = []
    for symbol in symbols:
        clones = CLONE.findall(symbol)
        if not clones or not named.search(symbol):
            continue
        if clones[0] in ("default", "resolver") or "cold" in clones:
            continue
        found.append(symbol)
    return found


def main(argv):
    objdump, rest = argv[0], argv[1:]
    failures, symbols, archive = [], None, None
    for item in rest:
        if "=" not in item:
            archive, symbols = item, functions(objdump, item)
            continue
        function, mnemonics = item.split("=", 1)
        wanted = re.compile(mnemonics)
        copies = processor_copies(symbols, function)
        if not copies:
            failures.append(f"{archive}: no processor copy of {function}")
        for symbol in copies:
            hits = sum(1 for m in symbols[symbol] if wanted.match(m))
            if not hits:
                failures.append(f"{archive}: {symbol} holds no {mnemonics} on a vector register")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
