#include "desktop/desktop.h"
#include "desktop/std_icon_vw.h"
#include "runtime/owners.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/hooks.h"
#include "core/key_codes.h"
#include "core/system/message_box.h"
#include "desktop/logo_window.h"
#include "instrument/system_queries.h"
#include "toolkit/graphics/disp_object.h"
#include "runtime/class_def.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/program_entry.h"
#include "model/startup/remote_control.h"
#include "model/startup/remote_control_config.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/pointer_popup.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/geometry/pt_arith.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/dialogs/confirmer.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/platform/gp_event.h"

TS_CLASS(BaseLyr, BaseLayer, TS_BORDER_LAYER_DESC "i@@", rt::Archivable::no, TS_FIELDS(),
         TS_OP("applicationLayer", applicationLayer), TS_OP("scriptFilenameSTR:", scriptFilenameSTR),
         TS_OP("userRunScript", userRunScript), TS_OP("userChooseAndRunScript", userChooseAndRunScript),
         TS_OP("runScriptFile:", runScriptFile),
         TS_OP("runScriptForApp:scriptFilenameSTR:", runScriptForAppScriptFilenameSTR),
         TS_OP("userDebugScript", userDebugScript),
         TS_OP("setupScriptDebugSessionForApp:scriptFilenameSTR:", setupScriptDebugSessionForAppScriptFilenameSTR),
         TS_OP("viewLogFile", viewLogFile), TS_OP("showDiskUsage", showDiskUsage),
         TS_OP("showMemoryUsage", showMemoryUsage),
         TS_OP("printScreen", printScreen), TS_OP("doFileOps", doFileOps),
         TS_OP("showDiagnosticOptions", showDiagnosticOptions), TS_OP("toggleSpecialDiagnostics", toggleSpecialDiagnostics),
         TS_OP("enableDisableWindowsDialogs", enableDisableWindowsDialogs),
         TS_OP("enableDisableScreenKeyboard", enableDisableScreenKeyboard),
         TS_OP("enableDisableTouchScreenOptions", enableDisableTouchScreenOptions),
         TS_OP("enableDisableServerLogging", enableDisableServerLogging),
         TS_OP("echoBoxReadoutsEnabled", echoBoxReadoutsEnabled), TS_OP("remoteControlProcessEvent", remoteControlProcessEvent),
         TS_OP("performLater:selector:", performLater), TS_OP("cancelLater:", cancelLater));

namespace {
BaseLyr* g_desktop = nullptr;
void (*g_serve)() = nullptr;
int32_t g_iconAnimation = 1;

constexpr int32_t kKeyF11 = kKeyF1 + 10;

int askEnableDisable(const char* question) {
  // Nobody could answer without a window or while a script or a client runs the program.
  if (!interactiveMode || modalBackground()) return -1;
  return Dialog::enableDisableFeatureSTR(nullptr, question);
}

int askConfirmation(const char* question) {
  // Nobody could answer: the question takes its non-interactive answer, no.
  if (!interactiveMode || modalBackground()) return 0;
  return Confirmer::askSTR(question);
}

// The library asks its questions through the desktop while there is one.
int desktopConfirm(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format ? format : "", args);
  va_end(args);
  return BaseLyr::hooks.confirm ? BaseLyr::hooks.confirm(text) : 0;
}
tb_confirm_fn g_confirmBefore = nullptr;

int noScriptRunner(rt::Object*, const char* path, int) {
  tb_printf("No script interpreter: %s is not run\n", path);
  return 1;
}

// Sets the flag from the answer to the question; a question nobody could answer changes nothing.
void enableDisable(const char* question, int32_t* flag) {
  const int answer = BaseLyr::hooks.enableDisable ? BaseLyr::hooks.enableDisable(question) : -1;
  if (answer >= 0) *flag = answer ? 1 : 0;
}

bool anyControlHeld() { return gp_currentEvent.modifiers & (kModLeftControl | kModRightControl); }
bool isKey(int32_t code) { return gp_currentEvent.type == kEvKeyboard && gp_currentEvent.key_code == code; }

