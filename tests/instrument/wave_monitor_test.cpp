// The wave monitor's link and its tuned wavelength against a simulated board on a pseudo terminal:
// the wavelength the laser reached at mid-ramp from the board's known tuning (its optical
// frequency stepping a fixed amount a bucket), and the link's answers and failures.
#include "instrument/wave_monitor/wave_monitor.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "instrument/board_link.h"
#include "instrument/wave_monitor/wm_comm.h"
#include "sim/sim_wave_monitor.h"
#include "support/capture_printf.h"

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
    if (c.record) EXPECT_EQ(out, c.x > 0 && c.x < DBL_MAX ? DBL_MAX : 1.0);
  }
  EXPECT_EQ(wm_calc_tuned_value(&si, 600e-9, &four, nullptr), ERR_INVALID_PARAM);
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
