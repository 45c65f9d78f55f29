// The simulated motion-wrapper library behind the TSX controller: the "_MWI" entry points the
// program binds by name, driving up to eight stage axes in the simulation's time. Moves run at the
// axis velocity from where the axis stands; home searches take their scripted time and end found
// or not; limits stop an axis with error 18; the kill switch answers 21; events wait in a queue.
// Besides the entry points it exports "SimMwi*" functions that only the tests call: the axes, the
// clock, the knobs and the log of the calls that move or switch something.
#include <algorithm>
#include <cstdarg>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "instrument/motion/drivers/tsx_entry_points.h"
#include "sim/sim_world.h"

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Codes of the library (the program translates them).
enum : int32_t { kOk = 0, kBusy = 12, kKill = 21, kNotAvailable = 267, kComm = 275 };
enum : int32_t { kMoving = 1, kStopped = 2, kStoppedError = 3 };
constexpr uint32_t kDmiFine = 0x106;  // reference and both measurement signals present
constexpr int kAxes = 8;
constexpr int64_t kHandle = 0x5EED;
constexpr double kInchMetres = 0.0254;

struct Axis : SimAxis {
  Axis() { speed = 1, home_seconds = 2; }
  bool present = false;
  char label = 0;
  int32_t node = 0;
  int16_t home_type = 1;
  double pitch = 100000;  // counts per unit
  double zero = 0, min = 0, max = 0;
  double accel = 100000, velocity = 50000;  // counts/s^2, counts/s
  int16_t mode = 0;
  bool homed = false;
  bool report = false;
  // The world sees the load's travel scale_error too long.
  double scale_error = 0;
  // A distance interferometer of the gauge ("gap" in the configuration): it has no motor, and
  // reads the separation of the two arms, the sum of the A and B axes' travels from their zeros,
  // at its own pitch; a home search zeroes it where the arms stand.
  bool gap = false;
  double gap_zero = 0;
};

struct Library {
  std::mutex lock;
  Axis axis[kAxes];
  double (*clock)() = sim_real_clock;
  bool initialised = false, open = false;
  int32_t open_code = 0;
  double open_seconds = 0;
  SimKillSwitch kill;
  int32_t needs_reset_code = 0;
  std::deque<int32_t> events;
  std::string log, error_text, config_file;
  bool reports = false;
  bool align_view = false;
  MwiCanPdoFn pdo = nullptr;
  MwiCanEmcyFn emcy = nullptr;
  SimWorld* world = nullptr;
  // The configuration asks for the simulated camera's world the program loaded ("camera_world"):
  // the stage then moves what the camera sees in a program run, as tests attach a world of theirs.
  bool camera_world = false;
  uint32_t dmi_status = 0x106;
  int64_t dmi_offset[3] = {};
  std::vector<int32_t> dmi_capture;
};

void defaults(Library& l);

Library& lib() {
  static Library l;
  static const bool ready = (defaults(l), true);
  (void)ready;
  return l;
}

void defaults(Library& l) {
  struct Row {
    char label;
    int32_t node;
    int16_t home;
    double pitch, zero, min, max, velocity;
  } const rows[] = {
      {'X', 1, 1, 100000, 0, -2, 2, 100000},
      {'Y', 2, 1, 100000, 0, -2, 2, 100000},
      {'Z', 3, 5, 200000, 0.5, -0.5, 0.5, 20000},
      // The program counts a rotary axis's pitch per turn: 1000 counts a degree.
      {'R', 4, 1, 360000, 0, -5, 5, 72000},
      {'P', 5, 1, 360000, 0, -5, 5, 72000},
  };
  for (Axis& a : l.axis) a = Axis{};
  for (int i = 0; i < 5; ++i) {
    Axis& a = l.axis[i];
    const Row& r = rows[i];
    a.present = true, a.label = r.label, a.node = r.node, a.home_type = r.home, a.pitch = r.pitch;
    a.zero = r.zero, a.min = r.min, a.max = r.max, a.velocity = r.velocity;
    // The controller's limit switches sit a little outside the configured travel.
    a.limit_lo = (r.min + r.zero - 0.05) * r.pitch, a.limit_hi = (r.max + r.zero + 0.05) * r.pitch;
  }
}

