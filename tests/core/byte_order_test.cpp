#include "core/byte_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(ByteOrder, ReversesItems) {
  std::vector<std::vector<uint8_t>> cases = {
      {1, 2}, {1, 2, 3, 4}, {1, 2, 3, 4, 5, 6, 7, 8}};
  for (auto bytes : cases) {
    std::vector<uint8_t> want(bytes.rbegin(), bytes.rend());
    u_swap_bytes(bytes.data(), int(bytes.size()));
    EXPECT_EQ(bytes, want);
  }
}

TEST(ByteOrderDeathTest, OtherSizesEndTheProcess) {
  uint8_t b[3] = {1, 2, 3};
  EXPECT_DEATH(u_swap_bytes(b, 3), "u_swap_bytes: n=3");
}

}  // namespace
