// The motion configuration file: the stage description for controllers that do not carry their
// own (every device but the TSX controller). The reader fills an mcConfig that mc_config_defaults
// has prepared; the set-up copies the values it uses into the motion record.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kMcConfigAxes = 8;
constexpr int kMcEncEntries = 17;  // sixteen usable, the last always a terminator

struct mcAxisConfig {
  uint8_t flags;      // bit 0 GOT_AXIS, 1 GOT_ENCODER, 2 GOT_LIMITS, 3-5 LIMIT_DELAY, 6 LIMIT_POL, 7 HOME_DIR
  uint8_t dir_flags;  // bit 0 DRIVE_VCC, 1 DRIVE_REV, 2 PROG_REV, 3 MAN_REV, 4 ENC_REV
  uint8_t home_type, drive_on, drive_low, drive_off, stick_dead, stick_cross, stick_k;
  uint16_t man_ss_rate, man_accel, avoid_lo, avoid_hi, prog_ss_rate, prog_rate, prog_accel, fine_rate,
      stop_accel, mult;
  uint32_t home_loc, backlash;
  uint8_t pd_time;
  char name;          // 0 = none
  int16_t version;
  uint8_t joystick;   // 255 none
  uint32_t limit_loc;
};

struct mcServoConfig {
  float avg_curr, peak_curr;
  uint16_t microstep, man_rate;
  uint8_t motor_flags;  // bit 0 MOTOR_MODE, 1 MOTOR_TYPE
  int16_t axis_group;
  int32_t home_zero;
  uint16_t motor_num, pmac_board;
  uint8_t stage_flags;  // bit 0 ROTARY_STAGE, 1 ANGLE_STAGE
  uint32_t follow_warn, follow_error;
  uint8_t enc_decode, enc_axis_num, got_driver;
  uint16_t home_rate, home_accel;
  uint8_t pd_percent;
  uint16_t output_ctrl;  // bit 0, 1, 2-4, 5-7, 8, 9-11 as the keywords say
  int16_t deadband_gain;
  uint16_t deadband_size;  // sixteenths
  uint32_t command_output_address;
  int16_t first_phase_offset, second_phase_offset;
  uint8_t num_commutation_cycles;
  uint32_t enc_cts_per_commutation_cycle;
  uint16_t commutation_phase_angle;
  uint32_t power_on_phase_pos_addr, commutation_pos_addr;
  uint8_t park_air_stage;
  float park_delay;
  uint32_t home_accel_full, home_rate_full, man_accel_full, man_rate_full, prog_accel_full, prog_rate_full,
      stop_accel_full;
};

struct mcPidSet {
  int32_t prop, der, vel_ff, integ;
  uint8_t int_mode;
  int32_t accel_ff;
  float n1, n2, d1, d2;
};

struct mcEncEntry {
  uint32_t entry;
  int32_t method;
  uint32_t words;
  uint32_t word1;
  int32_t word2;
  uint32_t word3;
};

struct mcConfig {
  mcAxisConfig axis[kMcConfigAxes];
  uint16_t steps_per_rev[kMcConfigAxes];
  float gear_ratio[kMcConfigAxes];
  float enc_steps[kMcConfigAxes];
  float travel[kMcConfigAxes][3];  // zero, minimum, maximum
  uint8_t can_closed_loop[kMcConfigAxes];
  float home_limit_pos[kMcConfigAxes];
  uint8_t gear_unit[kMcConfigAxes];  // 0 revolutions per inch, 1 per millimetre, 2 ratio
  uint8_t enc_unit[kMcConfigAxes];   // 0 microns, 1 microinches, 2 ratio
  int8_t hjoystick[3], vjoystick[3], ljoystick[2];
  char config_name[16];
  uint16_t config_major, config_minor;
  uint16_t divisors[4];
  uint16_t z_range;
  mcServoConfig servo[kMcConfigAxes];
  uint16_t max_phase_freq;
  uint8_t clock;  // low four bits phase, high four servo clock frequency
  uint16_t hw_clock_ctrl_1_4, hw_clock_ctrl_5_8;
  uint32_t dac_strobe_word_1_4, dac_strobe_word_5_8;
  mcPidSet pid[kMcConfigAxes][2];  // FAST, SLOW
  uint8_t pid_from_file[kMcConfigAxes];
  int8_t rjoystick[3];
  uint8_t zt8_disable, sclk_type, z_enc_type, qedmi_x, qedmi_y, eib_disable;
  int16_t zstop_dir;
  char* axis_comp[kMcConfigAxes];  // owned (dm_alloc); null = none
  mcEncEntry enc[kMcEncEntries];
  uint16_t in_pos_count;
  uint8_t option_flags;  // bit 0 TQS_ENABLED, 1 TQS_AUTOSTART
  int32_t af_scalar;
  uint16_t af_allowable_error;
  uint8_t park_stage_enabled, af_enabled;
  uint16_t af_averages, af_maxdelta;
  uint8_t sectioned[kMcConfigAxes];  // the axis had a section in the file
};

// Writes every default into a zeroed record.
void mc_config_defaults(mcConfig* cfg);
// Reads the file into a record holding the defaults; 0 or the error of the first fault, which is
// also printed with its line number.
[[nodiscard]] int mc_read_config_file(const char* path, mcConfig* cfg);
// The same on text in memory (lines separated by "\n"), for tests and the fuzz target; name is
// used in messages only.
[[nodiscard]] int mc_read_config_text(const char* text, size_t length, mcConfig* cfg);
// Releases what the record owns (the compensation names).
void mc_config_free(mcConfig* cfg);
// Parses one encoder-table line's text into entry number n (1..16).
[[nodiscard]] int mc_parse_enc_entry(mcEncEntry* entry, const char* text);
// Whether the letter names an axis, upper-casing it in place unless it is a, b or r.
bool mc_valid_axis_letter(char* letter);
