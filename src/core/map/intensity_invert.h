// Inverting intensity frames so that dark fringes become bright, over a robust range.
#pragma once
#include <cstdint>

#include "core/records.h"

// Over every bucket's window, with M = 2^elem_res - 1 the excluded value: pixels of camera row 0
// become M; the other pixels below M form a histogram from which the 4 lowest and 4 highest samples
// are dropped, leaving the range lo .. hi. Every pixel v below M then becomes hi - v, or M when it
// lies outside lo .. hi. range (when given) is set to 0 first and receives hi - lo. With 8 or fewer
// countable pixels only row 0 changes. ERR_INVALID_PARAM for a null record, one without storage or
// pixels other than 16-bit ones (or elem_res outside 1 .. 16); ERR_NO_MEM.
int mt_invert_fb(fbmat* fb, uint16_t* range);
// mt_invert_fb over the frames of an acquisition (16-bit, excluded value 0xFFFF); the range goes to
// the record's range field.
int mt_invert_ac(acmat* m);
