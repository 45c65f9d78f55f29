/*
 * Builds the menus of the windows that hold items and turns a choice from them into a view the
 * user places. A new item starts as a configuration handed to newConfig; when the view hears
 * "newConfig:" from its own configuration, it builds the view of the last front configuration and
 * lets the user put it down. Copied items skip that notice and go straight to placeFront. Views
 * built at opening are attached where they are, without asking the user. The multi-surface window
 * also relays its cell's mask editor notices from configuration to view.
 */
#include "views/data_vw.h"

#include <string>

#include "model/startup/startup_services.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/menu.h"
#include "toolkit/display/cursor.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_window.h"
#include "views/item_vw.h"
#include "views/bitmap_vw.h"
#include "views/item_configs.h"
#include "views/item_vw_cfg.h"

TS_CLASS(ItemsVwCfg, StdVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_OP("actuatorMenuCltn", actuatorMenuCltn), TS_OP("paramMenuCltn", paramMenuCltn),
         TS_OP("attribMenuCltn", attribMenuCltn), TS_OP("newAnnotation", newAnnotation),
         TS_OP("newBitmap:", newBitmap));
TS_CLASS(DataVwCfg, ItemsVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_OP("normalViewClass", normalViewClass), TS_OP("plotMenuCltn", plotMenuCltn),
         TS_OP("resultMenuCltn", resultMenuCltn), TS_OP("dataViewMenuCltn", dataViewMenuCltn),
         TS_OP("newDataViewConfig", newDataViewConfig));
TS_CLASS(MultiDataVwCfg, DataVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_OP("normalViewClass", normalViewClass));
TS_CLASS(ParamVwCfg, ItemsVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_OP("normalViewClass", normalViewClass), TS_OP("defaultTitleSTR", defaultTitleSTR),
         TS_OP("defaultIconLabelSTR", defaultIconLabelSTR), TS_OP("newParamViewConfig", newParamViewConfig));
// Unlike the configurations above, the views are not archivable; createViewOf:masterView: makes
// them from a configuration.
TS_CLASS(ItemsVw, StdVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf),
         TS_OP("newBitMap", newBitMap));
