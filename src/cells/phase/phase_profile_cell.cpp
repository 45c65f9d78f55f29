// The phase and film-thickness profile cells: construction, cells and notifications.
#include "cells/phase/phase_profile_cell.h"

#include <cmath>

#include "analysis/texture/spectra/profile_spectrum.h"
#include "cells/cell_makers.h"
#include "cells/profiles/profile_result_cells.h"
#include "cells/profiles/slice_plot_cells.h"
#include "core/record_alloc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "results/numeric/map_results.h"
#include "units/no_value.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

// The operations are registered by name because other cells reach them through selectors: the area
// results, for example, are given "areaValid", "requestArea" and an array name such as
// "areaNetArray". makeCells also calls the four create methods by name, so a renamed method needs
// its entry here kept in step.
TS_CLASS(PhSlcCore, SlcDC, TS_SLCDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_OP("createParameters", createParameters), TS_OP("createAttributes", createAttributes),
         TS_OP("createResults", createResults), TS_OP("createPlots", createPlots),
         TS_OP("normalizeSlice", normalizeSlice), TS_OP("filterData", filterData),
         TS_OP("requestCurvInfo", requestCurvInfo), TS_OP("requestArea", requestArea),
         TS_OP("requestAutocovInfo", requestAutocovInfo), TS_OP("requestSpectrumInfo", requestSpectrumInfo),
         TS_OP("calcCurvInfo", calcCurvInfo), TS_OP("calcArea", calcArea), TS_OP("calcAutocovInfo", calcAutocovInfo),
         TS_OP("calcSpectrumInfo", calcSpectrumInfo), TS_OP("curvInfoValid", curvInfoValid), TS_OP("curvInfoCltn", curvRecords),
         TS_OP("areaValid", areaValid), TS_OP("autocovInfoValid", autocovInfoValid),
         TS_OP("spectrumInfoValid", spectrumInfoValid), TS_OP("autocovCltn", autocovRecords),
         TS_OP("spectrumCltn", spectrumRecords), TS_OP("areaAboveArray", areaAboveRecord),
         TS_OP("areaBelowArray", areaBelowRecord), TS_OP("areaNetArray", areaNetRecord),
         TS_OP("areaTotalArray", areaTotalRecord));
TS_CLASS(PhSlcDC, PhSlcCore, TS_SLCDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_OP("requestAfcInfo", requestAfcInfo), TS_OP("requestProbInfo", requestProbInfo),
         TS_OP("calcAfcInfo", calcAfcInfo), TS_OP("calcProbInfo", calcProbInfo), TS_OP("afcInfoValid", afcInfoValid),
         TS_OP("probInfoValid", probInfoValid), TS_OP("probInfoInvalidate", probInfoInvalidate),
         TS_OP("afcInfoPtr", afcInfoRecord), TS_OP("probInfoPtr", probInfoRecord),
         ::rt::class_op<"masterModel:lateralUnitsConverter:lateralSpatFreqUnitsConverter:heightUnitsConverter:",
                        &PhSlcDC::masterModelConverters>());
TS_CLASS(PhSlcFThDC, PhSlcCore, TS_SLCDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:lateralSpatFreqUnitsConverter:heightUnitsConverter:",
                        &PhSlcFThDC::masterModelConverters>());

