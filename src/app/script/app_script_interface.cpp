#include "app/script/app_script_interface.h"

#include <cstdarg>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "app/app_access.h"
#include "app/app_desktop.h"
#include "app/application_file.h"
#include "app/script/app_script_call.h"
#include "app/script/app_script_runners.h"
#include "app/views/app_vw.h"
#include "core/fs/open_beneath.h"
#include "core/hooks.h"
#include "core/system/timer.h"
#include "model/cells/data_set.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_services.h"
#include "runtime/char_string.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "script/session.h"

namespace script_ops {

rt::Object* Call::target(int k, const rt::Class* kind, bool* bad) const {
  *bad = false;
  if (const bi_app_arg* a = arg(k, 'a')) return static_cast<rt::Object*>(a->p);
  int32_t id = 0;
  if (!integer(k, &id)) return nullptr;
  rt::Object* o = script_object_of(id, kind);
  *bad = o == nullptr;
  return o;
}

int Call::failf(const char* format, ...) const {
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(message_, kMessageSize, format, ap);
  va_end(ap);
  return 1;
}

int Call::outcome(rt::CharString* why) const {
  if (!why) return 0;
  std::snprintf(message_, kMessageSize, "%s", why->str());
  why->free();
  return 1;
}

int Call::aborted(App* app) const {
  if (!userAbortFlag) return 0;
  rt::CharString* text = app ? app_access::errorMessage(app) : nullptr;
  return fail(text ? text->str() : "");
}

Locked::Locked() : held_(claimGuiLockHook(kWaitMs) != 0) {
  if (!held_) tb_printf_ts("A script operation could not claim the GUI lock within %d ms.\n", kWaitMs);
  userAbortFlag = 0;
}

Locked::~Locked() {
  userAbortFlag = 0;
  if (held_) releaseGuiLockHook();
}

// A path that passes is then confined for the operation (u_beneath_scope), so the loader or saver
// opens the very file checked, not one a link swapped in meanwhile leads to.
bool refused(const Call& call, const char* path, int write) {
  if (bi_session_may_open(path, write)) return false;
  call.failf(" %s '%s' is not allowed in this session. ", write ? "Writing to" : "Reading", path);
  return true;
}

App* sessionApp(const Call& call) {
  const bi_app_arg* a = call.arg(0, 'a');
  rt::Object* o = a ? static_cast<rt::Object*>(a->p) : nullptr;
  return app_access::application(o);
}

}  // namespace script_ops

