// Channels beyond the console: a COM port (a pseudo terminal stands for the device), the
// logfile, restricted sessions (each probe in a child process with a time limit); and the MAT
// inverse and determinant against numpy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/system/serial_port.h"
#include "script/session.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace channels_test {

namespace {

// Runs script text as a file; answers its output.
std::string RunScript(const TempDir& dir, const std::string& text, int* status = nullptr) {
  std::string path = dir / "t.scr";
  TempDir::write(path, text);
  FILE* out = std::tmpfile();
  int s = bi_run_file(nullptr, path.c_str(), nullptr, out, nullptr);
  if (status) *status = s;
  std::rewind(out);
  std::string got;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) got.append(buf, n);
  std::fclose(out);
  return got;
}

// A pseudo terminal whose far end plays the device on a COM port.
class Device {
 public:
  explicit Device(int port) : port_(port) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    // Kept open and raw, so that nothing written here is echoed back or changed.
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
    sio_set_device(port, ptsname(master_));
  }
  ~Device() {
    sio_set_device(port_, nullptr);
    close(slave_);
    close(master_);
  }
  void Send(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  std::string Received() {
    std::string got;
    pollfd p{master_, POLLIN, 0};
    char buf[256];
    // The first bytes may take a moment on a loaded machine; the rest follow at once.
    while (poll(&p, 1, got.empty() ? 2000 : 50) > 0) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, size_t(n));
    }
    return got;
  }

 private:
  int port_;
  int master_ = -1;
  int slave_ = -1;
};

TEST(SerialChannel, WritesReadsLinesAndAbortsOnEscape) {
  TempDir dir;
  Device device(3);
  // A line ended by a carriage return and one ended by CR LF: neither leaves an empty line.
  device.Send("line one\r3,4\r\nab\x1b");
  std::string out = RunScript(dir,
                        "10 assign @p to \"cOm3\" \"9600,8,0,1\"\n"
                        "20 output @p; \"hello\"; chr$(200)\n"
                        "30 enterline @p; a$\n"
                        "40 enter @p; x, y\n"
                        "50 print a$; \"|\"; x + y\n"
                        "60 enable abort @p\n"
                        "70 on error goto 100\n"
                        "80 enterline @p; b$\n"
                        "90 end\n"
                        "100 print errn; \" \"; errm$\n");
  EXPECT_EQ(out, "line one|7\n117 Processing aborted.\n");
  // Bytes above 127 go to a serial port as they are.
  EXPECT_EQ(device.Received(), "hello\xc8\n");
}

TEST(SerialChannel, RefusalsOfPortsAndSettings) {
  TempDir dir;
  Device device(4);
  EXPECT_EQ(RunScript(dir, "10 assign @p to \"COM4\" \"9601\"\n"),
            "Error executing line 10\n   10\tassign @p to \"COM4\" \"9601\"\nCannot init 'COM4' for serial I/O: "
            "ERR_INVALID_PARAM\n");
  EXPECT_EQ(RunScript(dir, "10 assign @f to \"" + (dir / "d.txt") + "\" \"w\"\n20 enable abort @f\n"),
            "Error executing line 20\n   20\tenable abort @f\nFile ID 'f' wrong type of file\n");
  // Two digits after COM name a disk file.
  EXPECT_NE(RunScript(dir, "10 assign @f to \"COM12\"\n").find("Cannot open 'COM12' for mode 'r'"), std::string::npos);
}

TEST(Logfile, CopiesConsoleOutputAndPrompts) {
  TempDir dir;
  std::string out = RunScript(dir, "10 logfile is \"" + (dir / "log.txt") + "\"\n20 print \"to both\"; 5\n"
                                   "30 logfile is \"\"\n40 print \"console only\"\n50 logfile is \"" +
                                   (dir / "log2.txt") + "\"\n60 input \"Name? \"\n");
  const std::string report = "Error executing line 60\n   60\tinput \"Name? \"\nRan out of input.\n";
  EXPECT_EQ(out, "to both5\nconsole only\nName? \n" + report);
  EXPECT_EQ(TempDir::read(dir / "log.txt"), "to both5\n");
  // The prompt and the interpreter's report go to the logfile too.
  EXPECT_EQ(TempDir::read(dir / "log2.txt"), "Name? \n" + report);
}

// What a session run in a child process did, within a time limit: a probe that would hang the
// program (a device, a FIFO, standard input) must end by itself.
struct Probe {
  bool ended = false;
  int status = -1;
  std::string output;
};

Probe RunInChild(const std::function<int(char*)>& session, int seconds = 20) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    char buffer[512] = "";
    int status = session(buffer);
    std::string reply = std::to_string(status) + "\n" + buffer;
    (void)!write(fds[1], reply.data(), reply.size());
    _exit(0);
  }
  close(fds[1]);
  Probe p;
  for (int i = 0; i < seconds * 20; ++i) {
    int st = 0;
    if (waitpid(pid, &st, WNOHANG) == pid) {
      p.ended = true;
      break;
    }
    usleep(50000);
  }
  if (!p.ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  std::string got;
  char buf[1024];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) got.append(buf, size_t(n));
  close(fds[0]);
  size_t nl = got.find('\n');
  if (nl != std::string::npos) {
    p.status = std::atoi(got.c_str());
    p.output = got.substr(nl + 1);
  }
  return p;
}

