// The PIFOC objective scanner of the profilers on the VKTR and FTP boards: its record's effective
// time on (kept in a small information file between runs) and the gain correction it gives,
// positioning and parking of the piezo, the exercise before the first scan, the leakage and
// compensation measurements with their diagnostic log, and starting and ending a board ramp.
#pragma once
#include <cstdint>

#include "core/sys_info.h"

constexpr double kPifocUaPerCount = 4.4793068e-7;  // microampere per ADC count
constexpr double kPifocLeakageMin = -14.0, kPifocLeakageMax = 0.0;  // microampere
constexpr double kPifocSettleSec = 0.131;

using pifocProgress = void (*)(void* arg, double seconds_left);

// f(a, b, x): a for x <= 0, else a + b log10(x).
double vk_pifoc_curve(double a, double b, double x);

int vk_init_pifoc(sysInfo* si);
int vk_pifoc_set_mode(sysInfo* si, int kind, int offset_kind);
int vk_pifoc_move(sysInfo* si, int32_t position, int settle);
int vk_pifoc_settle(sysInfo* si);
int vk_load_pifoc_info(sysInfo* si);
int vk_save_pifoc_info(sysInfo* si);
int vk_pifoc_update_sign(sysInfo* si);
int vk_pifoc_update_time_on(sysInfo* si, int64_t t);
int vk_calc_pifoc_time_gain(sysInfo* si, double* gain);
int vk_pifoc_print_time_on(sysInfo* si);
int vk_update_pifoc_leakage(sysInfo* si, int force);
int vk_log_pifoc_diagnostic_text(sysInfo* si, const char* text);
bool vk_pifoc_ramp_compensated(sysInfo* si);
int vk_pifoc_comp_start(sysInfo* si);
int vk_get_pifoc_comp_gain(sysInfo* si, double* gain);
int vk_pifoc_comp_deglitch(sysInfo* si);
int vk_pifoc_cook(sysInfo* si, pifocProgress progress, void* arg);
int vk_pifoc_exercise(sysInfo* si, int cycles, pifocProgress progress, void* arg);
int rr_run_ramp(sysInfo* si, int settle);
// "%02.0f:%02.0f:%02.0f" of hours, minutes and seconds; out holds at least 16 bytes.
void u_format_hms(char* out, double seconds);

// The two files, in the ramps directory of the configuration directory.
const char* vk_pifoc_info_path(const sysInfo* si);
const char* vk_pifoc_log_path(const sysInfo* si);

// Process-wide switches: the exercise and the deglitch (off with "-z"/"+z"), the diagnostic
// log's size limit (1000000 bytes; 0 none; negative unlimited).
extern bool vk_pifoc_exercise_enabled;
extern bool vk_pifoc_deglitch_enabled;
extern int32_t vk_pifoc_log_limit;
// Forgets the first initialisation's time (for a fresh start in tests).
void vk_pifoc_reset_process_state();
