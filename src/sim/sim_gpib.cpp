// The simulated GPIB interface library with one SCPI function generator on it. The generator
// answers "*IDN?" as one of three makes (or a scripted identity), keeps an error queue, and obeys
// the apply, frequency, amplitude, offset, output and user-waveform commands of each make; its
// state is what a dynamic measurement's part would follow. Besides the entries it exports
// "SimGpib*" functions that only the tests call.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "instrument/gpib/gpib_library.h"

// C linkage keeps the names unmangled and default visibility exports them, so they can be looked
// up by name in the built library.
#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The one handle there is: ibdev returns it, and the other calls that take a handle reject a
// different value.
constexpr int32_t kUd = 17;
constexpr int32_t kCmpl = 0x100;
// The index is the make number. execute() treats make 1 specially, so the order matters.
constexpr const char* kIdentities[] = {
    "PRAGMATIC INSTRUMENTS,MODEL 2416A,0,1.07",
    "Agilent Technologies,33220A,MY44012345,2.02-2.02-22-2",
    "HEWLETT-PACKARD,33120A,0,7.0-5.0-1.0",
};

struct Generator {
  std::string identity = kIdentities[1];
  int make = 1;
  std::string shape = "SIN";  // SIN, SQU, TRI (RAMP at symmetry 50 on the second make), USER
  double frequency = 1000, amplitude = 0.1, offset = 0, symmetry = 100;
  int user = 0;
  bool output = false;
  std::deque<std::string> errors;
  // A single slot: a second query before a read replaces the first answer.
  std::string pending;  // the answer waiting to be read
  bool online = false;
  int32_t board = -1, primary = -1, secondary = -1;
  bool no_listeners = false;
  std::string stuck;  // an entry the error query answers for ever (a queue that never empties)
  std::string log;
  // Restores the waveform and output settings only. The identity, error queue, pending answer,
  // connection and log survive a *RST.
  void reset() {
    shape = "SIN", frequency = 1000, amplitude = 0.1, offset = 0, symmetry = 100, user = 0, output = false;
  }
};

struct Library {
  std::mutex lock;
  Generator gen;
};
Library& lib() {
  static Library l;
  return l;
}

// Status is kept per thread, so a thread reading it after a call sees its own result even if
// another thread has called in between.
thread_local int32_t t_sta = 0, t_err = 0;
thread_local int64_t t_cnt = 0;

int32_t done(int64_t count) {
  t_sta = kCmpl, t_err = 0, t_cnt = count;
  return t_sta;
}
// Also zeroes the count, so a failed transfer never shows the length of an earlier one.
int32_t fail(int32_t error) {
  t_sta = kCmpl | kGpibErrorBit, t_err = error, t_cnt = 0;
  return t_sta;
}

