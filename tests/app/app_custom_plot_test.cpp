// Loading an application file whose saved windows show custom plots: each plot cell the new
// application lacks is made again from its window's configuration file, under the cell its path
// names, with the ident and label it had; a window whose plot cannot be made is logged and left
// without a cell, and the rest of the application still loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/application_file.h"
#include "app_fixture.h"
#include "model/cells/data_set.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "plot_cells/custom_plot_cells.h"
#include "views/plots/custom_plot_vw_cfg.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

// The test application with data sources, so that custom cells can be added under it and D_SUB.
class PlotsApp : public TestApp {
  TS_OBJECT(PlotsApp)
 public:
  PlotsApp() {
    dataSource(this);
    sub->dataSource(this);
  }
};
TS_CLASS(PlotsApp, TestApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS());

namespace {

CustomD2PlotVwCfg* plotWindow(AppVwCfg* cfg, const char* clientPath, const std::string& file) {
  auto* w = rt::make<CustomD2PlotVwCfg>();
  w->clientPathNameSTR(clientPath);
  w->configFilenameSTR(file.c_str());
  w->masterConfig(cfg);
  cfg->addFrontConfig(w);
  return w;
}

TEST(AppCustomPlots, SavedCustomPlotWindowsGetTheirCellsAgainOnLoad) {
  TempDir dir;
  const std::string app = dir / "plots.app";
  const std::string ini = dir / "Profile.ini";
  TempDir::write(ini, "[CustomPlotConfiguration]\nType=XY\n");
  const std::string missing = dir / "Gone.ini";
  {
    PlotsApp* made = rt::make<PlotsApp>();
    AppVwCfg* cfg = rt::make<AppVwCfg>();
    cfg->client(made);
    plotWindow(cfg, "APP/D_SUB/D_CUSTOM_PLOT_2", ini);
    plotWindow(cfg, "APP/D_CUSTOM_PLOT_7", ini);
    plotWindow(cfg, "APP/D_SUB/D_CUSTOM_PLOT_3", missing);  // its file is gone
    plotWindow(cfg, "APP/D_NONE/D_CUSTOM_PLOT_4", ini);     // its parent is gone
    plotWindow(cfg, "APP/D_SUB/D_CUSTOM_PLOT_0", ini);      // a number no plot has
    plotWindow(cfg, "APP/D_PV/D_CUSTOM_PLOT_5", ini);       // a parent that cannot hold one
    rt::CharString* m = saveAppTo(made, cfg, app.c_str());
    EXPECT_EQ(m, nullptr) << m->str();
    cfg->freeFrontConfigs();
    cfg->free();
    made->free();
  }
  App* a = nullptr;
  AppVwCfg* cfg = nullptr;
  CapturePrintf log;
  ASSERT_EQ(loadAppFrom(app.c_str(), &a, &cfg), nullptr);
  ASSERT_NE(a, nullptr);
  // The plot windows in their order (loading may add windows of its own).
  std::vector<Config*> windows;
  for (uint32_t i = 0; i < cfg->frontConfigs()->size(); ++i)
    if (auto* w = static_cast<Config*>(cfg->frontConfigs()->at(int(i))); w->is<CustomD2PlotVwCfg>()) windows.push_back(w);
  ASSERT_EQ(windows.size(), 6u);
  auto window = [&](int i) { return windows[size_t(i)]; };
  const struct {
    const char* path;
    const char* label;  // nullptr: no cell
  } expected[] = {
      {"APP/D_SUB/D_CUSTOM_PLOT_2", "Custom Plot 2 ["},
      {"APP/D_CUSTOM_PLOT_7", "Custom Plot 7 ["},
      {"APP/D_SUB/D_CUSTOM_PLOT_3", nullptr},
      {"APP/D_NONE/D_CUSTOM_PLOT_4", nullptr},
      {"APP/D_SUB/D_CUSTOM_PLOT_0", nullptr},
      {"APP/D_PV/D_CUSTOM_PLOT_5", nullptr},
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(expected[i].path);
    rt::Object* cell = a->perform(rt::sel<"lookupCell:">, expected[i].path).obj();
    EXPECT_EQ(window(i)->client(), cell);
    const std::string failed =
        std::string("\tCustomPlotFactory |-createCustomPlotDataCellUsingConfigObject: ") + expected[i].path + "| failed\n";
    if (!expected[i].label) {
      EXPECT_EQ(cell, nullptr);
      EXPECT_NE(log.text().find(failed), std::string::npos) << log.text();
      continue;
    }
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->isKindOf(CustomD2PlotDC::staticClass()));
    EXPECT_EQ(log.text().find(failed), std::string::npos);
    EXPECT_EQ(std::string(static_cast<DataCell*>(cell)->labelSTR()), expected[i].label + ini + "]");
    EXPECT_EQ(static_cast<DataCell*>(cell)->masterModel(), a);
  }
  // Only the cells the windows need are made: one each.
  auto* sub = static_cast<DataCell*>(a->perform(rt::sel<"lookupCell:">, "APP/D_SUB").obj());
  ASSERT_NE(sub, nullptr);
  int plots = 0;
  for (uint32_t i = 0; sub->children() && i < sub->children()->size(); ++i)
    plots += sub->children()->at(int(i))->isKindOf(CustomD2PlotDC::staticClass());
  EXPECT_EQ(plots, 1);
  EXPECT_NE(log.text().find("Exepected a number > 0 after last '_'"), std::string::npos);
  cfg->freeFrontConfigs();
  cfg->free();
  a->free();
}

