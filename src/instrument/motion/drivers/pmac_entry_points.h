// The entry points of the PMAC controller's communication library, as the program calls them after
// looking them up by name. Shared with the simulated library so both sides agree on every
// signature. `device` is the PMAC device number; the truth values are nonzero for true.
#pragma once
#include <cstdint>

extern "C" {
typedef int32_t (*OpenPmacDevice_t)(uint32_t device);
typedef int32_t (*ClosePmacDevice_t)(uint32_t device);
// The variable's value; `fallback` when the read fails.
typedef int32_t (*PmacGetVariableLong_t)(uint32_t device, char letter, uint32_t number, int32_t fallback);
typedef double (*PmacGetVariableDouble_t)(uint32_t device, char letter, uint32_t number, double fallback);
typedef void (*PmacSetVariableLong_t)(uint32_t device, char letter, uint32_t number, int32_t value);
typedef void (*PmacSetVariableDouble_t)(uint32_t device, char letter, uint32_t number, double value);
// Sends an online command and fills `response` (of `size` characters, terminated) with the reply.
typedef int32_t (*PmacGetResponseA_t)(uint32_t device, char* response, uint32_t size, const char* command);
typedef int32_t (*PmacReadReady_t)(uint32_t device);
// With a size of 2: at most one waiting character and a terminator.
typedef int32_t (*PmacGetLineA_t)(uint32_t device, char* buffer, uint32_t size);
// From now on the library signals the event (an eventfd descriptor, written from the library's
// own thread) on the controller's host interrupts selected by the mask.
typedef int32_t (*PmacINTRFireEventInit_t)(uint32_t device, int32_t event_fd, uint32_t mask);
typedef void (*PmacINTRTerminate_t)(uint32_t device);
typedef void (*PmacFlush_t)(uint32_t device);
// Required of the library, never called by the program.
typedef void (*PmacUnused_t)();
}
