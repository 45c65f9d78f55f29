/*
 * Checks the reader that fills tbRuntimeConfig from an ini file, and the one-time start-up of the
 * library. Most tests pass ini text to read(), which writes it to a temporary Tessaray.ini, runs
 * tb_read_runtime_config on it and returns the record for comparison. expect_defaults() holds the
 * values that apply where the file says nothing. The last test puts recording functions into the
 * global tb_lib_init_steps; because the steps run once, it needs to make the first tb_lib_init
 * call of its process.
 */
#include "core/system/runtime_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/lib_init.h"
#include "core/sys_info.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace runtime_config_test {

namespace {

// Returns the record by value, so a test can go on using it after the file and the log capture are
// out of scope. Pass log_text to get what the reader printed as well.
tbRuntimeConfig read(const std::string& ini_text, std::string* log_text = nullptr) {
  TempDir dir;
  TempDir::write(dir / "Tessaray.ini", ini_text);
  // Has to exist before the reader runs, or its output would not be in the log.
  CapturePrintf log;
  tbRuntimeConfig c;
  // Zero is expected whatever the text holds: an unusable value falls back to its default and does
  // not make the read fail.
  EXPECT_EQ(tb_read_runtime_config((dir / "Tessaray.ini").c_str(), &c), 0);
  if (log_text) *log_text = log.text();
  return c;
}

// Covers the defaults that are not zero and a few that are. The remaining flags and numbers have
// their defaults checked row by row in EachKeyFillsItsField.
void expect_defaults(const tbRuntimeConfig& c) {
  EXPECT_EQ(c.use_vcam, 0);
  EXPECT_EQ(c.vcam_width, 640);
  EXPECT_EQ(c.vcam_height, 480);
  EXPECT_EQ(c.sherlock_port, 2000);
  EXPECT_STREQ(c.sherlock_server, "");
  EXPECT_EQ(c.sherlock_command_timeout, 30000);
  EXPECT_STREQ(c.vp_hostname, "localhost");
  EXPECT_STREQ(c.vp_port, "11000");
  EXPECT_EQ(c.vp_cam_width, 640);
  EXPECT_EQ(c.vp_cam_height, 480);
  EXPECT_STREQ(c.vp_camera_name, "VpsSharedMemory");
  EXPECT_STREQ(c.vp_application_name, "VisionProServer.exe");
  EXPECT_EQ(c.vp_connect_wait, 5000);
  EXPECT_EQ(c.vp_command_timeout, 2000);
  EXPECT_EQ(c.vp_show_window, 0);
  EXPECT_EQ(c.multi_thread, 0);
  EXPECT_EQ(c.cross_hair_line_color, 0);
}

TEST(RuntimeConfig, DefaultsHoldWithoutAFileAndForAnEmptyOne) {
  CapturePrintf log;
  tbRuntimeConfig c;
  // Fills the record with a pattern that is no default, so a field the reader skipped would stand
  // out: a four-byte integer would read 1431655765 instead of, say, 0 or 640.
  std::memset(&c, 0x55, sizeof c);
  // A null path still counts as success: the defaults are filled in and nothing is logged.
  EXPECT_EQ(tb_read_runtime_config(nullptr, &c), 0);
  expect_defaults(c);  // a just-created file must not leave zero time-outs
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(tb_read_runtime_config("", &c), 0);
  expect_defaults(c);
  // A null record is accepted too and answered with 0.
  EXPECT_EQ(tb_read_runtime_config("x", nullptr), 0);
  std::string text;
  expect_defaults(read("", &text));
  // Only the beginning is compared, because the rest of the line depends on where the temporary
  // file lies. Even an empty file is announced.
  EXPECT_EQ(text.rfind("Reading runtime configuration file: ", 0), 0u);
}

TEST(RuntimeConfig, ReadsFlagsNumbersAndTexts) {
  // One file mixes plain values with odd ones, so a bad entry is also shown not to disturb its
  // neighbours. Keys left out, such as VCamWidth, must keep their defaults.
  tbRuntimeConfig c = read(
      "[Sherlock]\nUseVCam=yes\nVCamHeight=600\nPort=2100\nServerProgram=/opt/sherlock/server\nCommandTimeout=900\n"
      "[Analysis]\nMultiThread= Y E S \n"
      "[PhMultiTstNode]\nTime=YES\nLoadSettingsClearsMasks=no\n"
      "[LiveDisplay]\nCrossHairLineColor=-12abc\nXAxisPosition=abc\nYAxisPosition=99999999999\n"
      "[IntensityFieldFlattening]\nFilter=on\nDebug=on\n"
      "[VisionPro]\nHostname=" + std::string(25, 'h') + "\nPort=\nCameraname=" +
      std::string(20, 'c') + "\nApplicationName=Server.bin\nConnectWait=250\n"
      "ShowWindow= minimize \n");
  // Lower-case "yes" counts, so flags are compared without regard to case.
  EXPECT_EQ(c.use_vcam, 1);
  EXPECT_EQ(c.vcam_width, 640);
  EXPECT_EQ(c.vcam_height, 600);
  EXPECT_EQ(c.sherlock_port, 2100);
  EXPECT_STREQ(c.sherlock_server, "/opt/sherlock/server");
  EXPECT_EQ(c.sherlock_command_timeout, 900);
  // " Y E S " is taken as YES: blanks are dropped inside the word as well as around it.
  EXPECT_EQ(c.multi_thread, 1);
  EXPECT_EQ(c.node_time, 1);
  EXPECT_EQ(c.load_settings_clears_masks, 0);
  // Reading stops at the first character that is no digit, so "-12abc" gives -12. "abc" has no
  // leading number at all and leaves the default 0.
  EXPECT_EQ(c.cross_hair_line_color, -12);
  EXPECT_EQ(c.x_axis_position, 0);
  EXPECT_EQ(c.y_axis_position, 0);  // out of range: the default stays
  EXPECT_EQ(c.iff_filter, 1);
  EXPECT_EQ(c.iff_debug, 0);         // other flags want YES
  // The 25 characters given exceed the limit of 20, so the whole name is replaced by the default.
  EXPECT_STREQ(c.vp_hostname, "localhost");
  // An entry with nothing after the equals sign behaves like a missing one and does not empty the
  // field.
  EXPECT_STREQ(c.vp_port, "11000");
  EXPECT_EQ(std::string(c.vp_camera_name), std::string(20, 'c'));
  EXPECT_STREQ(c.vp_application_name, "Server.bin");
  EXPECT_EQ(c.vp_connect_wait, 250);
  EXPECT_EQ(c.vp_command_timeout, 2000);
  // " minimize " matches despite its blanks and lower case, and is stored as 6.
  EXPECT_EQ(c.vp_show_window, 6);
}

// The vision server's names hold 1 to 20 characters and its program name 1 to 80; a longer value
// gives the default rather than a cut name.
TEST(RuntimeConfig, VisionProNamesKeepTheirLengthLimits) {
  // The lengths lie on both sides of the limit: 20 characters must survive whole, 21 must give the
  // default. All three names come from one file, so each is checked at every length.
  for (size_t n : {size_t(1), size_t(19), size_t(20), size_t(21)}) {
    const std::string v(n, 'v');
    const tbRuntimeConfig c = read("[VisionPro]\nHostname=" + v + "\nPort=" + v + "\nCameraname=" + v + "\n");
    const bool kept = n <= 20;
    EXPECT_STREQ(c.vp_hostname, kept ? v.c_str() : "localhost") << n;
    EXPECT_STREQ(c.vp_port, kept ? v.c_str() : "11000") << n;
    EXPECT_STREQ(c.vp_camera_name, kept ? v.c_str() : "VpsSharedMemory") << n;
  }
  for (size_t n : {size_t(1), size_t(80), size_t(81)}) {
    const std::string v(n, 'a');
    // The record is a temporary that lives until the comparison is done, so its text can be used
    // directly here.
    EXPECT_STREQ(read("[VisionPro]\nApplicationName=" + v + "\n").vp_application_name,
                 n <= 80 ? v.c_str() : "VisionProServer.exe")
        << n;
  }
}

// Every key of the file, alone in its section, reaches its own field and no other: flags from
// "YES" (Filter: "ON"), numbers from a decimal value.
TEST(RuntimeConfig, EachKeyFillsItsField) {
  using Get = int32_t (*)(const tbRuntimeConfig&);
  // One row per key. A new row also widens the cross-check below, since its getter is compared for
  // every other row.
  struct {
    // Part of the lookup and not just a label: Time and Debug occur in several sections and fill a
    // different field in each.
    const char* section;
    const char* key;
    const char* value;
    // A plain function pointer, so the lambdas capture nothing. Flag getters spell out int32_t as
    // their return type, because the conversion needs exactly that type whatever the field's own
    // type is.
    Get get;
    // Numbers use 17, which equals none of the defaults in this table, so a key that was ignored
    // cannot pass by accident.
    int32_t want;
  } cases[] = {
      {"Sherlock", "UseVCam", "YES", [](const tbRuntimeConfig& c) -> int32_t { return c.use_vcam; }, 1},
      {"Tessascript", "CacheScripts", "YES", [](const tbRuntimeConfig& c) -> int32_t { return c.cache_scripts; }, 1},
      {"MaskEditor", "CacheMasks", "YES", [](const tbRuntimeConfig& c) -> int32_t { return c.cache_masks; }, 1},
      {"Analysis", "MultiThread", "YES", [](const tbRuntimeConfig& c) -> int32_t { return c.multi_thread; }, 1},
      {"PhMultiTstDC", "Time", "YES", [](const tbRuntimeConfig& c) -> int32_t { return c.dc_time; }, 1},
      {"PhMultiTstDC", "Debug", "YES", [](const tbRuntimeConfig& c) -> int32_t { return c.dc_debug; }, 1},
      {"PhMultiTstNode", "Time", "YES", [](const tbRuntimeConfig& c) -> int32_t { return c.node_time; }, 1},
      {"Acquisition", "ScanPhaseAvgIntensity", "YES",
       [](const tbRuntimeConfig& c) -> int32_t { return c.scan_phase_avg_intensity; }, 1},
      {"PhMultiTstNode", "LoadSettingsClearsMasks", "YES",
       [](const tbRuntimeConfig& c) -> int32_t { return c.load_settings_clears_masks; }, 1},
      {"LiveDisplay", "CrossHairLineThickness", "17",
       [](const tbRuntimeConfig& c) { return c.cross_hair_line_thickness; }, 17},
      {"LiveDisplay", "CrossHairLineColor", "17", [](const tbRuntimeConfig& c) { return c.cross_hair_line_color; }, 17},
      {"LiveDisplay", "CrossHairTickThickness", "17",
       [](const tbRuntimeConfig& c) { return c.cross_hair_tick_thickness; }, 17},
      {"LiveDisplay", "CrossHairTickColor", "17", [](const tbRuntimeConfig& c) { return c.cross_hair_tick_color; }, 17},
      {"LiveDisplay", "CrossHairTextColor", "17", [](const tbRuntimeConfig& c) { return c.cross_hair_text_color; }, 17},
      {"LiveDisplay", "XAxisPosition", "17", [](const tbRuntimeConfig& c) { return c.x_axis_position; }, 17},
      {"LiveDisplay", "YAxisPosition", "17", [](const tbRuntimeConfig& c) { return c.y_axis_position; }, 17},
      {"IntensityFieldFlattening", "Debug", "YES", [](const tbRuntimeConfig& c) -> int32_t { return c.iff_debug; }, 1},
      {"IntensityFieldFlattening", "Time", "YES", [](const tbRuntimeConfig& c) -> int32_t { return c.iff_time; }, 1},
      {"IntensityFieldFlattening", "Filter", "ON", [](const tbRuntimeConfig& c) -> int32_t { return c.iff_filter; }, 1},
      {"Acquisition", "AcquisitionEarlyBailoutDebug", "YES",
       [](const tbRuntimeConfig& c) -> int32_t { return c.early_bailout_debug; }, 1},
      {"Acquisition", "AcquisitionEarlyBailoutDiscrDebug", "YES",
       [](const tbRuntimeConfig& c) -> int32_t { return c.early_bailout_discr_debug; }, 1},
      {"Acquisition", "FocusBailoutDebug", "YES",
       [](const tbRuntimeConfig& c) -> int32_t { return c.focus_bailout_debug; }, 1},
      {"Films", "MinModWideRange", "YES", [](const tbRuntimeConfig& c) -> int32_t { return c.min_mod_wide_range; }, 1},
      {"VisionPro", "CamWidth", "17", [](const tbRuntimeConfig& c) { return c.vp_cam_width; }, 17},
      {"VisionPro", "CamHeight", "17", [](const tbRuntimeConfig& c) { return c.vp_cam_height; }, 17},
      {"VisionPro", "Debug", "YES", [](const tbRuntimeConfig& c) -> int32_t { return c.vp_debug; }, 1},
      {"VisionPro", "Time", "YES", [](const tbRuntimeConfig& c) -> int32_t { return c.vp_time; }, 1},
      {"VisionPro", "AutoStart", "YES", [](const tbRuntimeConfig& c) -> int32_t { return c.vp_auto_start; }, 1},
      {"VisionPro", "ConnectWait", "17", [](const tbRuntimeConfig& c) { return c.vp_connect_wait; }, 17},
      {"VisionPro", "CommandTimeout", "17", [](const tbRuntimeConfig& c) { return c.vp_command_timeout; }, 17},
  };
  // The reference for the cross-check: what an empty file gives.
  tbRuntimeConfig defaults = read("");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    tbRuntimeConfig got = read(std::string("[") + c.section + "]\n" + c.key + "=" + c.value + "\n");
    EXPECT_EQ(c.get(got), c.want);
    // Nothing else moved.
    for (const auto& o : cases)
      if (&o != &c && o.get(got) != o.get(defaults)) ADD_FAILURE() << "also moved: " << o.section << "/" << o.key;
    // Four keys have a default other than 0. Each of these names occurs once in the table, so the
    // key alone picks the value. Making one side a std::string compares the characters and not the
    // pointers.
    EXPECT_EQ(c.get(defaults), c.key == std::string("ConnectWait")      ? 5000
                               : c.key == std::string("CommandTimeout") ? 2000
                               : c.key == std::string("CamWidth")       ? 640
                               : c.key == std::string("CamHeight")      ? 480
                                                                        : 0);
  }
  // A number that does not begin with a decimal keeps the default, one that does is taken.
  EXPECT_EQ(read("[VisionPro]\nConnectWait=x250\n").vp_connect_wait, 5000);
  // The leading digits count and the unit is ignored: "250ms" gives 250.
  EXPECT_EQ(read("[VisionPro]\nCommandTimeout=250ms\n").vp_command_timeout, 250);
  // Flags are exactly YES: YESS, Y and ON are no.
  for (const char* v : {"YESS", "Y", "ON", "1"})
    EXPECT_EQ(read(std::string("[Analysis]\nMultiThread=") + v + "\n").multi_thread, 0) << v;
  // Filter takes ON instead of YES, with the same tolerance for blanks and case.
  EXPECT_EQ(read("[IntensityFieldFlattening]\nFilter= o n \n").iff_filter, 1);
}

