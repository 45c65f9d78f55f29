#include "app/remote/remote_access_server.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "app/app.h"
#include "app/app_host.h"
#include "app/script/app_script_runners.h"
#include "app/views/app_vw.h"
#include "app/remote/remote_access_record.h"
#include "core/fs/config_dirs.h"
#include "core/fs/user_dirs.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "hardware/stage_control.h"
#include "analysis/vision/vision_clients.h"
#include "analysis/white_light/swl_process.h"
#include "instrument/can/can_sleep_mode.h"
#include "instrument/motion/motion.h"
#include "model/startup/abort_check.h"
#include "model/startup/remote_control.h"
#include "model/startup/startup_services.h"
#include "model/startup/startup_options.h"
#include "platform/ras/ras_compat.h"
#include "platform/ras/ras_wire.h"
#include "platform/rpc/trc_protocol.h"
#include "platform/win/window.h"
#include "script/session.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_layer_hooks.h"
#include "toolkit/platform/gp_locks.h"
#include "toolkit/platform/gp_window.h"

namespace {

constexpr size_t kValueChars = 20;
constexpr size_t kPathValueChars = 511;
constexpr int kGuiLockWaitMs = 10000;

std::unique_ptr<ras_server> g_server;
App* g_app = nullptr;
std::FILE* g_log = nullptr;

// While the server serves an application, its motion controller sends no position reports (they
// would interleave with a client's script), and while a client is connected its joystick is off,
// so that nobody at the instrument moves the stage under a client's script. What was switched
// off, and on which controller, is kept to be given back exactly once: at the end of the session
// (the joystick), at a suspension and at the end of the server (both).
struct InstrumentHold {
  mcInfo* reports = nullptr;   // the controller whose reports were pushed off
  mcInfo* joystick = nullptr;  // the controller whose joystick was pushed off
};
InstrumentHold g_hold;

mcInfo* motionOf(App* app) { return app ? static_cast<mcInfo*>(app->motionCtrlInfoPtr()) : nullptr; }

void holdPositionReports(App* app) {
  mcInfo* mc = motionOf(app);
  if (!mc || g_hold.reports == mc) return;
  if (mc_push_pos_report(mc, false) != 0) {
    if (g_log) std::fprintf(g_log, "tra_run_bkgd_server() could not disable position reports.\n");
    return;
  }
  g_hold.reports = mc;
}

// While the client holds the stage, its measurements end with the stage back at its zeros, as a
// pattern run's do.
void holdJoystick(App* app) {
  mcInfo* mc = motionOf(app);
  if (!mc || g_hold.joystick == mc) return;
  if (mc_push_joystick(mc, 0) == 0) g_hold.joystick = mc;
  stage_control_remote(g_hold.joystick != nullptr);
}

void releaseJoystick() {
  if (mcInfo* mc = g_hold.joystick) (void)mc_pop_joystick(mc);
  g_hold.joystick = nullptr;
  stage_control_remote(false);
}

void releaseInstrument() {
  releaseJoystick();
  if (mcInfo* mc = g_hold.reports) (void)mc_pop_pos_report(mc);
  g_hold.reports = nullptr;
}

// The GUI lock for work of the background thread on the program's objects; a no-op on the main
// thread while nothing runs in the background.
class GuiLock {
 public:
  GuiLock() : held_(NT_ClaimLaykitLock(kGuiLockWaitMs) != 0) {}
  ~GuiLock() {
    if (held_) NT_ReleaseLaykitLock();
  }

 private:
  bool held_;
};

std::string trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

// The value after the key: blanks and at most one "=" skipped, cut to max characters.
bool valueOf(const std::string& line, const char* key, size_t max, std::string* value) {
  size_t at = line.find(key);
  if (at == std::string::npos) return false;
  std::string rest = trim(line.substr(at + std::strlen(key)));
  if (!rest.empty() && rest[0] == '=') rest = trim(rest.substr(1));
  *value = rest.substr(0, max);
  return true;
}

bool strictNumber(const std::string& v, long long lo, long long hi, long long* out) {
  if (v.empty()) return false;
  size_t i = v[0] == '-' ? 1 : 0;
  if (i == v.size()) return false;
  for (size_t k = i; k < v.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(v[k]))) return false;
  if (v.size() > 12) return false;
  long long n = std::atoll(v.c_str());
  if (n < lo || n > hi) return false;
  *out = n;
  return true;
}

