// The step-height application on the simulated white-light profiler: a known step measured
// between a reference area on the low side and a test area on the high side, and the automatic
// step calibration that finds a scale error of the PIFOC and rewrites the system calibration
// file (read back here as text), after which the step measures its nominal height; a selected
// scan calibrated alone rewrites its ramp file (read back by Python's struct).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/data_prompts.h"
#include "core/fs/config_dirs.h"
#include "core/fs/dir_util.h"
#include "hardware/recording_host.h"
#include "model/startup/startup_options.h"
#include "profiler_rig.h"
#include "results/numeric/num_dc.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"
#include "units/unit_table.h"

constexpr int kWindowW = 160, kWindowH = 96;
constexpr double kStep = 1e-6;

// The mask editor of the step: the scan's window, the reference area left of the step and the test
// area right of it, each a band clear of the step's edge.
class StepWindow : public ProfilerWindow {
  TS_OBJECT(StepWindow)
 public:
  StepWindow() {
    dm_init_mask(&test);
    dm_init_mask(&ref);
    test.bits = ref.bits = 1;
  }
  ~StepWindow() override {
    dm_free_mask(&test);
    dm_free_mask(&ref);
  }
  StepWindow(const StepWindow&) = delete;
  void areas(int W, int H) {
    const windowInfo camera{0, 0, int16_t(W), int16_t(H)};
    for (mask* m : {&test, &ref}) {
      ASSERT_EQ(dm_resize_mask(m, &camera, 0), 0);
      std::memset(m->matrix, 0, size_t(mask_padded_width(camera)) * size_t(H));
    }
    for (int y = H / 2 - kWindowH / 2 + 8; y < H / 2 + kWindowH / 2 - 8; ++y) {
      std::memset(mt_mask_elem(&ref, W / 2 - kWindowW / 2 + 8, y), 1, size_t(kWindowW / 2 - 24));
      std::memset(mt_mask_elem(&test, W / 2 + 16, y), 1, size_t(kWindowW / 2 - 24));
    }
  }
  int32_t tstMaskDefined() { return 1; }
  int32_t refMaskDefined() { return 1; }
  void* testMask() { return &test; }
  void* referenceMask() { return &ref; }
  mask test{}, ref{};
};

TS_CLASS(StepWindow, ProfilerWindow, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("tstMaskDefined", tstMaskDefined),
         TS_OP("refMaskDefined", refMaskDefined), TS_OP("testMask", testMask), TS_OP("referenceMask", referenceMask));

namespace {


// The user's answers: every question is recorded and answered by the list in order (yes when it
// runs out).
std::vector<std::string> asked;
std::vector<bool> answers;
std::function<void(const std::string&)> on_question;  // sees each question before it is answered
bool answer(const char* question) {
  asked.push_back(question);
  if (on_question) on_question(question);
  if (answers.empty()) return true;
  const bool a = answers.front();
  answers.erase(answers.begin());
  return a;
}

// The two ScanCal values of a system calibration file, by its text.
std::vector<double> scan_cal_of(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  std::smatch m;
  if (!std::regex_search(s, m, std::regex(R"(\nScanCal\s+(\S+)(?:\s+(\S+))?)"))) return {};
  std::vector<double> v{std::atof(m[1].str().c_str())};
  if (m[2].matched) v.push_back(std::atof(m[2].str().c_str()));
  return v;
}

class StepHeight : public ::testing::Test {
 protected:
  void SetUp() override {
    resetStartupOptions();
    userAbortFlag = 0;
    App2::quietFlag = 0;
    old = set_data_prompts(&prompts);
    asked.clear();
    answers.clear();
    on_question = nullptr;
  }
  void TearDown() override {
    if (calFile) std::free(*calFile), *calFile = nullptr;
    held.reset();
    set_data_prompts(&old);
    userAbortFlag = 0;
    resetStartupOptions();
  }
  // The rig with the step, its PIFOC moving (1 + error) times what its ramps believe.
  ProfilerRig* rig(double error) {
    auto* editor = rt::make<StepWindow>();
    held = std::make_unique<ProfilerRig>([](SimWorld& w) { w.step_height = kStep, w.step_line = true, w.noise = 0; },
                                           kWindowW, kWindowH, "StepHtApp", editor);
    ProfilerRig* r = held.get();
    if (!r->ok) return r;
    editor->areas(r->rig->si->acqWidth, r->rig->si->acqHeight);
    r->rig->world.pifoc_m_per_count *= 1 + error;
    sysInfo* si = r->rig->si;
    std::free(si->calFilePath);
    si->calFilePath = strdup((dir / "syscal.txt").c_str());
    calFile = &si->calFilePath;
    return r;
  }
  double average(App* app) {
    auto* c = dynamic_cast<NumDC*>(app->lookupCell("APP/D_REF_TST_MAT/D_AVG_HT"));
    auto* steps = dynamic_cast<DataCell*>(app->lookupCell("APP/D_REF_TST_MAT"));
    if (!c || !steps) return NAN;
    steps->process();
    c->process();
    return c->numberInUnits(kUnitMeters);
  }

