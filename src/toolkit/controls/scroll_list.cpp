/*
 * Shows an ordered model of equal-height items as a scrolling stack, and lets the user select,
 * delete and drag them. The stack's position is one 64-bit number, firstOffset_, from which
 * placeItems derives the layers' places; layouts, bar movements and automatic scrolling end there.
 * Presses on items reach the list as announcements through updateBecause. A drop takes two steps:
 * willAcceptDropOfAt leaves the insertion row in acceptY_, and acceptDropOfAt inserts at that row,
 * so an offer has to come first. The item area borrows its layers from the model, so the list lets
 * go of them before it ends.
 */
#include "toolkit/controls/scroll_list.h"

#include <algorithm>
#include <vector>

#include "core/key_codes.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/controls/scroll_bar.h"
#include "toolkit/controls/scroller.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/echoes/rubber_line.h"
#include "toolkit/events/timer.h"

// The item area: tells its list when the drag machinery takes an item out of it, and leaves the
// right button pressed beside the items to its list, whose menu that press opens.
class ScrollListArea : public OpaqueLayer {
  TS_OBJECT(ScrollListArea)
 public:
  ScrollListArea() = default;
  explicit ScrollListArea(rt::ArchiveInit a) : OpaqueLayer(a) {}
  ScrollList* list = nullptr;
  int rightButtonDown() override { return list ? 0 : OpaqueLayer::rightButtonDown(); }
  Layer* removedLayerAt(Layer* l, PT) override {
    // The pointer is null until createComponents or awakeFrom sets it, and layers other than items
    // leave without notice to the list.
    if (list && l && l->is<DropItem>()) list->itemDraggedOut(static_cast<DropItem*>(l));
    return this;
  }
};

// The list's scroller: bar length and position from the items' 64-bit extent rather than the
// layers' 16-bit places (far items are parked), and bar movements scroll the list itself.
class ListScroller : public LayerScroller {
  TS_OBJECT(ListScroller)
 public:
  // Null when the client is another kind of area, as a subclass of the list may supply;
  // updateWidget and updateClient then fall back to the base scroller.
  ScrollList* list() const {
    return client_ && client_->is<ScrollListArea>() ? static_cast<ScrollListArea*>(client_)->list : nullptr;
  }
  // The area and the items together: (first row, rows) relative to the area's top.
  void extentOf(const ScrollList* l, int64_t& org, int64_t& ext) const {
    // Needs a client that list() has accepted, as client_ is not checked here. With the area at
    // rows 20 to 119 and 300 rows of items starting at -29, lo is -29 and hi is 270, so org is -49
    // and ext is 300.
    const int64_t top = client_->top(), bottom = client_->bottom();
    int64_t lo = top, hi = bottom;
    if (l->size()) {
      lo = std::min(lo, l->firstTop());
      hi = std::max(hi, l->firstTop() + l->contentsHeight() - 1);
    }
    org = lo - top;
    ext = hi - lo + 1;
  }
  LayerScroller* updateWidget() override {
    const ScrollList* l = list();
    if (!l) return LayerScroller::updateWidget();
    int64_t org = 0, ext = 0;
    extentOf(l, org, ext);
    const int64_t win = client_->height();
    double length = 1, edge = 0;
    // A window as tall as the extent keeps the full-length bar at edge 0. Otherwise a 100-row
    // window on an extent of 300 with org -49 gives length 0.33 and edge 0.16.
    if (win != ext && ext > 0) {
      length = double(win) / double(ext);
      edge = double(-org) / double(ext);
    }
    toWidget(rt::sel<"setBarLength:">, length);
    toWidget(rt::sel<"setBarEdgePosition:">, edge);
    busy_ = 1;
    toWidget(rt::sel<"update">);
    busy_ = 0;
    return this;
  }
  LayerScroller* startScroll() override {
    // Keeps the bar's edge at the start of a movement, so that updateClient can scroll by the
    // difference from it.
    lastEdge_ = toWidget(rt::sel<"getBarEdgePosition">).dbl();
    return this;
  }
  LayerScroller* updateClient() override {
    ScrollList* l = list();
    if (!l) return LayerScroller::updateClient();
    int64_t org = 0, ext = 0;
    extentOf(l, org, ext);
    const double e = toWidget(rt::sel<"getBarEdgePosition">).dbl();
    // A bar moving down gives a negative delta, so the items go up: from 0.20 to 0.30 with ext 300
    // it is -30 rows.
    const double delta = (lastEdge_ - e) * double(ext);
    lastEdge_ = e;
    // Rounds to the nearest row in both directions; the cast alone would cut towards zero.
    const int64_t d = int64_t(delta >= 0 ? delta + 0.5 : delta - 0.5);
    if (d == 0) return this;
    // The flag covers the whole call because scrollItemsBy announces scrollContents: on the client
    // area while it runs.
    busy_ = 1;
    l->scrollItemsBy(d);  // the bar is where the user put it
    busy_ = 0;
    return this;
  }

