// The ISO 10110-5 results window of a real application on a headless screen: the result
// selection cell and its row of latch buttons, the window made from the application window's
// data-set menu with its twelve items in their forced units and at their places, its size from
// the content, and a window left at (0, 0) laid out again after one of its items was deleted.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "app/app.h"
#include "app/application_file.h"
#include "app_build.h"
#include "model/cells/data_cell.h"
#include "results/numeric/num_dc.h"
#include "runtime/class.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/modal_script.h"
#include "views/iso_cntrl.h"
#include "views/iso_vw.h"
#include "views/number/num_vw.h"
#include "views/number/u_num_vw_cfg.h"
#include "views/params/iso_sel_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

// Counts the notices a cell sends.
class Listener : public rt::Object {
  TS_OBJECT(Listener)
 public:
  void updateBecause(rt::Object*, rt::Sel) override { ++heard; }
  int heard = 0;
};

// The twelve items in layout order with the units they must show: (system, unit code).
constexpr struct {
  const char* ident;
  int32_t system, units;
} kItems[] = {{"D_SAG", 3, 103},   {"D_RMS_T", 3, 103}, {"D_IRR", 3, 103},      {"D_RMS_I", 3, 103},
              {"D_RSI", 3, 103},   {"D_RMS_A", 3, 103}, {"P_RAD_N", 2, 19},     {"P_RAD_M", 2, 19},
              {"P_WAVE", 2, 22},   {"P_PART_DIAM", 2, 19}, {"P_ISO", 0, 0},     {"A_SURF", 0, 0}};

}  // namespace

