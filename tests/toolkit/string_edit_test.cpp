// Text fields: keystroke scripts and their results for the plain, number, time and file-name
// editors; the limit messages; the time texts; pattern matching against fnmatch; mouse selection
// by character midpoints; a whole modal edit driven by the event queue (control keys never insert).
#include "toolkit/controls/string_edit.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/class_def.h"
#include "model/startup/startup_options.h"
#include "support/rt_errors.h"
#include "support/temp_dir.h"
#include "runtime/archive/ascii_filer.h"
#include "toolkit/controls/fname_edit.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/display/disp_text.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/time_edit.h"
#include "toolkit/graphics/font.h"
#include "toolkit/layer_fixture.h"

namespace string_edit_test {
namespace {

using namespace win;

// Means "no number" when it is given as a value and "no limit" when it is given as a bound.
// tenth->number(kInf) empties the field, and a case with lo and hi both kInf accepts 1e3, although
// 1000 lies below a literal lower bound of infinity.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Counts how often a field announces an assigned text. run() reads the count as Outcome::notes, so
// a cancelled edit must leave it at 0 and an accepted one must raise it to exactly 1, even if the
// text did not change.
class Listener : public rt::Object {
  TS_OBJECT(Listener)
 public:
  void updateBecause(rt::Object* sender, rt::Sel aspect) override {
    rt::Object::updateBecause(sender, aspect);
    // Other aspects still reach the base class but are not counted, so a field may announce more
    // than the assignment without upsetting the expected numbers.
    if (aspect == rt::sel<"assignSTR:">) ++assigned;
  }
  // run() zeroes this before each script. Tests that drive the editor by hand see the total since
  // SetUp, which is why a cancelled second edit there is checked by the count staying at 1.
  int assigned = 0;
};
TS_CLASS(Listener, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

// Kept at namespace scope because record_message is handed only the editor and the text, not the
// fixture. SetUp and run() clear it, so messages of one case do not leak into the next.
std::vector<std::string> g_messages;
// Takes the place of the message box, so that a refused entry is recorded and the script goes on
// without anybody answering. The text is copied into a string, so the list does not depend on how
// long the editor keeps its message.
void record_message(StringEdit*, const char* text) { g_messages.push_back(text); }

// The three arguments of processKeyCode: a character, a key code and the modifier bits. A key that
// yields no character has ch 0, and a plain character has code 0.
struct Key {
  int16_t ch;
  int32_t code;
  uint32_t mods;
};
Key C(char c) { return {int16_t(c), 0, 0}; }
// Backspace is recognised by its character 8 alone, Return and Escape carry the same number as
// character and code, and the cursor keys have only a code. Ctrl+C comes as character 3 with Ctrl
// held.
const Key kHome{0, 263, 0}, kEnd{0, 262, 0}, kLeft{0, 264, 0}, kRight{0, 266, 0}, kShiftLeft{0, 264, kModShift},
    kShiftRight{0, 266, kModShift}, kIns{0, 268, 0}, kDel{0, 269, 0}, kBack{8, 0, 0}, kRet{13, 13, 0},
    kEsc{27, 27, 0}, kCtrlC{3, 0, kModLeftControl}, kTab{9, 9, 0}, kUp{0, 265, 0}, kPgDn{0, 261, 0};
// Ctrl+letter arrives as the capital letter with Ctrl held, then as its control character.
std::vector<Key> ctrl(char letter) {
  // The letter must be a capital: 'A' gives 1 and 'M' gives 13. Since 13 is also the character of
  // Return, Ctrl+M accepts the edit, while the preceding capital with Ctrl held must not be
  // inserted.
  return {{int16_t(letter), 0, kModLeftControl}, {int16_t(letter - 'A' + 1), 0, kModLeftControl}};
}
// An empty string gives no keys at all, so typed("") followed by kRet is a lone Return on whatever
// the field already holds.
std::vector<Key> typed(const char* s) {
  std::vector<Key> k;
  for (; *s; ++s) k.push_back(C(*s));
  return k;
}
// Lets a script be written as a sum of pieces. Both sides must already be vectors, because a bare
// braced list cannot be an operand; hence the spelled-out std::vector<Key>{...} in the tables. The
// left side is taken by value and extended.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Holds two moments of one edit: buffer, cursor, selectionEnd and ended are read after the last
// key, the other fields after endEdit. A script left open therefore has ended false but escaped 1,
// because run() cancels it in between.
struct Outcome {
  std::string buffer;  // after the last key, before the edit ended
  // selectionEnd is the index of the last selected character, not one past it, and -1 means no
  // selection. A fresh edit of "abc" has cursor 0 and selectionEnd 2.
  int32_t cursor = -1, selectionEnd = -1;
  bool ended = false;
  std::string text;  // after the edit
  int notes = 0;
  int escaped = 0;
  std::vector<std::string> messages;
};

class StringEditTest : public layertest::LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    // Replaced before a test makes its first field, so that a refused entry never opens the real
    // box. The pointer is global, which is why TearDown has to put the default back.
    fieldMessageBox = &record_message;
    g_messages.clear();
    listener = rt::make<Listener>();
  }
  void TearDown() override {
    // The placed fields go before the listener, since each of them still has it as a dependent;
    // freeing the listener first would leave them pointing at a dead object.
    for (rt::Object* o : owned) o->free();
    listener->free();
    fieldMessageBox = &field_message_box;
    LayerFixture::TearDown();
  }
  template <class T>
  T* place(T* e, PT at = pt_make(20, 20)) {
    // From here on the fixture frees the field, so a test must not delete a placed field itself.
    // Layers made without place() are either pushed onto owned or deleted at the end of their
    // test.
    owned.push_back(e);
    e->attachTo(root);
    e->outsideOrigin(at);
    e->show();
    // One listener serves the fields placed in a test, so its count does not tell which of them
    // spoke. The tests read it after working on a single field.
    e->addDependent(listener);
    return e;
  }
  // Runs the script as the edit loop would: every key, then acceptance (with validation) or
  // cancellation; a script that leaves the edit open is cancelled with Escape at the end.
  Outcome run(StringEdit* e, const std::vector<Key>& keys) {
    Outcome o;
    listener->assigned = 0;
    g_messages.clear();
    e->beginEdit();
    for (const Key& k : keys) {
      e->processKeyCode(k.ch, k.code, k.mods);
      // While editing stays active the key was an ordinary one. Return and Escape both end the
      // active state, and only then is it decided below whether the edit was cancelled or has to
      // be validated.
      if (e->editingActive()) continue;
      if (e->wasEscaped()) break;
      // acceptEdit returns 0 for a refused entry and makes the edit active again, so the remaining
      // keys of the script go on in the same buffer, as they would for a user who has read the
      // message.
      if (e->acceptEdit()) break;
    }
    // After a cancel the buffer still holds the typed characters; this reloads it from the field's
    // text. The cursor is not moved: typing x over "abc" and pressing Escape gives buffer "abc"
    // with the cursor at 1.
    if (e->wasEscaped()) e->setUpBuffer();
    o.buffer = e->editBuffer();
    o.cursor = e->cursorPos();
    o.selectionEnd = e->selectionEnd();
    // Must be read before the closing Escape, which would make every script look ended. A refused
    // entry is recognised by ended being false here.
    o.ended = !e->editingActive();
    if (!o.ended) e->processKeyCode(27, 27, 0);
    if (e->wasEscaped()) e->setUpBuffer();
    // The text and the notes are only read after this call, because they describe the finished
    // edit and not the buffer.
    e->endEdit();
    o.text = e->str();
    o.notes = listener->assigned;
    o.escaped = e->wasEscaped();
    o.messages = g_messages;
    return o;
  }
  Listener* listener = nullptr;
  std::vector<rt::Object*> owned;
};

TEST_F(StringEditTest, KeystrokeScriptsOfThePlainField) {
  struct Case {
    const char* name;
    const char* start;
    // The most characters the field takes. With "abc" and max 3 a further d is dropped at the end,
    // both when inserting and when overwriting, while max 6 leaves room to grow.
    int max;
    std::vector<Key> keys;
    const char* buffer;
    int cursor, selectionEnd;
    const char* text;
    // The rows that do not accept expect the starting text, no note and escaped 1, because run()
    // closes an open script with Escape. Their buffer column is what shows the effect of the keys.
    int notes, escaped;
  } const cases[] = {
      {"typing replaces the selected text", "abc", 6, typed("x"), "x", 1, -1, "abc", 0, 1},
      {"Return accepts the typed text", "abc", 6, typed("xy") + std::vector<Key>{kRet}, "xy", 2, -1, "xy", 1, 0},
      {"Return unchanged still tells once", "abc", 6, {kRet}, "abc", 0, 2, "abc", 1, 0},
      {"Escape restores and tells nobody", "abc", 6, typed("x") + std::vector<Key>{kEsc}, "abc", 1, -1, "abc", 0, 1},
      {"Ctrl+C cancels", "abc", 6, typed("x") + std::vector<Key>{kCtrlC}, "abc", 1, -1, "abc", 0, 1},
      {"Ctrl+A inserts nothing", "abc", 6, std::vector<Key>{kEnd} + ctrl('A') + std::vector<Key>{kRet}, "abc", 3, -1,
       "abc", 1, 0},
      {"Ctrl+M accepts without inserting M", "abc", 6, std::vector<Key>{kEnd} + ctrl('M'), "abc", 3, -1, "abc", 1, 0},
      {"a full field drops the next character", "abc", 3, std::vector<Key>{kEnd} + typed("d"), "abc", 3, -1, "abc",
       0, 1},
      {"overwrite replaces one character", "abc", 6, std::vector<Key>{kHome, kIns} + typed("X"), "Xbc", 1, -1, "abc",
       0, 1},
      {"overwrite at the last cell drops it", "abc", 3, std::vector<Key>{kEnd, kIns} + typed("d"), "abc", 3, -1,
       "abc", 0, 1},
      {"Backspace at 0 and Delete at the end", "abc", 6, {kHome, kBack, kEnd, kDel}, "abc", 3, -1, "abc", 0, 1},
      {"Shift+Left goes to 0", "abc", 6, {kEnd, kShiftLeft}, "abc", 0, -1, "abc", 0, 1},
      {"Shift+Right goes to the end", "abc", 6, {kHome, kShiftRight}, "abc", 3, -1, "abc", 0, 1},
      {"Left with a selection stays at its start", "abc", 6, {kLeft}, "abc", 0, -1, "abc", 0, 1},
      {"Right with a selection goes after it", "abc", 6, {kRight}, "abc", 3, -1, "abc", 0, 1},
      {"Tab, Up, Page Down and high characters do nothing", "abc", 6, {kTab, kUp, kPgDn, {200, 0, 0}}, "abc", 0, 2,
       "abc", 0, 1},
      {"insert in the middle", "abc", 6, std::vector<Key>{kHome, kRight} + typed("Z"), "aZbc", 2, -1, "abc", 0, 1},
      {"Backspace removes the selection", "abc", 6, {kBack}, "", 0, -1, "abc", 0, 1},
      {"Delete at the cursor", "abc", 6, {kHome, kDel}, "bc", 0, -1, "abc", 0, 1},
      {"Backspace in the middle", "abc", 6, {kEnd, kLeft, kBack}, "ac", 1, -1, "abc", 0, 1},
      {"space and tilde are typed, 31 is not", "", 6, {C(' '), C('~'), {31, 0, 0}}, " ~", 2, -1, "", 0, 1},
      {"127 deletes as the Delete key", "abc", 6, {kHome, {127, 0, 0}}, "bc", 0, -1, "abc", 0, 1},
      {"Ctrl+J (10) accepts", "abc", 6, {kEnd, {10, 0, 0}}, "abc", 3, -1, "abc", 1, 0},
      {"Shift with Ctrl moves Left by one", "abc", 6, {kEnd, {0, 264, kModShift | kModLeftControl}}, "abc", 2, -1,
       "abc", 0, 1},
      {"Shift with Ctrl moves Right by one", "abc", 6, {kHome, {0, 266, kModShift | kModLeftControl}}, "abc", 1, -1,
       "abc", 0, 1},
  };
  for (const Case& c : cases) {
    // A new field for each row, so that text, insert or overwrite mode and selection left by one
    // script cannot affect the next.
    auto* e = StringEdit::strMaxValueSize(nullptr, c.start, c.max);
    place(e);
    const Outcome o = run(e, c.keys);
    EXPECT_EQ(o.buffer, c.buffer) << c.name;
    EXPECT_EQ(o.cursor, c.cursor) << c.name;
    EXPECT_EQ(o.selectionEnd, c.selectionEnd) << c.name;
    EXPECT_EQ(o.text, c.text) << c.name;
    EXPECT_EQ(o.notes, c.notes) << c.name;
    EXPECT_EQ(o.escaped, c.escaped) << c.name;
  }
}

TEST_F(StringEditTest, RefusedEntriesAreReportedAndEditingGoesOn) {
  auto* e = place(StringEdit::strMaxValueSize(nullptr, "", 8));
  // With 0 an entry is required, and blanks do not count as one: two spaces and Return are refused
  // below.
  e->setNoEntryOK(0);
  e->beginEdit();
  EXPECT_EQ(e->selectionEnd(), -1) << "an empty field selects nothing";
  for (Key k : typed("  ") + std::vector<Key>{kRet}) e->processKeyCode(k.ch, k.code, k.mods);
  EXPECT_EQ(e->acceptEdit(), 0);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], " An entry is required. ");
  EXPECT_EQ(e->editingActive(), 1);
  // The refusal leaves the typed blanks in the buffer. The q that follows is added to them, so the
  // accepted text is "  q"; leading blanks of a plain field are not trimmed.
  EXPECT_STREQ(e->editBuffer(), "  ");
  for (Key k : typed("q") + std::vector<Key>{kRet}) e->processKeyCode(k.ch, k.code, k.mods);
  EXPECT_EQ(e->acceptEdit(), 1);
  e->endEdit();
  EXPECT_STREQ(e->str(), "  q");
  // The refused Return announced nothing; this single note belongs to the accepted one.
  EXPECT_EQ(listener->assigned, 1);
}

