// Moving, sizing and restacking layers. Each change repairs only what the layer uncovered and what
// it now shows; a move either redraws the layer at its new place or copies the pixels that were
// already on screen and redraws the rest (a class-wide mode).
#include <vector>

#include "runtime/ord_cltn.h"
#include "toolkit/resources/bit_map.h"
#include "toolkit/display/cursor.h"
#include "toolkit/display/display.h"
#include "toolkit/echoes/constrained_echo_box.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/layers/layer.h"
#include "toolkit/layers/layer_regions.h"
#include "toolkit/platform/gp_event.h"

namespace lr = layer_regions;

namespace {
// Shared by all layers and read only by moveTo(), so code that calls one of the two move methods
// directly is not affected by it.
int g_moveByCopying = 0;

// The main window's record, for the pointer grab of the user interactions.
windowId* medium_window() {
  Display* d = current_display();
  return d ? d->windowId() : nullptr;
}

// Taken per coordinate: corners (30,10) and (5,40) give (5,10) here and (30,40) from pt_max. This
// puts a box in order whichever way it was dragged out.
PT pt_min(PT a, PT b) { return pt_make(std::min(pt_x(a), pt_x(b)), std::min(pt_y(a), pt_y(b))); }
PT pt_max(PT a, PT b) { return pt_make(std::max(pt_x(a), pt_x(b)), std::max(pt_y(a), pt_y(b))); }
}  // namespace

const rt::Class* Layer::setMoveByCopying() {
  g_moveByCopying = 1;
  return staticClass();
}

const rt::Class* Layer::setMoveByRedrawing() {
  g_moveByCopying = 0;
  return staticClass();
}

const rt::Class* Layer::interactiveMove(int) { return staticClass(); }

Layer* Layer::moveTo(PT p) { return g_moveByCopying ? moveByCopying(p) : moveByRedrawing(p, 0); }

// Walks back to the nearest layer that covers the whole area, or to the rearmost one, and draws
// from there, so that whatever shows through a layer with holes is painted too. The area still
// belongs to the caller.
void Layer::repairFromCovering(RectList* area) {
  if (!area) return;
  Layer* l = this;
  while (l->backLayer_ && !l->coversList(area)) l = l->backLayer_;
  l->displayWithin(area);
}

// p is the new outside origin. With force set, a layer that stays in place is repainted all the
// same, and the front notifications are sent instead of the move ones, because only the stacking
// has changed.
Layer* Layer::moveByRedrawing(PT p, int force) {
  PT delta = pt_sub(p, outsideOrigin());
  bool still = pt_isZero(delta);
  int32_t first = still ? kNotifyFrontBegin : kNotifyMoveBegin;
  int32_t second = still ? kNotifyFrontEnd : kNotifyMoveRepair;
  if (still && !force) return this;
  if (!visible_) {
    announce(first);
    outsideOrigin(p);
    announce(second);
    announce(kNotifyDone);
    return this;
  }
  announce(first);
  // Has to come before the move, while displayBox() still describes the old place.
  clipListInvalidate(displayBox());
  RectList* s = baseLayer ? baseLayer->screenBounds() : screenBounds();
  RectList* old = lr::intersect(s, clipList());
  outsideOrigin(p);
  RectList* now = lr::intersect(s, clipList());
  // lr::minus takes over its first list, so it gets a copy and old remains to be released below. A
  // layer 100 wide that moves 30 to the right uncovers the 30 columns at its old left edge.
  RectList* uncovered = lr::combined(lr::minus(lr::copy(old), now));
  announce(second);
  repairFromCovering(now);
  repairFromCovering(uncovered);
  announce(kNotifyDone);
  lr::release(s);
  lr::release(old);
  lr::release(uncovered);
  lr::release(now);
  return this;
}

