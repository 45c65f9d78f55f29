// The cell trees of the areal feature cells: parameters, attributes, results, tables and plots,
// built once by the factories in this order.
#include <cstdio>

#include "cells/cell_makers.h"
#include "cells/roughness_waviness/areal_features.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/num1_dc.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "runtime/class.h"
#include "runtime/selector.h"
#include "units/no_value.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"


namespace {

// These codes name the unit in which a value is stored; the converter passed with them handles
// display. The helpers below treat a code of 0 as "no units", so any code used with a converter
// must be nonzero.
constexpr int32_t kSquareMicrometres = 47;
constexpr int32_t kSlopeUnits = 85;
constexpr int32_t kPerPixel = 108;

// The number is the key that selectionKey takes, and the order of the entries is only the order in
// which they are added. Key 1 is Decreasing here and in the summit list below, although the two
// lists run in opposite order.
constexpr SelPC::Entries kDirections = {{1, "Decreasing"}, {0, "Increasing"}};
constexpr SelPC::Entries kSummitDirections = {{0, "Increasing"}, {1, "Decreasing"}};
// Keys are not positions: 3 and 5 are absent, so Slope is the fourth entry but has key 4.
// Renumbering them would change what an already chosen key means.
constexpr SelPC::Entries kFeatureKeys = {{0, "Height"}, {1, "Mean Height"}, {2, "Area"},
                                         {4, "Slope"},  {6, "X"},           {7, "Y"},
                                         {8, "Min Ext"}, {9, "Max Ext"},    {10, "Aspect"}};
// These keys have their own numbering: 2 is Slope here but Area in kFeatureKeys, and X is 4 here
// but 6 there. A sort key from one cell must not be read with the other's list.
constexpr SelPC::Entries kSummitKeys = {{0, "Height"}, {1, "Mean Height"}, {2, "Slope"},
                                        {3, "RadCurv"}, {4, "X"},          {5, "Y"}};
constexpr SelPC::Entries kCutoffModes = {{1, "Relative"}, {0, "Absolute"}};

// Builds a number cell without attaching it, so each caller decides whether it becomes a parameter
// or an attribute. Nonzero units give a cell with a converter; with units 0 the converter argument
// is ignored, which is why callers pass nullptr for plain counts and percentages.
NumPC* areal_features_tree_new_number(const char* ident, const char* label, int32_t units, rt::Object* converter, int w, int p) {
  NumPC* c = units ? NumPC::internalUnitsUnitsConverterNew(nullptr, units, converter) : rt::make<NumPC>();
  c->labelSTR(label);
  c->identSTR(ident);
  c->defaultWidth(w)->defaultPrec(p);
  return c;
}

// Adds the entries in list order and selects none of them. The parameter factories set a starting
// key afterwards; the attribute factories do not.
SelPC* areal_new_selection(const char* ident, const char* label, SelPC::Entries entries) {
  auto* c = rt::make<SelPC>();
  c->labelSTR(label);
  c->identSTR(ident);
  for (const auto& [key, text] : entries) c->addKeyLabelSTR(key, text);
  return c;
}

// A result reading a double (or, with type 'i', an int32) of its cell at p.
NumDC* stored(rt::Object* model, DataCell* parent, const char* label, const char* ident, int32_t units,
              rt::Object* converter, void* p, int w, int prec, int internal, char type = 'd') {
  // As with the number cells, units 0 picks the constructor without a converter, so converter may
  // then be null.
  NumDC* n = units ? NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, units, converter)
                   : NumDC::masterModelNew(NumDC::staticClass(), model);
  n->labelSTR(label)->identSTR(ident)->menuKey(3);
  // The type has to agree with what p points at: 'd' for a double, 'i' for an int32_t. The pointer
  // is untyped, so the compiler cannot catch a mismatch.
  n->dataType(type);
  // The result keeps an address, not a value. It must point at a member of the cell, which stays
  // in place while the tree exists, and never at a local of the factory.
  n->dataPtr(p);
  n->defaultWidth(w)->defaultPrec(prec);
  // An internal precision of 0 means the setting is left as the constructor made it, not that it
  // is set to zero digits.
  if (internal) n->internalPrec(internal);
  parent->addChild(n);
  return n;
}

// Creates a group and attaches it to parent at once, so groups appear among the children in the
// order of the calls.
MnuDC* areal_new_group(rt::Object* model, DataCell* parent, const char* label, const char* ident, int32_t key) {
  auto* g = static_cast<MnuDC*>(DataCell::masterModelNew(MnuDC::staticClass(), model));
  g->labelSTR(label)->identSTR(ident)->menuKey(key);
  parent->addChild(g);
  return g;
}

