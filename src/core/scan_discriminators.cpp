#include "core/scan_discriminators.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Pixel i of a packed frame: four 8-bit or two 16-bit pixels per word, the lower first.
template <typename S>
inline int32_t pixel(const uint32_t* f, int64_t i) {
  if constexpr (sizeof(S) == 1) return int32_t((f[i >> 2] >> (8 * (i & 3))) & 0xFF);
  else return int32_t((f[i >> 1] >> (16 * (i & 1))) & 0xFFFF);
}

enum class Rise { kMasked, kAbsMasked };

template <typename S, Rise K, bool kCount>
void standard(int32_t P, int32_t R, int32_t b, const uint32_t* cur, const uint32_t* earlier, int32_t* peak_frame,
              S* ring, uint16_t* peak_rise, bailout_info* bail) {
  constexpr int32_t clear = sizeof(S) == 1 ? ~7 : ~31;
  const int32_t g = discr_guard_frame(b, R);
  S* slot = ring + int64_t(b % R) * P;
  int32_t settled = 0;
  // A word at a time: its pixels are taken apart with shifts, without re-reading. The pixel's
  // work is inlined into the loop rather than called: a sanitizer build leaves such a call in
  // place, and it cost more than the work. The full words' pixels are written out one after
  // the other, without a loop over the word's lanes: each comparison costs the sanitizer build
  // a call of the fuzzer's hooks, and those of such a loop were about half of the kernel's time. A
  // pixel without a peak yet has both its peak frame and its rise at 0, tested as one.
  constexpr int per = 4 / int(sizeof(S));
  constexpr int bits = 8 * int(sizeof(S));
  constexpr uint32_t lane = sizeof(S) == 1 ? 0xFFu : 0xFFFFu;
  const auto one = [&](int64_t x, int32_t c, int32_t e) __attribute__((always_inline)) {
    int32_t d = c - e;
    if constexpr (K == Rise::kAbsMasked) d = std::abs(d);
    const int32_t rise = d & clear;
    const int32_t pf = peak_frame[x], pr = int32_t(peak_rise[x]);
    if (rise > pr) {
      peak_frame[x] = b;
      peak_rise[x] = uint16_t(rise);
      slot[x] = S(c);
      if constexpr (kCount) bail->flags[x] = 0;
    } else if (pf >= g || (pf | pr) == 0) {
      slot[x] = S(c);
    } else if constexpr (kCount) {
      bail->flags[x] = 1;
      ++settled;
    }
  };
  const int64_t words = P / per;
  for (int64_t w = 0; w < words; ++w) {
    const uint32_t cw = cur[w], ew = earlier[w];
    const int64_t x = w * per;
    one(x, int32_t(cw & lane), int32_t(ew & lane));
    one(x + 1, int32_t((cw >> bits) & lane), int32_t((ew >> bits) & lane));
    if constexpr (per == 4) {
      one(x + 2, int32_t((cw >> 16) & lane), int32_t((ew >> 16) & lane));
      one(x + 3, int32_t(cw >> 24), int32_t(ew >> 24));
    }
  }
  // The last word may hold fewer than a word's pixels.
  if (words * per < P) {
    const uint32_t cw = cur[words], ew = earlier[words];
    for (int64_t x = words * per, j = 0; x < P; ++x, ++j)
      one(x, int32_t((cw >> (bits * j)) & lane), int32_t((ew >> (bits * j)) & lane));
  }
  if constexpr (kCount) bail->settled = settled;
}

template <typename S>
void sparse(int32_t P, int32_t b, const uint32_t* cur, const uint32_t* earlier, int32_t* peak_frame,
            uint16_t* peak_rise) {
  for (int64_t x = 0; x < P; x += 16) {
    const int32_t d = pixel<S>(cur, x) - pixel<S>(earlier, x);
    if (d > int32_t(peak_rise[x])) {
      peak_frame[x] = b;
      peak_rise[x] = uint16_t(d);
    }
  }
}

}  // namespace

int32_t discr_guard_frame(int32_t b, int32_t R) {
  const int32_t half = R / 2;
  return b > half && b >= half + 2 ? b - half : 0;
}

void discr_peak_diff8(int32_t P, int32_t R, int32_t b, const uint32_t* cur, const uint32_t* earlier,
                      int32_t* peak_frame, uint8_t* ring, uint16_t* peak_rise) {
  standard<uint8_t, Rise::kMasked, false>(P, R, b, cur, earlier, peak_frame, ring, peak_rise, nullptr);
}

void discr_peak_diff16(int32_t P, int32_t R, int32_t b, const uint32_t* cur, const uint32_t* earlier,
                       int32_t* peak_frame, uint16_t* ring, uint16_t* peak_rise) {
  standard<uint16_t, Rise::kMasked, false>(P, R, b, cur, earlier, peak_frame, ring, peak_rise, nullptr);
}

void discr_peak_diff8_pts(int32_t P, int32_t R, int32_t b, const uint32_t* cur, const uint32_t* earlier,
                          int32_t* peak_frame, uint8_t* ring, uint16_t* peak_rise, bailout_info* bail) {
  standard<uint8_t, Rise::kMasked, true>(P, R, b, cur, earlier, peak_frame, ring, peak_rise, bail);
}

void discr_peak_diff16_pts(int32_t P, int32_t R, int32_t b, const uint32_t* cur, const uint32_t* earlier,
                           int32_t* peak_frame, uint16_t* ring, uint16_t* peak_rise, bailout_info* bail) {
  standard<uint16_t, Rise::kMasked, true>(P, R, b, cur, earlier, peak_frame, ring, peak_rise, bail);
}

void discr_abs_diff8(int32_t P, int32_t R, int32_t b, const uint32_t* cur, const uint32_t* earlier,
                     int32_t* peak_frame, uint8_t* ring, uint16_t* peak_rise) {
  standard<uint8_t, Rise::kAbsMasked, false>(P, R, b, cur, earlier, peak_frame, ring, peak_rise, nullptr);
}

void discr_sparse8(int32_t P, int32_t, int32_t b, const uint32_t* cur, const uint32_t* earlier, int32_t* peak_frame,
                   uint8_t*, uint16_t* peak_rise) {
  sparse<uint8_t>(P, b, cur, earlier, peak_frame, peak_rise);
}

void discr_sparse16(int32_t P, int32_t, int32_t b, const uint32_t* cur, const uint32_t* earlier, int32_t* peak_frame,
                    uint16_t*, uint16_t* peak_rise) {
  sparse<uint16_t>(P, b, cur, earlier, peak_frame, peak_rise);
}

void discr_focus8(int32_t P, int32_t R, int32_t b, const uint32_t* cur, const uint32_t* earlier,
                  int32_t* peak_frame, uint8_t* ring, uint16_t* peak_rise, int32_t row_len) {
  if (row_len <= 0) return;
  const int32_t g = b > R / 2 ? b - R / 2 : 0;
  uint8_t* slot = ring + int64_t(b % R) * P;
  for (int64_t row = 0; row * row_len < P; row += 2) {
    const int64_t end = std::min<int64_t>(P, (row + 1) * row_len);
    for (int64_t x = row * row_len; x < end; x += 2) {
      const int32_t c = pixel<uint8_t>(cur, x);
      const int32_t d = c - pixel<uint8_t>(earlier, x);
      if (d > int32_t(peak_rise[x])) {
        peak_frame[x] = b;
        peak_rise[x] = uint16_t(d);
        slot[x] = uint8_t(c);
      } else if (peak_frame[x] >= g) {
        slot[x] = uint8_t(c);
      }
    }
  }
}
