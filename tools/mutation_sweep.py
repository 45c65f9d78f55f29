#!/usr/bin/env python3
"""Mutation sweep: does the test suite notice a one-line change of behaviour?

    tools/mutation_sweep.py [--seed N] [--per-folder K] [--work DIR] [--list] PATH...
    tools/mutation_sweep.py --since REV [--per-file K] [--seed N] [--work DIR] [--list] [PATH...]

PATH is a folder of src/ (every .cpp and .h under it) or single source files, relative to the
top of the tree. For each folder the tool draws K mutations (seeded, so a run repeats exactly)
from every line-level change it can make there.

With --since REV it draws from a change instead: only the lines of src/ that HEAD adds or alters
against REV (`git diff REV HEAD`), K a changed file (--per-file, default 3), every operator below
as before; PATHs, when given, narrow the change to those folders and files. This is the check of a
branch before it lands: does the suite notice a one-line change of what the branch just wrote?
`--by-folder` draws K a top folder of src/ instead (src/app, src/core, ...), for a change too large
to try every file of.

    cmp    a comparison turned (< and <=, > and >=, == and !=)
    sign   + and - swapped in a binary expression
    const  an integer or decimal constant moved by one
    bool   && and || swapped, true and false swapped
    drop   a statement that is a call or an assignment dropped
    swap   the two arguments of a two-argument call swapped
    bound  a constant that is compared, or that a named constant holds, moved by one either way
           (`n > 19` to `n > 18` and `n > 20`, `kMax = 512` to 511 and 513; a decimal moves by
           one in its last place)
    negate an error check's condition negated (`if (bad) return ERR_...` to `if (!(bad))`), where
           the line or the next one returns an error, false, null or a negative number
    notify a notification dropped: a statement that calls changed, update... or notify...
    order  a comparator reversed: `<` and `>` of a comparison lambda's or operator's return, and
           std::less and std::greater
    default a default value moved: a member's or a parameter's initial number (by one) or truth
           value in a header, and the argument of a call that sets a default

Each mutation is applied alone in a copy of the tree (a detached git worktree of HEAD under
--work, built once as the optimised flavour; the compiler cache makes that quick), then only
the test programs that link the changed file are rebuilt and run under ctest. A mutation that
does not compile is "stillborn"; one that makes a test fail or time out is "killed"; one that
passes every test is a "survivor", printed with its line. The copy is restored after each.

Cost: one incremental rebuild of the changed library and its test programs plus their run;
on this project that is 20 s to 3 min a mutation, depending on how many programs link the file
(the app and cells folders reach the most). Not part of CI.
"""
import argparse
import contextlib
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

CMP = [(' < ', ' <= '), (' <= ', ' < '), (' > ', ' >= '), (' >= ', ' > '),
       (' == ', ' != '), (' != ', ' == ')]
SIGN = [(' + ', ' - '), (' - ', ' + ')]
BOOL = [(' && ', ' || '), (' || ', ' && '), ('true', 'false'), ('false', 'true')]
NUMBER = re.compile(r'(?<![\w.])(\d+\.\d*|\d+)(?![\w.])')
CALL2 = re.compile(r'\b(\w+)\((\w[\w.]*), (\w[\w.]*)\)')
STATEMENT = re.compile(r'^\s*(?:[\w.>:\[\]-]+\s*(?:[-+*/|&]?=)\s*[^=].*|[\w.>:-]+\(.*\));\s*$')
SKIP = re.compile(r'^\s*(#|//|\*|/\*|static_assert|template|using|namespace|case\b|return\b|'
                  r'for\b|enum\b|struct\b|class\b|typedef\b)')
DECLARATION = re.compile(r'^\s*(const\s+|static\s+|constexpr\s+)*[\w:<>,]+[\s*&]+\w+\s*(=|\(|\{|;)')


def masked(line):
    """The line with its string and character literals and its trailing comment blanked, so
    that no mutation lands inside them."""
    out = re.sub(r'"(\\.|[^"\\])*"', lambda m: '"' + ' ' * (len(m.group()) - 2) + '"', line)
    out = re.sub(r"'(\\.|[^'\\])*'", lambda m: "'" + ' ' * (len(m.group()) - 2) + "'", out)
    cut = out.find('//')
    return out if cut < 0 else out[:cut] + ' ' * (len(out) - cut)


