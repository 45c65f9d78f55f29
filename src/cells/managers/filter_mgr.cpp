/*
 * Filters a map in place with a window, FFT or Gaussian spline filter, chosen and tuned through
 * cells built to suit the options. filterData has getFilterParams turn the cells into the settings
 * record s_, runs the matching filter on the map and then trims it if asked. Cutoffs travel
 * through s_ in two forms, as cuts per point for the filters and as frequencies and wavelengths
 * for display. setAttributes copies s_ to the read-only attribute cells, so it belongs after
 * filterData, which may still change the cutoffs. A changed parameter marks the client's data
 * stale without filtering again.
 */
#include "cells/managers/filter_mgr.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "analysis/matrix_filter.h"
#include "cells/managers/map_filter_step.h"
#include "analysis/texture/filters/areal_fft_filter.h"
#include "analysis/texture/filters/areal_gauss_filter.h"
#include "core/errors.h"
#include "core/map/matrix_trim.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "units/no_value.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "cells/managers/manager_shares.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"

TS_CLASS(FilterMgr, rt::Object, "#SS@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@**i", rt::Archivable::yes,
         TS_FIELDS(model_, client_, linearConverter_, freqConverter_, params_, attribs_, filter_, type_, windowType_,
                   windowShape_, size_, lowFreq_, lowWave_, highFreq_, highWave_, tension_, beaton_, fill_, cutoff_,
                   trim_, filterAttr_, typeAttr_, windowTypeAttr_, windowShapeAttr_, sizeAttr_, lowFreqAttr_,
                   lowWaveAttr_, highFreqAttr_, highWaveAttr_, tensionAttr_, beatonAttr_, fillAttr_, cutoffAttr_,
                   trimAttr_, paramMenu_, attribMenu_, addParamSel_, addAttribSel_, options_),
         TS_FACTORY("masterModel:client:options:", masterModelClientOptions),
         TS_FACTORY("masterModel:client:", masterModelClient), TS_OP("createParams", createParams),
         TS_OP("createAttribs", createAttribs), TS_OP("addParamSelector:", addParamSelector),
         TS_OP("addAttribSelector:", addAttribSelector), TS_OP("addParams", addParams),
         TS_OP("addAttribs", addAttribs), TS_OP("shareParams", shareParams), TS_OP("shareAttribs", shareAttribs),
         TS_OP("addParamsShared", addParamsShared), TS_OP("addAttribsShared", addAttribsShared),
         TS_OP("freeParams", freeParams), TS_OP("freeAttribs", freeAttribs),
         TS_OP("getFilterParams:", getFilterParamsRecord), TS_OP("filterData:", filterDataRecord),
         TS_OP("setAttributes", setAttributes));


namespace {

using Entries = std::initializer_list<std::pair<int32_t, const char*>>;

bool filter_none(double v) { return v == kNoValue || !std::isfinite(v); }

// Cells left out by the options are null; a null selection reads as key 0 and a null number as
// none, so the settings code need not ask which options were on.
int32_t filter_key_of(const SelPC* c) { return c ? c->selectionKey() : 0; }
double filter_value_of(const NumPC* c) { return c ? c->number() : kNoValue; }

SelPC* filter_selection(const char* ident, const char* label, Entries e) { return SelPC::withEntries(ident, label, e); }

NumPC* number(const char* ident, const char* label, int32_t units, rt::Object* converter) {
  NumPC* c = NumPC::internalUnitsUnitsConverterNew(nullptr, units, converter);
  c->identSTR(ident)->labelSTR(label);
  return c;
}

// Decides two things that have to agree: the menu key the window type and shape cells get when
// built, and whether transformSettings listens to them.
bool diagnostic_mode() { return startupSettings.diagnosticsEnabled != 0; }

constexpr int32_t kPerMetre = 115;  // spatial frequency, 1/m
constexpr int32_t kTrimPasses = 5;

}  // namespace

