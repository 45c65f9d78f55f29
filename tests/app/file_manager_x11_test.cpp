// The file manager's own load chooser as a person sees it on a real X server (a private Xvfb):
// while it waits, the X server's picture of the window shows the names of the type's files in
// its list and nothing in the slots after them; a real click on a name loads that file, and a
// click on "Done" ends the request.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/file_manager/file_manager.h"
#include "chooser_screen.h"
#include "model/startup/startup_options.h"
#include "platform/present/x11_presenter.h"
#include "platform/win/window.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/chooser.h"
#include "toolkit/dialogs/edit_box.h"
#include "toolkit/dialogs/file_choosers.h"
#include "toolkit/controls/string_edit.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/layers/layer_group.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/x11_window_fixture.h"

// What the chooser loads for: the paths it was given.
class LoadRecorder : public rt::Object {
  TS_OBJECT(LoadRecorder)
 public:
  rt::CharString* loadFrom(const char* path) {
    loaded.push_back(path);
    return nullptr;
  }
  std::vector<std::string> loaded;
};
TS_CLASS(LoadRecorder, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("loadFrom:", loadFrom));

namespace {

using namespace layertest;

constexpr int kWidth = 1024, kHeight = 768;

class ChooserOnScreen : public gptest::X11Fixture<ChooserScreen<LayerFixture, kWidth, kHeight>, kWidth, kHeight> {
 protected:
  void SetUp() override {
    X11Fixture::SetUp();
    if (!started_) return;
    coverScreen();
    keepDialogs_ = startupSettings.useWindowsDialogs;
    startupSettings.useWindowsDialogs = 0;
    gp_backgroundModeFlag = 0;
    // The file manager's progress box stays up its second by spinning on the clock, which these
    // tests do not judge.
    hurryClock();
    fm = rt::make<FileManager>();
    client = rt::make<LoadRecorder>();
    for (int t = 0; t < FileManager::kTypes; ++t) fm->setPathForTypeTo(t, dir.path().c_str());
  }
  void TearDown() override {
    if (!started_) return;
    modalInputSource = nullptr;
    steps_.clear();
    fm->free();
    client->free();
    uncoverScreen();
    startupSettings.useWindowsDialogs = keepDialogs_;
    X11Fixture::TearDown();
  }

  // The window as the X server shows it, once two pictures in a row agree.
  static xvfb::Xwd shot() {
    gp_sync(0);
    TempDir tmp;
    const unsigned long id = x11_->nativeWindow(gp_mainHwnd());
    xvfb::Xwd a, b;
    const auto until = xvfb::Clock::now() + xvfb::kPatience;
    bool steady = false;
    while (!steady && xvfb::Clock::now() < until) {
      usleep(100000);
      steady = xvfb::screenshot(server_->display(), id, tmp / "a.xwd", &a) &&
               xvfb::screenshot(server_->display(), id, tmp / "b.xwd", &b) && a.pixels == b.pixels;
    }
    EXPECT_TRUE(steady) << "the window did not settle";
    return a;
  }
  // A real click at a point of the window, and the wait until it has arrived.
  static void clickAt(PT p) {
    gp_sync(0);
    const std::string id = std::to_string(x11_->nativeWindow(gp_mainHwnd()));
    xvfb::run_on(server_->display(), {"xdotool", "mousemove", "--window", id, std::to_string(pt_x(p)),
                                      std::to_string(pt_y(p)), "click", "1"});
    const auto until = xvfb::Clock::now() + xvfb::kPatience;
    while (!EventQ::eventReady() && xvfb::Clock::now() < until) usleep(10000);
  }
  // A text typed by the user with the pointer at a point of the window, and the wait until the
  // first key has arrived.
  static void typeAt(PT p, const std::string& text) {
    gp_sync(0);
    const std::string id = std::to_string(x11_->nativeWindow(gp_mainHwnd()));
    xvfb::run_on(server_->display(), {"xdotool", "mousemove", "--window", id, std::to_string(pt_x(p)),
                                      std::to_string(pt_y(p)), "type", text});
    const auto until = xvfb::Clock::now() + xvfb::kPatience;
    while (!EventQ::eventReady() && xvfb::Clock::now() < until) usleep(10000);
  }
  static PT buttonOf(ChooseDialog* d, const std::string& label) {
    LayerGroup* g = d->buttonGroup();
    for (uint32_t i = 0; i < g->frontLayerCount(); ++i)
      if (auto* k = static_cast<Button*>(g->frontLayerAtIndex(i)); k->str() && label == k->str()) return k->center();
    ADD_FAILURE() << "no button " << label;
    return 0;
  }
  static void nextStep() {
    if (steps_.empty()) return;
    auto step = std::move(steps_.front());
    steps_.pop_front();
    step();
  }

