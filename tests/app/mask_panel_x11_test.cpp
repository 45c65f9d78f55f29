// The mask editor tried as a new user would, on a private X server with xdotool's real input: over
// a phase map, Circle and a drag, Circle and a smaller drag inside it, Pick on the inner outline,
// Unfill, Test and Define. The screen shows the ring and Test lit, and the editor's test mask is
// scikit-image's ring (tests/app/mask_reference.py).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/masks/mask_editor.h"
#include "plots/gplatform_hooks.h"
#include "platform/win/window.h"
#include "runtime/class_def.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/controls/button.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/x11_window_fixture.h"
#include "test_data.h"

// The application: a camera of 320 x 240 pixels of 10 micrometres and a loaded phase map.
class RingClient : public rt::Object {
  TS_OBJECT(RingClient)
 public:
  cameraParams cam{1e-5f, 1e-5f, 320, 240};
  rt::Object* phase = nullptr;
  void* cameraParamsPtr() { return &cam; }
  int32_t cameraContext() const { return 0; }
  rt::Object* phaseDataCell() const { return phase; }
};
TS_CLASS(RingClient, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("cameraParamsPtr", cameraParamsPtr),
         TS_OP("cameraContext", cameraContext), TS_OP("phaseDataCell", phaseDataCell));

class RingMap : public rt::Object {
  TS_OBJECT(RingMap)
 public:
  datamat dm{};
  std::vector<int32_t> values;
  void* datamatPtr() { return &dm; }
};
TS_CLASS(RingMap, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("datamatPtr", datamatPtr));

namespace {

using namespace layertest;
constexpr int kScreenW = 1024, kScreenH = 800, kW = 320, kH = 240;
constexpr double kPix = 0.01;  // millimetres per camera pixel

class MaskPanelOnX : public gptest::X11Fixture<LayerFixture, kScreenW, kScreenH> {
 protected:
  void SetUp() override {
    X11Fixture::SetUp();
    if (!started_) return;
    win::MoveWindow(gp_mainHwnd(), 0, 0, kScreenW, kScreenH, 1);
    root->originExtent(0, pt_make(kScreenW, kScreenH));
    gdev_install_platform_hooks();
    colors = ColorMap::createFor(display);
    colors->putColorMap();
    gp_releaseWindowDC(gp_mainHwnd(), nullptr);
    map = rt::make<RingMap>();
    map->values.resize(size_t(kW) * kH);
    for (int r = 0; r < kH; ++r)
      for (int c = 0; c < kW; ++c) map->values[size_t(r) * kW + c] = int32_t(8000 * std::sin(c * 0.07 + r * 0.05));
    map->dm.window = windowInfo{0, 0, kW, kH};
    map->dm.matrix = map->values.data();
    client = rt::make<RingClient>();
    client->phase = map;
    editor = MaskEditor::newFrom(MaskEditor::staticClass(), client);
    editor->attachTo(root);
    editor->outsideOrigin(pt_make(4, 4));
    editor->prepareToOpen();
    editor->show();
    win = std::to_string(xid());
  }
  void TearDown() override {
    if (!started_) return;
    editor->erase();
    editor->removeFromBackLayer();
    editor->free();
    client->free();
    map->free();
    colors->free();
    X11Fixture::TearDown();
  }
  std::string at(int x, int y) const {
    return "mousemove --sync --window " + win + " " + std::to_string(x) + " " + std::to_string(y);
  }
  // A click on the button, as xdotool sends it and the main loop hands it to the button.
  void click(Button* b) {
    const pid_t p = spawn({"sh", "-c", "xdotool " + at(b->centerX(), b->centerY()) + " sleep 0.1 click 1"});
    ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown)) << "the click on '" << b->str() << "' never arrived";
    b->leftButtonDown();
    int st = 0;
    waitpid(p, &st, 0);
  }
  // A press at (x, y) in the picture, a drag by (dx, dy) view pixels (none: a click) and the
  // release; the press is handed to the editor, whose tool follows the pointer to the release.
  void drag(int x, int y, int dx, int dy) {
    std::string script = "xdotool " + at(x, y) + " sleep 0.1 mousedown 1 sleep 0.1";
    // (A synchronous move to where the pointer is would wait for ever.)
    if (dx || dy)
      for (int i = 1; i <= 4; ++i) script += " " + at(x + dx * i / 4, y + dy * i / 4) + " sleep 0.05";
    script += " sleep 0.1 mouseup 1";
    const pid_t p = spawn({"sh", "-c", script});
    ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown)) << "the press on the picture never arrived";
    editor->control();
    int st = 0;
    waitpid(p, &st, 0);
    while (EventQ::eventReady()) EventQ::readEvent();
  }
  // The figure as a line of the reference's list: centre and axes in camera pixels.
  static std::string asEllipse(Figure* f) {
    std::ostringstream s;
    s << "ellipse " << (f->isFilled() ? 1 : 0) << ' ' << f->theCenterX() / kPix + (kW / 2.0 - 0.5) << ' '
      << f->theCenterY() / kPix + (kH / 2.0 - 0.5) << ' ' << f->theWidth() / kPix << ' ' << f->theHeight() / kPix;
    return s.str();
  }

  TempDir dir;
  ColorMap* colors = nullptr;
  RingClient* client = nullptr;
  RingMap* map = nullptr;
  MaskEditor* editor = nullptr;
  std::string win;
};

