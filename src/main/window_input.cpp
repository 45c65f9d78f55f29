/*
 * Hands queued toolkit events to code that may itself be handling one.
 */
#include "main/window_input.h"

#include "toolkit/events/event_queue.h"
#include "toolkit/platform/gp_event.h"

int window_input_ready() { return EventQ::eventReady(); }

void window_input_read(int32_t* type, int32_t* key, int32_t* character) {
  // Reading replaces gp_currentEvent, so the caller's event is put back afterwards.
  const gpEvent handling = gp_currentEvent;
  *type = int32_t(EventQ::readEvent());
  *key = gp_currentEvent.key_code;
  *character = gp_currentEvent.type == kEvKeyboard ? gp_currentEvent.character : 0;
  gp_currentEvent = handling;
}
