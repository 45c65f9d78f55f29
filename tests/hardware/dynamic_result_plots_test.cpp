// A numeric result's amplitude, phase and Nyquist plots following a simulated stroboscopic sweep:
// the plots' windows register with the application's dynamic manager, the manager hands the
// result its value at every strobe phase, and each completed frequency appears in the plots.
// The simulated part answers a sinusoid of known amplitude and phase per frequency, so the
// expected curves follow from the five-bucket formulas by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "hardware/dynamic/dynamic_mgr.h"
#include "hardware/dynamic/dynamic_sweep_plan.h"
#include "model/startup/abort_check.h"
#include "plot_cells/dynamic_plot_cells.h"
#include "results/numeric/num_dc.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/class_def.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/plots/dynamic_plot_vw.h"

namespace dynamic_result_plots_test {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The simulated part: at drive frequency f the result swings about 5 with this amplitude, and
// the strobe at delay d (degrees) sees offset + A cos(d + phi).
double amplitude_at(double f) { return 0.5 + 0.01 * f; }
double phi_at(double f) { return 0.3 + 0.002 * f; }

// The application: its dynamic manager and converters, and a measurement that sets the result
// from the drive frequency and phase delay of the sweep step it is (no generator is attached, so
// the part follows the sweep's plan).
class StrobeApp : public rt::Object {
  TS_OBJECT(StrobeApp)
 public:
  bool sharable() const override { return true; }
  rt::Object* dynamicMgr() const { return mgr; }
  rt::Object* frequencyUnitsConverter() const { return cv[0]; }
  rt::Object* angleUnitsConverter() const { return cv[1]; }
  void execMeasure() {
    const int64_t step = measured++;
    const double f = dyn_sweep_frequency(mgr->getDynamicMoviePtr(), step);
    const double d = dyn_sweep_phase(mgr->getDynamicMoviePtr(), step) * kPi / 180;
    result->number(5 + amplitude_at(f) * std::cos(d + phi_at(f)));
  }
  int64_t measured = 0;
  int32_t errorNum() const { return 0; }
  void errorNumSet(int32_t) {}
  int32_t errorReportMode() const { return 3; }
  void errorReportModeSet(int32_t) {}
  void tberrNum(int32_t e) { errors.push_back(e); }
  rt::Object* cv[3] = {rt::make<FreqUnCvtr>(), rt::make<AnUnCvtr>(), rt::make<VoltageUnCvtr>()};
  DynamicMgr* mgr = nullptr;
  NumDC* result = nullptr;
  std::vector<int32_t> errors;
};
TS_CLASS(StrobeApp, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("dynamicMgr", dynamicMgr),
         TS_OP("frequencyUnitsConverter", frequencyUnitsConverter), TS_OP("angleUnitsConverter", angleUnitsConverter),
         TS_OP("execMeasure", execMeasure), TS_OP("errorNum", errorNum), TS_OP("errorNum:", errorNumSet),
         TS_OP("errorReportMode", errorReportMode), TS_OP("errorReportMode:", errorReportModeSet),
         TS_OP("tberrNum:", tberrNum));

struct StrobeRig {
  StrobeApp* app = rt::make<StrobeApp>();
  std::vector<rt::Object*> configs;
  StrobeRig(double f0, double f1, double df) {
    app->mgr = DynamicMgr::newForModelClient(app, app, app->cv[0], app->cv[1], app->cv[2]);
    app->result = NumDC::masterModelOptions(nullptr, app, 0);
    app->result->labelSTR("Tilt");
    static_cast<SelPC*>(app->mgr->cellWithIdent("P_SWEEP_MODE"))->selectionKey(3);
    number("P_START_FREQUENCY", f0), number("P_END_FREQUENCY", f1), number("P_FREQUENCY_INCREMENT", df);
    number("P_START_PHASE_DELAY", 0), number("P_END_PHASE_DELAY", 360), number("P_PHASE_DELAY_INCREMENT", 90);
    userAbortFlag = 0;
  }
  ~StrobeRig() {
    for (rt::Object* c : configs) c->free();
    app->result->free();
    app->mgr->free();
    for (rt::Object* c : app->cv) c->free();
    app->free();
    userAbortFlag = 0;
  }
  void number(const char* ident, double v) { static_cast<NumPC*>(app->mgr->cellWithIdent(ident))->number(v); }
  // The plot's window configuration, registered with the manager as it is made.
  void openWindowOf(DataCell* plot) {
    configs.push_back(Config::createInterfaceFor(plot->configClass(), plot, nullptr));
  }
  void sweep() {
    app->measured = 0;
    rt::CharString* answer = app->mgr->execStartSweep();
    EXPECT_EQ(answer, nullptr);
    if (answer) answer->free();
  }
  size_t registered() const {
    rt::OrdCltn* d = app->mgr->dependents();
    return d ? size_t(d->size()) : 0;
  }
};

const flt_pnt2_ary& curve_of(DataCell* plot) {
  static const flt_pnt2_ary none{};
  auto* p = static_cast<DynamicPlotDC*>(plot);
  return p->vectorCltn().empty() ? none : p->vectorCltn()[0];
}

TEST(DynamicResultPlots, FollowASimulatedSweep) {
  StrobeRig r(100, 500, 100);
  NumDC* result = r.app->result;
  DataCell* plots[3] = {result->createAmplitudePlot(), result->createPhasePlot(), result->createNyquistPlot()};
  for (DataCell* p : plots) ASSERT_NE(p, nullptr);
  EXPECT_EQ(result->createAmplitudePlot(), plots[0]) << "made once";
  struct Expect {
    const char* ident;
    const char* label;
    const char* x;
    const char* y;
    int32_t xUnits, yUnits;
  } expect[3] = {{"D_DYN_AMPL", "Amplitude (Tilt)", "Frequency", "Amplitude", 1101, 0},
                 {"D_DYN_PHASE", "Phase (Tilt)", "Frequency", "Phase", 1101, 33},
                 {"D_DYN_NYQUIST", "Nyquist (Tilt)", "Real", "Imaginary", 0, 0}};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(expect[k].ident);
    auto* p = static_cast<DynamicPlotDC*>(plots[k]);
    EXPECT_STREQ(p->identSTR(), expect[k].ident);
    EXPECT_STREQ(p->labelSTR(), expect[k].label);
    EXPECT_STREQ(p->xLabel(), expect[k].x);
    EXPECT_STREQ(p->yLabel(), expect[k].y);
    EXPECT_EQ(p->internalXUnits(), expect[k].xUnits);
    EXPECT_EQ(p->internalYUnits(), expect[k].yUnits);
    EXPECT_EQ(p->source(), result);
    EXPECT_EQ(p->parent(), result);
  }
  for (DataCell* p : plots) r.openWindowOf(p);
  ASSERT_EQ(r.registered(), 3u);
  // Bound before the sweep, but nothing collected: the plots show nothing yet.
  EXPECT_EQ(static_cast<dynSweepData*>(result->sweepData())->sweep, r.app->mgr->getDynamicMoviePtr());
  EXPECT_EQ(plots[0]->dataValid(), 0);

