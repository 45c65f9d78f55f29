#include "app/application_file.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/app.h"
#include "app/app_lock.h"
#include "app/script/app_script_interface.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/system/message_box.h"
#include "model/cells/cell_text.h"
#include "model/cells/data_cell.h"
#include "model/cells/param_cell.h"
#include "runtime/archive/archive_checks.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/error_hook.h"
#include "runtime/obj_graph.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "toolkit/dialogs/custom_plot_dialog.h"

TS_CLASS(AppVwCfg, StdVwCfg, TS_STD_VW_CFG_DESC "*i@*i**", rt::Archivable::yes,
         TS_FIELDS(appFilename_, appIdNum_, parameters_, appClassName_, locked_, lockHash_,
                   imageZoomIdMag_),
         TS_OP("appFilenameSTR", appFilenameSTR), TS_OP("appFilenameSTR:", appFilenameSTR),
         TS_OP("patchDataTree", patchDataTree),
         TS_OP("appIdNum", appIdNum), TS_OP("appIdNum:", appIdNum), TS_OP("parameters", parameters),
         TS_OP("preserveParameters", preserveParameters), TS_OP("isLocked", isLocked),
         TS_OP("dumpParameters", dumpParameters), TS_OP("createSystemConfigs", createSystemConfigs),
         TS_OP("findAndInitSystemConfigs", findAndInitSystemConfigs),
         TS_OP("newPanelButtonViewConfig", newPanelButtonViewConfig),
         TS_OP("initPanelButtonViewConfig:", initPanelButtonViewConfig),
         TS_OP("dataViewMenuCltn", dataViewMenuCltn), TS_OP("newParamViewConfig", newParamViewConfig),
         TS_OP("newProcessViewConfig", newProcessViewConfig), TS_OP("newVidMonViewConfig", newVidMonViewConfig),
         TS_OP("newReportViewConfig", newReportViewConfig),
         TS_OP("newQDasReportViewConfig", newQDasReportViewConfig),
         TS_OP("imageZoomIdMagSTR", imageZoomIdMagSTR), TS_OP("restoreImageZoom", restoreImageZoom));

namespace {

void free_parameters(rt::OrdCltn*& list) {
  if (!list) return;
  list->freeContents();
  list->free();
  list = nullptr;
}

// A layout that is not used goes with its tree of window configurations.
void free_layout(rt::Object* root) {
  if (root->isKindOf(Config::staticClass())) static_cast<Config*>(root)->freeFrontConfigs();
  root->free();
}

rt::CharString* load_error(const char* path) {
  return rt::CharString::sprintf(" Unable to load application file \n \"%s\" ", path ? path : "");
}

// A window finds its cell by path in the application built for the file: the saver writes no
// client but a custom cell, which travels in the file standing alone. Any other client read from a
// file (a text, a stored parameter, a cell tied into a tree) belongs to something else in the file
// or to nothing, and the window would call through it once its owner had let it go.
bool client_read_is_sound(rt::Object* client, rt::OrdCltn* stored) {
  if (!client) return true;
  if (stored && stored->contains(client)) return false;
  if (client->isKindOf(ParamCell::staticClass())) {
    auto* p = static_cast<ParamCell*>(client);
    return std::strstr(p->identSTR(), "P_CUSTOM_CONTROL") && !p->parent() && !p->children();
  }
  if (client->isKindOf(DataCell::staticClass())) {
    auto* d = static_cast<DataCell*>(client);
    return std::strstr(d->identSTR(), "D_CUSTOM_RESULT") && !d->parent() && !d->children() && !d->parameters() &&
           !d->actuators() && !d->attributes() && !d->customChildren() && !d->customControls();
  }
  return false;
}

// Whether every configuration of the tree read holds a sound client; a tree that reaches one of
// its configurations twice is refused too.
bool clients_read_are_sound(Config* root, rt::OrdCltn* stored) {
  std::vector<Config*> todo{root};
  std::unordered_set<Config*> seen;
  while (!todo.empty()) {
    Config* c = todo.back();
    todo.pop_back();
    if (!seen.insert(c).second) return false;
    if (c != root && !client_read_is_sound(c->client(), stored)) return false;
    if (rt::OrdCltn* fronts = c->frontConfigs())
      for (uint32_t i = 0; i < fronts->size(); ++i) todo.push_back(static_cast<Config*>(fronts->at(static_cast<int>(i))));
  }
  return true;
}

}  // namespace

AppVwCfg* AppVwCfg::appFilenameSTR(const char* path) {
  appFilename_.assign(path);
  return this;
}

AppVwCfg* AppVwCfg::appIdNum(int32_t n) {
  appIdNum_ = n;
  return this;
}

AppVwCfg* AppVwCfg::lockHash(const char* stored) {
  lockHash_.assign(stored);
  locked_ = stored && *stored;
  return this;
}

