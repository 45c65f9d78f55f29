// The interferometer hardware's start-up, shut-down and reset of the instrument devices: frame
// grabber and camera, instrument board, the simulated FTP instrument, the Snapfringe subtraction
// files, the waveform generator and the motion controller; the clients' video monitor and the FTP
// materials file.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/fs/file_util.h"
#include "core/hooks.h"
#include "core/system/serial_port.h"
#include "core/system/signal_trap.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "desktop/desktop.h"
#include "files/ftp_materials.h"
#include "files/syscal/syscal.h"
#include "files/zernike_file.h"
#include "hardware/interf_hw.h"
#include "instrument/acq_manager.h"
#include "instrument/board_link.h"
#include "instrument/boards/ftp_board.h"
#include "instrument/boards/pifoc.h"
#include "instrument/frame_grabber.h"
#include "instrument/gpib/wave_gen.h"
#include "instrument/inst_dispatch.h"
#include "instrument/live_display.h"
#include "instrument/motion/motion.h"
#include "instrument/motion/pendant_menu.h"
#include "instrument/video_overlay.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/program_entry.h"
#include "model/startup/program_main.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "runtime/char_string.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/platform/gp_api.h"
#include "toolkit/display/cursor.h"

namespace {

bool g_started = false;
// The process's one interferometer hardware, whether or not it is in the collection.
InterfHw* g_hw = nullptr;
std::string g_calibration_path;
snapfringeSubtract g_subtract[kSysInfoCount];

void* ui_show(const char* text) { return dialog_services.showMessage(text, 0); }
void ui_remove(void* box) { dialog_services.removeMessage(box); }
int ui_decide(const char* text) { return Dialog::decideSTR(nullptr, text); }
int ui_decide_error(const char* text) { return Dialog::decideErrorSTR(nullptr, text); }
int ui_decide_warning(const char* text) { return Dialog::decideWarningSTR(nullptr, text); }
int ui_decide_error_yes_no(const char* text, const char* yes, const char* no) {
  return Dialog::decideErrorSTRyesSTRnoSTR(nullptr, text, yes, no);
}
void ui_confirm_error(const char* text) { Dialog::confirmErrorSTR(nullptr, text); }
void ui_view_log_file() {
  if (BaseLyr* d = BaseLyr::desktop()) d->viewLogFile();
}
void ui_quit(int status) { quitProgram(status); }

std::string own_calibration_file() {
  const char* found = nullptr;
  if (tb_find_config_file(tb_get_host_suffix_name(1), &found) == 0 && found) return found;
  return "";
}

bool background() { return startupSettings.backgroundMode != 0; }

std::string formatted(const char* format, const char* arg) {
  char text[2048];
  std::snprintf(text, sizeof text, format, arg ? arg : "");
  return text;
}

// Where nobody can answer a quit question: the report for the supervising program, then the
// program ends with status 1.
// The explanation follows, so that the log says why as the question would have.
void background_report(int message, const char* explanation) {
  const std::string m = messageText(message);
  const size_t nl = m.find('\n');
  tb_printf("\n%s", "TS_INST_INIT_ERR");
  tb_printf("\n%s", (nl == std::string::npos ? m : m.substr(0, nl + 1)).c_str());
  if (explanation && *explanation) tb_printf("%s\n", explanation);
  interf_hw_ui.quit(1);
}

// A quit question of the start-up: true when the program is to end (the quit has been asked
// for; in the program it does not come back).
bool ask_quit(int message, const char* explanation) {
  if (background()) {
    background_report(message, explanation);
    return true;
  }
  if (interf_hw_ui.decideError(formatted(messageText(message), explanation).c_str())) {
    interf_hw_ui.quit(0);
    return true;
  }
  return false;
}

// The two lines of the calibration-error report, the shorter centred against the longer.
std::string two_lines(const char* a, const char* b) {
  const int la = int(std::strlen(a)), lb = int(std::strlen(b));
  const int wa = la >= lb ? la : la + (lb - la) / 2;
  const int wb = lb >= la ? lb : lb + (la - lb) / 2;
  char text[1024];
  std::snprintf(text, sizeof text, "%*s\n%*s", wa, a, wb, b);
  return text;
}

// True when the program is to end.
bool calibration_error_report() {
  const char* a = messageText(454);
  if (background()) {
    tb_printf("\n%s", "TS_INST_INIT_ERR");
    tb_printf("\n%s", a);
    interf_hw_ui.quit(1);
    return true;
  }
  const bool to_file = logFilePath[0] != '\0';
  const char* b = messageText(to_file ? 70 : 66);
  const int yes = interf_hw_ui.decideError(two_lines(a, b).c_str());
  if (!to_file) {
    if (yes) interf_hw_ui.quit(0);
    return yes != 0;
  }
  if (yes) interf_hw_ui.viewLogFile();
  if (interf_hw_ui.decideError(messageText(66))) {
    interf_hw_ui.quit(0);
    return true;
  }
  return false;
}

bool calibration_file_error(int e) {
  switch (e) {
    case ERR_CAN_ZOOM_IDS:
    case ERR_INVALID_PARAM:
    case ERR_NO_MEM:
    case ERR_SB_CALFILE_INCOMPLETE:
    case ERR_SB_CALFILE_INCONSISTENT:
    case ERR_SB_CALFILE_INVALID:
    case ERR_SB_CALFILE_SYNTAX:
    case ERR_SB_CALFILE_VALUE_RANGE: return true;
    default: return false;
  }
}

bool board_link_events(const sysInfo* si) {
  const int t = si->system_type;
  return si->board_type == kBoardRqi && (t == 4 || t == 8 || t == 18 || t == 19);
}

void enable_link_events(sysInfo* si) { (void)gp_enableDevEvents(intptr_t(*si_comm_port(si))); }

// What shows while a step runs: the box goes as soon as the step returns.
template <typename Step>
int with_box(const char* text, Step step) {
  void* box = interf_hw_ui.show(text);
  const int e = step();
  interf_hw_ui.remove(box);
  return e;
}

// An error of the switch-on in words: with a port that could not be opened, which port, and the
// system's reason; with a part of the instrument that is missing, which one and where it was
// looked for.
std::string switch_on_error_text(int e) {
  std::string text = errorNumToText(e);
  if (*sio_open_failure()) text += "\n " + std::string(sio_open_failure()) + " ";
  if (*inst_on_failure()) text += "\n " + std::string(inst_on_failure()) + " ";
  return text;
}

// The switch-on of the instrument with its questions; true when start-up goes on normally,
// false when the record was reset (or the program is to end: *quit).
bool switch_on_instrument(sysInfo* si, bool* quit) {
  sio_clear_open_failure();
  int e = with_box(" Initializing instrument. ", [&] { return inst_on(si, 0); });
  if (!e || u_exit_requested()) return !e;
  const int yes =
      background() ? 1 : interf_hw_ui.decideError(formatted(messageText(432), switch_on_error_text(e).c_str()).c_str());
  if (yes) {
    sio_clear_open_failure();
    e = with_box(" Initializing instrument (second try). ", [&] { return inst_on(si, 0); });
    if (!e) return true;
    *quit = ask_quit(433, switch_on_error_text(e).c_str());
    return false;
  }
  if (interf_hw_ui.decideError(messageText(66))) {
    interf_hw_ui.quit(0);
    *quit = true;
  }
  return false;
}

// The simulated FTP instrument of an FTP system without its board; false when the user chose to
// go on without the later steps (or to quit: *quit).
bool simulate_ftp(sysInfo* si, bool* quit) {
  if (int e = ftp_load_materials(si)) {
    *quit = ask_quit(458, errorNumToText(e));
    return false;
  }
  const std::time_t now = std::time(nullptr);
  char when[32];
  std::snprintf(when, sizeof when, "%.24s", std::ctime(&now));
  tb_printf("Fake FTP Instrument on %s\n", when);
  if (si->ftp && si->ftp->logFile[0]) {
    char line[600];
    std::snprintf(line, sizeof line, "FTP Log File: %s\n", si->ftp->logFile);
    tb_printf("%s", line);
    const std::string text = std::string("# ") + line;
    (void)u_log_to_file(si->ftp->logFile, text.c_str(), si->ftp->logLimit1, si->ftp->logLimit2);
  }
  return true;
}

constexpr const char* kSubtractFiles[9] = {nullptr,       "f_0_58.zfr", "f_0_7.zfr", "f_1_0.zfr",  "f_1_5.zfr",
                                           "f_2_4.zfr",   "f_3_3.zfr",  "f_4_8.zfr", "ac_25_6.zfr"};

void load_subtract_files(sysInfo* si) {
  snapfringeSubtract* slots = sf_subtract_slots(si);
  if (!slots) return;
  const char* dir = tb_get_config_dir();
  for (int s = 0; s < 9; ++s) {
    slots->loaded[s] = 0;
    slots->zernike[s] = zerngenInfo{};
    if (!kSubtractFiles[s]) continue;
    char path[1024];
    if (dir && *dir) std::snprintf(path, sizeof path, "%s/%s", dir, kSubtractFiles[s]);
    else std::snprintf(path, sizeof path, "./%s", kSubtractFiles[s]);
    struct swinfo sw{};
    windowInfo window{};
    const int e = df_read_zfr_file(path, &slots->attr[s], &slots->zernike[s], &sw, &window);
    // A slot is flagged only when both its records were read.
    if (!e) {
      slots->loaded[s] = 1;
    } else {
      slots->zernike[s] = zerngenInfo{};
      if (si->system_type == kSystemRwx) {
        tb_printf("Error reading Snapfringe Subtract file: %s\n", path);
        tb_printf("\tError Code = %s\n", tb_err_name(e));
      }
    }
  }
}

// The frame grabber's close and reset: the live-display module and the acquisition library go;
// a reset reads the calibration again and restarts live video.
void fg_close(sysInfo* si) {
  if (!acq_library()) return;
  pl_stop(si);
  (void)ld_release();
  acq_mgrclose(si);
}

int fg_reset(sysInfo* si) {
  fg_close(si);
  if (int e = acq_mgrinit(1, g_calibration_path.c_str())) return e;
  return fg_set_live(si, 1);
}

void close_wave_gen(sysInfo* si) {
  if (dwg_function_table.output_off) (void)dwg_function_table.output_off(si);
  (void)gpib_close_wave_gen(si);
  dwg_reset_table(si);
}

void free_text(rt::CharString* s) {
  if (s) s->free();
}

bool is_interf(rt::Object* o) { return o && o->isKindOf(InterfHw::staticClass()); }

template <typename Fn>
void each_interf(Fn fn) {
  rt::OrdCltn* all = InstrHw::instrHardwareCltn();
  for (uint32_t i = 0; i < all->size(); ++i)
    if (rt::Object* o = all->at(int(i)); is_interf(o)) fn(static_cast<InterfHw*>(o));
}

}  // namespace

