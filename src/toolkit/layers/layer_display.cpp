// Clip lists, visibility, drawing and repair of layers. Changes only invalidate: the old and new
// boxes of whatever moved join the pending invalid area, and the next clip-list request that
// touches that area recomputes every clip list of the screen in one pass over the tree.
#include <algorithm>
#include <climits>
#include <vector>

#include "runtime/ord_cltn.h"
#include "toolkit/resources/bit_map.h"
#include "toolkit/display/display.h"
#include "toolkit/layers/layer.h"
#include "toolkit/layers/layer_regions.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_print.h"

namespace lr = layer_regions;

namespace {
RectList* g_invalid = nullptr;  // where clip lists may be out of date
int g_stale = 0;                // set whenever g_invalid grows

// The pending invalid area is kept to a few rectangles: each new area is cut against all of them,
// so an unbounded list made a run of moves (a long list laid out again) quadratic. Past this many
// the area becomes its bounding box; a larger invalid area only recomputes more clip lists.
constexpr uint32_t kInvalidRects = 32;

// The bounding box of two regions, as tiles whose sides fit a rectangle's 16-bit extent; consumes
// both.
RectList* bounding_tiles(RectList* a, RectList* b) {
  int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, bt = INT32_MIN;
  for (RectList* list : {a, b})
    for (RectList* n = list; n; n = n->next()) {
      const PT o = n->origin(), e = n->extent();
      l = std::min<int32_t>(l, pt_x(o));
      t = std::min<int32_t>(t, pt_y(o));
      r = std::max<int32_t>(r, pt_x(o) + pt_x(e) - 1);
      bt = std::max<int32_t>(bt, pt_y(o) + pt_y(e) - 1);
    }
  lr::release(a);
  lr::release(b);
  constexpr int32_t kSide = INT16_MAX;
  RectList* tiles = nullptr;
  for (int32_t y = t; y <= bt; y += kSide)
    for (int32_t x = l; x <= r; x += kSide)
      tiles = RectList::concat(
          tiles, lr::box(pt_make(x, y), pt_make(std::min(kSide, r - x + 1), std::min(kSide, bt - y + 1))));
  return tiles;
}

// The display medium's own bounds as a new list.
RectList* medium_bounds() {
  DispMedium* m = currentMedium;
  if (!m) return nullptr;
  if (m->is<Display>()) return static_cast<Display*>(m)->screenBounds();
  // An off-screen medium stands where its origin puts it: layers draw on it in their own places.
  return lr::box(m->origin(), m->extent());
}
}  // namespace

RectList* Layer::pendingInvalidArea() { return g_invalid; }

int Layer::clipListsStale() { return g_stale; }

// ---- clip lists

Layer* Layer::clipListInvalidate(RectList* area) {
  if (!area) return this;
  if (!g_invalid) {
    g_invalid = area;
  } else if (RectList* fresh = area->subtractList(g_invalid)) {
    if (g_invalid->size() + fresh->size() > kInvalidRects)
      g_invalid = bounding_tiles(g_invalid, fresh);
    else
      g_invalid->appendList(fresh);
  }
  g_stale = 1;
  return this;
}

RectList* Layer::clipList() {
  if (g_stale && g_invalid) {
    RectList* box = displayBox();
    bool touched = lr::meets(g_invalid, box);
    lr::release(box);
    if (touched) computeClipList();
  }
  return clipList_;
}

Layer* Layer::clipList(RectList* list) {
  clipList_ = list;
  return this;
}

Layer* Layer::computeClipList() {
  Layer* base = baseLayer ? baseLayer : rootLayer();
  RectList* s = base->displayBox();
  Layer* root = rootLayer();
  if (root != base) {
    // A tree off the screen's tree is computed first; the screen's tree then sees the same
    // invalid area.
    RectList* kept = lr::copy(g_invalid);
    lr::release(root->computeClipList(s));
    g_stale = 1;
    lr::release(g_invalid);
    g_invalid = kept;
  }
  lr::release(base->computeClipList(s));
  g_stale = 0;
  lr::release(s);
  lr::release(g_invalid);
  g_invalid = nullptr;
  return this;
}

