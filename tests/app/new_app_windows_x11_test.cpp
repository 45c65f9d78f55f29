// A new application of each family built as a newcomer builds it, on a real X server (a private
// Xvfb, real input through xdotool): its empty window says how to add windows; then, chosen from
// the window menus, a control window, a button in it, a data window and a report window, each put
// down by a click (at its offered size, clear of what is there, the window growing to hold it and
// staying on the screen) or by a sweep (at the place and size swept), each drawn on the server's
// screenshot. A fourth application is refused before anything of it is made: the desktop's
// screenshot and icons stay as they were, and the icons of the applications lie apart. And the
// pattern editor's buttons answer a real click, Goto Origin without an origin with its refusal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/app_desktop.h"
#include "app/views/app_vw.h"
#include "model/startup/startup_services.h"
#include "desktop_on_x.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "runtime/selector.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/controls/menu.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/controls/button.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/x11_window_fixture.h"
#include "views/data_vw.h"
#include "views/std_vw.h"

namespace {

// A screen of the size a newcomer works on: the windows of their offered sizes fit it.
constexpr int kW = 1600, kH = 1200;
// The title bars of the windows (0, 0, 1) and the scheme's white text (0.98).
constexpr uint32_t kTitle = 255;
constexpr uint32_t kWhite = 250 << 16 | 250 << 8 | 250;

std::vector<std::string> g_refusals;
void record_refusal(const char* text) { g_refusals.emplace_back(text ? text : ""); }

// The entry with the text below the menu, depth first; nil when there is none.
Menu* entry_in(Menu* m, const char* text) {
  if (m->str() && std::string(m->str()) == text) return m;
  rt::OrdCltn* kids = m->isKindOf(AdHocMenu::staticClass()) ? nullptr : m->children();
  for (uint32_t i = 0; kids && i < kids->size(); ++i)
    if (rt::Object* k = kids->at(int(i)); k && k->isKindOf(Menu::staticClass()))
      if (Menu* found = entry_in(static_cast<Menu*>(k), text)) return found;
  return nullptr;
}

// The first entry below the menu that does something.
Menu* first_leaf(Menu* m) {
  rt::OrdCltn* kids = m->isKindOf(AdHocMenu::staticClass()) ? nullptr : m->children();
  if (!kids || kids->size() == 0) return m->selector() ? m : nullptr;
  for (uint32_t i = 0; i < kids->size(); ++i)
    if (rt::Object* k = kids->at(int(i)); k && k->isKindOf(Menu::staticClass()))
      if (Menu* found = first_leaf(static_cast<Menu*>(k))) return found;
  return nullptr;
}

// The gestures that put a new window or item down: a click at a point, or a sweep from one point
// to another (press, drag, release).
struct Gesture {
  bool sweep;
  int x, y, x2, y2;
};

struct Family {
  const char* name;
  const char* make;  // the desktop's New Application operation
  const char* label;  // the application's window title begins so
  const char* panelClick;  // what a click on the panel button says, when it has nothing to step
};
const Family kFamilies[] = {
    {"RQI", "newThreeFlatApp", "Three Flat", " No instrument aperture selected. "},
    {"Peralux", "newPeraluxApp", "Peralux", nullptr},
    {"Microscope", "newStepHtApp", "Step Height", nullptr},
};

class NewAppWindowsOnX : public gptest::X11Fixture<DesktopOnX, kW, kH> {
 protected:
  PT screenSize() const override { return pt_make(kW, kH); }
  void SetUp() override {
    X11Fixture::SetUp();
    if (!started_) return;
    saved_ = dialog_services.confirmError;
    dialog_services.confirmError = &record_refusal;
    g_refusals.clear();
    desk_->show();
    gp_sync(0);
  }
  void TearDown() override {
    if (started_) dialog_services.confirmError = saved_;
    X11Fixture::TearDown();
  }