namespace {


// The units code and the converter are passed as a pair and must fit each other. A plain number
// passes 0 and null, as the spline tension does.
NumPC* phase_profile_cell_new_number(const char* ident, const char* label, int32_t units, rt::Object* converter) {
  NumPC* c = NumPC::internalUnitsUnitsConverterNew(nullptr, units, converter);
  c->identSTR(ident)->labelSTR(label);
  return c;
}

constexpr SelPC::Entries kRemovals = {{0, "Piston"}, {1, "Line"}, {2, "Circle"}, {3, "None"}};
constexpr SelPC::Entries kFilters = {{0, "Off"}, {1, "Low Pass"}, {2, "High Pass"}, {3, "Band Pass"}, {4, "Band Reject"}};
// High Pass is left out but the keys are not renumbered, so 3 means Band Pass in this list and in
// the full one. Code that tests a key can then serve both kinds of profile.
constexpr SelPC::Entries kFilmFilters = {{0, "Off"}, {1, "Low Pass"}, {3, "Band Pass"}, {4, "Band Reject"}};
// The key identifies a type, not its place in the list: 7 stands before 6 here, so an index into
// the entries must not be used as a key.
constexpr SelPC::Entries kSlcFilterTypes = {{0, "Average"},      {1, "Median"},
                                         {2, "2 Sigma"},      {3, "FFT Auto"},
                                         {4, "FFT Fixed"},    {5, "Gauss Spline"},
                                         {7, "Gauss Spline Auto"}, {6, "Robust Gauss Spline"},
                                         {8, "Robust Gauss Spline Auto"}};
constexpr SelPC::Entries kFilmFilterTypes = {
    {0, "Average"}, {1, "Median"}, {2, "2 Sigma"}, {3, "FFT Auto"}, {4, "FFT Fixed"}};
constexpr SelPC::Entries kFits = {{0, "First Profile"}, {1, "All Profiles"}};
constexpr SelPC::Entries kLineTypes = {{0, "Normal"}, {1, "2 Point"}};

// A cutoff pair's partner value: the reciprocal of a positive value, else none.
double reciprocal(double v) { return !is_no_value(v) && v > 0 ? 1 / v : kNoValue; }

// Deletes each record and empties the list, so a second call finds nothing to delete. Spectrum
// records do not go through here, because their curves have to be released first.
template <class Rec>
void free_records(std::vector<Rec*>& list) {
  for (Rec* r : list) delete r;
  list.clear();
}

}  // namespace

// ---------------------------------------------------------------- construction


void PhSlcCore::makeCells(bool) {
  // The order matters. createParameters makes tp_, whose attribute tree createAttributes shows and
  // which createResults puts in its group; createResults also needs interpA_ from
  // createAttributes, and createPlots needs probDC_ from createResults.
  perform(rt::sel<"createParameters">);
  perform(rt::sel<"createAttributes">);
  perform(rt::sel<"createResults">);
  perform(rt::sel<"createPlots">);
  // Set last, when all the cells exist: updateBecause ignores every notification while this is 0.
  notify_ = 1;
}

