/*
 * Gathers intensity traces at a list of points from a data source, works out their statistics, and
 * derives FFT, OPD and phase curves from them on demand. The four kinds of curve share one layout
 * in kinds_: process() fills the trace kind, and the request and calc operations fill the others
 * when asked. Each derived kind has its own valid flag, which falls whenever the traces are
 * reprocessed or reset or a parameter changes, so a stale spectrum is recomputed on the next
 * request. A child cell turns the same points into camera and data-window locations, and the trace
 * cell asks that child back for the camera coordinates. Cells reach each other through selectors,
 * so an absent operation mostly means a quiet return with the data left invalid.
 */
#include "cells/diagnostics/pt_trace_dc.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "analysis/texture/statistics/profile_roughness.h"
#include "cells/diagnostics/pt_trace_spectra.h"
#include "core/camera_params.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/window.h"
#include "masks/point_f.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "results/numeric/num1_dc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "views/params/bool_pc.h"
#include "views/params/sel_pc.h"

// The operation names are a contract: createTree() hands many of them to the child cells as
// selectors, so a name changed here must change there too. Two names, traceInfoPeakvalCltn and
// peakvalCltn, lead to the same method.
TS_CLASS(PtTraceDC, DataSet, TS_DATASET_DESC "i*iii*", rt::Archivable::yes,
         TS_FIELDS(acSrcIndex_, windowSel_, options_, results_, plots_, intensCorrSel_),
         TS_FACTORY("masterModel:options:results:plots:", masterModelOptionsResultsPlots),
         TS_FACTORY("masterModel:", withMasterModel), TS_OP("acSrcIndex:", acSrcIndex),
         TS_OP("acSrcIndex", acSrcIndex), TS_OP("windowInfoSelector:", windowInfoSelector),
         TS_OP("setIntensCorrSEL:", setIntensCorrSEL), TS_OP("setWmDataMgr:", setWmDataMgr),
         TS_OP("getWmDataMgr", getWmDataMgr), TS_OP("traceCoordCltn:update:", traceCoordCltnUpdate),
         TS_OP("interactive", interactive), TS_OP("ptTraceDataSrc", ptTraceDataSrc),
         TS_OP("traceCoordCltn", traceCoordCltn), TS_OP("getTraceCoordAt:", getTraceCoordAt),
         TS_OP("getTraceInfoAt:", getTraceInfoAt), TS_OP("traceInfoCltn", traceInfoCltn),
         TS_OP("traceInfoPeakvalCltn", traceInfoPeakvalCltn), TS_OP("peakvalCltn", traceInfoPeakvalCltn),
         TS_OP("fftSpectInfoCltn", fftSpectInfoCltn), TS_OP("fftSpectInfoPeakvalCltn", fftSpectInfoPeakvalCltn),
         TS_OP("opdSpectInfoCltn", opdSpectInfoCltn), TS_OP("opdSpectInfoPeakvalCltn", opdSpectInfoPeakvalCltn),
         TS_OP("fdaPhaseInfoCltn", fdaPhaseInfoCltn), TS_OP("fdaPhaseInfoPeakvalCltn", fdaPhaseInfoPeakvalCltn),
         TS_OP("traceInfoOverallPeak", traceInfoOverallPeak), TS_OP("traceInfoOverallValley", traceInfoOverallValley),
         TS_OP("fftSpectInfoOverallPeak", fftSpectInfoOverallPeak),
         TS_OP("fftSpectInfoOverallValley", fftSpectInfoOverallValley),
         TS_OP("opdSpectInfoOverallPeak", opdSpectInfoOverallPeak),
         TS_OP("opdSpectInfoOverallValley", opdSpectInfoOverallValley),
         TS_OP("fdaPhaseInfoOverallPeak", fdaPhaseInfoOverallPeak),
         TS_OP("fdaPhaseInfoOverallValley", fdaPhaseInfoOverallValley), TS_OP("traceLengthArray", traceLengthArray),
         TS_OP("traceSizeArray", traceSizeArray), TS_OP("fftSpectLengthArray", fftSpectLengthArray),
         TS_OP("fftSpectSizeArray", fftSpectSizeArray), TS_OP("opdSpectLengthArray", opdSpectLengthArray),
         TS_OP("opdSpectSizeArray", opdSpectSizeArray), TS_OP("fdaPhaseLengthArray", fdaPhaseLengthArray),
         TS_OP("fdaPhaseSizeArray", fdaPhaseSizeArray), TS_OP("window_infoPtr", window_infoPtr),
         TS_OP("xPtLocCam", xPtLocCam), TS_OP("yPtLocCam", yPtLocCam),
         TS_OP("fftSpectInfoValid", fftSpectInfoValid), TS_OP("opdSpectInfoValid", opdSpectInfoValid),
         TS_OP("fdaPhaseInfoValid", fdaPhaseInfoValid), TS_OP("requestFftSpectrumInfo", requestFftSpectrumInfo),
         TS_OP("requestOpdSpectrumInfo", requestOpdSpectrumInfo), TS_OP("requestFdaPhaseInfo", requestFdaPhaseInfo),
         TS_OP("calcFftSpectrumInfo", calcFftSpectrumInfo), TS_OP("calcOpdSpectrumInfo", calcOpdSpectrumInfo),
         TS_OP("calcFdaPhaseInfo", calcFdaPhaseInfo), TS_OP("gcSetCalMarkers", gcSetCalMarkers),
         TS_OP("gcGetFixedTraceData", gcGetFixedTraceData), TS_OP("printOn:", printOn),
         TS_OP("printContentsOn:", printContentsOn));

// The six array names must match the strings in the table of withMasterModel(), which are interned
// at run time, so a spelling mistake there is not caught by the compiler.
TS_CLASS(PtTraceLocDC, MnuDC, TS_DATACELL_DESC "*", rt::Archivable::yes, TS_FIELDS(windowSel_),
         TS_FACTORY("masterModel:", withMasterModel), TS_OP("windowInfoSelector:", windowInfoSelector),
         TS_OP("xLocCamArray", xLocCamArray), TS_OP("yLocCamArray", yLocCamArray),
         TS_OP("matIndexCamArray", matIndexCamArray), TS_OP("xLocDataArray", xLocDataArray),
         TS_OP("yLocDataArray", yLocDataArray), TS_OP("matIndexDataArray", matIndexDataArray),
         TS_OP("xLocCamDC", xLocCamDC), TS_OP("yLocCamDC", yLocCamDC), TS_OP("matIndexCamDC", matIndexCamDC),
         TS_OP("xLocDataDC", xLocDataDC), TS_OP("yLocDataDC", yLocDataDC), TS_OP("matIndexDataDC", matIndexDataDC),
         TS_OP("xLocCam", xLocCam), TS_OP("yLocCam", yLocCam));

