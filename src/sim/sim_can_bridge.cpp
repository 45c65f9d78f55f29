// The simulated CANopen bridge library: the "CAN_" entries the program binds by name over a bus
// of simulated nodes, each an object dictionary of (index, sub-index) values. PDO and emergency
// messages reach the program from the library's own receive thread, as from the real bridge;
// service-data transfers are serialised by one lock so several threads may call them. Besides the
// entries it exports "SimCan*" functions that only the tests call: the bridge's identity and
// configuration, the nodes and their objects, the fault knobs, the messages to send and the log
// of the calls that change something. A program run outside the tests finds its bus in the
// configuration folder instead: "sim_can_bus.ini", written by the scenario generator, and plays
// its PZT ramps and ND wheel into the world of the simulated camera library the program loaded.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "instrument/can/can_library.h"
#include "sim/sim_world.h"

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr uint32_t kAbortNoObject = 0x06020000;

struct Node {
  bool present = false;
  int polls_to_operational = 0;  // state polls answered "pre-operational" before "operational"
  int polls = 0;
  std::map<uint32_t, std::vector<uint8_t>> objects;
};
uint32_t key(uint16_t index, uint8_t sub) { return uint32_t(index) << 8 | sub; }

struct Outgoing {
  bool emcy = false;
  std::vector<canPdoMsg> pdos;
  int32_t overrun = 0;
  uint32_t value[2] = {0, 0};
  uint8_t data[12] = {};
  uint8_t code = 0;
};

struct Library {
  std::mutex lock;
  uint8_t mac[6] = {0x00, 0x50, 0xC2, 0x11, 0x22, 0x33};
  uint8_t ip[4] = {192, 168, 7, 20};
  int listed_from = 1;  // the enumeration from which the bridge is listed; 0 never
  int enum_calls = 0;
  int32_t enum_status = 1;  // 1 normal, -1 failure, 0 nothing on the network
  bool connected = false;
  uint8_t fw_major = 10, fw_minor = 9;
  uint8_t cfg_node = 127, new_cfg_node = 127;
  uint32_t cfg_rate = 1000, new_cfg_rate = 1000;
  int resets_until_clear = 0;  // -1: errors never clear
  uint32_t bridge_error = 0;
  uint32_t dll_version = 0x00030002;
  bool bus_looked_for = false;  // the configuration folder's bus file, looked for once a reset
  bool bus_from_file = false;   // the bus came from that file: a program run, not a test's set-up
  bool joined = false;          // playing into the camera library's world in a program run
  // In a program run a ramp ends when it has played in real time as well.
  SimRealTimeRamp real_ramp[128];
  Node nodes[128];
  std::map<std::pair<uint8_t, uint32_t>, uint32_t> aborts;
  std::map<std::pair<uint8_t, uint32_t>, uint32_t> short_sizes;
  std::map<std::string, int32_t> forced;  // entry name -> status it answers
  std::set<uint32_t> registered;
  // Motor-drive node models (64, 66, 68, 70): the ND wheel's home search answers "running" for
  // home_polls status reads, then done (or failed); a diffuser disk reports "not at speed" in its
  // error word for dd_speed_reads reads after it is switched on (-1: never at speed); motor 2 of
  // the ring/spot and auxiliary nodes moves to position 1 or 2 by the sign of its current.
  int home_polls = 2, home_reads = 0;
  bool homing = false, home_fault = false;
  // After a home search that succeeds the wheel turns on to its initial position: settle_reads
  // status reads, the one that ends the search included, still show it moving (-1: it never
  // arrives).
  int settle_reads = 0, settle_left = 0;
  // The dual brush motor's next move: status reads that show it moving (-1 for ever), and the
  // status it then shows (-1: the one the move leaves).
  int bm_travel_reads = 0, bm_travel_status = -1, bm_travel_left = 0, bm_after = -1;
  uint16_t bm_status_index = 0;
  int dd_speed_reads = 1;
  int dd_reads[128] = {};
  // The world the PZT ramp nodes (62, 52) play their ramps into, on its clock; a started ramp
  // plays until ramp_end, in the clock's own ticks: an end kept in seconds can lie between two
  // ticks, and a clock moved on to it would then stop one tick short and the ramp never end.
  SimWorld* world = nullptr;
  SimClock* clock = nullptr;
  int64_t ramp_end[128] = {};
  // The CAN DMI node (48): its channels count the world's travel from their presets; after a
  // reset it is busy for dmi_busy_after_reset reads of its ready byte (-1: it never gets ready).
  int64_t dmi_offset[3] = {};
  int dmi_busy = 0, dmi_busy_after_reset = 2;
  // The closed-loop amplifiers (16, 18, ..., 24): the rising edge of the controlword's fault-reset
  // bit clears the statusword's fault bit and the manufacturer status's fault bit, unless the
  // fault is stuck.
  uint16_t amp_control[128] = {};
  bool amp_stuck[128] = {};
  // StepNet encoder interpolators: a node counts the world's travel (through its gauge) in
  // metres_per_count steps from its origin; its status shows `status`, whose error bits 0x20 and
  // 0x80 a reset pulse of control bit 0x04 held 100 ms or longer clears (unless they are stuck).
  struct StepNet {
    double metres_per_count = 1e-6;
    uint32_t status = 0;
    bool stuck = false;
    SimGauge gauge;
    int64_t origin = 0;
    double pulse_from = -1;
  };
  std::map<uint8_t, StepNet> stepnets;
  void send_pdo_locked(uint32_t cob, std::initializer_list<uint8_t> data);
  std::deque<canPdoMsg> inbox;
  CanPdoCallback pdo_cb = nullptr;
  CanEmcyCallback emcy_cb = nullptr;
  std::string log;

