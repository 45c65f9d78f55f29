// Every entry of every menu and sub-menu of every window of the demonstration application, chosen
// one after the other on a real X server (a private Xvfb) with the sample loaded. The program runs
// as with nobody at the screen (new items land where it puts them, message boxes take their
// default answer), file dialogs are cancelled, and any dialog that waits all the same gets Escape
// typed by xdotool while the entry runs. After each entry the only reports of the object layer are
// of selectors not answered yet (the selector inventory's test keeps the table of those), and
// after every twenty entries and the last the application's window still draws (a whole redraw
// and the server's round trip cost more than most entries: a report of the drawing names the
// entries since the last one). Entries that hand the window to the
// pointer or take it away are left out, each with its reason. The desktop's main menu is walked
// the same way, on the desktop the program makes, with the demonstration open on it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/app_desktop.h"
#include "app/views/app_vw.h"
#include "app/application_file.h"
#include "app/file_manager/file_manager.h"
#include "demo_app_fixture.h"
#include "desktop_on_x.h"
#include "model/startup/abort_check.h"
#include "runtime/ord_cltn.h"
#include "support/rt_errors.h"
#include "support/xvfb.h"
#include "toolkit/controls/menu.h"
#include "toolkit/choosers/file_dialog.h"
#include "toolkit/events/event_queue.h"
#include "desktop/std_icon_vw.h"
#include "desktop/window_frame.h"
#include "plots/gplatform_hooks.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/graphic_kernel.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_region.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/x11_window_fixture.h"
#include "views/std_vw.h"
#include "test_data.h"
#include "views/plot_fixture.h"

namespace {

// Entries left out of the walk, with the reason.
const std::set<std::string> kLeftOut = {
    "Close", "close",   // closes the window the walk goes on with
    "Delete ...",       // takes the window away
    "Move", "move",     // the window follows the pointer until a click puts it down
    "Resize", "resize", // likewise its corner
    "Show Controller",  // the control panel opens where the pointer puts it
};

// Cancels every file dialog; types the sample's path the first time.
struct FileDialogs : fdlg::FileDialogUser {
  std::string path;
  fdlg::Answer run(fdlg::Session& s, uint32_t&) override {
    if (path.empty()) return fdlg::Answer::Cancel;
    s.typeName(path);
    path.clear();
    return fdlg::Answer::Ok;
  }
  void message(const std::string&, const std::string&) override {}
  bool ask(const std::string&) override { return false; }
};

// The texts leading to each entry that does something, below a menu.
void leaves(Menu* m, std::vector<std::string> path, std::vector<std::vector<std::string>>& out) {
  const char* text = m->str();
  path.push_back(text ? text : "");
  rt::OrdCltn* kids = m->children();
  const bool made = m->isKindOf(AdHocMenu::staticClass());
  if (kids && kids->size() > 0) {
    for (uint32_t i = 0; i < kids->size(); ++i)
      if (rt::Object* k = kids->at(int(i)); k && k->isKindOf(Menu::staticClass()))
        leaves(static_cast<Menu*>(k), path, out);
  } else if (m->selector() && path.size() > 1) {
    out.push_back(path);
  }
  if (made && kids) kids->freeContents()->free();
}

// Entry texts alike but for the mark of the current choice ("*" in place of a blank).
bool same_entry(const std::string& a, const std::string& b) {
  auto bare = [](const std::string& t) { return t.substr(t.find_first_not_of("* ") == std::string::npos ? t.size() : t.find_first_not_of("* ")); };
  return bare(a) == bare(b);
}

// Chooses the entry at the path of the menu, as the pop-up does on a release over it.
bool choose(Menu* m, const std::vector<std::string>& path, size_t at) {
  if (at + 1 == path.size()) {
    m->performActionOnWithWith(nullptr, m, nullptr);
    return true;
  }
  rt::OrdCltn* kids = m->children();
  const bool made = m->isKindOf(AdHocMenu::staticClass());
  bool done = false;
  for (uint32_t i = 0; kids && !done && i < kids->size(); ++i)
    if (rt::Object* k = kids->at(int(i)); k && k->isKindOf(Menu::staticClass())) {
      const char* text = static_cast<Menu*>(k)->str();
      if (same_entry(path[at + 1], text ? text : "")) done = choose(static_cast<Menu*>(k), path, at + 1);
    }
  if (made && kids) kids->freeContents()->free();
  return done;
}

Menu1* menu_of(Layer* l) {
  if (l->isKindOf(StdVw::staticClass())) return static_cast<StdVw*>(l)->defaultMenu();
  if (l->isKindOf(StdLayer2::staticClass())) return static_cast<StdLayer2*>(l)->defaultMenu();
  return nullptr;
}

// The windows of the tree that offer a menu.
void windows(Layer* l, std::vector<Layer*>& out) {
  if (l->isKindOf(StdVw::staticClass()) || l->isKindOf(StdLayer2::staticClass())) out.push_back(l);
  for (uint32_t i = 0; i < l->frontLayerCount(); ++i) windows(l->frontLayerAtIndex(i), out);
}

bool in_tree(Layer* l, Layer* w) {
  if (l == w) return true;
  for (uint32_t i = 0; i < l->frontLayerCount(); ++i)
    if (in_tree(l->frontLayerAtIndex(i), w)) return true;
  return false;
}

// Escape typed every quarter second while an entry runs answers the dialog it opens.
struct Escapes {
  explicit Escapes(std::string display)
      : thread_([this, display] {
          while (!stop_) {
            if (typing_) xvfb::run_on(display, {"xdotool", "key", "Escape"});
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
          }
        }) {}
  ~Escapes() {
    stop_ = true;
    thread_.join();
  }
  void typing(bool on) { typing_ = on; }

