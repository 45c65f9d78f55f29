// Every family's bundled application as a user works it, on a private Xvfb: the program started on
// the family's bundled configuration with the application named on its command line ("+app"),
// one click on "MEASURE" (on the family's bundled simulated instrument) or on "Load Data" (the
// bundled sample typed into the file dialog), and then what the user sees and reads: the filled
// plot drawn in the screenshot, and the application's result cells read by a remote client's
// script, checked against figures found outside the program (numpy's for the sample, the
// scenario's own step for the profiler). The profiler's steps map shows the step as a step: along
// a row across it the reference and the test area are one colour each, not the bands of a
// sawtooth.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <set>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/ocr_words.h"
#include "support/program_on_display.h"
#include "support/remote_reply.h"
#include "support/script_cache.h"
#include "test_data.h"

namespace bundled_apps_x11_test {

namespace {

// Where the bundled applications' layout puts things on the 1024 x 768 screen: the application
// window at (8, 8), its buttons one below the other from "Load Data", the filled plot at (212, 62)
// in it, 520 x 360.
constexpr int kAppX = 8, kAppY = 8;
constexpr int kButtonX = kAppX + 50, kLoadY = kAppY + 78, kMeasureY = kAppY + 138;
constexpr int kPlotX = kAppX + 212, kPlotY = kAppY + 62, kPlotW = 520, kPlotH = 360;

struct Result {
  const char* path;  // the script's item path
  const char* unit;
  // The figure it must equal, times the scale: the key of the sample's expected figures (nm), or
  // "step_height" of the profiler's scenario (m); nullptr: any value above 0.
  const char* expected;
  double scale = 1, tolerance = 1e-4;
};

struct Family {
  const char* name;
  const char* config;  // the bundled configuration: "" cfg/ itself, else a folder of it
  const char* app;
  const char* calibration;  // chosen in Tessaray.ini; nullptr: the configuration's own
  bool measure;              // else Load Data of the bundled sample
  std::vector<Result> results;
};

void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }

std::string read(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "key=value" lines (the sample's expected figures) or "key = value" lines (the scenario's knobs).
double figure(const std::string& text, const std::string& key) {
  size_t at = 0;
  while ((at = text.find(key, at)) != std::string::npos) {
    const bool line_start = at == 0 || text[at - 1] == '\n';
    const size_t eq = text.find_first_not_of(' ', at + key.size());
    if (line_start && eq != std::string::npos && text[eq] == '=') return std::atof(text.c_str() + eq + 1);
    at += key.size();
  }
  return std::nan("");
}

bool grey(uint32_t c) { return (c >> 16) == (c & 0xFF) && ((c >> 8) & 0xFF) == (c & 0xFF); }

// The runs of one colour along a screen row inside the plot, leaving out greys (black, the frame)
// and the plot's own background (the colour just inside its frame): colour and length.
std::vector<std::pair<uint32_t, int>> coloured_runs(const xvfb::Xwd& s, int y) {
  std::vector<std::pair<uint32_t, int>> runs;
  const uint32_t background = s.at(kPlotX + 10, y);
  for (int x = kPlotX; x < kPlotX + kPlotW; ++x) {
    const uint32_t c = s.at(x, y);
    if (grey(c) || c == background) continue;
    if (!runs.empty() && runs.back().first == c && s.at(x - 1, y) == c)
      ++runs.back().second;
    else
      runs.emplace_back(c, 1);
  }
  return runs;
}

// The program with remote control on, its scripts allowed the work folder's files.
class ProgramWithRemote : public xvfb::ProgramOnDisplayTest {
 protected:
  void enableRemote() {
    TempDir::write(dir_ / "cfg/trc_server.ini",
                   "[TessarayRemoteControlServer]\nEnabled=yes\nAutoStart=YES\nProtocolSequence=ncalrpc\n"
                   "EndPoint=fam\nScriptDataDirs=" + (dir_ / "work") + "\n");
  }
  std::string remote(const std::string& script) {
    return remote::runScript(TS_REMOTE_BIN, dir_ / "xdg", "fam", script);
  }
  // Waits for the application named on the command line to show its window (its blue title).
  bool applicationShown(const char* app, xvfb::Xwd* shown) {
    return wait_for([&] {
      return log().find(std::string("Opening App ") + app) != std::string::npos && shot(shown) &&
             shown->at(kAppX + 300, kAppY + 8) == 0x0000FF;
    }) && settled(shown);
  }
};

class BundledApps : public ProgramWithRemote, public testing::WithParamInterface<Family> {
 protected:
  static long changed(const xvfb::Xwd& a, const xvfb::Xwd& b) {
    long n = 0;
    for (int y = kPlotY; y < kPlotY + kPlotH; ++y)
      for (int x = kPlotX; x < kPlotX + kPlotW; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
  }

  void run(const Family& f) {
    SCOPED_TRACE(f.name);
    const std::string bundled = std::string(TS_BUNDLED_CFG) + (*f.config ? std::string("/") + f.config : "");
    useConfiguration(bundled);
    if (HasFatalFailure()) return;
    std::string ini = TempDir::read(dir_ / "cfg/Tessaray.ini");
    if (f.calibration) {
      const size_t at = ini.find("CalibrationFile=");
      ASSERT_NE(at, std::string::npos);
      ini.replace(at, ini.find('\n', at) - at, std::string("CalibrationFile=") + f.calibration);
    }
    TempDir::write(dir_ / "cfg/Tessaray.ini", ini);
    // The application comes from the command line alone.
    TempDir::write(dir_ / "cfg/Tessaray.cfg", "# Tessaray default config\n");
    enableRemote();
    ASSERT_EQ(system((std::string("cp ") + TS_BUNDLED_CFG + "/TiltedSphere.dat " + (dir_ / "work/")).c_str()), 0);
    start(TS_TESSARAY_BIN, {"+app", f.app});
    xvfb::Xwd before, after;
    ASSERT_TRUE(applicationShown(f.app, &before)) << log();
    if (f.measure) {
      ASSERT_EQ(xdotool({"mousemove", std::to_string(kButtonX), std::to_string(kMeasureY), "click", "1"}), 0);
      ASSERT_TRUE(wait_for([&] { return log().find(" Measure done. ") != std::string::npos; })) << log();
    } else {
      xvfb::Xwd dialog;  // the file dialog opens
      ASSERT_TRUE(inputShows({"mousemove", std::to_string(kButtonX), std::to_string(kLoadY), "click", "1"}, &dialog));
      ASSERT_EQ(xdotool({"type", "--delay", "20", "TiltedSphere.dat"}), 0);
      ASSERT_EQ(xdotool({"key", "Return"}), 0);
    }
    // The map is drawn: most of the plot changed, in colours.
    ASSERT_TRUE(wait_for([&] { return shot(&after) && changed(before, after) > kPlotW * kPlotH / 5; })) << log();
    ASSERT_TRUE(settled(&after));
    std::set<uint32_t> colours;
    for (int y = kPlotY; y < kPlotY + kPlotH; ++y)
      for (int x = kPlotX; x < kPlotX + kPlotW; ++x)
        if (!grey(after.at(x, y))) colours.insert(after.at(x, y));
    EXPECT_GT(colours.size(), 8u) << "the map and its colour scale";

    // The results the application shows, read by a client's script.
    std::string script;
    for (const Result& r : f.results) script += remote::printItemValue(r.path, r.unit);
    const remote::Reply reply = remote::parseReply(remote(script));
    ASSERT_TRUE(reply.done) << remote(script) << log();
    ASSERT_EQ(reply.numbers.size(), 2 * f.results.size());
    const std::string sample = read(std::string(TS_BUNDLED_CFG) + "/TiltedSphere.expected");
    const std::string world = read(bundled + "/DuVud.ini");
    for (size_t k = 0; k < f.results.size(); ++k) {
      const Result& r = f.results[k];
      SCOPED_TRACE(r.path);
      const double shown = reply.value(k);
      if (!r.expected) {
        EXPECT_GT(shown, 0);
        continue;
      }
      const std::string key = r.expected;
      const double want = (key == "step_height" ? figure(world, key) : figure(sample, key)) * r.scale;
      ASSERT_TRUE(want > 0) << key;
      EXPECT_NEAR(shown, want, r.tolerance * want);
    }
    // The log's last word on the map's height scale is the unit the plot shows, not one it kept
    // before the map came.
    const std::string text = log();
    if (const size_t last = text.rfind("Filled plot: the height scale "); last != std::string::npos) {
      const std::string line = text.substr(last, text.find('\n', last) - last);
      EXPECT_EQ(line.find(" stays in "), std::string::npos) << line;
    }
    // The asphere application's optics tables are not bundled: the log says which files are
    // missing and where they go.
    if (std::string(f.app) == "Asphere.app") {
      EXPECT_NE(text.find(" The interferometer's optics tables are not in " + (dir_ / "cfg") +
                          "/rqi (MainframeTable.csv, TransSphereTable.csv"),
                std::string::npos)
          << text;
    }
    if (std::string(f.app) == "Profiler.app") {
      // Across the middle of the steps map, the reference area left of the step and the test area
      // right of it: each one long run of one colour, the two different.
      std::vector<std::pair<uint32_t, int>> runs = coloured_runs(after, kPlotY + kPlotH / 2);
      std::sort(runs.begin(), runs.end(), [](auto& a, auto& b) { return a.second > b.second; });
      ASSERT_GE(runs.size(), 2u);
      EXPECT_GE(runs[1].second, 60) << "the areas are not flat: bands of colour across them";
      EXPECT_NE(runs[0].first, runs[1].first) << "no step between the areas";
    }
    kill(pid_, SIGTERM);
    ASSERT_NE(wait_exit(), -1);
  }
};

TEST_P(BundledApps, OneMeasureOrLoadShowsTheMapAndItsResults) { run(GetParam()); }

// The step's height in nm, within 1 % (the scan's height scale); the sample's figures to the six
// figures its script wrote them with. A step after a least-squares plane over both its sides
// leaves a sawtooth of rms h/4 and mean absolute height 5h/24 (the halves equal).
constexpr double kNm = 1e9, kScan = 1e-2;
INSTANTIATE_TEST_SUITE_P(
    Families, BundledApps,
    testing::Values(
        Family{"interferometer", "", "Demo.app", "CanRqi.cal", true,
               {{"Results/Surface Wavefront Map/Results/PeakValley/Results/PV", "nm", nullptr},
                {"Results/Surface Wavefront Map/Results/rms", "nm", nullptr}}},
        Family{"Peralux", "", "Peralux.app", nullptr, false,
               {{"Results/Confocal Surface Wavefront Map/Results/PeakValley/Results/PV", "nm", "pv_plane_nm"},
                {"Results/Confocal Surface Wavefront Map/Results/rms", "nm", "rms_plane_nm"}}},
        Family{"DiskFlatness", "", "DiskFlatness.app", nullptr, false,
               {{"Runout Map/Results/PeakValley/Results/TIR", "nm", "pv_nm"},
                {"Runout Map/Results/Shape RMS", "nm", "rms_zero_nm"}}},
        Family{"Asphere", "", "Asphere.app", nullptr, false,
               {{"Surface Wavefront Map/Results/PeakValley/Results/PV", "nm", "pv_plane_nm"},
                {"Surface Wavefront Map/Results/rms", "nm", "rms_plane_nm"}}},
        Family{"profiler", "profiler", "Profiler.app", nullptr, true,
               {{"Results/Steps Map/Results/Fit Step Results/Results/Heights/Results/Avg Fit Step", "nm",
                 "step_height", kNm, kScan},
                {"Results/Steps Map/Results/Avg Height", "nm", "step_height", kNm, kScan},
                {"Results/Steps Map/Results/PeakValley/Results/PV", "nm", nullptr}}},
        Family{"AdvancedTexture", "profiler", "AdvancedTexture.app", nullptr, true,
               {{"Roughness Waviness Map/Results/Input/Results/Iq", "nm", "step_height", kNm / 4, kScan},
                {"Roughness Waviness Map/Results/Input/Results/Ia", "nm", "step_height", kNm * 5 / 24, kScan}}}),
    [](const testing::TestParamInfo<Family>& i) { return std::string(i.param.name); });

// The gauge's buttons stand whole inside their "Controls" box: along the row through each
// label, just inside the box's right border, the box shows its own colour, as it does left of
// the buttons, not a button cut off by the border.
class BundledLayout : public xvfb::ProgramOnDisplayTest {};

TEST_F(BundledLayout, TheGaugesButtonsFitTheirBox) {
  useConfiguration(std::string(TS_BUNDLED_CFG) + "/gauge");
  if (HasFatalFailure()) return;
  start(TS_TESSARAY_BIN, {});
  xvfb::Xwd s;
  ASSERT_TRUE(wait_for([&] {
    return log().find("Opening App Gauge.app") != std::string::npos && shot(&s) && s.at(kAppX + 300, 10) == 0x0000FF;
  })) << log();
  ASSERT_TRUE(settled(&s));
  // The box from x 10 to 190 of the window, whose left edge is the screen's (the gauge's window
  // fills it), its border just right of that.
  constexpr int kBoxInsideLeft = 14, kBoxInsideRight = 190;
  // The five buttons' last words ("Pos" twice: "Goto Measure Pos" and "Enter Pos Offset").
  std::map<std::string, int> labels;
  for (const served::Word& w : served::ocr_words(shared_->display(), s, dir_.path())) {
    if (w.text != "MEASURE" && w.text != "Data" && w.text != "Gage" && w.text != "Pos" && w.text != "Offset") continue;
    ++labels[w.text];
    const int y = w.y + w.h / 2;
    EXPECT_LT(w.x + w.w, kBoxInsideRight) << w.text;
    EXPECT_EQ(s.at(kBoxInsideRight, y), s.at(kBoxInsideLeft, y)) << w.text << ": its button runs into the border";
  }
  const std::map<std::string, int> buttons = {{"MEASURE", 1}, {"Data", 1}, {"Gage", 1}, {"Pos", 2}, {"Offset", 1}};
  EXPECT_EQ(labels, buttons) << "the five buttons' words";
  kill(pid_, SIGTERM);
  ASSERT_NE(wait_exit(), -1);
}


// The bundled profiler's scans as its user keeps them (the program started with diagnostic
// options on its command line, "+z"): MEASURE, the scan saved and loaded back by a client's
// script, and the analysis's dumps of a run.
class ProfilerScans : public ProgramWithRemote {
 protected:
  // The profiler's configuration, its application from its own list.
  void startProfiler(const char* options) {
    useConfiguration(std::string(TS_BUNDLED_CFG) + "/profiler");
    if (HasFatalFailure()) return;
    enableRemote();
    start(TS_TESSARAY_BIN, {"+z", options});
  }
  static int count(const std::string& text, const std::string& line) {
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
  }
  // A click on MEASURE, answered by the log's next " Measure done. ".
  bool measure() {
    const int before = count(log(), " Measure done. ");
    return xdotool({"mousemove", std::to_string(kButtonX), std::to_string(kMeasureY), "click", "1"}) == 0 &&
           wait_for([&] { return count(log(), " Measure done. ") > before; });
  }
  // The steps map's window: its plot, its colour scale and its results, below its title.
  static long differing(const xvfb::Xwd& a, const xvfb::Xwd& b) {
    long n = 0;
    for (int y = kAppY + 34; y < kAppY + 440; ++y)
      for (int x = kAppX + 204; x < kAppX + 940; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
  }
};

// The scan of a Measure, kept ("+z 2", "Keep SWLI diagnostic data"), saved and loaded back: the
// file's header is what the Part's layout puts where (read by numpy from the format's tables),
// the reload's map is the live one point for point, and the screen shows the same steps map and
// results after the reload as after the Measure.
TEST_F(ProfilerScans, ASavedScanLoadsBackAsTheMapItWasMeasuredAs) {
  startProfiler("2");
  if (HasFatalFailure()) return;
  xvfb::Xwd shown, live, reloaded;
  ASSERT_TRUE(applicationShown("Profiler.app", &shown)) << log();
  ASSERT_TRUE(measure()) << log();
  const std::string work = dir_ / "work";
  const remote::Reply saved = remote::parseReply(remote("savedata(getid(\"Steps Map\"), \"" + work + "/live.dat\")\n"
                                                        "saveswli(\"" + work + "/step.swl\")\n"));
  ASSERT_TRUE(saved.done) << log();
  // The script's answer comes once the Measure is over, its " Measure done. " box held and taken
  // down: the map is then on the screen as the Measure left it, with no box over it.
  ASSERT_TRUE(settled(&live));
  const std::string answer = remote("loadswli(\"" + work + "/step.swl\")\n"
                                    "savedata(getid(\"Steps Map\"), \"" + work + "/reload.dat\")\n");
  ASSERT_TRUE(remote::parseReply(answer).done) << answer << log();
  const std::string text = log();
  EXPECT_NE(text.find("SWLI Window(x=0,y=0,w=640,h=480) LR=14.800000 um\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Scan n_frames = "), std::string::npos) << text;
  ASSERT_TRUE(wait_for([&] { return shot(&reloaded) && differing(live, reloaded) == 0; }))
      << differing(live, reloaded) << " pixels of the steps map differ after the reload";

  const ScriptAnswer numpy = run_python_cached(std::string(TS_TOOLS_DIR) + "/profiler_scan_reference.py",
                                               {"reload", script_input(work + "/step.swl"),
                                                script_input(work + "/live.dat"), script_input(work + "/reload.dat")});
  ASSERT_EQ(numpy.status, 0) << numpy.text();
  char magic[16] = "";
  int format = 0, size = 0, x = -1, y = -1, w = 0, h = 0, qsize = 0, elem = 0, frames = 0, sign = 0;
  double per_frame = 0, wavelength_nm = 0;
  long inside = 0, live_points = 0, reload_points = 0, differ = -1;
  ASSERT_EQ(std::sscanf(numpy.out.c_str(), "%15s %d %d %d %d %d %d %d %d %d %lf %d %lf mask %ld %ld %ld %ld", magic,
                        &format, &size, &x, &y, &w, &h, &qsize, &elem, &frames, &per_frame, &sign, &wavelength_nm,
                        &inside, &live_points, &reload_points, &differ),
            17)
      << numpy.text();
  EXPECT_STREQ(magic, "0B5795A1");
  EXPECT_EQ(format, 4);
  EXPECT_EQ(size, 2000);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(qsize, 64) << "the discriminator's queue";
  EXPECT_EQ(elem, 2) << "12-bit frames";
  EXPECT_GT(frames, qsize) << "the whole scan's frames";
  EXPECT_EQ(per_frame, 0.25);
  EXPECT_EQ(std::abs(sign), 1);
  EXPECT_NEAR(wavelength_nm, figure(read(std::string(TS_BUNDLED_CFG) + "/profiler/DuVud.ini"), "wl_mean") * 1e9,
              1e-3);
  // Every point of the window was measured: no mask, or one that keeps every point.
  if (inside >= 0) {
    EXPECT_EQ(inside, 640 * 480) << "the mask leaves measured points out";
  }
  EXPECT_GT(live_points, 640 * 480 / 2);
  EXPECT_EQ(reload_points, live_points);
  EXPECT_EQ(differ, 0);
  kill(pid_, SIGTERM);
  ASSERT_NE(wait_exit(), -1);
}

// "fda.txt" in the working directory changes the analysis ("fdatype none": the heights of the
// peak frames), and with "+z 0x20" ("FDA save diag files to fda_diag") the run's dumps lie in
// "fda_diag" below the working directory: the output map there is each pixel's peak frame
// (from the dump beside it) times the phase counts of a frame step, 32768 counts a fringe
// ("Phase Res" 1) times the profiler's quarter fringe a frame.
TEST_F(ProfilerScans, TheOverrideFileSetsTheAnalysisAndItsDumpsLieInTheWorkingDirectory) {
  TempDir::write(dir_ / "work/fda.txt", "# the peak frames alone\nfdatype none\n");
  startProfiler("0x20");
  if (HasFatalFailure()) return;
  xvfb::Xwd shown;
  ASSERT_TRUE(applicationShown("Profiler.app", &shown)) << log();
  ASSERT_TRUE(measure()) << log();
  const std::string text = log();
  EXPECT_NE(text.find("opened fda.txt file\nProcessing fda.txt file\n"), std::string::npos) << text;
  EXPECT_NE(text.find("fdaType=-2 AC_FDA_RES_NONE\n"), std::string::npos) << text;
  const std::string diag = dir_ / "work/fda_diag";
  for (const char* dump : {"fda_input.dat", "PEAK.dat", "contrast.dat", "fda_out.dat"}) {
    EXPECT_TRUE(std::ifstream(diag + "/" + dump).good()) << dump << " is not in " << diag;
  }
  const ScriptAnswer numpy = run_python_cached(std::string(TS_TOOLS_DIR) + "/profiler_scan_reference.py",
                                               {"peak", script_input(diag), std::to_string(32768 * 0.25)});
  ASSERT_EQ(numpy.status, 0) << numpy.text();
  long valid = 0, wrong = -1;
  ASSERT_EQ(std::sscanf(numpy.out.c_str(), "%ld %ld", &valid, &wrong), 2) << numpy.text();
  EXPECT_GT(valid, 640 * 480 / 2);
  EXPECT_EQ(wrong, 0);
  kill(pid_, SIGTERM);
  ASSERT_NE(wait_exit(), -1);
}

}  // namespace

}  // namespace bundled_apps_x11_test
