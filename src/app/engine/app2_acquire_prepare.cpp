// The preparation of an acquisition: the settings records filled from the cells, the
// calibrator, the mask editor and the instrument, refused at the first setting that cannot be
// measured, in the order a user must see the refusals.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/acquire_instrument.h"
#include "app/engine/app2.h"
#include "app/app_cell_values.h"
#include "analysis/kernels/int_arrays.h"
#include "analysis/texture/maps/data_attr_check.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/record_alloc.h"
#include "core/region/mask_ops.h"
#include "core/numeric/numeric_util.h"
#include "core/sys_info.h"
#include "core/system/timer.h"
#include "core/window.h"
#include "hardware/interf_hw.h"
#include "instrument/boards/tarn_board.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/acquisition/acq_selections.h"
#include "instrument/inst_dispatch.h"
#include "instrument/light_level_control.h"
#include "instrument/phase_acquisition/bad_pixels.h"
#include "instrument/phase_acquisition/frame_average.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_table.h"
#include "instrument/ramps/wm_ramp_table.h"
#include "instrument/wave_monitor/wm_ramp.h"
#include "model/startup/abort_check.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"

using namespace app_cells;

namespace {

// Gives nullptr both for a cell the application lacks and for one that does not answer "string",
// so a caller that needs real text must supply its own fallback, as the calibration file step of
// prepareAcquisition does with "".
const char* cell_text(App* app, const char* ident) {
  ParamCell* c = app->valueCellWithIdent(ident);
  return c && c->respondsTo(rt::sel<"string">) ? c->perform(rt::sel<"string">).str() : nullptr;
}

// The chosen transmission sphere's subtraction records, as the start-up read them; a sphere whose
// file was not read is no sphere.
void point_at_sphere(acqParms* ap, const sysInfo* si) {
  // Valid slots are 1 to 8; key 0 means no sphere. A key of 9, or one whose slot is not loaded,
  // resets the record's key to 0 and both pointers to null, and prepareAcquisition later relies on
  // those nulls to refuse a subtraction that has no records.
  snapfringeSubtract* slots = sf_subtract_slots(si);
  const int32_t s = ap->snap_trans_sphere;
  if (slots && s > 0 && s < 9 && slots->loaded[s]) {
    ap->snap_sub_zernikes = &slots->zernike[s];
    ap->snap_sub_attr = &slots->attr[s];
  } else {
    ap->snap_trans_sphere = 0;
    ap->snap_sub_zernikes = ap->snap_sub_attr = nullptr;
  }
}

// The selection the acquisition records as the setup type: the cell an application keeps as its
// setup-type cell (one whose choice has a name of its own, such as a cube's pass), else its
// "P_SETUP_TYPE".
int32_t acq_prepare_setup_type(App* app) {
  // The application's own cell wins only if it exists and answers "selectionKey"; a null cell or
  // one without that message falls through to the lookup by name.
  if (app->respondsTo(rt::sel<"setupTypeCell">))
    if (rt::Object* c = app->perform(rt::sel<"setupTypeCell">).obj(); c && c->respondsTo(rt::sel<"selectionKey">))
      return int32_t(c->perform(rt::sel<"selectionKey">).integer());
  return keyOf(app, "P_SETUP_TYPE", 0);
}

// The least number of valid phase averages an averaged acquisition keeps a pixel with: the
// percentage of "P_PHASE_AVG_MIN_N_PCT" of the count, rounded, at least 1.
int16_t phase_avg_min_n(App* app, int32_t count) {
  // The added 0.5 makes the truncating cast round to nearest: 30 percent of 10 averages gives 3.5
  // and so 3. For 5 percent of 4 it gives 0.7, which truncates to 0 and is raised to 1, so a pixel
  // with no valid average can never pass.
  return int16_t(std::max(1, int(0.01 * numberOf(app, "P_PHASE_AVG_MIN_N_PCT") * count + 0.5)));
}

}  // namespace

namespace app2_parts {
// Copies the calibrator's correction record into the caller's. On refusal the destination is left
// as it was, so a caller must stop on a nonzero result instead of reading it.
int32_t sdc_calibration(rt::Object* cal, acqSdcCal* out) {
  const auto* c = cal->respondsTo(rt::sel<"sdcCalibration">)
                      ? static_cast<const acqSdcCal*>(cal->perform(rt::sel<"sdcCalibration">).ptr())
                      : nullptr;
  // One message covers three cases: a calibrator that does not answer, one that answers null, and
  // a calibration marked not valid.
  if (!c || !c->valid) return 1036;
  *out = *c;
  return 0;
}
}  // namespace app2_parts

// Reads the encoded zoom's magnification through its manager and passes the manager's result on as
// the refusal number.
int32_t App2::readEncZoomMag(double* mag) {
  rt::Object* encZoom = getRqiEncZoomMgr();
  // A system without this manager is not an error: the result is 0 and the magnification keeps the
  // value the caller's record already had.
  if (!encZoom || !encZoom->respondsTo(rt::sel<"getRqiEncZoomCurMag:">)) return 0;
  // The manager answers the message of a failed read itself.
  return int32_t(encZoom->perform(rt::sel<"getRqiEncZoomCurMag:">, rt::Value::record(mag, 0)).integer());
}

// The coherence-mode and surface-filter switches of the zoom interferometer (1 or 2 each) go with
// the data and decide which system error map suits it; other systems, and a record without its
// board (nothing to read), have none (0).
static int app2_read_instr_switches(sysInfo* si, int32_t switches[2]) {
  // Cleared first, so that the early return below leaves both at 0, the value for a system without
  // these switches.
  switches[0] = switches[1] = 0;
  if (!si || si->system_type != kSystemTarn || si->board_type == kBoardNone) return 0;
  // A nonzero value here is an instrument error number, not a message number; the callers
  // translate it with errorNumToMessage before returning it.
  if (int e = tarn_read_switch_a(si, &switches[0])) return e;
  return tarn_read_switch_b(si, &switches[1]);
}

// Zeroes the application's own record byte by byte, its valid mark included, so the record counts
// as unfilled until setAcqParms completes a fill.
void App2::clearAcqParms() { std::memset(static_cast<void*>(&acqParms_), 0, sizeof acqParms_); }

