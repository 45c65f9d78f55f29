/*
 * Measures slopes across gaps in a height map by cutting line profiles through it and reading the
 * valid and no-data runs along them. For the two-gap case, mt_edge_walk first lists points along
 * the data's edge, and mt_mva_z_angles draws one parallel profile from each and averages the
 * angles. The central-feature case sends rays out from the feature's middle and averages those
 * whose gap width is near the most common one. Both share slope_angle and the reusable Profile
 * buffer.
 */
#include "analysis/z_angle.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/texture/statistics/level_features.h"
#include "analysis/texture/statistics/histogram.h"
#include "analysis/wavelength_tuning/min_encl_rect.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/profile/line_slice.h"

namespace {

// The rays are spaced by the fixed 3 degrees in mt_spacer_z_angle, and 120 x 3 = 360 closes the
// circle, so the two numbers change together.
constexpr int kSpacerRays = 120;
constexpr double kSpacerBinWidth = 4;

// The result lies between 0 and pi/2, because both arguments of atan2 are made non-negative; the
// direction of the slope is lost.
double slope_angle(const slice_pt& p, const slice_pt& q, double l, double h) {
  return std::atan2(std::fabs(double(p.z) - q.z) * h, std::fabs(std::hypot(double(p.x - q.x), double(p.y - q.y))) * l);
}

// A profile with room for n points, released with the owner.
struct Profile {
  std::vector<slice_pt> pts;
  slice s{};
  explicit Profile(int32_t n) : pts(size_t(n > 0 ? n : 1)) { s = {int32_t(pts.size()), 0, pts.data()}; }
  int32_t first = -1, last = -1;
  void draw(const datamat* m, int x1, int y1, int x2, int y2) {
    // The count goes in as the room available and is read afterwards as the number of points, so
    // without this reset a short line would limit the next one.
    s.count = s.capacity;
    mt_line_slice(m, x1, y1, x2, y2, &s, &first, &last);
  }
};

// Links a new node after the tail; on failure the list is left as it was, still well formed for
// the caller to free.
int append(edge_point** head, edge_point** tail, float x, float y) {
  auto* p = static_cast<edge_point*>(dm_alloc(sizeof(edge_point)));
  if (!p) return ERR_NO_MEM;
  *p = {x, y, nullptr, *tail};
  if (*tail) (*tail)->next = p;
  else *head = p;
  *tail = p;
  return 0;
}

}  // namespace

void mt_free_edge_points(edge_point** head) {
  for (edge_point* p = *head; p;) {
    edge_point* next = p->next;
    dm_free(p);
    p = next;
  }
  *head = nullptr;
}

