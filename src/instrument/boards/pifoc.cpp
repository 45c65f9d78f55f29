#include "instrument/boards/pifoc.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/fs/file_util.h"
#include "core/fs/replacing_file.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "core/system/signal_trap.h"
#include "core/instrument_types.h"
#include "instrument/board_link.h"
#include "instrument/board_registers.h"
#include "instrument/ramps/ramp_slots.h"
#include "instrument/ramps/ramp_table.h"

bool vk_pifoc_exercise_enabled = true;
bool vk_pifoc_deglitch_enabled = true;
int32_t vk_pifoc_log_limit = 1000000;

namespace {

constexpr double kUaPerCount = kPifocUaPerCount;
int64_t g_first_init = 0, g_last_init = 0;
// The pending diagnostic line: part 1 (leakage), part 3 (date); part 2 comes with the gain.
std::string g_part1, g_part3;
sysInfo* g_log_si = nullptr;

std::string path_in_ramps(const char* name, int serial) {
  const char* dir = tb_get_config_dir();
  char buf[600];
  if (dir) std::snprintf(buf, sizeof buf, "%s/ramps/%s.%d", dir, name, serial);
  else std::snprintf(buf, sizeof buf, "./%s.%d", name, serial);
  return buf;
}

std::string date_part() {
  const std::time_t t = std::time_t(inst_time_sec());
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday,
                tm.tm_year % 100, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string part1(int64_t since, double leakage_ua, int measured) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%8d %7.4f   %1d ", int(since), leakage_ua, measured);
  return buf;
}

const char* const kLogHeader =
    "#--------------------------------------------------------------------------\n"
    "# Since  Leakage Meas Scan  First    Mid    Last    Gain    Date     Time  \n"
    "# Start  Current      Len  Current Current Current                         \n"
    "# (secs)   (uA)       (um)   (uA)    (uA)    (uA)                          \n"
    "#------- ------- ---- ---- ------- ------- ------- ------ -------- --------\n";

const char* const kZeroPart2 = "   0  0.0000  0.0000  0.0000 0.0000";

void log_line(sysInfo* si, const std::string& p1, const std::string& p2, const std::string& p3) {
  const std::string line = p1 + " " + p2 + " " + p3 + "\n";
  (void)vk_log_pifoc_diagnostic_text(si, line.c_str());
}

// The diagnostic lines of the board registers go to the same log.
void board_diagnostic(const char* line) {
  if (g_log_si) (void)vk_log_pifoc_diagnostic_text(g_log_si, line);
}

// Sleeps whole seconds with the abort check of the last rounds; 308 when aborted.
int cook_rounds(int rounds, int check_from, pifocProgress progress, void* arg, double* left) {
  for (int k = 0; k < rounds; ++k) {
    if (progress) progress(arg, *left);
    if (progress && k >= check_from && tb_check_abort && tb_check_abort(arg))
      return ERR_TIDEBASE_ABORTED;
    // A termination signal ends the cook at any round, the start-up's too: the program is to end.
    if (u_exit_requested()) return ERR_TIDEBASE_ABORTED;
    inst_sleep_ms(1000);
    *left -= 1;
  }
  return 0;
}

}  // namespace

double vk_pifoc_curve(double a, double b, double x) { return x <= 0 ? a : a + b * std::log10(x); }

void vk_pifoc_reset_process_state() {
  g_first_init = g_last_init = 0;
  g_part1.clear();
  g_part3.clear();
}

const char* vk_pifoc_info_path(const sysInfo* si) {
  static thread_local std::string p;
  p = path_in_ramps("pifoc", si->pifoc ? si->pifoc->serial : 0);
  return p.c_str();
}

const char* vk_pifoc_log_path(const sysInfo* si) {
  static thread_local std::string p;
  p = path_in_ramps("pifoclog", si->pifoc ? si->pifoc->serial : 0);
  return p.c_str();
}

void u_format_hms(char* out, double s) {
  if (s >= DBL_MAX) {
    std::snprintf(out, 16, "%8s", "");
    return;
  }
  const double h = std::floor(s / 3600);
  const double m = std::floor((s - h * 3600) / 60);
  std::snprintf(out, 16, "%02.0f:%02.0f:%02.0f", h, m, s - h * 3600 - m * 60);
}

