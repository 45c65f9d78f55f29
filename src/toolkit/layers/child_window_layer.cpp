/*
 * Keeps a native child window in step with a layer: its place, visibility, clip region and
 * content. Geometry changes end in UpdateWindowPosition, which compares them with the place last
 * given to the window. While another layer changes, processNotifyHas receives begin and end codes,
 * holds drawing back between them and settles covered_, needsRepair_ and the region. The client
 * draws the content through displayMSWindow; requests that come too early are counted in
 * pendingDisplays_ and retried. Damage and the disable total are shared by all these layers, so
 * repair waits until the total is zero.
 */
#include "toolkit/layers/child_window_layer.h"

#include <algorithm>
#include <unordered_map>

#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/display/display.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/layers/layer_regions.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_layer_hooks.h"
#include "toolkit/platform/gp_region.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/platform/mp_pixmap.h"

namespace lr = layer_regions;

// The twelve fields are listed in the order of the last twelve characters of the description, so
// both must change together.
TS_CLASS(MSWinLayer, Layer, "#SSiii@@i@@@@iii@$iiiiiiiii", rt::Archivable::no,
         TS_FIELDS(messagesEnabled_, client_, window_, windowOrigin_, windowExtent_, drawingDisabled_,
                   backgroundEnabled_, needsRepair_, covered_, windowShown_, firstClipPending_, pendingDisplays_),
         TS_FACTORY("newFrom:", newFrom), TS_FACTORY("initialize", classInitialize), TS_OP("MsWinDC", MsWinDC),
         TS_OP("MsWinReleaseDC:", MsWinReleaseDC), TS_OP("enableMessages:", enableMessages),
         TS_OP("MsWinMsgEnabled", MsWinMsgEnabled), TS_OP("isClientMessage", isClientMessage),
         TS_OP("processWndMsg:", processWndMsg),
         TS_OP("MSWinProcedure:msg:param1:param2:", MSWinProcedureMsgParam1Param2),
         TS_OP("drawingEnabled", drawingEnabled),
         TS_OP("disableDrawing", disableDrawing), TS_OP("restoreDrawing", restoreDrawing),
         TS_OP("disableDrawing:", disableDrawing), TS_OP("enableDrawing", enableDrawing),
         TS_OP("enableBackground:", enableBackground), TS_OP("BackgroundEnabled", BackgroundEnabled),
         TS_OP("setMSWinVisible:", setMSWinVisible), TS_OP("UpdateWindowPosition", UpdateWindowPosition),
         TS_OP("getMinBackLayerSize:", getMinBackLayerSize), TS_OP("minDisplayBox", minDisplayBox),
         TS_OP("UpdateClipRegion", UpdateClipRegion), TS_OP("BuildClipRegion:", BuildClipRegion),
         TS_OP("repairDamagedRegions", repairDamagedRegions), TS_OP("RepairPrevLocation", RepairPrevLocation),
         TS_OP("isCovered", isCovered), TS_OP("intersectsLayer:", intersectsLayer),
         TS_OP("intersectsVisibleArea:", intersectsVisibleArea), TS_OP("displayMSWindow", displayMSWindow),
         TS_OP("updateDispIfRequired", updateDispIfRequired), TS_OP("fillBackground", fillBackground),
         TS_OP("printLayer", printLayer), TS_OP("copyLayerImage", copyLayerImage),
         TS_OP("printMSWindow:atx:aty:", printMSWindowAtxAty));

