// Intensity acquisitions: one set of frames (a plain frame, or the buckets of the phase ramp) with
// the modulation and PZT-calibration maps of those buckets, a stream of successive frames into a
// frame queue, and the phase of one fringe frame by its spatial carrier.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/acquire_instrument.h"
#include "app/engine/app2.h"
#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/busy_box.h"
#include "analysis/image_contrast.h"
#include "analysis/texture/frames/intensity_image.h"
#include "analysis/texture/frames/spatial_carrier.h"
#include "analysis/wavelength_tuning/ac_frames.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/map/frame_modulation.h"
#include "core/map/intensity_invert.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/window.h"
#include "files/data_file/data_file.h"
#include "instrument/autofocus/autofocus.h"
#include "instrument/phase_acquisition/frame_average.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/phase_acquisition/phase_acquire.h"
#include "instrument/ramps/ramp_entry.h"
#include "model/startup/abort_check.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "phase/phase_step.h"

using namespace app_cells;

namespace {

constexpr int32_t kMsgNotImplemented = 476, kMsgAborted = 916, kMsgNotEnoughData = 774, kMsgProfileWithMask = 330,
                  kMsgAcqParmsNotSet = 23;
constexpr int32_t kIntensityScanMode = 2, kPhaseMode = 0, kSnapFringeMode = 8;

// An acquisition asked of an unfilled record: logged and answered with its message.
bool acqParmsNotSet(const char* operation, int32_t* uiErr) {
  tb_printf("%s: masterModel acqParms structure not set\n", operation);
  *uiErr = kMsgAcqParmsNotSet;
  return false;
}
// The camera whose frames come dark-for-bright.
constexpr int32_t kInvertedCamera = 14;


// The local frame records of one acquisition: the queue of a single grab and the 16-bit frames of
// an averaged one.
struct Grab {
  fbmat fb;
  acmat frames;
  Grab() {
    dm_init_fbmat(&fb);
    dm_init_ac(&frames);
  }
  ~Grab() {
    dm_free_fbmat(&fb);
    dm_free_ac(&frames);
  }
  Grab(const Grab&) = delete;
  Grab& operator=(const Grab&) = delete;
  bool averaged() const { return frames.matrix != nullptr; }
  const windowInfo& window() const { return averaged() ? frames.window : fb.stored; }
};

// The grab window inside the queue's stored area: the acquisition window where it fits.
windowInfo single_frame_window(const Grab& g, const windowInfo& acWindow) {
  windowInfo w = g.fb.stored;
  if (wn_intersect(&acWindow, &g.fb.stored, &w)) w = g.fb.stored;
  return w;
}

// n frames, from the first, of the 16-bit frames when they hold data, else of the queue over
// window w (their range the camera's full scale).
int keep_frames(const fbmat& fb, const acmat* frames, const windowInfo& w, int16_t n, double fullScale, acmat* out) {
  if (frames && frames->matrix) {
    if (int e = dm_resize_ac(out, &frames->window, n, 0)) return e;
    return mt_copy_ac_frames(frames, out);
  }
  if (int e = dm_resize_ac(out, &w, n, 0)) return e;
  if (int e = mt_copy_fb_to_ac(&fb, out, false)) return e;
  out->range = uint16_t(fullScale);
  return 0;
}

// The acquiring window's text: an intensity grab says so, the other modes read as a phase or
// fringe grab.
std::string intensity_acquiring_text(int32_t acqMode, int32_t buckets) {
  if (acqMode == 3) return messageText(startupSettings.diagnosticsEnabled ? 15 : 14);
  return app_acquire::acquiring_text(acqMode == 1 ? 1 : 0, buckets);
}

}  // namespace

