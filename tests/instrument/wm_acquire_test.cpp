// The bucket acquisition of a wave-monitor system against the simulated monitor on its serial
// port and the simulated camera: what the board is sent for a linear and a chirp ramp, the buckets
// the world rendered from the ramp's first one on, the monitor phases read back against the
// reference cavity's formula, averaging, the mask, a single frame, and the refusals with live
// video as found and the frames record released.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/instrument_types.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "instrument/frame_grabber.h"
#include "instrument/light_level_control.h"
#include "instrument/phase_acquisition/ext_ramp_grab.h"
#include "instrument/phase_acquisition/wm_acquire.h"
#include "instrument/ramps/wm_ramp_table.h"
#include "instrument/wave_monitor/wave_monitor.h"
#include "instrument/wave_monitor/wm_comm.h"
#include "instrument/wave_monitor/wm_ramp.h"
#include "phase/chirp_cls.h"
#include "phase_rig.h"
#include "sim/sim_wave_monitor.h"
#include "support/capture_printf.h"

namespace wm_acquire_test {

namespace {

constexpr double kC = 299792458.0;

// The simulated camera hands out frames as fast as it draws them; a real one takes a frame period
// each, time enough for the monitor to answer a ramp-status query. Each look waits for the reply
// as that period would.
const WaveMonitorOps* g_board = nullptr;
int paced_bytes_available(sysInfo* si, int32_t* n) {
  if (int e = g_board->bytes_available(si, n); e || *n > 0) return e;
  pollfd p{si->wmLink, POLLIN, 0};
  (void)poll(&p, 1, 2000);
  return g_board->bytes_available(si, n);
}

// The "running" answers after which the grab sees the ramp's end at its first check from the last
// bucket on.
int32_t polls_until_end(int32_t requested, int32_t first) { return SimWaveMonitor::polls_until_end(requested, first); }

acParms request(int32_t n_buckets, int8_t chirp, int16_t avg, double range) {
  acParms p{};
  p.n_buckets = n_buckets;
  p.chirp = chirp;
  p.avg_count = avg;
  p.tune_range = range;
  return p;
}

struct MonitorRig {
  CapturePrintf cap;
  PhaseRig rig;
  sysInfo* si = rig.si;
  SimWaveMonitor board;
  std::unique_ptr<SimBoardPort> port;
  WaveMonitorOps paced;
  MonitorRig() {
    EXPECT_EQ(rig.result, 0) << cap.text();
    EXPECT_EQ(rig.use_mode(0), 0);
    rig.world.step = 0.37;  // every frame differs from the others
    board.world = &rig.world;
    board.opd = 0.635;
    board.lead = 3;       // the table's records before the first acquisition bucket
    board.fg_offset = 2;  // the grab's frame at which the ramp began
    board.status_flags |= WM_STATUS_EXTENDED;
    port = std::make_unique<SimBoardPort>(&board, nullptr);
    g_board = ac_wm_ops();
    paced = *g_board;
    paced.bytes_available = &paced_bytes_available;
    ac_wm_set_ops(&paced);
    si->wmLink = -1;
    EXPECT_EQ(wm_comm_open_fd(&si->wmLink, port->slave_path().c_str()), 0);
    si->system_type = kSystemKvl;
    si->wmMonOpd = board.opd;
    si->wmTuneRange[0] = 150e9, si->wmTuneRange[1] = 0, si->wmTuneRate[0] = 1e12, si->wmTuneRate[1] = 0;
    EXPECT_EQ(wm_read_cal_info(si), 0) << cap.text();
    EXPECT_EQ(wm_build_ramp_table(si), 0);
  }
  ~MonitorRig() {
    (void)wm_comm_close(&si->wmLink);
    wm_free_ramp_table(si);
    ac_wm_set_ops(nullptr);
  }
  // Whether bucket j holds the world's grab frame `frame` over the stored window.
  bool holds(const uint16_t* b, const windowInfo& st, int64_t frame, int bits) const {
    std::vector<uint16_t> px(size_t(st.width) * st.height);
    SimWorld f = rig.world;
    f.bits = bits;
    f.render(frame, si->acqWidth, si->acqHeight, st.x, st.y, st.width, st.height, px.data(), st.width);
    return std::equal(px.begin(), px.end(), b);
  }
  // Frames of one level everywhere (no fringes, no noise) at 30 frames/s, with the light control
  // over the full 12-bit count range.
  void flat_frames() {
    si->camera_rate = 30;
    si->llc[0].rangeLow = 0;
    si->llc[0].rangeHigh = 4095;
    rig.world.b = 0;
    rig.world.noise = 0;
    rig.world.pedestal_pattern = 0;
  }
  // The board answers on its port's thread, under the port's lock: the test sets its knobs and
  // looks at what it received under the same lock.
  template <class F>
  auto on_board(F&& f) {
    std::lock_guard<std::mutex> g(port->lock());
    return f(board);
  }
  std::vector<std::string> commands() {
    return on_board([](SimWaveMonitor& b) { return b.commands; });
  }
  bool sent(const std::string& c) {
    const std::vector<std::string> all = commands();
    return std::find(all.begin(), all.end(), c) != all.end();
  }
  bool ramp_sent() {
    const std::vector<std::string> all = commands();
    return std::any_of(all.begin(), all.end(), [](const std::string& c) {
      return c.rfind("RS=", 0) == 0 || c.rfind("QR=", 0) == 0 || c.rfind("RR=", 0) == 0;
    });
  }
};

}  // namespace

TEST(WaveMonitorAcquire, RampsBucketsAndMonitorPhases) {
  MonitorRig m;
  sysInfo* si = m.si;
  const windowInfo win{40, 20, 32, 8};
  mask mk;
  dm_init_mask(&mk);
  mk.window = windowInfo{0, 0, int16_t(si->acqWidth), int16_t(si->acqHeight)};
  mk.bits = 1;
  ASSERT_EQ(dm_alloc_mask(&mk), 0);
  for (int y = 0; y < mk.window.height; ++y)
    for (int x = 0; x < mk.window.width; ++x) *mt_mask_elem(&mk, int16_t(x), int16_t(y)) = x < 56 ? 1 : 0;
  struct Row {
    const char* name;
    int32_t n_buckets;
    int8_t chirp;
    int16_t avg;
    bool masked, live;
    double range, rate_limit, camera_rate;
    int32_t buckets;  // grabbed, and the fitted bucket count of a linear ramp
    std::vector<std::string> commands;
  } rows[] = {
      {"linear", 40, 0, 0, false, true, 20e9, 1e12, 30, 40, {"RR=20000,40", "RS=1"}},
      // 19 GHz at 4.75 GHz/s takes 4 s: 160 frames at 40 frames/s.
      {"linear, too fast for 80 buckets", 80, 0, 0, false, false, 19e9, 4.75e9, 40, 160, {"RR=19000,160", "RS=1"}},
      // The extended board's chirp: 80 buckets over 80/30 s, (19000 - T 4000) / T^2 = 1171.875.
      {"chirp asked for 100", 100, 1, 0, false, false, 0, 1e12, 30, 80, {"QR=80,4000,1171"}},
      {"averaged", 40, 0, 1, false, false, 20e9, 1e12, 30, 40, {"RR=20000,40", "RS=1"}},
      {"masked", 40, 0, 0, true, false, 20e9, 1e12, 30, 40, {"RR=20000,40", "RS=1"}},
      {"single frame", 1, 0, 0, false, true, 20e9, 1e12, 30, 1, {}},
      {"two buckets, the fewest of a ramp", 2, 0, 0, false, false, 20e9, 1e12, 30, 2, {"RR=20000,2", "RS=1"}},
      // The board takes whole megahertz: a fraction is dropped, never rounded up.
      {"a range with a fraction of a megahertz", 40, 0, 0, false, false, 20000.6e6, 1e12, 30, 40, {"RR=20000,40"}},
      {"the board's whole range", 40, 0, 0, false, false, 150e9, 1e12, 30, 40, {"RR=150000,40", "RS=1"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    si->camera_rate = r.camera_rate;
    si->wmTuneRate[0] = r.rate_limit;
    const bool ramp = r.n_buckets > 1;
    m.on_board([&](SimWaveMonitor& b) {
      b.commands.clear();
      b.buckets = r.buckets;
      b.step_hz = ramp ? 19e9 / r.buckets : 0;
      b.ramp_polls = polls_until_end(r.buckets, b.fg_offset);
    });
    if (r.live) {
      ASSERT_EQ(fg_set_live(si, 1), 0);
    }
    acParms p = request(r.n_buckets, r.chirp, r.avg, r.range);
    p.mask = r.masked ? &mk : nullptr;
    p.ramp_mux = int16_t(r.avg ? 0 : 1);
    fbmat fb;
    dm_init_fbmat(&fb);
    acmat frames;
    dm_init_ac(&frames);
    ASSERT_EQ(ac_wm_acquire(si, &p, &win, &fb, &frames), 0) << m.cap.text();
    EXPECT_EQ(si->acqRunning, r.live ? 1 : 0);
    if (r.live) {
      ASSERT_EQ(fg_set_live(si, 0), 0);
    }
    for (const std::string& c : r.commands) {
      EXPECT_TRUE(m.sent(c)) << c;
    }
    EXPECT_EQ(m.ramp_sent(), ramp);
    EXPECT_EQ(m.cap.text().find("done early"), std::string::npos) << m.cap.text();
    if (!r.chirp && ramp) {
      EXPECT_EQ(p.tune_buckets, r.buckets);
      EXPECT_EQ(p.tune_range, r.range);
    }
    EXPECT_EQ(p.n_buckets, r.n_buckets);
    EXPECT_EQ(si->rampMux, r.avg ? 0 : 1) << "the record's ramp multiplexer kept";
    // The buckets are the world's frames from the one the ramp began at (none for a single frame).
    const int64_t first = ramp ? m.board.fg_offset : 0;
    const size_t plane = size_t(win.width) * win.height;
    std::vector<const uint16_t*> b;
    if (r.avg) {
      EXPECT_EQ(fb.blocks, nullptr) << "the given queue released";
      ASSERT_EQ(frames.n_frames, r.buckets);
      for (int j = 0; j < r.buckets; ++j) b.push_back(frames.matrix + j * plane);
    } else {
      EXPECT_EQ(frames.matrix, nullptr) << "the given frames released";
      ASSERT_EQ(fb.n_buckets, r.buckets);
      for (int j = 0; j < r.buckets; ++j) b.push_back(static_cast<const uint16_t*>(fb.blocks[j]));
    }
    for (int j = r.masked ? 1 : 0; j < r.buckets; ++j) {
      EXPECT_TRUE(m.holds(b[j], win, first + j, 12)) << j;
    }
    if (r.masked) {
      // Outside the mask the first bucket is saturated; inside and in the other buckets the
      // world's values stay.
      std::vector<uint16_t> world(plane);
      SimWorld f = m.rig.world;
      f.bits = 12;
      f.render(first, si->acqWidth, si->acqHeight, win.x, win.y, win.width, win.height, world.data(), win.width);
      for (int y = 0; y < win.height; ++y)
        for (int x = 0; x < win.width; ++x) {
          const size_t i = size_t(y) * win.width + x;
          EXPECT_EQ(b[0][i], win.x + x < 56 ? world[i] : 4095) << x << "," << y;
        }
    }
    if (ramp) {
      // The monitor's phases from the first bucket on: -2 pi L_mon (nu - nu0) / c of the
      // reference cavity, nu stepping by the board's tuning a bucket.
      int32_t count = 0;
      dbl_ary phase;
      dm_init_dbl_ary(&phase);
      ASSERT_EQ(wm_read_bucket_data(&si->wmLink, &count, nullptr, nullptr, &phase, nullptr), 0) << m.cap.text();
      ASSERT_EQ(count, r.buckets);
      for (int j = 0; j < count; ++j) {
        const double expected = -2 * std::numbers::pi * 0.635 * j * m.board.step_hz / kC;
        EXPECT_NEAR(phase.items[j], expected, 1e-6 * (1 + std::fabs(expected))) << j;
      }
      dm_free_dbl_ary(&phase);
    }
    EXPECT_EQ(si->rampIndex, ramp ? wm_find_ramp_index(si, r.chirp ? 2 : 1) : -1);
    dm_free_fbmat(&fb);
    dm_free_ac(&frames);
  }
  dm_free_mask(&mk);
}

// Refusals: nothing sent to the board, the ramp index as it was where the ramp step refused, live
// video running again, the given frames record released.
TEST(WaveMonitorAcquire, Refusals) {
  MonitorRig m;
  sysInfo* si = m.si;
  si->camera_rate = 30;
  const windowInfo outside{600, 0, 64, 8};
  struct Row {
    const char* name;
    int32_t n_buckets;
    int8_t chirp;
    int16_t avg;
    bool give_fb;
    const windowInfo* window;
    double range, camera_rate;
    int result;
    const char* line;
  } rows[] = {
      {"chirp and one bucket", 1, 1, 0, true, nullptr, 0, 30, ERR_INVALID_PARAM, "ac_acquire: chirp and n_buckets==1\n"},
      {"no buckets", 0, 0, 0, true, nullptr, 0, 30, ERR_INVALID_PARAM, "ac_acquire: invalid n_buckets 0\n"},
      {"negative averaging", 40, 0, -1, true, nullptr, 20e9, 30, ERR_PARAM_OUT_OF_RANGE, "ac_acquire: avg_count = -1\n"},
      {"no queue to fill", 40, 0, 0, false, nullptr, 20e9, 30, ERR_INVALID_PARAM, nullptr},
      {"range beyond the board's", 40, 0, 0, true, nullptr, 151e9, 30, ERR_WM_TUNE_RANGE_TOO_LARGE, nullptr},
      // Within the fitting's tolerance, but more than the board may be sent.
      {"range a hair over the board's", 40, 0, 0, true, nullptr, 150e9 + 0.0005, 30, ERR_WM_TUNE_RANGE_TOO_LARGE, nullptr},
      {"chirp at no frame rate", 40, 1, 0, true, nullptr, 0, 0, ERR_INVALID_PARAM, nullptr},
      {"window outside the camera's", 1, 0, 0, true, &outside, 0, 30, ERR_IMPROPER_WINDOW, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    m.on_board([](SimWaveMonitor& b) { b.commands.clear(); });
    m.cap.clear();
    si->camera_rate = r.camera_rate;
    si->rampIndex = 5;
    ASSERT_EQ(fg_set_live(si, 1), 0);
    acParms p = request(r.n_buckets, r.chirp, r.avg, r.range);
    fbmat fb;
    dm_init_fbmat(&fb);
    acmat frames;
    dm_init_ac(&frames);
    ASSERT_EQ(dm_resize_ac(&frames, &outside, 2, 0), 0);
    EXPECT_EQ(ac_wm_acquire(si, &p, r.window, r.give_fb ? &fb : nullptr, &frames), r.result) << m.cap.text();
    EXPECT_EQ(frames.matrix, nullptr);
    EXPECT_EQ(si->acqRunning, 1);
    EXPECT_FALSE(m.ramp_sent());
    if (r.n_buckets > 1) {
      EXPECT_EQ(si->rampIndex, 5);
    }
    if (r.line) {
      EXPECT_NE(m.cap.text().find(r.line), std::string::npos) << m.cap.text();
    }
    ASSERT_EQ(fg_set_live(si, 0), 0);
    dm_free_fbmat(&fb);
  }
  // A window may be the camera's whole picture but no pixel more; the queue's window must lie in
  // the mask's, the mask's edge included.
  const windowInfo full{0, 0, int16_t(si->acqWidth), int16_t(si->acqHeight)};
  const windowInfo wider{0, 0, int16_t(si->acqWidth + 1), int16_t(si->acqHeight)};
  const windowInfo part{40, 20, 32, 8};
  mask mk;
  dm_init_mask(&mk);
  mk.bits = 1;
  const struct {
    const char* name;
    const windowInfo* window;
    windowInfo masked;  // the mask's window; empty: no mask
    int result;
  } windows[] = {
      {"the whole picture", &full, {}, 0},
      {"a pixel wider", &wider, {}, ERR_IMPROPER_WINDOW},
      {"the mask's own window", &part, part, 0},
      {"a mask a pixel short", &part, {40, 20, 31, 8}, ERR_IMPROPER_WINDOW},
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(w.name);
    acParms p = request(1, 0, 0, 0);
    if (w.masked.width > 0) {
      dm_free_mask(&mk);
      dm_init_mask(&mk);
      mk.window = w.masked;
      mk.bits = 1;
      ASSERT_EQ(dm_alloc_mask(&mk), 0);
      p.mask = &mk;
    }
    fbmat fb;
    dm_init_fbmat(&fb);
    EXPECT_EQ(ac_wm_acquire(si, &p, w.window, &fb, nullptr), w.result) << m.cap.text();
    dm_free_fbmat(&fb);
  }
  dm_free_mask(&mk);
  {
    // The range sent may exceed neither the tuning limit nor the monitor's own range, whichever
    // is the lower (a hair over it passes the fitting's tolerance but is not sent).
    const struct {
      const char* name;
      double tune_max, monitor_max;
    } limits[] = {{"the monitor's range the lower", 150e9, 100e9}, {"the tuning limit the lower", 100e9, 150e9}};
    const double tune_max = si->wmTuneRange[0], monitor_max = si->wmMonRangeMax;
    for (const auto& l : limits) {
      SCOPED_TRACE(l.name);
      si->wmTuneRange[0] = l.tune_max;
      si->wmMonRangeMax = l.monitor_max;
      m.on_board([](SimWaveMonitor& b) { b.commands.clear(); });
      si->rampIndex = 5;
      acParms p = request(40, 0, 0, 100e9 + 0.0005);
      fbmat fb;
      dm_init_fbmat(&fb);
      EXPECT_EQ(ac_wm_acquire(si, &p, nullptr, &fb, nullptr), ERR_WM_TUNE_RANGE_TOO_LARGE) << m.cap.text();
      EXPECT_EQ(si->rampIndex, 5);
      EXPECT_FALSE(m.ramp_sent());
      dm_free_fbmat(&fb);
    }
    si->wmTuneRange[0] = tune_max;
    si->wmMonRangeMax = monitor_max;
  }
  {
    // The standard ramp table selected: no wave-monitor ramp to find.
    SCOPED_TRACE("the wave-monitor table not selected");
    ASSERT_EQ(si_select_mode_table(si, 1), 0);
    m.on_board([](SimWaveMonitor& b) { b.commands.clear(); });
    m.cap.clear();
    si->rampIndex = 5;
    acParms p = request(40, 0, 0, 20e9);
    fbmat fb;
    dm_init_fbmat(&fb);
    EXPECT_EQ(ac_wm_acquire(si, &p, nullptr, &fb, nullptr), ERR_INVALID_RAMP_INDEX);
    EXPECT_NE(m.cap.text().find("ac_acquire: wm ramp index invalid\n"), std::string::npos) << m.cap.text();
    EXPECT_EQ(si->rampIndex, 5);
    EXPECT_FALSE(m.ramp_sent());
    dm_free_fbmat(&fb);
    ASSERT_EQ(si_select_mode_table(si, 0), 0);
  }
  si->valid = 0;
  acParms p{};
  p.n_buckets = 1;
  fbmat fb;
  dm_init_fbmat(&fb);
  EXPECT_EQ(ac_wm_acquire(si, &p, nullptr, &fb, nullptr), ERR_SYS_INFO_NOT_AVAIL);
  si->valid = 1;
}

// The linear ramp set up without a record fits the table entry's own count and range (19 GHz at
// 4.75 GHz/s takes 4 s: 160 frames at 40 frames/s) and, without the send flag, tells the board
// nothing.
TEST(WaveMonitorAcquire, LinearRampSetUpFromTheTable) {
  MonitorRig m;
  sysInfo* si = m.si;
  si->camera_rate = 40;
  si->wmTuneRate[0] = 4.75e9;
  const int32_t linear = wm_find_ramp_index(si, 1);
  ASSERT_GE(linear, 0);
  wmRamp& e = si->wmRampTable[linear];
  e.n_buckets = 80;
  e.range = 19e9;
  m.on_board([](SimWaveMonitor& b) { b.commands.clear(); });
  ASSERT_EQ(ac_wm_setup_ramp(si, nullptr, 1, 0), 0) << m.cap.text();
  EXPECT_EQ(e.n_buckets, 160);
  EXPECT_EQ(e.range, 19e9);
  EXPECT_EQ(si->rampIndex, linear);
  EXPECT_TRUE(m.commands().empty());
}

// A single frame with the software light control: the light is first set to the record's level,
// then the static gain control aims at (1 - target_range) x 100 percent of full scale. On a flat
// frame of L counts (12 bits, full 4095) a target of L / 4095 is met (the control's lower bound
// trunc(pct / 100 x 4095 + 0.5) = L) and the light stays; a target one count higher turns the
// light up. A target above 100 % (a negative range) is refused. The level the control leaves is
// written back into the record.
TEST(WaveMonitorAcquire, SingleFrameGainControlAimsAtOneLessTheRange) {
  MonitorRig m;
  sysInfo* si = m.si;
  m.flat_frames();
  const int full = 4095;
  int start = 0, dim = 0;
  ASSERT_EQ(ac_llc_pct_to_count(si, 50, &start), 0);
  ASSERT_EQ(ac_llc_pct_to_count(si, 30, &dim), 0);
  auto frame_level = [&](const fbmat& fb) { return int(static_cast<const uint16_t*>(fb.blocks[0])[0]); };
  // The flat frame's counts with the light held at the start level.
  int level = 0;
  {
    ASSERT_EQ(ac_llc_set_level_and_wait(si, start), 0);
    acParms p = request(1, 0, 0, 0);
    fbmat fb;
    dm_init_fbmat(&fb);
    ASSERT_EQ(ac_wm_acquire(si, &p, nullptr, &fb, nullptr), 0) << m.cap.text();
    level = frame_level(fb);
    dm_free_fbmat(&fb);
  }
  ASSERT_GT(level, 100);
  ASSERT_LT(level + 1, int(0.96 * full));
  const struct {
    const char* name;
    int found;  // the light level before the acquisition
    double target_range;
    int result;
    bool kept;
    int8_t mode;   // the light control's mode as found
    bool settles;  // the light is set and the settling time waited
  } cases[] = {
      {"target met on its bound", start, 1 - double(level) / full, 0, true, 0, false},
      {"target a count above the frame", start, 1 - double(level + 1) / full, 0, false, 0, false},
      {"the light set to the record's level first", dim, 1 - double(level) / full, 0, true, 0, true},
      {"the level as asked but another control mode", start, 1 - double(level) / full, 0, true, 1, true},
      {"a target above full scale", start, -0.005, ERR_PARAM_OUT_OF_RANGE, true, 0, false},
  };
  // The settling wait is heard through the instrument's sleep (a length no other wait uses).
  constexpr int16_t kSettleMs = 317;
  static std::vector<int32_t> slept;
  struct SleepHeard {
    void (*kept)(int32_t) = inst_sleep_ms;
    SleepHeard() { inst_sleep_ms = [](int32_t ms) { slept.push_back(ms); }; }
    ~SleepHeard() { inst_sleep_ms = kept; }
  } heard;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ac_llc_set_level_and_wait(si, c.found), 0);
    inst_current_camera(si)->llc_mode = c.mode;
    acParms p = request(1, 0, 0, 0);
    p.sw_llc = 1;
    p.light_level = start;
    p.target_range = c.target_range;
    p.llc_settle_time = kSettleMs;
    fbmat fb;
    dm_init_fbmat(&fb);
    slept.clear();
    EXPECT_EQ(ac_wm_acquire(si, &p, nullptr, &fb, nullptr), c.result) << m.cap.text();
    EXPECT_EQ(std::count(slept.begin(), slept.end(), kSettleMs), c.settles ? 1 : 0) << "the settling wait";
    inst_current_camera(si)->llc_mode = 0;
    EXPECT_EQ(inst_current_camera(si)->light_level == start, c.kept) << "the light level stays";
    if (!c.result) {
      EXPECT_EQ(p.light_level, inst_current_camera(si)->light_level) << "the level written back";
      if (c.kept) {
        EXPECT_EQ(frame_level(fb), level);
      } else {
        EXPECT_GT(frame_level(fb), level);
      }
    }
    dm_free_fbmat(&fb);
  }
}

// A ramp with the software light control: the gain control's own grab serves as the result when
// the buckets are kept in the queue; averaged buckets take a grab of their own. The light is full
// and the frames carry no fringes, so the control gives up at once (nothing brighter to reach)
// after its one grab.
TEST(WaveMonitorAcquire, GainControlGrabKeptForAQueue) {
  MonitorRig m;
  sysInfo* si = m.si;
  m.flat_frames();
  int bright = 0;
  ASSERT_EQ(ac_llc_pct_to_count(si, 100, &bright), 0);
  const int32_t n = 12;
  const struct {
    int16_t avg;
    int ramps;
  } cases[] = {{0, 1}, {1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE("avg_count " + std::to_string(c.avg));
    m.on_board([&](SimWaveMonitor& b) {
      b.commands.clear();
      b.buckets = n;
      b.step_hz = 19e9 / n;
      b.ramp_polls = polls_until_end(n, b.fg_offset);
    });
    acParms p = request(n, 0, c.avg, 20e9);
    p.sw_llc = 1;
    p.light_level = bright;
    p.target_range = 0.25;
    p.min_mod = 20;
    p.min_mod_count = 100;
    fbmat fb;
    dm_init_fbmat(&fb);
    acmat frames;
    dm_init_ac(&frames);
    ASSERT_EQ(ac_wm_acquire(si, &p, nullptr, &fb, &frames), 0) << m.cap.text();
    const std::vector<std::string> sent = m.commands();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), std::string("RS=1")), c.ramps);
    EXPECT_EQ(inst_current_camera(si)->light_level, bright);
    if (c.avg) {
      EXPECT_EQ(frames.n_frames, n);
    } else {
      EXPECT_EQ(fb.n_buckets, n);
    }
    dm_free_fbmat(&fb);
    dm_free_ac(&frames);
  }
}

