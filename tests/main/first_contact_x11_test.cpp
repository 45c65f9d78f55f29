// What a new user meets on the screen, on a private Xvfb: the program started with the bundled
// cfg/ and its demonstration application, worked through real clicks and keys. A Measure that
// fails leaves the later loads drawing their maps.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/served_on_display.h"
#include "main/pointer_picture.h"
#include "support/program_on_display.h"
#include "test_data.h"

namespace first_contact_x11_test {

namespace {

// Where the demonstration application's layout puts things, relative to its window's top left
// corner (the window opens where it was saved, (8, 8), inside the desktop that fills the screen).
constexpr int kAppX = 8, kAppY = 8;
constexpr int kLoadX = 30 + 20, kLoadY = 70 + 8;        // inside the "Load Data" button
constexpr int kMeasureX = 30 + 20, kMeasureY = 130 + 8;  // inside the "MEASURE" button
constexpr int kPvY = 80, kItemX = 750;                   // the PV item's top left corner
constexpr int kMapX = 260, kMapY = 150, kMapW = 300, kMapH = 220;  // inside the filled plot's map, on the screen
// The mask editor's buttons and its picture of the camera at 1:1, on the screen.
constexpr int kCircleX = 272, kFillX = 560, kPickX = 656, kButtonsY = 630, kRowY = 24;
constexpr int kBgY = kButtonsY + 3 * kRowY, kCloseX = 752, kCloseY = kButtonsY + 4 * kRowY;
constexpr int kAcqX = 272, kTestX = 368, kDefineX = 560, kUsageY = kButtonsY + 5 * kRowY;
constexpr int kPictureX = 193, kPictureY = 68;
// The title bar of an error box (0.9, 0, 0).
constexpr uint32_t kErrorTitle = 230u << 16;

class FirstContact : public xvfb::ProgramOnDisplayTest {
 protected:
  void SetUp() override {
    ProgramOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    useConfiguration(TS_BUNDLED_CFG);
    if (HasFatalFailure()) return;
    // Where scripts/run puts the sample: the working directory, where the file dialog starts.
    ASSERT_EQ(system((std::string("cp ") + TS_BUNDLED_CFG + "/TiltedSphere.dat " + (dir_ / "work/")).c_str()), 0);
  }
  // Remote control on, for the test's own requests; a client's files lie in data/ and work/.
  void useRemoteControl() {
    ASSERT_EQ(mkdir((dir_ / "data").c_str(), 0755), 0);
    TempDir::write(dir_ / "cfg/trc_server.ini",
                   "[TessarayRemoteControlServer]\nEnabled=yes\nAutoStart=YES\nProtocolSequence=ncalrpc\n"
                   "EndPoint=first\nScriptDataDirs=" + (dir_ / "data") + ":" + (dir_ / "work") + "\n");
  }
  // The bundled CAN interferometer in place of the default instrument, with remote control on.
  void useCanInterferometer() {
    std::string ini = TempDir::read(dir_ / "cfg/Tessaray.ini");
    const std::string sim = "CalibrationFile=SimInstrument.cal";
    ASSERT_NE(ini.find(sim), std::string::npos);
    ini.replace(ini.find(sim), sim.size(), "CalibrationFile=CanRqi.cal");
    TempDir::write(dir_ / "cfg/Tessaray.ini", ini);
    useRemoteControl();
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
  // Load Data, the sample's (or another work file's) name typed into the file dialog, Return.
  void loadSample(const std::string& name = "TiltedSphere.dat") {
    xvfb::Xwd dialog;  // the file dialog opens
    ASSERT_TRUE(inputShows({"mousemove", std::to_string(kAppX + kLoadX), std::to_string(kAppY + kLoadY), "click", "1"},
                           &dialog));
    ASSERT_EQ(xdotool({"type", "--delay", "20", name}), 0);
    ASSERT_EQ(xdotool({"key", "Return"}), 0);
  }
  // A click at a place of the screen (a button, a box, a figure's outline), given once the screen
  // has settled and waited for until what it changes has drawn; after a click that may leave the
  // screen as it was (a usage already chosen, Define), until the screen has settled again.
  void clickAt(int x, int y, bool shows = true) {
    xvfb::Xwd shown;
    const std::vector<std::string> click = {"mousemove", std::to_string(x), std::to_string(y), "click", "1"};
    if (shows) {
      ASSERT_TRUE(inputShows(click, &shown)) << "a click at " << x << ", " << y << " changed nothing on the screen";
      return;
    }
    ASSERT_TRUE(settled(&shown));
    ASSERT_EQ(xdotool(click), 0);
    ASSERT_TRUE(settled(&shown));
  }
  // Where OCR reads a word holding the text on the screen (its centre), false when it does not.
  bool find_word(const std::string& text, int* x, int* y) {
    for (const served::Word& w : words())
      if (w.text.find(text) != std::string::npos) {
        *x = w.x + w.w / 2, *y = w.y + w.h / 2;
        return true;
      }
    return false;
  }
  // A number the open application's script reads from the result at the path (getnum).
  double result(const std::string& path, const char* unit) {
    const std::string answer = script("v = getnum(getid(\"" + path + "\"), \"" + unit +
                                      "\")\nprint int(v)\nprint (v - int(v)) * 1000000\n");
    double whole = 0, millionths = 0;
    const size_t line = answer.find("\nresult ");
    if (line == std::string::npos || std::sscanf(answer.c_str() + line + 1, "result %lf %lf", &whole, &millionths) != 2)
      ADD_FAILURE() << path << ": " << answer;
    return whole + millionths / 1e6;
  }
  // A step of a menu walk that changes what the screen shows (a menu opens, an entry lights, a
  // list opens, the outline of what is put down follows the pointer): given once the screen has
  // settled, and waited for until its effect has drawn.
  void menuStep(const std::vector<std::string>& input) {
    xvfb::Xwd shown;
    ASSERT_TRUE(inputShows(input, &shown)) << "nothing changed on the screen after " << input.front() << " "
                                           << (input.size() > 1 ? input[1] : "");
  }
  // A result of the surface map's data window added from its menu's "New Result ..." list (the
  // entry's row on the screen), put down where it is shown.
  void newResult(int row) {
    ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", "870", "300", "mousedown", "3"}));
    for (const char* to : {"940 400", "1005 400", "934 300"}) {
      const std::string xy = to;
      ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", xy.substr(0, xy.find(' ')), xy.substr(xy.find(' ') + 1)}));
    }
    ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", "934", std::to_string(row)}));
    ASSERT_NO_FATAL_FAILURE(menuStep({"mouseup", "3"}));
    ASSERT_NO_FATAL_FAILURE(menuStep({"click", "1"}));
  }
  // "New Process Window" from the application window's menu, put down with its top left corner
  // at (x, y).
  void newProcessWindow(const char* x, const char* y) {
    ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", "100", "400", "mousedown", "3"}));
    ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", "184", "572"}));  // "New Process Window"
    ASSERT_NO_FATAL_FAILURE(menuStep({"mouseup", "3"}));
    ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", x, y}));
    ASSERT_NO_FATAL_FAILURE(menuStep({"click", "1"}));
  }
  void quit() {
    kill(pid_, SIGTERM);
    ASSERT_NE(wait_exit(), -1);
  }
  // An error box on the screen answered with its OK (Return) until it is gone; false when none
  // came.
  bool answerErrorBox() {
    if (!wait_for([&] { return shown(kErrorTitle) > 1000; })) return false;
    return wait_for([&] {
      if (shown(kErrorTitle) == 0) return true;
      xdotool({"key", "Return"});
      usleep(400000);
      return false;
    });
  }
  // A button of the control window's "New Button ..." list (the entry's row on the screen), put
  // down with a click below the old ones; where OCR reads its label's word.
  void newButton(int row, const char* word, int* x, int* y) {
    ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", "170", "160", "mousedown", "3"}));  // inside the Controls box
    ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", "240", "206"}));  // "New Button ..."
    ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", "300", "206"}));  // its arrow opens the list
    ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", "430", std::to_string(row)}));
    ASSERT_NO_FATAL_FAILURE(menuStep({"mouseup", "3"}));
    ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", "60", "165"}));
    ASSERT_EQ(xdotool({"click", "1"}), 0);  // put down in the window
    xvfb::Xwd placed;
    ASSERT_TRUE(settled(&placed));
    ASSERT_TRUE(wait_for([&] { return find_word(word, x, y); })) << "no " << word << " button";
  }
  // The CAN interferometer's demonstration started and given a "Mask Data" button, at (x, y).
  void startWithMaskButton(int* x, int* y) {
    useCanInterferometer();
    xvfb::Xwd before;
    startDemo(&before);
    ASSERT_NO_FATAL_FAILURE(newButton(241, "Mask", x, y));
  }
  // The circle of 101 camera pixels across about (307, 232) drawn in the mask editor opened by the
  // button at (mx, my), outlined on the included background; or the circle drawn before, filled,
  // on the excluded background. Made the acquisition and test masks, and the editor closed.
  static constexpr int kCircleCx = 307, kCircleCy = 232, kCircleD = 101;
  // The Circle tool's drag across the circle's box, from its top left corner.
  void dragCircle() {
    const int cx = kCircleCx, cy = kCircleCy, d = kCircleD;
    clickAt(kCircleX, kButtonsY);
    // Paced as a hand drags; the editor takes the press, the motions and the release in their
    // order however late it reads them, so the pauses wait for nothing.
    ASSERT_EQ(xdotool({"mousemove", std::to_string(kPictureX + cx - d / 2), std::to_string(kPictureY + cy - d / 2),
                       "sleep", "0.1", "mousedown", "1", "sleep", "0.2"}),
              0);
    for (int i = 1; i <= 4; ++i)
      ASSERT_EQ(xdotool({"mousemove", std::to_string(kPictureX + cx - d / 2 + d * i / 4),
                         std::to_string(kPictureY + cy - d / 2 + d * i / 4), "sleep", "0.1"}),
                0);
    // The release puts the circle in place of the box stretched out while the button was held.
    xvfb::Xwd made;
    ASSERT_TRUE(inputShows({"mouseup", "1"}, &made)) << "the release made no circle";
  }
  void drawCircleMask(int mx, int my, bool filled) {
    xvfb::Xwd placed;
    ASSERT_TRUE(shot(&placed));
    clickAt(mx, my);
    // The editor's picture of the camera covers the application's windows.
    xvfb::Xwd open;
    ASSERT_TRUE(wait_for([&] { return shot(&open) && changed(placed, open, kPictureX, kPictureY, 640, 480) > 640 * 400; }))
        << "the editor did not open";
    ASSERT_TRUE(settled(&open));
    const int cx = kCircleCx, cy = kCircleCy, d = kCircleD;
    if (!filled) {
      ASSERT_NO_FATAL_FAILURE(dragCircle());
      clickAt(kFillX, kButtonsY + kRowY);  // Unfill: the new figure is the selected one
    } else {
      clickAt(kPickX, kButtonsY);
      clickAt(kPictureX + cx + d / 2, kPictureY + cy);  // on its outline
      clickAt(kFillX, kButtonsY);
      clickAt(kPickX, kBgY);  // BG Incl becomes BG Excl
    }
    for (int usage : {kAcqX, kTestX}) {
      clickAt(usage, kUsageY, false);
      clickAt(kDefineX, kUsageY, false);
    }
    clickAt(kCloseX, kCloseY);
  }
  // MEASURE pressed and its end in the log awaited; the map then saved by the client to the file.
  void measureAndSave(const std::string& data) {
    const size_t done = count(log(), " Measure done. ");
    click(kMeasureX, kMeasureY);
    ASSERT_TRUE(wait_for([&] { return count(log(), " Measure done. ") > done; })) << messageLine() << "\n" << log();
    const std::string saved = script("savedata(0, \"" + data + "\")\n");
    ASSERT_EQ(saved.rfind("status 0x00000000", 0), 0u) << saved;
  }
  // What numpy finds of the circle's mask in the saved map: the file's valid points, the disk's,
  // those whose validity is not the disk's, and the PV and rms after piston and tilt removal.
  struct MaskedCheck {
    long valid = -1, wanted = -1, unlike = -1;
    double pv = -1, rms = -1;
  };
  static MaskedCheck maskedCheck(const std::string& data, bool filled) {
    std::string check;
    const std::string command = std::string("/usr/bin/python3 ") + TS_MASKED_MEASURE_REFERENCE + " " + data + " " +
                                std::to_string(kCircleCx) + " " + std::to_string(kCircleCy) + " " +
                                std::to_string(kCircleD) + " " + (filled ? "1" : "0");
    if (FILE* p = popen(command.c_str(), "r")) {
      char buf[256];
      while (size_t n = std::fread(buf, 1, sizeof buf, p)) check.append(buf, n);
      pclose(p);
    }
    MaskedCheck c;
    EXPECT_EQ(std::sscanf(check.c_str(), "%ld %ld %ld %lf %lf", &c.valid, &c.wanted, &c.unlike, &c.pv, &c.rms), 5) << check;
    return c;
  }
  // The number an item shows right of its label (which OCR may read joined to it), as text with
  // two decimals; empty when OCR reads none.
  std::string itemValue(const std::string& label) {
    const std::vector<served::Word> seen = words();
    for (const served::Word& l : seen) {
      // OCR may misread the label's later letters ("PY" for "PV").
      const bool named = l.text.rfind(label, 0) == 0 || (l.text.size() == label.size() && l.text[0] == label[0]);
      if (!named || l.x < kAppX + kItemX - 20) continue;
      std::vector<served::Word> line;
      for (const served::Word& w : seen)
        if (w.x >= l.x && w.x < l.x + 240 && std::abs(w.y - l.y) <= l.h) line.push_back(w);
      std::sort(line.begin(), line.end(), [](const served::Word& a, const served::Word& b) { return a.x < b.x; });
      std::string text;
      for (const served::Word& w : line) text += w.text + " ";
      text.erase(0, label.size());
      const size_t digit = text.find_first_of("-0123456789");
      double v = 0;
      if (digit == std::string::npos || std::sscanf(text.c_str() + digit, "%lf", &v) != 1) continue;
      char out[32];
      std::snprintf(out, sizeof out, "%.2f", v);
      return out;
    }
    return {};
  }
  static size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // The rows of the filled plot's picture (left of its colour scale) that show map colours: the
  // height of the data window on the screen.
  static int dataRows(const xvfb::Xwd& s) {
    int rows = 0;
    for (int y = kAppY + 84; y < kAppY + 432; ++y) {
      int coloured = 0;
      for (int x = kAppX + 264; x < kAppX + 592; ++x) {
        const uint32_t p = s.at(x, y);
        const int r = int(p >> 16) & 255, g = int(p >> 8) & 255, b = int(p) & 255;
        coloured += std::max({r, g, b}) - std::min({r, g, b}) > 120;
      }
      rows += coloured >= 3;
    }
    return rows;
  }
  static long changed(const xvfb::Xwd& a, const xvfb::Xwd& b, int x0, int y0, int w, int h) {
    long n = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
  }
};

// The README's Measuring steps as a newcomer follows them: step 1's instrument, step 2's MEASURE,
// whose PV and rms on the screen are the figures the README states and whose time is within the
// one it states, and step 3's Save Data button made where it says, pressed and given a name. The
// file, read by the outside reader, carries the time of the measurement and the lateral
// resolution the README names: the camera's pixel (7.4 um, the simulated camera library's, in
// its first mode two pixels across, as that camera type bins it) over the calibration's SysMag.
TEST_F(FirstContact, TheReadmeMeasuringStepsShowWhatItStates) {
  const std::string readme = TempDir::read(std::string(TS_SOURCE_DIR) + "/README.md");
  const size_t from = readme.find("## Measuring\n");
  ASSERT_NE(from, std::string::npos);
  std::string steps = readme.substr(from, readme.find("\n## ", from + 1) - from);
  for (char& c : steps)
    if (c == '\n') c = ' ';
  std::string squeezed;
  for (char c : steps)
    if (c != ' ' || squeezed.empty() || squeezed.back() != ' ') squeezed += c;
  double stated_pv = 0, stated_rms = 0, spin_up = 0;
  const size_t pv_at = squeezed.find("PV about ");
  ASSERT_NE(pv_at, std::string::npos) << squeezed;
  ASSERT_EQ(std::sscanf(squeezed.c_str() + pv_at, "PV about %lf wave and rms about %lf wave", &stated_pv, &stated_rms), 2);
  const size_t wait_at = squeezed.find("waits up to about ");
  ASSERT_NE(wait_at, std::string::npos) << squeezed;
  ASSERT_EQ(std::sscanf(squeezed.c_str() + wait_at, "waits up to about %lf seconds", &spin_up), 1);
  ASSERT_NE(squeezed.find("in under a second"), std::string::npos) << squeezed;
  ASSERT_NE(squeezed.find("right-click an empty place inside the \"Controls\" box, below its buttons"), std::string::npos);

  useCanInterferometer();  // step 1
  xvfb::Xwd before;
  startDemo(&before);
  const long started = long(time(nullptr));
  const auto pressed = xvfb::Clock::now();
  click(kMeasureX, kMeasureY);  // step 2
  ASSERT_TRUE(wait_for([&] { return log().find(" Measure done. ") != std::string::npos; })) << log();
  const auto took = xvfb::Clock::now() - pressed;
  // Under a second and the spin-up, with room for a loaded machine.
  EXPECT_LT(took, std::chrono::milliseconds(long((1 + spin_up) * 1500)));
  char pv[16], rms[16];
  std::snprintf(pv, sizeof pv, "%.2f", stated_pv);
  std::snprintf(rms, sizeof rms, "%.2f", stated_rms);
  std::string shown_pv, shown_rms;
  EXPECT_TRUE(wait_for([&] {
    shown_pv = itemValue("PV"), shown_rms = itemValue("rms");
    return shown_pv == pv && shown_rms == rms;
  })) << "the screen shows PV " << shown_pv << " and rms " << shown_rms;
  EXPECT_NE(messageLine().find("done"), std::string::npos) << messageLine();

  int sx = 0, sy = 0;  // step 3
  ASSERT_NO_FATAL_FAILURE(newButton(277, "Save", &sx, &sy));  // "Save Data"
  xvfb::Xwd dialog;  // the file dialog opens in the working directory, offering "MyData.dat"
  ASSERT_TRUE(inputShows({"mousemove", std::to_string(sx), std::to_string(sy), "click", "1"}, &dialog));
  for (int i = 0; i < 12; ++i) ASSERT_EQ(xdotool({"key", "BackSpace"}), 0);
  ASSERT_EQ(xdotool({"type", "--delay", "20", "readme.dat"}), 0);
  ASSERT_EQ(xdotool({"key", "Return"}), 0);
  const std::string data = dir_ / "work/readme.dat";
  ASSERT_TRUE(wait_for([&] { return access(data.c_str(), R_OK) == 0; })) << log();
  // The file is there from its first byte on; the message line says when it is whole.
  std::string said;
  ASSERT_TRUE(wait_for([&] { return (said = messageLine()).find("Save complete") != std::string::npos; })) << said;
  std::string header;
  if (FILE* p = popen(("/usr/bin/python3 " + std::string(TS_SOURCE_DIR) + "/tools/read_data_file.py --header " + data).c_str(), "r")) {
    char buf[128];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) header.append(buf, n);
    pclose(p);
  }
  long when = 0;
  double lateral = 0;
  ASSERT_EQ(std::sscanf(header.c_str(), "%ld %lf", &when, &lateral), 2) << header;
  EXPECT_GE(when, started);
  EXPECT_LE(when, long(time(nullptr)));
  double sys_mag = 0;
  const std::string cal = TempDir::read(dir_ / "cfg/CanRqi.cal");
  const size_t mag_at = cal.find("\nSysMag");
  ASSERT_NE(mag_at, std::string::npos);
  sys_mag = std::atof(cal.c_str() + mag_at + 7);
  ASSERT_GT(sys_mag, 0);
  EXPECT_NEAR(lateral, 2 * 7.4e-6 / sys_mag, 1e-10) << header;
  quit();
}

// Escape typed at several moments of a Measure, from right after the press to late in it, ends
// it in " Measure aborted. ", with no box to answer; typed after its end it leaves " Measure
// done. ". Each Measure ends once, on the message line and in the log. The
// Measure is made about a second long (phase averages), timed undisturbed, and the late Escape
// comes at half of the quickest: a check that looked once a second would mostly miss it, and a
// Measure of a machine that has just become less busy still runs when it comes.
TEST_F(FirstContact, EscapeAtAnyMomentEndsTheMeasureInWords) {
  useCanInterferometer();
  xvfb::Xwd before;
  startDemo(&before);
  const std::string set = script("setnum(getid(\"Controls/Phase Processing/Phase Avgs\"), 60, \"\")\n");
  ASSERT_EQ(set.rfind("status 0x00000000", 0), 0u) << set << log();
  auto ends = [&](const std::string& text) { return count(text, " Measure done. ") + count(text, " Measure aborted. "); };
  // The first one spins the diffuser up; the quickest of the next three is the Measure's length
  // (on a busy machine one Measure takes half again as long as another).
  double took = 1e9;
  for (int i = 0; i < 4; ++i) {
    const size_t before_ends = ends(log());
    const auto pressed = xvfb::Clock::now();
    click(kMeasureX, kMeasureY);
    ASSERT_TRUE(wait_for([&] { return ends(log()) > before_ends; })) << log();
    if (i > 0) took = std::min(took, std::chrono::duration<double>(xvfb::Clock::now() - pressed).count());
  }
  ASSERT_GT(took, 0.5) << "the Measure is too short to type into";
  char late[16];
  std::snprintf(late, sizeof late, "%.2f", 0.5 * took);
  struct Row {
    std::string delay;  // from the press; "after" waits for the Measure's end
    const char* said;
  } const rows[] = {{"0", "aborted"},  {"0.05", "aborted"}, {"0.15", "aborted"},
                    {"0.3", "aborted"}, {late, "aborted"},   {"after", "done"}};
  for (Row row : rows) {
    SCOPED_TRACE("Escape at " + row.delay + " s of " + std::to_string(took));
    std::string earlier = log();
    size_t before_ends = ends(earlier);
    if (row.delay == "after") {
      click(kMeasureX, kMeasureY);
      ASSERT_TRUE(wait_for([&] { return ends(log()) > before_ends; })) << log().substr(earlier.size());
      ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    } else {
      // xdotool returns once the Escape is sent. A Measure that had already ended by then (a
      // machine that just became less busy runs it quicker than it was timed) was not typed into:
      // that try says nothing, and the row is tried again a little earlier.
      for (int tries = 0;; ++tries) {
        ASSERT_EQ(xdotool({"mousemove", std::to_string(kAppX + kMeasureX), std::to_string(kAppY + kMeasureY), "click",
                           "1", "sleep", row.delay, "key", "Escape"}),
                  0);
        const std::string sent = log();
        const bool over = ends(sent) > before_ends && sent.find(" Measure done. ", earlier.size()) != std::string::npos;
        if (!over || tries == 3) break;
        char sooner[16];
        std::snprintf(sooner, sizeof sooner, "%.2f", 0.7 * std::atof(row.delay.c_str()));
        row.delay = sooner;
        usleep(1500000);  // no second end follows
        earlier = log();
        before_ends = ends(earlier);
      }
    }
    bool boxed = false;
    ASSERT_TRUE(wait_for([&] {
      if (shown(kErrorTitle) > 1000) {
        boxed = true;
        xdotool({"key", "Return"});  // answered, so that the next row starts clean
      }
      return ends(log()) > before_ends;
    })) << log().substr(earlier.size());
    usleep(1500000);  // no second end follows
    boxed = boxed || shown(kErrorTitle) > 1000;
    EXPECT_FALSE(boxed) << "a box stands between the Escape and the Measure's end";
    const std::string now = log();
    EXPECT_EQ(ends(now), before_ends + 1) << now.substr(earlier.size());
    const std::string end = std::string(" Measure ") + row.said + ". ";
    EXPECT_NE(now.find(end, earlier.size()), std::string::npos) << now.substr(earlier.size());
    std::string line;
    EXPECT_TRUE(wait_for([&] { return (line = messageLine()).find(row.said) != std::string::npos; }))
        << row.said << ": " << line;
    // The line says it once, in the Measure's words alone.
    EXPECT_EQ(count(line, row.said), 1u) << line;
    EXPECT_EQ(line.find("Processing"), std::string::npos) << line;
  }
  quit();
}

// Escape typed in the first Measure's opening wait, while the diffusers spin up (the log says it
// waits for them), ends it in " Measure aborted. ", on the message line and in the log: the wait
// drops the input typed meanwhile, but not the Escape.
TEST_F(FirstContact, EscapeInTheFirstMeasuresOpeningWaitEndsIt) {
  useCanInterferometer();
  xvfb::Xwd before;
  startDemo(&before);
  auto ends = [&](const std::string& text) { return count(text, " Measure done. ") + count(text, " Measure aborted. "); };
  const std::string earlier = log();
  click(kMeasureX, kMeasureY);
  // Escape once the log says the wait has begun (or the Measure ended without one, which the
  // checks below tell).
  ASSERT_TRUE(wait_for([&] {
    const std::string now = log().substr(earlier.size());
    return now.find("Waiting for diffuser disks") != std::string::npos || ends(now) > 0;
  })) << log().substr(earlier.size());
  ASSERT_EQ(xdotool({"key", "Escape"}), 0);
  ASSERT_TRUE(wait_for([&] { return ends(log()) > ends(earlier); })) << log().substr(earlier.size());
  const std::string now = log().substr(earlier.size());
  EXPECT_NE(now.find("Waiting for diffuser disks"), std::string::npos) << "the first Measure did not wait: " << now;
  EXPECT_NE(now.find(" Measure aborted. "), std::string::npos) << now;
  EXPECT_EQ(now.find(" Measure done. "), std::string::npos) << now;
  std::string line;
  EXPECT_TRUE(wait_for([&] { return (line = messageLine()).find("aborted") != std::string::npos; })) << line;
  quit();
}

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

// An application named on the command line is the one in view, in front of the list's Demo.app
// that opens after it; on the CAN interferometer, an application made for another kind of
// instrument says so on its message line as it opens, and one made for it says nothing of it.
// The RQI tables this instrument has none of are not the user's concern: their loading's lines
// are logged only with diagnostics on (-z). Its MEASURE then says what the results are.
TEST_F(FirstContact, TheNamedApplicationOpensInFrontAndSaysWhetherItsInstrumentSuits) {
  struct Row {
    const char* app;
    const char* title;  // the first word of its window's title
    bool suits;
    bool diagnostics = false;
  } const rows[] = {{"Peralux.app", "Peralux", false},
                    {"Asphere.app", "Asphere", false},
                    {"Asphere.app", "Asphere", false, true},
                    {"DiskFlatness.app", "Disk", true},
                    {"Demo.app", "RQI", true}};
  useCanInterferometer();
  if (HasFatalFailure()) return;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.app) + (row.diagnostics ? " -z" : ""));
    if (pid_ > 0) {
      quit();
      if (HasFatalFailure()) return;
    }
    std::remove((dir_ / "work/TessaLog.txt").c_str());
    std::vector<std::string> args = {"+app", row.app};
    if (row.diagnostics) args.push_back("-z");
    start(TS_TESSARAY_BIN, args);
    xvfb::Xwd shown;
    ASSERT_TRUE(wait_for([&] {
      return log().find("Opening App Demo.app") != std::string::npos && shot(&shown) &&
             shown.at(kAppX + 300, kAppY + 8) == 0x0000FF;
    })) << log();
    ASSERT_TRUE(settled(&shown));
    std::string title;
    for (const served::Word& w : words())
      if (w.y < kAppY + 24) title += w.text + " ";
    EXPECT_NE(title.find(row.title), std::string::npos) << "the window in view: " << title;
    if (std::string(row.app) != "Demo.app") {
      EXPECT_EQ(title.find("RQI"), std::string::npos) << title;
    }
    const std::string line = messageLine();
    EXPECT_EQ(line.find("does not suit") == std::string::npos, row.suits) << line;
    EXPECT_EQ(log().find("does not suit this application") == std::string::npos, row.suits) << log();
    // The log has room for the instrument's name that the line leaves out.
    EXPECT_EQ(log().find("\" does not suit this application") == std::string::npos, row.suits) << log();
    if (row.diagnostics) {
      EXPECT_NE(log().find("rqi_load_config_data: ERR_RQI_CONFIG_DATA\n"), std::string::npos) << log();
    } else {
      EXPECT_EQ(log().find("rqi_load_"), std::string::npos) << log();
    }
    // Where to choose one that suits: the desktop's menu, and where that is.
    if (!row.suits) {
      EXPECT_NE(line.find("does not suit this application: see New Application (right-click the desktop"),
                std::string::npos)
          << line;
    }
    // Its MEASURE measures with the instrument there is, and the line says what the results are.
    int mx = 0, my = 0;
    if (!row.suits && !row.diagnostics && find_word("MEASURE", &mx, &my)) {
      const size_t done = count(log(), " Measure done. ");
      clickAt(mx, my);
      ASSERT_TRUE(wait_for([&] { return count(log(), " Measure done. ") > done; })) << log();
      std::string said;
      EXPECT_TRUE(wait_for([&] {
        return (said = messageLine()).find("own map; see New Application (right-click the desktop") != std::string::npos;
      })) << said;
    } else if (!row.suits && !row.diagnostics) {
      ADD_FAILURE() << "no MEASURE button";
    }
  }
  quit();
}

