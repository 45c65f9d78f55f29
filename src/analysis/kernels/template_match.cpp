/*
 * Finds where, and at which rotation, a template correlates best with an image. mt_match_template
 * crops the search area into a map with origin (0, 0) and passes it to mt_match_coarse_to_fine,
 * which tries a list of angles on the coarsest copy and then climbs from the previous angle inside
 * a small window on each finer one. For an angle, scan_at_angle turns a clone of the template and
 * a scan scores its placements by r^2. Results travel upward as Best records, and outputs are
 * written after the search has succeeded. Two separate helpers rotate a map and extract regions by
 * id.
 */
#include "analysis/kernels/template_match.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/kernels/work_records.h"
#include "core/errors.h"
#include "core/map/map_clone.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_resize.h"
#include "core/map/matrix_rotate.h"
#include "core/numeric/numeric_util.h"
#include "core/record_alloc.h"
#include "core/window.h"

namespace {

constexpr double kDegPerRad = 57.2957795131;
// Starting best of a scan. It is above zero, so neither a score of 0 nor the -1 of an undefined
// placement can win; a scan without a winner returns it with position -1.
constexpr double kNoScore = 1.4e-45;
// Turned about the window centre, onto the template's own window.
constexpr int kTemplateTurn = MT_ROT_SAME_WINDOW | MT_ROT_WINDOW_CENTRE;


struct Best {
  double score = 0, x = -1, y = -1, angle = 0;
};

// The placement loop shared by both scans: `score_at` gives the r^2 of the placement whose top
// left template point lies on image row r, column c (window-relative), or a negative value.
template <typename ScoreAt>
void scan(const datamat* image, const windowInfo& w, const datamat* t, ScoreAt score_at, double* score, double* x,
          double* y) {
  // bx and by stay window-relative during the loop, where a real centre is never negative, so -1
  // can mark "none" and is not shifted at the end. A template 5 wide at column 10 of a window with
  // x = 100 gets centre 10 + 2.5 + 100 = 112.5.
  double best = kNoScore, bx = -1, by = -1;
  const int32_t tw = t->window.width, th = t->window.height;
  for (int32_t r = 0; r + th <= w.height; ++r)
    for (int32_t c = 0; c + tw <= w.width; ++c) {
      double s = score_at(r, c);
      // The strict comparison keeps the first of equal placements in row order and passes over
      // NaN.
      if (s > best) {
        best = s;
        bx = c + tw / 2.0;
        by = r + th / 2.0;
      }
    }
  (void)image;
  *score = best;
  *x = bx < 0 ? bx : bx + w.x;
  *y = by < 0 ? by : by + w.y;
}

// Both windows share one coordinate system, and w must lie inside the image, as nothing is checked
// here. With an image 640 wide, w 10 columns to the right of its origin and level with its top,
// row 2 starts at 2 * 640 + 10 = 1290.
const int32_t* image_row(const datamat* image, const windowInfo& w, int32_t r) {
  return image->matrix + int64_t(w.y - image->window.y + r) * image->window.width + (w.x - image->window.x);
}

// Guarantees at least one placement and keeps image_row inside the matrix. The check holds for
// turned templates too, since turning keeps the template's window.
bool window_fits(const datamat* image, const datamat* t, const windowInfo& w) {
  return wn_inside(&w, &image->window) && w.width >= t->window.width && w.height >= t->window.height;
}

int scan_at_angle(const datamat* image, const datamat* t, const windowInfo& w, double angle, uint8_t exact,
                  Best* out) {
  DataOwner turned;
  int err = dm_clone(t, &turned.m);
  // Angle 0 skips the rotation, so the template is then matched with its values unaltered.
  if (!err && angle != 0) err = mt_rotate_by_angle(&turned.m, nullptr, nullptr, nullptr, angle, kTemplateTurn);
  if (err) return err;
  if (exact) {
    mt_match_scan(image, &w, &turned.m, &out->score, &out->x, &out->y);
  } else {
    double s, spread, n;
    // The statistics must come from the turned clone, because rotation can change the template's
    // values and its set of valid points.
    mt_value_stats(&turned.m, nullptr, &s, &spread, &n);
    mt_match_scan_fast(image, &w, &turned.m, s, spread, n, &out->score, &out->x, &out->y);
  }
  out->angle = angle;
  return 0;
}

void give(const Best& b, double* score, double* x, double* y, double* angle) {
  *score = b.score;
  *x = b.x;
  *y = b.y;
  *angle = b.angle;
}

}  // namespace

