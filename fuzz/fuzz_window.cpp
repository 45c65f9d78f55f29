// Window algebra over arbitrary windows: no overflow, and the relations stay consistent.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 * sizeof(windowInfo)) return 0;
  windowInfo a, b, out;
  std::memcpy(&a, data, sizeof a);
  std::memcpy(&b, data + sizeof a, sizeof b);
  int ab = wn_compare(&a, &b), ba = wn_compare(&b, &a);
  // Swapping the arguments must swap results 4 and 5 and leave 0 to 3 as they are: ab = 4 demands
  // ba = 5.
  const int mirror[6] = {0, 1, 2, 3, 5, 4};
  if (ba != mirror[ab]) std::abort();
  // Disjoint windows share no point, so a successful intersection contradicts the comparison.
  if (wn_intersect(&a, &b, &out) == 0 && (ab == WN_DISJOINT)) std::abort();
  wn_union(&a, &b, &out);
  int16_t x, y;
  wn_center(&a, &x, &y);
  return 0;
}
