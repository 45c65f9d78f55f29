/*
 * Measures how far the glass around a head's poles lies from a reference surface, for the general
 * map and for the MR map. Both classes share build, which hangs the parameters, attributes and
 * result cells, and levelAndMeasure, which levels the map and takes its statistics. A process call
 * brings the parent cell up to date, reads its masks or windows, marks test and reference areas,
 * and copies the marked points into map_. Levelling then fills test_, from which the strip means
 * in centre and the test plane are taken. The attributes are written last, so they describe the
 * last run that succeeded.
 */
#include "cells/poletip/base_layer_cell.h"

#include <algorithm>
#include <cmath>

#include "analysis/surf_info_helpers.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/cell_makers.h"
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
#include "core/map/matrix_trim.h"
#include "core/record_alloc.h"
#include "core/region/mask_apply.h"
#include "core/region/mask_ops.h"
#include "core/window.h"
#include "model/startup/startup_options.h"
#include "results/numeric/num_dc.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "units/no_value.h"
#include "units/unit_table.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"
#include "cells/poletip/pole_tip_steps.h"

// The result cells reach these operations by selector, as build does with "T_datamatPtr" and
// "TR_datamatPtr". A name changed here has to change there too, because the compiler does not
// compare the two.
TS_CLASS(BaseLyrRecMatDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:heightUnitsConverter:",
                        &BaseLyrRecMatDC::masterModelConverters>(),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("TR_datamatPtr", TR_datamatPtr),
         TS_OP("T_datamatPtr", T_datamatPtr), TS_OP("TR_peakvalInfoPtr", TR_peakvalInfoPtr),
         TS_OP("T_peakvalInfoPtr", T_peakvalInfoPtr), TS_OP("TR_peakvalDC", TR_peakvalDC),
         TS_OP("T_peakvalDC", T_peakvalDC), TS_OP("TR_windowInfoPtr", TR_windowInfoPtr),
         TS_OP("windowInfoPtr", windowInfoPtr), TS_OP("R_plnSurfInfoPtr", R_plnSurfInfoPtr),
         TS_OP("plnSurfInfoPtr", plnSurfInfoPtr));

namespace {

// A NAN limit means no limit on that side, and a width of 0 keeps the cell's default width. The
// limits are set before the value.
NumPC* plain(const char* ident, const char* label, double value, double lo, double hi, int width, int prec) {
  auto* n = NumPC::internalUnitsUnitsConverterNew(nullptr, 0, nullptr);
  n->identSTR(ident)->labelSTR(label);
  if (!std::isnan(lo)) n->minNumber(lo);
  if (!std::isnan(hi)) n->maxNumber(hi);
  if (width) n->defaultWidth(width);
  n->defaultPrec(prec);
  n->number(value);
  return n;
}

// A negative key makes no selection. The attributes use -1 because they have nothing to show until
// a run records its choice.
SelPC* choice(const char* ident, const char* label, SelPC::Entries e, int32_t key, bool dropDown) {
  SelPC* s = SelPC::withEntries(ident, label, e);
  if (!dropDown) s->dropDownMenu(0);
  if (key >= 0) s->selectionKey(key);
  return s;
}

bool empty_window(const windowInfo& w) { return w.width <= 0 || w.height <= 0; }
bool disjoint(const windowInfo& a, const windowInfo& b) { return wn_compare(&a, &b) == WN_DISJOINT; }
windowInfo joined(const windowInfo& a, const windowInfo& b) {
  windowInfo u{};
  wn_union(&a, &b, &u);
  return u;
}

const rt::Value kNoConverter = static_cast<rt::Object*>(nullptr);
}  // namespace

// Without a class given, the cell is made as this class. A null from MatDC is passed on before
// build would write through it.
BaseLyrRecMatDC* BaseLyrRecMatDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                        rt::Object* height) {
  auto* c = static_cast<BaseLyrRecMatDC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  return c ? build(c, model, lateral, height, false) : nullptr;
}