Layer* Layer::moveByCopying(PT p) {
  PT delta = pt_sub(p, outsideOrigin());
  if (pt_isZero(delta)) return this;
  if (!visible_) {
    outsideOrigin(p);
    return this;
  }
  clipListInvalidate(displayBox());
  RectList* s = baseLayer ? baseLayer->screenBounds() : screenBounds();
  RectList* old = lr::intersect(s, clipList());
  outsideOrigin(p);
  RectList* now = lr::intersect(s, clipList());
  RectList* uncovered = lr::combined(lr::minus(lr::copy(old), now));

  RectList* inside = insideBox();
  // Pixels can be reused only if the layer fills its whole inside; otherwise the copy would carry
  // along the background that showed through. Such a layer is redrawn completely.
  bool opaque = covers(inside);
  lr::release(inside);
  RectList* copied = nullptr;  // where the pixels that can be reused were before the move
  RectList* redraw = nullptr;
  std::vector<BitMap*> images;
  if (opaque) {
    // The newly visible area is shifted back to where its pixels came from and cut to what was
    // visible there. Say a layer at columns 0 to 99 had 0 to 19 hidden and moves 30 right into the
    // open: before is 0 to 99, copied is 20 to 99, and the missing 0 to 19 becomes the redraw area
    // 30 to 49.
    RectList* before = lr::copy(now);
    if (before) before->moveBy(pt_sub(0, delta));
    copied = lr::intersect(before, old);
    if (copied) {
      Cursor::cursorOff();
      for (RectList* g = copied; g; g = static_cast<RectList*>(g->next())) {
        RectList* one = lr::single(g);
        // One entry per rectangle, in list order; the drawing loop below finds its image by that
        // position.
        images.push_back(BitMap::fromDisplay(one));
        lr::release(one);
      }
      Cursor::cursorOn();
    }
    redraw = lr::combined(lr::minus(before, copied));
    if (redraw) redraw->moveBy(delta);
  } else {
    redraw = lr::copy(now);
  }
  // Must follow the capture, since it paints over part of the old place that the copied pixels
  // come from.
  repairFromCovering(uncovered);
  if (copied) {
    copied->moveBy(delta);
    size_t i = 0;
    for (RectList* g = copied; g; g = static_cast<RectList*>(g->next()), ++i) {
      if (!images[i] || !currentMedium) continue;
      RectList* one = lr::single(g);
      currentMedium->drawImageAtSizeFromAtRuleClipByMask(g->origin(), g->extent(), images[i]->image(), 0, 3, one,
                                                         nullptr);
      lr::release(one);
    }
  }
  repairFromCovering(redraw);
  for (BitMap* b : images)
    if (b) b->free();
  lr::release(s);
  lr::release(old);
  lr::release(copied);
  lr::release(uncovered);
  lr::release(now);
  lr::release(redraw);
  return this;
}

// The last entry of the list is the frontmost layer. This only restacks and invalidates clip
// lists; painting is left to the caller.
Layer* Layer::moveToFront() {
  if (backLayer_ && backLayer_->frontLayers_) {
    backLayer_->frontLayers_->remove(this);
    backLayer_->frontLayers_->add(this);
  }
  if (visible_) clipListInvalidate(displayBox());
  return this;
}

Layer* Layer::moveToBack() {
  if (backLayer_ && backLayer_->frontLayers_) {
    backLayer_->frontLayers_->remove(this);
    backLayer_->frontLayers_->addFirst(this);
  }
  if (visible_) clipListInvalidate(displayBox());
  return this;
}

Layer* Layer::toFront() {
  if (!backLayer_ || backLayer_->lastFrontLayer() == this) return this;
  ClearUpdateClipList();
  announce(kNotifyFrontBegin);
  // Copied before restacking, as it records what was visible until now. Subtracting it leaves just
  // the newly exposed parts: if 40 of 100 columns were hidden, only those 40 are drawn.
  RectList* old = lr::copy(clipList());
  moveToFront();
  InitUpdateClipList();
  updateClipList_ = lr::minus(updateClipList_, old);
  if (updateClipList_) displayRect(updateClipList_);
  announce(kNotifyFrontEnd);
  announce(kNotifyDone);
  lr::release(old);
  ClearUpdateClipList();
  return this;
}

Layer* Layer::toBack() {
  if (!backLayer_) return this;
  ClearUpdateClipList();
  announce(kNotifyBackBegin);
  moveToBack();
  updateClipListInvalidate(screenBounds());
  announce(kNotifyBackEnd);
  announce(kNotifyDone);
  // Going back can only hide parts of this layer, so the layers now in front of it are drawn and
  // not the layer itself.
  backLayer_->displayLayersInFrontOf(this, updateClipList_);
  ClearUpdateClipList();
  return this;
}

Layer* Layer::moveToBackLayerOffset(int32_t index) {
  if (!backLayer_) return this;
  ClearUpdateClipList();
  announce(kNotifyBackBegin);
  if (rt::OrdCltn* c = backLayer_->frontLayers_) {
    c->remove(this);
    int32_t n = static_cast<int32_t>(c->size());
    // The index counts positions after the removal and is clamped. With three siblings left, 9
    // becomes 3, the frontmost place, and -1 becomes 0, the rearmost.
    c->atInsert(index < 0 ? 0 : index > n ? n : index, this);
  }
  if (visible_) clipListInvalidate(displayBox());
  updateClipListInvalidate(screenBounds());
  announce(kNotifyBackEnd);
  announce(kNotifyDone);
  backLayer_->displayLayersInFrontOf(this, updateClipList_);
  ClearUpdateClipList();
  return this;
}

int32_t Layer::backLayeroffset() {
  return backLayer_ && backLayer_->frontLayers_ ? backLayer_->frontLayers_->offsetOf(this) : -1;
}

// The caller owns the box and must free it. Without a back layer no bounds are set here.
EchoBox2* Layer::defaultEchoBox() {
  EchoBox2* box = rt::make<EchoBox2>();
  if (backLayer_) box->boundsOriginExtent(backLayer_->origin(), backLayer_->extent());
  return box;
}