// What the local user does with the pointer and the keys, as against paints, timers and devices.
bool isUserInput(uint32_t type) {
  return (type >= kEvRightButtonUp && type <= kEvCursorMove) || type == kEvKeyboard || type == kEvKeyboardUp ||
         type == kEvPendantKey || type == kEvMouseWheel;
}

}  // namespace

BaseLyr::Hooks BaseLyr::hooks = {&noScriptRunner, nullptr, &askEnableDisable, &askConfirmation};

BaseLyr* BaseLyr::desktop() { return g_desktop; }

void BaseLyr::serveBetweenEvents(void (*serve)()) { g_serve = serve; }

BaseLyr* BaseLyr::withoutWindow(const rt::Class* cls, PT extent) {
  if (!cls || !cls->isSubclassOf(staticClass())) cls = staticClass();
  auto* d = static_cast<BaseLyr*>(BaseLayer::onDisplay(cls, nullptr));
  if (d) d->extent(extent);
  return d;
}

BaseLyr* BaseLyr::initialize() {
  // The root's window icon is the desktop's own icon class, made by the inherited start.
  BaseLayer::windowIconMaker([](BaseLayer* root) -> rt::Object* { return WindowIcon::forRoot(root); });
  BaseLayer::initialize();
  g_desktop = this;
  if (tb_confirm != &desktopConfirm) {
    g_confirmBefore = tb_confirm;
    tb_confirm = &desktopConfirm;
  }
  return this;
}

void BaseLyr::terminate() {
  later_.clear();
  removeStartupLogo();
  if (g_desktop == this) {
    g_desktop = nullptr;
    if (tb_confirm == &desktopConfirm && g_confirmBefore) tb_confirm = g_confirmBefore;
    g_confirmBefore = nullptr;
  }
  BaseLayer::terminate();
}

void BaseLyr::betweenEvents() {
  std::vector<Later> work;
  work.swap(later_);
  for (const Later& l : work)
    if (l.receiver->respondsTo(l.op)) l.receiver->perform(l.op);
  if (g_serve) g_serve();
  if (debugPending_) runDebugSession();
}

BaseLyr* BaseLyr::performLater(rt::Object* receiver, rt::Sel op) {
  if (receiver) later_.push_back({receiver, op});
  return this;
}

BaseLyr* BaseLyr::cancelLater(rt::Object* receiver) {
  std::erase_if(later_, [&](const Later& l) { return l.receiver == receiver; });
  return this;
}

// ---- the loop

Layer* BaseLyr::controlStart() {
  if (hasWindow()) return BaseLayer::controlStart();
  quit_ = false;
  for (;;) {
    betweenEvents();
    if (quit_ || !servesWithoutWindow()) break;
    // Sleeps until another thread posts a request or an exit is asked for.
    dev_wait_hook(-1);
  }
  return this;
}

Layer* BaseLyr::controlTerminate() {
  quit_ = true;
  return BaseLayer::controlTerminate();
}

bool BaseLyr::servesWithoutWindow() { return getRemoteControlState() != kRemoteOff; }

BaseLyr* BaseLyr::showStartupLogo() {
  if (logo_ || !hasWindow()) return this;
  logo_ = static_cast<Layer*>(DispObject::create(LogoWindow::staticClass()));
  if (!logo_) return this;
  logo_->attachTo(this);
  logo_->outsideOrigin(pt_make(centerX() - logo_->outsideWidth() / 2, centerY() - logo_->outsideHeight() / 2));
  if (visible()) logo_->show();
  return this;
}

BaseLyr* BaseLyr::removeStartupLogo() {
  if (!logo_) return this;
  Layer* logo = logo_;
  logo_ = nullptr;
  logo->erase();
  logo->removeFromBackLayer();
  logo->deleteLayer();
  return this;
}

int BaseLyr::confirmQuit() {
  removeStartupLogo();
  return BaseLayer::confirmQuit();
}

