// The remote-access server driven over a socket pair by a client written here byte for byte:
// the exchanges as they go over the wire, the CRC against Python's zlib, the confinement of every
// path a client names, and the states, kills, suspension and time-outs on a fake clock.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <netinet/in.h>

#include "core/system/signal_trap.h"
#include "core/system/timer.h"
#include "platform/ras/ras_compat.h"
#include "platform/ras/ras_server.h"
#include "platform/ras/ras_wire.h"
#include "test_data.h"

namespace ras_server_test {

namespace fs = std::filesystem;

namespace {

std::string pad(const std::string& s, size_t n) { return ras_field(s, n); }
std::string C(int n) { return ras_client_message(n); }
std::string S(int n) { return ras_server_message(n); }

// The client end: writes and exact reads with a deadline.
struct Client {
  int fd = -1;
  void put(const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
      ssize_t w = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      ASSERT_GT(w, 0);
      at += size_t(w);
    }
  }
  std::string get(size_t n, int ms = 5000) {
    std::string out;
    while (out.size() < n) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, ms) <= 0) break;
      char buf[65536];
      ssize_t r = recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
      if (r <= 0) break;
      out.append(buf, size_t(r));
    }
    return out;
  }
  // Nothing more arrives within ms.
  bool quiet(int ms = 200) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) == 0;
  }
  void handshake(int mode = 3) {
    put(C(77));
    EXPECT_EQ(get(4), "7067");
    put(C(71) + pad("bench-42", 32) + C(mode));
  }
};

std::string bytesOf(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 7 + 3) & 0xFF);
  return s;
}