// Seconds, or "INFINITE" (-1). An empty value leaves the setting; one that is no number is
// logged and leaves it too.
void seconds(const char* key, const std::string& v, int32_t* field) {
  if (v.empty()) return;
  long long n = 0;
  if (v.find("INFINITE") != std::string::npos)
    *field = -1;
  else if (strictNumber(v, 0, INT32_MAX, &n))
    *field = int32_t(n);
  else
    tb_printf("traserver.cfg: %s: \"%s\" is no number of seconds; %d is kept\n", key, v.c_str(), *field);
}

void number(const char* key, const std::string& v, int32_t* field) {
  long long n = 0;
  if (v.empty()) return;
  if (strictNumber(v, 0, INT32_MAX, &n))
    *field = int32_t(n);
  else
    tb_printf("traserver.cfg: %s: \"%s\" is no number; %d is kept\n", key, v.c_str(), *field);
}

void allowedUsers(const std::string& v, std::vector<uid_t>* uids) {
  std::string word;
  auto take = [&] {
    if (word.empty()) return;
    long long n = 0;
    if (strictNumber(word, 0, INT32_MAX, &n)) {
      uids->push_back(uid_t(n));
    } else {
      passwd pw{};
      passwd* found = nullptr;
      char buf[4096];
      if (getpwnam_r(word.c_str(), &pw, buf, sizeof buf, &found) == 0 && found)
        uids->push_back(found->pw_uid);
      else
        tb_printf("traserver.cfg: ALLOWED USERS: no user %s\n", word.c_str());
    }
    word.clear();
  };
  for (char c : v) {
    if (c == ' ' || c == ',' || c == '\t')
      take();
    else
      word += c;
  }
  take();
}

// A directory of the user's own that others cannot write into, made 0700 when missing.
bool privateDirectory(const std::string& dir) {
  if (dir.empty() || dir[0] != '/') return false;
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 022) == 0;
}

std::vector<std::string> guiKeywords() {
  std::vector<std::string> words;
  for (int i = 0; const char* k = bi_gui_thread_keyword(i); ++i) {
    std::string up(k);
    for (char& c : up) c = char(std::toupper(static_cast<unsigned char>(c)));
    words.push_back(up);
  }
  // Statements of the interpreter that wait for the local user.
  words.push_back("INPUT");
  words.push_back("CHOOSER");
  return words;
}

// The variable an assignment command sets: a name at its start followed by "=" (not "==").
std::string assignmentTarget(const std::string& command) {
  size_t i = 0;
  while (i < command.size() && command[i] == ' ') ++i;
  size_t start = i;
  if (i >= command.size() || !(std::isalpha(static_cast<unsigned char>(command[i])) || command[i] == '_'))
    return std::string();
  while (i < command.size() && (std::isalnum(static_cast<unsigned char>(command[i])) || command[i] == '_')) ++i;
  if (i < command.size() && (command[i] == '$' || command[i] == '%')) ++i;
  std::string name = command.substr(start, i - start);
  while (i < command.size() && command[i] == ' ') ++i;
  if (i >= command.size() || command[i] != '=' || (i + 1 < command.size() && command[i + 1] == '=')) return std::string();
  return name;
}

AppVw* servedWindow() {
  AppVw* w = AppVw::clientWindow();
  return w;
}

void runClientScript(App* app, const std::string& path, char* result, const ras_config& config) {
  const std::string single = config.workDir + "/singlecommand.scr";
  traClientDataDirs = config.transferDir.c_str();
  traClientScriptIsOurs = path == single ? 1 : 0;
  char output[kScriptTextSize] = "";
  {
    GuiLock lock;
    // A remote-control client's abort ends the script that runs when it comes: one that came
    // before this script (during the last one, or while the server waited) is spent. The desktop's
    // loop, which forgets it between events, does not run while the server serves.
    clearRemoteAbort();
    tqs_run_script_with_output(app, path.c_str(), 2, output);
    std::snprintf(traServerInfo.resultText, sizeof traServerInfo.resultText, "%s", output);
  }
  traClientDataDirs = nullptr;
  traClientScriptIsOurs = 0;
  std::snprintf(result, kRasTextBytes, "%s", output);
}

