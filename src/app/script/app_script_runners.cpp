#include "app/app_instrument_link.h"
#include "app/script/app_script_runners.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app_access.h"
#include "app/app_host.h"
#include "app/remote/remote_access_record.h"
#include "app/script/app_script_call.h"
#include "app/script/app_script_interface.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "instrument/motion/motion.h"
#include "model/startup/abort_check.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/program_entry.h"
#include "model/startup/startup_options.h"
#include "script/session.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/platform/gp_locks.h"

int32_t scriptRunning = 0;
int32_t scriptLoadingData = 0;

namespace {


App* appOf(rt::Object* o) { return app_access::application(o); }

// The motion controller of the application's instrument, held by the application from now on;
// nil without one.
mcInfo* heldMotionController(rt::Object* o) {
  App* app = appOf(o);
  if (!app) return nullptr;
  app_access::assumeControlOfInstrHardware(app);
  return static_cast<mcInfo*>(app_access::instrumentLink(app).motionCtrlInfoPtr());
}

// The modal boxes of a run the user started; in the background nobody could answer them, so the
// log keeps their text instead.
void confirmBox(const char* text, bool error) {
  if (startupSettings.backgroundMode) {
    tb_printf("%s\n", text);
    return;
  }
  if (error)
    Dialog::confirmErrorSTR(Dialog::staticClass(), text);
  else
    Dialog::confirmSTR(Dialog::staticClass(), text);
}

struct BackgroundRun {
  rt::Object* app;
  const char* path;
};

win::DWORD backgroundEntry(void* arg) {
  auto* run = static_cast<BackgroundRun*>(arg);
  return win::DWORD(tqs_run_script(run->app, run->path, 1, nullptr, nullptr, nullptr, 0));
}

}  // namespace

int tqs_run_script(rt::Object* app, const char* path, int interactive, char* captured, double* status, char* text,
                   size_t text_size) {
  const int32_t keepInteractive = interactiveMode;
  interactiveMode = 0;
  // A run nested in another script (its runscript, or a client's) leaves the outer one running.
  const int32_t keepRunning = scriptRunning;
  scriptRunning = 1;
  App* a = appOf(app);
  const int32_t keepReport = a ? app_access::errorReportMode(a) : 0;
  if (a) app_access::errorReportMode(a, 0);
  if (status) *status = 0;
  if (text && text_size) text[0] = '\0';
  // The trace goes to the terminal stream the log writes to; a log kept elsewhere gets none.
  if (startupSettings.diagnosticOptions & kDiagTraceScripts) bi_set_trace_stream(tb_printf_stream());
  char own[kScriptTextSize] = "";
  bi_value stop{};
  // A remote client's script is confined to the client's directories, as is what it starts.
  const bool ok = traClientDataDirs
                      ? bi_run_restricted_session(app, path, traClientScriptIsOurs, traClientDataDirs,
                                                  captured ? captured : own, &stop) == 0
                      : bi_run_session(app, path, interactive, 1, nullptr, captured ? captured : own, &stop) == 0;
  if (startupSettings.diagnosticOptions & kDiagTraceScripts) bi_set_trace_stream(nullptr);
  if (ok && stop.type == BI_REAL && status) *status = stop.value.d;
  if (ok && stop.type == BI_INTEGER && status) *status = stop.value.i;
  if (stop.type == BI_STRING) {
    if (ok && text && text_size) std::snprintf(text, text_size, "%s", stop.value.s ? stop.value.s : "");
    dm_free(stop.value.s);
  }
  if (a) app_access::errorReportMode(a, keepReport);
  interactiveMode = keepInteractive;
  scriptRunning = keepRunning;
  return ok ? 1 : 0;
}

void tqs_format_error_text(const char* captured, char* output) {
  std::memset(output, 0, kScriptTextSize);
  if (!captured || !*captured) return;
  size_t n = 0;
  auto put = [&](char c) {
    if (n < kScriptTextSize - 1) output[n++] = c;
  };
  put(' ');
  for (const char* p = captured; *p && n < kScriptTextSize - 1; ++p) {
    if (*p == '\n') {
      put(' ');
      put('\n');
      put(' ');
    } else {
      put(*p);
    }
  }
}

