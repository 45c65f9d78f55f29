/*
 * Builds the cell for one slider out of those a finder has found: its settings, buttons, a menu
 * tree of numeric results and its plots. Two tables drive the result tree, and a row's position is
 * also its slot in values_ and results_, so lookups by ident and the displayed numbers meet at the
 * same index. Parameter changes mark the cell stale. The next and previous buttons move the slider
 * index within the finder's count and bring the cells up to date, while saving each area splits
 * the map into regions and stores them one by one.
 */
#include "cells/slider/slider_all2_cell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/slider/region_functions.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/cell_makers.h"
#include "cells/slider/slider_find.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_window.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_resize.h"
#include "core/map/matrix_trim.h"
#include "core/map/map_statistics.h"
#include "core/phase_connect/phase_connect.h"
#include "core/phase_connect/region_list.h"
#include "core/record_alloc.h"
#include "core/region/region_ops.h"
#include "core/window.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "runtime/ask.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "units/no_value.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"

// Callers reach the methods by these strings, which need not equal the C++ names: the left and
// right plane records answer to L_ and R_ names. A button's selector has to match its string
// exactly.
TS_CLASS(MHSliderAll2DC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(), TS_FACTORY("masterModel:", make),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("sliderIndex:", sliderIndex),
         TS_OP("userNextSlider", userNextSlider), TS_OP("userPrevSlider", userPrevSlider),
         TS_OP("saveEachData", saveEachData), TS_OP("plnSurfInfoPtr", plnSurfInfoPtr),
         TS_OP("L_plnSurfInfoPtr", leftPlnSurfInfoPtr), TS_OP("R_plnSurfInfoPtr", rightPlnSurfInfoPtr),
         TS_OP("focusErrorDC", focusErrorDC));