// Started by name as the README says (`tessaray +app Peralux.app`, no working directory chosen),
// the program works in its own data folder, which its first start made and gave the bundled
// sample: Load Data of the sample's name alone loads it there.
TEST_F(FirstContact, StartedByNameTheSampleLoadsFromTheProgramsOwnFolder) {
  const std::string own = dir_ / "data/tessaray";
  start(TS_TESSARAY_BIN, {"+app", "Peralux.app"}, false);
  auto ownLog = [&] { return TempDir::read(own + "/TessaLog.txt"); };
  xvfb::Xwd shown;
  ASSERT_TRUE(wait_for([&] {
    return ownLog().find("Opening App Demo.app") != std::string::npos && shot(&shown) &&
           shown.at(kAppX + 300, kAppY + 8) == 0x0000FF;
  })) << ownLog() << TempDir::read(dir_ / "out.txt");
  ASSERT_TRUE(settled(&shown));
  EXPECT_TRUE(TempDir::read(own + "/TiltedSphere.dat") == TempDir::read(dir_ / "cfg/TiltedSphere.dat"))
      << "the bundled sample is not in " << own;
  ASSERT_NO_FATAL_FAILURE(loadSample());
  std::string line;
  EXPECT_TRUE(wait_for([&] { return (line = messageLine()).find("Load complete") != std::string::npos; }))
      << line << "\n" << ownLog();
  EXPECT_EQ(ownLog().find("Cannot access file"), std::string::npos) << ownLog();
  quit();
}