void tqs_run_script_with_output(rt::Object* app, const char* path, int mode, char* output) {
  userAbortFlag = 0;
  app_host().pushBusy();
  mcInfo* mc = heldMotionController(app);
  if (mc) {
    (void)mc_push_pos_report(mc, false);
    app_host().flushEvents();
  }
  std::memset(traLastScriptError, 0, sizeof traLastScriptError);
  char captured[kScriptTextSize] = "";
  double status = 0;
  const bool ok = tqs_run_script(app, path, 0, captured, &status, nullptr, 0) != 0;
  if (mc) {
    (void)mc_pop_pos_report(mc);
    app_host().flushEvents();
  }
  app_host().popBusy();
  char shown[kScriptTextSize] = "";
  if (captured[0]) tqs_format_error_text(captured, shown);
  std::string text;
  if (!ok && mode == 1) {
    text = shown[0] ? " Error running script '" + std::string(path) + "': \n" + shown
                    : " Error running script '" + std::string(path) + "'. ";
    confirmBox(text.c_str(), true);
    userAbortFlag = 1;
  }
  if ((ok || mode != 2) && status != 0) {
    const long s = long(std::trunc(status));
    if (s > 0 && s != 2) {
      text = " Script '" + std::string(path) + "' returned status " + std::to_string(s) + ". \n";
      if (shown[0]) text += std::string(" Output: \n") + shown;
      confirmBox(text.c_str(), false);
    } else if (s < 0) {
      text = " Script '" + std::string(path) + "' aborted. ";
      confirmBox(text.c_str(), true);
      userAbortFlag = 1;
    }
  }
  if (!ok && mode == 2 && tra_shows_errors() && shown[0]) {
    script_ops::show_timed_message(shown, 2, 1.0f);
    userAbortFlag = 1;
  }
  if (ok && mode == 1 && shown[0]) {
    text = " Output from script '" + std::string(path) + "': \n" + shown;
    confirmBox(text.c_str(), false);
  }
  if (ok && mode == 2 && shown[0] && tra_shows_output() && !traServerInfo.printAppended) {
    text = "Output from script : " + std::string(path) + "\n" + shown;
    script_ops::show_timed_message(text.c_str(), 1, 3.0f);
  }
  if (mode == 2) userAbortFlag = 0;
  if (output) std::memcpy(output, shown, kScriptTextSize);
}

void tqs_run_script_in_background(rt::Object* app, const char* path) {
  scriptDebugSession = 1;
  // The session reads and writes the terminal the program was started from: unless both streams
  // are a terminal already, the log's streams come back to it for the session and go to the log
  // file after it.
  const bool console = !isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO);
  if (console) (void)redirectLogOutput(false);
  app_host().pushBusy();
  mcInfo* mc = heldMotionController(app);
  if (mc) (void)mc_push_pos_report(mc, false);
  BackgroundRun run{app, path};
  (void)gp_runInBackground(&backgroundEntry, &run);
  // Reports come back as they were before the session, rather than on whatever they were.
  if (mc) (void)mc_pop_pos_report(mc);
  app_host().popBusy();
  if (console) (void)redirectLogOutput(true);
  scriptDebugSession = 0;
}

int tqs_run_cell_script(rt::Object* app, const char* path, char* message) {
  message[0] = '\0';
  char captured[kScriptTextSize] = "";
  double status = 0;
  const bool ok = tqs_run_script(app, path, 0, captured, &status, nullptr, 0) != 0;
  const std::string name(path ? path : "");
  std::string text;
  if (ok) {
    const long s = long(std::trunc(status));
    if (s == 2)
      text = " Error running script '" + name + "'. ";
    else if (s > 0)
      text = " Script '" + name + "' returned status " + std::to_string(s) + ". ";
    else if (s < 0)
      text = " Script '" + name + "' aborted. ";
  } else {
    char shown[kScriptTextSize] = "";
    tqs_format_error_text(captured, shown);
    text = shown[0] ? " Error running script '" + name + "': \n" + shown : " Error running script '" + name + "'. ";
  }
  std::snprintf(message, kScriptTextSize, "%s", text.c_str());
  return message[0] ? 0 : 1;
}
