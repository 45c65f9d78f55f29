/*
 * Builds the parameter, attribute and result cells of a pole tip recession measurement and turns a
 * height map into levelled reference, test, pole and etch data. A change to a parameter, a region
 * offset or the mask editor marks the result stale; process() then reads the settings into a Run,
 * which carries the working values from step to step. Manual mode takes both masks from the editor
 * and levels the map before searching for the poles. The other modes search first, place the test
 * and reference areas around the poles found, and level afterwards. The members map_, masks_ and
 * poleRegion_ are rewritten along the way, so the order of the steps matters.
 */
#include "cells/poletip/ptr_test_ref_cell.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "analysis/box_extremes.h"
#include "analysis/slider/pole_tip_levels.h"
#include "analysis/surf_info_helpers.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/cell_makers.h"
#include "cells/poletip/pole_tip_steps.h"
#include "cells/poletip/test_ref_tree.h"
#include "core/errors.h"
#include "core/fit/outlier_clip.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_window.h"
#include "core/map/map_clone.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_resize.h"
#include "core/map/matrix_trim.h"
#include "core/record_alloc.h"
#include "core/region/mask_apply.h"
#include "core/region/mask_ops.h"
#include "core/region/region_ops.h"
#include "core/window.h"
#include "model/startup/startup_options.h"
#include "results/numeric/num_dc.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "units/unit_table.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"

TS_CLASS(PoleTipRecMat1DC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:",
                        &PoleTipRecMat1DC::masterModelConverters>(),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("TR_datamatPtr", TR_datamatPtr),
         TS_OP("T_datamatPtr", T_datamatPtr), TS_OP("etch_datamatPtr", etch_datamatPtr),
         TS_OP("etchDataValid", etchDataValid), TS_OP("p1_datamatPtr", p1_datamatPtr),
         TS_OP("p2_datamatPtr", p2_datamatPtr), TS_OP("p3_datamatPtr", p3_datamatPtr),
         TS_OP("TR_peakvalInfoPtr", TR_peakvalInfoPtr), TS_OP("T_peakvalInfoPtr", T_peakvalInfoPtr),
         TS_OP("TR_peakvalDC", TR_peakvalDC), TS_OP("T_peakvalDC", T_peakvalDC), TS_OP("refTiltDC", refTiltDC),
         TS_OP("TR_windowInfoPtr", TR_windowInfoPtr), TS_OP("windowInfoPtr", windowInfoPtr),
         TS_OP("R_plnSurfInfoPtr", R_plnSurfInfoPtr), TS_OP("plnSurfInfoPtr", plnSurfInfoPtr),
         TS_OP("poleRegionWindow", poleRegionWindow), TS_OP("etchRegionWindow", etchRegionWindow),
         TS_OP("maskModeDefinedWindow", maskModeDefinedWindow), TS_OP("testMask", testMask),
         TS_OP("referenceMask", referenceMask), TS_OP("poleTipMaskAll", poleTipMaskAll),
         TS_OP("poleTipMask1", poleTipMask1), TS_OP("poleTipMask2", poleTipMask2),
         TS_OP("poleTipMask3", poleTipMask3), TS_OP("maskMode", maskMode), TS_OP("numberPoles", numberPoles),
         TS_OP("nominalEtchWidth", nominalEtchWidth), TS_OP("nomP1Width", nomP1Width),
         TS_OP("poleTipRegionSizeX", poleTipRegionSizeX), TS_OP("poleTipRegionSizeY", poleTipRegionSizeY));

namespace {
using P = PoleTipRecMat1DC;

// The unit and the converter are passed on together or not at all: without metres the cell holds a
// bare number and linear is ignored, which is why plain counts may pass null for it.
NumPC* number_cell(const char* ident, const char* label, rt::Object* linear, bool metres) {
  auto* n = NumPC::internalUnitsUnitsConverterNew(nullptr, metres ? kUnitMeters : 0, metres ? linear : nullptr);
  n->identSTR(ident)->labelSTR(label);
  return n;
}

SelPC* sel_cell(const char* ident, const char* label, SelPC::Entries e, bool dropDown = true) {
  SelPC* s = SelPC::withEntries(ident, label, e);
  if (!dropDown) s->dropDownMenu(0);
  return s;
}

// The casts are unchecked, so the index used must belong to a slot that masterModelConverters
// filled with a cell of that kind.
NumPC* num(ParamCell* p) { return static_cast<NumPC*>(p); }
SelPC* sel(ParamCell* p) { return static_cast<SelPC*>(p); }


// The destination first takes the window and bits of the source, so its earlier shape and contents
// don't matter.
int copy_mask(const mask* src, mask* dst) {
  if (int err = pole_tip::clear_mask_to(dst, src->window, src->bits)) return err;
  return mt_copy_mask(src, dst);
}

// The map takes the window, no data everywhere, then the source's points there.
int refill(const datamat* src, const windowInfo& w, datamat* dst) {
  if (int err = dm_resize_data(dst, &w, 1)) return err;
  mt_fill(dst, kNoData);
  windowInfo cut{};
  // A window that misses the source is not an error: the call returns 0 with a map of the asked
  // size that holds no data at all. Callers that need points must check for them.
  if (wn_intersect(&w, &src->window, &cut) != 0) return 0;
  return mt_copy_window(src, &cut, dst, &cut);
}

bool empty(const windowInfo& w) { return w.width <= 0 || w.height <= 0; }

// The intersection, or an empty window when the two do not meet.
windowInfo meet(const windowInfo& a, const windowInfo& b) {
  windowInfo out{};
  // On a miss the result is a fresh zeroed window rather than whatever was left in out, so callers
  // can rely on empty() to detect it.
  if (wn_intersect(&a, &b, &out) != 0) return windowInfo{};
  return out;
}

// A message of the message table ends the run under this number.
struct Stop {
  int number;
};

}  // namespace

// The working values of one run.
struct PoleTipRecMat1DC::Run {
  // Set by TS_STOP to a message table number, while runAll itself then returns -1. Library
  // failures travel in the return value instead and leave this at 0.
  int message = 0;
  // Status of the test plane fit alone. It is kept apart from the return value because it must not
  // discard the maps.
  int error = 0;
  const datamat* input = nullptr;
  double pixel = 0;
  int trim = 0, trimMode = 0, mode = 0, refFrom = 0, surface = 0, spikes = 0;
  double spikeHt = 3, deletePct = 0, sep12 = 0, sep23 = 0, sigma = 0;
  int refDistance = 0, refLength = 0;
  int poleType = 1, search = 0, X = 0, Y = 0;
  int topGap = 0, bottomGap = 0, topHeight = 0, bottomHeight = 0, definedWidth = 0;
  // A third of the pole region's area in pixels, rounded down: a region of 30 by 20 gives 200.
  int minBox = 0;
  double intensCutoff = 0, phaseCutoff = 0, reject = -1;
  int poles = 2, p1Width = 0;
  // poleDiff is what pole pixels still need after the test offset has been added to the whole test
  // area.
  int32_t testOffset = 0, refOffset = 0, poleOffset = 0, poleDiff = 0;
  windowInfo dataWindow{}, testWindow{}, refWindow{}, found{};
  bool applyTest = false, applyRef = false;
  int32_t testCount = 0, refCount = 0;
  allSurfInfo refFits{};
  surfInfo piston{}, sphere{}, cylinder{};
  // Borrowed, never freed here: it points either to map_ or to the matrix of the intensity cell.
  // When it is map_, refilling map_ also changes what later searches read.
  const datamat* searchMap = nullptr;
  uint8_t negate = 0;
  int passes = 1;
  int32_t level = 0;
  // Row bands of the single poles in map coordinates. They mean something only while separated is
  // true.
  windowInfo poleWin[3]{};
  bool separated = false;
  MaskOwner rejectView;
};

