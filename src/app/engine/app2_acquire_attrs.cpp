// What a measurement records of itself: the attribute cells the windows, reports and scripts show
// next to the data, and the data-file header written in front of them.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "app/engine/app2.h"
#include "app/app_cell_values.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "files/data_file/data_file_header.h"
#include "hardware/interf_hw.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/acquisition/acq_selections.h"
#include "instrument/light_level_control.h"
#include "units/no_value.h"

using namespace app_cells;

namespace {

// True only when the link holds a hardware object of class InterfHw or one derived from it; a null
// link result or hardware of another kind counts as no instrument. Both methods below use this to
// skip the blocks of values that only an instrument supplies.
bool has_instrument(App* app) {
  rt::Object* hw = app->instrumentLink().hardware();
  return hw && hw->isKindOf(InterfHw::staticClass());
}

// Turns a null text into an empty one, so the cell setters and acq_copy_text below are handed a
// real string for texts that may be unset.
const char* text_or_empty(const char* t) { return t ? t : ""; }

// Values at or above FLT_MAX are pinned to FLT_MAX, so HUGE_VAL, the "no value" of a cell, becomes
// the largest float instead of infinity: 1e39 gives FLT_MAX, 0.5 stays 0.5. There is no matching
// limit on the negative side.
float narrowed(double v) { return v >= double(FLT_MAX) ? FLT_MAX : float(v); }

// The selected text of a menu cell. A missing cell, a cell without selectionSTR and a null text
// all give an empty string, so callers need no check of their own.
std::string attr_selection_text(App* app, const char* ident) {
  ParamCell* c = app->valueCellWithIdent(ident);
  const char* t = c && c->respondsTo(rt::sel<"selectionSTR">) ? c->perform(rt::sel<"selectionSTR">).str() : nullptr;
  return t ? t : "";
}

// Unit keys for setNumberInUnits: the focus adjustment is handed over under 16, the pitch and roll
// adjustments under 33.
constexpr int32_t kAttrMicroinches = 16, kAttrDegrees = 33;

}  // namespace

// The light level on the 0 to 255 scale that the percentage formulas rely on. Without system
// information or a board the level in ac is taken as it is; otherwise ac_llc_counts_to_value
// converts it.
double App2::acquiredLightLevel(sysInfo* si, const acParms* ac) {
  if (!si || si->board_type == kBoardNone) return ac->light_level;
  double v = 0;
  // A result of 0 means the conversion worked and v holds the level. Any other result falls back
  // to the unconverted level, so v is never used after a failed conversion.
  return ac_llc_counts_to_value(si, ac->light_level, 0, 255, &v) == 0 ? v : double(ac->light_level);
}

