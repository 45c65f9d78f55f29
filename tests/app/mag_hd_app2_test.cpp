// The slider-finding ABS geometry application as the program opens it: its region model loads a
// model file of tools/region_model_fixtures.py, a bar of that generator is loaded as data, and
// the finder below the raw height map lists the generator's sliders left to right.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "cells/maps/region_cells.h"
#include "cells/slider/slider_all2_cell.h"
#include "results/numeric/num_dc.h"
#include "cells/slider/slider_find.h"
#include "instrument/acquisition/acq_parms.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "toolkit/choosers/file_dialog.h"
#include "views/params/bool_pc.h"
#include "views/params/str_pc.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "units/no_value.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace mag_hd_app2_test {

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
  {
    // The right rail of this slider raised by d: the ABS plane through both rails passes d/2
    // above the left rail and d/2 below the right one at the slider's middle, where the centre
    // pad lies. Measured against the right rail's plane the centre pad (300 above the rails)
    // comes out 300 - d; against the left rail's it would stay 300.
    constexpr int32_t d = 200;
    datamat slider;
    dm_init_data(&slider);
    shortmat* placed = nullptr;
    ASSERT_EQ(finder->extractSlider(1, &slider, nullptr, &placed, nullptr, nullptr), 0);
    dm_free_data(&slider);
    auto* bar = static_cast<datamat*>(finder->dataSource()->perform(rt::sel<"datamatPtr">).ptr());
    ASSERT_NE(bar, nullptr);
    const windowInfo& pw = placed->window;
    std::vector<int32_t> kept(bar->matrix, bar->matrix + bar->window.width * bar->window.height);
    for (int y = 0; y < pw.height; ++y)
      for (int x = 0; x < pw.width; ++x) {
        const int bx = pw.x + x - bar->window.x, by = pw.y + y - bar->window.y;
        if (bx < 0 || by < 0 || bx >= bar->window.width || by >= bar->window.height) continue;
        int32_t& v = bar->matrix[by * bar->window.width + bx];
        if ((placed->matrix[y * pw.width + x] & 144) == 144 && v < kNoDataMin) v += d;
      }
    all->process();
    ASSERT_EQ(all->dataValid(), 1) << app->errorMessageSTR();
    EXPECT_NEAR(all->value("D_CTR_PAD_HEIGHT"), 300 - d, 15);
    EXPECT_NEAR(all->value("D_LFT_PAD_HEIGHT"), 300, 15) << "the left pad against the left rail";
    std::copy(kept.begin(), kept.end(), bar->matrix);
    all->process();
    ASSERT_EQ(all->dataValid(), 1);
  }
  // Parameters make the analysis stale; its attribute does not.
  EXPECT_EQ(all->dataStale(), 0);
  static_cast<NumPC*>(all->attrib("A_SLIDER_INDEX"))->number(3);
  EXPECT_EQ(all->dataStale(), 0);
  static_cast<SelPC*>(all->param("P_SHOW"))->selectionKey(6);
  EXPECT_EQ(all->dataStale(), 1);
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

// "Load Model" opens the file dialog on the model the parameter names (not the type's default
// name), and the file picked there is loaded and becomes the parameter's text.
struct PickModel : fdlg::FileDialogUser {
  std::string offered, dir, name;
  fdlg::Answer run(fdlg::Session& s, uint32_t&) override {
    offered = s.nameText();
    s.selectFiles(dir, {name});
    return fdlg::Answer::Ok;
  }
  void message(const std::string&, const std::string&) override {}
  bool ask(const std::string&) override { return false; }
};

