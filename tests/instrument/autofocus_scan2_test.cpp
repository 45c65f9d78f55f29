// The two-surface scan focus on the simulated stage with the focus axis of surface A (the controller
// has room for six axes, so surface B's is missing): the preparation runs, the
// ramp of each surface is chosen from a table of known ramps, and the call ends without the
// measurement it does not have, every focus axis where it stood and every state given back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "autofocus_rig.h"
#include "core/errors.h"
#include "core/sys_info.h"
#include "instrument/autofocus/autofocus.h"
#include "instrument/autofocus/scan_focus2.h"
#include "instrument/ramps/ramp_entry.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace autofocus_scan2_test {

namespace {

using namespace af_rig;

// A scan ramp entry of the table: long enough for `um`, at the camera's rate.
rampInfo scan_ramp(const char* file, double rate, float um, int32_t frames, int32_t ms, float fringes = 0.25f,
                   int32_t polar = 98) {
  // Value-initialised, so each field not set below is zero or null; the rows then differ only in
  // what they pass in.
  rampInfo e{};
  // Bounded by the array's size and terminated even if the name is too long. An empty name is
  // legal here: the "no file name" row relies on it.
  std::snprintf(e.fileName, sizeof e.fileName, "%s", file);
  e.hdr.rampType = 0;
  e.hdr.polar = polar;
  e.hdr.scanLen = um;
  e.hdr.cameraRate = float(rate);
  e.hdr.grabSkip = 0;
  e.hdr.fringesPerFrame = fringes;
  e.hdr.nBuckets = frames;
  e.durationMs = ms;
  return e;
}

// Lends the rig's instrument record two things it does not own, the ftp record and the ramp table.
// Both live in this struct, so the record's pointers hold only while it exists.
struct Scan2Rig {
  AfRig rig{kTwoAxisStage};
  ftpInfo ftp{};
  std::vector<rampInfo> ramps;
  Scan2Rig() {
    if (rig.result) return;
    mcInfo* mc = rig.mc();
    // home_stage homes only Z, R, P, X and Y, so the surfaces' focus axes are homed here. The
    // range test skips an axis the stage does not have, which with this configuration is B.
    for (uint16_t a : {mc->A_axis, mc->B_axis})
      if (a < kMcAxes) { EXPECT_EQ(mc_driver_table.find_home(mc, a), 0); }
    EXPECT_EQ(mc_wait_for_stop(mc, kMcAllAxes), 0);
    rig.si->ftp = &ftp;
  }
  // This body runs before the members are destroyed, ramps and ftp first and rig last, so the
  // record holds no dangling pointers while the rig closes the stage.
  ~Scan2Rig() {
    rig.si->ftp = nullptr;
    rig.si->rampTable = nullptr, rig.si->rampCount = 0;
  }
  // The table is moved into the member before its address is handed out, so the record points at
  // storage that lasts until the next use() or the destructor.
  void use(std::vector<rampInfo> table) {
    ramps = std::move(table);
    rig.si->rampTable = ramps.data(), rig.si->rampCount = int32_t(ramps.size());
  }
  // In inches, the unit that z_uin multiplies by 1e6 to get microinches.
  double pos(uint16_t axis) const {
    float p = 0;
    EXPECT_EQ(mc_get_pos(rig.mc(), axis, &p), 0);
    return p;
  }
};

TEST(ScanFocus2, PreparesChoosesTheRampAndMovesNoFocusAxis) {
  CapturePrintf cap;
  Scan2Rig s;
  ASSERT_EQ(s.rig.result, 0) << cap.text();
  mcInfo* mc = s.rig.mc();
  // The rows depend on this stage: "focus B without a B axis" can expect ERR_MC_INVALID_CONFIG
  // only while A is present and B is not.
  ASSERT_LT(mc->A_axis, kMcAxes);
  ASSERT_EQ(mc->B_axis, MC_AXIS_NOT_FOUND);
  const double rate = s.rig.si->camera_rate;
  const windowInfo a{16, 16, 64, 48}, b{96, 16, 64, 48};
  const acqWindowSettings mode{1, 0, 1, {}};
  // The rows show the numbering of tilt_surface: 0 needs the window of A and 1 that of B, while 2
  // alone leaves nothing to do and returns 0.
  struct Case {
    const char* name;
    bool focus, tilt;
    int32_t tilt_surface;
    bool with_a, with_b, ramps;
    int result;
    const char* line;  // expected in the log (null: none)
  } cases[] = {
      {"focus A, a matching ramp", true, false, 0, true, false, true, ERR_NOT_IMPLEMENTED,
       "Function af_measure in af_scan_focus2.c not implemented\n"},
      {"focus A, no ramp that matches", true, false, 0, true, false, false, ERR_NOT_IMPLEMENTED,
       "Function af_ramp_select in af_scan_focus2.c not implemented\n"},
      {"focus B without a B axis", true, false, 0, true, true, true, ERR_MC_INVALID_CONFIG, nullptr},
      {"tilt on surface 2 only: nothing to work on", false, true, 2, true, false, true, 0, nullptr},
      {"nothing asked", false, false, 0, true, false, true, ERR_INVALID_PARAM, nullptr},
      {"no surface window", true, false, 0, false, false, true, ERR_INVALID_PARAM, nullptr},
      {"tilt on B without its window", false, true, 1, true, false, true, ERR_INVALID_PARAM, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, the search for the expected line could match the output of an earlier row.
    cap.clear();
    // The first table has two ramps at the camera's own rate; the second has one ramp 5 Hz away,
    // so nothing in it matches and the call stops at the ramp choice.
    s.use(c.ramps ? std::vector<rampInfo>{scan_ramp("long.ram", rate, 400, 128, 900),
                                          scan_ramp("short.ram", rate, 200, 64, 500)}
                  : std::vector<rampInfo>{scan_ramp("slow.ram", rate + 5, 400, 128, 900)});
    const Found before(s.rig);
    const double a0 = s.pos(mc->A_axis), z0 = s.rig.z_uin(), r0 = s.rig.roll();
    afScan2Request q;
    q.mode = &mode;
    q.surface_a = c.with_a ? &a : nullptr;
    q.surface_b = c.with_b ? &b : nullptr;
    q.lateral_res = 2e-6;
    q.scan_rate = 1;
    q.focus = c.focus, q.tilt = c.tilt, q.tilt_surface = c.tilt_surface;
    // The scan covers the range both ways, 2 x 2000 x 0.0254 um, so the 200 um and the 400 um ramp
    // are both long enough.
    q.half_range = 2000;  // uin: 101.6 um of scan
    EXPECT_EQ(af_scan_focus2_and_tilt(s.rig.si, q), c.result) << cap.text();
    if (c.line) { EXPECT_NE(cap.text().find(c.line), std::string::npos) << cap.text(); }
    Found(s.rig).expect_same(before, c.name);
    // Compared exactly, with no tolerance: an axis that came back even slightly off its starting
    // position would fail.
    EXPECT_EQ(s.pos(mc->A_axis), a0);
    EXPECT_EQ(s.rig.z_uin(), z0);
    EXPECT_EQ(s.rig.roll(), r0);
  }
  // Without the multi-surface record, or tilt without a lateral resolution.
  afScan2Request q;
  // One request is reused for the refusals below. Each condition is put right before the next is
  // broken, so the error expected belongs to the one under test.
  q.surface_a = &a, q.focus = true, q.mode = &mode;
  s.rig.si->ftp = nullptr;
  EXPECT_EQ(af_scan_focus2_and_tilt(s.rig.si, q), ERR_FTP_NO_FTP_INFO);
  s.rig.si->ftp = &s.ftp;
  q.tilt = true, q.lateral_res = 0;
  EXPECT_EQ(af_scan_focus2_and_tilt(s.rig.si, q), ERR_LATERAL_RES_UNKNOWN);
  q.lateral_res = -1e-6;
  EXPECT_EQ(af_scan_focus2_and_tilt(s.rig.si, q), ERR_LATERAL_RES_UNKNOWN);
  // No controller; tilt without its pitch or its roll axis.
  q.lateral_res = 2e-6;
  // The pointer must be put back afterwards, because the rig's destructor closes the stage through
  // it.
  s.rig.si->motionCtrlInfo = nullptr;
  EXPECT_EQ(af_scan_focus2_and_tilt(s.rig.si, q), ERR_MC_NOT_AVAIL);
  s.rig.si->motionCtrlInfo = mc;
  // Pointers to the record's own fields, so that one axis at a time is hidden and then restored.
  for (uint16_t* axis : {&mc->p_axis, &mc->r_axis}) {
    const uint16_t keep = *axis;
    *axis = MC_AXIS_NOT_FOUND;
    EXPECT_EQ(af_scan_focus2_and_tilt(s.rig.si, q), ERR_MC_INVALID_CONFIG);
    *axis = keep;
  }
  // Tilt on surface A needs its window.
  q.surface_a = nullptr, q.surface_b = &b, q.tilt_surface = 0;
  // Focus is still requested, now with surface B alone, whose axis is missing. Expecting
  // ERR_INVALID_PARAM rather than ERR_MC_INVALID_CONFIG means the missing window has to be
  // reported first.
  EXPECT_EQ(af_scan_focus2_and_tilt(s.rig.si, q), ERR_INVALID_PARAM);
}

// The shortest of the ramps that fit; the rate code's fringes per frame, the polarity, the frame
// count and the length rule the others out.
TEST(ScanFocus2, RampChoice) {
  // No rig is needed: the choice is given only a camera rate and a table.
  sysInfo si{};
  si.camera_rate = 60;
  // A refused row expects index -1 for code 1 and -2 for the higher codes. In the accepted rows
  // queue is the largest power of two not above the frame count: 40 and 63 frames give 32, 64 give
  // 64.
  struct Case {
    const char* name;
    std::vector<rampInfo> table;
    // For codes 1, 3, 5 and 11 the rows fit a limit of code / 4 fringes per frame: code 3 takes
    // 0.75 and refuses 1.25. Code 7 takes even 9.
    int32_t code;
    int result, index, frames, queue;
  } cases[] = {
      {"shortest of two", {scan_ramp("a", 60, 300, 128, 900), scan_ramp("b", 60.5, 300, 40, 400)}, 1, 0, 1, 40, 32},
      {"first of equals", {scan_ramp("a", 60, 300, 64, 400), scan_ramp("b", 60, 300, 64, 400)}, 1, 0, 0, 64, 64},
      {"too short", {scan_ramp("a", 60, 99, 64, 400)}, 1, ERR_NOT_IMPLEMENTED, -1, 0, 0},
      {"too many fringes for code 1", {scan_ramp("a", 60, 300, 64, 400, 0.75f)}, 1, ERR_NOT_IMPLEMENTED, -1, 0, 0},
      {"code 3 takes 0.75", {scan_ramp("a", 60, 300, 64, 400, 0.75f)}, 3, 0, 0, 64, 64},
      {"code 3 refuses 1.25", {scan_ramp("a", 60, 300, 64, 400, 1.25f)}, 3, ERR_NOT_IMPLEMENTED, -2, 0, 0},
      {"code 5 takes 1.25", {scan_ramp("a", 60, 300, 64, 400, 1.25f)}, 5, 0, 0, 64, 64},
      {"code 5 refuses 1.5", {scan_ramp("a", 60, 300, 64, 400, 1.5f)}, 5, ERR_NOT_IMPLEMENTED, -2, 0, 0},
      {"code 11 takes 2.75", {scan_ramp("a", 60, 300, 64, 400, 2.75f)}, 11, 0, 0, 64, 64},
      {"code 11 refuses 3", {scan_ramp("a", 60, 300, 64, 400, 3.0f)}, 11, ERR_NOT_IMPLEMENTED, -2, 0, 0},
      {"any fringes for code 7", {scan_ramp("a", 60, 300, 64, 400, 9.0f)}, 7, 0, 0, 64, 64},
      {"other codes: -2", {scan_ramp("a", 60, 300, 64, 400, 0.25f, 97)}, 7, ERR_NOT_IMPLEMENTED, -2, 0, 0},
      {"31 frames", {scan_ramp("a", 60, 300, 31, 400)}, 1, ERR_NOT_IMPLEMENTED, -1, 0, 0},
      {"no file name", {scan_ramp("", 60, 300, 64, 400)}, 1, ERR_NOT_IMPLEMENTED, -1, 0, 0},
      {"32 frames", {scan_ramp("a", 60, 300, 32, 400)}, 1, 0, 0, 32, 32},
      {"63 frames", {scan_ramp("a", 60, 300, 63, 400)}, 1, 0, 0, 63, 32},
      {"just the wanted length", {scan_ramp("a", 60, 100, 64, 400)}, 1, 0, 0, 64, 64},
      {"1.5 Hz off the camera", {scan_ramp("a", 61.5, 300, 64, 400)}, 1, ERR_NOT_IMPLEMENTED, -1, 0, 0},
  };
  CapturePrintf cap;
  // Not const, because the record's table pointer is to modifiable entries.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    si.rampTable = c.table.data(), si.rampCount = int32_t(c.table.size());
    // No row expects 9, so an output the call leaves unwritten shows up, on refusals too.
    int32_t index = 9, frames = 9, queue = 9;
    double l1 = 0, l2 = 0;
    EXPECT_EQ(af_ramp_select(&si, 632.8e-9, 100, c.code, &index, &l1, &l2, &frames, &queue), c.result);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(queue, c.queue);
    // On success this is the chosen ramp's length, otherwise the 100 asked for. Entry 0 serves
    // even for the row that picks index 1, since both its ramps are 300 long; a row with differing
    // lengths would need the chosen index.
    EXPECT_EQ(l1, c.result ? 100 : c.table[0].hdr.scanLen);
  }
  si.rampTable = nullptr, si.rampCount = 0;
}

// Option bit 2 deletes the measurement's files in the diagnostics directory, never through a link.
TEST(ScanFocus2, DeletesOnlyItsOwnFilesInTheDiagnosticsDirectory) {
  CapturePrintf cap;
  Scan2Rig s;
  ASSERT_EQ(s.rig.result, 0);
  TempDir diag, elsewhere;
  af_set_diagnostics_dir(diag.path().c_str());
  const std::string kept = elsewhere / "AFT0001.dat";
  std::ofstream(diag / "AFT0000.dat") << "x";
  std::ofstream(diag / "AFT2222.dat") << "x";
  std::ofstream(diag / "AFT3000.dat") << "x";  // not one of its names
  std::ofstream(kept) << "x";
  // The link bears a name the deletion looks for, so only its being a link can spare it.
  ASSERT_EQ(symlink(kept.c_str(), (diag / "AFT0001.dat").c_str()), 0);
  const windowInfo a{16, 16, 64, 48};
  const acqWindowSettings mode{1, 0, 1, {}};
  afScan2Request q;
  q.surface_a = &a, q.focus = true, q.mode = &mode, q.options = kAfScan2DeleteDiagnostics;
  // The files must be gone even though the call itself ends in an error.
  EXPECT_EQ(af_scan_focus2_and_tilt(s.rig.si, q), ERR_NOT_IMPLEMENTED);
  struct stat st {};
  // lstat looks at the directory entry itself, so the check on the link further down cannot be
  // satisfied by its target; the target is then checked by its own path.
  EXPECT_NE(lstat((diag / "AFT0000.dat").c_str(), &st), 0);
  EXPECT_NE(lstat((diag / "AFT2222.dat").c_str(), &st), 0);
  EXPECT_EQ(lstat((diag / "AFT3000.dat").c_str(), &st), 0);
  EXPECT_EQ(lstat((diag / "AFT0001.dat").c_str(), &st), 0);
  EXPECT_EQ(stat(kept.c_str(), &st), 0);
  // The setting outlives the test, while the directory is removed with diag.
  af_set_diagnostics_dir(nullptr);
}

TEST(ScanFocus2, DefaultModeByCamera) {
  sysInfo si{};
  // The rates are matched loosely: type 7 is sampled by 2 at 59.82 and 60.5 Hz but by 4 at 61.5.
  // Types 6 and 13 also have gaps that are refused, such as 90 and 122.5 Hz.
  struct Case {
    int type;
    double rate;
    int result, slot, sample;
  } cases[] = {{1, 30, 0, 0, 2}, {7, 59.82, 0, 0, 2}, {7, 30, 0, 0, 4}, {8, 30, 0, 2, 1}, {13, 120, 0, 0, 2},
               {13, 250, 0, 3, 2}, {14, 60, 0, 0, 1}, {6, 90, ERR_INVALID_PARAM, 0, 0}, {20, 60, ERR_INVALID_PARAM, 0, 0},
               {6, 60, 0, 0, 2},   {6, 120, 0, 3, 2},  {6, 130, 0, 3, 2},  {6, 221.6, 0, 3, 2},  {13, 238, 0, 3, 2},
               {13, 417, 0, 3, 2}, {13, 122.5, ERR_INVALID_PARAM, 0, 0},   {7, 60.5, 0, 0, 2},   {7, 61.5, 0, 0, 4}};
  for (const Case& c : cases) {
    // The current slot is 3, so a row expecting 0 or 2 fails if the call merely keeps the mode in
    // force.
    si.cameraType = c.type, si.camera_rate = c.rate, si.acqModeSlot = 3, si.acqSubsample = 2;
    // No row expects -1, so a field left unfilled is noticed.
    acqWindowSettings m{-1, -1, -1, {}};
    EXPECT_EQ(af_scan2_default_acq_mode(&si, &m), c.result) << c.type << " " << c.rate;
    if (!c.result) {
      EXPECT_EQ(m.modeSlot, c.slot);
      EXPECT_EQ(m.grabSkip, 0);
      EXPECT_EQ(m.subsample, c.sample);
    }
  }
}

}  // namespace

}  // namespace autofocus_scan2_test
