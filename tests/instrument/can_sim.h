// The simulated CANopen bridge library as the tests drive it: bound by the program under its own
// path, its "SimCan*" knobs looked up from the same loaded copy. The waits of the CAN layer are
// counted, not slept.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "core/hooks.h"
#include "core/sys_info.h"
#include "instrument/board_link.h"
#include "instrument/can/can_bridge.h"
#include "instrument/can/can_events.h"
#include "sim/sim_world.h"
#include "test_data.h"

namespace can_sim {
// Atomic, so that waits on other threads can be counted while the test reads. A 3 s wait polled
// every 50 ms leaves 60 here and 3000 in the millisecond sum. The constructor of SimCan zeroes
// both; a test zeroes one again to count a single call.
inline std::atomic<int> g_sleeps{0};
inline std::atomic<int64_t> g_slept_ms{0};
inline void sleep_ms(int32_t ms) { ++g_sleeps, g_slept_ms += ms; }
inline void no_flush() {}
}  // namespace can_sim

// Replaces process-wide hooks for its lifetime and puts back what it found, so objects that
// overlap must be destroyed in reverse order of construction.
struct SimCan {
  void* handle = nullptr;
  void (*reset)() = nullptr;
  void (*set_bridge)(const uint8_t*, const uint8_t*, int, int32_t) = nullptr;
  int (*enumerations)() = nullptr;
  void (*set_firmware)(uint8_t, uint8_t) = nullptr;
  void (*set_configuration)(uint8_t, uint32_t) = nullptr;
  void (*set_bridge_error)(uint32_t, int) = nullptr;
  void (*set_node)(uint8_t, int, int) = nullptr;
  int (*node_polls)(uint8_t) = nullptr;
  void (*set_object)(uint8_t, uint16_t, uint8_t, const void*, uint32_t) = nullptr;
  int32_t (*get_object)(uint8_t, uint16_t, uint8_t, void*, uint32_t) = nullptr;
  void (*set_abort)(uint8_t, uint16_t, uint8_t, uint32_t) = nullptr;
  void (*set_short)(uint8_t, uint16_t, uint8_t, uint32_t) = nullptr;
  void (*force)(const char*, int32_t) = nullptr;
  void (*send_pdos)(const canPdoMsg*, int32_t, int32_t) = nullptr;
  void (*send_emcy)(uint32_t, uint32_t, const uint8_t*, uint8_t) = nullptr;
  int (*wait_delivered)(int32_t) = nullptr;
  const char* (*log)() = nullptr;
  void (*clear_log)() = nullptr;
  void (*set_homing)(int, int) = nullptr;
  void (*set_home_settle)(int) = nullptr;
  void (*set_brush_motor_travel)(int, int) = nullptr;
  void (*set_disk_speed_reads)(int) = nullptr;
  void (*attach_world)(SimWorld*, SimClock*) = nullptr;  // what the PZT nodes play into
  void (*set_stepnet)(uint8_t, double, uint32_t, int, const SimGauge*) = nullptr;

  // Initialised before the constructor's body runs, so these two hold the hooks as they were
  // before the body replaces them.
  void (*saved_sleep)(int32_t) = inst_sleep_ms;
  tb_flush_events_fn saved_flush = tb_flush_events;

  static constexpr uint8_t kMac[6] = {0x00, 0x50, 0xC2, 0x11, 0x22, 0x33};
  static constexpr uint8_t kIp[4] = {192, 168, 7, 20};

