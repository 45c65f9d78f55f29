// The set-up-named calibration files: squeezed numbers, the three names by calibrator kind and
// board, and the application's refusals.
#include "app/calibration/calibration_file_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "app/engine/app2.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/acquisition/acq_parms.h"
#include "app_build.h"
#include "param_cells.h"
#include "script_run.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"

namespace {

using namespace cal_names;

TEST(CalibrationFileNames, SqueezedNumbersAndNames) {
  struct Squeeze {
    const char* format;
    double v;
    const char* want;
  } squeezes[] = {{"%05.1f", 10.0, "0100"}, {"%05.1f", 2.5, "0025"}, {"%05.1f", 100.0, "1000"},
                  {"%03.1f", 1.0, "10"},    {"%03.1f", 0.5, "05"},   {"%03.1f", 12.5, "125"}};
  for (const Squeeze& s : squeezes) EXPECT_EQ(squeezed(s.format, s.v), s.want) << s.format << " " << s.v;

  struct Name {
    Kind kind;
    int board, width, height;
    double mag, zoom;
    const char* want;
  } names[] = {
      {kMicroscope, 1, 640, 480, 10.0, 1.0, "064004800100" "10.dat"},
      {kMicroscope, 8, 320, 240, 2.5, 0.5, "032002400025" "05.dat"},
      {kMicroscope, 7, 640, 480, 10.0, 1.0, "06400480.dat"},
      {kGauge, 7, 640, 480, 65, 0, "0640048065.dat"},
      {kGauge, 7, 640, 480, 0, 0, "06400480 0.dat"},
      {kGauge, 1, 640, 480, 65, 0, "06400480.dat"},
      {kOther, 1, 640, 480, 10, 1, "06400480.dat"},
  };
  for (const Name& n : names)
    EXPECT_EQ(sysErrName(n.kind, n.board, n.width, n.height, n.mag, n.zoom), n.want) << n.want;
  EXPECT_EQ(std::string(sysErrName(kMicroscope, 1, 640, 480, 10.0, 1.0)).size(), 18u);
  struct Field {
    double mag, want;
  } fields[] = {{0.8, 75}, {1.0, 65}, {1.005, 65}, {1.7, 35}, {4.0, 15}, {4.02, 0}, {2.0, 0}};
  for (const Field& f : fields) EXPECT_EQ(gaugeFieldSize(f.mag), f.want) << f.mag;
  EXPECT_EQ(sysCharName(20.0, true), "0200U.syc");
  EXPECT_EQ(antiVibrationName(10.0, 1.0, false), "010010D.avc");
}

TEST(CalibrationFileNames, TheApplicationsRefusals) {
  App2* app = rt::make<App2>();
  std::string name = "SysErr.dat";
  EXPECT_EQ(app->genSysErrFileName(name, nullptr), nullptr) << "no \"@\": left as it is";
  EXPECT_EQ(name, "SysErr.dat");
  name = "@x";
  rt::CharString* m = app->genSysErrFileName(name, nullptr);
  ASSERT_NE(m, nullptr) << "loaded or generated data name no error map";
  EXPECT_STREQ(m->str(),
               " Cannot automatically generate a Sys Err File name \n unless data was measured (not loaded or generated). ");
  m->free();
  name = "@";
  m = app->genSysCharFileName(name, nullptr, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->str(), " Cannot use default Sys Char file unless you have an active instrument. ");
  EXPECT_EQ(name, "") << "a refused name is emptied";
  m->free();

  sysInfo si;
  std::memset(&si, 0, sizeof si);
  si.valid = 1, si.board_type = 1;
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  app->instrHardware(hw);
  app->camera() = cameraParams{2.2e-5f, 2.2e-5f, 640, 480};
  name = "@";
  EXPECT_EQ(app->genSysErrFileName(name, &si), nullptr);
  EXPECT_EQ(name, "06400480.dat") << "no microscope calibrator: the camera size alone";
  for (auto gen : {&App::genSysCharFileName, &App::genAntiVibrationFileName}) {
    name = "@";
    m = (app->*gen)(name, &si, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(std::strstr(m->str(), "incompatible with instrument type"), nullptr) << m->str();
    EXPECT_EQ(name, "");
    m->free();
  }
  app->instrHardware(nullptr);
  app->free();
  hw->free();
}

// A script reads the system error file's name: the cell's own, or the one built from measured
// data, or the refusal as its error text.
TEST(CalibrationFileNames, TheScriptReadsTheSysErrFileName) {
  App2* app = rt::make<App2>();
  sysInfo si;
  std::memset(&si, 0, sizeof si);
  si.valid = 1, si.board_type = 1;
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  app->instrHardware(hw);
  const std::string line = "10 print getsyserrfn$()\n";
  test_cells::text(app, "P_SYS_ERR_FILE", "Flat20.dat");
  EXPECT_EQ(run_script_lines(app, line), "Flat20.dat\n");
  test_cells::text(app, "P_SYS_ERR_FILE", "@");
  EXPECT_EQ(run_script_lines(app, line),
            "200:\n Cannot automatically generate a Sys Err File name \n unless data was measured (not loaded or generated). \n");
  // Measured data of a 640 by 480 camera.
  app->dfattrPtr()->camera_width = 640, app->dfattrPtr()->camera_height = 480;
  app->dfattrPtr()->source = 0;
  app->cameraContext(2);
  EXPECT_EQ(run_script_lines(app, line), "06400480.dat\n");
  app->instrHardware(nullptr);
  app->free();
  hw->free();
}

// The last data and settings files are shown in the application's tree relative to the working
// directory, and so is the status line; the settings getter answers nil for an empty path.
TEST(CalibrationFileNames, TheLastPathsAndTheStatusShowInTheTree) {
  App* app = build("OrvaneApp");
  ASSERT_NE(app, nullptr);
  auto text = [app](const char* path) {
    rt::Object* cell = app->lookupCell(path);
    EXPECT_NE(cell, nullptr) << path;
    return cell ? std::string(static_cast<StrPC*>(cell)->string()) : std::string("(none)");
  };
  const std::string cwd = std::filesystem::current_path().string();
  app->setLastDataFilePathSTR((cwd + "/runs/part1.dat").c_str());
  EXPECT_EQ(text("APP/A_MISC/A_DATA_FILE"), "runs/part1.dat");
  EXPECT_STREQ(app->getLastDataFilePath()->str(), (cwd + "/runs/part1.dat").c_str());
  app->setLastDataFilePathSTR(nullptr);
  EXPECT_EQ(text("APP/A_MISC/A_DATA_FILE"), "");
  app->setLastSettingsFilePathSTR((cwd + "/setup/flat.set").c_str());
  EXPECT_EQ(text("APP/A_MISC/A_SETTINGS_FILE"), "setup/flat.set");
  app->setLastSettingsFilePathSTR("");
  EXPECT_EQ(app->getLastSettingsFilePath(), nullptr);
  app->statusMessageSTR(" Measuring. ");
  EXPECT_EQ(text("APP/A_MISC/A_STATUS"), " Measuring. ");
  app->free();
}

// The default names the file dialogs of scan data, Zernike terms, data manipulation and Snap
// Fringe error files start from, asked by name as the dialogs and scripts ask: nil until a path is
// kept and once it is emptied, never an empty text; a nil path keeps the one before; and the text
// answered is the application's own, the same object each time, so that no caller has to free it.
TEST(CalibrationFileNames, TheDialogsLastPathsAreTheApplicationsOwnTexts) {
  App2* app = rt::make<App2>();
  const struct {
    rt::Sel set, get;
  } paths[] = {{rt::sel<"setLastSwliFilePathSTR:">, rt::sel<"getLastSwliFilePath">},
               {rt::sel<"setLastZernikesFilePathSTR:">, rt::sel<"getLastZernikesFilePath">},
               {rt::sel<"setLastManipFilePathSTR:">, rt::sel<"getLastManipFilePath">},
               {rt::sel<"setLastSnapErrFilePathSTR:">, rt::sel<"getLastSnapErrFilePath">}};
  for (const auto& p : paths) {
    SCOPED_TRACE(p.get.name());
    EXPECT_EQ(app->perform(p.get).as<rt::CharString>(), nullptr) << "nothing kept yet";
    app->perform(p.set, "runs/part1.dat");
    auto* first = app->perform(p.get).as<rt::CharString>();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->str(), "runs/part1.dat");
    app->perform(p.set, static_cast<const char*>(nullptr));
    auto* again = app->perform(p.get).as<rt::CharString>();
    EXPECT_EQ(again, first) << "the same text, not a new one for each caller";
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->str(), "runs/part1.dat") << "nil keeps the path";
    app->perform(p.set, "");
    EXPECT_EQ(app->perform(p.get).as<rt::CharString>(), nullptr) << "an empty path is none";
  }
  app->free();
}

}  // namespace
