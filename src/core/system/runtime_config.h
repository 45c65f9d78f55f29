// The run-time settings of the initialisation file "Tessaray.ini", read once at start-up into one
// process-wide record that the vision-software clients, the script runner, the mask editor, the
// analyses, the acquisition and the live display consult.
#pragma once
#include <cstdint>

struct tbRuntimeConfig {
  uint8_t use_vcam;
  int32_t vcam_width;
  int32_t vcam_height;
  // The Sherlock server: its TCP port on this computer, the program that starts it (an absolute
  // path, started directly; empty: none is started) and the longest wait for a reply (ms).
  int32_t sherlock_port;
  char sherlock_server[256];
  int32_t sherlock_command_timeout;
  // Of the fields from here to min_mod_wide_range, and of vp_debug and vp_time below, only
  // scan_phase_avg_intensity and the three iff_ flags change what this program does; the others
  // are read so that a file that sets them reads as before, and nothing here consults them.
  uint8_t cache_scripts;
  uint8_t cache_masks;
  uint8_t multi_thread;
  uint8_t dc_time;
  uint8_t dc_debug;
  uint8_t node_time;
  uint8_t scan_phase_avg_intensity;
  uint8_t load_settings_clears_masks;
  int32_t cross_hair_line_thickness;
  int32_t cross_hair_line_color;
  int32_t cross_hair_tick_thickness;
  int32_t cross_hair_tick_color;
  int32_t cross_hair_text_color;
  int32_t x_axis_position;
  int32_t y_axis_position;
  uint8_t iff_debug;
  uint8_t iff_time;
  uint8_t iff_filter;
  uint8_t early_bailout_debug;
  uint8_t early_bailout_discr_debug;
  uint8_t focus_bailout_debug;
  uint8_t min_mod_wide_range;
  char vp_hostname[21];
  char vp_port[21];
  int32_t vp_cam_width;
  int32_t vp_cam_height;
  char vp_camera_name[21];
  uint8_t vp_debug;
  uint8_t vp_time;
  uint8_t vp_auto_start;
  char vp_application_name[81];
  int32_t vp_connect_wait;     // milliseconds
  int32_t vp_command_timeout;  // milliseconds
  int32_t vp_show_window;      // 0 normal, 3 maximised, 6 minimised
  // The program that shows the on-screen keyboard of touch screens: an absolute path, or empty
  // for none (a relative path is never looked up).
  char screen_keyboard_program[256];
};

extern tbRuntimeConfig runtimeConfig;

// Fills the record: every field gets its default first (also when there is no file to read, as
// for an initialisation file just created), then "Reading runtime configuration file: %s\n" is
// printed and each key found in the file replaces its default. Flags are 1 when the value is
// "YES" (Filter of IntensityFieldFlattening: "ON"), compared without regard to case and blanks;
// the camera size of the Sherlock section is read only when UseVCam is set; a number that does not
// begin with a decimal number and a text longer than its field keep the default. A null record
// does nothing. Always 0.
int tb_read_runtime_config(const char* path, tbRuntimeConfig* config);