// From the moment the window shows until the program takes clicks, the pointer over it is the
// busy one a Measure shows (the start-up's waits drop what is clicked), and then the pointer
// the window shows when it is idle; a MEASURE clicked at once when the application shows is
// taken.
TEST_F(FirstContact, TheStartUpShowsItCannotTakeClicksYet) {
  useCanInterferometer();
  if (HasFatalFailure()) return;
  ASSERT_EQ(xdotool({"mousemove", "900", "700"}), 0);
  const std::vector<unsigned long> bare = pointer_picture(shared_->display());  // the empty screen's
  start(TS_TESSARAY_BIN, {});
  xvfb::Xwd s;
  std::vector<unsigned long> starting;
  // The window shows before the start-up reports its diagnostics settings; the picture is taken
  // then, while the instrument starts, before any application opens: once the X server shows the
  // window's own pointer.
  ASSERT_TRUE(wait_for([&] { return log().find("Special diagnostics:") != std::string::npos; })) << log();
  wait_for([&] { return (starting = pointer_picture(shared_->display())) != bare; });
  ASSERT_EQ(log().find("Opening App"), std::string::npos) << "the start-up was over before the picture";
  ASSERT_FALSE(starting.empty());
  ASSERT_TRUE(wait_for([&] { return shot(&s) && s.at(kAppX + 300, kAppY + 8) == 0x0000FF; })) << log();
  click(kMeasureX, kMeasureY);
  ASSERT_TRUE(wait_for([&] { return log().find(" Measure done. ") != std::string::npos; }))
      << "the click as the application showed was not taken\n" << log();
  ASSERT_EQ(xdotool({"mousemove", "900", "700"}), 0);
  // The Measure's end is logged before its busy pointer goes: the picture once it has changed
  // (a pointer that never changes leaves it the busy one, which the check below tells).
  std::vector<unsigned long> idle;
  wait_for([&] { return (idle = pointer_picture(shared_->display())) != starting; });
  const std::string set = script("setnum(getid(\"Controls/Phase Processing/Phase Avgs\"), 200, \"\")\n");
  ASSERT_EQ(set.rfind("status 0x00000000", 0), 0u) << set << log();
  click(kMeasureX, kMeasureY);
  ASSERT_EQ(xdotool({"mousemove", "900", "700"}), 0);
  ASSERT_TRUE(wait_for([&] { return messageLine().find("ACQUIRING") != std::string::npos; })) << messageLine();
  const std::vector<unsigned long> measuring = pointer_picture(shared_->display());
  ASSERT_EQ(xdotool({"key", "Escape"}), 0);
  EXPECT_TRUE(wait_for([&] { return log().find(" Measure aborted. ") != std::string::npos; })) << log();
  EXPECT_EQ(starting, measuring) << "the start-up's pointer is not the busy one";
  EXPECT_NE(starting, idle) << "the pointer does not change once clicks are taken";
  quit();
}

