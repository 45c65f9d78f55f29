// The slider's phase autofocus: the steps of the phase autofocus judged on the two rails only.
// The rails are the left and right edges of the bounding window of the modulated area, as wide as
// the slider's rails scaled by how much wider the slider looks than its nominal width, below the
// proximity head and down to the taper.
#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/map/data_window.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/mask_apply.h"
#include "core/region/mask_ops.h"
#include "core/region/region_ops.h"
#include "core/sys_info.h"
#include "core/window.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/autofocus/autofocus_common.h"
#include "instrument/autofocus/phase_autofocus_common.h"
#include "instrument/autofocus/rail_autofocus.h"
#include "instrument/frame_grabber.h"
#include "instrument/motion/motion.h"
#include "instrument/video_overlay.h"

namespace rail_autofocus_local {

constexpr double kRadToDeg = 57.2957795131;

int failed(const rwRails& r, const char* what, int e) {
  if (e && r.debug_level > 0) tb_printf("%s failed: %s\n", what, tb_err_name(e));
  return e;
}

// The overlay shown for a second and cleared.
void show_and_clear(const rwRails& r) {
  // debug_sys is null at debug level 0, so a normal run has neither the overlay nor the one-second
  // wait.
  if (!r.debug_sys) return;
  mc_sleep_ms(1000);
  (void)pl_clear_overlay(r.debug_sys);
}

int min_area(const rwRails& r) { return r.rail_width * r.rail_width; }

// The modulated area kept to its regions of at least the minimum area (values 0 where valid: only
// which pixels belong to which region matters here).
int filter_regions(const rwRails& r, datamat* map) {
  const int64_t n = int64_t(map->window.width) * map->window.height;
  // This overwrites the heights in place, so a caller that still needs the map has to pass a copy.
  // No-data pixels stay as they are and separate the regions.
  for (int64_t i = 0; i < n; ++i)
    if (map->matrix[i] < kNoDataMin) map->matrix[i] = 0;
  return cn_reconnect(map, nullptr, min_area(r));
}

int rail_judge(rwRails& r, const fbmat* fb, double* contrast, int32_t* count) {
  return rw_contrast(r, fb, af_threshold(fb, 5), false, contrast, count);
}

// Expects frames of the present position in fb and judges them before the first move. It then
// swings to both sides in growing steps until contrast and count suffice. Growing steps are also
// what ends a vain search, at max_adjust, so depth must be above 0.
int rw_coarse_focus(rwRails& r, sysInfo* si, acParms* ac, const windowInfo* window, fbmat* fb, double depth,
                    double max_adjust, double min_contrast, int32_t delay, double* focus, double* contrast,
                    int32_t* count) {
  mcInfo* mc = si->motionCtrlInfo;
  if (!mc) return ERR_MC_NOT_AVAIL;
  if (fb->elem_res < 1) return ERR_BAD_PARAM;
  const double s = depth / 2;
  double last = 0;
  int e = 0;
  for (;;) {
    if ((e = rail_judge(r, fb, contrast, count))) break;
    if (*contrast >= min_contrast && *count >= ac->min_mod_count) break;
    // start + s, - s, + 2s, - 2s, ...
    const double move = last == 0 ? s : last > 0 ? -last - s : s - last;
    // move is relative while the limit applies to the total. With s = 1 the moves are 1, -2, 3, -4
    // and the positions 1, -1, 2, -2; with max_adjust 1.5 the third is refused before the stage
    // moves.
    if (std::fabs(*focus + move) > max_adjust) {
      e = ERR_AUTO_FOCUS_FAILED;
      break;
    }
    if ((e = mc_adjust_focus(mc, move))) break;
    af_pause(delay);
    *focus += move, last = move;
    if ((e = af_acquire(si, ac, window, fb))) break;
  }
  return failed(r, "rw_coarse focus", e);
}

int rw_adjust_axis(rwRails& r, sysInfo* si, acParms* ac, const windowInfo* window, fbmat* fb, double step,
                   double max_adjust, double min_contrast, int32_t delay, double* position, double* contrast,
                   int32_t* count) {
  const afJudge judge = [&](double* c, int32_t* n) { return rail_judge(r, fb, c, n); };
  return failed(r, "rw_adjust_axis",
                af_adjust_axis_by(afContext{}, si, ac, window, fb, 'Z', mc_adjust_focus, step, max_adjust,
                                  min_contrast, delay, position, contrast, count, nullptr, judge));
}

int rw_remove_tilt(rwRails& r, sysInfo* si, fbmat* fb, int phase_res, double lat_res_z, double* roll, double* pitch,
                   bool* adjusted, double max_adjust, double roll_offs, double pitch_offs, double roll_tol,
                   double pitch_tol, int32_t delay) {
  afTiltArea area;
  area.min_area = min_area(r);
  // The goal is a tilt equal to the offsets, not a level surface, so the tolerance is measured
  // from them.
  area.offsets_always = true;
  area.restrict = [&](datamat* connected) -> int {
    // A mask from an earlier contrast step is reused; otherwise the rectangles come from the
    // connected map. Failure to place them is turned into ERR_AUTO_TILT_FAILED, because
    // ERR_RW_CANT_FIND_RAILS would not make the main routine undo its moves.
    if (r.rail_mask.bits == 0) {
      windowInfo data{};
      if (mt_find_data_window(connected, nullptr, &data) || rw_make_rail_rect_mask(r, &data))
        return ERR_AUTO_TILT_FAILED;
    }
    return mt_mask_data(&r.rail_mask, connected);
  };
  return failed(r, "rw_remove_tilt",
                af_remove_tilt_by(afContext{}, si, fb, phase_res, lat_res_z, af_threshold(fb, 5), roll, pitch,
                                  adjusted, max_adjust, true, roll_offs, pitch_offs, roll_tol, pitch_tol, 0, 0, delay,
                                  &area));
}

}  // namespace rail_autofocus_local

