// BMP files named in application files are untrusted: decoding any bytes must end in a bitmap
// or an error, never a crash, an overread or a leak.
#include <cstddef>
#include <cstdint>

#include "platform/gdi/bmp_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gdi::HBITMAP bm = nullptr;
  gdi::BmpInfo info;
  if (gdi::bmp_decode(data, size, &bm, &info) == 0) {
    if (!bm || info.width != bm->s.width || info.height != bm->s.height) __builtin_trap();
    gdi::DeleteObject(bm);
  }
  return 0;
}
