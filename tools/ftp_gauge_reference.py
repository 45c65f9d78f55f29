#!/usr/bin/python3
"""Independent references for the gauge's geometry records, from the formulas alone.

  ftp_gauge_reference.py diag MODE TIME MAG ROT CX CY LP RP LM RM LD RD SEP TAN A B DM DS DP
      prints one diagnostics record as the gauge's diagnostics file holds it (time in UTC)
  ftp_gauge_reference.py dmi SEP ROT DISTSYS LM RM LZ RZ [...]
      prints, for each group of four readings, delta L, delta R, slope, alpha, beta, distance
      (numpy, repr of each double)
  ftp_gauge_reference.py zglog INDEX FOV SCANLEN TIME TEMP PA TXA TYA PB TXB TYB D1 D2
      prints the gauge log's column header and the zero gage's line (time in UTC)
  ftp_gauge_reference.py header FILE
      prints the gauge fields of the first data set of a binary data file: the two tilts, the
      distance, the split, the setup type and the four stage positions
  ftp_gauge_reference.py common FILE
      prints, one to a line, fields of the first data set's header that every data file carries:
      system type, board, serial, objective, part name, CODE V key, refractive index, data sign,
      remove-tilt-bias switch, connection order, FDA resolution key, image zoom label and time stamp
  ftp_gauge_reference.py period SECONDS
      prints the two parts of the zero-gage age text between bars
  ftp_gauge_reference.py peakval FILE
      reads a map (int32 x, y, width, height, then the rows of int32 values, 0x7FFFFFF8 and above
      no data) and prints its peak, valley, their difference, the mean, the camera pixels of the
      first peak and the first valley in row order and the count of valid points
  ftp_gauge_reference.py focusmap MAP TRUTH SPLIT
      reads a scan-focus height map (as for peakval, heights in angstroms) and the true heights
      over its window (int32 width, height, then the rows of doubles, metres) and prints, for the
      part left of camera column SPLIT and the part right of it: the count of valid points, the
      least-squares scale of the map's heights on the true ones and the rms of their difference
      (metres), each after its own least-squares plane is removed
  ftp_gauge_reference.py faces FILE THICKNESS RADIUS_A RADIUS_B TILT_X TILT_Y WEDGE ANGLE [valid]
      reads the first data set of a saved gauge measurement (read_data_sets.py) and the part the
      world draws (metres, radians, degrees; the faces on the camera's left and right halves) and
      prints: the lateral resolution (m), the part distance of the header (m), then for face A
      and for face B the valid points, the points of the half, the flatness (peak-to-valley after
      the least-squares plane, m) and the true one; then the wedge (the magnitude of face B's
      plane slope less that of face A mirrored across the columns and negated, radians) and the
      true one; then the size datum the saved file
      gives (the part distance plus the mean of both faces' heights: the faces' heights count
      from their own sides, and a face's plane has the face's mean) and the part's mean
      thickness (its thickness plus the mean of both faces' heights as the world draws them);
      with "valid" the true flatness is that of the points with data alone; last the true
      parallelism of the faces' planes, the peak-to-valley of the wedge's plane over a half (m)
  ftp_gauge_reference.py pcor N K WAVELENGTH
      prints the phase change on reflection at normal incidence from air on a material of
      refractive index N and extinction coefficient K (radians, the phase of -r for the Fresnel
      coefficient r = (1 - N) / (1 + N), N = n + ik) and the height it moves a face's fringes by,
      pcor x WAVELENGTH / (4 pi) (metres)
"""
import math
import sys
import time
import datetime

import numpy as np


def diag(a):
    mode = int(a[0])
    t = int(a[1])
    mag, rot, cx, cy, lp, rp, lm, rm, ld, rd, sep, tan, al, be, dm, ds, dp = map(float, a[2:])
    big = sys.float_info.max
    out = []
    stamp = time.asctime(time.gmtime(t)) + "\n"
    out.append(("\n\nZERO GAGE\n%s\n" if mode == 1 else "\n\nACQUIRE\n%s\n") % stamp)
    out.append(" Mag = %4.2f X\n" % mag)
    if mode == 1:
        out.append("\n ImageRot = %7.4f  mrad\n" % (rot * 1000))
    if mode == 2:
        out.append("\n DmiCenter = [%7.3f,%7.3f]  mm\n" % (cx, cy))
    mm = [p * 25.4 if p < big else 9999.9999 for p in (lp, rp)]
    inch = [p if p < big else 99.999999 for p in (lp, rp)]
    out.append("\n LeftPos       RightPos\n %9.4f     %9.4f    mm\n   %9.6f     %9.6f  in\n" % (*mm, *inch))
    out.append("\n LeftMeasDmi   RightMeasDmi\n %9.4f     %9.4f    mm\n   %9.6f     %9.6f  in\n"
               % (lm * 25.4, rm * 25.4, lm, rm))
    out.append("\n")
    if mode == 2:
        out.append(" TanDmiTiltAng  = (LeftDeltaDmi - RightDeltaDmi) / DmiBeamSep\n")
        out.append("   %9.6f    = ( %9.6f  -  %9.6f  ) / %9.6f   (in/in)\n\n" % (tan, ld, rd, sep))
        out.append(" AlphaMeasDmi   = atan( TanDmiTiltAng * cos(ImageRot) )\n")
        out.append("  %8.4f      = atan(   %9.6f   *  %9.6f    )      mrad\n\n" % (al * 1000, tan, math.cos(rot)))
        out.append(" BetaMeasDmi    = atan( TanDmiTiltAng * sin(ImageRot) )\n")
        out.append("  %8.4f      = atan(   %9.6f   *  %9.6f    )      mrad\n\n" % (be * 1000, tan, math.sin(rot)))
        out.append(" DistMeasDmi    = (LeftDeltaDmi + RightDeltaDmi) / 2\n")
        out.append(" %9.4f      = (%9.4f   +  %9.4f  ) / 2           mm\n" % (dm * 25.4, ld * 25.4, rd * 25.4))
        out.append("   %9.6f    = (  %9.6f +    %9.6f) / 2           in\n\n" % (dm, ld, rd))
        out.append(" DistPart       = DistMeasDmi   +  DistSys\n")
        out.append(" %9.4f      = %9.4f     + %9.4f                  mm\n" % (dp * 25.4, dm * 25.4, ds * 25.4))
        out.append("   %9.6f    =   %9.6f   +   %9.6f                in\n" % (dp, dm, ds))
    sys.stdout.write("".join(out))