namespace {

// Raised and lowered by disableDrawing() and restoreDrawing() on any layer. The calls that set a
// layer's own count directly leave this total alone.
int32_t g_disabledTotal = 0;
// Owned here: UpdateClipRegion adds to the list and repairDamagedRegions takes all of it.
RectList* g_damaged = nullptr;

// The client of each child window. A side table, not the window's extra data: a pointer does not
// fit the 32-bit slot the window keeps for it.
std::unordered_map<win::HWND, rt::Object*>& clients() {
  static std::unordered_map<win::HWND, rt::Object*> m;
  return m;
}

// The record lives on this stack frame, so a client must not keep its pointer after processWndMsg:
// returns.
win::LRESULT child_entry(win::HWND w, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  MsWinMessage m{w, msg, static_cast<uint64_t>(wp), static_cast<uint64_t>(lp)};
  return mswin_dispatch(&m);
}

// Whether a layer is the pop-up menu that saves and restores the screen under itself.
bool is_sr_menu(Layer* l) {
  // The class is found by name at run time; if no such class is known, no layer counts as the
  // menu.
  const rt::Class* c = rt::class_named("SRMenu");
  return c && l->isKindOf(c);
}

}  // namespace

// Gives -1 when the window has no client or the client can't take messages, the same value that
// the default window procedure below returns.
win::LRESULT mswin_dispatch(const MsWinMessage* m) {
  auto it = clients().find(m->window);
  if (it == clients().end() || !it->second) return -1;
  rt::Object* client = it->second;
  if (!client->respondsTo(rt::sel<"processWndMsg:">)) return -1;
  return static_cast<win::LRESULT>(
      client->perform(rt::sel<"processWndMsg:">, rt::Value::record(const_cast<MsWinMessage*>(m), 0)).integer());
}

MSWinLayer::MSWinLayer() = default;

MSWinLayer::MSWinLayer(rt::ArchiveInit a) : Layer(a) {}

const rt::Class* MSWinLayer::classInitialize() {
  lr::release(g_damaged);
  g_damaged = nullptr;
  return staticClass();
}

int32_t MSWinLayer::drawingDisabledTotal() { return g_disabledTotal; }
RectList* MSWinLayer::damagedArea() { return g_damaged; }

// The class passed in must be MSWinLayer or derive from it, because the cast isn't checked. The
// client is borrowed: terminate doesn't free it. Without a display the layer exists with no
// window, which is why later methods test window_.
MSWinLayer* MSWinLayer::newFrom(const rt::Class* cls, rt::Object* client) {
  MSWinLayer* l = static_cast<MSWinLayer*>(cls->create());
  l->client_ = client;
  Display* d = current_display();
  GpRect r{0, 0, 0, 0};
  l->window_ = d ? gp_create(d->windowId(), &r) : nullptr;
  if (l->window_) {
    // Until this entry exists, messages for the new handle get -1 from mswin_dispatch, so the
    // client sees none while the window is being created.
    clients()[l->window_->handle] = client;
    gp_setChildLayerEntry(&child_entry);
  }
  // The window is created empty at zero, and the cached place says the same. A first place of
  // (20,30) sized (200,100) therefore differs in both parts and is set with one call.
  l->windowOrigin_ = l->windowExtent_ = 0;
  l->enableMessages(1);
  return l;
}

// ---- window and drawing context

win::HWND MSWinLayer::MsWinHandle() const { return window_ ? window_->handle : nullptr; }

// The client's own context is preferred; the window's context is the fallback when the client has
// none. Each result must go back through MsWinReleaseDC.
void* MSWinLayer::MsWinDC() {
  if (!window_) return nullptr;
  if (client_ && client_->respondsTo(rt::sel<"MsWinDC">))
    if (void* dc = client_->perform(rt::sel<"MsWinDC">).ptr()) return dc;
  return gp_getDC(window_->handle);
}

MSWinLayer* MSWinLayer::MsWinReleaseDC(void* dc) {
  // A context the owner gave goes back to the owner; the window's own, taken when the owner had
  // none to give, goes back to the window.
  void* owners =
      client_ && client_->respondsTo(rt::sel<"MsWinDC">) ? client_->perform(rt::sel<"MsWinDC">).ptr() : nullptr;
  // Ownership is decided by asking the client again, so it must return the same context as before.
  // A client's context is left alone if the client has no release method.
  if (dc && owners == dc && client_->respondsTo(rt::sel<"MsWinReleaseDC:">))
    client_->perform(rt::sel<"MsWinReleaseDC:">, rt::Value::record(dc, 0));
  else if (window_ && dc != owners)
    gp_releaseDC(window_->handle, static_cast<gdi::HDC>(dc));
  return this;
}

