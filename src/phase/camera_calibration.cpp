/*
 * Measures the camera's bad pixels and its pedestal in each acquisition mode at subsampling 1, 2
 * and 4, and stores the results in files. Both full passes note the mode, factor and live-video
 * state held in the shared sysInfo record, step through the configurations, and then ask for the
 * noted state back. A configuration has to be made current before anything is grabbed, because the
 * window and sample format are read from that record. Bad-pixel blocks are gathered in memory and
 * written as one file at the end, whereas each pedestal is written as soon as it is measured.
 */
#include "phase/camera_calibration.h"

#include <cstring>
#include <vector>

#include "analysis/camera_pixel_stats.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/system/timer.h"
#include "files/data_file/data_file.h"
#include "instrument/frame_grabber.h"
#include "instrument/phase_acquisition/bad_pixels.h"
#include "instrument/phase_acquisition/camera_pedestal.h"

namespace {

constexpr int kFactors[] = {1, 2, 4};
constexpr int kGrabTimeoutS = 10;
// Live video is asked back this often at the end before its error is given up to the caller.
constexpr int kLiveRestarts = 5;

// A queue freed on every way out.
struct Queue {
  fbmat f;
  Queue() { dm_init_fbmat(&f); }
  ~Queue() { dm_free_fbmat(&f); }
  // Copying is barred because two copies would free the same buffers.
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;
};

// A slot outside 0 to 5 falls back to 0, which keeps the modeParams lookups within their six-entry
// groups.
int mode_slot(const sysInfo* si) { return si->acqModeSlot >= 0 && si->acqModeSlot < 6 ? si->acqModeSlot : 0; }

// The full window of the current configuration in its delivered pixels.
windowInfo grab_window(const sysInfo* si) {
  // A factor below 1 counts as 1, which also avoids a division by zero. The division truncates:
  // 1001 pixels at factor 4 give 250.
  const int sub = si->acqSubsample < 1 ? 1 : si->acqSubsample;
  return windowInfo{0, 0, int16_t(si->acqWidth / sub), int16_t(si->acqHeight / sub)};
}

// The acquisition mode and subsampling made current, live video stopped.
int use_configuration(sysInfo* si, int slot, int factor) {
  acqWindowSettings req{slot, si->grab_skip, factor, {}};
  int e = pl_set_acq_window(si, nullptr, &req, nullptr, nullptr);
  if (!e) e = pl_update_sysinfo(si, 0);
  // Stopping live video comes last and must succeed, since both measurements refuse to grab while
  // acqRunning is set.
  if (!e) e = fg_set_live(si, 0);
  return e;
}

// The configuration and live video of the start given back; the first error.
int restore(sysInfo* si, int slot, int factor, int live, int attempts) {
  acqWindowSettings req{slot, si->grab_skip, factor, {}};
  int e = pl_set_acq_window(si, nullptr, &req, nullptr, nullptr);
  if (!e) e = pl_update_sysinfo(si, 0);
  int back = 0;
  // Live video is tried even if the window could not be set. Each try overwrites the last result,
  // so two failures followed by a success count as success.
  for (int k = 0; k < attempts; ++k)
    if (!(back = fg_set_live(si, live))) break;
  return e ? e : back;
}

int modes_of(const sysInfo* si) { return si->primaryModeCount < 6 ? si->primaryModeCount : 6; }

// Without an installed hook the calibration cannot be interrupted.
bool aborted() { return tb_check_abort && tb_check_abort(nullptr); }

}  // namespace

int cam_grab_stack(sysInfo* si, fbmat* fb) {
  if (!si || !fb) return ERR_INVALID_PARAM;
  const int slot = mode_slot(si);
  // Sample sizes start at index 6 and resolutions at index 12, so slot 2 reads entries 8 and 14.
  fb->elem_size = si->modeParams[6 + slot];
  fb->elem_res = si->modeParams[12 + slot];
  const windowInfo w = grab_window(si);
  if (int e = dm_resize_fbmat(fb, &w, kCamStackFrames, 1)) return e;
  // The grab below would stop live video for its time; a stack is only taken in the dark with
  // live video already off.
  if (si->acqRunning) return ERR_INVALID_PARAM;
  return fg_grab_buckets(si, fb, kCamStackFrames, kGrabTimeoutS);
}