TEST(RuntimeConfig, CameraSizeIsReadOnlyWithTheVirtualCamera) {
  // VCamWidth=800 is a valid number, yet it is ignored because UseVCam is not YES. YES is not the
  // word Filter wants, and Normal gives the same 0 as no ShowWindow entry.
  tbRuntimeConfig c = read("[Sherlock]\nUseVCam=no\nVCamWidth=800\n[IntensityFieldFlattening]\n"
                           "Filter=YES\n[VisionPro]\nShowWindow=Normal\n");
  EXPECT_EQ(c.use_vcam, 0);
  EXPECT_EQ(c.vcam_width, 640);
  EXPECT_EQ(c.iff_filter, 0);
  EXPECT_EQ(c.vp_show_window, 0);
  // The third outcome of ShowWindow: 3, beside 6 for minimize and 0 otherwise.
  EXPECT_EQ(read("[VisionPro]\nShowWindow=MAXIMIZE\n").vp_show_window, 3);
}

TEST(RuntimeConfig, ScreenKeyboardProgramIsNamedOnlyByTheFile) {
  // There is no built-in program: without the key the path is empty.
  EXPECT_STREQ(read("").screen_keyboard_program, "");
  EXPECT_STREQ(read("[Display]\nScreenKeyboardProgram=/opt/kbd/onscreen\n").screen_keyboard_program,
               "/opt/kbd/onscreen");
  // Too long for the record: nothing is started rather than a cut path.
  EXPECT_STREQ(read("[Display]\nScreenKeyboardProgram=/" + std::string(300, 'k') + "\n").screen_keyboard_program,
               "");
}

