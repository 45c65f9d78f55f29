#include "model/startup/program_main.h"

#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/hooks.h"
#include "core/lib_init.h"
#include "core/numeric/fft_config.h"
#include "core/system/loaded_modules.h"
#include "core/system/message_box.h"
#include "core/system/runtime_config.h"
#include "core/system/signal_trap.h"
#include "core/system/system_names.h"
#include "core/text/string_util.h"
#include "core/sys_info.h"
#include "instrument/motion/motion.h"
#include "instrument/rqi/rqi_tables.h"
#include "instrument/system_queries.h"
#include "runtime/class_def.h"
#include "runtime/error_hook.h"
#include "runtime/exit_messages.h"
#include "model/startup/abort_check.h"
#include "model/startup/app_list.h"
#include "model/startup/error_text.h"
#include "model/startup/program_entry.h"
#include "model/startup/remote_control.h"
#include "model/startup/remote_control_config.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"

swinfoT swinfo;
void (*toolkitInitHook)() = nullptr;

namespace {

// The instrument hardware's exit messages, delivered through the object run time's list.
class InterfHwExit : public rt::Object {
  TS_OBJECT(InterfHwExit)
 public:
  void clearAllVideoMonitors(int32_t status) { instrument_services.clearAllVideoMonitors(status); }
  void shutdownAllInstruments(int32_t status) { instrument_services.shutdownAllInstruments(status); }
};


void releaseRemoteAccess() {
  if (!remoteAccessRecord) return;
  if (remoteAccessServerRunning(remoteAccessRecord)) {
    char line[256] = "";
    remote_access_services.deleteTempFiles();
    remote_access_services.terminateServer(line);
  } else {
    remote_access_services.deleteTempFiles();
  }
  dm_free(remoteAccessRecord);
  remoteAccessRecord = nullptr;
}

// A line logged only with diagnostics on (-z, +z): what the program finds missing that no user
// needs to hear of, kept for whoever looks into the instrument.
int printForDiagnostics(const char* fmt, ...) {
  if (!startupSettings.diagnosticsEnabled) return 0;
  char line[1024];
  va_list args;
  va_start(args, fmt);
  const int n = std::vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  tb_printf("%s", line);
  return n;
}

void writeBanner(int32_t count, char** vector) {
  time_t now = std::time(nullptr);
  tb_printf("%s", std::ctime(&now));
  tb_printf("Tessaray Version %d.%d.%d%s %s  %s\n", programVersion.major, programVersion.minor, programVersion.bug,
            programVersion.branch ? programVersion.branch : "", messageText(kMsgCopyright), swinfo.date);
  const char* exe = u_module_path();
  if (exe[0]) tb_printf("Executable: %s\n", exe);
  tb_printf("Command line: ");
  for (int32_t i = 0; i < count; ++i) tb_printf("%s ", vector[i]);
  tb_printf("\nPID: %d\n", int(getpid()));
  char name[kSystemNameBytes];
  if (u_get_user_name(name)) tb_printf("User: %s\n", name);
  char host[16];
  if (u_get_computer_name(host, sizeof host) == 0) tb_printf("Host: %s\n", host);
  const char* cwd = u_getcwd();
  if (cwd[0]) tb_printf("Working directory: %s\n", cwd);
  const char* cfg = tb_get_config_dir();
  tb_printf("Config directory: %s\n", cfg ? cfg : "NULL");
}

void applyOptions(bool* loadListFile, bool* initHardware, bool* runScript) {
  for (int32_t i = 0; startupOptionList && i < startupOptionList->count; ++i) {
    const char* name = startupOptionList->entries[i].name;
    const char* value = startupOptionList->entries[i].value;
    auto is = [&](const char* n) { return strxcmp(name, n) == 0; };
    startupSettingsT& s = startupSettings;
    if (is("-app") || is("+app")) {
      addStartupApp(name, value);
    } else if (is("-cfg")) {
      *loadListFile = false;
    } else if (is("+cfg")) {
      *loadListFile = false;
      readAppConfigFile(value);
    } else if (is("-printgrey") || is("-imagegrey")) {
      desktop_services.printColorScheme(3);
      s.printGrey = 1;
      if (is("-imagegrey")) s.imageGrey = 1;
    } else if (is("-imgbgcwhite")) {
      s.imageWhiteBackground = 1;
    } else if (is("-windowsDialog")) {
      s.useWindowsDialogs = 1;
    } else if (is("-noWindowsDialog")) {
      s.useWindowsDialogs = 0;
    } else if (is("-screenKeyboard")) {
      s.screenKeyboard = 1;
    } else if (is("-touchScreen")) {
      s.touchScreen = 1;
    } else if (is("-DNAUS")) {
      s.nonAsciiUnitSymbols = 0;
    } else if (is("-noDropDownMenus")) {
      s.dropDownMenus = 0;
    } else if (is("-noEchoBox")) {
      s.echoBox = 0;
    } else if (is("-leaveSherlockRunning")) {
      s.leaveSherlockRunning = 1;
    } else if (is("-disableMultiTest")) {
      s.disableMultiTest = 1;
    } else if (is("-disableDynamicMEMS")) {
      s.disableDynamicMems = 1;
    } else if (is("-staticOrderSlice")) {
      s.staticOrderSlice = 1;
    } else if (is("-oldSlicePrintFormat")) {
      s.oldSlicePrintFormat = 1;
    } else if (is("-ignore")) {
      *initHardware = false;
    } else if (is("-z")) {
      s.diagnosticsEnabled = 1;
    } else if (is("+z")) {
      s.diagnosticsEnabled = 1;
      s.diagnosticOptions |= parseOptionNumber(value);
    } else if (is("-pifoclog")) {
      s.pifocLogMaxSize = 0;
    } else if (is("+pifoclog")) {
      s.pifocLogMaxSize = static_cast<int32_t>(parseOptionNumber(value));
    } else if (is("-script") || is("+script")) {
      desktop_services.scriptFilename(value);
      if (is("+script")) *runScript = true;
    } else if (is("-SWLI_Alloc")) {
      // Without an instrument layer to reserve them the frames are not reserved either.
      const auto alloc = instrument_services.swliAllocFromSpec;
      if ((!alloc || alloc(value)) && dialog_services.confirmError)
        dialog_services.confirmError(" SWLI memory allocation failed. ");
    }
  }
}

void loadFftConfiguration() {
  if (tb_load_fft_config(nullptr) == 0) return;
  void* box = dialog_services.showMessage(" Creating FFT configuration. \n This may take several minutes. ", 0);
  int err = tb_make_fft_config(nullptr);
  userAbortFlag = 0;
  dialog_services.removeMessage(box);
  // A termination asked for while measuring is served now, not after the rest of the start-up.
  serveExitRequest();
  if (err != 0 && err != ERR_TIDEBASE_ABORTED) {
    char text[1200];
    std::snprintf(text, sizeof text, " Create FFT configuration failed: %s. ", messageText(errorNumToMessage(err)));
    dialog_services.confirmError(text);
  }
}

// The thread running the orderly exit; a second call on it ends the process at once, and a call
// on another thread waits for the first to end it.
std::atomic<bool> exiting{false};
std::atomic<std::thread::id> exitingThread{};
// The thread the program started on, which owns the windows and the object layer.
std::thread::id mainThread{};

// An exit request the main loop could not serve, its thread stuck in a call that does not return:
// the orderly exit runs here instead.
void exitOnUnservedSignal(int sig) {
  tb_printf("Exit requested by signal %d\n", sig);
  abandonRemoteControlRequests();
  exitProgram(256 + sig);
}
constexpr int kUnservedExitGraceMs = 1000;

// The last steps of every exit: the FFT plans kept, the time and, for a signal, which one.
void endLog(int status, time_t now) {
  if (tb_save_fft_config(nullptr) != 0) tb_printf("Cannot save the FFT configuration.\n");
  tb_printf("%s", std::ctime(&now));
  if (status > 256 && status < 256 + 65)
    tb_printf("Program ended on signal %d (%s)\n", status - 256, u_signal_name(status - 256));
  std::fflush(stdout);
  std::fflush(stderr);
}

}  // namespace