TS_CLASS(DataVw, ItemsVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(MultiDataVw, DataVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("openMaskEditor", openMaskEditor), TS_OP("closeMaskEditor", closeMaskEditor));
TS_CLASS(ParamVw, ItemsVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());

// ---- configurations

rt::OrdCltn* ItemsVwCfg::cellMenu(rt::Sel op, int32_t key) {
  rt::Object* cell = client();
  if (!cell || !cell->respondsTo(op)) return nullptr;
  // The cell is given this selector and this configuration to build its entries with. A negative
  // key means op takes just those two arguments; otherwise the key goes first, so plotMenuCltn
  // sends menuCltn:selector:receiver: with 2, menuSelection: and this.
  const rt::Sel choose = rt::sel<"menuSelection:">;
  rt::Value answer = key < 0 ? cell->perform(op, choose, static_cast<rt::Object*>(this))
                             : cell->perform(op, key, choose, static_cast<rt::Object*>(this));
  rt::Object* list = answer.obj();
  if (!list) return nullptr;
  // The cast is unchecked: an op passed to cellMenu must answer an OrdCltn or nil.
  auto* l = static_cast<rt::OrdCltn*>(list);
  if (l->size() > 0) return l;
  // An empty list is freed here and reported as nil, which makes appendCellMenu leave the whole
  // entry out. A list with entries passes to the caller.
  l->free();
  return nullptr;
}

rt::OrdCltn* ItemsVwCfg::actuatorMenuCltn() { return cellMenu(rt::sel<"actuatorMenuCltnWithSelector:receiver:">); }
rt::OrdCltn* ItemsVwCfg::paramMenuCltn() { return cellMenu(rt::sel<"paramMenuCltnWithSelector:receiver:">); }
rt::OrdCltn* ItemsVwCfg::attribMenuCltn() { return cellMenu(rt::sel<"attribMenuCltnWithSelector:receiver:">); }
rt::OrdCltn* DataVwCfg::plotMenuCltn() { return cellMenu(rt::sel<"menuCltn:selector:receiver:">, 2); }
rt::OrdCltn* DataVwCfg::resultMenuCltn() { return cellMenu(rt::sel<"menuCltn:selector:receiver:">, 3); }
rt::OrdCltn* DataVwCfg::dataViewMenuCltn() { return cellMenu(rt::sel<"dataSetMenuCltnWithSelector:receiver:">); }

ItemsVwCfg* ItemsVwCfg::newAnnotation() {
  newConfig(AnnotVwCfg::masterConfig(nullptr, masterConfig()));
  return this;
}

ItemsVwCfg* ItemsVwCfg::newBitmap(const char* fileName) {
  if (!fileName || !*fileName) return this;
  newConfig(BitMapVwCfg::createInterfaceForBitMapFile(nullptr, client(), masterConfig(), fileName));
  return this;
}

const rt::Class* DataVwCfg::normalViewClass() { return rt::class_named("DataVw"); }

DataVwCfg* DataVwCfg::newDataViewConfig() {
  BusyCursor busy;
  // staticClass() is DataVwCfg here even when the receiver is a MultiDataVwCfg, so the class asked
  // for is the plain data window's.
  newConfig(Config::createInterfaceFor(staticClass(), client(), masterConfig()));
  return this;
}

const rt::Class* MultiDataVwCfg::normalViewClass() { return rt::class_named("MultiDataVw"); }

void MultiDataVwCfg::updateBecause(rt::Object* sender, rt::Sel aspect) {
  DataVwCfg::updateBecause(sender, aspect);
  // The view listens to its configuration, not to the cell, so the cell's two editor notices are
  // sent on under the same aspect. Notices from other senders are not relayed.
  if (sender && sender == client() &&
      (aspect == rt::Sel(rt::sel<"openMaskEditor">) || aspect == rt::Sel(rt::sel<"closeMaskEditor">)))
    changed(aspect);
}

const rt::Class* ParamVwCfg::normalViewClass() { return rt::class_named("ParamVw"); }

ParamVwCfg* ParamVwCfg::newParamViewConfig() {
  BusyCursor busy;
  newConfig(Config::createInterfaceFor(staticClass(), client(), masterConfig()));
  return this;
}

// ---- views

ItemsVw* ItemsVw::createViewOf(const rt::Class* cls, StdVwCfg* config, Layer* masterView) {
  // A missing or unrelated class falls back to DataVw, which also keeps the cast below valid.
  if (!cls || !cls->isSubclassOf(staticClass())) cls = DataVw::staticClass();
  auto* v = static_cast<ItemsVw*>(StdVw::createViewOf(cls, config, masterView));
  v->keepMenus(1);
  ItemsVwCfg* items = v->itemsConfig();
  // For a data window this asks hasBeenPlaced(), so one that was never placed opens without
  // building its front configurations.
  if (!items || !items->buildsItemsAtOpening()) return v;
  rt::OrdCltn* fronts = items->frontConfigs();
  // A front configuration that yields no view is skipped and kept here, whereas placeFront deletes
  // it.
  for (uint32_t i = 0; fronts && i < fronts->size(); ++i)
    if (Layer* item = v->buildFront(fronts->at(static_cast<int>(i)))) item->attachTo(v->applicationLayer());
  return v;
}

ItemsVwCfg* ItemsVw::itemsConfig() const {
  StdVwCfg* c = config();
  return c && c->isKindOf(ItemsVwCfg::staticClass()) ? static_cast<ItemsVwCfg*>(c) : nullptr;
}

Layer* ItemsVw::buildFront(rt::Object* front) {
  if (!front || !front->isKindOf(Config::staticClass())) return nullptr;
  // The view class is found at run time and asked by selector, so this code need not know the item
  // types. Failing any check gives nil, and the result is not yet attached: that is the caller's
  // task.
  const rt::Class* cls = static_cast<Config*>(front)->viewClass();
  if (!cls || !cls->respondsTo(rt::sel<"createViewOf:masterView:">)) return nullptr;
  rt::Object* made = cls->perform(rt::sel<"createViewOf:masterView:">, front, masterView()).obj();
  return made && made->isKindOf(Layer::staticClass()) ? static_cast<Layer*>(made) : nullptr;
}

ItemsVw* ItemsVw::placeNewest(bool movePointer, bool centreResizable) {
  BusyCursor busy;
  rt::OrdCltn* fronts = config() ? config()->frontConfigs() : nullptr;
  if (!fronts || fronts->size() == 0) return this;
  // The last entry of the front configurations is taken as the newest. It may be sized as well as
  // moved, if its view can resize.
  placeFront(static_cast<Config*>(fronts->at(static_cast<int>(fronts->size() - 1))), true, movePointer, centreResizable);
  return this;
}

Layer* ItemsVw::placeFront(Config* front, bool sizable, bool movePointer, bool centreResizable) {
  Layer* view = buildFront(front);
  if (!view) {
    // Without a view the user could not reach the configuration, so it is deleted; after a nil
    // result the caller must not use front again.
    front->deleteConfig();
    return nullptr;
  }
  Layer* area = applicationLayer();
  view->attachTo(area);
  // The caller's wish is only ever narrowed: true stays true if the view answers canResize with
  // non-zero, while false, as copyItemHere passes, skips the question.
  sizable = sizable && view->respondsTo(rt::sel<"canResize">) && view->perform(rt::sel<"canResize">).integer();
  place_from_user(view, area, sizable, movePointer, centreResizable);
  return view;
}

Layer* ItemsVw::copyItemHere(Layer* item, const std::function<void(ItemVwCfg*)>& adjust) {
  BusyCursor busy;
  // The item must be an ItemVw with a configuration, since neither is checked; pick in
  // copyItemsByClicks has to return nothing else.
  auto* copy = static_cast<ItemVwCfg*>(static_cast<ItemVw*>(item)->config()->copy());
  if (!copy) return nullptr;
  // The adjustment comes before the view is built, so placeFront builds it from the adjusted
  // configuration.
  adjust(copy);
  copy->attachTo(config());
  return placeFront(copy, false, true, true);
}

ItemsVw* ItemsVw::copyItemsByClicks(const std::function<Layer*(PT)>& pick,
                                    const std::function<void(ItemVwCfg*)>& adjust) {
  Cursor::push(Cursor::selectCursor());
  for (;;) {
    // Waiting for the buttons to be up first keeps a press still held, such as the one that ended
    // the last placement, from counting as a new pick.
    modalWaitNoButton();
    modalWaitButton();
    const gpEvent& e = gp_currentEvent;
    // A right or middle press ends the copying; so does input that has ended.
    if (e.right_down || e.middle_down || !e.left_down) break;
    // e refers to the global current event, which placing the copy can overwrite, so the position
    // is saved first; it is needed afterwards to put the pointer back.
    const PT clicked = e.position;
    Layer* item = pick(clicked);
    // A left press that hits no acceptable item does not end the copying; the loop waits for the
    // next press.
    if (!item) continue;
    copyItemHere(item, adjust);
    EventQ::origin(clicked);
  }
  Cursor::pop();
  return this;
}

ItemsVw* ItemsVw::newBitMap() {
  if (ItemsVwCfg* items = itemsConfig()) {
    const std::string name = BitMapVw::fileNameFromUser(this, "", "MyBitmap.bmp");
    // An empty name adds nothing. Note the two spellings: newBitMap on the view asks for the file,
    // newBitmap on the configuration adds it.
    if (!name.empty()) items->newBitmap(name.c_str());
  }
  return this;
}

void ItemsVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  StdVw::updateBecause(sender, aspect);
  // This is the link from a menu choice to placement: the configuration has just gained a front
  // configuration, and placeNewest takes it up with the default pointer and centring behaviour.
  if (sender && sender == config() && aspect == rt::Sel(rt::sel<"newConfig:">)) placeNewest();
}

