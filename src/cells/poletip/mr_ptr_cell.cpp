/*
 * Locates the poles of an MR head in an intensity or height map, places a test and a reference
 * window around them, and measures the levelled heights. Nine lengths entered in metres give
 * windows in pixels, kept until a length changes or the cell is reset. In run, the search finds
 * the pole centre, the windows move to it, and points above the found level are marked in the
 * first mask. The map is then rebuilt from the source and levelled on the reference window. Up to
 * three pole maps are split off by row, and the test statistics and planes follow.
 */
#include "cells/poletip/mr_ptr_cell.h"

#include <cmath>
#include <iterator>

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
#include "core/map/map_statistics.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_resize.h"
#include "core/record_alloc.h"
#include "core/region/mask_apply.h"
#include "core/region/mask_ops.h"
#include "core/window.h"
#include "results/numeric/num_dc.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "units/no_value.h"
#include "units/unit_table.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

// Other cells ask for these operations by name. The MR base-layer map, for one, reads
// "testWindow", "referenceWindow" and "maskModeDefinedWindow" from its parent and ends with an
// error when one gives no window, so a renamed entry shows up at run time and not when compiling.
TS_CLASS(MRPoleTipRecMat1DC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:",
                        &MRPoleTipRecMat1DC::masterModelConverters>(),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("makeMRPoleTipMasks", makeMRPoleTipMasks),
         TS_OP("showMasks", showMasks), TS_OP("TR_datamatPtr", TR_datamatPtr), TS_OP("T_datamatPtr", T_datamatPtr),
         TS_OP("etch_datamatPtr", etch_datamatPtr), TS_OP("etchDataValid", etchDataValid),
         TS_OP("p1_datamatPtr", p1_datamatPtr), TS_OP("p2_datamatPtr", p2_datamatPtr),
         TS_OP("p3_datamatPtr", p3_datamatPtr), TS_OP("TR_peakvalInfoPtr", TR_peakvalInfoPtr),
         TS_OP("T_peakvalInfoPtr", T_peakvalInfoPtr), TS_OP("TR_peakvalDC", TR_peakvalDC),
         TS_OP("T_peakvalDC", T_peakvalDC), TS_OP("refTiltDC", refTiltDC), TS_OP("TR_windowInfoPtr", TR_windowInfoPtr),
         TS_OP("windowInfoPtr", windowInfoPtr), TS_OP("R_plnSurfInfoPtr", R_plnSurfInfoPtr),
         TS_OP("plnSurfInfoPtr", plnSurfInfoPtr), TS_OP("testWindow", testWindow),
         TS_OP("referenceWindow", referenceWindow), TS_OP("poleRegionWindow", poleRegionWindow),
         TS_OP("maskModeDefinedWindow", maskModeDefinedWindow), TS_OP("ptrMRMaskValid", ptrMRMaskValid),
         TS_OP("poleTipMaskAll", poleTipMaskAll), TS_OP("poleTipMask1", poleTipMask1),
         TS_OP("poleTipMask2", poleTipMask2), TS_OP("poleTipMask3", poleTipMask3),
         TS_OP("poleTipRegionSizeX", poleTipRegionSizeX), TS_OP("poleTipRegionSizeY", poleTipRegionSizeY),
         TS_OP("nomP1Width", nomP1Width));

