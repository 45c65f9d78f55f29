// The measurement sequence: the instrument and the application checked, the settings prepared,
// one acquisition run into maps of its own, and only a measurement that succeeded replaces the
// application's data; every exit gives back the hand controls it took and reports once.
#include <cmath>
#include <cstring>
#include <string>

#include "app/engine/app2.h"
#include "app/app_cell_values.h"
#include "app/app_cell_search.h"
#include "app/app_host.h"
#include "app/data_prompts.h"
#include "core/system/timer.h"
#include "hardware/stage_control.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/align_view.h"
#include "instrument/boards/ftp_board.h"
#include "instrument/can/can_brush_motor.h"
#include "instrument/can/can_nodes.h"
#include "instrument/can/can_wand.h"
#include "instrument/inst_dispatch.h"
#include "instrument/motion/motion.h"
#include "instrument/wave_monitor/wave_monitor.h"
#include "instrument/wave_monitor/wm_ramp.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "model/startup/abort_check.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "runtime/owners.h"
#include "toolkit/platform/gp_layer_hooks.h"

using namespace app_cells;

int32_t App2::quietFlag = 0;

namespace {

constexpr int32_t kMsgNoInstrument = 781, kMsgUnknownInstrument = 1141, kMsgNoCalibrator = 788,
                  kMsgLateralCal = 679, kMsgNoObjective = 813, kMsgNoMaskEditor = 806, kProfMsgAcqMaskRequired = 19,
                  kProfMsgMasksRequired = 1098, kMsgMasksDisallowed = 1102, kMsgNoLargeAperture = 803,
                  kMsgPowerOff = 605, kMsgFocusLock = 519, kMsgZoomDoor = 1208, kMsgNoZoom = 229,
                  kMsgAlignMode = 608, kProfMsgAborted = 916,
                  kMsgSdcRadius = 1037, kMsgAcqParmsNotSet = 23;
// How long the diffuser disks may take to reach their speed before a measurement.
constexpr uint16_t kDiskSpeedWaitMs = 10000;
// The zoom node whose door and position are checked before measuring.
constexpr int32_t kLensCodedZoom = 0x267215D5;

double number(rt::Object* o, rt::Sel op) { return o && o->respondsTo(op) ? o->perform(op).dbl() : 0.0; }

// Power and, on the board with a focus lock, the lock: 0 or the message.
int32_t board_ready(const sysInfo* si) {
  if (!si->instOn) return kMsgPowerOff;
  if (si->board_type == kBoardHlf && !si->focusLocked) return kMsgFocusLock;
  return 0;
}

// The instrument's self test; a failure marks the instrument off until it is reset.
int32_t self_test(sysInfo* si, bool largeAperture) {
  if (int e = inst_test(si, largeAperture ? 1 : 0, 1, 1)) {
    si->instOn = 0;
    return errorNumToMessage(e);
  }
  return 0;
}

}  // namespace

int32_t App2::prepareInstrumentForAcquire(void* sysInfoRecord) {
  auto* si = static_cast<sysInfo*>(sysInfoRecord);
  if (!si) return kMsgInternalError;
  const bool largeAperture = rampMux() == 1;
  if (largeAperture && !si->largeApAvail) return kMsgNoLargeAperture;
  if (si->board_type == kBoardNone) return 0;
  if (int32_t m = board_ready(si)) return m;
  // A remote client's command is not held up by the self test; the instrument was ready when the
  // checks above passed.
  if (tra_executing() && !tra_state.ending) return 0;
  return self_test(si, largeAperture);
}

int32_t App2::setMemberVarsFromAcqParms(void* acqParmsRecord) {
  const auto* ap = static_cast<const acqParms*>(acqParmsRecord);
  // Only a filled record describes a measurement; its callers pass no other, and one that does
  // is told so rather than ending the program.
  if (!ap || !ap->valid) {
    tb_printf("setMemberVarsFromAcqParms: masterModel acqParms structure not set\n");
    return kMsgAcqParmsNotSet;
  }
  AcqContext& cx = acqContext_;
  cx.phaseResKey = ap->phase_res;
  cx.phaseResIndex = ap->phase_res_index;
  cx.intfScaleFactor = ap->intf_scale_factor;
  const int first = ap->wavelen_sel[0] >= 0 && ap->wavelen_sel[0] < 5 ? ap->wavelen_sel[0] : 0;
  setWavelengthInMemberVar(ap->wavelength_in[first]);
  cx.numericAperture = ap->numeric_aperture;
  cx.exitPupilDiam = ap->exit_pupil_diam;
  cx.refractiveIndex = ap->refractive_index;
  cx.obliquity = ap->obliquity_factor;
  cx.lateralRes = ap->lateral_res;
  cx.partThickness = ap->part_thickness;
  measurementId_ = ap->measurement_id;
  cx.setupType = ap->setup_type;
  removeFringes(ap->rem_fringes);
  cx.materialA = keyOf(this, "P_MATERIAL_A", -1);
  cx.materialB = keyOf(this, "P_MATERIAL_B", -1);
  return 0;
}

