// The two vision clients against the stand-in servers, each in its own process started the way the
// program starts the real ones: what the client answers, and what reached the server (its log).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/vision/vision_clients.h"
#include "analysis/vision/vision_export.h"
#include "core/errors.h"
#include "core/record_owner.h"
#include "core/system/runtime_config.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace vision_clients_test {

namespace {

int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

bool has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

class VisionLink : public testing::Test {
 protected:
  TempDir dir;
  tbRuntimeConfig saved = runtimeConfig;
  std::string log = dir / "stub.log";

  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    // The same test of another build may run beside this one: its camera is its own.
    setenv("TS_VCAM_NAME", ("tessaray-vcam-test" + std::to_string(getpid())).c_str(), 1);
    // The settings of a program started without an initialisation file.
    tb_read_runtime_config((dir / "none.ini").c_str(), &runtimeConfig);
  }
  void TearDown() override {
    if (VisionProIsRunning()) VisionProDisconnect();
    SherlockCmd("shutdown");
    SherlockUseVirtualCam(0);
    runtimeConfig = saved;
    sherlockClientSettings = {0, 0, 0};
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("TS_VCAM_NAME");
  }
  // The server program the client starts: the stand-in with its port, log and knobs.
  std::string server(const std::string& args) {
    const std::string path = dir / "server.sh";
    // Its output goes nowhere: a test run is not held open by a stand-in that outlives it.
    TempDir::write(path, "#!/bin/sh\nexec " + std::string(TS_VISION_STUB) + " " + args + " >/dev/null 2>&1 </dev/null\n");
    chmod(path.c_str(), 0700);
    return path;
  }
  void sherlock(const std::string& knobs) {
    runtimeConfig.sherlock_port = free_port();
    runtimeConfig.sherlock_command_timeout = 1500;
    const std::string p = server("sherlock " + std::to_string(runtimeConfig.sherlock_port) + " " + log + " " + knobs);
    std::snprintf(runtimeConfig.sherlock_server, sizeof runtimeConfig.sherlock_server, "%s", p.c_str());
  }
  void visionPro(const std::string& knobs) {
    static int n = 0;
    const std::string port = std::to_string(getpid()) + "-" + std::to_string(++n);
    std::snprintf(runtimeConfig.vp_port, sizeof runtimeConfig.vp_port, "%s", port.c_str());
    std::snprintf(runtimeConfig.vp_camera_name, sizeof runtimeConfig.vp_camera_name, "vpstest%s", port.c_str());
    runtimeConfig.vp_command_timeout = 700;
    runtimeConfig.vp_connect_wait = 5000;
    const std::string p =
        server("visionpro " + port + " " + log + " " + runtimeConfig.vp_camera_name + " " + knobs);
    std::snprintf(runtimeConfig.vp_application_name, sizeof runtimeConfig.vp_application_name, "%s", p.c_str());
  }
  // Whether the server's log comes to hold the line: what it does after a reply the client has
  // no part in, so the test waits for the server to say it was done.
  bool logged(const std::string& line) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!has(lines_of(log), line) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return has(lines_of(log), line);
  }
  // "ok" when the PGM the server wrote equals the numpy picture the expression makes of x and y.
  std::string pgm_is(const std::string& file, const std::string& expr) {
    const std::string py = "import sys, numpy as np\nfrom PIL import Image\n"
                           "a = np.asarray(Image.open(sys.argv[1])).astype(np.int64)\n"
                           "y, x = np.mgrid[0:a.shape[0], 0:a.shape[1]]\n"
                           "w = " + expr + "\n"
                           "print('ok' if (a == w).all() else 'differ %d' % (a != w).sum())\n";
    TempDir::write(dir / "pgm.py", py);
    return run_shell("/usr/bin/python3 " + (dir / "pgm.py") + " " + file);
  }
};

// ---- Sherlock