int app_acquire::keep_buckets(const fbmat& fb, const acmat* frames, bool removeFringes, double fullScale, acmat* out) {
  const bool averaged = frames && frames->matrix;
  const int16_t buckets = averaged ? frames->n_frames : fb.n_buckets;
  const windowInfo& w = averaged ? frames->window : fb.stored;
  if (buckets > 4 && removeFringes) {
    if (int e = dm_resize_ac(out, &w, 1, 0)) return e;
    uint8_t saturated = 0;
    return averaged ? mt_ac_intensity(frames, out, &saturated) : mt_fb_intensity(const_cast<fbmat*>(&fb), out, &saturated);
  }
  const bool all = (startupSettings.diagnosticOptions & kDiagKeepAllBuckets) != 0;
  // Told only to a user who may read it: a sequence's acquisitions keep their boxes to themselves.
  if (all && buckets > 1 && interactiveMode && !(App2::quietFlag & 1) && !App::sequenceRunning) {
    char text[96];
    std::snprintf(text, sizeof text, " Diagnostic option 0x%x: Keeping all intensity data buckets ", kDiagKeepAllBuckets);
    app_host().showFor(text, 1.0);
  }
  return keep_frames(fb, frames, w, all ? buckets : int16_t(1), fullScale, out);
}

void app_acquire::fringe_contrasts(const fbmat& fb, const acmat* frames, const acqParms& ap) {
  const bool averaged = frames && frames->matrix;
  if ((averaged ? frames->n_frames : fb.n_buckets) <= 3) return;
  auto* ref = static_cast<double*>(ap.fringe_contrast_mats[0]);
  auto* test = static_cast<double*>(ap.fringe_contrast_mats[1]);
  const double f = ap.min_mod_pct / 100;
  auto contrast = [&](const mask* m, double* out) {
    (void)(averaged ? mt_ac_image_contrast(frames, f, m, out) : mt_fb_image_contrast(&fb, f, m, out));
  };
  if (ref) contrast(ap.ref_mask, ref);
  if (!test) return;
  if (ref && !ap.ref_mask && !ap.test_mask) *test = *ref;
  else contrast(ap.test_mask, test);
}

