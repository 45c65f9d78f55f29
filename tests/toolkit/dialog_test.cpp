// Message boxes, dialogs, confirmers and prompters driven by scripted input: each modal wait that
// finds no event asks the script for the next input (a key, a click), so every answer path runs
// headless. The screen under each window is compared pixel by pixel after it closes.
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "runtime/class_def.h"
#include "support/capture_printf.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/text_layer.h"
#include "toolkit/dialogs/confirmer.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/dialogs/prompter.h"
#include "toolkit/dialogs/system_box.h"
#include "core/system/message_box.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/modal_script.h"
#include "toolkit/layers/layer_group.h"
#include "toolkit/events/timer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/fake_clock.h"
#include "toolkit/platform/gp_window.h"

// Counts the times it is asked to accept.
class Acceptor : public rt::Object {
  TS_OBJECT(Acceptor)
 public:
  int32_t accepted = 0;
  int32_t accept() { return ++accepted; }
};
TS_CLASS(Acceptor, rt::Object, "#SSi", rt::Archivable::no, TS_FIELDS(accepted), TS_OP("accept", accept));

namespace layertest {
namespace dialog_test {
namespace {

auto& g_script = scriptSteps();
int g_served = 0;

void served() { ++g_served; }

class DialogTest : public ModalScriptFixture {
 protected:
  void SetUp() override {
    ModalScriptFixture::SetUp();
    g_served = 0;
    modalServeBetweenEvents = served;
    probe(root, 30, 40, 200, 120, kRed);
    probe(root, 150, 100, 120, 120, kBlue);
  }
  void TearDown() override {
    gp_backgroundModeFlag = 0;
    ModalScriptFixture::TearDown();
  }
  // A press at one point released at another.
  void drag(PT from, PT to) {
    g_script.push_back([this, from, to] {
      screen.mouseMove(pt_x(from), pt_y(from));
      screen.button(present::kButtonLeft, true);
      screen.mouseMove(pt_x(to), pt_y(to));
      screen.button(present::kButtonLeft, false);
    });
  }
  // Where the buttons of a dialog made the same way will be (the layout depends only on the text).
  struct Keys {
    PT yes, no;
  };
  Keys keysOf(const char* text, bool two) {
    Dialog* d = static_cast<Dialog*>(MsgBox::newMessageSTR(Dialog::staticClass(), text));
    if (two) {
      d->addNoButton();
      d->format();
      d->outsideCenter(desktopCenter());
    }
    Keys k{d->yesButton()->center(), d->noButton() ? d->noButton()->center() : PT(0)};
    d->deleteLayer();
    return k;
  }
};

constexpr int kOtherKey = 'X';
enum Input { kReturn, kEscape, kOther, kClickYes, kClickNo, kClickElsewhereThenReturn, kPressYesReleaseOutsideThenNo };

TEST_F(DialogTest, ConfirmIsAnsweredByEveryKeyAndByItsButton) {
  const char* text = "Calibration saved";
  const Keys keys = keysOf(text, false);
  struct Case {
    Input input;
    int escaped;
  } cases[] = {{kReturn, 0}, {kEscape, 1}, {kOther, 0}, {kClickYes, 0}, {kClickElsewhereThenReturn, 0}};
  const std::vector<uint32_t> before = pixels();
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.input));
    switch (c.input) {
      case kReturn: key(win::VK_RETURN); break;
      case kEscape: key(win::VK_ESCAPE); break;
      case kOther: key(kOtherKey); break;
      case kClickYes: click(keys.yes); break;
      default:
        click(pt_make(5, 5));
        key(win::VK_RETURN);
        break;
    }
    Dialog::confirmSTR(nullptr, text);
    EXPECT_EQ(Dialog::wasEscaped(), c.escaped);
    EXPECT_TRUE(g_script.empty());
    EXPECT_EQ(pixels(), before) << "the screen under the dialog is back";
  }
  EXPECT_GT(g_served, 0) << "the modal waits serve the root between events";
}

