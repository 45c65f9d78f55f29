// The bundled wavelength-tuning interferometer (cfg/kvl) as a new user meets it, on a private Xvfb
// large enough for its application window: started fresh, its two-surface application measures
// by a click on "MEASURE" alone, on the test calibration marker that comes with the application,
// and a click on "Save Data" with the file dialog's own name saves the map. An outside reader
// compares the saved map with the cavity's truth, and the PV the screen shows (OCR) with the
// truth's PV in the file's wavelength.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/ocr_words.h"
#include "support/program_on_display.h"
#include "support/remote_reply.h"
#include "test_data.h"

namespace tuning_first_contact_x11_test {

namespace {

// Where the bundled application's layout puts things, relative to its window's top left corner
// (the window opens where it was saved, (8, 8)).
constexpr int kAppX = 8, kAppY = 8;
constexpr int kMeasureX = 30 + 20, kMeasureY = 70 + 8;  // inside the "MEASURE" button
constexpr int kSaveX = 30 + 20, kSaveY = 100 + 8;       // inside the "Save Data" button
constexpr int kEmptyCavityX = 30 + 20, kEmptyCavityY = 130 + 8;  // the homogeneity's "Empty Cavity"
constexpr int kPvX = 900, kPvY = 90;                    // the PV item's top left corner
constexpr int kMessageY = 870;                          // the top of the message line
constexpr uint32_t kErrorTitle = 230u << 16;            // the title bar of an error box

std::string output_of(const std::string& command) {
  std::string text;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
    pclose(p);
  }
  return text;
}

class TuningFirstContact : public xvfb::ProgramOnDisplayTest {
 protected:
  // The application window is 1180 by 900 pixels: a screen it fits on.
  static void SetUpTestSuite() {
    shared_ = new xvfb::Server;
    if (xvfb::Server::available() && !shared_->start("1280x1024x24")) {
      delete shared_;
      shared_ = nullptr;
    }
  }
  void SetUp() override {
    ProgramOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    useConfiguration(std::string(TS_BUNDLED_CFG) + "/kvl");
  }
  bool shot(xvfb::Xwd* out) override { return shotOf(1280, 1024, out); }
  std::vector<served::Word> words() {
    xvfb::Xwd s;
    return shot(&s) ? served::ocr_words(shared_->display(), s, dir_.path()) : std::vector<served::Word>{};
  }
  long shown(uint32_t colour) {
    xvfb::Xwd s;
    if (!shot(&s)) return 0;
    long n = 0;
    for (uint32_t p : s.pixels) n += p == colour;
    return n;
  }
  std::string log() { return TempDir::read(dir_ / "work/TessaLog.txt"); }
  // The message line's text, as the screen shows it (OCR).
  std::string messageText() {
    std::string message;
    for (const served::Word& w : words())
      if (w.y >= kAppY + kMessageY && w.y < kAppY + kMessageY + 30) message += w.text + " ";
    return message;
  }
  // The message line's rows of the screen.
  std::vector<uint32_t> messageLine() {
    xvfb::Xwd s;
    if (!shot(&s)) return {};
    const auto row = [&](int y) { return s.pixels.begin() + std::ptrdiff_t(y) * s.width; };
    return std::vector<uint32_t>(row(kAppY + kMessageY), row(kAppY + kMessageY + 30));
  }
  // Started on the configuration, until the application's window has opened and drawn.
  void startAndOpen(std::vector<std::string> args, const std::string& app) {
    xvfb::Xwd s;
    start(TS_TESSARAY_BIN, std::move(args));
    ASSERT_TRUE(wait_for([&] { return shot(&s) && s.at(kAppX + 300, kAppY + 8) == 0x0000FF; },
                         std::chrono::seconds(180)))
        << log();
    ASSERT_TRUE(wait_for([&] { return log().find("Opening App " + app) != std::string::npos; })) << log();
    ASSERT_TRUE(settled(&s)) << log();
  }
  // A click on "MEASURE", given again until the Measure says on the message line that it began: on
  // a loaded machine the window takes its first input well after it has drawn. A second click
  // comes only when the first showed nothing, and the Measure drops the clicks it reads while it
  // runs (it looks for an Escape only).
  void clickMeasure() {
    const std::vector<uint32_t> before = messageLine();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(inputUntil({"mousemove", std::to_string(kAppX + kMeasureX), std::to_string(kAppY + kMeasureY), "click",
                            "1"},
                           [&] {
                             const std::vector<uint32_t> now = messageLine();
                             return (!now.empty() && now != before) ||
                                    log().find(" Measure done. ") != std::string::npos;
                           }))
        << log();
  }
  // A click on "MEASURE", until the Measure is done or an error box stands on the screen.
  void measureByItsButton() {
    ASSERT_NO_FATAL_FAILURE(clickMeasure());
    ASSERT_TRUE(wait_for([&] { return log().find(" Measure done. ") != std::string::npos || shown(kErrorTitle) > 1000; },
                         std::chrono::seconds(180)))
        << log();
    ASSERT_LT(shown(kErrorTitle), 1000) << "no error box\n" << log();
  }
};

TEST_F(TuningFirstContact, TheTwoSurfaceApplicationMeasuresByItsButtonAlone) {
  ASSERT_NO_FATAL_FAILURE(startAndOpen({}, "TwoSurface.app"));
  ASSERT_NO_FATAL_FAILURE(measureByItsButton());

  // What the screen says: the message line, and the PV item's value.
  std::string message, all;
  double pvWaves = -1;
  for (const served::Word& w : words()) {
    all += w.text + " ";
    if (w.y >= kAppY + kMessageY && w.y < kAppY + kMessageY + 30) message += w.text + " ";
    if (w.y >= kAppY + kPvY - 4 && w.y < kAppY + kPvY + 20 && w.x > kAppX + kPvX + 30 && w.x < kAppX + kPvX + 170)
    {
      std::string digits = w.text;  // OCR takes the font's zero for an O now and then
      for (char& c : digits)
        if (c == 'O' || c == 'o') c = '0';
      std::sscanf(digits.c_str(), "%lf", &pvWaves);
    }
  }
  EXPECT_NE(message.find("Measure done."), std::string::npos) << message;

  // "Save Data" opens the file dialog on the working directory with the default name; Return saves.
  xvfb::Xwd dialog;
  ASSERT_TRUE(inputShows({"mousemove", std::to_string(kAppX + kSaveX), std::to_string(kAppY + kSaveY), "click", "1"},
                         &dialog))
      << log();
  ASSERT_EQ(xdotool({"key", "Return"}), 0);
  const std::string data = dir_ / "work/MyData.dat";
  struct stat st {};
  // The message line says so once the file is written whole.
  std::string saved;
  ASSERT_TRUE(wait_for([&] { return (saved = messageText()).find("Save complete") != std::string::npos; }))
      << saved << "\n" << log();
  ASSERT_TRUE(stat(data.c_str(), &st) == 0 && st.st_size > 320 * 240 * 4) << log();

  const std::string check = output_of(std::string("/usr/bin/python3 ") + TS_KVL_BENCH_REFERENCE + " " +
                                      (dir_ / "cfg/sim_cavity.ini") + " " + data + " 2>&1");
  int type = -1;
  double scale = 0, rms = -1, worst = -1, pv = 0, lateral = -1;
  long long points = 0;
  ASSERT_EQ(std::sscanf(check.c_str(), "%d %lf %lf %lf %lf %lld %lf", &type, &scale, &rms, &worst, &pv, &points, &lateral),
            7)
      << check;
  EXPECT_EQ(type, 0) << check;
  EXPECT_NEAR(scale, -1, 0.02) << "the reference less the test surface, to scale\n" << check;
  EXPECT_LT(rms, 0.5e-9) << check;
  EXPECT_GT(pv, 15e-9) << "a shape to measure";
  EXPECT_EQ(points, 320 * 240) << "the whole field measured";

  // The header's wavelength (metres, a big-endian float at byte 168 of the first data set).
  const std::string lambdaText =
      output_of("/usr/bin/python3 -c 'import struct,sys; print(struct.unpack_from(\">f\", open(sys.argv[1], \"rb\").read(), "
                "168)[0])' " + data);
  const double lambda = std::atof(lambdaText.c_str());
  ASSERT_GT(lambda, 300e-9) << lambdaText;
  ASSERT_LT(lambda, 2000e-9) << lambdaText;
  // Shown with two decimals.
  EXPECT_NEAR(pvWaves, pv / lambda, 0.006) << "the PV item, in waves\n" << all;

  kill(pid_, SIGTERM);
  EXPECT_NE(wait_exit(), -1);
}

// The window's application opened on the two-surface cavity, a world without its plate: its
// message line, below its three maps, shows the refusal whole, and says in words that the cavity
// is not the one the application measures.
TEST_F(TuningFirstContact, TheWindowApplicationOnTheWrongCavitySaysWhyInFullView) {
  TempDir::write(dir_ / "cfg/Tessaray.cfg", "# Tessaray default config\n");
  ASSERT_NO_FATAL_FAILURE(startAndOpen({"+app", "Window.app"}, "Window.app"));
  ASSERT_NO_FATAL_FAILURE(clickMeasure());
  std::string message;
  ASSERT_TRUE(wait_for([&] { return (message = messageText()).find("Pixel.") != std::string::npos; },
                       std::chrono::seconds(60)))
      << message << "\n" << log();
  // Once the maps have drawn again after it.
  xvfb::Xwd drawn;
  ASSERT_TRUE(settled(&drawn));
  message = messageText();
  EXPECT_NE(message.find("Error analyzing Test Calibration Pixel."), std::string::npos) << message;
  // (The reader takes a full stop after a word now and then for nothing.)
  EXPECT_NE(message.find("The cavity does not match Cavity Setup Type"), std::string::npos) << message;
  EXPECT_NE(message.find("Check the part"), std::string::npos) << message;
  kill(pid_, SIGTERM);
  EXPECT_NE(wait_exit(), -1);
}

// The plate's configuration as its user starts it: its list loads the homogeneity application,
// whose cavity is not chosen yet, beside the window's application it opens. A scan plan that
// cannot be worked out yet is no error to report: the log says none, and the window's MEASURE
// measures the plate.
TEST_F(TuningFirstContact, ThePlatesApplicationsOpenWithoutAnErrorAndMeasure) {
  useConfiguration(std::string(TS_BUNDLED_CFG) + "/kvl_plate");
  ASSERT_NO_FATAL_FAILURE(startAndOpen({}, "Window.app"));
  EXPECT_NE(log().find("Loading App Homogeneity.app"), std::string::npos) << log();
  ASSERT_NO_FATAL_FAILURE(measureByItsButton());
  EXPECT_EQ(log().find("Internal error"), std::string::npos) << log();
  kill(pid_, SIGTERM);
  EXPECT_NE(wait_exit(), -1);
}

// The scan plan each bundled application of the family shows, read by a remote client's script as
// the user reads the items under Controls/Acquisition/Ramp Settings: before a Measure (once the
// homogeneity application knows which cavity it measures, by a click on its window's "Empty
// Cavity" button), after a change of the resolution that
// needs no new geometry, and after the Measure, the plan scanned. The figures come from the
// cavities themselves: with the resolution factor R ("High" 4 for two surfaces, the plate's
// applications 8), the range is R c / (2 d) over the shortest optical path d of the cavity (the
// bundled 50 mm gap; the window's plate, n t), in R x 8 buckets for two surfaces and
// R (1 + 3 + 9 + 27) for four.
TEST_F(TuningFirstContact, EachApplicationShowsItsScanPlanBeforeAndAfterAMeasure) {
  constexpr double kC = 299792458.0, kR = 4, kPlateR = 8, kGap = 0.05, kPlate = 6e-3 * 1.46;
  const char* const kFinerScan = "setstr(getid(\"Controls/Phase Processing/Phase Res\"), \"Custom\")\n"
                                 "setnum(getid(\"Controls/Phase Processing/Res Factor\"), 8, \"\")\n";
  const struct {
    const char* app;
    bool emptyCavity;  // the user clicks "Empty Cavity" before reading the plan
    double buckets, rangeHz;
    const char* change;  // a change of the settings then, and the plan it gives
    double changedBuckets, changedRangeHz;
  } cases[] = {
      {"TwoSurface.app", false, kR * 8, kR * kC / (2 * kGap), kFinerScan, 8 * 8, 8 * kC / (2 * kGap)},
      {"Window.app", false, kPlateR * 40, kPlateR * kC / (2 * kPlate), nullptr, 0, 0},
      {"Homogeneity.app", true, kPlateR * 40,
       kPlateR * kC / (2 * kPlate), nullptr, 0, 0},
  };
  TempDir::write(dir_ / "cfg/Tessaray.cfg", "# Tessaray default config\n");
  TempDir::write(dir_ / "cfg/trc_server.ini",
                 "[TessarayRemoteControlServer]\nEnabled=yes\nAutoStart=YES\nProtocolSequence=ncalrpc\n"
                 "EndPoint=plan\n");
  const std::string plan = remote::printItemValue("Controls/Acquisition/Ramp Settings/Num Buckets", "") +
                           remote::printItemValue("Controls/Acquisition/Ramp Settings/Tune Range", "GHz");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.app);
    start(TS_TESSARAY_BIN, {"+app", c.app});
    ASSERT_TRUE(wait_for([&] { return log().find(std::string("Opening App ") + c.app) != std::string::npos; },
                         std::chrono::seconds(180)))
        << log();
    auto client = [&](const std::string& script) {
      return remote::runScript(TS_REMOTE_BIN, dir_ / "xdg", "plan", script);
    };
    // On a loaded machine the window may take its first input well after the log says it opened,
    // and while a client controls the program the screen's clicks have no effect: the click is
    // given again, with the program left idle, until the plan can be read (choosing the empty
    // cavity twice is choosing it).
    std::string out;
    auto planRead = [&] { return remote::parseReply(out = client(plan)).done; };
    if (c.emptyCavity) {
      const std::string idle = "XDG_RUNTIME_DIR=" + std::string(dir_ / "xdg") + " " + TS_REMOTE_BIN + " --endpoint plan idle";
      ASSERT_TRUE(inputUntil({"mousemove", std::to_string(kAppX + kEmptyCavityX), std::to_string(kAppY + kEmptyCavityY),
                              "click", "1"},
                             [&] { return planRead() || (output_of(idle), false); }))
          << out;
    } else {
      ASSERT_TRUE(wait_for(planRead)) << out;
    }
    auto shows = [&](const char* when, double buckets, double rangeHz) {
      SCOPED_TRACE(when);
      const remote::Reply r = remote::parseReply(out);
      ASSERT_TRUE(r.done) << out << log();
      EXPECT_NEAR(r.value(0), buckets, 1e-3) << out;
      EXPECT_NEAR(r.value(1), rangeHz / 1e9, 2e-3) << out;
    };
    shows("before the Measure", c.buckets, c.rangeHz);
    double buckets = c.buckets, rangeHz = c.rangeHz;
    if (c.change) {
      out = client(std::string(c.change) + plan);
      buckets = c.changedBuckets, rangeHz = c.changedRangeHz;
      shows("after the change", buckets, rangeHz);
    }
    // The Measure may stop after its scan (the window's plate is not in the bundled cavity): the
    // plan stays the one scanned.
    (void)client("measure\n");
    out = client(plan);
    shows("after the Measure", buckets, rangeHz);
    kill(pid_, SIGTERM);
    EXPECT_NE(wait_exit(), -1);
  }
}

}  // namespace

}  // namespace tuning_first_contact_x11_test
