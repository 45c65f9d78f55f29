// The text, selection, boolean and surface-removal cells: their value texts (accepted, written back,
// refused) as settings files and scripts use them, the choice carried from a saved application,
// revert to the value last saved, and the surface cell's mode rules. Expected texts and keys are
// worked by hand from the surface-type table (PST 1, TLT 2, PWR 4, AST 8, CMA 0x10, SA3 0x20,
// PWX 0x40, PWY 0x80, TWS 0x100, FRS 0x200, VRS 0x400).
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <cstddef>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/hooks.h"
#include "model/startup/startup_options.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "support/heard_aspects.h"
#include "views/params/bool_pc.h"
#include "views/params/fname_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"
#include "views/params/surf_pc.h"
#include "views/params/time_pc.h"

namespace param_cells_test {
namespace {

// One value text given to a cell: the answer, then the cell's own text, and whether it told its
// dependents.
struct TextCase {
  // Printed with each expectation of the case, so a failure in the table can be traced to its row.
  const char* name;
  // Builds a fresh cell per row, so no value or revert point carries over from one case to the
  // next.
  std::function<ParamCell*()> make;
  // Null means nothing is given to the cell and its text is just read, which is how the rows for
  // cells without a value reach "?".
  const char* text;
  // Compared only when text is not null. "<nil>" stands for an accepted text, anything else is the
  // message of a refusal.
  const char* answer;
  // What the cell writes back afterwards. For a refused text it is the earlier value, which shows
  // that a refusal leaves the cell untouched.
  const char* after;
  // False both for a refused text and for an accepted one that equals the current value.
  bool notifies;
};

// The keys 4, 7 and 9 sit at indices 0, 1 and 2, so no key equals its own index and a mix-up of
// the two shows. With the default -1 the entries are there but the cell has no choice and reads
// "?".
SelPC* camera_modes(int32_t chosen = -1) {
  SelPC* c = SelPC::withEntries("P_MODE", "Camera Mode:", {{4, "640 x 480"}, {7, "Binned 2/2"}, {9, "Full:Frame"}});
  if (chosen >= 0) c->selectionKey(chosen);
  return c;
}
// Without a value the cell stays not valid, which differs from holding an empty text: the first
// reads "?", the second "\"\"".
StrPC* text_cell(int32_t capacity, const char* value = nullptr) {
  StrPC* c = StrPC::newCapacity(nullptr, capacity);
  if (value) c->string(value);
  return c;
}
// A negative state leaves the cell unset, so that "No" (state 0) and "no value yet" stay two
// separate starting points.
BoolPC* bool_cell(int32_t state = -1) {
  auto* c = rt::make<BoolPC>();
  if (state >= 0) c->state(state);
  return c;
}
// Unlike the other helpers this one sets a value every time, so a time cell from here starts
// valid.
TimePC* time_cell(double seconds) {
  auto* c = rt::make<TimePC>();
  c->time(seconds);
  return c;
}
// The enabled modes fill the upper four bits, 0x10 for mode 1 up to 0x80 for mode 4: 0xF0 enables
// four modes, 0x50 modes 1 and 3. The mode has to be set before the key, because a change of mode
// clears the key and the key is adjusted by the rule of the mode then current.
SurfPC* surf_cell(int32_t enabled, int32_t mode, int32_t key = -1) {
  SurfPC* c = SurfPC::newCell(nullptr);
  c->enabledModes(enabled);
  c->currentMode(mode);
  if (key >= 0) c->selectionKey(key);
  return c;
}

// valueDescr works both ways: with a text it tries to set the value and answers null or a message,
// without one it answers the current value as text.
TEST(ValueTexts, EachKindAcceptsWritesBackAndRefuses) {
  // Two rows traced: "3 junk" reads the number 3, which is PST 1 plus TLT 2, and drops the rest,
  // so "PST TLT" comes back. "PST CMA" with 0x50 enabled needs mode 2, whose bit 0x20 is missing
  // from 0x50, so it is refused and the cell keeps "PST".
  const TextCase cases[] = {
      // text cells: quoted, either quote, blanks around; the capacity as a message
      {"text not valid", [] { return text_cell(8); }, nullptr, "<nil>", "?", false},
      {"text quoted", [] { return text_cell(8); }, "  \"abc\"  ", "<nil>", "\"abc\"", true},
      {"text single quotes hold a double", [] { return text_cell(8); }, "'a\"b'", "<nil>", "\"a\"b\"", true},
      {"text empty", [] { return text_cell(0); }, "\"\"", "<nil>", "\"\"", true},
      {"text unquoted", [] { return text_cell(8, "x"); }, "abc", " Expected quoted text value. ", "\"x\"", false},
      {"text unclosed", [] { return text_cell(8, "x"); }, "\"abc", " Syntax error. ", "\"x\"", false},
      {"text after the quote", [] { return text_cell(8, "x"); }, "\"abc\" d", " Syntax error. ", "\"x\"", false},
      {"text too long", [] { return text_cell(3, "x"); }, "\"abcd\"", " Text value longer than allowed width. ",
       "\"x\"", false},
      {"text of the whole capacity", [] { return text_cell(3, "x"); }, "\"abc\"", "<nil>", "\"abc\"", true},
      {"text no capacity", [] { return text_cell(0); }, "\"a\"", StrPC::kTooLong, "?", false},
      {"text same value", [] { return text_cell(8, "abc"); }, "'abc'", "<nil>", "\"abc\"", false},
      // selection cells: labels compared loosely, keys play no part
      {"sel not valid", [] { return camera_modes(); }, nullptr, "<nil>", "?", false},
      {"sel label", [] { return camera_modes(); }, "640 x 480", "<nil>", "640 x 480", true},
      {"sel loose label", [] { return camera_modes(4); }, "binned 2 2 :", "<nil>", "Binned 2/2", true},
      {"sel colon in label", [] { return camera_modes(4); }, "FULLFRAME", "<nil>", "Full:Frame", true},
      {"sel question mark", [] { return camera_modes(7); }, "?", "<nil>", "Binned 2/2", false},
      {"sel unknown", [] { return camera_modes(7); }, "9", SelPC::kUnrecognized, "Binned 2/2", false},
      {"sel no entries", [] { return rt::make<SelPC>(); }, "anything", "<nil>", "?", false},
      {"sel current entry", [] { return camera_modes(9); }, "full frame", "<nil>", "Full:Frame", false},
      // boolean cells: six words, Yes and No written back
      {"bool not valid", [] { return bool_cell(); }, nullptr, "<nil>", "?", false},
      {"bool on", [] { return bool_cell(); }, "on", "<nil>", "Yes", true},
      {"bool true with blanks", [] { return bool_cell(0); }, " t/r:ue ", "<nil>", "Yes", true},
      {"bool no", [] { return bool_cell(1); }, "NO", "<nil>", "No", true},
      {"bool false", [] { return bool_cell(1); }, "False", "<nil>", "No", true},
      {"bool off", [] { return bool_cell(); }, "Off:", "<nil>", "No", true},
      {"bool yes unchanged", [] { return bool_cell(1); }, "yes", "<nil>", "Yes", false},
      {"bool digit", [] { return bool_cell(1); }, "0", SelPC::kUnrecognized, "Yes", false},
      {"bool other word", [] { return bool_cell(0); }, "maybe", SelPC::kUnrecognized, "No", false},
      // surface cells, all four modes enabled, Normal current unless said
      {"surf not valid", [] { return SurfPC::newCell(nullptr); }, nullptr, "<nil>", "?", false},
      {"surf mode only", [] { return surf_cell(0xF0, 1); }, nullptr, "<nil>", "None", false},
      {"surf names", [] { return surf_cell(0xF0, 1, 0); }, "pst tlt", "<nil>", "PST TLT", true},
      {"surf zernike", [] { return surf_cell(0xF0, 1, 0); }, "PST CMA", "<nil>", "PST CMA", true},
      {"surf cylinder", [] { return surf_cell(0xF0, 1, 0); }, "PWX", "<nil>", "PWX", true},
      {"surf not cumulative", [] { return surf_cell(0xF0, 1, 0); }, "TLT", "<nil>", "TLT", true},
      {"surf number", [] { return surf_cell(0xF0, 1, 0); }, "3 junk", "<nil>", "PST TLT", true},
      {"surf hex", [] { return surf_cell(0xF0, 1, 0); }, "0x1", "<nil>", "PST", true},
      {"surf none", [] { return surf_cell(0xF0, 1, 1); }, "none PST", "<nil>", "None", true},
      {"surf empty", [] { return surf_cell(0xF0, 1, 1); }, "", "<nil>", "None", true},
      {"surf order of names", [] { return surf_cell(0xF0, 2, 0); }, "sa3 ast pst", "<nil>", "PST AST SA3", true},
      {"surf sphere", [] { return surf_cell(0xF0, 1, 0); }, "FRS", "<nil>", "FRS", true},
      {"surf unknown word", [] { return surf_cell(0xF0, 1, 1); }, "PST junk", " Unrecognized surface type 'JUNK'. ",
       "PST", false},
      {"surf in no mode", [] { return surf_cell(0xF0, 1, 1); }, "VRS", " Invalid combination of surface types. ",
       "PST", false},
      {"surf mode not enabled", [] { return surf_cell(0x50, 1, 1); }, "PST CMA",
       " Invalid combination of surface types. ", "PST", false},
      {"surf enabled cylinder", [] { return surf_cell(0x50, 1, 1); }, "PST TLT PWX", "<nil>", "PST TLT PWX", true},
      {"surf same value", [] { return surf_cell(0xF0, 1, 3); }, "TLT PST", "<nil>", "PST TLT", false},
      // time cells: a number at the start (strtod's forms), whatever follows ignored
      {"time seconds", [] { return time_cell(5); }, " 12.5 s", "<nil>", "12.5", true},
      {"time exponent", [] { return time_cell(5); }, "3e2x", "<nil>", "300", true},
      {"time six digits written", [] { return time_cell(5); }, "1234567890", "<nil>", "1.23457e+09", true},
      {"time no number", [] { return time_cell(5); }, "abc", " Syntax error. ", "5", false},
      {"time blanks only", [] { return time_cell(5); }, "   ", " Syntax error. ", "5", false},
  };
  for (const TextCase& c : cases) {
    ParamCell* cell = c.make();
    HeardAspects heard;
    // Added after make() has run, so the news of setting up the starting value is not counted as
    // news of the text.
    cell->addDependent(&heard);
    if (c.text) {
      EXPECT_EQ(take_string(cell->valueDescr(c.text)), c.answer) << c.name;
    }
    EXPECT_EQ(take_string(cell->valueDescr()), c.after) << c.name;
    // Checks that something was heard or nothing was, not which aspect or how often.
    EXPECT_EQ(!heard.heard.empty(), c.notifies) << c.name;
    // The listener lives on the stack of this pass of the loop, so it is taken off before it goes
    // out of scope and before the cell is freed.
    cell->removeDependent(&heard);
    cell->free();
  }
}

// The text picks the mode. "PST CMA" is 1 + 0x10 = 0x11 and moves Normal (1) to mode 2. "TLT"
// alone also leaves Normal, which wants the types below it as well. "PST TLT" fits mode 3, so a
// cell in mode 3 stays there, while "PST" in mode 4 falls back to mode 1. With 0x50 enabled, "PST
// TLT PWX" is 1 + 2 + 0x40 = 0x43 in mode 3.
TEST(ValueTexts, TheSurfaceModeFollowsTheTextAndStaysForNoRemoval) {
  struct Case {
    int32_t enabled, mode;
    const char* text;
    int32_t modeAfter, key;
  } cases[] = {
      {0xF0, 1, "PST CMA", 2, 0x11}, {0xF0, 1, "TLT", 2, 0x2},    {0xF0, 1, "PWX", 3, 0x40},
      {0xF0, 1, "FRS", 4, 0x200},    {0xF0, 3, "PST TLT", 3, 0x3}, {0xF0, 4, "PST", 1, 0x1},
      {0x50, 1, "PST TLT PWX", 3, 0x43}, {0xF0, 2, "none", 2, 0},
  };
  for (const Case& c : cases) {
    // Made without a key, so the key checked below comes from the text alone.
    SurfPC* cell = surf_cell(c.enabled, c.mode);
    EXPECT_EQ(take_string(cell->valueDescr(c.text)), "<nil>") << c.text;
    EXPECT_EQ(cell->currentMode(), c.modeAfter) << c.text;
    EXPECT_EQ(cell->selectionKey(), c.key) << c.text;
    cell->free();
  }
}

// Here press is the whole new key, not the one bit that was touched; the cell finds the changed
// bit by comparing it with the key it holds. In Normal, 0x1 to 0x9 turns AST on and fills up to
// 0xF, while 0xF to 0xD turns TLT off and drops PWR and AST too, leaving 0x1. In mode 4, FRS and
// VRS exclude each other: pressing 0x600 over 0x200 keeps the newcomer 0x400.
TEST(SurfPC, KeysFollowTheRuleOfTheCurrentMode) {
  struct Case {
    const char* name;
    int32_t mode, from, press, expect;
    bool readOnly;
  } cases[] = {
      {"normal on fills below", 1, 0x1, 0x1 | 0x8, 0xF, false},
      {"normal off clears above", 1, 0xF, 0xF & ~0x2, 0x1, false},
      {"normal cut to its types", 1, 0x1, 0x1 | 0x2 | 0x40, 0x3, false},
      {"sphere frs wins from none", 4, 0, 0x200 | 0x400, 0x200, false},
      {"sphere vrs from frs", 4, 0x200, 0x200 | 0x400, 0x400, false},
      {"zernike as given", 2, 0, 0x2 | 0x20, 0x22, false},
      {"cylinder as given", 3, 0, 0x100, 0x100, false},
      {"read-only as given", 1, 0x1, 0x8, 0x8, true},
  };
  for (const Case& c : cases) {
    SurfPC* cell = surf_cell(0xF0, c.mode, c.from);
    // Set after the starting key, so that key still passes through the rule of an editable cell.
    // The next key is then stored unadjusted: 0x8 stays 0x8 instead of filling up to 0xF.
    cell->readOnly(c.readOnly);
    cell->selectionKey(c.press);
    EXPECT_EQ(cell->selectionKey(), c.expect) << c.name;
    cell->free();
  }
  // 0x11 is PST with CMA, a combination for mode 2, so a kept key and a cleared one are easy to
  // tell apart.
  SurfPC* cell = surf_cell(0xF0, 2, 0x11);
  HeardAspects heard;
  cell->addDependent(&heard);
  cell->currentMode(2);
  EXPECT_EQ(cell->selectionKey(), 0x11) << "the current mode keeps the key";
  EXPECT_TRUE(heard.heard.empty());
  cell->currentMode(3);
  EXPECT_EQ(cell->selectionKey(), 0) << "another mode clears it";
  // Clearing the key and changing the mode are told together as one piece of news, not two.
  EXPECT_EQ(heard.heard.size(), 1u);
  EXPECT_EQ(cell->maxValueDescrLen(), 23);
  cell->removeDependent(&heard);
  cell->free();
}

// The revert point: the first value set (by key or by text), the enabled modes as they are set, and
// a copy from a saved cell, which also brings its mode but keeps the modes this owner enables.
TEST(SurfPC, RevertGoesToTheFirstValueOrTheCopyAndTellsOnlyAChange) {
  SurfPC* keyed = SurfPC::newCell(nullptr);
  keyed->enabledModes(0xF0);
  // The first key on a cell that is not valid yet becomes the revert point; the 0x1 that follows
  // changes the value but not that point.
  keyed->selectionKey(0x3);
  keyed->selectionKey(0x1);
  HeardAspects heard;
  keyed->addDependent(&heard);
  keyed->revert();
  EXPECT_EQ(keyed->selectionKey(), 0x3);
  // The upper bits 0xF0 are the enabled modes, the low bits 1 the current mode. Reverting to the
  // 0x10 a new cell starts with would have given 0x11.
  EXPECT_EQ(keyed->controlBits(), 0xF1) << "the enabled modes set are part of the revert point";
  // The cell is already at its revert point, so the list checked next must still hold just the one
  // entry of the first revert.
  keyed->revert();
  EXPECT_EQ(heard.heard, (std::vector<std::string>{"changed"})) << "a revert that changes nothing tells nothing";
  // The same listener is attached to another cell further down, so it has to leave this one first.
  keyed->removeDependent(&heard);

  SurfPC* texted = SurfPC::newCell(nullptr);
  texted->enabledModes(0xF0);
  // A text given to a cell without a value sets the revert point just as a key does: PST 1, TLT 2
  // and PWR 4 make 0x7, and the later 0x1 does not replace it.
  EXPECT_EQ(take_string(texted->valueDescr("pst tlt pwr")), "<nil>");
  texted->selectionKey(0x1);
  texted->revert();
  EXPECT_EQ(take_string(texted->valueDescr()), "PST TLT PWR");

  SurfPC* saved = surf_cell(0xF0, 3, 0x40);
  // Enables modes 1 and 3 only, where the saved cell enables four, so the copy shows whose enabled
  // modes survive.
  SurfPC* live = surf_cell(0x50, 1, 0x1);
  live->addDependent(&heard);
  // Drops the "changed" left over from the first cell, so an empty list below speaks for the copy
  // alone.
  heard.heard.clear();
  live->copyContentsFrom(saved);
  EXPECT_TRUE(heard.heard.empty()) << "a copy tells nothing";
  // 0x50 from the live cell together with mode 3 from the saved one. Had the copy taken over the
  // upper bits as well, this would read 0xF3.
  EXPECT_EQ(live->controlBits(), 0x53) << "the saved mode, this owner's enabled modes";
  EXPECT_EQ(live->selectionKey(), 0x40);
  // Leaving mode 3 also clears the key, so the revert has to bring back both the mode and 0x40 to
  // pass.
  live->currentMode(1);
  live->revert();
  EXPECT_EQ(live->currentMode(), 3);
  EXPECT_EQ(live->selectionKey(), 0x40);
  live->removeDependent(&heard);
  for (SurfPC* c : {keyed, texted, saved, live}) c->free();
}

// A new surface cell and a new surface selection: the label, the ident, Normal enabled and
// current, no removal and no value yet; the button bank edits, a read-only cell is a text; the
// selection's five entries; saving makes the value the revert point.
TEST(SurfPC, NewCellsTheirItemsAndTheSavedRevertPoint) {
  SurfPC* c = SurfPC::newCell(nullptr);
  EXPECT_STREQ(c->labelSTR(), "Remove:");
  EXPECT_STREQ(c->identSTR(), "P_REM_SURF_TYPE");
  // 0x10 enables Normal and the low 1 makes it the current mode.
  EXPECT_EQ(c->controlBits(), 0x11);
  EXPECT_EQ(c->selectionKey(), 0);
  // Key 0 is also the valid choice "None", so the key alone cannot tell whether a value was ever
  // set; dataValid does.
  EXPECT_FALSE(c->dataValid());
  // The class of the cell's item follows the read-only flag at the time of asking, so switching
  // the flag back and forth switches the answer.
  EXPECT_STREQ(c->configClass()->name(), "SurfCtlCfg");
  c->readOnly(1);
  EXPECT_STREQ(c->configClass()->name(), "SurfVwCfg");
  c->readOnly(0);
  c->enabledModes(0xF0);
  c->selectionKey(0x1);
  // The revert point is still 0x1, the first key. Reverting to 0x7 at the end is thus proof that
  // archiving moved it.
  c->selectionKey(0x7);
  rt::AsciiFiler filer;
  (void)filer.archiveText(c);
  c->selectionKey(0x3);
  c->revert();
  EXPECT_EQ(c->selectionKey(), 0x7) << "the saved key";
  c->free();

  // Made by sending "new" to the class through the runtime, and cast back because the answer is a
  // plain object.
  auto* s = static_cast<SelPC*>(SurfSelPC::staticClass()->perform(rt::sel<"new">).obj());
  EXPECT_STREQ(s->labelSTR(), "Remove:");
  EXPECT_STREQ(s->identSTR(), "P_REM_SURF_TYPE");
  std::vector<std::pair<int32_t, std::string>> entries;
  for (int i = 0; i < s->size(); ++i) entries.emplace_back(s->keyAt(i), s->labelAt(i));
  // The keys add up the surface types from the bottom: 1, then 1 + 2 = 3, 3 + 4 = 7 and 7 + 8 =
  // 15, matching the cumulative rule of Normal mode.
  EXPECT_EQ(entries, (std::vector<std::pair<int32_t, std::string>>{
                         {0, "None"}, {1, "Piston"}, {3, "Plane"}, {7, "Sphere"}, {15, "Cylinder"}}));
  s->free();
}

// The range is 1 to 4, and a value outside goes to the nearer end: 0 reads back as 1, while 5, 9
// and 15 read back as 4.
TEST(SurfPC, AModeOutOfRangeInAFileIsBroughtIntoRange) {
  for (int32_t mode : {0, 5, 9, 15}) {
    SurfPC* cell = surf_cell(0xF0, 2, 0x11);
    cell->currentMode(mode);
    rt::AsciiFiler filer;
    const std::string text = filer.archiveText(cell);
    rt::AsciiFiler reader;
    auto* read = static_cast<SurfPC*>(reader.readBytes(text));
    ASSERT_NE(read, nullptr) << reader.loadError();
    EXPECT_EQ(read->currentMode(), mode == 0 ? 1 : 4) << mode;
    // The mode shares one word with the enabled modes, so bringing it into range must not disturb
    // the bits from 0x10 up.
    EXPECT_EQ(read->enabledModes(), 0xF0) << mode;
    SurfPC* live = surf_cell(0xF0, 1, 0);
    // A copy carries the mode of its source, so a bad one would otherwise spread from the file
    // into the cell in use.
    live->copyContentsFrom(read);
    EXPECT_GE(live->currentMode(), 1);
    EXPECT_LE(live->currentMode(), 4);
    live->free();
    read->free();
    cell->free();
  }
}

// A saved application carries the chosen key; the instrument may have refilled the entries since.
TEST(SelPC, ACopyFromAFileTakesTheKeyAndFallsBackToTheIndex) {
  SelPC* saved = camera_modes(7);  // index 1
  rt::AsciiFiler filer;
  const std::string text = filer.archiveText(saved);
  rt::AsciiFiler reader;
  auto* stored = static_cast<SelPC*>(reader.readBytes(text));
  ASSERT_NE(stored, nullptr) << reader.loadError();
  // What the stored cell carries is the key 7 and the index 1, and the copies below have to work
  // from these two alone.
  EXPECT_EQ(stored->size(), 0) << "entries are the creator's, not the file's";

  // Key 7 is now at index 2 and index 1 holds key 4, so the two ways of finding the choice give
  // different answers.
  SelPC* refilled = SelPC::withEntries("P_MODE", "Camera Mode:", {{2, "320 x 240"}, {4, "640 x 480"}, {7, "Binned"}});
  refilled->copyContentsFrom(stored);
  EXPECT_EQ(refilled->selectionKey(), 7) << "by key, though the key moved to index 2";
  // None of these keys is 7, so index 1 decides and the choice becomes key 11.
  SelPC* rekeyed = SelPC::withEntries("P_MODE", "Camera Mode:", {{10, "a"}, {11, "b"}, {12, "c"}});
  rekeyed->copyContentsFrom(stored);
  EXPECT_EQ(rekeyed->selectionIndex(), 1) << "by index when no entry has the key";
  // With one entry, index 1 is out of range and there is nothing left to fall back to.
  SelPC* short_ = SelPC::withEntries("P_MODE", "Camera Mode:", {{10, "a"}});
  short_->copyContentsFrom(stored);
  EXPECT_FALSE(short_->dataValid()) << "an index beyond the entries is dropped";
  SelPC* unset = camera_modes();
  refilled->copyContentsFrom(unset);
  EXPECT_EQ(refilled->selectionKey(), 7) << "a cell without choice carries nothing";

  // Removing an entry before the chosen one keeps the choice; removing the chosen one steps back.
  refilled->removeKey(2);
  // The chosen entry slides from index 2 to index 1 when key 2 goes, so the stored index has to be
  // moved along to stay on key 7.
  EXPECT_EQ(refilled->selectionKey(), 7);
  refilled->removeKey(7);
  EXPECT_EQ(refilled->selectionKey(), 4);
  refilled->removeKey(4);
  // Emptied by removals, the cell stays valid but points at index -1, and its text is empty rather
  // than the "?" of a cell without a value. Code that reads the entry must check the index as well
  // as dataValid.
  EXPECT_TRUE(refilled->dataValid());
  EXPECT_EQ(refilled->selectionIndex(), -1);
  EXPECT_EQ(take_string(refilled->valueDescr()), "");
  for (SelPC* c : {saved, stored, refilled, rekeyed, short_, unset}) c->free();
}

TEST(SelPC, SteppingWrapsAndRevertGoesBackToTheValueLastSaved) {
  SelPC* c = camera_modes();
  c->nextSelection();
  EXPECT_EQ(c->selectionKey(), 4) << "no choice steps to the first";
  c->prevSelection();
  EXPECT_EQ(c->selectionKey(), 9) << "the first steps back to the last";
  c->nextSelection();
  EXPECT_EQ(c->selectionKey(), 4) << "the last wraps to the first";
  // The label is matched loosely, here without regard to case, as it is for a value text.
  c->selectionSTR("binned 2/2");
  EXPECT_EQ(c->selectionKey(), 7);
  // With three entries the last index is 2, so 3 and -1 are the first values outside at either
  // end.
  c->selectionIndex(3);
  c->selectionIndex(-1);
  EXPECT_EQ(c->selectionKey(), 7) << "indices out of range are ignored";
  rt::AsciiFiler filer;
  filer.archiveText(c);  // saving makes the choice the revert point
  c->selectionKey(9);
  c->revert();
  EXPECT_EQ(c->selectionKey(), 7);
  // With this flag set, revert leaves the value alone; without it the 9 chosen next would go back
  // to 7.
  c->dataInvalidWhenFiledIn(1);
  c->selectionKey(9);
  c->revert();
  EXPECT_EQ(c->selectionKey(), 9) << "a cell not taken from files keeps its value";
  c->clear();
  EXPECT_FALSE(c->dataValid());
  EXPECT_EQ(c->size(), 0);
  c->free();
}

// What each operation tells the dependents, and the edges of the entry list: a key added twice
// keeps its first label, the longest label sets the width and removing it does not narrow it, the
// last entry is the last index answered, and a choice made by stepping is no revert point.
TEST(SelPC, EachOperationNotifiesItsAspectAndKeepsTheEntryEdges) {
  SelPC* c = rt::make<SelPC>();
  HeardAspects heard;
  c->addDependent(&heard);
  EXPECT_EQ(c->selectionIndex(), -1);
  EXPECT_EQ(c->selectionKey(), -1);
  EXPECT_EQ(take_string(c->valueDescr()), "?");
  // The call answers the cell even when the key is already there, so it can be chained. The third
  // call adds nothing: two pieces of news, two entries, and a width of 7 from "abcdefg" rather
  // than the length of the refused label.
  c->addKeyLabelSTR(5, "abc")->addKeyLabelSTR(6, "abcdefg")->addKeyLabelSTR(5, "longer than any");
  EXPECT_EQ(heard.heard, (std::vector<std::string>{"addKey:labelSTR:", "addKey:labelSTR:"}));
  EXPECT_EQ(c->nSelections(), 2);
  EXPECT_EQ(c->maxLen(), 7);
  EXPECT_FALSE(c->dataValid()) << "adding entries makes no choice";
  c->addKeyLabelSTR(7, "z");
  heard.heard.clear();

  c->nextSelection();  // to index 0, not a revert point
  EXPECT_EQ(heard.heard, (std::vector<std::string>{"changed"}));
  // The cell became valid by stepping, so this counts as a later choice and sets no revert point
  // either. The revert below then has nothing to go back to and leaves key 7 in place.
  c->selectionIndex(2);
  EXPECT_EQ(c->selectionKey(), 7) << "the last entry is in range";
  c->revert();
  EXPECT_EQ(c->selectionKey(), 7) << "a choice made by stepping sets no revert point";
  heard.heard.clear();
  // The same entry is chosen by index, by key and by label; the three ways share the rule that no
  // change means no news.
  c->selectionIndex(2);
  c->selectionKey(7);
  c->selectionSTR("Z");
  EXPECT_TRUE(heard.heard.empty()) << "choosing the current entry of a valid cell";
  // Makes the cell not valid again, so the next choice is a first choice once more. Any news of
  // the reset itself is cleared before the check.
  c->reset();
  heard.heard.clear();
  c->selectionIndex(2);
  EXPECT_EQ(heard.heard, (std::vector<std::string>{"changed"})) << "the same index on a cell not valid";
  c->selectionIndex(0);
  c->revert();
  EXPECT_EQ(c->selectionIndex(), 2) << "the first choice of a cell not valid is its revert point";

  EXPECT_STREQ(c->iSelectionSTR(2), "z");
  // Index 3 is one past the last entry. Out of range at either end answers an empty text, not
  // null, so the result can be used as a string directly.
  EXPECT_STREQ(c->iSelectionSTR(3), "");
  EXPECT_STREQ(c->iSelectionSTR(-1), "");
  heard.heard.clear();
  c->removeKey(8);
  EXPECT_TRUE(heard.heard.empty()) << "an absent key";
  c->removeKey(6);
  EXPECT_EQ(heard.heard, (std::vector<std::string>{"removeKey:"}));
  EXPECT_EQ(c->maxLen(), 7) << "removing the longest label keeps the width";
  c->clear();
  EXPECT_EQ(heard.heard, (std::vector<std::string>{"removeKey:", "clear"}));
  // clear starts the width afresh at 0, whereas removeKey leaves it where the longest label had
  // put it.
  EXPECT_EQ(c->maxLen(), 0);
  EXPECT_EQ(c->selectionIndex(), -1);
  c->removeDependent(&heard);
  c->free();
}

TEST(SelPC, WithoutDropDownMenusEveryCellSteps) {
  SelPC* c = camera_modes();
  EXPECT_EQ(c->dropDownMenu(), 1);
  // This is a setting of the whole process and overrides the cell's own flag, even when that is
  // set again below. It is put back before the test ends, or later tests would run without menus.
  startupSettings.dropDownMenus = 0;
  EXPECT_EQ(c->dropDownMenu(), 0);
  c->dropDownMenu(1);
  EXPECT_EQ(c->dropDownMenu(), 0);
  startupSettings.dropDownMenus = 1;
  c->free();
}

TEST(StrPC, CapacityRevertAndCopies) {
  StrPC* c = StrPC::newCapacity(nullptr, 5);
  EXPECT_EQ(c->defaultWidth(), 80);
  // The setter answers null for a refused text. stringOrMessage refuses the same text but answers
  // the message to show instead.
  EXPECT_EQ(c->string("toolong"), nullptr);
  EXPECT_FALSE(c->dataValid()) << "a refused text leaves the cell as it was";
  EXPECT_EQ(take_string(c->stringOrMessage("toolong")), StrPC::kTooLong);
  // The refused text did not count as the first value, so "first" becomes the revert point.
  c->string("first");
  c->string("2nd");
  c->revert();
  EXPECT_STREQ(c->string(), "first") << "the first text is the revert point";
  c->string("saved");
  rt::AsciiFiler filer;
  filer.archiveText(c);
  c->string("later");
  c->revert();
  EXPECT_STREQ(c->string(), "saved") << "saving moves the revert point";
  c->maxLen(3);
  EXPECT_STREQ(c->string(), "sav") << "a smaller capacity cuts the text";

  // The copy has its own text and takes the capacity along: changing it to "new" leaves the
  // original at "sav".
  auto* d = static_cast<StrPC*>(c->copy());
  d->string("new");
  EXPECT_STREQ(c->string(), "sav");
  EXPECT_EQ(d->maxLen(), 3);
  // "new" has three characters and the capacity is two. The copy is refused whole, not cut as a
  // lowered maxLen would cut it.
  StrPC* narrow = StrPC::newCapacity(nullptr, 2);
  narrow->copyContentsFrom(d);
  EXPECT_FALSE(narrow->dataValid()) << "a copied text beyond the capacity is refused too";
  for (StrPC* x : {c, d, narrow}) x->free();
}

// A wide value is measured in its characters and compared and cut whole.
TEST(StrPC, AWideValueCountsComparesAndIsCutInCharacters) {
  // Builds the mark 0xFFFE, the characters at two bytes apiece and a two-byte zero: "abc" takes 2
  // + 6 + 2 = 10 bytes. Plain letters have a zero byte in their pair, so ordinary C string
  // functions would stop inside the first character.
  auto wide = [](std::u16string chars) {
    chars.insert(chars.begin(), char16_t(0xFFFE));
    return std::string(reinterpret_cast<const char*>(chars.data()), 2 * chars.size()) + std::string(2, '\0');
  };
  // Starts after the mark and moves two bytes at a time until both bytes of a pair are zero, so
  // the zero half of a letter is not taken for the end. The cell must hold a wide value, since the
  // scan relies on that two-byte end.
  auto held = [](StrPC* c) {
    const char* t = c->string();
    size_t n = 2;
    while (t[n] || t[n + 1]) n += 2;
    return std::string(t, n) + std::string(2, '\0');
  };
  StrPC* c = StrPC::newCapacity(nullptr, 3);
  HeardAspects heard;
  c->addDependent(&heard);
  EXPECT_NE(c->string(wide(u"abc").c_str()), nullptr) << "three characters fit three";
  EXPECT_EQ(held(c), wide(u"abc"));
  EXPECT_EQ(c->string(wide(u"abcd").c_str()), nullptr) << "four do not";
  heard.heard.clear();
  c->string(wide(u"abc").c_str());
  EXPECT_TRUE(heard.heard.empty()) << "the same value is no change";
  c->string(wide(u"abd").c_str());
  EXPECT_EQ(held(c), wide(u"abd")) << "a value differing after its first zero byte is another value";
  EXPECT_EQ(heard.heard, std::vector<std::string>{"changed"});
  c->maxLen(2);
  EXPECT_EQ(held(c), wide(u"ab")) << "cut to two characters after the mark";
  c->removeDependent(&heard);
  c->free();
}

// What the log is told while a test runs.
std::string g_logged;
// Has the signature of tb_printf, so it can take its place. A line is cut to 511 characters in the
// buffer, while the answer is the full length, as vsnprintf gives it.
int log_into(const char* fmt, ...) {
  char line[512];
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  g_logged += line;
  return n;
}

// A numbered name keeps its digit count, so 999 wraps to 000 and is logged. A serial number counts
// the digits at its end, drops leading zeros and trailing blanks and may grow: "SN0099" becomes
// "SN100" and "A9" becomes "A10". In "SN12a" the digits are not at the end, so nothing changes.
TEST(NameCells, NumberedAndSerialIncrements) {
  struct Case {
    bool serial;
    const char* before;
    const char* after;
    bool logged;  // a wrap, or a grown text refused
  } cases[] = {
      {false, "data007.dat", "data008.dat", false}, {false, "data7.dat", "data8.dat", false},
      {false, "data9.dat", "data0.dat", true},      {false, "data999.dat", "data000.dat", true},
      {false, "data099", "data100", false},         {false, "run12a", "run13a", false},
      {false, "nodigits.dat", "nodigits.dat", false}, {false, "", "", false},
      {false, "a1234567890123456789.x", "a1234567890123456790.x", false},
      {true, "SN0099", "SN100", false},             {true, "A9", "A10", false},
      {true, "SN12  ", "SN13", false},              {true, "0099", "100", false},
      {true, "SN12a", "SN12a", false},              {true, "   ", "   ", false},
      {true, "LOT999999", "LOT999999", true},  // LOT1000000 is longer than the 9 allowed
      // At most 15 digits count: of a 1 and sixteen 9s, the last fifteen.
      {false, "a19999999999999999.x", "a19000000000000000.x", true},
      {true, "SN19999999999999999", "SN191000000000000000", false},
  };
  // tb_printf is a global function pointer. It is kept here and restored after the loop, so later
  // tests log as before.
  tb_printf_fn saved = tb_printf;
  tb_printf = log_into;
  for (const Case& c : cases) {
    // The class passed in decides which kind of name cell is made. 22 is exactly the length of the
    // longest name in the table, "a1234567890123456789.x".
    StrPC* cell = StrPC::newCapacity(c.serial ? SerNumPC::staticClass() : FName1PC::staticClass(), 22);
    // LOT999999 fills nine characters, so the tenth that LOT1000000 needs is refused and the old
    // text stays.
    if (!std::strcmp(c.before, "LOT999999")) cell->maxLen(9);
    cell->string(c.before);
    g_logged.clear();
    // Sent by selector, so the cell's own class decides which increment runs although the pointer
    // is a plain StrPC.
    cell->perform(rt::sel<"increment">);
    EXPECT_STREQ(cell->string(), c.after) << c.before;
    EXPECT_EQ(!g_logged.empty(), c.logged) << c.before << ": " << g_logged;
    cell->free();
  }
  tb_printf = saved;
}

// Backslashes become slashes, runs of them shrink to one and a trailing one is dropped, except
// that the root stays "/". An empty name becomes ".", the current directory. The two leading
// backslashes of a host name shrink as well, giving "/host/share".
TEST(NameCells, DirectoryStringsInSlashTerms) {
  const std::pair<const char*, const char*> cases[] = {
      {"/data//maps///", "/data/maps"}, {"", "."},         {"/", "/"},           {"//", "/"},
      {"maps/", "maps"},                {"maps", "maps"},  {"\\\\host\\share\\", "/host/share"},
      {"C:\\old\\\\dir", "C:/old/dir"}, {"./x/", "./x"},
  };
  for (const auto& [value, want] : cases) {
    auto* cell = static_cast<DirNamePC*>(StrPC::newCapacity(DirNamePC::staticClass(), 80));
    cell->string(value);
    // The result is a new string object that the caller owns and frees, separate from the cell.
    rt::CharString* got = cell->formattedDirString();
    EXPECT_STREQ(got->str(), want) << value;
    got->free();
    cell->free();
  }
}

TEST(BoolPC, RevertGoesToTheStateLastSavedOrCopied) {
  // State 1 is the first state set and so the first revert point, which the change to 0 does not
  // move.
  BoolPC* c = bool_cell(1);
  c->state(0);
  c->revert();
  EXPECT_EQ(c->state(), 1);
  BoolPC* other = bool_cell(0);
  c->copyContentsFrom(other);
  c->state(1);
  c->revert();
  EXPECT_EQ(c->state(), 0) << "the copied state is the revert point";
  c->state(1);
  rt::AsciiFiler filer;
  filer.archiveText(c);  // saving makes the state the revert point
  c->state(0);
  c->revert();
  EXPECT_EQ(c->state(), 1);
  auto* pf = rt::make<PassFailPC>();
  EXPECT_EQ(pf->valueDescr(), nullptr) << "a verdict has no text";
  // Giving a text is not taken as a state either: the cell is still not valid afterwards.
  EXPECT_EQ(pf->valueDescr("Yes"), nullptr);
  EXPECT_FALSE(pf->dataValid());
  for (BoolPC* x : {c, other, static_cast<BoolPC*>(pf)}) x->free();
}

// The saved record ends with the state, the revert state and the detached flag, read off the
// text's own line; files written with the state alone still load, with the other two at 0.
TEST(BoolPC, TheRecordHoldsStateRevertStateAndDetachedAndTheStateAloneStillLoads) {
  // Finds the line holding "#" and the class name and splits it at blanks. The blank after the
  // name keeps a longer class name that starts the same way from matching.
  const auto record_of = [](const std::string& text, const char* cls) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
      if (line.find(std::string("#") + cls + " ") != std::string::npos) break;
    std::istringstream words(line);
    std::vector<std::string> all;
    for (std::string w; words >> w;) all.push_back(w);
    return all;
  };
  // Answers the last n words, or all of them when there are fewer, so a short record shows up as a
  // failed comparison and not as a step before the start of the vector.
  const auto last = [](const std::vector<std::string>& r, size_t n) {
    return std::vector<std::string>(r.end() - static_cast<std::ptrdiff_t>(std::min(n, r.size())), r.end());
  };
  BoolPC* c = bool_cell(1);
  // Sets the detached flag to 1, so the last of the three saved values differs from its default of
  // 0.
  c->disconnectFromTree();
  EXPECT_EQ(c->detached(), 1);
  rt::AsciiFiler filer;
  const std::string text = filer.archiveText(c);
  const std::vector<std::string> rec = record_of(text, "BoolPC");
  ASSERT_GE(rec.size(), 3u) << text;
  EXPECT_EQ(last(rec, 3), (std::vector<std::string>{"i1", "i1", "i1"})) << text;

