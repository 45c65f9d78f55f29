/*
 * Runs expandItemCodes on texts with '@' codes and compares the filled buffer, or the message
 * handed back, with what is expected. The models declared here publish their accessors as
 * operations through TS_CLASS, and the expansion finds them by selector, so a test can offer a
 * model that lacks some of them. The fixture fills the cells, its expand helper makes the call and
 * takes over the message, and tests that need empty or invalid data change single cells first.
 * Calls that must end the program run as death tests.
 */
#include "model/item_codes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/system/message_box.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"

namespace item_codes_test {

// A cell of the application model as the item codes read it.
class ItemCell : public rt::Object {
  TS_OBJECT(ItemCell)
 public:
  int32_t dataValid() const { return valid; }
  const char* string() const { return text.c_str(); }
  double number() const { return value; }
  int32_t valid = 1;
  std::string text;
  double value = 0;
};

// An application model with the twelve cells the codes name.
class ItemModel : public rt::Object {
  TS_OBJECT(ItemModel)
 public:
  // The ten text cells come first, in the order of the names array in
  // EveryCodeNamesItsCellAndDescription, which indexes cells by number; moving an entry means
  // moving its name too.
  enum { LotPC, LotAC, PartPC, PartAC, SerPC, SerAC, PatPC, PatAC, WfPC, WfAC, Row, Col, Count };
  ItemModel() {
    // The reference to the pointer stores the new cell in the array; a plain auto* would fill a
    // copy and leave terminate to free uninitialised pointers.
    for (auto*& c : cells) c = rt::make<ItemCell>();
  }
  void terminate() override {
    for (auto* c : cells) c->free();
    rt::Object::terminate();
  }
  ItemCell* lotNumPC() { return cells[LotPC]; }
  ItemCell* lotNumAC() { return cells[LotAC]; }
  ItemCell* partNumPC() { return cells[PartPC]; }
  ItemCell* partNumAC() { return cells[PartAC]; }
  ItemCell* partSerNumPC() { return cells[SerPC]; }
  ItemCell* partSerNumAC() { return cells[SerAC]; }
  ItemCell* patternFilePC() { return cells[PatPC]; }
  ItemCell* patternFileAC() { return cells[PatAC]; }
  ItemCell* withinFieldPatternFilePC() { return cells[WfPC]; }
  ItemCell* withinFieldPatternFileAC() { return cells[WfAC]; }
  ItemCell* patternRowAC() { return cells[Row]; }
  ItemCell* patternColAC() { return cells[Col]; }
  ItemCell* cells[Count];
};

// A model that lacks the pattern cells.
class LotOnlyModel : public rt::Object {
  TS_OBJECT(LotOnlyModel)
 public:
  // Answers the selector but with no cell, which is a different failure from a selector the class
  // doesn't have.
  ItemCell* lotNumPC() { return nullptr; }
};

TS_CLASS(ItemCell, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("dataValid", dataValid),
         TS_OP("string", string), TS_OP("number", number));
TS_CLASS(ItemModel, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("lotNumPC", lotNumPC),
         TS_OP("lotNumAC", lotNumAC), TS_OP("partNumPC", partNumPC), TS_OP("partNumAC", partNumAC),
         TS_OP("partSerNumPC", partSerNumPC), TS_OP("partSerNumAC", partSerNumAC),
         TS_OP("patternFilePC", patternFilePC), TS_OP("patternFileAC", patternFileAC),
         TS_OP("withinFieldPatternFilePC", withinFieldPatternFilePC),
         TS_OP("withinFieldPatternFileAC", withinFieldPatternFileAC), TS_OP("patternRowAC", patternRowAC),
         TS_OP("patternColAC", patternColAC));
TS_CLASS(LotOnlyModel, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("lotNumPC", lotNumPC));

namespace {

class ItemCodes : public ::testing::Test {
 protected:
  void SetUp() override {
    model = rt::make<ItemModel>();
    model->cells[ItemModel::LotPC]->text = "  LOT42 ";
    model->cells[ItemModel::LotAC]->text = "lotattr";
    model->cells[ItemModel::PartPC]->text = "P-7";
    model->cells[ItemModel::SerPC]->text = "S001";
    model->cells[ItemModel::PatPC]->text = "grid.v2.pat";
    // Neither value is whole, so the kind of conversion shows: 7.9 must print as 7, where rounding
    // gives 8, and -3.2 as -3, where rounding down gives -4.
    model->cells[ItemModel::Row]->value = 7.9;
    model->cells[ItemModel::Col]->value = -3.2;
  }
  void TearDown() override { model->free(); }
  // The expansion, or "!" and the message.
  std::string expand(const char* text, size_t size = 128) {
    // The '#' filling makes a missing terminator visible, since the characters after the text
    // would then show up in the result.
    std::string buf(size, '#');
    rt::CharString* msg = expandItemCodes(model, text, buf.data(), size);
    // A null answer means success. Otherwise the message belongs to the caller, so its text is
    // copied before it is freed. partial is set on this failure path alone and keeps its old value
    // after a success.
    if (!msg) return buf.c_str();
    std::string m = std::string("!") + msg->str();
    msg->free();
    partial = buf.c_str();
    return m;
  }
  ItemModel* model = nullptr;
  std::string partial;
};

TEST_F(ItemCodes, CodesExpandToTheirCells) {
  const struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"no codes", "no codes"},
      {"@LNx", "LOT42x"},          // two-letter code, trimmed text, then the next letter
      {"@Lx", "LOT42x"},           // the one-letter code of the same cell
      {"@ln/@PN/@S", "lotattr/P-7/S001"},
      {"@PF.dat", "grid.v2.dat"},  // a file cell loses its last extension
      {"r@pr!%03d!c@pc!%d!", "r007c-3"},
      {"@pr!0x%04X!", "0x0007"},
      {"@pr!%s!", "%s"},            // not an integer format: shown as it stands
      {"@pr!%d%d!", "%d%d"},
      {"@pr!%n!", "%n"},
      {"@pr!%ld!", "%ld"},
      {"@pr!%*d!", "%*d"},
      {"@pr!100%%=%d!", "100%=7"},
      {"@pr!%00000000000000003d!", "007"},  // the longest format taken: 19 characters
  };
  for (const auto& c : cases) EXPECT_EQ(expand(c.text), c.want) << c.text;
}