App* App2::measure() {
  acquire();
  if (!userAbortFlag) analyze();
  return this;
}

App2* App2::execAcquireFlags(int32_t flags) {
  const int32_t quiet = quietFlag;
  if (flags & 4) quietFlag = 1;
  const StageControlScope stage(flags & 4);
  acquireOptions(flags);
  if (!(flags & 2)) childrenSetDataStaleAll(1);
  quietFlag = quiet;
  return this;
}

int32_t App2::checkInstBeforeAcq(uint8_t* joysticksPushed, uint8_t* reportPushed, uint8_t* wandPushed) {
  rt::Object* hw = instrumentLink().hardware();
  if (!hw || !hw->isKindOf(InterfHw::staticClass())) return 0;
  sysInfo* si = static_cast<InterfHw*>(hw)->sysInfoPtr();
  if (!si) return kMsgNoInstrument;
  const bool board = si->board_type != kBoardNone;
  if (!board && !(startupSettings.diagnosticOptions & kDiagSynthetic)) return kMsgNoInstrument;
  auto library = [](int err) { return err ? errorNumToMessage(err) : 0; };
  if (mcInfo* mc = si->motionCtrlInfo) {
    if (int e = mc_push_joystick(mc, 0)) return library(e);
    *joysticksPushed = 1;
    if (int e = mc_push_pos_report(mc, false)) return library(e);
    *reportPushed = 1;
  }
  const bool largeAperture = rampMux() == 1;
  if (largeAperture && !si->largeApAvail) return kMsgNoLargeAperture;
  if (!board) return 0;
  if (int32_t m = board_ready(si)) return m;
  if (si->board_type == kBoardCan && (si->zoom == 1 || si->zoom == 2) && si->can &&
      si->can->brushMotorProductId == kLensCodedZoom) {
    if (can_zoom_door_open(si)) return kMsgZoomDoor;
    int32_t position = 0;
    if (int e = can_read_zoom(si, &position)) return library(e);
    if (position == -2) return kMsgNoZoom;
  }
  if (si->board_type == kBoardCan && si->can && (si->wandAvail || si->wand2Avail)) {
    // The wand's keys taken from the ring/spot, zoom and focus nodes for the measurement.
    canKeypressState modes{si->can->rsKeypressMode, si->can->zoomKeypressMode, si->can->focusKeypressMode};
    can_kp_mode_set_bit1(&modes.rs, 0);
    can_kp_mode_set_bit1(&modes.zoom, 0);
    can_kp_mode_set_bit0(&modes.focus, 0);
    if (int e = can_wand_stack_push(si, &modes)) return library(e);
    *wandPushed = 1;
  }
  if (quietFlag & 1) return 0;
  if (int32_t m = self_test(si, largeAperture)) return m;
  int err = 0;
  if (inst_is_in_align_mode(si, &err)) return kMsgAlignMode;
  if (err) return library(err);
  if (si->board_type == kBoardFtp) {
    // A DMI whose laser lost lock or whose beam was cut must count again from a reset.
    if (int e = ftp_check_dmi_laser(si)) {
      (void)ftp_reset_dmi(si);
      return library(e);
    }
  }
  // The tuning systems' monitor must be calibrated with its laser on; the systems that tune
  // without a monitor board have no status to ask.
  if (si_is_wm_system(si) && si_has_wave_monitor(si)) return library(wm_check_status(si, 1, nullptr));
  return 0;
}

int32_t App2::checkBeamAndDiffuserDisks(sysInfo* si) {
  if (inst_has_beam_attenuator(si)) {
    int attenuated = 0;
    if (int e = can_beam_attenuated(si, &attenuated)) return errorNumToMessage(e);
    if (attenuated) return errorNumToMessage(ERR_BEAM_ATTENUATOR);
  }
  if (inst_is_rqi_can(si) && checkDiffuserDiskSpeed() == 1) {
    int e = can_wait_for_dd_at_speed(si, kDiskSpeedWaitMs);
    // Only someone at the instrument can decide to measure with slow disks; a script stops.
    if (e == ERR_CAN_DD_NOT_AT_SPEED && interactiveMode && !(quietFlag & 1) &&
        data_prompts().decide(" Diffuser Disk is not at the desired speed. \n Do you want to continue? "))
      e = 0;
    if (e) return errorNumToMessage(e);
  }
  return 0;
}

