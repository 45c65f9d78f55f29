// A script runs further scripts for its application or for none, plug-in calls succeed without
// effect, and the file built-ins an application lacks answer as the user expects.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cmath>
#include <sstream>
#include <string>

#include "app_build.h"
#include "applications/app_families.h"
#include "runtime/class_def.h"
#include "views/params/fname_pc.h"
#include "model/startup/abort_check.h"
#include "core/record_alloc.h"
#include "core/records.h"
#include "script/session.h"
#include "script_run.h"
#include "test_data.h"

// An application that keeps what the script's measurement and calibration commands handed it.
class CommandsApp : public OrvaneApp {
  TS_OBJECT(CommandsApp)
 public:
  int32_t acquired = -1, analyzed = -1, files = -1;
  std::string first, second;
  CommandsApp* acquireWith(int32_t options) { return acquired = options, this; }
  CommandsApp* analyzeWith(int32_t options) { return analyzed = options, this; }
  rt::CharString* generateWith(const char* name, const char* other, int32_t count) {
    first = name ? name : "(none)", second = other ? other : "(none)", files = count;
    return nullptr;
  }
};
TS_CLASS(CommandsApp, OrvaneApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("execAcquire:", acquireWith), TS_OP("execAnalyze:", analyzeWith),
         TS_OP("generateSysChar:::", generateWith), TS_OP("generateAntiVibrationCal:::", generateWith));

namespace {

class ScriptApplications : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("script_apps_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    app_ = build("VexorApp");
    ASSERT_NE(app_, nullptr);
  }
  void TearDown() override {
    app_->free();
    std::filesystem::remove_all(dir_);
    userAbortFlag = 0;
  }
  std::string file(const std::string& name, const std::string& text) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path) << text;
    return path;
  }
  Options options_;
  std::filesystem::path dir_;
  App* app_ = nullptr;
};

TEST_F(ScriptApplications, RunscriptRunsForTheSessionsApplicationOrForNone) {
  // The inner script needs an application (its printing stays its own); its negative stop value
  // does not fail the call.
  const std::string inner = file(
      "inner.scr", "10 setnum(getid(\"Controls/Interferometer/Wavelength-In\"), 777, \"nm\")\n20 print \"x\"\n30 stop -1\n");
  const std::string call = "10 runscript(12345, \"" + inner +
                           "\")\n20 print getval(getid(\"Controls/Interferometer/Wavelength-In\"), \"nm\")\n";
  EXPECT_EQ(run_script_lines(app_, call), "777\n");
  // From the desktop with id 0 it runs with no application, and its failure is the call's.
  const std::string printed = run_script_lines(nullptr, "10 runscript(0, \"" + inner + "\")\n");
  EXPECT_EQ(printed.rfind("200:\n Error running script '" + inner + "': \n ", 0), 0u) << printed;
  EXPECT_NE(printed.find("Function only usable within a Tessaray application"), std::string::npos) << printed;
  EXPECT_EQ(run_script_lines(nullptr, "10 runscript(77, \"" + inner + "\")\n"), "200:\n Invalid app id \n");
}

TEST_F(ScriptApplications, AScriptThatRunsItselfEndsWithAReportInsteadOfOverflowing) {
  const std::string self = (dir_ / "self.scr").string();
  file("self.scr", "10 runscript(0, \"" + self + "\")\n");
  const std::string printed = run_script_lines(nullptr, "10 runscript(0, \"" + self + "\")\n20 print \"survived\"\n");
  EXPECT_EQ(printed.rfind("200:\n Error running script '" + self + "'", 0), 0u) << printed;
  EXPECT_NE(printed.find("survived"), std::string::npos) << printed;
}

TEST_F(ScriptApplications, PluginsDoNothingAndOtherApplicationsJobsAreRefused) {
  const std::string settings = (dir_ / "s.set").string();
  EXPECT_EQ(run_script_lines(app_, "10 x = loadplugin(\"any\")\n20 runplugin(1, \"any\", 0)\n30 unloadplugin(1)\n"
                                   "40 loadaspjob(\"job.asp\")\n"
                                   "50 savesettings(\"" + settings + "\")\n"
                                   // Without a part loader the part configuration is a settings file.
                                   "60 loadpartconfig(\"" + settings + "\")\n70 print \"done\"\n"),
            "200:\n Not an Asphere app. \ndone\n");
  EXPECT_TRUE(std::filesystem::exists(settings));
}