// The CAN instrument's sleep mode while the server serves: the desktop, which answers the sleep
// thread's request otherwise, does not run then. The server's waits put an instrument idle its
// time to sleep, and a client's script finds it awake with its idle time restarted. The title
// tells the local user either way.
void sleepInstrumentWhenIdle() {
  sysInfo* si = can_sleep_mode_pending();
  if (!si) return;
  GuiLock lock;
  if (can_enter_sleep_mode(si) == 0) remoteAccessSetTitle(traServerInfo.serverState, servedWindow());
}

void wakeInstrument() {
  sysInfo* si = can_sleep_mode_record();
  if (!si || !can_is_asleep()) return;
  GuiLock lock;
  (void)can_exit_sleep_mode(si);  // it logs what failed; the thread runs the idle time again
  remoteAccessSetTitle(traServerInfo.serverState, servedWindow());
}

void readyInstrumentForScript() {
  if (can_is_asleep())
    wakeInstrument();
  else
    can_reset_sleep_timer();
}

int peekKey() {
  win::MSG m;
  while (win::PeekMessageA(&m, nullptr, win::WM_KEYDOWN, win::WM_SYSKEYUP, win::PM_REMOVE)) {
    if (m.message != win::WM_KEYDOWN && m.message != win::WM_SYSKEYDOWN) continue;
    switch (m.wParam) {
      case win::VK_ESCAPE: return 27;
      case win::VK_F1: return 270;
      case win::VK_F1 + 1: return 271;
      case win::VK_F1 + 3: return 273;
      case win::VK_F5: return 274;
      case win::VK_F1 + 8: return 278;
      default: break;
    }
  }
  return 0;
}

ras_hooks serverHooks(const ras_config& config) {
  ras_hooks h;
  const std::vector<std::string> keywords = guiKeywords();
  h.runScript = [config](const std::string& path, char* result) { runClientScript(g_app, path, result, config); };
  h.checkCompatible = [config, keywords](const std::string& path, std::string* line) {
    const bool ours = path == config.workDir + "/singlecommand.scr";
    const int type = g_app ? g_app->systemType() : 0;
    return ras_check_script_compatible(path, config.transferDir, keywords, type, line, ours);
  };
  h.assignmentTarget = &assignmentTarget;
  h.stateChanged = [](int state) {
    GuiLock lock;
    if (g_server) {
      std::snprintf(traServerInfo.clientMachine, sizeof traServerInfo.clientMachine, "%s",
                    g_server->clientMachine().c_str());
      traServerInfo.clientConnected = g_server->connected() ? 1 : 0;
      traServerInfo.printAppended = g_server->printAppended() ? 1 : 0;
      if (g_server->connected())
        holdJoystick(g_app);
      else
        releaseJoystick();
    }
    tra_set_executing(state == kRasRunning || state == kRasCommand);
    // Between clients the window tells of the server again, and the local user hears the
    // program's notices, whatever the last client had chosen.
    if (state == kRasWaitClient) tra_message_mode(1, servedWindow());
    remoteAccessSetTitle(state, servedWindow());
    // The strip reaches the display now: a script run next holds the GUI lock, and the main
    // thread, which gives the display what changed, would not get to it before the script ends.
    gp_sync(0);
  };
  h.messageModeChanged = [](int mode) {
    GuiLock lock;
    tra_message_mode(mode, servedWindow());
    gp_sync(0);
  };
  h.peekKey = [] { return startupSettings.backgroundMode ? 0 : peekKey(); };
  h.abortScript = [] { userAbortFlag = 1; };
  h.idle = &sleepInstrumentWhenIdle;
  h.scriptCommand = &readyInstrumentForScript;
  gp_remoteEscapeHook = [] { userAbortFlag = 1; };
  return h;
}

enum class Step { Wait, Resume, FinishGui };
struct Job {
  Step step;
  const char* result;
};

