/*
 * Carries out the parts of a pole-tip run that do not depend on the head's geometry: checking the
 * source, resetting masks and maps, reporting the outcome, fitting the test plane and ending the
 * listening. The free functions keep no state and work on records the caller passes in. The
 * PoleTipRecMap members below them store the converters and build the results under the map,
 * handing out addresses of the map's own fields.
 */
#include "cells/poletip/pole_tip_steps.h"

#include "analysis/surf_info_helpers.h"
#include "cells/cell_makers.h"
#include "cells/poletip/pole_tip_rec_map.h"
#include "cells/poletip/test_ref_tree.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/map/data_window.h"
#include "core/map/matrix_fill.h"
#include "core/record_alloc.h"
#include "core/region/mask_ops.h"
#include "model/cells/param_cell.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/class.h"
#include "units/unit_table.h"

namespace pole_tip {

windowInfo win(int x, int y, int w, int h) { return windowInfo{int16_t(x), int16_t(y), int16_t(w), int16_t(h)}; }

void free_mask(MaskOwner& m) {
  dm_free_mask(&m.m);
  dm_init_mask(&m.m);
}

// The bits are set after the resize has succeeded and before the fill, so a failed resize returns
// with the old bits still in the record.
int clear_mask_to(mask* m, const windowInfo& w, uint8_t bits) {
  if (int err = dm_resize_mask(m, &w, 1)) return err;
  m->bits = bits;
  mt_fill_mask(m, 0);
  return 0;
}

void free_records(std::initializer_list<DataOwner*> maps, MaskOwner* masks, size_t maskCount) {
  for (DataOwner* d : maps) {
    dm_free_data(&d->m);
    dm_init_data(&d->m);
  }
  for (size_t i = 0; i < maskCount; ++i) free_mask(masks[i]);
}

bool source_ready(rt::Object* model, rt::Object* lateral) {
  if (!model) return false;
  model->perform(rt::sel<"requestData">);
  // A model that does not know dataValid counts as having no data, while a converter that does not
  // know allConversionsOk is let through on the next line.
  if (!model->respondsTo(rt::sel<"dataValid">) || model->perform(rt::sel<"dataValid">).integer() == 0) return false;
  return !(lateral && lateral->respondsTo(rt::sel<"allConversionsOk">) &&
           lateral->perform(rt::sel<"allConversionsOk">).integer() == 0);
}

bool run_failed(rt::Object* model, int message, int err) {
  // The message takes precedence: when both are set, the library error is not reported as well.
  if (message) report_message(model, message);
  else if (err) report_library_error(model, err);
  return message || err;
}

bool offsets_changed(rt::Object* model, rt::Object* sender, rt::Sel aspect) {
  return sender && model && sender == model &&
         (aspect == rt::sel<"testRegionOffset"> || aspect == rt::sel<"refRegionOffset"> ||
          aspect == rt::sel<"poleRegionOffset">);
}

void let_go(rt::Object* cell, ParamCell* const* params, size_t count, rt::Object* model) {
  for (size_t i = 0; i < count; ++i)
    if (params[i]) params[i]->removeDependent(cell);
  if (model) model->removeDependent(cell);
}

double radius_of_curvature(rt::Object* height, double pixel, double y2) {
  const double p = convert_units(height, pixel, kUnitMeters, kUnitQuors);
  return y2 != 0 ? -p * p / (2 * y2) : 0;
}

int test_plane(const datamat* all, const datamat* test, windowInfo* allWindow, windowInfo* testWindow,
               surfInfo* testPlane, surfInfo* refPlane, uint32_t extent) {
  if (mt_find_data_window(all, nullptr, allWindow)) *allWindow = windowInfo{};
  if (mt_find_data_window(test, nullptr, testWindow)) *testWindow = windowInfo{};
  double rms = 0;
  *testPlane = surfInfo{};
  // A failed window search above leaves an empty window, which is caught here before the fit is
  // tried.
  const int err = testWindow->width <= 0 || testWindow->height <= 0
                      ? ERR_NOT_ENOUGH_DATA
                      : fi_fit_poly_surf(test, testWindow, 1, testPlane, &rms);
  // The low 16 bits of the extent are the height, so 480 rows give 479. Both planes are flipped in
  // place even after a failed fit, so calling this twice on one refPlane would flip it twice.
  const int flipRow = int(extent & 0xFFFF) - 1;
  surf_info_flip_y(testPlane, flipRow);
  surf_info_flip_y(refPlane, flipRow);
  return err;
}

}  // namespace pole_tip

// ---- the maps' shared part

const rt::Class* PoleTipRecMap::configClass() { return rt::class_named("DataVwCfg"); }
uint32_t PoleTipRecMap::worldCoordExtent() const { return camera_extent(masterModel()); }
rt::Object* PoleTipRecMap::TR_peakvalDC() const { return peakvalDC(); }

void PoleTipRecMap::start(rt::Object* lateral, rt::Object* height) {
  identSTR("D_POLE_TIP_REC_MAT_1");
  lateral_ = lateral;
  height_ = height;
  angle_ = rt::make<AnUnCvtr>();
  add_save_data_button(this);
}

void PoleTipRecMap::hangTree(rt::Object* model, rt::Object* lateral, rt::Object* height, bool testSize,
                             surfInfo* refFit) {
  const TestRefTree tree(this, model, lateral, height);
  const TestRefTree::Anchors kept =
      tree.results(testSize, &refPointsPct, &testPointsPct, angle_, &refRadCrv, refFit);
  // These two cells are kept because T_peakvalDC and refTiltDC hand them out later.
  testPvDC_ = kept.testPv;
  refTiltDC_ = kept.refTilt;
  tree.plots();
  if (model) model->addDependent(this);
}
