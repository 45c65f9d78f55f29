// The test/reference map on a real X server (a private Xvfb), tried as a new user would: the
// bundled demonstration application loads a two-level data file (a 100 nm step on a tilted plane,
// with noise, written by the program's own writer) through its file manager and file dialog; the
// user sets "Peaks Midpoint" and plane removal in the map's settings and opens its data window
// with the filled plot and "AvgHgt (Test)" from the window's menus. The X server's screenshot
// shows the map in two flat levels, and an outside OCR program reads the average height of the
// test area as 100 nm within the noise.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cells/cell_makers.h"
#include "core/record_alloc.h"
#include "demo_app_fixture.h"
#include "demo_windows.h"
#include "files/data_file/data_file.h"
#include "model/cells/param_cell.h"
#include "runtime/char_string.h"
#include "ref_tst_on_screen.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "test_data.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/x11_window_fixture.h"
#include "views/data_vw.h"

namespace {

constexpr int kSide = 64, kRows = 48;

// The header a measurement with a 2.5 um pixel would record.
dfAttr header() {
  dfAttr a{};
  a.camera_width = kSide;
  a.camera_height = kRows;
  a.intf_scale_factor = 0.5f;
  a.wavelength_in = 632.8e-9f;
  a.obliquity_factor = 1;
  a.lateral_res = 2.5e-6f;
  a.phase_res = 1;
  return a;
}

// The map in counts: the right half 100 nm above the left, on a plane rising 0.3 nm a pixel along
// x and 0.2 nm a row, with noise of +-1.5 nm (three summed uniforms); counts is one nanometre.
int write_two_levels(const std::string& path, double counts) {
  datamat m{};
  m.window = {0, 0, kSide, kRows};
  if (int err = dm_alloc_data(&m)) return err;
  uint32_t seed = 4242;
  auto uniform = [&] {
    seed = seed * 1103515245u + 12345u;
    return (double((seed >> 16) % 1001) / 1000.0 - 0.5);
  };
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kSide; ++x) {
      const double nm = (x >= kSide / 2 ? 100.0 : 0.0) + 0.3 * x + 0.2 * y + uniform() + uniform() + uniform();
      m.matrix[y * kSide + x] = static_cast<int32_t>(std::lround(5000 + nm * counts));
    }
  swinfo sw{};
  sw.type = 1;
  const dfAttr a = header();
  const int err = df_write_data_file(path.c_str(), &sw, &a, nullptr, &m);
  dm_free_data(&m);
  return err;
}

class RefTstWindowOnX : public gptest::X11Fixture<DemoAppFixture, 1024, 768> {
 protected:
  demowin::TypeThePath dialogs_;
};

TEST_F(RefTstWindowOnX, ATwoLevelFileShowsItsStepAsTheTestAreasAverageHeight) {
  if (xvfb::find_program("tesseract").empty()) GTEST_SKIP() << "tesseract is not installed (scripts/setup installs it)";
  rt::CharString* why = loadAppFrom((std::string(TS_BUNDLED_CFG) + "/Demo.app").c_str(), &app_, &cfg_);
  ASSERT_EQ(why, nullptr) << why->str();
  userAbortFlag = 0;
  files_ = rt::make<FileManager>();
  app_->fileManager(files_);
  TempDir dir;
  // The counts of a nanometre under this header, from a first file of the same header.
  ASSERT_EQ(write_two_levels(dir / "setup.dat", 1.0), 0);
  rt::CharString* loaded = app_->loadDataFrom((dir / "setup.dat").c_str());
  ASSERT_EQ(loaded, nullptr) << loaded->str();
  rt::Object* height = app_->perform(rt::sel<"heightUnitsConverter">).obj();
  const double counts = convert_units(height, 1e-9, 15, 102);
  ASSERT_GT(counts, 1.0);
  ASSERT_EQ(write_two_levels(dir / "step.dat", counts), 0);

  root->originExtent(0, pt_make(1024, 768));
  window_ = AppVw::forApp(app_, cfg_);
  window_->attachTo(root);
  window_->outsideOrigin(pt_make(0, 0));
  window_->outsideExtent(pt_make(1020, 760));
  window_->show();
  cfg_->activateAll();
  auto* map = static_cast<DataCell*>(app_->lookupCell("APP/D_REF_TST_MAT"));
  ASSERT_NE(map, nullptr);
  ASSERT_NO_FATAL_FAILURE(reftst::open_windows(cfg_, pt_make(20, 20)));
  window_->show();
  cfg_->activateAll();
  ASSERT_NO_FATAL_FAILURE(reftst::enter_settings(app_));
  // "Load Data": the file dialog takes the file's path.
  dialogs_.path = dir / "step.dat";
  fdlg::setFileDialogUser(&dialogs_);
  app_->perform(rt::sel<"loadData">);
  ASSERT_EQ(userAbortFlag, 0) << dialogs_.said;
  ASSERT_TRUE(map->dataValid()) << app_->perform(rt::sel<"errorNum">).integer();
  gp_sync(0);
  TempDir shots;
  xvfb::Xwd shot;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), shots / "window.xwd", &shot));
  // The demonstration shows heights in waves of its 632.8 nm light.
  reftst::expect_step_shown(server_->display(), window_, shot, shots.path(), 632.8, 100.0, 2.0);
}

}  // namespace