bool App2::acquireIntensity(sysInfo* si, const windowInfo* acWindow, acParms* callerAc, acmat* acMat, datamat* modMat,
                            datamat* rampCalMat, int32_t* uiErr) {
  acqParms& ap = acqParms_;
  *uiErr = 0;
  // Only a filled record describes an acquisition; any other caller is told so, and the program
  // goes on.
  if (!ap.valid) return acqParmsNotSet("acquireIntensity", uiErr);
  if (!si || !acWindow || !callerAc) {
    *uiErr = errorNumToMessage(ERR_INVALID_PARAM);
    return false;
  }
  int32_t msg = 0;
  int err = 0;
  if (ap.acq_mode == kIntensityScanMode) {
    tb_printf("acquireMode ACQUIRE_SCAN is not implemented in %s\n",
              "acquireIntensity:acWindow:acParms:acMat:modMat:rampCalMat:uiErr:");
    *uiErr = kMsgNotImplemented;
    return false;
  }
  int32_t buckets = 1;
  if (ap.acq_mode == kPhaseMode) {
    if (ap.ramp_index < 0 || ap.ramp_index >= si->rampCount) {
      *uiErr = errorNumToMessage(ERR_INVALID_RAMP_INDEX);
      return false;
    }
    si->rampIndex = ap.ramp_index;
    buckets = si->rampTable[ap.ramp_index].hdr.nBuckets;
    if ((err = app_acquire::load_phase_ramp(si, ap.ramp_index, callerAc->ramp_gain, quietFlag & 1))) {
      *uiErr = errorNumToMessage(err);
      return false;
    }
  } else {
    si->rampIndex = -1;
  }
  // The "do not touch" window while the instrument grabs; a Snap Fringe grab leaves it to its
  // caller, which shows its own.
  MsgBox* box = nullptr;
  if (ap.acq_mode != kSnapFringeMode && !(quietFlag & 1) && intensityWindow_ == 1)
    box = show_busy_box(intensity_acquiring_text(ap.acq_mode, buckets), true);
  const double fullScale = app_acquire::camera_full_scale(si);
  app_acquire::InstrumentHold hold;
  err = hold.begin(si, *callerAc);
  acParms ac = *callerAc;
  ac.n_buckets = buckets;
  const int first = ap.wavelen_sel[0] >= 0 && ap.wavelen_sel[0] < 5 ? ap.wavelen_sel[0] : 0;
  const float lambda = ap.wavelength_in[first];
  Grab g;

  if (!err && app2_parts::aborted()) msg = kMsgAborted;
  if (!err && !msg && buckets == 1) {
    // One frame has no fringes to judge focus and tilt by: the part is levelled by the light it
    // sends back and focused by the sharpness of its image before the frame is taken.
    if (ap.auto_tilt)
      err = af_intensity_tilt(si, acWindow, true, 0.5, 0.25, ap.auto_tilt_max_adjust, ap.auto_tilt_x, ap.auto_tilt_y, 0);
    if (!err && ap.focus) {
      double focusChange = 0;
      err = af_image_contr_scan_focus(si, acWindow, &focusChange, ap.focus_adjust, ap.focus_offset);
    }
    if (!err) err = ac_acquire(si, &ac, acWindow, &g.fb, &g.frames);
    if (!err && ac.sw_llc) callerAc->light_level = ac.light_level;
    if (!err && acMat) err = keep_frames(g.fb, &g.frames, single_frame_window(g, *acWindow), 1, fullScale, acMat);
    if (!err && acMat && si->cameraType == kInvertedCamera) err = mt_invert_ac(acMat);
  } else if (!err && !msg) {
    // The search ends with a frame set grabbed where it left the stage: those are the frames,
    // unless this grab controls the light, calibrates the ramp or averages, which the search's
    // grabs do not.
    bool grabbed = false;
    if (ap.auto_tilt || ap.focus) {
      const bool reuse = !ac.sw_llc && !ac.ramp_cal && ac.avg_count <= 1;
      ap.wavelength_in[0] = lambda;
      msg = phaseAutoFocusAndTilt(si, acWindow, &ac, reuse ? &g.fb : nullptr);
      grabbed = reuse && g.fb.n_buckets == ac.n_buckets && (g.fb.matrix || g.fb.blocks);
    }
    if (!msg && !grabbed) err = ac_acquire(si, &ac, acWindow, &g.fb, &g.frames);
    if (!msg && !err) {
      if (ac.sw_llc) callerAc->light_level = ac.light_level;
      if (ac.ramp_cal) callerAc->ramp_gain = ac.ramp_gain;
      if (modMat) err = dm_resize_data(modMat, g.averaged() ? &g.frames.window : &g.fb.window, 0);
      if (modMat && !err) err = g.averaged() ? mt_ac_modulation_map(&g.frames, modMat) : mt_fb_modulation_map(&g.fb, 0, modMat);
    }
    if (!msg && !err && rampCalMat) {
      const int32_t T = std::max(1, int(ap.min_mod_pct / 100 * fullScale));
      err = dm_resize_data(rampCalMat, &g.window(), 0);
      if (!err) err = g.averaged() ? cv_benwick(&g.frames, T, rampCalMat) : cv_benwick_fb(&g.fb, T, rampCalMat);
    }
    if (!msg && !err && acMat) err = app_acquire::keep_buckets(g.fb, &g.frames, ap.rem_fringes, fullScale, acMat);
    if (!msg && !err && acMat) app_acquire::fringe_contrasts(g.fb, &g.frames, ap);
  }
  if (!err && !msg) {
    if (app2_parts::aborted()) {
      msg = kMsgAborted;
    } else {
      // Slot 0 holds what the grab ran at: the first selected wavelength and its bandwidth.
      ap.wavelength_in[0] = lambda;
      ap.bandwidth_in[0] = ap.bandwidth_in[first];
    }
  }
  remove_busy_box(box);
  if (!msg && err) msg = errorNumToMessage(err);
  *uiErr = msg;
  return msg == 0;
}

