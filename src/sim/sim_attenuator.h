// The Peralux instrument's light-level attenuators at the far end of their serial ports: the
// DD100MC, which repeats each command on a line of its own, answers a "Pos:" line and a prompt
// line; and the DD100MC_B, which repeats the command, sends an empty line and then "Pos: <n>" (or
// "Done" after homing), each line ended by a carriage return and a line feed.
#pragma once
#include <string>
#include <vector>

#include "sim/sim_board.h"

class SimAttenuator : public SimSerialDevice {
 public:
  explicit SimAttenuator(bool model_b) : model_b_(model_b) {}
  bool silent = false;            // answers nothing
  bool refuse_find = false;       // "F" is answered with a line the program cannot take
  bool refuse_set = false;        // a level is answered with a line without its ":"
  std::string first_line;         // in place of the repeated command, when set
  std::string second_line;        // in place of the device's own second line, when set
  std::string home_line;          // in place of the DD100MC_B's "Done" to "H", when set
  std::vector<std::string> commands;  // every command received, its end included
  int level = 0;                  // the last level set
  size_t frame_size(const uint8_t* data, size_t n) const override;
  void handle(const std::vector<uint8_t>& frame, std::vector<uint8_t>* out) override;

 private:
  bool model_b_;
};
