// The system calibration file: a fixture per board family read into the record, the writer's
// round trip, the messages with their limit, and the writer keeping the old file on failure.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "files/syscal/syscal.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"
#include "support/saver_faults.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace syscal_test {

namespace {

std::string cal_fixture(const char* name) {
  return std::string(TS_TEST_DATA) + "/files/syscal/" + name;
}

// A record of the test's own, released at the end.
struct Record {
  sysInfo si{};
  Record() { syscal_reset(&si); }
  ~Record() {
    syscal_reset(&si);
    si_free_text(&si.calFilePath);
    if (si.pifoc) dm_free(si.pifoc);
    gpib_free_dev(&si);
    si_free_text(&si.wmComm);
  }
  int read(const std::string& name) { return syscal_read_record(&si, name.c_str()); }
};

std::string str(const char* s) { return s ? s : "(none)"; }

TEST(SysCalRead, ProfilerOnLinkBoard) {
  CapturePrintf cap;
  Record r;
  ASSERT_EQ(r.read(cal_fixture("profiler_vktr.cal")), 0) << cap.text();
  const sysInfo& s = r.si;
  EXPECT_EQ(str(s.instrName), "Bench Profiler 2");
  EXPECT_EQ(s.unitNumber, 3);
  EXPECT_EQ(s.system_type, 7);
  EXPECT_EQ(s.systemCode, 712);
  EXPECT_EQ(s.sysSerial, 104233);
  EXPECT_EQ(s.frameGrabberType, 7);
  EXPECT_EQ(s.boardVersion, 3);
  EXPECT_EQ(s.board_type, 1);
  EXPECT_EQ(s.cameraType, 12);
  const uint8_t custom[10] = {1, 0, 1, 0, 2, 1, 0, 0, 1, 1};  // flag, byte 2, 3-9, fieldCtrl
  EXPECT_EQ(0, std::memcmp(s.cameraCustom, custom, 10));
  EXPECT_NE(cap.text().find("Setting interlaceFlag to 1\n"), std::string::npos);
  EXPECT_EQ(s.calBadPixels[2][0], 700);
  EXPECT_EQ(s.calBadPixels[2][1], 484);
  EXPECT_EQ(s.calBadPixels[3][0], -1);
  EXPECT_EQ(s.lightType, 3);
  EXPECT_DOUBLE_EQ(s.wavelengths[0].wavelength, 0.55e-6);
  EXPECT_DOUBLE_EQ(s.wavelengths[1].wavelength, 0.6328e-6);
  EXPECT_DOUBLE_EQ(s.wavelengths[1].bandwidth, 0.01e-6);
  EXPECT_EQ(s.llc[0].rangeHigh, 3000);
  EXPECT_EQ(s.llc[1].rangeLow, 5);
  EXPECT_EQ(s.llc[0].curLimitB, 450);
  ASSERT_NE(s.pifoc, nullptr);
  EXPECT_EQ(s.pifoc->id, 4711);
  EXPECT_DOUBLE_EQ(s.pifoc->scale, 0.93);
  EXPECT_EQ(s.pifocPolarity, -1);
  EXPECT_EQ(s.magCount, 4);
  EXPECT_DOUBLE_EQ(s.sysMags[3], 50.1);
  EXPECT_EQ(s.splitDir, 2);
  EXPECT_EQ(s.cameraTrans[3][0], -7);
  EXPECT_EQ(s.turret2, 6);
  EXPECT_EQ(s.useWand, 0);
  EXPECT_DOUBLE_EQ(s.zAxisBacklash, 2.5);
  EXPECT_FLOAT_EQ(s.sdcCal[2].camDiamEnd1[0], 0.1f);  // the first value is F3
  EXPECT_FLOAT_EQ(s.sdcCal[2].camCenter[0], 0.5f);  // F1
  EXPECT_DOUBLE_EQ(s.sdcCal[2].diamM, 8);  // A
  EXPECT_EQ(str(s.posInstrNames[1]), "COM5");
  ASSERT_NE(s.pid[5], nullptr);  // X
  EXPECT_EQ(s.pid[5]->fast.p6, 5);
  EXPECT_EQ(s.pid[5]->slow.p1, 700);  // the slow half keeps the unset pattern
  EXPECT_EQ(s.sleepTimeout, 5400);
}

TEST(SysCalRead, CanInterferometer) {
  CapturePrintf cap;
  Record r;
  ASSERT_EQ(r.read(cal_fixture("interferometer_can.cal")), 0) << cap.text();
  const sysInfo& s = r.si;
  EXPECT_EQ(s.system_type, 23);
  EXPECT_EQ(s.rFlag, 1);
  EXPECT_EQ(s.board_type, 8);
  ASSERT_NE(s.can, nullptr);
  const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFF};
  EXPECT_EQ(0, std::memcmp(s.can->macAddress, mac, 6));
  EXPECT_EQ(s.cameraType, 30);
  EXPECT_EQ(s.cameraAlign, 1);
  EXPECT_DOUBLE_EQ(s.wavelengths[0].wavelength, 6.328e-7);
  EXPECT_EQ(s.llc[0].target, 180);
  EXPECT_EQ(s.llc[0].config, 3);
  EXPECT_EQ(s.llc[1].config, 5);
  EXPECT_EQ(s.ringSpot, 1);
  ASSERT_NE(s.gpibDev, nullptr);
  EXPECT_EQ(s.gpibDev->secondary, 97);
  EXPECT_EQ(s.encodedRadiusScale.count, 4);
  EXPECT_DOUBLE_EQ(s.wmTuneRange[0], 10.5e9);
  ASSERT_NE(s.encZoom, nullptr);
  EXPECT_EQ(s.encZoom->stdMagCount, 3);
  // board 8 derives both ranges when the file gives none
  EXPECT_EQ(s.llc[0].rangeHigh, 65535);
  EXPECT_EQ(s.llc[1].rangeHigh, 65535);
}

TEST(SysCalRead, Gauge) {
  CapturePrintf cap;
  Record r;
  ASSERT_EQ(r.read(cal_fixture("gauge_ftp.cal")), 0) << cap.text();
  const sysInfo& s = r.si;
  EXPECT_EQ(str(s.instrComm), "COM 1");
  EXPECT_DOUBLE_EQ(s.wavelengths[0].wavelength, 0.68e-6);
  EXPECT_EQ(s.wavelengths[1].wavelength, 0);
  ASSERT_NE(s.ftp, nullptr);
  EXPECT_STREQ(s.ftp->materialsFile, "Mats.txt");
  EXPECT_DOUBLE_EQ(s.ftp->sys[2], -0.5);
  EXPECT_DOUBLE_EQ(s.ftp->disper[1][1], -0.25);
  EXPECT_TRUE(std::isinf(s.ftp->disper[1][3]));  // places not given keep their default
  EXPECT_EQ(s.ftp->zeroGagePeriod, 93784);
  EXPECT_EQ(s.ftp->tempPeriod, 1800);
  EXPECT_DOUBLE_EQ(s.ftp->tempThreshold, 2.5);
  EXPECT_EQ(s.ftp->logLimit1, 2000);
  // the gauge board's default range
  EXPECT_EQ(s.llc[0].rangeHigh, 3685);
}

