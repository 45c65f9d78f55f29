/*
 * Turns received command frames into reply bytes and changes of axis state. handle() records a
 * frame, checks it and works through the fault counters, then command() acts on it and appends its
 * reply to the same buffer, behind the acknowledgement. A home search is the exception to this
 * request and reply path: command() only starts it, and its result goes out from a later tick().
 */
#include "sim/sim_nova.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

constexpr char kNovaAck = 0x06, kNovaNak = 0x15;
constexpr int kAxes = 6;

// Keeps the low six bits of the byte sum and adds 0x40, so the result lies in 0x40 to 0x7F and
// can't be mistaken for CR or LF. "EP" sums to 0x95, which gives 0x15 + 0x40 = 0x55, 'U'.
char checksum(const std::string& text) {
  uint8_t sum = 0;
  for (char c : text) sum = uint8_t(sum + uint8_t(c));
  return char((sum & 0x3F) + 0x40);
}

}  // namespace

double SimNova::now() const { return clock ? clock->now() : sim_real_clock(); }

SimNova::SimNova() {
  for (int i = 0; i < 3; ++i) axis[i].present = true;
}

std::vector<uint8_t> SimNova::line(const std::string& text) const {
  std::vector<uint8_t> out(text.begin(), text.end());
  out.push_back(uint8_t(checksum(text)));
  out.push_back('\r');
  if (faults.crlf) out.push_back('\n');
  return out;
}

void SimNova::stop(SimNovaAxis& x, double t) {
  x.stop(t);
  // Start and end become the same whole count, so an end of 1234.6 leaves the axis at 1235.
  x.from = x.to = x.load0 = std::round(x.to);
}

std::vector<uint8_t> SimNova::kill_switch() {
  const double t = now();
  kill.set(true, axis, t);
  for (SimNovaAxis& a : axis) a.from = a.to = a.load0 = std::round(a.to);
  controller_error = 21;
  return line("EP");
}

// Incoming frames end at LF, which counts towards the size; 0 means no whole frame has arrived
// yet.
size_t SimNova::frame_size(const uint8_t* data, size_t n) const {
  if (n == 0) return 0;
  const void* lf = std::memchr(data, '\n', n);
  return lf ? size_t(static_cast<const uint8_t*>(lf) - data) + 1 : 0;
}

void SimNova::start_move(int a, double target) {
  axis[a].move_to(now(), target);
}

void SimNova::handle(const std::vector<uint8_t>& frame, std::vector<uint8_t>* out) {
  std::string text(frame.begin(), frame.end());
  raw.push_back(text);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) return;
  const char sum = text.back();
  text.pop_back();
  // Recorded before any fault or checksum test, so ignored and refused commands are listed too.
  received.push_back(text);
  if (faults.silent > 0) {
    --faults.silent;
    return;
  }
  auto append = [&](const std::vector<uint8_t>& l) { out->insert(out->end(), l.begin(), l.end()); };
  // A refused command is not carried out, and the fault counters below keep their values for the
  // next accepted one.
  if (sum != checksum(text) || faults.nak > 0) {
    if (faults.nak > 0) --faults.nak;
    append(line(std::string(1, kNovaNak)));
    return;
  }
  if (faults.garbage > 0) {
    --faults.garbage;
    append(line("ZZ what"));
  }
  if (faults.long_line > 0) {
    --faults.long_line;
    append(line("RF" + std::string(88, ' ')));
  }
  if (faults.estop_before_ack > 0) {
    --faults.estop_before_ack;
    append(line("EP"));
  }
  if (faults.bad_checksum > 0) {
    --faults.bad_checksum;
    // The right checksum for a lone ACK is 0x46, 'F'. The command still runs after this damaged
    // acknowledgement.
    append({uint8_t(kNovaAck), uint8_t('G'), uint8_t('\r')});
  } else {
    append(line(std::string(1, kNovaAck)));
  }
  command(text, out);
}

