// A simulated serial position readout on a pseudo terminal, for running the program (or a
// script) against it by hand: reads the readout's settings written by tools/make_scenario.py,
// prints the port name and the terminal's path (the slave, which the configuration's COM map
// points at) and serves until stdin closes.
//   sim_readout <dir>/sim_posinstr.ini
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "sim/sim_pos_readout.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sim_readout SETTINGS\n");
    return 2;
  }
  SimWorld world;
  std::unique_ptr<SimLineDevice> device;
  std::string port;
  if (!sim_readout_settings(argv[1], &world, &device, &port)) {
    std::fprintf(stderr, "sim_readout: cannot read %s\n", argv[1]);
    return 1;
  }
  SimBoardPort served(device.get(), nullptr);
  if (!served.ok()) {
    std::fprintf(stderr, "sim_readout: no pseudo terminal\n");
    return 1;
  }
  std::printf("%s %s\n", port.c_str(), served.slave_path().c_str());
  std::fflush(stdout);
  char c;
  while (read(0, &c, 1) > 0) {
  }
  return 0;
}
