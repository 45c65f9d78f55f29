// The registers of the ring/spot, zoom and focus motor nodes and of the light-source node, each
// read and written through its wrapper against the simulated bridge: the object, sub-index and
// width each one reaches, the scale of what it reports, the availability check before any
// transfer and the node's own error for an aborted transfer; then the diffuser disks as a whole
// and the light-level ranges built on them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "can_sim.h"
#include "core/errors.h"
#include "instrument/can/can_nodes.h"
#include "instrument/can/can_switch_on.h"
#include "instrument/inst_dispatch.h"
#include "instrument/motion/motion.h"
#include "support/capture_printf.h"

namespace can_node_registers_test {

namespace {

constexpr uint32_t kAbort = 0x06020000;  // object does not exist

struct Nodes {
  SimCan sim;
  std::unique_ptr<sysInfo> si = std::make_unique<sysInfo>();
  Nodes() {
    sysInfo& s = *si;
    s.board_type = 8, s.system_type = 23, s.valid = 1;
    s.ddZoomAvail = s.ddRsAvail = s.focusNdwAvail = 1;
    s.ringSpot = 1;
    s.diffDiskRate = -1, s.diffDiskFraction = 0.85f;
    can_create_info(&s);
    for (uint8_t n : {61, 64, 68, 70}) sim.set_node(n, 1, 0);
    EXPECT_TRUE(sim.connect());
    sim.clear_log();
  }
  ~Nodes() { can_free_info(si.get()); }
  std::vector<uint8_t> bytes(uint8_t node, uint16_t index, uint8_t sub) { return sim.object(node, index, sub); }
  void put(uint8_t node, uint16_t index, uint8_t sub, uint32_t v, int width) {
    sim.set_object(node, index, sub, &v, uint32_t(width));
  }
};

std::vector<uint8_t> le_bytes(uint32_t v, int width) {
  std::vector<uint8_t> b;
  for (int i = 0; i < width; ++i) b.push_back(uint8_t(v >> (8 * i)));
  return b;
}

uint32_t float_word(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

using Reader = std::function<int(sysInfo*, uint32_t*)>;
using Writer = std::function<int(sysInfo*, uint32_t)>;

template <typename T>
Reader reader(int (*fn)(sysInfo*, T*)) {
  return [fn](sysInfo* si, uint32_t* out) {
    T v{};
    const int err = fn(si, &v);
    *out = uint32_t(v);
    return err;
  };
}
template <typename T>
Writer writer(int (*fn)(sysInfo*, T)) {
  return [fn](sysInfo* si, uint32_t v) { return fn(si, T(v)); };
}

// Which node a wrapper reaches, whose availability it needs, the line a missing node logs and the
// error an abort becomes.
struct Node {
  uint8_t id;
  uint8_t sysInfo::*avail;
  const char* missing;
  int aborted;
};
const Node kRs{68, &sysInfo::ddRsAvail, "CAN Ring-of-Fire and Diffuser Disk node is not available\n",
               ERR_CAN_SDO_ROF_ERROR};
const Node kZoom{70, &sysInfo::ddZoomAvail, "CAN Zoom and Diffuser Disk node is not available\n",
                 ERR_CAN_SDO_ZOOM_ERROR};
const Node kFocus{64, &sysInfo::focusNdwAvail, "CAN Focus and ND Wheel node is not available\n",
                  ERR_CAN_SDO_FZM_ERROR};

struct ReadCase {
  const char* name;
  Node node;
  uint16_t index;
  uint8_t sub;
  int width;
  uint32_t stored, reported;
  Reader read;
};

TEST(CanNodeRegisters, ReadersReachTheirObjectAndScale) {
  const ReadCase cases[] = {
      // The error word is read whole; only its upper half is reported.
      {"can_read_rs_error", kRs, 0x1002, 0, 4, 0x9A401234, 0x9A40, reader(can_read_rs_error)},
      {"can_read_rs_dd_control", kRs, 0x2000, 0, 1, 0xA5, 0xA5, reader(can_read_rs_dd_control)},
      {"can_read_rs_dd_status", kRs, 0x2001, 0, 1, 0x5A, 0x5A, reader(can_read_rs_dd_status)},
      {"can_read_rs_status", kRs, 0x2021, 0, 1, 0x02, 0x02, reader(can_read_rs_status)},
      {"can_read_rs_maxCurrent", kRs, 0x2036, 0, 2, 0x0321, 0x0321, reader(can_read_rs_maxCurrent)},
      {"can_read_rs_position", kRs, 0x2047, 0, 1, 2, 2, reader(can_read_rs_position)},
      {"can_read_rs_keypress_mode", kRs, 0x2044, 8, 1, 0x06, 0x06, reader(can_read_rs_keypress_mode)},
      {"can_read_zoom_error", kZoom, 0x1002, 0, 4, 0x80010000, 0x8001, reader(can_read_zoom_error)},
      {"can_read_zoom_dd_control", kZoom, 0x2000, 0, 1, 0x81, 0x81, reader(can_read_zoom_dd_control)},
      {"can_read_zoom_dd_status", kZoom, 0x2001, 0, 1, 0x08, 0x08, reader(can_read_zoom_dd_status)},
      {"can_read_zoom_keypress_mode", kZoom, 0x2044, 8, 1, 0x03, 0x03, reader(can_read_zoom_keypress_mode)},
      {"can_read_focus_keypress_mode", kFocus, 0x2044, 8, 1, 0x05, 0x05, reader(can_read_focus_keypress_mode)},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    {
      Nodes n;
      n.put(c.node.id, c.index, c.sub, c.stored, c.width);
      uint32_t v = 0;
      ASSERT_EQ(0, c.read(n.si.get(), &v));
      EXPECT_EQ(c.reported, v);
      n.sim.set_abort(c.node.id, c.index, c.sub, kAbort);
      EXPECT_EQ(c.node.aborted, c.read(n.si.get(), &v));
    }
    Nodes n;
    n.put(c.node.id, c.index, c.sub, c.stored, c.width);
    n.si.get()->*c.node.avail = 0;
    CapturePrintf log;
    uint32_t v = 0;
    EXPECT_EQ(ERR_CAN_NODE_NOT_AVAIL, c.read(n.si.get(), &v));
    EXPECT_NE(std::string::npos, log.text().find(std::string(c.name) + ": " + c.node.missing)) << log.text();
  }
}

struct WriteCase {
  const char* name;
  Node node;
  uint16_t index;
  uint8_t sub;
  int width;
  uint32_t value, written;
  Writer write;
};

TEST(CanNodeRegisters, WritersReachTheirObjectWithItsWidth) {
  const WriteCase cases[] = {
      {"can_write_rs_dd_control", kRs, 0x2000, 0, 1, 0x81, 0x81, writer(can_write_rs_dd_control)},
      {"can_write_rs_dd_mode", kRs, 0x2002, 0, 1, 4, 4, writer(can_write_rs_dd_mode)},
      // The changer's current is signed: -300 goes out as its two's complement.
      {"can_write_rs_current", kRs, 0x2034, 0, 2, uint32_t(int16_t(-300)), 0xFED4, writer(can_write_rs_current)},
      {"can_write_rs_keypress_mode", kRs, 0x2044, 8, 1, 0x07, 0x07, writer(can_write_rs_keypress_mode)},
      {"can_write_zoom_dd_control", kZoom, 0x2000, 0, 1, 0x01, 0x01, writer(can_write_zoom_dd_control)},
      {"can_write_zoom_dd_mode", kZoom, 0x2002, 0, 1, 0, 0, writer(can_write_zoom_dd_mode)},
      {"can_write_zoom_keypress_mode", kZoom, 0x2044, 8, 1, 0x02, 0x02, writer(can_write_zoom_keypress_mode)},
      {"can_write_focus_keypress_mode", kFocus, 0x2044, 8, 1, 0x06, 0x06, writer(can_write_focus_keypress_mode)},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    {
      Nodes n;
      n.put(c.node.id, 0x2036, 0, 500, 2);  // the changer's largest current, read before a current
      ASSERT_EQ(0, c.write(n.si.get(), c.value));
      EXPECT_EQ(le_bytes(c.written, c.width), n.bytes(c.node.id, c.index, c.sub));
      n.sim.set_abort(c.node.id, c.index, c.sub, kAbort);
      EXPECT_EQ(c.node.aborted, c.write(n.si.get(), c.value));
    }
    Nodes n;
    n.si.get()->*c.node.avail = 0;
    CapturePrintf log;
    EXPECT_EQ(ERR_CAN_NODE_NOT_AVAIL, c.write(n.si.get(), c.value));
    EXPECT_NE(std::string::npos, log.text().find(std::string(c.name) + ": " + c.node.missing)) << log.text();
    EXPECT_EQ("", std::string(n.sim.log()));  // no transfer
  }
}

TEST(CanNodeRegisters, ModesAndDiskVelocityKeepTheirRanges) {
  Nodes n;
  sysInfo* si = n.si.get();
  EXPECT_NE(0, can_write_zoom_dd_mode(si, 5));
  EXPECT_NE(0, can_write_rs_dd_mode(si, -1));
  EXPECT_EQ("", std::string(n.sim.log()));
  // The velocity goes out as a single-precision word; only a written one is remembered.
  for (float v : {10.0f, 51.0f, 10000.0f}) {
    ASSERT_EQ(0, can_write_zoom_dd_targetVel(si, v)) << v;
    EXPECT_EQ(le_bytes(float_word(v), 4), n.bytes(70, 0x2004, 0)) << v;
    EXPECT_FLOAT_EQ(v, si->ddTargetVel);
  }
  for (float v : {9.9f, 10000.5f}) {
    EXPECT_NE(0, can_write_zoom_dd_targetVel(si, v)) << v;
    EXPECT_FLOAT_EQ(10000.0f, si->ddTargetVel);
  }
  n.sim.set_abort(70, 0x2004, 0, kAbort);
  EXPECT_EQ(ERR_CAN_SDO_ZOOM_ERROR, can_write_zoom_dd_targetVel(si, 64));
  EXPECT_FLOAT_EQ(10000.0f, si->ddTargetVel);
  // The changer's current needs its largest current read first: without it nothing is written.
  n.sim.set_abort(68, 0x2036, 0, kAbort);
  EXPECT_EQ(ERR_CAN_SDO_ROF_ERROR, can_write_rs_current(si, 200));
  EXPECT_TRUE(n.bytes(68, 0x2034, 0).empty());
}

// The light-source node: each register's object and width, and the largest value it takes.
TEST(CanNodeRegisters, LightSourceRegistersAndTheirLimits) {
  struct Case {
    const char* name;
    uint16_t index;
    int width;
    uint32_t top;        // the largest value written
    uint32_t refused;    // 0: no limit
    std::function<int(sysInfo*, uint32_t)> write;
  } cases[] = {
      {"setup", 0x2000, 1, 0xFF, 0, [](sysInfo* s, uint32_t v) { return can_write_led_setup(s, uint8_t(v)); }},
      {"level", 0x2001, 2, 0xFFFF, 0, [](sysInfo* s, uint32_t v) { return can_write_llc(s, uint16_t(v), 0); }},
      {"current limit", 0x2002, 2, 1000, 1001, can_write_llc_avgcurlmt},
      {"forward voltage", 0x2004, 2, 10000, 10001, can_write_llc_fwdvlt},
      {"phase", 0x2005, 2, 360, 361, can_write_llc_phase},
      {"pwm frequency", 0x2006, 4, 1000000, 1000001, can_write_llc_pwmfreq},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Nodes n;
    sysInfo* si = n.si.get();
    ASSERT_EQ(0, c.write(si, c.top));
    EXPECT_EQ(le_bytes(c.top, c.width), n.bytes(61, c.index, 0));
    if (c.refused) {
      EXPECT_EQ(ERR_PARAM_OUT_OF_RANGE, c.write(si, c.refused));
      EXPECT_EQ(le_bytes(c.top, c.width), n.bytes(61, c.index, 0));
    }
    n.sim.set_abort(61, c.index, 0, kAbort);
    EXPECT_EQ(ERR_CAN_SDO_LED_ERROR, c.write(si, c.top));
  }
  Nodes n;
  sysInfo* si = n.si.get();
  // The phase's range applies to its low half-word.
  ASSERT_EQ(0, can_write_llc_phase(si, 0x10000 + 90));
  EXPECT_EQ(le_bytes(90, 2), n.bytes(61, 0x2005, 0));
  uint16_t phase = 0;
  ASSERT_EQ(0, can_read_llc_phase(si, &phase));
  EXPECT_EQ(90, phase);
  n.put(61, 0x2000, 0, 0x3C, 1);
  uint8_t setup = 0;
  ASSERT_EQ(0, can_read_led_setup(si, &setup));
  EXPECT_EQ(0x3C, setup);
  // The level read inverted; the output is written even when the read fails.
  n.put(61, 0x2001, 0, 0x00FF, 2);
  uint16_t level = 0;
  ASSERT_EQ(0, can_read_llc(si, &level, 1));
  EXPECT_EQ(0xFF00, level);
  // The pulse width: a single-precision word, only on the pulse-capable drivers.
  for (uint32_t product : {0x2672150Du, 0x26722381u}) {
    si->can->ledProductId = int32_t(product);
    ASSERT_EQ(0, can_write_llc_plswidth(si, 16.78f));
    EXPECT_EQ(le_bytes(float_word(16.78f), 4), n.bytes(61, 0x2010, 0));
    EXPECT_EQ(ERR_PARAM_OUT_OF_RANGE, can_write_llc_plswidth(si, 16.79f));
    EXPECT_EQ(ERR_PARAM_OUT_OF_RANGE, can_write_llc_plswidth(si, -0.01f));
    ASSERT_EQ(0, can_write_llc_plswidth(si, 0.0f));
    EXPECT_EQ(le_bytes(float_word(0.0f), 4), n.bytes(61, 0x2010, 0));
    ASSERT_EQ(0, can_write_llc_plswidth(si, 16.78f));
    float w = 0;
    ASSERT_EQ(0, can_read_llc_plswidth(si, &w));
    EXPECT_FLOAT_EQ(16.78f, w);
  }
  si->can->ledProductId = 0x2672137D;
  float w = 0;
  EXPECT_EQ(ERR_CAN_HW_DOESNOT_UNDERSTAND_REQUEST, can_read_llc_plswidth(si, &w));
}

// Both disks on and off with the control byte's other bits kept; at speed by the error word's bit
// 5; the beam attenuated by the status byte's bit 3.
TEST(CanNodeRegisters, DiffuserDisksAsAWhole) {
  {
    Nodes n;
    sysInfo* si = n.si.get();
    n.put(70, 0x2000, 0, 0xF0, 1);
  n.put(68, 0x2000, 0, 0x0E, 1);
  ASSERT_EQ(0, can_enable_dd(si, 1));
  EXPECT_EQ(le_bytes(0xF1, 1), n.bytes(70, 0x2000, 0));
  EXPECT_EQ(le_bytes(0x0F, 1), n.bytes(68, 0x2000, 0));
  ASSERT_EQ(0, can_enable_dd(si, 0));
  EXPECT_EQ(le_bytes(0xF0, 1), n.bytes(70, 0x2000, 0));
  EXPECT_EQ(le_bytes(0x0E, 1), n.bytes(68, 0x2000, 0));
  }
  // The simulated disks report themselves slow in the error word's bit 5 for their first
  // speed_reads looks (-1: always); zoom_looks looks at the zoom disk come first.
  struct Case {
    const char* name;
    uint8_t zoom_control, rs_control;
    int speed_reads, zoom_looks;
    uint32_t other_bits;
    int error, at_speed;
  } cases[] = {
      {"both at speed", 1, 1, 0, 0, 0, 0, 1},
      {"both slow", 1, 1, -1, 0, 0, 0, 0},
      {"the ring/spot disk slow", 1, 1, 1, 1, 0, 0, 0},
      {"other error bits", 1, 1, 0, 0, 0x00DF0000, 0, 1},
      {"the zoom disk off", 0, 1, -1, 0, 0, ERR_CAN_DD_ZOOM_DISABLED, 1},
      {"the ring/spot disk off", 1, 0, 0, 0, 0, ERR_CAN_DD_RS_DISABLED, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Nodes d;
    d.sim.set_disk_speed_reads(c.speed_reads);
    d.put(70, 0x2000, 0, c.zoom_control, 1);
    d.put(68, 0x2000, 0, c.rs_control, 1);
    d.put(70, 0x1002, 0, c.other_bits, 4);
    d.put(68, 0x1002, 0, c.other_bits, 4);
    uint16_t word = 0;
    for (int k = 0; k < c.zoom_looks; ++k) ASSERT_EQ(0, can_read_zoom_error(d.si.get(), &word));
    int at_speed = -1;
    EXPECT_EQ(c.error, can_dd_at_speed(d.si.get(), &at_speed));
    EXPECT_EQ(c.at_speed, at_speed);
  }
  // The beam: the zoom node's status when it is there, else the ring/spot node's.
  Nodes n;
  sysInfo* si = n.si.get();
  n.put(70, 0x2001, 0, 0x08, 1);
  n.put(68, 0x2001, 0, 0x00, 1);
  int attenuated = -1;
  ASSERT_EQ(0, can_beam_attenuated(si, &attenuated));
  EXPECT_EQ(0, attenuated);
  si->ddZoomAvail = 0;
  ASSERT_EQ(0, can_beam_attenuated(si, &attenuated));
  EXPECT_EQ(1, attenuated);
  EXPECT_EQ(ERR_BEAM_ATTENUATOR, can_wait_for_dd_at_speed(si, 10000));
  si->ddRsAvail = 0;
  ASSERT_EQ(0, can_beam_attenuated(si, &attenuated));
  EXPECT_EQ(0, attenuated);
}

TEST(CanNodeRegisters, DiskTargetVelocityFromTheCameraRate) {
  struct Case {
    float dd_rate;
    double camera_rate;
    int8_t slot;
    float velocity;
  } cases[] = {
      {-1, 60, 0, 60 * 0.85f}, {-1, 25, 0, 25 / 0.85f}, {-1, 30, 0, 30 / 0.85f}, {-1, 31, 0, 31 * 0.85f},
      {-1, 75, 0, 75 * 0.85f}, {-1, 75.5, 0, 64},       {-1, 100, 0, 64},        {40, 60, 0, 40},
      {-1, 60, -1, 64},
      {-1, 60, 1, 64},  // beyond the last mode
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dd_rate << " " << c.camera_rate << " " << int(c.slot));
    sysInfo si{};
    si.diffDiskRate = c.dd_rate, si.diffDiskFraction = 0.85f;
    si.primaryModeCount = 1, si.lastModeSlot = 0, si.modeRates[0] = c.camera_rate, si.acqModeSlot = c.slot;
    EXPECT_NEAR(c.velocity, can_dd_target_velocity(&si), 1e-4);
  }
  EXPECT_EQ(64.0f, can_dd_target_velocity(nullptr));
}

TEST(CanNodeRegisters, LightLevelRangeWritesLimitThenVoltage) {
  struct Case {
    int range;
    uint32_t limit, volts;  // 0: not written
  } cases[] = {{0, 700, 3300}, {1, 900, 3600}, {5, 1000, 4500}, {-1, 1000, 4500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    Nodes n;
    sysInfo* si = n.si.get();
    si->llc[0] = sysLlcSet{0, 4095, 2000, 3, 20000, 700, 3300, 900, 3600, 50};
    ASSERT_EQ(0, can_set_llc_range(si, c.range));
    EXPECT_EQ(le_bytes(c.limit, 2), n.bytes(61, 0x2002, 0));
    EXPECT_EQ(le_bytes(c.volts, 2), n.bytes(61, 0x2004, 0));
  }
  Nodes n;
  sysInfo* si = n.si.get();
  // A zero limit is left alone, the voltage still written; a refused limit stops before the voltage.
  si->llc[0] = sysLlcSet{0, 4095, 2000, 3, 20000, 0, 3300, 1200, 3600, 50};
  ASSERT_EQ(0, can_set_llc_range(si, 0));
  EXPECT_TRUE(n.bytes(61, 0x2002, 0).empty());
  EXPECT_EQ(le_bytes(3300, 2), n.bytes(61, 0x2004, 0));
  CapturePrintf log;
  EXPECT_EQ(ERR_PARAM_OUT_OF_RANGE, can_set_llc_range(si, 1));
  EXPECT_EQ(le_bytes(3300, 2), n.bytes(61, 0x2004, 0));
  EXPECT_NE(std::string::npos, log.text().find("can_set_llc_range failed: ERR_PARAM_OUT_OF_RANGE\n")) << log.text();
  si->board_type = 3;
  EXPECT_EQ(ERR_WRONG_INSTR_BOARD, can_set_llc_range(si, 0));
  EXPECT_NE(std::string::npos, log.text().find("can_set_llc_range failed: ERR_WRONG_INSTR_BOARD\n")) << log.text();
}

// Without a motion controller record the Z axis's external closed loop is switched on the bus's
// closed-loop amplifier (node 20, object 21D6h), through the path the CAN layer installs.
TEST(CanNodeRegisters, TheZAxisExternalLoopWithoutAMotionControllerGoesToTheAmplifier) {
  Nodes n;
  n.sim.set_node(20, 1, 0);
  can_attach_sequences();
  ASSERT_EQ(0, mc_set_z_external_closed_loop_enabled(nullptr, true));
  EXPECT_EQ(le_bytes(2, 2), n.bytes(20, 0x21D6, 0));
  ASSERT_EQ(0, mc_set_z_external_closed_loop_enabled(nullptr, false));
  EXPECT_EQ(le_bytes(0, 2), n.bytes(20, 0x21D6, 0));
  n.sim.set_abort(20, 0x21D6, 0, kAbort);
  EXPECT_EQ(ERR_CAN_SDO_CLM_ERROR, mc_set_z_external_closed_loop_enabled(nullptr, true));
  inst_reset_sequences();
}

}  // namespace

}  // namespace can_node_registers_test
