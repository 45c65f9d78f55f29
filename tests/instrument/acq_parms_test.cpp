// The acquisition settings records' layout, the bounded text copies into their fields, and the
// wavelength-selection and bucket-count rules of the preparation.
#include "instrument/acquisition/acq_parms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_selections.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_table.h"

namespace acq_parms_test {

namespace {

// Every field of each record in the order the library readers expect, with its width: each must
// lie after the one before it and have the width asked for.
#define FIELD(rec, f, w) {#f, offsetof(rec, f), sizeof(rec::f), w}
// One row of a layout list. The FIELD macro fills it as a brace initializer, so the members must
// stay in the macro's order: name, offset, actual size, wanted width.
struct Field {
  const char* name;
  // All three are size_t, so swapping two of them would still compile and would silently compare
  // the wrong numbers.
  size_t offset, size, want;
};

// Walks a list given in record order and compares each row with the one before it. Gaps are
// accepted, so padding or a field left out of the list passes; an overlap, a swapped pair or a
// changed width does not. The failures are non-fatal and carry the field's name, so one run
// reports every field that moved.
void check_order(const std::vector<Field>& fields, size_t record_size) {
  for (size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].size, fields[i].want) << fields[i].name;
    // The first row has no predecessor, and i - 1 would wrap around on an unsigned index.
    if (i) {
      // At least, not equal: after a one-byte field at offset 0 the next may start at 1 or later,
      // so a four-byte field aligned to offset 4 passes.
      EXPECT_GE(fields[i].offset, fields[i - 1].offset + fields[i - 1].size) << fields[i].name;
    }
    // For the last row this is the only upper bound, as no later field's offset limits it.
    EXPECT_LE(fields[i].offset + fields[i].size, record_size) << fields[i].name;
  }
}