TEST_F(DialogTest, DecideAnswersYesOnlyForReturnOrTheYesButton) {
  const char* text = "Overwrite the file?";
  const Keys keys = keysOf(text, true);
  struct Case {
    Input input;
    int answer, escaped;
  } cases[] = {{kReturn, 1, 0},   {kEscape, 0, 1},        {kClickYes, 1, 0},
               {kClickNo, 0, 0},  {kOther, 1, 0} /* ignored, then Return */,
               {kPressYesReleaseOutsideThenNo, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.input));
    switch (c.input) {
      case kReturn: key(win::VK_RETURN); break;
      case kEscape: key(win::VK_ESCAPE); break;
      case kClickYes: click(keys.yes); break;
      case kClickNo: click(keys.no); break;
      case kOther:
        key(kOtherKey);
        key(win::VK_RETURN);
        break;
      default:
        drag(keys.yes, pt_make(5, 5));
        click(keys.no);
        break;
    }
    EXPECT_EQ(Dialog::decideSTR(nullptr, text), c.answer);
    EXPECT_EQ(Dialog::wasEscaped(), c.escaped);
  }
}

// The modal loop's key answers by key code: line feed and Return say YES, Escape and the comma
// (44, posted by other code; no key makes it) say NO, every other code says nothing.
TEST(DialogKeys, ModalKeyAnswersByCode) {
  const struct {
    int32_t code, answer;
  } rows[] = {{9, -1},  {10, 1},  {11, -1}, {12, -1}, {13, 1},  {14, -1},
              {26, -1}, {27, 0},  {28, -1}, {43, -1}, {44, 0},  {45, -1}, {0, -1}};
  for (const auto& r : rows) EXPECT_EQ(modalKeyAnswer(r.code), r.answer) << r.code;
}

TEST_F(DialogTest, EnableDisableAnswersOneOnlyForEnable) {
  const char* text = " Enable or disable touch screen options ";
  Dialog* d = Dialog::create(nullptr);
  d->titleSTR("Enable or Disable Feature");
  d->messageSTR(text);
  d->addNoButton();
  d->format();
  d->outsideCenter(desktopCenter());
  const PT enable = d->yesButton()->center(), disable = d->noButton()->center();
  d->deleteLayer();
  click(enable);
  EXPECT_EQ(Dialog::enableDisableFeatureSTR(nullptr, text), 1);
  click(disable);
  EXPECT_EQ(Dialog::enableDisableFeatureSTR(nullptr, text), 0);
  key(win::VK_ESCAPE);
  EXPECT_EQ(Dialog::enableDisableFeatureSTR(nullptr, text), 0);
  EXPECT_EQ(Dialog::wasEscaped(), 1);
}

TEST_F(DialogTest, MessageBoxLayoutHasEqualMarginsAndStacksItsParts) {
  for (int kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    MsgBox* (*make[])(const rt::Class*, const char*) = {&MsgBox::newMessageSTR, &MsgBox::newWarningMessageSTR,
                                                         &MsgBox::newErrorMessageSTR, &MsgBox::newHelpMessageSTR};
    const char* titles[] = {"Message", "Warning Message", "Error Message", "Help Text"};
    MsgBox* b = make[kind](nullptr, "");
    EXPECT_STREQ(b->title(), titles[kind]);
    // The parts' border width, and the help box's 12 rows of 30 columns.
    EXPECT_EQ(b->partBorderWidth(), 2);
    if (kind == 3) {
      EXPECT_EQ(b->textLayer()->rows(), 12);
      EXPECT_EQ(b->textLayer()->cols(), 30);
    }
    TextLayer* t = b->textLayer();
    Layer* body = b->applicationLayer();
    ASSERT_NE(t, nullptr);
    // The body fits its one layer with 20 pixels before and after it (the far edge counted from
    // the layer's last pixel), then spans the box; the layer is centred in it.
    const int fitted = 20 + t->outsideWidth() - 1 + 20 + 2 * body->borderWidth();
    const int title = pt_x(b->titleLayer()->defaultExtent());
    EXPECT_EQ(b->width(), std::max(fitted, title + 2 * b->titleLayer()->borderWidth()));
    EXPECT_EQ(body->outsideWidth(), b->width());
    EXPECT_EQ(body->height(), 20 + t->outsideHeight() - 1 + 20);
    EXPECT_LE(std::abs(pt_x(t->outsideCenter()) - pt_x(body->center())), 1);
    EXPECT_LE(std::abs(pt_y(t->outsideCenter()) - pt_y(body->center())), 1);
    EXPECT_EQ(b->titleLayer()->outsideOrigin(), b->origin());
    EXPECT_EQ(b->titleLayer()->outsideWidth(), b->width());
    EXPECT_EQ(body->outsideTop(), b->titleLayer()->adjacentBottom() + 2);
    EXPECT_EQ(body->outsideBottom(), b->bottom());
    EXPECT_EQ(b->height(), b->titleLayer()->outsideHeight() + body->outsideHeight() + 2);
    b->deleteLayer();
  }
}

