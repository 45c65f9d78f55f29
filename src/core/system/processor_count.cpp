#include "core/system/processor_count.h"

#include <unistd.h>

int u_num_processors() {
  // A function-local static is initialised once even when several threads ask at the same time.
  static const int count = [] {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? int(n) : 1;
  }();
  return count;
}