TEST(MagHdApp2, LoadModelButtonOffersTheParametersModel) {
  resetStartupOptions();
  InTempDir here;
  run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/region_model_fixtures.py " +
            here.dir.path());
  App* app = rt::class_named("MagHdApp2")->perform(rt::sel<"new">).as<App>();
  ASSERT_NE(app, nullptr);
  userAbortFlag = 0;
  auto* model = dynamic_cast<RegionModelDC*>(app->perform(rt::sel<"regionModelDC">).obj());
  ASSERT_NE(model, nullptr);
  static_cast<StrPC*>(model->modelFileParam())->string("upper.MDL");
  ActPC* button = nullptr;
  for (uint32_t k = 0; model->actuators() && k < model->actuators()->size(); ++k)
    if (auto* b = dynamic_cast<ActPC*>(model->actuators()->at(int(k))); b && std::string(b->identSTR()) == "B_LOAD_MODEL")
      button = b;
  ASSERT_NE(button, nullptr);
  const int32_t keep = startupSettings.useWindowsDialogs;
  startupSettings.useWindowsDialogs = 1;
  PickModel user;
  user.dir = here.dir.path();
  user.name = "solid.mdl";
  fdlg::setFileDialogUser(&user);
  button->press();
  fdlg::setFileDialogUser(nullptr);
  startupSettings.useWindowsDialogs = keep;
  EXPECT_EQ(user.offered, "upper.MDL");
  EXPECT_EQ(model->heightMatValid(), 1);
  EXPECT_STREQ(static_cast<StrPC*>(model->modelFileParam())->string(), "solid.mdl");
  userAbortFlag = 0;
  app->free();
}

}  // namespace

namespace {

// The application with solid.mdl loaded and bar3.dat found, run in the fixtures' directory.
struct BarApp {
  InTempDir here;
  App* app = nullptr;
  MHSliderFindDC* finder = nullptr;
  MHSliderAll2DC* all = nullptr;
  BarApp() {
    resetStartupOptions();
    run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/region_model_fixtures.py " +
              here.dir.path());
    app = rt::class_named("MagHdApp2")->perform(rt::sel<"new">).as<App>();
    userAbortFlag = 0;
    load("solid.mdl");
    EXPECT_EQ(take(app->loadDataFrom((here.dir / "bar3.dat").c_str())), "");
    all = dynamic_cast<MHSliderAll2DC*>(app->perform(rt::sel<"MHSliderAllDC">).obj());
    finder = all ? dynamic_cast<MHSliderFindDC*>(all->parent()) : nullptr;
    if (!finder) return;
    static_cast<SelPC*>(finder->param("P_INITIAL_SAMPLING"))->selectionKey(2);
    static_cast<SelPC*>(finder->param("P_FINAL_SAMPLING"))->selectionKey(1);
    static_cast<SelPC*>(finder->param("P_ROTATION"))->selectionKey(2);
    static_cast<NumPC*>(finder->param("P_SEARCH_ANGLE"))->number(5);
    static_cast<NumPC*>(finder->param("P_MAX_N_SLIDERS"))->number(3);
    static_cast<NumPC*>(finder->param("P_SLIDER_SPACING"))->number(90 * 2e-6 * 1000);
    for (const char* ident : {"P_ABS_TRIM_COUNT", "P_CAVITY_TRIM_COUNT"})
      static_cast<NumPC*>(all->param(ident))->number(2);
    static_cast<NumPC*>(all->param("P_PAD_TRIM_COUNT"))->number(1);
    static_cast<NumPC*>(all->param("P_ETCH_TRIM_COUNT"))->number(1);
  }
  ~BarApp() {
    if (app) app->free();
    userAbortFlag = 0;
  }
  void load(const char* model) {
    auto* m = static_cast<RegionModelDC*>(app->perform(rt::sel<"regionModelDC">).obj());
    auto* path = rt::make<rt::CharString>((here.dir / model).c_str());
    EXPECT_EQ(take(m->loadModelFrom(path, 1)), "");
    path->free();
    userAbortFlag = 0;
  }
  int32_t points(const datamat& m) {
    int32_t n = 0;
    for (int i = 0; i < m.window.width * m.window.height; ++i) n += m.matrix && m.matrix[i] != kNoData;
    return n;
  }
  void run() {
    userAbortFlag = 0;
    all->dataStale(1);
    all->requestData();
    ASSERT_EQ(all->dataValid(), 1) << app->errorMessageSTR();
  }
};

}  // namespace

