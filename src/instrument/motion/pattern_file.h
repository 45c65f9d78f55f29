// Stage-control pattern files: the record that carries a pattern between the pattern and its text
// file, the record's defaults and check, the writer and the reader (keywords in any case and
// order after the Type line, alternate names, optional unit words, comments, a map section and a
// coordinates section), and the pattern side that fills a record from a pattern and builds a
// pattern from a record.
//
// A field no statement set holds its "not given" value: kPatRecIntNotGiven for integers,
// pat_rec_float_not_given() for floats and kPatRecCodeNotGiven ('*') for codes, the values a
// record filled with the byte 0x2A would hold. Every function leaves its message in *msg
// (cleared on entry) and answers 0 or an error number.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "instrument/motion/pattern_layout.h"

constexpr int32_t kPatRecIntNotGiven = 0x2A2A2A2A;
constexpr int8_t kPatRecCodeNotGiven = 0x2A;
inline float pat_rec_float_not_given() {
  const uint32_t bits = 0x2A2A2A2Au;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
inline bool pat_rec_given(int32_t v) { return v != kPatRecIntNotGiven; }
inline bool pat_rec_given(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits != 0x2A2A2A2Au;
}
inline bool pat_rec_code_given(int8_t v) { return v != kPatRecCodeNotGiven; }

// The most free positions a pattern file holds (the map window's limit of a free pattern).
constexpr uint32_t kPatFileMaxCoords = 480;
constexpr size_t kPatFileMaxLabel = 511;
// The most bytes a pattern file is read to: 480 positions on lines of the longest label and two
// coordinates come to under 300 KB, and the rest leaves room for the statements, a map and
// comments. A larger file is refused unread.
constexpr size_t kPatFileMaxBytes = size_t(1) << 20;
// The longest line the reader takes in one piece, its newline included.
constexpr size_t kPatFileMaxLine = 1999;

struct StagePatternRec {
  int32_t version = kPatRecIntNotGiven;
  int8_t type = kPatRecCodeNotGiven;
  int32_t numRowsOrCircles = kPatRecIntNotGiven;
  int32_t numColsOrRadials = kPatRecIntNotGiven;
  float rowSpcOrRad1 = pat_rec_float_not_given();
  float colSpcOrRad2 = pat_rec_float_not_given();
  int32_t secNumRows = kPatRecIntNotGiven;
  int32_t secNumCols = kPatRecIntNotGiven;
  float secRowSpc = pat_rec_float_not_given();
  float secColSpc = pat_rec_float_not_given();
  int8_t RectOriginLoc = kPatRecCodeNotGiven;
  float rotation = pat_rec_float_not_given();
  int8_t order = kPatRecCodeNotGiven;
  std::vector<std::pair<float, float>> coords;
  std::vector<std::string> labels;  // beside coords; empty for a position without a title
  int32_t numCoords = kPatRecIntNotGiven;
  int8_t operation = kPatRecCodeNotGiven;
  bool hasScriptFileName = false;
  std::string scriptFileName;
  int8_t prompt = kPatRecCodeNotGiven;
  float pauseBefore = pat_rec_float_not_given();
  float pauseAfter = pat_rec_float_not_given();
  int8_t failAction = kPatRecCodeNotGiven;
  bool hasStartCmd = false, hasEndCmd = false;
  std::string startCmd, endCmd;
  float originX = pat_rec_float_not_given(), originY = pat_rec_float_not_given(), originT = pat_rec_float_not_given();
  float loadX = pat_rec_float_not_given(), loadY = pat_rec_float_not_given(), loadT = pat_rec_float_not_given();
  bool hasMap = false;
  std::string map;  // one digit per position, row after row
  int32_t mapRows = kPatRecIntNotGiven;
  int32_t mapWidth = kPatRecIntNotGiven;
};

StagePatternRec* sc_new_pattern_rec();
void sc_free_pattern_rec(StagePatternRec* rec);
int sc_pattern_rec_defaults(StagePatternRec* rec);
int sc_check_pattern_rec(const StagePatternRec* rec, std::string* msg);

// The file's text of a record (after its defaults and check) for the given unit codes.
int sc_format_pattern_file(StagePatternRec* rec, int32_t linUnit, int32_t angUnit, std::string* text, std::string* msg);
int sc_write_pattern_file(const std::string& path, StagePatternRec* rec, int32_t linUnit, int32_t angUnit,
                          std::string* msg);
// Reads a file's text into a fresh record; *linUnit and *angUnit (0 when none is established
// yet) receive the units the file declares, millimetres and degrees when it declares none.
int sc_read_pattern_text(const std::string& text, StagePatternRec* rec, int32_t* linUnit, int32_t* angUnit,
                         std::string* msg);
int sc_read_pattern_file(const std::string& path, StagePatternRec* rec, int32_t* linUnit, int32_t* angUnit,
                         std::string* msg);
// The code of a statement value (names, then alternate names, case-blind), 42 for none.
int8_t sc_lookup_pattern_word(const std::string& word);

// A pattern as a file holds it: the description and what the run takes from it besides.
struct ScPatternSetup {
  ScPatternDesc desc;
  std::string scriptFile, startCmd, endCmd;
  ScFreePos origin, load;  // X and Y (Cartesian) or X and T (polar), in their own units
  ScPatternSetup() {
    for (float& v : origin.coords) v = kScNotSet;
    for (float& v : load.coords) v = kScNotSet;
  }
};

// Saves the pattern; answers "" or the text of the failure.
std::string sc_pattern_save(ScPatternSetup& p, const std::string& path);
// Loads a pattern; answers "" or the text of the failure (then *out holds what was built so far).
std::string sc_pattern_load(const std::string& path, ScPatternSetup* out);