namespace {
constexpr interfHwUi kDefaultUi{ui_show,           ui_remove,        ui_decide,        ui_decide_error,
                                ui_decide_warning, ui_decide_error_yes_no, ui_confirm_error, ui_view_log_file,
                                ui_quit};
}  // namespace

interfHwUi interf_hw_ui = kDefaultUi;
std::string (*interf_hw_calibration_file)() = own_calibration_file;

void interf_hw_default_ui() { interf_hw_ui = kDefaultUi; }

snapfringeSubtract* sf_subtract_slots(const sysInfo* si) {
  if (!si || si < sysInfoTable || si >= sysInfoTable + kSysInfoCount) return nullptr;
  return &g_subtract[si - sysInfoTable];
}

const rt::Class* InterfHw::initAllInterfHardware(const rt::Class* cls) {
  if (g_started) return cls;
  g_started = true;
  (void)instrHardwareCltn();
  g_calibration_path = interf_hw_calibration_file ? interf_hw_calibration_file() : "";
  if (g_calibration_path.empty()) {
    tb_printf("No instrument hardware\n");
    userAbortFlag = 0;
    return cls;
  }
  sysInfo* si = &sysInfoTable[0];
  InterfHw* hw = nullptr;
  bool quit = false;
  // Steps 6 to 11 run only on a record that came up; a NO resets it and goes on at step 12.
  auto run = [&]() -> bool {
    const int e = with_box(" Initializing frame grabber. ", [&] { return acq_mgrinit(1, g_calibration_path.c_str()); });
    if (e) {
      if (calibration_file_error(e)) {
        quit = calibration_error_report();
      } else {
        // Another program of the user's holding the camera is said in words the user can act on.
        const char* why = e == ERR_CANT_LOCK_FILE ? messageText(226) : errorNumToText(e);
        tb_printf("Error initializing frame grabber: %s\n", why);
        quit = ask_quit(431, why);
      }
      if (!quit) syscal_reset(si);
      return false;
    }
    if (si->touchScreen) startupSettings.screenKeyboard = 1;
    hw = g_hw = withSysInfo(staticClass(), si);
    if (si->board_type) instrHardwareCltn()->add(hw);
    if (startupSettings.diagnosticsEnabled) vk_pifoc_exercise_enabled = vk_pifoc_deglitch_enabled = false;
    vk_pifoc_log_limit = startupSettings.pifocLogMaxSize;
    if (u_exit_requested()) return false;
    if (si->board_type && !switch_on_instrument(si, &quit)) {
      if (!quit) syscal_reset(si);
      return false;
    }
    if (u_exit_requested()) return false;
    if (int live = with_box(" Initializing camera. ", [&] { return fg_set_live(si, 1); })) {
      quit = ask_quit(430, errorNumToText(live));
      if (!quit) syscal_reset(si);
      return false;
    }
    if (board_link_events(si)) enable_link_events(si);
    return true;
  };
  (void)run();
  // A termination signal ends the start-up's steps: the program ends once this returns.
  if (quit || u_exit_requested()) return cls;
  if (!si->board_type && si->system_type == kSystemFtp && !simulate_ftp(si, &quit)) {
    userAbortFlag = 0;
    return cls;
  }
  load_subtract_files(si);
  if (si->board_type && hw) {
    hw->initDynWaveGen(1);
    if (!u_exit_requested()) hw->initMotionCtrl(1);
  }
  userAbortFlag = 0;
  return cls;
}

