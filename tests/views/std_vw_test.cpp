// The standard window view and its items on a headless screen: building from the configuration,
// closing to the icon and opening again, locking, hiding the title bar, the grid drawn and the
// snapping of items to it, and the button item pressed with scripted pointer input (its action
// may delete its own window).
#include "views/std_vw.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/std_icon_vw.h"
#include "desktop/window_frame.h"
#include "toolkit/controls/button.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/dialogs/print_panels.h"
#include "toolkit/events/timer.h"
#include "toolkit/platform/gp_host.h"
#include "model/cells/param_cell.h"
#include "support/heard_aspects.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "model/startup/startup_options.h"
#include "toolkit/echoes/constrained_echo_box.h"
#include "toolkit/layers/layer_group.h"
#include "toolkit/controls/bit_map_layer.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/controls/menu.h"
#include "toolkit/graphics/font.h"
#include "toolkit/modal_script.h"
#include "platform/win/win_types.h"
#include "toolkit/platform/gp_window.h"
#include "views/act_vw.h"
#include "views/exec_vw.h"
#include "views/item_configs.h"
#include "views/menu_entries.h"
#include "views/params/bool_pc.h"
#include "views/plot_fixture.h"

namespace std_vw_test {
namespace {

// The client of the test buttons: counts its actions; "closeMyWindow" deletes the window.
class Actions : public rt::Object {
  TS_OBJECT(Actions)
 public:
  Actions* userMeasure() {
    ++measures;
    return this;
  }
  Actions* closeMyWindow() {
    ++measures;
    if (window) window->deleteWindow();
    window = nullptr;
    return this;
  }
  int measures = 0;
  StdVw* window = nullptr;
};

// The desktop as far as script buttons and rubber bands ask it: records the runs and debug
// sessions asked for, and says whether rubber bands show read-outs.
class ScriptDesk : public BorderLayer {
  TS_OBJECT(ScriptDesk)
 public:
  int32_t echoBoxReadoutsEnabled() const { return readouts; }
  int32_t readouts = 0;
  int32_t run(rt::Object* app, const char* path) {
    asked.push_back("run " + std::string(path) + (app ? " for " + std::string(app->name()) : ""));
    return 0;
  }
  ScriptDesk* debug(rt::Object* app, const char* path) {
    asked.push_back("debug " + std::string(path) + (app ? " for " + std::string(app->name()) : ""));
    return this;
  }
  std::vector<std::string> asked;
};
TS_CLASS(ScriptDesk, BorderLayer, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("runScriptForApp:scriptFilenameSTR:", run),
         TS_OP("setupScriptDebugSessionForApp:scriptFilenameSTR:", debug),
         TS_OP("echoBoxReadoutsEnabled", echoBoxReadoutsEnabled));

// An item kind with two layouts, counting its layouts.
class TwoWayVw : public ItemVw {
  TS_OBJECT(TwoWayVw)
 public:
  std::vector<LayoutEntry> layouts() override { return {{"-Row", 4}, {"-Column", 9}}; }
  ItemVw* doLayout() override {
    ++layouts_done;
    return this;
  }
  StringLayer* addLabel() {
    labelLayer_ = defaultLabelLayer();
    labelLayer_->attachTo(this);
    return labelLayer_;
  }
  int layouts_done = 0;
};
TS_CLASS(TwoWayVw, ItemVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());

TS_CLASS(Actions, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("userMeasure", userMeasure),
         TS_OP("closeMyWindow", closeMyWindow));

// Records the aspects it is told of.
class Watcher : public rt::Object {
  TS_OBJECT(Watcher)
 public:
  void updateBecause(rt::Object*, rt::Sel aspect) override { aspects.push_back(aspect); }
  std::vector<rt::Sel> aspects;
};
TS_CLASS(Watcher, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

class StdVwTest : public layertest::ModalScriptFixture {
 protected:
  void SetUp() override {
    ModalScriptFixture::SetUp();
    colors = ColorMap::createFor(display);
    colors->putColorMap();
    cell = rt::make<ParamCell>();
    cell->identSTR("D_PV")->labelSTR("PV (nm)");
  }
  void TearDown() override {
    for (StdVw* w : windows) w->free();
    for (Config* c : configs) {
      c->freeFrontConfigs();
      c->free();
    }
    cell->free();
    plottest::endDrawing(colors, [this] { ModalScriptFixture::TearDown(); });
  }
  StdVwCfg* configFor(rt::Object* client) {
    auto* c = static_cast<StdVwCfg*>(Config::createInterfaceFor(StdVwCfg::staticClass(), client, nullptr));
    configs.push_back(c);
    return c;
  }
  // A back configuration holding cfg and, after it, another one.
  StdVwCfg* withSibling(StdVwCfg* cfg) {
    Config* other = Config::createInterfaceFor(StdVwCfg::staticClass(), nullptr, nullptr);
    auto* back = rt::make<StdVwCfg>();
    configs.push_back(back);
    back->newConfig(cfg);
    back->newConfig(other);
    return back;
  }
  StdVw* open(StdVwCfg* cfg) {
    StdVw* w = StdVw::createViewOf(StdVw::staticClass(), cfg, nullptr);
    windows.push_back(w);
    w->attachTo(root);
    w->show();
    return w;
  }
  // An item of the configuration's view class in the window's application layer, shown.
  template <class V>
  V* place(StdVw* w, ItemVwCfg* cfg, PT at) {
    w->config()->newConfig(cfg);
    auto* v = static_cast<V*>(cfg->viewClass()->perform(rt::sel<"createViewOf:masterView:">, cfg, nullptr).obj());
    v->attachTo(w->applicationLayer());
    v->outsideOrigin(pt_add(w->applicationLayer()->origin(), at));
    v->show();
    return v;
  }
  static PT middle(Layer* l) { return pt_make(l->centerX(), l->centerY()); }
  ColorMap* colors = nullptr;
  ParamCell* cell = nullptr;
  std::vector<StdVw*> windows;
  std::vector<Config*> configs;
};

TEST_F(StdVwTest, IsBuiltFromItsConfigurationAndWritesItsGeometryBack) {
  StdVwCfg* cfg = configFor(cell);
  StdVw* w = open(cfg);
  EXPECT_EQ(w->BorderLayer::origin(), PT(0));
  EXPECT_EQ(w->BorderLayer::extent(), pt_make(300, 300));
  EXPECT_EQ(cfg->origin(), 0u);
  EXPECT_EQ(cfg->extent(), 0x012C012Cu);
  EXPECT_STREQ(w->str(), "PV (nm)");
  // The application layer lies under the title bar, the boxes in it: close left, stretch right.
  Layer* app = w->applicationLayer();
  StringLayer* title = w->titleLayer();
  ASSERT_NE(w->closeBox(), nullptr);
  ASSERT_NE(w->stretchBox(), nullptr);
  EXPECT_EQ(w->closeBox()->backLayer(), title);
  EXPECT_LT(w->closeBox()->centerX(), title->centerX());
  EXPECT_GT(w->stretchBox()->centerX(), title->centerX());
  const int below = title->outsideTop() + title->outsideHeight() + (w->looks3D() ? 2 : 0);
  EXPECT_EQ(app->outsideTop(), below);
  const int belowTop = below - w->top();
  // Geometry goes to the configuration; the same extent again changes nothing there.
  w->origin(pt_make(20, 10));
  w->extent(pt_make(200, 150));
  EXPECT_EQ(cfg->origin(), (20u << 16) | 10u);
  EXPECT_EQ(cfg->extent(), (200u << 16) | 150u);
  cfg->extent(0x00010001);
  w->extent(pt_make(200, 150));
  EXPECT_EQ(cfg->extent(), 0x00010001u);
  // Renaming reaches the title.
  cfg->titleSTR("Heights");
  EXPECT_STREQ(w->str(), "Heights");
  // Hiding the title bar takes the title layer away and the application layer up.
  w->toggleTitleBar();
  EXPECT_EQ(title->backLayer(), nullptr);
  EXPECT_EQ(cfg->titleBarHidden(), 1);
  EXPECT_EQ(app->outsideTop(), w->top());
  w->toggleTitleBar();
  EXPECT_EQ(title->backLayer(), w);
  EXPECT_EQ(app->outsideTop(), w->top() + belowTop);
}

// The boxes sit half the height they leave free in from the title bar's ends (a half pixel
// rounded up), and a window whose back layer moves takes its icon's saved place along.
TEST_F(StdVwTest, BoxesAreInsetByHalfTheFreeHeightAndTheIconPlaceFollowsTheBackLayer) {
  StdVwCfg* cfg = configFor(cell);
  cfg->closePosition(pt_make(250, 200));
  StdVw* w = open(cfg);
  StringLayer* title = w->titleLayer();
  int odd = 0;
  for (int32_t slot = 0; slot <= Font::kStandardFontLevel; ++slot) {
    Font* f = Font::standard(slot);
    if (!f) continue;
    title->font(f);
    title->extent(title->defaultExtent());
    w->format();
    for (Layer* box : {static_cast<Layer*>(w->closeBox()), static_cast<Layer*>(w->stretchBox())}) {
      ASSERT_NE(box, nullptr);
      const int gap = title->outsideHeight() - box->outsideHeight();
      const int inset = gap > 0 ? gap / 2 + gap % 2 : 0;
      odd += gap > 0 && gap % 2;
      if (box == w->closeBox())
        EXPECT_EQ(box->outsideLeft(), title->outsideLeft() + inset) << f->fontName();
      else
        EXPECT_EQ(box->outsideLeft() + box->outsideWidth(), title->outsideLeft() + title->outsideWidth() - inset)
            << f->fontName();
    }
  }
  EXPECT_GT(odd, 0) << "some title font leaves an odd free height";
  const PT at = w->BorderLayer::origin();
  w->backLayerMovedBy(pt_make(7, -3));
  EXPECT_EQ(w->BorderLayer::origin(), pt_make(pt_x(at) + 7, pt_y(at) - 3));
  EXPECT_EQ(cfg->closePosition(), (257u << 16) | 197u);
}

TEST_F(StdVwTest, LockingTakesTheBoxesAwayAndUnlockingBringsThemBack) {
  StdVw* w = open(configFor(cell));
  const PT closeAt = w->closeBox()->outsideOrigin();
  w->setLock(1);
  EXPECT_EQ(w->lockFlags(), 51);
  EXPECT_EQ(w->closeBox(), nullptr);
  EXPECT_EQ(w->stretchBox(), nullptr);
  w->setLock(0);
  ASSERT_NE(w->closeBox(), nullptr);
  EXPECT_EQ(w->closeBox()->outsideOrigin(), closeAt);
  EXPECT_NE(w->stretchBox(), nullptr);
}

TEST_F(StdVwTest, ClosesToItsIconAndOpensAgainAsTheSameView) {
  StdVwCfg* cfg = configFor(cell);
  cfg->closePosition(pt_make(250, 200));
  StdVw* w = open(cfg);
  StdVwCfg* back = withSibling(cfg);
  w->close();
  EXPECT_EQ(w->backLayer(), nullptr);
  EXPECT_EQ(cfg->iconized(), 1);
  EXPECT_EQ(cfg->active(), 0);
  auto* icon = static_cast<StdIconVw*>(w->iconView());
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->backLayer(), root);
  EXPECT_EQ(icon->StringLayer::origin(), pt_make(250, 200));
  EXPECT_STREQ(icon->str(), "PV (nm)");
  // The icon opens the same view, in front, active again.
  EXPECT_EQ(icon->open(), w);
  EXPECT_EQ(w->backLayer(), root);
  EXPECT_EQ(cfg->iconized(), 0);
  EXPECT_EQ(cfg->active(), 1);
  EXPECT_EQ(back->frontConfigs()->at(1), cfg);
}

TEST_F(StdVwTest, DrawsTheGridAndItemsSnapToIt) {
  StdVwCfg* cfg = configFor(cell);
  StdVw* w = open(cfg);
  w->origin(pt_make(10, 10));
  Layer* app = w->applicationLayer();
  cfg->gridDisplay(1);
  w->display();
  EventQ::sync();
  const int grid = stdDarkGrey->colorIndex();
  // Vertical lines at x = margin - 1 + k * spacing of the application layer, from y = margin - 1.
  for (int x = 0; x < app->width(); ++x) {
    const bool line = x >= 3 && (x - 3) % 20 == 0;
    EXPECT_EQ(at(app->left() + x, app->top() + 40) == grid, line) << "x " << x;
  }
  EXPECT_NE(at(app->left() + 23, app->top() + 1), grid);

  // Snapping: relative to the application layer, margin (4,4), spacing (20,24).
  const struct {
    PT from, to;
  } rows[] = {
      {pt_make(33, 17), pt_make(24, 28)}, {pt_make(14, 16), pt_make(24, 28)},  // half a spacing rounds up
      {pt_make(1, 2), pt_make(4, 4)},     {pt_make(-11, 5), pt_make(4, 4)},    // never before the margin
      {pt_make(44, 52), pt_make(44, 52)}, {pt_make(53, 39), pt_make(44, 28)},
  };
  auto* itemCfg = static_cast<ItemVwCfg*>(Config::createInterfaceFor(ActVwCfg::staticClass(), nullptr, nullptr));
  cfg->newConfig(itemCfg);
  ItemVw* item = ItemVw::createViewOf(ItemVw::staticClass(), itemCfg, nullptr);
  item->extent(pt_make(10, 10));
  item->attachTo(app);
  for (const auto& r : rows) {
    item->outsideOrigin(pt_add(app->origin(), r.from));
    item->snapToGrid();
    EXPECT_EQ(pt_sub(item->outsideOrigin(), app->origin()), r.to) << pt_x(r.from) << "," << pt_y(r.from);
    EXPECT_EQ(PT(itemCfg->origin()), item->BorderLayer::origin());
  }
  // Without auto-align nothing moves.
  cfg->gridAutoAlign(0);
  item->outsideOrigin(pt_add(app->origin(), pt_make(33, 17)));
  item->snapToGrid();
  EXPECT_EQ(pt_sub(item->outsideOrigin(), app->origin()), pt_make(33, 17));
  item->free();

  // An item laid on a character grid (border width -1, as the report window copies them) snaps to
  // its font's character cells from the corner of what holds it, whatever the window's grid.
  auto* gridCfg = static_cast<ItemVwCfg*>(Config::createInterfaceFor(ActVwCfg::staticClass(), nullptr, nullptr));
  gridCfg->borderWidth(-1);
  cfg->newConfig(gridCfg);
  ItemVw* onGrid = ItemVw::createViewOf(ItemVw::staticClass(), gridCfg, nullptr);
  onGrid->extent(pt_make(10, 10));
  onGrid->attachTo(app);
  Font* font = Font::fontName(gridCfg->fontNameSTR());
  const int cw = font->widthOfM(), ch = font->height();
  font->free();
  ASSERT_GT(cw, 1);
  ASSERT_GT(ch, 1);
  const struct {
    PT from, to;
  } cells[] = {
      {pt_make(int16_t(cw + cw / 2), int16_t(ch + ch / 2 - 1)), pt_make(int16_t(2 * cw), int16_t(ch))},
      {pt_make(int16_t(3 * cw + 1), int16_t(2 * ch - 1)), pt_make(int16_t(3 * cw), int16_t(2 * ch))},
  };
  for (const auto& r : cells) {
    onGrid->outsideOrigin(pt_add(app->origin(), r.from));
    onGrid->snapToGrid();
    EXPECT_EQ(pt_sub(onGrid->outsideOrigin(), app->origin()), r.to) << pt_x(r.from) << "," << pt_y(r.from);
  }
  onGrid->free();
}

// The grid's margins and spacings are asked for in a number field from 0 (margins) or 1 (spacings)
// to 50: a number typed within is stored in its own half of the packed point, the other half
// kept; one outside is refused (its message answered) and the field escaped, which keeps both.
TEST_F(StdVwTest, GridMarginsAndSpacingsAreAskedWithinTheirLimits) {
  StdVwCfg* cfg = configFor(cell);
  StdVw* w = open(cfg);
  using Ask = StdVw* (StdVw::*)();
  const struct Row {
    const char* name;
    Ask ask;
    bool margin, xHalf;
    const char* typed;
    int stored;  // -1: refused
  } rows[] = {{"left margin 50", &StdVw::gridLeftMarginFromUser, true, true, "50", 50},
              {"left margin 51", &StdVw::gridLeftMarginFromUser, true, true, "51", -1},
              {"top margin 0", &StdVw::gridTopMarginFromUser, true, false, "0", 0},
              {"top margin -1", &StdVw::gridTopMarginFromUser, true, false, "-1", -1},
              {"top margin 50", &StdVw::gridTopMarginFromUser, true, false, "50", 50},
              {"horizontal spacing 0", &StdVw::gridHorizSpacingFromUser, false, true, "0", -1},
              {"horizontal spacing 1", &StdVw::gridHorizSpacingFromUser, false, true, "1", 1},
              {"horizontal spacing 50", &StdVw::gridHorizSpacingFromUser, false, true, "50", 50},
              {"vertical spacing 51", &StdVw::gridVertSpacingFromUser, false, false, "51", -1},
              {"vertical spacing 49", &StdVw::gridVertSpacingFromUser, false, false, "49", 49}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const uint32_t before = (7u << 16) | 9u;
    cfg->gridMargin(before);
    cfg->gridSpacing(before);
    for (const char* c = r.typed; *c; ++c) key(*c == '-' ? 0xBD : int(*c));  // 0xBD: the minus key
    key(win::VK_RETURN);
    if (r.stored < 0) {
      key(win::VK_RETURN);  // the message
      key(win::VK_ESCAPE);
    }
    (w->*r.ask)();
    EXPECT_TRUE(layertest::scriptSteps().empty()) << "keys left over";
    const uint32_t want = r.stored < 0 ? before
                          : r.xHalf   ? (uint32_t(r.stored) << 16) | 9u
                                      : (7u << 16) | uint32_t(r.stored);
    EXPECT_EQ(r.margin ? cfg->gridMargin() : cfg->gridSpacing(), want);
    EXPECT_EQ(r.margin ? cfg->gridSpacing() : cfg->gridMargin(), before) << "the other setting";
    layertest::scriptSteps().clear();
  }
}

// The clock the notice's wait reads: it notes the text of a message box the screen shows.
namespace align_notice {
double now = 0;
Layer* screenRoot = nullptr;
std::string shown;
double clock() {
  now += 0.001;
  for (uint32_t i = 0; screenRoot && i < screenRoot->frontLayerCount(); ++i) {
    Layer* l = screenRoot->frontLayerAtIndex(i);
    if (l->isKindOf(MsgBox::staticClass()) && l->visible()) shown = static_cast<MsgBox*>(l)->messageText();
  }
  return now;
}
void no_sleep(int32_t) {}
}  // namespace align_notice

// Toggling auto-align tells the new state in a message box that stays a second and goes by
// itself: no key is asked for.
TEST_F(StdVwTest, TogglingAutoAlignShowsTheNewStateForASecond) {
  StdVwCfg* cfg = configFor(cell);
  StdVw* w = open(cfg);
  cfg->gridAutoAlign(0);
  align_notice::screenRoot = root;
  static const TimerHooks hooks{align_notice::clock, align_notice::no_sleep, nullptr};
  timer_set_hooks(&hooks);
  const uint32_t layers = root->frontLayerCount();
  for (const char* want : {" Auto Align On ", " Auto Align Off "}) {
    align_notice::shown.clear();
    const double before = align_notice::now;
    w->perform(rt::sel<"toggleGridAutoAlign">);
    EXPECT_EQ(align_notice::shown, want);
    EXPECT_GE(align_notice::now - before, 1.0);
    EXPECT_LT(align_notice::now - before, 1.5);
    EXPECT_EQ(root->frontLayerCount(), layers) << "the box is gone";
  }
  EXPECT_EQ(cfg->gridAutoAlign(), 0);
  hurryClock();
  align_notice::screenRoot = nullptr;
}

TEST_F(StdVwTest, AButtonActsOnReleaseInsideOnly) {
  StdVw* w = open(configFor(cell));
  w->origin(pt_make(10, 10));
  auto* actions = rt::make<Actions>();
  auto* button = rt::make<ActPC>();
  button->identSTR("B_MEASURE")->labelSTR("MEASURE");
  button->client(actions)->actionSelector(rt::sel<"userMeasure">);
  auto* cfg = static_cast<ActVwCfg*>(Config::createInterfaceFor(ActVwCfg::staticClass(), button, nullptr));
  w->config()->newConfig(cfg);
  EXPECT_STREQ(cfg->labelSTR(), "MEASURE");
  ActVw* item = ActVw::createViewOf(ActVw::staticClass(), cfg, nullptr);
  item->attachTo(w->applicationLayer());
  item->outsideOrigin(pt_add(w->applicationLayer()->origin(), pt_make(20, 20)));
  item->show();
  const PT in = pt_make(item->centerX(), item->centerY());
  const PT out = pt_make(item->outsideLeft() + item->outsideWidth() + 30, item->centerY());
  ASSERT_TRUE(item->containsPt(in));
  ASSERT_FALSE(item->containsPt(out));
  const struct {
    std::vector<PT> path;
    int measures;
  } rows[] = {{{in}, 1}, {{in, out}, 0}, {{in, out, in}, 1}, {{out, in}, 1}};
  for (const auto& r : rows) {
    actions->measures = 0;
    pressAlong(r.path);
    EXPECT_EQ(item->leftButtonDown(), 1);
    EXPECT_EQ(actions->measures, r.measures);
    EXPECT_EQ(item->appearsNear(), 1);  // raised again either way
  }
  // The press itself draws the button pressed, before the pointer moves.
  int pressedAtOnce = -1;
  then([&] {
    pressedAtOnce = item->appearsNear();
    release();
  });
  actions->measures = 0;
  pressAt(in);
  EXPECT_EQ(item->leftButtonDown(), 1);
  EXPECT_EQ(pressedAtOnce, 0);
  EXPECT_EQ(actions->measures, 1);
  EXPECT_EQ(item->appearsNear(), 1);
  // Read-only: ignored.
  button->readOnly(1);
  actions->measures = 0;
  pressAlong({in});
  item->leftButtonDown();
  EXPECT_EQ(actions->measures, 0);
  button->readOnly(0);

  // An action that deletes the button's own window: the press ends safely.
  StdVw* doomed = StdVw::createViewOf(StdVw::staticClass(), configFor(cell), nullptr);
  doomed->attachTo(root);
  doomed->show();
  configs.pop_back();  // deleted with its window
  auto* closer = rt::make<ActPC>();
  closer->identSTR("B_CLOSE_WIN")->labelSTR("Close");
  closer->client(actions)->actionSelector(rt::sel<"closeMyWindow">);
  auto* closeCfg = static_cast<ActVwCfg*>(Config::createInterfaceFor(ActVwCfg::staticClass(), closer, nullptr));
  doomed->config()->newConfig(closeCfg);
  ActVw* closeItem = ActVw::createViewOf(ActVw::staticClass(), closeCfg, nullptr);
  closeItem->attachTo(doomed->applicationLayer());
  closeItem->show();
  actions->window = doomed;
  actions->measures = 0;
  pressAlong({pt_make(closeItem->centerX(), closeItem->centerY())});
  EXPECT_EQ(closeItem->leftButtonDown(), 1);
  EXPECT_EQ(actions->measures, 1);
  EXPECT_EQ(root->frontLayerCount(), 1u);

  // A name that the client does not answer is reported and nothing else happens.
  button->actionSelector(rt::intern("noSuchOperationAnywhere"));
  actions->measures = 0;
  button->actuate();
  EXPECT_EQ(actions->measures, 0);

  item->free();
  closer->free();
  button->free();
  actions->free();
}

TEST_F(StdVwTest, ACommandButtonRunsItsWholeLineThroughTheShell) {
  StdVw* w = open(configFor(cell));
  auto* execCell = rt::make<ExecPC>();
  execCell->identSTR("B_UNIX_CMD")->labelSTR("System Command");
  execCell->readOnly(1);  // never shown or treated as read-only
  auto* cfg = static_cast<ExecVwCfg*>(Config::createInterfaceFor(ExecVwCfg::staticClass(), execCell, nullptr));
  EXPECT_STREQ(cfg->labelSTR(), "System Command");
  EXPECT_EQ(cfg->readOnly(), 0);
  auto* item = place<ExecVw>(w, cfg, pt_make(10, 10));
  ASSERT_NE(item->labelLayer(), nullptr);
  EXPECT_NE(item->labelLayer()->color(), stdLightGrey);
  // Its own layout step: the label at the item's origin, 6 pixels wider than it needs (not in
  // character-grid mode), and the item as large.
  const PT natural = item->labelLayer()->defaultExtent();
  cfg->layout(1);
  EXPECT_EQ(item->labelLayer()->origin(), item->origin());
  EXPECT_EQ(item->labelLayer()->extent(), pt_make(int16_t(pt_x(natural) + 6), pt_y(natural)));
  EXPECT_EQ(item->extent(), item->labelLayer()->extent());

  TempDir dir;
  const std::string out = dir / "out.txt";
  // A descriptor the program holds without close-on-exec must not reach the command.
  const int kept = 57;
  ASSERT_EQ(dup2(::open((dir / "held").c_str(), O_CREAT | O_WRONLY, 0600), kept), kept);
  const std::string words(300, 'w');  // beyond the old runner's 248 characters
  gp_backgroundModeFlag = 1;          // error boxes go to the log
  const struct {
    std::string line;
    std::string written;  // "" when nothing is to be written
    bool box;
  } rows[] = {
      {"", "", false},                                       // a new button runs nothing, says nothing
      {" \t printf '%s|' \"$0\" sh > '" + out + "' \n", "/bin/sh|sh|", false},  // trimmed, run by sh -c
      {"echo " + words + " > '" + out + "'", words + "\n", false},     // a long line runs whole
      {"if [ -e /proc/$$/fd/57 ]; then echo open; else echo closed; fi > '" + out + "'", "closed\n", false},
      {"exit 3", "", true},
      {"/no/such/program", "", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.line);
    unlink(out.c_str());
    cfg->sysCmdSTR(r.line.c_str());
    CapturePrintf log;
    pressAlong({middle(item)});
    EXPECT_EQ(item->leftButtonDown(), 1);
    EXPECT_EQ(access(out.c_str(), F_OK) == 0 ? TempDir::read(out) : "", r.written);
    std::string trimmed = r.line;
    trimmed.erase(0, trimmed.find_first_not_of(" \t\n"));
    trimmed.erase(trimmed.find_last_not_of(" \t\n") + 1);
    EXPECT_EQ(log.text().find("Error Message:  " + trimmed + " \n System command failed ") != std::string::npos, r.box)
        << log.text();
    EXPECT_EQ(item->appearsNear(), 1);
  }
  close(kept);
  // Released outside: nothing runs.
  cfg->sysCmdSTR(("echo ran > '" + out + "'").c_str());
  unlink(out.c_str());
  pressAlong({middle(item), pt_make(item->outsideLeft() + item->outsideWidth() + 40, item->centerY())});
  item->leftButtonDown();
  EXPECT_NE(access(out.c_str(), F_OK), 0);
  gp_backgroundModeFlag = 0;
  execCell->free();
}

TEST_F(StdVwTest, AScriptButtonRunsEditsAndDebugsItsFileForTheApplication) {
  StdVwCfg* wcfg = configFor(cell);
  StdVw* w = open(wcfg);
  auto* scriptCell = rt::make<ScriptPC>();
  scriptCell->identSTR("B_TESSASCRIPT")->labelSTR("TessaScript");
  auto* cfg = static_cast<ScriptVwCfg*>(Config::createInterfaceFor(ScriptVwCfg::staticClass(), scriptCell, wcfg));
  EXPECT_STREQ(cfg->scriptFilenameSTR(), "MyScript.scr");
  EXPECT_STREQ(cfg->labelSTR(), "TessaScript");
  auto* item = place<ScriptVw>(w, cfg, pt_make(10, 40));
  // The window's cell answers no master model: it stands for the application itself.
  EXPECT_EQ(item->application(), cell);

  // Pressed, the script runs for the application; "Debug ..." hands both to the desktop.
  auto* desk = rt::make<ScriptDesk>();
  Layer* keepBase = baseLayer;
  baseLayer = desk;
  pressAlong({middle(item)});
  EXPECT_EQ(item->leftButtonDown(), 1);
  item->userDebugScript();
  EXPECT_EQ(desk->asked, (std::vector<std::string>{"run MyScript.scr for ParamCell", "debug MyScript.scr for ParamCell"}));
  EXPECT_EQ(item->appearsNear(), 1);
  baseLayer = keepBase;
  desk->free();

  // The editor of the environment gets the file as its one argument.
  TempDir dir;
  const std::string editor = dir / "editor.sh", seen = dir / "seen.txt";
  TempDir::write(editor, "#!/bin/sh\nprintf '%s' \"$#:$1\" > '" + seen + ".part' && mv '" + seen + ".part' '" + seen + "'\n");
  ASSERT_EQ(chmod(editor.c_str(), 0755), 0);
  const std::string name = dir / "my script; rm -rf x.scr";
  cfg->scriptFilenameSTR(name.c_str());
  const char* keepVisual = std::getenv("VISUAL");
  const std::string keep = keepVisual ? keepVisual : "";
  setenv("VISUAL", editor.c_str(), 1);
  item->userEditScript();
  for (int i = 0; i < 200 && access(seen.c_str(), F_OK) != 0; ++i) usleep(25000);
  EXPECT_EQ(TempDir::read(seen), "1:" + name);
  if (keepVisual) setenv("VISUAL", keep.c_str(), 1);
  else unsetenv("VISUAL");
  item->free();
  scriptCell->free();
}

// The prompts keep at most 80 characters of a command line and 20 of a script file name.
TEST_F(StdVwTest, CommandAndScriptPromptsKeepTheirCapacities) {
  StdVwCfg* wcfg = configFor(cell);
  StdVw* w = open(wcfg);
  auto* execCell = rt::make<ExecPC>();
  execCell->identSTR("B_UNIX_CMD")->labelSTR("System Command");
  auto* scriptCell = rt::make<ScriptPC>();
  scriptCell->identSTR("B_TESSASCRIPT")->labelSTR("TessaScript");
  auto* ecfg = static_cast<ExecVwCfg*>(Config::createInterfaceFor(ExecVwCfg::staticClass(), execCell, wcfg));
  auto* scfg = static_cast<ScriptVwCfg*>(Config::createInterfaceFor(ScriptVwCfg::staticClass(), scriptCell, wcfg));
  auto* exec = place<ExecVw>(w, ecfg, pt_make(10, 10));
  auto* script = place<ScriptVw>(w, scfg, pt_make(10, 40));
  auto typed = [&](int n) {
    for (int i = 0; i < n; ++i) key('A');
    key(win::VK_RETURN);
  };
  for (int n : {79, 80, 81}) {
    ecfg->sysCmdSTR("");
    typed(n);
    exec->sysCmdFromUser();
    EXPECT_EQ(std::strlen(ecfg->sysCmdSTR()), size_t(std::min(n, 80))) << n;
  }
  for (int n : {19, 20, 21}) {
    scfg->scriptFilenameSTR("");
    typed(n);
    script->scriptFilenameFromUser();
    EXPECT_EQ(std::strlen(scfg->scriptFilenameSTR()), size_t(std::min(n, 20))) << n;
  }
  // The script button's "File ..." takes a plain file name: a blank, a slash or a leading dot
  // cannot be typed into it.
  Menu1* menu = script->menu();
  Menu* file = nullptr;
  for (uint32_t i = 0; i < menu->children()->size(); ++i)
    if (std::string(static_cast<Menu*>(menu->children()->at(int(i)))->str()) == "File ...")
      file = static_cast<Menu*>(menu->children()->at(int(i)));
  ASSERT_NE(file, nullptr);
  constexpr int kPeriod = 0xBE, kSlash = 0xBF;  // the keyboard's "." and "/"
  scfg->scriptFilenameSTR("");
  for (int k : std::vector<int>{kPeriod, 'R', kSlash, 'U', int(win::VK_SPACE), 'N', kPeriod, 'S', int(win::VK_RETURN)}) key(k);
  script->perform(file->selector());
  EXPECT_STREQ(scfg->scriptFilenameSTR(), "run.s");
  menu->free();
  // Every item's label ("Rename ...") takes at most 40 characters.
  for (int n : {39, 40, 41}) {
    ecfg->labelSTR("");
    typed(n);
    exec->labelFromUser();
    EXPECT_EQ(std::strlen(ecfg->labelSTR()), size_t(std::min(n, 40))) << n;
  }
  exec->free();
  script->free();
  execCell->free();
  scriptCell->free();
}

TEST_F(StdVwTest, ButtonMenusListTheirKindsEntries) {
  StdVw* w = open(configFor(cell));
  auto* act = rt::make<ActPC>();
  act->identSTR("B_MEASURE")->labelSTR("MEASURE");
  auto* execCell = rt::make<ExecPC>();
  execCell->identSTR("B_UNIX_CMD")->labelSTR("System Command");
  auto* scriptCell = rt::make<ScriptPC>();
  scriptCell->identSTR("B_TESSASCRIPT")->labelSTR("TessaScript");
  std::string fonts;
  for (int32_t slot = 0; slot <= Font::kStandardFontLevel; ++slot)
    if (Font* f = Font::standard(slot)) fonts += std::string(fonts.empty() ? "" : ", ") + f->fontName();
  const std::string common =
      "Move, Name [Rename ..., Identify ...], Font [" + fonts + "], Bitmap [File ...], Border ..., Resize, Delete ...";
  const struct {
    const rt::Class* cfgClass;
    ParamCell* client;
    int32_t border;
    std::string menu;
  } rows[] = {
      {ActVwCfg::staticClass(), act, 2, "Button [" + common + "]"},
      {ActVwCfg::staticClass(), act, -1, "Button [Move, Name [Rename ..., Identify ...], Delete ...]"},
      {ExecVwCfg::staticClass(), execCell, 2, "Button [Command ..., " + common + "]"},
      {ScriptVwCfg::staticClass(), scriptCell, 2, "Button [File ..., Edit ..., Debug ..., " + common + "]"},
  };
  for (const auto& r : rows) {
    auto* cfg = static_cast<ItemVwCfg*>(Config::createInterfaceFor(r.cfgClass, r.client, nullptr));
    cfg->borderWidth(r.border);
    auto* item = place<ItemVw>(w, cfg, pt_make(10, 10));
    Menu1* m = item->menu();
    EXPECT_EQ(menu_entries(m), r.menu);
    m->free();
    item->free();
  }
  // With a picture the Bitmap submenu offers to delete it.
  auto* cfg = static_cast<ActVwCfg*>(Config::createInterfaceFor(ActVwCfg::staticClass(), act, nullptr));
  cfg->bitmapSTR((std::string(TS_TEST_DATA) + "/graphics/bmp/depth8.bmp").c_str());
  auto* item = place<ItemVw>(w, cfg, pt_make(10, 10));
  Menu1* m = item->menu();
  EXPECT_NE(menu_entries(m).find("Bitmap [File ..., Delete ...]"), std::string::npos) << menu_entries(m);
  m->free();
  item->free();
  act->free();
  execCell->free();
  scriptCell->free();
}

// An item's "Border ..." entry takes whole widths from 0 to 10: a value past either end is
// refused and asked again, a fraction is cut off, Escape keeps the width.
TEST_F(StdVwTest, TheBorderEntryTakesWholeWidthsFromZeroToTen) {
  StdVw* w = open(configFor(cell));
  auto* act = rt::make<ActPC>();
  act->identSTR("B_MEASURE")->labelSTR("MEASURE");
  auto* cfg = static_cast<ItemVwCfg*>(Config::createInterfaceFor(ActVwCfg::staticClass(), act, nullptr));
  auto* item = place<ItemVw>(w, cfg, pt_make(10, 10));
  Menu1* m = item->menu();
  Menu* border = nullptr;
  for (uint32_t i = 0; i < m->children()->size(); ++i)
    if (std::string(static_cast<Menu*>(m->children()->at(int(i)))->str()) == "Border ...")
      border = static_cast<Menu*>(m->children()->at(int(i)));
  ASSERT_NE(border, nullptr);
  constexpr int kMinus = 0xBD, kPeriod = 0xBE;  // the keyboard's "-" and "."
  const struct {
    std::vector<int> keys;
    int32_t width;
  } borders[] = {
      {{'1', '0', win::VK_RETURN}, 10},
      {{'1', '1', win::VK_RETURN, win::VK_RETURN, win::VK_BACK, win::VK_RETURN}, 1},  // 11 refused
      {{'0', win::VK_RETURN}, 0},
      {{kMinus, '1', win::VK_RETURN, win::VK_RETURN, win::VK_BACK, win::VK_BACK, '4', win::VK_RETURN}, 4},  // -1 refused
      {{'9', kPeriod, '7', win::VK_RETURN}, 9},
      {{'6', win::VK_ESCAPE}, 9},
  };
  for (const auto& c : borders) {
    SCOPED_TRACE(c.width);
    for (int k : c.keys) key(k);
    item->perform(border->selector());
    EXPECT_TRUE(layertest::scriptSteps().empty()) << "the dialog ended early";
    layertest::scriptSteps().clear();
    EXPECT_EQ(cfg->borderWidth(), c.width);
    EXPECT_EQ(item->borderWidth(), c.width);
  }
  m->free();
  item->free();
  act->free();
}

TEST_F(StdVwTest, ItemsFollowTheirConfigurationsLabelFontAndLayout) {
  StdVw* w = open(configFor(cell));
  auto* cfg = static_cast<ItemVwCfg*>(Config::createInterfaceFor(ActVwCfg::staticClass(), cell, nullptr));
  w->config()->newConfig(cfg);
  auto* item = static_cast<TwoWayVw*>(ItemVw::createViewOf(TwoWayVw::staticClass(), cfg, nullptr));
  item->attachTo(w->applicationLayer());
  // The layout menu marks the current layout; choosing an entry sets its code.
  cfg->layout(9);
  EXPECT_EQ(item->layouts_done, 1);
  rt::OrdCltn* entriesMade = item->layoutMenuCltn();
  ASSERT_EQ(entriesMade->size(), 2u);
  EXPECT_STREQ(static_cast<Menu*>(entriesMade->at(0))->str(), " Row");
  EXPECT_STREQ(static_cast<Menu*>(entriesMade->at(1))->str(), "*Column");
  item->selectLayout(entriesMade->at(0));
  EXPECT_EQ(cfg->layout(), 4);
  EXPECT_EQ(item->layouts_done, 2);
  entriesMade->freeContents();
  entriesMade->free();
  // The label layer shows the new label; a new font reaches every layer of the item.
  StringLayer* label = item->addLabel();
  cfg->labelSTR("Heights");
  EXPECT_STREQ(label->str(), "Heights");
  EXPECT_EQ(item->layouts_done, 3);
  cfg->fontNameSTR("Courier New(-24)");
  EXPECT_STREQ(item->font()->fontName(), "Courier New(-24)");
  EXPECT_EQ(label->font(), item->font());
  EXPECT_EQ(item->layouts_done, 4);
  // A read-only cell's label is drawn in black inside.
  cell->readOnly(1);
  StringLayer* roLabel = item->defaultLabelLayer();
  EXPECT_EQ(roLabel->insideColorIndex(), stdBlack->colorIndex());
  roLabel->free();
  cell->readOnly(0);
  StringLayer* rwLabel = item->defaultLabelLayer();
  EXPECT_NE(rwLabel->insideColorIndex(), stdBlack->colorIndex());
  rwLabel->free();
  // The identity box: the title, the label without its blanks, no label line for a blank one.
  cfg->labelSTR("  \t PV nm \n");
  EXPECT_EQ(item->identityText(), " Result Box \n PV nm ");
  cfg->labelSTR(" \t ");
  EXPECT_EQ(item->identityText(), " Result Box ");
  // Deleted on Yes: view and configuration go, the window keeps its other items.
  key(win::VK_RETURN);
  item->askDelete();
  EXPECT_EQ(w->config()->frontConfigs() ? w->config()->frontConfigs()->size() : 0u, 0u);
  EXPECT_EQ(w->applicationLayer()->frontLayerCount(), 0u);
}

TEST_F(StdVwTest, AButtonShowsItsPictureOverItsLabelAtTheSizeBothNeed) {
  StdVw* w = open(configFor(cell));
  auto* act = rt::make<ActPC>();
  act->identSTR("B_MEASURE")->labelSTR("MEASURE");
  auto* cfg = static_cast<ActVwCfg*>(Config::createInterfaceFor(ActVwCfg::staticClass(), act, nullptr));
  auto* item = place<ActVw>(w, cfg, pt_make(10, 10));
  ASSERT_NE(item->labelLayer(), nullptr);
  const int lw = pt_x(item->labelLayer()->outsideExtent()), lh = pt_y(item->labelLayer()->outsideExtent());
  // Label only: the label's outside extent, kept by the configuration.
  EXPECT_EQ(item->extent(), pt_make(int16_t(lw), int16_t(lh)));
  EXPECT_EQ(PT(cfg->extent()), item->extent());
  // The test picture is 7 x 5 pixels (as PIL reads it): the wider of the two plus 10, the heights
  // plus 20, the picture above the label, both inside the item.
  const std::string picture = std::string(TS_TEST_DATA) + "/graphics/bmp/depth8.bmp";
  cfg->bitmapSTR(picture.c_str());
  ASSERT_NE(item->bitmapLayer(), nullptr);
  EXPECT_EQ(item->bitmapLayer()->extent(), pt_make(7, 5));
  EXPECT_EQ(item->extent(), pt_make(int16_t(std::max(lw, 7) + 10), int16_t(lh + 5 + 20)));
  EXPECT_LE(item->bitmapLayer()->outsideBottom(), item->labelLayer()->outsideTop());
  for (Layer* l : {static_cast<Layer*>(item->bitmapLayer()), static_cast<Layer*>(item->labelLayer())}) {
    EXPECT_GE(l->outsideLeft(), item->left());
    EXPECT_LE(l->outsideRight(), item->right());
    EXPECT_GE(l->outsideTop(), item->top());
    EXPECT_LE(l->outsideBottom(), item->bottom());
  }
  // A size made larger both ways survives a new label; larger one way only, it gives way.
  const PT both = item->extent();
  cfg->extent(uint32_t(pt_make(int16_t(pt_x(both) + 30), int16_t(pt_y(both) + 30))));
  cfg->labelSTR("MEASURE!");
  const int lw2 = pt_x(item->labelLayer()->outsideExtent());
  EXPECT_EQ(item->extent(), pt_make(int16_t(pt_x(both) + 30), int16_t(pt_y(both) + 30)));
  cfg->extent(uint32_t(pt_make(500, 2)));
  cfg->labelSTR("MEASURE");
  EXPECT_EQ(item->extent(), pt_make(int16_t(std::max(lw, 7) + 10), int16_t(lh + 5 + 20)));
  EXPECT_NE(lw2, 0);
  // Without a label the picture shows alone; the size it had is larger both ways and stays.
  const PT shown = item->extent();
  cfg->labelSTR("");
  EXPECT_EQ(item->labelLayer(), nullptr);
  EXPECT_EQ(item->extent(), shown);
  // "Delete ..." answered Yes takes the picture away and the cell's label comes back.
  key(win::VK_RETURN);
  item->deleteBitmapFromUser();
  EXPECT_STREQ(cfg->bitmapSTR(), "");
  EXPECT_EQ(item->bitmapLayer(), nullptr);
  ASSERT_NE(item->labelLayer(), nullptr);
  EXPECT_STREQ(item->labelLayer()->str(), "MEASURE");
  // A button whose cell has no label shows the picture alone, at its size.
  auto* bare = rt::make<ActPC>();
  bare->identSTR("B_BARE");
  auto* bareCfg = static_cast<ActVwCfg*>(Config::createInterfaceFor(ActVwCfg::staticClass(), bare, nullptr));
  bareCfg->bitmapSTR(picture.c_str());
  auto* pictureOnly = place<ActVw>(w, bareCfg, pt_make(10, 80));
  EXPECT_EQ(pictureOnly->labelLayer(), nullptr);
  EXPECT_EQ(pictureOnly->extent(), pt_make(7, 5));
  // A new file name goes to the picture shown, which then names the file it cannot load.
  pictureOnly->bitmapLayer()->selected(1);  // marks the layer itself: a freed one's memory may be reused
  bareCfg->bitmapSTR("missing.bmp");
  ASSERT_NE(pictureOnly->bitmapLayer(), nullptr);
  EXPECT_EQ(pictureOnly->bitmapLayer()->selected(), 1);
  EXPECT_STREQ(pictureOnly->bitmapLayer()->BMPFileSTR(), "missing.bmp");
  EXPECT_GT(pt_x(pictureOnly->bitmapLayer()->extent()), 7);
  EXPECT_EQ(pictureOnly->extent(), pictureOnly->bitmapLayer()->extent());
  pictureOnly->free();
  bare->free();
  // A typed file that cannot be read shows the error picture; a name typed empty changes nothing.
  const int32_t keepDialogs = startupSettings.useWindowsDialogs;
  startupSettings.useWindowsDialogs = 0;
  for (int k : {int('N'), int('O'), int('P'), int('E'), int(win::VK_RETURN)}) key(k);
  item->bitmapFromUser();
  EXPECT_STREQ(cfg->bitmapSTR(), "nope");
  ASSERT_NE(item->bitmapLayer(), nullptr);
  EXPECT_GT(pt_x(item->bitmapLayer()->extent()), 7);
  key(win::VK_RETURN);
  item->bitmapFromUser();
  EXPECT_STREQ(cfg->bitmapSTR(), "nope");
  startupSettings.useWindowsDialogs = keepDialogs;
  item->free();
  act->free();
}

TEST_F(StdVwTest, ItemsAndWindowsMoveWithTheirRubberBandAndArePlacedInTheMiddle) {
  StdVw* w = open(configFor(cell));
  w->origin(pt_make(30, 20));
  auto* act = rt::make<ActPC>();
  act->identSTR("B_MEASURE")->labelSTR("MEASURE");
  auto* cfg = static_cast<ActVwCfg*>(Config::createInterfaceFor(ActVwCfg::staticClass(), act, nullptr));
  auto* item = place<ActVw>(w, cfg, pt_make(10, 10));
  Layer* app = w->applicationLayer();
  auto* desk = rt::make<ScriptDesk>();
  Layer* keepBase = baseLayer;
  baseLayer = desk;
  // Read-outs follow the desktop and count from the layer the box moves in.
  const struct {
    Layer* view;
    Layer* within;
    PT minimum;
  } rows[] = {{item, app, pt_make(25, 20)}, {w, root, pt_make(100, 50)}};
  for (int readouts : {0, 1}) {
    desk->readouts = readouts;
    for (const auto& r : rows) {
      EchoBox2* box = r.view->defaultEchoBox();
      EXPECT_EQ(box->originReadoutEnabled(), readouts);
      EXPECT_EQ(box->extentReadoutEnabled(), readouts);
      EXPECT_EQ(box->originReadoutOffset(), pt_make(int16_t(-r.within->left()), int16_t(-r.within->top())));
      EXPECT_EQ(box->boundsOrigin(), r.within->origin());
      EXPECT_EQ(box->boundsExtent(), r.within->extent());
      EXPECT_EQ(box->minimumExtent(), r.minimum);
      box->free();
    }
  }
  baseLayer = keepBase;
  desk->free();
  // An item placed from its master view starts in the middle of the application layer, where
  // nobody can move it without a screen, and keeps that place.
  auto* placed = static_cast<ActVwCfg*>(Config::createInterfaceFor(ActVwCfg::staticClass(), act, nullptr));
  w->config()->newConfig(placed);
  ActVw* newItem = ActVw::createViewOf(ActVw::staticClass(), placed, w);
  newItem->attachTo(app);
  gp_backgroundModeFlag = 1;
  newItem->attachToMasterView();
  gp_backgroundModeFlag = 0;
  EXPECT_NEAR(newItem->centerX(), app->centerX(), 1);
  EXPECT_NEAR(newItem->centerY(), app->centerY(), 1);
  EXPECT_EQ(PT(placed->origin()), newItem->BorderLayer::origin());
  EXPECT_TRUE(newItem->visible());
  newItem->free();
  item->free();
  act->free();
}

TEST_F(StdVwTest, ALockedItemConsumesButIgnoresMiddleAndRightPresses) {
  StdVw* w = open(configFor(cell));
  auto* act = rt::make<ActPC>();
  act->identSTR("B_MEASURE")->labelSTR("MEASURE");
  auto* cfg = static_cast<ItemVwCfg*>(Config::createInterfaceFor(ActVwCfg::staticClass(), act, nullptr));
  auto* item = place<ActVw>(w, cfg, pt_make(10, 10));
  item->setLock(1);
  const PT at = item->outsideOrigin();
  pressAt(middle(item), present::kButtonMiddle);
  EXPECT_EQ(item->middleButtonDown(), 1);
  release(present::kButtonMiddle);
  pressAt(middle(item), present::kButtonRight);
  EXPECT_EQ(item->rightButtonDown(), 1);  // no menu: no modal wait asks for input
  release(present::kButtonRight);
  EXPECT_EQ(item->outsideOrigin(), at);
  item->free();
  act->free();
}

// The item's title from the first letter of its cell's ident; any other letter, or no ident,
// titles it by whether the configuration is read-only. A new configuration has an empty label,
// its font, border width 2 and layout 0, and a change to the value it has tells no one.
TEST_F(StdVwTest, ItemTitlesAndConfigurationDefaults) {
  struct {
    const char* ident;
    bool readOnly;
    const char* title;
  } const cases[] = {
      {"P_GAP", false, "Control Box"},   {"P_GAP", true, "Control Box"},    {"A_GAP", false, "Attribute Box"},
      {"D_GAP", true, "Result Box"},     {"B_GAP", false, "Control Box"},   {"B_GAP", true, "Attribute Box"},
      {"p_GAP", true, "Attribute Box"},  {"", false, "Control Box"},        {"", true, "Attribute Box"},
      {"Q_GAP", false, "Control Box"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.ident << "' " << c.readOnly);
    auto* p = rt::make<ParamCell>();
    p->identSTR(c.ident)->labelSTR("Gap");
    p->readOnly(c.readOnly ? 1 : 0);
    auto* cfg = static_cast<ItemVwCfg*>(Config::createInterfaceFor(ActVwCfg::staticClass(), p, nullptr));
    ItemVw* item = ItemVw::createViewOf(ItemVw::staticClass(), cfg, nullptr);
    EXPECT_STREQ(item->defaultItemTypeSTR(), c.title);
    item->free();
    cfg->free();
    p->free();
  }
  auto* cfg = static_cast<ItemVwCfg*>(Config::createInterfaceFor(ItemVwCfg::staticClass(), nullptr, nullptr));
  ASSERT_NE(cfg, nullptr);
  EXPECT_STREQ(cfg->labelSTR(), "");
  EXPECT_STREQ(cfg->fontNameSTR(), "Courier New(-16)");
  EXPECT_EQ(cfg->borderWidth(), 2);
  EXPECT_EQ(cfg->layout(), 0);
  cfg->labelSTR("Gap");
  cfg->layout(4);
  auto* ear = rt::make<HeardAspects>();
  cfg->addDependent(ear);
  cfg->labelSTR("Gap");
  cfg->fontNameSTR("Courier New(-16)");
  cfg->layout(4);
  cfg->borderWidth(2);
  EXPECT_TRUE(ear->heard.empty()) << "equal values tell no one";
  cfg->labelSTR("Gaps");
  cfg->fontNameSTR("Courier New(-24)");
  cfg->layout(5);
  cfg->borderWidth(3);
  EXPECT_EQ(ear->heard, (std::vector<std::string>{"labelSTR:", "fontNameSTR:", "layout:", "borderWidth:"}));
  cfg->removeDependent(ear);
  ear->free();
  cfg->free();
}

TEST_F(StdVwTest, AButtonReportsItsLabelInEachFormat) {
  StdVw* w = open(configFor(cell));
  auto* act = rt::make<ActPC>();
  act->identSTR("B_MEASURE")->labelSTR("MEASURE");
  auto* bare = rt::make<ActPC>();
  bare->identSTR("B_BARE");
  auto* labelled =
      place<ActVw>(w, static_cast<ItemVwCfg*>(Config::createInterfaceFor(ActVwCfg::staticClass(), act, nullptr)),
                   pt_make(10, 10));
  auto* unlabelled =
      place<ActVw>(w, static_cast<ItemVwCfg*>(Config::createInterfaceFor(ActVwCfg::staticClass(), bare, nullptr)),
                   pt_make(10, 60));
  ASSERT_EQ(unlabelled->labelLayer(), nullptr);
  const struct {
    int32_t format;
    const char* text;  // nullptr: as displayed
  } rows[] = {{1, "\"MEASURE\","}, {2, "\"MEASURE\"\t"}, {0, nullptr}};
  for (const auto& r : rows) {
    rt::CharString* t = labelled->asText(r.format);
    if (r.text) {
      EXPECT_STREQ(t->str(), r.text);
    } else {
      // Centred in as many character cells as the label layer is wide.
      const std::string shown = t->str();
      const size_t cells = size_t(labelled->labelLayer()->width() / labelled->font()->widthOfM());
      EXPECT_EQ(shown.size(), cells) << "[" << shown << "]";
      EXPECT_EQ(shown.substr(shown.find_first_not_of(' '), 7), "MEASURE");
    }
    t->free();
    rt::CharString* none = unlabelled->asText(r.format);
    EXPECT_STREQ(none->str(), "");
    none->free();
  }
  labelled->free();
  unlabelled->free();
  act->free();
  bare->free();
}

}  // namespace
// The left button moves the window only from its title bar, and a lock stops the middle button
// anywhere; a window's border is 3 pixels wide.
TEST_F(StdVwTest, PressesThatMayNotMoveTheWindowLeaveIt) {
  StdVwCfg* cfg = configFor(cell);
  StdVw* w = open(cfg);
  EXPECT_EQ(w->borderWidth(), 3);
  w->origin(pt_make(40, 30));
  const struct {
    bool inTitle;
    int button;
    bool locked;
  } rows[] = {{false, present::kButtonLeft, false}, {true, present::kButtonLeft, true}, {true, present::kButtonMiddle, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.inTitle << " " << r.button << " " << r.locked);
    w->setLock(r.locked ? 1 : 0);
    const PT at = w->BorderLayer::origin();
    const PT from = r.inTitle ? middle(w->titleLayer()) : middle(w->applicationLayer());
    pressAlong({from, pt_add(from, pt_make(12, 2)), pt_add(from, pt_make(25, 4))}, r.button);
    EXPECT_EQ(r.button == present::kButtonLeft ? w->leftButtonDown() : w->middleButtonDown(), 1);
    EXPECT_EQ(w->BorderLayer::origin(), at);
  }
  w->setLock(0);
}

// Moving to the back puts the configuration first among its siblings, to the front last, however
// the window is reached; closing tells the
// window's dependents "close"; an open window whose back layer moves takes its icon along.
TEST_F(StdVwTest, StackingClosingAndTheIconFollowTheWindow) {
  StdVwCfg* cfg = configFor(cell);
  cfg->closePosition(pt_make(250, 200));
  StdVw* w = open(cfg);
  StdVwCfg* back = withSibling(cfg);
  w->moveToFront();
  EXPECT_EQ(back->frontConfigs()->at(1), cfg);
  w->moveToBack();
  EXPECT_EQ(back->frontConfigs()->at(0), cfg);
  w->perform(rt::sel<"moveToBackLayerOffset:">, 1);
  EXPECT_EQ(back->frontConfigs()->at(1), cfg) << "the configuration follows a window put back in its place";
  w->moveToBackLayerOffset(0);
  EXPECT_EQ(back->frontConfigs()->at(0), cfg);
  // Brought to the front as a plain layer (as a window that grew to hold a new item is), its
  // configuration follows too, so that the saved application opens in the same order.
  static_cast<Layer*>(w)->moveToFront();
  EXPECT_EQ(back->frontConfigs()->at(1), cfg);
  static_cast<Layer*>(w)->moveToBack();
  EXPECT_EQ(back->frontConfigs()->at(0), cfg);
  auto* watcher = rt::make<Watcher>();
  w->addDependent(watcher);
  w->close();
  EXPECT_NE(std::find(watcher->aspects.begin(), watcher->aspects.end(), rt::Sel(rt::sel<"close">)),
            watcher->aspects.end());
  w->removeDependent(watcher);
  watcher->free();
  auto* icon = static_cast<StdIconVw*>(w->iconView());
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->open(), w);
  const PT iconAt = icon->StringLayer::origin();
  w->backLayerMovedBy(pt_make(7, -3));
  EXPECT_EQ(icon->StringLayer::origin(), pt_make(pt_x(iconAt) + 7, pt_y(iconAt) - 3));
}

