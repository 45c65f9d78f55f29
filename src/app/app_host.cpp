#include "app/app_host.h"

#include <chrono>
#include <thread>

#include "app/app.h"
#include "core/hooks.h"
#include "core/system/message_box.h"
#include "core/system/timer.h"
#include "desktop/desktop.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_services.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/platform/gp_event.h"

namespace {

class DefaultHost : public AppHost {
 public:
  void messageArea(App*, const char*) override {}
  void confirmError(const char* text) override {
    if (interactiveMode && dialog_services.confirmError) dialog_services.confirmError(text);
  }
  void showFor(const char* text, double seconds) override {
    timedBox(dialog_services.showMessage, text, seconds);
  }
  void showErrorFor(const char* text, double seconds) override {
    timedBox(dialog_services.showErrorMessage ? dialog_services.showErrorMessage : dialog_services.showMessage, text,
             seconds);
  }
  void pushBusy() override {}
  void popBusy() override {}
  void flushEvents() override { flushPendingEvents(); }

 private:
  static void timedBox(void* (*show)(const char*, double), const char* text, double seconds) {
    if (!interactiveMode || !show) return;
    void* box = show(text, seconds);
    // The box stays up for its time, so that it can be read, not only flashed. The input that
    // comes meanwhile waits in its queue: a click given while the box is up is not lost. The wait
    // keeps the event loop from its next sync point, so the box is given to the screen first, and
    // its going once it is gone.
    if (box && seconds > 0) {
      gp_sync(0);
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
    if (box && dialog_services.removeMessage) {
      dialog_services.removeMessage(box);
      gp_sync(0);
    }
  }
};

DefaultHost defaultHost;
AppHost* current = &defaultHost;

}  // namespace

namespace {
// The boxes of the base host go to the program's box presenter, only while boxes may appear.
void host_box(uint16_t style, const char* text) {
  if (interactiveMode) u_message_box(MB_OK | style, "Tessaray", "%s", text ? text : "");
}
}  // namespace

void AppHost::confirmInfo(const char* text) { host_box(MB_ICONINFORMATION, text); }
void AppHost::confirmWarning(const char* text) { host_box(MB_ICONWARNING, text); }

bool AppHost::confirm(const char* text) {
  Dialog::confirmSTR(nullptr, text);
  return Dialog::wasEscaped() != 0;
}

void AppHost::waitAbortable(double seconds) {
  const double end = u_time_sec() + seconds;
  while (!userAbortFlag && u_time_sec() < end) {
    checkAbort(nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int AppHost::runScript(App* app, const char* path, int mode) {
  if (BaseLyr::hooks.runScript) return BaseLyr::hooks.runScript(app, path, mode);
  tb_printf("runScript: no script runner for \"%s\"\n", path ? path : "");
  return -1;
}

AppHost& app_host() { return *current; }

AppHost* set_app_host(AppHost* host) {
  AppHost* old = current == &defaultHost ? nullptr : current;
  current = host ? host : &defaultHost;
  return old;
}