TS_CLASS(InterfHwExit, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("clearAllVideoMonitors:", clearAllVideoMonitors),
         TS_OP("shutdownAllInstruments:", shutdownAllInstruments));

// A programming slip met by one call (a wrong argument, an unknown selector) costs that call, not
// the user's unsaved work: it is reported, in a box or, with no one to answer it, in the log
// alone, and the call answers nil.
void runtimeErrorReport(rt::Object* context, const char* fmt, va_list args) {
  if (startupSettings.backgroundMode)
    u_runtime_error(context, fmt, args);
  else
    u_runtime_error_box(context, fmt, args);
}

void loadRuntimeConfig(const char* path) {
  if (tb_read_runtime_config(path, &runtimeConfig) != 0) std::memset(&runtimeConfig, 0, sizeof runtimeConfig);
}

void applyFftLimits(const char* iniPath) {
  int max2d = 6;
  int max1d = 8;
  char value[32];
  if (iniPath && u_read_ini_value(iniPath, "FFT", "Max2DPower", 1, value, sizeof value)) max2d = std::atoi(value);
  if (iniPath && u_read_ini_value(iniPath, "FFT", "Max1DPower", 1, value, sizeof value)) max1d = std::atoi(value);
  tb_set_fft_config_limits(max2d, max1d);
  double memory = 0;
  if (getramsize(&memory) == 0) tb_set_fft_config_memory(memory);
}

