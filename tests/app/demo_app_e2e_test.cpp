// The bundled demonstration application end to end on a headless screen: loaded from cfg/ by
// the program's own loader, its window opened, its "Load Data" item pressed and the file dialog
// answered with the bundled sample's path. The surface map removes piston and tilt, as an
// interferometer's default settings do: its PV and rms then equal the figures the sample's script
// worked out with numpy for the residual of the least-squares plane (the rms about zero, which is
// that residual's mean), and their items' report texts show them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "demo_app_fixture.h"
#include "app/views/app_vw.h"
#include "app/application_file.h"
#include "app/file_manager/file_manager.h"
#include "model/cells/cell_text.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "results/numeric/num_dc.h"
#include "results/unit_converters/units_mgr.h"
#include "views/params/sel_pc.h"
#include "views/plots/fc_plot_vw.h"
#include "views/plots/fc_plot_vw_cfg.h"
#include "toolkit/geometry/pt_pair.h"
#include "toolkit/layers/graphic_layer.h"
#include "plot_cells/plot_data_cells.h"
#include "support/temp_dir.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "toolkit/choosers/file_dialog.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/platform/gp_window.h"
#include "plots/gplatform_hooks.h"
#include "toolkit/layers/graphic_kernel.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_region.h"
#include "toolkit/platform/gp_palette.h"
#include "views/number/num_vw.h"
#include "views/panel_button_vw.h"
#include "test_data.h"

