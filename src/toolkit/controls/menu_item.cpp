/*
 * Builds, draws and tracks one row of a menu layer. A row is made from a menu entry, sized to the
 * entry's image, and given a sub-menu layer of its own if the entry has children. Tracking marks
 * the row chosen at the start and withdraws the choice if the pointer ends elsewhere. The mark
 * then waits in the row until performActionOnWith or returnSelectedItem consumes it. The row is a
 * dependent of its entry, so changes the entry announces repaint the row or add and drop the
 * sub-menu.
 */
#include "toolkit/controls/menu_item.h"

#include "runtime/class_def.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/menu_layer.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/graphics/disp_medium.h"
#include "toolkit/events/event_queue.h"

TS_CLASS(MenuItem, BorderLayer, TS_BORDER_LAYER_DESC "ii@@@i", rt::Archivable::yes,
         TS_FIELDS(selected_, fromSubMenu_, selectedItem_, subMenu_, menu_, displayPoint_),
         TS_FACTORY("createInterfaceFor:button:", createInterfaceForButton), TS_OP("defaultFormat", defaultFormat),
         TS_OP("defaultSubMenu", defaultSubMenu), TS_OP("menu:", menu), TS_OP("menu", menu),
         TS_OP("subMenu", subMenu), TS_OP("selected", selected), TS_OP("button", button), TS_OP("button:", button),
         TS_OP("updateDisplayPoint", updateDisplayPoint), TS_OP("invert", invert), TS_OP("activate", activate),
         TS_OP("quickActivate", quickActivate), TS_OP("performActivation", performActivation),
         TS_OP("slopTime", slopTime), TS_OP("performActionOn:with:", performActionOnWith),
         TS_OP("returnSelectedItem", returnSelectedItem), TS_OP("addSubMenu", addSubMenu),
         TS_OP("removeSubMenu", removeSubMenu));
TS_CLASS(TitleItem, MenuItem, TS_BORDER_LAYER_DESC "ii@@@i", rt::Archivable::yes, TS_FIELDS());
TS_CLASS(MenuTitleItem, MenuItem, TS_BORDER_LAYER_DESC "ii@@@i", rt::Archivable::yes, TS_FIELDS());

namespace {
// Answers nil for a missing entry and for an image that is not a DispObject; the extent is then 0
// and the row is formatted as a bare 4 x 4.
DispObject* image_of(Menu* m) {
  rt::Object* o = m ? m->dispImage() : nullptr;
  return o && o->is<DispObject>() ? static_cast<DispObject*>(o) : nullptr;
}
PT image_extent(Menu* m) {
  DispObject* d = image_of(m);
  return d ? d->extent() : PT(0);
}
}  // namespace

MenuItem* MenuItem::createInterfaceForButton(const rt::Class* cls, Menu* entry, int32_t button) {
  rt::Object* o = (cls ? cls : staticClass())->create();
  auto* r = o && o->is<MenuItem>() ? static_cast<MenuItem*>(o) : nullptr;
  if (!r) return nullptr;
  r->initialize();
  // The entry has to be set before defaultFormat, which takes both the size and the sub-menu from
  // it.
  r->menu(entry);
  r->defaultFormat();
  // The row stands in no menu layer yet, so button() answered 1 while the sub-menu was built; the
  // real button is handed on here.
  if (r->subMenu_) r->subMenu_->button(button);
  if (entry && entry->isHighlighted()) r->highlight();
  return r;
}

MenuItem* MenuItem::initialize() {
  BorderLayer::initialize();
  selected_ = fromSubMenu_ = 0;
  subMenu_ = nullptr;
  selectedItem_ = nullptr;
  menu_ = nullptr;
  borderWidth(0);
  return this;
}

MenuItem* MenuItem::defaultFormat() {
  // Leaves 2 units round the image: a 40 x 12 image gives a 44 x 16 row.
  outsideExtent(pt_add(image_extent(menu_), pt_make(4, 4)));
  // delayFormat is asked first because children() of an ad-hoc entry makes a new collection that
  // the caller would have to free.
  subMenu_ = menu_ && (menu_->delayFormat() || menu_->children()) ? defaultSubMenu() : nullptr;
  return this;
}