// On the CAN interferometer a long Measure (many phase averages) shows in the message line that
// it acquires, and Escape typed on the window ends it within moments: the message line and the
// log then say it was aborted, with no box to answer, and no " Measure done. " follows.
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
  // A Measure that was not aborted says " Measure done. ", which the next check looks for; the
  // bound keeps a slow abort from passing, with room for reading the screen by OCR, which a loaded
  // machine slows.
  EXPECT_LT(xvfb::Clock::now() - pressed, std::chrono::seconds(15)) << "the Measure went on after Escape";
  EXPECT_EQ(log().find(" Measure done. "), std::string::npos) << log();
  EXPECT_TRUE(wait_for([&] { return log().find(" Measure aborted. ") != std::string::npos; })) << log();
  EXPECT_EQ(shown(kErrorTitle), 0) << "a box tells of the abort as well";
  quit();
}

// The mask editor opened from a "Mask Data" button the user adds from the control window's menu:
// a circle drawn there becomes the acquisition and test masks, and the next MEASURE measures
// through it. Outlined on the included background it cuts a hole out of the field; filled on the
// excluded background it is the field. Points shows the number of valid points of the saved map,
// which numpy finds where the drawn disk says, and PV is numpy's after piston and tilt removal.
TEST_F(FirstContact, MasksDrawnInTheEditorShapeTheMeasurement) {
  int mx = 0, my = 0;
  ASSERT_NO_FATAL_FAILURE(startWithMaskButton(&mx, &my));
  struct Case {
    const char* name;
    bool filled;  // the figure filled, the background excluded
  } const cases[] = {{"an outlined circle on the included background", false},
                     {"a filled circle on the excluded background", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(drawCircleMask(mx, my, c.filled));
    const std::string data = dir_ / "work/masked.dat";
    ASSERT_NO_FATAL_FAILURE(measureAndSave(data));
    const double points = result("Results/Surface Wavefront Map/Results/Points", "");
    const double pv = result("Results/Surface Wavefront Map/Results/PeakValley/Results/PV", "nm");
    const MaskedCheck check = maskedCheck(data, c.filled);
    EXPECT_EQ(points, double(check.valid)) << "Points is not the saved map's count";
    // The disk's edge: its rasterisation may differ from numpy's by a pixel along the rim.
    EXPECT_LT(check.unlike, long(4 * kCircleD)) << "the measured points are not the drawn circle's";
    EXPECT_LT(check.valid, 640 * 480) << "the mask changed nothing";
    EXPECT_NEAR(pv * 1e-9, check.pv, 0.05e-9);
  }
  quit();
}

// Defined on the included background (the editor's default), a mask of filled figures holds
// every point, as no mask would: the user is told so, with what to do. Once an outlined figure
// cuts a hole in it, nothing is said.
TEST_F(FirstContact, AMaskThatHoldsEveryPointSaysSo) {
  int mx = 0, my = 0;
  ASSERT_NO_FATAL_FAILURE(startWithMaskButton(&mx, &my));
  xvfb::Xwd placed, open;
  ASSERT_TRUE(shot(&placed));
  clickAt(mx, my);
  ASSERT_TRUE(wait_for([&] { return shot(&open) && changed(placed, open, kPictureX, kPictureY, 640, 480) > 640 * 400; }))
      << "the editor did not open";
  ASSERT_TRUE(settled(&open));
  struct Row {
    const char* name;
    bool unfill;  // the new circle outlined
    bool told;
  } const rows[] = {{"a filled circle", false, true}, {"and an outlined one", true, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(dragCircle());
    if (row.unfill) clickAt(kFillX, kButtonsY + kRowY);
    clickAt(kAcqX, kUsageY, false);
    ASSERT_EQ(xdotool({"mousemove", std::to_string(kDefineX), std::to_string(kUsageY), "click", "1"}), 0);
    const auto until = xvfb::Clock::now() + std::chrono::milliseconds(2500);
    bool said = false;
    std::string read;
    while (!said && xvfb::Clock::now() < until) {
      read.clear();
      for (const served::Word& w : words()) read += w.text + " ";
      said = read.find("every point") != std::string::npos && read.find("Excl") != std::string::npos;
    }
    EXPECT_EQ(said, row.told) << read;
    if (said) {
      EXPECT_TRUE(answerErrorBox());
    }
  }
  quit();
}

// A size typed into the Circle tool's "size:" box (and entered) lights "*Apply*", and Apply draws a circle of
// that size (3 mm) at the camera's centre: on the screen its outline crosses the picture's middle
// row and column 3 mm / the pixel's size from the centre, and nowhere much farther out. The dot a
// first click in the picture's middle made (as a newcomer clicks before finding the box) is gone.
// Close then leaves nothing of the editor on the screen.
TEST_F(FirstContact, TheCirclesSizeBoxDrawsACircleOfThatSize) {
  int mx = 0, my = 0;
  ASSERT_NO_FATAL_FAILURE(startWithMaskButton(&mx, &my));
  xvfb::Xwd placed, open, drawn;
  ASSERT_TRUE(shot(&placed));
  clickAt(mx, my);
  ASSERT_TRUE(wait_for([&] { return shot(&open) && changed(placed, open, kPictureX, kPictureY, 640, 480) > 640 * 400; }))
      << "the editor did not open";
  clickAt(kCircleX, kButtonsY);
  const int cx = kPictureX + 320, cy = kPictureY + 240;
  xvfb::Xwd undotted, dotted;
  ASSERT_TRUE(settled(&undotted));
  ASSERT_TRUE(inputShows({"mousemove", std::to_string(cx), std::to_string(cy), "click", "1"}, &dotted));
  ASSERT_GT(changed(undotted, dotted, cx - 3, cy - 3, 7, 7), 0) << "the click made no dot";
  int sx = 0, sy = 0;
  ASSERT_TRUE(find_word("size:", &sx, &sy)) << "no size box";
  clickAt(sx + 60, sy);
  ASSERT_EQ(xdotool({"type", "--delay", "50", "3"}), 0);
  xvfb::Xwd entered;  // the field's edit ends
  ASSERT_TRUE(inputShows({"key", "Return"}, &entered));
  int ax = 0, ay = 0;
  std::string read;
  ASSERT_TRUE(wait_for([&] {
    read.clear();
    for (const served::Word& w : words()) {
      read += w.text + " ";
      if (w.text.find("*Apply") != std::string::npos) ax = w.x + w.w / 2, ay = w.y + w.h / 2;
    }
    return ax > 0;
  }, std::chrono::seconds(10)))
      << "a typed size does not wait for Apply: " << read;
  ASSERT_TRUE(settled(&open));
  clickAt(ax, ay);
  ASSERT_TRUE(settled(&drawn));
  // The camera's pixel in mm: the lateral resolution the instrument's calibration gives (its
  // 7.4 um pixels binned two by two over SysMag).
  const std::string cal = TempDir::read(dir_ / "cfg/CanRqi.cal");
  const size_t mag_at = cal.find("\nSysMag");
  ASSERT_NE(mag_at, std::string::npos);
  const double pixel_mm = 2 * 7.4e-3 / std::atof(cal.c_str() + mag_at + 7);
  const int r = int(std::lround(1.5 / pixel_mm));
  EXPECT_EQ(changed(undotted, drawn, cx - 3, cy - 3, 7, 7), 0) << "the click's dot stays in the middle";
  auto crossed = [&](int x, int y) { return changed(open, drawn, x - 3, y - 3, 7, 7) > 0; };
  for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
    EXPECT_TRUE(crossed(cx + dx * r, cy + dy * r)) << "no outline " << r << " pixels out along (" << dx << ", " << dy << ")";
    EXPECT_FALSE(crossed(cx + dx * (r + 20), cy + dy * (r + 20))) << "the figure reaches farther out";
  }
  // Close: where the editor stood, the screen shows what it showed before the editor opened,
  // below the application's window too.
  int box[4] = {1024, 768, -1, -1};
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x)
      if (open.at(x, y) != placed.at(x, y))
        box[0] = std::min(box[0], x), box[1] = std::min(box[1], y), box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
  ASSERT_GT(box[3], kAppY + 700) << "the editor does not reach below the application's window";
  clickAt(kCloseX, kCloseY);
  xvfb::Xwd closed;
  ASSERT_TRUE(settled(&closed));
  EXPECT_EQ(changed(placed, closed, box[0], box[1], box[2] - box[0] + 1, box[3] - box[1] + 1), 0)
      << "the editor left something of itself behind";
  quit();
}

