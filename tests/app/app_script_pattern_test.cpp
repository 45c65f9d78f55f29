// Scripts set and read the stage pattern's values by name, in the units they name, load and keep
// a sub-pattern, edit the pattern modally and run it on the simulated controller; the positions
// it visits are read from the simulator's log and compared with the pattern's closed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/pattern/sc_pattern_editor.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_services.h"
#include "script_run.h"
#include "stage_rig.h"
#include "app/pattern/sc_pat_map_stat.h"
#include "platform/win/win_types.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/dialogs/print_panels.h"
#include "toolkit/modal_script.h"

namespace app_script_pattern_test {

namespace {

using namespace stage_rig;

constexpr double kCountsPerInch = 100000;
std::string failed(const std::string& text) { return "200:\n" + text + "\n"; }

struct PatternRig : Rig {
  SCPatternEditor* ed = nullptr;
  PatternRig() {
    configure();
    home();
    interactiveMode = 0;
    userAbortFlag = 0;
    rt::Object* e = app->createSCPatternEditor();
    EXPECT_TRUE(e && e->isKindOf(SCPatternEditor::staticClass()));
    ed = static_cast<SCPatternEditor*>(e);
  }
  ~PatternRig() { interactiveMode = 1; }
  PatternRig(const PatternRig&) = delete;
  PatternRig& operator=(const PatternRig&) = delete;
  std::string file(const std::string& name, const std::string& text) {
    const std::string path = dir / name;
    std::ofstream(path) << text;
    return path;
  }
  std::string run(const std::string& lines) { return run_script_lines(app, lines); }
  ScPatternSetup& setup() { return ed->curState().setup; }
};

constexpr const char* kGrid =
    "Type Rect\nNumRows 1\nNumCols 3\nRowSpc 10\nColSpc 12.7\nOriginX 0\nOriginY 0\nOperation None\n";

TEST(ScriptPattern, ValuesSetByNameInTheUnitsNamed) {
  PatternRig r;
  ASSERT_EQ(r.run("10 loadpattern(\"" + r.file("g.pat", kGrid) + "\")\n"), "");
  r.setup().desc.linUnit = 14;  // a pattern kept in inches
  EXPECT_EQ(r.run("10 setpatval(\"NumRows\", 3.9, \"\")\n20 setpatval(\"origin x\", 25.4, \"mm\")\n"
                  "30 setpatval(\"NumPos\", 4, \"\")\n40 setpatval(\"OriginX\", 1, \"\")\n"
                  "50 setpatval(\"OriginX\", 1, \"deg\")\n60 setpatval(\"StartCommand\", 5, \"\")\n"
                  "70 setpatval(\"Rotation\", 90, \"furlongs\")\n80 setpatval(\"Colour\", 1, \"\")\n"
                  "90 setsubpatval(\"NumRows\", 2, \"\")\n"),
            failed(" Cannot set this pattern value. ") + failed(" Missing unit specification ") +
                failed(" Invalid unit specification 'deg'. Expected a linear unit. ") +
                failed(" Expected value of type String. ") + failed(" Unknown unit specification 'furlongs' ") +
                failed(" Unknown pattern value name. ") + failed(" Setting of sub-pattern values is not yet supported. "));
  EXPECT_EQ(r.setup().desc.numRowsOrCircles, 3u);
  // 25.4 mm is one inch, kept in the origin's own millimetres whatever the pattern's unit.
  ASSERT_EQ(r.setup().origin.linUnit, 19);
  EXPECT_FLOAT_EQ(r.setup().origin.coords[0], 25.4f);
  // Read back: the count, the origin in millimetres, a text, and a value never set.
  EXPECT_EQ(r.run("10 setpatval(\"ScriptFilename\", \"a.scr\", \"\")\n20 getpatval(\"NumPos\", n, \"\")\n30 print n\n"
                  "40 getpatval(\"ORIGINX\", x, \"mm\")\n50 print x\n60 getpatval(\"ScriptFilename\", f$, \"\")\n70 print f$\n"
                  "80 getpatval(\"LoadX\", l, \"mm\")\n"),
            "9\n25.4\na.scr\n" + failed(" LoadX has not been set. "));

  // Lengths take the units from Angstroms to Nanometers, angles those from Minutes to Radians.
  struct Case {
    const char* name;
    const char* unit;
    std::string answer;
  } units[] = {
      {"OriginX", "A", ""},
      {"OriginX", "nm", ""},
      {"OriginX", "wave", failed(" Invalid unit specification 'wave'. Expected a linear unit. ")},
      {"OriginX", "min", failed(" Invalid unit specification 'min'. Expected a linear unit. ")},
      {"Rotation", "min", ""},
      {"Rotation", "rad", ""},
      {"Rotation", "wave", failed(" Invalid unit specification 'wave'. Expected an angle unit. ")},
      {"Rotation", "sq A", failed(" Invalid unit specification 'sq A'. Expected an angle unit. ")},
      {"Rotation", "nm", failed(" Invalid unit specification 'nm'. Expected an angle unit. ")},
  };
  for (const Case& c : units)
    EXPECT_EQ(r.run(std::string("10 setpatval(\"") + c.name + "\", 1, \"" + c.unit + "\")\n"), c.answer) << c.name << " " << c.unit;
}

// A grid size a script names is refused when the pattern could not hold its positions, 999 x 999
// at most, before any map is made for it; up to that it is taken. The grid starts 1 x 3.
TEST(ScriptPattern, AGridLargerThanAPatternMayHoldIsRefused) {
  const std::string tooLarge = failed(" Pattern is too large (maximum number of positions is 998001). ");
  const struct {
    const char* lines;
    std::string answer;
    uint32_t rows, cols;
  } cases[] = {
      {"10 setpatval(\"NumCols\", 998001, \"\")\n", "", 1, 999 * 999},
      {"10 setpatval(\"NumCols\", 998002, \"\")\n", tooLarge, 1, 3},
      {"10 setpatval(\"NumRows\", 332667, \"\")\n", "", 999 * 999 / 3, 3},
      {"10 setpatval(\"NumRows\", 332668, \"\")\n", tooLarge, 1, 3},
      {"10 setpatval(\"NumCircles\", 2000000000, \"\")\n", tooLarge, 1, 3},
      {"10 setpatval(\"NumRows\", 0, \"\")\n20 setpatval(\"NumRadials\", 2000000000, \"\")\n", tooLarge, 0, 3},
  };
  PatternRig r;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    ASSERT_EQ(r.run("10 loadpattern(\"" + r.file("g.pat", kGrid) + "\")\n"), "");
    EXPECT_EQ(r.run(c.lines), c.answer);
    EXPECT_EQ(r.setup().desc.numRowsOrCircles, c.rows);
    EXPECT_EQ(r.setup().desc.numColsOrRadials, c.cols);
    EXPECT_EQ(r.setup().desc.map.size(), size_t(c.rows));
  }
}

// The pattern file's directory and name are the editor's, whose pattern asks it. A type set by
// name makes the editor's pattern of that type current.
TEST(ScriptPattern, FileNamesComeFromTheEditorAndATypeSetByNameIsCurrent) {
  PatternRig r;
  const std::string path = r.file("named.pat", kGrid);
  ASSERT_EQ(r.run("10 loadpattern(\"" + path + "\")\n"), "");
  const std::string out = r.run(
      "10 getpatval(\"Dirname\", d$, \"\")\n20 print d$\n30 getpatval(\"Filename\", f$, \"\")\n40 print f$\n");
  const std::string dir = std::string(r.dir / "");
  // The directory as the file was named, with or without its last separator.
  const size_t cut = out.find('\n');
  ASSERT_NE(cut, std::string::npos) << out;
  std::string shown = out.substr(0, cut);
  if (!shown.empty() && shown.back() != '/') shown += '/';
  EXPECT_EQ(shown, dir) << out;
  EXPECT_EQ(out.substr(cut + 1), "named.pat\n");
  EXPECT_EQ(r.run("10 setpatval(\"PatType\", 2, \"\")\n20 getpatval(\"PatType\", t, \"\")\n30 print t\n"), "2\n");
  EXPECT_EQ(r.ed->getPattern()->getPatternType(), 2);
}

// The value operations' refusals for a value or a variable of the wrong kind, the name of a value
// never set as the table spells it, a text cut to a new variable's 32 bytes, and a value set by
// name leaving the pattern's run complete.
TEST(ScriptPattern, KindsNamesAndTheTextCut) {
  PatternRig r;
  ASSERT_EQ(r.run("10 loadpattern(\"" + r.file("g.pat", kGrid) + "\")\n"), "");
  EXPECT_EQ(r.run("10 setpatval(\"NumRows\", \"three\", \"\")\n20 getpatval(\"loadx\", l, \"mm\")\n"),
            failed(" Expected value of type Real. ") + failed(" LoadX has not been set. "));
  const std::string longName(40, 'q');
  r.ed->curState().posAryIndex = 2;  // a run stopped at its third position
  EXPECT_EQ(r.run("10 setpatval(\"ScriptFilename\", \"" + longName + "\", \"\")\n20 getpatval(\"ScriptFilename\", g$, \"\")\n"
                  "30 print g$\n"),
            std::string(31, 'q') + "\n");
  EXPECT_EQ(r.ed->curState().posAryIndex, -1);
}

// An array longer than the pattern: the pattern's positions fill its head, converted; the rest
// keeps the script's own values.
TEST(ScriptPattern, ArraysConvertOnlyWhatThePatternFilled) {
  PatternRig r;
  ASSERT_EQ(r.run("10 loadpattern(\"" + r.file("g.pat", kGrid) + "\")\n"), "");
  const float mm = r.setup().desc.linUnit == 19 ? 1.0f : 0.0f;
  ASSERT_EQ(mm, 1.0f) << "the editor keeps millimetres";
  const std::string out = r.run("10 dim p(6)\n20 for k = 1 to 6\n30 p(k) = 100\n40 next k\n"
                                "50 getpatval(\"PosArrayX\", p, \"in\")\n60 for k = 1 to 6\n70 print p(k)\n80 next k\n");
  // Columns 12.7 mm apart: 0, 0.5 and 1 inch (signed by the corner the grid starts from).
  std::vector<double> got;
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\n', at);
    got.push_back(std::strtod(out.substr(at, end - at).c_str(), nullptr));
    at = end + 1;
  }
  ASSERT_EQ(got.size(), 6u) << out;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(std::fabs(got[size_t(k)]), 0.5 * k, 1e-6) << out;
  for (int k = 3; k < 6; ++k) EXPECT_EQ(got[size_t(k)], 100) << "the script's own value, unconverted";
}

