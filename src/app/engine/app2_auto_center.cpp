// Auto Center of the pole-tip applications: the records built for the centring, the instrument
// checked as for the focus commands, and the stage moved so that the brightest region of the size
// the application names comes under the test window, or the test and reference masks moved onto
// the MR pole tips found in a scan (the stage moved when they would not fit); the errors found
// are published.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/acquire_instrument.h"
#include "app/engine/app2.h"
#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/busy_box.h"
#include "app/masks/mask_editor.h"
#include "analysis/slider/pole_tip_levels.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/map/data_window.h"
#include "core/region/mask_ops.h"
#include "core/sys_info.h"
#include "core/window.h"
#include "hardware/interf_hw.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/align_view.h"
#include "hardware/auto_center.h"
#include "instrument/light_level.h"
#include "instrument/motion/motion.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/class.h"

using namespace app_cells;

namespace {

constexpr int32_t kCenterMsgNoInstrument = 781, kMsgNotInterferometer = 610, kMsgNoFrameGrabber = 798, kCenterMsgAlignMode = 608,
                  kCenterMsgEmptyMask = 363;
constexpr int32_t kMsgNoMode = 91, kMsgNotImplemented = 92, kMsgWrongInstrument = 93, kCenterMsgLateralCal = 682,
                  kMsgNoScanData = 828, kCenterMsgNoObjective = 813, kMsgTestMask = 1100, kMsgTestAndRefMasks = 1098;
constexpr int32_t kPhaseMode = 0, kScanMode = 2;
constexpr int32_t kPoleTip = 2, kMrPoleTip = 4, kMrPtrApp = 5;

const mask* editor_mask(rt::Object* editor, rt::Sel op) {
  const mask* m = editor && editor->respondsTo(op) ? static_cast<const mask*>(editor->perform(op).ptr()) : nullptr;
  return m && m->matrix ? m : nullptr;
}

constexpr int32_t kMsgNoPoleTips = 88, kMsgMasksCannotMove = 89, kMsgNoController = 784;
constexpr double kInchesPerMetre = 39.37;

// A camera window in the pixels of the scan's data (the scale factors are the centring's own).
int map_to_data(const windowInfo& camera, const windowInfo& w, const windowInfo* data, windowInfo* out) {
  int32_t fx = 1, fy = 1;
  return wn_map_window(&camera, &w, data, out, &fx, &fy);
}

// Centring the MR pole tips found in the scan's intensity map under the test and reference masks:
// the mask figures are moved onto them when both windows then fit in the acquisition mask, else
// the stage brings the tips under the masks put back at the real origin.
struct PoleTipCentring {
  App2* app;
  sysInfo* si;
  const datamat* data;
  const windowInfo* dataWindow;
  windowInfo camera;
  int32_t fx, fy;
  double res;  // metres per data pixel
  bool mayMove;

  // A data-pixel length in camera pixels (whole-number division for a finer data grid).
  static int to_camera(int v, int32_t f) { return f > 0 ? v / f : v * -f; }