// Creates the cell through the base class, then its parameters, its read-only attributes and
// finally the result tree. Returns null if the base class yields no cell. A null cls stands for
// this class.
PoleTipRecMat1DC* PoleTipRecMat1DC::masterModelConverters(const rt::Class* cls, rt::Object* model,
                                                          rt::Object* lateral, rt::Object* linear,
                                                          rt::Object* height) {
  auto* c = static_cast<PoleTipRecMat1DC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->start(lateral, height);

  auto metres = [&](const char* ident, const char* label, double hi) {
    NumPC* n = number_cell(ident, label, linear, true);
    n->minNumber(0);
    // NaN means no upper limit, as used for the two nominal widths.
    if (!std::isnan(hi)) n->maxNumber(hi);
    n->number(0);
    return n;
  };
  auto plain = [&](const char* ident, const char* label, double value, double lo, double hi, int width, int prec) {
    NumPC* n = number_cell(ident, label, nullptr, false);
    // NaN leaves a limit unset, and a width of 0 keeps the cell's own default. The value is set
    // last, once the limits are in place.
    if (!std::isnan(lo)) n->minNumber(lo);
    if (!std::isnan(hi)) n->maxNumber(hi);
    if (width) n->defaultWidth(width);
    n->defaultPrec(prec);
    n->number(value);
    return n;
  };
  const double none = NAN;
  ParamCell** p = c->params;
  p[kMaskMode] = sel_cell("P_MASK_MODE", "Mask Mode:", {{0, "Manual"}, {1, "Automatic"}, {2, "Defined"}});
  sel(p[kMaskMode])->selectionKey(0);
  p[kRefFrom] = sel_cell("P_REF_FROM", "Reference Mask From:", {{0, "Test Mask"}, {1, "Pole Tips"}}, false);
  sel(p[kRefFrom])->selectionKey(0);
  p[kRefDistance] = metres("P_REF_MASK_DISTANCE", "Reference Mask Distance:", 1);
  p[kRefLength] = metres("P_REF_MASK_LENGTH", "Reference Mask Length:", 1);
  p[kTopGap] = metres("P_TOP_REC_GAP", "Top Recession Gap:", 1);
  p[kTopHeight] = metres("P_TOP_REC_HEIGHT", "Top Recession Height:", 1);
  p[kBottomGap] = metres("P_BOTTOM_REC_GAP", "Bottom Recession Gap:", 1);
  p[kBottomHeight] = metres("P_BOTTOM_REC_Height", "Bottom Recession Height:", 1);
  p[kDefinedWidth] = metres("P_RECESSION_AREA_WIDTH", "Defined Test Width:", 1);
  p[kTrim] = plain("P_TRIM_CNT", "Trim:", 0, 0, none, 0, 0);
  p[kTrimMode] = sel_cell("P_TRIM_MODE", "Trim Mode:", {{0, "All"}, {1, "Outside"}}, false);
  sel(p[kTrimMode])->selectionKey(0);
  p[kRemove] = SurfSelPC::newCell(nullptr);
  p[kRemove]->identSTR("P_REM_SURF_TYPE")->labelSTR("Remove:");
  sel(p[kRemove])->selectionKey(0);
  p[kPoleType] = sel_cell("P_POLE_TYPE", "Pole Type:", {{1, "Inductive"}, {2, "MR"}}, false);
  sel(p[kPoleType])->selectionKey(1);
  // The keys do not follow the labels: "Phase Data 1" has key 2 and searches in one pass, "Phase
  // Data 2" has key 1 and searches in two. searchPoles depends on these keys.
  p[kSearch] = sel_cell("P_POLE_TIP_SEARCH", "Pole Tip Search:",
                        {{0, "Intensity Data"}, {2, "Phase Data 1"}, {1, "Phase Data 2"}});
  sel(p[kSearch])->selectionKey(0);
  p[kEtchWidth] = metres("P_NOM_ETCH_WIDTH", "Nominal Etch Width:", none);
  p[kP1Width] = metres("P_NOM_P1_WIDTH", "Nominal P1 Width:", none);
  p[kRegionX] = metres("P_POLE_TIP_REGION_SIZE_X", "Pole Tip Region Size X:", 1);
  p[kRegionY] = metres("P_POLE_TIP_REGION_SIZE_Y", "Pole Tip Region Size Y:", 1);
  p[kIntensCutoff] = plain("P_POLE_TIP_INTENS_CUTOFF", "Pole Tip Intensity Cutoff:", 0, 0, none, 5, 0);
  p[kPhaseCutoff] = number_cell("P_POLE_TIP_PHASE_CUTOFF", "Pole Tip Phase Cutoff:", linear, true);
  // The phase cutoff has an upper limit of 0 and no lower one, so the level derived from it is
  // zero or negative.
  num(p[kPhaseCutoff])->maxNumber(0)->number(0);
  p[kEtchCutoff] = number_cell("P_ETCH_AREA_PHASE_CUTOFF", "Etch Area Phase Cutoff:", linear, true);
  num(p[kEtchCutoff])->number(0);
  // The default of -1 switches rejection off, since runAll rejects only for values of 0 and above.
  // For that reason the cell has no lower limit.
  p[kReject] = plain("P_POLE_TIP_REJECT", "Pole Tip Reject:", -1, none, none, 4, 1);
  p[kPoles] = sel_cell("P_NUMBER_POLES", "Number of Poles:", {{2, " 2 "}, {3, " 3 "}, {1, " 1 "}});
  sel(p[kPoles])->selectionKey(2);
  p[kSep12] = plain("P_P1_P2_SEP_PCT", "P1/P2 Separation (%):", 0, 0, 99, 4, 0);
  p[kSep23] = plain("P_P2_P3_SEP_PCT", "P2/P3 Separation (%):", 0, 0, 99, 4, 0);
  p[kDeletePct] = plain("P_SZ_DEL_PCT", "Pole Tip Delete (%):", 0, 0, 100, 4, 0);
  p[kSpikes] = new_bool("P_SPIKES", "Remove Spikes:");
  static_cast<BoolPC*>(p[kSpikes])->state(0);
  p[kSpikeHt] = plain("P_SPIKE_HT", "Spike Height(xRMS):", 3, 0, none, 5, 2);
  p[kSigma] = plain("P_SIGMA_FILTER", "Sigma Filter ABS:", 0, 0, 6, 0, 1);
  // Added in the order the parameter menu lists them.
  for (Param k : {kMaskMode, kRefFrom, kRefDistance, kRefLength, kTopGap, kTopHeight, kBottomGap, kBottomHeight,
                  kDefinedWidth, kTrim, kTrimMode, kRemove, kPoleType, kSearch, kEtchWidth, kP1Width, kRegionX,
                  kRegionY, kIntensCutoff, kPhaseCutoff, kEtchCutoff, kReject, kPoles, kSep12, kSep23, kDeletePct,
                  kSpikes, kSpikeHt, kSigma}) {
    // Registering the cell as a dependent is what brings parameter changes to updateBecause. A
    // parameter left out of this list would neither appear in the menu nor make the result stale.
    p[k]->rt::Object::addDependent(c);
    c->addParam(p[k]);
  }

  ParamCell** a = c->attribs;
  auto attrib = [&](const char* ident, const char* label, bool metresUnit, int width, int prec) {
    NumPC* n = number_cell(ident, label, linear, metresUnit);
    if (width) n->defaultWidth(width);
    if (!metresUnit) n->defaultPrec(prec);
    return n;
  };
  // Shown as the bare key, so 0, 1 or 2 stands for manual, automatic or defined.
  a[aMaskMode] = attrib("A_MASK_MODE", "Mask Mode:", false, 0, 0);
  a[aTrim] = attrib("A_TRIM_CNT", "Trimmed:", false, 0, 0);
  a[aTrimMode] = sel_cell("A_TRIM_MODE", "Trim Mode:", {{0, "All"}, {1, "Outside"}});
  a[aRemove] = SurfSelPC::newCell(nullptr);
  a[aRemove]->identSTR("A_REM_SURF_TYPE")->labelSTR("Removed:");
  a[aPoleType] = sel_cell("A_POLE_TYPE", "Pole Type:", {{1, "Inductive"}, {2, "MR"}});
  a[aSearch] = sel_cell("A_POLE_TIP_SEARCH", "Pole Tip Search:",
                        {{0, "Intensity Data"}, {2, "Phase Data 1"}, {1, "Phase Data 2"}});
  a[aEtchWidth] = attrib("A_NOM_ETCH_WIDTH", "Nominal Etch Width:", true, 0, 0);
  a[aRegionX] = attrib("A_POLE_TIP_REGION_SIZE_X", "Pole Tip Region Size X:", true, 0, 0);
  a[aRegionY] = attrib("A_POLE_TIP_REGION_SIZE_Y", "Pole Tip Region Size Y:", true, 0, 0);
  a[aIntensCutoff] = attrib("A_POLE_TIP_INTENS_CUTOFF", "Pole Tip Intensity Cutoff:", false, 5, 0);
  a[aPhaseCutoff] = attrib("A_POLE_TIP_PHASE_CUTOFF", "Pole Tip Phase Cutoff:", true, 0, 0);
  a[aEtchCutoff] = attrib("A_ETCH_AREA_PHASE_CUTOFF", "Etch Area Phase Cutoff:", true, 0, 0);
  a[aReject] = attrib("A_POLE_TIP_REJECT", "Pole Tip Reject:", false, 4, 1);
  a[aPoles] = sel_cell("A_POLE_TIP_TYPE", "Number of Poles:", {{2, " 2 "}, {3, " 3 "}, {1, " 1 "}});
  a[aSpikes] = new_bool("A_SPIKES", "Spikes Removed:");
  a[aSpikeHt] = attrib("A_SPIKE_HT", "Spike Height(xRMS):", false, 5, 2);
  // The loop runs over the whole array and dereferences each slot, so a new attribute index needs
  // its cell created above.
  for (ParamCell* cell : c->attribs) {
    cell->readOnly(1);
    c->addAttrib(cell);
  }

  // Results and plots.
  c->hangTree(model, lateral, height, true, &c->refPlane_);
  return c;
}