TEST_F(ScriptApplications, MeasurementCommandsAndTheMapsPlaceOnTheCamera) {
  // Without an instrument the light built-ins refuse; without data Analyze fails with the
  // application's reason and leaves the abort flag clear.
  EXPECT_EQ(run_script_lines(app_, "10 storeprocstats()\n20 clearprocstats()\n30 logreports()\n"),
            "200:\n There are no valid results to store. \n");
  std::string printed = run_script_lines(app_, "10 setlight(50)\n20 x = getlight()\n30 analyze()\n");
  EXPECT_EQ(printed.substr(0, printed.find("200:\n", 70)),
            "200:\n There is no active instrument. \n200:\n There is no active instrument. \n");
  EXPECT_NE(printed.find(app_->errorMessageSTR()), std::string::npos) << printed;
  EXPECT_EQ(userAbortFlag, 0);
  const std::string sample = std::string(TS_BUNDLED_CFG) + "/TiltedSphere.dat";
  printed = run_script_lines(app_, "10 loaddata(\"" + sample + "\")\n"
                                   "20 print getdataorgx(0, \"\"); \",\"; getdataorgy(0, \"\"); \",\"; getdatasizx(0, \"\"); "
                                   "\",\"; getdatasizy(0, \"\"); \",\"; getdatactrx(0, \"\"); \",\"; getdatactry(0, \"\")\n"
                                   "30 x = getdatactrx(0, \"furlong\")\n");
  auto* m = static_cast<const datamat*>(app_->perform(rt::sel<"datamatPtr">).ptr());
  ASSERT_NE(m, nullptr) << printed;
  // y counts upward from the bottom camera row.
  const double H = app_->camera().height, x = m->window.x, y = m->window.y, w = m->window.width, h = m->window.height;
  char want[256];
  std::snprintf(want, sizeof want, "%g,%g,%g,%g,%g,%g\n", x, H - y - h, w, h, x + (w - 1) / 2, H - 1 - (y + (h - 1) / 2));
  EXPECT_EQ(printed.substr(0, printed.find('\n') + 1), want) << printed;
  EXPECT_NE(printed.find(" Unknown unit specification 'furlong' "), std::string::npos) << printed;
}

// acquire and analyze hand the application their options (0 when none is given); the two
// calibration files are generated from one file or two, and the application is told how many.
TEST_F(ScriptApplications, CommandsHandTheApplicationTheirOptionsAndFileCount) {
  auto* app = static_cast<CommandsApp*>(build("CommandsApp"));
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(run_script_lines(app, "10 acquire(6)\n20 analyze(5)\n"), "");
  EXPECT_EQ(app->acquired, 6);
  EXPECT_EQ(app->analyzed, 5);
  EXPECT_EQ(run_script_lines(app, "10 acquire\n20 analyze\n"), "");
  EXPECT_EQ(app->acquired, 0);
  EXPECT_EQ(app->analyzed, 0);
  const std::string a = (dir_ / "a.cal").string(), b = (dir_ / "b.cal").string();
  for (const char* keyword : {"gensyschar", "genantivibrationcal"}) {
    SCOPED_TRACE(keyword);
    EXPECT_EQ(run_script_lines(app, std::string("10 ") + keyword + "(\"" + a + "\")\n"), "");
    EXPECT_EQ(app->files, 1);
    EXPECT_EQ(app->first, a);
    EXPECT_EQ(app->second, "(none)");
    EXPECT_EQ(run_script_lines(app, std::string("10 ") + keyword + "(\"" + a + "\", \"" + b + "\")\n"), "");
    EXPECT_EQ(app->files, 2);
    EXPECT_EQ(app->second, b);
  }
  app->free();
}

// autosavedata in the Auto-Increment mode numbers the next file on after the save; in the Normal
// mode the name stays.
TEST_F(ScriptApplications, AutoSaveDataNumbersTheNextFileInTheAutoIncrementMode) {
  const std::string sample = std::string(TS_BUNDLED_CFG) + "/TiltedSphere.dat";
  ASSERT_EQ(run_script_lines(app_, "10 loaddata(\"" + sample + "\")\n"), "");
  auto* name = dynamic_cast<FName1PC*>(app_->valueCellWithIdent("P_AUTO_SAVE_DATA_FILE"));
  ParamCell* where = app_->valueCellWithIdent("P_AUTO_SAVE_DATA_DIR");
  ASSERT_NE(name, nullptr);
  ASSERT_NE(where, nullptr);
  where->perform(rt::sel<"string:">, dir_.c_str());
  for (const auto& [mode, next] : {std::pair{0, "run07.dat"}, std::pair{1, "run08.dat"}}) {
    SCOPED_TRACE(mode);
    name->mode(mode);
    name->perform(rt::sel<"string:">, "run07.dat");
    std::filesystem::remove(dir_ / "run07.dat");
    EXPECT_EQ(run_script_lines(app_, "10 autosavedata\n"), "");
    EXPECT_TRUE(std::filesystem::exists(dir_ / "run07.dat"));
    EXPECT_STREQ(name->perform(rt::sel<"string">).str(), next);
  }
}