 private:
  double lastEdge_ = 0;
};

TS_CLASS(DropItem, OpaqueLayer, TS_BORDER_LAYER_DESC "@@ii" "@", rt::Archivable::yes, TS_FIELDS(title_),
         TS_FACTORY("new", create), TS_OP("getTitleSTR", getTitleSTR), TS_OP("setTitleSTR:", setTitleSTR),
         TS_OP("askDelete", askDelete));
// Archived with its list, which tells it again whose area it is when read.
TS_CLASS(ScrollListArea, OpaqueLayer, TS_BORDER_LAYER_DESC "@@ii", rt::Archivable::yes, TS_FIELDS());
TS_CLASS(ListScroller, LayerScroller, "#SS@@ifffff", rt::Archivable::yes, TS_FIELDS());
// firstOffset_ and heldItems_ are not among the archived fields: awakeFrom sets the first again,
// and the second is filled only while a file is being written.
TS_CLASS(ScrollList, OpaqueLayer, TS_BORDER_LAYER_DESC "@@ii" "@@@@@@@@iii", rt::Archivable::yes,
         TS_FIELDS(titleBar_, appLayer_, vScroller_, hScroller_, dropLine_, timer_, theList_, selection_, acceptY_,
                   vScrollerShown_, hScrollerShown_),
         TS_FACTORY("new", create), TS_OP("getTitleSTR", getTitleSTR), TS_OP("setTitleSTR:", setTitleSTR),
         TS_OP("updateAll", updateAll), TS_OP("format", format), TS_OP("updateScrollers", updateScrollers),
         TS_OP("size", size), TS_OP("setList:", setList), TS_OP("add:", add), TS_OP("remove:", remove),
         TS_OP("free:", free), TS_OP("removeAll", removeAll), TS_OP("freeContents", freeContents),
         TS_OP("layoutFromStart", layoutFromStart), TS_OP("layoutFromEnd", layoutFromEnd),
         TS_OP("layoutFrom:yPos:", layoutFromYPos), TS_OP("select:", select), TS_OP("deselect", deselect),
         TS_OP("selectionActivate", selectionActivate), TS_OP("selectionDeactivate", selectionDeactivate),
         TS_OP("selectionDelete", selectionDelete), TS_OP("deleteAll", deleteAll),
         TS_OP("displayMenuForButton:", displayMenuForButton), TS_OP("update", update));

namespace {
// One setting shared by the lists and the items; null leaves the question to dialog_decide.
ScrollList::Decide g_decide = nullptr;
int decide(const char* text) { return g_decide ? g_decide(text) : dialog_decide(text); }
}  // namespace

void ScrollList::setDecide(Decide d) { g_decide = d; }

// ---- DropItem

DropItem* DropItem::create(const rt::Class* cls) {
  // A null class stands for this one, and a class whose objects are not DropItems gives a null
  // result.
  rt::Object* o = (cls ? cls : staticClass())->create();
  auto* d = o && o->is<DropItem>() ? static_cast<DropItem*>(o) : nullptr;
  if (!d) return nullptr;
  d->initialize();
  d->extent(d->defaultExtent());
  return d;
}

DropItem* DropItem::initialize() {
  OpaqueLayer::initialize();
  borderWidth(1);
  return createComponents();
}

DropItem* DropItem::createComponents() {
  title_ = rt::CharString::str(rt::CharString::staticClass(), defaultTitleSTR());
  return this;
}

const char* DropItem::getTitleSTR() const { return title_ ? static_cast<rt::CharString*>(title_)->str() : ""; }
DropItem* DropItem::setTitleSTR(const char* text) {
  if (title_) static_cast<rt::CharString*>(title_)->assignSTR(text ? text : "");
  return this;
}

DropItem* DropItem::askDelete() {
  if (decide(" Are you sure you want \n to delete this item ? ")) deleteLayer();
  return this;
}

int DropItem::leftButtonDown() {
  // Announced before the base layer handles the press, so that the list's updateBecause can select
  // the item before a drag begins.
  changed(rt::sel<"leftButtonDown">);
  OpaqueLayer::leftButtonDown();
  return 1;
}

int DropItem::rightButtonDown() {
  rt::Owned<rt::Object> menu(defaultMenu());
  // Without a menu the press is consumed silently and the list keeps its selection; with one, the
  // announcement below makes the list deselect.
  if (!menu) return 1;
  changed(rt::sel<"rightButtonDown">);
  if (!menu->is<Menu>()) return 1;
  // Declared after menu, so the pop-up is destroyed before the menu it was made from.
  rt::Owned<PersisMenu> popUp(
      PopUpMenu::createInterfaceForButton(PopUpMenu::staticClass(), static_cast<Menu*>(menu.get()), 2));
  if (popUp && popUp->is<PopUpMenu>()) static_cast<PopUpMenu*>(popUp.get())->openAtObject(EventQ::origin(), this);
  return 1;
}

