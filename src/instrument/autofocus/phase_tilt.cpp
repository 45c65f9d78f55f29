// The tilt side of the phase autofocus: the plane of the connected phase map corrected in one
// move, and, while the fringes are too dense for a phase map, their frequency along rows and
// columns of one frame (at a finer resolution when the camera offers one) and a search of tilt
// positions about the stage's.
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "core/errors.h"
#include "core/text/struct_dump.h"
#include "instrument/acquisition/ac_parms_dump.h"
#include "core/fit/surface_fit.h"
#include "core/hooks.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_window.h"
#include "core/phase_connect/phase_connect.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/result_records.h"
#include "core/row_access.h"
#include "core/sys_info.h"
#include "core/window.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/autofocus/phase_autofocus.h"
#include "instrument/autofocus/phase_autofocus_common.h"
#include "instrument/frame_grabber.h"
#include "instrument/light_level_control.h"
#include "instrument/motion/motion.h"
#include "instrument/phase_acquisition/phase_acquire.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_gain.h"
#include "instrument/video_overlay.h"

namespace phase_tilt_local {

constexpr double kRadToDeg = 57.2957795131;

afPhaseFn g_phase = nullptr;
afStrongestFringeFn g_strongest_fringe = nullptr;
afGridSlicesFn g_grid_slices = nullptr;

}  // namespace phase_tilt_local

// Until this runs the pointers are null, and the steps that call through them return
// ERR_NOT_IMPLEMENTED. One call replaces all three, so a null argument takes that kernel out
// again.
void af_set_phase_kernels(afPhaseFn phase, afStrongestFringeFn strongest_fringe, afGridSlicesFn grid_slices) {
  phase_tilt_local::g_phase = phase;
  phase_tilt_local::g_strongest_fringe = strongest_fringe;
  phase_tilt_local::g_grid_slices = grid_slices;
}