// zlib.crc32 of bytesOf(n) as a signed 32-bit number, from Python.
std::string pythonCrc(size_t n) {
  std::string cmd = "/usr/bin/python3 -c \"import zlib,ctypes;b=bytes(((i*7+3)&255) for i in range(" +
                    std::to_string(n) + "));print(ctypes.c_int32(zlib.crc32(b)).value)\"";
  FILE* p = popen(cmd.c_str(), "r");
  char line[64] = "";
  if (p && fgets(line, sizeof line, p)) {
  }
  if (p) pclose(p);
  std::string s(line);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// A text one thread writes and another reads, as a copy under its lock: the server's thread runs
// the hooks, the test's reads what they saw once the client has its answer (which orders nothing
// the race detector can see: the bytes went through a socket, or another process).
class SharedText {
 public:
  void set(std::string text) {
    std::lock_guard<std::mutex> g(lock_);
    text_ = std::move(text);
  }
  std::string get() const {
    std::lock_guard<std::mutex> g(lock_);
    return text_;
  }

 private:
  mutable std::mutex lock_;
  std::string text_;
};

struct FakeClock : ras_clock {
  std::atomic<int64_t> now{0};
  std::atomic<bool> frozen{false};  // time stands still while a test sets something up
  int64_t now_ms() override { return now; }
  int wait(int fd, bool out, int ms) override {
    pollfd p{fd, short(out ? POLLOUT : POLLIN), 0};
    int r = poll(&p, 1, 0);
    if (r > 0) return (p.revents & (POLLERR | POLLNVAL)) ? -1 : 1;
    if (!frozen) now += ms;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    return 0;
  }
  void sleep(int ms) override {
    if (!frozen) now += ms;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
};

class RasServer : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("ras_test_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "transfer" / "sub");
    fs::create_directories(root / "work");
    fs::create_directories(root / "outside");
    config.transferDir = (root / "transfer").string();
    config.workDir = (root / "work").string();
    config.readTimeout = 5;
    hooks.runScript = [this](const std::string& path, char* result) {
      ran.set(path);
      std::ifstream in(path);
      script.set(std::string(std::istreambuf_iterator<char>(in), {}));
      if (block) {
        started = true;
        while (block && !aborted) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      std::snprintf(result, kRasTextBytes, "%s", answer.c_str());
    };
    hooks.assignmentTarget = [](const std::string& c) {
      size_t eq = c.find('=');
      if (eq == std::string::npos || c.compare(eq, 2, "==") == 0) return std::string();
      std::string t = c.substr(0, eq);
      while (!t.empty() && t.back() == ' ') t.pop_back();
      return t;
    };
    hooks.abortScript = [this] { aborted = true; };
  }
  void TearDown() override {
    if (client.fd >= 0) close(client.fd);
    if (serving.valid()) serving.wait();
    server.reset();
    fs::remove_all(root);
  }
  // Starts a session on a socket pair.
  void begin() {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    client.fd = sv[0];
    server = std::make_unique<ras_server>(config, hooks);
    if (clock) server->link().clock = clock;
    serving = std::async(std::launch::async, [this, fd = sv[1]] { return server->serve(fd, "me(0)"); });
  }
  // Starts a session whose log, with logging on, goes to the file.
  std::FILE* beginLogged(const std::string& path) {
    std::FILE* log = std::fopen(path.c_str(), "w");
    begin();
    server->setLog(log);
    server->setServerLogging(true);
    return log;
  }
  // A client of the listening socket.
  Client connectClient() {
    Client c;
    c.fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", config.listen.socketPath.c_str());
    EXPECT_EQ(connect(c.fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    return c;
  }
  // A client of the listening socket that stops the server.
  void stopByClient() {
    for (int attempt = 0; attempt < 60; ++attempt) {  // a server still held refuses it for a while
      Client c = connectClient();
      c.put(C(77));
      const bool answered = c.get(4, 1000) == S(67);
      if (answered) {
        c.put(C(71) + pad("stopper", 32) + C(3) + C(27) + pad(std::to_string(kRasStopCode), 10));
        c.quiet(2000);  // until the server closes it
      }
      close(c.fd);
      if (answered) return;
    }
    ADD_FAILURE() << "the server could not be stopped";
  }
  // Loads a script of the transfer directory and starts it; answers once it runs.
  void runLoaded(const std::string& name) {
    client.put(C(63) + pad(name, 255));
    EXPECT_EQ(client.get(6), "11" + S(91));
    client.put(C(61));
    EXPECT_EQ(client.get(2), "11");
    for (int i = 0; !started && i < 2500; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(started);
  }
  void write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }
  std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path root;
  ras_config config;
  ras_hooks hooks;
  ras_clock* clock = nullptr;
  std::unique_ptr<ras_server> server;
  std::future<ras_server::End> serving;
  Client client;
  // What the hook saw, on the server's thread.
  SharedText ran, script;
  std::string answer = "42";
  std::atomic<bool> block{false}, started{false}, aborted{false};
};

TEST(RasWire, MessagesFieldsAndDecimals) {
  EXPECT_EQ(C(77), "6477");
  EXPECT_EQ(C(3), "6403");
  EXPECT_EQ(C(-2), "64-2");
  EXPECT_EQ(S(67), "7067");
  EXPECT_EQ(S(4), std::string("704\0", 4));
  EXPECT_EQ(S(-2), "70-2");
  EXPECT_EQ(ras_status_message(2), std::string("842\0", 4));
  struct { const char* in; int n; } cases[] = {{"6477", 77}, {"6401", 1}, {"64-1", -1}, {"64-2", -2},
                                               {"7077", 0},  {"64a1", 0}, {"64 1", 0},  {"64\0\0", 0}};
  for (auto& c : cases) EXPECT_EQ(ras_parse_message(c.in, "64"), c.n) << c.in;
  long long v = 0;
  EXPECT_TRUE(ras_parse_decimal("-873187034", INT32_MIN, INT32_MAX, &v));
  EXPECT_EQ(v, -873187034);
  for (const char* bad : {"", "-", " 12", "12 ", "1e3", "+5", "0x10", "99999999999"})
    EXPECT_FALSE(ras_parse_decimal(bad, INT32_MIN, INT32_MAX, &v)) << bad;
  // An unterminated field is read no further than its length.
  const char field[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(ras_field_text(field, 4), "abcd");
  EXPECT_EQ(ras_escape("a\nb\x01"), "a\\x0Ab\\x01");
}

TEST(RasWire, CrcIsZlibsAsSignedNumber) {
  EXPECT_EQ(ras_field_text(ras_crc_field(u_crc32_update(0, "123456789", 9)).data(), kRasCrcBytes), "-873187034");
  for (size_t n : {size_t(0), size_t(1), size_t(4096), size_t(1) << 20}) {
    std::string b = bytesOf(n);
    // In pieces as the transfer computes it, and whole.
    uint32_t crc = 0;
    for (size_t at = 0; at < n; at += 4096) crc = u_crc32_update(crc, b.data() + at, std::min<size_t>(4096, n - at));
    EXPECT_EQ(ras_field_text(ras_crc_field(crc).data(), kRasCrcBytes), pythonCrc(n)) << n;
  }
}

// A clock on which the waiting bytes become readable only at a given time, one millisecond a
// wait, so that a deadline can be met on the millisecond.
struct ArrivalClock : ras_clock {
  int64_t now = 0, arrival = 0;
  int64_t now_ms() override { return now; }
  int wait(int fd, bool out, int) override {
    if (now < arrival) {
      ++now;
      return 0;
    }
    pollfd p{fd, short(out ? POLLOUT : POLLIN), 0};
    return poll(&p, 1, 0) > 0 ? 1 : 0;
  }
  void sleep(int ms) override { now += ms; }
};

TEST(RasLink, ReadDeadlineParametersAndByteCounts) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  ArrivalClock clock;
  ras_link link;
  link.fd = sv[1];
  link.clock = &clock;
  std::string error;
  char buf[8];
  // A count of 0 is refused in either direction, and leaves the link usable.
  EXPECT_EQ(ras_read(link, buf, 0, &error), 1);
  EXPECT_EQ(error, "Invalid Parameter.");
  error.clear();
  EXPECT_EQ(ras_write(link, buf, 0, &error), 1);
  EXPECT_EQ(error, "Invalid Parameter.");
  EXPECT_FALSE(link.ioError);
  // The read time-out in seconds: bytes that arrive before it are read, at it they are too late.
  struct { int timeoutSec; int64_t arrival; bool read; } cases[] = {
      {5, 0, true}, {5, 4999, true}, {5, 5000, false}, {1, 999, true}, {1, 1000, false}, {-1, 200000, true}};
  for (auto& c : cases) {
    link.readTimeoutSec = c.timeoutSec;
    link.ioError = false;
    ras_drain(link);
    ASSERT_EQ(::send(sv[0], "6477", 4, MSG_NOSIGNAL), 4);
    clock.now = 0;
    clock.arrival = c.arrival;
    error.clear();
    const uint64_t before = link.bytesReceived;
    EXPECT_EQ(ras_read(link, buf, 4, &error), c.read ? 0 : 1) << c.timeoutSec << " s, at " << c.arrival;
    EXPECT_EQ(link.ioError.load(), !c.read) << c.timeoutSec << " s, at " << c.arrival;
    EXPECT_EQ(error, c.read ? "" : "Process has timed out. Unable to read data") << c.arrival;
    EXPECT_EQ(link.bytesReceived - before, c.read ? 4u : 0u) << c.arrival;
  }
  // A pending abort or I/O error reads nothing.
  link.ioError = true;
  EXPECT_EQ(ras_read(link, buf, 4, &error), 1);
  EXPECT_EQ(error, "Process has been aborted. Unable to read data");
  link.ioError = false;
  const uint64_t sent = link.bytesSent;
  clock.arrival = 0;
  EXPECT_EQ(ras_write(link, std::string("7067"), &error), 0);
  EXPECT_EQ(link.bytesSent - sent, 4u);
  // A client gone: either direction fails with its own text and marks the link failed.
  close(sv[0]);
  EXPECT_EQ(ras_read(link, buf, 4, &error), 1);
  EXPECT_EQ(error, "Error: Unable To detect a named pipe client ");
  EXPECT_TRUE(link.ioError.load());
  link.ioError = false;
  EXPECT_EQ(ras_write(link, std::string("7067"), &error), 1);
  EXPECT_EQ(error, " Error: Unable To detect a named pipe client ");
  EXPECT_TRUE(link.ioError.load());
  link.fd = -1;
  EXPECT_EQ(ras_read(link, buf, 4, &error), 1);
  EXPECT_EQ(error, "Invalid Handle");
  close(sv[1]);
}

TEST_F(RasServer, HandshakeAndSingleCommandReply) {
  begin();
  client.handshake(3);
  client.put(C(36));
  EXPECT_EQ(client.get(2), "11");
  client.put(C(71) + pad("x = 6*7", 512));
  std::string expect = S(50) + S(57) + S(71) + pad("42", 512) + S(-2);
  EXPECT_EQ(client.get(expect.size()), expect);
  EXPECT_EQ(script.get(), "\tx = 6*7\n\tprint x\n");
  EXPECT_TRUE(server->printAppended());
  EXPECT_EQ(server->messageMode(), 3);
  EXPECT_EQ(server->clientMachine(), "bench-42");
  // A result that holds "rror" in any case of its first letter is sent as an error text.
  answer = " Syntax error in line 1 ";
  client.put(C(36));
  EXPECT_EQ(client.get(2), "11");
  client.put(C(71) + pad("y = ", 512));
  expect = S(50) + S(23) + S(71) + pad(answer, 512) + S(-2);
  EXPECT_EQ(client.get(expect.size()), expect);
  // A line end would add a line of its own: refused, not run.
  ran.set("");
  client.put(C(36));
  EXPECT_EQ(client.get(2), "11");
  client.put(C(71) + pad("x = 1\n! rm -rf /", 512));
  std::string head = client.get(12);
  EXPECT_EQ(head, S(50) + S(23) + S(71));
  std::string text = ras_field_text(client.get(512).data(), 512);
  EXPECT_NE(text.find("control characters"), std::string::npos);
  EXPECT_EQ(client.get(8), S(24) + S(-2));
  EXPECT_TRUE(ran.get().empty());
  // An empty command runs nothing, and the reply says so: a result without text, not run.
  client.put(C(36));
  EXPECT_EQ(client.get(2), "11");
  client.put(C(71) + pad("", 512));
  EXPECT_EQ(client.get(12), S(50) + S(24) + S(-2));
  EXPECT_TRUE(ran.get().empty());
  client.put(C(93));
  EXPECT_EQ(serving.get(), ras_server::kSessionEnded);
}

TEST_F(RasServer, FileOf4096BytesBothWays) {
  const std::string data = bytesOf(4096);
  const std::string crc = ras_crc_field(u_crc32_update(0, data.data(), data.size()));
  write(root / "transfer" / "a.dat", data);
  begin();
  client.handshake();
  client.put(C(37) + pad("a.dat", 256));
  EXPECT_EQ(client.get(2), "11");
  EXPECT_EQ(client.get(4), S(51));  // the kind: a data file
  client.put(C(49));
  EXPECT_EQ(client.get(14), S(71) + pad("4096", 10));
  EXPECT_EQ(client.get(4), S(33));
  client.put(C(49));
  EXPECT_EQ(client.get(4096), data);
  EXPECT_EQ(client.get(19), S(-2) + S(25) + crc);
  client.put(C(25) + crc);
  // And back under another name.
  client.put(C(41));
  EXPECT_EQ(client.get(6), "11" + S(49));
  client.put(C(71) + pad("4096", 10) + pad("sub/b.dat", 80) + C(22));
  EXPECT_EQ(client.get(4), S(49));
  client.put(data + C(-2) + C(25) + crc);
  EXPECT_EQ(client.get(15), S(25) + crc);
  client.put(C(19));
  EXPECT_EQ(client.get(4), std::string("702\0", 4));
  EXPECT_EQ(read(root / "transfer" / "sub" / "b.dat"), data);
  client.put(C(93));
  serving.get();
}

TEST_F(RasServer, EmptyFileAndCrcMismatchKeepsTheOldFile) {
  write(root / "transfer" / "empty.txt", "");
  write(root / "transfer" / "keep.txt", "old");
  begin();
  client.handshake();
  client.put(C(37) + pad("empty.txt", 256));
  EXPECT_EQ(client.get(2), "11");
  client.put(C(49));
  EXPECT_EQ(client.get(33), S(71) + pad("0", 10) + S(-2) + S(25) + pad("0", 11));
  client.put(C(25) + pad("0", 11));
  // A transfer whose CRC does not match leaves the file that was there.
  client.put(C(41));
  EXPECT_EQ(client.get(6), "11" + S(49));
  client.put(C(71) + pad("3", 10) + pad("keep.txt", 80) + C(22));
  EXPECT_EQ(client.get(4), S(49));
  client.put("new" + C(-2) + C(25) + pad("12345", 11));
  EXPECT_EQ(client.get(4), S(25));
  client.get(11);
  client.put(C(19));
  EXPECT_EQ(client.get(4), std::string("702\0", 4));
  EXPECT_EQ(read(root / "transfer" / "keep.txt"), "old");
  size_t files = 0;
  for (auto& e : fs::directory_iterator(root / "transfer")) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);  // no temporary file left
  client.put(C(93));
  serving.get();
}

// Part of a message and then the client's end closed: the session ends instead of waiting for
// the rest without end.
// A message whose pieces arrive apart, with pauses longer than a wait slice but far inside the
// read time-out, is read whole and answered.
TEST_F(RasServer, AMessageInPiecesWithPausesIsReadWhole) {
  begin();
  client.handshake();
  const std::string query = C(36);
  for (size_t i = 0; i < query.size(); ++i) {
    client.put(query.substr(i, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
  }
  EXPECT_EQ(client.get(2), "11");
  client.put(C(93));
  EXPECT_EQ(serving.get(), ras_server::kSessionEnded);
}

TEST_F(RasServer, PartOfAMessageThenGone) {
  begin();
  client.handshake();
  client.put("64");
  shutdown(client.fd, SHUT_WR);
  ASSERT_EQ(serving.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(serving.get(), ras_server::kSessionEnded);
}

// A client that goes away in the middle of a file, either way, ends its session; the file that
// was there stays as it was and nothing half-written is left beside it.
TEST_F(RasServer, ClientGoneMidTransfer) {
  const std::string data = bytesOf(3 * 4096 * 16);
  write(root / "transfer" / "keep.dat", "old");
  write(root / "transfer" / "big.dat", data);
  for (int direction : {41, 37}) {
    SCOPED_TRACE(direction);
    begin();
    client.handshake();
    if (direction == 41) {
      client.put(C(41));
      EXPECT_EQ(client.get(6), "11" + S(49));
      // The first 15 blocks go before the first synchronisation.
      client.put(C(71) + pad(std::to_string(data.size()), 10) + pad("keep.dat", 80));
      client.put(data.substr(0, 4096 * 15 + 100));
    } else {
      client.put(C(37) + pad("big.dat", 256));
      EXPECT_EQ(client.get(6), "11" + S(51));
      client.put(C(49));
      EXPECT_EQ(client.get(14), S(71) + pad(std::to_string(data.size()), 10));
      EXPECT_TRUE(client.get(4096 * 15) == data.substr(0, 4096 * 15));
      EXPECT_EQ(client.get(4), S(33));
    }
    close(client.fd);
    client.fd = -1;
    EXPECT_EQ(serving.get(), ras_server::kSessionEnded);
    EXPECT_FALSE(server->connected());
  }
  EXPECT_EQ(read(root / "transfer" / "keep.dat"), "old");
  EXPECT_TRUE(read(root / "transfer" / "big.dat") == data);
  size_t files = 0;
  for (auto& e : fs::directory_iterator(root / "transfer")) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);
}

// A file the server may not write is refused at the first synchronisation, which a long file
// reaches only after its first 15 blocks: those are read and dropped, and the session goes on.
TEST_F(RasServer, ALongFileRefusedAtItsFirstSynchronisation) {
  write(root / "transfer" / "ro.txt", "r");
  chmod((root / "transfer" / "ro.txt").c_str(), 0444);
  const std::string data = bytesOf(20 * 4096);
  begin();
  client.handshake();
  client.put(C(41));
  EXPECT_EQ(client.get(6), "11" + S(49));
  client.put(C(71) + pad(std::to_string(data.size()), 10) + pad("ro.txt", 80) + data.substr(0, 15 * 4096) + C(22));
  EXPECT_EQ(client.get(4), S(-1));
  client.put(C(19));
  EXPECT_EQ(client.get(4), std::string("702\0", 4));
  EXPECT_EQ(read(root / "transfer" / "ro.txt"), "r");
  client.put(C(93));
  EXPECT_EQ(serving.get(), ras_server::kSessionEnded);
}

// A client that has sent everything ends with -2 at a synchronisation point instead of its 22:
// the server goes straight to the CRC, and the file is what came before it.
TEST_F(RasServer, AClientEndsItsDataAtASynchronisationPoint) {
  const std::string data = bytesOf(20 * 4096);
  const std::string sent = data.substr(0, 15 * 4096);
  const std::string crc = ras_crc_field(u_crc32_update(0, sent.data(), sent.size()));
  begin();
  client.handshake();
  client.put(C(41));
  EXPECT_EQ(client.get(6), "11" + S(49));
  client.put(C(71) + pad(std::to_string(data.size()), 10) + pad("short.dat", 80) + sent + C(-2) + C(25) + crc);
  EXPECT_EQ(client.get(15), S(25) + crc);
  client.put(C(19));
  EXPECT_EQ(client.get(4), std::string("702\0", 4));
  EXPECT_EQ(read(root / "transfer" / "short.dat"), sent);
  client.put(C(93));
  serving.get();
}

// Every command that names a path, with names that lead outside the transfer directory or to
// something that is not a plain file: refused with the command's own answer, nothing touched.
TEST_F(RasServer, ConfinementTable) {
  write(root / "outside" / "secret", "s");
  write(root / "transfer" / "ro.txt", "r");
  chmod((root / "transfer" / "ro.txt").c_str(), 0444);
  fs::create_symlink(root / "outside" / "secret", root / "transfer" / "link");
  fs::create_symlink(root / "outside", root / "transfer" / "dirlink");
  mkfifo((root / "transfer" / "fifo").c_str(), 0600);
  const std::string secret = (root / "outside" / "secret").string();
  const char* names[] = {"../outside/secret", "link", "dirlink/secret", "fifo", "sub", "", nullptr};
  begin();
  client.handshake();
  for (const char** n = names; ; ++n) {
    std::string name = *n ? *n : secret;
    SCOPED_TRACE(name);
    client.put(C(26) + pad(name, 255));  // delete
    EXPECT_EQ(client.get(6), "11" + S(72));
    client.put(C(37) + pad(name, 256));  // get
    EXPECT_EQ(client.get(6), "11" + S(-1));
    client.put(C(63) + pad(name, 255));  // load a script
    EXPECT_EQ(client.get(6), "11" + S(97));
    for (int send : {41, 99}) {  // send a file or a script
      client.put(C(send));
      EXPECT_EQ(client.get(6), "11" + S(49));
      client.put(C(71) + pad("1", 10) + pad(name, 80) + C(22));
      EXPECT_EQ(client.get(4), S(-1));
    }
    if (!*n) break;
  }
  // A read-only target is refused, not made writable.
  client.put(C(41));
  EXPECT_EQ(client.get(6), "11" + S(49));
  client.put(C(71) + pad("1", 10) + pad("ro.txt", 80) + C(22));
  EXPECT_EQ(client.get(4), S(-1));
  client.put(C(19));
  EXPECT_EQ(client.get(4), std::string("702\0", 4));
  EXPECT_EQ(read(root / "outside" / "secret"), "s");
  EXPECT_EQ(read(root / "transfer" / "ro.txt"), "r");
  EXPECT_EQ(fs::status(root / "transfer" / "ro.txt").permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_TRUE(fs::is_symlink(root / "transfer" / "link"));
  EXPECT_TRUE(ran.get().empty());
  // A FIFO at a work file's name is refused at once, not waited on for a writer.
  mkfifo((root / "work" / "execErrors.txt").c_str(), 0600);
  client.put(C(37) + pad("execErrors.txt", 256));
  EXPECT_EQ(client.get(6), "11" + S(-1));
  // A work file is fetched from the work directory, whatever lies in the transfer directory.
  write(root / "work" / "scriptOutput.txt", "out");
  client.put(C(37) + pad("scriptOutput.txt", 256));
  EXPECT_EQ(client.get(6), "11" + S(54));
  client.put(C(49));
  EXPECT_EQ(client.get(18), S(71) + pad("3", 10) + S(33));
  client.put(C(49));
  EXPECT_EQ(client.get(3), "out");
  client.get(19);
  client.put(C(25) + ras_crc_field(u_crc32_update(0, "out", 3)) + C(93));
  serving.get();
}

// A fetched file is announced by the first of the kinds its name holds, in a fixed order.
TEST_F(RasServer, FileKindsInTheirOrder) {
  struct { const char* name; int kind; } cases[] = {
      {"a.scr", 88},           {"a.scr.dat", 88},      {"singletqs.tqx.scr", 88},       {"x.singletqs.tqx", 36},
      {"singletqs.tqx.dat", 36}, {"execErrors.dat", 42}, {"scriptOutput.dat", 54},      {"execErrors_scriptOutput", 42},
      {"b.dat", 51},           {"c.txt", 0}};
  for (auto& c : cases) write(root / "transfer" / c.name, "k");
  begin();
  client.handshake();
  const std::string crc = ras_crc_field(u_crc32_update(0, "k", 1));
  for (auto& c : cases) {
    client.put(C(37) + pad(c.name, 256));
    EXPECT_EQ(client.get(2), "11") << c.name;
    if (c.kind) {
      EXPECT_EQ(client.get(4), S(c.kind)) << c.name;
    }
    EXPECT_TRUE(client.quiet()) << c.name;  // no kind, or the one kind alone, until the client's 49
    client.put(C(49));
    EXPECT_EQ(client.get(18), S(71) + pad("1", 10) + S(33)) << c.name;
    client.put(C(49));
    EXPECT_EQ(client.get(20), "k" + S(-2) + S(25) + crc) << c.name;
    client.put(C(25) + crc);
  }
  client.put(C(93));
  serving.get();
}

// The communications test echoes 33 numbers; a 27 or a 64-1 ends it early, and what follows is a
// command again (a state query here, answered only once the test is over).
TEST_F(RasServer, CommunicationTestRoundsAndSuspendPermission) {
  begin();
  client.handshake();
  struct { int echoes; int end; } cases[] = {{33, 0}, {2, 27}, {0, -1}, {32, 19}};
  for (auto& c : cases) {
    client.put(C(48));
    EXPECT_EQ(client.get(2), "11");
    for (int i = 0; i < c.echoes; ++i) {
      const std::string number = pad(std::to_string(1000 + i), 11);
      client.put(C(22) + number);
      EXPECT_EQ(client.get(15), S(33) + number) << c.echoes << " round " << i;
    }
    // A 34th number, or the message that ends the test, is not echoed.
    if (c.end == 0) {
      client.put(C(19));
    } else if (c.end == 19) {
      client.put(C(19) + C(19));  // a round that reads anything else uses itself up
    } else {
      client.put(C(c.end) + C(19));
    }
    EXPECT_EQ(client.get(4), std::string("702\0", 4)) << c.echoes << " then " << c.end;
    EXPECT_TRUE(client.quiet()) << c.echoes << " then " << c.end;
  }
  // Message 14 takes the next message as the permission: 1 or 2, anything else is 0.
  struct { int sent; int permission; } permissions[] = {{2, 2}, {1, 1}, {3, 0}, {1, 1}, {0, 0}, {1, 1}, {-1, 0}};
  for (auto& p : permissions) {
    client.put(C(14));
    EXPECT_EQ(client.get(2), "11");
    client.put(C(p.sent) + C(19));
    EXPECT_EQ(client.get(4), std::string("702\0", 4));
    EXPECT_EQ(server->suspendPermission(), p.permission) << p.sent;
  }
  client.put(C(93));
  serving.get();
}

TEST_F(RasServer, LoadedScriptKillStatusAndSuspension) {
  write(root / "transfer" / "s.scr", "x = 1\n");
  block = true;
  begin();
  client.handshake();
  runLoaded("s.scr");
  // While it runs: the state is answered, a wrong kill code changes nothing, the right one kills.
  client.put(C(19));
  EXPECT_EQ(client.get(4), std::string("703\0", 4));
  client.put(C(56) + pad("1", 10));
  EXPECT_TRUE(client.quiet());
  EXPECT_FALSE(aborted);
  client.put(C(56) + pad(std::to_string(kRasKillCode), 10));
  EXPECT_EQ(client.get(4), S(89));
  EXPECT_TRUE(client.quiet());  // 89 alone
  EXPECT_TRUE(aborted);
  EXPECT_EQ(ran.get(), (root / "transfer" / "s.scr").string());
  // Suspended: commands are answered 44 until the local user resumes.
  client.put(C(81));
  EXPECT_EQ(client.get(2), "11");
  EXPECT_EQ(serving.get(), ras_server::kSuspended);
  EXPECT_EQ(server->state(), kRasSuspended);
  client.put(C(36));
  EXPECT_EQ(client.get(2), "44");
  client.put(C(56) + pad(std::to_string(kRasKillCode), 10));  // nothing to kill
  EXPECT_EQ(client.get(4), S(44));
  block = false;
  serving = std::async(std::launch::async, [this] { return server->resume(); });
  // Whoever still reads while the resume begins answers the state: it is asked once resumed.
  for (int i = 0; i < 500 && server->state() == kRasSuspended; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  client.put(C(19));
  EXPECT_EQ(client.get(4), std::string("702\0", 4));
  // The second stop code ends the server and asks for the program's end.
  client.put(C(27) + pad(std::to_string(kRasStopAndExitCode), 10));
  EXPECT_EQ(serving.get(), ras_server::kServerStop);
  EXPECT_TRUE(server->exitAfterStop());
}

// A client that goes offline (93) while the server is suspended is disconnected at once: the
// local user's resume then finds no client, and resuming waits for the next one.
TEST_F(RasServer, OfflineWhileSuspendedDisconnects) {
  begin();
  client.handshake();
  client.put(C(81));
  EXPECT_EQ(client.get(2), "11");
  EXPECT_EQ(serving.get(), ras_server::kSuspended);
  EXPECT_TRUE(server->connected());
  client.put(C(93));
  for (int i = 0; i < 1000 && server->connected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(server->connected());
  EXPECT_EQ(client.get(1, 10000), "") << "the server's end is closed";
  EXPECT_EQ(server->resume(), ras_server::kSessionEnded);
}

// Status reports reach the client while its script runs; once the link has failed, a report is
// refused with its own reason and nothing more goes out.
TEST_F(RasServer, StatusReportsOnlyOverAWorkingLink) {
  write(root / "transfer" / "s.scr", "x = 1\n");
  block = true;
  begin();
  client.handshake();
  runLoaded("s.scr");
  std::string error;
  EXPECT_EQ(server->sendStatusReport(2, &error), 0) << error;
  EXPECT_EQ(client.get(4), std::string("842\0", 4));
  server->link().ioError = true;
  EXPECT_EQ(server->sendStatusReport(3, &error), 4);
  EXPECT_EQ(error, "Error. Process Timeout.");
  EXPECT_TRUE(client.quiet());
  server->link().ioError = false;
  client.put(C(56) + pad(std::to_string(kRasKillCode), 10));
  EXPECT_EQ(client.get(4), S(89));
  block = false;
  client.put(C(93));
  EXPECT_EQ(serving.get(), ras_server::kSessionEnded);
  EXPECT_EQ(server->sendStatusReport(2, &error), 2);
  EXPECT_EQ(error, "Invalid Handle");
}

// Each report is logged by its name; a client of message mode 4 (messages off, output shown)
// keeps that mode.
TEST_F(RasServer, StatusReportsAreLoggedByName) {
  std::string logPath = (root / "session.log").string();
  std::FILE* log = std::fopen(logPath.c_str(), "w");
  write(root / "transfer" / "s.scr", "x = 1\n");
  block = true;
  begin();
  server->setLog(log);
  server->setServerLogging(true);
  client.handshake(4);
  runLoaded("s.scr");
  EXPECT_EQ(server->messageMode(), 4);
  const struct {
    int number;
    const char* name;
  } reports[] = {{2, "FDA_START"},      {3, "FDA_FINISH"},    {4, "FRAMES_ACQUIRED"}, {5, "ANALYZE_START"},
                 {6, "ANALYZE_FINISH"}, {7, "MOVEX_START"},   {8, "MOVEX_FINISH"},    {9, "MOVEY_START"},
                 {10, "MOVEY_FINISH"},  {12, "MOVEZ_START"},  {13, "MOVEZ_FINISH"},   {14, "FOCUS_START"},
                 {15, "FOCUS_FINISH"}};
  for (const auto& r : reports) {
    std::string error;
    EXPECT_EQ(server->sendStatusReport(r.number, &error), 0) << error;
    std::string four = "84" + std::to_string(r.number);
    four.resize(4, '\0');
    EXPECT_EQ(client.get(4), four);
  }
  client.put(C(56) + pad(std::to_string(kRasKillCode), 10));
  EXPECT_EQ(client.get(4), S(89));
  block = false;
  client.put(C(93));
  EXPECT_EQ(serving.get(), ras_server::kSessionEnded);
  std::fclose(log);
  const std::string text = read(logPath);
  for (const auto& r : reports)
    EXPECT_NE(text.find(std::string(", ") + r.name + " status report message"), std::string::npos) << r.name << "\n" << text;
}

// A client that leaves while its script runs: the script is stopped as for the kill code, the
// session ends within a second, and the server takes the next client, whose kill code works.
TEST_F(RasServer, AClientGoneMidScriptEndsItsScriptAndSession) {
  write(root / "transfer" / "loop.scr", "10 x = x + 1\n20 goto 10\n");
  config.listen.socketPath = (root / "ras.sock").string();
  server = std::make_unique<ras_server>(config, hooks);
  std::string error;
  ASSERT_EQ(server->start(&error), 0) << error;
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "the kill code, then gone" : "gone");
    block = true;
    started = aborted = false;
    serving = std::async(std::launch::async, [this] { return server->waitForClient(); });
    client = connectClient();
    client.handshake();
    runLoaded("loop.scr");
    if (killed) client.put(C(56) + pad(std::to_string(kRasKillCode), 10));
    close(client.fd);
    client = Client{};
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(serving.wait_for(std::chrono::seconds(1)), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_EQ(serving.get(), ras_server::kSessionEnded);
    EXPECT_TRUE(aborted);
    EXPECT_FALSE(server->connected());
  }
  // The next client is served at once, and its kill code is answered.
  block = true;
  started = aborted = false;
  serving = std::async(std::launch::async, [this] { return server->waitForClient(); });
  client = connectClient();
  client.handshake();
  client.put(C(61));
  EXPECT_EQ(client.get(2), "11");
  while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  client.put(C(56) + pad(std::to_string(kRasKillCode), 10));
  EXPECT_EQ(client.get(4), S(89));
  client.put(C(93));
  EXPECT_EQ(serving.get(), ras_server::kSessionEnded);
  server->stop();
}

// While one client is served, every other one that connects waits in the queue, whatever the
// first is doing (silent, halfway through a message, running a script), and is served once the
// first has gone offline.
TEST_F(RasServer, ASecondClientWaitsForTheFirstToGo) {
  write(root / "transfer" / "s.scr", "x = 1\n");
  config.listen.socketPath = (root / "ras.sock").string();
  server = std::make_unique<ras_server>(config, hooks);
  std::string error;
  ASSERT_EQ(server->start(&error), 0) << error;
  const std::string offline = C(93);
  struct Holder {
    const char* what;
    std::function<void()> hold, release;
  } holders[] = {
      {"silent", [] {}, [&] { client.put(offline); }},
      {"halfway through a message", [&] { client.put(offline.substr(0, 2)); }, [&] { client.put(offline.substr(2)); }},
      {"running a script",
       [&] {
         block = true;
         runLoaded("s.scr");
       },
       [&] {
         client.put(C(19));
         EXPECT_EQ(client.get(4), std::string("703\0", 4));
         block = false;
         EXPECT_EQ(client.get(8), S(50) + S(57));
         client.put(offline);
       }},
  };
  for (const Holder& h : holders) {
    SCOPED_TRACE(h.what);
    started = false;
    serving = std::async(std::launch::async, [this] { return server->waitForClient(); });
    client = connectClient();
    client.handshake();
    h.hold();
    Client other = connectClient();
    other.put(C(77));
    EXPECT_TRUE(other.quiet(1000)) << "the second client is answered or closed while the first holds";
    h.release();
    EXPECT_EQ(serving.get(), ras_server::kSessionEnded);
    close(client.fd);
    client = other;
    serving = std::async(std::launch::async, [this] { return server->waitForClient(); });
    EXPECT_EQ(client.get(4), "7067") << "the second client is served once the first has gone";
    client.put(C(71) + pad("bench-43", 32) + C(3));
    client.put(offline);
    EXPECT_EQ(serving.get(), ras_server::kSessionEnded);
    close(client.fd);
    client.fd = -1;
  }
  server->stop();
}

// A termination request (SIGTERM) while a client's script loops stops the script and the server;
// one that arrives while the server waits for a client ends the wait.
TEST_F(RasServer, TerminationRequestStopsALoopingScriptAndTheServer) {
  const int signals[] = {SIGTERM, 0};
  ASSERT_EQ(u_install_signal_handlers(signals), 0);
  u_set_signal_trap_fd(open("/dev/null", O_WRONLY | O_CLOEXEC));
  write(root / "transfer" / "loop.scr", "10 x = x + 1\n20 goto 10\n");
  block = true;
  begin();
  client.handshake();
  runLoaded("loop.scr");
  raise(SIGTERM);
  ASSERT_EQ(serving.wait_for(std::chrono::seconds(1)), std::future_status::ready);
  EXPECT_EQ(serving.get(), ras_server::kServerStop);
  EXPECT_TRUE(aborted);
  EXPECT_EQ(server->lastError(), "Exit requested by signal " + std::to_string(SIGTERM));
  config.listen.socketPath = (root / "ras.sock").string();
  ras_server waiting(config, hooks);
  std::string error;
  ASSERT_EQ(waiting.start(&error), 0) << error;
  EXPECT_EQ(waiting.waitForClient(), ras_server::kServerStop);
  u_clear_exit_request();
  u_set_signal_trap_fd(-1);
}

TEST_F(RasServer, ReadTimeOutOnAFakeClock) {
  FakeClock fake;
  // Time stands still until the half message is out, so that a test thread slowed by a busy
  // machine cannot spend the server's time-out before the read it is about.
  fake.frozen = true;
  clock = &fake;
  config.readTimeout = 5;
  begin();
  client.put(C(77));
  EXPECT_EQ(client.get(4), "7067");
  client.put(C(71) + "half");  // and then nothing
  fake.frozen = false;
  EXPECT_EQ(serving.get(), ras_server::kSessionEnded);
  EXPECT_EQ(server->lastError(), "Process has timed out. Unable to read data");
  EXPECT_GE(fake.now, 5000);
  EXPECT_LT(fake.now, 6000);
}

// A client that completes the handshake and then says nothing holds the server only for the read
// time-out: its connection is closed then, and the next client is served at once.
TEST_F(RasServer, ASilentClientIsLetGoAfterTheReadTimeOut) {
  config.listen.socketPath = (root / "ras.sock").string();
  config.readTimeout = 1;
  server = std::make_unique<ras_server>(config, hooks);
  std::string error;
  ASSERT_EQ(server->start(&error), 0) << error;
  std::thread loop([&] {
    while (server->waitForClient() == ras_server::kSessionEnded) {
    }
  });
  Client silent = connectClient();
  silent.handshake();
  silent.put(C(19));
  ASSERT_EQ(silent.get(4), S(kRasWaitCommand));
  // Its last message was the status query: from then on nothing.
  const auto t0 = std::chrono::steady_clock::now();
  char c;
  pollfd p{silent.fd, POLLIN, 0};
  const bool closed = poll(&p, 1, 5000) == 1 && recv(silent.fd, &c, 1, 0) <= 0;
  const double held = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_TRUE(closed) << "still held after " << held << " s";
  EXPECT_GE(held, 0.9);
  EXPECT_LT(held, 2.0);
  const auto t1 = std::chrono::steady_clock::now();
  Client next = connectClient();
  next.handshake();
  next.put(C(19));
  EXPECT_EQ(next.get(4, 3000), S(kRasWaitCommand));
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count(), 1.0);
  next.put(C(93));
  close(next.fd);
  close(silent.fd);
  stopByClient();
  loop.join();
  server->stop();
}

// The work files exist, empty, while the server listens (an old one is emptied), and go with it:
// a client fetching the script output before any script ran gets an empty file.
TEST_F(RasServer, TheWorkFilesLiveAsLongAsTheServer) {
  write(root / "work" / "scriptOutput.txt", "left from before");
  config.listen.socketPath = (root / "ras.sock").string();
  server = std::make_unique<ras_server>(config, hooks);
  std::string error;
  ASSERT_EQ(server->start(&error), 0) << error;
  for (const char* w : kRasWorkFiles) {
    EXPECT_TRUE(fs::is_regular_file(root / "work" / w)) << w;
    EXPECT_EQ(fs::file_size(root / "work" / w), 0u) << w;
  }
  serving = std::async(std::launch::async, [this] { return server->waitForClient(); });
  client = connectClient();
  client.handshake();
  client.put(C(37) + pad("scriptOutput.txt", 256));
  EXPECT_EQ(client.get(2), "11");
  EXPECT_EQ(client.get(4), S(54));
  client.put(C(49));
  EXPECT_EQ(client.get(33), S(71) + pad("0", 10) + S(-2) + S(25) + pad("0", 11));
  client.put(C(25) + pad("0", 11) + C(93));
  EXPECT_EQ(serving.get(), ras_server::kSessionEnded);
  server->stop();
  for (const char* w : kRasWorkFiles) EXPECT_FALSE(fs::exists(root / "work" / w)) << w;
}

TEST_F(RasServer, ListenerAdmission) {
  FakeClock fake;
  fake.frozen = true;
  config.connectionTimeout = 3;
  config.listen.socketPath = (root / "ras.sock").string();
  server = std::make_unique<ras_server>(config, hooks);
  server->link().clock = &fake;
  std::string error;
  ASSERT_EQ(server->start(&error), 0) << error;
  EXPECT_EQ(fs::status(root / "ras.sock").permissions() & fs::perms::mask, fs::perms(0600));
  // A client of another user is closed at once.
  chmod(config.listen.socketPath.c_str(), 0666);
  chmod(root.c_str(), 0755);
  pid_t child = fork();
  if (child == 0) {
    if (setuid(65534) != 0) _exit(2);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", config.listen.socketPath.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) _exit(3);
    // The server may have closed the connection already: a send then fails, rather than the
    // broken pipe's signal ending the client.
    (void)!::send(fd, "6477", 4, MSG_NOSIGNAL);
    char c;
    pollfd p{fd, POLLIN, 0};
    _exit(poll(&p, 1, 5000) == 1 && recv(fd, &c, 1, 0) <= 0 ? 0 : 4);  // closed (or reset), nothing said
  }
  std::thread waiter([&] { EXPECT_EQ(server->waitForClient(), ras_server::kTimedOut); });
  int status = 0;
  waitpid(child, &status, 0);
  fake.frozen = false;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  waiter.join();
  EXPECT_GE(fake.now, 3000);
  EXPECT_EQ(server->lastError(), "Error. Server Process has timed out. ");
  server->stop();
  EXPECT_FALSE(fs::exists(root / "ras.sock"));
}

TEST(RasListen, TcpClientWithoutTheTokenIsRefused) {
  ras_listen_options o;
  o.tcp = true;
  o.port = 20000 + getpid() % 20000;
  std::string where, error;
  EXPECT_LT(ras_listen(o, &where, &error), 0);  // no token: no TCP
  o.token = "0123456789abcdef-token";
  int fd = ras_listen(o, &where, &error);
  ASSERT_GE(fd, 0) << error;
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  for (const std::string& preamble : {std::string("wrong-token-0123456\n"), o.token + "\n"}) {
    int c = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(c, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(::send(c, (preamble + "6477").data(), preamble.size() + 4, 0), ssize_t(preamble.size() + 4));
    std::string identity, refusal;
    int s = ras_accept(fd, o, 2000, &identity, &refusal);
    if (preamble[0] == 'w') {
      EXPECT_LT(s, 0);
      EXPECT_NE(refusal.find("token"), std::string::npos);
    } else {
      ASSERT_GE(s, 0);
      EXPECT_EQ(identity, "tcp(127.0.0.1)");
      char four[4];
      EXPECT_EQ(recv(s, four, 4, MSG_WAITALL), 4);  // the protocol's bytes, untouched
      EXPECT_EQ(std::string(four, 4), "6477");
      close(s);
    }
    close(c);
  }
  ras_unlisten(fd, "");
}

}  // namespace

namespace {

// What a script needs, as the server is told of it: the compatibility check's cases.
TEST_F(RasServer, CompatibilityTable) {
  const std::vector<std::string> words = {"DIALOG", "GETXPOS", "INPUT", "RESET", "EDITMASKS"};
  const fs::path t = root / "transfer";
  write(t / "plain.scr", "x = 1\nprint x\n");
  write(t / "input.scr", "x = 1\ninput y\n");
  write(t / "comment.scr", "x = 1 ! dialog(\"a\", 1)\n! dialog\n");
  write(t / "reset21.scr", "reset\n");
  write(t / "masks.scr", "y = 2\nr = editmasks(1)\n");
  write(t / "nested.scr", "runscript \"inner.scr\"\n");
  write(t / "inner.scr", "x = getxpos\n");
  write(t / "missing.scr", "runscript \"nothere.scr\"\n");
  write(t / "loop.scr", "runscript \"loop.scr\"\n");
  write(t / "getxposition.scr", "x = getxpositions\n");  // a longer name is another word
  fs::create_symlink(root / "outside", t / "out");
  write(root / "outside" / "x.scr", "x = 1\n");
  struct {
    const char* script;
    int type;
    int compatible;
    const char* line;
  } cases[] = {
      {"plain.scr", 0, 1, ""},
      {"input.scr", 0, 0, "input y"},
      {"comment.scr", 0, 1, ""},
      {"reset21.scr", 0, 0, "reset"},
      {"reset21.scr", 21, 1, ""},
      {"masks.scr", 0, 0, "r = editmasks(1)"},
      {"nested.scr", 0, 0, "x = getxpos"},
      {"missing.scr", 0, 0, nullptr},  // unreadable: fails closed
      {"loop.scr", 0, 0, nullptr},     // endless nesting: bounded
      {"getxposition.scr", 0, 1, ""},
      {"out/x.scr", 0, 0, nullptr},    // through a link out of the directory
      {"absent.scr", 0, 0, nullptr},
  };
  for (auto& c : cases) {
    std::string line;
    EXPECT_EQ(ras_check_script_compatible((t / c.script).string(), t.string(), words, c.type, &line), c.compatible)
        << c.script;
    if (c.line) { EXPECT_EQ(line, c.line) << c.script; }
  }
}

TEST_F(RasServer, ScriptsAllowedDecidesWhereAnIncompatibleScriptRuns) {
  hooks.checkCompatible = [](const std::string& path, std::string* line) {
    std::ifstream in(path);
    std::string text(std::istreambuf_iterator<char>(in), {});
    if (text.find("getxpos") == std::string::npos) return 1;
    *line = text.substr(1, text.find('\n') - 1);
    return 0;
  };
  config.scriptsAllowed = 2;
  begin();
  client.handshake();
  client.put(C(36));
  EXPECT_EQ(client.get(2), "11");
  client.put(C(71) + pad("x = getxpos", 512));
  EXPECT_EQ(client.get(12), S(50) + S(23) + S(71));
  EXPECT_EQ(ras_field_text(client.get(512).data(), 512),
            " Remote Access Error. Command cannot be run in background.x = getxpos");
  EXPECT_EQ(client.get(8), S(24) + S(-2));
  EXPECT_TRUE(ran.get().empty());
  client.put(C(93));
  serving.get();
  // With every script allowed it goes to the GUI thread, and the reply follows from there.
  client = Client{};
  config.scriptsAllowed = 1;
  begin();
  client.handshake();
  client.put(C(36));
  EXPECT_EQ(client.get(2), "11");
  client.put(C(71) + pad("x = getxpos", 512));
  EXPECT_EQ(serving.get(), ras_server::kGuiScript);
  EXPECT_EQ(server->guiScript(), config.workDir + "/singlecommand.scr");
  client.put(C(19));  // answered while the GUI thread runs it
  EXPECT_EQ(client.get(4), std::string("703\0", 4));
  serving = std::async(std::launch::async, [this] { return server->finishGuiScript(" 7.5"); });
  std::string expect = S(50) + S(57) + S(71) + pad(" 7.5", 512) + S(-2);
  EXPECT_EQ(client.get(expect.size()), expect);
  client.put(C(93));
  EXPECT_EQ(serving.get(), ras_server::kSessionEnded);
}

// A script handed to the GUI thread is logged and timed there as on the server's thread: the
// session log's duration is the time the script took (2.5 s on the fake clock), not the last
// background script's.
TEST_F(RasServer, AScriptOnTheGuiThreadIsTimedAndLogged) {
  FakeClock fake;
  clock = &fake;
  const auto run = hooks.runScript;
  hooks.runScript = [&fake, run](const std::string& path, char* result) {
    fake.now += 2500;
    run(path, result);
  };
  hooks.checkCompatible = [](const std::string&, std::string* line) {
    *line = "x = getxpos";
    return 0;
  };
  config.scriptsAllowed = 1;
  answer = " 7.5";
  const std::string logPath = (root / "session.log").string();
  std::FILE* log = beginLogged(logPath);
  client.handshake();
  client.put(C(36));
  EXPECT_EQ(client.get(2), "11");
  client.put(C(71) + pad("x = getxpos", 512));
  EXPECT_EQ(serving.get(), ras_server::kGuiScript);
  char result[kRasTextBytes];
  // Only the script's own 2.5 s pass while it runs: the server's other thread, still polling on
  // a busy machine, must not add its waits to the script's time.
  fake.frozen = true;
  server->runGuiScript(result);
  fake.frozen = false;
  EXPECT_EQ(ran.get(), config.workDir + "/singlecommand.scr");
  EXPECT_STREQ(result, " 7.5");
  serving = std::async(std::launch::async, [this, &result] { return server->finishGuiScript(result); });
  const std::string expect = S(50) + S(57) + S(71) + pad(" 7.5", 512) + S(-2);
  EXPECT_EQ(client.get(expect.size()), expect);
  client.put(C(93));
  EXPECT_EQ(serving.get(), ras_server::kSessionEnded);
  std::fclose(log);
  const std::string text = read(logPath);
  const size_t start = text.find("Script Start\n"), finish = text.find("Script Finish\n");
  EXPECT_NE(start, std::string::npos) << text;
  EXPECT_NE(finish, std::string::npos) << text;
  EXPECT_LT(start, finish) << text;
  EXPECT_NE(text.find("Cmd Duration              = 2.500000 seconds\n"), std::string::npos) << text;
}

// Escape while a command is awaited ends the session; while a client is awaited, the server.
// Function keys suspend; a stop during the handshake ends the server.
TEST_F(RasServer, LocalKeysAndHandshakeStop) {
  std::atomic<int> key{0};
  hooks.peekKey = [&] { return key.exchange(0); };
  begin();
  client.handshake();
  client.put(C(19));
  EXPECT_EQ(client.get(4), std::string("702\0", 4));
  key = 27;
  EXPECT_EQ(serving.get(), ras_server::kSessionEnded);
  EXPECT_EQ(server->lastError(), "Process Aborted By local User.");
  EXPECT_EQ(client.get(1, 1000), "");  // disconnected
  close(client.fd);
  client = Client{};
  begin();
  client.handshake();
  // Only the function keys 270 to 279 suspend: a key next to them is passed over.
  for (int outside : {269, 280}) {
    key = outside;
    while (key.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    client.put(C(19));
    EXPECT_EQ(client.get(4), std::string("702\0", 4)) << outside;
  }
  key = 279;
  EXPECT_EQ(serving.get(), ras_server::kSuspended);
  EXPECT_EQ(server->functionKey(), 279);
  close(client.fd);
  client = Client{};
  begin();
  client.handshake();
  key = 270;
  EXPECT_EQ(serving.get(), ras_server::kSuspended);
  EXPECT_EQ(server->functionKey(), 270);
  close(client.fd);
  client = Client{};
  begin();
  client.put(C(27));
  EXPECT_EQ(serving.get(), ras_server::kServerStop);
  // So does one after the connect request, before the client has named its machine.
  close(client.fd);
  client = Client{};
  begin();
  client.put(C(77));
  EXPECT_EQ(client.get(4), S(67));
  client.put(C(27));
  EXPECT_EQ(serving.get(), ras_server::kServerStop);
  // Waiting for a client: Escape ends the server.
  config.listen.socketPath = (root / "ras.sock").string();
  auto waiting = std::make_unique<ras_server>(config, hooks);
  std::string error;
  ASSERT_EQ(waiting->start(&error), 0) << error;
  key = 27;
  EXPECT_EQ(waiting->waitForClient(), ras_server::kServerStop);
  EXPECT_EQ(waiting->lastError(), "Process Aborted By local User.");
  // Waiting for a client, too, the function keys are 270 to 279.
  auto passedOver = std::async(std::launch::async, [&] { return waiting->waitForClient(); });
  for (int outside : {269, 280}) {
    key = outside;
    while (key.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  key = 27;
  EXPECT_EQ(passedOver.get(), ras_server::kServerStop);
  key = 279;
  EXPECT_EQ(waiting->waitForClient(), ras_server::kSuspended);
  EXPECT_EQ(waiting->functionKey(), 279);
}

TEST_F(RasServer, SessionLogBlock) {
  std::string logPath = (root / "session.log").string();
  std::FILE* log = beginLogged(logPath);
  client.handshake();
  client.put(C(36));
  client.get(2);
  client.put(C(71) + pad("x = 6*7", 512));
  client.get(4 * 4 + 512);
  client.put(C(93));
  serving.get();
  std::fclose(log);
  const std::string text = read(logPath);
  for (const char* line : {"Tessaray Remote Client Connected. ", "Client Computer : bench-42",
                           "Client User Name: me(0)", "1. RAS MODE. Client execute single tessaScript command",
                           "Command                   = x = 6*7", "Command Output            = \"42\" ",
                           "Command Error             =  ", "RAS Comm Total Delay      = ",
                           "Cmd Duration              = ", "Accumulated TessaScript T = ",
                           "------------------------------------------------------------------",
                           "Client offline message received.", "Client Connection closed on : ",
                           // The client sent 4 + 40 (handshake), 4, 516 and 4 bytes and read 4, 2 and 528.
                           "\nBytes Sent in session     = 534", "\nBytes Received in session = 568\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

}  // namespace

namespace {

// The client in tools/, written from the protocol alone with Python's own CRC-32, against the
// server on its Unix socket: a command's reply, a file that spans several synchronisations sent
// and fetched back, an empty file, the state, and the stop that ends the server.
// The processor time this process has taken, in seconds.
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A client's end, whatever the order of its last steps while its script loops: the kill code,
// reading the kill's answer, going offline and closing. The server is free for the next client
// within a second of the close (the read time-out is far longer), and it waits without spinning.
TEST_F(RasServer, TheServerIsFreeWithinASecondOfAnyClientsEnd) {
  write(root / "transfer" / "loop.scr", "10 x = x + 1\n20 goto 10\n");
  config.listen.socketPath = (root / "ras.sock").string();
  config.readTimeout = 30;
  // The program shows each state in its title before it goes on: the client's last steps
  // arrive meanwhile, before the server reads again, and the display's non-blocking reads leave
  // errno as they found the display.
  hooks.stateChanged = [](int state) {
    if (state == kRasWaitCommand) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    errno = EAGAIN;
  };
  server = std::make_unique<ras_server>(config, hooks);
  std::string error;
  ASSERT_EQ(server->start(&error), 0) << error;
  std::thread loop([&] {
    while (server->waitForClient() == ras_server::kSessionEnded) {
    }
  });
  // K the kill code, A its answer read (a: only half of it, the rest left unread when the client
  // closes, which resets the connection), O offline, C close: every order with the answer after
  // the kill and the close last.
  const char* const orders[] = {"C",    "KC",   "OC",   "KAC",  "KaC",  "KOC",  "OKC",
                                "KAOC", "KaOC", "KOAC", "KOaC", "OKAC", "OKaC"};
  for (const char* order : orders) {
    SCOPED_TRACE(order);
    block = true;
    started = aborted = false;
    client = connectClient();
    client.handshake();
    runLoaded("loop.scr");
    if (!started) {
      close(client.fd);
      continue;
    }
    for (const char* step = order; *step; ++step) {
      switch (*step) {
        case 'K': client.put(C(56) + pad(std::to_string(kRasKillCode), 10)); break;
        case 'A': EXPECT_EQ(client.get(4), S(89)); break;
        case 'a': EXPECT_EQ(client.get(2), "70"); break;
        case 'O': client.put(C(93)); break;
        case 'C': close(client.fd); client.fd = -1; break;
      }
    }
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = cpuSeconds();
    Client next = connectClient();
    next.put(C(77));
    EXPECT_EQ(next.get(4, 3000), S(67));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(wall, 1.0);
    EXPECT_LT(cpuSeconds() - cpu0, 0.5 * wall + 0.05) << "a core kept busy meanwhile";
    EXPECT_TRUE(aborted);
    close(next.fd);
  }
  stopByClient();
  loop.join();
  server->stop();
}

// A client that has gone offline no longer holds the server: the next one is served even when
// it connects at once after the offline message, whether the first has closed its end yet or not.
TEST_F(RasServer, TheNextClientIsServedRightAfterTheOffline) {
  config.listen.socketPath = (root / "ras.sock").string();
  server = std::make_unique<ras_server>(config, hooks);
  std::string error;
  ASSERT_EQ(server->start(&error), 0) << error;
  std::thread loop([&] {
    while (server->waitForClient() == ras_server::kSessionEnded) {
    }
  });
  struct Row {
    const char* what;
    bool closeFirst;
    int pauseMs;  // between the first client's end and the next one's connection
  } rows[] = {{"closed, at once", true, 0},  {"closed, 10 ms", true, 10}, {"closed, 50 ms", true, 50},
              {"still open, at once", false, 0}, {"still open, 20 ms", false, 20}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    for (int round = 0; round < 10; ++round) {
      Client first = connectClient();
      first.handshake();
      first.put(C(36));
      ASSERT_EQ(first.get(2), "11") << round;
      first.put(C(71) + pad("x = 1", 512));
      ASSERT_EQ(first.get(8), S(50) + S(57)) << round;
      first.get(4 + 512 + 4);
      first.put(C(93));
      if (r.closeFirst) close(first.fd);
      if (r.pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(r.pauseMs));
      Client next = connectClient();
      next.put(C(77));
      EXPECT_EQ(next.get(4, 2000), S(67)) << round;
      close(next.fd);
      if (!r.closeFirst) close(first.fd);
    }
  }
  stopByClient();
  loop.join();
  server->stop();
}

// The server's own log records its creation and its end with the count of clients that were
// let in: the one that went offline and the one that stopped the server.
TEST_F(RasServer, CreationAndTerminationAreLogged) {
  config.listen.socketPath = (root / "ras.sock").string();
  server = std::make_unique<ras_server>(config, hooks);
  const std::string logPath = (root / "server.log").string();
  std::FILE* log = std::fopen(logPath.c_str(), "w");
  server->setLog(log);
  server->setServerLogging(true);
  std::string error;
  ASSERT_EQ(server->start(&error), 0) << error;
  std::thread loop([&] {
    while (server->waitForClient() == ras_server::kSessionEnded) {
    }
  });
  Client first = connectClient();
  first.handshake();
  first.put(C(36));
  ASSERT_EQ(first.get(2), "11");
  first.put(C(93));
  close(first.fd);
  stopByClient();
  loop.join();
  server->stop();
  std::fclose(log);
  const std::string text = read(logPath);
  for (const char* line : {"\nRemote Access Server (named pipe server) was created.", "\nServer created on : ",
                           "\nRemote Access server terminated on : ", "Total number of valid client connections = 2\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_LT(text.find("Server created on"), text.find("server terminated on"));
}

// A server on a listening socket, taking one client after another, for the Python client.
class RasServerForPython : public RasServer {
 protected:
  // A test that failed half-way leaves the server waiting for clients: a stopping client ends it.
  void TearDown() override {
    if (serving.valid() && serving.wait_for(std::chrono::seconds(0)) != std::future_status::ready) stopByClient();
    RasServer::TearDown();
  }
  void listen() {
    config.listen.socketPath = (root / "ras.sock").string();
    server = std::make_unique<ras_server>(config, hooks);
    std::string error;
    ASSERT_EQ(server->start(&error), 0) << error;
    serving = std::async(std::launch::async, [this] {
      ras_server::End e;
      while ((e = server->waitForClient()) == ras_server::kSessionEnded) {
      }
      return e;
    });
  }
  // tools/ras_client.py with args; answers its exit status, its output in out.
  int python(const std::string& args, std::string* out = nullptr) {
    const std::string cmd = std::string("/usr/bin/python3 ") + TS_TOOLS_DIR + "/ras_client.py --socket " +
                            config.listen.socketPath + " --machine bench-7 " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string text;
    char buf[512];
    while (p && fgets(buf, sizeof buf, p)) text += buf;
    const int st = p ? pclose(p) : -1;
    if (out) *out = text;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
};

TEST_F(RasServerForPython, ThePythonClient) {
  listen();
  auto client = [this](const std::string& args, std::string* out = nullptr) { return python(args, out); };
  std::string out;
  EXPECT_EQ(client("command 'x = 6*7'", &out), 0) << out;
  EXPECT_EQ(out, "42\n");
  EXPECT_NE(script.get().find("x = 6*7"), std::string::npos) << script.get();
  EXPECT_EQ(server->clientMachine(), "bench-7");
  const std::string data = bytesOf(5 * 4096 * 16 + 123);
  write(root / "local.bin", data);
  EXPECT_EQ(client("send " + (root / "local.bin").string() + " in.bin", &out), 0) << out;
  EXPECT_TRUE(read(root / "transfer" / "in.bin") == data);
  EXPECT_EQ(client("get in.bin " + (root / "back.bin").string(), &out), 0) << out;
  EXPECT_TRUE(read(root / "back.bin") == data);
  write(root / "transfer" / "empty.txt", "");
  EXPECT_EQ(client("get empty.txt " + (root / "empty.bin").string(), &out), 0) << out;
  EXPECT_TRUE(fs::exists(root / "empty.bin"));
  EXPECT_EQ(fs::file_size(root / "empty.bin"), 0u);
  EXPECT_NE(client("get ../outside/nothing " + (root / "no.bin").string(), &out), 0) << out;
  EXPECT_EQ(client("status", &out), 0) << out;
  EXPECT_EQ(out, "2\n");
  EXPECT_EQ(client("stop", &out), 0) << out;
  EXPECT_EQ(serving.get(), ras_server::kServerStop);
}

// Files of a whole number of blocks and of a short last block, around the 15 counted blocks after
// which a transfer synchronises, both ways through the Python client (whose schedule is written
// from the protocol: a client out of step reads a 7033 as data, or its 6422 is taken for data).
TEST_F(RasServerForPython, TransferSynchronisesAtTheCountedAndTheLastBlocks) {
  listen();
  const size_t sizes[] = {4096, 13 * 4096 + 1, 15 * 4096, 15 * 4096 + 77, 30 * 4096, 30 * 4096 + 4095};
  std::string out;
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    const std::string data = bytesOf(size), name = "f" + std::to_string(size) + ".bin";
    write(root / name, data);
    ASSERT_EQ(python("send " + (root / name).string() + " " + name, &out), 0) << out;
    EXPECT_TRUE(read(root / "transfer" / name) == data);
    ASSERT_EQ(python("get " + name + " " + (root / "back.bin").string(), &out), 0) << out;
    EXPECT_TRUE(read(root / "back.bin") == data);
  }
  EXPECT_EQ(python("stop", &out), 0) << out;
  EXPECT_EQ(serving.get(), ras_server::kServerStop);
}

}  // namespace

}  // namespace ras_server_test