TEST_F(StringEditTest, PasswordFieldsShowAsterisksAndWipeTheirBuffer) {
  auto* e = place(StringEdit::strMaxValueSize(nullptr, "", 10));
  e->setPasswordMode(1);
  const Outcome o = run(e, typed("secret") + std::vector<Key>{kRet});
  EXPECT_EQ(o.text, "secret");
  // One asterisk for each character, so the six letters of "secret" show as six. The length stays
  // visible, which is why the comparison field below must also hold six characters.
  EXPECT_EQ(e->shownText(), "******");
  EXPECT_STREQ(e->editBuffer(), "") << "the typed password stays in no buffer";
  // Nothing drawn of the field is the text itself: the field's pixels match those of a field
  // holding a different text of the same length.
  auto* other = place(StringEdit::strMaxValueSize(nullptr, "zzzzzz", 10), pt_make(20, 80));
  other->setPasswordMode(1);
  other->repaint();
  e->repaint();
  // Both fields have the same size limit and are repainted before the comparison, so any differing
  // pixel would have to come from the text. ASSERT stops at the first difference instead of
  // reporting each pixel.
  for (int x = 0; x < e->width(); ++x)
    for (int y = 0; y < e->height(); ++y)
      ASSERT_EQ(at(e->left() + x, e->top() + y), at(other->left() + x, other->top() + y)) << x << "," << y;
}