  rt::AsciiFiler reader;
  auto* read = static_cast<BoolPC*>(reader.readBytes(text));
  ASSERT_NE(read, nullptr) << reader.loadError();
  EXPECT_EQ(read->state(), 1);
  EXPECT_EQ(read->revertState(), 1);
  EXPECT_EQ(read->detached(), 1);
  read->free();

  // The same record with the state alone, as the bundled application files hold it.
  const size_t at = text.find("#BoolPC ");
  const size_t end = text.find('\n', at);
  // Takes the record's line without its newline, so that the tail can be cut and the text on both
  // sides put back unchanged.
  std::string line = text.substr(at, end - at);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // Cuts the last two words with the blank before each: "i1 i1 i1" becomes "i1". The trailing
  // blanks have to be gone first, or a pass would remove a blank instead of a word.
  for (int k = 0; k < 2; ++k) line.erase(line.find_last_of(' '));
  const std::string old = text.substr(0, at) + line + " " + text.substr(end);
  rt::AsciiFiler oldReader;
  auto* old_cell = static_cast<BoolPC*>(oldReader.readBytes(old));
  ASSERT_NE(old_cell, nullptr) << oldReader.loadError() << "\n" << old;
  EXPECT_EQ(old_cell->state(), 1);
  // The flag was 1 in the cell that was saved, so 0 shows that it came from the default and not
  // from the shortened record.
  EXPECT_EQ(old_cell->detached(), 0);
  old_cell->free();

  // The pass/fail cell: state, revert state and a reserved 0.
  BoolPC* pf = rt::make<PassFailPC>();
  pf->state(1);
  rt::AsciiFiler pfFiler;
  // The first state set is also the revert state, which gives the two ones.
  EXPECT_EQ(last(record_of(pfFiler.archiveText(pf), "PassFailPC"), 3), (std::vector<std::string>{"i1", "i1", "i0"}));
  pf->free();
  c->free();
}

}  // namespace
}  // namespace param_cells_test
