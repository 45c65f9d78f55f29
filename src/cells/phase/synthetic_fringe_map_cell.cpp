/*
 * Turns a phase map into a picture of interference fringes and lets the user save it as an
 * intensity frame. The base class produces the phase map first; its best-fit plane is then removed
 * and the heights are overwritten in place with intensities from 0 to 65534. Four settings shape
 * the fringes, and changing one marks the data stale. Saving reads the finished intensities, so it
 * needs a valid, processed cell.
 */
#include "cells/phase/synthetic_fringe_map_cell.h"

#include <cmath>
#include <numbers>

#include "cells/cell_makers.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/record_alloc.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/str.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"

TS_CLASS(SynthFrMatDC, PhMatDC, TS_DATASET_DESC "@@@@@@@@@@@@@@@@@@@@@@@@@dddIII*i@@@@", rt::Archivable::yes,
         TS_FIELDS(scale_, tilt_, direction_, narrow_), TS_FACTORY("masterModel:", masterModelNew),
         TS_OP("saveData", saveData), TS_OP("saveDataTo:", saveDataTo));

namespace {
constexpr int32_t kMsgNoDataToSave = 794;
// One above the highest intensity, 0xFFFE, so a missing pixel can never be mistaken for the
// brightest one.
constexpr uint16_t kAcNoData = 0xFFFF;
constexpr uint16_t kFrameRange = 0xFFFE;

NumPC* new_setting(const char* ident, const char* label, double value, int32_t width, int32_t prec) {
  auto* n = rt::make<NumPC>();
  n->identSTR(ident)->labelSTR(label);
  n->defaultWidth(width)->defaultPrec(prec);
  n->number(value);
  return n;
}
}  // namespace

SynthFrMatDC* SynthFrMatDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  auto* c = static_cast<SynthFrMatDC*>(
      PhMatDC::masterModelOptionsResultsPlots(cls ? cls : staticClass(), model, 0, 0, 1));
  if (!c) return nullptr;
  c->labelSTR("Synthetic Fringe Map")->identSTR("D_SYNTH_FR_MAT");
  return c;
}

PhMatDC* SynthFrMatDC::createActuators() {
  auto* save = rt::make<ActPC>();
  save->labelSTR("Save Data")->identSTR("B_SAVE_DATA");
  save->client(this)->actionSelector(rt::sel<"saveData">);
  addActuator(save);
  // The base class adds its own actuators after the save button.
  return PhMatDC::createActuators();
}

PhMatDC* SynthFrMatDC::createParameters() {
  scale_ = new_setting("P_SCALE", "Scale: ", 1.0, 7, 3);
  // A scale of 0 removes height from the phase and leaves only the tilt fringes.
  scale_->minNumber(0);
  tilt_ = new_setting("P_TLT_FR", "Tilt Fringes: ", 0.0, 4, 0);
  tilt_->minNumber(0);
  // No minimum is set here, unlike for scale and tilt, since a negative angle is meaningful.
  direction_ = new_setting("P_TLT_DIR", "Tilt Direction: ", 0.0, 3, 0);
  narrow_ = new_bool("P_NARROW", "Narrow:");
  narrow_->state(0);
  // The casts give the braced list a single element type, without which the loop would not
  // compile.
  for (ParamCell* p : {static_cast<ParamCell*>(scale_), static_cast<ParamCell*>(tilt_),
                       static_cast<ParamCell*>(direction_), static_cast<ParamCell*>(narrow_)}) {
    p->rt::Object::addDependent(this);
    addParam(p);
  }
  return PhMatDC::createParameters();
}

// Replaces heights with intensities in the same matrix, so it must run only once on a given set of
// heights.
void SynthFrMatDC::drawFringes(datamat* m, double scale, double tilt, double direction, int32_t countsPerFringe,
                               bool narrow) {
  // Converts degrees to radians and flips the sign, so at 90 degrees the phase falls as the row
  // index grows.
  const double theta = -(direction / 57.2957795131);
  // Tilt counts fringes across the full window: 3 at direction 0 gives kx = 3 and ky = 0, three
  // cycles from left to right.
  const double kx = tilt * std::cos(theta), ky = tilt * std::sin(theta);
  const int32_t w = m->window.width, h = m->window.height;
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  for (int32_t i = 0; i < h; ++i) {
    const float v = static_cast<float>(i) / fh;
    int32_t* row = m->matrix + static_cast<int64_t>(i) * w;
    for (int32_t j = 0; j < w; ++j) {
      // Missing pixels keep their no-data value, which saveDataTo later tests for.
      if (!dm_valid(row[j])) continue;
      const float u = static_cast<float>(j) / fw;
      // At scale 1 and no tilt, countsPerFringe of height makes one cycle. With 4096, a height of
      // 1024 is a quarter cycle, the sine is 1 and the pixel gets 65534.
      const double phase = 2.0 * std::numbers::pi * (kx * u + ky * v + scale * row[j] / countsPerFringe);
      double g = (std::sin(phase) + 1.0) / 2.0;
      // Leaves thin dark lines on a bright field: only where the sine reaches 0.9, about a seventh
      // of each cycle, is the pixel dark.
      if (narrow) g = g < 0.95 ? 1.0 : 0.0;
      row[j] = static_cast<int32_t>(65534.0 * g);
    }
  }
}

