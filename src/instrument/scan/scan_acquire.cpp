/*
 * Runs one interferometric scan from parameter checks to analysis and keeps its frames and maps so
 * that they can be saved afterwards. ac_vk_measure prepares either a motor or a ramp as the scan
 * axis, has the frames grabbed through a scanGrab record, and converts calibration and gain into
 * the factor the analysis uses. Buffers live in one shared acVkGlobals and are reused from scan to
 * scan; fda_anal borrows pointers into them. Preallocation must therefore come before the first
 * measurement, and a later save works from whatever the last scan left there.
 */
#include "instrument/scan/scan_acquire.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/map/acquisition_math.h"
#include "core/record_alloc.h"
#include "core/region/mask_ops.h"
#include "core/map/matrix_copy.h"
#include "core/window.h"
#include "instrument/board_link.h"
#include "instrument/boards/pifoc.h"
#include "instrument/can/can_registers.h"
#include "instrument/frame_grabber.h"
#include "instrument/light_level_control.h"
#include "instrument/motion/motion.h"
#include "instrument/ramps/ramp_slots.h"
#include "instrument/ramps/ramp_table.h"
#include "instrument/scan/scan_grab.h"

namespace {

// The default behind ac_vk_write_scan_file: until a real writer is installed, saving fails with
// ERR_NOT_IMPLEMENTED instead of calling a null pointer.
int write_scan_file_none(const char*, const uint8_t*, const swliScanHeader*, const fbmat*, const datamat*,
                         const shortmat*, const mask*, const shortmat*) {
  return ERR_NOT_IMPLEMENTED;
}

// Accepts -101, -100, -5 to 1, 3 to 11 and 20 to 22. The gap at 2 is deliberate in the test: it is
// refused although its neighbours pass.
bool fda_type_accepted(int t) {
  return t == -101 || t == -100 || (t >= -5 && t <= 1) || (t >= 3 && t <= 11) || (t >= 20 && t <= 22);
}

// An odd number of quarter fringes.
bool odd_quarters(double fpf) {
  // 0.75 gives q = 3 and passes; 0.5 gives 2 and fails, as does 0. The small tolerance lets
  // through values that are not exact multiples after floating-point arithmetic.
  const double q = fpf / 0.25, r = std::round(q);
  return std::fabs(q - r) < 1e-6 && std::fmod(std::fabs(r), 2.0) == 1.0;
}

void copy_text(char* dst, size_t size, const char* src) {
  // A null argument keeps the text already in the header; an overlong one is cut to fit.
  if (!src) return;
  std::snprintf(dst, size, "%s", src);
}

// Writes the last scan's data file: the log line, then the writer.
int write_scan_data(const char* path) {
  acVkGlobals& G = ac_vk_globals();
  // The full frame buffer is used only if the last scan went to RAM and that memory still exists;
  // otherwise the file gets the queue of buckets.
  const fbmat* frames = G.last_ram && G.pxf ? &G.pxfbuf : &G.queue;
  std::time_t t = std::time_t(G.hdr.time_stamp);
  char when[32] = "";
  ctime_r(&t, when);
  if (char* nl = std::strchr(when, '\n')) *nl = 0;
  char line[512];
  int k = std::snprintf(line, sizeof line, "%s  Writing SWLI data file \"%s\" containing", when, path);
  if (G.last_ram) k += std::snprintf(line + k, sizeof line - size_t(k), " all %d frames", int(G.pxfbuf.qsize));
  else k += std::snprintf(line + k, sizeof line - size_t(k), " queue of %d buckets", int(G.queue.n_buckets));
  if (G.pfn_valid) k += std::snprintf(line + k, sizeof line - size_t(k), ", peak frame number map");
  if (G.contrast_valid) k += std::snprintf(line + k, sizeof line - size_t(k), ", contrast map");
  tb_printf("%s\n", line);
  // A null pointer tells the writer that a part is absent, so an outdated map is not written just
  // because its memory is still allocated.
  const int e = ac_vk_write_scan_file(path, G.sw, &G.hdr, frames, G.pfn_valid ? &G.pfn : nullptr,
                                      G.contrast_valid ? &G.contrast : nullptr, G.msk.matrix ? &G.msk : nullptr,
                                      G.region.matrix ? &G.region : nullptr);
  if (e) tb_printf("ac_swli_write_data_file failed: %s\n", tb_err_name(e));
  return e;
}

void progress_call(acVkProgressFn f, int stage, void* object, int flag) {
  if (f) f(stage, object, flag);
}

}  // namespace

