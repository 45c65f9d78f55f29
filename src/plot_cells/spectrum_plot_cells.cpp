/*
 * Fills plot cells with curves drawn from a source object's analysis records: profile spectra,
 * autocovariance, angular spectra, encircled energy and environment tests. An initPlotCell() names
 * the selectors, and process() later sends the data selector to the source that startProcess()
 * returned, sizes the curves, converts the points, sets axis limits and ends in processed(). A
 * missing source or a failed sizing leaves before processed(), yet the cell itself is returned
 * either way, so the pointer says nothing about success. The spectrum cells share one process()
 * loop and differ in the value() that turns a bin's power into an ordinate.
 */
#include "plot_cells/spectrum_plot_cells.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/texture/spectra/point_spread_function.h"
#include "analysis/texture/spectra/profile_spectrum.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/data_window.h"
#include "core/record_alloc.h"
#include "core/system/timer.h"
#include "runtime/class.h"
#include "model/startup/startup_services.h"
#include "runtime/class_def.h"

namespace {

// A missing model and an unanswered selector both read as 0, so callers treat 0 as "not known":
// per-pixel plotting stops on a zero resolution, and a zero aperture switches the radius unit.
double model_number(rt::Object* model, rt::Sel op) {
  return model && model->respondsTo(op) ? model->perform(op).dbl() : 0;
}

// One height count in Angstroms through the application's height converter (1 without one).
double angstroms_per_count(rt::Object* model) {
  rt::Object* c = model && model->respondsTo(rt::sel<"heightUnitsConverter">)
                      ? model->perform(rt::sel<"heightUnitsConverter">).obj()
                      : nullptr;
  // A factor of 1 leaves heights in counts, since w then drops out of the power formulas.
  if (!c || !c->respondsTo(rt::sel<"convert:from:to:">)) return 1;
  return c->perform(rt::sel<"convert:from:to:">, 1.0, int32_t{102}, int32_t{11}).dbl();
}

// The source's spectrum_plot_cells_answer to the cell's data operation, or null.
void* spectrum_plot_cells_answer(D2PlotDC* cell, rt::Object* source) {
  // The source must not be null here; callers have already left when startProcess() gave none. The
  // answer is untyped, so each caller's cast has to match what its own data selector returns.
  rt::Sel op = cell->dataSelector();
  return op && source->respondsTo(op) ? source->perform(op).ptr() : nullptr;
}

// Running extremes of the points stored.
struct Extremes {
  // The limits start inverted so that the first point sets all four. A NaN coordinate fails both
  // comparisons and leaves them as they were.
  double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
  void add(double x, double y) {
    x0 = std::min(x0, x), x1 = std::max(x1, x);
    y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
};

}  // namespace

// ---- profile spectra

TS_CLASS(ProfileSpectrumPlot, D2PlotDC, TS_PLOTDC_DESC, rt::Archivable::no, TS_FIELDS());

// Default ordinate: the bin's power unchanged. Subclasses override it to apply the span, size and
// height factors.
double ProfileSpectrumPlot::value(double p, double, double, double, double) const { return p; }

DataCell* ProfileSpectrumPlot::process() {
  startRun();
  rt::Object* source = startProcess();
  if (!source) return this;
  const double e = model_number(masterModel(), rt::sel<"lateralRes">) * 1e6;  // micrometres per pixel
  const dbl_ary* sizes = nullptr;
  if (perPixel()) {
    // Per-pixel frequencies need a physical pixel size, so without one the run ends before any
    // curve is touched.
    if (e == 0) return this;
    if (source->respondsTo(rt::sel<"sizeArray">))
      sizes = static_cast<const dbl_ary*>(source->perform(rt::sel<"sizeArray">).ptr());
  }
  const auto* spectra = static_cast<const std::vector<spectrumInfo*>*>(spectrum_plot_cells_answer(this, source));
  const size_t n = spectra ? spectra->size() : 0;
  // Makes one curve per spectrum, so index i means the same profile in the records, the sizes and
  // the curves.
  if (vectorCltnSize(n) != 0) return this;
  const double w = angstroms_per_count(masterModel());
  Extremes ex;
  for (size_t i = 0; i < n; ++i) {
    const spectrumInfo* s = (*spectra)[i];
    flt_pnt2_ary& v = curves()[i];
    // The size factor is 1 when no size array applies or when it is shorter than the list of
    // spectra.
    const double J = sizes && int32_t(i) < sizes->count ? sizes->items[i] : 1;
    // A profile without a length (a circle, or no valid point) has no frequencies to plot.
    if (!s || s->curve.count <= 0 || s->span <= 0 || s->fft_size <= 0 || !(std::isfinite(J) && J > 0)) {
      // The slot is emptied, not removed, so later spectra keep their curve index.
      v.count = 0;
      continue;
    }
    if (sizeVector(&v, s->curve.count) != 0) return this;
    // Scale from bin position to frequency. With a span of 500 and an fft_size of 1024, bin
    // position 10 lands at 500 / 1024 * 10 = 4.88; per pixel with J = 0.5 it lands at 500 / 512 *
    // 10 = 9.77.
    const double K = s->span, L = s->fft_size, f = perPixel() ? K / (L * J) : K / L;
    for (int32_t k = 0; k < s->curve.count; ++k) {
      const double x = f * s->curve.items[k].x, y = value(s->curve.items[k].y, K, J, w, e);
      v.items[k] = {float(x), float(y)};
      // Takes the extremes from the stored floats, so rounding cannot put a plotted point outside
      // the limits.
      ex.add(v.items[k].x, v.items[k].y);
    }
    // The count must be set before firstSpectrum(), whose override copies v->count points.
    v.count = s->curve.count;
    if (i == 0)
      if (firstSpectrum(&v) != 0) return this;
  }
  autoLimits(ex.x0, ex.x1, ex.y0, ex.y1);
  // Reads the lower y limit back, so it has to follow autoLimits().
  barBaseHeight(yAxisMin());
  return processed();
}

// Expands to two statements, so it must not be the body of an if without braces.
#define TS_SPECTRUM_OPS                                                                                  \
  dataRequestSelector(rt::sel<"requestSpectrumInfo">)->dataValidSelector(rt::sel<"spectrumInfoValid">); \
  dataSelector(rt::sel<"spectrumCltn">)

TS_CLASS(PwrSpDenPlot1DC, ProfileSpectrumPlot, TS_PLOTDC_DESC "i", rt::Archivable::yes, TS_FIELDS(limitPsdValid_),
         TS_OP("limitPsdValid:", limitPsdValid), TS_OP("limitPsdValid", limitPsdValid), TS_OP("calibRes", calibRes),
         TS_OP("calibDiam", calibDiam), TS_OP("autoFreqButtonOk", autoFreqButtonOk));

namespace {

// The application of the last open application window when its data are valid, else null.
rt::Object* calibration_app() {
  // The hook may be unset, which counts as no open application.
  auto* app = static_cast<rt::Object*>(desktop_services.appModelLastOpen ? desktop_services.appModelLastOpen() : nullptr);
  if (!app || !app->respondsTo(rt::sel<"dataValid">) || app->perform(rt::sel<"dataValid">).integer() == 0) return nullptr;
  return app;
}

// A value converted by the application's named converter; no value without one.
double app_convert(rt::Object* app, rt::Sel converter, double v, int32_t from, int32_t to) {
  rt::Object* c = app->respondsTo(converter) ? app->perform(converter).obj() : nullptr;
  // HUGE_VAL marks "no value"; callers pass the result through or_zero() so that it leaves the
  // class as 0.
  if (!c || !c->respondsTo(rt::sel<"convert:from:to:">)) return HUGE_VAL;
  return c->perform(rt::sel<"convert:from:to:">, v, from, to).dbl();
}

// The self-comparison catches NaN, the one value not equal to itself.
double or_zero(double v) { return v == HUGE_VAL || !(v == v) ? 0 : v; }

}  // namespace

// Returns 0 when any link is missing: application, resolution object, number or converter.
double PwrSpDenPlot1DC::calibRes() {
  rt::Object* app = calibration_app();
  rt::Object* res = app && app->respondsTo(rt::sel<"cameraResAC">) ? app->perform(rt::sel<"cameraResAC">).obj() : nullptr;
  if (!res || !res->respondsTo(rt::sel<"number">)) return 0;
  const double metres = res->perform(rt::sel<"number">).dbl();
  // Tested before converting, so the no-value marker never reaches the converter.
  if (metres == HUGE_VAL) return 0;
  return or_zero(app_convert(app, rt::sel<"linearUnitsConverter">, metres, 15, 19));
}

// Width of the data window in the application's matrix, converted by its lateral converter. It is
// 0 without a matrix or when the window search reports an error.
double PwrSpDenPlot1DC::calibDiam() {
  rt::Object* app = calibration_app();
  const auto* m = app && app->respondsTo(rt::sel<"datamatPtr">) ? static_cast<const datamat*>(app->perform(rt::sel<"datamatPtr">).ptr())
                                                                 : nullptr;
  windowInfo box{};
  if (!m || !m->matrix || mt_find_data_window(m, &m->window, &box) != 0) return 0;
  return or_zero(app_convert(app, rt::sel<"lateralUnitsConverter">, box.width, 101, 19));
}

int32_t PwrSpDenPlot1DC::autoFreqButtonOk() { return calibration_app() ? 1 : 0; }

void PwrSpDenPlot1DC::initPlotCell() {
  labelSTR("Power Spectral Density Plot")->identSTR("D_PWR_SPECT_DEN_PLOT");
  xLabel("Spatial Freq")->yLabel("Power Density")->internalYPrec(2);
  TS_SPECTRUM_OPS;
}

// 4 w^2 (J e) / K^2 (p + 1): Angstrom^2 micrometres, the power of a bin spread over the profile.
double PwrSpDenPlot1DC::value(double p, double K, double J, double w, double e) const {
  // With p = 3, K = 100, J = 1, w = 2 and e = 0.5 this gives 16 * 0.5 / 10000 * 4 = 0.0032.
  // Because of the + 1, a bin of zero power still gets a nonzero ordinate as long as w, J and e
  // are nonzero.
  return 4 * w * w * (J * e) / (K * K) * (p + 1);
}

// Keeps a separate copy of curve 0 in limitPsd_. A sizing error returned here ends the shared
// process() before processed().
int PwrSpDenPlot1DC::firstSpectrum(const flt_pnt2_ary* v) {
  if (int err = sizeVector(&limitPsd_, v->count)) return err;
  std::memcpy(limitPsd_.items, v->items, size_t(v->count) * sizeof(flt_pnt2));
  limitPsd_.count = v->count;
  return 0;
}

DataCell* PwrSpDenPlot1DC::process() {
  // Dropped first, so the copy is not marked valid while it is being rebuilt.
  limitPsdValid_ = 0;
  ProfileSpectrumPlot::process();
  // The base process() returns the cell on failure too, so the outcome has to be read from
  // dataValid().
  limitPsdValid_ = dataValid();
  return this;
}

DataCell* PwrSpDenPlot1DC::clear() {
  D2PlotDC::clear();
  limitPsdValid_ = 0;
  // limitPsd_ is held outside curves(), so this class frees it itself, here and in terminate().
  dm_free_flt_pnt2_ary(&limitPsd_);
  return this;
}

void PwrSpDenPlot1DC::terminate() {
  limitPsdValid_ = 0;
  dm_free_flt_pnt2_ary(&limitPsd_);
  ProfileSpectrumPlot::terminate();
}

TS_CLASS(PwrSpectPlot1DC, ProfileSpectrumPlot, TS_PLOTDC_DESC, rt::Archivable::yes, TS_FIELDS());

void PwrSpectPlot1DC::initPlotCell() {
  labelSTR("Power Spectrum Plot")->identSTR("D_PWR_SPECT_PLOT");
  xLabel("Spatial Freq")->yLabel("Power (A2um2)")->yLabelAbbrev("A2um2")->internalYPrec(2);
  TS_SPECTRUM_OPS;
}

double PwrSpectPlot1DC::value(double p, double K, double J, double w, double e) const {
  // Has one more factor J * e than the density. The same numbers, p = 3, K = 100, J = 1, w = 2 and
  // e = 0.5, give 16 * 0.25 / 10000 * 4 = 0.0016.
  return 4 * w * w * (J * e) * (J * e) / (K * K) * (p + 1);
}

TS_CLASS(AmpSpectPlot1DC, ProfileSpectrumPlot, TS_PLOTDC_DESC "c", rt::Archivable::yes, TS_FIELDS(mode_),
         TS_OP("mode:", mode), TS_OP("mode", mode));

void AmpSpectPlot1DC::initPlotCell() {
  labelSTR("Peak Amplitude Spectrum Plot")->identSTR("D_AMP_SPECT_PLOT");
  xLabel("Spatial Freq")->yLabel("Amplitude");
  mode_ = 0;
  TS_SPECTRUM_OPS;
}

double AmpSpectPlot1DC::value(double p, double K, double, double, double) const {
  // Any mode other than 0 or 1 takes the factor 3.414. With K = 100 and p = 2500, mode 0 gives 1 +
  // 0.02 * 50 = 2 and mode 1 gives 3.
  const double q = (mode_ == 0 ? 2 : mode_ == 1 ? 4 : 3.414) / K;
  return 1 + q * std::sqrt(p);
}

#undef TS_SPECTRUM_OPS

// ---- autocovariance

TS_CLASS(AutocovPlotDC, D2PlotDC, TS_PLOTDC_DESC, rt::Archivable::yes, TS_FIELDS());

void AutocovPlotDC::initPlotCell() {
  labelSTR("Autocovariance Plot")->identSTR("D_AU_PLOT");
  xLabel("Distance")->yLabel("Correlation")->internalYPrec(2);
  baselineHeight(0)->barBaseHeight(0)->barWidth(1.0);
  dataRequestSelector(rt::sel<"requestAutocovInfo">)->dataValidSelector(rt::sel<"autocovInfoValid">);
  dataSelector(rt::sel<"autocovCltn">);
}

DataCell* AutocovPlotDC::process() {
  rt::Object* source = startProcess();
  if (!source) return this;
  const auto* records = static_cast<const std::vector<autocovInfo*>*>(spectrum_plot_cells_answer(this, source));
  const size_t n = records ? records->size() : 0;
  if (vectorCltnSize(n) != 0) return this;
  for (size_t i = 0; i < n; ++i) {
    const autocovInfo* a = (*records)[i];
    flt_pnt2_ary& v = curves()[i];
    // Reads at most kAutocovLags entries, whatever count the record claims; a null record counts
    // as empty.
    const int32_t m = a ? std::min(a->npoints, int32_t(kAutocovLags)) : 0;
    // The order matters: m <= 0 also covers a null record, so acv[0] is read only from a real one.
    // A zero there could not serve as the divisor below.
    if (m <= 0 || a->acv[0] == 0) {
      v.count = 0;
      continue;
    }
    if (sizeVector(&v, m) != 0) return this;
    // One point has no lag step: it stands at lag 0.
    const double step = m > 1 ? std::sqrt(double(a->length2)) / (m - 1) : 0;
    // Dividing by the lag 0 entry puts the first point at 1. With length2 = 100 and five points
    // the step is 10 / 4 = 2.5, so the last lag stands at 10.
    for (int32_t j = 0; j < m; ++j) v.items[j] = {float(j * step), float(double(a->acv[j]) / a->acv[0])};
    v.count = m;
  }
  // The y range is fixed because the ordinates are ratios to lag 0, so plots can be compared by
  // eye.
  autoYLimits(-1, 1);
  return processed();
}

// ---- angular spectrum

TS_CLASS(TextureLayPlotDC, D2PlotDC, TS_PLOTDC_DESC, rt::Archivable::yes, TS_FIELDS());

void TextureLayPlotDC::initPlotCell() {
  labelSTR("Angular Spectrum Profile")->identSTR("D_ANG_SPECT_PLOT");
  xLabel("Angle#--Max#--Avg#")->yLabel("Spectral Power")->internalYPrec(2);
  baselineHeight(0)->barBaseHeight(0)->barWidth(1.0);
  dataRequestSelector(rt::Sel{})->dataValidSelector(rt::sel<"textureLayInfoValid">);
  dataSelector(rt::sel<"textureLayCltn">);
}

DataCell* TextureLayPlotDC::process() {
  rt::Object* source = startProcess();
  if (!source) return this;
  const auto* records = static_cast<const CurveCltn*>(spectrum_plot_cells_answer(this, source));
  if (vectorCltnSize(4) != 0) return this;
  // Emptied up front, because a record skipped for having no points writes no count of its own.
  for (flt_pnt2_ary& v : curves()) v.count = 0;
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  const size_t n = records ? records->size() : 0;
  for (size_t r = 0; r < n; ++r) {
    const flt_pnt2_ary& c = (*records)[r];
    // Record 0 goes to curve 3 and record 1 to curve 0; curves 1 and 2 stay empty.
    flt_pnt2_ary& v = curves()[r == 0 ? 3 : 0];
    if (c.count <= 0 || !c.items) continue;
    double top = -2147483648.0;
    for (int32_t k = 0; k < c.count; ++k) top = std::max(top, double(c.items[k].y));
    // A zero maximum cannot scale the curve, so it is left empty.
    if (top == 0) {
      v.count = 0;
      continue;
    }
    if (sizeVector(&v, c.count) != 0) return this;
    for (int32_t k = 0; k < c.count; ++k) {
      // Scales each record by its own maximum: ordinates 2, 5 and 4 become 0.4, 1 and 0.8. Records
      // therefore compare in shape, not in power.
      v.items[k] = {c.items[k].x, float(c.items[k].y / top)};
      lo = std::min(lo, double(v.items[k].y));
      hi = std::max(hi, double(v.items[k].y));
    }
    v.count = c.count;
  }
  if (lo == HUGE_VAL) return this;  // nothing stored
  autoYLimits(lo - 0.005, hi - 0.01);
  return processed();
}

// ---- encircled energy

TS_CLASS(EncEnergyPlotDC, D2PlotDC, TS_PLOTDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_OP("xLabel", xLabelNow), TS_OP("xLabelAbbrev", xLabelAbbrevNow), TS_OP("internalXPrec", internalXPrecNow));

void EncEnergyPlotDC::initPlotCell() {
  labelSTR("Encircled Energy Plot")->identSTR("D_ENC_ENERGY_PLOT");
  yLabel("Percent")->yLabelAbbrev("%")->internalYPrec(1);
  dataSelector(rt::sel<"psfInfoPtr">);
}

bool EncEnergyPlotDC::hasAperture() const { return model_number(masterModel(), rt::sel<"numericAperture">) != 0; }

// Sets the label and then reads it back, so each query follows the model's current aperture
// instead of a unit fixed at initialization.
const char* EncEnergyPlotDC::xLabelNow() { return xLabel(hasAperture() ? "um" : "wv/R")->xLabel(); }
const char* EncEnergyPlotDC::xLabelAbbrevNow() {
  return xLabelAbbrev(hasAperture() ? "um" : "wv/R")->xLabelAbbrev();
}
int32_t EncEnergyPlotDC::internalXPrecNow() { return hasAperture() ? 2 : 3; }

DataCell* EncEnergyPlotDC::process() {
  rt::Object* source = startProcess();
  if (!source) return this;
  const auto* psf = static_cast<const psfInfo*>(spectrum_plot_cells_answer(this, source));
  if (!psf) return this;
  // Bounds the count to the table before it is used for sizing and indexing.
  const int32_t c = std::clamp<int32_t>(psf->energy_count, 0, kEnergyEntries);
  if (vectorCltnSize(1) != 0) return this;
  flt_pnt2_ary& v = curves()[0];
  if (sizeVector(&v, c) != 0) return this;
  // The radii run to 0.707 of the map's half-width (its corner); a table of one entry is at 0.
  const double h = psf->extent / 2, step = c > 1 ? 0.707 * h / (c - 1) : 0;
  // With an extent of 200 and 101 entries the step is 0.707 * 100 / 100 = 0.707, so the last
  // radius is 70.7. An energy of 0.84 is plotted as 84 percent.
  for (int32_t i = 0; i < c; ++i) v.items[i] = {float(i * step), float(psf->energy[i] * 100.0)};
  v.count = c;
  autoLimit(2, 0);
  // The guard keeps an empty table from being read at index -1.
  if (c > 0) autoLimit(3, psf->energy[c - 1] * 100.0);
  setTimeStamp(u_time_sec());
  return processed();
}

// ---- environment test

namespace {

// Copies each record with points into its vector; records without points leave theirs.
int copy_records(D2PlotDC* cell, CurveCltn& to, const CurveCltn* from, Extremes* ex, bool skipNoValue) {
  // The destination must already hold at least as many vectors as there are records;
  // copy_environment() sizes it first. A null list copies nothing.
  for (size_t i = 0; from && i < from->size(); ++i) {
    const flt_pnt2_ary& c = (*from)[i];
    if (c.count <= 0 || !c.items) continue;
    if (int err = cell->sizeVector(&to[i], c.count)) return err;
    std::memcpy(to[i].items, c.items, size_t(c.count) * sizeof(flt_pnt2));
    to[i].count = c.count;
    // Points marked kNoValue are still copied into the curve; with skipNoValue they only stay out
    // of the extremes.
    for (int32_t k = 0; k < c.count; ++k)
      if (!skipNoValue || c.items[k].y != D2PlotDC::kNoValue) ex->add(c.items[k].x, c.items[k].y);
  }
  return 0;
}

}  // namespace

// Expands to several statements and leaves the last semicolon to the user, so it belongs directly
// in a function body.
#define TS_ENV_PLOT_INIT(label, ident, x, y, valid, data)                                         \
  labelSTR(label)->identSTR(ident);                                                               \
  xLabel(x)->yLabel(y)->internalYPrec(2);                                                         \
  baselineHeight(0)->barBaseHeight(0)->barWidth(1.0);                                             \
  dataRequestSelector(rt::Sel{})->dataValidSelector(rt::sel<valid>)->dataSelector(rt::sel<data>)

TS_CLASS(AmpFreqPlotDC, D2PlotDC, TS_PLOTDC_DESC, rt::Archivable::yes, TS_FIELDS());
void AmpFreqPlotDC::initPlotCell() {
  TS_ENV_PLOT_INIT("Amplitude vs Frequency Plot", "D_AMP_VS_FREQ_PLOT", "Frequency (Hz)", "Amplitude (nm RMS)",
                   "ampFreqInfoValid", "ampFreqCltn");
}

TS_CLASS(EnvirNoisePlotDC, D2PlotDC, TS_PLOTDC_DESC, rt::Archivable::yes, TS_FIELDS());
void EnvirNoisePlotDC::initPlotCell() {
  TS_ENV_PLOT_INIT("Environmental Noise Plot", "D_ENVIRON_NOISE_PLOT", "Time (seconds)", "Error (nm)",
                   "envirNoiseInfoValid", "envirNoiseCltn");
  internalXPrec(2);
}
#undef TS_ENV_PLOT_INIT

namespace {

// Copies the records into a cell's vectors: 0 or the number of the sizing error the cell
// reported, the extremes of the values.
int copy_environment(D2PlotDC* cell, rt::Object* source, CurveCltn& curves, Extremes* ex, bool skipNoValue) {
  const auto* records = static_cast<const CurveCltn*>(spectrum_plot_cells_answer(cell, source));
  const size_t n = records ? records->size() : 0;
  // Sizes the curves before copying, even for zero records, and passes the error number on so that
  // process() can stop.
  if (int err = cell->vectorCltnSize(n)) return err;
  return copy_records(cell, curves, records, ex, skipNoValue);
}

}  // namespace

DataCell* AmpFreqPlotDC::process() {
  rt::Object* source = startProcess();
  if (!source) return this;
  Extremes ex;
  if (copy_environment(this, source, curves(), &ex, false) != 0) return this;
  // FLT_MIN keeps the upper limit above 0 when all amplitudes are zero or no point was stored,
  // where y1 is still -HUGE_VAL.
  yAxisMin(0)->yAxisMax(std::max(ex.y1, double(FLT_MIN)));
  return processed();
}

DataCell* EnvirNoisePlotDC::process() {
  rt::Object* source = startProcess();
  if (!source) return this;
  Extremes ex;
  // Skips kNoValue in the extremes, because both y limits come straight from the data and a marker
  // would stretch the axis.
  if (copy_environment(this, source, curves(), &ex, true) != 0) return this;
  yAxisMin(ex.y0)->yAxisMax(ex.y1);
  return processed();
}