std::string upper(std::string s) {
  // The cast matters because toupper is undefined for negative char values.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
bool starts(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }
// Signed scientific notation: 1000 becomes "+1.00000000E+03".
std::string number(double v) {
  char t[64];
  std::snprintf(t, sizeof t, "%+.8E", v);
  return t;
}

// One command of the generator; a query leaves its answer pending.
void execute(Generator& g, std::string command) {
  std::string c = upper(command);
  // The prefix is optional: "SOURCE:FREQUENCY 5" and "FREQUENCY 5" run the same branch.
  if (starts(c, "SOURCE:")) c = c.substr(7);
  const size_t blank = c.find(' ');
  // Splits at the first blank only, so "APPLY:SIN 1000 HZ, 0.5, 0" gives the head "APPLY:SIN" and
  // the argument "1000 HZ, 0.5, 0". Without a blank the whole text is the head.
  const std::string head = c.substr(0, blank), arg = blank == std::string::npos ? "" : c.substr(blank + 1);
  auto value = [&] { return std::strtod(arg.c_str(), nullptr); };
  if (head == "*CLS") g.errors.clear();
  else if (head == "*RST") g.reset();
  else if (head == "*IDN?") g.pending = g.identity;
  else if (starts(head, "APPLY:")) {
    const std::string w = head.substr(6);
    if (w == "USER") {
      // Selects the waveform slot and leaves frequency, amplitude and offset as they were.
      g.shape = "USER", g.user = arg.empty() ? 0 : std::atoi(arg.c_str());
    } else if (w == "SIN" || w == "SQU" || w == "TRI") {
      g.shape = w;
      // Make 1 reports a triangle as a ramp of symmetry 50, so later shape and symmetry queries
      // must answer in those terms.
      if (w == "TRI" && g.make == 1) g.shape = "RAMP", g.symmetry = 50;
      double f = 0, a = 0, o = 0;
      // The text is already upper case, so "hz" matches too. Parsing stops at the first mismatch,
      // and the values not reached are stored as 0.
      std::sscanf(arg.c_str(), "%lf HZ, %lf, %lf", &f, &a, &o);
      g.frequency = f, g.amplitude = a, g.offset = o;
    } else {
      g.errors.push_back("-113,\"Undefined header\"");
    }
  } else if (head == "FREQUENCY?") g.pending = number(g.frequency);
  else if (head == "FREQUENCY") g.frequency = value();
  else if (head == "VOLTAGE?") g.pending = number(arg == "MINIMUM" ? 0.01 : g.amplitude);
  else if (head == "VOLTAGE") g.amplitude = value();
  else if (head == "VOLTAGE:OFFSET?") g.pending = number(g.offset);
  else if (head == "VOLTAGE:OFFSET") g.offset = value();
  else if (head == "OUTPUT" || head == "OUTPUT:STATE") g.output = arg == "ON" || arg == "1";
  else if (head == "FUNCTION:MODE?") g.pending = g.shape == "USER" ? "USER" : "FIX";
  else if (head == "FUNCTION:SHAPE?" || head == "FUNCTION?") g.pending = g.shape;
  else if (head == "FUNCTION:SHAPE:USER?") g.pending = std::to_string(g.user);
  else if (head == "FUNCTION:RAMP:SYMMETRY?") g.pending = std::to_string(int(g.symmetry));
  else if (head == "SYSTEM:ERROR?" && !g.stuck.empty()) g.pending = g.stuck;
  else if (head == "SYSTEM:ERROR?") {
    // Oldest entry first, one per query; a caller drains the queue by asking until it gets "No
    // error".
    g.pending = g.errors.empty() ? "+0,\"No error\"" : g.errors.front();
    if (!g.errors.empty()) g.errors.pop_front();
  } else {
    // The write itself still succeeds; the caller learns of the bad command only by querying the
    // error queue.
    g.errors.push_back("-113,\"Undefined header\"");
  }
}

}  // namespace

SIM_EXPORT int32_t ibdev(int32_t board, int32_t primary, int32_t secondary, int32_t, int32_t, int32_t) {
  std::lock_guard<std::mutex> g(lib().lock);
  Generator& gen = lib().gen;
  // The comma records the error in the thread's status before -1 is returned in place of a handle.
  if (board != 0) return fail(7), -1;
  gen.online = true, gen.board = board, gen.primary = primary, gen.secondary = secondary;
  done(0);
  return kUd;
}

SIM_EXPORT int32_t ibclr(int32_t ud) {
  std::lock_guard<std::mutex> g(lib().lock);
  if (ud != kUd || !lib().gen.online) return fail(23);
  // Drops an unread answer but keeps the settings and the error queue.
  lib().gen.pending.clear();
  return done(0);
}

SIM_EXPORT int32_t ibwrt(int32_t ud, const void* buffer, int64_t count) {
  std::lock_guard<std::mutex> g(lib().lock);
  Generator& gen = lib().gen;
  if (ud != kUd || !gen.online) return fail(23);
  if (gen.no_listeners) return fail(2);
  // The length comes from count alone, so the buffer needs no terminating null.
  const std::string command(static_cast<const char*>(buffer), size_t(count));
  // Logged before execution, so commands the generator rejects appear as well.
  gen.log += command + "\n";
  execute(gen, command);
  return done(count);
}

