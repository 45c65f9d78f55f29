#include "app/app_desktop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/app.h"
#include "app/app_host.h"
#include "app/application_file.h"
#include "app/file_manager/file_manager.h"
#include "core/fs/config_dirs.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "instrument/can/can_sleep_mode.h"
#include "app/views/app_vw.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "model/startup/app_list.h"
#include "model/startup/startup_services.h"
#include "toolkit/controls/menu.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/display/cursor.h"
#include "toolkit/platform/gp_event.h"

// The new-application commands of the main menu, one by-name operation each.
#define TS_NEW_APP_OP(op, cls) , TS_OP(#op, op)
TS_CLASS(AppDesktop, BaseLyr, TS_BORDER_LAYER_DESC "i@@", rt::Archivable::no, TS_FIELDS(), TS_OP("appVwCltn", appVwCltn),
         TS_OP("appIconVwCltn", appIconVwCltn), TS_OP("appViewForModel:", appViewForModel),
         TS_OP("appModelFrontMost", appModelFrontMost), TS_OP("appModelAny", appModelAny),
         TS_OP("newIconPos", newIconPos), TS_OP("fileManager", fileManager), TS_OP("newApp:", newApp),
         TS_OP("mainLoadApp:", mainLoadApp), TS_OP("userNewApp", userNewApp),
         TS_OP("newOrvaneApp", newOrvaneApp), TS_OP("resaveApp:", resaveApp),
         TS_OP("loadConfigFrom:", loadConfigFrom), TS_OP("saveConfig", saveConfig),
         TS_OP("saveConfigTo:", saveConfigTo) TS_NEW_APP_OPS(TS_NEW_APP_OP));
#undef TS_NEW_APP_OP

namespace {

AppHost* g_previousHost = nullptr;

// What the applications ask of their desktop: their window's message area and the busy cursor;
// the boxes and the flush of pending input are left to the host installed before.
class DesktopHost : public AppHost {
 public:
  void messageArea(App* app, const char* text) override {
    if (AppDesktop* d = AppDesktop::current())
      if (AppVw* w = d->appViewForModel(app)) w->messageArea(text);
  }
  void confirmError(const char* text) override { g_previousHost->confirmError(text); }
  bool confirm(const char* text) override { return g_previousHost->confirm(text); }
  void confirmInfo(const char* text) override { g_previousHost->confirmInfo(text); }
  void confirmWarning(const char* text) override { g_previousHost->confirmWarning(text); }
  void showFor(const char* text, double seconds) override { g_previousHost->showFor(text, seconds); }
  void showErrorFor(const char* text, double seconds) override { g_previousHost->showErrorFor(text, seconds); }
  void pushBusy() override { Cursor::push(Cursor::builtin(Cursor::kBusy)); }
  void popBusy() override { Cursor::pop(); }
  void flushEvents() override { g_previousHost->flushEvents(); }
};
DesktopHost g_host;

bool in_list(int32_t t, std::initializer_list<int32_t> list) {
  for (int32_t v : list)
    if (v == t) return true;
  return false;
}

}  // namespace

AppDesktop* AppDesktop::current() {
  BaseLyr* d = BaseLyr::desktop();
  return d && d->isKindOf(staticClass()) ? static_cast<AppDesktop*>(d) : nullptr;
}

int32_t AppDesktop::deviceEventKind(int32_t type) {
  if (in_list(type, {20, 21, 28, 29, 30})) return 1;
  if (in_list(type, {22, 23, 25, 26, 27, 34, 35, 38, 41})) return 2;
  if (type == 31) return 3;
  return 0;
}