// The converters are fetched before createParams because the cutoff cells take them when made; a
// model that does not offer one leaves it null. The attributes come last since they copy the
// finished parameters.
FilterMgr* FilterMgr::masterModelClientOptions(const rt::Class* cls, rt::Object* model, rt::Object* client,
                                               int32_t options) {
  auto* m = static_cast<FilterMgr*>((cls ? cls : staticClass())->create());
  m->clearSettings();
  m->model_ = model;
  m->client_ = client;
  m->options_ = options;
  m->addParamSel_ = rt::sel<"addParam:">;
  m->addAttribSel_ = rt::sel<"addAttrib:">;
  for (auto [op, slot] : {std::pair{rt::Sel(rt::sel<"linearUnitsConverter">), &m->linearConverter_},
                          std::pair{rt::Sel(rt::sel<"spatialFreqUnitsConverter">), &m->freqConverter_}})
    if (model && model->respondsTo(op)) *slot = model->perform(op).obj();
  m->params_ = rt::make<rt::OrdCltn>();
  m->attribs_ = rt::make<rt::OrdCltn>();
  m->createParams();
  m->createAttribs();
  return m;
}

FilterMgr* FilterMgr::masterModelClient(const rt::Class* cls, rt::Object* model, rt::Object* client) {
  return masterModelClientOptions(cls, model, client, 1);
}

