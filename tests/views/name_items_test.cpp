// The counting name cells' modes on a headless screen: kept with the cell and brought back by
// revert and copies, chosen from the item's Mode menu, and the prompt that asks for the text; the
// item classes each name cell is shown by; the window-name cell following the window it names
// among the application's, and its item's checked title entry and window picking by clicks.
#include <gtest/gtest.h>

#include <string>

#include "runtime/archive/ascii_filer.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/menu.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/modal_script.h"
#include "views/name_items.h"
#include "views/params/fname_pc.h"
#include "views/std_vw_cfg.h"
#include "runtime/class_def.h"
#include "toolkit/layers/border_layer.h"
#include "views/plot_fixture.h"

TEST(NameModes, KeptBySavingRevertAndCopies) {
  auto* serial = static_cast<SerNumPC*>(new_text_cell(SerNumPC::staticClass(), "P_PART_SER_NUM", "Part Ser Num:", 39, 39, "SN1"));
  auto* file = static_cast<FName1PC*>(new_text_cell(FName1PC::staticClass(), "P_AUTO_SAVE_DATA_FILE", "Auto Save Data File:", 20, 20, "a000.dat"));
  EXPECT_EQ(serial->mode(), 0);
  serial->mode(1);
  file->mode(2);
  rt::archive_text(serial);  // saved: the revert mode is the mode
  rt::archive_text(file);
  serial->mode(2);
  file->mode(0);
  serial->revert();
  file->revert();
  EXPECT_EQ(serial->mode(), 1);
  EXPECT_EQ(file->mode(), 2);
  // A copy takes the other cell's mode as both; an invalid source changes nothing.
  auto* copy = static_cast<SerNumPC*>(new_text_cell(SerNumPC::staticClass(), "P_PART_SER_NUM", "Part Ser Num:", 39, 39, nullptr));
  auto* blank = static_cast<SerNumPC*>(new_text_cell(SerNumPC::staticClass(), "P_X", "X:", 39, 39, nullptr));
  blank->mode(2);
  copy->copyContentsFrom(blank);
  EXPECT_EQ(copy->mode(), 0);
  copy->copyContentsFrom(serial);
  copy->mode(0);
  copy->revert();
  EXPECT_EQ(copy->mode(), 1);
  // The measurement commands' questions.
  EXPECT_EQ(serial->perform(rt::sel<"counterKind">).integer(), 1);
  EXPECT_EQ(file->perform(rt::sel<"counterKind">).integer(), 2);
  EXPECT_EQ(file->perform(rt::sel<"counterMode">).integer(), 2);
  for (StrPC* c : {static_cast<StrPC*>(serial), static_cast<StrPC*>(file), static_cast<StrPC*>(copy), static_cast<StrPC*>(blank)})
    c->free();
}

TEST(NameModes, EachNameCellHasItsItem) {
  struct Case {
    const rt::Class* cell;
    const char* config;
    const char* view;
  } cases[] = {{FNamePC::staticClass(), "FNameVwCfg", "FNameVw"},
               {DirNamePC::staticClass(), "FNameVwCfg", "FNameVw"},
               {FName1PC::staticClass(), "FName1VwCfg", "FName1Vw"},
               {SerNumPC::staticClass(), "SerNumVwCfg", "SerNumVw"},
               {WinNamePC::staticClass(), "WinNameVwCfg", "WinNameVw"}};
  for (const Case& c : cases) {
    StrPC* cell = new_text_cell(c.cell, "P_NAME", "Name:", 20, 20, "x");
    Config* cfg = Config::createInterfaceFor(cell->configClass(), cell, nullptr);
    ASSERT_NE(cfg, nullptr) << c.cell->name();
    EXPECT_STREQ(cfg->name(), c.config) << c.cell->name();
    EXPECT_STREQ(cfg->viewClass()->name(), c.view) << c.cell->name();
    cfg->free();
    cell->free();
  }
}

class NameItems : public layertest::ModalScriptFixture {
 protected:
  void SetUp() override {
    ModalScriptFixture::SetUp();
    colors = ColorMap::createFor(display);
    colors->putColorMap();
  }
  void TearDown() override {
    plottest::endDrawing(colors, [this] { ModalScriptFixture::TearDown(); });
  }
  void type(const std::string& text) {
    for (char c : text) key(c);
    key(win::VK_RETURN);
  }
  ColorMap* colors = nullptr;
};