// Fills both records and the prepared values step by step and stops at the first refusal. It
// returns 0 when ready, -1 when the words to show are in *text, and otherwise a message number. A
// refused call leaves the records partly filled with ap->valid unset, and application state set on
// the way, such as acqContext_ and measurementId_, stays changed.
int32_t App2::prepareAcquisition(acqParms* ap, acParms* ac, AcqPrepared* out, std::string* text) {
  *ap = acqParms{};
  *ac = acParms{};
  *out = AcqPrepared{};
  // May be null. The steps below test it, or the board flag derived from it, before reading the
  // system record.
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  const bool phaseProc = phaseProcessing() != 0;
  const bool diag = startupSettings.diagnosticsEnabled != 0;

  // 1. Camera and mode.
  ap->camera_width = int16_t(camera().width), ap->camera_height = int16_t(camera().height);
  ap->pixel_width = camera().pixelWidth, ap->pixel_height = camera().pixelHeight;
  // The mode steers most of what follows: 0 is the ramp-driven phase measurement, 1 takes the
  // fringe settings, 2 is a scan and 8 is Snap Fringe. Mode 7, the wavelength-tuning scan, has no
  // branch of its own in step 10 and takes the scan branch.
  const int32_t mode = ap->acq_mode = keyOf(this, "P_ACQUISITION_MODE");
  // The local copy is what later steps compare: 4 and 5 select the film settings, 7 the
  // anti-vibration calibration and 3 the dispersion regions, while -3 is the value that allows an
  // extended scan without diagnostics.
  const int32_t fda = keyOf(this, "P_FDA_RES");
  ap->fda_res = int8_t(fda);
  ap->fda_noise_thresh = numberOf(this, "P_FDA_NOISE_THRESH");
  ap->fda_disp_corr = stateOf(this, "P_FDA_DISP_CORR");
  ap->fda_use_all_bins = stateOf(this, "P_FDA_USE_ALL_BINS");
  ap->fda_prefilter_mode = keyOf(this, "P_FDA_PREFILTER_MODE");
  ap->rem_fringes_mode = stateOf(this, "P_REMOVE_FRINGES_MODE");
  ap->rem_fringes_count = keyOf(this, "P_REMOVE_FRINGES_COUNT");

  // 2. Wavelength selection.
  if (int32_t m = fillWavelengthSelection(ap, si, mode, fda, phaseProc)) return m;

  // 3. The measurement context.
  AcqContext& cx = acqContext_;
  // The context is a member that outlives this call, so it is reset before filling and nothing of
  // the previous acquisition can remain in it.
  cx = AcqContext{};
  rt::Object* cal = windows().calibrator;
  // A missing calibrator and a message it does not answer both read as 0.0, which later checks
  // treat as "not calibrated".
  auto cal_number = [&](const char* op) {
    return cal && cal->respondsTo(rt::intern(op)) ? cal->perform(rt::intern(op)).dbl() : 0.0;
  };
  cx.intfScaleFactor = numberOf(this, "P_INTF_SF");
  cx.waveIn = numberOf(this, "P_WAVE_IN");
  const double fnum = numberOf(this, "P_F_NUMBER");
  // An f-number of 2 gives 1 / 4 = 0.25. Zero or a negative number means none was entered and
  // gives 0 instead of a division by zero.
  cx.numericAperture = fnum > 0 ? 1 / (2 * fnum) : 0;
  cx.exitPupilDiam = numberOf(this, "P_EXIT_PUPIL_DIAM");
  cx.refractiveIndex = numberOf(this, "P_REFRACTIVE_INDEX");
  cx.obliquity = cal_number("obliquity");
  // The calibrator's resolution is divided by 1000 here and in fillAcqParms alike, so the two ways
  // of filling a record agree on the unit.
  cx.lateralRes = cal_number("resolution") / 1000;
  cx.partThickness = numberOf(this, "P_PART_THICKNESS");
  measurementId_ = int32_t(numberOf(this, "P_MEASUREMENT_ID"));
  cx.setupType = acq_prepare_setup_type(this);
  cx.materialA = keyOf(this, "P_MATERIAL_A", -1), cx.materialB = keyOf(this, "P_MATERIAL_B", -1);
  cx.phaseResKey = keyOf(this, "P_PHASE_RES");
  // The key is folded into three indices: 0 and 1 stay as they are and any other key becomes 2.
  // The record keeps both the key and the index, because the bucket count is chosen from the key.
  cx.phaseResIndex = cx.phaseResKey == 0 ? 0 : cx.phaseResKey == 1 ? 1 : 2;
  // Sets the application's own lateral resolution as well; this stands even if a later step
  // refuses the acquisition.
  lateralRes(cx.lateralRes);
  ap->intf_scale_factor = cx.intfScaleFactor;
  ap->lateral_res = cx.lateralRes;
  ap->phase_res = int8_t(cx.phaseResKey);
  ap->phase_res_index = int8_t(cx.phaseResIndex);
  ap->nominal_mag = cal_number("nominalMag");
  ap->f_number = fnum;
  ap->numeric_aperture = cx.numericAperture;
  ap->exit_pupil_diam = cx.exitPupilDiam;
  ap->obliquity_factor = cx.obliquity;
  ap->setup_type = cx.setupType;
  ap->part_thickness = cx.partThickness;
  ap->refractive_index = cx.refractiveIndex;
  ap->measurement_id = measurementId_;
  const char* objName = cal && cal->respondsTo(rt::sel<"selectionSTR">) ? cal->perform(rt::sel<"selectionSTR">).str() : nullptr;
  // "None" records that there is no calibrator at all, while an empty name means that there is one
  // but it gave no selection text.
  ap->obj_name = cal ? (objName ? objName : "") : "None";

  // 4. Setup type and scan limits.
  if (!setupTypeConsistentWithInstr(si)) return 1048;
  // Widened before the multiplication, so the product of a large camera's sides is formed in 64
  // bits.
  const int64_t pixels = int64_t(camera().width) * camera().height;
  // A scan overrides the calibrator's obliquity with 1 in both the context and the record. It must
  // come after step 3, which has just stored the calibrator's value in both.
  if (mode == 2) {
    cx.obliquity = ap->obliquity_factor = 1;
    // The limit grows with the frames skipped between grabs: grab_skip 1 allows twice the camera's
    // pixels. Without a system record it is the camera's pixel count.
    out->scanPixelLimit = pixels * ((si ? si->grab_skip : 0) + 1);
  }
  // Modes 0 and 8 take no averaged intensity frames, so a number left in the cell from another
  // mode must not reach the record.
  out->intensAvgCount = mode != 0 && mode != 8 ? int32_t(numberOf(this, "P_INTENS_AVG_CNT")) : 0;

  // 5. Switches and texts.
  const double minModPct = mode == 2 && (fda == 4 || fda == 5) ? numberOf(this, "P_FILMS_MIN_MOD") : numberOf(this, "P_MIN_MOD_PCT");
  // The percentage chosen just above is kept in a local because it is used twice: fillAcParms
  // turns it into counts, and step 10 stores it in the record.
  ap->intens_avg_cnt = out->intensAvgCount;
  ap->sub_sys_err = stateOf(this, "P_SUB_SYS_ERR");
  ap->intens_field_flat = stateOf(this, "P_INTENS_FIELD_FLAT");
  ap->codev_type = keyOf(this, "P_CODEV_TYPE");
  // A cell the application does not have leaves a null pointer here, not an empty text.
  ap->comment = cell_text(this, "P_COMMENT");
  ap->part_lot_num = cell_text(this, "P_PART_LOT_NUM");
  ap->part_name = cell_text(this, "P_PART_NAME");
  ap->part_ser_num = cell_text(this, "P_PART_SER_NUM");
  ap->oper_id = cell_text(this, "P_OPER_ID");

  // 6. Snap Fringe subtraction.
  const int32_t snap = keyOf(this, "P_SNAP_FRINGE_SUB");
  // Subtraction by transmission sphere. snap_sub stays 1 even when point_at_sphere finds no loaded
  // sphere; the refusal for that, 362, comes after the system error step and only with phase
  // processing.
  if (mode == 8 && snap == 1) {
    ap->snap_sub = 1;
    ap->snap_trans_sphere = keyOf(this, "P_SNAP_FRINGE_TRANS_SPHERE");
    point_at_sphere(ap, si);
  } else if (mode == 8 && snap == 2 &&
             !(respondsTo(rt::sel<"snapCalInCalibration">) && perform(rt::sel<"snapCalInCalibration">).integer())) {
    // Subtraction from an error file needs a lateral calibration, so a resolution of 0, which is
    // also what a missing calibrator gives, refuses before the file is touched.
    if (cal_number("resolution") == 0) return 679;
    ap->snap_sub = 2;
    // A bare file name lies in the file manager's start directory.
    std::string path = textOf(this, "P_SNAP_ERR_FILE");
    // Trims blanks at both ends. A name of blanks alone also works: find_first_not_of gives npos
    // and the whole text goes, then npos + 1 wraps to 0 and the second erase acts on an empty
    // string.
    path.erase(0, path.find_first_not_of(' '));
    path.erase(path.find_last_not_of(' ') + 1);
    // Either kind of slash marks the name as a path of its own and it is used as typed. Otherwise
    // " err.dat" becomes "err.dat" and then the start directory, a slash and "err.dat"; with no
    // start directory the bare name is kept.
    if (path.find_first_of("/\\") == std::string::npos) {
      rt::Object* fm = fileManager();
      rt::Value dir = fm && fm->respondsTo(rt::sel<"startDir">) ? fm->perform(rt::sel<"startDir">) : rt::Value();
      const char* d = dir.as<rt::CharString>() ? dir.as<rt::CharString>()->str() : "";
      if (*d) path = std::string(d) + "/" + path;
    }
    if (readSnapErrFile(path.c_str())) {
      *text = " Cannot read Snapfringe error file \n " + path + " ";
      return -1;
    }
  }

  // 7. Acquisition mask and window.
  const windowInfo maxWindow{0, 0, int16_t(camera().width), int16_t(camera().height)};
  // Starts as the whole camera field and is narrowed to the mask's bounds below, so without a mask
  // the full field is acquired.
  out->window = maxWindow;
  rt::Object* editor = windows().maskEditor;
  mask* acqMask = editor && editor->respondsTo(rt::sel<"acquisitionMask">)
                      ? static_cast<mask*>(editor->perform(rt::sel<"acquisitionMask">).ptr())
                      : nullptr;
  char buf[160];
  if (acqMask) {
    const windowInfo& w = acqMask->window;
    // A mask is usable only if it was made for the present camera field; after a change of camera
    // size its pixels would no longer line up with the frame.
    if (!same_window(w, maxWindow)) return 718;
    windowInfo bounds{};
    uint8_t empty = 0, full = 0, rect = 0;
    if (int e = mt_mask_window_status(acqMask, &maxWindow, &bounds, &empty, &full, &rect)) return errorNumToMessage(e);
    // An empty mask would leave no pixel to measure. The test stands before the bounds are used,
    // since an empty mask has no meaningful ones.
    if (empty) return 363;
    out->window = bounds;
    const int64_t area = int64_t(bounds.width) * bounds.height;
    if (mode == 2 && area > out->scanPixelLimit) {
      // Rounded to the nearest percent and capped at 99, because the user is being told to shrink
      // the mask and "100% or smaller" would ask for nothing.
      int pct = int(std::floor(100.0 * double(out->scanPixelLimit) / double(area) + 0.5));
      std::snprintf(buf, sizeof buf, " Acquisition mask is too large. \n Resize to %d%% or smaller. ", pct > 99 ? 99 : pct);
      *text = buf;
      return -1;
    }
    // A full or rectangular mask is described completely by the window, so no mask is handed on. A
    // 100 by 50 rectangle gives a 100 by 50 window and a null mask; an irregular shape needs both.
    out->acqMask = full || rect ? nullptr : acqMask;
  } else if (mode == 2 && pixels > out->scanPixelLimit) {
    // Without a mask the full field would be scanned, so the same limit applies to the camera's
    // pixel count.
    std::snprintf(buf, sizeof buf, " Acquisition mask required smaller than %d%% of the camera field. ",
                  int(std::floor(100.0 * double(out->scanPixelLimit) / double(pixels) + 0.5)));
    *text = buf;
    return -1;
  }
  // Takes the reduced pointer, so null here can also mean that a full or rectangular mask is in
  // force through the window.
  ap->acq_mask = out->acqMask;

  // 8. Instrument fields.
  const bool board = si && si->board_type != kBoardNone;
  // Settings that must be read from the hardware. Without a board the acParms record and these
  // instrument fields keep their initial values.
  if (board) {
    // A slot outside 0 to 5 is read as 0, which keeps the index below within modeParams 12 to 17.
    const int slot = si->acqModeSlot >= 0 && si->acqModeSlot < 6 ? si->acqModeSlot : 0;
    const int bits = si->modeParams[12 + slot];
    // The full scale of the camera's bit depth: 12 bits give 4096 - 1 = 4095. A depth outside 1 to
    // 31 leaves the initial maximum in place.
    if (bits > 0 && bits < 32) out->maxCount = std::ldexp(1.0, bits) - 1;
    // The measurement's ramps are the standard table's: on the systems with a wave monitor the
    // switch-on left the monitor's own table active.
    if (si->system_type == kSystemKvl || si->system_type == kSystemKvlCan)
      if (int e = si_select_mode_table(si, 1)) return errorNumToMessage(e);
    // The illumination the ring/spot switch stands at now goes with the data.
    out->ringMode = inst_is_in_ring_mode(si) ? 1 : 0;
    // Read now, because the system error step further on picks its map with the switches recorded
    // here in mind.
    if (int e = app2_read_instr_switches(si, out->switches)) return errorNumToMessage(e);
    if (valueCellWithIdent("P_DMI_AVG")) ap->dmi_avg = int32_t(numberOf(this, "P_DMI_AVG"));
    // The gain control gets the same reduced mask as the record, null for a full or rectangular
    // one.
    ac->mask = out->acqMask;
    // The single-frame acquisition averages as many frames as the phase average asks; read from
    // its cell here because the record's own count is filled only further on.
    const int32_t snapFrames = int32_t(numberOf(this, "P_PHASE_AVG_CNT"));
    double level = 0;
    // At least one frame is asked for, even when the average count is 0. The light level comes
    // back through the last argument, since the record keeps the 0 to 255 value while acParms
    // holds the converted counts.
    if (int32_t m = fillAcParms(ac, si, mode, cx.phaseResKey, minModPct, out->maxCount, out->intensAvgCount,
                                snapFrames > 0 ? snapFrames : 1, &level))
      return m;
    // A phase measurement reads the wavelength meter during its grab when the meter's manager
    // asks for it.
    if (mode == 0) wavelengthMeterFields(ac);
    // Recorded with the data: without them every data file would say 0.
    ap->light_level_value = level;
    ap->camera_max_count = out->maxCount;
    ap->instr_switches[0] = out->switches[0], ap->instr_switches[1] = out->switches[1];
  }

  // 9. The nulling settings, then focus and tilt.
  if (board && appFeaturesPtr() && appFeaturesPtr()->autoNullFeature)
    if (int32_t m = autoNullSettings(ap, si, 0x40)) return m;
  // The radius manager writes its settings straight into the record filled so far, and a nonzero
  // answer from it refuses the acquisition. Bit 0x100 asks for its measuring group; fillAcqParms
  // can also pass 0x200.
  if (board && appFeaturesPtr() && appFeaturesPtr()->radCrvFeature && radCrvMgr() &&
      radCrvMgr()->respondsTo(rt::sel<"setAcqParms:sysInfoPtr:options:">))
    if (int32_t m = int32_t(radCrvMgr()
                                ->perform(rt::sel<"setAcqParms:sysInfoPtr:options:">, rt::Value::record(ap, 0),
                                          rt::Value::record(si, 0), 0x100)
                                .integer()))
      return m;
  // The focus and tilt settings include questions to the motion hardware, so they are taken only
  // with a board present.
  if (board) {
    ap->auto_center = keyOf(this, "P_AUTO_CENTER_MODE");
    ap->auto_center_on = ap->auto_center != 0;
    if (int32_t m = fillFocusAndTilt(ap)) return m;
  }
  // Starts the result fields at infinity, since 0 could be a real position or error. It follows
  // the focus and tilt fill and applies to each mode, with or without a board.
  ap->focus_pos = ap->focus_error = ap->auto_tilt_roll_pos = ap->auto_tilt_pitch_pos = HUGE_VAL;

  // 10. Ramp and scan.
  if (mode == 0) {
    ap->min_mod_pct = float(minModPct);
    ap->rem_fringes = int8_t(stateOf(this, "P_REMOVE_FRINGES"));
    if (phaseProc) ap->phase_mod_correction = int8_t(stateOf(this, "P_PHASE_MOD_CORRECTION"));
    // The bucket count was chosen by fillAcParms in step 8, so this lookup must stay behind it. A
    // missing system record gives -1 and is refused just like a ramp that was not found.
    ap->ramp_index = si ? rr_get_ramp_index(si, 1, ac->n_buckets, 0, rampMux(), si->camera_rate, si->grab_skip) : -1;
    if (ap->ramp_index < 0) {
      tb_printf("No phase ramp data for nBuckets=%d  rampMux=%d  cameraRate=%g  grabSkip=%d\n", ac->n_buckets,
                rampMux(), si ? si->camera_rate : 0.0, si ? int(si->grab_skip) : 0);
      return 819;
    }
  } else if (mode == 3 || mode == 8) {
    // -1 records that the mode uses no ramp; here it is a plain value and not the failure it would
    // be in mode 0.
    ap->ramp_index = -1;
  } else if (mode == 1) {
    // An application without the cell cannot run this mode, so it is refused even when phase
    // processing is off and the fringe values would not be read.
    if (!valueCellWithIdent("P_FRINGE_THRESHOLD")) return 615;
    ap->ramp_index = -1;
    if (phaseProc) {
      ap->fringe_threshold = float(numberOf(this, "P_FRINGE_THRESHOLD"));
      ap->fringe_limit = float(numberOf(this, "P_FRINGE_LIMIT"));
      ap->fringe_spacing = float(numberOf(this, "P_FRINGE_SPACING"));
      ap->fringe_orientation = keyOf(this, "P_FRINGE_ORIENTATION");
    }
  } else {
    if (!valueCellWithIdent("P_SCAN_LENGTH")) return 615;
    ap->scan_type = keyOf(this, "P_SCAN_TYPE");
    ap->scan_direction = keyOf(this, "P_SCAN_DIRECTION");
    ap->keypress_shortens_scan = int8_t(stateOf(this, "P_KEYPRESS_SHORTENS_SCAN"));
    // The key is an index into the system's ramp table, except 999, which stands for an extended
    // scan with its length in a cell of its own. ramp_index keeps the 999.
    const int32_t len = ap->ramp_index = keyOf(this, "P_SCAN_LENGTH");
    const bool extended = len == 999;
    int32_t rampBuckets = 0;
    if (extended) {
      // No ramp table entry is used, so ramp_slope and rampBuckets keep their initial values.
      ap->ext_scan_len = float(numberOf(this, "P_EXT_SCAN_LEN"));
      // Adding 0.5 rounds to the nearest whole length: 149.6 becomes 150.
      ap->nominal_scan_len = int32_t(ap->ext_scan_len + 0.5);
      // Overrides the direction read from the cell above: an extended scan runs in direction 1
      // whatever the user chose.
      ap->scan_direction = 1;
    } else {
      // Guards the table access below: a negative key, one at or past rampCount, or a missing
      // system record has no ramp to offer.
      if (len < 0 || !si || len >= si->rampCount) return 819;
      const rampInfo& r = si->rampTable[len];
      ap->ramp_slope = float(r.hdr.rampSlope);
      ap->scan_len = float(r.hdr.scanLen);
      ap->nominal_scan_len = rr_round_scan_length(r.scanLength);
      rampBuckets = r.hdr.nBuckets;
    }
    if (phaseProc) {
      ap->min_mod_pct = float(minModPct);
      int32_t discr = keyOf(this, "P_DISCR_MODE", 1);
      // Mode 1 is raised to 2 for these scan types. The local is stored only afterwards, so the
      // checks below see the raised value.
      if (discr == 1 && is_scan_type_20_22(fda)) discr = 2;
      ap->discr_mode = discr;
      ap->hardware_acquire = stateOf(this, "P_HARDWARE_ACQUIRE");
      // Extended scans with phase processing are accepted for resolution key -3, or for any key
      // while diagnostics are enabled.
      if (extended && fda != -3 && !diag) return 475;
      ap->rem_fringes = int8_t(stateOf(this, "P_REMOVE_FRINGES"));
      // Removing fringes in this mode works with discrimination mode 2 only. The test must come
      // after the raise from 1 to 2 above and before the film branch, which may set the mode back
      // to 1.
      if (ap->rem_fringes && ap->rem_fringes_mode && ap->discr_mode != 2) return 1001;
      if (fda == 4 || fda == 5) {
        // Film analysis accepts scan types 1 and 2 and no others.
        if (ap->scan_type != 1 && ap->scan_type != 2) return 490;
        if (extended && !diag) return 397;
        ap->film_min_thickness = numberOf(this, "P_FILMS_MIN_THICKNESS");
        ap->film_max_thickness = numberOf(this, "P_FILMS_MAX_THICKNESS");
        const bool generating = respondsTo(rt::sel<"sysCharGenerating">) && perform(rt::sel<"sysCharGenerating">).integer();
        // A run that generates the system characterisation, or a given maximum thickness, forces
        // discrimination mode 1. Without either, the user must already have mode 2, or the scan is
        // refused.
        if (generating || ap->film_max_thickness > 0) ap->discr_mode = 1;
        else if (ap->discr_mode != 2) return 398;
        if (!generating && ap->film_max_thickness > 0 && ap->ramp_slope > 0) {
          // The frames the thickest film spans, plus a margin of 32. Thickness 10, index 1.5 and
          // slope 100 give 10 * 1.5 * 2 / 0.1 + 32 = 332. The slope was tested above zero in the
          // condition, so the division is defined.
          const double frames = ap->film_max_thickness * numberOf(this, "P_FILMS_INDEX_OF_REFRACTION") * 2 /
                                    (double(ap->ramp_slope) * 0.001) + 32;
          // Both counts are compared after rounding up to a power of two. The 332 frames become
          // 512, so a ramp of 512 buckets is refused and one of 600, which rounds to 1024, is
          // accepted.
          if (u_ceil_pow2(int64_t(frames)) >= u_ceil_pow2(rampBuckets)) return 399;
        }
      }
    }
  }

  // 11. Wavelength values. The application's remove-fringes flag is this acquisition's, so that
  // its attribute and the fills that go on from the last acquisition say what was done.
  fillWavelengthValues(ap);
  // fillAcqParms reads this flag back for the application's own record in place of the cell, so a
  // user who changes the switch after the acquisition does not change what the analysis assumes.
  removeFringes(ap->rem_fringes);

  // 12. Phase processing.
  if (phaseProc) {
    ap->phase_processing = 1;
    ap->rem_tilt_bias = int8_t(stateOf(this, "P_REMOVE_TILT_BIAS"));
    ap->phase_avg_cnt = int32_t(numberOf(this, "P_PHASE_AVG_CNT"));
    // With a single measurement there is nothing to average, so the minimum is left at its initial
    // value.
    if (ap->phase_avg_cnt > 1) ap->phase_avg_min_n = phase_avg_min_n(this, ap->phase_avg_cnt);
    ap->phase_avg_pause = int8_t(stateOf(this, "P_PHASE_AVG_PAUSE"));
    ap->trim_cnt = int16_t(numberOf(this, "P_TRIM_CNT"));
    ap->trim_mode = int8_t(keyOf(this, "P_TRIM_MODE"));
    fillConnection(ap);
    ap->data_sign = int8_t(keyOf(this, "P_DATA_SIGN"));
    // An editor that does not answer, or no editor at all, leaves the reference and test masks
    // null.
    if (editor && editor->respondsTo(rt::sel<"referenceMask">))
      ap->ref_mask = static_cast<mask*>(editor->perform(rt::sel<"referenceMask">).ptr());
    if (editor && editor->respondsTo(rt::sel<"testMask">))
      ap->test_mask = static_cast<mask*>(editor->perform(rt::sel<"testMask">).ptr());
    // Film mode 3 takes no system error subtraction. The switch is cleared before the map is
    // loaded below, so the file is not even asked for.
    if ((fda == 4 || fda == 5) && keyOf(this, "P_FILMS_MODE") == 3) ap->sub_sys_err = 0;
  }

  // The system error map, read or kept, and handed to the acquisition.
  auto report = [text](rt::CharString* m) {
    *text = m->str();
    // The message is owned here: its text is copied into *text first and the object freed after,
    // so a caller of report must not touch it again.
    m->free();
    return -1;
  };
  if (phaseProc && ap->sub_sys_err && si) {
    // A null result means the map is ready. The pointers below are fetched only after this call,
    // because it is what reads the map or decides to keep the present one.
    if (rt::CharString* m = setSysErrMat(si, ap)) return report(m);
    out->errMat = sysErrMat();
    out->errAttr = sysErrAttrRecord();
  }
  // This is where a transmission sphere with no loaded records is refused; point_at_sphere left
  // the pointers null.
  if (phaseProc && ap->snap_sub == 1 && (!ap->snap_sub_zernikes || !ap->snap_sub_attr)) return 362;

  // 13. Intensity field flattening: a scan's frames corrected by the dark reference and the flat
  // scalar of the two field-flattening files.
  if (ap->intens_field_flat && si) {
    // The correction applies to the frames of a scan, so any other mode with the switch on is
    // refused rather than measured uncorrected.
    if (mode != 2) return 500;
    rt::CharString* m = readIntensityFieldFlatFiles();
    // Compared with the present system only if the files were read without a message; the first
    // message of the two is the one shown.
    if (!m) m = checkIntensityFieldFlatSystemParams(si, ap);
    if (m) return report(m);
    // One buffer serves the three names in turn. Each is copied into the record before the next
    // call writes over it.
    char name[kFieldFlatNameBytes];
    (void)acq_copy_text(ap->intens_field_flat_files[0], getFieldFlatIDRFileName(name));
    (void)acq_copy_text(ap->intens_field_flat_files[1], getFieldFlatISEFileName(name));
    (void)acq_copy_text(ap->intens_field_flat_files[2], getFieldFlatDirName(name));
  }

  // 14. The white-light calibration files, looked for in the working directory, then in the
  // system-characterisation directory.
  scanCalPath_.clear();
  // Outside these cases scanCalPath_ stays empty, as cleared just above, so a path from an earlier
  // scan cannot be used by mistake. Keys 4 and 5 need the system characterisation file and key 7
  // the anti-vibration one.
  if (phaseProc && si && mode == 2 && (fda == 4 || fda == 5 || fda == 7)) {
    const bool film = fda != 7;
    rt::Sel generatingOp = rt::sel<"antiVibCalGenerating">;
    if (film) generatingOp = rt::sel<"sysCharGenerating">;
    // True while the calibration itself is being made. The file name is still settled and
    // recorded, but the file does not have to exist yet.
    const bool generating = respondsTo(generatingOp) && perform(generatingOp).integer();
    const char* given = cell_text(this, film ? "P_FILMS_SYS_CHAR_FILE_NAME" : "P_ANTI_VIBRATION_CAL_FILE_NAME");
    // A std::string must not be built from a null pointer, which is what cell_text gives for a
    // missing cell.
    std::string name = given ? given : "";
    rt::CharString* m = film ? genSysCharFileName(name, si, ap) : genAntiVibrationFileName(name, si, ap);
    if (m) return report(m);
    char* field = film ? ap->sys_char_file : ap->anti_vib_cal_file;
    // The bound is taken from sys_char_file for either field, so the two arrays must keep the same
    // size.
    if (!acq_copy_text(field, sizeof ap->sys_char_file, name.c_str())) {
      *text = film ? " Sys Char File name is longer than 80 characters. "
                   : " Anti-Vibration Cal File name is longer than 80 characters. ";
      return -1;
    }
    // The search result is judged by the buffer and not by the return value: an empty path means
    // the file was not found. The full path goes to scanCalPath_, while the record keeps the name.
    if (!generating) {
      char path[1024];
      (void)ac_find_cal_file(name.c_str(), path, sizeof path);
      if (!path[0]) {
        std::snprintf(buf, sizeof buf,
                      film ? " System characterization file %s not found. " : " Anti-vibration calibration file %s not found. ",
                      name.c_str());
        *text = buf;
        return -1;
      }
      scanCalPath_ = path;
    }
  }

  // The dispersion regions of an FDA scan, read from the region map file the cell names.
  if (phaseProc && si && mode == 2 && fda == 3 && keyOf(this, "P_FDA_DISP_REGION_MAP") == 1) {
    const std::string file = textOf(this, "P_FDA_DISP_REGION_MAP_FILE");
    int16_t smallest = 0, largest = 0, count = 0;
    // Loads into the member regionMap_, because the record will hold a pointer to it that must
    // stay good after this call returns.
    if (int err = df_load_region_map(file.c_str(), &regionMap_, &smallest, &largest, &count)) {
      const char* why = errorNumToText(err);
      *text = " Error loading FDA dispersion region map file \n     " + file + " \n" + (why ? why : "");
      return -1;
    }
    int32_t refusal = 0;
    // The regions must be numbered from 0 without going past the count: 4 regions need smallest 0
    // and largest 3. A map numbered 1 to 4 is refused with 630.
    if (smallest != 0 || largest != count - 1) refusal = 630;
    else if (!wn_inside(&out->window, &regionMap_.window)) refusal = 631;
    // A refused map is released at once, since the record never gets a pointer to it.
    if (refusal) {
      dm_free_short(&regionMap_);
      return refusal;
    }
    ap->disp_region_map = &regionMap_;
    ap->disp_region_count = count;
  }
  // Set last, after each refusal has had its chance, so a valid mark means a complete record.
  ap->valid = 1;
  return 0;
}