  // A new application of the family from the desktop's New Application operation; its window.
  AppVw* newApp(const Family& f) {
    const int before = desk_->loadedCount();
    // Whatever its making asks (a missing instrument) takes the default answer.
    gp_backgroundModeFlag = 1;
    desk_->perform(rt::intern(f.make));
    gp_backgroundModeFlag = 0;
    EventQ::flush();
    if (desk_->loadedCount() != before + 1) return nullptr;
    App* app = desk_->appModelFrontMost();
    return app ? desk_->appViewForModel(app) : nullptr;
  }

  // Chooses the entry of the window's menu (the head's first entry that does something when
  // entry is nil; the named one when the head is nil) while xdotool makes the gesture in the
  // window; the view it added to the area, or nil.
  Layer* place(Layer* window, const char* head, const char* entry, const Gesture& g, Layer* area) {
    Menu1* menu = window->isKindOf(StdVw::staticClass()) ? static_cast<StdVw*>(window)->defaultMenu()
                                                         : static_cast<StdLayer2*>(window)->defaultMenu();
    if (!menu) return nullptr;
    Menu* under = head ? entry_in(menu, head) : menu;
    Menu* chosen = !under ? nullptr : entry ? entry_in(under, entry) : first_leaf(under);
    if (!chosen && under && head) chosen = first_leaf(under);
    if (!chosen) {
      ADD_FAILURE() << "no entry " << (entry ? entry : "") << " under " << (head ? head : "the menu");
      menu->free();
      return nullptr;
    }
    std::set<Layer*> before;
    for (uint32_t i = 0; i < area->frontLayerCount(); ++i) before.insert(area->frontLayerAtIndex(i));
    const std::string w = std::to_string(xid());
    const auto at = [&](int x, int y) { return " mousemove --window " + w + " " + std::to_string(x) + " " + std::to_string(y); };
    // The pointer comes to the point from beside it: the outline follows it there.
    std::string script = "sleep 0.6; xdotool" + at(g.x - 7, g.y - 5) + " sleep 0.2" + at(g.x, g.y) + " sleep 0.2";
    script += g.sweep ? " mousedown 1 sleep 0.2" + at((g.x + g.x2) / 2, (g.y + g.y2) / 2) + " sleep 0.2" + at(g.x2, g.y2) +
                            " sleep 0.2 mouseup 1"
                      : " click 1";
    const pid_t gesture = spawn({"sh", "-c", script});
    EXPECT_GT(gesture, 0);
    chosen->performActionOnWithWith(nullptr, chosen, nullptr);
    int status = 0;
    if (gesture > 0) waitpid(gesture, &status, 0);
    menu->free();
    EventQ::flush();
    for (uint32_t i = 0; i < area->frontLayerCount(); ++i)
      if (!before.count(area->frontLayerAtIndex(i))) return area->frontLayerAtIndex(i);
    return nullptr;
  }

  xvfb::Xwd shot() {
    gp_sync(0);
    xvfb::Xwd s;
    EXPECT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp_ / "screen.xwd", &s));
    return s;
  }
  static int count(const xvfb::Xwd& s, uint32_t colour, int l, int t, int r, int b) {
    int n = 0;
    for (int y = std::max(t, 0); y <= std::min(b, s.height - 1); ++y)
      for (int x = std::max(l, 0); x <= std::min(r, s.width - 1); ++x) n += s.at(x, y) == colour;
    return n;
  }

  void build(const Family& f, bool sweep);

  void (*saved_)(const char*) = nullptr;
  TempDir tmp_;
};

// The desktop on a smaller screen, where the windows of their offered sizes do not all fit.
class NewAppWindowsOnSmallScreen : public NewAppWindowsOnX {
 protected:
  PT screenSize() const override { return pt_make(1024, 768); }
};

bool inside(const Layer* v, const Layer* area) {
  return v->outsideLeft() >= area->left() && v->outsideTop() >= area->top() &&
         v->outsideLeft() + v->outsideWidth() <= area->left() + area->width() &&
         v->outsideTop() + v->outsideHeight() <= area->top() + area->height();
}

