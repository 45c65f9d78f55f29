// The ABS geometry application's acquisition steps of its own: the phase connection that cleaves
// the slider's hogout away before the rails are connected (and may connect the hogout apart and
// put it back below them), and the automatic focus and tilt that looks at the rails only.
#include <cstdio>

#include "analysis/slider/cleave.h"
#include "applications/app_families.h"
#include "cells/slider/slider_all_cell.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/data_window.h"
#include "core/map/map_clone.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_resize.h"
#include "core/phase_connect/phase_connect.h"
#include "core/phase_connect/region_list.h"
#include "core/record_owner.h"
#include "core/region/mask_apply.h"
#include "core/region/mask_ops.h"
#include "core/region/region_ops.h"
#include "files/data_file/raw_save.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/autofocus/rail_autofocus.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "results/unit_converters/un_cvtr.h"
#include "units/no_value.h"
#include "units/unit_functions.h"
#include "units/unit_table.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

constexpr int32_t kMsgAbsAcqParmsNotSet = 23;
constexpr int32_t kMsgAbsNoAutoFocusForType = 516;
constexpr int32_t kMsgAbsUnreasonableSliderWidth = 1069;

// The slider types whose hogout is cleaved off before the connection, and those of them cleaved by
// the omega form (which can hand the cleaved hogout back).
bool abs_cleaved_type(int32_t k) { return k == 0 || k == 3 || k == 6 || k == 8 || k == 9 || k == 11 || k == 12 || k == 13; }
bool abs_omega_hogout_type(int32_t k) { return k == 3 || k == 8 || k == 12 || k == 13; }
bool abs_proximity_type(int32_t k) { return k == 8 || k == 13; }

int32_t abs_sel_key(rt::Object* p) { return p ? static_cast<SelPC*>(p)->selectionKey() : 0; }
int32_t abs_bool_state(rt::Object* p) { return p ? static_cast<BoolPC*>(p)->state() : 0; }
double abs_number(rt::Object* p) { return p ? static_cast<NumPC*>(p)->number() : 0.0; }

// A length of the slider's settings in camera pixels, rounded half up.
int32_t abs_pixels(double metres, double lateralRes) { return lateralRes > 0 ? int32_t(metres / lateralRes + 0.5) : 0; }

bool abs_debugging() { return (startupSettings.diagnosticOptions & kDiagDebugPreConnect) != 0; }

void abs_debug_save(const datamat* m, const char* file, const char* line) {
  if (!abs_debugging()) return;
  tb_printf(line, file);
  if (u_save_data(m, file)) tb_printf("Could not write %s\n", file);
}

// A mask over the converted map's window with its bits set over the first `rows` rows of the data
// (all of them when rows is negative): the connection starts from there.
bool abs_reference_mask(const datamat* phase, int32_t rows, mask* m) {
  windowInfo w{};
  if (mt_find_data_window(phase, nullptr, &w)) return false;
  if (rows >= 0 && w.height > rows) w.height = int16_t(rows);
  m->window = phase->window;
  m->bits = 1;
  if (dm_alloc_mask(m)) return false;
  mt_fill_mask(m, 0);
  return mt_set_mask_window(m, &w, 1) == 0;
}

// The hogout the cleave took away, connected by itself and lowered below the rails, ready to be put
// back into the connected map; the work maps and its region list are released with it.
struct AbsHogout {
  DataOwner H, H1, H2;
  ShortOwner G;
  regionList list{};
  bool ready = false;
  ~AbsHogout() { region_list_empty(&list); }
};

}  // namespace