  // The receive thread and what it still has to deliver.
  std::mutex out_lock;
  std::condition_variable out_cv;
  std::deque<Outgoing> outgoing;
  int delivering = 0;
  bool stop = false;
  std::thread receiver;

  void note(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    char t[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(t, sizeof t, fmt, ap);
    va_end(ap);
    log += t;
  }
  bool forced_status(const char* entry, int32_t* status) {
    auto it = forced.find(entry);
    if (it == forced.end()) return false;
    *status = it->second;
    return true;
  }
  void receive_loop();
  void start_receiver() {
    if (receiver.joinable()) return;
    stop = false;
    receiver = std::thread([this] { receive_loop(); });
  }
  void stop_receiver() {
    {
      std::lock_guard<std::mutex> g(out_lock);
      stop = true;
    }
    out_cv.notify_all();
    if (receiver.joinable()) receiver.join();
  }
  ~Library() { stop_receiver(); }
};

Library& lib() {
  static Library l;
  return l;
}

bool motor_node(uint8_t node) { return node == 64 || node == 66 || node == 68 || node == 70; }
constexpr uint8_t kBrushMotorNode = 63;

void put(Node& n, uint16_t index, uint8_t sub, uint32_t value, int width) {
  auto& bytes = n.objects[key(index, sub)];
  bytes.resize(size_t(width));
  for (int i = 0; i < width; ++i) bytes[size_t(i)] = uint8_t(value >> (8 * i));
}
uint32_t get(const Node& n, uint16_t index, uint8_t sub) {
  auto it = n.objects.find(key(index, sub));
  uint32_t v = 0;
  if (it != n.objects.end())
    for (size_t i = 0; i < it->second.size() && i < 4; ++i) v |= uint32_t(it->second[i]) << (8 * i);
  return v;
}

bool pzt_node(uint8_t node) { return node == 62 || node == 52; }
// The bridge's own ramp slots (node 127) drive a profiler's PIFOC: its ramps move the focus.
constexpr uint8_t kPifocRampNode = 127;
bool ramp_node(uint8_t node) { return pzt_node(node) || node == kPifocRampNode; }

float get_float(const Node& n, uint16_t index, uint8_t sub) {
  const uint32_t bits = get(n, index, sub);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// A PZT node starts its selected slot: the slot's points at its sample rate, the camera
// triggered after the slot's trigger frames of the bridge's sync generator, the PZT moved by the
// points times segment 1's gain over the node's full scale.
// Only a program run joins the camera library's world here; the tests join the simulators they
// set up themselves.
void join_camera_world(Library& l) {
  if (l.world || !l.bus_from_file) return;
  if (sim_join_camera_world(&l.world, &l.clock)) l.joined = true, l.note("camera world\n");
}

// The bridge's PIFOC slots play the same way, into the world's focus instead of its reference.
void start_pzt_ramp(Library& l, uint8_t node) {
  join_camera_world(l);
  Node& n = l.nodes[node];
  const uint8_t slot = uint8_t(get(n, 0x2001, 0));
  const uint16_t index = uint16_t(0x2003 + slot);
  auto data = n.objects.find(key(index, 5));
  const double rate = get_float(n, index, 4);
  if (data == n.objects.end() || data->second.size() < 2 || !(rate > 0)) return;
  std::vector<uint16_t> points(data->second.size() / 2);
  std::memcpy(points.data(), data->second.data(), points.size() * 2);
  // The bridge's slots are always full (32768 bytes), the ramp's last point held to the end; the
  // PIFOC stops moving where the points stop changing, and the bridge counts the ramp done there.
  if (node == kPifocRampNode) {
    size_t n = points.size();
    while (n > 1 && points[n - 2] == points[n - 1]) --n;
    points.resize(n);
  }
  const double sync = get_float(l.nodes[127], 0x2030, 0);
  const double frames = get(n, index, 2);
  const int64_t t0 = l.clock ? l.clock->ticks() : 0;
  l.ramp_end[node] = t0 + SimClock::ticks_of(double(points.size()) / rate);
  l.real_ramp[node].start(double(points.size()) / rate);
  if (!l.world) return;
  std::lock_guard<SimWorldGuard> held(l.world->guard);
  // The PIFOC's focus is the part's where the drive stands at the PIFOC's rest (its offset); the
  // PZT's reference moves from where its ramp starts.
  const bool pifoc = node == kPifocRampNode;
  l.world->ramp = {points, t0, rate, pifoc ? l.world->pifoc_offset : double(points[0]), true,
                   sync > 0 ? frames * rate / sync : 0};
  l.world->ramp_drives_focus = pifoc;
  if (pzt_node(node)) l.world->pzt_gain = get(n, index, 6) / 16383.0;
}

// An abort: the node's ramp stops where it stands and the node is idle at once.
void stop_ramp(Library& l, uint8_t node) {
  const int64_t ticks = l.clock ? l.clock->ticks() : 0;
  const double now = SimClock::seconds_of(ticks);
  if (l.ramp_end[node] > ticks) l.ramp_end[node] = ticks;
  l.real_ramp[node].stop();
  if (!l.world) return;
  std::lock_guard<SimWorldGuard> held(l.world->guard);
  if (!l.world->ramp.started || (node == kPifocRampNode) != l.world->ramp_drives_focus) return;
  // The drive holds the point it had reached.
  const double at = l.world->drive(now);
  l.world->ramp.points.assign(1, uint16_t(at));
}

constexpr uint8_t kDmiNode = 48;
constexpr uint32_t kDmiStatusFine = 0x2 | 0x4 | 0x4 << 6;  // reference and both measurement signals
constexpr uint32_t kDmiHomeRequired = 1u << 22;

int64_t dmi_raw(Library& l) { return sim_qdx501_counts(l.world, l.clock ? l.clock->now() : 0.0); }

// The CAN DMI node's objects as a read finds them.
void dmi_read(Library& l, uint16_t index, uint8_t sub) {
  Node& n = l.nodes[kDmiNode];
  if (index == 0x1002 && !n.objects.count(key(0x1002, 0))) put(n, 0x1002, 0, kDmiStatusFine, 4);
  if (index == 0x2000) {
    const bool busy = l.dmi_busy < 0 || l.dmi_busy > 0;
    if (l.dmi_busy > 0) --l.dmi_busy;
    put(n, 0x2000, 0, busy ? 1 : 0, 1);
  }
  if (index == 0x6020 && l.world && (sub == 1 || sub == 2))
    put(n, 0x6020, sub, uint32_t(int32_t(dmi_raw(l) - l.dmi_offset[sub])), 4);
}

bool amplifier_node(uint8_t node) { return node >= 16 && node <= 24 && node % 2 == 0; }

void amplifier_write(Library& l, uint8_t node, uint16_t index, uint32_t value) {
  if (index != 0x6040) return;
  const bool rising = !(l.amp_control[node] & 0x80) && (value & 0x80);
  l.amp_control[node] = uint16_t(value);
  if (!rising || l.amp_stuck[node]) return;
  Node& n = l.nodes[node];
  put(n, 0x6041, 0, get(n, 0x6041, 0) & ~0x8u, 2);
  put(n, 0x1002, 0, get(n, 0x1002, 0) & ~0x80000u, 4);
}

void dmi_write(Library& l, uint16_t index, uint8_t sub, uint32_t value) {
  Node& n = l.nodes[kDmiNode];
  if (index == 0x2100 && (value & 0x8000)) l.dmi_busy = l.dmi_busy_after_reset;
  if (index == 0x2100 && (value & 0x0040)) {
    dmi_read(l, 0x1002, 0);
    put(n, 0x1002, 0, get(n, 0x1002, 0) & ~kDmiHomeRequired, 4);
  }
  if (index == 0x6010 && (sub == 1 || sub == 2)) l.dmi_offset[sub] = dmi_raw(l) - int32_t(value);
}

double sim_now(const Library& l) { return l.clock ? l.clock->now() : 0.0; }

int64_t stepnet_raw(Library& l, Library::StepNet& s) {
  return std::llround(s.gauge.metres(l.world, sim_now(l)) / s.metres_per_count);
}

// A StepNet node's objects: the count and the status read, the reset pulse and the origin written.
void stepnet_read(Library& l, uint8_t node, uint16_t index) {
  Library::StepNet& s = l.stepnets[node];
  if (index == 0x2240) put(l.nodes[node], index, 0, uint32_t(int32_t(stepnet_raw(l, s) - s.origin)), 4);
  if (index == 0x2190) put(l.nodes[node], index, 0, s.status, 2);
}
void stepnet_write(Library& l, uint8_t node, uint16_t index, uint32_t value) {
  Library::StepNet& s = l.stepnets[node];
  if (index == 0x2240) s.origin = stepnet_raw(l, s) - int32_t(value);
  if (index != 0x2194) return;
  if (value & 0x04) {
    s.pulse_from = sim_now(l);
    return;
  }
  if (s.pulse_from < 0) return;
  const double held = sim_now(l) - s.pulse_from;
  s.pulse_from = -1;
  l.note("stepnet %d reset held %.0f ms\n", node, held * 1e3);
  if (held >= 0.1 - 1e-9 && !s.stuck) s.status &= ~0xA0u;
}

// What a node's state makes of an object just before it is read.
void model_read(Library& l, uint8_t node, uint16_t index) {
  if (l.stepnets.count(node)) return stepnet_read(l, node, index);
  if (ramp_node(node) && index == 0x2000) {
    if (l.joined) l.real_ramp[node].catch_up(l.clock, l.ramp_end[node]);
    const bool playing = l.clock && l.clock->ticks() < l.ramp_end[node];
    put(l.nodes[node], 0x2000, 0, playing ? 1 : 0, 1);
  }
  if (node == kBrushMotorNode && index == l.bm_status_index) {
    if (l.bm_travel_left != 0) {
      if (l.bm_travel_left > 0) --l.bm_travel_left;
      put(l.nodes[node], index, 0, 0x10, 1);
      return;
    }
    if (l.bm_after >= 0) put(l.nodes[node], index, 0, uint32_t(l.bm_after), 1);
    l.bm_status_index = 0;
  }
  if (!motor_node(node)) return;
  Node& n = l.nodes[node];
  // The wheel still on its way to its initial position: the status's moving bit, set for
  // settle_left more reads (-1: for ever).
  auto settling = [&l] {
    if (l.settle_left == 0) return uint32_t(0x00);
    if (l.settle_left > 0) --l.settle_left;
    return uint32_t(0x02);
  };
  if (index == 0x2021 && node == 64 && l.homing) {
    const bool done = ++l.home_reads > l.home_polls && l.home_polls >= 0;
    if (done) l.homing = false, l.settle_left = l.home_fault ? 0 : l.settle_reads;
    put(n, 0x2021, 0, !done ? 0x08 : l.home_fault ? 0x10 : settling(), 1);
  } else if (index == 0x2021 && node == 64 && (get(n, 0x2021, 0) & 0x02)) {
    put(n, 0x2021, 0, settling(), 1);
  }
  if (index == 0x1002) {
    const bool on = get(n, 0x2000, 0) & 1;
    const bool slow = on && (l.dd_speed_reads < 0 || l.dd_reads[node]++ < l.dd_speed_reads);
    const uint32_t word = get(n, 0x1002, 0) & ~0x00200000u;
    put(n, 0x1002, 0, slow ? word | 0x00200000u : word, 4);
  }
}

// What a write does to a node.
void model_write(Library& l, uint8_t node, uint16_t index, uint8_t sub, uint32_t value) {
  if (l.stepnets.count(node)) return stepnet_write(l, node, index, value);
  if (ramp_node(node)) {
    if (index >= 0x2003 && index <= 0x2006 && sub == 5) put(l.nodes[node], index, 1, 1, 1);  // slot valid
    if (index == 0x2000 && value == 1) start_pzt_ramp(l, node);
    if (index == 0x2000 && value == 128) stop_ramp(l, node);
    if (pzt_node(node)) return;
  }
  // The dual brush motor's objective turret arrives at the position written, in its detent.
  if (node == kBrushMotorNode && index == 0x2000) put(l.nodes[node], 0x2002, 0, value, 1);
  // Its zoom changer arrives at the position written and reports it done (moved, in place);
  // with an object 2016h/0 of 0 the changer has no empty position and refuses position 15.
  if (node == kBrushMotorNode && index == 0x2010) {
    Node& n = l.nodes[node];
    const auto noEmpty = n.objects.find(key(0x2016, 0));
    if (value == 15 && noEmpty != n.objects.end() && !noEmpty->second.empty() && noEmpty->second[0] == 0) {
      put(n, 0x2011, 0, 0x42, 1);
    } else {
      put(n, 0x2012, 0, value, 1);
      put(n, 0x2011, 0, 0xC0, 1);
    }
  }
  if (node == kBrushMotorNode && (index == 0x2000 || index == 0x2010) && (l.bm_travel_reads || l.bm_travel_status >= 0)) {
    l.bm_status_index = uint16_t(index + 1);
    l.bm_travel_left = l.bm_travel_reads, l.bm_after = l.bm_travel_status;
    l.bm_travel_reads = 0, l.bm_travel_status = -1;
  }
  if (!motor_node(node)) return;
  Node& n = l.nodes[node];
  if (index == 0x2020 && node == 64 && value == 3) l.homing = true, l.home_reads = 0;
  if (index == 0x2000) l.dd_reads[node] = 0;
  if (index == 0x2034 && value) put(n, 0x2047, 0, int16_t(value) > 0 ? 1 : 2, 1);
  // The encoded zoom (when the scenario fits it) arrives where it was sent.
  if (index == 0x607A && node == 64) put(n, 0x6064, 0, value, 4);
  if (index == 0x2028 && node == 64) {
    join_camera_world(l);
    // The wheel turns to its new attenuation (its raw value the complement of the program's,
    // which rises as the wheel darkens) and reports its stop; the light follows.
    if (l.world) l.world->set_light(double(value & 0xFFFF) / 65535.0, l.clock ? l.clock->now() : 0);
    l.send_pdo_locked(0x2C0, {0x02});
    l.send_pdo_locked(0x2C0, {0x00});
  }
}

void Library::send_pdo_locked(uint32_t cob, std::initializer_list<uint8_t> data) {
  Outgoing item;
  canPdoMsg m{};
  m.cobId = cob;
  int i = 0;
  for (uint8_t b : data) m.data[i++] = b;
  item.pdos.push_back(m);
  std::lock_guard<std::mutex> g(out_lock);
  outgoing.push_back(std::move(item));
  out_cv.notify_all();
}

void Library::receive_loop() {
  std::unique_lock<std::mutex> g(out_lock);
  for (;;) {
    out_cv.wait(g, [this] { return stop || !outgoing.empty(); });
    if (stop) return;
    Outgoing item = std::move(outgoing.front());
    outgoing.pop_front();
    ++delivering;
    g.unlock();
    CanPdoCallback pdo;
    CanEmcyCallback emcy;
    int32_t count = 0;
    {
      std::lock_guard<std::mutex> s(lock);
      pdo = pdo_cb, emcy = emcy_cb;
      for (const canPdoMsg& m : item.pdos)
        if (registered.count(m.cobId)) inbox.push_back(m), ++count;
    }
    if (item.emcy && emcy) emcy(item.value[0], item.value[1], item.data, item.code);
    if (!item.emcy && count && pdo) pdo(count, item.overrun);
    g.lock();
    --delivering;
    out_cv.notify_all();
  }
}

// The bus file of the configuration folder: a [bridge] section (mac, ip, firmware "major.minor")
// and one [node N] section a node (operational_after, then "IIII/S = hex bytes" objects). Looked
// for once after a reset, at the first enumeration, so that the tests' own set-up stands where
// there is no file.
// The program's own folder when it runs from an installation's bin/ (the tests' programs do not),
// else empty.
std::string program_bin_folder() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return {};
  std::string dir(exe, size_t(n));
  dir.erase(dir.rfind('/') == std::string::npos ? 0 : dir.rfind('/'));
  return dir.size() > 4 && dir.compare(dir.size() - 4, 4, "/bin") == 0 ? dir : std::string();
}

// The folder of the bus file: TB_CONFIG_DIR, else for a program run from its bin/ the
// configuration folder beside it, where the program reads its own settings.
std::string bus_folder(bool* program) {
  const std::string bin = program_bin_folder();
  *program = !bin.empty();
  if (const char* dir = std::getenv("TB_CONFIG_DIR"); dir && *dir) return dir;
  return bin.empty() ? std::string() : bin.substr(0, bin.size() - 4) + "/cfg";
}

void load_bus_file(Library& l) {
  if (l.bus_looked_for) return;
  l.bus_looked_for = true;
  bool program = false;
  const std::string dir = bus_folder(&program);
  if (dir.empty()) return;
  const std::string file = dir + "/sim_can_bus.ini";
  std::ifstream in(file);
  if (!in) {
    // Without it the bridge has no nodes, and the instrument misses each one it needs: the user
    // of the program is told which file would have described them.
    if (program) std::fprintf(stderr, "Simulated CAN bridge: no bus file %s, so no nodes on the bus\n", file.c_str());
    return;
  }
  l.bus_from_file = true;
  std::string line, section;
  int node = -1;
  while (std::getline(in, line)) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == ';') continue;
    if (line[first] == '[') {
      section = line.substr(first + 1, line.find(']') - first - 1);
      node = -1;
      unsigned n = 0;
      if (std::sscanf(section.c_str(), "node %u", &n) == 1 && n < 128) {
        node = int(n);
        l.nodes[node] = Node{};
        l.nodes[node].present = true;
      }
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string name = line.substr(first, eq - first);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    const char* value = line.c_str() + eq + 1;
    unsigned a[6] = {};
    if (section == "bridge" && name == "mac" &&
        std::sscanf(value, "%x %x %x %x %x %x", &a[0], &a[1], &a[2], &a[3], &a[4], &a[5]) == 6) {
      for (int i = 0; i < 6; ++i) l.mac[i] = uint8_t(a[i]);
    } else if (section == "bridge" && name == "ip" &&
               std::sscanf(value, "%u.%u.%u.%u", &a[0], &a[1], &a[2], &a[3]) == 4) {
      for (int i = 0; i < 4; ++i) l.ip[i] = uint8_t(a[i]);
    } else if (section == "bridge" && name == "firmware" && std::sscanf(value, "%u.%u", &a[0], &a[1]) == 2) {
      l.fw_major = uint8_t(a[0]), l.fw_minor = uint8_t(a[1]);
    } else if (node >= 0 && name == "operational_after") {
      l.nodes[node].polls_to_operational = std::atoi(value);
    } else if (node >= 0 && std::sscanf(name.c_str(), "%x/%u", &a[0], &a[1]) == 2) {
      std::vector<uint8_t> bytes;
      char* end = nullptr;
      for (const char* p = value;; p = end) {
        const unsigned long b = std::strtoul(p, &end, 16);
        if (end == p) break;
        bytes.push_back(uint8_t(b));
      }
      l.nodes[node].objects[key(uint16_t(a[0]), uint8_t(a[1]))] = bytes;
    }
  }
  l.note("bus file\n");
}