// The windows and items of the area that overlap the view.
std::string overlaps(Layer* v, Layer* area) {
  std::string out;
  for (uint32_t i = 0; i < area->frontLayerCount(); ++i) {
    Layer* o = area->frontLayerAtIndex(i);
    if (o == v || !o->respondsTo(rt::sel<"config">)) continue;
    if (o->outsideLeft() < v->outsideLeft() + v->outsideWidth() && v->outsideLeft() < o->outsideLeft() + o->outsideWidth() &&
        o->outsideTop() < v->outsideTop() + v->outsideHeight() && v->outsideTop() < o->outsideTop() + o->outsideHeight())
      out += std::string(" ") + o->name();
  }
  return out;
}

// A new application of the family built from its menus by clicks or by sweeps, then closed.
void NewAppWindowsOnX::build(const Family& f, bool sweep) {
  const int screenW = pt_x(screenSize()), screenH = pt_y(screenSize());
  AppVw* app = newApp(f);
  ASSERT_NE(app, nullptr) << "no window opened";
  g_refusals.clear();  // what its making said of a missing instrument
  EXPECT_EQ(std::string(app->str()).rfind(f.label, 0), 0u) << app->str();
  Layer* area = app->applicationLayer();
  if (sweep) {
    // The user makes the window as large as the screen first.
    app->erase();
    app->outsideOrigin(pt_make(0, 0));
    app->outsideExtent(pt_make(screenW, screenH));
    app->show();
  }
  // Empty, the window says in its middle what its menu adds.
  ASSERT_TRUE(app->showsHint());
  xvfb::Xwd s = shot();
  EXPECT_GT(count(s, kWhite, area->left(), area->centerY() - 40, area->left() + area->width(), area->centerY() + 40), 200)
      << "the hint is not on the screen";

  // The panel button ("No Aperture") clicked with no aperture to step says so.
  if (f.panelClick) {
    Layer* panel = nullptr;
    for (uint32_t i = 0; i < area->frontLayerCount() && !panel; ++i)
      if (area->frontLayerAtIndex(i)->isKindOf(rt::class_named("PanelButtonVw"))) panel = area->frontLayerAtIndex(i);
    ASSERT_NE(panel, nullptr);
    panel->perform(rt::sel<"config">).obj()->perform(rt::sel<"performLeftButtonAction">);
    EXPECT_STREQ(app->messageText(), f.panelClick);
    s = shot();
    EXPECT_GT(count(s, kWhite, area->left(), area->top() + area->height() - 18, area->left() + area->width() - 20,
                    area->top() + area->height() - 2),
              50)
        << "the message is not on the screen";
    app->messageArea("");
  }
  const int l = area->left(), t = area->top();
  const auto gesture = [&](int x, int y, int x2, int y2) {
    return sweep ? Gesture{true, x, y, x2, y2} : Gesture{false, area->centerX(), area->centerY(), 0, 0};
  };
  // The control window, with a button in it.
  Layer* controls = place(app, nullptr, "New Control Window", gesture(l + 10, t + 40, l + 250, t + 330), area);
  ASSERT_NE(controls, nullptr);
  ASSERT_TRUE(controls->isKindOf(ParamVw::staticClass()));
  EXPECT_FALSE(app->showsHint()) << "the hint goes with the first window";
  Layer* inner = static_cast<StdVw*>(controls)->applicationLayer();
  const Gesture drag = sweep ? Gesture{true, inner->left() + 60, inner->top() + 40, inner->left() + 100, inner->top() + 90}
                             : Gesture{false, inner->centerX(), inner->centerY(), 0, 0};
  Layer* button = place(controls, "New Button ...", "MEASURE", drag, inner);
  ASSERT_NE(button, nullptr);
  // A data window and a report window.
  Layer* data = place(app, "New Data Window ...", nullptr, gesture(l + 280, t + 40, l + 700, t + 400), area);
  ASSERT_NE(data, nullptr);
  Layer* report = place(app, nullptr, "New Report Window", gesture(l + 10, t + 420, l + 700, t + 700), area);
  ASSERT_NE(report, nullptr);

  area = app->applicationLayer();
  for (Layer* v : {controls, data, report}) {
    SCOPED_TRACE(v->name());
    EXPECT_TRUE(inside(v, area)) << "outside the application window";
    EXPECT_EQ(overlaps(v, area), "");
  }
  EXPECT_TRUE(inside(button, inner)) << "the button is outside its window";
  EXPECT_EQ(overlaps(button, inner), "");
  EXPECT_TRUE(app->outsideLeft() >= 0 && app->outsideTop() >= 0 && app->outsideLeft() + app->outsideWidth() <= screenW &&
              app->outsideTop() + app->outsideHeight() <= screenH)
      << "the grown window left the screen: " << app->outsideLeft() << "," << app->outsideTop() << " "
      << app->outsideWidth() << "x" << app->outsideHeight() << "; data " << data->outsideWidth() << "x"
      << data->outsideHeight() << ", report " << report->outsideWidth() << "x" << report->outsideHeight();
  if (sweep) {
    // Each window has the place and size swept (the place taken relative to the window, which
    // kept its place; the extent one more than the distance swept, both ends included).
    const struct {
      Layer* v;
      int x, y, x2, y2;
    } swept[] = {{controls, l + 10, t + 40, l + 250, t + 330}, {data, l + 280, t + 40, l + 700, t + 400},
                 {report, l + 10, t + 420, l + 700, t + 700}};
    for (const auto& w : swept) {
      SCOPED_TRACE(w.v->name());
      EXPECT_NEAR(w.v->outsideLeft(), w.x, 2);
      EXPECT_NEAR(w.v->outsideTop(), w.y, 2);
      EXPECT_NEAR(w.v->outsideWidth(), w.x2 - w.x + 1, 3);
      EXPECT_NEAR(w.v->outsideHeight(), w.y2 - w.y + 1, 3);
    }
    // The button, which keeps its size, went where it was dragged (to the grid's nearest step).
    EXPECT_NEAR(button->centerX(), inner->left() + 100, 10);
    EXPECT_NEAR(button->centerY(), inner->top() + 90, 10);
  } else {
    // A click keeps the size offered: the control window's own.
    EXPECT_EQ(controls->extent(), pt_make(300, 300));
  }
  // Drawn: each window's title bar in the title colour along its top, the button's text and
  // frame over the control window's background.
  s = shot();
  for (Layer* v : {controls, data, report}) {
    SCOPED_TRACE(v->name());
    EXPECT_GT(count(s, kTitle, v->outsideLeft(), v->outsideTop(), v->outsideLeft() + v->outsideWidth() - 1, v->outsideTop() + 20),
              v->outsideWidth() * 4)
        << "its title bar is not on the screen";
  }
  const uint32_t ground = s.at(inner->left() + 2, inner->top() + inner->height() - 3);
  const int other = (button->outsideWidth() * button->outsideHeight()) -
                    count(s, ground, button->outsideLeft(), button->outsideTop(), button->outsideLeft() + button->outsideWidth() - 1,
                          button->outsideTop() + button->outsideHeight() - 1);
  EXPECT_GT(other, 40) << "the button is not drawn";
  EXPECT_TRUE(g_refusals.empty()) << g_refusals.front();
  g_refusals.clear();
  desk_->closeWindow(app);
}

