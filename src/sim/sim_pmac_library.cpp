// The simulated communication library of the PMAC controller, with the controller and the
// instrument's controller program behind it. The program shares numbered P, Q, I and M variables
// with the host: the host writes request variables and asks for an action through the handshake
// (P952 request, P951 flag, P950 action; P953 toggles when the request is taken, P31 holds busy
// bits until the action ends), and reads states back. Eight motors move in the simulation's time.
// The controller's unsolicited output (1 position report, 2 or 14 key, 3 needs reset, 4, 5 kill
// switch) waits to be read and raises the host interrupt, which a thread of the library signals on
// the eventfd the host armed. Besides the entry points it exports "SimPmac*" functions that only the
// tests call: the variables, the clock, the knobs, the pendant's display and the log. The first
// open after a reset takes variables from the configuration folder's "sim_pmac.ini" ("P1 = 3"
// lines: the program's version and the configuration it holds), which the scenario generator writes.
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "instrument/motion/drivers/pmac_entry_points.h"
#include "sim/sim_world.h"

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kMotors = 8;
constexpr int kKillError = 21;
enum : int32_t { kMoving = 1, kStopped = 2, kStoppedError = 3, kJoystick = 6, kKill = 7 };

struct Motor : SimAxis {
  bool skip_home_ok = false;
};

using Key = std::pair<char, uint32_t>;

struct Library {
  std::mutex lock;
  double (*clock)() = sim_real_clock;
  std::map<Key, double> vars;
  std::map<Key, int> fail_reads;  // reads of the variable that fail (-1: all of them)
  std::map<uint32_t, int> opens;  // device -> opens of the library device
  int open_calls = 0;
  Motor motor[kMotors];
  std::deque<char> output;
  std::string log, display, last_command;
  SimKillSwitch kill;
  // The handshake: a request taken on the next call, busy until done_at.
  int pending = 0;
  bool busy = false;
  double done_at = 0;
  int toggle_mode = 0;          // 0 toggles; 1 stuck (never changes); 2 reads 0
  bool never_complete = false;  // the action's busy bits never clear
  double action_seconds = 0;
  bool arm_fails = false;
  bool open_fails = false;  // the library device cannot be opened
  bool kill_during_homing = false;
  bool file_looked_for = false;
  // The host interrupt: the eventfd and the thread that signals it.
  int event_fd = -1;
  bool signal = false, stop = false;
  std::thread notifier;
  std::condition_variable wake;
};

void defaults(Library& l);

Library& lib() {
  static Library l;
  static const bool ready = (defaults(l), true);
  (void)ready;
  return l;
}

double now(const Library& l) { return l.clock(); }

