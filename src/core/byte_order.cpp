/*
 * Reverses the bytes of one item in place, so that 01 02 03 04 becomes 04 03 02 01.
 */
#include "core/byte_order.h"

#include <algorithm>
#include <cstdlib>

#include "core/hooks.h"

void u_swap_bytes(void* item, int size) {
  if (size != 2 && size != 4 && size != 8) {
    tb_printf("u_swap_bytes: n=%d\n", size);
    std::abort();
  }
  auto* b = static_cast<unsigned char*>(item);
  std::reverse(b, b + size);
}