TEST_F(StringEditTest, MouseSelectsByCharacterMidpoints) {
  auto* e = place(StringEdit::strMaxValueSize(nullptr, "abcdef", 6));
  Font* f = e->font();
  // Pixel offset of the right edge of the first k letters. Position w(2) is thus the boundary
  // between b and c, and a press there sets the cursor to 2.
  auto w = [&](int k) { return f->widthOfNumChars("abcdef", k); };
  EXPECT_EQ(e->width(), f->widthOfM() * 6);
  // The press must be the current event when getSelection is called, so the queue is read up to it
  // first. The move and the release are already queued by then, and the selection runs to its end
  // without waiting. The closing Escape gives the next drag a fresh edit.
  auto drag = [&](int fromX, int toX) {
    e->beginEdit();
    screen.mouseMove(e->left() + fromX, e->top() + 2);
    screen.button(present::kButtonLeft, true);
    while (EventQ::readEvent() != kEvLeftButtonDown) {
    }
    screen.mouseMove(e->left() + toX, e->top() + 2);
    screen.button(present::kButtonLeft, false);
    e->getSelection();
    std::pair<int, int> r{e->cursorPos(), e->selectionEnd()};
    e->processKeyCode(27, 27, 0);
    e->setUpBuffer();
    e->endEdit();
    return r;
  };
  const int middle = (w(1) + w(2)) / 2;  // of the second letter
  // The release lies 40 pixels right of the field and still selects up to the last letter: cursor
  // 2 and inclusive end 5 are the four letters cdef.
  EXPECT_EQ(drag(w(2), e->width() + 40), std::make_pair(2, 5)) << "cdef";
  // Dragging to the left swaps the ends: the cursor goes to the release at 0 and the selection
  // ends at 1, the last letter before the press. The cursor is the lower end in either direction.
  EXPECT_EQ(drag(w(2), 0), std::make_pair(0, 1)) << "ab";
  EXPECT_EQ(drag(w(2), w(2)), std::make_pair(2, -1)) << "only the cursor";
  EXPECT_EQ(drag(middle + 1, middle + 1), std::make_pair(2, -1)) << "right of the middle: after it";
  EXPECT_EQ(drag(middle - 1, middle - 1), std::make_pair(1, -1)) << "left of the middle: before it";
}

TEST_F(StringEditTest, AWholeEditFromTheEventQueue) {
  auto* e = place(NumEdit::number(nullptr, 5));
  // The arguments go in pairs, a limit and whether the limit itself is allowed: here 0 to 100 with
  // both ends included.
  e->minIncludeMaxInclude(0, 1, 100, 1);
  // Ctrl+A comes as 'A' with Ctrl held and then as character 1: neither may insert.
  screen.key(VK_LCONTROL, true);
  screen.key('A', true);
  screen.key('A', false);
  screen.key(VK_LCONTROL, false);
  // The keys are queued in advance because activate() runs the whole edit and returns only when it
  // is over. The old 5 is selected at the start, so 4 replaces it and 2 is added, giving 42.
  for (int vk : {'4', '2'}) {
    screen.key(vk, true);
    screen.key(vk, false);
  }
  screen.key(VK_RETURN, true);
  screen.key(VK_RETURN, false);
  e->activate();
  EXPECT_STREQ(e->str(), "42");
  EXPECT_EQ(e->number(), 42);
  EXPECT_EQ(listener->assigned, 1);
  EXPECT_EQ(e->wasEscaped(), 0);
  EXPECT_TRUE(g_messages.empty());

  // A right click cancels.
  EventQ::flush();
  for (int vk : {'7'}) {
    screen.key(vk, true);
    screen.key(vk, false);
  }
  screen.mouseMove(300, 250);
  screen.button(present::kButtonRight, true);
  screen.button(present::kButtonRight, false);
  e->activate();
  EXPECT_STREQ(e->str(), "42");
  EXPECT_EQ(e->wasEscaped(), 1);
  // This test does not use run(), so the count was not reset: it is still the 1 of the first edit,
  // and the cancelled one added nothing.
  EXPECT_EQ(listener->assigned, 1);
}

TEST_F(StringEditTest, NumberEntriesAndTheirMessages) {
  struct Case {
    // An infinite lo or hi leaves that side open, whichever its sign. With lo 10 and hi 0 no
    // number fits; 5 fails both limits and the upper one is the one reported.
    double lo, hi;
    int loIncl, hiIncl, noEntry;
    const char* entry;
    const char* message;  // empty: accepted
    // What the accepted number looks like in the default format "%g", which has six significant
    // digits. The limits are checked on the number and not on this text: 5.000001 passes an
    // excluded limit of 5 and then shows as "5".
    const char* shown;
  } const cases[] = {
      {0, 10, 1, 1, 1, "10", "", "10"},
      {0, 10, 1, 1, 1, "10.5", " 10.5 is too large. \n The number must be less than or equal to 10 ", ""},
      {0, 10, 1, 0, 1, "10", " 10 is too large. \n The number must be less than 10 ", ""},
      {0, 10, 1, 1, 1, "10.0000001", " 10.0000001 is too large. \n The number must be less than or equal to 10 ", ""},
      {0, 10, 1, 1, 1, "-0.25", " -0.25 is too small. \n The number must be greater than or equal to 0 ", ""},
      {5, kInf, 0, 1, 1, "5", " 5 is too small. \n The number must be greater than 5 ", ""},
      {5, kInf, 0, 1, 1, "5.000001", "", "5"},
      {kInf, kInf, 1, 1, 1, "1e3", "", "1000"},
      {kInf, kInf, 1, 1, 1, "12-3", "", "12"},
      {kInf, kInf, 1, 1, 1, "2.50", "", "2.5"},
      {kInf, kInf, 1, 1, 1, ".", " Not a valid number. ", ""},
      {kInf, kInf, 1, 1, 1, "+", " Not a valid number. ", ""},
      {kInf, kInf, 1, 1, 1, "-", " Not a valid number. ", ""},
      {kInf, kInf, 1, 1, 1, "1e999", " Not a valid number. ", ""},
      {kInf, kInf, 1, 1, 1, "-1e999", " Not a valid number. ", ""},
      {kInf, kInf, 1, 1, 0, "  ", " A number is required. ", ""},
      {kInf, kInf, 1, 1, 1, "  ", "", ""},
      {0, 10, 1, 1, 1, "0", "", "0"},
      {0, 10, 0, 1, 1, "0", " 0 is too small. \n The number must be greater than 0 ", ""},
      {0, 10, 1, 0, 1, "9.99999", "", "9.99999"},
      {10, 0, 1, 1, 1, "5", " 5 is too large. \n The number must be less than or equal to 0 ", ""},  // both fail
      {-kInf, kInf, 1, 1, 1, "-1e300", "", "-1e+300"},  // minus infinity is no lower limit
  };
  for (const Case& c : cases) {
    // Starting from no number makes the field empty, so a refused entry, once cancelled by run(),
    // must leave "" behind.
    auto* e = place(NumEdit::number(nullptr, kInf));
    e->minIncludeMaxInclude(c.lo, c.loIncl, c.hi, c.hiIncl);
    e->noEntryOK(c.noEntry);
    const Outcome o = run(e, typed(c.entry) + std::vector<Key>{kRet});
    if (*c.message) {
      // Exactly one message, even where an entry breaks both limits. ASSERT is needed because the
      // next check reads element 0.
      ASSERT_EQ(o.messages.size(), 1u) << c.entry;
      EXPECT_EQ(o.messages[0], c.message) << c.entry;
      EXPECT_FALSE(o.ended) << c.entry;
      EXPECT_EQ(o.text, "") << c.entry;
    } else {
      EXPECT_TRUE(o.messages.empty()) << c.entry << ": " << (o.messages.empty() ? "" : o.messages[0]);
      EXPECT_EQ(o.text, c.shown) << c.entry;
      EXPECT_EQ(o.notes, 1) << c.entry;
    }
  }
  // Not words, not hexadecimal: only decimal numbers are numbers.
  auto* e = place(NumEdit::number(nullptr, kInf));
  // These words are asked of isValidSTR directly, since typing them would already be stopped at
  // single characters. A library number parser such as strtod would take them as numbers.
  for (const char* word : {"nan", "inf", "infinity"}) EXPECT_EQ(e->isValidSTR(word), 0) << word;
  EXPECT_EQ(e->isValidCharAt('x', 0), 0);
  // Without e-notation both cases of the letter are refused at typing, while digits stay accepted
  // at any position tried.
  e->eNotationOK(0);
  EXPECT_EQ(e->isValidCharAt('e', 0), 0);
  EXPECT_EQ(e->isValidCharAt('E', 0), 0);
  EXPECT_EQ(e->isValidCharAt('7', 3), 1);
}