// The text an editor item's value shows, without its padding.
std::string shownText(LabelValueLabel* item) {
  std::string s = static_cast<StringLayer*>(item->value())->str();
  const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The origin and load coordinates a script sets and reads are handed to the pattern in inches,
// which it keeps in the position's own unit (millimetres from the file, or the stage's inches);
// the spacings stay in the pattern's own unit. Expected values by 25.4 mm to the inch; the
// editor shows the new value.
TEST(ScriptPattern, OriginAndLoadGoInInchesWhateverUnitThePositionKeeps) {
  using E = SCPatternEditor;
  const struct {
    const char* name;
    int item;  // the editor's item that shows it
    bool load;
    int slot;
    int32_t own;  // the position's unit: 14 inches, 19 millimetres
    double value;
    const char* unit;
    float stored;  // in the position's own unit
    const char* readUnit;
    double read;
  } cases[] = {
      {"OriginX", E::kOriginX, false, SC_X, 14, 1, "in", 1, "mm", 25.4},
      {"OriginX", E::kOriginX, false, SC_X, 19, 1, "in", 25.4f, "um", 25400},
      {"OriginY", E::kOriginY, false, SC_Y, 14, 12.7, "mm", 12.7f / 25.4f, "in", 0.5},
      {"OriginY", E::kOriginY, false, SC_Y, 19, -2, "in", -2 * 25.4f, "mm", -50.8},
      {"LoadX", E::kLoadX, true, SC_X, 14, 50.8, "mm", 2, "in", 2},
      {"LoadX", E::kLoadX, true, SC_X, 19, 0.25, "in", 6.35f, "in", 0.25},
      {"LoadY", E::kLoadY, true, SC_Y, 14, -1, "in", -1, "mm", -25.4},
      {"LoadY", E::kLoadY, true, SC_Y, 19, -25.4, "mm", -25.4f, "in", -1},
  };
  PatternRig r;
  ASSERT_EQ(r.run("10 loadpattern(\"" + r.file("g.pat", kGrid) + "\")\n"), "");
  ASSERT_EQ(r.setup().desc.linUnit, 19) << "the pattern keeps millimetres";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " kept in unit " + std::to_string(c.own));
    ScFreePos& pos = c.load ? r.setup().load : r.setup().origin;
    pos.linUnit = c.own;
    std::ostringstream value;
    value << std::setprecision(9) << c.value;
    EXPECT_EQ(r.run(std::string("10 setpatval(\"") + c.name + "\", " + value.str() + ", \"" + c.unit + "\")\n"), "");
    EXPECT_EQ(pos.linUnit, c.own);
    EXPECT_NEAR(pos.coords[c.slot], c.stored, 1e-5);
    // What the editor shows the user: the value in the pattern's millimetres.
    const double mm = c.own == 19 ? double(c.stored) : c.stored * 25.4;
    EXPECT_EQ(r.ed->item(c.item)->getLabel2STR(), std::string("mm "));
    EXPECT_NEAR(std::strtod(shownText(r.ed->item(c.item)).c_str(), nullptr), mm, 1e-4 * std::max(1.0, std::fabs(mm)));
    const std::vector<double> got =
        printed_numbers(r.run(std::string("10 getpatval(\"") + c.name + "\", v, \"" + c.readUnit + "\")\n20 print v\n"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NEAR(got[0], c.read, 1e-4 * std::max(1.0, std::fabs(c.read)));
  }
  // The row spacing stays in the pattern's millimetres: half an inch is 12.7 of them.
  EXPECT_EQ(r.run("10 setpatval(\"RowSpace\", 0.5, \"in\")\n"), "");
  EXPECT_FLOAT_EQ(r.setup().desc.rowSpcOrRad1, 12.7f);
}

// An origin taken from the stage keeps the stage's inches: a script reads it in millimetres, and
// moves it in millimetres to where gotopatorg then sends the stage.
TEST(ScriptPattern, AnOriginTakenFromTheStageIsReadAndMovedInTheUnitsNamed) {
  PatternRig r;
  ASSERT_EQ(r.run("10 loadpattern(\"" + r.file("g.pat", kGrid) + "\")\n"), "");
  set_positions(r);  // X 0.3175 in, Y -0.5 in
  ASSERT_EQ(Rig::answer(r.ed->getPattern()->setOriginPosition()), "");
  ASSERT_EQ(r.setup().origin.linUnit, 14);
  const std::vector<double> got = printed_numbers(r.run(
      "10 getpatval(\"OriginX\", x, \"mm\")\n20 print x\n30 getpatval(\"OriginY\", y, \"mm\")\n40 print y\n"));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NEAR(got[0], 0.3175 * 25.4, 1e-4);
  EXPECT_NEAR(got[1], -0.5 * 25.4, 1e-4);
  r.log();
  EXPECT_EQ(r.run("10 setpatval(\"OriginX\", 12.7, \"mm\")\n20 gotopatorg()\n"), "");
  const std::string log = r.log();
  const size_t at = log.find("Move X ");
  ASSERT_NE(at, std::string::npos) << log;
  // Half an inch out, 100000 counts to the inch.
  EXPECT_EQ(std::labs(std::strtol(log.c_str() + at + 7, nullptr, 10)), long(kCountsPerInch / 2)) << log;
}

// On a polar stage the origin's X is the centre: an origin X a script sets is 0 whatever it names,
// while the load X takes the value given.
TEST(ScriptPattern, OnAPolarStageTheOriginXIsTheCentre) {
  PatternRig r;
  ASSERT_EQ(r.configure("[axis X]\n[axis T]\n"), "");
  r.home();
  ASSERT_EQ(r.run("10 loadpattern(\"" + r.file("g.pat", kGrid) + "\")\n"), "");
  ASSERT_EQ(r.ed->getPattern()->stageControlMgr()->getCoordSys(), 2);
  EXPECT_EQ(r.run("10 setpatval(\"OriginX\", 3, \"in\")\n20 setpatval(\"LoadX\", 3, \"in\")\n"
                  "30 getpatval(\"OriginX\", o, \"in\")\n40 print o\n50 getpatval(\"LoadX\", l, \"in\")\n60 print l\n"),
            "0\n3\n");
  EXPECT_EQ(r.setup().origin.coords[SC_X], 0.0f);
  EXPECT_FLOAT_EQ(r.setup().load.coords[SC_X], 3 * 25.4f);
  // An origin taken from the stage keeps the stage's angle and drops its radius.
  r.sim.control("position", 0, 31750.0);
  r.sim.control("position", 1, 45000.0);
  float stage[kScSlots];
  for (float& v : stage) v = kScNotSet;
  ASSERT_EQ(Rig::answer(r.sc->getCoordsIntoAxesMask(stage, 33u)), "");
  ASSERT_NE(stage[SC_X], 0.0f);
  ASSERT_TRUE(sc_is_set(stage[SC_T]));
  EXPECT_EQ(r.run("10 setpatorg()\n20 getpatval(\"OriginX\", o, \"in\")\n30 print o\n"), "0\n");
  EXPECT_EQ(r.setup().origin.coords[SC_X], 0.0f);
  EXPECT_EQ(r.setup().origin.coords[SC_T], stage[SC_T]);
}

// A script that reads the three positions' X, Y and numbers with op (getpatval or getsubpatval)
// in millimetres, after the lines first, into arrays one of which is longer than the pattern.
std::string readPositions(const std::string& first, const std::string& op) {
  return first + "20 dim x(4)\n21 dim y(3)\n22 dim n(3)\n23 x(4) = 100\n30 " + op + "(\"PosArrayX\", x, \"mm\")\n40 " + op +
         "(\"PosArrayY\", y, \"mm\")\n50 " + op + "(\"PosArrayId\", n, \"\")\n60 for k = 1 to 3\n70 print x(k)\n"
         "71 print y(k)\n72 print n(k)\n80 next k\n90 print x(4)\n";
}

// What it printed against the grid of kGrid (columns 12.7 mm apart towards -X from the upper left
// corner) turned counter-clockwise by degrees and moved by the origin (ox, oy) in mm.
void expectPositions(const std::string& out, double degrees, double ox, double oy) {
  const std::vector<double> got = printed_numbers(out);
  ASSERT_EQ(got.size(), 10u) << out;
  EXPECT_EQ(got[9], 100) << "an element past the positions keeps the script's value, unconverted";
  const double a = degrees * M_PI / 180;
  for (int k = 0; k < 3; ++k) {
    const double gx = -12.7 * k, gy = 0;
    EXPECT_NEAR(got[size_t(3 * k)], gx * std::cos(a) - gy * std::sin(a) + ox, 1e-3) << k;
    EXPECT_NEAR(got[size_t(3 * k + 1)], gx * std::sin(a) + gy * std::cos(a) + oy, 1e-3) << k;
    EXPECT_EQ(got[size_t(3 * k + 2)], k + 1);
  }
}

// The positions a script reads are the stage's final coordinates: the grid turned by the rotation
// and moved by the origin, asked for in millimetres of a pattern kept in millimetres on a stage
// that works in inches.
TEST(ScriptPattern, PositionArraysAreStageCoordinatesTurnedAndMovedByTheOrigin) {
  PatternRig r;
  ASSERT_EQ(r.run("10 loadpattern(\"" + r.file("g.pat", kGrid) + "\")\n"), "");
  ASSERT_EQ(r.setup().desc.linUnit, 19);
  SCMgr* sc = r.ed->getPattern()->stageControlMgr();
  ASSERT_TRUE(sc);
  ASSERT_EQ(sc->getLinUnit(), 14);
  ScFreePos& origin = r.setup().origin;
  origin.coords[SC_X] = 1.0f, origin.coords[SC_Y] = 0.5f, origin.linUnit = 14;
  expectPositions(r.run(readPositions("10 setpatval(\"Rotation\", 30, \"deg\")\n", "getpatval")), 30, 25.4, 12.7);
}

TEST(ScriptPattern, ASubPatternKeptUntilALoadSucceeds) {
  PatternRig r;
  EXPECT_EQ(r.run("10 savesubpat(\"" + std::string(r.dir / "s.pat") + "\")\n20 getsubpatval(\"NumPos\", n, \"\")\n"),
            failed(" There is no sub-pattern to save. ") + failed(" No sub-pattern has been loaded. "));
  const std::string good = r.file("good.pat", kGrid), bad = r.file("bad.pat", "Type Nonsense\n");
  EXPECT_EQ(r.run("10 loadsubpat(\"" + good + "\")\n20 loadsubpat(\"" + bad + "\")\n30 getsubpatval(\"NumPos\", n, \"\")\n40 print n\n")
                .substr(0, 4),
            "200:");
  EXPECT_EQ(r.run("10 getsubpatval(\"NumPos\", n, \"\")\n20 print n\n"), "3\n");
  // Its positions are its own final coordinates, turned by its own rotation.
  const std::string turned = r.file("turned.pat", std::string(kGrid) + "Rotation 90\n");
  expectPositions(r.run(readPositions("10 loadsubpat(\"" + turned + "\")\n", "getsubpatval")), 90, 0, 0);
}

// Three positions visited in the pattern's order: the X targets of the controller's moves.
TEST(ScriptPattern, ARunVisitsThePositionsInOrder) {
  PatternRig r;
  ASSERT_EQ(r.run("10 loadpattern(\"" + r.file("g.pat", kGrid) + "\")\n"), "");
  r.log();
  EXPECT_EQ(r.run("10 runpattern()\n"), "");
  const std::string log = r.log();
  std::vector<long> xs;
  for (size_t at = log.find("Move X "); at != std::string::npos; at = log.find("Move X ", at + 1))
    xs.push_back(std::strtol(log.c_str() + at + 7, nullptr, 10));
  // 12.7 mm is half an inch: 50000 counts a column.
  ASSERT_EQ(xs.size(), 3u) << log;
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(std::labs(xs[k]), long(k) * long(kCountsPerInch / 2)) << log;
}

// Going to the origin or to a numbered position moves the stage there and does nothing else: the
// pattern's operation (here a script that does not exist) is not carried out, an interrupted run
// and its statuses are given up, and a move the controller refuses fails the script's call.
TEST(ScriptPattern, GoingToTheOriginOrAPositionOnlyMovesAndAnswersItsFailure) {
  PatternRig r;
  const std::string grid =
      "Type Rect\nNumRows 1\nNumCols 3\nRowSpc 10\nColSpc 12.7\nOriginX 0\nOriginY 0\nOperation RunScript\n"
      "ScriptFileName nowhere.scr\n";
  ASSERT_EQ(r.run("10 loadpattern(\"" + r.file("g.pat", grid) + "\")\n"), "");
  auto movesX = [&] {
    const std::string log = r.log();
    std::vector<long> xs;
    for (size_t at = log.find("Move X "); at != std::string::npos; at = log.find("Move X ", at + 1))
      xs.push_back(std::labs(std::strtol(log.c_str() + at + 7, nullptr, 10)));
    return xs;
  };
  r.ed->curState().posAryIndex = 1;  // a run stopped after its first position
  r.ed->curState().statuses = "P  ";
  r.log();
  EXPECT_EQ(r.run("10 gotopatpos(3)\n"), "");
  // 12.7 mm is half an inch: the third column lies 100000 counts out.
  EXPECT_EQ(movesX(), std::vector<long>{long(kCountsPerInch)});
  EXPECT_EQ(r.ed->curState().posAryIndex, -1);
  EXPECT_EQ(r.ed->curState().statuses, "");
  EXPECT_EQ(r.run("10 gotopatpos(4)\n").substr(0, 4), "200:");
  EXPECT_TRUE(movesX().empty());

  EXPECT_EQ(r.run("10 gotopatorg()\n"), "");
  EXPECT_EQ(movesX(), std::vector<long>{0});
  const int32_t was = r.mc()->state;
  r.mc()->state = MC_STATE_NEEDS_RESET;
  EXPECT_EQ(r.run("10 gotopatorg()\n").substr(0, 4), "200:");
  EXPECT_EQ(r.run("10 gotopatpos(2)\n").substr(0, 4), "200:");
  EXPECT_TRUE(movesX().empty());
  r.mc()->state = was;
}

}  // namespace

