// A simulated instrument board on a pseudo terminal, for running the program (or a script) against
// it by hand: reads the board's settings written by tools/make_scenario.py, prints the terminal's
// path (the slave, which the configuration's COM map points at) and serves until stdin closes.
// Settings naming an attenuator's model ("model=dd100mc" or "dd100mc_b", sim_attenuator.ini)
// serve that light-level attenuator instead; settings naming a Nova stage controller
// ("controller=nova", sim_nova.ini) serve that controller, in real time, with the firmware
// revision, the stored configuration's name and version, and the number of axes they give.
//   sim_board <dir>/sim_board.ini
//   sim_board <dir>/sim_attenuator.ini
//   sim_board <dir>/sim_nova.ini
//   sim_board <dir>/sim_wave_monitor.ini   (a wave-monitor board, sim/sim_wave_monitor.h)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "sim/sim_attenuator.h"
#include "sim/sim_board.h"
#include "sim/sim_nova.h"
#include "sim/sim_wave_monitor.h"

namespace {

// The attenuator's settings: its model and the port name the configuration uses; false when
// the file names no model.
bool attenuator_settings(const char* path, bool* model_b, std::string* port) {
  std::ifstream in(path);
  bool named = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("model=", 0) == 0) named = true, *model_b = line.substr(6) == "dd100mc_b";
    if (line.rfind("port=", 0) == 0) *port = line.substr(5);
  }
  return named;
}

// The Nova controller's settings into a controller; false when the file names no Nova controller
// or a value is not understood.
bool nova_settings(const char* path, SimNova* nova, std::string* port) {
  std::ifstream in(path);
  bool named = false, good = true;
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == ';' || line[0] == '#' || eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "controller") named = value == "nova";
    else if (key == "port") *port = value;
    else if (key == "name") nova->config_name = value;
    else if (key == "firmware") good &= std::sscanf(value.c_str(), "%hu.%hu", &nova->rev_major, &nova->rev_minor) == 2;
    else if (key == "version")
      good &= std::sscanf(value.c_str(), "%hu %hu", &nova->config_major, &nova->config_minor) == 2;
    else if (key == "axes") {
      const int n = std::atoi(value.c_str());
      good &= n >= 1 && n <= 6;
      for (int i = 0; i < 6; ++i) nova->axis[i].present = i < n;
    }
  }
  return named && good;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sim_board SETTINGS\n");
    return 2;
  }
  std::unique_ptr<SimSerialDevice> device;
  std::string port;
  bool model_b = false;
  auto nova = std::make_unique<SimNova>();
  auto monitor = std::make_unique<SimWaveMonitor>();
  if (sim_wave_monitor_settings(argv[1], monitor.get(), &port)) {
    device = std::move(monitor);
  } else if (attenuator_settings(argv[1], &model_b, &port)) {
    device = std::make_unique<SimAttenuator>(model_b);
  } else if (nova_settings(argv[1], nova.get(), &port)) {
    device = std::move(nova);
  } else {
    auto board = std::make_unique<SimBoard>(1);
    if (!sim_board_settings(argv[1], board.get(), &port)) {
      std::fprintf(stderr, "sim_board: cannot read %s\n", argv[1]);
      return 1;
    }
    device = std::move(board);
  }
  SimBoardPort served(device.get(), nullptr);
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
