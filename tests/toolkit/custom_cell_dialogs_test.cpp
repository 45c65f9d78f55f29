// The custom result and custom control dialogs run with scripted clicks and keys: the cell each
// answers (class, ident, label, units and converter, width, capacity, first value), and nil for
// every way of cancelling.
#include "toolkit/dialogs/custom_cell_dialogs.h"

#include <functional>
#include <string>
#include <vector>

#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "support/rt_errors.h"
#include "results/numeric/bool_dc.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/str_dc.h"
#include "toolkit/controls/check_box.h"
#include "toolkit/controls/chooser.h"
#include "toolkit/display/cursor.h"
#include "toolkit/controls/button.h"
#include "toolkit/dialogs/choose_dialog.h"
#include "toolkit/controls/button.h"
#include "toolkit/layers/layer_group.h"
#include "toolkit/modal_script.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/str_pc.h"

// A stand-in converter: the dialogs only hand it on to the cells they make.
class StandInCvtr : public rt::Object {
  TS_OBJECT(StandInCvtr)
};
TS_CLASS(StandInCvtr, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

// An application as far as the dialogs ask it: its four unit converters, by name.
class ConvApp : public rt::Object {
  TS_OBJECT(ConvApp)
 public:
  // The slots follow one order, height 0, linear 1, lateral 2, angle 3. The conv columns of the
  // case tables index this array, so reordering the slots breaks the expected converters.
  rt::Object* conv[4] = {};
  rt::Object* height() { return conv[0]; }
  rt::Object* linear() { return conv[1]; }
  rt::Object* lateral() { return conv[2]; }
  rt::Object* angle() { return conv[3]; }
};
// Each operation name is bound to one method above, so asking for "angleUnitsConverter" answers
// conv[3]. The names have to match what the dialogs ask for, whatever the C++ methods are called.
TS_CLASS(ConvApp, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("heightUnitsConverter", height),
         TS_OP("linearUnitsConverter", linear), TS_OP("lateralUnitsConverter", lateral),
         TS_OP("angleUnitsConverter", angle));

namespace layertest {
namespace custom_cell_dialogs_test {
namespace {

using fdlg::CustomBox;
// The first two accept the dialog and give a cell; the last two cancel it and give null. Each
// outcome can be reached by key and by mouse.
enum class End { Return, ClickOk, Escape, ClickCancel };

// Every test queues its clicks and keys first and then makes the one call that runs the dialog,
// which consumes them in that order. A step queued after that call would come too late to answer
// it.
class CustomCellDialogTest : public ModalScriptFixture {
 protected:
  void SetUp() override {
    ModalScriptFixture::SetUp();
    // The application does not free its converters itself, so the fixture keeps both: it fills the
    // four slots here and releases them in TearDown.
    app = rt::make<ConvApp>();
    for (auto*& c : app->conv) c = rt::make<StandInCvtr>();
  }
  void TearDown() override {
    // The converters are reached through app, so they go before it. Cells that name them have been
    // freed by the tests by then.
    for (auto* c : app->conv) c->free();
    app->free();
    ModalScriptFixture::TearDown();
  }
  // Clicks on the middle of a box, wherever the dialog stands once shown.
  void clickBox(CustomTypeDialog** d, CustomBox b) {
    // The step runs later, inside the dialog's wait, so the box's centre is read at that moment.
    // It holds the address of the caller's variable, which must therefore stay in scope until the
    // dialog has answered.
    then([this, d, b] {
      clickNow((*d)->checkBox(b)->center());
    });
  }
  void finish(CustomTypeDialog** d, End e) {
    switch (e) {
      case End::Return: key(win::VK_RETURN); break;
      case End::Escape: key(win::VK_ESCAPE); break;
      case End::ClickOk:
      case End::ClickCancel:
        // Both clicks share one step, and e picks the button when it runs: the yes button for
        // ClickOk, otherwise the no button.
        then([this, d, e] {
          DialogButton* k = e == End::ClickOk ? (*d)->yesButton() : (*d)->noButton();
          clickNow(k->center());
        });
        break;
    }
  }
  // Runs one whole dialog: queue the box clicks, queue the ending, then let newCellWithIdentSTR
  // wait and answer. The caller owns the returned cell and frees it; a cancelled dialog gives
  // null.
  rt::Object* run(bool result, const std::vector<CustomBox>& clicks, End e, const char* ident) {
    // The cast gives both arms of the conditional one type, since the two dialog classes are
    // siblings and their pointers do not convert to each other.
    CustomTypeDialog* d = result ? static_cast<CustomTypeDialog*>(CustomResultDialog::masterModelNew(nullptr, app))
                                 : CustomControlDialog::masterModelNew(nullptr, app);
    for (CustomBox b : clicks) clickBox(&d, b);
    finish(&d, e);
    rt::Object* cell = d->newCellWithIdentSTR(ident);
    // The dialog goes before the cell is looked at, so the checks that follow also show that the
    // cell does not depend on the dialog that made it.
    d->deleteLayer();
    return cell;
  }
  ConvApp* app = nullptr;
};

// Data cells and control cells are both asked through the selector, so one helper serves the two
// families without a cast.
const char* labelOf(rt::Object* c) { return c->perform(rt::sel<"labelSTR">).str(); }
const char* identOf(rt::Object* c) { return c->perform(rt::sel<"identSTR">).str(); }

void freeCell(rt::Object* c) {
  if (c) c->free();
}

TEST_F(CustomCellDialogTest, ResultsAreMadeWithTheirIdentLabelUnitsAndWidth) {
  // Unit codes and converters of the result quantities; labels "<kind> <number>:".
  const struct {
    // Boxes are clicked in this order. An empty list leaves the dialog at its first choice, which
    // is Boolean.
    std::vector<CustomBox> clicks;
    End end;
    // The digits after the prefix become the label's number, all of them: "D_CUSTOM_RESULT_12"
    // with Linear checked gives "Linear 12:".
    const char* ident;
    const rt::Class* cls;
    const char* label;
    // Compared for numeric cells alone; in Boolean and Text rows this and conv are fillers. Height
    // expects 102 here but 15 in the table for controls, while Linear (18) and Angle (33) agree in
    // both.
    int32_t units;
    int conv;  // index into the application's converters, -1 none
  } cases[] = {
      {{}, End::Return, "D_CUSTOM_RESULT_1", BoolDC::staticClass(), "Boolean 1:", 0, -1},
      {{CustomBox::Boolean}, End::ClickOk, "D_CUSTOM_RESULT_2", BoolDC::staticClass(), "Boolean 2:", 0, -1},
      {{CustomBox::Text}, End::Return, "D_CUSTOM_RESULT_4", StrDC::staticClass(), "Text 4:", 0, -1},
      {{CustomBox::Numeric}, End::Return, "D_CUSTOM_RESULT_5", NumDC::staticClass(), "Numeric 5:", 0, -1},
      {{CustomBox::Numeric, CustomBox::Height}, End::Return, "D_CUSTOM_RESULT_3", NumDC::staticClass(),
       "Height 3:", 102, 0},
      {{CustomBox::Numeric, CustomBox::Height, CustomBox::Height}, End::Return, "D_CUSTOM_RESULT_3",
       NumDC::staticClass(), "Height 3:", 102, 0},
      {{CustomBox::Numeric, CustomBox::Linear}, End::Return, "D_CUSTOM_RESULT_12", NumDC::staticClass(),
       "Linear 12:", 18, 1},
      {{CustomBox::Numeric, CustomBox::Lateral}, End::Return, "D_CUSTOM_RESULT_7", NumDC::staticClass(),
       "Lateral 7:", 101, 2},
      {{CustomBox::Numeric, CustomBox::Angle}, End::Return, "D_CUSTOM_RESULT_8", NumDC::staticClass(),
       "Angle 8:", 33, 3},
      {{CustomBox::Numeric, CustomBox::Height, CustomBox::NoUnits}, End::Return, "D_CUSTOM_RESULT_9",
       NumDC::staticClass(), "Numeric 9:", 0, -1},
      // Units are locked until Numeric is checked; checking a type again keeps it.
      {{CustomBox::Angle, CustomBox::Text, CustomBox::Text}, End::Return, "D_CUSTOM_RESULT_6",
       StrDC::staticClass(), "Text 6:", 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    rt::Object* cell = run(true, c.clicks, c.end, c.ident);
    ASSERT_NE(cell, nullptr);
    // The class is compared by identity, so a subclass of the expected one would fail here
    // although is<> below might accept it.
    EXPECT_EQ(cell->isA(), c.cls);
    EXPECT_STREQ(identOf(cell), c.ident);
    EXPECT_STREQ(labelOf(cell), c.label);
    EXPECT_EQ(cell->perform(rt::sel<"menuKey">).integer(), 3);
    EXPECT_EQ(static_cast<DataCell*>(cell)->masterModel(), app);
    if (auto* n = cell->is<NumDC>() ? static_cast<NumDC*>(cell) : nullptr) {
      EXPECT_EQ(n->internalUnits(), c.units);
      // Pointer equality shows that the cell got the application's own converter. With conv 2,
      // Lateral must name app->conv[2]; with -1 there must be none.
      EXPECT_EQ(n->unitsConverter(), c.conv < 0 ? nullptr : app->conv[c.conv]);
    }
    if (auto* s = cell->is<StrDC>() ? static_cast<StrDC*>(cell) : nullptr) {
      EXPECT_EQ(s->defaultWidth(), 20);
    }
    freeCell(cell);
  }
}

TEST_F(CustomCellDialogTest, ControlsAreMadeWithTheirIdentLabelUnitsAndFirstValue) {
  const struct {
    std::vector<CustomBox> clicks;
    const char* ident;
    const rt::Class* cls;
    const char* label;
    int32_t units;
    int conv;
  } cases[] = {
      {{}, "P_CUSTOM_CONTROL_1", BoolPC::staticClass(), "Boolean 1:", 0, -1},
      {{CustomBox::Text}, "P_CUSTOM_CONTROL_2", StrPC::staticClass(), "Text 2:", 0, -1},
      {{CustomBox::Numeric}, "P_CUSTOM_CONTROL_3", NumPC::staticClass(), "Numeric 3:", 0, -1},
      {{CustomBox::Numeric, CustomBox::Height}, "P_CUSTOM_CONTROL_3", NumPC::staticClass(), "Height 3:", 15, 0},
      {{CustomBox::Numeric, CustomBox::Linear}, "P_CUSTOM_CONTROL_10", NumPC::staticClass(), "Linear 10:", 18, 1},
      {{CustomBox::Numeric, CustomBox::Angle}, "P_CUSTOM_CONTROL_2", NumPC::staticClass(), "Angle 2:", 33, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    rt::Object* cell = run(false, c.clicks, End::Return, c.ident);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->isA(), c.cls);
    EXPECT_STREQ(identOf(cell), c.ident);
    EXPECT_STREQ(labelOf(cell), c.label);
    if (auto* b = cell->is<BoolPC>() ? static_cast<BoolPC*>(cell) : nullptr) {
      // A new Boolean control already counts as holding data, and that data is off, so it is
      // usable before anyone touches it.
      EXPECT_TRUE(b->dataValid());
      EXPECT_EQ(b->state(), 0);
    }
    if (auto* s = cell->is<StrPC>() ? static_cast<StrPC*>(cell) : nullptr) {
      EXPECT_STREQ(s->string(), "<Enter text here>");
      EXPECT_EQ(s->maxLen(), 80);
      EXPECT_EQ(s->defaultWidth(), 20);
      // The copy is its own cell: its text changes alone, within its capacity.
      EXPECT_NE(s->string(std::string(80, 'x').c_str()), nullptr);
      // The capacity counts characters without the terminator: 80 fit, 81 are refused with null.
      // The next check shows that a refused text leaves the earlier one whole and not cut short.
      EXPECT_EQ(s->string(std::string(81, 'x').c_str()), nullptr);
      EXPECT_EQ(std::string(s->string()), std::string(80, 'x'));
    }
    if (auto* n = cell->is<NumPC>() ? static_cast<NumPC*>(cell) : nullptr) {
      EXPECT_TRUE(n->dataValid());
      EXPECT_EQ(n->number(), 0.0);
      EXPECT_EQ(n->hugeAllowed(), 1);
      EXPECT_EQ(n->internalUnits(), c.units);
      EXPECT_EQ(n->unitsConverter(), c.conv < 0 ? nullptr : app->conv[c.conv]);
      // Null means "no complaint" here, the opposite of string() above, where null means the text
      // was refused.
      EXPECT_EQ(n->valueDescr("?"), nullptr);  // the entry that means no value is accepted
    }
    freeCell(cell);
  }
}

TEST_F(CustomCellDialogTest, CancelAndEscapeAnswerNothingAndOtherKeysWait) {
  for (End e : {End::Escape, End::ClickCancel}) {
    // Numeric is checked before the cancel, so this also shows that a choice already made is
    // dropped and yields no cell.
    EXPECT_EQ(run(true, {CustomBox::Numeric}, e, "D_CUSTOM_RESULT_1"), nullptr);
    EXPECT_EQ(run(false, {}, e, "P_CUSTOM_CONTROL_1"), nullptr);
  }
  // A letter does nothing; the dialog waits for Return.
  CustomTypeDialog* d = CustomControlDialog::masterModelNew(nullptr, app);
  // The letter is queued ahead of Return, which run() cannot do. Had it cancelled the dialog the
  // cell would be null, and had it changed the type the label would not read "Boolean 4:".
  key('Q');
  key(win::VK_RETURN);
  rt::Object* cell = d->newCellWithIdentSTR("P_CUSTOM_CONTROL_4");
  d->deleteLayer();
  ASSERT_NE(cell, nullptr);
  EXPECT_STREQ(labelOf(cell), "Boolean 4:");
  freeCell(cell);
}

TEST_F(CustomCellDialogTest, WhileTheyWaitThePointerIsTheArrowAndTheStackIsPoppedAfter) {
  for (bool result : {true, false}) {
    CustomTypeDialog* d = result ? static_cast<CustomTypeDialog*>(CustomResultDialog::masterModelNew(nullptr, app))
                                 : CustomControlDialog::masterModelNew(nullptr, app);
    const uint32_t depth = Cursor::depth();
    // Starts as null, so that a step that never ran cannot pass for the arrow in the comparison
    // below.
    Cursor* waiting = nullptr;
    // The pointer is noted before Escape is pressed, while the dialog is still waiting. Capturing
    // the local by reference works because the step runs inside the newCellWithIdentSTR call
    // below.
    then([this, &waiting] {
      waiting = Cursor::current();
      screen.press(win::VK_ESCAPE);
    });
    EXPECT_EQ(d->newCellWithIdentSTR(result ? "D_CUSTOM_RESULT_1" : "P_CUSTOM_CONTROL_1"), nullptr);
    d->deleteLayer();
    EXPECT_EQ(waiting, Cursor::builtin(Cursor::kArrow)) << result;
    EXPECT_EQ(Cursor::depth(), depth);
  }
}

TEST_F(CustomCellDialogTest, TheDialogShowsItsBoxesInTwoColumnsWithTheirUnits) {
  // This dialog is measured without being run, so its titles, boxes and layout must be complete as
  // soon as masterModelNew returns.
  CustomResultDialog* d = CustomResultDialog::masterModelNew(nullptr, app);
  EXPECT_STREQ(d->title(), " Select Custom Result Type ");
  EXPECT_STREQ(d->yesButton()->str(), " OK ");
  EXPECT_STREQ(d->noButton()->str(), " Cancel ");
  // The padding is part of the text: this label and the Lateral one are both 15 characters long,
  // so trimming either would fail the comparison.
  EXPECT_STREQ(d->checkBox(CustomBox::Height)->str(), " Height (q)    ");
  EXPECT_STREQ(d->checkBox(CustomBox::Lateral)->str(), " Lateral (pix) ");
  EXPECT_STREQ(d->unitsLabel()->str(), "Numeric result units: ");
  CustomControlDialog* controls = CustomControlDialog::masterModelNew(nullptr, app);
  EXPECT_STREQ(controls->unitsLabel()->str(), "Numeric control units: ");
  controls->deleteLayer();
  auto L = [&](CustomBox b) { return d->checkBox(b)->outsideLeft(); };
  auto T = [&](CustomBox b) { return d->checkBox(b)->outsideTop(); };
  EXPECT_EQ(T(CustomBox::Boolean), T(CustomBox::Text));
  EXPECT_EQ(L(CustomBox::Boolean), L(CustomBox::Numeric));
  // This is the gap between the columns: with Boolean at 10 and 100 wide, Text must start at 130,
  // since 130 - 100 - 10 = 20.
  EXPECT_EQ(L(CustomBox::Text) - d->checkBox(CustomBox::Boolean)->outsideWidth() - L(CustomBox::Boolean), 20);
  EXPECT_EQ(T(CustomBox::NoUnits), T(CustomBox::Height));
  EXPECT_EQ(L(CustomBox::Height), L(CustomBox::Lateral));
  EXPECT_EQ(L(CustomBox::NoUnits), L(CustomBox::Angle));
  EXPECT_EQ(T(CustomBox::Linear), T(CustomBox::Lateral));
  EXPECT_GT(T(CustomBox::Angle), T(CustomBox::Linear));
  // Every box lies inside the dialog.
  for (CustomBox b : d->choice().boxes()) {
    LabelCheckBox* box = d->checkBox(b);
    EXPECT_GE(box->outsideLeft(), d->left());
    EXPECT_LE(box->outsideLeft() + box->outsideWidth(), d->right());
    // Tops grow downwards, so a box must start at or below the title's lower edge and end at or
    // above the buttons. Touching is allowed.
    EXPECT_GE(box->outsideTop(), d->titleLayer()->adjacentBottom());
    EXPECT_LE(box->outsideTop() + box->outsideHeight(), d->buttonGroup()->outsideTop());
  }
  d->deleteLayer();
}

TEST_F(CustomCellDialogTest, AnIdentWithoutThePrefixIsNotRelabelledAndReported) {
  CustomTypeDialog* d = CustomResultDialog::masterModelNew(nullptr, app);
  // Set up before the call whose report it has to catch.
  RtErrors errors;
  // Makes the cell directly without running the dialog, so no steps are queued and the type is
  // still Boolean. The ident ends in a number, but without the expected prefix the label stays
  // plain "Boolean", with neither number nor colon.
  rt::Object* cell = d->createNewCellWithIdentSTR("D_OTHER_3");
  ASSERT_NE(cell, nullptr);
  EXPECT_STREQ(labelOf(cell), "Boolean");
  EXPECT_NE(errors.last().find(" Internal error "), std::string::npos) << errors.last();
  cell->free();
  d->deleteLayer();
}

// ---- the numeric result with its unit category and precision

class CustomNumericCellTest : public CustomCellDialogTest {
 protected:
  // Picks the category in row i of the choice dialog once it is up, then Return.
  void pick(CustomCellDialog* d, int row) {
    // The choice dialog is looked up inside the step because it exists just while the question is
    // up; chooseDialog() is null again once newCell() has returned.
    then([this, d, row] { clickNow(d->chooseDialog()->theChooser()->buttonAt(row)->center()); });
    key(win::VK_RETURN);
  }
  // Types a text into the input box that asks for the precision, then Return.
  void typePrecision(const std::string& text) {
    // The text is captured by value, as the step outlives this call. One step types a whole answer
    // with its Return, so each call answers one asking of the question.
    then([this, text] {
      // press takes virtual key codes, in which letters carry their upper-case ASCII value and
      // digits their own. 'a' (97) becomes 'A' (65); unchanged, 97 would be a key of the numeric
      // pad.
      for (char c : text) screen.press(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
      screen.press(win::VK_RETURN);
    });
  }
  // Sets what the cell is to be, then newCell() asks the questions, so picks and typed texts must
  // be queued beforehand. Null means a question was cancelled; otherwise the caller frees the
  // cell.
  NumDC* make(CustomCellDialog* d) {
    d->newDataCellOfClass(NumDC::staticClass(), app, "D_CUSTOM_RESULT_4", "Flatness 4:");
    rt::Object* c = d->newCell();
    return c && c->is<NumDC>() ? static_cast<NumDC*>(c) : nullptr;
  }
};

TEST_F(CustomNumericCellTest, TheCategoryGivesTheUnitsAndSomeUnitsAskForAPrecision) {
  const struct {
    int row;
    std::vector<std::string> typed;  // the precision texts, in order; empty: not asked
    int32_t units, precision;
    int conv;
  } cases[] = {
      {0, {}, 0, 0, -1},                        // None
      {1, {}, 102, 0, 0},                       // Height, in whole steps
      {2, {}, 101, 0, 2},                       // Lateral, in pixels
      {3, {"3a"}, 18, 3, 1},                    // Linear: digits then a letter give 3
      {4, {"x2", "5"}, 33, 5, 3},               // Angle: asked again until a number leads the text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    auto* d = rt::make<CustomCellDialog>();
    pick(d, c.row);
    // Queued after the category, since the precision is asked second. For Angle, "x2" is turned
    // down and the question comes again, so "5" needs a step of its own.
    for (const std::string& t : c.typed) typePrecision(t);
    NumDC* n = make(d);
    ASSERT_NE(n, nullptr);
    EXPECT_STREQ(n->identSTR(), "D_CUSTOM_RESULT_4");
    EXPECT_STREQ(n->labelSTR(), "Flatness 4:");
    EXPECT_EQ(n->menuKey(), 3);
    EXPECT_EQ(n->internalUnits(), c.units);
    EXPECT_EQ(n->internalPrec(), c.precision);
    EXPECT_EQ(n->unitsConverter(), c.conv < 0 ? nullptr : app->conv[c.conv]);
    EXPECT_EQ(d->chooseDialog(), nullptr);
    n->free();
    d->free();
  }
}

TEST_F(CustomNumericCellTest, TheCategoryIsAskedUnderItsTitleWithDoneAndCancel) {
  auto* d = rt::make<CustomCellDialog>();
  std::string title, yes, no;
  // The texts are copied out while the question is up, as the dialog can no longer be reached
  // afterwards. Row 0 has no units and asks for no precision, so the single Return below finishes
  // it.
  then([&] {
    title = d->chooseDialog()->title();
    yes = d->chooseDialog()->yesButton()->str();
    no = d->chooseDialog()->noButton()->str();
    clickNow(d->chooseDialog()->theChooser()->buttonAt(0)->center());
  });
  key(win::VK_RETURN);
  NumDC* n = make(d);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(title, "Select Unit Category");
  EXPECT_EQ(yes, "Done");
  EXPECT_EQ(no, "Cancel");
  n->free();
  d->free();
}

TEST_F(CustomNumericCellTest, CancellingEitherQuestionMakesNoCell) {
  auto* d = rt::make<CustomCellDialog>();
  key(win::VK_ESCAPE);
  EXPECT_EQ(make(d), nullptr);
  // Row 3 is Linear, which goes on to ask for a precision; the Escape queued next cancels that
  // second question. The same object is used again after the first cancel, so a cancelled run must
  // leave it ready for another.
  pick(d, 3);
  then([this] { screen.press(win::VK_ESCAPE); });
  EXPECT_EQ(make(d), nullptr);
  // Another class than NumDC asks nothing and makes nothing.
  d->newDataCellOfClass(StrDC::staticClass(), app, "D_CUSTOM_RESULT_4", "Text 4:");
  // No step is queued for this call, so a question put up here would find no answer in the script.
  EXPECT_EQ(d->newCell(), nullptr);
  d->free();
}

}  // namespace layertest

}  // namespace
}  // namespace custom_cell_dialogs_test
