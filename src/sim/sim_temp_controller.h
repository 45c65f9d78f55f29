// The FTP gauge's temperature controller at the far end of its serial port: it acknowledges the
// selects addressed to it and answers the polls of its process value with a checked frame.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim_board.h"

class SimTempController : public SimSerialDevice {
 public:
  double pv = 23.5;          // degrees Celsius
  std::string pv_text;       // the value text sent instead of pv when not empty
  // Fault knobs, counting down as used.
  int nak = 0;               // selects refused
  int wrong_bcc = 0;         // poll answers with a damaged check character
  int eot = 0;               // polls answered with a lone EOT
  bool silent = false;       // answers nothing
  std::string answer_code;   // the parameter code of the poll answers instead of the one asked
  std::vector<std::string> selects;  // the messages selected, in order
  std::vector<std::vector<uint8_t>> frames;  // every frame received, whole
  int error_reports = 0;             // "EE" requests after a refusal

  size_t frame_size(const uint8_t* data, size_t n) const override;
  void handle(const std::vector<uint8_t>& frame, std::vector<uint8_t>* out) override;
  // The exclusive-or of the bytes.
  static uint8_t bcc(const uint8_t* bytes, size_t n);
};
