// The motion controller record, the process-wide table of controller operations and the
// operations every caller of the motion layer uses: binding and state checks, positions and their
// conversions, user zeros, the joystick and position-report stacks, focus and tilt zeros, homing,
// moves and waits. Controllers are reached only through the table; unbound, every slot answers
// ERR_MC_NOT_AVAIL, so a system without motion fails every motion operation cleanly.
//
// Units: linear axes in inches, the roll (R), pitch (P) and rotation (T) axes in degrees. The
// largest float stands for a coordinate without value. The layer takes no locks: one caller at a
// time, on the thread that set the controller up.
#pragma once
#include <cstdint>
#include <cstdio>
#include <limits>

#include "core/records.h"
#include "platform/win/dev_event.h"

struct sysInfo;

constexpr int kMcAxes = 8;
inline bool mc_axis_in_range(int axis) { return axis >= 0 && axis < kMcAxes; }
constexpr uint16_t MC_AXIS_NOT_FOUND = 0xFFFF;
constexpr int kMcAllAxes = 8;     // axis argument: every axis
constexpr int kMcController = 9;  // axis argument of get_status/get_error: the controller itself
constexpr int32_t kMcUnknownCounts = 0x0FFFFFFF;
// The units converter's codes of the stage's lengths and angles.
constexpr int32_t kMcUnitInches = 14, kMcUnitMillimetres = 19, kMcUnitDegrees = 33;
// The pause after every axis is stopped on an abort, that lets the stage come to rest.
constexpr int kMcAbortSettleMs = 250;
constexpr float kMcNoValue = std::numeric_limits<float>::max();
constexpr double kMcMicronsToInches = 3.937007874015748e-05;

// Axis status codes of get_status, controller status 21 and axis error codes of get_error.
enum : int16_t {
  MC_STAT_MOVING = 1, MC_STAT_STOPPED = 2, MC_STAT_STOPPED_ERROR = 3, MC_STAT_UNAVAILABLE = 4,
  MC_STAT_INVALID_MOVE = 5, MC_STAT_JOYSTICK = 6, MC_STAT_KILL = 7,
  MC_CTRL_KILL_SWITCH = 21,
  MC_AXERR_BUSY = 12, MC_AXERR_NO_HOME = 17, MC_AXERR_AT_LIMIT = 18, MC_AXERR_Z_STOP = 19,
  MC_AXERR_KILL = 21, MC_AXERR_JOYSTICK = 22, MC_AXERR_TOO_LARGE = 23,
};

// Controller kinds (mcInfo::kind and the controller_kind operation).
enum : int32_t { MC_KIND_NONE = 0, MC_KIND_NOVA = 1, MC_KIND_PMAC = 2, MC_KIND_TSX = 3 };
// Controller states (mcInfo::state); any other value is a miscellaneous fault.
enum : int32_t { MC_STATE_READY = 0, MC_STATE_NEEDS_RESET = 1, MC_STATE_KILL_SWITCH = 2 };

struct mcAxis {
  char label;             // X, Y, Z, R, P, T, A, a, B, b; a digit or letter placeholder when absent
  int16_t active;
  int32_t steps;          // motor steps per revolution
  float pitch;            // revolutions per unit of travel
  uint16_t mult;          // multiplier of the rate and acceleration registers
  int16_t version;
  int16_t limit_sw;
  int16_t home_type;      // 0 no home; 5 the focus axis zeroed by the position instrument
  float home_limit_pos;
  uint16_t prog_accel, prog_rate;
  float travel_zero, travel_min, travel_max;  // equal ends: no range check
  int16_t mode;           // 1 absolute, 0 relative, -1 unknown
  uint8_t homed, joy_on, moved, pos_report;
  int32_t pos_counts;     // kMcUnknownCounts when unknown
  float pos_rep;
  flt_pnt2_ary* comp_table;      // owned: applied to move targets
  flt_pnt2_ary* inv_comp_table;  // owned: applied to positions read back
  float backlash;         // micrometres
  float user_zero;
  int16_t motor_num;      // TSX: CAN node id + 1
  int16_t pmac_board;
  uint16_t microstep;
  uint8_t user_zero_set;
  uint8_t can_closed_loop;
  uint32_t ccl_status, ccl_status2;
  int64_t ccl_time;
  uint8_t ccl_home_ok;
};