void programMain(int32_t count, char** vector) {
  mainThread = std::this_thread::get_id();
  // 1-3: clean switches, the run time's error report, the remote-access record.
  startupSettings.diagnosticsEnabled = 0;
  startupSettings.diagnosticOptions = 0;
  userAbortFlag = 0;
  rt::set_error_hook(&runtimeErrorReport);
  u_quit_program = &quitProgram;
  u_fatal_cleanup = &releaseRemoteAccess;
  remoteAccessRecord = static_cast<remoteAccessRecordT*>(dm_alloc(sizeof(remoteAccessRecordT)));
  if (remoteAccessRecord) {
    std::memset(remoteAccessRecord, 0, sizeof *remoteAccessRecord);
    remoteAccessRecord->commHandle = -1;
    remoteAccessRecord->state = 1;
    remoteAccessRecord->mode = 2;
  }
  // 4-6: the library, the toolkit, the version and the banner.
  tb_lib_init();
  if (toolkitInitHook) toolkitInitHook();
  std::memset(&swinfo, 0, sizeof swinfo);
  if (readProgramVersion()) {
    swinfo.type = 1;
    swinfo.vers = {programVersion.major, programVersion.minor, programVersion.bug};
    std::snprintf(swinfo.date, sizeof swinfo.date, "%.29s", __DATE__ " " __TIME__);
  }
  writeBanner(count, vector);
  // 7-8: the initialisation file and the run-time settings.
  char ini[kIniPathBytes] = "";
  int found = 0;
  if (tb_get_tessaray_ini_file_path(&found, 1, ini) == 0 && ini[0]) {
    if (found) {
      tb_printf("Found existing Tessaray INI file: %s\n", ini);
      loadRuntimeConfig(ini);
    } else {
      tb_printf("Created Tessaray INI file: %s\n", ini);
      loadRuntimeConfig(nullptr);
    }
  }
  applyFftLimits(ini[0] ? ini : nullptr);
  initTextEditorPath();
  // 9-12: the desktop, hidden in background mode.
  if (findStartupOption("-backgroundMode")) {
    startupSettings.backgroundMode = 1;
    startupSettings.serverLogging = 1;
    if (remoteAccessRecord) remoteAccessRecord->backgroundMode = 1;
  }
  desktop_services.create("Tessaray", startupSettings.backgroundMode);
  // 13-15: the options.
  clearAppList();
  startupAppList.count = 0;
  bool loadListFile = true, initHardware = true, runScript = false;
  applyOptions(&loadListFile, &initHardware, &runScript);
  tb_printf("%s\n", messageText(startupSettings.diagnosticsEnabled ? kMsgDiagnosticsOn : kMsgDiagnosticsOff));
  // An instrument without the RQI tables is usual: their loading's lines are for diagnostics.
  rqi_table_printf = &printForDiagnostics;
  desktop_services.showDiagnosticOptions();
  // 16-21: the application list, the traps and hooks, the hardware.
  if (loadListFile) desktop_services.loadConfig();
  u_install_signal_handlers(nullptr);
  u_set_unserved_exit_action(&exitOnUnservedSignal, kUnservedExitGraceMs);
  if (desktop_services.watchExitRequests) desktop_services.watchExitRequests();
  tb_check_abort = &checkAbort;
  // The system's motion controller is every application's: the abort check polls its events.
  motionStateHook = [](void* context, int* before) {
    mcInfo* mc = mc_system_record(&sysInfoTable[0]);
    return context && mc ? mc_poll_state(mc, before) : -1;
  };
  tb_check_abort_now = &checkUserInterrupt;
  tb_flush_events = &flushPendingEvents;
  InterfHwExit* hw = rt::make<InterfHwExit>();
  rt::add_exit_message(hw, rt::sel<"clearAllVideoMonitors:">);
  rt::add_exit_message(hw, rt::sel<"shutdownAllInstruments:">);
  // The remote-control server listens from here, so that a client's abort reaches the hardware's
  // long waits (the search for home positions); its other requests wait until the loop runs.
  holdRemoteControlRequests();
  initRemoteControl(nullptr);
  if (initHardware) instrument_services.initAllInterfHardware();
  clearRemoteAbort();  // an abort asked for during start-up ended the wait it came in, no more
  // A termination asked for during the switch-on or the homing ended the wait it came in (the
  // abort check answers it) and the steps after it: the program ends now.
  serveExitRequest();
  ntGetLoadedModules();
  // 22-27: FFT plans, vision server, applications, script, remote control.
  loadFftConfiguration();
  tb_printf("\n");
  if (runtimeConfig.vp_auto_start) {
    void* box = dialog_services.showMessage(" Starting VisionPro server.", 0);
    int ok = remote_access_services.startVisionServer();
    dialog_services.removeMessage(box);
    if (!ok) dialog_services.confirmError(" Error starting VisionPro server");
    serveExitRequest();
  }
  if (startupAppList.count > 0) {
    void* box = dialog_services.showMessage(" Loading applications. ", 1.0);
    dialog_services.removeMessage(box);
    loadStartupApps();
    openStartupApps();
    serveExitRequest();
  }
  if (runScript) desktop_services.userRunScript();
  serveRemoteControlRequests();
  // 28: the event loop.
  desktop_services.controlStart();
  // Without a window an application named on the command line that could not be loaded means the
  // work asked for was not done; with one the user saw the message and carried on.
  quitProgram(startupNamedAppFailures() > 0 && !desktop_services.hasWindow() ? 1 : 0);
}

