// The gauge's geometry records: the diagnostics file byte for byte against a transcription of its
// layout, the part's tilts and distance from the DMIs against numpy, the header's gauge fields at
// their offsets, and the zero-gage checks' verdicts with the gauge log's temperature line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "applications/gauge/ftp_diagnostics.h"
#include "applications/gauge/ftp_dmi_results.h"
#include "applications/gauge/ftp_zero_gage_checks.h"
#include "core/sys_info.h"
#include "files/data_file/data_file_header.h"
#include "support/capture_printf.h"
#include "support/script_cache.h"
#include "support/saver_faults.h"
#include "support/temp_dir.h"
#include "support/temp_working_dir.h"
#include "support/utc_zone.h"
#include "test_data.h"

namespace {

std::string reference_script() { return std::string(TS_TOOLS_DIR) + "/ftp_gauge_reference.py"; }

// Each number gets a leading blank, so the result can be appended straight to a command word such
// as "dmi". Seventeen significant digits bring a double back exactly when it is parsed; fewer
// would feed the script slightly different inputs and use up the 1e-15 tolerances below.
std::string words(const std::vector<double>& values) {
  std::ostringstream o;
  o.precision(17);
  for (double v : values) o << ' ' << v;
  return o.str();
}

// The values are passed by position in one string, so their order here has to stay in step with
// the script. A failed script is reported with EXPECT because ASSERT cannot be used in a function
// that returns a value; the caller then compares against whatever output there was.
std::string reference_record(const ftpDiagValues& v) {
  const std::string args = "diag " + std::to_string(v.mode) + " " + std::to_string(v.time) +
                           words({v.mag, v.imageRot, v.dmiCenterX, v.dmiCenterY, v.leftPos, v.rightPos, v.leftMeasDmi,
                                  v.rightMeasDmi, v.leftDeltaDmi, v.rightDeltaDmi, v.dmiBeamSep, v.tanDmiTiltAng, v.alpha,
                                  v.beta, v.distMeasDmi, v.distSys, v.distPart});
  ScriptAnswer a = run_python_cached(reference_script(), {args});
  EXPECT_TRUE(a.ok()) << a.text();
  return a.out;
}

ftpDiagValues zero_gage_record() {
  ftpDiagValues v;
  v.mode = 1;
  // 3723 s is 1 h 2 min 3 s. The one-digit day matters: the expected text pads it to "Jan  1" with
  // two blanks.
  v.time = 1767225600 + 3723;  // 1 January 2026 01:02:03 UTC
  v.mag = 1.7;
  v.imageRot = 0.0123456;
  v.leftPos = 5.90551;
  // No other value set in these records comes near this size. It stands behind the 9999.9999 mm
  // and 99.999999 in that the first test looks for.
  v.rightPos = DBL_MAX;
  v.leftMeasDmi = 0.0123;
  v.rightMeasDmi = -0.0456;
  return v;
}

// The derived fields are computed from the raw ones so that the record is consistent in itself.
// The deltas 0.0011 and -0.0003 over a separation of 3.1 give a slope of about 0.00045, and their
// mean 0.0004 plus the 0.2 of distSys gives a distPart of 0.2004.
ftpDiagValues acquire_record() {
  ftpDiagValues v;
  v.mode = 2;
  // Nine days after 1 January is the 10th, and 45296 s is 12:34:56, the stamp the first test
  // searches for.
  v.time = 1767225600 + 86400 * 9 + 45296;  // a day with one digit
  v.mag = 0.8;
  v.imageRot = 0.5;
  v.dmiCenterX = 1.25, v.dmiCenterY = -3.5;
  v.leftPos = 1.5, v.rightPos = 2.25;
  v.leftMeasDmi = 0.0312, v.rightMeasDmi = 0.0298;
  v.leftDeltaDmi = 0.0011, v.rightDeltaDmi = -0.0003;
  v.dmiBeamSep = 3.1;
  v.tanDmiTiltAng = (v.leftDeltaDmi - v.rightDeltaDmi) / v.dmiBeamSep;
  v.alpha = std::atan(v.tanDmiTiltAng * std::cos(v.imageRot));
  v.beta = std::atan(v.tanDmiTiltAng * std::sin(v.imageRot));
  v.distMeasDmi = (v.leftDeltaDmi + v.rightDeltaDmi) / 2;
  v.distSys = 0.2;
  v.distPart = v.distMeasDmi + v.distSys;
  return v;
}

TEST(FtpDiagnostics, OneTitleThenEachRecordAsItsLayoutGivesIt) {
  // The records hold times in UTC seconds but print a calendar date, so the zone must be fixed for
  // as long as files are written and compared.
  UtcZone utc;
  TempWorkingDir here;
  // The old text must be gone after the first record. Since the whole file is compared, a writer
  // that appended to it would fail.
  TempDir::write("FtpDiag.txt", "an earlier run's records\n");
  ftp_diagnostics_new_file();
  // Mode 3 reuses the acquire values, so its record can differ from the one before it only through
  // the mode.
  ftpDiagValues mode3 = acquire_record();
  mode3.mode = 3;
  const std::vector<ftpDiagValues> records = {zero_gage_record(), acquire_record(), mode3};
  std::string expected = "FTP Diagnostics\n";
  for (const ftpDiagValues& v : records) {
    ftp_write_diagnostics(v);
    expected += reference_record(v);
  }
  const std::string file = TempDir::read("FtpDiag.txt");
  // Comparing the complete file also shows that the title comes once, before the first record, and
  // is not repeated for the other two.
  EXPECT_EQ(file, expected);
  // The layout's own marks, so that a fault shared with the transcription still shows.
  EXPECT_NE(file.find(" 9999.9999    mm\n"), std::string::npos);
  EXPECT_NE(file.find(" 99.999999  in\n"), std::string::npos);
  EXPECT_NE(file.find("ZERO GAGE\nThu Jan  1 01:02:03 2026\n\n Mag = 1.70 X\n\n ImageRot = 12.3456  mrad\n"),
            std::string::npos);
  EXPECT_NE(file.find("ACQUIRE\nSat Jan 10 12:34:56 2026\n\n Mag = 0.80 X\n\n DmiCenter = [  1.250, -3.500]  mm\n"),
            std::string::npos);
}

TEST(FtpDiagnostics, AFileThatCannotBeOpenedOrWrittenIsLogged) {
  UtcZone utc;
  TempWorkingDir here;
  ftp_diagnostics_new_file();
  // A folder of that name that is not empty cannot be replaced: nothing is written, and the next
  // record starts the file again with its title.
  ASSERT_EQ(mkdir("FtpDiag.txt", 0700), 0);
  // The file inside is what makes the folder impossible to replace, as an empty one could simply
  // be removed.
  TempDir::write("FtpDiag.txt/keep", "x");
  {
    CapturePrintf log;
    ftp_write_diagnostics(zero_gage_record());
    EXPECT_NE(log.text().find("Cannot open FtpDiag.txt"), std::string::npos) << log.text();
  }
  // The folder must be emptied first, since rmdir refuses one with entries.
  ASSERT_EQ(unlink("FtpDiag.txt/keep"), 0);
  ASSERT_EQ(rmdir("FtpDiag.txt"), 0);
  // ftp_diagnostics_new_file is deliberately not called again. The title in the result shows that
  // the failed attempt did not use up the request for a new file.
  ftp_write_diagnostics(zero_gage_record());
  EXPECT_EQ(TempDir::read("FtpDiag.txt"), "FTP Diagnostics\n" + reference_record(zero_gage_record()));
  // A full disk takes nothing: the failed write is reported, not passed over.
  ASSERT_EQ(unlink("FtpDiag.txt"), 0);
  ftp_diagnostics_new_file();
  {
    CapturePrintf log;
    // The limit holds only inside this block, so the files handled afterwards are not affected by
    // it.
    FileSizeLimitScope full(1);
    ftp_write_diagnostics(acquire_record());
    EXPECT_NE(log.text().find("Cannot write FtpDiag.txt"), std::string::npos) << log.text();
  }
  // A device at the name is neither written nor removed.
  ASSERT_EQ(unlink("FtpDiag.txt"), 0);
  // /dev/full can be opened, but every write to it fails for lack of space. The message expected
  // below is about the kind of file, not about space.
  ASSERT_EQ(symlink("/dev/full", "FtpDiag.txt"), 0);
  ftp_diagnostics_new_file();
  CapturePrintf log;
  ftp_write_diagnostics(acquire_record());
  EXPECT_NE(log.text().find("Cannot write \"FtpDiag.txt\": a device, not a regular file"), std::string::npos) << log.text();
  struct stat st {};
  // lstat looks at the link itself, where stat would follow it to the device. A writer that
  // replaced the name with a new file would leave no link here.
  EXPECT_EQ(lstat("FtpDiag.txt", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// One gauge state and what it should give. lm and rm are stored as the left and right measured
// readings, lz and rz as the zero points subtracted from them: in "both sides" the deltas are
// 0.0125 - 0.0020 = 0.0105 and 0.0101 - 0.0031 = 0.0070. With zero set, the script is not asked.
struct DmiCase {
  const char* name;
  int32_t setup;
  uint8_t valid;
  double imageRot, lm, rm, lz, rz;
  bool zero;  // all results 0
};

// Setups 6, 9 and 10 give results, 5, 21 and 22 give zeros, and a zero gage counts only when its
// valid mark is exactly 1. The zero cases have unequal, nonzero readings, so their zeros cannot
// come from the arithmetic.
TEST(FtpDmiResults, TiltsAndDistanceAgainstNumpyAndZeroWhereNoneAreMeasured) {
  const DmiCase cases[] = {
      {"both sides", 6, 1, 0.3, 0.0125, 0.0101, 0.0020, 0.0031, false},
      {"two measurements", 10, 1, -1.1, -0.25, 0.5, 0.125, -0.0625, false},
      {"right side, two", 9, 1, 2.0, 0.04, 0.04, 0.01, 0.01, false},
      {"equal deltas", 6, 1, 0.7, 0.3, 0.2, 0.1, 0.0, false},
      {"no image rotation", 6, 1, 0.0, 0.3, 0.1, 0.0, 0.0, false},
      {"zero gage, right side", 21, 1, 0.3, 0.5, 0.1, 0.0, 0.0, true},
      {"zero gage, both sides", 22, 1, 0.3, 0.5, 0.1, 0.0, 0.0, true},
      {"right side, one", 5, 1, 0.3, 0.5, 0.1, 0.0, 0.0, true},
      {"no zero gage", 6, 0, 0.3, 0.5, 0.1, 0.0, 0.0, true},
      {"zero gage marked otherwise", 6, 2, 0.3, 0.5, 0.1, 0.0, 0.0, true},
  };
  const double sep = 2.75, distSys = 0.4375;
  std::vector<double> readings;
  for (const DmiCase& c : cases) readings.insert(readings.end(), {c.lm, c.rm, c.lz, c.rz});
  // numpy's table holds every case at its own rotation: one call per rotation keeps the script's
  // arguments plain.
  for (const DmiCase& c : cases) {
    SCOPED_TRACE(c.name);
    sysInfo si{};
    ASSERT_EQ(ftp_alloc_info(&si), 0);
    ftpInfo* f = si.ftp;
    f->magIndex = 2;
    f->sys[2] = distSys, f->sys[3] = sep;
    f->imageRot = c.imageRot;
    f->zeroGageValid[2] = c.valid;
    f->leftZeroPtDmi[2] = c.lz, f->rightZeroPtDmi[2] = c.rz;
    f->leftMeasDmi = c.lm, f->rightMeasDmi = c.rm;
    // Values left standing here would fail the zero cases: the function must clear the results,
    // not just return early.
    f->alphaPart = f->betaPart = f->distPart = 9;  // a previous run's results
    const double slope = ftp_compute_dmi_results(f, c.setup);
    if (c.zero) {
      for (double v : {slope, f->leftDmiDelta, f->rightDmiDelta, f->alphaPart, f->betaPart, f->distMeasDmi, f->distPart})
        EXPECT_EQ(v, 0.0);
    } else {
      // The script takes separation, rotation and system distance before the four readings, and
      // answers with six numbers in the order they are read below.
      ScriptAnswer a = run_python_cached(reference_script(), {"dmi" + words({sep, c.imageRot, distSys, c.lm, c.rm, c.lz, c.rz})});
      ASSERT_TRUE(a.ok()) << a.text();
      std::istringstream in(a.out);
      double dl, dr, s, alpha, beta, dist;
      ASSERT_TRUE(in >> dl >> dr >> s >> alpha >> beta >> dist);
      EXPECT_NEAR(f->leftDmiDelta, dl, 1e-15);
      EXPECT_NEAR(f->rightDmiDelta, dr, 1e-15);
      EXPECT_NEAR(slope, s, 1e-15);
      EXPECT_NEAR(f->alphaPart, alpha, 1e-15);
      EXPECT_NEAR(f->betaPart, beta, 1e-15);
      EXPECT_NEAR(f->distPart, dist, 1e-15);
      EXPECT_NEAR(f->distMeasDmi, dist - distSys, 1e-15);
      // The sine of 0 is exactly 0, so beta must be exactly 0 too, with no tolerance.
      if (c.imageRot == 0) {
        EXPECT_EQ(f->betaPart, 0.0);
      }
      // The comparison is made in doubles. It holds for 0.04 - 0.01 on both sides, but 0.3 - 0.1
      // comes out just below 0.2, so "equal deltas" is covered by the tolerances above instead.
      if (c.lm - c.lz == c.rm - c.rz) {
        EXPECT_EQ(f->alphaPart, 0.0);
      }
    }
    ftp_free_info(&si);
  }
}

// Reads a field by its byte offset, independent of the header's member names. memcpy avoids
// alignment and aliasing trouble; the caller must name the type actually stored there.
template <typename T>
T at(const dfAttr& h, size_t offset) {
  T v;
  std::memcpy(&v, reinterpret_cast<const char*>(&h) + offset, sizeof v);
  return v;
}

TEST(FtpDmiResults, TheHeaderCarriesTheGaugeFieldsAtTheirOffsets) {
  sysInfo si{};
  ASSERT_EQ(ftp_alloc_info(&si), 0);
  ftpInfo* f = si.ftp;
  f->magIndex = 3;
  f->dmiCenter[3][0] = 1.5f, f->dmiCenter[3][1] = -2.25f;
  f->alphaPart = 0.001, f->betaPart = -0.002, f->distPart = 0.25;
  std::snprintf(f->materialSlots[0].name, sizeof f->materialSlots[0].name, "%s", "Fused Silica");
  // Twenty letters and the terminator take 21 of the 24 bytes between offsets 552 and 576, so a
  // name cut short or running over would show.
  std::snprintf(f->materialSlots[1].name, sizeof f->materialSlots[1].name, "%s", "ABCDEFGHIJKLMNOPQRST");
  si.splitFirst = 320, si.splitSecond = 4;
  si.cameraTrans[3][0] = 7, si.cameraTrans[3][1] = -5;
  dfAttr h{};
  ftp_fill_header_gauge_fields(&h, f, &si);
  EXPECT_EQ(at<float>(h, 508), 0.001f);
  EXPECT_EQ(at<float>(h, 512), -0.002f);
  EXPECT_EQ(at<float>(h, 516), 0.25f);
  EXPECT_EQ(at<int16_t>(h, 520), 320);
  EXPECT_EQ(at<int16_t>(h, 524), 7);
  EXPECT_EQ(at<int16_t>(h, 526), -5);
  EXPECT_STREQ(reinterpret_cast<const char*>(&h) + 528, "Fused Silica");
  EXPECT_STREQ(reinterpret_cast<const char*>(&h) + 552, "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(at<int16_t>(h, 576), 4);
  EXPECT_EQ(at<float>(h, 580), 1.5f);
  EXPECT_EQ(at<float>(h, 584), -2.25f);
  // Switched on with a camera 320 wide, its calibrated split the middle 160, the gauge measures in
  // the camera's 640-wide mode too: the header's split is that of the header's own camera, from
  // which the faces' placement counts.
  si.splitDir = 1, si.splitFirst = 160;
  f->cameraMask.window = {0, 0, 320, 240};
  for (int16_t width : {640, 320}) {
    SCOPED_TRACE(width);
    // The width must be set before the call, because the split depends on it: 160 calibrated on a
    // 320-wide camera becomes 320 at width 640 and stays 160 at 320.
    h.camera_width = width;
    ftp_fill_header_gauge_fields(&h, f, &si);
    EXPECT_EQ(at<int16_t>(h, 520), width / 2);
  }
  f->cameraMask.window = {};
  ftp_free_info(&si);
}

TEST(FtpZeroGageChecks, ThePeriodTextAgainstPythonsClock) {
  // The periods cover exactly one day, a day and an hour, two days and 61 s, less than a minute,
  // and nothing. The bars around the parts make their leading and trailing blanks count.
  for (int64_t period : {86400, 90000, 3600, 172861, 59, 0}) {
    SCOPED_TRACE(period);
    std::string days, rest;
    ftp_zero_gage_period_parts(period, &days, &rest);
    ScriptAnswer a = run_python_cached(reference_script(), {"period " + std::to_string(period)});
    ASSERT_TRUE(a.ok()) << a.text();
    EXPECT_EQ("|" + days + "|" + rest + "|\n", a.out);
  }
  std::string days, rest;
  ftp_zero_gage_period_parts(90000, &days, &rest);
  EXPECT_EQ(days, " 1 day");
  EXPECT_EQ(rest, "01:00:00 ");
}

// A gauge whose zero gage of magnification 1 was made at time 1000 with a 50 um right-side scan
// at 22.0 degrees, checked by a run at time 2000.
struct Checks : ::testing::Test {
  sysInfo si{};
  ftpInfo* f = nullptr;
  ftpZeroGageRun run;
  std::vector<std::string> asked, warned;
  // What the ask callback returns: 1 measures anyway, 0 declines.
  int answer = 1;
  int reads = 0;
  double temperature = 22.5;
  int tempError = 0;
  TempDir dir;
  // The starting state passes each check: the zero gage is 1000 s old against a period of 3600,
  // the scan lengths are both 50, and 22.5 is within 1.0 of 22.0. A test then breaks one condition
  // at a time.
  void SetUp() override {
    ASSERT_EQ(ftp_alloc_info(&si), 0);
    f = si.ftp;
    f->magIndex = 1;
    f->zeroGageValid[1] = 1;
    f->zeroGageScanLen[1] = 50;
    f->zeroGageTime[1] = 1000;
    f->zeroGageTemp[1] = 22.0;
    f->zeroGagePeriod = 3600;
    f->tempPeriod = 600;
    f->tempThreshold = 1.0;
    // With the last reading at 0 and now at 2000, more than the 600 s period has passed, so the
    // first check reads the temperature.
    f->tempReadTime = 0;
    std::snprintf(f->logFile, sizeof f->logFile, "%s", (dir / "ftp.log").c_str());
    run.now = 2000;
    run.rampIndex = 3, run.rampScanLen = 50;
    run.setupFlags = 6;
    f->zeroGageBothSides[1] = 1;
    run.hasTempController = true;
    // The callbacks capture nothing and reach the fixture only through this pointer.
    run.context = this;
    run.readTemperature = [](void* c, double* t) {
      auto* self = static_cast<Checks*>(c);
      ++self->reads;
      *t = self->temperature;
      return self->tempError;
    };
    run.ask = [](void* c, const char* q) {
      auto* self = static_cast<Checks*>(c);
      self->asked.push_back(q);
      return self->answer;
    };
    run.warn = [](void* c, const char* t) { static_cast<Checks*>(c)->warned.push_back(t); };
  }
  void TearDown() override { ftp_free_info(&si); }
};

constexpr const char* kRequired = " A Zero Gage operation is required. ";

TEST_F(Checks, MismatchesRefuseWithTheirMessageAndTheRequiredZeroGage) {
  struct Case {
    const char* name;
    std::function<void(Checks&)> change;
    std::string text;
  } cases[] = {
      {"no zero gage", [](Checks& t) { t.f->zeroGageValid[1] = 0; }, kRequired},
      {"extended scan now", [](Checks& t) { t.run.rampIndex = 999, t.run.extScanLen = 49.6; },
       std::string(" The current Scan Length setting does not match \n the setting used for the Zero Gage operation. \n") +
           kRequired},
      {"another scan length", [](Checks& t) { t.run.rampScanLen = 100; },
       std::string(" The current Scan Length setting (100 um) does not match \n the setting used for the Zero Gage "
                   "operation (50 um). \n") +
           kRequired},
      {"both sides after a right-side zero gage", [](Checks& t) { t.f->zeroGageBothSides[1] = 0; },
       std::string(" The current Setup Type is inconsistent with the \n setting used for the last Zero Gage operation. \n") +
           kRequired},
      {"too old", [](Checks& t) { t.run.now = 1000 + 3601; },
       std::string(" More than  01:00:00  has elapsed since the last Zero Gage. \n") + kRequired},
      {"a day too old", [](Checks& t) { t.f->zeroGagePeriod = 86400, t.run.now = 1000 + 86401; },
       std::string(" More than  1 day  has elapsed since the last Zero Gage. \n") + kRequired},
      {"temperature drifted", [](Checks& t) { t.temperature = 23.25; },
       std::string(" The system temperature is outside the specified range \n since the last Zero Gage operation. \n") +
           kRequired},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This restores the gauge and most of run, but not temperature or extScanLen. The drift case
    // is therefore last; a case added after it would start at 23.25 and has to set its own
    // temperature.
    SetUp();
    c.change(*this);
    const ftpZeroGageVerdict v = ftp_check_zero_gage(f, run);
    EXPECT_EQ(v.kind, ftpZeroGageVerdict::kRefused);
    EXPECT_EQ(v.text, c.text);
    // Without overrideAllowed a mismatch is refused outright, and nobody is asked.
    EXPECT_TRUE(asked.empty());
    ftp_free_info(&si);
  }
  // Each pass has freed its gauge data, so TearDown needs a new allocation to free.
  SetUp();
}

TEST_F(Checks, WithDiagnosticsAnInteractiveUserMayMeasureAnyway) {
  run.overrideAllowed = true;
  run.now = 1000 + 3601;
  answer = 0;
  EXPECT_EQ(ftp_check_zero_gage(f, run).kind, ftpZeroGageVerdict::kDeclined);
  ASSERT_EQ(asked.size(), 1u);
  // The reason stays the same, but the question takes the place of the required zero gage.
  EXPECT_EQ(asked[0], " More than  01:00:00  has elapsed since the last Zero Gage. \n Measure anyway ? ");
  answer = 1;
  f->tempReadTime = 0;
  EXPECT_EQ(ftp_check_zero_gage(f, run).kind, ftpZeroGageVerdict::kGoOn);
  // An automatic sequence asks nobody.
  asked.clear();
  run.autoSequence = true;
  // Now the temperature is 8 degrees off as well as the zero gage being one second too old, and
  // the sequence still goes on.
  temperature = 30;
  f->tempReadTime = 0;
  EXPECT_EQ(ftp_check_zero_gage(f, run).kind, ftpZeroGageVerdict::kGoOn);
  EXPECT_TRUE(asked.empty());
  // Without zero-gage data the measurement goes on after a short warning.
  run.autoSequence = false;
  f->zeroGageValid[1] = 0;
  EXPECT_EQ(ftp_check_zero_gage(f, run).kind, ftpZeroGageVerdict::kGoOn);
  // The list covers the whole test, so this also shows that the earlier checks gave no warning.
  EXPECT_EQ(warned, std::vector<std::string>{" Zero Gage data is needed. "});
}

TEST_F(Checks, TheTemperatureIsReadOncePerPeriodAndLogged) {
  UtcZone utc;
  run.now = 1767225600 + 3723;  // 01-Jan-2026 01:02:03
  f->zeroGageTime[1] = run.now - 10;
  temperature = 22.3456;
  EXPECT_EQ(ftp_check_zero_gage(f, run).kind, ftpZeroGageVerdict::kGoOn);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(f->tempReading, 22.3456);
  EXPECT_EQ(f->tempReadTime, run.now);
  // Exactly 600 s have passed, and a new reading needs more than that. Had the 40 degrees been
  // read, the check would have refused; going on shows that the earlier 22.3456 still counts.
  run.now += 600;  // not later than the period
  temperature = 40;
  EXPECT_EQ(ftp_check_zero_gage(f, run).kind, ftpZeroGageVerdict::kGoOn);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(TempDir::read(dir / "ftp.log"), "# TEMPERATURE 01-Jan-2026 01:02:03 22.35\n");
  // Without a recorded zero-gage temperature or a controller nothing is read.
  run.now += 1000;
  f->zeroGageTemp[1] = 0;
  EXPECT_EQ(ftp_check_zero_gage(f, run).kind, ftpZeroGageVerdict::kGoOn);
  EXPECT_EQ(reads, 1);
  // A controller's error ends the run with it.
  f->zeroGageTemp[1] = 22;
  // The reading is still due, as the skipped one did not move tempReadTime. The callback's 77 must
  // come back unchanged in err.
  tempError = 77;
  const ftpZeroGageVerdict v = ftp_check_zero_gage(f, run);
  EXPECT_EQ(v.kind, ftpZeroGageVerdict::kLibraryError);
  EXPECT_EQ(v.err, 77);
}

}  // namespace