struct mcInfo {
  int64_t comm_handle;    // -1 = closed; also the device-event source
  char config_name[16];
  int16_t config_major, config_minor;
  uint16_t rev_major, rev_minor;
  mcAxis axis[kMcAxes];
  uint16_t x_axis, y_axis, z_axis, r_axis, p_axis, t_axis;
  uint16_t A_axis, a_axis, B_axis, b_axis;
  // The axis whose raw counts read the Z encoder (MC_AXIS_NOT_FOUND: none): the Z axis itself when
  // the configuration names an encoder type.
  uint16_t z_encoder_axis;
  uint16_t poll_ms;
  uint8_t joystick_bits;  // bit i: joystick of axis i in force
  uint8_t* joystick_stack;
  int32_t joystick_top, joystick_size;
  uint8_t pos_report_on;
  uint8_t* pos_report_stack;
  int32_t pos_report_top, pos_report_size;
  void* event_handle;
  uint8_t zt8_disable, sclk_type, z_enc_type, qedmi_x, qedmi_y, eib_disable;
  int32_t kind;
  int32_t state;
  // What the device-event multiplexer reads of this controller while it is registered: a copy
  // taken at registration, since the connection does not change while registered.
  devMotionLink dev_link;
};

// The controller operations, in slot order. Each returns an error number unless noted.
struct mcDriverTable {
  int (*get_axis_config)(mcInfo*, int axis, int16_t* config);
  int (*set_accel)(mcInfo*, int axis, uint16_t accel);
  int (*set_velocity)(mcInfo*, int axis, uint16_t rate);
  int (*set_ss_vel)(mcInfo*, int axis, uint16_t rate);
  int (*set_mode)(mcInfo*, int axis, int mode);
  int (*enable_fkey)(mcInfo*);
  int (*disable_fkey)(mcInfo*);
  int (*enable_joy)(mcInfo*, int axis);
  int (*disable_joy)(mcInfo*, int axis);
  int (*enable_pos_report)(mcInfo*);
  int (*disable_pos_report)(mcInfo*);
  int (*move)(mcInfo*, int axis, float value);
  int (*unused_12)(mcInfo*);
  int (*stop)(mcInfo*, int axis);
  int (*get_status)(mcInfo*, int axis, int16_t* status);
  int (*get_error)(mcInfo*, int axis, int16_t* error);
  int (*get_ipos)(mcInfo*, int axis, int32_t* counts);
  int (*get_revision)(mcInfo*, uint16_t* major, uint16_t* minor);
  int (*fkey_label)(mcInfo*, const char* label);
  int (*z_home)(mcInfo*, uint32_t serial);
  int (*find_home)(mcInfo*, int axis);
  int (*get_event)(mcInfo*, int32_t* event, int32_t* key);
  int (*poll_events)(mcInfo*);
  int (*get_config)(mcInfo*, char* name16, int16_t* major, int16_t* minor);
  int (*home_state)(mcInfo*, int axis, int16_t* state);
  int (*axis_pos_report)(mcInfo*, int axis, int on);
  int (*controller_kind)(mcInfo*);  // result: the kind
  int (*vect_motion)(mcInfo*, int on);
  int (*get_vect_motion)(mcInfo*, int* on);
  int (*queue_joystick)(mcInfo*, int axis, int request);
  int (*delay_motion)(mcInfo*, int on);
  int (*get_delay_motion)(mcInfo*, int* on);
  int (*home_multiple_axes)(mcInfo*, const uint16_t* axes, int count, uint32_t flag);
  int (*cancel_delayed_motion)(mcInfo*);
  int (*clamp_stage)(mcInfo*, int axis);
  int (*unclamp_stage)(mcInfo*, int axis);
  int (*enable_auto_clamp)(mcInfo*);
  int (*disable_auto_clamp)(mcInfo*);
  int (*enable_auto_focus)(mcInfo*);
  int (*disable_auto_focus)(mcInfo*);
  int (*auto_focus_zero_set)(mcInfo*);
  int (*auto_focus_zero_clear)(mcInfo*);
  int (*is_auto_focus_enabled)(mcInfo*, int* on);
  int (*is_auto_focus_zero_set)(mcInfo*, int* on);
  int (*is_stage_clamped)(mcInfo*, int axis, uint8_t* clamped);
  int (*max_axes)(mcInfo*);  // result: the number of axes
  int (*get_supports_external_closed_loop)(mcInfo*, int axis, uint8_t* flag);
  int (*get_external_closed_loop_enabled)(mcInfo*, int axis, uint8_t* flag);
  int (*set_external_closed_loop_enabled)(mcInfo*, int axis, uint8_t on);
  int (*get_external_closed_loop_amp_fault)(mcInfo*, int axis, uint8_t* fault);
  int (*set_align_view_indicator)(mcInfo*, int on);
};
constexpr int kMcDriverSlots = 51;
static_assert(sizeof(mcDriverTable) == kMcDriverSlots * sizeof(void*));

