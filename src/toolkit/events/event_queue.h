// The one event source of the object layer. Never instantiated: its state is process-wide and its
// operations are class-level. Reads fill the current event of the platform layer, a read event can
// be put back, button events of disabled buttons are dropped, and each event type names the
// operation a layer performs for it.
#pragma once
#include <cstdint>

#include "runtime/object.h"
#include "toolkit/platform/gp_event.h"

struct windowId;

class EventQ : public rt::Object {
  TS_OBJECT(EventQ)
 public:
  static constexpr uint32_t kTypes = 42;
  enum : uint32_t { kLeftBit = 1, kRightBit = 2, kMiddleBit = 4 };

  static const rt::Class* initialize();
  static uint32_t readEvent();
  static int eventReady();
  static const rt::Class* putEventBack();
  static const rt::Class* flush();
  static const rt::Class* sync();
  static uint32_t mouseButtonsEnabled();
  static const rt::Class* enableMouseButtons(uint32_t bits);
  static const rt::Class* disableMouseButtons(uint32_t bits);
  static int leftButtonDown();
  static int middleButtonDown();
  static int rightButtonDown();
  static int leftButtonUp();
  static int middleButtonUp();
  static int rightButtonUp();
  static int anyButtonDown();
  static int noButtonDown();
  static int anyButtonChanged();
  static int waitLeftButton();
  static int waitMiddleButton();
  static int waitRightButton();
  static int waitButton();
  // 1 at a button's press, 0 at Escape.
  static int waitButtonOrEscape();
  static int waitKeyOrButton();
  static int waitNoButton();
  static int waitNoKeyOrButton();
  static PT origin();
  static const rt::Class* origin(PT p);
  static const rt::Class* atIntervalTellToDoUntil(int32_t seconds, rt::Object* receiver, rt::Sel op, rt::Sel cond);
  static const rt::Class* atIntervalTellToDoWhile(int32_t seconds, rt::Object* receiver, rt::Sel op, rt::Sel cond);
  // The 42 operation names, indexed by event type.
  static void* selTable();
  static rt::Sel selAt(uint32_t type);

  bool sharable() const override { return true; }
};

// The display the event queue reads from: its window record, and making sure it exists (which
// starts the platform layer). Until the display installs its own, the main window is used.
struct EventQDisplayHooks {
  windowId* (*window)();
  void (*ensure_initialized)();
};
void eventq_set_display_hooks(const EventQDisplayHooks* hooks);

// A plain entry point for code below the toolkit (the abort checks): the current event.
const gpEvent* eventq_current();