RectList* Layer::computeClipList(RectList* avail) {
  RectList* r = displayBox();
  if (clipList_ && (!g_stale || !lr::meets(g_invalid, r)) && covers(r)) {
    // Untouched and opaque: the whole subtree keeps its lists.
    lr::release(r);
    return clipList_->copyList();
  }
  lr::release(r);
  lr::release(clipList_);
  clipList_ = nullptr;
  if (!visible_) return nullptr;
  uint32_t n = frontLayerCount();
  if (!avail) {
    for (uint32_t i = 0; i < n; ++i) lr::release(frontLayerAtIndex(i)->computeClipList(nullptr));
    return nullptr;
  }
  RectList* s = displayBox();
  clipList_ = lr::combined(lr::intersect(s, avail));
  RectList* rest = nullptr;
  if (n) {
    rest = lr::copy(clipList_);
    if (borderWidth() != 0) rest = lr::clipTo(rest, origin(), extent());
    for (uint32_t i = n; i-- > 0;) {
      RectList* covered = frontLayerAtIndex(i)->computeClipList(rest);
      if (covered) {
        rest = lr::minus(rest, covered);
        lr::release(covered);
      }
    }
  }
  RectList* answer = nullptr;
  if (covers(s))
    answer = lr::copy(clipList_);
  else if (n)
    answer = lr::minus(lr::copy(clipList_), rest);
  lr::release(rest);
  lr::release(s);
  return answer;
}

int Layer::covers(Quad*) { return 0; }

int Layer::coversList(RectList*) { return 0; }

RectList* Layer::screenBounds() {
  if (!visible_) return nullptr;
  PT o = outsideOrigin(), c = outsideCorner();
  int32_t ox = pt_x(o), oy = pt_y(o), cx = pt_x(c), cy = pt_y(c);
  for (Layer* b = backLayer_; b; b = b->backLayer_) {
    PT bo = b->origin(), bc = b->corner();
    ox = std::max<int32_t>(ox, pt_x(bo));
    oy = std::max<int32_t>(oy, pt_y(bo));
    cx = std::min<int32_t>(cx, pt_x(bc));
    cy = std::min<int32_t>(cy, pt_y(bc));
  }
  // A clipped area one column wide or one row high counts as empty here.
  if (ox >= cx || oy >= cy) return nullptr;
  RectList* r = lr::box(pt_make(ox, oy), pt_make(cx - ox + 1, cy - oy + 1));
  RectList* m = medium_bounds();
  RectList* answer = m ? lr::intersect(r, m) : r->copyList();
  lr::release(m);
  lr::release(r);
  return answer;
}

RectList* Layer::InitUpdateClipList() {
  if (!updateClipList_) updateClipList_ = lr::copy(clipList());
  return updateClipList_;
}

Layer* Layer::ClearUpdateClipList() {
  lr::release(updateClipList_);
  updateClipList_ = nullptr;
  return this;
}

Layer* Layer::updateClipListInvalidate(RectList* area) {
  if (!area) return this;
  if (!updateClipList_)
    updateClipList_ = area;
  else if (RectList* fresh = area->subtractList(updateClipList_))
    updateClipList_->appendList(fresh);
  return this;
}

// ---- visibility

Layer* Layer::setVisible(int flag) {
  if ((flag != 0) != (visible_ != 0)) {
    clipListInvalidate(displayBox());
    visible_ = flag;
  }
  for (uint32_t i = 0; i < frontLayerCount(); ++i) frontLayerAtIndex(i)->setVisible(flag);
  return this;
}

int Layer::setVisibleFlag(int flag) {
  int before = visible_;
  if ((flag != 0) != (visible_ != 0)) {
    visible_ = flag;
    for (uint32_t i = 0; i < frontLayerCount(); ++i) frontLayerAtIndex(i)->setVisibleFlag(flag);
  }
  return before;
}

Layer* Layer::menuVisible(int flag) {
  visible_ = flag;
  for (uint32_t i = 0; i < frontLayerCount(); ++i) frontLayerAtIndex(i)->menuVisible(flag);
  return this;
}

Layer* Layer::show() {
  announce(kNotifyShowBegin);
  setVisible(1);
  repaint();
  announce(kNotifyShowEnd);
  announce(kNotifyDone);
  return this;
}

Layer* Layer::erase() {
  if (!visible_) return this;
  announce(kNotifyEraseBegin);
  RectList* s = lr::copy(clipList());
  setVisible(0);
  for (RectList* p = s; p; p = static_cast<RectList*>(p->next())) {
    Layer* b = backLayer_;
    while (b && !b->covers(p)) b = b->backLayer_;
    if (!b) b = baseLayer;
    if (!b) continue;
    RectList* one = lr::single(p);
    b->repaint(one);
    lr::release(one);
  }
  lr::release(s);
  announce(kNotifyEraseEnd);
  announce(kNotifyDone);
  return this;
}

// ---- drawing and repair