// The chirp scan of a 20 mm cavity: the board tunes the laser quadratically over 150 GHz in its
// 80 buckets, the camera sees the cavity's phase 4 pi L (nu - nu0) / c in each frame, and the
// window's median comes back within one frequency bin (4 / 6000 of the monitor OPD's unit). The
// frame grabber and live video are as found.
TEST(WaveMonitorAcquire, ChirpCavityLength) {
  MonitorRig m;
  sysInfo* si = m.si;
  si->camera_rate = 30;
  constexpr double kCavity = 0.02;
  const int32_t n = 80;
  m.on_board([&](SimWaveMonitor& b) {
    b.buckets = n;
    b.quad_hz = 150e9 / double((n - 1) * (n - 1));
    b.ramp_polls = polls_until_end(n, b.fg_offset);
    // The board's laser lights the cavity the camera sees: its frames follow the tuning from the
    // ramp's first frame on.
    b.tuned = &m.rig.world;
    b.cavity = kCavity;
  });
  ASSERT_EQ(fg_set_live(si, 1), 0);
  acParms p = request(100, 1, 0, 0);
  const windowInfo trace{40, 20, 8, 4};
  double length = -1;
  ASSERT_EQ(ac_wm_chirp_cls(si, &p, &trace, si->acqWidth, si->acqHeight, &length), 0) << m.cap.text();
  EXPECT_NEAR(length, kCavity, 4.0 / 6000) << m.cap.text();
  EXPECT_TRUE(m.sent("QR=80,4000,1171"));
  EXPECT_EQ(si->acqRunning, 1);
  ASSERT_EQ(fg_set_live(si, 0), 0);
  // A refused acquisition answers its error and no length.
  si->camera_rate = 0;
  EXPECT_EQ(ac_wm_chirp_cls(si, &p, &trace, si->acqWidth, si->acqHeight, &length), ERR_INVALID_PARAM);
  EXPECT_EQ(length, 0);
}

