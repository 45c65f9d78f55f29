/*
 * Makes the curve in the caller's record, anchored at the map's mean and peak, after resizing its
 * point array.
 */
#include "cells/slider/slider_afc.h"

#include "cells/cell_makers.h"
#include "core/errors.h"
#include "core/record_alloc.h"

int32_t slider_afc_record(rt::Object* model, const datamat* map, const peakvalInfo& pv, afcInfo* afc) {
  constexpr int32_t kAfcPoints = 2000;
  int err = dm_resize_flt_pnt2_ary(&afc->curve, kAfcPoints, 1);
  if (!err) {
    afc->npoints = kAfcPoints;
    afc->ref_mode = 0;
    afc->ref_level = pv.mean;
    afc->peak_level = pv.peak;
    err = calc_afc_info(map, pv.peak, pv.valley, afc);
  }
  // Both outcomes below give 0, so callers cannot tell a reported failure from missing data.
  if (!err) return 1;
  if (err != ERR_CANT_CALCULATE && err != ERR_NOT_ENOUGH_DATA) report_library_error(model, err);
  return 0;
}
