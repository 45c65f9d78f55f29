// The simulated register bus behind the boards' register access: the three calls of the board's
// kernel driver, exported by name, over units that carry a QEDMI interferometer board. Its three
// channels count the world's travel in sixty-fourths of the laser wavelength in the world's air,
// each through a gauge of its own (the count scale a channel's configuration corrects, offset,
// drift, noise); its status bytes and signal strengths are what the test sets. One offset is two
// registers: read, 0 is the general status and 4, 8, 12 the counts; written, 0 is the command and
// 4, 8, 12 the control words. Every access is recorded. Besides the driver's calls it exports
// "SimRegBus*" functions that only the tests call.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "instrument/boards/register_bus_entry.h"
#include "sim/sim_world.h"

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int32_t kFileNotFound = 2, kInvalidHandle = 6, kBadCommand = 22, kGenFailure = 31;
constexpr double kLaser = 6.32992e-7;  // metres in vacuum

struct Qedmi {
  SimGauge channel[3];
  uint8_t general = 0x3C;  // DLL0, DLL1 and PLL locked, reference present
  uint8_t status[3] = {};
  int16_t signal[3] = {1200, 1100, 1000};
  uint32_t written[32] = {};  // the last value written at each offset
};

struct Bus {
  std::mutex lock;
  std::map<int, Qedmi> units;
  std::map<int32_t, int> open;  // handle -> unit
  int32_t next_handle = 100;
  // A failing access: at this offset and direction (1 write, 0 read) the driver answers code.
  int fail_offset = -1, fail_direction = -1;
  int32_t fail_code = 0;
  SimWorld* world = nullptr;
  SimClock* clock = nullptr;
  std::string trace;
  void note(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    char t[128];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(t, sizeof t, fmt, ap);
    va_end(ap);
    trace += t;
  }
};
Bus& bus() {
  static Bus b;
  return b;
}

int32_t count_of(Bus& b, Qedmi& q, int channel) {
  const double t = b.clock ? b.clock->now() : 0.0;
  const double n = b.world ? b.world->index_of_air() : 1.0;
  return int32_t(std::llround(q.channel[channel].metres(b.world, t) * 64 * n / kLaser));
}

// A read of `width` bytes at `offset`; false for a register the board does not have.
bool read_register(Bus& b, Qedmi& q, uint32_t offset, int width, uint32_t* value) {
  if (width == 1 && offset <= 3) return *value = offset == 0 ? q.general : q.status[offset - 1], true;
  if (width == 4 && (offset == 4 || offset == 8 || offset == 12))
    return *value = uint32_t(count_of(b, q, int(offset / 4) - 1)), true;
  if (width == 2 && (offset == 18 || offset == 20 || offset == 22))
    return *value = uint16_t(q.signal[(offset - 18) / 2]), true;
  return false;
}

bool write_register(Qedmi& q, uint32_t offset, int width, uint32_t value) {
  const bool known = (width == 4 && (offset == 0 || offset == 16 || offset == 20 || offset == 24 || offset == 28)) ||
                     (width == 2 && (offset == 4 || offset == 8 || offset == 12));
  if (known) q.written[offset] = value;
  return known;
}

}  // namespace

SIM_EXPORT int32_t RegBusOpen(const char* device, int32_t* handle) {
  Bus& b = bus();
  std::lock_guard<std::mutex> g(b.lock);
  *handle = -1;
  int unit = -1;
  if (!device || std::sscanf(device, "\\\\.\\RUZavu%d", &unit) != 1 || !b.units.count(unit)) return kFileNotFound;
  *handle = b.next_handle++;
  b.open[*handle] = unit;
  b.note("open %d\n", unit);
  return 0;
}

SIM_EXPORT int32_t RegBusClose(int32_t handle) {
  Bus& b = bus();
  std::lock_guard<std::mutex> g(b.lock);
  if (!b.open.erase(handle)) return kInvalidHandle;
  b.note("close\n");
  return 0;
}

SIM_EXPORT int32_t RegBusControl(int32_t handle, uint32_t code, const void* in, uint32_t in_bytes, void* out,
                                 uint32_t out_bytes, uint32_t* returned) {
  Bus& b = bus();
  std::lock_guard<std::mutex> g(b.lock);
  *returned = 0;
  auto it = b.open.find(handle);
  if (it == b.open.end()) return kInvalidHandle;
  regBusRequest r{};
  if (code != kRegBusIoControl || in_bytes != sizeof r || out_bytes != sizeof r) return kBadCommand;
  std::memcpy(&r, in, sizeof r);
  if (r.operation < 1 || r.operation > 6) return kBadCommand;
  const bool write = r.operation >= 4;
  const int width = 1 << ((r.operation - 1) % 3);
  if (int(r.offset) == b.fail_offset && int(write) == b.fail_direction) return b.fail_code;
  Qedmi& q = b.units[it->second];
  const bool known = write ? write_register(q, r.offset, width, r.value) : read_register(b, q, r.offset, width, &r.value);
  b.note("%c%d %u 0x%X%s\n", write ? 'W' : 'R', width * 8, r.offset, r.value, known ? "" : " refused");
  if (!known) return kGenFailure;
  std::memcpy(out, &r, sizeof r);
  *returned = sizeof r;
  return 0;
}

// ---- what only the tests call ----------------------------------------------------------------

SIM_EXPORT void SimRegBusReset() {
  Bus& b = bus();
  std::lock_guard<std::mutex> g(b.lock);
  b.units.clear(), b.open.clear();
  b.fail_offset = b.fail_direction = -1, b.fail_code = 0;
  b.world = nullptr, b.clock = nullptr;
  b.trace.clear();
}

// A QEDMI board at `unit`, its channels reading the world's travel exactly.
SIM_EXPORT void SimRegBusAddQedmi(int unit) {
  std::lock_guard<std::mutex> g(bus().lock);
  bus().units[unit] = Qedmi{};
}

// What channel 1-3 makes of the travel.
SIM_EXPORT void SimRegBusSetChannel(int unit, int channel, const SimGauge* gauge) {
  std::lock_guard<std::mutex> g(bus().lock);
  bus().units[unit].channel[(channel - 1) % 3] = *gauge;
}

// The status byte of channel 1-3, or the general status byte for channel 0, and the signal strength.
SIM_EXPORT void SimRegBusSetStatus(int unit, int channel, uint8_t status, int16_t signal) {
  std::lock_guard<std::mutex> g(bus().lock);
  Qedmi& q = bus().units[unit];
  if (channel == 0) q.general = status;
  else q.status[(channel - 1) % 3] = status, q.signal[(channel - 1) % 3] = signal;
}

// The access at offset in that direction (1 write, 0 read) answers the platform code (0: none).
SIM_EXPORT void SimRegBusFail(int offset, int direction, int32_t code) {
  std::lock_guard<std::mutex> g(bus().lock);
  bus().fail_offset = code ? offset : -1, bus().fail_direction = direction, bus().fail_code = code;
}

SIM_EXPORT void SimRegBusAttachWorld(SimWorld* world, SimClock* clock) {
  std::lock_guard<std::mutex> g(bus().lock);
  bus().world = world, bus().clock = clock;
}

// Every access since the last clear: "open N", "close", and "R8 0 0x3C" or "W16 4 0x20" lines.
SIM_EXPORT const char* SimRegBusTrace() { return bus().trace.c_str(); }
SIM_EXPORT void SimRegBusClearTrace() {
  std::lock_guard<std::mutex> g(bus().lock);
  bus().trace.clear();
}
SIM_EXPORT int SimRegBusOpenCount() { return int(bus().open.size()); }
