// A node of the multi-test map saved on a real X server (a private Xvfb) as a user gets there:
// real presses and releases (xdotool) open the application window's menu, cascade through "New
// Data Window ..." to the map and sweep out its data window; in that window the button menu
// cascades to node 1's "Save Data", which the user drags into place and clicks; the program's file
// dialog, waiting for input, takes the path the user types and Return. The screenshots show the window and the button where the
// user put them, the file is read by an outside reader (tools/read_data_file.py) and holds the
// node's area as its masks file cut it out, and the program goes on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/views/app_vw.h"
#include "app/application_file.h"
#include "app/file_manager/file_manager.h"
#include "app/masks/mask_editor.h"
#include "cells/testref/ph_multi_tst_dc.h"
#include "cells/testref/ph_multi_tst_node.h"
#include "core/record_alloc.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "test_data.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/geometry/rect_list.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/x11_window_fixture.h"
#include "views/act_vw.h"
#include "views/data_vw.h"
#include "views/params/fname_pc.h"

namespace multi_test_save_x11_test {

namespace {

using namespace layertest;
constexpr int kWidth = 800, kHeight = 600;

// Where the program puts a menu it opens at p: there, moved inside the screen.
void put_as_opened(Layer* menu, PT p) {
  menu->outsideOrigin(p);
  if (Quad* area = popup_display_area()) {
    RectList* box = menu->displayBox();
    box->translateWithin(area);
    menu->outsideOrigin(box->origin());
    RectList::release(box);
  }
}

// The row of an open menu showing the text.
MenuItem* row_of(Layer* menu, const std::string& text) {
  for (uint32_t i = 0; i < menu->frontLayerCount(); ++i)
    if (Layer* l = menu->frontLayerAtIndex(i); l->isKindOf(MenuItem::staticClass())) {
      auto* item = static_cast<MenuItem*>(l);
      if (item->menu() && item->menu()->str() && text == item->menu()->str()) return item;
    }
  return nullptr;
}

// The xdotool words that press the right button at p in the window, cascade through the rows of
// the texts (each sub-menu opened beside its row, as the program opens it) and release on the
// last; empty when a row is missing from the menu the popup shows.
std::vector<std::string> menu_walk(const std::string& w, PopUpMenu* popup, PT p, const std::vector<std::string>& texts) {
  auto move = [&](int x, int y) {
    return std::vector<std::string>{"mousemove", "--window", w, std::to_string(x), std::to_string(y), "sleep", "0.3"};
  };
  std::vector<std::string> out = move(pt_x(p), pt_y(p));
  for (const char* word : {"mousedown", "3", "sleep", "0.5"}) out.push_back(word);
  put_as_opened(popup, p);
  Layer* menu = popup;
  for (size_t i = 0; i < texts.size(); ++i) {
    MenuItem* row = row_of(menu, texts[i]);
    if (!row) {
      std::string rows;
      for (uint32_t k = 0; k < menu->frontLayerCount(); ++k)
        if (Layer* l = menu->frontLayerAtIndex(k); l->isKindOf(MenuItem::staticClass()))
          if (Menu* e = static_cast<MenuItem*>(l)->menu(); e && e->str()) rows += std::string(" \"") + e->str() + "\"";
      ADD_FAILURE() << "no row \"" << texts[i] << "\" in the menu of" << rows;
      return {};
    }
    for (auto part : {move(row->outsideLeft() + 6, row->centerY()), move(row->outsideRight() - 3, row->centerY())})
      out.insert(out.end(), part.begin(), part.end());
    if (i + 1 == texts.size()) break;
    PopUpMenu* sub = row->subMenu();
    if (!sub) {
      ADD_FAILURE() << "\"" << texts[i] << "\" opens no sub-menu";
      return {};
    }
    put_as_opened(sub, pt_make(row->adjacentRight(), int16_t(row->adjacentTop() - sub->borderWidth())));
    menu = sub;
  }
  for (const char* word : {"mouseup", "3"}) out.push_back(word);
  return out;
}

// One xdotool command line of the words.
std::string xdotool_line(const std::string& program, const std::vector<std::string>& words) {
  std::string line = program;
  for (const std::string& word : words) line += " '" + word + "'";
  return line;
}

// The server's picture of the window.
bool shoot(const std::string& display, unsigned long window, const std::string& file, xvfb::Xwd* out) {
  gp_sync(0);
  return xvfb::screenshot(display, window, file, out);
}

constexpr int kSide = 64;  // camera pixels, square
constexpr double kPix = 0.01;

class MultiTestSaveOnX : public gptest::X11Fixture<LayerFixture, kWidth, kHeight> {
 protected:
  void SetUp() override {
    X11Fixture::SetUp();
    if (!started_) return;
    root->originExtent(0, pt_make(kWidth, kHeight));
    app = static_cast<App*>(rt::class_named("App")->create());
    app->camera() = cameraParams{1e-5f, 1e-5f, kSide, kSide};
    // The program started with "-z": only then do the nodes' buttons come in the menus.
    startupSettings.diagnosticsEnabled = 1;
    // Hung on the application and listed among its data sets, as an application with the
    // multi-test feature builds it.
    ds = PhMultiTstDC::make(nullptr, app, nullptr, nullptr, nullptr);
    app->addChild(ds);
    ds->labelSTR("Surface/Wavefront Multi Test Map");
    ds->dataSelector(rt::sel<"cnmatPtr">);
    app->datasets()->add(ds);
    ds->masksDirPC()->string(std::string(dir.path()).c_str());
    // The file manager's progress box stays up its second by spinning on the clock, which these
    // tests do not judge.
    hurryClock();
    fm = rt::make<FileManager>();
    for (int t = 0; t < FileManager::kTypes; ++t) fm->setPathForTypeTo(t, dir.path().c_str());
    app->fileManager(fm);
    appCfg = rt::make<AppVwCfg>();
    appCfg->client(app);
  }
  void TearDown() override {
    if (!started_) return;
    if (window) {
      window->erase();
      window->removeFromBackLayer();
      window->free();
    }
    appCfg->freeFrontConfigs();
    appCfg->free();
    app->fileManager(nullptr);
    fm->free();
    app->free();
    userAbortFlag = 0;
    resetStartupOptions();
    X11Fixture::TearDown();
  }
  // Runs the xdotool steps in the background while the program waits for the press of the kind
  // and hands it to the layer, as the event loop does; then waits for xdotool. Each step after the
  // first waits until the program has moved the pointer (it puts it where the user goes on from:
  // the corner of a window being swept, the middle of an item to drag), for at most ten seconds.
  void userDoes(const std::vector<std::vector<std::string>>& steps, uint32_t press, const std::function<void()>& handle) {
    ASSERT_FALSE(steps.empty());
    const std::string where = xdotool + " getmouselocation | cut -d' ' -f1,2";
    std::string script;
    for (size_t i = 0; i < steps.size(); ++i) {
      ASSERT_FALSE(steps[i].empty());
      if (i > 0)
        script += " && n=0 && while [ \"$(" + where + ")\" = \"$at\" ] && [ $n -lt 50 ]; do sleep 0.2; n=$((n+1)); done && sleep 0.3";
      script += (i > 0 ? " && " : "") + xdotool_line(xdotool, steps[i]) + " && at=$(" + where + ")";
    }
    startHelper("/bin/sh", {"/bin/sh", "-c", script});
    ASSERT_TRUE(readUntilEvent(press)) << "xdotool's press never arrived";
    handle();
    EXPECT_EQ(helperDone(), 0);
  }

