// The ramp paths of the CAN board against the simulated bridge: downloads by system type into the
// node rampMux chooses, starting by slot, waiting on the node's status and the segment gains.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "can_sim.h"
#include "core/errors.h"
#include "instrument/can/can_registers.h"
#include "instrument/ramps/ramp_gain.h"
#include "instrument/ramps/ramp_slots.h"
#include "support/capture_printf.h"

namespace can_ramps_test {

namespace {

// A bridge with the ramp node, both PZT nodes, and a table of two ramps (the first a 5-bucket
// phase-shift ramp of 2200 points at 10 kHz for 30 Hz, triggered at point 2000).
struct CanRamps {
  SimCan sim;
  std::unique_ptr<sysInfo> si = std::make_unique<sysInfo>();
  std::vector<uint16_t> points = std::vector<uint16_t>(2200);
  rampInfo table[2] = {};

  explicit CanRamps(int system_type) {
    sysInfo& s = *si;
    s.board_type = 8, s.system_type = system_type, s.valid = 1;
    s.triplePztAvail = s.largeApAvail = 1;
    std::memset(s.rampSlots, 0xFF, sizeof s.rampSlots);
    for (size_t i = 0; i < points.size(); ++i) points[i] = uint16_t(30000 + i);
    for (int k = 0; k < 2; ++k) {
      rampInfo& e = table[k];
      e.slot = kRampNoSlot;
      e.points = points.data();
      rr_ramp_hdr_t& h = e.hdr;
      h.rampType = k == 0 ? 1 : 0, h.rampID = 7 + k, h.nPoints = int32_t(points.size());
      h.sampleClkFreq = 10, h.cameraRate = 30, h.trigStartAddr = 2000, h.nBuckets = 5;
      h.rampTriple[0] = 1, h.rampTriple[1] = 0.5f, h.rampTriple[2] = 0.25f;
    }
    s.rampTable = table, s.rampCount = 2, s.rampIndex = 0;
    for (uint8_t n : {127, 62, 52}) sim.set_node(n, 1, 0);
    sim.set<uint8_t>(127, 0x2000, 0, 0);
    EXPECT_TRUE(sim.connect());
    can_attach_ramps();
    sim.clear_log();
  }
  ~CanRamps() {
    si->rampTable = nullptr, si->rampCount = 0;
    rr_can_ramp_ops = rrCanRampOps{};
  }
  uint32_t value(uint8_t node, uint16_t index, uint8_t sub) { return le(sim.object(node, index, sub)); }
};

TEST(CanRamps, DownloadBySystemTypeIntoTheNodeOfRampMux) {
  struct Case {
    const char* name;
    int system_type, ramp_mux;
    int error;
    uint8_t node;       // 0: nothing sent
    uint32_t trigger;   // frames sent
    const char* line;
  } cases[] = {
      {"interferometer, triple PZT", 23, 0, 0, 62, 6, nullptr},
      {"interferometer, large aperture", 23, 1, 0, 52, 6, nullptr},
      {"system 25 counts fields", 25, 0, 0, 62, 13, nullptr},
      {"a mux neither node has", 23, 2, ERR_INVALID_PARAM, 0, 0, "rr_load_ramp failed: ERR_INVALID_PARAM\n"},
      {"profiler, the bridge's ramp node", 22, 0, 0, 127, 6, nullptr},
      {"wave-monitor system", 30, 0, 0, 0, 0, nullptr},
      {"another system", 24, 0, ERR_INTERNAL_TB, 0, 0, "rr_load_ramp failed: ERR_INTERNAL_TB\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CanRamps r(c.system_type);
    r.table[0].hdr.rampMux = c.ramp_mux;
    CapturePrintf log;
    EXPECT_EQ(c.error, rr_load_ramp(r.si.get(), 0));
    if (c.line) {
      EXPECT_NE(std::string::npos, log.text().find(c.line)) << log.text();
    }
    const std::string calls = r.sim.log();
    if (c.error) {
      EXPECT_EQ(kRampNoSlot, r.table[0].slot);
      EXPECT_EQ(0xFF, r.si->rampSlots[0]);
      EXPECT_EQ("", calls);
      continue;
    }
    EXPECT_EQ(0, r.table[0].slot);
    EXPECT_EQ(7, r.si->rampSlots[0]);
    if (!c.node) {
      EXPECT_EQ("", calls);
      continue;
    }
    if (c.node != 127) {
      EXPECT_EQ(c.ramp_mux, r.si->rampMux);
    }
    // The ramp's own points to a PZT node, a whole slot of 16384 with the last point held to the
    // bridge; the trigger frames; the clock in Hz as a float.
    std::vector<uint16_t> slot = r.points;
    if (c.node == 127) slot.resize(16384, r.points.back());
    EXPECT_EQ(std::vector<uint8_t>(reinterpret_cast<uint8_t*>(slot.data()),
                                   reinterpret_cast<uint8_t*>(slot.data() + slot.size())),
              r.sim.object(c.node, 0x2003, 5));
    EXPECT_EQ(c.trigger, r.value(c.node, 0x2003, 2));
    const uint32_t bits = r.value(c.node, 0x2003, 4);
    float hz;
    std::memcpy(&hz, &bits, 4);
    EXPECT_EQ(10000.0f, hz);
  }
}

TEST(CanRamps, TriggerBeyondTheNodesCountIsRefused) {
  CanRamps r(23);
  r.table[0].hdr.trigStartAddr = 16384 * 1000 / 3;  // 16384 frames at 30 Hz and 10 kHz
  CapturePrintf log;
  EXPECT_EQ(ERR_PARAM_OUT_OF_RANGE, rr_load_ramp(r.si.get(), 0));
  EXPECT_NE(std::string::npos,
            log.text().find("can_write_pztramp_trigger: calculated frameNumber=16384 outside of valid range [0,16383]\n"))
      << log.text();
  r.table[0].hdr.trigStartAddr = 16383 * 1000 / 3;
  EXPECT_EQ(0, rr_load_ramp(r.si.get(), 0));
  EXPECT_EQ(16383u, r.value(62, 0x2003, 2));
  // 65541 frames (21847000 x 30 / 10000 + 0.5, truncated) do not fit the node's 16-bit field: the
  // count is refused as it is, not sent as what is left of it.
  r.table[0].slot = kRampNoSlot;
  r.si->rampSlots[0] = 0xFF;
  r.table[0].hdr.trigStartAddr = 21847000;
  CapturePrintf wide;
  EXPECT_EQ(ERR_PARAM_OUT_OF_RANGE, rr_load_ramp(r.si.get(), 0));
  EXPECT_NE(std::string::npos,
            wide.text().find("can_write_pztramp_trigger: calculated frameNumber=65541 outside of valid range [0,16383]\n"))
      << wide.text();
  // A trigger before the ramp's start is no frame count either.
  r.table[0].hdr.trigStartAddr = -3000;
  EXPECT_EQ(ERR_PARAM_OUT_OF_RANGE, rr_load_ramp(r.si.get(), 0));
  EXPECT_EQ(16383u, r.value(62, 0x2003, 2));
}

TEST(CanRamps, StartBySlotAndWaitOnTheNodesStatus) {
  CanRamps r(23);
  sysInfo* si = r.si.get();
  EXPECT_EQ(ERR_INVALID_RAMP_INDEX, rr_ramp_start_slot(si, 0));  // no entry in the slot: nothing sent
  EXPECT_EQ("", std::string(r.sim.log()));
  ASSERT_EQ(0, rr_load_ramp(si, 0));
  r.sim.clear_log();
  ASSERT_EQ(0, rr_ramp_start_slot(si, 0));
  EXPECT_NE(std::string::npos, std::string(r.sim.log()).find("sdo 62 2001/0 1 bytes = 0\nsdo 62 2000/0 1 bytes = 1\n"))
      << r.sim.log();
  EXPECT_GT(r.table[0].lastUsed, 0);

  // Without a clock the node's ramp has ended at once; on one that stands still within the
  // ramp's 0.22 s it never ends: 20 polls a second, 50 ms apart, and no board reset.
  EXPECT_EQ(0, rr_wait_ramp_done(si, 3));
  SimClock still;
  r.sim.attach_world(nullptr, &still);
  can_sim::g_sleeps = 0;
  EXPECT_EQ(ERR_RAMP_WAIT_TIMEOUT, rr_wait_ramp_done(si, 3));
  EXPECT_EQ(60, can_sim::g_sleeps.load());
  // A busy node refuses a start; once the ramp has played, the wait ends.
  CapturePrintf log;
  EXPECT_EQ(ERR_RAMP_BUSY, rr_ramp_start_index(si, 0));
  EXPECT_NE(std::string::npos, log.text().find("can_start_ramp/pztramp: cannot start ramp, status = 1\n"));
  still.advance(0.25);
  EXPECT_EQ(0, rr_wait_ramp_done(si, 3));
  r.sim.attach_world(nullptr, nullptr);
  // A slot the node does not hold as valid.
  r.sim.set<uint8_t>(62, 0x2003, 1, 0);
  EXPECT_EQ(ERR_INVALID_RAMP_INDEX, rr_ramp_start_index(si, 0));
  // The wave-monitor and other systems have no ramp status to wait on.
  si->system_type = 24;
  EXPECT_EQ(ERR_INTERNAL_TB, rr_wait_ramp_done(si, 1));
}

// A digital scanner's profile is checked against its entry before the entry's first run: a
// profile of another amplitude or velocity leaves the ramp unstarted and sets the bridge's
// configuration bit 13; an entry started before, or a bridge that cannot check, is not checked.
TEST(CanRamps, ADigitalScannersProfileIsCheckedBeforeItsFirstRun) {
  struct Case {
    const char* name;
    float amplitude, velocity;
    int64_t last_used;
    uint8_t fw_minor;
    int error;
  } cases[] = {
      {"the profile agrees", 40.5f, 0.5f, 0, 3, 0},
      {"another amplitude", 42.5f, 0, 0, 3, ERR_MISMATCHED_PI_DIG_RAMP_PARAMS},
      {"another velocity", 40, -1.5f, 0, 3, ERR_MISMATCHED_PI_DIG_RAMP_PARAMS},
      {"started before", 42.5f, 0, 1700000000, 3, 0},
      {"a bridge that cannot check", 42.5f, 0, 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CanRamps r(22);
    sysInfo* si = r.si.get();
    sysPifoc pifoc{};
    pifoc.type = 1;
    si->pifoc = &pifoc;
    can_create_info(si);
    si->can->fwMajor = 7, si->can->fwMinor = c.fw_minor;
    rampInfo& e = r.table[0];
    e.slot = 3, e.lastUsed = c.last_used;
    e.hdr.scanLen = 40, e.hdr.rampSlope = 0;
    r.sim.set<float>(127, 0x2041, 2, c.amplitude);
    r.sim.set<float>(127, 0x2041, 3, c.velocity);
    r.sim.set<uint16_t>(127, 0x2041, 11, 0);
    r.sim.set<uint16_t>(127, 0x2010, 2, 0x0101);
    r.sim.clear_log();
    EXPECT_EQ(c.error, can_start_ramp(si, 0));
    const std::string log = r.sim.log();
    if (c.error) {
      EXPECT_EQ(0x2101u, r.value(127, 0x2010, 2));
      EXPECT_EQ(std::string::npos, log.find("sdo 127 2041/6")) << log;  // not started
      EXPECT_EQ(0, e.lastUsed);
    } else {
      EXPECT_EQ(0x0101u, r.value(127, 0x2010, 2));
      EXPECT_NE(std::string::npos, log.find("sdo 127 2041/6 1 bytes = 1\n")) << log;
    }
    // Loading the entry checks an unstarted profile the same way, and a mismatch is the load's
    // failure, reported as such.
    CapturePrintf printed;
    EXPECT_EQ(c.error, rr_load_ramp(si, 0));
    const std::string failed = std::string("rr_load_ramp failed: ") + tb_err_name(ERR_MISMATCHED_PI_DIG_RAMP_PARAMS) + "\n";
    EXPECT_EQ(c.error != 0, printed.text().find(failed) != std::string::npos) << printed.text();
    can_free_info(si);
    si->pifoc = nullptr;
  }
}

// A ramp of 2200 points at 10 kHz plays 220 000 000 ns of the clock from its start, whatever tick
// it started on: busy one tick before its end, idle on it. Starts where the end in seconds falls
// between two ticks are among them. On a PZT node (system 23) and on the bridge's own node
// (system 22), whose slot holds the last point to its end: the PIFOC stands still from there.
TEST(CanRamps, ARampEndsOnTheTickOfItsLastPoint) {
  for (int system : {23, 22})
  for (int64_t t0 : {int64_t(1000000000), int64_t(2246624321), int64_t(8155358269), int64_t(11970321604)}) {
    SCOPED_TRACE(testing::Message() << "system " << system << ", tick " << t0);
    CanRamps r(system);
    sysInfo* si = r.si.get();
    int (*const status_of)(sysInfo*, uint8_t*) = system == 22 ? can_read_ramp_status : can_read_pztramp_status;
    ASSERT_EQ(0, rr_load_ramp(si, 0));
    SimClock clock;
    clock.set_ticks(t0);
    r.sim.attach_world(nullptr, &clock);
    ASSERT_EQ(0, rr_ramp_start_slot(si, 0));
    clock.advance_ticks(220000000 - 1);
    uint8_t status = 0;
    ASSERT_EQ(0, status_of(si, &status));
    EXPECT_EQ(1, status);
    clock.advance_ticks(1);
    ASSERT_EQ(0, status_of(si, &status));
    EXPECT_EQ(0, status);
    r.sim.attach_world(nullptr, nullptr);
  }
}

// The instrument clock of the waits below: the node's clock, moved on by every sleep.
SimClock* g_wait_clock = nullptr;
void clock_sleep(int32_t ms) { g_wait_clock->advance(ms / 1000.0); }
double clock_now() { return g_wait_clock->now(); }

// Twenty Measures on one clock, each starting the 0.22 s ramp (2200 points at 10 kHz) and doing
// some work before it waits for the ramp, as a grab waits for the last one before it starts the
// next: a wait for a ramp already played returns at once, one for a ramp still playing returns as
// it plays its last point (a millisecond's rounding), not on the next 50 ms poll after it. A node
// that runs on past the ramp's own length is polled, 50 ms apart, until it stops; one that never
// stops times out after the wait's seconds, the pause to the ramp's end counted in them.
TEST(CanRamps, AWaitForAStartedRampEndsWhenTheRampHasPlayed) {
  CanRamps r(23);
  sysInfo* si = r.si.get();
  r.table[0].durationMs = 220;
  ASSERT_EQ(0, rr_load_ramp(si, 0));
  SimClock clock;
  clock.set(1000.0137);
  g_wait_clock = &clock;
  r.sim.attach_world(nullptr, &clock);
  const auto saved_clock = inst_clock_sec;
  inst_sleep_ms = clock_sleep, inst_clock_sec = clock_now;
  for (int m = 0; m < 20; ++m) {
    SCOPED_TRACE(m);
    const double work = 0.0173 * m;  // 0 to 0.33 s of processing after the start
    ASSERT_EQ(0, rr_ramp_start_slot(si, 0));
    const double end = clock.now() + 0.22;
    clock.advance(work);
    const double called = clock.now();
    ASSERT_EQ(0, rr_wait_ramp_done(si, 4));
    const double returned = clock.now();
    EXPECT_GE(returned, std::min(end, called + 1.0)) << "the ramp had ended";
    EXPECT_LE(returned - std::max(end, called), 0.0011) << "waited past the ramp's end";
  }
  // The node plays the ramp's 0.22 s, the entry says 0.1 s: polls past that, 50 ms apart.
  r.table[0].durationMs = 100;
  ASSERT_EQ(0, rr_ramp_start_slot(si, 0));
  const double start = clock.now();
  ASSERT_EQ(0, rr_wait_ramp_done(si, 4));
  EXPECT_NEAR(0.25, clock.now() - start, 1e-6);
  // A ramp longer than the wait: it gives up after its 3 s.
  r.table[0].durationMs = 5000;
  ASSERT_EQ(0, rr_ramp_start_slot(si, 0));
  SimClock still;
  r.sim.attach_world(nullptr, &still);
  const double before = clock.now();
  EXPECT_EQ(ERR_RAMP_WAIT_TIMEOUT, rr_wait_ramp_done(si, 3));
  EXPECT_NEAR(3.0, clock.now() - before, 1e-6);
  r.sim.attach_world(nullptr, nullptr);
  inst_clock_sec = saved_clock;
  g_wait_clock = nullptr;
}

// A scan ramp held by a CAN node and given a new slope gives its slot up: the next use downloads
// it at the new clock.
TEST(CanRamps, AdjustedSlopeFreesTheNodesSlot) {
  CanRamps r(23);
  sysInfo* si = r.si.get();
  si->rampIndex = 1;
  ASSERT_EQ(0, rr_load_ramp(si, 1));
  const int slot = r.table[1].slot;
  ASSERT_NE(slot, kRampNoSlot);
  ASSERT_NE(si->rampSlots[slot], 0xFF);
  ASSERT_EQ(0, rr_adjust_ramp_slope(si, 1, 1.02));
  EXPECT_FLOAT_EQ(r.table[1].hdr.sampleClkFreq, 10 * 1.02f);
  EXPECT_EQ(r.table[1].slot, kRampNoSlot);
  EXPECT_EQ(si->rampSlots[slot], 0xFF);
}

TEST(CanRamps, SegmentGainsAreFourTimesTheBoardsWithinTheNodesRange) {
  CanRamps r(23);
  sysInfo* si = r.si.get();
  ASSERT_EQ(0, rr_load_ramp(si, 0));
  r.sim.clear_log();
  ASSERT_EQ(0, rr_setRampGain(si, 4095));
  EXPECT_NE(std::string::npos, std::string(r.sim.log()).find("sdo 62 2003/6 2 bytes = 16380\nsdo 62 2003/7 2 bytes = "
                                                             "8190\nsdo 62 2003/8 2 bytes = 4095\n"))
      << r.sim.log();
  EXPECT_EQ(4095, r.table[0].gain);
  r.sim.clear_log();
  CapturePrintf log;
  EXPECT_EQ(ERR_PARAM_OUT_OF_RANGE, rr_setRampGain(si, 4096));
  EXPECT_NE(std::string::npos,
            log.text().find("rr_setRampGain: g[0]=16384 is out of range [0,16383]  gain=4096  t[0]=1.000\n"))
      << log.text();
  EXPECT_EQ("", std::string(r.sim.log()));
  EXPECT_EQ(4095, r.table[0].gain);
  // A scan ramp takes no gain on the CAN nodes; a wave-monitor system's gain goes to the monitor,
  // whose link is closed here, and none to the nodes.
  si->rampIndex = 1;
  EXPECT_EQ(0, rr_setRampGain(si, 1000));
  EXPECT_EQ("", std::string(r.sim.log()));
  si->system_type = 30;
  // Its range, 1000 x the system gain MHz over the ramp's buckets at the camera's rate, within
  // the calibrated monitor's limits.
  si->wmSysGain = 1, si->camera_rate = 60, r.table[1].hdr.nBuckets = 100;
  si->wmCalibrated = 1, si->wmMonRangeMax = 1e12, si->wmMonRateMax = 1e15;
  si->wmTuneRange[0] = 1e12, si->wmTuneRate[0] = 1e15;
  EXPECT_EQ(ERR_WM_COMM, rr_setRampGain(si, 1000));
  EXPECT_EQ("", std::string(r.sim.log()));
}

}  // namespace

}  // namespace can_ramps_test
