// The recorded conditions of a data-file header into the attribute cells, and the fiducials
// between the mask editor and a header.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "app/engine/app2.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "hardware/interf_hw.h"
#include "model/cells/param_cell.h"
#include "runtime/class.h"

namespace {

// A text field of the header, which need not end in a zero inside its array.
template <size_t N>
std::string field(const char (&a)[N]) {
  // strnlen stops at N, so a field filled to its last byte is read whole and not past its end; an
  // empty field gives an empty string.
  return std::string(a, strnlen(a, N));
}

// Text longer than N - 1 characters is cut. Clearing the array first leaves the last byte zero,
// which strncpy alone would not do for a text that fills the field.
template <size_t N>
void setField(char (&a)[N], const char* text) {
  std::memset(a, 0, N);
  std::strncpy(a, text, N - 1);
}

constexpr int kGroups = 4, kPerGroup = 7;

// Points into the header itself, so writing through it changes the record. The values are x, y
// pairs: point i lies at 2 * i and 2 * i + 1, and a group holds 2 * kPerGroup floats.
struct FidGroup {
  int16_t* count;
  float* values;
};

// Any index other than 0 to 2 yields the last group, so callers must keep i below kGroups; a fifth
// group would otherwise overwrite the fourth.
FidGroup group(dfAttr* a, int i) {
  switch (i) {
    case 0: return {&a->n_fiducials_a, a->fiducials_a};
    case 1: return {&a->n_fiducials_b, a->fiducials_b};
    case 2: return {&a->n_fiducials_c, a->fiducials_c};
    default: return {&a->n_fiducials_d, a->fiducials_d};
  }
}

// The editor's lists are counted arrays it made; the receiver frees them.
void freeList(flt_pnt2_ary* list) {
  // Two releases are needed: the points the list holds, then the list structure itself. Null is
  // accepted, as the editor may return no list.
  if (!list) return;
  dm_free_flt_pnt2_ary(list);
  delete list;
}

flt_pnt2_ary* listOf(rt::Value v) { return static_cast<flt_pnt2_ary*>(v.ptr()); }

// The hardware label of the recorded instrument, by the interferometer class's "labelFor::::"
// when that class has it.
rt::Object* instrumentLabel(const dfAttr* a) {
  const rt::Class* hw = InterfHw::staticClass();
  if (!hw->respondsTo(rt::sel<"labelFor::::">)) return nullptr;
  // Only the low byte of inst_id is passed on, and sys_serial2 takes precedence over sys_serial
  // when it is not zero. The caller frees the label it gets.
  return hw->perform(rt::sel<"labelFor::::">, int32_t(a->sys_type), int32_t(a->inst_id & 0xFF),
                     int32_t(a->sys_serial2 ? a->sys_serial2 : a->sys_serial), int32_t(a->sys_board))
      .obj();
}

}  // namespace