void ItemsVw::appendCellMenu(Menu1* menu, const char* text, rt::OrdCltn* list) {
  if (list) menu->append(withChildren(menuEntry(text, rt::sel<"menuSelection:">, this), list));
}

void ItemsVw::appendTail(Menu1* menu) {
  menu->append(menuEntry("New Annotation", rt::sel<"newAnnotation">, config()));
  // This entry goes to the view rather than the configuration, because a file name has to be asked
  // for first.
  menu->append(menuEntry("New Bitmap", rt::sel<"newBitMap">, this));
  menu->append(menuEntry("Copy to Clipboard", rt::sel<"copytoClipBoard">, this));
  menu->append(withChildren(menuEntry("Window Control", rt::Sel(), nullptr), windowControlMenuCltn()));
}

Menu1* DataVw::defaultMenu() {
  // itemsConfig() establishes only an ItemsVwCfg, so a DataVw must be given a DataVwCfg or a
  // subclass of it.
  auto* cfg = static_cast<DataVwCfg*>(itemsConfig());
  const std::string head = std::string(defaultWindowTypeSTR()) + " ...";
  Menu1* menu = menuEntry(head.c_str(), rt::sel<"menuSelection:">, this);
  if (!cfg) return menu;
  rt::Object* cell = client();
  // A cell that can do windowing offers its data sets as a submenu; for others the plain entry
  // opens a second window on the same cell. The submenu's head entry is appended even when the
  // list is nil, unlike those made by appendCellMenu.
  const bool windowing = cell && cell->respondsTo(rt::sel<"canDoWindowing">) &&
                         cell->perform(rt::sel<"canDoWindowing">).integer();
  if (windowing) {
    Menu1* views = menuEntry("New Data Window ...", rt::sel<"menuSelection:">, this);
    if (rt::OrdCltn* list = cfg->dataViewMenuCltn()) withChildren(views, list);
    menu->append(views);
  } else {
    menu->append(menuEntry("New Data Window", rt::sel<"newDataViewConfig">, cfg));
  }
  appendCellMenu(menu, "New Button ...", cfg->actuatorMenuCltn());
  appendCellMenu(menu, "New Control ...", cfg->paramMenuCltn());
  appendCellMenu(menu, "New Plot ...", cfg->plotMenuCltn());
  appendCellMenu(menu, "New Result ...", cfg->resultMenuCltn());
  appendCellMenu(menu, "New Attribute ...", cfg->attribMenuCltn());
  appendTail(menu);
  return menu;
}