App2* App2::acquireOptions(int32_t options) {
  // 1. Start: the settings record is made anew; a film map of an earlier measurement goes. A
  // measurement is a new round of messages: its own refusal for want of a lateral calibration is
  // said even after the results said theirs.
  beginResultsRefresh();
  acqParms& ap = *static_cast<acqParms*>(acqParmsPtr());
  ap = acqParms{};
  acParms ac{};
  AcqPrepared prepared;
  std::string text;
  int32_t msg = 0;
  int err = 0;
  releaseFilmMaps();
  filmMapsOwned(0);
  mapValid(kFilmThickness, 0)->mapValid(kFilmBottomSurf, 0);
  uint8_t joysticks = 0, report = 0, wand = 0;
  sysInfo* si = nullptr;

  // 2 to 9: the instrument and the application; a refusal here leaves everything as it was.
  assumeControlOfInstrHardware();
  rt::Object* hw = instrumentLink().hardware();
  rt::Object* cal = windows().calibrator;
  // Masks set to load by themselves are there for the first Measure, the editor not yet opened.
  rt::Object* editor = maskEditorWithAutoLoadedMasks();
  // The spherical distortion correction measures along the sphere: its calibration and the
  // part's radius stand in for the lateral resolution.
  const bool sdc = valueCellWithIdent("P_SPH_DISTORTION_CORRECTION") && stateOf(this, "P_SPH_DISTORTION_CORRECTION");
  acqSdcCal sdcCal{};
  const double partRadius = sdc ? numberOf(this, "P_PART_RADIUS") : 0;
  double encZoomMag = 0;
  if (!hw) msg = kMsgNoInstrument;
  else if (!hw->isKindOf(InterfHw::staticClass())) msg = kMsgUnknownInstrument;
  else if (!cal) msg = kMsgNoCalibrator;
  else if (sdc && !(msg = app2_parts::sdc_calibration(cal, &sdcCal)) && !(partRadius > 0)) msg = kMsgSdcRadius;
  else if (!sdc && number(cal, rt::sel<"resolution">) == 0 && app2_parts::answers_yes(this, rt::sel<"lateralCalRequired">))
    msg = kMsgLateralCal;
  if (msg) {
    // refused above
  } else if (int32_t m = readEncZoomMag(&encZoomMag)) {
    msg = m;
  } else if (number(cal, rt::sel<"obliquity">) == 0) {
    msg = kMsgNoObjective;
  } else if (rt::Owned<rt::CharString> refused(
                 stateOf(this, "P_AUTO_LOAD_MASKS_ON_ACQUIRE") ? autoLoadMaskEditorFile(3) : nullptr);
             refused) {
    // The masks file is read again before each measurement; a file that does not load stops it.
    text = refused->str();
    msg = -1;
  } else if (app2_parts::answers_yes(this, rt::sel<"acqMaskRequired">) && !editor) msg = kMsgNoMaskEditor;
  else if (app2_parts::answers_yes(this, rt::sel<"acqMaskRequired">) && !app2_parts::answers_yes(editor, rt::sel<"acqMaskDefined">)) msg = kProfMsgAcqMaskRequired;
  else if (app2_parts::answers_yes(this, rt::sel<"tstRefMasksRequired">) && !editor) msg = kMsgNoMaskEditor;
  else if (app2_parts::answers_yes(this, rt::sel<"tstRefMasksRequired">) &&
           !(app2_parts::answers_yes(editor, rt::sel<"tstMaskDefined">) && app2_parts::answers_yes(editor, rt::sel<"refMaskDefined">)))
    msg = kProfMsgMasksRequired;
  else if (app2_parts::answers_yes(this, rt::sel<"tstRefMasksDisallowed">) &&
           (app2_parts::answers_yes(editor, rt::sel<"tstMaskDefined">) || app2_parts::answers_yes(editor, rt::sel<"refMaskDefined">)))
    msg = kMsgMasksDisallowed;
  if (!msg) {
    si = static_cast<InterfHw*>(hw)->sysInfoPtr();
    msg = checkInstBeforeAcq(&joysticks, &report, &wand);
  }
  if (!msg) {
    if (rt::CharString* m = checkSubNyquistSettings()) {
      if (startupSettings.diagnosticsEnabled) {
        app_host().showFor(m->str(), 2.0);
      } else {
        text = m->str();
        msg = -1;
      }
      m->free();
    }
  }
  if (!msg && si) msg = checkBeamAndDiffuserDisks(si);
  const bool early = msg != 0;

  // 10 to 14: the data-needed flags, the camera, the preparation and one acquisition, into maps
  // of this call; the application's data are replaced only when it succeeded.
  // Held by owners: whatever the application did not take is freed on the way out.
  DataOwners<8> made;
  datamat &cn = made[0], &stdDev = made[1], &mod = made[2], &cv1 = made[3], &cv2 = made[4], &rampCal = made[5],
          &rampSlope = made[6], &peakFrame = made[7];
  AcOwner framesOwner;
  acmat& frames = framesOwner.m;
  const int32_t validBefore = dataValid();
  if (!early) {
    if (!(options & 1)) checkDataNeededAll();
    if (cameraState().context != 2) {
      cameraContext(2);
      if (si && si->board_type != kBoardNone && !(startupSettings.diagnosticOptions & kDiagSynthetic))
        setInstrCameraParams();
      else setUserCameraParams();
      measurement().setAcMatValidIndex(0, 0);
      mapValid(kScanFocusHeight, 0)->mapValid(kScanFocusInten, 0);
      for (rt::Object* o : {cal, editor})
        if (o && o->respondsTo(rt::sel<"newContext">)) o->perform(rt::sel<"newContext">);
    }
    setPhaseContextNotify(0);
    msg = prepareAcquisition(&ap, &ac, &prepared, &text);
    ap.enc_zoom_mag = encZoomMag;
    if (sdc) {
      ap.sdc = 1;
      ap.sdc_cal = sdcCal;
      ap.sdc_part_radius = partRadius;
      ap.lateral_res = 0;
    }
  }
  if (!early && !msg) {
    const windowInfo maxWindow{0, 0, int16_t(camera().width), int16_t(camera().height)};
    ap.auto_data_fill = int8_t(valueCellWithIdent("P_AUTO_DATA_FILL") ? stateOf(this, "P_AUTO_DATA_FILL") : 1);
    ap.valid = 1;
    const bool diag = startupSettings.diagnosticsEnabled != 0;
    const bool wantStd = diag && (ap.phase_avg_cnt > 1);
    // The scan's by-product maps only for a window that shows them.
    auto shown = [this](const char* ident) {
      const DataCell* c = app_cells::find_data_cell(this, ident);
      return c && c->dataNeeded();
    };
    // The modulation for its correction, for the connection that follows it, and in diagnostics
    // for a window of it or of the phase against it.
    const bool wantMod = (diag && (ap.phase_mod_correction || shown("D_MOD_MAT") || shown("D_PHS_MOD_MAT"))) ||
                         ap.connect_option == 3;
    const bool wantRampSlope = shown("D_RAMP_SLOPE_MAT");
    const bool wantPeakFrame = diag && shown("D_PEAK_FRAME_MAT");
    const bool wantRampCal = diag && shown("D_RAMP_CAL_MAT");
    int32_t uiErr = 0;
    prepareDataSlots(&ap);
    if (ap.phase_processing && (startupSettings.diagnosticOptions & kDiagSynthetic)) {
      // Synthetic data from the generation cells in place of frames: made in the application's
      // map and held with this call's maps until the measurement is complete.
      int32_t genMsg = 0;
      generateInto(maxWindow, prepared.window, prepared.acqMask, &err, &genMsg);
      std::swap(map(), cn);
      if (!err && genMsg) msg = genMsg;
    } else if (!ap.phase_processing) {
      if (!si || si->board_type == kBoardNone) msg = kMsgNoInstrument;
      else if (stateOf(this, "P_VIBRATION_GEN_ILLUM_PROFILE"))
        msg = acquireIlluminationProfile(si, prepared, &ac, &frames, &text);
      else if (!acquireIntensity(si, &prepared.window, &ac, &frames, nullptr, nullptr, &uiErr))
        msg = uiErr ? uiErr : kProfMsgAborted;
    } else if (ap.acq_mode == 8) {
      if (!acquireEFI(si, &prepared.window, &ac, &frames, &cv1, &cn, wantMod ? &mod : nullptr,
                      wantRampCal ? &rampCal : nullptr,
                      prepared.errMat, prepared.errAttr, &uiErr))
        msg = uiErr ? uiErr : kProfMsgAborted;
    } else if (!acquirePhase(si, &maxWindow, &prepared.window, &ac, &frames, &cv1, &cv2, &cn,
                             wantStd ? &stdDev : nullptr, wantMod ? &mod : nullptr, wantRampCal ? &rampCal : nullptr,
                             wantRampSlope ? &rampSlope : nullptr, wantPeakFrame ? &peakFrame : nullptr,
                             prepared.errMat, prepared.errAttr, &uiErr)) {
      msg = uiErr ? uiErr : kProfMsgAborted;
      if (msg == -1) text = acquireMessage();
    }
    // 15. After the acquisition the stage goes back to its zeros. It starts by clearing the abort
    // flag; an abort the user asked for while the acquisition did not look is kept.
    if (msg != kProfMsgAborted) {
      const int32_t abortAsked = userAbortFlag;
      const int32_t stage = postAcquireStageControl(si, &ap, focusZeroSet(), tiltZeroRoll(), tiltZeroPitch());
      if (abortAsked) userAbortFlag = abortAsked;
      if (!msg) msg = stage;
    }
    // The peak and valley of the new map, then the new data are the application's.
    if (!msg && !userAbortFlag && ap.phase_processing && ap.region_list) msg = regionListMessage();
    if (!msg && !userAbortFlag && ap.phase_processing)
      err = pv_peakval(&cn, &cn.window, static_cast<peakvalInfo*>(peakvalInfoPtr()));
    if (!msg && !err && !userAbortFlag) {
      if (ap.phase_processing) {
        std::swap(map(), cn);
        setCnMatValidIndex(1, 0);
      }
      if (frames.matrix) {
        std::swap(*acmatPtr(), frames);
        measurement().setAcMatValidIndex(1, 0);
      }
      const struct {
        Map kind;
        void* own;
        datamat* made;
      } results[] = {{kStdDevMap, measurement().stdDevMatPtr(), &stdDev},
                     {kModMap, measurement().modMatPtr(), &mod},
                     {kRampCalMap, measurement().rampCalMatPtr(), &rampCal},
                     {kRampSlopeMap, measurement().rampSlopeMatPtr(), &rampSlope},
                     {kPeakFrameMap, measurement().peakFrameMatPtr(), &peakFrame}};
      for (const auto& r : results) {
        auto* own = static_cast<datamat*>(r.own);
        dm_free_data(own);
        if (r.made->matrix) std::swap(*own, *r.made);
        mapValid(r.kind, own->matrix ? 1 : 0);
      }
      // The film maps the scan handed over show once the measurement stands.
      mapValid(kFilmThickness, static_cast<datamat*>(measurement().filmThicknessPtr())->matrix ? 1 : 0);
      mapValid(kFilmBottomSurf, static_cast<datamat*>(measurement().bottomSurfacePtr())->matrix ? 1 : 0);
      setDataStale(0);
      lateralRes(ap.lateral_res);
      setTimeStamp(u_time_sec());
      setAttrCellsFromAcq(&ac, si, prepared.ringMode);
      setDfAttrFromAcq(dfattrPtr(), &ap, &ac, si, prepared.ringMode);
      // The application files or takes over what it measured (a procedure's mode, for one).
      if (ap.phase_processing) process();
      // 16. Converted-phase files on request; failing to write them is told, the measurement
      // stays good.
      if (ap.phase_processing && (startupSettings.diagnosticOptions & kDiagConvertedPhase) && cv1.matrix) {
        const std::string failed = saveConvertedPhaseFiles(&cv1, &cv2);
        if (!failed.empty()) {
          errorNum(-1);
          errorMessageSTR(failed.c_str());
        }
      }
    }
  }

  // 17 and 18: one report. A failure after the checks leaves the last good measurement the
  // application's: its maps, and the attribute cells that describe them (the new acquisition
  // wrote neither). With no good map to keep, nothing describes data and the attributes reset.
  if (err && !msg) msg = errorNumToMessage(err);
  if (msg == -1) {
    errorNum(-1);
    errorMessageSTR(text.c_str());
  } else if (msg) {
    errorNum(msg);
  }
  if (msg) userAbortFlag = 1;
  if (!early) {
    if (userAbortFlag) {
      if (!validBefore) resetAttributes();
      setCnMatValidIndex(validBefore, 0);
    }
    setPhaseContextNotify(1);
    if (!userAbortFlag) analysisMode(0);
  }

  // 19. Clean-up on every exit.
  if (si && si->motionCtrlInfo) {
    if (joysticks) (void)mc_pop_joystick(si->motionCtrlInfo);
    if (report) (void)mc_pop_pos_report(si->motionCtrlInfo);
  }
  if (si && wand) (void)can_wand_stack_pop(si);
  resetVideoMonitor();
  return this;
}
