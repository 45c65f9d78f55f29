// The set-up-named calibration files: squeezed numbers, the three names by calibrator kind and
// board, and the application's refusals.
#include "app/calibration/calibration_file_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "app/calibration/gauge_cal.h"
#include "app/calibration/vexor_cal.h"
#include "app/engine/app2.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/acquisition/acq_parms.h"
#include "runtime/class_def.h"
#include "toolkit/layers/border_layer.h"
#include "app_build.h"
#include "param_cells.h"
#include "script_run.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"

// A microscope calibrator and a gauge calibrator with a nominal magnification as told, and an
// image zoom manager with a nominal zoom as told.
class CalNamesMicroscope : public VexorCal {
  TS_OBJECT(CalNamesMicroscope)
 public:
  float nominalMag() const { return mag; }
  float mag = 0;
};
class CalNamesGauge : public FTPCal {
  TS_OBJECT(CalNamesGauge)
 public:
  float nominalMag() const { return mag; }
  float mag = 0;
};
class CalNamesZoom : public rt::Object {
  TS_OBJECT(CalNamesZoom)
 public:
  double getNominalZoomMag() const { return zoom; }
  double zoom = 0;
};
TS_CLASS(CalNamesMicroscope, VexorCal, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("nominalMag", nominalMag));
TS_CLASS(CalNamesGauge, FTPCal, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("nominalMag", nominalMag));
TS_CLASS(CalNamesZoom, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("getNominalZoomMag", getNominalZoomMag));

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
  } fields[] = {{0.8, 75}, {0.8095, 75}, {0.7895, 0}, {1.0, 65}, {1.005, 65}, {1.7, 35}, {4.0, 15}, {4.02, 0}, {2.0, 0}};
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

