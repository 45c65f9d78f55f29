// Applying masks and validity to maps, acquired frames and frame queues. Unless said otherwise an
// operation works on the overlap of the two records' windows (ERR_WINDOWS_DISJOINT when there is
// none) and changes nothing outside it.
#pragma once
#include <cstdint>

#include "core/records.h"

// m = no data where the mask pixel is outside (inside, for the second).
int mt_mask_data(const mask* mk, datamat* m);
int mt_mask_data_inside(const mask* mk, datamat* m);
// dst = no data where ref holds exactly the no-data value (where it does not, for the second).
int mt_invalidate_where_invalid(datamat* dst, const datamat* ref);
int mt_invalidate_where_valid(datamat* dst, const datamat* ref);
// As mt_invalidate_where_valid within the overlap's intersection with the window.
int mt_invalidate_where_valid_window(datamat* dst, const datamat* ref, const windowInfo* w);
// In frames 0 .. frames-1 (0: all), pixels outside the mask become 0xFFFF. A count below 0 or above
// the record's is ERR_PARAM_OUT_OF_RANGE, checked first.
int mt_mask_ac(const mask* mk, acmat* m, int frames);
// In buckets 0 .. buckets-1 (0: all) of the stored window, pixels outside the mask become 255 in
// byte buckets and 2^elem_res - 1 in 16-bit ones. ERR_PARAM_OUT_OF_RANGE for a bad count,
// ERR_BAD_PARAM for elem_res below 1 or another pixel size.
int mt_mask_fbmat(const mask* mk, fbmat* m, int buckets);
// As mt_mask_fbmat for a mask of reduced resolution: mask pixel (x, y) stands for the bin x bin
// block of frame pixels from (x bin, y bin). bin <= 0 is ERR_PARAM_OUT_OF_RANGE.
int mt_mask_fbmat_binned(const mask* mk, int bin, fbmat* m, int buckets);
// Applies the user's mask to a map, with shortcuts for full and rectangular masks; with shrink = 1
// the map is also shrunk to the window of its remaining data. ERR_EMPTY_MASK for a mask with no
// inside pixel (map unchanged), ERR_IMPROPER_MASK when its inside area misses the map; the errors
// of the steps otherwise.
int mt_apply_mask(const mask* mk, datamat* m, uint8_t shrink);
