#!/usr/bin/env python3
"""Mutation sweep: does the test suite notice a one-line change of behaviour?

    tools/mutation_sweep.py [--seed N] [--per-folder K] [--work DIR] [--list] PATH...

PATH is a folder of src/ (every .cpp and .h under it) or single source files, relative to the
top of the tree. For each folder the tool draws K mutations (seeded, so a run repeats exactly)
from every line-level change it can make there:

    cmp    a comparison turned (< and <=, > and >=, == and !=)
    sign   + and - swapped in a binary expression
    const  an integer or decimal constant moved by one
    bool   && and || swapped, true and false swapped
    drop   a statement that is a call or an assignment dropped
    swap   the two arguments of a two-argument call swapped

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
import json
import os
import random
import re
import shutil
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


def mutations_of_line(text):
    """Every (operator, mutated line) of one source line."""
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
    return found


def candidates(paths):
    """{folder: [(file, line number, operator, original, mutated)]} for the given paths."""
    by_folder = {}
    for path in paths:
        full = os.path.join(TOP, path)
        files = []
        if os.path.isdir(full):
            for root, _, names in os.walk(full):
                files += [os.path.join(root, n) for n in sorted(names) if n.endswith(('.cpp', '.h'))]
        else:
            files.append(full)
        for f in sorted(files):
            rel = os.path.relpath(f, TOP)
            folder = path if os.path.isdir(full) else os.path.dirname(rel)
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
                for op, new in mutations_of_line(text):
                    by_folder.setdefault(folder, []).append((rel, no, op, text, new))
    return by_folder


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
    ap.add_argument('paths', nargs='+')
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--per-folder', type=int, default=10)
    ap.add_argument('--work', default=None, help='where the copy of the tree goes')
    ap.add_argument('--timeout', type=int, default=600, help='seconds a mutation may take')
    ap.add_argument('--list', action='store_true', help='print the drawn mutations, run nothing')
    ap.add_argument('--json', help='write every result to this file')
    args = ap.parse_args()

    rng = random.Random(args.seed)
    drawn = []
    for folder, cands in sorted(candidates(args.paths).items()):
        rng.shuffle(cands)
        drawn += [(folder,) + c for c in cands[:args.per_folder]]
    if args.list:
        for folder, rel, no, op, old, new in drawn:
            print(f'{rel}:{no}: {op}: {old.strip()}  ->  {new.strip()}')
        return 0

    work = args.work or f'/tmp/ts-mutation-{args.seed}'
    if not os.path.isdir(work):
        subprocess.run(['git', 'worktree', 'add', '--detach', work, 'HEAD'], cwd=TOP, check=True)
    build = os.path.join(work, 'build', 'release')
    start = time.time()
    subprocess.run([os.path.join(work, 'scripts', 'build'), 'release', '--target', 'all'],
                   cwd=work, check=True, stdout=subprocess.DEVNULL)
    print(f'copy built in {time.time() - start:.0f} s', flush=True)
    users = ninja_graph(build)

    results = []
    for folder, rel, no, op, old, new in drawn:
        target = os.path.join(work, rel)
        with open(target, encoding='utf-8', errors='replace') as fh:
            lines = fh.readlines()
        programs = test_programs(users, rel)
        t0 = time.time()
        if not programs:
            verdict = 'untested'
        else:
            lines[no - 1] = new
            with open(target, 'w', encoding='utf-8') as fh:
                fh.writelines(lines)
            try:
                rc, _ = run(['ninja', '-C', build] + programs, work, args.timeout)
                if rc != 0:
                    verdict = 'stillborn'
                else:
                    pattern = '^(' + '|'.join(programs) + r')(\.|$)'
                    rc, _ = run(['ctest', '-j', str(os.cpu_count() or 2), '-R', pattern,
                                 '--stop-on-failure'], build, args.timeout)
                    verdict = 'survived' if rc == 0 else 'killed'
            finally:
                lines[no - 1] = old
                with open(target, 'w', encoding='utf-8') as fh:
                    fh.writelines(lines)
        seconds = time.time() - t0
        results.append(dict(folder=folder, file=rel, line=no, op=op, old=old.strip(),
                            new=new.strip(), verdict=verdict, seconds=round(seconds, 1),
                            programs=programs))
        print(f'{verdict:9} {seconds:5.0f} s  {rel}:{no}: {op}: {old.strip()}  ->  {new.strip()}',
              flush=True)
    # The restored sources rebuild once more, so the copy is left as it was checked out.
    run(['ninja', '-C', build], work)

    print('\nfolder                      tried killed survived stillborn untested')
    for folder in sorted({r['folder'] for r in results}):
        rows = [r for r in results if r['folder'] == folder]
        count = lambda v: sum(r['verdict'] == v for r in rows)
        print(f'{folder:28} {len(rows):5} {count("killed"):6} {count("survived"):8} '
              f'{count("stillborn"):9} {count("untested"):8}')
    survivors = [r for r in results if r['verdict'] == 'survived']
    if survivors:
        print('\nsurvivors:')
        for r in survivors:
            print(f"  {r['file']}:{r['line']}: {r['op']}: {r['old']}  ->  {r['new']}")
    print(f'\nseed {args.seed}, {args.per_folder} a folder, {time.time() - start:.0f} s in all')
    if args.json:
        with open(args.json, 'w') as fh:
            json.dump(results, fh, indent=1)
    return 0


if __name__ == '__main__':
    sys.exit(main())