namespace {

// The library's diagnostic plot and its release, shown in the application that is at hand.
tb_dbg_fc_plot_fn g_dbgPlotBefore = nullptr;
tb_dbg_fc_plot_free_fn g_dbgPlotFreeBefore = nullptr;
App* app_desktop_plot_app() {
  AppDesktop* d = AppDesktop::current();
  return d ? d->appModelAny() : nullptr;
}
void app_desktop_dbg_plot(const datamat* map, int32_t zMax, int32_t zMin, const char* title, uint8_t wait) {
  if (App* app = app_desktop_plot_app())
    app->perform(rt::sel<"dbgFcPlotData:zAxisMax:zAxisMin:titleSTR:waitForUser:">,
                 rt::Value::record(const_cast<datamat*>(map), 0), zMax, zMin, title, int32_t(wait));
}
void app_desktop_dbg_plot_free() {
  if (App* app = app_desktop_plot_app()) app->perform(rt::sel<"dbgFcPlotFree">);
}

}  // namespace

AppDesktop* AppDesktop::initialize() {
  BaseLyr::initialize();
  if (tb_dbg_fc_plot != &app_desktop_dbg_plot) {
    g_dbgPlotBefore = tb_dbg_fc_plot, g_dbgPlotFreeBefore = tb_dbg_fc_plot_free;
    tb_dbg_fc_plot = &app_desktop_dbg_plot, tb_dbg_fc_plot_free = &app_desktop_dbg_plot_free;
  }
  fileManager_ = rt::make<FileManager>();
  g_previousHost = &app_host();
  set_app_host(&g_host);
  // The main menu: the root's own entries, then the desktop's.
  if (Menu1* menu = baseLayerMenu()) {
    Menu* newApps = Menu::strSelectorReceiver(Menu1::staticClass(), "New Application", rt::sel<"userNewApp">, this);
    Menu* rqi = newApps->append(Menu::str(Menu1::staticClass(), "RQI"));
    rqi->append(Menu::strSelectorReceiver(Menu1::staticClass(), "RQI", rt::sel<"newOrvaneApp">, this));
    appendFamilyEntries(newApps, rqi);
    menu->append(newApps);
    menu->append(desktopCommandsMenu());
    menu->append(Menu::strSelectorReceiver(Menu1::staticClass(), "Save Config", rt::sel<"saveConfig">, this));
  }
  return this;
}

void AppDesktop::terminate() {
  pending_.clear();
  for (Entry& e : apps_) {
    if (AppVw* w = e.icon->normalView()) {
      e.icon->normalView(nullptr);
      w->deleteLayer();
    }
    e.icon->deleteLayer();
  }
  for (Entry& e : apps_) freeEntry(e);
  apps_.clear();
  if (fileManager_) fileManager_->free();
  fileManager_ = nullptr;
  if (&app_host() == &g_host) set_app_host(g_previousHost);
  if (tb_dbg_fc_plot == &app_desktop_dbg_plot && g_dbgPlotBefore)
    tb_dbg_fc_plot = g_dbgPlotBefore, tb_dbg_fc_plot_free = g_dbgPlotFreeBefore;
  BaseLyr::terminate();
}

void AppDesktop::freeEntry(Entry& e) {
  e.cfg->freeFrontConfigs();
  e.cfg->free();
  e.app->free();
  if (e.files) e.files->free();
}

void AppDesktop::betweenEvents() {
  runPending();
  BaseLyr::betweenEvents();
  // What a request served just now asked for (a client's script closing a window) is carried out
  // before the loop waits again: without a window nothing else would wake it.
  runPending();
}

namespace {

// The instrument's sleep-mode thread asks for sleep once it has been idle its time, and again
// every second until it sleeps: the desktop puts it to sleep, says so, and wakes it when the user
// answers. A request that arrives when the instrument is already asleep, or after activity has
// restarted its time, is let go.
void sleep_instrument_on_request() {
  sysInfo* si = can_sleep_mode_pending();  // the instrument the sleep thread watches
  if (!si) return;
  if (can_enter_sleep_mode(si) != 0) return;  // it has said why and stays awake
  Dialog::confirmSTR(Dialog::staticClass(),
                     " The instrument is in sleep mode. \n Click OK or press any key to wake up the instrument. ");
  (void)can_exit_sleep_mode(si);
}

}  // namespace