// A print host whose dialog is always cancelled: nothing reaches a printer.
class NoPrinter : public GpPrintHost {
 public:
  int printDialog(gdi::HWND, bool useDefault, gdi::HDC* out) override {
    defaults.push_back(useDefault);
    *out = nullptr;
    return GP_PRINT_CANCELLED;
  }
  std::vector<bool> defaults;  // per print: whether the default printer was taken without asking
};

// What each capture asked of the colour map as it opened: print ('p') or display ('d') colours,
// and the print scheme in force then; the map's own hooks still run.
GpColorMapHooks g_mapHooks{};
std::vector<std::pair<char, int32_t>> g_opened;
void opened_print() {
  g_opened.emplace_back('p', ColorMap::printColorScheme());
  g_mapHooks.setPrintColors();
}
void opened_display() {
  g_opened.emplace_back('d', ColorMap::printColorScheme());
  g_mapHooks.setDisplayColors();
}

std::string image_format(const std::string& path) {
  FILE* p = popen(("/usr/bin/python3 -c \"import sys; from PIL import Image; print(Image.open(sys.argv[1]).format)\" " +
                   path + " 2>&1").c_str(),
                  "r");
  std::string out;
  char buf[256];
  while (p && std::fgets(buf, sizeof buf, p)) out += buf;
  if (p) pclose(p);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Both kinds of window print their image by one rule: print colours unless the panel's background
// is "Color" and the destination's grey option is off (-imagegrey for files, -printgrey for the
// printer, which -imagegrey also sets); a white file under -printgrey alone is captured with the
// display scheme. Files are written in the panel's format, read back by an outside reader.
TEST_F(StdVwTest, WindowsPrintTheirImageInTheColoursTheOptionsAndThePanelChoose) {
  g_mapHooks = gp_colorMapHooks();
  static const GpColorMapHooks watching{opened_print, opened_display};
  gp_setColorMapHooks(&watching);
  NoPrinter printer;
  gp_setPrintHost(&printer);
  const startupSettingsT saved = startupSettings;
  const int32_t scheme = ColorMap::printColorScheme(), display = ColorMap::displayColorScheme();
  constexpr int32_t kGreyScheme = 3;  // what -printgrey and -imagegrey set
  TempDir dir;

  StdVw* view = open(configFor(nullptr));
  auto* frame = static_cast<StdLayer2*>(DispObject::create(StdLayer2::staticClass()));
  frame->attachTo(root);
  frame->show();
  auto panel_for = [](int32_t white, bool tif) {
    auto* p = static_cast<StdPrintPanel*>(PrintPanel::create(StdPrintPanel::staticClass()));
    p->pushed(static_cast<rt::Object*>(p->button(white ? fdlg::PanelButton::White : fdlg::PanelButton::Color)));
    p->setImageFileFormat(tif ? 1 : 0);
    return p;
  };
  const struct Option {
    const char* name;
    int32_t printGrey, imageGrey;
  } options[] = {{"no option", 0, 0}, {"-printgrey", 1, 0}, {"-imagegrey", 1, 1}};
  int n = 0;
  for (const Option& o : options)
    for (int32_t white : {0, 1})
      for (bool toFile : {true, false})
        for (bool std_window : {true, false}) {
          const bool tif = (n++ % 2) == 0;
          SCOPED_TRACE(std::string(o.name) + (white ? ", White" : ", Color") + (toFile ? ", file" : ", printer") +
                       (std_window ? ", standard window" : ", frame"));
          startupSettings.printGrey = o.printGrey;
          startupSettings.imageGrey = o.imageGrey;
          ColorMap::printColorScheme(o.printGrey ? kGreyScheme : scheme);
          StdPrintPanel* panel = panel_for(white, tif);
          if (std_window) {
            view->printPanel(panel);
          } else {
            frame->printPanel(panel);
          }
          const std::string path = dir / ("w" + std::to_string(n) + (tif ? ".tif" : ".bmp"));
          rt::CharString* name = toFile ? rt::make<rt::CharString>(path.c_str()) : nullptr;
          g_opened.clear();
          rt::CharString* said = std_window ? view->printImageTo(name) : frame->printImageTo(name);
          EXPECT_EQ(said, nullptr) << (said ? said->str() : "");
          const bool grey = toFile ? o.imageGrey : o.printGrey;
          const bool printColours = white || grey;
          const bool displayScheme = white && toFile && o.printGrey && !o.imageGrey;
          ASSERT_FALSE(g_opened.empty());
          EXPECT_EQ(g_opened.front().first, printColours ? 'p' : 'd');
          if (printColours) {
            EXPECT_EQ(g_opened.front().second, displayScheme ? display : o.printGrey ? kGreyScheme : scheme);
          }
          EXPECT_EQ(ColorMap::printColorScheme(), o.printGrey ? kGreyScheme : scheme) << "restored";
          if (toFile) {
            EXPECT_EQ(image_format(path), tif ? "TIFF" : "BMP");
          }
          for (rt::CharString* t : {name, said})
            if (t) t->free();
        }

  // The script's print: white asks for print colours, and so does the destination's grey option.
  // It prints only a window wholly on the screen.
  view->outsideOrigin(root->outsideOrigin());
  view->extent(pt_make(root->outsideWidth() / 2, root->outsideHeight() / 2));
  view->printPanel(panel_for(0, false));
  const struct {
    int32_t colour, imageGrey;
    char opened;
  } script[] = {{0xFFFFFF, 0, 'p'}, {255, 0, 'd'}, {255, 1, 'p'}};
  for (const auto& r : script) {
    startupSettings.printGrey = startupSettings.imageGrey = r.imageGrey;
    rt::CharString* name = rt::make<rt::CharString>((dir / "script.bmp").c_str());
    g_opened.clear();
    rt::CharString* said = view->tqsPrintImageTo(name, r.colour);
    EXPECT_EQ(said, nullptr) << r.colour << (said ? said->str() : "");
    ASSERT_FALSE(g_opened.empty());
    EXPECT_EQ(g_opened.front().first, r.opened) << r.colour << " " << r.imageGrey;
    for (rt::CharString* t : {name, said})
      if (t) t->free();
  }

  // To the printer the plain form asks the user for the printer, the flagged form as its flag says.
  view->printPanel(panel_for(0, false));
  printer.defaults.clear();
  for (const rt::Value& flag : {rt::Value(), rt::Value(1), rt::Value(0)}) {
    rt::Object* said = flag.isNil() ? view->perform(rt::sel<"printImageTo:">, nullptr).obj()
                                    : view->perform(rt::sel<"printImageTo:useDialog:">, nullptr, flag).obj();
    if (said) said->free();
  }
  EXPECT_EQ(printer.defaults, (std::vector<bool>{false, false, true}));
  // A printer that takes no job is named as the failure, not a file.
  {
    struct FailingPrinter : GpPrintHost {
      int printDialog(gdi::HWND, bool, gdi::HDC* out) override {
        *out = nullptr;
        return GP_PRINT_DIALOG_ERROR;
      }
    } failing;
    gp_setPrintHost(&failing);
    rt::Object* said = view->perform(rt::sel<"printImageTo:useDialog:">, nullptr, 0).obj();
    ASSERT_NE(said, nullptr);
    EXPECT_STREQ(static_cast<rt::CharString*>(said)->str(), " Unable to print the picture. ");
    said->free();
    gp_setPrintHost(&printer);
  }

  startupSettings = saved;
  ColorMap::printColorScheme(scheme);
  frame->printPanel(nullptr);
  frame->deleteLayer();
  gp_setPrintHost(nullptr);
  gp_setColorMapHooks(&g_mapHooks);
}

// The window's own operations by name: its master view, its look passed to its application layer
// and title, the windows of a kind collected through nested windows, and a deactivate notice that
// gives up an open print panel.
TEST_F(StdVwTest, WindowOperationsReachTheirPartsByName) {
  StdVw* w = open(configFor(nullptr));
  for (const char* op : {"masterView", "masterView:", "looks3D:", "insideColor:", "addToCltn:layersOfKind:", "closeBox",
                         "closeBox:", "stretchBox", "stretchBox:", "printBox", "printBox:", "titleLayer",
                         "titleLayer:", "applicationLayer", "applicationLayer:"})
    EXPECT_TRUE(w->respondsTo(rt::intern(op))) << op;
  // A box set by name takes the old one's place in the title layer.
  for (const char* op : {"closeBox:", "stretchBox:", "printBox:"}) {
    SCOPED_TRACE(op);
    const std::string getter = std::string(op).substr(0, std::strlen(op) - 1);
    auto* old = static_cast<Layer*>(w->perform(rt::intern(getter)).obj());
    auto* box = rt::make<BorderLayer>();
    box->extent(pt_make(9, 9));
    w->perform(rt::intern(op), static_cast<rt::Object*>(box));
    EXPECT_EQ(w->perform(rt::intern(getter)).obj(), box);
    EXPECT_EQ(box->backLayer(), w->titleLayer());
    for (uint32_t i = 0; old && i < w->titleLayer()->frontLayerCount(); ++i)
      EXPECT_NE(w->titleLayer()->frontLayerAtIndex(i), old) << "the old box left the title layer";
  }
  w->perform(rt::sel<"masterView:">, static_cast<rt::Object*>(root));
  EXPECT_EQ(w->masterView(), root);

  auto* area = static_cast<BorderLayer*>(w->applicationLayer());
  ASSERT_TRUE(area->isKindOf(BorderLayer::staticClass()));
  for (int flag : {0, 1}) {
    w->perform(rt::sel<"looks3D:">, flag);
    EXPECT_EQ(w->looks3D(), flag);
    EXPECT_EQ(area->looks3D(), flag);
    EXPECT_EQ(w->titleLayer()->looks3D(), flag);
  }
  SolidColor* fill = SolidColor::withColorIndex(5);
  w->perform(rt::sel<"insideColor:">, static_cast<rt::Object*>(fill));
  EXPECT_EQ(w->insideColorIndex(), 5);
  EXPECT_EQ(area->insideColorIndex(), 5);
  fill->free();

  // A window nested in the application layer is found through it; a plain layer there is not.
  StdVw* inner = StdVw::createViewOf(StdVw::staticClass(), configFor(nullptr), nullptr);
  inner->attachTo(area);
  auto* list = rt::make<rt::OrdCltn>();
  w->perform(rt::sel<"addToCltn:layersOfKind:">, static_cast<rt::Object*>(list), StdVw::staticClass());
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ(list->at(0), w);
  EXPECT_EQ(list->at(1), inner);
  list->free();
  inner->removeFromBackLayer();
  inner->free();

  w->printView();
  ASSERT_NE(w->printPanel(), nullptr);
  w->config()->deactivate();
  EXPECT_EQ(w->printPanel(), nullptr) << "deactivate gives up the print panel";

  // A title bar or an application layer set by name takes the old one's place in the window, the
  // boxes moving to the new title bar; a title bar removed takes its boxes with it.
  auto inWindow = [w](Layer* l) {
    for (uint32_t i = 0; i < w->frontLayerCount(); ++i)
      if (w->frontLayerAtIndex(i) == l) return true;
    return false;
  };
  StringLayer* oldTitle = w->titleLayer();
  auto* title = StringLayer::strFont(StringLayer::staticClass(), "Renamed", nullptr);
  w->perform(rt::sel<"titleLayer:">, static_cast<rt::Object*>(title));
  EXPECT_EQ(w->titleLayer(), title);
  EXPECT_TRUE(inWindow(title));
  EXPECT_FALSE(inWindow(oldTitle));
  EXPECT_EQ(w->closeBox()->backLayer(), title);
  EXPECT_EQ(w->printBox()->backLayer(), title);
  EXPECT_EQ(title->outsideTop(), w->top());
  EXPECT_EQ(title->outsideWidth(), w->width()) << "laid out again";
  auto* body = rt::make<BorderLayer>();
  Layer* oldBody = w->applicationLayer();
  w->perform(rt::sel<"applicationLayer:">, static_cast<rt::Object*>(body));
  EXPECT_EQ(w->applicationLayer(), body);
  EXPECT_TRUE(inWindow(body));
  EXPECT_FALSE(inWindow(oldBody));
  EXPECT_EQ(body->outsideTop(), title->outsideTop() + title->outsideHeight() + (w->looks3D() ? 2 : 0));
  // Under a hidden title bar the new title layer is kept, not shown.
  w->toggleTitleBar();
  auto* hiddenTitle = StringLayer::strFont(StringLayer::staticClass(), "Hidden", nullptr);
  w->perform(rt::sel<"titleLayer:">, static_cast<rt::Object*>(hiddenTitle));
  EXPECT_EQ(w->titleLayer(), hiddenTitle);
  EXPECT_FALSE(inWindow(hiddenTitle));
  EXPECT_FALSE(inWindow(title));
  EXPECT_EQ(w->closeBox()->backLayer(), hiddenTitle);
  w->toggleTitleBar();
  EXPECT_TRUE(inWindow(hiddenTitle));
  title = hiddenTitle;
  w->perform(rt::sel<"titleLayer:">, nullptr);
  EXPECT_EQ(w->titleLayer(), nullptr);
  EXPECT_FALSE(inWindow(title));
  EXPECT_EQ(w->closeBox(), nullptr);
  EXPECT_EQ(w->stretchBox(), nullptr);
  EXPECT_EQ(w->printBox(), nullptr);
  EXPECT_EQ(body->outsideTop(), w->top()) << "the application layer takes the whole window";
}

}  // namespace std_vw_test
