// The gauge's scan acquisition up to where it stops, against the simulated gauge board: its
// refusals in order, the extended scans that leave the shared motion record alone, the DMI
// readings and the reset after a failed one; the DMI reset and axis zeroing with their log lines,
// and the log's time stamps checked against Python's time module.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/engine/app2.h"
#include "app/gauge_acquire.h"
#include "core/errors.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/board_fixture.h"
#include "instrument/boards/ftp_board.h"
#include "instrument/inst_dispatch.h"
#include "instrument/motion/motion.h"
#include "instrument/ramps/ramp_entry.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace {

std::vector<int> g_homed;
int home_axis(mcInfo*, int axis) {
  g_homed.push_back(axis);
  return 0;
}

int g_read_error = 0;
int axis_position(sysInfo*, int axis, double* p) {
  *p = 10.0 * axis;
  return g_read_error;
}

// The log's lines, "" when there is no log.
std::string log_of(const std::string& path) { return Slurp(path); }

// A gauge with its board on the link, a motion record whose A and B axes are 0 and 1 (Z is 2) and
// whose left and right DMI axes are 3 and 4, one resident ramp and an acquisition record asking for a scan.
struct Gauge {
  Gauge() {
    si = link.si();
    // The link's record is the process's own: a case run before this one may have left its live
    // acquisition running, which the gauge would stop first.
    si->acqRunning = 0;
    EXPECT_EQ(ftp_alloc_info(si), 0);
    std::snprintf(si->ftp->logFile, sizeof si->ftp->logFile, "%s", (dir / "gauge.log").c_str());
    std::memset(&mc, 0, sizeof mc);
    mc.A_axis = 0, mc.B_axis = 1, mc.z_axis = 2, mc.a_axis = 3, mc.b_axis = 4;
    mc.x_axis = mc.y_axis = mc.r_axis = mc.p_axis = mc.t_axis = MC_AXIS_NOT_FOUND;
    si->motionCtrlInfo = &mc;
    ramp.slot = 3;
    ramp.durationMs = 2600;
    ramp.hdr.fringesPerFrame = 0.25f;
    ramp.hdr.polar = 'b';
    si->rampTable = &ramp;
    si->rampCount = 1;
    ap.valid = 1;
    ap.acq_mode = 2;
    ap.nominal_scan_len = 50;
    ap.dmi_avg = 2;
    ap.phase_avg_cnt = 1;
    saved_home = mc_driver_table.find_home;
    mc_driver_table.find_home = &home_axis;
    saved_position = ftp_axis_position;
    ftp_axis_position = &axis_position;
    g_homed.clear();
    g_read_error = 0;
    userAbortFlag = 0;
  }
  ~Gauge() {
    mc_driver_table.find_home = saved_home;
    ftp_axis_position = saved_position;
    si->rampTable = nullptr;
    si->rampCount = 0;
    si->rampIndex = -1;
    si->motionCtrlInfo = nullptr;
    ftp_free_info(si);
  }
  Gauge(const Gauge&) = delete;
  Gauge& operator=(const Gauge&) = delete;
  int32_t acquire(int32_t* message) {
    return ftpAcquire(nullptr, si, &window, &window, &ap, &holder, nullptr, nullptr, nullptr, nullptr, message);
  }
  TempDir dir;
  Link link{7, 16};
  sysInfo* si;
  mcInfo mc;
  rampInfo ramp{};
  acqParms ap{};
  acParms holder{};
  windowInfo window{2, 1, 30, 21};
  int (*saved_home)(mcInfo*, int);
  int (*saved_position)(sysInfo*, int, double*);
};

}  // namespace