int AppDesktop::processEvent() {
  if (gp_currentEvent.type == kEvCan36) {
    sleep_instrument_on_request();
    return 1;
  }
  if (deviceEventKind(int32_t(gp_currentEvent.type))) {
    routeDeviceEvent(int32_t(gp_currentEvent.type), &gp_currentEvent);
    return 1;
  }
  return BaseLyr::processEvent();
}

rt::Object* AppDesktop::frontApplication() { return appModelFrontMost(); }

BaseLyr* AppDesktop::chooseScriptFile() {
  if (!fileManager_) return BaseLyr::chooseScriptFile();
  // The last script run is the chooser's default, its folder where the chooser starts.
  rt::Owned<rt::CharString> last(scriptFilenameSTR()[0] ? rt::make<rt::CharString>(scriptFilenameSTR()) : nullptr);
  fileManager_->loadForUsing(kScriptFileType, this, rt::sel<"runScriptFile:">, last.get(), 0);
  return this;
}

BaseLyr* AppDesktop::doFileOps() {
  FileManager* fm = fileManager_;
  if (!fm) return this;
  fm->setup();
  fm->notify(1);
  fm->verbose(1);
  fm->doFileOpsDialog();
  return this;
}

// ---- lookups

rt::OrdCltn* AppDesktop::appVwCltn() {
  auto* list = rt::make<rt::OrdCltn>();
  for (uint32_t i = 0; i < frontLayerCount(); ++i)
    if (Layer* l = frontLayerAtIndex(i); l->isKindOf(AppVw::staticClass())) list->add(l);
  return list;
}

rt::OrdCltn* AppDesktop::appIconVwCltn() {
  auto* list = rt::make<rt::OrdCltn>();
  for (uint32_t i = 0; i < frontLayerCount(); ++i)
    if (Layer* l = frontLayerAtIndex(i); l->isKindOf(AppIconVw::staticClass())) list->add(l);
  return list;
}

AppVw* AppDesktop::appViewForModel(App* app) {
  for (uint32_t i = 0; app && i < frontLayerCount(); ++i) {
    Layer* l = frontLayerAtIndex(i);
    if (l->isKindOf(AppVw::staticClass()) && static_cast<AppVw*>(l)->masterModel() == app)
      return static_cast<AppVw*>(l);
  }
  return nullptr;
}

App* AppDesktop::appModelFrontMost() {
  for (uint32_t i = frontLayerCount(); i-- > 0;) {
    Layer* l = frontLayerAtIndex(i);
    if (l->isKindOf(AppVw::staticClass())) return static_cast<AppVw*>(l)->masterModel();
  }
  return nullptr;
}

App* AppDesktop::appModelAny() {
  if (App* a = appModelFrontMost()) return a;
  return apps_.empty() ? nullptr : apps_.front().app;
}

int32_t AppDesktop::openCount() {
  int32_t n = 0;
  for (uint32_t i = 0; i < frontLayerCount(); ++i)
    if (frontLayerAtIndex(i)->isKindOf(AppVw::staticClass())) ++n;
  return n;
}

PT AppDesktop::newIconPos() {
  constexpr int kCellW = AppIconVw::kWidth + 16, kCellH = AppIconVw::kHeight + 16;
  const int columns = width() / kCellW > 0 ? width() / kCellW : 1;
  const int rows = height() / kCellH > 0 ? height() / kCellH : 1;
  // Rows fill from the bottom up, each from the left.
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < columns; ++col) {
      const int x = left() + 8 + col * kCellW, y = top() + height() - (row + 1) * kCellH + 8;
      // The icon of an open application keeps its place for when the window closes; one that is
      // neither shown nor open (a loaded one not placed yet) takes none.
      bool taken = false;
      for (size_t i = 0; i < apps_.size() && !taken; ++i) {
        AppIconVw* l = apps_[i].icon;
        const AppVw* w = l->normalView();
        if (l->backLayer() != this && !(w && w->backLayer() == this)) continue;
        taken = l->outsideLeft() < x + kCellW - 16 && x < l->outsideRight() && l->outsideTop() < y + kCellH - 16 &&
                y < l->outsideBottom();
      }
      if (!taken) return pt_make(x, y);
    }
  }
  return pt_make(left() + 8, top() + height() - kCellH + 8);
}

