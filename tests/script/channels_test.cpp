// Channels beyond the console: a COM port (a pseudo terminal stands for the device), the
// logfile, restricted sessions; and the MAT inverse and determinant against numpy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/system/serial_port.h"
#include "script/session.h"
#include "support/temp_dir.h"
#include "test_data.h"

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
            "ERR_PARAM_OUT_OF_RANGE\n");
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

TEST(RestrictedSession, RunsNoProgramAndWritesOnlyInItsDirectories) {
  TempDir dir;
  ASSERT_EQ(system(("mkdir -p " + (dir / "data")).c_str()), 0);
  auto run = [&](const std::string& text, std::string* output) {
    TempDir::write(dir / "r.scr", text);
    char buffer[512];
    bi_value stop{};
    int status = bi_run_restricted_session(nullptr, (dir / "r.scr").c_str(), (dir / "data").c_str(), buffer, &stop);
    *output = buffer;
    return status;
  };
  std::string out;
  EXPECT_EQ(run("10 x = execute(\"touch " + (dir / "ran") + "\")\n", &out), 1);
  EXPECT_NE(out.find("Command execution is not allowed in this session."), std::string::npos) << out;
  EXPECT_EQ(run("!touch " + (dir / "ran") + "\n", &out), 1);
  EXPECT_EQ(access((dir / "ran").c_str(), F_OK), -1);
  EXPECT_EQ(run("10 logfile is \"" + (dir / "log.txt") + "\"\n", &out), 1);
  EXPECT_NE(out.find("is not allowed in this session."), std::string::npos) << out;
  EXPECT_EQ(run("10 assign @f to \"" + (dir / "data/../x.txt") + "\" \"a\"\n", &out), 1);
  run("10 print 1\nsave \"" + (dir / "saved.scr") + "\"\n", &out);
  EXPECT_NE(out.find("is not allowed in this session."), std::string::npos) << out;
  EXPECT_EQ(access((dir / "saved.scr").c_str(), F_OK), -1);
  EXPECT_EQ(access((dir / "x.txt").c_str(), F_OK), -1);
  // Reading is allowed anywhere, writing inside the data directory.
  EXPECT_EQ(run("10 assign @f to \"" + (dir / "r.scr") + "\"\n20 assign @g to \"" + (dir / "data/y.txt") +
                    "\" \"w\"\n30 output @g; \"ok\"\n",
                &out),
            0)
      << out;
  EXPECT_EQ(TempDir::read(dir / "data/y.txt"), "ok\n");
  // An unrestricted session may run programs.
  EXPECT_EQ(RunScript(dir, "10 print execute(\"true\"); execute(\"false\")\n"), "01\n");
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
