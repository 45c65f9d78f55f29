// Pattern files and the position and status map files: golden files of the writers' layouts,
// the files read back by an independent reader, the readers' messages for faulty hand-written
// files, and patterns saved and loaded back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "instrument/motion/pattern_file.h"
#include "instrument/motion/pattern_map_file.h"
#include "support/round_trip.h"
#include "support/script_cache.h"
#include "test_data.h"

namespace pattern_file_test {

namespace {

// Unit codes given to the writer and compared with what the reader hands back. In the written
// files kInches comes out as the word "in", kMm as "mm" and kDeg as "deg", so a wrong code shows
// up as a wrong unit word in the text.
constexpr int32_t kInches = 14, kMm = 19, kDeg = 33;

// The process id in the name keeps test processes that run at the same time off each other's
// files. Within one process the same name gives the same path, so a test can save to it repeatedly
// and must remove it at the end.
std::string scratch(const std::string& name) {
  return "/tmp/ts_pattern_file_" + std::to_string(getpid()) + "_" + name;
}

// Opens in binary mode so that the comparison sees the bytes as written, line ends included. A
// file that cannot be opened gives an empty string and no error, so a check that something is
// absent from the text would also hold for a file that does not exist.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}


// The independent reader's lines: key -> values in order.
std::multimap<std::string, std::string> read_back(const char* kind, const std::string& path) {
  // The kind chooses what the script parses: "pattern" for pattern files, "grid" for position and
  // status maps.
  const ScriptAnswer a = run_python_cached(std::string(TS_TOOLS_DIR) + "/pattern_file_reader.py", {kind, script_input(path)});
  // An EXPECT because the ASSERT macros return without a value and cannot be used in a function
  // that returns one. After a failed script the map is built from whatever came out, and the
  // callers' lookups then fail as well.
  EXPECT_TRUE(a.ok()) << a.text();
  // A multimap because some keys repeat: a pattern file yields one "map" entry for each map row
  // and one "coord" entry for each position, and tests count them. Entries with equal keys keep
  // the order in which they were added.
  std::multimap<std::string, std::string> m;
  std::istringstream in(a.out);
  for (std::string line; std::getline(in, line);) {
    // Only the first tab separates key from value, so a value may hold tabs itself. A line without
    // a tab becomes a key with an empty value, since substr with npos takes the whole line.
    const size_t t = line.find('\t');
    m.emplace(line.substr(0, t), t == std::string::npos ? "" : line.substr(t + 1));
  }
  return m;
}

std::string one(const std::multimap<std::string, std::string>& m, const std::string& key) {
  auto it = m.find(key);
  return it == m.end() ? "<none>" : it->second;
}

// A rectangular record with nearly every optional field given, so that one golden file shows the
// order and form of almost all statements. Fields left alone, such as originT and loadY, must
// produce no line, and the golden text has neither OriginT nor LoadY.
StagePatternRec full_rect() {
  StagePatternRec r;
  r.version = 5;
  r.type = SC_PAT_RECT;
  r.numRowsOrCircles = 2;
  r.numColsOrRadials = 3;
  // This decimal has no exact float. With nine significant digits the nearest float prints as
  // 123.456703, which is what the golden text expects. Fewer digits would print a neater number
  // but could load back as a different float.
  r.rowSpcOrRad1 = 123.4567f;
  r.colSpcOrRad2 = 2.5f;
  r.secNumRows = 2;
  r.secNumCols = 1;
  r.secRowSpc = 0.25f;
  r.secColSpc = 0.75f;
  r.RectOriginLoc = SC_PAT_UPPER_RIGHT;
  r.rotation = 12.5f;
  r.order = SC_PAT_COLS_SERP;
  r.operation = 2;
  r.hasScriptFileName = true;
  r.scriptFileName = "site.scr";
  r.prompt = 3;
  r.pauseBefore = 1.5f;
  r.pauseAfter = 2;
  r.failAction = 2;
  r.hasStartCmd = r.hasEndCmd = true;
  r.startCmd = "echo start";
  r.endCmd = "echo end";
  r.originX = 1;
  r.originY = -2;
  // X is given together with T, with no Y. X goes with either of the other two, while Y and T
  // exclude each other: the reader refuses a file that holds both for the load or for the origin.
  r.loadX = 3;
  r.loadT = 90;
  r.hasMap = true;
  r.map = "101213";
  r.mapRows = 2;
  r.mapWidth = 3;
  return r;
}

// Compares result code, message and file bytes for each record. The refusals come in two kinds. A
// bad version or type is met while writing, so the file exists and ends just before the offending
// statement. A record that lacks a required size is refused before the file is created.
TEST(PatternFileWriter, GoldenFiles) {
  struct Case {
    const char* name;
    StagePatternRec rec;
    int result;
    // The exact bytes expected in the file, including what a refusal part-way has already written.
    // A null pointer means that no file may exist afterwards.
    const char* text;
    const char* message;
  };
  // Version, order, operation and fail action are left out on purpose. The golden text still holds
  // Version 5, Order Radial, Operation Measure and FailAction Retry, so the case also shows that
  // the writer completes a record before writing it.
  StagePatternRec circ;
  circ.type = SC_PAT_CIRC;
  circ.numRowsOrCircles = 2;
  circ.numColsOrRadials = 4;
  circ.rowSpcOrRad1 = 5;
  circ.colSpcOrRad2 = 10;
  circ.hasMap = true;
  circ.map = "11110000";
  circ.mapRows = 2;
  circ.mapWidth = 4;
  StagePatternRec free12;
  // Twelve positions with a map width of ten show the wrapping: the twelve cells are written as a
  // full line of ten and a second line with the remaining 01. Only the position at index 1 has a
  // label, which follows its coordinates after two tabs. The others end right after y.
  free12.type = SC_PAT_FREE_RECT;
  free12.numCoords = 12;
  for (int i = 0; i < 12; ++i) {
    free12.coords.emplace_back(float(i), float(i) / 2);
    free12.labels.push_back(i == 1 ? "Site B" : "");
  }
  free12.hasMap = true;
  free12.map = "111111111101";
  free12.mapRows = 2;
  free12.mapWidth = 10;
  StagePatternRec v0 = circ;
  v0.version = 0;
  // The writer takes the free rectangular type but not this one. The type goes into the message as
  // a single character and not as digits, so code 4 is expected as the byte \x04 between the
  // quotes.
  StagePatternRec freeCirc = free12;
  freeCirc.type = SC_PAT_FREE_CIRC;
  // Removes one size that a rectangle must have. The result is then 1 and not
  // ERR_PARAM_OUT_OF_RANGE, and the message is the one sc_check_pattern_rec gives for the same
  // gap.
  StagePatternRec noRows = full_rect();
  noRows.numRowsOrCircles = kPatRecIntNotGiven;
  const std::vector<Case> cases = {
      {"rect", full_rect(), 0,
       "# Quor Tessaray Stage Control Pattern File\nVersion 5\nType Rect\nNumRows 2\nNumCols 3\n"
       "RowSpc 123.456703 in\nColSpc 2.5 in\nSecNumRows 2\nSecNumCols 1\nSecRowSpc 0.25 in\nSecColSpc 0.75 in\n"
       "RectOriginLoc UpperRight\nOrder ColsSerp\nRotation 12.5 deg\nOriginX 1 in\nOriginY -2 in\nLoadX 3 in\n"
       "LoadT 90 deg\nOperation RunScript\nScriptFileName site.scr\nPrompt Before&After\nPauseBefore 1.5 seconds\n"
       "PauseAfter 2 seconds\nFailAction Continue\nStartCmd \"echo start\"\nEndCmd \"echo end\"\nBeginMap\n101\n213\n"
       "EndMap\n",
       ""},
      {"circ", circ, 0,
       "# Quor Tessaray Stage Control Pattern File\nVersion 5\nType Circ\nNumCircles 2\nNumRadials 4\n"
       "Radius1 5 in\nRadius2 10 in\nOrder Radial\nOperation Measure\nFailAction Retry\nBeginMap\n1111\n0000\nEndMap\n",
       ""},
      {"free12", free12, 0,
       "# Quor Tessaray Stage Control Pattern File\nVersion 5\nType FreeRect\nOperation Measure\nFailAction Retry\n"
       "BeginCoords in\n0,0\n1,0.5\t\tSite B\n2,1\n3,1.5\n4,2\n5,2.5\n6,3\n7,3.5\n8,4\n9,4.5\n10,5\n11,5.5\n"
       "EndCoords\nBeginMap\n1111111111\n01\nEndMap\n",
       ""},
      {"version0", v0, ERR_PARAM_OUT_OF_RANGE, "# Quor Tessaray Stage Control Pattern File\n", "File Version '0' incorrect"},
      {"freecirc", freeCirc, ERR_PARAM_OUT_OF_RANGE, "# Quor Tessaray Stage Control Pattern File\nVersion 5\n",
       "Type '\x04' unrecognized"},
      {"norows", noRows, 1, nullptr, "type 'Rect' NumRowsOrCircles error"},
  };
  // Taken by value because the vector is const and the call is given a pointer to the record.
  // Whatever is filled in there lands in the copy.
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = scratch(c.name);
    // Clears a leftover from an earlier process that had the same id. Without this, such a file
    // would make the check that a refused record creates no file fail for the wrong reason.
    std::remove(path.c_str());
    std::string msg;
    EXPECT_EQ(sc_write_pattern_file(path, &c.rec, kInches, kDeg, &msg), c.result);
    EXPECT_EQ(msg, c.message);
    if (c.text) {
      EXPECT_EQ(slurp(path), c.text);
    } else {
      EXPECT_NE(access(path.c_str(), F_OK), 0) << "a refused record creates no file";
    }
    std::remove(path.c_str());
  }
}

// The completion of a record: each field at, just inside and just outside the values it keeps.
TEST(PatternFileRecord, DefaultsKeepWhatIsInRangeAndCompleteTheRest) {
  // The function set prepares a record before the completion and want judges it afterwards. The
  // lambdas capture nothing, which is what lets them convert to plain function pointers. Each case
  // looks at one rule, so a failure names the field through its trace text.
  struct Case {
    const char* what;
    void (*set)(StagePatternRec&);
    bool (*want)(const StagePatternRec&);
  } cases[] = {
      {"no version: 5", [](StagePatternRec&) {}, [](const StagePatternRec& r) { return r.version == 5; }},
      {"version 3 kept", [](StagePatternRec& r) { r.version = 3; }, [](const StagePatternRec& r) { return r.version == 3; }},
      {"rotation 1000 kept", [](StagePatternRec& r) { r.rotation = 1000; }, [](const StagePatternRec& r) { return r.rotation == 1000; }},
      {"rotation -1000 kept", [](StagePatternRec& r) { r.rotation = -1000; }, [](const StagePatternRec& r) { return r.rotation == -1000; }},
      {"rotation 1000.5 dropped", [](StagePatternRec& r) { r.rotation = 1000.5f; }, [](const StagePatternRec& r) { return r.rotation == 0; }},
      {"rotation -1000.5 dropped", [](StagePatternRec& r) { r.rotation = -1000.5f; }, [](const StagePatternRec& r) { return r.rotation == 0; }},
      {"rotation 1500 dropped", [](StagePatternRec& r) { r.rotation = 1500; }, [](const StagePatternRec& r) { return r.rotation == 0; }},
      {"no rotation: 0", [](StagePatternRec&) {}, [](const StagePatternRec& r) { return r.rotation == 0; }},
      {"operation 0 kept", [](StagePatternRec& r) { r.operation = 0; }, [](const StagePatternRec& r) { return r.operation == 0; }},
      {"operation 3 kept", [](StagePatternRec& r) { r.operation = 3; }, [](const StagePatternRec& r) { return r.operation == 3; }},
      {"operation 4: Measure", [](StagePatternRec& r) { r.operation = 4; }, [](const StagePatternRec& r) { return r.operation == 1; }},
      {"operation 7: Measure", [](StagePatternRec& r) { r.operation = 7; }, [](const StagePatternRec& r) { return r.operation == 1; }},
      {"operation -1: Measure", [](StagePatternRec& r) { r.operation = -1; }, [](const StagePatternRec& r) { return r.operation == 1; }},
      {"no operation: Measure", [](StagePatternRec&) {}, [](const StagePatternRec& r) { return r.operation == 1; }},
      {"prompt 7 kept", [](StagePatternRec& r) { r.prompt = 7; }, [](const StagePatternRec& r) { return r.prompt == 7; }},
      {"no prompt: None", [](StagePatternRec&) {}, [](const StagePatternRec& r) { return r.prompt == 0; }},
      {"fail action 0 kept", [](StagePatternRec& r) { r.failAction = 0; }, [](const StagePatternRec& r) { return r.failAction == 0; }},
      {"fail action 2 kept", [](StagePatternRec& r) { r.failAction = 2; }, [](const StagePatternRec& r) { return r.failAction == 2; }},
      {"fail action 3: Retry", [](StagePatternRec& r) { r.failAction = 3; }, [](const StagePatternRec& r) { return r.failAction == 1; }},
      {"fail action -1: Retry", [](StagePatternRec& r) { r.failAction = -1; }, [](const StagePatternRec& r) { return r.failAction == 1; }},
      {"no fail action: Retry", [](StagePatternRec&) {}, [](const StagePatternRec& r) { return r.failAction == 1; }},
      {"largest secondary rows: none", [](StagePatternRec& r) { r.secNumRows = 2147483647; }, [](const StagePatternRec& r) { return r.secNumRows == 0; }},
      {"secondary rows 2147483646 kept", [](StagePatternRec& r) { r.secNumRows = 2147483646; }, [](const StagePatternRec& r) { return r.secNumRows == 2147483646; }},
      {"largest secondary columns: none", [](StagePatternRec& r) { r.secNumCols = 2147483647; }, [](const StagePatternRec& r) { return r.secNumCols == 0; }},
      {"largest float spacing: none", [](StagePatternRec& r) { r.secRowSpc = 3.4028235e38f; r.secColSpc = 3.4028235e38f; },
       [](const StagePatternRec& r) { return r.secRowSpc == 0 && r.secColSpc == 0; }},
      {"largest float pauses: 0", [](StagePatternRec& r) { r.pauseBefore = 3.4028235e38f; r.pauseAfter = 3.4028235e38f; },
       [](const StagePatternRec& r) { return r.pauseBefore == 0 && r.pauseAfter == 0; }},
      {"no pauses: 0", [](StagePatternRec&) {}, [](const StagePatternRec& r) { return r.pauseBefore == 0 && r.pauseAfter == 0; }},
      {"no origin or load: not set", [](StagePatternRec&) {},
       [](const StagePatternRec& r) {
         // Coordinates keep the largest float as their mark for "not set", whereas missing
         // spacings and pauses become 0. Zero is a real stage position, so it could not stand for
         // a missing one here.
         for (float v : {r.originX, r.originY, r.originT, r.loadX, r.loadY, r.loadT})
           if (v != 3.4028235e38f) return false;
         return true;
       }},
      {"no script: MyScript.scr", [](StagePatternRec&) {}, [](const StagePatternRec& r) { return r.scriptFileName == "MyScript.scr"; }},
      {"rect corner: LowerLeft, order RowsRast", [](StagePatternRec&) {},
       [](const StagePatternRec& r) { return r.RectOriginLoc == 1 && r.order == 0; }},
      {"circ order: Radial", [](StagePatternRec& r) { r.type = SC_PAT_CIRC; }, [](const StagePatternRec& r) { return r.order == 1; }},
      {"free positions: 0", [](StagePatternRec& r) { r.type = SC_PAT_FREE_CIRC; }, [](const StagePatternRec& r) { return r.numCoords == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StagePatternRec r;
    // The type is set before the case's own change so that a case can replace it, as the circular
    // and free ones do. The order matters because the completion depends on the type: a missing
    // order becomes 0 for a rectangle and 1 for circles.
    r.type = SC_PAT_RECT;
    c.set(r);
    // The result is 0 even for the cases with values out of range. Dropping such a value and
    // putting the default in its place is not reported as an error, so a caller cannot learn of it
    // from the return value.
    EXPECT_EQ(sc_pattern_rec_defaults(&r), 0);
    EXPECT_TRUE(c.want(r));
  }
}

// The writer's edges: which versions it takes, and when an optional statement is written.
TEST(PatternFileWriter, OptionalStatementsAndVersionsAtTheirEdges) {
  // Each case changes one field of a small valid grid and looks for one piece of text in the file.
  // Where a statement must be absent, the text is the bare keyword, so that no value of it can
  // slip through. Where it must be present, the text runs to the line end, which keeps "SecNumRows
  // 1" from matching a longer number.
  struct Case {
    const char* what;
    void (*set)(StagePatternRec&);
    int result;
    const char* line;  // a line the file holds
    bool present;
  } cases[] = {
      {"version 1", [](StagePatternRec& r) { r.version = 1; }, 0, "Version 1\n", true},
      {"version 5", [](StagePatternRec& r) { r.version = 5; }, 0, "Version 5\n", true},
      {"version 6", [](StagePatternRec& r) { r.version = 6; }, ERR_PARAM_OUT_OF_RANGE, "Version", false},
      {"prompt 1", [](StagePatternRec& r) { r.prompt = 1; }, 0, "Prompt Before\n", true},
      {"prompt 3", [](StagePatternRec& r) { r.prompt = 3; }, 0, "Prompt Before&After\n", true},
      {"prompt 0", [](StagePatternRec& r) { r.prompt = 0; }, 0, "Prompt", false},
      {"prompt 4", [](StagePatternRec& r) { r.prompt = 4; }, 0, "Prompt", false},
      {"secondary rows 1", [](StagePatternRec& r) { r.secNumRows = 1; }, 0, "SecNumRows 1\n", true},
      {"secondary rows 0", [](StagePatternRec& r) { r.secNumRows = 0; }, 0, "SecNumRows", false},
      {"secondary columns 1", [](StagePatternRec& r) { r.secNumCols = 1; }, 0, "SecNumCols 1\n", true},
      {"secondary row spacing 0.5", [](StagePatternRec& r) { r.secRowSpc = 0.5f; }, 0, "SecRowSpc 0.5 in\n", true},
      {"secondary row spacing 0", [](StagePatternRec& r) { r.secRowSpc = 0; }, 0, "SecRowSpc", false},
      {"secondary column spacing -1", [](StagePatternRec& r) { r.secColSpc = -1; }, 0, "SecColSpc", false},
      {"pause before 0", [](StagePatternRec& r) { r.pauseBefore = 0; }, 0, "PauseBefore", false},
      {"pause after 0.5", [](StagePatternRec& r) { r.pauseAfter = 0.5f; }, 0, "PauseAfter 0.5 seconds\n", true},
      {"operation Measure: no script", [](StagePatternRec& r) { r.operation = 1; }, 0, "ScriptFileName", false},
      {"operation RunScript", [](StagePatternRec& r) { r.operation = 2; }, 0, "ScriptFileName MyScript.scr\n", true},
      {"rotation 0", [](StagePatternRec& r) { r.rotation = 0; }, 0, "Rotation", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StagePatternRec r;
    // The least a rectangle needs to pass the check: both counts and both spacings. With these in
    // place, any difference in the file comes from the one field the case sets.
    r.type = SC_PAT_RECT;
    r.numRowsOrCircles = r.numColsOrRadials = 2;
    r.rowSpcOrRad1 = r.colSpcOrRad2 = 1;
    c.set(r);
    const std::string path = scratch("edges");
    std::string msg;
    EXPECT_EQ(sc_write_pattern_file(path, &r, kInches, kDeg, &msg), c.result) << msg;
    if (c.result) {
      // The message can be fixed here because version 6 is the one case in the table with a
      // nonzero result. Another refused case would need a message field of its own.
      EXPECT_EQ(msg, "File Version '6' incorrect");
    }
    EXPECT_EQ(slurp(path).find(c.line) != std::string::npos, c.present) << slurp(path);
    std::remove(path.c_str());
  }
}

// The check names the first missing size of a grid, the free map that does not match its positions.
TEST(PatternFileRecord, CheckNamesTheFirstMissingField) {
  // The missing field is chosen by its place in the order of checking: rows, row spacing, columns,
  // column spacing. An empty message stands for a record that passes. The types at the end of the
  // table fail with the plain text "error", before any size is named.
  struct Case {
    int8_t type;
    int missing;  // 0..3: which of rows, row spacing, columns, column spacing is missing first; -1 none
    const char* message;
  } cases[] = {
      {SC_PAT_RECT, -1, ""},
      {SC_PAT_RECT, 0, "type 'Rect' NumRowsOrCircles error"},
      {SC_PAT_RECT, 1, "type 'Rect' RowSpcOrRad1 error"},
      {SC_PAT_RECT, 2, "type 'Rect' NumColsOrRadials error"},
      {SC_PAT_RECT, 3, "type 'Rect' ColSpcOrRad2 error"},
      {SC_PAT_CIRC, 0, "type 'Circ' NumRowsOrCircles error"},
      {SC_PAT_CIRC, 3, "type 'Circ' ColSpcOrRad2 error"},
      {SC_PAT_NONE, -1, "error"},
      {kPatRecCodeNotGiven, -1, "error"},
      {5, -1, "error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    StagePatternRec r;
    r.type = c.type;
    r.numRowsOrCircles = r.numColsOrRadials = 2;
    r.rowSpcOrRad1 = r.colSpcOrRad2 = 1;
    // Every field after the first missing one is missing too: the first is the one named.
    const auto gone = [&](int k) { return c.missing >= 0 && c.missing <= k; };
    // With missing at 2, gone is false for 0 and 1 and true for 2 and 3. Rows and row spacing
    // therefore stay, columns and column spacing both go, and the message must name
    // NumColsOrRadials. A check that worked in another order would name the spacing.
    if (gone(0)) r.numRowsOrCircles = kPatRecIntNotGiven;
    if (gone(1)) r.rowSpcOrRad1 = pat_rec_float_not_given();
    if (gone(2)) r.numColsOrRadials = kPatRecIntNotGiven;
    if (gone(3)) r.colSpcOrRad2 = pat_rec_float_not_given();
    // Starts with text in the message so that the passing case proves something: the check must
    // empty the string itself and not merely leave it alone.
    std::string msg = "stale";
    EXPECT_EQ(sc_check_pattern_rec(&r, &msg), *c.message ? 1 : 0);
    EXPECT_EQ(msg, c.message);
  }
  // A map that is one cell too short or one too long for its positions is refused, for both free
  // types. A position count of zero or one not given turns the comparison off, so eleven cells
  // pass with a count of 0.
  struct Free {
    int8_t type;
    int32_t numCoords;
    const char* map;
    int result;
  } frees[] = {
      {SC_PAT_FREE_RECT, 12, "11111111111", 1}, {SC_PAT_FREE_RECT, 12, "1111111111111", 1},
      {SC_PAT_FREE_RECT, 12, "111111111111", 0}, {SC_PAT_FREE_CIRC, 12, "11111111111", 1},
      {SC_PAT_FREE_RECT, 0, "11111111111", 0},   {SC_PAT_FREE_RECT, 1, "11", 1},
      {SC_PAT_FREE_RECT, kPatRecIntNotGiven, "1", 0},
  };
  for (const Free& f : frees) {
    SCOPED_TRACE(testing::Message() << int(f.type) << " " << f.numCoords << " " << f.map);
    StagePatternRec r;
    r.type = f.type;
    // Only the count is given and the coordinate list stays empty. The record with 12 positions
    // and 12 cells still passes, so the check compares numCoords with the map length and does not
    // look at how many coordinates are stored.
    r.numCoords = f.numCoords;
    r.hasMap = true;
    r.map = f.map;
    std::string msg;
    EXPECT_EQ(sc_check_pattern_rec(&r, &msg), f.result);
    EXPECT_EQ(msg, f.result ? "'Free' type NumCoords or map length error" : "");
  }
}

TEST(PatternFileWriter, AnIndependentReaderGetsTheValuesBack) {
  StagePatternRec r = full_rect();
  r.rowSpcOrRad1 = 123.4567f;
  // One third and the small rotation below are values whose decimals do not end within a few
  // digits. The rotation also starts with zeros after the point, so a writer counting decimals
  // instead of significant digits would lose most of it. The comparisons are exact for that
  // reason.
  r.colSpcOrRad2 = 1.0f / 3.0f;
  r.rotation = -0.000123456789f;
  const std::string path = scratch("values");
  std::string msg;
  ASSERT_EQ(sc_write_pattern_file(path, &r, kMm, kDeg, &msg), 0) << msg;
  const auto m = read_back("pattern", path);
  // Nine digits bring every float back exactly.
  EXPECT_EQ(float(std::stod(one(m, "RowSpc"))), 123.4567f);
  EXPECT_EQ(float(std::stod(one(m, "ColSpc"))), 1.0f / 3.0f);
  EXPECT_EQ(float(std::stod(one(m, "Rotation"))), -0.000123456789f);
  EXPECT_EQ(one(m, "RowSpc.unit"), "mm");
  EXPECT_EQ(one(m, "Rotation.unit"), "deg");
  EXPECT_EQ(one(m, "StartCmd"), "echo start");
  EXPECT_EQ(one(m, "Type"), "Rect");
  EXPECT_EQ(m.count("map"), 2u);
  std::remove(path.c_str());
}

// The reader's message for a file fragment after a valid head.
struct ReadCase {
  const char* text;
  int result;
  const char* message;
};

void check_reads(const std::vector<ReadCase>& cases) {
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.text);
    StagePatternRec r;
    int32_t lin = 0, ang = 0;
    std::string msg;
    EXPECT_EQ(sc_read_pattern_text(c.text, &r, &lin, &ang, &msg), c.result);
    EXPECT_EQ(msg, c.message);
  }
}

TEST(PatternFileReader, MessagesOfFaultyFiles) {
  const std::string big(481, 'x');
  std::string many = "Type FreeRect\nBeginCoords mm\n";
  for (int i = 0; i < 481; ++i) many += "1,2\n";
  many += "EndCoords\n";
  const std::string longLabel = "Type FreeRect\nBeginCoords\n1,2 " + std::string(512, 'L') + "\nEndCoords\n";
  // Some rows show rules beyond their message. Spacing limits are applied in millimetres: 400 in
  // is 10160 mm and refused, 400 mm passes. A repeated statement is allowed, so 24 radials pass
  // and the 25 on the next line is the fault. A missing EndMap or EndCoords is reported at the
  // line that opened the block, not at the end of the file. Positions inside a script name count
  // from 1.
  check_reads({
      {"Type Rect\nNumRows 1000\n", 333, "Line 2: Number of rows out of bounds\n"},
      {"Type Rect\nNumRows 0\n", 333, "Line 2: NumRowsOrCircles data must be greater than zero\n"},
      {"Type Rect\nNumRows 2.5\n", 242, "Line 2: NumRowsOrCircles data must be an integer, not '2.5'\n"},
      {"Type circle\nNumCircles 11\n", 333, "Line 2: Number of circles out of bounds\n"},
      {"Type Circ\nNumRadials 24\nNumRadials 25\n", 333, "Line 3: Number of radials out of bounds\n"},
      {"Type FreeRect\nNumRows 3\n", 242, "Line 2: don't use NumRowsOrCircles for this type!\n"},
      {"Type Rect\nRowSpc 400 in\n", 333, "Line 2: Row spacing must be less than 10000\n"},
      {"Type Rect\nRowSpc 400 mm\n", 0, ""},
      {"Type Rect\nRowSpc 1 mm\nColSpc 1 in\n", 242, "Line 3: ColSpcOrRad2 linear unit discrepency\n"},
      {"Type Rect\nRowSpc 1 parsecs\n", 242, "Line 2: RowSpcOrRad1 linear unit not found\n"},
      {"Type Rect\nRowSpc -1\n", 333, "Line 2: RowSpcOrRad1 data cannot be less than zero\n"},
      {"Type Circ\nSecNumRows 2\n", 242, "Line 2: Secondary Information is only valid for type RECT\n"},
      {"Type Rect\nRectOriginLoc Q\n", 242, "Line 2: RectOriginLoc 'Q' unrecognized\n"},
      {"Type Rect\nRectOriginLoc Radial\n", 0, ""},
      {"Type Circ\nRectOriginLoc\n", 242, "Line 2: RectOriginLoc only valid for Type RECT\n"},
      {"Type FreeRect\nOrder Radial\n", 242, "Line 2: Order only valid for Type RECT or Type CIRC\n"},
      {"Type Circ\nOrder ColsSerp\n", 333, "Line 2: Order invalid for CIRC\n"},
      {"Type Rect\nRotation x deg\n", 242, "Line 2: Rotation data must be a float, not 'x'\n"},
      {"Type Rect\nOriginT 3 deg\nOriginY 1\n", 242, "Line 3: Origin coordinate system error\n"},
      {"Type Rect\nOriginX 3 furlongs\n", 242, "Line 2: OriginX units 'furlongs' unrecognized\n"},
      {"Type Rect\nScriptFileName a.scr\n", 242, "Line 2: ScriptFileName only valid for Operation RunScript\n"},
      {"Type Rect\nOperation Run Script\nScriptFileName abcdefghijklmnopq.scr\n", 242,
       "Line 3: Script filename 'abcdefghijklmnopq.scr' cannot be longer than 20 chars\n"},
      {"Type Rect\nOperation RunScript\nScriptFileName _a.scr\n", 242,
       "Line 3: Script filename '_a.scr' contains an invalid character at position 1\n"},
      {"Type Rect\nOperation RunSubpat\n", 333, "Line 2: Operation invalid\n"},
      {"Type Rect\nPauseBefore -1 seconds\n", 333, "Line 2: Pause Before out of valid range\n"},
      {"Type Rect\nPauseBefore 1e14 seconds\n", 333, "Line 2: Pause Before out of valid range\n"},
      {"Type Rect\nPauseAfter 1e14 seconds\n", 333, "Line 2: Pause After out of valid range\n"},
      {"Type Rect\nPauseAfter 9.9e13 seconds\n", 0, ""},
      {"Type Rect\nFailAction Never\n", 242, "Line 2: FailAction 'Never' unrecognized\n"},
      {"Type Rect\nVersion 5\n", 242, "Line 2: Statement 'Version' not found\n"},
      {"Version 6\nType Rect\n", 242, "Line 1: File Version '6' incorrect\n"},
      {"Version five\nType Rect\n", 242, "Line 1: Version data must be an integer, not 'five'\n"},
      {"NumRows 3\n", 123, "Line 1: Type statement not found at top of file, aborting\n\n"},
      {"Type Rect \n", 242, "Line 1: Type 'Rect ' unrecognized\n"},
      {"Type FreeCirc\n", 333, "Line 1: Invalid pattern type\n"},
      {"Type\n", 242, "Line 1: Type error\n"},
      {"Type Rect\nEndMap\n", 242, "Line 2: 'EndMap' read prior to a 'BeginMap' statement\n"},
      {"Type FreeRect\nEndCoords\n", 242, "Line 2: 'EndCoords' read prior to a 'BeginCoords' statement\n"},
      {"Type FreeRect\nBegin Coords mm\n1,2\nEnd Coords\n", 242, "Line 2: Statement 'Begin' not found\n"},
      {"Type Rect\nBegin Map\n11\nEnd Map\n", 0, ""},
      {"Type Rect\nBeginCoords mm\n", 242, "Line 2: 'BeginCoords' cannot be used for type Rect\n"},
      {"Type Rect\nBeginMap\n11111\n1111\nEndMap\n", 242, "Line 4: all map strings not the same length\n"},
      {"Type Rect\nBeginMap\n11a11\nEndMap\n", 132, "Line 3: Map character 'a' out of range\n"},
      {"Type Rect\nBeginMap\n11\n", 242, "Line 2: 'EndMap' statement not found\n\n"},
      {"Type FreeRect\nBeginCoords\n1,2\n", 242, "Line 2: There is no 'EndCoords' statement\n\n"},
      {"Type FreeRect\nBeginCoords\n1.5\nEndCoords\n", 134, "Line 3: error reading coordinates\n\n"},
      {"Type FreeRect\nBeginCoords\n1.5, two\nEndCoords\n", 242, "Line 3: CoordArray y-coord must be a float, not 'two'\n"},
      {many.c_str(), 333, "Line 483: More than 480 coordinates\n"},
      {longLabel.c_str(), 333, "Line 3: Coordinate label longer than 511 characters\n"},
      {"# header\n   \n    # indented comment\n\tType Rect\r\nNumRows 2\r\n", 0, ""},
      {"Type Rect\n         NumRows 2\n", 242, "Line 2: Statement 'NumRows' not found\n"},
  });
}

// Each range the reader checks, on and either side of its edge.
TEST(PatternFileReader, RangesAtTheirEdges) {
  // The last accepted value and the first refused one stand side by side. Counts of rows and
  // columns end at 999, circles at 10, and spacings and radii below 10000. Zero rows are refused,
  // while zero columns and zero secondary counts pass. The largest float passes as a secondary
  // spacing although it is far over the limit, since it is the mark for a spacing not given. Y and
  // T in one origin or load position fail in either order.
  check_reads({
      {"Version 1\nType Rect\n", 0, ""},
      {"Version 5\nType Rect\n", 0, ""},
      {"Version 0\nType Rect\n", 242, "Line 1: File Version '0' incorrect\n"},
      {"Type Rect\nNumRows 999\n", 0, ""},
      {"Type Rect\nNumRows 1\n", 0, ""},
      // Up to eight leading blanks or tabs go; a ninth stays and the keyword is not seen.
      {"Type Rect\n    \t   NumRows 1000\n", 333, "Line 2: Number of rows out of bounds\n"},
      {"Type Rect\n         NumRows 1000\n", 242, "Line 2: Statement 'NumRows' not found\n"},
      {"Type Circ\nNumCircles 10\n", 0, ""},
      {"Type Rect\nNumCols 999\n", 0, ""},
      {"Type Rect\nNumCols 1000\n", 333, "Line 2: Number of columns out of bounds\n"},
      {"Type Rect\nNumCols 0\n", 0, ""},
      {"Type Rect\nNumCols -1\n", 333, "Line 2: NumColsOrRadials data cannot be less than zero\n"},
      {"Type FreeRect\nNumCols 3\n", 242, "Line 2: don't use NumColsOrRadials for this type!\n"},
      {"Type Rect\nRowSpc 0\n", 0, ""},
      {"Type Rect\nRowSpc 9999.5 mm\n", 0, ""},
      {"Type Rect\nRowSpc 10000 mm\n", 333, "Line 2: Row spacing must be less than 10000\n"},
      {"Type Rect\nRowSpc 393.7 in\n", 0, ""},      // 9999.98 mm
      {"Type Rect\nRowSpc 393.71 in\n", 333, "Line 2: Row spacing must be less than 10000\n"},  // 10000.2 mm
      {"Type Rect\nColSpc 10000\n", 333, "Line 2: Column spacing must be less than 10000\n"},
      {"Type Rect\nColSpc 9999.5\n", 0, ""},
      {"Type Circ\nRadius1 10000\n", 333, "Line 2: Radius1 must be less than 10000\n"},
      {"Type Circ\nRadius2 10000\n", 333, "Line 2: Radius2 must be less than 10000\n"},
      {"Type Circ\nRadius2 9999.5\n", 0, ""},
      {"Type FreeRect\nRowSpc 1\n", 242, "Line 2: RowSpcOrRad1 field must be null\n"},
      {"Type Rect\nSecNumRows 999\n", 0, ""},
      {"Type Rect\nSecNumRows 1000\n", 333, "Line 2: Number of secondary rows out of valid range\n"},
      {"Type Rect\nSecNumRows 0\n", 0, ""},
      {"Type Rect\nSecNumRows -1\n", 333, "Line 2: SecNumRows data cannot be less than zero\n"},
      {"Type Rect\nSecNumCols 1000\n", 333, "Line 2: Number of secondary columns out of valid range\n"},
      {"Type Rect\nSecNumCols 999\n", 0, ""},
      {"Type Rect\nSecRowSpc 10000\n", 333, "Line 2: Secondary row spacing out of valid range\n"},
      {"Type Rect\nSecRowSpc 9999.5\n", 0, ""},
      {"Type Rect\nSecRowSpc 3.4028235e38\n", 0, ""},  // the largest float, as it is usually written
      {"Type Rect\nSecRowSpc 3.5e38\n", 242, "Line 2: SecRowSpc data must be a float, not '3.5e38'\n"},
      {"Type Rect\nSecColSpc 10000\n", 333, "Line 2: Secondary column spacing out of valid range\n"},
      {"Type Rect\nSecColSpc -1\n", 333, "Line 2: SecColSpc data cannot be less than zero\n"},
      {"Type Rect\nRectOriginLoc LowerRight\n", 0, ""},
      {"Type Rect\nRectOriginLoc FreeCirc\n", 333, "Line 2: RectOriginLoc is invalid\n"},
      {"Type Rect\nOrder ColsSerp\n", 0, ""},
      {"Type Rect\nOrder FreeCirc\n", 333, "Line 2: Order invalid for RECT\n"},
      {"Type Circ\nOrder Radial\n", 0, ""},
      {"Type Circ\nOrder RowsSerp\n", 333, "Line 2: Order invalid for CIRC\n"},
      {"Type Rect\nOperation None\n", 0, ""},
      {"Type Rect\nOperation Run Script\n", 0, ""},
      {"Type Rect\nPrompt Both\n", 0, ""},
      {"Type Rect\nPrompt FreeCirc\n", 333, "Line 2: Incorrect Prompt\n"},
      {"Type Rect\nFailAction Continue\n", 0, ""},
      {"Type Rect\nFailAction RunSubpat\n", 333, "Line 2: FailAction invalid\n"},
      {"Type Rect\nPauseBefore 0 seconds\n", 0, ""},
      {"Type Rect\nPauseBefore 9.9e13 seconds\n", 0, ""},
      {"Type Rect\nPauseAfter -0.001 seconds\n", 333, "Line 2: Pause After out of valid range\n"},
      {"Type Rect\nOperation RunScript\nScriptFileName abcdefghijklmnop.scr\n", 0, ""},  // 20 characters
      {"Type Rect\nOperation RunScript\nScriptFileName 1a!#%+-_.\n", 0, ""},
      {"Type Rect\nOperation RunScript\nScriptFileName ab$c\n", 242,
       "Line 3: Script filename 'ab$c' contains an invalid character at position 3\n"},
      {"Type Rect\nOriginY 1\nOriginT 3 deg\n", 242, "Line 3: Origin coordinate system error\n"},
      {"Type Rect\nLoadT 3 deg\nLoadY 1\n", 242, "Line 3: Load coordinate system error\n"},
      {"Type Rect\nLoadY 1\nLoadT 3\n", 242, "Line 3: Load coordinate system error\n"},
  });
}

TEST(PatternFileReader, UnitsLabelsAndCommands) {
  StagePatternRec r;
  int32_t lin = 0, ang = 0;
  std::string msg;
  // The two coordinates may be separated by a comma or by a blank, and the rest of the line is the
  // label, inner blanks included. The second position has no label and must still get an empty
  // entry, so that labels and coordinates keep the same index.
  ASSERT_EQ(sc_read_pattern_text("Type FreeRect\nStartCmd \"run it\"\nBeginCoords\n1.5, 2.5  Site A\n3 4\nEndCoords\n"
                                 "BeginMap\n12\nEndMap\n",
                                 &r, &lin, &ang, &msg),
            0)
      << msg;
  EXPECT_EQ(lin, kMm);  // no unit words: millimetres and degrees
  EXPECT_EQ(ang, kDeg);
  ASSERT_EQ(r.coords.size(), 2u);
  EXPECT_EQ(r.coords[0], std::make_pair(1.5f, 2.5f));
  EXPECT_EQ(r.labels[0], "Site A");
  EXPECT_EQ(r.labels[1], "");
  EXPECT_EQ(r.startCmd, "run it");
  EXPECT_EQ(r.map, "12");
  // The map line holds two cells, yet the width is ten: a free pattern's map has a fixed row
  // length, and its last row may be shorter. The width therefore says nothing about how many cells
  // there are.
  EXPECT_EQ(r.mapWidth, 10);
  EXPECT_EQ(sc_check_pattern_rec(&r, &msg), 0) << msg;
  // The same record passed just before with two positions and two cells. Taking one cell away is
  // the only change, so the refusal comes from the length alone.
  r.map = "1";
  EXPECT_EQ(sc_check_pattern_rec(&r, &msg), 1);
  EXPECT_EQ(msg, "'Free' type NumCoords or map length error");

  // Calls the completion directly on values out of range. The operation and the rotation fall back
  // to their defaults, but the prompt has no range here and 7 stays as it is. Code that reads a
  // prompt after the completion must cope with such a value.
  StagePatternRec d;
  d.type = SC_PAT_RECT;
  d.operation = 7;
  d.rotation = 1500;
  d.prompt = 7;
  sc_pattern_rec_defaults(&d);
  EXPECT_EQ(d.operation, 1);
  EXPECT_EQ(d.rotation, 0);
  EXPECT_EQ(d.prompt, 7);
  EXPECT_EQ(d.failAction, 1);  // a file without FailAction retries
  EXPECT_EQ(d.RectOriginLoc, SC_PAT_LOWER_LEFT);
  EXPECT_EQ(d.scriptFileName, "MyScript.scr");
}

// A rectangular pattern with values unlike the defaults, used by the save and load tests as a
// known valid starting point. Its pattern is in inches and its origin in millimetres, so that
// saving has a conversion to make.
ScPatternSetup rect_setup() {
  ScPatternSetup p;
  p.desc.type = SC_PAT_RECT;
  sc_pat_set_defaults(p.desc, kInches, kDeg, true);
  // Must come before the map is touched: the size gives the map its rows, and line [1] below is
  // the second of three. The text put there has five cells for the five columns.
  sc_pat_set_size(p.desc, 3, 5);
  p.desc.rowSpcOrRad1 = 0.123456789f;
  p.desc.colSpcOrRad2 = 7.25f;
  p.desc.secNumRows = 0;
  p.desc.rectOriginLoc = SC_PAT_LOWER_RIGHT;
  p.desc.order = SC_PAT_ROWS_SERP;
  p.desc.rotation = 3.75f;
  p.desc.prompt = 1;
  p.desc.failureAction = 0;
  p.desc.map[1] = "10321";
  p.startCmd = "echo begin";
  p.origin.linUnit = kMm;
  // 25.4 mm and 50.8 mm are 1 and 2 inches, the values expected after loading, because a pattern
  // file holds its origin in the pattern's own unit.
  p.origin.coords[SC_X] = 25.4f;
  p.origin.coords[SC_Y] = 50.8f;
  return p;
}

// Saves each kind of pattern, loads it into a fresh setup and compares field by field. Values
// written in the unit they were held in must come back exactly equal. Values converted on the way
// are compared with a small tolerance.
TEST(PatternFileRoundTrip, RectCircAndFreePatternsLoadBackEqual) {
  const std::string path = scratch("round");
  {
    ScPatternSetup p = rect_setup();
    // Zero secondary counts and spacings are left out of the file, so they cannot come back as
    // zero. Loading gives the marks for "not set" instead, and the checks below expect those.
    p.desc.secNumCols = 0;
    p.desc.secRowSpc = p.desc.secColSpc = 0;
    ASSERT_EQ(sc_pattern_save(p, path), "");
    ScPatternSetup q;
    ASSERT_EQ(sc_pattern_load(path, &q), "");
    EXPECT_EQ(q.desc.linUnit, kInches);
    EXPECT_EQ(q.desc.secNumCols, kScPatCountNotSet);
    EXPECT_EQ(q.desc.secRowSpc, kScNotSet);
    EXPECT_EQ(q.desc.secColSpc, kScNotSet);
    EXPECT_EQ(q.desc.numRowsOrCircles, 3u);
    EXPECT_EQ(q.desc.numColsOrRadials, 5u);
    EXPECT_EQ(q.desc.rowSpcOrRad1, 0.123456789f);
    EXPECT_EQ(q.desc.colSpcOrRad2, 7.25f);
    EXPECT_EQ(q.desc.secNumRows, kScPatCountNotSet);  // 0 in the file is not set
    EXPECT_EQ(q.desc.rectOriginLoc, SC_PAT_LOWER_RIGHT);
    EXPECT_EQ(q.desc.order, SC_PAT_ROWS_SERP);
    EXPECT_EQ(q.desc.rotation, 3.75f);
    EXPECT_EQ(q.desc.prompt, 1);
    EXPECT_EQ(q.desc.failureAction, 0);
    EXPECT_EQ(q.desc.map, p.desc.map);
    EXPECT_EQ(q.startCmd, "echo begin");
    EXPECT_EQ(q.endCmd, "");
    // The origin is saved in the pattern's unit.
    EXPECT_NEAR(q.origin.coords[SC_X], 1.0f, 1e-6);
    EXPECT_NEAR(q.origin.coords[SC_Y], 2.0f, 1e-6);
    // The origin had no angle, so the file has no OriginT statement, and loading must leave the
    // mark and not put a zero angle in its place.
    EXPECT_EQ(q.origin.coords[SC_T], kScNotSet);
  }
  {
    ScPatternSetup p;
    p.desc.type = SC_PAT_CIRC;
    sc_pat_set_defaults(p.desc, kMm, kDeg, true);
    sc_pat_set_size(p.desc, 3, 8);
    p.desc.rowSpcOrRad1 = 4.5f;
    p.desc.colSpcOrRad2 = 30.125f;
    p.desc.order = SC_PAT_CIRCULAR;
    p.desc.map[2] = "00111100";
    // An origin angle held in radians is saved in the pattern's degrees.
    p.origin.angUnit = 36;
    p.origin.coords[SC_X] = 2;
    p.origin.linUnit = kMm;
    // A quarter turn in radians, which has to come back as 90 degrees. X is already in the
    // pattern's millimetres and needs no conversion, hence the exact comparison for it below and
    // the tolerance for the angle.
    p.origin.coords[SC_T] = float(std::acos(-1.0) / 2);
    ASSERT_EQ(sc_pattern_save(p, path), "");
    ScPatternSetup q;
    ASSERT_EQ(sc_pattern_load(path, &q), "");
    EXPECT_EQ(q.desc.type, SC_PAT_CIRC);
    // The file has no statement for the coordinate system, so the loaded value has to follow from
    // the circular type.
    EXPECT_EQ(q.desc.patCoordSys, SC_POLAR);
    EXPECT_EQ(q.desc.rowSpcOrRad1, 4.5f);
    EXPECT_EQ(q.desc.colSpcOrRad2, 30.125f);
    EXPECT_EQ(q.desc.order, SC_PAT_CIRCULAR);
    EXPECT_EQ(q.desc.map, p.desc.map);
    EXPECT_NEAR(q.origin.coords[SC_T], 90.0f, 1e-4);
    EXPECT_EQ(q.origin.coords[SC_X], 2.0f);
  }
  {
    ScPatternSetup p;
    p.desc.type = SC_PAT_FREE_RECT;
    sc_pat_set_defaults(p.desc, kMm, kDeg, true);
    // Thirteen positions fill one map row of ten and three cells of a second. One position has the
    // map value 0 and one has a title, each at an index of its own, so a shift by one in either
    // list would be noticed.
    for (int i = 0; i < 13; ++i) {
      ScFreePos fp;
      // First marks all coordinates as not set, then gives X and Y. A coordinate left without a
      // value would otherwise hold whatever the structure starts with.
      for (float& v : fp.coords) v = kScNotSet;
      fp.coords[SC_X] = float(i) * 1.1f;
      fp.coords[SC_Y] = -float(i) / 7;
      fp.linUnit = kMm;
      fp.mapVal = i == 4 ? '0' : '1';
      fp.title = i == 2 ? "corner" : "";
      p.desc.positions.push_back(fp);
    }
    p.desc.numRowsOrCircles = 0;
    sc_pat_set_size(p.desc, 2, 10);
    ASSERT_EQ(sc_pattern_save(p, path), "");
    const auto m = read_back("pattern", path);
    EXPECT_EQ(m.count("coord"), 13u);
    ScPatternSetup q;
    ASSERT_EQ(sc_pattern_load(path, &q), "");
    ASSERT_EQ(q.desc.positions.size(), 13u);
    for (size_t i = 0; i < 13; ++i) {
      EXPECT_EQ(q.desc.positions[i].coords[SC_X], p.desc.positions[i].coords[SC_X]);
      EXPECT_EQ(q.desc.positions[i].coords[SC_Y], p.desc.positions[i].coords[SC_Y]);
      EXPECT_EQ(q.desc.positions[i].title, p.desc.positions[i].title);
    }
    // The 0 of position 4 is the fifth cell of the first row. The second row has cells for
    // positions 10 to 12 and is filled up with seven blanks, which mark places without a position
    // and are different from a 0.
    EXPECT_EQ(q.desc.map, (std::vector<std::string>{"1111011111", "111       "}));
  }
  std::remove(path.c_str());
  ScPatternSetup q;
  const std::string missing = scratch("missing");
  // A path with no file gives the same text as a file that is no pattern, so a caller cannot tell
  // the two apart by the message.
  EXPECT_EQ(sc_pattern_load(missing, &q), "File " + missing + " is  Not a pattern file. ");
}

// A loaded free pattern's map has ten cells a row and as many rows as its positions fill.
TEST(PatternFileRoundTrip, AFreePatternsMapRowsFollowItsPositions) {
  const std::string path = scratch("rows");
  // The pairs are a number of positions and the map rows it must give, taken on both sides of each
  // multiple of ten: 10 still fits in one row, 11 needs a second, 20 fits in two and 21 needs a
  // third.
  for (auto [n, rows] : {std::pair{1u, 1u}, {10u, 1u}, {11u, 2u}, {20u, 2u}, {21u, 3u}}) {
    SCOPED_TRACE(n);
    ScPatternSetup p;
    p.desc.type = SC_PAT_FREE_RECT;
    sc_pat_set_defaults(p.desc, kMm, kDeg, true);
    for (uint32_t i = 0; i < n; ++i) {
      ScFreePos fp;
      for (float& v : fp.coords) v = kScNotSet;
      fp.coords[SC_X] = float(i), fp.coords[SC_Y] = 1;
      fp.linUnit = kMm;
      fp.mapVal = '1';
      p.desc.positions.push_back(fp);
    }
    p.desc.numRowsOrCircles = 0;
    // Division rounded up: for 11 positions (11 + 9) / 10 is 2, for 20 it is 29 / 10, also 2, and
    // for 21 it is 3.
    sc_pat_set_size(p.desc, (n + 9) / 10, 10);
    ASSERT_EQ(sc_pattern_save(p, path), "");
    ScPatternSetup q;
    ASSERT_EQ(sc_pattern_load(path, &q), "");
    EXPECT_EQ(q.desc.positions.size(), n);
    EXPECT_EQ(q.desc.numRowsOrCircles, rows);
    ASSERT_EQ(q.desc.map.size(), rows);
    // The last row holds what the full rows leave over, then blanks up to ten. For 21 positions
    // that is 21 - 20 = 1 cell and 30 - 21 = 9 blanks.
    EXPECT_EQ(q.desc.map.back(), std::string(n - (rows - 1) * 10, '1') + std::string(rows * 10 - n, ' '));
  }
  std::remove(path.c_str());
}

// Commands the file's quotes could cut: each one saved as the start and (reversed) the end
// command, read by the independent reader and loaded back whole.
TEST(PatternFileRoundTrip, CommandsKeepTheirQuotesBackslashesAndCommas) {
  const std::vector<std::string> commands = {
      "echo \"start\" here", "it's", "\"", "'", "\"quoted\"", "C:\\tools\\run.exe \\\\srv\\x\\", "a, b,c",
      "  padded  ", "say \"it's\", then go", "# not run", "",
  };
  const std::string path = scratch("commands");
  for (const std::string& cmd : commands) {
    SCOPED_TRACE(cmd);
    ScPatternSetup p = rect_setup();
    p.startCmd = cmd;
    // Reversing moves a quote, blank or backslash from one end of the command to the other, so
    // each text tests both ends without a second list.
    p.endCmd = std::string(cmd.rbegin(), cmd.rend());
    ASSERT_EQ(sc_pattern_save(p, path), "");
    const auto m = read_back("pattern", path);
    // An empty command writes no statement at all, so the independent reader must find no key,
    // while loading still gives an empty string.
    EXPECT_EQ(one(m, "StartCmd"), cmd.empty() ? "<none>" : cmd);
    EXPECT_EQ(one(m, "EndCmd"), cmd.empty() ? "<none>" : p.endCmd);
    ScPatternSetup q;
    ASSERT_EQ(sc_pattern_load(path, &q), "");
    EXPECT_EQ(q.startCmd, p.startCmd);
    EXPECT_EQ(q.endCmd, p.endCmd);
  }
  std::remove(path.c_str());
  // A plain command keeps the form other readers know; values in other forms are still cut at
  // their quotes.
  ScPatternSetup p = rect_setup();
  ASSERT_EQ(sc_pattern_save(p, path), "");
  // The line breaks on both sides make sure that the statement is the whole line, with nothing
  // before the keyword or after the closing quote.
  EXPECT_NE(slurp(path).find("\nStartCmd \"echo begin\"\n"), std::string::npos);
  std::remove(path.c_str());
  StagePatternRec r;
  int32_t lin = 0, ang = 0;
  std::string msg;
  // The unquoted value is cut at its first quote, which leaves "run " with the blank before the
  // quote kept. In the second, the opening quote goes and the text runs to the end of the line, as
  // there is no closing one.
  ASSERT_EQ(sc_read_pattern_text("Type Rect\nStartCmd run 'this' now\nEndCmd \"open\n", &r, &lin, &ang, &msg), 0) << msg;
  EXPECT_EQ(r.startCmd, "run ");
  EXPECT_EQ(r.endCmd, "open");
}

// A command is written on one line the reader takes whole (1999 characters, newline included):
// the longest that fits comes back as itself; one longer, or holding a line end, is refused and
// the file already there is left as it was, where writing it would have lost the command's tail
// or read it back as statements of its own.
TEST(PatternFileRoundTrip, CommandsTooLongForOneLineAreRefused) {
  struct Case {
    // A start command of 1987 characters makes a line of 1987 + 12 = 1999 and fits, while 1988
    // makes 2000 and is refused. For the end command the same sum is 1989 + 10. A line feed or
    // carriage return is refused at any length.
    std::string start, end;
    bool saved;
  };
  // "StartCmd \"" + cmd + "\"\n" is 12 characters more than the command, "EndCmd" two fewer.
  const std::vector<Case> cases = {
      {std::string(1987, 's'), std::string(1989, 'e'), true},
      {std::string(1988, 's'), "", false},
      {"", std::string(1990, 'e'), false},
      {std::string(1978, 'x') + "PauseBefore 7 seconds", "", false},
      {std::string(1990, 'x') + "yy\"", "", false},
      {"echo one\nPauseBefore 7 seconds", "", false},
      {"", "echo two\r", false},
  };
  const std::string path = scratch("longcmd");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start.size()) + "/" + std::to_string(c.end.size()));
    // A valid file is put in place first, and its bytes are kept for comparison. A refused saving
    // must leave them unchanged, so the commands have to be checked before the file is opened for
    // writing, because opening it would already empty it.
    ScPatternSetup before = rect_setup();
    ASSERT_EQ(sc_pattern_save(before, path), "");
    const std::string old = slurp(path);
    ScPatternSetup p = rect_setup();
    p.startCmd = c.start;
    p.endCmd = c.end;
    const std::string msg = sc_pattern_save(p, path);
    if (!c.saved) {
      // Only asks for some message, so the wording of the refusal can change without touching this
      // test.
      EXPECT_NE(msg, "");
      EXPECT_EQ(slurp(path), old);
      continue;
    }
    ASSERT_EQ(msg, "");
    const auto m = read_back("pattern", path);
    EXPECT_EQ(one(m, "StartCmd"), c.start);
    EXPECT_EQ(one(m, "EndCmd"), c.end);
    ScPatternSetup q;
    ASSERT_EQ(sc_pattern_load(path, &q), "");
    EXPECT_EQ(q.startCmd, c.start);
    EXPECT_EQ(q.endCmd, c.end);
    // Shows that no part of the long command was taken for a PauseBefore statement when the file
    // was read.
    EXPECT_EQ(q.desc.pauseBefore, p.desc.pauseBefore);
  }
  std::remove(path.c_str());
}