int MSWinLayer::enableMessages(int flag) {
  int before = messagesEnabled_;
  messagesEnabled_ = flag;
  return before;
}

int MSWinLayer::MSWinProcedureMsgParam1Param2(void*, uint32_t, uint64_t, uint64_t) { return -1; }

int MSWinLayer::processWndMsg(void* record) {
  // Switched-off messages give 0, not the -1 that stands for an unhandled message.
  if (!messagesEnabled_ || !record) return 0;
  auto* m = static_cast<MsWinMessage*>(record);
  // By name, so that a class that handles its window's messages answers for the layer.
  return int(perform(rt::sel<"MSWinProcedure:msg:param1:param2:">, rt::Value::record(m->window, 0), m->message,
                     m->param1, m->param2)
                 .integer());
}

// ---- drawing enable and disable

MSWinLayer* MSWinLayer::disableDrawing() {
  ++drawingDisabled_;
  ++g_disabledTotal;
  return this;
}

int MSWinLayer::restoreDrawing() {
  // The floors keep an unmatched restore from driving a count below zero, where it would cancel a
  // later disable.
  if (drawingDisabled_ > 0) --drawingDisabled_;
  if (g_disabledTotal > 0) --g_disabledTotal;
  return drawingEnabled();
}

// Sets the layer's count outright and returns the old one, so a caller can put it back afterwards.
int MSWinLayer::disableDrawing(int32_t n) {
  int before = drawingDisabled_;
  drawingDisabled_ = n;
  return before;
}

int MSWinLayer::enableDrawing() {
  int before = drawingDisabled_;
  drawingDisabled_ = 0;
  return before;
}

int MSWinLayer::enableBackground(int flag) {
  int before = backgroundEnabled_;
  backgroundEnabled_ = flag;
  return before;
}

// ---- geometry, visibility, events

Quad* MSWinLayer::origin(PT p) {
  PT before = origin();
  if (p == before) return this;
  // Clip lists are invalidated on both sides of the move, because layers under the old place and
  // layers under the new one are both affected.
  if (visible()) clipListInvalidate(displayBox());
  LayerMedium::origin(p);
  if (visible()) clipListInvalidate(displayBox());
  UpdateWindowPosition();
  PT delta = pt_sub(p, before);
  // Front layers are given the distance, not the new position: a move from (10,10) to (15,10)
  // passes (5,0).
  for (uint32_t i = 0; i < frontLayerCount(); ++i) frontLayerAtIndex(i)->backLayerMovedBy(delta);
  return this;
}

Quad* MSWinLayer::extent(PT e) {
  Layer::extent(e);
  UpdateWindowPosition();
  return this;
}

// Sends one native call for whatever changed and then remembers the place. The result is 1 just
// when both position and size changed, so 0 doesn't mean that the window stayed put.
int MSWinLayer::UpdateWindowPosition() {
  if (!window_) return 0;
  PT o = origin(), e = extent();
  bool moved = o != windowOrigin_, sized = e != windowExtent_;
  if (moved && sized)
    gp_placeWindow(window_->handle, pt_x(o), pt_y(o), pt_x(e), pt_y(e));
  else if (moved)
    gp_moveWindowTo(window_->handle, pt_x(o), pt_y(o));
  else if (sized)
    gp_resizeWindow(window_->handle, pt_x(e), pt_y(e));
  windowOrigin_ = o;
  windowExtent_ = e;
  return moved && sized ? 1 : 0;
}

