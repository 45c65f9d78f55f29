#include "main/script_binding.h"

#include <cstdio>

#include "app/script/app_script_hooks.h"
#include "app/script/app_script_interface.h"
#include "app/script/app_script_runners.h"
#include "core/hooks.h"
#include "core/system/message_box.h"
#include "desktop/desktop.h"
#include "model/cells/data_set.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "model/startup/remote_control.h"
#include "model/startup/remote_control_config.h"
#include "model/startup/startup_services.h"
#include "script/session.h"

namespace {

// A client's script runs restricted unless the remote-control configuration gives scripts full
// access. A script sent as text is the file remote control wrote for it; a script file the client
// names is read only where the client may read. The first lines of its output (with the error report of a failed run) answer the
// client; a `stop` value comes back as a number or a text.
int runClientScript(void* app, const char* path, int interactive, int capture, char* error, int errorSize, int* kind,
                    double* number, char* result, int resultSize) {
  char output[512] = "";
  bi_value stop{};
  // An abort of an earlier script (a client's abort in mode 0 arrives as the user's Escape) is
  // over once that script has ended: it must not stop this one, nor outlast this one.
  userAbortFlag = 0;
  // While it runs, a client's script is a script running for everything that asks (no dialogs,
  // no boxes held open, data read by its kind); a runner that already holds the flag gets it back.
  const int32_t keepRunning = scriptRunning;
  scriptRunning = 1;
  int32_t status = remoteScriptUnrestricted
                       ? bi_run_session(app, path, interactive, capture, nullptr, output, &stop)
                       : bi_run_restricted_session(app, path, path && trc_temp_script_path() == path,
                                                   remoteScriptDataDirs.c_str(), output, &stop);
  scriptRunning = keepRunning;
  userAbortFlag = 0;
  // The session's text is the report of a failed run, and what a good one printed: that is part
  // of its result, before a string it stopped with, and no error.
  if (status != 0) {
    if (error && errorSize > 0) std::snprintf(error, size_t(errorSize), "%s", output);
    if (stop.type == BI_STRING) dm_free(stop.value.s);
    return 1;
  }
  if (error && errorSize > 0) error[0] = 0;
  if (kind) *kind = stop.type == BI_REAL ? 1 : stop.type == BI_STRING ? 4 : 0;
  if (stop.type == BI_REAL && number) *number = stop.value.d;
  const char* last = stop.type == BI_STRING && stop.value.s ? stop.value.s : "";
  if (result && resultSize > 0) std::snprintf(result, size_t(resultSize), "%s%s", output, last);
  if (stop.type == BI_STRING) dm_free(stop.value.s);
  return 0;
}

// A script the local user or an application runs: its outcome in boxes; a failure or an abort
// leaves the user-abort flag set, which answers 1.
int runUserScript(rt::Object* app, const char* path, int mode) {
  tqs_run_script_with_output(app, path, mode, nullptr);
  return userAbortFlag ? 1 : 0;
}

int debugScript(rt::Object* app, const char* path) {
  tqs_run_script_in_background(app, path);
  return 0;
}

// A script a data cell runs for its application (an automatic analysis script): its outcome as
// the message the cell reports.
int runCellScript(rt::Object* app, const char* path, char* error, int size) {
  char message[kScriptTextSize];
  const int ok = tqs_run_cell_script(app, path, message);
  if (error && size > 0) std::snprintf(error, size_t(size), "%s", message);
  return ok ? 0 : 1;
}

}  // namespace

void install_script_interpreter() {
  bi_host host{};
  app_script_hooks(&host);
  bi_set_host(&host);
  script_services.runSession = &runClientScript;
  BaseLyr::hooks.runScript = &runUserScript;
  BaseLyr::hooks.debugScript = &debugScript;
  DataSet::scriptRunner = &runCellScript;
}
