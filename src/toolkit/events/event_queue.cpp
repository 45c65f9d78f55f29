/*
 * Reads platform events into one shared current event, drops those of disabled mouse buttons and
 * attaches the operation name for the event type. Queries, waits and interval loops work on that
 * same event, so a read overwrites what the previous one left. The first use through ensure builds
 * the name table and clears the event. Button queries and waits go through readEvent and consume
 * events as they go, while a put-back event is delivered once more by the next read.
 */
#include "toolkit/events/event_queue.h"

#include "core/key_codes.h"
#include "runtime/class_def.h"
#include "toolkit/platform/gp_window.h"

TS_CLASS(EventQ, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("initialize", initialize), TS_FACTORY("readEvent", readEvent),
         TS_FACTORY("eventReady", eventReady), TS_FACTORY("putEventBack", putEventBack),
         TS_FACTORY("flush", flush), TS_FACTORY("sync", sync),
         TS_FACTORY("mouseButtonsEnabled", mouseButtonsEnabled),
         TS_FACTORY("enableMouseButtons:", enableMouseButtons),
         TS_FACTORY("disableMouseButtons:", disableMouseButtons),
         TS_FACTORY("leftButtonDown", leftButtonDown), TS_FACTORY("middleButtonDown", middleButtonDown),
         TS_FACTORY("rightButtonDown", rightButtonDown), TS_FACTORY("leftButtonUp", leftButtonUp),
         TS_FACTORY("middleButtonUp", middleButtonUp), TS_FACTORY("rightButtonUp", rightButtonUp),
         TS_FACTORY("anyButtonDown", anyButtonDown), TS_FACTORY("noButtonDown", noButtonDown),
         TS_FACTORY("anyButtonChanged", anyButtonChanged), TS_FACTORY("waitLeftButton", waitLeftButton),
         TS_FACTORY("waitMiddleButton", waitMiddleButton), TS_FACTORY("waitRightButton", waitRightButton),
         TS_FACTORY("waitButton", waitButton), TS_FACTORY("waitKeyOrButton", waitKeyOrButton),
         TS_FACTORY("waitNoButton", waitNoButton), TS_FACTORY("waitNoKeyOrButton", waitNoKeyOrButton),
         TS_FACTORY("origin", origin), TS_FACTORY("origin:", origin),
         TS_FACTORY("atInterval:tell:toDo:until:", atIntervalTellToDoUntil),
         TS_FACTORY("atInterval:tell:toDo:while:", atIntervalTellToDoWhile), TS_FACTORY("selTable", selTable),
         TS_OP("sharable$", sharable));

namespace {

bool g_initialised = false;
// Only a flag: the put-back event stays in the current event, so a single event can be held.
bool g_put_back = false;
uint32_t g_enabled = EventQ::kLeftBit | EventQ::kRightBit | EventQ::kMiddleBit;
rt::Sel g_sel_table[EventQ::kTypes];

windowId* main_window() { return gp_mainWindow(); }
void nothing() {}
const EventQDisplayHooks kDefaultDisplay{main_window, nothing};
EventQDisplayHooks g_display = kDefaultDisplay;

struct TypeName {
  uint32_t type;
  const char* op;
};
// Types with no row, such as 8, keep the name unknownEvent. A type added here must stay below
// kTypes, because it indexes the table unchecked.
constexpr TypeName kNamed[] = {
    {1, "rightButtonUp"},   {2, "rightButtonDown"},  {3, "leftButtonUp"},     {4, "leftButtonDown"},
    {5, "middleButtonUp"},  {6, "middleButtonDown"}, {7, "cursorMove"},       {9, "enterWindowEvent"},
    {10, "leaveWindowEvent"}, {13, "keyboardEvent"}, {15, "timeoutEvent"},    {16, "keyboardUp"},
    {17, "exposeEvent"},    {39, "resizeWindowEvent"}, {40, "mouseWheelEvent"},
};

void ensure() {
  if (!g_initialised) EventQ::initialize();
}

windowId* queue_display_window() { return g_display.window ? g_display.window() : nullptr; }

gpEvent& ev() { return gp_currentEvent; }

bool any_down() { return ev().left_down || ev().middle_down || ev().right_down; }

uint32_t sync_read() {
  EventQ::sync();
  return EventQ::readEvent();
}

// A condition's answer is false for nil and for a zero number or point; a kind not listed counts
// as true whatever it holds.
bool truthy(const rt::Value& v) {
  switch (v.kind()) {
    case rt::Value::Kind::Nil: return false;
    case rt::Value::Kind::Int:
    case rt::Value::Kind::Pt: return v.integer() != 0;
    case rt::Value::Kind::Dbl: return v.dbl() != 0;
    default: return true;
  }
}

// The condition is asked after every event, not just after a timer tick, and after op when both
// run. stop_when is the answer that ends the loop: true for until, false for while.
void interval_loop(int32_t seconds, rt::Object* receiver, rt::Sel op, rt::Sel cond, bool stop_when) {
  gp_setTimer(seconds);
  for (;;) {
    uint32_t type = EventQ::readEvent();
    if (type == kEvInterval && receiver) receiver->perform(op);
    bool c = receiver ? truthy(receiver->perform(cond)) : true;
    if (c == stop_when) break;
  }
  gp_setTimer(0);
}

}  // namespace

