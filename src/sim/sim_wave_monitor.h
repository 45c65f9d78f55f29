// The wave-monitor board of a wavelength-tuning interferometer at the far end of its serial
// port. Started by "RS=" (or "QR="), it records one ramp: the laser's optical frequency steps by step_hz
// from one bucket to the next, starting at the world's wavelength (or `wavelength` without a
// world) at the acquisition's first bucket, which `lead` records of the board's table precede.
// Its reference cavity of path difference opd (metres; "CL=" sets it in units of 1e-7 m) turns
// each bucket's frequency into the phase phase_offset - 2 pi opd (nu - nu0) / c (the board's
// phase falls as the frequency rises, as an ideal ramp's does), which "RT?" reports with a
// frame-sync time and an intensity per record; "BS?" answers the record of the
// first acquisition bucket (and that less fg_offset). A started ramp runs for `ramp_polls` "RS?"
// requests (status byte bit 0 running), then has finished (bit 1), as an idle board has; "RA="
// stops it. "MS?" answers nine status words: word0, the two readings, the board's largest range
// and its rates (MHz, MHz per second), the seconds since its calibration, the laser's powered
// time and status_flags; "CC?" its calibration, 40 bytes when the flags name the extended format
// (bit 30), else the system gain alone; "SS=" sets that gain. "RR=" keeps the range (MHz) and
// bucket count it is sent and answers a float and an int32. "LO=" switches the laser (bit 15 of
// the flags) and "LO?" answers the flags. "SC=" calibrates the board (bit 0 set, its calibration
// age 0; low signal, bit 7, when low_signal is set). "RI?" answers the sensor readings: four
// 16-bit channels each from an extended-format board, channel A alone from a basic one.
// Commands end with a carriage return;
// answers end with ACK, a refusal is NAK.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim_board.h"

class SimWaveMonitor : public SimSerialDevice {
 public:
  const SimWorld* world = nullptr;
  // The camera's world, when the board's laser lights a cavity of two surfaces `cavity` metres
  // apart in it: a started ramp gives grab frame fg_offset + j (bucket j) the cavity's phase
  // 4 pi cavity (nu_j - nu_0) / c, the camera's fringes following the tuning. A world with
  // cavities of several surfaces (SimWorld::tuned_cavities) gets each grab frame's frequency
  // offset nu_j - nu_0 instead.
  SimWorld* tuned = nullptr;
  double cavity = 0;
  double wavelength = 632.8e-9;
  double opd = 0.1;
  double step_hz = 0;
  double quad_hz = 0;  // a chirp's frequency also grows by quad_hz x k^2 at bucket k
  double phase_offset = 0;
  int32_t buckets = 5;
  int32_t lead = 0;
  int32_t fg_offset = 0;
  int32_t header = 0;
  int32_t ramp_polls = 1;
  uint32_t status_flags = 0x20008001;  // calibrated, laser on, last ramp valid
  uint32_t word0 = 0;
  float reading1 = 0, reading2 = 0;
  float range_max_mhz = 150000, rate_min_mhz = 0, rate_max_mhz = 1e7;
  uint32_t cal_age_s = 0, powered_s = 0;
  float adc_gain[4] = {1, 1, 1, 1};
  float sys_gain = 1;
  uint16_t adc_offs[4] = {};
  float phs_offs[3] = {};
  int32_t range_mhz = 0, range_buckets = 0;
  // Fault knobs: commands refused (counting down), a command always refused, answers never given.
  int nak = 0;
  std::string refuse;
  bool silent = false;
  bool laser_stuck = false;  // "LO=" acknowledged, the laser never switching
  int short_reply = 0;       // the next answer loses this many bytes at its end
  int reply_delay_ms = 0;    // each ramp status ("RS?") answered this long after it, in real time
  bool low_signal = false;   // a calibration flags low signal
  bool mode_hop = false;     // every ramp hops a mode: not valid, bit 1 set
  bool endless_ramp = false; // a started ramp never finishes
  std::vector<std::array<uint16_t, 4>> sensors;
  // The laser's warm-up on the device's clock: with warmup_s > 0 the laser is stable (bit 14)
  // only from warmup_s seconds after it was switched on ("LO=1"), and the powered time counts the
  // seconds since then; without a clock or warm-up the flags and powered_s are as set.
  double warmup_s = 0;
  // The laser's power drifts by this share per ramp record: record k's intensity is (2000 + k)
  // (1 + power_drift k), and the camera's frames of the ramp carry the same share of light.
  double power_drift = 0;
  int calibrations = 0;
  int32_t claimed_count = 0;  // a count "RT?" claims in place of its table's (0: the true one); a
                              // smaller one sends that many records
  // A ramp of fewer than one or more than kMaxBuckets buckets is refused (NAK), and the reason is
  // kept here and written to the standard error.
  static constexpr int32_t kMaxBuckets = 65536;
  std::string refusal;
  // What the board received (without the carriage return) and its ramps started: kept on the
  // thread that serves its port, under the port's lock (SimBoardPort::lock), which whoever else
  // looks at them or sets the knobs above while the port is served holds too.
  std::vector<std::string> commands;
  int ramps = 0;

  // With follow_request the ramp a start plays is the one "RR=" asked for: its bucket count, and
  // its range (MHz) over them, polled to its end as polls_until_end gives.
  bool follow_request = false;
  // The grab checks for the ramp's end every 6th bucket until it has the buckets asked for, then
  // every 2nd; a ramp that runs this many "RS?" requests is seen to end at the first check from
  // the last bucket on.
  static int32_t polls_until_end(int32_t requested, int32_t first);
  // The optical frequency (Hz) of record k of the last ramp.
  double frequency(int32_t k) const;
  size_t frame_size(const uint8_t* data, size_t n) const override;
  void handle(const std::vector<uint8_t>& frame, std::vector<uint8_t>* out) override;

 private:
  void answer(const std::vector<uint8_t>& frame, std::vector<uint8_t>* out);
  struct Record {
    int32_t sync;
    float phase;
    int32_t intensity;
  };
  // The warm-up's view of the flags and powered time, at the clock's time.
  void warmUp();
  double laserOnAt_ = 0;
  std::vector<Record> table_;
  double start_wavelength_ = 0;
  int32_t running_ = 0;  // "RS?" requests the ramp still runs for
};

// The board's settings of a scenario (lines "key=value": monitor=1, port, format extended or
// basic, calibrated 0/1, range_max_mhz, rate_min_mhz, rate_max_mhz, and for a bench whose ramps
// follow the program's requests lead and fg_offset) into the board and the port's name; false
// when the file names no monitor or a value is not understood.
bool sim_wave_monitor_settings(const char* path, SimWaveMonitor* board, std::string* port);