namespace {


// The group must be an ident listed in kGroups, because make_result adds the new cell to the group
// it finds without checking for null.
struct ResultRow {
  const char* group;
  const char* ident;
  const char* label;
};

// The result groups in creation order (ident, label, parent: null for the cell).
constexpr const char* kGroups[][3] = {
    {"D_ABS_MNU", "ABS", nullptr},          {"D_ABS_LFT_MNU", "ABS Left", nullptr},
    {"D_ABS_RGT_MNU", "ABS Right", nullptr}, {"D_FLATNESS_MNU", "Flatness", "D_ABS_MNU"},
    {"D_TWIST_MNU", "Twist", "D_ABS_MNU"},   {"D_CAVITY", "Cavity", nullptr},
    {"D_ETCH", "Etch", nullptr},             {"D_FIND_STATS", "Find Stats", nullptr},
    {"D_MISC", "Misc", nullptr},             {"D_PADS", "Pads", nullptr}};

// The row number is the slot in values_ and results_. Rows can be reordered freely as long as code
// goes by ident, but the order within a group is also the order in which its results are added to
// the menu.
constexpr ResultRow kResults[] = {
    {"D_ABS_MNU", "D_ABS_RMS", "ABS rms"},
    {"D_ABS_MNU", "D_CAMBER", "Camber"},
    {"D_ABS_MNU", "D_CAMBER_ANGLE", "Camber Angle"},
    {"D_ABS_MNU", "D_CENTER_ABS_HEIGHT", "Center ABS Height"},
    {"D_ABS_MNU", "D_CROWN", "Crown"},
    {"D_ABS_LFT_MNU", "D_CROWN_LFT", "ABS Left Crown"},
    {"D_ABS_LFT_MNU", "D_ABS_LEFT_POINTS", "ABS Left Points"},
    {"D_ABS_LFT_MNU", "D_ABS_LFT_RMS", "ABS Left rms"},
    {"D_ABS_LFT_MNU", "D_ABS_LEFT_TILTX", "ABS Left TiltX"},
    {"D_ABS_LFT_MNU", "D_ABS_LEFT_TILTY", "ABS Left TiltY"},
    {"D_ABS_RGT_MNU", "D_CROWN_RGT", "ABS Right Crown"},
    {"D_ABS_RGT_MNU", "D_ABS_RIGHT_POINTS", "ABS Right Points"},
    {"D_ABS_RGT_MNU", "D_ABS_RGT_RMS", "ABS Right rms"},
    {"D_ABS_RGT_MNU", "D_ABS_RIGHT_TILTX", "ABS Right TiltX"},
    {"D_ABS_RGT_MNU", "D_ABS_RIGHT_TILTY", "ABS Right TiltY"},
    {"D_FLATNESS_MNU", "D_FLATNESS", "Flatness"},
    {"D_FLATNESS_MNU", "D_FLATNESS_LOW_PT", "Flatness Low Pt"},
    {"D_FLATNESS_MNU", "D_FLATNESS_HIGH_PT", "Flatness High Pt"},
    {"D_TWIST_MNU", "D_TWIST_ANGLE", "Twist Angle"},
    {"D_TWIST_MNU", "D_TWIST_HEIGHT", "Twist Height"},
    {"D_TWIST_MNU", "D_TWIST_HEIGHT_COEF", "Twist Height (coef)"},
    {"D_TWIST_MNU", "D_TWIST_HEIGHT2_COEF", "Twist Height2 (coef)"},
    {"D_CAVITY", "D_CAVITY_DEPTH", "Cavity Depth"},
    {"D_CAVITY", "D_CAVITY_POINTS", "Cavity Points"},
    {"D_CAVITY", "D_CAVITY_RMS", "Cavity rms"},
    {"D_CAVITY", "D_CAVITY_TILTX", "Cavity TiltX"},
    {"D_CAVITY", "D_CAVITY_TILTY", "Cavity TiltY"},
    {"D_ETCH", "D_ETCH_HEIGHT", "Etch Height"},
    {"D_ETCH", "D_ETCH_TILTX", "Etch TiltX"},
    {"D_ETCH", "D_ETCH_TILTY", "Etch TiltY"},
    {"D_ETCH", "D_LFT_ETCH_HEIGHT", "Left Etch Height"},
    {"D_ETCH", "D_LFT_ETCH_POINTS", "Left Etch Points"},
    {"D_ETCH", "D_LFT_ETCH_RMS", "Left Etch rms"},
    {"D_ETCH", "D_LFT_ETCH_TILTX", "Left Etch TiltX"},
    {"D_ETCH", "D_LFT_ETCH_TILTY", "Left Etch TiltY"},
    {"D_ETCH", "D_RGT_ETCH_HEIGHT", "Right Etch Height"},
    {"D_ETCH", "D_RGT_ETCH_POINTS", "Right Etch Points"},
    {"D_ETCH", "D_RGT_ETCH_RMS", "Right Etch rms"},
    {"D_ETCH", "D_RGT_ETCH_TILTX", "Right Etch TiltX"},
    {"D_ETCH", "D_RGT_ETCH_TILTY", "Right Etch TiltY"},
    {"D_ETCH", "D_CTR_ETCH_HEIGHT", "Center Etch Height"},
    {"D_ETCH", "D_CTR_ETCH_POINTS", "Center Etch Points"},
    {"D_ETCH", "D_CTR_ETCH_RMS", "Center Etch rms"},
    {"D_ETCH", "D_CTR_ETCH_TILTX", "Center Etch TiltX"},
    {"D_ETCH", "D_CTR_ETCH_TILTY", "Center Etch TiltY"},
    {"D_FIND_STATS", "D_CORRELATION", "Correlation"},
    {"D_FIND_STATS", "D_CENTER_X", "Center X"},
    {"D_FIND_STATS", "D_CENTER_Y", "Center Y"},
    {"D_FIND_STATS", "D_ROTATION_ANGLE", "Rotation Angle"},
    {"D_MISC", "D_FOCUS_ERROR", "Focus Error"},
    {"D_PADS", "D_PAD_HEIGHT", "Pad Height"},
    {"D_PADS", "D_PAD_TILTX", "Pad TiltX"},
    {"D_PADS", "D_PAD_TILTY", "Pad TiltY"},
    {"D_PADS", "D_LFT_PAD_HEIGHT", "Left Pad Height"},
    {"D_PADS", "D_LFT_PAD_POINTS", "Left Pad Points"},
    {"D_PADS", "D_LFT_PAD_RMS", "Left Pad rms"},
    {"D_PADS", "D_LFT_PAD_STDEV", "Left Pad StDev"},
    {"D_PADS", "D_LFT_PAD_TILTX", "Left Pad TiltX"},
    {"D_PADS", "D_LFT_PAD_TILTY", "Left Pad TiltY"},
    {"D_PADS", "D_RGT_PAD_HEIGHT", "Right Pad Height"},
    {"D_PADS", "D_RGT_PAD_POINTS", "Right Pad Points"},
    {"D_PADS", "D_RGT_PAD_RMS", "Right Pad rms"},
    {"D_PADS", "D_RGT_PAD_STDEV", "Right Pad StDev"},
    {"D_PADS", "D_RGT_PAD_TILTX", "Right Pad TiltX"},
    {"D_PADS", "D_RGT_PAD_TILTY", "Right Pad TiltY"},
    {"D_PADS", "D_CTR_PAD_HEIGHT", "Center Pad Height"},
    {"D_PADS", "D_CTR_PAD_POINTS", "Center Pad Points"},
    {"D_PADS", "D_CTR_PAD_RMS", "Center Pad rms"},
    {"D_PADS", "D_CTR_PAD_TILTX", "Center Pad TiltX"},
    {"D_PADS", "D_CTR_PAD_TILTY", "Center Pad TiltY"},
};
constexpr size_t kAll2ResultCount = sizeof kResults / sizeof kResults[0];

// The length test comes first, as the offset n - m would wrap for a tail longer than the string.
// For D_CAVITY_POINTS and _POINTS the lengths are 15 and 7, so the comparison starts at character
// 8.
bool ends_with(const char* s, const char* tail) {
  const size_t n = std::strlen(s), m = std::strlen(tail);
  return n >= m && std::strcmp(s + n - m, tail) == 0;
}

const SelPC::Entries kShow = {{0, "All"},          {1, "ABS"},         {2, "ABS Left"},   {3, "ABS Right"},
                              {4, "ABS Center"},   {5, "ABS and Pads"}, {6, "Cavity"},    {7, "Etch"},
                              {8, "Etch Left"},    {9, "Etch Right"},  {10, "Etch Center"}, {11, "Pads"},
                              {12, "Pad Left"},    {13, "Pad Right"},  {14, "Pad Center"}};

}  // namespace