// These accessors read the parameters as they stand now. What the last completed run used is in
// the attributes, and the two differ while the result is stale.
int32_t PoleTipRecMat1DC::maskMode() const { return sel(params[kMaskMode])->selectionKey(); }
int32_t PoleTipRecMat1DC::numberPoles() const { return sel(params[kPoles])->selectionKey(); }
double PoleTipRecMat1DC::nominalEtchWidth() const { return num(params[kEtchWidth])->number(); }
double PoleTipRecMat1DC::nomP1Width() const { return num(params[kP1Width])->number(); }
double PoleTipRecMat1DC::poleTipRegionSizeX() const { return num(params[kRegionX])->number(); }
double PoleTipRecMat1DC::poleTipRegionSizeY() const { return num(params[kRegionY])->number(); }

DataCell* PoleTipRecMat1DC::reset(int32_t flags) {
  MatDC::reset(flags);
  // Only the flag is dropped here; the etch map's memory stays until clear().
  etchValid_ = 0;
  return this;
}

DataCell* PoleTipRecMat1DC::clear() {
  MatDC::clear();
  pole_tip::free_records({&test_, &etch_, &pole_[0], &pole_[1], &pole_[2]}, masks_, std::size(masks_));
  return this;
}

// Marks the data stale and computes nothing. Offset changes are tested before the aspect filter,
// because the helper judges the aspect itself; after that, only "changed" from one of the
// parameters or from the model's mask editor counts.
void PoleTipRecMat1DC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  rt::Object* model = masterModel();
  if (pole_tip::offsets_changed(model, sender, aspect)) {
    setDataStale(1);
    return;
  }
  if (aspect != rt::sel<"changed"> || !sender) return;
  for (ParamCell* p : params)
    if (p == sender) {
      setDataStale(1);
      return;
    }
  rt::Object* editor = model_converter(model, rt::sel<"maskEditor">);
  if (editor && sender == editor) setDataStale(1);
}

// The parameters are released while the master model can still be asked for, and the maps and
// masks are freed before the base class ends the cell.
void PoleTipRecMat1DC::terminate() {
  angle_ = nullptr;
  pole_tip::let_go(this, params, std::size(params), masterModel());
  clear();
  MatDC::terminate();
}

// ---------------------------------------------------------------------------------------------
// Processing

namespace {

// An absent model or an operation it doesn't answer counts as 0. For an offset that means no
// shift, for removeFringes it means switched off.
int32_t app_int(rt::Object* model, rt::Sel op) {
  return model && model->respondsTo(op) ? int32_t(model->perform(op).integer()) : 0;
}

// Status of a mask over its own window: empty, full, rectangular, its bounding window and count.
struct MaskState {
  uint8_t empty = 1, full = 0, rect = 0;
  windowInfo bounds{};
  int32_t count = 0;
};
// The flags decide how a mask is used: empty and full ones stop the run, and a rectangular one is
// fully described by its bounds, so the data needn't be masked pixel by pixel.
MaskState mask_state(const mask* m) {
  MaskState s;
  dataExtent e{};
  mt_mask_status(m, &e, &s.empty, &s.full, &s.rect);
  s.bounds = pole_tip::win(e.x, e.y, e.width, e.height);
  s.count = e.n_points;
  return s;
}

}  // namespace

// Validity is withdrawn first, so that each early return leaves the cell invalid. It is granted
// again only after runAll has finished without a message or an error, and the stale mark is
// cleared at the same point.
DataCell* PoleTipRecMat1DC::process() {
  setDataValid(0);
  etchValid_ = 0;
  rt::Object* model = masterModel();
  if (!pole_tip::source_ready(model, lateral_)) return this;
  Run r;
  const int err = runAll(r);
  if (pole_tip::run_failed(model, r.message, err)) return this;
  setDataValid(1);
  setDataStale(0);
  // A failing test plane fit leaves the maps valid and is reported all the same.
  if (r.error) report_library_error(model, r.error);
  return this;
}