void DropItem::terminate() {
  if (title_) title_->free();
  title_ = nullptr;
  OpaqueLayer::terminate();
}

// ---- ScrollList

ScrollList* ScrollList::create(const rt::Class* cls) {
  rt::Object* o = (cls ? cls : staticClass())->create();
  auto* l = o && o->is<ScrollList>() ? static_cast<ScrollList*>(o) : nullptr;
  if (!l) return nullptr;
  // The parts have to exist before the extent is set, because extent lays them out through
  // updateAll.
  l->initialize();
  l->extent(l->defaultExtent());
  return l;
}

ScrollList* ScrollList::initialize() {
  OpaqueLayer::initialize();
  // The base version is named because this class's own borderWidth ignores its argument, which
  // keeps the frame at two pixels.
  BorderLayer::borderWidth(2);
  appearsNear(1);
  theList_ = nullptr;
  selection_ = nullptr;
  acceptY_ = kNoLine;
  return createComponents();
}

ScrollList* ScrollList::createComponents() {
  dropLine_ = rt::make<RubberLine>();
  timer_ = Timer::create(Timer::staticClass());
  titleBar_ = defaultTitleBar();
  if (titleBar_) addFrontLayer(titleBar_);
  appLayer_ = defaultAppLayer();
  if (!appLayer_) {
    // Reported, and the list goes on with the standard area rather than without any.
    error("appLayer is nil");
    appLayer_ = ScrollList::defaultAppLayer();
  }
  // The back pointer carries both the news of dragged-out items and ListScroller's 64-bit
  // scrolling; an area of another class does not get one here.
  if (appLayer_->is<ScrollListArea>()) static_cast<ScrollListArea*>(appLayer_)->list = this;
  addFrontLayer(appLayer_);
  // The scroller is made for the item area as its client, so appLayer_ has to be settled, fallback
  // included, before this.
  vScroller_ = static_cast<LayerScroller*>(LayerScroller::newVerticalFor(ListScroller::staticClass(), appLayer_));
  vScroller_->attachTo(this);
  vScrollerShown_ = 1;
  hScrollerShown_ = 0;
  return this;
}

StringLayer* ScrollList::defaultTitleBar() {
  StringLayer* bar = StringLayer::str(StringLayer::staticClass(), defaultTitleSTR());
  bar->borderWidth(0);
  bar->appearsNear(0);
  return bar;
}

BorderLayer* ScrollList::defaultAppLayer() {
  auto* area = rt::make<ScrollListArea>();
  area->initialize();
  area->borderWidth(2);
  area->appearsNear(0);
  return area;
}

const char* ScrollList::getTitleSTR() const { return titleBar_ ? titleBar_->str() : ""; }
ScrollList* ScrollList::setTitleSTR(const char* text) {
  if (titleBar_) titleBar_->assignSTR(text);
  return this;
}

Quad* ScrollList::extent(PT e) {
  OpaqueLayer::extent(e);
  updateAll();
  return this;
}

ScrollList* ScrollList::updateAll() {
  format();
  return updateScrollers();
}

// Stacks the title over the item area, with the scroller at the area's right. In a 200 by 300 list
// at the origin, with a title 22 high and a scroller 16 wide, the title is 184 wide and the area
// starts at row 22 with an extent of 184 by 278.
ScrollList* ScrollList::format() {
  if (!appLayer_) return this;
  const int X = left(), Y = top(), W = width(), H = height();
  const int sw = vScrollerShown_ ? vScroller_->getWidth() : 0;
  int T = 0;
  if (titleBar_) {
    titleBar_->outsideOrigin(pt_make(X, Y));
    titleBar_->outsideWidth(int16_t(W - sw));
    T = titleBar_->outsideHeight();
  }
  appLayer_->originExtent(pt_make(X, Y + T), pt_make(W - sw, H - T));
  if (vScrollerShown_) {
    // Read from the area's new place, so the area has to be set before the scroller.
    vScroller_->setOrigin(pt_make(appLayer_->adjacentRight(), appLayer_->outsideTop()));
    vScroller_->setHeight(H - T);
  }
  return this;
}

ScrollList* ScrollList::updateScrollers() {
  if (vScrollerShown_ && vScroller_ && vScroller_->getClient()) vScroller_->update();
  return this;
}

uint32_t ScrollList::size() const { return theList_ ? theList_->size() : 0; }
// The caller makes sure that there is a model and that i is below its size.
DropItem* ScrollList::itemAt(uint32_t i) const { return static_cast<DropItem*>(theList_->at(int(i))); }
int32_t ScrollList::areaTop() const { return appLayer_->top(); }
int32_t ScrollList::areaBottom() const { return appLayer_->bottom(); }

