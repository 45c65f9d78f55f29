// Restricting data to a window: the record keeps its window and storage, and every point outside
// the given window loses its data. A window equal to the record's (for a frame queue, to its
// stored window) changes nothing and answers 0; a window that is not strictly inside it is
// ERR_IMPROPER_WINDOW. A frame or bucket count of 0 means all of them; a count below 0 or above the
// record's is ERR_PARAM_OUT_OF_RANGE. Nothing is written unless every check passes.
#pragma once
#include <cstdint>

#include "core/records.h"

// Points outside the window become the no-data value.
[[nodiscard]] int mt_crop_data(datamat* m, const windowInfo* w);
// In frames 0 .. frames-1, pixels outside the window become 0xFFFF.
[[nodiscard]] int mt_crop_ac(acmat* m, const windowInfo* w, int frames);
// In buckets 0 .. buckets-1, pixels of the stored window outside the given one become
// 2^elem_res - 1 (ERR_BAD_PARAM when elem_res is below 1). Byte buckets go to the 8-bit form,
// wider ones to the 16-bit form.
[[nodiscard]] int mt_crop_fbmat(fbmat* m, const windowInfo* w, int buckets);
[[nodiscard]] int mt_crop_fbmat8(fbmat* m, const windowInfo* w, int buckets);
[[nodiscard]] int mt_crop_fbmat16(fbmat* m, const windowInfo* w, int buckets);

// A frame or bucket count as asked (0 for all of them) against the record's count: the count
// to use, or -1 for one below 0 or above the record's.
inline int mt_count_or_all(int asked, int held) {
  if (asked < 0 || asked > held) return -1;
  return asked == 0 ? held : asked;
}