acVkWriteScanFileFn ac_vk_write_scan_file = write_scan_file_none;

acVkGlobals& ac_vk_globals() {
  static acVkGlobals g;
  return g;
}

void ac_vk_init_globals() {
  acVkGlobals& G = ac_vk_globals();
  // A second run would overwrite the matrix pointers and lose the buffers behind them.
  if (G.initialised) return;
  dm_init_fbmat(&G.pxfbuf);
  dm_init_fbmat(&G.queue);
  dm_init_data(&G.pfn);
  dm_init_short(&G.contrast);
  dm_init_mask(&G.msk);
  dm_init_short(&G.region);
  G.initialised = true;
}

void ac_vk_free_globals() {
  acVkGlobals& G = ac_vk_globals();
  if (!G.initialised) return;
  dm_free(G.pxf);
  G.pxf = nullptr;
  G.pxf_bytes = 0;
  // The frame memory has just been released through G.pxf, so its descriptor is reset rather than
  // freed; otherwise it would keep a stale pointer.
  dm_init_fbmat(&G.pxfbuf);
  dm_free(G.fdata);
  G.fdata = nullptr;
  G.frame_slots = 0;
  G.built_frames = G.built_bytes = 0;
  G.built_win = {};
  dm_free_fbmat(&G.queue);
  dm_free_data(&G.pfn);
  dm_free_short(&G.contrast);
  dm_free_mask(&G.msk);
  dm_free_short(&G.region);
  G.worker_threshold = kWorkerThresholdStart;
  G.scan_present = G.pfn_valid = G.contrast_valid = G.last_ram = false;
  G.initialised = false;
}

int ac_vk_prealloc_pxfbuf(int frames, const windowInfo* window, int bytes) {
  acVkGlobals& G = ac_vk_globals();
  // ac_vk_measure sets this flag at its very start, so even a measurement refused for its
  // parameters closes the door. A failed preallocation sets it too, and another attempt is
  // possible only after ac_vk_free_globals.
  if (G.initialised) {
    tb_printf("ac_vk_prealloc_pxfbuf must be called before the first SWLI acquisition\n");
    return ERR_INVALID_PARAM;
  }
  ac_vk_init_globals();
  if (!window) return ERR_INVALID_PARAM;
  return alloc_globals(nullptr, frames, window, bytes, 8 * bytes);
}