// A custom plot made through the factory, shown in a profile plot window, saved with its
// application and loaded again: the window keeps the plot's file, the cell is made anew with the
// same name, and both the cell made and the cell made again process to an empty plot.
TEST(AppCustomPlots, AFactoryMadePlotSurvivesSaveAndLoad) {
  TempDir dir;
  const std::string app = dir / "custom.app";
  const std::string ini = dir / "Custom.ini";
  TempDir::write(ini, "[CustomPlotConfiguration]\nType=xy\n");
  auto processesEmpty = [](rt::Object* cell) {
    auto* plot = static_cast<CustomD2PlotDC*>(cell);
    plot->process();
    EXPECT_EQ(plot->dataValid(), 1);
    EXPECT_TRUE(plot->vectorCltn().empty());
  };
  {
    PlotsApp* made = rt::make<PlotsApp>();
    AppVwCfg* cfg = rt::make<AppVwCfg>();
    cfg->client(made);
    rt::Object* factory = rt::class_named("CustomPlotFactory")->perform(rt::sel<"masterModel:">, made).obj();
    rt::Object* cell =
        factory->perform(rt::sel<"createCustomPlotDataCellUsingConfigFile:index:">, ini.c_str(), 1).obj();
    ASSERT_NE(cell, nullptr);
    EXPECT_STREQ(factory->perform(rt::sel<"getErrorMessage">).obj()->perform(rt::sel<"str">).str(), "");
    factory->free();
    made->sub->addChild(static_cast<DataCell*>(cell));
    processesEmpty(cell);
    auto* w = Config::createInterfaceFor(static_cast<DataCell*>(cell)->configClass(), cell, cfg);
    ASSERT_TRUE(w && w->isKindOf(CustomD2PlotVwCfg::staticClass()));
    EXPECT_TRUE(w->isKindOf(D2PlotVwCfg::staticClass())) << "a profile plot window";
    EXPECT_STREQ(static_cast<CustomD2PlotVwCfg*>(w)->getConfigFilename()->str(), ini.c_str());
    cfg->addFrontConfig(static_cast<StdVwCfg*>(w));
    rt::CharString* m = saveAppTo(made, cfg, app.c_str());
    EXPECT_EQ(m, nullptr) << m->str();
    cfg->freeFrontConfigs();
    cfg->free();
    made->free();
  }
  App* a = nullptr;
  AppVwCfg* cfg = nullptr;
  CapturePrintf log;
  ASSERT_EQ(loadAppFrom(app.c_str(), &a, &cfg), nullptr);
  CustomD2PlotVwCfg* w = nullptr;
  for (uint32_t i = 0; i < cfg->frontConfigs()->size(); ++i)
    if (auto* c = static_cast<Config*>(cfg->frontConfigs()->at(int(i))); c->is<CustomD2PlotVwCfg>())
      w = static_cast<CustomD2PlotVwCfg*>(c);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->getConfigFilename(), nullptr);
  EXPECT_STREQ(w->getConfigFilename()->str(), ini.c_str());
  rt::Object* cell = a->perform(rt::sel<"lookupCell:">, "APP/D_SUB/D_CUSTOM_PLOT_1").obj();
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(cell->isKindOf(CustomD2PlotDC::staticClass()));
  EXPECT_EQ(w->client(), cell);
  EXPECT_STREQ(static_cast<CustomD2PlotDC*>(cell)->getConfigFilename()->str(), ini.c_str());
  EXPECT_EQ(std::string(static_cast<DataCell*>(cell)->labelSTR()), "Custom Plot 1 [" + ini + "]");
  processesEmpty(cell);
  cfg->freeFrontConfigs();
  cfg->free();
  a->free();
}

}  // namespace