Layer* Layer::display() {
  RectList* box = displayBox();
  displayRect(box);
  lr::release(box);
  return this;
}

Layer* Layer::displayRect(RectList* area) {
  RectList* bounds = screenBounds();
  RectList* r = lr::intersect(bounds, area);
  lr::release(bounds);
  bool uncovered = false;
  if (backLayer_)
    for (RectList* p = r; p && !uncovered; p = static_cast<RectList*>(p->next())) uncovered = !covers(p);
  if (uncovered) {
    backLayer_->displayRect(r);
  } else {
    displayWithin(r);
    if (backLayer_) backLayer_->displayLayersInFrontOf(this, r);
  }
  lr::release(r);
  return this;
}

Layer* Layer::displayWithin(RectList* area) {
  if (!visible_) return this;
  int stale = g_stale;
  RectList* kept = clipList_;
  // Nothing is recomputed while drawing: the drawing operations read the list set here.
  g_stale = 0;
  RectList* box = displayBox();
  clipList_ = lr::intersect(box, area);
  if (clipList_) {
    paintBackground();
    if (borderWidth() != 0) clipList_ = lr::clipTo(clipList_, origin(), extent());
    if (clipList_) {
      displayLayer();
      for (uint32_t i = 0; i < frontLayerCount(); ++i) frontLayerAtIndex(i)->displayWithin(clipList_);
      lr::release(clipList_);
    }
  }
  clipList_ = kept;
  g_stale = stale || g_stale;
  lr::release(box);
  return this;
}

Layer* Layer::displayLayersInFrontOf(Layer* front, RectList* area) {
  int at = frontLayers_ ? frontLayers_->offsetOf(front) : -1;
  if (at >= 0)
    for (uint32_t i = static_cast<uint32_t>(at) + 1; i < frontLayerCount(); ++i)
      frontLayerAtIndex(i)->displayWithin(area);
  if (backLayer_) backLayer_->displayLayersInFrontOf(this, area);
  return this;
}

Layer* Layer::repaint() {
  RectList* box = displayBox();
  repaint(box);
  lr::release(box);
  return this;
}

Layer* Layer::repaint(RectList* area) {
  if (!visible_) return this;
  RectList* q = clipList();
  if (!q) return this;
  RectList* r = lr::intersect(q, area);
  if (!r) return this;
  clipList_ = r;
  paintBackground();
  if (borderWidth() != 0) clipList_ = lr::clipTo(clipList_, origin(), extent());
  if (clipList_) {
    displayLayer();
    lr::release(clipList_);
  }
  clipList_ = q;
  for (uint32_t i = 0; i < frontLayerCount(); ++i) frontLayerAtIndex(i)->repaint(area);
  return this;
}

RectList* Layer::repairFrontLayers(Layer* other, RectList* area) {
  if (!area || other == this) return area;
  if (!clipList_ || !lr::meets(clipList_, area)) return area;
  RectList* s = lr::intersect(clipList_, area);
  RectList* kept = clipList_;
  clipList_ = s;
  paintBackground();
  displayLayer();
  clipList_ = kept;
  RectList* left = area->subtractList(s);
  lr::release(s);
  return left;
}

Layer* Layer::displayMenu() {
  if (!visible_) return this;
  int stale = g_stale;
  RectList* kept = clipList_;
  g_stale = 0;
  RectList* box = displayBox();
  clipList_ = box;
  paintBackground();
  box->origin(origin());
  box->extent(extent());
  displayLayer();
  lr::release(box);
  clipList_ = kept;
  g_stale = stale || g_stale;
  for (uint32_t i = 0; i < frontLayerCount(); ++i) frontLayerAtIndex(i)->displayMenu();
  return this;
}

Layer* Layer::saveBackground() {
  if (savedBackground_) savedBackground_->free();
  RectList* box = displayBox();
  savedBackground_ = BitMap::fromDisplay(box);
  lr::release(box);
  return this;
}

Layer* Layer::restoreBackground() {
  if (!savedBackground_ || !currentMedium) return this;
  savedBackground_->displayAtSizeRuleClipByOnOffsetBy(outsideOrigin(), outsideExtent(), 3, currentMedium->clipList(),
                                                      currentMedium, 0);
  savedBackground_->free();
  savedBackground_ = nullptr;
  return this;
}

int Layer::printView() {
  gp_beginCapture(outsideOrigin(), outsideExtent(), 1);
  display();
  gp_endCapture();
  int result = gp_printCapture(1);
  gp_freeCapture();
  return result;
}