TEST(GaugeAcquire, RefusalsInOrderAndThePreparedScanThatStops) {
  struct Case {
    const char* name;
    void (*setup)(Gauge&);
    int32_t message;
    const char* line = nullptr;  // the log line that names the refusal
  } cases[] = {
      {"not a scan, before the gauge record", [](Gauge& g) { g.ap.acq_mode = 0, ftp_free_info(g.si); }, 2},
      {"record not filled", [](Gauge& g) { g.ap.valid = 0; }, 23},
      {"no dispersion channel", [](Gauge& g) { g.si->ftp->numDisper = 0; }, errorNumToMessage(ERR_PARAM_OUT_OF_RANGE),
       "fip->numDisper = 0 is out of range [1,2]\n"},
      {"three dispersion channels", [](Gauge& g) { g.si->ftp->numDisper = 3; }, errorNumToMessage(ERR_PARAM_OUT_OF_RANGE),
       "fip->numDisper = 3 is out of range [1,2]\n"},
      {"negative ramp", [](Gauge& g) { g.ap.ramp_index = -1; }, errorNumToMessage(ERR_INVALID_RAMP_INDEX)},
      {"half a fringe per frame", [](Gauge& g) { g.ramp.hdr.fringesPerFrame = 0.5f; }, 614},
      // Past both readings the scan itself needs the camera, which this rig has not.
      {"one channel, both readings", [](Gauge& g) { g.si->ftp->numDisper = 1; }, -1},
      {"two channels, both readings", [](Gauge& g) { g.si->ftp->numDisper = 2; }, -1},
      {"user abort", [](Gauge&) { userAbortFlag = 1; }, 916},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gauge g;
    c.setup(g);
    CapturePrintf out;
    int32_t message = -7;
    EXPECT_EQ(g.acquire(&message), 0);
    if (c.message < 0) {
      EXPECT_GT(message, 0) << out.text();
      EXPECT_NE(message, errorNumToMessage(ERR_NOT_IMPLEMENTED));
    } else {
      EXPECT_EQ(message, c.message) << out.text();
    }
    if (c.line) {
      EXPECT_NE(out.text().find(c.line), std::string::npos) << out.text();
    }
  }
  // The prepared scan: described in the record, the ramp in use, nothing reset.
  Gauge g;
  int32_t message = 0;
  g.ramp.hdr.fringesPerFrame = 0.75f;
  CapturePrintf out;
  g.acquire(&message);
  EXPECT_STREQ(g.ap.scan_descr, "X  50 um bipolar");
  EXPECT_EQ(g.si->rampIndex, 0);
  EXPECT_EQ(g.link.board().state.qdx_resets, 0);
  // The readings of the DMI axes (not the drive axes A and B), averaged over two, in inches
  // through the calibration's DMI scale: the left DMI axis reads 30 counts, the right one 40.
  EXPECT_DOUBLE_EQ(g.si->ftp->leftMeasDmi, 30 * 9.88782e-6 / 25.4 * g.si->ftp->dmiScale);
  EXPECT_DOUBLE_EQ(g.si->ftp->rightMeasDmi, 40 * 9.88782e-6 / 25.4 * g.si->ftp->dmiScale);
}

TEST(GaugeAcquire, ExtendedScansLeaveTheMotionRecordAlone) {
  for (int32_t index : {999, 1000}) {
    SCOPED_TRACE(index);
    Gauge g;
    g.ap.ramp_index = index;
    const mcInfo before = g.mc;
    CapturePrintf out;
    int32_t message = 0;
    EXPECT_EQ(g.acquire(&message), 0);
    EXPECT_EQ(message, errorNumToMessage(ERR_NOT_IMPLEMENTED));
    EXPECT_EQ(g.si->rampIndex, index == 999 ? -1 : -2);
    EXPECT_EQ(std::memcmp(&before, &g.mc, sizeof before), 0) << "the shared record changed";
    EXPECT_EQ(g.mc.z_axis, 2);
    EXPECT_EQ(out.text(), "Method |-ftpAcquire is incomplete\n");
  }
}

TEST(GaugeAcquire, AFailedDmiReadingResetsTheDmisAndClearsTheirMarks) {
  Gauge g;
  g_read_error = ERR_MC_COMM;
  for (uint8_t& v : g.si->ftp->dmiValid) v = 1;
  CapturePrintf out;
  int32_t message = 0;
  EXPECT_EQ(g.acquire(&message), 0);
  EXPECT_EQ(message, errorNumToMessage(ERR_MC_COMM));
  EXPECT_EQ(g.link.board().state.qdx_resets, 1);
  for (uint8_t v : g.si->ftp->dmiValid) EXPECT_EQ(v, 0);
  EXPECT_EQ(log_of(g.si->ftp->logFile).rfind("# QDX_RESET ", 0), 0u) << log_of(g.si->ftp->logFile);
}

