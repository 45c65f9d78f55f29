/*
 * Lays out a menu model as a column of rows, tracks the pointer over them and has the chosen row
 * perform its action. Setting the model frees the old rows and formats new ones; later the model's
 * append and remove notices are answered by comparing rows with children, so one row changes and
 * the rest stay. A press of the layer's button runs activate, which hands control to the row under
 * the pointer until the button is let go, and then performs what was chosen. Rows point at entries
 * they do not own, so they must be freed or detached before the entries are.
 */
#include "toolkit/controls/menu_layer.h"

#include <algorithm>

#include "core/system/signal_trap.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/menu_item.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/display/cursor.h"
#include "toolkit/graphics/disp_medium.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/platform/gp_palette.h"

TS_CLASS(PersisMenu, BorderLayer, TS_BORDER_LAYER_DESC "@si@@", rt::Archivable::yes,
         TS_FIELDS(receiver_, button_, titled_, menu_, entries_), TS_FACTORY("createInterfaceFor:", createInterfaceFor),
         TS_FACTORY("createInterfaceFor:button:", createInterfaceForButton),
         TS_FACTORY("createInterfaceFor:button:titled:", createInterfaceForButtonTitled), TS_OP("menu:", menu),
         TS_OP("menu", menu), TS_OP("receiver", receiver), TS_OP("receiver:", receiver), TS_OP("button", button),
         TS_OP("button:", button), TS_OP("defaultFormat", defaultFormat), TS_OP("adjust", adjust),
         TS_OP("activate", activate), TS_OP("performActionOn:with:", performActionOnWith),
         TS_OP("returnSelectedItem", returnSelectedItem), TS_OP("testActivateDone", testActivateDone));
TS_CLASS(UntitMenu, PersisMenu, TS_BORDER_LAYER_DESC "@si@@", rt::Archivable::yes, TS_FIELDS());

int32_t menu_inside_index() { return default_background_index(); }
// Falls back to black while there is no standard foreground colour.
int32_t menu_border_index() { return stdForeground ? stdForeground->colorIndex() : gp_blackIndex(); }

PersisMenu* PersisMenu::createInterfaceForButtonTitled(const rt::Class* cls, Menu* model, int32_t button,
                                                       int32_t titled) {
  rt::Object* o = (cls ? cls : staticClass())->create();
  auto* m = o && o->is<PersisMenu>() ? static_cast<PersisMenu*>(o) : nullptr;
  if (!m) return nullptr;
  m->initialize();
  m->borderWidth(2);
  // A negative value keeps what initialize set: titled for PersisMenu, untitled for UntitMenu. It
  // must be settled before menu(), which already makes the rows.
  if (titled >= 0) m->titled_ = titled;
  m->menu(model);
  // Comes after menu() because button() also passes the number to the rows, and they to their
  // sub-menus.
  m->button(button);
  m->insideColorIndex(menu_inside_index());
  m->borderColorIndex(menu_border_index());
  return m;
}

PersisMenu* PersisMenu::createInterfaceForButton(const rt::Class* cls, Menu* model, int32_t button) {
  return createInterfaceForButtonTitled(cls, model, button, -1);
}

PersisMenu* PersisMenu::createInterfaceFor(const rt::Class* cls, Menu* model) {
  return createInterfaceForButton(cls, model, 1);
}

PersisMenu* PersisMenu::initialize() {
  BorderLayer::initialize();
  titled_ = 1;
  receiver_ = nullptr;
  borderWidth(2);
  insideColorIndex(menu_inside_index());
  borderColorIndex(menu_border_index());
  return this;
}

UntitMenu* UntitMenu::initialize() {
  PersisMenu::initialize();
  setTitled(0);
  return this;
}

// The cast is unchecked: the front layers of a menu layer must all be MenuItems.
MenuItem* PersisMenu::row(uint32_t i) const { return static_cast<MenuItem*>(frontLayerAtIndex(i)); }

// Only a collection made by an ad-hoc model belongs to this layer; an ordinary one is the model's
// own and is merely forgotten. The model decides which, so this has to run while menu_ still names
// the one that made the entries.
void PersisMenu::freeAdHocEntries() {
  if (entries_ && menu_ && menu_->delayFormat()) entries_->freeContents()->free();
  entries_ = nullptr;
}