TEST_F(StringEditTest, NumbersShrinkToFitAndFormatsAreChecked) {
  RtErrors errors;
  // 3.14159 does not fit into 6 characters with seventeen digits, so digits are given up until it
  // does: "3.1416". Only the text is shortened; number() still returns 3.14159.
  auto* e = place(NumEdit::numberFormatSTRMaxValueSize(nullptr, 3.14159, "%.17g", 6));
  EXPECT_STREQ(e->str(), "3.1416");
  EXPECT_EQ(e->number(), 3.14159);
  // A new editor: "%g" in 40 characters. number: goes through its twelve-digit text, so the
  // field shows 0.3 to seventeen digits while the number stays the sum itself.
  auto* fresh = place(NumEdit::number(nullptr, kInf));
  EXPECT_STREQ(fresh->formatSTR(), "%g");
  EXPECT_EQ(fresh->maxValueSize(), 40);
  EXPECT_EQ(fresh->number(), kInf);
  auto* sum = place(NumEdit::numberFormatSTR(nullptr, 0.0, "%.17g"));
  // 0.1 + 0.2 is 0.30000000000000004 to seventeen digits. To twelve digits it is 0.3, and the
  // double nearest 0.3 prints as 0.29999999999999999 in this field's format, which is the text
  // expected next.
  sum->number(0.1 + 0.2);
  EXPECT_STREQ(sum->str(), "0.29999999999999999");
  EXPECT_EQ(sum->number(), 0.1 + 0.2);
  auto* tenth = place(NumEdit::number(nullptr, 0.1));
  EXPECT_STREQ(tenth->str(), "0.1");
  EXPECT_EQ(tenth->number(), 0.1);
  tenth->number(kInf);
  EXPECT_STREQ(tenth->str(), "");
  auto* narrow = place(NumEdit::numberMaxValueSize(nullptr, kInf, 5));
  // The entry has five characters and would fit, but the format writes it as -1e+99, which has six
  // and no digit to give up. The check is therefore on the text to be shown, not on the one typed.
  EXPECT_EQ(narrow->isValidSTR("-1e99"), 0);
  EXPECT_STREQ(narrow->errorMsg(), " Unable to format number for display. ");
  // An entry that cannot be shown is the user's mistake and gives only a message. Programming
  // errors, which this collector counts, are reserved for bad calls such as the formats below.
  EXPECT_EQ(errors.count(), 0u);
  // A format must hold exactly one floating-point conversion and take no width or precision from
  // an argument, because the editor passes it a single double. Each refused format reports one
  // error and leaves "%.17g" in force.
  for (const char* bad : {"%n", "%d", "%*g", "%g%g", "%s", "no conversion", "%.*f"}) {
    errors.clear();
    e->formatSTR(bad);
    EXPECT_EQ(errors.count(), 1u) << bad;
    EXPECT_STREQ(e->formatSTR(), "%.17g") << bad;
  }
  // No format and an empty one are programming errors, each named; so is validating no text.
  for (auto [format, said] : {std::pair<const char*, const char*>{nullptr, "aSTR is NULL"}, {"", "aSTR is empty"}}) {
    errors.clear();
    e->formatSTR(format);
    EXPECT_NE(errors.last().find(said), std::string::npos) << errors.last();
    EXPECT_STREQ(e->formatSTR(), "%.17g");
  }
  errors.clear();
  EXPECT_EQ(e->isValidSTR(nullptr), 0);
  EXPECT_NE(errors.last().find("NULL string"), std::string::npos) << errors.last();
  EXPECT_EQ(fresh->justification(), 'R');
  errors.clear();
  // The doubled percent sign prints a literal one and takes no argument, so it does not count as a
  // second conversion.
  e->formatSTR("%6.2f%%");
  EXPECT_EQ(errors.count(), 0u);
  EXPECT_STREQ(e->formatSTR(), "%6.2f%%");
}

TEST_F(StringEditTest, NumberFieldPromptsAndIntegers) {
  // Limits are written with their sign, and an infinite one is left out together with its half of
  // the bracket. With both infinite no bracket remains and two blanks follow the name. An empty or
  // null name becomes "number".
  EXPECT_EQ(NumField::entryPromptMinMax("gain", 1, 8), " Enter gain (+1 to +8) ");
  EXPECT_EQ(NumField::entryPromptMinMax("", -kInf, 100), " Enter number (max: +100) ");
  EXPECT_EQ(NumField::entryPromptMinMax(nullptr, 0, kInf), " Enter number (min: +0) ");
  EXPECT_EQ(NumField::entryPromptMinMax("x", -kInf, kInf), " Enter x  ");
  NumField* f = NumField::descrSTRNumberMinMax("gain", 2, -kInf, kInf);
  f->numberEditor()->assignSTR("1e12");
  // Numbers beyond the int range are held at its ends instead of being converted, which would be
  // undefined for 1e12. The lower end is written as -2147483647 - 1 because 2147483648 is no int
  // literal.
  EXPECT_EQ(f->asInt(), 2147483647);
  f->numberEditor()->assignSTR("-1e12");
  EXPECT_EQ(f->asInt(), -2147483647 - 1);
  f->numberEditor()->assignSTR("-7.9");
  // Inside the range the fraction is cut off toward zero, so -7.9 gives -7 and not -8.
  EXPECT_EQ(f->asInt(), -7);
  // The wider of prompt and editor decides the width, with two pixels to spare on either side.
  EXPECT_EQ(f->width(), std::max(f->promptLayer()->outsideWidth(), f->numberEditor()->outsideWidth()) + 4);
  // The prompt two pixels below the panel's top, the editor right under it, both centred; two
  // pixels to spare below.
  EXPECT_EQ(f->promptLayer()->outsideTop(), f->top() + 2);
  EXPECT_EQ(f->numberEditor()->outsideTop(), f->promptLayer()->adjacentBottom());
  EXPECT_EQ(f->height(), f->promptLayer()->outsideHeight() + f->numberEditor()->outsideHeight() + 4);
  EXPECT_LE(std::abs(f->promptLayer()->centerX() - f->centerX()), 0);
  EXPECT_LE(std::abs(f->numberEditor()->centerX() - f->centerX()), 0);
  EXPECT_EQ(f->borderWidth(), 2);
  // Escape after typing: no number.
  EventQ::flush();
  // Both keys wait in the queue before edit() starts its own loop. After the Escape the field
  // counts as having no number, so asDouble is infinite and asInt is held at the largest int.
  screen.key('3', true);
  screen.key(VK_ESCAPE, true);
  f->edit();
  EXPECT_EQ(f->asDouble(), kInf);
  EXPECT_EQ(f->asInt(), 2147483647);
  EXPECT_EQ(f->backLayer(), nullptr);
  EventQ::flush();
  // The panel was not made through place(), so the fixture does not know it and the test has to
  // delete it.
  f->deleteLayer();
}