// The system error name from the settings (a system record given) or from the measured data (none
// given): the calibrator kind and board choose the parts, the data's camera size, objective and
// zoom attributes stand in for the application's; data only when measured by this instrument,
// a named zoom refused only on CAN nodes, and 20 characters at most.
TEST(CalibrationFileNames, TheSysErrNameFromTheSettingsOrTheMeasuredData) {
  App2* app = rt::make<App2>();
  sysInfo si;
  std::memset(&si, 0, sizeof si);
  si.valid = 1;
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  auto* microscope = rt::make<CalNamesMicroscope>();
  auto* gauge = rt::make<CalNamesGauge>();
  auto* zoom = rt::make<CalNamesZoom>();
  microscope->mag = 10.0f, gauge->mag = 1.0f, zoom->zoom = 1.0;
  app->instrHardware(hw);
  app->camera() = cameraParams{2.2e-5f, 2.2e-5f, 640, 480};
  app->dfattrPtr()->camera_width = 320, app->dfattrPtr()->camera_height = 240;
  const char* const noZoom = " Cannot automatically generate a Sys Err File name \n with no Image Zoom value. ";
  const char* const notMeasured =
      " Cannot automatically generate a Sys Err File name \n unless data was measured (not loaded or generated). ";
  struct Case {
    const char* name;
    rt::Object* cal;
    int board;
    bool settings;
    int context, source;
    const char *objective, *imageZoom;
    const char* want;  // the name, or the refusal
    bool refused;
  } const cases[] = {
      {"microscope, board 1, settings", microscope, 1, true, 0, 1, "", "", "064004800100" "10.dat", false},
      {"microscope, board 8, settings", microscope, 8, true, 0, 1, "", "", "064004800100" "10.dat", false},
      {"microscope, board 7: no parts", microscope, 7, true, 0, 1, "", "", "06400480.dat", false},
      {"gauge, board 7, settings", gauge, 7, true, 0, 1, "", "", "0640048065.dat", false},
      {"gauge, board 8: no parts", gauge, 8, true, 0, 1, "", "", "06400480.dat", false},
      {"microscope, measured data", microscope, 1, false, 2, 0, "20X Mirau", "0.5", "032002400200" "05.dat", false},
      {"microscope, CAN, zoom Empty", microscope, 8, false, 2, 0, "20X", "Empty", noZoom, true},
      {"microscope, CAN, zoom Free", microscope, 8, false, 2, 0, "20X", "Free", noZoom, true},
      {"microscope, board 1, zoom Free reads 0", microscope, 1, false, 2, 0, "20X", "Free", "032002400200" "00.dat", false},
      {"loaded data", microscope, 1, false, 1, 0, "20X", "1.0", notMeasured, true},
      {"generated data", microscope, 1, false, 0, 0, "20X", "1.0", notMeasured, true},
      {"data from elsewhere", microscope, 1, false, 2, 1, "20X", "1.0", notMeasured, true},
      {"gauge data: 20 characters", gauge, 7, false, 2, 0, "12345678", "", "0320024012345678.dat", false},
      {"gauge data: 21 characters", gauge, 7, false, 2, 0, "123456789", "", " filename too long ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->instrumentParts(c.cal, nullptr, nullptr, zoom, nullptr);
    si.board_type = c.board;
    app->cameraContext(c.context);
    app->dfattrPtr()->source = int16_t(c.source);
    test_cells::text(app, "A_OBJECTIVE", c.objective);
    test_cells::text(app, "A_IMAGE_ZOOM", c.imageZoom);
    std::string name = "@";
    rt::CharString* m = app->genSysErrFileName(name, c.settings ? &si : nullptr);
    if (c.refused) {
      ASSERT_NE(m, nullptr);
      EXPECT_STREQ(m->str(), c.want);
      m->free();
    } else {
      EXPECT_EQ(m, nullptr);
      EXPECT_EQ(name, c.want);
    }
  }

  // A script asks for it as the user's cell names it: measured 20X data at zoom 0.5.
  app->instrumentParts(microscope, nullptr, nullptr, zoom, nullptr);
  si.board_type = 1;
  app->cameraContext(2);
  app->dfattrPtr()->source = 0;
  test_cells::text(app, "A_OBJECTIVE", "20X Mirau");
  test_cells::text(app, "A_IMAGE_ZOOM", "0.5");
  test_cells::text(app, "P_SYS_ERR_FILE", "@");
  EXPECT_EQ(run_script_lines(app, "10 print getsyserrfn$()\n"), "032002400200" "05.dat\n");

  // The scan calibrations: a microscope calibrator on board 1 or 8, the direction from the
  // acquisition record when given (1 upward) else from the cell, and a zoom of 0 refusing only the
  // anti-vibration name.
  struct Scan {
    const char* name;
    int board;
    double zoom;
    int recordDirection;  // -1: no record
    int cellKey;
    const char *sysChar, *antiVibration;
  } const scans[] = {
      {"board 1, the record upward", 1, 1.0, 1, 2, "0100U.syc", "010010U.avc"},
      {"board 8, the record downward", 8, 1.0, 2, 1, "0100D.syc", "010010D.avc"},
      {"the record neither up nor down", 1, 1.0, 0, 1, "0100D.syc", "010010D.avc"},
      {"no record: the cell upward", 1, 0.5, -1, 1, "0100U.syc", "010005U.avc"},
      {"no record: the cell downward", 1, 1.0, -1, 2, "0100D.syc", "010010D.avc"},
      {"zoom 0", 1, 0.0, 1, 1, "0100U.syc", nullptr},
      {"board 7", 7, 1.0, 1, 1, nullptr, nullptr},
  };
  app->instrumentParts(microscope, nullptr, nullptr, zoom, nullptr);
  for (const Scan& c : scans) {
    SCOPED_TRACE(c.name);
    si.board_type = c.board;
    zoom->zoom = c.zoom;
    test_cells::sel(app, "P_SCAN_DIRECTION", c.cellKey);
    acqParms ap{};
    ap.scan_direction = c.recordDirection;
    const void* record = c.recordDirection >= 0 ? &ap : nullptr;
    std::string name = "@";
    rt::CharString* m = app->genSysCharFileName(name, &si, record);
    EXPECT_EQ(m == nullptr, c.sysChar != nullptr);
    EXPECT_EQ(name, c.sysChar ? c.sysChar : "");
    if (m) m->free();
    name = "@";
    m = app->genAntiVibrationFileName(name, &si, record);
    EXPECT_EQ(m == nullptr, c.antiVibration != nullptr);
    EXPECT_EQ(name, c.antiVibration ? c.antiVibration : "");
    if (m && c.board == 1) {
      EXPECT_STREQ(m->str(), " Cannot automatically generate an anti-vibration calibration file name \n with no Image Zoom value. ");
    }
    if (m) m->free();
  }
  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  app->instrHardware(nullptr);
  app->free();
  hw->free();
  for (rt::Object* o : std::initializer_list<rt::Object*>{microscope, gauge, zoom}) o->free();
}

}  // namespace
