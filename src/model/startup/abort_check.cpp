#include "model/startup/abort_check.h"

#include <chrono>
#include <cstdio>

#include "core/hooks.h"
#include "core/system/signal_trap.h"
#include "core/system/memory_status.h"
#include "core/system/message_box.h"
#include "runtime/dep_object.h"
#include "runtime/object.h"
#include "model/startup/event_queue.h"
#include "model/startup/remote_control.h"
#include "model/startup/startup_services.h"

std::atomic<int32_t> userAbortFlag{0};
std::atomic<int32_t> noticesOff{0};

namespace {

time_t lastCheck = 0;
// The prompt checks of a Measure: how many guards live, and the steady clock's time of the last
// look (milliseconds). The main thread's only, as the event queue is.
int promptDepth = 0;
int64_t lastPromptMs = 0;

int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// True when this call is to look at the queue (and it is counted as the look).
bool lookNow() {
  if (promptDepth > 0) {
    const int64_t now = steadyMs();
    if (now - lastPromptMs < kPromptAbortMs) return false;
    lastPromptMs = now;
    lastCheck = abortClockHook();
    return true;
  }
  const time_t now = abortClockHook();
  if (now <= lastCheck) return false;
  lastCheck = now;
  return true;
}
allocationCounts previousCounts = {0, 0, 0, 0};

int noMotion(void*, int*) { return -1; }
int grantLock(int) { return 1; }
void releaseLock() {}
time_t systemClock() { return std::time(nullptr); }
// The rectangle lists' nodes are toolkit objects: the toolkit's count is added where it is linked.
allocationCounts runtimeCounts() {
  return {static_cast<int32_t>(rt::objects_made()), static_cast<int32_t>(rectNodeCountHook ? rectNodeCountHook() : 0),
          static_cast<int32_t>(rt::objects_destroyed()), static_cast<int32_t>(rt::dependents_count())};
}

bool isEscapeCarrier(int32_t type) { return type == EV_KEYBOARD || type == EV_KEYPAD || type == EV_POSTED_REQUEST; }
bool isMotionEvent(int32_t type) { return type == EV_MOTION_1 || type == EV_MOTION_2; }
bool isButtonPress(int32_t type) { return type == EV_RIGHT_DOWN || type == EV_LEFT_DOWN || type == EV_MIDDLE_DOWN; }

// The next posted event, else the next of the window's input, into ev_current.
bool next_input() {
  if (ev_event_ready() && ev_read_event()) return true;
  ts_event e{};
  if (!ev_window_input.ready || !ev_window_input.read || !ev_window_input.ready() || !ev_window_input.read(&e))
    return false;
  ev_current = e;
  return true;
}

int32_t net(const allocationCounts& c) { return c.created - c.freed - c.rects; }

}  // namespace

int32_t (*rectNodeCountHook)() = nullptr;
int (*motionStateHook)(void* context, int* before) = &noMotion;
int (*claimGuiLockHook)(int timeout_ms) = &grantLock;
void (*releaseGuiLockHook)() = &releaseLock;
time_t (*abortClockHook)() = &systemClock;
allocationCounts (*allocationCountsHook)() = &runtimeCounts;

void resetAbortClock() {
  lastCheck = 0;
  lastPromptMs = 0;
}

PromptAbortCheck::PromptAbortCheck() {
  if (promptDepth++ == 0) lastPromptMs = 0;
}
PromptAbortCheck::~PromptAbortCheck() { --promptDepth; }

int checkAbort(void* context) {
  // A termination signal ends every wait that looks here (the switch-on's, the homing's), so that
  // the program can end at once; it is served between the start-up's steps and by the event loop.
  if (getRemoteAbort() || u_exit_requested()) return 2;
  if (userAbortFlag) return 1;
  if (!lookNow()) return 0;
  int count = 0;
  if (context) {
    int before = 0;
    int after = motionStateHook(context, &before);
    if (after == 2 && before != 2) ++count;
  }
  if (claimGuiLockHook(-1)) {
    while (next_input()) {
      if (isEscapeCarrier(ev_current.type) && ev_current.value == kKeyEscape) ++count;
      else if (isMotionEvent(ev_current.type)) ++count;
    }
    releaseGuiLockHook();
  }
  if (count > 0) userAbortFlag = 1;
  return count;
}

int checkUserInterrupt() {
  bool answer = userAbortFlag != 0;
  if (getRemoteAbort() || u_exit_requested()) {
    userAbortFlag = 1;
    answer = true;
  }
  if (!claimGuiLockHook(-1)) return answer;
  while (next_input()) {
    if (isButtonPress(ev_current.type)) {
      answer = true;
    } else if (isEscapeCarrier(ev_current.type)) {
      answer = true;
      if (ev_current.key == kKeyEscape) userAbortFlag = 1;
    } else if (isMotionEvent(ev_current.type)) {
      userAbortFlag = 1;
      answer = true;
    }
  }
  releaseGuiLockHook();
  return answer;
}

void flushPendingEvents() {
  if (!claimGuiLockHook(-1)) return;
  // The instrument's waits inside a Measure (the diffusers' spin-up, a node's settling, the
  // grab's pauses) drop the input typed meanwhile, but an Escape among it still ends the Measure.
  while (next_input())
    if (promptDepth > 0 && isEscapeCarrier(ev_current.type) && ev_current.value == kKeyEscape) userAbortFlag = 1;
  releaseGuiLockHook();
}

void flushEventsIfDue() {
  time_t now = abortClockHook();
  if (now - lastCheck >= 2) {
    flushPendingEvents();
    lastCheck = now;
  }
}

int noAbortCheck(void*) { return 0; }

void formatAllocationCounts(char* buffer, size_t size) {
  allocationCounts c = allocationCountsHook();
  std::snprintf(buffer, size, "   New: %6d  Rect: %6d  Freed: %6d  Net: %6d  Dep: %6d", c.created, c.rects, c.freed,
                net(c), c.dependents);
}

void formatAllocationDelta(char* buffer, size_t size) {
  allocationCounts p = previousCounts;
  allocationCounts c = allocationCountsHook();
  std::snprintf(buffer, size,
                "               New      Rect     Freed       Net       Dep \n"
                "Previous: %8d  %8d  %8d  %8d  %8d \n"
                "Current : %8d  %8d  %8d  %8d  %8d \n"
                "Delta   : %8d  %8d  %8d  %8d  %8d \n",
                p.created, p.rects, p.freed, net(p), p.dependents, c.created, c.rects, c.freed, net(c), c.dependents,
                c.created - p.created, c.rects - p.rects, c.freed - p.freed, net(c) - net(p),
                c.dependents - p.dependents);
  previousCounts = c;
}

void showMemoryUsage(int full) {
  char text[2048];
  u_memory_status(full, text, sizeof text);
  tb_printf("%s", text);
  // A plain confirmation: the report is information, not an error.
  u_message_box(MB_OK, "Tessaray", "%s", text);
}