AppDesktop::Entry* AppDesktop::entryOf(App* app) {
  for (Entry& e : apps_)
    if (e.app == app) return &e;
  return nullptr;
}

AppIconVw* AppDesktop::iconOf(App* app) {
  Entry* e = entryOf(app);
  return e ? e->icon : nullptr;
}

AppIconVw* AppDesktop::iconOfConfig(AppVwCfg* cfg) {
  for (Entry& e : apps_)
    if (e.cfg == cfg) return e.icon;
  return nullptr;
}

// ---- adding, loading, opening

AppIconVw* AppDesktop::addApp(App* app, AppVwCfg* cfg) {
  if (!app) return nullptr;
  if (Entry* e = entryOf(app)) return e->icon;
  if (!cfg) {
    cfg = rt::make<AppVwCfg>();
    cfg->client(app);
    cfg->createSystemConfigs();
  }
  // Every application window has its own number; a loaded one keeps its saved number unless
  // another application holds it already.
  bool taken = cfg->appIdNum() <= 0;
  int32_t highest = 0;
  for (const Entry& e : apps_) {
    taken = taken || e.cfg->appIdNum() == cfg->appIdNum();
    highest = std::max(highest, e.cfg->appIdNum());
  }
  if (taken) cfg->appIdNum(highest + 1);
  FileManager* files = nullptr;
  if (!app->fileManager()) app->fileManager(files = rt::make<FileManager>());
  AppIconVw* icon = AppIconVw::forApp(app, cfg);
  const PT at = newIconPos();
  apps_.push_back({app, cfg, icon, files});
  icon->attachTo(this);
  icon->outsideOrigin(at);
  if (visible()) icon->show();
  return icon;
}

bool AppDesktop::refuseAtLimit() {
  if (openCount() < kMaxOpenApps) return false;
  char text[96];
  std::snprintf(text, sizeof text, " Cannot have more than %d applications open. ", kMaxOpenApps);
  if (dialog_services.confirmError) dialog_services.confirmError(text);
  return true;
}

AppIconVw* AppDesktop::newApp(App* app) {
  // A new application is one to work in: with no room for its window it is not made at all,
  // and no icon of it is left on the desktop.
  if (app && !entryOf(app) && refuseAtLimit()) {
    app->free();
    return nullptr;
  }
  AppIconVw* icon = addApp(app, nullptr);
  if (icon) openIcon(icon);
  return icon;
}

rt::CharString* AppDesktop::loadAppFrom(const char* path, AppIconVw** icon, bool forRemoteClient) {
  if (icon) *icon = nullptr;
  App* app = nullptr;
  AppVwCfg* cfg = nullptr;
  if (rt::CharString* why = ::loadAppFrom(path ? path : "", &app, &cfg)) return why;
  AppIconVw* made = addApp(app, cfg);
  if (Entry* e = made ? entryOf(app) : nullptr) e->remote = forRemoteClient;
  if (icon) *icon = made;
  if (made) app->runLoadTimeScript();
  return nullptr;
}