COMPARED = re.compile(r'(?:[<>]=?|[=!]=)\s*(-?(?:\d+\.\d*|\d+))(?![\w.])|'
                      r'(?<![\w.])(\d+\.\d*|\d+)\s*(?:[<>]=?|[=!]=)(?!=)')
NAMED_CONSTANT = re.compile(r'\b(?:k[A-Z]\w*|[A-Z][A-Z0-9_]{2,})\s*(?:=|\{)\s*(-?(?:\d+\.\d*|\d+))(?![\w.])')
ERROR_RETURN = re.compile(r'\breturn\s+(?:ERR_\w+|k?Err\w*|false\b|nullptr\b|NULL\b|-\d|\w*[Ee]rror\w*)')
NOTICE = re.compile(r'(?:^|[\s.>:])(?:changed|update\w*|notify\w*|Notify\w*)\s*\(')
COMPARATOR = re.compile(r'\[[^\]]*\]\s*\([^,()]+,[^,()]+\)|\boperator\s*[<>]\s*\(|\b(?:compare|less|greater|cmp|'
                        r'before|by_\w+)\w*\s*\(')
ORDER_FUNCTORS = [('std::less<', 'std::greater<'), ('std::greater<', 'std::less<')]
MEMBER_DEFAULT = re.compile(r'^\s*(?:const\s+|static\s+|constexpr\s+|inline\s+|mutable\s+)*[\w:<>,]+[\s*&]+\w+\s*'
                            r'(?:=\s*|\{)(-?(?:\d+\.\d*|\d+)|true|false)\s*\}?\s*;')
PARAM_DEFAULT = re.compile(r'\w[\w\s*&:<>]*\s\w+\s*=\s*(-?(?:\d+\.\d*|\d+)|true|false)\s*(?=[,)])')
DEFAULT_CALL = re.compile(r'\b\w*[Dd]efault\w*\s*\(\s*(-?(?:\d+\.\d*|\d+)|true|false)\s*\)')


def moved_by_one(value, step):
    """The number moved by one, in its last place for a decimal (0.25 by -1 is 0.24)."""
    digits = value.lstrip('-')
    if '.' not in digits:
        return str(int(value) + step)
    places = len(digits.split('.')[1])
    if places == 0:
        return repr(float(value) + step)
    moved = round(float(value) + step * 10 ** -places, places)
    return f'{moved:.{places}f}'


def condition_span(code, start):
    """(first, end) of the parenthesised condition of the `if` at start, or None."""
    open_at = code.find('(', start)
    if open_at < 0:
        return None
    depth = 0
    for i in range(open_at, len(code)):
        if code[i] == '(':
            depth += 1
        elif code[i] == ')':
            depth -= 1
            if depth == 0:
                return open_at + 1, i
    return None