struct mcCommTable {
  int (*close_comm)(sysInfo*, mcInfo*);
  int (*open_comm)(sysInfo*, const char* name, uint8_t startup, uint8_t clear_errors);
  int (*flush_comm)(int64_t handle);
};

extern mcDriverTable mc_driver_table;
extern mcCommTable mc_comm_table;

// Queue requests of queue_joystick.
enum : int { MC_QUEUE_ENABLE = 0, MC_QUEUE_DISABLE = 1, MC_QUEUE_EXECUTE = 2, MC_QUEUE_CLEAR = 3 };

// Binding (Part of the record and table).
int mc_bind_driver(sysInfo* si, mcInfo* mc, const char* device_name);
void mc_reset_driver_table(sysInfo* si, mcInfo* mc);
int mc_check_state(mcInfo* mc);
bool mc_has_feature(int feature, mcInfo* mc, uint32_t serial);
uint16_t mc_axis_index(const mcInfo* mc, char letter);
// The motion record of system index 0 (null while none is set up).
mcInfo* mc_system_record(const sysInfo* si);

// Compensation tables and serial-number groups.
int mc_lut_lookup(const flt_pnt2_ary* table, double x, double* y);
bool mc_sn_group_50(uint32_t serial);
bool mc_sn_group_59(uint32_t serial);
bool mc_sn_group_73(uint32_t serial);
bool mc_sn_group_71(uint32_t serial);
bool mc_sn_group_any(uint32_t serial);
bool mc_sn_group_65(uint32_t serial);
bool mc_sn_group_68(uint32_t serial);
int mc_free_axis_luts(mcInfo* mc, int axis);
int mc_load_axis_lut_file(mcInfo* mc, int axis, const char* file);

// Positions and conversions.
int32_t mc_units_to_counts(const mcInfo* mc, int axis, float units);
float mc_counts_to_units(const mcInfo* mc, int axis, int32_t counts);
int mc_get_pos(mcInfo* mc, int axis, float* pos);
int mc_get_x_pos(mcInfo* mc, float* pos);
int mc_get_y_pos(mcInfo* mc, float* pos);
int mc_get_z_pos(mcInfo* mc, float* pos);
int mc_get_pitch_pos(mcInfo* mc, float* pos);
int mc_get_roll_pos(mcInfo* mc, float* pos);
bool mc_coord_in_range(const mcInfo* mc, int axis, float coord);
// The move value a driver sends for value x of the axis, through its compensation table when it
// has one: an absolute target maps through the table, a distance becomes the difference of the
// mapped present and target positions (the table is in the controller's coordinates, so both
// carry the axis's machine and user zeros). ERR_MC_RANGE when the position or the table fails.
int mc_comp_move_value(mcInfo* mc, int axis, double* x);
// The user zero a search for home keeps across the search: an axis of home type 5 that is homed
// and has its zero set keeps the zero z0 and s = its present position + z0; after the search it
// is set to z0 - s, so that the part keeps its coordinates. Both stay kMcNoValue otherwise.
struct mcKeptZero {
  float z0 = kMcNoValue, s = kMcNoValue;
};
int mc_keep_home_zero(mcInfo* mc, int axis, mcKeptZero* kept);
int mc_restore_home_zero(mcInfo* mc, int axis, const mcKeptZero& kept);
// When position reports were last switched on (inst_clock_sec), shared by the drivers: reports
// read within 3 s of it are ignored.
extern double mc_pos_report_enable_time;
constexpr double kMcReportQuietSec = 3;
const char* mc_status_text(int status, int error);
int mc_show_status(mcInfo* mc, FILE* out);
void mc_dump_axes(const mcInfo* mc);

// User zeros.
int mc_set_axis_zero_to(mcInfo* mc, int axis, float zero);
int mc_unset_axis_zero(mcInfo* mc, int axis);
float mc_get_axis_zero(const mcInfo* mc, int axis);
bool mc_axis_zero_is_set(const mcInfo* mc, int axis);
int mc_set_focus_zero_to(mcInfo* mc, float zero);
int mc_unset_focus_zero(mcInfo* mc);
float mc_get_focus_zero(const mcInfo* mc);
float mc_get_pitch_zero(const mcInfo* mc);
float mc_get_roll_zero(const mcInfo* mc);
bool mc_focus_zero_is_set(const mcInfo* mc);
bool mc_pitch_zero_is_set(const mcInfo* mc);
bool mc_roll_zero_is_set(const mcInfo* mc);
int mc_set_tilt_zero_to(mcInfo* mc, float pitch_zero, float roll_zero);
int mc_unset_tilt_zero(mcInfo* mc);