// Works out which numbered wavelengths to use and whether there are one or two. It sets
// multi_wavelength but never clears it, so the caller must pass a record where it is 0;
// fillAcqParms clears it first for that reason.
int32_t App2::fillWavelengthSelection(acqParms* ap, const sysInfo* si, int32_t mode, int32_t fda, bool phaseProc) {
  ParamCell* select = valueCellWithIdent("P_WAVELEN_SELECT");
  const int systemType = si ? si->system_type : -1;
  // A choice is offered when the system has one, the application has the cell, and the measurement
  // is a phase measurement or a scan of the matching types. In any other case the single plain
  // wavelength in the else branch is used.
  if (sys_type_has_wavelength_select(si) && select && (mode == 0 || (mode == 2 && is_scan_type_20_22(fda)))) {
    if (mode == 0) ap->multi_wavelength = 1;
    if (!parseWavelengthSelect(cell_text(this, "P_WAVELEN_SELECT"), systemType == kSystemVexorB, ap->wavelen_sel,
                               &ap->n_wavelengths, &ap->auto_wavelength))
      return 670;
    // An empty selection means wavelength 1, so the count is at least 1 from here on.
    if (ap->n_wavelengths == 0) ap->wavelen_sel[0] = 1, ap->n_wavelengths = 1;
    // Two wavelengths need a phase measurement; a scan that names two is refused with the same
    // message as a selection that cannot be parsed.
    if (ap->n_wavelengths == 2 && !ap->multi_wavelength) return 670;
    if (ap->multi_wavelength && phaseProc) {
      // The two-wavelength switch wins over the selection text: with "2" selected and the switch
      // on, the pair becomes 1 and 2.
      if (stateOf(this, "P_TWO_WAVELENGTH") && ap->n_wavelengths != 2)
        ap->wavelen_sel[0] = 1, ap->wavelen_sel[1] = 2, ap->n_wavelengths = 2;
      // Automatic wavelength handling makes sense for a pair only. Clearing it here also spares a
      // single wavelength the ramp calibration check below.
      if (ap->n_wavelengths != 2) ap->auto_wavelength = 0;
      // Refuses the automatic pair when the ramp calibration switch exists but is off; an
      // application without that cell is let through.
      if (ap->auto_wavelength && valueCellWithIdent("P_RAMP_CAL") && !stateOf(this, "P_RAMP_CAL")) return 927;
      if (ap->n_wavelengths == 2) ap->wavelength_fold = stateOf(this, "P_WAVELENGTH_FOLD");
    }
  } else {
    // Selector 0 means the unnumbered input cells. fillWavelengthValues resolves it and turns it
    // into 1, so it does not remain in a finished record.
    ap->wavelen_sel[0] = 0, ap->n_wavelengths = 1;
  }
  return 0;
}

