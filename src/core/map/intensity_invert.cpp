/*
 * Inverts 16-bit frames in place in two passes over the same rows. The first blanks camera row 0
 * and builds one histogram shared by all buckets; trimming its ends gives the limits lo and hi,
 * which the second pass uses to rewrite the pixels. The acquisition variant wraps its frames in a
 * temporary queue record and runs the same code.
 */
#include "core/map/intensity_invert.h"

#include "core/errors.h"
#include "core/map/matrix_loops.h"
#include "core/row_access.h"

namespace {

// Calls f(row, absolute_row, width) for each row of each bucket's window.
template <typename F>
void each_row(const fbmat* fb, F f) {
  const windowInfo& w = fb->window;
  for (int b = 0; b < fb->n_buckets; ++b)
    for (int r = 0; r < w.height; ++r) {
      const windowInfo row{w.x, int16_t(w.y + r), w.width, 1};
      void* p;
      mt_get_fb_rows(fb, &row, b, &p);
      f(static_cast<uint16_t*>(p), w.y + r, int(w.width));
    }
}

// Takes up to n samples out of the bins from `from` toward `to` (step +1 or -1).
void drop(uint32_t* bins, int from, int to, int step, uint32_t n, uint64_t* left) {
  // With bins 5:3 and 7:6 and n = 4, the upward walk takes all three samples at 5 and one at 7, so
  // 7 becomes the new low end.
  for (int i = from; n > 0 && *left > 0; i += step) {
    const uint32_t take = bins[i] < n ? bins[i] : n;
    bins[i] -= take;
    n -= take;
    *left -= take;
    if (i == to) break;
  }
}

}  // namespace

int mt_invert_fb(fbmat* fb, uint16_t* range) {
  if (range) *range = 0;
  if (!fb || !fb->matrix || fb->elem_size != 2 || fb->elem_res < 1 || fb->elem_res > 16) return ERR_INVALID_PARAM;
  if (fb->separate_blocks && !fb->blocks) return ERR_INVALID_PARAM;
  const int M = (1 << fb->elem_res) - 1;
  mt_loops::Scratch<uint32_t> hist(M + 1);
  if (!hist.p) return ERR_NO_MEM;
  for (int i = 0; i <= M; ++i) hist.p[i] = 0;
  uint64_t counted = 0;
  each_row(fb, [&](uint16_t* p, int y, int n) {
    for (int i = 0; i < n; ++i) {
      // y is the absolute row, so a window starting below row 0 loses nothing. The M written here
      // also keeps these pixels out of the second pass.
      if (y == 0) {
        p[i] = uint16_t(M);
      } else if (p[i] < M) {
        ++hist.p[p[i]];
        ++counted;
      }
    }
  });
  if (counted == 0) return 0;
  drop(hist.p, 0, M, 1, 4, &counted);
  if (counted > 0) drop(hist.p, M, 0, -1, 4, &counted);
  // With nothing left, lo and hi would have no bin to come from.
  if (counted == 0) return 0;
  int lo = M, hi = 0;
  for (int i = 0; i <= M; ++i)
    if (hist.p[i]) {
      lo = i;
      break;
    }
  for (int i = M; i >= 0; --i)
    if (hist.p[i]) {
      hi = i;
      break;
    }
  if (hi < lo) return 0;
  each_row(fb, [&](uint16_t* p, int, int n) {
    for (int i = 0; i < n; ++i) {
      const int v = p[i];
      // With lo = 100 and hi = 900, 100 becomes 800, 900 becomes 0 and 950 becomes M. Results stay
      // below M, and values already at or above M are kept.
      if (v < M) p[i] = uint16_t(v < lo || v > hi ? M : hi - v);
    }
  });
  if (range) *range = uint16_t(hi - lo);
  return 0;
}

int mt_invert_ac(acmat* m) {
  if (!m || !m->matrix) return ERR_INVALID_PARAM;
  // The frames seen as a queue of 16-bit buckets held in one block.
  fbmat fb{};
  fb.elem_size = 2;
  fb.elem_res = 16;
  fb.window = fb.stored = m->window;
  fb.n_buckets = m->n_frames;
  fb.n_blocks = m->n_frames;
  // The temporary record borrows the frames, so the inversion writes straight into m.
  fb.matrix = m->matrix;
  uint16_t range;
  int err = mt_invert_fb(&fb, &range);
  // Too few countable pixels is still a success, so range then becomes 0; an error leaves it as it
  // was.
  if (!err) m->range = range;
  return err;
}
