// The bundled demonstration application end to end on a headless screen: loaded from cfg/ by
// the program's own loader, its window opened, its "Load Data" item pressed and the file dialog
// answered with the bundled sample's path. The surface map removes piston and tilt, as an
// interferometer's default settings do: its PV and rms then equal the figures the sample's script
// worked out with numpy for the residual of the least-squares plane (the rms about zero, which is
// that residual's mean), and their items' report texts show them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "app/app.h"
#include "demo_app_fixture.h"
#include "app/app_vw.h"
#include "app/application_file.h"
#include "app/file_manager.h"
#include "model/cells/cell_text.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "results/numeric/num_dc.h"
#include "support/temp_dir.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "toolkit/dialogs/file_dialog.h"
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

namespace {

constexpr int kNanometres = 22;  // unit code

// The figures tools/make_sample_data.py wrote beside the sample.
std::map<std::string, double> expected_figures() {
  std::map<std::string, double> out;
  std::ifstream in(TS_BUNDLED_CFG "/TiltedSphere.expected");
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
  rt::CharString* why = loadAppFrom(TS_BUNDLED_CFG "/Demo.app", &app_, &cfg_);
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
  // The demonstration has no lateral calibrator: its panel button shows eleven blanks.
  Layer* panel = find_kind(window_, "PanelButtonVw");
  ASSERT_NE(panel, nullptr) << "no panel button in the window";
  EXPECT_STREQ(static_cast<PanelButtonVw*>(panel)->textLayer()->str(), "           ");

  TypeThePath user;
  user.path = TS_BUNDLED_CFG "/TiltedSphere.dat";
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
}

// The bundled file is what its generator writes: regenerated, it is the same byte for byte.
TEST(DemoAppFile, IsWhatTheGeneratorWrites) {
  TempDir dir;
  const std::string made = dir / "Demo.app";
  ASSERT_EQ(std::system((std::string(TS_MAKE_DEMO_APP) + " " + made).c_str()), 0);
  EXPECT_TRUE(TempDir::read(made) == TempDir::read(TS_BUNDLED_CFG "/Demo.app"))
      << "cfg/Demo.app differs from what tools/make_demo_app writes: run it again";
}

}  // namespace