// Copies wavelength and bandwidth for each selected number. It has to follow
// fillWavelengthSelection, which sets the selectors and the count it loops over.
void App2::fillWavelengthValues(acqParms* ap) {
  auto copy_wave = [&](int n) {
    if (n == 0) {
      // Selector 0 reads the unnumbered cells but stores them in slot 1, where the selector will
      // point once it is rewritten below.
      ap->wavelength_in[1] = float(numberOf(this, "P_WAVE_IN"));
      ap->bandwidth_in[1] = float(numberOf(this, "P_BAND_IN"));
      return;
    }
    // The slot is the wavelength's number, not its position in the selection: selecting 2 alone
    // fills slot 2 and leaves slot 1 as it was.
    ap->wavelength_in[n] = float(numberOf(this, waveInIdent(n).c_str()));
    ap->bandwidth_in[n] = float(numberOf(this, bandInIdent(n).c_str()));
  };
  for (int i = 0; i < ap->n_wavelengths; ++i) copy_wave(ap->wavelen_sel[i]);
  // Rewritten only after the loop. Done earlier, copy_wave would take 1 for a numbered wavelength
  // and read that number's cells instead of the plain ones.
  if (ap->n_wavelengths == 1 && ap->wavelen_sel[0] == 0) ap->wavelen_sel[0] = 1;
}