TEST(SysCalRead, KeysNotInTheFileTakeTheirResetValues) {
  // A record full of another instrument's values (the profiler's file, then values no file
  // gives), read again from the gauge's file, which names none of the fields below: each must
  // come back to its reset value.
  CapturePrintf cap;
  Record r;
  ASSERT_EQ(r.read(cal_fixture("profiler_vktr.cal")), 0) << cap.text();
  sysInfo& s = r.si;
  s.wavelengths[2] = {1e-6, 1e-8};
  s.magZoomIds[4] = 3;
  for (sysLlcSet& l : s.llc) l.target = 9, l.config = 6, l.freq = 1, l.alignModePct = 5;
  s.llcOptions = 2, s.pztPower = 4, s.cameraDark = 7, s.adcClock = 8, s.cameraAlign = 2, s.cameraPll = 0;
  s.badPixelFileFlag = 1, s.zAxisCal = 2, s.zEncoder = s.zCanClosedLoop = 1, s.xAxisBacklash = s.yAxisBacklash = 3;
  s.dmiMode = 8, s.indexAir = 1.1, s.errorDetect = s.laserStable = 0, s.dmiInitialized = s.posParam6 = 1;
  // The file's QDX readout holds a port open: the reset must close it, not only forget it.
  const int port = open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(port, 0);
  s.dmiLastCount = 1, s.lastPos = s.dmiZeroPos = 1, s.posInstrHandle = port;
  s.tempSensorType = s.llcInstrType = 1, s.zoom = 2, s.touchScreen = 1;
  s.radCrvFocCal = s.radCrvPwrCal = 2, s.noIntensAvg = 1, s.usePzt = s.useLaps = s.useZoom = 0, s.ringSpot = 1;
  s.useDualBrushMotor = s.useFocusNdw = 0, s.wmCalStatus = 1, s.wmMonOpd = 1;
  s.wmTuneRange[0] = s.wmTuneRange[1] = s.wmTuneRate[0] = s.wmTuneRate[1] = 1;
  s.wmMaxBuckets = s.wmMaxMemory = 1, s.ftpsiInvertData = 1, s.absWaveMeterMode = 1;
  s.diffDiskRate = 1, s.diffDiskFraction = 1;
  s.encodedRadiusScale.factor1 = s.intfRadiusScale.count = 1;
  ASSERT_EQ(r.read(cal_fixture("gauge_ftp.cal")), 0) << cap.text();
  const struct {
    const char* field;
    double got, want;
  } reset[] = {
      {"instrName", double(s.instrName != nullptr), 0}, {"unitNumber", double(s.unitNumber), 0},
      {"wavelength 2", s.wavelengths[2].wavelength, 0}, {"bandwidth 2", s.wavelengths[2].bandwidth, 0},
      {"magZoomIds 4", double(s.magZoomIds[4]), -2}, {"scanCal", s.scanCal[0], 1}, {"scanCal 2", s.scanCal[1], 1},
      {"LLC target", double(s.llc[0].target), 150}, {"LLC config", double(s.llc[0].config), 1},
      {"LLC config 2", double(s.llc[1].config), 0}, {"LLC freq", double(s.llc[0].freq), 35000},
      {"LLC freq 2", double(s.llc[1].freq), 35000}, {"LLC alignModePct", s.llc[0].alignModePct, 100},
      {"LLC alignModePct 2", s.llc[1].alignModePct, 100}, {"LLC range 2 low", double(s.llc[1].rangeLow), 0},
      {"LLC range 2 high", double(s.llc[1].rangeHigh), 0}, {"llcOptions", double(s.llcOptions), 0},
      {"pztPower", double(s.pztPower), -1}, {"pifocPolarity", double(s.pifocPolarity), 0},
      {"cameraDark", double(s.cameraDark), 0}, {"adcClock", double(s.adcClock), 0},
      {"splitDir", double(s.splitDir), 0}, {"splitFirst", double(s.splitFirst), 0},
      {"cameraTrans 1", double(s.cameraTrans[1][0]), 0}, {"cameraTrans 1 y", double(s.cameraTrans[1][1]), 0},
      {"cameraAlign", double(s.cameraAlign), 0}, {"cameraPll", double(s.cameraPll), 1},
      {"calBadPixels 0", double(s.calBadPixels[0][0]), -1}, {"calBadPixels 2 y", double(s.calBadPixels[2][1]), -1},
      {"badPixelFileFlag", double(s.badPixelFileFlag), 0}, {"cameraOptions", double(s.cameraOptions), 0},
      {"zAxisCal", s.zAxisCal, 1}, {"zAxisBacklash", s.zAxisBacklash, 5},
      {"zEncoder", double(s.zEncoder), 0}, {"zCanClosedLoop", double(s.zCanClosedLoop), 0},
      {"xAxisBacklash", s.xAxisBacklash, 0}, {"yAxisBacklash", s.yAxisBacklash, 0},
      {"posInstrType", double(s.posInstrType), 0}, {"dmiMode", double(s.dmiMode), 24},
      {"indexAir", s.indexAir, 1.0002714}, {"errorDetect", double(s.errorDetect), 1},
      {"laserStable", double(s.laserStable), 1}, {"dmiInitialized", double(s.dmiInitialized), 0},
      {"posParam6", double(s.posParam6), 0}, {"dmiLastCount", double(s.dmiLastCount), 0},
      {"lastPos", s.lastPos, 0}, {"dmiZeroPos", s.dmiZeroPos, 0},
      {"posInstrHandle", double(s.posInstrHandle), -1},
      {"tempSensorType", double(s.tempSensorType), 0}, {"llcInstrType", double(s.llcInstrType), 0},
      {"turret", double(s.turret), 0}, {"turret2", double(s.turret2), 5}, {"zoom", double(s.zoom), 0},
      {"touchScreen", double(s.touchScreen), 0}, {"sdcCal 2 a", s.sdcCal[2].diamM, 0},
      {"sdcCal 2 b", s.sdcCal[2].radCrv, 0}, {"sdcCal 2 F6", s.sdcCal[2].camDiamEnd2[1], FLT_MAX},
      {"radCrvFocCal", s.radCrvFocCal, 1}, {"radCrvPwrCal", s.radCrvPwrCal, 1},
      {"noIntensAvg", double(s.noIntensAvg), 0}, {"usePzt", double(s.usePzt), 1}, {"useLaps", double(s.useLaps), 1},
      {"useWand", double(s.useWand), 1}, {"useZoom", double(s.useZoom), 1}, {"ringSpot", double(s.ringSpot), 0},
      {"useDualBrushMotor", double(s.useDualBrushMotor), 1}, {"useFocusNdw", double(s.useFocusNdw), 1},
      {"wmCalStatus", double(s.wmCalStatus), 0}, {"wmMonOpd", s.wmMonOpd, 0},
      {"wmTuneRange first", s.wmTuneRange[0], HUGE_VAL}, {"wmTuneRange second", s.wmTuneRange[1], 0},
      {"wmTuneRate first", s.wmTuneRate[0], HUGE_VAL}, {"wmTuneRate second", s.wmTuneRate[1], 0},
      {"wmMaxBuckets", double(s.wmMaxBuckets), 1900}, {"wmMaxMemory", double(s.wmMaxMemory), 2147483647},
      {"ftpsiInvertData", double(s.ftpsiInvertData), 0}, {"absWaveMeterMode", double(s.absWaveMeterMode), 0},
      {"sleepTimeout", double(s.sleepTimeout), 14400}, {"diffDiskRate", s.diffDiskRate, -1},
      {"diffDiskFraction", s.diffDiskFraction, 0.85f}, {"encodedRadiusScale", s.encodedRadiusScale.factor1, 0},
      {"intfRadiusScale", double(s.intfRadiusScale.count), 0},
  };
  for (const auto& f : reset) EXPECT_EQ(f.got, f.want) << f.field;
  errno = 0;
  EXPECT_EQ(fcntl(port, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF) << "the position instrument's port stayed open";

  // The light-level ranges a board of type 1 takes when the file gives fewer than two.
  const std::string profiler = TempDir::read(cal_fixture("profiler_vktr.cal"));
  const std::string range = "LLC Range               10  3000  5  90\n";
  ASSERT_NE(profiler.find(range), std::string::npos);
  TempDir dir;
  const struct {
    const char* line;
    int low0, high0, low1, high1;
  } ranges[] = {{"", 0, 4095, 0, 100}, {"LLC Range 10 3000\n", 10, 3000, 0, 100}};
  for (const auto& c : ranges) {
    std::string text = profiler;
    text.replace(text.find(range), range.size(), c.line);
    TempDir::write(dir / "p.cal", text);
    ASSERT_EQ(r.read(dir / "p.cal"), 0) << cap.text();
    EXPECT_EQ(s.board_type, 1);
    EXPECT_EQ(s.llc[0].rangeLow, c.low0) << c.line;
    EXPECT_EQ(s.llc[0].rangeHigh, c.high0) << c.line;
    EXPECT_EQ(s.llc[1].rangeLow, c.low1) << c.line;
    EXPECT_EQ(s.llc[1].rangeHigh, c.high1) << c.line;
  }
}

// A file as a user may leave it: a line taken out (the text up to the end of the line that starts
// with `drop`), lines added, a word changed.
std::string edited(std::string text, const char* drop, const char* add, const char* from = nullptr,
                   const char* to = nullptr) {
  if (drop && *drop) {
    const size_t at = text.find(std::string("\n") + drop);
    if (at != std::string::npos) text.erase(at + 1, text.find('\n', at + 1) - at);
  }
  if (from) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, std::strlen(from), to);
  }
  return text + (add ? add : "");
}