namespace {
constexpr int32_t kMrPixels = 101;

NumPC* mr_num(ParamCell* p) { return static_cast<NumPC*>(p); }
SelPC* mr_sel(ParamCell* p) { return static_cast<SelPC*>(p); }

// Without a converter the number is a plain one with units 0; with one it is a length held in
// metres.
NumPC* mr_number(const char* ident, const char* label, rt::Object* linear) {
  auto* n = NumPC::internalUnitsUnitsConverterNew(nullptr, linear ? kUnitMeters : 0, linear);
  n->identSTR(ident)->labelSTR(label);
  return n;
}


// The map takes the window and no data everywhere.
int mr_blank(datamat* m, const windowInfo& w) {
  if (int err = dm_resize_data(m, &w, 1)) return err;
  mt_fill(m, kNoData);
  return 0;
}

// The nine lengths that make the windows' geometry.
constexpr MRPoleTipRecMat1DC::Param kMrGeometry[] = {
    MRPoleTipRecMat1DC::kRefDistance, MRPoleTipRecMat1DC::kRefLength,    MRPoleTipRecMat1DC::kTopGap,
    MRPoleTipRecMat1DC::kTopHeight,   MRPoleTipRecMat1DC::kBottomGap,    MRPoleTipRecMat1DC::kBottomHeight,
    MRPoleTipRecMat1DC::kWidth,       MRPoleTipRecMat1DC::kRegionX,      MRPoleTipRecMat1DC::kRegionY};
}  // namespace

MRPoleTipRecMat1DC* MRPoleTipRecMat1DC::masterModelConverters(const rt::Class* cls, rt::Object* model,
                                                              rt::Object* lateral, rt::Object* linear,
                                                              rt::Object* height) {
  auto* c = static_cast<MRPoleTipRecMat1DC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->start(lateral, height);

  ParamCell** p = c->params;
  // A length cannot be negative, and the bounded ones stop at 1 metre. They start at 0, which
  // makeMRPoleTipMasks refuses for the sizes it needs, so a new cell cannot run until they are
  // entered.
  auto metres = [&](Param k, const char* ident, const char* label, bool bounded) {
    NumPC* n = mr_number(ident, label, linear);
    n->minNumber(0);
    if (bounded) n->maxNumber(1);
    n->number(0);
    p[k] = n;
  };
  auto plain = [&](Param k, const char* ident, const char* label, double value, double lo, double hi, int width,
                   int prec) {
    NumPC* n = mr_number(ident, label, nullptr);
    n->minNumber(lo);
    if (!std::isnan(hi)) n->maxNumber(hi);
    n->defaultWidth(width)->defaultPrec(prec);
    n->number(value);
    p[k] = n;
  };
  metres(kRefDistance, "P_REF_MASK_DISTANCE", "Reference Mask Distance:", true);
  metres(kRefLength, "P_REF_MASK_LENGTH", "Reference Mask Length:", true);
  metres(kTopGap, "P_TOP_REC_GAP", "Top Recession Gap:", true);
  metres(kTopHeight, "P_TOP_REC_HEIGHT", "Top Recession Height:", true);
  metres(kBottomGap, "P_BOTTOM_REC_GAP", "Bottom Recession Gap:", true);
  metres(kBottomHeight, "P_BOTTOM_REC_Height", "Bottom Recession Height:", true);
  metres(kWidth, "P_RECESSION_AREA_WIDTH", "Mask Area Width:", true);
  p[kRemove] = SurfSelPC::newCell(nullptr);
  p[kRemove]->identSTR("P_REM_SURF_TYPE")->labelSTR("Remove:");
  mr_sel(p[kRemove])->selectionKey(0);
  const SelPC::Entries search = {{0, "Intensity Data"}, {2, "Phase Data 1"}, {1, "Phase Data 2"}};
  p[kSearch] = SelPC::withEntries("P_POLE_TIP_SEARCH", "Pole Tip Search:", search);
  mr_sel(p[kSearch])->selectionKey(0);
  metres(kP1Width, "P_NOM_P1_WIDTH", "Nominal P1 Width:", false);
  metres(kRegionX, "P_POLE_TIP_REGION_SIZE_X", "Pole Tip Region Size X:", true);
  metres(kRegionY, "P_POLE_TIP_REGION_SIZE_Y", "Pole Tip Region Size Y:", true);
  plain(kSep12, "P_P1_P2_SEP_PCT", "P1/P2 Separation (%):", 0, 0, 99, 4, 0);
  plain(kSep23, "P_P2_P3_SEP_PCT", "P2/P3 Separation (%):", 0, 0, 99, 4, 0);
  p[kSpikes] = new_bool("P_SPIKES", "Remove Spikes:");
  static_cast<BoolPC*>(p[kSpikes])->state(0);
  // Three times the rms, inside the entry's limit: a factor of 0 would take nearly every point.
  plain(kSpikeHt, "P_SPIKE_HT", "Spike Height(xRMS):", 3, 1, NAN, 5, 2);
  // The order of this list is the order in which the parameters are added. The dependency is what
  // makes updateBecause hear of a change; the attributes below get none.
  for (Param k : {kRefDistance, kRefLength, kTopGap, kTopHeight, kBottomGap, kBottomHeight, kWidth, kRemove, kSearch,
                  kP1Width, kRegionX, kRegionY, kSep12, kSep23, kSpikes, kSpikeHt}) {
    p[k]->rt::Object::addDependent(c);
    c->addParam(p[k]);
  }

  ParamCell** a = c->attribs;
  a[aRemove] = SurfSelPC::newCell(nullptr);
  a[aRemove]->identSTR("A_REM_SURF_TYPE")->labelSTR("Removed:");
  a[aSearch] = SelPC::withEntries("A_POLE_TIP_SEARCH", "Pole Tip Search:", search);
  a[aSpikes] = new_bool("A_SPIKES", "Spikes Removed:");
  NumPC* ht = mr_number("A_SPIKE_HT", "Spike Height(xRMS):", nullptr);
  ht->defaultWidth(5)->defaultPrec(2);
  a[aSpikeHt] = ht;
  for (ParamCell* cell : c->attribs) {
    cell->readOnly(1);
    c->addAttrib(cell);
  }

  // The reference plane is handed over for display when diagnostics are on and left out as null
  // otherwise.
  c->hangTree(model, lateral, height, false, startupSettings.diagnosticsEnabled ? &c->refPlane_ : nullptr);
  return c;
}