// values_ gets its full size here and must not be resized later: make hands out the addresses of
// its elements, and a reallocation would leave the result cells pointing at freed memory.
MHSliderAll2DC::MHSliderAll2DC() : values_(kAll2ResultCount, kNoValue) {
  // The map records are initialised at once, so that freeMaps can run on a cell that was never
  // processed.
  for (datamat& m : maps_) dm_init_data(&m);
}
MHSliderAll2DC::MHSliderAll2DC(rt::ArchiveInit a) : MatDC(a), values_(kAll2ResultCount, kNoValue) {
  for (datamat& m : maps_) dm_init_data(&m);
}

// Creates the cell in dependency order: converters first, since the parameters and results take
// them, then buttons, parameters, result groups with their results, and last the plots. Returns
// null when the base factory gives no object.
MHSliderAll2DC* MHSliderAll2DC::make(const rt::Class* cls, rt::Object* model) {
  auto* c = static_cast<MHSliderAll2DC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_MH_SLIDER_ALL_MAT");
  c->lateral_ = model_converter(model, rt::sel<"lateralUnitsConverter">);
  c->linear_ = model_converter(model, rt::sel<"linearUnitsConverter">);
  c->height_ = model_converter(model, rt::sel<"heightUnitsConverter">);
  c->angle_ = model_converter(model, rt::sel<"angleUnitsConverter">);
  const std::pair<const char*, const char*> buttons[] = {{"B_SAVE_DATA", "Save Data"},
                                                         {"B_SAVE_EACH_DATA", "Save Each Data"},
                                                         {"B_NEXT_SLIDER", "Next Slider"},
                                                         {"B_PREV_SLIDER", "Prev Slider"}};
  // Matched to the buttons by position, so both lists must keep the same order and length.
  const rt::Sel actions[] = {rt::sel<"saveData">, rt::sel<"saveEachData">, rt::sel<"userNextSlider">,
                             rt::sel<"userPrevSlider">};
  for (size_t i = 0; i < 4; ++i) {
    auto* b = rt::make<ActPC>();
    b->labelSTR(buttons[i].second)->identSTR(buttons[i].first);
    b->client(c)->actionSelector(actions[i]);
    c->addActuator(b);
  }
  // Registers a parameter three ways: as a dependency, so its changes arrive in updateBecause;
  // with the base cell; and in params_, which param, updateBecause and terminate walk. A parameter
  // added by another route would not make the cell stale.
  auto put = [&](ParamCell* p) {
    p->rt::Object::addDependent(c);
    c->addParam(p);
    c->params_.push_back(p);
  };
  // A NaN limit means no limit, a width of 0 and a negative precision leave the defaults alone,
  // and length switches the parameter to metres with the linear converter.
  auto number = [&](const char* ident, const char* label, double v, double lo, double hi, int width, int prec,
                    bool length = false) {
    NumPC* n = NumPC::internalUnitsUnitsConverterNew(nullptr, length ? kMetres : 0, length ? c->linear_ : nullptr);
    n->identSTR(ident)->labelSTR(label);
    n->number(v);
    if (!std::isnan(lo)) n->minNumber(lo);
    if (!std::isnan(hi)) n->maxNumber(hi);
    if (width) n->defaultWidth(width);
    if (prec >= 0) n->defaultPrec(prec);
    put(n);
    return n;
  };
  auto sel = [&](const char* ident, const char* label, const SelPC::Entries& e, int32_t key) {
    SelPC* s = SelPC::withEntries(ident, label, e);
    s->selectionKey(key);
    put(s);
  };
  const double none = NAN;
  BoolPC* centre = new_bool("P_ABS_INCLUDES_CTR", "ABS Includes Center:");
  centre->state(0);
  put(centre);
  number("P_ABS_SIGMA_FILTER", "ABS Sigma Filter:", 0, 0, 100, 4, -1);
  number("P_ABS_CTR_SIGMA_FILTER", "ABS Ctr Sigma Filter:", 0, 0, 100, 4, -1);
  // The keys start at 1 here, and the default 2 is the sphere.
  sel("P_ABS_SURFACE_TYPE", "ABS Surface Type:", {{1, "Plane"}, {2, "Sphere"}, {3, "Cylinder"}}, 2);
  number("P_ABS_TRIM_COUNT", "ABS Trim Count:", 0, 0, none, 3, 0);
  number("P_CAVITY_SIGMA_FILTER", "Cavity Sigma Filter:", 0, 0, 100, 4, -1);
  number("P_CAVITY_TRIM_COUNT", "Cavity Trim Count:", 0, 0, none, 3, 0);
  number("P_ETCH_SIGMA_FILTER", "Etch Sigma Filter:", 0, 0, 100, 4, -1);
  number("P_ETCH_TRIM_COUNT", "Etch Trim Count:", 0, 0, none, 3, 0);
  number("P_PAD_SIGMA_FILTER", "Pad Sigma Filter:", 0, 0, 100, 4, -1);
  number("P_PAD_TRIM_COUNT", "Pad Trim Count:", 0, 0, none, 3, 0);
  number("P_MIN_AREA_PCT", "Min Area Percent:", 0, 0, none, 3, 0);
  number("P_NOMINAL_LENGTH", "Nominal Length:", 0, 0, 1, 0, -1, true);
  number("P_NOMINAL_WIDTH", "Nominal Width:", 0, 0, 1, 0, -1, true);
  sel("P_SHOW", "Show:", kShow, 0);
  // The key is the number of passes, with 0 for off.
  sel("P_FILTER", "Sigma Filter:", {{0, "Off"}, {1, "1 Pass"}, {2, "2 Passes"}, {3, "3 Passes"}}, 0);
  // Slider numbers count from 1, which is why sliderIndex ignores anything smaller.
  number("P_SLIDER_INDEX", "Slider Index:", 1, 1, none, 3, 0);

  // The attribute does not go through put, so setting it never marks the cell stale.
  NumPC* index = NumPC::internalUnitsUnitsConverterNew(nullptr, 0, nullptr);
  index->identSTR("A_SLIDER_INDEX")->labelSTR("Slider Index:");
  index->readOnly(1);
  index->minNumber(1);
  index->defaultWidth(3);
  index->defaultPrec(0);
  c->addAttrib(index);
  c->indexAttr_ = index;

  std::vector<std::pair<std::string, MnuDC*>> groups;
  // Gives null for an unknown ident. A linear search is enough for this handful of groups.
  auto group_of = [&](const char* ident) -> MnuDC* {
    for (auto& [name, g] : groups)
      if (name == ident) return g;
    return nullptr;
  };
  auto make_group = [&](const char* ident, const char* label, const char* parent) {
    auto* g = static_cast<MnuDC*>(MnuDC::masterModelNew(MnuDC::staticClass(), model));
    g->identSTR(ident)->labelSTR(label)->menuKey(3);
    groups.emplace_back(ident, g);
    // A parent has to exist before its child, hence the separate passes over kGroups for top-level
    // and nested groups.
    if (parent)
      group_of(parent)->addChild(g);
    else
      c->addChild(g);
    return g;
  };
  // The ABS group holds its results before its flatness and twist groups.
  for (const auto& g : kGroups)
    if (!g[2]) make_group(g[0], g[1], nullptr);
  // Sized in full beforehand, because the results are made out of table order and each goes to its
  // own slot.
  c->results_.assign(kAll2ResultCount, nullptr);
  // Derives units and converter from the ident. A result is a height in counts unless a rule below
  // says otherwise: D_CROWN stays a height, D_CAVITY_POINTS becomes a plain number without
  // decimals, and D_ETCH_TILTX becomes an angle in radians.
  auto make_result = [&](size_t i) {
    const ResultRow& row = kResults[i];
    int32_t units = kCounts;
    rt::Object* cvtr = c->height_;
    int width = 0, prec = -1;
    if (ends_with(row.ident, "_POINTS")) {
      units = 0, cvtr = nullptr, prec = 0;
    } else if (std::strstr(row.ident, "TILT") || ends_with(row.ident, "ANGLE")) {
      units = kRadians, cvtr = c->angle_;
    }
    const std::string id = row.ident;
    if (id == "D_CORRELATION") units = 0, cvtr = nullptr, width = 5, prec = 2;
    if (id == "D_CENTER_X" || id == "D_CENTER_Y") units = kPixels, cvtr = c->lateral_, width = 5, prec = 1;
    // This ident also ends in ANGLE and was set to radians just above, so the exception has to
    // come after the general rule. Being in degrees, it also misses the extra internal precision
    // given to radians further down.
    if (id == "D_ROTATION_ANGLE") units = kDegrees, cvtr = c->angle_, width = 6, prec = 2;
    if (id == "D_FOCUS_ERROR") units = kMicrons, cvtr = c->linear_;
    NumDC* r = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, units, cvtr);
    r->identSTR(row.ident)->labelSTR(row.label)->menuKey(3);
    // Every result, the focus error among them, reads the cell itself, so a request for it has the
    // slider analysed first rather than reading what an earlier run left.
    r->dataSource(c);
    r->dataType('d');
    // The result cell reads the slot itself, so storing a number through set is all it takes to
    // supply it; the type 'd' matches the double.
    r->dataPtr(&c->values_[i]);
    if (units == kRadians) r->internalPrec(9);
    if (width) r->defaultWidth(width);
    if (prec >= 0) r->defaultPrec(prec);
    c->results_[i] = r;
    group_of(row.group)->addChild(r);
  };
  // The ABS results come first, then the nested groups, then the rest. The rest includes the
  // flatness and twist rows, whose groups exist only after the middle pass.
  for (size_t i = 0; i < kAll2ResultCount; ++i)
    if (std::strcmp(kResults[i].group, "D_ABS_MNU") == 0) make_result(i);
  for (const auto& g : kGroups)
    if (g[2]) make_group(g[0], g[1], g[2]);
  for (size_t i = 0; i < kAll2ResultCount; ++i)
    if (std::strcmp(kResults[i].group, "D_ABS_MNU") != 0) make_result(i);

  PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(nullptr, model, kPixels,
                                                                                              c->lateral_, kCounts,
                                                                                              c->height_);
  // The same object is both the cell's peak and valley record and one of its children.
  c->peakvalDC(pv);
  c->addChild(pv);
  c->addChild(ProcStatsDC::masterModelNew(nullptr, model));
  c->addChild(FcPlotDC::masterModelUnits(nullptr, model, kPixels, c->lateral_, kCounts, c->height_));
  c->addChild(ObPlotDC::masterModelUnits(nullptr, model, kPixels, c->lateral_, kCounts, c->height_));
  c->addChild(D3PlotDC::masterModelUnits(nullptr, model, kPixels, c->lateral_, kCounts, c->height_));
  c->addChild(D3SModelPlotDC::masterModelUnits(nullptr, model, kPixels, c->lateral_, kCounts, c->height_));
  c->addChild(SdPlotDC::masterModelUnits(nullptr, model, kPixels, c->lateral_, kCounts, c->height_));
  c->addChild(HistPlotDC::masterModelUnits(nullptr, model, kCounts, c->height_));
  return c;
}

