// The simulated absolute wavelength meter's interface library (interface version 1). It measures
// the world's wavelength in vacuum and, in air, that wavelength over the index of the scenario's
// air (temperature, pressure, humidity) by the instrument's moist-air formula; it also reports air
// quality and the light's input power. Failures of each call can be injected with an error text.
// Besides the entry points it exports "SimAwm*" functions that only the tests call: the world,
// the knobs, the call counts and requests of the host services from this or another thread.
//
// Variants for the binding's paths (CMakeLists.txt): one lacks a required entry, SIM_AWM_VERSION
// sets the version answered, one has only the three required entries.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "instrument/wavemeter/awm_entry_points.h"
#include "sim/sim_world.h"

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef SIM_AWM_VERSION
#define SIM_AWM_VERSION 1
#endif

namespace {

struct Meter {
  const SimWorld* world = nullptr;
  double temperature = 20, pressure = 760, humidity = 50;  // degrees Celsius, mmHg, percent
  double quality = 0.95, power = 0.8;                      // a figure 0..1, mW
  bool initialised = false;
  bool settings_read = false;
  int fail_initialize = 0, fail_acquire = 0, fail_shutdown = 0;
  std::string error;
  int initialize_calls = 0, shutdown_calls = 0, acquire_calls = 0;
  double last_timeout = 0;
  double vacuum_nm = 0, air_nm = 0;
  awm_abort_check_t abort_check = nullptr;
  awm_message_box_t message_box = nullptr;
  awm_dialog_box_t dialog_box = nullptr;
  awm_diagnostic_log_t log = nullptr;
};

// A knob of the meter by name (see SimAwmControl): false for an unknown one.
bool set_knob(Meter& m, const char* knob, double value) {
  struct {
    const char* name;
    double* number;
    int* flag;
  } const knobs[] = {{"temperature", &m.temperature, nullptr}, {"pressure", &m.pressure, nullptr},
                     {"humidity", &m.humidity, nullptr},       {"quality", &m.quality, nullptr},
                     {"power", &m.power, nullptr},             {"fail_initialize", nullptr, &m.fail_initialize},
                     {"fail_acquire", nullptr, &m.fail_acquire}, {"fail_shutdown", nullptr, &m.fail_shutdown}};
  for (const auto& k : knobs)
    if (knob && std::strcmp(knob, k.name) == 0) {
      if (k.number) *k.number = value;
      if (k.flag) *k.flag = value != 0;
      return true;
    }
  return false;
}

// What a generated scenario left for the meter in the configuration folder: sim_awm.ini of
// TB_CONFIG_DIR, "knob=number" lines and "error=text". Read when the meter is first started, so
// the program's meter stands in the scenario's room; a line it cannot take is logged to stderr.
[[maybe_unused]] void read_scenario_settings(Meter& m) {
  if (m.settings_read) return;
  m.settings_read = true;
  const char* dir = std::getenv("TB_CONFIG_DIR");
  if (!dir || !*dir) return;
  std::ifstream in(std::string(dir) + "/sim_awm.ini");
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    const size_t eq = line.find('=');
    const std::string key = line.substr(0, eq), text = eq == std::string::npos ? "" : line.substr(eq + 1);
    if (key == "error") {
      m.error = text;
      continue;
    }
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end || !set_knob(m, key.c_str(), v))
      std::fprintf(stderr, "SimAwm: sim_awm.ini: cannot take \"%s\"\n", line.c_str());
  }
}

Meter& meter() {
  static Meter m;
  return m;
}

double world_wavelength_m() {
  static const SimWorld fallback;
  return (meter().world ? meter().world : &fallback)->wavelength;
}

// The index of moist air: the saturation pressure of water from the instrument's cubic fit, its
// partial pressure, and Edlen's dispersion at the He-Ne line folded into fixed constants.
double index_of_air(double t, double p, double h) {
  const double s = 4.07859739 + 0.44301857 * t + 0.00232093 * t * t + 0.00045785 * t * t * t;
  const double w = h * s / 100.0;
  return 1 + 3.83639e-07 * p * (1 + p * (0.817 - 0.0133 * t) * 1e-06) / (1 + 0.003661 * t) - 5.607943e-08 * w;
}

void log_line(const char* text) {
  if (meter().log) meter().log(text);
}

}  // namespace

SIM_EXPORT int AWM_GetInterfaceVersion() { return SIM_AWM_VERSION; }

SIM_EXPORT int AWM_Acquire(double timeout_s) {
  Meter& m = meter();
  ++m.acquire_calls;
  m.last_timeout = timeout_s;
  if (m.fail_acquire) return 1;
  m.vacuum_nm = world_wavelength_m() * 1e9;
  m.air_nm = m.vacuum_nm / index_of_air(m.temperature, m.pressure, m.humidity);
  log_line("SimAwm: acquired\n");
  return 0;
}