// This and the next two answer the entered lengths in metres, not the whole pixels the run works
// with.
double MRPoleTipRecMat1DC::poleTipRegionSizeX() const { return mr_num(params[kRegionX])->number(); }
double MRPoleTipRecMat1DC::poleTipRegionSizeY() const { return mr_num(params[kRegionY])->number(); }
double MRPoleTipRecMat1DC::nomP1Width() const { return mr_num(params[kP1Width])->number(); }

// Lengths become whole pixels towards zero; the small allowance keeps a length entered as a whole
// number of pixels from losing one to rounding in the conversion.
int MRPoleTipRecMat1DC::pixels(Param p) const {
  // A length that converts to 24.9999999 gives 25, while 24.7 gives 24.
  return int(convert_units(lateral_, mr_num(params[p])->number(), kUnitMeters, kMrPixels) + 1e-6);
}

DataCell* MRPoleTipRecMat1DC::clear() {
  MatDC::clear();
  pole_tip::free_records({&test_, &etch_, &pole_[0], &pole_[1], &pole_[2]}, masks_, std::size(masks_));
  return this;
}

// Makes the next run compute the windows from the entered lengths again.
DataCell* MRPoleTipRecMat1DC::reset(int32_t flags) {
  MatDC::reset(flags);
  geometryValid_ = 0;
  return this;
}

void MRPoleTipRecMat1DC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  if (!sender) return;
  // Any notice from one of the nine lengths drops the stored windows, whatever its aspect. The
  // nominal P1 width is not in the list because findMRPoleTip converts it anew for each search.
  for (Param k : kMrGeometry)
    if (sender == params[k]) geometryValid_ = 0;
  if (pole_tip::offsets_changed(masterModel(), sender, aspect)) {
    setDataStale(1);
    return;
  }
  if (aspect != rt::sel<"changed">) return;
  for (ParamCell* p : params)
    if (p == sender) setDataStale(1);
}

