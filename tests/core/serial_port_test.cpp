#include "core/system/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "support/capture_printf.h"

namespace serial_port_test {

namespace {

// A pseudo terminal: the test plays the device on the master and the library opens the slave.
class Pty {
 public:
  Pty() {
    char name[256] = {};
    int slave = -1;
    if (openpty(&master_, &slave, name, nullptr, nullptr) == 0) {
      path_ = name;
      close(slave);
    }
  }
  ~Pty() {
    if (master_ >= 0) close(master_);
  }
  int master() const { return master_; }
  const std::string& path() const { return path_; }

 private:
  int master_ = -1;
  std::string path_;
};

// The slave's settings as the outside program stty reports them: the speed and the set of flags.
struct SttyView {
  int speed = 0;
  std::set<std::string> flags;
  std::string raw;
  bool has(const std::string& f) const { return flags.count(f) != 0; }
};

SttyView Stty(const std::string& path) {
  SttyView v;
  std::string cmd = "stty -F " + path + " -a 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return v;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) v.raw += buf;
  pclose(p);
  std::istringstream in(v.raw);
  std::string word;
  while (in >> word) {
    if (word == "speed") in >> v.speed;
    if (!word.empty() && word.back() == ';') word.pop_back();
    v.flags.insert(word);
  }
  return v;
}

TEST(SerialPort, SettingsStringsAsTheOutsideToolSeesThem) {
  Pty pty;
  ASSERT_FALSE(pty.path().empty());
  int32_t port = -1;
  ASSERT_EQ(sio_open(pty.path().c_str(), &port), 0);
  // A pseudo terminal always carries 8 data bits without parity: those two are checked in the
  // device's record; speed, stop bits, parity checking, odd parity and flow control by stty.
  struct Case {
    const char* text;  // null: no settings string
    int flow;
    int result;
    const char* log;
    int speed;
    std::vector<std::string> flags;  // flags stty must show; a leading '-' is the flag cleared
    int byte_size, parity, stop_bits;  // the record's ByteSize, Parity, StopBits
  };
  const Case cases[] = {
      {nullptr, 1, 0, "", 9600, {"-cstopb", "-inpck", "ixon", "ixoff", "-crtscts"}, 8, 0, 0},
      {"w", 1, 0, "Com Settings Parameter: w is ignored.\n", 9600, {"-cstopb", "-inpck"}, 8, 0, 0},
      {"19200,7,2,2", 1, 0, "", 19200, {"-parodd", "inpck", "cstopb"}, 7, 2, 2},
      {"9600,8,1,1", 1, 0, "", 9600, {"parodd", "inpck", "-cstopb"}, 8, 1, 0},
      {"9600,8,0,1.5", 1, 0, "", 9600, {"-inpck", "cstopb"}, 8, 0, 1},
      // Without flow control the line uses CTS and no XON/XOFF.
      {"38400,5,0,1", 0, 0, "", 38400, {"-ixon", "-ixoff", "crtscts"}, 5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    CapturePrintf log;
    EXPECT_EQ(sio_init(port, c.text, c.flow), c.result);
    EXPECT_EQ(log.text(), c.log);
    SttyView v = Stty(pty.path());
    EXPECT_EQ(v.speed, c.speed) << v.raw;
    for (const std::string& f : c.flags) EXPECT_TRUE(v.has(f)) << f << " in " << v.raw;
    sioState s{};
    ASSERT_EQ(sio_get_state(port, &s), 0);
    EXPECT_EQ(s.ByteSize, c.byte_size);
    EXPECT_EQ(s.Parity, c.parity);
    EXPECT_EQ(s.StopBits, c.stop_bits);
    EXPECT_EQ(s.XonChar, 17);
    EXPECT_EQ(s.XoffChar, 19);
    EXPECT_EQ(s.XoffLim, 3996);
    EXPECT_EQ(s.fOutxCtsFlow, c.flow ? 0 : 1);
    EXPECT_EQ(s.fAbortOnError, c.flow ? 0 : 1);
    EXPECT_EQ(s.XonLim, 100);
    EXPECT_EQ(s.fDtrControl, 1) << "DTR raised while open";
    EXPECT_EQ(s.fRtsControl, 2) << "RTS by handshake";
    EXPECT_EQ(s.fBinary, 1);
    sioTimeouts t{};
    ASSERT_EQ(sio_get_timeouts(port, &t), 0);
    EXPECT_EQ(std::vector<uint32_t>({t.ReadIntervalTimeout, t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant,
                                     t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant}),
              std::vector<uint32_t>({100, 0, 2000, 0, 1000}));
  }
  sioState before_state{};
  ASSERT_EQ(sio_get_state(port, &before_state), 0);
  // Refused strings leave the device as it was (from the last row).
  const std::string before = Stty(pty.path()).raw;
  struct Bad {
    const char* text;
    int result;
    bool logged;
  };
  const Bad bad[] = {{"9600", ERR_INVALID_PARAM, true},         {"14400,8,0,1", ERR_INVALID_PARAM, true},
                     {"9600,9,0,1", ERR_INVALID_PARAM, true},   {"9600,8,3,1", ERR_INVALID_PARAM, true},
                     {"9600,8,0", ERR_INVALID_PARAM, true},     {"9600,8,N,1", ERR_PARAM_OUT_OF_RANGE, false},
                     {"9600,8,0,3", ERR_PARAM_OUT_OF_RANGE, true}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.text);
    CapturePrintf log;
    EXPECT_EQ(sio_configure(port, b.text), b.result);
    EXPECT_EQ(log.text(), b.logged ? "Com Settings Parameter: " + std::string(b.text) + " is Invalid.\n" : "");
    EXPECT_EQ(Stty(pty.path()).raw, before);
    sioState now{};
    ASSERT_EQ(sio_get_state(port, &now), 0);
    EXPECT_EQ(now.ByteSize, before_state.ByteSize);
  }
  // Single setters keep what the others set.
  ASSERT_EQ(sio_set_baud(port, 115200), 0);
  ASSERT_EQ(sio_set_parity(port, 2), 0);
  ASSERT_EQ(sio_set_data_bits(port, 6), 0);
  ASSERT_EQ(sio_enable_xon_xoff(port), 0);
  SttyView v = Stty(pty.path());
  EXPECT_EQ(v.speed, 115200);
  for (const char* f : {"-parodd", "inpck", "ixon", "ixoff", "crtscts"})
    EXPECT_TRUE(v.has(f)) << f << " in " << v.raw;
  sioState s{};
  ASSERT_EQ(sio_get_state(port, &s), 0);
  EXPECT_EQ(s.ByteSize, 6);
  EXPECT_EQ(s.Parity, 2);
  ASSERT_EQ(sio_set_xon_xoff(port), 0);
  v = Stty(pty.path());
  EXPECT_TRUE(v.has("-ixon") && v.has("-ixoff") && v.has("crtscts")) << v.raw;
  EXPECT_EQ(sio_set_baud(port, 14400), ERR_CANT_SET_SERIAL);

  // The read time-out in whole seconds; sio_init puts back its 2 s.
  int32_t seconds = -1;
  ASSERT_EQ(sio_set_timeout(port, 3), 0);
  ASSERT_EQ(sio_get_timeout(port, &seconds), 0);
  EXPECT_EQ(seconds, 3);
  ASSERT_EQ(sio_configure(port, nullptr), 0);
  ASSERT_EQ(sio_get_timeout(port, &seconds), 0);
  EXPECT_EQ(seconds, 2);

  ASSERT_EQ(sio_close(&port), 0);
  EXPECT_EQ(port, -1);
  // A closed handle: the error-number functions answer 396, the transfer functions 1.
  EXPECT_EQ(sio_close(&port), ERR_SERIAL_NOT_OPEN);
  EXPECT_EQ(sio_configure(port, nullptr), ERR_SERIAL_NOT_OPEN);
  EXPECT_EQ(sio_set_baud(port, 9600), ERR_SERIAL_NOT_OPEN);
  EXPECT_EQ(sio_get_timeout(port, &seconds), ERR_SERIAL_NOT_OPEN);
  EXPECT_EQ(seconds, 0);
  int32_t n = 5;
  EXPECT_EQ(sio_bytes_available(port, &n), 1);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(sio_clear_buffer(port), 1);
  EXPECT_EQ(sio_open("/nonexistent/tty", &port), ERR_CANT_OPEN_SERIAL);
  EXPECT_EQ(port, -1);
  EXPECT_STREQ(sio_open_failure(), "Cannot open serial port /nonexistent/tty: No such file or directory");
}

// Every field at the edges of what it accepts: each baud rate of the table and its neighbours,
// data bits 5 to 8, parity 0 to 2 given as a digit, stop bits 1, 1.5 and 2; the six file-open
// modes are the defaults with the line that says so.
TEST(SerialPort, SettingsFieldsAtTheirEdges) {
  Pty pty;
  int32_t port = -1;
  ASSERT_EQ(sio_open(pty.path().c_str(), &port), 0);
  for (int baud : {150, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}) {
    const std::string text = std::to_string(baud) + ",8,0,1";
    EXPECT_EQ(sio_configure(port, text.c_str()), 0) << text;
    sioState s{};
    ASSERT_EQ(sio_get_state(port, &s), 0);
    EXPECT_EQ(s.BaudRate, baud);
    EXPECT_EQ(s.XonLim, 100);
  }
  struct Case {
    const char* text;
    int result;
  } cases[] = {
      {"149,8,0,1", ERR_INVALID_PARAM},    {"151,8,0,1", ERR_INVALID_PARAM},
      {"115201,8,0,1", ERR_INVALID_PARAM}, {"230400,8,0,1", ERR_INVALID_PARAM},
      {"0,8,0,1", ERR_INVALID_PARAM},      {"9600,4,0,1", ERR_INVALID_PARAM},
      {"9600,5,0,1", 0},                   {"9600,8,0,1", 0},
      {"9600,8,2,1", 0},                   {"9600,8,-1,1", ERR_PARAM_OUT_OF_RANGE},
      {"9600,8,0,2", 0},                   {"9600,8,0,0", ERR_PARAM_OUT_OF_RANGE},
      {"9600,8,0,2.5", ERR_PARAM_OUT_OF_RANGE}, {"9600,8,0,1.4", ERR_PARAM_OUT_OF_RANGE},
      {"9600,8,0,1.6", ERR_PARAM_OUT_OF_RANGE}, {"9600,8,0,", ERR_PARAM_OUT_OF_RANGE},
  };
  for (const Case& c : cases) {
    CapturePrintf quiet;
    EXPECT_EQ(sio_configure(port, c.text), c.result) << c.text;
  }
  for (const char* mode : {"r", "r+", "w", "w+", "a", "a+"}) {
    ASSERT_EQ(sio_configure(port, "19200,7,2,2"), 0);
    CapturePrintf log;
    EXPECT_EQ(sio_configure(port, mode), 0) << mode;
    EXPECT_EQ(log.text(), "Com Settings Parameter: " + std::string(mode) + " is ignored.\n");
    sioState s{};
    ASSERT_EQ(sio_get_state(port, &s), 0);
    EXPECT_EQ(s.BaudRate, 9600);
    EXPECT_EQ(s.ByteSize, 8);
    EXPECT_EQ(s.Parity, 0);
    EXPECT_EQ(s.StopBits, 0);
  }
  // Other short strings are no modes: a settings string they do not make.
  for (const char* text : {"rw", "x", "a++"}) {
    CapturePrintf quiet;
    EXPECT_EQ(sio_configure(port, text), ERR_INVALID_PARAM) << text;
  }
  ASSERT_EQ(sio_close(&port), 0);
}

// A port that cannot be opened is named with its device and the system's reason.
TEST(SerialPort, AnOpenThatFailsSaysWhichPortAndWhy) {
  Pty pty;
  int32_t port = -1, second = -1;
  sio_set_device(4, "/nonexistent/tty4");
  EXPECT_EQ(sio_open("COM4", &second), ERR_CANT_OPEN_SERIAL);
  EXPECT_STREQ(sio_open_failure(), "Cannot open serial port COM4 (/nonexistent/tty4): No such file or directory");
  sio_set_device(4, pty.path().c_str());
  ASSERT_EQ(sio_open("COM4", &port), 0);
  EXPECT_STREQ(sio_open_failure(), "");
  EXPECT_EQ(sio_open("COM4", &second), ERR_CANT_OPEN_SERIAL);
  EXPECT_EQ(std::string(sio_open_failure()), "Cannot open serial port COM4 (" + pty.path() + "): another program has it open");
  EXPECT_EQ(sio_open("LPT1", &second), ERR_CANT_OPEN_SERIAL);
  EXPECT_STREQ(sio_open_failure(), "Cannot open serial port \"LPT1\": it names no port COM1 to COM9");
  sio_clear_open_failure();
  EXPECT_STREQ(sio_open_failure(), "");
  EXPECT_EQ(sio_close(&port), 0);
  sio_set_device(4, nullptr);
}

TEST(SerialPort, TransfersTimeOutsAndDraining) {
  Pty pty;
  int32_t port = -1;
  ASSERT_EQ(sio_open(pty.path().c_str(), &port), 0);
  ASSERT_EQ(sio_configure(port, "38400,8,0,1"), 0);
  // Only one program holds a port.
  int32_t second = -1;
  EXPECT_EQ(sio_open(pty.path().c_str(), &second), ERR_CANT_OPEN_SERIAL);

  const unsigned char out[] = {0, 17, 19, 0x80, 0xFF};
  size_t n = 0;
  ASSERT_EQ(sio_configure(port, "38400,8,0,1"), 0);
  ASSERT_EQ(sio_set_xon_xoff(port), 0);  // 17 and 19 are data now
  EXPECT_EQ(sio_send_data(port, out, sizeof out, &n), 0);
  EXPECT_EQ(n, sizeof out);
  unsigned char far[16];
  ASSERT_EQ(read(pty.master(), far, sizeof far), ssize_t(sizeof out));
  EXPECT_EQ(0, memcmp(far, out, sizeof out));

  // Seven of ten bytes: 1 with the seven, after the 100 ms between bytes (not the 2 s in all).
  ASSERT_EQ(write(pty.master(), "1234567", 7), 7);
  int32_t avail = 0;
  for (int i = 0; i < 200 && avail < 7; ++i) {
    ASSERT_EQ(sio_bytes_available(port, &avail), 0);
    if (avail < 7) usleep(5000);
  }
  EXPECT_EQ(avail, 7);
  char in[10];
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(sio_read_data(port, in, 10, &n), 1);
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(n, 7u);
  EXPECT_EQ(std::string(in, 7), "1234567");
  EXPECT_GE(waited, 0.09);
  EXPECT_LT(waited, 1.5);
  // Nothing at all: the whole read time-out, set to 1 s here.
  ASSERT_EQ(sio_set_timeout(port, 1), 0);
  t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(sio_read_data(port, in, 1, &n), 1);
  waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(n, 0u);
  EXPECT_GE(waited, 0.95);

  // A line that keeps sending is drained until it has been quiet for 100 ms. The talker notes when
  // each byte went out: on a busy machine its pauses can pass 100 ms, and then the drain rightly
  // ends early and the bytes after it stay unread.
  std::vector<std::chrono::steady_clock::time_point> sent;
  std::atomic<bool> talking{false};
  std::thread talker([&] {
    for (int i = 0; i < 15; ++i) {
      (void)!write(pty.master(), "x", 1);
      sent.push_back(std::chrono::steady_clock::now());
      talking = true;
      usleep(20000);
    }
  });
  // The drain begins once the line is talking, its bytes still to come.
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       !talking && std::chrono::steady_clock::now() < until;)
    usleep(1000);
  t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(sio_clear_buffer(port), 0);
  const auto drained = std::chrono::steady_clock::now();
  talker.join();
  int32_t later = 0;
  double quiet = 1e9;
  for (auto at : sent) {
    if (at > drained)
      ++later;
    else
      quiet = std::min(quiet, std::chrono::duration<double>(drained - at).count());
  }
  EXPECT_GE(quiet, 0.09) << "the drain ended while bytes kept coming";
  if (later == 0) { EXPECT_GE(std::chrono::duration<double>(drained - t0).count(), 0.25 + 0.1); }
  ASSERT_EQ(sio_bytes_available(port, &avail), 0);
  EXPECT_EQ(avail, later);
  int32_t seconds = 0;
  ASSERT_EQ(sio_get_timeout(port, &seconds), 0);
  EXPECT_EQ(seconds, 1);
  ASSERT_EQ(sio_close(&port), 0);
}

}  // namespace

