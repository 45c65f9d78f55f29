// The base of every window, view, widget and editor: a rectangle on the one main window that draws
// itself on the current display medium, lies in front of its back layer and holds its front layers
// back to front. All layers share the one screen surface, so each keeps a clip list (the part of it
// that no opaque layer in front hides) and draws only through it; clip lists are recomputed lazily,
// for the whole screen at once, when a request touches the area invalidated since the last pass.
// Coordinates are absolute (main-window client area), not relative to the back layer.
#pragma once
#include <cstdint>

#include "runtime/ord_cltn.h"
#include "toolkit/layers/layer_medium.h"
#include "toolkit/geometry/rect_list.h"

class BitMap;
class EchoBox2;

class Layer : public LayerMedium {
  TS_OBJECT(Layer)
 public:
  // Codes that layers announce to the whole tree with notify:has: (to the base layer).
  enum : int32_t {
    kNotifyMoveBegin = 1,
    kNotifyMoveRepair = 2,
    kNotifySizeBegin = 3,
    kNotifySizeEnd = 4,
    kNotifyShowBegin = 5,
    kNotifyShowEnd = 6,
    kNotifyFrontBegin = 7,
    kNotifyFrontEnd = 8,
    kNotifyBackBegin = 9,
    kNotifyBackEnd = 10,
    kNotifyEraseBegin = 11,
    kNotifyEraseEnd = 12,
    kNotifyDone = 15
  };

  Layer();
  explicit Layer(rt::ArchiveInit);

  // ---- creation and life cycle
  static Layer* newAttachedTo(const rt::Class* cls, Layer* back);
  static Layer* newAttachedToAt(const rt::Class* cls, Layer* back, PT offset);
  static Layer* newFromUser(const rt::Class* cls);
  Layer* initialize() override;
  void terminate() override;
  Layer* deleteLayer();  // "delete"
  Layer* freeFrontLayers();
  void disownLinks() override;
  const char* checkArchived() override;
  Layer* sharedWhenAttached(int flag);
  Layer* backLayer(Layer* layer);

  // ---- tree
  // Virtual so that containers that lay out their front layers (groups) see every addition,
  // however it is made (attachTo:, at an offset, by name).
  virtual Layer* addFrontLayer(Layer* l);
  Layer* addFrontLayer(Layer* l, PT offset);
  Layer* attachTo(Layer* back);
  Layer* attachTo(Layer* back, PT offset);
  Layer* removeFrontLayer(Layer* l);
  Layer* removeFromBackLayer();
  Layer* removeFrontLayers();
  rt::OrdCltn* frontLayers() const { return frontLayers_; }
  Layer* frontLayers(rt::OrdCltn* layers);
  rt::OrdCltn* returnFrontLayers();
  Layer* firstFrontLayer() const;
  Layer* lastFrontLayer() const;
  int hasFrontLayer(Layer* l) const;
  Layer* backLayer() const { return backLayer_; }
  int isRootLayer() const { return backLayer_ ? 0 : 1; }
  Layer* rootLayer();
  int isBackLayer(Layer* l) const;
  int isFrontLayer();
  Layer* commonBackLayer(Layer* l);
  Layer* frontLayerContaining(PT p);
  Layer* frontLayerAt(PT p);
  Layer* frontLayerCovering(RectList* area);
  Layer* firstFrontLayerCovering(RectList* area);
  Layer* frontmostLayerCovering(RectList* area);
  // Inlined even where the sanitizer build would call them: every announcement walks the whole
  // tree through these.
  [[gnu::always_inline]] uint32_t frontLayerCount() const { return frontLayers_ ? frontLayers_->size() : 0; }
  [[gnu::always_inline]] Layer* frontLayerAtIndex(uint32_t i) const {
    return i < frontLayerCount() ? static_cast<Layer*>(frontLayers_->at(static_cast<int>(i))) : nullptr;
  }

  // ---- geometry
  Quad* origin(PT p) override;
  Quad* extent(PT e) override;
  using LayerMedium::extent;
  using LayerMedium::origin;
  PT offset();
  Layer* offset(PT off);
  virtual Layer* backLayerMovedBy(PT delta);
  RectList* displayBox();
  Quad* asDisplayBox(Quad* q);
  int containsPt(PT p) override;
  PT defaultExtent() const override { return pt_make(200, 200); }
  virtual int16_t borderWidth() { return 0; }
  virtual rt::Object* insideColor();
  Layer* hangOff(Layer* other);

  // ---- contents (scrolling protocol)
  Quad* maxContentsArea();
  Quad* contentsQuad();
  PT minMaxContentsX();
  PT minMaxContentsY();
  PT contentsStart() { return 0; }
  PT increaseUnitSize() { return pt_make(5, 5); }
  PT decreaseUnitSize() { return pt_make(5, 5); }
  PT pageSize() { return extent(); }
  Layer* scrollContents(PT delta);

  // ---- notifications
  Layer* notifyHas(Layer* l, int32_t code);
  // A class that acts here also holds a NotifiedLayer (below): show, erase, move and resize
  // announce themselves to those layers only.
  virtual Layer* processNotifyHas(Layer* l, int32_t code);
  // Made with each layer whose processNotifyHas acts on the notifications (the layer passes
  // itself): an announcement goes to these alone, in the order the walk through the tree from the
  // main window's root would reach them, rather than to every layer of the tree. A copy
  // (shallowCopy) knows no layer: while one lives, announcements walk the whole tree again.
  class NotifiedLayer {
   public:
    explicit NotifiedLayer(Layer* layer);
    NotifiedLayer(const NotifiedLayer&);
    NotifiedLayer& operator=(const NotifiedLayer&) { return *this; }
    ~NotifiedLayer();
    Layer* layer() const { return layer_; }

