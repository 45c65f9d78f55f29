// Conversions between the toolkit's image rows (top-down, rows padded to 16 bits, first pixel in
// the lowest bit or the low nibble) and the platform's DIB rows (bottom-up, padded to 32 bits,
// first pixel in the highest bit or the high nibble). Results are allocated through dm_alloc.
#pragma once
#include <cstdint>

inline int32_t gp_imageRowBytes(int32_t width, int32_t depth) { return int32_t(((int64_t(width) * depth + 15) / 16) * 2); }
inline int32_t gp_dibRowBytes(int32_t width, int32_t depth) { return int32_t(((int64_t(width) * depth + 31) / 32) * 4); }

uint8_t* gp_imageToDIB(const uint8_t* rows, int width, int height, int depth);
uint8_t* gp_dibToImage(const uint8_t* rows, int width, int height, int depth, uint8_t* dest);
uint8_t* gp_dibToRows(const uint8_t* rows, int width, int height, int depth);
void gp_reverseRowBits(uint8_t* buf, int32_t bytes, int reverse, int swap, int invert);
void gp_swapNibbles(uint8_t* buf, int32_t bytes);