bool App2::acquireIntenStrm(sysInfo* si, const windowInfo* acWindow, acParms* callerAc, acmat*, fbmat* fbMat,
                            int32_t* uiErr) {
  acqParms& ap = acqParms_;
  *uiErr = 0;
  if (!ap.valid) return acqParmsNotSet("acquireIntenStrm", uiErr);
  if (!si || !acWindow || !callerAc || !fbMat) {
    *uiErr = errorNumToMessage(ERR_INVALID_PARAM);
    return false;
  }
  if (ap.acq_mode == kPhaseMode || ap.acq_mode == kIntensityScanMode) {
    tb_printf("Acquire Mode is not implemented in %s\n", "acquireIntenStrm:acWindow:acParms:acMat:fbMat:uiErr:");
    *uiErr = kMsgNotImplemented;
    return false;
  }
  si->rampIndex = -1;
  const int16_t n = fbMat->n_buckets;
  app_acquire::InstrumentHold hold;
  int err = hold.begin(si, *callerAc);
  int32_t msg = 0;
  acParms ac = *callerAc;
  const int first = ap.wavelen_sel[0] >= 0 && ap.wavelen_sel[0] < 5 ? ap.wavelen_sel[0] : 0;
  const float lambda = ap.wavelength_in[first];
  if (!err && app2_parts::aborted()) msg = kMsgAborted;
  if (!err && !msg) {
    ac.avg_count = 0;
    ac.n_buckets = n;
    acmat frames;
    dm_init_ac(&frames);
    err = ac_acquire_inten_strm(si, &ac, acWindow, fbMat, &frames);
    dm_free_ac(&frames);
    if (!err && ac.sw_llc) callerAc->light_level = ac.light_level;
    if (!err && app2_parts::aborted()) msg = kMsgAborted;
    if (!err && !msg) {
      ap.wavelength_in[0] = lambda;
      ap.bandwidth_in[0] = ap.bandwidth_in[first];
    }
  }
  if (!msg && err) msg = errorNumToMessage(err);
  *uiErr = msg;
  return msg == 0;
}

int32_t App2::processIntensDatamat(acmat* frames, datamat* out, efiParams* parms, int32_t bits) {
  if (!frames || !frames->matrix || !out || !parms) return errorNumToMessage(ERR_INVALID_PARAM);
  int err = dm_resize_data(out, &frames->window, 0);
  if (!err) err = mt_copy_ac_frame_to_data(frames, 0, 0, out);
  rt::Object* editor = windows().maskEditor;
  const mask* m = editor && editor->respondsTo(rt::sel<"acquisitionMask">)
                      ? static_cast<const mask*>(editor->perform(rt::sel<"acquisitionMask">).ptr())
                      : nullptr;
  if (m && !m->matrix) m = nullptr;
  const int32_t normalise = keyOf(this, "P_EFI_INTENS_NORM");
  if (!err) err = efi_process(out, out, parms, normalise, bits, m ? 1 : 0);
  windowInfo both{};
  if (!err && m && wn_intersect(&m->window, &out->window, &both) == 0) {
    for (int y = both.y; y < both.y + both.height; ++y)
      for (int x = both.x; x < both.x + both.width; ++x)
        if (!(*mt_mask_elem(m, int16_t(x), int16_t(y)) & m->bits)) *mt_data_elem(out, int16_t(x), int16_t(y)) = kNoData;
  }
  return err ? errorNumToMessage(err) : 0;
}