// Parses a text such as "500,640,480,2": 500 frames of 640 by 480 pixels with 2 bytes each. Errors
// of form give ERR_INVALID_PARAM, values outside their limits ERR_PARAM_OUT_OF_RANGE, and nothing
// is allocated before all four values have passed.
int ac_vk_swli_alloc(const char* spec) {
  auto bad_format = [&] {
    tb_printf("Invalid format for SWLI allocation specification: \"%s\"\n", spec ? spec : "<NULL>");
    tb_printf("Expected \"NumFrames,FrameWidth,FrameHeight,ElemSize\"\n");
    return ERR_INVALID_PARAM;
  };
  if (!spec || std::strlen(spec) >= 100) return bad_format();
  static const char* const names[4] = {"NumFrames", "FrameWidth", "FrameHeight", "ElemSize"};
  const int hi[4] = {10000, 10000, 10000, 4};
  int v[4];
  const char* p = spec;
  for (int k = 0; k < 4; ++k) {
    char* end = nullptr;
    const long x = std::strtol(p, &end, 10);
    // The values stand between commas or blanks.
    if (end == p || (k < 3 && *end != ',' && *end != ' ') || (k == 3 && *end != 0)) return bad_format();
    if (x < 1 || x > hi[k]) {
      tb_printf("%s must be in the range [%d,%d]\n", names[k], 1, hi[k]);
      tb_printf("Invalid value in SWLI allocation specification: \"%s\"\n", spec);
      return ERR_PARAM_OUT_OF_RANGE;
    }
    v[k] = int(x);
    // Steps over exactly one separator. Further blanks are skipped by strtol, so "500, 640" is
    // read correctly while "500 ,640" fails at the comma.
    p = end + 1;
  }
  tb_printf("SWLI allocation: NumFrames=%d, FrameWidth=%d, FrameHeight=%d, ElemSize=%d ", v[0], v[1], v[2], v[3]);
  // The limit of 10000 checked above keeps both casts within int16_t.
  const windowInfo w{0, 0, int16_t(v[1]), int16_t(v[2])};
  const int e = ac_vk_prealloc_pxfbuf(v[0], &w, v[3]);
  tb_printf(e ? "FAILED\n" : "OK\n");
  return e;
}

bool ac_vk_scan_data_present() {
  const acVkGlobals& G = ac_vk_globals();
  // Requires memory as well as the flag, because the buffers can be released after a scan.
  return G.scan_present && ((G.last_ram && G.pxf) || G.queue.matrix || G.queue.blocks);
}

int ac_vk_save_scan_data(const char* path, const char* comment, const char* lot, const char* part,
                         const char* serial) {
  acVkGlobals& G = ac_vk_globals();
  if (!ac_vk_scan_data_present()) return ERR_INVALID_PARAM;
  copy_text(G.hdr.comment, sizeof G.hdr.comment, comment);
  copy_text(G.hdr.lot_num, sizeof G.hdr.lot_num, lot);
  copy_text(G.hdr.part_num, sizeof G.hdr.part_num, part);
  copy_text(G.hdr.part_ser_num, sizeof G.hdr.part_ser_num, serial);
  return write_scan_data(path);
}

