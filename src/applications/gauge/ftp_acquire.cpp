// The gauge's own acquisition: its instrument and calibration checks, the checks against the last
// zero gage, one scan with the two DMIs (or intensity frames), the slots of a pair of
// measurements, the attributes and header with the part's tilts and distance, and the cut into
// the gauge's surfaces.
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "app/app_cell_values.h"
#include "app/gauge_acquire.h"
#include "applications/gauge/ftp_app.h"
#include "applications/gauge/ftp_diagnostics.h"
#include "applications/gauge/ftp_dmi_results.h"
#include "applications/gauge/ftp_surfaces.h"
#include "applications/gauge/ftp_zero_gage_checks.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "analysis/wavelength_tuning/ac_frames.h"
#include "analysis/white_light/fda_parms.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/map/matrix_copy.h"
#include "core/record_alloc.h"
#include "core/records.h"
#include "core/region/mask_ops.h"
#include "core/sys_info.h"
#include "core/window.h"
#include "core/system/timer.h"
#include "files/data_file/data_file_header.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/boards/ftp_board.h"
#include "instrument/inst_dispatch.h"
#include "instrument/motion/motion.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_table.h"
#include "instrument/temp_controller.h"
#include "model/startup/abort_check.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "results/numeric/num_dc.h"
#include "runtime/char_string.h"
#include "toolkit/dialogs/confirmer.h"
#include "toolkit/dialogs/msg_box.h"
#include "units/no_value.h"

// Takes one gauge acquisition from its checks to the processed surfaces. FTPApp::ftpAcquire clears
// the shared acqParms record and passes one ftpRun through the instrument checks, the zero gage
// checks, the acquisition and the recording; the order matters, because each step reads what the
// earlier ones left in the run, such as si, the scan flag, the ramp index and the stage positions.
// A step answers with an ftpOutcome, and one that failed or was declined keeps the later steps
// from starting. New data land in slot 0 and are copied to a second slot for a numbered
// measurement. The phase scan is called through this pointer, so it can be replaced without
// touching the sequence.
int32_t (*ftp_scan_acquisition)(rt::Object* app, sysInfo* si, const windowInfo* compareWindow,
                                const windowInfo* acqWindow, acqParms* ap, acParms* maskHolder, acmat* frames,
                                datamat* data, datamat* previous, dfAttr* previousAttr,
                                int32_t* userMessage) = &ftpAcquire;

using namespace app_cells;

namespace {

// Numbers of user messages, returned through ftpOutcome::message. Error codes from the instrument
// library take the other way, ftpOutcome::library, so the two number ranges must not be mixed.
enum : int32_t {
  kAcqMsgNotFtp = 609,
  kAcqMsgPowerOff = 605,
  kAcqMsgNoLateralCal = 679,
  kAcqMsgNoObjective = 813,
  kAcqMsgExtScanBothSides = 474,
  kAcqMsgInvalidAcqMode = 615,
  kAcqMsgNoRampData = 819,
  kAcqMsgMaskCamera = 718,
  kAcqMsgEmptyMask = 363,
};
// The axis number that stands for an axis the controller does not have. It has to be ruled out
// before the number is used as an index into mc->axis.
constexpr uint16_t kAbsent = MC_AXIS_NOT_FOUND;

// Callback for the zero gage checks; the context must be the sysInfo of the run. It does not test
// the port handle itself: ftpZeroGageChecks compares it with kClosedHandle when it sets
// hasTempController.
int read_temperature(void* context, double* celsius) {
  const uint64_t h = static_cast<sysInfo*>(context)->handles[kSiTempPort];
  return temp_reading(int32_t(h), celsius);
}

int ask_question(void*, const char* question) { return Confirmer::askSTR(question); }

// Without a box the warning is dropped silently, and the checks go on.
void warn_a_second(void*, const char* text) {
  if (MsgBox* box = MsgBox::newWarningMessageSTR(MsgBox::staticClass(), text)) box->showFor(1.0f);
}

// A missing calibrator, or one that does not know the selector, gives 0. The instrument checks
// rely on this: a resolution of 0 or an obliquity other than 1.0 refuses the run, so no separate
// null test is needed there.
double calibrator_number(rt::Object* cal, rt::Sel sel) {
  return cal && cal->respondsTo(sel) ? cal->perform(sel).dbl() : 0;
}

}  // namespace

void FTPApp::ftpLogMotion(const char* command, int axis, double position) {
  // A script or a remote command moves the stage without anybody watching: its moves go on
  // record.
  if (!interactiveMode) tb_printf("FTP motion without the user: %s axis %d to %.6f\n", command, axis, position);
}