  TempDir dir;
  char** calFile = nullptr;
  std::unique_ptr<ProfilerRig> held;
  DataPrompts prompts{nullptr, nullptr, &answer};
  DataPrompts old{};
  std::vector<std::string> seen;
  RecordingHost host{&seen};
};

TEST_F(StepHeight, AKnownStepGivesItsAverageHeight) {
  CapturePrintf cap;
  auto r = rig(0);
  ASSERT_TRUE(r->ok) << cap.text();
  r->measure->press();
  ASSERT_EQ(userAbortFlag, 0) << r->app->errorNum() << " " << cap.text();
  EXPECT_NEAR(std::fabs(average(r->app)), kStep, 0.01 * kStep) << cap.text();
}

TEST_F(StepHeight, AutoStepCalFindsThePifocScaleErrorAndRewritesTheSystemFile) {
  CapturePrintf cap;
  const double error = 0.05;
  auto r = rig(error);
  ASSERT_TRUE(r->ok) << cap.text();
  App* app = r->app;
  test_cells::num(app, "P_NOMINAL_STEP_HEIGHT", kStep);
  test_cells::num(app, "P_AUTO_STEP_CAL_AVGS", 2);
  // The scan ramp is loaded into the PIFOC by a first measurement, as the user's would.
  r->measure->press();
  app->perform(rt::sel<"userAutoStepCal">);
  ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
  const double measured = std::fabs(average(app));
  ASSERT_GT(std::fabs(measured / kStep - 1), 0.01) << "the scale error shows in the step";
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], " Do you want to calibrate the system \n (affects all PIFOC scan ramps) ? ");
  char verdict[160];
  std::snprintf(verdict, sizeof verdict, " OK to change system calibration file \n scale value from %7.5f to %7.5f ? ",
                1.0, kStep / measured);
  EXPECT_NE(asked[1].find(" Auto Step Calibration Results"), std::string::npos);
  EXPECT_NE(asked[1].find(verdict), std::string::npos) << asked[1];
  const std::vector<double> cal = scan_cal_of(dir / "syscal.txt");
  ASSERT_FALSE(cal.empty()) << "the system calibration file was written";
  EXPECT_NEAR(cal[0], kStep / measured, 1e-5);
  EXPECT_NEAR(r->rig->si->scanCal[0], kStep / measured, 1e-9);

  // Measured again with the new scale the step is its nominal height.
  r->measure->press();
  EXPECT_NEAR(std::fabs(average(app)), kStep, 0.005 * kStep);

  // "Reset Cal" puts the scale back to 1.
  asked.clear();
  app->perform(rt::sel<"userResetCal">);
  EXPECT_EQ(asked.size(), 1u);
  // The file keeps no ScanCal line for the default scale of 1.
  EXPECT_TRUE(scan_cal_of(dir / "syscal.txt").empty());
  EXPECT_EQ(r->rig->si->scanCal[0], 1.0);
  asked.clear();
  app->perform(rt::sel<"userResetCal">);
  EXPECT_TRUE(asked.empty()) << "nothing to reset";
}