double now(const Library& l) { return l.clock(); }

void note(Library& l, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void note(Library& l, const char* fmt, ...) {
  char buf[160];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  l.log += buf;
  l.log += '\n';
}

// Brings an axis up to the time: a home search that ended, a move that reached a limit.
void settle(Library& l, Axis& a) {
  const double t = now(l);
  if (a.home_ended(t)) {
    a.homing = false;
    a.homed = a.home_found;
    a.from = a.to = 0;
    a.load0 = 0;
  }
  a.settle(t);
}

Axis* axis_of(Library& l, int16_t axis) {
  if (axis < 0 || axis >= kAxes || !l.axis[axis].present) return nullptr;
  settle(l, l.axis[axis]);
  return &l.axis[axis];
}

// The focus of the world follows the Z axis's load: its position in inches from the axis's zero,
// with the mechanics' scale error.
double stage_focus(double t, const void* context) {
  const auto* a = static_cast<const Axis*>(context);
  return (a->load(t) / a->pitch - a->zero) * kInchMetres * (1 + a->scale_error);
}

// The stage axes the world reads (the focus, tilt and centring scene): an axis's position in its
// units from the axis's zero (a rotary axis's turns as degrees), 0 for a label the controller does
// not have.
double stage_axis(char label, double t, const void* context) {
  const auto* axes = static_cast<const Axis*>(context);
  const double unit = label == 'R' || label == 'P' || label == 'T' ? 360.0 : 1.0;
  for (int i = 0; i < kAxes; ++i)
    if (axes[i].present && axes[i].label == label) return (axes[i].position(t) / axes[i].pitch - axes[i].zero) * unit;
  return 0;
}

// The same read on the library's own clock: the camera's world keeps the time of its frames, which
// is not the time the axes move on.
double stage_axis_now(char label, double, const void* context) { return stage_axis(label, sim_real_clock(), context); }

// The arms' separation a gauge interferometer reads, in its counts from where it was zeroed.
double gap_counts(const Library& l, const Axis& a, double t) {
  return (stage_axis('A', t, l.axis) + stage_axis('B', t, l.axis)) * a.pitch - a.gap_zero;
}

// What an axis reports as its position: a gauge interferometer the arms' separation, any other
// axis its motor's.
double reading(const Library& l, const Axis& a, double t) { return a.gap ? gap_counts(l, a, t) : a.position(t); }

int32_t fail(Library& l, int32_t code, const char* text) {
  l.error_text = text;
  return code;
}

using Guard = std::lock_guard<std::mutex>;

// The library's own configuration file, as the scenario generator writes it: "[axis L]" sections
// (L the axis label) with "node", "pitch", "home_type", "zero", "min", "max", "acceleration",
// "velocity", "home_seconds", "home_found" and "homed", and a "[controller]" section with
// "open_code", "open_seconds" and "kill". A file with axis sections replaces the default stage,
// in the order of its sections; any other file leaves it. Lines are "key = value", ";" or "#"
// begin comments.
// A program run's stage jammed or freed by "stuck = 1" or "stuck = 0" in "sim_gauge_part.ini"
// beside the configuration file (the flatness gauge's part file, which the user edits while the
// program runs): read at every move, every axis jammed or freed alike; no file, no change.
void jam_from_part_file(Library& l) {
  const size_t slash = l.config_file.rfind('/');
  if (slash == std::string::npos) return;
  std::FILE* f = std::fopen((l.config_file.substr(0, slash + 1) + "sim_gauge_part.ini").c_str(), "r");
  if (!f) return;
  char line[256];
  int stuck = -1;
  while (std::fgets(line, sizeof line, f)) (void)std::sscanf(line, " stuck = %d", &stuck);
  std::fclose(f);
  if (stuck < 0) return;
  for (Axis& a : l.axis) a.stuck = stuck != 0;
}

void load_config(Library& l, const char* path) {
  std::FILE* f = path ? std::fopen(path, "r") : nullptr;
  if (!f) return;
  Axis loaded[kAxes];
  int count = -1;  // the axis section being read; -1 before the first
  bool controller = false, any = false;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == ';' || *p == '#' || *p == '\n' || *p == '\0') continue;
    char label = 0;
    if (std::sscanf(p, "[axis %c]", &label) == 1) {
      controller = false;
      if (++count >= kAxes) break;
      Axis& a = loaded[count];
      a.present = true, a.label = label, a.node = count + 1;
      any = true;
      continue;
    }
    if (std::strncmp(p, "[controller]", 12) == 0) {
      controller = true;
      continue;
    }
    char key[64];
    double v = 0;
    if (std::sscanf(p, "%63[a-z_] = %lf", key, &v) != 2) continue;
    const std::string k = key;
    if (controller) {
      if (k == "open_code") l.open_code = int32_t(v);
      else if (k == "open_seconds") l.open_seconds = v;
      else if (k == "kill") l.kill.set(v != 0, l.axis, now(l));
      else if (k == "camera_world") l.camera_world = v != 0;
      continue;
    }
    if (count < 0) continue;
    Axis& a = loaded[count];
    if (k == "node") a.node = int32_t(v);
    else if (k == "pitch") a.pitch = v;
    else if (k == "home_type") a.home_type = int16_t(v);
    else if (k == "zero") a.zero = v;
    else if (k == "min") a.min = v;
    else if (k == "max") a.max = v;
    else if (k == "acceleration") a.accel = v;
    else if (k == "velocity") a.velocity = v;
    else if (k == "home_seconds") a.home_seconds = v;
    else if (k == "home_found") a.home_found = v != 0;
    else if (k == "homed") a.homed = v != 0;
    else if (k == "gap") a.gap = v != 0;
  }
  std::fclose(f);
  if (!any) return;
  for (int i = 0; i < kAxes; ++i) {
    Axis& a = loaded[i];
    // The limit switches sit a little outside the configured travel, as on the default stage.
    if (a.present) a.limit_lo = (a.min + a.zero - 0.05) * a.pitch, a.limit_hi = (a.max + a.zero + 0.05) * a.pitch;
    l.axis[i] = a;
  }
  for (Axis& a : l.axis)
    if (l.world && a.present && a.label == 'Z') l.world->stage_focus_context = &a;
}


}  // namespace