PhSlcDC* PhSlcDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                        rt::Object* lateralSpatFreq, rt::Object* height) {
  auto* c = static_cast<PhSlcDC*>(SlcDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->labelSTR("Phase Profile")->identSTR("D_PH_SLC");
  // The converters are stored before makeCells runs, because the create methods pass these members
  // on to the cells they build. A converter set afterwards would not reach those calls.
  c->lateralCvt_ = lateral;
  c->freqCvt_ = lateralSpatFreq;
  c->heightCvt_ = height;
  c->psdCvt_ = model_converter(model, rt::sel<"powerDensityUnitsConverter">);
  c->linearCvt_ = model_converter(model, rt::sel<"linearUnitsConverter">);
  c->areaCvt_ = model_converter(model, rt::sel<"areaUnitsConverter">);
  c->makeCells(false);
  return c;
}

PhSlcFThDC* PhSlcFThDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                              rt::Object* lateralSpatFreq, rt::Object* height) {
  auto* c = static_cast<PhSlcFThDC*>(SlcDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->labelSTR("Phase Profile")->identSTR("D_PH_THK_SLC");
  c->lateralCvt_ = lateral;
  c->freqCvt_ = lateralSpatFreq;
  c->heightCvt_ = height;
  // No power density converter is fetched here. createPlots uses psdCvt_ only for the spectral
  // density and power plots, which it skips when film() holds.
  c->linearCvt_ = model_converter(model, rt::sel<"linearUnitsConverter">);
  c->areaCvt_ = model_converter(model, rt::sel<"areaUnitsConverter">);
  c->makeCells(true);
  return c;
}

PhSlcCore* PhSlcCore::createParameters() {
  const bool f = film();
  // Registers a parameter in three places: as something this cell depends on, so changes are
  // reported; in listened_, so that updateBecause recognises the sender and terminate can detach
  // from it; and in the parameter list. Callers set the starting value before calling this, so
  // that value does not arrive as a change.
  auto add = [this](ParamCell* c) {
    c->rt::Object::addDependent(this);
    listened_.push_back(c);
    addParam(c);
  };
  rt::Object* spatialFreq = model_converter(masterModel(), rt::sel<"spatialFreqUnitsConverter">);
  normal_ = new_bool("P_NORMAL", "Normalize:");
  normal_->state(0);
  add(normal_);
  if (!f) {
    rem_ = SelPC::withEntries("P_REM", "Remove:", kRemovals);
    rem_->selectionKey(ph_slc::kNone);
    add(rem_);
  }
  filter_ = SelPC::withEntries("P_FILTER", "Filter:", f ? kFilmFilters : kFilters);
  filter_->selectionKey(0);
  add(filter_);
  type_ = SelPC::withEntries("P_FILTER_TYPE", "Filter Type:", f ? kFilmFilterTypes : kSlcFilterTypes);
  type_->selectionKey(0);
  add(type_);
  // The window sizes offered are the odd numbers from 3 to 49, so that a window has a middle
  // point. The key is the size itself, and 3 is the starting choice.
  winSize_ = SelPC::withEntries("P_FILTER_SIZE", "Filter Window Size:", {})->addNumberedKeys(3, 49, 2);
  winSize_->selectionKey(3);
  add(winSize_);
  // Makes one half of a cutoff pair, as a spatial frequency or as a wavelength in metres. It
  // starts without a value, which differs from 0 and stands for a cutoff that has not been
  // entered.
  auto cutoff = [&](const char* ident, const char* label, bool freq) {
    NumPC* c = phase_profile_cell_new_number(ident, label, freq ? 115 : kMetres, freq ? spatialFreq : linearCvt_);
    c->minNumber(0)->defaultWidth(11)->defaultPrec(5);
    c->hugeAllowed(1);
    c->number(kNoValue);
    add(c);
    return c;
  };
  // Each cutoff is held twice, as a frequency and as its reciprocal wavelength, and updateBecause
  // keeps the two in step. "Low" and "High" refer to the frequency, so the low wavelength is the
  // longer one: frequencies of 100 and 1000 pair with wavelengths of 0.01 and 0.001.
  loFreqP_ = cutoff("P_CUTOFF_FREQ", "Filter Low Freq:", true);
  loWaveP_ = cutoff("P_CUTOFF_WAVE", "Filter Low Wavelen:", false);
  hiFreqP_ = cutoff("P_HI_CUTOFF_FREQ", "Filter High Freq:", true);
  hiWaveP_ = cutoff("P_HI_CUTOFF_WAVE", "Filter High Wavelen:", false);
  fit_ = SelPC::withEntries("P_FIT", "Fit:", kFits);
  fit_->selectionKey(1);
  fit_->dropDownMenu(0);
  add(fit_);
  lineType_ = SelPC::withEntries("P_LINE_FIT_TYPE", "Line Type:", kLineTypes);
  lineType_->selectionKey(0);
  lineType_->dropDownMenu(0);
  add(lineType_);
  useRef_ = new_bool("P_USE_REF", "Use Ref Pts:");
  useRef_->state(0);
  add(useRef_);
  // Reference and test points are positions in millimetres that start at 0, a real position and
  // not a missing value. The separate "Use" switches, off at the start, tell whether the points
  // count.
  auto point = [&](const char* ident, const char* label) {
    NumPC* c = phase_profile_cell_new_number(ident, label, kMillimetres, linearCvt_);
    c->minNumber(0)->defaultWidth(9)->defaultPrec(3);
    c->number(0);
    add(c);
    return c;
  };
  ref1_ = point("P_REF_PT1", "Ref Pt 1:");
  ref2_ = point("P_REF_PT2", "Ref Pt 2:");
  useTst_ = new_bool("P_USE_TST", "Use Tst Pts:");
  useTst_->state(0);
  add(useTst_);
  tst1_ = point("P_TST_PT1", "Tst Pt 1:");
  tst2_ = point("P_TST_PT2", "Tst Pt 2:");
  interp_ = new_bool("P_LINEAR_INTERPOLATE_SLICE", "Linear Interpolate Slice:");
  interp_->state(0);
  add(interp_);
  // A film profile stops here and gets neither tp_ nor a spline tension. createAttributes and
  // createResults return or branch on the same film() test before they touch tp_, so the three
  // tests must stay in agreement.
  if (f) return this;
  // The material-ratio results, whose parameters the "Bearing Ratio" group shows.
  tp_ = static_cast<Tp1DC*>(TpDC::masterModelUnits(Tp1DC::staticClass(), masterModel(), kHeightUnits, heightCvt_, nullptr));
  // tp_ is a result, but it is made this early because its parameter tree is needed for the group
  // below. It takes its data from this cell, and createResults later places it among the results.
  tp_->dataSource(this);
  tp_->client(this);
  auto* bear = rt::make<MnuPC>();
  bear->identSTR("P_BEAR_RATIO")->labelSTR("Bearing Ratio");
  bear->addChild(tp_->getParamCellTree());
  // The group is added directly and not through the helper above, so neither it nor the parameters
  // inside it enter listened_. The check in updateBecause therefore does not count them as this
  // cell's own.
  addParam(bear);
  tension_ = phase_profile_cell_new_number("P_SPLINE_TENSION", "Spline Tension:", 0, nullptr);
  tension_->minNumber(0)->defaultWidth(9)->defaultPrec(6);
  tension_->number(0.625242);
  add(tension_);
  return this;
}

PhSlcCore* PhSlcCore::createAttributes() {
  const bool f = film();
  // Attributes are made read-only and, unlike parameters, are not listened to, so writing one does
  // not mark the data as needed through updateBecause. They use the same entry lists as the
  // parameters, so a key can be carried from one to the other unchanged.
  auto add = [this](ParamCell* c) {
    c->readOnly(1);
    addAttrib(c);
  };
  rt::Object* spatialFreq = model_converter(masterModel(), rt::sel<"spatialFreqUnitsConverter">);
  normalA_ = new_bool("A_NORMAL", "Normalized:");
  add(normalA_);
  if (!f) {
    remA_ = SelPC::withEntries("A_REM", "Removed:", kRemovals);
    add(remA_);
  }
  filterA_ = SelPC::withEntries("A_FILTER", "Filter:", f ? kFilmFilters : kFilters);
  add(filterA_);
  typeA_ = SelPC::withEntries("A_FILTER_TYPE", "Filter Type:", f ? kFilmFilterTypes : kSlcFilterTypes);
  add(typeA_);
  winSizeA_ = SelPC::withEntries("A_FILTER_SIZE", "Filter Window Size:", {})->addNumberedKeys(3, 49, 2);
  add(winSizeA_);
  auto cutoff = [&](const char* ident, const char* label, bool freq) {
    NumPC* c = phase_profile_cell_new_number(ident, label, freq ? 115 : kMetres, freq ? spatialFreq : linearCvt_);
    c->defaultWidth(11)->defaultPrec(5);
    add(c);
    return c;
  };
  loFreqA_ = cutoff("A_CUTOFF_FREQ", "Filter Low Freq:", true);
  loWaveA_ = cutoff("A_CUTOFF_WAVE", "Filter Low Wavelen:", false);
  hiFreqA_ = cutoff("A_HI_CUTOFF_FREQ", "Filter High Freq:", true);
  hiWaveA_ = cutoff("A_HI_CUTOFF_WAVE", "Filter High Wavelen:", false);
  fitA_ = SelPC::withEntries("A_FIT", "Fit:", kFits);
  add(fitA_);
  lineTypeA_ = SelPC::withEntries("A_LINE_FIT_TYPE", "Line Type:", kLineTypes);
  add(lineTypeA_);
  auto point = [&](const char* ident, const char* label) {
    NumPC* c = phase_profile_cell_new_number(ident, label, kMillimetres, linearCvt_);
    c->defaultWidth(9)->defaultPrec(3);
    add(c);
    return c;
  };
  ref1A_ = point("A_REF_PT1", "Ref Pt 1:");
  ref2A_ = point("A_REF_PT2", "Ref Pt 2:");
  tst1A_ = point("A_TST_PT1", "Tst Pt 1:");
  tst2A_ = point("A_TST_PT2", "Tst Pt 2:");
  // The slice width has no parameter beside it, since it is not something the user sets. It is
  // shown in lateral units, while the point positions above use millimetres.
  widthA_ = phase_profile_cell_new_number("A_SLICE_WIDTH", "Slice Width:", kLateralUnits, lateralCvt_);
  widthA_->defaultWidth(9)->defaultPrec(3);
  add(widthA_);
  interpA_ = new_bool("A_LINEAR_INTERPOLATE_SLICE", "Linear Interpolate Slice:");
  add(interpA_);
  if (f) return this;
  auto* bear = rt::make<MnuPC>();
  bear->identSTR("A_BEAR_RATIO")->labelSTR("Bearing Ratio");
  // Reads tp_, so createParameters must have run before this method.
  bear->addChild(tp_->getAttribCellTree());
  addAttrib(bear);
  tensionA_ = phase_profile_cell_new_number("A_SPLINE_TENSION", "Spline Tension:", 0, nullptr);
  tensionA_->minNumber(0)->defaultWidth(9)->defaultPrec(3);
  tensionA_->number(0);
  add(tensionA_);
  return this;
}

PhSlcCore* PhSlcCore::createResults() {
  const bool f = film();
  rt::Object* model = masterModel();
  auto* pv = static_cast<Pv1DC*>(PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
      Pv1DC::staticClass(), model, kLateralUnits, lateralCvt_, kHeightUnits, heightCvt_));
  addChild(pv);
  if (f) {
    // Labels and cells are matched by index alone, so the two arrays must keep the same order and
    // length, and the loop count of 9 must follow any change. A cell that the group does not have
    // is skipped.
    const char* labels[] = {"Thickness PV",         "Thickness Peak",        "Thickness Valley",
                            "Thickness Mean",       "Thickness Pts in PV Spec(%)", "Thickness Peak Loc X",
                            "Thickness Peak Loc Y", "Thickness Valley Loc X", "Thickness Valley Loc Y"};
    NumDC* results[] = {pv->pvNumDC(),         pv->peakNumDC(),      pv->valleyNumDC(),
                        pv->meanNumDC(),       pv->ptsInPvSpecNumDC(), pv->peakLocXNumDC(),
                        pv->peakLocYNumDC(),   pv->valleyLocXNumDC(), pv->valleyLocYNumDC()};
    for (int k = 0; k < 9; ++k)
      if (results[k]) results[k]->labelSTR(labels[k]);
  }
  addChild(new_profile_array_result(model, "Length/Circum", "D_LEN", rt::sel<"lengthArray">, kLateralUnits, lateralCvt_));
  addChild(new_profile_array_result(model, "Radius", "D_RADIUS", rt::sel<"radiusArray">, kLateralUnits, lateralCvt_));
  addChild(new_profile_array_result(model, "Size", "D_Size", rt::sel<"sizeArray">, kLateralUnits, lateralCvt_));
  ra_ = static_cast<Num1DC*>(new_result(Ra1DC::staticClass(), model, kHeightUnits, heightCvt_));
  addChild(ra_);
  rms_ = static_cast<Num1DC*>(new_result(Rms1DC::staticClass(), model, kHeightUnits, heightCvt_));
  addChild(rms_);
  addChild(Np1DC::masterModelNew(nullptr, model));
  if (!f) {
    addChild(Rsk1DC::masterModelNew(nullptr, model));
    addChild(Rku1DC::masterModelNew(nullptr, model));
    // The last class is looked up by name and may be absent, which is why the loop tests each
    // entry before making a result.
    const rt::Class* height[] = {RzD1DC::staticClass(), RzI1DC::staticClass(), R3zI1DC::staticClass(),
                                 SwHt1DC::staticClass(), rt::class_named("Sag1DC")};
    for (const rt::Class* k : height)
      if (k) addChild(new_result(k, model, kHeightUnits, heightCvt_));
    addChild(new_result(Sm1DC::staticClass(), model, kLateralUnits, lateralCvt_));
    addChild(new_result(S1DC::staticClass(), model, kLateralUnits, lateralCvt_));
    // The profile form results lie above this folder: they are known by name.
    if (const rt::Class* k = rt::class_named("Rad1DC")) addChild(new_result(k, model, kHeightUnits, heightCvt_));
    addChild(new_result(AutocovLenDC::staticClass(), model, kLateralUnits, lateralCvt_));
    addChild(new_result(rt::class_named("StepHt1DC"), model, kHeightUnits, heightCvt_));
    auto* area = static_cast<MnuDC*>(DataCell::masterModelNew(MnuDC::staticClass(), model));
    area->labelSTR("Area")->identSTR("D_AREA")->menuKey(3);
    struct {
      const char* label;
      const char* ident;
      rt::Sel data;
    } const areas[] = {{"Area (above)", "D_AREA_ABOVE", rt::sel<"areaAboveArray">},
                       {"Area (below)", "D_AREA_BELOW", rt::sel<"areaBelowArray">},
                       {"Area (net)", "D_AREA_NET", rt::sel<"areaNetArray">},
                       {"Area (total)", "D_AREA_TOTAL", rt::sel<"areaTotalArray">}};
    // The four results differ only in the array they read. They share one validity check and one
    // request, both answered by this cell, which is why it is set as their data source.
    for (const auto& a : areas) {
      Num1DC* n = new_profile_array_result(model, a.label, a.ident, a.data, 45, areaCvt_);
      n->dataValidSelector(rt::sel<"areaValid">)->dataRequestSelector(rt::sel<"requestArea">);
      n->dataSource(this);
      area->addChild(n);
    }
    addChild(area);
    BearRatioDC* bear = BearRatioDC::masterModelUnits(nullptr, model, kHeightUnits, heightCvt_, areaCvt_);
    bear->dataSource(this);
    // This is the tp_ made in createParameters, so the group shows the same object whose
    // parameters and attributes are already listed.
    bear->addChild(tp_);
    addChild(bear);
  }
  addChild(SlcStatsDC::masterModelNew(nullptr, model));
  addChild(ProcStatsDC::masterModelNew(nullptr, model));
  // Takes the interpolation attribute and not the parameter interp_, so interpA_ must already
  // exist when the results are made.
  addChild(ProfLenDC::masterModelUnits(nullptr, model, kHeightUnits, heightCvt_, kMetres, linearCvt_, interpA_));
  if (f) return this;
  probDC_ = MatProbDC::masterModelUnits(nullptr, model, kHeightUnits, heightCvt_);
  probDC_->dataSource(this);
  addChild(probDC_);
  iso_ = Pv1IsoDC::masterModelUnits(nullptr, model, kLateralUnits, lateralCvt_, kHeightUnits, heightCvt_);
  addChild(iso_);
  return this;
}

