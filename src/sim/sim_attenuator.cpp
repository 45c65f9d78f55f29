/*
 * Plays a serial light attenuator: the byte stream is cut into commands, each one is logged, and a
 * text reply in the style of the chosen model is written. The public flags and replacement lines
 * bend that reply.
 */
#include "sim/sim_attenuator.h"

#include <cstdlib>

size_t SimAttenuator::frame_size(const uint8_t* d, size_t n) const {
  if (n == 0) return 0;
  // The homing commands and the lone carriage return come without anything after them.
  if (d[0] == 'F' || d[0] == 'H' || d[0] == '\r') return 1;
  // For "S5\r\n" the first frame is "S5\r"; the "\n" left over becomes a frame of its own, which
  // is logged but gets no answer.
  for (size_t i = 0; i < n; ++i)
    if (d[i] == '\n' || d[i] == '\r') return i + 1;
  return 0;
}

void SimAttenuator::handle(const std::vector<uint8_t>& frame, std::vector<uint8_t>* out) {
  std::string c(frame.begin(), frame.end());
  commands.push_back(c);
  if (silent) return;
  while (!c.empty() && (c.back() == '\n' || c.back() == '\r')) c.pop_back();
  if (c.empty()) return;  // the DD100MC_B's wake-up
  if (c[0] == 'S') level = std::atoi(c.c_str() + 1);
  std::string second = "Pos: " + std::to_string(c[0] == 'S' ? level : 0);
  if (model_b_ && c[0] == 'H') second = home_line.empty() ? "Done" : home_line;
  if (c[0] == 'F' && refuse_find) second = "Error";
  if (c[0] == 'S' && refuse_set) second = "Busy";
  // Tested last, so it overrides the refusals above as well.
  if (!second_line.empty()) second = second_line;
  const std::string first = first_line.empty() ? c : first_line;
  // A refusal comes without the prompt line.
  const bool refused = second.find(':') == std::string::npos;
  const std::string reply = model_b_ ? first + "\r\n\r\n" + second + "\r\n"
                                     : first + "\r\n" + second + (refused ? "\r\n" : "\r\n>\r\n");
  out->insert(out->end(), reply.begin(), reply.end());
}