const rt::Class* MHSliderAll2DC::configClass() { return rt::class_named("DataVwCfg"); }
uint32_t MHSliderAll2DC::worldCoordExtent() const { return camera_extent(masterModel()); }

ParamCell* MHSliderAll2DC::param(const char* ident) const {
  for (ParamCell* p : params_)
    if (std::strcmp(p->identSTR(), ident) == 0) return p;
  return nullptr;
}
// The slider index is the one attribute found here; any other ident gives null, as does a cell
// whose attribute was not made.
ParamCell* MHSliderAll2DC::attrib(const char* ident) const {
  return indexAttr_ && std::strcmp(indexAttr_->identSTR(), ident) == 0 ? indexAttr_ : nullptr;
}
// Answers -1 for an unknown ident, and the callers below each turn that into a harmless answer:
// null, no value or no action.
int32_t MHSliderAll2DC::slotOf(const char* ident) const {
  for (size_t i = 0; i < kAll2ResultCount; ++i)
    if (std::strcmp(kResults[i].ident, ident) == 0) return int32_t(i);
  return -1;
}
NumDC* MHSliderAll2DC::result(const char* ident) const {
  const int32_t k = slotOf(ident);
  return k >= 0 ? results_[size_t(k)] : nullptr;
}
double MHSliderAll2DC::value(const char* ident) const {
  const int32_t k = slotOf(ident);
  return k >= 0 ? values_[size_t(k)] : kNoValue;
}
// A misspelt ident is dropped without a sign, so the result it was meant for keeps its old value.
void MHSliderAll2DC::set(const char* ident, double v) {
  const int32_t k = slotOf(ident);
  if (k >= 0) values_[size_t(k)] = v;
}
// Tells whether the result under this ident is wanted at present, so that work for unwanted
// results can be left out; an unknown ident counts as not wanted.
bool MHSliderAll2DC::needed(const char* ident) const {
  const NumDC* r = result(ident);
  return r && r->dataNeeded() != 0;
}
rt::Object* MHSliderAll2DC::focusErrorDC() const { return result("D_FOCUS_ERROR"); }