// Cuts the layer's rectangle by every layer behind it. A layer at (10,10) sized (100,50) over a
// back layer at (0,0) sized (60,40) leaves (10,10) sized (50,30). Returns 1 when nothing is left;
// the rectangle is written even then and may have a negative size, so test the result first.
int MSWinLayer::getMinBackLayerSize(void* out) {
  int32_t l = left(), t = top(), r = l + width(), b = t + height();
  bool anyMeets = false;
  RectList* self = RectList::node(origin(), extent());
  for (Layer* back = backLayer(); back; back = back->backLayer()) {
    l = std::max<int32_t>(l, back->left());
    t = std::max<int32_t>(t, back->top());
    r = std::min<int32_t>(r, back->left() + back->width());
    b = std::min<int32_t>(b, back->top() + back->height());
    RectList* other = RectList::node(back->origin(), back->extent());
    if (self->intersects(other)) anyMeets = true;
    lr::release(other);
  }
  lr::release(self);
  if (auto* rect = static_cast<GpRect*>(out))
    *rect = GpRect{int16_t(l), int16_t(t), int16_t(r - l), int16_t(b - t)};
  return backLayer() && (r - l <= 0 || b - t <= 0 || !anyMeets) ? 1 : 0;
}

// A layer with nothing left gets an empty rectangle instead of null, so callers can read its width
// and height straight away.
RectList* MSWinLayer::minDisplayBox() {
  GpRect r{};
  if (getMinBackLayerSize(&r)) return RectList::node(0, 0);
  return RectList::node(pt_make(r.x, r.y), pt_make(r.width, r.height));
}

Layer* MSWinLayer::setVisible(int flag) {
  // Flags are compared as true or false, so going from 1 to 2 isn't a change and invalidates
  // nothing.
  if ((flag != 0) != (visible() != 0)) {
    clipListInvalidate(displayBox());
    storeVisible(flag);
  }
  setMSWinVisible(visible());
  // A hidden layer forgets that it was covered and drops waiting displays, so the next show starts
  // from a clean state.
  if (!visible()) {
    covered_ = 0;
    pendingDisplays_ = 0;
  }
  for (uint32_t i = 0; i < frontLayerCount(); ++i) frontLayerAtIndex(i)->setVisible(flag);
  return this;
}

MSWinLayer* MSWinLayer::setMSWinVisible(int flag) {
  if ((flag != 0) == (windowShown_ != 0)) return this;
  // A window with no part inside its back layers is marked covered and not shown. A later
  // notification can show it once it is uncovered.
  if (flag && getMinBackLayerSize(nullptr)) {
    covered_ = 1;
    return this;
  }
  if (window_) {
    windowShown_ = flag;
    gp_showWindowQuietly(window_->handle, flag);
  }
  return this;
}

int MSWinLayer::processEvent() {
  PT p = gp_currentEvent.position;
  if (!visible()) return 0;
  int32_t x = pt_x(p), y = pt_y(p), ox = outsideLeft(), oy = outsideTop();
  // The far edges are exclusive: an outside left of 10 and a width of 50 accept x from 10 to 59.
  if (x < ox || x >= ox + outsideWidth() || y < oy || y >= oy + outsideHeight()) return 0;
  // Runs from the last front layer down, the reverse of the order in repaint, so the layer painted
  // last gets the event first.
  for (uint32_t i = frontLayerCount(); i-- > 0;)
    if (frontLayerAtIndex(i)->processEvent() == 1) return 1;
  if (client_ && client_->respondsTo(rt::sel<"isClientMessage">) &&
      client_->perform(rt::sel<"isClientMessage">).integer()) {
    gp_dispatchEventMessage(window_);
    return 1;
  }
  // An operation carried by the event wins over the one looked up from its type.
  rt::Sel op = gp_currentEvent.operation ? rt::Sel(gp_currentEvent.operation) : EventQ::selAt(gp_currentEvent.type);
  return static_cast<int>(controller()->perform(op).integer());
}

