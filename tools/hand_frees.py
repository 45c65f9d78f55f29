"""Counts where the sources free objects by hand instead of through an owner (rt::Owned, a scope
guard): the lines that call `->free()`, and the functions that free by hand at least twice and
return at least twice, the ones where a way out that forgets a free is easiest to write.

Run as:
  hand_frees.py <src>                        a table per top-level folder, then the worst functions
  hand_frees.py <src> --most N               ... with the N worst functions (frees x returns)
  hand_frees.py <src> --check <ceilings> F   fails when folder F is over its ceilings
A ceilings file holds lines "<folder> <lines with ->free()> <functions with several of both>";
blank lines and lines starting with # are comments; a folder it does not list may have neither.

Comments, strings and preprocessor lines are left out. A function is the outermost block whose
head reads as a function's (a closing parenthesis, then qualifiers); lambdas count with the
function they stand in.
"""
import os
import re
import sys

FREE = re.compile(r"->\s*free\s*\(\s*\)")
RETURN = re.compile(r"\breturn\b")
CONTROL = re.compile(r"^(?:else\s+)?(?:if|for|while|switch|catch|do|else|try|return|case)\b")
NOT_FUNCTION = re.compile(r"^(?:namespace|class|struct|union|enum|extern)\b|=\s*$|=[^=(]*$")
FUNCTION_HEAD = re.compile(
    r"\)\s*(?:const\b|noexcept\b(?:\([^)]*\))?|override\b|final\b|mutable\b|&&?|->\s*[\w:<>,*&\s]+|\s)*$")
SOURCE = (".cpp", ".h", ".inc", ".c", ".cc", ".hpp")


def strip(text):
    """The text with comments, string and character literals and preprocessor lines blanked
    (newlines kept, so line numbers hold)."""
    out, i, n = [], 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append("\n")
                    i += 2
                    continue
                i += 1
            continue
        line_start = False
        if c == "\n":
            line_start = True
            out.append(c)
            i += 1
        elif text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("\n" * text.count("\n", i, end))
            i = end
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            close = ")" + m.group(1) + '"'
            end = text.find(close, i + m.end())
            end = n if end < 0 else end + len(close)
            out.append('""' + "\n" * text.count("\n", i, end))
            i = end
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():
                # A digit separator (1'000'000).
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def functions(text):
    """[(first line, frees, returns)] of every function of the (stripped) text."""
    found = []
    stack = []  # per open brace: True when it opens the outermost function
    in_function = 0
    head_start = 0
    current = None
    line = 1
    for i, c in enumerate(text):
        if c == "\n":
            line += 1
        elif c in ";":
            head_start = i + 1
        elif c == "{":
            head = " ".join(text[head_start:i].split())
            opens = False
            if not in_function and FUNCTION_HEAD.search(head) and not CONTROL.match(head) \
                    and not NOT_FUNCTION.search(head):
                opens = True
                in_function = 1
                current = [line, 0, 0, i]
            elif in_function:
                in_function += 1
            stack.append(opens)
            head_start = i + 1
        elif c == "}":
            if stack:
                opened = stack.pop()
                if in_function:
                    in_function -= 1
                if opened:
                    body = text[current[3]:i]
                    found.append((current[0], len(FREE.findall(body)), len(RETURN.findall(body))))
                    current = None
                    in_function = 0
            head_start = i + 1
    return found


def sources(src):
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE):
                path = os.path.join(root, name)
                yield os.path.relpath(path, src), path


def count(src, only=None):
    """{folder: [lines with ->free(), functions with two or more of each, [(score, place)]]}, of
    every top-level folder or of the one named"""
    table = {}
    for rel, path in sources(os.path.join(src, only) if only else src):
        if only:
            rel = os.path.join(only, rel)
        folder = rel.split(os.sep)[0] if os.sep in rel else "."
        with open(path, encoding="utf-8", errors="replace") as f:
            text = strip(f.read())
        row = table.setdefault(folder, [0, 0, []])
        row[0] += sum(1 for code in text.splitlines() if FREE.search(code))
        for first, frees, returns in functions(text):
            if frees >= 2 and returns >= 2:
                row[1] += 1
                row[2].append((frees * returns, "%s:%d (%d frees, %d returns)" % (rel, first, frees, returns)))
    return table


def ceilings(path):
    out = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            parts = line.split()
            if len(parts) != 3 or not parts[1].isdigit() or not parts[2].isdigit():
                sys.exit("%s:%d: not \"<folder> <lines> <functions>\"" % (path, number))
            out[parts[0]] = (int(parts[1]), int(parts[2]))
    return out


def main(argv):
    if not argv:
        sys.exit(__doc__)
    src, rest = argv[0], argv[1:]
    if rest[:1] == ["--check"]:
        if len(rest) != 3:
            sys.exit(__doc__)
        limits, folder = ceilings(rest[1]), rest[2]
        lines, several, worst = count(src, folder).get(folder, [0, 0, []])
        # A folder the file does not list starts clean.
        top_lines, top_several = limits.get(folder, (0, 0))
        failed = False
        if lines > top_lines:
            print("%s: %d lines free by hand, more than the %d allowed" % (folder, lines, top_lines))
            failed = True
        if several > top_several:
            print("%s: %d functions free by hand on several ways out, more than the %d allowed;"
                  " hold the object in an rt::Owned or a scope guard:" % (folder, several, top_several))
            for score, place in sorted(worst, reverse=True):
                print("  " + place)
            failed = True
        if not failed:
            print("%s: %d lines free by hand (at most %d), %d functions on several ways out (at most %d)"
                  % (folder, lines, top_lines, several, top_several))
        return 1 if failed else 0
    table = count(src)
    most = 20
    if rest[:1] == ["--most"] and len(rest) == 2:
        most = int(rest[1])
    total = [0, 0]
    worst = []
    for folder in sorted(table):
        lines, several, places = table[folder]
        total[0] += lines
        total[1] += several
        worst += places
        if lines or several:
            print("%-14s %5d %4d" % (folder, lines, several))
    print("%-14s %5d %4d" % ("all", total[0], total[1]))
    for score, place in sorted(worst, reverse=True)[:most]:
        print("  %4d %s" % (score, place))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
