// The program's event record and the queue of posted events that other threads (remote control,
// the signal traps) use to reach the main thread; the abort checks also read the window's input
// through the same record.
#pragma once
#include <cstdint>

#include "core/key_codes.h"
#include "core/window_messages.h"

// Event types the start-up, the abort checks and remote control look at.
enum : int32_t {
  EV_RIGHT_DOWN = 2,
  EV_LEFT_DOWN = 4,
  EV_MIDDLE_DOWN = 6,
  EV_KEYBOARD = 13,
  EV_TIMEOUT = 15,
  EV_KEYPAD = 22,
  EV_POSTED_REQUEST = 24,
  EV_MOTION_1 = 28,
  EV_MOTION_2 = 30,
};


struct ts_event {
  int32_t type;
  uint16_t key;
  int32_t value;
};

// The current event, filled by ev_read_event.
extern ts_event ev_current;

// Posts a message to the main thread from any thread; the message numbers above become their
// events, any other number an event of type 24 with the first parameter as its value.
void ev_post_message(uint32_t message, uint32_t param1, uint32_t param2);
// Puts an event at the end of the queue (tests and the toolkit's input).
void ev_put_event(const ts_event& event);
// Called (on the posting thread) after an event was queued, so that a main loop that waits for
// window input also looks at the queue; null while nobody waits elsewhere.
extern void (*ev_post_wake_hook)();

// The source hooks of ev_read_event: the posted queue (tests replace them).
struct ts_event_source {
  int (*ready)();          // 1 when an event is waiting
  int (*read)(ts_event*);  // takes the next event; 0 when there was none
};
extern ts_event_source ev_source;

// The window's input (keys and buttons on the main window, device events), which the abort
// checks read after the posted events so that Escape typed on the window reaches them; set by the
// program once its main window exists, empty without one.
extern ts_event_source ev_window_input;

int ev_event_ready();
// Reads the next waiting event into ev_current; 0 when there was none.
int ev_read_event();
// Drops every waiting event.
void ev_flush();

// Waits up to timeout_ms (less than 0: without limit) for a posted event or the descriptor to
// become readable (fd < 0: none). 1 when something arrived, 0 on time-out.
int ev_wait(int fd, int timeout_ms);

// Forgets every queued event (tests).
void ev_reset();
