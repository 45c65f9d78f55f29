// The slice plot window's configuration: a units manager per axis of its 2-D plot cell, chosen
// by the cell's converters, kept through the archive and engaged after its client.
#include <gtest/gtest.h>

#include <string>

#include "plot_cells/plot_data_cells.h"
#include "results/stub_cells.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/units_mgr.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/class.h"
#include "support/rt_errors.h"
#include "views/plots/slc_plot_vw_cfg.h"

namespace slc_plot_vw_cfg_test {
namespace {

struct SlicePlotCfg : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  StubApp* app = rt::make<StubApp>();
  Config* master = nullptr;
  rt::Object* lateral = rt::make<LnUnCvtr>();
  SlicePlotCfg() {
    app->linear_ = rt::make<StubSelection>();
    master = Config::createInterfaceFor(Config::staticClass(), app, nullptr);
  }
  ~SlicePlotCfg() override {
    master->free();
    lateral->free();
    app->free();
  }
  // A cell with lateral units on x, and on y too unless told otherwise.
  D2PlotDC* cell(bool yUnits) {
    return D2PlotDC::masterModelUnits(nullptr, app, 22, lateral, yUnits ? 22 : 0, yUnits ? lateral : nullptr);
  }
  SlcPlotVwCfg* configFor(D2PlotDC* c) {
    return static_cast<SlcPlotVwCfg*>(Config::createInterfaceFor(SlcPlotVwCfg::staticClass(), c, master));
  }
  int32_t shown(rt::Object* m) const { return static_cast<UnitsMgr*>(m)->currentUnits(); }
};

TEST_F(SlicePlotCfg, ManagersPerAxisFromTheCellsConverters) {
  D2PlotDC* c = cell(false);
  SlcPlotVwCfg* cfg = configFor(c);
  ASSERT_NE(cfg->xUnitsMgr(), nullptr);
  EXPECT_STREQ(cfg->xUnitsMgr()->isA()->name(), "LnUnitsMgr");
  EXPECT_EQ(cfg->yUnitsMgr(), nullptr);
  // The master system is metric: the application's metric default, 22.
  EXPECT_EQ(std::string(cfg->xUnitsNameSTR()), "Nanometers");
  EXPECT_EQ(std::string(cfg->xUnitsAbbrevSTR()), "nm");
  EXPECT_STREQ(cfg->yUnitsNameSTR(), "");
  EXPECT_STREQ(cfg->yUnitsAbbrevSTR(), "");
  {
    RtErrors errors;
    EXPECT_EQ(cfg->normalViewClass(), nullptr);
    EXPECT_NE(errors.last().find("Should have implemented the |normalViewClass| method."), std::string::npos)
        << errors.last();
  }
  // A copy has managers of its own showing the same units.
  static_cast<UnitsMgr*>(cfg->xUnitsMgr())->currentUnits(19);
  auto* copy = static_cast<SlcPlotVwCfg*>(cfg->copy());
  ASSERT_NE(copy->xUnitsMgr(), nullptr);
  EXPECT_NE(copy->xUnitsMgr(), cfg->xUnitsMgr());
  EXPECT_EQ(shown(copy->xUnitsMgr()), 19);
  copy->free();
  cfg->free();
  c->free();
}

TEST_F(SlicePlotCfg, ArchivedWithBothManagersAndEngagedAfterTheClient) {
  D2PlotDC* c = cell(true);
  SlcPlotVwCfg* cfg = configFor(c);
  static_cast<UnitsMgr*>(cfg->xUnitsMgr())->currentUnits(19);
  app->linear_->selectionKey(1);  // English: both managers follow
  EXPECT_EQ(shown(cfg->xUnitsMgr()), 16);
  EXPECT_EQ(shown(cfg->yUnitsMgr()), 16);
  app->linear_->selectionKey(2);
  ASSERT_EQ(shown(cfg->xUnitsMgr()), 19);
  cfg->disengageClients();
  rt::AsciiFiler writer;
  const std::string text = writer.archiveText(cfg);
  rt::AsciiFiler reader;
  auto* back = static_cast<SlcPlotVwCfg*>(reader.readBytes(text));
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(back->isKindOf(SlcPlotVwCfg::staticClass()));
  ASSERT_NE(back->xUnitsMgr(), nullptr);
  ASSERT_NE(back->yUnitsMgr(), nullptr);
  EXPECT_STREQ(back->yUnitsMgr()->isA()->name(), "LnUnitsMgr");
  EXPECT_EQ(shown(back->xUnitsMgr()), 19) << "the chosen unit kept";
  EXPECT_EQ(shown(back->yUnitsMgr()), 22);
  rt::AsciiFiler again;
  EXPECT_EQ(again.archiveText(back), text) << "field order kept";
  // The managers come back without the application's cell, which the file does not hold.
  EXPECT_EQ(static_cast<UnitsMgr*>(back->xUnitsMgr())->masterCell(), nullptr);
  EXPECT_EQ(static_cast<UnitsMgr*>(back->yUnitsMgr())->masterCell(), nullptr);
  // Without its client the configuration engages nothing: the managers stay as read.
  EXPECT_EQ(back->engageClients(), 0);
  EXPECT_EQ(shown(back->xUnitsMgr()), 19);
  // With its client and the master configuration of the application it now serves, the client
  // first and then both managers, linked to that application's cell: they follow it.
  Config* readMaster = back->masterConfig();  // the test's master, written with its stub application
  back->masterConfig(master);
  back->client(c);
  EXPECT_EQ(back->engageClients(), 1);
  EXPECT_EQ(static_cast<UnitsMgr*>(back->xUnitsMgr())->masterCell(), app->linear_);
  app->linear_->selectionKey(1);
  EXPECT_EQ(shown(back->xUnitsMgr()), 16);
  EXPECT_EQ(shown(back->yUnitsMgr()), 16);
  app->linear_->selectionKey(2);
  EXPECT_EQ(shown(back->xUnitsMgr()), 19);
  back->free();
  readMaster->free();
  cfg->free();
  c->free();
}

}  // namespace
}  // namespace slc_plot_vw_cfg_test
