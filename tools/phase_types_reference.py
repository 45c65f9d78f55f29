#!/usr/bin/python3
"""numpy transcription of the white-light phase and modulation types (20, 21, 22).

    phase_types_reference.py RAW PFN CONTRAST NFRAMES WIDTH HEIGHT RAMP MINMOD QUORRES TYPES OUTS [SKIP [BITS]]

TYPES and OUTS: comma-separated, one output file for each type (the envelope pass, the same for
every type but 20q, is made once for them all).

RAW: NFRAMES planes of WIDTH x HEIGHT samples, 8-bit, or 16-bit little-endian words when the file
is twice that size (BITS of them significant, 16 unless given); PFN int32 peak frames; CONTRAST
int32 contrasts. TYPE 20q is type 20 without the envelope and frequency maps (the peak frames taken
for the envelope peaks). The output map starts valid except at the pixels listed in SKIP (comma-separated indices); an
ac_mat is present. OUT (float64,
little-endian): the bucket frame, the bucket height and the envelope window length, then per
pixel the row (envelope peak in frames, envelope height in counts, bucket phase, modulation,
cleaned spectral frequency, output, intensity), nan where there is none.
"""
import sys

import numpy as np

NO = np.nan


def contrast_measure(s):
    """m(k) for k = 3 .. n-4 in single precision (0 elsewhere)."""
    n = len(s)
    m = np.zeros(n, np.float32)
    k = np.arange(3, n - 3)
    a = (7 * (s[k - 1] - s[k + 1]) + s[k + 3] - s[k - 3]).astype(np.float32)
    b = (4 * (2 * s[k] - s[k + 2] - s[k - 2])).astype(np.float32)
    m[k] = a * a + b * b
    return m


def fwhm(s):
    n = len(s)
    m = contrast_measure(s)
    k0 = 3 + int(np.argmax(m[3:n - 3]))
    d = np.float32(m[k0] / np.float32(2))
    left = k0 - 1
    while left > 2 and m[left] > d:
        left -= 1
    right = k0 + 1
    while right < n - 3 and m[right] > d:
        right += 1
    if left < 3 or right > n - 4:
        return -1
    return right - left


def parabola_vertex(x, y, none):
    """Least squares through float pairs, solved from the normal equations in double."""
    x = np.asarray(x, np.float32).astype(np.float64)
    y = np.asarray(y, np.float32).astype(np.float64)
    A = np.vstack([np.ones_like(x), x, x * x]).T
    c = np.linalg.solve(A.T @ A, A.T @ y)
    return none if c[2] == 0 else -c[1] / (2 * c[2])


def max4(s, first, last):
    first, last = max(first, 0), min(last, len(s) - 4)
    if last < first:
        return 0
    c = np.convolve(s, np.ones(4, np.int64), "valid")
    return int(c[first:last + 1].max()) // 4


def round_away(v):
    return float(np.sign(v) * np.floor(abs(v) + 0.5))


