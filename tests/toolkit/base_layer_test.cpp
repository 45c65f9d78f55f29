// The root layer's main loop on a headless main window: Control+C, the window's close command and
// the system menu's "quit" each lead to the quit question, a "no" resumes the loop, and the
// question itself (a confirmer) is answered by clicks injected into the screen.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "runtime/class_def.h"
#include "support/capture_printf.h"
#include "support/rt_errors.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/dialogs/confirmer.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/display/cursor.h"
#include "toolkit/display/disp_text.h"
#include "toolkit/display/display.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/font.h"
#include "toolkit/gp_window_fixture.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_api.h"
#include "toolkit/platform/gp_draw.h"

namespace base_layer_test {
namespace {

// Answers the quit question from a script and counts what the loop handed it.
class ScriptedBase : public BaseLayer {
  TS_OBJECT(ScriptedBase)
 public:
  std::vector<int> answers;
  int asked = 0, between = 0, moves = 0, redisplays = 0;
  std::function<void()> work;  // further work between events
  int confirmQuit() override { return asked < int(answers.size()) ? answers[size_t(asked++)] : 1; }
  void betweenEvents() override {
    ++between;
    if (work) work();
  }
  Layer* moveFromUser() override {
    ++moves;
    return this;
  }
};

TS_CLASS(ScriptedBase, BaseLayer, TS_BORDER_LAYER_DESC "i@@", rt::Archivable::no, TS_FIELDS());

std::string g_log;
int logged(const char* fmt, ...) {
  char line[256];
  va_list a;
  va_start(a, fmt);
  int n = std::vsnprintf(line, sizeof line, fmt, a);
  va_end(a);
  g_log += line;
  return n;
}

class BaseLayerLoop : public gptest::GpWindowFixture {
 protected:
  void SetUp() override {
    gptest::GpWindowFixture::SetUp();
    EventQ::initialize();
    EventQ::enableMouseButtons(7);
    display = Display::overWindow(main);
    colors = ColorMap::createFor(display);
    colors->putColorMap();
    root = static_cast<ScriptedBase*>(BaseLayer::onDisplay(ScriptedBase::staticClass(), display));
    ASSERT_NE(root, nullptr);
  }
  void TearDown() override {
    if (root) root->free();
    colors->free();
    gp_releaseWindowDC(gp_mainHwnd(), nullptr);
    gptest::GpWindowFixture::TearDown();
  }

 public:
  void controlC() {
    screen.key(win::VK_CONTROL, true);
    screen.press('C');
    screen.key(win::VK_CONTROL, false);
  }
  // Releases the right button over a row of the system menu opened at (x, y).
  void systemMenuRow(int row, int x = 50, int y = 50) {
    screen.mouseMove(x, y);
    screen.button(present::kButtonRight, true);
    // Where the row will be: the pop-up opens at the press, its title row first.
    PopUpMenu* menu = root->systemMenu();
    menu->outsideOrigin(pt_make(x, y));
    Layer* r = menu->frontLayerAtIndex(uint32_t(row) + 1);
    screen.mouseMove(r->centerX(), r->centerY());
    screen.button(present::kButtonRight, false);
  }

 protected:
  // The colour shown at a point, 0x00BBGGRR.
  uint32_t pixel(int x, int y) {
    gdi::HDC dc = gdi::GetDC(gp_mainHwnd());
    uint32_t c = gdi::GetPixel(dc, x, y) & 0xFFFFFF;
    gdi::ReleaseDC(gp_mainHwnd(), dc);
    return c;
  }
  PT clientSize() {
    GpRect r{0, 0, 0, 0};
    gp_windowSize(main, &r, nullptr);
    return pt_make(r.width, r.height);
  }
  // The desktop colour (0.1, 0.2, 0.2) in 8-bit components trunc(c x 255 + 0.5).
  static constexpr uint32_t kDesktop = 26 | 51 << 8 | 51 << 16;

