// The focus side of the phase autofocus and the whole sequence: fringe modulation of a frame set,
// the zig-zag search for a contrast lobe, the hill climb of one axis, and the order in which the
// focus and tilt steps run, with the stage put back on a focus or tilt failure.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/fit/point_pair_fits.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/region/mask_apply.h"
#include "core/result_records.h"
#include "core/records.h"
#include "core/row_access.h"
#include "core/sys_info.h"
#include "core/system/timer.h"
#include "core/text/struct_dump.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/autofocus/autofocus.h"
#include "instrument/autofocus/autofocus_common.h"
#include "instrument/autofocus/phase_autofocus.h"
#include "instrument/autofocus/phase_autofocus_common.h"
#include "instrument/frame_grabber.h"
#include "instrument/motion/motion.h"
#include "instrument/video_overlay.h"

namespace {

template <class T>
void modulation_sum(const fbmat* fb, int32_t threshold, int32_t maxval, int step, const mask* inside, datamat* map,
                    double* sum, int64_t* n) {
  const windowInfo& w = fb->window;
  const int frames[4] = {0, fb->n_buckets >= 10 ? 2 : 1, fb->n_buckets >= 10 ? 4 : 2, fb->n_buckets >= 10 ? 6 : 3};
  std::vector<void*> rows[4];
  for (int k = 0; k < 4; ++k) {
    rows[k].resize(size_t(w.height));
    mt_get_fb_rows(fb, &w, frames[k], rows[k].data());
  }
  for (int r = 0; r < w.height; r += step) {
    const T* i0 = static_cast<const T*>(rows[0][size_t(r)]);
    const T* i1 = static_cast<const T*>(rows[1][size_t(r)]);
    const T* i2 = static_cast<const T*>(rows[2][size_t(r)]);
    const T* i3 = static_cast<const T*>(rows[3][size_t(r)]);
    int32_t* out = map ? map->matrix + int64_t(r) * w.width : nullptr;
    for (int c = 0; c < w.width; c += step) {
      if (out) out[c] = kNoData;
      if (inside && !(*mt_mask_elem(inside, int16_t(w.x + c), int16_t(w.y + r)) & inside->bits)) continue;
      if (i0[c] >= maxval || i1[c] >= maxval || i2[c] >= maxval || i3[c] >= maxval) continue;
      const int32_t d1 = int32_t(i0[c]) - i2[c], d2 = int32_t(i1[c]) - i3[c];
      if (std::abs(d1) + std::abs(d2) < threshold) continue;
      if (out) out[c] = d1 * d1 + d2 * d2;
      *sum += std::sqrt(double(d1) * d1 + double(d2) * d2);
      ++*n;
    }
  }
}

bool rqi_family(int32_t type) {
  for (int t : {4, 8, 18, 19, 23, 25, 26, 27, 30, 32, 33})
    if (type == t) return true;
  return false;
}

}  // namespace

int af_frames_checked(const fbmat* fb) {
  if (fb->n_buckets < 4) return ERR_PARAM_OUT_OF_RANGE;
  if (fb->elem_res < 1) return ERR_BAD_PARAM;
  return 0;
}

void af_modulation(const fbmat* fb, int32_t threshold, const mask* inside, datamat* map, double* contrast,
                   int32_t* count) {
  *contrast = 0, *count = 0;
  const int32_t maxval = int32_t((int64_t(1) << std::min(fb->elem_res, 30)) - 1);
  const int64_t area = int64_t(fb->window.width) * fb->window.height;
  // The map covers every pixel; the contrast samples a grid as coarse as the window is large.
  const int step = map ? 1 : area < 16384 ? 1 : area < 32768 ? 2 : area < 65536 ? 3 : 4;
  double sum = 0;
  int64_t n = 0;
  if (fb->elem_size < 2) modulation_sum<uint8_t>(fb, threshold, maxval, step, inside, map, &sum, &n);
  else modulation_sum<uint16_t>(fb, threshold, maxval, step, inside, map, &sum, &n);
  if (n > 0) {
    *contrast = 100 * sum / (double(maxval) * double(n));
    *count = int32_t(n * step * step);
  }
}

