// The far ends of a simulated instrument's serial ports, served from inside the program that
// loads this library: its instrument board and, on a wavelength-tuning instrument, its wave
// monitor, each on a pseudo terminal of its own, answering in real time from a thread. The
// program names the library in its initialisation file ("SerialDeviceLibrary" in [Instrument])
// and calls SerialDevicesStart once, before any port is opened, with its configuration folder
// and a function that points a COM number at a device path.
//
// The folder's files, written by tools/make_scenario.py: "sim_board.ini" (the board and its
// port), "sim_wave_monitor.ini" (the monitor and its port) and "sim_cavity.ini" (the cavity the
// tuning laser lights in the camera's world, read again at every ramp start, so that a part taken
// out of the cavity, "part = 0", is seen at the next scan). The monitor joins the world of the
// simulated camera library the program loaded when it first starts a ramp, and plays the ramp the
// program asked for ("RR=").
//
// On the flatness gauge the board's PIFOC scans the camera's focus, and "sim_gauge_part.ini"
// takes the gauge's part out ("part = 0", for a zero gage) or puts it back ("part = 1"), and
// interrupts the DMIs' beam or loses the camera's frames.
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "sim/sim_board.h"
#include "sim/sim_ftpsi_stack.h"
#include "sim/sim_wave_monitor.h"
#include "sim/sim_world.h"

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The cavity under the tuning laser, as a scenario describes it.
struct Cavity {
  int width = 640, height = 480;
  int surfaces = 2;               // 2: reference and test; 4: reference, a plate's two faces, return flat
  double gap = 0.05;              // metres from the reference to the next surface
  double return_gap = 0.05;       // from the plate's back to the return flat (4 surfaces)
  double thickness = 0;           // the plate's (4 surfaces)
  double index = 1.5, group_index = 0;  // group index 0: the phase index
  double inhomogeneity = 0;       // the index's change at the field's edge (n + dn rho^2)
  double sphere[4] = {};          // each surface's sag at the field's corner, metres
  double tilt_x[4] = {}, tilt_y[4] = {};  // each surface's tilt, metres a pixel
  double reflectivity = 0.2;
  int plate_margin = 0;           // pixels beside the plate where only the reference and return flat reflect
  bool part = true;               // the plate in the cavity
};

bool read_cavity(const std::string& path, Cavity* c) {
  std::ifstream in(path);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '[' || eq == std::string::npos) continue;
    auto trim = [](std::string t) {
      const size_t a = t.find_first_not_of(" \t"), b = t.find_last_not_of(" \t\r");
      return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
    };
    const std::string key = trim(line.substr(0, eq));
    const double v = std::atof(trim(line.substr(eq + 1)).c_str());
    static const char* const names[4] = {"reference", "test", "back", "flat"};
    bool surface = false;
    for (int j = 0; j < 4; ++j) {
      const std::string n = names[j];
      if (key == n + "_sphere") c->sphere[j] = v, surface = true;
      if (key == n + "_tilt_x") c->tilt_x[j] = v, surface = true;
      if (key == n + "_tilt_y") c->tilt_y[j] = v, surface = true;
    }
    if (surface) continue;
    if (key == "width") c->width = int(v);
    else if (key == "height") c->height = int(v);
    else if (key == "surfaces") c->surfaces = int(v) == 4 ? 4 : 2;
    else if (key == "gap") c->gap = v;
    else if (key == "return_gap") c->return_gap = v;
    else if (key == "thickness") c->thickness = v;
    else if (key == "index") c->index = v;
    else if (key == "group_index") c->group_index = v;
    else if (key == "inhomogeneity") c->inhomogeneity = v;
    else if (key == "reflectivity") c->reflectivity = v;
    else if (key == "plate_margin") c->plate_margin = int(v);
    else if (key == "part") c->part = v != 0;
    else std::fprintf(stderr, "sim_cavity.ini: unknown key %s\n", key.c_str());
  }
  return c->width > 0 && c->height > 0 && c->width * c->height <= (1 << 22);
}