// Every entry: under the library's lock, a forced status first, then the link when it needs one.
template <typename F>
int32_t entry(const char* name, bool needs_link, F&& body) {
  Library& l = lib();
  std::lock_guard<std::mutex> g(l.lock);
  int32_t forced;
  if (l.forced_status(name, &forced)) return forced;
  if (needs_link && !l.connected) return kCanNotConnected;
  return body(l);
}

}  // namespace

// --- the library's entries ---

SIM_EXPORT int32_t CAN_EnumerateBridges(uint8_t* entries, int32_t room) {
  return entry(__func__, false, [&](Library& l) -> int32_t {
    load_bus_file(l);
    ++l.enum_calls;
    if (l.enum_status != 1) return l.enum_status;
    // A second bridge that is never ours is always listed first.
    const uint8_t other[10] = {10, 0, 0, 9, 0x00, 0x50, 0xC2, 0x99, 0x99, 0x99};
    int n = 0;
    if (room > n) std::memcpy(entries + 10 * n++, other, 10);
    if (l.listed_from > 0 && l.enum_calls >= l.listed_from && room > n) {
      std::memcpy(entries + 10 * n, l.ip, 4);
      std::memcpy(entries + 10 * n + 4, l.mac, 6);
      ++n;
    }
    return n;
  });
}