void MHSliderAll2DC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  // Only a change notice from one of the cell's own parameters matters here; everything else was
  // left to the base class.
  if (aspect != rt::sel<"changed">) return;
  for (ParamCell* p : params_)
    if (sender == p) {
      setDataStale(1);
      return;
    }
}

void MHSliderAll2DC::freeMaps() {
  for (datamat& m : maps_) dm_free_data(&m);
}

DataCell* MHSliderAll2DC::clear() {
  MatDC::clear();
  freeMaps();
  return this;
}

void MHSliderAll2DC::terminate() {
  // Undoes the registration made in put, so that no parameter goes on notifying a cell that has
  // been shut down.
  for (ParamCell* p : params_) p->rt::Object::removeDependent(this);
  freeMaps();
  MatDC::terminate();
}

// ---- stepping and saving

MHSliderAll2DC* MHSliderAll2DC::sliderIndex(int32_t n) {
  // Numbers below 1 are ignored, which also covers step passing on a count of 0. There is no upper
  // check, as the count belongs to the finder.
  if (auto* p = static_cast<NumPC*>(param("P_SLIDER_INDEX")); p && n >= 1) p->number(n);
  return this;
}

// Moves the index by one and brings the cells up to date. Nothing happens without a source that
// answers the validity question with yes, or when the index is already at the end in that
// direction.
MHSliderAll2DC* MHSliderAll2DC::step(int direction) {
  rt::Object* finder = dataSource();
  // The cell's own validity selector wins; dataValid is the fallback.
  const rt::Sel valid = dataValidSelector() ? dataValidSelector() : rt::Sel(rt::sel<"dataValid">);
  if (!finder || !finder->respondsTo(valid) || finder->perform(valid).integer() == 0) return this;
  const int32_t i = int32_t(static_cast<NumPC*>(param("P_SLIDER_INDEX"))->number());
  const int32_t n = rt::ask_int(finder, rt::sel<"foundSlidersCount">, 0);
  if (direction > 0) {
    if (i == n) return this;
    // An index beyond the count, left from a map with more sliders, is pulled back to the last
    // one: with 5 sliders, index 8 goes to 5 and index 3 goes to 4.
    sliderIndex(i < n ? i + 1 : n);
  } else {
    if (i <= 1) return this;
    // Going back from beyond the count also lands on the last slider: with 5 found, 8 goes to 5
    // and 3 goes to 2.
    sliderIndex(n < i ? n : i - 1);
  }
  // What is needed is settled before the refresh, so the refresh can act on it.
  checkDataNeededAll();
  refreshAll();
  // The user may have aborted during the refresh, in which case everything is reset.
  if (userAbortFlag == 1) resetAll(1);
  return this;
}

