/*
 * Turns a circular history so that the sample of frame v lands at index H, and derives an
 * intensity whether or not the pixel is kept. cut does the range test, the rotation and the gap
 * fill. On rejection the intensity comes from the history, because cut may return with the window
 * unwritten or partly written.
 */
#include "core/centroid_window.h"

namespace {

// The largest sum of four consecutive history samples starting at 0 .. N - 5 (the first four when
// N is 5 or less), divided by 4.
int16_t brightest_four(const uint8_t* h, int32_t N) {
  int32_t best = h[0] + h[1] + h[2] + h[3];
  for (int32_t s = 1; s <= N - 5; ++s) {
    const int32_t v = h[s] + h[s + 1] + h[s + 2] + h[s + 3];
    if (v > best) best = v;
  }
  return int16_t(best / 4);
}

bool cut(const uint8_t* h, uint8_t* w, int32_t v, const centroidWindowParms& p) {
  const int32_t N = p.N, H = p.H;
  if (v < H || v > p.S - H) return true;
  // With N = 8, H = 3 and v = 13 the shift is 3 - 5 = -2, raised to 6, so h[5] goes to w[(5 + 6) %
  // 8] = w[3].
  int32_t c = H - v % N;
  if (c < 0) c += N;
  for (int32_t i = 0; i < N; ++i) {
    if (h[i] == 255) return true;
    w[(i + c) % N] = h[i];
  }
  int32_t sum = 0;
  for (int32_t j = H; j < N; ++j) sum += w[j];
  for (int32_t j = H - 1; j >= 0; --j) {
    if (w[j] != 0) {
      sum += w[j];
      continue;
    }
    // d counts the samples after the gap, all of them in sum by now: N = 8 and j = 2 give 5.
    const int32_t d = N - 1 - j;
    if (d < p.M) return true;
    const uint8_t mean = uint8_t(sum / d);
    for (int32_t k = 0; k <= j; ++k) w[k] = mean;
    break;
  }
  return false;
}

}  // namespace

bool ac_centroid_window(const uint8_t* history, uint8_t* window, int16_t* intensity, int32_t v,
                        const centroidWindowParms* p) {
  if (intensity) *intensity = -1;
  const bool reject = cut(history, window, v, *p);
  if (intensity) {
    const int32_t H = p->H;
    *intensity = reject ? brightest_four(history, p->N)
                        : int16_t((window[H] + window[H + 1] + window[H + 2] + window[H + 3]) / 4);
  }
  return reject;
}
