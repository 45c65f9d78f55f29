// The application's acquisition settings: what to acquire and how, filled from the application's
// cells, its calibrator, its mask editor and the instrument's system record before every
// acquisition. Library code of other subsystems reads it, so its field order and widths are
// fixed; texts and matrices are borrowed from their owners and live only as long as they do.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/records.h"

struct regionList;

// The lateral calibrator's spherical-distortion calibration, copied as it is.
struct acqSdcCal {
  uint8_t valid;
  double sdc_center_x, sdc_center_y, sdc_cal_diameter, sdc_value3, sdc_cal_radius, sdc_cal_na;
  double sdc_values[4];
};

// Room the nulling and radius-of-curvature managers and the multi-surface applications fill with
// their own settings; the record only fixes where it lies.
struct acqManagerBlock {
  alignas(8) uint8_t bytes[128];
};
// The automatic-nulling manager's group: its settings in the units the nulling loop works in
// (calibration factors in millimetres per wave, focus and power factors negated; cut-offs in
// cycles per metre and metres, HUGE_VAL for none; pass limits in waves; steps and correction
// limits in millimetres).
struct acqAutoNull {
  uint8_t auto_null;
  int32_t auto_null_mode;
  int32_t auto_null_min_area;
  int32_t auto_null_trim_count;
  int32_t auto_null_trim_mode;
  uint8_t auto_null_remove_spikes;
  double auto_null_spike_height;
  int32_t auto_null_filter;
  int32_t auto_null_filter_type;
  uint8_t auto_null_filter_trim;
  double auto_null_hi_cutoff_freq;
  double auto_null_cutoff_freq;
  double auto_null_hi_cutoff_wave;
  double auto_null_cutoff_wave;
  int32_t auto_null_filter_cutoff;
  int32_t auto_null_window_type;
  int32_t auto_null_window_shape;
  int32_t auto_null_window_size;
  double auto_null_tilt_x_cal;
  double auto_null_tilt_y_cal;
  double auto_null_focus_cal;
  double auto_null_power_cal;
  uint8_t auto_null_use_catseye_cal;
  double auto_null_catseye_focus_cal;
  double auto_null_catseye_power_cal;
  double auto_null_tilt_pass_limit;
  double auto_null_focus_pass_limit;
  double auto_null_power_pass_limit;
  int32_t auto_null_iterations;
  int32_t auto_null_zern_terms;
  int32_t auto_null_zern_sample;
  float auto_null_cal_x_step;
  float auto_null_cal_y_step;
  float auto_null_cal_z_step;
  float auto_null_lat_correct_limit;
  float auto_null_z_correct_limit;
  float auto_null_cal_fq_pass_limit;
};
static_assert(sizeof(acqAutoNull) == 216);
struct acqMultiSurfaceBlock {
  alignas(8) uint8_t bytes[512];
};