// The mask editor, which reaches below the application's window, closed and MEASURE pressed at
// once: while the (long) Measure runs, the desktop where the editor's panel stood shows the
// desktop again, with nothing of the panel left behind.
TEST_F(FirstContact, TheMaskEditorLeavesNothingBehindOnClose) {
  int mx = 0, my = 0;
  ASSERT_NO_FATAL_FAILURE(startWithMaskButton(&mx, &my));
  const std::string set = script("setnum(getid(\"Controls/Phase Processing/Phase Avgs\"), 200, \"\")\n");
  ASSERT_EQ(set.rfind("status 0x00000000", 0), 0u) << set;
  xvfb::Xwd closed, during;
  ASSERT_TRUE(settled(&closed));
  clickAt(mx, my);
  ASSERT_TRUE(wait_for([&] { return shot(&during) && changed(closed, during, 180, 712, 660, 56) > 1000; }))
      << "the editor does not reach below the application's window";
  // MEASURE follows Close at once, as a quick hand gives it: the Measure must not keep the
  // panel's place from being redrawn.
  ASSERT_EQ(xdotool({"mousemove", std::to_string(kCloseX), std::to_string(kCloseY), "click", "1", "sleep", "0.05",
                     "mousemove", std::to_string(kAppX + kMeasureX), std::to_string(kAppY + kMeasureY), "click", "1"}),
            0);
  ASSERT_TRUE(wait_for([&] { return messageLine().find("ACQUIRING") != std::string::npos; })) << messageLine();
  ASSERT_TRUE(shot(&during));
  EXPECT_EQ(changed(closed, during, 180, 712, 660, 56), 0) << "the editor's panel is left on the desktop";
  ASSERT_EQ(xdotool({"key", "Escape"}), 0);
  EXPECT_TRUE(wait_for([&] { return log().find(" Measure aborted. ") != std::string::npos; })) << log();
  quit();
}

// Masks drawn and defined, then Save Application from the application's menu: the program
// started again opens the saved application with its masks, and its first MEASURE measures
// through them: the field without the drawn disk, as numpy finds it in the saved map.
TEST_F(FirstContact, MasksSurviveSaveApplication) {
  int mx = 0, my = 0;
  ASSERT_NO_FATAL_FAILURE(startWithMaskButton(&mx, &my));
  ASSERT_NO_FATAL_FAILURE(drawCircleMask(mx, my, false));  // a hole in the field
  // The application's menu, from an empty place of its window below the Controls box.
  ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", "100", "400", "mousedown", "3"}));
  ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", "184", "536"}));  // "Save Application"
  ASSERT_EQ(xdotool({"mouseup", "3"}), 0);
  ASSERT_TRUE(wait_for([&] { return log().find("Application saved to ") != std::string::npos; })) << log();
  quit();
  ASSERT_EQ(access((dir_ / "work/Demo.mas").c_str(), R_OK), 0) << "no masks file beside the saved application";
  xvfb::Xwd reopened;
  startDemo(&reopened);
  const std::string data = dir_ / "work/reopened.dat";
  ASSERT_NO_FATAL_FAILURE(measureAndSave(data));
  const MaskedCheck check = maskedCheck(data, false);
  EXPECT_LT(check.valid, 640 * 480) << "the saved masks were not applied";
  EXPECT_LT(check.unlike, long(4 * kCircleD)) << "the measured points are not the saved circle's";
  quit();
}

