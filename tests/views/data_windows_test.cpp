// Windows that hold items, on a headless screen: the cell menus of the data and control windows,
// an item placed from a menu entry, the window reopened with its items only once it has been
// placed (also at (0, 0)), the bitmap window sized to its picture, and the value items' texts
// (widths, words, layouts and report texts as worked out by hand).
#include <gtest/gtest.h>

#include <array>
#include <cctype>

#include <string>
#include <vector>

#include "cells/least_child_cells.h"
#include "cells/testref/ph_multi_tst_dc.h"
#include "cells/spectrum/radon_profile_cell.h"
#include "cells/spectrum/spectrum_map_cell.h"
#include "model/cells/data_set.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "results/numeric/bool_dc.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/class.h"
#include "support/heard_aspects.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/modal_script.h"
#include "toolkit/platform/gp_window.h"
#include "platform/win/win_types.h"
#include "toolkit/controls/bit_map_layer.h"
#include "views/bitmap_vw.h"
#include "views/data_vw.h"
#include "views/item_configs.h"
#include "views/item_vw.h"
#include "views/menu_entries.h"
#include "views/params/bool_pc.h"
#include "views/params/sel_act_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/fname_pc.h"
#include "views/params/str_pc.h"
#include "views/params/surf_pc.h"
#include "views/surf_items.h"
#include "toolkit/controls/button.h"
#include "views/value_items.h"
#include "views/plot_fixture.h"