TEST_F(VisionLink, SherlockShutdownOnlyInLowerCase) {
  sherlock("--split");
  EXPECT_STREQ(SherlockCmd("QV PatCtrX"), "320.5");  // a reply in two segments comes whole
  EXPECT_STREQ(SherlockCmd("Shutdown"), "OK");
  EXPECT_EQ(isSherlockRunning(), 1);
  EXPECT_STREQ(SherlockCmd("shutdown"), "OK");
  EXPECT_EQ(isSherlockRunning(), 0);
  // The server notes its end after the last reply went out; its lines are read from then on.
  (void)logged("ended");
  const auto got = lines_of(log);
  EXPECT_TRUE(has(got, "S: VCAMOFF -> OK"));
  EXPECT_TRUE(has(got, "S: Shutdown -> OK"));
  EXPECT_TRUE(has(got, "S: shutdown -> OK"));
  EXPECT_TRUE(has(got, "ended"));
}

// The client keeps at most 511 characters of a reply, whatever the server sends, and one that
// fills the longest text a reply may be comes whole.
TEST_F(VisionLink, SherlockRepliesAreCutAt511Characters) {
  sherlock("--answer QV 700 --split");
  std::string want;
  for (int i = 0; i < 511; ++i) want += char('0' + i % 10);
  EXPECT_EQ(std::string(SherlockCmd("QV PatCtrX")), want);
}

TEST_F(VisionLink, SherlockLoadAnswersAtOnceAndTheNextQueryWaits) {
  sherlock("--delay LO 600");
  ASSERT_STREQ(SherlockCmd("QV PatScore"), "0.875");
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_STREQ(SherlockCmd("LO job.inv"), "");
  const auto t1 = std::chrono::steady_clock::now();
  EXPECT_STREQ(SherlockCmd("QV PatCtrY"), "200.25");
  const auto t2 = std::chrono::steady_clock::now();
  EXPECT_LT(t1 - t0, std::chrono::milliseconds(300));
  EXPECT_GE(t2 - t0, std::chrono::milliseconds(550));
  const auto got = lines_of(log);
  const auto lo = std::find(got.begin(), got.end(), "S: LO job.inv -> ");
  const auto qv = std::find(got.begin(), got.end(), "S: QV PatCtrY -> 200.25");
  EXPECT_TRUE(lo != got.end() && qv != got.end() && lo < qv);
}

// A load command in lower case is sent in the background as well.
TEST_F(VisionLink, SherlockLoadInLowerCaseAnswersAtOnce) {
  sherlock("--delay lo 600");
  ASSERT_STREQ(SherlockCmd("QV PatScore"), "0.875");
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_STREQ(SherlockCmd("lo job.inv"), "");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(300));
  EXPECT_STREQ(SherlockCmd("QV PatCtrY"), "200.25");
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(550));
}

TEST_F(VisionLink, SherlockRepliesThatNeverComeAreBoundedErrors) {
  sherlock("--drop QV");
  EXPECT_STREQ(SherlockCmd("QV PatScore"), "ERROR");
  EXPECT_EQ(isSherlockRunning(), 0);
  // The next command starts the link afresh.
  EXPECT_STREQ(SherlockCmd("RUN"), "OK");
}

TEST_F(VisionLink, SherlockSettingsAreTrimmedAndChecked) {
  sherlock("");
  ASSERT_STREQ(SherlockCmd("RUN"), "OK");
  EXPECT_EQ(SherlockSetParam(" Debug \t", "2"), 0);
  EXPECT_EQ(sherlockClientSettings.debug, 2);
  EXPECT_EQ(SherlockSetParam("use_camera", "2"), 2);
  EXPECT_EQ(SherlockSetParam("virtual", "7"), ERR_INVALID_PARAM);
  EXPECT_EQ(SherlockSetParam("bogus", "1"), 1);
  // The virtual camera cannot come once the link runs without it.
  EXPECT_EQ(SherlockSetParam("virtual", "1"), ERR_SET_VCAM_BEFORE_SHERLOCK_INIT);
  runtimeConfig.use_vcam = 1;
  EXPECT_STREQ(SherlockCmd("RUN"), "ERROR INIT Sherlock");
  EXPECT_TRUE(has(lines_of(log), "S: DEBUG 2 -> OK"));
}

