/*
 * Runs the root layer over the main window and the loop that feeds it events. Each event is read,
 * offered to the layer tree and, if no layer takes it, performed on the root by its selector;
 * layers closed meanwhile wait in a shared list until the event is over. The window procedure
 * reaches the current root through hooks that initialize installs and terminate removes. Geometry
 * runs both ways: setting the root's origin or extent changes the display, and the display's
 * change notices make the layer fit the window again.
 */
#include "toolkit/layers/base_layer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/hooks.h"
#include "model/startup/startup_services.h"
#include "runtime/class_def.h"
#include "runtime/error_hook.h"
#include "toolkit/display/cursor.h"
#include "toolkit/display/display.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/platform/gp_api.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_layer_hooks.h"
#include "toolkit/platform/gp_window.h"

namespace {

// Set near the end of initialize and cleared by terminate. current() and both window hooks go by
// it.
BaseLayer* g_base = nullptr;
BaseLayer::WindowIconMaker g_iconMaker = nullptr;

constexpr BaseLayer::MenuItem kSystemMenu[] = {
    {"redisplay", "display", true},   {"to front", "toFront", true},      {"to back", "toBack", true},
    {"move", "moveFromUser", false},  {"resize", "sizeFromUser", false}, {"close", "close", true},
    {"quit", "controlTerminate", true},
};
constexpr int kSystemMenuCount = int(sizeof kSystemMenu / sizeof kSystemMenu[0]);

// The window procedure hands paints and sizes to the base layer; its close command ends the loop
// and wakes the read that waits for the next event.
void hookDispatch() {
  if (g_base) g_base->dispatchEvent();
}
void hookTerminate() {
  if (!g_base) return;
  // The request must be recorded before the read is woken; otherwise the loop could look, find
  // nothing asked and go back to waiting.
  g_base->controlTerminate();
  gp_wakeEventRead();
}
const GpBaseLayerHooks kBaseLayerHooks{&hookDispatch, &hookTerminate};

}  // namespace

TS_CLASS(BaseLayer, BorderLayer, TS_BORDER_LAYER_DESC "i@@", rt::Archivable::no,
         TS_FIELDS(keepControl_, windowIcon_, cursor_), TS_FACTORY("new", create),
         TS_FACTORY("origin:extent:", originExtent), TS_FACTORY("defaultOrigin", defaultWindowOrigin),
         TS_FACTORY("defaultExtent", defaultWindowExtent), TS_FACTORY("fromUser", fromUser), TS_OP("initialize", initialize),
         TS_OP("controlStart", controlStart), TS_OP("dispatchEvent", dispatchEvent),
         TS_OP("controlTerminate", controlTerminate), TS_OP("keepControl", keepControl),
         TS_OP("keyboardEvent", keyboardEvent), TS_OP("leftButtonDown", leftButtonDown),
         TS_OP("rightButtonDown", rightButtonDown), TS_OP("cursorMove", cursorMove),
         TS_OP("baseLayerMenu", baseLayerMenuObject), TS_OP("defaultMenu", defaultMenuObject),
         TS_OP("defaultCursor", defaultCursor), TS_OP("cursor", cursor), TS_OP("cursor:", cursor),
         TS_OP("titleSTR:", titleSTR), TS_OP("menuTitleSTR:", menuTitleSTR), TS_OP("displayCenter", displayCenter),
         TS_OP("borderWidth:", borderWidth), TS_OP("origin:", origin), TS_OP("extent:", extent),
         TS_OP("moveFromUser", moveFromUser), TS_OP("sizeFromUser", sizeFromUser),
         TS_OP("windowChanged", windowChanged), TS_OP("update:because:", updateBecause), TS_OP("open", open),
         TS_OP("close", close), TS_OP("toFront", toFront), TS_OP("toBack", toBack),
         TS_OP("moveToFront", moveToFront), TS_OP("moveToBack", moveToBack));

BaseLayer* BaseLayer::current() { return g_base; }

void BaseLayer::wakeEventRead() { gp_wakeEventRead(); }

void BaseLayer::windowIconMaker(WindowIconMaker maker) { g_iconMaker = maker; }

