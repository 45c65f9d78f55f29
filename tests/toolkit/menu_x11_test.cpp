// A pop-up menu on a real X server (a private Xvfb) driven by real input (xdotool): a right press
// opens it, the pointer cascades into a sub-menu and the release chooses a row two levels deep;
// the window then shows exactly what it showed before.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "runtime/class_def.h"
#include "platform/present/x11_presenter.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/x11_window_fixture.h"

namespace {

using namespace layertest;

class RowPicker : public rt::Object {
  TS_OBJECT(RowPicker)
 public:
  RowPicker* choseWith(rt::Object* item, rt::Object*) {
    chosen.push_back(item);
    return this;
  }
  std::vector<rt::Object*> chosen;
};
TS_CLASS(RowPicker, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("chose:with:", choseWith));

class MenuOnX : public gptest::X11Fixture<LayerFixture> {
 protected:
  // The window's pixels as our buffer holds them.
  std::vector<uint32_t> buffer(int w, int h) {
    std::vector<uint32_t> v;
    gdi::HDC dc = gdi::GetDC(gp_mainHwnd());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) v.push_back(gdi::GetPixel(dc, x, y));
    gdi::ReleaseDC(gp_mainHwnd(), dc);
    return v;
  }
};

TEST_F(MenuOnX, RightPressCascadesAndTheReleaseChooses) {
  for (int x = 0; x < 400; x += 8) gp_fillWindowRect(gp_mainHwnd(), int16_t(x), 0, 4, 300, 3, kRed);
  auto* chooser = rt::make<RowPicker>();
  const rt::Sel chose = rt::sel<"chose:with:">;
  Menu* root = Menu::str(DepMenu::staticClass(), "Main");
  root->append(Menu::strSelector(Menu::staticClass(), "Alpha", chose));
  Menu* beta = root->append(Menu::strSelector(Menu::staticClass(), "Beta", chose));
  beta->append(Menu::strSelector(Menu::staticClass(), "Deep 1", chose));
  beta->append(Menu::strSelector(Menu::staticClass(), "Deep 2", chose));
  auto* p = static_cast<PopUpMenu*>(PersisMenu::createInterfaceForButton(PopUpMenu::staticClass(), root, 2));
  p->receiver(chooser);

  const PT at = pt_make(60, 60);
  p->outsideOrigin(at);
  auto* betaRow = static_cast<SRItem*>(p->frontLayerAtIndex(2));
  PopUpMenu* sub = betaRow->subMenu();
  sub->outsideOrigin(pt_make(betaRow->adjacentRight(), betaRow->adjacentTop() - 2));
  Layer* deep1 = sub->frontLayerAtIndex(0);
  Layer* deep2 = sub->frontLayerAtIndex(1);
  const std::vector<uint32_t> before = buffer(400, 300);

  const std::string win = std::to_string(x11_->nativeWindow(gp_mainHwnd()));
  auto move = [&](int x, int y) {
    return std::vector<std::string>{"mousemove", "--window", win, std::to_string(x), std::to_string(y), "sleep", "0.3"};
  };
  std::vector<std::string> script{"xdotool"};
  auto add = [&](std::vector<std::string> part) { script.insert(script.end(), part.begin(), part.end()); };
  add(move(pt_x(at), pt_y(at)));
  add({"mousedown", "3", "sleep", "0.3"});
  add(move(betaRow->outsideLeft() + 4, betaRow->centerY()));
  add(move(betaRow->outsideRight() - 2, betaRow->centerY()));
  add(move(deep1->centerX(), deep1->centerY()));
  add(move(deep2->centerX(), deep2->centerY()));
  add({"mouseup", "3"});
  const pid_t pid = spawn(script);
  ASSERT_GT(pid, 0);

  // The press arrives as it would in the program; then the pop-up runs its own loop.
  ASSERT_TRUE(readUntilEvent(kEvRightButtonDown)) << "xdotool's press never arrived";
  p->openAtObject(gp_currentEvent.position, nullptr);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(status, 0);

  ASSERT_EQ(chooser->chosen.size(), 1u);
  EXPECT_EQ(chooser->chosen[0], deep2);
  EXPECT_EQ(buffer(400, 300), before) << "both menus put back what they covered";
  // And the X server shows it.
  gp_sync(0);
  TempDir tmp;
  xvfb::Xwd shot;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), x11_->nativeWindow(gp_mainHwnd()), tmp / "shot.xwd", &shot));
  EXPECT_EQ(shot.at(pt_x(at) + 5, pt_y(at) + 5), shot.at(pt_x(at) + 5 + 8, pt_y(at) + 5)) << "the stripes again";
  p->free();
  root->free();
  chooser->free();
}

}  // namespace