TEST(AcqRecords, FieldsLieInOrderWithTheirWidths) {
  using A = acqParms;
  // The rows must follow the declaration order of the record, since each is measured against its
  // neighbour. Most widths are written as plain numbers so that a changed type shows up here; the
  // two rows whose width is the sizeof of a block type follow that type, and only their position
  // and type are pinned.
  check_order({FIELD(A, valid, 1), FIELD(A, acq_mode, 4), FIELD(A, camera_width, 2), FIELD(A, camera_height, 2),
               FIELD(A, pixel_width, 4), FIELD(A, pixel_height, 4), FIELD(A, wavelength_in, 20),
               FIELD(A, bandwidth_in, 20), FIELD(A, wavelen_sel, 4), FIELD(A, n_wavelengths, 1),
               FIELD(A, auto_wavelength, 1), FIELD(A, wavelength_fold, 1), FIELD(A, intf_scale_factor, 8),
               FIELD(A, nominal_mag, 8), FIELD(A, lateral_res, 8), FIELD(A, enc_zoom_mag, 8),
               FIELD(A, obliquity_factor, 8), FIELD(A, phase_res, 1), FIELD(A, phase_res_index, 1),
               FIELD(A, dmi_avg, 4), FIELD(A, acq_mask, 8), FIELD(A, ref_mask, 8), FIELD(A, test_mask, 8),
               FIELD(A, fringe_threshold, 4), FIELD(A, fringe_limit, 4), FIELD(A, fringe_spacing, 4),
               FIELD(A, fringe_orientation, 4), FIELD(A, fringe_centers, 4), FIELD(A, trim_cnt, 2),
               FIELD(A, trim_mode, 1), FIELD(A, ramp_index, 4), FIELD(A, min_mod_pct, 4), FIELD(A, scan_type, 4),
               FIELD(A, fda_res, 1), FIELD(A, fda_noise_thresh, 8), FIELD(A, fda_prefilter_mode, 4),
               FIELD(A, disp_region_map, 8), FIELD(A, disp_region_count, 4), FIELD(A, fda_disp_corr, 4),
               FIELD(A, fda_use_all_bins, 4), FIELD(A, fda_sat_pts, 4), FIELD(A, rem_fringes_mode, 4),
               FIELD(A, rem_fringes_count, 4), FIELD(A, hardware_acquire, 4), FIELD(A, discr_mode, 4),
               FIELD(A, ext_scan_len, 4), FIELD(A, ramp_slope, 4), FIELD(A, scan_direction, 4),
               FIELD(A, keypress_shortens_scan, 1), FIELD(A, scan_descr, 20), FIELD(A, scan_len, 4),
               FIELD(A, nominal_scan_len, 4), FIELD(A, connect_alg, 4), FIELD(A, connect_type, 4),
               FIELD(A, connect_order, 1), FIELD(A, connect_option, 4), FIELD(A, pre_connect_filter, 4),
               FIELD(A, discon_action, 4), FIELD(A, discon_filter, 4), FIELD(A, connect_noise_thresh, 4),
               FIELD(A, connect_spider, 4), FIELD(A, min_area, 4), FIELD(A, max_area, 4), FIELD(A, region_list, 8),
               FIELD(A, region_map, 8), FIELD(A, phase_avg_cnt, 4), FIELD(A, phase_avg_min_n, 2),
               FIELD(A, phase_avg_pause, 1), FIELD(A, rem_tilt_bias, 1), FIELD(A, rem_surf_fit, 4),
               FIELD(A, phase_mod_correction, 1), FIELD(A, data_sign, 1), FIELD(A, rem_fringes, 1),
               FIELD(A, fringe_contrast_mats, 16), FIELD(A, auto_focus_mode_on, 1), FIELD(A, auto_focus_mode, 4),
               FIELD(A, auto_center_on, 1), FIELD(A, auto_center, 4), FIELD(A, auto_center_x_error, 8),
               FIELD(A, auto_center_y_error, 8), FIELD(A, focus_x_offset, 4), FIELD(A, focus_y_offset, 4),
               FIELD(A, focus_tilt_delay, 4), FIELD(A, focus, 1), FIELD(A, focus_mode, 4),
               FIELD(A, focus_scan_direction, 4), FIELD(A, focus_scan_rate, 4), FIELD(A, focus_adjust, 8),
               FIELD(A, focus_retry_adjust, 8), FIELD(A, focus_ll_offset_pct, 8), FIELD(A, focus_min_mod_pct, 8),
               FIELD(A, focus_min_contrast, 8), FIELD(A, focus_depth, 8), FIELD(A, focus_offset, 8),
               FIELD(A, focus_data, 4), FIELD(A, focus_n_surfaces, 4), FIELD(A, focus_surface, 4),
               FIELD(A, focus_pos, 8), FIELD(A, focus_error, 8), FIELD(A, scan_focus_height_mat, 8),
               FIELD(A, scan_focus_inten_mat, 8), FIELD(A, scan_focus_cam_res, 8), FIELD(A, auto_tilt, 1),
               FIELD(A, auto_tilt_mode, 4), FIELD(A, auto_tilt_x, 8), FIELD(A, auto_tilt_y, 8),
               FIELD(A, auto_tilt_x_tol, 8), FIELD(A, auto_tilt_y_tol, 8), FIELD(A, auto_tilt_roll_backlash, 8),
               FIELD(A, auto_tilt_pitch_backlash, 8), FIELD(A, auto_tilt_min_contrast, 8),
               FIELD(A, auto_tilt_domain, 8), FIELD(A, auto_tilt_iterations, 4), FIELD(A, auto_tilt_max_adjust, 8),
               FIELD(A, auto_tilt_roll_pos, 8), FIELD(A, auto_tilt_pitch_pos, 8), FIELD(A, sdc, 1),
               FIELD(A, sdc_cal, 88), FIELD(A, sdc_part_radius, 8), FIELD(A, sdc_part_na, 8),
               FIELD(A, auto_null_block, 216), FIELD(A, rad_crv_block, sizeof(acqManagerBlock)),
               FIELD(A, auto_data_fill, 1), FIELD(A, light_level_value, 8), FIELD(A, camera_max_count, 8),
               FIELD(A, multi_wavelength, 4), FIELD(A, sub_sys_err, 4), FIELD(A, sys_err_file_name, 28),
               FIELD(A, snap_sub, 4), FIELD(A, snap_trans_sphere, 4), FIELD(A, snap_sub_zernikes, 8),
               FIELD(A, snap_sub_attr, 8), FIELD(A, intens_field_flat, 4), FIELD(A, intens_field_flat_files, 126),
               FIELD(A, intens_avg_cnt, 4), FIELD(A, rem_surf_key, 4), FIELD(A, codev_type, 4),
               FIELD(A, instr_switches, 8), FIELD(A, comment, 8), FIELD(A, obj_name, 8), FIELD(A, part_lot_num, 8),
               FIELD(A, part_name, 8), FIELD(A, part_ser_num, 8), FIELD(A, oper_id, 8), FIELD(A, measurement_id, 4),
               FIELD(A, setup_type, 4), FIELD(A, phase_processing, 1),
               FIELD(A, multi_surface_block, sizeof(acqMultiSurfaceBlock)), FIELD(A, f_number, 8),
               FIELD(A, numeric_aperture, 8), FIELD(A, exit_pupil_diam, 8), FIELD(A, part_thickness, 8),
               FIELD(A, refractive_index, 8), FIELD(A, focus_adjustment, 8), FIELD(A, pitch_adjustment, 8),
               FIELD(A, roll_adjustment, 8), FIELD(A, focus_action, 4), FIELD(A, focus_bailout, 8),
               FIELD(A, sys_char_file, 81), FIELD(A, film_min_thickness, 8), FIELD(A, film_max_thickness, 8),
               FIELD(A, anti_vib_cal_file, 81)},
              sizeof(A));
  using C = acParms;
  // The acquisition library's own fields (ramp_cal_debug, agc_debug, sample_step, awm_results) lie
  // between these; the bad-pixel mask and the light-level delay keep the library's names. The two
  // gains are 32 bits wide: a wave-monitor system's run to 65535, and no file or peer reads the record.
  check_order({FIELD(C, mask, 8), FIELD(C, bpix_mask, 8), FIELD(C, n_buckets, 4), FIELD(C, ramp_mux, 2),
               FIELD(C, ramp_cal, 1), FIELD(C, ramp_gain, 4), FIELD(C, ramp_gain_dflt, 4), FIELD(C, sfac_limit, 2),
               FIELD(C, target_intens, 8), FIELD(C, target_range, 8), FIELD(C, sw_llc, 1), FIELD(C, light_level, 4),
               FIELD(C, llc_settle_time, 2), FIELD(C, min_mod, 4), FIELD(C, min_mod_count, 4),
               FIELD(C, n_sat_skip, 4), FIELD(C, n_bright_skip, 4), FIELD(C, do_avg, 1), FIELD(C, avg_count, 2),
               FIELD(C, avg_keep_sat, 1), FIELD(C, awm_enable, 1), FIELD(C, index_air, 8)},
              sizeof(C));
}

