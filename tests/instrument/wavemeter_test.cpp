// The wavelength meter's interface library bound for real from the simulated meter and its
// variants: binding failures and their texts, readings against the index-of-air formula computed
// in Python (tools/air_wavelength.py), acquisition failures, shutdown, a second start and the host
// services' thread check.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "files/syscal/syscal.h"
#include "instrument/wavemeter/awm.h"
#include "sim/sim_world.h"
#include "support/script_cache.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace wavemeter_test {

namespace {

// Only the stamp's shape is checked, since the time differs on each run. The tests join it to the
// rest of the expected text and use regex_match, which must cover the whole string, so stray text
// at either end fails.
const std::string kStamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";

std::string last_error() {
  char text[kAwmErrorSize];
  awm_get_last_error(text, sizeof text);
  return text;
}

// The simulated meter's test functions, through a handle of our own: the program's handle is the
// same loaded copy, and ours keeps its state across the program's unloads.
class SimMeter {
 public:
  // RTLD_LOCAL keeps the library's names out of later symbol lookups, so several simulated meters
  // can export the same ones. When the open fails the function pointers stay null, and ok() tells
  // whether the other methods may be called.
  explicit SimMeter(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) return;
    reset_ = fn<void (*)()>("SimAwmReset");
    control_ = fn<int (*)(const char*, double)>("SimAwmControl");
    setError_ = fn<void (*)(const char*)>("SimAwmSetError");
    count_ = fn<int (*)(const char*)>("SimAwmCount");
    attach_ = fn<void (*)(const SimWorld*)>("SimAwmAttachWorld");
    askHost_ = fn<int (*)(int, int, const char*, int)>("SimAwmAskHost");
    timeout_ = fn<double (*)()>("SimAwmLastTimeout");
    // The tests compare counts with absolute numbers, such as two starts, so they need the
    // library's state set back before they begin.
    reset_();
  }
  ~SimMeter() {
    if (handle_) dlclose(handle_);
  }
  bool ok() const { return handle_ != nullptr; }
  // ASSERT_EQ needs a void function and returns from this one alone: a refused knob marks the test
  // as failed, but the test's body carries on.
  void control(const char* knob, double v) { ASSERT_EQ(control_(knob, v), 0) << knob; }
  void error(const char* text) { setError_(text); }
  int count(const char* what) { return count_(what); }
  void attach(const SimWorld* w) { attach_(w); }
  // As the host services test uses them, service 0 is the abort check, 1 the message box, 2 the
  // dialog box and 3 the log print. With other_thread set, the library makes the request from a
  // thread other than the initialising one.
  int ask(int service, bool other_thread, const char* text, int kind) {
    return askHost_(service, other_thread ? 1 : 0, text, kind);
  }
  double lastTimeout() { return timeout_(); }

 private:
  // The caller names the function's type and nothing compares it with the library's, so each type
  // above must be kept equal to the exported signature by hand.
  template <class F>
  F fn(const char* name) {
    return reinterpret_cast<F>(dlsym(handle_, name));
  }
  void* handle_;
  void (*reset_)() = nullptr;
  int (*control_)(const char*, double) = nullptr;
  void (*setError_)(const char*) = nullptr;
  int (*count_)(const char*) = nullptr;
  void (*attach_)(const SimWorld*) = nullptr;
  int (*askHost_)(int, int, const char*, int) = nullptr;
  double (*timeout_)() = nullptr;
};

// A system record naming a meter library; the record's text is ours, never freed by it.
struct MeterRecord {
  sysInfo si{};
  std::string file;
  MeterRecord(int type, std::string path) : file(std::move(path)) {
    si.absWaveMeterMode = type;
    // The port points into this object's own string, so the record must outlive each use of si and
    // must not be copied or moved. An empty path becomes a null pointer, which is how the "no file
    // name" case is made.
    si.absWaveMeterPort = file.empty() ? nullptr : file.data();
  }
};

class Wavemeter : public ::testing::Test {
 protected:
  // The loaded library and the hooks outlast a test, so they are undone here even when an ASSERT
  // ended the body early. The test's SimMeter is already gone by now; the program's own handle
  // keeps the library in memory for this shutdown.
  void TearDown() override {
    if (awm_loaded()) (void)awm_shutdown();
    awm_set_message_box_hook(nullptr);
    awm_set_dialog_box_hook(nullptr);
  }
};

