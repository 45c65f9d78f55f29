// Least stand-ins for the start-up services the cells use (the user-abort flag, the time-limited
// event drain and the program's message table). Start-up brings the real ones; these names are
// the ones the cells call, so this file goes when they arrive.
#pragma once
#include <cstdint>

// The process-wide user-abort flag: 1 when the user asked to stop the running task.
extern int32_t userAbortFlag;

// Drains pending window events through tb_flush_events when more than a second has passed since
// the last drain.
void flushEventsIfDue();

// Message n of the program's message table (only the ones the cells send are known here); a
// number the stand-in does not hold answers " Internal error ".
const char* messageText(int32_t n);

// The user message for a library error number.
const char* errorNumToMessage(int32_t err);

// The program's version: major, minor and fix level.
void programVersion(int16_t* major, int16_t* minor, int16_t* fix);