// Needs a Run named r in scope and a function returning int. The -1 only unwinds the callers
// through TS_TRY; the number in r.message tells what happened.
#define TS_STOP(n)   \
  do {               \
    r.message = (n); \
    return -1;       \
  } while (0)
// Returns from the innermost function or lambda, so inside a lambda the caller has to wrap the
// call in TS_TRY again to pass the error on.
#define TS_TRY(call)                   \
  do {                                 \
    if (int e_ = (call)) return e_;    \
  } while (0)

// Reads and checks the settings, copies the masks, finds the poles, splits them, levels the map
// and derives the result maps and figures. Returns 0 on success, -1 after a message, or a library
// error.
int PoleTipRecMat1DC::runAll(Run& r) {
  rt::Object* model = masterModel();
  auto pixels = [&](Param k) {
    // Adding 0.5 before the cast rounds a positive length to the nearest pixel: 4.6 becomes 5 and
    // 0.4 becomes 0. Lengths below half a pixel therefore vanish, which the checks below catch.
    return int(convert_units(lateral_, num(params[k])->number(), kUnitMeters, kPixels) + 0.5);
  };
  r.pixel = model_lateral_res(model);
  r.trim = int(num(params[kTrim])->number());
  r.trimMode = sel(params[kTrimMode])->selectionKey();
  r.mode = sel(params[kMaskMode])->selectionKey();
  r.refFrom = sel(params[kRefFrom])->selectionKey();
  r.surface = sel(params[kRemove])->selectionKey();
  r.spikes = static_cast<BoolPC*>(params[kSpikes])->state();
  r.spikeHt = num(params[kSpikeHt])->number();
  r.deletePct = num(params[kDeletePct])->number();
  r.sep12 = num(params[kSep12])->number();
  r.sep23 = num(params[kSep23])->number();
  r.sigma = num(params[kSigma])->number();
  r.input = static_cast<const datamat*>(
      dataSelector() && model->respondsTo(dataSelector()) ? model->perform(dataSelector()).ptr() : nullptr);
  if (!r.input || !r.input->matrix) return ERR_NOT_ENOUGH_DATA;
  TS_TRY(mt_find_data_window(r.input, nullptr, &r.dataWindow));
  // Manual mode takes its reference area from the editor, so distance and length matter only when
  // the area is built here. The data must be tall enough for both: a distance of 20 and a length
  // of 50 need 70 rows.
  if (r.mode != 0) {
    r.refDistance = pixels(kRefDistance);
    r.refLength = pixels(kRefLength);
    if (r.refDistance < 1 || r.refLength < 1) TS_STOP(366);
    if (r.dataWindow.height < r.refDistance + r.refLength) TS_STOP(997);
  }
  r.poleType = sel(params[kPoleType])->selectionKey();
  r.search = sel(params[kSearch])->selectionKey();
  r.X = pixels(kRegionX);
  r.Y = pixels(kRegionY);
  if (r.X < 2 || r.Y < 2) TS_STOP(899);
  if (r.mode == 2) {
    r.topGap = pixels(kTopGap);
    r.bottomGap = pixels(kBottomGap);
    r.topHeight = pixels(kTopHeight);
    r.bottomHeight = pixels(kBottomHeight);
    r.definedWidth = pixels(kDefinedWidth);
    if (r.dataWindow.width < r.definedWidth) TS_STOP(1099);
    if (r.X >= r.definedWidth) TS_STOP(897);
    // With both heights at 0 the defined test area would have no recession rows above or below the
    // pole. One of them may be 0.
    if (r.topHeight == 0 && r.bottomHeight == 0) TS_STOP(367);
  }
  r.minBox = r.X * r.Y / 3;
  r.intensCutoff = num(params[kIntensCutoff])->number();
  r.phaseCutoff = num(params[kPhaseCutoff])->number();
  r.reject = num(params[kReject])->number();
  r.poles = sel(params[kPoles])->selectionKey();
  r.p1Width = pixels(kP1Width);
  r.testOffset = app_int(model, rt::sel<"testRegionOffset">);
  r.refOffset = app_int(model, rt::sel<"refRegionOffset">);
  r.poleOffset = app_int(model, rt::sel<"poleRegionOffset">);
  // The test offset reaches the poles too, as they lie in the test area. With a pole offset of 50
  // and a test offset of 20, 30 remains to be added, giving 50 in total.
  r.poleDiff = r.poleOffset - r.testOffset;

  // Masks: copies of the editor's, which stay untouched.
  rt::Object* editor = model_converter(model, rt::sel<"maskEditor">);
  if (!editor) TS_STOP(806);
  auto editor_mask = [editor](rt::Sel s) {
    const auto* m = editor->respondsTo(s) ? static_cast<const mask*>(editor->perform(s).ptr()) : nullptr;
    return m && m->matrix ? m : nullptr;
  };
  const mask* editorTest = editor_mask(rt::sel<"testMask">);
  const mask* editorRef = editor_mask(rt::sel<"referenceMask">);
  masks_[2].m.bits = 1;
  if (!editorTest) TS_STOP(1100);
  TS_TRY(copy_mask(editorTest, &masks_[0].m));
  if (r.mode == 0) {
    if (!editorRef) TS_STOP(1098);
    TS_TRY(copy_mask(editorRef, &masks_[1].m));
  } else {
    // The reference mask starts out empty here and is drawn by automaticAreas once the poles are
    // known.
    TS_TRY(pole_tip::clear_mask_to(&masks_[1].m, masks_[0].m.window, 8));
  }
  const MaskState ts = mask_state(&masks_[0].m);
  if (ts.empty) TS_STOP(367);
  if (ts.full) TS_STOP(1099);
  // Mask bounds may reach beyond the measured data, so the working window is cut to the data
  // window.
  r.testWindow = meet(ts.bounds, r.dataWindow);
  if (empty(r.testWindow)) TS_STOP(844);
  r.applyTest = !ts.rect;
  r.testCount = ts.count;
  // The pole region is searched for inside the test window and has to fit into it.
  if (r.testWindow.width < r.X || r.testWindow.height < r.Y) TS_STOP(898);
  if (r.mode == 0) {
    const MaskState rs = mask_state(&masks_[1].m);
    if (rs.empty) TS_STOP(366);
    if (rs.full) TS_STOP(997);
    r.refWindow = meet(rs.bounds, r.dataWindow);
    if (empty(r.refWindow)) TS_STOP(842);
    r.applyRef = !rs.rect;
    r.refCount = rs.count;
    uint8_t overlap = 0;
    if (same_window(masks_[0].m.window, masks_[1].m.window)) TS_TRY(mt_masks_overlap(&masks_[0].m, &masks_[1].m, &overlap));
    if (overlap) TS_STOP(1097);
    windowInfo both{};
    wn_union(&r.testWindow, &r.refWindow, &both);
    TS_TRY(refill(r.input, both, &map_));
    // In manual mode both areas are already fixed, so the map is levelled before the search, and a
    // phase search then reads the levelled map.
    TS_TRY(prepareReference(r));
    TS_TRY(pole_tip::clear_mask_to(&masks_[2].m, r.testWindow, 1));
  }
  TS_TRY(searchPoles(r));
  TS_TRY(pole_tip::clear_mask_to(&masks_[2].m, r.testWindow, 1));
  TS_TRY(fillPoles(r));
  // This moves the test window, rebuilds both masks and refills map_ from the input, so anything
  // done to map_ before this point is lost in these modes.
  if (r.mode != 0) TS_TRY(automaticAreas(r));
  if (r.poles == 2 || r.poles == 3) {
    TS_TRY(separatePoles(r));
  } else {
    // A single pole needs no dividing row: its band is the whole mask window. If no pixel is found
    // the band stays empty, and the loop over the poles below then drops the mask.
    r.separated = true;
    if (mt_find_mask_window(&masks_[2].m, &poleRegion_, &r.found) == 0) r.poleWin[0] = masks_[2].m.window;
  }
  {
    uint8_t overlap = 0;
    // Built areas can collide as well. With the reference measured from the pole tips, a pole
    // ending at row 60 and a distance of 5 start it at row 65, which lies inside a test window
    // covering rows 30 to 79.
    if (same_window(masks_[0].m.window, masks_[1].m.window)) TS_TRY(mt_masks_overlap(&masks_[0].m, &masks_[1].m, &overlap));
    if (overlap) TS_STOP(1097);
  }
  const bool rejecting = r.reject >= 0;
  if (rejecting) {
    // The copy is taken before the rejection, because the call below receives both masks for
    // writing. It is applied to map_ further down, after the masks of the single poles are made.
    TS_TRY(copy_mask(&masks_[2].m, &r.rejectView.m));
    r.rejectView.m.bits = 2;
    TS_TRY(rw_mask_fit_residual(&map_, &r.testWindow, &poleRegion_, r.poleDiff, r.reject, &masks_[2].m,
                                &r.rejectView.m));
  }
  // Levelling had to wait in these modes until automaticAreas had placed the reference area and
  // loaded the map.
  if (r.mode != 0) {
    TS_TRY(prepareReference(r));
  }
  if (r.deletePct > 0) {
    DataOwner work;
    // The deletion works on a copy reduced to the pole pixels, so map_ keeps its points and only
    // the pole mask shrinks.
    TS_TRY(refill(&map_, r.testWindow, &work.m));
    TS_TRY(mt_mask_data(&masks_[2].m, &work.m));
    int32_t n = 0;
    TS_TRY(mt_count_valid(&work.m, nullptr, &n));
    if (n == 0) return ERR_PTR_NO_POLE_DATA;
    // The percentage refers to the pole points present: 5 % of 2000 gives a size of 100. Pole
    // pixels that have no data left in the copy afterwards are cleared from the mask.
    if (cn_reconnect(&work.m, nullptr, int32_t(n * r.deletePct / 100.0 + 0.5)) == 0)
      (void)mt_clear_mask_where_invalid(&work.m, &masks_[2].m);
  }
  // Masks of the single poles.
  bool keep = r.separated;
  // The single masks exist all together or not at all. An empty one clears keep, which frees the
  // following masks in this loop and the earlier ones right after it.
  for (int i = 0; i < 3; ++i) {
    if (i >= r.poles || !keep) {
      pole_tip::free_mask(masks_[3 + i]);
      continue;
    }
    mask* pm = &masks_[3 + i].m;
    TS_TRY(pole_tip::clear_mask_to(pm, masks_[2].m.window, masks_[2].m.bits));
    windowInfo pw = meet(r.poleWin[i], masks_[2].m.window);
    if (!empty(pw)) TS_TRY(mt_copy_mask_window(&masks_[2].m, &pw, pm, &pw));
    if (mask_state(pm).empty) keep = false;
  }
  if (!keep)
    for (int i = 0; i < 3; ++i) pole_tip::free_mask(masks_[3 + i]);
  // From here on the pole maps, the test map and the peak values are all taken from the masked
  // map.
  if (rejecting) TS_TRY(mt_mask_data(&r.rejectView.m, &map_));
  // Adds the remainder to the pole pixels alone. It must come after prepareReference, which adds
  // the test offset to the whole test area.
  if (r.poleDiff != 0) {
    windowInfo pr = meet(poleRegion_, masks_[2].m.window);
    if (!empty(pr)) TS_TRY(mt_add_const_masked(&map_, &pr, &masks_[2].m, r.poleDiff));
  }
  // All three maps take the test window, even for poles that don't exist; those hold no data
  // throughout, so their readers find a map of the usual size.
  for (int i = 0; i < 3; ++i) {
    datamat* pm = &pole_[i].m;
    TS_TRY(refill(&map_, r.testWindow, pm));
    if (masks_[3 + i].m.matrix)
      TS_TRY(mt_mask_data(&masks_[3 + i].m, pm));
    else
      mt_fill(pm, kNoData);
  }
  // Share of the reference mask's pixels that entered the fit: 950 points of 1000 give 95. An
  // empty count gives 0 instead of a division by zero.
  refPointsPct = r.refCount > 0 ? 100.0 * r.refFits.npoints / r.refCount : 0;
  {
    const double c = r.cylinder.y2_coef;
    refRadCrv = pole_tip::radius_of_curvature(height_, r.pixel, c);
  }
  {
    MaskOwner joined;
    TS_TRY(copy_mask(&masks_[0].m, &joined.m));
    MaskOwner ref;
    // The reference mask is first redrawn with the window and bits of the test mask so that the
    // two can be joined. Masking with the result removes the data outside both areas, and the
    // overall peak values cover just these two.
    TS_TRY(pole_tip::clear_mask_to(&ref.m, joined.m.window, joined.m.bits));
    const windowInfo rw = meet(masks_[1].m.window, joined.m.window);
    if (!empty(rw)) TS_TRY(mt_mask_or_window(&masks_[1].m, &rw, &ref.m, &rw));
    TS_TRY(mt_mask_or(&ref.m, &joined.m));
    TS_TRY(mt_mask_data(&joined.m, &map_));
    TS_TRY(pv_peakval(&map_, &map_.window, &pv_));
  }
  TS_TRY(refill(&map_, r.testWindow, &test_.m));
  if (r.applyTest) TS_TRY(mt_mask_data(&masks_[0].m, &test_.m));
  // Works on copies of test_, so the test statistics below are the same whether or not an etch
  // area is found.
  etchArea(r);
  TS_TRY(pv_peakval(&test_.m, &test_.m.window, &testPv_));
  int32_t testPoints = 0;
  TS_TRY(mt_count_valid(&test_.m, nullptr, &testPoints));
  testPointsPct = r.testCount > 0 ? 100.0 * testPoints / r.testCount : 0;
  // Kept in r.error rather than returned: the maps are complete by now, and process() reports the
  // failure after validating them.
  r.error = pole_tip::test_plane(&map_, &test_.m, &allWindow_, &testWindow_, &testPlane_, &refPlane_,
                                 worldCoordExtent());
  // The attributes are written at the end, so a run that stopped earlier leaves those of the last
  // completed run in place.
  auto setNum = [](ParamCell* p, double v) { static_cast<NumPC*>(p)->number(v); };
  setNum(attribs[aMaskMode], r.mode);
  setNum(attribs[aTrim], r.trim);
  sel(attribs[aTrimMode])->selectionKey(r.trimMode);
  sel(attribs[aRemove])->selectionKey(r.surface);
  sel(attribs[aPoleType])->selectionKey(r.poleType);
  sel(attribs[aSearch])->selectionKey(r.search);
  sel(attribs[aPoles])->selectionKey(r.poles);
  setNum(attribs[aReject], r.reject);
  setNum(attribs[aRegionX], num(params[kRegionX])->number());
  setNum(attribs[aRegionY], num(params[kRegionY])->number());
  setNum(attribs[aSpikeHt], r.spikeHt);
  static_cast<BoolPC*>(attribs[aSpikes])->state(r.spikes);
  // Only the cutoff that was used is recorded; the other attribute keeps its former value.
  if (r.search == 0)
    setNum(attribs[aIntensCutoff], r.intensCutoff);
  else
    setNum(attribs[aPhaseCutoff], r.phaseCutoff);
  return 0;
}

