// Print > File from the windows of the bundled demonstration application, as a user works it on a
// headless screen: the window's print panel set to File and a format, Print pressed, the file
// dialog answered with a path. The file is then there and an outside reader opens it: PIL for
// the pictures (of the window's size), Python's csv and numpy for the data and text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "demo_app_fixture.h"
#include "app/views/app_vw.h"
#include "app/application_file.h"
#include "app/file_manager/file_manager.h"
#include "model/cells/cell_text.h"
#include "model/startup/abort_check.h"
#include "plots/gplatform_hooks.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "support/rt_errors.h"
#include "support/temp_dir.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/menu.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/choosers/file_dialog.h"
#include "toolkit/dialogs/print_panels.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/graphic_kernel.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_region.h"
#include "toolkit/platform/gp_window.h"
#include "views/data_vw.h"
#include "model/cells/data_cell.h"
#include "views/plots/fc_plot_vw.h"
#include "views/plots/fc_plot_vw_cfg.h"
#include "views/std_vw.h"
#include "core/result_records.h"
#include "toolkit/controls/string_layer.h"
#include "views/stats/stats_vw.h"
#include "views/stats/stats_vw_cfg.h"
#include "views/number/num_vw.h"
#include "views/number/num_vw_cfg.h"
#include "test_data.h"
#include "demo_windows.h"