PopUpMenu* MenuItem::defaultSubMenu() {
  return static_cast<PopUpMenu*>(PersisMenu::createInterfaceForButton(SRMenu::staticClass(), menu_, button()));
}

// Moves the dependency along with the pointer. Passing nil just detaches the row, as the layer
// does when its model is freed.
MenuItem* MenuItem::menu(Menu* entry) {
  if (menu_) menu_->removeDependent(this);
  menu_ = entry;
  if (menu_) menu_->addDependent(this);
  return this;
}

PersisMenu* MenuItem::menuLayer() const {
  Layer* b = backLayer();
  return b && b->is<PersisMenu>() ? static_cast<PersisMenu*>(b) : nullptr;
}

int32_t MenuItem::button() const {
  PersisMenu* m = menuLayer();
  return m ? m->button() : 1;
}

MenuItem* MenuItem::button(int32_t b) {
  if (subMenu_) subMenu_->button(b);
  return this;
}

rt::Object* MenuItem::dispImage() const { return menu_ ? menu_->dispImage() : nullptr; }

// Each change of size recentres the image, for instance when the layer widens its rows to a common
// width.
Quad* MenuItem::extent(PT e) {
  BorderLayer::extent(e);
  updateDisplayPoint();
  return this;
}

MenuItem* MenuItem::updateDisplayPoint() {
  const PT img = image_extent(menu_);
  // A 40 wide image in a row widened to 100 starts at (100 - 40) / 2 = 30.
  displayPoint_ = pt_make((width() - pt_x(img)) / 2, (height() - pt_y(img)) / 2);
  return this;
}

Layer* MenuItem::displayLayer() {
  DispObject* img = image_of(menu_);
  PersisMenu* m = menuLayer();
  const bool lit = isHighlighted() != 0;
  // A lit row is filled with the layer's border colour; outside a menu layer the standard menu
  // colours stand in.
  const int32_t fill = lit ? (m ? m->borderColorIndex() : menu_border_index())
                           : (m ? m->insideColorIndex() : menu_inside_index());
  fillColorIndexAtSizeRuleClipBy(int16_t(fill), 0, extent(), 3, clipList());
  if (!img) return this;
  // The image belongs to the entry, not to the row, so its highlight state is put back after
  // drawing.
  const int32_t kept = img->isHighlighted();
  if (lit) img->highlight();
  else img->unHighlight();
  img->displayAtSizeRuleClipByOn(displayPoint_, img->extent(), img->rule(), clipList(), this);
  if (kept) img->highlight();
  else img->unHighlight();
  if (menu_ && !menu_->selectable()) deselectDisplayLayer();
  return this;
}

MenuItem* MenuItem::deselectDisplayLayer() {
  DispObject* img = image_of(menu_);
  const int h = img ? img->width() / 2 : 0;
  const int cx = width() / 2, cy = height() / 2;
  // Strikes the entry through at half height, 2 short of the image at both ends: a 40 wide image
  // in a 100 wide row gives a line from x = 32 to 68.
  drawLineFromToColorIndexLineTypeRuleClipBy(pt_make(cx - h + 2, cy), pt_make(cx + h - 2, cy), default_text_index(), 1,
                                             6, clipList());
  return this;
}

MenuItem* MenuItem::invert() {
  highlight();
  repaint();
  // Only the flag is dropped, without painting, so the row stays lit on screen until track
  // repaints it at the end. An entry that is itself highlighted keeps the flag.
  if (!menu_ || !menu_->isHighlighted()) unHighlight();
  return this;
}

// The row follows the pointer while the button is held over it; it stays chosen when the button is
// released on it or a choice was made in its sub-menu.
MenuItem* MenuItem::track(bool direct) {
  if (!menu_ || !menu_->selectable()) {
    // An event must be consumed even here, or the loop in PersisMenu::activate would find the same
    // row under the same position again.
    EventQ::readEvent();
    return this;
  }
  PersisMenu* m = menuLayer();
  auto down = [m] { return m && m->buttonDown(); };
  if (direct) {
    highlight();
    displayMenu();
    if (!menu_->isHighlighted()) unHighlight();
  } else {
    invert();
  }
  choose();
  for (;;) {
    performActivation();
    // Reads only while the button is still held over the row, since an override of
    // performActivation may already have moved the current event on.
    if (down() && outsideContainsPt(gp_currentEvent.position)) EventQ::readEvent();
    if (!down()) break;
    if (!outsideContainsPt(gp_currentEvent.position)) break;
  }
  // The choice survives a release over the row, or any ending if it came from the sub-menu. A
  // timeout over the row withdraws it.
  if ((!outsideContainsPt(gp_currentEvent.position) || gp_currentEvent.type == kEvTimeout) && !fromSubMenu_)
    unchoose();
  if (direct) displayMenu();
  else repaint();
  return this;
}

