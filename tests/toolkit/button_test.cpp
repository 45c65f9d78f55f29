// Buttons: size, scripted presses (ignored actions, moving out and back, the right button, report
// at the press), the press delay on a fake clock, latch and toggle texts, exclusive kinds and
// activation.
#include "toolkit/controls/button.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/class_def.h"
#include "model/startup/startup_options.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/events/timer.h"

namespace button_test {
namespace {

class Client : public rt::Object {
  TS_OBJECT(Client)
 public:
  Client* userPushed(Button* b) {
    pushes.push_back({b->mouseButtonPushed(), b->action()});
    return this;
  }
  struct Push {
    int32_t button;
    rt::Sel action;
  };
  std::vector<Push> pushes;
};
TS_CLASS(Client, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("userPushed:", userPushed));

double g_fake_seconds = 0;
// Every look at the clock is a millisecond later.
double fake_clock() { return g_fake_seconds += 0.001; }

class ButtonTest : public layertest::LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    client = rt::make<Client>();
  }
  void TearDown() override {
    for (rt::Object* o : owned) o->free();
    client->free();
    LayerFixture::TearDown();
  }
  Button* button(const char* text, PT at = pt_make(50, 50)) {
    Button* b = Button::str(Button::staticClass(), text);
    owned.push_back(b);
    b->attachTo(root);
    b->outsideOrigin(at);
    b->show();
    b->client(client);
    return b;
  }
  // A press of a mouse button at p, read as the current event.
  void pressAt(PT p, int which = present::kButtonLeft) {
    screen.mouseMove(pt_x(p), pt_y(p));
    screen.button(which, true);
    const uint32_t type = which == present::kButtonLeft     ? kEvLeftButtonDown
                          : which == present::kButtonMiddle ? kEvMiddleButtonDown
                                                            : kEvRightButtonDown;
    while (EventQ::readEvent() != type) {
    }
  }
  void moveTo(PT p) { screen.mouseMove(pt_x(p), pt_y(p)); }
  Client* client = nullptr;
  std::vector<rt::Object*> owned;
};

TEST_F(ButtonTest, SizesItselfAroundItsText) {
  Button* b = button("Go");
  Font* f = b->font();
  EXPECT_EQ(b->borderWidth(), 2);
  EXPECT_EQ(b->extent(), pt_make(f->widthOf("Go") + 12, f->height() + 12));
  auto* ok = static_cast<Button*>(Button::str(DialogButton::staticClass(), "OK"));
  owned.push_back(ok);
  EXPECT_EQ(ok->extent(), pt_make(86, 30));
  startupSettings.touchScreen = 1;
  auto* touch = static_cast<Button*>(Button::str(DialogButton::staticClass(), "A much longer text"));
  startupSettings.touchScreen = 0;
  owned.push_back(touch);
  EXPECT_EQ(touch->extent(), pt_make(86, 38));
}

TEST_F(ButtonTest, FollowsThePressUntilTheRelease) {
  const rt::Sel go = rt::sel<"go">, other = rt::sel<"other">;
  Button* b = button("Press me");
  const PT in = b->center(), out = pt_make(b->right() + 30, b->centerY());

  // All actions ignore: handled, nothing told, no look change.
  pressAt(in);
  screen.button(present::kButtonLeft, false);
  EXPECT_EQ(b->leftButtonDown(), 1);
  EXPECT_TRUE(client->pushes.empty());
  EXPECT_EQ(b->poppedOut(), 1);

  b->action(go);
  // Press, move out, release: raised again, nobody told.
  pressAt(in);
  moveTo(out);
  screen.button(present::kButtonLeft, false);
  EXPECT_EQ(b->leftButtonDown(), 1);
  EXPECT_TRUE(client->pushes.empty());
  EXPECT_EQ(b->poppedOut(), 1);
  // Out and back in: told once, left, its action; left sunken for the client to pop out.
  pressAt(in);
  moveTo(out);
  moveTo(in);
  screen.button(present::kButtonLeft, false);
  EXPECT_EQ(b->leftButtonDown(), 1);
  ASSERT_EQ(client->pushes.size(), 1u);
  EXPECT_EQ(client->pushes[0].button, 1);
  EXPECT_EQ(client->pushes[0].action, go);
  EXPECT_EQ(b->pushedIn(), 1);
  b->popOut();

  // The right button: button 2, the same action until the right one is set apart.
  for (rt::Sel expected : {go, other}) {
    if (expected == other) b->rightButtonAction(other);
    pressAt(in, present::kButtonRight);
    screen.button(present::kButtonRight, false);
    EXPECT_EQ(b->rightButtonDown(), 1);
    EXPECT_EQ(client->pushes.back().button, 2);
    EXPECT_EQ(client->pushes.back().action, expected);
    b->popOut();
  }

  // The middle button: button 3 and its own action.
  const rt::Sel third = rt::sel<"third">;
  b->middleButtonAction(third);
  pressAt(in, present::kButtonMiddle);
  screen.button(present::kButtonMiddle, false);
  EXPECT_EQ(b->middleButtonDown(), 1);
  EXPECT_EQ(client->pushes.back().button, 3);
  EXPECT_EQ(client->pushes.back().action, third);
  b->popOut();

  // Told at the press: the look does not change.
  b->waitWhileMouseButtonDown(0);
  const size_t told = client->pushes.size();
  pressAt(in);
  EXPECT_EQ(b->leftButtonDown(), 1);
  EXPECT_EQ(client->pushes.size(), told + 1);
  EXPECT_EQ(b->poppedOut(), 1);
  screen.button(present::kButtonLeft, false);
  EventQ::readEvent();

  // Inactive, or without a client: the press goes on to the layers behind.
  b->deactivate();
  pressAt(in);
  EXPECT_EQ(b->leftButtonDown(), 0);
  screen.button(present::kButtonLeft, false);
  EventQ::readEvent();
  b->activate();
  b->client(nullptr);
  pressAt(in);
  EXPECT_EQ(b->leftButtonDown(), 0);
  screen.button(present::kButtonLeft, false);
  EventQ::readEvent();
}

