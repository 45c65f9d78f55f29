/*
 * Finds the box with the highest mean value in a data map and moves the stage so that this box
 * comes to the target window's centre. The search can be used alone; the centring function runs it
 * first and touches the motion controller only when a move is wanted.
 */
#include "instrument/motion/auto_center.h"

#include <vector>

#include "core/errors.h"
#include "core/sys_info.h"
#include "instrument/motion/motion.h"

namespace {

constexpr double kInchesPerMetre = 39.37;

// Middle pixel, rounded down for even sizes: origin 10 and size 4 give 11.
int centre(int origin, int size) { return (origin + origin + size - 1) / 2; }

}  // namespace

int af_find_bright_box(const datamat* m, int bw, int bh, windowInfo* box) {
  if (!m || !m->matrix || !box) return ERR_INVALID_PARAM;
  const int w = m->window.width, h = m->window.height;
  if (bw < 1 || bh < 1 || bw > w || bh > h) return ERR_PARAM_OUT_OF_RANGE;
  // Summed tables of the valid values and of their count: every box's sums in four look-ups.
  const size_t stride = size_t(w) + 1;
  // The extra row and column of zeros let boxes at the top and left edges use the same formula.
  std::vector<double> sum(stride * (h + 1), 0.0);
  std::vector<int64_t> count(stride * (h + 1), 0);
  for (int y = 0; y < h; ++y) {
    const int32_t* row = m->matrix + size_t(y) * w;
    double rowSum = 0;
    int64_t rowCount = 0;
    for (int x = 0; x < w; ++x) {
      if (row[x] < kNoDataMin) rowSum += row[x], ++rowCount;
      sum[(y + 1) * stride + x + 1] = sum[y * stride + x + 1] + rowSum;
      count[(y + 1) * stride + x + 1] = count[y * stride + x + 1] + rowCount;
    }
  }
  auto area = [&](const auto& t, int x, int y) {
    // Sum up to the lower right corner, less the parts above and to the left, plus the corner that
    // was subtracted twice.
    return t[(y + bh) * stride + x + bw] - t[y * stride + x + bw] - t[(y + bh) * stride + x] + t[y * stride + x];
  };
  double best = 0;
  bool found = false;
  for (int y = 0; y + bh <= h; ++y)
    for (int x = 0; x + bw <= w; ++x) {
      const int64_t n = area(count, x, y);
      if (n == 0) continue;
      const double mean = area(sum, x, y) / double(n);
      // The found flag lets a negative mean win first; on equal means the topmost, then leftmost
      // box stays.
      if (!found || mean > best) {
        best = mean, found = true;
        *box = windowInfo{int16_t(m->window.x + x), int16_t(m->window.y + y), int16_t(bw), int16_t(bh)};
      }
    }
  return found ? 0 : ERR_ALL_BAD_DATA;
}

int af_data_auto_center(sysInfo* si, const datamat* m, const windowInfo* target, int bw, int bh, double res,
                        windowInfo* boxOut, int noMove) {
  if (!si || !target) return ERR_INVALID_PARAM;
  windowInfo box{};
  if (int e = af_find_bright_box(m, bw, bh, &box)) return e;
  // The box is reported even when no move follows or the move fails.
  if (boxOut) *boxOut = box;
  if (noMove >= 1) return 0;
  mcInfo* mc = si->motionCtrlInfo;
  if (!mc) return ERR_MC_NOT_AVAIL;
  float x = 0, y = 0;
  if (int e = mc_get_x_pos(mc, &x)) return e;
  if (int e = mc_get_y_pos(mc, &y)) return e;
  // The two axes take opposite signs: a box 10 pixels beyond the target in both directions gives
  // dx = -10 and dy = 10.
  const double dx = centre(target->x, target->width) - centre(box.x, box.width);
  const double dy = centre(box.y, box.height) - centre(target->y, target->height);
  return mc_move_xy_abs(mc, x + kInchesPerMetre * res * dx, y + kInchesPerMetre * res * dy, true);
}