def mutations_of_line(text, next_text='', header=False):
    """Every (operator, mutated line) of one source line; next_text is the line after it, header
    whether the file is a header."""
    if SKIP.match(text) or 'TS_' in text[:12]:
        return []
    code = masked(text)
    found = []

    def at(pos, old, new, op):
        found.append((op, text[:pos] + new + text[pos + len(old):]))

    for op, table in (('cmp', CMP), ('sign', SIGN), ('bool', BOOL)):
        for old, new in table:
            pattern = re.escape(old) if old.startswith(' ') else r'\b' + old + r'\b'
            for m in re.finditer(pattern, code):
                # "<" and ">" of templates and streams are not comparisons.
                if op == 'cmp' and ('<<' in code or '>>' in code or 'template' in code):
                    break
                at(m.start(), old, new, op)
    for m in NUMBER.finditer(code):
        value = m.group()
        bumped = (str(int(value) + 1) if value.isdigit()
                  else repr(float(value) + 1.0))
        at(m.start(), value, bumped, 'const')
    if STATEMENT.match(code) and not DECLARATION.match(code):
        indent = text[:len(text) - len(text.lstrip())]
        found.append(('drop', indent + ';  // dropped by the mutation sweep\n'))
    for m in CALL2.finditer(code):
        if m.group(2) != m.group(3):
            swapped = f'{m.group(1)}({m.group(3)}, {m.group(2)})'
            found.append(('swap', text[:m.start()] + swapped + text[m.end():]))
    if '<<' not in code and '>>' not in code and 'template' not in code:
        for m in COMPARED.finditer(code):
            group = 1 if m.group(1) is not None else 2
            for step in (-1, 1):
                found.append(('bound', text[:m.start(group)] + moved_by_one(m.group(group), step) + text[m.end(group):]))
    for m in NAMED_CONSTANT.finditer(code):
        for step in (-1, 1):
            found.append(('bound', text[:m.start(1)] + moved_by_one(m.group(1), step) + text[m.end(1):]))
    for m in re.finditer(r'\bif\s*\(', code):
        span = condition_span(code, m.start())
        if span and (ERROR_RETURN.search(code[span[1]:]) or
                     (code.rstrip().endswith((')', '{')) and ERROR_RETURN.search(masked(next_text)))):
            first, end = span
            found.append(('negate', text[:first] + '!(' + text[first:end] + ')' + text[end:]))
    if code.rstrip().endswith(';') and NOTICE.search(code) and not DECLARATION.match(code):
        indent = text[:len(text) - len(text.lstrip())]
        found.append(('notify', indent + ';  // dropped by the mutation sweep\n'))
    if COMPARATOR.search(code):
        r = re.search(r'\breturn\b[^;]*', code)
        if r:
            for m in re.finditer(r'(?<![<>=-])([<>])(?![<>=])', code[r.start():r.end()]):
                at_ = r.start() + m.start()
                found.append(('order', text[:at_] + ('>' if m.group() == '<' else '<') + text[at_ + 1:]))
    for old, new in ORDER_FUNCTORS:
        for m in re.finditer(re.escape(old), code):
            at(m.start(), old, new, 'order')

    def default(m):
        value = m.group(1)
        moved = {'true': 'false', 'false': 'true'}.get(value) or moved_by_one(value, 1)
        found.append(('default', text[:m.start(1)] + moved + text[m.end(1):]))

    if header:
        m = MEMBER_DEFAULT.match(code)
        if m and not NAMED_CONSTANT.search(code):
            default(m)
        if '(' in code:
            for m in PARAM_DEFAULT.finditer(code):
                default(m)
    for m in DEFAULT_CALL.finditer(code):
        default(m)
    return found


def changed_lines(rev, top=TOP, paths=()):
    """{file: set of line numbers} of the .cpp and .h lines under src/ that HEAD adds or alters
    against rev, read from git's zero-context diff (a hunk's new side: +start,count)."""
    limit = list(paths) or ['src']
    diff = subprocess.run(['git', 'diff', '-U0', '--no-color', '--no-renames', rev, 'HEAD', '--'] + limit,
                          cwd=top, stdout=subprocess.PIPE, text=True, errors='replace', check=True).stdout
    lines, current = {}, None
    for text in diff.splitlines():
        if text.startswith('+++ '):
            name = text[4:]
            current = name[2:] if name.startswith('b/') and name.endswith(('.cpp', '.h')) else None
        elif text.startswith('@@') and current:
            m = re.match(r'@@ -\S+ \+(\d+)(?:,(\d+))? @@', text)
            start, count = int(m.group(1)), int(m.group(2) or 1)
            lines.setdefault(current, set()).update(range(start, start + count))
    return {f: n for f, n in lines.items() if n}


def candidates(paths, top=TOP, only=None):
    """{folder: [(file, line number, operator, original, mutated)]} for the given paths; with only
    ({file: line numbers}) just those lines are drawn from, grouped by file instead of folder."""
    by_folder = {}
    for path in paths:
        full = os.path.join(top, path)
        files = []
        if os.path.isdir(full):
            for root, _, names in os.walk(full):
                files += [os.path.join(root, n) for n in sorted(names) if n.endswith(('.cpp', '.h'))]
        else:
            files.append(full)
        for f in sorted(files):
            rel = os.path.relpath(f, top)
            folder = path if os.path.isdir(full) else os.path.dirname(rel)
            if only is not None:
                if rel not in only:
                    continue
                folder = rel
            with open(f, encoding='utf-8', errors='replace') as fh:
                lines = fh.readlines()
            in_block_comment = False
            for no, text in enumerate(lines, 1):
                stripped = text.strip()
                if in_block_comment:
                    in_block_comment = '*/' not in stripped
                    continue
                if stripped.startswith('/*'):
                    in_block_comment = '*/' not in stripped
                    continue
                after = lines[no] if no < len(lines) else ''
                if only is not None and no not in only[rel]:
                    continue
                for op, new in mutations_of_line(text, after, f.endswith('.h')):
                    by_folder.setdefault(folder, []).append((rel, no, op, text, new))
    return by_folder