TEST_F(ItemCodes, EveryCodeNamesItsCellAndDescription) {
  // Each code of the table: the cell it reads (every cell holds its own name with an
  // extension), whether the extension goes, and the description its empty-cell message uses.
  const struct {
    const char* code;
    int cell;
    bool strips;
    const char* description;
  } rows[] = {
      {"@LN", ItemModel::LotPC, false, "Lot Num control"},
      {"@ln", ItemModel::LotAC, false, "Lot Num attribute"},
      {"@PN", ItemModel::PartPC, false, "Part Num control"},
      {"@pn", ItemModel::PartAC, false, "Part Num attribute"},
      {"@SN", ItemModel::SerPC, false, "Part Ser Num control"},
      {"@sn", ItemModel::SerAC, false, "Part Ser Num attribute"},
      {"@PF", ItemModel::PatPC, true, "Pattern File control"},
      {"@pf", ItemModel::PatAC, true, "Pattern File attribute"},
      {"@WF", ItemModel::WfPC, true, "Within Field Pattern File control"},
      {"@wf", ItemModel::WfAC, true, "Within Field Pattern File attribute"},
      {"@L", ItemModel::LotPC, false, "Lot Num control"},
      {"@P", ItemModel::PartPC, false, "Part Num control"},
      {"@S", ItemModel::SerPC, false, "Part Ser Num control"},
  };
  const char* names[] = {"lotpc", "lotac", "partpc", "partac", "serpc", "serac",
                         "patpc", "patac", "wfpc",  "wfac"};
  for (const auto& r : rows) {
    // Refilled on each pass because the end of the pass before emptied one cell. As the ten text
    // cells hold different names, reading the wrong one shows in the result.
    for (int i = 0; i < 10; ++i) model->cells[i]->text = std::string(names[i]) + ".x";
    // For example "@PF|" must give "patpc|" and "@LN|" must give "lotpc.x|". The bar also follows
    // the one-letter codes, where it must not be taken as a second letter.
    std::string want = std::string(names[r.cell]) + (r.strips ? "" : ".x") + "|";
    EXPECT_EQ(expand((std::string(r.code) + "|").c_str()), want) << r.code;
    model->cells[r.cell]->text = "";
    EXPECT_EQ(expand(r.code), std::string("! The ") + r.description + " referenced by code \"" + r.code +
                                  "\" is empty. ")
        << r.code;
  }
  // Without a format the cell's text is used, and that is empty here even though its number is
  // -3.2.
  EXPECT_EQ(expand("@pc"), "! The Pattern Col attribute referenced by code \"@pc\" is empty. ");
}