win::DWORD background(void* arg) {
  auto* job = static_cast<Job*>(arg);
  switch (job->step) {
    case Step::Resume: return win::DWORD(g_server->resume());
    case Step::FinishGui: return win::DWORD(g_server->finishGuiScript(job->result));
    case Step::Wait: break;
  }
  return win::DWORD(g_server->waitForClient());
}

void openLog() {
  char name[96] = "tsserver.log";
  if (traServerInfo.logfileTimestamp) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::snprintf(name, sizeof name, "tsserver_%u-%u-%u_%uh.%um.%us.log", unsigned(tm.tm_year + 1900),
                  unsigned(tm.tm_mon + 1), unsigned(tm.tm_mday), unsigned(tm.tm_hour), unsigned(tm.tm_min),
                  unsigned(tm.tm_sec));
  }
  int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  g_log = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (!g_log && fd >= 0) close(fd);
  traServerInfo.logFile = g_log;
}

void terminateServer() {
  releaseInstrument();
  // The local user gets the instrument back awake: once the server has put it to sleep nobody
  // would ask again, and only a client's script would wake it.
  wakeInstrument();
  if (g_server) {
    traServerInfo.exitAfterStop = g_server->exitAfterStop() ? 1 : 0;
    g_server->stop();
    g_server.reset();
  }
  if (g_log) std::fclose(g_log);
  g_log = nullptr;
  traServerInfo.logFile = nullptr;
  traServerInfo.serverRunning = traServerInfo.serverMode = traServerInfo.clientConnected = 0;
  traServerInfo.suspended = traServerInfo.suspendRequested = traServerInfo.resumeRequested = 0;
  traServerInfo.serverStopped = 1;
  traServerInfo.messageMode = 1;
  noticesOff = 0;
  tra_state.running = tra_state.executing = tra_state.client_suspended = 0;
  if (remoteAccessRecord) remoteAccessRecord->running1 = 0;
  remoteAccessSetTitle(0, servedWindow());
}

}  // namespace