namespace {

using fdlg::PanelButton;
using namespace demowin;

class PrintToFile : public DemoAppFixture {
 protected:
  // The demonstration application with a histogram beside its filled plot and a data window on
  // the surface's profile, opened and showing the sample.
  void open() {
    rt::CharString* why = loadAppFrom((std::string(TS_BUNDLED_CFG) + "/Demo.app").c_str(), &app_, &cfg_);
    ASSERT_EQ(why, nullptr) << why->str();
    userAbortFlag = 0;
    app_->fileManager(files_ = rt::make<FileManager>());
    profilePlot_ = add_demo_windows(cfg_);
    ASSERT_FALSE(HasFatalFailure());
    window_ = AppVw::forApp(app_, cfg_);
    window_->attachTo(root);
    window_->outsideOrigin(pt_make(0, 0));
    window_->show();
    cfg_->activateAll();
    TypeThePath load;
    load.path = std::string(TS_BUNDLED_CFG) + "/TiltedSphere.dat";
    fdlg::setFileDialogUser(&load);
    app_->perform(rt::sel<"loadData">);
    fdlg::setFileDialogUser(nullptr);
    ASSERT_EQ(load.said, "");
    // The crosshair drawn on the filled plot gives the profile its line.
    auto* plot = static_cast<FcPlotVw*>(window_on(window_, "D_FC_PLOT"));
    ASSERT_NE(plot, nullptr);
    plot->draw();
    plot->updateSliceDataCell(1);
  }
  // Print > File from the window with the panel's buttons pressed; the file manager's message.
  std::string print(StdVw* w, const std::vector<PanelButton>& presses, const std::string& path) {
    TypeThePath user;
    user.path = path;
    fdlg::setFileDialogUser(&user);
    w->printView();
    auto* panel = static_cast<StdPrintPanel*>(w->printPanel());
    EXPECT_NE(panel, nullptr);
    if (!panel) return "no panel";
    panel->pushed(panel->button(PanelButton::File));
    for (PanelButton b : presses) panel->pushed(panel->button(b));
    panel->pushed(panel->yesButton());
    fdlg::setFileDialogUser(nullptr);
    return user.said + files_->lastMessage();
  }
  std::string profilePlot_;
  TempDir dir_;
  RtErrors errors_;
};

// The values of the sample the generator wrote beside it.
double expected(const char* key) {
  const std::string text = TempDir::read(std::string(TS_BUNDLED_CFG) + "/TiltedSphere.expected");
  const size_t at = text.find(std::string("\n") + key + "=");
  return at == std::string::npos ? -1 : std::atof(text.c_str() + at + std::strlen(key) + 2);
}

// The numeric rows of a text table (every field a number), read by numpy: "rows first-column-rising
// column-sum-of-the-last last-column-range".
constexpr const char* kNumbers =
    "import sys, numpy\n"
    "rows = []\n"
    "for line in open(sys.argv[1]):\n"
    "    try: rows.append([float(f) for f in line.split()])\n"
    "    except ValueError: pass\n"
    "a = numpy.array([r for r in rows if len(r) == 2])\n"
    "print(len(a), int(bool(numpy.all(numpy.diff(a[:, 0]) > 0))), repr(float(a[:, 1].sum())),"
    " repr(float(numpy.ptp(a[:, 1]))))";
TEST_F(PrintToFile, EveryDestinationWritesAFileAnOutsideReaderOpens) {
  ASSERT_NO_FATAL_FAILURE(open());
  const double points = expected("points"), pvWaves = expected("pv_nm") / 632.8;
  ASSERT_GT(points, 0);
  enum Reader { Picture, Histogram, Profile, Table };
  struct Case {
    std::string window;
    std::vector<PanelButton> presses;
    const char* file;
    Reader reader;
  };
  const std::vector<Case> cases = {
      {"D_FC_PLOT", {PanelButton::Image, PanelButton::Tif}, "filled.tif", Picture},
      {"D_FC_PLOT", {PanelButton::Image, PanelButton::Bmp}, "filled.bmp", Picture},
      {"D_HIST_PLOT", {PanelButton::Image, PanelButton::Tif}, "histogram.tif", Picture},
      {"D_HIST_PLOT", {PanelButton::Image, PanelButton::Bmp}, "histogram.bmp", Picture},
      {"D_HIST_PLOT", {PanelButton::Data}, "histogram.txt", Histogram},
      {profilePlot_, {PanelButton::Image, PanelButton::Tif}, "profile.tif", Picture},
      {profilePlot_, {PanelButton::Data}, "profile.txt", Profile},
      {"D_SLICE_STATS", {PanelButton::Data, PanelButton::Commas}, "slice_stats.csv", Table},
      {"D_SLICE_STATS", {PanelButton::Data, PanelButton::Tabs}, "slice_stats.txt", Table},
      {"D_SLICE_STATS", {PanelButton::Image, PanelButton::Bmp}, "slice_stats.bmp", Picture},
      {"D_PROC_STATS", {PanelButton::Image, PanelButton::Tif}, "proc_stats.tif", Picture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window + " to " + c.file);
    // The profile plot of the crosshair's profile window (the demonstration has one of its own).
    Layer* under = c.window == profilePlot_ ? static_cast<Layer*>(window_on(window_, "D_PH_SLC_CH_X")) : window_;
    ASSERT_NE(under, nullptr) << "no profile window";
    StdVw* w = window_on(under, c.window);
    ASSERT_NE(w, nullptr) << "no window";
    const std::string path = dir_ / c.file;
    errors_.clear();
    EXPECT_EQ(print(w, c.presses, path), "") << "the print reported";
    EXPECT_EQ(errors_.count(), 0u) << errors_.last();
    ASSERT_FALSE(TempDir::read(path).empty()) << "no file written";
    if (c.reader == Picture) {
      // The window's picture, as large as the window.
      EXPECT_EQ(python(kPicture, path),
                std::to_string(w->outsideWidth()) + " " + std::to_string(w->outsideHeight()) + "\n");
    } else if (c.reader == Table) {
      EXPECT_EQ(csv_rows(path, std::string(c.file).find(".csv") != std::string::npos ? ',' : '\t'),
                shown_table(static_cast<StatsVw*>(w)));
    } else {
      int rows = 0, rising = 0;
      double sum = 0, range = 0;
      const std::string read = python(kNumbers, path);
      ASSERT_EQ(std::sscanf(read.c_str(), "%d %d %lf %lf", &rows, &rising, &sum, &range), 4) << read;
      EXPECT_EQ(rising, 1) << "the first column rises";
      if (c.reader == Histogram) {
        // Each bin's count is its share of the points rounded, half a point at most from it.
        EXPECT_NEAR(sum, points, rows / 2.0) << "the counts add up to the sample's points";
      } else {
        EXPECT_GT(rows, 100);
        EXPECT_GT(range, 0);
        EXPECT_LE(range, pvWaves * (1 + 1e-4)) << "a profile of the surface spans no more than its PV";
      }
    }
  }
}

}  // namespace