void mt_value_stats(const datamat* m, const windowInfo* window, double* sum, double* spread, double* n) {
  const windowInfo& w = window ? *window : m->window;
  double s = 0, s2 = 0, k = 0;
  for (int32_t r = 0; r < w.height; ++r) {
    const int32_t* row = image_row(m, w, r);
    for (int32_t c = 0; c < w.width; ++c)
      if (dm_valid(row[c])) {
        s += row[c];
        // The cast comes first so that the product is formed in double and cannot overflow an
        // integer.
        s2 += double(row[c]) * row[c];
        ++k;
      }
  }
  *sum = s;
  *spread = k * s2 - s * s;
  *n = k;
}

int mt_match_scan(const datamat* image, const windowInfo* window, const datamat* t, double* score, double* x,
                  double* y) {
  const windowInfo& w = window ? *window : image->window;
  const int32_t tw = t->window.width, th = t->window.height;
  scan(image, w, t,
       [&](int32_t r, int32_t c) {
         double n = 0, si = 0, st = 0, si2 = 0, st2 = 0, sit = 0;
         for (int32_t i = 0; i < th; ++i) {
           const int32_t* ir = image_row(image, w, r + i) + c;
           const int32_t* tr = t->matrix + int64_t(i) * tw;
           for (int32_t j = 0; j < tw; ++j)
             if (dm_valid(ir[j]) && dm_valid(tr[j])) {
               double a = ir[j], b = tr[j];
               n += 1, si += a, st += b, si2 += a * a, st2 += b * b, sit += a * b;
             }
         }
         // Both factors are n^2 times a variance, which avoids dividing by n. For image 1, 2, 3
         // and template 2, 4, 6, num = 3 * 28 - 12 * 6 = 12 and d = 24 * 6 = 144, so r^2 = 1.
         // Squaring loses the sign: template 6, 4, 2 scores 1 as well.
         double d = (n * st2 - st * st) * (n * si2 - si * si);
         // Catches flat areas and placements without common points, where d is 0, as well as
         // negative rounding results and NaN.
         if (!(d > 0)) return -1.0;
         double num = n * sit - st * si;
         return num * num / d;
       },
       score, x, y);
  return 0;
}

int mt_match_scan_fast(const datamat* image, const windowInfo* window, const datamat* t, double t_sum,
                       double t_spread, double t_n, double* score, double* x, double* y) {
  const windowInfo& w = window ? *window : image->window;
  const int32_t tw = t->window.width, th = t->window.height;
  scan(image, w, t,
       [&](int32_t r, int32_t c) {
         double si = 0, si2 = 0, sit = 0;
         for (int32_t i = 0; i < th; ++i) {
           const int32_t* ir = image_row(image, w, r + i) + c;
           const int32_t* tr = t->matrix + int64_t(i) * tw;
           for (int32_t j = 0; j < tw; ++j)
             if (dm_valid(ir[j]) && dm_valid(tr[j])) {
               double a = ir[j];
               si += a, si2 += a * a, sit += a * tr[j];
             }
         }
         // t_n, t_sum and t_spread describe the whole template, while the image sums cover common
         // points. The score equals that of mt_match_scan, up to rounding, when each valid
         // template point lies on a valid image point.
         double d = (t_n * si2 - si * si) * t_spread;
         if (d == 0) return -1.0;
         double num = t_n * sit - t_sum * si;
         return num * num / d;
       },
       score, x, y);
  return 0;
}

int mt_match_over_angles(const datamat* image, const datamat* t, const windowInfo* window, const dbl_ary* angles,
                         uint8_t exact, double* score, double* x, double* y, double* angle) {
  const windowInfo& w = window ? *window : image->window;
  if (!window_fits(image, t, w)) return ERR_IMPROPER_WINDOW;
  Best best;
  for (int32_t i = 0; i < angles->count; ++i) {
    Best b;
    int err = scan_at_angle(image, t, w, angles->items[i], exact, &b);
    if (err) return err;
    // A scan without a winner still returns kNoScore, which beats the initial 0, so the first
    // angle is then kept. An empty list gives score 0 and position -1.
    if (b.score > best.score) best = b;
  }
  give(best, score, x, y, angle);
  return 0;
}