SIM_EXPORT int32_t ibrd(int32_t ud, void* buffer, int64_t count) {
  std::lock_guard<std::mutex> g(lib().lock);
  Generator& gen = lib().gen;
  if (ud != kUd || !gen.online) return fail(23);
  if (gen.no_listeners) return fail(2);
  // With nothing pending the read still succeeds and delivers a lone newline.
  const std::string answer = gen.pending + "\n";
  gen.pending.clear();
  // A short read loses the rest, since the answer is already cleared: 2 bytes of "RAMP" yield
  // "RA". No terminating null is written.
  const int64_t n = std::min<int64_t>(count, int64_t(answer.size()));
  std::memcpy(buffer, answer.data(), size_t(n));
  return done(n);
}

SIM_EXPORT int32_t ibonl(int32_t ud, int32_t online) {
  std::lock_guard<std::mutex> g(lib().lock);
  // Being offline is no error here, so the same handle can be switched back on.
  if (ud != kUd) return fail(23);
  lib().gen.online = online != 0;
  return done(0);
}

SIM_EXPORT int32_t ThreadIbsta() { return t_sta; }
SIM_EXPORT int32_t ThreadIberr() { return t_err; }
SIM_EXPORT int64_t ThreadIbcnt() { return t_cnt; }

// --- for the tests ---

// One of the three makes (0, 1, 2), or any identity text with make -1.
SIM_EXPORT void SimGpibReset(int make, const char* identity) {
  std::lock_guard<std::mutex> g(lib().lock);
  Generator& gen = lib().gen;
  // A fresh generator is also offline, with an empty log and no scripted faults, so ibdev must be
  // called again before any transfer.
  gen = Generator{};
  gen.make = make;
  gen.identity = make >= 0 && make < 3 ? kIdentities[make] : (identity ? identity : "");
}
SIM_EXPORT void SimGpibSetNoListeners(int on) {
  std::lock_guard<std::mutex> g(lib().lock);
  // Affects ibwrt and ibrd only; opening and clearing still succeed.
  lib().gen.no_listeners = on != 0;
}
SIM_EXPORT void SimGpibQueueError(const char* entry) {
  std::lock_guard<std::mutex> g(lib().lock);
  lib().gen.errors.push_back(entry);
}
SIM_EXPORT void SimGpibSetStuckError(const char* entry) {
  std::lock_guard<std::mutex> g(lib().lock);
  // Null or empty text turns the stuck entry off, and the ordinary queue answers again.
  lib().gen.stuck = entry ? entry : "";
}
SIM_EXPORT void SimGpibSetShape(const char* shape, int user, double symmetry) {
  std::lock_guard<std::mutex> g(lib().lock);
  // Sets the state directly, without the make-dependent translation of APPLY, so the caller passes
  // the word that the make would report.
  lib().gen.shape = shape, lib().gen.user = user, lib().gen.symmetry = symmetry;
}
// The waveform the part follows: shape word, frequency, amplitude, offset, output on.
SIM_EXPORT void SimGpibState(char* shape, double* hz, double* amplitude, double* offset, int* output) {
  std::lock_guard<std::mutex> g(lib().lock);
  const Generator& gen = lib().gen;
  // The caller's buffer must hold 16 bytes; a longer shape word is cut to 15 characters.
  std::snprintf(shape, 16, "%s", gen.shape.c_str());
  *hz = gen.frequency, *amplitude = gen.amplitude, *offset = gen.offset, *output = gen.output ? 1 : 0;
}
SIM_EXPORT int SimGpibOnline() { return lib().gen.online ? 1 : 0; }
// Points into the live log, so copy the text before the next ibwrt or SimGpibReset changes it.
SIM_EXPORT const char* SimGpibLog() { return lib().gen.log.c_str(); }