// Each kind's title strip has its own inside and text colours; the message text of every kind is
// white on black. The named colours are stood in for by distinct indexes.
TEST_F(DialogTest, EachKindOfBoxHasItsTitleColours) {
  SolidColor** named[] = {&stdGreen, &stdYellow, &stdRed, &stdBlue, &stdBlack, &stdWhite};
  SolidColor* kept[6];
  for (int i = 0; i < 6; ++i) {
    kept[i] = *named[i];
    *named[i] = SolidColor::withColorIndex(uint16_t(40 + i));
  }
  const int green = 40, yellow = 41, red = 42, blue = 43, black = 44, white = 45;
  const struct {
    MsgBox* (*make)(const rt::Class*, const char*);
    int inside, text;
  } kinds[] = {{&MsgBox::newMessageSTR, green, black},
               {&MsgBox::newWarningMessageSTR, yellow, black},
               {&MsgBox::newErrorMessageSTR, red, white},
               {&MsgBox::newHelpMessageSTR, blue, yellow}};
  for (const auto& k : kinds) {
    MsgBox* b = k.make(nullptr, "Lamp");
    SCOPED_TRACE(b->title());
    auto* inside = static_cast<SolidColor*>(b->titleLayer()->insideColor());
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->colorIndex(), k.inside);
    ASSERT_NE(b->titleLayer()->color(), nullptr);
    EXPECT_EQ(b->titleLayer()->color()->colorIndex(), k.text);
    ASSERT_NE(b->textLayer()->color(), nullptr);
    EXPECT_EQ(b->textLayer()->color()->colorIndex(), white);
    auto* paper = static_cast<SolidColor*>(b->textLayer()->insideColor());
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(paper->colorIndex(), black);
    b->deleteLayer();
  }
  // A box's inside colour is its body's too, given by name or by index.
  MsgBox* b = MsgBox::newMessageSTR(nullptr, "Lamp");
  b->perform(rt::sel<"insideColor:">, static_cast<rt::Object*>(stdRed));
  auto* body = static_cast<BorderLayer*>(b->applicationLayer());
  EXPECT_EQ(b->insideColorIndex(), red);
  EXPECT_EQ(body->insideColorIndex(), red);
  b->insideColorIndex(blue);
  EXPECT_EQ(b->insideColorIndex(), blue);
  EXPECT_EQ(body->insideColorIndex(), blue);
  // Without a body only the box takes it.
  b->applicationLayer(nullptr);
  b->insideColor(stdGreen);
  EXPECT_EQ(b->insideColorIndex(), green);
  b->insideColorIndex(red);
  EXPECT_EQ(b->insideColorIndex(), red);
  b->deleteLayer();
  for (int i = 0; i < 6; ++i) {
    (*named[i])->free();
    *named[i] = kept[i];
  }
}

TEST_F(DialogTest, DialogLayoutStacksTitleBodyAndButtons) {
  for (bool two : {false, true}) {
    SCOPED_TRACE(two);
    Dialog* d = static_cast<Dialog*>(MsgBox::newMessageSTR(Dialog::staticClass(), "Lamp warming up"));
    if (two) d->addNoButton();
    d->format();
    Layer* title = d->titleLayer();
    Layer* body = d->applicationLayer();
    Layer* keys = d->buttonGroup();
    EXPECT_STREQ(d->yesButton()->str(), two ? "YES" : "OK");
    EXPECT_EQ(d->noButton() != nullptr, two);
    EXPECT_EQ(d->yesButton()->extent(), pt_make(86, 30));
    EXPECT_EQ(d->width(), std::max({title->outsideWidth(), body->outsideWidth(), keys->outsideWidth()}));
    EXPECT_EQ(d->height(), title->outsideHeight() + body->outsideHeight() + keys->outsideHeight() + 2);
    EXPECT_EQ(title->outsideOrigin(), d->origin());
    EXPECT_EQ(body->outsideTop(), title->adjacentBottom() + 2);
    EXPECT_EQ(keys->outsideTop(), d->bottom() - keys->outsideHeight() + 2);
    EXPECT_EQ(keys->outsideWidth(), d->width());
    d->deleteLayer();
  }
}

