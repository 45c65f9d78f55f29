// The application's reactions to changes of its own cells.
#include "app/app.h"

#include <cstring>
#include <string>

#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/busy_box.h"
#include "app/instrument/app_events.h"
#include "instrument/live_display.h"
#include "instrument/motion/motion.h"
#include "model/cells/cell_text.h"
#include "model/cells/param_cell.h"
#include "views/params/sel_pc.h"

namespace {

// A sender that cannot answer dataValid counts as invalid. The sender must not be null;
// updateBecause rules that out before calling.
bool sender_valid(rt::Object* sender) {
  return sender->respondsTo(rt::sel<"dataValid">) && sender->perform(rt::sel<"dataValid">).integer() != 0;
}

// The reactions to the application's own instrument cells. The operations belong to the
// instrument's applications, so each is sent only when the application has it.
struct Reaction {
  const char* ident;
  // Operations in the order they are sent, with unused places null. updateBecause stops at the
  // first null, so a row must have no gaps.
  const char* ops[4];
};
// One row per identifier: updateBecause returns after the first match, so operations in a second
// row for the same cell would be listed by cellReactions but not sent.
constexpr Reaction kReactions[] = {
    {"P_ACQUISITION_MODE", {"setAcquireMode", "saveAcquireMode", "resizeFbmatStream"}},
    {"P_PHASE_AVG_CNT", {"resizeFbmatStream"}},
    {"P_SCAN_DIRECTION", {"setScanLengthSelections"}},
    {"P_SCAN_LENGTH", {"saveScanLength"}},
    {"P_RAMP_SCALE", {"setRampGain"}},
    {"P_FDA_RES", {"setScanLengthSelections", "saveFdaRes"}},
    {"P_PHASE_RES", {"setRampGain"}},
    {"P_CAMERA_MODE", {"changeCameraMode"}},
    {"P_CAMERA_GAIN", {"updateCameraGain"}},
    {"P_SHUTTER_SPEED", {"setShutterSpeed", "saveShutterSpeed", "checkSubNyquistSettings"}},
    {"P_MANUAL_SHUTTER", {"setManualShutter", "saveShutterSpeed", "checkSubNyquistSettings"}},
    {"P_SCAN_TYPE", {"setScanType", "saveScanType", "setSubNyquistShutter", "checkSubNyquistSettings"}},
    {"P_AGC_MODE", {"setAgcMode"}},
    {"P_LIGHT_LEVEL", {"setLightLevelPctPC", "setLightLevelToMatchCtrls"}},
    {"P_DYN_LIGHT_LEVEL", {"setLightLevelPctPC", "setLightLevelToMatchCtrls"}},
    {"P_LIGHT_LEVEL_PCT", {"setLightLevelPC", "setLightLevelToMatchCtrls"}},
    {"P_DYN_LIGHT_LEVEL_PCT", {"setLightLevelPC", "setLightLevelToMatchCtrls"}},
    {"P_LIGHT_LEVEL_RANGE", {"setLightLevelRange"}},
    {"P_RING_SPOT_TOGGLE", {"setRingSpotHwToMatchCtrl"}},
    {"P_FOCUS_MIN_MOD_PCT", {"setAutoTiltMinModPctPC"}},
    {"P_AUTO_TILT_MIN_MOD_PCT", {"setFocusMinModPctPC"}},
};

}  // namespace

// Flattens the reactions into pairs of cell and operation, keeping the sending order: the
// P_SCAN_TYPE row alone yields four pairs. The focus and camera size entries are written out
// because updateBecause handles those cells outside the table, so a change there has to be
// repeated here.
std::vector<std::pair<std::string, rt::Sel>> App::cellReactions() {
  std::vector<std::pair<std::string, rt::Sel>> list = {{"P_FOCUS_LOCK", rt::sel<"setFocusLock">},
                                                       {"P_FOCUS_ZERO_POS", rt::sel<"updateFocusZeroPosition">}};
  for (const Reaction& r : kReactions)
    for (const char* op : r.ops)
      if (op) list.emplace_back(r.ident, rt::intern(op));
  for (const char* ident : {"P_CAMERA_SIZE_X", "P_CAMERA_SIZE_Y"})
    for (rt::Sel op : {rt::Sel(rt::sel<"setUserCameraParams">), rt::Sel(rt::sel<"setPhaseContextNotify:">)})
      list.emplace_back(ident, op);
  return list;
}

