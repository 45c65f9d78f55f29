// The profile plot window's configuration: its defaults per kind of plot cell, the axis codes,
// the full-scale records applied to a data range through the cell's converter, and copies.
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/archive/ascii_filer.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/spectrum_plot_cells.h"
#include "results/stub_cells.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "views/plots/profile_plot_vw_cfg.h"

// Multiplies by a factor whatever the units; HUGE_VAL when told to fail.
class ScaleCvtr : public rt::Object {
  TS_OBJECT(ScaleCvtr)
 public:
  bool sharable() const override { return true; }
  double convertFromTo(double v, int32_t, int32_t) const { return fail_ ? HUGE_VAL : v * factor_; }
  double factor_ = 1;
  bool fail_ = false;
};
TS_CLASS(ScaleCvtr, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("convert:from:to:", convertFromTo));

namespace profile_plot_vw_cfg_test {
namespace {

struct ProfilePlotCfg : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  std::vector<rt::Object*> owned;
  // Any object serves as the cells' application: they only need one to report to.
  rt::Object* model = rt::make<rt::OrdCltn>();
  ~ProfilePlotCfg() override {
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) (*it)->free();
    model->free();
  }
  template <class T>
  D2PlotVwCfg* configFor(int32_t x = 0, rt::Object* xc = nullptr) {
    D2PlotDC* cell = D2PlotDC::masterModelUnits(T::staticClass(), model, x, xc, 0, nullptr);
    owned.push_back(cell);
    auto* cfg = static_cast<D2PlotVwCfg*>(Config::createInterfaceFor(D2PlotVwCfg::staticClass(), cell, nullptr));
    owned.push_back(cfg);
    return cfg;
  }
};

fsValsInfo record(int mode, int firstSet, double first, int secondSet, double second) {
  return fsValsInfo{int8_t(mode), {firstSet, first}, {secondSet, second}};
}

TEST_F(ProfilePlotCfg, DefaultsFollowTheCell) {
  const struct {
    D2PlotVwCfg* cfg;
    int32_t plotType, scale;
  } cases[] = {{configFor<PwrSpDenPlot1DC>(), 2, 1}, {configFor<HistPlotDC>(), 2, 0}, {configFor<AutocovPlotDC>(), 0, 0}};
  for (const auto& k : cases) {
    D2PlotVwCfg* c = k.cfg;
    EXPECT_EQ(c->plotType(), k.plotType);
    EXPECT_EQ(c->axisScaleType(1), k.scale);
    EXPECT_EQ(c->axisScaleType(0), k.scale);
    EXPECT_EQ(c->axisTickType(1), 2);
    EXPECT_EQ(c->axisTickType(0), 1);
    EXPECT_EQ(c->axisDataType(1) + c->axisDataType(0), 0);
    EXPECT_EQ(c->llFsVal()->set, 1);
    EXPECT_EQ(c->llFsVal()->value, 1.0);
    EXPECT_EQ(c->gaussFit(), 1);
    EXPECT_EQ(c->fitLine(), 1);
    EXPECT_EQ(c->scalesShown() + c->stackingOn() + c->superPV() + c->numBins() + c->distrCurve() + c->psdLimit() +
                  c->autoFreq() + c->splineBG() + c->axesCtl() + c->inspectMode(),
              0);
    EXPECT_EQ(c->xFsVals()->first.set + c->xFsVals()->second.set + c->yFsVals()->first.set + c->yFsVals()->second.set,
              0);
  }
  // Every axis code but 1 is y.
  D2PlotVwCfg* c = cases[2].cfg;
  for (int32_t axis : {0, 2, 3}) {
    c->axisScaleType(axis, axis)->axisDataType(axis, axis)->axisTickType(axis, axis);
    EXPECT_EQ(c->axisScaleType(0), axis);
    EXPECT_EQ(c->axisDataType(0), axis);
    EXPECT_EQ(c->axisTickType(0), axis);
    EXPECT_EQ(c->axisScaleType(1), 0);
  }
}

