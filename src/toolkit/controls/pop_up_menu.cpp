#include "toolkit/controls/pop_up_menu.h"

#include <algorithm>

#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/menu.h"
#include "toolkit/display/cursor.h"
#include "toolkit/display/display.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/geometry/rect_list.h"
#include "toolkit/resources/bit_map.h"
#include "toolkit/events/transparent_controller.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_window.h"

TS_CLASS(PopUpMenu, PersisMenu, TS_BORDER_LAYER_DESC "@si@@@@", rt::Archivable::yes, TS_FIELDS(menuImage_, savedUnder_),
         TS_FACTORY("useBuffering", useBuffering), TS_OP("activateAt:", activateAt),
         TS_OP("activateAt:actionArg:", activateAtActionArg), TS_OP("openAt:object:", openAtObject),
         TS_OP("openAt:", openAt), TS_OP("close", close), TS_OP("formatAdHocSubMenu", formatAdHocSubMenu),
         TS_OP("makeImage", makeImage));
TS_CLASS(DropDownMenu, PopUpMenu, TS_BORDER_LAYER_DESC "@si@@@@", rt::Archivable::yes, TS_FIELDS());
TS_CLASS(SRMenu, PopUpMenu, TS_BORDER_LAYER_DESC "@si@@@@", rt::Archivable::yes, TS_FIELDS(),
         TS_OP("openUp", openUp));
TS_CLASS(SRItem, MenuItem, TS_BORDER_LAYER_DESC "ii@@@i@i", rt::Archivable::yes, TS_FIELDS(subArea_, arrowPoint_),
         TS_OP("subMenuRect", subMenuRect), TS_OP("calculateSubArea", calculateSubArea),
         TS_OP("updateArrowPoint", updateArrowPoint), TS_OP("consumeSlop:", consumeSlop));

namespace {

constexpr int kArrowWidth = 8, kArrowHeight = 10;
// Ten rows of one word, the leftmost pixel in the lowest bit: a right-pointing arrow.
constexpr uint8_t kArrowBits[kArrowHeight * 2] = {0x08, 0, 0x18, 0, 0x38, 0, 0x7F, 0, 0xFF, 0,
                                                   0xFF, 0, 0x7F, 0, 0x38, 0, 0x18, 0, 0x08, 0};
BitMap* g_arrow = nullptr;

}  // namespace

Quad* popup_display_area() {
  if (Display* d = current_display()) return d->displayArea();
  return baseLayer;
}

void layer_pop_up_at(Layer* layer, PT p) {
  layer->outsideOrigin(p);
  if (Quad* area = popup_display_area()) {
    RectList* box = layer->displayBox();
    if (box->translateWithin(area) != 0) layer->outsideOrigin(box->origin());
    RectList::release(box);
  }
  Cursor::cursorOff();
  layer->saveBackground();
  Cursor::cursorOn();
  layer->show();
}

void layer_close_up(Layer* layer) {
  layer->menuVisible(0);
  Cursor::cursorOff();
  layer->restoreBackground();
  Cursor::cursorOn();
}

// ---- PopUpMenu

PopUpMenu* PopUpMenu::activateAt(PT p) { return openAtObject(p, nullptr); }
PopUpMenu* PopUpMenu::activateAtActionArg(PT p, rt::Object* argument) { return openAtObject(p, argument); }

PopUpMenu* PopUpMenu::openAtObject(PT p, rt::Object* argument) {
  openAt(p);
  activate();
  close();
  performActionOnWith(receiver(), argument);
  return this;
}

void PopUpMenu::showOverDisplay(bool direct) {
  Cursor::cursorOff();
  RectList* box = displayBox();
  if (savedUnder_) savedUnder_->free();
  savedUnder_ = BitMap::fromDisplay(box);
  RectList::release(box);
  Cursor::cursorOn();
  if (direct) {
    menuVisible(1);
    displayMenu();
  } else {
    show();
  }
}

PopUpMenu* PopUpMenu::openAt(PT p) {
  if (menu() && menu()->delayFormat()) formatAdHocSubMenu();
  outsideOrigin(p);
  if (Quad* area = popup_display_area()) {
    RectList* box = displayBox();
    if (box->translateWithin(area) != 0) outsideOrigin(box->origin());
    RectList::release(box);
  }
  showOverDisplay(true);
  return this;
}

