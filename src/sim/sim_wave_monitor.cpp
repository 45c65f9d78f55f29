/*
 * Plays the wave monitor's side of a serial dialogue of commands ended by CR, most of them
 * answered with data and a closing ACK, or with NAK. A ramp command computes the whole ramp at
 * once: the record table that RT? later sends, and the frequencies, phases and powers of the
 * camera's frames in the joined world. RS? then counts the ramp down by polls, not by time. The
 * settings reader at the end fills the monitor's fields before it is served.
 */
#include "sim/sim_wave_monitor.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>

#include "sim/sim_world.h"
#include "sim/sim_world_noise.h"

namespace {
constexpr uint8_t kMonitorAck = 6, kMonitorNak = 21, kMonitorCr = 13;

// Copies four bytes in the host's own order, so v has to point at a value of that size.
void put32(std::vector<uint8_t>* out, const void* v) {
  const auto* b = static_cast<const uint8_t*>(v);
  out->insert(out->end(), b, b + 4);
}
}  // namespace

// Counts the status polls that still find the ramp running when a poll comes at each sixth frame
// below the requested count and at each second one from there on. For 10 requested from frame 0,
// polls fall at 6 and 10; the one at 10 is past the last frame, 9, so the answer is 1.
int32_t SimWaveMonitor::polls_until_end(int32_t requested, int32_t first) {
  int32_t replies = 0;
  for (int32_t k = 1; k < INT32_MAX; ++k) {
    if (k % (k < requested ? 6 : 2)) continue;
    ++replies;
    if (k >= first + requested - 1) return replies - 1;
  }
  return replies;
}

// Bucket 0 sits at k = lead, where j is 0 and the result is the start frequency; smaller k lie
// before the ramp and get a negative j.
double SimWaveMonitor::frequency(int32_t k) const {
  const double start = start_wavelength_ > 0 ? start_wavelength_ : (world ? world->wavelength : wavelength);
  const double j = double(k - lead);
  return sim_noise::kSpeedOfLight / start + j * step_hz + j * j * quad_hz;
}

size_t SimWaveMonitor::frame_size(const uint8_t* d, size_t n) const {
  for (size_t i = 0; i < n; ++i)
    if (d[i] == kMonitorCr) return i + 1;
  return 0;
}

void SimWaveMonitor::handle(const std::vector<uint8_t>& f, std::vector<uint8_t>* out) {
  const size_t before = out->size();
  answer(f, out);
  if (short_reply > 0) {
    // Cuts only bytes of this answer, never what out held before: a short_reply of 5 on a two-byte
    // answer removes two. It works once.
    out->resize(out->size() - std::min(out->size() - before, size_t(short_reply)));
    short_reply = 0;
  }
}

// Brings powered_s and bit 0x4000 up to the clock: the bit is set once bit 0x8000 has been on for
// warmup_s seconds. Without a clock or a positive warmup_s both keep the values they were given.
void SimWaveMonitor::warmUp() {
  if (!(warmup_s > 0) || !clock) return;
  const bool on = status_flags & 0x8000u;
  const double since = on ? clock->now() - laserOnAt_ : 0;
  powered_s = uint32_t(std::max(0.0, since));
  status_flags = on && since >= warmup_s ? status_flags | 0x4000u : status_flags & ~0x4000u;
}