int af_contrast(const afContext& cx, const fbmat* fb, int32_t threshold, double* contrast, int32_t* count) {
  *contrast = 0, *count = 0;
  if (int e = af_frames_checked(fb)) {
    af_say(cx, "%s failed: %s\n", fb->elem_size < 2 ? "af_contrast8" : "af_contrast16", tb_err_name(e));
    return e;
  }
  af_modulation(fb, threshold, nullptr, nullptr, contrast, count);
  return 0;
}

int af_coarse_focus_lobes(const afContext& cx, sysInfo* si, acParms* ac, const windowInfo* window, fbmat* fb,
                          double depth, double max_adjust, double min_contrast, int32_t delay, double* focus,
                          double* contrast, int32_t* count) {
  const int32_t threshold = fb ? af_threshold(fb, 5) : 0;
  const afJudge judge = [&](double* c, int32_t* n) { return af_contrast(cx, fb, threshold, c, n); };
  return af_coarse_focus_lobes_by(cx, si, ac, window, fb, mc_adjust_focus, depth, max_adjust, min_contrast, delay,
                                  focus, contrast, count, judge);
}

int af_coarse_focus_lobes_by(const afContext& cx, sysInfo* si, acParms* ac, const windowInfo* window, fbmat* fb,
                             afMoveFn move, double depth, double max_adjust, double min_contrast, int32_t delay,
                             double* focus, double* contrast, int32_t* count, const afJudge& judge) {
  static const char* const op = "af_coarse_focus_lobes";
  mcInfo* mc = si ? si->motionCtrlInfo : nullptr;
  if (!mc) return ERR_MC_NOT_AVAIL;
  af_say(cx, "BEGIN %s\n", op);
  const double step = depth / 2;
  double lowest = *focus, highest = *focus;
  std::vector<flt_pnt2> points;
  points.reserve(50);
  const double min_contr = 0.05 * min_contrast, target = min_contrast / 2;
  af_say(cx, "      minModCount = %d\n", int(ac->min_mod_count));
  af_say(cx, "      minContr = %3.0f  targContr = %3.0f\n", min_contr, target);
  af_say_dump(cx, 2, [fb](FILE* m) { dm_dump_fbmat(m, fb); });
  bool slope_set = false, found = false;
  double slope = 0;
  int adj1 = 0, adj2 = 0;
  size_t best = 0;
  int e = 0;
  for (;;) {
    if ((e = judge(contrast, count))) break;
    af_say(cx, "      contr = %3.0f  nMod = %d\n", *contrast, int(*count));
    points.push_back({float(*focus), float(*contrast)});
    if (points.size() == 1 || *contrast > points[best].y) best = points.size() - 1;
    ++adj1;
    if (*contrast >= min_contr && *count >= ac->min_mod_count) {
      found = true;
      if (target <= 0 || *contrast >= target) break;
    }
    if (found) {
      ++adj2;
      if (points.size() > 4) {
        const flt_pnt2_ary list{int32_t(points.size()), int32_t(points.size()), points.data()};
        curvInfo fit{};
        u_fit_parabola(1, &list, &fit);
        slope = fit.x_coef, slope_set = true;
        af_say(cx, "      slopeContr = %g\n", slope);
        af_say_dump(cx, 2, [&fit](FILE* m) { dm_dump_curv_info(m, &fit); });
      }
    }
    af_say(cx, "      adjCount1 = %2d  adjCount2 = %2d\n", adj1, adj2);
    if (adj1 >= 50) {
      af_say(cx, "      Too many coarse focus adjustments\n");
      e = ERR_AUTO_FOCUS_FAILED;
      break;
    }
    if (adj2 >= 10) {
      af_say(cx, "      Return to peakContr\n");
      const double peak = points[best].x;
      if ((e = move(mc, peak - *focus))) break;
      af_pause(delay);
      *focus = peak;
      af_say(cx, "      acquire\n");
      if ((e = af_acquire(si, ac, window, fb)) || (e = judge(contrast, count))) break;
      af_say(cx, "      contr = %3.0f  nMod = %d\n", *contrast, int(*count));
      break;
    }
    if (adj1 == 1 && !found && max_adjust >= 800) {
      // Far from focus a scan through the whole range finds the fringes sooner than the walk.
      double z = *focus;
      if ((e = af_fringe_contr_scan_focus_and_tilt(si, window, 0, &z, target / 4, true, max_adjust, 0, false, 0, 0,
                                                   0, 0, 0, nullptr)))
        break;
      *focus = lowest = highest = z;
      af_say(cx, "      newZ = %4.0f\n", z);
    } else {
      double next = (slope_set && slope > 0) || (!slope_set && *focus == lowest) ? highest + step : lowest - step;
      af_say(cx, "      newZ = %4.0f\n", next);
      if (std::fabs(next) > max_adjust) {
        af_say(cx, "      newZ out of range\n");
        e = ERR_AUTO_FOCUS_FAILED;
        break;
      }
      if ((e = move(mc, next - *focus))) break;
      af_pause(delay);
      *focus = next;
      lowest = std::min(lowest, next), highest = std::max(highest, next);
    }
    if ((e = af_acquire(si, ac, window, fb))) break;
  }
  const flt_pnt2_ary walked{int32_t(points.size()), int32_t(points.size()), points.data()};
  af_say_dump(cx, 2, [&walked](FILE* m) { dm_dump_flt_pnt2_ary(m, &walked); });
  if (e) af_say(cx, "%s\n", tb_err_name(e));
  af_say(cx, "END   %s\n", op);
  return e;
}