bool AppDesktop::unloadRemoteApp(AppVwCfg* cfg) {
  auto e = std::find_if(apps_.begin(), apps_.end(), [&](const Entry& x) { return x.cfg == cfg; });
  if (e == apps_.end() || !e->remote || e->icon->backLayer() != this) return false;
  AppVw* kept = e->icon->normalView();
  // Nothing asked for earlier may reach the layers once they are gone.
  std::erase_if(pending_, [&](const Pending& p) { return p.layer == e->icon || (kept && p.layer == kept); });
  if (kept) {
    e->icon->normalView(nullptr);
    kept->deleteLayer();
  }
  e->icon->deleteLayer();
  Entry gone = *e;
  apps_.erase(e);
  freeEntry(gone);
  return true;
}

int AppDesktop::mainLoadApp(const char* path) {
  rt::Owned<rt::CharString> why(loadAppFrom(path));
  if (!why) return 1;
  tb_printf("Cannot load application %s\n", path ? path : "");
  if (dialog_services.confirmError) dialog_services.confirmError(why->str());
  return 0;
}

AppVw* AppDesktop::openIcon(AppIconVw* icon) {
  if (!icon) return nullptr;
  AppVw* w = icon->normalView();
  if (w && w->backLayer() == this) return w;
  if (refuseAtLimit()) return nullptr;
  if (!w) {
    AppVwCfg* cfg = icon->config();
    w = AppVw::forApp(icon->masterModel(), cfg);
    icon->normalView(w);
    if (cfg && cfg->extent() != AppVwCfg::kUnset && cfg->origin() != AppVwCfg::kUnset) {
      // Where it was when the application was saved, as far as it fits the desktop.
      const int ew = std::min<int>(pt_x(PT(cfg->extent())), width()), eh = std::min<int>(pt_y(PT(cfg->extent())), height());
      const int x = std::clamp<int>(pt_x(PT(cfg->origin())), left(), left() + width() - ew);
      const int y = std::clamp<int>(pt_y(PT(cfg->origin())), top(), top() + height() - eh);
      w->outsideExtent(pt_make(std::max(ew, 80), std::max(eh, 60)));
      w->outsideOrigin(pt_make(x, y));
    } else {
      // A new window opens near the centre, each further one a little lower and to the right.
      const int step = 24 * openCount();
      w->outsideOrigin(pt_make(centerX() - w->outsideWidth() / 2 + step, centerY() - w->outsideHeight() / 2 + step));
    }
  }
  icon->glideTo(w->outsideOrigin(), w->outsideExtent());
  icon->erase();
  icon->removeFromBackLayer();
  w->attachTo(this);
  // An open window and its items follow their cells: each configuration becomes its cell's
  // dependent, so that the cells are brought up to date for them.
  if (AppVwCfg* cfg = icon->config()) {
    cfg->iconized(0);
    cfg->activateAll();
  }
  if (visible()) {
    w->show();
    w->opened();
  }
  // Said as it opens, on its message line and in the log: measuring on an instrument of another
  // kind gives that kind's data, with nothing else to show for it.
  if (App* app = icon->masterModel()) {
    const std::string unsuited = app->unsuitedInstrumentText(false);
    if (!unsuited.empty()) {
      w->messageArea(unsuited.c_str());
      tb_printf("%s\n", app->unsuitedInstrumentText(true).c_str());
    }
  }
  return w;
}

AppDesktop* AppDesktop::iconize(AppVw* window) {
  if (!window) return this;
  AppIconVw* icon = iconOf(window->masterModel());
  window->erase();
  window->removeFromBackLayer();
  if (icon && icon->backLayer() != this) {
    icon->attachTo(this);
    if (visible()) icon->show();
  }
  return this;
}

AppDesktop* AppDesktop::closeWindow(AppVw* window) {
  if (!window) return this;
  iconize(window);
  // Its views are built again from the configurations the next time it opens.
  window->relativePlaces(true);
  if (AppIconVw* icon = iconOf(window->masterModel()); icon && icon->normalView() == window) icon->normalView(nullptr);
  if (App* app = window->masterModel(); app && app->respondsTo(rt::sel<"dbgFcPlotFree">))
    app->perform(rt::sel<"dbgFcPlotFree">);
  window->deleteLayer();
  return this;
}