TEST_F(DialogTest, AMessageIsShownAndLoggedAsItIsNeverAsAFormat) {
  const char* text = "100% of %s @%n done";
  MsgBox* b = MsgBox::newErrorMessageSTR(nullptr, text);
  EXPECT_STREQ(b->messageText(), text);
  EXPECT_EQ(b->textLayer()->rowText(0), text);
  b->deleteLayer();
  gp_backgroundModeFlag = 1;
  CapturePrintf log;
  Dialog::confirmErrorSTR(nullptr, text);
  EXPECT_NE(log.text().find(std::string("Error Message: ") + text), std::string::npos) << log.text();
  // A formatted form formats once: what the arguments bring in stays as it is.
  log.clear();
  Dialog::confirmWarningSprintf(nullptr, "%s of %d", "50%d @%s", 7);
  EXPECT_NE(log.text().find("Warning Message: 50%d @%s of 7"), std::string::npos) << log.text();
  // Marked wide text is shown through the code page, also as a formatted argument.
  const char16_t wide[] = {0xFFFE, u'G', u'r', 0xF6, 0xDF, u'e', u' ', 0x2713, u'%', 0};
  const char* asNarrow = reinterpret_cast<const char*>(wide);
  b = MsgBox::newMessageSTR(nullptr, asNarrow);
  EXPECT_STREQ(b->messageText(), "Gr\xF6\xDF" "e ?%");
  EXPECT_EQ(b->textLayer()->rowText(0), "Gr\xF6\xDF" "e ?%");
  b->deleteLayer();
  log.clear();
  Dialog::confirmSprintf(nullptr, "[%s]", asNarrow);
  EXPECT_NE(log.text().find("Message: [Gr\xF6\xDF" "e ?%]"), std::string::npos) << log.text();
}

// A press and its release given apart: the button follows the press through the modal reads, so
// the script is asked for the release and the work between events goes on meanwhile.
TEST_F(DialogTest, AButtonFollowsItsPressThroughTheModalReads) {
  const char* text = "Overwrite the reference?";
  const Keys keys = keysOf(text, true);
  struct Case {
    PT press, release;
    int answer;
  } cases[] = {{keys.yes, keys.yes, 1}, {keys.no, keys.no, 0}};
  for (const Case& c : cases) {
    g_script.push_back([this, c] {
      screen.mouseMove(pt_x(c.press), pt_y(c.press));
      screen.button(present::kButtonLeft, true);
    });
    int servedAtPress = -1;
    g_script.push_back([this, c, &servedAtPress] {
      servedAtPress = g_served;
      screen.mouseMove(pt_x(c.release), pt_y(c.release));
      screen.button(present::kButtonLeft, false);
    });
    g_served = 0;
    EXPECT_EQ(Dialog::decideSTR(nullptr, text), c.answer);
    EXPECT_GT(servedAtPress, 0);
    EXPECT_GT(g_served, servedAtPress) << "the release was read and served as well";
  }
}

// Without a display and without scripted input nothing could ever answer: every window gives
// its safe answer at once (Escape, No) and logs its text, also when the given input runs out.
TEST_F(DialogTest, WithNobodyToAnswerNothingWaitsForever) {
  modalInputSource = nullptr;
  CapturePrintf log;
  Dialog::confirmSTR(nullptr, "Scan finished");
  EXPECT_EQ(Dialog::wasEscaped(), 1);
  EXPECT_EQ(Dialog::decideSTR(nullptr, "Delete the data?"), 0);
  EXPECT_EQ(Confirmer::askSTR("Do you really want to quit?"), 0);
  Prompter::promptSTR(" Press a key or mouse button. ");
  for (const char* seen : {"Message: Scan finished", "Message: Delete the data?", "Do you really want to quit?",
                           "Press a key or mouse button."})
    EXPECT_NE(log.text().find(seen), std::string::npos) << seen;
  // The input given runs out before an answer: a click beside the fields, then nothing.
  Confirmer* c = Confirmer::str("Do you really want to quit?");
  screen.mouseMove(3, 3);
  screen.click(present::kButtonLeft);
  EXPECT_EQ(c->forceAnswerAt(pt_make(100, 100)), 0);
  c->free();
  screen.press(kOtherKey);  // ignored by a question with two buttons
  EXPECT_EQ(Dialog::decideSTR(nullptr, "Delete the data?"), 0);
  EXPECT_EQ(Dialog::wasEscaped(), 1);
}

