// The application's measure, analyse and report commands.
#include "app/app.h"
#include "app/app_desktop.h"
#include "app/views/app_vw.h"

#include <cstdio>
#include <functional>
#include <string>

#include "app/app_cell_search.h"
#include "app/app_host.h"
#include "core/hooks.h"
#include "core/system/timer.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/startup_services.h"
#include "model/startup/startup_options.h"
#include "runtime/owners.h"
#include "views/close_window_of_button.h"
#include "views/plots/profile_plot_vw.h"

using app_cells::collect_tree_params;

namespace {
constexpr int32_t kAbortedByUser = 916;  // " Processing aborted. ": the user stopped it
}  // namespace

// The part-serial-number and automatic data-file-name cells take part by name: "counterKind"
// answers 1 for a serial number, 2 for a file name; "counterMode" 2 takes the value from the user
// before a measurement, 1 advances it after a good one.
App* App::execMeasure() { return measureCounted([this] { measure(); }, true); }

App* App::measureCounted(const std::function<void()>& run, bool warn) {
  rt::Owned<rt::OrdCltn> params(rt::make<rt::OrdCltn>());  // freed on every way out
  collect_tree_params(this, params.get(), false);
  auto counters = [&](int32_t mode, auto&& fn) {
    for (uint32_t i = 0; i < params->size(); ++i) {
      rt::Object* p = params->at(static_cast<int>(i));
      if (!p->respondsTo(rt::sel<"counterKind">) || !p->respondsTo(rt::sel<"counterMode">)) continue;
      if (p->perform(rt::sel<"counterMode">).integer() == mode) fn(p, p->perform(rt::sel<"counterKind">).integer());
    }
  };
  counters(2, [](rt::Object* p, int64_t) { p->perform(rt::sel<"fromUser">); });
  {
    // The attributes the Measure resets and sets, and the data it makes, reach the profile plots
    // together: each draws once, with the new data, not once for every cell on the way. The
    // reports below see the plots drawn.
    D2PlotVw::DrawBatch together;
    resetContextAttributes();
    run();
  }
  if (userAbortFlag) return this;
  doReports();
  std::string warning;
  counters(1, [&](rt::Object* p, int64_t kind) {
    if (!userAbortFlag) {
      p->perform(rt::sel<"increment">);
      return;
    }
    const char* text = kind == 1 ? " Part Ser Num not incremented. \n" : " Auto Save Data File not incremented. \n";
    if (warning.find(text) == std::string::npos) warning += text;
  });
  if (warn && !warning.empty()) app_host().confirmWarning(warning.c_str());
  return this;
}

App* App::userMeasure() {
  userAbortFlag = 0;
  errorNum(0);
  // The message line tells what the Measure is doing until it ends: the acquisition and the
  // processing say so as they begin. The abort check looks at once, so that an Escape typed
  // right after the press counts.
  resetAbortClock();
  app_host().messageArea(this, " Measuring. ");
  app_host().pushBusy();
  {
    // Each grab and processing step looks for an Escape, not only one a second: an Escape typed
    // while the Measure runs ends it, however short the Measure is.
    PromptAbortCheck prompt;
    userMeasuring_ = true;
    struct Clear {
      bool& flag;
      ~Clear() { flag = false; }
    } clear{userMeasuring_};
    execMeasure();
  }
  app_host().popBusy();
  app_host().flushEvents();
  // Its end, in the message line and the log: done, or aborted by the user (Escape, a remote
  // abort). A Measure that failed keeps its own message there.
  const char* end = measureEnd();
  if (!end) return this;
  // Start-up lets an application drive an instrument it is not made for: the line says what
  // the results then are.
  std::string line = end, label;
  if (!userAbortFlag && unsuitedInstrument(&label))
    line = " Measure done: the instrument's own map; see New Application (right-click the desktop). ";
  app_host().messageArea(this, line.c_str());
  if (!userAbortFlag) app_host().showFor(end, 0.5);
  // The box of the screen writes its text to the log; without one (background mode, a client's
  // script) the log is told here.
  if (userAbortFlag || !interactiveMode) tb_printf("%s\n", end);
  return this;
}

const char* App::measureEnd() {
  return !userAbortFlag ? " Measure done. " : errorNum() == kAbortedByUser ? " Measure aborted. " : nullptr;
}

App* App::userCloseWindow() {
  const std::string path = std::string(identSTR()) + "/B_CLOSE_WIN";
  closeWindowOfButton(closeWinButton_ ? closeWinButton_ : lookupCell(path.c_str()));
  return this;
}

App* App::userCloseApp() {
  if (AppDesktop* d = AppDesktop::current())
    if (AppVw* window = d->appViewForModel(this)) window->close();
  return this;
}

App* App::execAnalyze() { return analyze(); }

App* App::userAnalyze() {
  userAbortFlag = 0;
  app_host().pushBusy();
  double start = u_time_sec();
  execAnalyze();
  double seconds = u_time_sec() - start;
  app_host().popBusy();
  app_host().flushEvents();
  if (userAbortFlag) return this;
  if (startupSettings.diagnosticOptions & kDiagAnalysisTime) {
    char text[64];
    std::snprintf(text, sizeof text, " Analysis time: %g sec ", seconds);
    app_host().confirmError(text);
  } else {
    app_host().showFor(" Analyze done. ", 0.5);
  }
  return this;
}

App* App::doReports() {
  changed(rt::sel<"doReports">);
  return this;
}