void App2::connectionFromCells(acqParms* ap) {
  ap->min_area = int32_t(numberOf(this, "P_MIN_AREA_SIZE"));
  ap->max_area = int32_t(numberOf(this, "P_MAX_AREA_SIZE"));
  ap->pre_connect_filter = float(numberOf(this, "P_PRE_CONNECT_FILTER"));
  ap->discon_action = keyOf(this, "P_DISCON_ACTION");
  // The filter matters for action 1 only; for other actions it is stored as 0, so a value left in
  // the cell has no effect.
  ap->discon_filter = ap->discon_action == 1 ? float(numberOf(this, "P_DISCON_FILTER")) : 0;
  ap->connect_noise_thresh = float(numberOf(this, "P_CONNECT_NOISE_THRESH"));
  ap->connect_spider = keyOf(this, "P_CONNECT_SPIDER");
  ap->connect_alg = keyOf(this, "P_CONNECT_ALG");
  ap->connect_type = keyOf(this, "P_CONNECT_TYPE");
  ap->connect_order = int8_t(keyOf(this, "P_CONNECT_ORDER"));
}

// Adds the phase connection settings and the places where its results go. With removedSurface it
// also fills the removed surface, which fillAcqParms asks for on a caller's record and not on the
// application's own.
void App2::fillConnection(acqParms* ap, bool removedSurface) {
  const appFeatures* f = appFeaturesPtr();
  if (f && f->connectAlgFeature) {
    // Without the feature the connection settings already in the record stand.
    connectionFromCells(ap);
    // Only some applications choose a guide for the connection; the others keep the record's.
    if (valueCellWithIdent("P_CONNECT_OPTION")) ap->connect_option = keyOf(this, "P_CONNECT_OPTION");
  }
  // The regions the connection finds, for the applications that use them.
  shortmat* regions = nullptr;
  // The region list and map belong to the application; the record receives pointers to them, with
  // null for a map that is not supplied.
  regionRecords(&ap->region_list, &regions);
  ap->region_map = regions;
  // The intensity map's fringe-contrast results are measured from the buckets only while one of
  // them is shown.
  DataCell* intensity = intensDataCellIfAny();
  const bool contrasts = intensity && intensity->respondsTo(rt::sel<"fringeContrastNeeded">) &&
                         intensity->perform(rt::sel<"fringeContrastNeeded">).integer();
  // Null slots tell the acquisition not to measure the contrasts. Both are written on each fill,
  // so pointers from an earlier one do not linger.
  ap->fringe_contrast_mats[0] = contrasts ? fringeContrastSlot(0) : nullptr;
  ap->fringe_contrast_mats[1] = contrasts ? fringeContrastSlot(1) : nullptr;
  if (removedSurface) fillRemovedSurface(ap);
}

void App2::fillRemovedSurface(acqParms* ap) {
  const int32_t surf = ap->rem_surf_key = keyOf(this, "P_REM_SURF_TYPE");
  // The cell's keys are not consecutive, so they are mapped to fit numbers: 0 (none) to -1, 1 to
  // 0, 3 to 1, 7 to 2 and any other key to 3.
  ap->rem_surf_fit = surf == 0 ? -1 : surf == 1 ? 0 : surf == 3 ? 1 : surf == 7 ? 2 : 3;
}

int32_t App2::fillFocusAndTilt(acqParms* ap) {
  // The two switches are read before fillFocusTiltGroups, which reads them from the record to
  // decide what to fill.
  ap->focus = uint8_t(stateOf(this, "P_FOCUS"));
  ap->auto_tilt = uint8_t(stateOf(this, "P_AUTO_TILT"));
  if (int32_t m = fillFocusTiltGroups(ap, kAskFocusAxis | kAskTiltAxes)) return m;
  // The matrices are set up only when one of the procedures will run, and only after the settings
  // and the motion axes have been accepted.
  if (ap->focus || ap->auto_tilt) scanFocusMatsFor(ap);
  return 0;
}

// Fills the settings for whichever of focus and tilt the record has switched on. askMotion says
// which axes to ask the hardware about; fillAcqParms passes 0 for the application's own record, so
// no motion question can refuse that fill.
int32_t App2::fillFocusTiltGroups(acqParms* ap, uint32_t askMotion) {
  if (ap->focus || ap->auto_tilt) {
    ap->focus_x_offset = float(numberOf(this, "P_FOCUS_X_OFFSET"));
    ap->focus_y_offset = float(numberOf(this, "P_FOCUS_Y_OFFSET"));
    // Stored in thousandths of the cell's unit: 0.5 becomes 500.
    ap->focus_tilt_delay = int32_t(1000 * numberOf(this, "P_FOCUS_TILT_DELAY"));
    ap->focus_action = keyOf(this, "P_FOCUS_ACTION");
    // A percentage in the cell, a fraction in the record: 25 becomes 0.25.
    ap->focus_bailout = numberOf(this, "P_FOCUS_BAILOUT_PCT") / 100;
  }
  rt::Object* hw = instrumentLink().hardware();
  auto motion = [&](const char* op) -> int32_t {
    // No hardware object, or one that does not know the message, counts as no objection and gives
    // 0.
    return hw && hw->respondsTo(rt::intern(op)) ? int32_t(hw->perform(rt::intern(op)).integer()) : 0;
  };
  // The scan settings shared by both procedures. They are filled once, by the focus branch if
  // focus is on and otherwise by the tilt branch.
  auto focus_scan = [&] {
    ap->focus_ll_offset_pct = numberOf(this, "P_FOCUS_LIGHT_LEVEL_OFFSET_PCT");
    ap->focus_scan_direction = keyOf(this, "P_SCAN_DIRECTION");
    ap->focus_scan_rate = keyOf(this, "P_FOCUS_SCAN_RATE");
    ap->focus_adjust = numberOf(this, "P_FOCUS_ADJUST");
    ap->focus_retry_adjust = numberOf(this, "P_FOCUS_RETRY_ADJUST");
    ap->focus_data = keyOf(this, "P_FOCUS_DATA");
    ap->focus_n_surfaces = int32_t(numberOf(this, "P_FOCUS_N_SURFACES"));
    ap->focus_surface = keyOf(this, "P_FOCUS_SURFACE");
  };
  if (ap->focus) {
    // With focus action 1 the axis is not asked about, whatever askMotion says.
    if ((askMotion & kAskFocusAxis) && ap->focus_action != 1)
      if (int32_t m = motion("motionCtrlFocus")) return m;
    const int32_t fm = keyOf(this, "P_FOCUS_MODE");
    // Mode 2 is stored as 1; other keys pass unchanged. The tilt mode below is folded the same
    // way.
    ap->focus_mode = fm == 2 ? 1 : fm;
    focus_scan();
    ap->focus_min_mod_pct = numberOf(this, "P_FOCUS_MIN_MOD_PCT");
    ap->focus_min_contrast = numberOf(this, "P_FOCUS_MIN_CONTRAST");
    ap->focus_depth = numberOf(this, "P_FOCUS_DEPTH");
    ap->focus_offset = numberOf(this, "P_FOCUS_OFFSET");
  }
  if (ap->auto_tilt) {
    if ((askMotion & kAskTiltAxes) && ap->focus_action != 1)
      if (int32_t m = motion("motionCtrlTilt")) return m;
    const int32_t tm = keyOf(this, "P_AUTO_TILT_MODE");
    ap->auto_tilt_mode = tm == 2 ? 1 : tm;
    // Shares its field with the focus branch, so with both procedures on the tilt percentage is
    // the one that stands.
    ap->focus_min_mod_pct = numberOf(this, "P_AUTO_TILT_MIN_MOD_PCT");
    ap->auto_tilt_x = numberOf(this, "P_AUTO_TILT_X"), ap->auto_tilt_y = numberOf(this, "P_AUTO_TILT_Y");
    ap->auto_tilt_x_tol = numberOf(this, "P_AUTO_TILT_X_TOL");
    ap->auto_tilt_y_tol = numberOf(this, "P_AUTO_TILT_Y_TOL");
    ap->auto_tilt_roll_backlash = numberOf(this, "P_AUTO_TILT_ROLL_BACKLASH");
    ap->auto_tilt_pitch_backlash = numberOf(this, "P_AUTO_TILT_PITCH_BACKLASH");
    ap->auto_tilt_min_contrast = numberOf(this, "P_AUTO_TILT_MIN_CONTRAST");
    ap->auto_tilt_domain = numberOf(this, "P_AUTO_TILT_DOMAIN");
    ap->auto_tilt_iterations = int32_t(numberOf(this, "P_AUTO_TILT_ITERATIONS"));
    ap->auto_tilt_max_adjust = numberOf(this, "P_AUTO_TILT_MAX_ADJUST");
    // With focus on, the shared scan settings are already in the record.
    if (!ap->focus) focus_scan();
  }
  return 0;
}