namespace {

// Samples at or above this value count as missing: process() turns 65535.0 into kNoFloat, while
// 65534.0 stays a reading.
constexpr float kNoTraceValue = 65535.0f;
// Only the first two can be picked in the "Data Source:" menu; kSourceFixed is what
// ptTraceDataSrc() answers when the cell is not interactive.
constexpr int32_t kSourceIntensityMap = 1, kSourceAcqDataWin = 2, kSourceFixed = 4;
// Compared with the sample count of the first trace: with 6 samples no derived curve is computed,
// with 7 it is.
constexpr int32_t kMinSpectrumFrames = 7;
// The wave-monitor attribute record as the acquisition data file stores it: its size and the
// offsets of the cavity's and the monitor's OPD (doubles, metres).
constexpr size_t kWmAttrBytes = 1736, kWmAttrCavityOpd = 800, kWmAttrMonitorOpd = 808;

// Service settings: offered in menus only when the program runs with diagnostics.
void hide_unless_diagnostics(ParamCell* p) {
  if (p && !startupSettings.diagnosticsEnabled) p->menuKey(0);
}
void hide_unless_diagnostics(DataCell* c) {
  if (c && !startupSettings.diagnosticsEnabled) c->menuKey(0);
}

// A colon in a selector's name marks an operation that takes an argument.
bool takes_argument(rt::Sel s) { return std::strchr(s.name(), ':') != nullptr; }

// Performs a query of the source about the cell: the one-argument form of the operation when the
// source has it, so that a source serving several trace cells answers for this one.
rt::Value ask_about(rt::Object* src, rt::Sel op, rt::Object* cell) {
  // An empty Value is the answer for a missing source, a missing selector and an operation the
  // source does not have, so callers need not check these first.
  if (!src || !op) return rt::Value();
  if (takes_argument(op)) return src->respondsTo(op) ? src->perform(op, cell) : rt::Value();
  // For a selector named "dataValid" this tries "dataValid:" with the cell as argument first, and
  // falls back to the plain "dataValid" only when the source lacks that form.
  const rt::Sel withCell = rt::intern(std::string(op.name()) + ":");
  if (src->respondsTo(withCell)) return src->perform(withCell, cell);
  return src->respondsTo(op) ? src->perform(op) : rt::Value();
}

// The collection owns its points, so both go together. The caller's pointer dangles afterwards and
// has to be replaced or set to null at once.
void free_points(rt::OrdCltn* c) {
  if (c) c->freeContents()->free();
}

}  // namespace

// ---- construction

