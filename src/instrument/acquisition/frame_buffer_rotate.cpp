/*
 * Finds the address of each bucket first, for either storage layout, then copies the data round
 * each cycle; the checks and the allocation come before the first copy, so an error leaves the
 * buckets as they were.
 */
#include "instrument/acquisition/frame_buffer_rotate.h"

#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"

int mt_rotate_fb(fbmat* fb, int32_t k) {
  if (!fb || (!fb->matrix && !fb->blocks)) return ERR_INVALID_PARAM;
  const int32_t n = fb->n_buckets;
  if (k < 0 || k >= n) return ERR_PARAM_OUT_OF_RANGE;
  if (k == 0) return 0;
  const size_t bytes = size_t(fb->stored.width) * size_t(fb->stored.height) * size_t(fb->elem_size);
  std::vector<uint8_t*> at(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    at[size_t(i)] = fb->separate_blocks ? static_cast<uint8_t*>(fb->blocks[i])
                                        : static_cast<uint8_t*>(fb->matrix) + size_t(i) * bytes;
    if (!at[size_t(i)]) return ERR_INVALID_PARAM;
  }
  void* temp = dm_alloc(bytes);
  if (!temp) return ERR_NO_MEM;
  // Place d is filled from old bucket (d + k) mod n; each cycle starts from its smallest place.
  std::vector<uint8_t> placed(static_cast<size_t>(n), 0);
  // With n = 6 and k = 2 there are two cycles, 0 2 4 and 1 3 5; with n = 5 and k = 2 start 0
  // reaches every place.
  for (int32_t start = 0; start < n; ++start) {
    if (placed[size_t(start)]) continue;
    // The cycle's first copy overwrites this bucket, so it is kept for the cycle's last place.
    std::memcpy(temp, at[size_t(start)], bytes);
    int32_t d = start;
    for (;;) {
      placed[size_t(d)] = 1;
      const int32_t from = (d + k) % n;
      if (from == start) break;
      std::memcpy(at[size_t(d)], at[size_t(from)], bytes);
      d = from;
    }
    std::memcpy(at[size_t(d)], temp, bytes);
  }
  dm_free(temp);
  return 0;
}
