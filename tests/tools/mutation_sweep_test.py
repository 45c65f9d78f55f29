"""The mutation sweep's operators on a scratch tree: each kind of change is drawn where it applies
and nowhere else, applying it changes exactly its line and restoring gives the file back byte for
byte (also when the run fails inside), and a seeded draw repeats exactly while another seed draws
otherwise.

Run as: mutation_sweep_test.py <tools/mutation_sweep.py>
"""
import importlib.util
import os
import subprocess
import sys
import tempfile

spec = importlib.util.spec_from_file_location('mutation_sweep', sys.argv[1])
sweep = importlib.util.module_from_spec(spec)
spec.loader.exec_module(sweep)

# (file, line, the line after it, operator, a mutated line it must give; None: it gives none)
CASES = [
    # A compared constant moves by one either way; a named constant too; a decimal in its last place.
    ('a.cpp', '  if (n > 19) x = 1;\n', '', 'bound', '  if (n > 18) x = 1;\n'),
    ('a.cpp', '  if (n > 19) x = 1;\n', '', 'bound', '  if (n > 20) x = 1;\n'),
    ('a.cpp', '  ok = 512 <= n;\n', '', 'bound', '  ok = 511 <= n;\n'),
    ('a.cpp', 'constexpr int32_t kMax = 512;\n', '', 'bound', 'constexpr int32_t kMax = 511;\n'),
    ('a.cpp', 'constexpr int32_t kMax = 512;\n', '', 'bound', 'constexpr int32_t kMax = 513;\n'),
    ('a.cpp', '  if (t < 0.25) y = 0;\n', '', 'bound', '  if (t < 0.24) y = 0;\n'),
    ('a.cpp', '  x = f(19);\n', '', 'bound', None),
    # An error check's condition is negated where it returns an error, on its line or the next.
    ('a.cpp', '  if (n < 0) return ERR_BAD_SIZE;\n', '', 'negate', '  if (!(n < 0)) return ERR_BAD_SIZE;\n'),
    ('a.cpp', '  if (!ok(p, q)) {\n', '    return false;\n', 'negate', '  if (!(!ok(p, q))) {\n'),
    ('a.cpp', '  if (n < 0) count++;\n', '', 'negate', None),
    # A notification is dropped.
    ('a.cpp', '  cell->changed();\n', '', 'notify', '  ;  // dropped by the mutation sweep\n'),
    ('a.cpp', '  view.updateBecause(this, aspect);\n', '', 'notify', '  ;  // dropped by the mutation sweep\n'),
    ('a.cpp', '  notifyClients(2);\n', '', 'notify', '  ;  // dropped by the mutation sweep\n'),
    ('a.cpp', '  total += 2;\n', '', 'notify', None),
    # A comparator is reversed.
    ('a.cpp', '  std::sort(v.begin(), v.end(), [](const R& a, const R& b) { return a.z < b.z; });\n', '',
     'order', '  std::sort(v.begin(), v.end(), [](const R& a, const R& b) { return a.z > b.z; });\n'),
    ('a.cpp', '  std::sort(v.begin(), v.end(), std::greater<int>());\n', '', 'order',
     '  std::sort(v.begin(), v.end(), std::less<int>());\n'),
    ('a.cpp', '  return a < b;\n', '', 'order', None),
    # A default value in a header changes: a member's, a parameter's; a setter of a default anywhere.
    ('a.h', '  int32_t bins_ = 256;\n', '', 'default', '  int32_t bins_ = 257;\n'),
    ('a.h', '  bool shown_ = true;\n', '', 'default', '  bool shown_ = false;\n'),
    ('a.h', '  double gain_{1.5};\n', '', 'default', '  double gain_{1.6};\n'),
    ('a.h', 'void fit(int order = 3, bool tilt = false);\n', '', 'default', 'void fit(int order = 4, bool tilt = false);\n'),
    ('a.h', 'void fit(int order = 3, bool tilt = false);\n', '', 'default', 'void fit(int order = 3, bool tilt = true);\n'),
    ('a.cpp', '  cell->setDefault(12);\n', '', 'default', '  cell->setDefault(13);\n'),
    ('a.cpp', '  int32_t bins = 256;\n', '', 'default', None),
]

failures = []
for name, line, after, op, want in CASES:
    got = [new for kind, new in sweep.mutations_of_line(line, after, name.endswith('.h')) if kind == op]
    if want is None and got:
        failures.append(f'{op} on {line.strip()!r}: drew {got}, expected none')
    elif want is not None and want not in got:
        failures.append(f'{op} on {line.strip()!r}: drew {got}, expected {want.strip()!r}')