   private:
    Layer* layer_;
  };

  // ---- clip lists (layer_display.cpp)
  Layer* clipListInvalidate(RectList* area);
  RectList* clipList() override;
  Layer* clipList(RectList* list);
  RectList* storedClipList() const { return clipList_; }
  Layer* computeClipList();
  RectList* computeClipList(RectList* avail);
  virtual int covers(Quad* r);
  virtual int coversList(RectList* list);
  RectList* screenBounds();
  RectList* InitUpdateClipList();
  Layer* ClearUpdateClipList();
  RectList* updateClipList() const { return updateClipList_; }
  Layer* updateClipListInvalidate(RectList* area);

  // ---- visibility
  int visible() const { return visible_; }
  virtual Layer* setVisible(int flag);
  int setVisibleFlag(int flag);
  Layer* show();
  Layer* erase();
  Layer* menuVisible(int flag);

  // ---- drawing and repair
  virtual Layer* paintBackground() { return this; }
  virtual Layer* displayLayer() { return this; }
  Layer* display();
  virtual Layer* displayRect(RectList* area);
  virtual Layer* displayWithin(RectList* area);
  Layer* displayLayersInFrontOf(Layer* front, RectList* area);
  Layer* repaint();
  virtual Layer* repaint(RectList* area);
  RectList* repairFrontLayers(Layer* other, RectList* area);
  Layer* displayMenu();
  Layer* saveBackground();
  Layer* restoreBackground();
  int printView();

  // ---- moving, sizing and stacking (layer_move.cpp)
  static const rt::Class* setMoveByCopying();
  static const rt::Class* setMoveByRedrawing();
  static const rt::Class* interactiveMove(int flag);
  Layer* moveTo(PT p);
  virtual Layer* moveByRedrawing(PT p, int force);
  Layer* moveByCopying(PT p);
  // Virtual: a window that keeps its stacking in its configuration follows it there too.
  virtual Layer* moveToFront();
  virtual Layer* moveToBack();
  Layer* toFront();
  Layer* toBack();
  Layer* moveToBackLayerOffset(int32_t index);
  int32_t backLayeroffset();
  // The rubber band of the interactive move and sizing: bounded by the back layer.
  virtual EchoBox2* defaultEchoBox();
  // The same with a minimum extent and, when asked, origin and extent read-outs counted from the
  // back layer's origin: the box windows and items move and size with.
  EchoBox2* readoutEchoBox(PT minimum, int readouts);
  virtual Layer* moveFromUser();
  Layer* toFrontAndMove();
  virtual Layer* sizeFromUser();
  virtual Layer* fromUser();

  // ---- events, controllers, drag and drop (layer_events.cpp)
  virtual int processEvent();
  rt::Object* controller();
  Layer* controller(rt::Object* c);
  virtual rt::Object* defaultController() { return this; }
  Layer* layer() { return this; }
  Layer* layer(Layer*) { return this; }
  virtual Layer* controlStart();
  virtual Layer* controlTerminate();
  virtual int rightButtonDown() { return 0; }
  virtual int rightButtonUp() { return 0; }
  virtual int middleButtonDown() { return 0; }
  virtual int middleButtonUp() { return 0; }
  virtual int leftButtonDown();
  virtual int leftButtonUp() { return 0; }
  virtual int cursorMove() { return 0; }
  virtual int keyboardEvent() { return 0; }
  virtual int keyboardUp() { return 0; }
  virtual int enterWindowEvent() { return 0; }
  virtual int leaveWindowEvent() { return 0; }
  virtual int cancelEvent() { return 0; }
  virtual int interruptEvent() { return 0; }
  virtual int timeoutEvent() { return 0; }
  virtual int mouseWheelEvent() { return 0; }
  virtual int unknownEvent() { return 1; }
  virtual int exposeEvent();
  virtual int resizeWindowEvent();
  virtual int isDropSource() { return 0; }
  virtual int isDropTarget() { return 0; }
  virtual int willAcceptDropOfAt(Layer*, PT) { return 0; }
  virtual Layer* acceptDropOfAt(Layer*, PT) { return this; }
  virtual Layer* dropOfferRemoved(Layer*) { return this; }
  virtual int okToRemoveLayerAt(Layer*, PT) { return 1; }
  virtual Layer* removedLayerAt(Layer*, PT) { return this; }
  virtual int dragFromUser();
  int dropped() const { return dropped_; }
  // A press's handler of a subclass that takes the press itself records here whether it dragged.
  void setDropped(int value) { dropped_ = value; }

  // Class-wide state of the clip-list machinery, for diagnosis and tests.
  static RectList* pendingInvalidArea();
  static int clipListsStale();

 protected:
  // Stops with a broken contract's text (the error hook ends the program unless a caller
  // installed one that returns).
  void contract(const char* text);
  // The inside rectangle as a new one-node list.
  RectList* insideBox();
  // Repairs an area by drawing it from the nearest layer, from this one backwards, that covers it.
  void repairFromCovering(RectList* area);
  void announce(int32_t code);
  // Stores the visible flag alone, for subclasses that invalidate in their own way.
  void storeVisible(int flag) { visible_ = flag; }

 private:
  Layer* backLayer_ = nullptr;
  rt::OrdCltn* frontLayers_ = nullptr;
  int32_t visible_ = 0;
  rt::Object* controller_ = nullptr;
  RectList* clipList_ = nullptr;
  RectList* updateClipList_ = nullptr;
  BitMap* savedBackground_ = nullptr;
  int32_t sharedWhenAttached_ = 0;
  int32_t dropped_ = 0;
};

// The root layer of the main window, set when it is created at start-up.
extern Layer* baseLayer;