// The parameters and the model are let go before the records are freed and the base class ends the
// cell.
void MRPoleTipRecMat1DC::terminate() {
  angle_ = nullptr;
  pole_tip::let_go(this, params, std::size(params), masterModel());
  clear();
  MatDC::terminate();
}

// Returns 0 or a message number. The windows are built at the origin, with the test window first
// and the reference below it, and take their real place once the poles are found. The valid flag
// is set last, so a refused length leads to a new attempt on the next call.
int32_t MRPoleTipRecMat1DC::makeMRPoleTipMasks() {
  if (geometryValid_) return 0;
  refDistance_ = pixels(kRefDistance);
  refLength_ = pixels(kRefLength);
  if (refLength_ == 0) return 366;
  width_ = pixels(kWidth);
  if (width_ == 0) return 367;
  regionY_ = pixels(kRegionY);
  if (regionY_ < 2) return 899;
  regionX_ = pixels(kRegionX);
  if (regionX_ < 2) return 899;
  // The mask has to be wider than the pole region that will lie inside it.
  if (regionX_ >= width_) return 898;
  topGap_ = pixels(kTopGap);
  bottomGap_ = pixels(kBottomGap);
  topHeight_ = pixels(kTopHeight);
  bottomHeight_ = pixels(kBottomHeight);
  // One of the two recession strips may be missing, but not both.
  if (topHeight_ + bottomHeight_ == 0) return 367;
  // A region of 40 rows with gaps of 5 and strips of 20 gives 40 + 5 + 20 + 5 + 20 = 90 rows. At a
  // distance of 10, the reference window then starts at row 100.
  testWindow_ = pole_tip::win(0, 0, width_, regionY_ + topGap_ + topHeight_ + bottomGap_ + bottomHeight_);
  refWindow_ = pole_tip::win(0, testWindow_.y + testWindow_.height + refDistance_, width_, refLength_);
  geometryValid_ = 1;
  return 0;
}

// Returns 0, a message number or a library error in the same integer, and run tells them apart.
// The size tests come first, so the search is not tried on a map that cannot hold the windows.
int32_t MRPoleTipRecMat1DC::findMRPoleTip(const datamat* m, int16_t pos[2], int32_t* level, int32_t* found) {
  *found = 0;
  const windowInfo& mw = m->window;
  if (refLength_ + refDistance_ > mw.height) return 997;
  if (width_ > mw.width) return 1099;
  if (testWindow_.height + refLength_ + refDistance_ > mw.height) return 925;
  const int err = rw_find_mr_pole_tips(m, pixels(kP1Width), regionY_, pos, level);
  if (err) {
    pos[0] = pos[1] = 0;
    return err == ERR_NOT_ENOUGH_DATA ? 774 : err == ERR_PTR_NO_POLE_DATA ? 926 : err;
  }
  // Centres the region on the found point: at column 120 and row 80, a region of 30 by 40 covers
  // columns 105..134 and rows 60..99.
  poleRegion_ = pole_tip::win(pos[0] - regionX_ / 2, pos[1] - regionY_ / 2, regionX_, regionY_);
  *found = 1;
  return 0;
}

// Answers 1 for success and 0 for failure, the reverse of the two steps before it, where 0 means
// that all went well.
int32_t MRPoleTipRecMat1DC::moveMRPoleTipMasks(const datamat*, const windowInfo* mw, const int16_t pos[2],
                                               int16_t offsets[2]) {
  return rw_move_mr_pole_tip_masks(mw, &testWindow_, topHeight_, topGap_, &refWindow_, &poleRegion_, pos, offsets) ==
                 NO_ERROR
             ? 1
             : 0;
}

DataCell* MRPoleTipRecMat1DC::process() {
  setDataValid(0);
  rt::Object* model = masterModel();
  if (!pole_tip::source_ready(model, lateral_)) return this;
  int message = 0, late = 0;
  const int err = run(message, late);
  // Covers both ways a run can fail, a message number or a library error. The cell then stays
  // invalid, as set at the start.
  if (pole_tip::run_failed(model, message, err)) return this;
  setDataValid(1);
  setDataStale(0);
  // A failing test plane fit leaves the maps valid and is reported all the same.
  if (late) report_library_error(model, late);
  return this;
}