// savedata writes the binary data file (its big-endian magic number opens it); an id that names
// nothing is refused by loaddata and savedata alike.
TEST_F(ScriptApplications, SaveDataWritesTheBinaryDataFileAndRefusesAnUnknownId) {
  const std::string sample = std::string(TS_BUNDLED_CFG) + "/TiltedSphere.dat";
  const std::string out = (dir_ / "saved.dat").string();
  ASSERT_EQ(run_script_lines(app_, "10 loaddata(0, \"" + sample + "\")\n20 savedata(0, \"" + out + "\")\n"), "");
  unsigned char head[4] = {};
  std::ifstream(out, std::ios::binary).read(reinterpret_cast<char*>(head), 4);
  const uint32_t magic = uint32_t(head[0]) << 24 | uint32_t(head[1]) << 16 | uint32_t(head[2]) << 8 | head[3];
  EXPECT_GE(magic, 0x881B036Fu);
  EXPECT_LE(magic, 0x881B0371u);
  EXPECT_EQ(run_script_lines(app_, "10 loaddata(999999, \"" + sample + "\")\n20 savedata(999999, \"" + out + "\")\n"),
            "200:\n Invalid data window id \n200:\n Invalid data window id \n");
}

// In a length unit both axes count from the centre of the camera, in the unit's share of the
// lateral resolution (metres per pixel): a map from the camera's first column starts half the
// camera's width left of the centre, and in pixels the centre of a map of the camera's full
// height lies half the height up.
TEST_F(ScriptApplications, TheMapsPlaceInALengthUnitCountsFromTheCamerasCentre) {
  const std::string sample = std::string(TS_BUNDLED_CFG) + "/TiltedSphere.dat";
  ASSERT_EQ(run_script_lines(app_, "10 loaddata(\"" + sample + "\")\n"), "");
  auto* m = static_cast<datamat*>(app_->perform(rt::sel<"datamatPtr">).ptr());
  ASSERT_NE(m, nullptr);
  const double W = app_->camera().width, H = app_->camera().height, res = app_->lateralRes();
  ASSERT_GT(res, 0);
  // The map over the camera's full height from its first column, its right part cut away.
  windowInfo window{0, 0, int16_t(W / 2), int16_t(H)};
  ASSERT_EQ(dm_resize_data(m, &window, 0), 0);
  const double w = W / 2;
  EXPECT_EQ(std::stod(run_script_lines(app_, "10 print getdatactry(0, \"pix\")\n")), (H - 1) / 2);
  // Metres per unit from the units' definitions.
  const struct {
    const char* unit;
    double perMetre;
  } units[] = {{"mm", 1e3}, {"Micrometers", 1e6}, {"in", 1 / 0.0254}};
  for (const auto& u : units) {
    SCOPED_TRACE(u.unit);
    const double s = res * u.perMetre;
    const std::string q = std::string("(0, \"") + u.unit + "\")";
    std::istringstream printed(run_script_lines(app_, "10 print getdataorgx" + q + "\n20 print getdataorgy" + q +
                                                          "\n30 print getdatasizx" + q + "\n40 print getdatactrx" + q +
                                                          "\n50 print getdatactry" + q + "\n60 print getdatasizy" + q + "\n"));
    const double want[] = {-s * (W - 1) / 2, -s * (H - 1) / 2, s * w, s * ((w - 1) / 2 - (W - 1) / 2), 0, s * H};
    for (double v : want) {
      double got = NAN;
      printed >> got;
      EXPECT_NEAR(got, v, 1e-5 * s * W) << printed.str();
    }
  }
}

