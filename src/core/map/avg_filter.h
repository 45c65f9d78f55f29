// The moving average that keeps edges: each value averaged only with the neighbours near it.
#pragma once
#include <cstdint>

#include "core/records.h"

// A box of box_w x box_h (an even size made odd by adding 1) moves over the window (null: the
// map's own, else inside it). For each pixel with centre value c, the values of the box that hold
// data and lie within 65535 counts of c are added in single precision, row by row and column by
// column; when there are more of them than (box_w x box_h) / 8 the local mean is their sum over
// their count, truncated toward zero, else no data. Mode 1 leaves value - local mean (the
// high-pass residual), other modes the local mean; where either is no data the result is no data.
// Pad 0 blanks a border of half a box; pad nonzero keeps the border, its boxes cut at the window's
// edges. A box above 50 is ERR_PARAM_OUT_OF_RANGE, and so is 50 (made 51) or a size below 1;
// ERR_IMPROPER_WINDOW, ERR_NO_MEM. The rows are shared out over the process's workers; the result
// does not depend on their number.
[[nodiscard]] int mt_filter_average_near(datamat* m, const windowInfo* w, int box_w, int box_h, int mode, int pad);
// The box pass alone, the same arguments and rules (the border is cut at the window's edges).
[[nodiscard]] int mt_filter_average_near_core(datamat* m, const windowInfo* w, int box_w, int box_h, int mode,
                                              int pad);