// The MR map has no glass location, etch choice or sigma filter, its spike factor starts inside
// its limit of 1, and the reference fit's coefficients exist only with diagnostics.
BaseLyrRecMatDC* BaseLyrRecMatDC::build(BaseLyrRecMatDC* c, rt::Object* model, rt::Object* lateral,
                                        rt::Object* height, bool mr) {
  c->identSTR("D_BASE_LAYER_REC_MAT");
  c->lateral_ = lateral;
  c->angle_ = rt::make<AnUnCvtr>();
  auto* save = rt::make<ActPC>();
  save->labelSTR("Save Data")->identSTR("B_SAVE_DATA");
  save->client(c)->actionSelector(rt::sel<"saveData">);
  c->addActuator(save);
  const double none = NAN;
  ParamCell** p = c->params;
  p[kTrim] = plain("P_TRIM_CNT", "Trim:", 0, 0, none, 0, 0);
  p[kTrimMode] = choice("P_TRIM_MODE", "Trim Mode:", {{0, "All"}, {1, "Outside"}}, 0, false);
  p[kRemove] = SurfSelPC::newCell(nullptr);
  p[kRemove]->identSTR("P_REM_SURF_TYPE")->labelSTR("Remove:");
  static_cast<SelPC*>(p[kRemove])->selectionKey(0);
  if (!mr)
    p[kGlass] = choice("P_GLASS_LOCATION", "Glass Location:",
                       {{1, "Both"}, {2, "Left"}, {3, "Right"}, {4, "Center"}, {5, "Center All"}, {6, "Center Split"},
                        {0, "None"}},
                       1, true);
  p[kSpikes] = new_bool("P_SPIKES", "Remove Spikes:");
  static_cast<BoolPC*>(p[kSpikes])->state(0);
  p[kSpikeHt] = plain("P_SPIKE_HT", "Spike Height(xRMS):", 3, mr ? 1 : 0, none, 5, 2);
  if (!mr) {
    p[kEtchMode] = choice("P_REMOVE_ETCH", "Remove Etch:", {{0, "Area"}, {1, "Width"}}, 0, false);
    p[kSigma] = plain("P_SIGMA_FLTR", "Sigma Filter:", 0, 0, 5, 0, 1);
  }
  // The MR map leaves kGlass, kEtchMode and kSigma null, so loops over params must skip empty
  // slots. The dependency set here is what brings a parameter's "changed" to updateBecause.
  for (ParamCell* cell : c->params) {
    if (!cell) continue;
    cell->rt::Object::addDependent(c);
    c->addParam(cell);
  }
  ParamCell** a = c->attribs;
  a[aTrim] = plain("A_TRIM_CNT", "Trimmed:", 0, none, none, 0, 0);
  a[aTrimMode] = choice("A_TRIM_MODE", "Trim Mode:", {{0, "All"}, {1, "Outside"}}, -1, true);
  a[aRemove] = SurfSelPC::newCell(nullptr);
  a[aRemove]->identSTR("A_REM_SURF_TYPE")->labelSTR("Removed:");
  if (!mr)
    a[aGlass] = choice("A_GLASS_LOCATION", "Glass Location:",
                       {{1, "Both"}, {2, "Left"}, {3, "Right"}, {4, "Center"}, {5, "Center All"}, {6, "Center Split"},
                        {0, "None"}},
                       -1, true);
  a[aSpikes] = new_bool("A_SPIKES", "Spikes Removed:");
  a[aSpikeHt] = plain("A_SPIKE_HT", "Spike Height(xRMS):", 0, none, none, 5, 2);
  // The attributes are read-only records of a finished run. This cell does not make itself their
  // dependent, so writing them in recordSteps does not mark the data stale.
  for (ParamCell* cell : c->attribs) {
    if (!cell) continue;
    cell->readOnly(1);
    c->addAttrib(cell);
  }

  // The rows below take the addresses of fields in c, such as &c->refPointsPct and the four centre
  // entries, so those fields must stay where they are while the result cells exist.
  const TestRefTree tree(c, model, lateral, height);
  c->testPvDC_ = tree.areaStatistics();
  tree.points("Points (Test)", rt::sel<"T_datamatPtr">);
  tree.field("Points (Ref)(%)", "D_REF_POINTS_PCT", &c->refPointsPct, false, 3, 5, 1);
  tree.field("Points (Test)(%)", "D_TEST_POINTS_PCT", &c->testPointsPct, false, 3, 5, 1);
  tree.tilts(c->angle_);
  tree.field("Center Top Recession", "D_CTR_TOP_REC", &c->centre[0], true, 3, 6, 3);
  tree.field("Center Bottom Recession", "D_CTR_BOTTOM_REC", &c->centre[1], true, 3, 6, 3);
  tree.field("Center Left Recession", "D_CTR_LEFT_REC", &c->centre[2], true, 3, 6, 3);
  tree.field("Center Right Recession", "D_CTR_RIGHT_REC", &c->centre[3], true, 3, 6, 3);
  if (!mr || startupSettings.diagnosticsEnabled) tree.referenceFit(c->refFit_);
  tree.add(make_cell("ProcStatsDC", rt::sel<"masterModel:">, {model}));
  for (const char* cls : {"FcPlotDC", "ObPlotDC", "D3PlotDC", "D3SModelPlotDC", "SdPlotDC"}) tree.plot(cls, rt::sel<"TR_datamatPtr">);
  tree.histogram();
  // Makes the model's region offset notices reach updateBecause; terminate undoes it.
  if (model) model->addDependent(c);
  return c;
}

