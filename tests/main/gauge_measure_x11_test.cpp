// The bundled flatness gauge measured as a user measures with it, on a private Xvfb: the program
// started on cfg/gauge with the part of each row drawn by the camera's world, a zero gage without
// the part, the part put back, "Goto Measure Pos", "MEASURE" and "Save Data", each through a
// remote client's script. The saved file is read back by tools/ftp_gauge_reference.py (numpy on
// the data file's layout) and compared with the part the world draws: each face's flatness and
// the wedge within 0.1 %, every point of both faces valid, the lateral resolution the world's
// pitch; the thickness the program shows ("Size AB - Datum") and the one the saved file gives
// within 2 DMI counts of the part's mean thickness. A part of a metal is measured with and without
// its material chosen, its phase change on reflection checked against the Fresnel formula.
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

namespace gauge_measure_x11_test {

namespace {

struct Part {
  const char* name;
  double thickness, radius_a, radius_b, tilt_x, tilt_y, wedge, wedge_angle;
  // The part's nominal thickness entered with "Enter Pos Offset" before "Goto Measure Pos", as
  // README tells a user: the right measure position then follows the part.
  bool enterThickness = false;
  double typed = 0;  // the thickness typed there (0: the part's own)
};

void PrintTo(const Part& p, std::ostream* os) { *os << p.name; }

// One DMI count of the program's reading: 9.88782 nm scaled by the DMI scale of 2.
constexpr double kDmiCount = 2 * 9.88782e-9;
constexpr double kPitch = 14.8e-6;

class GaugeRun : public xvfb::ProgramOnDisplayTest {
 protected:
  std::string remote(const std::string& script, const std::string& options = "") {
    return remote::runScript(TS_REMOTE_BIN, dir_ / "xdg", "gauge", script, options);
  }
  // The program started on the bundled gauge (with the part of the row, or the bundled one), its
  // zero gage made without the part, the part put back and both faces brought into focus.
  // `world` holds further knobs of the camera's world, `material` a further line of the gauge's
  // materials file.
  void startOn(const Part* p, const std::string& world = "", const std::string& material = "") {
    useConfiguration(std::string(TS_BUNDLED_CFG) + "/gauge");
    if (HasFatalFailure()) return;
    if (p) drawPart(*p);
    if (HasFatalFailure()) return;
    if (!world.empty()) TempDir::write(dir_ / "cfg/DuVud.ini", TempDir::read(dir_ / "cfg/DuVud.ini") + world);
    if (!material.empty())
      TempDir::write(dir_ / "cfg/ftp_materials.txt", TempDir::read(dir_ / "cfg/ftp_materials.txt") + material);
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
    if (p && p->enterThickness) {
      // The button asks for the nominal thickness in the stage's units (millimetres here); the
      // user types it into the box and presses Return.
      std::future<std::string> pressed = std::async(std::launch::async, [&] {
        return remote("clickon(getid(\"Buttons/Enter Pos Offset\"))");
      });
      char typed[32];
      std::snprintf(typed, sizeof typed, "%.4f", (p->typed > 0 ? p->typed : p->thickness) * 1e3);
      ASSERT_TRUE(wait_for([&] { return pressed.wait_for(std::chrono::seconds(2)) == std::future_status::ready ||
                                        (xdotool({"type", "--delay", "60", typed}) == 0 &&
                                         xdotool({"key", "Return"}) == 0 &&
                                         pressed.wait_for(std::chrono::seconds(3)) == std::future_status::ready); }))
          << log();
      ASSERT_TRUE(remote::parseReply(pressed.get()).done) << log();
    }
    ASSERT_TRUE(remote::parseReply(remote("clickon(getid(\"Buttons/Goto Measure Pos\"))")).done) << log();
  }
  // What the window shows after a MEASURE: the size and the planes' parallelism (metres), the
  // wedge (radians).
  struct Shown {
    double size = 0, parallelism = 0, wedge = 0;
  };
  // MEASURE and Save Data into `saved`; the size shown, in metres.
  void measureInto(const std::string& saved, double* shownSize, Shown* shown = nullptr) {
    const std::string out = remote("measure\nsavedata(0, \"" + saved + "\")\n" + remote::printItemValue(kSize, "nm") +
                                   remote::printItemValue(kParallelism, "nm") + remote::printItemValue(kWedge, "urad"));
    const remote::Reply r = remote::parseReply(out);
    ASSERT_TRUE(r.done) << out;
    ASSERT_EQ(r.numbers.size(), 6u) << r.printed;
    *shownSize = r.value(0) * 1e-9;
    if (shown) *shown = Shown{r.value(0) * 1e-9, r.value(1) * 1e-9, r.value(2) * 1e-6};
  }
  static constexpr const char* kSize = "Results/FTP Results AB/Results/Size AB - Datum";
  static constexpr const char* kParallelism = "Results/FTP Results AB/Results/Parallelism AB - Datum 2";
  static constexpr const char* kWedge = "Results/FTP Results AB/Results/Wedge Mag";
  // The saved file read back by tools/ftp_gauge_reference.py against the part (`extra`: its further
  // arguments).
  static std::string referenceFaces(const std::string& saved, const Part& p, const char* extra = "") {
    char args[256];
    std::snprintf(args, sizeof args, " %.17g %.17g %.17g %.17g %.17g %.17g %.17g", p.thickness, p.radius_a,
                  p.radius_b, p.tilt_x, p.tilt_y, p.wedge, p.wedge_angle);
    return run_shell(std::string("/usr/bin/python3 ") + TS_TOOLS_DIR + "/ftp_gauge_reference.py faces " + saved + args +
                     extra);
  }
  // Each face of the reference's output: at most `missing` of its half's points without data and
  // its flatness within 0.1 % of the true one.
  static void expectFaces(std::istream& in, const std::string& out, long missing) {
    for (const char* face : {"A", "B"}) {
      SCOPED_TRACE(face);
      long valid = 0, points = 0;
      double flatness = 0, trueFlatness = 0;
      in >> valid >> points >> flatness >> trueFlatness;
      ASSERT_TRUE(in) << out;
      EXPECT_GE(valid, points - missing) << "points of the face without data";
      EXPECT_NEAR(flatness, trueFlatness, 1e-3 * trueFlatness + 1e-9);
    }
  }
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
  Shown shown;
  measureInto(saved, &shownSize, &shown);
  if (HasFatalFailure()) return;

