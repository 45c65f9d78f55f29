// The bundled flatness gauge measured as a user measures with it, on a private Xvfb: the program
// started on cfg/gauge with the part of each row drawn by the camera's world, a zero gage without
// the part, the part put back, "Goto Measure Pos", "MEASURE" and "Save Data", each through a
// remote client's script. The saved file is read back by tools/ftp_gauge_reference.py (numpy on
// the data file's layout) and compared with the part the world draws: each face's flatness and
// the wedge within 0.1 %, every point of both faces valid, the lateral resolution the world's
// pitch; the thickness the program shows ("Size AB - Datum") and the one the saved file gives
// within 2 DMI counts of the part's mean thickness.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_on_display.h"
#include "support/remote_reply.h"
#include "support/run_shell.h"
#include "test_data.h"

namespace {

struct Part {
  const char* name;
  double thickness, radius_a, radius_b, tilt_x, tilt_y, wedge, wedge_angle;
};

void PrintTo(const Part& p, std::ostream* os) { *os << p.name; }

// One DMI count of the program's reading: 9.88782 nm scaled by the DMI scale of 2.
constexpr double kDmiCount = 2 * 9.88782e-9;
constexpr double kPitch = 14.8e-6;

class GaugeRun : public xvfb::ProgramOnDisplayTest {
 protected:
  std::string remote(const std::string& script) {
    return remote::runScript(TS_REMOTE_BIN, dir_ / "xdg", "gauge", script);
  }
  // The program started on the bundled gauge (with the part of the row, or the bundled one), its
  // zero gage made without the part, the part put back and both faces brought into focus.
  void startOn(const Part* p) {
    useConfiguration(std::string(TS_BUNDLED_CFG) + "/gauge");
    if (HasFatalFailure()) return;
    if (p) drawPart(*p);
    if (HasFatalFailure()) return;
    TempDir::write(dir_ / "cfg/Tessaray.cfg", "# Tessaray default config\n+Gauge.app\n");
    TempDir::write(dir_ / "cfg/trc_server.ini",
                   "[TessarayRemoteControlServer]\nEnabled=yes\nAutoStart=YES\nProtocolSequence=ncalrpc\n"
                   "EndPoint=gauge\nScriptDataDirs=" + (dir_ / "work") + "\n");
    ASSERT_EQ(system(("cp " + std::string(TS_BUNDLED_CFG) + "/gauge/ZeroGage65.set " + (dir_ / "work/")).c_str()), 0);
    start(TS_TESSARAY_BIN, {});
    ASSERT_TRUE(wait_for([&] { return log().find("Opening App Gauge.app") != std::string::npos; })) << log();
    partFile(false);
    ASSERT_TRUE(remote::parseReply(remote("zerogage")).done) << log();
    partFile(true);
    ASSERT_TRUE(remote::parseReply(remote("clickon(getid(\"Buttons/Goto Measure Pos\"))")).done) << log();
  }
  // MEASURE and Save Data into `saved`; the size shown, in metres.
  void measureInto(const std::string& saved, double* shownSize) {
    const remote::Reply r = remote::parseReply(remote("measure\nsavedata(0, \"" + saved + "\")\n" +
                                                      remote::printItemValue(kSize, "nm")));
    ASSERT_TRUE(r.done) << log();
    ASSERT_EQ(r.numbers.size(), 2u) << r.printed;
    *shownSize = r.value(0) * 1e-9;
  }
  static constexpr const char* kSize = "Results/FTP Results AB/Results/Size AB - Datum";
  // The part in the gauge or out, the DMIs' laser beam through and no frame lost, unless the
  // faults' keys that follow (the later line of a key holds) say otherwise.
  void partFile(bool in, const std::string& faults = "") {
    TempDir::write(dir_ / "cfg/sim_gauge_part.ini",
                   std::string("part = ") + (in ? "1" : "0") + "\ndmi = 1\nlost_frames = 0\nstuck = 0\n" + faults);
  }
  // The world's knobs of the part replaced in the bundled configuration's copy.
  void drawPart(const Part& p) {
    std::string ini = TempDir::read(dir_ / "cfg/DuVud.ini");
    auto knob = [&](const std::string& key, double v) {
      const size_t at = ini.find("\n" + key + " = ");
      ASSERT_NE(at, std::string::npos) << key;
      const size_t end = ini.find('\n', at + 1);
      char line[96];
      std::snprintf(line, sizeof line, "\n%s = %.17g", key.c_str(), v);
      ini.replace(at, end - at, line);
    };
    knob("gauge_thickness", p.thickness);
    knob("gauge_radius_a", p.radius_a);
    knob("gauge_radius_b", p.radius_b);
    knob("gauge_wedge", p.wedge);
    knob("gauge_wedge_angle", p.wedge_angle);
    ini += "gauge_tilt_x = " + std::to_string(p.tilt_x) + "\ngauge_tilt_y = " + std::to_string(p.tilt_y) + "\n";
    TempDir::write(dir_ / "cfg/DuVud.ini", ini);
  }
};

class GaugeMeasure : public GaugeRun, public testing::WithParamInterface<Part> {};
class GaugeFaults : public GaugeRun {};

TEST_P(GaugeMeasure, SavedMapsAndResultsMatchThePart) {
  const Part& p = GetParam();
  startOn(&p);
  if (HasFatalFailure()) return;
  const std::string saved = dir_ / "work/part.dat";
  double shownSize = 0;
  measureInto(saved, &shownSize);
  if (HasFatalFailure()) return;

  char args[256];
  std::snprintf(args, sizeof args, " %.17g %.17g %.17g %.17g %.17g %.17g %.17g", p.thickness, p.radius_a,
                p.radius_b, p.tilt_x, p.tilt_y, p.wedge, p.wedge_angle);
  const std::string out = run_shell(std::string("/usr/bin/python3 ") + TS_TOOLS_DIR + "/ftp_gauge_reference.py faces " + saved + args);
  std::istringstream in(out);
  double pitch = 0, dist = 0, wedge = 0, trueWedge = 0, size = 0, trueSize = 0;
  in >> pitch >> dist;
  ASSERT_TRUE(in) << out;
  EXPECT_NEAR(pitch, kPitch, kPitch * 1e-6) << "the lateral resolution saved is not the world's pitch";
  for (const char* face : {"A", "B"}) {
    SCOPED_TRACE(face);
    long valid = 0, points = 0;
    double flatness = 0, trueFlatness = 0;
    in >> valid >> points >> flatness >> trueFlatness;
    ASSERT_TRUE(in) << out;
    EXPECT_EQ(valid, points) << "points of the face without data";
    EXPECT_NEAR(flatness, trueFlatness, 1e-3 * trueFlatness + 1e-9);
  }
  in >> wedge >> trueWedge >> size >> trueSize;
  ASSERT_TRUE(in) << out;
  EXPECT_NEAR(wedge, trueWedge, 1e-3 * trueWedge + 1e-9);
  EXPECT_NEAR(size, trueSize, 2 * kDmiCount) << "the saved file's size";
  EXPECT_NEAR(shownSize, trueSize, 2 * kDmiCount) << "Size AB - Datum";
  // What the file gives and what the window shows are one size.
  EXPECT_NEAR(shownSize, size, 2 * kDmiCount);
  kill(pid_, SIGTERM);
  ASSERT_NE(wait_exit(), -1);
}

// A measurement that fails ends in its own message, and the data saved before stay as they were:
// the script stops at the failed "measure", before its "savedata".
struct Fault {
  const char* name;
  const char* keys;  // of the part file
  const char* message;
  bool escape = false;  // Escape typed on the window while the measurement runs
  const char* first = "";  // the script's lines before "measure"
};

TEST_F(GaugeFaults, EachEndsInItsOwnMessageWithTheSavedFileUnchanged) {
  startOn(nullptr);
  if (HasFatalFailure()) return;
  const std::string saved = dir_ / "work/part.dat";
  double size = 0;
  measureInto(saved, &size);
  if (HasFatalFailure()) return;
  const std::string before = TempDir::read(saved);
  ASSERT_FALSE(before.empty());
  // Lost frames: one in each of the scan's three tries.
  const Fault faults[] = {
      {"DMI beam interrupted", "dmi = 0\n", " DMI laser beam interrupted. "},
      {"lost frames", "lost_frames = 3\n", " Could not keep up with frame grabber. "},
      {"Escape", "", " Processing aborted. ", true},
      // The bundled gauge measures both faces at one position, so its MEASURE drives no axis:
      // the stage is driven to the measure position first, as a user does.
      {"stuck stage", "stuck = 1\n", " Motion controller error. ", false,
       "clickon(getid(\"Buttons/Goto Measure Pos\"))\n"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    partFile(true, f.keys);
    usleep(200000);  // the board reads the file again at its next frame
    auto measuring = std::async(std::launch::async, [&] { return remote(std::string(f.first) + "measure\nsavedata(0, \"" + saved + "\")\n"); });
    // Escape again and again until the script has ended: the first ones may come before the
    // measurement looks at the keyboard.
    while (f.escape && measuring.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
      (void)xdotool({"mousemove", "512", "384", "key", "Escape"});
    const std::string out = measuring.get();
    EXPECT_FALSE(remote::parseReply(out).done) << out;
    EXPECT_NE(out.find(f.message), std::string::npos) << out;
    EXPECT_TRUE(TempDir::read(saved) == before) << "the saved file changed";
    partFile(true);
  }
  kill(pid_, SIGTERM);
  ASSERT_NE(wait_exit(), -1);
}

// The flat master the bundled calibration's distance offset was taught on; the bundled part's
// spheres of opposite sign (its size the mean thickness, both faces' sags in it); a part 3 um
// thicker than the master with a wedge along y.
INSTANTIATE_TEST_SUITE_P(Parts, GaugeMeasure,
                         testing::Values(Part{"flat", 3.175e-3, 0, 0, 0, 0, 0, 90},
                                         Part{"spheres", 3.175e-3, 2, -3, 0, 0, 0, 90},
                                         Part{"wedge_y", 3.178e-3, 0, 0, 0, 0, 3e-5, 90}),
                         [](const testing::TestParamInfo<Part>& i) { return std::string(i.param.name); });
// A part tilted along x, where face B's points must lie over face A's plane where they are: the
// gauge switches on in the camera's 320-pixel mode (its calibrated split 160) and scans in the
// 640-pixel one, so a placement counted from the switch-on split puts plane A's tilt 160 pixels
// off face B and shows a size 47 nm (2.4 DMI counts) low.
INSTANTIATE_TEST_SUITE_P(Placement, GaugeMeasure,
                         testing::Values(Part{"tilted_wedge_y", 3.178e-3, 0, 0, 2e-5, 0, 3e-5, 90}),
                         [](const testing::TestParamInfo<Part>& i) { return std::string(i.param.name); });

}  // namespace