TEST_F(ProfilePlotCfg, FullScaleRecordsShapeTheRange) {
  auto* cvt = rt::make<ScaleCvtr>();
  owned.insert(owned.begin(), cvt);
  D2PlotVwCfg* c = configFor<AutocovPlotDC>();
  // Given after the configuration was made: it is no units converter a manager could follow.
  static_cast<D2PlotDC*>(c->client())->xUnitsConverter(9, cvt);
  const struct {
    fsValsInfo fs;
    double lo, hi;  // the data range
    int32_t applied;
    double wantLo, wantHi;
  } cases[] = {
      {record(1, 0, 0, 1, 4), 10, 20, 1, 13, 17},   // centre of the data, given range
      {record(2, 1, 5, 0, 0), 0, 10, 1, -5, 5},     // given maximum, the data's span below it
      {record(3, 1, 2, 1, -3), 0, 10, 1, 2, 5},     // minimum and range; the range's sign ignored
      {record(0, 1, 8, 1, 1), 0, 10, 1, 1, 8},      // maximum and minimum
      {record(0, 0, 8, 0, 1), 0, 10, 0, 0, 10},     // nothing given: untouched
  };
  for (const auto& k : cases) {
    double lo = k.lo, hi = k.hi;
    EXPECT_EQ(c->setMinMax(0, &k.fs, &lo, &hi), k.applied);
    EXPECT_DOUBLE_EQ(lo, k.wantLo);
    EXPECT_DOUBLE_EQ(hi, k.wantHi);
  }
  // The record's values are in standard units: the x axis converts them to the cell's internal
  // units on a copy; a value that does not convert leaves the data range.
  cvt->factor_ = 1000;
  c->xFsVals(record(0, 1, 0.008, 1, 0.001));
  double lo = 0, hi = 10;
  EXPECT_EQ(c->setMinMax(1, &lo, &hi), 1);
  EXPECT_DOUBLE_EQ(lo, 1);
  EXPECT_DOUBLE_EQ(hi, 8);
  EXPECT_EQ(c->xFsVals()->first.value, 0.008);
  cvt->fail_ = true;
  lo = 0, hi = 10;
  EXPECT_EQ(c->setMinMax(1, &lo, &hi), 0);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 10);
  // Every other axis code is y, whose values need no conversion here.
  for (int32_t axis : {0, 2}) {
    lo = 0, hi = 10;
    EXPECT_EQ(c->setMinMax(axis, c->xFsVals(), &lo, &hi), 1) << axis;
    EXPECT_DOUBLE_EQ(lo, 0.001);
    EXPECT_DOUBLE_EQ(hi, 0.008);
  }
}

// A power spectrum's x axis is always shown in spatial-frequency units, whatever manager its
// cell asked for; a power-spectral-density plot keeps its own.
TEST_F(ProfilePlotCfg, APowerSpectrumEngagesWithSpatialFrequencyUnits) {
  auto* app = rt::make<StubApp>();
  app->linear_ = rt::make<StubSelection>();
  owned.push_back(app);
  Config* master = Config::createInterfaceFor(Config::staticClass(), app, nullptr);
  owned.push_back(master);
  auto configOn = [&](const rt::Class* cls) {
    D2PlotDC* cell = D2PlotDC::masterModelUnits(cls, app, 0, nullptr, 0, nullptr);
    owned.push_back(cell);
    auto* cfg = static_cast<D2PlotVwCfg*>(Config::createInterfaceFor(D2PlotVwCfg::staticClass(), cell, master));
    owned.push_back(cfg);
    return cfg;
  };
  D2PlotVwCfg* spectrum = configOn(PwrSpectPlot1DC::staticClass());
  D2PlotVwCfg* density = configOn(PwrSpDenPlot1DC::staticClass());
  const rt::Object* before = density->xUnitsMgr();
  // The stub application offers no spatial-frequency selection for the new manager to follow.
  spectrum->engageClients();
  EXPECT_EQ(density->engageClients(), 1);
  ASSERT_NE(spectrum->xUnitsMgr(), nullptr);
  EXPECT_STREQ(spectrum->xUnitsMgr()->isA()->name(), "LtSfUnitsMgr");
  EXPECT_EQ(density->xUnitsMgr(), before);
}

TEST_F(ProfilePlotCfg, CopiesKeepTheSettings) {
  D2PlotVwCfg* c = configFor<HistPlot1DC>();
  c->numBins(40)->inspectMode(D2PlotVwCfg::kCalipers)->axisScaleType(1, 3)->yFsVals(record(2, 1, 7, 1, 3));
  auto* d = static_cast<D2PlotVwCfg*>(c->copy());
  owned.push_back(d);
  EXPECT_EQ(d->numBins(), 40);
  EXPECT_EQ(d->inspectMode(), 3);
  EXPECT_EQ(d->axisScaleType(1), 3);
  EXPECT_EQ(d->yFsVals()->mode, 2);
  EXPECT_EQ(d->yFsVals()->second.value, 3);
}

// The application file holds the fields in their declared order: the y range record before the
// x one, and the last flags as spline background, then fitted lines.
TEST_F(ProfilePlotCfg, TheArchiveWritesTheFieldsInTheirOrder) {
  D2PlotVwCfg* c = configFor<HistPlot1DC>();
  c->yFsVals(record(1, 1, 111.5, 1, 222.5))->xFsVals(record(2, 1, 333.5, 1, 444.5));
  c->numBins(4077)->autoFreq(0)->splineBG(1)->fitLine(0)->superPV(1)->inspectMode(3);
  rt::AsciiFiler w;
  const std::string text = w.archiveText(c);
  // c: an 8-bit field, i: 32-bit, d: a double. Plot kind (a histogram's bars), the scales,
  // stacking and Map PV flags, the inspect mode; the y record (mode, then each entry's set flag and
  // value), the x record; the tick, scale and data types in x, y pairs; the axes control; the
  // limit factor; the bin count and the six curve flags.
  const std::string fields =
      " c2 i0 i0 i1 c3 c1 i1 d111.5 i1 d222.5 c2 i1 d333.5 i1 d444.5 c2 c1 c0 c0 c0 c0 c0 i1 d1 i4077 i0 i1 i0 i0 i1 i0 ";
  EXPECT_NE(text.find(fields), std::string::npos) << text;
}

}  // namespace
}  // namespace profile_plot_vw_cfg_test
