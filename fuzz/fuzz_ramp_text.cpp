// The ramp-data text reader over arbitrary text for a ramp of up to 1023 points (the first two
// bytes give the count); points that read are written out as the diagnostics save them and must
// read back the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "instrument/ramps/ramp_diag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t n = int32_t((data[0] | data[1] << 8) & 1023);
  std::vector<uint16_t> points(size_t(n) + 1);
  FILE* in = fmemopen(const_cast<uint8_t*>(data + 2), size - 2, "r");
  if (!in) return 0;
  std::string why;
  const int bad = rr_read_ramp_text(in, n, points.data(), &why);
  std::fclose(in);
  if (bad) {
    if (why.empty()) std::abort();
    return 0;
  }
  rampInfo e{};
  e.hdr.nPoints = n;
  e.points = points.data();
  char* text = nullptr;
  size_t length = 0;
  FILE* out = open_memstream(&text, &length);
  if (!out) return 0;
  if (rr_write_ramp_text(out, e) != 0) std::abort();
  std::fclose(out);
  std::vector<uint16_t> again(size_t(n) + 1);
  FILE* back = fmemopen(text, length, "r");
  if (!back || rr_read_ramp_text(back, n, again.data(), &why) != 0 ||
      std::memcmp(again.data(), points.data(), size_t(n) * 2) != 0)
    std::abort();
  std::fclose(back);
  std::free(text);
  return 0;
}