// Each entry names a cell, the selector that answers a part of the application, and the message
// for that part. The camera size and stage entries restate sends that updateBecause makes through
// direct pointers, so the two must be kept in step.
std::vector<App::PartSend> App::cellReactionPartSends() {
  std::vector<PartSend> list;
  for (const char* ident : {"P_CAMERA_SIZE_X", "P_CAMERA_SIZE_Y"}) {
    list.push_back({ident, rt::sel<"calibrator">, rt::sel<"newContext">});
    list.push_back({ident, rt::sel<"maskEditor">, rt::sel<"newContext">});
    list.push_back({ident, rt::sel<"processDC">, rt::sel<"clearMemory">});
  }
  list.push_back({"P_STAGE_POV", rt::sel<"stageControlMgr">, rt::sel<"setPov:">});
  list.push_back({"P_STAGE_READOUT", rt::sel<"stageControlMgr">, rt::sel<"setReadoutMode:">});
  list.push_back({"P_IMAGE_ZOOM", rt::sel<"imageZoomMgr">, rt::sel<"setImageZoomHardwareToMatchCtrl">});
  list.push_back({"P_PATTERN_UNITS", rt::sel<"scPatternEditor">, rt::sel<"changeUnitSystem">});
  return list;
}

// The phase-processing, phase-correction, scan and generate cells whose changes reach the live
// display, the acquisition mode, the illumination profile, the region offsets or the Zernike
// generation record. The ones with a
// plain list of operations (kReactions) follow after these.
bool App::phaseCellChanged(const std::string& ident) {
  using namespace app_cells;
  // A true result ends the handling in updateBecause; false lets it go on to the kReactions table
  // and the cases after it.
  constexpr int32_t kScanTypeByWavelength = 4096;
  constexpr int32_t kPhaseMode = 0, kIlluminationMode = 3;
  auto acquisitionMode = [this](int32_t key) {
    if (SelPC* mode = selectionOf(this, "P_ACQUISITION_MODE")) mode->selectionKey(key);
  };
  if (ident == "P_PHASE_RES") {
    ld_set_phase_res(keyOf(this, "P_PHASE_RES"));
    app_events::set_live_display_scale(this);
    return false;  // the ramp gain follows as well
  }
  if (ident == "P_MIN_AREA_SIZE") {
    ld_set_min_area(numberOf(this, "P_MIN_AREA_SIZE"));
  } else if (ident == "P_WAVELEN_SELECT") {
    // The choice of wavelength affects the scan lengths only while the scan type is the one keyed
    // 4096; otherwise the change is taken as handled with nothing done.
    if (keyOf(this, "P_SCAN_TYPE") == kScanTypeByWavelength) perform(rt::sel<"setScanLengthSelections">);
  } else if (ident == "P_VIBRATION_GEN_ILLUM_PROFILE") {
    acquisitionMode(stateOf(this, "P_VIBRATION_GEN_ILLUM_PROFILE") ? kIlluminationMode : kPhaseMode);
  } else if (ident == "P_VIBRATION_CORRECTION") {
    // While the illumination profile is being generated, the mode set by that cell stands, and a
    // change of the correction does not pull it back to phase mode.
    if (!stateOf(this, "P_VIBRATION_GEN_ILLUM_PROFILE")) acquisitionMode(kPhaseMode);
  } else if (ident == "P_ILLUMINATION_FILE") {
    illumValid(0);
  } else if (ident == "P_TEST_REGION_OFFSET" || ident == "P_TEST_REGION_N" || ident == "P_TEST_REGION_K") {
    changed(rt::sel<"testRegionOffset">);
  } else if (ident == "P_REF_REGION_OFFSET" || ident == "P_REF_REGION_N" || ident == "P_REF_REGION_K") {
    changed(rt::sel<"refRegionOffset">);
  } else if (ident == "P_TERMS" || ident == "P_CENTER_X" || ident == "P_CENTER_Y" || ident == "P_RADIUS") {
    // The size test keeps a bare "P_COEF_" from reaching the number conversion with no digits, and
    // a suffix with other characters is left to the later cases. With 10 terms, "P_COEF_9" sends
    // the notice, while "P_COEF_10" sends none but still counts as handled.
    changed(rt::sel<"zerngenInfoPtr">);
  } else if (ident.rfind("P_COEF_", 0) == 0 && ident.size() > 7 &&
             ident.find_first_not_of("0123456789", 7) == std::string::npos) {
    // Only the coefficients the generation uses: those below the term count.
    if (std::stoi(ident.substr(7)) < keyOf(this, "P_TERMS")) changed(rt::sel<"zerngenInfoPtr">);
  } else {
    return false;
  }
  return true;
}

