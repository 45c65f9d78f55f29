/*
 * Polls and reads the toolkit's event queue, leaving gp_currentEvent as it was.
 */
#include "desktop_input.h"

#include "toolkit/events/event_queue.h"
#include "toolkit/platform/gp_event.h"

int desktop_input_ready() { return EventQ::eventReady(); }

void desktop_input_read(int32_t* type, int32_t* key) {
  // The event still being handled must survive this nested read.
  const gpEvent handling = gp_currentEvent;
  *type = int32_t(EventQ::readEvent());
  *key = gp_currentEvent.key_code;
  gp_currentEvent = handling;
}
