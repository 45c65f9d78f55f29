// The dynamic plot: its cell's curve from a result's sweep data (phase samples in the plot's
// phase units, gaps, the sweep's frequencies, the mean as baseline), and its configuration's
// registration with the application's dynamic manager for its lifetime, renewed by the view.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "files/movies/dyn_movie.h"
#include "plot_cells/dynamic_plot_cells.h"
#include "plots/gplatform_hooks.h"
#include "results/numeric/sweep_data.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "views/plot_fixture.h"
#include "toolkit/layers/graphic_kernel.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_region.h"
#include "views/plots/dynamic_plot_vw.h"

// An application that has (or lacks) a dynamic manager; the manager only counts its dependents.
class DynApp : public rt::Object {
  TS_OBJECT(DynApp)
 public:
  bool sharable() const override { return true; }
  rt::Object* dynamicMgr() const { return mgr; }
  rt::Object* mgr = nullptr;
};
TS_CLASS(DynApp, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("dynamicMgr", dynamicMgr));

namespace dynamic_plot_test {
namespace {

using namespace layertest;
constexpr double kPi = 3.14159265358979323846;

size_t dependents_of(rt::Object* o) {
  rt::OrdCltn* d = o->dependents();
  return d ? size_t(d->size()) : 0;
}

TEST(DynamicPlotCell, CurveFromTheSweepData) {
  dynMovie sweep{};
  sweep.frequencyStart = 100.0f;
  sweep.frequencyIncrement = 2.5f;
  std::vector<double> amplitude = {1, HUGE_VAL, 3, 5}, phase = {kPi, 0.5, HUGE_VAL, -kPi / 2};
  std::vector<double> real = {1, 2, 3, 4}, imaginary = {-1, -2, HUGE_VAL, -4};
  dynSweepData rec{&sweep, 4, amplitude.data(), phase.data(), real.data(), imaginary.data()};
  rt::Object* app = rt::make<DynApp>();
  struct Row {
    const char* what;
    double* y;
    double* x;
    std::vector<float> xs, ys;
    double mean;
  } rows[] = {
      {"phase in its units", phase.data(), nullptr, {100, 102.5, 105, 107.5},
       {float(kPi * 114.59155902616465), float(0.5 * 114.59155902616465), FLT_MAX, float(-kPi / 2 * 114.59155902616465)},
       (kPi + 0.5 - kPi / 2) * 114.59155902616465 / 3},
      {"amplitude with a gap", amplitude.data(), nullptr, {100, 102.5, 105, 107.5}, {1, FLT_MAX, 3, 5}, 3},
      {"Nyquist", imaginary.data(), real.data(), {1, 2, 3, 4}, {-1, -2, FLT_MAX, -4}, -7.0 / 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    DynamicPlotDC* c = DynamicPlotDC::masterModelYLabel(nullptr, app, "Phase");
    c->dataPtr(&rec);
    c->yDataPtr(r.y)->xDataPtr(r.x);
    c->process();
    ASSERT_EQ(c->dataValid(), 1);
    ASSERT_EQ(c->vectorCltn().size(), 1u);
    const flt_pnt2_ary& v = c->vectorCltn()[0];
    ASSERT_EQ(v.count, 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(v.items[i].x, r.xs[size_t(i)]) << i;
      EXPECT_FLOAT_EQ(v.items[i].y, r.ys[size_t(i)]) << i;
    }
    EXPECT_NEAR(c->baselineHeight(), r.mean, 1e-9);
    EXPECT_EQ(c->barBaseHeight(), c->baselineHeight());
    c->free();
  }
  // A sample of 0.5 rad is 57.29577951308232 of the plot's phase unit.
  EXPECT_DOUBLE_EQ(0.5 * DynamicPlotDC::kPhaseFactor, 57.29577951308232);
  // Fixed x limits stay; no y array, or no valued sample, leaves the cell invalid.
  DynamicPlotDC* c = DynamicPlotDC::masterModelDynamic(nullptr, app);
  c->dataPtr(&rec);
  c->xAxisMin(90)->xAxisMax(200);
  c->yDataPtr(amplitude.data())->process();
  EXPECT_EQ(c->xAxisMin(), 90);
  EXPECT_EQ(c->xAxisMax(), 200);
  EXPECT_EQ(c->yAxisMin(), 1);
  EXPECT_EQ(c->yAxisMax(), 5);
  std::vector<double> none(4, HUGE_VAL);
  c->yDataPtr(none.data())->process();
  EXPECT_EQ(c->dataValid(), 0);
  EXPECT_TRUE(c->vectorCltn().empty() || c->vectorCltn()[0].count == 0);
  c->yDataPtr(nullptr)->process();
  EXPECT_EQ(c->dataValid(), 0);
  EXPECT_STREQ(c->xLabel(), "Frequency");
  c->free();
  app->free();
}

class DynamicPlot : public plottest::Drawing<LayerFixture> {
 protected:
  void SetUp() override {
    Drawing::SetUp();
    colours();
  }
  void TearDown() override {
    Drawing::TearDown();
  }
};

TEST_F(DynamicPlot, ConfigurationIsTheManagersDependentForItsLifetime) {
  auto* app = rt::make<DynApp>();
  app->mgr = rt::make<rt::OrdCltn>();
  DynamicPlotDC* cell = DynamicPlotDC::masterModelDynamic(nullptr, app);
  auto* cfg = static_cast<DynamicPlotVwCfg*>(Config::createInterfaceFor(cell->configClass(), cell, nullptr));
  ASSERT_TRUE(cfg->isKindOf(DynamicPlotVwCfg::staticClass()));
  EXPECT_EQ(dependents_of(app->mgr), 1u);
  // The window registers it again, once.
  auto* v = static_cast<DynamicPlotVw*>(PlotVw::createViewOf(cfg->normalViewClass(), cfg, nullptr));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->dynamicMgr(), app->mgr);
  EXPECT_EQ(dependents_of(app->mgr), 1u);
  v->attachTo(root);
  v->show();
  v->draw();
  v->removeFromBackLayer();
  v->free();
  cfg->free();
  EXPECT_EQ(dependents_of(app->mgr), 0u) << "the configuration that goes unregisters";
  // Without a manager nothing registers, and the configuration goes without error.
  auto* bare = rt::make<DynApp>();
  DynamicPlotDC* lone = DynamicPlotDC::masterModelDynamic(nullptr, bare);
  auto* cfg2 = static_cast<DynamicPlotVwCfg*>(Config::createInterfaceFor(lone->configClass(), lone, nullptr));
  EXPECT_EQ(cfg2->manager(), nullptr);
  cfg2->free();
  lone->free();
  bare->free();
  cell->free();
  app->mgr->free();
  app->free();
}

}  // namespace
}  // namespace dynamic_plot_test
