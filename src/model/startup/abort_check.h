// The user-abort flag and the checks that set it from the event queue (Escape, a remote abort,
// a motion-controller stop), installed as the library's abort hooks; and the allocation counters.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>

// Set by the main (GUI) thread's abort checks and by the script runner, which also clears it; set
// from the remote-access server's out-of-band thread when a client's script is to stop (a kill
// code, a client gone, the program asked to end); read by every long loop on the main thread and
// the worker threads it waits for. Atomic, so that the plain reads and writes of the flag's many
// users stay as they are: a store from one thread is seen by the next check on any other.
extern std::atomic<int32_t> userAbortFlag;

// Informational notice boxes (a report being logged or printed) are not shown: set while a stage
// pattern runs and while a remote-access client has turned messages off (its server thread writes
// it, the main thread reads it).
extern std::atomic<int32_t> noticesOff;

// 0 nothing new, n >= 1 abort events found (1 when the flag was already set), 2 a remote abort.
// Looks at the event queue at most once per second. The context (an application) may give the
// motion controller through motionStateHook.
int checkAbort(void* context);
int checkUserInterrupt();
void flushPendingEvents();
void flushEventsIfDue();
int noAbortCheck(void* context);

// The motion controller of an application: its state (0 ok, 1 needs reset, 2 kill switch) after
// letting its driver poll its events; -1 when the context has none. Filled by motion control.
extern int (*motionStateHook)(void* context, int* before);

// The GUI lock around every read of the event queue; the toolkit fills them. The defaults always
// grant it.
extern int (*claimGuiLockHook)(int timeout_ms);
extern void (*releaseGuiLockHook)();

// The clock of the once-per-second check (seconds); tests replace it.
extern time_t (*abortClockHook)();
void resetAbortClock();

// While one lives (on the main thread, around a Measure), checkAbort looks at the event queue at
// every call that comes at least kPromptAbortMs after its previous look, instead of once a
// second: a Measure's grabs and processing steps are a fraction of a second each, and an Escape
// typed during any of them ends it at the next step. Nested ones keep it on until the outermost
// ends.
constexpr int kPromptAbortMs = 10;
class PromptAbortCheck {
 public:
  PromptAbortCheck();
  ~PromptAbortCheck();
  PromptAbortCheck(const PromptAbortCheck&) = delete;
  PromptAbortCheck& operator=(const PromptAbortCheck&) = delete;
};

struct allocationCounts {
  int32_t created, rects, freed, dependents;
};
// The counts of the object run time and the rectangle lists.
extern allocationCounts (*allocationCountsHook)();
// The rectangle-list nodes ever made, which the default counts take from the toolkit.
extern int32_t (*rectNodeCountHook)();
void formatAllocationCounts(char* buffer, size_t size);
void formatAllocationDelta(char* buffer, size_t size);
void showMemoryUsage(int full);
