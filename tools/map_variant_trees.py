#!/usr/bin/env python3
"""Writes the listings of the map trees that are told as differences from the test-surface map's:
the two film maps (tests/data/cells/tree_PhTstFBtDC.tsv, tree_PhTstFThDC.tsv), from the test-surface
map's listing and the mask adjustment manager's trees, and the confocal and cat's-eye maps
(tree_ConfocalDC.tsv, tree_CatseyeDC.tsv) with their radius groups, by the tables of differences:
rows taken out, rows put in and rows relabelled. The film listings are of the maps as the
application names them, without their profile cells; the radius maps' as their factories leave
them, special diagnostics off.

    tools/map_variant_trees.py tests/data
"""
import sys

data = sys.argv[1] if len(sys.argv) > 1 else "tests/data"
HEAD = "path\tclass\tlabel\tkey\tflags\tdefault\n"


def rows(path):
    with open(path) as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip()]


surface = [r for r in rows(f"{data}/cells/tree_PhTstDC.tsv") if r[0] != "path"]

# The manager's four trees, each a listing of its own that starts with its header line.
adjust, current = [], None
for r in rows(f"{data}/masks/mask_adjust_trees.txt"):
    if r[0] == "path":
        current = []
        adjust.append(current)
    else:
        current.append(r)
adjust_buttons, adjust_params, adjust_results, adjust_attribs = adjust


def placed(tree, prefix, top_role):
    """A manager tree under prefix: its top cell gets the role of the list it joins, its other
    cells that of a menu's member (parameter cells), their read-only mark kept."""
    out = []
    for i, (path, cls, label, key, flags, dflt) in enumerate(tree):
        read_only = "r" if "r" in flags else ""
        if i == 0:
            role = top_role
        else:
            role = "D" if top_role == "D" else "P"
        out.append([f"{prefix}/{path}", cls, label, key, role + read_only, dflt])
    return out


def masks(root, list_role):
    """The "Masks" menu of parameters (list_role "P") or attributes ("A")."""
    if list_role == "P":
        return [[f"{root}/P_MASKS", "MnuPC", "Masks", "2", "P", "-"],
                [f"{root}/P_MASKS/P_MASK_FILE", "FNamePC", "Masks File:", "2", "Pl", '""'],
                [f"{root}/P_MASKS/P_MASKS_DIR", "DirNamePC", "Masks Dir:", "2", "Pl", '".\\"']] + \
            placed(adjust_params, f"{root}/P_MASKS", "P")
    return [[f"{root}/A_MASKS", "MnuPC", "Masks", "4", "A", "-"],
            [f"{root}/A_MASKS/A_MASK_FILE", "FNamePC", "Masks File:", "2", "Pr", "-"],
            [f"{root}/A_MASKS/A_MASKS_DIR", "DirNamePC", "Masks Dir:", "2", "Pr", "-"]] + \
        placed(adjust_attribs, f"{root}/A_MASKS", "P")


def renamed(root):
    return [[root + r[0][len("D_PH_TST_MAT"):]] + r[1:] for r in surface]


def top(path):
    """The ident of the cell's top-level ancestor under the map."""
    parts = path.split("/")
    return parts[1] if len(parts) > 1 else ""


def under(path, ident):
    parts = path.split("/")
    return len(parts) > 1 and parts[1] == ident


def bottom():
    root = "D_PH_BOT_SURF_MAT"
    out = []
    gone = {"B_EXPORT_DATA", "P_CSA", "A_CSA", "D_CONE_ORIGIN", "D_ISO_PARAM", "D_CSA_X_PV", "D_CSA_Y_PV",
            "D_CSA_REF_HEIGHT", "D_AVG_X_PSD_SLICE_PLOT", "D_AVG_Y_PSD_SLICE_PLOT", "D_X_CROSS_SECTION_AREA",
            "D_Y_CROSS_SECTION_AREA"}
    for r in renamed(root):
        t = top(r[0])
        if t in gone:
            continue
        if t == "B_CLOSE_WIN":
            out += placed(adjust_buttons, root, "B")
        if t == "P_SCRIPT" and r[0].endswith("/P_SCRIPT"):
            out += masks(root, "P")
        if t == "A_BEAR_RATIO" and r[0].endswith("/A_BEAR_RATIO"):
            out += masks(root, "A")
        if t == "D_CUSTOM" and r[0].endswith("/D_CUSTOM"):
            out += placed(adjust_results, root, "D")
        if t in ("A_ZERN_TERMS", "A_ZERN_SAMPLE"):
            r = [r[0] + "_FBTM"] + r[1:]
        out.append(r)
    return out