// The hogout between a slider's rails lies so deep that the connection would join it to the rails
// with a wrong fringe order: it is cleaved away first and, when asked, connected apart and put back
// a fixed 10 µm below the level it was connected at.
int32_t MagHdApp::phaseConnect(datamat* guide, int32_t guideKind, datamat* phase, datamat* out, connectParms* parms,
                               regionList* regions, shortmat* regionMap) {
  const acqParms& ap = *static_cast<const acqParms*>(acqParmsPtr());
  if (!ap.valid) {
    tb_printf("phaseConnect:::::::: masterModel acqParms structure not set\n");
    return kMsgAbsAcqParmsNotSet;
  }
  const bool debug = abs_debugging();
  if (debug)
    for (const char* f : {"exmat1.dat", "exmat2.dat", "exmat3.dat", "exmat3a.dat", "exmat3b.dat", "exmat4.dat",
                          "cvmat1.dat", "cvmat2.dat", "cvmat3.dat", "cnmat1.dat", "cnmat2.dat"})
      std::remove(f);
  auto* all = static_cast<MHSliderAllDC*>(cells_[kSliderAll]);
  const int32_t k = all ? abs_sel_key(all->sliderTypePC()) : 14;
  const int32_t h = all ? abs_sel_key(all->phaseHogoutPC()) : 0;
  const bool taperLast = all && abs_bool_state(all->connectFromTopPC()) != 0;
  const double res = ap.lateral_res;
  int32_t taper = 0;
  connectParms L = *parms;
  AbsHogout hog;
  MaskOwner M1, M2;
  int err = 0;
  int32_t message = 0;
  if (abs_cleaved_type(k)) {
    const int32_t w = abs_pixels(abs_number(all->hogoutWidthPC()), res);
    const int32_t p = abs_proximity_type(k) ? abs_pixels(abs_number(all->proximityHdLenPC()), res) : 0;
    const int32_t o = abs_pixels(abs_number(all->poleTipCutEndOffsPC()), res);
    taper = abs_sel_key(all->taperModePC()) != 0 ? abs_pixels(abs_number(all->taperLocationPC()), res) : 0;
    abs_debug_save(phase, "cvmat1.dat", "Writing raw cvmat to %s\n");
    const bool withHogout = abs_omega_hogout_type(k) && h != 0;
    if (k == 0 || k == 6 || k == 9) {
      if (debug) tb_printf("Calling rw_cleave_cv_2rail\n");
      err = rw_cleave_cv_2rail(phase, w, taper, &L);
    } else {
      if (withHogout) err = dm_clone(phase, &hog.H.m);
      if (debug && !err) tb_printf("Calling rw_cleave_cv_omega\n");
      if (!err)
        err = k == 11 ? rw_cleave_cv_omega(phase, w, taper, &L, 0, 11, 0, 0)
                      : rw_cleave_cv_omega(phase, w, taper, &L, p, k, h, o);
    }
    if (err) {
      tb_printf("MagHdApp phase connect failed: %s\n", tb_err_name(err));
      return errorNumToMessage(err);
    }
    abs_debug_save(phase, "cvmat2.dat", "Writing cleaved cvmat to %s\n");
    if (withHogout) {
      if (debug) tb_printf("Processing hogout\n");
      windowInfo W{};
      const bool haveW = mt_find_data_window(phase, nullptr, &W) == 0;
      int32_t n = 0;
      if (!(err = mt_invalidate_where_valid(&hog.H.m, phase)) && !(err = mt_count_valid(&hog.H.m, nullptr, &n)) && n > 0) {
        // A failed re-connection keeps the hogout as it was.
        if (cn_reconnect(&hog.H.m, nullptr, n / 4)) tb_printf("MagHdApp hogout re-connection failed\n");
        const windowInfo hw = hog.H.m.window;
        if (!(err = hog.H1.alloc(hw)) && !(err = hog.H2.alloc(hw)) && !(err = hog.G.alloc(hw, int16_t(-32768))))
          err = cn_fconn(&hog.H.m, &hog.H1.m, &L, &hog.list, &hog.G.m);
        // Where the cleaved map has no data there is no taper row to leave out: the hogout is
        // placed without that step.
        if (!err && taper > 0 && haveW) {
          W.y = int16_t(W.y + taper);
          W.height = int16_t(W.height - taper);
          int step = 0;
          if (hog.list.count == 1) {
            const windowInfo two{W.x, W.y, W.width, int16_t(W.height < 2 ? W.height : 2)};
            if ((step = mt_fill_window(&hog.H1.m, &two, kNoData))) {
              tb_printf("MagHdApp hogout not replaced: the taper rows could not be cleared (%s)\n", tb_err_name(step));
            } else if (!(err = cn_fconn(&hog.H1.m, &hog.H2.m, &L, &hog.list, &hog.G.m))) {
              mt_fill(&hog.H1.m, kNoData);
              step = mt_copy(&hog.H2.m, &hog.H1.m);
            }
          }
          if (!err && !step && (step = mt_invalidate_listed_regions(&hog.H1.m, &W, &hog.list, &hog.G.m, 80.0)))
            tb_printf("MagHdApp hogout not replaced: the taper regions could not be removed (%s)\n", tb_err_name(step));
          hog.ready = !err && !step;
        } else {
          hog.ready = !err;
        }
        if (hog.ready) {
          if (int e = mt_shrink_to_data(&hog.H1.m)) {
            tb_printf("MagHdApp hogout not replaced: its window could not be found (%s)\n", tb_err_name(e));
            hog.ready = false;
          }
        }
        if (hog.ready) {
          auto* cvtr = static_cast<UnCvtr*>(units().heightUnitsConverterI());
          const double drop = cvtr ? cvtr->convertFromTo(-1e-5, kUnitMeters, kUnitQuors) : 0;
          if (!cvtr || is_no_value(drop)) {
            tb_printf("MagHdApp hogout not replaced: no height converter\n");
            hog.ready = false;
          } else if (int e = mt_add_const(&hog.H1.m, int32_t(drop))) {
            tb_printf("MagHdApp hogout not replaced: it could not be lowered (%s)\n", tb_err_name(e));
            hog.ready = false;
          }
        }
      }
      if (err) {
        tb_printf("MagHdApp phase connect failed: %s\n", tb_err_name(err));
        return errorNumToMessage(err);
      }
    }
  }
  L = *parms;
  if (abs_proximity_type(k)) {
    if (debug) tb_printf("Processing proximity pads\n");
    windowInfo w{};
    if (mt_find_data_window(phase, nullptr, &w) == 0) {
      if (abs_reference_mask(phase, w.height / 3 * 2, &M1.m)) L.ref_mask = &M1.m;
    }
  }
  if (taperLast && taper > 0 && abs_reference_mask(phase, taper, &M2.m)) L.ref_mask = &M2.m;
  abs_debug_save(phase, "cvmat3.dat", "Writing final cvmat to %s\n");
  if ((message = App2::phaseConnect(guide, guideKind, phase, out, &L, regions, regionMap))) return message;
  abs_debug_save(out, "cnmat1.dat", "Writing post-connect cnmat to %s\n");
  if (hog.ready) {
    if (debug) tb_printf("Replacing hogout\n");
    if ((err = mt_copy_window_valid(&hog.H1.m, &hog.H1.m.window, out, &hog.H1.m.window))) {
      tb_printf("MagHdApp phase connect failed: %s\n", tb_err_name(err));
      return errorNumToMessage(err);
    }
    abs_debug_save(out, "cnmat2.dat", "Writing final cnmat to %s\n");
  }
  return 0;
}