// Each setting's range, read as a leading decimal integer: a value without one is a bad value.
// No link is needed for any of them.
TEST(SherlockSettings, ValuesAndTheirRanges) {
  const sherlockSettings saved = sherlockClientSettings;
  struct {
    const char* name;
    const char* value;
    int result;
    int32_t use_camera, debug;
    uint8_t timing;
  } cases[] = {
      {"use_camera", "1", 0, 1, 0, 0},   {"use_camera", "0", 0, 0, 0, 0},   {"use_camera", "1x", 0, 1, 0, 0},
      {"use_camera", "2", 2, 9, 0, 0},   {"use_camera", "-1", 2, 9, 0, 0},  {"use_camera", "abc", 2, 9, 0, 0},
      {"use_camera", "", 2, 9, 0, 0},    {"USE_CAMERA", "0", 0, 0, 0, 0},   {"time", "1", 0, 9, 0, 1},
      {"time", "2", 0, 9, 0, 0},         {"time", "0", 0, 9, 0, 0},         {"time", "x", 2, 9, 0, 7},
      {"debug", "3", 0, 9, 3, 0},        {"debug", "0", 0, 9, 0, 0},        {"debug", "-2", 0, 9, -2, 0},
      {"debug", "z", ERR_INVALID_PARAM, 9, 5, 0},
      {"virtual", "0", 0, 9, 0, 0},      {"virtual", "2", ERR_INVALID_PARAM, 9, 0, 0},
      {"virtual", "-1", ERR_INVALID_PARAM, 9, 0, 0}, {"virtual", "no", ERR_INVALID_PARAM, 9, 0, 0},
      {"debugs", "1", 1, 9, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    sherlockClientSettings = {9, 7, 5};
    EXPECT_EQ(SherlockSetParam(c.name, c.value), c.result);
    EXPECT_EQ(sherlockClientSettings.use_camera, c.use_camera);
    if (std::string(c.name) == "debug") {
      EXPECT_EQ(sherlockClientSettings.debug, c.debug);
    }
    if (std::string(c.name) == "time") {
      EXPECT_EQ(sherlockClientSettings.timing, c.timing);
    }
  }
  EXPECT_EQ(SherlockUseVirtualCam(0), 0);
  sherlockClientSettings = saved;
}

TEST_F(VisionLink, SherlockVirtualCameraCarriesTheExportedFrame) {
  sherlock("--vcam");
  runtimeConfig.use_vcam = 1;
  runtimeConfig.vcam_width = 64;
  runtimeConfig.vcam_height = 48;
  EXPECT_STREQ(SherlockCmd("IN1"), "ERROR Cannot investigate virtual camera image not ready.");
  ASSERT_EQ(isSherlockVcamRunning(), 1);
  EXPECT_STREQ(SherlockCmd("in1"), "ERROR Cannot investigate virtual camera image not ready.") << "in lower case too";
  DataOwner m(windowInfo{0, 0, 40, 30});
  ASSERT_EQ(m.alloc(), 0);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) m.m.matrix[y * 40 + x] = x == 5 ? kNoData : x * 100 + y * 7;
  ASSERT_EQ(SaveToBMP(&m.m, nullptr, 64, 48, "virtual", kVisionHeightMask, 5, 5, 1), 0);
  EXPECT_STREQ(SherlockCmd("IN1"), "OK");
  const std::string pgm = dir / "vcam.pgm";
  EXPECT_STREQ(SherlockCmd(("SNAP " + pgm).c_str()), "OK");
  EXPECT_EQ(pgm_is(pgm, "np.where((x < 40) & (y < 30) & (x != 5), 250, 0)"), "ok\n");
  const auto got = lines_of(log);
  EXPECT_FALSE(has(got, "S: IN1 -> ERROR Cannot investigate virtual camera image not ready."));
  EXPECT_TRUE(has(got, "S: USEVCAM -> OK"));
  EXPECT_TRUE(has(got, "image virtual 64x48"));
  SherlockCmd("shutdown");
  struct stat st;
  EXPECT_NE(stat(("/dev/shm/" + std::string(sherlockCameraName()) + "_buffer").c_str(), &st), 0);  // unlinked at shutdown
}

// ---- VisionPro

TEST_F(VisionLink, VisionProRetriesOneRefusal) {
  visionPro("--refuse 1");
  ASSERT_EQ(VisionProInit(), 0);
  EXPECT_TRUE(VisionProIsRunning());
  EXPECT_STREQ(VisionProCmd("QO Tool.Score"), "0.875");
  ASSERT_EQ(VisionProDisconnect(), 0);
  const auto got = lines_of(log);
  EXPECT_TRUE(has(got, "refused"));
  EXPECT_TRUE(has(got, "disconnect request"));
}