  Display* display = nullptr;
  ColorMap* colors = nullptr;
  ScriptedBase* root = nullptr;
};

TEST_F(BaseLayerLoop, EachWayToQuitAsksAndANoResumesTheLoop) {
  struct Case {
    const char* name;
    std::function<void(BaseLayerLoop*)> quit;
  };
  const Case cases[] = {
      {"Control+C", [](BaseLayerLoop* t) { t->controlC(); }},
      {"close command",
       [](BaseLayerLoop*) { win::PostMessageA(gp_mainHwnd(), win::WM_SYSCOMMAND, win::SC_CLOSE, 0); }},
      {"system menu quit", [](BaseLayerLoop* t) { t->systemMenuRow(6); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    root->answers = {0, 1};
    root->asked = 0;
    root->between = 0;
    c.quit(this);
    screen.mouseMove(200, 150);  // an event the resumed loop reads
    c.quit(this);
    root->controlStart();
    EXPECT_EQ(root->asked, 2);
    EXPECT_GT(root->between, 2);
    EXPECT_EQ(root->keepControl(), 0);
  }
}

TEST_F(BaseLayerLoop, TheRootFillsTheWindowInTheDesktopColourAndFollowsItsSize) {
  controlC();
  root->controlStart();
  PT size = clientSize();
  EXPECT_EQ(root->extent(), size);
  EXPECT_EQ(pixel(0, 0), kDesktop);
  EXPECT_EQ(pixel(pt_x(size) - 1, pt_y(size) - 1), kDesktop);
  // A resize the loop reads: the root takes the new size and draws, also through the paint's
  // own context, which the end of the paint frees (nothing may use it afterwards).
  win::SetWindowPos(gp_mainHwnd(), nullptr, 0, 0, 320, 240, win::SWP_NOMOVE | win::SWP_NOZORDER);
  controlC();
  root->controlStart();
  EXPECT_EQ(root->extent(), clientSize());
  EXPECT_LT(pt_x(root->extent()), pt_x(size));
}

TEST_F(BaseLayerLoop, SystemMenuItemsThatCannotBeChosenDoNothing) {
  systemMenuRow(3);  // "move"
  controlC();
  root->controlStart();
  EXPECT_EQ(root->moves, 0);
  int n = 0;
  const BaseLayer::MenuItem* items = BaseLayer::systemMenuItems(&n);
  ASSERT_EQ(n, 7);
  EXPECT_STREQ(items[3].label, "move");
  EXPECT_FALSE(items[3].selectable);
  EXPECT_FALSE(items[4].selectable);
  EXPECT_STREQ(items[6].operation, "controlTerminate");
  // The whole menu, in order, as the base layer builds it.
  const struct {
    const char* label;
    const char* operation;
    bool selectable;
  } want[] = {{"redisplay", "display", true},       {"to front", "toFront", true}, {"to back", "toBack", true},
              {"move", "moveFromUser", false},      {"resize", "sizeFromUser", false},
              {"close", "close", true},             {"quit", "controlTerminate", true}};
  for (int i = 0; i < 7; ++i) {
    EXPECT_STREQ(items[i].label, want[i].label) << i;
    EXPECT_STREQ(items[i].operation, want[i].operation) << i;
    EXPECT_EQ(items[i].selectable, want[i].selectable) << i;
  }
  Menu1* menu = root->defaultMenu();
  EXPECT_STREQ(menu->str(), "System Menu");
  menu->free();
}

TEST_F(BaseLayerLoop, TheRootRefusesASecondWindowAndWhatMakesNoSenseForIt) {
  RtErrors errors;
  EXPECT_EQ(BaseLayer::onDisplay(BaseLayer::staticClass(), nullptr), nullptr);
  EXPECT_EQ(errors.last(), "Only one window available at a time");
  EXPECT_EQ(BaseLayer::current(), root);
  // Refused with a logged line; the system menu's "close" leaves the loop running.
  g_log.clear();
  tb_printf_fn previous = tb_printf;
  tb_printf = &logged;
  root->perform(rt::sel<"open">);
  root->perform(rt::sel<"toFront">);
  root->answers = {1};
  systemMenuRow(5);  // "close"
  controlC();
  root->controlStart();
  tb_printf = previous;
  EXPECT_EQ(g_log, "BaseLayer: cannot open\nBaseLayer: cannot toFront\nBaseLayer: cannot close\n");
  EXPECT_EQ(errors.count(), 1u);
  EXPECT_EQ(root->asked, 1);
  // The class-level constructor refuses a second main window the same way, before making one.
  EXPECT_EQ(BaseLayer::originExtent(BaseLayer::staticClass(), 0, pt_make(200, 100)), nullptr);
  EXPECT_EQ(errors.count(), 2u);
  EXPECT_EQ(errors.last(), "Only one window available at a time");
  EXPECT_EQ(BaseLayer::current(), root);
  // The root has no rectangle for the user to draw: its class's fromUser is not implemented, for
  // the root's subclasses too, and makes no layer.
  for (const rt::Class* cls : {BaseLayer::staticClass(), ScriptedBase::staticClass()}) {
    const size_t before = errors.count();
    EXPECT_TRUE(cls->perform(rt::sel<"fromUser">).isNil()) << cls->name();
    EXPECT_EQ(errors.count(), before + 1);
    EXPECT_EQ(errors.last(), std::string("Class : |") + cls->name() +
                                 "|\nMethod: |fromUser|\nMethod |fromUser| not implemented");
  }
  EXPECT_EQ(BaseLayer::current(), root);
}

// A new title goes to the system menu; the pop-up widens to a title wider than itself and keeps
// its height, and never narrows for a short one.
TEST_F(BaseLayerLoop, TheSystemMenuTakesATitleAndThePopUpWidensToIt) {
  PopUpMenu* popup = root->systemMenu();
  const PT before = popup->extent();
  const char* wide = "The system menu of the metrology program, with a long title";
  DispText* image = DispText::strFontColor(wide, Menu::menuFont(), stdText);
  const int16_t titleWidth = pt_x(image->defaultExtent());
  image->free();
  ASSERT_GT(titleWidth, pt_x(before));
  root->menuTitleSTR(wide);
  EXPECT_STREQ(root->baseLayerMenu()->str(), wide);
  EXPECT_EQ(popup->extent(), pt_make(titleWidth, pt_y(before)));
  root->menuTitleSTR("S");
  EXPECT_STREQ(root->baseLayerMenu()->str(), "S");
  EXPECT_EQ(popup->extent(), pt_make(titleWidth, pt_y(before)));
}

// The root's own answers, and a border that the display's size follows: the display is the
// layer's extent plus the border on each side, and the layer stays at (border, border).
TEST_F(BaseLayerLoop, TheRootsAnswersAndItsBorderAgainstTheDisplay) {
  EXPECT_EQ(BaseLayer::defaultWindowOrigin(), pt_make(0, 0));
  EXPECT_EQ(root->cursor(), Cursor::boxCursor());
  EXPECT_EQ(root->leftButtonDown(), 0);
  EXPECT_EQ(root->cursorMove(), 1);
  {
    CapturePrintf log;
    EXPECT_EQ(root->BaseLayer::confirmQuit(), 0) << "nobody can answer: the quit is not confirmed";
    EXPECT_NE(log.text().find("Do you really want to quit?"), std::string::npos) << log.text();
  }
  root->titleSTR("Surface map");
  char title[64] = {};
  win::GetWindowTextA(gp_mainHwnd(), title, int(sizeof title));
  EXPECT_STREQ(title, "Surface map");

  const PT size = clientSize();
  root->borderWidth(4);
  EXPECT_EQ(root->origin(), pt_make(4, 4));
  EXPECT_EQ(root->extent(), pt_make(pt_x(size) - 8, pt_y(size) - 8));
  EXPECT_EQ(clientSize(), size);
  root->extent(pt_make(300, 200));
  EXPECT_EQ(clientSize(), pt_make(308, 208));
  EXPECT_EQ(root->extent(), pt_make(300, 200));
  // The display's origin is where its client area starts, (0, 0) on this platform: the window
  // goes by the offset.
  ASSERT_EQ(display->displayOrigin(), pt_make(0, 0));
  root->origin(pt_make(5, 7));
  gdi::RECT placed{0, 0, 0, 0};
  win::GetWindowRect(gp_mainHwnd(), &placed);
  EXPECT_EQ(placed.left, 5);
  EXPECT_EQ(placed.top, 7);
  EXPECT_EQ(root->origin(), pt_make(4, 4));
  // The window resized from outside: the display tells the root, which takes the new size less
  // the border.
  win::SetWindowPos(gp_mainHwnd(), nullptr, 0, 0, 320, 240, win::SWP_NOMOVE | win::SWP_NOZORDER);
  display->windowChanged();
  const PT now = clientSize();
  EXPECT_EQ(root->origin(), pt_make(4, 4));
  EXPECT_EQ(root->extent(), pt_make(pt_x(now) - 8, pt_y(now) - 8));
}

// The question on the screen: opened at the point, answered by a click on one of its fields;
// clicks elsewhere are ignored, and the screen under it comes back.
TEST_F(BaseLayerLoop, ConfirmerWaitsForAClickOnYesOrNoAndRestoresTheScreen) {
  root->setVisible(1);
  root->display();
  for (int want : {1, 0}) {
    SCOPED_TRACE(want);
    const PT at = pt_make(60, 40);
    Confirmer* c = Confirmer::str(" Quit exits this program. \n Do you want to quit ? ");
    c->outsideOrigin(at);
    StringLayer* field = want ? c->yes() : c->no();
    EXPECT_GT(c->no()->outsideLeft(), c->yes()->outsideRight());
    screen.mouseMove(pt_x(at) + 2, pt_y(at) + 2);  // on the frame: not an answer
    screen.click(present::kButtonLeft);
    screen.mouseMove(pt_x(field->center()), pt_y(field->center()));
    screen.click(present::kButtonLeft);
    EXPECT_EQ(c->forceAnswerAt(at), want);
    c->free();
    for (int y = 0; y < 300; y += 3)
      for (int x = 0; x < 400; x += 3) ASSERT_EQ(pixel(x, y), kDesktop) << x << "," << y;
  }
  // One click decides when asked at a point: elsewhere counts as no.
  Confirmer* c = Confirmer::str("Do you really want to quit?");
  screen.mouseMove(390, 290);
  screen.click(present::kButtonLeft);
  EXPECT_EQ(c->askAt(pt_make(10, 10)), 0);
  c->free();
}

// While a question waits, the work between events goes on, and what it changes on the screen is
// painted at once: a layer that the work recolours and invalidates shows its new colour before
// the question is answered.
TEST_F(BaseLayerLoop, TheScreenIsRepaintedWhileAQuestionWaits) {
  root->setVisible(1);
  root->display();
  BorderLayer* lamp = rt::make<BorderLayer>();
  lamp->borderWidth(0);
  lamp->originExtent(pt_make(300, 200), pt_make(40, 30));
  lamp->insideColor(stdRed);
  root->addFrontLayer(lamp);
  lamp->show();
  const uint32_t red = pixel(320, 215);

  Confirmer* c = Confirmer::str("Do you really want to quit?");
  const PT at = pt_make(20, 20);
  c->outsideOrigin(at);
  const PT yes = c->yes()->center();
  ASSERT_FALSE(c->outsideContainsPt(pt_make(320, 215))) << "the lamp is not under the question";
  // The first read serves the work, which recolours the lamp and asks for it to be painted.
  bool recoloured = false;
  root->work = [&] {
    if (recoloured) return;
    recoloured = true;
    lamp->insideColor(stdGreen);
    win::RECT r{300, 200, 340, 230};
    win::InvalidateRect(gp_mainHwnd(), &r, false);
  };
  static std::vector<std::function<void()>> script;
  static size_t next;
  next = 0;
  uint32_t shownWhileWaiting = 0;
  script = {
      [&] {  // a click on the frame: not an answer, so the question goes on waiting
        screen.mouseMove(pt_x(at) + 2, pt_y(at) + 2);
        screen.click(present::kButtonLeft);
      },
      [&] {
        shownWhileWaiting = pixel(320, 215);
        screen.mouseMove(pt_x(yes), pt_y(yes));
        screen.click(present::kButtonLeft);
      }};
  modalInputSource = [] {
    if (next >= script.size()) std::abort();
    script[next++]();
  };
  EXPECT_EQ(c->forceAnswerAt(at), 1);
  modalInputSource = nullptr;
  root->work = nullptr;
  c->free();
  EXPECT_TRUE(recoloured);
  EXPECT_EQ(next, script.size());
  // The lamp painted directly in its new colour is the reference.
  lamp->display();
  const uint32_t green = pixel(320, 215);
  EXPECT_NE(green, red);
  EXPECT_EQ(shownWhileWaiting, green) << "the invalidated layer was painted while the question waited";
  root->removeFrontLayer(lamp);
  lamp->free();
}

}  // namespace
}  // namespace base_layer_test
