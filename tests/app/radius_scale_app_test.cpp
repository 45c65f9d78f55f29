// The radius scale application's own cells and operations without an instrument: the data-set
// menu of its two groups and the DMI test, the slide positions forgotten with a new nominal
// radius, the attributes recorded from an acquisition, and the refusal to load or generate data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/engine/app2.h"
#include "app_build.h"
#include "applications/interferometer/radius_scale_app.h"
#include "core/sys_info.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/motion/motion.h"
#include "model/startup/abort_check.h"
#include "runtime/char_string.h"
#include "runtime/ord_cltn.h"
#include "support/capture_printf.h"
#include "toolkit/controls/menu.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

struct RadiusScale : testing::Test {
  void SetUp() override {
    resetStartupOptions();
    userAbortFlag = 0;
    app = dynamic_cast<RadSlApp*>(build("RadSlApp"));
    ASSERT_NE(app, nullptr);
  }
  void TearDown() override {
    if (app) app->free();
    userAbortFlag = 0;
    resetStartupOptions();
  }
  NumPC* number(const char* ident) { return dynamic_cast<NumPC*>(app->valueCellWithIdent(ident)); }
  RadSlApp* app = nullptr;
  CapturePrintf cap;
};

}  // namespace

// "Intensity" and "Surface" hold a map and a profile each; "DMI Test" opens its cell at the top.
TEST_F(RadiusScale, DataSetMenuHasTwoGroupsAndTheDmiTest) {
  EXPECT_STREQ(app->labelSTR(), "Radius Scale Application");
  auto* menus = app->perform(rt::sel<"dataSetMenuCltnWithSelector:receiver:">, rt::sel<"menuSelection:">, app)
                    .as<rt::OrdCltn>();
  ASSERT_NE(menus, nullptr);
  ASSERT_EQ(menus->size(), 3u);
  const struct {
    const char* label;
    std::vector<std::pair<std::string, std::string>> entries;  // entry, the cell's label; none: a leaf
  } want[] = {{"Intensity", {{"Map", "Intensity Map"}, {"Profile", "Intensity Profile"}}},
              {"Surface", {{"Map", "Surface Map"}, {"Profile", "Surface Profile"}}},
              {"DMI Test", {}}};
  for (uint32_t i = 0; i < 3; ++i) {
    auto* top = static_cast<Menu1*>(menus->at(int(i)));
    EXPECT_STREQ(top->str(), want[i].label);
    if (want[i].entries.empty()) {
      auto* cell = dynamic_cast<DataCell*>(top->dataObject());
      ASSERT_NE(cell, nullptr);
      EXPECT_STREQ(cell->labelSTR(), "DMI Test");
      EXPECT_EQ(top->receiver(), app);
      continue;
    }
    rt::OrdCltn* kids = top->children();
    ASSERT_NE(kids, nullptr);
    ASSERT_EQ(kids->size(), want[i].entries.size());
    for (uint32_t k = 0; k < kids->size(); ++k) {
      auto* e = static_cast<Menu1*>(kids->at(int(k)));
      EXPECT_EQ(e->str(), want[i].entries[k].first);
      auto* cell = dynamic_cast<DataCell*>(e->dataObject());
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->labelSTR(), want[i].entries[k].second);
    }
  }
  menus->freeContents();
  menus->free();
}

// A new nominal radius forgets both slide positions; other settings keep them.
TEST_F(RadiusScale, NewNominalRadiusForgetsTheSlidePositions) {
  NumPC *catseye = number("P_CATSEYE_POS"), *confocal = number("P_CONFOCAL_POS"), *radius = number("P_NOM_RAD_CURV");
  ASSERT_TRUE(catseye && confocal && radius);
  EXPECT_EQ(catseye->dataValid(), 0) << "no position before any measurement";
  catseye->number(0.012);
  confocal->number(-0.088);
  number("P_PART_DIAMETER")->number(0.05);
  EXPECT_EQ(catseye->dataValid() + confocal->dataValid(), 2);
  radius->number(0.1);
  EXPECT_EQ(catseye->dataValid(), 0);
  EXPECT_EQ(confocal->dataValid(), 0);
}

// The attributes of an acquisition come from what it recorded and the auto-null choices.
TEST_F(RadiusScale, AttributesRecordTheAcquisitionsSettings) {
  auto* at_catseye = dynamic_cast<BoolPC*>(app->valueCellWithIdent("P_AUTO_NULL_AT_CATSEYE"));
  ASSERT_NE(at_catseye, nullptr);
  EXPECT_EQ(at_catseye->state(), 1);
  at_catseye->state(0);
  app->setAppSpecificAttrCells();
  auto* shown = dynamic_cast<BoolPC*>(app->valueCellWithIdent("A_AUTO_NULL_AT_CATSEYE"));
  auto* confocal = dynamic_cast<BoolPC*>(app->valueCellWithIdent("A_AUTO_NULL_AT_CONFOCAL"));
  ASSERT_TRUE(shown && confocal);
  EXPECT_EQ(shown->state(), 0);
  EXPECT_EQ(confocal->state(), 1);
  auto* motion = dynamic_cast<SelPC*>(app->valueCellWithIdent("A_SLIDE_MOTION"));
  ASSERT_NE(motion, nullptr);
  EXPECT_EQ(motion->selectionKey(), 0) << "no acquisition yet: no slide motion";
}

TEST_F(RadiusScale, NeitherLoadsNorGeneratesData) {
  app->errorNum(0);
  app->loadData();
  EXPECT_EQ(app->errorNum(), 56);
  rt::CharString* said = app->loadDataFrom("/any/file.dat");
  ASSERT_NE(said, nullptr);
  EXPECT_STREQ(said->str(), " This application cannot load data. ");
  said->free();
  app->errorNum(0);
  app->generate();
  EXPECT_EQ(app->errorNum(), 54);
  EXPECT_EQ(userAbortFlag, 1);
}

// The checks before anything moves: the f-number, and for the automatic
// slide a motion controller with a focus axis; each answers its message and nothing else.
TEST_F(RadiusScale, SlideAcquisitionRefusesBeforeMoving) {
  struct Case {
    double fNumber, diameter;
    int32_t motion;
    bool controller;
    int32_t want;
  } const cases[] = {{0, 0.1, 1, false, 1129},  {0.4, 0.1, 1, false, 1128},  {0.49, 0.1, 1, false, 1128},
                     {0.5, 0.1, 2, false, 166}, {0.5, 0.1, 3, true, 167}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "f/" << c.fNumber << " motion " << c.motion);
    number("P_TS_F_NUMBER")->number(c.fNumber);
    number("P_PART_DIAMETER")->number(c.diameter);
    dynamic_cast<SelPC*>(app->valueCellWithIdent("P_SETUP_TYPE"))->selectionKey(2);
    dynamic_cast<SelPC*>(app->valueCellWithIdent("P_SLIDE_MOTION"))->selectionKey(c.motion);
    mcInfo mc{};
    mc.z_axis = kMcAxes;  // no focus axis
    sysInfo si{};
    si.motionCtrlInfo = c.controller ? &mc : nullptr;
    windowInfo w{0, 0, 64, 64};
    acParms ac{};
    int32_t uiErr = -7;
    EXPECT_FALSE(app->acquirePhase(&si, &w, &w, &ac, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, &uiErr));
    EXPECT_EQ(uiErr, c.want);
    EXPECT_EQ(app->slideDistance(), 0);
  }
}