PersisMenu* PersisMenu::menu(Menu* model) {
  if (menu_) menu_->removeDependent(this);
  // Rows go first, because each one deregisters from its entry as it is terminated; then the
  // entries, and only then is the model replaced.
  freeFrontLayers();
  freeAdHocEntries();
  menu_ = model;
  if (menu_) menu_->addDependent(this);
  return defaultFormat();
}

PersisMenu* PersisMenu::receiver(rt::Object* r) {
  receiver_ = r;
  return this;
}

PersisMenu* PersisMenu::button(int32_t b) {
  button_ = int16_t(b);
  for (uint32_t i = 0; i < frontLayerCount(); ++i) row(i)->button(b);
  return this;
}

MenuItem* PersisMenu::defaultItemFor(Menu* entry) {
  return MenuItem::createInterfaceForButton(SRItem::staticClass(), entry, button_);
}

MenuItem* PersisMenu::defaultTitleItemFor(Menu* entry) {
  return MenuItem::createInterfaceForButton(TitleItem::staticClass(), entry, button_);
}

// Stacks the title and one row per child downwards from the origin. Children that are not Menus
// are passed over.
PersisMenu* PersisMenu::defaultFormat() {
  PT p = origin();
  int16_t w = 0;
  MenuItem* last = nullptr;
  auto place = [&](MenuItem* r) {
    r->attachTo(this);
    r->outsideOrigin(p);
    w = std::max(w, r->outsideWidth());
    p = pt_make(r->outsideLeft(), r->adjacentBottom());
    last = r;
  };
  if (titled_ && menu_) place(defaultTitleItemFor(menu_));
  freeAdHocEntries();
  entries_ = menu_ ? menu_->children() : nullptr;
  for (uint32_t i = 0; entries_ && i < entries_->size(); ++i) {
    rt::Object* e = entries_->at(int(i));
    if (e && e->is<Menu>()) place(defaultItemFor(static_cast<Menu*>(e)));
  }
  // The widest row is known only after all are placed, hence the second pass: rows of 44, 80 and
  // 60 all become 80 wide.
  for (uint32_t i = 0; i < frontLayerCount(); ++i) row(i)->outsideWidth(w);
  if (!last) return this;
  // The corner counts as part of the row, so with the origin at (0, 0) a last corner at (79, 47)
  // gives an extent of 80 x 48. layerExtent sets the size without spreading it over the rows
  // again.
  layerExtent(pt_add(pt_sub(last->outsideCorner(), origin()), pt_make(1, 1)));
  return this;
}

PersisMenu* PersisMenu::layerExtent(PT e) {
  BorderLayer::extent(e);
  return this;
}

// Resizes the layer and its rows together. The change in height is shared out evenly and the
// remainder goes one unit at a time to the first rows: 8 more over 3 rows gives 3, 3 and 2.
// Shrinking by 8 gives -3, -3 and -2, since the remainder takes the sign of the change.
Quad* PersisMenu::extent(PT e) {
  const PT old = extent();
  layerExtent(e);
  const uint32_t n = frontLayerCount();
  // Also keeps the division by n below from meeting zero.
  if (n == 0) return this;
  if (pt_y(e) != pt_y(old)) {
    const int d = pt_y(e) - pt_y(old);
    int r = d % int(n);
    const int q = (d - r) / int(n);
    PT p = origin();
    for (uint32_t i = 0; i < n; ++i) {
      MenuItem* it = row(i);
      int h = it->outsideHeight() + q;
      if (r > 0) ++h, --r;
      else if (r < 0) --h, ++r;
      it->outsideOrigin(p);
      it->outsideHeight(int16_t(h));
      p = pt_make(it->outsideLeft(), it->adjacentBottom());
    }
  }
  if (pt_x(e) != pt_x(old))
    for (uint32_t i = 0; i < n; ++i) row(i)->outsideWidth(pt_x(e));
  return this;
}