// Before a measurement on the gauge its DMI laser is checked: a laser out of lock or a cut beam
// refuses with the laser's message and resets the DMI; a quiet run does not look.
TEST(GaugeAcquire, TheDmiLaserIsCheckedBeforeAMeasurement) {
  const struct {
    const char* name;
    uint8_t locked, measerr;
    int32_t quiet;
    int err, resets;
  } cases[] = {
      {"locked", 1, 0, 0, 0, 0},
      {"out of lock", 0, 0, 0, ERR_QDX_LASER_UNSTABLE, 1},
      {"beam cut", 1, 1, 0, ERR_QDX_BEAM_INTERRUPTED, 1},
      {"beam cut, quiet", 1, 1, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CapturePrintf out;
    Gauge g;
    g.si->motionCtrlInfo = nullptr;
    g.si->instOn = 1;
    ftp_attach_sequences();  // the gauge board's own self test
    g.link.board().state.qdx_locked = c.locked;
    g.link.board().state.qdx_measerr = c.measerr;
    App2* app = rt::make<App2>();
    InterfHw* hw = InterfHw::withSysInfo(nullptr, g.si);
    app->instrHardware(hw);
    App2::quietFlag = c.quiet;
    uint8_t joy = 0, report = 0, wand = 0;
    EXPECT_EQ(app->checkInstBeforeAcq(&joy, &report, &wand), c.err ? errorNumToMessage(c.err) : 0) << out.text();
    App2::quietFlag = 0;
    inst_reset_sequences();
    EXPECT_EQ(g.link.board().state.qdx_resets, c.resets);
    app->instrHardware(nullptr);
    app->free();
    hw->free();
  }
}

TEST(GaugeAcquire, ResetAndZeroOfTheGaugeAxesWithTheirLogLines) {
  Gauge g;
  const std::string log = g.si->ftp->logFile;
  EXPECT_EQ(ftpQdxResetZero(nullptr, &g.mc, 3), ERR_SYS_INFO_NOT_AVAIL);
  EXPECT_EQ(ftpQdxResetZero(g.si, nullptr, 2), ERR_MC_NOT_AVAIL);
  EXPECT_EQ(log_of(log), "") << "nothing logged without the axes";
  EXPECT_EQ(ftpQdxResetZero(g.si, &g.mc, 3), 0);
  EXPECT_EQ(g.link.board().state.qdx_resets, 1);
  EXPECT_EQ(g_homed, (std::vector<int>{3, 4})) << "the left DMI axis, then the right one; no drive axis";
  const std::string text = log_of(log);
  const size_t nl = text.find('\n');
  ASSERT_NE(nl, std::string::npos);
  EXPECT_EQ(text.rfind("# QDX_RESET ", 0), 0u) << text;
  EXPECT_EQ(text.compare(nl + 1, 11, "# QDX_ZERO "), 0) << text;
  EXPECT_EQ(text.size(), 2 * nl + 1) << "the zero line is one character shorter";
  // Without an instrument board no command goes out, but the reset is still logged.
  std::remove(log.c_str());
  g.si->board_type = 0;
  EXPECT_EQ(ftpQdxResetZero(g.si, nullptr, 1), 0);
  g.si->board_type = 7;
  EXPECT_EQ(g.link.board().state.qdx_resets, 1);
  EXPECT_EQ(log_of(log).rfind("# QDX_RESET ", 0), 0u);
  ftp_free_info(g.si);
  EXPECT_EQ(ftpQdxResetZero(g.si, &g.mc, 1), ERR_FTP_NO_FTP_INFO);
}

TEST(GaugeLogTime, DateTimeAndSecondsSince2001AsPythonGivesThem) {
  // Python: os.environ['TZ'] = zone; time.tzset(); time.strftime("%d-%b-%Y" / "%H:%M:%S",
  // time.localtime(t)) and t - time.mktime((2001, 1, 1, 0, 0, 0, 0, 0, -1)).
  struct Case {
    const char* zone;
    time_t t;
    const char *date, *time;
    int64_t seconds;
  } cases[] = {
      {"UTC0", 978307210, "01-Jan-2001", "00:00:10", 10},
      {"UTC0", 1467000000, "27-Jun-2016", "04:00:00", 488692800},
      {"UTC0", 1798761599, "31-Dec-2026", "23:59:59", 820454399},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 978303610, "01-Jan-2001", "00:00:10", 10},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1467000000, "27-Jun-2016", "06:00:00", 488696400},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1798761599, "01-Jan-2027", "00:59:59", 820457999},
      {"EST5EDT,M3.2.0,M11.1.0", 978325210, "01-Jan-2001", "00:00:10", 10},
      {"EST5EDT,M3.2.0,M11.1.0", 1467000000, "27-Jun-2016", "00:00:00", 488674800},
  };
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.t));
    setenv("TZ", c.zone, 1);
    tzset();
    char date[20] = "", time[20] = "";
    int64_t seconds = -1;
    formatLogTime(c.t, date, time, &seconds);
    EXPECT_STREQ(date, c.date);
    EXPECT_STREQ(time, c.time);
    EXPECT_EQ(seconds, c.seconds);
    formatLogTime(c.t, nullptr, nullptr, nullptr);  // each output is optional
  }
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}