void SimNova::command(const std::string& text, std::vector<uint8_t>* out) {
  auto append = [&](const std::string& reply) {
    // Counts down only when a command has a reply; one that is merely acknowledged leaves it
    // alone.
    if (faults.reports_before > 0) {
      --faults.reports_before;
      std::vector<uint8_t> rp = line("RP 1 2 3 4 5 6");
      out->insert(out->end(), rp.begin(), rp.end());
    }
    std::vector<uint8_t> l = line(reply);
    out->insert(out->end(), l.begin(), l.end());
  };
  std::istringstream in(text.substr(2));
  const std::string code = text.substr(0, 2);
  const double t = now();
  for (SimNovaAxis& x : axis) x.settle(t);
  // Without an argument the axis stays -1, which selects none: a bare "ST" stops nothing.
  long a = -1, v = 0;
  char buf[96];
  // Axis number 6 addresses all six axes, 0 to 5 a single one.
  auto each = [&](long axis_no, auto fn) {
    for (int i = 0; i < kAxes; ++i)
      if (axis_no == 6 || axis_no == i) fn(axis[i]);
  };
  if (code == "MM" || code == "AR" || code == "AA" || code == "AS") {
    in >> a >> v;
    if (code == "MM") each(a, [&](SimNovaAxis& x) { x.mode = int(v); });
  } else if (code == "JE" || code == "JD") {
    in >> a;
    each(a, [&](SimNovaAxis& x) { x.take_joystick(code == "JE"); });
  } else if (code == "PE" || code == "PD") {
    reports = code == "PE";
  } else if (code == "FE" || code == "FD") {
    fkeys = code == "FE";
  } else if (code == "FK") {
    // Cut from the text and not read from the stream, so spaces inside the label survive.
    fkey_label = text.size() > 3 ? text.substr(3) : "";
  } else if (code == "MV") {
    in >> a >> v;
    if (a >= 0 && a < kAxes) {
      SimNovaAxis& x = axis[a];
      // Mode 1 takes the value as the target; other modes add it to the rounded present position,
      // so 500 from 1000.4 goes to 1500.
      start_move(int(a), x.mode == 1 ? double(v) : std::round(x.position(t)) + double(v));
    }
  } else if (code == "ST") {
    in >> a;
    each(a, [&](SimNovaAxis& x) { stop(x, t); });
  } else if (code == "RS" || code == "RE") {
    std::string r = code;
    for (const SimNovaAxis& x : axis) {
      int s = 4;
      // The order sets the priority: joystick hides moving, and moving hides an error. Three idle
      // axes and three absent ones give "RS 2 2 2 4 4 4 0".
      if (x.present) s = x.joystick ? 6 : x.moving(t) ? 1 : x.error ? 3 : 2;
      std::snprintf(buf, sizeof buf, " %d", code == "RS" ? s : int(x.present ? x.error : 0));
      r += buf;
    }
    std::snprintf(buf, sizeof buf, " %d", int(code == "RS" ? controller_status : controller_error));
    append(r + buf);
  } else if (code == "RP") {
    std::string r = "RP";
    for (const SimNovaAxis& x : axis) {
      std::snprintf(buf, sizeof buf, " %ld", x.present ? long(std::lround(x.position(t))) : 0x0FFFFFFFL);
      r += buf;
    }
    append(r);
  } else if (code == "RR") {
    std::snprintf(buf, sizeof buf, "RR %u %u ", rev_major, rev_minor);
    append(buf);
  } else if (code == "RC") {
    append("RC " + config_name + " " + std::to_string(config_major) + " " + std::to_string(config_minor) + " ");
  } else if (code == "HS" || code == "GC") {
    in >> a;
    const SimNovaAxis* x = a >= 0 && a < kAxes ? &axis[a] : nullptr;
    // An axis out of range still gets an answer, with its number echoed and the value 0.
    std::snprintf(buf, sizeof buf, "%s %ld %u ", code.c_str(), a, x ? unsigned(code == "HS" ? x->homed : x->config) : 0u);
    append(buf);
  } else if (code == "FH") {
    in >> a;
    if (a >= 0 && a < kAxes) {
      SimNovaAxis& x = axis[a];
      x.homed = false;
      x.start_home(t);
    }
  } else if (code == "ZH") {
    in >> v;
    SimNovaAxis& z = axis[2];
    // The axis's counts start afresh where it stands; its switches stay where they are.
    const double shift = double(v) - z.position(t);
    // At 500 with limits -1000 and 9000, "ZH 0" shifts by -500 to -1500 and 8500, so both switches
    // stay equally far away.
    z.limit_lo += shift, z.limit_hi += shift;
    z.from = z.to = z.load0 = double(v);
    z.t0 = t;
    z.error = 0;
    z.homed = zh_error == 0;
    std::snprintf(buf, sizeof buf, "ZH %u ", zh_error);
    append(buf);
  } else if (code == "AP") {
    in >> a >> v;
  }
}

void SimNova::tick(std::vector<uint8_t>* out) {
  const double t = now();
  char buf[64];
  for (int i = 0; i < kAxes; ++i) {
    SimNovaAxis& x = axis[i];
    if (!x.home_ended(t)) continue;
    x.homing = false;
    x.homed = x.home_found;
    // A failed search leaves the counts alone and reports 0, as in "FH 2 0 ".
    if (x.home_found) x.from = x.to = x.home_counts;
    std::snprintf(buf, sizeof buf, "FH %d %d ", i, x.home_found ? 1 : 0);
    std::vector<uint8_t> l = line(buf);
    out->insert(out->end(), l.begin(), l.end());
  }
}
