// Zernike surfaces of a zerngenInfo record over a map's whole window: generated into the map or
// removed from its valid values.
//
// Two evaluators: records of up to 36 terms go to a fast one that visits the map in eight-fold
// symmetric point groups about the centre and rounds to the nearest integer; 37-term records go
// point by point through the polar table and truncate toward zero. Their defaults differ too:
//                      fast evaluator                      37-term evaluator
//   radius2 < 0        (min(width, height) >> 1)^2         min(width, height)^2 / 4
//   centre -1          window x + (width - 1) >> 1, ...    window x + width / 2, ...
//   points             within the largest window distance  r <= R
// The tables behind both are process-wide: one evaluation at a time.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/result_records.h"

// subtract 0: the map is first made all no data, then the surface is written where it is defined;
// nonzero: the surface is subtracted from the valid values. Records with nterms >= 37 go to
// zernike_surface_37 (whose error is answered); otherwise always 0. The abort hook, polled per
// ring, ends the evaluation early (the map then partly done).
int zernike_surface(datamat* m, const zerngenInfo* gen, int subtract);
// ERR_NO_MEM when the polar table cannot grow (the map may already be filled in generation).
[[nodiscard]] int zernike_surface_37(datamat* m, const zerngenInfo* gen, int subtract);

// The largest (cx - x)^2 + (cy - y)^2 over the window's points (x, y) that does not exceed R2; 0
// when none does.
int64_t zernike_window_radius2(const windowInfo* w, int cx, int cy, double R2);