TEST(AcqRecords, TextsAreCutToTheirFields) {
  // As wide as sys_err_file_name in the list above: 27 characters and the terminator.
  char field[28];
  // Filled with a non-zero byte first, so that a zero found later must have been written by the
  // copy.
  std::memset(field, 'x', sizeof field);
  EXPECT_TRUE(acq_copy_text(field, "short"));
  EXPECT_STREQ(field, "short");
  // The terminator of "short" lies at index 5, so a copy that stopped there would leave the 'x' at
  // index 27.
  EXPECT_EQ(field[27], 0) << "the rest is zeroed";
  const std::string longer(40, 'n');
  EXPECT_FALSE(acq_copy_text(field, longer.c_str()));
  // Building a string from the field reads up to the first zero, so this checks both the cut at 27
  // characters and the terminator in the last byte. The false result above reports the cut, yet
  // the leading part is still stored.
  EXPECT_EQ(std::string(field), std::string(27, 'n'));
  EXPECT_TRUE(acq_copy_text(field, std::string(27, 'k').c_str())) << "27 characters fit";
  // A null text counts as an empty one and succeeds. The field still holds 27 'k's at this point,
  // so the empty string read next shows that the old text was cleared.
  EXPECT_TRUE(acq_copy_text(field, nullptr));
  EXPECT_STREQ(field, "");
}