int mt_match_angle_search(const datamat* image, const datamat* t, const windowInfo* window, double a0, double step,
                          double range, uint8_t exact, double* score, double* x, double* y, double* angle) {
  const windowInfo& w = window ? *window : image->window;
  if (!window_fits(image, t, w)) return ERR_IMPROPER_WINDOW;
  std::vector<Best> table;
  table.reserve(kMatchMaxAngles);
  double best = 0;
  auto run = [&](double a) {
    Best b;
    int err = scan_at_angle(image, t, w, a, exact, &b);
    if (!err) {
      table.push_back(b);
      best = std::max(best, b.score);
    }
    return err;
  };
  int err = 0;
  if (step == 0) {
    err = run(a0);
  } else {
    step = std::fabs(step);
    // Downward from the start, then upward from one step above it, while the score keeps up
    // with the best; the table bounds the whole search.
    for (double a = a0;;) {
      // The tests look at the next angle, after a has moved. With a0 = 10, step = 1 and range = 3,
      // this loop can try 10, 9, 8, 7 and the upward one 11, 12, 13.
      if ((err = run(a))) break;
      a -= step;
      // A score below the best ends the descent, while an equal one continues. Half the table is
      // kept free for the upward loop.
      if (table.back().score < best || std::fabs(a - a0) > range || int(table.size()) >= kMatchMaxAngles / 2) break;
    }
    const double a1 = a0 + step;
    for (double a = a1; !err;) {
      // best still includes the downward scores, so if the peak lies below a0 the climb ends after
      // one angle.
      if ((err = run(a))) break;
      a += step;
      if (table.back().score < best || !(std::fabs(a - a1) < range) || int(table.size()) >= kMatchMaxAngles) break;
    }
  }
  if (err) return err;
  // The table cannot be empty: a run either adds an entry or returns an error, which has already
  // left the function. Equal scores go to the smaller angle.
  const Best* pick = &table.front();
  for (const Best& b : table)
    if (b.score > pick->score || (b.score == pick->score && b.angle < pick->angle)) pick = &b;
  give(*pick, score, x, y, angle);
  return 0;
}

int mt_match_coarse_to_fine(const datamat* image, const datamat* t, double lo, double hi, double fine, int32_t D,
                            int32_t E, uint8_t exact, double* score, double* x, double* y, double* angle) {
  if (D > kMatchMaxDecimation || E < 1 || D < E) return ERR_PARAM_OUT_OF_RANGE;
  Best best;
  int32_t prev_g = 0;
  // The decimation halves per level: D = 8 and E = 2 give 8, 4, 2. As E is at least 1, g / 2
  // finally falls below it and the loop leaves through the last level.
  for (int32_t g = D; g >= E; g /= 2) {
    DataOwner img, tpl;
    int err = g < 2 ? dm_clone(image, &img.m) : mt_under_sample_data(image, &img.m, g);
    if (!err) err = g < 2 ? dm_clone(t, &tpl.m) : mt_under_sample_data(t, &tpl.m, g);
    if (err) return err;
    if (img.m.window.width < 2 || img.m.window.height < 2 || tpl.m.window.width < 2 || tpl.m.window.height < 2)
      return ERR_IMPROPER_WINDOW;
    // The turn that moves a point by g pixels at a distance of one template height. With g = 8 and
    // height 64 it is about 7.1 degrees, and at g = 4 about 3.6.
    const double m = std::atan(double(g) / t->window.height) * kDegPerRad;
    const bool last = g / 2 < E;
    Best b;
    if (g == D) {
      std::vector<double> list;
      for (double a = lo; a <= hi && list.size() < size_t(kMatchMaxAngles); a += m) {
        list.push_back(a);
        if (m <= 0) break;
      }
      // A range too narrow for three steps is sampled at its ends and middle: 0 to 10 with m = 7.1
      // yields only 0 and 7.1, so 0, 5, 10 replace them.
      if (list.size() < 3 && m > 0 && lo != hi) list = {lo, (lo + hi) / 2, hi};
      dbl_ary angles{int32_t(list.size()), int32_t(list.size()), list.data()};
      err = mt_match_over_angles(&img.m, &tpl.m, nullptr, &angles, exact, &b.score, &b.x, &b.y, &b.angle);
    } else {
      const int32_t ratio = prev_g / g, margin = g < 3 ? 1 : 2;
      const double px = best.x * ratio, py = best.y * ratio;
      // The window leaves margin pixels around the scaled centre. From g = 8 to 4, best.x = 30.5
      // becomes 61; a template 20 wide gets a window from 61 - 10 - 2 = 49 with width 24, hence
      // centres 59 to 63.
      windowInfo w{int16_t(u_round_half_away<int32_t>(px - tpl.m.window.width / 2.0 - margin)),
                   int16_t(u_round_half_away<int32_t>(py - tpl.m.window.height / 2.0 - margin)),
                   int16_t(tpl.m.window.width + 2 * margin), int16_t(tpl.m.window.height + 2 * margin)};
      // Clips the margin at the image border. If less than the template's size remains, the angle
      // search answers ERR_IMPROPER_WINDOW.
      err = wn_intersect(&w, &img.m.window, &w);
      if (!err) {
        // A step of 0 makes the search test just the previous angle, so a fixed angle stays fixed.
        // Otherwise the climb may go hi - lo to either side of it.
        double s = lo == hi ? 0 : last ? fine : m;
        err = mt_match_angle_search(&img.m, &tpl.m, &w, best.angle, s, hi - lo, exact, &b.score, &b.x, &b.y,
                                    &b.angle);
      }
    }
    if (err) return err;
    // The finer result replaces the coarser one even when its score is lower; scores of different
    // levels are not compared.
    best = b;
    prev_g = g;
    if (last) {
      // Positions are in pixels of the copy under-sampled by g and return to full resolution here.
      best.x *= g;
      best.y *= g;
      break;
    }
  }
  give(best, score, x, y, angle);
  return 0;
}