namespace demo_app_e2e_test {

namespace {

constexpr int kNanometres = 22;  // unit code

// The figures tools/make_sample_data.py wrote beside the sample.
std::map<std::string, double> expected_figures() {
  std::map<std::string, double> out;
  std::ifstream in(std::string(TS_BUNDLED_CFG) + "/TiltedSphere.expected");
  for (std::string line; std::getline(in, line);)
    if (size_t eq = line.find('='); eq != std::string::npos && line[0] != '#')
      out[line.substr(0, eq)] = std::atof(line.c_str() + eq + 1);
  return out;
}

// The file dialog's user: types the path into the name line and accepts it.
struct TypeThePath : fdlg::FileDialogUser {
  std::string path;
  int shown = 0;
  std::string said;
  fdlg::Answer run(fdlg::Session& s, uint32_t&) override {
    ++shown;
    s.typeName(path);
    return fdlg::Answer::Ok;
  }
  void message(const std::string&, const std::string& text) override { said += text; }
  bool ask(const std::string&) override { return false; }
};

// The first layer in the tree whose item or window shows the cell with the ident.
Layer* find_view(Layer* l, const std::string& ident, const char* className = nullptr) {
  if (l->respondsTo(rt::sel<"config">)) {
    rt::Object* cfg = l->perform(rt::sel<"config">).obj();
    rt::Object* cell = cfg && cfg->respondsTo(rt::sel<"client">) ? cfg->perform(rt::sel<"client">).obj() : nullptr;
    if (cell && cells::text_of(cell, "identSTR") == ident && (!className || l->isKindOf(rt::class_named(className))))
      return l;
  }
  for (uint32_t i = 0; i < l->frontLayerCount(); ++i)
    if (Layer* found = find_view(l->frontLayerAtIndex(i), ident, className)) return found;
  return nullptr;
}

Layer* find_kind(Layer* l, const char* className) {
  if (l->isKindOf(rt::class_named(className))) return l;
  for (uint32_t i = 0; i < l->frontLayerCount(); ++i)
    if (Layer* found = find_kind(l->frontLayerAtIndex(i), className)) return found;
  return nullptr;
}

using DemoApp = DemoAppFixture;

TEST_F(DemoApp, LoadDataShowsTheSamplesPeakToValleyAndRms) {
  const std::map<std::string, double> expect = expected_figures();
  ASSERT_EQ(expect.count("pv_plane_nm"), 1u);
  ASSERT_EQ(expect.count("rms_plane_nm"), 1u);
  rt::CharString* why = loadAppFrom((std::string(TS_BUNDLED_CFG) + "/Demo.app").c_str(), &app_, &cfg_);
  ASSERT_EQ(why, nullptr) << why->str();
  userAbortFlag = 0;
  app_->fileManager(files_ = rt::make<FileManager>());
  window_ = AppVw::forApp(app_, cfg_);
  window_->attachTo(root);
  window_->outsideOrigin(pt_make(0, 0));
  window_->show();
  cfg_->activateAll();  // as the desktop does when it opens the window

  Layer* button = find_view(window_, "B_LOAD_DATA");
  ASSERT_NE(button, nullptr) << "no Load Data item in the window";
  Layer* pv = find_view(window_, "D_PV");
  Layer* rms = find_view(window_, "D_RMS");
  ASSERT_NE(pv, nullptr);
  ASSERT_NE(rms, nullptr);
  ASSERT_NE(find_view(window_, "D_FC_PLOT", "FcPlotVw"), nullptr) << "no filled plot in the window";
  // The demonstration's interferometer calibrator has no aperture chosen on the simulated
  // instrument, and its panel button says so.
  Layer* panel = find_kind(window_, "PanelButtonVw");
  ASSERT_NE(panel, nullptr) << "no panel button in the window";
  EXPECT_STREQ(static_cast<PanelButtonVw*>(panel)->textLayer()->str(), "No Aperture");

  TypeThePath user;
  user.path = std::string(TS_BUNDLED_CFG) + "/TiltedSphere.dat";
  fdlg::setFileDialogUser(&user);
  pressAlong({pt_make(button->centerX(), button->centerY())});
  button->leftButtonDown();
  EXPECT_EQ(user.shown, 1);
  EXPECT_EQ(user.said, "");
  EXPECT_EQ(files_->lastMessage(), "");

  auto* pvCell = static_cast<NumDC*>(static_cast<NumVw*>(pv)->client());
  auto* rmsCell = static_cast<NumDC*>(static_cast<NumVw*>(rms)->client());
  // Six significant figures as the script wrote them; the map's counts are exact.
  EXPECT_NEAR(pvCell->numberInUnits(kNanometres), expect.at("pv_plane_nm"), 1e-5 * expect.at("pv_plane_nm"));
  EXPECT_NEAR(rmsCell->numberInUnits(kNanometres), expect.at("rms_plane_nm"), 1e-5 * expect.at("rms_plane_nm"));

  // The report texts carry the values in the items' units, rounded to their decimals.
  for (auto [item, nm] : {std::pair{static_cast<NumVw*>(pv), expect.at("pv_plane_nm")},
                          std::pair{static_cast<NumVw*>(rms), expect.at("rms_plane_nm")}}) {
    const std::string text = item->asText(3);
    SCOPED_TRACE(text);
    const size_t digit = text.find_first_of("0123456789");
    ASSERT_NE(digit, std::string::npos);
    char* end = nullptr;
    const double shown = std::strtod(text.c_str() + digit, &end);
    const std::string after(end);
    const std::string units = after.substr(after.find_first_not_of(' '));
    // Waves are those of the output wavelength, the sample's 632.8 nm.
    const double scale = units.rfind("nm", 0) == 0                                        ? 1
                         : units.rfind("um", 0) == 0 || units.rfind("\xB5m", 0) == 0 ? 1e-3
                         : units.rfind("wave", 0) == 0                                   ? 1 / 632.8
                                                                                         : 0;
    ASSERT_NE(scale, 0) << "units not known to the test";
    const std::string number = text.substr(digit, size_t(end - (text.c_str() + digit)));
    const size_t dot = number.find('.');
    const int decimals = dot == std::string::npos ? 0 : int(number.size() - dot - 1);
    EXPECT_NEAR(shown, nm * scale, 0.5 * std::pow(10.0, -decimals) + 1e-12);
  }

  // A slice across the middle of the picture, as a line dragged over it leaves: the profile
  // window's plot shows the map's heights along it.
  auto* map = static_cast<FcPlotVw*>(find_view(window_, "D_FC_PLOT", "FcPlotVw"));
  Layer* profile = find_view(window_, "D_SLC_PLOT");
  ASSERT_NE(profile, nullptr) << "no profile plot in the window";
  auto* curve = static_cast<D2PlotDC*>(profile->perform(rt::sel<"config">).obj()->perform(rt::sel<"client">).obj());
  EXPECT_TRUE(curve->vectorCltn().empty() || curve->vectorCltn()[0].count == 0) << "no profile before a slice";
  const PT e = map->plotLayer()->extent();
  auto* defs = rt::make<rt::OrdCltn>();
  defs->add(PtPair::newPt1Pt2(PtPair::staticClass(), pt_make(0, int16_t(pt_y(e) / 2)),
                              pt_make(int16_t(pt_x(e) - 1), int16_t(pt_y(e) / 2))));
  static_cast<FcPlotVwCfg*>(map->perform(rt::sel<"config">).obj())->sliceDefs(defs);
  defs->freeContents()->free();
  map->draw();
  map->updateSliceDataCell(1);
  ASSERT_EQ(curve->vectorCltn().size(), 1u);
  const flt_pnt2_ary& points = curve->vectorCltn()[0];
  int valid = 0;
  float lo = D2PlotDC::kNoValue, hi = -D2PlotDC::kNoValue;
  for (int32_t i = 0; i < points.count; ++i)
    if (points.items[i].y != D2PlotDC::kNoValue) ++valid, lo = std::min(lo, points.items[i].y), hi = std::max(hi, points.items[i].y);
  EXPECT_GT(valid, 50) << "points along the slice";
  EXPECT_GT(hi, lo) << "the sphere's rings along the slice";
}

// The units managers of every window of a layout (the plots keep one per axis).
std::vector<UnitsMgr*> units_managers(Config* c) {
  std::vector<UnitsMgr*> out;
  for (const char* op : {"xUnitsMgr", "yUnitsMgr", "xyUnitsMgr", "zUnitsMgr"})
    if (c->respondsTo(rt::intern(op)))
      if (rt::Object* m = c->perform(rt::intern(op)).obj()) out.push_back(static_cast<UnitsMgr*>(m));
  for (uint32_t i = 0; c->frontConfigs() && i < c->frontConfigs()->size(); ++i)
    for (UnitsMgr* m : units_managers(static_cast<Config*>(c->frontConfigs()->at(int(i))))) out.push_back(m);
  return out;
}

// Saved and loaded again, the demonstration (two plots, whose units managers follow the same
// unit-system cells of the application) loads, and every manager follows the cells of the
// application the loader built, not copies from the file; a second save writes the same bytes.
TEST_F(DemoApp, ARoundTripLoadsAndTheUnitsFollowTheNewApplication) {
  TempDir dir;
  const std::string made = dir / "Made.app", again = dir / "Again.app";
  ASSERT_EQ(std::system((std::string(TS_MAKE_DEMO_APP) + " " + made).c_str()), 0);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "the generator's file" : "the file saved from it");
    rt::CharString* why = loadAppFrom((round == 0 ? made : again).c_str(), &app_, &cfg_);
    ASSERT_EQ(why, nullptr) << why->str();
    userAbortFlag = 0;
    window_ = AppVw::forApp(app_, cfg_);
    window_->attachTo(root);
    window_->show();
    cfg_->activateAll();
    ASSERT_NE(find_view(window_, "D_FC_PLOT", "FcPlotVw"), nullptr) << "no filled plot";
    ASSERT_NE(find_view(window_, "D_SLC_PLOT"), nullptr) << "no profile plot";
    auto* lateral = static_cast<SelPC*>(app_->perform(rt::sel<"masterLateralUnitSystemPC">).obj());
    auto* height = static_cast<SelPC*>(app_->perform(rt::sel<"masterHeightUnitSystemPC">).obj());
    ASSERT_NE(lateral, nullptr);
    ASSERT_NE(height, nullptr);
    const std::vector<UnitsMgr*> managers = units_managers(cfg_);
    ASSERT_GE(managers.size(), 4u) << "two managers for each plot";
    for (UnitsMgr* m : managers) EXPECT_TRUE(m->masterCell() == lateral || m->masterCell() == height) << m->name();
    // The English system on both cells: every manager shows it.
    const int32_t lateralKey = lateral->selectionKey(), heightKey = height->selectionKey();
    lateral->selectionKey(1);
    height->selectionKey(1);
    for (UnitsMgr* m : managers) EXPECT_EQ(m->unitSystem(), 1) << m->name();
    lateral->selectionKey(lateralKey);
    height->selectionKey(heightKey);
    if (round == 0) {
      why = saveAppTo(app_, cfg_, again.c_str());
      ASSERT_EQ(why, nullptr) << why->str();
      const std::string first = TempDir::read(again);
      why = saveAppTo(app_, cfg_, again.c_str());
      ASSERT_EQ(why, nullptr) << why->str();
      EXPECT_TRUE(TempDir::read(again) == first) << "a second save of the loaded layout changes the file";
    }
    closeApp();
  }
}