// Builds the cells the options call for and leaves the members of the others null. The order of
// the add calls is the order in the menu.
FilterMgr* FilterMgr::createParams() {
  const bool fft = options_ & filter_mgr::kFftOption, spline = options_ & filter_mgr::kSplineOption;
  paramMenu_ = rt::make<MnuPC>();
  paramMenu_->identSTR("P_FILTER")->labelSTR("Filter");
  // Registers the manager for the cell's changes, which terminate undoes through params_; a cell
  // missing from that list would also be ignored by updateBecause.
  auto add = [this](ParamCell* c) {
    c->rt::Object::addDependent(this);
    params_->add(c);
    paramMenu_->addChild(c);
  };
  filter_ = filter_selection("P_FILTER", "Filter:", {{0, "Off"}, {1, "Low Pass"}, {2, "High Pass"}});
  // The band filters need two cutoffs, which a window filter cannot give; getFilterParams refuses
  // that pairing if the user picks it.
  if (fft) filter_->addKeyLabelSTR(3, "Band Pass")->addKeyLabelSTR(4, "Band Reject");
  filter_->selectionKey(0);
  add(filter_);
  type_ = filter_selection("P_FILTER_TYPE", "Filter Type:", {{0, "Average"}, {1, "Median"}, {2, "2 Sigma"}});
  if (fft) type_->addKeyLabelSTR(3, "FFT Auto")->addKeyLabelSTR(4, "FFT Fixed");
  // The type keys are compared by order later on: the window filters come lowest, then the FFT
  // types, then the splines. A new type has to keep to these ranges even though the menu lists 7
  // before 6.
  if (spline)
    type_->addKeyLabelSTR(5, "Gauss Spline")
        ->addKeyLabelSTR(7, "Gauss Spline Auto")
        ->addKeyLabelSTR(6, "Robust Gauss Spline")
        ->addKeyLabelSTR(8, "Robust Gauss Spline Auto");
  type_->selectionKey(0);
  add(type_);
  if (fft) {
    windowType_ = filter_selection("P_FILTER_WINDOW_TYPE", "Filter Window Type:",
                            {{0, "None"}, {2, "Uniform"}, {3, "Hanning"}, {4, "Hamming"}});
    windowType_->selectionKey(0);
    if (!diagnostic_mode()) windowType_->menuKey(0);
    add(windowType_);
    windowShape_ = filter_selection("P_FILTER_WINDOW_SHAPE", "Filter Window Shape:", {{0, "Rectangle"}, {1, "Circle"}});
    windowShape_->dropDownMenu(0);
    windowShape_->selectionKey(0);
    if (!diagnostic_mode()) windowShape_->menuKey(0);
    add(windowShape_);
  }
  size_ = filter_selection("P_FILTER_SIZE", "Filter Window Size:", {});
  // The key is the side of the filter window in points and goes unchanged into windowSize.
  size_->addNumberedKeys(3, 49, 2)->selectionKey(3);
  add(size_);
  if (fft) {
    struct Cut {
      NumPC** slot;
      const char* ident;
      const char* label;
      int32_t units;
      rt::Object* converter;
    } const cuts[] = {{&lowFreq_, "P_CUTOFF_FREQ", "Filter Low Freq:", kPerMetre, freqConverter_},
                      {&lowWave_, "P_CUTOFF_WAVE", "Filter Low Wavelen:", kMetres, linearConverter_},
                      {&highFreq_, "P_HI_CUTOFF_FREQ", "Filter High Freq:", kPerMetre, freqConverter_},
                      {&highWave_, "P_HI_CUTOFF_WAVE", "Filter High Wavelen:", kMetres, linearConverter_}};
    // The cutoffs start as none, so filter_cutoffs can tell an empty cell from one the user set to
    // 0.
    for (const Cut& c : cuts) {
      *c.slot = number(c.ident, c.label, c.units, c.converter);
      (*c.slot)->minNumber(0)->hugeAllowed(1)->defaultWidth(11)->defaultPrec(5);
      (*c.slot)->number(kNoValue);
      add(*c.slot);
    }
  }
  if (spline) {
    tension_ = number("P_SPLINE_TENSION", "Spline Tension:", 0, nullptr);
    tension_->minNumber(0)->maxNumber(1)->defaultWidth(9)->defaultPrec(6);
    tension_->number(0.625242);
    add(tension_);
    beaton_ = number("P_SPLINE_BEATON_COEF", "Spline Beaton Coef:", 0, nullptr);
    beaton_->minNumber(0)->defaultWidth(9)->defaultPrec(6);
    beaton_->number(4.447806654);
    add(beaton_);
    fill_ = number("P_SPLINE_FILL", "Spline Fill:", 0, nullptr);
    fill_->minNumber(-2)->defaultWidth(10)->defaultPrec(6);
    fill_->number(100);
    add(fill_);
  }
  if (fft) {
    cutoff_ = filter_selection("P_FILTER_CUTOFF", "Filter Cutoff:", {{1, "Sinusoid"}, {2, "Gaussian"}});
    cutoff_->dropDownMenu(0);
    cutoff_->selectionKey(1);
    add(cutoff_);
  }
  // A manager with neither option has no trim cell, and getFilterParams then takes trim as 0.
  if (fft || spline) {
    trim_ = rt::make<BoolPC>();
    trim_->identSTR("P_FILTER_TRIM")->labelSTR("Filter Trim:");
    trim_->state(1);
    add(trim_);
  }
  return this;
}