PT BaseLayer::defaultWindowOrigin() { return gp_defaultOrigin(); }

PT BaseLayer::defaultWindowExtent() {
  Display::initializeClass();
  return gp_defaultExtent();
}

BaseLayer* BaseLayer::create(const rt::Class* cls) { return originExtent(cls, defaultWindowOrigin(), defaultWindowExtent()); }

BaseLayer* BaseLayer::originExtent(const rt::Class* cls, PT o, PT e) {
  // Checked before a display is made. The second test covers a main window that exists without a
  // root layer.
  if (g_base || gp_mainWindow()) {
    rt::report(nullptr, "Only one window available at a time");
    return nullptr;
  }
  return onDisplay(cls, Display::originExtent(o, e));
}

BaseLayer* BaseLayer::onDisplay(const rt::Class* cls, Display* display) {
  if (g_base) {
    rt::report(nullptr, "Only one window available at a time");
    return nullptr;
  }
  // A missing or unrelated class falls back to BaseLayer, which keeps the cast below valid.
  if (!cls || !cls->isSubclassOf(staticClass())) cls = staticClass();
  auto* b = static_cast<BaseLayer*>(cls->create());
  // The display has to be in place before initialize, which registers with it and takes the
  // layer's size from it.
  b->display_ = display;
  currentMedium = display;
  b->initialize();
  return b;
}

BaseLayer* BaseLayer::fromUser(const rt::Class* cls) {
  rt::report(nullptr, "Class : |%s|\nMethod: |fromUser|\nMethod |fromUser| not implemented",
             cls ? cls->name() : staticClass()->name());
  return nullptr;
}

const BaseLayer::MenuItem* BaseLayer::systemMenuItems(int* count) {
  if (count) *count = kSystemMenuCount;
  return kSystemMenu;
}

BaseLayer* BaseLayer::initialize() {
  BorderLayer::initialize();
  if (stdDesktop) insideColor(stdDesktop);
  if (display_) display_->addDependent(this);
  borderWidth(0);
  PT e = display_ ? display_->extent() : pt_make(0, 0);
  // Layer's own setter is named because the override would move the window.
  Layer::origin(pt_make(borderWidth(), borderWidth()));
  extent(pt_subScalar(e, 2 * borderWidth()));
  // The maker gets the root as its argument because current() does not answer this one yet.
  windowIcon_ = g_iconMaker ? g_iconMaker(this) : nullptr;
  cursor_ = defaultCursor();
  g_base = this;
  baseLayer = this;
  // Installed after g_base is set, since the hooks do nothing without a current root.
  gp_setBaseLayerHooks(&kBaseLayerHooks);
  makeSystemMenu();
  return this;
}

void BaseLayer::terminate() {
  if (display_) display_->removeDependent(this);
  if (windowIcon_) windowIcon_->free();
  windowIcon_ = nullptr;
  freeSystemMenu();
  // Only the current root may take the hooks away; another one ending leaves them in place.
  if (g_base == this) {
    g_base = nullptr;
    gp_setBaseLayerHooks(nullptr);
  }
  if (baseLayer == this) baseLayer = nullptr;
  // display_ is emptied before the inherited teardown, so geometry calls made during it no longer
  // reach the window. The display itself is freed last, after currentMedium has stopped pointing
  // at it.
  Display* d = display_;
  display_ = nullptr;
  BorderLayer::terminate();
  if (d) {
    if (currentMedium == d) currentMedium = nullptr;
    d->free();
  }
}

// ---- the main loop

namespace {
// Layers closed during an event, in the order they were closed.
std::vector<Layer*> g_afterEvent;

// Deletes the layers closed since mark: the events that closed them are over.
void deleteClosedSince(size_t mark) {
  // Deletes from the back: with a mark of 2 and five entries, the fifth, fourth and third go and
  // the first two stay. The size is read again each round, so a layer queued by a deletion is
  // handled too.
  while (g_afterEvent.size() > mark) {
    Layer* l = g_afterEvent.back();
    // Removed before it is deleted, so that a deleteIfWaiting call made during the deletion does
    // not find it and delete it twice.
    g_afterEvent.pop_back();
    l->deleteLayer();
  }
}
}  // namespace

