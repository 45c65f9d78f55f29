#include "core/system/processor_count.h"

#include <sched.h>
#include <unistd.h>

int u_num_processors() {
  // A function-local static is initialised once even when several threads ask at the same time.
  // A process held to some of the processors (taskset, a container's CPU set) counts those only:
  // more workers than it may run at once would only take turns.
  static const int count = [] {
#if defined(__linux__)
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
      const int n = CPU_COUNT(&allowed);
      if (n > 0) return n;
    }
#endif
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? int(n) : 1;
  }();
  return count;
}
