// Scan-data files in the application: the scan the acquisition module keeps saved with the part's
// texts through the writer the program installs (read back by an outside reader of the format), and scan files of known surfaces (written by numpy) analysed
// into the application's data, with the refusals and the intensity record's early release.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/white_light/swl_process.h"
#include "app/engine/scan_file_writer.h"
#include "app/engine/app2.h"
#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "applications/app_families.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "instrument/scan/scan_acquire.h"
#include "instrument/scan/scan_grab.h"
#include "model/cells/param_cell.h"
#include "param_cells.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "analysis/white_light/fda_parm_file.h"
#include "analysis/white_light/fda_phase.h"
#include "phase/bucket_phase.h"
#include "support/capture_printf.h"
#include "support/script_cache.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace app_swli_test {

// An application that needs a lateral calibration.
class CalibratedApp : public OrvaneApp {
  TS_OBJECT(CalibratedApp)
 public:
  int32_t lateralCalRequired() override { return 1; }
};
TS_CLASS(CalibratedApp, OrvaneApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("lateralCalRequired", lateralCalRequired));

// An application whose own connection is recorded: its answer, or the family's connection.
class ConnectingApp : public OrvaneApp {
  TS_OBJECT(ConnectingApp)
 public:
  int32_t phaseConnect(datamat* guide, int32_t guideKind, datamat* phase, datamat* out, connectParms* parms,
                       regionList* list, shortmat* regionMap) override {
    ++calls;
    algorithm = parms->algorithm;
    if (answer) return answer;
    return OrvaneApp::phaseConnect(guide, guideKind, phase, out, parms, list, regionMap);
  }
  int calls = 0;
  int32_t answer = 0;
  int algorithm = -1;  // the connection the last call was asked for
};
TS_CLASS(ConnectingApp, OrvaneApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS());