PtTraceDC* PtTraceDC::masterModelOptionsResultsPlots(const rt::Class* cls, rt::Object* model, int32_t options,
                                                     int32_t results, int32_t plots) {
  auto* c = static_cast<PtTraceDC*>(DataSet::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_PT_HIST_TRACE");
  c->app_ = model;
  c->coords_ = rt::make<rt::OrdCltn>();
  // The three bit sets must be stored before createTree() runs, because they decide which buttons,
  // parameters and plots it builds.
  c->options_ = uint32_t(options);
  c->results_ = uint32_t(results);
  c->plots_ = uint32_t(plots);
  for (Curves& k : c->kinds_) {
    // Starting from the opposite extremes lets the first real curve replace both values. A peak
    // still at -DBL_MAX later means that no curve of the kind had statistics.
    k.peak = -DBL_MAX;
    k.valley = DBL_MAX;
  }
  c->createTree();
  return c;
}

// With no option or plot bits set, the cell has the trace plot and the results but no parameters
// and no derived plots.
PtTraceDC* PtTraceDC::withMasterModel(const rt::Class* cls, rt::Object* model) {
  return masterModelOptionsResultsPlots(cls, model, 0, 0, 0);
}

void PtTraceDC::createTree() {
  // Buttons.
  auto button = [this](const char* label, const char* ident, rt::Sel action) {
    auto* b = rt::make<ActPC>();
    b->labelSTR(label)->identSTR(ident);
    b->client(this)->actionSelector(action);
    addActuator(b);
    return b;
  };
  // The two buttons exclude each other: a marker can be set only from an interactive cell with the
  // option, while the fetch of fixed trace data belongs to the non-interactive one.
  if (options_ & kCalMarker && interactive()) button("Set Cal Marker", "B_GC_CAV_CLM", rt::sel<"gcSetCalMarkers">);
  if (!interactive()) hide_unless_diagnostics(button("Get Trace Data", "B_GC_TRACE_DATA", rt::sel<"gcGetFixedTraceData">));

  // Parameters, then the read-only attributes recording what the last computation used.
  auto source = [](const char* ident) {
    return SelPC::withEntries(ident, "Data Source:", {{kSourceIntensityMap, "Intensity Map"}, {kSourceAcqDataWin, "Acq Data Win"}});
  };
  auto windows = [](const char* ident) {
    return SelPC::withEntries(ident, "Spectrum Window Type:",
                              {{PT_WIN_RECTANGULAR, "Rectangular"}, {PT_WIN_HAMMING, "Hamming"}, {PT_WIN_BLACKMAN, "Blackman"}});
  };
  auto flag = [](const char* ident, const char* label, int32_t on) {
    auto* b = rt::make<BoolPC>();
    b->identSTR(ident)->labelSTR(label);
    b->state(on);
    return b;
  };
  // Registering as a dependent is what brings a parameter's change to updateBecause(). terminate()
  // takes the registration back for each parameter.
  auto param = [this](ParamCell* p) {
    addParam(p);
    p->addDependent(this);
  };
  if (options_ & kDataSource) {
    SelPC* p = source("P_TRACE_DATA_SRC");
    p->selectionKey(kSourceIntensityMap);
    param(p);
  }
  if (options_ & kNormalise) param(flag("P_SPECT_PLOT_NORMALIZE", "Normalize Spectrum:", 0));
  if (options_ & kWindowType) {
    SelPC* p = windows("P_SPECT_PLOT_WIN_TYPE");
    p->selectionKey(PT_WIN_BLACKMAN);
    hide_unless_diagnostics(p);
    param(p);
  }
  if (options_ & kIntensCorrection) {
    BoolPC* p = flag("P_CORRECT_INTENS_VARIATION", "Correct Intens Variation:", 1);
    hide_unless_diagnostics(p);
    param(p);
  }
  // Attributes are written by the computations themselves, so they are read-only for the user and
  // this cell does not listen to them.
  auto attrib = [this](ParamCell* p) {
    p->readOnly(1);
    addAttrib(p);
  };
  if (options_ & kDataSource) {
    SelPC* a = source("A_TRACE_DATA_SRC");
    a->selectionKey(kSourceIntensityMap);
    attrib(a);
  }
  if (options_ & kNormalise) attrib(flag("A_SPECT_PLOT_NORMALIZE", "Normalize Spectrum:", 0));
  if (options_ & kWindowType) {
    SelPC* a = windows("A_SPECT_PLOT_WIN_TYPE");
    a->selectionKey(PT_WIN_BLACKMAN);
    hide_unless_diagnostics(a);
    attrib(a);
  }
  if (options_ & kIntensCorrection) {
    // Starts at 0 although the matching parameter starts at 1: the attribute tells what was done,
    // and no trace has been corrected yet.
    BoolPC* a = flag("A_CORRECT_INTENS_VARIATION", "Correct Intens Variation:", 0);
    hide_unless_diagnostics(a);
    attrib(a);
  }

  // Results.
  rt::Object* model = masterModel();
  // The class is looked up by name at run time, and the kind of the answer is checked before the
  // cast. If either fails, the panel is built without this result.
  if (const rt::Class* k = rt::class_named("PvVectDC")) {
    rt::Value none;
    rt::Object* o = k->perform(rt::sel<"masterModel:lateralUnits:lateralUnitsConverter:heightUnits:heightUnitsConverter:">,
                               model, int64_t{0}, none, int64_t{0}, none)
                        .obj();
    if (o && o->isKindOf(PvVectDC::staticClass())) {
      auto* pv = static_cast<PvVectDC*>(o);
      pv->dataSelector(rt::sel<"traceInfoCltn">);
      pv->peakvalDataSelector(rt::sel<"traceInfoPeakvalCltn">);
      addChild(pv);
    }
  }
  auto number = [this, model](const char* label, const char* ident, rt::Sel data) {
    Num1DC* n = Num1DC::masterModelNew(Num1DC::staticClass(), model);
    if (!n) return;
    n->labelSTR(label)->identSTR(ident)->menuKey(3);
    n->dataSelector(data);
    addChild(n);
  };
  number("Length", "D_TRACE_LEN", rt::sel<"traceLengthArray">);
  number("Size", "D_TRACE_SIZE", rt::sel<"traceSizeArray">);
  // The location cell takes the points from traceCoordCltn and the window from window_infoPtr,
  // both operations of this class. locationCell() later finds it among the children by its class,
  // not by its ident.
  if (PtTraceLocDC* loc = PtTraceLocDC::withMasterModel(PtTraceLocDC::staticClass(), model)) {
    loc->dataSelector(rt::sel<"traceCoordCltn">);
    loc->windowInfoSelector(rt::sel<"window_infoPtr">);
    addChild(loc);
  }
  if (SlcStatsDC* s = SlcStatsDC::masterModelNew(SlcStatsDC::staticClass(), model)) addChild(s->labelSTR("Trace Stats"));
  if (ProcStatsDC* s = ProcStatsDC::masterModelNew(ProcStatsDC::staticClass(), model)) addChild(s);

  // Plots.
  auto plot = [this, model](const char* label, const char* ident, const char* x, const char* y, rt::Sel data,
                            rt::Sel request, rt::Sel valid, int32_t xPrec, int32_t yPrec, bool distance) {
    D2PlotDC* p = nullptr;
    // Only the OPD plot has a distance axis, so only it needs the model's linear converter. A
    // model without one gives a null converter.
    if (distance) {
      rt::Object* lin = model && model->respondsTo(rt::sel<"linearUnitsConverter">)
                            ? model->perform(rt::sel<"linearUnitsConverter">).obj()
                            : nullptr;
      p = D2PlotDC::masterModelUnits(D2PlotDC::staticClass(), model, 15, lin, 0, nullptr);
    } else {
      p = D2PlotDC::masterModelPlot(D2PlotDC::staticClass(), model);
    }
    if (!p) return;
    p->labelSTR(label)->identSTR(ident);
    p->xLabel(x)->yLabel(y);
    // A negative precision means the plot keeps its own; the point trace plot passes -1 for this.
    if (xPrec >= 0) p->internalXPrec(xPrec)->internalYPrec(yPrec);
    p->dataSelector(data);
    // The derived plots pass both selectors, since their curves exist only after a request. The
    // trace plot passes neither, because process() fills its curves.
    if (request) p->dataRequestSelector(request);
    if (valid) p->dataValidSelector(valid);
    addChild(p);
  };
  plot("Point Trace Plot", "D_PIX_TRACE_PLOT", "Bucket", "Intensity", rt::sel<"traceInfoCltn">, rt::Sel(), rt::Sel(), -1,
       -1, false);
  // The plot bit that adds the plot here also governs the storage in sizeAll() and the computation
  // in preamble(), so a kind without its bit costs nothing.
  if (plots_ & kFftPlot)
    plot("FFT Spectrum Plot", "D_PIX_TRACE_FFT_SPECT", "Normalized Frequency", "Magnitude", rt::sel<"fftSpectInfoCltn">,
         rt::sel<"requestFftSpectrumInfo">, rt::sel<"fftSpectInfoValid">, 2, 2, false);
  if (plots_ & kOpdPlot)
    plot("OPD Spectrum Plot", "D_PIX_TRACE_OPD_SPECT", "Distance", "Magnitude", rt::sel<"opdSpectInfoCltn">,
         rt::sel<"requestOpdSpectrumInfo">, rt::sel<"opdSpectInfoValid">, 6, 2, true);
  if (plots_ & kFdaPlot)
    plot("Phase Plot", "D_PIX_TRACE_FDA_PHASE", "Normalized Frequency", "Phase", rt::sel<"fdaPhaseInfoCltn">,
         rt::sel<"requestFdaPhaseInfo">, rt::sel<"fdaPhaseInfoValid">, 2, 2, false);
}

// ---- set-up

PtTraceDC* PtTraceDC::acSrcIndex(int32_t i) { return acSrcIndex_ = i, this; }
PtTraceDC* PtTraceDC::windowInfoSelector(rt::Sel s) { return windowSel_ = s, this; }
PtTraceDC* PtTraceDC::setIntensCorrSEL(rt::Sel s) { return intensCorrSel_ = s, this; }

PtTraceDC* PtTraceDC::setWmDataMgr(rt::Object* mgr) {
  const rt::Class* k = rt::class_named("PreExtWmDataMgr");
  // An object of another class, or a class name that is not registered, leaves the manager null.
  // The cell only borrows the manager and does not free it in terminate().
  wmDataMgr_ = mgr && k && mgr->isKindOf(k) ? mgr : nullptr;
  return this;
}

// terminate() leaves coords_ null, so readers come through here to get a collection in any case,
// if need be an empty one.
rt::OrdCltn* PtTraceDC::coords() {
  if (!coords_) coords_ = rt::make<rt::OrdCltn>();
  return coords_;
}

PtTraceDC* PtTraceDC::traceCoordCltnUpdate(rt::OrdCltn* points, int32_t update) {
  const size_t n = points ? points->size() : 0;
  free_points(coords_);
  coords_ = rt::make<rt::OrdCltn>();
  // The points are copied, so the caller keeps its own. Null entries and objects of other classes
  // are skipped: three entries, one of them null, give two coordinates, which is why the curves
  // are sized from coords_ and not from n.
  for (size_t i = 0; i < n; ++i)
    if (auto* p = points->at(int(i)); p && p->isKindOf(PointF::staticClass()))
      coords_->add(PointF::copyOf(static_cast<PointF*>(p)));
  sizeAll(coords_->size());
  // Any value of update other than 1 stores the points without recomputing. With 1, a non-empty
  // list updates the cells, and an empty one resets them if they still show valid data.
  if (update == 1) {
    if (coords_->size() > 0) {
      checkDataNeededAll();
      updateAll();
      // The user can abort in the middle of the update; the reset then drops whatever was computed
      // up to that point.
      if (userAbortFlag) resetAll(0);
    } else if (dataValid()) {
      resetAll(0);
    }
  }
  return this;
}

// ---- queries

int32_t PtTraceDC::ptTraceDataSrc() {
  // The fixed source takes precedence over the parameter. An interactive cell built without the
  // data source option counts as using the intensity map.
  if (!interactive()) return kSourceFixed;
  auto* p = static_cast<SelPC*>(findParam("P_TRACE_DATA_SRC", false));
  return p ? p->selectionKey() : kSourceIntensityMap;
}

rt::Object* PtTraceDC::getTraceCoordAt(int32_t i) {
  return i >= 0 && size_t(i) < coords()->size() ? coords()->at(i) : nullptr;
}

// Answers the address of the curve inside the container, not a copy, so it must not be kept across
// sizeCurves(), which may move or drop the curves.
void* PtTraceDC::getTraceInfoAt(int32_t i) {
  CurveCltn& c = kinds_[kTrace].curves;
  return i >= 0 && size_t(i) < c.size() ? &c[size_t(i)] : nullptr;
}

void* PtTraceDC::peakvalCltn(Kind k) {
  Curves& c = kinds_[k];
  // The view is refilled on each call because sizeCurves() reassigns the statistics. It is a
  // member that points into the cell's own storage, so the caller must neither free it nor keep it
  // past the next resize.
  c.statsView = {int32_t(c.stats.size()), int32_t(c.stats.size()), c.stats.data()};
  return &c.statsView;
}

void* PtTraceDC::window_infoPtr() {
  // Passes the question on to this cell's own data source. The location cell's window therefore
  // comes from one level further up.
  return ask_about(dataSource(), windowSel_, this).ptr();
}

PtTraceLocDC* PtTraceDC::locationCell() {
  rt::OrdCltn* kids = children();
  for (uint32_t i = 0; kids && i < kids->size(); ++i)
    if (rt::Object* k = kids->at(int(i)); k && k->isKindOf(PtTraceLocDC::staticClass()))
      return static_cast<PtTraceLocDC*>(k);
  return nullptr;
}

// The no-value double clamps to the largest integer rather than overflowing the conversion.
static int32_t location_int(double v) { return v >= double(INT32_MAX) ? INT32_MAX : int32_t(v); }

// May run the location cell's process(), since xLocCam() computes when its data is not valid. With
// no location cell or no location the answer is INT32_MAX, not 0, which would be a real
// coordinate.
int32_t PtTraceDC::xPtLocCam() {
  PtTraceLocDC* l = locationCell();
  return location_int(l ? l->xLocCam() : DBL_MAX);
}

int32_t PtTraceDC::yPtLocCam() {
  PtTraceLocDC* l = locationCell();
  return location_int(l ? l->yLocCam() : DBL_MAX);
}

const rt::Class* PtTraceDC::configClass() { return rt::class_named("DataVwCfg"); }

// Matches on the ident text. Null is the normal answer when the option behind a cell is off, so
// callers test for it.
ParamCell* PtTraceDC::findParam(const char* ident, bool attribute) const {
  rt::OrdCltn* list = attribute ? attributes() : parameters();
  for (uint32_t i = 0; list && i < list->size(); ++i)
    if (auto* p = static_cast<ParamCell*>(list->at(int(i))); p && std::string(p->identSTR()) == ident) return p;
  return nullptr;
}

// ---- collections

bool PtTraceDC::sizeCurves(Curves& c, size_t n) {
  // Surplus curves give back their point arrays before they leave the container. Curves that stay
  // keep their points, so resizing to the same n clears the statistics but not the curves.
  while (c.curves.size() > n) {
    dm_free_flt_pnt2_ary(&c.curves.back());
    c.curves.pop_back();
  }
  while (c.curves.size() < n) {
    flt_pnt2_ary a;
    // A new curve is initialised as an empty array first, so that a later resize or free finds a
    // well-defined record.
    dm_init_flt_pnt2_ary(&a);
    c.curves.push_back(a);
  }
  c.stats.assign(n, peakvalInfo{});
  c.length.assign(n, 0.0);
  c.span.assign(n, 0.0);
  // The views hold raw pointers, so they are set after the assign calls, which may move the
  // storage.
  c.lengthView = {int32_t(n), int32_t(n), c.length.data()};
  c.spanView = {int32_t(n), int32_t(n), c.span.data()};
  return true;
}

void PtTraceDC::sizeAll(size_t n) {
  // At most 32767 curves are kept: 40000 points give 32767 curves, while coords_ still holds all
  // 40000 points.
  n = std::min<size_t>(n, 32767);
  sizeCurves(kinds_[kTrace], n);
  for (Kind k : {kFft, kOpd, kFda})
    if (plots_ & kindBit(k)) sizeCurves(kinds_[k], n);
}

uint32_t PtTraceDC::kindBit(Kind k) const {
  // The trace kind has no plot bit and yields 0, so curvesValid() is 0 for it; its validity is the
  // cell's own dataValid().
  return k == kFft ? kFftPlot : k == kOpd ? kOpdPlot : k == kFda ? kFdaPlot : 0;
}

// ---- the traces

DataCell* PtTraceDC::process() {
  // Validity is dropped before anything else, so each early return below leaves both the traces
  // and the derived curves marked invalid.
  setDataValid(0);
  for (Kind k : {kFft, kOpd, kFda}) kinds_[k].valid = 0;
  rt::Object* src = dataSource();
  const rt::Sel validSel = dataValidSelector();
  if (!src || ask_about(src, validSel, this).integer() == 0) return this;
  // A non-interactive cell has one trace whatever coordinates it was given: they are replaced by a
  // single point at (0, 0).
  if (!interactive()) {
    free_points(coords_);
    coords_ = rt::make<rt::OrdCltn>();
    coords_->add(PointF::newXY(0, 0));
    sizeAll(1);
  } else {
    sizeAll(coords()->size());
  }
  const size_t n = kinds_[kTrace].curves.size();
  const bool canCorrect = (options_ & kIntensCorrection) && intensCorrSel_;
  auto* correctParam = static_cast<BoolPC*>(findParam("P_CORRECT_INTENS_VARIATION", false));
  // A correction needs three things: the option, a selector set through setIntensCorrSEL and the
  // user's parameter switched on.
  const bool correct = canCorrect && correctParam && correctParam->state();
  bool failed = false;
  Curves& t = kinds_[kTrace];
  t.peak = -DBL_MAX;
  t.valley = DBL_MAX;
  const rt::Sel dataSel = dataSelector();
  for (size_t i = 0; i < n; ++i) {
    flt_pnt2_ary* trace = &t.curves[i];
    // Nothing is returned here. The source gets the index and this cell, and the samples are then
    // read from curve i of the trace kind.
    if (dataSel && src->respondsTo(dataSel)) src->perform(dataSel, int64_t(i), this);
    // Missing samples have to be marked before the peak search below, which is told to treat
    // kNoFloat as no value; otherwise 65535 would become the peak.
    for (int32_t k = 0; k < trace->count; ++k)
      if (trace->items[k].y >= kNoTraceValue) trace->items[k].y = kNoFloat;
    dpeakvalInfo pv{};
    // The correction works on the trace in place and runs only when the peak search succeeded. A
    // non-zero answer does not stop the loop, but one failure among several traces makes the
    // attribute read "off" for the whole set.
    if (correct && sm_profile_peakval(trace, kNoFloat, &pv) == 0 && src->respondsTo(intensCorrSel_) &&
        src->perform(intensCorrSel_, rt::Value::record(trace, 0), getTraceCoordAt(int32_t(i)), wmDataMgr_).integer() != 0)
      failed = true;
    double length = 0, span = 0;
    // Taken after the correction, so the statistics describe the samples that are plotted and not
    // the raw ones.
    if (pt_curve_stats(trace, &pv, &length, &span)) {
      t.peak = std::max(t.peak, pv.peak);
      t.valley = std::min(t.valley, pv.valley);
      // The stored record holds whole numbers while the overall extremes keep their fractions: a
      // peak of 201.7 is stored as 201 here, but t.peak remains 201.7.
      t.stats[i] = {int32_t(pv.pv), int32_t(pv.peak), int32_t(pv.valley), pv.mean, int16_t(pv.peak_x), 0,
                    int16_t(pv.valley_x), 0, pv.npoints};
    } else {
      t.stats[i] = peakvalInfo{};
    }
    t.length[i] = length;
    t.span[i] = span;
  }
  // No trace gave any statistics, so the cell stays invalid and the attributes keep what the last
  // successful run recorded.
  if (t.peak == -DBL_MAX) return this;
  if (canCorrect)
    if (auto* a = static_cast<BoolPC*>(findParam("A_CORRECT_INTENS_VARIATION", true))) a->state(correct && !failed ? 1 : 0);
  // The data source used, recorded for the user.
  if (auto* a = static_cast<SelPC*>(findParam("A_TRACE_DATA_SRC", true))) a->selectionKey(ptTraceDataSrc());
  // Set only now that the traces and their statistics are complete, since preamble() relies on
  // this flag before it reads them.
  setDataValid(1);
  setDataStale(0);
  return this;
}

DataCell* PtTraceDC::reset(int32_t flags) {
  // An inactive cell ignores the reset and keeps its derived curves valid. Otherwise only flags
  // change for these curves; their storage stays for the next computation.
  if (!active()) return this;
  DataSet::reset(flags);
  for (Kind k : {kFft, kOpd, kFda}) kinds_[k].valid = 0;
  return this;
}

DataCell* PtTraceDC::clear() {
  DataSet::clear();
  free_points(coords_);
  coords_ = rt::make<rt::OrdCltn>();
  // Goes through all kinds without looking at the plot bits; for a kind that was never sized this
  // does nothing harmful, as it has no curves to free.
  for (Curves& c : kinds_) sizeCurves(c, 0);
  return this;
}

void PtTraceDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  DataSet::updateBecause(sender, aspect);
  if (aspect != rt::sel<"changed"> || !sender) return;
  // The sender is compared by identity with the cell found under each ident. An absent parameter
  // gives null, which cannot match because the sender is known to be non-null.
  for (const char* id : {"P_SPECT_PLOT_NORMALIZE", "P_SPECT_PLOT_WIN_TYPE", "P_CORRECT_INTENS_VARIATION", "P_TRACE_DATA_SRC"})
    if (findParam(id, false) == sender) {
      // The change only marks the data stale and the derived kinds invalid; the work is left to
      // the next request. Traces are marked too, because the source and the correction alter the
      // samples themselves.
      dataStale(1);
      for (Kind k : {kFft, kOpd, kFda}) kinds_[k].valid = 0;
    }
}

