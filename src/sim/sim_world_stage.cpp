// The stage's axes, the real clock, and how a device library joins the camera library's world.

#include "sim/sim_world.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

// The distance covered is kept unsigned and the direction applied only at the end, so one
// comparison detects arrival both ways and returns the target exactly. From 10 to 4 at speed 2
// with t0 = 1, t = 3 gives 6, and t = 4 or later gives 4.
double SimMove::position(double t) const {
  const double d = to - from, travelled = speed * (t - t0);
  if (std::fabs(d) <= travelled) return to;
  return from + (d > 0 ? travelled : -travelled);
}

// The load follows the motor half the lash behind, and max or min holds it at load0 until the
// slack is taken up. With lash 2 and load0 5, an upward move leaves the load at 5 until the motor
// passes 6.
double SimAxis::load(double t) const {
  const double m = position(t), half = lash / 2;
  if (to > from) return std::max(load0, m - half);
  if (to < from) return std::min(load0, m + half);
  return load0;
}

void SimAxis::move_to(double t, double target) {
  // Both values come from the old move, so they are read before to and t0 change. The load goes
  // first because it also depends on the old from.
  load0 = load(t);
  from = position(t);
  to = stuck ? from : std::clamp(target, limit_lo, limit_hi);
  t0 = t;
  error = stuck ? kStallError : 0;
}

void SimAxis::stop(double t) {
  // Once from equals to, load() answers load0, so the load has to be fixed before the move is
  // collapsed.
  load0 = load(t);
  from = to = position(t);
  homing = false;
}

void SimAxis::settle(double t) {
  if (homing) return;
  // An axis leaving a switch, or left standing on it, runs free of it.
  const double p = position(t);
  // Standing exactly on a switch counts only when the move heads into it, while a position beyond
  // a switch is caught in either direction.
  if ((p <= limit_lo && to < from) || (p >= limit_hi && to > from) || p < limit_lo || p > limit_hi) {
    load0 = load(t);
    from = to = std::clamp(p, limit_lo, limit_hi);
    error = kLimitError;
  }
}

bool SimAxis::take_joystick(bool on) {
  if (joystick_stuck) return false;
  joystick = on;
  return true;
}

void SimAxis::start_home(double t) {
  homing = true;
  home_t0 = t;
  error = 0;
}

double sim_real_clock() {
  using namespace std::chrono;
  // Set by the first call, so the answers are seconds since then and do not jump when the wall
  // clock is changed.
  static const auto start = steady_clock::now();
  return duration<double>(steady_clock::now() - start).count();
}

namespace {
int find_camera_library(dl_phdr_info* info, size_t, void* out) {
  // Entries whose name has no slash are skipped. A nonzero answer ends the iteration, so the first
  // match is kept.
  const char* name = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
  if (!name || std::strcmp(name + 1, "libDuVud.so") != 0) return 0;
  *static_cast<std::string*>(out) = info->dlpi_name;
  return 1;
}

// The camera library loaded in this process, or null; the caller closes it (the program's own
// binding keeps the library loaded).
void* camera_library() {
  std::string path;
  dl_iterate_phdr(find_camera_library, &path);
  // RTLD_NOLOAD yields a handle only for a library already in the process, so no second world can
  // be created here.
  return path.empty() ? nullptr : dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
}
}  // namespace

bool sim_join_camera_world(SimWorld** world, SimClock** clock) {
  void* h = camera_library();
  if (!h) return false;
  auto w = reinterpret_cast<SimWorld* (*)()>(dlsym(h, "SimAcqWorld"));
  auto c = reinterpret_cast<SimClock* (*)()>(dlsym(h, "SimAcqClock"));
  const bool joined = w && c;
  // The outputs are written both or not at all; a caller keeps its own world and clock on false.
  if (joined) *world = w(), *clock = c();
  dlclose(h);
  return joined;
}

bool sim_camera_knob(const char* knob, double value) {
  void* h = camera_library();
  if (!h) return false;
  auto control = reinterpret_cast<int (*)(const char*, double)>(dlsym(h, "SimAcqControl"));
  const bool set = control && control(knob, value);
  dlclose(h);
  return set;
}