SIM_EXPORT int32_t CAN_Connect(uint32_t address) {
  return entry(__func__, false, [&](Library& l) -> int32_t {
    uint8_t ip[4];
    std::memcpy(ip, &address, 4);
    if (std::memcmp(ip, l.ip, 4) != 0) return kCanNotConnected;
    l.connected = true;
    l.cfg_node = l.new_cfg_node, l.cfg_rate = l.new_cfg_rate;
    l.note("connect\n");
    l.start_receiver();
    return kCanOk;
  });
}

SIM_EXPORT int32_t CAN_Disconnect() {
  Library& l = lib();
  {
    std::lock_guard<std::mutex> g(l.lock);
    l.connected = false;
    l.pdo_cb = nullptr, l.emcy_cb = nullptr;
    l.note("disconnect\n");
  }
  l.stop_receiver();
  return kCanOk;
}

SIM_EXPORT int32_t CAN_GetFirmwareVersion(uint8_t* major, uint8_t* minor) {
  return entry(__func__, true, [&](Library& l) -> int32_t {
    *major = l.fw_major, *minor = l.fw_minor;
    return kCanOk;
  });
}

SIM_EXPORT int32_t CAN_GetBridgeConfiguration(uint8_t* node, uint32_t* rate) {
  return entry(__func__, true, [&](Library& l) -> int32_t {
    *node = l.cfg_node, *rate = l.cfg_rate;
    return kCanOk;
  });
}