AppVwCfg* AppVwCfg::preserveParameters() {
  auto* app = client() && client()->isKindOf(App::staticClass()) ? static_cast<App*>(client()) : nullptr;
  if (!app) return this;
  free_parameters(parameters_);
  parameters_ = app->masterParameterCltn();
  appClassName_.assign(app->name());
  return this;
}

int32_t AppVwCfg::engageClients() {
  rt::Object* app = client();
  for (uint32_t i = 0; app && parameters_ && i < parameters_->size(); ++i) {
    rt::Object* o = parameters_->at(static_cast<int>(i));
    if (!o->isKindOf(ParamCell::staticClass())) continue;
    auto* stored = static_cast<ParamCell*>(o);
    rt::Object* found = app->perform(rt::sel<"lookupCell:">, stored->pathName()->str()).obj();
    if (!found || found->isA() != stored->isA()) continue;
    auto* live = static_cast<ParamCell*>(found);
    if (live->dataInvalidWhenFiledIn() || stored->dataInvalidWhenFiledIn()) continue;
    live->copyContentsFrom(stored);
  }
  return 1;
}

AppVwCfg* AppVwCfg::dumpParameters() {
  auto* app = client() && client()->isKindOf(App::staticClass()) ? static_cast<App*>(client()) : nullptr;
  if (!app) return this;
  rt::OrdCltn* copies = app->masterParameterCltn();
  for (uint32_t i = 0; i < copies->size(); ++i) {
    auto* p = static_cast<ParamCell*>(copies->at(static_cast<int>(i)));
    rt::CharString* v = p->valueDescr();
    tb_printf("%s = %s\n", p->pathName()->str(), v ? v->str() : "");
    if (v) v->free();
  }
  free_parameters(copies);
  return this;
}

bool AppVwCfg::lockWithPassword(char* buffer, size_t size) {
  std::string hash = lock_hash_password(buffer);
  lock_wipe(buffer, size);
  if (hash.empty()) return false;
  lockHash(hash.c_str());
  lock_wipe(&hash);
  return true;
}

bool AppVwCfg::relock() {
  if (lockHash_.isNull() || !*lockHash_.text()) return false;
  locked_ = 1;
  return true;
}

bool AppVwCfg::unlockWithPassword(char* buffer, size_t size) {
  std::string replacement;
  LockCheck c = lock_check_password(buffer, lockHash_.text(), &replacement);
  lock_wipe(buffer, size);
  if (c == LockCheck::kWrong) return false;
  if (c == LockCheck::kRightRehash) lockHash_.assign(replacement.c_str());
  lock_wipe(&replacement);
  locked_ = 0;
  return true;
}

// The application itself is rebuilt from its class when the file is loaded, so the archive
// names the class and leaves the model out.
rt::Object* AppVwCfg::fileOutFor(rt::AsciiFiler* filer) {
  rt::Object* app = client();
  if (app) appClassName_.assign(app->name());
  if (app && app->isKindOf(App::staticClass())) {
    rt::CharString* zoom = static_cast<App*>(app)->getImageZoomIdMagSTR();
    imageZoomIdMag_.assign(zoom ? zoom->str() : nullptr);
    if (zoom) zoom->free();
  }
  client(nullptr);
  rt::Object* answer = StdVwCfg::fileOutFor(filer);
  client(app);
  return answer;
}

// The stored parameters are copies of parameter cells, each one sent messages when the layout is
// engaged: a file whose list holds nil or another kind of object is refused. Each copy stands
// alone, as the saver writes it: one tied to a parent or to children would reach cells that are
// freed before it when the list goes.
const char* AppVwCfg::checkArchived() {
  if (const char* why = StdVwCfg::checkArchived()) return why;
  if (const char* why = rt::archived_members_error(parameters_, ParamCell::staticClass())) return why;
  for (uint32_t i = 0; parameters_ && i < parameters_->size(); ++i) {
    auto* p = static_cast<ParamCell*>(parameters_->at(static_cast<int>(i)));
    if (p->parent() || p->children()) return "a stored parameter is tied to other cells";
  }
  return nullptr;
}

void AppVwCfg::terminate() {
  script_id_forget(this);
  free_parameters(parameters_);
  StdVwCfg::terminate();
}

rt::CharString* saveAppTo(App* app, AppVwCfg* cfg, const char* path) {
  if (!app || !cfg || !path || !*path)
    return rt::CharString::sprintf(" %s ", cells::trimmed(errorNumToText(ERR_CANT_WRITE_FILE)).c_str());
  // The copies are taken before the writer numbers the graph: replacing them while it writes
  // would leave it holding freed objects.
  cfg->client(app);
  cfg->preserveParameters();
  cfg->appFilenameSTR(path);
  if (!rt::archive_store(cfg, path))
    return rt::CharString::sprintf(" %s \n \"%s\" ", cells::trimmed(errorNumToText(ERR_CANT_WRITE_FILE)).c_str(), path);
  return nullptr;
}