EchoBox2* Layer::readoutEchoBox(PT minimum, int readouts) {
  EchoBox2* box = rt::make<EchoBox2>();
  if (readouts) {
    box->enableOriginReadout(1);
    box->enableExtentReadout(1);
  }
  if (backLayer_) {
    box->boundsOriginExtent(backLayer_->origin(), backLayer_->extent());
    box->originReadoutOffset(pt_make(int16_t(-backLayer_->left()), int16_t(-backLayer_->top())));
  }
  box->minimumExtent(minimum);
  return box;
}

// The common frame of the two dragging interactions: the cursor pushed and the pointer held for
// the main window while the user drags the box.
namespace {
// Lives as long as the enclosing function, so the pointer stays held and the cursor pushed until
// the layer has been redrawn. The grabbed flag keeps release() from ungrabbing a pointer that was
// not obtained or was already let go.
struct Interaction {
  bool grabbed = false;
  explicit Interaction(Cursor* shape) {
    Cursor::push(shape);
    if (windowId* w = medium_window()) grabbed = gp_grabPointer(w) != 0;
  }
  void release() {
    if (grabbed) {
      gp_ungrabPointer(medium_window());
      gp_sync(1);
      grabbed = false;
    }
  }
  ~Interaction() {
    release();
    Cursor::pop();
  }
};
}  // namespace

Layer* Layer::moveFromUser() {
  Interaction grab(Cursor::builtin(Cursor::kMove));
  EchoBox2* box = defaultEchoBox();
  box->originExtent(outsideOrigin(), outsideExtent());
  box->show();
  // Escape before the press leaves the layer where it is; during the drag it puts it back.
  if (EventQ::waitButtonOrEscape()) box->moveFromUser();
  Cursor::builtin(Cursor::kBusy)->beCursor();
  moveTo(box->origin());
  box->free();
  return this;
}

Layer* Layer::toFrontAndMove() {
  bool reordered = false;
  if (backLayer_ && backLayer_->lastFrontLayer() != this) {
    moveToFront();
    reordered = true;
  }
  Interaction grab(Cursor::builtin(Cursor::kMove));
  EchoBox2* box = defaultEchoBox();
  box->originExtent(outsideOrigin(), outsideExtent());
  box->show();
  if (EventQ::waitButtonOrEscape()) box->moveFromUser();
  Cursor::builtin(Cursor::kBusy)->beCursor();
  // moveToFront() painted nothing, so force makes up for it if the box was not moved. moveTo()
  // would not do here: in copying mode a zero distance returns without drawing.
  moveByRedrawing(box->origin(), reordered ? 1 : 0);
  box->free();
  return this;
}

Layer* Layer::sizeFromUser() {
  PT a, c;
  {
    Cursor::push(Cursor::builtin(Cursor::kSize));
    announce(kNotifySizeBegin);
    windowId* w = medium_window();
    bool grabbed = w && gp_grabPointer(w) != 0;
    EchoBox2* box = defaultEchoBox();
    box->originExtent(outsideOrigin(), outsideExtent());
    EventQ::origin(outsideCorner());
    box->show();
    EventQ::waitButton();
    box->sizeFromUser();
    // Both corners are read before the box is freed. The pointer and the cursor are given back
    // before any repainting, unlike in the move interactions.
    a = box->origin();
    c = box->corner();
    box->free();
    if (grabbed) {
      gp_ungrabPointer(w);
      gp_sync(1);
    }
    Cursor::pop();
  }
  RectList* old = lr::copy(clipList());
  int was = visible_;
  if (was) setVisible(0);
  // The origin goes first because outsideCorner() measures the extent from it. With a (50,50) and
  // c (149,99) the extent becomes (100,50); setting the corner first would measure from the old
  // origin.
  outsideOrigin(pt_min(a, c));
  outsideCorner(pt_max(a, c));
  if (was) {
    setVisible(1);
    repaint();
    RectList* box = displayBox();
    RectList* uncovered = lr::minus(old, box);
    // lr::minus has taken over the list, so the pointer is cleared to keep the release below from
    // freeing it again. That release serves the case of an invisible layer.
    old = nullptr;
    if (uncovered) rootLayer()->repaint(uncovered);
    lr::release(uncovered);
    lr::release(box);
  }
  lr::release(old);
  announce(kNotifySizeEnd);
  announce(kNotifyDone);
  return this;
}

Layer* Layer::fromUser() {
  int was = visible_;
  EchoBox2* box = defaultEchoBox();
  box->extent(defaultExtent());
  box->fromUser();
  PT a = box->origin(), c = box->corner();
  box->free();
  // Erased while the layer still has its old rectangle; the new one is then shown and painted. An
  // invisible layer only takes on the new rectangle.
  if (was) erase();
  outsideOrigin(pt_min(a, c));
  outsideCorner(pt_max(a, c));
  if (was) {
    setVisible(1);
    repaint();
  }
  return this;
}