PersisMenu* PopUpMenu::activate() {
  Cursor::push(defaultCursor());
  // The release ends the menu also when the pointer has left the window.
  const bool held = gp_holdPointer(gp_mainWindow());
  for (;;) {
    Layer* r = frontLayerContaining(gp_currentEvent.position);
    if (r) static_cast<MenuItem*>(r)->quickActivate();
    else EventQ::readEvent();
    if (!buttonDown() || testActivateDone()) break;
  }
  if (held) gp_letGoPointer();
  Cursor::pop();
  return this;
}

PopUpMenu* PopUpMenu::close() {
  Cursor::cursorOff();
  if (savedUnder_ && currentMedium)
    savedUnder_->displayAtSizeRuleClipByOnOffsetBy(outsideOrigin(), outsideExtent(), 3, currentMedium->clipList(),
                                                   currentMedium, 0);
  Cursor::cursorOn();
  if (savedUnder_) savedUnder_->free();
  savedUnder_ = nullptr;
  menuVisible(0);
  return this;
}

PopUpMenu* PopUpMenu::formatAdHocSubMenu() {
  Cursor::push(Cursor::builtin(Cursor::kBusy));
  freeFrontLayers();
  freeAdHocEntries();
  defaultFormat();
  Cursor::pop();
  return this;
}

PersisMenu* PopUpMenu::defaultFormat() {
  PersisMenu::defaultFormat();
  makeImage();
  return this;
}

PersisMenu* PopUpMenu::sizeNewItem(MenuItem* r) {
  int16_t w = r->outsideWidth();
  for (uint32_t i = 0; i < frontLayerCount(); ++i) w = std::max(w, frontLayerAtIndex(i)->outsideWidth());
  r->outsideWidth(w);
  for (uint32_t i = 0; i < frontLayerCount(); ++i) frontLayerAtIndex(i)->outsideWidth(w);
  return this;
}

PersisMenu* PopUpMenu::adjustSizeForNewItem(MenuItem* r) {
  return layerExtent(pt_make(r->outsideWidth(), height() + r->outsideHeight()));
}

void PopUpMenu::terminate() {
  if (savedUnder_) savedUnder_->free();
  if (menuImage_) menuImage_->free();
  savedUnder_ = menuImage_ = nullptr;
  PersisMenu::terminate();
}

MenuItem* DropDownMenu::defaultTitleItemFor(Menu* entry) {
  return MenuItem::createInterfaceForButton(MenuTitleItem::staticClass(), entry, button());
}

// ---- SRMenu

SRMenu* SRMenu::initialize() {
  PopUpMenu::initialize();
  setTitled(0);
  return this;
}

int SRMenu::testActivateDone() { return outsideContainsPt(gp_currentEvent.position) ? 0 : 1; }

SRMenu* SRMenu::openUp() {
  if (menu() && menu()->delayFormat()) formatAdHocSubMenu();
  showOverDisplay(true);
  return this;
}

// ---- SRItem

const uint8_t* SRItem::arrowBits() { return kArrowBits; }

BitMap* SRItem::arrow() {
  if (g_arrow) return g_arrow;
  g_arrow = BitMap::withImage(pt_make(kArrowWidth, kArrowHeight), kArrowBits, 1);
  g_arrow->convertToColor(default_text_index());
  g_arrow->convertColorTo(0, menu_inside_index());
  return g_arrow;
}

SRItem* SRItem::initialize() {
  MenuItem::initialize();
  borderWidth(0);
  arrow();
  return this;
}

PT SRItem::formatSize() const {
  rt::Object* o = dispImage();
  const PT img = o && o->is<Quad>() ? static_cast<Quad*>(o)->extent() : PT(0);
  const int w = pt_x(img), h = pt_y(img);
  if (!subMenu()) return pt_make(w + 4, h + 4);
  return pt_make(w + 2 * kArrowWidth + 8, std::max(h, kArrowHeight) + 4);
}