// The number controls of the second slider analysis: sigma filters 0 to 100, nominal sizes 0 to 1
// metre, trim counts and the minimum area from 0 with no maximum, the slider index from 1.
TEST(MagHdApp2, TheNumberControlsLimits) {
  BarApp b;
  ASSERT_NE(b.all, nullptr);
  const struct {
    const char* ident;
    double lo, hi;
  } numbers[] = {{"P_ABS_SIGMA_FILTER", 0, 100},   {"P_ABS_CTR_SIGMA_FILTER", 0, 100}, {"P_CAVITY_SIGMA_FILTER", 0, 100},
                 {"P_ETCH_SIGMA_FILTER", 0, 100},  {"P_PAD_SIGMA_FILTER", 0, 100},     {"P_ABS_TRIM_COUNT", 0, kNoValue},
                 {"P_CAVITY_TRIM_COUNT", 0, kNoValue}, {"P_ETCH_TRIM_COUNT", 0, kNoValue}, {"P_PAD_TRIM_COUNT", 0, kNoValue},
                 {"P_MIN_AREA_PCT", 0, kNoValue},  {"P_NOMINAL_LENGTH", 0, 1},         {"P_NOMINAL_WIDTH", 0, 1},
                 {"P_SLIDER_INDEX", 1, kNoValue}};
  for (const auto& n : numbers) {
    auto* pc = static_cast<NumPC*>(b.all->param(n.ident));
    ASSERT_NE(pc, nullptr) << n.ident;
    EXPECT_EQ(pc->minNumber(), n.lo) << n.ident;
    EXPECT_EQ(pc->maxNumber(), n.hi) << n.ident;
  }
}