AppDesktop* AppDesktop::openLater(AppIconVw* icon) {
  pending_.push_back({0, icon});
  return this;
}
AppDesktop* AppDesktop::iconizeLater(AppVw* window) {
  pending_.push_back({1, window});
  return this;
}
AppDesktop* AppDesktop::closeLater(AppVw* window) {
  pending_.push_back({2, window});
  return this;
}

AppDesktop* AppDesktop::runPending() {
  std::vector<Pending> work;
  work.swap(pending_);
  for (size_t i = 0; i < work.size(); ++i) {
    const Pending& p = work[i];
    // A window closed by an earlier request of the same round is gone.
    bool gone = false;
    for (size_t j = 0; j < i; ++j) gone = gone || (work[j].kind == 2 && work[j].layer == p.layer);
    if (gone) continue;
    if (p.kind == 0)
      openIcon(static_cast<AppIconVw*>(p.layer));
    else if (p.kind == 1)
      iconize(static_cast<AppVw*>(p.layer));
    else
      closeWindow(static_cast<AppVw*>(p.layer));
  }
  return this;
}

std::string AppDesktop::resavePath(const char* file) {
  std::string path = file && file[0] ? file : kDefaultAppName;
  const char* bundled = tb_get_config_dir();
  char* dir = bundled ? realpath(bundled, nullptr) : nullptr;
  const std::string home = dir ? std::string(dir) + "/" : std::string();
  std::free(dir);
  // The file itself may not be there yet: its folder tells where it lies.
  const size_t slash = path.rfind('/');
  char* in = realpath(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash).c_str(), nullptr);
  std::string full = in ? std::string(in) + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1) : path;
  std::free(in);
  // A file of the bundled configuration is the pristine default, which every build puts back: a
  // changed copy is the user's and goes to the working directory under the same name, where the
  // application list looks before the configuration directory.
  if (home.empty() || full.compare(0, home.size(), home) != 0) return path;
  const std::string name = full.substr(home.size());
  const char* work = u_getcwd();
  return work && work[0] ? std::string(work) + "/" + name : name;
}

rt::CharString* AppDesktop::resaveApp(App* app) {
  Entry* e = entryOf(app);
  if (!e) return nullptr;
  const std::string path = resavePath(e->cfg->appFilenameSTR());
  AppVw* w = e->icon->normalView();
  if (w) {
    e->cfg->origin(uint32_t(w->outsideOrigin()));
    e->cfg->extent(uint32_t(w->outsideExtent()));
    w->relativePlaces(true);
  }
  // A copy of a file in a folder of the bundled configuration goes to the same folder here.
  std::error_code ignored;
  if (const size_t slash = path.rfind('/'); path != e->cfg->appFilenameSTR() && slash != std::string::npos && slash > 0)
    std::filesystem::create_directories(path.substr(0, slash), ignored);
  // The masks drawn go with it, in a file of their own that the saved settings load again; a
  // masks file that cannot be written is told, and the application is saved all the same.
  if (rt::CharString* masks = app->saveMasksWith(path)) {
    if (dialog_services.confirmError) dialog_services.confirmError(masks->str());
    masks->free();
  }
  rt::CharString* why = saveAppTo(app, e->cfg, path.c_str());
  if (w) w->relativePlaces(false);
  if (why) {
    if (dialog_services.confirmError) dialog_services.confirmError(why->str());
    return why;
  }
  e->cfg->appFilenameSTR(path.c_str());
  // The user sees where the file went: its full path on the window's message line.
  char* full = realpath(path.c_str(), nullptr);
  const std::string where = full ? full : path;
  std::free(full);
  tb_printf("Application saved to %s\n", where.c_str());
  if (AppVw* w = e->icon->normalView()) w->messageArea((" Application saved to " + where + " ").c_str());
  return nullptr;
}

