// Application built-ins: the functions that drive the application through the script interface.
// Each is a row of one table: where it may run, the operation it calls and how its arguments are
// formed from the script's, in a small notation read by one binding routine:
//
//   app     the current application          n     the count of script arguments
//   appN    the application, or handle aN when there is none
//   iN rN sN fN   argument N as Integer, Real, text, single precision
//   iN|v rN|v sN|- argument N, or the default v (or none) when the call has fewer arguments
//   rN|@M|v  argument N, else argument M, else v
//   LN AN   argument N times the length or angle factor (maxreal passes unscaled)
//   xN      argument N as an axis code; hN a window handle; HN an application handle, the
//           current application when it is 0; wN handle aN, or the application when it is 0; SN argument N, which must be a String; cN the code of
//           the first character of argument N; VN argument N as a pattern value and its kind
//   #k %k   the Integer or Real constant k;  -  none;  Lf Af  the length and angle factors
//   res resi resf  the result (Real, Integer, single precision);  text  a text result of 4095
//   BN      a text result of aN characters (4095 when aN < 1), passed as its size and buffer
//   oK:J    K outputs of which the J-th is the result, the others none
//   kind    the quantity kind of an axis position (an output that scales the result)
//   msg     the message buffer at this place (otherwise it is passed last)
// Alternatives for different argument counts are separated by "/" and start with "count:".
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/fs/open_beneath.h"
#include "core/system/vm_report.h"
#include "script/interp.h"