SIM_EXPORT int32_t CAN_SetBridgeConfiguration(uint8_t node, uint32_t rate) {
  return entry(__func__, true, [&](Library& l) -> int32_t {
    l.new_cfg_node = node, l.new_cfg_rate = rate;  // in force after reconnecting
    l.note("configure %d %u\n", node, rate);
    return kCanOk;
  });
}

SIM_EXPORT int32_t CAN_GetLastBridgeError(uint32_t* error) {
  return entry(__func__, true, [&](Library& l) -> int32_t {
    *error = l.bridge_error;
    return kCanOk;
  });
}

SIM_EXPORT int32_t CAN_ResetBridge() {
  return entry(__func__, false, [&](Library& l) -> int32_t {
    l.note("reset\n");
    l.connected = false;
    if (l.resets_until_clear > 0 && --l.resets_until_clear == 0) l.bridge_error = 0;
    return kCanOk;
  });
}

SIM_EXPORT int32_t CAN_EnumerateNodes(uint8_t* states) {
  return entry(__func__, true, [&](Library& l) -> int32_t {
    for (int i = 0; i < 128; ++i) states[i] = l.nodes[i].present ? kCanNodePresent : 0;
    return kCanOk;
  });
}

SIM_EXPORT int32_t CAN_FindNode(uint8_t node, uint8_t* state) {
  return entry(__func__, true, [&](Library& l) -> int32_t {
    *state = node < 128 && l.nodes[node].present ? kCanNodePresent : 0;
    return kCanOk;
  });
}

