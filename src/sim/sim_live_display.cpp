// The simulated live-display module of the frame grabber: it keeps the last value each settings
// entry point received, so that tests can see what the program pushed to the live display.
#include <mutex>
#include <string_view>

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Received {
  std::mutex lock;
  double n_fringes = -1, phase_res = -1, scale = -1, min_area = -1, command = -1;
  int scale_selection = -1;
  int calls = 0;
};

Received& received() {
  static Received r;
  return r;
}

void keep(double* field, double value) {
  Received& r = received();
  std::lock_guard<std::mutex> g(r.lock);
  *field = value;
  ++r.calls;
}

}  // namespace

SIM_EXPORT void SetLDNFringes(float n) { keep(&received().n_fringes, n); }
SIM_EXPORT void SetLDPhaseRes(float selection) { keep(&received().phase_res, selection); }
SIM_EXPORT void SetLDQuorScale(double scale, int selection) {
  received().scale_selection = selection;
  keep(&received().scale, scale);
}
SIM_EXPORT void SetLDMinArea(float area) { keep(&received().min_area, area); }
// libvodidaacqBroken leaves this entry out of its exports (CMakeLists.txt).
SIM_EXPORT void RunLDCommand(float code) { keep(&received().command, code); }

// The tests' view: the value last received by "fringes", "phase_res", "scale", "selection",
// "min_area" or "command" (-1: never), and "calls" in all.
SIM_EXPORT double SimLdReceived(const char* what) {
  Received& r = received();
  std::lock_guard<std::mutex> g(r.lock);
  const std::string_view w = what ? what : "";
  if (w == "fringes") return r.n_fringes;
  if (w == "phase_res") return r.phase_res;
  if (w == "scale") return r.scale;
  if (w == "selection") return r.scale_selection;
  if (w == "min_area") return r.min_area;
  if (w == "command") return r.command;
  if (w == "calls") return r.calls;
  return -1;
}