  App* app = nullptr;
  PhMultiTstDC* ds = nullptr;
  FileManager* fm = nullptr;
  AppVwCfg* appCfg = nullptr;
  AppVw* window = nullptr;
  TempDir dir;
  const std::string xdotool = xvfb::find_program("xdotool");
};

// The first layer of the tree, from l down, of the class.
template <class T>
T* first_of(Layer* l) {
  if (l->isKindOf(T::staticClass())) return static_cast<T*>(l);
  for (uint32_t i = 0; i < l->frontLayerCount(); ++i)
    if (T* found = first_of<T>(l->frontLayerAtIndex(i))) return found;
  return nullptr;
}

// Pixels of the row (or column) from a to b that the two pictures show differently.
int changed_along(const xvfb::Xwd& before, const xvfb::Xwd& after, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += before.at(x, y) != after.at(x, y);
  return n;
}

TEST_F(MultiTestSaveOnX, FromTheApplicationsMenuToANodesSavedFile) {
  // The connected map: a tilted plane with no holes.
  datamat& m = app->map();
  windowInfo all{0, 0, kSide, kSide};
  ASSERT_EQ(dm_resize_data(&m, &all, 0), 0);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) m.matrix[y * kSide + x] = 1000 + 7 * x - 3 * y;
  app->markDataValid(1);
  // Node 1's masks file, written by the editor's own archive writer: a 20 x 30 test rectangle.
  auto* e = static_cast<MaskEditor*>(ds->maskEditor());
  e->reset();
  e->clearDefaultMask();
  e->dfltCursorExclude();
  const realPoint centre{float((31.5 - (kSide / 2.0 - 0.5)) * kPix), float((31.5 - (kSide / 2.0 - 0.5)) * kPix)};
  Figure* f = e->addRectangleOf(float(20 * kPix), float(30 * kPix), centre);
  ASSERT_NE(f, nullptr);
  f->isFilled(1);
  e->defineTstMask();
  auto* p = rt::CharString::str(rt::CharString::staticClass(), (dir / "node1.mas").c_str());
  rt::Object* refused = e->saveMasksTo(p);
  p->free();
  ASSERT_EQ(refused, nullptr);
  e->reset();
  static_cast<StrPC*>(ds->lookupCell("D_MULTI_TST_MAT/P_TR1/P_TR1_SEG/P_TR1_MASK_FILE"))->string("node1.mas");
  ds->process();
  PhMultiTstNode* node = ds->node(1);
  ASSERT_EQ(node->testValid(), 1) << "node 1 did not process";