void PtTraceDC::terminate() {
  rt::OrdCltn* params = parameters();
  // The parameters must forget this cell while their list is still there, that is before the base
  // class terminates; otherwise a later change could be reported to a dead object.
  for (uint32_t i = 0; params && i < params->size(); ++i) params->at(int(i))->removeDependent(this);
  free_points(coords_);
  coords_ = nullptr;
  for (Curves& c : kinds_) sizeCurves(c, 0);
  DataSet::terminate();
}

// ---- derived curves

int32_t PtTraceDC::curvesValid(Kind k) const { return plots_ & kindBit(k) ? kinds_[k].valid : 0; }

PtTraceDC* PtTraceDC::requestCurves(Kind k) {
  // Repeated requests cost nothing while the curves are valid. A kind without its plot bit is
  // never valid and goes on to its calculation, where preamble() turns it away.
  if (curvesValid(k)) return this;
  if (k == kFft) return calcFftSpectrumInfo();
  if (k == kOpd) return calcOpdSpectrumInfo();
  return calcFdaPhaseInfo();
}

int32_t PtTraceDC::windowType() const {
  auto* p = static_cast<SelPC*>(findParam("P_SPECT_PLOT_WIN_TYPE", false));
  // Without the window option the type is Hamming, although the parameter, where it exists, starts
  // at Blackman.
  return options_ & kWindowType && p ? p->selectionKey() : PT_WIN_HAMMING;
}