void af_say(const afContext& cx, const char* fmt, ...) {
  if (cx.debug_level < 1) return;
  char line[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  tb_printf("%s", line);
}

int af_acquire(sysInfo* si, acParms* ac, const windowInfo* window, fbmat* fb) {
  return ac_acquire(si, ac, window, fb, nullptr);
}

void af_say_dump(const afContext& cx, int level, const std::function<void(FILE*)>& dump) {
  if (cx.debug_level < level) return;
  char* text = nullptr;
  size_t size = 0;
  FILE* m = open_memstream(&text, &size);
  if (!m) return;
  dump(m);
  // The stream's text and size are valid once it has been flushed or closed, so the close must
  // come before the loop reads them. The buffer belongs to this function and is freed after the
  // last line.
  std::fclose(m);
  for (char *line = text, *end; line && *line; line = end ? end + 1 : nullptr) {
    end = std::strchr(line, '\n');
    if (end) *end = 0;
    tb_printf("      %s\n", line);
  }
  std::free(text);
}

void af_say_ac_parms(const afContext& cx, const acParms* parms) {
  af_say_dump(cx, 1, [parms](FILE* m) { dm_dump_ac_parms(m, parms); });
}

void af_pause(int32_t ms) {
  if (ms > 0) mc_sleep_ms(ms);
}

int af_remove_tilt(const afContext& cx, sysInfo* si, fbmat* fb, int phase_res, double lat_res_z, int32_t threshold,
                   double* roll, double* pitch, bool* adjusted, double max_adjust, bool last_pass, double roll_offset,
                   double pitch_offset, double roll_tol, double pitch_tol, double roll_backlash, double pitch_backlash,
                   int32_t delay) {
  return af_remove_tilt_by(cx, si, fb, phase_res, lat_res_z, threshold, roll, pitch, adjusted, max_adjust, last_pass,
                           roll_offset, pitch_offset, roll_tol, pitch_tol, roll_backlash, pitch_backlash, delay, nullptr);
}

// Turns the frames in fb into a phase map, connects it, fits a plane and takes that plane out with
// one relative stage move. *roll and *pitch hold the total moved so far, in degrees; max_adjust
// limits that total, not the single step. They change after a successful move and not otherwise,
// so a caller can use them to drive the stage back. An area must carry a restrict function,
// because calling an empty std::function throws.
int af_remove_tilt_by(const afContext& cx, sysInfo* si, fbmat* fb, int phase_res, double lat_res_z, int32_t threshold,
                      double* roll, double* pitch, bool* adjusted, double max_adjust, bool last_pass,
                      double roll_offset, double pitch_offset, double roll_tol, double pitch_tol, double roll_backlash,
                      double pitch_backlash, int32_t delay, const afTiltArea* area) {
  static const char* const op = "af_remove_tilt";
  if (adjusted) *adjusted = false;
  mcInfo* mc = si ? si->motionCtrlInfo : nullptr;
  if (!mc) return ERR_MC_NOT_AVAIL;
  af_say(cx, "BEGIN %s\n", op);
  DataOwner phase, connected;
  int e = phase_tilt_local::g_phase ? 0 : ERR_NOT_IMPLEMENTED;
  if (!e) e = phase.alloc(fb->stored);
  if (!e) e = connected.alloc(fb->stored);
  if (!e) e = phase_tilt_local::g_phase(fb, &phase.m, nullptr, threshold, phase_res);
  // An interlaced camera's two fields are a step of the ramp apart.
  if (!e && si->acqSubsample == 1 && si->interlaced && si->rampIndex >= 0 && si->rampIndex < si->rampCount)
    e = rr_remove_interlace(&phase.m, &si->rampTable[si->rampIndex].hdr, phase_res);
  if (!e) {
    connectParms cp{};
    cp.algorithm = 0, cp.type = 0, cp.phase_res = uint8_t(phase_res);
    cp.min_area_pixels = area ? area->min_area : 7, cp.max_area_pixels = 2147483647;
    cp.pre_filter = 0, cp.discon_action = 1, cp.discon_filter = 60.0f, cp.noise_thresh = 0;
    cp.order_by_size = 1, cp.ref_mask = nullptr;
    af_say_dump(cx, 2, [&cp](FILE* m) { dm_dump_connect_parms(m, &cp); });
    e = cn_fconn(&phase.m, &connected.m, &cp, nullptr, nullptr);
  }
  // Only the area asked for is levelled.
  if (!e && area) e = area->restrict(&connected.m);
  tiltInfo t{};
  if (!e) {
    windowInfo data{};
    // A nonzero result means the map has no valid pixel to fit. In the else branch the comma
    // operator logs the window first, and the condition is then the result of u_surf_tilt alone.
    // Both failures become ERR_AUTO_TILT_FAILED, the code on which the slider's autofocus undoes
    // its moves.
    if (mt_find_data_window(&connected.m, nullptr, &data)) {
      af_say(cx, "      no valid height data\n");
      e = ERR_AUTO_TILT_FAILED;
    } else if (af_say_dump(cx, 2, [&data](FILE* m) { dm_dump_window(m, &data); }),
               u_surf_tilt(&connected.m, lat_res_z, &t)) {
      af_say(cx, "      u_surf_tilt failed\n");
      e = ERR_AUTO_TILT_FAILED;
    }
  }
  if (!e) {
    const double roll_err = t.x_tilt * phase_tilt_local::kRadToDeg, pitch_err = t.y_tilt * phase_tilt_local::kRadToDeg;
    af_say(cx, "      rollErr   = %7.4f\n", roll_err);
    af_say(cx, "      pitchErr  = %7.4f\n", pitch_err);
    // The offsets count in the last pass, or in every comparison when the area says so.
    const bool with_offsets = last_pass || (area && area->offsets_always);
    const double d_roll = with_offsets ? roll_err - roll_offset : roll_err;
    const double d_pitch = with_offsets ? pitch_err - pitch_offset : pitch_err;
    // Without offsets_always the tolerance test looks at the raw error, so nonzero offsets must
    // force the move in the last pass. With roll error 0.01, tolerance 0.02 and offset 0.1, the
    // raw error passes, yet the stage moves by 0.01 - 0.1 = -0.09. With offsets_always the test
    // uses -0.09 itself and fails, while an error of 0.11 leaves 0.01 and needs no move.
    const bool offsets = last_pass && (roll_offset != 0 || pitch_offset != 0) && !(area && area->offsets_always);
    const double r_cmp = area && area->offsets_always ? d_roll : roll_err;
    const double p_cmp = area && area->offsets_always ? d_pitch : pitch_err;
    if (std::fabs(r_cmp) <= roll_tol && std::fabs(p_cmp) <= pitch_tol && !offsets) {
      af_say(cx, "      tilt ok\n");
    } else {
      // Both new totals are checked before the stage is touched, so a range failure leaves it
      // where it was. With *roll at 1.5, a step of 0.6 and max_adjust 2, the total 2.1 fails
      // although the step is small.
      const double new_roll = *roll + d_roll, new_pitch = *pitch + d_pitch;
      if (std::fabs(new_roll) > max_adjust) {
        af_say(cx, "      newRoll = %7.4f out of range\n", new_roll);
        e = ERR_AUTO_TILT_FAILED;
      } else if (std::fabs(new_pitch) > max_adjust) {
        af_say(cx, "      newPitch = %7.4f out of range\n", new_pitch);
        e = ERR_AUTO_TILT_FAILED;
      } else if (!(e = mc_adjust_tilt(mc, d_roll, d_pitch, roll_backlash, pitch_backlash, true))) {
        af_pause(delay);
        *roll = new_roll, *pitch = new_pitch;
        if (adjusted) *adjusted = true;
        af_say(cx, "      tilt adjusted\n");
      }
    }
  }
  if (e) af_say(cx, "%s\n", tb_err_name(e));
  af_say(cx, "END   %s\n", op);
  return e;
}

int af_adjust_tilt_mag(const afContext& cx, sysInfo* si, acParms* ac, const windowInfo* window, fbmat* fb,
                       double roll_mag, double pitch_mag, double min_contrast, double* roll, double* pitch,
                       double max_adjust, double* contrast, int32_t* count, int32_t delay) {
  // Two zero magnitudes would make candidates equal to the start. A missing controller is let
  // through here, so that af_adjust_tilt_mag_by reports it as ERR_MC_NOT_AVAIL.
  if (si && si->motionCtrlInfo && roll_mag == 0 && pitch_mag == 0) return ERR_PARAM_OUT_OF_RANGE;
  const afJudge judge = [&](double* c, int32_t* n) { return af_contrast(cx, fb, af_threshold(fb, 5), c, n); };
  return af_adjust_tilt_mag_by(cx, si, ac, window, fb, roll_mag, pitch_mag, min_contrast, roll, pitch, max_adjust,
                               contrast, count, delay, judge);
}

// The fringe frequency gives the size of a tilt but not its direction, so this tries the sign
// combinations around the starting position and stops at the first that is good enough. If none
// is, it settles on the one with the highest contrast and still returns 0; the caller has to look
// at *contrast and *count to tell.
int af_adjust_tilt_mag_by(const afContext& cx, sysInfo* si, acParms* ac, const windowInfo* window, fbmat* fb,
                          double roll_mag, double pitch_mag, double min_contrast, double* roll, double* pitch,
                          double max_adjust, double* contrast, int32_t* count, int32_t delay, const afJudge& judge) {
  static const char* const op = "af_adjust_tilt_mag";
  mcInfo* mc = si ? si->motionCtrlInfo : nullptr;
  if (!mc) return ERR_MC_NOT_AVAIL;
  af_say(cx, "BEGIN %s\n", op);
  struct Candidate {
    double roll, pitch, contrast;
    int32_t count;
  };
  // The start is copied because go() overwrites *roll and *pitch. With both magnitudes set,
  // neighbours in the list differ in one axis: from 0, 0 with 0.2 and 0.1 the order is (0.2, 0.1),
  // (0.2, -0.1), (-0.2, -0.1), (-0.2, 0.1).
  const double r = *roll, p = *pitch, a = roll_mag, b = pitch_mag;
  std::vector<Candidate> cand;
  if (a == 0) cand = {{r, p + b, 0, 0}, {r, p - b, 0, 0}};
  else if (b == 0) cand = {{r + a, p, 0, 0}, {r - a, p, 0, 0}};
  else cand = {{r + a, p + b, 0, 0}, {r + a, p - b, 0, 0}, {r - a, p - b, 0, 0}, {r - a, p + b, 0, 0}};
  const int n = int(cand.size());
  af_say(cx, "      nPos = %d\n", n);
  int e = 0, peak = -1;
  bool done = false;
  double best = 0;
  // Moves the stage to candidate k (absolute in the autofocus's bookkeeping).
  auto go = [&](int k) -> int {
    // The controller takes relative moves, so the step is the candidate less the present total:
    // from (0.2, 0.1) to (0.2, -0.1) it is 0 and -0.2. The totals follow a successful move even if
    // the acquisition then fails.
    int err = mc_adjust_tilt(mc, cand[size_t(k)].roll - *roll, cand[size_t(k)].pitch - *pitch, 0, 0, true);
    if (err) return err;
    af_pause(delay);
    *roll = cand[size_t(k)].roll, *pitch = cand[size_t(k)].pitch;
    af_say(cx, "      acquire\n");
    return af_acquire(si, ac, window, fb);
  };
  for (int k = 0; k < n && !e && !done; ++k) {
    Candidate& c = cand[size_t(k)];
    // An out-of-range candidate ends the search with an error instead of being skipped. The stage
    // stays at the previous candidate, and *roll and *pitch say so.
    if (std::fabs(c.roll) > max_adjust) {
      af_say(cx, "      newRoll[%d] = %7.4f out of range\n", k, c.roll);
      e = ERR_AUTO_TILT_FAILED;
      break;
    }
    if (std::fabs(c.pitch) > max_adjust) {
      af_say(cx, "      newPitch[%d] = %7.4f out of range\n", k, c.pitch);
      e = ERR_AUTO_TILT_FAILED;
      break;
    }
    af_say(cx, "      newRoll[%d] = %7.4f  newPitch[%d] = %7.4f\n", k, c.roll, k, c.pitch);
    if ((e = go(k)) || (e = judge(contrast, count))) break;
    af_say(cx, "      contr = %3.0f  nMod = %d (min %d)\n", *contrast, int(*count), int(ac->min_mod_count));
    if (*contrast >= min_contrast && *count >= ac->min_mod_count) {
      done = true;
      break;
    }
    c.contrast = *contrast, c.count = *count;
    // On equal contrast the later candidate wins, which can spare the move back. The pixel count
    // takes no part in the choice.
    if (peak < 0 || c.contrast >= best) best = c.contrast, peak = k;
  }
  // After a full search the stage stands at the last candidate, so no move is needed if that is
  // the peak. Going back also acquires again, so the buffer holds frames of the final position;
  // the contrast and count reported are those stored on the first visit.
  if (!e && !done && peak >= 0 && peak != n - 1) {
    af_say(cx, "      returning to peak position (iPeak = %d)\n", peak);
    e = go(peak);
    if (!e) *contrast = cand[size_t(peak)].contrast, *count = cand[size_t(peak)].count;
  }
  if (e) af_say(cx, "%s\n", tb_err_name(e));
  af_say(cx, "END   %s\n", op);
  return e;
}

int af_get_fb_slices(const fbmat* fb, const windowInfo* window, int count, bool vertical, slice* slices) {
  return phase_tilt_local::g_grid_slices ? phase_tilt_local::g_grid_slices(fb, window, count, vertical ? 1 : 0, slices)
                                         : ERR_NOT_IMPLEMENTED;
}

int af_calc_tilt_slices(const afContext& cx, const slice* slices, int count, double* fringes_per_pixel) {
  af_say(cx, "BEGIN %s\n", "af_calc_tilt_slices");
  double best = 0;
  // 0.05 cycles over the span, as a share of the points: the profiles of one call are equally long.
  const int points = count > 0 && slices[0].count > 0 ? slices[0].count : 1;
  // Dividing by the number of points keeps the lower limit at 0.05 cycles whatever the profile
  // length: 512 points give a fraction of about 0.0000977, and 512 times that is 0.05 again.
  const int e = af_strongest_fringe(slices, count, 0.05 / points, 100, fringes_per_pixel, &best);
  af_say(cx, "      tilt = %g  peak power = %g\n", *fringes_per_pixel, best);
  af_say(cx, "END   %s\n", "af_calc_tilt_slices");
  return e;
}

int af_strongest_fringe(const slice* slices, int count, double fraction, double ratio, double* fringes_per_pixel,
                        double* peak_power) {
  *fringes_per_pixel = *peak_power = 0;
  if (!phase_tilt_local::g_strongest_fringe) return ERR_NOT_IMPLEMENTED;
  int index = -1;
  return phase_tilt_local::g_strongest_fringe(slices, count, fraction, ratio, fringes_per_pixel, &index, peak_power);
}

// Horizontal profiles give the roll and vertical ones the pitch, as sizes without a direction. One
// fringe stands for half a wavelength of height, so the slope is f * wavelength / 2 over
// lateral_res, both in the same unit. With f = 0.1 cycles per pixel, 632.8e-9 and 1e-6 the slope
// is 0.03164, about 1.81 degrees.
int af_calc_tilt_fb(const afContext& cx, const fbmat* fb, double wavelength, double lateral_res, double* roll_mag,
                    double* pitch_mag) {
  static const char* const op = "af_calc_tilt_fb";
  af_say(cx, "BEGIN %s\n", op);
  *roll_mag = *pitch_mag = 0;
  int e = 0;
  for (int dir = 0; dir < 2 && !e; ++dir) {
    af_say(cx, dir == 0 ? "      horizontal slices\n" : "      vertical slices\n");
    slice profiles[6];
    // Initialised before the fetch, so that the six records can be freed below even if the fetch
    // failed part of the way.
    for (slice& p : profiles) dm_init_slice(&p);
    e = af_get_fb_slices(fb, &fb->window, 6, dir == 1, profiles);
    double f = 0;
    if (!e) e = af_calc_tilt_slices(cx, profiles, 6, &f);
    for (slice& p : profiles) dm_free_slice(&p);
    if (!e) (dir == 0 ? *roll_mag : *pitch_mag) = std::atan(f * wavelength * 0.5 / lateral_res) * phase_tilt_local::kRadToDeg;
  }
  af_say(cx, "END   %s\n", op);
  return e;
}

// *scale is how many times finer the better grab is, and 1 when there is none. Camera mode 1 is
// taken as twice as fine as mode 0, and dropping the subsampling gains its own factor: slot 0 with
// subsampling 2 gives 4, slot 1 with subsampling 2 gives 2, slot 1 without subsampling gives
// false.
bool af_higher_res_possible(const sysInfo* si, int32_t* scale) {
  if (scale) *scale = 1;
  const int max_mode = si->primaryModeCount - 1;
  if (si->cameraType == 6 && si->acqModeSlot > 1) return false;
  const int sub = si->acqSubsample < 1 ? 1 : si->acqSubsample;
  if (si->acqModeSlot == 0 && max_mode > 0) {
    if (scale) *scale = 2 * sub;
    return true;
  }
  if (sub > 1) {
    if (scale) *scale = sub;
    return true;
  }
  return false;
}

int af_higher_res_grab(const afContext& cx, sysInfo* si, const windowInfo* window, fbmat* fb) {
  return af_higher_res_grab_as(cx, si, window, fb, false);
}

// Takes one frame at the finer resolution and then puts the mode, sampling and light back. The
// window is used as given, so the caller scales it first. fb is left holding that single fine
// frame, so a full set must be acquired before modulation or phase is taken from it.
int af_higher_res_grab_as(const afContext& cx, sysInfo* si, const windowInfo* window, fbmat* fb, bool to_mode_1) {
  static const char* const op = "af_higher_res_grab";
  if (!af_higher_res_possible(si, nullptr)) return ERR_INVALID_PARAM;
  af_say(cx, "BEGIN %s\n", op);
  int level = 0;
  int e = ac_llc_get_level(si, &level);
  if (cx.debug_level >= 2) (void)pl_clear_overlay(si);
  const int8_t slot = si->acqModeSlot, sample = si->acqSubsample;
  const bool switch_mode =
      to_mode_1 ? si->acqModeSlot != 1 && si->primaryModeCount > 1 : si->acqModeSlot == 0 && si->primaryModeCount > 1;
  // At debug level 2 and above, and always for the rails' grab, live video is stopped in place of
  // the reset, which leaves the device in the acquisition mode all the same; the reset refuses
  // while live video runs.
  const auto set_up = [&] { return to_mode_1 || cx.debug_level >= 2 ? pl_set_live(si, 0) : pl_reset_mode(si); };
  // The record is read again from the device only after a set-up that worked: a refused one
  // leaves the device in another mode (live video's) than the record describes.
  const auto set_up_and_read = [&](bool switching) {
    int r = switching ? set_up() : pl_mode_setup(si, 0);
    if (!r) r = pl_update_sysinfo(si, 0);
    return r;
  };
  // These record what has to be undone. The sampling changes first, so touched is set before the
  // steps that can fail; the mode slot changes after the light was raised without error, and a
  // failure there leaves switched false.
  bool light_raised = false, switched = false, touched = false;
  if (!e) {
    touched = true;
    si->acqSubsample = 1;
    if (switch_mode) {
      e = ac_llc_set_level(si, level + 500);
      light_raised = !e;
      if (!e) si->acqModeSlot = 1, switched = true;
    }
    // The device takes its sampling when the mode is set up.
    if (!e) e = set_up_and_read(switched);
  }
  if (!e) {
    // A fringe frequency can be read from one frame, so a separate one-bucket record is used and
    // the caller's acquisition settings stay as they are.
    acParms one{};
    one.n_buckets = 1;
    e = af_acquire(si, &one, window, fb);
  }
  // Runs after a failed set-up or acquisition too. The record gets its old values first because
  // the set-up that follows applies them to the device. Errors of the restoring are dropped, so
  // the caller sees the first failure of the grab itself.
  if (touched) {
    si->acqSubsample = sample;
    si->acqModeSlot = slot;
    (void)set_up_and_read(switched);
  }
  if (light_raised) (void)ac_llc_set_level(si, level);
  af_say(cx, "END   %s\n", op);
  return e;
}
