// A script reads the lateral camera resolution in a length unit and gives the calibrator one: the
// unit required and known, the resolution converted, the calibrator's panel given millimetres per
// pixel, and what the panel refuses as the script's error text.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/app.h"
#include "app/calibration/orvane_cal.h"
#include "app/calibration/tarn_cal.h"
#include "app_build.h"
#include "core/fs/config_dirs.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/rqi/rqi_config.h"
#include "support/temp_dir.h"
#include "script_run.h"

namespace {

TEST(CameraResolutionScript, ReadInALengthUnitAndGivenToTheCalibrator) {
  Options options;
  App* app = build("OrvaneApp");
  ASSERT_NE(app, nullptr);
  ASSERT_TRUE(app->windows().calibrator && app->windows().calibrator->is<OrvaneCal>());
  auto* cal = static_cast<OrvaneCal*>(app->windows().calibrator);
  // The instrument's small aperture, which the plano calibration is kept for.
  cal->instrumentIdPztDrive(5, 0);
  app->cameraContext(2);
  EXPECT_EQ(run_script_lines(app,
                             "10 print getcamres(\"\")\n"
                             "20 print getcamres(\"pix\")\n"
                             "30 print getcamres(\"um\")\n"
                             "40 setcamres(2.5, \"um\")\n"
                             "50 print getcamres(\"nm\")\n"
                             "60 setcamres(1, \"furlong\")\n"
                             "70 setcamres(1, \"pix\")\n"
                             "80 setcamres(1, \"\")\n"),
            "200:\n A unit specification is required \n"
            "200:\n Incompatible unit specification 'pix'; internal unit is Meters \n"
            "0\n"
            "2500\n"
            "200:\n Unknown unit specification 'furlong' \n"
            "200:\n Incompatible unit specification 'pix'; internal unit is Millimeters \n"
            "200:\n A unit specification is required \n");
  EXPECT_FLOAT_EQ(cal->resolution(), 0.0025f) << "2.5 um a pixel";

  // A panel that refuses: its message is the script's error text, and nothing changes.
  auto* tarn = TarnCal::newFrom(TarnCal::staticClass(), app);
  app->instrumentParts(tarn, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(run_script_lines(app, "10 setcamres(-1, \"mm\")\n20 setcamres(2, \"um\")\n"),
            "200:\ninvalid res = -1\n200:\nnSel = 0\n");
  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  tarn->free();
  app->free();
}

// The camera's size in pixels, or in a length unit once the resolution is known; both names of
// each keyword.
TEST(CameraSizeScript, InPixelsOrInALengthUnit) {
  Options options;
  App* app = build("OrvaneApp");
  ASSERT_NE(app, nullptr);
  auto* cal = static_cast<OrvaneCal*>(app->windows().calibrator);
  ASSERT_NE(cal, nullptr);
  cal->instrumentIdPztDrive(5, 0);
  app->cameraContext(2);
  app->camera() = cameraParams{1e-5f, 1e-5f, 640, 480};
  EXPECT_EQ(run_script_lines(app,
                             "10 print getcamsizex(\"\")\n"
                             "20 print getcamsizy(\"pix\")\n"
                             "30 print getcamsizey(\"mm\")\n"
                             "40 setcamres(2.5, \"um\")\n"
                             "50 print getcamsizx(\"mm\")\n"
                             "60 print getcamsizey(\"um\")\n"
                             "70 print getcamsizex(\"furlong\")\n"),
            "640\n480\n"
            "200:\n Cannot convert to 'mm'; camera res is unknown \n"
            "1.6\n1200\n"
            "200:\n Unknown unit specification 'furlong' \n");
  app->free();
}

// The system's ray-transfer matrix and the sphere's reference distance of the focus test below.
int focus_matrix(const char*, const char*, double abcd[4], rqiTransSphere* sphere) {
  abcd[0] = 1, abcd[1] = 2, abcd[2] = 0.01, abcd[3] = 1;
  sphere->ref_distance = 100;
  return 0;
}

// The RQI focus position for a distance, both in the script's length unit: 4 cm is 40 mm, so
// s = 60 mm and the position -(60 + 2) / (0.6 + 1) + 0.5 = -38.25 mm; a unit missing, unknown or
// not a length is refused with its text.
TEST(FocusPositionScript, InTheScriptsLengthUnit) {
  Options options;
  TempDir dir;
  mkdir((dir / "rqi").c_str(), 0700);
  std::ofstream(dir / "rqi/FocusOffset.txt") << "0.5\n";
  const char* old = std::getenv("TB_CONFIG_DIR");
  const std::string keep = old ? old : "";
  setenv("TB_CONFIG_DIR", dir.path().c_str(), 1);
  tb_reset_config_dirs();
  const rqiSystemFocusInfoFn saved = rqi_get_system_focus_info;
  rqi_get_system_focus_info = focus_matrix;
  App* app = build("OrvaneApp");
  ASSERT_NE(app, nullptr);
  // The focus tables are those of a CAN instrument: none, or another board, is refused first.
  const std::string line = "10 print calcrqifocuspos(\"\", \"\", 4, \"cm\")\n";
  EXPECT_EQ(run_script_lines(app, line), "200:\n There is no active instrument. \n");
  sysInfo si{};
  si.board_type = 5;
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  app->instrHardware(hw);
  EXPECT_EQ(run_script_lines(app, line), "200:\n Unsupported by instrument type. \n");
  si.board_type = 8;
  EXPECT_EQ(run_script_lines(app,
                             "10 print calcrqifocuspos(\"\", \"\", 4, \"cm\")\n"
                             "20 print calcrqifocuspos(\"\", \"\", 40, \"mm\")\n"
                             "30 print calcrqifocuspos(\"\", \"\", 4, \"\")\n"
                             "40 print calcrqifocuspos(\"\", \"\", 4, \"furlong\")\n"
                             "50 print calcrqifocuspos(\"\", \"\", 4, \"pix\")\n"),
            "-3.825\n-38.25\n"
            "200:\n Missing unit specification \n"
            "200:\n Unknown unit specification 'furlong' \n"
            "200:\n Invalid unit specification 'pix'. Expected a linear unit. \n");
  app->instrHardware(nullptr);
  app->free();
  hw->free();
  rqi_get_system_focus_info = saved;
  if (old)
    setenv("TB_CONFIG_DIR", keep.c_str(), 1);
  else
    unsetenv("TB_CONFIG_DIR");
  tb_reset_config_dirs();
}

}  // namespace