// A hand-written file whose line is longer than the reader takes (1999 characters, newline
// included) is refused whole, with the file and the line named: read in pieces, a command's tail
// would pass for a statement of its own. The longest line that fits is read as itself.
TEST(PatternFileReader, ALineLongerThanTheReaderTakesRefusesTheFile) {
  const std::string path = scratch("longline");
  struct Case {
    std::string command;  // after "StartCmd ", on the file's last line
    bool read;
    bool crlf = false;  // every line ended by CR LF: the CR is no text of the line
  } cases[] = {
      {std::string(1990, 'x') + "PauseBefore 7 seconds", false},  // the cut falls before the statement
      {std::string(1989, 'x'), true},                             // 1998 characters and the newline
      {std::string(1990, 'x'), false},
      {std::string(1989, 'x'), true, true},
      {std::string(1990, 'x'), false, true},
  };
  ScPatternSetup valid = rect_setup();
  ASSERT_EQ(sc_pattern_save(valid, path), "");
  const std::string saved = slurp(path);
  // The saved file ends with a line break, so the appended command is on the line after the last
  // one counted. The reader's message has to name this number.
  const size_t line = size_t(std::count(saved.begin(), saved.end(), '\n')) + 1;  // the command's, after the rest
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command.size()) + (c.crlf ? " CR LF" : " LF"));
    {
      std::ofstream out(path, std::ios::binary);
      // The saved text already has a StartCmd of its own, and the appended one comes later in the
      // file. When the line is accepted, the later command is the one loaded. The keyword and its
      // blank take 9 characters, so 1989 more make the 1998 that fit.
      const std::string text = saved + "StartCmd " + c.command + "\n";
      out << (c.crlf ? with_crlf(text) : text);
    }
    ScPatternSetup q;
    const std::string msg = sc_pattern_load(path, &q);
    if (c.read) {
      EXPECT_EQ(msg, "");
      EXPECT_EQ(q.startCmd, c.command);
      continue;
    }
    // The message speaks of 1998 characters because it leaves out the newline, which the limit of
    // 1999 includes.
    EXPECT_EQ(msg, "Line " + std::to_string(line) + ": Line longer than 1998 characters in pattern file " + path + "\n");
    // Compared with a newly made setup and not with a number, so the check holds whatever the
    // default pause is.
    EXPECT_EQ(q.desc.pauseBefore, ScPatternSetup().desc.pauseBefore) << "the tail read as a statement";
  }
  std::remove(path.c_str());
}