const rt::Class* InterfHw::shutdownAllInstruments(const rt::Class* cls) {
  tb_printf("Shutting down all instruments\n");
  each_interf([](InterfHw* hw) {
    sysInfo* si = hw->si_;
    if (!si) return;
    if (si->system_type == kSystemFtp && interactiveMode) free_text(hw->saveFtpMaterials(1, 1));
    if (si->frameGrabberType) {
      tb_printf("Closing frame grabber\n");
      fg_close(si);
      tb_printf("Frame grabber closed\n");
    }
    if (si->board_type) {
      tb_printf("Closing instrument board\n");
      (void)inst_off(si);
      tb_printf("Instrument board closed\n");
    }
    if (mcInfo* mc = mc_system_record(si); mc && mc->comm_handle != -1) {
      tb_printf("Closing motion controller\n");
      (void)mc_close(si, mc);
      tb_printf("Motion controller closed\n");
    }
    if (si->gpibDev) {
      tb_printf("Closing waveform generator\n");
      close_wave_gen(si);
      tb_printf("Waveform generator closed\n");
    }
  });
  tb_printf("All instruments shut down\n");
  return cls;
}

const rt::Class* InterfHw::clearAllVideoMonitors(const rt::Class* cls) {
  tb_printf("Clearing all video monitors\n");
  each_interf([](InterfHw* hw) { hw->clearVideoMonitor(); });
  tb_printf("All video monitors cleared\n");
  return cls;
}