TEST_F(DialogTest, InTheBackgroundNothingWaitsAndTheDefaultsAnswer) {
  gp_backgroundModeFlag = 1;
  CapturePrintf log;
  Dialog::confirmSTR(nullptr, "saved");
  EXPECT_EQ(Dialog::wasEscaped(), 0);
  EXPECT_EQ(Dialog::decideSTR(nullptr, "go on?"), 1);
  EXPECT_EQ(Confirmer::askSTR("Do you really want to quit?"), 0);
  Prompter::promptSTR(" Press a key or mouse button. ");
  EXPECT_NE(log.text().find("Message: go on?"), std::string::npos);
  EXPECT_NE(log.text().find("Do you really want to quit?"), std::string::npos);
}

TEST_F(DialogTest, ConfirmerAnswersAtItsFieldsAndRestoresTheScreen) {
  const std::vector<uint32_t> before = pixels();
  Confirmer* c = Confirmer::str("Do you really want to quit?");
  const PT where = pt_make(60, 70);
  // Where the fields land once the confirmer is opened at the point.
  const PT shift = pt_sub(where, c->outsideOrigin());
  const PT yes = pt_add(c->yes()->center(), shift), no = pt_add(c->no()->center(), shift);
  const PT outside = pt_add(where, pt_make(2, 2));  // on the frame, in neither field

  // A click at a point, or a key (as the dialogs take them: Return is Yes, Escape No, others
  // nothing).
  struct Input {
    PT at;
    int key;
  };
  const Input kYes{yes, 0}, kNo{no, 0}, kOutside{outside, 0}, kReturn{0, win::VK_RETURN},
      kEscape{0, win::VK_ESCAPE}, kOther{0, kOtherKey};
  struct Case {
    bool force;
    std::vector<Input> inputs;
    int answer;
  } cases[] = {{false, {kYes}, 1},           {false, {kNo}, 0},      {false, {kOutside}, 0},
               {true, {kOutside, kYes}, 1},  {true, {kOutside, kOutside, kNo}, 0},
               {false, {kReturn}, 1},        {false, {kEscape}, 0},  {true, {kOther, kReturn}, 1},
               {true, {kOther, kEscape}, 0}, {false, {kOther, kYes}, 1}};
  for (const Case& k : cases) {
    for (const Input& in : k.inputs)
      if (in.key) key(in.key);
      else click(in.at);
    bool seen_up = false;
    // The first input is asked for while the confirmer is up: look at the screen then.
    auto first = std::move(g_script.front());
    g_script.front() = [&, first] {
      seen_up = pixels() != before;
      first();
    };
    EXPECT_EQ(k.force ? c->forceAnswerAt(where) : c->askAt(where), k.answer);
    EXPECT_TRUE(seen_up) << "the confirmer was on the screen while it waited";
    EXPECT_EQ(pixels(), before) << "the screen under it is back";
    EXPECT_EQ(c->backLayer(), nullptr);
  }
  c->free();
}

TEST_F(DialogTest, ConfirmerSizeTakesTheWiderOfTextAndFields) {
  Confirmer* narrow = Confirmer::str("?");
  const int fields = narrow->yes()->outsideWidth() + narrow->no()->outsideWidth() + 10;
  EXPECT_EQ(narrow->width(), fields + 20);
  EXPECT_EQ(narrow->height(), pt_y(narrow->textExtent()) + narrow->yes()->outsideHeight() + 30);
  Confirmer* wide = Confirmer::str("Do you really want to quit this program now and lose everything?");
  EXPECT_EQ(wide->width(), pt_x(wide->textExtent()) + 20);
  narrow->free();
  wide->free();
}