const rt::Class* BaseLyrRecMatDC::configClass() { return rt::class_named("DataVwCfg"); }

// The extent belongs to the application's pole-tip recession map, not to this cell. It is 0 when
// the model has no such cell or the cell does not answer. The runs use its low 16 bits as a row
// count.
uint32_t BaseLyrRecMatDC::worldCoordExtent() const {
  rt::Object* ptr = model_converter(masterModel(), rt::sel<"poleTipRecMat1DC">);
  return ptr && ptr->respondsTo(rt::sel<"worldCoordExtent">)
             ? static_cast<uint32_t>(ptr->perform(rt::sel<"worldCoordExtent">).integer())
             : 0;
}

// MatDC clears what it holds itself; test_ is added by this class and is freed here. The record is
// initialised again after the free, so that a later resize starts from an empty map.
DataCell* BaseLyrRecMatDC::clear() {
  MatDC::clear();
  dm_free_data(&test_.m);
  dm_init_data(&test_.m);
  return this;
}

// Three things make the map stale: a region offset changed in the model, a parameter of this cell,
// and the mask editor. Nothing is computed here; the flag is all that is set.
void BaseLyrRecMatDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  rt::Object* model = masterModel();
  if (sender && sender == model && (aspect == rt::sel<"testRegionOffset"> || aspect == rt::sel<"refRegionOffset">)) {
    setDataStale(1);
    return;
  }
  if (aspect != rt::sel<"changed"> || !sender) return;
  for (ParamCell* p : params)
    if (p == sender) {
      setDataStale(1);
      return;
    }
  if (rt::Object* editor = model_converter(model, rt::sel<"maskEditor">); editor && sender == editor) setDataStale(1);
}

// Undoes the dependencies made in build, skipping the slots that the MR map leaves null, and frees
// the maps before the base class ends the cell.
void BaseLyrRecMatDC::terminate() {
  angle_ = nullptr;
  for (ParamCell* p : params)
    if (p) p->removeDependent(this);
  if (rt::Object* model = masterModel()) model->removeDependent(this);
  clear();
  MatDC::terminate();
}

// Validity is withdrawn first and given back at the very end, so each early return leaves the cell
// invalid. The recessions are set to no value for the same reason: a run fills in just the strips
// that its glass location has.
DataCell* BaseLyrRecMatDC::process() {
  setDataValid(0);
  for (double& v : centre) v = kNoValue;
  // Key 0 is the "None" entry, which empties the cell instead of running. The line needs
  // params[kGlass], which the MR map does not have, and so that class has its own process.
  if (static_cast<SelPC*>(params[kGlass])->selectionKey() == 0) {
    resetAll(0);
    return this;
  }
  rt::Object* parent = dataSource();
  if (!parent || !parent->respondsTo(rt::sel<"dataValid">)) return this;
  // The parent is asked to compute before its validity is read, since its masks and windows are
  // the input of the run.
  if (parent->respondsTo(rt::sel<"requestData">)) parent->perform(rt::sel<"requestData">);
  if (parent->perform(rt::sel<"dataValid">).integer() == 0) return this;
  int message = 0;
  const int err = run(&message);
  // The message is tested before the error code because run returns 0 when it sets a message.
  // Testing err alone would take such a run for a success.
  if (message) {
    report_message(masterModel(), message);
    return this;
  }
  if (err) {
    report_library_error(masterModel(), err);
    return this;
  }
  setDataValid(1);
  setDataStale(0);
  return this;
}