MenuItem* MenuItem::activate() { return track(false); }
MenuItem* MenuItem::quickActivate() { return track(true); }

int MenuItem::slopTime() const { return gp_currentEvent.elapsed < 100 ? 1 : 0; }

int32_t MenuItem::performActionOnWith(rt::Object* target, rt::Object* argument) {
  if (!selected_) return 0;
  // The row chosen in a sub-menu supplies the entry and is passed as the item; otherwise this row
  // does.
  MenuItem* chosen = selectedItem_ ? selectedItem_ : this;
  if (Menu* entry = chosen->menu()) entry->performActionOnWithWith(target, chosen, argument);
  // Clearing the mark makes one choice act once; a second call answers 0.
  selected_ = 0;
  selectedItem_ = this;
  return 1;
}

MenuItem* MenuItem::returnSelectedItem() {
  if (!selected_) return nullptr;
  selected_ = 0;
  return selectedItem_;
}

void MenuItem::updateBecause(rt::Object* sender, rt::Sel aspect) {
  BorderLayer::updateBecause(sender, aspect);
  if (!menu_ || sender != menu_) return;
  if (aspect == rt::sel<"dispImage:"> || aspect == rt::sel<"selectable:">) {
    updateDisplayPoint();
    if (visible()) repaint();
  } else if (aspect == rt::sel<"append:"> && !subMenu_) {
    // The first child turns a plain row into one with a sub-menu, and removing the last child
    // turns it back.
    addSubMenu();
  } else if (aspect == rt::sel<"remove:"> && subMenu_ && subMenu_->menu() && subMenu_->menu()->size() == 0) {
    removeSubMenu();
  }
}

MenuItem* MenuItem::addSubMenu() {
  if (menu_ && (menu_->delayFormat() || menu_->children())) subMenu_ = defaultSubMenu();
  return this;
}

MenuItem* MenuItem::removeSubMenu() {
  if (subMenu_) subMenu_->free();
  subMenu_ = nullptr;
  return this;
}

rt::Object* MenuItem::awakeFrom(rt::AsciiFiler* filer) {
  BorderLayer::awakeFrom(filer);
  // An awakened row gets menu_ as an archived field, not through menu(), so it has to register
  // with the entry here.
  if (menu_) menu_->addDependent(this);
  return this;
}

void MenuItem::disownLinks() {
  BorderLayer::disownLinks();
  if (selectedItem_ && selectedItem_ != this) selectedItem_->notOwner();  // a row chosen names itself
  if (menu_) menu_->notOwner();
}

void MenuItem::terminate() {
  // Done while menu_ still names the entry, so that the entry does not keep a dependent that is
  // gone.
  if (menu_) menu_->removeDependent(this);
  menu_ = nullptr;
  removeSubMenu();
  BorderLayer::terminate();
}

// ---- TitleItem

TitleItem* TitleItem::initialize() {
  MenuItem::initialize();
  borderWidth(0);
  highlight();
  return this;
}

// Makes no sub-menu: the title's entry is the menu's root, whose children are already the rows
// below it.
MenuItem* TitleItem::defaultFormat() {
  outsideExtent(pt_add(image_extent(menu()), pt_make(4, 4)));
  return this;
}

MenuItem* TitleItem::activate() {
  if (!menu() || !menu()->selectable()) {
    EventQ::readEvent();
    return this;
  }
  PersisMenu* m = menuLayer();
  choose();
  for (;;) {
    // Reads before testing, so at least one event is consumed even when the title stands in no
    // menu layer.
    EventQ::readEvent();
    performActivation();
    if (!m || !m->buttonDown()) break;
    if (!outsideContainsPt(gp_currentEvent.position)) break;
  }
  if (!outsideContainsPt(gp_currentEvent.position) || gp_currentEvent.type == kEvTimeout) unchoose();
  return this;
}