TEST_F(MaskPanelOnX, ANewUserDrawsARingAndDefinesTheTestMask) {
  MaskEdCntrlr* panel = editor->panel();
  ASSERT_NE(panel, nullptr);
  GraphicLayer* pic = editor->view();
  const int z = editor->getViewInfo().zoomCode;
  ASSERT_GT(z, 0);
  // Both circles about one point of the picture: 60 view pixels across and 30 inside it.
  const int x0 = pic->left() + pic->width() / 2 - 30, y0 = pic->top() + pic->height() / 2 - 30;
  click(panel->slot(MaskEdCntrlr::kCircle));
  drag(x0, y0, 0, 60);
  click(panel->slot(MaskEdCntrlr::kCircle));
  drag(x0 + 15, y0 + 15, 0, 30);
  ASSERT_EQ(editor->numFiguresAvailable(), 2);
  auto* outer = static_cast<Figure*>(editor->drawList()->at(0));
  auto* inner = static_cast<Figure*>(editor->drawList()->at(1));
  EXPECT_NEAR(outer->theWidth(), 61.0 / z * kPix, 1e-5);
  EXPECT_NEAR(inner->theWidth(), 31.0 / z * kPix, 1e-5);
  // Pick: a click on the inner circle's outline picks it alone.
  click(panel->slot(MaskEdCntrlr::kPick));
  drag(x0 + 30 + 15, y0 + 30, 0, 0);
  ASSERT_EQ(editor->numFiguresSelected(), 1);
  EXPECT_EQ(editor->selectionList()->at(0), inner);
  click(panel->slot(MaskEdCntrlr::kUnfill));
  EXPECT_FALSE(inner->isFilled());
  EXPECT_TRUE(outer->isFilled());
  Button* test = panel->slot(MaskEdCntrlr::kTest);
  click(test);
  gp_sync(0);
  xvfb::Xwd before;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), dir / "before.xwd", &before));
  click(panel->slot(MaskEdCntrlr::kDefine));
  ASSERT_EQ(editor->tstMaskDefined(), 1);
  EXPECT_TRUE(test->highlighted());
  editor->updateView();
  gp_sync(0);
  xvfb::Xwd after;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), dir / "after.xwd", &after));

  // On the screen: Test's face changed with its light; the ring between the outlines has the
  // figure plane's colour, the hole shows the map.
  long lit = 0;
  for (int y = test->top() + 3; y < test->bottom() - 3; ++y)
    for (int x = test->left() + 3; x < test->right() - 3; ++x) lit += before.at(x, y) != after.at(x, y);
  EXPECT_GT(lit, 20) << "Test is not shown lit";
  const int cx = x0 + 30, cy = y0 + 30;
  const uint32_t ring = after.at(cx + 22, cy), hole = after.at(cx, cy);
  EXPECT_NE(ring, hole);
  for (double t = 0; t < 2 * M_PI; t += 0.3) {
    SCOPED_TRACE(t);
    EXPECT_EQ(after.at(cx + int(std::lround(22 * std::cos(t))), cy + int(std::lround(22 * std::sin(t)))), ring);
    EXPECT_NE(after.at(cx + int(std::lround(7 * std::cos(t))), cy + int(std::lround(7 * std::sin(t)))), ring);
  }

  // The test mask against scikit-image's rendering of the two figures and the background.
  mask* m = editor->testMask();
  ASSERT_NE(m, nullptr);
  const tg_smd_buffer& img = editor->masksImage();
  const int rb = (img.width + 3) & ~3;
  const int bg = editor->theMasksGroup()->theTstCursor()->isFilled() ? 1 : 0;
  std::ofstream(dir / "ring.txt") << kW << ' ' << kH << ' ' << bg << '\n'
                                  << asEllipse(outer) << '\n'
                                  << asEllipse(inner) << '\n';
  std::istringstream want(run_shell(std::string("/usr/bin/python3 ") + TS_MASK_REFERENCE + " " + (dir / "ring.txt")));
  int rows = 0, wrong = 0, inside = 0;
  for (std::string line; std::getline(want, line) && line != "--"; ++rows) {
    ASSERT_EQ(int(line.size()), kW);
    for (int c = 0; c < kW; ++c) {
      const char got = (img.data[rows * rb + c] & m->bits) ? '1' : '0';
      if (line[size_t(c)] == '?') continue;
      wrong += got != line[size_t(c)];
      inside += got == '1';
    }
  }
  EXPECT_EQ(rows, kH) << "the reference did not run";
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(inside, 1000) << "the ring has no area";
}

}  // namespace