// One statistics group: maximum, minimum, mean and rms of a measure, read from its cell.
struct StatGroup {
  const char* label;
  const char* ident;
  int32_t units;
  rt::Object* converter;
  // The order of the names must match the order in which the cell stores its statistics, because
  // add_stat_groups pairs name s with values[s].
  const char* names[areal_features::kStats][2];  // label, ident
  double* values;                // areal_features::kStats doubles
};

// Builds a two-level subtree under top: one group per measure and, inside it, one result per
// statistic. For the peak areas, s = 2 pairs "Mean Peak Area" with element 2 of the sArea row of
// pstats_. The groups array may be a local of the caller, since only the addresses and text
// pointers in it are handed on.
void add_stat_groups(rt::Object* model, DataCell* cell, MnuDC* top, const StatGroup* groups, int n) {
  for (int g = 0; g < n; ++g) {
    MnuDC* group = areal_new_group(model, top, groups[g].label, groups[g].ident, 3);
    for (int s = 0; s < areal_features::kStats; ++s) {
      NumDC* r = stored(model, group, groups[g].names[s][0], groups[g].names[s][1], groups[g].units,
                        groups[g].converter, &groups[g].values[s], 7, 2, 0);
      // The parent of r is the group, not the cell that computes the numbers, so the cell is named
      // explicitly as the source.
      r->dataSource(cell);
    }
  }
}

// Lateral values are stored in pixels and heights in kHeightUnits, each with its own converter.
// The data comes from the pvInfo operation instead of a stored address, and the caller keeps the
// returned pointer.
PvDC* new_pv(rt::Object* model, DataCell* cell, rt::Object* lateral, rt::Object* height) {
  PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
      nullptr, model, kPixels, lateral, kHeightUnits, height);
  pv->dataSelector(rt::sel<"pvInfo">);
  pv->menuKey(0);
  cell->addChild(pv);
  return pv;
}

// Adds a group that starts with a single "Create New" entry. The group, not the entry, gets the
// cell as its data source.
void add_custom(rt::Object* model, DataCell* cell) {
  MnuDC* custom = areal_new_group(model, cell, "Custom", "D_CUSTOM", 3);
  custom->dataSource(cell);
  DataCell* create = DataCell::masterModelNew(DataCell::staticClass(), model);
  create->labelSTR("Create New")->identSTR("D_CREATE_NEW")->menuKey(3);
  custom->addChild(create);
}

// A table column reading the array answered by op of its table.
struct Column {
  const char* label;
  const char* ident;
  int32_t units;
  rt::Object* converter;
  const char* op;
};

// Appends n columns to the table in array order. Unlike stored, which binds an address, each
// column is bound to an operation name, so the table class has to answer every op listed.
void add_columns(rt::Object* model, DataCell* table, const Column* columns, int n) {
  for (int i = 0; i < n; ++i) {
    const Column& c = columns[i];
    // The class passed is Num1DC, for a column of values, although the factory hands it back as a
    // NumDC pointer.
    NumDC* col = c.units ? NumDC::masterModelInternalUnitsUnitsConverter(Num1DC::staticClass(), model, c.units,
                                                                          c.converter)
                         : NumDC::masterModelNew(Num1DC::staticClass(), model);
    col->labelSTR(c.label)->identSTR(c.ident)->menuKey(3);
    // The name is only known at run time here, so it is interned; rt::sel<> needs the name as a
    // template argument.
    col->dataSelector(rt::intern(c.op));
    col->defaultWidth(7)->defaultPrec(2);
    table->addChild(col);
  }
}

// The data selector names the operation that supplies the matrix to draw, so one cell can carry
// several filled plots that differ only in that selector, as the peaks and valleys plots do.
FcPlotDC* new_filled(rt::Object* model, DataCell* cell, const char* label, const char* ident, rt::Sel data,
                     rt::Object* lateral, rt::Object* height) {
  FcPlotDC* fc = FcPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, kHeightUnits, height);
  fc->labelSTR(label)->identSTR(ident);
  fc->dataSelector(data);
  fc->sliceAbility(1);
  cell->addChild(fc);
  return fc;
}