// The board's faults through a whole acquisition (a linear ramp) and a chirp scan: each gives its
// error, live video runs again, and the link still serves the next command once the fault is gone.
TEST(WaveMonitorAcquire, BoardFaults) {
  struct Row {
    const char* name;
    bool chirp_scan;
    std::function<void(SimWaveMonitor&)> knob;
    int result;
  } rows[] = {
      {"the ramp start refused", false, [](SimWaveMonitor& b) { b.refuse = "RS=1"; }, ERR_WM_NAK},
      {"a mode hop", false, [](SimWaveMonitor& b) { b.mode_hop = true; }, ERR_HW_FAIL},
      {"a ramp without end", false, [](SimWaveMonitor& b) { b.endless_ramp = true; }, ERR_RAMP_WAIT_TIMEOUT},
      {"the laser off", false, [](SimWaveMonitor& b) { b.status_flags &= ~0x8000u; }, ERR_HW_FAIL},
      {"not calibrated", false, [](SimWaveMonitor& b) { b.status_flags &= ~0x1u; }, ERR_WM_INST_NOT_CALIBRATED},
      {"a silent board", false, [](SimWaveMonitor& b) { b.silent = true; }, ERR_WM_TIMEOUT},
      {"a table count no ramp has", true, [](SimWaveMonitor& b) { b.claimed_count = 9000; }, ERR_WM_READ},
      {"the first bucket past the table", true, [](SimWaveMonitor& b) { b.claimed_count = 2; }, ERR_PARAM_OUT_OF_RANGE},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    MonitorRig m;
    sysInfo* si = m.si;
    si->camera_rate = 30;
    const int32_t n = r.chirp_scan ? 80 : 40;
    const SimWaveMonitor healthy = m.on_board([&](SimWaveMonitor& b) {
      b.buckets = n;
      b.step_hz = 19e9 / n;
      b.ramp_polls = polls_until_end(n, b.fg_offset);
      const SimWaveMonitor was = b;
      r.knob(b);
      return was;
    });
    ASSERT_EQ(fg_set_live(si, 1), 0);
    int e = 0;
    if (r.chirp_scan) {
      acParms p = request(100, 1, 0, 0);
      const windowInfo trace{40, 20, 4, 2};
      double length = -1;
      e = ac_wm_chirp_cls(si, &p, &trace, si->acqWidth, si->acqHeight, &length);
      EXPECT_EQ(length, 0);
    } else {
      acParms p = request(n, 0, 0, 20e9);
      fbmat fb;
      dm_init_fbmat(&fb);
      e = ac_wm_acquire(si, &p, nullptr, &fb, nullptr);
      dm_free_fbmat(&fb);
    }
    EXPECT_EQ(e, r.result) << m.cap.text();
    EXPECT_EQ(si->acqRunning, 1) << "live video again";
    ASSERT_EQ(fg_set_live(si, 0), 0);
    // The fault gone, the link answers the next command.
    m.on_board([&](SimWaveMonitor& b) {
      b.refuse.clear();
      b.silent = false;
      b.status_flags = healthy.status_flags;
    });
    wmStatus st{};
    (void)wm_flush_inp(&si->wmLink);
    EXPECT_EQ(wm_get_status(&si->wmLink, &st), 0) << m.cap.text();
    EXPECT_EQ(st.flags, healthy.status_flags);
  }
}