// Decides whether an item fits: it must be a DropItem as high as the first one, since the layout
// finds places by multiplying one height by the index. An empty model takes any height, and the
// item that goes in then sets it.
int ScrollList::isValidItem(rt::Object* item) {
  if (!theList_) {
    error(rt::sel<"isValidItem:">, "the list is nil");
    return 0;
  }
  if (!item || item == this || !item->is<DropItem>()) return 0;
  if (theList_->isEmpty()) return 1;
  return static_cast<DropItem*>(item)->outsideHeight() == itemAt(0)->outsideHeight() ? 1 : 0;
}

// A non-empty current model sets the height for the new one too. With 20-row items in the list, a
// model of 24-row items is refused; with no model or an empty one, it passes if its own items
// agree.
int ScrollList::isValidList(rt::OrdCltn* model) {
  if (!model || static_cast<rt::Object*>(model) == this) return 0;
  if (model->size() > maxSize()) return 0;
  if (model->isEmpty()) return 1;
  // Without a model yet, the items are compared with the first of the new one.
  for (uint32_t i = 0; i < model->size(); ++i) {
    rt::Object* o = model->at(int(i));
    if (!o || !o->is<DropItem>()) return 0;
    const int16_t h = static_cast<DropItem*>(o)->outsideHeight();
    const int16_t want = theList_ && !theList_->isEmpty()
                             ? itemAt(0)->outsideHeight()
                             : static_cast<DropItem*>(model->at(0))->outsideHeight();
    if (h != want) return 0;
  }
  return 1;
}

ScrollList* ScrollList::setList(rt::OrdCltn* model) {
  if (!isValidList(model)) {
    error(rt::sel<"setList:">, "not a valid list");
    return this;
  }
  // Takes the old items out of the area, which would otherwise show them together with the new
  // ones.
  removeAll();
  // The previous model no longer tells this list of its changes.
  if (theList_ && theList_ != model) theList_->removeDependent(this);
  theList_ = model;
  for (uint32_t i = 0; i < model->size(); ++i) add(itemAt(i));
  layoutFromStart();
  model->addDependent(this);
  return this;
}

// Puts the item in the area and listens to it, but leaves the model and the positions alone;
// callers see to the model and then lay out. The item's width is made to follow the area's.
ScrollList* ScrollList::add(DropItem* item) {
  item->borderWidth(1);
  item->outsideWidth(appLayer_->width());
  appLayer_->addFrontLayer(item);
  item->addDependent(this);
  return this;
}

// Takes the item out of the area but not out of the model. A selected item is deselected first,
// while it is still in the area, so selection_ does not go on pointing at a layer that free then
// releases.
ScrollList* ScrollList::remove(DropItem* item) {
  if (item == selection_) deselect();
  item->removeDependent(this);
  item->erase();
  appLayer_->removeFrontLayer(item);
  return this;
}

ScrollList* ScrollList::removeAll() {
  deselect();
  // One erase of the whole area rather than one per item: each erase recomputes the clip lists
  // of every item still there.
  const int wasVisible = appLayer_->visible();
  if (wasVisible) appLayer_->erase();
  // Works from the last layer back and reads the count again on each round, as a removal shortens
  // the collection. The model keeps its items.
  while (uint32_t n = appLayer_->frontLayerCount()) {
    Layer* l = appLayer_->frontLayerAtIndex(n - 1);
    l->removeDependent(this);
    appLayer_->removeFrontLayer(l);
  }
  if (wasVisible) appLayer_->show();
  return this;
}

ScrollList* ScrollList::free(DropItem* item) {
  if (!theList_) {
    error(rt::sel<"free:">, "the list is nil");
    return this;
  }
  const int i = theList_->offsetOf(item);
  if (i < 0) {
    error(rt::sel<"free:">, "object not in list");
    return this;
  }
  // Where the items stood, from the model's order (far items are parked elsewhere).
  const int64_t h = itemAt(0)->outsideHeight(), at = firstTop() + int64_t(i) * h;
  // The order matters: the area and the model let go of the item before it is freed, and its row
  // was worked out above while the model still held it.
  remove(item);
  theList_->remove(item);
  item->free();
  if (theList_->isEmpty()) return updateScrollers();
  // The item after the gap stays; the last one keeps its place when the gap was at the end.
  const uint32_t n = theList_->size();
  // With 20-row items, the first at -79, deleting item 5 gives at = 21. The next item, now number
  // 5, stays at 41, so the stack starts at -59 and the items before the gap slide down, provided
  // enough items follow to fill the area.
  return uint32_t(i) < n ? layoutFrom(uint32_t(i), at + h) : layoutFrom(n - 1, at - h);
}