// Read, write, read, write, read, write: every file the reader takes (the fixtures of each
// family, the bundled calibrations, and those with a user's edits) is written into one that
// reads again, and the second and third writings agree; the fields survive.
TEST(SysCalWrite, RoundTripEachFamily) {
  const std::string bundled = TS_BUNDLED_CFG;
  const struct {
    const char* name;
    std::string file;
    const char* drop = nullptr;
    const char* add = nullptr;
    const char* from = nullptr;
    const char* to = nullptr;
  } rows[] = {
      {"profiler fixture", cal_fixture("profiler_vktr.cal")},
      {"CAN fixture", cal_fixture("interferometer_can.cal")},
      {"gauge fixture", cal_fixture("gauge_ftp.cal")},
      {"bundled CAN interferometer", bundled + "/CanRqi.cal"},
      {"bundled simulated instrument", bundled + "/SimInstrument.cal"},
      {"bundled gauge", bundled + "/gauge/SimGauge.cal"},
      {"bundled kvl", bundled + "/kvl/SimKvl.cal"},
      {"bundled kvl plate", bundled + "/kvl_plate/SimKvl.cal"},
      {"bundled CAN profiler", bundled + "/profiler/CanProfiler.cal"},
      {"a gauge without its FTPSys line", bundled + "/gauge/SimGauge.cal", "FTPSys"},
      {"an empty axis compensation", bundled + "/gauge/SimGauge.cal", nullptr, "AxisComp_Z \"\"\nAxisComp_X \"\"\n"},
      {"a CAN file moved to an RQI board, with its MAC address only", bundled + "/CanRqi.cal", nullptr, nullptr,
       "CameraLink  1  Can", "CameraLink  1  rqi"},
      {"an RQI board with both its communication and a MAC address", bundled + "/CanRqi.cal", nullptr,
       "InstrComm  \"COM 2\"\n", "CameraLink  1  Can", "CameraLink  1  rqi"},
      {"names with blanks and comment marks", bundled + "/SimInstrument.cal", nullptr,
       "InstrName  \"Lab #2 bench\"\nPendentMenu  \"my menu.mnu\"\nAxisComp_Y  \"comp #1.txt\"\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CapturePrintf cap;
    TempDir dir;
    const std::string in = dir / "in.cal";
    const std::string original = TempDir::read(row.file), text = edited(original, row.drop, row.add, row.from, row.to);
    ASSERT_FALSE(original.empty());
    if (row.drop || row.add || row.from) {
      ASSERT_NE(text, original) << "the edit took";
    }
    TempDir::write(in, text);
    Record a, b, c;
    ASSERT_EQ(a.read(in), 0) << cap.text() << TempDir::read(in);
    ASSERT_EQ(syscal_write_record(&a.si, (dir / "one.cal").c_str()), 0) << cap.text();
    ASSERT_EQ(b.read(dir / "one.cal"), 0) << cap.text() << TempDir::read(dir / "one.cal");
    ASSERT_EQ(syscal_write_record(&b.si, (dir / "two.cal").c_str()), 0) << cap.text();
    ASSERT_EQ(c.read(dir / "two.cal"), 0) << cap.text() << TempDir::read(dir / "two.cal");
    ASSERT_EQ(syscal_write_record(&c.si, (dir / "three.cal").c_str()), 0) << cap.text();
    EXPECT_EQ(TempDir::read(dir / "two.cal"), TempDir::read(dir / "three.cal"));
    EXPECT_EQ(a.si.system_type, b.si.system_type);
    EXPECT_EQ(a.si.board_type, b.si.board_type);
    EXPECT_EQ(a.si.sysSerial, b.si.sysSerial);
    EXPECT_EQ(str(a.si.instrComm), str(b.si.instrComm));
    EXPECT_EQ(str(a.si.instrName), str(b.si.instrName));
    EXPECT_EQ(str(a.si.pendantMenuFile), str(b.si.pendantMenuFile));
    for (int k = 0; k < kSysAxes; ++k) EXPECT_EQ(str(a.si.axisCompFiles[k]), str(b.si.axisCompFiles[k])) << k;
    EXPECT_EQ(a.si.can != nullptr, b.si.can != nullptr);
    if (a.si.can && b.si.can) {
      EXPECT_EQ(0, std::memcmp(a.si.can->macAddress, b.si.can->macAddress, 6));
    }
    if (a.si.ftp && b.si.ftp) {
      for (int k = 0; k < 4; ++k) EXPECT_EQ(a.si.ftp->sys[k], b.si.ftp->sys[k]) << k;
    }
    EXPECT_EQ(0, std::memcmp(a.si.calBadPixels, b.si.calBadPixels, sizeof a.si.calBadPixels));
    EXPECT_EQ(0, std::memcmp(a.si.wavelengths, b.si.wavelengths, sizeof a.si.wavelengths));
    EXPECT_EQ(0, std::memcmp(a.si.sysMags, b.si.sysMags, sizeof a.si.sysMags));
    EXPECT_EQ(0, std::memcmp(a.si.llc, b.si.llc, sizeof a.si.llc));
    EXPECT_EQ(0, std::memcmp(a.si.cameraCustom, b.si.cameraCustom, 10));
    EXPECT_EQ(a.si.sleepTimeout, b.si.sleepTimeout);
  }
}

// The gauge's FTPSys line carries four values the reader requires in their ranges: a record with
// any of them unset (infinite, as a reset leaves them) writes no line, and the file reads back.
TEST(SysCalWrite, FtpSysIsWrittenOnlyWhenEveryValueIsSet) {
  for (int unset = -1; unset < 4; ++unset) {
    SCOPED_TRACE(unset);
    CapturePrintf cap;
    TempDir dir;
    Record a, b;
    ASSERT_EQ(a.read(cal_fixture("gauge_ftp.cal")), 0) << cap.text();
    ASSERT_NE(a.si.ftp, nullptr);
    const double given[4] = {0.25, 0.5, -0.125, 3};
    for (int k = 0; k < 4; ++k) a.si.ftp->sys[k] = k == unset ? HUGE_VAL : given[k];
    ASSERT_EQ(syscal_write_record(&a.si, (dir / "out.cal").c_str()), 0) << cap.text();
    const std::string text = TempDir::read(dir / "out.cal");
    EXPECT_EQ(text.find("FTPSys") != std::string::npos, unset < 0) << text;
    ASSERT_EQ(b.read(dir / "out.cal"), 0) << cap.text() << text;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(b.si.ftp->sys[k], unset < 0 ? given[k] : HUGE_VAL) << k;
  }
}

// Every magnification, its camera translation and the encoded zoom's standard magnifications
// survive a reading and a writing, for files of 1 to 6 values on each system type the writer
// knows; an outside reader of the text format takes the written file back.
TEST(SysCalWrite, EveryMagnificationSurvivesTheRoundTrip) {
  CapturePrintf cap;
  TempDir dir;
  std::map<std::string, std::vector<std::string>> want;  // file -> the lines the reader prints
  std::vector<std::string> files;
  auto num = [](double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.17g", v);
    std::string s = b;
    return s.find_first_of(".e") == std::string::npos ? s + ".0" : s;
  };
  for (int st = 4; st <= 35; ++st) {
    if (st == 9 || st == 19 || st == 30) continue;  // no type; the wave monitor's own lines
    for (int n = 1; n <= 6; ++n) {
      std::vector<double> nom, sys, std_mags;
      for (int i = 0; i < n; ++i) {
        bool gap = n >= 4 && i == 2;  // a zero between values is a value too
        nom.push_back(gap ? 0 : i + 1);
        sys.push_back(gap ? 0 : 0.5 + 1.25 * i);
        std_mags.push_back(0.75 * (i + 1));
      }
      std::string text = std::string("# Quor System Calibration File\n") + si_system_type_name(st) +
                         "  01  02  1234\nVersion  None  0  None\nInvertData  0\n"
                         "Pifoc  99  1.0  0.01\nLLC Target  150\nNomMag";
      for (double v : nom) text += " " + num(v);
      text += "\nSysMag";
      for (double v : sys) text += " " + num(v);
      text += "\nCamera SplitX  100  3\n";
      for (int i = 0; i < n; ++i)
        text += "Camera Trans " + std::to_string(i) + " " + std::to_string(3 * i - 4) + " " +
                std::to_string(i) + "\n";
      text += "RqiEncZoomConfig  1\nRqiEncZoomStdMags";
      for (double v : std_mags) text += " " + num(v);
      text += "\n";
      std::string name = "t" + std::to_string(st) + "n" + std::to_string(n);
      TempDir::write(dir / (name + ".in"), text);
      Record r;
      ASSERT_EQ(r.read(dir / (name + ".in")), 0) << name << "\n" << text << cap.text();
      std::string out = dir / (name + ".cal");
      ASSERT_EQ(syscal_write_record(&r.si, out.c_str()), 0) << name << cap.text();
      files.push_back(out);
      // The gauge, Tarn, Peralux and Tarn-board systems keep two zoom positions at least.
      bool two = st == 14 || st == 16 || st == 17 || st == 21;
      int m = two && n < 2 ? 2 : n;
      nom.resize(m), sys.resize(m);
      std::vector<std::string>& lines = want[out];
      std::string a = out + " SysMag", b = out + " NomMag", z = out + " StdMags";
      for (int i = 0; i < m; ++i) a += " " + num(sys[i]), b += " " + num(nom[i]);
      for (double v : std_mags) z += " " + num(v);
      lines = {a, b};
      for (int i = 0; i < n; ++i)
        lines.push_back(out + " Trans " + std::to_string(i) + " " + std::to_string(3 * i - 4) + " " +
                        std::to_string(i));
      lines.push_back(z);
    }
  }
  std::string command = std::string("/usr/bin/python3 ") + TS_READ_SYSCAL_FILE;
  for (const std::string& f : files) command += " " + f;
  std::istringstream listing(run_shell(command));
  std::map<std::string, std::vector<std::string>> got;
  for (std::string line; std::getline(listing, line);) got[line.substr(0, line.find(' '))].push_back(line);
  for (const std::string& f : files) EXPECT_EQ(got[f], want[f]) << TempDir::read(f);
}

// The encoded zoom's backlash is kept by a save whatever its sign: a negative one written out and
// read back is the same, and none stays none.
TEST(SysCalWrite, TheZoomBacklashSurvivesTheRoundTripWhateverItsSign) {
  CapturePrintf cap;
  TempDir dir;
  for (int backlash : {-1000, -5, 0, 7}) {
    std::string text = std::string("# Quor System Calibration File\n") + si_system_type_name(4) +
                       "  01  02  1234\nVersion  None  0  None\nInvertData  0\nPifoc  99  1.0  0.01\n"
                       "LLC Target  150\nNomMag 1.0\nSysMag 1.0\nRqiEncZoomConfig  1\n";
    if (backlash != 0) text += "RqiEncZoomBacklash  " + std::to_string(backlash) + "\n";
    const std::string in = dir / "in.cal", out = dir / "out.cal";
    TempDir::write(in, text);
    Record first;
    ASSERT_EQ(first.read(in), 0) << text << cap.text();
    ASSERT_NE(first.si.encZoom, nullptr);
    ASSERT_EQ(first.si.encZoom->backlash, backlash);
    ASSERT_EQ(syscal_write_record(&first.si, out.c_str()), 0) << cap.text();
    const std::string written = TempDir::read(out);
    EXPECT_EQ(written.find("RqiEncZoomBacklash") != std::string::npos, backlash != 0) << written;
    Record again;
    ASSERT_EQ(again.read(out), 0) << written << cap.text();
    ASSERT_NE(again.si.encZoom, nullptr);
    EXPECT_EQ(again.si.encZoom->backlash, backlash) << written;
  }
}

// The gauge, Tarn and Peralux systems must name their data inversion even when it is off, or the
// file written could not be read again.
TEST(SysCalWrite, AnInversionOfZeroIsWrittenWhereTheReaderNeedsIt) {
  CapturePrintf cap;
  TempDir dir;
  Record a, b;
  ASSERT_EQ(a.read(cal_fixture("gauge_ftp.cal")), 0);
  a.si.invertData = 0;
  ASSERT_EQ(syscal_write_record(&a.si, (dir / "zero.cal").c_str()), 0) << cap.text();
  ASSERT_EQ(b.read(dir / "zero.cal"), 0) << cap.text() << TempDir::read(dir / "zero.cal");
  EXPECT_EQ(b.si.invertData, 0);
  EXPECT_NE(TempDir::read(dir / "zero.cal").find("InvertData              0\n"), std::string::npos);
}

TEST(SysCalWrite, LayoutOfLines) {
  CapturePrintf cap;
  TempDir dir;
  Record r;
  ASSERT_EQ(r.read(cal_fixture("profiler_vktr.cal")), 0);
  for (int i = 3; i < 13; ++i) r.si.calBadPixels[i][0] = int16_t(i), r.si.calBadPixels[i][1] = 1;
  r.si.sleepTimeout = 3600;
  ASSERT_EQ(syscal_write_record(&r.si, (dir / "c.cal").c_str()), 0);
  std::string text = TempDir::read(dir / "c.cal");
  SCOPED_TRACE(text);
  EXPECT_EQ(text.rfind("# Quor System Calibration File\n", 0), 0u);
  EXPECT_NE(text.find("Unit                    3\n"), std::string::npos);
  EXPECT_NE(text.find("Light White             0.550000 [0.632800,0.010000] 0.632800 0.632800\n"), std::string::npos);
  // 13 bad pixels: lines of 6, 6 and 1
  size_t at = text.find("Camera BPixels          [12,40] [300,2] [700,484] [3,1] [4,1] [5,1]\n");
  EXPECT_NE(at, std::string::npos);
  EXPECT_NE(text.find("Camera BPixels          [12,1]\n"), std::string::npos);
  EXPECT_NE(text.find("Camera SplitY           512  3\n"), std::string::npos);
  EXPECT_NE(text.find("PidVals_X Fast          1  2  3  4  1  5  0.1  0.2  0.3  0.4\n"),
            std::string::npos);
  // the sleep timeout ends the file without a line end
  EXPECT_EQ(text.substr(text.size() - 31), "SleepTimeout            1:00:00");
}

// A record that names no communication port and no optional texts still writes.
TEST(SysCalWrite, FreshRecord) {
  CapturePrintf cap;
  TempDir dir;
  Record r;
  r.si.system_type = 4;
  ASSERT_EQ(syscal_write_record(&r.si, (dir / "f.cal").c_str()), 0) << cap.text();
  EXPECT_EQ(TempDir::read(dir / "f.cal"),
            "# Quor System Calibration File\n"
            "RQI                     00  00  0  \n"
            "Version                 None  0  None\n"
            "Light HeNe              0.632800\n"
            "LLC Target              150\n");
  // A system without a board or a camera, as read from its file, is written so that it reads back.
  {
    TempDir::write(dir / "none.cal", "Rqi 4 1 1234\nVersion none 0 none\n");
    Record none, back;
    ASSERT_EQ(none.read(dir / "none.cal"), 0) << cap.text();
    ASSERT_EQ(syscal_write_record(&none.si, (dir / "none.cal").c_str()), 0) << cap.text();
    EXPECT_EQ(back.read(dir / "none.cal"), 0) << cap.text() << TempDir::read(dir / "none.cal");
    EXPECT_EQ(back.si.cameraType, 0);
    EXPECT_EQ(back.si.sysSerial, 1234);
  }
  // Each device switched off has its Ignore line, in their order; no intensity averaging its own.
  r.si.useDualBrushMotor = r.si.useLaps = r.si.useWand = r.si.useFocusNdw = r.si.useZoom = r.si.usePzt = 0;
  r.si.noIntensAvg = 1;
  ASSERT_EQ(syscal_write_record(&r.si, (dir / "f.cal").c_str()), 0) << cap.text();
  const std::string text = TempDir::read(dir / "f.cal");
  EXPECT_NE(text.find("IgnoreDualBrushMotor\nIgnoreLAPS\nIgnoreWand\nIgnoreFocusNDW\nIgnoreZoom\nIgnorePZT\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("NoIntensAvg\n"), std::string::npos) << text;
  // A camera or a light of no known type on a system with a board is told, and the file stays.
  r.si.board_type = 1;
  r.si.cameraType = 10;
  EXPECT_EQ(syscal_write_record(&r.si, (dir / "g.cal").c_str()), ERR_SB_CAL_INFO_INCOMPLETE);
  EXPECT_NE(cap.text().find("Camera Type undefined."), std::string::npos);
  r.si.cameraType = 1;
  r.si.lightType = 6;
  EXPECT_EQ(syscal_write_record(&r.si, (dir / "g.cal").c_str()), ERR_SB_CAL_INFO_INCOMPLETE);
  EXPECT_NE(cap.text().find("Light Type undefined."), std::string::npos);
}

TEST(SysCalWrite, FailureLeavesOldFile) {
  CapturePrintf cap;
  TempDir dir;
  std::string target = dir / "keep.cal";
  TempDir::write(target, "old contents\n");
  Record r;
  ASSERT_EQ(r.read(cal_fixture("profiler_vktr.cal")), 0);
  r.si.system_type = 9;
  EXPECT_EQ(syscal_write_record(&r.si, target.c_str()), ERR_SB_CAL_INFO_INCOMPLETE);
  EXPECT_NE(cap.text().find("System type undefined."), std::string::npos);
  EXPECT_EQ(TempDir::read(target), "old contents\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.cal"});
  // What keeps the target from being replaced is told of the target, with why; the temporary
  // file it would have been written to goes unnamed.
  r.si.system_type = 4;
  struct Refusal {
    const char* what;
    std::string path;
    const char* why;
  } refusals[] = {
      {"a folder that does not exist", dir / "no/such.cal", "No such file or directory"},
      {"a read-only target", dir / "ro.cal", "Permission denied"},
      {"a FIFO in the target's place", dir / "fifo.cal", "a FIFO, not a regular file"},
  };
  TempDir::write(dir / "ro.cal", "old\n");
  chmod((dir / "ro.cal").c_str(), 0444);
  ASSERT_TRUE(make_special(Special::kFifo, dir / "fifo.cal"));
  for (const Refusal& f : refusals) {
    SCOPED_TRACE(f.what);
    cap.clear();
    EXPECT_EQ(syscal_write_record(&r.si, f.path.c_str()), ERR_CANT_WRITE_FILE);
    EXPECT_NE(cap.text().find("Error writing system calibration file \"" + f.path + "\":\nCannot write \"" + f.path +
                              "\": " + f.why),
              std::string::npos)
        << cap.text();
    EXPECT_EQ(cap.text().find("XXXXXX"), std::string::npos) << cap.text();
  }
  EXPECT_EQ(TempDir::read(dir / "ro.cal"), "old\n");
  std::remove((dir / "ro.cal").c_str());
  std::remove((dir / "fifo.cal").c_str());
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.cal"});
  // a rename that fails: the target and the reason, the old file kept
  cap.clear();
  {
    DiskFaultScope fault(DiskFault::kRename, EIO);
    EXPECT_EQ(syscal_write_record(&r.si, target.c_str()), ERR_CANT_WRITE_FILE);
  }
  EXPECT_NE(cap.text().find("Cannot replace \"" + target + "\": " + std::strerror(EIO)), std::string::npos)
      << cap.text();
  EXPECT_EQ(cap.text().find(".keep.cal."), std::string::npos) << cap.text();
  EXPECT_EQ(TempDir::read(target), "old contents\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.cal"});
}

// One entry through the "+" form: the result and the messages it prints.
struct EntryCase {
  const char* name;
  const char* setup;  // an entry applied first, or ""
  const char* entry;
  int result;
  const char* message;  // a text the messages hold, or "" for none at all
};

const EntryCase kEntryCases[] = {
    {"unit", "", "+Unit 3", 0, ""},
    {"unit case-blind, rest ignored", "", "+UNIT 3 4 # note", 0, ""},
    {"unit range", "", "+Unit 9", ERR_SB_CALFILE_VALUE_RANGE, "9 out of range [0,7]"},
    {"unknown word", "", "+Frobnicate 1", ERR_SB_CALFILE_SYNTAX,
     "Unrecognized token \"Frobnicate\""},
    {"keyword out of place", "", "+bpix 1", ERR_SB_CALFILE_SYNTAX, "Unexpected token."},
    {"table-only word", "", "+af_gain", ERR_SB_CALFILE_SYNTAX, "Unexpected token."},
    {"custom before version", "", "+Camera Type custom", ERR_SB_CALFILE_SYNTAX,
     "Unexpected token."},
    {"version word missing", "", "+Version", ERR_SB_CALFILE_SYNTAX, "Unexpected end-of-file."},
    {"lower-case r", "", "+Rqi 4 1 1234 r", ERR_SB_CALFILE_SYNTAX, "Unrecognized string."},
    {"white light needs a value", "", "+Light white", ERR_SB_CALFILE_SYNTAX,
     "At least one wavelength value required."},
    {"hene without a value", "", "+Light hene", 0, ""},
    {"beta too small", "", "+Pifoc 1234 0.93 0.001", ERR_SB_CALFILE_VALUE_RANGE,
     "Beta = 0.001 is non-zero and is not in range [0.005,0.1]"},
    {"beta zero", "", "+Pifoc 1234 0.93 0", 0, ""},
    {"mag mismatch", "+NomMag 1 2.5", "+SysMag 1 2 3", ERR_SB_CALFILE_INCONSISTENT,
     "mismatched"},
    {"trans before mags", "", "+Camera Trans 0 1 1", 0, "must appear\nbefore a Camera Trans"},
    {"disper before mags", "", "+FTPDisper 0 1 2", 0, "before an FTPDisper or FTPAvg_K0"},
    {"disper too short", "+NomMag 1", "+FTPDisper 0 1.0", ERR_SB_CALFILE_SYNTAX,
     "Not enough FTPDisper or FTPAvg_K0 values."},
    {"period too long", "", "+FTPZeroGagePer 100:1", ERR_SB_CALFILE_VALUE_RANGE,
     "Value out-of-range."},
    {"sleep too long", "", "+SleepTimeout 5:47:45", ERR_SB_CALFILE_VALUE_RANGE,
     "Value out-of-range."},
    {"sleep comma", "", "+SleepTimeout 4,30", ERR_SB_CALFILE_SYNTAX, "Syntax error."},
    {"pid word", "", "+PidVals_X medium 1 2 3 4 1 5 0.1 0.2 0.3 0.4", ERR_SB_CALFILE_SYNTAX,
     "Unrecognized string."},
    {"gpib secondary", "", "+DynWaveGen 0 5 50", ERR_SB_CALFILE_VALUE_RANGE,
     "50 out of range [96,126] and 0"},
    {"real open end", "", "+DiffDiskFraction 0", ERR_SB_CALFILE_VALUE_RANGE,
     "0 out of range (0,2]"},
    {"disk rate low end", "", "+DiffDiskRate 10", 0, ""},
    {"disk rate below", "", "+DiffDiskRate 9.99", ERR_SB_CALFILE_VALUE_RANGE, "out of range [10,80]"},
    {"disk rate high end", "", "+DiffDiskRate 80", 0, ""},
    {"disk rate above", "", "+DiffDiskRate 80.01", ERR_SB_CALFILE_VALUE_RANGE, "out of range [10,80]"},
    {"disk fraction high end", "", "+DiffDiskFraction 2", 0, ""},
    {"disk fraction above", "", "+DiffDiskFraction 2.001", ERR_SB_CALFILE_VALUE_RANGE, "out of range (0,2]"},
    {"z cal low end", "", "+ZAxisCal 0.85", 0, ""},
    {"z cal below", "", "+ZAxisCal 0.849", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0.85,1.15]"},
    {"z cal high end", "", "+ZAxisCal 1.15", 0, ""},
    {"z cal above", "", "+ZAxisCal 1.151", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0.85,1.15]"},
    {"x backlash high end", "", "+XAxisBacklash 1000", 0, ""},
    {"x backlash above", "", "+XAxisBacklash 1000.1", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,1000]"},
    {"y backlash below", "", "+YAxisBacklash -0.1", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,1000]"},
    {"z backlash high end", "", "+ZAxisBacklash 100", 0, ""},
    {"z backlash above", "", "+ZAxisBacklash 100.1", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,100]"},
    {"z encoder on", "", "+ZEncoder 1", 0, ""},
    {"z encoder 2", "", "+ZEncoder 2", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,1]"},
    {"focus cal low end", "", "+RadCrvFocCal -100", 0, ""},
    {"power cal above", "", "+RadCrvPwrCal 100.5", ERR_SB_CALFILE_VALUE_RANGE, "out of range [-100,100]"},
    {"turret high end", "", "+Turret 255", 0, ""},
    {"turret above", "", "+Turret 256", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,255]"},
    {"zoom above", "", "+Zoom 256", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,255]"},
    {"dmi scale ends", "", "+FTPDmiScale 2.5", 0, ""},
    {"dmi scale below", "", "+FTPDmiScale 1.49", ERR_SB_CALFILE_VALUE_RANGE, "out of range [1.5,2.5]"},
    {"image rotation high end", "", "+FTPImageRot 1", 0, ""},
    {"image rotation above", "", "+FTPImageRot 1.01", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,1]"},
    {"sleep at its longest", "", "+SleepTimeout 5:47:44", 0, ""},
    {"period of 100 days", "", "+FTPZeroGagePer 100", 0, ""},
    {"period a second longer", "", "+FTPZeroGagePer 100:0:0:1", ERR_SB_CALFILE_VALUE_RANGE, "Value out-of-range."},
    {"mac not hex", "", "+MacAddress 00 11 22 zz 44 55", ERR_SB_CALFILE_SYNTAX, "Syntax error."},
    {"unit high end", "", "+Unit 7", 0, ""},
    {"camera dark high end", "", "+Camera Dark 32767", 0, ""},
    {"camera dark above", "", "+Camera Dark 32768", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,32767]"},
    {"camera options high end", "", "+Camera Options 268435455", 0, ""},
    {"camera options above", "", "+Camera Options 268435456", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,268435455]"},
    {"camera pll above", "", "+Camera Pll 2", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,1]"},
    {"split high end", "", "+Camera SplitX 2047 10", 0, ""},
    {"split first below", "", "+Camera SplitY 0 0", ERR_SB_CALFILE_VALUE_RANGE, "out of range [1,2047]"},
    {"split first above", "", "+Camera SplitX 2048 0", ERR_SB_CALFILE_VALUE_RANGE, "out of range [1,2047]"},
    {"split second above", "", "+Camera SplitX 1 11", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,10]"},
    {"bad pixel corner", "", "+Camera Bad [700,484]", 0, ""},
    {"bad pixel x above", "", "+Camera Bad [701,0]", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,700]"},
    {"bad pixel y above", "", "+Camera Bad [0,485]", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,484]"},
    {"llc range ends", "", "+LLC Range 0 65535 4096 0", 0, ""},
    {"llc range above", "", "+LLC Range 0 65536", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,65535]"},
    {"zero points at their ends", "", "+FTPZeroPtPos -10 10", 0, ""},
    {"zero point above", "", "+FTPZeroPtPos 10.5", ERR_SB_CALFILE_VALUE_RANGE, "out of range [-10,10]"},
    {"second zero point below", "", "+FTPZeroPtPos 0 -10.5", ERR_SB_CALFILE_VALUE_RANGE, "out of range [-10,10]"},
    {"gauge system values at their ends", "", "+FTPSys 1 0 -1 10", 0, ""},
    {"gauge system first above", "", "+FTPSys 1.5 0 0 0", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,1]"},
    {"gauge system second above", "", "+FTPSys 0 1.5 0 0", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,1]"},
    {"gauge system third below", "", "+FTPSys 0 0 -1.5 0", ERR_SB_CALFILE_VALUE_RANGE, "out of range [-1,1]"},
    {"gauge system fourth above", "", "+FTPSys 0 0 0 10.5", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,10]"},
    {"dmi centre before mags", "", "+FTPDmiCenter 0 1 1", 0, "before an FTPDmiCenter specification."},
    {"tilt centre before mags", "", "+FTPTiltCenter 0 1 1", 0, "before an FTPTiltCenter specification."},
    {"dmi centre above", "+NomMag 1", "+FTPDmiCenter 0 100.5 0", ERR_SB_CALFILE_VALUE_RANGE, "out of range [-100,100]"},
    {"tilt centre index above", "+NomMag 1", "+FTPTiltCenter 15 0 0", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,14]"},
    {"invert data high end", "", "+FtpsiInvertData 255", 0, ""},
    {"invert data above", "", "+FtpsiInvertData 256", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,255]"},
    {"wavemeter mode above", "", "+AbsWaveMeter 2 COM1", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,1]"},
    {"encoded zoom backlash low end", "", "+RqiEncZoomBacklash -1000", 0, ""},
    {"encoded zoom backlash above", "", "+RqiEncZoomBacklash 1001", ERR_SB_CALFILE_VALUE_RANGE, "out of range [-1000,1000]"},
    {"encoded zoom limits at their ends", "", "+RqiEncZoomProgLim 0 60000", 0, ""},
    {"encoded zoom programmed limit above", "", "+RqiEncZoomProgLim 0 60001", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,60000]"},
    {"encoded zoom wand limit above", "", "+RqiEncZoomWandLim 60001 0", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,60000]"},
    {"encoded zoom magnification above", "", "+RqiEncZoomStdMags 1 100.5", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,100]"},
    {"encoded radius scale at its ends", "", "+EncodedRadiusScale 1 1 0 20", 0, ""},
    {"encoded radius count above", "", "+EncodedRadiusScale 1 0.5 0.5 21", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,20]"},
    {"interferometer radius factor above", "", "+IntfRadiusScale 1 1.5 0.5 3 0.5", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,1]"},
    {"temperature sensor of another kind", "", "+TempSensor other COM1", ERR_SB_CALFILE_SYNTAX, "\"other\""},
    {"tuning range needs two values", "", "+wmTuneRange 1", ERR_SB_CALFILE_SYNTAX, "Expected number."},
    {"bucket limit needs two values", "", "+wmMaxBuckets 5", ERR_SB_CALFILE_SYNTAX, "Expected number."},
    {"gauge log limits at their ends", "", "+FTPLog a.txt 2147483647 0", 0, ""},
    {"gauge log limit above", "", "+FTPLog a.txt 2147483648", ERR_SB_CALFILE_VALUE_RANGE, "2.14748e+09 out of range [0,"},
    {"llc second range above", "", "+LLC Range 0 1 4097 0", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,4096]"},
    {"llc target low end", "", "+LLC Target 64", 0, ""},
    {"llc target below", "", "+LLC Target 63", ERR_SB_CALFILE_VALUE_RANGE, "out of range [64,255]"},
    {"llc target above", "", "+LLC Target 256", ERR_SB_CALFILE_VALUE_RANGE, "out of range [64,255]"},
    {"llc freq high end", "", "+LLC Freq 1000000", 0, ""},
    {"llc freq above", "", "+LLC Freq 1000001", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,1000000]"},
    {"llc align high end", "", "+LLC AlignModePct 100", 0, ""},
    {"llc align above", "", "+LLC AlignModePct 100.1", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,100]"},
    {"llc current above", "", "+LLC AvgCurLimit 0 1001", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,1000]"},
    {"llc voltage high end", "", "+LLC FwdVoltage 10000 10000 10000 10000", 0, ""},
    {"llc voltage above", "", "+LLC FwdVoltage 10001 0", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,10000]"},
    {"adc clock high end", "", "+ADC Clock 511", 0, ""},
    {"adc clock above", "", "+ADC Clock 512", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,511]"},
    {"nommag high end", "", "+NomMag 100", 0, ""},
    {"nommag above", "", "+NomMag 100.1", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,100]"},
    {"scancal second below", "", "+ScanCal 1 0.849", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0.85,1.15]"},
    {"invert high end", "", "+InvertData 255", 0, ""},
    {"invert above", "", "+InvertData 256", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,255]"},
    {"pifoc polarity low end", "", "+PifocPolarity -1", 0, ""},
    {"pifoc polarity below", "", "+PifocPolarity -2", ERR_SB_CALFILE_VALUE_RANGE, "out of range [-1,1]"},
    {"pifoc type high end", "", "+PifocType 2", 0, ""},
    {"pifoc type above", "", "+PifocType 3", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,2]"},
    {"pztid high end", "", "+PZTID 99999", 0, ""},
    {"pztid above", "", "+PZTID 100000", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,99999]"},
    {"pifoc id above", "", "+Pifoc 1000000", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,999999]"},
    {"pifoc scale ends", "", "+Pifoc 1 2 0.1", 0, ""},
    {"pifoc scale below", "", "+Pifoc 1 0.49 0", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0.5,2]"},
    {"system type first below", "", "+Rqi 100 1 1234", ERR_SB_CALFILE_VALUE_RANGE, "100 out of range [0,99]"},
    {"system type second below", "", "+Rqi 4 0 1234", ERR_SB_CALFILE_VALUE_RANGE, "0 out of range [1,52]"},
    {"system type second high end", "", "+Rqi 4 52 1234", 0, ""},
    {"system type second above", "", "+Rqi 4 53 1234", ERR_SB_CALFILE_VALUE_RANGE, "53 out of range [1,52]"},
    {"serial low end", "", "+Rqi 4 1 100", 0, ""},
    {"serial below", "", "+Rqi 4 1 99", ERR_SB_CALFILE_VALUE_RANGE, "99 out of range [100,999999]"},
    {"serial above", "", "+Rqi 4 1 1000000", ERR_SB_CALFILE_VALUE_RANGE, "1000000 out of range [100,999999]"},
    {"system type flag a number", "", "+Rqi 4 1 1234 5", ERR_SB_CALFILE_SYNTAX, "Expected non-numeric string."},
    {"unit below", "", "+Unit -1", ERR_SB_CALFILE_VALUE_RANGE, "-1 out of range [0,7]"},
    {"six camera files", "", "+Camera File a b c d e f", 0, ""},
    {"seven camera files", "", "+Camera File a b c d e f g", ERR_SB_CALFILE_SYNTAX, "Too many camera file names."},
    {"a camera file named by a number", "", "+Camera File a 5", ERR_SB_CALFILE_SYNTAX,
     "Expected non-numeric string."},
    {"bad pixel file flag a number", "", "+Camera Bpix 1 5", ERR_SB_CALFILE_SYNTAX, "Expected non-numeric string."},
    {"bad pixel without its comma", "", "+Camera Bad [1 2]", ERR_SB_CALFILE_SYNTAX, "Syntax error."},
    {"trans before mags, whole text", "", "+Camera Trans 0 1 1", 0,
     "A NomMag or SysMag specification must appear\nbefore a Camera Trans specification."},
    {"trans index high end", "+NomMag 1", "+Camera Trans 14 -2047 2047", 0, ""},
    {"trans index above", "+NomMag 1", "+Camera Trans 15 0 0", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,14]"},
    {"trans dx below", "+NomMag 1", "+Camera Trans 0 -2048 0", ERR_SB_CALFILE_VALUE_RANGE,
     "out of range [-2047,2047]"},
    {"trans dy above", "+NomMag 1", "+Camera Trans 0 0 2048", ERR_SB_CALFILE_VALUE_RANGE,
     "out of range [-2047,2047]"},
    {"nommag first not a number", "", "+NomMag x", ERR_SB_CALFILE_SYNTAX, "Expected number."},
    {"fifteen mags", "", "+NomMag 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15", 0, ""},
    {"sixteen mags", "", "+NomMag 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", ERR_SB_CALFILE_SYNTAX,
     "Too many NomMag or SysMag values."},
    {"mag mismatch, whole text", "+NomMag 1 2.5", "+SysMag 1 2 3", ERR_SB_CALFILE_INCONSISTENT,
     "The number of NomMag values and\nthe number of SysMag values are mismatched."},
    {"scancal second not a number", "", "+ScanCal 1 x", ERR_SB_CALFILE_SYNTAX, "Expected number."},
    {"scancal first above", "", "+ScanCal 1.151", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0.85,1.15]"},
    {"llc config above", "", "+LLC Config 256", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,255]"},
    {"llc second config not a number", "", "+LLC Config 1 x", ERR_SB_CALFILE_SYNTAX, "Expected number."},
    {"light group without its bracket", "", "+Light white [0.6,0.01", ERR_SB_CALFILE_SYNTAX, "Syntax error."},
    {"light wavelength below", "", "+Light white 0.09", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0.1,15]"},
    {"light wavelength high end", "", "+Light white 15", 0, ""},
    {"light bandwidth above", "", "+Light white [0.6,1.1]", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,1]"},
    {"pifoc beta high end", "", "+Pifoc 1 1 0.1", 0, ""},
    {"pifoc beta above", "", "+Pifoc 1 1 0.11", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,0.1]"},
    {"pifoc beta low end", "", "+Pifoc 1 1 0.005", 0, ""},
    {"pifoc scale above", "", "+Pifoc 1 2.01 0", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0.5,2]"},
    {"pifoc polarity above", "", "+PifocPolarity 2", ERR_SB_CALFILE_VALUE_RANGE, "out of range [-1,1]"},
    {"pzt power low end", "", "+PztPwr -1", 0, ""},
    {"pzt power below", "", "+PztPwr -2", ERR_SB_CALFILE_VALUE_RANGE, "out of range [-1,1000]"},
    {"pzt power above", "", "+PztPwr 1001", ERR_SB_CALFILE_VALUE_RANGE, "out of range [-1,1000]"},
    {"sdccal index above", "", "+SdcCal 15", ERR_SB_CALFILE_VALUE_RANGE, "out of range [0,14]"},
    {"sdccal a word", "", "+SdcCal 1 2 x", ERR_SB_CALFILE_SYNTAX, ""},
    {"too many bad pixels", "",
     "+Camera Bad [1,1] [2,1] [3,1] [4,1] [5,1] [6,1] [7,1] [8,1] [9,1] [10,1] [11,1] [12,1] "
     "[13,1] [14,1] [15,1] [16,1] [17,1] [18,1] [19,1] [20,1] [21,1] [22,1] [23,1] [24,1] [25,1] "
     "[26,1] [27,1] [28,1] [29,1] [30,1] [31,1] [32,1] [33,1] [34,1] [35,1] [36,1] [37,1] [38,1] "
     "[39,1] [40,1] [41,1]",
     ERR_SB_CALFILE_VALUE_RANGE, "Too many camera bad pixels."},
};

TEST(SysCalRead, EntriesAsText) {
  for (const EntryCase& c : kEntryCases) {
    SCOPED_TRACE(c.name);
    CapturePrintf cap;
    Record r;
    if (*c.setup) {
      ASSERT_EQ(r.read(c.setup), 0) << cap.text();
    }
    CapturePrintf::clear();
    EXPECT_EQ(r.read(c.entry), c.result);
    if (*c.message) {
      EXPECT_NE(cap.text().find(c.message), std::string::npos) << cap.text();
    } else {
      EXPECT_EQ(cap.text(), "");
    }
  }
}

// A token holds at most 81 characters, a quoted one at most 80: the rest is the next token.
TEST(SysCalRead, LongTokensAreCutAtTheirLimits) {
  const struct {
    std::string entry, token;
  } cases[] = {
      {"+" + std::string(81, 'f'), std::string(81, 'f')},
      {"+" + std::string(82, 'f'), std::string(81, 'f')},
      {"+\"" + std::string(80, 'q') + "\"", std::string(80, 'q')},
      {"+\"" + std::string(81, 'q') + "\"", std::string(80, 'q')},
  };
  for (const auto& c : cases) {
    CapturePrintf cap;
    Record r;
    EXPECT_EQ(r.read(c.entry.c_str()), ERR_SB_CALFILE_SYNTAX) << c.entry.size();
    EXPECT_NE(cap.text().find("Unrecognized token \"" + c.token + "\""), std::string::npos)
        << c.entry.size() << ": " << cap.text();
  }
}

TEST(SysCalRead, EntryValues) {
  CapturePrintf cap;
  Record r;
  ASSERT_EQ(r.read("+FTPZeroGagePer 0:12"), 0);
  EXPECT_EQ(r.si.ftp->zeroGagePeriod, 43200);
  ASSERT_EQ(r.read("+Light led 0.53 [0.63,0.02]"), 0);
  EXPECT_DOUBLE_EQ(r.si.wavelengths[1].bandwidth, 0.02e-6);
  ASSERT_EQ(r.read("+SleepTimeout 4"), 0);
  EXPECT_EQ(r.si.sleepTimeout, 14400);
  ASSERT_EQ(r.read("+PosInstr qdx COM3 COM4"), 0);
  ASSERT_EQ(r.read("+PosInstr qdx COM3"), 0);
  EXPECT_EQ(r.si.posInstrNames[1], nullptr);
  ASSERT_EQ(r.read("+Camera Bad [1,2] [3,4]"), 0);
  ASSERT_EQ(r.read("+Camera BPixels [5,6]"), 0);
  EXPECT_EQ(r.si.calBadPixels[2][1], 6);  // pixels accumulate over entries
  ASSERT_EQ(r.read("+DEFAULTS"), 0);
  EXPECT_EQ(r.si.calBadPixels[0][0], -1);
  EXPECT_EQ(r.si.ftp, nullptr);

  // Where each value lands.
  ASSERT_EQ(r.read("+Rqi 4 7 1234 R"), 0);
  EXPECT_EQ(r.si.systemCode, 407);
  EXPECT_EQ(r.si.sysSerial, 1234);
  EXPECT_EQ(r.si.rFlag, 1);
  ASSERT_EQ(r.read("+Version matrox 300 can"), 0);
  EXPECT_EQ(r.si.frameGrabberType, 2);
  EXPECT_EQ(r.si.boardVersion, 300 & 0xFF);  // the low byte of the version
  EXPECT_EQ(r.si.board_type, 8);
  ASSERT_EQ(r.read("+LLC Config 4 6"), 0);
  EXPECT_EQ(r.si.llc[0].config, 5);  // bit 0 always set
  EXPECT_EQ(r.si.llc[1].config, 7);
  ASSERT_EQ(r.read("+LLC Freq 500"), 0);
  EXPECT_EQ(r.si.llc[0].freq, 500);
  EXPECT_EQ(r.si.llc[1].freq, 500);
  ASSERT_EQ(r.read("+LLC AvgCurLimit 1 2 3 4"), 0);
  EXPECT_EQ(r.si.llc[0].curLimitA, 1);
  EXPECT_EQ(r.si.llc[0].curLimitB, 2);
  EXPECT_EQ(r.si.llc[1].curLimitA, 3);
  EXPECT_EQ(r.si.llc[1].curLimitB, 4);
  ASSERT_EQ(r.read("+LLC FwdVoltage 5 6"), 0);
  EXPECT_EQ(r.si.llc[0].fwdVoltageA, 5);
  EXPECT_EQ(r.si.llc[0].fwdVoltageB, 6);
  EXPECT_EQ(r.si.llc[1].fwdVoltageA, 0);
  ASSERT_EQ(r.read("+ScanCal 0.9 1.1"), 0);
  EXPECT_DOUBLE_EQ(r.si.scanCal[0], 0.9);
  EXPECT_DOUBLE_EQ(r.si.scanCal[1], 1.1);
  ASSERT_EQ(r.read("+Pifoc 12 1.5 0.05"), 0);
  EXPECT_EQ(r.si.pifoc->id, 12);
  EXPECT_DOUBLE_EQ(r.si.pifoc->scale, 1.5);
  EXPECT_DOUBLE_EQ(r.si.pifoc->beta, 0.05);
  ASSERT_EQ(r.read("+PZTID 7"), 0);
  EXPECT_EQ(r.si.pifoc->id, 7);
  EXPECT_DOUBLE_EQ(r.si.pifoc->scale, 0.928655);
  EXPECT_DOUBLE_EQ(r.si.pifoc->beta, 0.0144);
}

TEST(SysCalRead, FileLevelRules) {
  TempDir dir;
  struct Case {
    const char* name;
    const char* text;
    int result;
    const char* message;
  } cases[] = {
      {"comments only", "# nothing\n\n   # more\n", ERR_SB_CALFILE_INCOMPLETE,
       "Missing system type info."},
      {"number on the next line", "Rqi 4 1\n1234\nVersion none 0 none\n", 0, ""},
      {"stop at unknown word", "Unit 1\nBogus 2\nUnit 9\n", ERR_SB_CALFILE_SYNTAX,
       "Unrecognized token \"Bogus\""},
      {"entry errors go on", "Unit 9\nRqi 4 1 1234\nVersion none 0 none\n",
       ERR_SB_CALFILE_INVALID, "Error in line 1."},
      {"ten messages stop", "Unit 9\nUnit 9\nUnit 9\nUnit 9\nUnit 9\nUnit 8\nBogus\n",
       ERR_SB_CALFILE_VALUE_RANGE, "Error in line 5."},
      {"quote open at end", "InstrName \"abc", ERR_EOF, ""},
      {"version word missing", "Version\n", ERR_SB_CALFILE_SYNTAX, "Unexpected end-of-line."},
      {"last line without line end", "Rqi 4 1 1234\nVersion none 0 none\nCamera Bad [1,2]", 0,
       ""},
      {"bad pixels twice",
       "Rqi 4 1 1234\nVersion none 0 none\nCamera Bad [1,2]\nCamera Bpix 1 bp.dat\n",
       ERR_SB_CALFILE_INVALID, "specified twice"},
      {"pifoc missing", "Vexor5 5 1 1234\nVersion none 0 none\n", ERR_SB_CALFILE_INCOMPLETE,
       "Missing PIFOC info."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturePrintf cap;
    std::string path = dir / "t.cal";
    TempDir::write(path, c.text);
    Record r;
    EXPECT_EQ(r.read(path), c.result) << cap.text();
    if (*c.message) {
      EXPECT_NE(cap.text().find(c.message), std::string::npos) << cap.text();
    }
    if (std::string(c.name) == "ten messages stop") {
      EXPECT_EQ(cap.text().find("Error in line 6."), std::string::npos);
    }
  }
  CapturePrintf cap;
  Record r;
  EXPECT_EQ(r.read("/dev/null"), ERR_CANT_READ_FILE);
}

// What each system and board type must name, checked in order once the file is read, and the
// light-level ranges each board type gets when the file gives fewer.
TEST(SysCalRead, CompletenessByTypeAndTheDefaultLightRanges) {
  TempDir dir;
  const std::string v = "\nVersion none 0 ";
  struct Case {
    const char* name;
    std::string text;
    int result;
    const char* message;  // "" for none
    int range;            // which LLC range is checked, -1 for none
    int low, high;
  } const cases[] = {
      {"a board that is not needed takes no InstrComm", "Rqi 4 1 1234" + v + "notneeded\n", 0, "", 0, 10, 159},
      {"an hlf board without InstrComm", "Rqi 4 1 1234" + v + "hlf\n", ERR_SB_CALFILE_INCOMPLETE,
       "Missing InstrComm info.", -1, 0, 0},
      {"an hlf board", "Rqi 4 1 1234" + v + "hlf\nInstrComm COM4\n", 0, "", 0, 10, 159},
      {"an rqi board without LLC Target", "Rqi 4 1 1234" + v + "rqi\nInstrComm COM4\n", ERR_SB_CALFILE_INCOMPLETE,
       "Missing LLCTarget info.", -1, 0, 0},
      {"peralux without InvertData", "Peralux 4 1 1234" + v + "none\n", ERR_SB_CALFILE_INCOMPLETE,
       "Missing InvertData info.", -1, 0, 0},
      {"a tarn board without a wavelength", "Rqi 4 1 1234" + v + "tarn\n", ERR_SB_CALFILE_INCOMPLETE,
       "Missing Light info.", -1, 0, 0},
      {"a wave monitor without its comm", "KVL 26 12 100019" + v + "none\nwmMonOPD 0.635\n", ERR_SB_CALFILE_INCOMPLETE,
       "Calibration file missing wave monitor comm info\n", -1, 0, 0},
      {"a wave monitor without its OPD", "KVL 26 12 100019" + v + "none\nwmComm COM6\n", ERR_SB_CALFILE_INCOMPLETE,
       "Calibration file missing wave monitor OPD info\n", -1, 0, 0},
      {"a multi-surface system without its gain still reads", "RqiMs 4 1 1234" + v + "none\n", 0,
       "Calibration file missing system gain.\n", -1, 0, 0},
      {"a CAN board's second range", "RqiCan 26 12 100006" + v + "can\nLLC Range 0 600\nLLC Target 150\nMacAddress 00 50 C2 11 22 33\n",
       0, "", 1, 0, 65535},
      {"a gauge board's range", "Ftp 16 1 1234" + v + "ftp\nInstrComm COM1\nInvertData 0\nPifoc 1234\n", 0, "", 0, 0, 3685},
      {"a profiler board's second range", "Vexor7 7 1 1234" + v + "vktr\nInstrComm COM1\nPifoc 1234\nLight hene 0.6328\n"
       "LLC Range 5 4000\n", 0, "", 1, 0, 100},
      {"rwx on a tarn board replaces the range given", "Rwx 4 1 1234" + v + "tarn\nLight HeNe 0.6328\nLLC Range 0 4095\n", 0,
       "", 0, 2, 532},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturePrintf cap;
    const std::string path = dir / "t.cal";
    TempDir::write(path, c.text);
    Record r;
    EXPECT_EQ(r.read(path), c.result) << cap.text();
    if (*c.message) {
      EXPECT_NE(cap.text().find(c.message), std::string::npos) << cap.text();
    }
    if (c.range >= 0) {
      EXPECT_EQ(r.si.llc[c.range].rangeLow, c.low);
      EXPECT_EQ(r.si.llc[c.range].rangeHigh, c.high);
    }
  }
}

// The reset describes no instrument (and no camera selection: nothing else sets its count, and a
// gauge switches on only with none) and a HeNe light, and keeps what start-up and earlier readings
// own: the system digit, the R flag, the LED limits, the second split value, the custom camera
// settings and the wave monitor's gain.
TEST(SysCalRead, ResetDefaultsAndTheFieldsItKeeps) {
  Record r;
  sysInfo& s = r.si;
  s.frameGrabberType = 7, s.boardVersion = 3, s.systemCode = 712, s.sysSerial = 9, s.board_type = 1;
  s.system_type = 7, s.cameraType = 4, s.lightType = 3, s.wavelengths[0] = {5e-7, 1e-8}, s.magCount = 3;
  s.nomMags[2] = s.sysMags[2] = 2, s.llc[0].rangeLow = s.llc[0].rangeHigh = 9, s.llc[1].target = 9;
  s.calFileNum = 2, s.rFlag = 1, s.llc[0].curLimitA = 11, s.llc[1].fwdVoltageB = 12, s.splitSecond = 13;
  s.cameraCustom[3] = 14, s.wmSysGain = 1.5f, s.maxCameraSel = 2;
  syscal_reset(&s);
  const struct {
    const char* field;
    double got, want;
  } fields[] = {
      {"frameGrabberType", double(s.frameGrabberType), 0}, {"boardVersion", double(s.boardVersion), 0},
      {"systemCode", double(s.systemCode), 0}, {"sysSerial", double(s.sysSerial), 0},
      {"board_type", double(s.board_type), 0}, {"system_type", double(s.system_type), 0},
      {"cameraType", double(s.cameraType), 0}, {"lightType", double(s.lightType), 1},
      {"wavelength 0", s.wavelengths[0].wavelength, 6.328e-7}, {"bandwidth 0", s.wavelengths[0].bandwidth, 0},
      {"magCount", double(s.magCount), 0}, {"maxCameraSel", double(s.maxCameraSel), 0}, {"nomMags 2", s.nomMags[2], 0}, {"sysMags 2", s.sysMags[2], 0},
      {"LLC range low", double(s.llc[0].rangeLow), 0}, {"LLC range high", double(s.llc[0].rangeHigh), 0},
      {"LLC 2 field", double(s.llc[1].target), 0},
      {"system digit (kept)", double(s.calFileNum), 2}, {"rFlag (kept)", double(s.rFlag), 1},
      {"curLimitA (kept)", double(s.llc[0].curLimitA), 11}, {"fwdVoltageB 2 (kept)", double(s.llc[1].fwdVoltageB), 12},
      {"splitSecond (kept)", double(s.splitSecond), 13}, {"cameraCustom 3 (kept)", double(s.cameraCustom[3]), 14},
      {"wmSysGain (kept)", s.wmSysGain, 1.5},
  };
  for (const auto& f : fields) EXPECT_EQ(f.got, f.want) << f.field;
}

// The light-level ranges a file leaves to the board's defaults, or gives itself, are written so
// that the file reads back with the same ranges.
TEST(SysCalWrite, LightRangesReadBack) {
  const std::string can = "Lumivex31 31 1 1234\nVersion none 0 can\nMacAddress 00 50 C2 11 22 33\n"
                          "Pifoc 1234\nCamera Type xc77\n";
  const std::string vktr = "Vexor7 7 1 1234\nVersion none 0 vktr\nInstrComm COM1\nPifoc 1234\n"
                           "Camera Type xc77\nLight hene 0.6328\n";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"a CAN board's defaults", can},
      {"a CAN board's first range", can + "LLC Range 0 600\n"},
      {"a CAN board's first range as a profiler's default", can + "LLC Range 0 4095\n"},
      {"a CAN board's second range as a profiler's default", can + "LLC Range 0 600 0 100\n"},
      {"a CAN board's two ranges", can + "LLC Range 0 600 10 50\n"},
      {"a CAN interferometer's two ranges",
       "RqiCan 23 1 1234\nVersion none 0 can\nMacAddress 00 50 C2 11 22 33\nLLC Target 150\n"
       "Camera Type xc77\nLLC Range 0 600 10 50\n"},
      {"a gauge board's range",
       "Ftp 16 1 1234\nVersion none 0 ftp\nInstrComm COM1\nInvertData 0\nPifoc 1234\nCamera Type xc77\n"
       "LLC Range 0 3000\n"},
      {"a system without a board", "Rqi 4 1 1234\nVersion none 0 none\nLLC Range 5 70\n"},
      {"a profiler board's defaults", vktr},
      {"a profiler board's two ranges", vktr + "LLC Range 5 4000 1 90\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CapturePrintf cap;
    TempDir dir;
    TempDir::write(dir / "in.cal", c.text);
    Record a, b;
    ASSERT_EQ(a.read(dir / "in.cal"), 0) << cap.text();
    ASSERT_EQ(syscal_write_record(&a.si, (dir / "out.cal").c_str()), 0) << cap.text();
    ASSERT_EQ(b.read(dir / "out.cal"), 0) << cap.text() << TempDir::read(dir / "out.cal");
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(b.si.llc[k].rangeLow, a.si.llc[k].rangeLow) << k;
      EXPECT_EQ(b.si.llc[k].rangeHigh, a.si.llc[k].rangeHigh) << k;
    }
  }
}