TEST(MagHdApp2, ShowKeysSavedAreasAndAMissingCentrePad) {
  BarApp b;
  ASSERT_NE(b.all, nullptr);
  ASSERT_NE(b.finder, nullptr);
  EXPECT_EQ(b.all->result("D_FOCUS_ERROR")->dataSource(), static_cast<rt::Object*>(b.all))
      << "the focus error reads the slider cell, not a stale group";
  for (const char* ident : {"D_CAVITY_DEPTH", "D_PAD_HEIGHT", "D_ETCH_HEIGHT", "D_CTR_PAD_HEIGHT"})
    b.all->result(ident)->dataNeeded(1);
  using R = MHSliderAll2DC;
  const struct {
    int32_t key;
    std::vector<R::Region> maps;
  } shows[] = {{2, {R::kLeftAbs}},
               {6, {R::kCavity}},
               {11, {R::kLeftPad, R::kRightPad, R::kCentrePad}},
               {1, {R::kLeftAbs, R::kRightAbs, R::kCentreAbs}},
               {3, {R::kRightAbs}},
               {4, {R::kCentreAbs}},
               {5, {R::kLeftAbs, R::kRightAbs, R::kCentreAbs, R::kLeftPad, R::kRightPad, R::kCentrePad}},
               {7, {R::kLeftEtch, R::kRightEtch, R::kCentreEtch}},
               {8, {R::kLeftEtch}},
               {9, {R::kRightEtch}},
               {10, {R::kCentreEtch}},
               {12, {R::kLeftPad}},
               {13, {R::kRightPad}},
               {14, {R::kCentrePad}},
               {0, {R::kLeftAbs, R::kRightAbs, R::kCentreAbs, R::kCavity, R::kLeftPad, R::kRightPad, R::kCentrePad,
                    R::kLeftEtch, R::kRightEtch, R::kCentreEtch}}};
  for (const auto& s : shows) {
    SCOPED_TRACE(s.key);
    static_cast<SelPC*>(b.all->param("P_SHOW"))->selectionKey(s.key);
    for (const char* ident : {"D_CAVITY_DEPTH", "D_PAD_HEIGHT", "D_ETCH_HEIGHT", "D_CTR_PAD_HEIGHT"})
      b.all->result(ident)->dataNeeded(1);
    b.run();
    int32_t want = 0;
    for (R::Region r : s.maps) want += b.points(*b.all->regionMat(r));
    EXPECT_EQ(b.points(*b.all->datamatPtr()), want);
    // The model has pads on the left and centre rails and an etch on the right one only: "Etch
    // Left", "Etch Center" and "Pad Right" show nothing.
    EXPECT_EQ(want > 0, s.key != 8 && s.key != 10 && s.key != 13);
  }
  // Show "All" has separate areas: area0 is the whole map, area1.. its parts, largest first, as
  // scipy's 4-connected labels of the map's valid points.
  EXPECT_EQ(b.all->saveEachData(), nullptr);
  const std::string py =
      "import sys, numpy as np, scipy.ndimage as nd; sys.path.insert(0, sys.argv[1]); import read_data_file as r\n"
      "whole, _ = r.read('area0.dat'); valid = whole < 0x7FFFFFF8\n"
      "lab, n = nd.label(valid); sizes = sorted(((lab == k).sum(), k) for k in range(1, n + 1))[::-1]\n"
      "bad = 0\n"
      "for i, (size, k) in enumerate(sizes):\n"
      "    part, _ = r.read('area%d.dat' % (i + 1)); pv = part < 0x7FFFFFF8\n"
      "    bad += int(pv.sum() != size)\n"
      "print(n, bad)\n";
  {
    FILE* f = std::fopen("check_areas.py", "w");
    ASSERT_NE(f, nullptr);
    std::fputs(py.c_str(), f);
    std::fclose(f);
  }
  std::istringstream out(run_shell("/usr/bin/python3 check_areas.py " + std::string(TS_TEST_DATA) + "/../../tools"));
  int parts = 0, bad = -1;
  ASSERT_TRUE(out >> parts >> bad);
  EXPECT_GE(parts, 3);
  EXPECT_EQ(bad, 0);
  // "Cavity" shown while no cavity result is needed: an empty map whose peak/valley is no value,
  // not the last slider's.
  ASSERT_NE(b.all->peakvalInfoPtr()->pv, kNoData);
  static_cast<SelPC*>(b.all->param("P_SHOW"))->selectionKey(6);
  b.all->result("D_CAVITY_DEPTH")->dataNeeded(0);
  b.run();
  EXPECT_EQ(b.points(*b.all->datamatPtr()), 0);
  EXPECT_EQ(b.all->peakvalInfoPtr()->pv, kNoData);
  EXPECT_EQ(b.all->peakvalInfoPtr()->npoints, 0);
  static_cast<SelPC*>(b.all->param("P_SHOW"))->selectionKey(0);
  // A model without a centre pad: no centre pad value after a slider that had one.
  ASSERT_NE(b.all->value("D_CTR_PAD_HEIGHT"), kNoValue);
  b.load("nocentre.mdl");
  EXPECT_EQ(b.finder->dataStale(), 1) << "a new model makes the search stale";
  b.all->result("D_CTR_PAD_HEIGHT")->dataNeeded(1);
  b.run();
  EXPECT_EQ(b.all->value("D_CTR_PAD_HEIGHT"), kNoValue);
  EXPECT_EQ(b.all->value("D_CTR_PAD_POINTS"), kNoValue);
  EXPECT_EQ(b.all->regionMat(R::kCentrePad)->matrix, nullptr);
}

// The focus error is half the scan length less the ABS plane's offset (about 0 once the slider is
// levelled on it); without a scan length there is none.
TEST(MagHdApp2, FocusErrorIsHalfTheScanLengthFromTheAbsPlane) {
  BarApp b;
  ASSERT_NE(b.all, nullptr);
  rt::Object* scan = b.app->attributeWithIdent("A_SCAN_LENGTH");
  ASSERT_NE(scan, nullptr);
  scan->perform(rt::sel<"number:inUnits:">, 40.0, int32_t(18));
  b.all->result("D_FOCUS_ERROR")->dataNeeded(1);
  b.run();
  ASSERT_EQ(b.all->dataValid(), 1) << b.app->errorMessageSTR();
  EXPECT_NEAR(b.all->value("D_FOCUS_ERROR"), 20, 0.05);
  scan->perform(rt::sel<"number:">, kNoValue);
  b.run();
  EXPECT_EQ(b.all->value("D_FOCUS_ERROR"), kNoValue);
}