int af_adjust_axis(const afContext& cx, sysInfo* si, acParms* ac, const windowInfo* window, fbmat* fb, char axis,
                   afMoveFn move, double step, double max_adjust, double min_contrast, int32_t delay, double* position,
                   double* contrast, int32_t* count, bool* moved) {
  const afJudge judge = [&](double* c, int32_t* n) { return af_contrast(cx, fb, af_threshold(fb, 5), c, n); };
  return af_adjust_axis_by(cx, si, ac, window, fb, axis, move, step, max_adjust, min_contrast, delay, position,
                           contrast, count, moved, judge);
}

int af_adjust_axis_by(const afContext& cx, sysInfo* si, acParms* ac, const windowInfo* window, fbmat* fb, char axis,
                      afMoveFn move, double step, double max_adjust, double min_contrast, int32_t delay,
                      double* position, double* contrast, int32_t* count, bool* moved, const afJudge& judge) {
  static const char* const op = "af_adjust_axis";
  if (moved) *moved = false;
  mcInfo* mc = si ? si->motionCtrlInfo : nullptr;
  if (!mc) return ERR_MC_NOT_AVAIL;
  af_say(cx, "BEGIN %s(%c)\n", op, axis);
  const int fail = axis == 'Z' ? ERR_AUTO_FOCUS_FAILED : ERR_AUTO_TILT_FAILED;
  double h = step / 2;
  int moves = 0, e = 0;
  auto good = [&] { return *contrast >= min_contrast && *count >= ac->min_mod_count; };
  auto go = [&](double delta) -> int {
    if (++moves > 10) {
      af_say(cx, "      max%c adjustments\n", axis);
      return fail;
    }
    const double target = *position + delta;
    if (std::fabs(target) > max_adjust) {
      af_say(cx, "      new%c out of range\n", axis);
      return fail;
    }
    af_say(cx, "      old%c=%8.1f  delta%c=%7.1f  new%c=%8.1f  adjCount=%2d\n", axis, *position, axis, delta, axis,
           target, moves);
    if (int err = move(mc, delta)) return err;
    af_pause(delay);
    *position = target;
    if (moved) *moved = true;
    if (int err = af_acquire(si, ac, window, fb)) return err;
    return judge(contrast, count);
  };
  do {
    if (*contrast < 0) {
      if (fb->n_buckets < 1 && (e = af_acquire(si, ac, window, fb))) break;
      if ((e = judge(contrast, count))) break;
      af_say(cx, "      contr = %4.1f  nMod = %5d\n", *contrast, int(*count));
    }
    if (good()) break;
    const double c0 = *contrast;
    double delta = 0;
    if ((e = go(+h)) || good()) break;
    if (*contrast > c0 + 2) {
      delta = +h;
    } else {
      if ((e = go(-2 * h)) || good()) break;
      if (*contrast < c0) {
        e = go(+h);
        break;
      }
      if (*contrast < c0 + 2) break;
      delta = -h;
    }
    bool reversed = false;
    for (;;) {
      const double c_prev = *contrast;
      if ((e = go(delta)) || good()) break;
      if (reversed) h /= 2;
      if (*contrast > c_prev + 2) {
        delta = delta > 0 ? +h : -h;
      } else if (*contrast < c_prev - 2) {
        delta = delta > 0 ? -h : +h;
        reversed = true;
      } else {
        break;
      }
    }
  } while (false);
  if (e) af_say(cx, "%s\n", tb_err_name(e));
  af_say(cx, "END   %s(%c)\n", op, axis);
  return e;
}