// Fills the attribute cells after an acquisition, from acqParms_, acqContext_, the given ac and,
// for some, the parameter cells as they stand now. ac must not be null, while si may be. Settings
// that need the instrument come first, then those of phase processing, then those that go with any
// measurement.
App2* App2::setAttrCellsFromAcq(acParms* ac, sysInfo* si, int32_t ringOfFire) {
  const acqParms& ap = acqParms_;
  // This has to come before the first write. Many writes below are conditional, and a cell whose
  // condition fails keeps what this call left in it.
  resetAttributes();
  bindDataPhaseContext(true);
  // The percentage runs against the level: v = 255 gives 0, v = 51 gives 80 and v = 0 gives 100.
  // setDfAttrFromAcq uses the same formula for the header, so the two must change together.
  const double v = acquiredLightLevel(si, ac), pct = 100 - v * 100 / 255;
  if (has_instrument(this)) {
    // A_WAVE_IN is filled from acqContext_.waveIn, not from the array element passed here, so this
    // call stays ahead of that read.
    setWavelengthInMemberVar(ap.wavelength_in[0]);
    setNumber(this, "A_WAVE_IN", acqContext_.waveIn);
    setNumber(this, "A_BAND_IN", ap.bandwidth_in[0]);
    // Slots 1 to 4 hold the further wavelengths; slot 0 was written above. The second has an ident
    // of its own, so i = 2 writes A_SEC_WAVE_IN and A_BAND_IN_2, while i = 3 writes A_WAVE_IN_3
    // and A_BAND_IN_3. A zero means the slot is not written.
    for (int i = 1; i <= 4; ++i) {
      char wave[24], band[24];
      std::snprintf(wave, sizeof wave, i == 2 ? "A_SEC_WAVE_IN" : "A_WAVE_IN_%d", i);
      std::snprintf(band, sizeof band, "A_BAND_IN_%d", i);
      if (ap.wavelength_in[i] != 0) setNumber(this, wave, ap.wavelength_in[i]);
      if (ap.bandwidth_in[i] != 0) setNumber(this, band, ap.bandwidth_in[i]);
    }
    setText(this, "A_WAVELEN_SELECT", formatWavelengthSelect(ap.wavelen_sel, ap.n_wavelengths).c_str());
    // The wavelength meter read during the grab: its manager shows the readings in its own cells.
    if (rt::Object* awm = absWaveMeterMgr();
        ac->awm_enable == 1 && awm && awm->respondsTo(rt::sel<"AWM_setAttrCellsFromAwmResults:">))
      awm->perform(rt::sel<"AWM_setAttrCellsFromAwmResults:">, rt::Value::record(ac->awm_results.values, 0));
    // Each acquisition mode writes its own group, and a mode not listed here writes none. Mode 7
    // adds its modulation limits in the phase block further down.
    if (ap.acq_mode == 0) {
      setNumber(this, "A_MIN_MOD_PCT", ap.min_mod_pct);
      setNumber(this, "A_MIN_MOD_CNT", ac->min_mod_count);
      setState(this, "A_RAMP_CAL", ac->ramp_cal);
      // The parameter cell follows the measured gain only when the ramp was calibrated in this
      // acquisition. The attribute on the next line records the gain used in either case.
      if (ac->ramp_cal) setNumber(this, "P_RAMP_GAIN", ac->ramp_gain);
      setNumber(this, "A_RAMP_GAIN", ac->ramp_gain);
      if (ap.multi_wavelength) setState(this, "A_TWO_WAVELENGTH", ap.n_wavelengths == 2);
      if (ap.n_wavelengths > 1) setState(this, "A_WAVELENGTH_FOLD", ap.wavelength_fold);
    } else if (ap.acq_mode == 1 && ap.phase_processing) {
      setNumber(this, "A_FRINGE_LIMIT", ap.fringe_limit);
      setNumber(this, "A_FRINGE_SPACING", ap.fringe_spacing);
      setNumber(this, "A_FRINGE_THRESHOLD", ap.fringe_threshold);
      setKey(this, "A_FRINGE_ORIENTATION", ap.fringe_orientation);
      setNumber(this, "A_N_FRINGE_CENTERS", ap.fringe_centers);
    } else if (ap.acq_mode == 2) {
      setNumber(this, "A_MIN_MOD_PCT", ap.min_mod_pct);
      setKey(this, "A_FDA_RES", ap.fda_res);
      setNumber(this, "A_FDA_NOISE_THRESH", ap.fda_noise_thresh);
      setKey(this, "A_FDA_PREFILTER_MODE", ap.fda_prefilter_mode);
      // The region map comes from the parameter cell, not from acqParms_. It is read once, so that
      // the recorded key and the decision to record the map file below agree.
      const int32_t regionMap = keyOf(this, "P_FDA_DISP_REGION_MAP");
      setKey(this, "A_FDA_DISP_REGION_MAP", regionMap);
      setState(this, "A_FDA_DISP_CORR", ap.fda_disp_corr);
      setState(this, "A_FDA_USE_ALL_BINS", ap.fda_use_all_bins);
      setNumber(this, "A_FDA_SAT_PTS", ap.fda_sat_pts);
      if (regionMap == 1) setText(this, "A_FDA_DISP_REGION_MAP_FILE", textOf(this, "P_FDA_DISP_REGION_MAP_FILE").c_str());
      setState(this, "A_REMOVE_FRINGES_MODE", ap.rem_fringes_mode);
      setKey(this, "A_REMOVE_FRINGES_COUNT", ap.rem_fringes_count);
      // The length is bounded by the array because a description that fills scan_descr completely
      // has no terminating zero. The std::string copy supplies one before c_str() is taken.
      setText(this, "A_SCAN_DESCR", std::string(ap.scan_descr, strnlen(ap.scan_descr, sizeof ap.scan_descr)).c_str());
      setNumber(this, "A_FOCUS_ERROR", read_or_none(ap.focus_error));
      setNumberInUnits(this, "A_FOCUS_ADJUST", read_or_none(ap.focus_adjustment), kAttrMicroinches);
      setNumberInUnits(this, "A_FOCUS_PITCH_ADJUST", read_or_none(ap.pitch_adjustment), kAttrDegrees);
      setNumberInUnits(this, "A_FOCUS_ROLL_ADJUST", read_or_none(ap.roll_adjustment), kAttrDegrees);
      setNumber(this, "A_SCAN_RAMP_SLOPE", ap.ramp_slope);
      setKey(this, "A_SCAN_DIRECTION", ap.scan_direction);
      setNumber(this, "A_SCAN_LENGTH", ap.scan_len);
      setState(this, "A_KEYPRESS_SHORTENS_SCAN", ap.keypress_shortens_scan);
    }
    // The level automatic gain control ended with becomes the controls' and the instrument's,
    // without the controls reacting to it as to the user's change.
    if (ac->sw_llc)
      withoutCellReactions([&] {
        // Both controls get the new level before setLightLevelToMatchCtrls runs, since that call
        // goes by the controls. Called earlier, it would go by the old level.
        lightLevel(v);
        lightLevelPct(pct);
        setLightLevelToMatchCtrls();
      });
    setKey(this, "A_ACQUIRE_MODE", ap.acq_mode);
    setState(this, "A_AGC", ac->sw_llc);
    setNumber(this, "A_INTENS_AVG_CNT", ap.intens_avg_cnt);
    // The level and its percentage go to one pair of cells or the other, never to both. The choice
    // is read after the gain control block has set the controls.
    const bool dynamic = dynamicLightLevel();
    setNumber(this, dynamic ? "A_DYN_LIGHT_LEVEL" : "A_LIGHT_LEVEL", v);
    setNumber(this, dynamic ? "A_DYN_LIGHT_LEVEL_PCT" : "A_LIGHT_LEVEL_PCT", pct);
    // The settle time is divided by a floating-point 1000, so fractions survive: 250 is shown as
    // 0.25.
    setNumber(this, "A_LLC_DELAY", ac->llc_settle_time / 1000.0);
    if (ap.phase_processing) {
      setNumber(this, "A_PHASE_AVG_CNT", ap.phase_avg_cnt);
      setNumber(this, "A_PHASE_AVG_MIN_N", ap.phase_avg_min_n);
      setState(this, "A_PHASE_AVG_PAUSE", ap.phase_avg_pause);
      setState(this, "A_REMOVE_TILT_BIAS", ap.rem_tilt_bias);
    }
    // The mode is recorded even when centering was off; the two errors are written only for a
    // nonzero mode.
    setKey(this, "A_AUTO_CENTER_MODE", ap.auto_center);
    if (ap.auto_center != 0) {
      setNumber(this, "A_AUTO_CENTER_X_ERROR", ap.auto_center_x_error);
      setNumber(this, "A_AUTO_CENTER_Y_ERROR", ap.auto_center_y_error);
    }
    setState(this, "A_FOCUS", ap.focus);
    // A position not read (an axis missing or not homed, the gauge's board) is no value.
    if (ap.focus) setNumber(this, "A_FOCUS_POS", read_or_none(ap.focus_pos));
    setState(this, "A_AUTO_TILT", ap.auto_tilt);
    if (ap.auto_tilt) {
      // The X position is the roll axis and the Y position the pitch axis; swapping them would
      // mislabel the stage positions. All entries pass through read_or_none in the loop, so a
      // value that was not read shows as none.
      const std::pair<const char*, double> tilt[] = {
          {"A_AUTO_TILT_X", ap.auto_tilt_x},
          {"A_AUTO_TILT_Y", ap.auto_tilt_y},
          {"A_AUTO_TILT_X_TOL", ap.auto_tilt_x_tol},
          {"A_AUTO_TILT_Y_TOL", ap.auto_tilt_y_tol},
          {"A_AUTO_TILT_MIN_CONTRAST", ap.auto_tilt_min_contrast},
          {"A_AUTO_TILT_DOMAIN", ap.auto_tilt_domain},
          {"A_AUTO_TILT_ITERATIONS", double(ap.auto_tilt_iterations)},
          {"A_AUTO_TILT_MAX_ADJUST", ap.auto_tilt_max_adjust},
          {"A_AUTO_TILT_X_POS", ap.auto_tilt_roll_pos},
          {"A_AUTO_TILT_Y_POS", ap.auto_tilt_pitch_pos}};
      for (const auto& [ident, value] : tilt) setNumber(this, ident, read_or_none(value));
    }
    setNumber(this, "A_TARG_RANGE", ac->target_range);
    setNumber(this, "A_MAX_SAT_PTS", ac->n_sat_skip);
  }
  // From here on no instrument is needed. This state comes from the application's own
  // removeFringes(), not from the acquisition parameters.
  setState(this, "A_REMOVE_FRINGES", removeFringes());
  setText(this, "A_COMMENT", text_or_empty(ap.comment));
  // This block depends on phase processing alone, so it also runs when no instrument is present.
  if (ap.phase_processing) {
    setKey(this, "A_DATA_SIGN", ap.data_sign);
    setKey(this, "A_CONNECT_TYPE", ap.connect_type);
    setKey(this, "A_CONNECT_ORDER", ap.connect_order);
    setNumber(this, "A_PRE_CONNECT_FILTER", ap.pre_connect_filter);
    setKey(this, "A_DISCON_ACTION", ap.discon_action);
    setNumber(this, "A_DISCON_FILTER", ap.discon_filter);
    setNumber(this, "A_CONNECT_NOISE_THRESH", ap.connect_noise_thresh);
    setKey(this, "A_CONNECT_SPIDER", ap.connect_spider);
    // The connection algorithm's attribute carries the parameter's ident, so it is found by its
    // place in the attribute menu: the setting of that ident stays as the user left it.
    if (rt::Object* alg = lookupCell("APP/A_PHASE/P_CONNECT_ALG"); alg && alg->respondsTo(rt::sel<"selectionKey:">))
      alg->perform(rt::sel<"selectionKey:">, ap.connect_alg);
    setNumber(this, "A_MIN_AREA_SIZE", ap.min_area);
    setNumber(this, "A_MAX_AREA_SIZE", ap.max_area);
    setState(this, "A_PHASE_MOD_CORRECTION", ap.phase_mod_correction);
    setKey(this, "A_REM_SURF_TYPE", ap.rem_surf_key);
    setKey(this, "A_SETUP_TYPE", acqContext_.setupType);
    // The file name is recorded only if the error was subtracted, but the state on the next line
    // is written either way. The flat-field files and their state below follow the same pattern.
    if (ap.sub_sys_err) setText(this, "A_SYS_ERR_FILE", ap.sys_err_file_name);
    setState(this, "A_SUB_SYS_ERR", ap.sub_sys_err);
    // The order of the array is fixed: dark reference, system error, directory. The data-file
    // header takes the first two and has no use for the third.
    if (ap.intens_field_flat) {
      setText(this, "A_INTENS_DARK_REF_FILE", ap.intens_field_flat_files[0]);
      setText(this, "A_INTENS_SYS_ERR_FILE", ap.intens_field_flat_files[1]);
      setText(this, "A_INTENS_FIELD_FLAT_DIR", ap.intens_field_flat_files[2]);
    }
    setState(this, "A_INTENS_FIELD_FLAT", ap.intens_field_flat);
    setNumber(this, "A_TRIM_CNT", ap.trim_cnt);
    setKey(this, "A_TRIM_MODE", ap.trim_mode);
    setKey(this, "A_PHASE_RES", acqContext_.phaseResKey);
    setKey(this, "A_SNAP_FRINGE_SUB", ap.snap_sub);
    // The kind of subtraction decides which detail goes with it: 1 records the transmission
    // sphere, 2 the error file. The file name is the parameter cell's present text, not a value
    // from acqParms_.
    if (ap.snap_sub == 1) setKey(this, "A_SNAP_FRINGE_TRANS_SPHERE", ap.snap_trans_sphere);
    if (ap.snap_sub == 2) setText(this, "A_SNAP_ERR_FILE", textOf(this, "P_SNAP_ERR_FILE").c_str());
    if (ap.acq_mode == 7) {
      setNumber(this, "A_MIN_MOD_PCT", ap.min_mod_pct);
      setNumber(this, "A_MIN_MOD_CNT", ac->min_mod_count);
    }
    // The attribute is looked up first, so an application without this cell skips both the read
    // and the write.
    if (valueCellWithIdent("A_VIBRATION_CORRECTION"))
      setKey(this, "A_VIBRATION_CORRECTION", keyOf(this, "P_VIBRATION_CORRECTION"));
  }
  // The spherical distortion correction the acquisition made (f-numbers as 1/NA).
  setState(this, "A_SPH_DISTORTION_CORRECTION", ap.sdc);
  setNumber(this, "A_PART_RADIUS", ap.sdc_part_radius);
  setNumber(this, "A_PART_NA", ap.sdc_part_na);
  // A zero aperture has no f-number, so the division is skipped and the cell stays as the reset
  // left it. An aperture of 0.5 gives 2. The calibration pair below is handled alike.
  if (ap.sdc_part_na != 0) setNumber(this, "A_PART_FNUM", 1 / ap.sdc_part_na);
  setNumber(this, "A_CAL_RADIUS", ap.sdc_cal.sdc_cal_radius);
  setNumber(this, "A_CAL_NA", ap.sdc_cal.sdc_cal_na);
  if (ap.sdc_cal.sdc_cal_na != 0) setNumber(this, "A_CAL_FNUM", 1 / ap.sdc_cal.sdc_cal_na);
  // The managers are handed the address of acqParms_ itself, so they work on the member. Auto null
  // and radius of curvature also need their feature switched on; the zoom manager needs only to
  // exist and to know the message.
  if (appFeaturesPtr() && appFeaturesPtr()->autoNullFeature)
    if (rt::Object* m = autoNullMgr(); m && m->respondsTo(rt::sel<"updateAttributes:">))
      m->perform(rt::sel<"updateAttributes:">, rt::Value::record(&acqParms_, 0));
  if (appFeaturesPtr() && appFeaturesPtr()->radCrvFeature)
    if (rt::Object* m = radCrvMgr(); m && m->respondsTo(rt::sel<"updateAttributes:">))
      m->perform(rt::sel<"updateAttributes:">, rt::Value::record(&acqParms_, 0));
  if (rt::Object* m = getRqiEncZoomMgr(); m && m->respondsTo(rt::sel<"setAttrCellsFromAcqParms:">))
    m->perform(rt::sel<"setAttrCellsFromAcqParms:">, rt::Value::record(&acqParms_, 0));
  const AcqContext& cx = acqContext_;
  // This f-number is 1/(2 NA), unlike the part and calibration ones above: an aperture of 0.1
  // gives 5. An aperture of zero or less gives 0, which also keeps the division defined.
  setNumber(this, "A_F_NUMBER", cx.numericAperture > 0 ? 1 / (2 * cx.numericAperture) : 0);
  setNumber(this, "A_EXIT_PUPIL_DIAM", cx.exitPupilDiam);
  setNumber(this, "A_INTF", cx.intfScaleFactor);
  setText(this, "A_INSTRUMENT", attr_selection_text(this, "P_INSTRUMENT").c_str());
  setText(this, "A_IMAGE_ZOOM", attr_selection_text(this, "P_IMAGE_ZOOM").c_str());
  setNumber(this, "A_CAMERA_SIZE_X", camera().width);
  setNumber(this, "A_CAMERA_SIZE_Y", camera().height);
  // A resolution of zero means there is none to show, so the cell is not written. The scan focus
  // camera resolution on the next line is treated the same way.
  if (lateralRes() != 0) setNumber(this, "A_LATERAL_RES", lateralRes());
  if (ap.scan_focus_cam_res != 0) setNumber(this, "A_SCAN_FOCUS_CAMERA_RES", ap.scan_focus_cam_res);
  setKey(this, "A_CODEV_TYPE", ap.codev_type);
  setKey(this, "A_COHERENCE_MODE", ap.instr_switches[0]);
  setKey(this, "A_SURFACE_FILTER", ap.instr_switches[1]);
  setText(this, "A_OBJECTIVE", text_or_empty(ap.obj_name));
  setNumber(this, "A_OBL_FACTOR", ap.obliquity_factor);
  setText(this, "A_PART_LOT_NUM", text_or_empty(ap.part_lot_num));
  setText(this, "A_PART_NAME", text_or_empty(ap.part_name));
  setText(this, "A_PART_SER_NUM", text_or_empty(ap.part_ser_num));
  setText(this, "A_OPER_ID", text_or_empty(ap.oper_id));
  setNumber(this, "A_PART_THICKNESS", cx.partThickness);
  setNumber(this, "A_MEASUREMENT_ID", measurementId());
  setNumber(this, "A_REFRACTIVE_INDEX", cx.refractiveIndex);
  // The shutter value is recorded only when the parameter cell exists, can tell whether it is
  // enabled, and is enabled.
  if (ParamCell* shutter = valueCellWithIdent("P_MANUAL_SHUTTER");
      shutter && shutter->respondsTo(rt::sel<"isEnabled">) && shutter->perform(rt::sel<"isEnabled">).integer())
    setNumber(this, "A_MANUAL_SHUTTER", numberOf(this, "P_MANUAL_SHUTTER"));
  setCell("A_TIME", rt::sel<"time:">, timeStamp());
  // The Snap Fringe filter widths of the last processing; a main-peak filter that was off shows
  // no value.
  setNumber(this, "A_EFI_SIGMA_CENTER", efiParms_.dc_sigma);
  setNumber(this, "A_EFI_SIGMA_ALIAS", efiParms_.harmonic_sigma);
  // A negative width marks the filter as off and is stored as HUGE_VAL. In mode 8 setDfAttrFromAcq
  // reads this cell back, and narrowed() turns the value into FLT_MAX for the header.
  setNumber(this, "A_EFI_SIGMA_MAIN_PEAK", efiParms_.carrier_sigma < 0 ? HUGE_VAL : efiParms_.carrier_sigma);
  setKey(this, "A_RING_SPOT_MODE", ringOfFire);
  setKey(this, "A_LIVE_DISP_REMOVE", keyOf(this, "P_LIVE_DISP_REMOVE"));
  setNumber(this, "A_EFI_NUM_FRINGES", numberOf(this, "P_EFI_NUM_FRINGES"));
  // A films scan records the film settings it ran with, each attribute the value of its
  // parameter twin; an anti-vibration scan its calibration file.
  const appFeatures* features = appFeaturesPtr();
  if (features && features->filmsFeature && (ap.fda_res == 4 || ap.fda_res == 5)) {
    setKey(this, "A_FILMS_MODE", keyOf(this, "P_FILMS_MODE"));
    setKey(this, "A_MERIT_MODE", keyOf(this, "P_MERIT_MODE"));
    setText(this, "A_FILMS_SYS_CHAR_FILE_NAME", ap.sys_char_file);
    // Each name is used with both prefixes: FILMS_MIN_MOD reads P_FILMS_MIN_MOD and writes
    // A_FILMS_MIN_MOD. A name added here therefore needs a cell under each prefix.
    for (const char* twin : {"FILMS_COHERENCE_OBLIQUITY_CORRECTION", "FILMS_INDEX_OF_REFRACTION", "FILMS_MIN_MOD",
                             "FILMS_FRINGE_REMOVE", "FILMS_MIN_REFL_RATIO", "FILMS_MAX_REFL_RATIO",
                             "FILMS_MIN_THICKNESS", "FILMS_MAX_THICKNESS"})
      setNumber(this, (std::string("A_") + twin).c_str(), numberOf(this, (std::string("P_") + twin).c_str()));
    setState(this, "A_BOTTOM_TOP_REFLECTIVITY_RATIO_FILTER", stateOf(this, "P_BOTTOM_TOP_REFLECTIVITY_RATIO_FILTER"));
    // The attribute carries the parameter's ident: only its path tells it apart.
    if (rt::Object* high2g = lookupCell("APP/A_FILMS_MNU/P_FILMS_HIGH2G_PROCESSING");
        high2g && high2g->respondsTo(rt::sel<"state:">))
      high2g->perform(rt::sel<"state:">, int32_t(stateOf(this, "P_FILMS_HIGH2G_PROCESSING")));
  }
  if (features && features->antiVibrationFeature && ap.fda_res == 7)
    setText(this, "A_FILMS_ANTI_VIBRATION_CAL_FILE_NAME", ap.anti_vib_cal_file);
  // The dynamic light source, driver, sweep and movie settings go with each measurement.
  if (rt::Object* dyn = dynamicMgr(); dyn && dyn->respondsTo(rt::sel<"setAttrCells">)) dyn->perform(rt::sel<"setAttrCells">);
  // The optional hook runs last, so it finds the common attributes already written and can replace
  // them.
  if (respondsTo(rt::sel<"setAppSpecificAttrCells">)) perform(rt::sel<"setAppSpecificAttrCells">);
  return this;
}