// The Points result added to the loaded sample's map shows the number of its valid points as a
// whole number, the count numpy finds in the file.
TEST_F(FirstContact, PointsShowsAWholeNumber) {
  xvfb::Xwd before, now;
  startDemo(&before);
  loadSample();
  ASSERT_TRUE(wait_for([&] { return shot(&now) && changed(before, now, kAppX + kItemX, kAppY + kPvY, 200, 24) > 20; }))
      << log();
  newResult(154);  // "Points"
  std::string check;
  const std::string command = std::string("/usr/bin/python3 ") + TS_MEASURE_E2E_REFERENCE + " " + (dir_ / "work/TiltedSphere.dat");
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) check.append(buf, n);
    pclose(p);
  }
  double pv = 0, rms = 0;
  long valid = -1;
  ASSERT_EQ(std::sscanf(check.c_str(), "%lf %lf %ld", &pv, &rms, &valid), 3) << check;
  std::string shown;
  EXPECT_TRUE(wait_for([&] {
    const std::vector<served::Word> seen = words();
    // The item's line right of its label, to the item's end (OCR may cut "76800.00" in two).
    shown.clear();
    for (const served::Word& label : seen)
      if (label.text == "Points")
        for (const served::Word& w : seen)
          if (w.x > label.x && w.x < label.x + 200 && std::abs(w.y - label.y) <= label.h) shown += w.text;
    return !shown.empty();
  })) << "no Points item";
  EXPECT_EQ(shown, std::to_string(valid));
  quit();
}

// What the log says at a start, a load and two Measures reads as what happened: no plot's missing
// layer in the background, no missing live-display library the instrument never had, and a plot
// that keeps an axis unit says so once.
TEST_F(FirstContact, TheLogSaysEachThingOnceAndOnlyWhenItMeansSomething) {
  start(TS_TESSARAY_BIN, {"-backgroundMode"});
  ASSERT_EQ(wait_exit(), 0) << log();
  EXPECT_NE(log().find("Opening App Demo.app"), std::string::npos) << log();
  EXPECT_EQ(log().find("Cannot allocate graphic layer"), std::string::npos) << log();
  useCanInterferometer();
  xvfb::Xwd before;
  startDemo(&before);
  for (int round = 0; round < 2; ++round) {
    const size_t done = count(log(), " Measure done. ");
    click(kMeasureX, kMeasureY);
    ASSERT_TRUE(wait_for([&] { return count(log(), " Measure done. ") > done; })) << log();
  }
  loadSample();
  xvfb::Xwd now;
  ASSERT_TRUE(wait_for([&] { return shot(&now) && changed(before, now, kMapX, kMapY, kMapW, kMapH) > kMapW * kMapH / 2; }))
      << log();
  ASSERT_TRUE(settled(&now));
  const std::string text = log();
  EXPECT_EQ(text.find("live-display library"), std::string::npos) << text;
  EXPECT_EQ(text.find("unable to access"), std::string::npos) << text;
  EXPECT_NE(text.find("Tessaray control of live display settings is not enabled."), std::string::npos) << text;
  std::map<std::string, int> said;
  for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
    const std::string line = text.substr(at, nl - at);
    if (line.find(" stays in ") != std::string::npos) ++said[line];
  }
  for (const auto& [line, n] : said) EXPECT_EQ(n, 1) << line;
  quit();
}

// Scripts as a client's user writes them: what they print comes back as their result, not as an
// error, and a data file named without its folder is the one in the client's data folder.
// What the process window's buttons did and a window's picture printed to a file are said on the
// message line (as OCR reads it): how many Measures the store holds, and which file was written.
TEST_F(FirstContact, StoreUndoClearAndPrintToAFileSayWhatTheyDid) {
  xvfb::Xwd before;
  startDemo(&before);
  ASSERT_NO_FATAL_FAILURE(newProcessWindow("400", "150"));  // above the message line
  // OCR misreads a lone digit; the count shows in the noun's number (the exact texts are the
  // process window's own tests').
  const struct {
    const char* button;
    const char* said;
    const char* count;
  } rows[] = {{"Store", "Results stored:", " Measure in the store."},
              {"Store", "Results stored:", " Measures in the store."},
              {"Undo", "Last store taken back:", " Measure in the store."},
              {"Clear", "Stored results cleared:", " Measures in the store."}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.button) + row.count);
    int x = 0, y = 0;
    ASSERT_TRUE(wait_for([&] { return find_word(row.button, &x, &y); })) << row.button;
    ASSERT_EQ(xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}), 0);
    std::string line;
    EXPECT_TRUE(wait_for([&] {
      line = messageLine();
      return line.find(row.said) == 0 && line.find(row.count) != std::string::npos;
    })) << line;
  }
  // The map window's Window Control > Print ..., File, .bmp, Print, and the name it offers.
  ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", "870", "300", "mousedown", "3"}));
  for (const char* to : {"940 490", "1011 490", "975 543"}) {
    const std::string xy = to;
    ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", xy.substr(0, xy.find(' ')), xy.substr(xy.find(' ') + 1)}));
  }
  ASSERT_NO_FATAL_FAILURE(menuStep({"mouseup", "3"}));  // the print panel
  clickAt(338, 394);                                    // File
  clickAt(487, 394, false);                             // .bmp
  clickAt(363, 471);                                    // Print: the file dialog
  ASSERT_EQ(xdotool({"key", "Return"}), 0);
  const std::string picture = dir_ / "work/MyBitmap.bmp";
  std::string line;
  EXPECT_TRUE(wait_for([&] {
    line = messageLine();
    return line.find("Save complete") != std::string::npos && line.find("MyBitmap") != std::string::npos;
  })) << line;
  const std::string bmp = TempDir::read(picture);
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  quit();
}

TEST_F(FirstContact, ScriptCasesAnswerAsTheirUserMeansThem) {
  useRemoteControl();
  ASSERT_EQ(system(("mv " + (dir_ / "work/TiltedSphere.dat") + " " + (dir_ / "data/")).c_str()), 0);
  xvfb::Xwd before;
  startDemo(&before);
  struct Case {
    const char* name;
    std::string script;
    std::string answer;  // the client's printed answer
  } const cases[] = {
      {"print", "print 6*7\n", "status 0x00000000 (done)\nerror \nresult 42\n\nnumber 0\n"},
      {"the README's example", "10 stop 6*7\n", "status 0x00000000 (done)\nerror \nresult \nnumber 42\n"},
      {"print, then a stop value", "print \"a\"\nstop 2.5\n", "status 0x00000000 (done)\nerror \nresult a\n\nnumber 2.5\n"},
      {"a failure", "x = (\n", ""},
      {"loaddata of a name in the data folder",
       "loaddata(\"TiltedSphere.dat\")\nprint int(getnum(getid(\"Results/Surface Wavefront Map/Results/Points\"), \"\"))\n",
       "status 0x00000000 (done)\nerror \nresult 41149\n\nnumber 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string got = script(c.script);
    if (c.answer.empty()) {
      EXPECT_EQ(got.rfind("status 0x20000000 (the script failed)\nerror ", 0), 0u) << got;
      EXPECT_GT(got.find("\nresult "), std::string("status 0x20000000 (the script failed)\nerror \n").size()) << got;
    } else {
      EXPECT_EQ(got, c.answer);
    }
  }
  quit();
}

// New items offered with an outline that follows the pointer (a button's centre, a plot's corner),
// the message line saying what it waits for until it is put down: a button in the full control
// window, put down with a click over the buttons there; a 3-D model put down over the filled
// plot, where the data window has less room than it needs, a 3-D plot in the full data window,
// left with Escape where it was offered over the filled plot, and a new control window left with
// Escape. Each lands clear of the
// items it would have covered, and no window grows over its neighbours: they all stay readable on
// the screen, the new one too.
TEST_F(FirstContact, NewItemsFollowThePointerAndCoverNoOldOnes) {
  struct Case {
    const char* name;
    std::vector<std::string> menu;  // pointer places through the menus, the entry last
    int x, y;                       // where the pointer takes the outline
    const char* end;                // the click or key that ends the placing
    std::vector<std::pair<std::string, int>> readable;  // words OCR reads, and how many times at least
    bool follows = true;  // false: larger than the window it goes into, it stays at its top left corner
  };
  // Each run a program of its own: the model takes the room where the 3-D plot's menu is opened.
  const std::vector<std::vector<Case>> runs = {{
      {"a Mask Data button in the control window",
       {"170 160", "240 206", "300 206", "430 206", "430 241"}, 110, 100, "click", {{"Load", 1}, {"Align", 1}, {"MEASURE", 1}, {"Mask", 1}}},
      {"a 3-D plot in the data window, Escape",
       {"870 300", "940 382", "1012 382", "948 417"}, 480, 260, "Escape", {{"Filled", 1}, {"Plot", 2}, {"ave", 2}, {"rms", 1}}},
  }, {
      {"a 3-D model put down over the filled plot: fitted into the room beside it, the profile window below left whole",
       {"870 300", "940 382", "1012 382", "948 435"}, 600, 260, "click", {{"Model", 1}, {"Profile", 2}, {"rms", 1}}},
  }, {
      {"a control window, Escape", {"170 160", "240 188"}, 260, 300, "Escape", {{"Controls", 2}, {"MEASURE", 1}}, false},
  }};
  for (const std::vector<Case>& cases : runs) {
    xvfb::Xwd before;
    startDemo(&before);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      xvfb::Xwd start;
      ASSERT_TRUE(settled(&start));
      auto at = [](const std::string& xy) { return std::vector<std::string>{"mousemove", xy.substr(0, xy.find(' ')), xy.substr(xy.find(' ') + 1)}; };
      std::vector<std::string> press = at(c.menu[0]);
      press.insert(press.end(), {"mousedown", "3"});
      ASSERT_NO_FATAL_FAILURE(menuStep(press));
      for (size_t i = 1; i < c.menu.size(); ++i) ASSERT_NO_FATAL_FAILURE(menuStep(at(c.menu[i])));
      ASSERT_NO_FATAL_FAILURE(menuStep({"mouseup", "3"}));  // the menus go, the outline shows
      // The outline (and its read-out) is what changed; it moves as the pointer does.
      auto outline = [&](int x, int y, int box[4]) {
        xvfb::Xwd now;
        const std::vector<std::string> move = {"mousemove", std::to_string(x), std::to_string(y)};
        if (c.follows) {
          ASSERT_TRUE(inputShows(move, &now)) << "nothing follows the pointer to " << x << ", " << y;
        } else {
          // An outline that keeps its place shows nothing new when the pointer moves.
          ASSERT_EQ(xdotool(move), 0);
          ASSERT_TRUE(settled(&now));
        }
        box[0] = 1024, box[1] = 768, box[2] = -1, box[3] = -1;
        // The read-out's yellow band says what a click does; it keeps to the screen, so its rows
        // are left out and the box is the outline's own.
        auto readout_row = [&](int v) {
          for (int u = 0; u < 1024; ++u)
            if (now.at(u, v) == 0xF2F200u) return true;
          return false;
        };
        for (int v = 0; v < 768; ++v) {
          // The message line says what the outline waits for.
          if (readout_row(v) || (v >= kAppY + 670 && v < kAppY + 700)) continue;
          for (int u = 0; u < 1024; ++u)
            if (now.at(u, v) != start.at(u, v))
              box[0] = std::min(box[0], u), box[1] = std::min(box[1], v), box[2] = std::max(box[2], u), box[3] = std::max(box[3], v);
        }
      };
      int first[4], second[4];
      outline(c.x - 30, c.y - 20, first);
      outline(c.x, c.y, second);
      EXPECT_GT(second[2], second[0]) << "no outline";
      if (c.follows) {
        EXPECT_EQ(second[0] - first[0], 30) << "the outline does not follow the pointer";
        EXPECT_EQ(second[1] - first[1], 20) << "the outline does not follow the pointer";
      }
      std::string line = messageLine();
      EXPECT_NE(line.find("outline to where it goes and click"), std::string::npos) << "[" << line << "]";
      // The outline goes, whichever ends it.
      xvfb::Xwd placed;
      ASSERT_TRUE(inputShows(std::string(c.end) == "click" ? std::vector<std::string>{"click", "1"}
                                                            : std::vector<std::string>{"key", c.end},
                             &placed));
      line = messageLine();
      EXPECT_EQ(line.find("outline"), std::string::npos) << "the line still asks for a place: " << line;
      const std::vector<served::Word> seen = words();
      for (const auto& read : c.readable) {
        const std::string& word = read.first;
        const long n = std::count_if(seen.begin(), seen.end(), [&](const served::Word& w) { return w.text.find(word) != std::string::npos; });
        std::string all;
        for (const served::Word& w : seen) all += w.text + " ";
        EXPECT_GE(n, read.second) << word << " is covered; read: " << all;
      }
    }
    quit();
  }
}

