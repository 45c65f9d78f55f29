// What every acquisition of the measurement engine does to the instrument around its grabs: live
// video stopped and the acquisition's light level set, both undone on every way out; and the
// largest count of the camera mode in use.
#pragma once
#include <cmath>
#include <cstdio>
#include <string>

#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/board_link.h"
#include "instrument/frame_grabber.h"
#include "instrument/light_level.h"
#include "instrument/light_level_control.h"
#include "instrument/motion/motion.h"
#include "instrument/scan/scan_acquire.h"

namespace app_acquire {

// The analysis of the scan focus's own scan (a plain scan record), which the focus is handed: the
// focus may run inside an acquisition whose analysis reads a larger record.
int analyseFocusScan(fda_anal* f, datamat* out);
// The gauge's scan analysed as the focus scan's with the gauge's noise threshold of the phase
// connection (percent), in `count` dispersion regions (the faces; the map gives each pixel's,
// none: all region 0) with the system's and each face's material's values of each region (the
// largest float: not given).
struct GaugeScanParms {
  float noise_thresh = 0;
  int count = 1;
  const shortmat* map = nullptr;
  float sys_disper[2], sys_avg_k0[2], matl_pcor[2], matl_disper[2];
};
int analyseGaugeScan(fda_anal* f, datamat* out, const GaugeScanParms& regions);

class InstrumentHold {
 public:
  // Stops live video when it runs and sets the acquisition's level: 0 or a library error.
  int begin(sysInfo* si, const acParms& ac) {
    si_ = si;
    settleMs_ = ac.llc_settle_time;
    wasLive_ = si->acqRunning != 0;
    if (!wasLive_) return 0;
    int err = fg_set_live(si, 0);
    if (!err) err = setTemporaryLightLevel(si, ac.light_level, ac.llc_settle_time, &changed_, &previousMode_,
                                           &previousLevel_, &changed2_);
    return err;
  }
  ~InstrumentHold() {
    if (!si_ || !wasLive_) return;
    if (!si_->acqRunning) (void)fg_set_live(si_, 1);
    restoreLightLevel(si_, changed_, previousMode_, previousLevel_);
  }
  // A pause between acquisitions with live video running again: the light at the level found
  // before the acquisition, and the stage's joysticks (all six axes) for the user. resume gives
  // the acquisition back its level, and the light its settling time before the next grab: 0 or a
  // library error.
  void pause() {
    if (wasLive_) {
      sysCamera* cam = inst_current_camera(si_);
      if (si_->board_type != kBoardFtp && previousLevel_ < 0xFFFF && cam->light_level != previousLevel_) {
        pausedLevel_ = cam->light_level;
        (void)ac_llc_set_level(si_, previousLevel_);
      }
      (void)fg_set_live(si_, 1);
    }
    if (si_->motionCtrlInfo) joysticks_ = mc_push_joystick(si_->motionCtrlInfo, 63) == 0;
  }
  int resume() {
    if (joysticks_) (void)mc_pop_joystick(si_->motionCtrlInfo);
    joysticks_ = false;
    int err = 0;
    if (wasLive_) err = fg_set_live(si_, 0);
    if (!err && pausedLevel_ >= 0) {
      err = ac_llc_set_level_and_wait(si_, pausedLevel_);
      if (!err && settleMs_ > 0 && inst_sleep_ms) inst_sleep_ms(settleMs_);
    }
    pausedLevel_ = -1;
    return err;
  }
  // Whether the acquisition's level differs from the live one, so the light must settle first.
  bool levelChanged() const { return changed_ != 0; }
  InstrumentHold() = default;
  InstrumentHold(const InstrumentHold&) = delete;
  InstrumentHold& operator=(const InstrumentHold&) = delete;

 private:
  sysInfo* si_ = nullptr;
  bool wasLive_ = false;
  int changed_ = 0, previousMode_ = 0, previousLevel_ = 0xFFFF, changed2_ = 0, pausedLevel_ = -1, settleMs_ = 0;
  bool joysticks_ = false;
};

// 2^bits - 1 for the bit depth of the camera mode in use; 255 when the record names none.
inline double camera_full_scale(const sysInfo* si) {
  const int slot = si->acqModeSlot >= 0 && si->acqModeSlot < 6 ? si->acqModeSlot : 0;
  const int bits = si->modeParams[12 + slot];
  return bits > 0 && bits < 32 ? std::ldexp(1.0, bits) - 1 : 255.0;
}

// The text of the warning window up while a phase (mode 0, with its bucket count) or a fringe
// (mode 1) acquisition grabs, more precise in diagnostic mode; empty for the other modes.
std::string acquiring_text(int acqMode, int buckets);

// Makes the phase ramp at `index` resident, under a window saying so unless `quiet`: 0 or a
// library error. A resident ramp loads nothing and shows nothing.
int load_phase_ramp(sysInfo* si, int index, int32_t rampGain, bool quiet);

// The frames of a set of buckets the acquisition leaves its caller: the 16-bit frames when they
// hold data, else the queue's. More than four buckets with the fringes removed give one intensity
// image; otherwise the first bucket, or every bucket with the diagnostic option that keeps them.
int keep_buckets(const fbmat& fb, const acmat* frames, bool removeFringes, double fullScale, acmat* out);

// The fringe contrasts of a set of more than three buckets (the 16-bit frames when they hold data,
// else the queue's) into the slots the record names (each a double, either absent): the reference
// inside the reference mask, the test inside the test mask, the threshold min_mod_pct of the full
// scale. Without either mask both are the whole frames' and the test's is a copy. A contrast that
// cannot be measured is the largest double; the acquisition goes on.
void fringe_contrasts(const fbmat& fb, const acmat* frames, const acqParms& ap);

}  // namespace app_acquire