Layer* MultiDataVw::maskEditor() const {
  // The editor belongs to the cell and is looked up on each call, so no pointer to it is held
  // here. A cell without one, or an answer that is not a Layer, gives nil.
  rt::Object* cell = client();
  rt::Object* e = cell && cell->respondsTo(rt::sel<"maskEditor">) ? cell->perform(rt::sel<"maskEditor">).obj() : nullptr;
  return e && e->isKindOf(Layer::staticClass()) ? static_cast<Layer*>(e) : nullptr;
}

MultiDataVw* MultiDataVw::openMaskEditor() {
  Layer* editor = maskEditor();
  // A back layer means the editor is already on display, so a repeated open does nothing;
  // closeMaskEditor uses the same test the other way round.
  if (!editor || editor->backLayer()) return this;
  // The desktop's application layer: the one the application windows stand in.
  Layer* top = masterView() ? masterView() : static_cast<Layer*>(this);
  while (top->backLayer()) top = top->backLayer();
  // If the outermost layer has no application layer to offer, the editor is attached to that
  // outermost layer itself.
  Layer* home = top;
  if (top->respondsTo(rt::sel<"applicationLayer">))
    if (rt::Object* a = top->perform(rt::sel<"applicationLayer">).obj(); a && a->isKindOf(Layer::staticClass()))
      home = static_cast<Layer*>(a);
  editor->attachTo(home);
  // A zero origin counts as never placed; any other position is kept when the editor is reopened.
  // With the display centre at (960, 540) and an editor of 400 by 300, the outside origin becomes
  // (760, 390).
  if (editor->origin() == 0) {
    const PT c = PT(desktop_services.displayCenter());
    editor->outsideOrigin(pt_make(pt_x(c) - editor->outsideWidth() / 2, pt_y(c) - editor->outsideHeight() / 2));
  }
  editor->show();
  return this;
}

MultiDataVw* MultiDataVw::closeMaskEditor() {
  Layer* editor = maskEditor();
  if (!editor || !editor->backLayer()) return this;
  editor->erase();
  editor->removeFromBackLayer();
  return this;
}

StdVw* MultiDataVw::close() {
  // The editor stands on the desktop, not inside this window, so it would stay behind if it were
  // not taken down first.
  closeMaskEditor();
  return DataVw::close();
}

StdVw* MultiDataVw::deleteWindow() {
  closeMaskEditor();
  return DataVw::deleteWindow();
}

void MultiDataVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  DataVw::updateBecause(sender, aspect);
  // Only the configuration's relayed notice counts; it is the one that
  // MultiDataVwCfg::updateBecause sends on from the cell.
  if (!sender || sender != config()) return;
  if (aspect == rt::Sel(rt::sel<"openMaskEditor">))
    openMaskEditor();
  else if (aspect == rt::Sel(rt::sel<"closeMaskEditor">))
    closeMaskEditor();
}

Menu1* ParamVw::defaultMenu() {
  auto* cfg = itemsConfig();
  const std::string head = std::string(defaultWindowTypeSTR()) + " ...";
  Menu1* menu = menuEntry(head.c_str(), rt::sel<"menuSelection:">, this);
  if (!cfg) return menu;
  // newParamViewConfig is sent by selector, so the plain ItemsVwCfg pointer is enough and no cast
  // is needed, unlike in the data window's menu.
  menu->append(menuEntry("New Control Window", rt::sel<"newParamViewConfig">, cfg));
  appendCellMenu(menu, "New Button ...", cfg->actuatorMenuCltn());
  appendCellMenu(menu, "New Control ...", cfg->paramMenuCltn());
  appendCellMenu(menu, "New Attribute ...", cfg->attribMenuCltn());
  appendTail(menu);
  return menu;
}
