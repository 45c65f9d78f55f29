// The drawn colour and font choosers, driven by scripted input through the modal waits: with no
// scripted chooser user, win_choose_color and win_choose_font show them; keys and clicks give the
// chosen record, Escape cancels and leaves the caller's values; the screen under them comes back.
// The compass's right-press colour choice goes through the same chooser.
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/controls/compass.h"
#include "toolkit/dialogs/chooser_panels.h"
#include "toolkit/choosers/font_chooser.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/modal_script.h"
#include "toolkit/platform/gp_window.h"

namespace layertest {
namespace chooser_panels_test {
namespace {

auto& g_script = scriptSteps();

class ChooserPanels : public ModalScriptFixture {
 protected:
  void SetUp() override {
    ModalScriptFixture::SetUp();
    fdlg::setChooserUser(nullptr);
    colors = ColorMap::createFor(display);
    colors->putColorMap();
    probe(root, 30, 40, 200, 120, kRed);
    root->display();  // in the map's colours
  }
  void TearDown() override {
    ModalScriptFixture::TearDown();
    colors->free();
  }
  ColorMap* colors = nullptr;
  // The chooser on the screen: the root's front-most layer while one is open.
  ChooserPanel* panel() {
    Layer* l = root->lastFrontLayer();
    EXPECT_TRUE(l && l->is<ChooserPanel>());
    return static_cast<ChooserPanel*>(l);
  }
  void type(const std::string& digits) {
    for (char c : digits) key(c);
  }
  void click(int32_t box) {
    g_script.push_back([this, box] {
      const PT p = panel()->boxPoint(box);
      ASSERT_NE(p, PT(0)) << "no box " << box;
      screen.mouseMove(pt_x(p), pt_y(p));
      screen.click(present::kButtonLeft);
    });
  }
  // A step that looks at the open chooser and then presses a key.
  void check(std::function<void()> look, int vk) {
    g_script.push_back([this, look, vk] {
      EventQ::sync();
      look();
      screen.press(vk);
    });
  }
};

TEST_F(ChooserPanels, ColorIsPickedTypedKeptAsCustomAndCancelledByEscape) {
  const std::vector<uint32_t> before = pixels();
  uint16_t r = 7, g = 7, b = 7;
  key(win::VK_ESCAPE);
  EXPECT_EQ(fdlg::win_choose_color(&r, &g, &b), 0);
  EXPECT_EQ(r + g + b, 21) << "a cancel leaves the caller's values";
  EXPECT_EQ(pixels(), before);

  // The third basic colour row at 45 degrees: hue 45, lightness 0.5, full saturation is
  // (255, 191, 0) (Python's colorsys.hls_to_rgb); then blue typed over as 42.
  constexpr int kOrange = 2 * ColorChooserPanel::kColumns + 1;
  click(ColorChooserPanel::kFirstBasic + kOrange);
  key(win::VK_TAB);
  key(win::VK_TAB);
  type("42");
  click(ColorChooserPanel::kAddCustom);
  key(win::VK_RETURN);
  ASSERT_EQ(fdlg::win_choose_color(&r, &g, &b), 1);
  EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({255, 191, 42}));
  EXPECT_EQ(pixels(), before);

  // The next chooser starts grey; the first custom slot holds the colour added before, and
  // typing past 255 starts the value again.
  click(ColorChooserPanel::kFirstCustom);
  click(ColorChooserPanel::kGreenField);
  type("2509");
  // The swatches show their colours: the pure red one at hue 0, lightness 0.5.
  check([&] {
    const PT red = panel()->boxPoint(ColorChooserPanel::kFirstBasic + 2 * ColorChooserPanel::kColumns);
    EXPECT_EQ(screen.pixel(pt_x(red), pt_y(red)) & 0xFFFFFF, 0xFF0000u);
  }, win::VK_RETURN);
  ASSERT_EQ(fdlg::win_choose_color(&r, &g, &b), 1);
  EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({255, 9, 42}));
}

TEST_F(ChooserPanels, FontIsPickedWithAPreviewAndCancelledByEscape) {
  char buffer[64] = "Courier New(-16)";
  key(win::VK_ESCAPE);
  EXPECT_EQ(fdlg::win_choose_font(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "Courier New(-16)");

  // Dark pixels of the preview: more for a larger size.
  auto inked = [this] {
    ChooserPanel* p = panel();
    const auto box = static_cast<FontChooserPanel*>(p)->previewBox();
    const int x0 = p->left() + box.x + 1, y0 = p->top() + box.y + 1;
    const uint32_t paper = screen.pixel(x0, y0);  // the sample starts a few pixels in
    long n = 0;
    for (int y = y0; y < y0 + box.h - 2; ++y)
      for (int x = x0; x < x0 + box.w - 2; ++x) n += screen.pixel(x, y) != paper;
    return n;
  };
  long at16 = 0, at24 = 0;
  check([&] { at16 = inked(); }, win::VK_DOWN);  // Courier New -> Times New Roman
  key(win::VK_BACK);
  key(win::VK_BACK);
  type("24");
  click(FontChooserPanel::kBold);
  click(FontChooserPanel::kItalic);
  click(FontChooserPanel::kUnderline);
  click(FontChooserPanel::kUnderline);
  check([&] { at24 = inked(); }, win::VK_RETURN);
  ASSERT_EQ(fdlg::win_choose_font(buffer, sizeof buffer), 1);
  // Face, "(", the height (negative: a character height), "i" then "b", ")".
  EXPECT_STREQ(buffer, "Times New Roman(-24ib)");
  EXPECT_GT(at16, 50);
  EXPECT_GT(at24, at16 * 3 / 2);

  // A font the buffer cannot hold: 0 and the buffer as it was.
  char small[10] = "Arial(12)";
  click(FontChooserPanel::kStrikeOut);
  key(win::VK_RETURN);
  EXPECT_EQ(fdlg::win_choose_font(small, sizeof small), 0);
  EXPECT_STREQ(small, "Arial(12)");
}

TEST_F(ChooserPanels, TheCompassColourComesFromTheChooser) {
  Compass::setColorChooser(nullptr);
  Compass* c = Compass::create(Compass::staticClass());
  // The fifth row's third colour: hue 90, lightness 0.2 is (51, 102, 0).
  click(ColorChooserPanel::kFirstBasic + 4 * ColorChooserPanel::kColumns + 2);
  key(win::VK_RETURN);
  c->chooseRGB();
  EXPECT_DOUBLE_EQ(c->red(), 51 / 255.0);
  EXPECT_DOUBLE_EQ(c->green(), 102 / 255.0);
  EXPECT_DOUBLE_EQ(c->blue(), 0.0);
  key(win::VK_ESCAPE);
  c->chooseRGB();
  EXPECT_DOUBLE_EQ(c->green(), 102 / 255.0) << "a cancel changes nothing";
  c->free();
}

}  // namespace layertest

}  // namespace
}  // namespace chooser_panels_test