void MSWinLayer::terminate() {
  if (window_) {
    // The client is unlinked before the window goes, so messages sent during destruction no longer
    // reach it.
    clients().erase(window_->handle);
    gp_destroy(window_);
    window_ = nullptr;
  }
  Layer::terminate();
}

// ---- regions and repair

int MSWinLayer::isCovered() {
  // Covered means that the clip list is empty: no part of the layer shows.
  RectList* c = clipList();
  return c ? 0 : 1;
}

int MSWinLayer::intersectsLayer(Layer* l) {
  if (!l) return 0;
  // Uses the part left inside the back layers, so an overlap outside them doesn't count.
  RectList* mine = minDisplayBox();
  RectList* theirs = RectList::node(l->origin(), l->extent());
  int meet = mine->width() > 0 && mine->height() > 0 && mine->intersects(theirs) ? 1 : 0;
  lr::release(theirs);
  lr::release(mine);
  return meet;
}

int MSWinLayer::intersectsVisibleArea(Layer* l) {
  // Tests against what actually shows, unlike intersectsLayer, which ignores layers lying on top.
  RectList* c = clipList();
  if (!c || !l) return 0;
  RectList* theirs = RectList::node(l->origin(), l->extent());
  int meet = c->intersectsList(theirs);
  lr::release(theirs);
  return meet ? 1 : 0;
}

// Turns layer coordinates into window coordinates. For a layer at (100,50), a rectangle at (90,60)
// sized (40,20) becomes left -10, top 10, right 30, bottom 30, and the left is then raised to 0.
// The right edge is worked out before that, so it doesn't shift. The caller owns the returned
// region.
void* MSWinLayer::BuildClipRegion(RectList* list) {
  if (!window_ || !list || getMinBackLayerSize(nullptr)) return nullptr;
  int ox = left(), oy = top();
  gdi::HRGN region = gp_createRectRegion(0, 0, 0, 0);
  for (RectList* r = list; r; r = r->next()) {
    int l = r->left() - ox, t = r->top() - oy;
    int right = l + r->width(), bottom = t + r->height();
    gdi::HRGN piece = gp_createRectRegion(std::max(l, 0), std::max(t, 0), right, bottom);
    gp_unionRegion(region, piece);
    gp_deleteObject(piece);
  }
  return region;
}

int MSWinLayer::UpdateClipRegion() {
  auto region = static_cast<gdi::HRGN>(BuildClipRegion(clipList()));
  if (!region) return 0;
  void* dc = MsWinDC();
  int changed = gp_setWindowRegion(window_->handle, region) ? 1 : 0;
  // The first region that is accepted lifts one level of disabled drawing, and the flag makes sure
  // this happens once.
  if (changed && firstClipPending_) {
    firstClipPending_ = 0;
    restoreDrawing();
  }
  if (changed) {
    RectList* box = displayBox();
    // The box joins the shared damaged list, so it must not be released here.
    g_damaged = g_damaged ? g_damaged->appendList(box) : box;
    g_damaged = g_damaged->combineList();
  } else {
    // An accepted region belongs to the window from then on; just a refused one is deleted here.
    gp_deleteObject(region);
  }
  if (dc) MsWinReleaseDC(dc);
  return changed;
}

// Takes over the list: it is released here when there is no base layer, and otherwise handed on to
// the repair.
void MSWinLayer::repairWithBase(RectList* area) {
  if (!area || !baseLayer) {
    lr::release(area);
    return;
  }
  lr::release(repairFrontLayers(baseLayer, area));
}

MSWinLayer* MSWinLayer::repairDamagedRegions() {
  // Tests the total over all layers, not this layer's count, so repair waits until the last change
  // has ended. The list is detached before repairing, so damage added meanwhile starts a new list.
  if (g_disabledTotal != 0 || !g_damaged) return this;
  RectList* area = g_damaged;
  g_damaged = nullptr;
  repairWithBase(area);
  return this;
}