// A slice dragged across the loaded sample's map gives the profile plot below it, a wide and low
// plot, its height scale: tick values left of the curve, zero among them.
TEST_F(FirstContact, TheProfilePlotShowsItsHeightScale) {
  xvfb::Xwd before, now;
  startDemo(&before);
  loadSample();
  ASSERT_TRUE(wait_for([&] { return shot(&now) && changed(before, now, kMapX, kMapY, kMapW, kMapH) > kMapW * kMapH / 2; }))
      << log();
  ASSERT_TRUE(settled(&now));
  // Paced as a hand drags; the plot takes the events in their order, so the pauses wait for nothing.
  ASSERT_EQ(xdotool({"mousemove", "300", "250", "mousedown", "1", "sleep", "0.3", "mousemove", "450", "300", "sleep", "0.3",
                     "mousemove", "600", "350", "sleep", "0.3", "mouseup", "1"}),
            0);
  std::string read;
  EXPECT_TRUE(wait_for([&] {
    read.clear();
    bool zero = false;
    for (const served::Word& w : words()) {
      read += w.text + " ";
      // Left of the profile plot's data area, level with it.
      zero = zero || (w.text.find("0.00000") != std::string::npos && w.x < kAppX + 310 && w.y > kAppY + 510 && w.y < kAppY + 630);
    }
    return zero;
  })) << "no height scale; read: " << read;
  quit();
}

// The plot's controller opened from the plot's menu, its outline saying how to place it: Zoom says on the message line what it
// chose and what shows it; Update then shows the sample's data window alone, filling the plot; a
// Load Data that takes the zoom back off says so; for a map that fills the camera field Zoom says
// the plot stays as it is.
TEST_F(FirstContact, TheZoomButtonSaysWhatItChoseAndUpdateShowsIt) {
  xvfb::Xwd before, loaded;
  startDemo(&before);
  loadSample();
  ASSERT_TRUE(wait_for([&] { return shot(&loaded) && changed(before, loaded, kMapX, kMapY, kMapW, kMapH) > kMapW * kMapH / 2; }))
      << log();
  ASSERT_TRUE(settled(&loaded));
  ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", "450", "300", "mousedown", "3"}));
  ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", "510", "328"}));  // "Show Controller"
  ASSERT_NO_FATAL_FAILURE(menuStep({"mouseup", "3"}));             // the outline waits, and says for what
  std::string line;
  EXPECT_TRUE(wait_for([&] { return (line = messageLine()).find("outline to where it goes and click") != std::string::npos; }))
      << line;
  // Put down left of the plot, clear of its picture.
  ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", "130", "350"}));
  ASSERT_NO_FATAL_FAILURE(menuStep({"click", "1"}));
  int zx = 0, zy = 0, ux = 0, uy = 0;
  ASSERT_TRUE(wait_for([&] { return find_word("Zoom", &zx, &zy) && find_word("Update", &ux, &uy); }));
  // Its fields' units (the Value, zMax and zMin fields' "wave", the Width and Radius fields' "cm")
  // end inside their fields: field colour between a unit's last letter and the field's edge.
  {
    xvfb::Xwd panel;
    ASSERT_TRUE(settled(&panel));
    const uint32_t kInk = 0xFAFAFA, kField = 0x005973;
    int waves = 0, cms = 0;
    std::string read;
    for (const served::Word& w : words()) {
      read += w.text + "@" + std::to_string(w.x) + "," + std::to_string(w.y) + " ";
      if (w.x < zx - 200 || w.x > zx + 100 || w.y > zy) continue;  // the controller's fields, above its buttons
      const bool wave = w.text == "wave" || w.text == "Wave", cm = w.text == "cm";  // OCR's capitals vary
      if (!wave && !cm) continue;
      waves += wave, cms += cm;
      // Along the word's rows, from its first letter: the last letter pixel, and the field's edge
      // (the first pixel of neither colour).
      int ink = -1, edge = w.x + w.w + 30;
      for (int y = w.y + 1; y < w.y + w.h - 1; ++y)
        for (int x = w.x; x < edge; ++x) {
          const uint32_t p = panel.at(x, y);
          if (p == kInk) ink = std::max(ink, x);
          else if (p != kField) edge = x;
        }
      EXPECT_GT(edge - ink, 2) << w.text << " at " << w.x << ", " << w.y << " runs into its field's edge";
    }
    EXPECT_EQ(waves, 3) << read;
    EXPECT_EQ(cms, 2) << read;
  }
  clickAt(zx, zy);
  EXPECT_TRUE(wait_for([&] { return (line = messageLine()).find("on: Update shows the map") != std::string::npos; }))
      << line;
  // The black field left of the controller: the camera field before, the data window after.
  xvfb::Xwd zoomed;
  ASSERT_TRUE(shot(&loaded));
  clickAt(ux, uy);
  ASSERT_TRUE(wait_for([&] { return shot(&zoomed) && changed(loaded, zoomed, kMapX, kMapY, 90, kMapH) > 1000; }));
  ASSERT_TRUE(settled(&zoomed));
  // The data window's height on the screen: unzoomed it is one plot pixel a data row, the rows
  // numpy finds holding data in the file; zoomed it fills the plot, enlarged by a third and more.
  std::string rows;
  const std::string count = std::string("/usr/bin/python3 -c \"import sys; sys.path.insert(0, '") + TS_BUNDLED_CFG +
                            "/../tools'); import numpy as np; import make_sample_data as m; "
                            "z = np.frombuffer(open('" + (dir_ / "work/TiltedSphere.dat") + "', 'rb').read()[4096:], '>i4')"
                            ".reshape(m.H, m.W); print(int(np.any(z != 0x7FFFFFF8, axis=1).sum()))\"";
  if (FILE* p = popen(count.c_str(), "r")) {
    char buf[64];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) rows.append(buf, n);
    pclose(p);
  }
  const int unzoomed = dataRows(loaded), zoomedRows = dataRows(zoomed);
  EXPECT_EQ(unzoomed, std::atoi(rows.c_str())) << rows;
  EXPECT_GE(3 * zoomedRows, 4 * unzoomed) << "Update left the data window at " << zoomedRows << " rows from " << unzoomed;
  // The next Load Data takes the settings kept by Set, with the zoom off, as the line said: the
  // map is shown unzoomed, and the line no longer says the zoom is on.
  EXPECT_NE(line.find("until a new map unless Set"), std::string::npos) << line;
  ASSERT_NO_FATAL_FAILURE(loadSample());
  EXPECT_TRUE(wait_for([&] { return (line = messageLine()).find("Load complete") != std::string::npos; })) << line;
  xvfb::Xwd reloaded;
  ASSERT_TRUE(settled(&reloaded));
  EXPECT_EQ(dataRows(reloaded), unzoomed);
  // A map with data over the whole camera field (numpy's, in the sample's format): zoomed, it
  // would look the same, and the line says so.
  const std::string full = dir_ / "work/Full.dat";
  const std::string write = std::string("/usr/bin/python3 -c \"import sys; sys.path.insert(0, '") + TS_BUNDLED_CFG +
                            "/../tools'); import numpy as np; import make_sample_data as m; "
                            "y, x = np.mgrid[0:m.H, 0:m.W]; z = ((x - 160) ** 2 + (y - 120) ** 2) * 2; "
                            "d = z.astype('>i4').tobytes(); open('" + full + "', 'wb').write(m.header(len(d)) + d)\"";
  ASSERT_EQ(system(write.c_str()), 0) << write;
  ASSERT_NO_FATAL_FAILURE(loadSample("Full.dat"));
  EXPECT_TRUE(wait_for([&] { return (line = messageLine()).find("Load complete") != std::string::npos; })) << line;
  clickAt(zx, zy);
  EXPECT_TRUE(wait_for([&] {
    return (line = messageLine()).find("on: the map fills the camera field, so the plot stays as it is") != std::string::npos;
  })) << line;
  quit();
}

