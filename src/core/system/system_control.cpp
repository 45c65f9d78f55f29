/*
 * Sleeps through signal interruptions and powers off through systemctl.
 */
#include "core/system/system_control.h"

#include <time.h>

#include <cerrno>

#include "core/system/spawn.h"

void u_sleep_sec(int32_t seconds) {
  if (seconds <= 0) return;
  timespec t{seconds, 0};
  // nanosleep writes back the time remaining, so an interrupted sleep continues with the rest.
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

int u_shutdown_system() {
  const char* argv[] = {"systemctl", "poweroff", nullptr};
  return u_spawn_wait(argv, 2) == 0 ? 0 : -1;
}