bool PtTraceDC::normalise() const {
  auto* p = static_cast<BoolPC*>(findParam("P_SPECT_PLOT_NORMALIZE", false));
  return options_ & kNormalise && p && p->state();
}

bool PtTraceDC::preamble(Kind k, int32_t* m) {
  kinds_[k].valid = 0;
  if (!(plots_ & kindBit(k))) return false;
  // Asks for the data first, which may bring the traces up to date; only then does dataValid() say
  // whether they can be used.
  requestData();
  if (!dataValid()) return false;
  const CurveCltn& traces = kinds_[kTrace].curves;
  // Only the first trace is measured. Its count is handed back in m and used as the length for
  // each trace of the set.
  if (traces.empty() || traces[0].count < kMinSpectrumFrames) return false;
  // The trace count may have changed since this kind was last sized, and the calculations index
  // both containers with the same i.
  if (kinds_[k].curves.size() != traces.size()) sizeCurves(kinds_[k], traces.size());
  *m = traces[0].count;
  // The overall extremes restart for each computation, or a higher peak from earlier traces would
  // survive.
  kinds_[k].peak = -DBL_MAX;
  kinds_[k].valley = DBL_MAX;
  return true;
}

bool PtTraceDC::curveStats(Curves& c) {
  for (size_t i = 0; i < c.curves.size(); ++i) {
    dpeakvalInfo pv{};
    double length = 0, span = 0;
    if (pt_curve_stats(&c.curves[i], &pv, &length, &span)) {
      c.peak = std::max(c.peak, pv.peak);
      c.valley = std::min(c.valley, pv.valley);
      c.length[i] = length;
      c.span[i] = span;
      c.stats[i] = {int32_t(pv.pv), int32_t(pv.peak), int32_t(pv.valley), pv.mean, int16_t(pv.peak_x), 0,
                    int16_t(pv.valley_x), 0, pv.npoints};
    } else {
      // DBL_MAX marks a curve without a length or span, so that an empty curve is not taken for
      // one of length 0.
      c.length[i] = c.span[i] = DBL_MAX;
      c.stats[i] = peakvalInfo{};
    }
  }
  // With no usable curve, valid stays at the 0 that preamble() set. One usable curve is enough to
  // make the kind valid; the empty ones keep cleared statistics.
  if (c.peak == -DBL_MAX) return false;
  c.valid = 1;
  return true;
}