MHSliderAll2DC* MHSliderAll2DC::userNextSlider() { return step(1); }
MHSliderAll2DC* MHSliderAll2DC::userPrevSlider() { return step(-1); }

// Saves the whole map as area0.dat, then every region found in it as area1.dat, area2.dat and so
// on. Answers the text of the last save, or the error text when a step failed; areas saved before
// the failure stay saved.
rt::CharString* MHSliderAll2DC::saveEachData() {
  datamat* m = datamatPtr();
  shortmat parts;
  dm_init_short(&parts);
  regionList list{0, nullptr};
  datamat work;
  dm_init_data(&work);
  rt::CharString* answer = nullptr;
  // The region map takes the window of the height map, so that both cover the same pixels.
  parts.window = m->window;
  int err = dm_alloc_short(&parts);
  if (!err) err = cn_find_regions(m, 1, 1, &list, &parts);
  auto save = [&](int32_t k, datamat* map) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%d%s", "area", k, ".dat");
    // Only the newest answer is kept, so the one before it is freed here.
    if (answer) answer->free();
    answer = saveDataToRecords(name, dfattrPtr(), nullptr, map, 0);
  };
  if (!err) save(0, m);
  for (int32_t k = 0; !err && k < list.count; ++k) {
    const regionInfo& r = list.items[k];
    // The region limits are inclusive, hence the + 1: xmin 10 and xmax 19 give a width of 10.
    const windowInfo box{r.xmin, r.ymin, int16_t(r.xmax - r.xmin + 1), int16_t(r.ymax - r.ymin + 1)};
    if ((err = dm_resize_data(&work, &box, 0))) break;
    // The box can also hold pixels of neighbouring regions. Filling first leaves those as no data,
    // since the copy takes only pixels carrying this region's number. The fill is repeated for
    // every region because work is used again.
    mt_fill(&work, kNoData);
    if ((err = mt_copy_region_data(m, &box, &parts, int16_t(r.region), 1, &work))) break;
    save(k + 1, &work);
  }
  // Errors leave the loop by break, never by return, so this release runs on every path.
  dm_free_data(&work);
  dm_free_short(&parts);
  region_list_empty(&list);
  // The error text replaces any answer from an earlier save, which has to be freed first.
  if (err) {
    if (answer) answer->free();
    answer = rt::make<rt::CharString>(errorNumToText(err));
  }
  return answer;
}