// The instrument, calibration and setup checks before anything is acquired.
ftpOutcome FTPApp::ftpInstrumentChecks(ftpRun& run) {
  // An outcome left untouched means success, which is what the last return hands back.
  ftpOutcome o;
  void* siv = nullptr;
  if (rt::CharString* e = getSysInfoPtr(&siv)) {
    // The error string belongs to this function, so its text is taken over before the string is
    // freed.
    o.text = e->str();
    e->free();
    return o;
  }
  // Stored in the run at once, because the later steps and the joystick release in ftpAcquire take
  // the instrument from there.
  sysInfo* si = run.si = static_cast<sysInfo*>(siv);
  // The later steps use si->ftp without testing it again, so a system without a gauge record must
  // be turned away here.
  if (si->board_type != kBoardFtp || !si->ftp) return o.message(kAcqMsgNotFtp);
  if (!si->instOn) return o.message(kAcqMsgPowerOff);
  // A failed test also marks the instrument as off. The next run then stops at the power message
  // above until something sets instOn again.
  if (int e = inst_test(si, 0, 1, 1)) {
    si->instOn = 0;
    return o.library(e);
  }
  // Mode 2 is the scan and mode 3 takes intensity frames alone; another key is an internal error.
  // Mode 3 clears run.scan, which makes the checks and settings below that belong to a phase scan
  // drop out.
  run.ap->acq_mode = keyOf(this, "P_ACQUISITION_MODE", 2);
  if (run.ap->acq_mode != 2 && run.ap->acq_mode != 3) return o.message(kMsgInternalError);
  if (run.ap->acq_mode == 3) run.scan = false;
  ftpInfo* f = si->ftp;
  if (run.scan) {
    // The laser matters to a scan alone, so an intensity run passes without it. On failure the DMI
    // and its zero are reset for the next try; the results of these resets are ignored, since the
    // laser's own error is the one to report.
    if (int e = ftp_check_dmi_laser(si)) {
      (void)ftp_reset_dmi(si);
      (void)ftpQdxResetZero(si, nullptr, 1);
      return o.library(e);
    }
  }
  if (mcInfo* mc = si->motionCtrlInfo) {
    if (int e = mc_push_joystick(mc, 0)) return o.library(e);
    // Set only after the push succeeded: ftpAcquire pops the joystick state by this flag, also
    // when a later check refuses the run, so pushes and pops stay paired.
    run.joystickPushed = true;
  }
  rt::Object* cal = windows().calibrator;
  // This also catches a null calibrator, which reads as 0; that is why cal can be used below
  // without a test.
  if (calibrator_number(cal, rt::sel<"resolution">) == 0) return o.message(kAcqMsgNoLateralCal);
  // The settings and the header of a run carry a fixed obliquity factor of 1.0, so a calibration
  // with another factor cannot be used.
  if (calibrator_number(cal, rt::sel<"obliquity">) != 1.0) return o.message(kAcqMsgNoObjective);
  run.nominalMag = calibrator_number(cal, rt::sel<"nominalMag">);
  if (cal->respondsTo(rt::sel<"cntrlr">)) {
    rt::Object* ctl = cal->perform(rt::sel<"cntrlr">).obj();
    if (ctl && ctl->respondsTo(rt::sel<"selectionIndex">) &&
        int32_t(ctl->perform(rt::sel<"selectionIndex">).integer()) != f->magIndex) {
      // The calibration of another magnification would scale the whole measurement wrongly.
      tb_printf("fip->magIndex = %d is invalid\n", int(f->magIndex));
      return o.message(kMsgInternalError);
    }
  }
  if (run.scan) {
    // Without a choice the index is -1 and is refused. An index from 999 up is no entry of the
    // ramp table but an extended scan, whose length comes from P_EXT_SCAN_LEN; it is not allowed
    // with setup bit 2, so 998 passes this test with that bit and 999 does not.
    run.rampIndex = keyOf(this, "P_SCAN_LENGTH", -1);
    if (run.rampIndex < 0) {
      tb_printf("rampIndex = %d, should be non-negative", int(run.rampIndex));
      return o.library(ERR_INVALID_RAMP_INDEX);
    }
    if (run.rampIndex >= 999 && (run.setup & 2)) return o.message(kAcqMsgExtScanBothSides);
  }
  // Both flags are written on every run that gets here, so none survives from the run before.
  // Setup 18 (16 + 2) with ramp index 5 sets both; the same index with setup 16 sets the first
  // only; an intensity run clears both.
  const bool zeroGage = run.scan && (run.setup & 16) && run.rampIndex < 999;
  f->zeroGageAcq = zeroGage ? 1 : 0;
  f->zeroGageBothSidesAcq = zeroGage && (run.setup & 2) ? 1 : 0;
  return o;
}

// The checks against the last zero gage, then the materials of the run.
ftpOutcome FTPApp::ftpZeroGageChecks(ftpRun& run, int32_t options) {
  ftpOutcome o;
  ftpInfo* f = run.si->ftp;
  // Option bit 2 lets the caller skip the comparison with the last zero gage. An intensity run has
  // no heights to compare and skips it too.
  if (run.scan && !(options & 2) && run.setup != kFtpRightOne) {
    ftpZeroGageRun z;
    z.now = int64_t(std::time(nullptr));
    // Overriding needs diagnostics switched on and a user at the screen; a script or remote
    // command cannot get past a refusal this way.
    z.overrideAllowed = startupSettings.diagnosticsEnabled && interactiveMode;
    z.autoSequence = autoSeqFlag() != 0;
    z.rampIndex = run.rampIndex;
    // The length is filled in only for an index inside the table. An index outside it is not
    // reported here but by ftpAcquireData, which refuses it with the ramp data message.
    if (run.rampIndex < 999 && run.si->rampTable && run.rampIndex < run.si->rampCount)
      z.rampScanLen = rr_round_scan_length(run.si->rampTable[run.rampIndex].scanLength);
    z.extScanLen = numberOf(this, "P_EXT_SCAN_LEN");
    z.setupFlags = run.setup;
    z.hasTempController = run.si->tempSensorType != 0 && run.si->handles[kSiTempPort] != kClosedHandle;
    z.context = run.si;
    z.readTemperature = &read_temperature;
    z.ask = &ask_question;
    z.warn = &warn_a_second;
    // The verdict is turned into the common outcome: a refusal brings its text, a library error
    // its code, and a declined question just sets a flag, which ftpAcquire later treats as an
    // abort by the user.
    const ftpZeroGageVerdict v = ftp_check_zero_gage(f, z);
    if (v.kind == ftpZeroGageVerdict::kRefused) o.text = v.text;
    if (v.kind == ftpZeroGageVerdict::kLibraryError) o.library(v.err);
    if (v.kind == ftpZeroGageVerdict::kDeclined) o.declined = true;
    if (o.failed()) return o;
  }
  if (run.scan) {
    // Option bit 1 marks a zero gage, which takes its own materials in place of those chosen in
    // the controls. ftpRecordAcquisition names the slots filled here.
    if (options & 1) setMaterialInfoForZeroGage(f);
    else setMaterialInfoFromControls(f);
  }
  // setDiagnosticAttrs reads these three from the gauge record, so values left from an earlier
  // part would otherwise be shown as belonging to this run.
  f->alphaPart = f->betaPart = f->distPart = 0;
  return o;
}

