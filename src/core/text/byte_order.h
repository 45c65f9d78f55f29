// Byte order of the data files: reversing single items, bulk conversion of 16- and 32-bit blocks
// between host and big-endian order, and little- and big-endian loads and stores.
#pragma once
#include <cstddef>
#include <cstdint>

// Reverses one item of 2, 4 or 8 bytes in place. Any other size is a programming error: the
// diagnostic is printed and the process ends at once.
void u_swap_bytes(void* item, int size);

// Big-endian <-> host for blocks of values; dst may equal src or lie before it (the values move
// toward the start), no other overlap. They use the widest byte shuffle the processor offers,
// chosen once at run time.
void u_be16_copy(uint16_t* dst, const uint16_t* src, size_t n);
void u_be32_copy(uint32_t* dst, const uint32_t* src, size_t n);
// The same for blocks at any alignment (values inside a file's bytes); n counts values.
void u_be16_copy_from(void* dst, const void* src, size_t n);
void u_be32_copy_from(void* dst, const void* src, size_t n);
// The same for blocks much larger than the processor's caches, into memory no part of the source
// overlaps: the stores go around the caches, so they do not first read each line of the
// destination, and the values are not left in the cache (a block that large would not stay there).
void u_be16_stream_from(void* dst, const void* src, size_t n);
void u_be32_stream_from(void* dst, const void* src, size_t n);

inline uint16_t u_load_le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t u_load_le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t u_load_le64(const uint8_t* p) {
  return uint64_t(u_load_le32(p)) | (uint64_t(u_load_le32(p + 4)) << 32);
}
inline uint32_t u_load_be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void u_store_le16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void u_store_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void u_store_le64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
