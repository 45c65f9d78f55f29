// A simulated instrument board on a pseudo terminal, for running the program (or a script) against
// it by hand: reads the board's settings written by tools/make_scenario.py, prints the terminal's
// path (the slave, which the configuration's COM map points at) and serves until stdin closes.
//   sim_board <dir>/sim_board.ini
#include <unistd.h>

#include <cstdio>
#include <string>

#include "sim/sim_board.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sim_board SETTINGS\n");
    return 2;
  }
  SimBoard board(1);
  std::string port;
  if (!sim_board_settings(argv[1], &board, &port)) {
    std::fprintf(stderr, "sim_board: cannot read %s\n", argv[1]);
    return 1;
  }
  SimBoardPort served(&board, nullptr);
  if (!served.ok()) {
    std::fprintf(stderr, "sim_board: no pseudo terminal\n");
    return 1;
  }
  std::printf("%s %s\n", port.c_str(), served.slave_path().c_str());
  std::fflush(stdout);
  char c;
  while (read(0, &c, 1) > 0) {
  }
  return 0;
}
