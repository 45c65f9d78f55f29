#!/usr/bin/env python3
"""Writes, from one scenario file, the files a simulated instrument needs on both sides, so that
the program and the simulator agree by construction:

  <hostname>.1    the system calibration file the program reads (identity and keyword lines)
  <motion cfg>    the simulated motion-wrapper library's own configuration (only with [motion])
  sim_board.ini   the simulated instrument board's settings: identity EEPROM, software version,
                  fault codes and supply read-outs (only when the scenario has a link board)
  sim_can_bus.ini the simulated CANopen bridge's bus: the bridge's address and firmware, and each
                  node with its state and object dictionary (only with [can]); the bridge library
                  reads it from the configuration folder (TB_CONFIG_DIR)
  sim_posinstr.ini  the simulated serial position readout's settings (only with a serial
                  [posinstr] kind)
  sim_pmac.ini    the simulated PMAC controller's variables: its program's version (P1, P2) and the
                configuration it holds (P3-P8), so that the motion configuration file matches
                (only with a PMAC [motion] device); the library reads it from the configuration
                folder (TB_CONFIG_DIR) at its first open
  <pendant file>  the hand pendant's menu file (only with [pendant])
  sim_attenuator.ini  the simulated light-level attenuator's model and port (only with
                [attenuator]), which the sim_board tool serves
  sim_nova.ini  the simulated Nova controller's port, firmware revision, stored configuration and
                axes (only with a Nova [motion] device), which the sim_board tool serves
  sim_regbus.ini  the simulated register bus's boards: the Tarn instrument board at unit 0 and its
                knobs (with a Tarn board), a QEDMI position instrument at the unit its device
                text ends in (with a QEDMI [posinstr]); the bus reads it from the configuration
                folder (TB_CONFIG_DIR) at its first open
  sim_wave_monitor.ini  the simulated wave monitor's port and knobs (only with [wave_monitor])
  sim_cavity.ini  the cavity a tuning laser lights in the simulated camera's world (only with
                  [cavity]), which the simulated serial devices' library reads at every ramp start
  sim_gauge_part.ini  whether the flatness gauge's part is in the gauge (only with [world]
                  gauge_part), which the simulated serial devices' library reads again whenever it
                  changes: "part = 0" takes the part out for a zero gage, "dmi = 0"
                  interrupts the DMIs' laser beam, "lost_frames = N" makes the camera lose a
                  frame of each of its next N grabs (3 or more: every try of a scan), "stuck = 1"
                  jams the stage's axes (the simulated motion library reads it at every move)
  sim_awm.ini     the simulated wavelength meter's settings: the room's air and the meter's knobs
                  (only with [awm]); the meter reads it from the configuration folder (TB_CONFIG_DIR)

A scenario is an INI file:

  [identity]    hostname, system (calibration word, e.g. Vexor6), system_type, year, week,
                serial, frame_grabber, board_version, board (calibration word), board_type,
                camera, camera_type, light, light_type, instr_comm, comment (lines, optional)
  [calibration] lines: further keyword lines, written as they stand
  [motion]      optional: the stage on the simulated motion-wrapper library: config (its file
                name, default sim_motion.cfg), device (default TessarayX), zaxiscal,
                xaxisbacklash, yaxisbacklash, zaxisbacklash, and the controller knobs
                open_code, open_seconds, kill and camera_world (1: in a program run the stage
                moves the simulated camera's world, as the flatness gauge's two axes do)
  [axis L]      optional, in stage order: one axis of that stage, labelled L (node, pitch,
                home_type, zero, min, max, acceleration, velocity, home_seconds, home_found,
                homed, gap: 1 makes it a gauge DMI with no motor, reading the separation of the
                arms, the travels of axes A and B summed); without them the library's default
                stage stands
                With a PMAC device (device PMAC1, ...) config is instead the program's motion
                configuration file: each axis's motor (its PMAC motor number), home_type,
                steps_per_rev, pitch (revolutions an inch), microstep, min, max, rate and accel;
                [motion] also gives program (the controller program's version, default 3.2),
                name (the configuration's name, default pmacstage) and version (default 1 0)
                With a Nova device (its serial port, device COM7, ...) config is the same motion
                configuration without motors; [motion] gives firmware (the controller's revision,
                default 2.3), name (default novastage) and version (default 1 0)
  [pendant]     optional: the hand pendant's menu file (file, written as the calibration's
                "PendentMenu" line) and its lines (lines, as they stand, either format)
  [files]       optional: materials (the FTP materials file to write, with one material),
                part_material (a second material there: the gauge part's, named so, with face
                A's gauge_n_a, gauge_k_a and gauge_disper_a of [world])
  [snapfringe]  optional: Snapfringe subtraction files, one a line: file name = its Zernike
                coefficients (3, 4, 9, 16, 25, 36 or 37 of them), written as CODE V Zernike
                files of a 640 x 480 camera at 632.8 nm, 4096 counts per fringe
  [acquisition] optional: knobs of the simulated acquisition library ("knob = number"), written
                to the "[Simulation]" section of its initialisation file DuVud.ini
  [world]       optional: the world the simulated camera shows, knobs of the same file: the
                surface (radius, tilt_x, tilt_y, piston), the light (fraction), the PZT's
                sensitivity (pzt_sensitivity, metres per drive count at full gain; pzt_epsilon)
                and noise; the CANopen bridge plays its PZT ramps and ND wheel into this world.
                The part is drawn at a delivered pixel of the camera's mode (its 7.4 um pixel
                binned two by two in the full mode) over the calibration's first "SysMag" value
                (written as the knob sys_mag) unless [world] gives its pitch.
                tools/scenarios/README lists its keys; any other key is an error
  [light source] optional: the light source's output over time, knobs of the same file:
                source_output (its output as a share of what the light control expects; above 1
                the camera saturates whatever the control sets), source_dies_at (seconds of the
                simulated clock from which it dies) with source_dying_seconds (the fall's time
                constant, 0 at once), flicker_amplitude (a share of the output) at flicker_hz
  [ramps]       optional: the phase shifter's PMI ramps, written by make_ramps.py into
                OUTDIR/ramps for the identity's serial at the camera rates (rate, Hz), with their
                ramp configuration file (config), which the calibration names ("Ramp Config");
                with pifoc (the PIFOC's serial) also the PIFOC's scan ramps at the first rate
                (and with pifoc_info, "TE T1", the PIFOC's information file beside them)
  [can]         optional: the CANopen bridge: mac (six hex bytes, also written to the calibration
                file as "MacAddress"), ip (dotted), firmware (major.minor)
  [node N]      optional, with [can]: node N on the bus: product (its identity 1018h/2),
                operational_after (state polls answered pre-operational first; -1 never),
                objects (lines "index/sub type value": type u8, u16, u32 or bytes, the value a
                number or, for bytes, hex bytes)
  [posinstr]    optional: the stage's position instrument: kind (its calibration word: pelta, qdx,
                heid, zencoder, metronics, ...), device (its port, e.g. COM5), config (optional),
                written as the calibration's "PosInstr" line; for the serial readouts (qdx, heid,
                metronics) also the simulated readout's knobs in sim_posinstr.ini: travel (the
                stage's travel, mm), offset (mm), scale, drift (mm/s), noise (mm rms), mode (24 or
                25, the DMI frequency the QDX counts with), inches (Metronics: 1 reports inches)
                Any kind of the calibration's table may be named (QEDMI, USDED2, Renishaw_StepNet,
                StepNet, ...), with its device and configuration texts
  [qedmi]       optional, with a QEDMI [posinstr] naming its configuration file (config): that
                file, from version (default 3), channel1 to channel3 (the nine fields after the
                channel number), diagopts and avgchannels (lists of numbers)
  [radius]      optional: the radius scales of the closed-loop focus moves, encoded and intf
                (in use, target tolerance, backlash in mm, corrective moves, largest tolerance),
                written as the calibration's "EncodedRadiusScale" and "IntfRadiusScale" lines
  [air]         optional: temperature (C), pressure (Torr), humidity (%) of the simulated room
  [awm]         optional: the absolute wavelength meter: library (its interface library's file),
                type (default 1), written as the calibration's "AbsWaveMeter" line; the meter's
                knobs quality, power, fail_initialize, fail_acquire, fail_shutdown and error (the
                text of a failure) go to sim_awm.ini with the room's air
  [tarn]        optional, with a Tarn board: knobs of the simulated board (zoom, zoom_polls,
                zoom_stuck, zoom_oc, stack_fault, ground_fault, hv_tripped, ctrlr_good, inst_good,
                busy_stuck, shutter_fails, switch_a, switch_b, switch_c, light_dac, board_type, versions)
  [attenuator]  optional: the Peralux light-level attenuator: model (dd100mc or dd100mc_b) and
                port (e.g. COM5), written as the calibration's "LLC Instr" line
  [rqi]         optional: the RQI configuration tables in OUTDIR/rqi: tables = reference writes
                those of rqi_tables_reference.py (two mainframes, three spheres and an alias, two
                converters, three adapters, the selections and offsets); mainframe, sphere and
                converter replace the selections' one-line files
  [wave_monitor] optional: the wave-monitor board of a tuning system: port (e.g. COM6), opd
                (the monitor OPD, metres), tune_range and tune_rate (the system's limits, maximum
                then minimum, GHz and GHz per second) and sys_gain, written as the calibration's
                "wmComm", "wmMonOPD", "wmTuneRange", "wmTuneRate" and "wmSysGain" lines; the
                board's knobs format (extended or basic), calibrated (0/1), range_max_mhz,
                rate_min_mhz and rate_max_mhz go with the port to sim_wave_monitor.ini, which the
                sim_board tool serves (or the simulated serial devices' library, a bench whose
                ramps follow the program's requests: with it lead, the board's records before the
                first acquisition bucket, and fg_offset, the grab frame of that bucket;
                reply_delay_ms, the real time the board takes to answer each ramp status request)
  [cavity]      optional, with [wave_monitor]: the cavity the tuning laser lights, written to
                sim_cavity.ini as it stands (keys: width and height, the camera's full frame;
                surfaces, 2 for the reference and a test surface, 4 for the reference, a plate's
                front and back and a return flat; gap, metres from the reference to the next
                surface; return_gap, from the plate's back to the flat; thickness, index,
                group_index (the phase index without it) and inhomogeneity, the plate's index
                change at the field's edge, n + dn rho^2; part, 0 when the plate is taken out;
                reference_, test_, back_ and flat_ sphere (the surface's sag at the field's
                corner, metres), tilt_x and tilt_y (metres a pixel); reflectivity; plate_margin,
                pixels at the left and right beside the plate)
  [board]       optional overrides of what the board answers (eeprom_system, eeprom_camera,
                eeprom_light, eeprom_board, eeprom_serial, eeprom_date, version, syserr,
                power_chk, pzt_chk, adc_p12, adc_n15, adc_p15, adc_p200, and the RQI board's
                dd_voltchk, pzt3, pzt3_pwrchk, pzt3_status); the EEPROM defaults to the identity, the
                version to board_version

Usage: make_scenario.py SCENARIO OUTDIR [--cal-name NAME]
"""
import argparse
import configparser
import os
import subprocess
import sys