// Joystick and position-report stacks.
int mc_push_joystick(mcInfo* mc, uint8_t mask);
int mc_pop_joystick(mcInfo* mc);
int mc_push_pos_report(mcInfo* mc, bool on);
int mc_pop_pos_report(mcInfo* mc);
void mc_get_joystick_states(const mcInfo* mc, uint8_t flags[kMcAxes]);
int mc_restore_joystick(mcInfo* mc, const uint8_t flags[kMcAxes]);
bool mc_joysticks_off(const mcInfo* mc);

// Focus and tilt zeros, homing.
int mc_set_focus_zero(mcInfo* mc);
int mc_set_tilt_zero(mcInfo* mc);
int mc_find_stage_home(mcInfo* mc);
int mc_find_pr_home(mcInfo* mc);
int mc_find_all_stage_home(mcInfo* mc, uint32_t flag);
int16_t mc_focus_home_state(mcInfo* mc, uint32_t serial);
bool mc_all_axes_homed(mcInfo* mc);
int mc_set_z_external_closed_loop_enabled(mcInfo* mc, bool on);
// The CAN layer's 16-bit object write, which the Z closed loop uses when there is no motion record;
// none until the CAN layer installs it (then ERR_MC_NOT_AVAIL).
extern int (*mc_can_sdo_write2)(int node, int index, int sub, uint16_t value, const char* label);

// Moves and waits. Coordinate arrays hold eight floats; kMcNoValue leaves an axis alone.
int mc_points(mcInfo* mc, float coords[kMcAxes]);
int mc_point(mcInfo* mc, int axis, float coord);
int mc_coordinate(mcInfo* mc, int axis1, int axis2, float coord1, float coord2);
int mc_move_axis_abs(mcInfo* mc, int axis, int units, double position, bool wait);
int mc_move_xy_abs(mcInfo* mc, double x, double y, bool wait);
int mc_move_z_abs(mcInfo* mc, double z, bool wait);
int mc_move_t_abs(mcInfo* mc, double t, bool wait);
int mc_move_rp_abs(mcInfo* mc, double roll, double pitch, bool wait);
int mc_adjust_axis(mcInfo* mc, int axis, double delta, double backlash, bool wait);
int mc_adjust_roll(mcInfo* mc, double delta, double backlash, bool wait);
int mc_adjust_pitch(mcInfo* mc, double delta, double backlash, bool wait);
int mc_adjust_tilt(mcInfo* mc, double roll_delta, double pitch_delta, double roll_backlash,
                   double pitch_backlash, bool wait);
int mc_adjust_focus(mcInfo* mc, double micro_inches);
int mc_set_lin_velocity(mcInfo* mc, int axis, float velocity, float* actual);
int mc_wait_for_stop(mcInfo* mc, int axis);
int mc_wait_xy(mcInfo* mc);
int mc_wait_z(mcInfo* mc);
int mc_wait_t(mcInfo* mc);
int mc_wait_rp(mcInfo* mc);

// Set-up and shut-down.
int mc_setup(sysInfo* si, uint8_t clear_errors);
int mc_init(sysInfo* si, const char* config_path, const char* device_name, uint8_t startup,
            uint8_t clear_errors);
int mc_close(sysInfo* si, mcInfo* mc);
int mc_open_device(sysInfo* si, const char* device_name, uint8_t startup, uint8_t clear_errors);
int mc_open_device_tsx(sysInfo* si, const char* config_path, const char* device_name,
                       uint8_t startup, uint8_t clear_errors);
int mc_apply_config_file(mcInfo* mc, const char* config_path);
int mc_fill_axes_tsx(mcInfo* mc);
// The controller's state before and after its driver has read the events waiting (the abort
// check's once-a-second look, which counts a new kill switch as an abort).
int mc_poll_state(mcInfo* mc, int* before);
// Frees a motion record set up by mc_setup (its stacks and tables with it).
void mc_free_record(sysInfo* si);

// The sleep of the motion layer's waits (the instrument layer's, replaced by a simulation's).
void mc_sleep_ms(int32_t ms);