// Every configuration of the layout bound to one of the application's unit-system cells.
void unit_bindings(Config* c, std::vector<std::pair<Config*, rt::Sel>>& out) {
  if (c->isKindOf(rt::class_named("UNumVwCfg"))) out.emplace_back(c, rt::sel<"masterUnitSystemPC">);
  if (c->isKindOf(rt::class_named("PanelButtonVwCfg"))) out.emplace_back(c, rt::sel<"linearUnitSystemPC">);
  for (uint32_t i = 0; c->frontConfigs() && i < c->frontConfigs()->size(); ++i)
    unit_bindings(static_cast<Config*>(c->frontConfigs()->at(int(i))), out);
}

// The demonstration's result items and panel button follow the application's unit-system cells
// without a share of them: opening the window leaves the cells the share counts the application
// gave them, and closing it frees them with the application.
TEST_F(DemoApp, TheUnitItemsFollowTheApplicationsCellsWithoutOwningThem) {
  rt::CharString* why = loadAppFrom((std::string(TS_BUNDLED_CFG) + "/Demo.app").c_str(), &app_, &cfg_);
  ASSERT_EQ(why, nullptr) << why->str();
  userAbortFlag = 0;
  struct Cell {
    rt::Watch<rt::Object> cell;
    uint32_t shares;
  };
  std::vector<Cell> cells;
  for (const char* op : {"masterLinearUnitSystemPC", "masterLateralUnitSystemPC", "masterHeightUnitSystemPC"})
    if (rt::Object* cell = app_->perform(rt::intern(op)).obj()) cells.push_back({cell, cell->shareCount()});
  ASSERT_EQ(cells.size(), 3u);
  window_ = AppVw::forApp(app_, cfg_);
  window_->attachTo(root);
  window_->show();
  cfg_->activateAll();
  std::vector<std::pair<Config*, rt::Sel>> bound;
  unit_bindings(cfg_, bound);
  int items = 0, buttons = 0;
  for (auto& [c, op] : bound) {
    rt::Object* cell = c->perform(op).obj();
    EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), [&](const Cell& k) { return k.cell == cell; }))
        << c->name() << " follows no unit-system cell of the application";
    ++(c->isKindOf(rt::class_named("PanelButtonVwCfg")) ? buttons : items);
  }
  EXPECT_GE(items, 2) << "the PV and rms items";
  EXPECT_EQ(buttons, 1);
  for (const Cell& k : cells) EXPECT_EQ(k.cell->shareCount(), k.shares) << k.cell->name();
  // Closed as the desktop closes it: the window, its layout, then the application.
  closeApp();
  for (const Cell& k : cells) EXPECT_EQ(k.cell.get(), nullptr) << "freed with the application";
}