TEST_F(ItemCodes, UserMistakesAnswerMessages) {
  model->cells[ItemModel::PartAC]->text = "   ";
  model->cells[ItemModel::SerAC]->valid = 0;
  const struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"a@Qxyz", "! Unknown code \"@Qx\". "},
      {"a@", "! Unknown code \"@\". "},
      {"@pn", "! The Part Num attribute referenced by code \"@pn\" is empty. "},
      {"@pr", "! The Pattern Row attribute referenced by code \"@pr\" is empty. "},
      {"@sn", "! The Part Ser Num attribute referenced by code \"@sn\" \n does not contain valid data. "},
      {"@pr!%0000000000000000003d!", "! The format specification following code \"@pr\" is too long. "},
      {"@pr!%000000000000000003d!", "! The format specification following code \"@pr\" is too long. "},  // 20
  };
  for (const auto& c : cases) EXPECT_EQ(expand(c.text), c.want) << c.text;
}

TEST_F(ItemCodes, TooLongExpansionKeepsThePartialResultWithinTheBuffer) {
  const std::string tooLong = "! Result of expansion of '@' codes is too long. ";
  EXPECT_EQ(expand("ab@LN", 7), tooLong);  // "abLOT42" needs 8 bytes with its terminator
  // The cell's text is left out whole when it doesn't fit, while plain text is copied as far as it
  // goes: five letters and the terminator fill the six bytes below.
  EXPECT_EQ(partial, "ab");
  EXPECT_EQ(expand("ab@LN", 8), "abLOT42");
  EXPECT_EQ(expand("abcdef", 6), tooLong);
  EXPECT_EQ(partial, "abcde");
  EXPECT_EQ(expand("x@pr!%0999d!", 64), tooLong);
}

// Goes straight to descriptor 2 because EXPECT_EXIT matches its pattern against the child's
// standard error. The negation with the void cast discards the result without a compiler warning.
void writeErr(const char* s) { (void)!write(2, s, std::strlen(s)); }
void fatalWith(rt::Object* model, const char* text, size_t size) {
  // The replacement needs no undoing: this runs in the child process of a death test. Answering
  // IDOK at once keeps the box from waiting for a user.
  u_box_presenter = [](uint16_t, const char*, const char* msg) {
    writeErr(msg);
    return int(IDOK);
  };
  char buf[64];
  expandItemCodes(model, text, buf, size);
}

TEST_F(ItemCodes, BrokenModelOrArgumentsEndTheProgram) {
  EXPECT_EXIT(fatalWith(model, "abc", 2), testing::ExitedWithCode(1), "expandItemCodes: invalid parameter");
  EXPECT_EXIT(fatalWith(nullptr, "abc", 8), testing::ExitedWithCode(1), "expandItemCodes: invalid parameter");
  auto* lotOnly = rt::make<LotOnlyModel>();
  EXPECT_EXIT(fatalWith(lotOnly, "@pr", 8), testing::ExitedWithCode(1),
              "expandItemCodes: masterModel does not respond to selector patternRowAC");
  EXPECT_EXIT(fatalWith(lotOnly, "@L", 8), testing::ExitedWithCode(1), "expandItemCodes: lotNumPC returned nil");
  // Still alive here, since the calls above ran in child processes.
  lotOnly->free();
}

}  // namespace

}  // namespace item_codes_test