TEST_F(NameItems, TheModeMenuChoosesTheCellsMode) {
  auto* serial = static_cast<SerNumPC*>(new_text_cell(SerNumPC::staticClass(), "P_PART_SER_NUM", "Part Ser Num:", 39, 10, "SN1"));
  Config* cfg = Config::createInterfaceFor(serial->configClass(), serial, nullptr);
  auto* v = static_cast<ModeItemVw*>(cfg->viewClass()->perform(rt::sel<"createViewOf:masterView:">, cfg, root).obj());
  serial->mode(1);
  rt::OrdCltn* modes = v->modeMenuCltn();
  ASSERT_EQ(modes->size(), 3u);
  EXPECT_STREQ(static_cast<Menu*>(modes->at(0))->str(), " Normal        ");
  EXPECT_STREQ(static_cast<Menu*>(modes->at(1))->str(), "*Auto-Increment");
  EXPECT_STREQ(static_cast<Menu*>(modes->at(2))->str(), " Prompt        ");
  v->selectMode(modes->at(2));
  EXPECT_EQ(serial->mode(), 2);
  modes->freeContents()->free();
  // The item menu: the width entry of the serial number has no dots.
  Menu1* menu = v->menu();
  std::string texts;
  for (uint32_t i = 0; i < menu->children()->size(); ++i) texts += std::string(static_cast<Menu*>(menu->children()->at(int(i)))->str()) + "|";
  EXPECT_EQ(texts, "Move|Name|Mode|Width|Layout|Font|Border ...|Delete ...|");
  menu->free();
  v->free();
  cfg->free();
  serial->free();
}

TEST_F(NameItems, ThePromptAsksForTheText) {
  auto* serial = static_cast<SerNumPC*>(new_text_cell(SerNumPC::staticClass(), "P_PART_SER_NUM", "Part Ser Num:", 39, 39, nullptr));
  type("AB7");  // the letter keys, without shift
  serial->fromUser();
  EXPECT_STREQ(serial->string(), "ab7");
  // A valid cell's text is in the field to start with.
  key(win::VK_RETURN);
  serial->fromUser();
  EXPECT_STREQ(serial->string(), "ab7");
  serial->free();
}

// ---- the window name