// Fills the grab and gain control record for either caller. Mode 0 reads si without a test, so a
// system record is required; prepareAcquisition calls it only with a board and
// setAcParmsAcqParmsSysInfoPtr refuses a null one. The light level comes back through level, even
// for a scan, which leaves the function early.
int32_t App2::fillAcParms(acParms* ac, sysInfo* si, int32_t mode, int32_t phaseResKey, double minModPct, double maxCount,
                          int32_t intensAvgCount, int32_t snapFrames, double* level) {
  // The camera's bad pixels of the present mode stay out of the gain control's statistics; a mode
  // the bad-pixel information has no block for is reported rather than acquired without it.
  ac->bpix_mask = nullptr;
  if (si && si->board_type != kBoardNone && si->badPixelFileFlag) {
    // The file must be loaded before the mask is fetched on the next line, and a load error
    // refuses the acquisition.
    if (int e = cb_load_bad_pixels(si)) return errorNumToMessage(e);
    ac->bpix_mask = const_cast<mask*>(cb_get_bad_pixel_mat());
  }
  // A phase measurement takes the bucket count its ramp needs, modes 1 and 3 take a single frame,
  // and Snap Fringe takes snapFrames. Other modes leave the count alone.
  if (mode == 0) ac->n_buckets = selectNumBuckets(si, si->camera_rate, si->grab_skip, phaseResKey, rampMux());
  else if (mode == 1 || mode == 3) ac->n_buckets = 1;
  else if (mode == 8) ac->n_buckets = snapFrames;
  if (mode == 0) {
    ac->ramp_cal = int8_t(stateOf(this, "P_RAMP_CAL"));
    // On a wave monitor system a gain of 0 means not yet set, so the application is asked to set
    // it. This must stay ahead of the lines that read the gain cell for the record.
    if (sys_type_is_wm_system(si) && valueCellWithIdent("P_RAMP_GAIN") && numberOf(this, "P_RAMP_GAIN") == 0 &&
        respondsTo(rt::sel<"setPztGain">))
      if (int32_t m = int32_t(perform(rt::sel<"setPztGain">).integer())) return m;
    ac->ramp_gain = ac_ramp_gain_of(numberOf(this, "P_RAMP_GAIN"));
    ac->ramp_gain_dflt = ac_ramp_gain_of(rampGainDflt());
    ac->sfac_limit = 3;
    // The percentage becomes counts of the camera's full scale, truncated: 5 percent of 255 is
    // 12.75 and gives 12. At least 1 is kept, so a tiny percentage does not switch the limit off.
    ac->min_mod = std::max(1, int(0.01 * minModPct * maxCount));
    ac->min_mod_count = int32_t(numberOf(this, "P_MIN_MOD_CNT"));
  }
  *level = lightLevel();
  // Replaces the real level before the conversion, so the counts and the level recorded with the
  // data still agree.
  if (startupSettings.diagnosticOptions & kDiagRandomLightLevel) *level = u_rand() * 255;
  int counts = 0;
  // Converts the 0 to 255 level to the instrument's counts. If the conversion fails, the record's
  // light level is left untouched instead of taking a meaningless number.
  if (ac_llc_value_to_counts(si, *level, 0, 255, &counts) == 0) ac->light_level = counts;
  // A scan needs nothing from the gain control and averaging settings below, so those fields keep
  // the values the caller's record had.
  if (mode == 2) return 0;
  ac->ramp_mux = int16_t(rampMux());
  // The gain control sets the level, so it runs only where the instrument's light level can be
  // set, and not where the instrument controls its light automatically itself; nor on a
  // wavelength-tuning scan, which has no phase ramp for it to judge the frames by.
  if (mode != 7 && inst_has_llc(si) && !inst_has_auto_llc(si)) ac->sw_llc = int8_t(stateOf(this, "P_AGC"));
  // Stored in thousandths: a delay of 0.25 becomes 250. An application without the cell keeps the
  // record's time.
  if (valueCellWithIdent("P_LLC_DELAY")) ac->llc_settle_time = int16_t(1000 * numberOf(this, "P_LLC_DELAY"));
  ac->target_range = targetRange();
  ac->n_sat_skip = maxSatPnts();
  ac->do_avg = 1;
  // Averaging starts at two frames; a count of 1 is stored as 0, meaning no averaging.
  ac->avg_count = int16_t(intensAvgCount > 1 ? intensAvgCount : 0);
  ac->avg_keep_sat = 0;
  // Tested on the stored count, so a request for a single frame is not refused on a system that
  // cannot average.
  if (mode == 0 && ac->avg_count > 0 && si->noIntensAvg) return 612;
  return 0;
}

void App2::wavelengthMeterFields(acParms* ac) {
  rt::Object* meter = absWaveMeterMgr();
  if (meter && meter->respondsTo(rt::sel<"autoAcquisitionEnabled">)) {
    // The manager's answer is reduced to 0 or 1. The air index is stored even when the answer is
    // 0, as long as the manager knows the message.
    ac->awm_enable = int8_t(meter->perform(rt::sel<"autoAcquisitionEnabled">).integer() ? 1 : 0);
    // For a meter that reads in vacuum only.
    ac->index_air = indexAir();
  } else {
    // Written explicitly, because the record may still hold a 1 from an earlier fill.
    ac->awm_enable = 0;
  }
}

// Lets the nulling manager write its own group into the record. The stage bit selects which group,
// 0x40 or 0x80, and no manager means nothing to set, so 0 is returned.
int32_t App2::autoNullSettings(acqParms* ap, sysInfo* si, uint32_t stage) {
  rt::Object* m = autoNullMgr();
  if (!m || !m->respondsTo(rt::sel<"setAcqParms:sysInfoPtr:options:">)) return 0;
  return int32_t(m->perform(rt::sel<"setAcqParms:sysInfoPtr:options:">, rt::Value::record(ap, 0),
                            rt::Value::record(si, 0), stage)
                     .integer());
}

// The intensity frames to average as the control offers them: none while the control is
// disabled (the Phase and Snap Fringe modes take no averaged frames).
int32_t App2::intensAvgCountIfEnabled() {
  ParamCell* c = valueCellWithIdent("P_INTENS_AVG_CNT");
  // A cell that does not answer "isEnabled" counts as enabled; only a clear "no" or a missing cell
  // gives 0.
  if (!c || (c->respondsTo(rt::sel<"isEnabled">) && !c->perform(rt::sel<"isEnabled">).integer())) return 0;
  return int32_t(numberOf(this, "P_INTENS_AVG_CNT"));
}

// Fills a record that belongs to the caller, with the groups named by the option bits. Unlike the
// fill of the application's own record, it requires a system record and reads the full set of
// settings, the part and operator texts included.
int32_t App2::setAcqParmsSysInfoPtrOptions(void* record, void* sysInfoRecord, uint32_t options) {
  auto* ap = static_cast<acqParms*>(record);
  if (!ap) return kMsgInternalError;
  // Options 0 asks for a blank record, and that blank record is marked valid.
  if (options == 0) {
    *ap = acqParms{};
    ap->valid = 1;
    return 0;
  }
  // The record is the caller's: a refused fill, even for want of the system record, must not
  // leave an earlier fill's mark on it.
  ap->valid = 0;
  auto* si = static_cast<sysInfo*>(sysInfoRecord);
  if (!si) return kMsgInternalError;
  rt::Object* cal = windows().calibrator;
  if (!cal) return 788;
  const int32_t msg = fillAcqParms(ap, si, cal, options, false);
  // Set from the outcome, so a fill stopped halfway stays marked as not valid.
  ap->valid = msg == 0;
  return msg;
}

// Fills the application's own record. It is not reset first, so fields this kind of fill skips
// keep what they held. Options 0 clears it and, unlike the caller's variant, leaves it not valid.
int32_t App2::setAcqParms(void* sysInfoRecord, uint32_t options) {
  acqParms* ap = &acqParms_;
  if (options == 0) {
    clearAcqParms();
    return 0;
  }
  ap->valid = 0;
  rt::Object* cal = windows().calibrator;
  if (!cal) return 788;
  // The system record may be null here. fillAcqParms allows for that with an own record, although
  // mode 0 then finds no ramp and is refused with 819.
  const int32_t msg = fillAcqParms(ap, static_cast<sysInfo*>(sysInfoRecord), cal, options, true);
  ap->valid = msg == 0;
  return msg;
}