void BaseLayer::deleteAfterEvent(Layer* l) {
  // A layer queued twice would be deleted twice, so a second request is ignored, as is null.
  if (l && std::find(g_afterEvent.begin(), g_afterEvent.end(), l) == g_afterEvent.end()) g_afterEvent.push_back(l);
}

void BaseLayer::deleteIfWaiting(Layer* l) {
  auto at = std::find(g_afterEvent.begin(), g_afterEvent.end(), l);
  if (at == g_afterEvent.end()) return;
  g_afterEvent.erase(at);
  l->deleteLayer();
}

bool BaseLayer::waitsForDeletion(const Layer* l) {
  return std::find(g_afterEvent.begin(), g_afterEvent.end(), l) != g_afterEvent.end();
}

bool BaseLayer::serveUntil(const std::function<bool()>& done) {
  // Tested before the first read: a condition that already holds returns true without touching an
  // event.
  while (!done()) {
    if (modalNobodyToAnswer()) return false;
    // Only what this wait's own events closed: an event further out may still be in a handler of
    // a layer closed before the wait began.
    const size_t mark = g_afterEvent.size();
    modalRead();
    // The desktop routes as its main loop does; a bare root layer (no desktop) by position.
    if (BaseLayer* root = current())
      root->route();
    else if (baseLayer)
      baseLayer->processEvent();
    deleteClosedSince(mark);
  }
  return true;
}

void BaseLayer::route() {
  if (processEvent()) return;
  // The operation is a selector id. Zero, or a selector the root does not respond to, drops the
  // event.
  rt::Sel op(gp_currentEvent.operation);
  if (op && respondsTo(op)) perform(op);
}

Layer* BaseLayer::controlStart() {
  setVisible(1);
  display();
  if (cursor_) cursor_->beCursor();
  Cursor::cursorOn();
  // The inner loop serves events until keepControl_ falls. The outer one then asks the quit
  // question and starts serving again if the answer is no.
  for (;;) {
    // A close asked for before the loop ran (the start-up's abort checks read the window, which
    // delivers the window manager's close) is answered now, not lost.
    keepControl_ = quitAsked_ ? 0 : 1;
    quitAsked_ = false;
    while (keepControl_) {
      // What the last event drew reaches the screen before the wait.
      EventQ::sync();
      EventQ::readEvent();
      route();
      // The main loop has no event further out, so a mark of 0 clears the whole list.
      deleteClosedSince(0);
      betweenEvents();
    }
    // The request is being answered now, so it is forgotten before the question. One that arrives
    // while the question is up sets the flag again; after a refusal the next pass then skips the
    // inner loop and asks once more.
    quitAsked_ = false;
    if (confirmQuit()) break;
  }
  if (Cursor* c = Cursor::selectCursor()) c->beCursor();
  Cursor::cursorOff();
  return this;
}

// Only records the wish; the loop acts on it after the current event. quitAsked_ is needed beside
// keepControl_ because controlStart sets keepControl_ anew and would lose a request made earlier.
// A caller outside the loop must also wake the event read, as hookTerminate does.
Layer* BaseLayer::controlTerminate() {
  keepControl_ = 0;
  quitAsked_ = true;
  return this;
}

BaseLayer* BaseLayer::dispatchEvent() {
  // Turns the event type into the selector that route expects in the operation field; a type
  // without one is ignored. Layers closed here are not deleted here but wait for the loop that is
  // running.
  rt::Sel op = EventQ::selAt(gp_currentEvent.type);
  if (!op.id()) return this;
  gp_currentEvent.operation = op.id();
  route();
  return this;
}

// ---- events

int BaseLayer::keyboardEvent() {
  // Ends the inner loop without setting quitAsked_, so the quit question follows directly.
  if (gp_currentEvent.character == 3) keepControl_ = 0;
  return 1;
}

int BaseLayer::cursorMove() {
  if (cursor_) cursor_->beCursor();
  return 1;
}

// ---- menu, cursor, title

Cursor* BaseLayer::defaultCursor() { return Cursor::boxCursor(); }