// Fits the surfaces to the reference area and subtracts the chosen one from the whole map. The
// reference offset goes in before the fit and so influences it, whereas the test offset is added
// after the subtraction and shifts the test area against the reference.
int PoleTipRecMat1DC::prepareReference(Run& r) {
  // May run twice, the second time on a freshly loaded map. Without that reload the offset would
  // be added twice and the edges trimmed twice.
  auto offsetAndClean = [&]() -> int {
    if (r.refOffset != 0) {
      const windowInfo w = meet(r.refWindow, map_.window);
      // A rectangular reference passes no mask, and the window alone bounds the addition.
      const mask* m = r.applyRef ? &masks_[1].m : nullptr;
      windowInfo mw = m ? meet(w, m->window) : w;
      if (!empty(mw)) TS_TRY(mt_add_const_masked(&map_, &mw, m, r.refOffset));
    }
    if (r.trim >= 1) TS_TRY(mt_trim_data_mode(&map_, nullptr, r.trim, r.trimMode == 1));
    if (r.spikes) TS_TRY(mt_remove_spikes_about_fit(&map_, r.spikeHt));
    return 0;
  };
  TS_TRY(offsetAndClean());
  // This removes the test area from map_ as well, so that the fit sees reference pixels only. The
  // map is loaded again after the fit.
  if (r.applyRef) TS_TRY(mt_mask_data(&masks_[1].m, &map_));
  const windowInfo rw = meet(r.refWindow, map_.window);
  if (empty(rw)) return ERR_NOT_ENOUGH_DATA;
  if (r.sigma > 0) TS_TRY(mt_clip_outliers_fit(&map_, &rw, 1, r.sigma, 1, 1, 3));
  TS_TRY(fi_fit_all_surfs(&map_, &rw, &r.refFits));
  // The plane goes straight into the member refPlane_, as it is both a result and an input to the
  // test plane step in runAll.
  all_surf_info_split(&r.refFits, &r.piston, &refPlane_, &r.sphere, &r.cylinder);
  // Brings back the points the mask removed and repeats the same cleaning, so the surface is
  // subtracted from data treated like the data it was fitted to.
  if (r.applyRef) {
    TS_TRY(refill(r.input, map_.window, &map_));
    TS_TRY(offsetAndClean());
  }
  if (r.surface > 0) {
    // Key 1 is the piston, 3 the plane and 7 the sphere; any other positive key takes the
    // cylinder. Key 0 leaves the map as it is.
    const surfInfo* fit = r.surface == 1 ? &r.piston : r.surface == 3 ? &refPlane_ : r.surface == 7 ? &r.sphere : &r.cylinder;
    // The upper bound stops one below kNoData, so a levelled height can't be mistaken for a
    // missing point.
    TS_TRY(mt_subtract_fit(&map_, &map_.window, fit, -2147483647 - 1, kNoData - 1));
  }
  if (r.testOffset != 0) {
    const mask* m = r.applyTest ? &masks_[0].m : nullptr;
    windowInfo w = meet(r.testWindow, map_.window);
    if (m) w = meet(w, m->window);
    if (!empty(w)) TS_TRY(mt_add_const_masked(&map_, &w, m, r.testOffset));
  }
  return 0;
}

