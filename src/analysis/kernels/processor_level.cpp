/*
 * Asks the processor for its vector extensions on the first call and gives every later caller the
 * stored answer.
 */
#include "analysis/kernels/processor_level.h"

namespace {

int detect_vector_level() {
#if defined(__x86_64__) && defined(__GNUC__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512cd") &&
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi2"))
    return 2;
  if (__builtin_cpu_supports("avx2")) return 1;
#endif
  return 0;
}

}  // namespace

int processor_vector_level() {
  // The static is initialised once even when several threads arrive together.
  static const int level = detect_vector_level();
  return level;
}