// Takes effect on screen at the next cursor move or loop start. The root does not free the cursor
// when it ends.
BaseLayer* BaseLayer::cursor(Cursor* c) {
  cursor_ = c;
  return this;
}

BaseLayer* BaseLayer::titleSTR(const char* text) {
  if (display_ && display_->windowId()) gp_setTitle(display_->windowId(), text);
  return this;
}

PT BaseLayer::displayCenter() { return display_ ? display_->displayCenter() : center(); }

// ---- geometry

BaseLayer* BaseLayer::borderWidth(int16_t b) {
  // Taken before the border changes, so the outer size is kept: 800 by 600 outside with a border
  // of 2 gives origin 2, 2 and extent 796 by 596. The Layer setters leave the window as it is.
  PT outside = outsideExtent();
  BorderLayer::borderWidth(b);
  Layer::origin(pt_make(b, b));
  Layer::extent(pt_subScalar(outside, 2 * b));
  return this;
}

Quad* BaseLayer::origin(PT p) {
  // The point counts from the display's own origin and moves the window; the layer stays just
  // inside its border.
  if (display_) display_->origin(pt_add(display_->displayOrigin(), p));
  return Layer::origin(pt_make(borderWidth(), borderWidth()));
}

Quad* BaseLayer::extent(PT e) {
  if (!display_) return Layer::extent(e);
  // The window gets the border on top: 796 by 596 with a border of 2 asks for 800 by 600. The
  // layer then takes its size from what the display reports, so it fits even if the window settled
  // on another size.
  display_->extent(pt_addScalar(e, 2 * borderWidth()));
  return Layer::extent(pt_subScalar(display_->extent(), 2 * borderWidth()));
}

Layer* BaseLayer::moveFromUser() {
  if (display_) display_->moveFromUser();
  return this;
}

Layer* BaseLayer::sizeFromUser() {
  if (display_) display_->sizeFromUser();
  return this;
}

int BaseLayer::windowChanged() {
  // Uses Layer's setters because the overrides would change the display again from within its own
  // change notice.
  Layer::origin(pt_make(borderWidth(), borderWidth()));
  if (display_) Layer::extent(pt_subScalar(display_->extent(), 2 * borderWidth()));
  display();
  // Layers drawn by the graphics kernel keep their viewports as fractions of the window.
  changed(rt::sel<"windowChanged">);
  return 1;
}

void BaseLayer::updateBecause(rt::Object* sender, rt::Sel aspect) {
  // Without the test for a sender, a null one would match a root that has no display.
  if (sender && sender == display_) {
    windowChanged();
    return;
  }
  BorderLayer::updateBecause(sender, aspect);
}

rt::Object* BaseLayer::awakeFrom(rt::AsciiFiler* filer) {
  BorderLayer::awakeFrom(filer);
  if (display_) display_->addDependent(this);
  return this;
}

// ---- what the root cannot do

// The system menu offers "close": choosing it must not end the program, so the refusal is a
// logged line, not the run time's error.
BaseLayer* BaseLayer::cannot(const char* operation) {
  // Answers the receiver, so a caller goes on as after a normal operation.
  tb_printf("BaseLayer: cannot %s\n", operation);
  return this;
}
BaseLayer* BaseLayer::open() { return cannot("open"); }
BaseLayer* BaseLayer::close() { return cannot("close"); }
BaseLayer* BaseLayer::toFront() { return cannot("toFront"); }
BaseLayer* BaseLayer::toBack() { return cannot("toBack"); }
BaseLayer* BaseLayer::moveToFront() { return cannot("moveToFront"); }
BaseLayer* BaseLayer::moveToBack() { return cannot("moveToBack"); }

void Init201() {
  // The display class is set up first because loading the fonts starts the graphics.
  Display::initializeClass();
  Font::initFonts();
}

// Takes the first source that exists, so it can be asked before a root layer is made; with none at
// all the answer is 0.
PT desktopCenter() {
  if (desktop_services.displayCenter) return PT(desktop_services.displayCenter());
  if (BaseLayer* root = BaseLayer::current()) return root->displayCenter();
  if (Display* d = current_display()) return d->displayCenter();
  return baseLayer ? baseLayer->center() : 0;
}