DataCell* SynthFrMatDC::process() {
  PhMatDC::process();
  if (!dataValid() || userAbortFlag) return this;
  // Validity is withdrawn while the matrix is rewritten, so a failure midway does not leave
  // altered data marked valid.
  setDataValid(0);
  datamat* m = datamatPtr();
  surfInfo plane{};
  // Removing the fitted plane first means the overall tilt seen in the fringes comes from the tilt
  // settings.
  int err = fi_fit_poly_surf(m, &m->window, FIT_PLANE, &plane, nullptr);
  if (!err) err = mt_subtract_fit(m, &m->window, &plane, kNoData, kNoData);
  if (!err) {
    rt::Object* app = masterModel();
    const int64_t res =
        app && app->respondsTo(rt::sel<"quorPhaseRes">) ? app->perform(rt::sel<"quorPhaseRes">).integer() : 0;
    // Code 0, any other code, or a model that does not answer all give 4096 counts per fringe.
    const int32_t counts = res == 2 ? 131072 : res == 1 ? 32768 : 4096;
    drawFringes(m, scale_->number(), tilt_->number(), direction_->number(), counts, narrow_->state() != 0);
    // The matrix now holds intensities, so the peak-valley record has to be worked out afresh.
    err = pv_peakval(m, &m->window, peakvalInfoPtr());
  }
  // The comma operator reports the error first and then returns this, with the cell still invalid.
  if (err) return report_library_error(masterModel(), err), this;
  setDataValid(1);
  setDataStale(0);
  return this;
}

void SynthFrMatDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  PhMatDC::updateBecause(sender, aspect);
  // The null test keeps a null sender from matching a setting that has not been created yet.
  if (sender && aspect == rt::sel<"changed"> &&
      (sender == scale_ || sender == tilt_ || sender == direction_ || sender == narrow_))
    setDataStale(1);
}

void SynthFrMatDC::terminate() {
  for (ParamCell* p : {static_cast<ParamCell*>(scale_), static_cast<ParamCell*>(tilt_),
                       static_cast<ParamCell*>(direction_), static_cast<ParamCell*>(narrow_)})
    if (p) p->removeDependent(this);
  PhMatDC::terminate();
}

SynthFrMatDC* SynthFrMatDC::saveData() {
  // The selector names the method below, which does the writing once it has a path.
  saveDataOfType(2, rt::sel<"saveDataTo:">);
  return this;
}

// Returns a message when there is nothing to save or the frame cannot be sized; otherwise passes
// on whatever the record writer returns.
rt::CharString* SynthFrMatDC::saveDataTo(const char* path) {
  if (!dataValid() || userAbortFlag) return rt::make<rt::CharString>(messageText(kMsgNoDataToSave));
  const datamat* m = datamatPtr();
  acmat frame;
  dm_init_ac(&frame);
  if (int err = dm_resize_ac(&frame, &m->window, 1, 0)) return rt::make<rt::CharString>(errorNumToText(err));
  frame.range = kFrameRange;
  // Widened before multiplying so a large window does not overflow 32 bits.
  const int64_t n = static_cast<int64_t>(m->window.width) * m->window.height;
  for (int64_t k = 0; k < n; ++k)
    frame.matrix[k] = !dm_valid(m->matrix[k]) ? kAcNoData : static_cast<uint16_t>(m->matrix[k]);
  rt::Object* app = masterModel();
  // Attributes are optional: a null pointer is passed on when the model is absent or does not
  // supply them.
  auto* attr = app && app->respondsTo(rt::sel<"dfattrPtr">) ? static_cast<dfAttr*>(app->perform(rt::sel<"dfattrPtr">).ptr())
                                                            : nullptr;
  // The result is held so that the frame outlives the write and is freed before returning.
  rt::CharString* why = saveDataToRecords(path, attr, &frame, nullptr, 0);
  dm_free_ac(&frame);
  return why;
}
