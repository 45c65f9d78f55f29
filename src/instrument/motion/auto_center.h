// Centring a part on the stage by its brightest region: the box of a given size whose points are
// brightest on average is found in a map, and the X/Y stage moved so that the box's centre comes
// to the centre of a target window.
#pragma once
#include "core/records.h"

struct sysInfo;

// The box of bw x bh points inside the map's window with the highest mean over its valid points
// (boxes without one are passed over); the first such box in scan order wins a tie.
// ERR_PARAM_OUT_OF_RANGE for an empty box or one larger than the window, ERR_ALL_BAD_DATA when no
// box holds a valid point.
[[nodiscard]] int af_find_bright_box(const datamat* m, int bw, int bh, windowInfo* box);

// Finds the brightest box of the map and, unless noMove is 1 or more, moves X by 39.37 res
// (target centre x - box centre x) inches and Y by 39.37 res (box centre y - target centre y)
// (rows grow downwards, the stage's Y upwards), waiting for both to stop. Centres are the
// windows' whole-pixel centres ((x + x + width - 1) / 2). The box found is written to boxOut when
// given. Needs the system's motion controller (ERR_MC_NOT_INITIALIZED) with X and Y axes
// (ERR_MC_NO_AXIS).
[[nodiscard]] int af_data_auto_center(sysInfo* si, const datamat* m, const windowInfo* target, int bw, int bh,
                                      double res, windowInfo* boxOut, int noMove);