// Each system type on each board family, read from a file that names everything any of them
// needs, is written into a file that reads back and writes again the same.
TEST(SysCalWrite, EverySystemOnEveryBoardReadsBackAfterWriting) {
  for (int st = 4; st <= 35; ++st) {
    if (st == 9) continue;  // no such system type
    for (const char* board : {"none", "vktr", "rqi", "tarn", "hlf", "ftp", "can", "notneeded"}) {
      SCOPED_TRACE(std::string(si_system_type_name(st)) + " on " + board);
      const std::string text = std::string(si_system_type_name(st)) + " 11 1 1234\nVersion none 0 " + board +
                               "\nInstrComm COM1\nMacAddress 00 50 C2 11 22 33\nInvertData 0\nLLC Target 150\n"
                               "Light hene 0.6328\nPifoc 1234\nwmComm COM2\nwmMonOPD 1\nCamera Type xc77\n"
                               "NomMag 1 2\nSysMag 1 2\n";
      CapturePrintf cap;
      TempDir dir;
      TempDir::write(dir / "in.cal", text);
      Record a, b;
      ASSERT_EQ(a.read(dir / "in.cal"), 0) << cap.text();
      ASSERT_EQ(syscal_write_record(&a.si, (dir / "one.cal").c_str()), 0) << cap.text();
      ASSERT_EQ(b.read(dir / "one.cal"), 0) << cap.text() << TempDir::read(dir / "one.cal");
      ASSERT_EQ(syscal_write_record(&b.si, (dir / "two.cal").c_str()), 0) << cap.text();
      EXPECT_EQ(TempDir::read(dir / "one.cal"), TempDir::read(dir / "two.cal"));
    }
  }
}

TEST(SysCalRead, ResetTwiceIsHarmless) {
  Record r;
  ASSERT_EQ(r.read("+Ramp Config myramps.txt"), 0);
  EXPECT_STREQ(si_ramp_config_name(&r.si), "myramps.txt");
  syscal_reset(&r.si);
  syscal_reset(&r.si);
  EXPECT_STREQ(si_ramp_config_name(&r.si), "rampcfg.txt");
  EXPECT_EQ(r.si.sdcCal[0].camCenter[0], FLT_MAX);
}

}  // namespace

}  // namespace syscal_test
