/*
 * Turns each line cut from the serial stream into a reply: handle records it, tells the observer
 * and wraps the text from answer in echo and prompt. Nothing runs between commands. A motion is
 * only its end points and times, and settle works out from the clock where the axis stands, so
 * position, homed and t1_ are current only after settle.
 */
#include "sim/sim_microlynx.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr char kEscape = 0x1B;

// The cast matters: toupper is undefined for negative char values.
std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

const char* flag(bool on) { return on ? "TRUE" : "FALSE"; }

}  // namespace

// Matches the line exactly as it arrived, case included, although answer ignores case.
int SimMicroLynx::count(const std::string& command) const {
  return int(std::count(received.begin(), received.end(), command));
}

// CR LF makes two frames, the second an empty line that is still recorded.
size_t SimMicroLynx::frame_size(const uint8_t* d, size_t n) const {
  for (size_t i = 0; i < n; ++i)
    if (d[i] == '\r' || d[i] == '\n') return i + 1;
  return 0;
}

// A negative t1_ means no motion. From 0 to 1000 over 0.5 s, 0.1 s after the start gives 200.
void SimMicroLynx::settle() {
  if (t1_ < 0) return;
  const double t = now();
  if (t >= t1_) {
    position = to_;
    t1_ = -1;
    if (homing_) homed = true, homing_ = false;
    return;
  }
  position = from_ + (to_ - from_) * (t - t0_) / (t1_ - t0_);
}

void SimMicroLynx::start(double target, double seconds) {
  settle();
  from_ = position, to_ = target, t0_ = now();
  // Even a move of no length lasts a microsecond, so moving() reports it until the clock advances.
  t1_ = t0_ + std::max(seconds, 1e-6);
}

// never_idle changes only this report; MOVA tests t1_ itself.
bool SimMicroLynx::moving() {
  settle();
  return never_idle || t1_ >= 0;
}

bool SimMicroLynx::in_limit() {
  settle();
  return position <= limit_lo || position >= limit_hi;
}

bool SimMicroLynx::at_zstop() {
  settle();
  return zstop_enabled && position >= zstop_at;
}

std::string SimMicroLynx::answer(const std::string& line) {
  const std::string c = upper(line);
  if (c.find(kEscape) != std::string::npos) {
    // The escape stops everything at once, a search for home included.
    settle();
    // Settling first leaves the axis where it had got to, not at the last position worked out.
    t1_ = -1, homing_ = false;
    return "";
  }
  char text[64];
  if (c == "PRINT MVG") return moving() ? "1" : "0";
  // in_limit() must come first, as it settles the position compared after it.
  if (c == "PRINT IO 21") return in_limit() && position <= limit_lo ? "1" : "0";
  if (c == "PRINT IO 22") return in_limit() && position >= limit_hi ? "1" : "0";
  if (c == "PRINT HOSTMODE") return std::to_string(hostmode);
  if (c == "PRINT HM_SET") return settle(), flag(homed);
  if (c == "PRINT ZSTOPLIM") return flag(at_zstop());
  if (c == "PRINT ENA_ZSTP") return flag(zstop_enabled);
  if (c == "PRINT POS") {
    settle();
    std::snprintf(text, sizeof text, "%ld", std::lround(position));
    return text;
  }
  if (c == "PRINT EDB") {
    std::snprintf(text, sizeof text, "%.3f", dead_band);
    return text;
  }
  if (c == "PRINT JS_ENA") {
    if (hostmode != 1) return "0";
    // With js_ena_polls at 2 the answers run 0, 0, 1.
    if (js_polls_left_ > 0) return --js_polls_left_, "0";
    return "1";
  }
  if (c == "TITLE") return title;
  if (c == "REVISION") return revision;
  if (c == "DATE") return date;
  if (c == "HOSTMODE=1") {
    if (!joystick_stuck) hostmode = 1, js_polls_left_ = js_ena_polls;
    return "";
  }
  if (c == "HOSTMODE=0" || c == "HOST_DIS") {
    // The joystick takes over only once the axis stands still.
    settle();
    if (!joystick_refuses && t1_ < 0) hostmode = 0;
    return "";
  }
  if (c == "STARTUP") {
    // The start-up program: the axis stops, forgets its home and goes back to the joystick.
    settle();
    t1_ = -1, homing_ = false, homed = false;
    if (!joystick_refuses) hostmode = 0;
    return "";
  }
  if (c == "HOME") {
    if (hostmode == 1) homing_ = true, start(home_at, home_seconds);
    return "";
  }
  if (c.rfind("MOVA ", 0) == 0) {
    settle();
    // A refused move gives no error text, just echo and prompt.
    if (hostmode != 1 || !homed || t1_ >= 0) return "";
    double target = std::strtod(c.c_str() + 5, nullptr);
    target = std::clamp(target, limit_lo, limit_hi);
    // With the stop at 1000, a move from 200 to 5000 ends at 1000, but one from 1500 goes through.
    if (zstop_enabled && target > zstop_at && position <= zstop_at) target = zstop_at;
    start(target, std::fabs(target - position) / speed);
    return "";
  }
  if (c == "LIM_SET" || c == "TPE1=TP1_TEMP" || c == "TPE2=TP2_TEMP") return "";
  return "?";
}

void SimMicroLynx::handle(const std::vector<uint8_t>& frame, std::vector<uint8_t>* out) {
  std::string line(frame.begin(), frame.end());
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  received.push_back(line);
  // Runs before silent and the other knobs are read, so a script can change them for this very
  // line.
  if (observer) observer(line);
  if (silent) return;
  std::string reply;
  if (echo) reply = line + "\r\n";
  std::string value = answer(line);
  if (!value.empty() && long_replies > 0) --long_replies, value.assign(200, 'x');
  if (!value.empty()) reply += value + "\r\n";
  if (prompt) reply += ">";
  out->insert(out->end(), reply.begin(), reply.end());
}