PhSlcCore* PhSlcCore::createPlots() {
  rt::Object* model = masterModel();
  // Classes derived from ProfilePlotDC are built by their own maker and the others by the general
  // one. The plot is returned so that the caller can adjust it further, as is done for levelling
  // and for the probability plot.
  auto plot = [&](const rt::Class* cls, int32_t x, rt::Object* xc, int32_t y, rt::Object* yc) {
    D2PlotDC* p = cls->isSubclassOf(ProfilePlotDC::staticClass()) ? ProfilePlotDC::made(cls, model, x, xc, y, yc)
                                                                   : D2PlotDC::masterModelUnits(cls, model, x, xc, y, yc);
    addChild(p);
    return p;
  };
  plot(SlcPlotDC::staticClass(), kLateralUnits, lateralCvt_, kHeightUnits, heightCvt_)->canLevel(1);
  plot(AutocovPlotDC::staticClass(), kLateralUnits, lateralCvt_, 0, nullptr);
  if (!film()) {
    plot(AmpSpectPlot1DC::staticClass(), 106, freqCvt_, kHeightUnits, heightCvt_);
    plot(PwrSpDenPlot1DC::staticClass(), 106, freqCvt_, 303, psdCvt_);
    plot(PwrSpectPlot1DC::staticClass(), 106, freqCvt_, 303, psdCvt_);
  }
  plot(HistPlot1DC::staticClass(), kHeightUnits, heightCvt_, 0, nullptr);
  if (film()) return this;
  plot(BearRatPlotDC::staticClass(), 0, nullptr, kHeightUnits, heightCvt_);
  probPlot_ = plot(MatProbPlotDC::staticClass(), 0, nullptr, kHeightUnits, heightCvt_);
  // Hands the plot the probability result made in createResults, which is why the plots are
  // created last.
  probPlot_->objectUpdate(probDC_);
  return this;
}