// The user's choice of another instrument (or none): the data of the old one go, the application
// binds the new one with its phase contexts quiet meanwhile, and a live camera context shows it.
void App::changeInstrument(rt::Object* cell) {
  StatusBox box(" Changing instrument. ");
  // The notices stay off across both the reset and the binding of the new instrument, so the phase
  // contexts do not react to a half-changed state. They go on again before newData is sent.
  setBothPhaseContextsNotify(0);
  resetAll(0);
  newInstrHardware(static_cast<int32_t>(cell->perform(rt::sel<"selectionKey">).integer()));
  setBothPhaseContextsNotify(1);
  // The context is read after the new instrument is bound, so it is the resulting context that
  // decides.
  if (camera_.context == 2 && respondsTo(rt::sel<"newData">)) perform(rt::sel<"newData">);
  if (rt::Object* process = processDC(); process && process->respondsTo(rt::sel<"clearMemory">))
    process->perform(rt::sel<"clearMemory">);
}

// The controller's vector motion follows the cell; the cell then shows what the controller reports,
// or its previous state when the controller cannot say.
void App::vectorMotionChanged(rt::Object* cell) {
  auto* mc = static_cast<mcInfo*>(motionCtrlInfoPtr());
  if (!mc) return;
  setVectorMotion();
  // Writing the controller's answer into the cell would otherwise come back through updateBecause
  // and command the controller again. The earlier flag is restored, not simply set to 1, so that a
  // caller who had updates off keeps them off.
  const int32_t saved = cellUpdatesEnabled_;
  cellUpdatesEnabled_ = 0;
  int on = 0;
  // A nonzero answer means the controller's state could not be read.
  if (mc_driver_table.get_vect_motion(mc, &on) != 0) {
    if (cell->respondsTo(rt::sel<"revert">)) cell->perform(rt::sel<"revert">);
  } else if (cell->respondsTo(rt::sel<"state:">)) {
    cell->perform(rt::sel<"state:">, on);
  }
  cellUpdatesEnabled_ = saved;
}

// Gates only the application's own reactions: DataSet::updateBecause still receives each notice
// while the flag is 0.
App* App::cellUpdatesEnabled(int32_t flag) {
  cellUpdatesEnabled_ = flag;
  return this;
}