void tra_parse_config(std::FILE* f, ras_config* c) {
  traServerInfo.interfaceSetting = 1;
  traServerInfo.ioMode = 1;
  traServerInfo.readTimeout = 120;
  traServerInfo.connectionTimeout = 1296000000;
  traServerInfo.packetTimeout = 30;
  traServerInfo.serialPort = 1;
  traServerInfo.baudRate = 57600;
  traServerInfo.bufferSize = 256;
  traServerInfo.scriptsAllowed = 2;
  traServerInfo.logfileTimestamp = 0;
  traServerInfo.instrumentWritesAllowed = 0;
  int32_t scripts = 2, ioMode = 1, tcpPort = 0;
  std::string transfer;
  char buffer[514];
  // A last line without its line end is read like the others: an editor that leaves the end off
  // must not lose that line's setting without a word.
  while (std::fgets(buffer, sizeof buffer, f)) {
    std::string line(buffer);
    if (!line.empty() && line.back() != '\n') {
      // Longer than a line may be: the rest of it is no setting.
      for (int ch; (ch = std::fgetc(f)) != EOF && ch != '\n';) {
      }
    }
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    std::string v;
    if (valueOf(line, "TCP PORT", kValueChars, &v)) {
      number("TCP PORT", v, &tcpPort);
      continue;
    }
    if (valueOf(line, "TCP ADDRESS", kValueChars * 3, &v)) {
      c->listen.address = v;
      continue;
    }
    if (valueOf(line, "TCP TOKEN", kPathValueChars, &v)) {
      c->listen.token = v;
      continue;
    }
    if (valueOf(line, "TRANSFER DIR", kPathValueChars, &v)) {
      transfer = v;
      continue;
    }
    if (valueOf(line, "ALLOWED USERS", kPathValueChars, &v)) {
      allowedUsers(v, &c->listen.allowedUids);
      continue;
    }
    if (valueOf(line, "INTERFACE", kValueChars, &v) && v.find("LAN") != std::string::npos) traServerInfo.interfaceSetting = 1;
    if (valueOf(line, "IOMODE", kValueChars, &v)) {
      if (v.find("BLOCKING") != std::string::npos) ioMode = 2;
      if (v.find("NON_BLOCKING") != std::string::npos) ioMode = 1;
    }
    if (valueOf(line, "READ TIMEOUT", kValueChars, &v)) seconds("READ TIMEOUT", v, &traServerInfo.readTimeout);
    if (valueOf(line, "CONNECTION TIMEOUT", kValueChars, &v))
      seconds("CONNECTION TIMEOUT", v, &traServerInfo.connectionTimeout);
    if (valueOf(line, "PACKET TIMEOUT", kValueChars, &v)) seconds("PACKET TIMEOUT", v, &traServerInfo.packetTimeout);
    if (line.find("PORT") == 0 && valueOf(line, "PORT", kValueChars, &v)) {
      std::string digits;
      for (char ch : v)
        if (std::isdigit(static_cast<unsigned char>(ch))) digits += ch;
      number("PORT", digits, &traServerInfo.serialPort);
    }
    if (valueOf(line, "BAUDRATE", kValueChars, &v)) number("BAUDRATE", v, &traServerInfo.baudRate);
    if (valueOf(line, "BUFFERSIZE", kValueChars, &v)) {
      number("BUFFERSIZE", v, &traServerInfo.bufferSize);
      if (traServerInfo.bufferSize <= 0 || traServerInfo.bufferSize > 512) traServerInfo.bufferSize = 256;
    }
    if (valueOf(line, "SCRIPTS ALLOWED", kValueChars, &v)) {
      if (v.find("ALL") != std::string::npos)
        scripts = 1;
      else if (v.find("COMPATIBLE_ONLY") != std::string::npos)
        scripts = 2;
    }
    if (valueOf(line, "INSTRUMENT WRITES", kValueChars, &v)) {
      int32_t on = 0;
      number("INSTRUMENT WRITES", v, &on);
      traServerInfo.instrumentWritesAllowed = on != 0;
    }
    if (valueOf(line, "LOGFILE TIMESTAMP", kValueChars, &v)) {
      int32_t on = 0;
      number("LOGFILE TIMESTAMP", v, &on);
      traServerInfo.logfileTimestamp = on != 0;
    }
  }
  traServerInfo.ioMode = ioMode;
  if (ioMode == 2) traServerInfo.readTimeout = -1;
  traServerInfo.scriptsAllowed = int16_t(scripts);
  c->readTimeout = traServerInfo.readTimeout;
  c->connectionTimeout = traServerInfo.connectionTimeout;
  c->packetTimeout = traServerInfo.packetTimeout;
  c->scriptsAllowed = scripts;
  c->listen.tcp = tcpPort > 0;
  c->listen.port = tcpPort;
  if (transfer.empty() && u_user_dir(UserDir::Data, &transfer, true)) transfer += "/transfer";
  c->transferDir = transfer;
  tb_printf("Remote access: READ TIMEOUT = %d, CONNECTION TIMEOUT = %d, PACKET TIMEOUT = %d seconds\n",
            c->readTimeout, c->connectionTimeout, c->packetTimeout);
  tb_printf("Remote access: SCRIPTS ALLOWED = %s, TRANSFER DIR = %s, %s\n", scripts == 1 ? "ALL" : "COMPATIBLE_ONLY",
            c->transferDir.c_str(), c->listen.tcp ? "TCP" : "Unix-domain socket");
}

namespace {

// The server's settings: the configuration directory's file, else the current directory's.
std::FILE* openServerConfig() {
  if (const char* dir = tb_get_config_dir()) {
    const std::string installed = std::string(dir) + "/traserver.cfg";
    if (std::FILE* f = u_fopen_reading(installed.c_str(), kSettingsFileLimit)) return f;
  }
  return u_fopen_reading("./traserver.cfg", kSettingsFileLimit);
}

}  // namespace

int tra_read_config(ras_config* config, std::string* error) {
  std::FILE* f = openServerConfig();
  if (!f) {
    *error = "Unable to find traserver.cfg.. error cannot set access interface";
    return 0;
  }
  tra_parse_config(f, config);
  std::fclose(f);
  std::string work, why;
  if (!trc_private_dir(&work, &why)) {
    *error = "no private runtime directory for the work files: " + why;
    return 0;
  }
  config->workDir = work;
  if (!privateDirectory(config->transferDir)) {
    *error = "TRANSFER DIR " + config->transferDir + " is no private directory of this user";
    return 0;
  }
  return 1;
}

