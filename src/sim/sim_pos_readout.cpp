/*
 * Answers the text commands of three simulated position readouts and builds one of them from a
 * settings file. A frame is recorded, stripped of its line end and handed to the device's answer,
 * which meets a reading request with a queued reply if there is one, and otherwise formats the
 * gauge's reading of the shared world at the present time. The QDX readout also keeps its zero,
 * band and overflow between commands, so its replies depend on what was asked before.
 */
#include "sim/sim_pos_readout.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

// The length includes the line end, and 0 means no line is complete. After "KEY 1\r\n" the line
// feed is left as a frame of its own, which strips to an empty command and gets no reply.
size_t SimLineDevice::frame_size(const uint8_t* d, size_t n) const {
  for (size_t i = 0; i < n; ++i)
    if (d[i] == '\n' || d[i] == '\r') return i + 1;
  return 0;
}

bool SimLineDevice::queued(std::string* reply) {
  if (replies.empty()) return false;
  *reply = replies.front();
  replies.erase(replies.begin());
  return true;
}

void SimLineDevice::handle(const std::vector<uint8_t>& frame, std::vector<uint8_t>* out) {
  std::string command(frame.begin(), frame.end());
  // Recorded before the silent check, so a silent device still shows what it was sent.
  commands.push_back(command);
  if (silent) return;
  while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
  std::string reply;
  answer(command, &reply);
  out->insert(out->end(), reply.begin(), reply.end());
}

int32_t SimQdx::reported(int64_t raw, int* band) {
  constexpr int64_t kMax = 2147483647, kSpan = int64_t(1) << 31;
  // One past the top, 2147483648, reports 1 in band 1; one past the bottom, -2147483649, reports
  // -1 in band -1.
  if (raw > kMax) return *band = 1, int32_t(raw - kMax);
  if (raw < -kSpan) return *band = -1, int32_t(raw + kSpan);
  return *band = 0, int32_t(raw);
}

int64_t SimQdx::raw_count() {
  return count_offset + sim_dmi_counts(world, gauge.metres(world, now()), mode, 256);
}

void SimQdx::answer(const std::string& c, std::string* reply) {
  if (c == "*CLS" || c == "*RST") {
    // A reset counts from 0 where the stage stands.
    if (c == "*RST") ++resets, zero_ = raw_count(), band_ = 0;
    overflow = false;
    return;
  }
  if (c == "WR 1,A,#H8") {
    ++clears;
    overflow = false;
    return;
  }
  if (c != "R? 1,M" && c != "R? 1,G") return;
  // A queued reply also skips the band check below, so it leaves the overflow as it was.
  if (queued(reply)) return;
  char text[32];
  if (c == "R? 1,M") {
    int band = 0;
    const int64_t raw = raw_count() - zero_;
    const int32_t count = reported(raw, &band);
    // Any change of band sets the overflow, coming back inside included. It is noticed only when
    // the count is read, and once cleared stays clear until the band changes again.
    if (band != band_) overflow = true;
    band_ = band;
    std::snprintf(text, sizeof text, "%d\n", int(count));
  } else {
    // While overflowed the readout shows the overflow bit alone (the signal bits would hide it).
    std::snprintf(text, sizeof text, "%u\n", unsigned(overflow ? 0x40u : status));
  }
  *reply = text;
}

size_t SimHeidenhain::frame_size(const uint8_t*, size_t n) const { return n ? 1 : 0; }

void SimHeidenhain::answer(const std::string& c, std::string* reply) {
  if (c != "\x02") return;
  if (queued(reply)) return;
  const double mm = gauge.metres(world, now()) * 1e3;
  char digits[40], text[48];
  std::snprintf(digits, sizeof digits, "%.*f", decimals, std::fabs(mm));
  // The sign stands apart from the padded digits: -12.5 with 4 places gives "-", four blanks,
  // "12.5000".
  std::snprintf(text, sizeof text, "%c%*s\r", mm < 0 ? '-' : '+', 11, digits);
  *reply = text;
}

void SimMetronics::answer(const std::string& c, std::string* reply) {
  if (c != "KEY 1") return;
  if (queued(reply)) return;
  const double mm = gauge.metres(world, now()) * 1e3;
  char text[48];
  if (inches) std::snprintf(text, sizeof text, "%.5f in\r\n", mm / 25.4);
  else std::snprintf(text, sizeof text, "%.4f mm\r\n", mm);
  *reply = text;
}

bool sim_readout_settings(const char* path, SimWorld* world, std::unique_ptr<SimLineDevice>* device,
                          std::string* port) {
  std::ifstream in(path);
  if (!in) return false;
  std::map<std::string, std::string> keys;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  const std::string kind = keys["kind"];
  int mode = 25;
  bool inches = false;
  SimGauge gauge;
  // World values are written while parsing, so a later refusal leaves those already set.
  double* const numbers[] = {&world->stage_travel, &gauge.offset, &gauge.scale, &gauge.drift, &gauge.noise,
                             &world->air_temperature, &world->air_pressure, &world->air_humidity};
  const char* const names[] = {"travel", "offset", "scale", "drift", "noise", "temperature", "pressure", "humidity"};
  // Millimetres in the file, metres in the world.
  const double factors[] = {1e-3, 1e-3, 1, 1e-3, 1e-3, 1, 1, 1};
  for (const auto& [key, text] : keys) {
    if (key == "kind" || key == "port") continue;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text must be a number: "12.5" passes, "12.5 mm" does not.
    if (text.empty() || *end) return false;
    bool known = false;
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
      if (key == names[i]) *numbers[i] = v * factors[i], known = true;
    if (key == "mode") mode = int(v), known = true;
    if (key == "inches") inches = v != 0, known = true;
    if (!known) return false;
  }
  if (kind == "qdx") {
    auto q = std::make_unique<SimQdx>();
    q->mode = mode;
    *device = std::move(q);
  } else if (kind == "heid") {
    *device = std::make_unique<SimHeidenhain>();
  } else if (kind == "metronics") {
    auto m = std::make_unique<SimMetronics>();
    m->inches = inches;
    *device = std::move(m);
  } else {
    return false;
  }
  (*device)->world = world;
  (*device)->gauge = gauge;
  *port = keys["port"];
  return true;
}