int af_phase_auto_focus_and_tilt(sysInfo* si, const windowInfo* window, const acParms* parms, fbmat* fb,
                                 int phase_res, double lat_res, double lat_res_z, bool focus, double focus_depth,
                                 double focus_max_adj, double focus_offs, double focus_min_contr, bool tilt, double,
                                 int32_t passes, double max_adj, double tilt_min_contr, double roll_offs,
                                 double pitch_offs, double roll_tol, double pitch_tol, double roll_backlash,
                                 double pitch_backlash, int32_t motion_delay, int32_t debug_level) {
  static const char* const op = "af_phase_auto_focus_and_tilt";
  const afContext cx{debug_level};
  if (cx.debug_level >= 1) {
    tb_printf_ts("%s\n", std::string(52, '=').c_str());
    af_say(cx, "BEGIN %s\n", op);
    if (window)
      af_say(cx, "      window        = %d %d %d %d\n", window->x, window->y, window->width, window->height);
    if (parms) {
      af_say(cx, "      acParms:\n");
      af_say_ac_parms(cx, parms);
    }
    af_say(cx, "      latRes        = %7.4f\n", lat_res * 1000);
    af_say(cx, "      latResZ       = %7.4f\n", lat_res_z);
    af_say(cx, "      focus         = %s\n", focus ? "YES" : "NO");
    af_say(cx, "      tilt          = %s\n", tilt ? "YES" : "NO");
    if (focus) {
      af_say(cx, "      focusDepth    = %7.4f\n", focus_depth);
      af_say(cx, "      focusMaxAdj   = %7.4f uin\n", focus_max_adj);
      af_say(cx, "      focusOffs     = %7.4f uin\n", focus_offs);
      af_say(cx, "      focusMinContr = %10.4f\n", focus_min_contr);
    }
    if (tilt) {
      af_say(cx, "      maxAdj        = %7.4f deg\n", max_adj);
      af_say(cx, "      rollOffs      = %7.4f deg\n", roll_offs);
      af_say(cx, "      rollTol       = %7.4f deg\n", roll_tol);
      af_say(cx, "      rollBacklash  = %7.4f deg\n", roll_backlash);
      af_say(cx, "      pitchOffs     = %7.4f deg\n", pitch_offs);
      af_say(cx, "      pitchTol      = %7.4f deg\n", pitch_tol);
      af_say(cx, "      pitchBacklash = %7.4f deg\n", pitch_backlash);
    }
    af_say(cx, "      motionDelay   = %d ms\n", int(motion_delay));
    af_say(cx, "      debugLevel    = %d\n", int(debug_level));
  }
  fbmat own;
  dm_init_fbmat(&own);
  fbmat* F = fb ? fb : &own;
  int e = 0;
  acParms ac{};
  if (!parms) e = ERR_INVALID_PARAM;
  else ac = *parms;
  ac.sw_llc = 0, ac.ramp_cal = 0, ac.avg_count = 0;
  mcInfo* mc = si ? si->motionCtrlInfo : nullptr;
  if (!e && !mc) e = ERR_MC_NOT_AVAIL;
  if (e || (!focus && !tilt)) {
    af_say(cx, "END   %s\n", op);
    return e;
  }
  AfHold hold;
  e = hold.take(si);
  double z_total = 0, roll_total = 0, pitch_total = 0;
  if (!e && tilt && rqi_family(si->system_type) && (roll_backlash != 0 || pitch_backlash != 0)) {
    e = mc_adjust_tilt(mc, roll_backlash, pitch_backlash, 0, 0, true);
    if (!e) e = mc_adjust_tilt(mc, -roll_backlash, -pitch_backlash, 0, 0, true);
    if (!e) af_pause(motion_delay);
  }
  if (!e) e = hold.stop_live();
  windowInfo win{};
  if (window) {
    win = *window;
  } else {
    const int sub = si->acqSubsample < 1 ? 1 : si->acqSubsample;
    win = {0, 0, int16_t(si->acqWidth / sub), int16_t(si->acqHeight / sub)};
  }
  double contrast = -1;
  int32_t count = 0;
  if (!e) e = af_acquire(si, &ac, &win, F);
  if (!e && focus)
    e = af_coarse_focus_lobes(cx, si, &ac, &win, F, focus_depth, focus_max_adj,
                              tilt ? std::max(focus_min_contr, tilt_min_contr) : focus_min_contr, motion_delay,
                              &z_total, &contrast, &count);
  if (!e && focus && tilt)
    e = af_adjust_axis(cx, si, &ac, &win, F, 'Z', mc_adjust_focus, focus_depth / 2, focus_max_adj, tilt_min_contr,
                       motion_delay, &z_total, &contrast, &count, nullptr);
  if (!e && tilt) {
    double c8 = 0;
    int32_t n8 = 0;
    e = af_contrast(cx, F, af_threshold(F, 8), &c8, &n8);
    if (!e && tilt_min_contr > c8) {
      // Fringes too weak or too dense for a phase map: their frequency tells how far to tilt.
      int32_t s = 1;
      const bool higher = af_higher_res_possible(si, &s);
      double lr = lat_res;
      if (higher) {
        af_say(cx, "      higher res grab: scale = %d\n", int(s));
        lr /= s;
        windowInfo big = win;
        big.x = int16_t(big.x * s), big.y = int16_t(big.y * s);
        big.width = int16_t(big.width * s), big.height = int16_t(big.height * s);
        e = af_higher_res_grab(cx, si, &big, F);
        if (!e && ac.mask) e = mt_mask_fbmat_binned(ac.mask, s, F, 1);
      }
      double mag_roll = 0, mag_pitch = 0;
      const double wavelength = si->wavelengths[0].wavelength > 0 ? si->wavelengths[0].wavelength : 632.8e-9;
      if (!e) e = af_calc_tilt_fb(cx, F, wavelength, lr, &mag_roll, &mag_pitch);
      if (!e) af_say(cx, "      magRoll = %7.4f  magPitch = %7.4f\n", mag_roll, mag_pitch);
      if (!e && cx.debug_level >= 3) {
        mc_sleep_ms(1000);
        (void)pl_clear_overlay(si);
      }
      if (!e && (mag_roll != 0 || mag_pitch != 0)) {
        e = af_adjust_tilt_mag(cx, si, &ac, &win, F, mag_roll, mag_pitch, tilt_min_contr, &roll_total, &pitch_total,
                               max_adj, &contrast, &count, motion_delay);
      } else if (!e && higher) {
        e = af_acquire(si, &ac, &win, F);
        contrast = -1;
      }
    }
    const int n = std::max(1, int(passes));
    bool moved = false;
    for (int k = n; k >= 1 && !e; --k) {
      e = af_remove_tilt(cx, si, F, phase_res, lat_res_z, af_threshold(F, 5), &roll_total, &pitch_total, &moved,
                         max_adj, k == 1, roll_offs, pitch_offs, roll_tol, pitch_tol, roll_backlash, pitch_backlash,
                         motion_delay);
      if (!e && k > 1) {
        e = af_acquire(si, &ac, &win, F);
        contrast = -1;
      }
    }
    if (!e && moved && (fb || focus)) {
      e = af_acquire(si, &ac, &win, F);
      contrast = -1;
    }
  }
  if (!e && focus) {
    bool moved = false, again = false;
    e = af_adjust_axis(cx, si, &ac, &win, F, 'Z', mc_adjust_focus, focus_depth / 2, focus_max_adj, focus_min_contr,
                       motion_delay, &z_total, &contrast, &count, &moved);
    again = moved && fb;
    if (!e && focus_offs != 0) {
      e = mc_adjust_focus(mc, focus_offs);
      if (!e) {
        af_pause(motion_delay);
        z_total += focus_offs;
        again = again || fb;
      }
    }
    if (!e && again) e = af_acquire(si, &ac, &win, F);
  }
  if (e == ERR_AUTO_FOCUS_FAILED || e == ERR_AUTO_TILT_FAILED) {
    if (z_total != 0) (void)mc_adjust_focus(mc, -z_total);
    if (roll_total != 0 || pitch_total != 0)
      (void)mc_adjust_tilt(mc, -roll_total, -pitch_total, roll_backlash, pitch_backlash, true);
  }
  hold.release();
  hold.restore_live();
  dm_free_fbmat(&own);
  af_say(cx, "END   %s\n", op);
  return e;
}