AppDesktop* AppDesktop::collectAppConfig() {
  clearAppList();
  startupAppList.count = 0;
  Layer* layer = applicationLayer();
  for (uint32_t i = 0; i < layer->frontLayerCount(); ++i) {
    Layer* l = layer->frontLayerAtIndex(i);
    AppVwCfg* cfg = nullptr;
    AppIconVw* icon = nullptr;
    if (l->isKindOf(AppVw::staticClass())) {
      cfg = static_cast<AppVw*>(l)->config();
      icon = iconOfConfig(cfg);
    } else if (l->isKindOf(AppIconVw::staticClass())) {
      icon = static_cast<AppIconVw*>(l);
      cfg = icon->config();
    } else {
      continue;
    }
    // An application never saved has no file the list could name: a row without one would end
    // the reading of the whole list at the next start.
    const char* file = cfg ? cfg->appFilenameSTR() : "";
    if (!file[0]) continue;
    if (startupAppList.count >= kMaxStartupApps) {
      tb_printf("Too many apps, cannot record all app config info\n");
      break;
    }
    startupAppEntry& s = startupAppList.entries[startupAppList.count++];
    s.view = reinterpret_cast<ts_app_view*>(icon);
    std::snprintf(s.appFile, sizeof s.appFile, "%s", file);
    // The icon's outside place, which the start-up gives back to it (its configuration keeps the
    // inner one).
    s.position = uint32_t(icon ? icon->outsideOrigin() : PT(cfg->closePosition()));
    s.open = l != icon;
  }
  return this;
}

rt::CharString* AppDesktop::loadConfigFrom(const char* path) {
  const char* why = loadAppConfig(path);
  return why ? rt::make<rt::CharString>(why) : nullptr;
}

AppDesktop* AppDesktop::saveConfig() {
  rt::Owned<rt::CharString> name(rt::make<rt::CharString>(kDefaultAppConfigName));
  if (fileManager_) fileManager_->saveForUsing(0, this, rt::sel<"saveConfigTo:">, name.get(), 0);
  return this;
}

rt::CharString* AppDesktop::saveConfigTo(const char* path) {
  const char* why = saveAppConfig(path);
  return why ? rt::make<rt::CharString>(why) : nullptr;
}

int32_t AppDesktop::routeDeviceEvent(int32_t type, void* event) {
  const int32_t kind = deviceEventKind(type);
  if (!kind) return 0;
  for (uint32_t i = frontLayerCount(); i-- > 0;) {
    Layer* l = frontLayerAtIndex(i);
    if (!l->isKindOf(AppVw::staticClass())) continue;
    App* app = static_cast<AppVw*>(l)->masterModel();
    if (!app) continue;
    int32_t r = kind == 1 ? app->processMotionCtrlEvent(event)
                : kind == 2 ? app->processInstrumentEvent(event)
                            : app->processLiveDispEvent(event);
    if (r) return r;
  }
  return 0;
}

AppDesktop* AppDesktop::userNewApp() { return newAppOfClass(App::staticClass(), "Application"); }

// The interferometer applications live above the desktop: their class is found by name.
AppDesktop* AppDesktop::newOrvaneApp() { return newAppOfClass(rt::class_named("OrvaneApp"), nullptr); }

AppDesktop* AppDesktop::newAppOfClass(const rt::Class* cls, const char* label) {
  if (!cls || !cls->isSubclassOf(App::staticClass())) return this;
  if (refuseAtLimit()) return this;
  Cursor::push(Cursor::builtin(Cursor::kBusy));
  App* app = cls == App::staticClass() ? App::newApp(cls) : cls->perform(rt::sel<"new">).as<App>();
  if (!app) {
    Cursor::pop();
    return this;
  }
  if (label) app->labelSTR(label);
  newApp(app);
  Cursor::pop();
  return this;
}