// Stores the message and leaves run with a nonzero result. The loop form makes the macro a single
// statement, so it can follow an if without braces; the same goes for the next one.
#define TS_MR_STOP(n) \
  do {                \
    message = (n);    \
    return -1;        \
  } while (0)
#define TS_MR_TRY(call)               \
  do {                                \
    if (int e_ = (call)) return e_;   \
  } while (0)

// The order matters: everything that reads the search map comes before map_ is rebuilt, and the
// levelling comes before the pole and test maps are copied out of it.
int MRPoleTipRecMat1DC::run(int& message, int& late) {
  rt::Object* model = masterModel();
  const double res = model_lateral_res(model);
  const int surface = mr_sel(params[kRemove])->selectionKey();
  const int spikes = static_cast<BoolPC*>(params[kSpikes])->state();
  const double spikeHt = mr_num(params[kSpikeHt])->number();
  const double sep12 = mr_num(params[kSep12])->number(), sep23 = mr_num(params[kSep23])->number();
  auto app_int = [model](rt::Sel op) {
    return model->respondsTo(op) ? int32_t(model->perform(op).integer()) : 0;
  };
  const auto* S = static_cast<const datamat*>(
      dataSelector() && model->respondsTo(dataSelector()) ? model->perform(dataSelector()).ptr() : nullptr);
  if (!S || !S->matrix) return ERR_NOT_ENOUGH_DATA;
  windowInfo sw{};
  TS_MR_TRY(mt_find_data_window(S, nullptr, &sw));
  if (int32_t m = makeMRPoleTipMasks()) TS_MR_STOP(m);
  const int search = mr_sel(params[kSearch])->selectionKey();
  const int32_t refOffset = app_int(rt::sel<"refRegionOffset">);
  // The poles are shifted relative to the test region: a pole offset of 30 and a test offset of 10
  // add 20 to the pole points, while the glass around them is left as it is.
  const int32_t poleDiff = app_int(rt::sel<"poleRegionOffset">) - app_int(rt::sel<"testRegionOffset">);
  mask* all = &masks_[0].m;
  all->bits = 1;

  const datamat* sm = nullptr;
  if (search == 0) {
    rt::Object* cell = model_converter(model, rt::sel<"intensDataCell">);
    if (cell && cell->isKindOf(DataCell::staticClass())) {
      auto* dc = static_cast<DataCell*>(cell);
      // The intensity cell computes on request, so it is asked before its validity is read.
      dc->requestData();
      if (dc->dataValid() && dc->respondsTo(rt::sel<"datamatPtr">))
        sm = static_cast<const datamat*>(dc->perform(rt::sel<"datamatPtr">).ptr());
    }
    if (!sm || !sm->matrix) TS_MR_STOP(613);
    if (app_int(rt::sel<"removeFringes">) == 0) TS_MR_STOP(759);
  } else {
    // With a height search map_ doubles as the search map. sm then points at map_, and must not be
    // read after map_ is blanked for the two windows further down.
    TS_MR_TRY(mr_blank(&map_, sw));
    TS_MR_TRY(mt_copy_window(S, &sw, &map_, &sw));
    sm = &map_;
  }
  int16_t pos[2] = {0, 0}, offsets[2] = {0, 0};
  int32_t level = kNoData, found = 0;
  // The numbers listed are messages from findMRPoleTip; anything else is passed on as a library
  // error.
  if (int32_t m = findMRPoleTip(sm, pos, &level, &found)) {
    if (m == 774 || m == 926 || m == 997 || m == 1099 || m == 925) TS_MR_STOP(m);
    return m;
  }
  if (moveMRPoleTipMasks(sm, &sm->window, pos, offsets) == 0) TS_MR_STOP(925);

  // The mask is laid over the test window after the move, so it matches the window's final place.
  // Points of the pole region above the level are then marked in it.
  TS_MR_TRY(pole_tip::clear_mask_to(all, testWindow_, 1));
  TS_MR_TRY(rw_mask_above_level(sm, &poleRegion_, level, all));
  int32_t nT = 0, nR = 0;
  // These counts are the bases of the two point percentages and have to be taken from the search
  // map while it still exists.
  TS_MR_TRY(mt_count_valid(sm, &testWindow_, &nT));
  TS_MR_TRY(mt_count_valid(sm, &refWindow_, &nR));
  windowInfo fw{};
  if (int e = mt_find_mask_window(all, &poleRegion_, &fw)) TS_MR_STOP(e == ERR_ALL_BAD_DATA ? 924 : 898);
  // At least five rows are needed, so that a quarter of the height is at least one whole row: 5 /
  // 4 gives 1.
  if (fw.height <= 4) TS_MR_STOP(924);
  const windowInfo quarter = pole_tip::win(fw.x, fw.y, fw.width, fw.height / 4);
  windowInfo top{};
  if (int e = mt_find_mask_window(all, &quarter, &top)) TS_MR_STOP(e == ERR_ALL_BAD_DATA ? 924 : 898);
  // The profile has the width of the marks in the top quarter and runs down to the end of the
  // mask. With the mask in rows 20..109 and the top at 45, it is 90 - 25 = 65 rows high.
  const windowInfo profile = pole_tip::win(top.x, top.y, top.width, all->window.height - (top.y - all->window.y));
  int32_t level1 = kNoData, level2 = kNoData, row1 = -1, row2 = -1;
  TS_MR_TRY(rw_pole_tip_levels(sm, search, &testWindow_, &profile, all, 3, sep12, sep23, &level1, &level2, &row1,
                               &row2));
  // The marked rows plus both gaps: marks in 45..84 with gaps of 5 give 40..89. The recession
  // strips lie outside this band.
  definedWindow_ = pole_tip::win(testWindow_.x, fw.y - topGap_, testWindow_.width, fw.height + topGap_ + bottomGap_);
  const bool levels = level1 != kNoData && level2 != kNoData;
  windowInfo poleWin[3]{};
  if (levels) {
    // The rows come back relative to the profile and are turned into rows of the test window. With
    // the profile at 45, the window at 20 and rows 10 and 22, r1 is 35 and r2 is 47. The three
    // parts then have 36, 12 and 42 rows and together fill the 90 of the mask.
    const int r1 = row1 + profile.y - testWindow_.y, r2 = row2 + profile.y - testWindow_.y;
    const windowInfo& w0 = all->window;
    poleWin[0] = pole_tip::win(w0.x, w0.y, w0.width, r1 + 1);
    poleWin[1] = pole_tip::win(w0.x, w0.y + r1 + 1, w0.width, r2 - r1);
    poleWin[2] = pole_tip::win(w0.x, w0.y + r2 + 1, w0.width, w0.height - r2 - 1);
  }
  // Checked after the move, since a shared point would put test heights into the reference fit.
  if (wn_compare(&testWindow_, &refWindow_) != WN_DISJOINT) TS_MR_STOP(1097);

  windowInfo both{};
  wn_union(&testWindow_, &refWindow_, &both);
  // From here on map_ holds source heights in the two windows and no data elsewhere, whichever map
  // was searched.
  TS_MR_TRY(mr_blank(&map_, both));
  TS_MR_TRY(mt_copy_window(S, &testWindow_, &map_, &testWindow_));
  TS_MR_TRY(mt_copy_window(S, &refWindow_, &map_, &refWindow_));
  // Comes before the fit, so that removing a surface carries the offset over to the test area.
  if (refOffset != 0) TS_MR_TRY(mt_add_const_masked(&map_, &refWindow_, nullptr, refOffset));
  if (spikes) TS_MR_TRY(mt_remove_spikes_about_fit(&map_, spikeHt));
  allSurfInfo fits{};
  // All four surfaces are fitted in one go, whichever is removed: the plane is kept in refPlane_
  // and the cylinder gives the radius of curvature even when nothing is subtracted.
  TS_MR_TRY(fi_fit_all_surfs(&map_, &refWindow_, &fits));
  surfInfo piston{}, sphere{}, cylinder{};
  all_surf_info_split(&fits, &piston, &refPlane_, &sphere, &cylinder);
  if (surface > 0) {
    const surfInfo* f = surface == 1 ? &piston : surface == 3 ? &refPlane_ : surface == 7 ? &sphere : &cylinder;
    TS_MR_TRY(mt_subtract_fit(&map_, &map_.window, f, -2147483647 - 1, kNoData - 1));
  }
  bool split = levels;
  // Each pole gets the marks of the full mask that fall into its rows. A part without rows, or
  // without marks, ends the split.
  for (int i = 0; i < 3 && split; ++i) {
    mask* pm = &masks_[1 + i].m;
    TS_MR_TRY(pole_tip::clear_mask_to(pm, all->window, all->bits));
    windowInfo pw{};
    if (poleWin[i].height > 0 && wn_intersect(&poleWin[i], &all->window, &pw) == 0)
      TS_MR_TRY(mt_copy_mask_window(all, &pw, pm, &pw));
    dataExtent e{};
    uint8_t empty = 1, full = 0, rect = 0;
    mt_mask_status(pm, &e, &empty, &full, &rect);
    if (empty) split = false;
  }
  // The pole masks exist together or not at all. Freeing them here also removes those left by an
  // earlier run.
  if (!split)
    for (int i = 1; i < 4; ++i) pole_tip::free_mask(masks_[i]);
  // Applied after the surface is removed and through the mask, so it touches just the marked pole
  // points, and before the copies, so the pole maps and the test map both include it.
  if (poleDiff != 0) TS_MR_TRY(mt_add_const_masked(&map_, &poleRegion_, all, poleDiff));
  for (int i = 0; i < 3; ++i) {
    datamat* pm = &pole_[i].m;
    // The pole maps are sized to the test window in any case; without a split they hold no data at
    // all.
    TS_MR_TRY(mr_blank(pm, testWindow_));
    if (masks_[1 + i].m.matrix) {
      TS_MR_TRY(mt_copy_window(&map_, &testWindow_, pm, &testWindow_));
      TS_MR_TRY(mt_mask_data(&masks_[1 + i].m, pm));
    }
  }
  // With intensity search the counts come from the intensity map, which may hold no point where
  // the height data do: the percentage then has no value.
  refPointsPct = nR > 0 ? 100.0 * fits.npoints / nR : kNoValue;
  {
    const double c = cylinder.y2_coef;
    refRadCrv = pole_tip::radius_of_curvature(height_, res, c);
  }
  TS_MR_TRY(pv_peakval(&map_, &map_.window, &pv_));
  TS_MR_TRY(mr_blank(&test_.m, testWindow_));
  TS_MR_TRY(mt_copy_window(&map_, &testWindow_, &test_.m, &testWindow_));
  TS_MR_TRY(pv_peakval(&test_.m, &test_.m.window, &testPv_));
  testPointsPct = nT > 0 ? 100.0 * testPv_.npoints / nT : kNoValue;
  // The error is kept apart from the return value, because the maps and statistics are complete by
  // now and stay usable without the test plane.
  late = pole_tip::test_plane(&map_, &test_.m, &allWindow_, &testData_, &testPlane_, &refPlane_, worldCoordExtent());
  // Reached when all the required steps have succeeded, so the attributes show the settings behind
  // the present map.
  mr_sel(attribs[aRemove])->selectionKey(surface);
  mr_sel(attribs[aSearch])->selectionKey(search);
  mr_num(attribs[aSpikeHt])->number(spikeHt);
  static_cast<BoolPC*>(attribs[aSpikes])->state(spikes);
  return 0;
}