// The parent decides where the histogram sits in the tree and the cell where its data comes from.
// They differ when the histogram is placed in a group and are the same object for the summits.
HistPlotDC* new_histogram(rt::Object* model, DataCell* cell, DataCell* parent, const char* label,
                          const char* ident, int32_t units, rt::Object* converter, const char* op) {
  HistPlotDC* h = HistPlotDC::masterModelUnits(AryHistPlotDC::staticClass(), model, units, converter);
  h->labelSTR(label);
  // Ident is optional: the summit histograms pass null and keep whatever ident the constructor
  // left.
  if (ident) h->identSTR(ident);
  h->dataSource(cell);
  h->dataSelector(rt::intern(op));
  parent->addChild(h);
  return h;
}

}  // namespace

// ---------------------------------------------------------------- peaks and valleys

PeaksValleysDC* PeaksValleysDC::createParams() {
  // Creates and registers in one step, so the order of these calls is the order of the parameters.
  // Selections and the switch do not go through this lambda and need their own addParameter call.
  auto number = [&](const char* ident, const char* label, int32_t units, rt::Object* cvt, int w, int p) {
    NumPC* c = areal_features_tree_new_number(ident, label, units, cvt, w, p);
    addParameter(c);
    return c;
  };
  // Element 0 of each of these arrays is the parameter the user sets; element 1 is the attribute
  // of the same meaning made in createAttribs.
  maxCount_[0] = number("P_MAX_PEAKS_VALLEYS", "Max Peaks/Valleys:", 0, nullptr, 5, 0);
  // Accepts 1 to 10000 features and starts at 2000.
  maxCount_[0]->minNumber(1)->maxNumber(10000)->number(2000);
  band_[0] = number("P_REFERENCE_BAND", "Reference Band:", kMetres, height_, 7, 2);
  band_[0]->minNumber(0)->number(0);
  // The sign of a limit depends on its side of the reference: peak limits cannot go below 0 and
  // valley limits cannot go above 0. A valley limit is therefore entered as a negative height.
  auto limit = [&](const char* ident, const char* label, bool above) {
    NumPC* c = areal_features_tree_new_number(ident, label, kMetres, height_, 7, 2);
    if (above) c->minNumber(0);
    else c->maxNumber(0);
    // The limits start at kNoValue instead of a real height, and hugeAllowed is switched on before
    // that value is assigned.
    c->hugeAllowed(1);
    c->number(kNoValue);
    addParameter(c);
    return c;
  };
  peakUpper_[0] = limit("P_PEAK_LIMIT", "Peak Upper Limit:", true);
  valleyUpper_[0] = limit("P_VALLEY_LIMIT", "Valley Upper Limit:", false);
  peakLower_[0] = limit("P_PEAK_LOWER_LIMIT", "Peak Lower Limit:", true);
  valleyLower_[0] = limit("P_VALLEY_LOWER_LIMIT", "Valley Lower Limit:", false);
  // Areas are entered in square micrometres, while the area results in createResults are stored in
  // kAreaPixels. The two must not be compared without conversion.
  minArea_[0] = number("P_MIN_PV_AREA", "Min Peaks/Valleys Area:", kSquareMicrometres, area_, 7, 2);
  minArea_[0]->minNumber(0)->number(0);
  maxArea_[0] = number("P_MAX_PV_AREA", "Max Peaks/Valleys Area:", kSquareMicrometres, area_, 7, 2);
  maxArea_[0]->minNumber(0)->number(0);
  sortKey_[0] = areal_new_selection("P_SORT_KEY", "Sort Key:", kFeatureKeys);
  // Key 0 is Height and, below, direction key 1 is Decreasing, so features are sorted by
  // decreasing height until the user chooses otherwise.
  sortKey_[0]->selectionKey(0);
  addParameter(sortKey_[0]);
  sortDir_[0] = areal_new_selection("P_SORT_DIR", "Sort Direction:", kDirections);
  sortDir_[0]->selectionKey(1);
  sortDir_[0]->dropDownMenu(0);
  addParameter(sortDir_[0]);
  // This switch starts off and has no counterpart among the attributes, so it is a single pointer
  // and not a pair.
  calcExts_ = new_bool("P_CALC_EXTS", "Calculate Shape Results:");
  calcExts_->state(0);
  addParameter(calcExts_);
  return this;
}