std::string tra_title_text(int state, const char* machine, bool asleep) {
  const std::string host = machine ? machine : "";
  std::string text;
  switch (state) {
    case 0: text = "[ Remote Access Offline ] "; break;
    case 1: text = "[ Remote Access Control - Idle - No Host ] "; break;
    case 2: text = "[ Remote Access Control - Idle - Controlled by " + host; break;
    case 3:
    case 4: text = "[ Remote Access Control - Busy - Controlled by " + host; break;
    case 5: text = "[ Remote Access Control - Suspended ] "; break;
    case 6:
      text = "[ Remote Access Control - Resumed ] ";
      if (!host.empty()) text += " - Controlled by " + host;
      break;
    case 7: text = "[ Remote Access Control - Unable to Create ] "; break;
    default: return std::string();
  }
  if (text.find(']') == std::string::npos) text += " ] ";
  if (asleep) {
    size_t at = text.find("  ");
    text.insert(at == std::string::npos ? text.size() : at, " - Sleep Mode");
  }
  return text;
}

void remoteAccessSetTitle(int state, rt::Object* window) {
  if (state < 0 || state > 7) {
    if (state == kRasSending) traServerInfo.serverState = int16_t(state);
    return;
  }
  traServerInfo.serverState = int16_t(state);
  if (remoteAccessRecord) remoteAccessRecord->state = state;
  auto* w = window && window->isKindOf(AppVw::staticClass()) ? static_cast<AppVw*>(window) : nullptr;
  if (!w || w->appTitleBarHidden()) return;
  const std::string text = tra_title_text(state, traServerInfo.clientMachine, can_is_asleep());
  w->traStrInfo(text.c_str());
  if (w->isTraClientDisplay()) w->traUpdateTitle();
}

void tra_clear_client_display(rt::Object* window) {
  auto* w = window && window->isKindOf(AppVw::staticClass()) ? static_cast<AppVw*>(window) : nullptr;
  if (!w || !w->isTraClientDisplay()) return;
  w->traClientDisplay(0);
  w->traUpdateTitle();
}

void tra_message_mode(int mode, rt::Object* window) {
  const int was = traServerInfo.messageMode;
  traServerInfo.messageMode = mode;
  noticesOff = mode == 2 || mode == 4;
  if (mode == 2 || mode == 4) {
    tra_clear_client_display(window);
    return;
  }
  auto* w = window && window->isKindOf(AppVw::staticClass()) ? static_cast<AppVw*>(window) : nullptr;
  if (!w) return;
  w->traClientDisplay(1);
  if (was == 2 || was == 4) remoteAccessSetTitle(traServerInfo.serverState, w);
}

TraResume tra_resume_decision(int permission, bool clientConnected) {
  if (!clientConnected || permission == 1) return TraResume::Ask;
  return permission == 2 ? TraResume::Resume : TraResume::Deny;
}

bool tra_server_serving() { return g_server && !g_server->suspended(); }
bool tra_client_connected() { return g_server && g_server->connected(); }
bool tra_suspended() { return g_server && g_server->suspended(); }

App* tra_select_client_app(App* app) {
  AppVw* w = AppVw::clientWindow();
  App* shown = w ? w->client() : nullptr;
  if (!shown || shown == app) return app;
  // Another application is served from now on: the previous one has its instrument back.
  releaseInstrument();
  return shown;
}

int tra_send_status_report(int number, char* errorText) {
  std::string error;
  const int result = g_server ? g_server->sendStatusReport(number, &error) : (error = "Invalid Handle", 2);
  if (errorText) std::snprintf(errorText, kRasTextBytes, "%s", error.c_str());
  return result;
}

void tra_delete_work_files() {
  std::string dir;
  if (!trc_private_dir(&dir)) return;
  for (const char* f : kRasWorkFiles) unlink((dir + "/" + f).c_str());
}