// With write at 0 the configurations are measured and the blocks discarded, leaving the return
// code as the only result.
int cam_bad_pix_calibrate_all(sysInfo* si, int write) {
  if (!si) return ERR_SYS_INFO_NOT_AVAIL;
  if (si->board_type == kBoardNone) return ERR_WRONG_INSTR_BOARD;
  if (write) cb_free_bad_pixels(si);
  const int saved_slot = si->acqModeSlot, saved_factor = si->acqSubsample < 1 ? 1 : si->acqSubsample;
  const int saved_live = si->acqRunning;
  std::vector<cbBadInfo> blocks;
  int err = 0;
  Queue q;
  for (int slot = 0; !err && slot < modes_of(si); ++slot) {
    for (int factor : kFactors) {
      // Failing to switch ends the whole pass, unlike a failed grab, which skips one
      // configuration.
      if ((err = use_configuration(si, slot, factor))) break;
      // A full list is no error: the blocks gathered so far are still written.
      if (blocks.size() >= size_t(kCbMaxBlocks)) break;
      cbBadInfo b{};
      dm_init_slice(&b.pixels);
      // A configuration the camera cannot deliver is left out of the file.
      if (cam_grab_stack(si, &q.f)) continue;
      if ((err = cam_bad_pix_stats(&q.f, &b.pixels))) {
        // This block is not in the list yet, so the cleanup loop below would miss it.
        dm_free_slice(&b.pixels);
        break;
      }
      const windowInfo w = grab_window(si);
      b.grabMode = si->acqModeSlot;
      b.grabUnder = factor;
      b.grabWidth = w.width;
      b.grabHeight = w.height;
      b.grabRate = float(si->camera_rate);
      blocks.push_back(b);
    }
    // Checked once per mode, after its factors. An abort counts as an error, so no file is
    // written.
    if (!err && aborted()) err = ERR_TIDEBASE_ABORTED;
  }
  if (!err && write) {
    char path[kCbPathBytes];
    err = gen_bad_pix_filename(nullptr, nullptr, path, si);
    if (!err) err = cb_write_bad_pix_file(path, blocks.data(), int32_t(blocks.size()));
    if (!err) {
      si->badPixelFileFlag = 1;
      err = cb_load_bad_pix_file(si);
    }
  }
  for (cbBadInfo& b : blocks) dm_free_slice(&b.pixels);
  const int back = restore(si, saved_slot, saved_factor, saved_live, 1);
  // A calibration error takes precedence over one from restoring.
  return err ? err : back;
}

int cam_ped_measure(sysInfo* si) {
  if (!si) return ERR_INVALID_PARAM;
  const int slot = mode_slot(si);
  const windowInfo w = grab_window(si);
  Queue q;
  q.f.elem_size = si->modeParams[6 + slot];
  q.f.elem_res = si->modeParams[12 + slot];
  if (int e = dm_resize_fbmat(&q.f, &w, 1, 0)) return e;
  DataOwner sum;
  if (int e = sum.alloc(w, int32_t(0))) return e;
  const size_t n = size_t(w.width) * size_t(w.height);
  for (int k = 0; k < kCamPedFrames; ++k) {
    if (si->acqRunning) return ERR_INVALID_PARAM;
    if (int e = fg_grab_buckets(si, &q.f, 1, kGrabTimeoutS)) return e;
    // Pixels are summed, not averaged: samples 10, 12 and 11 leave 33. The frame count is stored
    // with the sum in intens_avg_cnt.
    int32_t* s = sum.m.matrix;
    if (q.f.elem_size == 1) {
      const auto* p = static_cast<const uint8_t*>(q.f.blocks[0]);
      for (size_t i = 0; i < n; ++i) s[i] += p[i];
    } else {
      const auto* p = static_cast<const uint16_t*>(q.f.blocks[0]);
      for (size_t i = 0; i < n; ++i) s[i] += p[i];
    }
  }
  peakvalInfo pv{};
  if (int e = pv_peakval(&sum.m, &w, &pv)) return e;
  char path[kCpPathBytes];
  if (int e = gen_cam_ped_filename(nullptr, nullptr, path, si)) return e;
  dfAttr attr{};
  attr.time_stamp = int32_t(u_time_sec());
  attr.intf_scale_factor = 0.5f;
  attr.wavelength_in = 6.328e-07f;
  attr.obliquity_factor = 1.0f;
  attr.intens_avg_cnt = kCamPedFrames;
  attr.camera_width = w.width;
  attr.camera_height = w.height;
  return df_write_data_file(path, nullptr, &attr, nullptr, &sum.m);
}

int cam_ped_calibrate_all(sysInfo* si) {
  if (!si) return ERR_SYS_INFO_NOT_AVAIL;
  if (si->board_type == kBoardNone) return ERR_WRONG_INSTR_BOARD;
  const int saved_slot = si->acqModeSlot, saved_factor = si->acqSubsample < 1 ? 1 : si->acqSubsample;
  const int saved_live = si->acqRunning;
  bool stop = false;
  for (int slot = 0; !stop && slot < modes_of(si); ++slot) {
    for (int factor : kFactors) {
      if (use_configuration(si, slot, factor)) {
        stop = true;
        break;
      }
      // A configuration that fails leaves no file; the others are still measured.
      (void)cam_ped_measure(si);
    }
    // The files already written stay when the user stops the calibration.
    if (aborted()) stop = true;
  }
  return restore(si, saved_slot, saved_factor, saved_live, kLiveRestarts);
}
