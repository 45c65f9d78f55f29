/*
 * Fills a process window with its fixed items, keeps its results registered while automatic
 * storing is on, and copies result boxes into it from other windows. The configuration makes the
 * fixed items when it is first attached, so they exist before the view is built, and the view then
 * shifts them to its application layer. Registration is renewed after engaging and again after
 * deactivating, both through setAutoStoreDependencies.
 */
#include "views/process_vw.h"

#include <string>

#include "model/cells/data_cell.h"
#include "model/startup/abort_check.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/menu.h"
#include "toolkit/dialogs/dialog.h"
#include "views/item_vw.h"
#include "views/item_vw_cfg.h"

TS_CLASS(ProcessVwCfg, ItemsVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_OP("normalViewClass", normalViewClass), TS_OP("defaultTitleSTR", defaultTitleSTR),
         TS_OP("setAutoStoreDependencies", setAutoStoreDependencies), TS_OP("plotMenuCltn", plotMenuCltn),
         TS_OP("resultMenuCltn", resultMenuCltn));
TS_CLASS(ProcessVw, ItemsVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf), TS_OP("cloneNumVw", cloneNumVw));

namespace {

// The process cell's five cells and where their items start, relative to the application layer.
constexpr struct {
  const char* path;
  // Two 16-bit halves in one word: 0x000A0020 holds 10 above and 32 below. The first three entries
  // share the 10 and step by 30 in the low half (32, 62, 92); the last two have 120 in the high
  // half.
  uint32_t origin;
} kFixedItems[] = {{"D_PROCESS/B_PROC_ACCUM", 0x000A0020},
                   {"D_PROCESS/B_PROC_UNDO", 0x000A003E},
                   {"D_PROCESS/B_PROC_CLEAR", 0x000A005C},
                   {"D_PROCESS/P_AUTO_SAVE_PROC_DATA", 0x00780020},
                   {"D_PROCESS/P_RSLTS_MEM_WNDW_SIZ", 0x0078003E}};

constexpr int32_t kAutoStoreOn = 1;

bool is_result(rt::Object* o) { return o && o->isKindOf(NumDC::staticClass()); }

// Registers each front configuration of the list whose client is a numeric result.
void register_results(rt::OrdCltn* fronts) {
  // A missing list counts as empty, and a front configuration without a client is passed over by
  // is_result.
  for (uint32_t i = 0; fronts && i < fronts->size(); ++i) {
    auto* f = static_cast<Config*>(fronts->at(static_cast<int>(i)));
    if (is_result(f->client())) f->client()->perform(rt::sel<"addDependent:">, static_cast<rt::Object*>(f));
  }
}

}  // namespace

// ---- configuration

const rt::Class* ProcessVwCfg::normalViewClass() { return ProcessVw::staticClass(); }

Config* ProcessVwCfg::backConfig(Config* back) {
  // Only a configuration never attached and still empty is new: a window read from a file, moved
  // between windows or re-attached has its items already.
  const bool fresh = back && !backConfig() && (!frontConfigs() || frontConfigs()->size() == 0);
  // Has to follow the test above, which looks at the back configuration that this call sets.
  // Detaching, with a null back, never counts as fresh.
  Config::backConfig(back);
  if (fresh) addFixedItems();
  return this;
}

// Asks the cell for each path, the found cell for its configuration class, and builds a
// configuration from that. If any of these steps yields nothing, the path is reported and the loop
// goes on, so one missing cell does not cost the window its other items.
void ProcessVwCfg::addFixedItems() {
  rt::Object* cell = client();
  for (const auto& item : kFixedItems) {
    rt::Object* found = cell && cell->respondsTo(rt::sel<"lookupCell:">)
                            ? cell->perform(rt::sel<"lookupCell:">, item.path).obj()
                            : nullptr;
    const rt::Class* cls = found && found->respondsTo(rt::sel<"configClass">)
                               ? found->perform(rt::sel<"configClass">).cls()
                               : nullptr;
    Config* made = cls ? Config::createInterfaceFor(cls, found, masterConfig()) : nullptr;
    if (!made) {
      error("%s not found", item.path);
      continue;
    }
    // Set before the configuration is added, so that whatever reacts to the addition finds the
    // item's place.
    made->origin(item.origin);
    addFrontConfig(made);
  }
}

int32_t ProcessVwCfg::engageClientsAll() {
  const int32_t engaged = ItemsVwCfg::engageClientsAll();
  // Skipped when engaging failed, since the results are then not ready to take a dependent.
  if (engaged) setAutoStoreDependencies();
  return engaged;
}

Config* ProcessVwCfg::deactivateAll() {
  ItemsVwCfg::deactivateAll();
  // The registrations come back at once, but while the flag is up a registration asks for no
  // computation: closing the window computes nothing.
  const int32_t aborted = userAbortFlag;
  // Raised only around the registration; the earlier value is put back afterwards, so an abort
  // that was already pending stays pending.
  userAbortFlag = 1;
  setAutoStoreDependencies();
  userAbortFlag = aborted ? aborted : 0;
  return this;
}

// Makes the front configurations dependents of their results, looking at two levels: results
// directly in the window, and results inside a statistics item unless that item is iconized. With
// automatic storing off it returns without removing registrations made earlier.
ProcessVwCfg* ProcessVwCfg::setAutoStoreDependencies() {
  rt::Object* cell = client();
  if (!cell || !cell->respondsTo(rt::sel<"autoStore">) || cell->perform(rt::sel<"autoStore">).integer() != kAutoStoreOn)
    return this;
  rt::OrdCltn* fronts = frontConfigs();
  for (uint32_t i = 0; fronts && i < fronts->size(); ++i) {
    auto* f = static_cast<Config*>(fronts->at(static_cast<int>(i)));
    rt::Object* c = f->client();
    if (is_result(c)) {
      c->perform(rt::sel<"addDependent:">, static_cast<rt::Object*>(f));
    } else if (c && c->isKindOf(ProcStatsDC::staticClass())) {
      const bool iconized = f->isKindOf(StdVwCfg::staticClass()) && static_cast<StdVwCfg*>(f)->iconized();
      if (!iconized) register_results(f->frontConfigs());
    }
  }
  return this;
}