// Fills the cells in order from the header, and is not read-only: for measured data without a
// wavelength selection it writes the selection, and possibly the first wavelength, back into the
// record. A null record leaves every cell as it was.
App2* App2::setAttrCellsFromDfAttr(void* record) {
  auto* a = static_cast<dfAttr*>(record);
  if (!a) return this;
  auto num = [&](const char* id, double v) { setCell(id, rt::sel<"number:">, v); };
  auto key = [&](const char* id, int v) { setCell(id, rt::sel<"selectionKey:">, v); };
  auto state = [&](const char* id, int v) { setCell(id, rt::sel<"state:">, v != 0); };

  // 1. Always.
  setCellText("A_COMMENT", field(a->comment).c_str());
  key("A_DATA_SIGN", a->sign);
  // The f-number is 1 / (2 NA): an aperture of 0.25 gives 2. A zero or negative aperture shows 0
  // instead of being divided by.
  num("A_F_NUMBER", a->num_aperture > 0 ? 1.0 / (2.0 * a->num_aperture) : 0.0);
  num("A_EXIT_PUPIL_DIAM", a->exit_pupil_diam);
  num("A_REFRACTIVE_INDEX", a->refractive_index);
  num("A_INTF", a->intf_scale_factor);
  // A zero resolution is not shown; the cell keeps its earlier value.
  if (a->lateral_res != 0) num("A_LATERAL_RES", a->lateral_res);
  key("A_CODEV_TYPE", a->codev_type);
  key("A_COHERENCE_MODE", a->coherence_mode);
  key("A_SURFACE_FILTER", a->surface_filter);
  key("A_RING_SPOT_MODE", a->ring_spot_mode);
  setCellText("A_PART_NAME", field(a->part_name).c_str());
  setCellText("A_PART_SER_NUM", field(a->part_ser_num).c_str());
  num("A_PART_THICKNESS", a->part_thickness);
  key("A_SETUP_TYPE", a->setup_type);
  // The one value in this group that comes from the application's own setting and not from the
  // header.
  key("A_PHASE_RES", userPhaseRes());
  num("A_OBL_FACTOR", a->obliquity_factor);
  num("A_WAVE_IN", a->wavelength_in);

  if (a->source == 0) {
    // 2. The wavelengths of measured data.
    int n = 0;
    // With a selection recorded, n counts the positive wavelengths, not the entries of the
    // selection text. It decides below whether the two-wavelength and fold cells are touched.
    if (a->wavelen_select[0]) {
      for (float w : {a->wavelength_in_1, a->wavelength_in_2, a->wavelength_in_3, a->wavelength_in_4}) n += w > 0;
    } else if (a->wavelength_in_2 == 0) {
      setField(a->wavelen_select, "1");
      n = 1;
    } else {
      setField(a->wavelen_select, "1,2");
      // The first wavelength is copied into its numbered slot before the array below is built, so
      // that the loop shows it as A_WAVE_IN_1.
      a->wavelength_in_1 = a->wavelength_in;
      n = 2;
    }
    const float waves[] = {a->wavelength_in_1, a->wavelength_in_2, a->wavelength_in_3, a->wavelength_in_4};
    for (int k = 1; k <= 4; ++k) {
      // Written as a negated test so that a NaN is skipped as well as zero and negative values.
      if (!(waves[k - 1] > 0)) continue;
      char ident[24];
      std::snprintf(ident, sizeof ident, "A_WAVE_IN_%d", k);
      // The second wavelength has a cell name of its own; the others use their number, as in
      // A_WAVE_IN_3.
      num(k == 2 ? "A_SEC_WAVE_IN" : ident, waves[k - 1]);
    }
    setCellText("A_WAVELEN_SELECT", field(a->wavelen_select).c_str());
    if (n == 2 && a->sys_type == 3) state("A_TWO_WAVELENGTH", 1);
    if (n >= 2) state("A_WAVELENGTH_FOLD", a->wavelength_fold != 0);

    // 3. Modulation threshold and acquisition type.
    double m = 15;
    // A recorded percentage wins. Otherwise the threshold is converted from counts, at least 1: 51
    // of 255 gives 20, while 1 of 255 gives 0.39 and is raised to 1. With neither usable, the 15
    // stands.
    if (a->min_mod_pct > 0)
      m = a->min_mod_pct;
    else if (a->mod_full_scale > 0)
      m = std::max(1.0, double(a->min_mod) * 100.0 / a->mod_full_scale);
    switch (a->acq_type) {
      case 0:
        num("A_MIN_MOD_PCT", m);
        num("A_MIN_MOD_CNT", a->min_mod_count);
        state("A_RAMP_CAL", a->ramp_cal);
        num("A_RAMP_GAIN", a->ramp_gain);
        break;
      case 2:
        num("A_MIN_MOD_PCT", m);
        setCellText("A_SCAN_DESCR", field(a->scan_descr).c_str());
        // The selection keys start one higher than the recorded directions: 0 becomes 1 and 1
        // becomes 2. Larger values leave the cell alone.
        if (a->scan_direction <= 1) key("A_SCAN_DIRECTION", a->scan_direction + 1);
        key("A_FDA_RES", a->fda_res);
        key("A_FDA_PREFILTER_MODE", a->fda_prefilter_mode);
        break;
      case 7:
        num("A_MIN_MOD_PCT", m);
        num("A_MIN_MOD_CNT", a->min_mod_count);
        break;
      case 8: {
        // The largest float marks a value that was not recorded, so each figure is tested on its
        // own and an unset one does not reach its cell.
        const float none = std::numeric_limits<float>::max();
        if (a->efi_sigma_center != none) num("A_EFI_SIGMA_CENTER", a->efi_sigma_center);
        if (a->efi_sigma_alias != none) num("A_EFI_SIGMA_ALIAS", a->efi_sigma_alias);
        if (a->efi_sigma_main_peak != none) num("A_EFI_SIGMA_MAIN_PEAK", a->efi_sigma_main_peak);
        break;
      }
      default: break;
    }

    // 4. The instrument's settings.
    key("A_ACQUIRE_MODE", a->acq_type);
    state("A_AGC", a->sw_llc);
    if (rt::Object* label = instrumentLabel(a)) {
      if (label->is<rt::CharString>()) setCellText("A_INSTRUMENT", static_cast<rt::CharString*>(label)->str());
      // The label is freed whether or not it was a string.
      label->free();
    }
    num("A_INTENS_AVG_CNT", a->intens_avg_cnt);
    setCellText("A_OBJECTIVE", field(a->obj_name).c_str());
    num("A_PHASE_AVG_CNT", a->phase_avg_cnt);
    state("A_REMOVE_TILT_BIAS", a->rem_tilt_bias);
    num("A_TARG_RANGE", a->target_range);
    setCellText("A_IMAGE_ZOOM", field(a->zoom_descr).c_str());
    state("A_REMOVE_FRINGES", a->rem_fringes);
    state("A_REMOVE_FRINGES_MODE", a->rem_fringes_mode);
    key("A_CONNECT_ORDER", a->connect_order);
    num("A_PRE_CONNECT_FILTER", a->pre_connect_filter);
    key("A_DISCON_ACTION", a->discon_action);
    num("A_DISCON_FILTER", a->discon_filter);
    // A linear, inverted scale: 0 percent gives 255, 40 percent gives 153 and 100 percent gives 0.
    const double level = 255.0 + a->light_level_pct * (0.0 - 255.0) / (100.0 - 0.0);
    rt::Object* dyn = dynamicMgr();
    // Mode 1 of the dynamic manager sends both the level and its percentage to the dynamic cells;
    // without such a manager the ordinary pair is used.
    const bool dynamic = dyn && dyn->respondsTo(rt::sel<"getLLCMode">) && dyn->perform(rt::sel<"getLLCMode">).integer() == 1;
    num(dynamic ? "A_DYN_LIGHT_LEVEL" : "A_LIGHT_LEVEL", level);
    num(dynamic ? "A_DYN_LIGHT_LEVEL_PCT" : "A_LIGHT_LEVEL_PCT", a->light_level_pct);
    num("A_MIN_AREA_SIZE", a->min_area);
    num("A_MAX_AREA_SIZE", a->max_area);
    if (a->sub_sys_err) setCellText("A_SYS_ERR_FILE", field(a->sys_err_file_name).c_str());
    state("A_SUB_SYS_ERR", a->sub_sys_err);
  }

  // 5. The part and calibration optics.
  state("A_SPH_DISTORTION_CORRECTION", a->sph_distortion_correction);
  num("A_PART_RADIUS", a->part_radius);
  num("A_PART_NA", a->part_na);
  // A zero aperture has no f-number, so the cell is not written.
  if (a->part_na != 0) num("A_PART_FNUM", 1.0 / a->part_na);
  num("A_CAL_RADIUS", a->cal_radius);
  num("A_CAL_NA", a->cal_na);
  if (a->cal_na != 0) num("A_CAL_FNUM", 1.0 / a->cal_na);

  // 6. The managers that record their own conditions.
  const struct {
    rt::Object* mgr;
    rt::Sel op;
  } managers[] = {{autoNullMgr(), rt::sel<"setAttrCellsFromDfAttr:">},
                  {radCrvMgr(), rt::sel<"setAttrCellsFromDfAttr:">},
                  {absWaveMeterMgr(), rt::sel<"AWM_setAttrCellsFromDfAttr:">},
                  {getRqiEncZoomMgr(), rt::sel<"setAttrCellsFromDfAttr:">}};
  // A manager may be absent or lack the operation; it is then passed over. The selector is kept
  // beside each one because the wave meter's differs.
  for (const auto& m : managers)
    if (m.mgr && m.mgr->respondsTo(m.op)) m.mgr->perform(m.op, rt::Value::record(a, 0));

  // 7. Films, from a full header of film data.
  if (supportsMultiData() && a->attr_format >= 3 && (a->fda_res == 4 || a->fda_res == 5)) {
    key("A_FILMS_MODE", a->films_mode);
    num("A_FILMS_COHERENCE_OBLIQUITY_CORRECTION", a->films_coherence_obliquity_correction);
    num("A_FILMS_INDEX_OF_REFRACTION", a->films_index_of_refraction);
    num("A_FILMS_MIN_THICKNESS", a->films_min_thickness);
    num("A_FILMS_MIN_MOD", a->films_min_mod);
    num("A_FILMS_MAX_THICKNESS", a->films_max_thickness);
    state("A_BOTTOM_TOP_REFLECTIVITY_RATIO_FILTER", a->films_btm_top_refl_ratio_filter);
    num("A_FILMS_MIN_REFL_RATIO", a->films_min_refl_ratio);
    num("A_FILMS_MAX_REFL_RATIO", a->films_max_refl_ratio);
    setCellText("A_FILMS_SYS_CHAR_FILE_NAME", field(a->films_sys_char_file).c_str());
    key("A_MERIT_MODE", a->merit_mode);
    // The attribute carries the parameter's ident: only its path tells it apart.
    if (rt::Object* high2g = lookupCell("APP/A_FILMS_MNU/P_FILMS_HIGH2G_PROCESSING");
        high2g && high2g->respondsTo(rt::sel<"state:">))
      high2g->perform(rt::sel<"state:">, int32_t(a->films_high2g_processing != 0));
    num("A_FILMS_FRINGE_REMOVE", a->films_fringe_remove_pct);
  }
  // 8. The anti-vibration calibration file.
  appFeatures* f = appFeaturesPtr();
  if (f && f->antiVibrationFeature && a->attr_format >= 3 && a->fda_res == 7)
    setCellText("A_FILMS_ANTI_VIBRATION_CAL_FILE_NAME", field(a->films_anti_vib_cal_file).c_str());
  // 9. Data flattened by an intensity field: the parameters, so a new measurement does the same.
  if (a->intens_field_flat != 0) {
    // Set only for flattened data: a header without flattening does not switch the parameter off.
    state("P_INTENS_FIELD_FLAT", a->intens_field_flat);
    setCellText("P_INTENS_DARK_REF_FILE", field(a->intens_dark_ref_file).c_str());
    setCellText("P_INTENS_SYS_ERR_FILE", field(a->intens_sys_err_file).c_str());
  }
  return this;
}