TEST_F(StringEditTest, TimeTextsAndEntries) {
  struct Shown {
    // The seconds are rounded before they are split, so the carry reaches the higher parts: 59.7
    // becomes 60 and shows as 00:01:00, 3599.6 becomes 01:00:00. Hours go past 24 and may take
    // three digits; no time is shown as eight blanks.
    double seconds;
    const char* text;
  } const shown[] = {{5400, "01:30:00"}, {59.7, "00:01:00"}, {3599.6, "01:00:00"}, {90061, "25:01:01"},
                     {360000, "100:00:00"}, {kInf, "        "}, {0, "00:00:00"}};
  for (const Shown& s : shown) EXPECT_EQ(TimeEdit::timeText(s.seconds), s.text) << s.seconds;
  struct Read {
    // Parts stand for hours, minutes and seconds from the left, and a missing one counts as 0. A
    // part may have a fraction or exceed 59: 1.5 is an hour and a half, and 0:90 is ninety
    // minutes, both 5400. A fourth part is ignored.
    const char* text;
    bool ok;
    double seconds;
  } const reads[] = {{"1:30", true, 5400}, {"::90", true, 90},     {"1.5", true, 5400},  {"0:90", true, 5400},
                     {"1..2", true, 720},  {"1:2:3:4", true, 3723}, {"1 2", true, 3600}, {"   ", true, kInf},
                     {".", false, 0},      {"1:.:", false, 0},     {"2000000000", false, 0},
                     // a field's number may reach one thousand million, not pass it
                     {"::1000000000", true, 1e9}, {"::1000000000.5", false, 0}, {"1000000001", false, 0}};
  for (const Read& r : reads) {
    // The result is only looked at when the read succeeds, so the table's 0 for a refused text is
    // a filler and promises nothing about t.
    double t = -1;
    EXPECT_EQ(TimeEdit::readTime(r.text, &t), r.ok) << r.text;
    if (r.ok) {
      EXPECT_EQ(t, r.seconds) << r.text;
    }
  }
  auto* e = place(TimeEdit::time(nullptr, 5400));
  EXPECT_STREQ(e->str(), "01:30:00");
  EXPECT_EQ(e->maxValueSize(), 8);
  EXPECT_EQ(e->time(), 5400);
  struct Entry {
    // The limit of 24:00:00, that is 86400 seconds, is included, and one second more is refused. A
    // lone number is hours, so 25 is too large as well.
    const char* text;
    const char* message;
  } const entries[] = {{"24:00:00", ""},
                       {"24:00:01", " Time entry is too large \n maximum is 24:00:00 "},
                       {"25", " Time entry is too large \n maximum is 24:00:00 "},
                       {".", " Invalid time entry "},
                       {"", ""}};
  for (const Entry& en : entries) {
    // The same editor takes the entries one after another. The empty entry in the last row is a
    // lone Return on the text that the accepted first row left, and it is told once like any other
    // acceptance.
    const Outcome o = run(e, typed(en.text) + std::vector<Key>{kRet});
    if (*en.message) {
      ASSERT_EQ(o.messages.size(), 1u) << en.text;
      EXPECT_EQ(o.messages[0], en.message) << en.text;
    } else {
      EXPECT_TRUE(o.messages.empty()) << en.text;
      EXPECT_EQ(o.notes, 1) << en.text;
    }
  }
  for (char c : std::string("ab-+/x")) EXPECT_EQ(e->isValidCharAt(c, 0), 0) << c;
  for (char c : std::string(" .:0123456789")) EXPECT_EQ(e->isValidCharAt(c, 5), 1) << c;
  // A time is not a whole number: the integer readings are programming errors.
  RtErrors errors;
  // Only the report matters here, so the returned values are dropped. Each call must add its own
  // message, in the order of the calls.
  e->asInt();
  e->asLong();
  ASSERT_EQ(errors.count(), 2u);
  EXPECT_EQ(errors.messages()[0], "Class : |TimeEdit|\nMethod: |asInt|\nMethod |asInt| not implemented");
  EXPECT_EQ(errors.messages()[1], "Class : |TimeEdit|\nMethod: |asLong|\nMethod |asLong| not implemented");
}

TEST_F(StringEditTest, FileNameTypingRules) {
  struct Case {
    int type;
    const char* accepted;  // each character, at position 0 and 1
    const char* refusedFirst;
    const char* refusedLater;
  } const cases[] = {
      {FNameEdit::kPlainName, "aZ09", ".-_!#%+ /\\@*?", " /\\@*?:"},
      {FNameEdit::kPath, "aZ09!#%+-:_.\\@/", "*?\"", "*?\""},
      {FNameEdit::kPattern, "aZ09!#%+-_.?*", " /\\@:", " /\\@:"},
      {FNameEdit::kAtName, "aZ09@", ".-_!#%+ /", " /\\*?:"},
  };
  for (const Case& c : cases) {
    auto* e = place(FNameEdit::createMaxValueSize(nullptr, 20));
    e->editType(c.type);
    for (const char* p = c.accepted; *p; ++p) {
      EXPECT_EQ(e->isValidCharAt(*p, 1), 1) << c.type << " '" << *p << "' later";
      // Plain and @ names refuse these marks as their first character, so they are tried at
      // position 0 only for paths and patterns. At position 1 each accepted character is tried
      // whatever the type.
      if (!std::strchr(".-_!#%+", *p) || c.type == FNameEdit::kPath || c.type == FNameEdit::kPattern) {
        EXPECT_EQ(e->isValidCharAt(*p, 0), 1) << c.type << " '" << *p << "' first";
      }
    }
    for (const char* p = c.refusedFirst; *p; ++p) EXPECT_EQ(e->isValidCharAt(*p, 0), 0) << c.type << " '" << *p << "'";
    for (const char* p = c.refusedLater; *p; ++p) EXPECT_EQ(e->isValidCharAt(*p, 1), 0) << c.type << " '" << *p << "'";
  }
  // Paths keep their inner blanks and read '\' as '/'.
  auto* path = place(FNameEdit::createMaxValueSize(nullptr, 40));
  path->editType(FNameEdit::kPath);
  // The blank inside "my runs" stays, the one after the a is trimmed, and the typed backslash
  // arrives as a slash.
  Outcome o = run(path, typed("data\\my runs/a ") + std::vector<Key>{kRet});
  EXPECT_EQ(o.text, "data/my runs/a");
  // The slashes are also turned for a text set by the program, not only for typed keys.
  path->assignSTR("c:\\old\\x.dat");
  EXPECT_STREQ(path->str(), "c:/old/x.dat");
  // Empty entries: refused unless a pattern or allowed.
  for (int type : {-1, 0, 1, 3}) {
    auto* e = place(FNameEdit::createMaxValueSize(nullptr, 10));
    e->editType(type);
    // Type 2 is left out of the loop because a pattern editor accepts an empty entry without being
    // told.
    EXPECT_EQ(e->isValidSTR(""), 0) << type;
    EXPECT_STREQ(e->errorMsg(), " All blanks not allowed. ");
    e->allBlanksAllowed(1);
    EXPECT_EQ(e->isValidSTR(""), 1) << type;
  }
}

TEST_F(StringEditTest, PatternsMatchAsFnmatchDoes) {
  RtErrors errors;
  auto* e = place(FNameEdit::createMaxValueSize(nullptr, 200));
  e->editType(FNameEdit::kPattern);
  const char* patterns[] = {"*.dat", "?.dat", "", "*", "a*b*c", "*a*", "data?.*", "**x", "A.DAT", "?"};
  const char* names[] = {"a.dat", "A.DAT", ".dat", "a.data", "b.dat", "bb.dat", "", "abc", "aXbYc",
                         "acb", "data1.txt", "data12.txt", "x", "yx", "q"};
  for (const char* p : patterns) {
    e->assignSTR(p);
    // The library function is the reference, with case ignored. Without a flag for leading dots a
    // star also matches the empty start of ".dat", and the empty pattern matches only the empty
    // name.
    for (const char* n : names)
      EXPECT_EQ(e->isMatch(n), fnmatch(p, n, FNM_CASEFOLD) == 0 ? 1 : 0) << "'" << p << "' vs '" << n << "'";
  }
  const std::string longPattern(200, '*');
  e->assignSTR(longPattern.c_str());
  // The field itself takes the 200 characters; only the copy used for matching is cut, and cutting
  // is not reported as an error.
  EXPECT_EQ(std::strlen(e->matchPattern()), 127u);
  EXPECT_EQ(errors.count(), 0u);
  e->editType(FNameEdit::kPlainName);
  e->isMatch("a");
  EXPECT_EQ(errors.last(), "not a regular expression editor");
}

