// Turning a map about a centre by any angle.
//
// Stand-in: only what the core library needs of the rotation family is here (the tilt height of
// the surface fits turns a map about its window centre into a window holding the whole turned
// window). Sampling is the four-neighbour interpolation; the exact quarter-turn paths and the other
// window and centre choices of the full family are not. Flags other than those below are refused.
#pragma once
#include <cstdint>

#include "core/records.h"

// Flag fields understood here.
enum : int {
  MT_ROT_SAME_WINDOW = 0x01,     // window field 0 or 1: the result keeps the map's window
  MT_ROT_TURNED_AT_ORIGIN = 0x04,  // window field 4: the turned window, moved to origin (0, 0)
  MT_ROT_WINDOW_CENTRE = 0x10,   // centre field: the centre of the map's window
};

// Turns the map in place by angle degrees (normalised to (-180, 180]; 0 changes nothing). Without
// MT_ROT_WINDOW_CENTRE both centre pointers must be given (absolute pixel coordinates); the centre
// used is written back to those given. Points that no source point covers, or whose four source
// neighbours are not all valid, are no data. The map is changed only when the whole turn succeeded.
// ERR_INVALID_PARAM for a missing map or an unsupported flag; ERR_NO_MEM. The limit window must be
// null.
int mt_rotate_by_angle(datamat* m, const windowInfo* limit, double* cx, double* cy, double angle, int flags);