const rt::Class* EventQ::initialize() {
  if (!g_initialised) {
    // Set before the hook runs, so a hook that calls back into the queue does not start a second
    // initialization. The hook runs just this once, so display hooks installed later have only
    // their window used.
    g_initialised = true;
    if (g_display.ensure_initialized) g_display.ensure_initialized();
    for (uint32_t t = 0; t < kTypes; ++t) g_sel_table[t] = rt::intern("unknownEvent");
    for (const TypeName& n : kNamed) g_sel_table[n.type] = rt::intern(n.op);
    ev().position = 0;
    ev().type = kEvNone;
    ev().operation = g_sel_table[kEvNone].id();
    g_put_back = false;
  }
  return staticClass();
}

uint32_t EventQ::readEvent() {
  ensure();
  // A put-back event is still in place, so skipping the platform read delivers it again, through
  // the filters below as they stand now.
  if (!g_put_back) gp_readEvent(queue_display_window(), &ev());
  gpEvent& e = ev();
  struct Filter {
    uint32_t down, up, bit;
    uint8_t gpEvent::*flag;
  };
  static const Filter kFilters[] = {
      {kEvRightButtonDown, kEvRightButtonUp, kRightBit, &gpEvent::right_down},
      {kEvLeftButtonDown, kEvLeftButtonUp, kLeftBit, &gpEvent::left_down},
      {kEvMiddleButtonDown, kEvMiddleButtonUp, kMiddleBit, &gpEvent::middle_down},
  };
  // A dropped event is not skipped over: the caller gets kEvNone with that button shown as up.
  // With g_enabled at 5, a right press fails the test against bit 2 and is dropped.
  for (const Filter& f : kFilters)
    if ((e.type == f.down || e.type == f.up) && !(g_enabled & f.bit)) {
      e.type = kEvNone;
      e.*f.flag = 0;
      e.elapsed = 0;
    }
  e.operation = selAt(e.type).id();
  g_put_back = false;
  return e.type;
}

int EventQ::eventReady() {
  ensure();
  // Counting the put-back event as ready lets flush discard it too.
  if (g_put_back) return 1;
  gp_sync(0);
  return gp_eventReady(queue_display_window());
}

const rt::Class* EventQ::putEventBack() {
  g_put_back = true;
  return staticClass();
}

const rt::Class* EventQ::flush() {
  while (eventReady()) readEvent();
  return staticClass();
}

const rt::Class* EventQ::sync() {
  gp_sync(0);
  return staticClass();
}

uint32_t EventQ::mouseButtonsEnabled() { return g_enabled; }

const rt::Class* EventQ::enableMouseButtons(uint32_t bits) {
  g_enabled = (g_enabled | bits) & 0xFF;
  return staticClass();
}