int mt_edge_walk(const datamat* m, double psi, edge_point** head) {
  if (!m || !m->matrix || *head) return ERR_INVALID_PARAM;
  if (psi == 0 || psi == std::numbers::pi / 2) return 0;
  const windowInfo& w = m->window;
  const int x0 = w.x, y0 = w.y, W = w.width, H = w.height;
  Profile diag(int32_t(std::hypot(W, H) + 0.5));
  if (psi < std::numbers::pi / 2) diag.draw(m, x0, y0 + H - 1, x0 + W - 1, y0);
  else diag.draw(m, x0, y0, x0 + W - 1, y0 + H - 1);
  const slice_pt* z = diag.s.items;
  int32_t i = 0;
  while (i < diag.last && !dm_valid(z[i].z)) ++i;
  if (i >= diag.last) return ERR_INVALID_PARAM;
  while (i < diag.last && dm_valid(z[i].z)) ++i;
  if (i >= diag.last || i == 0) return ERR_INVALID_PARAM;
  // The point kept is the last valid one before the first gap. It is made relative to the window
  // here, because the matrix is indexed from the window's corner, and the offset is added back for
  // the list.
  int col = z[i - 1].x - x0, row = z[i - 1].y - y0;
  edge_point* tail = nullptr;
  int err = append(head, &tail, float(x0 + col), float(y0 + row));
  const bool above = psi > std::numbers::pi / 2;
  // Each walk has its column direction, row direction and the column and row that end it. For psi
  // below pi/2 the first goes right and down, the second left and up; above pi/2 the row
  // directions swap.
  const struct {
    int sx, sy, xl, yl;
  } walks[2] = {{1, above ? -1 : 1, W - 2, above ? 1 : H - 2}, {-1, above ? 1 : -1, 1, above ? H - 2 : 1}};
  auto ok = [&](int c, int r) {
    return c >= 0 && r >= 0 && c < W && r < H && dm_valid(m->matrix[int64_t(r) * W + c]);
  };
  for (const auto& wk : walks) {
    int c = col, r = row;
    while (!err && c != wk.xl && r != wk.yl) {
      // The first valid neighbour wins. Going right and down from (10, 20) the order is (11, 20),
      // (11, 21), (10, 21); the walk never steps back, so it must end.
      const int cand[3][2] = {{c + 1, r}, {c + 1, r + wk.sy}, {c, r + wk.sy}};
      const int cand_back[3][2] = {{c, r + wk.sy}, {c - 1, r + wk.sy}, {c - 1, r}};
      const auto& cs = wk.sx > 0 ? cand : cand_back;
      int k = 0;
      while (k < 3 && !ok(cs[k][0], cs[k][1])) ++k;
      if (k == 3) break;
      c = cs[k][0], r = cs[k][1];
      err = append(head, &tail, float(x0 + c), float(y0 + r));
    }
  }
  return err;
}

int mt_mva_z_angles(const datamat* m, double* first, double* second, double l, double h) {
  if (!m || !first || !second) return ERR_INVALID_PARAM;
  minRectInfo rect{};
  int err = mt_min_encl_rect(m, &rect);
  if (err) return err;
  const double L = rect.max_length, phi = rect.angle;
  // Turns the angle by a quarter circle and keeps it positive: 2.0 gives about 0.43, 0.5 gives
  // about 2.07. An angle of 0 gives exactly pi/2, for which the walk returns no points.
  const double psi = phi > std::numbers::pi / 2 ? phi - std::numbers::pi / 2 : phi + std::numbers::pi / 2;
  edge_point* list = nullptr;
  err = mt_edge_walk(m, psi, &list);
  if (err) {
    mt_free_edge_points(&list);
    return err;
  }
  Profile prof(int32_t(L) + 10);
  *first = *second = 0;
  const int dx = int(std::fabs(L * std::cos(psi) + 0.5));
  int dy = int(std::fabs(L * std::sin(psi) + 0.5));
  // Rows grow downwards, so a direction below pi/2 needs a negative row step; the column step is
  // never negative.
  if (psi < std::numbers::pi / 2) dy = -dy;
  if (!list) *first = *second = kNoAngle;
  double s1 = 0, s2 = 0;
  int n = 0;
  bool broken = false;
  for (edge_point* p = list; p && !broken; p = p->next) {
    const int px = int(p->x), py = int(p->y);
    prof.draw(m, px, py, px + dx, py + dy);
    const slice_pt* z = prof.s.items;
    // The bound is the side's real length: a tilted rectangle's is fractional.
    const double B = std::min(L, double(prof.s.count));
    // With valid samples at 0, 5 to 9 and 14 and gaps between, the first angle runs from 0 to 5
    // and the second from 9 to 14.
    int32_t i = 1;
    while (i < B && !dm_valid(z[i].z)) ++i;
    if (i >= B) {
      broken = true;
      break;
    }
    const double a1 = slope_angle(z[0], z[i], l, h);
    while (i < B && dm_valid(z[i].z)) ++i;
    if (i >= B) {
      broken = true;
      break;
    }
    const slice_pt& e = z[i - 1];
    while (i < B && !dm_valid(z[i].z)) ++i;
    if (i >= B) {
      broken = true;
      break;
    }
    // Both sums grow only once the whole pattern is found; a single profile without it discards
    // the average of all.
    s1 += a1;
    s2 += slope_angle(e, z[i], l, h);
    ++n;
  }
  if (broken) {
    *first = *second = kNoAngle;
  } else if (n) {
    *first = s1 / n;
    *second = s2 / n;
  }
  mt_free_edge_points(&list);
  return 0;
}