// Places the two rectangles from the bounding window of the slider and checks the window against
// the nominal sizes. They are built in locals, so a failed check leaves the record's rails and
// mask untouched.
int rw_make_rail_rect_mask(rwRails& r, const windowInfo* data) {
  int e = 0;
  const windowInfo& d = *data;
  windowInfo rail1{}, rail2{};
  do {
    if (!wn_inside(&d, &r.rail_mask.window)) {
      e = ERR_WINDOWS_MISMATCHED;
      break;
    }
    // The width seen may differ from the nominal one by up to 20 %; a nominal width of 0 gives
    // ratio 0 and fails. A wider view widens the rails, a narrower one does not shrink them: 540
    // seen for 500 is 1.08, so a rail of 50 becomes 54, while 450 for 500 keeps 50.
    const double ratio = r.slider_width > 0 ? double(d.width) / r.slider_width : 0;
    if (std::fabs(1 - ratio) > 0.2) {
      e = ERR_RW_CANT_FIND_RAILS;
      break;
    }
    const int width = ratio > 1 ? int(ratio * r.rail_width + 0.5) : r.rail_width;
    if (d.height <= r.prox_length) {
      e = ERR_RW_CANT_FIND_RAILS;
      break;
    }
    int height = d.height - r.prox_length;
    // With a taper the rails end there, and the window must reach at least 80 % of the way. For
    // prox_length 50 and taper 380 the room is 330: a window 400 high leaves 350, cut to 330,
    // while one 300 high leaves 250, which is 24 % short and fails. A taper of 0 or less skips
    // this.
    if (r.taper > 0) {
      const int room = r.taper - r.prox_length;
      if (room <= 0 || 1 - double(height) / room > 0.2) {
        e = ERR_RW_CANT_FIND_RAILS;
        break;
      }
      height = std::min(height, room);
    }
    rail1 = {d.x, int16_t(d.y + r.prox_length), int16_t(width), int16_t(height)};
    rail2 = {int16_t(d.x + d.width - width), int16_t(d.y + r.prox_length), int16_t(width), int16_t(height)};
  } while (false);
  if (!e) {
    r.rail1 = rail1, r.rail2 = rail2;
    // bits doubles as the state of the mask: 0 before the rails are found, 1 for plain rectangles,
    // 3 once rw_contrast has refined them.
    r.rail_mask.bits = 1;
    e = mt_set_mask_window(&r.rail_mask, &r.rail1, 1);
    if (!e) e = mt_set_mask_window(&r.rail_mask, &r.rail2, 1);
  }
  if (!e && r.debug_sys) {
    (void)pl_clear_overlay(r.debug_sys);
    (void)fg_draw_overlay_cursor(r.debug_sys, &r.rail1, kCursorWindow, 255);
    (void)fg_draw_overlay_cursor(r.debug_sys, &r.rail2, kCursorWindow, 255);
  }
  return rail_autofocus_local::failed(r, "rw_make_rail_rect_mask", e);
}