// The plot's controller, shown from the plot's menu, follows the pointer until a click puts it
// down there; its close box puts it away, and the screen where it stood is the screen before.
TEST_F(FirstContact, TheControllerIsPutDownByAClickAndItsCloseBoxPutsItAway) {
  xvfb::Xwd before, shown, closed;
  startDemo(&before);
  ASSERT_TRUE(settled(&before));
  ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", "450", "300", "mousedown", "3"}));
  ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", "510", "328"}));  // "Show Controller"
  ASSERT_NO_FATAL_FAILURE(menuStep({"mouseup", "3"}));
  ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", "600", "330"}));  // the outline follows
  ASSERT_NO_FATAL_FAILURE(menuStep({"click", "1"}));
  ASSERT_TRUE(settled(&shown));
  // The controller's box on the screen: what differs from before, the message line left out.
  int box[4] = {1024, 768, -1, -1};
  for (int y = 0; y < 768; ++y) {
    if (y >= kAppY + 670 && y < kAppY + 700) continue;
    for (int x = 0; x < 1024; ++x)
      if (shown.at(x, y) != before.at(x, y))
        box[0] = std::min(box[0], x), box[1] = std::min(box[1], y), box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
  }
  ASSERT_GT(box[2], box[0]) << "no controller";
  EXPECT_NEAR((box[0] + box[2]) / 2, 600, 2) << "not centred where the click put it";
  EXPECT_NEAR((box[1] + box[3]) / 2, 330, 2) << "not centred where the click put it";
  // Its close box, at the left end of its title bar.
  ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", std::to_string(box[0] + 10), std::to_string(box[1] + 11), "click", "1"}));
  ASSERT_TRUE(settled(&closed));
  EXPECT_EQ(changed(before, closed, box[0], box[1], box[2] - box[0] + 1, box[3] - box[1] + 1), 0)
      << "the controller's place is not the screen before";
  quit();
}

// New Result ▸ Zernikes ▸ All over the loaded sample, with the map's "Zernike Terms:" at its
// default, None: the window says what a fit needs and where its terms are chosen, in place of an
// empty black box; the terms chosen with the map window's control, the next Load Data shows the
// fit.
TEST_F(FirstContact, TheZernikeWindowSaysWhatItsFitNeedsUntilTermsAreChosen) {
  xvfb::Xwd before, loaded;
  startDemo(&before);
  loadSample();
  ASSERT_TRUE(wait_for([&] { return shot(&loaded) && changed(before, loaded, kMapX, kMapY, kMapW, kMapH) > kMapW * kMapH / 2; }))
      << log();
  auto walk = [&](const std::vector<const char*>& places) {
    ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", "870", "300", "mousedown", "3"}));
    for (const char* to : places) {
      const std::string xy = to;
      ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", xy.substr(0, xy.find(' ')), xy.substr(xy.find(' ') + 1)}));
    }
    ASSERT_NO_FATAL_FAILURE(menuStep({"mouseup", "3"}));
  };
  // The map window's New Control ... ▸ "Zernike Terms:", put down with a click.
  ASSERT_NO_FATAL_FAILURE(walk({"940 364", "1010 364", "940 400", "940 540"}));
  ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", "100", "400"}));
  ASSERT_NO_FATAL_FAILURE(menuStep({"click", "1"}));
  // Its New Result ... ▸ Zernikes ... ▸ All, put down with a click.
  ASSERT_NO_FATAL_FAILURE(walk({"940 400", "1005 400", "934 600", "934 694", "1015 694", "955 648"}));
  ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", "300", "200"}));
  ASSERT_NO_FATAL_FAILURE(menuStep({"click", "1"}));
  // The words OCR reads right of the filled plot, where the window lands.
  auto beside = [&] {
    std::string text;
    for (const served::Word& w : words())
      if (w.x > kAppX + 735 && w.y > kAppY + 160 && w.y < kAppY + 380) text += w.text + " ";
    return text;
  };
  std::string read;
  EXPECT_TRUE(wait_for([&] { return (read = beside()).find("fit to show") != std::string::npos; })) << read;
  EXPECT_NE(read.find("New Control"), std::string::npos) << read;
  EXPECT_NE(read.find("Terms:"), std::string::npos) << read;
  // 9 terms chosen with the control.
  int cx = 0, cy = 0;
  ASSERT_TRUE(wait_for([&] {
    for (const served::Word& w : words())
      if (w.text == "None" && w.y > kAppY + 380) {
        cx = w.x + w.w / 2, cy = w.y + w.h / 2;
        return true;
      }
    return false;
  })) << "no Zernike Terms control";
  ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", std::to_string(cx), std::to_string(cy), "mousedown", "1"}));
  int nx = 0, ny = 0;  // the list's "9"
  ASSERT_TRUE(wait_for([&] { return find_word("16", &nx, &ny); })) << "no list of term counts";
  ASSERT_NO_FATAL_FAILURE(menuStep({"mousemove", std::to_string(nx), std::to_string(ny - 18)}));
  ASSERT_NO_FATAL_FAILURE(menuStep({"mouseup", "1"}));
  loadSample();
  EXPECT_TRUE(wait_for([&] { return (read = beside()).find("Coefficients") != std::string::npos; })) << read;
  EXPECT_EQ(read.find("fit to show"), std::string::npos) << read;
  quit();
}

// The application window's New Process Window, put down below the profile where the window has
// no room left: it shows what it holds whole, on the screen, so its Store, Undo and Clear buttons
// can be pressed.
TEST_F(FirstContact, TheProcessWindowPutDownBelowTheProfileShowsItsButtons) {
  xvfb::Xwd before;
  startDemo(&before);
  ASSERT_NO_FATAL_FAILURE(newProcessWindow("300", "600"));
  std::string all;
  const std::vector<served::Word> seen = words();
  for (const served::Word& w : seen) all += w.text + " ";
  // Each button's word read whole, with the row it stands in inside the screen.
  for (const char* button : {"Store", "Undo", "Clear"}) {
    const auto it = std::find_if(seen.begin(), seen.end(), [&](const served::Word& w) { return w.text == button; });
    EXPECT_NE(it, seen.end()) << button << " is out of sight; read: " << all;
    if (it != seen.end()) {
      EXPECT_LE(it->y + it->h + 4, 768) << button;
    }
  }
  quit();
}

// Load Data's file dialog shows one type's files at a time; its filter line names the other types
// the program reads and the key that reaches them: Tab lists the ASCII map files.
TEST_F(FirstContact, TheLoadDialogNamesEveryDataTypeAndTabListsTheNext) {
  TempDir::write(dir_ / "work/Mine.asc", "");
  xvfb::Xwd before, dialog;
  startDemo(&before);
  ASSERT_TRUE(inputShows({"mousemove", std::to_string(kAppX + kLoadX), std::to_string(kAppY + kLoadY), "click", "1"},
                         &dialog));
  auto read = [&] {
    std::string text;
    for (const served::Word& w : words()) text += w.text + " ";
    return text;
  };
  std::string seen;
  // OCR may read the last names in capitals.
  EXPECT_TRUE(wait_for([&] {
    seen = read();
    std::string lower = seen;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower.find("next type (dat asc cvg sdf") != std::string::npos && lower.find("xyz") != std::string::npos;
  })) << seen;
  EXPECT_EQ(seen.find("Mine.asc"), std::string::npos) << seen;
  ASSERT_NO_FATAL_FAILURE(menuStep({"key", "Tab"}));
  EXPECT_TRUE(wait_for([&] {
    seen = read();
    return seen.find("ASCII File") != std::string::npos && seen.find("Mine.asc") != std::string::npos;
  })) << seen;
  EXPECT_EQ(seen.find("TiltedSphere"), std::string::npos) << seen;
  ASSERT_EQ(xdotool({"key", "Escape"}), 0);
  quit();
}

}  // namespace

}  // namespace first_contact_x11_test