namespace bi {
namespace {

// Room for a failure text with its ending zero; Call and the readsdo$ branch both announce this
// size to the operation.
constexpr int kMessageSize = 512;
// The forms in the table stay below this: getdataorgx, among the longest, makes 10 entries from
// the application, two arguments, six outputs and the message.
constexpr int kMaxCallArgs = 16;
// Counted without the ending zero, so a full text buffer is announced as 4096 bytes.
constexpr int kTextResult = 4095;

// Refused compares these with g_current_app: kInApp needs a current application, kOnDesktop needs
// that there is none, and kAnywhere passes untested.
enum Guard : char { kAnywhere = ' ', kInApp = 'A', kOnDesktop = 'D' };

// How the result of a row is finished.
enum Finish : char {
  kPlain = 0,
  kLengthOut = 'L',   // result times length_out_factor
  kAngleOut = 'A',    // result times angle_out_factor
  kByKind = 'K',      // scaled by the quantity kind the operation answers
  // What the call returns is ignored for these rows, so a nonzero answer from message does not
  // become a script error.
  kNoStatus = 'N',    // the operation answers no status
  kValue = 'V',       // the operation's answer is the result
  kScriptRun = 'S',   // a status above 1 cannot be caught
};

// One row turns a script keyword into one host call. Several keywords may share an operation and
// differ just in the constants of their forms, as adddata (#1) and subtractdata (#2) do.
struct Binding {
  // Compared exactly, letter case and a trailing '$' included, and the first row that matches
  // wins.
  const char* keyword;
  char guard;
  // Handed to HostAppCall as a text, so the compiler cannot check its spelling.
  const char* operation;
  // FormCall copies this into 160 bytes, so a form must stay shorter than that. Words are parted
  // by spaces, and their order is the order of the operation's parameters.
  const char* form;
  char finish;
  // The operation asks the local user or drives the instrument's motion: a script that calls it
  // for a remote client runs on the GUI thread, not on the server's.
  bool gui = false;
};
constexpr bool kGuiThread = true;

// Rows are found by keyword in ApplyAppFunc but by position in bi_app_keyword and
// bi_gui_thread_keyword, so an inserted row shifts the indexes after it. As an example of a row,
// setlight with two arguments uses "2:app r1 i2 %3" and passes the application, argument 1 as
// Real, argument 2 as Integer, the Real 3 and the message buffer.
const Binding kBindings[] = {
    // Program, memory and environment.
    {"exitts", kAnywhere, "tqs_exit_program", "i1", kPlain},  // fails in a restricted session
    {"getramsize", kAnywhere, "tqs_get_ram_size", "res", kPlain},
    {"getdiskfree", kAnywhere, "tqs_get_disk_free", "s1 res", kPlain},
    {"get_obj_alloc_info$", kAnywhere, "tqs_get_obj_alloc_info", "i1 text", kNoStatus},
    {"getsyserrfn$", kInApp, "tqs_get_sys_err_file_name", "app text", kPlain},
    {"getdir$", kInApp, "tqs_get_file_type_dir", "app s1 text", kPlain},
    {"setdir", kInApp, "tqs_set_file_type_dir", "app s1 s2", kPlain},
    {"getdiag$", kInApp, "tqs_get_diag", "app i1 #4095 text", kPlain},
    {"rundiag", kAnywhere, "tqs_run_diag", "app i1 i2", kPlain},
    // User dialogs.
    {"dialog", kAnywhere, "tqs_dialog", "s1 i2 resi", kPlain, kGuiThread},
    {"message", kAnywhere, "tqs_show_message", "s1 i2 f3", kNoStatus},
    {"promptentry", kAnywhere, "tqs_prompt_entry", "i1", kPlain, kGuiThread},
    {"promptstr$", kAnywhere, "tqs_prompt_text", "s1 s2 B3", kPlain, kGuiThread},
    {"llcdialog", kInApp, "tqs_light_level_dialog", "app", kPlain, kGuiThread},
    // Applications and windows.
    {"loadapp", kOnDesktop, "tqs_load_app", "s1", kPlain},
    {"getappid", kOnDesktop, "tqs_get_app_id", "s1 resi", kPlain},
    {"openapp", kOnDesktop, "tqs_open_app", "i1", kPlain},
    {"closeapp", kOnDesktop, "tqs_close_app", "i1", kPlain},
    {"resaveapp", kOnDesktop, "tqs_resave_app", "i1", kPlain},
    {"tofrontapp", kOnDesktop, "tqs_raise_app", "i1 #1", kPlain},
    {"tobackapp", kOnDesktop, "tqs_raise_app", "i1 #-1", kPlain},
    {"openwin", kInApp, "tqs_open_window", "i1", kPlain},
    {"closewin", kInApp, "tqs_close_window", "i1", kPlain},
    {"tofrontwin", kInApp, "tqs_window_to_front", "i1", kPlain},
    {"tobackwin", kInApp, "tqs_window_to_back", "i1", kPlain},
    {"getwinid", kInApp, "tqs_get_window_id", "app s1 resi", kPlain},
    {"getannotid", kInApp, "tqs_get_annotation_id", "i1 s2 resi", kPlain},
    {"printwin", kInApp, "tqs_print_window", "i1 i2 i3 i4 i5 i6 i7 s8 msg i9|0", kPlain},
    {"loadbitmap", kInApp, "tqs_load_bitmap", "app i1 s2", kPlain},
    {"savetobmp", kInApp, "tqs_save_to_bmp", "app w1 s2 i3 r4|5 r5|@4|5", kPlain},
    // Items, settings and reports.
    {"getid", kInApp, "tqs_get_item_id", "1:app - S1 resi/2:app h1 s2 resi", kPlain},
    {"clickon", kInApp, "tqs_click_item", "app i1", kPlain},
    {"getnum", kInApp, "tqs_get_item_number", "i1 s2 res", kPlain},
    {"getval", kInApp, "tqs_get_item_number", "i1 s2 res", kPlain},
    {"getstr$", kAnywhere, "tqs_get_item_text", "i1 #4095 text", kPlain},
    {"getval$", kAnywhere, "tqs_get_item_text", "i1 #4095 text", kPlain},
    {"setnum", kAnywhere, "tqs_set_item_number", "i1 r2 s3", kPlain},
    {"setstr", kAnywhere, "tqs_set_item_text", "i1 s2", kPlain},
    {"loadsettings", kInApp, "tqs_load_settings", "app s1", kPlain},
    {"savesettings", kInApp, "tqs_save_settings", "app s1", kPlain},
    {"loadpartconfig", kInApp, "tqs_load_part_config", "app s1", kPlain},
    {"saveresults", kInApp, "tqs_save_results", "app s1", kPlain},
    {"logreports", kInApp, "tqs_log_reports", "app", kPlain},
    // Scripts, plug-ins and remote control.
    {"runscript", kAnywhere, "tqs_run_script", "app1 s2", kScriptRun},
    {"loadplugin", kAnywhere, "tqs_load_plugin", "s1 resi", kPlain},
    {"runplugin", kAnywhere, "tqs_run_plugin", "i1 s2 app3", kPlain},
    {"unloadplugin", kAnywhere, "tqs_unload_plugin", "i1", kPlain},
    {"remotectrl", kInApp, "tqs_remote_ctrl", "app", kPlain},
    {"trcstatus", kAnywhere, "tqs_trc_status", "i1", kPlain},
    {"istrcactive", kAnywhere, "tqs_is_remote_control_active", "", kValue},
    {"israsactive", kAnywhere, "tqs_is_remote_access_active", "resi", kPlain},
    // Measurement.
    {"acquire", kInApp, "tqs_acquire", "app i1|0", kPlain},
    {"analyze", kInApp, "tqs_analyze", "app i1|0", kPlain},
    {"measure", kInApp, "tqs_measure", "app", kPlain},
    {"generate", kInApp, "tqs_generate", "app", kPlain},
    {"reset", kInApp, "tqs_reset", "app", kPlain, kGuiThread},
    {"resetdata", kInApp, "tqs_reset_data", "app", kPlain},
    {"autosavedata", kInApp, "tqs_autosave_data", "app", kPlain},
    {"getzernikes", kInApp, "tqs_get_zernikes", "app", kPlain},
    {"clearprocstats", kInApp, "tqs_clear_process_stats", "app", kPlain},
    {"storeprocstats", kInApp, "tqs_store_process_stats", "app", kPlain},
    {"startsweep", kInApp, "tqs_start_sweep", "app", kPlain},
    {"zerogage", kInApp, "tqs_zero_gage", "app", kPlain},
    {"convinten", kInApp, "tqs_manipulate_data", "app #11 -", kPlain},
    {"saveprocstats", kInApp, "tqs_save_process_stats", "2:app #0 s1 i2/3:app i2 s1 i3", kPlain},
    // Data files and data operations.
    {"loaddata", kInApp, "tqs_load_data", "1:app S1/2:H1 s2", kPlain},
    {"savedata", kInApp, "tqs_save_data", "w1 s2 #0 #0", kPlain},
    {"loadswli", kInApp, "tqs_load_scan_data", "app s1", kPlain},
    {"saveswli", kInApp, "tqs_save_scan_data", "app s1", kPlain},
    {"loadenvswli", kInApp, "tqs_load_env_scan_data", "app s1", kPlain},
    {"adddata", kInApp, "tqs_manipulate_data", "app #1 s1", kPlain},
    {"subtractdata", kInApp, "tqs_manipulate_data", "app #2 s1", kPlain},
    {"accumdata", kInApp, "tqs_manipulate_data", "app #13 s1", kPlain},
    {"translatedata", kInApp, "tqs_manipulate_data", "app #15 s1", kPlain},
    {"scaledata", kInApp, "tqs_manipulate_data", "app #3 r1", kPlain},
    {"trimdata", kInApp, "tqs_manipulate_data", "app #8 r1", kPlain},
    {"trimdatainside", kInApp, "tqs_manipulate_data", "app #19 r1", kPlain},
    {"trimdataoutside", kInApp, "tqs_manipulate_data", "app #18 r1", kPlain},
    {"rotatedata", kInApp, "tqs_manipulate_data", "app #5 A1", kPlain},
    {"invertdata", kInApp, "tqs_manipulate_data", "app #4 -", kPlain},
    {"flipdatax", kInApp, "tqs_manipulate_data", "app #6 -", kPlain},
    {"flipdatay", kInApp, "tqs_manipulate_data", "app #7 -", kPlain},
    {"maskdata", kInApp, "tqs_manipulate_data", "app #9 -", kPlain},
    {"reversedata", kInApp, "tqs_manipulate_data", "app #17 -", kPlain},
    {"getdataorgx", kInApp, "tqs_get_data_geometry", "app i1 s2 o6:0", kPlain},
    {"getdataorgy", kInApp, "tqs_get_data_geometry", "app i1 s2 o6:1", kPlain},
    {"getdatasizx", kInApp, "tqs_get_data_geometry", "app i1 s2 o6:2", kPlain},
    {"getdatasizy", kInApp, "tqs_get_data_geometry", "app i1 s2 o6:3", kPlain},
    {"getdatactrx", kInApp, "tqs_get_data_geometry", "app i1 s2 o6:4", kPlain},
    {"getdatactry", kInApp, "tqs_get_data_geometry", "app i1 s2 o6:5", kPlain},
    // Transform-based multi-surface analysis.
    {"analyzeftpsi", kInApp, "tqs_analyze_ftpsi", "app i1", kPlain},
    {"analyzeftpsipeak", kInApp, "tqs_analyze_ftpsi_peak", "app i1 r2 s3", kPlain},
    {"loadftpsi", kInApp, "tqs_load_ftpsi", "app i1 s2", kPlain},
    {"saveftpsi", kInApp, "tqs_save_ftpsi", "app i1 s2", kPlain},
    {"getftpsipeakpower", kInApp, "tqs_get_ftpsi_peak_power", "app res i1 r2 s3", kPlain},
    {"getftpsipeakbypos", kInApp, "tqs_get_ftpsi_peak_by_pos", "app res i1 r2 r3 s4", kPlain},
    {"getftpsipeakbynum", kInApp, "tqs_get_ftpsi_peak_by_num", "app res i1 r2 i3 i4 r5 r6 s7", kPlain},
    // Masks.
    {"editmasks", kInApp, "tqs_edit_masks", "app i1", kPlain, kGuiThread},
    {"loadmasks", kInApp, "tqs_load_masks", "app s1", kPlain},
    {"savemasks", kInApp, "tqs_save_masks", "app s1", kPlain},
    {"resetmasks", kInApp, "tqs_reset_masks", "app", kPlain},
    {"showmasks", kInApp, "tqs_show_masks", "app", kPlain},
    {"movemask", kInApp, "tqs_move_mask", "app i1 r2 r3 s4", kPlain},
    {"adjustmask", kInApp, "tqs_adjust_mask", "app i1 r2 r3 s4", kPlain},
    {"resizemask", kInApp, "tqs_resize_mask", "app i1 r2", kPlain},
    {"rotatemask", kInApp, "tqs_rotate_mask", "app i1 r2 s3", kPlain},
    {"getmaskctrx", kInApp, "tqs_get_mask_geometry", "app i1 s2 o4:0", kPlain},
    {"getmaskctry", kInApp, "tqs_get_mask_geometry", "app i1 s2 o4:1", kPlain},
    {"getmasksizx", kInApp, "tqs_get_mask_geometry", "app i1 s2 o4:2", kPlain},
    {"getmasksizy", kInApp, "tqs_get_mask_geometry", "app i1 s2 o4:3", kPlain},
    {"getmaskid", kInApp, "tqs_get_mask_id", "app r1 r2 s3 resi", kPlain},
    // Fiducials and calibration markers.
    {"editfids", kInApp, "tqs_edit_fiducials", "app i1", kPlain, kGuiThread},
    {"delfid", kInApp, "tqs_delete_fiducial", "app i1", kPlain},
    {"loadfids", kInApp, "tqs_load_fiducials", "app s1", kPlain},
    {"savefids", kInApp, "tqs_save_fiducials", "app s1 i2", kPlain},
    {"showfids", kInApp, "tqs_show_fiducials", "app", kPlain},
    {"findfid", kInApp, "tqs_find_fiducial", "app i1 r2 r3 r4 r5 s6", kPlain},
    {"makefid", kInApp, "tqs_make_fiducial", "app r1 r2 s3 resi", kPlain},
    {"setfidpat", kAnywhere, "tqs_set_fiducial_pattern", "s1 i2", kPlain},
    {"setfidsize", kAnywhere, "tqs_set_fiducial_size", "i1 i2 r3 r4 s5", kPlain},
    {"setfidthresh", kAnywhere, "tqs_set_fiducial_threshold", "i1 r2 r3 s4", kPlain},
    {"getfidorgx", kInApp, "tqs_get_fiducial_geometry", "app s1 o6:0", kPlain},
    {"getfidorgy", kInApp, "tqs_get_fiducial_geometry", "app s1 o6:1", kPlain},
    {"getfidsizx", kInApp, "tqs_get_fiducial_geometry", "app s1 o6:2", kPlain},
    {"getfidsizy", kInApp, "tqs_get_fiducial_geometry", "app s1 o6:3", kPlain},
    {"getfidctrx", kInApp, "tqs_get_fiducial_geometry", "app s1 o6:4", kPlain},
    {"getfidctry", kInApp, "tqs_get_fiducial_geometry", "app s1 o6:5", kPlain},
    {"makekvlcalmark", kInApp, "tqs_make_cal_marker", "app i1 r3 r4 s5", kPlain},
    {"loadkvlcalmarkers", kInApp, "tqs_load_cal_markers", "app s1", kPlain},
    {"savekvlcalmarkers", kInApp, "tqs_save_cal_markers", "app s1", kPlain},
    {"showcalmarkers", kInApp, "tqs_show_cal_markers", "app", kPlain},
    // Camera, light and instrument settings.
    {"getcamres", kInApp, "tqs_get_camera_res", "app s1 res", kPlain},
    {"setcamres", kInApp, "tqs_set_camera_res", "app r1 s2", kPlain},
    {"getcamsizx", kInApp, "tqs_get_camera_size", "app s1 o2:0", kPlain},
    {"getcamsizex", kInApp, "tqs_get_camera_size", "app s1 o2:0", kPlain},
    {"getcamsizy", kInApp, "tqs_get_camera_size", "app s1 o2:1", kPlain},
    {"getcamsizey", kInApp, "tqs_get_camera_size", "app s1 o2:1", kPlain},
    {"setcamaoi", kInApp, "tqs_set_camera_aoi", "app i1 i2", kPlain},
    {"resetcamera", kInApp, "tqs_reset_camera", "app", kPlain},
    {"getlight", kInApp, "tqs_get_light_level", "app res", kPlain},
    {"setlight", kInApp, "tqs_set_light_level", "1:app r1 #0 %0/2:app r1 i2 %3/3:app r1 i2 r3", kPlain},
    {"getavmode", kInApp, "tqs_get_align_view_mode", "app resi", kPlain},
    {"getrsmode", kInApp, "tqs_get_ring_spot_mode", "app resi", kPlain},
    {"setavmode", kInApp, "tqs_set_align_view_mode", "app i1 i2|1", kPlain},
    {"setrsmode", kInApp, "tqs_set_ring_spot_mode", "app i1 i2|1", kPlain},
    {"getscancal", kInApp, "tqs_get_scan_cal", "app res", kPlain},
    {"getwmopd", kInApp, "tqs_get_wm_opd", "app res", kPlain},
    {"setscancal", kInApp, "tqs_set_scan_cal", "app r1", kPlain},
    {"setwmopd", kInApp, "tqs_set_wm_opd", "app r1", kPlain},
    {"getdistsys", kInApp, "tqs_get_dist_sys", "app res", kLengthOut},
    {"setdistsys", kInApp, "tqs_set_dist_sys", "app L1", kPlain},
    {"setcalinfo", kInApp, "tqs_set_cal_info", "app s1", kPlain},
    {"writecalfile", kInApp, "tqs_write_cal_file", "app s1", kPlain},
    {"gensyschar", kInApp, "tqs_generate_sys_char", "app s1 n s2|-", kPlain},
    {"genantivibrationcal", kInApp, "tqs_generate_anti_vibration_cal", "app s1 n s2|-", kPlain},
    // Lateral calibration, zoom and focus position.
    {"autolatcal", kInApp, "tqs_auto_lateral_cal", "app i1 r2 s3 i4|1 res", kPlain},
    {"saveautolatcalinfo", kInApp, "tqs_save_auto_lateral_cal_info", "app s1", kPlain},
    {"getlatstdpitch", kInApp, "tqs_get_lateral_std_pitch", "app w1 s2 res", kPlain},
    {"getzoom", kInApp, "tqs_get_zoom", "app resf", kPlain},
    {"movezoom", kInApp, "tqs_move_zoom", "app f1", kPlain},
    {"homezoom", kInApp, "tqs_home_zoom", "app", kPlain},
    {"getrqizoom", kInApp, "tqs_get_rqi_zoom", "app i1 res", kPlain},
    {"getrqizoommax", kInApp, "tqs_get_rqi_zoom_max", "app i1 res", kPlain},
    {"getrqizoommin", kInApp, "tqs_get_rqi_zoom_min", "app i1 res", kPlain},
    {"setrqizoom", kInApp, "tqs_set_rqi_zoom", "app r1 i2", kPlain},
    {"lockrqizoom", kInApp, "tqs_lock_rqi_zoom", "app #1", kPlain},
    {"unlockrqizoom", kInApp, "tqs_lock_rqi_zoom", "app #0", kPlain},
    {"calcrqifocuspos", kInApp, "tqs_calc_rqi_focus_pos", "app s1 s2 r3 s4 res", kPlain},
    // Stage motion.
    {"movexy", kInApp, "tqs_move_axes", "app #1 L1 L2 %0 i3|1", kPlain, kGuiThread},
    {"movez", kInApp, "tqs_move_axes", "app #2 L1 %0 %0 i2|1", kPlain, kGuiThread},
    {"moverp", kInApp, "tqs_move_axes", "app #3 A1 A2 %0 i3|1", kPlain, kGuiThread},
    {"movet", kInApp, "tqs_move_axes", "app #4 A1 %0 %0 i2|1", kPlain},
    {"movexyz", kInApp, "tqs_move_axes", "app #5 L1 L2 L3 i4|1", kPlain, kGuiThread},
    {"moveaxis", kInApp, "tqs_move_axis", "app x1 i2 r3 Lf Af i4", kPlain},
    {"movetur", kInApp, "tqs_move_turret", "app i1 i2|1", kPlain},
    {"waitxy", kInApp, "tqs_wait_axes", "app #1", kPlain},
    {"waitz", kInApp, "tqs_wait_axes", "app #2", kPlain},
    {"waitrp", kInApp, "tqs_wait_axes", "app #3", kPlain},
    {"waitt", kInApp, "tqs_wait_axes", "app #4", kPlain},
    {"waitxyz", kInApp, "tqs_wait_axes", "app #5", kPlain},
    {"getxpos", kInApp, "tqs_get_axis_position", "app #88 #0 - res", kLengthOut, kGuiThread},
    {"getypos", kInApp, "tqs_get_axis_position", "app #89 #0 - res", kLengthOut, kGuiThread},
    {"getzpos", kInApp, "tqs_get_axis_position", "app #90 #0 - res", kLengthOut, kGuiThread},
    {"getppos", kInApp, "tqs_get_axis_position", "app #80 #0 - res", kAngleOut, kGuiThread},
    {"getrpos", kInApp, "tqs_get_axis_position", "app #82 #0 - res", kAngleOut, kGuiThread},
    {"gettpos", kInApp, "tqs_get_axis_position", "app #84 #0 - res", kAngleOut},
    {"getpos", kInApp, "tqs_get_axis_position", "app x1 i2 kind res", kByKind},
    {"getturpos", kInApp, "tqs_get_turret_position", "app resi", kPlain},
    {"homeallaxes", kInApp, "tqs_home_all_axes", "app", kPlain},
    {"homestage", kInApp, "tqs_home_stage", "app", kPlain},
    {"homeaxis", kInApp, "tqs_home_axis", "app x1", kPlain},
    {"isaxisactive", kInApp, "tqs_is_axis_active", "app x1 resi", kPlain},
    {"isstageclamped", kInApp, "tqs_is_stage_clamped", "app x1 resi", kPlain},
    {"joyon", kInApp, "tqs_joystick", "app #1", kPlain, kGuiThread},
    {"joyoff", kInApp, "tqs_joystick", "app #0", kPlain, kGuiThread},
    {"wandon", kInApp, "tqs_set_wand", "app #1", kPlain},
    {"wandoff", kInApp, "tqs_set_wand", "app #0", kPlain},
    {"clampstage", kInApp, "tqs_clamp_stage", "app i1 #1", kPlain},
    {"unclampstage", kInApp, "tqs_clamp_stage", "app i1 #0", kPlain},
    {"autoclampon", kInApp, "tqs_set_auto_clamp", "app #1", kPlain},
    {"autoclampoff", kInApp, "tqs_set_auto_clamp", "app #0", kPlain},
    {"resetmc", kInApp, "tqs_reset_motion", "app", kPlain, kGuiThread},
    {"loadmcluts", kInApp, "tqs_load_axis_luts", "app c1 s2", kPlain},
    // Automatic focus, tilt and centring.
    {"autocenter", kInApp, "tqs_auto_center", "app", kPlain},
    {"autofind", kInApp, "tqs_auto_find", "app", kPlain},
    {"autofocus", kInApp, "tqs_auto_focus", "app", kPlain},
    {"autofocustilt", kInApp, "tqs_auto_focus_tilt", "app", kPlain},
    {"autotilt", kInApp, "tqs_auto_tilt", "app", kPlain},
    {"autofocuson", kInApp, "tqs_set_auto_focus", "app #1", kPlain},
    {"autofocusoff", kInApp, "tqs_set_auto_focus", "app #0", kPlain},
    {"ismcafenabled", kInApp, "tqs_is_af_enabled", "app resi", kPlain},
    {"ismcafzeroset", kInApp, "tqs_is_af_zero_set", "app resi", kPlain},
    {"setmcafzero", kInApp, "tqs_set_af_zero", "app", kPlain},
    {"clearmcafzero", kInApp, "tqs_clear_af_zero", "app", kPlain},
    // Displacement-measuring interferometer.
    {"getdmipos", kInApp, "tqs_get_dmi_position", "app s1 res", kPlain},
    {"getdmiscale", kInApp, "tqs_get_dmi_scale", "app res", kPlain},
    {"setdmiscale", kInApp, "tqs_set_dmi_scale", "app r1", kPlain},
    {"getdmitype$", kInApp, "tqs_get_dmi_type", "app #4095 text", kPlain},
    {"setdmimode", kInApp, "tqs_set_dmi_mode", "app i1 r2", kPlain},
    {"movezdmi", kInApp, "tqs_move_z_dmi", "app L1", kPlain},
    {"readdmi", kInApp, "tqs_read_dmi", "app s1", kPlain, kGuiThread},
    {"resetdmi", kInApp, "tqs_reset_dmi", "app i1|1", kPlain},
    // MicroLYNX motor controller.
    {"getmicrolynxpos", kInApp, "tqs_get_microlynx_pos", "app res", kLengthOut},
    {"movemicrolynx", kInApp, "tqs_move_microlynx", "app L1", kPlain},
    {"homemicrolynx", kInApp, "tqs_home_microlynx", "app", kPlain},
    {"resetmicrolynx", kInApp, "tqs_reset_microlynx", "app", kPlain},
    // Stage-control patterns.
    {"contpattern", kInApp, "tqs_continue_pattern", "app", kPlain},
    {"editpattern", kInApp, "tqs_edit_pattern", "app", kPlain, kGuiThread},
    {"editpatpos", kInApp, "tqs_edit_pattern_positions", "app", kPlain, kGuiThread},
    {"gotopatorg", kInApp, "tqs_goto_pattern_origin", "app", kPlain},
    {"runpattern", kInApp, "tqs_run_pattern", "app", kPlain},
    {"setpatorg", kInApp, "tqs_set_pattern_origin", "app", kPlain},
    {"gotopatpos", kInApp, "tqs_goto_pattern_position", "app i1", kPlain},
    {"viewpatstatus", kInApp, "tqs_view_pattern_status", "app i1", kPlain, kGuiThread},
    {"loadpattern", kInApp, "tqs_load_pattern", "app s1", kPlain},
    {"savepattern", kInApp, "tqs_save_pattern", "app s1", kPlain},
    {"loadpatpos", kInApp, "tqs_load_pattern_positions", "app s1", kPlain},
    {"savepatpos", kInApp, "tqs_save_pattern_positions", "app s1", kPlain},
    {"loadpatstatus", kInApp, "tqs_load_pattern_status", "app s1", kPlain},
    {"savepatstatus", kInApp, "tqs_save_pattern_status", "app s1", kPlain},
    {"loadsubpat", kInApp, "tqs_load_sub_pattern", "app s1", kPlain},
    {"savesubpat", kInApp, "tqs_save_sub_pattern", "app s1", kPlain},
    {"setpatposstat", kInApp, "tqs_set_pattern_position_status", "app i1 i2 s3", kPlain},
    {"setpatval", kInApp, "tqs_set_pattern_value", "app #0 s1 V2 s3", kPlain},
    {"setsubpatval", kInApp, "tqs_set_pattern_value", "app #1 s1 V2 s3", kPlain},
    // CANopen SDO access.
    {"readsdoint8", kInApp, "tqs_read_sdo_int", "app i1 i2 i3 #1 resi", kPlain},
    {"readsdoint16", kInApp, "tqs_read_sdo_int", "app i1 i2 i3 #2 resi", kPlain},
    {"readsdoint32", kInApp, "tqs_read_sdo_int", "app i1 i2 i3 #4 resi", kPlain},
    {"readsdoreal32", kInApp, "tqs_read_sdo_real", "app i1 i2 i3 #4 res", kPlain},
    {"readsdoreal64", kInApp, "tqs_read_sdo_real", "app i1 i2 i3 #8 res", kPlain},
    {"writesdoint8", kInApp, "tqs_write_sdo_int", "app i1 i2 i3 #1 i4", kPlain},
    {"writesdoint16", kInApp, "tqs_write_sdo_int", "app i1 i2 i3 #2 i4", kPlain},
    {"writesdoint32", kInApp, "tqs_write_sdo_int", "app i1 i2 i3 #4 i4", kPlain},
    {"writesdoreal32", kInApp, "tqs_write_sdo_real", "app i1 i2 i3 #4 r4", kPlain},
    {"writesdoreal64", kInApp, "tqs_write_sdo_real", "app i1 i2 i3 #8 r4", kPlain},
    {"writesdostr", kInApp, "tqs_write_sdo_string", "app i1 i2 i3 s4", kPlain},
    // Outside vision software.
    {"sherlockcmd", kInApp, "tqs_sherlock_cmd", "app s1 text", kPlain},
    {"vpscmd", kInApp, "tqs_visionpro_cmd", "app s1 text", kPlain},
    {"setsherlockparam", kAnywhere, "tqs_set_sherlock_param", "s1 s2", kPlain},
    {"vpsconnect", kInApp, "tqs_visionpro_connect", "app", kPlain},
    {"vpsdisconnect", kInApp, "tqs_visionpro_disconnect", "app", kPlain},
    {"savetovpscam", kInApp, "tqs_save_to_visionpro_camera", "app w1 i2 r3|1 r4|1 s5|-", kPlain},
    // Asphere jobs.
    {"loadaspjob", kInApp, "tqs_load_asphere_job", "app s1", kPlain},
    {"saveaspjob", kInApp, "tqs_save_asphere_job", "app s1", kPlain},
};

// ---- forming the arguments of one call

struct Call {
  // Some entries hold addresses of the fields below, so a Call must stay in place from FormCall
  // until Finish has read the outputs; a copy would still point into the first object.
  bi_app_arg args[kMaxCallArgs];
  int argc = 0;
  // Set by the word msg, so that FormCall does not append the buffer a second time.
  bool message_placed = false;
  // Starts at zero like the other outputs, so an operation that reports success without writing an
  // answer gives 0.
  double real_out = 0;
  float float_out = 0;
  int32_t int_out = 0;
  // Filled through the word kind and read by Finish for kByKind rows; it is not a result in
  // itself.
  int32_t kind_out = 0;
  // Comes from StringTemp and is handed to the script as the result, so it must not be released
  // together with the Call.
  char* text_out = nullptr;
  // Stays 0 for a form without an output word, and Finish then leaves the result value untouched.
  char result_kind = 0;  // 'R', 'F', 'I', 'T': where the result comes from
  char message[kMessageSize] = "";
};

void Add(Call* call, bi_app_arg arg) {
  // ReportError must not return, here as in AxisCode and HandleOf, or the write below would run
  // past args.
  if (call->argc >= kMaxCallArgs) ReportError(E_INTERNAL, "Too many arguments for an application call");
  call->args[call->argc++] = arg;
}

// The first field is a type letter: lower case for what goes in, upper case for places the
// operation writes to. The second is the integer, or the buffer size for 'T'; then follow the
// real, the text and the pointer.
bi_app_arg Int(int32_t i) { return bi_app_arg{'i', i, 0, nullptr, nullptr}; }
bi_app_arg Real(double d) { return bi_app_arg{'r', 0, d, nullptr, nullptr}; }
bi_app_arg Text(const char* s) { return bi_app_arg{'s', 0, 0, s, nullptr}; }
bi_app_arg None() { return bi_app_arg{'n', 0, 0, nullptr, nullptr}; }
// Reads the current application at the moment the argument is formed. It is null for an unguarded
// row, such as rundiag, called outside an application.
bi_app_arg App() { return bi_app_arg{'a', 0, 0, nullptr, g_current_app}; }

// Widens an Integer and reads any other value through its real member, so the caller has to pass a
// number.
double NumberOf(const bi_value& v) { return v.type == T_INTEGER ? v.value.i : v.value.d; }

// The string "X" gives 88, the constant that getxpos passes. Case is not folded, so "x" gives 120,
// and a null or empty string gives 0.
int32_t AxisCode(const bi_value& v) {
  switch (v.type) {
    case T_REAL: return TruncToInt(v.value.d);
    case T_INTEGER: return v.value.i;
    // The cast keeps character codes above 127 positive where char is signed.
    case T_STRING: return v.value.s ? static_cast<unsigned char>(v.value.s[0]) : 0;
    default: ReportError(E_FATAL, "Arg 1 must be type Real, Integer, or String");
  }
}

// A Real goes through TruncToInt, so a handle kept in a real variable is accepted; a String is
// refused.
int32_t HandleOf(const bi_value& v) {
  if (v.type == T_REAL) return TruncToInt(v.value.d);
  if (v.type == T_INTEGER) return v.value.i;
  ReportError(E_FATAL, "Arg 1 must be type Real or Integer");
}

// A stage value scaled by a unit factor; "no value" (maxreal) passes unscaled.
double Scaled(double v, double factor) { return v >= DBL_MAX ? v : v * factor; }

// One word of a form: the argument(s) it stands for.
void FormWord(Call* call, const char* word, int32_t nargs, const bi_value* a) {
  // Supplies the unit factors for the words Lf, Af, LN and AN as they stand at the time of the
  // call.
  bi_state* s = BIC;
  // strtol stops at the first character that is no digit, so "4|5" gives 4, and a text that starts
  // with no number gives 0.
  auto index = [&](const char* p) { return static_cast<int32_t>(strtol(p, nullptr, 10)); };
  // Forms number the arguments from 1, so 0 counts as absent. Each read of a[n - 1] in this
  // function depends on this test.
  auto has = [&](int32_t n) { return n >= 1 && n <= nargs; };
  // Marks the start of an optional argument's default; null means that the argument is required.
  const char* bar = strchr(word, '|');
  char letter = word[0];
  // Whole words are matched before single letters. Otherwise "res" would be taken as an rN word,
  // its "es" read as argument 0 and reported as missing.
  if (strcmp(word, "app") == 0) return Add(call, App());
  if (strncmp(word, "app", 3) == 0) {
    // The current application, or the application handle of an argument when there is none.
    int32_t n = index(word + 3);
    // A current application wins even when the script passed a handle. The handle matters just
    // outside an application, and 0 is passed when it was left out as well.
    if (g_current_app) return Add(call, App());
    return Add(call, Int(has(n) ? HandleOf(a[n - 1]) : 0));
  }
  if (strcmp(word, "-") == 0) return Add(call, None());
  if (strcmp(word, "n") == 0) return Add(call, Int(nargs));
  if (strcmp(word, "msg") == 0) {
    // printwin depends on this, because its message buffer comes before the last argument, i9.
    call->message_placed = true;
    return Add(call, bi_app_arg{'T', kMessageSize, 0, nullptr, call->message});
  }
  // moveaxis passes both factors beside r3, which itself goes out unscaled.
  if (strcmp(word, "Lf") == 0) return Add(call, Real(s->length_in_factor));
  if (strcmp(word, "Af") == 0) return Add(call, Real(s->angle_in_factor));
  if (strcmp(word, "res") == 0) {
    // The result kind tells Finish which output field to read, so a form should hold one result
    // word; with two, the later one would win.
    call->result_kind = 'R';
    return Add(call, bi_app_arg{'R', 0, 0, nullptr, &call->real_out});
  }
  if (strcmp(word, "resi") == 0) {
    call->result_kind = 'I';
    return Add(call, bi_app_arg{'I', 0, 0, nullptr, &call->int_out});
  }
  if (strcmp(word, "resf") == 0) {
    call->result_kind = 'F';
    return Add(call, bi_app_arg{'F', 0, 0, nullptr, &call->float_out});
  }
  // No result kind is set here: in getpos the word res that follows supplies the result, and this
  // output just chooses its factor.
  if (strcmp(word, "kind") == 0) return Add(call, bi_app_arg{'I', 0, 0, nullptr, &call->kind_out});
  if (strcmp(word, "text") == 0) {
    call->text_out = StringTemp();
    // Emptied first, so an operation that writes nothing gives "" and not what the buffer held
    // before.
    call->text_out[0] = '\0';
    call->result_kind = 'T';
    return Add(call, bi_app_arg{'T', kTextResult + 1, 0, nullptr, call->text_out});
  }
  // The sign belongs to the number: "#-1" in tobackapp gives -1.
  if (letter == '#') return Add(call, Int(index(word + 1)));
  if (letter == '%') return Add(call, Real(strtod(word + 1, nullptr)));
  // J counts from 0, so "o6:4" makes four empty arguments, the real output and one more empty
  // argument.
  if (letter == 'o') {
    int32_t count = index(word + 1);
    // The colon is required in such a word, since the answer of strchr is used without a test.
    int32_t which = index(strchr(word, ':') + 1);
    for (int32_t k = 0; k < count; ++k) {
      if (k == which) {
        call->result_kind = 'R';
        Add(call, bi_app_arg{'R', 0, 0, nullptr, &call->real_out});
      } else {
        Add(call, None());
      }
    }
    return;
  }
  if (letter == 'B') {
    int32_t n = index(word + 1);
    // For B3 with 80 as argument 3, the size is 80 and the buffer is announced as 81 bytes; 0, a
    // negative number or an absent argument gives 4095.
    int32_t size = has(n) && a[n - 1].value.i >= 1 ? a[n - 1].value.i : kTextResult;
    // A larger request is cut, which keeps the announced room within the 4096 bytes that the word
    // text announces for a buffer from the same source.
    if (size > kTextResult) size = kTextResult;
    call->text_out = StringTemp();
    call->text_out[0] = '\0';
    call->result_kind = 'T';
    // The size goes out directly before its buffer and does not count the ending zero.
    Add(call, Int(size));
    return Add(call, bi_app_arg{'T', size + 1, 0, nullptr, call->text_out});
  }
  // What remains is a letter followed by an argument number, with an optional default after a bar.
  int32_t n = index(word + 1);
  if (!has(n)) {
    // An optional argument the call left out: its default, or another argument.
    if (!bar) ReportError(E_INTERNAL, "Missing argument %d of an application call", n);
    const char* fallback = bar + 1;
    // In savetobmp, "r5|@4|5" with four arguments repeats argument 4. With three, argument 4 is
    // absent too, and the scan moves on to the last part, 5.
    if (*fallback == '@') {
      int32_t m = index(fallback + 1);
      // The borrowed argument goes out as a Real whatever the letter of the word, which suits the
      // one word that borrows, r5 of savetobmp.
      if (has(m)) return Add(call, Real(NumberOf(a[m - 1])));
      // A word with @M must end in a second bar and a plain default, because the bar is looked up
      // without a test.
      fallback = strchr(fallback, '|') + 1;
    }
    // A leading '-' means no argument at all, so a negative default cannot be written in a form.
    if (*fallback == '-') return Add(call, None());
    // Defaults of L and A words go out as written, without the unit factor. The letters not named
    // here take an integer default, as "i3|1" does in movexy.
    if (letter == 'r' || letter == 'L' || letter == 'A') return Add(call, Real(strtod(fallback, nullptr)));
    return Add(call, Int(index(fallback)));
  }
  const bi_value& v = a[n - 1];
  switch (letter) {
    // A Real is converted, so a script may pass 2.0 where the operation wants a whole number.
    case 'i': return Add(call, Int(v.type == T_REAL ? TruncToInt(v.value.d) : v.value.i));
    case 'r': return Add(call, Real(NumberOf(v)));
    // The value is rounded to single precision here, although the field that carries it is a
    // double.
    case 'f': return Add(call, bi_app_arg{'f', 0, static_cast<float>(NumberOf(v)), nullptr, nullptr});
    // A null string becomes "", so the operation gets a text pointer in either case.
    case 's': return Add(call, Text(v.value.s ? v.value.s : ""));
    case 'S':
      // Unlike the word s, this one checks the type; getid and loaddata use it in their
      // one-argument forms.
      if (v.type != T_STRING) ReportError(E_FATAL, "Arg 1 must be type String");
      return Add(call, Text(v.value.s ? v.value.s : ""));
    // After metric, a script length of 50.8 goes out as 50.8 / 25.4 = 2.
    case 'L': return Add(call, Real(Scaled(NumberOf(v), s->length_in_factor)));
    case 'A': return Add(call, Real(Scaled(NumberOf(v), s->angle_in_factor)));
    case 'x': return Add(call, Int(AxisCode(v)));
    case 'h': return Add(call, Int(HandleOf(v)));
    case 'H': {
      int32_t handle = HandleOf(v);
      // This lets loaddata with two arguments name the current application by giving 0 as the
      // first.
      return Add(call, handle == 0 ? App() : Int(handle));
    }
    case 'w':
      // Follows the same rule for 0 as H does, so savedata with 0 as its window acts on the
      // application itself.
      return Add(call, v.value.i == 0 ? App() : Int(v.value.i));
    // For loadmcluts, "Z" gives 90, the code of its first character; an empty or null string gives
    // 0.
    case 'c': return Add(call, Int(v.value.s ? static_cast<unsigned char>(v.value.s[0]) : 0));
    case 'V':
      // This word fills two places, the value and then its kind: 10 follows a number and 4 follows
      // a text. An Integer is widened, so 3 goes out as the Real 3 and then 10.
      if (v.type == T_REAL || v.type == T_INTEGER) {
        Add(call, Real(NumberOf(v)));
        return Add(call, Int(10));
      }
      if (v.type == T_STRING) {
        Add(call, Text(v.value.s ? v.value.s : ""));
        return Add(call, Int(4));
      }
      ReportError(E_FATAL, "Arg 2 must be type Real, Integer, or String");
    default:
      // Reached for a letter that the notation does not know, which is a mistake in the table.
      ReportError(E_INTERNAL, "Bad application call form '%s'", word);
  }
}

// The form for this count of arguments.
void FormCall(Call* call, const char* form, int32_t nargs, const bi_value* a) {
  // strtok_r writes zeros into the text it splits, so the constant form is copied before it is
  // taken apart.
  char copy[160];
  CopyCut(copy, sizeof copy, form);
  char* chosen = copy;
  // For getid, "1:app - S1 resi/2:app h1 s2 resi" with two arguments skips the first alternative
  // and leaves "app h1 s2 resi" as the words to form.
  if (strchr(copy, '/')) {
    chosen = nullptr;
    char* save = nullptr;
    for (char* alt = strtok_r(copy, "/", &save); alt; alt = strtok_r(nullptr, "/", &save)) {
      // The count has to match exactly; no nearest alternative is looked for.
      if (strtol(alt, nullptr, 10) == nargs) {
        // strtok_r has already put a zero where this alternative ends, so the split into words
        // cannot run on into the next one.
        chosen = strchr(alt, ':') + 1;
        break;
      }
    }
    // The call has to stop here: strtok_r would take a null text as a request to go on with an
    // earlier one.
    if (!chosen) ReportError(E_INTERNAL, "No application call form for %d arguments", nargs);
  }
  char* save = nullptr;
  // Words are handled from left to right, and that order alone fixes the positions of the
  // operation's arguments.
  for (char* word = strtok_r(chosen, " ", &save); word; word = strtok_r(nullptr, " ", &save)) {
    FormWord(call, word, nargs, a);
  }
  if (!call->message_placed) Add(call, bi_app_arg{'T', kMessageSize, 0, nullptr, call->message});
}

// Writes the reason into message, which must have room for kMessageSize bytes, and leaves it
// untouched when the call may go on.
bool Refused(char guard, char* message) {
  if (guard == kInApp && !g_current_app) {
    CopyCut(message, kMessageSize, "Function only usable within a Tessaray application");
    return true;
  }
  if (guard == kOnDesktop && g_current_app) {
    CopyCut(message, kMessageSize, "Function not usable within a Tessaray application");
    return true;
  }
  return false;
}

// The status is judged before any output is read, so a failed call raises its message and leaves
// the result as it was.
void Finish(const Binding& b, Call* call, int status, bi_value* result) {
  bi_state* s = BIC;
  // Comes before the status tests, because a nonzero answer of istrcactive is its result and would
  // otherwise be raised as an error.
  if (b.finish == kValue) {
    result->value.i = status;
    return;
  }
  // Must come before the general test below, which would report the same status as E_APP. For
  // runscript a status of 1 gives E_APP, and 2 gives E_FATAL.
  if (b.finish == kScriptRun && status > 1) ReportError(E_FATAL, "%s", call->message);
  // The message is passed through "%s", so a percent sign inside it is not read as a format.
  if (b.finish != kNoStatus && status != 0) ReportError(E_APP, "%s", call->message);
  switch (call->result_kind) {
    case 'R': {
      double v = call->real_out;
      // After metric, an answer of 2 from getdistsys becomes 2 * 25.4 = 50.8.
      if (b.finish == kLengthOut) v *= s->length_out_factor;
      if (b.finish == kAngleOut) v *= s->angle_out_factor;
      // The operation has stored the kind through kind_out: 10 selects the length factor, 30 the
      // angle factor, and with another kind the value stays as answered.
      if (b.finish == kByKind && call->kind_out == 10) v *= s->length_out_factor;
      if (b.finish == kByKind && call->kind_out == 30) v *= s->angle_out_factor;
      result->value.d = v;
      break;
    }
    // The single precision answer is widened, because the script's Real is held as a double.
    case 'F': result->value.d = call->float_out; break;
    // Just the value member is stored; the type of the result is not touched here.
    case 'I': result->value.i = call->int_out; break;
    case 'T': result->value.s = call->text_out; break;
    default: break;
  }
}

// A null answer makes ApplyAppFunc return 0 and does not raise an error.
const Binding* FindBinding(const char* keyword) {
  // The rows are scanned from the top for each call, so their order is free as far as this lookup
  // goes, provided that keywords stay distinct.
  for (const Binding& b : kBindings)
    if (strcmp(b.keyword, keyword) == 0) return &b;
  return nullptr;
}

// ---- the few built-ins that need no operation of the application

void SetText(bi_value* result, const char* text) {
  char* t = StringTemp();
  // A null text becomes "", and a text longer than kTempStringMax is cut to fit.
  CopyCut(t, kTempStringMax + 1, text ? text : "");
  result->value.s = t;
}

// Answers false for a name it does not handle, and the caller then turns to the table. It runs
// ahead of the guards, so a branch that needs an application must test for one itself, as readsdo$
// does. Arguments are read by position, without their count being known here.
bool LocalBuiltin(const char* name, bi_value* result, bi_value* a) {
  bi_state* s = BIC;
  if (strcmp(name, "english") == 0) {
    // Factors of 1 pass lengths unchanged. Neither english nor metric touches the angle factors.
    s->length_in_factor = 1;
    s->length_out_factor = 1;
  } else if (strcmp(name, "metric") == 0) {
    // The two factors are inverse, so a length that is set and read back keeps its value apart
    // from rounding: 50.8 goes in as 2 and comes back as 50.8.
    s->length_in_factor = 1 / 25.4;
    s->length_out_factor = 25.4;
  } else if (strcmp(name, "getosname$") == 0) {
    // A fixed answer; the system is not asked.
    SetText(result, "WINNT");
  } else if (strcmp(name, "getbindir$") == 0) {
    SetText(result, tb_get_bin_dir());
  } else if (strcmp(name, "getwrkdir$") == 0) {
    SetText(result, u_getcwd());
  } else if (strcmp(name, "get_vm_max_free") == 0 || strcmp(name, "get_vm_tot_free") == 0) {
    int32_t largest = 0, total = 0;
    u_vm_free(&largest, &total);
    // Position 7 is the first letter in which the two names differ: 'm' in get_vm_max_free and 't'
    // in get_vm_tot_free.
    result->value.i = name[7] == 'm' ? largest : total;
  } else if (strcmp(name, "dump_vm_usage") == 0) {
    // A null or empty file name becomes a null path, which also skips the permission test below.
    const char* path = a[2].value.s && *a[2].value.s ? a[2].value.s : nullptr;
    if (path && !WriteAllowed(path)) ReportError(E_APP, " Writing to '%s' is not allowed in this session. ", path);
    // The scope object lives to the end of this branch, so it is still in force while u_vm_report
    // runs.
    u_beneath_scope confine(bi_session_roots(), path);  // the path checked is the one written
    int err = u_vm_report(a[0].value.i, a[1].value.i, path);
    if (err) ReportError(E_APP, " The memory report failed: %s ", tb_err_name(err));
  } else if (strcmp(name, "readsdo$") == 0) {
    if (!g_current_app) ReportError(E_APP, "%s", "Function only usable within a Tessaray application");
    // One transfer into room for the longest text an object holds (65 535 characters); the
    // script receives as much of it as a string of the language holds.
    constexpr int32_t kSdoTextRoom = 65536;
    char* text = StringTempN(kTempStringMax);  // before the room, which nothing may leave behind
    text[0] = '\0';
    // Preset to 0, so an operation that succeeds without storing a length gives an empty text.
    int32_t length = 0;
    char message[kMessageSize] = "";
    char* room = static_cast<char*>(Alloc(kSdoTextRoom));
    if (!room) ReportError(E_FATAL, "Out of memory.");
    // The order follows the operation's parameters: the application, the three script integers,
    // the place for the length, the room and the message. The count given to HostAppCall must
    // match this array.
    bi_app_arg args[7] = {App(), Int(a[0].value.i), Int(a[1].value.i), Int(a[2].value.i),
                          bi_app_arg{'N', 0, 0, nullptr, &length}, bi_app_arg{'T', kSdoTextRoom, 0, nullptr, room},
                          bi_app_arg{'T', kMessageSize, 0, nullptr, message}};
    const int status = HostAppCall("tqs_read_sdo_string", 7, args, message);
    // A negative length would turn into a huge size_t in the copy below.
    if (length < 0) length = 0;
    // The temporary string was requested for kTempStringMax characters, so a longer text loses its
    // end here.
    if (length > kTempStringMax) length = kTempStringMax;
    // Copied by its length, so a zero byte inside the text does not end the copy early.
    if (status == 0) memcpy(text, room, size_t(length));
    text[status == 0 ? length : 0] = '\0';
    // Released before the status is judged, because ReportError does not come back to this
    // function.
    Free(room);
    if (status != 0) ReportError(E_APP, "%s", message);
    result->value.s = text;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Returns 1 when the call was carried out, and 0 when the id is unknown or its keyword has neither
// a local branch nor a row; failures of the call itself leave through ReportError. The order is
// local built-ins, row, guard, arguments, host call and result.
int ApplyAppFunc(int32_t nargs, int32_t id, bi_value* result, bi_value* args) {
  const bi_keyword* row = FindFunctionId(id);
  if (!row) return 0;
  if (LocalBuiltin(row->name, result, args)) return 1;
  const Binding* b = FindBinding(row->name);
  if (!b) return 0;
  Call call;
  // Tested before the arguments are formed, so App() yields a real application for kInApp rows,
  // and a refused call neither takes a temporary string nor reaches the operation.
  if (Refused(b->guard, call.message)) ReportError(E_APP, "%s", call.message);
  FormCall(&call, b->form, nargs, args);
  int status = HostAppCall(b->operation, call.argc, call.args, call.message);
  // The operation may have filled all 512 bytes, so the last one is set to zero before Finish uses
  // the text.
  call.message[kMessageSize - 1] = '\0';
  Finish(*b, &call, status, result);
  return 1;
}

}  // namespace bi

// A caller can walk the table by counting up from 0 until null comes back. The operation pointer
// may be null when the keyword alone is wanted, and what it points to is not written for an index
// out of range.
const char* bi_app_keyword(int index, const char** operation) {
  if (index < 0 || size_t(index) >= sizeof bi::kBindings / sizeof bi::kBindings[0]) return nullptr;
  if (operation) *operation = bi::kBindings[index].operation;
  return bi::kBindings[index].keyword;
}

// Here the index counts just the rows marked kGuiThread: 0 gives dialog and 1 gives promptentry,
// since message, which stands between them, is not marked.
const char* bi_gui_thread_keyword(int index) {
  int n = 0;
  // The counter advances just for marked rows, because && skips n++ for the others. The count
  // starts again from the top of the table on each call.
  for (const bi::Binding& b : bi::kBindings)
    if (b.gui && n++ == index) return b.keyword;
  // Null marks the end of the marked rows; a negative index also ends here, as the counter starts
  // at 0.
  return nullptr;
}