// Works in phases joined by `e`: checks that return at once, axis set-up, buffers and
// discriminator, grab, scale factor, optional header and file, analysis. Once the axis has been
// touched, later phases are skipped on error but the clean-up at the end still runs, so a plain
// return must not be added after that point. On success the analysis has filled `out`, if one was
// passed.
int ac_vk_measure(sysInfo* si, datamat* out, void*, int discr_mode, int keep_ref, fda_anal* fda, int qsize,
                  int focus, int bailout, double bailout_fraction, int stop_early, int direction, double scan_len,
                  acVkProgressFn progress, void* first, void* second, acVkScanAnalysis* analysis) {
  ac_vk_init_globals();
  acVkGlobals& G = ac_vk_globals();
  if (!si || !fda || !out) return ERR_INVALID_PARAM;
  if (!fda_type_accepted(fda->fdaType)) {
    tb_printf("Unknown fdaType = %d\n", int(fda->fdaType));
    return ERR_INVALID_PARAM;
  }
  // An invalid mode slot falls back to 0. The mode's bytes per pixel sit at index 6 + slot and its
  // bits at 12 + slot, so slot 2 reads entries 8 and 14; a missing bit count becomes 8 per byte.
  const int slot = si->acqModeSlot < 0 || si->acqModeSlot > 5 ? 0 : si->acqModeSlot;
  const int bytes = si->modeParams[6 + slot] > 0 ? si->modeParams[6 + slot] : 1;
  const int bits = si->modeParams[12 + slot] > 0 ? si->modeParams[12 + slot] : 8 * bytes;
  const int sub = si->acqSubsample < 1 ? 1 : si->acqSubsample;
  fda->cameraWidth = si->modeSizes[slot][0] / sub;
  fda->cameraHeight = si->modeSizes[slot][1] / sub;
  const windowInfo w = out->window;
  fda->window = w;
  fda->pfn = nullptr;
  fda->contrast = nullptr;
  // From here on the previous scan can no longer be saved, even if this one fails, since its
  // buffers are about to be reused.
  G.scan_present = false;
  if ((fda->fdaType == 8 || fda->fdaType == 9) && qsize < 256) {
    tb_printf("ac_vk_measure: queue size %d is too small\n", qsize);
    return ERR_INVALID_PARAM;
  }
  if (fda->fdaType >= 20 && fda->fdaType <= 22 && discr_mode == kDiscrNorm) {
    tb_printf("ac_vk_measure: FDA Res Phase requires Discr Mode RAM\n");
    return ERR_DISCR_MODE_RAM;
  }
  // The alignment works on a copy and serves as a test: a window it would change is refused, not
  // silently adjusted.
  windowInfo aligned = w;
  wn_align4_x(&aligned);
  wn_align4_y(&aligned);
  const windowInfo frame{0, 0, int16_t(si->acqWidth / sub), int16_t(si->acqHeight / sub)};
  if (w.width <= 0 || w.height <= 0 || wn_compare(&aligned, &w) != WN_EQUAL || !wn_inside(&w, &frame))
    return ERR_IMPROPER_WINDOW;
  if (!odd_quarters(fda->fringesPerFrame)) {
    tb_printf("ac_vk_measure: invalid fda_anal->fringesPerFrame = %g\n", double(fda->fringesPerFrame));
    return ERR_INVALID_PARAM;
  }
  uint16_t* ref_dest = nullptr;
  if (acmat* im = fda->intensMat) {
    if (wn_compare(&im->window, &w) != WN_EQUAL) return ERR_IMPROPER_WINDOW;
    // The largest value of the pixel depth: 10 bits give 1023.
    im->range = uint16_t((1u << bits) - 1);
    // Without keep_ref the grab receives the matrix as its destination and fda loses its pointer,
    // so the analysis does not see it.
    if (!keep_ref) {
      ref_dest = im->matrix;
      fda->intensMat = nullptr;
    }
  }

  scanGrab g{};
  g.window = w;
  g.focus = focus;
  g.ref_dest = ref_dest;
  g.n = int32_t(w.width) * w.height;
  g.bytes = bytes, g.bits = bits;
  g.bail_fraction = bailout_fraction;
  g.stop_early = stop_early;
  g.s = 1;
  // A negative ramp index selects the motor; anything else must be an entry of the ramp table.
  const bool motor = si->rampIndex < 0;
  const bool live = si->acqRunning;
  mcInfo* mc = si->motionCtrlInfo;
  int sign = 1;
  double recorded_len = scan_len, speed_ratio = 1;
  bool pushed = false, motion_changed = false;
  uint16_t saved_rate = 0;
  float z_start = 0;
  rampInfo* rip = nullptr;
  int e = 0;

  // Set-up of the scan axis; from the first change of the instrument on, every exit runs the
  // clean-up below.
  if (motor) {
    if (!mc) return ERR_MC_NOT_AVAIL;
    sign = direction == 1 ? 1 : -1;
    const int z = mc->z_axis;
    if (z == MC_AXIS_NOT_FOUND || z >= kMcAxes) return ERR_MC_INVALID_CONFIG;
    if (!mc->axis[z].active) return ERR_MC_AXIS_INACTIVE;
    g.z_axis = z;
    (void)mc_push_joystick(mc, 0);
    (void)mc_push_pos_report(mc, false);
    pushed = true;
    float pos = 0;
    // Three cases: a stage that has the feature but is not homed is an error, a homed one reports
    // its position, and otherwise a home is found and counts as position 0.
    if (mc_has_feature(2, mc, uint32_t(si->sysSerial)) && !mc->axis[z].homed) e = ERR_MC_Z_NO_HOME;
    else if (mc->axis[z].homed) e = mc_get_pos(mc, z, &pos);
    else e = mc_driver_table.find_home(mc, z), pos = 0;
    double len = scan_len, runup = 0, speed = 0;
    int frames = 0, settle = 0;
    if (!e) {
      ac_calc_swli_scan(si, &len, fda->wavelengthMean, fda->fringesPerFrame, direction,
                        uint8_t(focus || si->system_type == kSystemFtp), &runup, &frames, &speed, &settle,
                        nullptr, nullptr);
      fda->nFrames = frames;
      g.settle_ms = settle;
      e = mc_driver_table.set_mode(mc, z, 1);
    }
    if (!e) {
      // prog_rate is read on both sides of the velocity call: before it for the approach and the
      // later restoring, after it for the scan. The old rate is then set again, so that the
      // approach does not run at scan speed.
      saved_rate = mc->axis[z].prog_rate;
      motion_changed = true;
      float actual = 0;
      e = mc_set_lin_velocity(mc, z, float(speed), &actual);
      if (!e) {
        // The controller may not reach the requested speed exactly: 1.98 instead of 2 gives 0.99,
        // which later corrects the phase scale.
        speed_ratio = speed > 0 ? actual / speed : 1;
        g.scan_speed = mc->axis[z].prog_rate;
        g.approach_speed = saved_rate;
        e = mc_driver_table.set_velocity(mc, z, saved_rate);
      }
    }
    if (!e) {
      const double k = kMcMicronsToInches, b = si->zAxisBacklash * k;
      // The step from pre_start to start runs in the scan direction and takes up the backlash. In
      // microns, with position 0, run-up 10, backlash 5 and length 100, direction 1 gives -10, -5
      // and 95; the other direction mirrors the signs.
      if (direction == 1) {
        g.pre_start = float(pos - runup * k);
        g.start = float(g.pre_start + b);
        g.end = float(g.start + len * k);
      } else {
        g.pre_start = float(pos + runup * k);
        g.start = float(g.pre_start - b);
        g.end = float(g.start - len * k);
      }
      z_start = g.start;
    }
  } else {
    if (!si->rampTable || si->rampIndex >= si->rampCount) return ERR_NO_RAMP_INFO;
    rip = &si->rampTable[si->rampIndex];
    // The ramp fixes the sampling, so an analysis set up for a different one would scale the phase
    // wrongly.
    if (std::fabs(rip->hdr.fringesPerFrame - fda->fringesPerFrame) > 0.001) {
      tb_printf("ac_vk_measure: rip->hdr.fringesPerFrame = %g  fda_anal->fringesPerFrame = %g\n",
                double(rip->hdr.fringesPerFrame), double(fda->fringesPerFrame));
      return ERR_INVALID_PARAM;
    }
    const bool phase_type = fda->fdaType >= 20 && fda->fdaType <= 22;
    // Ramp type and analysis type must agree: type 17 goes with the phase types 20 to 22, type 0
    // with the rest, and other ramps are refused.
    if (rip->hdr.rampType == 0 && phase_type) {
      tb_printf("ac_vk_measure: invalid fdaType = %d for rampType SWLI\n", int(fda->fdaType));
      return ERR_INVALID_PARAM;
    }
    if (rip->hdr.rampType == 17 && !phase_type) {
      tb_printf("ac_vk_measure: invalid fdaType = %d for rampType BTW\n", int(fda->fdaType));
      return ERR_INVALID_PARAM;
    }
    if (rip->hdr.rampType != 0 && rip->hdr.rampType != 17) {
      tb_printf("ac_vk_measure: invalid rampType = %d\n", int(rip->hdr.rampType));
      return ERR_NO_RAMP_INFO;
    }
    // A ramp without a slot has to be loaded first. One already in the board needs no loading, but
    // the branches below wait for the hardware to come to rest.
    if (rip->slot == kRampNoSlot) {
      if ((e = rr_load_ramp(si, si->rampIndex))) return e;
      rip->lastUsed = inst_time_sec();
    } else if (si->board_type == kBoardCan) {
      (void)can_wait_ramp_idle(si);
    } else {
      (void)vk_pifoc_settle(si);
    }
    recorded_len = rip->scanLength;
    fda->nFrames = rip->hdr.nBuckets;
    sign = rr_ramp_direction(si, rr_crossing_sense(rip->hdr)) == 1 ? 1 : -1;
    g.ramp = rip;
    g.ramp_index = si->rampIndex;
  }
  // Only types 8 and 9 on a ramp take this from the ramp header; a value of 8 there gives 2. The
  // grab gets at least 1.
  fda->fp90 = (fda->fdaType == 8 || fda->fdaType == 9) && rip ? rip->hdr.reserved164 / 4 : 1;
  g.s = fda->fp90 < 1 ? 1 : fda->fp90;

  // Buffers and the discriminator.
  if (!e) {
    // Type 20 without output arrays gets a queue long enough for the whole scan.
    if (fda->fdaType == 20 && !fda->fdaOut1 && !fda->fdaOut2 && !fda->fdaOut3) qsize = fda->nFrames;
    G.queue.elem_size = bytes;
    G.queue.elem_res = bits;
    e = dm_resize_fbmat(&G.queue, &w, qsize, 1);
  }
  if (!e) {
    // A copy of the descriptor, not of the pixels: fda borrows the matrix of G.queue until the
    // clean-up clears it.
    fda->queue = G.queue;
    std::memset(&fda->allFrames, 0, sizeof fda->allFrames);
    // Saturates instead of wrapping: 40000 frames are entered as 32767 here, while qsize keeps the
    // full count.
    fda->allFrames.n_buckets = int16_t(fda->nFrames > INT16_MAX ? INT16_MAX : fda->nFrames);
    fda->allFrames.qsize = fda->nFrames;
    e = select_discr_func(fda, discr_mode, focus, bailout, bytes);
  }
  if (!e && gl_discr_func) {
    e = dm_resize_data(&G.pfn, &w, 1);
    if (!e) e = dm_resize_short(&G.contrast, &w, 1);
    if (!e) {
      fda->pfn = G.pfn.matrix;
      fda->contrast = reinterpret_cast<uint16_t*>(G.contrast.matrix);
    }
  }
  bool ram = false;
  // A scan without a discriminator still runs the grab: its outputs go to scratch maps.
  datamat scratch_pfn;
  shortmat scratch_contrast;
  dm_init_data(&scratch_pfn);
  dm_init_short(&scratch_contrast);
  if (!e) {
    progress_call(progress, 1, first, 1);
    g.queue = G.queue.matrix;
    g.q = qsize;
    g.frames = fda->nFrames;
    if (fda->pfn) {
      g.pfn = fda->pfn;
      g.contrast = fda->contrast;
    } else if (!(e = dm_resize_data(&scratch_pfn, &w, 0)) && !(e = dm_resize_short(&scratch_contrast, &w, 0))) {
      g.pfn = scratch_pfn.matrix;
      g.contrast = reinterpret_cast<uint16_t*>(scratch_contrast.matrix);
    }
  }
  if (!e) {
    if (fda->fdaType == 20 || discr_mode == kDiscrRamWorker || discr_mode == kDiscrRamAfter) {
      e = acquire_to_ram(si, &g, discr_mode);
      if (!e) {
        // From here the analysis sees all frames, and the count is what the grab delivered, not
        // what was planned.
        fda->allFrames = G.pxfbuf;
        fda->nFrames = g.frames;
        ram = true;
      }
    } else if (si->onboardProc) {
      // A frame grabber that processes on board discriminates the scan itself.
      e = acquire_onboard(si, &g);
    } else {
      e = acquire_norm(si, &g);
      if (!e) fda->nFrames = g.frames;
    }
    progress_call(progress, 2, first, 0);
  }
  // An abort becomes an ordinary error code, so the clean-up still brings the axis to rest.
  if (!e && tb_check_abort && tb_check_abort(nullptr)) e = ERR_TIDEBASE_ABORTED;
  if (!e) {
    progress_call(progress, 3, second, 1);
    if (second && !si->acqRunning) (void)fg_set_live(si, 1);
  }

  // After the grab: what the analysis needs.
  double pifoc_gain = 1, ramp_cal = 1, sys_cal = 1, scaler = 1;
  if (!e && motor) {
    (void)mc_driver_table.set_velocity(mc, g.z_axis, saved_rate);
    // A focus scan leaves the axis where the grab ended; other motor scans go back to the start.
    if (!focus) (void)ac_vk_move_z(si, &g, z_start);
  }
  if (!e && !motor && rip->hdr.rampType != 17 && !focus) {
    sysPifoc* pf = si->pifoc;
    if ((pf && pf->noGainCorrection) || si->board_type == kBoardCan) {
      if (pf && pf->noGainCorrection && si->board_type != kBoardCan && rip->hdr.grabSkip == 3)
        scaler = 1.0165;
    } else {
      (void)vk_pifoc_update_time_on(si, inst_time_sec());
      if (!vk_pifoc_ramp_compensated(si)) {
        e = vk_calc_pifoc_time_gain(si, &pifoc_gain);
        if (rip->hdr.grabSkip == 3) scaler = 1.0165;
      } else {
        const int c = vk_get_pifoc_comp_gain(si, &pifoc_gain);
        // These two codes mean that no compensation gain is to be had, and the scan goes on with
        // 1; other results are real errors.
        if (c == ERR_PIFOC_COMP || c == ERR_PIFOC_GAIN) pifoc_gain = 1;
        else e = c;
      }
      if (!e) e = vk_save_pifoc_info(si);
    }
  }
  if (!e) {
    // Phase counts per frame, corrected by the factors of the axis in use. If a fringe had 512
    // counts, 0.75 fringes per frame would give 384, and a system calibration of 1.01 makes that
    // 387.84. The sign of the scan direction is applied last.
    double r = double(u_counts_per_fringe(fda->QuorRes)) * fda->fringesPerFrame * scaler / pifoc_gain;
    if (motor) {
      sys_cal = si->scanCal[1];
      r *= sys_cal * speed_ratio;
    } else if (rip->hdr.rampType != 17) {
      sys_cal = si->scanCal[0];
      r *= sys_cal;
      if (si->pifoc && si->pifoc->noGainCorrection && rip->hdr.scanCal > 0) {
        ramp_cal = rip->hdr.scanCal;
        r *= ramp_cal;
      }
    }
    fda->rampToPhase = float(r * sign);
  }
  if (!e && (fda->keepScanData || fda->saveScanData)) {
    swliScanHeader& h = G.hdr;
    // Clears comment, lot and part texts of the former scan; ac_vk_save_scan_data fills them in
    // again.
    h = swliScanHeader{};
    if (fda->swInfo) std::memcpy(G.sw, fda->swInfo, kSwInfoBytes);
    else std::memset(G.sw, 0, kSwInfoBytes);
    h.source = 0;
    h.sys_type = si->system_type;
    h.sys_board = si->boardVersion;
    h.sys_serial = si->sysSerial;
    h.inst_id = si->unitNumber;
    h.time_stamp = int64_t(std::time(nullptr));
    h.camera_width = fda->cameraWidth, h.camera_height = fda->cameraHeight;
    h.pixel_width = fda->pixelWidth, h.pixel_height = fda->pixelHeight, h.lateral_res = fda->lateralRes;
    h.obj_mag = fda->objectiveMag;
    h.wavelength_mean = float(fda->wavelengthMean), h.wavelength_band = float(fda->wavelengthBand);
    h.intf_scale_factor = 0.5f;
    h.sign = sign;
    h.scan_length = float(recorded_len);
    h.motor_scan = motor ? 1 : 0;
    h.n_frames = fda->nFrames;
    h.fringes_per_frame = fda->fringesPerFrame;
    h.pifoc_gain = float(pifoc_gain), h.ramp_scan_cal = float(ramp_cal), h.sys_scan_cal = float(sys_cal);
    h.slow_ramp_scaler = float(scaler);
    float pct = 0;
    (void)ac_llc_get_level_pct(si, &pct);
    h.light_level_pct = pct;
    h.num_disper = fda->numDisper;
    e = dm_resize_mask(&G.msk, &w, 1);
    if (!e) {
      // The byte 1 marks a pixel inside: the file carries it as the mask's bits, and a reload
      // keeps only the values whose mask byte shares a bit with it.
      G.msk.bits = 1;
      std::memset(G.msk.matrix, 1, size_t(mask_padded_width(w)) * size_t(w.height));
      (void)mt_clear_mask_where_invalid(out, &G.msk);
      uint8_t full = 0;
      mt_mask_status(&G.msk, nullptr, nullptr, &full, nullptr);
      // A mask without excluded pixels says nothing, so it is dropped and the writer gets null for
      // it.
      if (full) dm_free_mask(&G.msk);
    }
    if (!e && fda->numDisper > 0 && fda->dispRgnMap) {
      e = dm_resize_short(&G.region, &w, 1);
      if (!e) e = mt_copy_short_window(fda->dispRgnMap, &w, 32767, &G.region, &w);
    } else {
      dm_free_short(&G.region);
    }
    G.pfn_valid = G.contrast_valid = fda->pfn != nullptr;
    G.last_ram = ram;
    // Set last, so that a scan counts as savable only when its mask and region map were made as
    // well.
    if (!e) G.scan_present = true;
  }
  // Written before the analysis, so the raw data are on disk even if the analysis then fails.
  if (!e && fda->saveScanData) e = write_scan_data("data.swl");
  if (!e && tb_check_abort && tb_check_abort(nullptr)) e = ERR_TIDEBASE_ABORTED;
  if (!e) {
    // Without an analysis object the scan still succeeds and leaves its frames, maps and scale
    // factor.
    if (analysis) e = analysis->analyse(fda, out);
    if (!e) progress_call(progress, 4, second, 0);
  }

  // Clean-up, on every path: the instrument at rest as it was found.
  progress_call(progress, 0, first, 0);
  progress_call(progress, 0, second, 0);
  // Kept apart from `e` so that a failed wait cannot hide an earlier error; it is returned only if
  // nothing else went wrong.
  int wait = 0;
  if (!motor) {
    wait = rr_wait_ramp_done(si, 3);
    if (si->board_type != kBoardCan && si->pifoc) (void)vk_pifoc_move(si, si->pifoc->offset, 0);
  } else if (motion_changed) {
    (void)mc_driver_table.stop(mc, g.z_axis);
    (void)mc_driver_table.set_velocity(mc, g.z_axis, saved_rate);
    // After a successful focus scan the axis stays at the position found. In all other cases,
    // failures included, it returns to z_start.
    if (!(focus && !e)) {
      (void)mc_point(mc, g.z_axis, z_start);
      (void)mc_wait_for_stop(mc, g.z_axis);
    }
  }
  // Matches the two pushes of the set-up, and is skipped for ramps, which made none.
  if (pushed) {
    (void)mc_pop_joystick(mc);
    (void)mc_pop_pos_report(mc);
  }
  // Restarts live display only if it was running at entry and has not been started again
  // meanwhile.
  if (live && !si->acqRunning) (void)fg_set_live(si, 1);
  // Drops the borrowed descriptor, so the caller holds no pointer into a queue that the next scan
  // may resize.
  std::memset(&fda->queue, 0, sizeof fda->queue);
  dm_free_data(&scratch_pfn);
  dm_free_short(&scratch_contrast);
  // The maps in G stay allocated for reuse, but they are marked invalid and fda's pointers to them
  // are withdrawn.
  if (!fda->keepScanData) {
    dm_free_mask(&G.msk);
    dm_free_short(&G.region);
    G.pfn_valid = G.contrast_valid = false;
    fda->pfn = nullptr;
    fda->contrast = nullptr;
  }
  G.last_ram = ram;
  if (!e && wait) e = wait;
  return e;
}
