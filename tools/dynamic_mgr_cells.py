#!/usr/bin/env python3
"""Writes the expected cell listings of the dynamic measurement manager's three groups
(tests/data/cells/tree_DynamicMgr.tsv and tree_DynamicMgr_diag.tsv) from the tables of its
cells below: ident, class, label, listened to, first value. The columns are those of the cell-tree
dump: path, class, label, menu key, flags (list letter, r read-only, l the manager listens),
default (numbers with the decimals of their item, "?" for no value, "-" when not set)."""
import os
import sys

NONE = "?"


def num(v, decimals):
    return NONE if v is None else "%.*f" % (decimals, v)


def params(diag):
    f_lo = 0.0 if diag else 15.0
    # ident, class, label, listened, default
    return [
        ("P_LLC_MODE", "SelPC", "LLC Mode:", True, "Static"),
        ("P_LED_FREQUENCY", "NumPC", "LED Frequency:", True, num(35000, 3)),
        ("P_DMEMS_MODE", "SelPC", "Dynamic LLC Mode:", True, "Fixed Pulse Width"),
        ("P_PHASE_DELAY", "NumPC", "Phase Delay:", True, num(0, 0)),
        ("P_DRIVER", None, "Driver", [
            ("P_DRIVER_FREQUENCY", "NumPC", "Driver Frequency:", True, num(f_lo, 3)),
            ("P_AMPLITUDE", "NumPC", "Amplitude:", True, num(0.01, 2)),
            ("P_OFFSET", "NumPC", "Offset:", True, num(0, 2)),
            ("P_WAVEFORM", "SelPC", "Waveform:", True, "Sine"),
            ("P_CUST_NUM", "NumPC", "Custom Waveform:", True, num(0, 0)),
            ("P_GEN_OUTPUT", "SelPC", "Generator Output:", True, "Disabled"),
        ]),
        ("P_SWEEP", None, "Sweep", [
            ("P_SWEEP_MODE", "SelPC", "Sweep Mode:", False, "Frequency"),
            ("P_START_FREQUENCY", "NumPC", "Start Frequency:", False, num(f_lo, 3)),
            ("P_END_FREQUENCY", "NumPC", "End Frequency:", False, num(f_lo, 3)),
            ("P_FREQUENCY_INCREMENT", "NumPC", "Frequency Increment:", False, num(0, 3)),
            ("P_START_PHASE_DELAY", "NumPC", "Start Phase Delay:", False, num(0, 0)),
            ("P_END_PHASE_DELAY", "NumPC", "End Phase Delay:", False, num(0, 0)),
            ("P_PHASE_DELAY_INCREMENT", "NumPC", "Phase Delay Increment:", False, num(0, 0)),
        ]),
        ("P_MOVIE", None, "Movie", [
            ("P_Movie", "BoolPC", "Movie:", False, "No"),
            ("P_MOVIE_FILE_BASE", "StrPC", "Movie File Base:", True, '"MyMovie"'),
            ("P_MOVIE_DATA_DIR", "DirNamePC", "Movie Data Dir:", True, '".\\"'),
            ("P_MOVIE_WINDOW", "WinNamePC", "Movie Window:", False, '"Surface/Wavefront Map"'),
            ("P_REFERENCE_MEASURMENT", "NumPC", "Reference Measurement:", False, NONE),
            ("P_MOVIE_FAILURE_ACTION", "SelPC", "Failure Action:", False, "Continue"),
            ("P_MOVIE_PLAYBACK_ACTION", "SelPC", "Playback Action:", False, "Once"),
            ("P_FRAMES_PER_SEC", "NumPC", "Frames Per Sec:", False, num(15, 0)),
            ("P_JUMP_TO_FRAME", "NumPC", "Jump To Frame:", True, NONE),
        ]),
    ]


