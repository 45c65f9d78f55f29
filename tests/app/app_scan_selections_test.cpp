// The scan choices an instrument offers: scan types, FDA resolutions and scan lengths rebuilt from
// the system record and its ramp table with the user's choices kept, the automatic-sequence scan
// lengths, and the ramp and PZT gains.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/engine/app2.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/ramps/ramp_entry.h"
#include "model/startup/startup_options.h"
#include "param_cells.h"
#include "runtime/class_def.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace app_scan_selections_test {

// A lateral calibrator that only answers its objective's nominal magnification.
class NominalMagCal : public rt::Object {
  TS_OBJECT(NominalMagCal)
 public:
  NominalMagCal() = default;
  NominalMagCal(const NominalMagCal&) = delete;
  float nominalMag() { return mag; }
  float mag = 0;
};
TS_CLASS(NominalMagCal, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("nominalMag", nominalMag));

namespace {

constexpr int32_t kCameraKey = 0x011;  // camera index 0, no pixel or frame undersampling

// A scanning PIFOC instrument (system type 7 on the VKTR board) with a 30 Hz camera, and an
// application in Scan mode on it.
struct Rig {
  explicit Rig(int systemType = 7, int shiftKind = 1, bool hardware = true) {
    resetStartupOptions();
    std::memset(&si, 0, sizeof si);
    si.valid = 1, si.system_type = systemType, si.board_type = 1, si.phaseShiftKind = shiftKind, si.pztPower = -1;
    si.modeRates[0] = 30;
    EXPECT_EQ(si_pifoc_create(&si), 0);
    app = rt::make<App2>();
    if (hardware) {
      hw = InterfHw::withSysInfo(nullptr, &si);
      app->instrHardware(hw);
    }
    app->addParam(SelPC::withEntries("P_CAMERA_MODE", "Camera Mode:", {{kCameraKey, "30 Hz"}}));
    static_cast<SelPC*>(app->valueCellWithIdent("P_CAMERA_MODE"))->selectionKey(kCameraKey);
    test_cells::sel(app, "P_ACQUISITION_MODE", 2);
    test_cells::sel(app, "P_SCAN_DIRECTION", 1);
    for (const char* ident : {"P_SCAN_TYPE", "P_FDA_RES", "P_SCAN_LENGTH"})
      app->addParam(SelPC::withEntries(ident, ident, {}));
    cal = rt::make<NominalMagCal>();
    app->instrumentParts(cal, nullptr, nullptr, nullptr, nullptr);
  }
  ~Rig() {
    app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
    cal->free();
    app->instrHardware(nullptr);
    app->free();
    if (hw) hw->free();
    dm_free(si.pifoc);
    resetStartupOptions();
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // A bipolar scan ramp of the given length in micrometres, as the ramp table holds it.
  void scan_ramp(double um, float perFrame = 0.25f, int seconds = 2) {
    rampInfo r{};
    std::snprintf(r.fileName, sizeof r.fileName, "scan%d.rmp", int(ramps.size()));
    r.hdr.rampType = 0, r.hdr.polar = 'b', r.hdr.cameraRate = 30, r.hdr.nBuckets = 200;
    r.hdr.fringesPerFrame = perFrame;
    r.scanLength = um;
    r.durationMs = seconds * 1000;
    ramps.push_back(r);
    bind();
  }
  void bind() {
    si.rampTable = ramps.data();
    si.rampCount = int32_t(ramps.size());
  }
  SelPC* cell(const char* ident) { return static_cast<SelPC*>(app->valueCellWithIdent(ident)); }
  std::vector<int32_t> keys(const char* ident) {
    std::vector<int32_t> k;
    for (int32_t i = 0; i < cell(ident)->size(); ++i) k.push_back(cell(ident)->keyAt(i));
    return k;
  }
  std::vector<std::string> labels(const char* ident) {
    std::vector<std::string> l;
    for (int32_t i = 0; i < cell(ident)->size(); ++i) l.push_back(cell(ident)->labelAt(i));
    return l;
  }
  int32_t selected(const char* ident) { return cell(ident)->selectionKey(); }
  void rebuild() {
    app->setScanTypeSelections();
    app->setFdaResSelections();
    app->setScanLengthSelections();
  }

  sysInfo si;
  std::vector<rampInfo> ramps;
  App2* app = nullptr;
  InterfHw* hw = nullptr;
  NominalMagCal* cal = nullptr;
};

using Keys = std::vector<int32_t>;

}  // namespace

TEST(ScanSelections, ScanTypesFollowTheScannerAndTheMode) {
  struct Row {
    const char* what;
    int systemType, shiftKind, mode;
    uint32_t debugBits;
    Keys want;
  } rows[] = {
      {"PIFOC in Scan mode", 7, 1, 2, 0, {1, 5, 9, 4096}},
      {"with the diagnostic bit", 7, 1, 2, 0x800000, {1, 5, 9, 17, 33, 65, 4096}},
      {"the gauge has no Phase scan", 16, 1, 2, 0, {1, 5, 9}},
      {"a profiler in Phase mode", 7, 1, 0, 0, {0}},
      {"a phase shifter", 7, 2, 2, 0, {0}},
      {"a system without a scanner", 3, 1, 2, 0, {0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Rig rig(r.systemType, r.shiftKind);
    test_cells::sel(rig.app, "P_ACQUISITION_MODE", r.mode);
    startupSettings.diagnosticOptions = r.debugBits;
    rig.rebuild();
    EXPECT_EQ(rig.keys("P_SCAN_TYPE"), r.want);
    EXPECT_EQ(rig.selected("P_SCAN_TYPE"), r.want.front());
    if (r.want == Keys{0}) {
      EXPECT_EQ(rig.keys("P_FDA_RES"), Keys{-1});
      EXPECT_EQ(rig.selected("P_FDA_RES"), -1);
    }
  }
}

TEST(ScanSelections, RememberedChoicesAndTheirFallbacks) {
  {
    Rig rig;
    rig.rebuild();
    // Nothing remembered: the first scan type, and "High" for the resolution.
    EXPECT_EQ(rig.selected("P_SCAN_TYPE"), 1);
    EXPECT_EQ(rig.selected("P_FDA_RES"), 1);
    rig.cell("P_SCAN_TYPE")->selectionKey(4096);
    rig.app->saveScanType();
    rig.rebuild();
    EXPECT_EQ(rig.selected("P_SCAN_TYPE"), 4096);
    EXPECT_EQ(rig.keys("P_FDA_RES"), (Keys{20, 21}));
    EXPECT_EQ(rig.selected("P_FDA_RES"), 20);
    rig.cell("P_FDA_RES")->selectionKey(21);
    rig.app->saveFdaRes();
    rig.rebuild();
    EXPECT_EQ(rig.selected("P_FDA_RES"), 21);
  }
  {
    // The gauge offers no Phase scan: a remembered 4096 falls back to the first, "Bipolar".
    Rig rig(16);
    rig.cell("P_SCAN_TYPE")->addKeyLabelSTR(4096, "Phase")->selectionKey(4096);
    rig.app->saveScanType();
    rig.rebuild();
    EXPECT_EQ(rig.selected("P_SCAN_TYPE"), 1);
    rig.app->setScanTypePC();
    EXPECT_EQ(rig.selected("P_SCAN_TYPE"), 1);
  }
}

TEST(ScanSelections, FdaResolutionsBySetting) {
  struct Row {
    const char* what;
    bool hardware, expert;
    int32_t scanType;
    Keys want;
  } rows[] = {
      {"bipolar", true, false, 1, {0, 1, -3, 3}},
      {"phase", true, false, 4096, {20, 21}},
      {"bipolar, expert", true, true, 1, {0, 1, -3, 3, -100, -1, 7, -2}},
      {"phase, expert", true, true, 4096, {20, 21, 22, -101}},
      {"no hardware offers every kind", false, false, 1, {0, 1, -3, 20, 21, 3, -2}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Rig rig(7, 1, r.hardware);
    startupSettings.diagnosticsEnabled = r.expert;
    rig.cell("P_SCAN_TYPE")->addKeyLabelSTR(r.scanType, "t")->selectionKey(r.scanType);
    rig.app->setFdaResSelections();
    EXPECT_EQ(rig.keys("P_FDA_RES"), r.want);
    // "High" is chosen wherever it is offered, else the first.
    EXPECT_EQ(rig.selected("P_FDA_RES"), r.want.size() > 1 && r.want[1] == 1 ? 1 : r.want.front());
  }
}

TEST(ScanSelections, ScanLengthsKeptByTheirNominalLength) {
  struct Row {
    std::vector<double> lengths;
    int32_t wantKey;
  } rows[] = {
      {{95, 120, 150}, 0},  // 95 um is a 100 um ramp
      {{130, 110}, 1},      // the least above wins
      {{80}, 0},            // nothing at or above: the first entry
      {{80, 110, 110}, 1},  // of two equally near, the first
  };
  for (const Row& r : rows) {
    Rig rig;
    // Remember 100 um through a ramp of that length first.
    rig.scan_ramp(100);
    rig.rebuild();
    rig.cell("P_SCAN_LENGTH")->selectionKey(0);
    rig.app->saveScanLength();
    ASSERT_EQ(rig.app->savedScanLength(), 100);
    rig.ramps.clear();
    for (double um : r.lengths) rig.scan_ramp(um);
    rig.app->setScanLengthSelections();
    EXPECT_EQ(rig.selected("P_SCAN_LENGTH"), r.wantKey) << r.lengths.front();
  }
}

TEST(ScanSelections, ScanLengthListAndLabels) {
  Rig rig;
  rig.scan_ramp(95, 0.25f, 3);
  rig.scan_ramp(50, 0.75f, 1);          // a 3X ramp
  rig.scan_ramp(200, 0.25f, 0);         // a scan time under a second shows 1
  rig.ramps[2].hdr.reserved180[0] = 1;  // changed by the ramp diagnostics
  rig.scan_ramp(300);
  rig.ramps[3].hide = 1;
  rig.scan_ramp(310);
  rig.ramps[4].hdr.cameraRate = 60;  // another camera rate
  rig.scan_ramp(320);
  rig.ramps[5].hdr.grabSkip = 1;  // another frame undersampling
  rig.scan_ramp(330);
  rig.ramps[6].hdr.nBuckets = 32;  // too few frames for a scan
  rig.scan_ramp(340);
  rig.ramps[7].fileName[0] = 0;  // an empty slot
  rig.scan_ramp(350);
  rig.ramps[8].hdr.reserved180[1] = 1;  // the other scan direction
  rig.rebuild();
  EXPECT_EQ(rig.keys("P_SCAN_LENGTH"), (Keys{0, 2}));
  EXPECT_EQ(rig.labels("P_SCAN_LENGTH"),
            (std::vector<std::string>{" 100 um bipolar (3 sec) ", "M200 um bipolar (1 sec) "}));
  EXPECT_EQ(rig.cell("P_SCAN_LENGTH")->maxLen(), 29);
  rig.cell("P_SCAN_TYPE")->selectionKey(5);
  rig.app->setScanLengthSelections();
  EXPECT_EQ(rig.labels("P_SCAN_LENGTH"), (std::vector<std::string>{"  50 um 3X bipolar (1 sec) "}));
  // In Phase mode no ramp is considered.
  test_cells::sel(rig.app, "P_ACQUISITION_MODE", 0);
  rig.app->setScanLengthSelections();
  EXPECT_EQ(rig.keys("P_SCAN_LENGTH"), Keys{-1});
  EXPECT_EQ(rig.labels("P_SCAN_LENGTH"), std::vector<std::string>{"None"});
}

// At the edges of what a scan ramp must be: fringes per frame within 0.001 of the scan type's,
// 64 buckets or more, a camera rate less than 1 from the camera's (30 Hz here); the scan time
// rounded to whole seconds.
TEST(ScanSelections, ScanRampsAtTheirEdges) {
  Rig rig;
  rig.scan_ramp(10, 0.2509f);
  rig.scan_ramp(20, 0.2511f);
  rig.scan_ramp(30);
  rig.ramps[2].hdr.nBuckets = 64;
  rig.scan_ramp(40);
  rig.ramps[3].hdr.nBuckets = 63;
  rig.scan_ramp(50);
  rig.ramps[4].hdr.cameraRate = 30.9f;
  rig.scan_ramp(60);
  rig.ramps[5].hdr.cameraRate = 31;
  rig.scan_ramp(70);
  rig.ramps[6].hdr.cameraRate = 29.1f;
  rig.scan_ramp(80, 0.2491f);
  rig.ramps[7].durationMs = 2500;
  rig.scan_ramp(90, 0.2489f);
  rig.scan_ramp(110);
  rig.ramps[9].durationMs = 2499;
  rig.rebuild();
  EXPECT_EQ(rig.keys("P_SCAN_LENGTH"), (Keys{0, 2, 4, 6, 7, 9}));
  const std::vector<std::string> labels = rig.labels("P_SCAN_LENGTH");
  ASSERT_EQ(labels.size(), 6u);
  EXPECT_EQ(labels[4], "  80 um bipolar (3 sec) ");
  EXPECT_EQ(labels[5], " 110 um bipolar (2 sec) ");
}

TEST(ScanSelections, PhaseScanLengthsAndObjectiveRamps) {
  Rig rig;
  rig.cal->mag = 10;
  rig.scan_ramp(100);  // general
  rig.scan_ramp(60);
  rig.ramps[1].hdr.objMag = 10.1f;  // for this objective
  rig.scan_ramp(70);
  rig.ramps[2].hdr.objMag = 20;  // another objective
  rig.scan_ramp(40, 0.25f, 4);
  rig.ramps[3].hdr.rampType = 17, rig.ramps[3].hdr.objMag = 10, rig.ramps[3].hdr.wavelenSelect = 2;
  rig.scan_ramp(45);
  rig.ramps[4].hdr.rampType = 17, rig.ramps[4].hdr.objMag = 10, rig.ramps[4].hdr.wavelenSelect = 1;
  rig.rebuild();
  // An objective's own ramps hide the general ones.
  EXPECT_EQ(rig.keys("P_SCAN_LENGTH"), Keys{1});
  rig.cell("P_SCAN_TYPE")->selectionKey(4096);
  rig.app->setFdaResSelections();
  ASSERT_EQ(rig.selected("P_FDA_RES"), 20);
  test_cells::text(rig.app, "P_WAVELEN_SELECT", "2");
  rig.app->setScanLengthSelections();
  EXPECT_EQ(rig.labels("P_SCAN_LENGTH"), std::vector<std::string>{"  40 um phase F2 (4 sec) "});
  test_cells::text(rig.app, "P_WAVELEN_SELECT", "1,2");  // not one number: wavelength 1
  rig.app->setScanLengthSelections();
  EXPECT_EQ(rig.keys("P_SCAN_LENGTH"), Keys{4});
}

TEST(ScanSelections, AutoSequenceScanLengths) {
  Rig rig;
  rig.scan_ramp(50);
  rig.scan_ramp(100);
  rig.rebuild();
  int32_t keys[8] = {}, count = 0;
  auto parse = [&](const char* text) {
    test_cells::text(rig.app, "P_AUTO_SEQ_SCAN_LENGTHS", text);
    count = 0;
    rt::CharString* m = rig.app->parseAutoSeqScanLengths(keys, &count);
    std::string s = m ? m->str() : "";
    if (m) m->free();
    return s;
  };
  EXPECT_EQ(parse("100 50"), "");
  ASSERT_EQ(count, 2);
  EXPECT_EQ(keys[0], 1);
  EXPECT_EQ(keys[1], 0);
  EXPECT_EQ(parse("100 long"), " Invalid auto seq scan length. ");
  EXPECT_EQ(count, 1);
  EXPECT_EQ(parse("75"), " Invalid auto seq scan length. ");
  EXPECT_EQ(count, 0);
}

TEST(ScanSelections, RampAndPztGains) {
  {
    // A phase shifter's phase ramp gives the default gain, scaled by "P_RAMP_SCALE".
    Rig rig(23, 2);
    rig.si.board_type = 8;
    rampInfo r{};
    std::snprintf(r.fileName, sizeof r.fileName, "phase.rmp");
    r.hdr.rampType = 1, r.hdr.nBuckets = 5, r.hdr.cameraRate = 30, r.hdr.rampGainDflt = 300;
    r.hdr.rampMux = rig.app->rampMux();
    rig.ramps.push_back(r);
    rig.bind();
    test_cells::num(rig.app, "P_RAMP_GAIN", 0);
    test_cells::num(rig.app, "P_RAMP_SCALE", 1.5);
    rig.app->setRampGain();
    EXPECT_DOUBLE_EQ(rig.app->rampGainDefault(), 450);
    EXPECT_DOUBLE_EQ(static_cast<NumPC*>(rig.app->valueCellWithIdent("P_RAMP_GAIN"))->number(), 450);
    EXPECT_EQ(rig.app->rampGainDflt(), 450);
    rig.app->setRampGainRange();
    EXPECT_EQ(static_cast<NumPC*>(rig.app->valueCellWithIdent("P_RAMP_GAIN"))->maxNumber(), 4095);
  }
  {
    // A wavelength-tuning system: 1.75 c / 2L / 1e6 / the tuning factor, whole.
    Rig rig(27, 2);
    rig.si.wmSysGain = 1000;
    test_cells::num(rig.app, "P_RAMP_GAIN", 0);
    rig.app->setRampGainRange();
    auto* gain = static_cast<NumPC*>(rig.app->valueCellWithIdent("P_RAMP_GAIN"));
    EXPECT_EQ(gain->maxNumber(), 65535);
    test_cells::num(rig.app, "P_INTF_PATH_LENGTH", 0.1);
    EXPECT_EQ(rig.app->setPztGain(), 0);
    EXPECT_DOUBLE_EQ(gain->number(), std::trunc(1.75 * 299792458.0 / 0.2 / 1e6 / 1000));
    EXPECT_DOUBLE_EQ(gain->number(), 2);
    test_cells::num(rig.app, "P_INTF_PATH_LENGTH", 0);
    EXPECT_EQ(rig.app->setPztGain(), 1198);
    test_cells::num(rig.app, "P_INTF_PATH_LENGTH", 1e-9);  // a gain of 65536 or more
    EXPECT_EQ(rig.app->setPztGain(), 1198);
    EXPECT_DOUBLE_EQ(gain->number(), 2);
  }
  {
    Rig rig(7, 1, false);
    EXPECT_EQ(rig.app->setPztGain(), 781);
  }
}

}  // namespace app_scan_selections_test