 private:
  std::atomic<bool> typing_{false}, stop_{false};
  std::thread thread_;
};

// Entries chosen between two drawings of the window.
constexpr size_t kEntriesPerDrawing = 20;

// Chooses each entry of the paths (each under menu) with Escape typed while it runs, calls
// afterEach after each and redraw after every kEntriesPerDrawing entries and the last; the reports
// of the object layer other than selectors not answered yet, each after the entry's path (the
// drawing's after the entries it followed).
template <class MenuOf, class AfterEach, class Redraw>
size_t choose_all(const std::vector<std::vector<std::string>>& paths, const std::set<std::string>& leftOut,
                  Escapes& escapes, MenuOf menuOf, AfterEach afterEach, Redraw redraw,
                  std::vector<std::string>& reports) {
  RtErrors errors;
  size_t chosen = 0;
  std::vector<std::string> undrawn;  // the entries chosen since the window last drew
  auto draw = [&] {
    if (undrawn.empty()) return;
    SCOPED_TRACE("drawing after " + undrawn.front() + " ... " + undrawn.back());
    errors.clear();
    redraw();
    for (const std::string& e : errors.messages())
      if (e.find("Does not recognize selector") == std::string::npos)
        reports.push_back("drawing after " + undrawn.front() + " ... " + undrawn.back() + ": " + e);
    undrawn.clear();
  };
  for (const std::vector<std::string>& path : paths) {
    std::string where;
    for (const std::string& p : path) where += (where.empty() ? "" : " > ") + p;
    if (leftOut.count(path.back())) continue;
    SCOPED_TRACE(where);
    Menu1* fresh = menuOf();
    if (!fresh) {
      ADD_FAILURE() << "the menu went";
      break;
    }
    errors.clear();
    escapes.typing(true);
    const bool found = choose(fresh, path, 0);
    escapes.typing(false);
    EventQ::flush();
    afterEach(fresh);
    userAbortFlag = 0;
    EXPECT_TRUE(found) << "the entry is gone from a menu made again";
    ++chosen;
    for (const std::string& e : errors.messages())
      if (e.find("Does not recognize selector") == std::string::npos) reports.push_back(where + ": " + e);
    undrawn.push_back(where);
    if (undrawn.size() == kEntriesPerDrawing) draw();
  }
  draw();
  return chosen;
}

class MenuWalkOnX : public gptest::X11Fixture<DemoAppFixture, 1024, 768> {};

TEST_F(MenuWalkOnX, EveryEntryOfEveryWindowIsAnsweredAndTheWindowLivesOn) {
  rt::CharString* why = loadAppFrom((std::string(TS_BUNDLED_CFG) + "/Demo.app").c_str(), &app_, &cfg_);
  ASSERT_EQ(why, nullptr) << why->str();
  userAbortFlag = 0;
  app_->fileManager(files_ = rt::make<FileManager>());
  root->originExtent(0, pt_make(1024, 768));
  window_ = AppVw::forApp(app_, cfg_);
  window_->attachTo(root);
  window_->outsideOrigin(pt_make(0, 0));
  window_->show();
  cfg_->activateAll();
  FileDialogs dialogs;
  dialogs.path = std::string(TS_BUNDLED_CFG) + "/TiltedSphere.dat";
  fdlg::setFileDialogUser(&dialogs);
  app_->perform(rt::sel<"loadData">);
  ASSERT_TRUE(dialogs.path.empty()) << "the sample was not asked for";
  gp_sync(0);
  xvfb::run_on(server_->display(), {"xdotool", "mousemove", "500", "400"});
  // New items and windows land where the program puts them, and message boxes take their
  // default answer, as with nobody at the screen; the dialogs that wait all the same get Escape.
  gp_backgroundModeFlag = 1;

  Escapes escapes(server_->display());
  std::vector<Layer*> list;
  windows(window_, list);
  ASSERT_GE(list.size(), 4u) << "the application window, the control window and the data windows";
  size_t chosen = 0;
  std::vector<std::string> reports;
  for (Layer* w : list) {
    if (!in_tree(window_, w)) continue;
    Menu1* m = menu_of(w);
    if (!m) continue;
    std::vector<std::vector<std::string>> paths;
    leaves(m, {}, paths);
    m->free();
    chosen += choose_all(
        paths, kLeftOut, escapes, [&]() -> Menu1* { return in_tree(window_, w) ? menu_of(w) : nullptr; },
        [&](Menu1* fresh) { fresh->free(); },
        [&] {
          // The window still answers: it draws.
          window_->show();
          gp_sync(0);
        },
        reports);
  }
  gp_backgroundModeFlag = 0;
  EXPECT_GT(chosen, 50u) << "entries chosen";
  for (const std::string& r : reports) ADD_FAILURE() << r;
}

// The desktop of the program on the X window (desktop_on_x.h), with the demonstration
// application loaded onto it and its window open.
class DesktopMenuWalkOnX : public gptest::X11Fixture<DesktopOnX, 1024, 768> {};

// Entries of the desktop's main menu left out of the walk, with the reason.
const std::set<std::string> kDesktopLeftOut = {
    "quit",            // ends the program
    "move", "resize",  // offered greyed: the desktop is the whole window
};

TEST_F(DesktopMenuWalkOnX, EveryEntryOfTheMainMenuIsAnsweredAndTheProgramLivesOn) {
  AppIconVw* icon = nullptr;
  rt::CharString* why = desk_->loadAppFrom((std::string(TS_BUNDLED_CFG) + "/Demo.app").c_str(), &icon);
  ASSERT_EQ(why, nullptr) << why->str();
  desk_->show();
  AppVw* window = desk_->openIcon(icon);
  ASSERT_NE(window, nullptr);
  App* app = window->masterModel();
  userAbortFlag = 0;
  FileDialogs dialogs;
  dialogs.path = std::string(TS_BUNDLED_CFG) + "/TiltedSphere.dat";
  fdlg::setFileDialogUser(&dialogs);
  app->perform(rt::sel<"loadData">);
  ASSERT_TRUE(dialogs.path.empty()) << "the sample was not asked for";
  gp_sync(0);
  xvfb::run_on(server_->display(), {"xdotool", "mousemove", "500", "400"});
  gp_backgroundModeFlag = 1;

  Escapes escapes(server_->display());
  Menu1* menu = desk_->baseLayerMenu();
  ASSERT_NE(menu, nullptr);
  std::vector<std::vector<std::string>> paths;
  leaves(menu, {}, paths);
  std::vector<std::string> reports;
  const size_t chosen = choose_all(
      paths, kDesktopLeftOut, escapes, [&]() -> Menu1* { return desk_->baseLayerMenu(); },
      [&](Menu1*) {
        // The program lives on: the desktop is still the program's, the application still
        // loaded with its window.
        ASSERT_EQ(BaseLyr::desktop(), desk_);
        ASSERT_EQ(desk_->appViewForModel(app), window);
      },
      [&] {
        // And the desktop draws.
        desk_->display();
        gp_sync(0);
      },
      reports);
  gp_backgroundModeFlag = 0;
  EXPECT_GE(chosen, 14u) << "entries chosen";
  for (const std::string& r : reports) ADD_FAILURE() << r;
}

}  // namespace