InterfHw* InterfHw::clearVideoMonitor() {
  if (si_ && si_->frameGrabberType) (void)pl_clear_overlay(si_);
  return this;
}

InterfHw* InterfHw::newClientApp(rt::Object* app) {
  if (app != activeApp() && si_ && si_->videoMonitorUsed) clearVideoMonitor();
  InstrHw::newClientApp(app);
  return this;
}

InterfHw* InterfHw::removeClientApp(rt::Object* app) {
  if (app && app == activeApp() && si_ && si_->videoMonitorUsed) {
    clearVideoMonitor();
    if (si_->system_type == kSystemFtp && interactiveMode) free_text(saveFtpMaterials(1, 1));
  }
  InstrHw::removeClientApp(app);
  return this;
}

rt::CharString* InterfHw::reset() {
  sysInfo* si = si_;
  int e = 0;
  if (si->frameGrabberType) e = fg_reset(si);
  if (!e && si->board_type == kBoardCan) {
    e = inst_sequences.can_reset_bridge ? inst_sequences.can_reset_bridge(si) : ERR_WRONG_INSTR_BOARD;
    for (int i = 0; i < 6 && !e; ++i) {
      inst_sleep_ms(1000);
      if (tb_flush_events) tb_flush_events();
    }
    if (!e) e = inst_sequences.can_inst_on ? inst_sequences.can_inst_on(si) : ERR_WRONG_INSTR_BOARD;
  } else if (!e && si->board_type) {
    e = inst_on(si, 0);
    if (!e && board_link_events(si)) enable_link_events(si);
  }
  if (!e && !dt_load_system_menus(si)) return nullptr;
  if (!e) initDynWaveGen(0);
  if (!e) return nullptr;
  char text[1024];
  std::snprintf(text, sizeof text, " Error resetting instrument. \n%s ", errorNumToText(e));
  return rt::make<rt::CharString>(text);
}