TEST(AcqSelections, WavelengthSelectEntries) {
  // A row gives the text, the limit flag and all the outputs expected from the parser. Without the
  // limit up to two different numbers from 1 to 4 are accepted; with it "2" passes while "1,2" and
  // "3" are refused.
  struct Case {
    const char* text;
    bool limit, valid;
    // Checked for refused texts too: "2,2" is invalid but leaves both entries, "5" leaves none,
    // and "1,2,3,4,1" stops at the four the array can hold.
    std::vector<int> sel;
    int autoDetect;
  } cases[] = {
      {"", false, true, {}, 0},          {"A", false, true, {}, 1},         {"a", false, true, {}, 1},
      {"1,3", false, true, {1, 3}, 0},   {"1 3", false, true, {1, 3}, 0},   {" 2 , a", false, true, {2}, 1},
      {"2,2", false, false, {2, 2}, 0},  {"1,2,3", false, false, {1, 2, 3}, 0}, {"5", false, false, {}, 0},
      {"0", false, false, {}, 0},        {"x", false, false, {}, 0},        {"4nm", false, true, {4}, 0},
      {"2", true, true, {2}, 0},         {"1,2", true, false, {1, 2}, 0},   {"3", true, false, {}, 0},
      {"1,2,3,4,1", false, false, {1, 2, 3, 4}, 0},
  };
  for (const Case& c : cases) {
    // No row expects a 9, so an output the parser failed to write stands out. The count matters
    // most: the vector below is built from sel to sel + n, and a leftover 9 would read past the
    // four elements, so n has to be set on refusal as well.
    int8_t sel[4] = {9, 9, 9, 9}, n = 9, a = 9;
    // This call fills sel, n and a, so it must come before the two comparisons that read them.
    EXPECT_EQ(parseWavelengthSelect(c.text, c.limit, sel, &n, &a), c.valid) << '"' << c.text << '"';
    EXPECT_EQ(std::vector<int>(sel, sel + n), c.sel) << '"' << c.text << '"';
    EXPECT_EQ(a, c.autoDetect) << '"' << c.text << '"';
  }
  const int8_t list[] = {1, 3, 4};
  // The count decides how much is printed, not the array's length: two of the three entries give
  // "1,3".
  EXPECT_EQ(formatWavelengthSelect(list, 2), "1,3");
  EXPECT_EQ(formatWavelengthSelect(list, 3), "1,3,4");
  EXPECT_EQ(formatWavelengthSelect(list, 0), "");
  // A negative count is treated like zero and yields an empty text.
  EXPECT_EQ(formatWavelengthSelect(list, -1), "");
}