def attribs():
    a = lambda ident, cls, label, default="-": (ident, cls, label, False, default)
    return [
        a("A_LLC_MODE", "SelPC", "LLC Mode:"),
        a("A_LED_FREQUENCY", "NumPC", "LED Frequency:"),
        a("A_DMEMS_MODE", "SelPC", "Dynamic LLC Mode:"),
        a("A_PHASE_DELAY", "NumPC", "Phase Delay:"),
        ("A_DRIVER", None, "Driver", [
            a("A_DRIVER_FREQUENCY", "NumPC", "Driver Frequency:"),
            a("A_AMPLITUDE", "NumPC", "Amplitude:"),
            a("A_OFFSET", "NumPC", "Offset:"),
            a("A_WAVEFORM", "SelPC", "Waveform:"),
            a("A_CUST_NUM", "NumPC", "Custom Waveform:"),
            a("A_GEN_OUTPUT", "SelPC", "Generator Output:"),
        ]),
        ("A_SWEEP", None, "Sweep", [
            a("A_SWEEP", "BoolPC", "Sweep:"),
            a("A_SWEEP_MODE", "SelPC", "Sweep Mode:"),
            a("A_START_FREQUENCY", "NumPC", "Start Frequency:"),
            a("A_END_FREQUENCY", "NumPC", "End Frequency:"),
            a("A_FREQUENCY_INCREMENT", "NumPC", "Frequency Increment:"),
            a("A_START_PHASE_DELAY", "NumPC", "Start Phase Delay:"),
            a("A_END_PHASE_DELAY", "NumPC", "End Phase Delay:"),
            a("A_PHASE_DELAY_INCREMENT", "NumPC", "Phase Delay Increment:"),
            a("A_CURRENT_SWEEP_MEAS", "NumPC", "Current Sweep Measurement:"),
            a("A_SWEEP_MEAS_COUNT", "NumPC", "Sweep Measurement Count:"),
        ]),
        ("A_MOVIE", None, "Movie", [
            a("A_MOVIE", "BoolPC", "Movie:"),
            a("A_MOVIE_FILE_BASE", "FNamePC", "Movie File Base:"),
            a("A_MOVIE_FILE_NAME", "FNamePC", "Movie File Name:"),
            a("A_MOVIE_DATA_DIR", "DirNamePC", "Movie Data Dir:"),
            a("A_MOVIE_WINDOW", "StrPC", "Movie Window:"),
            a("A_REFERENCE_MEASURMENT", "NumPC", "Reference Measurement:"),
            a("A_MOVIE_FAILURE_ACTION", "SelPC", "Failure Action:"),
            a("A_MOVIE_PLAYBACK_ACTION", "SelPC", "Playback Action:", "Once"),
            a("A_FRAMES_PER_SEC", "NumPC", "Frames Per Sec:"),
        ]),
    ]


BUTTONS = [("B_START_SWEEP", "Start Sweep"), ("B_CONVERT_MOVIE", "Convert Movie"), ("B_PLAY_MOVIE", "Play"),
           ("B_PAUSE_MOVIE", "Pause"), ("B_FORWARD_MOVIE", "Forward"), ("B_BACK_MOVIE", "Back"),
           ("B_CLEAR_MOVIE", "Clear Movie")]

HEADER = "path\tclass\tlabel\tkey\tflags\tdefault\n"


def group(ident, rows, read_only):
    out = [HEADER, "%s\tMnuPC\tDynamic\t2\tD\t-\n" % ident]

    def cell(prefix, row):
        ident, cls, label, rest = row[0], row[1], row[2], row[3:]
        path = prefix + "/" + ident
        if cls is None:
            out.append("%s\tMnuPC\t%s\t2\tP\t-\n" % (path, label))
            for r in rest[0]:
                cell(path, r)
            return
        listened, default = rest
        flags = "P" + ("r" if read_only else "") + ("l" if listened else "")
        out.append("%s\t%s\t%s\t2\t%s\t%s\n" % (path, cls, label, flags, default))

    for r in rows:
        cell(ident, r)
    return "".join(out)


def listing(diag):
    buttons = [HEADER, "B_DYNAMIC\tMnuPC\tDynamic\t2\tD\t-\n"]
    buttons += ["B_DYNAMIC/%s\tActPC\t%s\t2\tP\t-\n" % b for b in BUTTONS]
    return group("P_DYNAMIC", params(diag), False) + group("A_DYNAMIC", attribs(), True) + "".join(buttons)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "data",
                                                              "cells")
    for diag, name in ((False, "tree_DynamicMgr.tsv"), (True, "tree_DynamicMgr_diag.tsv")):
        with open(os.path.join(out, name), "w") as f:
            f.write(listing(diag))


if __name__ == "__main__":
    main()