void note(Library& l, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void note(Library& l, const char* fmt, ...) {
  char buf[200];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  l.log += buf;
  l.log += '\n';
}

double& var(Library& l, char letter, uint32_t number) { return l.vars[Key{letter, number}]; }
double get(Library& l, char letter, uint32_t number) {
  auto it = l.vars.find(Key{letter, number});
  return it == l.vars.end() ? 0.0 : it->second;
}
int32_t geti(Library& l, char letter, uint32_t number) { return int32_t(get(l, letter, number)); }
uint32_t motor_var(int m, int nn) { return uint32_t(100 * m + nn); }
bool version_from(Library& l, int major, int minor) {
  const int a = geti(l, 'P', 1), b = geti(l, 'P', 2);
  return a > major || (a == major && b >= minor);
}

// Output of the controller: it waits to be read and raises the host interrupt.
void emit(Library& l, char c) {
  l.output.push_back(c);
  if (version_from(l, 2, 0)) {
    // The host-interrupt flag of the program's version, cleared by the host after reading.
    const uint32_t flag = version_from(l, 3, 0) ? 813 : version_from(l, 2, 4) ? 513 : 113;
    var(l, 'M', flag) = 1;
  }
  if (l.event_fd >= 0) {
    l.signal = true;
    l.wake.notify_all();
  }
}

// The program's cycle, brought up to the time: held moves, finished homing, the handshake.
void run_program(Library& l) {
  const double t = now(l);
  for (int i = 0; i < kMotors; ++i) {
    Motor& m = l.motor[i];
    const int n = i + 1;
    if (m.home_ended(t)) {
      m.homing = false;
      m.from = m.to = 0;
      const int bit = 1 << i;
      var(l, 'P', 22) = double(geti(l, 'P', 22) | bit);
      if (m.home_found) {
        var(l, 'M', motor_var(n, 45)) = 1;
        if (!m.skip_home_ok) var(l, 'P', 23) = double(geti(l, 'P', 23) | bit);
      }
      if ((geti(l, 'P', 22) & geti(l, 'P', 21)) == geti(l, 'P', 21)) var(l, 'P', 30) = 0;
    }
    // A go flag starts the move unless delayed motion holds it.
    if (geti(l, 'P', motor_var(n, 63)) == 1 && geti(l, 'P', 28) == 0) {
      var(l, 'P', motor_var(n, 63)) = 0;
      if (l.kill.on) {
        var(l, 'P', motor_var(n, 58)) = kKillError;
        continue;
      }
      const double d = get(l, 'P', motor_var(n, 50));
      m.move_to(t, geti(l, 'P', motor_var(n, 52)) == 1 ? d : m.position(t) + d);
      const double rate = get(l, 'I', motor_var(n, 16));  // counts per millisecond
      m.speed = rate > 0 ? rate * 1000 : 20000;
      var(l, 'P', motor_var(n, 58)) = 0;
      note(l, "move %d to %.0f at %.3f", n, m.to, t);
    }
  }
  if (l.busy && !l.never_complete && t >= l.done_at) {
    l.busy = false;
    var(l, 'P', 31) = 0;
  }
  if (!l.pending) return;
  const int action = l.pending;
  l.pending = 0;
  if (l.toggle_mode == 0) var(l, 'P', 953) = double(geti(l, 'P', 953) % 1000 + 1);
  else if (l.toggle_mode == 2) var(l, 'P', 953) = 0;
  var(l, 'P', 952) = 0;
  if (l.toggle_mode == 1) return;  // a stuck flag: the request is never taken
  note(l, "action %d", action);
  l.busy = true;
  l.done_at = t + l.action_seconds;
  var(l, 'P', 31) = double(1 << 11 | action);
  const int all = (1 << kMotors) - 1;
  switch (action) {
    case 9: {  // joystick masks: P71 the motors on, P72 those changed
      const int on = geti(l, 'P', 71), change = geti(l, 'P', 72) & all;
      for (int i = 0; i < kMotors; ++i) {
        Motor& m = l.motor[i];
        if (!(change >> i & 1) || !m.take_joystick(on >> i & 1)) continue;
        var(l, 'P', motor_var(i + 1, 51)) = m.joystick ? 2 : 0;
        // The joystick takes the motor from the program's move.
        if (m.joystick) m.stop(t);
      }
      var(l, 'P', 27) = l.kill.on ? kKillError : 0;
      break;
    }
    case 14: {  // home the motors of P21
      const int mask = geti(l, 'P', 21) & all;
      var(l, 'P', 22) = 0, var(l, 'P', 23) = 0, var(l, 'P', 30) = 11;
      for (int i = 0; i < kMotors; ++i)
        if (mask >> i & 1) {
          l.motor[i].start_home(t);
          var(l, 'M', motor_var(i + 1, 45)) = 0;
        }
      if (l.kill_during_homing) {
        l.kill.set(true, l.motor, t);
        var(l, 'P', 27) = kKillError;
        emit(l, 5);
      }
      break;
    }
    case 24: {  // clamps: P74 the motors changed, P73 those clamped; M(100m+97) bit 1 = released
      const int target = geti(l, 'P', 73), change = geti(l, 'P', 74) & all;
      for (int i = 0; i < kMotors; ++i) {
        if (!(change >> i & 1)) continue;
        double& park = var(l, 'M', motor_var(i + 1, 97));
        park = double((target >> i & 1) ? (int32_t(park) & ~2) : (int32_t(park) | 2));
      }
      break;
    }
    case 5:  // a stop ended homing
      var(l, 'P', 30) = 0;
      break;
    case 6:  // stop
      for (Motor& m : l.motor) m.stop(t);
      break;
    default:  // 4, a change of vector motion, and others: nothing to move
      break;
  }
}

// Values the program computes when they are read.
double read_var(Library& l, char letter, uint32_t number) {
  const double t = now(l);
  if (letter == 'P' && number >= 101 && number < 100 * (kMotors + 1) + 100) {
    const int n = int(number / 100), nn = int(number % 100);
    if (n >= 1 && n <= kMotors) {
      const Motor& m = l.motor[n - 1];
      if (nn == 67) return std::floor(m.position(t) + 0.5);
      if (nn == 59) {
        if (l.kill.on) return kKill;
        if (geti(l, 'P', motor_var(n, 51)) >= 2) return kJoystick;
        if (m.moving(t)) return kMoving;
        return geti(l, 'P', motor_var(n, 58)) ? kStoppedError : kStopped;
      }
    }
  }
  if (letter == 'P' && number == 27 && l.kill.on) return kKillError;
  return get(l, letter, number);
}

bool read_fails(Library& l, char letter, uint32_t number) {
  auto it = l.fail_reads.find(Key{letter, number});
  if (it == l.fail_reads.end() || it->second == 0) return false;
  if (it->second > 0) --it->second;
  return true;
}

void start_notifier(Library& l) {
  if (l.notifier.joinable()) return;
  l.stop = false;
  l.notifier = std::thread([&l] {
    std::unique_lock<std::mutex> g(l.lock);
    for (;;) {
      l.wake.wait(g, [&l] { return l.stop || l.signal; });
      if (l.stop) return;
      l.signal = false;
      if (l.event_fd >= 0) (void)eventfd_write(l.event_fd, 1);
    }
  });
}

// Ends the signalling thread; called without the lock held.
void stop_notifier(Library& l) {
  {
    std::lock_guard<std::mutex> g(l.lock);
    l.stop = true;
    l.event_fd = -1;
    l.wake.notify_all();
  }
  if (l.notifier.joinable()) l.notifier.join();
}

void defaults(Library& l) {
  l.vars.clear();
  l.fail_reads.clear();
  l.opens.clear();
  l.open_calls = 0;
  for (Motor& m : l.motor) m = Motor{};
  l.output.clear();
  l.log.clear(), l.display.assign(80, ' '), l.last_command.clear();
  l.kill = SimKillSwitch{};
  l.pending = 0, l.busy = false, l.done_at = 0;
  l.toggle_mode = 0, l.never_complete = false, l.action_seconds = 0;
  l.arm_fails = false, l.open_fails = false, l.kill_during_homing = false;
  l.file_looked_for = false;
  var(l, 'P', 1) = 3, var(l, 'P', 2) = 2;
  var(l, 'P', 12) = 1;
  var(l, 'P', 953) = 1;
  for (int n = 1; n <= kMotors; ++n) {
    var(l, 'P', motor_var(n, 62)) = 1;       // coordinate system 1
    var(l, 'M', motor_var(n, 97)) = 2;       // released
    var(l, 'P', motor_var(n, 82)) = 0x400;   // with a clamp
    var(l, 'I', motor_var(n, 16)) = 20;      // 20 counts a millisecond
  }
}

using Guard = std::lock_guard<std::mutex>;

// The scenario's variables, once after a reset, at the first open.
void load_settings(Library& l) {
  if (l.file_looked_for) return;
  l.file_looked_for = true;
  const char* dir = std::getenv("TB_CONFIG_DIR");
  if (!dir || !*dir) return;
  std::ifstream in(std::string(dir) + "/sim_pmac.ini");
  for (std::string line; std::getline(in, line);) {
    char letter = 0;
    unsigned number = 0;
    double value = 0;
    if (std::sscanf(line.c_str(), " %c%u = %lf", &letter, &number, &value) == 3 && std::strchr("PQIM", letter))
      var(l, letter, number) = value;
  }
}

}  // namespace