// Settings, the acquisition, the data slots and the stage positions.
ftpOutcome FTPApp::ftpAcquireData(ftpRun& run) {
  ftpOutcome o;
  sysInfo* si = run.si;
  acqParms* ap = run.ap;
  checkDataNeededAll();
  // Data loaded from a file came with their own camera: the instrument's camera, calibration and
  // masks again, and none of the loaded results stay. The camera is taken after this, so that the
  // settings describe the camera the scan runs with.
  const bool newOrigin = cameraState().context != 2;
  if (newOrigin) {
    cameraContext(2);
    setInstrCameraParams();
    // The calibrator has to follow the change of context before its resolution is read for
    // lateral_res, and the mask editor before its acquisition mask is asked for.
    for (rt::Object* o2 : {windows().calibrator, windows().maskEditor})
      if (o2 && o2->respondsTo(rt::sel<"newContext">)) o2->perform(rt::sel<"newContext">);
  }
  liveData(1);
  // Width sits in the upper 16 bits and height in the lower: 0x040003E8 unpacks to 1024 by 1000.
  const uint32_t extent = cameraCoordExtent();
  const windowInfo camera{0, 0, int16_t(extent >> 16), int16_t(extent & 0xFFFF)};
  ap->camera_width = camera.width, ap->camera_height = camera.height;
  // The faces' halves the automatic focus and tilt search are those of this camera, which need
  // not be the camera mode the board was switched on with.
  if (int e = ftp_set_camera_halves(si, camera.width, camera.height)) return o.library(e);
  // The scan-focus maps of an earlier run are gone; this run's focus scan may fill them again.
  auto* focusHeight = static_cast<datamat*>(measurement().scanFocusHeightMatPtr());
  auto* focusInten = static_cast<datamat*>(measurement().scanFocusIntenMatPtr());
  // Freeing the matrices and clearing their valid flags belong together; a map still marked valid
  // would point its readers at data that are gone. The flags come back after the scan if it filled
  // the maps.
  dm_free_data(focusHeight);
  dm_free_data(focusInten);
  mapValid(kScanFocusHeight, 0)->mapValid(kScanFocusInten, 0);
  // Without a choice this is 3, a number that a setup with bit 8 refuses further down, where only
  // 1 and 2 have a slot. ftpRecordAcquisition writes the same number into the attributes.
  ftpData()->measNumber = keyOf(this, "P_MEAS_NUMBER", 3);
  // A change of setup (a zero gage after a measurement, too) leaves no results of the other.
  if (newOrigin || dataSetupType() != run.setup || setupType() != run.setup) {
    resetAll(0);
    acqContextSetupType(run.setup);
    configureFtpResultsDataCells();
    run.partnerKept = 0;
  } else {
    // With the same setup as before, ftpReset decides whether the other measurement stays. If it
    // does, the stale flag and the time stamp are left alone at the end of this step.
    run.partnerKept = ftpReset();
  }
  // A calibrator resolution of 8.5 becomes 0.0085 here; the attributes and the header record this
  // converted figure.
  ap->lateral_res = calibrator_number(windows().calibrator, rt::sel<"resolution">) / 1000;
  lateralRes(ap->lateral_res);
  ap->min_mod_pct = float(numberOf(this, "P_MIN_MOD_PCT"));
  ap->phase_avg_cnt = int32_t(numberOf(this, "P_PHASE_AVG_CNT", 1));
  ap->dmi_avg = int32_t(numberOf(this, "P_DMI_AVG", 1));
  ap->focus = stateOf(this, "P_FOCUS") ? 1 : 0;
  ap->auto_tilt = stateOf(this, "P_AUTO_TILT") ? 1 : 0;
  ap->wavelength_in[0] = float(numberOf(this, "P_WAVE_IN"));
  ap->bandwidth_in[0] = float(numberOf(this, "P_BAND_IN"));
  ap->intf_scale_factor = numberOf(this, "P_INTF_SF", 1.0);
  // Both modes the instrument checks let through, 2 and 3, read the count from its control.
  ap->intens_avg_cnt = ap->acq_mode == 0 || ap->acq_mode == 8 ? 0 : int32_t(numberOf(this, "P_INTENS_AVG_CNT"));
  ap->fda_res = int8_t(keyOf(this, "P_FDA_RES"));
  ap->fda_noise_thresh = float(numberOf(this, "P_FDA_NOISE_THRESH"));
  ap->nominal_mag = run.nominalMag;
  ap->pixel_width = this->camera().pixelWidth, ap->pixel_height = this->camera().pixelHeight;
  ap->phase_avg_pause = int8_t(stateOf(this, "P_PHASE_AVG_PAUSE"));
  ap->measurement_id = int32_t(numberOf(this, "P_MEASUREMENT_ID"));
  ap->obliquity_factor = 1.0;
  ap->setup_type = run.setup;
  rt::Object* cal = windows().calibrator;
  const char* objective =
      cal && cal->respondsTo(rt::sel<"selectionSTR">) ? cal->perform(rt::sel<"selectionSTR">).str() : nullptr;
  ap->obj_name = objective ? objective : "";
  ap->comment = textPtrOf(this, "P_COMMENT");
  ap->part_lot_num = textPtrOf(this, "P_PART_LOT_NUM");
  ap->part_name = textPtrOf(this, "P_PART_NAME");
  ap->part_ser_num = textPtrOf(this, "P_PART_SER_NUM");
  ap->oper_id = textPtrOf(this, "P_OPER_ID");
  ap->codev_type = keyOf(this, "P_CODEV_TYPE");
  // Returns a message number, with 0 for success, so it is passed on as a message and not as a
  // library error.
  if (int32_t m = fillFocusTiltGroups(ap, kAskFocusAxis | kAskTiltAxes)) return o.message(m);
  // The focus scan keeps its maps only while a window shows them.
  if (ap->focus || ap->auto_tilt) {
    DataCell* focusMap = ftpData()->scanFocusMap;
    ap->scan_focus_height_mat = focusMap && focusMap->dataNeeded() ? focusHeight : nullptr;
    ap->scan_focus_inten_mat = nullptr;  // the gauge shows no scan-focus intensity
  }
  if (ap->acq_mode == 3) {
    // The record was zeroed at the start and 0 is a real ramp, so an intensity run has to say with
    // -1 that it used none.
    ap->ramp_index = -1;
    ap->rem_fringes = 0;
  } else {
    ap->rem_fringes = int8_t(stateOf(this, "P_REMOVE_FRINGES"));
    if (!valueCellWithIdent("P_SCAN_LENGTH")) return o.message(kAcqMsgInvalidAcqMode);
    ap->ramp_index = keyOf(this, "P_SCAN_LENGTH", -1);
    if (ap->ramp_index >= 999) {
      ap->ext_scan_len = float(numberOf(this, "P_EXT_SCAN_LEN"));
      // Adding a half and cutting off rounds to the nearest whole length: 12.6 gives 13 and 12.4
      // gives 12. At this point scan_len and ramp_slope are still 0 for an extended scan, as no
      // table entry supplies them.
      ap->nominal_scan_len = int32_t(ap->ext_scan_len + 0.5f);
    } else if (ap->ramp_index >= 0 && si->rampTable && ap->ramp_index < si->rampCount) {
      ap->scan_len = float(si->rampTable[ap->ramp_index].scanLength);
      ap->ramp_slope = float(si->rampTable[ap->ramp_index].hdr.rampSlope);
      ap->nominal_scan_len = rr_round_scan_length(si->rampTable[ap->ramp_index].scanLength);
    } else {
      // Reached for a negative index, a missing ramp table or an index at or past rampCount.
      return o.message(kAcqMsgNoRampData);
    }
  }
  windowInfo window = camera;
  // On a split camera, setup bit 1 narrows the run to the right half; the left half is computed
  // but not used. Otherwise the window stays the whole camera frame.
  if (si->splitFirst >= 1 && (run.setup & 1)) {
    windowInfo left{}, right{};
    if (int e = ftp_split_window(&camera, &left, &right)) return o.library(e);
    window = right;
  }
  // The acquisition mask narrows the window to its bounds; a full or rectangular one needs no mask.
  mask* acqMask = nullptr;
  if (rt::Object* editor = windows().maskEditor; editor && editor->respondsTo(rt::sel<"acquisitionMask">))
    acqMask = static_cast<mask*>(editor->perform(rt::sel<"acquisitionMask">).ptr());
  if (acqMask) {
    // A mask drawn for another camera frame would lay its pixels over the wrong places, so it must
    // match the frame exactly.
    if (!same_window(acqMask->window, camera)) return o.message(kAcqMsgMaskCamera);
    windowInfo bounds{};
    uint8_t empty = 0, full = 0, rect = 0;
    // The mask is judged within the current window, which may already be the right half. An empty
    // result is refused, and the bounds replace the window only afterwards.
    if (int e = mt_mask_window_status(acqMask, &window, &bounds, &empty, &full, &rect)) return o.library(e);
    if (empty) return o.message(kAcqMsgEmptyMask);
    window = bounds;
    // The window alone now describes the area, and the null pointer goes into ac.mask below.
    if (full || rect) acqMask = nullptr;
  }
  const int32_t phaseRes = keyOf(this, "P_PHASE_RES");
  ap->phase_res = int8_t(phaseRes);
  // Keys 0 and 1 keep their number and every other key becomes index 2. It is this index, not the
  // key, that the header stores.
  ap->phase_res_index = int8_t(phaseRes == 0 ? 0 : phaseRes == 1 ? 1 : 2);
  ap->sub_sys_err = stateOf(this, "P_SUB_SYS_ERR") ? 1 : 0;
  // The system error map, kept between runs while its file stays the same; its name names a file
  // of the calibration directory and nothing elsewhere.
  datamat* sysErr = nullptr;
  dfAttr* sysErrAttr = nullptr;
  if (run.scan && ap->sub_sys_err) {
    // A null return means no refusal; otherwise the string is ours to free once its text is
    // copied. Even then sysErr can be null, which the data fill setting below allows for.
    if (rt::CharString* refusal = setSysErrMat(si, ap)) {
      o.text = refusal->str();
      refusal->free();
      return o;
    }
    sysErr = sysErrMat();
    sysErrAttr = sysErrAttrRecord();
  }
  if (run.scan) {
    if (ap->acq_mode != 3) {
      ap->discr_mode = keyOf(this, "P_DISCR_MODE", 1);
      ap->hardware_acquire = keyOf(this, "P_HARDWARE_ACQUIRE");
    }
    ap->rem_tilt_bias = int8_t(stateOf(this, "P_REMOVE_TILT_BIAS"));
    ap->trim_cnt = int16_t(numberOf(this, "P_TRIM_CNT"));
    ap->trim_mode = int8_t(keyOf(this, "P_TRIM_MODE"));
    ap->data_sign = int8_t(keyOf(this, "P_DATA_SIGN"));
    fillConnection(ap);  // the phase connection and the removed surface's codes
    // If subtraction is asked for but there is no map, the automatic fill stays at the 0 the
    // record was cleared to.
    if (!ap->sub_sys_err || sysErr) ap->auto_data_fill = int8_t(stateOf(this, "P_AUTO_DATA_FILL"));
  }
  ap->valid = 1;
  // The scale, wavelength, phase resolution and identity the analysis of these data reads.
  if (int32_t m = setMemberVarsFromAcqParms(ap)) return o.message(m);
  int32_t msg = 0;
  // Zeroed first, so that the sw_llc value read after the acquisition comes from the acquisition.
  acParms ac{};
  ac.mask = acqMask;
  // A scan needs mode 2 and phase processing. With processing switched off in the diagnostic
  // options, mode 2 goes to the intensity branch as well, although its ramp settings were filled
  // in.
  if (ap->acq_mode == 2 && run.scan) {
    const bool scanned =
        ftp_scan_acquisition(this, si, &camera, &window, ap, &ac, acmatPtr(0), cnmatPtr(0), sysErr, sysErrAttr, &msg);
    // Stands before the test of scanned, so the focus maps can be looked at even when the scan
    // itself failed.
    if (startupSettings.diagnosticsEnabled) {
      if (focusHeight->matrix) mapValid(kScanFocusHeight, 1);
      if (focusInten->matrix) mapValid(kScanFocusInten, 1);
    }
    if (!scanned) return o.message(msg ? msg : kMsgInternalError);
    // The peak values are computed from slot 0 before it is marked valid, so an error here leaves
    // the slot unmarked.
    if (int e = pv_peakval(cnmatPtr(0), &cnmatPtr(0)->window, static_cast<peakvalInfo*>(peakvalInfoPtr())))
      return o.library(e);
    setCnMatValidIndex(1, 0);
  } else {
    ac.n_buckets = 1;
    ac.do_avg = 1;
    // A count of 1 or less is passed as 0, while 4 stays 4; a single frame needs no averaging.
    ac.avg_count = int16_t(ap->intens_avg_cnt > 1 ? ap->intens_avg_cnt : 0);
    if (!acquireIntensity(si, &window, &ac, acmatPtr(0), nullptr, nullptr, &msg)) return o.message(msg ? msg : kMsgInternalError);
  }
  // Read after the acquisition, because the local ac record is gone when this step returns; the
  // attribute A_AGC is set from it.
  run.agc = ac.sw_llc != 0;
  if (acmatPtr(0)->matrix) measurement().setAcMatValidIndex(1, 0);
  // One measurement of a pair, and not a zero gage: slot 0 is copied to the slot of its surface
  // type, 101 for measurement 1 and 102 for measurement 2. The next measurement overwrites slot 0,
  // but the copy of its partner can remain.
  if ((run.setup & 8) && !(run.setup & 16)) {
    const int32_t meas = ftpData()->measNumber;
    if (meas != 1 && meas != 2) {
      tb_printf("Internal error: measNumber = %d\n", int(meas));
      return o.message(kMsgInternalError);
    }
    run.surfType = meas == 1 ? 101 : 102;
    const int32_t slot = App2::slotOfSurfaceType(int16_t(run.surfType));
    if (cnMatValid(0)) {
      // The target takes the window of slot 0 before the copy, and its valid flag is set only when
      // both calls succeeded. Slots without valid heights, as after an intensity run, are passed
      // over.
      if (int e = dm_resize_data(cnmatPtr(slot), &cnmatPtr(0)->window, 1)) return o.library(e);
      if (int e = mt_copy(cnmatPtr(0), cnmatPtr(slot))) return o.library(e);
      setCnMatValidIndex(1, slot);
    }
    if (measurement().acMatValid(0)) {
      if (int e = dm_resize_ac(acmatPtr(slot), &acmatPtr(0)->window, 1, 1)) return o.library(e);
      if (int e = mt_copy_ac_frames(acmatPtr(0), acmatPtr(slot))) return o.library(e);
      measurement().setAcMatValidIndex(1, slot);
    }
  }
  // DBL_MAX stands for a position that is not known. It remains for an axis that is absent, out of
  // range or not homed, and when the controller reports FLT_MAX; the readers in
  // ftpRecordAcquisition test for it.
  for (double& p : run.positions) p = DBL_MAX;
  if (mcInfo* mc = si->motionCtrlInfo) {
    // The order is fixed: entries 0 to 3 become ftp_result_1 to ftp_result_4 in the header, and
    // the first two also serve as the left and right positions in the diagnostics record.
    const uint16_t axes[4] = {mc->A_axis, mc->B_axis, mc->p_axis, mc->r_axis};
    for (int i = 0; i < 4; ++i) {
      if (axes[i] == kAbsent || axes[i] >= kMcAxes || !mc->axis[axes[i]].homed) continue;
      float pos = 0;
      if (int e = mc_get_pos(mc, axes[i], &pos)) return o.library(e);
      if (double(pos) < double(FLT_MAX)) run.positions[i] = pos;
    }
  }
  // If the other measurement was kept, the pair goes on under the time stamp it already has;
  // otherwise the data count as new from now.
  if (!run.partnerKept) {
    setDataStale(0);
    setTimeStamp(u_time_sec());
  }
  return o;
}