  static inline std::deque<std::function<void()>> steps_;
  int32_t keepDialogs_ = 1;
  TempDir dir;
  FileManager* fm = nullptr;
  LoadRecorder* client = nullptr;
};

// The pixels of a rectangle (left, top, width, height) of the picture that differ from its most
// common colour: the marks drawn on the slot's face.
long marks(const xvfb::Xwd& s, int x0, int y0, int w, int h) {
  std::map<uint32_t, long> count;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) ++count[s.at(x, y)];
  long most = 0, all = 0;
  for (const auto& [colour, n] : count) {
    most = std::max(most, n);
    all += n;
  }
  return all - most;
}

TEST_F(ChooserOnScreen, TheLoadChooserShowsTheTypesFilesAndARealClickLoadsOne) {
  for (const char* name : {"b.dat", "a.dat", "c.asc"}) TempDir::write(dir / name, "x");
  xvfb::Xwd during;
  struct Slot {
    std::string text;
    int x, y, w, h;
  };
  std::vector<Slot> slots;
  PT done = 0;
  steps_ = {
      [&] {
        ChooseDialog* d = fm->currentDialog();
        ASSERT_NE(d, nullptr);
        Chooser* c = d->theChooser();
        for (int i = 0; i < c->slots() && i < 4; ++i) {
          Button* b = c->buttonAt(i);
          const PT mid = b->center();
          // The inside of the slot, clear of its frame.
          slots.push_back({b->str(), pt_x(mid) - b->width() / 2 + 3, pt_y(mid) - b->height() / 2 + 3,
                           b->width() - 6, b->height() - 6});
        }
        LayerGroup* g = d->buttonGroup();
        for (uint32_t i = 0; i < g->frontLayerCount(); ++i)
          if (auto* k = static_cast<Button*>(g->frontLayerAtIndex(i)); k->str() && std::string(k->str()) == "Done")
            done = k->center();
        during = shot();
        ASSERT_GE(slots.size(), 3u);
        clickAt(c->buttonAt(1)->center());
      },
      [&] { clickAt(done); },
  };
  modalInputSource = [] { nextStep(); };
  // The request answers with the chooser open; the desktop's loop serves it until Done.
  EXPECT_EQ(fm->loadForUsing(2, client, rt::sel<"loadFrom:">, nullptr, 1), 1);
  ASSERT_NE(fm->currentDialog(), nullptr);
  EXPECT_TRUE(client->loaded.empty()) << "nothing loaded before the user picks";
  EXPECT_TRUE(BaseLayer::serveUntil([this] { return fm->currentDialog() == nullptr; }));
  EXPECT_TRUE(steps_.empty());
  EXPECT_EQ(fm->currentDialog(), nullptr) << "Done closed the chooser";

  // The data files in dictionary order, the text file not at all, and the click loaded the
  // second of them.
  ASSERT_GE(slots.size(), 3u);
  EXPECT_EQ(slots[0].text, "a.dat");
  EXPECT_EQ(slots[1].text, "b.dat");
  EXPECT_EQ(slots[2].text, "");
  EXPECT_EQ(client->loaded, std::vector<std::string>{dir / "b.dat"});
  // On the screen: the names are drawn into their slots, the slot after them is bare.
  ASSERT_EQ(during.width, kWidth);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const long drawn = marks(during, slots[size_t(i)].x, slots[size_t(i)].y, slots[size_t(i)].w, slots[size_t(i)].h);
    if (slots[size_t(i)].text.empty())
      EXPECT_EQ(drawn, 0);
    else
      EXPECT_GT(drawn, 20) << "no name drawn";
  }
}