def draw(paths, seed, per_folder, top=TOP, only=None):
    """The mutations a seeded run tries: per_folder of each folder's (of each changed file's, with
    only), the same for the same seed."""
    rng = random.Random(seed)
    drawn = []
    for folder, cands in sorted(candidates(paths, top, only).items()):
        rng.shuffle(cands)
        drawn += [(folder,) + c for c in cands[:per_folder]]
    return drawn


def draw_since(rev, seed, per_file, top=TOP, paths=(), by_folder=False):
    """The mutations a seeded run tries on the change since rev: per_file of each changed file's,
    or with by_folder of each top folder's (src/app, src/core, ...)."""
    only = changed_lines(rev, top, paths)
    if not by_folder:
        return draw(sorted(only), seed, per_file, top, only)
    rng = random.Random(seed)
    groups = {}
    for rel, cands in sorted(candidates(sorted(only), top, only).items()):
        groups.setdefault('/'.join(rel.split('/')[:2]), []).extend(cands)
    drawn = []
    for folder, cands in sorted(groups.items()):
        rng.shuffle(cands)
        drawn += [(folder,) + c for c in cands[:per_file]]
    return drawn


@contextlib.contextmanager
def applied(path, no, new):
    """The file with line no replaced by new while the block runs, restored byte for byte after,
    however the block ends."""
    with open(path, 'rb') as fh:
        original = fh.read()
    lines = original.decode('utf-8', errors='surrogateescape').splitlines(keepends=True)
    lines[no - 1] = new
    try:
        with open(path, 'wb') as fh:
            fh.write(''.join(lines).encode('utf-8', errors='surrogateescape'))
        yield
    finally:
        with open(path, 'wb') as fh:
            fh.write(original)


def ninja_graph(build):
    """Reverse edges of the build graph: {input: [outputs]}, from build.ninja's build lines."""
    users = {}
    with open(os.path.join(build, 'build.ninja')) as fh:
        text = fh.read().replace('$\n', ' ')
    for line in text.splitlines():
        if not line.startswith('build '):
            continue
        head, _, tail = line[6:].partition(': ')
        outs = [o for o in head.replace('|', ' ').split() if o]
        ins = [i for i in tail.split()[1:] if i not in ('|', '||')]
        for i in ins:
            users.setdefault(i, []).extend(outs)
    # Headers are not in build.ninja: the compiler's own records of what each object read are.
    deps = subprocess.run(['ninja', '-C', build, '-t', 'deps'], stdout=subprocess.PIPE,
                          text=True).stdout
    obj = None
    for line in deps.splitlines():
        if line and not line.startswith(' '):
            obj = line.split(':')[0]
        elif line.strip() and obj:
            users.setdefault(line.strip(), []).append(obj)
    return users


def test_programs(users, source):
    """The test programs that link what the source compiles into."""
    seen, todo, programs = set(), [], set()
    for key in users:
        if key.endswith(source):
            todo.append(key)
    while todo:
        node = todo.pop()
        for out in users.get(node, []):
            if out in seen:
                continue
            seen.add(out)
            base = os.path.basename(out)
            if out.startswith('tests/') and base.startswith('test_') and '.' not in base:
                programs.add(base)
            todo.append(out)
    return sorted(programs)


