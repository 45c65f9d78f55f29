"""Fails when a processor's copy of a hot kernel holds no vector instruction of the kind its loop
is made of: the compiler gives up on a loop without a word (a cost model, a call, an alias it
cannot rule out), and the kernel then runs several times slower on every machine.

Run as: check_vector_code.py <objdump> <archive> <function>=<mnemonics> ... [<archive> ...]
Each <function>=<mnemonics> names a function of the archive before it and a regular expression
of mnemonics; every copy the compiler made of it for a processor ("[clone .avx2]",
"[clone .arch_x86_64_v3]", ...; not the default copy nor the resolver) must hold at least one
instruction matching it on a 256- or 512-bit register, and there must be at least one such copy.
A function named <object>:<function> is one compiled for a processor in an object of its own
(a source file built with that processor's options): each of its definitions in that member of
the archive must hold such an instruction, and there must be one.
"""
import re
import subprocess
import sys

HEADER = re.compile(r"^[0-9a-f]+ <(.*)>:$")
MEMBER = re.compile(r"^(?:.*[/(])?([^()/:]+?)\)?:\s+file format")
CLONE = re.compile(r"\[clone \.([A-Za-z0-9_]+)\]")
WIDE = re.compile(r"%[yz]mm[0-9]+")


def functions(objdump, archive):
    """{(archive member, demangled symbol): [mnemonic of each instruction on a ymm or zmm register]}"""
    text = subprocess.run([objdump, "-d", "--no-show-raw-insn", "-C", archive], check=True,
                          capture_output=True, text=True).stdout
    out, key, member = {}, None, ""
    for line in text.splitlines():
        m = MEMBER.match(line)
        if m:
            member, key = m.group(1), None
            continue
        h = HEADER.match(line)
        if h:
            key = (member, h.group(1))
            out.setdefault(key, [])
            continue
        parts = line.split("\t")
        if key and len(parts) > 1 and WIDE.search(parts[-1]):
            out[key].append(parts[-1].split()[0])
    return out


def definitions(symbols, member, function):
    """The symbols of function (any namespace or template) defined in the archive's member."""
    named = re.compile(r"(^|[\s:])" + re.escape(function) + r"[<(]")
    return [key for key in symbols if key[0] == member and named.search(key[1])]


def processor_copies(symbols, function):
    """The symbols of the processor-specific copies of function (any namespace or template)."""
    named = re.compile(r"(^|[\s:])" + re.escape(function) + r"[<(]")
    found = []
    for key in symbols:
        symbol = key[1]
        clones = CLONE.findall(symbol)
        if not clones or not named.search(symbol):
            continue
        if clones[0] in ("default", "resolver") or "cold" in clones:
            continue
        found.append(key)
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
        if ":" in function and "::" not in function:
            member, name = function.split(":", 1)
            copies = definitions(symbols, member, name)
        else:
            copies = processor_copies(symbols, function)
        if not copies:
            failures.append(f"{archive}: no processor copy of {function}")
        for key in copies:
            hits = sum(1 for m in symbols[key] if wanted.match(m))
            if not hits:
                failures.append(f"{archive}: {key[0]}: {key[1]} holds no {mnemonics} on a vector register")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
