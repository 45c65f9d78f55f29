// The simulated driver library of the encoder bus: the nine entry points the program binds by
// name, over one encoder module reading the world's travel in millimetres from its origin,
// through a gauge and to a resolution. A copy built without ED2SetPosition2 stands for a library
// of another version. Besides the entries it exports "SimSei*" functions that only the tests
// call: the knobs, the faults (a device that does not answer, a reading that no longer changes)
// and the log of the calls.
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>

#include "instrument/posinstr/sei_entry.h"
#include "sim/sim_world.h"

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Library {
  std::mutex lock;
  bool initialised = false;
  int32_t init_code = 0;   // InitializeSEI's answer
  bool reports_up = true;  // IsInitialized after a good InitializeSEI
  bool absent = false;     // the module answers no reading
  bool stale = false;      // the module repeats its last reading
  int32_t reset_code = 0;
  double resolution_mm = 1e-4;
  double origin_mm = 0;
  float last = 0;
  SimGauge gauge;
  SimWorld* world = nullptr;
  SimClock* clock = nullptr;
  std::string log;
  void note(const std::string& line) { log += line + "\n"; }
};
Library& lib() {
  static Library l;
  return l;
}
using Guard = std::lock_guard<std::mutex>;

double travel_mm(Library& l) { return l.gauge.metres(l.world, l.clock ? l.clock->now() : 0.0) * 1e3; }

}  // namespace

SIM_EXPORT int32_t InitializeSEI(int32_t sei, int32_t mode) {
  Library& l = lib();
  Guard g(l.lock);
  l.note("InitializeSEI " + std::to_string(sei) + " " + std::to_string(mode));
  if (l.init_code) return l.init_code;
  l.initialised = l.reports_up;
  return 0;
}
SIM_EXPORT int32_t IsInitialized() {
  Guard g(lib().lock);
  return lib().initialised ? 1 : 0;
}
SIM_EXPORT int32_t CloseSEI() {
  Library& l = lib();
  Guard g(l.lock);
  l.note("CloseSEI");
  l.initialised = false;
  return 0;
}
SIM_EXPORT int32_t ResetSEI() {
  Library& l = lib();
  Guard g(l.lock);
  l.note("ResetSEI");
  if (l.reset_code) return l.reset_code;
  l.initialised = false;
  return 0;
}
SIM_EXPORT int32_t ED2SetOrigin(int32_t sei) {
  Library& l = lib();
  Guard g(l.lock);
  l.note("ED2SetOrigin " + std::to_string(sei));
  if (l.absent || !l.initialised) return 1;
  l.origin_mm = travel_mm(l);
  return 0;
}
SIM_EXPORT int32_t ED2GetPosition1(int32_t sei, float* position) {
  Library& l = lib();
  Guard g(l.lock);
  l.note("ED2GetPosition1 " + std::to_string(sei));
  if (l.absent || !l.initialised) return 1;
  if (!l.stale) l.last = float(std::round((travel_mm(l) - l.origin_mm) / l.resolution_mm) * l.resolution_mm);
  *position = l.last;
  return 0;
}
SIM_EXPORT int32_t ED2GetPosition2(int32_t, float* position) { return *position = 0, 1; }
SIM_EXPORT int32_t ED2SetPosition1(int32_t, float) { return 1; }
// libSEIDrv32_no_set_position2 leaves this entry out of its exports (CMakeLists.txt).
SIM_EXPORT int32_t ED2SetPosition2(int32_t, float) { return 1; }

// ---- what only the tests call ----------------------------------------------------------------

SIM_EXPORT void SimSeiReset() {
  Library& l = lib();
  Guard g(l.lock);
  l.initialised = false, l.init_code = 0, l.reports_up = true, l.absent = l.stale = false, l.reset_code = 0;
  l.resolution_mm = 1e-4, l.origin_mm = 0, l.last = 0, l.gauge = SimGauge{};
  l.world = nullptr, l.clock = nullptr;
  l.log.clear();
}
SIM_EXPORT void SimSeiAttachWorld(SimWorld* world, SimClock* clock, const SimGauge* gauge) {
  Guard g(lib().lock);
  lib().world = world, lib().clock = clock;
  lib().gauge = gauge ? *gauge : SimGauge{};
}
// Knobs: "init_code", "reports_up", "absent", "stale", "reset_code", "resolution_mm", "initialised".
SIM_EXPORT int SimSeiControl(const char* knob, double value) {
  Library& l = lib();
  Guard g(l.lock);
  const std::string k = knob;
  if (k == "init_code") l.init_code = int32_t(value);
  else if (k == "reports_up") l.reports_up = value != 0;
  else if (k == "absent") l.absent = value != 0;
  else if (k == "stale") l.stale = value != 0;
  else if (k == "reset_code") l.reset_code = int32_t(value);
  else if (k == "resolution_mm") l.resolution_mm = value;
  else if (k == "initialised") l.initialised = value != 0;
  else return -1;
  return 0;
}
SIM_EXPORT const char* SimSeiLog() { return lib().log.c_str(); }
SIM_EXPORT void SimSeiClearLog() {
  Guard g(lib().lock);
  lib().log.clear();
}