int32_t App2::acquireIlluminationProfile(sysInfo* si, const AcqPrepared& prepared, acParms* ac, acmat* frames,
                                         std::string* text) {
  if (prepared.acqMask) return kMsgProfileWithMask;
  if (interactiveMode && !(quietFlag & 1)) app_host().confirmError(" Block the test return beam. ");
  busy(true);
  // One acquiring window over both grabs, the first and the averaged one.
  struct ProfileWindow {
    App2* app;
    MsgBox* box;
    ProfileWindow(App2* a, MsgBox* b) : app(a), box(b) { app->intensityWindow_ = 0; }
    ~ProfileWindow() {
      remove_busy_box(box);
      app->intensityWindow_ = 1;
    }
    ProfileWindow(const ProfileWindow&) = delete;
    ProfileWindow& operator=(const ProfileWindow&) = delete;
  } profileWindow(this, quietFlag & 1 ? nullptr : show_busy_box(messageText(14), true));
  const bool wasLive = si->acqRunning != 0;
  int32_t msg = 0;
  int32_t uiErr = 0;
  if (!acquireIntensity(si, &prepared.window, ac, frames, nullptr, nullptr, &uiErr)) msg = uiErr ? uiErr : kMsgAborted;
  // The reference is the brightest one per cent of the valid values (0xFFFF, which sorts first,
  // is left out).
  int32_t reference = 0;
  if (!msg) {
    const int64_t size = int64_t(frames->window.width) * frames->window.height * frames->n_frames;
    const int64_t n = int64_t(0.01 * double(size)) - 1;
    std::vector<uint16_t> values(frames->matrix, frames->matrix + size);
    values.erase(std::remove(values.begin(), values.end(), uint16_t(0xFFFF)), values.end());
    if (n < 1 || int64_t(values.size()) < n + 1) {
      msg = kMsgNotEnoughData;
    } else {
      std::nth_element(values.begin(), values.begin() + n, values.end(), std::greater<>());
      reference = values[size_t(n)];
    }
  }
  // As many averages as bring the reference to 40000 counts. A dark field (the reference 0) or one
  // so dim that the count leaves the record's field would divide by zero or wrap: refused.
  if (!msg && (reference <= 0 || 40000 / reference > INT16_MAX)) {
    *text = " Not enough light for an illumination profile. ";
    msg = -1;
  }
  if (!msg) {
    ac->avg_count = int16_t(40000 / reference);
    fbmat fb;
    dm_init_fbmat(&fb);
    windowInfo window = prepared.window;
    // The average is of the live stream, which must run in the acquisition's camera mode: a
    // live view in another mode (another size or depth) cannot fill the acquisition's frames.
    const int8_t liveSlot = si->liveModeSlot, liveSub = si->liveSubsample;
    const bool otherMode = liveSlot != si->acqModeSlot || liveSub != si->acqSubsample;
    if (otherMode && si->acqRunning) (void)fg_set_live(si, 0);
    si->liveModeSlot = si->acqModeSlot, si->liveSubsample = si->acqSubsample;
    if (int e = ac_acquire_avg(si, ac, &window, &fb, frames)) msg = errorNumToMessage(e);
    if (otherMode && si->acqRunning) (void)fg_set_live(si, 0);
    si->liveModeSlot = liveSlot, si->liveSubsample = liveSub;
    if (wasLive && !si->acqRunning) (void)fg_set_live(si, 1);
    dm_free_fbmat(&fb);
    if (!wasLive && si->acqRunning) (void)fg_set_live(si, 0);
  }
  datamat raw;
  dm_init_data(&raw);
  if (!msg) {
    const windowInfo wide = wn_aligned4(frames->window);
    int e = dm_resize_double(&illumMap_, &wide, 0);
    if (!e) e = dm_resize_data(&raw, &wide, 0);
    if (e) msg = errorNumToMessage(e);
  }
  if (!msg) {
    const windowInfo& fw = frames->window;
    const int64_t plane = int64_t(fw.width) * fw.height;
    uint16_t top = 0;
    for (int64_t i = 0; i < plane; ++i)
      if (frames->matrix[i] != 0xFFFF) top = std::max(top, frames->matrix[i]);
    std::fill(illumMap_.matrix, illumMap_.matrix + illumMap_.size, 0.0);
    std::fill(raw.matrix, raw.matrix + raw.size, 0);
    for (int y = 0; y < fw.height; ++y)
      for (int x = 0; x < fw.width; ++x) {
        const uint16_t v = frames->matrix[int64_t(y) * fw.width + x];
        const int16_t cx = int16_t(fw.x + x), cy = int16_t(fw.y + y);
        *mt_double_elem(&illumMap_, cx, cy) = v != 0xFFFF && top > 0 ? double(v) / top : 0.0;
        *mt_data_elem(&raw, cx, cy) = v;
      }
    illumValid(1);
    const std::string path = getIlluminationPath();
    if (!path.empty()) {
      const swinfo sw = softwareRecord();
      if (int e = df_write_data_file(path.c_str(), &sw, dfattrPtr(), nullptr, &raw)) msg = errorNumToMessage(e);
    }
  }
  if (!msg) {
    setState(this, "A_VIBRATION_GEN_ILLUM_PROFILE", stateOf(this, "P_VIBRATION_GEN_ILLUM_PROFILE"));
    setText(this, "A_ILLUMINATION_FILE", textOf(this, "P_ILLUMINATION_FILE").c_str());
    withoutCellReactions([&] { setState(this, "P_VIBRATION_GEN_ILLUM_PROFILE", false); });
  }
  dm_free_data(&raw);
  busy(false);
  return msg;
}