def avg_filter(m, nx, ny):
    """Each valid value the truncated mean of the valid ones within 65535 of it in its window."""
    h, w = m.shape
    out = m.copy()
    for y in range(h):
        for x in range(w):
            c = m[y, x]
            if np.isnan(c):
                continue
            blk = m[max(0, y - ny // 2):min(h, y - ny // 2 + ny), max(0, x - nx // 2):min(w, x - nx // 2 + nx)]
            v = blk[~np.isnan(blk)]
            v = v[np.abs(v - c) <= 65535]
            if len(v) <= nx * ny // 8:
                out[y, x] = NO
            else:
                t = int(v.sum())
                out[y, x] = float(abs(t) // len(v) * (1 if t >= 0 else -1))
    return out


def remove_spikes(m, thresh):
    h, w = m.shape
    out = m.copy()
    if h <= 2 or w <= 2:
        return out
    for y in range(h):
        for x in range(w):
            if np.isnan(m[y, x]):
                continue
            y0, x0 = min(max(y - 1, 0), h - 3), min(max(x - 1, 0), w - 3)
            blk = m[y0:y0 + 3, x0:x0 + 3].copy()
            blk[y - y0, x - x0] = np.nan
            v = blk[~np.isnan(blk)]
            if len(v) < 4:
                continue
            t = int(v.sum())
            mean = abs(t) // len(v) * (1 if t >= 0 else -1)
            if abs(m[y, x] - mean) > thresh:
                out[y, x] = NO
    return out


def clean(freq):
    v = np.sort(freq[~np.isnan(freq)])
    if len(v) == 0:
        return freq
    n = len(v)
    hi = v[min(max(int((100 - 0.1) / 100 * n), 1), n) - 1]
    lo = v[min(max(int(0.1 / 100 * n), 1), n) - 1]
    f = freq.copy()
    if lo < hi:
        f[(f < lo) | (f > hi)] = NO
    ok = f[~np.isnan(f)]
    if len(ok):
        f = remove_spikes(f, int(np.sqrt((ok * ok).mean()) / 2))
    return avg_filter(f, 5, 5)


def main():
    raw, pfn, con = sys.argv[1:4]
    nframes, width, height = int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])
    ramp = float(np.float32(sys.argv[7]))
    pct = np.float32(sys.argv[8])
    types, out_paths = sys.argv[10].split(","), sys.argv[11].split(",")
    if len(types) != len(out_paths):
        sys.exit("phase_types_reference: as many OUT files as TYPEs")
    quor = int(sys.argv[9])
    skip = set(int(v) for v in sys.argv[12].split(",")) if len(sys.argv) > 12 and sys.argv[12] else set()
    n = width * height
    words = np.fromfile(raw, np.uint8).size == 2 * nframes * n
    q = np.fromfile(raw, "<u2" if words else np.uint8).reshape(nframes, n).astype(np.int64)
    a = np.fromfile(pfn, "<i4").astype(np.int64)
    g = np.fromfile(con, "<i4").astype(np.int64)
    bits = int(sys.argv[13]) if words and len(sys.argv) > 13 else 16 if words else 8
    full = (1 << bits) - 1
    mod_level = int(full * float(pct) / 100)
    mod_strong = int(full * (float(pct) * 2) / 100)

    env = envelope(q, a, g, nframes, width, height, skip, mod_level, mod_strong) if any(
        t != "20q" for t in types) else None
    for t, out_path in zip(types, out_paths):
        finish(q, a, g, nframes, width, height, ramp, pct, quor, int(t.rstrip("q")), out_path, skip, mod_level, full,
               None if t == "20q" else env)


def envelope(q, a, g, nframes, width, height, skip, mod_level, mod_strong):
    """The envelope peaks and heights, the intensities and the cleaned frequencies of every pixel,
    and the envelope window's length: the same for every type but the quick one."""
    n = width * height
    # Envelope window from five sample pixels.
    q_step, cnt, total = n // 50, 0, np.float32(0)
    while q_step > 0:
        cnt, total = 0, np.float32(0)
        for i in range(0, n, q_step):
            if cnt == 5:
                break
            if g[i] < mod_level or i in skip:
                continue
            wdt = fwhm(q[:, i])
            if wdt < 1:
                continue
            total = np.float32(total + np.float32(wdt))
            cnt += 1
        if cnt == 5:
            break
        q_step //= 2
    width_f = np.float32(total / np.float32(5))
    env_half = int(np.float32(1.5) * width_f) // 2
    env_len = 2 * env_half
    dft_len = 64 if np.float32(2.1) * width_f < 64 else 128
    dft_half = dft_len // 2
    freqs = dft_len // 4 - 3 + np.arange(25) / 4.0
    j = np.arange(dft_len)
    tab = np.exp(1j * 2 * np.pi * freqs[:, None] * j[None, :] / dft_len)

    E = np.full(n, NO)
    W = np.zeros(n)
    inten = np.full(n, 255.0)
    freq = np.full(n, NO)
    for i in range(n):
        s = q[:, i]
        ai = int(a[i])
        if i in skip:
            W[i] = NO
            continue
        if g[i] < mod_level:
            c = min(max(ai, 8), max(8, nframes - 12))
            inten[i] = max4(s, c - 7, c + 7)
            W[i] = NO
            continue
        t = max(min(ai, nframes - env_half - 4), env_half + 3)
        start = t - env_half
        inten[i] = max4(s, start, start + env_len - 1)
        mod = abs(2 * s[t] - s[t - 2] - s[t + 2]) + abs(2 * (s[t - 1] - s[t + 1]))
        if mod < mod_strong:
            W[i] = NO
            continue
        m = contrast_measure(s)
        win = m[start:start + env_len]
        h = int(np.argmax(win))
        v = env_len // 3
        h = min(max(h, v), env_len - v - 1)
        ks = np.arange(start + h - v, start + h + v + 1)
        P = parabola_vertex(ks, m[ks], -1.0)
        if not (t - env_half < int(P) < t + env_half):
            W[i] = NO
            continue
        E[i] = float(np.float32(P))
        W[i] = int(P + 0.5)
        r = int(P + 0.5)
        if dft_half <= r < nframes - dft_half:
            seg = s[r - dft_half:r + dft_half]
            seg = seg - int(seg.sum()) // dft_len
            amp = np.abs(tab @ seg.astype(np.float64))
            best = 0
            for k in range(4, 25, 4):
                if amp[k] > amp[best]:
                    best = k
            f = freqs[best]
            if best not in (0, 24):
                nine = amp[best - 4:best + 5]
                c = min(max(int(np.argmax(nine)), 3), 5)
                f = parabola_vertex(freqs[best - 4 + c - 3:best - 4 + c + 4], nine[c - 3:c + 4], f)
            freq[i] = round_away((f * 2 * np.pi / dft_len - np.pi / 2) * 1e6)
    freq = clean(freq.reshape(height, width)).ravel()
    return E, W, inten, freq, env_len


def finish(q, a, g, nframes, width, height, ramp, pct, quor, typ, out_path, skip, mod_level, full, env=None):
    n = width * height
    if env is None:
        # The quick form: the peak frames where the contrast suffices (0, the output's value,
        # elsewhere), the intensity from the frames after the peak.
        E, freq, env_len = np.full(n, NO), np.full(n, NO), 0
        W = np.where(g >= mod_level, a, 0).astype(np.float64)
        inten = np.zeros(n)
        for i in range(n):
            ai = int(a[i])
            s0 = max(ai - 5, 0) if ai + 5 < nframes - 4 else nframes - 15
            inten[i] = max4(q[:, i], s0 + 1, s0 + 9)
        W[list(skip)] = NO
    else:
        E, W, inten, freq, env_len = env

    # Bucket frame: the middle of the central 80 % of the peaks.
    step = 16 if typ == 20 else 1
    vals = W[::step]
    vals = vals[~np.isnan(vals)].astype(np.int64)
    vals = vals[(vals >= 0) & (vals < nframes)]
    hist = np.bincount(vals, minlength=nframes)
    x = int(len(vals) * 0.1)
    lo, hi = nframes - 1, 0
    run = 0
    for f in range(1, nframes):
        run += hist[f]
        if run > x:
            lo = f
            break
    run = 0
    for f in range(nframes - 1, -1, -1):
        run += hist[f]
        if run > x:
            hi = f
            break
    b = lo + (hi - lo) // 2
    bucket_height = int((nframes // 2 - b) * ramp)
    b = min(max(b, 3), nframes - 4)

    counts = {1: 32768, 2: 131072}.get(quor, 4096)
    I = q[b - 3:b + 4]
    y = 8 * I[3] - 4 * I[1] - 4 * I[5]
    xx = 7 * (I[2] - I[4]) + I[6] - I[0]
    thresh = int(int(float(pct) * np.float32(2.55)) * 8 + 0.5)
    # A sample at full scale is saturated; the modulation is relative to fringes swinging over it.
    bad = (I >= full).any(axis=0) | (np.abs(xx) + np.abs(y) < thresh)
    bad[list(skip)] = True
    phase = np.where(bad, NO, np.trunc(counts / (2 * np.pi) * np.arctan2(y, xx) + 0.5))
    modm = np.where(bad, NO, np.trunc(np.sqrt((xx * xx + y * y).astype(np.float64)) * 65535 / (8 * full) + 0.5))

    env_counts = np.where(np.isnan(E), NO, np.trunc(E * ramp + 0.5))
    if typ == 20:
        out = phase
    elif typ == 22:
        out = env_counts
    else:
        c = avg_filter(env_counts.reshape(height, width), 7, 7).ravel()
        both = ~np.isnan(c) & ~np.isnan(phase)
        first = int(np.argmax(both))
        ref = int(c[first]) - int(phase[first])
        out = np.full(n, NO)
        for i in np.nonzero(both)[0]:
            p = int(phase[i])
            d = (int(c[i]) - p) - ref
            k = (d + counts // 2) if d > 0 else (d - counts // 2)
            out[i] = p + counts * (k // counts if k >= 0 else -((-k) // counts))
    head = np.array([b if typ != 22 else NO, bucket_height if typ != 22 else NO, env_len], np.float64)
    rows = np.column_stack([E, env_counts, phase, modm, freq, out, inten]).astype("<f8")
    with open(out_path, "wb") as f:
        f.write(head.astype("<f8").tobytes())
        f.write(rows.tobytes())


if __name__ == "__main__":
    main()