// Called only after curveStats() succeeded, so the attributes name the settings behind curves that
// exist and not those of a failed attempt.
void PtTraceDC::recordSpectrumSettings(int32_t window, bool norm) {
  if (options_ & kWindowType)
    if (auto* a = static_cast<SelPC*>(findParam("A_SPECT_PLOT_WIN_TYPE", true))) a->selectionKey(window);
  if (options_ & kNormalise)
    if (auto* a = static_cast<BoolPC*>(findParam("A_SPECT_PLOT_NORMALIZE", true))) a->state(norm ? 1 : 0);
}

namespace {
// One curve's outcome: false when the kind's computation stops.
bool take_curve(int err, flt_pnt2_ary* curve) {
  // No curve is an ordinary outcome, not an error: the count goes to 0 so that points from an
  // earlier run do not stay on the plot, and the other curves go on. Any other non-zero answer is
  // reported and ends the computation.
  if (err == kPtCurveNone) {
    curve->count = 0;
    return true;
  }
  if (err) {
    errorNumToMessage(err);
    return false;
  }
  return true;
}
}  // namespace

PtTraceDC* PtTraceDC::calcFftSpectrumInfo() {
  int32_t m = 0;
  if (!preamble(kFft, &m)) return this;
  // The settings are read once before the loop, so that all curves use the same ones and the
  // attributes recorded at the end agree with them.
  const int32_t window = windowType();
  const bool norm = normalise();
  PtTraceWork w;
  Curves& out = kinds_[kFft];
  // Returning from inside the loop skips curveStats(), so the kind stays invalid even though some
  // of its curves are already filled.
  for (size_t i = 0; i < out.curves.size(); ++i)
    if (!take_curve(pt_trace_fft_curve(&kinds_[kTrace].curves[i], m, window, norm, &w, &out.curves[i]), &out.curves[i]))
      return this;
  if (curveStats(out)) recordSpectrumSettings(window, norm);
  return this;
}

