/*
 * Adapts the desktop's poll and read to the callback pair in ev_window_input.
 */
#include "desktop_input.h"
#include "model/startup/event_queue.h"

namespace {

int window_read(ts_event* out) {
  int32_t type = 0, key = 0;
  desktop_input_read(&type, &key);
  *out = ts_event{type, uint16_t(key), key};
  // Always 1, so only desktop_input_ready() tells an empty queue.
  return 1;
}

}  // namespace

void install_desktop_input(bool on) {
  ev_window_input = on ? ts_event_source{&desktop_input_ready, &window_read} : ts_event_source{nullptr, nullptr};
}