struct acqParms {
  uint8_t valid;  // 1 after a fill that succeeded
  int32_t acq_mode;
  int16_t camera_width, camera_height;
  float pixel_width, pixel_height;
  float wavelength_in[5];  // by wavelength number; slot 0 is what the acquisition ran at
  float bandwidth_in[5];
  int8_t wavelen_sel[4];
  int8_t n_wavelengths;
  int8_t auto_wavelength;
  int8_t wavelength_fold;
  double intf_scale_factor;
  double nominal_mag;
  double lateral_res;
  double enc_zoom_mag;
  double obliquity_factor;
  int8_t phase_res;
  int8_t phase_res_index;
  int32_t dmi_avg;
  mask* acq_mask;
  mask* ref_mask;
  mask* test_mask;
  float fringe_threshold, fringe_limit, fringe_spacing;
  int32_t fringe_orientation;
  int32_t fringe_centers;
  int16_t trim_cnt;
  int8_t trim_mode;
  int32_t ramp_index;
  float min_mod_pct;
  int32_t scan_type;
  int8_t fda_res;
  double fda_noise_thresh;
  int32_t fda_prefilter_mode;
  void* disp_region_map;
  int32_t disp_region_count;
  int32_t fda_disp_corr, fda_use_all_bins;
  int32_t fda_sat_pts;
  int32_t rem_fringes_mode, rem_fringes_count;
  int32_t hardware_acquire;
  int32_t discr_mode;
  float ext_scan_len;
  float ramp_slope;
  int32_t scan_direction;
  int8_t keypress_shortens_scan;
  char scan_descr[20];
  float scan_len;
  int32_t nominal_scan_len;
  int32_t connect_alg, connect_type;
  int8_t connect_order;
  int32_t connect_option;
  float pre_connect_filter;
  int32_t discon_action;
  float discon_filter;
  float connect_noise_thresh;
  int32_t connect_spider;
  int32_t min_area, max_area;
  regionList* region_list;
  void* region_map;
  int32_t phase_avg_cnt;
  int16_t phase_avg_min_n;
  int8_t phase_avg_pause;
  int8_t rem_tilt_bias;
  int32_t rem_surf_fit;
  int8_t phase_mod_correction;
  int8_t data_sign;
  int8_t rem_fringes;
  void* fringe_contrast_mats[2];
  int8_t auto_focus_mode_on;
  int32_t auto_focus_mode;
  int8_t auto_center_on;
  int32_t auto_center;
  double auto_center_x_error, auto_center_y_error;
  float focus_x_offset, focus_y_offset;
  int32_t focus_tilt_delay;
  uint8_t focus;
  int32_t focus_mode;
  int32_t focus_scan_direction, focus_scan_rate;
  double focus_adjust, focus_retry_adjust;
  double focus_ll_offset_pct;
  double focus_min_mod_pct;
  double focus_min_contrast, focus_depth;
  double focus_offset;
  int32_t focus_data;
  int32_t focus_n_surfaces;
  int32_t focus_surface;
  double focus_pos;    // the largest double: not recorded
  double focus_error;  // the largest double: none
  void* scan_focus_height_mat;
  void* scan_focus_inten_mat;
  double scan_focus_cam_res;
  uint8_t auto_tilt;
  int32_t auto_tilt_mode;
  double auto_tilt_x, auto_tilt_y, auto_tilt_x_tol, auto_tilt_y_tol;
  double auto_tilt_roll_backlash, auto_tilt_pitch_backlash;
  double auto_tilt_min_contrast, auto_tilt_domain;
  int32_t auto_tilt_iterations;
  double auto_tilt_max_adjust;
  double auto_tilt_roll_pos, auto_tilt_pitch_pos;  // the largest double: not read
  uint8_t sdc;
  acqSdcCal sdc_cal;
  double sdc_part_radius;
  double sdc_part_na;
  acqAutoNull auto_null_block;
  acqManagerBlock rad_crv_block;
  int8_t auto_data_fill;
  double light_level_value;  // 0-255
  double camera_max_count;
  int32_t multi_wavelength;
  int32_t sub_sys_err;
  char sys_err_file_name[28];
  int32_t snap_sub;
  int32_t snap_trans_sphere;
  void* snap_sub_zernikes;
  void* snap_sub_attr;
  int32_t intens_field_flat;
  char intens_field_flat_files[3][42];  // dark reference, system error, directory
  int32_t intens_avg_cnt;
  int32_t rem_surf_key;
  int32_t codev_type;
  int32_t instr_switches[2];
  const char* comment;
  const char* obj_name;
  const char* part_lot_num;
  const char* part_name;
  const char* part_ser_num;
  const char* oper_id;
  int32_t measurement_id;
  int32_t setup_type;
  uint8_t phase_processing;
  acqMultiSurfaceBlock multi_surface_block;
  double f_number;
  double numeric_aperture;
  double exit_pupil_diam;
  double part_thickness;  // metres
  double refractive_index;
  double focus_adjustment, pitch_adjustment, roll_adjustment;
  int32_t focus_action;
  double focus_bailout;
  char sys_char_file[81];
  double film_min_thickness, film_max_thickness;
  char anti_vib_cal_file[81];
  // Where the second ABS geometry application's phase connection found the slider in the raw
  // intensity, for its slider finder: found (0 or 1), correlation score, centre (camera pixels)
  // and rotation (degrees).
  uint8_t slider_found;
  double slider_corr, slider_loc_x, slider_loc_y, slider_rot_ang;
};

// Copies text into a fixed field of n bytes: at most n - 1 characters, always terminated, the
// rest zeroed. Answers false when the text had to be cut.
bool acq_copy_text(char* field, size_t n, const char* text);
template <size_t N>
bool acq_copy_text(char (&field)[N], const char* text) {
  return acq_copy_text(field, N, text);
}
