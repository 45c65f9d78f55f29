#include "sim/sim_pos_readout.h"

#include <cmath>
#include <cstdio>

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
  commands.push_back(command);
  if (silent) return;
  while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
  std::string reply;
  answer(command, &reply);
  out->insert(out->end(), reply.begin(), reply.end());
}

int32_t SimQdx::reported(int64_t raw, int* band) {
  constexpr int64_t kMax = 2147483647, kSpan = int64_t(1) << 31;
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
  if (queued(reply)) return;
  char text[32];
  if (c == "R? 1,M") {
    int band = 0;
    const int64_t raw = raw_count() - zero_;
    const int32_t count = reported(raw, &band);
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
