// A private X server for tests (Xvfb on a display number it picks itself, no TCP), programs run
// on it, and its window dumps read back as pixels. Every wait has a generous limit so that a
// loaded machine only makes a test slower.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace xvfb {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(30);

// The full path of a program on $PATH, or empty.
inline std::string find_program(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t at = 0;
  while (at <= dirs.size()) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string f = dirs.substr(at, end - at) + "/" + name;
    if (access(f.c_str(), X_OK) == 0) return f;
    at = end + 1;
  }
  return "";
}

// Runs a program on the display and waits for it; its exit status (-1 when it could not run).
// With output set, its standard output is collected there.
inline int run_on(const std::string& display, const std::vector<std::string>& args, std::string* output = nullptr) {
  if (args.empty()) return -1;
  // Everything the child needs is made before it starts.
  const std::string program = args[0].find('/') == std::string::npos ? find_program(args[0].c_str()) : args[0];
  if (program.empty()) return -1;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "OMP_THREAD_LIMIT=", 17) != 0)
      environment.emplace_back(*e);
  environment.push_back("DISPLAY=" + display);
  // One thread for the helpers that parallelise with OpenMP (the OCR program): its threads spin
  // while they wait, and on a busy machine one reading then takes a minute and a half, not a second.
  environment.push_back("OMP_THREAD_LIMIT=1");
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  int fds[2] = {-1, -1};
  if (output && pipe(fds) != 0) return -1;
  // Spawned rather than forked: a fork copies the page tables of the whole test process (a
  // sanitizer's shadow memory among them) only for the child to drop them at once in its exec,
  // and the tests take screenshots by the hundred.
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (output) {
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    if (fds[1] != 1) posix_spawn_file_actions_addclose(&fa, fds[1]);
  } else {
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_RDWR, 0);
  }
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDWR, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  if (spawned != 0) {
    if (output) close(fds[0]), close(fds[1]);
    return -1;
  }
  if (output) {
    close(fds[1]);
    output->clear();
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) output->append(buf, size_t(n));
    close(fds[0]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The server process; stopped when the object goes.
class Server {
 public:
  Server() = default;
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  ~Server() { stop(); }

  static bool available() { return !find_program("Xvfb").empty(); }

  // Starts the server with one screen of the given size; false when it did not come up.
  bool start(const char* screen = "1280x1024x24") {
    std::string xvfb = find_program("Xvfb");
    if (xvfb.empty()) return false;
    int fds[2];
    if (pipe(fds) != 0) return false;
    const std::string fd = std::to_string(fds[1]);
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    auto until = Clock::now() + kPatience;
    pollfd p{fds[0], POLLIN, 0};
    while (Clock::now() < until && number.find('\n') == std::string::npos) {
      if (poll(&p, 1, 200) <= 0) continue;
      char buf[16];
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, size_t(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) return false;
    display_ = ":" + number.substr(0, number.find('\n'));
    return true;
  }
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    display_.clear();
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A ZPixmap window dump: the header's 25 big-endian words, the name, the colours, the pixels.
struct Xwd {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
  uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  // The brightest pixel within r of (x, y) (a glyph's stroke, not its smoothed edge); black when
  // all of them are.
  uint32_t brightest(int x, int y, int r) const {
    uint32_t best = 0;
    int bright = 0;
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        const uint32_t c = at(x + dx, y + dy) & 0xFFFFFF;
        const int b = int((c >> 16) & 255) + int((c >> 8) & 255) + int(c & 255);
        if (b > bright) best = c, bright = b;
      }
    return best;
  }
};
inline bool read_xwd(const std::string& file, Xwd* out) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return false;
  std::vector<uint8_t> b(size_t(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(b.data()), std::streamsize(b.size()));
  if (b.size() < 100) return false;
  auto word = [&b](size_t i) {
    return uint32_t(b[i * 4]) << 24 | uint32_t(b[i * 4 + 1]) << 16 | uint32_t(b[i * 4 + 2]) << 8 | b[i * 4 + 3];
  };
  uint32_t header = word(0), format = word(2), width = word(4), height = word(5), order = word(7), bpp = word(11),
           line = word(12), red = word(14), green = word(15), blue = word(16), ncolors = word(19);
  // Pixels of 32 bits, or of 24 packed bits (as some servers dump their root window).
  if (format != 2 || (bpp != 32 && bpp != 24) || red != 0xFF0000 || green != 0xFF00 || blue != 0xFF ||
      width > 4096 || height > 4096)
    return false;
  const uint32_t bytes = bpp / 8;
  size_t at = size_t(header) + size_t(ncolors) * 12;
  if (line < width * bytes || b.size() < at + size_t(line) * height) return false;
  out->width = int32_t(width);
  out->height = int32_t(height);
  out->pixels.resize(size_t(width) * height);
  // Through plain pointers, the choices made once a row: test code is built unoptimised, and a
  // screen is a million pixels read many times over in a test's waits.
  uint32_t* to = out->pixels.data();
  const uint8_t* rows = b.data() + at;
  // The low three bytes in memory order 0 (LSB first), the high ones in order 1; the pixel's
  // fourth byte is dropped.
  const size_t skip = bytes == 4 && order != 0 ? 1 : 0;
  const bool whole = bytes == 4 && order == 0 && std::endian::native == std::endian::little;
  for (uint32_t y = 0; y < height; ++y, to += width) {
    const uint8_t* p = rows + size_t(y) * line + skip;
    uint32_t* const end = to + width;
    if (whole) {
      // Each pixel is its word as this machine reads it, less the fourth byte.
      std::memcpy(to, p, size_t(width) * 4);
      for (uint32_t* q = to; q != end; ++q) *q &= 0xFFFFFFu;
    } else if (order == 0) {
      for (uint32_t* q = to; q != end; ++q, p += bytes) *q = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    } else {
      for (uint32_t* q = to; q != end; ++q, p += bytes) *q = uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
    }
  }
  return true;
}

// Dumps a window (its X id) into file and reads it back.
inline bool screenshot(const std::string& display, unsigned long id, const std::string& file, Xwd* out) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", id);
  return run_on(display, {"xwd", "-silent", "-id", text, "-out", file}) == 0 && read_xwd(file, out);
}

// Dumps a window into file until check(shot, last) finds no mismatch or patience runs out (the
// server may lag behind what was drawn); last is true on the final try, for reporting. flush runs
// before each dump. Answers the last count of mismatches, -1 when no dump was had.
template <class Flush, class Check>
int mismatches_until_shown(const std::string& display, unsigned long id, const std::string& file, Flush flush,
                           Check check) {
  int bad = -1;
  const auto until = Clock::now() + kPatience;
  while (bad != 0 && Clock::now() < until) {
    flush();
    Xwd shot;
    if (!screenshot(display, id, file, &shot)) continue;
    const bool last = Clock::now() + std::chrono::seconds(1) >= until;
    bad = check(shot, last);
    if (bad) usleep(50000);
  }
  return bad;
}

// Ends the test program with a message when it is not disarmed within the patience of the X
// tests: a modal wait that never got the input a test sent would otherwise wait for ever.
class Watchdog {
 public:
  explicit Watchdog(const char* what)
      : thread_([this, what] {
          const auto until = Clock::now() + kPatience;
          while (!done_ && Clock::now() < until) usleep(20000);
          if (!done_) {
            std::fprintf(stderr, "%s\n", what);
            std::_Exit(1);
          }
        }) {}
  ~Watchdog() { disarm(); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  void disarm() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace xvfb