// A new editor takes any text and refuses an empty one; a pattern editor takes an empty entry
// without being told, keeps its pattern trimmed and cut to 127 characters, and an edit type past
// the four it knows is a programming error.
TEST_F(StringEditTest, FileNameEditorDefaultsAndPatternEdges) {
  RtErrors errors;
  auto* e = place(FNameEdit::createMaxValueSize(nullptr, 300));
  EXPECT_EQ(e->editType(), -1);
  EXPECT_EQ(e->allBlanksAllowed(), 0);
  // With the default type of -1 even a tab is accepted, so the typing rules begin only once a type
  // is set.
  EXPECT_EQ(e->isValidCharAt('\t', 0), 1);
  EXPECT_EQ(e->isValidSTR(""), 0);
  EXPECT_STREQ(e->errorMsg(), " All blanks not allowed. ");
  EXPECT_EQ(e->isValidSTR("x"), 1);
  EXPECT_STREQ(e->errorMsg() ? e->errorMsg() : "", "") << "a new check drops the old message";

  e->editType(FNameEdit::kPattern);
  EXPECT_EQ(e->isValidSTR(""), 1);
  EXPECT_EQ(e->isMatch(""), 1);
  EXPECT_EQ(e->isMatch("a"), 0);
  e->assignSTR(" \t*.dat \n");
  EXPECT_STREQ(e->matchPattern(), "*.dat");
  EXPECT_EQ(e->isMatch("A.dat"), 1);
  // Checking a text also makes it the pattern in force, trimmed like an assigned one; the matches
  // that follow use ?.asc and no longer *.dat.
  EXPECT_EQ(e->isValidSTR("\n?.asc  "), 1);
  EXPECT_STREQ(e->matchPattern(), "?.asc");
  EXPECT_EQ(e->isMatch("b.ASC"), 1);
  // The three lengths lie around the cut. With 126 and 127 characters the star survives and "tail"
  // matches; with 128 it is the character that is cut off, leaving 127 plain letters that no
  // longer match the longer name.
  for (size_t n : {126u, 127u, 128u}) {
    const std::string p = std::string(n - 1, 'a') + "*";  // the star is the n-th character
    e->assignSTR(p.c_str());
    EXPECT_EQ(std::string(e->matchPattern()), p.substr(0, 127)) << n;
    EXPECT_EQ(e->isMatch((std::string(n - 1, 'a') + "tail").c_str()), n <= 127 ? 1 : 0) << n;
  }
  e->isValidSTR(std::string(128, 'b').c_str());
  EXPECT_EQ(std::strlen(e->matchPattern()), 127u);
  EXPECT_EQ(errors.count(), 0u);
  for (int type : {-2, 4}) {
    e->editType(type);
    EXPECT_EQ(e->isValidCharAt('a', 0), 0);
    EXPECT_EQ(errors.last(), "unknown editType = " + std::to_string(type));
    EXPECT_EQ(e->isValidSTR("a"), 0) << type;
  }
}

TEST_F(StringEditTest, LongTextsAreNotCutTo16Bits) {
  // 40000 is above 32767, the largest 16-bit signed value, and would turn negative if a length, a
  // cursor or a selection end passed through such a type.
  const std::string text(40000, 'k');
  auto* e = StringEdit::str(nullptr, text.c_str());
  owned.push_back(e);
  EXPECT_EQ(e->maxValueSize(), 40000);
  EXPECT_EQ(e->length(), 40000u);
  e->beginEdit();
  EXPECT_EQ(std::strlen(e->editBuffer()), 40000u);
  EXPECT_EQ(e->selectionEnd(), 39999);
  e->processKeyCode(27, 27, 0);
  e->setUpBuffer();
  e->endEdit();
}