namespace name_items_test {
namespace {

// The desktop as the window-name cell asks it: the open window of one application.
class OneAppDesk : public BorderLayer {
  TS_OBJECT(OneAppDesk)
 public:
  rt::Object* appViewForModel(rt::Object* model) const { return model == app ? appView : nullptr; }
  rt::Object* app = nullptr;
  rt::Object* appView = nullptr;
};

// A window (or the application's own) as far as it is asked: its configuration.
class ConfiguredLayer : public BorderLayer {
  TS_OBJECT(ConfiguredLayer)
 public:
  rt::Object* config() const { return cfg; }
  Config* cfg = nullptr;
};

TS_CLASS(OneAppDesk, BorderLayer, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("appViewForModel:", appViewForModel));
TS_CLASS(ConfiguredLayer, BorderLayer, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("config", config));

// An application's configuration with its windows, a desktop that has its window open over the
// whole screen, and a window-name cell shown by an item of the application.
class WindowNames : public NameItems {
 protected:
  void SetUp() override {
    NameItems::SetUp();
    appCfg->client(model);
    appCfg->initInterface();
    appCfg->titleSTR("Application");
    for (const char* t : {"Results", "results", "Surface/Wavefront Map"}) {
      auto* w = static_cast<StdVwCfg*>(rt::make<StdVwCfg>()->initInterface());
      w->titleSTR(t);
      appCfg->addFrontConfig(w);
      windows.push_back(w);
    }
    desk->app = model;
    desk->appView = appView;
    appView->cfg = appCfg;
    for (BorderLayer* l : {static_cast<BorderLayer*>(desk), static_cast<BorderLayer*>(appView)}) {
      l->borderWidth(0);
      l->originExtent(0, pt_make(400, 300));
    }
    root->addFrontLayer(desk);
    desk->addFrontLayer(appView);
    cell = static_cast<WinNamePC*>(new_text_cell(WinNamePC::staticClass(), "P_MOVIE_WINDOW", "Movie Window:", 80, 26,
                                                 "Surface/Wavefront Map"));
  }
  void TearDown() override {
    baseLayer = root;
    if (item) item->free();
    if (cfg) cfg->free();
    cell->free();
    appCfg->freeFrontConfigs();
    appCfg->free();
    appView->removeFromBackLayer();
    appView->free();
    desk->removeFromBackLayer();
    desk->free();
    model->free();
    NameItems::TearDown();
  }
  // The cell's item in the application's master configuration, as a window makes it.
  void shown() {
    cfg = Config::createInterfaceFor(cell->configClass(), cell, appCfg);
    item = static_cast<WinNameVw*>(cfg->viewClass()->perform(rt::sel<"createViewOf:masterView:">, cfg, appView).obj());
  }
  // Archivable, as saving the cell writes the windows it names and their clients.
  rt::Object* model = StrPC::newCapacity(StrPC::staticClass(), 8);
  StdVwCfg* appCfg = rt::make<StdVwCfg>();
  std::vector<StdVwCfg*> windows;
  OneAppDesk* desk = rt::make<OneAppDesk>();
  ConfiguredLayer* appView = rt::make<ConfiguredLayer>();
  WinNamePC* cell = nullptr;
  Config* cfg = nullptr;
  WinNameVw* item = nullptr;
};

TEST_F(WindowNames, TitlesFindOneWindowAndTheCellFollowsIt) {
  // Shown by no item, the cell keeps its first title and names no window.
  EXPECT_EQ(cell->maxLen(), 80);
  EXPECT_STREQ(cell->string(), "Surface/Wavefront Map");
  EXPECT_EQ(cell->windowCfg(), nullptr);
  // So does a copy of it (as a loaded application file's cell is copied into the live one).
  auto* loaded = static_cast<WinNamePC*>(new_text_cell(WinNamePC::staticClass(), "P_W", "W:", 80, 26, nullptr));
  loaded->copyContentsFrom(cell);
  EXPECT_STREQ(loaded->string(), "Surface/Wavefront Map");
  loaded->free();
  shown();
  auto said = [&](const char* title) {
    rt::CharString* m = cell->validateTitle(title);
    const std::string text = m ? m->str() : "(none)";
    if (m) m->free();
    return text;
  };
  // No application window open for the item's application.
  EXPECT_EQ(said("Results"), " Cannot get app view for the app. ");
  EXPECT_EQ(cell->getCfgForTitle("Results"), nullptr);
  baseLayer = desk;
  // Titles compared case-blind, blanks, colons and slashes aside; two windows of one title name none.
  const struct {
    const char* title;
    Config* found;
    const char* message;
  } cases[] = {{"surface wavefront:map", windows[2], "(none)"},
               {"RESULTS", nullptr, " There are multiple windows with title \"RESULTS\". "},
               {"Plots", nullptr, " Cannot find window with title \"Plots\". "},
               {"Application", appCfg, "(none)"}};
  for (const auto& c : cases) {
    EXPECT_EQ(cell->getCfgForTitle(c.title), c.found) << c.title;
    EXPECT_EQ(said(c.title), c.message) << c.title;
  }
  // A title names the window, and the value is the window's own title.
  cell->string("SURFACE/WAVEFRONT MAP");
  EXPECT_EQ(cell->windowCfg(), windows[2]);
  EXPECT_STREQ(cell->string(), "Surface/Wavefront Map");
  // Retitling the window renames the value; the window stays named.
  windows[2]->titleSTR("Height Map");
  EXPECT_STREQ(cell->string(), "Height Map");
  EXPECT_EQ(cell->windowCfg(), windows[2]);
  // Saving keeps the named window for revert.
  rt::archive_text(cell);
  EXPECT_EQ(cell->revertWindowCfg(), windows[2]);
  cell->string("Results");
  EXPECT_EQ(cell->windowCfg(), nullptr) << "two windows have that title";
  EXPECT_STREQ(cell->string(), "");
  cell->windowCfg(windows[0]);
  EXPECT_STREQ(cell->string(), "Results");
  cell->windowCfg(cfg);  // not a window: ignored
  EXPECT_EQ(cell->windowCfg(), windows[0]);
  cell->revert();
  EXPECT_EQ(cell->windowCfg(), windows[2]);
  EXPECT_STREQ(cell->string(), "Height Map");
  // A copy names the other cell's window, for revert too.
  auto* other = static_cast<WinNamePC*>(new_text_cell(WinNamePC::staticClass(), "P_W", "W:", 80, 26, nullptr));
  other->copyContentsFrom(cell);
  EXPECT_EQ(other->windowCfg(), windows[2]);
  EXPECT_EQ(other->revertWindowCfg(), windows[2]);
  auto* twin = static_cast<WinNamePC*>(cell->copy());
  // Releasing the window leaves no cell naming it.
  windows[2]->removeFromBackConfig();
  windows[2]->free();
  for (WinNamePC* c : {cell, other, twin}) {
    EXPECT_EQ(c->windowCfg(), nullptr);
    EXPECT_EQ(c->revertWindowCfg(), nullptr);
    EXPECT_EQ(c->windowView(), nullptr);
  }
  EXPECT_STREQ(cell->string(), "Height Map") << "the title text stays";
  windows.pop_back();
  other->free();
  twin->free();
}

TEST_F(WindowNames, TheItemChecksTheTitleEnteredAndPicksWindowsByClicks) {
  shown();
  baseLayer = desk;
  // The application's two windows on its window, an item in the first one.
  ConfiguredLayer* shownWindows[2] = {rt::make<ConfiguredLayer>(), rt::make<ConfiguredLayer>()};
  for (int i = 0; i < 2; ++i) {
    shownWindows[i]->cfg = windows[size_t(i)];
    shownWindows[i]->borderWidth(2);
    shownWindows[i]->originExtent(pt_make(20 + 180 * i, 20), pt_make(150, 100));
    appView->addFrontLayer(shownWindows[i]);
  }
  ConfiguredLayer* itemInFirst = rt::make<ConfiguredLayer>();
  itemInFirst->cfg = cfg;
  itemInFirst->originExtent(pt_make(30, 40), pt_make(40, 20));
  shownWindows[0]->addFrontLayer(itemInFirst);

  // The item menu.
  Menu1* menu = item->menu();
  std::string texts;
  for (uint32_t i = 0; i < menu->children()->size(); ++i) texts += std::string(static_cast<Menu*>(menu->children()->at(int(i)))->str()) + "|";
  EXPECT_EQ(texts, "Move|Name|Select Window|Width ...|Layout|Font|Border ...|Delete ...|");
  menu->free();

  // Two windows titled alike: the message box (dismissed by a key), the value unchanged.
  cell->windowCfg(windows[2]);
  for (int i = 0; i < 30; ++i) key(win::VK_BACK);
  type("RESULTS");  // the letter keys, without shift
  key(win::VK_RETURN);
  item->stringFromUser();
  EXPECT_EQ(cell->windowCfg(), windows[2]);
  for (int i = 0; i < 30; ++i) key(win::VK_BACK);
  type("SURFACE WAVEFRONT MAP");
  item->stringFromUser();
  EXPECT_EQ(cell->windowCfg(), windows[2]);
  EXPECT_STREQ(cell->string(), "Surface/Wavefront Map");

  // Picking: a click on an item of a window, on a window's frame, outside every window; a right
  // click ends it.
  // (A step that only looks must bring input too, or the wait would block.)
  std::vector<Config*> named;
  click(pt_make(45, 50));
  for (PT next : {pt_make(201, 21), pt_make(380, 280)})
    then([&, next] {
      named.push_back(cell->windowCfg());
      clickNow(next);
    });
  then([&] {
    named.push_back(cell->windowCfg());
    screen.mouseMove(100, 200);
    screen.click(present::kButtonRight);
  });
  item->selectWindow();
  EXPECT_EQ(named, (std::vector<Config*>{windows[0], windows[1], nullptr}));
  EXPECT_EQ(cell->windowCfg(), nullptr);

  itemInFirst->removeFromBackLayer();
  itemInFirst->free();
  for (ConfiguredLayer* w : shownWindows) {
    w->removeFromBackLayer();
    w->free();
  }
}

}  // namespace
}  // namespace name_items_test
