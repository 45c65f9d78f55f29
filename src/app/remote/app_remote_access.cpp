// The application's commands of remote-access server mode: the button and F11 enter it, and
// resume it after a suspension as the client's permission allows.
#include "app/app.h"
#include "app/app_host.h"
#include "app/remote/remote_access_record.h"
#include "app/remote/remote_access_server.h"
#include "core/hooks.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_services.h"
#include "toolkit/dialogs/dialog.h"

// Blocks until the server is suspended or has ended; the result is dropped because the caller asks
// tra_suspended() and tra_server_serving() instead.
App* App::userRemoteAccessServer() {
  app_host().flushEvents();
  app_host().pushBusy();
  userAbortFlag = 0;
  (void)tra_run_server_mode(this);
  // State 5 is the suspended one. The log stays open across a suspension, while the end of the
  // server closes it and nulls the pointer.
  if (traServerInfo.serverState == 5 && traServerInfo.logFile) {
    std::fprintf(traServerInfo.logFile, "\nRAS Mode. Server Suspended");
    std::fflush(traServerInfo.logFile);
  }
  app_host().popBusy();
  return this;
}

// Runs the local command for the key that suspended the server, numbered as peekKey() does: 270 is
// F1, 271 is F2.
App* App::userRasProcessKeyPress() {
  assumeControlOfInstrHardware();
  switch (traServerInfo.functionKey) {
    case 270: userMeasure(); break;
    case 271: userAnalyze(); break;
    default:
      tb_printf("Remote access: function key %d has no local command here\n", traServerInfo.functionKey.load());
      break;
  }
  // Spent here, so one key press runs one command.
  traServerInfo.functionKey = 0;
  return this;
}

App* App::userRemoteAccess() {
  const appFeatures* f = appFeaturesPtr();
  if (!f || !f->scriptFeature) {
    Dialog::confirmErrorSTR(Dialog::staticClass(),
                            " Unable to run Remote Access Server. TessaScript \n not allowed in current application ");
    return this;
  }
  for (;;) {
    if (tra_suspended()) {
      const TraResume how = tra_resume_decision(traServerInfo.suspendPermission, tra_client_connected());
      // A pending key goes first: its command runs and the server resumes with neither the
      // permission nor the user consulted.
      if (traServerInfo.functionKey) {
        userRasProcessKeyPress();
      } else if (how == TraResume::Deny) {
        Dialog::confirmErrorSTR(Dialog::staticClass(), " Access Denied. Local user does not have resume permissions.");
        return this;
      } else if (how == TraResume::Ask && !Dialog::decideSTR(Dialog::staticClass(), " Resume Remote Access Server ? ")) {
        return this;
      }
      traServerInfo.resumeRequested = 1;
      if (traServerInfo.logFile) {
        std::fprintf(traServerInfo.logFile, "\nRAS Mode. Server Resumed");
        std::fflush(traServerInfo.logFile);
      }
    }
    userRemoteAccessServer();
    traServerInfo.resumeRequested = 0;
    // Only a suspension by key goes round again: 271 analyzes, then resumes. A plain suspension
    // leaves, and the next call decides about resuming.
    if (!(tra_suspended() && traServerInfo.functionKey)) break;
  }
  // True once no server object exists, after its end or a failed start.
  if (!tra_server_serving() && !tra_suspended()) {
    traServerInfo.serverStopped = 0;
    userAbortFlag = 0;
    // The client's second stop code ends the program, through its orderly exit.
    if (traServerInfo.exitAfterStop) {
      traServerInfo.exitAfterStop = 0;
      requestProgramExit(0);
    }
  }
  return this;
}