TEST_F(ScriptApplications, SavedResultsAreTheSettingsFollowedByEveryResultComputed) {
  const std::string sample = std::string(TS_BUNDLED_CFG) + "/TiltedSphere.dat";
  const std::string settings = (dir_ / "s.set").string(), results = (dir_ / "r.txt").string();
  EXPECT_EQ(run_script_lines(app_, "10 loaddata(\"" + sample + "\")\n20 savesettings(\"" + settings +
                                       "\")\n30 saveresults(\"" + results + "\")\n"),
            "");
  std::ifstream in(results);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ifstream set(settings);
  const std::string lines((std::istreambuf_iterator<char>(set)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(text.substr(0, lines.size()), lines);
  // Each result follows in its data set's block; a valid one carries its value in the internal
  // units, which getval reads through the unit converter.
  const std::string block = text.substr(text.find("\nSurface/Wavefront Map\n"));
  const size_t pv = block.find("\n\\\\\\ PV = ");
  ASSERT_NE(pv, std::string::npos) << block.substr(0, 2000);
  std::istringstream line(block.substr(pv + 10));
  double value = 0;
  std::string unit;
  line >> value >> unit;
  const std::string read = run_script_lines(
      app_, "10 print getval(getid(\"Results/SurfaceWavefront Map/Results/PeakValley/Results/PV\"), \"" + unit + "\")\n");
  EXPECT_NEAR(std::stod(read), value, 1e-6 * std::fabs(value)) << read;
  // A result that cannot be computed says why on its line.
  EXPECT_NE(block.find(" (ERROR: Cannot calculate result.)\n"), std::string::npos);

  EXPECT_EQ(run_script_lines(app_, "10 saveresults(\"" + (dir_ / "none" / "r.txt").string() + "\")\n"),
            "200:\n Cannot write file. \n \"" + (dir_ / "none" / "r.txt").string() + "\" \n");
}

// A remote client's restricted session reaches, through every built-in that names a file, only
// the files below its data directory: each is refused before anything is read or written. (The
// window built-ins that name files need the application window, which this fixture has not.)
TEST_F(ScriptApplications, FileBuiltInsOfARestrictedSessionStayInItsDataDirectory) {
  const std::filesystem::path data = dir_ / "data", outside = dir_ / "outside";
  std::filesystem::create_directories(data);
  std::filesystem::create_directories(outside);
  const std::string sample = std::string(TS_BUNDLED_CFG) + "/TiltedSphere.dat";
  const std::string in = (outside / "in.file").string();
  std::filesystem::copy_file(sample, in);
  const std::string out = (outside / "out.file").string(), out2 = (outside / "out2.file").string();
  struct Row {
    std::string line;
    std::string path;
    bool write;
  } rows[] = {
      {"loaddata(\"" + in + "\")", in, false},
      {"loadsettings(\"" + in + "\")", in, false},
      {"loadpartconfig(\"" + in + "\")", in, false},
      {"runscript(0, \"" + in + "\")", in, false},
      {"loadbitmap(1, \"" + in + "\")", in, false},
      {"loadswli(\"" + in + "\")", in, false},
      {"loadenvswli(\"" + in + "\")", in, false},
      {"savedata(0, \"" + out + "\")", out, true},
      {"savesettings(\"" + out + "\")", out, true},
      {"saveresults(\"" + out + "\")", out, true},
      {"saveswli(\"" + out + "\")", out, true},
      {"gensyschar(\"" + out + "\")", out, true},
      {"genantivibrationcal(\"" + out + "\", \"" + out2 + "\")", out, true},
  };
  bi_host host{};
  host.app_call = &app_script_call;
  bi_set_host(&host);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const std::string script = (dir_ / "r.scr").string();
    std::ofstream(script) << "5 on error gosub 9000\n10 x = 0\n20 " << row.line
                          << "\n8990 end\n9000 print errm$\n9010 error return\n";
    char printed[512] = {};
    bi_value stop{};
    EXPECT_EQ(bi_run_restricted_session(app_, script.c_str(), 1, data.c_str(), printed, &stop), 0) << printed;
    const std::string said = std::string(row.write ? "Writing to '" : "Reading '") + row.path +
                             "' is not allowed";
    EXPECT_NE(std::string(printed).find(said), std::string::npos) << printed;
  }
  bi_set_host(nullptr);
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_FALSE(std::filesystem::exists(out2));
  // The same built-ins reach a file below the data directory.
  const std::string inside = (data / "s.set").string();
  host.app_call = &app_script_call;
  bi_set_host(&host);
  std::ofstream(dir_ / "w.scr") << "10 savesettings(\"" << inside << "\")\n20 loadsettings(\"" << inside << "\")\n";
  char printed[512] = {};
  bi_value stop{};
  EXPECT_EQ(bi_run_restricted_session(app_, (dir_ / "w.scr").c_str(), 1, data.c_str(), printed, &stop), 0) << printed;
  bi_set_host(nullptr);
  EXPECT_TRUE(std::filesystem::exists(inside));
}

TEST_F(ScriptApplications, ReadsAndSavesOfTheProgramsObjectsClaimTheGuiLock) {
  // A refused claim fails each of them with an empty text, before anything is touched.
  int (*keep)(int) = claimGuiLockHook;
  claimGuiLockHook = [](int) { return 0; };
  const std::string data = (dir_ / "d.dat").string(), settings = (dir_ / "s.set").string();
  const std::string printed = run_script_lines(
      app_, "10 x = getid(\"Controls/Interferometer/Wavelength-In\")\n20 x = getval(1, \"nm\")\n30 x$ = getval$(1)\n"
            "40 savedata(0, \"" + data + "\")\n50 savesettings(\"" + settings + "\")\n60 x = getdatactrx(0, \"\")\n"
            "70 saveresults(\"" + settings + "\")\n");
  claimGuiLockHook = keep;
  std::string seven;
  for (int i = 0; i < 7; ++i) seven += "200:\n\n";
  EXPECT_EQ(printed, seven);
  EXPECT_FALSE(std::filesystem::exists(data));
  EXPECT_FALSE(std::filesystem::exists(settings));
}

}  // namespace