  // The application's window, as the desktop opens it.
  window = AppVw::forApp(app, appCfg);
  window->attachTo(root);
  window->outsideOrigin(pt_make(0, 0));
  window->extent(pt_make(kWidth - 10, kHeight - 10));
  window->show();
  appCfg->activateAll();
  const std::string w = std::to_string(xid()), display = server_->display();
  xvfb::Xwd before, opened, placed;
  ASSERT_TRUE(shoot(display, xid(), dir / "before.xwd", &before));

  // Its menu, "New Data Window ...", the map; then the window swept from (x0, y0) to (x1, y1). The
  // sweep's press ends the move of the box's corner and its release the sizing; the program moves
  // the pointer between them, hence the pauses.
  const int x0 = 60, y0 = 60, x1 = 500, y1 = 400;
  std::vector<std::string> words =
      menu_walk(w, window->windowMenu(), pt_make(300, 200), {"New Data Window ...", "Surface/Wavefront Multi Test Map"});
  const auto at = [](int v) { return std::to_string(v); };
  words.insert(words.begin(), {"windowfocus", "--sync", w});
  userDoes({words,
            {"mousemove", "--window", w, at(x0), at(y0), "sleep", "0.3", "mousedown", "1"},
            {"mousemove", "--window", w, at(x1), at(y1), "sleep", "0.3", "mouseup", "1"}},
           kEvRightButtonDown, [&] { window->rightButtonDown(); });
  auto* data = first_of<DataVw>(window);
  ASSERT_NE(data, nullptr) << "no data window";
  EXPECT_EQ(data->config()->client(), ds) << "the window shows another cell";
  // Its corner is where the user let go.
  EXPECT_NEAR(data->outsideRight(), x1, 1);
  EXPECT_NEAR(data->outsideBottom(), y1, 1);
  // The X server shows its title bar and its left edge.
  ASSERT_TRUE(shoot(display, xid(), dir / "opened.xwd", &opened));
  const int l = data->outsideLeft(), t = data->outsideTop(), r = data->outsideRight(), b = data->outsideBottom();
  EXPECT_GT(r - l, 200);
  EXPECT_GT(b - t, 200);
  EXPECT_GT(changed_along(before, opened, l + 4, t + 2, r - 4, t + 2), (r - l) * 3 / 4) << "no title bar";
  EXPECT_GT(changed_along(before, opened, l, t + 30, l, b - 4), (b - t - 34) * 3 / 4) << "no left edge";