// Repairs the present place together with the one last given to the window, so it has to run
// before UpdateWindowPosition overwrites the latter. A zero there is taken as a window not placed
// yet.
MSWinLayer* MSWinLayer::RepairPrevLocation() {
  if (windowOrigin_ == 0 || windowExtent_ == 0) return this;
  RectList* area = RectList::node(origin(), extent());
  area->append(RectList::node(windowOrigin_, windowExtent_));
  repairWithBase(area);
  return this;
}

// Reacts to a change of another layer, l. Begin codes end by disabling drawing and the matching
// end or repair codes start by restoring it, so they must arrive in pairs. The enabled value is
// read before that, which is why the end codes ask drawingEnabled() again.
Layer* MSWinLayer::processNotifyHas(Layer* l, int32_t code) {
  if (!l || l == this) return this;
  bool shown = visible() != 0;
  bool enabled = drawingEnabled() != 0;
  switch (code) {
    case kNotifyMoveBegin:
    case kNotifySizeBegin:
    case kNotifyBackBegin:
      if (shown && enabled) {
        needsRepair_ = 0;
        covered_ = isCovered();
        if (intersectsLayer(l) && !covered_) needsRepair_ = isFrontLayer() ? 0 : 1;
      }
      disableDrawing();
      break;
    case kNotifyMoveRepair:
      restoreDrawing();
      if (shown && drawingEnabled() && (intersectsLayer(l) || needsRepair_ || covered_)) {
        // Still covered after the move, so there is no region to cut; the window itself is hidden
        // when kNotifyDone arrives.
        if (isCovered()) {
          covered_ = 1;
          needsRepair_ = 0;
          break;
        }
        if (covered_) setMSWinVisible(1);
        covered_ = 0;
        updateRegion();
      }
      break;
    case kNotifySizeEnd:
      restoreDrawing();
      if (shown && drawingEnabled()) {
        if (covered_ && !isCovered()) needsRepair_ = 1;
        RectList* mine = RectList::node(origin(), extent());
        RectList* theirs = RectList::node(l->origin(), l->extent());
        bool meet = mine->intersects(theirs);
        lr::release(mine);
        lr::release(theirs);
        if (meet || needsRepair_) {
          updateRegion();
          covered_ = 0;
        }
      }
      break;
    case kNotifyShowBegin:
      if (shown && (enabled || isBack(l))) {
        needsRepair_ = 0;
        if (!is_sr_menu(l)) {
          // The other layer is marked visible for a moment, so the clip lists come out as they
          // will be once it shows. This window is cut to them beforehand, and the real flag is
          // then put back.
          int old = l->setVisibleFlag(1);
          if (intersectsLayer(l)) {
            l->clipListInvalidate(l->displayBox());
            l->computeClipList();
            computeClipList();
            covered_ = isCovered();
            if (!covered_) updateRegion();
          }
          l->setVisibleFlag(old);
        }
      }
      disableDrawing();
      break;
    case kNotifyShowEnd:
      restoreDrawing();
      if (shown && drawingEnabled() && !needsRepair_ && isBack(l)) updateRegion();
      if (firstClipPending_) needsRepair_ = 1;
      break;
    case kNotifyFrontBegin:
      if (shown && enabled) {
        needsRepair_ = 0;
        if (!is_sr_menu(l) && intersectsLayer(l) && !isCovered()) needsRepair_ = 1;
      }
      disableDrawing();
      break;
    case kNotifyFrontEnd: {
      restoreDrawing();
      if (shown && drawingEnabled()) {
        int wasCovered = covered_;
        covered_ = isCovered();
        if (isBack(l) && !covered_) {
          updateRegion();
          // The window was covered until now and so missed its drawing; one display is counted to
          // make up for it.
          if (wasCovered) ++pendingDisplays_;
        } else if (covered_) {
          needsRepair_ = 0;
        } else if (intersectsLayer(l)) {
          updateRegion();
        }
        if (!windowShown_ && !covered_) setMSWinVisible(1);
      }
      break;
    }
    case kNotifyBackEnd:
      restoreDrawing();
      if (shown && drawingEnabled()) {
        if (isBack(l)) {
          clipListInvalidate(minDisplayBox());
          computeClipList();
          updateRegion();
        } else if (intersectsVisibleArea(l) || needsRepair_) {
          computeClipList();
          updateRegion();
        }
        if (isCovered()) {
          covered_ = 1;
        } else {
          if (covered_) needsRepair_ = 1;
          covered_ = 0;
        }
      }
      break;
    case kNotifyEraseBegin:
      if (shown && enabled && !isBack(l)) {
        needsRepair_ = 0;
        if (!is_sr_menu(l) && intersectsLayer(l)) {
          // The mirror of kNotifyShowBegin: the other layer is hidden for a moment to find out
          // what its removal uncovers. The present clip list is copied first, because the trial
          // computation replaces it, and the copy is stored again afterwards.
          RectList* kept = lr::copy(storedClipList());
          int old = l->setVisibleFlag(0);
          clipListInvalidate(minDisplayBox());
          computeClipList();
          l->setVisibleFlag(old);
          if (isCovered()) {
            covered_ = 1;
          } else {
            updateRegion();
            covered_ = 0;
          }
          lr::release(storedClipList());
          clipList(kept);
          l->clipListInvalidate(l->displayBox());
        }
      }
      disableDrawing();
      break;
    case kNotifyEraseEnd:
      restoreDrawing();
      if (!covered_ && shown) setMSWinVisible(1);
      updateDispIfRequired();
      break;
    // Brings the window in line with the flags gathered so far: shows it if uncovered, hides it if
    // covered, and repairs shared damage. A repair leaves at least one display waiting, which
    // updateDispIfRequired then tries.
    case kNotifyDone:
      if (!drawingEnabled()) break;
      if (!covered_ && shown) {
        if (!windowShown_) setMSWinVisible(1);
        if (needsRepair_) {
          repairDamagedRegions();
          if (pendingDisplays_ == 0) pendingDisplays_ = 1;
          needsRepair_ = 0;
        }
      } else if (covered_ && windowShown_) {
        setMSWinVisible(0);
      }
      updateDispIfRequired();
      break;
    default:
      break;
  }
  return this;
}