void exitProgram(int status) {
  u_exit_request_taken();
  if (exiting.exchange(true)) {
    if (exitingThread.load() == std::this_thread::get_id()) std::_Exit(status);
    for (;;) pause();
  }
  exitingThread.store(std::this_thread::get_id());
  if (mainThread != std::thread::id{} && std::this_thread::get_id() != mainThread) {
    // The last resort for a main thread stuck in a call that does not return: the windows, the
    // objects and the servers belong to that thread and may be in use there, so only what needs
    // none of them is done here (the instruments are shut down, the FFT plans saved), and no
    // static destructor runs under the main thread's feet.
    if (instrument_services.shutdownAllInstruments) instrument_services.shutdownAllInstruments(status);
    endLog(status, std::time(nullptr));
    std::_Exit(status);
  }
  desktop_services.savePlacement();
  rt::deliver_exit_messages(status);
  desktop_services.terminate();
  time_t now = std::time(nullptr);
  if (!startupSettings.leaveSherlockRunning) remote_access_services.shutdownVisionClient();
  releaseRemoteAccess();
  // The remote-control server's threads end before the process does.
  if (getRemoteControlState() != kRemoteOff) setRemoteControlState(kRemoteOff);
  endLog(status, now);
  std::exit(status);
}

void quitProgram(int status) { exitProgram(status); }

void serveExitRequest() {
  if (int sig = u_exit_requested()) {
    tb_printf("Exit requested by signal %d\n", sig);
    exitProgram(256 + sig);
  }
}