// Mirrors createParams with A_ idents in place of P_, the same labels, units and widths, and the
// pointers in element 1. No ranges or starting values are set, because the limits belong to the
// cells the user edits. A new parameter that should be reported needs an entry in both methods.
PeaksValleysDC* PeaksValleysDC::createAttribs() {
  auto number = [&](const char* ident, const char* label, int32_t units, rt::Object* cvt, int w, int p) {
    NumPC* c = areal_features_tree_new_number(ident, label, units, cvt, w, p);
    addAttribute(c);
    return c;
  };
  maxCount_[1] = number("A_MAX_PEAKS_VALLEYS", "Max Peaks/Valleys:", 0, nullptr, 5, 0);
  band_[1] = number("A_REFERENCE_BAND", "Reference Band:", kMetres, height_, 7, 2);
  peakUpper_[1] = number("A_PEAK_LIMIT", "Peak Upper Limit:", kMetres, height_, 7, 2);
  valleyUpper_[1] = number("A_VALLEY_LIMIT", "Valley Upper Limit:", kMetres, height_, 7, 2);
  peakLower_[1] = number("A_PEAK_LOWER_LIMIT", "Peak Lower Limit:", kMetres, height_, 7, 2);
  valleyLower_[1] = number("A_VALLEY_LOWER_LIMIT", "Valley Lower Limit:", kMetres, height_, 7, 2);
  minArea_[1] = number("A_MIN_PV_AREA", "Min Peaks/Valleys Area:", kSquareMicrometres, area_, 7, 2);
  maxArea_[1] = number("A_MAX_PV_AREA", "Max Peaks/Valleys Area:", kSquareMicrometres, area_, 7, 2);
  sortKey_[1] = areal_new_selection("A_SORT_KEY", "Sort Key:", kFeatureKeys);
  addAttribute(sortKey_[1]);
  sortDir_[1] = areal_new_selection("A_SORT_DIR", "Sort Direction:", kDirections);
  addAttribute(sortDir_[1]);
  return this;
}

// Adds the children in display order: the peak-to-valley cell, the counts and totals, the two
// statistics trees, the two tables and the custom group. Each stored result points into this
// object, so nPeaks_, nValleys_ and totals_ must be updated in place.
PeaksValleysDC* PeaksValleysDC::createResults() {
  rt::Object* model = masterModel();
  pvDC_ = new_pv(model, this, lateral_, height_);
  // The counts are int32_t members, hence type 'i'; leaving it out would make the result read them
  // as doubles.
  stored(model, this, "Peaks", "D_N_PEAKS", 0, nullptr, &nPeaks_, 5, 0, 0, 'i');
  stored(model, this, "Valleys", "D_N_VALLEYS", 0, nullptr, &nValleys_, 5, 0, 0, 'i');
  // totals_ holds area, density and spacing for the peaks in elements 0 to 2 and the same three
  // for the valleys in 3 to 5. Code that fills the array must keep this layout.
  stored(model, this, "Peak Area", "D_PEAK_AREA", kAreaPixels, area_, &totals_[0], 7, 2, 6);
  stored(model, this, "Peak Density", "D_PEAK_DENSITY", kPerPixel, invArea_, &totals_[1], 7, 2, 6);
  stored(model, this, "Peak Spacing", "D_PEAK_SPACING", kPixels, lateral_, &totals_[2], 7, 4, 0);
  stored(model, this, "Valley Area", "D_VALLEY_AREA", kAreaPixels, area_, &totals_[3], 7, 2, 6);
  stored(model, this, "Valley Density", "D_VALLEY_DENSITY", kPerPixel, invArea_, &totals_[4], 7, 2, 6);
  stored(model, this, "Valley Spacing", "D_VALLEY_SPACING", kPixels, lateral_, &totals_[5], 7, 4, 0);
  // Both calls are dispatched by selector, so the strings must match operations the class answers.
  // They run here so that the statistics groups come after the totals and before the tables.
  perform(rt::sel<"createPeaksResults">);
  perform(rt::sel<"createValleysResults">);
  // Calls the factory through the class object, so the same code builds the peaks and the valleys
  // table. The arguments must follow the order of the keywords in the selector: lateral, linear,
  // height, slope, area.
  auto table = [&](const rt::Class* cls) {
    rt::Object* t = cls->perform(rt::sel<"masterModel:lateralUnitsConverter:linearUnitsConverter:"
                                         "heightUnitsConverter:slopeUnitsConverter:areaUnitsConverter:">,
                                 model, lateral_, linear_, height_, slope_, area_)
                        .obj();
    // A factory that answers null simply leaves that table out of the tree.
    if (t) addChild(static_cast<DataCell*>(t));
  };
  table(PeaksStatsDC::staticClass());
  table(ValleysStatsDC::staticClass());
  add_custom(model, this);
  return this;
}