void SimWaveMonitor::answer(const std::vector<uint8_t>& f, std::vector<uint8_t>* out) {
  // Drops the closing CR, so the frame must not be empty. The command is logged even when the
  // monitor stays silent or refuses.
  const std::string command(f.begin(), f.end() - 1);
  commands.push_back(command);
  warmUp();
  if (silent) return;
  if (nak > 0 || (!refuse.empty() && command == refuse)) {
    if (nak > 0) --nak;
    out->push_back(kMonitorNak);
    return;
  }
  if (command.rfind("RS=", 0) == 0 || command.rfind("QR=", 0) == 0) {
    if (follow_request) {
      buckets = range_buckets;
      // The range spans the gaps between buckets: 1000 MHz over 11 buckets gives steps of 100 MHz.
      // A single bucket has no gap and gets step 0 instead of a division by zero.
      step_hz = buckets > 1 ? double(range_mhz) * 1e6 / (buckets - 1) : 0;
      ramp_polls = buckets > 0 && buckets <= kMaxBuckets ? polls_until_end(buckets, fg_offset) : 1;
    }
    // The frame offset sizes the camera's frames only where the tuning lights a cavity.
    const bool offset_bad = tuned && (fg_offset < 0 || fg_offset > kMaxBuckets);
    // Checked before the sizes below are built from these numbers. A refused ramp leaves the last
    // table and its countdown as they were.
    if (buckets < 1 || buckets > kMaxBuckets || lead < 0 || lead > kMaxBuckets || offset_bad) {
      refusal = "wave monitor: a ramp of " + std::to_string(buckets) + " buckets (lead " + std::to_string(lead) +
                ", frame offset " + std::to_string(fg_offset) + ") refused: 1 to " + std::to_string(kMaxBuckets) +
                " buckets\n";
      std::fputs(refusal.c_str(), stderr);
      out->push_back(kMonitorNak);
      return;
    }
    ++ramps;
    // Has to be set before the loops, since frequency() starts from it; a later change of
    // wavelength then does not move this ramp.
    start_wavelength_ = world ? world->wavelength : wavelength;
    table_.clear();
    const double nu0 = sim_noise::kSpeedOfLight / start_wavelength_;
    const auto power = [this](int32_t k) { return 1 + power_drift * double(k); };
    for (int32_t k = 0; k < lead + buckets; ++k) {
      const double phase = phase_offset - 2 * sim_noise::kPi * opd * (frequency(k) - nu0) / sim_noise::kSpeedOfLight;
      table_.push_back({k * 1000, float(phase), int32_t(std::lround(double(2000 + k) * power(k)))});
    }
    if (tuned && !tuned->tuned_cavities.empty()) {
      std::lock_guard<SimWorldGuard> hold(tuned->guard);
      // Frame fg_offset and table record lead are the same bucket. The frames before it keep a
      // shift of 0, as at the ramp's start.
      tuned->frame_hz.assign(size_t(fg_offset + buckets), 0.0);
      for (int32_t j = 0; j < buckets; ++j)
        tuned->frame_hz[size_t(fg_offset + j)] = frequency(lead + j) - frequency(lead);
    }
    if (tuned && cavity > 0) {
      std::lock_guard<SimWorldGuard> hold(tuned->guard);
      tuned->frame_phases.assign(size_t(fg_offset + buckets), 0.0);
      // Light crosses the cavity twice, hence 4 pi: at 0.05 m a change of about 3 GHz turns the
      // phase by one fringe, 2 pi.
      for (int32_t j = 0; j < buckets; ++j)
        tuned->frame_phases[size_t(fg_offset + j)] = 4 * sim_noise::kPi * cavity * (frequency(lead + j) - frequency(lead)) / sim_noise::kSpeedOfLight;
      // Cleared first, so that a ramp without drift does not keep the powers of an earlier one.
      tuned->frame_powers.clear();
      if (power_drift != 0) {
        tuned->frame_powers.assign(size_t(fg_offset + buckets), power(lead));
        for (int32_t j = 0; j < buckets; ++j) tuned->frame_powers[size_t(fg_offset + j)] = power(lead + j);
      }
    }
    running_ = endless_ramp ? INT32_MAX : ramp_polls;
    if (mode_hop) status_flags = (status_flags | 0x2u) & ~0x20000000u;
    out->push_back(kMonitorAck);
  } else if (command == "RS?") {
    if (reply_delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply_delay_ms));
    out->push_back(running_ > 0 ? 1 : 2);
    // With running_ at 1 this poll answers 1 and the next answers 2. INT32_MAX marks the endless
    // ramp and is not counted down; RA= ends it.
    if (running_ > 0 && running_ != INT32_MAX) --running_;
    out->push_back(kMonitorAck);
  } else if (command == "RA=") {
    running_ = 0;
    out->push_back(kMonitorAck);
  } else if (command == "MS?") {
    put32(out, &word0);
    for (const float* w : {&reading1, &reading2, &range_max_mhz, &rate_min_mhz, &rate_max_mhz}) put32(out, w);
    for (const uint32_t* w : {&cal_age_s, &powered_s, &status_flags}) put32(out, w);
    out->push_back(kMonitorAck);
  } else if (command == "LO=1" || command == "LO=0") {
    if (!laser_stuck) {
      const bool wasOn = status_flags & 0x8000u;
      status_flags = command == "LO=1" ? status_flags | 0x8000u : status_flags & ~0x8000u;
      // Only a change from off to on restarts the warm-up; repeating LO=1 lets it run on.
      if (command == "LO=1" && !wasOn && clock) laserOnAt_ = clock->now();
      warmUp();
    }
    out->push_back(kMonitorAck);
  } else if (command == "SC=") {
    ++calibrations;
    status_flags = (status_flags | 0x1u) & ~0x80u;
    if (low_signal) status_flags |= 0x80u;
    cal_age_s = 0;
    out->push_back(kMonitorAck);
  } else if (command == "RI?") {
    const int32_t n = int32_t(sensors.size());
    put32(out, &n);
    const bool extended = status_flags & 0x40000000;
    // The count sent is of sensors, not of words: two sensors in the extended format make 4 + 16
    // bytes before the ACK.
    for (const auto& v : sensors)
      for (int k = 0; k < (extended ? 4 : 1); ++k) out->insert(out->end(), {uint8_t(v[size_t(k)]), uint8_t(v[size_t(k)] >> 8)});
    out->push_back(kMonitorAck);
  } else if (command == "LO?") {
    put32(out, &status_flags);
    out->push_back(kMonitorAck);
  } else if (command == "CC?") {
    if (status_flags & 0x40000000) {
      for (const float& g : adc_gain) put32(out, &g);
      put32(out, &sys_gain);
      for (const uint16_t& o : adc_offs) out->insert(out->end(), {uint8_t(o), uint8_t(o >> 8)});
      for (const float& p : phs_offs) put32(out, &p);
    } else {
      put32(out, &sys_gain);
    }
    out->push_back(kMonitorAck);
  } else if (command.rfind("SS=", 0) == 0) {
    sys_gain = float(std::atof(command.c_str() + 3));
    out->push_back(kMonitorAck);
  } else if (command.rfind("RR=", 0) == 0) {
    // The pair is kept, and with follow_request the next ramp takes its buckets and step from it.
    if (std::sscanf(command.c_str() + 3, "%d,%d", &range_mhz, &range_buckets) != 2) {
      out->push_back(kMonitorNak);
      return;
    }
    const float value = float(range_mhz);
    put32(out, &value);
    put32(out, &range_buckets);
    out->push_back(kMonitorAck);
  } else if (command.rfind("CL=", 0) == 0) {
    // The argument counts units of 1e-7 m, so 500000 gives 0.05 m. It shows in the table of the
    // next ramp, not in the present one.
    opd = std::atof(command.c_str() + 3) * 1e-7;
    out->push_back(kMonitorAck);
  } else if (command == "BS?") {
    // The first number turns a frame into its record: with lead 3 and fg_offset 5 it is -2, and
    // frame 5 belongs to record 3.
    const int32_t b = lead, a = lead - fg_offset;
    put32(out, &a);
    put32(out, &b);
    out->push_back(kMonitorAck);
  } else if (command == "RT?") {
    // A claimed_count other than 0 replaces the true count: 20 over a table of 10 announces 20 and
    // sends 10, and a negative one sends no records.
    const int32_t n = claimed_count ? claimed_count : int32_t(table_.size());
    put32(out, &n);
    put32(out, &header);
    // A count below the table's sends that many records; one above, all the table has.
    const size_t sent = std::min(table_.size(), size_t(n < 0 ? 0 : n));
    for (size_t k = 0; k < sent; ++k) {
      const Record& r = table_[k];
      put32(out, &r.sync);
      put32(out, &r.phase);
      put32(out, &r.intensity);
    }
    out->push_back(kMonitorAck);
  } else {
    out->push_back(kMonitorNak);
  }
}