// Judges the frames on the rails, finding the rails first if no earlier call has. Finding no
// modulation, no large region or no slider of the right size is not an error: it returns 0 with
// contrast and count 0, so a focus search keeps moving.
int rw_contrast(rwRails& r, const fbmat* fb, int32_t threshold, bool refine, double* contrast, int32_t* count) {
  *contrast = 0, *count = 0;
  int e = af_frames_checked(fb);
  DataOwner map;
  if (!e) e = map.alloc(fb->window);
  double c = 0;
  int32_t n = 0;
  if (!e) af_modulation(fb, threshold, nullptr, &map.m, &c, &n);
  if (!e && n == 0) return 0;
  if (!e && r.rail_mask.bits == 0) {
    DataOwner regions;
    windowInfo data{};
    e = regions.alloc(fb->window);
    // A copy is filtered because filter_regions changes its map, and the refinement below needs
    // the unfiltered one.
    if (!e) std::copy_n(map.m.matrix, int64_t(fb->window.width) * fb->window.height, regions.m.matrix);
    if (!e) e = rail_autofocus_local::filter_regions(r, &regions.m);
    if (!e && mt_find_data_window(&regions.m, nullptr, &data)) return 0;
    if (!e) {
      e = rw_make_rail_rect_mask(r, &data);
      // No slider of that size in view: no contrast on the rails yet.
      if (e == ERR_RW_CANT_FIND_RAILS) e = 0;
      if (!e) rail_autofocus_local::show_and_clear(r);
    }
  }
  // The refinement is done once and narrows the rectangles to their modulated pixels. The map is
  // masked before filtering, so a region's size counts its part on the rails alone. Later calls,
  // at other focus or tilt positions too, judge through the same refined mask.
  if (!e && refine && r.rail_mask.bits != 3 && r.rail_mask.bits != 0) {
    e = mt_mask_data(&r.rail_mask, &map.m);
    if (!e) e = rail_autofocus_local::filter_regions(r, &map.m);
    if (!e) e = mt_clear_mask_where_invalid(&map.m, &r.rail_mask);
    if (!e) {
      r.rail_mask.bits = 3;
      rail_autofocus_local::show_and_clear(r);
    }
  }
  if (!e && r.rail_mask.bits != 0) af_modulation(fb, threshold, &r.rail_mask, nullptr, contrast, count);
  return rail_autofocus_local::failed(r, "rw_contrast", e);
}