  int32_t run(acqParms& ap, const windowInfo& testData, const windowInfo& referenceCamera, double regionY,
              double p1Width, int32_t* moved, int* err) {
    MaskEditor* editor = mask_editor();
    if (!editor) return kMsgTestAndRefMasks;
    // The acquisition mask's window in data pixels, kept clear of the border a coarser camera
    // grid leaves.
    const mask* acqMask = editor_mask(editor, rt::sel<"acquisitionMask">);
    ap.acq_mask = const_cast<mask*>(acqMask);
    windowInfo maskCamera = camera, maskData{}, referenceData{};
    if (acqMask && (*err = mt_find_mask_window(acqMask, nullptr, &maskCamera))) return 0;
    if ((*err = map_to_data(camera, maskCamera, dataWindow, &maskData))) return 0;
    if (fx > 1 || fy > 1) {
      maskData.x = int16_t(maskData.x + fx), maskData.y = int16_t(maskData.y + fy);
      maskData.width = int16_t(maskData.width - 2 * fx), maskData.height = int16_t(maskData.height - 2 * fy);
    }
    if ((*err = map_to_data(camera, referenceCamera, dataWindow, &referenceData))) return 0;

    int16_t pole[2] = {0, 0};
    int32_t level = 0;
    *err = rw_find_mr_pole_tips(data, int(p1Width + 0.5), int(regionY + 0.5), pole, &level);
    if (*err == ERR_NOT_ENOUGH_DATA || *err == ERR_PTR_NO_POLE_DATA) {
      *err = 0;
      return kMsgNoPoleTips;
    }
    if (*err) return 0;

    if (rw_moved_windows_inside(&maskData, &testData, &referenceData, pole)) {
      // The figures follow the tips; camera pixels count y upwards, data rows downwards.
      int16_t offset[2];
      wn_offset_from_center(&testData, pole, offset);
      const float dx = float(to_camera(offset[0], fx)), dy = float(to_camera(offset[1], fy));
      const realPoint t = editor->cameraRealToCameraPixelCoord(editor->tstMaskCenter());
      const realPoint r = editor->cameraRealToCameraPixelCoord(editor->refMaskCenter());
      const realPoint newTest{t.x + dx, t.y - dy};
      editor->moveTstMaskListFiguresTo(editor->cameraPixelToCameraRealCoord(newTest));
      editor->moveRefMaskListFiguresTo(editor->cameraPixelToCameraRealCoord({r.x + dx, r.y - dy}));
      editor->testMask();
      editor->referenceMask();
      const realPoint origin = editor->cameraRealToCameraPixelCoord({0, 0});
      ap.auto_center_x_error = kInchesPerMetre * ap.lateral_res * (newTest.x - origin.x);
      ap.auto_center_y_error = kInchesPerMetre * ap.lateral_res * (newTest.y - origin.y);
      return 0;
    }
    if (!mayMove) return kMsgMasksCannotMove;
    return move_stage(editor, acqMask != nullptr, pole, moved, err);
  }

  // The masks back at the real origin and the stage moved so that the tips come under the test
  // mask there; the joystick and the position reports are given back on every exit.
  int32_t move_stage(MaskEditor* editor, bool acquisitionMask, const int16_t pole[2], int32_t* moved, int* err) {
    mcInfo* mc = si->motionCtrlInfo;
    if (!mc) return kMsgNoController;
    if (mc->x_axis == MC_AXIS_NOT_FOUND || mc->y_axis == MC_AXIS_NOT_FOUND) {
      *err = ERR_MC_INVALID_CONFIG;
      return 0;
    }
    *moved = 1;
    struct Hold {
      mcInfo* mc;
      bool joystick = false, reports = false;
      ~Hold() {
        if (reports) (void)mc_pop_pos_report(mc);
        if (joystick) (void)mc_pop_joystick(mc);
      }
    } hold{mc};
    if ((*err = mc_push_joystick(mc, 0))) return 0;
    hold.joystick = true;
    if ((*err = mc_push_pos_report(mc, false))) return 0;
    hold.reports = true;
    if (acquisitionMask) {
      editor->moveTstMaskListFiguresTo({0, 0});
      editor->moveRefMaskListFiguresTo({0, 0});
    } else {
      editor->moveAllFiguresTo({0, 0});
    }
    const mask* test = editor->testMask();
    editor->referenceMask();
    windowInfo testCamera{}, testData{};
    if (!test) return kMsgTestMask;
    if ((*err = mt_find_mask_window(test, nullptr, &testCamera))) return 0;
    if ((*err = map_to_data(camera, testCamera, dataWindow, &testData))) return 0;
    int16_t offset[2];
    wn_offset_from_center(&testData, pole, offset);
    float x = 0, y = 0;
    if ((*err = mc_get_x_pos(mc, &x)) || (*err = mc_get_y_pos(mc, &y))) return 0;
    *err = mc_move_xy_abs(mc, x - offset[0] * res * kInchesPerMetre, y + offset[1] * res * kInchesPerMetre, true);
    return 0;
  }

  MaskEditor* mask_editor() {
    rt::Object* e = app->windows().maskEditor;
    return e && e->isKindOf(MaskEditor::staticClass()) ? static_cast<MaskEditor*>(e) : nullptr;
  }
};

}  // namespace

App2* App2::userAutoCenter() {
  app_host().pushBusy();
  execAutoCenter();
  app_host().popBusy();
  if (!userAbortFlag) app_host().showFor(" Auto center done. ", 0.5);
  return this;
}

App2* App2::execAutoCenter() {
  if (int32_t m = execAutoCenterSteps()) errorNum(m), userAbortFlag = 1;
  return this;
}