int BaseLyr::processEvent() {
  const uint32_t type = gp_currentEvent.type;
  if (logo_ && (type == kEvLeftButtonDown || type == kEvRightButtonDown || type == kEvMiddleButtonDown ||
                type == kEvKeyboard))
    removeStartupLogo();
  // A request is nobody else's event, even when remote control did not take it.
  if (type == kEvRemoteRequest) {
    remoteControlProcessEvent();
    return 1;
  }
  if (remoteControlEnabled && getRemoteControlState() == kRemoteActive && isUserInput(type)) {
    // The client controls the program: the local user's input has no effect but remote
    // control's own keys.
    remoteControlProcessEvent();
    return 1;
  }
  return BaseLayer::processEvent();
}

int BaseLyr::keyboardEvent() {
  if (isKey(kKeyF11)) {
    rt::Object* app = frontApplication();
    if (!remoteAccessServerRunning(remoteAccessRecord) || startupSettings.backgroundMode || !app)
      return remoteControlProcessEvent();
    if (app->respondsTo(rt::sel<"userRemoteAccess">)) app->perform(rt::sel<"userRemoteAccess">);
    return 1;
  }
  return BaseLayer::keyboardEvent();
}

int BaseLyr::remoteControlProcessEvent() {
  if (!remoteControlEnabled) return 0;
  const uint32_t type = gp_currentEvent.type;
  const bool f11 = isKey(kKeyF11);
  const int32_t state = getRemoteControlState();
  // A request is served while the server runs (idle or active).
  if (state != kRemoteOff && type == kEvRemoteRequest) {
    serveRemoteControlRequest(gp_currentEvent.key_code);
    return 1;
  }
  switch (state) {
    case kRemoteOff:
      if (f11 && !anyControlHeld()) {
        setRemoteControlState(kRemoteIdle);
        return 1;
      }
      break;
    case kRemoteIdle:
      if (f11) {
        setRemoteControlState(anyControlHeld() ? kRemoteOff : kRemoteActive);
        return 1;
      }
      break;
    case kRemoteActive:
      if (isKey(kKeyEscape)) {
        setRemoteControlState(kRemoteIdle);
        return 1;
      }
      break;
    default:
      break;
  }
  if ((type == kEvKeyboard || type == kEvPendantKey) && gp_currentEvent.character == 3) {
    // The client's control ends before the desktop's loop does.
    if (state == kRemoteActive) setRemoteControlState(kRemoteIdle);
    controlTerminate();
    return 1;
  }
  return 0;
}

Menu1* BaseLyr::desktopCommandsMenu() {
  auto entry = [this](const char* label, rt::Sel op) {
    return Menu::strSelectorReceiver(Menu1::staticClass(), label, op, this);
  };
  auto* menu = static_cast<Menu1*>(Menu::str(Menu1::staticClass(), "Desktop"));
  menu->append(entry("Run Script", rt::sel<"userChooseAndRunScript">));
  menu->append(entry("Debug Script", rt::sel<"userDebugScript">));
  menu->append(entry("View Log File", rt::sel<"viewLogFile">));
  menu->append(entry("Disk Usage", rt::sel<"showDiskUsage">));
  menu->append(entry("Memory Usage", rt::sel<"showMemoryUsage">));
  menu->append(entry("Print Screen", rt::sel<"printScreen">));
  menu->append(entry("File Operations", rt::sel<"doFileOps">));
  menu->append(entry("Diagnostic Options", rt::sel<"showDiagnosticOptions">));
  auto* switches = static_cast<Menu1*>(Menu::str(Menu1::staticClass(), "Options"));
  switches->append(entry("Special Diagnostics", rt::sel<"toggleSpecialDiagnostics">));
  switches->append(entry("Windows Dialogs", rt::sel<"enableDisableWindowsDialogs">));
  switches->append(entry("Touch Screen Keyboard", rt::sel<"enableDisableScreenKeyboard">));
  switches->append(entry("Touch Screen Options", rt::sel<"enableDisableTouchScreenOptions">));
  switches->append(entry("Remote Access Server Logging", rt::sel<"enableDisableServerLogging">));
  menu->append(switches);
  return menu;
}

// ---- scripts

BaseLyr* BaseLyr::scriptFilenameSTR(const char* path) {
  scriptFile_ = path ? path : "";
  return this;
}