def run(cmd, cwd, timeout=None):
    try:
        done = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True, timeout=timeout)
        return done.returncode, done.stdout
    except subprocess.TimeoutExpired:
        return 'timeout', ''


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('paths', nargs='*')
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--per-folder', type=int, default=10)
    ap.add_argument('--since', metavar='REV', help='draw from the lines changed since REV')
    ap.add_argument('--per-file', type=int, default=3, help='with --since: mutations a changed file')
    ap.add_argument('--by-folder', action='store_true',
                    help='with --since: K a top folder of src/ (src/app, ...) instead of a file')
    ap.add_argument('--work', default=None, help='where the copy of the tree goes')
    ap.add_argument('--timeout', type=int, default=600, help='seconds a mutation may take')
    # Several sweeps and builds often share one machine: a modest default keeps each of them moving.
    ap.add_argument('--jobs', type=int, default=min(4, os.cpu_count() or 2),
                    help='parallel compile jobs and test processes (default 4)')
    ap.add_argument('--skip', type=int, default=0, metavar='N',
                    help='leave out the first N drawn: a sweep stopped after N goes on where it stopped')
    ap.add_argument('--list', action='store_true', help='print the drawn mutations, run nothing')
    ap.add_argument('--json', help='write every result to this file')
    args = ap.parse_args()
    # A sweep ended with kill or Control+C still restores the mutated source (the with-block's
    # finally runs on SystemExit), so the copy is never left holding a mutation.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    if not args.since and not args.paths:
        ap.error('give PATHs, or --since REV')

    if args.since:
        drawn = draw_since(args.since, args.seed, args.per_file, TOP, args.paths, args.by_folder)
    else:
        drawn = draw(args.paths, args.seed, args.per_folder)
    drawn = drawn[args.skip:]
    if args.list:
        for folder, rel, no, op, old, new in drawn:
            print(f'{rel}:{no}: {op}: {old.strip()}  ->  {new.strip()}')
        return 0

    work = args.work or f'/tmp/ts-mutation-{args.seed}'
    if not os.path.isdir(work):
        subprocess.run(['git', 'worktree', 'add', '--detach', work, 'HEAD'], cwd=TOP, check=True)
    build = os.path.join(work, 'build', 'release')
    start = time.time()
    subprocess.run([os.path.join(work, 'scripts', 'build'), 'release', '--target', 'all', '-j', str(args.jobs)],
                   cwd=work, check=True, stdout=subprocess.DEVNULL)
    print(f'copy built in {time.time() - start:.0f} s', flush=True)
    users = ninja_graph(build)

    results = []
    for folder, rel, no, op, old, new in drawn:
        target = os.path.join(work, rel)
        programs = test_programs(users, rel)
        t0 = time.time()
        if not programs:
            verdict = 'untested'
        else:
            with applied(target, no, new):
                rc, _ = run(['ninja', '-C', build, '-j', str(args.jobs)] + programs, work, args.timeout)
                if rc != 0:
                    verdict = 'stillborn'
                else:
                    pattern = '^(' + '|'.join(programs) + r')(\.|$)'
                    rc, _ = run(['ctest', '-j', str(args.jobs), '-R', pattern,
                                 '--stop-on-failure'], build, args.timeout)
                    verdict = 'survived' if rc == 0 else 'killed'
        seconds = time.time() - t0
        results.append(dict(folder=folder, file=rel, line=no, op=op, old=old.strip(),
                            new=new.strip(), verdict=verdict, seconds=round(seconds, 1),
                            programs=programs))
        print(f'{verdict:9} {seconds:5.0f} s  {rel}:{no}: {op}: {old.strip()}  ->  {new.strip()}',
              flush=True)
    # The restored sources rebuild once more, so the copy is left as it was checked out.
    run(['ninja', '-C', build, '-j', str(args.jobs)], work)

    width = max([28] + [len(r['folder']) for r in results])
    print(f'\n{"file" if args.since else "folder":{width}} tried killed survived stillborn untested')
    for folder in sorted({r['folder'] for r in results}):
        rows = [r for r in results if r['folder'] == folder]
        count = lambda v: sum(r['verdict'] == v for r in rows)
        print(f'{folder:{width}} {len(rows):5} {count("killed"):6} {count("survived"):8} '
              f'{count("stillborn"):9} {count("untested"):8}')
    survivors = [r for r in results if r['verdict'] == 'survived']
    if survivors:
        print('\nsurvivors:')
        for r in survivors:
            print(f"  {r['file']}:{r['line']}: {r['op']}: {r['old']}  ->  {r['new']}")
    share = f'{args.per_file} a changed file since {args.since}' if args.since else f'{args.per_folder} a folder'
    print(f'\nseed {args.seed}, {share}, {time.time() - start:.0f} s in all')
    if args.json:
        with open(args.json, 'w') as fh:
            json.dump(results, fh, indent=1)
    return 0


if __name__ == '__main__':
    sys.exit(main())