// ---- drawing

int MSWinLayer::displayMSWindow() {
  if (!visible()) {
    pendingDisplays_ = 0;
    return 0;
  }
  if (!covered_ && window_ && drawingEnabled()) {
    if (!client_ || !client_->respondsTo(rt::sel<"displayMSWindow">)) return 0;
    // A client that declines leaves the waiting count as it was, so the display is tried again
    // later.
    if (!client_->perform(rt::sel<"displayMSWindow">).integer()) return 0;
    pendingDisplays_ = 0;
    return 1;
  }
  // Covered, disabled or without a window: the request is counted instead of lost.
  ++pendingDisplays_;
  return 0;
}

MSWinLayer* MSWinLayer::updateDispIfRequired() {
  if (pendingDisplays_) displayMSWindow();
  return this;
}

Layer* MSWinLayer::displayLayer() {
  if (!window_ || covered_) return this;
  if (gp_isCapturing())
    printLayer();
  else
    displayMSWindow();
  return this;
}

Layer* MSWinLayer::repaint(RectList* area) {
  if (!visible()) return this;
  RectList* q = clipList();
  if (!q) return this;
  RectList* r = lr::intersect(q, area);
  if (r) {
    // The clip list is narrowed to the area for the time of painting, and the original is put back
    // below.
    clipList(r);
    UpdateWindowPosition();
    paintBackground();
    // The background and frame may use the whole area, but the client draws inside the frame. If
    // the area touched just the frame, nothing is left and the client isn't called.
    if (borderWidth() != 0) r = lr::clipTo(r, origin(), extent());
    if (r && window_) {
      clipList(r);
      displayMSWindow();
    }
    lr::release(r);
    clipList(q);
  }
  for (uint32_t i = 0; i < frontLayerCount(); ++i) frontLayerAtIndex(i)->repaint(area);
  return this;
}