// Empties all the header's groups before looking for the editor, so with no usable editor the
// header ends up with no fiducials instead of stale ones.
App* App2::copyEditorFidsToAttr(void* record) {
  auto* a = static_cast<dfAttr*>(record);
  if (!a) return this;
  for (int g = 0; g < kGroups; ++g) {
    FidGroup fg = group(a, g);
    *fg.count = 0;
    std::fill(fg.values, fg.values + 2 * kPerGroup, 0.0f);
  }
  rt::Object* ed = windows().maskEditor;
  if (!ed || !ed->respondsTo(rt::sel<"getNumFiducialGroups">)) return this;
  const int64_t groups = ed->perform(rt::sel<"getNumFiducialGroups">).integer();
  for (int g = 0; g < groups; ++g) {
    // Each list now belongs to this loop, so groups beyond the header's four are still fetched and
    // freed, though not stored.
    flt_pnt2_ary* list = listOf(ed->perform(rt::sel<"getFiducialCoordsForGroup:">, g));
    if (!list) continue;
    const int n = std::min(list->count, kPerGroup);
    if (n > 0 && g < kGroups) {
      FidGroup fg = group(a, g);
      *fg.count = int16_t(n);
      for (int i = 0; i < n; ++i) {
        fg.values[2 * i] = list->items[i].x;
        // The y axis is reflected between editor and header: with a camera height of 480, y 0 is
        // stored as 479 and y 479 as 0.
        fg.values[2 * i + 1] = float(a->camera_height - 1) - list->items[i].y;
      }
    }
    freeList(list);
  }
  return this;
}