TS_CLASS(Listener, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

TEST(IsoSelection, KeyValidityRevertCopyAndSaving) {
  IsoSelPC* c = IsoSelPC::newCell(nullptr);
  auto* heard = rt::make<Listener>();
  c->rt::Object::addDependent(heard);
  EXPECT_STREQ(c->labelSTR(), "Select Results");
  EXPECT_STREQ(c->identSTR(), "P_ISO");
  EXPECT_EQ(c->selectionKey(), 0);
  EXPECT_FALSE(c->dataValid());
  EXPECT_STREQ(c->configClass()->name(), "IsoCntrlCfg");

  // The first key makes the cell valid and is the revert point; the same key again says nothing.
  const struct {
    int32_t key;
    int heardAfter;
    int32_t revertAfter;
  } steps[] = {{0, 1, 0}, {0, 1, 0}, {5, 2, 0}, {21, 3, 0}, {21, 3, 0}};
  for (const auto& s : steps) {
    c->selectionKey(s.key);
    EXPECT_TRUE(c->dataValid());
    EXPECT_EQ(c->selectionKey(), s.key);
    EXPECT_EQ(heard->heard, s.heardAfter) << s.key;
    EXPECT_EQ(c->revertKey(), s.revertAfter) << s.key;
  }
  c->revert();
  EXPECT_EQ(c->selectionKey(), 0);
  c->selectionKey(9);
  c->dataInvalidWhenFiledIn(1);
  c->revert();
  EXPECT_EQ(c->selectionKey(), 9) << "a cell invalid when filed in keeps its key";
  c->dataInvalidWhenFiledIn(0);

  // A copy takes a valid cell's key as its own revert point; an invalid one changes nothing.
  IsoSelPC* other = IsoSelPC::newCell(nullptr);
  c->copyContentsFrom(other);
  EXPECT_EQ(c->selectionKey(), 9);
  other->selectionKey(42);
  c->copyContentsFrom(other);
  EXPECT_EQ(c->selectionKey(), 42);
  EXPECT_EQ(c->revertKey(), 42);
  EXPECT_EQ(c->perform(rt::sel<"number">).dbl(), 42.0) << "scripts read the bit set as its number";

  // Saved, the key is the revert point and both are stored; a loaded application copies them in.
  c->selectionKey(21);
  rt::AsciiFiler filer;
  const std::string text = filer.archiveText(c);
  EXPECT_EQ(c->revertKey(), 21);
  rt::AsciiFiler reader;
  auto* stored = static_cast<IsoSelPC*>(reader.readBytes(text));
  ASSERT_NE(stored, nullptr) << reader.loadError();
  EXPECT_EQ(stored->selectionKey(), 21);
  EXPECT_EQ(stored->revertKey(), 21);
  IsoSelPC* live = IsoSelPC::newCell(nullptr);
  live->copyContentsFrom(stored);
  EXPECT_EQ(live->selectionKey(), 21);
  EXPECT_EQ(live->revertKey(), 21);
  live->free();
  stored->free();
  c->rt::Object::removeDependent(heard);
  heard->free();
  other->free();
  c->free();
}

class IsoWindow : public layertest::ModalScriptFixture {
 protected:
  void SetUp() override {
    ModalScriptFixture::SetUp();
    app = build("OrvaneApp");
    ASSERT_NE(app, nullptr);
    iso = static_cast<DataCell*>(app->lookupCell("APP/D_ISO"));
    ASSERT_NE(iso, nullptr);
    appCfg = rt::make<AppVwCfg>();
    appCfg->client(app);
  }
  void TearDown() override {
    close();
    if (appCfg) {
      appCfg->freeFrontConfigs();
      appCfg->free();
    }
    if (app) app->free();
    gp_backgroundModeFlag = 0;
    ModalScriptFixture::TearDown();
  }
  // The window made as the user makes it: the ISO cell's entry of the data-set menu.
  IsoVwCfg* newWindow() {
    rt::OrdCltn* menu = appCfg->dataViewMenuCltn();
    rt::Object* entry = nullptr;
    for (uint32_t i = 0; menu && i < menu->size() && !entry; ++i)
      if (rt::Object* e = menu->at(int(i)); e->perform(rt::sel<"dataObject">).obj() == iso) entry = e;
    EXPECT_NE(entry, nullptr) << "the data-set menu offers the ISO cell";
    if (entry) appCfg->menuSelection(entry);
    if (menu) {
      menu->freeContents();
      menu->free();
    }
    rt::OrdCltn* fronts = appCfg->frontConfigs();
    rt::Object* made = fronts && fronts->size() ? fronts->at(int(fronts->size() - 1)) : nullptr;
    return made && made->isKindOf(IsoVwCfg::staticClass()) ? static_cast<IsoVwCfg*>(made) : nullptr;
  }
  IsoVw* open(IsoVwCfg* cfg) {
    window = static_cast<IsoVw*>(
        IsoVw::staticClass()->perform(rt::sel<"createViewOf:masterView:">, cfg, static_cast<Layer*>(root)).obj());
    window->attachTo(root);
    window->show();
    return window;
  }
  void close() {
    if (!window) return;
    window->erase();
    window->removeFromBackLayer();
    window->free();
    window = nullptr;
  }
  // The item views of the window by their cell's ident.
  std::map<std::string, ItemVw*> items() {
    std::map<std::string, ItemVw*> out;
    Layer* area = window->applicationLayer();
    for (uint32_t i = 0; i < area->frontLayerCount(); ++i) {
      auto* v = static_cast<ItemVw*>(area->frontLayerAtIndex(i));
      if (v->isKindOf(ItemVw::staticClass()) && v->client())
        out[v->client()->perform(rt::sel<"identSTR">).str()] = v;
    }
    return out;
  }

  App* app = nullptr;
  DataCell* iso = nullptr;
  AppVwCfg* appCfg = nullptr;
  IsoVw* window = nullptr;
};

TEST_F(IsoWindow, ANewWindowHasTheTwelveItemsInTheirUnitsAtTheirPlaces) {
  // The application shows English units: the ISO items keep fringes, millimetres and nanometres.
  for (rt::Object* pc : {app->masterLinearUnitSystemPC(), app->ownCell("P_HT_UNIT_SYS")})
    if (pc) static_cast<SelPC*>(pc)->selectionKey(1);
  IsoVwCfg* cfg = newWindow();
  ASSERT_NE(cfg, nullptr);
  EXPECT_STREQ(cfg->titleSTR(), "ISO 10110-5: 3/SAG(IRR/RSI) RMSx");
  EXPECT_STREQ(cfg->defaultIconLabelSTR(), "ISO Results");
  ASSERT_EQ(cfg->frontConfigs()->size(), 12u);
  for (const auto& it : kItems) {
    Config* item = cfg->lookupCfgFor(it.ident);
    ASSERT_NE(item, nullptr) << it.ident;
    EXPECT_EQ(item->origin(), Config::kUnset) << it.ident << ": placed by the layout";
    if (!it.system) continue;
    auto* u = static_cast<UNumVwCfg*>(item);
    ASSERT_TRUE(u->isKindOf(UNumVwCfg::staticClass())) << it.ident;
    EXPECT_EQ(u->useMasterUnitSystem(), 0) << it.ident;
    EXPECT_EQ(u->unitSystem(), it.system) << it.ident;
    EXPECT_EQ(u->unitsOfSystem(it.system), it.units) << it.ident;
  }
  EXPECT_TRUE(cfg->lookupCfgFor("P_ISO")->isKindOf(IsoCntrlCfg::staticClass()));

  IsoVw* w = open(cfg);
  auto v = items();
  ASSERT_EQ(v.size(), 12u);
  // The layout table: offsets from the application layer, 20 between neighbours.
  Layer* area = w->applicationLayer();
  const int ox = area->left(), oy = area->top();
  auto x = [&](const char* id) { return v[id]->outsideLeft() - ox; };
  auto y = [&](const char* id) { return v[id]->outsideTop() - oy; };
  auto right = [&](const char* id) { return v[id]->adjacentRight() - ox; };
  auto below = [&](const char* id) { return v[id]->adjacentBottom() - oy; };
  const struct {
    const char* id;
    int x, y;
  } places[] = {{"D_SAG", 20, 20},
                {"D_RMS_T", right("D_SAG") + 20, 20},
                {"D_IRR", 20, below("D_RMS_T") + 20},
                {"D_RMS_I", right("D_IRR") + 20, y("D_IRR")},
                {"D_RSI", 20, below("D_RMS_I") + 20},
                {"D_RMS_A", right("D_RSI") + 20, y("D_RSI")},
                {"P_RAD_N", 80, below("D_RMS_A") + 20},
                {"P_RAD_M", 80, below("P_RAD_N") + 20},
                {"P_WAVE", 80, below("P_RAD_M") + 20},
                {"P_PART_DIAM", 80, below("P_WAVE") + 20},
                {"P_ISO", 70, below("P_PART_DIAM") + 20},
                {"A_SURF", v["P_ISO"]->centerX() - ox - v["A_SURF"]->outsideWidth() / 2, below("P_ISO") + 20}};
  for (const auto& p : places) {
    EXPECT_EQ(x(p.id), p.x) << p.id;
    EXPECT_EQ(y(p.id), p.y) << p.id;
    EXPECT_EQ(cfg->lookupCfgFor(p.id)->origin(), uint32_t(v[p.id]->origin())) << p.id << ": the place is kept";
  }
  // Sized to the content: the total rms's right edge and the surface type's bottom, 20 beyond,
  // with the border (3 each side) around it and the title bar with its 3-D gap above.
  EXPECT_EQ(w->contentWidth(), v["D_RMS_T"]->outsideRight() - ox + 20);
  EXPECT_EQ(w->contentHeight(), v["A_SURF"]->outsideBottom() - oy + 20);
  EXPECT_EQ(w->outsideWidth(), w->contentWidth() + 6);
  EXPECT_EQ(w->outsideHeight(), w->contentHeight() + 6 + w->titleLayer()->outsideHeight() + 2);
  EXPECT_EQ(w->canResize(), 0);
  EXPECT_EQ(w->stretchBox(), nullptr) << "no stretch box to drag";
}

TEST_F(IsoWindow, ValuesShowInTheForcedUnits) {
  for (rt::Object* pc : {app->masterLinearUnitSystemPC(), app->ownCell("P_HT_UNIT_SYS")})
    if (pc) static_cast<SelPC*>(pc)->selectionKey(1);
  // Results in phase counts, 4096, 32768 or 131072 to a fringe by the phase resolution; lengths in
  // metres (1 m = 1000 mm = 1e9 nm).
  const double perFringe[] = {4096, 32768, 131072};
  ASSERT_GE(app->quorPhaseRes(), 0);
  ASSERT_LE(app->quorPhaseRes(), 2);
  const double cpf = perFringe[app->quorPhaseRes()];
  const struct {
    const char* ident;
    double stored;
    const char* shown;
  } values[] = {{"D_SAG", 0.5 * cpf, "   0.50"},      {"D_IRR", 0.31 * cpf, "   0.31"},
                {"D_RSI", 0.05 * cpf, "   0.05"},     {"D_RMS_T", 0.125 * cpf, "  0.125"},
                {"D_RMS_I", 1.1 * cpf, "  1.100"},    {"D_RMS_A", 0.02 * cpf, "  0.020"},
                {"P_RAD_N", 0.25, " 250.00"},         {"P_RAD_M", 0.2501, " 250.10"},
                {"P_WAVE", 632.8e-9, " 632.80"},      {"P_PART_DIAM", 0.0254, "   25.4"}};
  for (const auto& val : values) {
    rt::Object* cell = iso->lookupCell((std::string("D_ISO/") + val.ident).c_str());
    ASSERT_NE(cell, nullptr) << val.ident;
    if (cell->isKindOf(NumDC::staticClass()))
      static_cast<NumDC*>(cell)->number(val.stored);
    else
      static_cast<NumPC*>(cell)->number(val.stored);
  }
  open(newWindow());
  auto v = items();
  for (const auto& val : values) {
    auto* n = static_cast<NumVw*>(v[val.ident]);
    ASSERT_TRUE(n && n->isKindOf(NumVw::staticClass())) << val.ident;
    EXPECT_EQ(n->numberSTR(), val.shown) << val.ident;
  }
  const struct {
    const char *ident, *abbrev;
  } units[] = {{"D_SAG", "fr"}, {"D_RMS_A", "fr"}, {"P_RAD_N", "mm"}, {"P_WAVE", "nm"}, {"P_PART_DIAM", "mm"}};
  for (const auto& u : units) {
    std::string shown = static_cast<NumVw*>(v[u.ident])->unitsSTR();
    shown.erase(0, shown.find_first_not_of(' '));
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(shown, u.abbrev) << u.ident;
  }
}

TEST_F(IsoWindow, TheSelectionRowFlipsBitsAndFollowsTheKey) {
  IsoVw* w = open(newWindow());
  auto* row = static_cast<IsoCntrl*>(items()["P_ISO"]);
  ASSERT_TRUE(row && row->isKindOf(IsoCntrl::staticClass()));
  (void)w;
  auto* cell = static_cast<IsoSelPC*>(iso->lookupCell("D_ISO/P_ISO"));
  auto latched = [&] {
    std::string s;
    for (int i = 0; i < IsoCntrl::kButtons; ++i) s += row->button(i)->latched() ? '1' : '0';
    return s;
  };
  EXPECT_EQ(latched(), "000000") << "a new cell selects nothing";
  const char* texts[] = {"SAG", "IRR", "RSI", "RMSt", "RMSi", "RMSa"};
  for (int i = 0; i < IsoCntrl::kButtons; ++i) EXPECT_STREQ(row->button(i)->str(), texts[i]);

  cell->selectionKey(5);
  EXPECT_EQ(latched(), "101000");
  const struct {
    int button;
    int32_t key;
    const char* shown;
  } pushes[] = {{4, 21, "101010"}, {4, 5, "101000"}, {0, 4, "001000"}, {5, 36, "001001"}};
  for (const auto& p : pushes) {
    row->userPushed(row->button(p.button));
    EXPECT_EQ(cell->selectionKey(), p.key) << texts[p.button];
    EXPECT_EQ(latched(), p.shown) << texts[p.button];
  }
  // The same key sends nothing, so the buttons are not brought in line.
  row->button(2)->unlatch();
  cell->selectionKey(36);
  EXPECT_EQ(latched(), "000001");
  cell->selectionKey(0);
  EXPECT_EQ(latched(), "000000");

  // Six button widths and 8 pixels wide; the buttons one pixel below the full-width label.
  const int bw = row->button(0)->outsideWidth();
  StringLayer* label = row->labelLayer();
  ASSERT_NE(label, nullptr);
  EXPECT_STREQ(label->str(), "Select Results");
  EXPECT_EQ(row->width(), 6 * bw + 8);
  EXPECT_EQ(label->outsideWidth(), row->width());
  EXPECT_EQ(row->height(), label->outsideHeight() + row->button(0)->outsideHeight() + 4);
  for (int i = 0; i < IsoCntrl::kButtons; ++i) {
    EXPECT_EQ(row->button(i)->outsideLeft(), row->left() + 4 + i * bw) << i;
    EXPECT_EQ(row->button(i)->outsideTop(), row->top() + label->outsideHeight() + 1) << i;
    EXPECT_EQ(row->button(i)->outsideWidth(), bw) << "every button is sized for five blanks";
  }
  EXPECT_EQ(row->config()->readOnly(), 0);
  Menu1* m = row->menu();
  ASSERT_NE(m, nullptr);
  std::string entries;
  for (uint32_t i = 0; m->children() && i < m->children()->size(); ++i)
    entries += std::string(static_cast<Menu*>(m->children()->at(int(i)))->str()) + "|";
  EXPECT_EQ(entries, "Move|Border ...|Delete ...|");
  const rt::Sel ops[] = {rt::sel<"moveFromUser">, rt::sel<"borderWidthFromUser">, rt::sel<"askDelete">};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<Menu*>(m->children()->at(i))->selector(), ops[i]) << i;
  m->free();
  // Raised, with buttons of border 2.
  EXPECT_EQ(row->appearsNear(), 1);
  for (int i = 0; i < IsoCntrl::kButtons; ++i) EXPECT_EQ(row->button(i)->borderWidth(), 2) << i;
  // A key set while the item's configuration is inactive shows once it is active again.
  row->config()->deactivate();
  cell->selectionKey(3);
  EXPECT_EQ(latched(), "000000");
  row->config()->activate();
  EXPECT_EQ(latched(), "110000");
}