with tempfile.TemporaryDirectory() as top:
    folder = os.path.join(top, 'src', 'scratch')
    os.makedirs(folder)
    texts = {}
    for i, (name, line, after, _, _) in enumerate(CASES):
        texts.setdefault(name, []).extend([f'// case {i}\n', line, after or '\n'])
    for name, lines in texts.items():
        with open(os.path.join(folder, name), 'w') as fh:
            fh.writelines(lines)
    # Each operator is drawn from the tree, and applying and restoring one leaves the file as it was.
    cands = sweep.candidates(['src/scratch'], top)['src/scratch']
    kinds = {op for _, _, op, _, _ in cands}
    for op in ('bound', 'negate', 'notify', 'order', 'default'):
        if op not in kinds:
            failures.append(f'{op} is never drawn from the scratch tree')
    for rel, no, op, old, new in cands:
        path = os.path.join(top, rel)
        before = open(path, 'rb').read()
        try:
            with sweep.applied(path, no, new):
                lines = open(path).read().splitlines(keepends=True)
                if lines[no - 1] != new or len(lines) != len(before.decode().splitlines()):
                    failures.append(f'{op} at {rel}:{no} did not change exactly its line')
                raise RuntimeError('the run fails')
        except RuntimeError:
            pass
        if open(path, 'rb').read() != before:
            failures.append(f'{op} at {rel}:{no} was not restored')
    # A seed repeats exactly; another draws another sample.
    first = sweep.draw(['src/scratch'], 7, 6, top)
    if first != sweep.draw(['src/scratch'], 7, 6, top):
        failures.append('the same seed drew two samples')
    if all(first == sweep.draw(['src/scratch'], seed, 6, top) for seed in (8, 9, 10)):
        failures.append('other seeds drew the same sample')
    if len(first) != 6:
        failures.append(f'{len(first)} drawn where 6 were asked')

# --since draws from a change only: a scratch repository whose second commit alters two lines of
# one file, adds one line to another and leaves a third file alone.
def git(top, *args):
    subprocess.run(['git', '-c', 'user.name=t', '-c', 'user.email=t@t', '-c', 'commit.gpgsign=false']
                   + list(args), cwd=top, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


with tempfile.TemporaryDirectory() as top:
    folder = os.path.join(top, 'src', 'scratch')
    os.makedirs(folder)
    body = [f'  if (n{i} > {i + 10}) x{i} = {i};\n' for i in range(12)]
    for name in ('a.cpp', 'b.cpp', 'c.h'):
        with open(os.path.join(folder, name), 'w') as fh:
            fh.writelines(body)
    git(top, 'init', '-q')
    git(top, 'add', '.')
    git(top, 'commit', '-q', '-m', 'first')
    base = subprocess.run(['git', 'rev-parse', 'HEAD'], cwd=top, stdout=subprocess.PIPE, text=True).stdout.strip()
    a = list(body)
    a[2] = '  if (m > 40) y = 4 + z;\n'
    a[8] = '  total = total - 2;\n'
    with open(os.path.join(folder, 'a.cpp'), 'w') as fh:
        fh.writelines(a)
    with open(os.path.join(folder, 'b.cpp'), 'w') as fh:
        fh.writelines(body[:5] + ['  if (k < 7) return ERR_BAD_SIZE;\n'] + body[5:])
    git(top, 'commit', '-q', '-a', '-m', 'second')
    changed = sweep.changed_lines(base, top)
    if changed != {'src/scratch/a.cpp': {3, 9}, 'src/scratch/b.cpp': {6}}:
        failures.append(f'--since saw the changed lines {changed}')
    drawn = sweep.draw_since(base, 3, 50, top)
    where = {(rel, no) for _, rel, no, _, _, _ in drawn}
    if not where or not where <= {('src/scratch/a.cpp', 3), ('src/scratch/a.cpp', 9), ('src/scratch/b.cpp', 6)}:
        failures.append(f'--since drew from {sorted(where)}')
    if {rel for rel, _ in where} != {'src/scratch/a.cpp', 'src/scratch/b.cpp'}:
        failures.append('--since did not draw from every changed file')
    for folder_, rel, no, op, old, new in drawn:
        if folder_ != rel or old != open(os.path.join(top, rel)).read().splitlines(keepends=True)[no - 1]:
            failures.append(f'--since drew {rel}:{no} under {folder_} with a line not in the file')
    # K a changed file, and a seed repeats exactly while others draw otherwise.
    two = sweep.draw_since(base, 5, 2, top)
    if sorted({rel: sum(d[1] == rel for d in two) for rel, _ in where}.values()) != [2, 2]:
        failures.append(f'--per-file 2 drew {[d[1:3] for d in two]}')
    if two != sweep.draw_since(base, 5, 2, top):
        failures.append('the same seed drew two samples of the change')
    if all(two == sweep.draw_since(base, seed, 2, top) for seed in (6, 7, 8)):
        failures.append('other seeds drew the same sample of the change')
    # By folder: K of the whole folder's changed lines, under its top folder's name.
    by_folder = sweep.draw_since(base, 5, 3, top, by_folder=True)
    if len(by_folder) != 3 or {d[0] for d in by_folder} != {'src/scratch'} or \
            not {(d[1], d[2]) for d in by_folder} <= where:
        failures.append(f'--by-folder drew {[d[:3] for d in by_folder]}')
    # A PATH narrows the change.
    if {d[1] for d in sweep.draw_since(base, 5, 50, top, ['src/scratch/b.cpp'])} != {'src/scratch/b.cpp'}:
        failures.append('a PATH did not narrow the change')

for f in failures:
    print(f)
print(f'{len(CASES)} cases, {len(failures)} failures')
sys.exit(1 if failures else 0)