ScrollList* ScrollList::freeContents() {
  if (!theList_ || theList_->isEmpty()) return this;
  // The area drops the layers before the model frees them. The emptied model stays attached to the
  // list.
  removeAll();
  theList_->freeContents();
  return updateScrollers();
}

ScrollList* ScrollList::layoutFromStart() {
  if (!theList_ || theList_->isEmpty()) return this;
  return layoutFromYPos(itemAt(0), areaTop() + 1);
}

ScrollList* ScrollList::layoutFromEnd() {
  if (!theList_ || theList_->isEmpty()) return this;
  DropItem* last = itemAt(theList_->size() - 1);
  return layoutFromYPos(last, areaBottom() - last->outsideHeight() - 1);
}

ScrollList* ScrollList::layoutFromYPos(DropItem* item, int32_t y) {
  if (!theList_ || theList_->isEmpty() || theList_->offsetOf(item) < 0) {
    error(rt::sel<"layoutFrom:yPos:">, "ScrollList: no such item to lay out from");
    return this;
  }
  return layoutFrom(uint32_t(theList_->offsetOf(item)), y);
}

ScrollList* ScrollList::layoutFrom(uint32_t k, int64_t y) {
  const int32_t first = areaTop() + 1, last = areaBottom() - 1;
  const uint32_t n = theList_->size();
  // Item heights are all alike; 64-bit sums keep long lists exact.
  const int64_t h = itemAt(0)->outsideHeight();
  int64_t start;
  if (y == first) {
    start = first;
  } else {
    // The stack's start follows from item k's row: h 20, k 3 and y 61 give 1. With first 21 and
    // last 118, ten items would end at 201, so 1 stands; four would end at 81 and leave room
    // below, so the stack goes back to 21.
    start = y - int64_t(k) * h;
    // A later start would leave a gap above the first item.
    if (start > first) start = first;
    if (start < first) {
      const int64_t end = y + int64_t(n - k) * h;
      if (end < last) start = first;
    }
  }
  const int wasVisible = appLayer_->visible();
  // The area is hidden while the items move and shown again once the bar is up to date; an area
  // that was hidden stays so.
  if (wasVisible) appLayer_->erase();
  placeItems(start);
  updateScrollers();
  if (wasVisible) appLayer_->show();
  return this;
}

void ScrollList::placeItems(int64_t start) {
  firstOffset_ = start - areaTop();
  const uint32_t n = size();
  if (!n) return;
  const int64_t h = itemAt(0)->outsideHeight();
  const int64_t reach = std::max<int64_t>(appLayer_->outsideHeight(), 2 * h);
  // Rows beyond these bounds count as far. With the area at rows 20 to 119 and 20-row items, reach
  // is 100 and the bounds are -80 and 219.
  const int64_t above = int64_t(appLayer_->outsideTop()) - reach, below = int64_t(appLayer_->outsideBottom()) + reach;
  const int16_t x = appLayer_->left();
  // Only the items near the area are visited one by one; the rest are parked once.
  const int64_t lo = std::clamp<int64_t>((above - start) / h - 1, 0, n);
  // The spare items, one before and two after, make up for the truncating division. With those
  // bounds, start -979 and h 20, lo is 43 and hi is 61 in a long enough list; items 45 to 59 get
  // their true rows and the loop parks the others.
  const int64_t hi = std::clamp<int64_t>((below - start) / h + 2, 0, n);
  int64_t s = start + lo * h;
  for (int64_t i = lo; i < hi; ++i, s += h) {
    const int64_t at = s < above ? -30000 : s > below ? 30000 : s;
    itemAt(uint32_t(i))->outsideOrigin(pt_make(x, int32_t(at)));
  }
  for (int64_t i = 0; i < lo; ++i) itemAt(uint32_t(i))->outsideOrigin(pt_make(x, -30000));
  for (int64_t i = hi; i < int64_t(n); ++i) itemAt(uint32_t(i))->outsideOrigin(pt_make(x, 30000));
}

int64_t ScrollList::contentsHeight() const {
  return size() ? int64_t(size()) * itemAt(0)->outsideHeight() : 0;
}

ScrollList* ScrollList::scrollBy(int64_t dy) {
  if (scrollItemsBy(dy)) updateScrollers();
  return this;
}

bool ScrollList::scrollItemsBy(int64_t dy) {
  if (!size() || dy == 0) return false;
  // Never past the first item at the area's first row, nor the last at its last row, unless all
  // the items fit.
  const int64_t first = areaTop() + 1, last = areaBottom() - 1;
  const int64_t now = firstTop(), lowest = std::min<int64_t>(first, last - contentsHeight() + 1);
  // Including now in both limits keeps a stack that was laid out beyond them from jumping, and
  // keeps the lower limit from exceeding the upper. With first 21, last 118 and 200 rows of items,
  // lowest is -81, so a request for -500 from 21 stops there.
  const int64_t start = std::clamp<int64_t>(now + dy, std::min(lowest, now), std::max<int64_t>(first, now));
  if (start == now) return false;
  placeItems(start);
  appLayer_->repaint();
  // Announced on the area, which is the scroller's client, and after the items have moved.
  appLayer_->changed(rt::sel<"scrollContents:">);
  return true;
}

