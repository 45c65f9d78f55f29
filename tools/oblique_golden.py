#!/usr/bin/python3
"""Drawing steps of the oblique plot (floor cells and height profiles), modelled from the rules.

For a fixture map and each plot type 0..4 the model walks the plotted rows front to back with
upper and lower floating horizons, classifies every point (visible above, hidden, visible below),
and lists the moves, draws and colour changes that the transitions between successive points
call for, after the floor cells of types 2 and 3. It writes them to tests/data/plots/oblique.txt,
which tests/plots/tg_oblique_test.cpp compares with the library's own list.

Run: /usr/bin/python3 tools/oblique_golden.py
"""
import os

NONE = 0x7FFFFFF8
LOW, HIGH = -200, 900
T1 = [30 + e for e in range(10)]
T2 = [60 + e for e in range(6)]
COLORS = dict(grid=4, data=5, no_data=0)


def fixture():
    cols, rows = 13, 10
    z = [[0] * cols for _ in range(rows)]
    for r in range(rows):
        for c in range(cols):
            z[r][c] = (c * 53 + r * 29) % 700 - 150
    front = rows - 1
    z[front] = [80, 300, 850, 950, 700, 120, -300, 0, 500, 640, 30, 10, 400]
    z[front - 3] = [60, 40, -150, -190, 100, 880, 1200, 900, 20, -100, NONE, 300, 800]
    z[front - 6][4] = NONE
    z[front - 6][5] = NONE
    z[0][7] = -500
    return z


def entry(v, table_count):
    e = (v - LOW_T) * table_count / (HIGH_T - LOW_T)
    e = int(e + 0.5) if e >= 0 else -int(-e + 0.5)
    return max(0, min(table_count - 1, e))


LOW_T, HIGH_T = -200, 1000  # table 1's range (used for both tables)


def steps(z, t):
    rows, cols = len(z), len(z[0])
    tt = (rows - 1) // 3 + 1
    s = max(cols, 3 * tt)
    f = 0.5 if t in (2, 3) else 0.25
    ys = 1.0 if t in (2, 3) else 1.5
    k = s * f / (HIGH - LOW + 1)
    c0 = 0.0 if rows == cols else ((s - 3.0 * tt) / 6 if rows < cols else (s - cols) / 2.0)
    back = list(reversed(z))
    out = []
    if t in (2, 3):
        n = cols + rows if t == 2 else cols + tt - 1
        g = 2 if n * tt >= 5000 else 1
        rect = n * tt >= 10000
        for b in range(1, (rows - 1) // (3 * g) + 1):
            fill = None
            for q in range(1, (cols - 1) // g + 1):
                v = back[3 * b * g][q * g]
                if v == NONE or v < LOW or v > HIGH:
                    fill = None
                    continue
                colour = T1[entry(v, len(T1))]
                if colour != fill:
                    out.append(('f', colour, 0, 0, 0, 0))
                    fill = colour
                x, y = c0 + b * g + q * g, float(b * g)
                out.append(('r', 0, x, y, x - g, y - g) if rect else ('p', 0, x, y, g, 0))

    def h(v):
        return HIGH - LOW + 1 if v > HIGH else (0 if v < LOW else v - LOW)

    hide = t in (1, 3, 4)
    size = cols + rows
    if hide:
        def top_only(v):
            return 0 if v == NONE else (HIGH - LOW + 1 if v > HIGH else v - LOW)
        U = [0.0] * size
        for j in range(cols):
            U[j] = k * top_only(back[0][j])
        for i in range(1, tt):
            U[cols - 1 + i] = i * ys + k * top_only(back[3 * i][cols - 1])
        L = list(U)
    else:
        L = [1.7976931348623157e308] * size
        U = [2.2250738585072014e-308] * size
    line = [COLORS['data']]

    def colour(c):
        if t != 4 and c != line[0]:
            out.append(('l', c, 0, 0, 0, 0))
            line[0] = c

    for i in range(tt):
        row = back[3 * i]
        base = i * ys
        p, pmark, px = 0, False, 0.0
        for j in range(cols):
            l = i + j
            v = row[j]
            mark = v == NONE and hide
            x = c0 + i + j
            st = 0
            if v != NONE or mark:
                y = base + k * h(v) if v != NONE else base
                if L[l] >= y >= U[l]:
                    U[l] = L[l] = y
                    st = 1
                elif y >= U[l]:
                    U[l] = y
                    st = 1
                elif y < L[l]:
                    L[l] = y
                    st = 3
                else:
                    st = 2
            grid = mark or pmark
            T = COLORS['grid'] if grid else (T1[entry(v, len(T1))] if v != NONE else None)
            B = COLORS['grid'] if grid else (T2[min(entry(v, len(T1)), len(T2) - 1)] if v != NONE else None)
            mv = lambda a, b: out.append(('m', 0, a, b, 0, 0))
            dr = lambda a, b: out.append(('d', 0, a, b, 0, 0))
            if p == 0 and st in (1, 3):
                mv(x, y)
            elif (p, st) == (1, 1):
                colour(T); dr(x, y)
            elif (p, st) == (1, 2):
                colour(T); dr(x, U[l])
            elif (p, st) in ((1, 3), (2, 3)):
                if p == 1:
                    colour(T); dr(x, U[l])
                if hide:
                    mv(px, L[l - 1])
                else:
                    colour(B); mv(px, L[l - 1]); dr(x, y)
            elif (p, st) == (2, 1):
                colour(T); mv(px, U[l - 1]); dr(x, y)
            elif (p, st) == (3, 1):
                if not hide:
                    colour(B); dr(x, L[l])
                colour(T); mv(px, U[l - 1]); dr(x, y)
            elif (p, st) == (3, 2):
                if not hide:
                    colour(B); dr(x, L[l])
            elif (p, st) == (3, 3):
                if hide:
                    mv(x, y)
                else:
                    colour(B); dr(x, y)
            p, pmark, px = st, mark, x
        if hide:
            colour(COLORS['grid'])
            last = row[cols - 1]
            x = c0 + i + cols - 1
            out.append(('m', 0, x, base + k * h(last) if last != NONE else base, 0, 0))
            out.append(('d', 0, x, base, 0, 0))
    return out


def main():
    z = fixture()
    lines = ['map %d %d %d %d' % (len(z[0]), len(z), LOW, HIGH)]
    lines += [' '.join('N' if v == NONE else str(v) for v in row) for row in z]
    lines.append('table1 %d %d ' % (HIGH_T, LOW_T) + ' '.join(map(str, T1)))
    lines.append('table2 ' + ' '.join(map(str, T2)))
    for t in range(5):
        ops = steps(z, t)
        lines.append('type %d %d' % (t, len(ops)))
        lines += ['%s %d %.17g %.17g %.17g %.17g' % op for op in ops]
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'data', 'plots', 'oblique.txt')
    with open(path, 'w') as fh:
        fh.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