// Closes gaps and overlaps by stacking the rows again in their list order; sizes are left alone.
PersisMenu* PersisMenu::adjust() {
  PT p = origin();
  for (uint32_t i = 0; i < frontLayerCount(); ++i) {
    MenuItem* it = row(i);
    it->outsideOrigin(p);
    p = pt_make(it->outsideLeft(), it->adjacentBottom());
  }
  return this;
}

PersisMenu* PersisMenu::sizeNewItem(MenuItem* r) {
  // Takes the width of the last row, so it must be called before the new row is attached and could
  // be measured against itself.
  if (const uint32_t n = frontLayerCount()) r->outsideWidth(row(n - 1)->outsideWidth());
  return this;
}

PersisMenu* PersisMenu::adjustSizeForNewItem(MenuItem* r) {
  // Uses layerExtent because extent would stretch the existing rows to fill the added height.
  return layerExtent(pt_make(width(), height() + r->outsideHeight()));
}

PersisMenu* PersisMenu::adjustSizeForRemovedItem(MenuItem* r) {
  return layerExtent(pt_make(width(), height() - r->outsideHeight()));
}

// The first child that is not the entry of the row at the same place is the new one; it goes
// before that row.
PersisMenu* PersisMenu::append() {
  const bool shown = visible();
  if (shown) erase();
  rt::OrdCltn* kids = menu_ ? menu_->children() : nullptr;
  const uint32_t rows = frontLayerCount();
  // Row numbers run one ahead of child numbers when a title occupies row 0.
  uint32_t r = titled_ ? 1 : 0;
  MenuItem* previous = titled_ && rows ? row(0) : nullptr;
  MenuItem* reference = nullptr;
  Menu* added = nullptr;
  for (uint32_t c = 0; kids && c < kids->size(); ++c, ++r) {
    auto* child = static_cast<Menu*>(kids->at(int(c)));
    // All existing rows matched, so the new child stands at the end.
    if (r >= rows) {
      added = child;
      reference = rows ? row(rows - 1) : nullptr;
      break;
    }
    // With rows title, A, C and children A, B, C, the A's match, then B meets the row of C: B is
    // the new entry, A's row the previous one and C's row the reference.
    if (!child->isEqual(row(r)->menu())) {
      added = child;
      reference = row(r);
      break;
    }
    previous = row(r);
  }
  if (added) {
    MenuItem* fresh = defaultItemFor(added);
    if (reference) sizeNewItem(fresh);
    fresh->attachTo(this);
    rt::OrdCltn* order = frontLayers();
    // attachTo has already entered the row in the list, at a place that need not match the
    // child's, so it is taken out and put in again. With neither a previous nor a reference row
    // the menu was empty and the row is simply added.
    order->remove(fresh);
    if (previous) order->insertAfter(fresh, previous);
    else if (reference) order->atInsert(order->offsetOf(reference), fresh);
    else order->add(fresh);
    adjustSizeForNewItem(fresh);
    adjust();
  }
  if (shown) show();
  return this;
}

// Finds the first row whose entry no longer matches the child at the same place: with rows A, B, C
// and children A, C, the row of B meets C and goes. A row past the last child goes likewise.
PersisMenu* PersisMenu::remove() {
  const bool shown = visible();
  if (shown) erase();
  rt::OrdCltn* kids = menu_ ? menu_->children() : nullptr;
  const uint32_t rows = frontLayerCount();
  MenuItem* doomed = nullptr;
  uint32_t c = 0;
  for (uint32_t r = titled_ ? 1 : 0; r < rows; ++r, ++c) {
    if (!kids || c >= kids->size() || !kids->at(int(c))->isEqual(row(r)->menu())) {
      doomed = row(r);
      break;
    }
  }
  if (!doomed && rows > uint32_t(titled_ ? 1 : 0)) doomed = row(rows - 1);
  if (doomed) {
    removeFrontLayer(doomed);
    // Needs the removed row's height, so the row is freed only afterwards.
    adjustSizeForRemovedItem(doomed);
    doomed->free();
    adjust();
  }
  if (shown) show();
  return this;
}