// A ramp of its own kind (type 17) is calibrated alone: its file in the ramp directory is
// rewritten with the new scale, read back here by Python's struct from the 328-byte header
// (big-endian up to byte 167: the magic "RAMQ" at 0, the type at 4, the point count at 16 and the
// scale at 160), the points unchanged after it.
TEST_F(StepHeight, AutoStepCalOfTheSelectedScanRewritesItsRampFile) {
  CapturePrintf cap;
  auto r = rig(0.05);
  ASSERT_TRUE(r->ok) << cap.text();
  App* app = r->app;
  sysInfo* si = r->rig->si;
  test_cells::num(app, "P_NOMINAL_STEP_HEIGHT", kStep);
  r->measure->press();
  ASSERT_EQ(userAbortFlag, 0) << cap.text();
  rampInfo& ramp = si->rampTable[r->ramp];
  const std::string path = std::string(tb_get_ramps_dir()) + "/" + ramp.fileName;
  const std::string points_before = run_shell("/usr/bin/python3 -c \"import hashlib,sys; d=open(sys.argv[1],'rb').read(); "
                                              "print(len(d), hashlib.md5(d[328:]).hexdigest())\" " + path);
  // The ramp is of type 17 when the scan is chosen; the scans themselves run on the ramp as the
  // profiler loaded it (the simulated white-light world has no phase scans).
  ramp.hdr.rampType = 17;
  ramp.hdr.scanCal = 0;
  on_question = [&ramp](const std::string& q) {
    if (q.find("only the selected scan") != std::string::npos) ramp.hdr.rampType = 0;
  };
  app->perform(rt::sel<"userAutoStepCal">);
  on_question = nullptr;
  ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
  ASSERT_EQ(asked.size(), 2u) << cap.text();
  EXPECT_EQ(asked[0], " Do you want to calibrate only the selected scan ? ");
  EXPECT_NE(asked[1].find(" OK to change ramp calibration file \n scale value from 0.00000 to "), std::string::npos)
      << asked[1];
  const double expected = kStep / std::fabs(average(app));
  EXPECT_NEAR(ramp.hdr.scanCal, expected, 1e-6);
  const std::string read = run_shell(
      "/usr/bin/python3 -c \"import struct,sys; d=open(sys.argv[1],'rb').read(); "
      "m,t=struct.unpack_from('>4si',d,0); n=struct.unpack_from('>i',d,16)[0]; s=struct.unpack_from('>f',d,160)[0]; "
      "print(m.decode(), t, n, len(d)-328-2*n, repr(s))\" " + path);
  char magic[8] = "";
  int type = 0, n = 0, rest = -1;
  double scale = 0;
  ASSERT_EQ(std::sscanf(read.c_str(), "%4s %d %d %d %lf", magic, &type, &n, &rest, &scale), 5) << read;
  EXPECT_STREQ(magic, "RAMQ");
  EXPECT_EQ(type, 0);
  EXPECT_EQ(n, ramp.hdr.nPoints);
  EXPECT_EQ(rest, 0) << "the header and the points, nothing else";
  EXPECT_NEAR(scale, expected, 1e-6);
  EXPECT_EQ(run_shell("/usr/bin/python3 -c \"import hashlib,sys; d=open(sys.argv[1],'rb').read(); print(len(d), hashlib.md5(d[328:]).hexdigest())\" " + path),
            points_before) << "the points are the ramp's";
  EXPECT_EQ(si->scanCal[0], 1.0) << "the system's scale stays";
}

// A ramp name read from the ramp files that would lead out of the ramp directory is refused with
// a message, and nothing is written.
TEST_F(StepHeight, AutoStepCalRefusesARampNameOutsideTheRampDirectory) {
  CapturePrintf cap;
  auto r = rig(0.05);
  ASSERT_TRUE(r->ok) << cap.text();
  App* app = r->app;
  test_cells::num(app, "P_NOMINAL_STEP_HEIGHT", kStep);
  r->measure->press();
  rampInfo& ramp = r->rig->si->rampTable[r->ramp];
  const std::string outside = std::string(tb_get_ramps_dir()) + "/../escaped.b12345";
  std::snprintf(ramp.fileName, sizeof ramp.fileName, "%s", "../escaped.b12345");
  ramp.hdr.rampType = 17;
  on_question = [&ramp](const std::string& q) {
    if (q.find("only the selected scan") != std::string::npos) ramp.hdr.rampType = 0;
  };
  app->perform(rt::sel<"userAutoStepCal">);
  on_question = nullptr;
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_STREQ(app->errorMessage()->str(),
               " Auto step calibration: the ramp's file name leads out of the ramp directory. ");
  EXPECT_EQ(asked.size(), 1u) << "no question to write";
  EXPECT_FALSE(u_file_status(outside.c_str()));
  userAbortFlag = 0;
}