// The scene of the cavity: with four surfaces the second is the plate's front ("test") and the
// third its back; taken out, only the reference and the return flat are left, as far apart.
SimFtpsiScene scene_of(const Cavity& c, double lambda) {
  SimFtpsiScene s;
  s.width = c.width, s.height = c.height;
  s.lambda = lambda;
  for (double& r : s.r) r = c.reflectivity;
  const double corner = 0.25 * (double(c.width) * c.width + double(c.height) * c.height);
  auto shape = [&](int to, int from) {
    s.h[to][1] = c.tilt_x[from], s.h[to][2] = c.tilt_y[from], s.h[to][3] = c.sphere[from] / corner;
  };
  if (c.surfaces == 2) {
    s.n_surfaces = 2;
    s.gap[0] = c.gap;
    shape(0, 0), shape(1, 1);
  } else if (c.part) {
    s.n_surfaces = 4;
    s.gap[0] = c.gap, s.gap[1] = c.thickness, s.gap[2] = c.return_gap;
    s.index_n = c.index, s.group_n = c.group_index > 0 ? c.group_index : c.index;
    s.dn = c.inhomogeneity;
    for (int j = 0; j < 4; ++j) shape(j, j);
    if (c.plate_margin > 0)
      s.plate = {int16_t(c.plate_margin), 0, int16_t(c.width - 2 * c.plate_margin), int16_t(c.height)};
  } else {
    s.n_surfaces = 2;
    s.gap[0] = c.gap + c.thickness + c.return_gap;
    shape(0, 0), shape(1, 3);
  }
  return s;
}

// The monitor of the bench: it joins the camera's world at its first ramp and lights the cavity
// the scenario describes before each ramp it starts.
class BenchMonitor : public SimWaveMonitor {
 public:
  std::string cavityFile;
  SimBoardPort* port = nullptr;  // the port it is served on
  void handle(const std::vector<uint8_t>& frame, std::vector<uint8_t>* out) override {
    const std::string head(frame.begin(), frame.begin() + std::ptrdiff_t(std::min<size_t>(3, frame.size())));
    if (head == "RS=" || head == "QR=") light();
    SimWaveMonitor::handle(frame, out);
  }

 private:
  void light() {
    if (!tuned) {
      SimWorld* w = nullptr;
      SimClock* c = nullptr;
      if (!sim_join_camera_world(&w, &c)) return;
      world = tuned = w;
      std::lock_guard<SimWorldGuard> hold(w->guard);
      w->frames_in_real_time = true;
      // The grab asks for the ramp's status between frames and counts the frames until the answer:
      // the monitor answers within the frames' time, not whenever its thread gets to run.
      if (port) {
        w->frame_wait = [](void* device, std::chrono::steady_clock::time_point due) {
          static_cast<SimBoardPort*>(device)->serve_until(due);
        };
        w->frame_wait_device = port;
      }
    }
    Cavity c;
    if (!read_cavity(cavityFile, &c)) return;
    double lambda = 0;
    {
      std::lock_guard<SimWorldGuard> hold(tuned->guard);
      lambda = tuned->wavelength;
    }
    sim_ftpsi_light(*tuned, scene_of(c, lambda), c.surfaces == 4 && c.part && c.plate_margin > 0);
  }
};

// The instrument board: it joins the camera's world and clock at the first frame it is sent once
// the program has loaded the simulated camera library, so that its PIFOC scans the focus the
// camera sees (the flatness gauge's). The gauge's part is taken out of the gauge or put back by
// "part = 0" or "part = 1" in "sim_gauge_part.ini" of the folder, read again whenever it changes;
// "dmi = 0" there interrupts the DMIs' laser beam (the board reports a measurement error) until
// "dmi = 1"; "lost_frames = N" makes the camera lose a frame of each of its next N grabs (0: none).
// (Its "stuck" is the simulated motion library's: that library reads it at every move.)
class BenchBoard : public SimBoard {
 public:
  explicit BenchBoard(std::string part) : SimBoard(0), partFile(std::move(part)) {}
  void handle(const std::vector<uint8_t>& frame, std::vector<uint8_t>* out) override {
    if (!world) {
      SimWorld* w = nullptr;
      SimClock* c = nullptr;
      if (sim_join_camera_world(&w, &c)) world = w, clock = c;
    }
    if (world) place_part();
    SimBoard::handle(frame, out);
    received.clear();  // nobody reads them back in a program run
  }

