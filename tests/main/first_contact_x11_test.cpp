// What a new user meets on the screen, on a private Xvfb: the program started with the bundled
// cfg/ and its demonstration application, worked through real clicks and keys. A Measure that
// fails leaves the later loads drawing their maps.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/served_on_display.h"
#include "support/program_on_display.h"
#include "test_data.h"

namespace {

// Where the demonstration application's layout puts things, relative to its window's top left
// corner (the window opens where it was saved, (8, 8), inside the desktop that fills the screen).
constexpr int kAppX = 8, kAppY = 8;
constexpr int kLoadX = 30 + 20, kLoadY = 70 + 8;        // inside the "Load Data" button
constexpr int kMeasureX = 30 + 20, kMeasureY = 130 + 8;  // inside the "MEASURE" button
constexpr int kPvY = 80, kItemX = 750;                   // the PV item's top left corner
constexpr int kMapX = 260, kMapY = 150, kMapW = 300, kMapH = 220;  // inside the filled plot's map, on the screen
// The title bar of an error box (0.9, 0, 0).
constexpr uint32_t kErrorTitle = 230u << 16;

class FirstContact : public xvfb::ProgramOnDisplayTest {
 protected:
  void SetUp() override {
    ProgramOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(system((std::string("cp -r ") + TS_BUNDLED_CFG + "/* " + (dir_ / "cfg/")).c_str()), 0);
    std::string ini = TempDir::read(dir_ / "cfg/Tessaray.ini");  // small FFT plans
    ini.replace(ini.find("Max2DPower=6"), 12, "Max2DPower=3");
    ini.replace(ini.find("Max1DPower=8"), 12, "Max1DPower=4");
    TempDir::write(dir_ / "cfg/Tessaray.ini", ini);
    // Where scripts/run puts the sample: the working directory, where the file dialog starts.
    ASSERT_EQ(system((std::string("cp ") + TS_BUNDLED_CFG + "/TiltedSphere.dat " + (dir_ / "work/")).c_str()), 0);
  }
  // The bundled CAN interferometer in place of the default instrument, with remote control on
  // for the test's own settings.
  void useCanInterferometer() {
    std::string ini = TempDir::read(dir_ / "cfg/Tessaray.ini");
    const std::string sim = "CalibrationFile=SimInstrument.cal";
    ASSERT_NE(ini.find(sim), std::string::npos);
    ini.replace(ini.find(sim), sim.size(), "CalibrationFile=CanRqi.cal");
    TempDir::write(dir_ / "cfg/Tessaray.ini", ini);
    TempDir::write(dir_ / "cfg/trc_server.ini",
                   "[TessarayRemoteControlServer]\nEnabled=yes\nAutoStart=YES\nProtocolSequence=ncalrpc\n"
                   "EndPoint=first\nScriptDataDirs=" + (dir_ / "work") + "\n");
  }
  // The remote-control client's printed answer to the request.
  std::string client(const std::string& request) {
    std::string text;
    const std::string command = "XDG_RUNTIME_DIR=" + (dir_ / "xdg") + " " + TS_REMOTE_BIN + " --endpoint first " + request;
    if (FILE* p = popen(command.c_str(), "r")) {
      char buf[512];
      while (size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
      pclose(p);
    }
    return text;
  }
  // A script run in the open application; the program is then given back to the user (idle).
  std::string script(const std::string& text) {
    TempDir::write(dir_ / "work/client.scr", text);
    const std::string answer = client("--app file " + (dir_ / "work/client.scr"));
    client("idle");
    return answer;
  }
  // The words an outside OCR program reads on the screen.
  std::vector<served::Word> words() {
    xvfb::Xwd s;
    return shot(&s) ? served::ocr_words(shared_->display(), s, dir_.path()) : std::vector<served::Word>{};
  }
  // The words OCR reads in the application's message line.
  std::string messageLine() {
    std::string line;
    for (const served::Word& w : words())
      if (w.y >= kAppY + 670 && w.y < kAppY + 700 && w.x < kAppX + 980) line += w.text + " ";
    return line;
  }
  bool shot(xvfb::Xwd* out) {
    const std::string file = dir_ / "screen.xwd";
    return xvfb::run_on(shared_->display(), {"xwd", "-silent", "-root", "-out", file}) == 0 &&
           xvfb::read_xwd(file, out) && out->width == 1024 && out->height == 768;
  }
  std::string log() { return TempDir::read(dir_ / "work/TessaLog.txt"); }
  // A screenshot once drawing has settled: two in a row alike.
  bool settled(xvfb::Xwd* out) {
    xvfb::Xwd last;
    return wait_for([&] {
      const bool same = shot(out) && !last.pixels.empty() && last.pixels == out->pixels;
      last = *out;
      usleep(200000);
      return same;
    });
  }
  // Started, with the demonstration application's window drawn and settled.
  void startDemo(xvfb::Xwd* shown) {
    start(TS_TESSARAY_BIN, {});
    ASSERT_TRUE(wait_for([&] { return shot(shown) && shown->at(kAppX + 300, kAppY + 8) == 0x0000FF; })) << log();
    ASSERT_TRUE(settled(shown));
  }
  void click(int x, int y) {
    ASSERT_EQ(xdotool({"mousemove", std::to_string(kAppX + x), std::to_string(kAppY + y), "click", "1"}), 0);
  }
  // How many pixels of the colour the screen shows.
  long shown(uint32_t colour) {
    xvfb::Xwd s;
    if (!shot(&s)) return 0;
    return std::count(s.pixels.data(), s.pixels.data() + s.pixels.size(), colour);  // plain pointers: unoptimised
  }
  // Load Data, the sample's name typed into the file dialog, Return.
  void loadSample() {
    click(kLoadX, kLoadY);
    usleep(800000);  // the file dialog opens
    ASSERT_EQ(xdotool({"type", "--delay", "20", "TiltedSphere.dat"}), 0);
    ASSERT_EQ(xdotool({"key", "Return"}), 0);
  }
  void quit() {
    kill(pid_, SIGTERM);
    ASSERT_NE(wait_exit(), -1);
  }
  static long changed(const xvfb::Xwd& a, const xvfb::Xwd& b, int x0, int y0, int w, int h) {
    long n = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
  }
};

// On the default instrument, which has no board, MEASURE is refused in an error box; after its
// OK the sample loads as it does in a fresh program: the PV item shows a value and the map area
// fills.
TEST_F(FirstContact, AFailedMeasureLeavesLaterLoadsDrawingTheMap) {
  xvfb::Xwd before, now;
  startDemo(&before);
  click(kMeasureX, kMeasureY);
  ASSERT_TRUE(wait_for([&] { return shown(kErrorTitle) > 1000; })) << "no error box\n" << log();
  ASSERT_TRUE(wait_for([&] {
    if (shown(kErrorTitle) == 0) return true;
    xdotool({"key", "Return"});  // its OK
    usleep(400000);
    return false;
  })) << "the error box stayed";
  ASSERT_TRUE(settled(&now));
  loadSample();
  // The PV item shows a value, and the filled plot's map area is drawn with the sample's colours.
  EXPECT_TRUE(wait_for([&] {
    return shot(&now) && changed(before, now, kAppX + kItemX, kAppY + kPvY, 200, 24) > 20 &&
           changed(before, now, kMapX, kMapY, kMapW, kMapH) > kMapW * kMapH / 2;
  })) << "the sample's map and PV are not shown\n" << log();
  quit();
}

// On the CAN interferometer a long Measure (many phase averages) shows in the message line that
// it acquires, and Escape typed on the window ends it within moments: the message line then says
// it was aborted, and no " Measure done. " follows.
TEST_F(FirstContact, EscapeAbortsAMeasureOnTheScreen) {
  useCanInterferometer();
  xvfb::Xwd before;
  startDemo(&before);
  const std::string set = script("setnum(getid(\"Controls/Phase Processing/Phase Avgs\"), 200, \"\")\n");
  ASSERT_EQ(set.rfind("status 0x00000000", 0), 0u) << set << log();
  click(kMeasureX, kMeasureY);
  ASSERT_TRUE(wait_for([&] { return messageLine().find("ACQUIRING") != std::string::npos; }))
      << "the message line does not say the instrument acquires: " << messageLine() << "\n" << log();
  const auto pressed = xvfb::Clock::now();
  ASSERT_EQ(xdotool({"key", "Escape"}), 0);
  EXPECT_TRUE(wait_for([&] { return messageLine().find("aborted") != std::string::npos; }))
      << messageLine() << "\n" << log();
  EXPECT_LT(xvfb::Clock::now() - pressed, std::chrono::seconds(5)) << "the Measure went on after Escape";
  EXPECT_EQ(log().find(" Measure done. "), std::string::npos) << log();
  quit();
}

}  // namespace
