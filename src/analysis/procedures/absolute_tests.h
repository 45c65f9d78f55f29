// The absolute tests of optical parts: a part measured in a fixed series of set-ups, then one
// reduction that separates it from the reference it was measured against. Each reduction works
// over plain maps, so that every application family that files such measurements shares it.
//
// The filed measurements are inputs only: a reduction works on its own copies, so a failed or a
// repeated calculation (with other settings) starts from the maps as they were filed. Maps are in
// absolute camera pixels (column x, row y); values are phase counts. Every subtraction and
// scaling is limited to [kProcLo, kProcHi]. The functions answer 0 or a library error number.
#pragma once
#include <cstdint>

#include "core/records.h"

inline constexpr int32_t kProcLo = -67108864, kProcHi = 67108863;

// The two-sphere test of a sphere against a transmission sphere: the cat's eye C and the
// confocal maps M0, M90, M180, M270 (in this order in maps), R180 and R270 whole-pixel turns
// about (cx, cy):
//   S = (M0 + R180 M180 - C - R180 C) / 2,  Q = R270 (M90 + R180 M270 - C - R180 C) / 2,
//   result = (S + Q) / 2, or M0 - (S + Q) / 2 for the transmission sphere (ts).
// With intersect the copies are cropped to their common window (ERR_WINDOWS_DISJOINT when there
// is none); without, they are extended to the union of their windows and, when valid is given,
// it receives the mask of the points valid in all five over the result's window. result is
// resized to the common window.
[[nodiscard]] int abs_two_sphere(const datamat* const maps[5], int cx, int cy, bool intersect, bool ts,
                                 datamat* result, mask* valid);

// The three-flat test: AB, AC, BC and (four) the turned pair W in maps, cropped (as copies) to
// their common window (ERR_WINDOWS_DISJOINT). rotate 2 turns W by 180 degrees about its window's
// centre first ("C" turned), 1 uses it as measured ("B" turned). surface 1, 2 or 3 chooses flat A,
// B or C:
//   A: v = (AB + AC - BC) / 2,  h = (AB + AC - W) / 2
//   B: v = (AB - AC + BC) / 2,  h = (AB - AC + W) / 2
//   C: v = (AC - AB + BC) / 2,  h = (AC - AB + W) / 2
// v (and h, with four) receive the common window. h is untouched without four.
[[nodiscard]] int abs_three_flat(const datamat* const maps[4], bool four, int rotate, int surface, datamat* v,
                                 datamat* h);
// The narrowest map the profile strips fit in: a vertical profile needs this many columns, a
// horizontal one this many rows.
inline constexpr int kStripNeeds = 22;
// Removes the plane of the 21-pixel strip about the centre column (vertical) or the centre row of
// m's window, inside that strip only, and answers the profile line's ends (x1, y1, x2, y2).
// ERR_IMPROPER_WINDOW when the strip is not inside the window.
[[nodiscard]] int abs_strip_profile(datamat* m, bool vertical, int line[4]);

// The homogeneity of a polished part from the empty cavity C, the cavity in transmission T and the
// reflections of the two surfaces S1 and S2 (each without its tilt) at refractive index n:
//   W = n (T - C) + (n - 1) (S1 - S2), valid where all four are.
// out keeps its window: no data over it, then W over the overlap, then shrunk to its data.
[[nodiscard]] int abs_homogeneity(const datamat* c, const datamat* t, const datamat* s1, const datamat* s2, double n,
                                  datamat* out);