Layer* MSWinLayer::moveByRedrawing(PT p, int force) {
  PT delta = pt_sub(p, outsideOrigin());
  if (pt_isZero(delta) && !force) return this;
  if (!visible()) {
    outsideOrigin(p);
    return this;
  }
  needsRepair_ = 0;
  covered_ = isCovered();
  if (!covered_) needsRepair_ = 1;
  clipListInvalidate(displayBox());
  RectList* s = baseLayer ? baseLayer->screenBounds() : screenBounds();
  RectList* old = lr::intersect(s, clipList());
  outsideOrigin(p);
  RectList* now = lr::intersect(s, clipList());
  // What the layer leaves free is its old visible part less the new one: a layer 100 wide moving
  // from x 0 to 30 vacates 0 to 30. The copy keeps the old list intact for its own release.
  RectList* vacated = lr::combined(lr::minus(lr::copy(old), now));
  // The window region is updated before other layers are repaired, so they are repaired around the
  // new shape.
  UpdateClipRegion();
  covered_ = isCovered();
  repairFromCovering(now);
  repairFromCovering(vacated);
  lr::release(s);
  lr::release(old);
  lr::release(now);
  lr::release(vacated);
  return this;
}

int MSWinLayer::exposeEvent() {
  // If the display reports that its window changed, this event needs no further drawing; otherwise
  // the base layer redraws the exposed rectangle.
  if (Display* d = current_display())
    if (d->windowChanged()) return 1;
  if (baseLayer) {
    RectList* r = RectList::node(gp_currentEvent.position, gp_currentEvent.extent);
    baseLayer->displayWithin(r);
    lr::release(r);
  }
  return 1;
}

Layer* MSWinLayer::paintBackground() {
  if (backgroundEnabled_ && visible() && !covered_) fillBackground();
  return this;
}

MSWinLayer* MSWinLayer::fillBackground() {
  if (!window_ || gp_isCapturing()) return this;
  rt::Object* color = insideColor();
  auto component = [&](rt::Sel op) {
    // Colour parts from 0 to 1 become 0 to 255, rounded: 0.5 gives 128. A missing colour or part
    // counts as 1.0, so no colour at all fills with white.
    double v = color && color->respondsTo(op) ? color->perform(op).dbl() : 1.0;
    return static_cast<int>(v * 255.0 + 0.5);
  };
  int r = component(rt::sel<"redValue">), g = component(rt::sel<"greenValue">), b = component(rt::sel<"blueValue">);
  // Setting the first region can lift the disable that would otherwise stop the fill below.
  if (firstClipPending_) {
    UpdateClipRegion();
    repairDamagedRegions();
  }
  if (drawingEnabled()) gp_fillWindowBackground(window_->handle, r, g, b);
  return this;
}

MSWinLayer* MSWinLayer::printLayer() {
  if (gp_captureDC()) copyLayerImage();
  return this;
}

MSWinLayer* MSWinLayer::copyLayerImage() {
  if (!window_) return this;
  // The window's content is copied as a bitmap, since the client draws it and not the layer. It is
  // drawn at the layer's size and limited by the clip list, so covered parts stay out of the
  // picture.
  gdi::HBITMAP bm = gp_copyWindowImage(window_->handle, gp_usingPrintColors());
  if (!bm) return this;
  mp_pixmap* pm = mp_createFromBitmap(bm);
  drawImageAtSizeFromAtRuleClipByMask(0, extent(), pm, 0, 3, clipList(), nullptr);
  mp_destroy(pm);
  return this;
}