SIM_EXPORT int32_t CheckForEStopEvent_MWI(int64_t) { return lib().kill.on ? 1 : 0; }
SIM_EXPORT int32_t InitMotionWrapperInterface_MWI() {
  Guard g(lib().lock);
  lib().initialised = true;
  return kOk;
}
SIM_EXPORT int32_t CloseMotionWrapperInterface_MWI() {
  Guard g(lib().lock);
  lib().initialised = false;
  return kOk;
}

SIM_EXPORT int32_t OpenComm_MWI(const char* device, const uint8_t*, int64_t* handle, uint8_t startup, int32_t) {
  Library& l = lib();
  double until = 0;
  {
    Guard g(l.lock);
    note(l, "OpenComm %s startup=%d", device ? device : "", startup);
    l.config_file = device ? device : "";
    load_config(l, device);
    SimWorld* w = nullptr;
    SimClock* c = nullptr;
    if (l.camera_world && !l.world && l.clock == sim_real_clock && sim_join_camera_world(&w, &c)) {
      l.world = w;
      std::lock_guard<SimWorldGuard> hold(w->guard);
      w->stage_axis = stage_axis_now, w->stage_axis_context = l.axis;
      note(l, "camera world");
    }
    until = now(l) + l.open_seconds;
  }
  // Opening takes its time on the caller's thread, while the program waits for it elsewhere.
  while (now(l) < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Guard g(l.lock);
  if (!l.initialised) return fail(l, kComm, "interface not initialised");
  if (l.open_code) return fail(l, l.open_code, "scripted open failure");
  l.open = true;
  *handle = kHandle;
  return kOk;
}

SIM_EXPORT int32_t CloseComm_MWI(int64_t) {
  Guard g(lib().lock);
  note(lib(), "CloseComm");
  lib().open = false;
  return kOk;
}

SIM_EXPORT const char* GetErrorString_MWI(int64_t) {
  Library& l = lib();
  Guard g(l.lock);
  return l.error_text.c_str();
}


#define AXIS_GETTER(Name, T, expr)                             \
  SIM_EXPORT int32_t Name(int64_t, int16_t axis, T* value) {   \
    Library& l = lib();                                        \
    Guard g(l.lock);                                           \
    Axis* a = axis_of(l, axis);                                \
    if (!a) return fail(l, kNotAvailable, "no such axis");     \
    *value = T(expr);                                          \
    return kOk;                                                \
  }
AXIS_GETTER(GetLabel_MWI, char, a->label)
AXIS_GETTER(GetNodeId_MWI, int32_t, a->node)
AXIS_GETTER(GetHomeType_MWI, int16_t, a->home_type)
AXIS_GETTER(GetPitch_MWI, double, a->pitch)
AXIS_GETTER(GetTravelZero_MWI, double, a->zero)
AXIS_GETTER(GetTravelMin_MWI, double, a->min)
AXIS_GETTER(GetTravelMax_MWI, double, a->max)
AXIS_GETTER(GetAcceleration_MWI, double, a->accel)
AXIS_GETTER(GetVelocity_MWI, double, a->velocity)
AXIS_GETTER(GetHomeState_MWI, uint8_t, a->homed ? 1 : 0)
AXIS_GETTER(GetIsJoystickEnabled_MWI, uint8_t, a->joystick ? 1 : 0)
AXIS_GETTER(GetAxisError_MWI, int32_t, l.kill.on ? kKill : a->error)
AXIS_GETTER(GetAxisStatus_MWI, int32_t,
            l.kill.on ? 7 : a->moving(now(l)) ? kMoving : a->error ? kStoppedError : kStopped)
// libMotionWrapper_no_getposition and libMotionWrapper_no_position leave this entry out of their
// exports (CMakeLists.txt).
AXIS_GETTER(GetPosition_MWI, double, std::floor(reading(l, *a, now(l)) + 0.5))
// libMotionWrapper_no_position leaves these entries out of its exports (CMakeLists.txt).
AXIS_GETTER(GetActualPosition_MWI, double, std::floor(reading(l, *a, now(l)) + 0.5))
AXIS_GETTER(GetCommandedPosition_MWI, double, std::floor(reading(l, *a, now(l)) + 0.5))
#undef AXIS_GETTER

#define AXIS_SETTER(Name, T, body)                                          \
  SIM_EXPORT int32_t Name(int64_t, int16_t axis, T value) {                 \
    Library& l = lib();                                                     \
    Guard g(l.lock);                                                        \
    Axis* a = axis_of(l, axis);                                             \
    if (!a) return fail(l, kNotAvailable, "no such axis");                  \
    body;                                                                   \
    return kOk;                                                             \
  }
AXIS_SETTER(SetAcceleration_MWI, double, (a->accel = value, note(l, "SetAcceleration %c %g", a->label, value)))
AXIS_SETTER(SetVelocity_MWI, double, (a->velocity = value, note(l, "SetVelocity %c %g", a->label, value)))
AXIS_SETTER(SetMoveMode_MWI, int16_t, (a->mode = value, note(l, "SetMoveMode %c %d", a->label, value)))
AXIS_SETTER(SetPositionReport_MWI, uint8_t, (a->report = value, note(l, "SetPositionReport %c %d", a->label, value)))
#undef AXIS_SETTER

SIM_EXPORT int32_t Move_MWI(int64_t, int16_t axis, int32_t counts) {
  Library& l = lib();
  Guard g(l.lock);
  jam_from_part_file(l);
  Axis* a = axis_of(l, axis);
  if (!a) return fail(l, kNotAvailable, "no such axis");
  if (l.kill.on) return fail(l, kKill, "kill switch");
  if (a->moving(now(l))) return fail(l, kBusy, "axis busy");
  a->move_to(now(l), a->mode == 1 ? double(counts) : a->position(now(l)) + counts);
  a->speed = a->velocity > 0 ? a->velocity : 1;
  note(l, "Move %c %d", a->label, counts);
  return kOk;
}

SIM_EXPORT int32_t FindHome_MWI(int64_t, int16_t axis) {
  Library& l = lib();
  Guard g(l.lock);
  Axis* a = axis_of(l, axis);
  if (!a) return fail(l, kNotAvailable, "no such axis");
  if (a->gap) {
    // Nothing moves: the reading starts again from zero where the arms stand.
    a->gap_zero += gap_counts(l, *a, now(l));
    a->homed = true;
    note(l, "FindHome %c", a->label);
    return kOk;
  }
  a->start_home(now(l));
  a->homed = false;
  note(l, "FindHome %c", a->label);
  return kOk;
}

SIM_EXPORT int32_t Stop_MWI(int64_t) {
  Library& l = lib();
  Guard g(l.lock);
  for (Axis& a : l.axis)
    if (a.present) a.stop(now(l));
  note(l, "Stop");
  return kOk;
}

// libMotionWrapper_no_stopaxis leaves this entry out of its exports (CMakeLists.txt).
SIM_EXPORT int32_t StopAxis_MWI(int64_t, int16_t axis) {
  Library& l = lib();
  Guard g(l.lock);
  Axis* a = axis_of(l, axis);
  if (!a) return fail(l, kNotAvailable, "no such axis");
  a->stop(now(l));
  note(l, "StopAxis %c", a->label);
  return kOk;
}

namespace {
int32_t joystick(int16_t axis, bool on) {
  Library& l = lib();
  Guard g(l.lock);
  for (int i = 0; i < kAxes; ++i) {
    Axis& a = l.axis[i];
    if (!a.present || (axis >= 0 && axis != i)) continue;
    a.take_joystick(on);
  }
  if (axis < 0) note(l, "%sJoystick", on ? "Enable" : "Disable");
  else note(l, "%sAxisJoystick %c", on ? "Enable" : "Disable", l.axis[axis < kAxes ? axis : 0].label);
  return kOk;
}
}  // namespace

SIM_EXPORT int32_t EnableJoystick_MWI(int64_t) { return joystick(-1, true); }
SIM_EXPORT int32_t DisableJoystick_MWI(int64_t) { return joystick(-1, false); }
SIM_EXPORT int32_t EnableAxisJoystick_MWI(int64_t, int16_t axis) { return joystick(axis, true); }
SIM_EXPORT int32_t DisableAxisJoystick_MWI(int64_t, int16_t axis) { return joystick(axis, false); }

SIM_EXPORT int32_t EnablePositionReports_MWI(int64_t) {
  Guard g(lib().lock);
  lib().reports = true;
  note(lib(), "EnablePositionReports");
  return kOk;
}
SIM_EXPORT int32_t DisablePositionReports_MWI(int64_t) {
  Guard g(lib().lock);
  lib().reports = false;
  note(lib(), "DisablePositionReports");
  return kOk;
}

SIM_EXPORT int32_t GetStatus_MWI(int64_t, int32_t* status) {
  *status = lib().kill.on ? kKill : 0;
  return kOk;
}
SIM_EXPORT int32_t GetError_MWI(int64_t, int32_t* error) {
  *error = lib().kill.on ? kKill : 0;
  return kOk;
}

SIM_EXPORT int32_t HasEvent_MWI(int64_t) {
  Guard g(lib().lock);
  return lib().events.empty() ? 0 : 1;
}
SIM_EXPORT int32_t GetEvent_MWI(int64_t, int32_t* code) {
  Library& l = lib();
  Guard g(l.lock);
  *code = 0;
  if (!l.events.empty()) {
    *code = l.events.front();
    l.events.pop_front();
  }
  return kOk;
}

// libMotionWrapper_minimal leaves these entries out of its exports (CMakeLists.txt).
SIM_EXPORT int32_t RegisterCanEvents_MWI(int64_t, MwiCanPdoFn pdo, MwiCanEmcyFn emcy) {
  Guard g(lib().lock);
  lib().pdo = pdo, lib().emcy = emcy;
  return 1;
}
SIM_EXPORT int32_t UnregisterCanEvents_MWI(int64_t) {
  Guard g(lib().lock);
  lib().pdo = nullptr, lib().emcy = nullptr;
  lib().error_text.clear();
  return kOk;
}
SIM_EXPORT const char* GetConfigurationFile_MWI(int64_t) { return lib().config_file.c_str(); }
SIM_EXPORT int32_t SetAlignViewIndicator_MWI(int64_t, uint8_t flag) {
  Guard g(lib().lock);
  lib().align_view = flag;
  note(lib(), "SetAlignViewIndicator %d", flag);
  return kOk;
}
// The QDX501 board behind the controller: its channels count the world's travel from their
// presets; a reset clears the status to a fine board; the capture buffer holds the positions
// a scenario captured.
SIM_EXPORT int32_t DmiReset_MWI(int64_t) {
  Guard g(lib().lock);
  lib().dmi_status = kDmiFine;
  note(lib(), "DmiReset");
  return kOk;
}
SIM_EXPORT int32_t GetDmiStatus_MWI(int64_t, uint32_t* status) {
  Guard g(lib().lock);
  *status = lib().dmi_status;
  return kOk;
}
SIM_EXPORT int32_t SetDmiPreset_MWI(int64_t, int16_t channel, int32_t position) {
  Library& l = lib();
  Guard g(l.lock);
  if (channel == 1 || channel == 2) l.dmi_offset[channel] = sim_qdx501_counts(l.world, now(l)) - position;
  note(l, "SetDmiPreset %d %d", channel, position);
  return kOk;
}
SIM_EXPORT int32_t GetDmiPosition_MWI(int64_t, int16_t channel, int32_t* count) {
  Library& l = lib();
  Guard g(l.lock);
  *count = channel == 1 || channel == 2 ? int32_t(sim_qdx501_counts(l.world, now(l)) - l.dmi_offset[channel]) : 0;
  return kOk;
}
SIM_EXPORT int32_t GetDmiCaptureBufferSize_MWI(int64_t, int32_t* count) {
  Guard g(lib().lock);
  *count = int32_t(lib().dmi_capture.size());
  return kOk;
}
SIM_EXPORT int32_t GetDmiCaptureBuffer_MWI(int64_t, int32_t* counts, int32_t count, int32_t* delivered) {
  Guard g(lib().lock);
  const std::vector<int32_t>& c = lib().dmi_capture;
  *delivered = std::min(count, int32_t(c.size()));
  std::copy(c.begin(), c.begin() + *delivered, counts);
  return kOk;
}
SIM_EXPORT int32_t GetDmiPreset_MWI() { return kOk; }
SIM_EXPORT int32_t GetIsDmiBufferReady_MWI() { return kOk; }
SIM_EXPORT int32_t SetDmiCaptureTrigger_MWI() { return kOk; }
SIM_EXPORT int32_t GetExternalClosedLoopAmplifierFault_MWI(int64_t, int16_t, uint8_t* f) { return *f = 0, kOk; }
SIM_EXPORT int32_t GetExternalClosedLoopEnabled_MWI(int64_t, int16_t, uint8_t* f) { return *f = 0, kOk; }
SIM_EXPORT int32_t GetSupportsExternalClosedLoop_MWI(int64_t, int16_t, uint8_t* f) { return *f = 0, kOk; }
SIM_EXPORT int32_t SetExternalClosedLoopEnabled_MWI(int64_t, int16_t, uint8_t) { return kOk; }

// ---- what only the tests call ----------------------------------------------------------------

SIM_EXPORT void SimMwiReset() {
  Library& l = lib();
  Guard g(l.lock);
  defaults(l);
  l.open_code = 0, l.open_seconds = 0, l.kill = SimKillSwitch{};
  l.events.clear();
  l.log.clear();
  l.error_text.clear();
  l.reports = false;
  l.dmi_status = kDmiFine, l.dmi_capture.clear();
  for (int64_t& o : l.dmi_offset) o = 0;
  if (l.world) l.world->stage_focus = nullptr, l.world->stage_axis = nullptr;
  l.world = nullptr;
  l.camera_world = false;
}

// The time source of the simulation (null: real time).
SIM_EXPORT void SimMwiSetClock(double (*clock)()) { lib().clock = clock ? clock : sim_real_clock; }

// The world whose focus follows the Z axis.
SIM_EXPORT void SimMwiAttachWorld(SimWorld* world) {
  Library& l = lib();
  Guard g(l.lock);
  if (l.world && l.world != world) l.world->stage_focus = nullptr, l.world->stage_axis = nullptr;
  l.world = world;
  if (world) world->stage_axis = stage_axis, world->stage_axis_context = l.axis;
  for (Axis& a : l.axis)
    if (world && a.present && a.label == 'Z') {
      world->stage_focus = stage_focus;
      world->stage_focus_context = &a;
    }
}

// Knobs: "open_code", "open_seconds", "kill", "event" (queues one code); per axis (slot given):
// "home_seconds", "home_found", "joystick_stuck", "present", "velocity", "home_type", "limit_lo",
// "limit_hi" (counts), "position" (counts, stopped there), "homed", "lash" (counts of play between
// the motor and the load the world sees), "scale_error" (the load's travel is 1 + this of the
// motor's), "stuck" (0/1: the axis is jammed, a move ends at once where it stands, with an error).
SIM_EXPORT int SimMwiControl(const char* knob, int slot, double value) {
  Library& l = lib();
  Guard g(l.lock);
  const std::string k = knob;
  if (k == "open_code") return l.open_code = int32_t(value), 0;
  if (k == "open_seconds") return l.open_seconds = value, 0;
  if (k == "kill") return l.kill.set(value != 0, l.axis, now(l)), 0;
  if (k == "event") return l.events.push_back(int32_t(value)), 0;
  if (k == "dmi_status") return l.dmi_status = uint32_t(value), 0;
  // The capture buffer: `slot` counts stepping by `value` from 0.
  if (k == "dmi_capture") {
    l.dmi_capture.clear();
    for (int i = 0; i < slot; ++i) l.dmi_capture.push_back(int32_t(i * value));
    return 0;
  }
  if (slot < 0 || slot >= kAxes) return -1;
  Axis& a = l.axis[slot];
  if (k == "home_seconds") a.home_seconds = value;
  else if (k == "home_found") a.home_found = value != 0;
  else if (k == "joystick_stuck") a.joystick_stuck = value != 0;
  else if (k == "present") a.present = value != 0;
  else if (k == "velocity") a.velocity = value;
  else if (k == "home_type") a.home_type = int16_t(value);
  else if (k == "limit_lo") a.limit_lo = value;
  else if (k == "limit_hi") a.limit_hi = value;
  else if (k == "position") a.from = a.to = a.load0 = value;
  else if (k == "lash") a.lash = value;
  else if (k == "scale_error") a.scale_error = value;
  else if (k == "stuck") a.stuck = value != 0;
  else if (k == "homed") a.homed = value != 0;
  else return -1;
  return 0;
}

// Where an axis stands (counts), whether its joystick is on, and the log of the calls.
SIM_EXPORT double SimMwiPosition(int slot) {
  Library& l = lib();
  Guard g(l.lock);
  return l.axis[slot].position(now(l));
}
SIM_EXPORT int SimMwiJoystick(int slot) { return lib().axis[slot].joystick ? 1 : 0; }
SIM_EXPORT int SimMwiOpen() { return lib().open ? 1 : 0; }
SIM_EXPORT const char* SimMwiLog() { return lib().log.c_str(); }
SIM_EXPORT void SimMwiClearLog() {
  Guard g(lib().lock);
  lib().log.clear();
}