LINK_BOARDS = (1, 3, 6, 7)
TARN_BOARD = 5
# The RQI board's attenuator voltage code and its large-aperture PZT: connected, switched on, trip bits.
RQI_KNOBS = ("dd_voltchk", "pzt3", "pzt3_pwrchk", "pzt3_status")
# Read-outs inside the ranges the switch-on sequences accept.
READOUTS = {"adc_p12": 204, "adc_n15": 15, "adc_p15": 220, "adc_p200": 190}


def wave_monitor_lines(wm):
    # The calibration's wave-monitor keywords; the limits as maximum, then minimum.
    lines = ["%-24s%s" % ("wmComm", wm["port"])]
    for key, word in (("opd", "wmMonOPD"), ("tune_range", "wmTuneRange"), ("tune_rate", "wmTuneRate"),
                      ("sys_gain", "wmSysGain")):
        if wm.get(key):
            lines.append("%-24s%s" % (word, "  ".join(wm[key].split())))
    return lines


WAVE_MONITOR_KNOBS = ("format", "calibrated", "range_max_mhz", "rate_min_mhz", "rate_max_mhz", "lead", "fg_offset",
                      "reply_delay_ms")


def wave_monitor_text(wm):
    text = "monitor=1\nport=%s\n" % wm["port"]
    for key in WAVE_MONITOR_KNOBS:
        if key in wm:
            text += "%s=%s\n" % (key, wm[key])
    return text


