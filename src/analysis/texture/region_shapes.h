// Shape measures of the peak and valley regions: length, width, aspect ratio and orientation.
#pragma once

#include "analysis/texture/pv_regions.h"
#include "core/region_list.h"
#include "core/records.h"

// Fills max_ext, min_ext, aspect and angle of each record from the region map and the region
// list of the regions found. ERR_BAD_PARAM for missing arguments or counts that differ.
//
// Stand-in until the shape measures are built: it marks the four measures as having no value.
int pv_region_shapes(const shortmat* map, const regionList* list, pvRegionList* out);