TEST_F(VisionLink, VisionProFailsOnTheSecondRefusal) {
  visionPro("--refuse 2");
  EXPECT_EQ(VisionProInit(), ERR_VPRO_SRV_CONNECT);
  EXPECT_FALSE(VisionProIsRunning());
  EXPECT_STREQ(VisionProCmd("RT"), "ERROR, Not connected to server.");
}

// A server that takes the connection but never says it is there: the connect fails, and the
// commands after it answer that there is no connection.
TEST_F(VisionLink, VisionProWithoutTheConnectMessageFails) {
  visionPro("--no-hello");
  runtimeConfig.vp_connect_wait = 300;
  EXPECT_EQ(VisionProInit(), ERR_VPRO_SRV_CONNECT);
  EXPECT_FALSE(VisionProIsRunning());
  EXPECT_STREQ(VisionProCmd("RT"), "ERROR, Not connected to server.");
}

TEST_F(VisionLink, VisionProCommandsAndTheirLimits) {
  visionPro("--drop SLOW --leave BYE");
  ASSERT_EQ(VisionProInit(), 0);
  const std::string longCommand(300, 'A');
  EXPECT_STREQ(VisionProCmd(longCommand.c_str()), "ERROR, Command string is too long.");
  EXPECT_STREQ(VisionProCmd("SLOW"), "ERROR, Timeout waiting for response from server.");
  EXPECT_STREQ(VisionProCmd("BYE"), "OK");
  // The server's disconnect message, once it is there, ends the link.
  ASSERT_TRUE(logged("left"));
  EXPECT_STREQ(VisionProCmd("RT"), "ERROR, Not connected to server.");
  EXPECT_FALSE(VisionProIsRunning());
  const auto got = lines_of(log);
  for (const std::string& l : got) EXPECT_EQ(l.find("AAAA"), std::string::npos) << l;
  EXPECT_TRUE(has(got, "V: SLOW -> OK"));
  EXPECT_FALSE(has(got, "V: RT -> OK"));
}

// A reply that comes after its command timed out waits in the queue: the next command finds it
// there, answers so and disconnects.
TEST_F(VisionLink, VisionProALateReplyEndsTheLink) {
  visionPro("--delay LATE 1200");
  ASSERT_EQ(VisionProInit(), 0);
  EXPECT_STREQ(VisionProCmd("LATE"), "ERROR, Timeout waiting for response from server.");
  ASSERT_TRUE(logged("late reply sent"));
  EXPECT_STREQ(VisionProCmd("RT"), "ERROR, Unexpected message from server, disconnecting from server.");
  EXPECT_FALSE(VisionProIsRunning());
}

TEST_F(VisionLink, VisionProUnacknowledgedDisconnectAnswers258) {
  visionPro("--no-ack");
  ASSERT_EQ(VisionProInit(), 0);
  EXPECT_EQ(VisionProDisconnect(), 258);
  EXPECT_FALSE(VisionProIsRunning());
}

TEST_F(VisionLink, VisionProMatrixTakesTheOverlap) {
  visionPro("");
  ASSERT_EQ(VisionProInit(), 0);
  auto picture = [](int w, int h, int salt) {
    greyImage* g = grey_image_new(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) *grey_image_pixel(g, x, y) = uint8_t((x * 7 + y * 13 + salt) % 251);
    return g;
  };
  greyImage* big = picture(800, 600, 0);
  ASSERT_EQ(VisionProSaveImage(big), 0);
  grey_image_free(big);
  const std::string pgm = dir / "matrix.pgm";
  EXPECT_STREQ(VisionProCmd(("SNAP " + pgm).c_str()), "OK");
  EXPECT_EQ(pgm_is(pgm, "(x * 7 + y * 13) % 251"), "ok\n");
  greyImage* small = picture(320, 240, 100);
  ASSERT_EQ(VisionProSaveImage(small), 0);
  grey_image_free(small);
  EXPECT_STREQ(VisionProCmd(("SNAP " + pgm).c_str()), "OK");
  EXPECT_EQ(pgm_is(pgm, "np.where((x < 320) & (y < 240), (x * 7 + y * 13 + 100) % 251, (x * 7 + y * 13) % 251)"),
            "ok\n");
}

}  // namespace

}  // namespace vision_clients_test