// The bar holds three sliders: the last one is analysed, one past it fails with the finder's message,
// stops the rest of the analysis and leaves the cell invalid with no results of that run.
TEST(MagHdApp2, ASliderIndexPastTheFoundSlidersFails) {
  BarApp b;
  ASSERT_NE(b.all, nullptr);
  auto* index = static_cast<NumPC*>(b.all->param("P_SLIDER_INDEX"));
  index->number(3);
  b.run();
  ASSERT_NE(b.all->value("D_ABS_RMS"), kNoValue);
  ASSERT_NE(b.all->value("D_CORRELATION"), kNoValue);
  b.app->errorMessageSTR("");
  index->number(4);
  userAbortFlag = 0;
  b.all->dataStale(1);
  b.all->requestData();
  EXPECT_EQ(b.all->dataValid(), 0);
  EXPECT_EQ(b.app->errorNum(), 664);
  EXPECT_STREQ(b.app->errorMessageSTR(), " Invalid slider index. ");
  EXPECT_EQ(userAbortFlag, 1);
  for (const char* ident : {"D_ABS_RMS", "D_CORRELATION"})
    EXPECT_EQ(b.all->value(ident), kNoValue) << ident;
  userAbortFlag = 0;
}

// A slider the measurement's pre-connect extraction located is the finder's one slider: its place
// and score come from the acquisition record and no search runs; any analysis mode but Single
// Slider is refused; without the extraction the finder searches as before.
TEST(MagHdApp2, TheFinderTakesTheSliderThePreConnectExtractionLocated) {
  BarApp b;
  ASSERT_NE(b.finder, nullptr);
  auto& ap = *static_cast<acqParms*>(b.app->acqParmsPtr());
  auto* mode = static_cast<SelPC*>(b.finder->param("P_ANALYSIS_MODE"));
  auto find = [&] {
    userAbortFlag = 0;
    b.app->errorNum(0);
    b.finder->dataStale(1);
    b.finder->requestData();
  };
  mode->selectionKey(2);
  find();
  ASSERT_EQ(b.finder->dataValid(), 1) << b.app->errorMessageSTR();
  ASSERT_EQ(b.finder->foundSlidersCount(), 1);
  const foundSliderInfo searched = b.finder->sliders().items[0];

  ap.valid = 1;
  ap.connect_option = 5;
  ap.slider_found = 1;
  ap.slider_corr = 0.77;
  ap.slider_loc_x = searched.x + 1.5;
  ap.slider_loc_y = searched.y - 0.5;
  ap.slider_rot_ang = 1.25;
  find();
  ASSERT_EQ(b.finder->dataValid(), 1) << b.app->errorMessageSTR();
  ASSERT_EQ(b.finder->foundSlidersCount(), 1);
  const foundSliderInfo& got = b.finder->sliders().items[0];
  EXPECT_EQ(got.corr, 0.77);
  EXPECT_EQ(got.x, searched.x + 1.5);
  EXPECT_EQ(got.y, searched.y - 0.5);
  EXPECT_EQ(got.angle, 1.25);

  for (int32_t key : {1, 3}) {
    SCOPED_TRACE(key);
    mode->selectionKey(key);
    find();
    EXPECT_EQ(b.finder->dataValid(), 0);
    EXPECT_EQ(b.app->errorNum(), 1067);
  }
  // Without the extraction the record's place is not the finder's.
  ap.connect_option = 0;
  mode->selectionKey(3);
  find();
  ASSERT_EQ(b.finder->dataValid(), 1) << b.app->errorMessageSTR();
  EXPECT_EQ(b.finder->foundSlidersCount(), 3);
  userAbortFlag = 0;
}

}  // namespace mag_hd_app2_test