// Null just clears the selection. The item is erased before its highlight changes and shown
// afterwards, so that it is drawn in the new state; deselect does the same the other way round.
ScrollList* ScrollList::select(DropItem* item) {
  deselect();
  selection_ = item;
  if (item) {
    item->erase();
    item->highlight();
    item->show();
  }
  return this;
}

ScrollList* ScrollList::deselect() {
  if (selection_) {
    selection_->erase();
    selection_->unHighlight();
    selection_->show();
  }
  selection_ = nullptr;
  return this;
}

ScrollList* ScrollList::selectionActivate() {
  // An item class without this operation is passed over quietly.
  if (selection_ && selection_->respondsTo(rt::sel<"activate">)) selection_->perform(rt::sel<"activate">);
  return this;
}
ScrollList* ScrollList::selectionDeactivate() {
  if (selection_ && selection_->respondsTo(rt::sel<"deactivate">)) selection_->perform(rt::sel<"deactivate">);
  return this;
}
ScrollList* ScrollList::selectionDelete() {
  // This is the list's own free, which also takes the item out of the model and closes the gap.
  if (selection_ && decide(" Are you sure you want \n to delete this item ? ")) free(selection_);
  return this;
}
ScrollList* ScrollList::deleteAll() {
  if (theList_ && !theList_->isEmpty() && decide(" Are you sure you want to delete \n all the entries in the list ? "))
    freeContents();
  return this;
}

// The entries have this list as their receiver, so the menu must not be used after the list is
// gone.
Menu* ScrollList::defaultMenu() {
  Menu* menu = Menu::str(Menu::staticClass(), getTitleSTR());
  const int32_t selected = selection_ ? 1 : 0, filled = theList_ && !theList_->isEmpty() ? 1 : 0;
  const struct {
    const char* text;
    rt::Sel op;
    int32_t on;
  } entries[] = {{"Activate", rt::sel<"selectionActivate">, selected},
                 {"Deactivate", rt::sel<"selectionDeactivate">, selected},
                 {"Delete", rt::sel<"selectionDelete">, selected},
                 {"Delete All", rt::sel<"deleteAll">, filled}};
  for (const auto& e : entries)
    menu->append(Menu::strSelectorReceiver(Menu::staticClass(), e.text, e.op, this)->selectable(e.on));
  return menu;
}

ScrollList* ScrollList::displayMenuForButton(int32_t button) {
  rt::Owned<Menu> menu(defaultMenu());
  if (!menu) return this;
  rt::Owned<PersisMenu> popUp(PopUpMenu::createInterfaceForButton(PopUpMenu::staticClass(), menu.get(), button));
  if (popUp && popUp->is<PopUpMenu>()) static_cast<PopUpMenu*>(popUp.get())->openAtObject(EventQ::origin(), this);
  return this;
}

int ScrollList::rightButtonDown() {
  displayMenuForButton(2);
  return 1;
}

int ScrollList::keyboardEvent() {
  // Keys count as handled even when nothing is selected.
  if (!selection_) return 1;
  const int32_t key = eventq_current()->key_code;
  if (is_return_key(key)) selectionActivate();
  else if (key == kKeyEscape) selectionDeactivate();
  else if (key == kKeyDelete) selectionDelete();
  return 1;
}

void ScrollList::updateBecause(rt::Object* sender, rt::Sel aspect) {
  OpaqueLayer::updateBecause(sender, aspect);
  if (!sender) return;
  if (sender == theList_) {
    // Its end clears the watching link by itself; every other change goes to the hook.
    if (aspect != rt::sel<"free">) update();
    return;
  }
  // An announcement from an item that this list's area does not hold leaves the selection alone.
  if (sender->is<DropItem>() && appLayer_->hasFrontLayer(static_cast<Layer*>(sender))) {
    if (aspect == rt::sel<"leftButtonDown">) select(static_cast<DropItem*>(sender));
    else if (aspect == rt::sel<"rightButtonDown">) deselect();
  }
}

void ScrollList::eraseLine() {
  if (dropLine_ && dropLine_->isShown()) dropLine_->erase();
}