// The attributes, the header of the new data with the part's tilts and distance, and the
// diagnostics record.
void FTPApp::ftpRecordAcquisition(ftpRun& run) {
  sysInfo* si = run.si;
  ftpInfo* f = si->ftp;
  const acqParms* ap = run.ap;
  resetAttributes();
  // The data keep the scale they were measured with: the heights shown follow the attributes of
  // this acquisition, not later edits of the settings.
  bindDataPhaseContext(true);
  // This looks at the mode alone, unlike run.scan. Mode 2 with phase processing switched off
  // therefore records its scan length and slope, but none of the phase settings.
  const bool scanMode = ap->acq_mode == 2;
  setNumber(this, "A_WAVE_IN", ap->wavelength_in[0]);
  setNumber(this, "A_BAND_IN", ap->bandwidth_in[0]);
  setKey(this, "A_ACQUIRE_MODE", ap->acq_mode);
  if (scanMode) {
    setNumber(this, "A_MIN_MOD_PCT", ap->min_mod_pct);
    setKey(this, "A_FDA_RES", ap->fda_res);
    setNumber(this, "A_FDA_NOISE_THRESH", ap->fda_noise_thresh);
    setText(this, "A_SCAN_DESCR", ap->scan_descr);
    setNumber(this, "A_SCAN_RAMP_SLOPE", ap->ramp_slope);
    setNumber(this, "A_SCAN_LENGTH", ap->scan_len);
  }
  setState(this, "A_AGC", run.agc);
  setNumber(this, "A_INTENS_AVG_CNT", ap->intens_avg_cnt);
  if (run.scan) {
    setNumber(this, "A_PHASE_AVG_CNT", ap->phase_avg_cnt);
    setState(this, "A_PHASE_AVG_PAUSE", ap->phase_avg_pause);
    setState(this, "A_REMOVE_TILT_BIAS", ap->rem_tilt_bias);
  }
  setState(this, "A_FOCUS", ap->focus);
  setState(this, "A_AUTO_TILT", ap->auto_tilt);
  if (ap->auto_tilt) {
    // The X position is taken from the roll axis and the Y position from the pitch axis.
    const std::pair<const char*, double> tilt[] = {
        {"A_AUTO_TILT_X", ap->auto_tilt_x},
        {"A_AUTO_TILT_Y", ap->auto_tilt_y},
        {"A_AUTO_TILT_X_TOL", ap->auto_tilt_x_tol},
        {"A_AUTO_TILT_Y_TOL", ap->auto_tilt_y_tol},
        {"A_AUTO_TILT_MIN_CONTRAST", ap->auto_tilt_min_contrast},
        {"A_AUTO_TILT_DOMAIN", ap->auto_tilt_domain},
        {"A_AUTO_TILT_ITERATIONS", ap->auto_tilt_iterations},
        {"A_AUTO_TILT_MAX_ADJUST", ap->auto_tilt_max_adjust},
        {"A_AUTO_TILT_X_POS", ap->auto_tilt_roll_pos},
        {"A_AUTO_TILT_Y_POS", ap->auto_tilt_pitch_pos}};
    // A tilt position the stage did not report shows no value, never the largest double.
    for (const auto& [ident, v] : tilt) setNumber(this, ident, read_or_none(v));
  }
  setState(this, "A_REMOVE_FRINGES", ap->rem_fringes != 0);
  setText(this, "A_COMMENT", textOf(this, "P_COMMENT").c_str());
  if (run.scan) {
    setKey(this, "A_DATA_SIGN", ap->data_sign);
    setKey(this, "A_CONNECT_TYPE", ap->connect_type);
    setKey(this, "A_CONNECT_ORDER", ap->connect_order);
    setNumber(this, "A_PRE_CONNECT_FILTER", ap->pre_connect_filter);
    setKey(this, "A_DISCON_ACTION", ap->discon_action);
    setNumber(this, "A_DISCON_FILTER", ap->discon_filter);
    setNumber(this, "A_CONNECT_NOISE_THRESH", ap->connect_noise_thresh);
    // The connection algorithm's attribute carries the parameter's ident, so it is found by its
    // place in the attribute menu (a look-up by ident finds the setting first).
    if (rt::Object* alg = lookupCell("APP/A_PHASE/P_CONNECT_ALG"); alg && alg->respondsTo(rt::sel<"selectionKey:">))
      alg->perform(rt::sel<"selectionKey:">, ap->connect_alg);
    setNumber(this, "A_MIN_AREA_SIZE", ap->min_area);
    setNumber(this, "A_MAX_AREA_SIZE", ap->max_area);
    setState(this, "A_PHASE_MOD_CORRECTION", ap->phase_mod_correction);
    setKey(this, "A_REM_SURF_TYPE", ap->rem_surf_key);
    setKey(this, "A_SETUP_TYPE", run.setup);
    setKey(this, "A_MEAS_NUMBER", ftpData()->measNumber);
    if (ap->sub_sys_err) setText(this, "A_SYS_ERR_FILE", ap->sys_err_file_name);
    setState(this, "A_SUB_SYS_ERR", ap->sub_sys_err != 0);
    setNumber(this, "A_TRIM_CNT", ap->trim_cnt);
    setKey(this, "A_TRIM_MODE", ap->trim_mode);
    setKey(this, "A_PHASE_RES", userPhaseRes());
  }
  setNumber(this, "A_INTF", ap->intf_scale_factor);
  for (auto [attr, param] : {std::pair{"A_INSTRUMENT", "P_INSTRUMENT"}, std::pair{"A_IMAGE_ZOOM", "P_IMAGE_ZOOM"}}) {
    ParamCell* choice = valueCellWithIdent(param);
    // A missing cell or label writes an empty text, so no earlier choice stays visible.
    const char* label = choice && choice->respondsTo(rt::sel<"selectionSTR">) ? choice->perform(rt::sel<"selectionSTR">).str() : nullptr;
    setText(this, attr, label ? label : "");
  }
  setNumber(this, "A_CAMERA_SIZE_X", ap->camera_width);
  setNumber(this, "A_CAMERA_SIZE_Y", ap->camera_height);
  // A zero means the value is not known; the cell then keeps what resetAttributes gave it.
  if (ap->lateral_res != 0) setNumber(this, "A_LATERAL_RES", ap->lateral_res);
  if (ap->scan_focus_cam_res != 0) setNumber(this, "A_SCAN_FOCUS_CAMERA_RES", ap->scan_focus_cam_res);
  setKey(this, "A_CODEV_TYPE", ap->codev_type);
  setText(this, "A_OBJECTIVE", ap->obj_name ? ap->obj_name : "");
  setNumber(this, "A_OBL_FACTOR", obliquityFactor());
  // One stem gives both idents: PART_NAME copies P_PART_NAME to A_PART_NAME. The temporary strings
  // live until the call ends, so their pointers hold for its duration.
  for (const char* ident : {"PART_LOT_NUM", "PART_NAME", "PART_SER_NUM", "OPER_ID"})
    setText(this, (std::string("A_") + ident).c_str(), textOf(this, (std::string("P_") + ident).c_str()).c_str());
  setNumber(this, "A_PART_THICKNESS", partThickness());
  setNumber(this, "A_MEASUREMENT_ID", measurementId());
  setNumber(this, "A_REFRACTIVE_INDEX", refractiveIndex());
  if (rt::Object* t = valueCellWithIdent("A_TIME"); t && t->respondsTo(rt::sel<"time:">))
    t->perform(rt::sel<"time:">, timeStamp());
  setText(this, "A_MATERIAL_A", f->materialSlots[0].name);
  setText(this, "A_MATERIAL_B", f->materialSlots[1].name);
  setDiagnosticAttrs(f, 1);
  dfAttr* h = dfattrPtr();
  // Fields that do not apply to this run stay zero, and their texts empty. The setters below
  // therefore need no else branch, and no value from the previous acquisition can slip through.
  std::memset(h, 0, sizeof *h);
  h->surface_type = int16_t(run.surfType);
  h->acq_type = int16_t(ap->acq_mode);
  h->wavelength_in = ap->wavelength_in[0];
  if (ap->acq_mode != 3) {
    // Turns percent into a scale of 0 to 65535, cut to a whole number and at least 1: 2 percent
    // gives 1310, and 0 percent gives 1.
    h->min_mod = std::max(1, int32_t(ap->min_mod_pct * 0.01 * 65535));
    std::snprintf(h->scan_descr, sizeof h->scan_descr, "%.19s", ap->scan_descr);
    h->fda_res = int16_t(ap->fda_res);
    h->fda_prefilter_mode = int16_t(ap->fda_prefilter_mode);
  }
  h->intens_avg_cnt = int16_t(ap->intens_avg_cnt);
  // The instrument that measured, as the engine's data name it.
  h->sys_type = int16_t(si->system_type);
  // Passing through int8_t keeps the low byte with its sign, so 0xFF is stored as -1.
  h->sys_board = int16_t(int8_t(si->board_type));
  // The older field holds 16 bits: serial 70000 would be stored as 4464. The second field below
  // gets the number without this cut.
  h->sys_serial = int16_t(si->sysSerial);
  h->sys_serial2 = si->sysSerial;
  if (run.scan) {
    h->rem_tilt_bias = ap->rem_tilt_bias;
    h->phase_avg_cnt = int16_t(ap->phase_avg_cnt);
    h->rem_fringes = ap->rem_fringes;
    h->rem_fringes_mode = int16_t(ap->rem_fringes_mode);
    // The counts per fringe of the heights: a reader turns the map into heights by it.
    h->phase_res = int16_t(ap->phase_res_index);
    h->min_area = ap->min_area, h->max_area = ap->max_area;
    h->pre_connect_filter = ap->pre_connect_filter;
    h->discon_action = int16_t(ap->discon_action);
    h->discon_filter = ap->discon_filter;
    h->connect_order = ap->connect_order;
    h->sign = ap->data_sign;
    h->sub_sys_err = int16_t(ap->sub_sys_err);
    if (ap->sub_sys_err) std::snprintf(h->sys_err_file_name, sizeof h->sys_err_file_name, "%.27s", ap->sys_err_file_name);
  }
  // The precision in each format cuts a long text to the length given there, and snprintf always
  // ends it with a zero.
  std::snprintf(h->comment, sizeof h->comment, "%.81s", textOf(this, "P_COMMENT").c_str());
  std::snprintf(h->part_name, sizeof h->part_name, "%.39s", textOf(this, "P_PART_NAME").c_str());
  std::snprintf(h->part_ser_num, sizeof h->part_ser_num, "%.39s", textOf(this, "P_PART_SER_NUM").c_str());
  h->intf_scale_factor = float(ap->intf_scale_factor);
  h->obliquity_factor = 1.0f;
  h->lateral_res = float(ap->lateral_res);
  h->camera_width = ap->camera_width, h->camera_height = ap->camera_height;
  h->pixel_width = ap->pixel_width, h->pixel_height = ap->pixel_height;
  std::snprintf(h->obj_name, sizeof h->obj_name, "%.11s", ap->obj_name ? ap->obj_name : "");
  h->codev_type = int16_t(ap->codev_type);
  h->refractive_index = float(refractiveIndex());
  h->setup_type = int16_t(run.setup);
  if (ParamCell* zoom = valueCellWithIdent("P_IMAGE_ZOOM"); zoom && zoom->respondsTo(rt::sel<"selectionSTR">))
    if (const char* label = zoom->perform(rt::sel<"selectionSTR">).str())
      std::snprintf(h->zoom_descr, sizeof h->zoom_descr, "%.7s", label);
  copyEditorFidsToAttr(h);
  h->time_stamp = int32_t(timeStamp());
  // DBL_MAX does not fit a float, so a position that was not read goes into the header as 0.
  h->ftp_result_1 = run.positions[0] < DBL_MAX ? float(run.positions[0]) : 0.0f;
  h->ftp_result_2 = run.positions[1] < DBL_MAX ? float(run.positions[1]) : 0.0f;
  h->ftp_result_3 = run.positions[2] < DBL_MAX ? float(run.positions[2]) : 0.0f;
  h->ftp_result_4 = run.positions[3] < DBL_MAX ? float(run.positions[3]) : 0.0f;
  // The order counts: the results are computed into the gauge record, the header takes its gauge
  // fields from that record, and the diagnostics below read tilts, thickness and beam centre back
  // from the header.
  const double slope = ftp_compute_dmi_results(f, run.setup);
  ftp_fill_header_gauge_fields(h, f, si);
  if (startupSettings.diagnosticOptions & kDiagFtpDiagnostics) {
    ftpDiagValues v;
    v.mode = 2;
    v.time = int64_t(std::time(nullptr));
    // An index outside the magnification table gives 0 and not a read past its end.
    v.mag = f->magIndex >= 0 && f->magIndex < kSysMags ? si->sysMags[f->magIndex] : 0;
    v.imageRot = 0;
    v.dmiCenterX = h->ftp_mag_value_a, v.dmiCenterY = h->ftp_mag_value_b;
    v.leftPos = run.positions[0], v.rightPos = run.positions[1];
    v.leftMeasDmi = f->leftMeasDmi, v.rightMeasDmi = f->rightMeasDmi;
    v.leftDeltaDmi = f->leftDmiDelta, v.rightDeltaDmi = f->rightDmiDelta;
    v.dmiBeamSep = ftp_dmi_separation(f);
    v.tanDmiTiltAng = slope;
    v.alpha = h->ftp_wedge_x, v.beta = h->ftp_wedge_y;
    v.distMeasDmi = f->distMeasDmi, v.distSys = ftp_dist_sys(f), v.distPart = h->ftp_thickness;
    ftp_write_diagnostics(v);
  }
  // The slot of the pair receives a copy of the whole header, so this has to stay after the last
  // change to h. In other setups surfType is neither 101 nor 102 and nothing is copied.
  if (run.surfType == 101 || run.surfType == 102) {
    auto** attrs = static_cast<dfAttr**>(measurement().getDfAttrPtrArrayAddr());
    *attrs[App2::slotOfSurfaceType(int16_t(run.surfType))] = *h;
  }
}

