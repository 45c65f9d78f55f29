// The simulated Nova stage controller at the far end of its serial line: it answers the
// two-letter command lines with ACK or NAK and the requests with their reply lines, moves up to
// six axes at their rates in the simulation's time, searches for home in a scripted time, stops
// an axis at its limit with error 18, and sends lines of its own (position reports, function
// keys, emergency stop, needs reset). Knobs damage the line as a faulty link would.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim_board.h"
#include "sim/sim_world.h"

struct SimNovaAxis : SimAxis {
  bool present = false;
  bool homed = false;
  double home_counts = 0;  // where the search leaves the axis
  int mode = 0;
  uint16_t config = 1;  // the "GC" value
};

struct SimNovaFaults {
  int nak = 0;           // refuse this many commands
  int bad_checksum = 0;  // acknowledge this many with a damaged checksum character
  int garbage = 0;       // send an unknown line before this many acknowledgements
  int long_line = 0;     // send a line of 90 characters before this many acknowledgements
  int silent = 0;        // answer this many commands not at all
  bool crlf = false;     // end lines with CR LF
  int estop_before_ack = 0;  // send "EP" before this many acknowledgements
  int reports_before = 0;    // send an "RP" report before this many replies
};

class SimNova : public SimSerialDevice {
 public:
  SimNova();
  SimNovaAxis axis[6];
  SimKillSwitch kill;
  SimNovaFaults faults;
  uint16_t rev_major = 2, rev_minor = 3;
  std::string config_name = "novastage";
  uint16_t config_major = 1, config_minor = 0;
  uint16_t controller_status = 0, controller_error = 0;
  uint16_t zh_error = 0;  // the error code the "ZH" reply carries
  bool reports = false, fkeys = false;
  std::string fkey_label;
  // Every command line received (text without checksum and LF), and how many lines arrived.
  std::vector<std::string> received;
  std::vector<std::string> raw;  // the same lines as they arrived, checksum and LF included
  // A line as the controller frames it: text, checksum, CR (or CR LF).
  std::vector<uint8_t> line(const std::string& text) const;
  // The kill switch thrown: every axis stops, the controller reports error 21 and sends "EP".
  std::vector<uint8_t> kill_switch();
  size_t frame_size(const uint8_t* data, size_t n) const override;
  void handle(const std::vector<uint8_t>& frame, std::vector<uint8_t>* out) override;
  void tick(std::vector<uint8_t>* out) override;
  // The simulation's time; without a clock (served by its own thread) the controller keeps real
  // time, so that its moves and home searches end while the program waits.
  double now() const;

 private:
  void command(const std::string& text, std::vector<uint8_t>* out);
  void start_move(int a, double target);
  // Stops an axis on a whole count: the controller counts steps.
  void stop(SimNovaAxis& x, double t);
};