int mt_spacer_z_angle(const datamat* m, double l, double h, double* out) {
  if (!m || !m->matrix || !out) return ERR_INVALID_PARAM;
  const windowInfo& w = m->window;
  windowInfo f{};
  double fx = 0, fy = 0;
  int err = fid_find_feature_by_level(m, &w, 1, kNoData, 3.0, w.width, w.height, 20, 0, &f, &fx, &fy);
  // A failure or a zero coordinate here only leads to the second search, whose error is the one
  // returned.
  if (err || fx == 0 || fy == 0) {
    err = fid_find_feature_by_level(m, &w, 1, kNoData, 0.5, w.width, w.height, 10, 0, &f, &fx, &fy);
    if (err) return err;
  }
  if (f.width == 0 && f.height == 0) return ERR_CANT_CALCULATE;
  const int cx = f.x + f.width / 2, cy = f.y + f.height / 2;
  const int n = std::min(w.width, w.height) / 2;
  Profile ray(n + 10);
  std::vector<slice_pt> e1, e2;
  std::vector<double> gaps;
  for (int k = 0; k < kSpacerRays; ++k) {
    const double t = 3.0 * k * std::numbers::pi / 180;
    ray.draw(m, cx, cy, cx + int(n * std::cos(t) + 0.5), cy - int(n * std::sin(t) + 0.5));
    const slice_pt* z = ray.s.items;
    const int32_t B = std::min(n, ray.s.count);
    int32_t i = 0;
    while (i < B && !dm_valid(z[i].z)) ++i;
    if (i >= B) return ERR_CANT_CALCULATE;
    while (i < B && dm_valid(z[i].z)) ++i;
    if (i >= B) return ERR_CANT_CALCULATE;
    const slice_pt first_edge = z[i - 1];
    while (i < B && !dm_valid(z[i].z)) ++i;
    // A ray whose gap has no far side is left out, unlike one without an ended first run, which
    // fails the call.
    if (i >= B || i >= ray.last) continue;
    e1.push_back(first_edge);
    e2.push_back(z[i]);
    gaps.push_back(std::hypot(std::fabs(double(first_edge.x - z[i].x)), std::fabs(double(first_edge.y - z[i].y))));
  }
  if (gaps.empty()) return 0;
  const double D = *std::max_element(gaps.begin(), gaps.end());
  const int32_t bins = int32_t(std::ceil(D / kSpacerBinWidth));
  std::vector<int32_t> counts(size_t(std::max(bins, 1)), 0);
  int32_t largest = 0;
  err = hi_histo_doubles(gaps.data(), int32_t(gaps.size()), counts.data(), bins, 0, D, &largest);
  if (err) return err;
  const int32_t top = *std::max_element(counts.begin(), counts.end());
  const int32_t k_star = int32_t(std::find(counts.begin(), counts.end(), top) - counts.begin());
  // The window reaches one bin width either side of the fullest bin's lower edge, the first such
  // bin on a tie. Bin 3 gives 8 to 16, and a gap of 16.9 still counts because it is truncated to
  // 16.
  const int32_t lo = int32_t((k_star - 1) * kSpacerBinWidth), hi = int32_t((k_star + 1) * kSpacerBinWidth);
  double sum = 0;
  int used = 0;
  for (size_t k = 0; k < gaps.size(); ++k) {
    const int32_t g = int32_t(gaps[k]);
    if (g < lo || g > hi) continue;
    sum += slope_angle(e1[k], e2[k], l, h);
    ++used;
  }
  *out = used ? sum / used : 0;
  return 0;
}