// A laser whose power drifts: the monitor reports each bucket's intensity (2000 + k) (1 + d k) of
// its record k, and the camera's frames carry the same share of light (no fringes here, so a
// frame less its pedestal is its light).
TEST(WaveMonitorAcquire, PowerDriftReachesTheMonitorAndTheFrames) {
  MonitorRig m;
  sysInfo* si = m.si;
  si->camera_rate = 30;
  const int32_t n = 12;
  constexpr double kDrift = 0.03;
  m.on_board([&](SimWaveMonitor& b) {
    b.buckets = n;
    b.step_hz = 19e9 / n;
    b.ramp_polls = polls_until_end(n, b.fg_offset);
    b.tuned = &m.rig.world;
    b.cavity = 0.02;
    b.power_drift = kDrift;
  });
  m.rig.world.b = 0;
  m.rig.world.noise = 0;
  acParms p = request(n, 0, 0, 20e9);
  const windowInfo win{40, 20, 8, 4};
  fbmat fb;
  dm_init_fbmat(&fb);
  ASSERT_EQ(ac_wm_acquire(si, &p, &win, &fb, nullptr), 0) << m.cap.text();
  int32_t count = 0;
  dbl_ary intensity;
  dm_init_dbl_ary(&intensity);
  ASSERT_EQ(wm_read_bucket_data(&si->wmLink, &count, nullptr, nullptr, nullptr, &intensity), 0) << m.cap.text();
  ASSERT_EQ(count, n);
  const int32_t lead = m.board.lead;
  std::vector<double> light(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) {
    const int32_t k = lead + j;
    EXPECT_EQ(intensity.items[j], std::lround((2000 + k) * (1 + kDrift * k))) << j;
    const auto* b = static_cast<const uint16_t*>(fb.blocks ? fb.blocks[j] : nullptr);
    ASSERT_NE(b, nullptr);
    light[size_t(j)] = double(b[0]) - m.rig.world.pedestal * std::ldexp(1.0, fb.elem_res - m.rig.world.bits);
  }
  // Frame j's light over the first frame's equals the power's ratio within a count's rounding.
  for (int j = 1; j < n; ++j)
    EXPECT_NEAR(light[size_t(j)] / light[0], (1 + kDrift * (lead + j)) / (1 + kDrift * lead), 2.0 / light[0]) << j;
  dm_free_dbl_ary(&intensity);
  dm_free_fbmat(&fb);
}

}  // namespace wm_acquire_test