PeaksValleysDC* PeaksValleysDC::createPeaksResults() {
  rt::Object* model = masterModel();
  MnuDC* top = areal_new_group(model, this, "Peaks Results", "D_PEAKS_RESULTS", 3);
  // Each entry ends with a row of pstats_, which decays to a pointer to its first double. The
  // enumerator picks the measure and so must agree with the labels, units and converter of the
  // same entry.
  const StatGroup groups[] = {
      {"Peak Height", "D_PEAK_HGT", kHeightUnits, height_,
       {{"Max Peak Height", "D_MAX_PEAK_HGT"}, {"Min Peak Height", "D_MIN_PEAK_HGT"},
        {"Mean Peak Height", "D_MEAN_PEAK_HGT"}, {"Rms Peak Height", "D_RMS_PEAK_HGT"}},
       pstats_[areal_features::sHgt]},
      {"Peak Mean", "D_PEAK_MEAN", kHeightUnits, height_,
       {{"Max Peak Mean Height", "D_MAX_PEAK_MEAN"}, {"Min Peak Mean Height", "D_MIN_PEAK_MEAN"},
        {"Mean Peak Mean Height", "D_MEAN_PEAK_MEAN"}, {"Rms Peak Mean Height", "D_RMS_PEAK_MEAN"}},
       pstats_[areal_features::sMean]},
      {"Peak Area", "D_PEAK_AREA", kAreaPixels, area_,
       {{"Max Peak Area", "D_MAX_PEAK_AREA"}, {"Min Peak Area", "D_MIN_PEAK_AREA"},
        {"Mean Peak Area", "D_MEAN_PEAK_AREA"}, {"Rms Peak Area", "D_RMS_PEAK_AREA"}},
       pstats_[areal_features::sArea]},
      {"Peak Slope", "D_PEAK_SLOPE", kSlopeUnits, slope_,
       {{"Max Peak Slope", "D_MAX_PEAK_SLOPE"}, {"Min Peak Slope", "D_MIN_PEAK_SLOPE"},
        {"Mean Peak Slope", "D_MEAN_PEAK_SLOPE"}, {"Rms Peak Slope", "D_RMS_PEAK_SLOPE"}},
       pstats_[areal_features::sSlope]}};
  // The count is passed separately and must equal the number of entries in groups; a larger one
  // would read past the array.
  add_stat_groups(model, this, top, groups, 4);
  return this;
}

PeaksValleysDC* PeaksValleysDC::createValleysResults() {
  rt::Object* model = masterModel();
  // The top group's ident is the one saved window configurations address.
  MnuDC* top = areal_new_group(model, this, "Valleys Results", "D_VALLES_RESULTS", 3);
  // The same four measures as for the peaks, in the same order, but read from vstats_.
  const StatGroup groups[] = {
      {"Valley Height", "D_VALLEY_HGT", kHeightUnits, height_,
       {{"Max Valley Height", "D_MAX_VALLEY_HGT"}, {"Min Valley Height", "D_MIN_VALLEY_HGT"},
        {"Mean Valley Height", "D_MEAN_VALLEY_HGT"}, {"Rms Valley Height", "D_RMS_VALLEY_HGT"}},
       vstats_[areal_features::sHgt]},
      {"Valley Mean", "D_VALLEY_MEAN", kHeightUnits, height_,
       {{"Max Valley Mean Height", "D_MAX_VALLEY_MEAN"}, {"Min Valley Mean Height", "D_MIN_VALLEY_MEAN"},
        {"Mean Valley Mean Height", "D_MEAN_VALLEY_MEAN"}, {"Rms Valley Mean Height", "D_RMS_VALLEY_MEAN"}},
       vstats_[areal_features::sMean]},
      {"Valley Area", "D_VALLEY_AREA", kAreaPixels, area_,
       {{"Max Valley Area", "D_MAX_VALLEY_AREA"}, {"Min Valley Area", "D_MIN_VALLEY_AREA"},
        {"Mean Valley Area", "D_MEAN_VALLEY_AREA"}, {"Rms Valley Area", "D_RMS_VALLEY_AREA"}},
       vstats_[areal_features::sArea]},
      {"Valley Slope", "D_VALLEY_SLOPE", kSlopeUnits, slope_,
       {{"Max Valley Slope", "D_MAX_VALLEY_SLOPE"}, {"Min Valley Slope", "D_MIN_VALLEY_SLOPE"},
        {"Mean Valley Slope", "D_MEAN_VALLEY_SLOPE"}, {"Rms Valley Slope", "D_RMS_VALLEY_SLOPE"}},
       vstats_[areal_features::sSlope]}};
  add_stat_groups(model, this, top, groups, 4);
  return this;
}

