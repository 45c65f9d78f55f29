// The window API front: device event sources and the built-in printer.
#include <cstring>

#include "core/hooks.h"
#include "platform/win/dev_event.h"
#include "toolkit/platform/gp_api.h"

namespace {
const gpPrinter kLinePrinter{kGpLinePrinterKind, "LINEPRINTER", "Line Printer"};
constexpr const char* kQueueName = "lp";
}  // namespace

int gp_enableDevEvents(intptr_t device) { return dev_set_event_state(device, 1); }
int gp_disableDevEvents(intptr_t device) { return dev_set_event_state(device, 0); }

// Either output may be null. The printer is a static record that the caller must not free, while
// the queue name is a fresh copy from dm_alloc that the caller owns. When that allocation gives
// null, *out_queue is null.
int gp_defaultPrinter(const gpPrinter** out_printer, char** out_queue) {
  if (out_printer) *out_printer = &kLinePrinter;
  if (out_queue) {
    size_t n = std::strlen(kQueueName) + 1;
    *out_queue = static_cast<char*>(dm_alloc(n));
    if (*out_queue) std::memcpy(*out_queue, kQueueName, n);
  }
  return 0;
}