 private:
  static constexpr int kLostFrame = 10;
  std::string partFile;
  int64_t partStamp = -1;
  void place_part() {
    struct stat st {};
    if (stat(partFile.c_str(), &st) != 0) return;
    const int64_t stamp = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (stamp == partStamp) return;
    partStamp = stamp;
    std::ifstream in(partFile);
    for (std::string line; std::getline(in, line);) {
      int value = 0;
      if (std::sscanf(line.c_str(), " dmi = %d", &value) == 1) {
        state.qdx_measerr = value ? 0 : 1;
        continue;
      }
      if (std::sscanf(line.c_str(), " lost_frames = %d", &value) == 1) {
        // A frame early in the scan lost by each of the next grabs: as many as the program's
        // tries of one scan make it give the scan up.
        (void)sim_camera_knob("lost_repeats", std::max(value, 1));
        (void)sim_camera_knob("lost_frame", value > 0 ? kLostFrame : -1);
        continue;
      }
      if (std::sscanf(line.c_str(), " part = %d", &value) != 1) continue;
      std::lock_guard<SimWorldGuard> hold(world->guard);
      if (world->gauge_part.on) world->gauge_part.part_in = value != 0;
    }
  }
};

struct Bench {
  std::unique_ptr<SimBoard> board;
  std::unique_ptr<BenchMonitor> monitor;
  std::unique_ptr<SimBoardPort> boardPort, monitorPort;
};

Bench& bench() {
  static Bench b;
  return b;
}

int com_number(const std::string& port) {
  if (port.size() < 4 || port.compare(0, 3, "COM") != 0) return 0;
  const int n = std::atoi(port.c_str() + 3);
  return n >= 1 && n <= 9 ? n : 0;
}

}  // namespace

// Starts the devices the folder's files describe and points their ports at them; answers how
// many were started (0: none described, -1: a file not understood or a terminal not opened).
SIM_EXPORT int SerialDevicesStart(const char* dir, void (*port)(int number, const char* path)) {
  static std::mutex once;
  std::lock_guard<std::mutex> hold(once);
  Bench& b = bench();
  if (b.boardPort || b.monitorPort || !dir || !port) return -1;
  const std::string folder = dir;
  int started = 0;
  std::string name;
  if (std::ifstream(folder + "/sim_board.ini")) {
    b.board = std::make_unique<BenchBoard>(folder + "/sim_gauge_part.ini");
    if (!sim_board_settings((folder + "/sim_board.ini").c_str(), b.board.get(), &name) || !com_number(name)) return -1;
    b.boardPort = std::make_unique<SimBoardPort>(b.board.get(), nullptr);
    if (!b.boardPort->ok()) return -1;
    port(com_number(name), b.boardPort->slave_path().c_str());
    ++started;
  }
  if (std::ifstream(folder + "/sim_wave_monitor.ini")) {
    b.monitor = std::make_unique<BenchMonitor>();
    b.monitor->follow_request = true;
    b.monitor->cavityFile = folder + "/sim_cavity.ini";
    name.clear();
    if (!sim_wave_monitor_settings((folder + "/sim_wave_monitor.ini").c_str(), b.monitor.get(), &name) ||
        !com_number(name))
      return -1;
    b.monitorPort = std::make_unique<SimBoardPort>(b.monitor.get(), nullptr);
    if (!b.monitorPort->ok()) return -1;
    b.monitor->port = b.monitorPort.get();
    port(com_number(name), b.monitorPort->slave_path().c_str());
    ++started;
  }
  return started;
}