def calibration_text(ident, cal, motion=None, can=None, pos=None, awm=None, ramps=None, radius=None, pendant=None,
                     attenuator=None, wave_monitor=None):
    lines = ["# Quor System Calibration File"]
    for c in ident.get("comment", "").splitlines():
        if c.strip():
            lines.append("# " + c.strip())
    row = "%-24s%02d  %02d  %d" % (ident["system"], int(ident["year"]), int(ident["week"]), int(ident["serial"]))
    lines.append(row)
    lines.append("%-24s%s  %d  %s" % ("Version", ident["frame_grabber"], int(ident["board_version"]), ident["board"]))
    if ident.get("instr_comm"):
        lines.append("%-24s%s" % ("InstrComm", ident["instr_comm"]))
    lines.append("%-24s%s" % ("Camera Type", ident["camera"]))
    lines.append("Light " + ident["light"])
    for line in cal.get("lines", "").splitlines():
        if line.strip():
            lines.append(line.strip())
    lines += motion_cal_lines(motion)
    if can is not None:
        lines.append("%-24s%s" % ("MacAddress", "  ".join(mac_bytes(can))))
    if pos:
        lines.append(posinstr_line(pos))
    for key, word in RADIUS_SCALES:
        if radius and radius.get(key):
            lines.append("%-24s%s" % (word, "  ".join(radius[key].split())))
    if awm:
        lines.append(awm_line(awm))
    if wave_monitor:
        lines += wave_monitor_lines(wave_monitor)
    if ramps:
        lines.append("%-24s%s" % ("Ramp Config", ramps["config"]))
    if pendant:
        lines.append("%-24s%s" % ("PendentMenu", pendant["file"]))
    if attenuator:
        lines.append("%-24s%s  %s" % ("LLC Instr", attenuator["model"].upper(), attenuator["port"]))
    return "\n".join(lines) + "\n"


