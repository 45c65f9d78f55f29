// The slider-finding ABS geometry application as the program opens it: its region model loads a
// model file of tools/region_model_fixtures.py, a bar of that generator is loaded as data, and
// the finder below the raw height map lists the generator's sliders left to right.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "cells/maps/region_cells.h"
#include "cells/slider/slider_all2_cell.h"
#include "results/numeric/num_dc.h"
#include "cells/slider/slider_find.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "units/no_value.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

std::string take(rt::CharString* m) {
  std::string s = m ? m->str() : "";
  if (m) m->free();
  return s;
}

TEST(MagHdApp2, ModelLoadsAndTheFinderListsTheBarsSliders) {
  resetStartupOptions();
  // The model parameter keeps the file name alone, and processing reads the model again from it:
  // the program runs in the model's directory.
  InTempDir here;
  const TempDir& dir = here.dir;
  std::istringstream listing(run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) +
                                       "/../../tools/region_model_fixtures.py " + dir.path()));
  std::vector<double> xs;
  bool inBar = false;
  for (std::string line; std::getline(listing, line);) {
    std::istringstream l(line);
    std::string word, name;
    l >> word;
    if (word == "bar") inBar = (l >> name, name == "bar3");
    if (word == "slider" && inBar) {
      double x;
      l >> x;
      xs.push_back(x);
    }
  }
  ASSERT_EQ(xs.size(), 3u);

  App* app = rt::class_named("MagHdApp2")->perform(rt::sel<"new">).as<App>();
  ASSERT_NE(app, nullptr);
  EXPECT_STREQ(app->labelSTR(), "ABS Geometry 2 Application");
  userAbortFlag = 0;
  auto* model = dynamic_cast<RegionModelDC*>(app->perform(rt::sel<"regionModelDC">).obj());
  ASSERT_NE(model, nullptr);
  auto* path = rt::make<rt::CharString>((dir / "solid.mdl").c_str());
  EXPECT_EQ(take(model->loadModelFrom(path, 1)), "");
  path->free();
  // The slider-finding application shows the ids by their display codes: 260 (cross bar) is 15.
  EXPECT_EQ(static_cast<datamat*>(model->regionMat2Ptr())->matrix[0], 15);
  ASSERT_EQ(take(app->loadDataFrom((dir / "bar3.dat").c_str())), "");
  auto* finder = dynamic_cast<MHSliderFindDC*>(app->lookupCell("APP/D_RAW_MAT/D_SLIDER_FIND"));
  if (!finder) {
    // Whatever the raw map's ident, the finder is the one child of that class.
    rt::OrdCltn* sets = app->datasets();
    for (uint32_t k = 0; sets && k < sets->size() && !finder; ++k)
      finder = dynamic_cast<MHSliderFindDC*>(sets->at(int(k)));
  }
  ASSERT_NE(finder, nullptr);
  EXPECT_STREQ(finder->labelSTR(), "Slider Find Map");
  static_cast<SelPC*>(finder->param("P_INITIAL_SAMPLING"))->selectionKey(2);
  static_cast<SelPC*>(finder->param("P_FINAL_SAMPLING"))->selectionKey(1);
  static_cast<SelPC*>(finder->param("P_ROTATION"))->selectionKey(2);
  static_cast<NumPC*>(finder->param("P_SEARCH_ANGLE"))->number(5);
  static_cast<NumPC*>(finder->param("P_MAX_N_SLIDERS"))->number(3);
  static_cast<NumPC*>(finder->param("P_SLIDER_SPACING"))->number(90 * 2e-6 * 1000);
  userAbortFlag = 0;
  finder->requestData();
  ASSERT_EQ(finder->dataValid(), 1) << app->errorMessageSTR();
  ASSERT_EQ(finder->foundSlidersCount(), 3);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(finder->sliders().items[k].x, xs[size_t(k)], 2);

  // The second analysis below the finder: slider 2, its regions against the model's heights
  // (rails 1000, pads 1300, etch 700, cavity -2000 counts, noise 5), edges trimmed. The bounds
  // allow for the region edges the finder's whole-pixel placement of the turned region map
  // leaves mixed with their neighbours (the noise alone would give well under 1 count).
  auto* all = dynamic_cast<MHSliderAll2DC*>(app->perform(rt::sel<"MHSliderAllDC">).obj());
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->parent(), static_cast<DataCell*>(finder));
  for (const char* ident : {"P_ABS_TRIM_COUNT", "P_CAVITY_TRIM_COUNT"})
    static_cast<NumPC*>(all->param(ident))->number(2);
  static_cast<NumPC*>(all->param("P_PAD_TRIM_COUNT"))->number(1);
  static_cast<NumPC*>(all->param("P_ETCH_TRIM_COUNT"))->number(1);
  static_cast<NumPC*>(all->param("P_SLIDER_INDEX"))->number(2);
  for (const char* ident : {"D_CAVITY_DEPTH", "D_LFT_PAD_HEIGHT", "D_CTR_PAD_HEIGHT", "D_RGT_ETCH_HEIGHT",
                            "D_PAD_HEIGHT", "D_ETCH_HEIGHT", "D_CROWN", "D_CAMBER", "D_TWIST_HEIGHT",
                            "D_FLATNESS", "D_CENTER_ABS_HEIGHT"})
    all->result(ident)->dataNeeded(1);
  userAbortFlag = 0;
  all->process();
  ASSERT_EQ(all->dataValid(), 1) << app->errorMessageSTR();
  EXPECT_NEAR(all->value("D_CENTER_X"), xs[1], 2);
  EXPECT_NEAR(all->value("D_CAVITY_DEPTH"), 3000, 45);
  EXPECT_NEAR(all->value("D_LFT_PAD_HEIGHT"), 300, 15);
  EXPECT_NEAR(all->value("D_CTR_PAD_HEIGHT"), 300, 15);
  EXPECT_NEAR(all->value("D_RGT_ETCH_HEIGHT"), -300, 5);
  EXPECT_NEAR(all->value("D_CENTER_ABS_HEIGHT"), 0, 5);
  EXPECT_NEAR(all->value("D_CROWN"), 0, 5);
  EXPECT_NEAR(all->value("D_CAMBER"), 0, 5);
  EXPECT_NEAR(all->value("D_TWIST_HEIGHT"), 0, 5);
  EXPECT_NEAR(all->value("D_FLATNESS"), 0, 20);
  EXPECT_EQ(all->value("D_LFT_ETCH_HEIGHT"), kNoValue) << "the model has no left etch";
  // Stepping clamps at the ends of the list.
  all->userNextSlider();
  EXPECT_EQ(static_cast<NumPC*>(all->param("P_SLIDER_INDEX"))->number(), 3);
  all->userNextSlider();
  EXPECT_EQ(static_cast<NumPC*>(all->param("P_SLIDER_INDEX"))->number(), 3);
  static_cast<NumPC*>(all->param("P_SLIDER_INDEX"))->number(7);
  all->userPrevSlider();
  EXPECT_EQ(static_cast<NumPC*>(all->param("P_SLIDER_INDEX"))->number(), 3) << "from beyond the list to its end";
  static_cast<NumPC*>(all->param("P_SLIDER_INDEX"))->number(1);
  all->userPrevSlider();
  EXPECT_EQ(static_cast<NumPC*>(all->param("P_SLIDER_INDEX"))->number(), 1);
  static_cast<NumPC*>(all->param("P_SLIDER_INDEX"))->number(4);
  userAbortFlag = 0;
  all->process();
  EXPECT_EQ(app->errorNum(), 664);
  userAbortFlag = 0;
  app->free();
}

}  // namespace