TEST(LibInit, RunsOnceClosingHandlesAndCallingTheStepsInOrder) {
  // Static, so that the step lambdas can reach it without capturing anything.
  static std::vector<std::string> calls;
  // The recorders stand in the order in which the steps are expected to run. The first also notes
  // its argument, which has to be 0.
  tb_lib_init_steps = {
      [](int flags) { calls.push_back("dev_init_cntrl " + std::to_string(flags)); },
      [] { calls.push_back("fi_init_tables"); },
      [] { calls.push_back("fxfft_init_tables"); },
      [] { calls.push_back("init_unit_factors"); },
      [] { calls.push_back("start_parallel_workers"); },
  };
  // Plants a value in one slot, so that the check for closed handles below has something to find
  // if start-up skips the table.
  sysInfoTable[2].handles[4] = 7;
  tb_lib_init();
  EXPECT_EQ(calls, (std::vector<std::string>{"dev_init_cntrl 0", "fi_init_tables", "fxfft_init_tables",
                                             "init_unit_factors", "start_parallel_workers"}));
  // Start-up marks every slot of every entry as closed, not just the one set above.
  for (const sysInfo& s : sysInfoTable)
    for (uint64_t h : s.handles) EXPECT_EQ(h, kClosedHandle);
  // The second call must add nothing: the list stays at five entries.
  tb_lib_init();
  EXPECT_EQ(calls.size(), 5u);
  // Takes the recorders out of the global again, so they do not outlast this test.
  tb_lib_init_steps = {};
}

}  // namespace

}  // namespace runtime_config_test