int32_t App2::execAutoCenterSteps() {
  assumeControlOfInstrHardware();
  rt::Object* hw = instrumentLink().hardware();
  if (!hw) return kCenterMsgNoInstrument;
  if (!hw->isKindOf(InterfHw::staticClass())) return kMsgNotInterferometer;
  if (hw->respondsTo(rt::sel<"newClientApp:">)) hw->perform(rt::sel<"newClientApp:">, static_cast<rt::Object*>(this));
  sysInfo* si = static_cast<InterfHw*>(hw)->sysInfoPtr();
  if (!si || si->frameGrabberType == 0) return kMsgNoFrameGrabber;
  int err = 0;
  if (inst_is_in_align_mode(si, &err)) return kCenterMsgAlignMode;
  if (err) return errorNumToMessage(err);

  rt::Object* cal = windows().calibrator;
  rt::Object* editor = windows().maskEditor;
  acqParms& ap = acqParms_;
  ap = acqParms{};
  ap.auto_center = keyOf(this, "P_AUTO_CENTER_MODE");
  ap.lateral_res = cal && cal->respondsTo(rt::sel<"resolution">) ? cal->perform(rt::sel<"resolution">).dbl() / 1000 : 0;
  ap.acq_mode = keyOf(this, "P_ACQUISITION_MODE");
  ap.test_mask = const_cast<mask*>(editor_mask(editor, rt::sel<"testMask">));
  ap.ref_mask = const_cast<mask*>(editor_mask(editor, rt::sel<"referenceMask">));
  ap.valid = 1;
  if (ap.auto_center == 0) {
    if (analysisMode() != 3) return kMsgNoMode;
    ap.auto_center = kPoleTip;
  }
  if (ap.lateral_res <= 0) return kCenterMsgLateralCal;

  acParms ac{};
  datamat* input = nullptr;
  windowInfo window{};
  const windowInfo* acWindow = nullptr;
  if (ap.acq_mode == kScanMode) {
    input = static_cast<datamat*>(measurement().scanFocusIntenMatPtr());
    if (!input->matrix) return kMsgNoScanData;
    // The scan's frame: the camera mode's size over its binning, the frame the camera parameters
    // describe (the grabber's own size where no mode is chosen).
    const int slot = si->acqModeSlot, binning = std::max<int>(1, si->acqSubsample);
    const bool moded = slot >= 0 && slot < 6 && si->modeSizes[slot][0] > 0 && si->modeSizes[slot][1] > 0;
    window = moded ? windowInfo{0, 0, int16_t(si->modeSizes[slot][0] / binning), int16_t(si->modeSizes[slot][1] / binning)}
                   : windowInfo{0, 0, int16_t(si->acqWidth / binning), int16_t(si->acqHeight / binning)};
    acWindow = &window;
  } else if (const mask* acqMask = editor_mask(editor, rt::sel<"acquisitionMask">)) {
    const windowInfo camWindow{0, 0, int16_t(camera().width), int16_t(camera().height)};
    uint8_t empty = 0, full = 0, rect = 0;
    if (int e = mt_mask_window_status(acqMask, &camWindow, &window, &empty, &full, &rect)) return errorNumToMessage(e);
    if (empty) return kCenterMsgEmptyMask;
    if (!full) acWindow = &window;
    if (!full && !rect) ac.mask = const_cast<mask*>(acqMask);
  }
  double level = 0;
  if (ap.acq_mode == kPhaseMode) {
    if (int32_t m = fillAcParms(&ac, si, 0, keyOf(this, "P_PHASE_RES"), numberOf(this, "P_FOCUS_MIN_MOD_PCT"),
                                app_acquire::camera_full_scale(si), 0, 1, &level))
      return m;
  } else {
    ac.n_buckets = 1;
  }
  const int32_t msg = autoCenter(si, input, acWindow, &ac, 1, nullptr, 1);
  resetVideoMonitor();
  if (!msg) {
    setNumber(this, "A_AUTO_CENTER_X_ERROR", ap.auto_center_x_error);
    setNumber(this, "A_AUTO_CENTER_Y_ERROR", ap.auto_center_y_error);
  }
  return msg;
}