MOTION_CAL_KEYS = (("zaxiscal", "ZAxisCal"), ("xaxisbacklash", "XAxisBacklash"),
                   ("yaxisbacklash", "YAxisBacklash"), ("zaxisbacklash", "ZAxisBacklash"))
MOTION_KNOBS = ("open_code", "open_seconds", "kill", "camera_world")


SERIAL_READOUTS = ("qdx", "heid", "metronics")
READOUT_KNOBS = (("travel", 0.0), ("offset", 0.0), ("scale", 1.0), ("drift", 0.0), ("noise", 0.0),
                 ("mode", 25), ("inches", 0))
AIR_KNOBS = (("temperature", 20.0), ("pressure", 760.0), ("humidity", 50.0))


RADIUS_SCALES = (("encoded", "EncodedRadiusScale"), ("intf", "IntfRadiusScale"))


def qedmi_text(qedmi):
    # The board's configuration file: the version, the three channel lines and the option lists.
    lines = ["# QEDMI board of the simulated instrument", "Version %s" % qedmi.get("version", "3")]
    for n in (1, 2, 3):
        if qedmi.get("channel%d" % n):
            lines.append("Channel %d %s" % (n, qedmi["channel%d" % n]))
    for key, word in (("diagopts", "DiagOpts"), ("avgchannels", "AvgChannels")):
        if qedmi.get(key):
            lines.append("%s %s" % (word, qedmi[key]))
    return "\n".join(lines) + "\n"


def qedmi_bus_unit(pos):
    """The register-bus unit of a QEDMI position instrument: the digits its device text ends in."""
    if not pos or pos["kind"].upper() != "QEDMI":
        return None
    device = pos["device"]
    digits = device[len(device.rstrip("0123456789")):]
    return int(digits) if digits else None


def posinstr_line(pos):
    words = ["%-24s%s" % ("PosInstr", pos["kind"]), pos["device"]]
    if pos.get("config"):
        words.append(pos["config"])
    return "  ".join(words)


AWM_KNOBS = ("quality", "power", "fail_initialize", "fail_acquire", "fail_shutdown", "error")


def calibration_word(text):
    # A text the calibration reader would split at a blank, a comment or a punctuation mark is quoted.
    return '"%s"' % text if any(c in text for c in ' \t#,:[]') else text


def awm_line(awm):
    return "%-24s%d  %s" % ("AbsWaveMeter", int(awm.get("type", 1)), calibration_word(awm["library"]))


def awm_text(awm, air):
    rows = [(k, air.get(k, d)) for k, d in AIR_KNOBS]
    rows += [(k, awm[k]) for k in AWM_KNOBS if k in awm]
    return "".join("%s=%s\n" % kv for kv in rows)


def readout_text(pos, air):
    rows = [("kind", pos["kind"].lower()), ("port", pos["device"])]
    rows += [(k, pos.get(k, d)) for k, d in READOUT_KNOBS]
    rows += [(k, air.get(k, d)) for k, d in AIR_KNOBS]
    return "".join("%s=%s\n" % kv for kv in rows)


def is_pmac(motion):
    return motion is not None and motion.get("device", "").upper().startswith("PMAC")


def is_nova(motion):
    # The Nova controller is the one reached on a serial port.
    return motion is not None and motion.get("device", "").upper().startswith("COM")


PMAC_AXIS_DEFAULTS = (("home_type", "1"), ("steps_per_rev", "200"), ("pitch", "5"), ("microstep", "10"),
                      ("min", "-2"), ("max", "2"), ("rate", "2000"), ("accel", "1000"))