int vk_pifoc_update_sign(sysInfo* si) {
  sysPifoc* p = si->pifoc;
  if (!p) return 0;
  p->offsetSign = si->instOn && p->offset >= p->bipolarOffset ? 1 : -1;
  return 0;
}

int vk_pifoc_update_time_on(sysInfo* si, int64_t t) {
  sysPifoc* p = si->pifoc;
  if (si_on_can_board(si) || !p) return 0;
  if (t <= 0) t = inst_time_sec();
  const int64_t dt = t - p->t1;
  if (dt == 0) return 0;
  if (p->offsetSign == 1) {
    p->te += dt;
  } else if (p->beta > 0) {
    // Relaxing along the falling curve c - beta log10(x) from where te puts the piezo now.
    const double c = p->alpha + 8 * p->beta;
    const double x0 =
        double(int32_t(std::pow(10.0, (c - vk_pifoc_curve(p->alpha, p->beta, double(int32_t(p->te)))) / p->beta)));
    const double g = vk_pifoc_curve(c, -p->beta, double(int32_t(x0 + double(dt))));
    p->te = int64_t(std::pow(10.0, (g - p->alpha) / p->beta));
  } else {
    p->te -= dt;
  }
  if (p->te < 1) p->te = 1;
  p->t1 = t;
  return 0;
}

int vk_calc_pifoc_time_gain(sysInfo* si, double* gain) {
  *gain = 0;
  if (si_on_can_board(si)) return ERR_INVALID_PARAM;
  const sysPifoc* p = si->pifoc;
  if (!p) return 0;
  double g = vk_pifoc_curve(p->alpha, p->beta, double(p->te));
  if (g < p->alpha) g = p->alpha;
  if (g < 0.8 || g > 1.15) {
    tb_printf("vk_calc_pifoc_time_gain: gain = %g is out of range [%g,%g]\n", g, 0.8, 1.15);
    return ERR_PIFOC_GAIN;
  }
  *gain = g;
  return 0;
}

int vk_pifoc_print_time_on(sysInfo* si) {
  const sysPifoc* p = si->pifoc;
  if (si_on_can_board(si) || !p) return 0;
  const int64_t days = p->te / 86400;
  char hms[16];
  u_format_hms(hms, double(p->te - days * 86400));
  tb_printf("Pifoc effective time on: %d days, %s (%d secs)\n", int(days), hms, int(p->te));
  return 0;
}