// All settings are read once before the work starts, so the steps and the attributes recorded
// afterwards use the same values. The trim count loses its fraction: 2.9 becomes 2.
BaseLyrRecMatDC::LevelSteps BaseLyrRecMatDC::levelSteps() {
  rt::Object* model = masterModel();
  auto ask = [model](rt::Sel op) { return model && model->respondsTo(op) ? model->perform(op) : rt::Value(); };
  LevelSteps st;
  st.trim = int(static_cast<NumPC*>(params[kTrim])->number());
  st.trimMode = static_cast<SelPC*>(params[kTrimMode])->selectionKey();
  st.remove = static_cast<SelPC*>(params[kRemove])->selectionKey();
  st.testOffset = int32_t(ask(rt::sel<"testRegionOffset">).integer());
  st.refOffset = int32_t(ask(rt::sel<"refRegionOffset">).integer());
  st.spikes = static_cast<BoolPC*>(params[kSpikes])->state();
  st.spikeHt = static_cast<NumPC*>(params[kSpikeHt])->number();
  return st;
}

// Called as the last act of a run. After a failure the attributes keep the settings of the last
// run that succeeded. The glass location is not among them because the MR map has no such
// attribute.
void BaseLyrRecMatDC::recordSteps(const LevelSteps& st) {
  static_cast<NumPC*>(attribs[aTrim])->number(st.trim);
  static_cast<SelPC*>(attribs[aTrimMode])->selectionKey(st.trimMode);
  static_cast<BoolPC*>(attribs[aSpikes])->state(st.spikes);
  static_cast<NumPC*>(attribs[aSpikeHt])->number(st.spikeHt);
  static_cast<SelPC*>(attribs[aRemove])->selectionKey(st.remove);
}

// With the areas marked and the map masked to them: the region offsets, trim, spikes and the
// chosen fit about the reference, then the statistics of the whole map and of the test area.
int BaseLyrRecMatDC::levelAndMeasure(const LevelSteps& st, const windowInfo& R, const windowInfo& T, const mask* refMask,
                                     const mask* testMask, double refArea, double testArea, double* rms) {
  // The offset goes on before the fit, so removing the fit passes it on to the test area. With the
  // reference at 100, an offset of 5 and the test area at 80, removing a constant gives 80 - 105 =
  // -25 instead of -20.
  if (st.refOffset != 0)
    if (int err = mt_add_const_masked(&map_, &R, refMask, st.refOffset)) return err;
  if (st.trim >= 1)
    if (int err = mt_trim_data_mode(&map_, nullptr, st.trim, st.trimMode == 1)) return err;
  if (st.spikes)
    if (int err = mt_remove_spikes_about_fit(&map_, st.spikeHt)) return err;
  if (st.remove >= 1) {
    // The menu keys are not the fit's type numbers: 1 becomes 0, 3 becomes 1, 7 becomes 2, and any
    // other key from 1 up becomes 3.
    const int type = st.remove == 1 ? 0 : st.remove == 3 ? 1 : st.remove == 7 ? 2 : 3;
    surfInfo fit{};
    if (int err = fi_fit_poly_surf(&map_, &R, type, &fit, rms)) return err;
    // A constant fit carries no tilt, so the plane that refFit_ reports needs a fit of its own. It
    // has to be made before the subtraction changes the map.
    if (type == 0) {
      if (int err = fi_fit_poly_surf(&map_, &R, 1, &refFit_, rms)) return err;
    } else {
      // The other types already hold a plane. With the second-order coefficients set to 0, refFit_
      // keeps the constant and linear terms of the surface removed; for a curved surface this is
      // not the same as a separate plane fit.
      refFit_ = fit;
      refFit_.type = 1;
      refFit_.x2y2_coef = refFit_.xy_coef = refFit_.x2_coef = refFit_.y2_coef = 0;
    }
    refPointsPct = refArea > 0 ? 100.0 * refFit_.npoints / refArea : 0;
    // The surface was fitted to the reference window but is taken from the whole map, and this is
    // what expresses the test area relative to the reference. The upper limit stays one below the
    // no-data value.
    if (int err = mt_subtract_fit(&map_, &map_.window, &fit, -2147483647 - 1, kNoData - 1)) return err;
  } else {
    if (int err = fi_fit_poly_surf(&map_, &R, 1, &refFit_, rms)) return err;
    refPointsPct = refArea > 0 ? 100.0 * refFit_.npoints / refArea : 0;
  }
  // Added after the spike removal and the fit, so the test offset influences neither and shifts
  // the test points by exactly its amount.
  if (st.testOffset != 0)
    if (int err = mt_add_const_masked(&map_, &T, testMask, st.testOffset)) return err;
  if (int err = pv_peakval(&map_, &map_.window, &pv_)) return err;
  if (int err = mt_find_data_window(&map_, nullptr, &allWindow_)) return err;
  // test_ is copied after all the levelling, so its statistics, its plane and the strip means
  // describe the levelled heights. The windows found here are used again when the caller fits the
  // test plane.
  if (int err = dm_resize_data(&test_.m, &T, 1)) return err;
  if (int err = mt_copy_window(&map_, &T, &test_.m, &T)) return err;
  if (int err = pv_peakval(&test_.m, &test_.m.window, &testPv_)) return err;
  if (int err = mt_find_data_window(&test_.m, nullptr, &testWindow_)) return err;
  testPointsPct = testArea > 0 ? 100.0 * testPv_.npoints / testArea : 0;
  return 0;
}