PtTraceDC* PtTraceDC::calcOpdSpectrumInfo() {
  int32_t m = 0;
  if (!preamble(kOpd, &m)) return this;
  rt::Object* mgr = getWmDataMgr();
  // The OPD spectrum needs both the monitor's phases and its attributes. If either is missing or
  // not valid, the method ends without a message and the plot has no valid data.
  if (!mgr || !mgr->respondsTo(rt::sel<"isPhasePFValid">) || !mgr->perform(rt::sel<"isPhasePFValid">).integer())
    return this;
  const auto* phases = static_cast<const dbl_ary*>(mgr->perform(rt::sel<"getPhasePF">).ptr());
  if (!phases || !mgr->respondsTo(rt::sel<"isWmDataAttrValid">) || !mgr->perform(rt::sel<"isWmDataAttrValid">).integer())
    return this;
  // The OPD range and scale from the wave-monitor attributes (metres): the spectrum reaches past
  // the cavity's OPD, and a frequency over the monitor phase times half the monitor's OPD is an
  // OPD, as the peak tools read it (a pick on this plot is refined by them at the plotted OPD).
  uint8_t attr[kWmAttrBytes] = {};
  // The manager writes the record into this buffer. Because the buffer starts as zeros, an
  // operation that fills in nothing leaves a range of 0, which is refused below.
  mgr->perform(rt::sel<"getWmDataAttr:">, rt::Value::record(attr, 0));
  double range = 0, monitorOpd = 0;
  // Copied byte by byte because a byte buffer need not be aligned for doubles.
  std::memcpy(&range, attr + kWmAttrCavityOpd, sizeof range);
  std::memcpy(&monitorOpd, attr + kWmAttrMonitorOpd, sizeof monitorOpd);
  const double scale = monitorOpd;
  // Written as !(x > 0) so that a NaN is refused along with zero and negative values; a scale of 0
  // would otherwise be divided by.
  if (!(range > 0) || range >= DBL_MAX || !(scale > 0)) return this;
  const double xscale = scale / 2;
  // With a cavity OPD of 0.01 m and a monitor OPD of 0.02 m, xscale is 0.01 and fEnd is 0.01 * 100
  // * 1.5 = 1.5. The axis then ends at 1.5 * 0.01 = 0.015 m, one and a half times the cavity's
  // OPD.
  const double fEnd = range * (2 / scale) * 1.5;
  const int32_t window = windowType();
  const bool norm = normalise();
  Curves& out = kinds_[kOpd];
  const size_t n = out.curves.size();
  // Unlike the FFT and phase curves, these are computed in one call for all traces, with one
  // outcome per curve. The call answers how many outcomes it has set, and only those are examined.
  std::vector<int> answers(n, kPtCurveNone);
  const size_t answered = pt_trace_opd_curves(kinds_[kTrace].curves.data(), n, m, phases->items, phases->count, fEnd,
                                              xscale, window, norm, out.curves.data(), answers.data());
  for (size_t i = 0; i < answered; ++i)
    if (!take_curve(answers[i], &out.curves[i])) return this;
  if (curveStats(out)) recordSpectrumSettings(window, norm);
  return this;
}

PtTraceDC* PtTraceDC::calcFdaPhaseInfo() {
  int32_t m = 0;
  if (!preamble(kFda, &m)) return this;
  const int32_t window = windowType();
  PtTraceWork w;
  Curves& out = kinds_[kFda];
  for (size_t i = 0; i < out.curves.size(); ++i)
    if (!take_curve(pt_trace_fda_curve(&kinds_[kTrace].curves[i], m, window, &w, &out.curves[i]), &out.curves[i]))
      return this;
  // Phase curves have no normalisation, and the spectrum attributes are not touched: they go on
  // describing the last FFT or OPD spectrum.
  curveStats(out);
  return this;
}

// ---- buttons

PtTraceDC* PtTraceDC::gcSetCalMarkers() {
  if (!(options_ & kCalMarker) || !dataValid()) return this;
  PtTraceLocDC* l = locationCell();
  if (!l) return this;
  const double x = l->xLocCam(), y = l->yLocCam();
  // DBL_MAX is the location cell's answer for no location; no marker is set then.
  if (x >= DBL_MAX || y >= DBL_MAX) return this;
  auto* marker = static_cast<flt_pnt2_ary*>(dm_alloc(sizeof(flt_pnt2_ary)));
  if (!marker) {
    error(" Out of memory. ");
    return this;
  }
  dm_init_flt_pnt2_ary(marker);
  if (dm_resize_flt_pnt2_ary(marker, 1, 0) != 0) {
    dm_free(marker);
    error(" Out of memory. ");
    return this;
  }
  marker->items[0] = {float(x), float(y)};
  // The record is freed here only when the application lacks the operation; otherwise it is left
  // to the receiver. That is why it is allocated and not a local variable.
  if (app_ && app_->respondsTo(rt::sel<"setCalMarkersAt:refCoord:">))
    app_->perform(rt::sel<"setCalMarkersAt:refCoord:">, rt::Value::record(marker, 0), nullptr);
  else {
    // The points go first, then the record that holds the pointer to them.
    dm_free_flt_pnt2_ary(marker);
    dm_free(marker);
  }
  return this;
}

PtTraceDC* PtTraceDC::gcGetFixedTraceData() {
  // The same pair of calls as in traceCoordCltnUpdate() encloses the application's work: the check
  // comes before the trace is set, the update after it.
  checkDataNeededAll();
  if (app_ && app_->respondsTo(rt::sel<"setCalPixTraceAtCalMarker">)) app_->perform(rt::sel<"setCalPixTraceAtCalMarker">);
  updateAll();
  return this;
}

