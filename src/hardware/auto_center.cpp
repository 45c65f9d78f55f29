/*
 * Moves the stage so that the brightest box of an image comes to the centre of a reference window.
 * Both entry points first take a CenterHold, which quiets the controller and reads the stage
 * position, and then call its center method with the image. One uses the caller's image, the other
 * acquires its own while the hold is in force. Errors are returned as codes, and the hold's
 * destructor undoes the pushes on every return.
 */
#include "hardware/auto_center.h"

#include <initializer_list>

#include "analysis/bright_box.h"
#include "analysis/texture/frames/intensity_image.h"
#include "analysis/wavelength_tuning/ac_frames.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/motion/motion.h"
#include "instrument/phase_acquisition/phase_acquire.h"

namespace {

constexpr double kInchPerMetre = 39.37;

// The stage's hold for a centring: the controller and its X and Y axes, the pushed states.
struct CenterHold {
  mcInfo* mc = nullptr;
  bool joystick = false, reports = false;
  float x = 0, y = 0;
  // The configuration is checked before anything is pushed. Each flag is set only after its push
  // succeeded, so a failure halfway leaves the destructor exactly the pushes it has to pop.
  int take(sysInfo* si) {
    mc = si ? si->motionCtrlInfo : nullptr;
    if (!mc) return ERR_MC_NOT_AVAIL;
    if (mc->x_axis == MC_AXIS_NOT_FOUND || mc->y_axis == MC_AXIS_NOT_FOUND) return ERR_MC_INVALID_CONFIG;
    if (int e = mc_push_joystick(mc, 0)) return e;
    joystick = true;
    if (int e = mc_push_pos_report(mc, false)) return e;
    reports = true;
    for (uint16_t a : {mc->x_axis, mc->y_axis})
      if (mc->axis[a].mode != 1)
        if (int e = mc_driver_table.set_mode(mc, a, 1)) return e;
    if (int e = mc_get_pos(mc, mc->x_axis, &x)) return e;
    return mc_get_pos(mc, mc->y_axis, &y);
  }
  // Pops in the reverse order of the pushes.
  ~CenterHold() {
    if (reports) (void)mc_pop_pos_report(mc);
    if (joystick) (void)mc_pop_joystick(mc);
  }
  // Finds the box and, unless only reporting, moves its centre onto the reference centre.
  int center(const datamat* image, const windowInfo* reference, double box_w, double box_h, double lateral_res,
             windowInfo* box, bool move) {
    const int32_t bw = int32_t(box_w), bh = int32_t(box_h);
    int32_t cx = -1, cy = -1;
    if (int e = af_find_bright_box(image, bw, bh, &cx, &cy)) return e;
    // Filled before the move is decided, so a caller that only wants a report still receives the
    // box.
    if (box) *box = {int16_t(cx - bw / 2), int16_t(cy - bh / 2), int16_t(bw), int16_t(bh)};
    const double rx = reference->x + reference->width / 2, ry = reference->y + reference->height / 2;
    // Pixels become inches: with 0.00001 m per pixel, a reference centre at 320 and a box centre
    // at 300, X moves by 39.37 * 0.00001 * 20 = 0.007874. Y takes its difference with the opposite
    // sign.
    const double tx = x + kInchPerMetre * lateral_res * (rx - cx);
    const double ty = y + kInchPerMetre * lateral_res * (cy - ry);
    if (!move) return 0;
    if (int e = mc_coordinate(mc, mc->x_axis, mc->y_axis, float(tx), float(ty))) return e;
    if (int e = mc_wait_for_stop(mc, mc->x_axis)) return e;
    return mc_wait_for_stop(mc, mc->y_axis);
  }
};

}  // namespace

int af_auto_center_data(sysInfo* si, const datamat* image, const windowInfo* reference, double box_w, double box_h,
                        double lateral_res, windowInfo* box, int32_t report_only) {
  if (!image || !reference) return ERR_INVALID_PARAM;
  CenterHold hold;
  // The hold is taken for a report too, so that also needs a controller with both axes.
  if (int e = hold.take(si)) return e;
  return hold.center(image, reference, box_w, box_h, lateral_res, box, report_only < 1);
}

int af_auto_center_acquire(sysInfo* si, const acParms* parms, const windowInfo* reference, double box_w,
                           double box_h, double lateral_res) {
  if (!parms || !reference) return ERR_INVALID_PARAM;
  if (parms->ramp_cal || parms->sw_llc) return ERR_INVALID_PARAM;
  CenterHold hold;
  if (int e = hold.take(si)) return e;
  // Just these four settings are taken over; the rest of the request stays zero.
  acParms p{};
  p.n_buckets = parms->n_buckets, p.ramp_mux = parms->ramp_mux, p.ramp_gain = parms->ramp_gain;
  p.light_level = parms->light_level;
  fbmat fb;
  acmat inten;
  datamat image;
  // All three are initialised before the first step that can fail, because the frees at the end
  // run on every path from here.
  dm_init_fbmat(&fb);
  dm_init_ac(&inten);
  dm_init_data(&image);
  int e = ac_acquire(si, &p, nullptr, &fb, nullptr);
  if (!e) {
    if (p.n_buckets <= 1) {
      e = dm_resize_data(&image, &fb.window, 0) ? ERR_NO_MEM : mt_copy_fb_frame_to_data(&fb, 0, 1, &image);
    } else {
      uint8_t saturated = 0;
      // Several buckets are reduced to one intensity image before the search; each step runs only
      // if the one before it succeeded.
      if (dm_resize_ac(&inten, &fb.stored, 1, 0) || dm_resize_data(&image, &fb.stored, 0)) e = ERR_NO_MEM;
      if (!e) e = mt_fb_intensity(&fb, &inten, &saturated);
      if (!e) e = mt_copy_ac_to_data(&inten, &image);
    }
  }
  if (!e) e = hold.center(&image, reference, box_w, box_h, lateral_res, nullptr, true);
  dm_free_data(&image);
  dm_free_ac(&inten);
  dm_free_fbmat(&fb);
  return e;
}