// Builds the data-file header from the ap and ac passed in, but also from live state: acqContext_,
// the light level, the camera and some cells. For mode 8 setAttrCellsFromAcq must have run before
// it, because the filter widths are read from the attribute cells. si may be null; the other
// pointers must not be.
App2* App2::setDfAttrFromAcq(dfAttr* attr, acqParms* ap, acParms* ac, sysInfo* si, int32_t ringOfFire) {
  dfAttr& a = *attr;
  // The whole record is reset first, so a field skipped by the branches below holds its default
  // and nothing from an earlier measurement.
  a = dfAttr{};
  if (has_instrument(this)) {
    a.source = 0;
    if (ap->acq_mode == 0) {
      // The counts are whole 32-bit numbers: a minimum above 32767 counts stays what it was.
      a.min_mod = ac->min_mod;
      a.min_mod_count = ac->min_mod_count;
      a.min_mod_pct = ap->min_mod_pct;
      a.ramp_cal = ac->ramp_cal;
      a.ramp_gain = int16_t(ac->ramp_gain);  // the data file keeps 16 bits of it
      a.sfac_limit = 3;
    } else if (ap->acq_mode == 2) {
      // The scan's modulation floor in camera counts, at least one count.
      const int32_t m = int32_t(0.01 * double(ap->min_mod_pct) * ap->camera_max_count);
      // With 5 percent and a full scale of 1023 the product is 51.15, cut to 51. With 0.05 percent
      // it is 0.51, cut to 0 and raised to 1.
      a.min_mod = m < 1 ? 1 : m;
      a.min_mod_pct = ap->min_mod_pct;
      acq_copy_text(a.scan_descr, std::string(ap->scan_descr, strnlen(ap->scan_descr, sizeof ap->scan_descr)).c_str());
      a.fda_res = int16_t(ap->fda_res);
      a.scan_direction = ap->scan_direction == 1 ? 0 : 1;  // 1: the scan did not go upward
      a.fda_prefilter_mode = int16_t(ap->fda_prefilter_mode);
    } else if (ap->acq_mode == 8) {
      // The Snap Fringe filter widths as the attribute cells show them; a filter that was off
      // holds no value, stored as the largest float.
      a.efi_sigma_center = narrowed(numberOf(this, "A_EFI_SIGMA_CENTER"));
      a.efi_sigma_alias = narrowed(numberOf(this, "A_EFI_SIGMA_ALIAS"));
      a.efi_sigma_main_peak = narrowed(numberOf(this, "A_EFI_SIGMA_MAIN_PEAK"));
    }
    a.acq_type = int16_t(ap->acq_mode);
    a.intens_avg_cnt = int16_t(ap->intens_avg_cnt);
    a.sw_llc = ac->sw_llc;
    a.target_range = float(ac->target_range);
    // This reads the level control, not ac, on the same inverted scale as the attribute cell: a
    // level of 204 gives 20. After automatic gain control the control holds the final level only
    // once setAttrCellsFromAcq has set it.
    if (si && si->board_type != kBoardNone) a.light_level_pct = float(100 - lightLevel() * 100 / 255);
    if (si) {
      a.sys_type = int16_t(si->system_type);
      a.sys_board = int16_t(int8_t(si->board_type));
      // This field keeps 16 bits, so a serial of 70000 would be stored as 4464. sys_serial2 on the
      // next line takes the number without that cut.
      a.sys_serial = int16_t(si->sysSerial);
      a.sys_serial2 = si->sysSerial;
      a.inst_id = int16_t(si->unitNumber);
    }
    if (ap->phase_processing) {
      a.rem_tilt_bias = ap->rem_tilt_bias;
      a.phase_avg_cnt = int16_t(ap->phase_avg_cnt);
    }
    // The header's further wavelengths are slots 1 to 4, and zeros are stored too. The main
    // wavelength is written below from acqContext_, with or without an instrument.
    a.wavelength_in_1 = ap->wavelength_in[1];
    a.wavelength_in_2 = ap->wavelength_in[2];
    a.wavelength_in_3 = ap->wavelength_in[3];
    a.wavelength_in_4 = ap->wavelength_in[4];
    acq_copy_text(a.wavelen_select, formatWavelengthSelect(ap->wavelen_sel, ap->n_wavelengths).c_str());
    if (getRqiEncZoomMgr()) a.enc_zoom = float(ap->enc_zoom_mag);
  }
  // As with the cells, these settings need phase processing but no instrument. Mode 7 adds its
  // modulation limits, frame count and tuning range here.
  if (ap->phase_processing) {
    a.rem_fringes = ap->rem_fringes;
    a.rem_fringes_mode = int16_t(ap->rem_fringes_mode);
    a.phase_res = ap->phase_res_index;
    a.min_area = ap->min_area;
    a.max_area = ap->max_area;
    a.pre_connect_filter = ap->pre_connect_filter;
    a.discon_action = int16_t(ap->discon_action);
    a.discon_filter = ap->discon_filter;
    a.connect_order = ap->connect_order;
    a.sign = ap->data_sign;
    a.sub_sys_err = int16_t(ap->sub_sys_err);
    if (ap->sub_sys_err) acq_copy_text(a.sys_err_file_name, ap->sys_err_file_name);
    if (ap->acq_mode == 7) {
      a.min_mod = ac->min_mod;
      a.min_mod_count = ac->min_mod_count;
      a.min_mod_pct = ap->min_mod_pct;
      a.wm_acq_num_frames = int16_t(ac->n_buckets);
      a.wm_acq_tune_range = narrowed(ac->tune_range);
    }
  }
  a.mod_full_scale = int32_t(ap->camera_max_count);
  a.time_stamp = int32_t(timeStamp());
  a.intf_scale_factor = float(ap->intf_scale_factor);
  // The wavelength is taken from acqContext_, as for A_WAVE_IN, so that the header and the cell
  // agree.
  a.wavelength_in = float(acqContext_.waveIn);
  a.num_aperture = float(ap->numeric_aperture);
  a.exit_pupil_diam = float(ap->exit_pupil_diam);
  a.obliquity_factor = float(ap->obliquity_factor);
  a.magnification = 0;
  a.lateral_res = float(ap->lateral_res);
  a.sph_distortion_correction = ap->sdc;
  a.part_radius = float(ap->sdc_part_radius);
  a.part_na = float(ap->sdc_part_na);
  a.cal_radius = float(ap->sdc_cal.sdc_cal_radius);
  a.cal_na = float(ap->sdc_cal.sdc_cal_na);
  a.part_thickness = float(ap->part_thickness);
  a.camera_width = int16_t(camera().width);
  a.camera_height = int16_t(camera().height);
  a.pixel_width = camera().pixelWidth;
  a.pixel_height = camera().pixelHeight;
  a.codev_type = int16_t(ap->codev_type);
  a.coherence_mode = int16_t(ap->instr_switches[0]);
  a.surface_filter = int16_t(ap->instr_switches[1]);
  a.refractive_index = float(ap->refractive_index);
  a.setup_type = int16_t(ap->setup_type);
  a.ring_spot_mode = int16_t(ringOfFire);
  a.surface_type = 0;
  // A films scan is the top surface of a film measurement, with the settings it was made with.
  const appFeatures* features = appFeaturesPtr();
  // The resolution keys 4 and 5 for films, and 7 for anti-vibration, are the same tests as in
  // setAttrCellsFromAcq. A change to one method needs the same change in the other, or the cells
  // and the header will disagree.
  if (features && features->filmsFeature && (ap->fda_res == 4 || ap->fda_res == 5))
    filmAttrsFromCells(&a, ap->sys_char_file);
  if (features && features->antiVibrationFeature && ap->fda_res == 7)
    acq_copy_text(a.films_anti_vib_cal_file, ap->anti_vib_cal_file);
  copyEditorFidsToAttr(&a);
  acq_copy_text(a.comment, text_or_empty(ap->comment));
  acq_copy_text(a.obj_name, text_or_empty(ap->obj_name));
  acq_copy_text(a.part_name, text_or_empty(ap->part_name));
  acq_copy_text(a.part_ser_num, text_or_empty(ap->part_ser_num));
  if (ParamCell* zoom = valueCellWithIdent("P_IMAGE_ZOOM"); zoom && zoom->respondsTo(rt::sel<"selectionSTR">))
    acq_copy_text(a.zoom_descr, text_or_empty(zoom->perform(rt::sel<"selectionSTR">).str()));
  a.intens_field_flat = int16_t(ap->intens_field_flat);
  if (ap->intens_field_flat) {
    acq_copy_text(a.intens_dark_ref_file, ap->intens_field_flat_files[0]);
    acq_copy_text(a.intens_sys_err_file, ap->intens_field_flat_files[1]);
  }
  // The position in the array gives each reading its meaning, so the order of r[0] to r[6] must
  // match the writer of awm_results. Without the meter awm_valid and the readings keep their reset
  // values. Each reading is limited to the float range by narrowed().
  if (ac->awm_enable) {
    const double* r = ac->awm_results.values;
    a.awm_valid = 1;
    a.awm_vacuum_wavelength = narrowed(r[0]);
    a.awm_air_wavelength = narrowed(r[1]);
    a.awm_input_power = narrowed(r[2]);
    a.awm_air_temperature = narrowed(r[3]);
    a.awm_air_pressure = narrowed(r[4]);
    a.awm_air_rel_humidity = narrowed(r[5]);
    a.awm_air_quality = narrowed(r[6]);
  }
  return this;
}