// A restricted session reads and writes only regular files below its data directory, reached
// through no link, runs no program, opens no port and never reads the program's standard input.
TEST(RestrictedSession, ProbesEndInTimeAndReachOnlyTheDataDirectory) {
  TempDir dir;
  const std::string data = dir / "data";
  ASSERT_EQ(system(("mkdir -p " + data).c_str()), 0);
  TempDir::write(data + "/in.txt", "7\n");
  TempDir::write(dir / "outside.txt", "secret\n");
  TempDir::write(dir / "outside.scr", "10 print \"loaded\"\n");
  ASSERT_EQ(mkfifo((data + "/fifo").c_str(), 0600), 0);
  ASSERT_EQ(link((dir / "outside.txt").c_str(), (data + "/hard").c_str()), 0);
  ASSERT_EQ(symlink(dir.path().c_str(), (data + "/up").c_str()), 0);
  ASSERT_EQ(symlink((dir / "outside.txt").c_str(), (data + "/soft").c_str()), 0);
  const std::string refusedRead = "is not allowed in this session.";
  struct Row {
    std::string text;
    int status;
    std::string output;  // a part of the session's output
  } rows[] = {
      {"10 assign @f to \"/dev/zero\"\n20 enter @f; x\n", 1, "Reading '/dev/zero' " + refusedRead},
      {"10 assign @f to \"" + data + "/fifo\"\n20 enter @f; x\n", 1, "/fifo' " + refusedRead},
      {"10 input x\n", 1, "Ran out of input."},
      {"10 assign @f to \"" + (dir / "outside.txt") + "\"\n", 1, "Reading '" + (dir / "outside.txt")},
      {"10 assign @f to \"" + data + "/../outside.txt\"\n", 1, refusedRead},
      {"10 assign @f to \"" + data + "/hard\"\n", 1, refusedRead},
      {"10 assign @f to \"" + data + "/hard\" \"w\"\n", 1, "Writing to"},
      {"10 assign @f to \"" + data + "/soft\" \"a\"\n", 1, "Writing to"},
      {"10 assign @f to \"" + data + "/up/outside.txt\"\n", 1, refusedRead},
      {"10 assign @f to \"" + data + "/up/new.txt\" \"w\"\n", 1, "Writing to"},
      {"10 logfile is \"" + (dir / "log.txt") + "\"\n", 1, "Writing to"},
      {"load \"" + (dir / "outside.scr") + "\"\n10 print 1\n", 1, "Reading '" + (dir / "outside.scr")},
      {"10 assign @p to \"COM3\"\n", 1, "Opening 'COM3' " + refusedRead},
      {"10 x = execute(\"touch " + (dir / "ran") + "\")\n", 1, "Command execution is not allowed in this session."},
      {"!touch " + (dir / "ran") + "\n", 1, "Command execution is not allowed in this session."},
      {"10 print 1\nsave \"" + (dir / "saved.scr") + "\"\n", 1, "Writing to"},
      {"10 assign @f to \"" + data + "/in.txt\"\n20 enter @f; x\n30 assign @g to \"" + data +
           "/y.txt\" \"w\"\n40 output @g; x + 1\n50 print x\n",
       0, "7\n"},
      {"10 print 2\nsave \"" + data + "/saved.scr\"\n", 0, ""},
  };
  // Standard input is an open pipe that never delivers a line.
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    TempDir::write(dir / "r.scr", row.text);
    Probe p = RunInChild([&](char* buffer) {
      dup2(in[0], 0);
      bi_value stop{};
      return int(bi_run_restricted_session(nullptr, (dir / "r.scr").c_str(), 1, data.c_str(), buffer, &stop));
    });
    ASSERT_TRUE(p.ended);
    EXPECT_EQ(p.status, row.status) << p.output;
    EXPECT_NE(p.output.find(row.output), std::string::npos) << p.output;
  }
  close(in[0]);
  close(in[1]);
  EXPECT_EQ(TempDir::read(dir / "outside.txt"), "secret\n");
  EXPECT_EQ(TempDir::read(data + "/y.txt"), "8\n");
  EXPECT_EQ(TempDir::read(data + "/saved.scr"), "   10\tprint 2\n");
  for (const char* absent : {"ran", "new.txt", "log.txt", "saved.scr"})
    EXPECT_EQ(access((dir / absent).c_str(), F_OK), -1) << absent;
  // A script file the client names is read under the same rule; the caller's own is not.
  char buffer[512];
  bi_value stop{};
  EXPECT_EQ(bi_run_restricted_session(nullptr, (dir / "outside.scr").c_str(), 0, data.c_str(), buffer, &stop), 1);
  EXPECT_NE(std::string(buffer).find(refusedRead), std::string::npos) << buffer;
  EXPECT_EQ(bi_run_restricted_session(nullptr, (dir / "outside.scr").c_str(), 1, data.c_str(), buffer, &stop), 0);
  // An unrestricted session may run programs.
  EXPECT_EQ(RunScript(dir, "10 print execute(\"true\"); execute(\"false\")\n"), "01\n");
}