// Conditions are a flat run of temperature, pressure and humidity triples, and the script prints
// one wavelength for each: nine numbers give three results. to_string keeps six decimals, so finer
// inputs would be rounded before Python sees them.
std::vector<double> python_air_wavelengths(double vacuum_nm, const std::vector<double>& conditions) {
  std::string cmd = std::string("/usr/bin/python3 ") + TS_AIR_WAVELENGTH + " " + std::to_string(vacuum_nm);
  for (double c : conditions) cmd += " " + std::to_string(c);
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  std::vector<double> out;
  // Reading stops at the end of the output or at the first thing that is not a number. A script
  // that fails therefore shows as a short vector, which the callers catch by checking its size.
  double v;
  while (p && std::fscanf(p.get(), "%lf", &v) == 1) out.push_back(v);
  return out;
}

TEST_F(Wavemeter, BindingFailuresAreRefusedWithTheirTexts) {
  // The plain numbers are compared as well, so renumbering the error codes is noticed here.
  EXPECT_EQ(ERR_AWM_INITIALIZE_FAILED, 41);
  EXPECT_EQ(ERR_AWM_ACQUIRE_FAILED, 42);
  EXPECT_EQ(ERR_AWM_SHUTDOWN_FAILED, 43);
  SimMeter failing(TS_SIM_AWM);
  ASSERT_TRUE(failing.ok());
  // The knob acts on the copy of the library the program will load too. Only the last row expects
  // the meter's own start to fail; the earlier rows on this library must be refused for another
  // reason.
  failing.control("fail_initialize", 1);
  failing.error("laser not locked");
  const std::string missing = std::string(TS_SIM_AWM_DIR) + "/libNoSuchMeter.so";
  // In each row text is a regular expression, so literal full stops are escaped, while log is
  // searched for as plain characters.
  struct Case {
    const char* what;
    int type;
    std::string file;
    std::string text;  // after the time stamp
    std::string log;   // a line the log must hold
  } cases[] = {
      {"no meter configured", 0, TS_SIM_AWM, R"( \n System is not configured to use an AWM\.)",
       "awm_initialize: System is not configured to use an AWM\n"},
      {"unsupported type", 2, TS_SIM_AWM, R"( \n AWM type 2 is not supported\.)",
       "awm_initialize: AWM type 2 is not supported\n"},
      {"no file name", 1, "", R"( \n AWM interface DLL file name is null\.)",
       "awm_initialize: AWM interface DLL file name is null\n"},
      {"missing library", 1, missing, R"( \n Error loading AWM interface DLL .*libNoSuchMeter\.so: \n .*No such file.* )",
       "awm_initialize: Error loading AWM interface DLL " + missing + ":\n  "},
      {"missing required entry", 1, TS_SIM_AWM_NO_VACUUM,
       R"( \n Error loading AWM interface DLL .*: \n A required function is missing\.)",
       "awm_set_dll_func_ptr: AWM interface DLL is missing required function AWM_GetVacuumWavelength\n"},
      {"interface version 2", 1, TS_SIM_AWM_VERSION,
       R"( \n Error loading AWM interface DLL .*_version\.so: \n Interface version is 2, expected 1)",
       "awm_initialize: Error loading AWM interface DLL " + std::string(TS_SIM_AWM_VERSION) +
           ": interface version is 2, expected 1"},
      {"meter start fails", 1, TS_SIM_AWM, R"( \n AWM interface DLL initialization failed\. \n laser not locked)",
       "awm_initialize: AWM interface DLL initialization failed. \n laser not locked\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeterRecord r(c.type, c.file);
    // A capture for each row keeps a line logged by an earlier row from satisfying this one.
    CapturePrintf log;
    EXPECT_EQ(awm_initialize(&r.si), ERR_AWM_INITIALIZE_FAILED);
    // A refusal must leave nothing loaded, also where the file itself could be opened, as with the
    // wrong interface version.
    EXPECT_FALSE(awm_loaded());
    EXPECT_TRUE(std::regex_match(last_error(), std::regex(kStamp + c.text))) << last_error();
    EXPECT_NE(CapturePrintf::text().find(c.log), std::string::npos) << CapturePrintf::text();
  }
  // Acquiring without a library starts one, and its failure is the acquisition's answer.
  MeterRecord none(0, "");
  EXPECT_EQ(awm_acquire(&none.si), ERR_AWM_INITIALIZE_FAILED);
}

TEST_F(Wavemeter, ReadingsFollowTheWorldAndTheAir) {
  SimMeter sim(TS_SIM_AWM);
  ASSERT_TRUE(sim.ok());
  SimWorld world;
  // The world holds metres and the readings are nanometres, so 543.5e-9 here is read back as
  // 543.5.
  world.wavelength = 543.5e-9;
  sim.attach(&world);
  MeterRecord r(1, TS_SIM_AWM);
  ASSERT_EQ(awm_initialize(&r.si), 0) << last_error();
  EXPECT_EQ(sim.count("initialised"), 1);

  const std::vector<double> conditions = {20, 760, 50, -5, 700, 0, 35, 780, 95};
  const std::vector<double> expected = python_air_wavelengths(543.5, conditions);
  ASSERT_EQ(expected.size(), 3u);
  for (size_t i = 0; i < expected.size(); ++i) {
    // Triple i starts at 3 * i: for i = 1 the entries 3, 4 and 5 give -5, 700 and 0.
    const double t = conditions[3 * i], p = conditions[3 * i + 1], h = conditions[3 * i + 2];
    sim.control("temperature", t);
    sim.control("pressure", p);
    sim.control("humidity", h);
    ASSERT_EQ(awm_acquire(&r.si), 0) << last_error();
    EXPECT_EQ(last_error(), "");
    double v[kAwmReadings];
    awm_get_last_result(v);
    // The vacuum wavelength must stay put while the air changes; only the next reading follows the
    // conditions.
    EXPECT_NEAR(v[0], 543.5, 1e-9);
    EXPECT_NEAR(v[1], expected[i], 1e-9) << "T " << t << " P " << p << " H " << h;
    EXPECT_DOUBLE_EQ(v[2], 0.8);  // input power, mW
    EXPECT_DOUBLE_EQ(v[3], t);
    EXPECT_DOUBLE_EQ(v[4], p);
    EXPECT_DOUBLE_EQ(v[5], h);
    EXPECT_DOUBLE_EQ(v[6], 0.95);
  }
  EXPECT_DOUBLE_EQ(sim.lastTimeout(), 5.0);
  // The library stays loaded until TearDown, after the local world is destroyed, so its pointer to
  // the world is taken back first.
  sim.attach(nullptr);
}

TEST_F(Wavemeter, AcquisitionFailuresCarryTheMetersMessage) {
  SimMeter sim(TS_SIM_AWM);
  MeterRecord r(1, TS_SIM_AWM);
  ASSERT_EQ(awm_acquire(&r.si), 0);  // starts the library itself
  EXPECT_TRUE(awm_loaded());
  sim.control("fail_acquire", 1);
  sim.error("no light at the meter");
  EXPECT_EQ(awm_acquire(&r.si), ERR_AWM_ACQUIRE_FAILED);
  EXPECT_TRUE(std::regex_match(last_error(), std::regex(kStamp + R"( \n AWM acquire failed: \n no light at the meter )")))
      << last_error();
  double v[kAwmReadings];
  awm_get_last_result(v);
  // The first acquisition succeeded, so this also shows that a failed one wipes the readings
  // before it instead of leaving them to be taken for new.
  for (double x : v) EXPECT_EQ(x, kAwmNoValue);
  sim.error("");
  EXPECT_EQ(awm_acquire(&r.si), ERR_AWM_ACQUIRE_FAILED);
  EXPECT_TRUE(std::regex_match(last_error(), std::regex(kStamp + R"( \n AWM acquire failed\. )"))) << last_error();

  // A long message is asked for with the room left of 502 characters: what the text holds before
  // it, the message cut to that room less its terminator, then the blank.
  sim.error(std::string(600, 'm').c_str());
  EXPECT_EQ(awm_acquire(&r.si), ERR_AWM_ACQUIRE_FAILED);
  {
    const std::string text = last_error();
    // The stamp has 19 characters, the blank, newline and blank 3 and "AWM acquire failed" 18, so
    // used is 40. The room is counted before the four separator characters: 502 - 40 - 1 leaves
    // 461 letters, and the whole text has 506 characters.
    const size_t used = text.find(": \n ");
    ASSERT_NE(used, std::string::npos) << text;
    EXPECT_EQ(text.substr(used), ": \n " + std::string(502 - used - 1, 'm') + " ");
  }

  // A short buffer takes size - 1 characters and the terminator.
  char small[10];
  // The filling keeps bytes that the call never wrote from passing for its terminator.
  std::memset(small, 'x', sizeof small);
  awm_get_last_error(small, sizeof small);
  // Nine characters end inside the stamp's date, at the first digit of the day.
  EXPECT_EQ(std::string(small), last_error().substr(0, 9));
}

TEST_F(Wavemeter, MinimalLibraryStartsAndLeavesMissingReadingsEmpty) {
  SimMeter sim(TS_SIM_AWM_MINIMAL);
  MeterRecord r(1, TS_SIM_AWM_MINIMAL);
  ASSERT_EQ(awm_initialize(&r.si), 0) << last_error();
  ASSERT_EQ(awm_acquire(&r.si), 0);
  double v[kAwmReadings];
  awm_get_last_result(v);
  EXPECT_NEAR(v[0], 632.8, 1e-9);
  // Only the vacuum wavelength is a required entry, as the binding test shows; a library without
  // the others still starts, and their readings hold the no-value mark.
  for (int i = 1; i < kAwmReadings; ++i) EXPECT_EQ(v[i], kAwmNoValue) << i;
  // Without the meter's message the failure ends in a full stop.
  sim.control("fail_acquire", 1);
  EXPECT_EQ(awm_acquire(&r.si), ERR_AWM_ACQUIRE_FAILED);
  EXPECT_TRUE(std::regex_match(last_error(), std::regex(kStamp + R"( \n AWM acquire failed\. )")));
  EXPECT_EQ(awm_shutdown(), 0);
}

TEST_F(Wavemeter, ShutdownAndASecondStart) {
  SimMeter sim(TS_SIM_AWM);
  EXPECT_EQ(awm_shutdown(), ERR_AWM_SHUTDOWN_FAILED);  // nothing loaded
  // With nothing loaded the refusal is a code alone, without a text.
  EXPECT_EQ(last_error(), "");

  MeterRecord r(1, TS_SIM_AWM);
  ASSERT_EQ(awm_initialize(&r.si), 0);
  {
    CapturePrintf log;
    ASSERT_EQ(awm_initialize(&r.si), 0);
    // The first copy was shut down before the second start, and the log says which file it took.
    EXPECT_EQ(sim.count("initialize"), 2);
    EXPECT_EQ(sim.count("shutdown"), 1);
    EXPECT_EQ(sim.count("initialised"), 1);
    EXPECT_NE(CapturePrintf::text().find(std::string(" loaded from ") + TS_SIM_AWM), std::string::npos)
        << CapturePrintf::text();
  }
  sim.control("fail_shutdown", 1);
  sim.error("meter busy");
  EXPECT_EQ(awm_shutdown(), ERR_AWM_SHUTDOWN_FAILED);
  EXPECT_TRUE(std::regex_match(last_error(), std::regex(kStamp + R"( \n AWM interface DLL shutdown failed\. \n meter busy)")));
  // A refused shutdown keeps the library bound, so it can be tried again once the meter is free.
  EXPECT_TRUE(awm_loaded());
  sim.control("fail_shutdown", 0);
  EXPECT_EQ(awm_shutdown(), 0);
  EXPECT_FALSE(awm_loaded());
  // The three are the one within the second start, the refused one and the last. The call made
  // with nothing loaded never reached the meter.
  EXPECT_EQ(sim.count("shutdown"), 3);
}

int g_box_calls = 0;
// The answer packs both arguments so that one number checks them: kind 3 with 2 seconds gives 3 *
// 10 + 2 = 32.
int box_hook(const char*, int kind, float seconds) {
  ++g_box_calls;
  return kind * 10 + int(seconds);
}
int dialog_hook(const char*, int kind) { return kind + 100; }

TEST_F(Wavemeter, HostServicesAnswerOnlyTheInitialisingThread) {
  SimMeter sim(TS_SIM_AWM);
  MeterRecord r(1, TS_SIM_AWM);
  ASSERT_EQ(awm_initialize(&r.si), 0);
  EXPECT_EQ(sim.ask(1, false, "hello", 2), 0);  // no hook yet
  awm_set_message_box_hook(box_hook);
  awm_set_dialog_box_hook(dialog_hook);
  g_box_calls = 0;
  EXPECT_EQ(sim.ask(1, false, "hello", 3), 32);
  EXPECT_EQ(sim.ask(2, false, "sure?", 4), 104);
  EXPECT_EQ(sim.ask(0, false, "", 0), 0);
  // The dialog request went to its own hook, so the message box hook has run once.
  EXPECT_EQ(g_box_calls, 1);
  EXPECT_EQ(sim.ask(1, true, "hello", 3), 0);
  EXPECT_EQ(sim.ask(2, true, "sure?", 4), 0);
  // The unchanged count shows that the other thread's request never reached the hook, not merely
  // that its answer was dropped.
  EXPECT_EQ(g_box_calls, 1);
  // The abort check answers 1 for an abort, on the initialising thread only.
  int (*saved_abort)(void*) = tb_check_abort;
  tb_check_abort = [](void*) { return 1; };
  EXPECT_EQ(sim.ask(0, false, "", 0), 1);
  EXPECT_EQ(sim.ask(0, true, "", 0), 0);
  tb_check_abort = saved_abort;
  CapturePrintf log;
  sim.ask(3, true, "from elsewhere\n", 0);
  sim.ask(3, false, "meter says hi\n", 0);
  // Comparing the whole capture proves that the other thread's line, asked for first, was dropped.
  EXPECT_EQ(CapturePrintf::text(), "meter says hi\n");
}

// A scenario with a wavelength meter: the generator writes the "AbsWaveMeter" line and the meter's
// settings; the program reads the calibration file, loads the library the line names at its first
// reading and measures in the scenario's room, against the index-of-air formula in Python.
TEST_F(Wavemeter, GeneratedScenarioNamesTheMeterTheProgramLoads) {
  TempDir dir;
  const std::string scenario = dir / "scenario.ini";
  {
    // The inner block closes the stream, so the scenario is fully written before the script reads
    // it.
    std::ofstream out(scenario);
    std::ifstream base(std::string(TS_SCENARIOS) + "/vktr_pmi.ini");
    out << base.rdbuf() << "\n[awm]\nlibrary = " << TS_SIM_AWM << "\npower = 1.25\n"
        << "\n[air]\ntemperature = 23.5\npressure = 748\nhumidity = 35\n";
  }
  ASSERT_TRUE(run_python_cached(TS_MAKE_SCENARIO, {script_input(scenario), script_output(dir.path())}).ok());
  std::ifstream cal(dir / "simvktr.1");
  const std::string text((std::istreambuf_iterator<char>(cal)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(std::string("\nAbsWaveMeter            1  ") + TS_SIM_AWM + "\n"), std::string::npos) << text;

  const char* saved = std::getenv("TB_CONFIG_DIR");
  // A later setenv may invalidate the pointer getenv gave, so the value is copied; afterwards
  // saved only tells whether the variable was set.
  const std::string kept = saved ? saved : "";
  setenv("TB_CONFIG_DIR", dir.path().c_str(), 1);
  sysInfo si{};
  syscal_reset(&si);
  CapturePrintf log;
  ASSERT_EQ(syscal_read_record(&si, (dir / "simvktr.1").c_str()), 0) << CapturePrintf::text();
  EXPECT_EQ(si.absWaveMeterMode, 1);
  // Reading the calibration file records the meter but loads nothing; the first acquisition does
  // that.
  EXPECT_FALSE(awm_loaded());
  EXPECT_EQ(awm_acquire(&si), 0) << last_error();
  EXPECT_TRUE(awm_loaded());
  double got[kAwmReadings];
  awm_get_last_result(got);
  const std::vector<double> air = python_air_wavelengths(632.8, {23.5, 748, 35});
  ASSERT_EQ(air.size(), 1u);
  EXPECT_NEAR(got[0], 632.8, 1e-9);
  EXPECT_NEAR(got[1], air[0], 1e-9);
  // These settings have exact binary values and should pass through unchanged, so they are
  // compared exactly, unlike the computed wavelengths.
  EXPECT_EQ(got[2], 1.25);  // input power
  EXPECT_EQ(got[3], 23.5);
  EXPECT_EQ(got[4], 748);
  EXPECT_EQ(got[5], 35);
  EXPECT_EQ(awm_shutdown(), 0);
  syscal_reset(&si);
  si_free_text(&si.calFilePath);
  // A variable that was not set is removed again, since an empty value is not the same as none.
  if (saved)
    setenv("TB_CONFIG_DIR", kept.c_str(), 1);
  else
    unsetenv("TB_CONFIG_DIR");
}

}  // namespace

}  // namespace wavemeter_test