def dmi(a):
    sep, rot, dist_sys = map(float, a[:3])
    rows = np.array(list(map(float, a[3:]))).reshape(-1, 4)
    dl = rows[:, 0] - rows[:, 2]
    dr = rows[:, 1] - rows[:, 3]
    slope = (dl - dr) / sep
    alpha = np.arctan(slope * np.cos(rot))
    beta = np.arctan(slope * np.sin(rot))
    dist = (dl + dr) / 2 + dist_sys
    for row in zip(dl, dr, slope, alpha, beta, dist):
        print(" ".join(repr(float(v)) for v in row))


def period(a):
    p = int(a[0])
    days, rest = divmod(p, 86400)
    first = "" if days == 0 else (" 1 day" if days == 1 else " %d days" % days)
    if days == 0:
        rest = p
    second = (datetime.datetime(2000, 1, 1) + datetime.timedelta(seconds=rest)).strftime("%H:%M:%S ") if rest > 0 else ""
    print("|%s|%s|" % (first, second))


COLUMNS = [("#Operation", "%10s", " %8s "), ("Index", "%5s", "%5d"), ("FOV", "%3s", " %2.0f"),
           ("ScanLen", "%7s", "  %3d  "), ("    Date   ", "%11s", "%11s"), ("  Time  ", "%8s", "%8s"),
           ("SecsSinceT0", "%11s", "  %8d "), ("Temperature", "%11s", "   %5.2f   "),
           ("PistonA(mm)", "%11s", "  %8.4f "), ("TiltXA(mrad)", "%12s", "  %8.4f  "),
           ("TiltYA(mrad)", "%12s", "  %8.4f  "), ("PistonB(mm)", "%11s", "  %8.4f "),
           ("TiltXB(mrad)", "%12s", "  %8.4f  "), ("TiltYB(mrad)", "%12s", "  %8.4f  "),
           ("SysDisper1(rad)", "%15s", "   %9.6f   "), ("SysDisper2(rad)", "%15s", "   %9.6f   ")]


def zglog(a):
    index, fov, scan, t = int(a[0]), float(a[1]), int(a[2]), int(a[3])
    rest = list(map(float, a[4:]))
    when = datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=t)
    months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
    date = "%02d-%s-%04d" % (when.day, months[when.month - 1], when.year)
    since = t - int((datetime.datetime(2001, 1, 1) - datetime.datetime(1970, 1, 1)).total_seconds())
    values = ["ZEROGAGE", index, fov, scan, date, when.strftime("%H:%M:%S"), since] + rest
    sys.stdout.write("".join(h % n + " " for n, h, _ in COLUMNS) + "\n")
    sys.stdout.write("".join(f % v + " " for (_, _, f), v in zip(COLUMNS, values)) + "\n")


def common(a):
    import struct
    data = open(a[0], "rb").read()

    def text(offset, n):
        return data[offset:offset + n].split(b"\0")[0].decode("latin-1")

    def i16(offset):
        return struct.unpack_from(">h", data, offset)[0]

    rows = [i16(238), i16(240), i16(242), text(246, 12), text(258, 40), i16(298),
            repr(struct.unpack_from(">f", data, 360)[0]), i16(232), i16(364), i16(230), i16(406),
            text(562, 8), struct.unpack_from(">i", data, 76)[0]]
    print("\n".join(str(v) for v in rows))


def header(a):
    import struct
    data = open(a[0], "rb").read()
    alpha, beta, dist = struct.unpack_from("<fff", data, 570)
    split = struct.unpack_from("<h", data, 582)[0]
    positions = struct.unpack_from("<ffff", data, 694)
    setup = struct.unpack_from(">h", data, 372)[0]
    print(" ".join(repr(v) for v in (alpha, beta, dist, split, setup, *positions)))