namespace data_windows_test {
namespace {

class ItemWindows : public layertest::ModalScriptFixture {
 protected:
  void SetUp() override {
    ModalScriptFixture::SetUp();
    colors = ColorMap::createFor(display);
    colors->putColorMap();
    cell = rt::make<DataSet>();
    cell->identSTR("D_SURF")->labelSTR("Surface");
    cell->updateMode(2);  // no model to ask for data
    auto* button = rt::make<ActPC>();
    button->identSTR("B_MEASURE")->labelSTR("MEASURE");
    cell->addActuator(button);
    note = new_text_cell(StrPC::staticClass(), "P_NOTE", "Note:", 10, 5, "ab");
    cell->addParam(note);
    ok = rt::make<BoolDC>();
    ok->identSTR("D_OK")->labelSTR("OK:");
    ok->menuKey(3);
    ok->updateMode(2);
    cell->addChild(ok);
  }
  void TearDown() override {
    gp_backgroundModeFlag = 0;
    for (Layer* w : windows) w->free();
    for (Config* c : configs) {
      c->freeFrontConfigs();
      c->free();
    }
    cell->free();
    ok->free();  // results are the application's to free
    plottest::endDrawing(colors, [this] { ModalScriptFixture::TearDown(); });
  }
  template <class C>
  C* configFor(rt::Object* client) {
    auto* c = static_cast<C*>(Config::createInterfaceFor(C::staticClass(), client, nullptr));
    configs.push_back(c);
    return c;
  }
  template <class V>
  V* open(StdVwCfg* cfg) {
    auto* w = static_cast<V*>(cfg->viewClass()->perform(rt::sel<"createViewOf:masterView:">, cfg, nullptr).obj());
    windows.push_back(w);
    w->attachTo(root);
    w->show();
    return w;
  }
  void close(Layer* w) {
    std::erase(windows, w);
    w->erase();
    w->removeFromBackLayer();
    w->free();
  }
  // The menu's text up to its "Window Control" entry, which the standard window's tests cover.
  static std::string head(Menu1* m) {
    std::string t = menu_entries(m);
    m->free();
    return t.substr(0, t.find(", Window Control"));
  }
  ColorMap* colors = nullptr;
  DataSet* cell = nullptr;
  StrPC* note = nullptr;
  BoolDC* ok = nullptr;
  std::vector<Layer*> windows;
  std::vector<Config*> configs;
};

TEST_F(ItemWindows, DataAndControlWindowsOfferTheCellsTheyHold) {
  auto* data = open<DataVw>(configFor<DataVwCfg>(cell));
  EXPECT_EQ(data->BorderLayer::extent(), pt_make(750, 540));
  EXPECT_STREQ(data->str(), "Surface");
  ASSERT_NE(data->printBox(), nullptr);
  ASSERT_NE(data->closeBox(), nullptr);
  // The print box stands 16 pixels right of the close box, centred on the title bar.
  Layer* close = data->closeBox();
  Layer* print = data->printBox();
  EXPECT_EQ(print->outsideLeft(), close->outsideLeft() + close->outsideWidth() + 16);
  EXPECT_EQ(print->outsideTop(), data->titleLayer()->centerY() - print->outsideHeight() / 2);
  EXPECT_EQ(head(data->defaultMenu()),
            "Data Window ... [New Data Window, New Button ... [MEASURE], New Control ... [Note:], "
            "New Result ... [OK:], New Annotation, New Bitmap, Copy to Clipboard");
  auto* controls = open<ParamVw>(configFor<ParamVwCfg>(cell));
  EXPECT_EQ(controls->BorderLayer::extent(), pt_make(300, 300));
  EXPECT_STREQ(controls->str(), "Controls");
  EXPECT_STREQ(controls->config()->iconLabelSTR(), "Controls");
  EXPECT_EQ(head(controls->defaultMenu()),
            "Control Window ... [New Control Window, New Button ... [MEASURE], New Control ... [Note:], "
            "New Annotation, New Bitmap, Copy to Clipboard");
  // Without buttons the entry goes.
  cell->actuators()->removeFirst()->free();
  EXPECT_EQ(head(controls->defaultMenu()),
            "Control Window ... [New Control Window, New Control ... [Note:], New Annotation, New Bitmap, "
            "Copy to Clipboard");
  // With an attribute its entry follows the controls'.
  cell->addAttrib(new_text_cell(StrPC::staticClass(), "A_NOTE", "Noted:", 10, 5, "cd"));
  EXPECT_EQ(head(controls->defaultMenu()),
            "Control Window ... [New Control Window, New Control ... [Note:], New Attribute ... [Noted:], "
            "New Annotation, New Bitmap, Copy to Clipboard");
  EXPECT_EQ(controls->canUseGrid(), 1);
}

TEST_F(ItemWindows, ItemsPlacedFromTheMenuComeBackOnceTheWindowHasBeenPlaced) {
  gp_backgroundModeFlag = 1;  // items land in the middle; nobody drags them
  auto* cfg = configFor<DataVwCfg>(cell);
  auto* w = open<DataVw>(cfg);
  rt::OrdCltn* results = cfg->resultMenuCltn();
  ASSERT_NE(results, nullptr);
  cfg->menuSelection(results->at(0));
  results->freeContents()->free();
  cfg->newAnnotation();
  Layer* app = w->applicationLayer();
  ASSERT_EQ(app->frontLayerCount(), 2u);
  auto* item = static_cast<BoolVw*>(app->frontLayerAtIndex(0));
  ASSERT_TRUE(item->is<BoolVw>());
  EXPECT_EQ(item->centerX(), app->centerX());
  EXPECT_EQ(cfg->frontConfigs()->size(), 2u);
  auto* front = static_cast<Config*>(cfg->frontConfigs()->at(0));
  EXPECT_EQ(front->origin(), uint32_t(item->origin()));
  const uint32_t itemAt = front->origin();

  // Never placed: written back as (0, 0), reopened without items.
  EXPECT_EQ(cfg->origin(), 0u);
  close(w);
  w = open<DataVw>(cfg);
  EXPECT_EQ(w->applicationLayer()->frontLayerCount(), 0u);

  // The user moves it: from then on its items come back, at (0, 0) too.
  pressAlong({pt_make(w->centerX(), w->titleLayer()->centerY()), pt_make(w->centerX() + 30, w->titleLayer()->centerY() + 20)});
  w->moveFromUser();
  EXPECT_EQ(cfg->placed(), 1);
  w->origin(PT(0));
  close(w);
  w = open<DataVw>(cfg);
  ASSERT_EQ(w->applicationLayer()->frontLayerCount(), 2u);
  EXPECT_EQ(uint32_t(w->applicationLayer()->frontLayerAtIndex(0)->origin()), itemAt);
  EXPECT_TRUE(w->applicationLayer()->frontLayerAtIndex(1)->is<AnnotVw>());

  // A record without the flag (an older file) at (0, 0) is taken for never placed; elsewhere not.
  cfg->placed(0);
  close(w);
  w = open<DataVw>(cfg);
  EXPECT_EQ(w->applicationLayer()->frontLayerCount(), 0u);
  cfg->origin(uint32_t(pt_make(5, 5)));
  close(w);
  w = open<DataVw>(cfg);
  EXPECT_EQ(w->applicationLayer()->frontLayerCount(), 2u);

  // The flag is saved with the window.
  auto* bare = static_cast<DataVwCfg*>(Config::createInterfaceFor(DataVwCfg::staticClass(), nullptr, nullptr));
  bare->origin(0)->extent(uint32_t(pt_make(750, 540)));
  bare->placed(1);
  rt::AsciiFiler filer;
  const std::string text = filer.archiveText(bare);
  rt::AsciiFiler reader;
  auto* read = static_cast<DataVwCfg*>(reader.readBytes(text));
  ASSERT_NE(read, nullptr) << reader.loadError();
  EXPECT_TRUE(read->hasBeenPlaced());
  read->free();
  bare->free();

  // A control window always builds its items.
  auto* controls = configFor<ParamVwCfg>(cell);
  open<ParamVw>(controls);
  controls->newAnnotation();
  controls->placed(0)->origin(0);
  auto* again = open<ParamVw>(controls);
  EXPECT_EQ(again->applicationLayer()->frontLayerCount(), 1u);

  // "New Control Window" nests a control window on the same client under the same master, and
  // shows it.
  auto* master = configFor<DataVwCfg>(cell);
  auto* outer = static_cast<ParamVwCfg*>(Config::createInterfaceFor(ParamVwCfg::staticClass(), cell, master));
  configs.push_back(outer);
  auto* shown = open<ParamVw>(outer);
  outer->newParamViewConfig();
  ASSERT_EQ(outer->frontConfigs() ? outer->frontConfigs()->size() : 0u, 1u);
  auto* nested = static_cast<Config*>(outer->frontConfigs()->at(0));
  EXPECT_TRUE(nested->isMemberOf(ParamVwCfg::staticClass())) << nested->name();
  EXPECT_EQ(nested->client(), cell);
  EXPECT_EQ(nested->masterConfig(), master);
  ASSERT_EQ(shown->applicationLayer()->frontLayerCount(), 1u);
  EXPECT_TRUE(shown->applicationLayer()->frontLayerAtIndex(0)->is<ParamVw>());
}

// New items go where they cover no other: the first in the middle, each next one at the first
// free place from the top left corner; in a window with no room left, in the middle again.
TEST_F(ItemWindows, NewItemsLandInFreeSpace) {
  gp_backgroundModeFlag = 1;  // nobody drags them
  auto* cfg = configFor<DataVwCfg>(cell);
  auto* w = open<DataVw>(cfg);
  Layer* app = w->applicationLayer();
  auto box = [](const Layer* l) {
    return std::array<int, 4>{l->outsideLeft(), l->outsideTop(), l->outsideLeft() + l->outsideWidth(),
                              l->outsideTop() + l->outsideHeight()};
  };
  auto overlap = [](const std::array<int, 4>& a, const std::array<int, 4>& b) {
    return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
  };
  const auto area = std::array<int, 4>{app->left(), app->top(), app->left() + app->width(), app->top() + app->height()};
  for (int n = 0; n < 200; ++n) {
    cfg->newAnnotation();
    const uint32_t count = app->frontLayerCount();
    ASSERT_EQ(count, uint32_t(n + 1));
    Layer* made = app->frontLayerAtIndex(count - 1);
    const auto b = box(made);
    bool covers = false;
    for (uint32_t i = 0; i + 1 < count; ++i) covers = covers || overlap(b, box(app->frontLayerAtIndex(i)));
    if (n == 0) { EXPECT_EQ(made->centerX(), app->centerX()) << "the first in the middle"; }
    if (covers) {
      // Only once no free place is left: then it is centred.
      EXPECT_EQ(made->centerX(), app->centerX()) << "item " << n;
      EXPECT_GT(n, 4) << "a window with room covered an item";
      break;
    }
    EXPECT_TRUE(b[0] >= area[0] && b[1] >= area[1] && b[2] <= area[2] && b[3] <= area[3]) << "item " << n;
    if (n == 1) {
      EXPECT_EQ((std::array<int, 2>{b[0], b[1]}), (std::array<int, 2>{area[0], area[1]})) << "the top left corner";
    }
    ASSERT_LT(n, 199) << "the window never filled";
  }
}

// A window with no room left for a new item grows to hold it, the item going below the lowest
// item or right of the rightmost: the way whose grown window stays where it is on the screen.
// Against the screen's right edge it grows down; against its bottom edge, to the right; above a
// message line along the bottom of what holds it (the application's), it keeps above the line.
TEST_F(ItemWindows, AWindowWithNoRoomGrowsTheWayThatKeepsItOnTheScreen) {
  const struct {
    const char* what;
    int x, y;  // the window's place on the 400 x 300 screen, 200 x 120 large
    bool down;
    bool messageLine;  // a 20 pixel line along the screen's bottom
  } cases[] = {{"against the right edge", 200, 0, true, false},
               {"against the bottom edge", 0, 180, false, false},
               {"just above a message line", 0, 150, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* cfg = configFor<DataVwCfg>(cell);
    auto* w = open<DataVw>(cfg);
    Layer* line = nullptr;
    if (c.messageLine) {
      line = rt::make<Layer>();
      line->outsideOrigin(pt_make(0, 280));
      line->outsideExtent(pt_make(400, 20));
      line->attachTo(w->backLayer());
    }
    w->erase();
    w->outsideOrigin(pt_make(int16_t(c.x), int16_t(c.y)));
    w->outsideExtent(pt_make(200, 120));
    w->show();
    Layer* app = w->applicationLayer();
    // An item over the whole area: no clear place is left.
    gp_backgroundModeFlag = 1;
    cfg->newAnnotation();
    ASSERT_EQ(app->frontLayerCount(), 1u);
    Layer* filler = app->frontLayerAtIndex(0);
    filler->outsideOrigin(app->origin());
    filler->outsideExtent(app->extent());
    // The user puts the next one down with a click in the middle (waiting in the queue for the
    // outline that follows the pointer).
    gp_backgroundModeFlag = 0;
    screen.mouseMove(app->centerX(), app->centerY());
    screen.button(present::kButtonLeft, true);
    screen.button(present::kButtonLeft, false);
    cfg->newAnnotation();
    app = w->applicationLayer();
    ASSERT_EQ(app->frontLayerCount(), 2u);
    Layer* made = app->frontLayerAtIndex(1);
    EXPECT_EQ(w->outsideLeft(), c.x) << "the window moved";
    EXPECT_EQ(w->outsideTop(), c.y) << "the window moved";
    EXPECT_LE(w->outsideLeft() + w->outsideWidth(), 400);
    EXPECT_LE(w->outsideTop() + w->outsideHeight(), c.messageLine ? 280 : 300);
    if (c.down) {
      EXPECT_GE(made->outsideTop(), filler->outsideTop() + filler->outsideHeight()) << "not below the item";
    } else {
      EXPECT_GE(made->outsideLeft(), filler->outsideLeft() + filler->outsideWidth()) << "not right of the item";
    }
    close(w);
    if (line) {
      line->removeFromBackLayer();
      line->free();
    }
  }
}

// A window larger than the room it opens in starts at the room's top left corner, its title bar
// in sight, instead of centred with its top above the room.
TEST_F(ItemWindows, AWindowLargerThanItsRoomStartsAtItsTopLeftCorner) {
  gp_backgroundModeFlag = 1;
  auto* w = open<DataVw>(configFor<DataVwCfg>(cell));
  Layer* app = w->applicationLayer();
  Layer* big = rt::make<Layer>();
  big->outsideExtent(pt_make(int16_t(app->width() + 100), int16_t(app->height() + 80)));
  big->attachTo(app);
  place_from_user(big, app, true);
  EXPECT_EQ(big->outsideLeft(), app->left());
  EXPECT_EQ(big->outsideTop(), app->top());
}

TEST_F(ItemWindows, ABitmapWindowFollowsItsPicture) {
  gp_backgroundModeFlag = 1;
  auto* cfg = configFor<DataVwCfg>(cell);
  auto* w = open<DataVw>(cfg);
  cfg->newBitmap("no-such-picture.bmp");
  ASSERT_EQ(w->applicationLayer()->frontLayerCount(), 1u);
  auto* b = static_cast<BitMapVw*>(w->applicationLayer()->frontLayerAtIndex(0));
  ASSERT_TRUE(b->is<BitMapVw>());
  EXPECT_STREQ(b->str(), "Bitmap");
  EXPECT_STREQ(static_cast<BitMapVwCfg*>(b->config())->iconLabelSTR(), "Bitmap");
  EXPECT_EQ(b->stretchBox(), nullptr);
  EXPECT_NE(b->printBox(), nullptr);
  EXPECT_EQ(b->canResize(), 0);
  int pictures = 0;
  for (uint32_t i = 0; i < b->frontLayerCount(); ++i) pictures += b->frontLayerAtIndex(i)->is<BitMapLayer>();
  EXPECT_EQ(pictures, 1);
  BitMapLayer* pic = b->bitmapLayer();
  EXPECT_EQ(b->BorderLayer::extent(),
            pt_make(pic->outsideWidth(), b->titleLayer()->outsideHeight() + pic->height() + 2));
  EXPECT_EQ(pic->outsideOrigin(), pt_make(b->titleLayer()->outsideLeft(), b->titleLayer()->outsideBottom() + 2))
      << "two rows below the title";
  EXPECT_EQ(b->borderWidth(), 2);
  auto* bcfg = static_cast<BitMapVwCfg*>(b->config());
  bcfg->borderWidth(5);
  EXPECT_EQ(b->borderWidth(), 5);
  EXPECT_EQ(head(b->defaultMenu()), "Bitmap Window ... [File ..., Border ...");

  // Hiding the title shrinks the window to the picture, which covers the title layer; showing it
  // again restores the layout. The title layer stays on the window throughout.
  const PT withTitle = b->BorderLayer::extent(), below = pic->outsideOrigin();
  b->perform(rt::sel<"toggleTitleBar">);
  EXPECT_EQ(bcfg->titleBarHidden(), 1);
  EXPECT_EQ(b->BorderLayer::extent(), pic->extent());
  EXPECT_EQ(pic->origin(), b->titleLayer()->origin());
  EXPECT_EQ(b->titleLayer()->backLayer(), b);
  // Reopened with the title hidden: the same, with the title layer there to show again.
  auto* reopened = open<BitMapVw>(bcfg);
  EXPECT_EQ(reopened->BorderLayer::extent(), reopened->bitmapLayer()->extent());
  EXPECT_EQ(reopened->titleLayer()->backLayer(), reopened);
  b->toggleTitleBar();
  EXPECT_EQ(bcfg->titleBarHidden(), 0);
  EXPECT_EQ(b->BorderLayer::extent(), withTitle);
  EXPECT_EQ(pic->outsideOrigin(), below);
  reopened->toggleTitleBar();
  EXPECT_EQ(reopened->BorderLayer::extent(), withTitle);
}

// "Border ..." takes whole widths from 0 to 10 (a fraction cut off, Escape keeping the width), and
// an equal width tells the window nothing; "File ..." without the system dialogs takes at most 20
// characters of a plain name.
TEST_F(ItemWindows, ABitmapWindowsDialogsTakeWhatTheyAllow) {
  gp_backgroundModeFlag = 1;
  auto* cfg = configFor<DataVwCfg>(cell);
  auto* w = open<DataVw>(cfg);
  cfg->newBitmap("no-such-picture.bmp");
  auto* b = static_cast<BitMapVw*>(w->applicationLayer()->frontLayerAtIndex(0));
  ASSERT_TRUE(b->is<BitMapVw>());
  auto* bcfg = static_cast<BitMapVwCfg*>(b->config());
  gp_backgroundModeFlag = 0;
  constexpr int kMinus = 0xBD, kPeriod = 0xBE;  // the keyboard's "-" and "."
  const struct {
    std::vector<int> keys;
    int32_t width;
  } borders[] = {
      {{'5', win::VK_RETURN}, 5},
      {{'1', '0', win::VK_RETURN}, 10},
      {{'1', '1', win::VK_RETURN, win::VK_RETURN, win::VK_BACK, win::VK_RETURN}, 1},  // 11 refused
      {{'0', win::VK_RETURN}, 0},
      {{kMinus, '1', win::VK_RETURN, win::VK_RETURN, win::VK_BACK, win::VK_BACK, '4', win::VK_RETURN}, 4},  // -1 refused
      {{'3', kPeriod, '7', win::VK_RETURN}, 3},
      {{'9', win::VK_ESCAPE}, 3},
  };
  for (const auto& c : borders) {
    SCOPED_TRACE(c.width);
    for (int k : c.keys) key(k);
    b->borderWidthFromUser();
    EXPECT_TRUE(layertest::scriptSteps().empty()) << "the dialog ended early";
    layertest::scriptSteps().clear();
    EXPECT_EQ(bcfg->borderWidth(), c.width);
    EXPECT_EQ(b->borderWidth(), c.width);
  }
  b->borderWidth(7);
  bcfg->borderWidth(3);
  EXPECT_EQ(b->borderWidth(), 7) << "an equal width is not announced";
  bcfg->borderWidth(6);
  EXPECT_EQ(b->borderWidth(), 6);

  const int32_t keepDialogs = startupSettings.useWindowsDialogs;
  startupSettings.useWindowsDialogs = 0;
  const struct {
    const char* typed;
    const char* stored;
  } names[] = {
      {"abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},
      {"abcdefghijklmnopqrstu", "abcdefghijklmnopqrst"},
      {"ab cd", "abcd"},  // a plain name holds no blank
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.typed);
    std::string caption;
    then([&caption] {
      if (auto* f = layertest::shown_front<LabelValue>()) caption = f->str();
    });
    for (const char* t = n.typed; *t; ++t) key(std::toupper(static_cast<unsigned char>(*t)));
    key(win::VK_RETURN);
    b->bitmapFromUser();
    EXPECT_EQ(caption, " Enter file name ");
    ASSERT_NE(bcfg->bitmapSTR(), nullptr);
    std::string name = bcfg->bitmapSTR();
    for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(name, n.stored);
  }
  startupSettings.useWindowsDialogs = keepDialogs;
}

// A bitmap window whose configuration names no file asks for one as it is built: the answer is
// stored in the configuration and the window holds one picture; an empty answer leaves it without.
TEST_F(ItemWindows, ABitmapWindowWithoutAFileAsksForOne) {
  struct Case {
    std::vector<int> keys;
    const char* stored;  // nullptr: nothing stored, no picture
  };
  // The box takes at most 80 characters.
  static const std::string eighty(80, 'q');
  std::vector<int> eightyOne(81, 'Q');
  eightyOne.push_back(win::VK_RETURN);
  const std::vector<Case> cases = {
      {{'P', '7', win::VK_RETURN}, "p7"}, {{win::VK_ESCAPE}, nullptr}, {eightyOne, eighty.c_str()}};
  for (const Case& c : cases) {
    auto* bcfg = static_cast<BitMapVwCfg*>(Config::createInterfaceFor(BitMapVwCfg::staticClass(), cell, nullptr));
    configs.push_back(bcfg);
    ASSERT_EQ(bcfg->bitmapSTR(), nullptr);
    for (int k : c.keys) key(k);
    auto* b = open<BitMapVw>(bcfg);
    int pictures = 0;
    for (uint32_t i = 0; i < b->frontLayerCount(); ++i) pictures += b->frontLayerAtIndex(i)->is<BitMapLayer>();
    if (c.stored) {
      ASSERT_NE(bcfg->bitmapSTR(), nullptr);
      std::string name = bcfg->bitmapSTR();
      for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_EQ(name, c.stored);
      EXPECT_EQ(pictures, 1);
      ASSERT_NE(b->bitmapLayer(), nullptr);
      EXPECT_EQ(b->bitmapLayer()->backLayer(), b);
    } else {
      EXPECT_EQ(bcfg->bitmapSTR(), nullptr);
      EXPECT_EQ(pictures, 0);
      EXPECT_EQ(b->bitmapLayer(), nullptr);
    }
    // Naming a file afterwards, as the window's own operation, gives it that picture: a picture
    // already shown takes the new name itself.
    BitMapLayer* shown = b->bitmapLayer();
    if (shown) shown->selected(1);  // marks the layer itself: a freed one's memory may be reused
    b->perform(rt::sel<"assignBitmapSTR:">, "other.bmp");
    EXPECT_STREQ(bcfg->bitmapSTR(), "other.bmp");
    pictures = 0;
    for (uint32_t i = 0; i < b->frontLayerCount(); ++i) pictures += b->frontLayerAtIndex(i)->is<BitMapLayer>();
    EXPECT_EQ(pictures, 1);
    ASSERT_NE(b->bitmapLayer(), nullptr);
    EXPECT_STREQ(b->bitmapLayer()->BMPFileSTR(), "other.bmp");
    if (shown) {
      EXPECT_EQ(b->bitmapLayer()->selected(), 1);
    }
    EXPECT_EQ(b->bitmapLayer()->backLayer(), b);
  }
}

// The multi-surface test map's window opens and closes the map's mask editor on the desktop as
// the map announces it, once; closing the window closes the editor, and so does the editor's own
// close.
TEST_F(ItemWindows, TheMultiTestWindowCarriesTheMaskEditor) {
  const auto savedCentre = desktop_services.displayCenter;
  desktop_services.displayCenter = [] { return uint32_t(pt_make(200, 150)); };
  PhMultiTstDC* map = PhMultiTstDC::make(nullptr, nullptr, nullptr, nullptr, nullptr);
  map->updateMode(2);  // no model to ask for data
  auto* editor = rt::make<BorderLayer>();
  editor->extent(pt_make(60, 40));
  map->maskEditor(editor);
  ASSERT_STREQ(map->configClass()->name(), "MultiDataVwCfg");
  auto* cfg = static_cast<StdVwCfg*>(Config::createInterfaceFor(map->configClass(), map, nullptr));
  configs.push_back(cfg);
  cfg->closePosition(pt_make(250, 200));  // its icon's place
  auto* w = open<MultiDataVw>(cfg);
  ASSERT_TRUE(w->is<MultiDataVw>());

  map->openMaskEditor();
  EXPECT_EQ(editor->backLayer(), root);
  EXPECT_EQ(editor->outsideCenter(), pt_make(200, 150)) << "never placed: centred on the display";
  editor->outsideOrigin(pt_make(10, 20));
  map->changed(rt::sel<"openMaskEditor">);
  EXPECT_EQ(editor->outsideOrigin(), pt_make(10, 20)) << "already open: left where it is";
  map->closeMaskEditor();
  EXPECT_EQ(editor->backLayer(), nullptr);
  map->openMaskEditor();
  EXPECT_EQ(editor->outsideOrigin(), pt_make(10, 20)) << "placed once: back at its place";
  editor->changed(rt::sel<"close">);
  EXPECT_EQ(editor->backLayer(), nullptr) << "the editor closed itself";
  map->openMaskEditor();
  ASSERT_EQ(editor->backLayer(), root);
  w->close();
  EXPECT_EQ(editor->backLayer(), nullptr) << "closed with the window";

  // The window and its configuration go before the cell they show, as in TearDown.
  for (Layer* l : windows) l->free();
  windows.clear();
  configs.clear();
  cfg->free();
  map->freeChildren();
  map->free();  // with the editor it was given
  desktop_services.displayCenter = savedCentre;
}

// The surface-removal items. The button bank: the current mode's types on the buttons, a push
// flipping a type under the cell's rule, the mode menu, the layouts; the text of the read-only
// cell, padded to the longest text the cell gives.
TEST_F(ItemWindows, SurfaceRemovalItemsShowAndSetTheRemovedTypes) {
  SurfPC* surf = SurfPC::newCell(nullptr);
  surf->enabledModes(0x50);  // Normal and Cylinder
  auto* cfg = static_cast<ItemVwCfg*>(Config::createInterfaceFor(surf->configClass(), surf, nullptr));
  ASSERT_TRUE(cfg->is<SurfCtlCfg>());
  EXPECT_EQ(cfg->layout(), 1);
  EXPECT_STREQ(cfg->labelSTR(), "Remove:");
  cfg->origin(uint32_t(pt_make(10, 10)));
  auto* bank = static_cast<SurfCtl*>(cfg->viewClass()->perform(rt::sel<"createViewOf:masterView:">, cfg, nullptr).obj());
  made.push_back(bank);
  auto texts = [bank] {
    std::vector<std::string> t;
    for (int i = 0; i < SurfCtl::kButtons; ++i) t.push_back(bank->button(i)->str());
    return t;
  };
  auto entries = [](rt::OrdCltn* list) {
    std::vector<std::string> t;
    for (uint32_t i = 0; i < list->size(); ++i) t.push_back(static_cast<Menu*>(list->at(int(i)))->str());
    return t;
  };
  auto latched = [bank] {
    std::string l;
    for (int i = 0; i < SurfCtl::kButtons; ++i) l += bank->button(i)->latched() ? '1' : '0';
    return l;
  };
  EXPECT_EQ(texts(), (std::vector<std::string>{"PST", "TLT", "PWR", "AST", "", ""}));
  // Layout 1: the label above six buttons that span the wider of six buttons and the label.
  StringLayer* label = bank->labelLayer();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->origin(), bank->origin());
  // Six buttons side by side spanning w: the last five a = (w + 3) / 6 wide, the first the rest.
  const int a = bank->button(1)->outsideWidth();
  for (int i = 1; i < SurfCtl::kButtons; ++i) {
    EXPECT_EQ(bank->button(i)->outsideWidth(), a);
    EXPECT_EQ(bank->button(i)->outsideLeft(), bank->button(i - 1)->outsideRight() + 1);
  }
  const int w = bank->button(5)->outsideRight() - bank->button(0)->outsideLeft() + 1;
  EXPECT_EQ(a, (w + 3) / 6);
  EXPECT_EQ(bank->button(0)->outsideWidth(), w - 5 * a);
  EXPECT_EQ(bank->button(0)->outsideLeft(), bank->left() + 4);
  EXPECT_EQ(bank->button(0)->outsideTop(), bank->top() + pt_y(label->defaultExtent()) + 4);
  EXPECT_EQ(bank->width(), w + 8);
  // A label wider than six buttons widens the row to the label's width plus 6.
  cfg->labelSTR("Remove these surface types before the analysis:");
  cfg->layout(1);
  label = bank->labelLayer();
  ASSERT_NE(label, nullptr);
  const int wide = bank->button(5)->outsideRight() - bank->button(0)->outsideLeft() + 1;
  ASSERT_GT(pt_x(label->defaultExtent()) + 6, SurfCtl::kButtons * pt_x(bank->button(0)->defaultExtent()) + 8);
  EXPECT_EQ(wide, pt_x(label->defaultExtent()) + 6);
  EXPECT_EQ(bank->button(0)->outsideWidth(), wide - 5 * ((wide + 3) / 6));
  cfg->labelSTR("Remove:");
  cfg->layout(1);

  surf->selectionKey(0x1);
  EXPECT_EQ(latched(), "100000");
  bank->userPushed(bank->button(3));  // AST takes what lies below it
  EXPECT_EQ(surf->selectionKey(), 0xF);
  EXPECT_EQ(latched(), "111100");
  bank->userPushed(bank->button(1));  // TLT off leaves the piston alone
  EXPECT_EQ(surf->selectionKey(), 0x1);
  EXPECT_EQ(latched(), "100000");
  bank->userPushed(bank->button(5));
  EXPECT_EQ(surf->selectionKey(), 0x1) << "a blank button does nothing";

  rt::OrdCltn* modes = bank->modeMenuCltn();
  EXPECT_EQ(entries(modes), (std::vector<std::string>{"*Normal  ", " Cylinder"}));
  bank->selectMode(modes->at(1));
  modes->freeContents()->free();
  EXPECT_EQ(texts(), (std::vector<std::string>{"PST", "TLT", "PWX", "PWY", "TWS", ""}));
  EXPECT_EQ(latched(), "000000");
  EXPECT_EQ(surf->selectionKey(), 0);

  rt::OrdCltn* layouts = bank->layoutMenuCltn();
  EXPECT_EQ(entries(layouts), (std::vector<std::string>{"*Name / Buttons ", " Buttons (horiz)", " Buttons (vert) "}));
  layouts->freeContents()->free();
  cfg->layout(2);
  EXPECT_EQ(bank->labelLayer(), nullptr);
  EXPECT_EQ(bank->button(1)->outsideTop(), bank->button(0)->outsideBottom() + 1);
  EXPECT_EQ(bank->button(1)->outsideLeft(), bank->button(0)->outsideLeft());
  auto top = [&entries](Menu1* m) {
    std::vector<std::string> t = entries(m->children());
    m->free();
    return t;
  };
  EXPECT_EQ(top(bank->menu()),
            (std::vector<std::string>{"Mode", "Move", "Name", "Layout", "Font", "Border ...", "Delete ..."}));
  surf->enabledModes(0x20);
  EXPECT_EQ(top(bank->menu()).front(), "Move") << "Zernike alone: no modes";

  // A read-only cell's text.
  SurfPC* shown = SurfPC::newCell(nullptr);
  shown->readOnly(1);
  auto* tcfg = static_cast<ItemVwCfg*>(Config::createInterfaceFor(shown->configClass(), shown, nullptr));
  ASSERT_TRUE(tcfg->is<SurfVwCfg>());
  tcfg->layout(0);
  auto* text = static_cast<SurfVw*>(tcfg->viewClass()->perform(rt::sel<"createViewOf:masterView:">, tcfg, nullptr).obj());
  made.push_back(text);
  EXPECT_EQ(std::string(text->valueLayer()->str()), std::string(23, ' ')) << "never set";
  shown->selectionKey(0x3);
  EXPECT_EQ(std::string(text->valueLayer()->str()), "PST TLT" + std::string(16, ' '));
  EXPECT_EQ(text->asText(1), "\"Remove:\",\"PST TLT" + std::string(16, ' ') + "\",");
  EXPECT_EQ(text->valueLayer()->outsideLeft(), text->labelLayer()->outsideRight() + 1);
  tcfg->layout(2);
  EXPECT_EQ(text->asText(2), "\"PST TLT" + std::string(16, ' ') + "\"\t");
  for (ItemVwCfg* c : {cfg, tcfg}) configs.push_back(c);
  for (SurfPC* c : {surf, shown}) c->free();
}

// The spectrum map's window offers windows on its texture angle maps and Radon profiles; choosing
// one nests a data window on that cell.
TEST_F(ItemWindows, TheSpectrumMapOffersWindowsOnItsViews) {
  gp_backgroundModeFlag = 1;  // nobody to place the new window
  SpectMatDC* spectrum = SpectMatDC::make(nullptr, cell);  // any model: nothing is computed here
  spectrum->updateMode(2);
  auto* cfg = configFor<DataVwCfg>(spectrum);
  auto* w = open<DataVw>(cfg);
  Menu1* menu = w->defaultMenu();
  const std::string offered =
      "Data Window ... [New Data Window ... [Filtered Data [Texture Angle 1, Texture Angle 2, Texture Angle 3, "
      "Texture Angle 4, Texture Angle 0, Texture Angle 90], Radon Profile [Radon Profile 1, Radon Profile 2, "
      "Radon Profile 3, Radon Profile 4, Radon Profile 0, Radon Profile 90]], New Control ... [Shape: ,";
  EXPECT_EQ(menu_entries(menu).substr(0, offered.size()), offered);
  auto* views = static_cast<Menu*>(menu->children()->at(0));
  auto* radon = static_cast<Menu*>(views->children()->at(1));
  cfg->perform(rt::sel<"menuSelection:">, radon->children()->at(1));
  menu->free();
  ASSERT_EQ(cfg->frontConfigs() ? cfg->frontConfigs()->size() : 0u, 1u);
  EXPECT_EQ(static_cast<Config*>(cfg->frontConfigs()->at(0))->client(), spectrum->radonProfileDC(2));
  EXPECT_EQ(w->applicationLayer()->frontLayerCount(), 1u) << "the nested window is open";
  // Any other cell adds a second window on itself.
  auto* plain = configFor<DataVwCfg>(cell);
  Menu1* other = open<DataVw>(plain)->defaultMenu();
  EXPECT_EQ(static_cast<Menu*>(other->children()->at(0))->str(), std::string("New Data Window"));
  other->free();
  spectrum->freeChildren();
  spectrum->free();
}

// A text item shows at most 89 characters; its width is asked for from 0 to the smaller of the
// cell's capacity and 80, its text under " Enter text ".
TEST_F(ItemWindows, TextItemsAskForTheirTextAndWidth) {
  StrPC* wide = new_text_cell(StrPC::staticClass(), "P_WIDE", "Wide:", 200, 120, "ab");
  cell->addParam(wide);
  auto* cfg = configFor<StrVwCfg>(wide);
  EXPECT_EQ(cfg->strWidth(), 120);
  auto* v = static_cast<StrVw*>(ValueItemVw::createViewOf(StrVw::staticClass(), cfg, nullptr));
  made.push_back(v);
  EXPECT_EQ(std::string(v->valueLayer()->str()), "ab" + std::string(87, ' '));
  std::string prompt;
  then([this, &prompt] {
    if (auto* f = layertest::shown_front<NumField>()) prompt = f->promptLayer()->str();
    screen.press(win::VK_ESCAPE);
  });
  v->perform(rt::sel<"strWidthFromUser">);
  EXPECT_EQ(prompt, " Enter text width (+0 to +80) ");
  EXPECT_EQ(cfg->strWidth(), 120) << "escaped";
  std::string caption;
  then([this, &caption] {
    if (auto* f = layertest::shown_front<LabelValue>()) caption = f->str();
    key(win::VK_RETURN);
  });
  v->perform(rt::sel<"stringFromUser">);
  EXPECT_EQ(caption, " Enter text ");
  EXPECT_STREQ(wide->string(), "ab") << "the field starts from the value";
}

// The press itself highlights the value, which follows the pointer in and out while the button is
// held; a release inside asks for the text, one outside asks nothing.
TEST_F(ItemWindows, ATextItemIsHighlightedWhileHeldInside) {
  auto* text = configFor<StrVwCfg>(note);
  auto* tv = static_cast<StrVw*>(ValueItemVw::createViewOf(StrVw::staticClass(), text, nullptr));
  made.push_back(tv);
  tv->attachTo(root);
  tv->show();
  StringLayer* value = tv->valueLayer();
  const PT inside = pt_make(int16_t(value->outsideLeft() + 3), int16_t(value->outsideTop() + 3));
  const PT outside = pt_make(int16_t(tv->outsideLeft() + tv->outsideWidth() + 40), int16_t(value->outsideTop() + 3));
  std::vector<int> seen;
  then([&] {
    seen.push_back(value->isHighlighted());
    moveTo(outside);
  });
  then([&] {
    seen.push_back(value->isHighlighted());
    moveTo(inside);
  });
  then([&] {
    seen.push_back(value->isHighlighted());
    release();
  });
  std::string caption;
  then([this, &caption] {
    if (auto* f = layertest::shown_front<LabelValue>()) caption = f->str();
    key(win::VK_RETURN);
  });
  pressAt(inside);
  tv->leftButtonDown();
  EXPECT_EQ(seen, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(value->isHighlighted(), 0);
  EXPECT_EQ(caption, " Enter text ");

  // Let go outside: no entry field (the script holds no answer for one).
  then([&] {
    seen.push_back(value->isHighlighted());
    moveTo(outside);
  });
  then([&] { release(); });
  pressAt(inside);
  tv->leftButtonDown();
  EXPECT_EQ(seen.back(), 1);
  EXPECT_EQ(value->isHighlighted(), 0);
  tv->erase();
  tv->removeFromBackLayer();
}

TEST_F(ItemWindows, ValueItemsShowTheirCellsInEachLayout) {
  auto* text = configFor<StrVwCfg>(note);
  EXPECT_EQ(text->layout(), 16);
  EXPECT_EQ(text->strWidth(), 5);
  auto* tv = static_cast<StrVw*>(ValueItemVw::createViewOf(StrVw::staticClass(), text, nullptr));
  made.push_back(tv);
  EXPECT_STREQ(tv->valueLayer()->str(), "ab   ");
  note->string("abcdef");
  EXPECT_STREQ(tv->valueLayer()->str(), "*****");
  text->strWidth(11);
  EXPECT_EQ(text->strWidth(), 5) << "wider than the cell holds";
  note->string("abcde");
  EXPECT_STREQ(tv->valueLayer()->str(), "abcde") << "a value of the whole width shows";
  text->strWidth(10);
  EXPECT_EQ(text->strWidth(), 10) << "as wide as the cell holds";
  EXPECT_STREQ(tv->valueLayer()->str(), "abcde     ");
  text->strWidth(5);
  note->string("ab");
  text->layout(17);
  EXPECT_EQ(tv->asText(1), "\"Note:\",\n\"ab   \",");
  EXPECT_EQ(tv->asText(2), "\"Note:\"\t\n\"ab   \"\t");
  EXPECT_EQ(tv->labelLayer()->width(), tv->valueLayer()->width());
  EXPECT_EQ(tv->valueLayer()->outsideTop(), tv->labelLayer()->outsideBottom() + 1);
  text->layout(2);
  EXPECT_EQ(tv->labelLayer(), nullptr);
  EXPECT_EQ(tv->asText(1), "\"ab   \",");

  auto* flag = configFor<BoolVwCfg>(ok);
  auto* bv = static_cast<BoolVw*>(ValueItemVw::createViewOf(BoolVw::staticClass(), flag, nullptr));
  made.push_back(bv);
  EXPECT_STREQ(bv->valueLayer()->str(), "     ");
  // A result is read-only: its word stands on black.
  ASSERT_TRUE(flag->readOnly());
  EXPECT_EQ(bv->valueLayer()->insideColorIndex(), stdBlack->colorIndex());
  ok->state(0);
  EXPECT_STREQ(bv->valueLayer()->str(), " Off ");
  flag->fmtType(2);
  EXPECT_STREQ(bv->valueLayer()->str(), "False");
  ok->state(1);
  EXPECT_STREQ(bv->valueLayer()->str(), "True ");
  EXPECT_EQ(bv->asText(2), "\"OK:\"\t\"True \"\t");

  auto* verdict = rt::make<PassFailPC>();
  auto* pcfg = configFor<PassFailVwCfg>(verdict);
  auto* pv = static_cast<PassFailVw*>(ValueItemVw::createViewOf(PassFailVw::staticClass(), pcfg, nullptr));
  made.push_back(pv);
  EXPECT_STREQ(pv->valueLayer()->str(), "      ");
  verdict->state(0);
  pcfg->fmtType(1);
  EXPECT_STREQ(pv->valueLayer()->str(), "Reject");

  SelPC* mode = SelPC::withEntries("P_MODE", "Mode:", {{1, "Slow"}, {2, "Fast"}});
  auto* scfg = configFor<SelVwCfg>(mode);
  auto* sv = static_cast<SelVw*>(ValueItemVw::createViewOf(SelVw::staticClass(), scfg, nullptr));
  made.push_back(sv);
  EXPECT_STREQ(sv->valueLayer()->str(), "");
  mode->selectionKey(2);
  EXPECT_STREQ(sv->valueLayer()->str(), "Fast");
  // A cell made read-only shows its next choice on black; writable again, on the 3-D background.
  const int32_t black = stdBlack->colorIndex();
  const int32_t background = stdBackground3D->colorIndex();
  ASSERT_NE(black, background);
  EXPECT_EQ(sv->valueLayer()->insideColorIndex(), background);
  mode->readOnly(1);
  mode->selectionKey(1);
  EXPECT_EQ(sv->valueLayer()->insideColorIndex(), black);
  ASSERT_NE(sv->labelLayer(), nullptr);
  EXPECT_EQ(sv->labelLayer()->insideColorIndex(), black);
  mode->readOnly(0);
  mode->selectionKey(2);
  EXPECT_EQ(sv->valueLayer()->insideColorIndex(), background);
  EXPECT_EQ(sv->labelLayer()->insideColorIndex(), background);
  // Each item's menu ends with the entry that deletes it.
  for (ValueItemVw* v : std::initializer_list<ValueItemVw*>{tv, sv}) {
    Menu1* m = v->menu();
    rt::OrdCltn* items = m->children();
    ASSERT_GT(items->size(), 0u);
    EXPECT_STREQ(static_cast<Menu*>(items->at(int(items->size()) - 1))->str(), "Delete ...");
    m->free();
  }

  auto* annot = AnnotVwCfg::masterConfig(nullptr, nullptr);
  configs.push_back(annot);
  auto* av = static_cast<AnnotVw*>(ValueItemVw::createViewOf(AnnotVw::staticClass(), annot, nullptr));
  made.push_back(av);
  EXPECT_EQ(annot->layout(), 2);
  EXPECT_STREQ(av->valueLayer()->str(), "Annotation");
  annot->annotSTR("Lens 4");
  EXPECT_STREQ(av->valueLayer()->str(), "Lens 4");
  for (SelPC* c : {mode}) c->free();
  verdict->free();
}

// The boolean item switches its cell on a release inside it; the result shown read-only does not.
TEST_F(ItemWindows, TwoStateItemsShowTheWordOfEachFormatAndOfferThemAll) {
  auto* flag = rt::make<BoolPC>();
  flag->labelSTR("OK:");
  auto* bcfg = configFor<BoolVwCfg>(flag);
  auto* bv = static_cast<BoolVw*>(ValueItemVw::createViewOf(BoolVw::staticClass(), bcfg, nullptr));
  made.push_back(bv);
  auto* verdict = rt::make<PassFailPC>();
  auto* pcfg = configFor<PassFailVwCfg>(verdict);
  auto* pv = static_cast<PassFailVw*>(ValueItemVw::createViewOf(PassFailVw::staticClass(), pcfg, nullptr));
  made.push_back(pv);
  EXPECT_EQ(bcfg->fmtType(), 0);
  EXPECT_EQ(pcfg->fmtType(), 0);
  EXPECT_EQ(bcfg->layout(), 16);
  struct Case {
    bool passFail;
    int fmt, state;
    const char* word;
  } cases[] = {
      {false, 0, 1, " On  "}, {false, 0, 0, " Off "}, {false, 1, 1, " Yes "}, {false, 1, 0, " No  "},
      {false, 2, 1, "True "}, {false, 2, 0, "False"}, {false, 0, -3, " On  "},
      {true, 0, 1, " Pass "}, {true, 0, 0, " Fail "}, {true, 1, 1, "Accept"}, {true, 1, 0, "Reject"},
      {true, 0, 7, " Pass "},
  };
  for (const Case& c : cases) {
    if (c.passFail) {
      pcfg->fmtType(int8_t(c.fmt));
      verdict->state(c.state);
      EXPECT_STREQ(pv->valueLayer()->str(), c.word) << c.fmt << " " << c.state;
    } else {
      bcfg->fmtType(int8_t(c.fmt));
      flag->state(c.state);
      EXPECT_STREQ(bv->valueLayer()->str(), c.word) << c.fmt << " " << c.state;
      rt::CharString* descr = flag->valueDescr();
      EXPECT_STREQ(descr->str(), c.state ? "Yes" : "No") << "the cell's text ignores the format";
      descr->free();
    }
  }
  // A format set again is no news; a new one is told as "fmtType:".
  auto* ear = rt::make<HeardAspects>();
  bcfg->addDependent(ear);
  bcfg->fmtType(2);
  bcfg->fmtType(2);
  bcfg->fmtType(1);
  EXPECT_EQ(ear->heard, (std::vector<std::string>{"fmtType:", "fmtType:"}));
  ear->heard.clear();
  bcfg->fmtType(1);
  EXPECT_TRUE(ear->heard.empty());
  bcfg->removeDependent(ear);
  ear->free();
  // "Display As": one entry per format, the current one starred; choosing one sets the format.
  const std::vector<std::vector<std::string>> entries = {{" On/Off    ", " Yes/No    ", " True/False"},
                                                         {" Pass/Fail    ", " Accept/Reject"}};
  for (int which = 0; which < 2; ++which) {
    BoolVw* v = which ? pv : bv;
    auto* cfg = static_cast<BoolVwCfg*>(v->config());
    const int current = which ? 1 : 2;
    cfg->fmtType(int8_t(current));
    rt::OrdCltn* list = v->formatMenuCltn();
    ASSERT_EQ(list->size(), entries[size_t(which)].size());
    for (size_t k = 0; k < list->size(); ++k) {
      std::string want = entries[size_t(which)][k];
      if (int(k) == current) want[0] = '*';
      EXPECT_EQ(static_cast<Menu*>(list->at(int(k)))->str(), want) << which << " " << k;
    }
    v->selectFmtType(list->at(0));
    EXPECT_EQ(cfg->fmtType(), 0) << which;
    list->freeContents()->free();
  }
  flag->free();
  verdict->free();
}

TEST_F(ItemWindows, ABooleanItemSwitchesOnAReleaseInside) {
  auto* flag = rt::make<BoolPC>();
  flag->state(0);
  auto* cfg = configFor<BoolVwCfg>(flag);
  auto* v = static_cast<BoolVw*>(ValueItemVw::createViewOf(BoolVw::staticClass(), cfg, nullptr));
  v->attachTo(root);
  v->origin(pt_make(40, 40));
  v->show();
  const PT in = pt_make(v->centerX(), v->centerY());
  const PT out = pt_make(v->outsideRight() + 40, v->centerY());
  const struct {
    std::vector<PT> path;
    int32_t state;
  } rows[] = {{{in}, 1}, {{in, out}, 1}, {{in, out, in}, 0}};
  for (const auto& r : rows) {
    pressAlong(r.path);
    v->leftButtonDown();
    EXPECT_EQ(flag->state(), r.state);
  }
  v->free();
  flag->free();
}

// A stepping selection item steps on a release over it, and only for a press that went down over
// it: a press beside it that the pointer then carries onto it is not its click.
TEST_F(ItemWindows, ASteppingSelectionItemStepsForAPressOverIt) {
  auto* sel = rt::make<SelPC>();
  sel->identSTR("P_STEP_MODE")->labelSTR("Mode:");
  sel->addKeyLabelSTR(0, "Fast")->addKeyLabelSTR(1, "Slow");
  sel->selectionKey(0);
  sel->dropDownMenu(0);
  auto* cfg = configFor<SelVwCfg>(sel);
  auto* v = static_cast<SelVw*>(ValueItemVw::createViewOf(SelVw::staticClass(), cfg, nullptr));
  v->attachTo(root);
  v->origin(pt_make(40, 40));
  v->show();
  const PT in = pt_make(v->centerX(), v->centerY());
  const PT out = pt_make(v->outsideRight() + 40, v->centerY());
  const struct {
    std::vector<PT> path;
    int32_t key;
  } rows[] = {{{in}, 1}, {{in, out}, 1}, {{in, out, in}, 0}, {{out, in}, 0}, {{out}, 0}};
  for (const auto& r : rows) {
    pressAlong(r.path);
    EXPECT_EQ(v->leftButtonDown(), 1);
    EXPECT_EQ(sel->selectionKey(), r.key);
  }
  v->free();
  sel->free();
}

// A drop-down selection item: its labels drop down just below its value, in their order, and the
// cell takes the one the release picks; a release away from them changes nothing.
TEST_F(ItemWindows, ADropDownSelectionItemsLabelsHangBelowItsValue) {
  auto* sel = rt::make<SelPC>();
  sel->identSTR("P_DROP_MODE")->labelSTR("Mode:");
  sel->addKeyLabelSTR(0, "Fast")->addKeyLabelSTR(1, "Slow")->addKeyLabelSTR(2, "Medium");
  ASSERT_EQ(sel->dropDownMenu(), 1);
  auto* cfg = configFor<SelVwCfg>(sel);
  auto* v = static_cast<SelVw*>(ValueItemVw::createViewOf(SelVw::staticClass(), cfg, nullptr));
  v->attachTo(root);
  v->origin(pt_make(40, 40));
  v->show();
  StringLayer* value = v->valueLayer();
  ASSERT_NE(value->selectionList(), nullptr);
  ASSERT_EQ(value->selectionList()->size(), 3u);
  const PT on = pt_make(value->centerX(), value->centerY());
  auto pickAt = [&](int y) {
    sel->selectionKey(2);
    pressAt(on);
    moveTo(pt_make(value->centerX(), y));
    release();
    EXPECT_EQ(v->leftButtonDown(), 1);
    return std::string(sel->selectionSTR());
  };
  // Down from the value's lower edge: the labels one after the other, the first at once.
  std::vector<std::string> seen;
  int first = -1;
  for (int y = value->adjacentBottom() + 1; y < value->adjacentBottom() + 120 && seen.size() < 3; y += 2) {
    const std::string got = pickAt(y);
    if (got == "Medium" && seen.empty()) continue;
    if (seen.empty()) first = y;
    if (seen.empty() || seen.back() != got) seen.push_back(got);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Fast", "Slow", "Medium"}));
  EXPECT_LE(first, value->adjacentBottom() + 8) << "the labels do not start just below the value";
  // Released far from the list: the choice stays.
  EXPECT_EQ(pickAt(value->adjacentBottom() + 300), "Medium");
  // The cell emptied takes the list away: a click then picks nothing.
  sel->clear();
  EXPECT_EQ(value->selectionList(), nullptr);
  v->free();
  sel->free();
}

// The selection-action item is pressed like a button: raised, pushed in only while the pointer is
// over it, and its cell acts (here, with no client, steps) on a release inside.
TEST_F(ItemWindows, ASelectionActionItemIsPressedLikeAButton) {
  auto* toggle = rt::make<SelActPC>();
  toggle->identSTR("P_ALIGN_VIEW_TOGGLE")->labelSTR("Align/View Mode");
  toggle->addKeyLabelSTR(0, "Align")->addKeyLabelSTR(1, "View");
  toggle->selectionKey(0);
  auto* cfg = static_cast<SelVwCfg*>(Config::createInterfaceFor(SelActVwCfg::staticClass(), toggle, nullptr));
  configs.push_back(cfg);
  EXPECT_EQ(cfg->layout(), 2);
  auto* v = static_cast<SelActVw*>(cfg->viewClass()->perform(rt::sel<"createViewOf:masterView:">, cfg,
                                                                 static_cast<rt::Object*>(nullptr))
                                        .obj());
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->isKindOf(SelActVw::staticClass()));
  EXPECT_EQ(v->appearsNear(), 1);
  v->attachTo(root);
  v->origin(pt_make(40, 40));
  v->show();
  const PT in = pt_make(v->centerX(), v->centerY());
  const PT out = pt_make(v->outsideRight() + 40, v->centerY());
  const struct {
    std::vector<PT> path;
    int32_t key;
  } rows[] = {{{in}, 1}, {{in, out}, 1}, {{in, out, in}, 0}, {{out, in}, 0}};  // last: pressed beside it
  for (const auto& r : rows) {
    pressAlong(r.path);
    EXPECT_EQ(v->leftButtonDown(), 1);
    EXPECT_EQ(toggle->selectionKey(), r.key);
    EXPECT_EQ(v->appearsNear(), 1);  // raised again either way
  }
  // Its menu renames nothing and has no layouts.
  Menu1* m = v->menu();
  std::vector<std::string> entries;
  for (uint32_t i = 0; i < m->children()->size(); ++i) entries.push_back(static_cast<Menu*>(m->children()->at(int(i)))->str());
  m->free();
  EXPECT_EQ(entries, (std::vector<std::string>{"Move", "Identify ...", "Font", "Border ...", "Delete ..."}));
  v->free();
  // A client without an action name steps too.
  toggle->client(cfg);
  toggle->actuate();
  EXPECT_EQ(toggle->selectionKey(), 1);
  toggle->free();
}

// A new annotation: its text, font, border and layout; an empty entry is kept as one blank and an
// unchanged text tells nobody; the text starts one pixel past the name's last row (or column).
TEST_F(ItemWindows, AnAnnotationStartsAloneKeepsABlankAndStacksItsName) {
  auto* annot = AnnotVwCfg::masterConfig(nullptr, nullptr);
  configs.push_back(annot);
  EXPECT_STREQ(annot->annotSTR(), "Annotation");
  EXPECT_STREQ(annot->fontNameSTR(), "Courier New(-16)");
  EXPECT_EQ(annot->borderWidth(), 2);
  EXPECT_EQ(annot->layout(), 2);
  EXPECT_EQ(annot->readOnly(), 0);
  auto* av = static_cast<AnnotVw*>(ValueItemVw::createViewOf(AnnotVw::staticClass(), annot, nullptr));
  av->attachTo(root);
  av->origin(pt_make(40, 40));
  av->show();
  EXPECT_EQ(av->labelLayer(), nullptr);
  EXPECT_EQ(av->valueLayer()->width(), pt_x(av->valueLayer()->defaultExtent()) + 6);
  // The entry is captioned and holds at most 60 characters.
  std::string caption;
  then([&caption] {
    if (auto* f = layertest::shown_front<LabelValue>()) caption = f->str();
  });
  for (int i = 0; i < 12; ++i) key(win::VK_BACK);
  for (int i = 0; i < 65; ++i) key('A');
  key(win::VK_RETURN);
  av->annotFromUser();
  EXPECT_EQ(caption, " Enter annotation ");
  EXPECT_EQ(std::string(annot->annotSTR()), std::string(60, 'a'));
  for (int i = 0; i < 62; ++i) key(win::VK_BACK);
  key(win::VK_RETURN);
  av->annotFromUser();
  EXPECT_STREQ(annot->annotSTR(), " ");
  std::vector<std::string> heard;
  struct Ear : rt::Object {
    std::vector<std::string>* into = nullptr;
    void updateBecause(rt::Object*, rt::Sel aspect) override { into->push_back(aspect.name()); }
  };
  auto* ear = rt::make<Ear>();
  ear->into = &heard;
  annot->addDependent(ear);
  annot->annotSTR(" ");
  EXPECT_TRUE(heard.empty()) << "the same text";
  annot->annotSTR("Rim");
  EXPECT_EQ(heard, std::vector<std::string>{"annotSTR:"});
  annot->removeDependent(ear);
  ear->free();
  annot->labelSTR("Lens side");
  annot->layout(AnnotVw::kNameOverValue);
  StringLayer* label = av->labelLayer();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->origin(), av->origin());
  EXPECT_EQ(av->valueLayer()->outsideTop(), label->outsideTop() + label->outsideHeight() - 1 + 1);
  EXPECT_EQ(av->valueLayer()->outsideLeft(), label->outsideLeft());
  EXPECT_EQ(av->valueLayer()->outsideWidth(), label->outsideWidth());
  annot->layout(AnnotVw::kNameValue);
  EXPECT_EQ(av->valueLayer()->outsideLeft(), av->labelLayer()->outsideLeft() + av->labelLayer()->outsideWidth() - 1 + 1);
  EXPECT_EQ(av->valueLayer()->outsideTop(), av->labelLayer()->outsideTop());
  av->erase();
  av->removeFromBackLayer();
  av->free();
}

// A click on an annotation edits its text; the item is laid out again around the new text, which
// here is three characters longer than "Annotation" in a font of fixed-width characters. Its
// identity is the title and the label, as the annotation has no cell.
TEST_F(ItemWindows, AnEditedAnnotationFitsItsTextAndIsIdentifiedByItsLabel) {
  auto* annot = AnnotVwCfg::masterConfig(nullptr, nullptr);
  configs.push_back(annot);
  auto* av = static_cast<AnnotVw*>(ValueItemVw::createViewOf(AnnotVw::staticClass(), annot, nullptr));
  av->attachTo(root);
  av->origin(pt_make(40, 40));
  av->show();
  const int valueWas = av->valueLayer()->width(), itemWas = av->width();
  const int perChar = (valueWas - 6) / 10;  // "Annotation" and the 6-pixel margin
  ASSERT_GT(perChar, 0);
  for (int i = 0; i < 12; ++i) key(win::VK_BACK);
  for (char c : std::string("LENS 4 RIM 12")) key(c);
  key(win::VK_RETURN);
  const PT in = pt_make(av->centerX(), av->centerY());
  pressAlong({in});
  av->leftButtonDown();
  EXPECT_STREQ(annot->annotSTR(), "lens 4 rim 12");
  EXPECT_STREQ(av->valueLayer()->str(), "lens 4 rim 12");
  EXPECT_EQ(av->valueLayer()->width(), valueWas + 3 * perChar);
  EXPECT_EQ(av->width(), itemWas + 3 * perChar);

  struct Case {
    const char* label;
    const char* identity;
  } cases[] = {{"", " Annotation "}, {" \t ", " Annotation "}, {"  Lens\tside \n", " Annotation \n Lens\tside "}};
  for (const Case& c : cases) {
    annot->labelSTR(c.label);
    EXPECT_EQ(av->identityText(), c.identity) << c.label;
  }
  av->erase();
  av->removeFromBackLayer();
  av->free();
}

}  // namespace
}  // namespace data_windows_test