// Answers true only if the file says "monitor=1" and no line was bad, so a file that cannot be
// opened gives false. Values are stored even when they fail their check, so b is not to be used
// after false.
bool sim_wave_monitor_settings(const char* path, SimWaveMonitor* b, std::string* port) {
  std::ifstream in(path);
  bool named = false, good = true;
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == ';' || line[0] == '#' || eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    // The number must fill the whole value; a trailing blank or carriage return makes it bad.
    const bool number = end != value.c_str() && *end == 0;
    if (key == "monitor") named = value == "1";
    else if (key == "port") *port = value;
    else if (key == "format") {
      good &= value == "extended" || value == "basic";
      // Both format bits are cleared first, so that exactly one is set afterwards.
      b->status_flags = (b->status_flags & ~0xC0000000u) | (value == "extended" ? 0x40000000u : 0x80000000u);
    } else if (key == "calibrated") {
      good &= number;
      b->status_flags = v != 0 ? b->status_flags | 0x1u : b->status_flags & ~0x1u;
    } else if (key == "range_max_mhz") good &= number, b->range_max_mhz = float(v);
    else if (key == "rate_min_mhz") good &= number, b->rate_min_mhz = float(v);
    else if (key == "rate_max_mhz") good &= number, b->rate_max_mhz = float(v);
    else if (key == "lead") good &= number && v >= 0, b->lead = int32_t(v);
    else if (key == "fg_offset") good &= number && v >= 0, b->fg_offset = int32_t(v);
    else if (key == "reply_delay_ms") good &= number && v >= 0 && v <= 10000, b->reply_delay_ms = int(v);
    else good = false;
  }
  return named && good;
}
