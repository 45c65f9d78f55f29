// The wave monitor's link and its tuned wavelength against a simulated board on a pseudo terminal:
// the wavelength the laser reached at mid-ramp from the board's known tuning (its optical
// frequency stepping a fixed amount a bucket), and the link's answers and failures.
#include "instrument/wave_monitor/wave_monitor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <sstream>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "core/system/serial_port.h"
#include "instrument/board_link.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_table.h"
#include "instrument/wave_monitor/wm_comm.h"
#include "instrument/ramps/wm_ramp_table.h"
#include "instrument/wave_monitor/wm_ramp.h"
#include "instrument/wave_monitor/wm_calibration.h"
#include "core/fs/config_dirs.h"
#include "sim/sim_wave_monitor.h"
#include "support/capture_printf.h"
#include "support/script_cache.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace wave_monitor_test {

namespace {

constexpr double kC = 299792458.0;

struct MonitorRig {
  SimClock clock;
  SimWaveMonitor board;
  SimBoardPort port{&board, &clock};
  sysInfo si{};
  void (*saved_sleep)(int32_t) = inst_sleep_ms;
  MonitorRig() {
    inst_sleep_ms = &sim_board_sleep;
    si.valid = 1;
    si.system_type = 19;
    si.wmLink = -1;
    EXPECT_EQ(wm_comm_open_fd(&si.wmLink, port.slave_path().c_str()), 0);
  }
  ~MonitorRig() {
    EXPECT_EQ(wm_comm_close(&si.wmLink), 0);
    inst_sleep_ms = saved_sleep;
  }
  int start_ramp() {
    char_ary ack;
    dm_init_char_ary(&ack);
    const int e = wm_comm_write_rd(&si.wmLink, "RS=1", &ack, 0, 0, WM_RESP_ACK, 0);
    dm_free_char_ary(&ack);
    return e;
  }
};

}  // namespace

// The tuned wavelength is the one of the ramp's middle bucket (the mean frequency of the two
// middle ones for an even count), whatever the board's records before the acquisition and its
// phase offset: c / (c / x + step x middle).
TEST(WaveMonitor, TunedWavelengthIsTheLasersAtMidRamp) {
  struct Row {
    const char* name;
    int32_t buckets, lead;
    double step_hz, offset, opd;
  } rows[] = {{"five buckets", 5, 0, 8e9, 0, 0.1},
              {"four buckets, a lead-in and an offset", 4, 3, 8e9, 250, 0.1},
              {"tuning down over a longer cavity", 13, 2, -2e9, -40, 0.35}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CapturePrintf cap;
    MonitorRig rig;
    rig.board.buckets = r.buckets, rig.board.lead = r.lead, rig.board.step_hz = r.step_hz;
    rig.board.phase_offset = r.offset;
    const double x = 632.991e-9;
    rig.board.wavelength = x;
    rig.si.wmMonOpd = rig.board.opd = r.opd;
    ASSERT_EQ(rig.start_ramp(), 0) << cap.text();
    double tuned = 0;
    ASSERT_EQ(wm_calc_tuned_value(&rig.si, x, nullptr, &tuned), 0) << cap.text();
    const double middle = r.buckets % 2 ? r.buckets / 2 : (r.buckets - 1) / 2.0;
    const double expected = kC / (kC / x + r.step_hz * middle);
    // The board keeps its phases in single precision.
    EXPECT_NEAR(tuned, expected, 2e-16) << cap.text();
    EXPECT_NE(tuned, x);
    EXPECT_EQ(rig.board.commands, (std::vector<std::string>{"RS=1", "BS?", "RT?"}));
  }
}

// A phase array given is used as it is; the refusals leave the answer at the largest double.
TEST(WaveMonitor, TunedWavelengthFromGivenPhasesAndItsRefusals) {
  sysInfo si{};
  si.valid = 1;
  si.wmLink = -1;
  si.wmMonOpd = 0.05;
  double p4[] = {1.0, 2.0, 4.0, 9.0};
  const dbl_ary four{4, 4, p4};
  double out = 0;
  ASSERT_EQ(wm_calc_tuned_value(&si, 600e-9, &four, &out), 0);
  const double pi = 3.14159265358979323846, L = 0.05, x = 600e-9, m = (2.0 + 4.0) / 2 - 1.0;
  EXPECT_DOUBLE_EQ(out, 2 * pi * L * x / (2 * pi * L - m * x));
  const dbl_ary none{0, 0, nullptr};
  struct Case {
    const char* name;
    sysInfo* record;
    double x;
    const dbl_ary* phase;
  } cases[] = {{"no record", nullptr, 600e-9, &four},
               {"no wavelength", &si, 0, &four},
               {"the no-value wavelength", &si, DBL_MAX, &four},
               {"no phases", &si, 600e-9, &none}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    out = 1;
    EXPECT_EQ(wm_calc_tuned_value(c.record, c.x, c.phase, &out), ERR_INVALID_PARAM);
    if (c.record) { EXPECT_EQ(out, c.x > 0 && c.x < DBL_MAX ? DBL_MAX : 1.0); }
  }
  EXPECT_EQ(wm_calc_tuned_value(&si, 600e-9, &four, nullptr), ERR_INVALID_PARAM);
}

// A table whose count no ramp can have (a corrupt reply) is refused from the count alone, before
// anything is allocated for it.
TEST(WaveMonitor, CountsBeyondAnyRampAreRefused) {
  for (int32_t claimed : {8193, 0x7FFFFFFF}) {
    CapturePrintf cap;
    MonitorRig rig;
    rig.board.buckets = 3;
    ASSERT_EQ(rig.start_ramp(), 0);
    rig.board.claimed_count = claimed;
    int32_t count = -1;
    dbl_ary phase;
    dm_init_dbl_ary(&phase);
    EXPECT_EQ(wm_read_bucket_table(&rig.si.wmLink, &count, nullptr, nullptr, &phase, nullptr, 0), ERR_WM_READ);
    EXPECT_NE(cap.text().find("invalid count " + std::to_string(claimed)), std::string::npos) << cap.text();
    EXPECT_EQ(count, -1);
    EXPECT_EQ(phase.count, 0);
    dm_free_dbl_ary(&phase);
  }
}

// The link as opened: 115200 baud, 8 data bits, no parity, one stop bit, no XON/XOFF. The first
// byte of an answer is awaited for the caller's seconds, 10 when it gives 0 or less; a board that
// stays silent costs the (simulated) clock exactly that. A command without a link is sent nowhere
// and succeeds.
TEST(WaveMonitor, LineSettingsAndTheFirstByteWait) {
  CapturePrintf cap;
  MonitorRig rig;
  sioState st{};
  ASSERT_EQ(sio_get_state(rig.si.wmLink, &st), 0);
  EXPECT_EQ(st.BaudRate, 115200);
  EXPECT_EQ(st.ByteSize, 8);
  EXPECT_EQ(st.Parity, 0);
  EXPECT_EQ(st.fOutX, 0);
  EXPECT_EQ(st.fInX, 0);
  rig.board.silent = true;
  for (auto [timeout, waited] : {std::pair{0, 10.0}, {-3, 10.0}, {1, 1.0}, {40, 40.0}}) {
    SCOPED_TRACE(timeout);
    char_ary answer;
    dm_init_char_ary(&answer);
    const double before = rig.clock.now();
    EXPECT_EQ(wm_comm_read(&rig.si.wmLink, &answer, 0, 0, WM_RESP_ACK, timeout), ERR_WM_TIMEOUT);
    EXPECT_NEAR(rig.clock.now() - before, waited, 0.5);
  }
  EXPECT_EQ(wm_comm_write(nullptr, "BS?"), 0);
}