def stage_motion_text(motion, axes):
    """The program's motion configuration of a PMAC or Nova stage: one AXIS block an axis (a PMAC
    axis with its motor), then the configuration's name and version, which the controller must hold
    too."""
    pmac = is_pmac(motion)
    out = ["%s stage of the simulated instrument (written by make_scenario.py)" % ("PMAC" if pmac else "Nova")]
    for number, (label, keys) in enumerate(axes):
        k = dict(PMAC_AXIS_DEFAULTS)
        k.update(keys)
        out += ["AXIS %d" % number, "NAME " + label, "GOT_AXIS 1", "GOT_LIMITS 1", "HOME_TYPE " + k["home_type"],
                "STEPS_PER_REV " + k["steps_per_rev"], "PITCH_GEARRATIO %s revs_per_in" % k["pitch"],
                "MICROSTEP " + k["microstep"], "TRAVEL 0 %s %s" % (k["min"], k["max"]), "PROG_RATE " + k["rate"],
                "PROG_ACCEL " + k["accel"]]
        if pmac:
            out.append("MOTOR_NUM " + k.get("motor", str(number + 1)))
    out.append("CONFIG %s %s" % (stage_name(motion), motion.get("version", "1 0")))
    return "\n".join(out) + "\n"


def stage_name(motion):
    return motion.get("name", "pmacstage" if is_pmac(motion) else "novastage")


def nova_text(motion, axes):
    """The simulated Nova controller's settings, which the sim_board tool serves on the port the
    device names: its firmware revision, the configuration it stores and its axes."""
    rows = [("controller", "nova"), ("port", motion["device"].upper()), ("firmware", motion.get("firmware", "2.3")),
            ("name", stage_name(motion)), ("version", motion.get("version", "1 0")), ("axes", len(axes))]
    return "; The simulated Nova controller (written by make_scenario.py).\n" + "".join("%s=%s\n" % kv for kv in rows)


def pmac_vars_text(motion):
    """P1, P2: the controller program's version; P3-P6 the configuration's name, four characters a
    variable, the first in the lowest byte; P7, P8 its version."""
    major, minor = motion.get("program", "3.2").split(".")
    rows = [("P1", int(major)), ("P2", int(minor))]
    name = motion.get("name", "pmacstage").encode()[:16].ljust(16, b"\0")
    for v in range(4):
        word = int.from_bytes(name[4 * v:4 * v + 4], "little")
        rows.append(("P%d" % (3 + v), word - (1 << 32) if word >= 1 << 31 else word))
    cmaj, cmin = motion.get("version", "1 0").split()
    rows += [("P7", int(cmaj)), ("P8", int(cmin))]
    return "; The simulated PMAC controller's variables (written by make_scenario.py).\n" + \
        "".join("%s = %d\n" % kv for kv in rows)


def motion_cal_lines(motion):
    if motion is None:
        return []
    lines = ["%-24s%s  %s" % ("motionctrl", motion.get("config", "sim_motion.cfg"), motion.get("device", "TessarayX"))]
    lines += ["%-24s%s" % (word, motion[key]) for key, word in MOTION_CAL_KEYS if key in motion]
    return lines


def motion_text(motion, axes):
    out = ["; The simulated motion-wrapper library's stage (written by make_scenario.py)."]
    knobs = [(k, motion[k]) for k in MOTION_KNOBS if k in motion]
    if knobs:
        out.append("[controller]")
        out += ["%s = %s" % kv for kv in knobs]
    for label, keys in axes:
        out.append("[axis %s]" % label)
        out += ["%s = %s" % kv for kv in keys.items()]
    return "\n".join(out) + "\n"


def board_text(ident, board):
    def value(key, default):
        return int(board.get(key, default))

    date = int(ident["year"]) * 100 + int(ident["week"])
    rows = [
        ("board", int(ident["board_type"])),
        ("port", ident.get("instr_comm", "")),
        ("ee_system", value("eeprom_system", ident["system_type"])),
        ("ee_camera", value("eeprom_camera", ident["camera_type"])),
        ("ee_light", value("eeprom_light", ident["light_type"])),
        ("ee_board", value("eeprom_board", ident["board_type"])),
        ("ee_serial", value("eeprom_serial", ident["serial"])),
        ("ee_date", value("eeprom_date", date)),
        ("version", value("version", ident["board_version"])),
        ("syserr", value("syserr", 0)),
        ("power_chk", value("power_chk", 0)),
        ("pzt_chk", value("pzt_chk", 0)),
    ]
    rows += [(k, value(k, v)) for k, v in READOUTS.items()]
    rows += [(k, value(k, 0)) for k in RQI_KNOBS if k in board]
    return "".join("%s=%s\n" % (k, v) for k, v in rows)


def mac_bytes(can):
    parts = can.get("mac", "00 50 C2 11 22 33").replace(":", " ").split()
    if len(parts) != 6:
        raise ValueError("mac: six bytes wanted")
    return ["%02X" % int(b, 16) for b in parts]


WIDTHS = {"u8": 1, "u16": 2, "u32": 4}