FilterMgr* FilterMgr::createAttribs() {
  attribMenu_ = rt::make<MnuPC>();
  attribMenu_->identSTR("A_FILTER")->labelSTR("Filter");
  // Attributes are read-only and get no dependent, so writing them in setAttributes does not come
  // back as a stale mark.
  auto add = [this](ParamCell* c) {
    c->readOnly(1);
    attribs_->add(c);
    attribMenu_->addChild(c);
  };
  // The same labels and entries as the parameters, without a filter_selection.
  auto copySel = [&](SelPC* p, const char* ident) -> SelPC* {
    // A parameter the options left out has no attribute either, which is why setAttributes tests
    // its cells before writing.
    if (!p) return nullptr;
    SelPC* c = filter_selection(ident, p->labelSTR(), {});
    for (int i = 0; i < p->size(); ++i) c->addKeyLabelSTR(p->keyAt(i), p->labelAt(i));
    // Carries over the menu key createParams chose, so the window type and shape twins follow the
    // diagnostic setting as well.
    c->menuKey(p->menuKey());
    add(c);
    return c;
  };
  auto copyNum = [&](NumPC* p, const char* ident) -> NumPC* {
    if (!p) return nullptr;
    // The twin keeps the units of its parameter but gets no converter.
    NumPC* c = number(ident, p->labelSTR(), p->internalUnits(), nullptr);
    c->defaultWidth(p->defaultWidth())->defaultPrec(p->defaultPrec());
    add(c);
    return c;
  };
  filterAttr_ = copySel(filter_, "A_FILTER");
  typeAttr_ = copySel(type_, "A_FILTER_TYPE");
  windowTypeAttr_ = copySel(windowType_, "A_FILTER_WINDOW_TYPE");
  windowShapeAttr_ = copySel(windowShape_, "A_FILTER_WINDOW_SHAPE");
  sizeAttr_ = copySel(size_, "A_FILTER_SIZE");
  lowFreqAttr_ = copyNum(lowFreq_, "A_CUTOFF_FREQ");
  lowWaveAttr_ = copyNum(lowWave_, "A_CUTOFF_WAVE");
  highFreqAttr_ = copyNum(highFreq_, "A_HI_CUTOFF_FREQ");
  highWaveAttr_ = copyNum(highWave_, "A_HI_CUTOFF_WAVE");
  // Recorded under the parameters' own idents, and never written by the manager.
  tensionAttr_ = copyNum(tension_, "P_SPLINE_TENSION");
  beatonAttr_ = copyNum(beaton_, "P_SPLINE_BEATON_COEF");
  fillAttr_ = copyNum(fill_, "P_SPLINE_FILL");
  cutoffAttr_ = copySel(cutoff_, "A_FILTER_CUTOFF");
  if (trim_) {
    trimAttr_ = rt::make<BoolPC>();
    trimAttr_->identSTR("A_FILTER_TRIM")->labelSTR("Filter Trim:");
    add(trimAttr_);
  }
  return this;
}

FilterMgr* FilterMgr::addParamSelector(rt::Sel s) {
  addParamSel_ = s;
  return this;
}
FilterMgr* FilterMgr::addAttribSelector(rt::Sel s) {
  addAttribSel_ = s;
  return this;
}
FilterMgr* FilterMgr::addParams() {
  // The whole menu goes over in one message. An empty selector, set through addParamSelector,
  // turns this off.
  if (client_ && addParamSel_) client_->perform(addParamSel_, paramMenu_);
  return this;
}
FilterMgr* FilterMgr::addAttribs() {
  if (client_ && addAttribSel_) client_->perform(addAttribSel_, attribMenu_);
  return this;
}
FilterMgr* FilterMgr::shareParams() {
  manager_shares::share_each(params_);
  return this;
}
FilterMgr* FilterMgr::shareAttribs() {
  manager_shares::share_each(attribs_);
  return this;
}
// The shares are taken before the menu is handed over, so the client's hold on the cells is
// counted from the start.
FilterMgr* FilterMgr::addParamsShared() { return shareParams()->addParams(); }
FilterMgr* FilterMgr::addAttribsShared() { return shareAttribs()->addAttribs(); }

FilterMgr* FilterMgr::freeParams() {
  manager_shares::free_shared(params_);
  return this;
}
FilterMgr* FilterMgr::freeAttribs() {
  manager_shares::free_shared(attribs_);
  return this;
}

// Cutoffs are set to none because the zero left by the plain reset would be a real number to
// filter_none and would be shown as a cutoff.
void FilterMgr::clearSettings() {
  s_ = filterSettings{};
  s_.highCutoffFreq = s_.lowCutoffFreq = s_.highCutoffWave = s_.lowCutoffWave = kNoValue;
  s_.highCut = s_.lowCut = kNoValue;
  s_.splineCutoff1 = s_.splineCutoff2 = kNoValue;
}