int vk_load_pifoc_info(sysInfo* si) {
  sysPifoc* p = si->pifoc;
  if (si_on_can_board(si) || !p) return ERR_INVALID_PARAM;
  const char* path = vk_pifoc_info_path(si);
  FILE* f = u_fopen_reading(path, kSettingsFileLimit);
  if (!f) {
    tb_printf("Cannot open pifoc info file %s\n", path);
    return ERR_CANT_OPEN_FILE;
  }
  char line[512];
  int line_no = 0;
  bool found = false;
  long long te = 0, t1 = 0;
  long leakage = 0;
  while (std::fgets(line, sizeof line, f)) {
    ++line_no;
    char copy[512];
    std::memcpy(copy, line, sizeof copy);
    char* save = nullptr;
    char* tok = strtok_r(copy, " \t\r\n", &save);
    if (!tok || tok[0] == '#') continue;
    char* tok2 = strtok_r(nullptr, " \t\r\n", &save);
    char* tok3 = strtok_r(nullptr, " \t\r\n", &save);
    auto number = [](const char* w, long long* v) {
      if (!w) return false;
      char* end;
      errno = 0;
      *v = std::strtoll(w, &end, 10);
      return end != w && !*end && errno == 0;
    };
    long long l = 0;
    if (!number(tok, &te) || !number(tok2, &t1) || (tok3 && !number(tok3, &l)) ||
        l < INT32_MIN || l > INT32_MAX) {
      std::fclose(f);
      tb_printf("vk_load_pifoc_info: error in file %s\n", path);
      tb_printf("Line %d:\n%s\n", line_no, line);
      return ERR_CANT_READ_FILE;
    }
    leakage = long(l);
    found = true;
    break;
  }
  std::fclose(f);
  if (!found) {
    tb_printf("vk_load_pifoc_info: empty file %s\n", path);
    return ERR_CANT_READ_FILE;
  }
  tb_printf("Pifoc info file is %s\n", path);
  tb_printf("te = %lu  t1 = %lu  leakage = %d (%g uA)\n", (unsigned long)te, (unsigned long)t1,
            int(leakage), leakage * kUaPerCount);
  const int64_t now = inst_time_sec();
  if (te < 1 || t1 < 0 || te > t1 || t1 > now) {
    tb_printf("vk_load_pifoc_info: unreasonable te or t1 value\n");
    tb_printf("te  = %d\n", int(te));
    tb_printf("t1  = %d\n", int(t1));
    tb_printf("now = %d\n", int(now));
    return ERR_PARAM_OUT_OF_RANGE;
  }
  const double ua = leakage * kUaPerCount;
  if (ua < kPifocLeakageMin || ua > kPifocLeakageMax) {
    tb_printf("vk_load_pifoc_info: leakage = %g uA is out of range [%g,%g]\n", ua, kPifocLeakageMin,
              kPifocLeakageMax);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  p->te = te;
  p->t1 = t1;
  p->leakage = int32_t(leakage);
  return 0;
}

int vk_save_pifoc_info(sysInfo* si) {
  const sysPifoc* p = si->pifoc;
  if (si_on_can_board(si) || !p) return ERR_INVALID_PARAM;
  const char* path = vk_pifoc_info_path(si);
  // A new version beside the old one, renamed over it when complete: a failed save never
  // loses the time on that the old file holds.
  ReplacingFile out;
  if (out.open(path) == 0) {
    std::fprintf(out.file(), "%u %u %d\n", unsigned(p->te), unsigned(p->t1), int(p->leakage));
    if (out.commit() == 0) return 0;
  }
  tb_printf("vk_save_pifoc_info: cannot create %s\n", path);
  return ERR_CANT_CREATE_FILE;
}

int vk_log_pifoc_diagnostic_text(sysInfo* si, const char* text) {
  if (si_on_can_board(si) || !si->pifoc) return ERR_INVALID_PARAM;
  if (vk_pifoc_log_limit == 0) {
    if (!text) tb_printf("Pifoc diagnostic log disabled\n");
    return 0;
  }
  const char* path = vk_pifoc_log_path(si);
  const int32_t limit = vk_pifoc_log_limit > 0 ? vk_pifoc_log_limit : 0;
  if (int err = u_log_to_file(path, text ? text : kLogHeader, limit, limit / 2)) {
    tb_printf("vk_log_pifoc_diagnostic: u_log_to_file failed: %s\n", tb_err_name(err));
    return err;
  }
  if (!text) {
    tb_printf("Pifoc diagnostic log file is %s\n", path);
    if (vk_pifoc_log_limit < 0) tb_printf("(size unlimited)\n");
    else tb_printf("(size limited to %d bytes)\n", int(vk_pifoc_log_limit));
  }
  return 0;
}

int vk_pifoc_move(sysInfo* si, int32_t position, int settle) {
  if (si_on_can_board(si)) return ERR_WRONG_INSTR_BOARD;
  if (int err = uz_pifoc_level(si, position)) return err;
  if (si->pifoc) si->pifoc->lastMoveTime = inst_clock_sec();
  return settle ? vk_pifoc_settle(si) : 0;
}

int vk_pifoc_settle(sysInfo* si) {
  if (!si->pifoc) return 0;
  const double wait = si->pifoc->lastMoveTime + kPifocSettleSec - inst_clock_sec();
  const int ms = int(std::lround(wait * 1000));
  if (ms > 0) inst_sleep_ms(ms);
  return 0;
}

int vk_init_pifoc(sysInfo* si) {
  if (si_on_can_board(si)) return ERR_WRONG_INSTR_BOARD;
  sysPifoc* p = si->pifoc;
  if (!p) return ERR_INVALID_PARAM;
  if (!si->rampTable) return ERR_NO_RAMP_INFO;
  g_log_si = si;
  vk_log_pifoc_diagnostic = &board_diagnostic;
  p->noGainCorrection = !si->expansionBoard && p->alpha == 1 && p->beta == 0;
  p->bipolarOffset = p->unipolarOffset = 0;
  bool bipolar = false, unipolar = false;
  for (int32_t k = 0; k < si->rampCount && !(bipolar && unipolar); ++k) {
    const rr_ramp_hdr_t& h = si->rampTable[k].hdr;
    if (!bipolar && h.polar == 'b') {
      p->bipolarOffset = h.offset;
      bipolar = true;
    } else if (bipolar && h.polar == 'u') {
      p->unipolarOffset = h.offset;
      unipolar = true;
    }
  }
  if (!bipolar) return ERR_NO_RAMP_INFO;
  p->offsetKind = 1;
  p->offset = p->bipolarOffset;
  const int64_t now = inst_time_sec();
  g_last_init = now;
  if (!g_first_init) g_first_init = now;
  if (!p->noGainCorrection) {
    if (p->te == 0) {
      if (vk_load_pifoc_info(si) != 0) {
        p->te = 1;
        p->t1 = now;
        p->leakage = 0;
      } else {
        p->offsetSign = -1;
        vk_pifoc_update_time_on(si, now);
        if (si->expansionBoard) {
          (void)vk_log_pifoc_diagnostic_text(si, nullptr);
          log_line(si, part1(now - g_first_init, p->leakage * kUaPerCount, 0), kZeroPart2,
                   date_part());
        }
      }
    } else {
      // Switched on again in the same run: the time since the switch-off counts as it was
      // (off), before the park below counts the piezo as on.
      vk_pifoc_update_time_on(si, now);
      if (si->expansionBoard) (void)vk_log_pifoc_diagnostic_text(si, "### RESET\n");
    }
    if (!p->cooked) {
      if (vk_pifoc_exercise_enabled) {
        if (int err = vk_pifoc_cook(si, nullptr, nullptr)) return err;
      } else {
        tb_printf("vk_init_pifoc: skipped pifoc cook\n");
      }
    }
  }
  p->offsetSign = p->offset == p->bipolarOffset ? 1 : -1;
  if (int err = vk_pifoc_move(si, p->offset, 0)) return err;
  if (si->expansionBoard && si->boardVersion < 6 && vk_pifoc_deglitch_enabled) {
    vk_pifoc_settle(si);
    if (int err = vk_pifoc_comp_deglitch(si))
      tb_printf("vk_init_pifoc: vk_pifoc_comp_deglitch error: %s\n", tb_err_name(err));
  }
  return 0;
}

int vk_pifoc_set_mode(sysInfo* si, int kind, int offset_kind) {
  if (si_on_can_board(si)) return ERR_WRONG_INSTR_BOARD;
  sysPifoc* p = si->pifoc;
  if (!p) return ERR_INVALID_PARAM;
  if (kind != si->phaseShiftKind && si->boardVersion >= 4) {
    if (si->phaseShiftKind == 1) {
      if (int err = vk_pifoc_move(si, 0, 0)) return err;
      p->offset = 0;
      p->offsetKind = 0;
      p->offsetSign = -1;
    }
    if (int err = uz_write_pzt_power(si, 0)) return err;
    if (int err = uz_write_pzt_type(si, kind)) return err;
    si->phaseShiftKind = kind;
    if (int err = uz_write_pzt_power(si, 1)) return err;
  }
  if (si->phaseShiftKind == 1) {
    const int32_t pos = offset_kind == 1 ? p->bipolarOffset : offset_kind == 2 ? p->unipolarOffset : 0;
    if (int err = vk_pifoc_move(si, pos, 0)) return err;
    p->offset = pos;
    p->offsetKind = offset_kind;
    p->offsetSign = pos >= p->bipolarOffset ? 1 : -1;
  }
  if (p->noGainCorrection) return 0;
  vk_pifoc_update_time_on(si, 0);
  return vk_save_pifoc_info(si);
}

int vk_update_pifoc_leakage(sysInfo* si, int force) {
  if (si_on_can_board(si)) return ERR_WRONG_INSTR_BOARD;
  sysPifoc* p = si->pifoc;
  if (!si->expansionBoard || !p) return 0;
  const bool due = si->instOn && p->offset == p->bipolarOffset &&
                   inst_clock_sec() - p->lastMoveTime > 60;
  if (!force && !due) return 0;
  int err = 0;
  bool measured = false;
  int32_t value = 0;
  std::string note;
  if (due) {
    if (uz_pifoc_leakage(si, nullptr, &value) == 0) {
      const double ua = value * kUaPerCount;
      if (ua >= kPifocLeakageMin && ua <= kPifocLeakageMax) {
        p->leakage = value;
        measured = true;
      } else {
        err = ERR_PIFOC_LEAKAGE;
        char buf[96];
        std::snprintf(buf, sizeof buf, "### LEAKAGE IS OUT OF RANGE [%g,%g] uA\n", kPifocLeakageMin,
                      kPifocLeakageMax);
        note = buf;
        tb_printf("vk_update_pifoc_leakage: leakage = %g uA is out of range [%g,%g]\n", ua,
                  kPifocLeakageMin, kPifocLeakageMax);
      }
    }
  }
  const double shown = measured ? value * kUaPerCount : force ? p->leakage * kUaPerCount : 0;
  g_part1 = part1(inst_time_sec() - g_first_init, shown, measured ? 1 : 0);
  g_part3 = date_part();
  if (force && !err) return 0;  // pending for the compensation gain
  log_line(si, g_part1, kZeroPart2, g_part3);
  if (!note.empty()) (void)vk_log_pifoc_diagnostic_text(si, note.c_str());
  else if (!measured) (void)vk_log_pifoc_diagnostic_text(si, "### INVALID LEAKAGE MEASUREMENT\n");
  return err;
}

bool vk_pifoc_ramp_compensated(sysInfo* si) {
  return si->board_type != kBoardCan && si->rampTable && si->rampIndex >= 0 &&
         si->rampIndex < si->rampCount && si->expansionBoard &&
         si->rampTable[si->rampIndex].hdr.compFilter != 0;
}

int vk_pifoc_comp_start(sysInfo* si) {
  if (si_on_can_board(si)) return ERR_WRONG_INSTR_BOARD;
  if (!si->expansionBoard) return ERR_INVALID_PARAM;
  if (!si->rampTable) return ERR_NO_RAMP_INFO;
  if (si->rampIndex < 0 || si->rampIndex >= si->rampCount) return ERR_INVALID_RAMP_INDEX;
  const rampInfo& e = si->rampTable[si->rampIndex];
  if (e.hdr.compFilter == 0) return ERR_INVALID_PARAM;
  if (int err = vk_update_pifoc_leakage(si, 1)) return err;
  const uzCompValues c{e.hdr.compGain, e.hdr.cameraInterlace, e.hdr.compFilter, e.hdr.nBuckets};
  return uz_ramp_comp_load(si, e.slot, &c);
}

int vk_get_pifoc_comp_gain(sysInfo* si, double* gain) {
  *gain = 0;
  if (si_on_can_board(si)) return ERR_WRONG_INSTR_BOARD;
  if (!si->expansionBoard || !si->pifoc) return ERR_INVALID_PARAM;
  if (!si->rampTable) return ERR_NO_RAMP_INFO;
  if (si->rampIndex < 0 || si->rampIndex >= si->rampCount) return ERR_INVALID_RAMP_INDEX;
  const rampInfo& e = si->rampTable[si->rampIndex];
  if (e.hdr.adcMid == 0) return ERR_INVALID_PARAM;
  if (int err = uz_pc_ramp_done(si)) return err;
  int32_t v[5], words[2];
  if (int err = uz_pifoc_comp(si, v, words)) return err;
  const double d = double(v[3]) - si->pifoc->leakage;
  double g = d != 0 ? (double(e.hdr.adcMid) - e.hdr.leakage) / d : 9.9999;
  char p2[96];
  std::snprintf(p2, sizeof p2, "%4.0f %7.4f %7.4f %7.4f %6.4f", e.scanLength, v[2] * kUaPerCount,
                v[3] * kUaPerCount, v[4] * kUaPerCount, g);
  log_line(si, g_part1, p2, g_part3);
  const bool early = inst_time_sec() - g_last_init <= 600;
  double lo, hi;
  if (e.hdr.grabSkip < 3) {
    lo = 0.8;
    hi = early ? 1.5 : 1.3;
  } else {
    lo = 0.2;
    hi = early ? 3.0 : 2.2;
  }
  if (!(g >= lo && g <= hi)) {
    char note[64];
    std::snprintf(note, sizeof note, "### GAIN IS OUT OF RANGE [%g,%g]\n", lo, hi);
    (void)vk_log_pifoc_diagnostic_text(si, note);
    tb_printf("vk_get_pifoc_comp_gain: gain = %g is out of range [%g,%g]\n", g, lo, hi);
    return ERR_PIFOC_GAIN;
  }
  if (e.hdr.scanCal > 0) g /= e.hdr.scanCal;
  *gain = g;
  return 0;
}

int rr_run_ramp(sysInfo* si, int settle) {
  if (si_on_can_board(si)) return ERR_WRONG_INSTR_BOARD;
  if (int err = uz_ramp_abort(si)) return err;
  inst_sleep_ms(5);
  if (int err = rr_wait_ramp_done(si, 3)) return err;
  if (!si->pifoc) return ERR_INVALID_PARAM;
  return vk_pifoc_move(si, si->pifoc->offset, settle);
}

int vk_pifoc_comp_deglitch(sysInfo* si) {
  if (si_on_can_board(si)) return ERR_WRONG_INSTR_BOARD;
  if (!si->pifoc || !si->expansionBoard) return ERR_INVALID_PARAM;
  const int index = rr_get_ramp_index(si, 0, -1, 10.2, -1, -1.0, 0);
  if (index < 0) return ERR_NO_RAMP_INFO;
  if (si->rampTable[index].hdr.compFilter == 0) return ERR_RAMP_NOT_COMP;
  if (si->rampTable[index].slot == kRampNoSlot)
    if (int err = rr_load_ramp(si, index)) return err;
  si->rampIndex = index;
  if (int err = vk_pifoc_comp_start(si)) return err;
  if (int err = rr_select_instr_ramp(si, index)) return err;
  const long secs = std::lround(si->rampTable[index].durationMs / 1000.0);
  for (long k = 0; k < secs && !u_exit_requested(); ++k) inst_sleep_ms(1000);
  (void)rr_run_ramp(si, 0);
  if (u_exit_requested()) return ERR_TIDEBASE_ABORTED;
  double gain;
  return vk_get_pifoc_comp_gain(si, &gain);
}

int vk_pifoc_cook(sysInfo* si, pifocProgress progress, void* arg) {
  if (si_on_can_board(si) || !si->pifoc) return ERR_INVALID_PARAM;
  double left = 12;
  if (progress) progress(arg, left);
  int err = uz_pifoc_level(si, 50000);
  if (!err) err = cook_rounds(5, 3, progress, arg, &left);
  if (!err) err = uz_pifoc_level(si, 10000);
  if (!err) err = cook_rounds(7, 5, progress, arg, &left);
  if (!err) si->pifoc->cooked = 1;
  const int back = vk_pifoc_move(si, si->pifoc->offset, 1);
  return err ? err : back;
}

int vk_pifoc_exercise(sysInfo* si, int cycles, pifocProgress progress, void* arg) {
  if (si_on_can_board(si)) return ERR_WRONG_INSTR_BOARD;
  sysPifoc* p = si->pifoc;
  if (!p) return ERR_INVALID_PARAM;
  auto report = [&](double left) {
    if (progress) progress(arg, left);
  };
  auto aborted = [&] { return tb_check_abort && tb_check_abort(arg); };
  const int index = rr_get_ramp_index(si, 0, 0, 25, -1, -1.0, 0);
  if (index >= 0) {
    const long a = std::lround(si->rampTable[index].durationMs / 1000.0);
    double left = double(cycles) * double(a + 2);
    if (si->rampTable[index].slot == kRampNoSlot) {
      report(left + 8);
      if (int err = rr_load_ramp(si, index)) return err;
    }
    for (int c = 0; c < cycles; ++c) {
      const double start = inst_clock_sec();
      report(left);
      if (int err = rr_select_instr_ramp(si, index)) return err;
      for (long k = 0; k < a; ++k) {
        inst_sleep_ms(1000);
        if (aborted()) {
          (void)rr_run_ramp(si, 0);
          return ERR_TIDEBASE_ABORTED;
        }
        left -= 1;
        report(left);
      }
      (void)rr_run_ramp(si, 1);
      left = double(cycles - c - 1) * (inst_clock_sec() - start);
    }
    p->cooked = 1;
    return 0;
  }
  double step = 4, left = 4.0 * cycles;
  int result = 0;
  for (int c = 0; c < cycles; ++c) {
    const double start = inst_clock_sec();
    report(left);
    if (int err = vk_pifoc_move(si, 40000, 1)) return err;
    if (aborted()) {
      result = ERR_TIDEBASE_ABORTED;
      break;
    }
    left -= step / 2;
    report(left);
    result = vk_pifoc_move(si, 20000, 1);
    if (aborted()) {
      result = ERR_TIDEBASE_ABORTED;
      break;
    }
    step = inst_clock_sec() - start;
    left = double(cycles - c - 1) * step;
  }
  (void)vk_pifoc_move(si, p->offset, 1);
  p->cooked = 1;
  return result;
}