BaseLyr* BaseLyr::userRunScript() {
  if (scriptFile_.empty()) return chooseScriptFile();
  if (hooks.runScript) hooks.runScript(nullptr, scriptFile_.c_str(), 1);
  return this;
}

BaseLyr* BaseLyr::userChooseAndRunScript() { return chooseScriptFile(); }

BaseLyr* BaseLyr::chooseScriptFile() {
  if (!scriptFile_.empty()) {
    if (hooks.runScript) hooks.runScript(nullptr, scriptFile_.c_str(), 1);
    return this;
  }
  tb_printf("userRunScript: no script file\n");
  u_message_box(MB_OK | MB_ICONWARNING, "Tessaray", " No script file is set. ");
  return this;
}

rt::Object* BaseLyr::runScriptFile(const char* path) {
  scriptFilenameSTR(path);
  if (!scriptFile_.empty() && hooks.runScript) hooks.runScript(nullptr, scriptFile_.c_str(), 1);
  return nullptr;
}

int32_t BaseLyr::runScriptForAppScriptFilenameSTR(rt::Object* app, const char* path) {
  return hooks.runScript ? hooks.runScript(app, path ? path : "", 1) : -1;
}

BaseLyr* BaseLyr::userDebugScript() {
  if (scriptFile_.empty()) {
    tb_printf("userDebugScript: no script file\n");
    return this;
  }
  if (hooks.debugScript)
    hooks.debugScript(nullptr, scriptFile_.c_str());
  else if (hooks.runScript) {
    // Without a debugger the script runs as an ordinary run, and the log says so.
    tb_printf("No script debugger: %s runs without it\n", scriptFile_.c_str());
    hooks.runScript(nullptr, scriptFile_.c_str(), 1);
  }
  return this;
}

BaseLyr* BaseLyr::setupScriptDebugSessionForAppScriptFilenameSTR(rt::Object* app, const char* path) {
  debugApp_ = app;
  debugFile_ = path ? path : "";
  debugPending_ = !debugFile_.empty();
  return this;
}

void BaseLyr::runDebugSession() {
  // Forgotten before it starts, so that a session set up by the script runs after it.
  rt::Object* app = debugApp_;
  std::string file;
  file.swap(debugFile_);
  debugApp_ = nullptr;
  debugPending_ = false;
  if (hooks.debugScript)
    hooks.debugScript(app, file.c_str());
  else if (hooks.runScript) {
    tb_printf("No script debugger: %s runs without it\n", file.c_str());
    hooks.runScript(app, file.c_str(), 1);
  }
}

// ---- commands

BaseLyr* BaseLyr::viewLogFile() {
  std::fflush(stdout);
  std::fflush(stderr);
  if (!logFilePath[0]) {
    tb_printf("viewLogFile: the log goes to the terminal\n");
    u_message_box(MB_OK, "Tessaray", " The log goes to the terminal the program was started from. ");
    return this;
  }
  if (openInTextEditor(logFilePath) == 0) return this;
  char full[PATH_MAX];
  const char* where = realpath(logFilePath, full) ? full : logFilePath;
  u_message_box(MB_OK | MB_ICONWARNING, "Tessaray", " No viewer could be started for the log file. \n %s ", where);
  return this;
}

BaseLyr* BaseLyr::showDiskUsage() {
  // A table cut short (the drives could not be listed, or the buffer ran out) still shows what
  // it holds.
  char text[512];
  u_disk_usage_text(text, sizeof text);
  u_message_box(MB_OK | MB_ICONINFORMATION, "Tessaray", "%s", text);
  return this;
}

BaseLyr* BaseLyr::showMemoryUsage() {
  ::showMemoryUsage(1);
  return this;
}

int BaseLyr::printScreen() {
  if (!hasWindow()) {
    tb_printf("printScreen: there is no window to print\n");
    return 0;
  }
  const int result = printView();
  if (result != 0)
    u_message_box(MB_OK | MB_ICONERROR, "Tessaray", " The screen was not printed: \n no printer could be reached. ");
  return result;
}