// The common fill behind both entry points. With own set, it refreshes the application's record
// and leaves out the scan geometry, the system error and the descriptive fields; otherwise it
// reads them all afresh. It returns 0 or a message number, and the caller sets the valid mark from
// that.
int32_t App2::fillAcqParms(acqParms* ap, sysInfo* si, rt::Object* cal, uint32_t options, bool own) {
  auto cal_number = [&](const char* op) {
    return cal->respondsTo(rt::intern(op)) ? cal->perform(rt::intern(op)).dbl() : 0.0;
  };
  const bool diag = startupSettings.diagnosticsEnabled != 0;
  auto camera_fields = [&] {
    ap->camera_width = int16_t(camera().width), ap->camera_height = int16_t(camera().height);
    ap->pixel_width = camera().pixelWidth, ap->pixel_height = camera().pixelHeight;
  };
  // For a caller's record the same fields are filled near the end, after the possible refusals of
  // the groups before them.
  if (own) camera_fields();
  // 2. Mode and processing.
  const int32_t mode = ap->acq_mode = keyOf(this, "P_ACQUISITION_MODE");
  const bool phaseProc = (ap->phase_processing = uint8_t(phaseProcessing())) != 0;
  const int32_t fda = ap->fda_res = int8_t(keyOf(this, "P_FDA_RES"));
  if (!own) ap->fda_noise_thresh = numberOf(this, "P_FDA_NOISE_THRESH");
  // 3 and 4. Wavelengths.
  ap->multi_wavelength = 0;
  // The multi-wavelength mark was cleared just above because the selection only ever sets it; a
  // leftover 1 would let a scan pass with two wavelengths.
  if (int32_t m = fillWavelengthSelection(ap, si, mode, fda, phaseProc)) return m;
  fillWavelengthValues(ap);
  // 5 to 9. Scale, lateral resolution, objective. The spherical distortion correction measures
  // along the sphere: its calibration and the part's radius stand in for the lateral resolution.
  ap->intf_scale_factor = numberOf(this, "P_INTF_SF");
  ap->nominal_mag = cal_number("nominalMag");
  auto distortion_correction = [&]() -> int32_t {
    if (int32_t m = app2_parts::sdc_calibration(cal, &ap->sdc_cal)) return m;
    ap->sdc_part_radius = numberOf(this, "P_PART_RADIUS");
    // A negative radius is refused; 0 is accepted.
    if (ap->sdc_part_radius < 0) return 1037;
    ap->lateral_res = 0;
    return 0;
  };
  if (own) {
    // Option 0x20 turns the correction on whatever the cell says. With neither the option nor the
    // cell, the record keeps its earlier switch.
    if (options & 0x20) ap->sdc = 1;
    else if (valueCellWithIdent("P_SPH_DISTORTION_CORRECTION")) ap->sdc = uint8_t(stateOf(this, "P_SPH_DISTORTION_CORRECTION"));
    if (ap->sdc)
      if (int32_t m = distortion_correction()) return m;
  }
  // With the correction on, the application's record already has lateral_res 0 and must not get
  // the calibrator's value back. A caller's record takes the calibrator's value here and may lose
  // it again when its 0x20 group is handled.
  if (!own || !ap->sdc) {
    const double resolution = cal_number("resolution");
    // An uncalibrated objective is refused only if the application says it needs a lateral
    // calibration; otherwise the record simply carries 0.
    if (resolution == 0 && respondsTo(rt::sel<"lateralCalRequired">) && perform(rt::sel<"lateralCalRequired">).integer())
      return 679;
    ap->lateral_res = resolution / 1000;
  }
  if (int32_t m = readEncZoomMag(&ap->enc_zoom_mag)) return m;
  const double obliquity = cal_number("obliquity");
  // Also catches a calibrator that does not know the message, since the helper above answers 0.0
  // for it.
  if (obliquity == 0) return 813;
  ap->obliquity_factor = obliquity;
  const int32_t res = keyOf(this, "P_PHASE_RES");
  ap->phase_res = int8_t(res);
  ap->phase_res_index = int8_t(res == 0 ? 0 : res == 1 ? 1 : 2);
  if (!own) {
    const char* objName = cal->respondsTo(rt::sel<"selectionSTR">) ? cal->perform(rt::sel<"selectionSTR">).str() : nullptr;
    ap->obj_name = objName ? objName : "";
  }
  // 10. Masks.
  if (rt::Object* editor = windows().maskEditor) {
    auto mask_of = [editor](rt::Sel op) {
      return editor->respondsTo(op) ? static_cast<mask*>(editor->perform(op).ptr()) : nullptr;
    };
    // The editor's mask goes in as it is, even if full or rectangular.
    // setAcParmsAcqParmsSysInfoPtr checks it and decides whether the grab needs it.
    ap->acq_mask = mask_of(rt::sel<"acquisitionMask">);
    ap->ref_mask = mask_of(rt::sel<"referenceMask">);
    ap->test_mask = mask_of(rt::sel<"testMask">);
  } else if (!own) {
    ap->ref_mask = ap->test_mask = nullptr;
  }
  // 11. Phase settings. The application's own record keeps the remove-fringes state its last
  // acquisition ran with, which the analysis goes on from.
  ap->min_mod_pct = float(numberOf(this, "P_MIN_MOD_PCT"));
  ap->rem_fringes = int8_t(stateOf(this, "P_REMOVE_FRINGES"));
  ap->rem_tilt_bias = int8_t(stateOf(this, "P_REMOVE_TILT_BIAS"));
  ap->phase_avg_cnt = int32_t(numberOf(this, "P_PHASE_AVG_CNT"));
  if (own) {
    if (ap->phase_avg_cnt > 1) ap->phase_avg_min_n = phase_avg_min_n(this, ap->phase_avg_cnt);
    // Replaces the cell's state read a few lines above with the flag prepareAcquisition stored.
    ap->rem_fringes = int8_t(removeFringes());
  }
  ap->phase_avg_pause = int8_t(stateOf(this, "P_PHASE_AVG_PAUSE"));
  ap->trim_cnt = int16_t(numberOf(this, "P_TRIM_CNT"));
  ap->trim_mode = int8_t(keyOf(this, "P_TRIM_MODE"));
  // 12. By mode.
  if (mode == 1) {
    if (!valueCellWithIdent("P_FRINGE_THRESHOLD")) return 615;
    ap->fringe_threshold = float(numberOf(this, "P_FRINGE_THRESHOLD"));
    ap->fringe_limit = float(numberOf(this, "P_FRINGE_LIMIT"));
    ap->fringe_spacing = float(numberOf(this, "P_FRINGE_SPACING"));
    ap->fringe_orientation = keyOf(this, "P_FRINGE_ORIENTATION");
    // These modes have no ramp and no fringes to remove, so the switch read above is overridden.
    ap->ramp_index = -1, ap->rem_fringes = 0;
  } else if (mode == 3 || mode == 8) {
    ap->ramp_index = -1, ap->rem_fringes = 0;
  } else if (mode == 2 && own) {
    // The application's record gets these two settings alone; scan type, length and ramp fields
    // stay as they are, so a missing or changed scan length cannot refuse this fill.
    ap->discr_mode = keyOf(this, "P_DISCR_MODE", 1);
    ap->hardware_acquire = stateOf(this, "P_HARDWARE_ACQUIRE");
  } else if (mode == 2) {
    ap->scan_type = keyOf(this, "P_SCAN_TYPE");
    ap->discr_mode = keyOf(this, "P_DISCR_MODE", 1);
    ap->hardware_acquire = stateOf(this, "P_HARDWARE_ACQUIRE");
    if (!valueCellWithIdent("P_SCAN_LENGTH")) return 615;
    ap->scan_direction = keyOf(this, "P_SCAN_DIRECTION");
    const int32_t len = ap->ramp_index = keyOf(this, "P_SCAN_LENGTH");
    // 999 is the extended scan here too and takes no ramp table entry. The system record can be
    // read without a test because this branch serves a caller's record, for which a null one was
    // refused.
    if (len == 999) {
      ap->ext_scan_len = float(numberOf(this, "P_EXT_SCAN_LEN"));
    } else if (len >= 0 && len < si->rampCount) {
      const rampInfo& r = si->rampTable[len];
      ap->ramp_slope = float(r.hdr.rampSlope);
      ap->scan_len = float(r.hdr.scanLen);
      ap->nominal_scan_len = rr_round_scan_length(r.scanLength);
    } else {
      return 819;
    }
    ap->keypress_shortens_scan = int8_t(stateOf(this, "P_KEYPRESS_SHORTENS_SCAN"));
    if (phaseProc) {
      // The same raise from 1 to 2 as in prepareAcquisition, so both fills describe the scan
      // alike.
      if (ap->discr_mode == 1 && is_scan_type_20_22(fda)) ap->discr_mode = 2;
      if (len == 999 && fda != -3 && !diag) return 475;
    }
  } else if (mode == 0) {
    // Without a system record (the application's own record asks for none) there is no ramp.
    const int32_t n = si ? selectNumBuckets(si, si->camera_rate, si->grab_skip, res, rampMux()) : 0;
    // Uses the bucket count just chosen from the same camera rate, grab skip, resolution key and
    // multiplexer that fillAcParms uses, so the ramp found here fits the grab that follows.
    ap->ramp_index = si ? rr_get_ramp_index(si, 1, n, 0, rampMux(), si->camera_rate, si->grab_skip) : -1;
    if (ap->ramp_index < 0) {
      tb_printf("No phase ramp data for nBuckets=%d  rampMux=%d  cameraRate=%g  grabSkip=%d\n", n, rampMux(),
                si ? si->camera_rate : 0.0, si ? int(si->grab_skip) : 0);
      return 819;
    }
    if (!own) ap->phase_mod_correction = int8_t(stateOf(this, "P_PHASE_MOD_CORRECTION"));
  }
  // 13 to 16. Connection, sign, surface, system error, Snap Fringe subtraction.
  fillConnection(ap, !own);
  ap->data_sign = int8_t(keyOf(this, "P_DATA_SIGN"));
  // Filling defaults to on for applications that offer no switch for it.
  ap->auto_data_fill = int8_t(valueCellWithIdent("P_AUTO_DATA_FILL") ? stateOf(this, "P_AUTO_DATA_FILL") : 1);
  if (!own) {
    ap->sub_sys_err = stateOf(this, "P_SUB_SYS_ERR");
    if (ap->sub_sys_err) {
      // A name longer than the field is cut to fit and still terminated.
      std::snprintf(ap->sys_err_file_name, sizeof ap->sys_err_file_name, "%s", textOf(this, "P_SYS_ERR_FILE").c_str());
    }
    ap->snap_sub = mode == 8 ? int8_t(keyOf(this, "P_SNAP_FRINGE_SUB")) : 0;
    // A sphere key is kept for subtraction kind 1 alone. With 0 the call below clears both record
    // pointers, so none from an earlier fill survive.
    ap->snap_trans_sphere = ap->snap_sub == 1 ? keyOf(this, "P_SNAP_FRINGE_TRANS_SPHERE") : 0;
    point_at_sphere(ap, si);
  }
  // 17 to 19. The groups the options ask for; the application's own record reads the
  // automatic-focus mode and the centring key whatever they are, and keeps the switches the
  // options do not set.
  if (own || (options & 0x2)) {
    // Read for the application's record whatever the options are, and for a caller's record on bit
    // 0x2.
    ap->auto_focus_mode = keyOf(this, "P_AUTO_FOCUS_MODE");
    ap->auto_focus_mode_on = ap->auto_focus_mode != 0;
  }
  if (own) {
    ap->auto_center = keyOf(this, "P_AUTO_CENTER_MODE");
  } else if (options & 0x4) {
    ap->auto_center = keyOf(this, "P_AUTO_CENTER_MODE");
    ap->auto_center_on = ap->auto_center != 0;
  }
  if (own) {
    // The bit can switch focus on but its absence does not switch it off; the application's record
    // keeps the switch until it is cleared.
    if (options & 0x8) ap->focus = 1;
    if (options & 0x10) ap->auto_tilt = 1;
    else if (valueCellWithIdent("P_AUTO_TILT")) ap->auto_tilt = uint8_t(stateOf(this, "P_AUTO_TILT"));
    // Tilt is worked out from distances across the part, so it needs a lateral resolution.
    if (ap->auto_tilt && ap->lateral_res == 0) return 679;
    // The focus and tilt procedures this record is for check the stage and its axes themselves.
    if (int32_t m = fillFocusTiltGroups(ap, 0)) return m;
    if (ap->focus || ap->auto_tilt) ap->focus_adjustment = ap->pitch_adjustment = ap->roll_adjustment = HUGE_VAL;
    // The option bits are tested as well as the switches, so the matrices are prepared whenever
    // one of the procedures was asked for.
    if (ap->focus || ap->auto_tilt || (options & (0x8 | 0x10))) scanFocusMatsFor(ap);
    if (ap->auto_tilt) ap->auto_tilt_roll_pos = ap->auto_tilt_pitch_pos = HUGE_VAL;
  } else if (options & (0x8 | 0x10)) {
    if (int32_t m = fillFocusAndTilt(ap)) return m;
    if (ap->auto_tilt && ap->lateral_res == 0) return 679;
    ap->auto_tilt_roll_pos = ap->auto_tilt_pitch_pos = HUGE_VAL;
  }
  // Handled after the focus and tilt group on purpose: the correction sets lateral_res to 0, which
  // would make the tilt check above refuse a calibrated instrument.
  if (!own && (options & 0x20)) {
    ap->sdc = uint8_t(stateOf(this, "P_SPH_DISTORTION_CORRECTION"));
    if (ap->sdc)
      if (int32_t m = distortion_correction()) return m;
  }
  // 20. The nulling manager's group, one stage per call.
  if (appFeaturesPtr() && appFeaturesPtr()->autoNullFeature)
    for (uint32_t stage : {0x40u, 0x80u})
      if (options & stage)
        if (int32_t m = autoNullSettings(ap, si, stage)) return m;
  // The radius manager's group (0x100) and its calibration mode (0x200).
  if ((options & 0x300u) && radCrvMgr() && radCrvMgr()->respondsTo(rt::sel<"setAcqParms:sysInfoPtr:options:">))
    if (int32_t m = int32_t(radCrvMgr()
                                ->perform(rt::sel<"setAcqParms:sysInfoPtr:options:">, rt::Value::record(ap, 0),
                                          rt::Value::record(si, 0), options & 0x300u)
                                .integer()))
      return m;
  // 21 to 23. The instrument and the part.
  ap->exit_pupil_diam = numberOf(this, "P_EXIT_PUPIL_DIAM");
  ap->part_thickness = numberOf(this, "P_PART_THICKNESS");
  ap->refractive_index = numberOf(this, "P_REFRACTIVE_INDEX");
  // The application's record ends here; what follows describes the instrument, the part and the
  // operator for a record that goes out with a caller's data.
  if (own) return 0;
  if (valueCellWithIdent("P_DMI_AVG")) ap->dmi_avg = int32_t(numberOf(this, "P_DMI_AVG"));
  camera_fields();
  ap->light_level_value = lightLevel();
  if (startupSettings.diagnosticOptions & kDiagRandomLightLevel)
    ap->light_level_value = u_rand() * 255;
  ap->camera_max_count = app_acquire::camera_full_scale(si);
  // Takes the count only if its control is enabled, where prepareAcquisition decides by the mode.
  ap->intens_avg_cnt = intensAvgCountIfEnabled();
  ap->codev_type = keyOf(this, "P_CODEV_TYPE");
  ap->comment = cell_text(this, "P_COMMENT");
  ap->part_lot_num = cell_text(this, "P_PART_LOT_NUM");
  ap->part_name = cell_text(this, "P_PART_NAME");
  ap->part_ser_num = cell_text(this, "P_PART_SER_NUM");
  ap->oper_id = cell_text(this, "P_OPER_ID");
  ap->measurement_id = int32_t(numberOf(this, "P_MEASUREMENT_ID"));
  ap->f_number = numberOf(this, "P_F_NUMBER");
  ap->numeric_aperture = ap->f_number > 0 ? 1 / (2 * ap->f_number) : 0;
  if (int e = app2_read_instr_switches(si, ap->instr_switches)) return errorNumToMessage(e);
  ap->setup_type = acq_prepare_setup_type(this);
  return 0;
}

