// The simulated register bus behind the boards' register access: the three calls of the board's
// kernel driver, exported by name, over units that carry a QEDMI interferometer board or a Tarn
// instrument board (its byte registers below, before the QEDMI's). Its three
// channels count the world's travel in sixty-fourths of the laser wavelength in the world's air,
// each through a gauge of its own (the count scale a channel's configuration corrects, offset,
// drift, noise); its status bytes and signal strengths are what the test sets. Without boards of a
// test's own, the first open places those of the configuration folder's "sim_regbus.ini", which
// the scenario generator writes, and the boards then play into the world of the simulated camera
// library the program loaded. One offset is two
// registers: read, 0 is the general status and 4, 8, 12 the counts; written, 0 is the command and
// 4, 8, 12 the control words. Every access is recorded. Besides the driver's calls it exports
// "SimRegBus*" functions that only the tests call.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include <algorithm>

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

struct Tarn;
struct Bus {
  std::mutex lock;
  std::map<int, Qedmi> units;
  std::map<int, Tarn*> tarns;
  std::map<int32_t, int> open;  // handle -> unit
  int32_t next_handle = 100;
  // A failing access: at this offset and direction (1 write, 0 read) the driver answers code.
  int fail_offset = -1, fail_direction = -1;
  int32_t fail_code = 0;
  SimWorld* world = nullptr;
  SimClock* clock = nullptr;
  bool file_looked_for = false;  // the configuration's bus file, once after a reset
  bool from_file = false;        // the boards came from that file: a program run, not a test's set-up
  bool joined = false;           // playing into the camera library's world in a program run
  std::string trace;
  ~Bus();  // frees the Tarn boards it holds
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


// The Tarn instrument board: byte registers only. Written, 0 is motor control and 1 ramp control
// (bit 0 starts the ramp, 3 and 5 clear the PZT faults), 2-9 the ramp's start, end and rate,
// 10-11 the ramp-memory page, 12-13 the light-level DAC, 14-15 the PZT DAC, 16-31 the page's
// eight words; read, 0 and 1 are status, 4-5 the ramp's current address, 12 the versions, 13 the
// board type, 14 switches B and C, 16-31 the words. The zoom reaches an end switch after a few
// status reads once driven. A started ramp plays its words from the start to the end address at
// 4000 / (65536 - rate) kHz into the world: the words' 14-bit codes, the ramp's zero (-7692) as
// the world's offset; its camera trigger is the first word whose bit 15 is set. The light-level
// DAC's value over 4095 is the world's light, unless the light comes through an attenuator.
struct Tarn {
  uint8_t motor = 0, ramp = 0;
  uint16_t start = 0, end = 0, rate = 0, page = 0, llc = 0, pzt = 0;
  std::vector<uint16_t> memory = std::vector<uint16_t>(65536, 0);
  uint8_t board_type = 5, versions = 0x21;
  // Knobs.
  int zoom = -1;            // the end switch the zoom stands at: 0, 1, or -1 between them
  int zoom_polls = 3;       // status reads after a drive starts until the end switch closes
  bool zoom_stuck = false;  // never reaches an end
  bool zoom_oc = false;     // the motor trips on over-current when driven
  bool oc = false;
  bool stack_fault = false, ground_fault = false, hv_tripped = false;
  bool ctrlr_good = true, inst_good = true;
  bool busy_stuck = false;  // the ramp status says running for ever
  bool shutter_fails = false;  // a motor-control write that opens the shutter is refused
  bool light_dac = true;    // the light-level DAC sets the world's light (not beside an attenuator)
  bool switch_a = false, switch_b = false, switch_c = false;
  int moving = 0;           // status reads left of a drive
  double ramp_t0 = 0, ramp_hz = 0;
  // The ramp's end in the clock's own ticks (an end kept in seconds can lie between two ticks,
  // and a clock brought to it would stop one tick short), and in real time in a program run.
  int64_t ramp_end = 0;
  SimRealTimeRamp real_ramp;
  bool playing = false;
  int starts = 0;
};

Bus::~Bus() {
  for (auto& t : tarns) delete t.second;
}

constexpr double kTarnZero = 8192 - 7692;  // the ramp's zero on the 0..16383 scale of the codes

double tarn_hz(uint16_t rate) { return 4000e3 / (65536.0 - rate); }
double tarn_code(uint16_t word) {
  const int code = word & 0x3FFF;
  return (code >= 0x2000 ? code - 0x4000 : code) + 8192.0;
}

// The program may unload the camera library before it switches the board off: a joined world is
// used only while its library is loaded, and forgotten once it is gone.
void keep_joined(Bus& b) {
  if (b.joined && !sim_join_camera_world(&b.world, &b.clock)) b.world = nullptr, b.clock = nullptr, b.joined = false;
}

bool tarn_running(const Bus& b, const Tarn& t) {
  if (t.busy_stuck) return true;
  if (b.joined && t.playing) t.real_ramp.catch_up(b.clock, t.ramp_end);
  return t.playing && b.clock && b.clock->ticks() < t.ramp_end;
}

void tarn_motor_write(Tarn& t, uint8_t v) {
  const int drive = v & 3;
  if (drive && drive != (t.motor & 3)) t.moving = t.zoom_polls;
  if (v & 0x08) t.oc = false;
  t.motor = v;
}

void tarn_start(Bus& b, Tarn& t) {
  ++t.starts;
  keep_joined(b);
  if (!b.clock || t.end < t.start) return;
  t.ramp_hz = tarn_hz(t.rate);
  const int64_t t0 = b.clock->ticks();
  t.ramp_t0 = SimClock::seconds_of(t0);
  const double seconds = double(int(t.end) - int(t.start) + 1) / t.ramp_hz;
  t.ramp_end = t0 + SimClock::ticks_of(seconds);
  t.real_ramp.start(seconds);
  t.playing = true;
  if (!b.world) return;
  std::vector<uint16_t> points;
  double trigger = -1;
  for (uint32_t a = t.start; a <= t.end; ++a) {
    if (trigger < 0 && (t.memory[a] & 0x8000)) trigger = a - t.start;
    points.push_back(uint16_t(tarn_code(t.memory[a])));
  }
  b.world->ramp = {points, t0, t.ramp_hz, kTarnZero, true, trigger < 0 ? 0 : trigger};
  b.world->pzt_gain = 1;
}

void tarn_pzt_write(Bus& b, Tarn& t) {
  t.playing = false;
  t.real_ramp.stop();
  keep_joined(b);
  if (b.world) b.world->ramp = {{uint16_t(tarn_code(t.pzt))}, 0, 0, kTarnZero, false, 0}, b.world->pzt_gain = 1;
}

bool tarn_write(Bus& b, Tarn& t, uint32_t offset, int width, uint32_t value) {
  if (width != 1 || offset > 31) return false;
  const uint8_t v = uint8_t(value);
  auto low = [&](uint16_t& w) { w = uint16_t((w & 0xFF00) | v); };
  auto high = [&](uint16_t& w) { w = uint16_t((w & 0x00FF) | v << 8); };
  switch (offset) {
    case 0:
      if (t.shutter_fails && (v & 0x10)) return false;
      tarn_motor_write(t, v);
      break;
    case 1:
      if (v & 0x08) t.stack_fault = false;
      if (v & 0x20) t.ground_fault = false;
      t.ramp = uint8_t(v & ~0x29);
      if (v & 0x01) tarn_start(b, t);
      break;
    case 2: low(t.start); break;
    case 3: high(t.start); break;
    case 6: low(t.end); break;
    case 7: high(t.end); break;
    case 8: low(t.rate); break;
    case 9: high(t.rate); break;
    case 10: t.page = uint16_t((t.page & 0xFF00) | v); break;
    case 11: t.page = uint16_t((t.page & 0x00FF) | (v & 0x1F) << 8); break;
    case 12: low(t.llc); break;
    case 13:
      high(t.llc);
      keep_joined(b);
      if (t.light_dac && b.world && b.clock) b.world->set_light(std::min(1.0, t.llc / 4095.0), b.clock->now());
      break;
    case 14: low(t.pzt); break;
    case 15:
      high(t.pzt);
      tarn_pzt_write(b, t);
      break;
    case 4:
    case 5: return false;
    default: {
      uint16_t& w = t.memory[(uint32_t(t.page) << 3 | (offset - 16) / 2) & 0xFFFF];
      if (offset % 2 == 0) low(w);
      else high(w);
    }
  }
  return true;
}

bool tarn_read(Bus& b, Tarn& t, uint32_t offset, int width, uint32_t* value) {
  if (width != 1 || offset > 31) return false;
  if (offset == 1 || offset == 4 || offset == 5) keep_joined(b);
  switch (offset) {
    case 0: {
      const int drive = t.motor & 3;
      if (drive && t.zoom_oc) t.oc = true;
      if (drive && !t.oc && !t.zoom_stuck && t.moving > 0 && --t.moving == 0) t.zoom = drive == 2 ? 1 : 0;
      if (drive && t.moving > 0) t.zoom = -1;
      uint8_t s = 0;
      if (t.zoom == 0) s |= 0x04;
      if (t.zoom == 1) s |= 0x08;
      if (t.oc) s |= 0x10;
      if (t.switch_a) s |= 0x20;
      if (t.ctrlr_good) s |= 0x40;
      if (t.inst_good) s |= 0x80;
      return *value = s, true;
    }
    case 1: {
      uint8_t s = 0;
      if (tarn_running(b, t)) s |= 0x02;
      if (t.stack_fault) s |= 0x04;
      if (t.ground_fault) s |= 0x10;
      if (t.hv_tripped || !(t.ramp & 0x40)) s |= 0x40;
      return *value = s, true;
    }
    case 4:
    case 5: {
      uint32_t at = t.end;
      if (tarn_running(b, t) && t.playing)
        at = std::min<uint32_t>(t.end, t.start + uint32_t((b.clock->now() - t.ramp_t0) * t.ramp_hz));
      return *value = offset == 4 ? (at & 0xFF) : (at >> 8 & 0xFF), true;
    }
    case 12: return *value = t.versions, true;
    case 13: return *value = t.board_type, true;
    case 14: return *value = (t.switch_b ? 0x02 : 0) | (t.switch_c ? 0x04 : 0), true;
    default:
      if (offset < 16) return false;
      {
        const uint16_t w = t.memory[(uint32_t(t.page) << 3 | (offset - 16) / 2) & 0xFFFF];
        return *value = offset % 2 == 0 ? (w & 0xFF) : (w >> 8), true;
      }
  }
}

void tarn_set(Tarn& t, const char* name, int value);

// The configuration folder's bus file: a "[tarn N]" or "[qedmi N]" section a board at unit N, a
// Tarn's knobs as "name = number" lines (those of SimRegBusTarnSet). Looked for at the first open
// after a reset, and only while no test has placed boards of its own.
void load_bus_file(Bus& b) {
  if (b.file_looked_for || !b.units.empty() || !b.tarns.empty()) return;
  b.file_looked_for = true;
  b.from_file = false;
  const char* dir = std::getenv("TB_CONFIG_DIR");
  if (!dir || !*dir) return;
  std::ifstream in(std::string(dir) + "/sim_regbus.ini");
  Tarn* tarn = nullptr;
  for (std::string line; std::getline(in, line);) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == ';') continue;
    unsigned unit = 0;
    char kind[16] = {};
    if (line[first] == '[') {
      tarn = nullptr;
      if (std::sscanf(line.c_str() + first, "[%15[a-z] %u]", kind, &unit) != 2 || unit > 255) continue;
      if (!std::strcmp(kind, "qedmi")) b.units[int(unit)] = Qedmi{};
      if (!std::strcmp(kind, "tarn")) {
        delete b.tarns[int(unit)];
        tarn = b.tarns[int(unit)] = new Tarn{};
      }
      continue;
    }
    char name[32] = {};
    int value = 0;
    if (tarn && std::sscanf(line.c_str() + first, "%31[a-z_] = %i", name, &value) == 2) tarn_set(*tarn, name, value);
  }
  b.from_file = !b.units.empty() || !b.tarns.empty();
}