// Places poleRegion_ and sets the map, level, sign and number of passes that fillPoles uses. It
// marks no pixels itself. Phase searches read the height map, the remaining one reads the
// intensity cell.
int PoleTipRecMat1DC::searchPoles(Run& r) {
  rt::Object* model = masterModel();
  if (r.search == 1 || r.search == 2) {
    // In manual mode map_ already holds the levelled data; otherwise nothing has been loaded yet,
    // and the search gets the whole data window.
    if (r.mode != 0) TS_TRY(refill(r.input, r.dataWindow, &map_));
    DataOwner work;
    TS_TRY(refill(&map_, r.testWindow, &work.m));
    const windowInfo& t = r.testWindow;
    // The middle half in each direction: for a window of 100 by 80 at the origin this is 50 by 40
    // starting at 25, 20. Blanking it keeps the poles from pulling the fitted surface towards
    // themselves.
    const windowInfo centre = pole_tip::win(t.x + t.width / 4, t.y + t.height / 4, t.width / 2, t.height / 2);
    TS_TRY(mt_fill_window(&work.m, &centre, kNoData));
    surfInfo cyl{};
    double rms = 0;
    TS_TRY(fi_fit_poly_surf(&work.m, &t, 3, &cyl, &rms));
    // The blanked centre has to be restored before the subtraction, since that is where the pole
    // region is expected.
    TS_TRY(refill(&map_, t, &work.m));
    TS_TRY(mt_subtract_fit(&work.m, &t, &cyl, -2147483647 - 1, kNoData - 1));
    TS_TRY(mt_box_extremes(&work.m, &t, r.X, r.Y, r.minBox, nullptr, &poleRegion_));
    TS_TRY(wn_expand_within(&t, &poleRegion_));
    // Floor after adding 0.5 also rounds negative values to the nearest: -2.6 becomes -3, where a
    // plain cast after adding 0.5 would give -2.
    r.level = int32_t(std::floor(convert_units(height_, r.phaseCutoff, kUnitMeters, kUnitQuors) + 0.5));
    // The flattened copy served only to place the region. The pixels themselves are searched for
    // in map_.
    r.searchMap = &map_;
    r.negate = 0;
    r.passes = r.search == 2 ? 1 : 2;
    return 0;
  }
  rt::Object* cell = model_converter(model, rt::sel<"intensDataCell">);
  const datamat* iy = nullptr;
  if (cell && cell->isKindOf(DataCell::staticClass())) {
    auto* dc = static_cast<DataCell*>(cell);
    // The intensity cell may not be up to date, so it is asked for its data before its validity is
    // read.
    dc->requestData();
    if (dc->dataValid() && dc->respondsTo(rt::sel<"datamatPtr">))
      iy = static_cast<const datamat*>(dc->perform(rt::sel<"datamatPtr">).ptr());
  }
  if (!iy || !iy->matrix) TS_STOP(613);
  if (app_int(model, rt::sel<"removeFringes">) == 0) TS_STOP(759);
  r.searchMap = iy;
  r.negate = 1;
  r.passes = 2;
  if (r.poleType == 2) {
    int16_t pos[2] = {0, 0};
    int32_t level = 0;
    TS_TRY(rw_find_mr_pole_tips(iy, r.p1Width, r.Y, pos, &level));
    // The position found is the centre of the region: a column of 100 with a width of 21 puts the
    // left edge at 90.
    poleRegion_ = pole_tip::win(pos[0] - r.X / 2, pos[1] - r.Y / 2, r.X, r.Y);
  } else {
    // The intensity data must cover the test window completely. If the intersection is smaller
    // than the test window, the run stops.
    const windowInfo t = meet(r.testWindow, iy->window);
    if (!same_window(t, r.testWindow)) TS_STOP(1099);
    TS_TRY(mt_box_extremes(iy, &t, r.X, r.Y, r.minBox, &poleRegion_, nullptr));
    TS_TRY(wn_expand_within(&r.testWindow, &poleRegion_));
  }
  r.level = int32_t(std::floor(r.intensCutoff + 0.5));
  return 0;
}