// libSimAbsWaveMeter_no_vacuum leaves this entry out of its exports (CMakeLists.txt).
SIM_EXPORT double AWM_GetVacuumWavelength() { return meter().vacuum_nm; }

// libSimAbsWaveMeter_minimal leaves these entries out of its exports (CMakeLists.txt).
SIM_EXPORT int AWM_Initialize() {
  Meter& m = meter();
  ++m.initialize_calls;
  read_scenario_settings(m);
  if (m.fail_initialize) return 1;
  m.initialised = true;
  return 0;
}
SIM_EXPORT int AWM_Shutdown() {
  Meter& m = meter();
  ++m.shutdown_calls;
  if (m.fail_shutdown) return 1;
  m.initialised = false;
  return 0;
}
SIM_EXPORT double AWM_GetAirWavelength() { return meter().air_nm; }
SIM_EXPORT double AWM_GetInputPower() { return meter().power; }
SIM_EXPORT double AWM_GetAirTemperature() { return meter().temperature; }
SIM_EXPORT double AWM_GetAirPressure() { return meter().pressure; }
SIM_EXPORT double AWM_GetAirRelativeHumidity() { return meter().humidity; }
SIM_EXPORT double AWM_GetAirQuality() { return meter().quality; }
SIM_EXPORT void AWM_GetErrorMessage(char* text, int size) {
  if (text && size > 0) std::snprintf(text, size_t(size), "%s", meter().error.c_str());
}
SIM_EXPORT void AWM_SetAbortCheckFunc(awm_abort_check_t f) { meter().abort_check = f; }
SIM_EXPORT void AWM_SetMessageBoxFunc(awm_message_box_t f) { meter().message_box = f; }
SIM_EXPORT void AWM_SetDialogBoxFunc(awm_dialog_box_t f) { meter().dialog_box = f; }
SIM_EXPORT void AWM_SetDiagnosticLogFunc(awm_diagnostic_log_t f) { meter().log = f; }
SIM_EXPORT int AWM_StartAcquireSequence() { return 0; }
SIM_EXPORT int AWM_StopAcquireSequence() { return 0; }
SIM_EXPORT int AWM_ResetAcquireSequence() { return 0; }
SIM_EXPORT int AWM_GetSequenceCount() { return 0; }
SIM_EXPORT int AWM_GetSequenceWavelengthArray(double*, int) { return 0; }
SIM_EXPORT int AWM_GetSequenceTimeArray(double*, int) { return 0; }
SIM_EXPORT int AWM_EnableMeasuring() { return 0; }
SIM_EXPORT int AWM_DisableMeasuring() { return 0; }

// ---- for the tests

SIM_EXPORT void SimAwmReset() { meter() = Meter{}; }
SIM_EXPORT void SimAwmAttachWorld(const SimWorld* world) { meter().world = world; }
// Knobs: "temperature", "pressure", "humidity", "quality", "power"; "fail_initialize",
// "fail_acquire", "fail_shutdown" (non-zero: the call answers failure). 0, or -1 for an unknown
// knob.
SIM_EXPORT int SimAwmControl(const char* knob, double value) { return set_knob(meter(), knob, value) ? 0 : -1; }
SIM_EXPORT void SimAwmSetError(const char* text) { meter().error = text ? text : ""; }
// "initialize", "shutdown", "acquire": how often each was called; "initialised": 1 while started.
SIM_EXPORT int SimAwmCount(const char* what) {
  const Meter& m = meter();
  if (!what) return -1;
  if (!std::strcmp(what, "initialize")) return m.initialize_calls;
  if (!std::strcmp(what, "shutdown")) return m.shutdown_calls;
  if (!std::strcmp(what, "acquire")) return m.acquire_calls;
  if (!std::strcmp(what, "initialised")) return m.initialised ? 1 : 0;
  return -1;
}
SIM_EXPORT double SimAwmLastTimeout() { return meter().last_timeout; }
// Asks a host service as the meter would: 0 abort check, 1 message box, 2 dialog, 3 log; on this
// thread or, with other_thread set, on a thread of the meter's own. The service's answer, or -1
// when the program did not hand that service over.
SIM_EXPORT int SimAwmAskHost(int service, int other_thread, const char* text, int kind) {
  const Meter& m = meter();
  int answer = -1;
  auto ask = [&] {
    switch (service) {
      case 0: if (m.abort_check) answer = m.abort_check(); break;
      case 1: if (m.message_box) answer = m.message_box(text, kind, 2.5f); break;
      case 2: if (m.dialog_box) answer = m.dialog_box(text, kind); break;
      case 3: if (m.log) m.log(text), answer = 0; break;
      default: break;
    }
  };
  if (other_thread)
    std::thread(ask).join();
  else
    ask();
  return answer;
}