// Scrolls an item's height at a time and reads events itself, as it does not return until the
// button is released, the pointer leaves the edge or the items run out. The edge zone is a third
// of a step: with step 20 and the area's top at 20, K is 6, so row 25 scrolls up and row 26 does
// not.
int ScrollList::autoScroll(int32_t py, int32_t step) {
  const int32_t top = areaTop(), bottom = areaBottom(), K = step / 3;
  // The items' places from the model's order: far ones are parked.
  auto lastBottom = [this] { return firstTop() + contentsHeight() - 1; };
  const bool up = py - K < top && firstTop() < top;
  const bool down = !up && bottom < py + K && lastBottom() > bottom;
  if (!up && !down) return 0;
  while (eventq_current()->left_down) {
    const int64_t left = up ? top - firstTop() : lastBottom() - bottom;
    if (left <= 0) break;
    // The last step covers just the rows that remain, and needs no wait after it.
    if (left < step) {
      scrollBy(up ? left : -left);
      break;
    }
    timer_->start();
    scrollBy(up ? step : -step);
    timer_->waitUntil(0.25f);
    if (EventQ::eventReady()) EventQ::readEvent();
    const int32_t y = pt_y(eventq_current()->position);
    if (up ? !(y - K < top) : !(bottom < y + K)) break;
  }
  // The release that ended the scrolling goes back to the queue, so that the code running the drag
  // still gets it.
  if (!eventq_current()->left_down) EventQ::putEventBack();
  return 1;
}

int ScrollList::willAcceptDropOfAt(Layer* l, PT p) {
  if (!theList_) {
    error(rt::sel<"willAcceptDropOf:at:">, "the list is nil");
    return 0;
  }
  if (!l || l == this) {
    error(rt::sel<"willAcceptDropOf:at:">, "bad object");
    return 0;
  }
  // The previous offer is withdrawn first, so a refusal further down leaves neither a line nor a
  // row behind.
  acceptY_ = kNoLine;
  eraseLine();
  if (!isValidItem(l) || !appLayer_->containsPt(p)) return 0;
  auto* item = static_cast<DropItem*>(l);
  int32_t y;
  if (theList_->isEmpty()) {
    y = areaTop();
  } else {
    if (!theList_->contains(item) && theList_->size() >= maxSize()) return 0;
    // A list's sole item has no other place to go in it.
    if (theList_->size() == 1 && theList_->contains(item)) return 0;
    const int32_t py = pt_y(p), J = itemAt(0)->outsideHeight();
    // Scrolling takes the place of an offer, since the rows have changed; the next call looks for
    // the insertion line afresh.
    if (autoScroll(py, J)) return 0;
    DropItem* match = nullptr;
    uint32_t at = 0;
    for (uint32_t i = 0; i < theList_->size() && !match; ++i) {
      DropItem* c = itemAt(i);
      const int32_t R = c->outsideTop(), P = c->outsideHeight();
      // An item's zone reaches half its height to either side of its top, and the first match
      // wins. With tops at 21 and 41 and height 20, row 31 belongs to the first item and row 32 to
      // the second.
      if (R - P / 2 <= py && py <= R + P / 2) match = c, at = i;
    }
    if (match) {
      // Onto its own top, or just below itself, the drop would not move it.
      if (match == item || (at > 0 && itemAt(at - 1) == item) || match->outsideTop() < areaTop()) return 0;
      y = match->outsideTop();
    } else {
      // With no top nearby, the line goes under the last item, unless that lies below the area.
      y = itemAt(theList_->size() - 1)->outsideBottom();
      if (y > areaBottom()) return 0;
    }
  }
  dropLine_->originEndPt(pt_make(appLayer_->left() + 1, y), pt_make(appLayer_->right() - 1, y));
  dropLine_->show();
  acceptY_ = y;
  return 1;
}

Layer* ScrollList::acceptDropOfAt(Layer* l, PT p) {
  if (!theList_ || !l || l == this || !isValidItem(l) || !appLayer_->containsPt(p) || acceptY_ == kNoLine) {
    error(rt::sel<"acceptDropOf:at:">, "ScrollList: drop without an accepted offer");
    return this;
  }
  auto* item = static_cast<DropItem*>(l);
  eraseLine();
  add(item);
  if (theList_->isEmpty()) {
    theList_->add(item);
  } else {
    // Read before the new layout, while the items still stand where they stood when the line was
    // offered.
    const int32_t y1 = itemAt(0)->outsideTop(), y2 = itemAt(theList_->size() - 1)->outsideBottom();
    const int j = theList_->offsetOf(item);
    if (j >= 0) theList_->remove(item);
    if (acceptY_ <= y1) {
      theList_->atInsert(0, item);
    } else if (acceptY_ >= y2) {
      theList_->add(item);
    } else {
      // The line was drawn at the top of the item to insert before. With tops 21, 41, 61 and 81,
      // dragging the first item to 61 has left the model with the other three, still in place; the
      // match is index 1, so the item goes in before the one at 61.
      int i = -1;
      for (uint32_t k = 0; k < theList_->size(); ++k)
        if (itemAt(k)->outsideTop() == acceptY_) i = int(k);
      if (i < 0) {
        error(rt::sel<"acceptDropOf:at:">, "ScrollList: no item at the insertion line");
        theList_->add(item);
      } else if (j < 0 && theList_->size() >= maxSize()) {
        error(rt::sel<"acceptDropOf:at:">, "the list is full");
      } else {
        theList_->atInsert(i, item);
      }
    }
  }
  // The item goes to the line's row as far as the ends allow. In the example above, index 1 at 61
  // would start the stack at 41, so layoutFrom brings it back to 21.
  layoutFromYPos(item, acceptY_);
  acceptY_ = kNoLine;
  return this;
}

