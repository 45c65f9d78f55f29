#!/usr/bin/env python3
"""Writes the ramp fixtures of a simulated instrument into a ramps directory: ramp data files
(magic 0x52414D51, a 328-byte header, big-endian bytes 0-167 and little-endian after them as the
instrument tools write it, then 16-bit big-endian points) and, unless --no-config, the ramp
configuration file naming them ("rampcfg.txt" unless --config NAME names another; with --pmi-only
it names the PMI ramps alone, for an instrument without a PIFOC).

  PMI ramps      5, 7, 11 and 13 buckets at each rate, "p<N>c<rate>.p<serial>": a level run-up, a straight
                 rise of `step` drive counts per frame (half of it for 11 and 13 buckets, whose
                 fringesPerFrame is 0.125), held at the end; the trigger starts where it rises
  SWLI ramps     "d<len>s<slope>c<rate>.b<pifoc>" (bipolar): a run-up, a straight rise through the offset
                 in the middle of the trigger window, held at the end
  BTW ramp       "d<len>s<slope>c<rate>m10.u<pifoc>" (unipolar): the same shape with an objective
                 magnification and filter 2

With --list the header values written are printed, one "file field value" line each, for the
tests. The board plays points at 4000 / (65536 - updateRate) kHz: 10 kHz for the phase-shift ramps,
2 kHz for the scans (1 kHz with --board 8, whose CAN bridge holds 16384 points a slot).

With --tarn the PMI ramps suit the Tarn board: their points lie about 4096 in 14 bits, and bit 15
marks the points of the trigger window, whose first the board's camera trigger follows.

With --phase-scans the configuration also derives four FDA Res Phase ramps from the SWLI ramp, each
named "+": filter 2 with objective 10 at slopes 100 and 120 nm per frame, filter 2 with objective
20, and filter 3 with objective 10 (both at 100).

Further fixtures on request: --pifoc-info TE T1 writes the PIFOC information file
"pifoc.<pifoc>" ("te t1 leakage", leakage 0) beside the ramps; --materials PATH writes an FTP
materials file with one material (a relative PATH lies in OUTDIR).

Usage: make_ramps.py OUTDIR --serial N --pifoc N --rate HZ [HZ ...] [--board B] [--step COUNTS]
                     [--no-config] [--config NAME] [--pmi-only] [--list] [--pifoc-info TE T1] [--materials PATH]
                     [--tarn] [--phase-scans]
"""
import argparse
import os
import struct

MAGIC = 0x52414D51
UPDATE_RATE = 65136  # 4000 / (65536 - 65136) = 10 kHz, for phase-shift ramps
SCAN_UPDATE_RATE = 63536  # 2 kHz, so that long scans stay within 65535 points
CAN_BOARD = 8
CAN_SCAN_UPDATE_RATE = 61536  # 1 kHz: a CAN bridge's ramp slot holds 16384 points
OFFSET = 32768
TARN_OFFSET = 4096  # the Tarn board takes 14-bit points


def clock_khz(update_rate):
    return 4000.0 / (65536 - update_rate)


def header(**v):
    """The 328 bytes of a header; fields not given are 0."""
    def g(name, default=0):
        return v.get(name, default)
    head = struct.pack(
        ">9i2f2if3i3ff3i3f5i8ifi",
        MAGIC, g("rampType"), g("pztID"), g("rampID"), g("nPoints"), 0, 0, 0, 0,
        g("sampleClkFreq"), g("cameraRate"), g("updateRate"), g("grabSkip"), g("rampSlope"),
        g("trigStartAddr"), g("trigEndAddr"), g("rampGainDflt"),
        *g("rampTriple", (1.0, 1.0, 1.0)), g("scanLen"), ord(g("polar", "p")), g("offset"),
        g("nBuckets"), 0.0, 0.0, 0.0, 0, 0, g("cameraInterlace"), g("rampMux"),
        g("instrBdType"), 0, 0, 0, 0, 0, 0, 0, 0, g("scanCal"), g("frameStep"))
    assert len(head) == 168
    tail = struct.pack("<ffi4i", g("fringesPerFrame"), g("objMag"),
                       g("wavelenSelect"), 0, g("crossingSense"), 0, 0)
    out = head + tail
    return out + bytes(328 - len(out))


def write(path, points, **v):
    v["nPoints"] = len(points)
    with open(path, "wb") as f:
        f.write(header(**v))
        f.write(struct.pack(">%dH" % len(points), *points))
    return v


def pmi(out, serial, rate, buckets, step, board, offset=OFFSET, flag_trigger=False):
    fpf = 0.25 if buckets in (5, 7) else 0.125
    per_frame = step * fpf / 0.25
    clk = clock_khz(UPDATE_RATE)
    ppf = clk * 1000 / rate  # points per frame
    lead = int(ppf)  # one frame level before the rise
    rise = int(round((buckets + 1) * ppf))
    start = offset - int(per_frame * (buckets + 1) / 2)
    pts = [start] * lead
    pts += [int(start + per_frame * i / ppf) for i in range(rise)]
    pts += [pts[-1]] * int(ppf)
    if flag_trigger:  # the camera's trigger rides on bit 15 of the points it covers
        pts = [p | 0x8000 if lead <= i < lead + rise else p for i, p in enumerate(pts)]
    name = "p%dc%d.p%d" % (buckets, round(rate), serial)
    v = write(os.path.join(out, name), pts, rampType=1, pztID=serial, sampleClkFreq=clk,
              cameraRate=rate, updateRate=UPDATE_RATE, trigStartAddr=lead,
              trigEndAddr=lead + rise, rampGainDflt=2048, offset=offset, nBuckets=buckets,
              polar="p", instrBdType=board, fringesPerFrame=fpf)
    return name, v


