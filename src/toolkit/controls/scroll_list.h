// A framed list of item layers under a title, stacked edge to edge in model order and scrolled by
// a vertical scroll bar through a layer scroller. One item is selected with the left button; Enter,
// Escape and Delete act on the selection (deleting after a yes/no question); items are reordered,
// or moved in from another list, by dragging them: an insertion line shows where one would land,
// and the list scrolls by itself near its top and bottom edges. The model is an ordered
// collection of the item layers themselves, owned by the caller.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "toolkit/layers/opaque_layer.h"

class LayerScroller;
class Menu;
class RubberLine;
class StringLayer;
class Timer;

// The base of the items: a titled layer that starts a drag when pressed and tells its list.
class DropItem : public OpaqueLayer {
  TS_OBJECT(DropItem)
 public:
  DropItem() = default;
  explicit DropItem(rt::ArchiveInit a) : OpaqueLayer(a) {}
  static DropItem* create(const rt::Class* cls);
  DropItem* initialize() override;
  virtual DropItem* createComponents();
  const char* getTitleSTR() const;
  DropItem* setTitleSTR(const char* text);
  virtual const char* defaultTitleSTR() const { return "Drop Item"; }
  PT defaultExtent() const override { return pt_make(100, 20); }
  virtual rt::Object* defaultMenu() { return nullptr; }
  DropItem* askDelete();
  int isDropSource() override { return 1; }
  int leftButtonDown() override;
  int rightButtonDown() override;
  bool sharable() const override { return true; }
  void terminate() override;

 private:
  rt::Object* title_ = nullptr;
};

// The dialogs' yes/no question (defined with them): 1 for yes.
int dialog_decide(const char* text);

class ScrollList : public OpaqueLayer {
  TS_OBJECT(ScrollList)
 public:
  static constexpr int32_t kNoLine = 2147483647;
  // Asks a yes/no question; answers 1 for yes. The toolkit's confirmer (dialog_decide) unless
  // replaced.
  using Decide = int (*)(const char* text);
  static void setDecide(Decide decide);

  ScrollList() = default;
  explicit ScrollList(rt::ArchiveInit a) : OpaqueLayer(a) {}
  static ScrollList* create(const rt::Class* cls);
  // The largest number of items; unlimited here (subclasses may answer less).
  virtual uint32_t maxSize() const { return 0xFFFFFFFFu; }

  ScrollList* initialize() override;
  ScrollList* createComponents();
  virtual const char* defaultTitleSTR() const { return "List"; }
  // The title over the item area (none: a list without a title) and the item area itself, which
  // every list needs; subclasses give their own.
  virtual StringLayer* defaultTitleBar();
  virtual BorderLayer* defaultAppLayer();
  PT defaultExtent() const override { return pt_make(200, 300); }
  const char* getTitleSTR() const;
  ScrollList* setTitleSTR(const char* text);
  BorderLayer* borderWidth(int16_t) override { return this; }
  using BorderLayer::borderWidth;
  using BorderLayer::extent;
  Quad* extent(PT e) override;
  ScrollList* updateAll();
  ScrollList* format();
  ScrollList* updateScrollers();
  uint32_t size() const;
  rt::OrdCltn* list() const { return theList_; }
  ScrollList* setList(rt::OrdCltn* model);
  int isValidList(rt::OrdCltn* model);
  int isValidItem(rt::Object* item);
  virtual ScrollList* add(DropItem* item);
  virtual ScrollList* remove(DropItem* item);
  ScrollList* free(DropItem* item);
  using BorderLayer::free;
  ScrollList* removeAll();
  ScrollList* freeContents();
  ScrollList* layoutFromStart();
  ScrollList* layoutFromEnd();
  ScrollList* layoutFromYPos(DropItem* item, int32_t y);
  virtual ScrollList* select(DropItem* item);
  ScrollList* deselect();
  DropItem* selection() const { return selection_; }
  ScrollList* selectionActivate();
  ScrollList* selectionDeactivate();
  ScrollList* selectionDelete();
  ScrollList* deleteAll();
  // The context menu (the caller frees it): the selection's actions and "Delete All", each
  // selectable only when it has something to act on.
  virtual Menu* defaultMenu();
  ScrollList* displayMenuForButton(int32_t button);
  int rightButtonDown() override;
  int keyboardEvent() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  // The model announced a change (anything but its end): nothing here; lists that show more of
  // the model than its items follow it.
  virtual ScrollList* update() { return this; }
  int isDropTarget() override { return 1; }
  int willAcceptDropOfAt(Layer* item, PT p) override;
  Layer* acceptDropOfAt(Layer* item, PT p) override;
  Layer* dropOfferRemoved(Layer* item) override;
  // The item area lost an item to a drag: it leaves this list's model (the target adds it to its
  // own), so it is never in two models.
  ScrollList* itemDraggedOut(DropItem* item);
  int32_t acceptY() const { return acceptY_; }
  BorderLayer* itemArea() const { return appLayer_; }
  LayerScroller* scroller() const { return vScroller_; }
  // Scrolls the items by dy pixels (down for positive), no further than either end allows, and
  // sets the bar; the second form leaves the bar (false when nothing moved).
  ScrollList* scrollBy(int64_t dy);
  bool scrollItemsBy(int64_t dy);
  // Where the first item's top would be were every item placed (window pixels; off the layers'
  // 16-bit range in a long list), and the height of all items together.
  int64_t firstTop() const { return int64_t(areaTop()) + firstOffset_; }
  int64_t contentsHeight() const;
  // A saved list never holds its model, its items or its selection: they belong to the model's
  // owner. A list read back is empty; setList: gives it a model again.
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  void fileComplete(rt::AsciiFiler* filer) override;
  void terminate() override;

 private:
  // The item area's inside top and bottom rows.
  int32_t areaTop() const;
  int32_t areaBottom() const;
  DropItem* itemAt(uint32_t i) const;
  // Scrolls the item area's contents while the pointer stays near an edge (0 when nothing
  // needed scrolling).
  int autoScroll(int32_t py, int32_t step);
  void eraseLine();
  // Places the items from the first one's top at start: those more than a page away from the item
  // area are parked at +-30000, where they are never seen and need no move on the next scroll.
  void placeItems(int64_t start);
  // Lays out so that item k's top is at y (see layoutFrom:yPos:).
  ScrollList* layoutFrom(uint32_t k, int64_t y);

  StringLayer* titleBar_ = nullptr;
  BorderLayer* appLayer_ = nullptr;
  LayerScroller* vScroller_ = nullptr;
  rt::Object* hScroller_ = nullptr;
  RubberLine* dropLine_ = nullptr;
  Timer* timer_ = nullptr;
  rt::Watch<rt::OrdCltn> theList_;  // the model, its owner's
  DropItem* selection_ = nullptr;
  int32_t acceptY_ = kNoLine;
  int32_t vScrollerShown_ = 1;
  int32_t hScrollerShown_ = 0;
  // The first item's top below the item area's top (kept relative, as the area moves with the
  // list); not saved: a saved list has no model.
  int64_t firstOffset_ = 1;
  std::vector<rt::Object*> heldItems_;  // out of the item area while the list is written
};