SIM_EXPORT int32_t OpenPmacDevice(uint32_t device) {
  Library& l = lib();
  Guard g(l.lock);
  load_settings(l);
  ++l.open_calls;
  note(l, "open %u", device);
  if (l.open_fails) return 0;
  ++l.opens[device];
  return 1;
}

SIM_EXPORT int32_t ClosePmacDevice(uint32_t device) {
  Library& l = lib();
  Guard g(l.lock);
  note(l, "close %u", device);
  auto it = l.opens.find(device);
  if (it == l.opens.end() || it->second == 0) return 0;
  --it->second;
  return 1;
}

SIM_EXPORT int32_t PmacGetVariableLong(uint32_t, char letter, uint32_t number, int32_t fallback) {
  Library& l = lib();
  Guard g(l.lock);
  run_program(l);
  if (read_fails(l, letter, number)) return fallback;
  return int32_t(int64_t(read_var(l, letter, number)));
}

SIM_EXPORT double PmacGetVariableDouble(uint32_t, char letter, uint32_t number, double fallback) {
  Library& l = lib();
  Guard g(l.lock);
  run_program(l);
  if (read_fails(l, letter, number)) return fallback;
  return read_var(l, letter, number);
}

namespace {
void set_var(char letter, uint32_t number, double value) {
  Library& l = lib();
  Guard g(l.lock);
  run_program(l);
  var(l, letter, number) = value;
  // The program takes a request once the action number is written with the request flag set.
  if (letter == 'P' && number == 950 && geti(l, 'P', 952) == 1 && value != 0) l.pending = int(value);
  if (letter == 'P' && number == 28 && value == 0) run_program(l);  // held moves start together
}
}  // namespace

