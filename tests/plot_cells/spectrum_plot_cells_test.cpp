// The spectrum plot cells against numpy references (tools/spectrum_plot_reference.py): the
// density, power and amplitude of a sinusoid's spectrum with its peak at the sinusoid's frequency,
// the normalised autocovariance; the angular spectrum, encircled energy and environment curves
// with the limits each fills or always overwrites.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/texture/spectra/point_spread_function.h"
#include "analysis/texture/spectra/profile_spectrum.h"
#include "model/startup/abort_check.h"
#include "plot_cells_support.h"
#include "model/startup/startup_services.h"
#include "plot_cells/spectrum_plot_cells.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

namespace spectrum_plot_cells_test {

namespace {

const std::vector<double>& expected(const std::string& key) {
  // Read once on first use; the references handed out stay valid for the run.
  static const RefTable t = read_reference("spectrum_reference.txt");
  return ref_values(t, key);
}

using SpectrumCells = PlotCellsTest;

// The sinusoid's spectrum record as the profile cell keeps it.
struct SineSpectrum {
  std::vector<flt_pnt2> bins;
  spectrumInfo info{};
  SineSpectrum() {
    const std::vector<double>& p = expected("sine.params");
    const std::vector<double>& power = expected("sine.bins");
    // The reference powers carry no bin number, so the first is numbered 1.
    for (size_t k = 0; k < power.size(); ++k) bins.push_back({float(k + 1), float(power[k])});
    // Points into bins, so the record is used where it was built and bins must not grow after
    // this.
    info.curve = {int32_t(bins.size()), int32_t(bins.size()), bins.data()};
    info.span = int32_t(p[0]);
    info.fft_size = int32_t(p[1]);
  }
};

}  // namespace

TEST_F(SpectrumCells, ProfileSpectraScaleTheBinsAndPeakAtTheSineFrequency) {
  const std::vector<double>& p = expected("sine.params");
  SineSpectrum sine;
  spectrumInfo empty{};
  std::vector<spectrumInfo*> spectra = {&sine.info, &empty};
  // One size for each spectrum, in the same order, so the empty spectrum has an entry too.
  double sizes[2] = {p[2], p[2]};
  source->sizes_ = {2, 2, sizes};
  source->record_ = &spectra;
  // The pixel size has to be above zero for anything to be computed; the end of this test sets it
  // to 0 to show that.
  model->res_ = p[3] * 1e-6;
  height->scale_ = p[4];
  const struct {
    const char* field;
    D2PlotDC* cell;
  } cases[] = {{"psd", make<PwrSpDenPlot1DC>(106, height)},
               {"power", make<PwrSpectPlot1DC>(106, height)},
               {"amp", make<AmpSpectPlot1DC>(106, height)}};
  for (const auto& k : cases) {
    k.cell->process();
    ASSERT_EQ(k.cell->dataValid(), 1) << k.field;
    EXPECT_EQ(k.cell->plotType(), 2);
    ASSERT_EQ(k.cell->vectorCltn().size(), 2u);
    const flt_pnt2_ary& v = k.cell->vectorCltn()[0];
    expect_curve(v, expected("sine.x"), expected(std::string("sine.") + k.field), k.field, 1e-5);
    EXPECT_EQ(k.cell->vectorCltn()[1].count, 0) << "a profile too short for a spectrum";
    // Finds the highest point of the computed curve, so the peak is checked against the sinusoid's
    // frequency p[5] apart from the point by point comparison.
    const auto top = std::max_element(v.items, v.items + v.count, [](flt_pnt2 a, flt_pnt2 b) { return a.y < b.y; });
    // The sinusoid may fall between two bins, so the peak has to be within 1 / fft_size of it and
    // not on it.
    EXPECT_NEAR(top->x, p[5], 1.0 / p[1]) << k.field;
    const std::vector<double>& y = expected(std::string("sine.") + k.field);
    EXPECT_NEAR(k.cell->yAxisMax(), *std::max_element(y.begin(), y.end()), 1e-5 * k.cell->yAxisMax());
    EXPECT_EQ(k.cell->barBaseHeight(), k.cell->yAxisMin());
  }
  // Row 0 holds the density cell, so the cast depends on the order of the table.
  auto* psd = static_cast<PwrSpDenPlot1DC*>(cases[0].cell);
  EXPECT_EQ(psd->limitPsdValid(), 1);
  // The density cell keeps a second curve with the same values as its first.
  expect_curve(*psd->limitPsdVector(), expected("sine.x"), expected("sine.psd"), "limit copy", 1e-5);
  // Without a pixel size nothing is computed and the vectors stay as they were.
  model->res_ = 0;
  psd->process();
  EXPECT_EQ(psd->dataValid(), 0);
  EXPECT_EQ(psd->limitPsdValid(), 0);
  // The count is still that of the run before. The flags, not the vectors, tell whether the data
  // can be used.
  EXPECT_EQ(psd->vectorCltn()[0].count, int32_t(sine.bins.size()));
}

TEST_F(SpectrumCells, NoSpectraLeaveTheLimitsOpen) {
  // An empty list is valid data, unlike a missing pixel size.
  std::vector<spectrumInfo*> none;
  source->record_ = &none;
  model->res_ = 1e-6;
  auto* psd = make<PwrSpDenPlot1DC>(106, height);
  psd->xAxisMax(0.25);
  psd->process();
  ASSERT_EQ(psd->dataValid(), 1);
  EXPECT_TRUE(psd->vectorCltn().empty());
  // With no point to narrow them, the limits stay where a search for the smallest and largest
  // value starts: HUGE_VAL for the minimum and -HUGE_VAL for the maximum. The fixed 0.25 is
  // untouched.
  EXPECT_EQ(psd->xAxisMin(), HUGE_VAL);
  EXPECT_EQ(psd->xAxisMax(), 0.25);
  EXPECT_EQ(psd->yAxisMin(), HUGE_VAL);
  EXPECT_EQ(psd->yAxisMax(), -HUGE_VAL);
  EXPECT_EQ(psd->limitPsdValid(), 1);
}

TEST_F(SpectrumCells, AmplitudeScalesByMode) {
  // One bin of power 16 from 8 samples: 1 + Q sqrt(16) with Q = 2/8, 4/8, 3.414/8; per sample
  // without an x converter.
  flt_pnt2 bin[1] = {{3, 16}};
  spectrumInfo s{};
  s.curve = {1, 1, bin};
  s.span = 8;
  s.fft_size = 16;
  std::vector<spectrumInfo*> spectra = {&s};
  source->record_ = &spectra;
  // With sqrt(16) = 4 the three are 1 + 4 * 2/8 = 2, 1 + 4 * 4/8 = 3 and 1 + 4 * 3.414/8 = 2.707.
  const double want[3] = {2.0, 3.0, 1 + 3.414 / 2};
  for (int mode = 0; mode < 3; ++mode) {
    auto* c = make<AmpSpectPlot1DC>();
    // The third case asks for mode 7 and not 2, to show that a mode outside the numbered ones also
    // takes the 3.414 factor.
    c->mode(mode == 2 ? 7 : mode)->process();
    ASSERT_EQ(c->dataValid(), 1);
    EXPECT_FLOAT_EQ(c->vectorCltn()[0].items[0].y, float(want[mode]));
    // The bin number 3 is scaled by span / fft_size: 8 / 16 * 3 = 1.5.
    EXPECT_FLOAT_EQ(c->vectorCltn()[0].items[0].x, 8.0f / 16 * 3);
  }
}

TEST_F(SpectrumCells, AutocovarianceNormalisedAtLagZero) {
  const std::vector<double>& values = expected("acv.values");
  autocovInfo a{}, zero{};
  for (size_t j = 0; j < values.size(); ++j) a.acv[j] = int32_t(values[j]);
  a.npoints = int32_t(values.size());
  a.length2 = int32_t(expected("acv.d2")[0]);
  // Has points, but its value at lag 0 is zero. There is nothing to divide by, so the curve comes
  // out empty.
  zero.npoints = 5;
  std::vector<autocovInfo*> records = {&a, &zero};
  source->record_ = &records;
  auto* c = make<AutocovPlotDC>(101);
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  expect_curve(c->vectorCltn()[0], expected("acv.x"), expected("acv.y"), "autocovariance", 1e-6);
  EXPECT_EQ(c->vectorCltn()[1].count, 0) << "lag 0 of zero";
  // The y limits are the bounds of a normalised curve, -1 and 1, whatever the values reach.
  expect_limits(c, {HUGE_VAL, HUGE_VAL, -1, 1}, "autocovariance");
}

TEST_F(SpectrumCells, AngularSpectrumNormalisedPerRecord) {
  // The highest point of the first record is 8, so its heights 2, 8 and 4 become 0.25, 1 and 0.5.
  // The last record has no height to divide by.
  flt_pnt2 first[3] = {{0, 2}, {90, 8}, {180, 4}}, later[2] = {{0, 5}, {90, 10}}, flat[2] = {{0, 0}, {1, 0}};
  CurveCltn records = {{3, 3, first}, {2, 2, later}, {2, 2, flat}};
  source->record_ = &records;
  auto* c = make<TextureLayPlotDC>(33);
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  // Three records give four vectors, and the first record is found in the last of them, index 3.
  ASSERT_EQ(c->vectorCltn().size(), 4u);
  expect_curve(c->vectorCltn()[3], {0, 90, 180}, {0.25, 1, 0.5}, "first record");
  EXPECT_EQ(c->vectorCltn()[0].count, 0) << "the last record, all zero, empties vector 0";
  EXPECT_EQ(c->vectorCltn()[1].count + c->vectorCltn()[2].count, 0);
  // The limits follow the first record's normalised curve, 0.25 to 1, each lowered a little: 0.245
  // and 0.99.
  expect_limits(c, {HUGE_VAL, HUGE_VAL, 0.25 - 0.005, 1 - 0.01}, "angular spectrum");
  // A first record without points makes the data invalid, where an all-zero last record did not.
  CurveCltn none = {{0, 0, nullptr}};
  source->record_ = &none;
  auto* empty = make<TextureLayPlotDC>(33);
  empty->process();
  EXPECT_EQ(empty->dataValid(), 0);
}

TEST_F(SpectrumCells, EncircledEnergyToTheMapCorner) {
  // The source only holds the address, so the record is deleted after the last process() and the
  // last comparison.
  auto* psf = new psfInfo{};
  psf->extent = 20;
  psf->energy_count = 5;
  const float energy[5] = {0, 0.3f, 0.6f, 0.9f, 1.0f};
  std::copy(energy, energy + 5, psf->energy);
  source->record_ = psf;
  auto* c = make<EncEnergyPlotDC>();
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  // Five entries are spread over four equal steps up to 7.07, so each step is 7.07 / 4 = 1.7675.
  // The energies are fractions and are plotted in percent.
  expect_curve(c->vectorCltn()[0], {0, 1.7675, 3.535, 5.3025, 7.07}, {0, 30, 60, 90, 100}, "energy", 1e-6);
  expect_limits(c, {HUGE_VAL, HUGE_VAL, 0, 100}, "energy");
  EXPECT_STREQ(c->xLabelNow(), "wv/R");
  EXPECT_EQ(c->internalXPrecNow(), 3);
  // The label and the decimals follow the model's aperture when they are asked for, so no
  // process() is needed in between. An aperture of 0 gives "wv/R".
  model->aperture_ = 0.3;
  EXPECT_STREQ(c->xLabelNow(), "um");
  EXPECT_EQ(c->internalXPrecNow(), 2);
  // Two sizes packed into one number, 400 in the upper 16 bits and 350 in the lower.
  EXPECT_EQ(c->defaultExtent(), (400u << 16) | 350u);
  // A table of one entry stands at radius 0.
  psf->energy_count = 1;
  // One entry has no step to the next, so a radius worked out from count - 1 steps would divide by
  // zero. The entry is expected at 0, with its energy of 0.5 shown as 50.
  psf->energy[0] = 0.5f;
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  expect_curve(c->vectorCltn()[0], {0}, {50}, "one entry", 1e-6);
  delete psf;
}

TEST_F(SpectrumCells, EnvironmentCurvesAlwaysTakeTheirOwnYRange) {
  flt_pnt2 amp[3] = {{1, 2}, {2, 7}, {3, 4}}, noise[4] = {{0, -3}, {1, FLT_MAX}, {2, 5}, {3, 1}};
  CurveCltn a = {{3, 3, amp}}, n = {{4, 4, noise}};
  source->record_ = &a;
  auto* f = make<AmpFreqPlotDC>();
  // Both are fixed to show that the cell replaces them. Its range starts at 0, although the lowest
  // amplitude is 2, and ends at the highest, 7.
  f->yAxisMin(-50)->yAxisMax(50);
  f->process();
  ASSERT_EQ(f->dataValid(), 1);
  expect_limits(f, {HUGE_VAL, HUGE_VAL, 0, 7}, "amplitude");
  source->record_ = &n;
  auto* e = make<EnvirNoisePlotDC>();
  e->process();
  ASSERT_EQ(e->dataValid(), 1);
  // The gap at x 1 stays in the curve but is left out of the y range, which is -3 to 5.
  EXPECT_EQ(e->vectorCltn()[0].count, 4);
  expect_limits(e, {HUGE_VAL, HUGE_VAL, -3, 5}, "noise");
}

// The calibration a spectral density plot reads from the application of the last open window: its
// resolution (metres per pixel in millimetres) and the width of its valid data in millimetres.
class CalibApp : public rt::Object {
  TS_OBJECT(CalibApp)
 public:
  bool sharable() const override { return true; }
  int32_t dataValid() const { return valid_; }
  // One object plays the application, its camera resolution and both converters, so these
  // operations return the object itself and a single table below answers for them.
  rt::Object* cameraResAC() { return this; }
  double number() const { return metresPerPixel_; }
  rt::Object* linearUnitsConverter() { return this; }
  rt::Object* lateralUnitsConverter() { return this; }
  // Metres (15) to millimetres (19) by 1000; pixels (101) to millimetres by the resolution.
  double convertFromTo(double v, int32_t from, int32_t to) const {
    if (from == 15 && to == 19) return v * 1000;
    if (from == 101 && to == 19) return v * metresPerPixel_ * 1000;
    // A conversion that the plot is not expected to ask for gives HUGE_VAL, which would show in
    // the result at once.
    return HUGE_VAL;
  }
  void* datamatPtr() { return &map_; }
  int32_t valid_ = 1;
  double metresPerPixel_ = 2e-6;
  datamat map_{};
};
// The plot reaches these methods by name, so a method that is not listed here cannot be found.
TS_CLASS(CalibApp, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("dataValid", dataValid),
         TS_OP("cameraResAC", cameraResAC), TS_OP("number", number), TS_OP("linearUnitsConverter", linearUnitsConverter),
         TS_OP("lateralUnitsConverter", lateralUnitsConverter), TS_OP("convert:from:to:", convertFromTo),
         TS_OP("datamatPtr", datamatPtr));

namespace {

CalibApp* g_app = nullptr;
// Reads g_app at each call, so the test can open and close the application without setting the
// hook again.
void* last_open() { return g_app; }

TEST_F(SpectrumCells, CalibrationComesFromTheLastOpenApplication) {
  auto* psd = make<PwrSpDenPlot1DC>();
  // The service is global to the program, so the previous function is kept and put back at the
  // end.
  auto* keep = desktop_services.appModelLastOpen;
  desktop_services.appModelLastOpen = &last_open;
  // No application open: nothing to calibrate by.
  EXPECT_EQ(psd->calibRes(), 0);
  EXPECT_EQ(psd->calibDiam(), 0);
  EXPECT_EQ(psd->autoFreqButtonOk(), 0);
  g_app = rt::make<CalibApp>();
  // Valid data in columns 20..(20 + 3000 - 1) of a wider map: 3000 pixels of 2 um are 6 mm.
  std::vector<int32_t> values(4000 * 2, 0x7FFFFFF8);
  // Index 4000 + x lies in the second row, so the width has to be found although the first row has
  // no data.
  for (int x = 20; x < 3020; ++x) values[size_t(4000 + x)] = 7;
  g_app->map_ = datamat{int32_t(values.size()), windowInfo{0, 0, 4000, 2}, values.data(), nullptr};
  // 2e-6 metres per pixel times 1000 is 0.002 millimetres, and 3000 such pixels make the 6 below.
  EXPECT_DOUBLE_EQ(psd->calibRes(), 0.002);
  EXPECT_NEAR(psd->calibDiam(), 6.0, 1e-9);
  EXPECT_EQ(psd->autoFreqButtonOk(), 1);
  // With invalid data the resolution is refused as well as the width, although the camera could
  // still answer.
  g_app->valid_ = 0;
  EXPECT_EQ(psd->calibRes(), 0);
  EXPECT_EQ(psd->calibDiam(), 0);
  EXPECT_EQ(psd->autoFreqButtonOk(), 0);
  g_app->free();
  // Cleared after the object is freed, so that last_open() cannot hand out a dead pointer.
  g_app = nullptr;
  desktop_services.appModelLastOpen = keep;
}

}  // namespace

}  // namespace spectrum_plot_cells_test
