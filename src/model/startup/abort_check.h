// The user-abort flag and the checks that set it from the event queue (Escape, a remote abort,
// a motion-controller stop), installed as the library's abort hooks; and the allocation counters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

extern int32_t userAbortFlag;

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

struct allocationCounts {
  int32_t created, rects, freed, dependents;
};
// The counts of the object run time and the rectangle lists.
extern allocationCounts (*allocationCountsHook)();
void formatAllocationCounts(char* buffer, size_t size);
void formatAllocationDelta(char* buffer, size_t size);
void showMemoryUsage(int full);