namespace {

using namespace script_ops;


constexpr const char* kInvalidApp = " Invalid app id ";
constexpr const char* kInvalidData = " Invalid data window id ";

// ---- the id registry

// An id names its object for as long as the object lives: a script may keep one after the object
// went (a cell of an application a client unloaded), and it then names nothing.
struct Ids {
  int32_t next = 1;
  std::unordered_map<int32_t, rt::Watch<rt::Object>> objects;  // nodes stay put, as watches need
  std::unordered_map<rt::Object*, int32_t> ids;
};
Ids& ids() {
  static Ids* table = new Ids;  // kept for the program's life: objects are forgotten at exit too
  return *table;
}

// ---- applications on the desktop

struct AppOnDesktop {
  AppDesktop* desktop = nullptr;
  AppVwCfg* cfg = nullptr;
  AppIconVw* icon = nullptr;
  AppVw* window() const { return icon ? icon->normalView() : nullptr; }
  bool open() const { return window() && window()->backLayer() == desktop; }
};

// The application an id names, or false after the failure text.
bool resolveApp(const Call& call, int k, AppOnDesktop* out) {
  int32_t id = 0;
  if (!call.integer(k, &id)) return call.malformed(), false;
  out->desktop = AppDesktop::current();
  out->cfg = static_cast<AppVwCfg*>(script_object_of(id, AppVwCfg::staticClass()));
  out->icon = out->desktop && out->cfg ? out->desktop->iconOfConfig(out->cfg) : nullptr;
  if (!out->icon) return call.fail(kInvalidApp), false;
  return true;
}

// Each application loaded holds its results' memory, and closing its window leaves its icon: a
// remote client's restricted session loads one only while fewer than this many are there, so that
// no client can fill the memory with them, and closing the icon of one that such a session loaded takes
// it off the desktop (see closeApp).
constexpr int kRemoteLoadedAppsMax = 16;

int loadApp(const Call& call) {
  const char* path = call.text(0);
  if (!path) return call.malformed();
  if (refused(call, path, 0)) return 1;
  u_beneath_scope confine(bi_session_roots(), path);
  Locked lock;
  if (!lock.held()) return call.fail("");
  AppDesktop* d = AppDesktop::current();
  if (!d) return call.fail(kNotImplemented);
  if (bi_session_roots() && d->loadedCount() >= kRemoteLoadedAppsMax) {
    char text[kMessageSize];
    std::snprintf(text, sizeof text, " Cannot have more than %d applications loaded in a remote session. ",
                  kRemoteLoadedAppsMax);
    return call.fail(text);
  }
  return call.outcome(d->loadAppFrom(path, nullptr, bi_session_roots() != nullptr));
}

// The first open window, then the first icon, whose application file is the name, exactly.
int getAppId(const Call& call) {
  const char* path = call.text(0);
  const bi_app_arg* result = call.arg(1, 'I');
  if (!path || !result) return call.malformed();
  *static_cast<int32_t*>(result->p) = 0;
  AppDesktop* d = AppDesktop::current();
  AppVwCfg* found = nullptr;
  for (rt::OrdCltn* list : {d ? d->appVwCltn() : nullptr, d ? d->appIconVwCltn() : nullptr}) {
    if (!list) continue;
    for (uint32_t i = 0; !found && i < list->size(); ++i) {
      rt::Object* view = list->at(int(i));
      AppVwCfg* cfg = view->isKindOf(AppVw::staticClass()) ? static_cast<AppVw*>(view)->config()
                                                          : static_cast<AppIconVw*>(view)->config();
      if (cfg && std::strcmp(cfg->appFilenameSTR(), path) == 0) found = cfg;
    }
    list->free();
  }
  if (!found) {
    char text[kMessageSize];
    std::snprintf(text, sizeof text, " Cannot find application with filename '%s' ", path);
    return call.fail(text);
  }
  *static_cast<int32_t*>(result->p) = script_id_of(found);
  return 0;
}

// The frame of the operations on an application its id names: the lock, then the id.
template <class Work>
int onApp(const Call& call, Work work) {
  Locked lock;
  if (!lock.held()) return call.fail("");
  AppOnDesktop a;
  if (!resolveApp(call, 0, &a)) return 1;
  return work(a);
}

int openApp(const Call& call) {
  return onApp(call, [&](AppOnDesktop& a) {
    if (a.open() || a.desktop->openIcon(a.icon)) return 0;
    char text[kMessageSize];
    std::snprintf(text, sizeof text, " Cannot have more than %d applications open. ", AppDesktop::kMaxOpenApps);
    return call.fail(text);
  });
}

// An open window closes to its icon; an icon is left alone, except that a restricted session
// closing the icon of an application a restricted session loaded unloads it, giving back the
// memory the load took (a client has no other way to, and loads and closes over and over).
int closeApp(const Call& call) {
  return onApp(call, [&](AppOnDesktop& a) {
    if (a.open())
      a.desktop->closeWindow(a.window());
    else if (bi_session_roots())
      a.desktop->unloadRemoteApp(a.cfg);
    return 0;
  });
}

int appToFrontOrBack(const Call& call) {
  int32_t direction = 0;
  if (!call.integer(1, &direction)) return call.malformed();
  return onApp(call, [&](AppOnDesktop& a) {
    Layer* view = a.open() ? static_cast<Layer*>(a.window()) : static_cast<Layer*>(a.icon);
    if (direction > 0)
      view->toFront();
    else
      view->toBack();
    return 0;
  });
}

int resaveApp(const Call& call) {
  return onApp(call, [&](AppOnDesktop& a) {
    if (!a.open()) return call.fail(" App must be open to resave ");
    const std::string file = AppDesktop::resavePath(a.cfg->appFilenameSTR());
    if (refused(call, file.c_str(), 1)) return 1;
    u_beneath_scope confine(bi_session_roots(), file.c_str());
    return call.outcome(a.desktop->resaveApp(a.window()->client()));
  });
}

// ---- scripts and plug-ins

// The application a runscript or runplugin means: the session's, else the one the id names (0:
// none); false after the failure text.
bool targetApp(const Call& call, int k, const char* notOpen, rt::Object** app) {
  *app = nullptr;
  if (const bi_app_arg* a = call.arg(k, 'a')) return *app = static_cast<rt::Object*>(a->p), true;
  int32_t id = 0;
  if (!call.integer(k, &id)) return call.malformed(), false;
  if (id == 0) return true;
  AppOnDesktop a;
  if (!resolveApp(call, k, &a)) return false;
  if (!a.open()) return call.fail(notOpen), false;
  *app = app_access::object(a.window()->client());
  return true;
}

// runscript: a nested run for the application (or none); the inner stop value is not used. The
// interpreter bounds the nesting, so a script that runs itself ends with that report.
int runScriptBuiltin(const Call& call) {
  const char* file = call.text(1);
  if (!file) return call.malformed();
  rt::Object* app = nullptr;
  if (!targetApp(call, 0, " App must be open to run a script ", &app)) return 1;
  if (refused(call, file, 0)) return 1;
  char captured[kScriptTextSize] = "";
  const bool ok = tqs_run_script(app, file, 0, captured, nullptr, nullptr, 0) != 0;
  userAbortFlag = 0;
  if (ok) return 0;
  char shown[kScriptTextSize];
  tqs_format_error_text(captured, shown);
  return shown[0] ? call.failf(" Error running script '%s': \n%s", file, shown)
                  : call.failf(" Error running script '%s'. ", file);
}

// Plug-ins do not exist on this platform: the calls succeed without effect, as scripts expect,
// and the log says so once.
void notePlugins() {
  static bool said = false;
  if (!said) tb_printf_ts("Plug-ins are not supported: loadplugin, runplugin and unloadplugin do nothing.\n");
  said = true;
}

int loadPlugin(const Call&) {
  notePlugins();
  return 0;
}

int runPlugin(const Call& call) {
  rt::Object* app = nullptr;
  if (!targetApp(call, 2, " App must be open to run a plugin ", &app)) return 1;
  notePlugins();
  return 0;
}

// ---- data and settings files of an application

int loadData(const Call& call) {
  if (!call.text(1)) return call.malformed();
  const std::string named = bi_session_path(call.text(1), 0);
  const char* path = named.c_str();
  if (refused(call, path, 0)) return 1;
  u_beneath_scope confine(bi_session_roots(), path);
  Locked lock;
  if (!lock.held()) return call.fail("");
  bool bad = false;
  rt::Object* target = call.target(0, rt::Object::staticClass(), &bad);
  if (bad) return call.fail(kInvalidData);
  if (!target || !target->isKindOf(DataSet::staticClass())) return call.fail(kNotImplemented);
  userAbortFlag = 0;
  struct Loading {
    Loading() { scriptLoadingData = 1; }
    ~Loading() { scriptLoadingData = 0; }
  } loading;
  return call.outcome(static_cast<DataSet*>(target)->loadDataFrom(path));
}

int saveData(const Call& call) {
  if (!call.text(1)) return call.malformed();
  const std::string named = bi_session_path(call.text(1), 1);
  const char* path = named.c_str();
  if (refused(call, path, 1)) return 1;
  u_beneath_scope confine(bi_session_roots(), path);
  bool bad = false;
  rt::Object* target = call.target(0, rt::Object::staticClass(), &bad);
  if (bad) return call.fail(kInvalidData);
  if (!target || !target->isKindOf(DataSet::staticClass())) return call.fail(kNotImplemented);
  // The remote-access server runs scripts on its own thread: the save reads the data set under
  // the lock like every operation that touches the program's objects.
  Locked lock;
  if (!lock.held()) return call.fail("");
  // The binary data file, without options.
  int status = call.outcome(static_cast<DataSet*>(target)->saveDataToAsWith(path, 2, 0));
  userAbortFlag = 0;
  return status;
}


// An application file written under the session's file rules and the GUI lock; the abort flag is
// clear before and after.
int saveAppFile(const Call& call, rt::CharString* (*save)(App*, const char*)) {
  App* app = sessionApp(call);
  const char* path = call.text(1);
  if (!app || !path) return call.malformed();
  if (refused(call, path, 1)) return 1;
  u_beneath_scope confine(bi_session_roots(), path);
  Locked lock;
  if (!lock.held()) return call.fail("");
  userAbortFlag = 0;
  int status = call.outcome(save(app, path));
  userAbortFlag = 0;
  return status;
}

int saveSettings(const Call& call) { return saveAppFile(call, &app_access::saveSettingsTo); }

// Every result recomputed and written with the settings, for comparing two runs.
int saveResults(const Call& call) { return saveAppFile(call, &app_access::saveRegressionTestValuesTo); }

// A part configuration is applied as a settings file by the applications that have no loader of
// their own.
int loadSettings(const Call& call) {
  App* app = sessionApp(call);
  const char* path = call.text(1);
  if (!app || !path) return call.malformed();
  if (refused(call, path, 0)) return 1;
  u_beneath_scope confine(bi_session_roots(), path);
  Locked lock;
  if (!lock.held()) return call.fail("");
  return call.outcome(app_access::loadSettingsFrom(app, path));
}

// A part configuration goes to the application's own loader where it has one (the gauge), else it
// is applied as a settings file.
int loadPartConfig(const Call& call) {
  App* app = sessionApp(call);
  const char* path = call.text(1);
  if (!app || !path) return call.malformed();
  const rt::Sel own = rt::sel<"loadPartConfigFrom:">;
  if (!app_access::object(app)->respondsTo(own)) return loadSettings(call);
  if (refused(call, path, 0)) return 1;
  u_beneath_scope confine(bi_session_roots(), path);
  Locked lock;
  if (!lock.held()) return call.fail("");
  return call.outcome(app_access::object(app)->perform(own, path).as<rt::CharString>());
}

// loadaspjob/saveaspjob: the asphere applications' job file, within the session's roots and under
// the GUI lock; any other application answers that it is not one.
int asphereJob(const Call& call, rt::Sel op, int write) {
  App* app = sessionApp(call);
  const char* path = call.text(1);
  if (!app || !path) return call.malformed();
  if (app_access::object(app)->respondsTo(op) && refused(call, path, write)) return 1;
  u_beneath_scope confine(bi_session_roots(), path);
  Locked lock;
  if (!lock.held()) return call.fail("");
  if (!app_access::object(app)->respondsTo(op)) return call.fail(" Not an Asphere app. ");
  return call.outcome(app_access::object(app)->perform(op, path).as<rt::CharString>());
}
int loadAsphereJob(const Call& call) { return asphereJob(call, rt::sel<"loadAspJobFrom:">, 0); }
int saveAsphereJob(const Call& call) { return asphereJob(call, rt::sel<"saveAspJobTo:">, 1); }

// exitts: the program ends through its orderly exit with the status, once the script has ended
// and its answer has gone to the client. A restricted session may not end the program, as it may
// run no command of the system.
int exitProgram(const Call& call) {
  int32_t status = 0;
  if (!call.integer(0, &status)) return call.malformed();
  if (bi_session_roots()) return call.fail(" Command execution is not allowed in this session. ");
  requestProgramExit(status);
  return 0;
}

// startsweep: the application's dynamic manager runs its sweep; a failure answers the
// application's message.
int startSweep(const Call& call) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  rt::Object* mgr = app_access::dynamicMgr(app);
  if (!mgr || !mgr->respondsTo(rt::sel<"userStartSweep">))
    return call.fail(" Sweep measurement not supported by app. ");
  userAbortFlag = 0;
  mgr->perform(rt::sel<"userStartSweep">);
  return call.aborted(app);
}