namespace {

std::string tool(const char* name) { return "/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/" + name; }

std::string take(rt::CharString* m) {
  std::string s = m ? m->str() : "";
  if (m) m->free();
  return s;
}

ParamCell* cell(App* app, const char* ident) { return app->valueCellWithIdent(ident); }

struct Host : AppHost {
  Host() : previous(set_app_host(this)) {}
  ~Host() override { set_app_host(previous); }
  void messageArea(App*, const char*) override {}
  void confirmError(const char* text) override { errors.push_back(text); }
  void showFor(const char*, double) override {}
  void pushBusy() override {}
  void popBusy() override {}
  void flushEvents() override {}
  AppHost* previous;
  std::vector<std::string> errors;
};

// A scan file of a known surface, with its heights in counts of 4096 per fringe.
struct Scan {
  std::string path;
  std::vector<int32_t> truth;
  Scan(const TempDir& dir, const char* kind) : path(dir / (std::string(kind) + ".swl")) {
    const ScriptAnswer made = run_python_cached(std::string(TS_TEST_DATA) + "/../../tools/make_swl_scan.py", {kind, script_output(path)});
    EXPECT_TRUE(made.ok());
    EXPECT_EQ(made.text(), "");
    const std::string t = TempDir::read(path + ".truth");
    truth.resize(t.size() / 4);
    std::memcpy(truth.data(), t.data(), truth.size() * 4);
  }
};

// The largest difference of a height map from the scan's known surface (in counts of `counts` a
// fringe) after their mean difference, over the valid points; -1 when fewer than 90 % are valid.
double worstFromTruth(const datamat& m, const Scan& scan, double counts) {
  double mean = 0;
  int64_t n = 0;
  for (int32_t i = 0; i < m.size; ++i)
    if (m.matrix[i] < kNoDataMin) mean += m.matrix[i] - scan.truth[size_t(i)] * counts / 4096, ++n;
  if (n <= int64_t(m.size) * 9 / 10) return -1;
  mean /= double(n);
  double worst = 0;
  for (int32_t i = 0; i < m.size; ++i)
    if (m.matrix[i] < kNoDataMin)
      worst = std::max(worst, std::fabs(m.matrix[i] - scan.truth[size_t(i)] * counts / 4096 - mean));
  return worst;
}

class Swli : public ::testing::Test {
 protected:
  void SetUp() override {
    resetStartupOptions();
    ac_vk_free_globals();
    saved_writer = ac_vk_write_scan_file;
    ac_vk_write_scan_file = &app_write_scan_file;  // as the program's start-up installs it
    app = make("OrvaneApp");
  }
  void TearDown() override {
    ac_vk_free_globals();
    ac_vk_write_scan_file = saved_writer;
    if (app) app->free();
    userAbortFlag = 0;
  }
  static App2* make(const char* cls) {
    userAbortFlag = 0;
    return static_cast<App2*>(rt::class_named(cls)->perform(rt::sel<"new">).as<App>());
  }
  // Leaves the scan of a file in the acquisition module as a queue scan would leave it, with its
  // lateral resolution.
  static void hold(const std::string& path, float lateralRes) {
    ac_vk_free_globals();
    ac_vk_init_globals();
    acVkGlobals& G = ac_vk_globals();
    swliInfo info{};
    ASSERT_EQ(ac_swli_read_data_file(path.c_str(), nullptr, nullptr, &info, &G.queue, &G.pfn, nullptr, nullptr, nullptr),
              0);
    swliScanHeader& h = G.hdr;
    h.source = info.source, h.sys_type = info.sys_type, h.sys_board = info.sys_board;
    h.sys_serial = info.sys_serial, h.inst_id = info.inst_id, h.time_stamp = info.time_stamp;
    h.camera_width = info.camera_width, h.camera_height = info.camera_height;
    h.pixel_width = info.pixel_width, h.pixel_height = info.pixel_height, h.lateral_res = lateralRes;
    h.obj_mag = info.obj_mag;
    h.wavelength_mean = info.wavelength_mean, h.wavelength_band = info.wavelength_band;
    h.intf_scale_factor = info.intf_scale_factor, h.sign = info.sign, h.scan_length = info.scan_length;
    h.motor_scan = info.motor_scan, h.n_frames = info.n_frames, h.fringes_per_frame = info.fringes_per_frame;
    h.pifoc_gain = info.pifoc_gain, h.ramp_scan_cal = info.ramp_scan_cal, h.sys_scan_cal = info.sys_scan_cal;
    h.slow_ramp_scaler = info.slow_ramp_scaler, h.light_level_pct = info.light_level_pct;
    h.num_disper = info.num_disper;
    G.pfn_valid = G.pfn.matrix != nullptr;
    G.last_ram = false;
    G.scan_present = true;
  }
  acVkWriteScanFileFn saved_writer = nullptr;
  App2* app = nullptr;
  TempDir dir;
};

TEST_F(Swli, TheHeldScanIsSavedWithThePartsTexts) {
  Host host;
  const std::string out = dir / "saved.swl";
  // Nothing held: the message, the error number for the command, and no file.
  EXPECT_EQ(take(app->saveSwliTo(out.c_str())), " There is no SWLI data to save. ");
  app->userSaveSwli();
  EXPECT_EQ(app->errorNum(), 832);
  EXPECT_EQ(userAbortFlag, 1);
  userAbortFlag = 0;

  Scan scan(dir, "tilt");
  hold(scan.path, 1e-6f);
  ASSERT_TRUE(ac_vk_scan_data_present());
  cell(app, "P_COMMENT")->perform(rt::sel<"string:">, "flat under test");
  cell(app, "P_PART_LOT_NUM")->perform(rt::sel<"string:">, "L-42");
  cell(app, "P_PART_NAME")->perform(rt::sel<"string:">, "window");
  cell(app, "P_PART_SER_NUM")->perform(rt::sel<"string:">, "SN 7");
  EXPECT_EQ(take(app->saveSwliTo(out.c_str())), "");
  EXPECT_EQ(app->lastSwliFilePath(), out);
  const std::string dump = run_shell(tool("swl_struct.py") + " dump " + out);
  for (const char* line : {"comment=flat under test\n", "lot_num=L-42\n", "part_num=window\n", "part_ser_num=SN 7\n"})
    EXPECT_NE(dump.find(line), std::string::npos) << line << dump.substr(0, 2000);
  // A write that fails answers its reason and keeps the last path.
  EXPECT_NE(take(app->saveSwliTo((dir / "no/such/dir/x.swl").c_str())), "");
  EXPECT_EQ(app->lastSwliFilePath(), out);
  // "Reset SWLI Memory" lets the scan go.
  app->userResetSwliMemory();
  EXPECT_FALSE(ac_vk_scan_data_present());
  EXPECT_EQ(take(app->saveSwliTo(out.c_str())), " There is no SWLI data to save. ");
}

TEST_F(Swli, AScanFileBecomesTheApplicationsData) {
  // The second file is the same surface scanned from above (the focus falling a step a frame,
  // its sign -1): its heights are the surface's too, not the surface turned over.
  for (const char* kind : {"tilt", "tilt-down"}) {
    SCOPED_TRACE(kind);
    Scan scan(dir, kind);
    const int32_t res = int32_t(cell(app, "P_PHASE_RES")->perform(rt::sel<"selectionKey">).integer());
    const double counts = res == 0 ? 4096 : res == 1 ? 32768 : 131072;
    app->acqContextSetupType(3);  // as a measurement of a three-surface cavity left it
    userAbortFlag = 0;
    ASSERT_EQ(take(app->loadSwliFrom(scan.path.c_str())), "");
    EXPECT_EQ(userAbortFlag, 0);
    ASSERT_TRUE(app->cnMatValid(0));
    EXPECT_TRUE(app->acDataValid());
    // The setup the scan is described with is the settings', none in an application without the cell.
    ASSERT_EQ(app->cellWithIdent("P_SETUP_TYPE"), nullptr);
    EXPECT_EQ(app->setupType(), 0);
    EXPECT_EQ(app->dfattrPtr()->setup_type, 0);
    EXPECT_EQ(app->cameraState().context, 1);
    EXPECT_EQ(app->cameraState().liveData, 0);
    EXPECT_EQ(app->lastSwliFilePath(), scan.path);
    EXPECT_EQ(app->camera().width, 640);
    EXPECT_FLOAT_EQ(app->dfattrPtr()->wavelength_in, 600e-9f);
    EXPECT_FLOAT_EQ(app->dfattrPtr()->lateral_res, 1e-6f);
    // The heights are the known surface's (numpy's), up to one piston, within a 17th of a frame.
    const datamat& m = *app->cnmatPtr(0);
    ASSERT_EQ(int64_t(m.size), int64_t(scan.truth.size()));
    const double worst = worstFromTruth(m, scan, counts);
    EXPECT_GE(worst, 0);
    EXPECT_LE(worst, 60 * counts / 4096);
    // "Time:" is the scan's, the application's own the time of the load.
    EXPECT_EQ(cell(app, "A_TIME")->perform(rt::sel<"time">).dbl(), 0);
    EXPECT_EQ(cell(app, "A_TIME")->dataValid(), 1);
    EXPECT_GT(app->timeStamp(), 1e9);
  }
}

// A "Phase 1" scan is connected by the application's own connection, with the connection the
// settings name (plain or noise tolerant): its message ends the load, its map is the data.
TEST_F(Swli, APhaseOneScanIsConnectedByTheApplication) {
  auto* own = static_cast<ConnectingApp*>(make("ConnectingApp"));
  ASSERT_NE(own, nullptr);
  test_cells::sel(own, "P_FDA_RES", 20);
  fda_set_bucket_phase(&ac_phase_fb);  // as the program's start-up installs it
  Scan scan(dir, "solid");  // the whole scan, which the phase analysis needs
  const int32_t res = int32_t(cell(own, "P_PHASE_RES")->perform(rt::sel<"selectionKey">).integer());
  const double counts = res == 0 ? 4096 : res == 1 ? 32768 : 131072;
  for (const int alg : {0, 1}) {
    SCOPED_TRACE(alg ? "Noise Tolerant" : "Normal");
    test_cells::sel(own, "P_CONNECT_ALG", alg);
    own->calls = 0;
    own->answer = 331;
    userAbortFlag = 0;
    const bool had = own->cnMatValid(0);
    EXPECT_EQ(take(own->loadSwliFrom(scan.path.c_str())), messageText(331));
    EXPECT_EQ(own->calls, 1);
    EXPECT_EQ(own->algorithm, alg);
    EXPECT_EQ(own->cnMatValid(0), had) << "the failed load leaves the data as it was";
    own->answer = 0;
    userAbortFlag = 0;
    EXPECT_EQ(take(own->loadSwliFrom(scan.path.c_str())), "");
    EXPECT_EQ(own->calls, 2);
    EXPECT_EQ(own->algorithm, alg);
    ASSERT_TRUE(own->cnMatValid(0));
    // Either connection gives the known surface (numpy's), up to one piston.
    const double worst = worstFromTruth(*own->cnmatPtr(0), scan, counts);
    EXPECT_GE(worst, 0);
    EXPECT_LE(worst, 60 * counts / 4096);
  }
  fda_set_bucket_phase(nullptr);
  own->free();
}

TEST_F(Swli, RefusalsLeaveTheDataAsItWas) {
  Host host;
  Scan scan(dir, "tilt");
  // Without a lateral calibration in the scan, an application that needs one refuses it.
  hold(scan.path, 0);
  const std::string uncalibrated = dir / "uncalibrated.swl";
  ASSERT_EQ(app->saveSwliTo(uncalibrated.c_str()), nullptr);
  App2* calibrated = make("CalibratedApp");
  EXPECT_EQ(take(calibrated->loadSwliFrom(uncalibrated.c_str())), " Lateral calibration required. ");
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_FALSE(calibrated->cnMatValid(0));
  calibrated->free();
  userAbortFlag = 0;
  EXPECT_EQ(take(app->loadSwliFrom(uncalibrated.c_str())), "");
  EXPECT_EQ(userAbortFlag, 0);

  // The films' reflectivity ratio filter needs its minimum at or below its maximum.
  test_cells::on(app, "P_BOTTOM_TOP_REFLECTIVITY_RATIO_FILTER");
  const struct {
    double min, max;
    const char* message;
  } ratios[] = {{0.8, 0.5, " Error. Films min reflectivity ratio is greater than films max reflectivity ratio "},
                {0.5, 0.5, ""}};
  for (const auto& r : ratios) {
    SCOPED_TRACE(r.min);
    test_cells::num(app, "P_FILMS_MIN_REFL_RATIO", r.min);
    test_cells::num(app, "P_FILMS_MAX_REFL_RATIO", r.max);
    userAbortFlag = 0;
    EXPECT_EQ(take(app->loadSwliFrom(uncalibrated.c_str())), r.message);
  }
  test_cells::on(app, "P_BOTTOM_TOP_REFLECTIVITY_RATIO_FILTER", false);
  userAbortFlag = 0;

  // A file that is no scan answers the reader's reason.
  const std::string junk = dir / "junk.swl";
  TempDir::write(junk, std::string(4000, 'x'));
  userAbortFlag = 0;
  EXPECT_NE(take(app->loadSwliFrom(junk.c_str())), "");
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_TRUE(app->cnMatValid(0));
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(Swli, ALargeFrameStackGoesBeforeTheAnalysis) {
  // A stack of more than 100 frames becomes one frame of no data before the analysis (seen here
  // where the analysis fails: a parameter file that cannot be read); 100 frames stay.
  Scan scan(dir, "tilt");
  cell(app, "P_LOAD_SWLI_PARM_FILE")->perform(rt::sel<"string:">, "none.prm");
  for (int16_t frames : {101, 100}) {
    SCOPED_TRACE(frames);
    acmat* ac = app->acmatPtr();
    dm_free_ac(ac);
    const windowInfo w{0, 0, 16, 8};
    ASSERT_EQ(dm_resize_ac(ac, &w, frames, 0), 0);
    std::fill(ac->matrix, ac->matrix + ac->size, uint16_t(7));
    userAbortFlag = 0;
    EXPECT_NE(take(app->loadSwliFrom(scan.path.c_str())), "");
    EXPECT_EQ(userAbortFlag, 1);
    ac = app->acmatPtr();
    if (frames > 100) {
      EXPECT_EQ(ac->n_frames, 1);
      EXPECT_EQ(ac->matrix[0], 0xFFFF);
    } else {
      EXPECT_EQ(ac->n_frames, 100);
      EXPECT_EQ(ac->matrix[0], 7);
    }
    EXPECT_EQ(std::memcmp(&ac->window, &w, sizeof w), 0);
  }
}

}  // namespace

// ---- the white-light calibration files

// A mask editor that notes what it is asked and can fail its writes and reads.
class ParkingEditor : public rt::Object {
  TS_OBJECT(ParkingEditor)
 public:
  ParkingEditor() = default;
  ParkingEditor(const ParkingEditor&) = delete;
  rt::Object* saveMasksTo(rt::Object* path) {
    calls += std::string("save:") + static_cast<rt::CharString*>(path)->str() + " ";
    return failSave ? rt::make<rt::CharString>(" Cannot write file. ") : nullptr;
  }
  rt::Object* loadMasksFrom(rt::Object* path) {
    calls += std::string("load:") + static_cast<rt::CharString*>(path)->str() + " ";
    return failLoad ? rt::make<rt::CharString>(" Cannot read masks. ") : nullptr;
  }
  ParkingEditor* reset() {
    calls += "reset ";
    return this;
  }
  std::string calls;
  bool failSave = false, failLoad = false;
};
TS_CLASS(ParkingEditor, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("saveMasksTo:", saveMasksTo),
         TS_OP("loadMasksFrom:", loadMasksFrom), TS_OP("reset", reset));

// An application whose scan analysis writes the calibration file (or leaves it) at once.
class WritingApp : public OrvaneApp {
  TS_OBJECT(WritingApp)
 public:
  rt::CharString* loadSwliFrom(const char*) override {
    generatingSeen = antiVibCalGenerating();
    if (writes) TempDir::write("cal.avc", "calibration " + std::to_string(++written));
    return nullptr;
  }
  bool writes = true;
  int written = 0;
  int32_t generatingSeen = -1;
};
TS_CLASS(WritingApp, OrvaneApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS());

namespace {

// The working directory of one test, the program's own back after it.
struct InDir {
  explicit InDir(const std::string& d) {
    if (!getcwd(old, sizeof old)) old[0] = '\0';
    EXPECT_EQ(chdir(d.c_str()), 0);
  }
  ~InDir() { EXPECT_EQ(chdir(old), 0); }
  char old[4096];
};

// An "fda.txt" where the program runs changes the analysis of a scan the user loads, and only
// that run's: the application's own setting stays.
TEST_F(Swli, AnFdaTxtInTheWorkingDirectoryOverridesTheLoadedScansAnalysis) {
  Scan scan(dir, "tilt");
  const int32_t before = app_cells::keyOf(app, "P_FDA_RES");
  ASSERT_NE(before, -5);
  TempDir::write(dir / "fda.txt", "# the analysis wanted for this scan\nfdatype fast_af\n");
  InDir here(dir.path());
  fda_set_override_file(nullptr);  // as the program starts: nothing looked for yet
  CapturePrintf log;
  ASSERT_EQ(take(app->loadSwliFrom(scan.path.c_str())), "");
  fda_set_override_file(nullptr);
  EXPECT_NE(log.text().find("opened fda.txt file\nProcessing fda.txt file\n"), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("Override file: fdaType " + std::to_string(before) + " -> -5\n"), std::string::npos)
      << log.text();
  EXPECT_EQ(app_cells::keyOf(app, "P_FDA_RES"), before);
}

TEST_F(Swli, CalibrationGenerationPutsTheMasksBackOnEveryPath) {
  Host host;
  Scan scan(dir, "tilt");
  InDir here(dir.path());
  const int interactive = interactiveMode;
  interactiveMode = 0;  // as a script runs them: no questions
  struct Case {
    const char* name;
    int32_t fda, mode;
    const char *given, *scanFile;
    bool failSave, failLoad, existing;
    const char* answer;  // "" for none
    const char* calls;
  } cases[] = {
      {"no such mode", 7, 4, "cal.avc", "", false, false, false, " Error. Invalid Parameter. ", ""},
      {"not the anti-vibration analysis", 0, 2, "cal.avc", "", false, false, false,
       " Error. FDA mode must be set to Anti-vibration. ", ""},
      {"masks that cannot be written", 7, 2, "cal.avc", "", true, false, false, " Cannot write file. ",
       "save:tsusermasks.mas "},
      {"a name to build while loading", 7, 2, "@", "", false, false, false,
       " Cannot auto generate anti-vibration calibration file name when loading SWLI. ",
       "save:tsusermasks.mas reset load:tsusermasks.mas "},
      {"no instrument to measure with", 7, 1, "cal.avc", "", false, false, false, " There is no active instrument. ",
       "save:tsusermasks.mas reset load:tsusermasks.mas "},
      {"a scan file that is not there", 7, 2, "cal.avc", "none.swl", false, false, false, "*",
       "save:tsusermasks.mas reset load:tsusermasks.mas "},
      {"an old file the analysis left as it was", 7, 2, "cal.avc", "none.swl", false, false, true, "*",
       "save:tsusermasks.mas reset load:tsusermasks.mas "},
      {"masks that cannot be read back after a failure", 7, 1, "cal.avc", "", false, true, false,
       " Cannot read masks. ", "save:tsusermasks.mas reset load:tsusermasks.mas "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* editor = rt::make<ParkingEditor>();
    editor->failSave = c.failSave;
    editor->failLoad = c.failLoad;
    app->instrumentParts(nullptr, editor, nullptr, nullptr, nullptr);
    std::remove("cal.avc");
    if (c.existing) TempDir::write("cal.avc", "old");
    test_cells::sel(app, "P_FDA_RES", c.fda);
    test_cells::text(app, "P_ANTI_VIBRATION_CAL_FILE_NAME", "");
    userAbortFlag = 0;
    const std::string answer = take(app->generateAntiVibrationCal(c.given, c.scanFile, c.mode));
    if (std::string(c.answer) == "*") EXPECT_NE(answer, "");
    else EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(editor->calls, c.calls);
    EXPECT_EQ(app->antiVibCalGenerating(), 0);
    if (c.existing) {
      EXPECT_FALSE(std::ifstream("cal.avc").good()) << "a failed generation leaves no file";
    }
    app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
    editor->free();
  }
  // The FDA resolutions each file is made with, beside their neighbours, and the modes just
  // outside 1..3; a name to build while loading is what the accepted ones get to.
  const struct {
    bool antiVibration;
    int32_t fda, mode;
    const char* answer;
  } fdas[] = {
      {false, 3, 2, " Error. FDA mode must be set to Films. "},
      {false, 4, 2, " Cannot auto generate system characterization file name when loading SWLI. "},
      {false, 5, 2, " Cannot auto generate system characterization file name when loading SWLI. "},
      {false, 7, 2, " Error. FDA mode must be set to Films. "},
      {true, 5, 2, " Error. FDA mode must be set to Anti-vibration. "},
      {true, 8, 2, " Error. FDA mode must be set to Anti-vibration. "},
      {false, 4, 0, " Error. Invalid Parameter. "},
      {true, 7, 0, " Error. Invalid Parameter. "},
  };
  for (const auto& f : fdas) {
    SCOPED_TRACE(testing::Message() << f.antiVibration << " " << f.fda << " " << f.mode);
    test_cells::sel(app, "P_FDA_RES", f.fda);
    const std::string answer = take(f.antiVibration ? app->generateAntiVibrationCal("@", "", f.mode)
                                                    : app->generateSysChar("@", "", f.mode));
    EXPECT_EQ(answer, f.answer);
    EXPECT_EQ(app->sysCharGenerating(), 0);
    EXPECT_EQ(app->antiVibCalGenerating(), 0);
  }

  // An analysis that writes the file counts as made and the masks come back, even when their
  // read fails (which is then the answer); an old file left as it was is not taken for made.
  struct Made {
    const char* name;
    bool writes, existing, failLoad;
    const char* answer;
  } made[] = {{"written", true, false, false, ""},
              {"written over an old one", true, true, false, ""},
              {"an old one left as it was", false, true, false, " Unable to create anti-vibration calibration file. "},
              {"written, but the masks cannot be read back", true, false, true, " Cannot read masks. "}};
  for (const Made& c : made) {
    SCOPED_TRACE(c.name);
    auto* writer = static_cast<WritingApp*>(make("WritingApp"));
    auto* editor = rt::make<ParkingEditor>();
    editor->failLoad = c.failLoad;
    writer->instrumentParts(nullptr, editor, nullptr, nullptr, nullptr);
    writer->writes = c.writes;
    std::remove("cal.avc");
    if (c.existing) TempDir::write("cal.avc", "old");
    test_cells::sel(writer, "P_FDA_RES", 7);
    test_cells::text(writer, "P_ANTI_VIBRATION_CAL_FILE_NAME", "");
    userAbortFlag = 0;
    EXPECT_EQ(take(writer->generateAntiVibrationCal("cal.avc", "scan.swl", 2)), c.answer);
    EXPECT_EQ(writer->generatingSeen, 1) << "the analysis ran with the flag set";
    EXPECT_EQ(writer->antiVibCalGenerating(), 0);
    EXPECT_EQ(editor->calls, "save:tsusermasks.mas reset load:tsusermasks.mas ");
    EXPECT_EQ(app_cells::textOf(writer, "P_ANTI_VIBRATION_CAL_FILE_NAME"), "cal.avc");
    writer->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
    writer->free();
    editor->free();
  }
  interactiveMode = interactive;
  userAbortFlag = 0;
}

TEST_F(Swli, ChosenCalibrationFilesKeepTheirNamesOnly) {
  test_cells::text(app, "P_FILMS_SYS_CHAR_FILE_NAME", "");
  test_cells::text(app, "P_ANTI_VIBRATION_CAL_FILE_NAME", "");
  ParamCell* sysChar = cell(app, "P_FILMS_SYS_CHAR_FILE_NAME");
  ParamCell* antiVib = cell(app, "P_ANTI_VIBRATION_CAL_FILE_NAME");
  ASSERT_TRUE(sysChar && antiVib);
  EXPECT_EQ(app->selectSysCharFile("/some/where/films.syc"), nullptr);
  EXPECT_EQ(app->selectAntiVibrationCalFile("other/vib.avc"), nullptr);
  EXPECT_EQ(app_cells::textOf(app, "P_FILMS_SYS_CHAR_FILE_NAME"), "films.syc");
  EXPECT_EQ(app_cells::textOf(app, "P_ANTI_VIBRATION_CAL_FILE_NAME"), "vib.avc");
  EXPECT_EQ(app->selectSysCharFile(nullptr), nullptr);
  EXPECT_EQ(app_cells::textOf(app, "P_FILMS_SYS_CHAR_FILE_NAME"), "films.syc") << "no path changes nothing";
  // The default names need an instrument to be built from.
  Host host;
  app->userSelectDefaultSysCharFile();
  app->userSelectDefaultAntiVibrationCalFile();
  EXPECT_EQ(host.errors, (std::vector<std::string>{
                             " Cannot use default Sys Char file unless you have an active instrument. ",
                             " Cannot use default anti-vibration calibration file unless you have an active instrument. "}));
}

}  // namespace

namespace {

TEST_F(Swli, ScanFileAgainstTheFieldFlatteningFiles) {
  // The field-flattening files as read (their attributes; no dark reference, so its range is 0).
  dfAttr& flat = *app->fieldFlatAttrRecord();
  flat = dfAttr{};
  flat.rem_fringes = 1;
  flat.camera_width = 640, flat.camera_height = 480;
  flat.pixel_width = flat.pixel_height = 5e-6f;
  std::snprintf(flat.obj_name, sizeof flat.obj_name, "10X");
  std::snprintf(flat.zoom_descr, sizeof flat.zoom_descr, "1.0X");
  const char* fringes = " Intensity data must have fringes removed. ";
  const char* camera = " Camera Mode must match for Intensity Field Flattening. ";
  const char* range = " Range must match for Intensity Field Flattening. ";
  const char* objective = " Objective must match for Intensity Field Flattening. ";
  const char* zoom = " Image Zoom must match for Intensity Field Flattening. ";
  struct Case {
    const char* name;
    void (*change)(swliLoadParms&, swliInfo&, dfAttr&, acmat&);
    const char* answer;  // null: none
  } cases[] = {
      {"all alike", [](swliLoadParms&, swliInfo&, dfAttr&, acmat&) {}, nullptr},
      {"fringes kept in the scan", [](swliLoadParms& p, swliInfo&, dfAttr&, acmat&) { p.remove_fringes = 0; }, fringes},
      {"another camera height", [](swliLoadParms&, swliInfo& h, dfAttr&, acmat&) { h.camera_height = 240; }, camera},
      {"another pixel", [](swliLoadParms&, swliInfo& h, dfAttr&, acmat&) { h.pixel_width = 4e-6f; }, camera},
      {"another range", [](swliLoadParms&, swliInfo&, dfAttr&, acmat& i) { i.range = 4095; }, range},
      {"another objective", [](swliLoadParms&, swliInfo& h, dfAttr&, acmat&) { std::snprintf(h.obj_name, 12, "20X"); },
       objective},
      {"another objective the file does not name",
       [](swliLoadParms&, swliInfo& h, dfAttr& a, acmat&) { std::snprintf(h.obj_name, 12, "20X"), a.obj_name[0] = 0; },
       nullptr},
      {"another zoom after another objective",
       [](swliLoadParms&, swliInfo& h, dfAttr& a, acmat&) {
         std::snprintf(h.obj_name, 12, "20X"), std::snprintf(a.zoom_descr, 8, "2.0X");
       },
       zoom},
      {"the optics checked whatever the camera gave",
       [](swliLoadParms& p, swliInfo&, dfAttr& a, acmat&) { p.remove_fringes = 0, std::snprintf(a.zoom_descr, 8, "2.0X"); },
       zoom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    swliLoadParms parms{};
    parms.remove_fringes = 1;
    swliInfo header{};
    header.camera_width = 640, header.camera_height = 480;
    header.pixel_width = header.pixel_height = 5e-6f;
    std::snprintf(header.obj_name, sizeof header.obj_name, "10X");
    dfAttr attr{};
    std::snprintf(attr.obj_name, sizeof attr.obj_name, "10X");
    std::snprintf(attr.zoom_descr, sizeof attr.zoom_descr, "1.0X");
    acmat inten{};
    c.change(parms, header, attr, inten);
    const std::string answer = take(app->checkIntensityFieldFlatSWLIFileParams(&inten, &attr, &header, &parms));
    EXPECT_EQ(answer, c.answer ? c.answer : "");
  }
}

}  // namespace

namespace {

TEST_F(Swli, FieldFlatteningOfALoadedScanNeedsItsFiles) {
  Scan scan(dir, "tilt");
  test_cells::on(app, "P_INTENS_FIELD_FLAT", true);
  test_cells::text(app, "P_INTENS_FIELD_FLAT_DIR", dir.path().c_str(), 200);
  test_cells::text(app, "P_INTENS_DARK_REF_FILE", "dark.dat");
  test_cells::text(app, "P_INTENS_SYS_ERR_FILE", "flat.dat");
  userAbortFlag = 0;
  const std::string answer = take(app->loadSwliFrom(scan.path.c_str()));
  EXPECT_EQ(answer, " Cannot read Intensity Dark Ref file " + (dir / "dark.dat") + " ");
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(app->dfattrPtr()->intens_field_flat, 0);
}

}  // namespace

}  // namespace app_swli_test