const rt::Class* EventQ::disableMouseButtons(uint32_t bits) {
  // Exclusive or: disabling a disabled button enables it again.
  g_enabled = (g_enabled ^ bits) & 0xFF;
  return staticClass();
}

// These queries consume one event and then answer from the button state it left; the event is not
// put back.
int EventQ::leftButtonDown() { return sync_read(), ev().left_down ? 1 : 0; }
int EventQ::middleButtonDown() { return sync_read(), ev().middle_down ? 1 : 0; }
int EventQ::rightButtonDown() { return sync_read(), ev().right_down ? 1 : 0; }
int EventQ::leftButtonUp() { return sync_read(), ev().left_down ? 0 : 1; }
int EventQ::middleButtonUp() { return sync_read(), ev().middle_down ? 0 : 1; }
int EventQ::rightButtonUp() { return sync_read(), ev().right_down ? 0 : 1; }
int EventQ::anyButtonDown() { return sync_read(), any_down() ? 1 : 0; }
int EventQ::noButtonDown() { return sync_read(), any_down() ? 0 : 1; }

int EventQ::anyButtonChanged() {
  // Copied first, because the read overwrites the event in place.
  uint8_t l = ev().left_down, m = ev().middle_down, r = ev().right_down;
  sync_read();
  return l != ev().left_down || m != ev().middle_down || r != ev().right_down ? 1 : 0;
}

// The waits test before reading, so a button already down in the current event returns at once and
// consumes nothing.
int EventQ::waitLeftButton() {
  while (!ev().left_down) sync_read();
  return 1;
}
int EventQ::waitMiddleButton() {
  while (!ev().middle_down) sync_read();
  return 1;
}
int EventQ::waitRightButton() {
  while (!ev().right_down) sync_read();
  return 1;
}
int EventQ::waitButton() {
  while (!any_down()) sync_read();
  return 1;
}
int EventQ::waitButtonOrEscape() {
  // Escape is looked for only after a read, so one already current at the call does not end the
  // wait, while a button already down does.
  while (!any_down()) {
    sync_read();
    if (ev().type == kEvKeyboard && ev().key_code == kKeyEscape) return 0;
  }
  return 1;
}
int EventQ::waitKeyOrButton() {
  while (ev().type != kEvKeyboard && !any_down()) sync_read();
  return 1;
}
int EventQ::waitNoButton() {
  while (any_down()) sync_read();
  // Gives 0 when the event current as the loop ends is a timeout.
  return ev().type != kEvTimeout ? 1 : 0;
}
int EventQ::waitNoKeyOrButton() {
  while (ev().type == kEvKeyboard || any_down()) sync_read();
  return ev().type != kEvTimeout ? 1 : 0;
}

PT EventQ::origin() {
  ensure();
  ev().position = gp_getPointerPosition(queue_display_window());
  return ev().position;
}

const rt::Class* EventQ::origin(PT p) {
  ensure();
  ev().position = p;
  gp_setPointerPosition(queue_display_window(), p);
  return staticClass();
}

const rt::Class* EventQ::atIntervalTellToDoUntil(int32_t seconds, rt::Object* receiver, rt::Sel op, rt::Sel cond) {
  interval_loop(seconds, receiver, op, cond, true);
  return staticClass();
}

const rt::Class* EventQ::atIntervalTellToDoWhile(int32_t seconds, rt::Object* receiver, rt::Sel op, rt::Sel cond) {
  interval_loop(seconds, receiver, op, cond, false);
  return staticClass();
}

void* EventQ::selTable() {
  ensure();
  return g_sel_table;
}

rt::Sel EventQ::selAt(uint32_t type) {
  ensure();
  // Types of 42 and above fall back to the kEvNone entry instead of reading past the table.
  return type < kTypes ? g_sel_table[type] : g_sel_table[kEvNone];
}

// The hooks are copied, so the caller's structure need not outlive the call; null brings back the
// main window.
void eventq_set_display_hooks(const EventQDisplayHooks* hooks) { g_display = hooks ? *hooks : kDefaultDisplay; }

const gpEvent* eventq_current() { return &gp_currentEvent; }
