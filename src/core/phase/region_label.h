// Internal to the library: labelling the connected regions of a region map prepared by the
// caller, so that region finders need no map of values (the phase connection stand-in, the region
// search, the hole filler).
#pragma once
#include <cstdint>

#include "core/phase/region_list.h"

namespace region_label {

// Marks a point that belongs to some region and is not yet labelled.
constexpr int16_t kMember = -32767;

// `ids` holds kMember at the points to label and kNoRegion elsewhere. Grows 4-connected regions
// seeded in scan order, numbered from 0; a region outside the area limits of `p` is cleared back to
// kNoRegion and its id reused; growth stops when one region covers the whole window. The kept
// regions are ordered as `p` asks (reference mask, by size or by distance) and stored in the list
// (when given) with boxes in camera pixels. ERR_TOO_MANY_REGIONS, ERR_NO_MEM.
[[nodiscard]] int label(shortmat* ids, const connectParms& p, regionList* list);

}  // namespace region_label