TEST_F(NewAppWindowsOnX, EveryFamilysNewApplicationIsBuiltFromItsMenusByClicksAndSweeps) {
  for (const Family& f : kFamilies)
    for (const bool sweep : {false, true}) {
      SCOPED_TRACE(std::string(f.name) + (sweep ? ", by sweeps" : ", by clicks"));
      build(f, sweep);
    }
  // The applications' icons lie apart, each in its own place.
  rt::OrdCltn* icons = desk_->appIconVwCltn();
  ASSERT_EQ(icons->size(), 6u);
  for (uint32_t i = 0; i < icons->size(); ++i)
    for (uint32_t j = i + 1; j < icons->size(); ++j) {
      auto* a = static_cast<Layer*>(icons->at(int(i)));
      auto* b = static_cast<Layer*>(icons->at(int(j)));
      EXPECT_TRUE(a->outsideLeft() + a->outsideWidth() <= b->outsideLeft() || b->outsideLeft() + b->outsideWidth() <= a->outsideLeft() ||
                  a->outsideTop() + a->outsideHeight() <= b->outsideTop() || b->outsideTop() + b->outsideHeight() <= a->outsideTop())
          << "icons " << i << " and " << j << " overlap";
    }
  icons->free();
}

// On the smaller screen a click still puts every window where it is seen: one that does not fit
// at the size offered is made smaller.
TEST_F(NewAppWindowsOnSmallScreen, EveryWindowPutDownByAClickIsInSight) { build(kFamilies[0], false); }