int32_t App2::autoCenter(sysInfo* si, datamat* inputData, const windowInfo* acWindow, acParms* ac, int32_t okToMoveStage,
                         int32_t* stageWasMoved, int32_t fromUser) {
  const char* op = "autoCenter:inputData:acWindow:acParms:okToMoveStage:stageWasMoved:fromUser:";
  acqParms& ap = acqParms_;
  if (!ap.valid) {
    tb_printf("%s: masterModel acqParms structure not set\n", op);
    return kMsgInternalError;
  }
  if (!si || si->board_type != kBoardVktr) return kMsgWrongInstrument;
  rt::Object* cal = windows().calibrator;
  if (!cal || !cal->respondsTo(rt::sel<"magnification">) || cal->perform(rt::sel<"magnification">).dbl() == 0)
    return kCenterMsgNoObjective;

  // The test window. The MR pole-tip application finds its tips in its own analysis and need keep
  // no masks: without a test mask it brings the region to the middle of the camera. Its own mode
  // ("MR PTR App") is no mode of the other applications.
  const rt::Class* mr = rt::class_named("MRPoleTipRecApp");
  const bool ownTips = mr && isKindOf(mr);
  windowInfo test{}, reference{};
  int err = 0;
  if (ownTips && !ap.test_mask && (ap.auto_center == kPoleTip || ap.auto_center == kMrPtrApp)) {
    test = windowInfo{0, 0, int16_t(camera().width), int16_t(camera().height)};
  } else if (ap.auto_center == kPoleTip || (ownTips && ap.auto_center == kMrPtrApp)) {
    if (!ap.test_mask) return kMsgTestMask;
    err = mt_find_mask_window(ap.test_mask, nullptr, &test);
  } else if (ap.auto_center == kMrPoleTip) {
    if (!ap.test_mask || !ap.ref_mask) return kMsgTestAndRefMasks;
    err = mt_find_mask_window(ap.test_mask, nullptr, &test);
    if (!err) err = mt_find_mask_window(ap.ref_mask, nullptr, &reference);
  } else {
    tb_printf("%s: unsupported autoCenterMode\n", op);
    return kMsgNotImplemented;
  }
  if (err) return errorNumToMessage(err);
  MsgBox* box = fromUser ? show_busy_box(" CENTERING POLE TIPS - DO NOT TOUCH INSTRUMENT ") : nullptr;
  const double regionX = autoCenterRegionSizeX(), regionY = autoCenterRegionSizeY();
  int32_t moved = 0, msg = 0;
  if (ap.acq_mode == kPhaseMode) {
    // The brightest box of frames grabbed for the purpose, at the centring's own light level; the
    // stage moves whatever the caller allows, as the phase acquisition has no scan to repeat.
    int changed = 0, previousMode = 0, previousLevel = 0, changed2 = 0;
    err = ac ? setTemporaryLightLevel(si, ac->light_level, ac->llc_settle_time, &changed, &previousMode,
                                      &previousLevel, &changed2)
             : ERR_INVALID_PARAM;
    if (!err) {
      si->rampIndex = -1;  // the next phase acquisition loads its ramp again
      err = af_auto_center_acquire(si, ac, &test, regionX / ap.lateral_res, regionY / ap.lateral_res, ap.lateral_res);
    }
    restoreLightLevel(si, changed, previousMode, previousLevel);
  } else if (ap.acq_mode == kScanMode) {
    if (!inputData || !inputData->matrix) {
      tb_printf("%s: no inputData\n", op);
      msg = kMsgNoScanData;
    } else if (!acWindow) {
      tb_printf("%s: no source window specified\n", op);
      msg = kMsgNotImplemented;
    } else {
      const windowInfo camWindow{0, 0, int16_t(camera().width), int16_t(camera().height)};
      windowInfo target{};
      int32_t fx = 1, fy = 1;
      err = wn_map_window(&camWindow, &test, acWindow, &target, &fx, &fy);
      const double res = fx > 0 ? ap.lateral_res / fx : ap.lateral_res * -fx;
      if (!err && ap.auto_center == kMrPoleTip) {
        PoleTipCentring c{this, si, inputData, acWindow, camWindow, fx, fy, res, okToMoveStage != 0};
        msg = c.run(ap, target, reference, regionY / res, autoCenterNomP1Width() / res, &moved, &err);
      } else if (!err) {
        const int noMove = okToMoveStage ? 0 : 1;
        err = af_auto_center_data(si, inputData, &target, regionX / res, regionY / res, res, nullptr, noMove);
        if (!err && okToMoveStage) moved = 1;
      }
    }
  }
  if (stageWasMoved) *stageWasMoved = moved;
  remove_busy_box(box);
  if (!msg && err) msg = errorNumToMessage(err);
  return msg;
}
