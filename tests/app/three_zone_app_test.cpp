// The three-zone radius scale application without an instrument: what its buttons refuse, that it
// neither loads nor generates data, its "Surface Data" before any measurement, and that two open
// applications each reduce their own series.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/engine/app2.h"
#include "app_build.h"
#include "applications/interferometer/radius_three_zone_app.h"
#include "cells/figure/three_zone_surface_data.h"
#include "model/startup/abort_check.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "runtime/class.h"
#include "runtime/char_string.h"
#include "support/capture_printf.h"
#include "units/no_value.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

struct ThreeZone : testing::Test {
  void SetUp() override {
    resetStartupOptions();
    userAbortFlag = 0;
    app = dynamic_cast<RadSl3ZApp*>(build("RadSl3ZApp"));
    ASSERT_NE(app, nullptr);
  }
  void TearDown() override {
    if (app) app->free();
    userAbortFlag = 0;
    resetStartupOptions();
  }
  void press(const char* ident) {
    auto* b = dynamic_cast<ActPC*>(app->lookupCell((std::string("APP/") + ident).c_str()));
    ASSERT_NE(b, nullptr) << ident;
    userAbortFlag = 0;
    app->errorNum(0);
    b->press();
  }
  RadSl3ZApp* app = nullptr;
  CapturePrintf cap;
};

}  // namespace

// A zone before the cat's eye changes nothing; the cat's eye needs the interferometer; Measure
// needs a position; loading and generating are refused.
TEST_F(ThreeZone, ButtonsRefuseWhatTheyCannotDo) {
  EXPECT_STREQ(app->labelSTR(), "Three Zone Radius Scale Application");
  press("B_ZONE2");
  EXPECT_EQ(app->errorNum(), 0);
  EXPECT_EQ(app->measMode(), -1) << "a zone button before the cat's eye changes nothing";
  press("B_CATSEYE");
  EXPECT_EQ(app->errorNum(), 781);
  EXPECT_EQ(app->measMode(), -1);
  press("B_MEASURE");
  EXPECT_EQ(app->errorNum(), 721);
  EXPECT_EQ(userAbortFlag, 1);
  app->errorNum(0);
  app->loadData();
  EXPECT_EQ(app->errorNum(), 56);
  rt::CharString* said = app->loadDataFrom("/nowhere.dat");
  ASSERT_NE(said, nullptr);
  EXPECT_STREQ(said->str(), " This application cannot load data. ");
  said->free();
  userAbortFlag = 0;
  app->errorNum(0);
  app->generate();
  EXPECT_EQ(app->errorNum(), 54);
  EXPECT_EQ(userAbortFlag, 1);
}

// Before any measurement the surface data finds nothing and its radii have no value; "Trim:" only
// marks it stale.
TEST_F(ThreeZone, SurfaceDataBeforeAnyMeasurement) {
  auto* data = dynamic_cast<RadSl3ZDC*>(app->lookupCell("APP/D_RAD_SL_MAT"));
  ASSERT_NE(data, nullptr);
  data->process();
  EXPECT_EQ(data->dataValid(), 0);
  for (const char* ident : {"D_RAD_CURV1", "D_RAD_CURV2", "D_RAD_CURV3", "D_PWR"}) {
    auto* n = dynamic_cast<NumDC*>(app->lookupCell((std::string("APP/D_RAD_SL_MAT/") + ident).c_str()));
    ASSERT_NE(n, nullptr) << ident;
    n->process();
    EXPECT_EQ(n->dataValid(), 0) << ident;
  }
  data->process();
  ASSERT_EQ(data->dataStale(), 0);
  data->trimCell()->number(3);
  EXPECT_EQ(data->dataStale(), 1);
}

// What the data set's window and cells are set to show: the data window over the camera, whole
// numbers for "Trim:" (none below 0) and "Trimmed:", peak and valley places in pixels and heights in
// phase counts, and a filled plot that slices in one way only.
TEST_F(ThreeZone, SurfaceDataWindowUnitsAndPrecisions) {
  auto* data = dynamic_cast<RadSl3ZDC*>(app->lookupCell("APP/D_RAD_SL_MAT"));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->configClass(), rt::class_named("DataVwCfg"));
  EXPECT_EQ(data->worldCoordExtent(), app->cameraCoordExtent());
  EXPECT_EQ(data->trimCell()->minNumber(), 0.0);
  auto* trimmed = dynamic_cast<NumPC*>(app->lookupCell("APP/D_RAD_SL_MAT/A_TRIM_NUM"));
  ASSERT_NE(trimmed, nullptr);
  EXPECT_EQ(trimmed->defaultPrec(), 0);
  auto* pv = dynamic_cast<PvDC*>(app->lookupCell("APP/D_RAD_SL_MAT/D_PV_ATTR"));
  ASSERT_NE(pv, nullptr);
  EXPECT_EQ(pv->peakLocXNumDC()->internalUnits(), 101);
  EXPECT_EQ(pv->valleyLocYNumDC()->internalUnits(), 101);
  EXPECT_EQ(pv->pvNumDC()->internalUnits(), 102);
  auto* plot = dynamic_cast<FcPlotDC*>(app->lookupCell("APP/D_RAD_SL_MAT/D_FC_PLOT"));
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->sliceAbility(), 1);
}

// Two open applications keep their own reductions: a cat's eye reduced in one does not move the
// vertex the other's zones are measured from.
TEST_F(ThreeZone, EachApplicationReducesItsOwnSeries) {
  auto* other = dynamic_cast<RadSl3ZApp*>(build("RadSl3ZApp"));
  ASSERT_NE(other, nullptr);
  auto* d1 = dynamic_cast<NumPC*>(app->valueCellWithIdent("P_DIAMETER1"));
  auto* d1_other = dynamic_cast<NumPC*>(other->valueCellWithIdent("P_DIAMETER1"));
  ASSERT_TRUE(d1 && d1_other);
  d1->number(0.02);
  d1_other->number(0.02);
  app->zoneRecord(0) = {0.001, 0, kNoValue, 1};
  ASSERT_EQ(app->calc(), 0);
  other->zoneRecord(0) = {0.05, 0, kNoValue, 1};
  ASSERT_EQ(other->calc(), 0);
  app->zoneRecord(1) = {-0.2, 0, kNoValue, 1};
  ASSERT_EQ(app->calc(), 0);
  EXPECT_NEAR(app->zone(1).radius, 0.201, 1e-12) << "the slide from this application's own cat's eye";
  other->free();
}