rt::OrdCltn* ProcessVwCfg::plotMenuCltn() { return cellMenu(rt::sel<"menuCltn:selector:receiver:">, 2); }
rt::OrdCltn* ProcessVwCfg::resultMenuCltn() { return cellMenu(rt::sel<"menuCltn:selector:receiver:">, 3); }

// ---- view

ProcessVw* ProcessVw::createViewOf(const rt::Class* cls, StdVwCfg* config, Layer* masterView) {
  // Read before the view is built, because building it can give the configuration an origin and
  // the first opening could then no longer be told.
  const bool first = config && config->origin() == Config::kUnset;
  auto* v = static_cast<ProcessVw*>(ItemsVw::createViewOf(cls && cls->isSubclassOf(staticClass()) ? cls : staticClass(),
                                                          config, masterView));
  // Item places are kept in the window's own coordinates, which the application layer starts at.
  Layer* area = v->applicationLayer();
  if (!first || !area) return v;
  // With the area starting at (4, 30), an item kept at (10, 32) moves to (14, 62). Doing this on a
  // later opening would shift the items again.
  const int dx = pt_x(area->origin()), dy = pt_y(area->origin());
  for (uint32_t i = 0; i < area->frontLayerCount(); ++i) {
    Layer* item = area->frontLayerAtIndex(i);
    item->origin(pt_make(pt_x(item->origin()) + dx, pt_y(item->origin()) + dy));
  }
  return v;
}

std::string ProcessVw::identityText() {
  std::string text = std::string(" ") + defaultWindowTypeSTR() + " ";
  if (rt::Object* cell = client(); cell && cell->respondsTo(rt::sel<"describeContext:">)) {
    // A temporary string seeded with the window type, to which the cell adds its own description;
    // the text is taken out before the string is freed.
    auto* s = rt::make<rt::CharString>(text);
    cell->perform(rt::sel<"describeContext:">, s);
    text = s->str();
    s->free();
  }
  return text;
}

StdVw* ProcessVw::showIdentity() {
  Dialog::confirmSTR(Dialog::staticClass(), identityText().c_str());
  return this;
}

Menu1* ProcessVw::defaultMenu() {
  auto* cfg = static_cast<ProcessVwCfg*>(itemsConfig());
  const std::string head = std::string(defaultWindowTypeSTR()) + " ...";
  Menu1* menu = menuEntry(head.c_str(), rt::sel<"menuSelection:">, this);
  // The cast above is only trusted after this test. Without a process configuration the menu
  // consists of its head entry alone.
  if (!cfg || !cfg->isKindOf(ProcessVwCfg::staticClass())) return menu;
  appendCellMenu(menu, "New Button ...", cfg->actuatorMenuCltn());
  appendCellMenu(menu, "New Control ...", cfg->paramMenuCltn());
  menu->append(menuEntry("Copy Output Box", rt::sel<"cloneNumVw">, this));
  appendCellMenu(menu, "New Plot ...", cfg->plotMenuCltn());
  appendCellMenu(menu, "New Result ...", cfg->resultMenuCltn());
  appendCellMenu(menu, "New Attribute ...", cfg->attribMenuCltn());
  appendTail(menu);
  return menu;
}

void ProcessVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  // The new item is placed where the pointer is: the pointer is not moved to it first.
  if (sender && sender == config() && aspect == rt::Sel(rt::sel<"newConfig:">)) {
    // Calls StdVw directly and so bypasses the handling in ItemsVw, which would otherwise act on
    // the new item as well.
    StdVw::updateBecause(sender, aspect);
    placeNewest(false);
    return;
  }
  ItemsVw::updateBecause(sender, aspect);
}

Layer* ProcessVw::resultBoxAt(PT p) {
  Layer* master = masterView();
  // The number items lie above this folder: they are known by name.
  const rt::Class* numberItem = rt::class_named("NumVw");
  if (!master || !numberItem) return nullptr;
  // Goes from the frontmost layer under the point back towards the master view. The first box
  // showing a result decides: if it is editable or not in view mode 0, the answer is nil and
  // nothing behind it is tried.
  for (Layer* l = master->frontLayerAt(p); l && l != master; l = l->backLayer()) {
    if (!l->isKindOf(numberItem)) continue;
    ItemVwCfg* c = static_cast<ItemVw*>(l)->config();
    if (!c || !is_result(c->client())) continue;
    // A result's single value only: a parameter's box or a multi-value or memory view is passed.
    const bool single = c->respondsTo(rt::sel<"viewMode">) && c->perform(rt::sel<"viewMode">).integer() == 0;
    return c->readOnly() && single ? l : nullptr;
  }
  return nullptr;
}

Layer* ProcessVw::copyResultBox(Layer* box) {
  return copyItemHere(box, [](ItemVwCfg* copy) { copy->fontNameSTR("Courier New(-16)"); });
}

ProcessVw* ProcessVw::cloneNumVw() {
  // The first function chooses the box under a click, the second adjusts the copied configuration.
  copyItemsByClicks([this](PT p) { return resultBoxAt(p); },
                    [](ItemVwCfg* copy) { copy->fontNameSTR("Courier New(-16)"); });
  return this;
}