// Option bit 1 asks for a zero gage and bit 2 skips the comparison with the last one. Errors are
// reported to the user from here, and the return value is always this object, so a caller cannot
// tell from it whether the run succeeded.
App* FTPApp::ftpAcquire(int32_t options) {
  auto* ap = static_cast<acqParms*>(acqParmsPtr());
  std::memset(ap, 0, sizeof *ap);
  ftpRun run;
  run.ap = ap;
  run.scan = !(startupSettings.diagnosticOptions & kDiagNoPhaseProcessing);
  // A zero gage is the chosen setup plus 16: setup 2 becomes 18, in which the tests for bit 2 and
  // bit 16 both hold. The sum counts on the key itself not containing 16.
  run.setup = keyOf(this, "P_SETUP_TYPE", kFtpBothOne) + ((options & 1) ? 16 : 0);
  ftpOutcome o = ftpInstrumentChecks(run);
  if (!o.failed() && !o.declined) o = ftpZeroGageChecks(run, options);
  bool acquired = false;
  // Notifications stay off while slots, settings and attributes change, so that nothing reacts to
  // a half-finished set. They are switched on again only if this run had switched them off.
  auto notify = [&](int32_t on) { setPhaseContextNotify(on); };
  if (!o.failed() && !o.declined) {
    acquired = true;
    notify(0);
    o = ftpAcquireData(run);
    // The flag can rise during the acquisition. Then nothing is recorded, and the attributes are
    // reset below.
    if (!o.failed() && !userAbortFlag) ftpRecordAcquisition(run);
  }
  // A declined question counts as an abort by the user, which keeps the data from being processed.
  if (o.declined) userAbortFlag = 1;
  ftpReport(o);
  if (acquired) {
    if (userAbortFlag) resetAttributes();
    notify(1);
    // Comes after notify(1), so processing runs with notifications on. A message number other than
    // 0 is shown and then raises the abort flag, which makes the reset below clear the children.
    if (!userAbortFlag)
      if (int32_t m = ftpProcessData(dfattrPtr(), run.surfType)) {
        errorNum(m);
        // The right face seen at the zero gage's position, no thickness entered since: the
        // likeliest reason, and what mends it.
        if (m == kMsgFtpNoRightData && !ftpData()->thicknessEntered && !(run.setup & 16) &&
            dataSetupType() != kFtpRightOne)
          errorMessageSTR((std::string(messageText(m)) +
                           "\n No part thickness was entered since the zero gage: \n the right face may be out "
                           "of focus. \n Enter it with Enter Pos Offset, then Goto Measure Pos. ")
                              .c_str());
        userAbortFlag = 1;
      }
    if (userAbortFlag) childrenResetAll(1);
  }
  // Runs on every path, including refused checks. Both pointers are tested because the run may
  // have ended before the instrument was found, and a failing pop is ignored because nothing is
  // left to undo.
  if (run.joystickPushed && run.si && run.si->motionCtrlInfo) (void)mc_pop_joystick(run.si->motionCtrlInfo);
  resetVideoMonitor();
  return this;
}