// "New" in the directories dialog asks for the name in a box of its own, titled "Enter Directory
// Name" and set beside the dialog, whose field takes no more than 20 characters: of 25 keys typed
// the first 20 name the directory made.
TEST_F(ChooserOnScreen, NewDirectoryAsksInTheTitledBoxOfTwentyCharacters) {
  EditBox* box = nullptr;
  std::string title;
  long titleMarks = 0;
  PT newButton = 0, dialogCentre = 0, boxCentre = 0;
  // The box with the name typed into it, then accepted.
  auto read = [&] {
    for (uint32_t i = 0; baseLayer && i < baseLayer->frontLayerCount(); ++i)
      if (auto* l = baseLayer->frontLayerAtIndex(i); l->is<EditBox>()) box = static_cast<EditBox*>(l);
    ASSERT_NE(box, nullptr) << "no input box";
    title = box->titleLayer()->str();
    boxCentre = box->outsideCenter();
    const xvfb::Xwd s = shot();
    StringLayer* t = box->titleLayer();
    const PT mid = t->center();
    titleMarks = marks(s, pt_x(mid) - t->width() / 2, pt_y(mid) - t->height() / 2, t->width(), t->height());
    xvfb::run_on(server_->display(), {"xdotool", "key", "Return"});
    const auto until = xvfb::Clock::now() + xvfb::kPatience;
    while (!EventQ::eventReady() && xvfb::Clock::now() < until) usleep(10000);
  };
  steps_ = {
      [&] { clickAt(buttonOf(fm->currentDialog(), "Dirs")); },
      [&] {
        ChooseDialog* d = fm->dirDialog();
        ASSERT_NE(d, nullptr);
        dialogCentre = d->outsideCenter();
        newButton = buttonOf(d, "New");
        clickAt(newButton);
      },
      [&] { typeAt(newButton, "abcdefghijklmnopqrstuvwxy"); },
      read,
      [&] { clickAt(buttonOf(fm->dirDialog(), "Done")); },
      [&] {
        // Escape with the pointer on the chooser, which the desktop's loop gives the key.
        gp_sync(0);
        const PT at = fm->currentDialog()->titleLayer()->center();
        xvfb::run_on(server_->display(), {"xdotool", "mousemove", "--window",
                                          std::to_string(x11_->nativeWindow(gp_mainHwnd())),
                                          std::to_string(pt_x(at)), std::to_string(pt_y(at)), "key", "Escape"});
        const auto until = xvfb::Clock::now() + xvfb::kPatience;
        while (!EventQ::eventReady() && xvfb::Clock::now() < until) usleep(10000);
      },
  };
  modalInputSource = [] { nextStep(); };
  // The directories dialog of a save chooser offers "New"; the chooser is left with Escape.
  EXPECT_EQ(fm->saveForUsing(9, client, rt::sel<"loadFrom:">, nullptr, 1), 1);
  EXPECT_TRUE(BaseLayer::serveUntil([this] { return fm->currentDialog() == nullptr; }));
  EXPECT_TRUE(steps_.empty());
  EXPECT_EQ(fm->currentDialog(), nullptr) << "Escape closed the chooser";

  EXPECT_EQ(title, "Enter Directory Name");
  EXPECT_GT(titleMarks, 20) << "no title drawn";
  EXPECT_NE(boxCentre, dialogCentre) << "set beside the dialog, not over it";
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"abcdefghijklmnopqrst"});
  struct stat st {};
  EXPECT_TRUE(::stat((dir / "abcdefghijklmnopqrst").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

}  // namespace