SIM_EXPORT int32_t CAN_GetNodeState(uint8_t node, uint8_t* state) {
  return entry(__func__, true, [&](Library& l) -> int32_t {
    if (node >= 128 || !l.nodes[node].present) return *state = 0, kCanOk;
    Node& n = l.nodes[node];
    const bool operational = n.polls_to_operational >= 0 && n.polls >= n.polls_to_operational;
    ++n.polls;
    *state = operational ? kCanNodePresent : 127;  // 127: pre-operational
    return kCanOk;
  });
}

namespace {
// The node's answer to a transfer, or false with the abort code.
bool sdo_allowed(Library& l, uint8_t node, uint16_t index, uint8_t sub, canSdoStatus* st) {
  auto a = l.aborts.find({node, key(index, sub)});
  if (node >= 128 || !l.nodes[node].present) a = l.aborts.end(), st->abortCode = 0x05040000;  // time-out
  else if (a != l.aborts.end()) st->abortCode = a->second;
  else return true;
  st->result = 0;
  st->size = 0;
  return false;
}
}  // namespace

SIM_EXPORT int32_t CAN_SDORead(uint8_t node, uint16_t index, uint8_t sub, void* buffer, uint32_t size,
                               canSdoStatus* st) {
  return entry(__func__, true, [&](Library& l) -> int32_t {
    *st = canSdoStatus{};
    if (!sdo_allowed(l, node, index, sub, st)) return kCanOk;
    if (node == kDmiNode) dmi_read(l, index, sub);
    model_read(l, node, index);
    auto it = l.nodes[node].objects.find(key(index, sub));
    if (it == l.nodes[node].objects.end()) {
      st->result = 0, st->abortCode = kAbortNoObject;
      return kCanOk;
    }
    // The node sends the whole object; the buffer takes what fits, and the size reported is
    // what the node sent.
    uint32_t n = uint32_t(it->second.size());
    auto s = l.short_sizes.find({node, key(index, sub)});
    if (s != l.short_sizes.end()) n = std::min(n, s->second);
    std::memcpy(buffer, it->second.data(), std::min(n, size));
    st->size = n, st->result = 1;
    return kCanOk;
  });
}

SIM_EXPORT int32_t CAN_SDOWrite(uint8_t node, uint16_t index, uint8_t sub, const void* buffer, uint32_t size,
                                canSdoStatus* st) {
  return entry(__func__, true, [&](Library& l) -> int32_t {
    *st = canSdoStatus{};
    if (!sdo_allowed(l, node, index, sub, st)) return kCanOk;
    const uint8_t* b = static_cast<const uint8_t*>(buffer);
    l.nodes[node].objects[key(index, sub)].assign(b, b + size);
    uint32_t v = 0;
    std::memcpy(&v, b, std::min<uint32_t>(size, 4));
    l.note("sdo %d %04X/%d %u bytes = %u\n", node, index, sub, size, v);
    if (node == kDmiNode) dmi_write(l, index, sub, v);
    if (amplifier_node(node)) amplifier_write(l, node, index, v);
    model_write(l, node, index, sub, v);
    st->size = size, st->result = 1;
    return kCanOk;
  });
}

SIM_EXPORT int32_t CAN_RegisterPDO(const canPdoMsg* pdo) {
  return entry(__func__, false, [&](Library& l) -> int32_t {
    l.registered.insert(pdo->cobId);
    l.note("pdo %03X\n", pdo->cobId);
    return kCanOk;
  });
}