void install_remote_access_services() {
  remote_access_services.sendStatusReport = [](int number, int* out) {
    char error[kRasTextBytes];
    const int result = tra_send_status_report(number, error);
    if (out) *out = result;
    return result;
  };
  remote_access_services.terminateServer = [](char*) {
    if (g_server) terminateServer();
  };
  remote_access_services.deleteTempFiles = &tra_delete_work_files;
  // The desktop's logging switch reaches a running server at once.
  remote_access_services.serverLoggingChanged = [](int on) {
    traServerInfo.serverLogging = on ? 1 : 0;
    if (g_server) g_server->setServerLogging(on != 0);
  };
  // The start-up connects the VisionPro server when asked (nonzero: connected); the exit ends the
  // Sherlock link and its virtual camera.
  remote_access_services.startVisionServer = [] { return VisionProInit() == 0 ? 1 : 0; };
  remote_access_services.shutdownVisionClient = [] { return WayfarerShutdown(); };
  // A white-light analysis, of a scan or of a reloaded scan file, tells the client it starts.
  swli_set_status_report([](int number) {
    int out = 0;
    (void)remote_access_services.sendStatusReport(number, &out);
  });
}

int tra_run_server_mode(App* app) {
  app_host().flushEvents();
  gp_postRepaint();
  if (g_server && g_server->suspended()) app = tra_select_client_app(app);
  g_app = app;
  if (!g_server) {
    ras_config config;
    std::string error;
    if (!tra_read_config(&config, &error)) {
      tb_printf("Remote access: %s\n", error.c_str());
      Dialog::confirmErrorSTR(Dialog::staticClass(), " Error. Unable to find server configuration file.");
      remoteAccessSetTitle(0, servedWindow());
      traServerInfo.serverStopped = 1;
      return 1137;
    }
    if (AppVw* w = servedWindow()) w->traClientDisplay(1);
    openLog();
    g_server = std::make_unique<ras_server>(config, serverHooks(config));
    // The user's abort of a long task is not the client's: the request loop's waits ignore it
    // (Escape reaches the loop through its own key check).
    g_server->link().abortCheck = [] { return noAbortCheck(nullptr) != 0; };
    g_server->setLog(g_log);
    traServerInfo.serverLogging = startupSettings.serverLogging ? 1 : 0;
    g_server->setServerLogging(traServerInfo.serverLogging != 0);
    if (g_server->start(&error)) {
      tb_printf("Remote access: %s\n", error.c_str());
      g_server.reset();
      remoteAccessSetTitle(7, servedWindow());
      traServerInfo.serverStopped = 1;
      Dialog::confirmErrorSTR(Dialog::staticClass(), " Unable to create Remote Access Server");
      return 1136;
    }
    tb_printf("Remote access: server listening on %s\n", g_server->where().c_str());
    traServerInfo.serverRunning = traServerInfo.serverMode = 1;
    traServerInfo.serverStopped = 0;
    traServerInfo.validConnections = 0;
    tra_state.running = tra_state.display = 1;
    if (remoteAccessRecord) remoteAccessRecord->running1 = 1;
  }
  Job job{g_server->suspended() ? Step::Resume : Step::Wait, nullptr};
  holdPositionReports(app);
  if (g_server->connected()) holdJoystick(app);
  traServerInfo.suspended = 0;
  tra_state.client_suspended = 0;
  char result[kRasTextBytes] = "";
  for (;;) {
    const auto end = ras_server::End(gp_runInBackground(&background, &job));
    if (end == ras_server::kGuiScript) {
      // A script that needs the GUI thread runs here; the reply follows on the background thread.
      g_server->runGuiScript(result);
      job = Job{Step::FinishGui, result};
      continue;
    }
    if (end == ras_server::kSessionEnded) {
      job = Job{Step::Wait, nullptr};
      continue;
    }
    if (end == ras_server::kSuspended) {
      traServerInfo.suspended = 1;
      traServerInfo.functionKey = g_server->functionKey();
      traServerInfo.suspendPermission = int16_t(g_server->suspendPermission());
      tra_state.client_suspended = 1;
      releaseInstrument();
      wakeInstrument();
      app_host().showFor(" Remote Access Server Has Been Suspended ", 1.0);
      gp_postRepaint();
      return 0;
    }
    tb_printf("Remote access: the server ends%s%s\n", g_server->lastError().empty() ? "" : ": ",
              g_server->lastError().c_str());
    terminateServer();
    return 1038;
  }
}
