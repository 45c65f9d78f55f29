// Byte-order helpers of the file formats: reversing single items, bulk conversion of 16- and
// 32-bit blocks between host and big-endian order, and little- and big-endian loads and stores.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

namespace byte_order {

inline void reverse(uint8_t* p, int size) {
  for (int i = 0, j = size - 1; i < j; ++i, --j) {
    uint8_t t = p[i];
    p[i] = p[j];
    p[j] = t;
  }
}

constexpr bool kHostIsBig = std::endian::native == std::endian::big;

// Big-endian <-> host for blocks of values; dst may equal src (no other overlap). They use the
// widest byte shuffle the processor offers, chosen once at run time.
void be16_copy(uint16_t* dst, const uint16_t* src, size_t n);
void be32_copy(uint32_t* dst, const uint32_t* src, size_t n);

inline uint16_t load_le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t load_le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t load_le64(const uint8_t* p) {
  return uint64_t(load_le32(p)) | (uint64_t(load_le32(p + 4)) << 32);
}
inline uint32_t load_be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void store_le64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace byte_order