  r.sweep();
  EXPECT_EQ(r.app->errors, std::vector<int32_t>{});
  const double f[5] = {100, 200, 300, 400, 500};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(expect[k].ident);
    EXPECT_EQ(plots[k]->dataValid(), 1);
    const flt_pnt2_ary& v = curve_of(plots[k]);
    ASSERT_EQ(v.count, 5);
    for (int i = 0; i < 5; ++i) {
      // For I_k = a + A cos(phi + k 90deg) the five-bucket numerator is 4 A sin(phi) and the
      // denominator -4 A cos(phi): amplitude A, phase -phi; real and imaginary are 4 A e^(-i phi).
      const double a = amplitude_at(f[i]), phase = -phi_at(f[i]);
      const double want[3][2] = {{f[i], a},
                                 {f[i], phase * 360 / kPi},
                                 {4 * a * std::cos(phase), 4 * a * std::sin(phase)}};
      EXPECT_NEAR(v.items[i].x, want[k][0], 1e-4 * std::fabs(want[k][0]) + 1e-5) << i;
      EXPECT_NEAR(v.items[i].y, want[k][1], 1e-4 * std::fabs(want[k][1]) + 1e-5) << i;
    }
  }
  // The frequency plots keep the sweep's range; the Nyquist plot takes its range from its data.
  auto* amp = static_cast<DynamicPlotDC*>(plots[0]);
  EXPECT_EQ(amp->xAxisMin(), 100);
  EXPECT_EQ(amp->xAxisMax(), 500);
  EXPECT_EQ(amp->xAxisMinSet(), 1);
  auto* nyq = static_cast<DynamicPlotDC*>(plots[2]);
  EXPECT_EQ(nyq->xAxisMinSet(), 0);
  double realMax = -HUGE_VAL;
  for (double fi : f) realMax = std::max(realMax, 4 * amplitude_at(fi) * std::cos(phi_at(fi)));
  EXPECT_NEAR(nyq->xAxisMax(), realMax, 1e-4);

  // A sample out of turn is ignored: the record stays as the sweep left it.
  const int32_t count = static_cast<dynSweepData*>(result->sweepData())->count;
  r.app->mgr->updateDependents(3);
  result->appendDynamicDataIndex(1e9, 1000);
  EXPECT_EQ(static_cast<dynSweepData*>(result->sweepData())->count, count);

  // A second, shorter sweep makes the arrays again; the plots follow them and show its two
  // frequencies only.
  r.number("P_END_FREQUENCY", 200);
  r.sweep();
  const flt_pnt2_ary& v = curve_of(plots[0]);
  ASSERT_EQ(v.count, 2);
  EXPECT_NEAR(v.items[1].y, amplitude_at(200), 1e-5);
  EXPECT_EQ(amp->xAxisMax(), 200);

  // Windows that go stop being the manager's dependents.
  for (rt::Object* c : r.configs) c->free();
  r.configs.clear();
  EXPECT_EQ(r.registered(), 0u);
}

TEST(DynamicResultPlots, UnboundResultShowsNothing) {
  StrobeRig r(100, 300, 100);
  NumDC* result = r.app->result;
  result->labelSTR("");
  DataCell* amp = result->createAmplitudePlot();
  EXPECT_STREQ(amp->labelSTR(), "2D Plot") << "no label of its own without the result's";
  // Samples before any sweep have nowhere to go; a sweep bound afterwards still collects nothing
  // while collection is off.
  result->appendDynamicData(0);
  result->updateSweepInfo(r.app->mgr->getDynamicMoviePtr());
  result->appendDynamicData(0);
  EXPECT_EQ(static_cast<dynSweepData*>(result->sweepData())->count, 0);
  amp->process();
  EXPECT_EQ(amp->dataValid(), 0);
  // Unbound again (the manager went), the plots hold no pointer into freed arrays.
  result->dynamicEnabled(1);
  result->updateSweepInfo(nullptr);
  EXPECT_EQ(static_cast<dynSweepData*>(result->sweepData())->amplitude, nullptr);
  amp->process();
  EXPECT_EQ(amp->dataValid(), 0);
}

}  // namespace
}  // namespace dynamic_result_plots_test