MenuItem* SRItem::defaultFormat() {
  if (!subArea_) {
    subArea_ = rt::make<Layer>();
    subArea_->initialize();
    subArea_->controller(TransCtlr::create(TransCtlr::staticClass()));
    subArea_->attachTo(this);
  }
  Menu* m = menu();
  subMenuField() = m && (m->delayFormat() || m->children()) ? defaultSubMenu() : nullptr;
  outsideExtent(formatSize());
  return this;
}

Quad* SRItem::extent(PT e) {
  MenuItem::extent(e);
  calculateSubArea();
  return this;
}

SRItem* SRItem::calculateSubArea() {
  if (!subMenu() || !subArea_) return this;
  const int x = outsideLeft() + int(5.0 * outsideWidth() / 6);
  subArea_->outsideOrigin(pt_make(x, outsideTop()));
  subArea_->outsideCorner(outsideCorner());
  return this;
}

MenuItem* SRItem::updateDisplayPoint() {
  MenuItem::updateDisplayPoint();
  return updateArrowPoint();
}

SRItem* SRItem::updateArrowPoint() {
  arrowPoint_ = pt_make(width() - kArrowWidth - 1, (height() - kArrowHeight) / 2);
  return this;
}

Layer* SRItem::displayLayer() {
  MenuItem::displayLayer();
  if (!subMenu() && !(menu() && menu()->delayFormat())) return this;
  BitMap* a = arrow();
  const int32_t kept = a->isHighlighted();
  if (isHighlighted()) a->highlight();
  else a->unHighlight();
  displayAt(a, arrowPoint_);
  if (kept) a->highlight();
  else a->unHighlight();
  return this;
}

// Opens the sub-menu once the pointer is in the right-most sixth of the row, and follows it until
// the button is released or the pointer settles elsewhere in the parent menu.
MenuItem* SRItem::performActivation() {
  PopUpMenu* sub = subMenu();
  if (!sub || !subArea_ || !subArea_->outsideContainsPt(gp_currentEvent.position)) return this;
  sub->outsideOrigin(pt_make(adjacentRight(), adjacentTop() - sub->borderWidth()));
  PT moved = 0;
  if (Quad* area = popup_display_area()) {
    RectList* box = sub->displayBox();
    moved = box->translateWithin(area);
    sub->outsideOrigin(box->origin());
    RectList::release(box);
  }
  static_cast<SRMenu*>(sub)->openUp();
  PersisMenu* parent = menuLayer();
  for (;;) {
    const PT start = gp_currentEvent.position;
    sub->activate();
    if (!sub->buttonDown()) break;
    const PT p = gp_currentEvent.position;
    const bool inRow = outsideContainsPt(p) != 0, inSub = sub->outsideContainsPt(p) != 0;
    if (!inRow && !inSub && parent && parent->outsideContainsPt(p) && !consumeSlop(start)) break;
    if (pt_x(moved) < 0 && pt_x(p) < sub->left() && !inRow) break;
  }
  sub->close();
  if (MenuItem* chosen = sub->returnSelectedItem()) chosenInSubMenu(chosen);
  return this;
}

int SRItem::consumeSlop(PT start) {
  if (!slopTime()) return 0;
  const PT p = gp_currentEvent.position;
  if (pt_y(p) <= pt_y(start)) return 0;
  PopUpMenu* sub = subMenu();
  const bool subRight = sub && sub->left() >= right();
  return (subRight && pt_x(p) > pt_x(start)) || pt_x(p) < pt_x(start) ? 1 : 0;
}

MenuItem* SRItem::addSubMenu() {
  MenuItem::addSubMenu();
  PersisMenu* m = menuLayer();
  if (m && m->is<PopUpMenu>()) {
    outsideExtent(formatSize());
    m->sizeNewItem(this);
    m->layerExtent(pt_make(outsideWidth(), m->height()));
  } else {
    calculateSubArea();
  }
  if (subMenu()) display();
  return this;
}

MenuItem* SRItem::removeSubMenu() {
  MenuItem::removeSubMenu();
  if (visible()) display();
  return this;
}

void SRItem::terminate() {
  // Freeing a menu's rows frees their front layers first; the sub-area may be gone already.
  if (subArea_ && hasFrontLayer(subArea_)) subArea_->free();
  subArea_ = nullptr;
  MenuItem::terminate();
}