  // The window's menu: "New Button ...", node 1's group, its test group, "Save Data"; the button
  // comes under the pointer, and the user drags it to (bx, by).
  const int bx = 200, by = 200;
  {
    Menu1* menu = data->defaultMenu();
    auto* popup = static_cast<PopUpMenu*>(PersisMenu::createInterfaceForButton(PopUpMenu::staticClass(), menu, 2));
    words = menu_walk(w, popup, pt_make(400, 300), {"New Button ...", "Test + Ref 1 ...", "Test ...", "Save Data"});
    popup->free();
    menu->free();
  }
  userDoes({words, {"mousedown", "1", "sleep", "0.3", "mousemove", "--window", w, at(bx), at(by), "sleep", "0.3", "mouseup", "1"}},
           kEvRightButtonDown, [&] { data->rightButtonDown(); });
  auto* button = first_of<ActVw>(data);
  ASSERT_NE(button, nullptr) << "no button in the window";
  EXPECT_EQ(button->config()->client(), ds->lookupCell("D_MULTI_TST_MAT/B_TR1/B_T1_ACT_MNU/B_SAVE_DATA"));
  // Drawn where it was put: its face carries the label's marks.
  ASSERT_TRUE(shoot(display, xid(), dir / "placed.xwd", &placed));
  EXPECT_GT(changed_along(opened, placed, button->left() + 2, button->top() + 2, button->right() - 2,
                          button->bottom() - 2),
            20)
      << "the button is not drawn at " << button->left() << "," << button->top();

  // The user clicks the button; once the program's own file dialog waits for input, the user
  // clears the name it offers, types the file's path into its name line and presses Return.
  const std::string saved = dir / "node1.dat";
  static std::string typed;
  static pid_t typist;
  static std::string erase;
  typed = saved;
  erase.clear();
  for (int i = 0; i < 40; ++i) erase += " BackSpace";
  typist = -1;
  modalInputSource = [] {
    if (typist < 0)
      typist = spawn({"sh", "-c", "xdotool key --delay 20 " + erase + " && xdotool type --delay 40 '" + typed +
                                      "' && xdotool key Return"});
  };
  // A dialog that refuses what was typed waits for more: the test ends instead of hanging.
  xvfb::Watchdog watchdog("the file dialog did not take the typed path");
  userDoes({{"mousemove", "--window", w, at(button->centerX()), at(button->centerY()), "sleep", "0.3", "click", "1"}},
           kEvLeftButtonDown, [&] { button->leftButtonDown(); });
  watchdog.disarm();
  modalInputSource = nullptr;
  ASSERT_GT(typist, 0) << "the dialog never waited for input";
  int typistStatus = -1;
  waitpid(typist, &typistStatus, 0);
  EXPECT_EQ(typistStatus, 0);

  // The file is there and holds the node's test area.
  struct stat st {};
  ASSERT_EQ(stat(saved.c_str(), &st), 0) << "no file saved";
  std::istringstream in(
      run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/read_data_file.py " + saved));
  int width = 0, height = 0;
  in >> width >> height;
  EXPECT_EQ(width, 20);
  EXPECT_EQ(height, 30);
  // The program answers on.
  EXPECT_EQ(app->errorNum(), 0);
  ds->process();
  EXPECT_EQ(node->testValid(), 1) << "the map no longer computes after the save";
}

}  // namespace

}  // namespace multi_test_save_x11_test