TEST_F(DialogTest, PrompterWaitsForAKeyOrATimeAndRestoresTheScreen) {
  const std::vector<uint32_t> before = pixels();
  Prompter* p = Prompter::showStr(" Press a key or mouse button. ");
  p->outsideCenter(pt_make(200, 150));
  key(kOtherKey);
  p->waitForUser();
  EXPECT_EQ(pixels(), before);
  p->waitFor(0);
  EXPECT_EQ(pixels(), before);
  p->free();
  MsgBox* b = MsgBox::newWarningMessageSTR(nullptr, "Lamp is cold");
  b->showFor(0);
  EXPECT_EQ(pixels(), before);
  // Shown for a while, the box is on the screen while the time runs (the clock moves only in the
  // sleeps, which look at the screen as it is).
  static present::HeadlessPresenter* s_screen;
  static PT s_at;
  static uint32_t s_under;
  static bool s_shown;
  static double s_now;
  s_screen = &screen, s_at = b->center(), s_shown = false, s_now = 0;
  s_under = screen.pixel(pt_x(s_at), pt_y(s_at));
  const TimerHooks clock{[] { return s_now; },
                         [](int32_t ms) {
                           s_shown = s_shown || s_screen->pixel(pt_x(s_at), pt_y(s_at)) != s_under;
                           s_now += ms / 1000.0;
                         },
                         nullptr};
  timer_set_hooks(&clock);
  b->showFor(0.5f);
  timer_set_hooks(nullptr);
  EXPECT_TRUE(s_shown) << "the box was on the screen while it was shown";
  EXPECT_EQ(pixels(), before);
  b->deleteLayer();
}

TEST_F(DialogTest, AModelessDialogHasItsClientPerformTheButtonsActions) {
  Acceptor* a = rt::make<Acceptor>();
  Dialog* d = static_cast<Dialog*>(MsgBox::newMessageSTR(Dialog::staticClass(), "Stage moved"));
  d->client(a);
  d->yesSelector(rt::sel<"accept">);
  gp_currentEvent.type = kEvKeyboard;
  gp_currentEvent.key_code = 13;
  d->mustDo(1);
  EXPECT_EQ(d->keyboardEvent(), 0) << "not shown: no keys taken";
  d->show();
  EXPECT_EQ(d->keyboardEvent(), 1);
  EXPECT_EQ(a->accepted, 1);
  d->mustDo(0);
  EXPECT_EQ(d->keyboardEvent(), 0);
  // A click on the button through the layer tree, as the main loop hands it on.
  const PT yes = d->yesButton()->center();
  screen.mouseMove(pt_x(yes), pt_y(yes));
  screen.click(present::kButtonLeft);
  while (EventQ::readEvent() != kEvLeftButtonDown) {
  }
  EXPECT_EQ(root->processEvent(), 1);
  EXPECT_EQ(a->accepted, 2);
  d->deleteLayer();
  a->free();
}

TEST_F(DialogTest, SystemMessageBoxesAreDialogsOfTheProgram) {
  u_box_presenter_fn saved = u_box_presenter;
  dialogs_install_box_presenter();
  struct Case {
    uint16_t style;
    int vk, answer;
  } cases[] = {{MB_OK, win::VK_RETURN, IDOK},          {MB_OKCANCEL, win::VK_RETURN, IDOK},
               {MB_OKCANCEL, win::VK_ESCAPE, IDCANCEL}, {MB_YESNO | MB_ICONWARNING, win::VK_RETURN, IDYES},
               {MB_YESNO, win::VK_ESCAPE, IDNO},        {MB_RETRYCANCEL | MB_ICONERROR, win::VK_RETURN, IDRETRY}};
  const std::vector<uint32_t> before = pixels();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    key(c.vk);
    CapturePrintf log;
    EXPECT_EQ(u_message_box(c.style, "WARNING", "%s", "100%s done"), c.answer);
    EXPECT_EQ(log.text(), "") << "shown, not logged";
    EXPECT_EQ(pixels(), before);
  }
  {
    // Three buttons are more than a dialog has: the previous presenter answers (and logs).
    CapturePrintf log;
    u_message_box(MB_YESNOCANCEL, "Save", "%s", "Save changes?");
    EXPECT_NE(log.text().find("Save: Save changes?"), std::string::npos);
  }
  u_box_presenter = saved;
}

}  // namespace layertest

}  // namespace
}  // namespace dialog_test