// measure: the application's Measure under the GUI lock; an aborted one answers the
// application's message. The log tells how it ended, as for a Measure pressed on the screen: a
// program in background mode has no other record of it.
int measure(const Call& call) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  app_access::errorNum(app, 0);
  app_access::execMeasure(app);
  if (const char* end = app_access::measureEnd(app)) tb_printf("%s\n", end);
  return call.aborted(app);
}

const Operation kOperations[] = {
    {"tqs_load_app", loadApp},
    {"tqs_get_app_id", getAppId},
    {"tqs_open_app", openApp},
    {"tqs_close_app", closeApp},
    {"tqs_raise_app", appToFrontOrBack},
    {"tqs_resave_app", resaveApp},
    {"tqs_run_script", runScriptBuiltin},
    {"tqs_load_plugin", loadPlugin},
    {"tqs_run_plugin", runPlugin},
    {"tqs_unload_plugin", loadPlugin},
    {"tqs_load_asphere_job", loadAsphereJob},
    {"tqs_save_asphere_job", saveAsphereJob},
    {"tqs_load_data", loadData},
    {"tqs_save_data", saveData},
    {"tqs_save_settings", saveSettings},
    {"tqs_save_results", saveResults},
    {"tqs_load_settings", loadSettings},
    {"tqs_load_part_config", loadPartConfig},
    {"tqs_exit_program", exitProgram},
    {"tqs_start_sweep", startSweep},
    {"tqs_measure", measure},
};