// Derives the grab record from an acquisition record that has already been filled. The mode and
// resolution come from that record, while the modulation limit, averaging and light settings are
// read from the application now.
int32_t App2::setAcParmsAcqParmsSysInfoPtr(void* acRecord, void* acqRecord, void* sysInfoRecord) {
  auto* ac = static_cast<acParms*>(acRecord);
  const auto* ap = static_cast<const acqParms*>(acqRecord);
  auto* si = static_cast<sysInfo*>(sysInfoRecord);
  // An acquisition record whose fill was refused is not accepted, so setAcqParms or its variant
  // for a caller's record must have succeeded first.
  if (!ac || !ap || !si || !ap->valid) return kMsgInternalError;
  const bool board = si->board_type != kBoardNone;
  // Done before the camera's size is used for the mask check below.
  if (board) setInstrCameraParams();
  ac->mask = nullptr;
  if (ap->acq_mask) {
    const windowInfo camWindow{0, 0, int16_t(camera().width), int16_t(camera().height)};
    // The same three checks as in prepareAcquisition: wrong field 718, a failed status call
    // translated to its message, and an empty mask 363.
    if (!same_window(ap->acq_mask->window, camWindow)) return 718;
    windowInfo bounds{};
    uint8_t empty = 0, full = 0, rect = 0;
    if (int e = mt_mask_window_status(ap->acq_mask, &camWindow, &bounds, &empty, &full, &rect)) return errorNumToMessage(e);
    if (empty) return 363;
    // Full and rectangular masks leave ac->mask null, as cleared above.
    if (!full && !rect) ac->mask = ap->acq_mask;
  }
  // Without a board an 8-bit full scale is assumed, 2^8 - 1 = 255.
  const double maxCount = board ? app_acquire::camera_full_scale(si) : 255.0;
  const int32_t avgCount = intensAvgCountIfEnabled();
  double level = 0;
  // One frame is passed for Snap Fringe, where prepareAcquisition passes the phase average count.
  if (int32_t m = fillAcParms(ac, si, ap->acq_mode, ap->phase_res, numberOf(this, "P_MIN_MOD_PCT"), maxCount, avgCount,
                              1, &level))
    return m;
  // Every grab but a scan's reads the wavelength meter when its manager asks for it.
  if (ap->acq_mode != 2) wavelengthMeterFields(ac);
  return 0;
}