void PersisMenu::updateBecause(rt::Object* sender, rt::Sel aspect) {
  BorderLayer::updateBecause(sender, aspect);
  if (!menu_ || sender != menu_) return;
  if (aspect == rt::sel<"free">) {
    // The rows let go of their entries while these still exist; after that the ad-hoc entries, the
    // model pointer and the rows can go. An empty 1 x 1 layer remains.
    for (uint32_t i = 0; i < frontLayerCount(); ++i) row(i)->menu(nullptr);
    freeAdHocEntries();  // the entries an ad-hoc model made belong to this layer
    menu_ = nullptr;
    entries_ = nullptr;
    freeFrontLayers();
    layerExtent(pt_make(1, 1));
  } else if (aspect == rt::sel<"append:">) {
    append();
  } else if (aspect == rt::sel<"remove:">) {
    remove();
  }
}

// The menu cursor: the standard 16 x 16 cursor whose hot spot is at (7, 8), the plus.
Cursor* PersisMenu::defaultCursor() { return Cursor::plusCursor(); }

// Buttons are numbered 1 left, 2 right, 3 middle, as in the press handlers below. Any other number
// counts as never down, which ends tracking after one pass.
int PersisMenu::buttonDown() const {
  switch (button_) {
    case 1: return gp_currentEvent.left_down ? 1 : 0;
    case 2: return gp_currentEvent.right_down ? 1 : 0;
    case 3: return gp_currentEvent.middle_down ? 1 : 0;
    default: return 0;
  }
}

PersisMenu* PersisMenu::activate() {
  Cursor::push(defaultCursor());
  for (;;) {
    Layer* r = frontLayerContaining(gp_currentEvent.position);
    // A row's activate returns once the pointer leaves it or the button is up, and the next pass
    // looks up the row now under the pointer. Between rows an event is read here, otherwise the
    // position would never change.
    if (r) static_cast<MenuItem*>(r)->activate();
    else EventQ::readEvent();
    if (!buttonDown() || testActivateDone()) break;
  }
  Cursor::pop();
  return this;
}

// Answers 0 for a button that is not this menu's. Otherwise the whole gesture is tracked before
// the action is sent, and the answer is 1 even if nothing was chosen.
int PersisMenu::pressedWith(int32_t which) {
  if (button_ != which) return 0;
  activate();
  performActionOnWith(receiver_, backLayer());
  return 1;
}

int PersisMenu::leftButtonDown() { return pressedWith(1); }
int PersisMenu::middleButtonDown() { return pressedWith(3); }
int PersisMenu::rightButtonDown() { return pressedWith(2); }

int32_t PersisMenu::performActionOnWith(rt::Object* target, rt::Object* argument) {
  // A menu let go because the program is to end chooses nothing.
  if (u_exit_requested()) return 0;
  int32_t any = 0;
  for (uint32_t i = 0; i < frontLayerCount(); ++i)
    if (row(i)->performActionOnWith(target, argument)) any = 1;
  return any;
}

MenuItem* PersisMenu::returnSelectedItem() {
  // Takes the first chosen row and clears its mark, so asking again does not give the same choice
  // twice.
  for (uint32_t i = 0; i < frontLayerCount(); ++i)
    if (row(i)->selected()) return row(i)->returnSelectedItem();
  return nullptr;
}

void PersisMenu::disownLinks() {
  BorderLayer::disownLinks();
  // Entries are disowned unless an ad-hoc model made them, matching what freeAdHocEntries frees.
  if (entries_ && !(menu_ && menu_->delayFormat())) entries_->notOwner();
  if (receiver_) receiver_->notOwner();
  if (menu_) menu_->notOwner();
}

rt::Object* PersisMenu::awakeFrom(rt::AsciiFiler* filer) {
  BorderLayer::awakeFrom(filer);
  // Registers again with the model, since an awakened layer did not receive it through menu().
  if (menu_) menu_->addDependent(this);
  return this;
}

void PersisMenu::terminate() {
  if (menu_) menu_->removeDependent(this);
  // Same order as in menu(): rows before entries, and menu_ cleared last because freeAdHocEntries
  // consults it.
  freeFrontLayers();
  freeAdHocEntries();
  menu_ = nullptr;
  BorderLayer::terminate();
}