const rt::Class* PhSlcCore::configClass() { return rt::class_named("DataVwCfg"); }

// Answers 0, not normalized, when the parameter does not exist.
int32_t PhSlcCore::normalizeSlice() const { return normal_ ? normal_->state() : 0; }

// Compares the identifier text and returns the first match, with parameters searched before
// attributes, or null when there is none. It looks only at the entries of the two lists and does
// not go down into groups such as "P_BEAR_RATIO".
ParamCell* PhSlcCore::cell(const char* ident) const {
  for (rt::OrdCltn* list : {parameters(), attributes()})
    for (uint32_t i = 0; list && i < list->size(); ++i) {
      auto* c = static_cast<ParamCell*>(list->at(static_cast<int>(i)));
      if (std::string(c->identSTR()) == ident) return c;
    }
  return nullptr;
}

// ---------------------------------------------------------------- notifications and lifecycle

void PhSlcCore::updateBecause(rt::Object* sender, rt::Sel aspect) {
  // Stands before the call to the base class, so while the flag is 0 the base class does not see
  // the notification either.
  if (!notify_) return;
  SlcDC::updateBecause(sender, aspect);
  if (aspect != rt::sel<"changed">) return;
  // Only a change sent by a parameter in listened_ goes further; for other senders the base
  // class's handling is all that happens.
  bool ours = false;
  for (ParamCell* p : listened_)
    if (p == sender) ours = true;
  if (!ours) return;
  dataNeeded(1);
  // Frequency and wavelength of a cutoff stay reciprocal.
  NumPC* pairs[][2] = {{loFreqP_, loWaveP_}, {loWaveP_, loFreqP_}, {hiFreqP_, hiWaveP_}, {hiWaveP_, hiFreqP_}};
  for (auto& pair : pairs) {
    // Each of the four cutoff cells stands first in exactly one pair, so one change updates at
    // most one partner.
    if (sender != pair[0]) continue;
    const double v = pair[0]->number();
    // A frequency of 50 gives a wavelength of 0.02. Zero or a missing value has no reciprocal and
    // gives kNoValue, which avoids a division by zero.
    const double w = reciprocal(v);
    // Writing the partner can send its own change notice. With the flag at 0 that notice is
    // dropped; otherwise the two cells would keep updating each other, and rounding could alter
    // the number just typed.
    notify_ = 0;
    // An entry without a reciprocal, such as 0, is blanked as well, so both halves of the pair end
    // up without a value.
    if (is_no_value(w)) pair[0]->number(kNoValue);
    pair[1]->number(w);
    notify_ = 1;
  }
}