// Puts the two filled plots directly under the cell and the eight histograms into two groups of
// four. The op strings carry a p or v prefix because this one cell answers the arrays of both
// kinds of feature.
PeaksValleysDC* PeaksValleysDC::createPlots() {
  rt::Object* model = masterModel();
  new_filled(model, this, "Peaks Filled Plot", "D_P_FC_PLOT", rt::sel<"peaksMat">, lateral_, height_);
  new_filled(model, this, "Valleys Filled Plot", "D_V_FC_PLOT", rt::sel<"valleysMat">, lateral_, height_);
  struct Hist {
    const char* label;
    const char* ident;
    int32_t units;
    rt::Object* converter;
    const char* op;
  };
  const struct {
    const char* label;
    const char* ident;
    Hist hists[4];
  } groups[] = {
      {"Peaks Histograms",
       "D_PEAKS_HISTOS",
       {{"Peak Height Histogram", "D_PEAK_HGT_HIST", kHeightUnits, height_, "pHgtArray"},
        {"Peak Mean Height Histogram", "D_PEAK_M_HGT_HIST", kHeightUnits, height_, "pMeanArray"},
        {"Peak Area Histogram", "D_PEAK_AREA_HIST", kAreaPixels, area_, "pAreaArray"},
        {"Peak Slope Histogram", "D_PEAK_SLOPE_HIST", kSlopeUnits, slope_, "pSlopeArray"}}},
      {"Valleys Histograms",
       "D_VALLEYS_HISTOS",
       {{"Valley Height Histogram", "D_VALLEY_HGT_HIST", kHeightUnits, height_, "vHgtArray"},
        {"Valley Mean Height Histogram", "D_VALLEY_M_HGT_HIST", kHeightUnits, height_, "vMeanArray"},
        {"Valley Area Histogram", "D_VALLEY_AREA_HIST", kAreaPixels, area_, "vAreaArray"},
        {"Valley Slope Histogram", "D_VALLEY_SLOPE_HIST", kSlopeUnits, slope_, "vSlopeArray"}}}};
  for (const auto& g : groups) {
    MnuDC* group = areal_new_group(model, this, g.label, g.ident, 2);
    // The group is the parent and this cell the source. Overlay is turned off for each of these
    // histograms; the summit histograms leave that setting alone.
    for (const Hist& h : g.hists)
      new_histogram(model, this, group, h.label, h.ident, h.units, h.converter, h.op)->overlayValid(0);
  }
  return this;
}

// ---------------------------------------------------------------- summits

SummitsDC* SummitsDC::createParams() {
  auto number = [&](const char* ident, const char* label, int32_t units, rt::Object* cvt, int w, int p) {
    NumPC* c = areal_features_tree_new_number(ident, label, units, cvt, w, p);
    addParameter(c);
    return c;
  };
  maxSummits_[0] = number("P_MAX_SUMMITS", "Max Summits:", 0, nullptr, 5, 0);
  // Accepts 1 to 50000 summits, a wider range than for peaks and valleys, and starts at 5000.
  maxSummits_[0]->minNumber(1)->maxNumber(50000)->number(5000);
  threshold_[0] = number("P_THRESHOLD", "Threshold:", kMetres, linear_, 7, 2);
  // Held in metres, so the start value 1e-9 is 1 nm and the smallest accepted value 1e-11 is 0.01
  // nm. The minimum keeps the threshold above zero.
  threshold_[0]->minNumber(1e-11)->number(1e-9);
  cutoffMode_[0] = areal_new_selection("P_CUTOFF_MODE", "Cutoff Mode:", kCutoffModes);
  // Key 1 is Relative. Together with the starting percentage of 100 below, this is the cutoff in
  // force until the user changes it.
  cutoffMode_[0]->selectionKey(1);
  cutoffMode_[0]->dropDownMenu(0);
  addParameter(cutoffMode_[0]);
  relCutoff_[0] = number("P_REL_CUTOFF", "Relative Cutoff (%):", 0, nullptr, 3, 0);
  relCutoff_[0]->minNumber(0)->maxNumber(100)->number(100);
  absCutoff_[0] = number("P_ABS_CUTOFF", "Absolute Cutoff:", kMetres, linear_, 7, 2);
  // No minimum or maximum is set here, unlike the relative cutoff, which is held to 0 to 100.
  absCutoff_[0]->number(0);
  sortKey_[0] = areal_new_selection("P_SORT_KEY", "Sort Key:", kSummitKeys);
  sortKey_[0]->selectionKey(0);
  addParameter(sortKey_[0]);
  sortDir_[0] = areal_new_selection("P_SORT_DIR", "Sort Direction:", kSummitDirections);
  // Key 1 is Decreasing in this list too, although it stands second in it.
  sortDir_[0]->selectionKey(1);
  sortDir_[0]->dropDownMenu(0);
  addParameter(sortDir_[0]);
  return this;
}