InterfHw* InterfHw::initDynWaveGen(int32_t startup) {
  sysInfo* si = si_;
  if (!si || !si->gpibDev) return this;
  // At start-up an open device is opened afresh; otherwise it stays open with its status cleared.
  if (gpib_open_wave_gen(si, startup ? 0 : 1) == 0) dwg_map_functions(si);
  else close_wave_gen(si);
  return this;
}

rt::CharString* InterfHw::saveFtpMaterials(int32_t ask, int32_t report) {
  ftpInfo* f = si_ ? si_->ftp : nullptr;
  if (!f || !f->materials || !f->materialsFile[0]) return nullptr;
  if (f->materialsChanged && ask) {
    int yes = 1;
    if (!background()) {
      Cursor::push(Cursor::builtin(Cursor::kArrow));
      yes = interf_hw_ui.decideWarning(
          " The FTP materials information was changed. \n Do you want to save the changes ? ");
      Cursor::pop();
    }
    if (!yes) return nullptr;
  }
  const int e = ftp_write_materials_file(f->materialsFile, f->materials);
  if (!e) {
    f->materialsChanged = 0;
    return nullptr;
  }
  char text[512];
  std::snprintf(text, sizeof text, " Error writing FTP materials file: \n %s ", tb_err_name(e));
  if (!report) return rt::make<rt::CharString>(text);
  if (background()) tb_printf("\n%s", text);
  else interf_hw_ui.confirmError(text);
  return nullptr;
}

int32_t InterfHw::motionCtrlTilt() const {
  const mcInfo* mc = si_ ? static_cast<const mcInfo*>(si_->motionCtrlInfo) : nullptr;
  if (!mc) return 169;
  return mc->r_axis != MC_AXIS_NOT_FOUND && mc->p_axis != MC_AXIS_NOT_FOUND ? 0 : 168;
}

int32_t InterfHw::motionCtrlFocus() const {
  const mcInfo* mc = si_ ? static_cast<const mcInfo*>(si_->motionCtrlInfo) : nullptr;
  if (!mc) return 223;
  // The FTP gauge focuses on its first stage axis.
  const uint16_t focus = si_->system_type == kSystemFtp ? mc->A_axis : mc->z_axis;
  return focus != MC_AXIS_NOT_FOUND ? 0 : 222;
}

void InterfHw::resetProcessState() {
  if (g_hw) g_hw->free();
  g_hw = nullptr;
  g_started = false;
  resetMotionProcessState();
}