// The gauge record's calibration and DMI values in the diagnostic attributes; with materials, the
// material slots of the run too.
namespace {

// Unit codes for numberInUnits. giveDiagnostic takes 0 to mean a plain number, so 0 cannot serve
// as a unit here.
constexpr int32_t kDiagRadians = 36, kDiagInch = 14;

// Each surface's diagnostic cells: dispersion, average k0, material n, k, PCOR and dispersion.
constexpr const char* kDiagSides[2][6] = {
    {"A_SYS_DISPER_1", "A_SYS_AVG_K0_1", "A_MATERIAL_A_N", "A_MATERIAL_A_K", "A_MATERIAL_A_PCOR", "A_MATERIAL_A_DISPER"},
    {"A_SYS_DISPER_2", "A_SYS_AVG_K0_2", "A_MATERIAL_B_N", "A_MATERIAL_B_K", "A_MATERIAL_B_PCOR", "A_MATERIAL_B_Disper"}};

// A value into the diagnostic cell of that ident (in units, or plain with units 0).
void giveDiagnostic(FTPApp* app, const char* ident, double v, int32_t units) {
  // Searches the gauge's own diagnostic cells by ident, stops at the first match and passes over
  // null entries and cells without an ident. If no cell matches, the value is dropped without a
  // message, so a misspelt ident goes unnoticed.
  for (NumDC* c : app->ftpData()->diagnostics)
    if (c && c->identSTR() && std::strcmp(c->identSTR(), ident) == 0) {
      if (units) c->numberInUnits(v, units);
      else c->number(v);
      return;
    }
}

}  // namespace