  SimCan() {
    handle = dlopen(TS_SIM_CAN, RTLD_NOW | RTLD_LOCAL);
    // The knobs stay null and the hooks untouched; connect() then returns false, and a caller can
    // test a knob such as attach_world for null.
    if (!handle) return;
    // fn is a reference to the member, so decay_t strips the reference to give the function
    // pointer type the cast needs.
    auto sym = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::decay_t<decltype(fn)>>(dlsym(handle, name));
    };
    sym(reset, "SimCanReset"), sym(set_bridge, "SimCanSetBridge"), sym(enumerations, "SimCanEnumerations");
    sym(set_firmware, "SimCanSetFirmware"), sym(set_configuration, "SimCanSetConfiguration");
    sym(set_bridge_error, "SimCanSetBridgeError"), sym(set_node, "SimCanSetNode");
    sym(node_polls, "SimCanNodePolls"), sym(set_object, "SimCanSetObject"), sym(get_object, "SimCanGetObject");
    sym(set_abort, "SimCanSetAbort"), sym(set_short, "SimCanSetShortTransfer"), sym(force, "SimCanForceStatus");
    sym(send_pdos, "SimCanSendPdos"), sym(send_emcy, "SimCanSendEmcy"), sym(wait_delivered, "SimCanWaitDelivered");
    sym(log, "SimCanLog"), sym(clear_log, "SimCanClearLog");
    sym(set_homing, "SimCanSetHoming"), sym(set_disk_speed_reads, "SimCanSetDiskSpeedReads");
    sym(set_home_settle, "SimCanSetHomeSettle"), sym(set_brush_motor_travel, "SimCanSetBrushMotorTravel");
    sym(attach_world, "SimCanAttachWorld"), sym(set_stepnet, "SimCanSetStepNet");
    // The simulator's state lives in the loaded library, not in this object, so it is cleared
    // before this bridge is described.
    reset();
    set_bridge(kMac, kIp, 1, 1);
    can_sim::g_sleeps = 0, can_sim::g_slept_ms = 0;
    inst_sleep_ms = can_sim::sleep_ms;
    tb_flush_events = can_sim::no_flush;
    can_set_library(TS_SIM_CAN);
  }
  ~SimCan() {
    // Events and binding are released while the library is still loaded; dlclose may unmap the
    // code they use.
    can_events_free_resources();
    can_unbind_library();
    inst_sleep_ms = saved_sleep;
    tb_flush_events = saved_flush;
    if (handle) {
      // reset points into the library, so it is called before dlclose, and only with a handle,
      // since without one it is null.
      reset();
      dlclose(handle);
    }
  }
  // Binds the library and connects to the bridge at its address.
  bool connect() {
    if (!handle || can_bind_library() != 0) return false;
    uint32_t address;
    std::memcpy(&address, kIp, 4);
    return can_lib().Connect(address) == kCanOk;
  }
  // T fixes the object's size: set<uint8_t>(..., 0) writes one byte, where a plain 0 would deduce
  // int and write four.
  template <typename T>
  void set(uint8_t node, uint16_t index, uint8_t sub, T value) {
    set_object(node, index, sub, &value, sizeof value);
  }
  std::vector<uint8_t> object(uint8_t node, uint16_t index, uint8_t sub) {
    // Room for the largest object the tests read back, a ramp slot of 16384 two-byte points, 32768
    // bytes.
    std::vector<uint8_t> bytes(70000);
    const int32_t n = get_object(node, index, sub, bytes.data(), uint32_t(bytes.size()));
    // A negative result gives an empty vector, which le() turns into 0, so a failed read and a
    // zero register look alike there.
    bytes.resize(n < 0 ? 0 : size_t(n));
    return bytes;
  }
};

// A little-endian register value from its bytes.
inline uint32_t le(const std::vector<uint8_t>& b) {
  uint32_t v = 0;
  // Bytes 01 21 give 0x2101. Short objects are zero-extended, bytes past the fourth are ignored,
  // and a float comes back as its raw bits.
  for (size_t i = 0; i < b.size() && i < 4; ++i) v |= uint32_t(b[i]) << (8 * i);
  return v;
}

inline canPdoMsg pdo(uint32_t cob, std::initializer_list<uint8_t> data) {
  // Zeroed first, so data bytes beyond the list and the fields not set here are 0.
  canPdoMsg m{};
  m.cobId = cob;
  int i = 0;
  for (uint8_t b : data) m.data[i++] = b;
  return m;
}