TEST(AcqSelections, BucketCountFollowsResolutionInstrumentAndRamps) {
  // Shared by all the cases, with room for the two ramps a case can ask for; entries are rewritten
  // before use.
  std::vector<rampInfo> table(2);
  // Builds a ramp that fits the calls below: camera rate 30, grab skip 0 and multiplexer 0 are the
  // values they pass. Only the bucket count varies. The entry is reset first so that nothing stays
  // from the case before.
  auto phase_ramp = [](rampInfo& r, int buckets) {
    r = rampInfo{};
    r.hdr.rampType = 1, r.hdr.nBuckets = int16_t(buckets), r.hdr.rampMux = 0;
    r.hdr.cameraRate = 30, r.hdr.grabSkip = 0, r.hdr.instrBdType = 0;
  };
  // The expected counts come in two pairs. Keys 1 and 2 give 13 if a 13-bucket ramp exists and 11
  // otherwise; keys 0 and 3 give 7 if a 7-bucket ramp exists and 5 otherwise. So {13, 0} with key
  // 0 gives 5: the ramp for 13 does not help the coarser key.
  struct Case {
    int ramps[2];  // bucket counts of the table's phase ramps (0: no ramp)
    int system_type, board_type, pzt_power, res_key, want;
  } cases[] = {
      {{13, 7}, 6, 1, -1, 1, 13}, {{13, 7}, 6, 1, -1, 2, 13}, {{13, 7}, 6, 1, -1, 0, 7},
      {{13, 7}, 6, 1, -1, 3, 7},  {{0, 0}, 6, 1, -1, 1, 11},  {{0, 0}, 6, 1, -1, 0, 5},
      // Board 3 with a PZT power in 0..200 takes the smaller count, unless the system is type 27.
      {{13, 7}, 6, 3, 100, 1, 11}, {{13, 7}, 6, 3, 100, 0, 5}, {{13, 7}, 27, 3, 100, 1, 13},
      {{13, 7}, 6, 3, 201, 0, 7},
      // Key 2 is fine as key 1 is, with and without its ramp; 0 and 200 lie inside the range.
      {{0, 0}, 6, 1, -1, 2, 11}, {{7, 0}, 6, 1, -1, 2, 11}, {{13, 0}, 6, 1, -1, 0, 5},
      {{13, 7}, 6, 3, 200, 1, 11}, {{13, 7}, 6, 3, 0, 2, 11}, {{13, 7}, 6, 3, -1, 2, 13},
  };
  for (const Case& c : cases) {
    sysInfo si{};
    si.valid = 1;
    si.system_type = c.system_type, si.board_type = c.board_type, si.pztPower = c.pzt_power;
    // Counts the ramps actually built, so they sit at the front of the table without holes: {7, 0}
    // leaves one entry and a count of 1.
    int n = 0;
    for (int b : c.ramps)
      if (b) phase_ramp(table[size_t(n++)], b);
    // With no ramps the pointer is null and the count zero, which the selection has to accept; the
    // stale entries of an earlier case stay out of reach.
    si.rampTable = n ? table.data() : nullptr;
    si.rampCount = n;
    // Rate, grab skip and multiplexer match the built ramps here, so a smaller count comes from a
    // missing ramp or from the board rule. For example {13, 7} on board 3 with power 100 and key 1
    // gives 11 although the 13-bucket ramp is present.
    EXPECT_EQ(selectNumBuckets(&si, 30, 0, c.res_key, 0), c.want)
        << "type " << c.system_type << " board " << c.board_type << " pzt " << c.pzt_power << " key " << c.res_key;
  }
  // The larger count's ramp must be one for this camera rate, grab skip and multiplexer.
  phase_ramp(table[0], 13);
  // Kept beside the 13-bucket ramp so that a mismatch could be seen falling to 7 instead of 11.
  phase_ramp(table[1], 7);
  sysInfo si{};
  // Board 1 with a power of -1 keeps the board 3 rule out, leaving the ramp match as the only
  // thing that varies.
  si.valid = 1, si.system_type = 6, si.board_type = 1, si.pztPower = -1;
  si.rampTable = table.data();
  si.rampCount = 2;
  // The matching call comes first as the baseline; each call after it departs from the ramps in
  // one of the three values.
  EXPECT_EQ(selectNumBuckets(&si, 30, 0, 1, 0), 13);
  EXPECT_EQ(selectNumBuckets(&si, 60, 0, 1, 0), 11) << "another camera rate";
  EXPECT_EQ(selectNumBuckets(&si, 30, 1, 2, 0), 11) << "another grab skip";
  EXPECT_EQ(selectNumBuckets(&si, 30, 0, 2, 1), 11) << "another multiplexer";
  // The coarser key needs a matching ramp as well: the 7-bucket one is for multiplexer 0, so
  // asking for 1 gives 5.
  EXPECT_EQ(selectNumBuckets(&si, 30, 0, 0, 1), 5);
}

}  // namespace

}  // namespace acq_parms_test