App2* App2::copyAttrFidsToEditor(void* record) {
  auto* a = static_cast<dfAttr*>(record);
  rt::Object* ed = windows().maskEditor;
  if (!a || !ed || !ed->respondsTo(rt::sel<"setFiducialCoordsForGroup::">)) return this;
  const float h = float(dfattrPtr()->camera_height);
  // The groups are sent between a begin and an end call. A failed allocation skips just its group,
  // so the end call is still reached.
  ed->perform(rt::sel<"beginSetFiducialCoordsForGroup">);
  for (int g = 0; g < kGroups; ++g) {
    FidGroup fg = group(a, g);
    // The count comes from a file and is limited to what the arrays hold: 9 becomes 7 and -1
    // becomes 0. A group of zero is still sent, as an empty list.
    const int n = std::clamp(int(*fg.count), 0, kPerGroup);
    flt_pnt2_ary list{};
    list.count = n;
    if (n > 0 && dm_alloc_flt_pnt2_ary(&list) != 0) {
      // Not worth ending the program for: the editor keeps the group it has, and the log says so.
      tb_printf("copyAttrFidsToEditor: no memory for the %d fiducials of group %d\n", n, g);
      continue;
    }
    list.count = n;
    for (int i = 0; i < n; ++i) list.items[i] = {fg.values[2 * i], (h - 1) - fg.values[2 * i + 1]};
    ed->perform(rt::sel<"setFiducialCoordsForGroup::">, g, rt::Value::record(&list, 0));
    // The list structure is on the stack, so only its points are released, not the structure as in
    // freeList. They last no longer than the call above.
    dm_free_flt_pnt2_ary(&list);
  }
  ed->perform(rt::sel<"endSetFiducialCoordsForGroup">);
  return this;
}

// Returns 1 when the editor's primary fiducials match the header's first group, in the same order,
// and 0 when they differ or the editor cannot be asked.
int32_t App2::compareEditorFidsToAttr() {
  rt::Object* ed = windows().maskEditor;
  if (!ed || !ed->respondsTo(rt::sel<"getPrimaryFiducialCoords">)) return 0;
  flt_pnt2_ary* list = listOf(ed->perform(rt::sel<"getPrimaryFiducialCoords">));
  const dfAttr& a = *dfattrPtr();
  // No list counts as zero points and so matches an empty group. The limit is the one used when
  // storing, so an editor with 9 points compares by its first 7.
  const int n = list ? std::min(list->count, kPerGroup) : 0;
  int32_t same = a.n_fiducials_a == n ? 1 : 0;
  for (int i = 0; same && i < n; ++i) {
    const float y = float(a.camera_height - 1) - list->items[i].y;
    // The reflected y is compared, as that is what the header stores; the small tolerance absorbs
    // float rounding.
    if (std::fabs(list->items[i].x - a.fiducials_a[2 * i]) > 1e-4f || std::fabs(y - a.fiducials_a[2 * i + 1]) > 1e-4f)
      same = 0;
  }
  freeList(list);
  return same;
}