def object_bytes(kind, value):
    if kind == "bytes":
        return [int(b, 16) for b in value.split()]
    width = WIDTHS[kind]
    v = int(value, 0) & ((1 << (8 * width)) - 1)
    return [(v >> (8 * i)) & 0xFF for i in range(width)]


def can_bus_text(can, nodes):
    """The bus the simulated bridge serves: objects as little-endian bytes, as the bridge keeps them."""
    out = ["; The simulated CANopen bridge's bus (written by make_scenario.py).", "[bridge]",
           "mac = " + " ".join(mac_bytes(can)), "ip = " + can.get("ip", "192.168.7.20"),
           "firmware = " + can.get("firmware", "10.9")]
    for number, keys in nodes:
        out.append("[node %d]" % number)
        out.append("operational_after = %d" % int(keys.get("operational_after", "0")))
        objects = []
        if "product" in keys:
            objects.append(("1018", "2", object_bytes("u32", keys["product"])))
        for line in keys.get("objects", "").splitlines():
            if not line.strip():
                continue
            where, kind, value = line.split(None, 2)
            index, sub = where.split("/")
            objects.append((index, sub, object_bytes(kind, value)))
        for index, sub, data in objects:
            out.append("%04X/%d = %s" % (int(index, 16), int(sub), " ".join("%02X" % b for b in data)))
    return "\n".join(out) + "\n"


ZERNIKE_TERMS = (3, 4, 9, 16, 25, 36, 37)


def zfr_text(name, coefficients):
    """A CODE V Zernike file: the first line, the one header line it needs (camera size, numerical
    aperture, obliquity, lateral resolution), a title, the ZFR line and six coefficients a line."""
    values = [float(v) for v in coefficients.split()]
    if len(values) not in ZERNIKE_TERMS:
        raise ValueError("%s: %d coefficients" % (name, len(values)))
    rows = ["! DADODIR", "! REQ 640 480 0 1 0", "Snapfringe subtraction " + name,
            "ZFR %d WFR WVL 0.6328 SSZ 4096" % len(values)]
    for i in range(0, len(values), 6):
        rows.append(" ".join("%12.6f" % v for v in values[i:i + 6]))
    return "\r\n".join(rows) + "\r\n"


RQI_SELECTIONS = (("mainframe", "Mainframe.txt"), ("sphere", "TransSphere.txt"), ("converter", "ApertCvtr.txt"))


def write_rqi(rqi, outdir):
    if rqi.get("tables", "reference") != "reference":
        raise ValueError("rqi: tables = reference is the one set of tables")
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import rqi_tables_reference
    rqi_tables_reference.write_tables(outdir)
    for key, fname in RQI_SELECTIONS:
        if key in rqi:
            with open(os.path.join(outdir, "rqi", fname), "w") as f:
                f.write(rqi[key] + "\n")


# The keys of [world] the simulated camera reads (tools/scenarios/README); any other is an error.
WORLD_KEYS = (
    # the surface and the light
    "radius", "tilt_x", "tilt_y", "piston", "carrier_fringes", "carrier_angle", "light", "noise",
    # the phase shifter
    "pzt_sensitivity", "pzt_epsilon",
    # a white-light profiler: its source and its PIFOC
    "white_light", "wl_mean", "wl_band", "pifoc_sensitivity",
    # the part's pitch on the camera
    "pitch",
    # surfaces users measure
    "step_height", "step_position", "step_angle", "step_reflectivity",
    "ripple_amplitude", "ripple_period", "ripple_angle",
    "texture_rms", "texture_seed",
    "aperture_x", "aperture_y", "aperture_radius", "aperture_outside",
    "second_height", "second_reflectivity",
    "surface_file",
    # the camera's shot noise
    "full_well",
    # the flatness gauge's two-faced part
    "gauge_part", "gauge_thickness", "gauge_radius_a", "gauge_radius_b", "gauge_tilt_x", "gauge_tilt_y",
    "gauge_wedge", "gauge_wedge_angle", "gauge_zero_left", "gauge_zero_right",
    "gauge_n_a", "gauge_k_a", "gauge_pcor_a", "gauge_disper_a",
    "gauge_n_b", "gauge_k_b", "gauge_pcor_b", "gauge_disper_b",
)


# The keys of [light source], the light source's output over time.
LIGHT_SOURCE_KEYS = ("source_output", "source_dies_at", "source_dying_seconds", "flicker_amplitude", "flicker_hz")


def unknown_keys(cp, section, keys):
    return [k for k in cp[section] if k not in keys] if cp.has_section(section) else []