// Marks the pole pixels around poleRegion_ in masks_[2]. The mask is cleared to the current test
// window first, so the method can be called again after either window has moved without keeping
// old pixels. Known search failures become messages; other errors are passed on unchanged.
int PoleTipRecMat1DC::fillPoles(Run& r) {
  TS_TRY(pole_tip::clear_mask_to(&masks_[2].m, r.testWindow, 1));
  const int err = rw_find_pole_tip_areas(r.searchMap, &r.testWindow, &poleRegion_, r.level, r.passes, r.negate,
                                         &masks_[2].m, r.mode);
  if (err == ERR_NO_UNIQUE_SOLUTION || err == ERR_POLE_REGION_TOO_LARGE) TS_STOP(898);
  if (err == ERR_POLE_TEST_MASK) TS_STOP(1099);
  return err;
}

namespace {
// The bounding window of the mask's pixels inside the first quarter of rows of the found window.
int top_window(const mask* m, const windowInfo& found, windowInfo* top) {
  // At least one row is taken, as a height of 3 divided by 4 would give none.
  const windowInfo q = pole_tip::win(found.x, found.y, found.width, std::max(1, found.height / 4));
  return mt_find_mask_window(m, &q, top);
}
windowInfo centred(const windowInfo& size, int cx, int cy) {
  return pole_tip::win(cx - size.width / 2, cy - size.height / 2, size.width, size.height);
}
}  // namespace

// Centres the pole region and the test window on the poles found, searches again, and then lays
// out the test and reference areas. On return the windows, masks, counts and map_ all describe the
// new areas, with map_ loaded but not yet levelled.
int PoleTipRecMat1DC::automaticAreas(Run& r) {
  if (mt_find_mask_window(&masks_[2].m, &poleRegion_, &r.found) || r.found.height <= 4) TS_STOP(924);
  windowInfo top{};
  TS_TRY(top_window(&masks_[2].m, r.found, &top));
  int16_t tcx = 0, tcy = 0;
  wn_center(&top, &tcx, &tcy);
  // Centred on the top quarter of the pole rather than on all of it, so lower and possibly wider
  // parts don't shift the region sideways.
  poleRegion_.x = int16_t(tcx - poleRegion_.width / 2);
  if (poleRegion_.x < 0) {
    // The part beyond the left edge is cut off: x = -3 with a width of 20 becomes x = 0 with a
    // width of 17.
    poleRegion_.width = int16_t(poleRegion_.width + poleRegion_.x);
    poleRegion_.x = 0;
  }
  int16_t cx = 0, cy = 0;
  wn_center(&poleRegion_, &cx, &cy);
  r.testWindow = meet(r.dataWindow, centred(r.testWindow, cx, cy));
  if (empty(r.testWindow)) TS_STOP(367);
  const int rel = wn_compare(&poleRegion_, &r.testWindow);
  if (rel == WN_DISJOINT) TS_STOP(367);
  // The region sticks out of the test window or encloses it. It is cut to the window and put back
  // on the old centre column, and the window is then centred on the smaller region.
  if (rel == WN_OVERLAP || rel == WN_B_IN_A) {
    poleRegion_ = meet(poleRegion_, r.testWindow);
    poleRegion_.x = int16_t(cx - poleRegion_.width / 2);
    int16_t ncx = 0, ncy = 0;
    wn_center(&poleRegion_, &ncx, &ncy);
    r.testWindow = meet(r.dataWindow, centred(r.testWindow, ncx, ncy));
    if (empty(r.testWindow)) TS_STOP(367);
  }
  // The mask still belongs to the old windows, so the poles are searched for again before their
  // position is used.
  TS_TRY(fillPoles(r));
  if (mt_find_mask_window(&masks_[2].m, &poleRegion_, &r.found) || r.found.height <= 4) TS_STOP(924);
  int width = r.testWindow.width;
  if (r.mode == 2) {
    const windowInfo& f = r.found;
    // The defined width is centred on the pole: a pole at column 100, 20 wide, with a defined
    // width of 60 gives columns 80 to 139. If the start falls left of the map, the overhang is
    // taken off the width.
    int x = f.x + f.width / 2 - r.definedWidth / 2, w = r.definedWidth;
    if (x < 0) {
      w = x + r.definedWidth;
      x = 0;
    }
    // Stacks height, gap, pole, gap and height. A pole at row 50, 20 high, with gaps of 5 and
    // heights of 10 starts the area at row 35 with 50 rows. At row 10 the start would be -5, so it
    // becomes 0 with 45 rows, and the bottom edge stays where it belongs.
    int y = f.y - r.topGap - r.topHeight, h = 0;
    if (y < 0) {
      y = 0;
      h = f.y + f.height + r.bottomGap + r.bottomHeight;
    } else {
      h = f.height + r.topHeight + r.topGap + r.bottomGap + r.bottomHeight;
    }
    r.testWindow = meet(r.dataWindow, pole_tip::win(x, y, w, h));
    if (empty(r.testWindow)) TS_STOP(367);
    // The data border may have narrowed the area; the reference area below takes over the width
    // that is left.
    r.definedWidth = width = r.testWindow.width;
    poleRegion_ = meet(poleRegion_, r.testWindow);
    // The same stacking without the two heights, so this window covers the pole and its gaps only.
    // With the numbers above it starts at row 45 and has 30 rows.
    int dy = f.y - r.topGap, dh = f.height + r.topGap + r.bottomGap;
    if (dy < 0) {
      dy = 0;
      dh = f.y + f.height + r.bottomGap;
    }
    definedWindow_ = meet(r.testWindow, pole_tip::win(poleRegion_.x, dy, poleRegion_.width, dh));
    const windowInfo kept = r.found;
    // The pole mask has to take the new test window, because the later steps treat the two as the
    // same window.
    TS_TRY(fillPoles(r));
    r.found = kept;
  }
  TS_TRY(pole_tip::clear_mask_to(&masks_[0].m, masks_[0].m.window, masks_[0].m.bits));
  const windowInfo tin = meet(r.testWindow, masks_[0].m.window);
  if (!empty(tin)) TS_TRY(mt_set_mask_window(&masks_[0].m, &tin, masks_[0].m.bits));
  // The distance counts from the bottom of the test area or from the bottom of the pole, depending
  // on the parameter.
  const int by = r.refFrom == 0 ? r.testWindow.y + r.testWindow.height + r.refDistance
                                : r.found.y + r.found.height + r.refDistance;
  // Same left edge and width as the test area. At the lower data border the area may come out
  // shorter than asked, and only an empty one stops the run.
  r.refWindow = meet(r.dataWindow, pole_tip::win(r.testWindow.x, by, width, r.refLength));
  if (empty(r.refWindow)) TS_STOP(366);
  // Both masks cover the two areas so that they can be compared pixel by pixel.
  windowInfo both{};
  wn_union(&r.testWindow, &r.refWindow, &both);
  windowInfo span{};
  wn_union(&both, &masks_[0].m.window, &span);
  {
    MaskOwner t;
    TS_TRY(pole_tip::clear_mask_to(&t.m, span, masks_[0].m.bits));
    TS_TRY(mt_set_mask_window(&t.m, &r.testWindow, t.m.bits));
    TS_TRY(copy_mask(&t.m, &masks_[0].m));
  }
  TS_TRY(pole_tip::clear_mask_to(&masks_[1].m, span, 8));
  TS_TRY(mt_set_mask_window(&masks_[1].m, &r.refWindow, 8));
  TS_TRY(refill(r.input, both, &map_));
  // The map may now be smaller than the two areas together, which is why prepareReference cuts its
  // windows to map_.window.
  TS_TRY(mt_shrink_to_data(&map_));
  // The flags and counts taken from the editor's mask no longer apply and are replaced by those of
  // the masks drawn here.
  const MaskState ts = mask_state(&masks_[0].m), rs = mask_state(&masks_[1].m);
  if (ts.empty) TS_STOP(367);
  if (ts.full) TS_STOP(1099);
  if (rs.empty) TS_STOP(366);
  if (rs.full) TS_STOP(997);
  r.applyTest = !ts.rect;
  r.applyRef = !rs.rect;
  r.testCount = ts.count;
  r.refCount = rs.count;
  return 0;
}