// Inconsistent ramp data ends the calibration with one log line naming the operation, and nothing
// more: no box, no question, the abort flag clear, no file written.
TEST_F(StepHeight, AutoStepCalOnInconsistentRampDataOnlyLogs) {
  CapturePrintf cap;
  auto r = rig(0);
  ASSERT_TRUE(r->ok) << cap.text();
  App* app = r->app;
  test_cells::num(app, "P_NOMINAL_STEP_HEIGHT", kStep);
  r->measure->press();
  ASSERT_EQ(userAbortFlag, 0) << cap.text();
  sysInfo* si = r->rig->si;
  rampInfo& ramp = si->rampTable[r->ramp];
  const int32_t count = si->rampCount;
  const int16_t type = ramp.hdr.rampType;
  const auto slot = ramp.slot;
  const struct {
    const char* name;
    std::function<void()> spoil;
    std::string logged;
  } rows[] = {
      {"index outside the table", [&] { si->rampCount = r->ramp; },
       "In |-userAutoStepCal| rampIndex = " + std::to_string(r->ramp) + " is invalid\n"},
      {"type invalid", [&] { ramp.hdr.rampType = 5; }, "In |-userAutoStepCal| rampType = 5 is invalid\n"},
      {"slot 255", [&] { ramp.slot = 255; }, "In |-userAutoStepCal| rip->slot = RAMP_NOT_LOADED\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    asked.clear();
    seen.clear();
    app->errorMessageSTR("");
    row.spoil();
    cap.clear();
    app->perform(rt::sel<"userAutoStepCal">);
    si->rampCount = count;
    ramp.hdr.rampType = type;
    ramp.slot = slot;
    EXPECT_NE(cap.text().find(row.logged), std::string::npos) << cap.text();
    EXPECT_TRUE(seen.empty()) << seen[0];
    EXPECT_TRUE(asked.empty());
    EXPECT_STREQ(app->errorMessageSTR(), "");
    EXPECT_EQ(userAbortFlag, 0);
    EXPECT_TRUE(scan_cal_of(dir / "syscal.txt").empty()) << "no file written";
    userAbortFlag = 0;
  }
}

TEST_F(StepHeight, AutoStepCalVerdictsThatWriteNothing) {
  CapturePrintf cap;
  auto r = rig(0);
  ASSERT_TRUE(r->ok) << cap.text();
  App* app = r->app;
  r->measure->press();
  const double measured = std::fabs(average(app));
  ASSERT_GT(measured, 0);
  const struct {
    const char* name;
    double nominal;
    std::vector<bool> answers;
    const char* box;    // the box's kind as the host records it
    const char* shown;  // its verdict, null for no box
    size_t questions;
  } rows[] = {
      {"unchanged", measured, {}, "info:", " Scale value is unchanged. ", 1},
      {"out of range", measured / 1.2, {}, "error:", " Scale value is out of range. Check", 1},
      {"declined", measured / 1.05, {true, false}, nullptr, nullptr, 2},
      // The edges: a ratio within 1e-5 of 1 changes nothing; a new scale of 0.85 to 1.15 is put to
      // the user (here declined), beyond it refused. The system's scale is 1, the new one 1 / ratio.
      {"ratio 1 + 5e-6", measured / (1 + 5e-6), {}, "info:", " Scale value is unchanged. ", 1},
      {"ratio 1 + 2e-5", measured / (1 + 2e-5), {true, false}, nullptr, nullptr, 2},
      {"scale 0.84", measured * 0.84, {}, "error:", " Scale value is out of range. Check", 1},
      {"scale 0.86", measured * 0.86, {true, false}, nullptr, nullptr, 2},
      {"scale 1.14", measured * 1.14, {true, false}, nullptr, nullptr, 2},
      {"scale 1.16", measured * 1.16, {}, "error:", " Scale value is out of range. Check", 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    asked.clear();
    seen.clear();
    answers = row.answers;
    test_cells::num(app, "P_NOMINAL_STEP_HEIGHT", row.nominal);
    app->perform(rt::sel<"userAutoStepCal">);
    EXPECT_EQ(asked.size(), row.questions);
    if (row.shown) {
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].rfind(row.box, 0), 0u) << seen[0];
      EXPECT_NE(seen[0].find(row.shown), std::string::npos) << seen[0];
    }
    EXPECT_TRUE(scan_cal_of(dir / "syscal.txt").empty()) << "no file written";
    EXPECT_EQ(r->rig->si->scanCal[0], 1.0);
  }
}

}  // namespace
