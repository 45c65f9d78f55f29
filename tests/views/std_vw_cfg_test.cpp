// The window configuration: its record in application files, written out from the field table
// by hand and read back field for field; the values a new one takes; the icon font rule; the
// activation of an iconized tree; items made for cells chosen from cell menus (custom groups
// included); label paths.
#include "views/std_vw_cfg.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <utility>
#include <vector>

#include "model/cells/cell_text.h"
#include "model/cells/param_cell.h"
#include "results/numeric/result_groups.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "support/heard_aspects.h"
#include "support/rt_errors.h"
#include "toolkit/controls/menu.h"
#include "views/item_configs.h"
#include "views/menu_entries.h"
#include "views/item_vw_cfg.h"
#include "views/number/num_vw_cfg.h"
#include "support/capture_printf.h"
#include "toolkit/platform/gp_event.h"
#include "views/params/mnu_pc.h"
#include "views/params/mouse_pc.h"
#include "views/params/num_pc.h"

namespace std_vw_cfg_test {
namespace {

// An item configuration made for the test cells.
class TestItemCfg : public ItemVwCfg {
  TS_OBJECT(TestItemCfg)
};

// A parameter cell shown by TestItemCfg.
class TestCell : public ParamCell {
  TS_OBJECT(TestCell)
 public:
  const rt::Class* configClass() override { return TestItemCfg::staticClass(); }
};

// A custom group whose dialog answers a prepared cell (nil: cancelled).
class TestCustomGroup : public MnuPC {
  TS_OBJECT(TestCustomGroup)
 public:
  rt::Object* userNewCustomPC() {
    ++asked;
    if (!answer) return nullptr;
    addChild(answer);
    return answer;
  }
  ParamCell* answer = nullptr;
  int asked = 0;
};

// A window configuration that answers a list of controls, and records the notifications its
// views would hear.
class ControlsCfg : public StdVwCfg {
  TS_OBJECT(ControlsCfg)
 public:
  rt::OrdCltn* parameters() { return controls; }
  rt::OrdCltn* controls = nullptr;
};

// A window configuration with all four lists of cells of its own.
class FourListsCfg : public StdVwCfg {
  TS_OBJECT(FourListsCfg)
 public:
  rt::OrdCltn* actuators() { return lists[0]; }
  rt::OrdCltn* parameters() { return lists[1]; }
  rt::OrdCltn* attributes() { return lists[2]; }
  rt::OrdCltn* children() { return lists[3]; }
  rt::OrdCltn* lists[4] = {};
};

// A custom results group that records which kind of new cell it is asked for (and is cancelled).
class TestCustomResults : public MnuDC {
  TS_OBJECT(TestCustomResults)
 public:
  rt::Object* askedResult() { return asked.push_back("result"), nullptr; }
  rt::Object* askedPlot() { return asked.push_back("plot"), nullptr; }
  std::vector<std::string> asked;
};

TS_CLASS(TestItemCfg, ItemVwCfg, TS_ITEM_VW_CFG_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(TestCustomResults, MnuDC, TS_DATACELL_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("userNewCustomResultDC", askedResult), TS_OP("userNewCustomPlotDC", askedPlot));
TS_CLASS(FourListsCfg, StdVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("actuators", actuators),
         TS_OP("parameters", parameters), TS_OP("attributes", attributes), TS_OP("children", children));
TS_CLASS(TestCell, ParamCell, TS_PARAMCELL_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(TestCustomGroup, MnuPC, TS_PARAMCELL_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("userNewCustomPC", userNewCustomPC));
TS_CLASS(ControlsCfg, StdVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("parameters", parameters));

// The record with every field set apart, spelled out from the field table: Config's nine fields,
// title, icon label, icon font, icon bitmap, last origin and extent, close position, iconized,
// title bar hidden, grid auto align and display, grid margin and spacing, then the sixteen
// reserved fields (four objects, four signed, four unsigned, four doubles), all nil or zero.
constexpr const char* kRecord =
    "#AsciiFiler i3 \n"
    "0 #StdVwCfg @0 @0 @0 @0 @0 l1310750 l19661080 i0 i1 *7\"Heights *5\"Icon! *10\"Arial(-12) "
    "*7\"dog.bmp l65538 l196612 l327686 i1 i1 i0 i1 l655370 l2097160 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 "
    "l0 d0 d0 d0 d0 \n";

rt::Object* read_record(const std::string& text) {
  rt::AsciiFiler reader;
  reader.quiet(true);
  return reader.readBytes(text);
}

ParamCell* cell(const rt::Class* cls, const char* ident, const char* label) {
  auto* c = static_cast<ParamCell*>(cls->create());
  c->identSTR(ident)->labelSTR(label);
  return c;
}

Menu1* entry_for(rt::Object* data) {
  auto* m = static_cast<Menu1*>(Menu::str(Menu1::staticClass(), "entry"));
  m->dataObject(data);
  return m;
}

TEST(StdVwCfg, ReadsAndWritesItsRecordFieldForField) {
  rt::Object* o = read_record(kRecord);
  ASSERT_NE(o, nullptr);
  ASSERT_TRUE(o->is<StdVwCfg>());
  auto* c = static_cast<StdVwCfg*>(o);
  EXPECT_EQ(c->origin(), (20u << 16) | 30u);
  EXPECT_EQ(c->extent(), (300u << 16) | 280u);
  EXPECT_STREQ(c->titleSTR(), "Heights");
  EXPECT_STREQ(c->iconLabelSTR(), "Icon!");
  EXPECT_STREQ(c->iconFontNameSTR(), "Arial(-12)");
  EXPECT_STREQ(c->iconBitmapSTR(), "dog.bmp");
  EXPECT_EQ(c->lastOrigin(), 0x00010002u);
  EXPECT_EQ(c->lastExtent(), 0x00030004u);
  EXPECT_EQ(c->closePosition(), 0x00050006u);
  EXPECT_EQ(c->iconized(), 1);
  EXPECT_EQ(c->titleBarHidden(), 1);
  EXPECT_EQ(c->gridAutoAlign(), 0);
  EXPECT_EQ(c->gridDisplay(), 1);
  EXPECT_EQ(c->gridMargin(), 0x000A000Au);
  EXPECT_EQ(c->gridSpacing(), 0x00200008u);
  // Saved as its icon, it comes back as its icon.
  EXPECT_EQ(c->viewClass(), rt::class_named("StdIconVw"));
  rt::AsciiFiler writer;
  EXPECT_EQ(writer.archiveText(c), kRecord);
  c->free();
}

// The command and script buttons' records: Config's nine fields, label, font name, layout and
// border width, then the command line or script file name and the bitmap name (nil or a text).
TEST(StdVwCfg, ButtonItemRecordsKeepTheirCommandScriptAndBitmap) {
  const struct {
    const char* record;
    const char* label;
    const char* font;
    int32_t layout, border;
    const char* run;  // the command line or script file
    const char* bitmap;
  } rows[] = {
      {"#AsciiFiler i3 \n0 #ExecVwCfg @0 @0 @0 @0 @0 l1310750 l2097160 i0 i1 *4\"Make *9\"cr.12x20b i3 i-1 "
       "*13\"make -C /tmp  *8\"make.bmp \n",
       "Make", "cr.12x20b", 3, -1, "make -C /tmp ", "make.bmp"},
      {"#AsciiFiler i3 \n0 #ScriptVwCfg @0 @0 @0 @0 @0 l0 l0 i0 i0 *11\"TessaScript *16\"Courier New(-16) i0 i2 "
       "*12\"MyScript.scr *0 \n",
       "TessaScript", "Courier New(-16)", 0, 2, "MyScript.scr", ""},
  };
  for (const auto& r : rows) {
    rt::Object* o = read_record(r.record);
    ASSERT_NE(o, nullptr) << r.record;
    auto* c = static_cast<ItemVwCfg*>(o);
    EXPECT_STREQ(c->labelSTR(), r.label);
    EXPECT_STREQ(c->fontNameSTR(), r.font);
    EXPECT_EQ(c->layout(), r.layout);
    EXPECT_EQ(c->borderWidth(), r.border);
    EXPECT_EQ(c->readOnly(), 0);
    if (o->is<ExecVwCfg>()) {
      EXPECT_STREQ(static_cast<ExecVwCfg*>(o)->sysCmdSTR(), r.run);
      EXPECT_STREQ(static_cast<ExecVwCfg*>(o)->bitmapSTR(), r.bitmap);
    } else {
      ASSERT_TRUE(o->is<ScriptVwCfg>());
      EXPECT_STREQ(static_cast<ScriptVwCfg*>(o)->scriptFilenameSTR(), r.run);
      EXPECT_STREQ(static_cast<ScriptVwCfg*>(o)->bitmapSTR(), r.bitmap);
    }
    rt::AsciiFiler writer;
    EXPECT_EQ(writer.archiveText(o), r.record);
    o->free();
  }
}

// Two font names of old files are read as their present names; others, near ones included, stay.
TEST(StdVwCfg, LegacyItemFontNamesAreRenamedOnLoading) {
  const struct {
    const char* font;
    const char* loaded;
  } rows[] = {{"cour.12x20b", "cr.12x20b"}, {"kilter28", "fg1-25"}, {"cr.12x20b", "cr.12x20b"},
              {"kilter2", "kilter2"},       {"cour.12x20", "cour.12x20"}, {"fg1-25", "fg1-25"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.font);
    const std::string record = std::string("#AsciiFiler i3 \n0 #ExecVwCfg @0 @0 @0 @0 @0 l0 l0 i0 i1 *4\"Make *") +
                               std::to_string(std::strlen(r.font)) + "\"" + r.font + " i3 i2 *4\"make *0 \n";
    rt::Object* o = read_record(record.c_str());
    ASSERT_NE(o, nullptr) << record;
    EXPECT_STREQ(static_cast<ItemVwCfg*>(o)->fontNameSTR(), r.loaded);
    o->free();
  }
}

TEST(StdVwCfg, NewConfigurationsTakeTheClientsLabelAndTheDefaults) {
  TestCell* labelled = static_cast<TestCell*>(cell(TestCell::staticClass(), "D_PV", "PV"));
  auto* bare = rt::make<rt::Object>();
  const struct {
    rt::Object* client;
    const char* title;
    const char* icon;
  } rows[] = {{labelled, "PV", "PV"}, {bare, "StdVw", "StdIconVw"}, {nullptr, "StdVw", "StdIconVw"}};
  for (const auto& r : rows) {
    auto* c = static_cast<StdVwCfg*>(Config::createInterfaceFor(StdVwCfg::staticClass(), r.client, nullptr));
    EXPECT_STREQ(c->titleSTR(), r.title);
    EXPECT_STREQ(c->iconLabelSTR(), r.icon);
    // The rest as the field table gives it: no icon font, an empty bitmap name, the reserved
    // fields zero.
    c->client(nullptr);
    rt::AsciiFiler writer;
    std::string text = writer.archiveText(c);
    text = text.substr(0, text.find('\n', text.find("#StdVwCfg")));
    const std::string tail = " *0 *0\" l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 "
                             "i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 ";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    if (r.client) r.client->removeDependent(c);
    EXPECT_EQ(c->viewClass(), rt::class_named("StdVw"));
    c->free();
  }
  labelled->free();
  bare->free();
}

// The text setters tell the dependents under their own names; an iconized window is built as its
// icon view.
TEST(StdVwCfg, TextSettersNotifyAndAnIconizedWindowShowsItsIcon) {
  auto* c = static_cast<StdVwCfg*>(Config::createInterfaceFor(StdVwCfg::staticClass(), nullptr, nullptr));
  HeardAspects heard;
  c->addDependent(&heard);
  c->titleSTR("Surface");
  c->iconLabelSTR("Surf");
  c->iconBitmapSTR("surf.bmp");
  EXPECT_EQ(heard.heard, (std::vector<std::string>{"titleSTR:", "iconLabelSTR:", "iconBitmapSTR:"}));
  EXPECT_STREQ(c->titleSTR(), "Surface");
  EXPECT_STREQ(c->iconLabelSTR(), "Surf");
  EXPECT_STREQ(c->iconBitmapSTR(), "surf.bmp");
  c->removeDependent(&heard);
  EXPECT_EQ(c->viewClass(), rt::class_named("StdVw"));
  c->iconized(1);
  EXPECT_EQ(c->viewClass(), rt::class_named("StdIconVw"));
  c->free();
}

// Only a button item, of that class exactly, whose cell is "B_CLOSE_WIN" counts as the window's
// close button.
TEST(StdVwCfg, TheCloseButtonIsAButtonItemOfTheCloseCell) {
  ParamCell* close = cell(TestCell::staticClass(), "B_CLOSE_WIN", "Close");
  ParamCell* other = cell(TestCell::staticClass(), "B_OTHER", "Other");
  const struct {
    const char* cls;
    ParamCell* client;
    int32_t exists;
  } rows[] = {{"ActVwCfg", close, 1}, {"ActVwCfg", other, 0}, {"ExecVwCfg", close, 0}, {"ActVwCfg", nullptr, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.cls);
    auto* w = rt::make<StdVwCfg>();
    EXPECT_EQ(w->closeWindowButtonExists(), 0);
    const rt::Class* cls = rt::class_named(r.cls);
    ASSERT_NE(cls, nullptr);
    auto* item = static_cast<Config*>(cls->create());
    if (r.client) item->client(r.client);
    w->newConfig(item);
    EXPECT_EQ(w->closeWindowButtonExists(), r.exists);
    if (r.client) r.client->removeDependent(item);
    w->free();
  }
  close->free();
  other->free();
}

TEST(StdVwCfg, KeepsNoIconFontNameForTheDefault) {
  const char* kDefault = "Courier New(-16)";
  const struct {
    const char* before;  // nullptr: none stored
    const char* set;
    const char* answer;
    bool stored;
    bool notified;
  } rows[] = {
      {nullptr, kDefault, kDefault, false, false},   // nothing stored, nothing to drop
      {nullptr, nullptr, kDefault, false, false},
      {nullptr, "Arial(-12)", "Arial(-12)", true, true},
      {"Arial(-12)", "Arial(-12)", "Arial(-12)", true, false},
      {"Arial(-12)", kDefault, kDefault, false, true},  // the default drops a stored name
      {nullptr, "", kDefault, false, true},             // an empty name is dropped when read
  };
  for (const auto& r : rows) {
    auto* c = rt::make<StdVwCfg>();
    if (r.before) c->iconFontNameSTR(r.before);
    HeardAspects heard;
    c->addDependent(&heard);
    c->iconFontNameSTR(r.set);
    EXPECT_EQ(!heard.heard.empty(), r.notified) << (r.set ? r.set : "nil");
    c->removeDependent(&heard);
    EXPECT_STREQ(c->iconFontNameSTR(), r.answer);
    rt::AsciiFiler writer;
    const std::string text = writer.archiveText(c);
    EXPECT_EQ(text.find("*16\"Courier New(-16)"), std::string::npos);
    EXPECT_EQ(text.find(r.answer) != std::string::npos, r.stored) << text;
    c->free();
  }
}

TEST(StdVwCfg, AnIconizedWindowAndItsItemsStayInactive) {
  TestCell* cl = static_cast<TestCell*>(cell(TestCell::staticClass(), "P_X", "X"));
  auto* w = static_cast<StdVwCfg*>(Config::createInterfaceFor(StdVwCfg::staticClass(), cl, nullptr));
  Config* item = Config::createInterfaceFor(TestItemCfg::staticClass(), cl, w);
  w->newConfig(item);
  w->deactivateAll();
  w->iconized(1);
  HeardAspects heard;
  w->addDependent(&heard);
  w->activateAll();
  EXPECT_EQ(w->active(), 0);
  EXPECT_EQ(item->active(), 0);
  EXPECT_TRUE(heard.heard.empty());
  w->iconized(0);
  w->activateAll();
  EXPECT_EQ(w->active(), 1);
  EXPECT_EQ(item->active(), 1);
  EXPECT_EQ(heard.heard, std::vector<std::string>{"activate"});
  w->deactivate();
  EXPECT_EQ(heard.heard.back(), "deactivate");
  w->removeDependent(&heard);
  w->freeFrontConfigs();
  w->free();
  cl->free();
}

TEST(StdVwCfg, MakesItemsForCellsChosenFromCellMenus) {
  auto* group = static_cast<TestCustomGroup*>(cell(TestCustomGroup::staticClass(), "P_CUSTOM", "Custom"));
  ParamCell* createNew = cell(TestCell::staticClass(), "P_CREATE_NEW", "Create New");
  ParamCell* existing = cell(TestCell::staticClass(), "P_CUSTOM_CONTROL_2", "Two");
  group->addChild(existing);
  group->addChild(createNew);
  auto* w = rt::make<StdVwCfg>();
  HeardAspects heard;
  w->addDependent(&heard);
  auto fronts = [&] { return w->frontConfigs() ? w->frontConfigs()->size() : 0u; };

  // An ordinary cell of the custom group: an item for it, no new cell.
  Menu1* e = entry_for(existing);
  w->menuSelection(e);
  ASSERT_EQ(fronts(), 1u);
  EXPECT_EQ(static_cast<Config*>(w->frontConfigs()->at(0))->client(), existing);
  EXPECT_EQ(heard.heard, std::vector<std::string>{"newConfig:"});
  EXPECT_EQ(group->asked, 0);

  // "Create New" cancelled: nothing added, nothing told.
  heard.heard.clear();
  Menu1* c = entry_for(createNew);
  w->menuSelection(c);
  EXPECT_EQ(group->asked, 1);
  EXPECT_EQ(fronts(), 1u);
  EXPECT_TRUE(heard.heard.empty());

  // "Create New" answered: the menus are rebuilt and the new cell gets the item.
  group->answer = cell(TestCell::staticClass(), "P_CUSTOM_CONTROL_3", "Three");
  w->menuSelection(c);
  ASSERT_EQ(fronts(), 2u);
  EXPECT_EQ(static_cast<Config*>(w->frontConfigs()->at(1))->client(), group->answer);
  EXPECT_EQ(heard.heard, (std::vector<std::string>{"menuChanged", "newConfig:"}));

  // A cell that names no configuration class is a programming error, and adds nothing.
  {
    RtErrors errors;
    auto* plain = rt::make<ParamCell>();
    Menu1* p = entry_for(plain);
    w->menuSelection(p);
    EXPECT_EQ(errors.last(), "configClass == Nil");
    EXPECT_EQ(fronts(), 2u);
    p->free();
    plain->free();
  }
  // "Create New" of a custom results group: its menu key says whether a result (3) or a plot (2)
  // is asked for; any other key asks for nothing.
  for (auto [key, want] : {std::pair{3, "result"}, std::pair{2, "plot"}, std::pair{1, ""}}) {
    auto* results = rt::make<TestCustomResults>();
    results->identSTR("D_CUSTOM_RESULTS");
    results->menuKey(key);
    auto* createResult = rt::make<NumDC>();
    createResult->identSTR("D_CREATE_NEW");
    results->addChild(createResult);
    Menu1* r = entry_for(createResult);
    w->menuSelection(r);
    EXPECT_EQ(results->asked, want[0] ? std::vector<std::string>{want} : std::vector<std::string>{}) << key;
    EXPECT_EQ(fronts(), 2u) << "cancelled: no item";
    r->free();
    results->free();
  }
  w->removeDependent(&heard);
  for (Menu1* m : {e, c}) m->free();
  w->freeFrontConfigs();
  w->free();
  group->free();
}

// Closing a window disengages its items: an item lets go of a cell it can find again by path, but
// keeps a custom cell of its own, which lives in no tree; an ordinary cell is let go.
TEST(StdVwCfg, ItemsKeepTheirCustomCellsWhenDisengaged) {
  const struct {
    const rt::Class* cfg;
    const char* ident;
    bool kept;
  } rows[] = {{StrVwCfg::staticClass(), "P_CUSTOM_CONTROL_1", true},
              {BoolVwCfg::staticClass(), "P_CUSTOM_CONTROL_2", true},
              {NumVwCfg::staticClass(), "D_CUSTOM_RESULT_1", true},
              {StrVwCfg::staticClass(), "P_SPEED", false},
              {NumVwCfg::staticClass(), "D_PV", false}};
  for (const auto& r : rows) {
    auto* app = cell(TestCell::staticClass(), "APP", "App");
    ParamCell* c = cell(TestCell::staticClass(), r.ident, "Mine");
    app->addChild(c);
    auto* item = Config::createInterfaceFor(r.cfg, c, nullptr);
    ASSERT_STREQ(item->clientPathNameSTR(), (std::string("APP/") + r.ident).c_str());
    item->disengageClients();
    EXPECT_EQ(item->client(), r.kept ? c : nullptr) << r.ident;
    EXPECT_EQ(item->clientPathNameSTR() == nullptr, r.kept) << r.ident << ": found by path when let go";
    item->free();
    app->free();
  }
}

TEST(StdVwCfg, ResolvesLabelPathsThroughItsListsOrItsClient) {
  auto* app = static_cast<TestCell*>(cell(TestCell::staticClass(), "APP", "App"));
  auto* pv = static_cast<TestCell*>(cell(TestCell::staticClass(), "P_PV", "Speed"));
  app->addChild(pv);
  auto labels = [](std::vector<const char*> texts) {
    auto* l = rt::make<rt::OrdCltn>();
    for (const char* t : texts) l->add(rt::make<rt::CharString>(t));
    return l;
  };
  // A window without lists hands the whole path to its client, from index 0.
  auto* plain = static_cast<StdVwCfg*>(Config::createInterfaceFor(StdVwCfg::staticClass(), app, nullptr));
  // A window with controls looks among them from index 1.
  auto* controls = rt::make<ControlsCfg>();
  controls->controls = rt::make<rt::OrdCltn>();
  controls->controls->add(pv);
  const struct {
    StdVwCfg* window;
    std::vector<const char*> path;
    rt::Object* found;
  } rows[] = {
      {plain, {"App", "Speed"}, pv},
      {plain, {" results: ", "x"}, nullptr},  // no children list here: the client gets it whole
      {controls, {"controls", "Speed:"}, pv},
      {controls, {"Con trols", "speed"}, pv},
      {controls, {"Controls", "Nothing"}, nullptr},
      {controls, {"App", "Speed"}, nullptr},  // no client
  };
  for (const auto& r : rows) {
    rt::OrdCltn* l = labels(r.path);
    int32_t fail = -1;
    EXPECT_EQ(r.window->lookupCellViaLabelCltn(l, int32_t(r.path.size()) - 1, &fail), r.found) << r.path[0];
    l->freeContents();
    l->free();
  }
  controls->controls->free();
  controls->free();
  plain->free();
  app->free();

  // Each first label picks its own list: a cell of one list is not found under another's label.
  auto* four = rt::make<FourListsCfg>();
  const char* heads[] = {"Buttons", "Controls", "Attributes", "Results"};
  TestCell* cells[4];
  for (int i = 0; i < 4; ++i) {
    cells[i] = static_cast<TestCell*>(cell(TestCell::staticClass(), "P_X", (std::string("Cell ") + char('A' + i)).c_str()));
    four->lists[i] = rt::make<rt::OrdCltn>();
    four->lists[i]->add(cells[i]);
  }
  for (int list = 0; list < 4; ++list)
    for (int i = 0; i < 4; ++i) {
      rt::OrdCltn* l = labels({heads[list], cells[i]->labelSTR()});
      int32_t fail = -1;
      EXPECT_EQ(four->lookupCellViaLabelCltn(l, 1, &fail), list == i ? cells[i] : nullptr) << heads[list] << " " << i;
      l->freeContents();
      l->free();
    }
  for (int i = 0; i < 4; ++i) {
    four->lists[i]->free();
    cells[i]->free();
  }
  four->free();
}

TEST(MnuPC, GroupsAreSubmenusOfTheirMenuChildren) {
  auto* group = static_cast<MnuPC*>(cell(MnuPC::staticClass(), "P_MASKS", "Masks"));
  auto* inner = static_cast<MnuPC*>(cell(MnuPC::staticClass(), "P_INNER", "Inner"));
  auto* empty = static_cast<MnuPC*>(cell(MnuPC::staticClass(), "P_EMPTY", "Empty"));
  group->addChild(cell(TestCell::staticClass(), "P_A", "A"));
  group->addChild(cell(TestCell::staticClass(), "P_HIDDEN", "Hidden")->menuKey(0));
  group->addChild(inner);
  inner->addChild(cell(TestCell::staticClass(), "P_B", "B"));
  group->addChild(empty);
  auto* receiver = rt::make<rt::Object>();
  auto* m = static_cast<Menu1*>(group->menuWithSelectorReceiver(rt::sel<"menuSelection:">, receiver));
  EXPECT_EQ(menu_entries(m), "Masks ... [A, Inner ... [B], Empty]");
  EXPECT_EQ(m->dataObject(), group);
  EXPECT_EQ(m->selector(), rt::Sel(rt::sel<"menuSelection:">));
  EXPECT_EQ(m->receiver(), receiver);
  auto* a = static_cast<Menu1*>(m->children()->at(0));
  EXPECT_EQ(a->dataObject(), group->children()->at(0));
  EXPECT_EQ(a->receiver(), receiver);
  // An empty group: its bare label, carrying no action but still its group.
  auto* e = static_cast<Menu1*>(m->children()->at(2));
  EXPECT_FALSE(e->selector());
  EXPECT_EQ(e->receiver(), nullptr);
  EXPECT_EQ(e->dataObject(), empty);
  m->freeChildren();
  m->free();
  receiver->free();
  group->freeChildren();
  group->free();
}

TEST(MnuPC, NumbersCustomControlsAfterTheHighestAndReportsBadOnes) {
  const struct {
    std::vector<const char*> idents;
    const char* next;
  } rows[] = {
      {{"P_CREATE_NEW"}, "P_CUSTOM_CONTROL_1"},
      {{"P_CUSTOM_CONTROL_7", "P_CUSTOM_CONTROL_2", "P_CREATE_NEW"}, "P_CUSTOM_CONTROL_8"},  // gaps stay
      {{"P_CUSTOM_CONTROL_0", "P_CREATE_NEW"}, "P_CUSTOM_CONTROL_1"},                        // 0 is not counted
      {{}, "P_CUSTOM_CONTROL_1"},
  };
  for (const auto& r : rows) {
    auto* group = static_cast<MnuPC*>(cell(MnuPC::staticClass(), "P_CUSTOM", "Custom"));
    for (const char* id : r.idents) group->addChild(cell(TestCell::staticClass(), id, id));
    EXPECT_EQ(group->nextCustomControlIdent(), r.next);
    group->freeChildren();
    group->free();
  }
  // Custom controls are kept in their numbers' order before the other children. One without a
  // number is reported and, when the report returns (as the program's does), still added as
  // number 0; a second control of an ident already there is added before it.
  auto* group = static_cast<MnuPC*>(cell(MnuPC::staticClass(), "P_CUSTOM", "Custom"));
  group->addChild(cell(TestCell::staticClass(), "P_CREATE_NEW", "Create New"));
  for (const char* id : {"P_CUSTOM_CONTROL_3", "P_CUSTOM_CONTROL_1"})
    group->addChild(cell(TestCell::staticClass(), id, id));
  RtErrors errors;
  for (const char* id : {"P_CUSTOM_CONTROL_x", "P_CUSTOM_CONTROL_3"}) {
    ParamCell* added = cell(TestCell::staticClass(), id, id);
    group->addChild(added);
    EXPECT_EQ(added->parent(), group) << id;
  }
  EXPECT_EQ(errors.messages(),
            std::vector<std::string>{"Class : |MnuPC|\nMethod: |addChild:|\ninvalid custom control number"});
  std::vector<std::string> order;
  for (uint32_t i = 0; i < group->children()->size(); ++i)
    order.push_back(static_cast<ParamCell*>(group->children()->at(int(i)))->identSTR());
  EXPECT_EQ(order, (std::vector<std::string>{"P_CUSTOM_CONTROL_x", "P_CUSTOM_CONTROL_1", "P_CUSTOM_CONTROL_3",
                                             "P_CUSTOM_CONTROL_3", "P_CREATE_NEW"}));
  group->freeChildren();
  group->free();
}

TEST(MousePC, HandsItsSettingsToThePlatform) {
  MousePC* m = MousePC::newCell(nullptr);
  EXPECT_STREQ(m->identSTR(), "P_MOUSE");
  EXPECT_STREQ(m->labelSTR(), "Mouse");
  for (NumPC* c : {m->mouseThreshold(), m->mouseAcceleration()}) {
    EXPECT_EQ(c->defaultWidth(), 3) << c->identSTR();
    EXPECT_EQ(c->defaultPrec(), 0) << c->identSTR();
    EXPECT_EQ(c->internalUnits(), 0) << c->identSTR();
  }
  int threshold = 0, acceleration = 0;
  gp_getMouseParams(&threshold, &acceleration);
  EXPECT_EQ(threshold, 1);
  EXPECT_EQ(acceleration, 2);
  // The integer part goes on; a value out of range is ignored by the cell and passes nothing.
  const struct {
    bool thresholdCell;
    double value;
    int threshold, acceleration;
  } rows[] = {{true, 4.7, 4, 2},     {true, 150, 4, 2},      {true, 100, 100, 2},  {true, 101, 100, 2},
              {false, 49.9, 100, 49}, {false, 50, 100, 50},   {false, 51, 100, 50}, {false, 1, 100, 1},
              {false, 0.5, 100, 1},   {true, 0, 0, 1},        {true, -1, 0, 1},     {false, 49.9, 0, 49}};
  for (const auto& r : rows) {
    (r.thresholdCell ? m->mouseThreshold() : m->mouseAcceleration())->number(r.value);
    gp_getMouseParams(&threshold, &acceleration);
    EXPECT_EQ(threshold, r.threshold) << r.value;
    EXPECT_EQ(acceleration, r.acceleration) << r.value;
  }
  // A copy (what the application file keeps) has no children.
  auto* copy = static_cast<MousePC*>(m->copy());
  EXPECT_EQ(copy->children(), nullptr);
  EXPECT_EQ(copy->mouseThreshold(), nullptr);
  copy->free();
  // Released alone, the group releases its children (the leak checker sees the rest); a child
  // released first is forgotten.
  m->mouseThreshold()->free();
  EXPECT_EQ(m->mouseThreshold(), nullptr);
  m->mouseAcceleration()->number(3);
  gp_getMouseParams(&threshold, &acceleration);
  EXPECT_EQ(threshold, 0);
  EXPECT_EQ(acceleration, 3);
  m->free();
}

}  // namespace
}  // namespace std_vw_cfg_test