// Six profiles compete for the strongest fringe in each direction: three from each rail, or six
// from rail1 when rail2 is null. The angle is worked out as in af_calc_tilt_fb, again without a
// direction.
int rw_calc_tilt_fb(const fbmat* fb, const windowInfo* rail1, const windowInfo* rail2, double wavelength,
                    double lateral_res, double* roll_mag, double* pitch_mag) {
  *roll_mag = *pitch_mag = 0;
  if (fb->elem_res < 1) return ERR_BAD_PARAM;
  const int per_rail = rail2 ? 3 : 6;
  int e = 0;
  for (int dir = 0; dir < 2 && !e; ++dir) {
    slice profiles[6];
    for (slice& p : profiles) dm_init_slice(&p);
    e = af_get_fb_slices(fb, rail1, per_rail, dir == 1, profiles);
    if (!e && rail2) e = af_get_fb_slices(fb, rail2, per_rail, dir == 1, profiles + per_rail);
    double f = 0, power = 0;
    if (!e) e = af_strongest_fringe(profiles, 6, 0.2, 35, &f, &power);
    if (!e) (dir == 0 ? *roll_mag : *pitch_mag) = std::atan(f * wavelength * 0.5 / lateral_res) * rail_autofocus_local::kRadToDeg;
    for (slice& p : profiles) dm_free_slice(&p);
  }
  return e;
}

