#include "files/byte_order.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every length, so the vector body and the scalar tail are both exercised, in place and copying.
TEST(ByteOrder, BlockConversionMatchesSingleSwaps) {
  for (size_t n = 0; n < 70; ++n) {
    std::vector<uint16_t> s16(n), d16(n);
    std::vector<uint32_t> s32(n), d32(n);
    for (size_t i = 0; i < n; ++i) {
      s16[i] = uint16_t(0x0102 + 0x1111 * i);
      s32[i] = uint32_t(0x01020304u + 0x11111111u * i);
    }
    byte_order::be16_copy(d16.data(), s16.data(), n);
    byte_order::be32_copy(d32.data(), s32.data(), n);
    for (size_t i = 0; i < n; ++i) {
      ASSERT_EQ(d16[i], __builtin_bswap16(s16[i])) << n << " " << i;
      ASSERT_EQ(d32[i], __builtin_bswap32(s32[i])) << n << " " << i;
    }
    byte_order::be32_copy(d32.data(), d32.data(), n);
    EXPECT_EQ(d32, s32);
  }
}

}  // namespace