TEST_F(ButtonTest, KeepsThePressedLookForThePressDelay) {
  Button* b = button("Slow");
  b->useDelay(1);
  EXPECT_FLOAT_EQ(b->pressDelay(), 0.15f);
  b->delay(0.5f);
  b->delay(0);
  b->delay(-1);
  EXPECT_FLOAT_EQ(b->pressDelay(), 0.5f);
  b->useDelay(1);
  EXPECT_FLOAT_EQ(b->pressDelay(), 0.5f);

  TimerHooks hooks{&fake_clock, nullptr, nullptr};
  timer_set_hooks(&hooks);
  b->pushIn();
  const double pushed = g_fake_seconds;
  b->popOut();
  const double held = g_fake_seconds - pushed;
  TimerHooks plain{nullptr, nullptr, nullptr};
  timer_set_hooks(&plain);
  EXPECT_GE(held, 0.5);
  EXPECT_LT(held, 0.6);
  EXPECT_EQ(b->poppedOut(), 1);
}

TEST_F(ButtonTest, LatchesTogglesAndActivates) {
  Button* t = button("On");
  t->toggleButton(1);
  t->str1("On");
  t->str2("Off");
  EXPECT_STREQ(t->str(), "On");
  t->toggle();
  EXPECT_STREQ(t->str(), "Off");
  EXPECT_EQ(t->toggled(), 1);
  EXPECT_EQ(t->poppedOut(), 1);
  t->toggle();
  EXPECT_STREQ(t->str(), "On");

  // Every factory goes through str:, so both state texts are set.
  auto* f = static_cast<Button*>(StringLayer::strFont(Button::staticClass(), "Both", Font::standard(2)));
  owned.push_back(f);
  f->toggleButton(1);
  f->toggle();
  EXPECT_STREQ(f->str(), "Both");

  Button* l = button("Up", pt_make(50, 120));
  l->latchButton(1);
  l->str2("Down");
  l->switchLatchState();
  EXPECT_STREQ(l->str(), "Down");
  EXPECT_EQ(l->pushedIn(), 1);
  l->str2("Deep");
  EXPECT_STREQ(l->str(), "Deep") << "the shown state's text follows";
  l->switchLatchState();
  EXPECT_STREQ(l->str(), "Up");
  EXPECT_EQ(l->poppedOut(), 1);

  l->toggleButton(1);
  l->latchButton(1);
  EXPECT_EQ(l->latchButton(), 1);
  EXPECT_EQ(l->toggleButton(), 0);
  EXPECT_EQ(l->radioButton(), 0);

  SolidColor* red = SolidColor::withColorIndex(layertest::kRed);
  l->color(red);
  ColorMap* colors = ColorMap::createFor(display);
  colors->putColorMap();
  l->deactivate();
  EXPECT_EQ(l->activated(), 0);
  EXPECT_EQ(l->colorIndex(), stdLightGrey->colorIndex()) << "an inactive button's text is light grey";
  l->deactivate();
  l->activate();
  EXPECT_EQ(l->colorIndex(), layertest::kRed);
  // Highlighting takes the highlight colour for the inside, and unhighlighting gives back the
  // normal one; a second call of either changes nothing.
  Button* h = button("Hi", pt_make(50, 200));
  EXPECT_EQ(h->insideColorIndex(), stdBackground3D->colorIndex());
  SolidColor* green = SolidColor::withColorIndex(layertest::kGreen);
  h->highlightColor(green);
  h->highlight();
  EXPECT_EQ(h->highlighted(), 1);
  EXPECT_EQ(h->insideColorIndex(), layertest::kGreen);
  h->unhighlight();
  h->unhighlight();
  EXPECT_EQ(h->highlighted(), 0);
  EXPECT_EQ(h->insideColorIndex(), stdBackground3D->colorIndex());
  green->free();
  red->free();
  colors->free();
}

}  // namespace
}  // namespace button_test