def system_magnification(cal):
    """The first "SysMag" value of the calibration's lines (1 without one): the simulated camera
    draws the part at its mode's delivered pixel over it."""
    for line in cal.get("lines", "").splitlines():
        words = line.split()
        if len(words) > 1 and words[0].lower() == "sysmag" and float(words[1]) > 0:
            return words[1]
    return "1"


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("scenario")
    ap.add_argument("outdir")
    ap.add_argument("--cal-name", help="the calibration file's name (default <hostname>.1)")
    a = ap.parse_args(argv)
    cp = configparser.ConfigParser(interpolation=None)
    cp.optionxform = str
    if not cp.read(a.scenario):
        print("make_scenario: cannot read %s" % a.scenario, file=sys.stderr)
        return 1
    for section, keys in (("world", WORLD_KEYS), ("light source", LIGHT_SOURCE_KEYS)):
        unknown = unknown_keys(cp, section, keys)
        if unknown:
            print("make_scenario: %s: unknown key '%s' in [%s]" % (a.scenario, unknown[0], section), file=sys.stderr)
            return 1
    ident = dict(cp["identity"])
    cal = dict(cp["calibration"]) if cp.has_section("calibration") else {}
    board = dict(cp["board"]) if cp.has_section("board") else {}
    motion = dict(cp["motion"]) if cp.has_section("motion") else None
    axes = [(sec.split()[1], dict(cp[sec])) for sec in cp.sections() if sec.startswith("axis ")]
    can = dict(cp["can"]) if cp.has_section("can") else None
    nodes = [(int(sec.split()[1]), dict(cp[sec])) for sec in cp.sections() if sec.startswith("node ")]
    os.makedirs(a.outdir, exist_ok=True)
    name = a.cal_name or ident["hostname"] + ".1"
    pos = dict(cp["posinstr"]) if cp.has_section("posinstr") else None
    air = dict(cp["air"]) if cp.has_section("air") else {}
    awm = dict(cp["awm"]) if cp.has_section("awm") else None
    ramps = dict(cp["ramps"]) if cp.has_section("ramps") else None
    pendant = dict(cp["pendant"]) if cp.has_section("pendant") else None
    attenuator = dict(cp["attenuator"]) if cp.has_section("attenuator") else None
    radius = dict(cp["radius"]) if cp.has_section("radius") else None
    wave_monitor = dict(cp["wave_monitor"]) if cp.has_section("wave_monitor") else None
    with open(os.path.join(a.outdir, name), "w") as f:
        f.write(calibration_text(ident, cal, motion, can, pos, awm, ramps, radius, pendant, attenuator, wave_monitor))
    if wave_monitor:
        with open(os.path.join(a.outdir, "sim_wave_monitor.ini"), "w") as f:
            f.write(wave_monitor_text(wave_monitor))
    if cp.has_section("cavity"):
        with open(os.path.join(a.outdir, "sim_cavity.ini"), "w") as f:
            f.write("; The cavity the tuning laser lights (written by make_scenario.py); read at every ramp start.\n")
            f.write("[cavity]\n" + "".join("%s = %s\n" % kv for kv in cp["cavity"].items()))
    if attenuator:
        with open(os.path.join(a.outdir, "sim_attenuator.ini"), "w") as f:
            f.write("model=%s\nport=%s\n" % (attenuator["model"].lower(), attenuator["port"]))
    if cp.has_section("qedmi") and pos and pos.get("config"):
        with open(os.path.join(a.outdir, pos["config"]), "w") as f:
            f.write(qedmi_text(dict(cp["qedmi"])))
    if ramps is not None:
        tool = os.path.join(os.path.dirname(os.path.abspath(__file__)), "make_ramps.py")
        # A profiler's PIFOC scans too: its scan ramps beside the phase shifter's.
        pifoc = (["--pifoc", ramps["pifoc"], "--board", ident["board_type"]] if "pifoc" in ramps
                 else ["--pifoc", "0", "--pmi-only"])
        if "pifoc_info" in ramps:
            pifoc += ["--pifoc-info", *ramps["pifoc_info"].split()]
        subprocess.check_call([sys.executable, tool, os.path.join(a.outdir, "ramps"), "--serial", ident["serial"],
                               *pifoc, "--rate", *ramps["rate"].split(), "--config", ramps["config"]])
    if awm is not None:
        with open(os.path.join(a.outdir, "sim_awm.ini"), "w") as f:
            f.write(awm_text(awm, air))
    if can is not None:
        with open(os.path.join(a.outdir, "sim_can_bus.ini"), "w") as f:
            f.write(can_bus_text(can, nodes))
    if pos and pos["kind"].lower() in SERIAL_READOUTS:
        with open(os.path.join(a.outdir, "sim_posinstr.ini"), "w") as f:
            f.write(readout_text(pos, air))
    if motion is not None:
        with open(os.path.join(a.outdir, motion.get("config", "sim_motion.cfg")), "w") as f:
            staged = is_pmac(motion) or is_nova(motion)
            f.write(stage_motion_text(motion, axes) if staged else motion_text(motion, axes))
    if is_nova(motion):
        with open(os.path.join(a.outdir, "sim_nova.ini"), "w") as f:
            f.write(nova_text(motion, axes))
    if is_pmac(motion):
        with open(os.path.join(a.outdir, "sim_pmac.ini"), "w") as f:
            f.write(pmac_vars_text(motion))
    if pendant:
        with open(os.path.join(a.outdir, pendant["file"]), "w") as f:
            f.write("".join(line.strip() + "\n" for line in pendant.get("lines", "").splitlines() if line.strip()))
    files = dict(cp["files"]) if cp.has_section("files") else {}
    if files.get("materials"):
        with open(os.path.join(a.outdir, files["materials"]), "w") as f:
            f.write("## Tessaray FTP Materials File - Format 1\n")
            f.write('"Aluminum"  023.0  085.0  00.035766  0  0  0  0  # 606\n')
            # The material of the gauge's part, from its face A's n and k (a plain glass unless
            # given), for the gauge's material cells.
            if files.get("part_material") and cp.has_section("world"):
                w = cp["world"]
                n, k = float(w.get("gauge_n_a", "1.5")), float(w.get("gauge_k_a", "0"))
                disper = w.get("gauge_disper_a", "0")
                f.write('"%s"  %.6f  %.6f  *  %s  %s  %s  %s  # the bundled part\n'
                        % (files["part_material"], n, k, disper, disper, disper, disper))
    if cp.has_section("snapfringe"):
        for fname, coefficients in cp["snapfringe"].items():
            with open(os.path.join(a.outdir, fname), "w", newline="") as f:
                f.write(zfr_text(fname, coefficients))
    if cp.has_section("world") and "gauge_part" in cp["world"]:
        with open(os.path.join(a.outdir, "sim_gauge_part.ini"), "w") as f:
            f.write("; The flatness gauge's part: 0 takes it out of the gauge (for a zero gage), 1 puts it back;\n"
                    "; \"dmi = 0\" interrupts the DMIs' laser beam until \"dmi = 1\"; \"lost_frames = N\" makes the\n"
                    "; camera lose a frame of each of its next N grabs (3 or more: every try of a scan;\n"
                    "; 0: none); \"stuck = 1\" jams the stage's axes (a move ends at once where the axis stands,\n"
                    "; with an error) until \"stuck = 0\". The simulated serial devices' library reads the\n"
                    "; file again whenever it changes, the simulated motion library at every move.\n")
            f.write("part = %d\n" % (1 if float(cp["world"]["gauge_part"]) else 0))
    knobs = [kv for sec in ("acquisition", "world", "light source") if cp.has_section(sec) for kv in cp[sec].items()]
    if cp.has_section("world"):
        knobs.append(("sys_mag", system_magnification(cal)))
    # A camera under a tuning laser's cavity reads with a real camera's noise unless the scenario
    # gives its own: half a count of its 8-bit mode (noise-free frames rounded to counts make
    # harmonics of the cavities that bend a plate's maps).
    if cp.has_section("cavity") and not any(k == "noise" for k, _ in knobs):
        knobs.append(("noise", "8"))
    if knobs:
        with open(os.path.join(a.outdir, "DuVud.ini"), "w") as f:
            f.write("; The simulated acquisition library's knobs (written by make_scenario.py).\n[Simulation]\n")
            f.write("".join("%s = %s\n" % kv for kv in knobs))
    qedmi_unit = qedmi_bus_unit(pos)
    if int(ident["board_type"]) == TARN_BOARD or qedmi_unit is not None:
        with open(os.path.join(a.outdir, "sim_regbus.ini"), "w") as f:
            f.write("; The simulated register bus's boards (written by make_scenario.py).\n")
            if int(ident["board_type"]) == TARN_BOARD:
                tarn = dict(cp["tarn"]) if cp.has_section("tarn") else {}
                f.write("[tarn 0]\n" + "".join("%s = %d\n" % (k, int(v, 0)) for k, v in tarn.items()))
            if qedmi_unit is not None:
                f.write("[qedmi %d]\n" % qedmi_unit)
    if cp.has_section("rqi"):
        write_rqi(dict(cp["rqi"]), a.outdir)
    if int(ident["board_type"]) in LINK_BOARDS:
        with open(os.path.join(a.outdir, "sim_board.ini"), "w") as f:
            f.write(board_text(ident, board))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