// Returns a library error, or 0 with a message number in *message for conditions that have their
// own text. The comma expressions below do the second: they store the number and yield 0.
int BaseLyrRecMatDC::run(int* message) {
  rt::Object* model = masterModel();
  rt::Object* parent = dataSource();
  auto ask = [](rt::Object* o, rt::Sel op) { return o && o->respondsTo(op) ? o->perform(op) : rt::Value(); };
  const int g = static_cast<SelPC*>(params[kGlass])->selectionKey();
  const auto* input = static_cast<const datamat*>(
      dataSelector() && model && model->respondsTo(dataSelector()) ? model->perform(dataSelector()).ptr() : nullptr);
  if (!input || !input->matrix) return ERR_ALL_BAD_DATA;
  windowInfo D{};
  if (int err = mt_find_data_window(input, nullptr, &D)) return err;
  const LevelSteps steps = levelSteps();
  const double sigma = static_cast<NumPC*>(params[kSigma])->number();
  const int etchMode = static_cast<SelPC*>(params[kEtchMode])->selectionKey();
  const auto* tmask = static_cast<const mask*>(ask(parent, rt::sel<"testMask">).ptr());
  const auto* rmask = static_cast<const mask*>(ask(parent, rt::sel<"referenceMask">).ptr());
  if (!tmask || !tmask->matrix || !rmask || !rmask->matrix) return *message = 1098, 0;
  dataExtent te{}, re{};
  uint8_t empty = 0, full = 0;
  mt_mask_status(tmask, &te, &empty, &full, nullptr);
  if (empty) return *message = 367, 0;
  if (full) return *message = 1099, 0;
  // TM is the extent of the marks in the test mask, while T is the part of it that holds data. The
  // centre strips are laid out from TM and the side areas from T.
  const windowInfo TM = pole_tip::win(te.x, te.y, te.width, te.height);
  windowInfo T{}, R{};
  if (wn_intersect(&D, &TM, &T) != 0) return *message = 844, 0;
  mt_mask_status(rmask, &re, &empty, &full, nullptr);
  if (empty) return *message = 366, 0;
  if (full) return *message = 997, 0;
  const windowInfo RM = pole_tip::win(re.x, re.y, re.width, re.height);
  if (wn_intersect(&D, &RM, &R) != 0) return *message = 842, 0;
  uint8_t overlap = 0;
  if (int err = mt_masks_overlap(tmask, rmask, &overlap)) return err;
  if (overlap) return *message = 1097, 0;

  // One byte map seen through three layers: test marks add bit 0, reference marks write 2.
  MaskOwner regions;
  // The window must be set before alloc, which sizes the map by it. The three layers are copied
  // after alloc because they share its matrix; they own nothing, and regions has to outlive them.
  regions.m.window = tmask->window;
  if (int err = regions.alloc()) return err;
  mt_fill_mask(&regions.m, 0);
  mask testLayer = regions.m, refLayer = regions.m, unionLayer = regions.m;
  testLayer.bits = 1;
  refLayer.bits = 2;
  unionLayer.bits = 3;
  auto markTest = [&](const windowInfo& w) { return mt_set_mask_window(&testLayer, &w, 255); };
  auto markRef = [&](const windowInfo& from, const windowInfo& to) {
    return mt_mask_or_window(rmask, &from, &refLayer, &to);
  };

  const auto* P = static_cast<const windowInfo*>(ask(parent, rt::sel<"poleRegionWindow">).ptr());
  const auto* E = static_cast<const windowInfo*>(ask(parent, rt::sel<"etchRegionWindow">).ptr());
  const auto* M = static_cast<const windowInfo*>(ask(parent, rt::sel<"maskModeDefinedWindow">).ptr());
  if (!P || !E || !M) return ERR_BAD_PARAM;
  // Adding 0.5 before the cut rounds to the nearest pixel: a width of 4.6 pixels becomes 5.
  const int w = int(convert_units(lateral_, ask(parent, rt::sel<"nominalEtchWidth">).dbl(), kUnitMeters, kPixels) + 0.5);
  const int maskMode = int(ask(parent, rt::sel<"maskMode">).integer());
  const bool etchValid = ask(parent, rt::sel<"etchDataValid">).integer() != 0;
  // The side areas take the rows of the pole region and keep the columns of the test mask.
  T.y = P->y;
  T.height = P->height;
  windowInfo LT{}, LR{}, RT{}, RR{};
  // The test and reference rectangles move sideways to the first data column, and the marks of the
  // reference mask are copied along with the move. Location 1, "Both", passes through this block
  // and the next.
  if (g == 1 || g == 2) {
    LT = T;
    LT.x = D.x;
    LR = R;
    LR.x = D.x;
    if (int err = markTest(LT)) return err;
    if (int err = markRef(R, LR)) return err;
    // A moved area must not reach its original place, where the poles are. With data from column
    // 0, a rectangle 40 wide at column 30 moves to 0..39 and still touches 30..69, so the run
    // ends.
    if (!disjoint(LT, T) || !disjoint(LR, R)) return ERR_PTR_ACQ_MASK_TOO_SMALL;
  }
  if (g == 1 || g == 3) {
    RT = T;
    // Puts the rectangle's last column on the last data column: with data in 0..199 and a width of
    // 40, x is 160.
    RT.x = int16_t(D.x + D.width - T.width);
    RR = R;
    RR.x = int16_t(D.x + D.width - R.width);
    if (int err = markTest(RT)) return err;
    if (int err = markRef(R, RR)) return err;
    if (!disjoint(RT, T) || !disjoint(RR, R)) return ERR_PTR_ACQ_MASK_TOO_SMALL;
  }
  // The areas are taken before T and R become joined windows. Two rectangles of 40 by 20 at
  // columns 0 and 160 cover 1600 points, while the window around both is 200 wide and would count
  // 4000.
  double testArea = double(T.width) * T.height, refArea = double(R.width) * R.height;
  if (g == 1) {
    testArea *= 2;
    refArea *= 2;
    T = joined(LT, RT);
    R = joined(LR, RR);
  } else if (g == 2) {
    T = LT;
    R = LR;
  } else if (g == 3) {
    T = RT;
    R = RR;
  }
  // Chooses the rectangle that the centre strips must leave out: the parent's defined window in
  // mask mode 2, the pole region when there is no etch data, or otherwise the pole region extended
  // by the etched area or by the nominal width. A pole region at column 50, 20 wide, grown by 5
  // gives 45..74.
  auto band = [&]() {
    if (maskMode == 2) return *M;
    if (!etchValid) return *P;
    if (etchMode == 0) return joined(*E, *P);
    windowInfo grown = *P;
    grown.y = int16_t(std::max(0, grown.y - w));
    grown.x = int16_t(std::max(0, grown.x - w));
    grown.width = int16_t(grown.width + 2 * w);
    grown.height = int16_t(grown.height + 2 * w);
    return joined(grown, *P);
  };
  windowInfo CL{}, CR{}, CT{}, CB{};
  if (g == 4 || g == 5) {
    const windowInfo B = band();
    // The strips lie between the band and the edges of the test mask. With the mask in columns
    // 10..109 and the band in 40..69, the left strip is 10..39 and the right one 70..109.
    CL = pole_tip::win(TM.x, B.y, B.x <= TM.x ? 1 : B.x - TM.x, B.height);
    CR = pole_tip::win(B.x + B.width, B.y, TM.x + TM.width - (B.x + B.width), B.height);
    // A strip of no width or height has nothing to mark and gives no recession.
    if (!empty_window(CL))
      if (int err = markTest(CL)) return err;
    if (!empty_window(CR))
      if (int err = markTest(CR)) return err;
    // The joined window also spans the band between the strips. The band carries no test mark, and
    // masking by marks is what keeps it out of the measurement.
    T = joined(CL, CR);
    R = RM;
    if (int err = markRef(RM, RM)) return err;
  }
  if (g == 5 || g == 6) {
    const windowInfo B = band();
    // Does the same by rows: with the mask in rows 0..99 and the band in 40..59, the top strip is
    // 0..39 and the bottom one 60..99. "Center All" adds them to the side strips, whose reference
    // is already marked; "Center Split" has to mark its own.
    CT = pole_tip::win(TM.x, TM.y, TM.width, B.y <= TM.y ? 1 : B.y - TM.y);
    if (!empty_window(CT))
      if (int err = markTest(CT)) return err;
    T = joined(CT, T);
    CB = pole_tip::win(TM.x, B.y + B.height, TM.width, TM.y + TM.height - (B.y + B.height));
    if (!empty_window(CB))
      if (int err = markTest(CB)) return err;
    T = joined(CB, T);
    if (g == 6) {
      R = RM;
      if (int err = markRef(RM, RM)) return err;
    }
  }
  windowInfo A = joined(R, T);
  // Areas that leave the map end the run instead of being measured as they stand.
  for (windowInfo* x : {&A, &R, &T}) {
    windowInfo cut{};
    if (int err = wn_intersect(x, &input->window, &cut)) return err;
    *x = cut;
  }
  if (int err = dm_resize_data(&map_, &A, 1)) return err;
  if (int err = mt_extract(input, &map_)) return err;
  // The window A is a rectangle around everything, so it also holds points that belong to neither
  // area. Masking with both bits keeps the test and the reference points.
  if (int err = mt_mask_data(&unionLayer, &map_)) return err;
  // A factor of 0 turns the filter off. It runs on the test window before any levelling step.
  if (sigma > 0)
    if (int err = mt_clip_outliers(&map_, &T, sigma, 1, 1, 3)) return err;
  double rms = 0;
  if (int err = levelAndMeasure(steps, R, T, &refLayer, &testLayer, refArea, testArea, &rms)) return err;
  // Takes the mean of the levelled test points under a strip. The strip is cut to the test map
  // first, because T may have been cut to the input. Any failure leaves the no value set by
  // process.
  auto strip = [&](const windowInfo& sw, double* out) {
    windowInfo cut{};
    if (empty_window(sw) || wn_intersect(&sw, &test_.m.window, &cut) != 0) return;
    double mean = 0;
    if (mt_mean(&test_.m, &cut, &mean) == 0) *out = mean;
  };
  if (g == 4 || g == 5) {
    strip(CL, &centre[2]);
    strip(CR, &centre[3]);
  }
  if (g == 5 || g == 6) {
    strip(CT, &centre[0]);
    strip(CB, &centre[1]);
  }
  if (int err = fi_fit_poly_surf(&test_.m, &testWindow_, 1, &testFit_, &rms)) return err;
  // The extent's low half is the row count, so 480 rows give 479 as the last row. Both planes are
  // changed in place, which needs refFit_ to be fitted anew in every run, as levelAndMeasure does.
  const int flipRow = int(worldCoordExtent() & 0xFFFF) - 1;
  surf_info_flip_y(&testFit_, flipRow);
  surf_info_flip_y(&refFit_, flipRow);
  recordSteps(steps);
  static_cast<SelPC*>(attribs[aGlass])->selectionKey(g);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The MR base-layer map

TS_CLASS(MRBaseLyrRecMatDC, BaseLyrRecMatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:heightUnitsConverter:",
                        &MRBaseLyrRecMatDC::masterModelConverters>());

// build returns the same object it is given, so the cast back to the MR class holds.
MRBaseLyrRecMatDC* MRBaseLyrRecMatDC::masterModelConverters(const rt::Class* cls, rt::Object* model,
                                                            rt::Object* lateral, rt::Object* height) {
  auto* c = static_cast<MRBaseLyrRecMatDC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  return c ? static_cast<MRBaseLyrRecMatDC*>(build(c, model, lateral, height, true)) : nullptr;
}

// Follows the base class's sequence without the glass location test. runMR has no message numbers
// to hand back, so every failure is reported as a library error.
DataCell* MRBaseLyrRecMatDC::process() {
  setDataValid(0);
  for (double& v : centre) v = kNoValue;
  rt::Object* parent = dataSource();
  if (!parent || !parent->respondsTo(rt::sel<"dataValid">)) return this;
  if (parent->respondsTo(rt::sel<"requestData">)) parent->perform(rt::sel<"requestData">);
  if (parent->perform(rt::sel<"dataValid">).integer() == 0) return this;
  if (const int err = runMR()) {
    report_library_error(masterModel(), err);
    return this;
  }
  setDataValid(1);
  setDataStale(0);
  return this;
}

int MRBaseLyrRecMatDC::runMR() {
  rt::Object* model = masterModel();
  rt::Object* parent = dataSource();
  auto ask = [](rt::Object* o, rt::Sel op) { return o && o->respondsTo(op) ? o->perform(op) : rt::Value(); };
  const auto* input = static_cast<const datamat*>(
      dataSelector() && model && model->respondsTo(dataSelector()) ? model->perform(dataSelector()).ptr() : nullptr);
  if (!input || !input->matrix) return ERR_ALL_BAD_DATA;
  windowInfo D{};
  if (int err = mt_find_data_window(input, nullptr, &D)) return err;
  const LevelSteps steps = levelSteps();
  const auto* tw = static_cast<const windowInfo*>(ask(parent, rt::sel<"testWindow">).ptr());
  const auto* rw = static_cast<const windowInfo*>(ask(parent, rt::sel<"referenceWindow">).ptr());
  const auto* mw = static_cast<const windowInfo*>(ask(parent, rt::sel<"maskModeDefinedWindow">).ptr());
  if (!tw || !rw || !mw) return ERR_BAD_PARAM;
  windowInfo T = *tw;
  const windowInfo R = *rw, M = *mw;
  // The windows come from the parent and are used at once as sizes for two masks, so an empty one
  // is refused before the allocation.
  if (empty_window(T) || empty_window(R)) return ERR_IMPROPER_WINDOW;
  MaskOwner testMap, refMap;
  testMap.m.window = T;
  refMap.m.window = R;
  if (int err = testMap.alloc()) return err;
  if (int err = refMap.alloc()) return err;
  testMap.m.bits = 1;
  refMap.m.bits = 2;
  // The test mask starts empty and receives the two strips below. The reference mask is filled at
  // once, because the whole reference rectangle counts.
  mt_fill_mask(&testMap.m, 0);
  mt_fill_mask(&refMap.m, 2);
  const double testArea = double(T.width) * T.height, refArea = double(R.width) * R.height;
  // A strip of no height has nothing to mark and gives no recession.
  const windowInfo CT = pole_tip::win(T.x, T.y, T.width, M.y <= T.y ? 1 : M.y - T.y);
  if (!empty_window(CT))
    if (int err = mt_set_mask_window(&testMap.m, &CT, 1)) return err;
  T = joined(CT, T);
  const windowInfo CB = pole_tip::win(T.x, M.y + M.height, T.width, T.y + T.height - (M.y + M.height));
  if (!empty_window(CB)) {
    if (int err = mt_set_mask_window(&testMap.m, &CB, 1)) return err;
    T = joined(CB, T);
  }
  const windowInfo A = joined(R, T);
  if (int err = dm_resize_data(&map_, &A, 1)) return err;
  // The map spans both windows and whatever lies between them. Filling it with no data first keeps
  // the gap from holding leftover heights after the two copies.
  mt_fill(&map_, kNoData);
  if (int err = mt_copy_window(input, &T, &map_, &T)) return err;
  if (int err = mt_copy_window(input, &R, &map_, &R)) return err;
  // Takes out the rows of the band between the strips, so that the poles do not enter the
  // levelling steps or the test statistics.
  if (int err = mt_mask_data(&testMap.m, &map_)) return err;
  double rms = 0;
  if (int err = levelAndMeasure(steps, R, T, &refMap.m, &testMap.m, refArea, testArea, &rms)) return err;
  auto strip = [&](const windowInfo& sw, double* out) {
    windowInfo cut{};
    if (empty_window(sw) || wn_intersect(&sw, &test_.m.window, &cut) != 0) return;
    double mean = 0;
    if (mt_mean(&test_.m, &cut, &mean) == 0) *out = mean;
  };
  // Left and right stay at no value, since this map has strips above and below the band alone.
  strip(CT, &centre[0]);
  strip(CB, &centre[1]);
  if (int err = fi_fit_poly_surf(&test_.m, &testWindow_, 1, &testFit_, &rms)) return err;
  const int flipRow = int(worldCoordExtent() & 0xFFFF) - 1;
  surf_info_flip_y(&testFit_, flipRow);
  surf_info_flip_y(&refFit_, flipRow);
  recordSteps(steps);
  return 0;
}