// Every bundled application, and the files its generator writes beside it, is what
// tools/make_demo_app writes: regenerated, each is the same byte for byte.
TEST(DemoAppFile, EveryBundledApplicationIsWhatTheGeneratorWrites) {
  struct Bundled {
    const char* file;  // under cfg/
    const char* option;
    std::vector<const char*> beside;
  };
  const Bundled rows[] = {{"Demo.app", "", {}},
                          {"profiler/Profiler.app", " --profiler", {"objs6b.master", "objs6b.dflt", "Step.mas"}},
                          {"Peralux.app", " --peralux", {}},
                          {"DiskFlatness.app", " --disk-flatness", {}},
                          {"Asphere.app", " --asphere", {}},
                          {"profiler/AdvancedTexture.app", " --advanced-texture", {}}};
  for (const Bundled& b : rows) {
    SCOPED_TRACE(b.file);
    TempDir dir;
    const std::string file = b.file, name = file.substr(file.rfind('/') + 1);
    const std::string folder = std::string(TS_BUNDLED_CFG) + "/" + file.substr(0, file.size() - name.size());
    ASSERT_EQ(std::system((std::string(TS_MAKE_DEMO_APP) + " " + (dir / name) + b.option).c_str()), 0);
    std::vector<const char*> made = b.beside;
    made.insert(made.begin(), name.c_str());
    for (const char* m : made)
      EXPECT_TRUE(TempDir::read(dir / m) == TempDir::read(folder + m))
          << "cfg/" << folder.substr(std::string(TS_BUNDLED_CFG).size() + 1) << m
          << " differs from what tools/make_demo_app" << b.option << " writes: run it again";
  }
}

// And the wavelength-tuning interferometer's applications, its three procedures among them.
TEST(DemoAppFile, TheTuningInterferometersAreWhatTheGeneratorWrites) {
  TempDir dir;
  for (const auto& [kind, name] :
       {std::pair{"two-surface", "TwoSurface.app"}, std::pair{"window", "Window.app"},
        std::pair{"homogeneity", "Homogeneity.app"}, std::pair{"two-sphere", "TwoSphere.app"},
        std::pair{"three-flat", "ThreeFlat.app"}, std::pair{"polished-homogeneity", "PolishedHomogeneity.app"}}) {
    ASSERT_EQ(std::system((std::string(TS_MAKE_DEMO_APP) + " " + (dir / name) + " --tuning " + kind + " 2>/dev/null").c_str()), 0)
        << kind;
    // The plate's applications go with the plate's configuration as well.
    const bool plates = std::string(kind) == "window" || std::string(kind) == "homogeneity";
    for (const std::string folder : {"kvl", "kvl_plate"}) {
      if (folder == "kvl_plate" && !plates) continue;
      EXPECT_TRUE(TempDir::read(dir / name) == TempDir::read(std::string(TS_BUNDLED_CFG) + "/" + folder + "/" + name))
          << "cfg/" << folder << "/" << name << " differs from what tools/make_demo_app --tuning " << kind
          << " writes: run it again";
    }
  }
}

}  // namespace

}  // namespace demo_app_e2e_test