// The link's answers: a table read from its first acquisition record on, an empty table, and a
// board that refuses or stays silent.
TEST(WaveMonitor, LinkAnswersAndFailures) {
  CapturePrintf cap;
  MonitorRig rig;
  rig.board.buckets = 3, rig.board.lead = 2, rig.board.header = 77, rig.board.step_hz = 1e9;
  int32_t count = -1, header = 0;
  dbl_ary phase;
  dm_init_dbl_ary(&phase);
  // No ramp yet: the count, the header and ACK only.
  ASSERT_EQ(wm_read_bucket_table(&rig.si.wmLink, &count, &header, nullptr, &phase, nullptr, 0), 0) << cap.text();
  EXPECT_EQ(count, 0);
  EXPECT_EQ(header, 77);
  ASSERT_EQ(rig.start_ramp(), 0);
  int_ary sync;
  dm_init_int_ary(&sync);
  dbl_ary intensity;
  dm_init_dbl_ary(&intensity);
  ASSERT_EQ(wm_read_bucket_data(&rig.si.wmLink, &count, &header, &sync, &phase, &intensity), 0) << cap.text();
  ASSERT_EQ(count, 3);
  const double per_bucket = 2 * 3.14159265358979323846 * rig.board.opd * 1e9 / kC;
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(sync.items[k], (k + 2) * 1000);
    EXPECT_FLOAT_EQ(float(phase.items[k]), float(-per_bucket * k));
    EXPECT_EQ(intensity.items[k], 2000 + k + 2);
  }
  // A first record past the table's five, or a count no ramp can have, is refused before the
  // arrays are touched.
  EXPECT_EQ(wm_read_bucket_table(&rig.si.wmLink, &count, nullptr, &sync, &phase, nullptr, 5), 0);
  EXPECT_EQ(count, 0);
  count = -1;
  sync.count = phase.count = 9;
  EXPECT_EQ(wm_read_bucket_table(&rig.si.wmLink, &count, nullptr, &sync, &phase, nullptr, 6), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(wm_read_bucket_table(&rig.si.wmLink, &count, nullptr, &sync, &phase, nullptr, -1), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(sync.count, 9);
  ASSERT_EQ(wm_read_bucket_table(&rig.si.wmLink, &count, nullptr, &sync, &phase, nullptr, 1), 0) << cap.text();
  EXPECT_EQ(count, 4);
  dm_free_int_ary(&sync);
  dm_free_dbl_ary(&intensity);
  int32_t index = -1;
  rig.board.nak = 1;
  EXPECT_EQ(wm_get_vs_tab_start_index(&rig.si.wmLink, &index), ERR_WM_READ) << "NAK where eight bytes were due";
  cap.clear();
  rig.board.silent = true;
  EXPECT_EQ(wm_read_bucket_data(&rig.si.wmLink, &count, nullptr, nullptr, &phase, nullptr), ERR_WM_TIMEOUT);
  EXPECT_NE(cap.text().find("wm_comm_read: ERR_WM_TIMEOUT"), std::string::npos) << cap.text();
  EXPECT_NE(cap.text().find("error reading response to command \"BS?\""), std::string::npos) << cap.text();
  dm_free_dbl_ary(&phase);
}

// The ramp commands as the board receives them, and what it answers.
TEST(WaveMonitorRamp, CommandsAndAnswers) {
  CapturePrintf cap;
  MonitorRig rig;
  int32_t* link = &rig.si.wmLink;
  float value = 0;
  int32_t count = 0;
  ASSERT_EQ(wm_set_ramp_range(link, 712, 80, &value, &count), 0) << cap.text();
  EXPECT_EQ(rig.board.range_mhz, 712);
  EXPECT_EQ(rig.board.range_buckets, 80);
  EXPECT_EQ(value, 712.0f);
  EXPECT_EQ(count, 80);
  EXPECT_EQ(wm_set_ramp_start(link, 0), 0);
  EXPECT_EQ(wm_set_quad_ramp(link, 240, 1000, 1), 0);
  EXPECT_EQ(wm_ramp_abort(link), 0);
  // A loop status other than 0 or 1 is refused before anything is sent.
  EXPECT_EQ(wm_set_ramp_start(link, 2), ERR_INVALID_PARAM);
  EXPECT_NE(cap.text().find("wm_set_ramp_start: invalid loop_status = 2\n"), std::string::npos) << cap.text();
  rig.board.fg_offset = 3;
  int32_t index = -1;
  EXPECT_EQ(wm_get_fg_start_index(link, &index), 0);
  EXPECT_EQ(index, 3);
  rig.board.fg_offset = -2;
  EXPECT_EQ(wm_get_fg_start_index(link, &index), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_NE(cap.text().find("wm_get_fg_start_index: invalid fg_idx = -2\n"), std::string::npos) << cap.text();
  EXPECT_EQ(index, 3);
  EXPECT_EQ(rig.board.commands,
            (std::vector<std::string>{"RR=712,80", "RS=0", "QR=240,1000,1", "RA=", "BS?", "BS?"}));
  // A status asked for and read later, as the grab polls: running, then finished.
  rig.board.ramp_polls = 1;
  ASSERT_EQ(wm_set_ramp_start(link, 1), 0);
  int8_t not_running = -1, finished = -1;
  for (int expect_done : {0, 1}) {
    ASSERT_EQ(wm_ramp_status_request(link), 0);
    ASSERT_EQ(wm_ramp_status_read(link, &not_running, &finished), 0) << cap.text();
    EXPECT_EQ(not_running, expect_done);
    EXPECT_EQ(finished, expect_done);
  }
}

// A ramp the board cannot hold (a bucket count read from a cell without a value, or none at all)
// is refused with its reason; the board goes on answering.
TEST(WaveMonitorRamp, ImpossibleBucketCountsAreRefused) {
  for (int32_t n : {int32_t(INT32_MIN), -1, 0, SimWaveMonitor::kMaxBuckets + 1}) {
    SCOPED_TRACE(n);
    CapturePrintf cap;
    MonitorRig rig;
    rig.board.buckets = n;
    EXPECT_EQ(wm_set_ramp_start(&rig.si.wmLink, 0), ERR_WM_NAK) << cap.text();
    EXPECT_EQ(rig.board.ramps, 0);
    EXPECT_NE(rig.board.refusal.find("a ramp of " + std::to_string(n) + " buckets"), std::string::npos) << rig.board.refusal;
    rig.board.buckets = 5;
    EXPECT_EQ(wm_set_ramp_start(&rig.si.wmLink, 0), 0) << cap.text();
    EXPECT_EQ(rig.board.ramps, 1);
  }
}

// Waiting for a ramp's end: 20 polls a second 50 ms apart; a ramp still running when they are
// used up is stopped.
TEST(WaveMonitorRamp, WaitingForTheEnd) {
  struct Row {
    const char* name;
    int32_t running_polls;  // requests that find the ramp running
    int seconds;
    int result;
    std::vector<std::string> commands;
  } rows[] = {
      {"an idle board", 0, 0, 0, {"RS?"}},
      {"no time: one poll, then stopped", 5, 0, ERR_RAMP_WAIT_TIMEOUT, {"RS?", "RA="}},
      {"ends within the time", 3, 1, 0, {"RS?", "RS?", "RS?", "RS?"}},
      {"outlasts a second", 25, 1, ERR_RAMP_WAIT_TIMEOUT, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CapturePrintf cap;
    MonitorRig rig;
    rig.board.ramp_polls = r.running_polls;
    if (r.running_polls) { ASSERT_EQ(wm_set_ramp_start(&rig.si.wmLink, 1), 0); }
    rig.board.commands.clear();
    const double t0 = sim_board_clock_sec();
    EXPECT_EQ(wm_wait_ramp_end(&rig.si, r.seconds), r.result) << cap.text();
    std::vector<std::string> expected = r.commands;
    if (expected.empty()) expected.assign(20, "RS?"), expected.push_back("RA=");
    EXPECT_EQ(rig.board.commands, expected);
    const size_t polls = std::count(expected.begin(), expected.end(), "RS?");
    EXPECT_NEAR(sim_board_clock_sec() - t0, 0.05 * double(r.result ? polls : polls - 1), 0.011);
  }
  CapturePrintf cap;
  MonitorRig rig;
  rig.board.silent = true;
  EXPECT_EQ(wm_wait_ramp_end(&rig.si, 1), ERR_WM_TIMEOUT);
}

// The monitor's health and the last ramp's quality from the status flags, read from the board or
// given.
TEST(WaveMonitorRamp, StatusChecks) {
  struct Row {
    const char* name;
    uint32_t flags;
    int require_calibrated;
    int status_result, ramp_result;
    const char* lines;  // what the status check logs after its first line, or null for nothing
    const char* ramp_line;
  } rows[] = {
      {"sound", 0x20008001, 1, 0, 0, nullptr, nullptr},
      {"uncalibrated, not asked", 0x20008000, 0, 0, 0, nullptr, nullptr},
      {"uncalibrated, asked", 0x20008000, 1, ERR_WM_INST_NOT_CALIBRATED, 0, nullptr, nullptr},
      {"laser off", 0x20000001, 1, ERR_HW_FAIL, 0, "  Laser not on\n", nullptr},
      {"a TEC error", 0x20000001 | 0x8000 | 0x2000, 1, ERR_HW_FAIL, 0, "  TEC error\n", nullptr},
      // Each of the other error bits alone; the bits beside them (8 and 14) are no error.
      {"a current error", 0x20000001 | 0x8000 | 0x1000, 1, ERR_HW_FAIL, 0, "  Current error\n", nullptr},
      {"a reference error", 0x20000001 | 0x8000 | 0x0800, 1, ERR_HW_FAIL, 0, "  Ref error\n", nullptr},
      {"an ADC error", 0x20000001 | 0x8000 | 0x0400, 1, ERR_HW_FAIL, 0, "  ADC error\n", nullptr},
      {"a comm error", 0x20000001 | 0x8000 | 0x0200, 1, ERR_HW_FAIL, 0, "  Comm error\n", nullptr},
      {"bits 8 and 14", 0x20000001 | 0x8000 | 0x4000 | 0x0100, 1, 0, 0, nullptr, nullptr},
      {"every fault", 0x00003E01, 1, ERR_HW_FAIL, ERR_HW_FAIL,
       "  Laser not on\n  TEC error\n  Current error\n  Ref error\n  ADC error\n  Comm error\n", ""},
      {"mode hop, DAC rail, low signal", 0x00008087, 1, 0, ERR_HW_FAIL, nullptr, ", Mode hop, DAC rail"},
      {"a mode hop", 0x00008003, 1, 0, ERR_HW_FAIL, nullptr, ", Mode hop"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    for (bool from_board : {false, true}) {
      CapturePrintf cap;
      MonitorRig rig;
      rig.board.status_flags = r.flags;
      wmStatus given{};
      given.flags = r.flags;
      sysInfo* si = from_board ? &rig.si : nullptr;
      const wmStatus* st = from_board ? nullptr : &given;
      EXPECT_EQ(wm_check_status(si, r.require_calibrated, st), r.status_result) << cap.text();
      char first[64];
      std::snprintf(first, sizeof first, "wm_check_status: status = 0x%8.8X\n", unsigned(r.flags));
      const std::string text = cap.text();
      if (r.lines) {
        const size_t at = text.find(first);
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.substr(at + std::strlen(first)), r.lines);
      } else {
        EXPECT_EQ(text, "");
      }
      cap.clear();
      EXPECT_EQ(wm_ramp_check(si, st), r.ramp_result);
      if (r.ramp_line) {
        char line[128];
        std::snprintf(line, sizeof line, "wm_ramp_check: last ramp not valid, status = 0x%8.8X%s\n", unsigned(r.flags),
                      r.ramp_line);
        EXPECT_NE(cap.text().find(line), std::string::npos) << cap.text();
      } else {
        EXPECT_EQ(cap.text(), "");
      }
      if (from_board) {
        wmStatus read{};
        ASSERT_EQ(wm_get_status(&rig.si.wmLink, &read), 0);
        EXPECT_EQ(read.flags, r.flags);
        EXPECT_EQ(read.mode_hop, (r.flags & 2) != 0);
      }
    }
  }
  CapturePrintf cap;
  EXPECT_EQ(wm_check_status(nullptr, 0, nullptr), ERR_INVALID_PARAM);
  EXPECT_EQ(wm_ramp_check(nullptr, nullptr), ERR_INVALID_PARAM);
  EXPECT_EQ(cap.text(), "wm_check_status: invalid param\nwm_ramp_check: invalid param\n");
}

// The calibration as the board reports it, by its reply format: an extended board's gains,
// offsets and phase offsets, a basic board's system gain alone, a board naming no format asked
// for its status again; an uncalibrated one read no further. What the log shows follows.
TEST(WaveMonitor, CalibrationReadByReplyFormatAndPrinted) {
  struct Row {
    const char* name;
    uint32_t flags;
    bool extended;  // the 40-byte calibration
    std::vector<std::string> commands;
  } rows[] = {{"extended", 0x60008001, true, {"MS?", "CC?"}},
              {"basic", 0xA0008001, false, {"MS?", "CC?"}},
              {"no format named", 0x20008001, false, {"MS?", "MS?", "CC?"}},
              {"not calibrated", 0x60008000, true, {"MS?"}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CapturePrintf cap;
    MonitorRig rig;
    SimWaveMonitor& b = rig.board;
    b.status_flags = r.flags;
    b.reading1 = 1.5f, b.reading2 = -2.25f, b.range_max_mhz = 19000, b.rate_min_mhz = 125, b.rate_max_mhz = 4750;
    b.cal_age_s = 3600, b.powered_s = 86400;
    const float gains[4] = {1.25f, 0.5f, 2.0f, 0.75f}, phases[3] = {0.125f, -1.5f, 3.0f};
    const uint16_t offs[4] = {100, 65535, 0, 4097};
    for (int k = 0; k < 4; ++k) b.adc_gain[k] = gains[k], b.adc_offs[k] = offs[k];
    for (int k = 0; k < 3; ++k) b.phs_offs[k] = phases[k];
    b.sys_gain = 0.0375f;
    sysInfo& si = rig.si;
    si.wmSysGain = 9, si.wmMonRangeMax = 7;  // what a calibration not read leaves
    const int64_t before = int64_t(std::time(nullptr));
    ASSERT_EQ(wm_read_cal_info(&si), 0) << cap.text();
    const int64_t after = int64_t(std::time(nullptr));
    EXPECT_EQ(b.commands, r.commands);
    const bool calibrated = r.flags & 1;
    EXPECT_EQ(si.wmCalibrated, calibrated ? 1 : 0);
    EXPECT_EQ(si.wmStatusFlags, r.flags);
    EXPECT_EQ(si.wmFormat, r.flags & 0xF0000000u);
    EXPECT_EQ(si.wmReading1, 1.5f);
    EXPECT_EQ(si.wmReading2, -2.25f);
    EXPECT_EQ(si.wmCalAgeS, 3600u);
    EXPECT_EQ(si.wmPoweredS, 86400u);
    if (!calibrated) {
      EXPECT_EQ(si.wmCalTime, 0);
      EXPECT_EQ(si.wmSysGain, 9.0f);
      EXPECT_EQ(si.wmMonRangeMax, 7.0);
    } else {
      EXPECT_GE(si.wmCalTime, before - 3600);
      EXPECT_LE(si.wmCalTime, after - 3600);
      EXPECT_EQ(si.wmSysGain, 0.0375f);
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(si.wmAdcGain[k], r.extended ? gains[k] : 0.0f);
        EXPECT_EQ(si.wmAdcOffs[k], r.extended ? offs[k] : 0);
      }
      for (int k = 0; k < 3; ++k) EXPECT_EQ(si.wmPhsOffs[k], r.extended ? double(phases[k]) : 0.0);
      EXPECT_EQ(si.wmMonRangeMin, 0.0);
      EXPECT_EQ(si.wmMonRangeMax, 19000e6);
      EXPECT_EQ(si.wmMonRateMin, 125e6);
      EXPECT_EQ(si.wmMonRateMax, 4750e6);
    }
    cap.clear();
    ASSERT_EQ(wm_print_cal(&si), 0);
    std::string expected = "Wave monitor not calibrated\n";
    if (calibrated) {
      char when[32];
      const std::time_t t = std::time_t(si.wmCalTime);
      std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", std::localtime(&t));
      expected = std::string("Wave monitor calibrated ") + when + "\n";
      if (r.flags & 0x40000000)
        expected +=
            "ADC Gain A : 1.250000\nADC Gain B : 0.500000\nADC Gain C : 2.000000\nADC Gain D : 0.750000\n"
            "ADC Offs A : 100\nADC Offs B : 65535\nADC Offs C : 0\nADC Offs D : 4097\n"
            "Phs Offs 01: 0.125000\nPhs Offs 12: -1.500000\nPhs Offs 23: 3.000000\n";
      expected += "System Gain: 0.037500\n";
    }
    EXPECT_EQ(cap.text(), expected);
  }
  // A calibration the board refuses to give leaves the calibration as it was, the status read.
  CapturePrintf cap;
  MonitorRig rig;
  rig.board.status_flags = 0x60008001;
  rig.board.refuse = "CC?";
  rig.si.wmSysGain = 9;
  EXPECT_EQ(wm_read_cal_info(&rig.si), ERR_WM_READ) << "a NAK where 40 bytes were due";
  EXPECT_EQ(rig.si.wmSysGain, 9.0f);
  EXPECT_EQ(rig.si.wmMonRangeMax, 0.0);
  EXPECT_EQ(rig.si.wmStatusFlags, 0x60008001u);
}

// The monitor OPD goes out in whole tenths of a micrometre, the fraction dropped; the system gain
// in "%f" form.
TEST(WaveMonitor, SettingsSentToTheBoard) {
  CapturePrintf cap;
  MonitorRig rig;
  struct Case {
    double opd;
    const char* command;
  } cases[] = {{0.0000125, "CL=125"}, {0.0000125999, "CL=125"}, {0.12, "CL=1200000"}, {0.35, "CL=3500000"}};
  for (const Case& c : cases) {
    rig.board.commands.clear();
    ASSERT_EQ(wm_set_cl(&rig.si.wmLink, c.opd), 0) << cap.text();
    EXPECT_EQ(rig.board.commands, std::vector<std::string>{c.command});
  }
  EXPECT_DOUBLE_EQ(rig.board.opd, 0.35);
  rig.board.commands.clear();
  ASSERT_EQ(wm_set_ss(&rig.si.wmLink, 0.0375f), 0);
  EXPECT_EQ(rig.board.commands, std::vector<std::string>{"SS=0.037500"});
  EXPECT_EQ(rig.board.sys_gain, 0.0375f);
  rig.board.nak = 1;
  EXPECT_EQ(wm_set_cl(&rig.si.wmLink, 0.1), ERR_WM_NAK);
}

namespace {

// A tuning system's record at 40 frames per second: its configured limits (rates 1e6 to 5e9 Hz/s,
// ranges 1e9 to 30e9 Hz) and, for type 19, a calibrated monitor allowing ranges to 19e9 Hz and
// rates from 1e8 to 4.75e9 Hz/s.
sysInfo tuning_record(int system, bool calibrated = true) {
  sysInfo si{};
  si.valid = 1;
  si.system_type = system;
  si.camera_rate = 40;
  si.wmTuneRate[0] = 5e9, si.wmTuneRate[1] = 1e6;
  si.wmTuneRange[0] = 30e9, si.wmTuneRange[1] = 1e9;
  si.wmCalibrated = calibrated;
  si.wmMonRangeMin = 0, si.wmMonRangeMax = 19e9, si.wmMonRateMin = 1e8, si.wmMonRateMax = 4.75e9;
  return si;
}

}  // namespace

// The limits by system: the configured ones narrowed by a calibrated monitor, none at all from
// one not calibrated, and the wide defaults for other systems and without a record.
TEST(WaveMonitorRamp, TuneLimitsBySystem) {
  const sysInfo monitor = tuning_record(19), uncalibrated = tuning_record(19, false), tuner = tuning_record(27),
                other = tuning_record(6);
  struct Row {
    const char* name;
    const sysInfo* si;
    wmTuneLimits expected;
  } rows[] = {{"no record", nullptr, {0, DBL_MAX, 0, 1.5e11}},
              {"not a tuning system", &other, {0, DBL_MAX, 0, 1.5e11}},
              {"tuning without a monitor", &tuner, {1e6, 5e9, 1e9, 30e9}},
              {"a calibrated monitor", &monitor, {1e8, 4.75e9, 1e9, 19e9}},
              {"a monitor not calibrated", &uncalibrated, {0, 0, 0, 0}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    wmTuneLimits l{-1, -1, -1, -1};
    ASSERT_EQ(wm_get_tune_limits(r.si, &l), 0);
    EXPECT_EQ(l.rate_min, r.expected.rate_min);
    EXPECT_EQ(l.rate_max, r.expected.rate_max);
    EXPECT_EQ(l.range_min, r.expected.range_min);
    EXPECT_EQ(l.range_max, r.expected.range_max);
  }
}

// A scan fitted to the limits (rate = range x frame rate / buckets): a rate too fast takes more
// buckets, 19e9 Hz over 80 buckets at 40 frames per second (9.5e9 Hz/s against 4.75e9) 160; the
// range is never changed. The ramp check of the same limits refuses instead, with a line.
TEST(WaveMonitorRamp, ScansFittedAndRampsVerified) {
  const sysInfo monitor = tuning_record(19), uncalibrated = tuning_record(19, false);
  sysInfo fast = tuning_record(19);
  fast.camera_rate = 1000;
  struct Row {
    const char* name;
    const sysInfo* si;
    int32_t n;
    double range;
    int fitted;
    int32_t n_after;
    int verified;
    const char* line;
  } rows[] = {
      {"fits", &monitor, 160, 9.5e9, 0, 160, 0, ""},
      {"the largest range", &monitor, 160, 19e9, 0, 160, 0, ""},
      // Limits are compared with a tolerance of a thousandth.
      {"a range within the tolerance", &monitor, 160, 19e9 + 0.0009, 0, 160, 0, ""},
      {"a range just past the tolerance", &monitor, 160, 19e9 + 0.002, ERR_WM_TUNE_RANGE_TOO_LARGE, 160,
       ERR_WM_TUNE_RANGE_TOO_LARGE, "wm_verify_ramp_in_limits: req_range = 1.9e+10 too large\n"},
      {"a rate within the tolerance of the slowest", &monitor, 400, 1e9 + 0.005, ERR_WM_TUNE_RATE_TOO_SLOW, 400,
       ERR_WM_TUNE_RATE_TOO_SLOW, "wm_verify_ramp_in_limits: req_rate = 1e+08 is too slow\n"},
      {"a rate just past the tolerance of the slowest", &monitor, 400, 1e9 + 0.02, 0, 400, 0, ""},
      {"no record, a range within the tolerance", nullptr, 3800, 1.5e11 + 0.0009, 0, 3800, ERR_INVALID_PARAM, ""},
      {"a range 1 Hz too large", &monitor, 160, 19e9 + 1, ERR_WM_TUNE_RANGE_TOO_LARGE, 160,
       ERR_WM_TUNE_RANGE_TOO_LARGE, "wm_verify_ramp_in_limits: req_range = 1.9e+10 too large\n"},
      {"too fast", &monitor, 80, 19e9, 0, 160, ERR_WM_TUNE_RANGE_TOO_LARGE,
       "wm_verify_ramp_in_limits: req_rate = 9.5e+09 too fast\n"},
      {"3800 buckets", &monitor, 3800, 19e9, 0, 3800, 0, ""},
      {"3801 buckets", &monitor, 3801, 19e9, ERR_WM_NUM_BUCKETS_TOO_LARGE, 3801, ERR_WM_NUM_BUCKETS_TOO_LARGE,
       "wm_verify_ramp_in_limits: req_buckets = 3801 is too big\n"},
      {"too fast for 3800 buckets", &fast, 100, 19e9, ERR_WM_NUM_BUCKETS_TOO_LARGE, 4000,
       ERR_WM_TUNE_RANGE_TOO_LARGE, "wm_verify_ramp_in_limits: req_rate = 1.9e+11 too fast\n"},
      {"too slow", &monitor, 3000, 1e9, ERR_WM_TUNE_RATE_TOO_SLOW, 3000, ERR_WM_TUNE_RATE_TOO_SLOW,
       "wm_verify_ramp_in_limits: req_rate = 1.33333e+07 is too slow\n"},
      {"the slowest rate", &monitor, 400, 1e9, ERR_WM_TUNE_RATE_TOO_SLOW, 400, ERR_WM_TUNE_RATE_TOO_SLOW,
       "wm_verify_ramp_in_limits: req_rate = 1e+08 is too slow\n"},
      {"a monitor not calibrated", &uncalibrated, 160, 1e6, ERR_WM_TUNE_RANGE_TOO_LARGE, 160,
       ERR_WM_TUNE_RANGE_TOO_LARGE, "wm_verify_ramp_in_limits: req_range = 1e+06 too large\n"},
      {"no buckets", &monitor, 0, 1e9, ERR_INVALID_PARAM, 0, ERR_INVALID_PARAM, ""},
      {"no record, the largest range", nullptr, 3800, 1.5e11, 0, 3800, ERR_INVALID_PARAM, ""},
      {"no record, a range too large", nullptr, 3800, 1.5e11 + 1, ERR_WM_TUNE_RANGE_TOO_LARGE, 3800,
       ERR_INVALID_PARAM, ""},
      {"no record, 3801 buckets", nullptr, 3801, 1, ERR_WM_NUM_BUCKETS_TOO_LARGE, 3801, ERR_INVALID_PARAM, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CapturePrintf cap;
    int32_t n = r.n;
    double range = r.range;
    EXPECT_EQ(wm_check_scan_settings(r.si, &n, &range), r.fitted);
    EXPECT_EQ(n, r.n_after);
    EXPECT_EQ(range, r.range);
    EXPECT_EQ(cap.text(), "");
    const wmRampSettings ramp{1, 1, 1, r.n, r.range, 0};
    EXPECT_EQ(wm_verify_ramp_in_limits(r.si, &ramp), r.verified);
    EXPECT_EQ(cap.text(), r.line);
  }
}

// The tables by system and reply format: the standard entries marked as in the instrument (slot
// = index), their direction flag 1 and loop status 0 on types 27, 32, 33, 1 on 19 and 30, which
// also get the monitor's own two-entry table, active; the table selection between the two.
TEST(WaveMonitorRamp, TablesBySystemAndReplyFormat) {
  struct Row {
    const char* name;
    int system;
    uint32_t format;
    int result;
    int32_t loop_status;
    bool own;
    wmRamp quadratic;
  } rows[] = {{"extended board", 19, 0x40000000, 0, 1, true, {2, 1, 1, 80, 19000.0, 4000.0, 1250.0}},
              {"basic board", 30, 0x80000000, 0, 1, true, {2, 1, 1, 240, 30000.0, 1000.0, 1.625}},
              {"a board naming no format", 19, 0, 0, 1, true, {0, 0, 0, 0, 0, 0, 0}},
              {"type 27", 27, 0x40000000, 0, 0, false, {}},
              {"type 32", 32, 0, 0, 0, false, {}},
              {"type 33", 33, 0x80000000, 0, 0, false, {}},
              {"not a tuning system", 6, 0x40000000, ERR_UNKNOWN, 7, false, {}}};
  constexpr int32_t kEntries = 3;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CapturePrintf cap;
    sysInfo si{};
    si.valid = 1;
    si.system_type = r.system;
    si.wmFormat = r.format;
    si.rampTable = static_cast<rampInfo*>(dm_alloc(kEntries * sizeof(rampInfo)));
    ASSERT_NE(si.rampTable, nullptr);
    std::memset(si.rampTable, 0, kEntries * sizeof(rampInfo));
    si.rampCount = kEntries;
    for (int32_t k = 0; k < kEntries; ++k) {
      si.rampTable[k].slot = 255;
      si.rampTable[k].hdr.reserved180[0] = 7;
    }
    EXPECT_EQ(wm_init_ramp_info(&si), r.result);
    EXPECT_EQ(cap.text(), r.result ? "wm_init_ramp_info: invalid system type\n" : "");
    for (int32_t k = 0; k < kEntries; ++k) {
      EXPECT_EQ(si.rampTable[k].slot, r.result ? 255 : k);
      EXPECT_EQ(si.rampTable[k].hdr.reserved180[0], r.loop_status);
      EXPECT_EQ(si.rampTable[k].hdr.reserved180[1], r.result ? 0 : 1);
    }
    ASSERT_EQ(si.wmRampTable != nullptr, r.own);
    EXPECT_EQ(si.wmRampActive, r.own ? 1 : 0);
    EXPECT_EQ(si.rampCount, kEntries) << "the standard table stays";
    if (r.own) {
      ASSERT_EQ(si.wmRampCount, 2);
      const wmRamp& linear = si.wmRampTable[0];
      EXPECT_EQ(std::vector<double>({double(linear.type), double(linear.loop_status), double(linear.ext_end),
                                     double(linear.n_buckets), linear.range, linear.rate, linear.quad}),
                std::vector<double>({1, 1, 1, 0, 0, 0, 0}));
      const wmRamp& q = si.wmRampTable[1];
      const wmRamp& e = r.quadratic;
      EXPECT_EQ(std::vector<double>({double(q.type), double(q.loop_status), double(q.ext_end), double(q.n_buckets),
                                     q.range, q.rate, q.quad}),
                std::vector<double>({double(e.type), double(e.loop_status), double(e.ext_end), double(e.n_buckets),
                                     e.range, e.rate, e.quad}));
      EXPECT_EQ(wm_find_ramp_index(&si, 1), 0);
      EXPECT_EQ(wm_find_ramp_index(&si, 2), e.type == 2 ? 1 : -1);
      // The standard table selected, no monitor ramp is found; selected back, they are.
      EXPECT_EQ(si_select_mode_table(&si, 1), 0);
      EXPECT_EQ(wm_find_ramp_index(&si, 1), -1);
      EXPECT_EQ(si_select_mode_table(&si, 0), 0);
      EXPECT_EQ(wm_find_ramp_index(&si, 1), 0);
      si.valid = 0;
      EXPECT_EQ(wm_find_ramp_index(&si, 1), -1);
    } else {
      EXPECT_EQ(wm_find_ramp_index(&si, 1), -1);
    }
    rr_free_ramp_table(&si);
    EXPECT_EQ(si.wmRampTable, nullptr);
    EXPECT_EQ(si.wmRampActive, 0);
  }
  EXPECT_EQ(si_select_mode_table(nullptr, 0), 0);
  EXPECT_EQ(wm_find_ramp_index(nullptr, 1), -1);
}

namespace {
int g_abort_calls = 0;
int abort_on_second(void*) { return ++g_abort_calls >= 2; }
}  // namespace

// The laser switched and waited for: at once when it follows, ten reads a second apart and a line
// when it never does, the user's abort ending the wait.
TEST(WaveMonitor, LaserSwitchedAndWaitedFor) {
  struct Case {
    const char* name;
    uint32_t flags;
    int on;
    bool stuck, abort;
    int error;
    size_t reads;
  } cases[] = {{"off to on", 0x1, 1, false, false, 0, 1},
               {"on to off", 0x8001, 0, false, false, 0, 1},
               {"never switches", 0x1, 1, true, false, ERR_WM_LASER_CONTROL_TIMEOUT, 10},
               {"the user stops the wait", 0x1, 1, true, true, ERR_TIDEBASE_ABORTED, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MonitorRig rig;
    rig.board.status_flags = c.flags;
    rig.board.laser_stuck = c.stuck;
    auto saved = tb_check_abort;
    g_abort_calls = 0;
    if (c.abort) tb_check_abort = abort_on_second;
    CapturePrintf log;
    const double t0 = rig.clock.now();
    EXPECT_EQ(wm_set_laser_with_wait(&rig.si.wmLink, c.on), c.error);
    tb_check_abort = saved;
    ASSERT_FALSE(rig.board.commands.empty());
    EXPECT_EQ(rig.board.commands[0], c.on ? "LO=1" : "LO=0");
    EXPECT_EQ(size_t(std::count(rig.board.commands.begin(), rig.board.commands.end(), "LO?")), c.reads);
    EXPECT_NEAR(rig.clock.now() - t0, double(c.reads), 0.05) << "a second before each read";
    EXPECT_EQ((rig.board.status_flags & 0x8000u) != 0, c.stuck ? false : c.on == 1);
    const bool timedOut = c.error == ERR_WM_LASER_CONTROL_TIMEOUT;
    EXPECT_EQ(log.text().find("wm_set_laser_with_wait: timeout waiting for laser to switch ON\n") != std::string::npos,
              timedOut);
  }
  // The laser word as the board answers it; nothing from a board that refuses.
  MonitorRig rig;
  uint32_t word = 7;
  ASSERT_EQ(wm_get_laser_state(&rig.si.wmLink, &word), 0);
  EXPECT_EQ(word, rig.board.status_flags);
  rig.board.nak = 1;
  EXPECT_NE(wm_get_laser_state(&rig.si.wmLink, &word), 0);
  EXPECT_EQ(word, 0u);
}

namespace {

// The cells of a CSV file as Python's csv module reads them.
std::vector<std::vector<std::string>> csv_rows(const std::string& path) {
  const ScriptAnswer a = run_python_cached(std::string(TS_TOOLS_DIR) + "/read_stats_table.py", {script_input(path), "1"});
  EXPECT_TRUE(a.ok()) << a.text();
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(a.out);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    size_t from = 0;
    for (size_t at; (at = line.find('\x1f', from)) != std::string::npos; from = at + 1)
      cells.push_back(line.substr(from, at - from));
    cells.push_back(line.substr(from));
    rows.push_back(cells);
  }
  return rows;
}

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

}  // namespace

// The board calibrated ("SC=", awaited), read and logged: the CSV's header once, then one line a
// calibration, as Python's csv reads them; a basic board's line holds zeros for what it does not
// report; a calibration with low signal shows in the status read after it.
TEST(WaveMonitor, CalibrationStartedAndLogged) {
  TempDir dir;
  setenv("TB_CONFIG_DIR", dir.path().c_str(), 1);
  tb_reset_config_dirs();
  CapturePrintf cap;
  const std::string path = dir / "WaveMonitorCal.csv";
  struct Row {
    uint32_t flags;
    bool low_signal;
    int stable;
    std::vector<std::string> cells;  // after the time stamp
  } rows[] = {
      {0x60008000, false, 1,
       {"1.250000", "0.500000", "2.000000", "0.750000", "100", "65535", "0", "4097", "0.125000", "-1.500000",
        "3.000000", "0.037500", "1"}},
      {0xA000C000, true, 0,
       {"0.000000", "0.000000", "0.000000", "0.000000", "0", "0", "0", "0", "0.000000", "0.000000", "0.000000",
        "0.037500", "0"}},
  };
  std::vector<int64_t> times;
  for (const Row& r : rows) {
    MonitorRig rig;
    SimWaveMonitor& b = rig.board;
    b.status_flags = r.flags;
    b.low_signal = r.low_signal;
    b.cal_age_s = 5000;
    const float gains[4] = {1.25f, 0.5f, 2.0f, 0.75f}, phases[3] = {0.125f, -1.5f, 3.0f};
    const uint16_t offs[4] = {100, 65535, 0, 4097};
    for (int k = 0; k < 4; ++k) b.adc_gain[k] = gains[k], b.adc_offs[k] = offs[k];
    for (int k = 0; k < 3; ++k) b.phs_offs[k] = phases[k];
    b.sys_gain = 0.0375f;
    ASSERT_EQ(wm_start_cal(&rig.si.wmLink), 0) << cap.text();
    EXPECT_EQ(b.calibrations, 1);
    ASSERT_EQ(wm_read_cal_info(&rig.si), 0) << cap.text();
    EXPECT_EQ(rig.si.wmCalibrated, 1);
    EXPECT_EQ((rig.si.wmStatusFlags & 0x80) != 0, r.low_signal);
    EXPECT_EQ(wm_log_cal(&rig.si, r.stable), 0);
    times.push_back(rig.si.wmCalTime);
  }
  const auto cells = csv_rows(path);
  ASSERT_EQ(cells.size(), 3u) << "the header once, then a line each";
  const std::vector<std::string> header = {"Timestamp",  "ADC Gain A",  "ADC Gain B",  "ADC Gain C",  "ADC Gain D",
                                           "ADC Offs A", "ADC Offs B",  "ADC Offs C",  "ADC Offs D",  "Phs Offs 01",
                                           "Phs Offs 12", "Phs Offs 23", "System Gain", "Laser Stable"};
  ASSERT_EQ(cells[0].size(), header.size());
  for (size_t k = 0; k < header.size(); ++k) EXPECT_EQ(trimmed(cells[0][k]), header[k]);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(cells[i + 1].size(), 14u);
    char when[32];
    const std::time_t t = std::time_t(times[i]);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", std::localtime(&t));
    EXPECT_EQ(cells[i + 1][0], when);
    for (size_t k = 0; k < 13; ++k) EXPECT_EQ(trimmed(cells[i + 1][k + 1]), rows[i].cells[k]) << k;
    EXPECT_EQ(cells[i + 1][1].size(), 12u) << "columns 12 wide";
    EXPECT_EQ(cells[i + 1][13].size(), 13u);
  }
  // Without a configuration directory nothing is written.
  unsetenv("TB_CONFIG_DIR");
  tb_reset_config_dirs();
}

// The sensor readings by reply format: four channels from an extended board, channel A alone
// from a basic one, the format asked of the board when the word names none (and nothing read
// when it names none either); the channels that hold data.
TEST(WaveMonitor, SensorsByReplyFormat) {
  CapturePrintf cap;
  struct Row {
    const char* name;
    uint32_t board_flags, format;
    std::vector<std::string> commands;
    int32_t count;
    std::vector<std::array<int32_t, 4>> items;
    int8_t used[4];
    int16_t n_used;
  } rows[] = {
      {"extended", 0x40008001, 0x40000000, {"RI?"}, 3, {{1, 0, 3, 0}, {0, 0, 7, 0}, {65535, 0, 0, 0}}, {1, 0, 1, 0}, 2},
      {"basic", 0x80008001, 0x80000000, {"RI?"}, 3, {{1, 0, 0, 0}, {0, 0, 0, 0}, {65535, 0, 0, 0}}, {1, 0, 0, 0}, 1},
      {"asked, extended", 0x40008001, 0, {"MS?", "RI?"}, 3, {{1, 0, 3, 0}, {0, 0, 7, 0}, {65535, 0, 0, 0}}, {1, 0, 1, 0}, 2},
      {"asked, none named", 0x00008001, 0, {"MS?"}, -1, {}, {0, 0, 0, 0}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    MonitorRig rig;
    rig.board.status_flags = r.board_flags;
    rig.board.sensors = {{1, 0, 3, 0}, {0, 0, 7, 0}, {65535, 0, 0, 0}};
    ary8 s;
    dm_init_ary8(&s);
    int32_t count = -1;
    ASSERT_EQ(wm_read_sensors(&rig.si.wmLink, r.format, &count, &s), 0) << cap.text();
    EXPECT_EQ(rig.board.commands, r.commands);
    EXPECT_EQ(count, r.count);
    ASSERT_EQ(s.count, int32_t(r.items.size()));
    for (size_t i = 0; i < r.items.size(); ++i)
      for (int k = 0; k < 4; ++k) EXPECT_EQ(wm_sensor_value(s.items[i], k), r.items[i][size_t(k)]) << i << k;
    int8_t used[4] = {-1, -1, -1, -1};
    int16_t n = -1;
    ASSERT_EQ(wm_sensor_channels_used(&s, &used[0], &used[1], &used[2], &used[3], &n), 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(used[k], r.used[k]) << k;
    EXPECT_EQ(n, r.n_used);
    // No readings: the array emptied.
    rig.board.sensors.clear();
    if (r.count >= 0) {
      ASSERT_EQ(wm_read_sensors(&rig.si.wmLink, r.board_flags, &count, &s), 0);
      EXPECT_EQ(count, 0);
      EXPECT_EQ(s.count, 0);
    }
    dm_free_ary8(&s);
  }
}

namespace {

// The bytes of each command a pyserial peer received, one line of hex each.
std::vector<std::string> peer_commands(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string hex; std::getline(in, hex);) {
    std::string bytes;
    for (size_t k = 0; k + 1 < hex.size(); k += 2) bytes += char(std::stoi(hex.substr(k, 2), nullptr, 16));
    out.push_back(bytes);
  }
  return out;
}

}  // namespace

// The commands against an outside peer: pyserial plays the board from the link's description
// (its own struct layouts), in each reply format. Every command's bytes as the peer received
// them, and the fields decoded from its answers.
TEST(WaveMonitor, ProtocolAgainstAPyserialPeer) {
  if (std::system("/usr/bin/python3 -c 'import serial' 2>/dev/null") != 0)
    GTEST_SKIP() << "pyserial is not installed (python3-serial); the outside peer is skipped";
  for (uint32_t flags : {0x60004001u, 0xA0004001u}) {
    const bool extended = flags & 0x40000000u;
    SCOPED_TRACE(extended ? "extended" : "basic");
    TempDir dir;
    const std::string log = dir / "commands.txt";
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    ASSERT_EQ(sio_configure(master, "115200,8,0,1"), 0);
    ASSERT_EQ(sio_set_timeout(master, 2), 0);  // the link's standing read time-out
    const std::string cmd = std::string("/usr/bin/python3 ") + TS_SOURCE_DIR + "/tests/instrument/wm_peer.py " + name +
                            " " + log + " " + std::to_string(flags) + " &";
    // No echo of the commands while the peer is not yet in.
    termios raw{};
    ASSERT_EQ(tcgetattr(slave, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    CapturePrintf cap;
    // The peer says it is listening with an ACK of its own.
    char_ary hello;
    dm_init_char_ary(&hello);
    ASSERT_EQ(wm_comm_read(&master, &hello, 0, 0, WM_RESP_ACK, 20), 0) << cap.text();
    dm_free_char_ary(&hello);
    sysInfo si{};
    si.valid = 1;
    si.system_type = 19;
    si.wmLink = master;
    int32_t* link = &si.wmLink;
    ASSERT_EQ(wm_set_cl(link, 0.0000125), 0) << cap.text();
    ASSERT_EQ(wm_set_ss(link, 0.0375f), 0);
    ASSERT_EQ(wm_read_cal_info(&si), 0) << cap.text();
    EXPECT_EQ(si.wmReading1, 1.5f);
    EXPECT_EQ(si.wmReading2, -2.25f);
    EXPECT_EQ(si.wmCalAgeS, 3600u);
    EXPECT_EQ(si.wmPoweredS, 86400u);
    EXPECT_EQ(si.wmMonRangeMax, 19000e6);
    EXPECT_EQ(si.wmMonRateMin, 125e6);
    EXPECT_EQ(si.wmMonRateMax, 4750e6);
    EXPECT_EQ(si.wmSysGain, 0.0375f);
    EXPECT_EQ(si.wmAdcGain[1], extended ? 0.5f : 0.0f);
    EXPECT_EQ(si.wmAdcOffs[1], extended ? 65535 : 0);
    EXPECT_EQ(si.wmPhsOffs[1], extended ? -1.5 : 0.0);
    float value = 0;
    int32_t n = 0;
    ASSERT_EQ(wm_set_ramp_range(link, 19000, 160, &value, &n), 0);
    EXPECT_EQ(value, 19000.0f);
    EXPECT_EQ(n, 160);
    ASSERT_EQ(wm_set_quad_ramp(link, 80, 4000, 1171), 0);
    ASSERT_EQ(wm_set_ramp_start(link, 1), 0);
    int8_t idle = -1, finished = -1;
    ASSERT_EQ(wm_ramp_status_request(link), 0);
    ASSERT_EQ(wm_ramp_status_read(link, &idle, &finished), 0);
    EXPECT_EQ(idle, 1);
    EXPECT_EQ(finished, 1);
    int32_t count = 0, header = 0;
    int_ary sync;
    dm_init_int_ary(&sync);
    dbl_ary phase, intensity;
    dm_init_dbl_ary(&phase);
    dm_init_dbl_ary(&intensity);
    ASSERT_EQ(wm_read_bucket_data(link, &count, &header, &sync, &phase, &intensity), 0) << cap.text();
    EXPECT_EQ(header, 9);
    ASSERT_EQ(count, 2) << "the records from the start index 2 on";
    EXPECT_EQ(sync.items[0], 2000);
    EXPECT_EQ(phase.items[1], -1.5);
    EXPECT_EQ(intensity.items[1], 2003);
    int32_t fg = -1;
    ASSERT_EQ(wm_get_fg_start_index(link, &fg), 0);
    EXPECT_EQ(fg, 1);
    ary8 sensors;
    dm_init_ary8(&sensors);
    ASSERT_EQ(wm_read_sensors(link, si.wmFormat, &count, &sensors), 0) << cap.text();
    ASSERT_EQ(count, 2);
    EXPECT_EQ(wm_sensor_value(sensors.items[0], 0), 1);
    EXPECT_EQ(wm_sensor_value(sensors.items[0], 3), extended ? 4 : 0);
    EXPECT_EQ(wm_sensor_value(sensors.items[1], 2), extended ? 7 : 0);
    ASSERT_EQ(wm_start_cal(link), 0);
    ASSERT_EQ(wm_set_laser(link, 1), 0);
    uint32_t word = 0;
    ASSERT_EQ(wm_get_laser_state(link, &word), 0);
    EXPECT_EQ(word, flags | 0x8000u);
    ASSERT_EQ(wm_ramp_abort(link), 0);
    ASSERT_EQ(wm_command_ack(link, "QU="), 0);
    const std::vector<std::string> expected = {"CL=125\r", "SS=0.037500\r", "MS?\r", "CC?\r", "RR=19000,160\r",
                                               "QR=80,4000,1171\r", "RS=1\r", "RS?\r", "BS?\r", "RT?\r", "BS?\r",
                                               "RI?\r", "SC=\r", "LO=1\r", "LO?\r", "RA=\r", "QU=\r"};
    EXPECT_EQ(peer_commands(log), expected);
    EXPECT_EQ(cap.text(), "");
    dm_free_int_ary(&sync);
    dm_free_dbl_ary(&phase);
    dm_free_dbl_ary(&intensity);
    dm_free_ary8(&sensors);
    close(slave);
    close(master);
  }
}

// The link's four answer kinds over a pseudo-terminal: the bytes kept, the lengths L, N x E + L + 5,
// the closing ACK or NAK, and the details a refusal logs.
TEST(WaveMonitor, AnswerKindsOverAPty) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios raw{};
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
  ASSERT_EQ(sio_configure(master, "115200,8,0,1"), 0);
  ASSERT_EQ(sio_set_timeout(master, 2), 0);
  struct Row {
    const char* name;
    std::string bytes;
    int kind, len, item;
    int result;
    int stored;          // bytes in the answer array on success
    const char* detail;  // logged on failure
  };
  const std::string ack = "\x06", nak = "\x15";
  const Row rows[] = {
      {"ACK", ack, WM_RESP_ACK, 0, 0, 0, 1, nullptr},
      {"NAK", nak, WM_RESP_ACK, 0, 0, ERR_WM_NAK, 0, ": WM_RESP_ACK: received NAK\n"},
      {"another byte", "A", WM_RESP_ACK, 0, 0, ERR_WM_READ, 0,
       ": WM_RESP_ACK: invalid response 0x41, expected ACK or NAK\n"},
      {"read of no bytes", "A", WM_RESP_READ, 0, 0, ERR_WM_READ, 0, ": WM_RESP_READ: invalid respLen = 0\n"},
      {"read of one byte", "A", WM_RESP_READ, 1, 0, 0, 2, nullptr},
      {"read and ACK of no bytes", "A", WM_RESP_READ_ACK, 0, 0, ERR_WM_READ, 0,
       ": WM_RESP_READ_ACK: invalid respLen = 0\n"},
      {"read of four and ACK", std::string("\x01\x02\x03\x04", 4) + ack, WM_RESP_READ_ACK, 4, 0, 0, 5, nullptr},
      {"read of four and NAK", std::string("\x01\x02\x03\x04", 4) + nak, WM_RESP_READ_ACK, 4, 0, ERR_WM_NAK, 0,
       ": WM_RESP_READ_ACK: received NAK\n"},
      {"count 0", std::string("\0\0\0\0\x09\x09", 6) + ack, WM_RESP_SIZE_READ_ACK, 2, 8, 0, 7, nullptr},
      {"count 2 of 3", std::string("\x02\0\0\0", 4) + "abcdefg" + ack, WM_RESP_SIZE_READ_ACK, 1, 3, 0, 12, nullptr},
      {"count 1 and NAK", std::string("\x01\0\0\0", 4) + "ab" + nak, WM_RESP_SIZE_READ_ACK, 1, 1, ERR_WM_NAK, 0,
       ": WM_RESP_SIZE_READ_ACK: received NAK\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_EQ(write(slave, r.bytes.data(), r.bytes.size()), ssize_t(r.bytes.size()));
    CapturePrintf cap;
    char_ary answer;
    dm_init_char_ary(&answer);
    EXPECT_EQ(wm_comm_read(&master, &answer, r.len, r.item, r.kind, 0), r.result) << cap.text();
    if (r.result == 0) {
      ASSERT_EQ(answer.count, r.stored);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(answer.items), r.bytes.size()), r.bytes);
    } else {
      EXPECT_NE(cap.text().find(r.detail), std::string::npos) << cap.text();
    }
    dm_free_char_ary(&answer);
    tcflush(master, TCIFLUSH);
    int32_t standing = 0;
    ASSERT_EQ(sio_get_timeout(master, &standing), 0);
    EXPECT_EQ(standing, 2) << "the standing time-out back in force";
  }
  close(slave);
  close(master);
}

// The board's faults on one command each (the status read): the error, and the link serving the
// next command once the fault is gone.
TEST(WaveMonitor, KnobsGiveTheLinksErrors) {
  struct Row {
    const char* name;
    void (*knob)(SimWaveMonitor&);
    int result;
    const char* detail;
  } rows[] = {
      {"a NAK", [](SimWaveMonitor& b) { b.nak = 1; }, ERR_WM_READ, "reading response char 2 of 37"},
      {"silence", [](SimWaveMonitor& b) { b.silent = true; }, ERR_WM_TIMEOUT, "wm_comm_read: ERR_WM_TIMEOUT\n"},
      {"a short reply", [](SimWaveMonitor& b) { b.short_reply = 1; }, ERR_WM_READ, "reading response char 37 of 37"},
      {"a reply two bytes short", [](SimWaveMonitor& b) { b.short_reply = 2; }, ERR_WM_READ,
       "reading response char 36 of 37"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CapturePrintf cap;
    MonitorRig rig;
    r.knob(rig.board);
    wmStatus st{};
    st.flags = 7;
    EXPECT_EQ(wm_get_status(&rig.si.wmLink, &st), r.result);
    EXPECT_EQ(st.flags, 0u) << "the record zeroed";
    EXPECT_NE(cap.text().find(r.detail), std::string::npos) << cap.text();
    rig.board.silent = false;
    ASSERT_EQ(wm_flush_inp(&rig.si.wmLink), 0);
    EXPECT_EQ(wm_get_status(&rig.si.wmLink, &st), 0) << cap.text();
    EXPECT_EQ(st.flags, rig.board.status_flags);
  }
}

// A laser with a warm-up: stable only warmup_s seconds of the board's clock after it was switched
// on, its powered time counting from then; switched off and on again it warms up anew.
TEST(WaveMonitor, TheLaserIsStableOnlyAfterItsWarmUp) {
  MonitorRig rig;
  rig.board.status_flags = 0x1;  // calibrated, laser off
  rig.board.warmup_s = 600;
  ASSERT_EQ(wm_set_laser_with_wait(&rig.si.wmLink, 1), 0);
  ASSERT_EQ(wm_read_cal_info(&rig.si), 0);
  EXPECT_EQ(rig.si.wmStatusFlags & WM_STATUS_LASER_STABLE, 0u);
  EXPECT_LE(rig.si.wmPoweredS, 2u);
  rig.clock.advance(300);
  ASSERT_EQ(wm_read_cal_info(&rig.si), 0);
  EXPECT_EQ(rig.si.wmStatusFlags & WM_STATUS_LASER_STABLE, 0u) << rig.si.wmPoweredS;
  EXPECT_GE(rig.si.wmPoweredS, 300u);
  rig.clock.advance(300);
  ASSERT_EQ(wm_read_cal_info(&rig.si), 0);
  EXPECT_NE(rig.si.wmStatusFlags & WM_STATUS_LASER_STABLE, 0u);
  EXPECT_GE(rig.si.wmPoweredS, 600u);
  ASSERT_EQ(wm_set_laser_with_wait(&rig.si.wmLink, 0), 0);
  ASSERT_EQ(wm_set_laser_with_wait(&rig.si.wmLink, 1), 0);
  ASSERT_EQ(wm_read_cal_info(&rig.si), 0);
  EXPECT_EQ(rig.si.wmStatusFlags & WM_STATUS_LASER_STABLE, 0u) << "warming up again";
}

}  // namespace wave_monitor_test
