// The material-ratio curve the slider map cells offer their bearing-ratio plots: 2000 points of
// the cell's map between its peak and valley.
#pragma once
#include <cstdint>

#include "analysis/texture/statistics/material_ratio.h"
#include "core/records.h"
#include "core/result_records.h"

namespace rt {
class Object;
}

// 1 when the curve was made. Too little data for a curve is nothing to report; any other failure
// goes to the application and stops the update pass.
int32_t slider_afc_record(rt::Object* model, const datamat* map, const peakvalInfo& pv, afcInfo* afc);