// Pattern files as a user leaves them, each loaded and saved three times: every saving loads
// again and the second and third agree. Among them the longest start command the writer takes,
// in a file whose lines end in CR LF.
TEST(PatternFileRoundTrip, EditedFilesLoadBackAfterEachSaving) {
  const std::string seeds = std::string(TS_TEST_DATA) + "/fuzz/fuzz_pattern_file/";
  const std::string rect = TempDir::read(seeds + "rect.pat"), circ = TempDir::read(seeds + "circ.pat"),
                    free = TempDir::read(seeds + "free.pat");
  // Stops if a seed file is missing or empty. Otherwise the rows below would work on empty texts
  // and fail with messages that hide the cause.
  ASSERT_FALSE(rect.empty() || circ.empty() || free.empty());
  // The edits keep each file consistent. The row that adds a position also adds a cell to the map,
  // since a free pattern whose map length differs from its number of positions is refused.
  const struct {
    const char* name;
    std::string text;
  } rows[] = {
      {"a rectangle", rect},
      {"circles", circ},
      {"free positions", free},
      {"a longer pause and another order", user_edit(user_edit(rect, "PauseBefore 1", "PauseBefore 12.5"), "ColsSerp", "RowsSerp")},
      {"a label with blanks", user_edit(free, "Site A", "Site A, left edge")},
      {"a position added", user_edit(user_edit(free, "EndCoords", "-2.25 7 extra\nEndCoords"), "110\n", "1101\n")},
      {"the longest start command, CR LF", with_crlf(user_edit(rect, "StartCmd \"echo a\"", "StartCmd \"" + std::string(1987, 's') + "\""))},
      {"an end command after a blank line and a comment, CR LF", with_crlf(rect + "\n# last\nEndCmd \"echo done\"\n")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    // The step that is repeated: load one file and save it as the next. An empty string means
    // success, and the prefix "load: " tells a file that could not be read from one that could not
    // be written.
    round_trip_three_writings(dir, row.text, ".pat", [](const std::string& from, const std::string& to) {
      ScPatternSetup p;
      if (std::string why = sc_pattern_load(from, &p); !why.empty()) return "load: " + why;
      return sc_pattern_save(p, to);
    });
  }
}

// Every status a run records, written with and without the restrict flag, read by the
// independent reader and by the window's reader as itself.
TEST(PositionMapFiles, EveryRunStatusComesBackAsItself) {
  const std::string path = scratch("statuses");
  const std::string letters = "?AFHIPX#O";
  // The flag governs letters the status file does not know. The nine statuses used here are known,
  // so both settings must give the same cells.
  for (const bool restrict : {true, false}) {
    SCOPED_TRACE(restrict);
    // Three rows of the nine letters, each row shifted, so that "#" also opens and ends a row.
    std::string cells;
    // The start of each row moves by four letters. The rows come out as ?AFHIPX#O, IPX#O?AFH and
    // O?AFHIPX#, so the character that also starts comments is met inside rows and as the last
    // cell of one.
    for (size_t r = 0; r < 3; ++r)
      for (size_t c = 0; c < letters.size(); ++c) cells += letters[(c + r * 4) % letters.size()];
    ASSERT_EQ(sc_write_status_map_file(path, int32_t(letters.size()), 3, cells.c_str(), restrict), 0);
    const auto m = read_back("grid", path);
    EXPECT_EQ(one(m, "header"), "# Quor Pattern Position Status File");
    EXPECT_EQ(one(m, "cells"), cells);
    int32_t cols = 0, rows = 0;
    std::string got, msg;
    ASSERT_EQ(sc_read_status_map_file(path, &cols, &rows, &got, &msg), 0) << msg;
    EXPECT_EQ(cols, int32_t(letters.size()));
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(got, cells);
  }
  // Comments still end a line: after the header, after a row, and a "#" with text after it.
  int32_t cols = 0, rows = 0;
  std::string got, msg;
  // The numbers 1 and 2 give two columns. In the first data row the first # is therefore the
  // second cell, and the next # starts the comment. In the second row # is the last cell. The
  // final line with # alone adds no row, which leaves four cells.
  ASSERT_EQ(sc_read_status_map_text("# a comment\n   1  2 \n 1 P  #  # two cells\n 2 O  #\n#\n", &cols, &rows, &got, &msg), 0)
      << msg;
  EXPECT_EQ(got, "P#O#");
  std::remove(path.c_str());
}

TEST(PositionMapFiles, WriterLayoutAndIndependentReader) {
  const std::string path = scratch("pos");
  EXPECT_EQ(sc_write_position_map_file(path, 3, 2, "IXIIZI"), 0);
  EXPECT_EQ(slurp(path), "# Quor Pattern Position File\n   1  2  3 \n 1 I  X  I  \n 2 I  X  I  \n");
  const auto m = read_back("grid", path);
  EXPECT_EQ(one(m, "cells"), "IXIIXI");
  EXPECT_EQ(sc_write_position_map_file(path, 1000, 1, "I"), ERR_PARAM_OUT_OF_RANGE);
  // Both the size and the cells are wrong here, and the size decides the code. With a valid size,
  // as further down, a null pointer gives ERR_INVALID_PARAM instead.
  EXPECT_EQ(sc_write_position_map_file(path, 1, 0, nullptr), ERR_PARAM_OUT_OF_RANGE) << "the size first";
  EXPECT_EQ(sc_write_status_map_file(path, 1, 1000, "I", false), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(sc_write_position_map_file(path, 999, 1, std::string(999, 'I').c_str()), 0);
  EXPECT_EQ(sc_write_status_map_file(path, 1, 999, std::string(999, 'A').c_str(), false), 0);
  // Status lines hold up to 1000 characters with the newline.
  {
    int32_t c = 0, r = 0;
    std::string got, why;
    // The comment sign, 998 letters and the newline make exactly 1000 characters. One letter more
    // gives 1001 and the line is refused, even though it is only a comment.
    EXPECT_EQ(sc_read_status_map_text("#" + std::string(998, 'c') + "\nA\n", &c, &r, &got, &why), 0) << why;
    EXPECT_EQ(sc_read_status_map_text("#" + std::string(999, 'c') + "\nA\n", &c, &r, &got, &why), ERR_CANT_READ_FILE);
    EXPECT_EQ(why, " Line 1 is too long. \n");
  }
  EXPECT_EQ(sc_write_position_map_file(path, 1, 1, nullptr), ERR_INVALID_PARAM);
  // With the flag set, the unknown letter Z is written as a question mark. Without it, below, Z
  // goes into the file as it is and the status reader then refuses the file.
  EXPECT_EQ(sc_write_status_map_file(path, 2, 1, "PZ", true), 0);
  EXPECT_EQ(one(read_back("grid", path), "cells"), "P?");
  EXPECT_EQ(sc_write_status_map_file(path, 2, 1, "PZ", false), 0);
  int32_t cols = 0, rows = 0;
  std::string cells, msg;
  EXPECT_EQ(sc_read_status_map_file(path, &cols, &rows, &cells, &msg), ERR_CANT_READ_FILE);
  EXPECT_EQ(msg, "\t Syntax error in line 3: \n  1 P  Z   \n");
  std::remove(path.c_str());
  // The file has just been removed, so this is the code for a file that cannot be opened, separate
  // from the one for contents that cannot be read.
  EXPECT_EQ(sc_read_position_map_file(path, &cols, &rows, &cells, &msg), ERR_CANT_OPEN_FILE);
}

TEST(PositionMapFiles, ReaderMessages) {
  struct Case {
    const char* text;
    // What the caller expects, given to the reader before it starts. Zero leaves the number to the
    // file, while any other value must agree with the file's dimensions or its data.
    int32_t cols, rows;
    int result;
    const char* message;
    int32_t outCols, outRows;
    // A null pointer skips the comparison of the cells, as for the file with 999 rows, where only
    // the dimensions are checked.
    const char* cells;
  };
  std::string rows999, rows1000;
  for (int i = 0; i < 999; ++i) rows999 += "I\n";
  rows1000 = rows999 + "X\n";
  const std::string longest = "#" + std::string(2998, 'c') + "\nI\n", tooLong = "#" + std::string(2999, 'c') + "\nI\n";
  // "I 3" and 77 blanks make 80 characters before the newline. The trailing blanks count towards
  // the length, so 78 of them put the line over the limit for being quoted. The expected message
  // takes the first 80 characters, which leaves out the newline.
  const std::string at80 = "I 3" + std::string(77, ' ') + "\n", at81 = "I 3" + std::string(78, ' ') + "\n";
  const std::string msg80 = " Invalid data in line 1: \n " + at80.substr(0, 80) + " \n";
  std::string wideRow;
  // A thousand cells in one row, one over the maximum of 999. The line is about 2000 characters
  // long, short enough to be read but too long to be quoted in the message.
  for (int i = 0; i < 1000; ++i) wideRow += "I ";
  wideRow += "\n";
  // Lines of numbers are read in two ways: 1 2 3 numbers the columns, while 3 4 gives the
  // dimensions, columns first. Before the cells of a data line a number is the row's own and must
  // follow on from the last. Lower-case letters are taken as capitals. The message quotes the
  // offending line where there is one.
  const std::vector<Case> cases = {
      {"# c\n 1 2\n1 I X\n", 0, 0, 0, "", 2, 1, "IX"},
      {"3 4\n", 0, 0, 123, " No data in file. \n", 0, 0, ""},
      {"3 4\nIII\n", 0, 0, 123, " Expected data for 4 rows. \n Found data for only 1 row. \n", 0, 0, ""},
      {"ix\nXi\n", 0, 0, 0, "", 2, 2, "IXXI"},
      {"  1  2  3\n 1 I X\n", 0, 0, 123, " Expected data for 3 columns. \n Found data for only 2 columns in line 2: \n  1 I X \n", 0, 0, ""},
      {"I\nI\nI\n", 0, 2, 123, " Too much data in file. \n Expected data for 2 rows. \n Found extra row at line 3: \n I \n", 0, 0, ""},
      {"1 I\n3 I\n", 0, 0, 123, " Expected data for row 2. \n Invalid row number in line 2: \n 3 I \n", 0, 0, ""},
      {"I 3\n", 0, 0, 123, " Invalid data in line 1: \n I 3 \n", 0, 0, ""},
      {"1 3 2\n", 0, 0, 123, " Column numbers out of order in line 1: \n 1 3 2 \n", 0, 0, ""},
      {"0 4\n", 0, 0, 123, " Negative or zero dimension in line 1: \n 0 4 \n", 0, 0, ""},
      {"5 1000\n", 0, 0, 123, " Dimension greater than maximum (999,999) in line 1: \n 5 1000 \n", 0, 0, ""},
      {"3 4\n", 2, 4, 123, " Expected 2 columns and 4 rows. \n Inconsistent dimensions in line 1: \n 3 4 \n", 0, 0, ""},
      {"IQ\n", 0, 0, 123, " Syntax error in line 1: \n IQ \n", 0, 0, ""},
      {rows999.c_str(), 0, 0, 0, "", 1, 999, nullptr},
      {rows1000.c_str(), 0, 0, 123, " More than maximum number of data rows (999) in file. \n", 0, 0, ""},
      {wideRow.c_str(), 0, 0, 123, " Dimension greater than maximum (999,999) in line 1. \n", 0, 0, ""},
      // Lines of 3000 characters with the newline are read, longer ones refused.
      {longest.c_str(), 0, 0, 0, "", 1, 1, "I"},
      {tooLong.c_str(), 0, 0, 123, " Line 1 is too long. \n", 0, 0, ""},
      // A line of 80 characters follows its message, one of 81 does not.
      {at80.c_str(), 0, 0, 123, msg80.c_str(), 0, 0, ""},
      {at81.c_str(), 0, 0, 123, " Invalid data in line 1. \n", 0, 0, ""},
      // Counts of one take no plural ending; a wider row is not "only".
      {"I\nI\n", 0, 1, 123, " Too much data in file. \n Expected data for 1 row. \n Found extra row at line 2: \n I \n", 0, 0, ""},
      {"I I I\n", 1, 0, 123, " Expected data for 1 column. \n Found data for 3 columns in line 1: \n I I I \n", 0, 0, ""},
      {"3 4\n", 0, 5, 123, " Expected 5 rows. \n Inconsistent dimension in line 1: \n 3 4 \n", 0, 0, ""},
      {"3 4\n", 2, 0, 123, " Expected 2 columns. \n Inconsistent dimension in line 1: \n 3 4 \n", 0, 0, ""},
      {"1\nI\n", 0, 0, 0, "", 1, 1, "I"},
      {"2\n", 0, 0, 123, " Invalid column number in line 1: \n 2 \n", 0, 0, ""},
      {"1\n", 3, 0, 123, " Expected 3 columns. \n Found only column number 1 in line 1: \n 1 \n", 0, 0, ""},
      {"1 2\nI X\n", 0, 0, 0, "", 2, 1, "IX"},
      {"1 I\n", 0, 0, 0, "", 1, 1, "I"},
  };
  for (const Case& c : cases) {
    // Shortened because some texts are thousands of characters long and would flood the report.
    SCOPED_TRACE(std::string(c.text).substr(0, 40));
    // Copies, since the same two variables carry the expected dimensions in and the ones found
    // out.
    int32_t cols = c.cols, rows = c.rows;
    std::string cells, msg;
    EXPECT_EQ(sc_read_position_map_text(c.text, &cols, &rows, &cells, &msg), c.result);
    EXPECT_EQ(msg, c.message);
    if (c.result == 0) {
      EXPECT_EQ(cols, c.outCols);
      EXPECT_EQ(rows, c.outRows);
      if (c.cells) {
        EXPECT_EQ(cells, c.cells);
      }
    } else {
      // After any failure the caller must find no cells, even when some rows had been read before
      // the fault, as in the file with too few rows.
      EXPECT_TRUE(cells.empty());
    }
  }
}

TEST(PositionMapFiles, DiscreteMap) {
  int32_t out = -1;
  // Ten inputs share a hundred outputs, ten apiece, so input 5 owns 50 to 59. Mode 1 gives the
  // middle of that stretch, 50 + 5 = 55.
  EXPECT_EQ(discrete_map(5, 0, 9, 0, 99, 1, &out), 0);
  EXPECT_EQ(out, 55);
  // Here the input range is the wider one: 5 of 100 values onto 10 is 0.5, and the fraction is
  // dropped. Nothing is centred, since several inputs share one output.
  EXPECT_EQ(discrete_map(5, 0, 99, 0, 9, 1, &out), 0);
  EXPECT_EQ(out, 0);
  // Mode 2 works with the distances between the ends and not with the number of values: 3 * 9 / 4.
  // Both ends of the input therefore land on the ends of the output.
  EXPECT_EQ(discrete_map(3, 0, 4, 0, 9, 2, &out), 0);
  EXPECT_EQ(out, 7);  // 6.75 rounded
  // Mode 0 truncates; an output range of one value gives it; an input range of one value gives
  // the low end (mode 0) or the middle of the output (mode 1); mode 2 rounds halves away from 0;
  // mode 1 centres only when the output range is the wider.
  const struct {
    // Some rows traced: 3 of 0..4 onto 0..9 in mode 0 is 6.75, cut to 6. 1 of 0..4 onto -9..0 in
    // mode 2 is -9 + 2.25 = -6.75, which rounds to -7. In mode 1 the ends 0 and 9 of 0..9 onto
    // 0..99 give 5 and 95, not 0 and 99, as each is the middle of its ten outputs.
    int32_t v, inLow, inHigh, outLow, outHigh, mode, want;
  } maps[] = {{3, 0, 4, 0, 9, 0, 6},      {3, 0, 4, 7, 7, 1, 7},      {2, 2, 2, 0, 9, 1, 4},
              {2, 2, 2, 0, 9, 0, 0},      {1, 0, 4, -9, 0, 2, -7},    {3, 0, 9, -19, -10, 1, -16},
              {3, 0, 8, -19, -10, 1, -15}, {0, 0, 9, 0, 99, 1, 5},    {9, 0, 9, 0, 99, 1, 95},
              {0, 0, 0, 0, 0, 0, 0}};
  for (const auto& m : maps) {
    ASSERT_EQ(discrete_map(m.v, m.inLow, m.inHigh, m.outLow, m.outHigh, m.mode, &out), 0);
    EXPECT_EQ(out, m.want) << m.v << " " << m.inLow << ".." << m.inHigh << " -> " << m.outLow << ".." << m.outHigh << " mode " << m.mode;
  }
  // The refusals, in turn: a value below the input range, an input range and an output range with
  // their ends reversed, a mode below 0, a value above the range, a mode above 2, and no place for
  // the result. A range of one value is not among them and is accepted.
  EXPECT_EQ(discrete_map(-1, 0, 9, 0, 99, 1, &out), ERR_BAD_PARAM);
  EXPECT_EQ(discrete_map(1, 2, 1, 0, 99, 1, &out), ERR_BAD_PARAM);
  EXPECT_EQ(discrete_map(1, 0, 9, 5, 4, 1, &out), ERR_BAD_PARAM);
  EXPECT_EQ(discrete_map(1, 0, 9, 0, 99, -1, &out), ERR_BAD_PARAM);
  EXPECT_EQ(discrete_map(10, 0, 9, 0, 99, 1, &out), ERR_BAD_PARAM);
  EXPECT_EQ(discrete_map(1, 0, 9, 0, 99, 3, &out), ERR_BAD_PARAM);
  EXPECT_EQ(discrete_map(1, 0, 9, 0, 99, 0, nullptr), ERR_BAD_PARAM);
}

}  // namespace

}  // namespace pattern_file_test
