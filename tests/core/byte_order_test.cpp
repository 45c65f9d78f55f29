#include "core/text/byte_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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

// Every length, so the vector body and the scalar tail are both exercised, in place and copying.
TEST(ByteOrder, BlockConversionMatchesSingleSwaps) {
  for (size_t n = 0; n < 70; ++n) {
    std::vector<uint16_t> s16(n), d16(n);
    std::vector<uint32_t> s32(n), d32(n);
    for (size_t i = 0; i < n; ++i) {
      s16[i] = uint16_t(0x0102 + 0x1111 * i);
      s32[i] = uint32_t(0x01020304u + 0x11111111u * i);
    }
    u_be16_copy(d16.data(), s16.data(), n);
    u_be32_copy(d32.data(), s32.data(), n);
    for (size_t i = 0; i < n; ++i) {
      ASSERT_EQ(d16[i], __builtin_bswap16(s16[i])) << n << " " << i;
      ASSERT_EQ(d32[i], __builtin_bswap32(s32[i])) << n << " " << i;
    }
    u_be32_copy(d32.data(), d32.data(), n);
    EXPECT_EQ(d32, s32);
  }
}

// Values read out of a file's bytes sit at any alignment: every length at every misplacement
// gives the big-endian values of those bytes.
TEST(ByteOrder, BlocksAtAnyAlignmentReadAsBigEndian) {
  std::vector<uint8_t> bytes(4 * 70 + 3);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 37 + 11);
  for (size_t shift = 0; shift < 4; ++shift)
    for (size_t n = 0; n < 70; ++n) {
      const uint8_t* p = bytes.data() + shift;
      std::vector<uint16_t> d16(n);
      std::vector<uint32_t> d32(n);
      u_be16_copy_from(d16.data(), p, n);
      u_be32_copy_from(d32.data(), p, n);
      for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(d16[i], (p[2 * i] << 8) | p[2 * i + 1]) << shift << " " << n << " " << i;
        ASSERT_EQ(d32[i], uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 |
                              uint32_t(p[4 * i + 2]) << 8 | p[4 * i + 3])
            << shift << " " << n << " " << i;
      }
    }
}

// The conversion whose stores go around the caches needs an aligned destination: into a
// destination at every place against that alignment (an odd one for 16-bit values too), from a
// source at any alignment, every length through a few vector steps gives the big-endian values of
// the source bytes and writes nothing outside the block.
TEST(ByteOrder, StreamedBlocksAtAnyPlaceReadAsBigEndian) {
  std::vector<uint8_t> bytes(4 * 100 + 3);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 53 + 7);
  alignas(32) uint8_t out[4 * 100 + 96];
  for (size_t place = 0; place < 34; ++place)
    for (size_t shift : {0, 1, 3})
      for (size_t n : {0, 1, 15, 16, 17, 31, 32, 33, 48, 63, 64, 65, 97, 100}) {
        const uint8_t* p = bytes.data() + shift;
        uint8_t* d = out + place;
        for (int bits : {16, 32}) {
          std::memset(out, 0xEE, sizeof out);
          const size_t size = bits / 8;
          if (bits == 16)
            u_be16_stream_from(d, p, n);
          else
            u_be32_stream_from(d, p, n);
          for (size_t i = 0; i < n * size; ++i)
            ASSERT_EQ(d[i], p[i / size * size + size - 1 - i % size])
                << bits << " bits, place " << place << ", shift " << shift << ", n " << n << ", byte " << i;
          for (size_t i = 0; i < sizeof out; ++i) {
            if (i < place || i >= place + n * size) {
              ASSERT_EQ(out[i], 0xEE) << bits << " " << place << " " << n;
            }
          }
        }
      }
}

TEST(ByteOrder, LoadsAndStoresReadTheBytesInTheirOrder) {
  const uint8_t b[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
  EXPECT_EQ(u_load_le16(b), 0x0201u);
  EXPECT_EQ(u_load_le32(b + 4), 0x88070605u);
  EXPECT_EQ(u_load_le64(b), 0x8807060504030201u);
  EXPECT_EQ(u_load_be32(b + 4), 0x05060788u);
  uint8_t out[8] = {};
  u_store_le64(out, 0x8807060504030201u);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 8), std::vector<uint8_t>(b, b + 8));
  u_store_le32(out, 0xA1B2C3D4u);
  u_store_le16(out + 4, 0x1E0F);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 8),
            (std::vector<uint8_t>{0xD4, 0xC3, 0xB2, 0xA1, 0x0F, 0x1E, 0x07, 0x88}));
}

// Another size is a fault of the caller: a debug build stops there, a release leaves the bytes.
TEST(ByteOrderDeathTest, OtherSizesStopADebugBuild) {
  uint8_t b[3] = {1, 2, 3};
#ifndef NDEBUG
  EXPECT_DEATH(u_swap_bytes(b, 3), "u_swap_bytes: n=3");
#else
  u_swap_bytes(b, 3);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 3), (std::vector<uint8_t>{1, 2, 3}));
#endif
}

}  // namespace