// Divides the pole mask into row bands, one above the other. It only sets the bands and
// r.separated; runAll makes the masks. Failing to find a division is not an error and merely
// leaves the single poles without data.
int PoleTipRecMat1DC::separatePoles(Run& r) {
  const mask* all = &masks_[2].m;
  if (mt_find_mask_window(all, &poleRegion_, &r.found) || r.found.height <= 4) TS_STOP(924);
  windowInfo top{};
  TS_TRY(top_window(all, r.found, &top));
  const windowInfo mw = all->window;
  windowInfo profile = top;
  // Runs from the pole's top down to the last mask row, both included: top row 40 and last row 99
  // give 60 rows. The columns are those of the top part.
  profile.height = int16_t(wn_bottom(mw) - top.y + 1);
  int32_t level1 = kNoData, level2 = kNoData, row1 = -1, row2 = -1;
  TS_TRY(rw_pole_tip_levels(r.searchMap, r.search, &r.testWindow, &profile, all, r.poles, r.sep12, r.sep23, &level1,
                            &level2, &row1, &row2));
  // The rows found count from the profile's top, the bands from that of the test window, which is
  // also the mask's. With the profile at row 40 and the window at row 30, row 12 becomes 22.
  const int shift = profile.y - r.testWindow.y;
  row1 += shift;
  row2 += shift;
  const int last = wn_bottom(mw);
  // The dividing row still belongs to the upper pole, hence the + 1. With the window at row 30 and
  // row1 at 22 the first pole covers rows 30 to 52 and the second starts at 53.
  r.poleWin[0] = pole_tip::win(mw.x, mw.y, mw.width, row1 + 1);
  const int p2y = mw.y + row1 + 1;
  // With two poles the second takes all remaining rows, which leaves the third band a height of 0.
  r.poleWin[1] = pole_tip::win(mw.x, p2y, mw.width, r.poles == 3 ? row2 - row1 : last - p2y + 1);
  const int p3y = p2y + r.poleWin[1].height;
  r.poleWin[2] = pole_tip::win(mw.x, p3y, mw.width, last - p3y + 1);
  // A level still at kNoData means no division was found, and the bands computed above are then
  // not to be used. Three poles need both levels, two need only the first.
  r.separated = r.poles == 2 ? level1 != kNoData : level1 != kNoData && level2 != kNoData;
  if (r.poles == 2) pole_tip::free_mask(masks_[5]);
  return 0;
}

// Optional step that looks for etched points in a band around the poles. Any failure simply
// returns, leaving etchValid_ at the 0 set by process(). Since etch_ may then still hold an
// earlier run's map, readers must check the flag first.
void PoleTipRecMat1DC::etchArea(Run& r) {
  const int e = int(convert_units(lateral_, num(params[kEtchWidth])->number(), kUnitMeters, kPixels) + 0.5);
  if (e == 0 || r.mode == 2) return;
  DataOwner w1, w2, E;
  // The test data without the pole pixels is needed twice: w1 supplies the band around the poles
  // and w2 the surroundings for the plane.
  if (dm_clone(&test_.m, &w1.m) || mt_mask_data_inside(&masks_[2].m, &w1.m)) return;
  if (dm_clone(&w1.m, &w2.m)) return;
  windowInfo poles{};
  if (mt_find_mask_window(&masks_[2].m, nullptr, &poles)) return;
  // The poles' bounding box grown by the etch width on each side: a box of 20 by 30 at 100, 40
  // with a width of 5 becomes 30 by 40 at 95, 35, cut to the test map.
  const windowInfo grown = meet(pole_tip::win(poles.x - e, poles.y - e, poles.width + 2 * e, poles.height + 2 * e), w1.m.window);
  if (empty(grown) || refill(&w1.m, grown, &E.m)) return;
  // Takes the band out of w2, so the plane rests on the test area outside it and etched points
  // can't tilt the level they are measured against.
  if (mt_invalidate_where_valid(&w2.m, &E.m)) return;
  surfInfo plane{};
  double rms = 0;
  if (fi_fit_poly_surf(&w2.m, &w2.m.window, 1, &plane, &rms)) return;
  if (mt_subtract_fit(&E.m, &E.m.window, &plane, -2147483647 - 1, kNoData - 1)) return;
  const double cut = num(params[kEtchCutoff])->number();
  num(attribs[aEtchCutoff])->number(cut);
  num(attribs[aEtchWidth])->number(num(params[kEtchWidth])->number());
  // Rounded by floor so that a negative cutoff also goes to the nearest height step.
  const int32_t limit = int32_t(std::floor(convert_units(height_, cut, kUnitMeters, kUnitQuors) + 0.5));
  if (mt_clip_above(&E.m, nullptr, limit)) return;
  int32_t n = 0;
  // Fewer than 10 remaining points do not count as an etch area.
  if (mt_count_valid(&E.m, nullptr, &n) || n < 10) return;
  if (dm_clone(&E.m, &etch_.m)) return;
  if (mt_find_data_window(&etch_.m, nullptr, &etchRegion_)) return;
  // Set last, once both the map and its region are in place.
  etchValid_ = 1;
}