SIM_EXPORT int32_t CAN_UnregisterPDOs() {
  return entry(__func__, false, [&](Library& l) -> int32_t {
    l.registered.clear();
    l.inbox.clear();
    return kCanOk;
  });
}

// libQuorCANopenBroken leaves this entry out of its exports (CMakeLists.txt).
SIM_EXPORT int32_t CAN_GetPDO(canPdoMsg* pdo) {
  return entry(__func__, false, [&](Library& l) -> int32_t {
    if (l.inbox.empty()) return kCanNoPdo;
    *pdo = l.inbox.front();
    l.inbox.pop_front();
    return kCanOk;
  });
}

SIM_EXPORT int32_t CAN_RegisterEvents(CanPdoCallback pdo, CanEmcyCallback emcy) {
  return entry(__func__, false, [&](Library& l) -> int32_t {
    l.pdo_cb = pdo, l.emcy_cb = emcy;
    l.note(pdo ? "events on\n" : "events off\n");
    return kCanOk;
  });
}

// libQuorCANopenBroken leaves this entry out of its exports (CMakeLists.txt).
SIM_EXPORT uint32_t CAN_VersionResource() { return lib().dll_version; }

// --- for the tests ---

SIM_EXPORT void SimCanReset() {
  Library& l = lib();
  l.stop_receiver();
  std::lock_guard<std::mutex> g(l.lock);
  l.listed_from = 1, l.enum_calls = 0, l.enum_status = 1;
  l.connected = false;
  l.fw_major = 10, l.fw_minor = 9;
  l.cfg_node = l.new_cfg_node = 127, l.cfg_rate = l.new_cfg_rate = 1000;
  l.resets_until_clear = 0, l.bridge_error = 0;
  l.bm_travel_reads = 0, l.bm_travel_status = -1, l.bm_travel_left = 0, l.bm_after = -1, l.bm_status_index = 0;
  l.bus_looked_for = l.bus_from_file = l.joined = false;
  l.home_polls = 2, l.home_reads = 0, l.homing = false, l.home_fault = false, l.dd_speed_reads = 1;
  l.settle_reads = l.settle_left = 0;
  for (int& r : l.dd_reads) r = 0;
  for (int64_t& t : l.ramp_end) t = 0;
  for (int64_t& o : l.dmi_offset) o = 0;
  l.dmi_busy = 0, l.dmi_busy_after_reset = 2;
  for (uint16_t& c : l.amp_control) c = 0;
  for (bool& b : l.amp_stuck) b = false;
  l.world = nullptr, l.clock = nullptr;
  l.stepnets.clear();
  for (Node& n : l.nodes) n = Node{};
  l.aborts.clear(), l.short_sizes.clear(), l.forced.clear(), l.registered.clear(), l.inbox.clear();
  l.pdo_cb = nullptr, l.emcy_cb = nullptr;
  l.log.clear();
  std::lock_guard<std::mutex> o(l.out_lock);
  l.outgoing.clear();
}

SIM_EXPORT void SimCanSetBridge(const uint8_t* mac, const uint8_t* ip, int listed_from, int32_t enum_status) {
  Library& l = lib();
  std::lock_guard<std::mutex> g(l.lock);
  std::memcpy(l.mac, mac, 6);
  std::memcpy(l.ip, ip, 4);
  l.listed_from = listed_from, l.enum_status = enum_status;
}
SIM_EXPORT int SimCanEnumerations() { return lib().enum_calls; }

SIM_EXPORT void SimCanSetFirmware(uint8_t major, uint8_t minor) {
  std::lock_guard<std::mutex> g(lib().lock);
  lib().fw_major = major, lib().fw_minor = minor;
}

SIM_EXPORT void SimCanSetConfiguration(uint8_t node, uint32_t rate) {
  std::lock_guard<std::mutex> g(lib().lock);
  lib().cfg_node = lib().new_cfg_node = node, lib().cfg_rate = lib().new_cfg_rate = rate;
}

// The bridge reports `error` until it has been reset `resets` times (-1: never clears).
SIM_EXPORT void SimCanSetBridgeError(uint32_t error, int resets) {
  std::lock_guard<std::mutex> g(lib().lock);
  lib().bridge_error = error, lib().resets_until_clear = resets;
}

// A closed-loop amplifier whose fault a reset does not clear.
SIM_EXPORT void SimCanSetAmplifierStuck(uint8_t node, int stuck) {
  std::lock_guard<std::mutex> g(lib().lock);
  lib().amp_stuck[node & 127] = stuck != 0;
}

// The CAN DMI node's readiness after a reset: busy for this many ready reads (-1: never ready).
SIM_EXPORT void SimCanSetDmiBusy(int reads) {
  std::lock_guard<std::mutex> g(lib().lock);
  lib().dmi_busy_after_reset = reads;
}

SIM_EXPORT void SimCanSetNode(uint8_t node, int present, int polls_to_operational) {
  std::lock_guard<std::mutex> g(lib().lock);
  Node& n = lib().nodes[node & 127];
  n.present = present != 0, n.polls_to_operational = polls_to_operational, n.polls = 0;
}
SIM_EXPORT int SimCanNodePolls(uint8_t node) { return lib().nodes[node & 127].polls; }

SIM_EXPORT void SimCanSetObject(uint8_t node, uint16_t index, uint8_t sub, const void* value, uint32_t size) {
  std::lock_guard<std::mutex> g(lib().lock);
  const uint8_t* b = static_cast<const uint8_t*>(value);
  lib().nodes[node & 127].objects[key(index, sub)].assign(b, b + size);
}