// A cut is in cycles per point, so dividing by the point spacing gives cycles per metre: a cut of
// 0.1 at 2e-6 m gives 50000 per metre and a wavelength of 2e-5 m. The pixel size has to be
// positive; transformSettings checks it before either caller gets here. A side without a cut keeps
// its earlier values.
void FilterMgr::cutsToCutoffs() {
  if (!filter_none(s_.lowCut)) {
    s_.lowCutoffFreq = s_.lowCut / s_.pixelSize;
    s_.lowCutoffWave = 1.0 / s_.lowCutoffFreq;
  }
  if (!filter_none(s_.highCut)) {
    s_.highCutoffFreq = s_.highCut / s_.pixelSize;
    s_.highCutoffWave = 1.0 / s_.highCutoffFreq;
  }
}

// A window filter's cutoff is the length of its window: 5 points of 2e-6 m give 1e-5 m, or 100000
// per metre. A high pass reports it as the low cutoff, a low pass as the high one. Without a pixel
// size the cutoffs stay none, yet the filter can still run since its window is counted in points.
void FilterMgr::windowCutoff() {
  if (!(s_.pixelSize > 0) || filter_none(s_.pixelSize)) return;
  const double length = s_.windowSize * s_.pixelSize;
  if (s_.kind == filter_mgr::kHighPass) {
    s_.lowCutoffWave = length;
    s_.lowCutoffFreq = 1.0 / length;
  } else if (s_.kind == filter_mgr::kLowPass) {
    s_.highCutoffWave = length;
    s_.highCutoffFreq = 1.0 / length;
  }
}

// Fills the part of the record that the FFT and spline filters need, and answers a message number
// when the cutoffs cannot be settled. It relies on kind, type and pixelSize being set by
// getFilterParams.
int32_t FilterMgr::transformSettings(const datamat* m) {
  s_.splineFill = filter_value_of(fill_);
  s_.splineTension = filter_value_of(tension_);
  s_.splineBeaton = filter_value_of(beaton_);
  s_.lowCut = s_.highCut = kNoValue;
  s_.cutoffShape = filter_key_of(cutoff_);
  // Outside diagnostic mode the window type and shape are forced to 0, whatever the cells hold.
  s_.windowType = diagnostic_mode() ? filter_key_of(windowType_) : 0;
  s_.windowShape = diagnostic_mode() ? filter_key_of(windowShape_) : 0;
  // Cuts per point and lengths are converted by dividing by the pixel size, so an uncalibrated map
  // is refused here before any of that happens.
  if (!(s_.pixelSize > 0) || filter_none(s_.pixelSize)) return kMsgLateralCalibration;
  int minSide = 0;
  if (int err = mt_min_side(m, &minSide)) return errorNumToMessage(err);
  // Settles the user's frequencies and wavelengths into one pair of cuts per point, with the
  // shorter side of the map as a further input; a nonzero answer is already a message number.
  if (int32_t r = filter_cutoffs(s_.kind, s_.type, minSide, s_.pixelSize, filter_value_of(lowFreq_), filter_value_of(lowWave_),
                                 filter_value_of(highFreq_), filter_value_of(highWave_), &s_.lowCut, &s_.highCut))
    return r;
  s_.bandPass = s_.kind != filter_mgr::kBandReject;
  // 1 marks the plain Gaussian splines, 2 the robust ones and 0 the FFT types.
  s_.splineRobust = (s_.type == filter_mgr::kGauss || s_.type == filter_mgr::kGaussAuto) ? 1 : (s_.type == filter_mgr::kRobustGauss || s_.type == filter_mgr::kRobustGaussAuto) ? 2 : 0;
  const bool band = s_.kind == filter_mgr::kBandPass || s_.kind == filter_mgr::kBandReject;
  if (s_.type == filter_mgr::kGaussAuto || s_.type == filter_mgr::kRobustGaussAuto) {
    // The automatic types take their wavelengths from the settled cuts, in millimetres: a pixel of
    // 2e-6 m is 0.002 mm, and a cut of 0.1 makes that 0.02 mm.
    const double mm = 1000.0 * s_.pixelSize;
    if (s_.kind == filter_mgr::kHighPass) s_.splineCutoff1 = mm / s_.lowCut;
    if (s_.kind == filter_mgr::kLowPass) s_.splineCutoff1 = mm / s_.highCut;
    if (band) {
      // For a band the first cutoff is the short wavelength, from the high cut, and the second the
      // long one, from the low cut; the branch below keeps the same order.
      s_.splineCutoff1 = mm / s_.highCut;
      s_.splineCutoff2 = mm / s_.lowCut;
    }
  } else {
    // The other types take the wavelengths as typed, turned from metres to millimetres. FFT types
    // pass through here as well, but filterData gives them the cuts and not these values.
    if (s_.kind == filter_mgr::kHighPass) s_.splineCutoff1 = filter_value_of(lowWave_) * 1000.0;
    if (s_.kind == filter_mgr::kLowPass) s_.splineCutoff1 = filter_value_of(highWave_) * 1000.0;
    if (band) {
      s_.splineCutoff1 = filter_value_of(highWave_) * 1000.0;
      s_.splineCutoff2 = filter_value_of(lowWave_) * 1000.0;
    }
  }
  // The spline counts its passes from 0: low pass, key 1, becomes 0 and band reject, key 4,
  // becomes 3.
  s_.splinePass = s_.kind - 1;
  cutsToCutoffs();
  return 0;
}