int mt_match_template(const datamat* image, const windowInfo* window, const datamat* t, double lo, double hi,
                      double fine, int32_t D, int32_t E, uint8_t exact, double* score, double* x, double* y,
                      double* angle) {
  windowInfo area = image->window;
  if (window) {
    int err = wn_intersect(window, &image->window, &area);
    if (err) return err;
  }
  DataOwner part;
  // The origin must be (0, 0) because the pyramid multiplies positions by decimation ratios, which
  // would scale an offset too. The area's offset is added back after the search.
  part.m.window = {0, 0, area.width, area.height};
  int err = dm_alloc_data(&part.m);
  if (err) return err;
  windowInfo at0 = part.m.window;
  err = mt_copy_window(image, &area, &part.m, &at0);
  if (!err) err = mt_match_coarse_to_fine(&part.m, t, lo, hi, fine, D, E, exact, score, x, y, angle);
  if (err) return err;
  *x += area.x;
  *y += area.y;
  *score = std::sqrt(*score);
  return 0;
}

int mt_rotate_about_center(const datamat* src, datamat* dst, double angle) {
  if (!src || !src->matrix || !dst) return ERR_INVALID_PARAM;
  int err = dm_clone(src, dst);
  if (err) return err;
  const windowInfo& w = src->window;
  // The centre is a whole pixel: x = 10 with width 5 gives 12. dst already has its window and
  // storage from the clone, and src stays the source of the values.
  return mt_rotate(src, dst, w.x + w.width / 2, w.y + w.height / 2, angle);
}

int mt_extract_regions(const datamat* data, const datamat* ids, const int32_t* id_list, int n, datamat* out) {
  if (!data || !ids || !id_list || !out || n <= 0) return ERR_INVALID_PARAM;
  windowInfo w;
  int err = wn_intersect(&data->window, &ids->window, &w);
  if (err) return err;
  out->window = w;
  err = dm_alloc_data(out);
  if (err) return err;
  // Points whose id is not listed are never written below, so they need this fill.
  mt_fill(out, kNoData);
  for (int32_t r = 0; r < w.height; ++r) {
    // data and ids may have different windows; image_row finds the same common row in each.
    const int32_t* dr = image_row(data, w, r);
    const int32_t* ir = image_row(ids, w, r);
    int32_t* o = out->matrix + int64_t(r) * w.width;
    for (int32_t c = 0; c < w.width; ++c)
      if (std::find(id_list, id_list + n, ir[c]) != id_list + n) o[c] = dr[c];
  }
  return 0;
}