SIM_EXPORT void PmacSetVariableLong(uint32_t, char letter, uint32_t number, int32_t value) {
  set_var(letter, number, value);
}
SIM_EXPORT void PmacSetVariableDouble(uint32_t, char letter, uint32_t number, double value) {
  set_var(letter, number, value);
}

SIM_EXPORT int32_t PmacGetResponseA(uint32_t, char* response, uint32_t size, const char* command) {
  Library& l = lib();
  Guard g(l.lock);
  run_program(l);
  const std::string c = command ? command : "";
  l.last_command = c;
  if (c == "\x01") {
    note(l, "abort all");
    for (Motor& m : l.motor) m.stop(now(l));
  } else if (c.size() > 1 && c[0] == '&') {
    const int cs = std::atoi(c.c_str() + 1);
    note(l, "abort cs %d", cs);
    for (int n = 1; n <= kMotors; ++n)
      if (geti(l, 'P', motor_var(n, 62)) == cs) l.motor[n - 1].stop(now(l));
  } else if (c.compare(0, 9, "DISPLAY \"") == 0 && c.size() >= 10 && c.back() == '"') {
    l.display = c.substr(9, c.size() - 10);
    note(l, "display");
  } else {
    note(l, "command %s", c.c_str());
  }
  if (response && size) response[0] = '\0';
  return 0;
}

SIM_EXPORT int32_t PmacReadReady(uint32_t) {
  Library& l = lib();
  Guard g(l.lock);
  return l.output.empty() ? 0 : 1;
}

SIM_EXPORT int32_t PmacGetLineA(uint32_t, char* buffer, uint32_t size) {
  Library& l = lib();
  Guard g(l.lock);
  if (!buffer || size == 0) return 0;
  buffer[0] = '\0';
  if (size < 2 || l.output.empty()) return 0;
  buffer[0] = l.output.front();
  buffer[1] = '\0';
  l.output.pop_front();
  return 1;
}

SIM_EXPORT int32_t PmacINTRFireEventInit(uint32_t device, int32_t event_fd, uint32_t mask) {
  Library& l = lib();
  {
    Guard g(l.lock);
    note(l, "interrupt %u mask 0x%X", device, mask);
    if (l.arm_fails || event_fd < 0) return 0;
    l.event_fd = event_fd;
    l.stop = false;
    start_notifier(l);
  }
  return 1;
}

SIM_EXPORT void PmacINTRTerminate(uint32_t) { stop_notifier(lib()); }

SIM_EXPORT void PmacFlush(uint32_t) {
  Library& l = lib();
  Guard g(l.lock);
  l.output.clear();
  note(l, "flush");
}

// libPComm32_no_configure leaves this entry out of its exports (CMakeLists.txt).
SIM_EXPORT void PmacConfigure() {}
SIM_EXPORT void PmacINTRFuncCallInit() {}
SIM_EXPORT void PmacDownloadA() {}
SIM_EXPORT void PmacAbortDownload() {}
SIM_EXPORT void PmacSetMaxDownloadErrors() {}

// ---- what only the tests call ----------------------------------------------------------------

SIM_EXPORT void SimPmacReset() {
  Library& l = lib();
  stop_notifier(l);
  Guard g(l.lock);
  defaults(l);
}