// With three applications open, a fourth is refused before it is made: the refusal says why, and
// the desktop shows and holds what it did before (no icon of the refused application).
TEST_F(NewAppWindowsOnX, AFourthApplicationIsRefusedAndLeavesNothing) {
  for (const Family& f : kFamilies) ASSERT_NE(newApp(f), nullptr) << f.name;
  ASSERT_EQ(desk_->openCount(), 3);
  desk_->display();
  const xvfb::Xwd before = shot();
  rt::OrdCltn* icons = desk_->appIconVwCltn();
  const uint32_t iconsBefore = icons->size();
  icons->free();
  g_refusals.clear();
  for (const char* make : {"newRitcheyCommonApp", "userNewApp"}) {
    SCOPED_TRACE(make);
    desk_->perform(rt::intern(make));
    EventQ::flush();
    EXPECT_EQ(g_refusals, std::vector<std::string>{" Cannot have more than 3 applications open. "});
    g_refusals.clear();
    EXPECT_EQ(desk_->loadedCount(), 3) << "the refused application was made";
    icons = desk_->appIconVwCltn();
    EXPECT_EQ(icons->size(), iconsBefore) << "an icon was left";
    icons->free();
    desk_->display();
    const xvfb::Xwd after = shot();
    ASSERT_EQ(after.pixels.size(), before.pixels.size());
    size_t differ = 0;
    for (size_t i = 0; i < after.pixels.size(); ++i) differ += after.pixels[i] != before.pixels[i];
    EXPECT_EQ(differ, 0u) << "the desktop changed";
  }
}

void buttons_in(Layer* l, std::vector<Button*>& out) {
  if (l->isKindOf(Button::staticClass())) out.push_back(static_cast<Button*>(l));
  for (uint32_t i = 0; i < l->frontLayerCount(); ++i) buttons_in(l->frontLayerAtIndex(i), out);
}

// The pattern editor of a new microscope application (its "Edit Pattern" button's operation),
// its buttons clicked as a user clicks them: each does what it names or says why not.
TEST_F(NewAppWindowsOnX, ThePatternEditorsButtonsAnswerAClick) {
  AppVw* window = newApp(kFamilies[2]);
  ASSERT_NE(window, nullptr);
  App* app = window->masterModel();
  app->perform(rt::sel<"openSCPatternEditor">);
  auto* editor = static_cast<StdLayer2*>(app->stage().patternEditor);
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(editor->backLayer(), desk_) << "the editor is not on the desktop";
  std::vector<Button*> buttons;
  buttons_in(editor, buttons);
  const auto button = [&](const char* text) -> Button* {
    for (Button* b : buttons)
      if (std::string(b->str()) == text) return b;
    return nullptr;
  };
  const struct {
    const char* text;
    const char* title;  // the editor's title afterwards, when the button changes it
    const char* said;   // what the editor says, when the button is refused
  } kClicks[] = {
      // A new pattern's origin is the stage's zero; the stage of this program is not active.
      {"Goto Origin", "Pattern Editor (Rect)", " There is no active motion controller. "},
      {"Rect", "Pattern Editor (Circ)", nullptr},
  };
  for (const auto& c : kClicks) {
    SCOPED_TRACE(c.text);
    Button* b = button(c.text);
    ASSERT_NE(b, nullptr);
    CapturePrintf log;
    // Message boxes take their default answer; what they said is logged.
    gp_backgroundModeFlag = 1;
    clickAt(b->centerX(), b->centerY());
    desk_->processEvent();
    gp_backgroundModeFlag = 0;
    EventQ::flush();
    EXPECT_STREQ(editor->str(), c.title);
    if (c.said) {
      EXPECT_NE(log.text().find(c.said), std::string::npos) << log.text();
    }
  }
}

}  // namespace
