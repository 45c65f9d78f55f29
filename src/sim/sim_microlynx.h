// The simulated MicroLYNX stepper controller at the far end of its serial line: one axis in
// whole micrometres driven by its text command language (host commands, variable assignments,
// "Print" queries), echoing what it receives and ending each answer with its prompt. It homes in
// a scripted time, stops at its limit switches and at the Z-stop limit, moves only in host mode
// (the joystick has the axis otherwise), and keeps a dead band. Knobs: no reply at all, never
// idle, echo off, a joystick that will not let go or will not take over, over-long replies.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/sim_board.h"

class SimMicroLynx : public SimSerialDevice {
 public:
  // Identity.
  std::string title = "MicroLYNX-7 Simulated", revision = "3.11", date = "2026-06-01";
  // Line behaviour.
  bool echo = true;     // echoes every byte received, the carriage return as CR LF
  bool prompt = true;   // sends ">" after each answer
  bool silent = false;  // answers nothing, not even the echo
  int long_replies = 0; // answer this many commands that have an answer with 200 characters
  // The axis.
  double position = 0;   // micrometres
  double speed = 2000;   // micrometres per second
  double limit_lo = -50000, limit_hi = 50000;  // the limit switches
  double zstop_at = 1e12;   // the Z-stop limit: moves upward stop here while the Z-stop is enabled
  bool zstop_enabled = false;
  double dead_band = 2;  // "EDB", micrometres
  bool homed = false;
  double home_seconds = 3;  // how long a search for home takes
  double home_at = 0;       // where it leaves the axis
  bool never_idle = false;  // "MVG" answers 1 whatever the axis does
  // Host and joystick mode: HOSTMODE 1 is host control, 0 the joystick's.
  int hostmode = 0;
  int js_ena_polls = 0;          // "Print JS_ENA" answers 0 this many times after each HOSTMODE=1
  bool joystick_stuck = false;   // HOSTMODE=1 leaves the joystick in control
  bool joystick_refuses = false; // HOST_DIS leaves the axis in host mode (as it does while moving)
  // What arrived: every command line without its carriage return, escapes included.
  std::vector<std::string> received;
  int count(const std::string& command) const;
  // Told each command line as it arrives, before the controller answers it (a test's script).
  std::function<void(const std::string&)> observer;

  size_t frame_size(const uint8_t* data, size_t n) const override;
  void handle(const std::vector<uint8_t>& frame, std::vector<uint8_t>* out) override;
  bool moving();
  bool in_limit();
  bool at_zstop();

 private:
  double now() const { return clock ? clock->now() : 0.0; }
  void settle();  // brings the axis to where it stands now
  void start(double target, double seconds);
  std::string answer(const std::string& command);
  double from_ = 0, to_ = 0, t0_ = 0, t1_ = -1;  // a motion from `from_` at t0_ reaching `to_` at t1_
  bool homing_ = false;
  int js_polls_left_ = 0;
};