// The attributes repeat all seven parameters in element 1 of the arrays, but the sort direction is
// added before the sort key, the reverse of createParams.
SummitsDC* SummitsDC::createAttribs() {
  auto number = [&](const char* ident, const char* label, int32_t units, rt::Object* cvt, int w, int p) {
    NumPC* c = areal_features_tree_new_number(ident, label, units, cvt, w, p);
    addAttribute(c);
    return c;
  };
  maxSummits_[1] = number("A_MAX_SUMMITS", "Max Summits:", 0, nullptr, 5, 0);
  threshold_[1] = number("A_THRESHOLD", "Threshold:", kMetres, linear_, 7, 2);
  cutoffMode_[1] = areal_new_selection("A_CUTOFF_MODE", "Cutoff Mode:", kCutoffModes);
  addAttribute(cutoffMode_[1]);
  relCutoff_[1] = number("A_REL_CUTOFF", "Relative Cutoff (%):", 0, nullptr, 3, 0);
  absCutoff_[1] = number("A_ABS_CUTOFF", "Absolute Cutoff:", kMetres, linear_, 7, 2);
  sortDir_[1] = areal_new_selection("A_SORT_DIR", "Sort Direction:", kSummitDirections);
  addAttribute(sortDir_[1]);
  sortKey_[1] = areal_new_selection("A_SORT_KEY", "Sort Key:", kSummitKeys);
  addAttribute(sortKey_[1]);
  return this;
}

// Follows the plan of the peaks and valleys cell with one kind of feature, so the statistics
// groups are built inline instead of through separate operations.
SummitsDC* SummitsDC::createResults() {
  rt::Object* model = masterModel();
  pvDC_ = new_pv(model, this, lateral_, height_);
  stored(model, this, "Summits", "D_N_SUMMITS", 0, nullptr, &nSummits_, 5, 0, 0, 'i');
  stored(model, this, "Summit Density", "D_SUMMIT_DENSITY", kPerPixel, invArea_, &density_, 7, 2, 6);
  stored(model, this, "Summit Spacing", "D_SUMMIT_SPACING", kPixels, lateral_, &spacing_, 7, 2, 0);
  MnuDC* top = areal_new_group(model, this, "Summits Results", "D_PEAKS_RESULTS", 3);
  // The rows of stats_ are picked by the m enumerators, not the s ones used for peaks and valleys.
  // There is a curvature row in place of area, and it is stored and converted as a height.
  const StatGroup groups[] = {
      {"Summit Height", "D_HGT", kHeightUnits, height_,
       {{"Max Summit Height", "D_MAX_SUMMIT_HGT"}, {"Min Summit Height", "D_MIN_SUMMIT_HGT"},
        {"Mean Summit Height", "D_MEAN_SUMMIT_HGT"}, {"Rms Summit Height", "D_RMS_SUMMIT_HGT"}},
       stats_[areal_features::mHgt]},
      {"Summit Mean", "D_MEAN", kHeightUnits, height_,
       {{"Max Summit Mean Height", "D_MAX_SUMMIT_MEAN"}, {"Min Summit Mean Height", "D_MIN_SUMMIT_MEAN"},
        {"Mean Summit Mean Height", "D_MEAN_SUMMIT_MEAN"}, {"Rms Summit Mean Height", "D_RMS_SUMMIT_MEAN"}},
       stats_[areal_features::mMean]},
      {"Summit Slope", "D_SLOPE", kSlopeUnits, slope_,
       {{"Max Summit Slope", "D_MAX_SUMMIT_SLOPE"}, {"Min Summit Slope", "D_MIN_SUMMIT_SLOPE"},
        {"Mean Summit Slope", "D_MEAN_SUMMIT_SLOPE"}, {"Rms Summit Slope", "D_RMS_SUMMIT_SLOPE"}},
       stats_[areal_features::mSlope]},
      {"Summit RadCurv", "D_RADCURV", kHeightUnits, height_,
       {{"Max Summit RadCurv", "D_MAX_SUMMIT_RADCURV"}, {"Min Summit RadCurv", "D_MIN_SUMMIT_RADCURV"},
        {"Mean Summit RadCurv", "D_MEAN_SUMMIT_RADCURV"}, {"Rms Summit RadCurv", "D_RMS_SUMMIT_RADCURV"}},
       stats_[areal_features::mRadCurv]}};
  add_stat_groups(model, this, top, groups, 4);
  // A null first argument makes the factory fall back to its own class. If it returns null, the
  // cell is built without the table.
  if (DataCell* t = SummitsStatsDC::masterModelConverters(nullptr, model, lateral_, linear_, height_, slope_))
    addChild(t);
  add_custom(model, this);
  return this;
}