def scan(out, pifoc, rate, length, slope, board, btw=False):
    update_rate = CAN_SCAN_UPDATE_RATE if board == CAN_BOARD else SCAN_UPDATE_RATE
    clk = clock_khz(update_rate)
    ppf = clk * 1000 / rate
    frames = int(round(length * 1000 / slope))
    per_frame = 40.0  # drive counts per frame
    lead = 2 * int(ppf)
    rise = int(frames * ppf)
    start = OFFSET - int(per_frame * frames / 2)
    pts = [start] * lead
    pts += [int(start + per_frame * i / ppf) for i in range(rise)]
    pts += [pts[-1]] * int(ppf)
    if btw:
        name = "d%ds%dc%dm10.u%d" % (length, slope, round(rate), pifoc)
    else:
        name = "d%ds%dc%d.b%d" % (length, slope, round(rate), pifoc)
    v = write(os.path.join(out, name), pts, rampType=17 if btw else 0, pztID=pifoc,
              sampleClkFreq=clk, cameraRate=rate, updateRate=update_rate, rampSlope=slope,
              trigStartAddr=lead, trigEndAddr=lead + rise, scanLen=float(length), polar="u" if btw else "b",
              offset=OFFSET, nBuckets=frames, instrBdType=board, scanCal=1.0,
              fringesPerFrame=0.0, objMag=10.0 if btw else 0.0,
              wavelenSelect=2 if btw else 0, crossingSense=1)
    return name, v


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("outdir")
    ap.add_argument("--serial", type=int, required=True)
    ap.add_argument("--pifoc", type=int, required=True)
    ap.add_argument("--rate", type=float, nargs="+", required=True)
    ap.add_argument("--board", type=int, default=0)
    ap.add_argument("--step", type=float, default=1000.0)
    ap.add_argument("--no-config", action="store_true")
    ap.add_argument("--config", default="rampcfg.txt")
    ap.add_argument("--pmi-only", action="store_true")
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--pifoc-info", nargs=2, type=int, metavar=("TE", "T1"))
    ap.add_argument("--materials")
    ap.add_argument("--tarn", action="store_true")
    ap.add_argument("--phase-scans", action="store_true")
    a = ap.parse_args()
    os.makedirs(a.outdir, exist_ok=True)
    made = {}
    lines = []
    for rate in a.rate:
        for n in (5, 7, 11, 13):
            if a.tarn:
                name, v = pmi(a.outdir, a.serial, rate, n, a.step, a.board, TARN_OFFSET, True)
            else:
                name, v = pmi(a.outdir, a.serial, rate, n, a.step, a.board)
            made[name] = v
            lines.append(" PMI  %-22s %6.2f %6.2f %2d %2d %5.3f %8.4f %6.2f %7.5f %1d"
                         % (name, 0, rate, 0, 0, v["fringesPerFrame"], 0, 0, 0, 0))
    a.rate = a.rate[0]  # the scans at the first rate
    if a.pmi_only:
        scans = []
    else:
        scans = [scan(a.outdir, a.pifoc, a.rate, 20, 81, a.board), scan(a.outdir, a.pifoc, a.rate, 30, 243, a.board, btw=True)]
    for name, v in scans:
        made[name] = v
    if scans:
        lines.append(" SWLI %-22s %6.2f %6.2f %2d %2d %5.3f %8.4f %6.2f %7.5f %1d"
                     % (scans[0][0], 20, a.rate, 0, 0, 0.25, 81, 0, 1.0, 0))
        lines.append(" SWLI %-22s %6.2f %6.2f %2d %2d %5.3f %8.4f %6.2f %7.5f %1d"
                     % ("+", 10, a.rate, 0, 0, 0.25, 81, 0, 1.0, 1))
        if a.phase_scans:
            for word, slope, mag in (("BTW2", 100, 10), ("BTW2", 120, 10), ("BTW2", 100, 20), ("BTW3", 100, 10)):
                lines.append(" %-4s %-22s %6.2f %6.2f %2d %2d %5.3f %8.4f %6.2f %7.5f %1d"
                             % (word, "+", 10, a.rate, 0, 0, 0.25, slope, mag, 1.0, 0))
        lines.append(" BTW2 %-22s %6.2f %6.2f %2d %2d %5.3f %8.4f %6.2f %7.5f %1d"
                     % (scans[1][0], 30, a.rate, 0, 0, 0.75, 243, 10, 1.0, 0))
    if not a.no_config:
        with open(os.path.join(a.outdir, a.config), "w") as f:
            f.write("# Ramps of the simulated instrument\n")
            f.write("\n".join(lines) + "\n")
    if a.pifoc_info:
        with open(os.path.join(a.outdir, "pifoc.%d" % a.pifoc), "w") as f:
            f.write("%d %d %d\n" % (a.pifoc_info[0], a.pifoc_info[1], 0))
    if a.materials:
        with open(os.path.join(a.outdir, a.materials), "w") as f:
            f.write("## Tessaray FTP Materials File - Format 1\n")
            f.write('"Aluminum"  023.0  085.0  00.035766  0  0  0  0  # 606\n')
    if a.list:
        for name in sorted(made):
            for key in sorted(made[name]):
                v = made[name][key]
                print(name, key, ord(v) if isinstance(v, str) else v)


if __name__ == "__main__":
    main()
