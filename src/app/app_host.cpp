#include "app/app_host.h"

#include "model/startup/abort_check.h"
#include "model/startup/startup_services.h"

namespace {

class DefaultHost : public AppHost {
 public:
  void messageArea(App*, const char*) override {}
  void confirmError(const char* text) override {
    if (interactiveFlag && dialog_services.confirmError) dialog_services.confirmError(text);
  }
  void showFor(const char* text, double seconds) override {
    if (!interactiveFlag || !dialog_services.showMessage) return;
    void* box = dialog_services.showMessage(text, seconds);
    if (box && dialog_services.removeMessage) dialog_services.removeMessage(box);
  }
  void pushBusy() override {}
  void popBusy() override {}
  void flushEvents() override { flushPendingEvents(); }
};

DefaultHost defaultHost;
AppHost* current = &defaultHost;

}  // namespace

AppHost& app_host() { return *current; }

AppHost* set_app_host(AppHost* host) {
  AppHost* old = current == &defaultHost ? nullptr : current;
  current = host ? host : &defaultHost;
  return old;
}