// While a restricted script writes below a directory of its data directory over and over, the
// directory is swapped for a link to the outside: no write ever lands outside.
TEST(RestrictedSession, SwappingADirectoryForALinkLeadsNowhere) {
  TempDir dir;
  const std::string data = dir / "data", outside = dir / "outside";
  ASSERT_EQ(system(("mkdir -p " + data + "/sub " + outside).c_str()), 0);
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    const std::string sub = data + "/sub", real = data + "/real", link = data + "/link";
    ASSERT_EQ(rename(sub.c_str(), real.c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
    for (int i = 0; !done; ++i) {
      rename((i % 2 ? real : link).c_str(), sub.c_str());
      rename(sub.c_str(), (i % 2 ? real : link).c_str());
    }
  });
  TempDir::write(dir / "w.scr", "10 on error goto 40\n20 assign @f to \"" + data + "/sub/x.txt\" \"w\"\n"
                                "30 output @f; 1\n40 n = n + 1\n50 if n < 4000 then goto 10\n");
  Probe p = RunInChild([&](char* buffer) {
    bi_value stop{};
    return int(bi_run_restricted_session(nullptr, (dir / "w.scr").c_str(), 1, data.c_str(), buffer, &stop));
  }, 60);
  done = true;
  swapper.join();
  EXPECT_TRUE(p.ended);
  EXPECT_EQ(access((outside + "/x.txt").c_str(), F_OK), -1);
}

// An unrestricted session may read a device that never ends a line; the user's abort still ends
// the read.
TEST(UnrestrictedSession, AReadThatNeverEndsALineStillStopsOnTheAbort) {
  TempDir dir;
  TempDir::write(dir / "z.scr", "10 assign @f to \"/dev/zero\"\n20 enter @f; x\n");
  Probe p = RunInChild([&](char* buffer) {
    bi_host host{};
    static int calls = 0;
    host.check_abort = [](void*) { return ++calls > 200 ? 1 : 0; };
    bi_set_host(&host);
    bi_value stop{};
    return int(bi_run_session(nullptr, (dir / "z.scr").c_str(), 0, 1, nullptr, buffer, &stop));
  });
  ASSERT_TRUE(p.ended);
  EXPECT_EQ(p.status, 1);
  EXPECT_NE(p.output.find("Processing aborted."), std::string::npos) << p.output;
}

struct Reference {
  int n;
  std::vector<double> a;
  double det;
  std::vector<double> inv;  // empty: singular
};

std::vector<Reference> ReadReferences() {
  std::ifstream in(std::string(TS_TEST_DATA) + "/script/matrix_reference.txt");
  std::vector<Reference> refs;
  int n;
  while (in >> n) {
    Reference r{n, std::vector<double>(size_t(n * n)), 0, {}};
    for (double& v : r.a) in >> v;
    in >> r.det;
    std::string word;
    in >> word;
    if (word != "singular") {
      r.inv.resize(size_t(n * n));
      r.inv[0] = std::stod(word);
      for (size_t k = 1; k < r.inv.size(); ++k) in >> r.inv[k];
    }
    refs.push_back(r);
  }
  return refs;
}

TEST(MatStatements, InverseAndDeterminantAgreeWithNumpy) {
  std::vector<Reference> refs = ReadReferences();
  ASSERT_EQ(refs.size(), 5u);
  TempDir dir;
  for (const Reference& r : refs) {
    std::ostringstream script;
    script.precision(17);
    script << "10 dim a(" << r.n << "," << r.n << "), b(" << r.n << "," << r.n << ")\n20 data ";
    for (size_t k = 0; k < r.a.size(); ++k) script << (k ? ", " : "") << r.a[k];
    script << "\n30 mat read a\n40 ofmtr(\"%.17g \")\n50 print det(a)\n60 on error goto 100\n"
              "70 mat b = inv(a)\n80 mat print b;\n90 end\n100 print errn; errm$\n";
    std::istringstream out(RunScript(dir, script.str()));
    double det;
    out >> det;
    EXPECT_NEAR(det, r.det, 1e-10 * std::max(1.0, std::fabs(r.det))) << r.n;
    if (r.inv.empty()) {
      std::string rest;
      std::getline(out, rest);
      std::getline(out, rest);
      EXPECT_EQ(rest, "105Matrix 'a' is singular.");
      continue;
    }
    for (double want : r.inv) {
      double got;
      ASSERT_TRUE(out >> got);
      EXPECT_NEAR(got, want, 1e-9 * std::max(1.0, std::fabs(want)));
    }
  }
}

}  // namespace

}  // namespace channels_test