// The record must point to an ftpInfo, as the cast cannot check it. With null the cells keep what
// they show.
App* FTPApp::setDiagnosticAttrs(void* record, int32_t withMaterials) {
  const auto* f = static_cast<const ftpInfo*>(record);
  if (!f) return this;
  constexpr int32_t kRadians = kDiagRadians, kInch = kDiagInch;
  // An invalid magnification falls back to entry 0, so the table reads below stay inside their
  // arrays; the cells then show the values of the first magnification.
  const int m = f->magIndex >= 0 && f->magIndex < kSysMags ? f->magIndex : 0;
  auto give = [&](const char* ident, double v, int32_t units) { giveDiagnostic(this, ident, v, units); };
  give("A_ALPHA_SYS", f->sys[0], kRadians);
  give("A_BETA_SYS", f->sys[1], kRadians);
  give("A_DIST_SYS", ftp_dist_sys(f), kInch);
  give("A_LEFT_MEAS_DMI", f->leftMeasDmi, kInch);
  give("A_RIGHT_MEAS_DMI", f->rightMeasDmi, kInch);
  give("A_LEFT_ZERO_PT_DMI", f->leftZeroPtDmi[m], kInch);
  give("A_RIGHT_ZERO_PT_DMI", f->rightZeroPtDmi[m], kInch);
  give("A_ALPHA_PART", f->alphaPart, kRadians);
  give("A_BETA_PART", f->betaPart, kRadians);
  give("A_DIST_MEAS_DMI", f->distMeasDmi, kInch);
  give("A_DIST_PART", f->distPart, kInch);
  const auto& kSides = kDiagSides;
  // Limited by the two rows of kDiagSides and by the number of dispersions the record holds; with
  // numDisper 1, the cells of the second surface are left as they were.
  for (int k = 0; k < 2 && k < f->numDisper; ++k) {
    give(kSides[k][0], f->disper[m][k], kRadians);
    give(kSides[k][1], f->avgK0[m][k], 0);
    // Lets a caller refresh the calibration and DMI values without overwriting the material cells
    // with the slots of another run.
    if (!withMaterials) continue;
    const ftpMaterialSlot& s = f->materialSlots[k];
    give(kSides[k][2], s.n, 0);
    give(kSides[k][3], s.k, 0);
    give(kSides[k][4], s.pcor, kRadians);
    give(kSides[k][5], s.disper, kRadians);
  }
  return this;
}

// The dispersion table of a white-light scan analysis record (a loaded scan's) in the diagnostic
// cells; a value not set (the largest float) leaves its cell as it was.
App* FTPApp::setDiagnosticAttrsFromFda(void* record) {
  const auto* p = static_cast<const fdaParms*>(record);
  if (!p) return this;
  for (int k = 0; k < 2 && k < p->num_disper; ++k) {
    // The first member is a column of kDiagSides. Columns 2 and 3 are not listed, so those cells
    // keep their values when a scan is loaded.
    const struct {
      int cell;
      float value;
      int32_t units;
    } values[] = {{0, p->sys_disper[k], kDiagRadians},
                  {1, p->sys_avg_k0[k], 0},
                  {4, p->matl_pcor[k], kDiagRadians},
                  {5, p->matl_disper[k], kDiagRadians}};
    for (const auto& v : values)
      if (dm_valid(v.value)) giveDiagnostic(this, kDiagSides[k][v.cell], v.value, v.units);
  }
  return this;
}