// The time source of the simulation (null: real time).
SIM_EXPORT void SimPmacSetClock(double (*clock)()) { lib().clock = clock ? clock : sim_real_clock; }

SIM_EXPORT void SimPmacSetVar(char letter, uint32_t number, double value) {
  Library& l = lib();
  Guard g(l.lock);
  var(l, letter, number) = value;
}
SIM_EXPORT double SimPmacGetVar(char letter, uint32_t number) {
  Library& l = lib();
  Guard g(l.lock);
  run_program(l);
  return read_var(l, letter, number);
}
// Reads of the variable fail `count` times (-1: always, 0: never again).
SIM_EXPORT void SimPmacFailRead(char letter, uint32_t number, int count) {
  Library& l = lib();
  Guard g(l.lock);
  l.fail_reads[Key{letter, number}] = count;
}

// Knobs: "version" (slot major, value minor: P1, P2), "kill" (the kill switch: every motor stops,
// P27 answers 21, output 5), "needs_reset" (output 3), "output" (one character), "key" (the
// pendant's key `value`: P996, and output 14, or 2 and P995 on programs before 2.0),
// "toggle" (0 toggles, 1 stuck, 2 reads 0), "never_complete", "action_seconds", "arm_fails", "open_fails",
// "kill_during_homing"; per motor (slot 1..8): "home_seconds", "home_found", "skip_home_ok"
// (finishes without its P23 bit), "joystick_stuck", "position" (counts, stopped there).
SIM_EXPORT int SimPmacControl(const char* knob, int slot, double value) {
  Library& l = lib();
  Guard g(l.lock);
  const std::string k = knob;
  if (k == "version") return var(l, 'P', 1) = slot, var(l, 'P', 2) = value, 0;
  if (k == "kill") {
    l.kill.set(value != 0, l.motor, now(l));
    if (l.kill.on) emit(l, 5);
    return 0;
  }
  if (k == "needs_reset") return emit(l, 3), 0;
  if (k == "output") return emit(l, char(value)), 0;
  if (k == "key") {
    var(l, 'P', 996) = value;
    if (version_from(l, 1, 8)) {
      emit(l, version_from(l, 2, 0) ? 14 : 2);
    } else {
      var(l, 'P', 995) = 2;
    }
    return 0;
  }
  if (k == "toggle") return l.toggle_mode = int(value), 0;
  if (k == "never_complete") return l.never_complete = value != 0, 0;
  if (k == "action_seconds") return l.action_seconds = value, 0;
  if (k == "arm_fails") return l.arm_fails = value != 0, 0;
  if (k == "open_fails") return l.open_fails = value != 0, 0;
  if (k == "kill_during_homing") return l.kill_during_homing = value != 0, 0;
  if (slot < 1 || slot > kMotors) return -1;
  Motor& m = l.motor[slot - 1];
  if (k == "home_seconds") m.home_seconds = value;
  else if (k == "home_found") m.home_found = value != 0;
  else if (k == "skip_home_ok") m.skip_home_ok = value != 0;
  else if (k == "joystick_stuck") m.joystick_stuck = value != 0;
  else if (k == "position") m.from = m.to = value;
  else return -1;
  return 0;
}

// Where a motor stands (counts), the pendant's display (80 characters: two lines of 40), the last
// online command, how often the library device was opened, and the log.
SIM_EXPORT double SimPmacPosition(int motor) {
  Library& l = lib();
  Guard g(l.lock);
  return motor >= 1 && motor <= kMotors ? l.motor[motor - 1].position(now(l)) : 0.0;
}
SIM_EXPORT const char* SimPmacDisplay() { return lib().display.c_str(); }
SIM_EXPORT const char* SimPmacLastCommand() { return lib().last_command.c_str(); }
SIM_EXPORT int SimPmacOpenCalls() { return lib().open_calls; }
SIM_EXPORT int SimPmacOpenDevices(uint32_t device) {
  Library& l = lib();
  Guard g(l.lock);
  auto it = l.opens.find(device);
  return it == l.opens.end() ? 0 : it->second;
}
SIM_EXPORT const char* SimPmacLog() { return lib().log.c_str(); }
SIM_EXPORT void SimPmacClearLog() {
  Guard g(lib().lock);
  lib().log.clear();
}