// A window the user moved to exactly (0, 0), after adding an item of their own, still opens with
// only the twelve ISO items, laid out afresh.
TEST_F(IsoWindow, AWindowMovedToTheOriginReopensWithOnlyTheTwelveItems) {
  IsoVwCfg* cfg = newWindow();
  open(cfg);
  close();
  ASSERT_NE(cfg->addItem(0), nullptr) << "the user's own item";
  cfg->origin(0);
  cfg->placed(1);  // as a move by the user leaves it
  open(cfg);
  Layer* area = window->applicationLayer();
  int views = 0;
  for (uint32_t i = 0; i < area->frontLayerCount(); ++i) views += area->frontLayerAtIndex(i)->isKindOf(ItemVw::staticClass());
  EXPECT_EQ(views, IsoVwCfg::kItems);
  EXPECT_EQ(items().size(), size_t(IsoVwCfg::kItems));
  close();
}

TEST_F(IsoWindow, AWindowAtTheOriginIsLaidOutAgainEvenWithAnItemDeleted) {
  IsoVwCfg* cfg = newWindow();
  open(cfg);
  const std::map<std::string, ItemVw*> first = items();
  std::map<std::string, uint32_t> places;
  for (const auto& [id, view] : first) places[id] = uint32_t(view->origin());
  close();

  // The user deletes the total rms; the window is left at (0, 0) without having been moved.
  Config* gone = cfg->lookupCfgFor("D_RMS_T");
  ASSERT_NE(gone, nullptr);
  gone->deleteConfig();
  ASSERT_EQ(cfg->lookupCfgFor("D_RMS_T"), nullptr);
  cfg->origin(0);
  cfg->placed(0);
  open(cfg);
  auto again = items();
  EXPECT_EQ(again.size(), 12u) << "the deleted item is made again";
  ASSERT_NE(cfg->lookupCfgFor("D_RMS_T"), nullptr);
  for (const auto& [id, view] : again) EXPECT_EQ(uint32_t(view->origin()), places[id]) << id;
  close();

  // An item whose cell is gone cannot be made again: the layout goes on without it, placing the
  // surface type from the item before it.
  rt::Object* selection = iso->removeItem(iso->lookupCell("D_ISO/P_ISO"));
  ASSERT_NE(selection, nullptr);
  cfg->lookupCfgFor("P_ISO")->deleteConfig();
  cfg->origin(0);
  open(cfg);
  auto without = items();
  EXPECT_EQ(without.size(), 11u);
  EXPECT_EQ(without.count("P_ISO"), 0u);
  ItemVw* diam = without["P_PART_DIAM"];
  EXPECT_EQ(without["A_SURF"]->outsideTop(), diam->adjacentBottom() + 20);
  EXPECT_EQ(without["A_SURF"]->outsideLeft(), diam->centerX() - without["A_SURF"]->outsideWidth() / 2);
  close();
  selection->free();

  // A placed window builds the items it saved, where they were.
  cfg->origin(uint32_t(pt_make(30, 40)));
  open(cfg);
  EXPECT_EQ(items().size(), 11u);
}