def peakval(a):
    raw = np.fromfile(a[0], dtype="<i4")
    x0, y0, w, h = (int(v) for v in raw[:4])
    m = raw[4:4 + w * h].reshape(h, w).astype(np.int64)
    valid = m < 0x7FFFFFF8
    vals = np.where(valid, m, np.iinfo(np.int64).min)
    py, px = np.unravel_index(np.argmax(vals), m.shape)
    vals = np.where(valid, m, np.iinfo(np.int64).max)
    vy, vx = np.unravel_index(np.argmin(vals), m.shape)
    peak, valley = int(m[py, px]), int(m[vy, vx])
    print(peak, valley, peak - valley, repr(float(m[valid].mean())), x0 + px, y0 + py, x0 + vx, y0 + vy,
          int(valid.sum()))


def focusmap(a):
    raw = np.fromfile(a[0], dtype="<i4")
    x0, y0, w, h = (int(v) for v in raw[:4])
    m = raw[4:4 + w * h].reshape(h, w).astype(np.float64)
    valid = raw[4:4 + w * h].reshape(h, w) < 0x7FFFFFF8
    tw, th = np.fromfile(a[1], dtype="<i4", count=2)
    truth = np.fromfile(a[1], dtype="<f8", offset=8).reshape(th, tw)
    split = int(a[2])
    yy, xx = np.mgrid[0:h, 0:w]
    cols = xx + x0
    out = []
    for side in (cols < split, cols >= split):
        sel = side & valid
        A = np.column_stack([np.ones(sel.sum()), xx[sel], yy[sel]])
        got = m[sel] * 1e-10
        want = truth[sel]
        got = got - A @ np.linalg.lstsq(A, got, rcond=None)[0]
        want = want - A @ np.linalg.lstsq(A, want, rcond=None)[0]
        scale = float(got @ want / (want @ want))
        out += [int(sel.sum()), repr(scale), repr(float(np.sqrt(np.mean((got - want) ** 2))))]
    print(*out)


def faces(a):
    import struct
    from read_data_sets import read_sets, NO_DATA
    t, ra, rb, tx, ty, wedge, angle = map(float, a[1:8])
    s = next(read_sets(a[0]))
    dist = struct.unpack_from("<f", open(a[0], "rb").read(), 578)[0] * 0.0254
    pitch = s["lateral"]
    height, width = s["phase"].shape
    split = width // 2
    wx, wy = wedge * math.cos(math.radians(angle)), wedge * math.sin(math.radians(angle))
    out = [repr(pitch), repr(dist)]
    slopes, means, true_means = [], [], []
    # Face B's half sees the part from behind, mirrored across the columns: a rigid tilt keeps its
    # sign along x there and turns it along y.
    for x0, x1, radius, sx, sy in ((0, split, ra, tx, ty), (split, width, rb, tx + wx, -ty + wy)):
        m = s["phase"][:, x0:x1]
        valid = m < NO_DATA
        w = x1 - x0
        yy, xx = np.mgrid[0:height, 0:w]
        px, py = (xx - (w - 1) / 2) * pitch, (yy - (height - 1) / 2) * pitch
        truth = sx * px + sy * py + ((px ** 2 + py ** 2) / (2 * radius) if radius else 0 * px)
        z = m[valid].astype(np.float64) * s["per_count"]
        A = np.column_stack([np.ones(valid.sum()), px[valid], py[valid]])
        fit = np.linalg.lstsq(A, z, rcond=None)[0]
        # The true face over the points with data alone, when asked ("valid" after the angle).
        where = valid if len(a) > 8 and a[8] == "valid" else np.ones_like(valid)
        T = np.column_stack([np.ones(where.sum()), px[where], py[where]])
        true_left = truth[where] - T @ np.linalg.lstsq(T, truth[where], rcond=None)[0]
        out += [int(valid.sum()), int(valid.size), repr(float(np.ptp(z - A @ fit))), repr(float(np.ptp(true_left)))]
        slopes.append(fit[1:])
        means.append(float(z.mean()))
        true_means.append(float(truth.mean()))
    # Face A mirrored across the columns and negated, as face B's half sees it: its x slope
    # stays, its y slope turns; the wedge is B's plane less that one.
    (ax, ay), (bx, by) = slopes
    out += [repr(float(np.hypot(bx - ax, by + ay))), repr(wedge)]
    out += [repr(dist + means[0] + means[1]), repr(t + true_means[0] + true_means[1])]
    w = width - split
    out += [repr(abs(wx) * (w - 1) * pitch + abs(wy) * (height - 1) * pitch)]
    print(*out)


def pcor(a):
    n, k, wavelength = map(float, a)
    N = complex(n, k)
    phase = float(np.angle(-(1 - N) / (1 + N)))
    print(repr(phase), repr(phase * wavelength / (4 * math.pi)))


if __name__ == "__main__":
    {"pcor": pcor, "faces": faces, "focusmap": focusmap, "peakval": peakval, "header": header, "common": common, "diag": diag, "dmi": dmi, "period": period, "zglog": zglog}[sys.argv[1]](sys.argv[2:])