// The row of an operation in the interface's tables, else nil.
const Operation* find_operation(const char* operation) {
  for (const Operation& op : kOperations)
    if (std::strcmp(op.name, operation) == 0) return &op;
  const struct {
    const script_ops::Operation* rows;
    size_t count;
  } tables[] = {{script_ops::kItemOperations, script_ops::kItemOperationCount},
                {script_ops::kDialogOperations, script_ops::kDialogOperationCount},
                {script_ops::kMeasureOperations, script_ops::kMeasureOperationCount},
                {script_ops::kWindowOperations, script_ops::kWindowOperationCount},
                {script_ops::kInstrumentOperations, script_ops::kInstrumentOperationCount},
                {script_ops::kPatternOperations, script_ops::kPatternOperationCount},
                {script_ops::kMotionOperations, script_ops::kMotionOperationCount},
                {script_ops::kDmiOperations, script_ops::kDmiOperationCount},
                {script_ops::kSdoOperations, script_ops::kSdoOperationCount},
                {script_ops::kSystemOperations, script_ops::kSystemOperationCount},
                {script_ops::kPatternValueOperations, script_ops::kPatternValueOperationCount},
                {script_ops::kDeviceOperations, script_ops::kDeviceOperationCount},
                {script_ops::kVisionOperations, script_ops::kVisionOperationCount},
                {script_ops::kMaskOperations, script_ops::kMaskOperationCount},
                {script_ops::kFiducialOperations, script_ops::kFiducialOperationCount},
                {script_ops::kDataOperations, script_ops::kDataOperationCount},
                {script_ops::kAutoOperations, script_ops::kAutoOperationCount},
                {script_ops::kCalibrationOperations, script_ops::kCalibrationOperationCount}};
  for (const auto& t : tables)
    for (size_t i = 0; i < t.count; ++i)
      if (std::strcmp(t.rows[i].name, operation) == 0) return &t.rows[i];
  return nullptr;
}

}  // namespace