def thickness():
    root = "D_PH_FTHICK_SURF_MAT"
    src = renamed(root)
    keep_buttons = ["B_SAVE_DATA", "B_SAVE_EACH_DATA"]
    keep_params = ["P_AUTO_APERTURE_MENU", "P_MIN_AREA_SIZE", "P_TRIM_CNT", "P_TRIM_MODE", "P_SPIKES", "P_SPIKE_HT",
                   "P_FILTER", "P_FILTER_TYPE", "P_FILTER_WINDOW_TYPE", "P_FILTER_WINDOW_SHAPE", "P_FILTER_SIZE",
                   "P_CUTOFF_FREQ", "P_CUTOFF_WAVE", "P_HI_CUTOFF_FREQ", "P_HI_CUTOFF_WAVE", "P_FILTER_CUTOFF",
                   "P_FILTER_TRIM", "P_DATA_FILL", "P_DATA_FILL_MAX", "P_CUSTOM"]
    keep_attribs = ["A_AUTO_APERTURE_MENU", "A_MIN_AREA_SIZE", "A_TRIM_CNT", "A_TRIM_MODE", "A_SPIKES", "A_SPIKE_HT",
                    "A_FILTER", "A_FILTER_TYPE", "A_FILTER_SIZE", "A_FILTER_WINDOW_TYPE", "A_FILTER_WINDOW_SHAPE",
                    "A_CUTOFF_FREQ", "A_CUTOFF_WAVE", "A_HI_CUTOFF_FREQ", "A_HI_CUTOFF_WAVE", "A_FILTER_CUTOFF",
                    "A_FILTER_TRIM", "A_FILL", "A_DATA_FILL_MAX"]
    keep_children_head = ["D_PV_ATTR", "D_SIZE", "D_CENTROID"]
    keep_children_mid = ["D_RMS", "D_NP", "D_AREA", "D_TILT", "D_CHECKSUM"]
    keep_children_tail = ["D_CUSTOM", "D_PROC_STATS", "D_FC_PLOT", "D_OBL_PLOT", "D_3D_PLOT", "D_3D_SOLID_PLOT",
                          "D_SD_PLOT", "D_HIST_PLOT"]

    def take(idents):
        return [r for i in idents for r in src if top(r[0]) == i]

    pv_labels = {"D_PV": "Thickness PV", "D_PEAK": "Thickness Peak", "D_VALLEY": "Thickness Valley",
                 "D_MEAN": "Thickness Mean", "D_PCT_IN_PV_SPEC": "Thickness Pts in PV Spec(%)",
                 "D_PEAK_LOC_X": "Thickness Peak Loc X", "D_PEAK_LOC_Y": "Thickness Peak Loc Y",
                 "D_VALLEY_LOC_X": "Thickness Valley Loc X", "D_VALLEY_LOC_Y": "Thickness Valley Loc Y"}
    tilt_labels = {"D_TILT_X": "Thickness Tilt X", "D_TILT_Y": "Thickness Tilt Y", "D_TILT_MAG": "Thickness TltMag",
                   "D_TILT_ANG": "Thickness TltAng"}

    out = [[root, "PhTstFThDC", "Film Thickness Map", "1", "D", "-"]]
    out += take(keep_buttons) + placed(adjust_buttons, root, "B") + take(["B_CLOSE_WIN"])
    out += take(keep_params) + masks(root, "P") + take(["P_SCRIPT"])
    out += take(keep_attribs) + masks(root, "A")
    for r in take(keep_children_head):
        leaf = r[0].split("/")[-1]
        if under(r[0], "D_PV_ATTR") and leaf in pv_labels:
            r = r[:2] + [pv_labels[leaf]] + r[3:]
        out.append(r)
    out.append([f"{root}/D_FVOL", "NumDC", "Film Volume", "3", "D", "-"])
    for r in take(keep_children_mid):
        leaf = r[0].split("/")[-1]
        if under(r[0], "D_TILT") and leaf in tilt_labels:
            r = r[:2] + [tilt_labels[leaf]] + r[3:]
        out.append(r)
    out += placed(adjust_results, root, "D")
    for r in take(keep_children_tail):
        if r[0].endswith("/D_HIST_PLOT"):
            r = r[:2] + ["Thickness Histogram"] + r[3:]
        out.append(r)
    return out


