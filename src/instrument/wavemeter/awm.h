// The program's side of the absolute wavelength meter's interface library: loading and checking
// it, handing it the host services, one reading and the last error text. The library is bound to
// the thread that initialised it; the host services do nothing on any other thread. The state is
// process-wide and, like the meter, driven from one thread.
#pragma once
#include <cstddef>

struct sysInfo;

// The seven readings in the order they travel: vacuum wavelength, air wavelength, input power,
// air temperature, air pressure, air relative humidity, air quality. A reading not delivered
// holds kAwmNoValue.
constexpr int kAwmReadings = 7;
constexpr double kAwmNoValue = 1.7976931348623157e308;
constexpr size_t kAwmErrorSize = 512;

// Error numbers ERR_AWM_INITIALIZE_FAILED, ERR_AWM_ACQUIRE_FAILED, ERR_AWM_SHUTDOWN_FAILED; the
// reason is in the last error text.
int awm_initialize(const sysInfo* si);
int awm_shutdown();
// Starts the library first when it is not loaded.
int awm_acquire(const sysInfo* si);
void awm_get_last_result(double out[kAwmReadings]);
// At most size - 1 characters and the terminator; nothing for a size of 0.
void awm_get_last_error(char* out, size_t size);
// Whether an interface library is loaded now.
bool awm_loaded();

using awm_message_box_hook = int (*)(const char* text, int kind, float seconds);
using awm_dialog_box_hook = int (*)(const char* text, int kind);
void awm_set_message_box_hook(awm_message_box_hook hook);
void awm_set_dialog_box_hook(awm_dialog_box_hook hook);
void awm_clear_dll_func_ptrs();