int app_script_call(const char* operation, int argc, bi_app_arg* args, char* message) {
  script_ops::Call call(argc, args, message);
  message[0] = '\0';
  const Operation* op = operation ? find_operation(operation) : nullptr;
  const int status = op ? op->run(call) : call.fail(kNotImplemented);
  // Whatever an operation did with the abort flag, its failure is now in the message: a flag left
  // up would stop the script again at its next abort check, after the script trapped the failure.
  userAbortFlag = 0;
  return status;
}

bool app_script_offers(const char* operation) { return operation && find_operation(operation); }

int32_t script_id_of(rt::Object* object) {
  if (!object) return 0;
  Ids& t = ids();
  auto found = t.ids.find(object);
  if (found != t.ids.end()) {
    // The id of an object gone before this one came to its address names nothing now.
    if (t.objects[found->second].get() == object) return found->second;
    t.objects.erase(found->second);
    t.ids.erase(found);
  }
  const int32_t id = t.next++;
  t.ids.emplace(object, id);
  t.objects.emplace(id, object);
  return id;
}

rt::Object* script_object_of(int32_t id, const rt::Class* kind) {
  Ids& t = ids();
  auto found = t.objects.find(id);
  rt::Object* o = found == t.objects.end() ? nullptr : found->second.get();
  return o && o->isKindOf(kind) ? o : nullptr;
}

void script_id_forget(rt::Object* object) {
  Ids& t = ids();
  auto found = t.ids.find(object);
  if (found == t.ids.end()) return;
  t.objects.erase(found->second);
  t.ids.erase(found);
}
