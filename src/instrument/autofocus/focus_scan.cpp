// The constant-speed focus scans: Z runs from z0 + half range down to z0 - half range while the
// camera streams, each frame is judged by a contrast kernel, and the stage goes to the best
// frame's position; the per-pixel best frames make a coarse height map whose plane gives the tilt.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/frame_queue.h"
#include "core/fit/surface_remove.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/sys_info.h"
#include "core/window.h"
#include "instrument/autofocus/autofocus.h"
#include "instrument/autofocus/autofocus_common.h"
#include "instrument/autofocus/contrast_kernels.h"
#include "instrument/board_link.h"
#include "instrument/frame_grabber.h"
#include "instrument/light_level_control.h"
#include "instrument/motion/motion.h"

namespace {

constexpr double kRadToDeg = 57.2957795131;
// At this step a half range of 2000 uin gives int(4000 / 100) = 40 frames, with frame i taken
// about i * 100 uin below the top of the scan.
constexpr double kImageStep = 100;  // uin per frame

// The per-pixel best frame and its contrast, over the window, with their row tables.
struct PixelMaps {
  int w = 0, h = 0;
  std::vector<int32_t> frame;
  std::vector<uint16_t> contrast;
  std::vector<int32_t*> frame_rows;
  std::vector<uint16_t*> contrast_rows;
  int alloc(int width, int height) {
    try {
      w = width, h = height;
      frame.assign(size_t(w) * size_t(h), 0);
      contrast.assign(frame.size(), 0);
      frame_rows.resize(size_t(h));
      contrast_rows.resize(size_t(h));
    } catch (...) {
      return ERR_NO_MEM;
    }
    // The row tables point straight into the two vectors, so neither vector may be resized
    // afterwards without rebuilding them. clear() overwrites in place and leaves the tables valid
    // for a second attempt.
    for (int r = 0; r < h; ++r)
      frame_rows[size_t(r)] = &frame[size_t(r) * w], contrast_rows[size_t(r)] = &contrast[size_t(r) * w];
    return 0;
  }
  void clear() {
    std::fill(frame.begin(), frame.end(), 0);
    std::fill(contrast.begin(), contrast.end(), 0);
  }
  // The coarse height map: minus the best frame where a contrast was seen, else no data. The
  // number of valid points is answered.
  int height_map(datamat* m, const windowInfo& window) const {
    // The map starts at 0, 0 because both pixel tables are indexed from the window's corner and
    // not from the camera's.
    const windowInfo origin{0, 0, window.width, window.height};
    if (dm_resize_data(m, &origin, 0)) return -1;
    int valid = 0;
    for (size_t i = 0; i < frame.size(); ++i) {
      // The contrast decides validity, since a frame index of 0 can mean either the first frame or
      // a cleared entry.
      if (contrast[i] > 0) m->matrix[i] = -frame[i], ++valid;
      else m->matrix[i] = kNoData;
    }
    return valid;
  }
};

// One frame of the window in the acquisition mode's pixels, its row table, and the mask of the
// pixels bright enough (40 counts and more in the first frame) to be judged.
struct ScanFrame {
  fbmat fb;
  windowInfo window{};
  std::vector<void*> rows;
  std::vector<uint8_t> mask;
  std::vector<const uint8_t*> mask_rows;
  ScanFrame() { dm_init_fbmat(&fb); }
  ~ScanFrame() { dm_free_fbmat(&fb); }
  ScanFrame(const ScanFrame&) = delete;
  ScanFrame& operator=(const ScanFrame&) = delete;
  // maps, when given, are sized to the window too.
  int alloc(const sysInfo* si, int slot, const windowInfo& w, PixelMaps* maps) {
    window = w;
    // Element size and bit depth come from the slot's mode parameters; an entry of zero or less
    // falls back to one byte and 8 bits.
    fb.elem_size = si->modeParams[6 + slot] > 0 ? si->modeParams[6 + slot] : 1;
    fb.elem_res = si->modeParams[12 + slot] > 0 ? si->modeParams[12 + slot] : 8;
    if (dm_resize_fbmat(&fb, &window, 1, 0) || (maps && maps->alloc(window.width, window.height))) return ERR_NO_MEM;
    try {
      rows.resize(size_t(window.height));
      mask.resize(size_t(window.width) * window.height);
      mask_rows.resize(size_t(window.height));
    } catch (...) {
      return ERR_NO_MEM;
    }
    // The table is taken after the buffer has its size and is not rebuilt later, so every frame
    // copied into fb must land in this same storage.
    mt_get_fb_rows(&fb, &window, 0, rows.data());
    return 0;
  }
  const void* const* rows_in() const { return const_cast<const void* const*>(rows.data()); }
  int pixel(int r, int c) const {
    return fb.elem_size == 1 ? static_cast<const uint8_t*>(rows[size_t(r)])[c]
                             : static_cast<const uint16_t*>(rows[size_t(r)])[c];
  }
  // Needs a frame already copied into fb. It also fills mask_rows, which alloc() merely sizes, so
  // it has to run before the image-contrast kernel is given that table.
  void build_mask() {
    for (int r = 0; r < window.height; ++r) {
      uint8_t* m = &mask[size_t(r) * window.width];
      mask_rows[size_t(r)] = m;
      for (int c = 0; c < window.width; ++c) m[c] = pixel(r, c) >= 40 ? 1 : 0;
    }
  }
};

// The tilt of the coarse height map (a step of one frame = frame_um micrometres of height),
// corrected once when outside the tolerances.
int correct_tilt(const char* op, mcInfo* mc, const datamat* heights, double lateral_res, double step_uin,
                 double max_tilt, double roll_target, double pitch_target, double roll_tol, double pitch_tol) {
  tiltInfo t{};
  if (u_surf_tilt(heights, lateral_res / (2.54e-8 * step_uin), &t)) {
    tb_printf("%s: u_surf_tilt failed\n", op);
    return ERR_AUTO_TILT_FAILED;
  }
  const double roll_err = t.x_tilt * kRadToDeg - roll_target, pitch_err = t.y_tilt * kRadToDeg - pitch_target;
  if (std::fabs(roll_err) <= roll_tol && std::fabs(pitch_err) <= pitch_tol) return 0;
  // One axis beyond max_tilt is enough to refuse the whole correction, so the stage is not tilted
  // at all in that case.
  if (std::fabs(roll_err) > max_tilt || std::fabs(pitch_err) > max_tilt) return ERR_AUTO_TILT_FAILED;
  return mc_adjust_tilt(mc, roll_err, pitch_err, 0, 0, true);
}

// Polls the user every two seconds of camera time: 1 to end the scan here (a mouse press),
// ERR_TIDEBASE_ABORTED for an abort, else 0.
int poll_user(int frame, int skip, double rate) {
  const int every = int(2 * rate);
  if (every > 0 && (frame * (skip + 1)) % every != 0) return 0;
  // The first hook tells whether there is anything to react to, and the second whether it is an
  // abort. Without the second hook a press counts as a normal end of the scan.
  if (!tb_check_abort_now || !tb_check_abort_now()) return 0;
  if (tb_check_abort && tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
  return 1;
}

}  // namespace

// A positive s multiplies the window and divides the pixel size, a negative one does the reverse,
// and 0 changes nothing. With s = -2 a width of 101 becomes 50 and lateral_res doubles.
// lateral_res may be null.
void af_scale_window(windowInfo* w, double* lateral_res, int32_t s) {
  if (s > 0) {
    w->x = int16_t(w->x * s), w->y = int16_t(w->y * s), w->width = int16_t(w->width * s);
    w->height = int16_t(w->height * s);
    if (lateral_res) *lateral_res /= s;
  } else if (s < 0) {
    w->x = int16_t(w->x / -s), w->y = int16_t(w->y / -s), w->width = int16_t(w->width / -s);
    w->height = int16_t(w->height / -s);
    if (lateral_res) *lateral_res *= -s;
  }
}

// Aligns the caller's window in place before testing it against the subsampled camera area, e.g.
// 640 columns at sub 2 give 320. It therefore belongs after af_scale_window and before any buffer
// is sized from the window.
int af_check_window(windowInfo* w, int width, int height, int sub) {
  wn_align4_x(w);
  wn_align4_y(w);
  sub = sub < 1 ? 1 : sub;
  const windowInfo full{0, 0, int16_t(width / sub), int16_t(height / sub)};
  return wn_inside(w, &full) ? 0 : ERR_IMPROPER_WINDOW;
}

// ---- the scan's hold on the stage, camera and light ----

int AfHold::take(sysInfo* s) {
  si = s;
  mc = si ? si->motionCtrlInfo : nullptr;
  if (!mc) return ERR_MC_NOT_AVAIL;
  if (int e = mc_push_joystick(mc, 0)) return e;
  joystick = true;
  if (int e = mc_push_pos_report(mc, false)) return e;
  reports = true;
  live = si->acqRunning != 0;
  return 0;
}

int AfHold::stop_live() {
  if (!si->acqRunning) return 0;
  return fg_set_live(si, 0);
}

// The light settings are saved on the first call alone; a second call must not replace the user's
// level with one set by the scan.
int AfHold::set_light(int level) {
  if (!light_saved) {
    sysCamera* c = inst_current_camera(si);
    saved_camera_level = c->light_level, saved_llc_mode = c->llc_mode, saved_level_before = c->saved_level;
    light_saved = true;
  }
  return ac_llc_set_level(si, level);
}

void AfHold::restore_light() {
  if (!light_saved) return;
  (void)ac_llc_set_level(si, saved_camera_level);
  // Mode and saved level are written after the level call, so they end at their stored values
  // whatever that call did to them.
  sysCamera* c = inst_current_camera(si);
  c->llc_mode = saved_llc_mode, c->saved_level = saved_level_before;
  light_saved = false;
}

int AfHold::set_camera(int slot, int skip, int sample, int32_t* scale) {
  acqWindowSettings req{slot, skip, sample, {}};
  uint8_t changed = 0;
  *scale = 0;
  const int e = pl_set_acq_window(si, &previous, &req, scale, &changed);
  // Noted even when the call failed, so that a change which took effect before the error is still
  // undone by restore_camera().
  if (changed) camera_changed = true;
  return e;
}

void AfHold::restore_camera() {
  if (!camera_changed) return;
  camera_changed = false;
  (void)pl_set_acq_window(si, nullptr, &previous, nullptr, nullptr);
  (void)pl_update_sysinfo(si, 0);
}

// Acts only if live video ran when take() was called and is not running now. The scans call it
// after restore_camera(), so the stream resumes with the earlier camera settings.
void AfHold::restore_live() {
  if (live && !si->acqRunning) (void)fg_set_live(si, 1);
}

void AfHold::release() {
  if (!mc) return;
  if (reports) (void)mc_pop_pos_report(mc);
  if (joystick) (void)mc_pop_joystick(mc);
  reports = joystick = false;
}

// Answers the scan's centre in uin (positions are read in inches, hence 1e6). An unhomed axis is
// sent home and counts as 0, unless the controller feature tested here forbids scanning without an
// earlier homing.
int AfHold::z_start(const char* op, double* z0) {
  const int z = mc->z_axis;
  if (z == MC_AXIS_NOT_FOUND) {
    tb_printf("%s: no z axis\n", op);
    return ERR_MC_INVALID_CONFIG;
  }
  mcAxis& a = mc->axis[z];
  if (mc_has_feature(2, mc, uint32_t(si->sysSerial)) && !a.homed) return ERR_MC_Z_NO_HOME;
  if (a.homed) {
    float p = 0;
    if (int e = mc_get_pos(mc, z, &p)) return e;
    *z0 = double(p) * 1e6;
  } else {
    if (int e = mc_driver_table.find_home(mc, z)) return e;
    *z0 = 0;
  }
  if (a.mode != 1)
    if (int e = mc_driver_table.set_mode(mc, z, 1)) return e;
  return 0;
}

// Takes an absolute position in uin. With wait false it returns while the axis is still
// travelling, which is how the scans stream frames during the motion.
int AfHold::z_move(double uin, bool wait) {
  const int z = mc->z_axis;
  if (int e = mc_point(mc, z, float(uin * 1e-6))) return e;
  if (!wait) return 0;
  // One poll interval passes before the first check for a stop; a check made at once could come
  // before the axis has started.
  mc_sleep_ms(mc->poll_ms);
  return mc_wait_for_stop(mc, z);
}

int AfHold::z_speed(double uin_per_s) {
  const int z = mc->z_axis;
  saved_rate = mc->axis[z].prog_rate;
  // Set before the velocity is changed, so restore_speed() also works after a failed change.
  rate_saved = true;
  float actual = 0;
  if (int e = mc_set_lin_velocity(mc, z, float(uin_per_s * 1e-6), &actual)) return e;
  // The controller's own rate value is kept so that z_restart_from() can set the scan speed again
  // without converting it anew.
  scan_rate = mc->axis[z].prog_rate;
  return 0;
}

void AfHold::restore_speed() {
  if (!rate_saved) return;
  (void)mc_driver_table.set_velocity(mc, mc->z_axis, saved_rate);
  rate_saved = false;
}

void AfHold::z_stop() {
  if (mc && mc->z_axis != MC_AXIS_NOT_FOUND) (void)mc_driver_table.stop(mc, mc->z_axis);
}

// Brings a broken scan back to its start: grabbing and motion stop, the stage returns to the given
// height at its normal speed, and the scan speed is set again. The caller must then issue the
// downward move and the grab itself.
int AfHold::z_restart_from(double uin) {
  pl_stop(si);
  z_stop();
  restore_speed();
  int e = z_move(uin, true);
  if (!e) e = mc_driver_table.set_velocity(mc, mc->z_axis, scan_rate);
  // restore_speed() above cleared this flag while saved_rate still holds the normal speed; without
  // setting it again the stage would keep the scan speed afterwards.
  rate_saved = true;
  return e;
}

// ---- the image-contrast scans ----

int af_image_contr_scan_focus_and_tilt(sysInfo* si, const windowInfo* window_in, double lateral_res,
                                       double* focus_change, bool focus, double half_range, double focus_offset,
                                       bool tilt, double max_tilt, double roll_target, double pitch_target,
                                       double roll_tol, double pitch_tol) {
  static const char* const op = "af_image_contr_scan_focus_and_tilt";
  if (!focus && !tilt) return 0;
  if (!si || !si->motionCtrlInfo) return ERR_MC_NOT_AVAIL;
  if (si->motionCtrlInfo->z_axis == MC_AXIS_NOT_FOUND) {
    tb_printf("%s: no z axis\n", op);
    return ERR_MC_INVALID_CONFIG;
  }
  if (!window_in) return ERR_INVALID_PARAM;
  AfHold hold;
  datamat heights;
  // From here on errors travel in e instead of returning, so that the cleanup at the end is
  // reached on every path.
  dm_init_data(&heights);
  PixelMaps maps;
  double z0 = 0;
  bool grabbing = false, z_moving = false;
  int e = hold.take(si);
  mcInfo* mc = hold.mc;
  const int z = mc ? mc->z_axis : 0;
  windowInfo window = *window_in;
  int level = 0;
  if (!e) e = hold.z_start(op, &z0);
  if (!e) e = hold.stop_live();
  if (!e) e = ac_llc_get_level(si, &level);
  if (!e) e = hold.set_light(si->acqModeSlot == 1 ? level - 50 : level + 50);
  int32_t scale = 0;
  if (!e) e = hold.set_camera(1, 1, 1, &scale);
  // The size, subsampling, slot, skip and rate read below depend on the new camera setting, so
  // they are refreshed first.
  if (!e) e = pl_update_sysinfo(si, 0);
  if (!e) {
    af_scale_window(&window, &lateral_res, scale);
    e = af_check_window(&window, si->acqWidth, si->acqHeight, si->acqSubsample);
  }
  const int slot = si->acqModeSlot;
  const int n = int(2 * half_range / kImageStep);
  ScanFrame frame;
  fbmat& fb = frame.fb;
  if (!e) e = frame.alloc(si, slot, window, &maps);
  if (!e) {
        (void)fg_set_trig(si, 2);
    // The mask frame is taken before the move to the top, so brightness is judged at the starting
    // height.
    e = pl_grab_frames(si, 1, 0);
    if (!e) e = pl_copy_frame(si, &fb, 0, 5);
    pl_stop(si);
  }
  if (!e) {
    frame.build_mask();
    e = hold.z_move(z0 + half_range, true);
  }
  const int skip = si->grab_skip;
  const double rate = si->camera_rate;
  // The speed ties Z to the frame number: at rate 30 and skip 1, 15 frames a second arrive and the
  // stage must run at 1500 uin/s. It is set after the approach to the top, which runs at normal
  // speed.
  if (!e) e = hold.z_speed(rate / (skip + 1) * kImageStep);
  int best = -1;
  int64_t best_total = 0;
  // A lost frame or a grab not at speed breaks the link between frame number and height, so the
  // whole scan is repeated once. Other errors, or the same one on the second attempt, end it.
  for (int attempt = 1; !e && attempt <= 2; ++attempt) {
    maps.clear();
    e = hold.z_move(z0 - half_range, false);
    z_moving = !e;
    if (!e) {
      (void)fg_set_trig(si, 2);
      e = pl_grab_frames(si, n, 0);
      grabbing = !e;
    }
    bool restart = false;
    for (int i = 0; !e && i < n; ++i) {
      e = pl_copy_frame(si, &fb, i, i == 0 ? 5 : 0);
      if (e == ERR_LOST_FRAME || e == ERR_CAN_DD_NOT_AT_SPEED) {
        if (attempt == 2) break;
        // z_restart_from() stops the grab itself.
        grabbing = false;
        e = hold.z_restart_from(z0 + half_range);
        restart = true;
        break;
      }
      if (e) break;
      int64_t total = 0;
      af_image_contrast_frame(frame.rows_in(), window.height, window.width, i,
                              frame.mask_rows.data(), maps.frame_rows.data(), maps.contrast_rows.data(), &total,
                              fb.elem_size);
      if (total > best_total) best_total = total, best = i;
      const int p = poll_user(i, skip, rate);
      if (p < 0 || p == ERR_TIDEBASE_ABORTED) {
        e = p;
        break;
      }
      // The user's stop is not an error: e stays 0 and the frames seen so far decide the result.
      if (p == 1) {
        hold.z_stop();
        break;
      }
    }
    if (restart && !e) continue;
    if (grabbing) pl_stop(si), grabbing = false;
    // Light, camera and live video go back before the final moves. The same calls at the end of
    // the function do nothing once these have run, and serve the paths that failed before the
    // loop.
    hold.restore_light();
    hold.restore_camera();
    hold.restore_live();
    if (!e) e = mc_wait_for_stop(mc, z), z_moving = false;
    break;
  }
  if (!e) {
    if (maps.height_map(&heights, window) < 0) e = ERR_NO_MEM;
  }
  if (!e) {
    // With z0 = 0, half range 2000 and best frame 12 the target is 2000 - 1200 = 800 uin, plus the
    // offset. A scan for tilt alone returns to z0.
    const double target = focus ? z0 + half_range - best * kImageStep + focus_offset : z0;
    hold.restore_speed();
    e = hold.z_move(target, true);
  }
  if (!e && tilt)
    e = correct_tilt(op, mc, &heights, lateral_res, kImageStep, max_tilt, roll_target, pitch_target, roll_tol,
                     pitch_tol);
  if (grabbing) pl_stop(si);
  if (z_moving && e) hold.z_stop();
  hold.restore_speed();
  hold.restore_light();
  hold.release();
  if (!e && focus_change) {
    float p = 0;
    // The change is added to the caller's value and uses the position read back after any tilt
    // correction, not the target. If the reading fails the value stays as it was.
    if (!mc_get_pos(mc, z, &p)) *focus_change += double(p) * 1e6 - z0;
  }
  hold.restore_camera();
  hold.restore_live();
  dm_free_data(&heights);
  return e;
}

// The zero lateral_res and tilt limits are not used for a correction, because tilt is false.
int af_image_contr_scan_focus(sysInfo* si, const windowInfo* window, double* focus_change, double half_range,
                              double focus_offset) {
  return af_image_contr_scan_focus_and_tilt(si, window, 0, focus_change, true, half_range, focus_offset, false, 0,
                                            0, 0, 0, 0);
}

// Scans on the running live stream, leaving light and camera settings alone. Frames are numbered
// as they are copied, so the real Z step per frame has to be worked out from the measured time.
int af_image_contr_scan_focus_live(sysInfo* si, const windowInfo* window_in, double* focus_change,
                                   double half_range, double focus_offset) {
  static const char* const op = "af_image_contr_scan_focus_live";
  if (!si || !si->acqRunning) {
    tb_printf("%s: sip->grabLive == NO\n", op);
    return ERR_INVALID_PARAM;
  }
  if (!si->motionCtrlInfo) return ERR_MC_NOT_AVAIL;
  if (si->motionCtrlInfo->z_axis == MC_AXIS_NOT_FOUND) {
    tb_printf("%s: no z axis\n", op);
    return ERR_MC_INVALID_CONFIG;
  }
  if (!window_in) return ERR_INVALID_PARAM;
  AfHold hold;
  PixelMaps maps;
  double z0 = 0;
  bool z_moving = false;
  int e = hold.take(si);
  mcInfo* mc = hold.mc;
  const int z = mc ? mc->z_axis : 0;
  windowInfo window = *window_in;
  if (!e) e = hold.z_start(op, &z0);
  if (!e) e = af_check_window(&window, si->liveWidth, si->liveHeight, si->liveSubsample);
  const int slot = si->liveModeSlot;
  const int n = int(2 * half_range / kImageStep);
  ScanFrame frame;
  fbmat& fb = frame.fb;
  if (!e) e = frame.alloc(si, slot, window, &maps);
  if (!e) {
        e = pl_copy_fb(si, &fb);
  }
  if (!e) {
    frame.build_mask();
    e = hold.z_move(z0 + half_range, true);
  }
  const double rate = si->modeRates[slot] > 0 ? si->modeRates[slot] : si->camera_rate;
  if (!e) e = hold.z_speed(rate * kImageStep);
  int best = -1;
  int64_t best_total = 0;
  double achieved = rate;
  if (!e) {
    maps.clear();
    const double t0 = inst_clock_sec();
    e = hold.z_move(z0 - half_range, false);
    z_moving = !e;
    int seen = 0;
    for (int i = 0; !e && i < n; ++i) {
      if ((e = pl_copy_fb(si, &fb))) break;
      ++seen;
      int64_t total = 0;
      af_image_contrast_frame(frame.rows_in(), window.height, window.width, i,
                              frame.mask_rows.data(), maps.frame_rows.data(), maps.contrast_rows.data(), &total,
                              fb.elem_size);
      if (total > best_total) best_total = total, best = i;
      const int p = poll_user(i, 0, rate);
      if (p == ERR_TIDEBASE_ABORTED) {
        e = p;
        break;
      }
      if (p == 1) {
        hold.z_stop();
        break;
      }
    }
    // Taken before waiting for the stage to stop, so that the wait does not lower the measured
    // frame rate.
    const double elapsed = inst_clock_sec() - t0;
    if (elapsed > 0 && seen > 0) achieved = seen / elapsed;
    if (!e) e = mc_wait_for_stop(mc, z), z_moving = false;
  }
  if (!e) {
    // The stage speed was set for the nominal rate, so slower copying means more travel per frame:
    // nominal 30 and achieved 15 give 200 uin, and best frame 5 lies 1000 uin below the top.
    const double step = kImageStep * rate / achieved;
    hold.restore_speed();
    e = hold.z_move(z0 + half_range - best * step + focus_offset, true);
  }
  if (z_moving && e) hold.z_stop();
  hold.restore_speed();
  hold.release();
  if (!e && focus_change) {
    float p = 0;
    if (!mc_get_pos(mc, z, &p)) *focus_change += double(p) * 1e6 - z0;
  }
  return e;
}

// ---- the fringe-contrast scan ----

int af_fringe_contr_scan_focus_and_tilt(sysInfo* si, const windowInfo* window_in, double lateral_res,
                                        double* focus_change, double min_contrast, bool focus, double half_range,
                                        double focus_offset, bool tilt, double max_tilt, double roll_target,
                                        double pitch_target, double roll_tol, double pitch_tol,
                                        flt_pnt2_ary* histogram) {
  static const char* const op = "af_fringe_contr_scan_focus_and_tilt";
  if (!focus && !tilt) return 0;
  if (!si || !si->motionCtrlInfo) return ERR_MC_NOT_AVAIL;
  if (si->motionCtrlInfo->z_axis == MC_AXIS_NOT_FOUND) {
    tb_printf("%s: no z axis\n", op);
    return ERR_MC_INVALID_CONFIG;
  }
  AfHold hold;
  datamat heights;
  dm_init_data(&heights);
  PixelMaps maps;
  double z0 = 0;
  bool grabbing = false, z_moving = false, z_started = false;
  int e = hold.take(si);
  mcInfo* mc = hold.mc;
  const int z = mc->z_axis;
  if (!e) e = hold.z_start(op, &z0);
  // Tells the cleanup that z0 holds a real starting height to go back to.
  z_started = !e;
  if (!e) e = hold.stop_live();
  windowInfo window{};
  if (window_in) {
    window = *window_in;
  } else {
    const int sub = si->acqSubsample < 1 ? 1 : si->acqSubsample;
    // The full frame is measured in the present camera setting; it is scaled along with a caller's
    // window once the setting has changed.
    window = {0, 0, int16_t(si->acqWidth / sub), int16_t(si->acqHeight / sub)};
  }
  // Above a quarter fringe per frame the scan wants less light; the fast mode without tilt more.
  int level = 0;
  if (!e) e = ac_llc_get_level(si, &level);
  if (!e) {
    // Net change: with tilt, 0, or -100 when the slot is already 1; without tilt, -100 in slot 0
    // and -200 in others.
    if (tilt && si->acqModeSlot != 1) level += 100;
    if (!tilt && si->acqModeSlot != 0) level -= 100;
    level -= 100;
    e = hold.set_light(level);
  }
  int32_t scale = 0;
  if (!e) e = hold.set_camera(tilt ? 1 : 0, 0, tilt ? 1 : 2, &scale);
  if (!e) e = pl_update_sysinfo(si, 0);
  if (!e) {
    af_scale_window(&window, &lateral_res, scale);
    e = af_check_window(&window, si->acqWidth, si->acqHeight, si->acqSubsample);
  }
  if (!e) e = hold.z_move(z0 + half_range, true);
  const double wavelength = si->wavelengths[0].wavelength > 0 ? si->wavelengths[0].wavelength : 632.8e-9;
  // 3.937e7 is uin per metre, so 632.8 nm gives about 15.57 uin, or 1.25 half wavelengths. Fringes
  // repeat every half wavelength, so frames two apart differ by 2.5 periods and are in opposite
  // phase, where their difference is largest.
  const double step = 3.937e7 * wavelength * 1.25 / 2;
  const int skip = si->grab_skip;
  const double rate = si->camera_rate;
  int n = int(2 * half_range / step);
  if (!e) e = hold.z_speed(rate / (skip + 1) * step);
  // A ring of four frames: each frame is compared with the one two before it.
  ScanFrame ring[4];
  // One set of maps serves the whole ring, so it is sized with the first frame alone.
  for (int i = 0; i < 4 && !e; ++i) e = ring[i].alloc(si, si->acqModeSlot, window, i == 0 ? &maps : nullptr);
  const int maxval = (1 << (ring[0].fb.elem_res > 0 ? ring[0].fb.elem_res : 8)) - 1;
  if (!e && histogram && dm_resize_flt_pnt2_ary(histogram, maxval + 1, 1)) e = ERR_NO_MEM;
  // min_contrast is a percentage of full scale, rounded to the nearest count: 5 percent of 255 is
  // 12.75 and gives 13.
  const int32_t threshold = int32_t(maxval * min_contrast / 100 + 0.5);
  int best = -1;
  int64_t best_total = 0;
  for (int pass = 1; !e && pass <= 2; ++pass) {
    maps.clear();
    // Frame numbers and totals of a broken pass must not compete with those of the repeat.
    best = -1, best_total = 0;
    e = hold.z_move(z0 - half_range, false);
    z_moving = !e;
    if (!e) {
      (void)fg_set_trig(si, 2);
      mc_sleep_ms(100);
      e = pl_grab_frames(si, n, 0);
      grabbing = !e;
    }
    bool restart = false;
    for (int l = 0; !e && l < n; ++l) {
      e = pl_copy_frame(si, &ring[l % 4].fb, l, l == 0 ? 30 : 0);
      if (e == ERR_LOST_FRAME || e == ERR_CAN_DD_NOT_AT_SPEED) {
        if (pass == 2) break;
        grabbing = false;
        e = hold.z_restart_from(z0 + half_range);
        restart = true;
        break;
      }
      if (e) break;
      // The first two frames have no partner yet. Slot (l + 2) % 4 holds frame l - 2: at l = 5,
      // slot 1 is compared with slot 3, which holds frame 3.
      if (l >= 2) {
        int64_t total = 0;
        af_fringe_contrast_frame(ring[l % 4].rows_in(), ring[(l + 2) % 4].rows_in(), window.height, window.width, l,
                                 threshold, maps.frame_rows.data(), maps.contrast_rows.data(), &total,
                                 ring[0].fb.elem_size);
        if (total > best_total) best_total = total, best = l;
      }
      const int p = poll_user(l, skip, rate);
      if (p == ERR_TIDEBASE_ABORTED) {
        e = p;
        break;
      }
      if (p == 1) {
        hold.z_stop();
        n = l + 1;
        break;
      }
    }
    if (restart && !e) continue;
    break;
  }
  if (grabbing) pl_stop(si), grabbing = false;
  hold.restore_light();
  hold.restore_camera();
  hold.restore_live();
  if (!e && z_moving) e = mc_wait_for_stop(mc, z), z_moving = false;
  if (!e) {
    // Bins are indexed by contrast in counts, while x is given in percent of full scale, so the
    // last bin stands at 100.
    if (histogram)
      for (int i = 0; i <= maxval; ++i) histogram->items[i] = {float(100.0 * i / maxval), 0.0f};
    const int valid = maps.height_map(&heights, window);
    if (valid < 0) e = ERR_NO_MEM;
    int largest = 0;
    for (size_t i = 0; !e && i < maps.contrast.size(); ++i)
      if (maps.contrast[i] > 0) {
        if (histogram) histogram->items[maps.contrast[i]].y += 1;
        largest = std::max<int>(largest, maps.contrast[i]);
      }
    // Cuts the list after the largest contrast found; the bins above it are all empty.
    if (!e && histogram) histogram->count = largest + 1;
    // Fewer than 20 valid points, or no frame with a total above 0, means failure even for a scan
    // that was asked for tilt alone.
    if (!e && (best < 0 || valid < 20)) e = focus ? ERR_AUTO_FOCUS_FAILED : ERR_AUTO_TILT_FAILED;
  }
  if (!e) {
    const double target = focus ? z0 + half_range - best * step + focus_offset : z0;
    hold.restore_speed();
    e = hold.z_move(target, true);
  }
  if (!e && tilt)
    e = correct_tilt(op, mc, &heights, lateral_res, step, max_tilt, roll_target, pitch_target, roll_tol,
                     pitch_tol);
  if (grabbing) pl_stop(si);
  // Still set here when an error cut the scan short, so the stage may be on its way down.
  if (z_moving) hold.z_stop();
  hold.restore_speed();
  // A failed focus search puts the stage back at its starting height, at the normal speed restored
  // just before. The result of that move is ignored so that the focus error is the one reported.
  if (e == ERR_AUTO_FOCUS_FAILED && z_started) {
    if (mc->axis[z].mode != 1) (void)mc_driver_table.set_mode(mc, z, 1);
    (void)hold.z_move(z0, true);
  }
  hold.release();
  if (!e && focus_change) {
    float p = 0;
    if (!mc_get_pos(mc, z, &p)) *focus_change += double(p) * 1e6 - z0;
  }
  hold.restore_camera();
  hold.restore_live();
  // After an error the histogram's storage is gone, so the caller may read it only when 0 is
  // returned.
  if (e && histogram) dm_free_flt_pnt2_ary(histogram);
  dm_free_data(&heights);
  return e;
}