namespace {

// The configurations of a tree, this one first.
void collectConfigs(Config* c, std::vector<Config*>& out) {
  out.push_back(c);
  if (rt::OrdCltn* fronts = c->frontConfigs())
    for (uint32_t i = 0; i < fronts->size(); ++i) collectConfigs(static_cast<Config*>(fronts->at(int(i))), out);
}

}  // namespace

int32_t AppVwCfg::patchDataTree() {
  rt::Object* app = client();
  if (!app) return 0;
  std::vector<Config*> configs;
  collectConfigs(this, configs);
  int32_t ok = 1;
  for (Config* c : configs) {
    const char* path = c->clientPathNameSTR();
    if (c->client() || !path || !std::strstr(path, "D_CUSTOM_PLOT")) continue;
    if (app->perform(rt::sel<"lookupCell:">, path).obj()) continue;
    const char* slash = std::strrchr(path, '/');
    const std::string parentPath = slash ? std::string(path, size_t(slash - path)) : std::string();
    rt::Object* parent = parentPath.empty() ? nullptr : app->perform(rt::sel<"lookupCell:">, parentPath.c_str()).obj();
    // A custom cell is announced to its parent's data source; a parent without one (a damaged or
    // foreign path) could not take it.
    const bool canHold = parent && parent->isKindOf(DataCell::staticClass()) &&
                         static_cast<DataCell*>(parent)->hasOwnDataSource();
    CustomPlotFactory* f = CustomPlotFactory::masterModelNew(nullptr, app);
    rt::Object* cell = canHold ? f->createCustomPlotDataCellUsingConfigObject(c) : nullptr;
    f->free();
    if (!cell) {
      tb_printf("In %s |%s|\n", name(), "patchDataTree");
      if (!canHold) tb_printf("\t%s cannot add a custom plot under the parent of this path:\n\t\t%s\n", name(), path);
      tb_printf("\tCustomPlotFactory |-createCustomPlotDataCellUsingConfigObject: %s| failed\n", path);
      ok = 0;
      continue;
    }
    parent->perform(rt::sel<"addChild:">, cell);
    c->client(cell);
  }
  return ok;
}

namespace {

// While an application file is read, an object the file describes badly is a fault of the file,
// not of the program: it goes to the log without a box, the load answers what it can, and the
// handler in place before comes back afterwards.
void log_read_error(rt::Object* context, const char* fmt, va_list args) { u_runtime_error(context, fmt, args); }

struct ReadErrorsLogged {
  ReadErrorsLogged() : before(rt::set_error_hook(&log_read_error)) {}
  ~ReadErrorsLogged() { rt::set_error_hook(before); }
  ReadErrorsLogged(const ReadErrorsLogged&) = delete;
  ReadErrorsLogged& operator=(const ReadErrorsLogged&) = delete;
  rt::ErrorHook before;
};

}  // namespace

rt::CharString* loadAppFrom(const char* path, App** app, AppVwCfg** cfg) {
  *app = nullptr;
  *cfg = nullptr;
  ReadErrorsLogged logged;
  rt::ReadResult r = rt::archive_read(path);
  if (!r.root) return load_error(path);
  if (!r.root->isKindOf(AppVwCfg::staticClass())) {
    free_layout(r.root);
    return load_error(path);
  }
  auto* c = static_cast<AppVwCfg*>(r.root);
  // The saver writes a tree: each object that holds others has one owner (only texts are shared).
  // One kept twice, as a stored parameter that a window keeps too, would have one owner in a copy
  // of the layout and be freed twice.
  if (c->client() || !clients_read_are_sound(c, c->parameters()) || rt::ObjGraph::sharedHolder(c)) {
    free_layout(c);
    return load_error(path);
  }
  const rt::Class* cls = rt::class_named(c->appClassNameSTR());
  // The application is built by its class's "new", as a new application of that class would be.
  // The abort flag that construction raises is no abort of the loading: a list of applications
  // loaded at start-up goes on with the next one.
  const int32_t aborted = userAbortFlag;
  rt::Object* made = cls && cls->isSubclassOf(App::staticClass()) && cls->creatable()
                         ? cls->perform(rt::sel<"new">).obj()
                         : nullptr;
  userAbortFlag = aborted;
  if (!made) {
    free_layout(c);
    return load_error(path);
  }
  auto* a = static_cast<App*>(made);
  c->client(a);
  c->appFilenameSTR(path);
  c->patchConfigsAll();
  c->patchDataTree();
  c->engageClientsAll();
  c->restoreImageZoom();
  c->findAndInitSystemConfigs();
  // An application that shows what it will do before it is asked (the tuning family's scan plan)
  // brings that up to date once its saved settings are in place.
  if (a->respondsTo(rt::sel<"showScanPlan">)) a->perform(rt::sel<"showScanPlan">);
  // Its settings in place, the application wakes.
  a->awake();
  *app = a;
  *cfg = c;
  return nullptr;
}