// Runs coarse focus, a finer focus if tilt follows, tilt removal, and a last focus. The signed
// totals of the moves are kept so that a failed search can be undone. The two unnamed parameters
// are ignored. Once the hold is taken there is no early return, so the clean-up at the end is
// reached after errors too.
int rw_phase_auto_focus_and_tilt(sysInfo* si, const windowInfo* window, acParms* parms, fbmat* fb, int phase_res,
                                 double lat_res, double lat_res_z, bool focus, double focus_depth, double focus_max_adj,
                                 double focus_offs, double focus_min_contr, bool tilt, double, double max_adj,
                                 double tilt_min_contr, double roll_offs, double pitch_offs, double roll_tol,
                                 double pitch_tol, int32_t motion_delay, int32_t, int32_t slider_width,
                                 int32_t rail_width, int32_t prox_length, int32_t taper, int32_t debug_level) {
  rwRails r;
  r.debug_level = debug_level;
  r.debug_sys = debug_level > 0 ? si : nullptr;
  r.slider_width = slider_width, r.rail_width = rail_width, r.prox_length = prox_length, r.taper = taper;
  dm_init_mask(&r.rail_mask);
  mcInfo* mc = si ? si->motionCtrlInfo : nullptr;
  if (!mc) return ERR_MC_NOT_AVAIL;
  if (!focus && !tilt) return 0;
  fbmat own;
  dm_init_fbmat(&own);
  fbmat* F = fb ? fb : &own;
  AfHold hold;
  int e = hold.take(si);
  if (!e) e = hold.stop_live();
  if (!e) e = af_acquire(si, parms, window, F);
  if (!e && F->elem_res < 1) e = ERR_BAD_PARAM;
  if (!e) {
    r.rail_mask.window = F->stored;
    e = dm_alloc_mask(&r.rail_mask);
    if (!e) mt_fill_mask(&r.rail_mask, 0), r.rail_mask.bits = 0;
  }
  double z_total = 0, roll_total = 0, pitch_total = 0, contrast = -1;
  int32_t count = 0;
  if (!e && focus)
    e = rail_autofocus_local::rw_coarse_focus(r, si, parms, window, F, focus_depth, focus_max_adj, 2.0, motion_delay, &z_total, &contrast,
                        &count);
  if (!e && focus && tilt)
    e = rail_autofocus_local::rw_adjust_axis(r, si, parms, window, F, focus_depth / 2, focus_max_adj, tilt_min_contr, motion_delay,
                       &z_total, &contrast, &count);
  if (!e && tilt) {
    // The tilt needs the refined mask, so rails that a focus search could do without are required
    // here. The 8 % threshold is stricter than the 5 % of the searches.
    e = rw_contrast(r, F, af_threshold(F, 8), true, &contrast, &count);
    if (!e && r.rail_mask.bits != 3) e = rail_autofocus_local::failed(r, "rw_contrast", ERR_AUTO_TILT_FAILED);
    if (!e && tilt_min_contr > contrast) {
      int32_t s = 1;
      const bool higher = af_higher_res_possible(si, &s);
      double lr = lat_res;
      // Copies are scaled to the fine grab, since later judging uses r's rails and mask at normal
      // resolution. With scale 2 the pixel size lr halves.
      windowInfo rail1 = r.rail1, rail2 = r.rail2;
      if (higher) {
        lr /= s;
        af_scale_window(&rail1, nullptr, s);
        af_scale_window(&rail2, nullptr, s);
        windowInfo both{};
        wn_union(&rail1, &rail2, &both);
        e = af_higher_res_grab_as(afContext{debug_level}, si, &both, F, true);
        if (!e) e = mt_mask_fbmat_binned(&r.rail_mask, s, F, 1);
      } else {
        e = mt_mask_fbmat(&r.rail_mask, F, 1);
      }
      double mag_roll = 0, mag_pitch = 0;
      const double wavelength = si->wavelengths[0].wavelength > 0 ? si->wavelengths[0].wavelength : 632.8e-9;
      if (!e) e = rw_calc_tilt_fb(F, &rail1, &rail2, wavelength, lr, &mag_roll, &mag_pitch);
      if (!e && debug_level > 1) {
        mc_sleep_ms(1000);
        (void)pl_clear_overlay(si);
      }
      if (!e && (mag_roll != 0 || mag_pitch != 0)) {
        const afJudge judge = [&](double* c, int32_t* n) { return rail_autofocus_local::rail_judge(r, F, c, n); };
        e = rail_autofocus_local::failed(r, "rw_adjust_tilt_mag",
                   af_adjust_tilt_mag_by(afContext{}, si, parms, window, F, mag_roll, mag_pitch, tilt_min_contr,
                                         &roll_total, &pitch_total, max_adj, &contrast, &count, motion_delay, judge));
      } else if (!e && higher) {
        // No tilt was found to search, but the buffer still holds the single fine frame, so a full
        // set is taken for the phase map. Contrast goes back to -1 because the old figure belongs
        // to other frames.
        e = af_acquire(si, parms, window, F);
        contrast = -1;
      }
    }
    bool moved = false;
    if (!e)
      e = rail_autofocus_local::rw_remove_tilt(r, si, F, phase_res, lat_res_z, &roll_total, &pitch_total, &moved, max_adj, roll_offs,
                         pitch_offs, roll_tol, pitch_tol, motion_delay);
    // New frames are worth taking if the last focus or the caller's own buffer will use them.
    if (!e && moved && (focus || fb)) {
      e = af_acquire(si, parms, window, F);
      contrast = -1;
    }
  }
  if (!e && focus) {
    e = rail_autofocus_local::rw_adjust_axis(r, si, parms, window, F, focus_depth / 2, focus_max_adj, focus_min_contr, motion_delay,
                       &z_total, &contrast, &count);
    // The offset is added from best focus, and no frames are taken after it.
    if (!e && focus_offs != 0 && !(e = mc_adjust_focus(mc, focus_offs))) {
      af_pause(motion_delay);
      z_total += focus_offs;
    }
  }
  dm_free_mask(&r.rail_mask);
  // On these two failures the stage is driven back by the negated totals; other errors leave it
  // where it stands. The results of the moves back are dropped, so the caller gets the original
  // error.
  if (e == ERR_AUTO_FOCUS_FAILED || e == ERR_AUTO_TILT_FAILED) {
    if (z_total != 0) (void)mc_adjust_focus(mc, -z_total);
    if (roll_total != 0 || pitch_total != 0) (void)mc_adjust_tilt(mc, -roll_total, -pitch_total, 0, 0, true);
  }
  hold.release();
  hold.restore_live();
  dm_free_fbmat(&own);
  return e;
}