DataCell* PhSlcCore::reset(int32_t flags) {
  // An inactive cell is left as it is, with its validity flags unchanged.
  if (!active()) return this;
  SlcDC::reset(flags);
  // Marks the derived records as out of date without freeing them; their memory is released in
  // freeRecords.
  curvValid_ = areaValid_ = autocovValid_ = spectrumValid_ = afcValid_ = probValid_ = 0;
  return this;
}

DataCell* PhSlcCore::clear() {
  SlcDC::clear();
  // These two curves sit in records held by value, so only their points are released and the
  // records remain. freeRecords releases the same curves again at the end, which relies on the
  // call leaving an empty array behind.
  dm_free_flt_pnt2_ary(&afc_.curve);
  dm_free_flt_pnt2_ary(&prob_.curve);
  return this;
}

void PhSlcCore::freeRecords() {
  free_records(curv_);
  free_records(autocov_);
  // The curve has to go before its record, because deleting the record loses the only pointer used
  // here to reach it.
  for (spectrumInfo* r : spectrum_) {
    dm_free_flt_pnt2_ary(&r->curve);
    delete r;
  }
  spectrum_.clear();
  // The area arrays are members, so their contents are freed but the arrays themselves are not
  // deleted.
  for (dbl_ary& a : area_) dm_free_dbl_ary(&a);
  dm_free_flt_pnt2_ary(&afc_.curve);
  dm_free_flt_pnt2_ary(&prob_.curve);
}

void PhSlcCore::terminate() {
  freeRecords();
  // Detaching comes before the base class ends the cell, while the parameters in listened_ can
  // still be reached. Without it, a parameter that outlives this cell would go on notifying an
  // object that is gone.
  for (ParamCell* p : listened_) p->removeDependent(this);
  listened_.clear();
  SlcDC::terminate();
}