namespace {

using namespace stage_rig;

class ScriptPatternModal : public layertest::ModalScriptFixture {
 protected:
  void SetUp() override {
    rig = std::make_unique<PatternRig>();
    if (gp_isInitialized()) gp_shutdown();
    ModalScriptFixture::SetUp();
  }
  void TearDown() override {
    ModalScriptFixture::TearDown();
    rig.reset();
  }
  // Whether all five buttons the edit disables are enabled (or, with false, all disabled).
  bool buttonsEnabled(bool enabled = true) {
    for (int b : {SCPatternEditor::kEditPosBtn, SCPatternEditor::kSaveBtn, SCPatternEditor::kResaveBtn,
                  SCPatternEditor::kLoadBtn, SCPatternEditor::kViewPosBtn})
      if ((rig->ed->button(b)->activated() != 0) != enabled) return false;
    return true;
  }
  // The editor on the screen, as the application's window shows it when the application opens it.
  void shown() {
    if (!rig->ed->backLayer()) rig->ed->attachTo(baseLayer);
    rig->ed->show();
  }
  std::unique_ptr<PatternRig> rig;
};

// The edit ends quietly when the editor is closed and with the abort on Escape; the buttons it
// disabled for the edit are enabled again either way.
TEST_F(ScriptPatternModal, EditingEndsWhenClosedOrOnEscape) {
  then([this] {
    EXPECT_TRUE(rig->ed->visible());
    EXPECT_TRUE(buttonsEnabled(false)) << "each disabled while the script edits";
    rig->ed->StdLayer2::close();  // the user closes the window
    screen.press('A');
  });
  shown();
  EXPECT_EQ(rig->run("10 editpattern()\n"), "");
  EXPECT_TRUE(buttonsEnabled());
  key(win::VK_ESCAPE);
  shown();
  EXPECT_EQ(rig->run("10 editpattern()\n"), failed(" Processing aborted. "));
  EXPECT_TRUE(buttonsEnabled());
}

TEST_F(ScriptPatternModal, TheStatusMapOpensAndTheScriptGoesOn) {
  EXPECT_EQ(rig->run("10 viewpatstatus(0)\n"), "");
  ASSERT_NE(rig->ed->getPosStatusVw(), nullptr);
  EXPECT_TRUE(rig->ed->getPosStatusVw()->visible());
}

// Closing the position editor or the status map while the script waits on it deletes the window;
// the wait then ends quietly, as for any close, and touches the deleted window no more.
TEST_F(ScriptPatternModal, AMapWindowClosedDuringTheWaitEndsIt) {
  struct Case {
    const char* statement;
    SCPatMap* (SCPatternEditor::*window)() const;
  };
  for (const Case& c : {Case{"10 editpatpos()\n", &SCPatternEditor::getPosEditor},
                        Case{"10 viewpatstatus(1)\n", nullptr}}) {
    then([this, c] {
      SCPatMap* w = c.window ? (rig->ed->*c.window)() : rig->ed->getPosStatusVw();
      ASSERT_NE(w, nullptr) << c.statement;
      ASSERT_TRUE(w->visible()) << c.statement;
      w->close();  // what the window's close gadget does
      screen.press('A');
    });
    EXPECT_EQ(rig->run(c.statement), "") << c.statement;
    EXPECT_EQ(rig->ed->getPosEditor(), nullptr) << c.statement;
    EXPECT_EQ(rig->ed->getPosStatusVw(), nullptr) << c.statement;
  }
}

// While the script waits on the status map, the print panel the map opened takes the user's
// click: its Cancel closes it, and the wait then ends when the user closes the map.
TEST_F(ScriptPatternModal, TheStatusMapsPrintPanelAnswersWhileTheScriptWaits) {
  then([this] {
    SCPatMapStat* map = rig->ed->getPosStatusVw();
    ASSERT_NE(map, nullptr);
    map->printView();
    ASSERT_NE(map->printPanel(), nullptr);
    clickNow(map->printPanel()->noButton()->outsideCenter());
  });
  then([this] {
    SCPatMapStat* map = rig->ed->getPosStatusVw();
    EXPECT_EQ(map->printPanel(), nullptr) << "Cancel on the panel was not taken";
    map->StdLayer2::close();
    screen.press('A');
  });
  EXPECT_EQ(rig->run("10 viewpatstatus(1)\n"), "");
}

}  // namespace

}  // namespace app_script_pattern_test