// The object's bytes (up to room); its size, or -1 when it does not exist.
SIM_EXPORT int32_t SimCanGetObject(uint8_t node, uint16_t index, uint8_t sub, void* out, uint32_t room) {
  std::lock_guard<std::mutex> g(lib().lock);
  auto& objects = lib().nodes[node & 127].objects;
  auto it = objects.find(key(index, sub));
  if (it == objects.end()) return -1;
  std::memcpy(out, it->second.data(), std::min<size_t>(room, it->second.size()));
  return int32_t(it->second.size());
}

SIM_EXPORT void SimCanSetAbort(uint8_t node, uint16_t index, uint8_t sub, uint32_t code) {
  std::lock_guard<std::mutex> g(lib().lock);
  if (code) lib().aborts[{node, key(index, sub)}] = code;
  else lib().aborts.erase({node, key(index, sub)});
}

SIM_EXPORT void SimCanSetShortTransfer(uint8_t node, uint16_t index, uint8_t sub, uint32_t size) {
  std::lock_guard<std::mutex> g(lib().lock);
  lib().short_sizes[{node, key(index, sub)}] = size;
}

// The entry answers `status` from now on (1 restores its own behaviour).
SIM_EXPORT void SimCanForceStatus(const char* entry, int32_t status) {
  std::lock_guard<std::mutex> g(lib().lock);
  if (status == kCanOk) lib().forced.erase(entry);
  else lib().forced[entry] = status;
}

SIM_EXPORT void SimCanSetDllVersion(uint32_t version) { lib().dll_version = version; }

// One batch of PDOs, delivered in order on the receive thread (unregistered COB-IDs are dropped
// as the bridge would).
SIM_EXPORT void SimCanSendPdos(const canPdoMsg* pdos, int32_t count, int32_t overrun) {
  Library& l = lib();
  Outgoing item;
  item.pdos.assign(pdos, pdos + count);
  item.overrun = overrun;
  std::lock_guard<std::mutex> g(l.out_lock);
  l.outgoing.push_back(std::move(item));
  l.out_cv.notify_all();
}

SIM_EXPORT void SimCanSendEmcy(uint32_t value1, uint32_t value2, const uint8_t* data12, uint8_t code) {
  Library& l = lib();
  Outgoing item;
  item.emcy = true;
  item.value[0] = value1, item.value[1] = value2;
  std::memcpy(item.data, data12, 12);
  item.code = code;
  std::lock_guard<std::mutex> g(l.out_lock);
  l.outgoing.push_back(std::move(item));
  l.out_cv.notify_all();
}

// Waits until the receive thread has delivered everything sent; false after ms milliseconds.
SIM_EXPORT int SimCanWaitDelivered(int32_t ms) {
  Library& l = lib();
  std::unique_lock<std::mutex> g(l.out_lock);
  return l.out_cv.wait_for(g, std::chrono::milliseconds(ms),
                           [&] { return l.outgoing.empty() && l.delivering == 0; })
             ? 1
             : 0;
}

SIM_EXPORT const char* SimCanLog() { return lib().log.c_str(); }
SIM_EXPORT void SimCanClearLog() {
  std::lock_guard<std::mutex> g(lib().lock);
  lib().log.clear();
}

// The ND wheel's home search: status reads before it ends (-1 never), and whether it fails.
SIM_EXPORT void SimCanSetHoming(int polls, int fault) {
  std::lock_guard<std::mutex> g(lib().lock);
  lib().home_polls = polls, lib().home_fault = fault != 0;
}

// Status reads after a home search in which the wheel still turns to its initial position
// (-1 never there).
SIM_EXPORT void SimCanSetHomeSettle(int reads) {
  std::lock_guard<std::mutex> g(lib().lock);
  lib().settle_reads = reads;
}

// The dual brush motor's next turret or zoom move: its status shows it moving for this many
// reads (-1 for ever), then `status` (-1: the status the move leaves).
SIM_EXPORT void SimCanSetBrushMotorTravel(int reads, int status) {
  std::lock_guard<std::mutex> g(lib().lock);
  lib().bm_travel_reads = reads, lib().bm_travel_status = status;
}

// Error-word reads after a diffuser disk is switched on before it is at speed (-1 never).
SIM_EXPORT void SimCanSetDiskSpeedReads(int reads) {
  std::lock_guard<std::mutex> g(lib().lock);
  lib().dd_speed_reads = reads;
}

// A StepNet interpolator at `node`: its count step in metres of the world's travel, its status
// word, whether its error bits survive a reset, and what it makes of the travel (null: exact).
SIM_EXPORT void SimCanSetStepNet(uint8_t node, double metres_per_count, uint32_t status, int stuck,
                                 const SimGauge* gauge) {
  std::lock_guard<std::mutex> g(lib().lock);
  Library& l = lib();
  Library::StepNet s;
  s.metres_per_count = metres_per_count, s.status = status, s.stuck = stuck != 0;
  if (gauge) s.gauge = *gauge;
  l.stepnets[node & 127] = s;
  Node& n = l.nodes[node & 127];
  n.present = true, n.polls_to_operational = 0;
  put(n, 0x2194, 0, 0x0001, 2);
}

// The world and clock the PZT nodes play into (another simulator's, so that the camera sees the
// ramp); null: none.
SIM_EXPORT void SimCanAttachWorld(SimWorld* world, SimClock* clock) {
  std::lock_guard<std::mutex> g(lib().lock);
  lib().world = world, lib().clock = clock;
}