  const std::string out = referenceFaces(saved, p);
  std::istringstream in(out);
  double pitch = 0, dist = 0, wedge = 0, trueWedge = 0, size = 0, trueSize = 0, trueParallelism = 0;
  in >> pitch >> dist;
  ASSERT_TRUE(in) << out;
  EXPECT_NEAR(pitch, kPitch, kPitch * 1e-6) << "the lateral resolution saved is not the world's pitch";
  expectFaces(in, out, 0);
  if (HasFatalFailure()) return;
  in >> wedge >> trueWedge >> size >> trueSize >> trueParallelism;
  ASSERT_TRUE(in) << out;
  // A tilt of the whole part is no wedge: it may leave a trace of 0.2 % of itself.
  const double tilt = std::hypot(p.tilt_x, p.tilt_y);
  EXPECT_NEAR(wedge, trueWedge, 1e-3 * trueWedge + 2e-3 * tilt + 1e-9) << "the saved faces' wedge";
  EXPECT_NEAR(shown.wedge, trueWedge, 1e-3 * trueWedge + 2e-3 * tilt + 1e-9) << "Wedge Mag";
  EXPECT_NEAR(shown.parallelism, trueParallelism, 1e-3 * trueParallelism + 0.5e-9) << "Parallelism AB - Datum 2";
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
    // No wait for the board: it reads the changed file at the next frame it is sent, and the
    // measurement's own reads of the board (the beam's state among them) come before its grabs.
    partFile(true, f.keys);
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

// "Zero Gage" pressed on the screen with the part still in the gauge fails in one box with the
// failure's own words, and its clean-up brings the axes back; pressed again with the part out, it
// asks its warning and zeroes the gauge (the gauge log's ZEROGAGE line).
TEST_F(GaugeFaults, ZeroGageAfterAFailedZeroGageRunsByTheButtons) {
  useConfiguration(std::string(TS_BUNDLED_CFG) + "/gauge");
  if (HasFatalFailure()) return;
  TempDir::write(dir_ / "cfg/Tessaray.cfg", "# Tessaray default config\n+Gauge.app\n");
  TempDir::write(dir_ / "cfg/trc_server.ini",
                 "[TessarayRemoteControlServer]\nEnabled=yes\nAutoStart=YES\nProtocolSequence=ncalrpc\n"
                 "EndPoint=gauge\n");
  ASSERT_EQ(system(("cp " + std::string(TS_BUNDLED_CFG) + "/gauge/ZeroGage65.set " + (dir_ / "work/")).c_str()), 0);
  partFile(true);
  start(TS_TESSARAY_BIN, {});
  ASSERT_TRUE(wait_for([&] { return log().find("Opening App Gauge.app") != std::string::npos; })) << log();
  // The gauge axes' positions as a client reads them (served once the program is idle), the
  // program then given back to the user.
  // A program still busy with a clean-up when asked (a loaded machine runs it slowly) answers
  // nothing: the client asks again until it is answered.
  auto axes = [&] {
    remote::Reply r;
    EXPECT_TRUE(wait_for([&] {
      r = remote::parseReply(remote("print getpos(\"A\", 0)\nprint getpos(\"B\", 0)\n"));
      return r.done && r.numbers.size() == 2;
    })) << r.printed;
    (void)run_shell("XDG_RUNTIME_DIR=" + (dir_ / "xdg") + " " + TS_REMOTE_BIN + " --endpoint gauge idle");
    return r.numbers;
  };
  const std::vector<double> before = axes();
  constexpr uint32_t kErrorTitle = 0xE60000, kWarningTitle = 0xF2F200;
  // The title bar of the box in the middle of the screen, in the colour of its kind.
  auto boxed = [&](uint32_t title) {
    xvfb::Xwd s;
    return shot(&s) && s.at(512, 312) == title;
  };
  // The button (x 20..115, y 130..150) is pressed until its warning shows (a press the program
  // takes while it is still busy starting is dropped), or an error box.
  auto press = [&] {
    ASSERT_TRUE(inputUntil({"mousemove", "60", "140", "click", "1"},
                           [&] { return boxed(kWarningTitle) || boxed(kErrorTitle); }))
        << log();
    ASSERT_TRUE(boxed(kWarningTitle)) << "an error box in place of the warning";
    ASSERT_TRUE(inputUntil({"key", "Return"}, [&] { return !boxed(kWarningTitle); })) << log();
  };
  ASSERT_NO_FATAL_FAILURE(press());
  ASSERT_TRUE(wait_for([&] { return boxed(kErrorTitle); })) << log();
  ASSERT_TRUE(inputUntil({"key", "Return"}, [&] { return !boxed(kErrorTitle); })) << log();
  // The failed zero gage brought the axes back from the zero point.
  const std::vector<double> after = axes();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-4) << "axis " << i;
  partFile(false);
  // No second box follows the failure's: the next press brings the warning up.
  ASSERT_NO_FATAL_FAILURE(press());
  EXPECT_TRUE(wait_for([&] { return log().find(": ZEROGAGE") != std::string::npos; })) << log();
  EXPECT_EQ(log().find("the axes did not return"), std::string::npos) << log();
  kill(pid_, SIGTERM);
  ASSERT_NE(wait_exit(), -1);
}

// A part of another thickness than the zero gage's, measured without its thickness entered: the
// right face lies out of focus, and the message line says so after the failure's own words and
// names the button that mends it (the Thickness rows measure the same part with it entered). A
// thickness entered, if wrong, leaves the failure's own words alone.
class GaugeFocus : public GaugeRun {
 protected:
  void expectNoRightFace(const Part& part, const std::string& said) {
    startOn(&part);
    if (HasFatalFailure()) return;
    const std::string out = remote("measure\n");
    EXPECT_FALSE(remote::parseReply(out).done) << out;
    EXPECT_NE(out.find(" No valid data points from the right surface. " + said), std::string::npos) << out;
    if (part.enterThickness) {
      EXPECT_EQ(out.find("Enter Pos Offset"), std::string::npos) << out;
    }
    kill(pid_, SIGTERM);
    ASSERT_NE(wait_exit(), -1);
  }
};

TEST_F(GaugeFocus, APartOfAnotherThicknessWithNothingEnteredNamesEnterPosOffset) {
  expectNoRightFace({"t2_5mm", 2.5e-3, 2, -3, 0, 0, 0, 90, false},
                    "\n No part thickness was entered since the zero gage: \n the right face may be out of focus. "
                    "\n Enter it with Enter Pos Offset, then Goto Measure Pos. ");
}

TEST_F(GaugeFocus, AWrongThicknessEnteredLeavesTheFailureItsOwnWords) {
  expectNoRightFace({"t2_5mm typed 6.35", 2.5e-3, 2, -3, 0, 0, 0, 90, true, 6.35e-3}, "\n");
}

// The zero gage's system error map read back by a later MEASURE that subtracts it: the bundled
// zero-gage settings and the gauge application name the same file of "Sys Err Dir:", so the
// subtraction finds what the zero gage saved and the faces stay the part's.
class GaugeSysErr : public GaugeRun {};

TEST_F(GaugeSysErr, AMeasureSubtractingTheZeroGagesMapReadsIt) {
  const Part bundled{"spheres", 3.175e-3, 2, -3, 0, 0, 0, 90};
  startOn(nullptr);
  if (HasFatalFailure()) return;
  const std::string on = remote("setstr(getid(\"Controls/System Error/Subtract Sys Err\"), \"On\")\n");
  ASSERT_TRUE(remote::parseReply(on).done) << on;
  const std::string saved = dir_ / "work/subtracted.dat";
  double shownSize = 0;
  measureInto(saved, &shownSize);
  if (HasFatalFailure()) return;
  const std::string out = referenceFaces(saved, bundled);
  std::istringstream in(out);
  double pitch = 0, dist = 0;
  in >> pitch >> dist;
  ASSERT_TRUE(in) << out;
  expectFaces(in, out, 0);
  if (HasFatalFailure()) return;
  double wedge = 0, trueWedge = 0, size = 0, trueSize = 0;
  in >> wedge >> trueWedge >> size >> trueSize;
  ASSERT_TRUE(in) << out;
  EXPECT_NEAR(shownSize, trueSize, 2 * kDmiCount) << "Size AB - Datum";
  kill(pid_, SIGTERM);
  ASSERT_NE(wait_exit(), -1);
}

// A client that asks for the acquisition notices (mask bits 1, 2, 4 and 8) hears the gauge's real
// scans: each scan starts, ends, its analysis starts and ends, in that order; one that asks only
// for the starts (1 and 4) hears those alone.
TEST_F(GaugeFaults, TheClientHearsTheProgressOfTheScansItAskedFor) {
  startOn(nullptr);
  if (HasFatalFailure()) return;
  const struct {
    const char* mask;
    const char* cycle;  // the notified codes of one scan
  } rows[] = {{"0xF", "1 2 3 4 "}, {"0x5", "1 3 "}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.mask);
    const std::string out = remote("measure\n", std::string("--mask ") + row.mask);
    EXPECT_NE(out.find("status 0x00000000 (done)\n"), std::string::npos) << out;
    std::string codes;
    for (size_t at = out.find("notify 0 0 "); at != std::string::npos; at = out.find("notify 0 0 ", at + 1))
      codes += out.substr(at + 11, out.find('\n', at) - at - 11) + " ";
    ASSERT_FALSE(codes.empty()) << out;
    const std::string cycle = row.cycle;
    ASSERT_EQ(codes.size() % cycle.size(), 0u) << codes;
    for (size_t at = 0; at < codes.size(); at += cycle.size()) EXPECT_EQ(codes.substr(at, cycle.size()), cycle) << codes;
  }
  kill(pid_, SIGTERM);
  ASSERT_NE(wait_exit(), -1);
}

// A part of a metal: both faces' fringes moved by the phase change on reflection of its n and k,
// their envelopes by its dispersion. With "Smooth", which reads the fringes' phase, and the metal
// chosen for both faces in the gauge's material cells, the faces and the thickness are the part's;
// with no material chosen (the gauge's default) each face reads the phase's height, pcor x
// wavelength / (4 pi), nearer its own side, so the size is two of them larger (the reference: the
// Fresnel coefficient at normal incidence, by numpy). "Normal" reads the envelopes: no phase
// change, and each face the dispersion's height nearer.
struct Metal {
  const char* name;
  double n, k, disper;
};

void PrintTo(const Metal& m, std::ostream* os) { *os << m.name; }

class GaugeMaterial : public GaugeRun, public testing::WithParamInterface<Metal> {};

TEST_P(GaugeMaterial, TheChosenMaterialTakesTheFacesPhaseChangeOff) {
  const Metal& metal = GetParam();
  const Part part{"spheres", 3.175e-3, 2, -3, 0, 0, 0, 90};
  const double wavelength = 648e-9;  // the bundled gauge's mean wavelength
  std::string world;
  for (const char* face : {"a", "b"}) {
    char line[160];
    std::snprintf(line, sizeof line, "gauge_n_%s = %.17g\ngauge_k_%s = %.17g\ngauge_disper_%s = %.17g\n", face,
                  metal.n, face, metal.k, face, metal.disper);
    world += line;
  }
  char entry[160];
  std::snprintf(entry, sizeof entry, "\"%s\"  %.6f  %.6f  *  %.6f  %.6f  %.6f  %.6f\n", metal.name, metal.n,
                metal.k, metal.disper, metal.disper, metal.disper, metal.disper);
  startOn(&part, world, entry);
  if (HasFatalFailure()) return;
  const auto analysis = [&](const char* res) {
    return remote::parseReply(remote(std::string("setstr(getid(\"Controls/Phase Processing/FDA Res\"), \"") + res +
                                     "\")\n"))
        .done;
  };
  ASSERT_TRUE(analysis("Smooth")) << log();
  const std::string plain = dir_ / "work/plain.dat", chosen = dir_ / "work/chosen.dat";
  double plainSize = 0, chosenSize = 0, envelopeSize = 0;
  measureInto(plain, &plainSize);
  if (HasFatalFailure()) return;
  std::string choose;
  for (const char* face : {"A", "B"})
    choose += std::string("setstr(getid(\"Controls/Materials/Material ") + face + "\"), \"" + metal.name + "\")\n";
  ASSERT_TRUE(remote::parseReply(remote(choose)).done) << log();
  measureInto(chosen, &chosenSize);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(analysis("Normal")) << log();
  measureInto(dir_ / "work/envelope.dat", &envelopeSize);
  if (HasFatalFailure()) return;

  // The smooth analysis leaves points of each half's outline without data (its phase connection
  // grows no region from there): the true flatness is that of the points with data.
  const std::string out = referenceFaces(chosen, part, " valid");
  std::istringstream in(out);
  double pitch = 0, dist = 0, size = 0, trueSize = 0, wedge = 0, trueWedge = 0;
  in >> pitch >> dist;
  expectFaces(in, out, 2 * (320 + 480));
  if (HasFatalFailure()) return;
  in >> wedge >> trueWedge >> size >> trueSize;
  ASSERT_TRUE(in) << out;
  EXPECT_NEAR(size, trueSize, 2 * kDmiCount) << "the saved file's size with the material chosen";
  EXPECT_NEAR(chosenSize, trueSize, 2 * kDmiCount) << "Size AB - Datum with the material chosen";

  char pcorArgs[96];
  std::snprintf(pcorArgs, sizeof pcorArgs, " %.17g %.17g %.17g", metal.n, metal.k, wavelength);
  std::istringstream ref(run_shell(std::string("/usr/bin/python3 ") + TS_TOOLS_DIR + "/ftp_gauge_reference.py pcor" + pcorArgs));
  double pcor = 0, height = 0;
  ref >> pcor >> height;
  ASSERT_TRUE(ref);
  // The same part at the same DMI readings: the two sizes differ by the faces' heights alone.
  EXPECT_NEAR(plainSize - chosenSize, 2 * height, 1e-9) << "pcor " << pcor << " rad";
  EXPECT_NEAR(envelopeSize - trueSize, 2 * metal.disper * wavelength / (4 * M_PI), 5e-9) << "the envelopes";
  kill(pid_, SIGTERM);
  ASSERT_NE(wait_exit(), -1);
}

INSTANTIATE_TEST_SUITE_P(Metals, GaugeMaterial, testing::Values(Metal{"Gold", 0.17, 3.5, 0.8}),
                         [](const testing::TestParamInfo<Metal>& i) { return std::string(i.param.name); });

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
// Parts thinner and thicker than the bundled one, measured by the buttons alone, their nominal
// thickness entered with "Enter Pos Offset": a 2.5 mm part with the bundled spheres and a 4 mm one
// with a wedge along x.
INSTANTIATE_TEST_SUITE_P(Thickness, GaugeMeasure,
                         testing::Values(Part{"t2_5mm", 2.5e-3, 2, -3, 0, 0, 0, 90, true},
                                         Part{"t4mm", 4e-3, 0, 0, 0, 0, 3e-5, 0, true}),
                         [](const testing::TestParamInfo<Part>& i) { return std::string(i.param.name); });
// A rigid parallel plate tilted along x and along y reads no wedge and no parallelism: face B's half
// sees the part from behind, mirrored across the columns, so the tilt along y turns sign there.
// A wedge at 30 degrees under a tilt of both directions reads its own magnitude.
INSTANTIATE_TEST_SUITE_P(Placement, GaugeMeasure,
                         testing::Values(Part{"tilted_wedge_y", 3.178e-3, 0, 0, 2e-5, 0, 3e-5, 90},
                                         Part{"plate_tilted_x", 3.175e-3, 0, 0, 1e-5, 0, 0, 90},
                                         Part{"plate_tilted_y", 3.175e-3, 0, 0, 0, 1e-5, 0, 90},
                                         Part{"wedge_30_tilted", 3.175e-3, 0, 0, 1e-5, -1e-5, 2.5e-5, 30}),
                         [](const testing::TestParamInfo<Part>& i) { return std::string(i.param.name); });

}  // namespace

}  // namespace gauge_measure_x11_test