// The rails are what the slider's focus and tilt are judged on; types whose rails the search cannot
// tell apart have none.
int32_t MagHdApp::phaseAutoFocusAndTilt(sysInfo* si, const windowInfo* acWindow, acParms* ac, fbmat* frames) {
  const acqParms& ap = *static_cast<const acqParms*>(acqParmsPtr());
  if (!ap.valid) {
    tb_printf("phaseAutoFocusAndTilt:::: masterModel acqParms structure not set\n");
    return kMsgAbsAcqParmsNotSet;
  }
  if (!ac) return kMsgAbsAcqParmsNotSet;
  const int32_t debug = (startupSettings.diagnosticOptions & kDiagDebugAutoFocusAndTilt) ? 2 : 0;
  const double countsPerPixel =
      height_to_phase_counts(ap.phase_res_index, ap.lateral_res, ap.intf_scale_factor, ap.wavelength_in[0], 0, kUnitMeters);
  acParms copy = *ac;
  copy.min_mod = 20;
  auto* all = static_cast<MHSliderAllDC*>(cells_[kSliderAll]);
  const int32_t key = analysisMode() == 1 && all ? abs_sel_key(all->sliderTypePC()) : 14;
  int e = 0;
  if (key == 14) {
    e = af_phase_auto_focus_and_tilt(
        si, acWindow, &copy, frames, ap.phase_res_index, ap.lateral_res, countsPerPixel, ap.focus != 0, ap.focus_depth,
        ap.focus_adjust, ap.focus_offset, ap.focus_min_contrast, ap.auto_tilt != 0, ap.auto_tilt_domain,
        ap.auto_tilt_iterations, ap.auto_tilt_max_adjust, ap.auto_tilt_min_contrast, ap.auto_tilt_x, ap.auto_tilt_y,
        ap.auto_tilt_x_tol, ap.auto_tilt_y_tol, ap.auto_tilt_roll_backlash, ap.auto_tilt_pitch_backlash,
        ap.focus_tilt_delay, debug);
    return e ? errorNumToMessage(e) : 0;
  }
  if (key == 1 || key == 2 || key == 5 || key > 15 || key < 0) {
    tb_printf("Auto focus and tilt are not available for\n");
    tb_printf("this slider type.\n");
    return kMsgAbsNoAutoFocusForType;
  }
  const double res = ap.lateral_res;
  const double sliderWidth = abs_number(all->sliderWidthPC());
  double railWidth = abs_number(all->railWidthPC());
  if (railWidth == 0) railWidth = (sliderWidth - abs_number(all->hogoutWidthPC())) / 2;
  const int32_t railPx = abs_pixels(railWidth, res);
  if (railPx < 5) return kMsgAbsUnreasonableSliderWidth;
  e = rw_phase_auto_focus_and_tilt(si, acWindow, &copy, nullptr, ap.phase_res_index, res, countsPerPixel, ap.focus != 0,
                                   ap.focus_depth, ap.focus_adjust, ap.focus_offset, ap.focus_min_contrast,
                                   ap.auto_tilt != 0, ap.auto_tilt_domain, ap.auto_tilt_max_adjust,
                                   ap.auto_tilt_min_contrast, ap.auto_tilt_x, ap.auto_tilt_y, ap.auto_tilt_x_tol,
                                   ap.auto_tilt_y_tol, ap.focus_tilt_delay, key, abs_pixels(sliderWidth, res), railPx,
                                   abs_proximity_type(key) ? abs_pixels(abs_number(all->proximityHdLenPC()), res) : 0,
                                   abs_pixels(abs_number(all->taperLocationPC()), res), debug);
  // The rail search masks its frames to the rails: they are not frames for the caller to keep.
  (void)frames;
  return e ? errorNumToMessage(e) : 0;
}
