// BMP files: a bounded, checked reader (files named in application files are untrusted) and the
// file header of the writer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/gdi/gdi.h"

namespace gdi {

struct BmpInfo {
  int32_t width;
  int32_t height;
  int32_t bits_per_pixel;  // planes x bits per pixel of the file
};

// Parses a whole BMP file held in memory into a new 32-bit bitmap. Accepts BITMAPCOREHEADER and
// BITMAPINFOHEADER (and longer headers) files of 1, 4, 8, 16, 24 or 32 bits per pixel,
// uncompressed or 16/32-bit with any three separate runs of mask bits (5-6-5, 4-4-4, ...),
// bottom-up or top-down, and run-length coded 4- and 8-bit files.
// Answers 0, or ERR_BAD_PARAM for a malformed or unsupported file, ERR_NO_MEM.
[[nodiscard]] int bmp_decode(const uint8_t* data, size_t size, HBITMAP* out, BmpInfo* info);
// Answers ERR_NO_MEM without allocating when the decoded 32-bit surface (width x height x 4 bytes)
// would exceed the decode limit: a small 1-bit file can otherwise ask for gigabytes.
// Reads a file of at most kBmpMaxFileBytes and decodes it.
[[nodiscard]] int bmp_load_file(const char* path, HBITMAP* out, BmpInfo* info);
constexpr size_t kBmpMaxFileBytes = size_t(256) << 20;
// Most pixels a run-length coded file may decode to per byte of its coded stream (a solid
// 1000 x 1000 picture needs about 100).
constexpr uint64_t kBmpRleMaxPixelsPerByte = 4096;

// Largest decoded surface in bytes; 256 MiB unless set. Setting 0 restores the default.
constexpr size_t kBmpDefaultDecodeLimit = size_t(256) << 20;
void bmp_set_decode_limit(size_t bytes);
size_t bmp_decode_limit();

// The 14-byte file header in front of a packed DIB of the given total size and pixel offset.
BITMAPFILEHEADER bmp_file_header(uint32_t file_size, uint32_t pixel_offset);

}  // namespace gdi