// Gives an empty string when the file cannot be opened, so the caller can poll for a file that the
// started program has not written yet.
std::string read_all(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "r")) {
    char b[512];
    size_t n;
    while ((n = std::fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
    std::fclose(f);
  }
  return s;
}

TEST_F(StringEditTest, TheScreenKeyboardComesFromItsConfiguredPathWithOurFilesClosed) {
  TempDir dir;
  const std::string script = dir / "kbd", out = dir / "out";
  {
    FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The script writes its first argument and the descriptors open in its own shell: $$ keeps
    // that shell's number even inside the substitution. It appends, because two runs share the
    // file and both lines are needed.
    std::fprintf(f, "#!/bin/sh\necho \"$1 $(ls /proc/$$/fd | tr '\\n' ' ')\" >> '%s'\n", out.c_str());
    std::fclose(f);
    chmod(script.c_str(), 0755);
  }
  // A descriptor of ours without close-on-exec must not reach the keyboard program.
  const int first_fd = open(script.c_str(), O_RDONLY);
  // F_DUPFD takes the lowest free number from 57 up and leaves close-on-exec clear on the copy,
  // which is the kind of descriptor a started program would inherit.
  const int open_fd = fcntl(first_fd, F_DUPFD, 57);  // clear of those the shell and ls use
  close(first_fd);
  ASSERT_GE(open_fd, 57);
  gp_setScreenKeyboardProgram("kbd");  // not absolute: refused
  gp_setScreenKeyboardProgram(script.c_str());
  startupSettings.screenKeyboard = 1;
  auto* e = place(StringEdit::strMaxValueSize(nullptr, "abc", 6));
  // A single edit starts the program twice, once with argument 1 and once with 0. The settings are
  // global and are put back at once, so later tests start nothing.
  run(e, {kRet});
  startupSettings.screenKeyboard = 0;
  gp_setScreenKeyboardProgram(nullptr);
  std::string got;
  // Waits for both lines, at most 200 rounds of 25 milliseconds, about 5 seconds, since the
  // programs run on their own and may finish after the edit.
  for (int i = 0; i < 200 && std::count(got.begin(), got.end(), '\n') < 2; ++i) {
    usleep(25000);
    got = read_all(out);
  }
  // Closed before the assertions, since a failing ASSERT leaves the test at once and would keep
  // the descriptor open for the tests after it.
  close(open_fd);
  ASSERT_EQ(std::count(got.begin(), got.end(), '\n'), 2) << got;
  // The blanks on both sides make it a whole number in the list, so that 57 is not found inside
  // 157. The search below puts a blank before the first entry for the same reason.
  const std::string fd = " " + std::to_string(open_fd) + " ";
  std::istringstream lines(got);
  std::string first, second;
  std::getline(lines, first);
  std::getline(lines, second);
  // Both programs run at once; either line may come first.
  EXPECT_TRUE((first[0] == '1' && second[0] == '0') || (first[0] == '0' && second[0] == '1')) << got;
  for (const std::string& l : {first, second}) EXPECT_EQ((" " + l.substr(2)).find(fd), std::string::npos) << l;
}

// Counts the "value:" notices that a labelled item passes on to its own dependents, as opposed to
// the "assignSTR:" of the field itself.
class ValueListener : public rt::Object {
  TS_OBJECT(ValueListener)
 public:
  void updateBecause(rt::Object* sender, rt::Sel aspect) override {
    rt::Object::updateBecause(sender, aspect);
    if (aspect == rt::sel<"value:">) ++values;
  }
  int values = 0;
};
TS_CLASS(ValueListener, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

TEST_F(StringEditTest, LabelValueItemsLayOutPromptAndReadBack) {
  NumEdit* n = NumEdit::numberMaxValueSize(nullptr, 7, 6);
  LabelValue* item = LabelValue::createInterfaceForLabelSTR(n, " Enter length ");
  const PT c = item->dispText()->defaultExtent(), v = n->defaultExtent();
  EXPECT_EQ(item->borderWidth(), 2);
  // Across there are 2 pixels before the caption, 2 between caption and value and 2 after, which
  // makes 6. Downwards the taller part decides, with 2 above and 2 below.
  EXPECT_EQ(item->extent(), pt_make(pt_x(c) + pt_x(v) + 6, std::max(pt_y(c), pt_y(v)) + 4));
  EXPECT_EQ(n->outsideLeft() - item->left(), pt_x(c) + 4);
  EXPECT_EQ(n->centerY(), item->centerY());
  auto* values = rt::make<ValueListener>();
  item->addDependent(values);

  // A modal edit in place: attached to the root for the edit, detached afterwards.
  screen.key('9', true);
  screen.key(VK_RETURN, true);
  item->edit();
  EventQ::flush();
  EXPECT_EQ(item->valueAsDouble(), 9);
  EXPECT_STREQ(item->valueAsStr(), "9");
  EXPECT_EQ(item->backLayer(), nullptr);
  // Typing a digit is not announced; the one notice comes from accepting the edit.
  EXPECT_EQ(values->values, 1);
  // Taken off before it is freed, as the item lives on for two more statements and must not keep a
  // dead dependent.
  item->removeDependent(values);
  values->free();
  item->deleteLayer();

  // Vertical: the narrower of caption and value is centred on the wider.
  auto* wide = StringEdit::strMaxValueSize(nullptr, "", 20);
  LabelValue* below = LabelValue::verticalInterfaceForLabelSTR(wide, "ab");
  const PT bc = below->dispText()->extent();
  EXPECT_EQ(below->extent(), pt_make(std::max<int>(pt_x(bc), wide->width()) + 4, pt_y(bc) + wide->height() + 6));
  // Centring halves the difference in width, and the 2 is the inner margin. The origin is compared
  // as a position inside the item, so the item's own place does not enter.
  EXPECT_EQ(below->dispText()->origin(), pt_make(2 + (wide->width() - pt_x(bc)) / 2, 2));
  EXPECT_EQ(wide->outsideTop() - below->top(), pt_y(bc) + 4);
  below->deleteLayer();
  // A caption wider than its value: the caption at (2, 2), the value centred under it.
  auto* narrow = StringEdit::strMaxValueSize(nullptr, "", 2);
  LabelValue* over = LabelValue::verticalInterfaceForLabelSTR(narrow, " A caption wider than two ");
  const PT oc = over->dispText()->extent();
  ASSERT_GT(pt_x(oc), narrow->width());
  EXPECT_EQ(over->dispText()->origin(), pt_make(2, 2));
  EXPECT_EQ(narrow->outsideLeft() - over->left(), 2 + (pt_x(oc) - narrow->width()) / 2);
  EXPECT_EQ(narrow->outsideTop() - over->top(), pt_y(oc) + 4);
  EXPECT_EQ(over->extent(), pt_make(pt_x(oc) + 4, pt_y(oc) + narrow->height() + 6));
  over->deleteLayer();
  // Without a value of its own: an empty field of 10 characters and the caption "Enter: ".
  LabelValue* plain = LabelValue::createInterfaceForLabelSTR(nullptr, nullptr);
  EXPECT_STREQ(plain->str(), "Enter: ");
  // Asserted because the cast in the next check would be invalid for any other kind of layer.
  ASSERT_TRUE(plain->value()->is<StringEdit>());
  EXPECT_EQ(static_cast<StringEdit*>(plain->value())->maxValueSize(), 10);
  EXPECT_STREQ(plain->valueAsStr(), "");
  plain->deleteLayer();
}

// Records where the texts drawn into it go.
class WriteLog : public DispMedium {
  TS_OBJECT(WriteLog)
 public:
  DispMedium* textWriteLengthAtFontForegroundBackgroundRuleClipBy(const char* text, int16_t length, PT at,
                                                                  rt::Object*, int32_t, int32_t, int32_t,
                                                                  Quad*) override {
    // The text is taken by its length and not up to a terminator. An entry reads text, blank, x,
    // comma, y, so the caption " Div: " at 12,22 is logged with two blanks before the 12.
    writes.push_back(std::string(text, size_t(length)) + " " + std::to_string(pt_x(at)) + "," +
                     std::to_string(pt_y(at)));
    return this;
  }
  std::vector<std::string> writes;
};
TS_CLASS(WriteLog, DispMedium, "#SSiii", rt::Archivable::no, TS_FIELDS());

// A copy drawn into another medium holds the caption at p + (2, 2) and the value beside it, at
// (p.x + caption width + 4, p.y + 2), or below it, at (p.x + 2, p.y + caption height + 4).
TEST_F(StringEditTest, ALabelValueDrawnIntoAnotherMediumShowsItsValue) {
  for (int vertical : {0, 1}) {
    StringLayer* v = StringLayer::str(StringLayer::staticClass(), "42.5");
    LabelValue* item = vertical ? LabelValue::verticalInterfaceForLabelSTR(v, " Div: ")
                                : LabelValue::createInterfaceForLabelSTR(v, " Div: ");
    const PT c = item->dispText()->extent();
    auto* m = rt::make<WriteLog>();
    m->originExtent(0, pt_make(400, 200));
    RectList* clip = RectList::node(pt_make(0, 0), pt_make(400, 200));
    item->displayAtSizeRuleClipByOnOffsetBy(pt_make(10, 20), item->extent(), 3, clip, m, 0);
    // The item is drawn at (10, 20). Beside the caption the value stands at x = 10 + caption width
    // + 4 and y = 22; below it, at x = 12 and y = 20 + caption height + 4.
    const int vx = vertical ? 12 : 10 + pt_x(c) + 4, vy = vertical ? 20 + pt_y(c) + 4 : 22;
    EXPECT_EQ(m->writes, (std::vector<std::string>{" Div:  12,22", "42.5 " + std::to_string(vx) + "," +
                                                                          std::to_string(vy)}))
        << "vertical " << vertical;
    clip->freeAll();
    m->free();
    item->deleteLayer();
  }
}

// Both items read back from an object archive hear their value layer again: a change of the value
// reaches the item's dependents as "value:".
TEST_F(StringEditTest, LabelValueItemsReadBackFromAnArchiveHearTheirValue) {
  const struct {
    const char* kind;
    // A plain function pointer is enough since the two lambdas capture nothing. They return
    // Layer*, so that both kinds go through the same checks.
    Layer* (*make)(Layer* value);
  } kinds[] = {
      {"LabelValue", [](Layer* v) -> Layer* { return LabelValue::createInterfaceForLabelSTR(v, " Template: "); }},
      {"LabelValueLabel",
       [](Layer* v) -> Layer* { return LabelValueLabel::createInterfaceForLabel1Label2(v, " Pulse Width: ", " ns  "); }},
  };
  for (const auto& k : kinds) {
    Layer* item = k.make(StringLayer::str(StringLayer::staticClass(), "12"));
    const std::string text = rt::archive_text(item);
    // The original is gone before the archive is read, so the item read back cannot lean on its
    // layers or its dependents.
    item->deleteLayer();
    rt::ReadResult r = rt::archive_read_bytes(text);
    ASSERT_NE(r.root, nullptr) << k.kind << ": " << r.error;
    auto* back = static_cast<Layer*>(r.root);
    EXPECT_STREQ(back->isA()->name(), k.kind);
    // Asked by name because the loop knows the item only as a Layer and the two classes are
    // handled alike.
    auto* value = static_cast<StringLayer*>(back->perform(rt::sel<"value">).obj());
    ASSERT_NE(value, nullptr) << k.kind;
    EXPECT_STREQ(value->str(), "12") << k.kind;
    auto* values = rt::make<ValueListener>();
    back->addDependent(values);
    // The text is set on the inner layer, not on the item. The item hears of it only if its link
    // to the value was made again on reading, and then tells its own dependents once.
    value->assignSTR("13");
    EXPECT_EQ(values->values, 1) << k.kind;
    EXPECT_STREQ(back->perform(rt::sel<"valueAsStr">).str(), "13") << k.kind;
    // Its conversions by name, as the panels read them.
    for (rt::Sel op : {rt::Sel(rt::sel<"valueAsInt">), rt::Sel(rt::sel<"valueAsLong">)}) {
      ASSERT_TRUE(back->respondsTo(op)) << k.kind;
      EXPECT_EQ(back->perform(op).integer(), 13) << k.kind;
    }
    for (rt::Sel op : {rt::Sel(rt::sel<"valueAsFloat">), rt::Sel(rt::sel<"valueAsDouble">)}) {
      ASSERT_TRUE(back->respondsTo(op)) << k.kind;
      EXPECT_EQ(back->perform(op).dbl(), 13.0) << k.kind;
    }
    back->removeDependent(values);
    values->free();
    back->deleteLayer();
  }
}

TEST_F(StringEditTest, TimeFieldsKeepTheirDaysAndAddTheirParts) {
  TimeField* f = TimeField::labelSTRNumber("", 90061);  // a day, an hour, a minute, a second
  EXPECT_STREQ(f->promptLayer()->str(), " Enter time ");
  // Days have no field of their own: 90061 is 25 hours, 1 minute and 1 second, and the hours item
  // holds the full 25.
  EXPECT_EQ(f->item(0)->valueAsDouble(), 25);
  EXPECT_EQ(f->item(1)->valueAsDouble(), 1);
  EXPECT_EQ(f->item(2)->valueAsDouble(), 1);
  EXPECT_EQ(f->asDouble(), 90061);
  f->deleteLayer();
  TimeField* empty = TimeField::labelSTRNumber("start", kInf);
  EXPECT_STREQ(empty->promptLayer()->str(), " Enter start ");
  EXPECT_EQ(empty->asDouble(), kInf);
  // One filled part is enough to make a time. The empty hours and seconds count as 0, so 5 minutes
  // read as 300, whereas three empty parts read as no number.
  static_cast<NumEdit*>(empty->item(1)->value())->number(5);
  EXPECT_EQ(empty->asDouble(), 300);
  empty->deleteLayer();
}

// The panel: a prompt over the hours, minutes and seconds items, each a two-column number editor
// with its own range, centred, 2 pixels inside the panel's border of 2 and stacked without gaps.
TEST_F(StringEditTest, TimeFieldItemsAndLayout) {
  TimeField* f = TimeField::labelSTRNumber("", 3723);  // 1 h 2 min 3 s
  EXPECT_EQ(f->borderWidth(), 2);
  const struct {
    const char* caption;
    // The number expected in each item and the largest it allows: 3723 is 3600 + 120 + 3. The
    // hours end at 23, although a time given by the program may put more there, as 90061 does.
    double part, top;
  } items[] = {{"   hours: ", 1, 23}, {" minutes: ", 2, 59}, {" seconds: ", 3, 59}};
  int widest = f->promptLayer()->outsideWidth(), high = f->promptLayer()->outsideHeight();
  // Moves down with the loop, so each item is checked against the lower edge of the one directly
  // above it; the first is checked against the prompt.
  Layer* above = f->promptLayer();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(items[i].caption);
    LabelValue* item = f->item(i);
    EXPECT_STREQ(item->str(), items[i].caption);
    EXPECT_EQ(item->borderWidth(), 0);
    ASSERT_TRUE(item->value()->is<NumEdit>());
    auto* e = static_cast<NumEdit*>(item->value());
    EXPECT_EQ(e->number(), items[i].part);
    EXPECT_STREQ(e->formatSTR(), "%-2.0f");
    EXPECT_EQ(e->maxValueSize(), 2);
    EXPECT_EQ(e->minNumber(), 0);
    EXPECT_EQ(e->maxNumber(), items[i].top);
    EXPECT_EQ(item->centerX(), f->centerX());
    EXPECT_EQ(item->outsideTop(), above->adjacentBottom());
    above = item;
    widest = std::max<int>(widest, item->outsideWidth());
    high += item->outsideHeight();
  }
  EXPECT_EQ(f->promptLayer()->borderWidth(), 0);
  EXPECT_EQ(f->promptLayer()->centerX(), f->centerX());
  EXPECT_EQ(f->promptLayer()->outsideTop(), f->top() + 2);
  EXPECT_EQ(f->width(), widest + 4);
  EXPECT_EQ(f->height(), high + 4);
  RtErrors errors;
  f->asInt();
  EXPECT_EQ(errors.last(), "Class : |TimeField|\nMethod: |asInt|\nMethod |asInt| not implemented");
  f->deleteLayer();
}

TEST_F(StringEditTest, TheDefaultMessageIsAnErrorBoxBesideTheField) {
  // In background mode the box logs its text and answers at once, as the user's OK would.
  fieldMessageBox = &field_message_box;
  // The real box is wanted here, and in this mode nobody has to answer it. The setting is global
  // and is reset below, before the last check.
  startupSettings.backgroundMode = 1;
  auto* e = place(NumEdit::number(nullptr, 1));
  e->minIncludeMaxInclude(0, 1, 2, 1);
  e->beginEdit();
  for (char c : std::string("3")) e->processKeyCode(c, 0, 0);
  e->processKeyCode(13, 13, 0);
  EXPECT_EQ(e->acceptEdit(), 0);
  EXPECT_EQ(e->editingActive(), 1);
  EXPECT_EQ(e->errorMsg(), nullptr) << "shown and dropped";
  e->processKeyCode(27, 27, 0);
  e->setUpBuffer();
  e->endEdit();
  startupSettings.backgroundMode = 0;
  // The refused 3 was typed over the selected 1 but never accepted, so the cancel brings the old
  // text back.
  EXPECT_STREQ(e->str(), "1");
}

TEST_F(StringEditTest, LabelValueLabelsLineUpTheirParts) {
  auto* v = NumEdit::numberMaxValueSize(nullptr, 0.5, 6);
  LabelValueLabel* l = LabelValueLabel::createInterfaceForLabel1Label2(v, " Saturation: ", " % ");
  StringLayer* a = l->label1();
  StringLayer* b = l->label2();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Three parts make 8 pixels of space: 2 at each end and 2 in each of the two gaps.
  EXPECT_EQ(l->width(), pt_x(a->defaultExtent()) + pt_x(v->defaultExtent()) + pt_x(b->defaultExtent()) + 8);
  EXPECT_EQ(a->outsideLeft(), l->left() + 2);
  EXPECT_EQ(v->outsideLeft(), a->adjacentRight() + 2);
  EXPECT_EQ(b->outsideLeft(), v->adjacentRight() + 2);
  EXPECT_EQ(v->centerY(), l->centerY());
  EXPECT_STREQ(l->getLabel2STR(), " % ");
  EXPECT_EQ(l->valueAsDouble(), 0.5);
  l->deleteLayer();
  // An empty caption makes no label, and a missing value is replaced by an empty field of 10
  // characters, so the row consists of that field alone, starting 2 pixels inside.
  LabelValueLabel* bare = LabelValueLabel::createInterfaceForLabel1Label2(nullptr, "", "");
  EXPECT_EQ(bare->width(), pt_x(bare->value()->defaultExtent()) + 6);
  EXPECT_STREQ(bare->getLabel1STR(), "");
  EXPECT_EQ(bare->value()->outsideLeft(), bare->left() + 2);
  EXPECT_EQ(bare->height(), pt_y(bare->value()->defaultExtent()) + 4);
  ASSERT_TRUE(bare->value()->is<StringEdit>());
  EXPECT_EQ(static_cast<StringEdit*>(bare->value())->maxValueSize(), 10);
  bare->deleteLayer();
  // A caption and a value: w1 + vw + 6 wide, as high as the taller part + 4.
  auto* big = StringEdit::strMaxValueSize(nullptr, "", 4);
  big->font(Font::fontName("Courier New(-24)"));
  // The field was sized for its first font, so it is given its new default size before the row is
  // built around it. The value is then taller than the caption and decides the height.
  big->extent(big->defaultExtent());
  LabelValueLabel* one = LabelValueLabel::createInterfaceForLabel1Label2(big, " Gain: ", "");
  ASSERT_NE(one->label1(), nullptr);
  EXPECT_EQ(one->label2(), nullptr);
  EXPECT_EQ(one->width(), pt_x(one->label1()->defaultExtent()) + pt_x(big->defaultExtent()) + 6);
  EXPECT_EQ(one->height(), std::max(pt_y(one->label1()->defaultExtent()), pt_y(big->defaultExtent())) + 4);
  EXPECT_GT(pt_y(big->defaultExtent()), pt_y(one->label1()->defaultExtent()));
  one->deleteLayer();
  {
    RtErrors errors;
    // A null caption is a programming error, unlike an empty one, which only leaves the label out.
    // The call may return null, hence the test before the deletion.
    LabelValueLabel* bad = LabelValueLabel::createInterfaceForLabel1Label2(nullptr, nullptr, "");
    EXPECT_NE(errors.last().find("NULL string"), std::string::npos) << errors.last();
    if (bad) bad->deleteLayer();
  }
}

// A row whose unit is set anew (a panel's "      " placeholder given "wave", then a longer unit)
// is laid out as a row made with that unit: the unit's label as wide as its text and inside the
// row.
TEST_F(StringEditTest, ARelabelledRowFitsItsNewUnit) {
  for (const char* unit : {"wave", "fringes", ""}) {
    SCOPED_TRACE(unit);
    LabelValueLabel* made = LabelValueLabel::createInterfaceForLabel1Label2(
        NumEdit::numberMaxValueSize(nullptr, 0, 9), "zMax:", *unit ? unit : " ");
    // Starts with six blanks in both labels, so each of them exists and has a width that the new
    // texts must replace. The other row is made with the final texts and serves as the measure.
    LabelValueLabel* set =
        LabelValueLabel::createInterfaceForLabel1Label2(NumEdit::numberMaxValueSize(nullptr, 0, 9), "      ", "      ");
    // The setters return the row, so the calls can be chained, and format() comes last because the
    // layout depends on both texts. The empty unit is given as one blank, since an empty text
    // would make no label in the row used for comparison.
    set->setLabel1STR("zMax:")->setLabel2STR(*unit ? unit : " ")->format();
    EXPECT_EQ(set->width(), made->width());
    EXPECT_EQ(set->label2()->width(), made->label2()->width());
    EXPECT_EQ(set->label1()->width(), made->label1()->width());
    EXPECT_LE(set->label2()->adjacentRight(), set->right());
    made->deleteLayer();
    set->deleteLayer();
  }
}

}  // namespace
}  // namespace string_edit_test