// The order of the tests decides who handles a notice. The base class comes first, then
// instrumentUpdate may claim it, then come the cells that react under looser conditions, and from
// the common test on only valid cells with the "changed" aspect count. Each handler that claims
// the cell returns, so moving one changes which of the later ones run.
void App::updateBecause(rt::Object* sender, rt::Sel aspect) {
  DataSet::updateBecause(sender, aspect);
  if (!cellUpdatesEnabled_ || !sender) return;
  if (instrumentUpdate(sender, aspect) || !sender->respondsTo(rt::sel<"identSTR">)) return;
  const std::string ident = cells::text_of(sender, "identSTR");
  const bool changedAspect = aspect == rt::Sel(rt::sel<"changed">);
  // An operation the application does not have is skipped and gives an empty value, so table rows
  // may name operations that only some applications offer.
  auto send = [this](const char* op) -> rt::Value {
    rt::Sel s = rt::intern(op);
    return respondsTo(s) ? perform(s) : rt::Value();
  };
  // Handled ahead of the validity test: the lock follows a "changed" notice even from an invalid
  // cell, and other aspects end here without effect.
  if (ident == "P_FOCUS_LOCK") {
    if (changedAspect) send("setFocusLock");
    return;
  }
  // The reverse of the lock: any aspect will do, but the cell must be valid.
  if (ident == "P_FOCUS_ZERO_POS") {
    if (sender_valid(sender)) reportText(updateFocusZeroPosition(), false);
    return;
  }
  // The live display's phase scale follows every notice of these two, valid or not.
  if (ident == "P_WAVE_IN" || ident == "P_INTF_SF") {
    app_events::set_live_display_scale(this);
    return;
  }
  if (!changedAspect || !sender_valid(sender)) return;
  if (ident == "P_INSTRUMENT") {
    changeInstrument(sender);
    return;
  }
  if (instrumentCellUpdate(ident, sender)) return;
  if (ident == "P_VECTOR_MOTION") {
    vectorMotionChanged(sender);
    return;
  }
  if (phaseCellChanged(ident)) return;
  for (const Reaction& r : kReactions) {
    if (ident != r.ident) continue;
    for (const char* op : r.ops) {
      if (!op) break;
      rt::Value answer = send(op);
      // This is the one operation whose answer is used: a text is a message to show for two
      // seconds, and it is freed here afterwards.
      if (std::strcmp(op, "checkSubNyquistSettings") == 0)
        if (auto* m = answer.as<rt::CharString>()) {
          app_host().showErrorFor(m->str(), 2.0);
          m->free();
        }
    }
    return;
  }
  // The size cells count only while the camera comes from the user's cells (context 0). In the
  // other contexts their change falls through without effect.
  if ((ident == "P_CAMERA_SIZE_X" || ident == "P_CAMERA_SIZE_Y") && camera_.context == 0) {
    // The box stays up for the whole change: resetting every cell takes long enough to be seen.
    StatusBox box(" Changing camera size. ");
    AppBusy busy;
    send("setUserCameraParams");
    // The calibrator and mask editor are told after setUserCameraParams, so that they find the new
    // camera values, and before the cells are reset.
    for (rt::Object* o : {wins_.calibrator, wins_.maskEditor})
      if (o && o->respondsTo(rt::sel<"newContext">)) o->perform(rt::sel<"newContext">);
    rt::Sel notify = rt::sel<"setPhaseContextNotify:">;
    // Notices are off during the reset and the clearing of the process memory, and the matching
    // send of 1 must follow on every path.
    if (respondsTo(notify)) perform(notify, 0);
    resetAll(0);
    if (rt::Object* process = processDC(); process && process->respondsTo(rt::sel<"clearMemory">))
      process->perform(rt::sel<"clearMemory">);
    if (respondsTo(notify)) perform(notify, 1);
  } else if (ident == "P_STAGE_POV" || ident == "P_STAGE_READOUT") {
    rt::Object* sc = stage().controlMgr;
    const int32_t key = static_cast<int32_t>(sender->perform(rt::sel<"selectionKey">).integer());
    // Both stage cells pass on their selection key and differ only in the message; without a stage
    // manager the change is dropped.
    rt::Sel op = ident == "P_STAGE_POV" ? rt::Sel(rt::sel<"setPov:">) : rt::Sel(rt::sel<"setReadoutMode:">);
    if (sc && sc->respondsTo(op)) sc->perform(op, key);
  } else if (ident == "P_STEP_TRIM") {
    changed(rt::sel<"stepTrim">);
  } else if (ident == "P_PHASE_CORRECTION") {
    // The correction bears on both regions, so each offset is announced separately.
    changed(rt::sel<"testRegionOffset">);
    changed(rt::sel<"refRegionOffset">);
  }
}
