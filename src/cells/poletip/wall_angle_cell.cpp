/*
 * Splits a processed height map into a raised band and the recessed bands on its two sides, and
 * measures heights, widths and wall angles from them. The base class's process() makes the height
 * map first; analyse() then cuts the three band maps from it and fills the public result fields
 * that createResults() has bound to result rows by address. A change of the depth parameter or a
 * mask edit arrives through updateBecause() and marks the outcome stale. leftValid and rightValid
 * tell whether a side map may be read, and they are cleared before each new analysis.
 */
#include "cells/poletip/wall_angle_cell.h"

#include <cfloat>
#include <cmath>
#include <iterator>

#include "cells/cell_makers.h"
#include "cells/poletip/field_results.h"
#include "core/errors.h"
#include "core/map/matrix_resize.h"
#include "core/record_alloc.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "results/numeric/num_dc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/num_pc.h"
#include "results/unit_converters/unit_codes.h"

TS_CLASS(WallAngMatDC, PhMatDC, TS_DATASET_DESC "@@@@@@@@@@@@@@@@@@@@@@@@@dddIII*i", rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:options:results:plots:", &WallAngMatDC::masterModelOptionsResultsPlots>(),
         TS_OP("absMatPtr", absMatPtr), TS_OP("leftTpcMatPtr", leftTpcMatPtr), TS_OP("rightTpcMatPtr", rightTpcMatPtr),
         TS_OP("leftTpcValid", leftTpcValid), TS_OP("rightTpcValid", rightTpcValid));

namespace {
// Stands for "no value" in the height, width and angle of a side without valid slopes.
constexpr double kWallNone = DBL_MAX;
}  // namespace

WallAngMatDC::WallAngMatDC() {
  dm_init_data(&abs_);
  dm_init_data(&leftTpc_);
  dm_init_data(&rightTpc_);
}
WallAngMatDC::WallAngMatDC(rt::ArchiveInit a) : PhMatDC(a) {
  dm_init_data(&abs_);
  dm_init_data(&leftTpc_);
  dm_init_data(&rightTpc_);
}
// A copy owns no band maps of its own.
WallAngMatDC::WallAngMatDC(const WallAngMatDC& other) : PhMatDC(other) {
  // Only the pointers are copied, so both cells refer to the same depth parameter and attribute.
  // The measured values are not taken over and start at zero.
  depth_ = other.depth_;
  depthA_ = other.depthA_;
  dm_init_data(&abs_);
  dm_init_data(&leftTpc_);
  dm_init_data(&rightTpc_);
}
WallAngMatDC::~WallAngMatDC() {
  dm_free_data(&abs_);
  dm_free_data(&leftTpc_);
  dm_free_data(&rightTpc_);
}

// A subclass passes its own class in cls; null selects this one. The cast relies on cls being this
// class or one derived from it.
WallAngMatDC* WallAngMatDC::masterModelOptionsResultsPlots(const rt::Class* cls, rt::Object* model, uint32_t options,
                                                           uint32_t results, uint32_t plots) {
  auto* c = static_cast<WallAngMatDC*>(
      PhMatDC::masterModelOptionsResultsPlots(cls ? cls : staticClass(), model, options, results, plots));
  if (!c) return nullptr;
  c->labelSTR("All Data")->identSTR("D_WALL_MAT");
  return c;
}

PhMatDC* WallAngMatDC::createParameters() {
  PhMatDC::createParameters();
  rt::Object* height = model_converter(masterModel(), rt::sel<"heightUnitsConverter">);
  depth_ = NumPC::internalUnitsUnitsConverterNew(nullptr, kMetres, height);
  depth_->labelSTR("Depth:")->identSTR("P_DEPTH");
  depth_->number(0);
  // The lower limit keeps a negative depth from reaching the analysis.
  depth_->minNumber(0);
  // Without this link an edit of the depth would not reach updateBecause(); terminate() takes it
  // away again.
  depth_->rt::Object::addDependent(this);
  addParam(depth_);
  return this;
}

// The read-only attribute reports the depth used by the last successful analysis, which can differ
// from the parameter while an edit is waiting to be processed.
PhMatDC* WallAngMatDC::createAttributes() {
  PhMatDC::createAttributes();
  rt::Object* height = model_converter(masterModel(), rt::sel<"heightUnitsConverter">);
  depthA_ = NumPC::internalUnitsUnitsConverterNew(nullptr, kMetres, height);
  depthA_->labelSTR("Depth:")->identSTR("A_DEPTH");
  depthA_->readOnly(1);
  addAttrib(depthA_);
  return this;
}

PhMatDC* WallAngMatDC::createResults() {
  rt::Object* model = masterModel();
  // Each row keeps the address of a member, so analyse() only has to assign the fields. Values
  // stay in counts, pixels and radians, and the model's converters turn them into display units.
  const FieldResult rows[] = {
      {"D_TPC_AVG_HT", "TPC AvgHt", kCounts, rt::sel<"heightUnitsConverter">, &tpcHeight},
      {"D_LEFT_TPC_AVG_HT", "Left TPC AvgHt", kCounts, rt::sel<"heightUnitsConverter">, &leftHeight},
      {"D_RIGHT_TPC_AVG_HT", "Right TPC AvgHt", kCounts, rt::sel<"heightUnitsConverter">, &rightHeight},
      {"D_ABS_WIDTH", "ABS Width", kPixels, rt::sel<"lateralUnitsConverter">, &absWidth},
      {"D_LEFT_TPC_WIDTH", "Left TPC Width", kPixels, rt::sel<"lateralUnitsConverter">, &leftWidth},
      {"D_RIGHT_TPC_WIDTH", "Right TPC Width", kPixels, rt::sel<"lateralUnitsConverter">, &rightWidth},
      {"D_LEFT_WALL_ANG", "Left Wall Angle", kRadians, rt::sel<"angleUnitsConverter">, &leftAngle},
      {"D_RIGHT_WALL_ANG", "Right Wall Angle", kRadians, rt::sel<"angleUnitsConverter">, &rightAngle},
  };
  add_field_results(this, model, rows, int(std::size(rows)), 9, 2);
  return PhMatDC::createResults();
}

void WallAngMatDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  PhMatDC::updateBecause(sender, aspect);
  if (aspect != rt::sel<"changed"> || !sender) return;
  // A new depth only marks the data stale; unlike a mask edit below, it does not request new data
  // here.
  if (sender == depth_) setDataStale(1);
  // A mask edit leaves this map, and the band maps and profiles drawn from it, to be worked out
  // again.
  rt::Object* model = masterModel();
  rt::Object* editor =
      model && model->respondsTo(rt::sel<"maskEditor">) ? model->perform(rt::sel<"maskEditor">).obj() : nullptr;
  if (editor && sender == editor) {
    dataNeeded(1);
    setDataStaleAll(1);
  }
}

DataCell* WallAngMatDC::reset(int32_t flags) {
  if (!active()) return this;
  PhMatDC::reset(flags);
  leftValid = rightValid = 0;
  return this;
}

DataCell* WallAngMatDC::clear() {
  PhMatDC::clear();
  dm_free_data(&abs_);
  return this;
}

void WallAngMatDC::terminate() {
  dm_free_data(&abs_);
  dm_free_data(&leftTpc_);
  dm_free_data(&rightTpc_);
  if (depth_) depth_->removeDependent(this);
  PhMatDC::terminate();
}

DataCell* WallAngMatDC::process() {
  PhMatDC::process();
  if (!dataValid() || userAbortFlag) return this;
  // The base class has just declared the height map valid. That is withdrawn until the bands are
  // measured too, so a failing analysis leaves the cell invalid and still stale.
  setDataValid(0);
  leftValid = rightValid = 0;
  if (int err = analyse()) {
    report_library_error(masterModel(), err);
    return this;
  }
  setDataValid(1);
  setDataStale(0);
  return this;
}

int WallAngMatDC::analyse() {
  datamat* m = datamatPtr();
  const windowInfo w = m->window;
  for (datamat* d : {&abs_, &leftTpc_, &rightTpc_})
    if (int err = dm_resize_data(d, &w, 1)) return err;
  // Only the low 16 bits of the extent are used, read as a signed number: 480 gives scale 2, while
  // 300 gives scale 1.
  const int16_t rows = int16_t(worldCoordExtent() & 0xFFFF);
  const int scale = rows > 300 ? 2 : 1;
  // The fraction is dropped, so 12.9 counts become 12.
  const int32_t depth = int32_t(depth_->numberInUnits(kCounts));
  int32_t flags = -1;
  double tpc = 0;
  wallAngInfo left, right;
  if (int err = rw_wall_angle(m, &abs_, &leftTpc_, &rightTpc_, depth, &flags, scale, &absWidth, &tpc, &left, &right))
    return err;
  // The sign is turned here and for both sides below, so an analysis value of 40 is reported as
  // -40.
  tpcHeight = -tpc;
  if (int err = mt_shrink_to_data(&abs_)) return err;
  // Bit 0 of flags stands for the left map and bit 1 for the right; a map whose bit is clear is
  // not shrunk.
  if (flags & 1)
    if (int err = mt_shrink_to_data(&leftTpc_)) return err;
  if (flags & 2)
    if (int err = mt_shrink_to_data(&rightTpc_)) return err;
  if (int err = pv_peakval(m, &m->window, peakvalInfoPtr())) return err;
  rt::Object* model = masterModel();
  rt::Object* height = model_converter(model, rt::sel<"heightUnitsConverter">);
  const double res = model && model->respondsTo(rt::sel<"lateralRes">) ? model->perform(rt::sel<"lateralRes">).dbl() : 0;
  struct Side {
    const wallAngInfo& rec;
    double *h, *w, *a;
  };
  for (const Side& s : {Side{left, &leftHeight, &leftWidth, &leftAngle}, Side{right, &rightHeight, &rightWidth, &rightAngle}}) {
    // A side without a valid slope gets the no-value mark in all three fields, so nothing from an
    // earlier run remains.
    if (s.rec.valid_slopes < 1) {
      *s.h = *s.w = *s.a = kWallNone;
      continue;
    }
    *s.h = -double(s.rec.tpc_height);
    *s.w = s.rec.mean_width;
    // The slope is brought to metres before it is set against the lateral resolution. A converted
    // slope equal to the resolution gives pi/4, or 45 degrees; with a resolution of 0 a positive
    // slope gives pi/2.
    const double slope = height ? height->perform(rt::sel<"convert:from:to:">, double(s.rec.mean_slope), kCounts, kMetres).dbl()
                                : double(s.rec.mean_slope);
    *s.a = std::atan2(slope, res);
  }
  depthA_->number(depth_->number());
  // These follow the map bits, not the slope count, so a side can have a readable map while its
  // values are marked as missing.
  leftValid = (flags & 1) ? 1 : 0;
  rightValid = (flags & 2) ? 1 : 0;
  return NO_ERROR;
}