BaseLyr* BaseLyr::doFileOps() {
  tb_printf("doFileOps: the desktop has no file manager\n");
  return this;
}

const char* diagnostic_option_name(uint32_t bit) {
  // One name for each bit, from the lowest up.
  static const char* const kNames[32] = {
      "Keep all intensity buckets",
      "Keep SWLI diagnostic data",
      "Save SWLI diagnostic data",
      "FDA time report (F6)",
      "Cross Hatch - Periodic Pattern",
      "FDA save diag files to fda_diag",
      "Trace TessaScript",
      "Auto seq non-stop",
      "Auto seq next scan length",
      "Auto seq random scan length",
      "Auto seq random interval",
      "Simul acquire with generate",
      "Debug Auto Null",
      "No scan region culling",
      "Debug auto focus and tilt",
      "AFT save FDA data",
      "AFT save height data",
      "AFT don't move",
      "Random focus zero",
      "Random tilt zero",
      "Auto save converted phase data",
      "Random light level",
      "Live view during pattern",
      "Fast subnyquist scans",
      "No phase processing",
      "Debug pre-connect",
      "Use VexorCal",
      "Debug pattern script",
      "Time analysis",
      "FTP enable diagnostics",
      "Enable manual shutter",
      "Ramp diagnostics"};
  for (int i = 0; i < 32; ++i)
    if (bit == uint32_t(1) << i) return kNames[i];
  return nullptr;
}

BaseLyr* BaseLyr::showDiagnosticOptions() {
  const uint32_t word = startupSettings.diagnosticOptions;
  if (!word) {
    tb_printf("Diagnostic options: NONE\n");
    return this;
  }
  tb_printf("Diagnostic options:\n");
  for (int i = 0; i < 32; ++i)
    if (const uint32_t bit = uint32_t(1) << i; word & bit) tb_printf("    %s\n", diagnostic_option_name(bit));
  return this;
}

BaseLyr* BaseLyr::toggleSpecialDiagnostics() {
  startupSettings.diagnosticsEnabled = startupSettings.diagnosticsEnabled ? 0 : 1;
  const char* said = messageText(startupSettings.diagnosticsEnabled ? kMsgDiagnosticsOn : kMsgDiagnosticsOff);
  tb_printf("%s\n", said);
  if (!visible()) return this;
  // Told beside the pointer until the user moves away or does anything else.
  rt::Owned<StringLayer> note(StringLayer::str(nullptr, said));
  note->borderWidth(2);
  if (stdYellow) note->insideColor(stdYellow);
  if (stdBlack) note->color(stdBlack);
  note->extent(pt_add(note->defaultExtent(), pt_make(10, 6)));
  note->setVisible(0);
  addFrontLayer(note.get());
  showPointerPopup(note.get());
  removeFrontLayer(note.get());
  return this;
}

BaseLyr* BaseLyr::enableDisableWindowsDialogs() {
  enableDisable(" Enable or disable windows dialogs ", &startupSettings.useWindowsDialogs);
  return this;
}
BaseLyr* BaseLyr::enableDisableScreenKeyboard() {
  enableDisable(" Enable or disable touch screen pop-up keyboard ", &startupSettings.screenKeyboard);
  return this;
}
BaseLyr* BaseLyr::enableDisableTouchScreenOptions() {
  enableDisable(" Enable or disable touch screen options ", &startupSettings.touchScreen);
  return this;
}
BaseLyr* BaseLyr::enableDisableServerLogging() {
  const int32_t before = startupSettings.serverLogging;
  enableDisable(" Enable or disable remote access server logging ", &startupSettings.serverLogging);
  if (startupSettings.serverLogging != before && remote_access_services.serverLoggingChanged)
    remote_access_services.serverLoggingChanged(startupSettings.serverLogging);
  return this;
}
int32_t BaseLyr::serverLogging() { return startupSettings.serverLogging; }

int32_t BaseLyr::echoBoxReadoutsEnabled() const { return startupSettings.echoBox; }
int32_t BaseLyr::iconAnimation() { return g_iconAnimation; }
void BaseLyr::iconAnimation(int32_t on) { g_iconAnimation = on ? 1 : 0; }