def write(name, listing, root_row):
    with open(f"{data}/cells/{name}", "w") as f:
        f.write(HEAD)
        # The application names the map and labels it.
        for r in [root_row] + listing[1:]:
            f.write("\t".join(r) + "\n")


def radius_map(confocal):
    root = "D_CONFOCAL_MAT" if confocal else "D_CATSEYE_MAT"
    gone = {"D_HOMOG", "D_SPHERE_RADIUS", "D_CONE_ANGLE", "D_RADCRV", "P_SPHERE_RADIUS", "P_CONE_ANGLE",
            "A_SPHERE_RADIUS", "A_CONE_ANGLE", "B_SAVE_EACH_DATA"}
    if confocal:
        gone.add("P_NOM_RAD_CURV")
    if confocal:
        group = ("ConfocalRadCrvDC", "D_RADIUS_CURVATURE", "Radius of Curvature",
                 [("D_RADIUS_CURVATURE_POWER", "Radius of Curvature (Power)", 3),
                  ("D_RADIUS_CURVATURE_FOCUS", "Radius of Curvature (Focus)", 3),
                  ("D_CONFOCAL_POWER_ERR", "Power Error", 3), ("D_CONFOCAL_FOCUS_ERR", "Focus Error", 3),
                  ("D_CONFOCAL_DISTANCE_MOVED", "Distance Moved", 3), ("D_Z_AXIS_POSITION", "Z-Axis Position", 0),
                  ("D_PWR_ERR_MULTIPLIER", "Power Error Multiplier", 0),
                  ("D_FOC_ERR_MULTIPLIER", "Focus Error Multiplier", 0)])
    else:
        group = ("CatseyeRadCrvDC", "D_CATSEYE_NULL_ERROR", "Null Error",
                 [("D_CATSEYE_POWER_ERR", "Power Error", 3), ("D_CATSEYE_FOCUS_ERR", "Focus Error", 3),
                  ("D_CATSEYE_Z_AXIS_POSITION", "Z-Axis Position", 0),
                  ("D_CATSEYE_PWR_ERR_MULTIPLIER", "Power Error Multiplier", 0),
                  ("D_CATSEYE_FOC_ERR_MULTIPLIER", "Focus Error Multiplier", 0)])
    cls, ident, label, members = group
    inserted = [[f"{root}/{ident}", cls, label, "3", "D", "-"]] + \
        [[f"{root}/{ident}/{i}", "NumDC", l, str(k), "D", "-"] for i, l, k in members]
    out, after_seidels = [], False
    for r in renamed(root):
        t = top(r[0])
        if after_seidels and t != "D_SEIDELS":
            out += inserted
            after_seidels = False
        if t in gone:
            continue
        after_seidels = t == "D_SEIDELS"
        out.append(r)
    return out


write("tree_ConfocalDC.tsv", radius_map(True), ["D_CONFOCAL_MAT", "ConfocalDC", "", "1", "D", "-"])
write("tree_CatseyeDC.tsv", radius_map(False), ["D_CATSEYE_MAT", "CatseyeDC", "", "1", "D", "-"])
write("tree_PhTstFBtDC.tsv", bottom(), ["D_PH_BOT_SURF_MAT", "PhTstFBtDC", "Film Secondary Surface Map", "1", "D", "-"])
write("tree_PhTstFThDC.tsv", thickness(), ["D_PH_FTHICK_SURF_MAT", "PhTstFThDC", "Film Thickness Map", "1", "D", "-"])
