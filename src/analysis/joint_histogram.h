// The joint histogram of the value pairs of two maps.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/result_records.h"

// Two-dimensional histogram of the value pairs of A (rows) and B (columns) over the common window
// into C, whose window (its size) the caller sets. Each point valid in both adds 4096 in all,
// spread bilinearly (in 1/64 steps) over the four cells around its scaled position; cells no point
// reaches stay no data. A map with a peak-to-valley of 0 puts every point in its first row or
// column; points outside a map's peak-valley range are skipped. ERR_WINDOWS_DISJOINT.
[[nodiscard]] int mt_joint_histogram(const datamat* a, const peakvalInfo* pa, const datamat* b, const peakvalInfo* pb,
                       datamat* c);