// ---- listing

PtTraceDC* PtTraceDC::printOn(void* file) {
  auto* f = static_cast<FILE*>(file);
  std::fprintf(f, "%s\n", staticClass()->name());
  return printContentsOn(file);
}

PtTraceDC* PtTraceDC::printContentsOn(void* file) {
  auto* f = static_cast<FILE*>(file);
  // Lists the samples of the traces only; the derived curves are not printed. The argument has to
  // be an open FILE.
  const CurveCltn& traces = kinds_[kTrace].curves;
  for (size_t i = 0; i < traces.size(); ++i) {
    std::fprintf(f, "trace %d\n", int(i));
    for (int32_t j = 0; j < traces[i].count; ++j) {
      std::fprintf(f, "(%6f, %6f)", double(traces[i].items[j].x), double(traces[i].items[j].y));
      if (j % 5 == 0) std::fputc('\n', f);
    }
  }
  return this;
}

// ---- trace location

PtTraceLocDC* PtTraceLocDC::withMasterModel(const rt::Class* cls, rt::Object* model) {
  auto* c = static_cast<PtTraceLocDC*>(DataCell::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->labelSTR("Trace Location")->identSTR("D_TRACE_LOC")->menuKey(3);
  // The service column marks results that appear in menus only with diagnostics on; the camera X
  // and Y locations are offered in any case.
  static const struct {
    const char *label, *ident, *data;
    bool service;
  } kResults[6] = {{"Cam Loc X", "D_X_LOC_CAM", "xLocCamArray", false},
                   {"Cam Loc Y", "D_Y_LOC_CAM", "yLocCamArray", false},
                   {"Cam Mat Index", "D_MAT_IDX_CAM", "matIndexCamArray", true},
                   {"Data Loc X", "D_X_LOC_DATA", "xLocDataArray", true},
                   {"Data Loc Y", "D_Y_LOC_DATA", "yLocDataArray", true},
                   {"Data Mat Index", "D_MAT_IDX_DATA", "matIndexDataArray", true}};
  for (const auto& r : kResults) {
    Num1DC* n = Num1DC::masterModelNew(Num1DC::staticClass(), model);
    if (!n) continue;
    n->labelSTR(r.label)->identSTR(r.ident)->menuKey(3);
    n->dataSelector(rt::intern(r.data));
    n->mappingMgr(nullptr);
    if (r.service) hide_unless_diagnostics(n);
    c->addChild(n);
  }
  return c;
}

void PtTraceLocDC::resizeArrays(size_t n) {
  for (int i = 0; i < 6; ++i) {
    // Filled with DBL_MAX, so an entry that process() does not reach reads as no value and not as
    // location 0. The view is set afterwards because assign may move the storage.
    values_[i].assign(n, DBL_MAX);
    views_[i] = {int32_t(n), int32_t(n), values_[i].data()};
  }
}

DataCell* PtTraceLocDC::process() {
  setDataValid(0);
  rt::Object* src = dataSource();
  if (!src) return this;
  const rt::Sel request = dataRequestSelector(), valid = dataValidSelector();
  // The request comes before the validity check, to give the source a chance to compute what it is
  // then asked about.
  if (request && src->respondsTo(request)) src->perform(request);
  if (!valid || !src->respondsTo(valid) || src->perform(valid).integer() == 0) return this;
  rt::Object* model = masterModel();
  const auto* cam = model && model->respondsTo(rt::sel<"cameraParamsPtr">)
                        ? static_cast<const cameraParams*>(model->perform(rt::sel<"cameraParamsPtr">).ptr())
                        : nullptr;
  if (!cam) return this;
  // The whole camera as a window at the origin, to compare the acquisition window with.
  const windowInfo camera{0, 0, int16_t(cam->width), int16_t(cam->height)};
  const auto* frames = windowSel_ && src->respondsTo(windowSel_)
                           ? static_cast<const windowInfo*>(src->perform(windowSel_).ptr())
                           : nullptr;
  if (!frames || int32_t(frames->width) * frames->height == 0) return this;
  const int rel = wn_compare(frames, &camera);
  // The window must equal the camera area or lie inside it. On a camera 1000 wide, a window
  // starting at 900 with a width of 200 reaches past the edge and gives no location.
  if (rel != WN_EQUAL && rel != WN_A_IN_B) return this;
  const rt::Sel data = dataSelector();
  auto* points = data && src->respondsTo(data) ? src->perform(data).as<rt::OrdCltn>() : nullptr;
  const size_t n = points ? points->size() : 0;
  resizeArrays(n);
  for (size_t i = 0; i < n; ++i) {
    auto* p = points->at(int(i));
    // A skipped object keeps its index, so the arrays stay in step with the coordinate list and
    // its six values remain DBL_MAX.
    if (!p || !p->isKindOf(PointF::staticClass())) continue;
    const PtTraceLocation l =
        pt_trace_location(static_cast<PointF*>(p)->x(), static_cast<PointF*>(p)->y(), *frames, cam->width);
    // The order is fixed: xLocCam() and yLocCam() read arrays 0 and 1, so the camera X and Y must
    // come first.
    const double row[6] = {l.xCam, l.yCam, l.indexCam, l.xData, l.yData, l.indexData};
    for (int k = 0; k < 6; ++k) values_[k][i] = row[k];
  }
  // Also reached with no points at all, so valid data may mean empty arrays; the two readers below
  // check for that.
  setDataValid(1);
  setDataStale(0);
  return this;
}

double PtTraceLocDC::xLocCam() {
  // Computes on demand, so the answer does not depend on whether the panel has been updated. Only
  // the first point counts, and its fraction is cut off: 12.7 gives 12.
  if (!dataValid()) process();
  return dataValid() && !values_[0].empty() ? std::trunc(values_[0][0]) : DBL_MAX;
}

double PtTraceLocDC::yLocCam() {
  if (!dataValid()) process();
  return dataValid() && !values_[1].empty() ? std::trunc(values_[1][0]) : DBL_MAX;
}

DataCell* PtTraceLocDC::clear() {
  MnuDC::clear();
  resizeArrays(0);
  return this;
}

void PtTraceLocDC::terminate() {
  resizeArrays(0);
  MnuDC::terminate();
}