// Starts from a cleared record, so nothing of an earlier run remains. With the filter off it
// answers 0 with just the kind set; a null map gives -1, which is not a message number.
int32_t FilterMgr::getFilterParams(const datamat* m) {
  if (!m) return -1;
  clearSettings();
  s_.kind = filter_key_of(filter_);
  if (s_.kind == filter_mgr::kOff) return 0;
  s_.type = filter_key_of(type_);
  s_.trim = trim_ ? trim_->state() : 0;
  // A model that cannot give its lateral resolution counts as 0: the transform types then stop
  // with a message, and the window types go on without a reported cutoff.
  s_.pixelSize = model_ && model_->respondsTo(rt::sel<"lateralRes">) ? model_->perform(rt::sel<"lateralRes">).dbl() : 0;
  s_.trimPasses = kTrimPasses;
  if (s_.type >= filter_mgr::kFftAuto && s_.type <= filter_mgr::kRobustGaussAuto) return transformSettings(m);
  if (s_.kind == filter_mgr::kBandPass || s_.kind == filter_mgr::kBandReject) return filter_mgr::kMsgBandNeedsFft;
  s_.windowSize = filter_key_of(size_);
  s_.highPass = s_.kind == filter_mgr::kHighPass;
  // Window filters trim by not keeping the edge points, whereas the other types are trimmed by a
  // separate step at the end of filterData.
  s_.keepEdges = !s_.trim;
  windowCutoff();
  return 0;
}

