// "Create New" in the custom group of the multi-test map, chosen in the application window's menu
// of results: the group asks the user, through the custom result dialog, for a new result,
// numbers it after the ones it holds and lists it with the application's results; the window
// shows it, and the application's file keeps it with the window.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "app/app_cell_search.h"
#include "app/application_file.h"
#include "app/views/app_vw.h"
#include "app_build.h"
#include "cells/testref/ph_multi_tst_dc.h"
#include "model/startup/abort_check.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "support/temp_dir.h"
#include "toolkit/controls/menu.h"
#include "toolkit/dialogs/custom_cell_dialogs.h"
#include "toolkit/layers/layer.h"
#include "toolkit/modal_script.h"
#include "toolkit/controls/check_box.h"
#include "desktop/std_icon_vw.h"
#include "views/data_vw.h"
#include "views/plots/plot_vw.h"
#include "views/plots/plot_vw_cfg.h"
#include "plot_cells/plot_data_cells.h"
#include "views/std_vw.h"

namespace {

class CreateNew : public layertest::ModalScriptFixture {
 protected:
  void SetUp() override {
    ModalScriptFixture::SetUp();
    app = build("App");
    ASSERT_NE(app, nullptr);
    multi = PhMultiTstDC::make(nullptr, app, nullptr, nullptr, nullptr);
    app->addChild(multi);
    multi->dataSelector(rt::sel<"cnmatPtr">);
    app->datasets()->add(multi);
    cfg = rt::make<AppVwCfg>();
    cfg->client(app);
  }
  void TearDown() override {
    if (againCfg) {
      againCfg->freeFrontConfigs();
      againCfg->free();
    }
    if (again) again->free();
    if (plotCell) plotCell->free();
    cfg->freeFrontConfigs();
    cfg->free();
    app->free();
    userAbortFlag = 0;
    ModalScriptFixture::TearDown();
  }
  // The application saved to a file of its kind and loaded again, as again and againCfg.
  void saveAndLoad() {
    const std::string path = dir.path() + "/saved.app";
    rt::CharString* why = saveAppTo(app, cfg, path.c_str());
    ASSERT_EQ(why, nullptr) << why->str();
    why = loadAppFrom(path.c_str(), &again, &againCfg);
    ASSERT_EQ(why, nullptr) << why->str();
  }
  App* app = nullptr;
  PhMultiTstDC* multi = nullptr;
  AppVwCfg* cfg = nullptr;
  TempDir dir;
  App* again = nullptr;
  AppVwCfg* againCfg = nullptr;
  DataCell* plotCell = nullptr;
};

// The custom result dialog on the screen, once it is up.
CustomResultDialog* shown_dialog(Layer* root) {
  for (uint32_t i = 0; i < root->frontLayerCount(); ++i)
    if (Layer* l = root->frontLayerAtIndex(i); l->isKindOf(CustomResultDialog::staticClass()))
      return static_cast<CustomResultDialog*>(l);
  return nullptr;
}

TEST_F(CreateNew, ACustomResultJoinsItsGroupTheResultsAndTheWindowAndIsSavedWithIt) {
  DataCell* group = app_cells::find_data_cell(multi, "D_CUSTOM");
  ASSERT_NE(group, nullptr);
  DataCell* createNew = app_cells::find_data_cell(group, "D_CREATE_NEW");
  ASSERT_NE(createNew, nullptr);
  auto* entry = static_cast<Menu1*>(Menu::str(Menu1::staticClass(), "Create New"));
  entry->dataObject(createNew);
  // Escape: nothing is made.
  key(win::VK_ESCAPE);
  cfg->menuSelection(entry);
  EXPECT_EQ(app_cells::find_data_cell(group, "D_CUSTOM_RESULT_1"), nullptr);
  const uint32_t windows = cfg->frontConfigs() ? cfg->frontConfigs()->size() : 0;
  // A Boolean result (the dialog's first type, taken with Return), then a numeric one.
  key(win::VK_RETURN);
  cfg->menuSelection(entry);
  then([this] {
    CustomResultDialog* d = shown_dialog(root);
    ASSERT_NE(d, nullptr);
    clickNow(d->checkBox(fdlg::CustomBox::Numeric)->center());
  });
  key(win::VK_RETURN);
  cfg->menuSelection(entry);
  entry->free();
  DataCell* first = app_cells::find_data_cell(group, "D_CUSTOM_RESULT_1");
  DataCell* second = app_cells::find_data_cell(group, "D_CUSTOM_RESULT_2");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(app->resultsCltn()->contains(first)) << "a Boolean keeps no statistics";
  EXPECT_TRUE(app->resultsCltn()->contains(second)) << "a number keeps its statistics with the other results";
  ASSERT_NE(cfg->frontConfigs(), nullptr);
  ASSERT_EQ(cfg->frontConfigs()->size(), windows + 2) << "each new result shows in the window";
  EXPECT_EQ(static_cast<Config*>(cfg->frontConfigs()->at(int(windows + 1)))->client(), second);

  saveAndLoad();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_NE(againCfg->frontConfigs(), nullptr);
  bool found = false;
  for (uint32_t i = 0; i < againCfg->frontConfigs()->size(); ++i) {
    rt::Object* c = static_cast<Config*>(againCfg->frontConfigs()->at(int(i)))->client();
    found |= c && c->isKindOf(DataCell::staticClass()) &&
             std::string(static_cast<DataCell*>(c)->identSTR()) == "D_CUSTOM_RESULT_2" &&
             std::string(static_cast<DataCell*>(c)->labelSTR()) == "Numeric 2:";
  }
  EXPECT_TRUE(found) << "the file keeps the new result with its window";
}

// A window the user left as an icon is saved so, and comes back as its icon when the application
// window is built from the file: labelled and placed as it was, renamed with its configuration,
// and opening it makes the window of the saved configuration, a plot window with its plot set up.
TEST_F(CreateNew, AWindowSavedAsAnIconComesBackAsItsIconAndOpens) {
  auto* controls = static_cast<StdVwCfg*>(Config::createInterfaceFor(ParamVwCfg::staticClass(), app, cfg));
  cfg->newConfig(controls);
  controls->iconLabelSTR("Settings")->closePosition(pt_make(40, 50));
  controls->iconized(1);
  saveAndLoad();
  ASSERT_FALSE(HasFatalFailure());
  AppVw* window = AppVw::forApp(again, againCfg);
  window->attachTo(root);
  window->show();
  Layer* inside = window->applicationLayer();
  auto iconOf = [&](const rt::Class* kind) -> StdIconVw* {
    for (uint32_t i = 0; i < inside->frontLayerCount(); ++i)
      if (auto* l = inside->frontLayerAtIndex(i); l->isKindOf(StdIconVw::staticClass())) {
        auto* icon = static_cast<StdIconVw*>(l);
        if (icon->iconConfig() && icon->iconConfig()->isKindOf(kind)) return icon;
      }
    return nullptr;
  };
  StdIconVw* icon = iconOf(ParamVwCfg::staticClass());
  ASSERT_NE(icon, nullptr) << "the saved icon is built";
  auto* saved = static_cast<StdVwCfg*>(icon->iconConfig());
  EXPECT_STREQ(icon->str(), "Settings");
  EXPECT_EQ(icon->StringLayer::origin(), pt_make(40, 50));
  saved->iconLabelSTR("Knobs");
  EXPECT_STREQ(icon->str(), "Knobs") << "the icon follows its configuration's label";
  Layer* opened = icon->open();
  ASSERT_NE(opened, nullptr) << "the icon opens a window of its own configuration";
  ASSERT_TRUE(opened->isKindOf(StdVw::staticClass()));
  EXPECT_EQ(static_cast<StdVw*>(opened)->config(), saved);
  EXPECT_EQ(opened->backLayer(), inside);
  EXPECT_EQ(saved->iconized(), 0);
  // A plot's window configuration added as an icon: its window is a plot set up as any other.
  plotCell = FcPlotDC::masterModelUnits(nullptr, again, 0, nullptr, 0, nullptr);
  auto* plot = static_cast<StdVwCfg*>(Config::createInterfaceFor(plotCell->configClass(), plotCell, againCfg));
  plot->iconLabelSTR("Map")->closePosition(pt_make(160, 50));
  plot->iconized(1);
  againCfg->newConfig(plot);
  StdIconVw* plotIcon = iconOf(PlotVwCfg::staticClass());
  ASSERT_NE(plotIcon, nullptr);
  EXPECT_STREQ(plotIcon->str(), "Map");
  EXPECT_EQ(plotIcon->StringLayer::origin(), pt_make(160, 50));
  Layer* plotWindow = plotIcon->open();
  ASSERT_NE(plotWindow, nullptr);
  ASSERT_TRUE(plotWindow->isKindOf(PlotVw::staticClass()));
  EXPECT_NE(static_cast<PlotVw*>(plotWindow)->colorTable().entries, nullptr) << "the plot is set up";
  EXPECT_EQ(static_cast<StdVw*>(plotWindow)->iconView(), plotIcon);
  icon->free();
  plotIcon->free();
  window->removeFromBackLayer();
  window->free();
}

}  // namespace