Layer* ScrollList::dropOfferRemoved(Layer*) {
  acceptY_ = kNoLine;
  eraseLine();
  return this;
}

ScrollList* ScrollList::itemDraggedOut(DropItem* item) {
  if (item == selection_) selection_ = nullptr;
  item->removeDependent(this);
  // When this list is also where the item lands, the drop lays it out from the offered line.
  if (theList_ && theList_->contains(item) && acceptY_ != kNoLine) {
    // The other items keep their places for now, because acceptDropOfAt compares their tops with
    // acceptY_.
    theList_->remove(item);
  } else if (theList_ && theList_->contains(item)) {
    const int i = theList_->offsetOf(item);
    const int64_t h = itemAt(0)->outsideHeight(), top = firstTop() + int64_t(i) * h;
    theList_->remove(item);
    if (!theList_->isEmpty()) {
      const uint32_t n = theList_->size();
      // The next item moves up into the gap: with 20-row items starting at -79, taking out item 5
      // puts its successor at 21. When the last item was taken, the one before it keeps its row.
      uint32_t(i) < n ? layoutFrom(uint32_t(i), top) : layoutFrom(n - 1, top - h);
    } else {
      updateScrollers();
    }
  }
  return this;
}

rt::Object* ScrollList::fileOutFor(rt::AsciiFiler* filer) {
  // The model, the selection and the items belong to the model's owner; the insertion line and
  // the timer are made again on reading. This list's fields are written here; the item area's
  // list of front layers is written later, so the items stay out of it until the file is done.
  rt::OrdCltn* model = theList_;
  DropItem* selected = selection_;
  RubberLine* line = dropLine_;
  Timer* timer = timer_;
  rt::OrdCltn* fronts = appLayer_ ? appLayer_->frontLayers() : nullptr;
  // Items already held from an earlier call are not collected twice. They are stored in area
  // order, and fileComplete adds them back in the same order.
  if (fronts && heldItems_.empty() && fronts->size()) {
    for (uint32_t i = 0; i < fronts->size(); ++i) heldItems_.push_back(fronts->at(int(i)));
    fronts->emptyYourself();
    filer->sendNotification(this);
  }
  theList_ = nullptr;
  selection_ = nullptr;
  dropLine_ = nullptr;
  timer_ = nullptr;
  // The base class writes the fields as they stand, so these four have to be null until it
  // returns.
  OpaqueLayer::fileOutFor(filer);
  theList_ = model;
  selection_ = selected;
  dropLine_ = line;
  timer_ = timer;
  return this;
}

void ScrollList::fileComplete(rt::AsciiFiler* filer) {
  OpaqueLayer::fileComplete(filer);
  if (rt::OrdCltn* fronts = appLayer_ ? appLayer_->frontLayers() : nullptr)
    for (rt::Object* o : heldItems_) fronts->add(o);
  heldItems_.clear();
}

rt::Object* ScrollList::awakeFrom(rt::AsciiFiler* filer) {
  OpaqueLayer::awakeFrom(filer);
  if (appLayer_ && appLayer_->is<ScrollListArea>()) static_cast<ScrollListArea*>(appLayer_)->list = this;
  if (!dropLine_) dropLine_ = rt::make<RubberLine>();
  if (!timer_) timer_ = Timer::create(Timer::staticClass());
  // The list comes back without items, so the stack's start is the area's first inside row, where
  // layoutFromStart would put it.
  firstOffset_ = 1;
  return this;
}

void ScrollList::terminate() {
  // The model belongs to its owner and may outlive the list, so it must not keep the list as a
  // dependent.
  if (theList_) theList_->removeDependent(this);
  for (uint32_t i = 0; i < appLayer_->frontLayerCount(); ++i) appLayer_->frontLayerAtIndex(i)->removeDependent(this);
  // The items belong to the model's owner: the item area lets go of them without freeing.
  removeAll();
  theList_ = nullptr;
  if (dropLine_) dropLine_->free();
  if (timer_) timer_->free();
  dropLine_ = nullptr;
  timer_ = nullptr;
  // The scroller goes while its client area is still there, before the base class's own ending.
  if (vScroller_) vScroller_->free();
  vScroller_ = nullptr;
  OpaqueLayer::terminate();
}
