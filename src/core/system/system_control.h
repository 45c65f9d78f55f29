// Sleeping and shutting the computer down.
#pragma once
#include <cstdint>

void u_sleep_sec(int32_t seconds);

// Asks the system to power the computer off at once, without asking running programs and without
// a restart; 0, or -1 when it refuses (not privileged) or cannot be asked.
int u_shutdown_system();