int32_t FilterMgr::filterData(datamat* m) {
  if (!m) return -1;
  // A refused setting returns before the map is touched.
  if (int32_t r = getFilterParams(m)) return r;
  if (s_.kind == filter_mgr::kOff) return 0;
  int err = 0;
  if (s_.type == filter_mgr::kFftAuto || s_.type == filter_mgr::kFftFixed) {
    // The cuts go in by address, so the filter can change them; that is why the displayed cutoffs
    // are worked out again after it succeeds.
    err = mt_filter_fft(m, &s_.lowCut, &s_.highCut, static_cast<uint8_t>(s_.bandPass), s_.cutoffShape, s_.windowType,
                        s_.windowShape, nullptr);
    if (err == ERR_CANT_CALCULATE) return filter_mgr::kMsgBadWavelength;
    if (!err) cutsToCutoffs();
  } else if (s_.type >= filter_mgr::kGauss) {
    // The units differ between arguments: the pixel size goes in as micrometres and the cutoffs as
    // millimetres, so 2e-6 m becomes 2 while a wavelength of 8e-5 m becomes 0.08. The fill loses
    // its fraction, 2.7 becoming 2.
    err = mt_filter_gauss(m, s_.pixelSize * 1e6, s_.splineCutoff1, s_.splineCutoff2, s_.splineTension,
                          s_.splineBeaton, s_.splinePass, s_.splineRobust, 0, static_cast<int>(s_.splineFill));
  } else {
    using Filter = int (*)(datamat*, const windowInfo*, int, int, int, int);
    // Any remaining type that is neither average nor median runs as 2 sigma.
    const Filter f = s_.type == filter_mgr::kAverage ? mt_filter_average : s_.type == filter_mgr::kMedian ? mt_filter_median : mt_filter_2sigma;
    err = f(m, &m->window, s_.windowSize, s_.windowSize, s_.highPass, s_.keepEdges);
    if (!err) windowCutoff();
  }
  // Trimming waits for a successful filter and leaves out the window types, which dealt with their
  // edges through keepEdges.
  if (!err && s_.type >= filter_mgr::kFftAuto && s_.trim) err = mt_trim_data_mode(m, nullptr, s_.trimPasses, 1);
  return err ? errorNumToMessage(err) : 0;
}

FilterMgr* FilterMgr::setAttributes() {
  if (filterAttr_) filterAttr_->selectionKey(s_.kind);
  // With the filter off just the kind is written; the other attributes keep what they last showed.
  if (s_.kind == filter_mgr::kOff) return this;
  if (s_.type >= filter_mgr::kFftAuto) {
    if (cutoffAttr_) cutoffAttr_->selectionKey(s_.cutoffShape);
    if (windowTypeAttr_) windowTypeAttr_->selectionKey(s_.windowType);
    if (windowShapeAttr_) windowShapeAttr_->selectionKey(s_.windowShape);
  } else if (sizeAttr_) {
    sizeAttr_->selectionKey(s_.windowSize);
  }
  if (typeAttr_) typeAttr_->selectionKey(s_.type);
  // A cutoff the filter did not use is none, and its cell is left as it was instead of being given
  // a false number.
  for (auto [cell, v] : {std::pair{highFreqAttr_, s_.highCutoffFreq}, std::pair{highWaveAttr_, s_.highCutoffWave},
                         std::pair{lowFreqAttr_, s_.lowCutoffFreq}, std::pair{lowWaveAttr_, s_.lowCutoffWave}})
    if (cell && !filter_none(v)) cell->number(v);
  if (trimAttr_) trimAttr_->state(s_.trim);
  return this;
}

bool FilterMgr::isParam(rt::Object* o) const { return o && params_ && params_->contains(o); }

void FilterMgr::updateBecause(rt::Object* sender, rt::Sel aspect) {
  rt::Object::updateBecause(sender, aspect);
  // Reacts just to a changed message from one of the manager's own parameters, and needs a client
  // to pass it on to.
  if (!isParam(sender) || aspect != rt::sel<"changed"> || !client_) return;
  if (client_->respondsTo(rt::sel<"dataStale:">)) client_->perform(rt::sel<"dataStale:">, 1);
  client_->changed(rt::sel<"dataStale:">);
}

void FilterMgr::terminate() {
  if (params_) {
    // The manager leaves the cells' dependents before it gives up its shares, since a cell held by
    // another owner may go on changing. The lists are freed after that, because both steps still
    // walk them.
    for (uint32_t i = 0; i < params_->size(); ++i) params_->at(static_cast<int>(i))->removeDependent(this);
    freeParams();
  }
  if (attribs_) freeAttribs();
  if (params_) params_->free();
  if (attribs_) attribs_->free();
  params_ = attribs_ = nullptr;
  rt::Object::terminate();
}