// The program points its COM names at devices from the initialisation file: a named port opens the
// device the file gives, a value that is no absolute path leaves its port alone and says so.
TEST(SerialPort, ComNamesFollowTheInitialisationFile) {
  Pty pty;
  ASSERT_FALSE(pty.path().empty());
  char dir[] = "/tmp/ts_serial_map_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string ini = std::string(dir) + "/Tessaray.ini";
  FILE* f = fopen(ini.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fprintf(f, "[Instrument]\nCOM1=/dev/null\n\n[SerialPorts]\nCOM2 = %s\nCOM3=pts/7\n", pty.path().c_str());
  fclose(f);

  CapturePrintf log;
  EXPECT_EQ(sio_read_device_map(ini.c_str()), 1);
  EXPECT_NE(log.text().find("Serial port COM3: \"pts/7\" is no absolute device path"), std::string::npos)
      << log.text();
  int32_t port = -1;
  ASSERT_EQ(sio_open("COM2", &port), 0);
  const unsigned char out[] = {'O', 'K'};
  size_t n = 0;
  EXPECT_EQ(sio_send_data(port, out, sizeof out, &n), 0);
  unsigned char far[4] = {};
  ASSERT_EQ(read(pty.master(), far, sizeof far), ssize_t(sizeof out));
  EXPECT_EQ(0, memcmp(far, out, sizeof out));
  EXPECT_EQ(sio_close(&port), 0);

  sio_set_device(2, nullptr);
  unlink(ini.c_str());
  rmdir(dir);
}

}  // namespace serial_port_test