// In a program run the boards play into the world of the camera library the program loaded.
void join_camera_world(Bus& b) {
  if (b.world || !b.from_file) return;
  b.joined = sim_join_camera_world(&b.world, &b.clock);
}

}  // namespace

SIM_EXPORT int32_t RegBusOpen(const char* device, int32_t* handle) {
  Bus& b = bus();
  std::lock_guard<std::mutex> g(b.lock);
  load_bus_file(b);
  join_camera_world(b);
  *handle = -1;
  int unit = -1;
  if (!device || std::sscanf(device, "\\\\.\\RUZavu%d", &unit) != 1 || (!b.units.count(unit) && !b.tarns.count(unit))) return kFileNotFound;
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
  bool known;
  if (b.tarns.count(it->second)) {
    Tarn& t = *b.tarns[it->second];
    known = write ? tarn_write(b, t, r.offset, width, r.value) : tarn_read(b, t, r.offset, width, &r.value);
  } else {
    Qedmi& q = b.units[it->second];
    known = write ? write_register(q, r.offset, width, r.value) : read_register(b, q, r.offset, width, &r.value);
  }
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
  for (auto& t : b.tarns) delete t.second;
  b.tarns.clear();
  b.fail_offset = b.fail_direction = -1, b.fail_code = 0;
  b.world = nullptr, b.clock = nullptr;
  b.file_looked_for = b.from_file = b.joined = false;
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

// A Tarn board at `unit`, as switched off: zoom between its ends, supplies good, no faults.
SIM_EXPORT void SimRegBusAddTarn(int unit) {
  std::lock_guard<std::mutex> g(bus().lock);
  delete bus().tarns[unit];
  bus().tarns[unit] = new Tarn{};
}

namespace {
struct TarnField {
  const char* name;
  int Tarn::*i;
  bool Tarn::*f;
};
const TarnField kTarnFields[] = {
    {"zoom", &Tarn::zoom, nullptr}, {"zoom_polls", &Tarn::zoom_polls, nullptr},
    {"starts", &Tarn::starts, nullptr}, {"zoom_stuck", nullptr, &Tarn::zoom_stuck},
    {"zoom_oc", nullptr, &Tarn::zoom_oc}, {"oc", nullptr, &Tarn::oc},
    {"stack_fault", nullptr, &Tarn::stack_fault}, {"ground_fault", nullptr, &Tarn::ground_fault},
    {"hv_tripped", nullptr, &Tarn::hv_tripped}, {"ctrlr_good", nullptr, &Tarn::ctrlr_good},
    {"inst_good", nullptr, &Tarn::inst_good}, {"busy_stuck", nullptr, &Tarn::busy_stuck},
    {"switch_a", nullptr, &Tarn::switch_a}, {"switch_b", nullptr, &Tarn::switch_b},
    {"switch_c", nullptr, &Tarn::switch_c}, {"shutter_fails", nullptr, &Tarn::shutter_fails},
    {"light_dac", nullptr, &Tarn::light_dac},
};

void tarn_set(Tarn& t, const char* name, int value) {
  if (!std::strcmp(name, "board_type")) t.board_type = uint8_t(value);
  if (!std::strcmp(name, "versions")) t.versions = uint8_t(value);
  for (const TarnField& f : kTarnFields)
    if (!std::strcmp(name, f.name)) {
      if (f.i) t.*f.i = value;
      else t.*f.f = value != 0;
    }
}
}  // namespace

// A knob or state of the Tarn board at `unit` by name (the fields above, and "board_type",
// "versions"); reads also give "motor", "ramp", "llc", "pzt", "start", "end", "rate".
SIM_EXPORT void SimRegBusTarnSet(int unit, const char* name, int value) {
  std::lock_guard<std::mutex> g(bus().lock);
  auto it = bus().tarns.find(unit);
  if (it != bus().tarns.end()) tarn_set(*it->second, name, value);
}

SIM_EXPORT int SimRegBusTarnGet(int unit, const char* name) {
  std::lock_guard<std::mutex> g(bus().lock);
  auto it = bus().tarns.find(unit);
  if (it == bus().tarns.end()) return -1;
  const Tarn& t = *it->second;
  const struct {
    const char* name;
    int value;
  } plain[] = {{"motor", t.motor}, {"ramp", t.ramp}, {"llc", t.llc}, {"pzt", t.pzt},
               {"start", t.start}, {"end", t.end},   {"rate", t.rate}};
  for (const auto& p : plain)
    if (!std::strcmp(name, p.name)) return p.value;
  for (const TarnField& f : kTarnFields)
    if (!std::strcmp(name, f.name)) return f.i ? t.*f.i : int(t.*f.f);
  return -1;
}

// Word `address` of the ramp memory.
SIM_EXPORT int SimRegBusTarnWord(int unit, int address) {
  std::lock_guard<std::mutex> g(bus().lock);
  auto it = bus().tarns.find(unit);
  return it == bus().tarns.end() ? -1 : it->second->memory[uint32_t(address) & 0xFFFF];
}