SummitsDC* SummitsDC::createPlots() {
  rt::Object* model = masterModel();
  new_filled(model, this, "Summits Filled Plot", "D_FC_PLOT", rt::sel<"summitsMat">, lateral_, height_);
  // There is no ident field, because these histograms are created without one.
  const struct {
    const char* label;
    int32_t units;
    rt::Object* converter;
    const char* op;
  } hists[] = {{"Summit Height Histogram", kHeightUnits, height_, "hgtArray"},
               {"Summit Mean Height Histogram", kHeightUnits, height_, "meanArray"},
               {"Summit Slope Histogram", kSlopeUnits, slope_, "slopeArray"},
               {"Summit RadCurv Histogram", kHeightUnits, height_, "radCurvArray"}};
  // The cell is passed twice, as data source and as parent, so the histograms hang directly under
  // it and not in a group.
  for (const auto& h : hists) new_histogram(model, this, this, h.label, nullptr, h.units, h.converter, h.op);
  return this;
}

// ---------------------------------------------------------------- tables

PeaksStatsDC* PeaksStatsDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                  rt::Object*, rt::Object* height, rt::Object* slope,
                                                  rt::Object* area) {
  // One factory serves peaks and valleys: the class passed in decides which object is made. The
  // unnamed fourth parameter is the linear converter, which no column needs; it stays so that the
  // signature fits the selector used by createResults.
  auto* t = static_cast<PeaksStatsDC*>(DataCell::masterModelNew(cls ? cls : staticClass(), model));
  if (!t) return nullptr;
  // The new object itself says which kind it is, so this can only be asked after construction and
  // the null check.
  const bool peaks = t->kind() == 'p';
  t->labelSTR(peaks ? "Peaks Stats" : "Valleys Stats")->identSTR(peaks ? "D_PEAKS_STATS" : "D_VALLEYS_STATS");
  t->menuKey(3);
  // Both kinds share idents and op names, since each table answers for its own features. Aspect
  // has units 0 and so gets no converter. The 9 passed below must follow any change in the number
  // of rows.
  const Column columns[] = {{"Height", "D_HEIGHT", kHeightUnits, height, "hgtArray"},
                            {"Mean", "D_MEAN", kHeightUnits, height, "meanArray"},
                            {"Area", "D_AREA", kAreaPixels, area, "areaArray"},
                            {"Slope", "D_SLOPE", kSlopeUnits, slope, "slopeArray"},
                            {"X", "D_X", kPixels, lateral, "xArray"},
                            {"Y", "D_Y", kPixels, lateral, "yArray"},
                            {"Max Ext", "D_MAX_EXT", kPixels, lateral, "maxExtArray"},
                            {"Min Ext", "D_MIN_EXT", kPixels, lateral, "minExtArray"},
                            {"Aspect", "D_ASPECT", 0, nullptr, "aspectArray"}};
  add_columns(model, t, columns, 9);
  return t;
}

// Makes a named but empty table: the columns need converters, which this method does not receive.
// masterModelConverters builds on it and adds them.
SummitsStatsDC* SummitsStatsDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  auto* t = static_cast<SummitsStatsDC*>(DataCell::masterModelNew(cls ? cls : staticClass(), model));
  if (!t) return nullptr;
  t->labelSTR("Summits Stats")->identSTR("D_SUMMITS_STATS");
  t->menuKey(3);
  return t;
}

SummitsStatsDC* SummitsStatsDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                      rt::Object*, rt::Object* height, rt::Object* slope) {
  SummitsStatsDC* t = masterModelNew(cls, model);
  if (!t) return nullptr;
  // Positions are in pixels with the lateral converter, heights and curvature in kHeightUnits with
  // the height converter. The count of 6 below has to match these rows.
  const Column columns[] = {{"Height", "D_HEIGHT", kHeightUnits, height, "hgtArray"},
                            {"Mean", "D_MEAN", kHeightUnits, height, "meanArray"},
                            {"Slope", "D_SLOPE", kSlopeUnits, slope, "slopeArray"},
                            {"RadCurv", "D_RADCURV", kHeightUnits, height, "radCurvArray"},
                            {"X", "D_X", kPixels, lateral, "xArray"},
                            {"Y", "D_Y", kPixels, lateral, "yArray"}};
  add_columns(model, t, columns, 6);
  return t;
}
