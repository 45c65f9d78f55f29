#include "app/views/app_vw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "app/application_file.h"
#include "app/app_desktop.h"
#include "core/hooks.h"
#include "desktop/desktop.h"
#include "toolkit/platform/gp_layer_hooks.h"
#include "model/cells/config.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "model/startup/startup_services.h"
#include "toolkit/controls/menu.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/solid_color.h"

TS_CLASS(AppVw, StdLayer2, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("masterModel", masterModel), TS_OP("client", client), TS_OP("config", config),
         TS_OP("isLocked", isLocked), TS_OP("resaveApp", resaveApp), TS_OP("setLockAll:", setLockAll),
         TS_OP("beginNotice", beginNotice), TS_OP("registerForNotice:", registerForNotice),
         TS_OP("sendNotice", sendNotice), TS_OP("opened", opened), TS_OP("traStrInfo:", traStrInfo),
         TS_OP("traStrTitle:", traStrTitle), TS_OP("traClientDisplay:", traClientDisplay),
         TS_OP("isTraClientDisplay", isTraClientDisplay), TS_OP("traUpdateTitle", traUpdateTitle),
         TS_OP("traUpdateDisplay:", traUpdateDisplay), TS_OP("appTitleBarHidden", appTitleBarHidden),
         TS_OP("newConfig:", newConfig));
TS_CLASS(AppIconVw, StdIconVw, TS_BORDER_LAYER_DESC "@c@@@@", rt::Archivable::no, TS_FIELDS(),
         TS_OP("masterModel", masterModel));

namespace {

constexpr int16_t kMessageHeight = 20;
AppVw* g_clientWindow = nullptr;

// What a window without windows of its own says, a line each: where its windows come from.
constexpr const char* kEmptyHint[] = {
    "No windows yet. Right-click here for the menu:",
    "New Control Window: its buttons (MEASURE ...)",
    "New Data Window ...: its maps and results",
};

const char* title_of(App* app, AppVwCfg* cfg) {
  if (app && app->labelSTR()[0]) return app->labelSTR();
  // An application file keeps no label of its own: its file's name stands for it.
  if (cfg && cfg->appFilenameSTR()[0]) {
    const char* slash = std::strrchr(cfg->appFilenameSTR(), '/');
    return slash && slash[1] ? slash + 1 : cfg->appFilenameSTR();
  }
  return app ? app->name() : "Application";
}

}  // namespace

// ---- the window

AppVw* AppVw::forApp(App* app, AppVwCfg* cfg) {
  auto* w = static_cast<AppVw*>(DispObject::create(staticClass()));
  w->app_ = app;
  w->cfg_ = cfg;
  w->assignSTR(title_of(app, cfg));
  w->message_ = StringLayer::str(StringLayer::staticClass(), "");
  w->message_->justification('L');
  w->message_->borderWidth(1);
  if (stdBackground3D) w->message_->insideColor(stdBackground3D);
  w->message_->attachTo(w->applicationLayer());
  w->extent(pt_make(480, 320));
  if (app) app->addDependent(w);
  // A window the configuration gains from a menu is built here.
  if (cfg) cfg->addDependent(w);
  // The views the application's configuration describes (as far as their classes exist).
  if (rt::OrdCltn* fronts = cfg ? cfg->frontConfigs() : nullptr) {
    w->beginNotice();
    for (uint32_t i = 0; i < fronts->size(); ++i)
      if (fronts->at(int(i))->isKindOf(Config::staticClass())) w->buildViewFor(static_cast<Config*>(fronts->at(int(i))));
    w->sendNotice();
  }
  w->updateHint();
  return w;
}

bool AppVw::holdsWindows() const {
  Layer* inner = applicationLayer();
  const rt::Class* window = rt::class_named("StdVw");
  for (uint32_t i = 0; inner && window && i < inner->frontLayerCount(); ++i)
    if (inner->frontLayerAtIndex(i)->isKindOf(window)) return true;
  return false;
}

AppVw* AppVw::updateHint() {
  Layer* inner = applicationLayer();
  const bool wanted = inner && !holdsWindows();
  if (wanted == !hint_.empty()) return this;
  if (!wanted) {
    removeHint();
    return this;
  }
  for (const char* text : kEmptyHint) {
    StringLayer* line = StringLayer::str(StringLayer::staticClass(), text);
    line->borderWidth(0);
    if (stdBackground) line->insideColor(stdBackground);
    if (stdWhite) line->color(stdWhite);
    line->attachTo(inner);
    hint_.push_back(line);
  }
  placeHint();
  if (visible())
    for (StringLayer* line : hint_) line->show();
  return this;
}

void AppVw::removeHint() {
  for (StringLayer* line : hint_) {
    if (line->visible()) line->erase();
    line->removeFromBackLayer();
    line->free();
  }
  hint_.clear();
}

void AppVw::placeHint() {
  Layer* inner = applicationLayer();
  if (!inner || hint_.empty()) return;
  // The lines sit together in the middle of the room above the message area.
  int height = 0;
  for (StringLayer* line : hint_) height += pt_y(line->defaultExtent());
  int y = inner->top() + std::max(4, (inner->height() - kMessageHeight - height) / 2);
  for (StringLayer* line : hint_) {
    const PT e = line->defaultExtent();
    line->outsideExtent(e);
    line->outsideOrigin(pt_make(int16_t(inner->left() + std::max(4, (inner->width() - pt_x(e)) / 2)), int16_t(y)));
    y += pt_y(e);
  }
}

int32_t AppVw::isLocked() const { return cfg_ ? cfg_->isLocked() : 0; }

namespace {

// The message area is one line: the lines of a text join with one blank between them.
std::string one_line(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p != '\n') {
      out += *p;
      continue;
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
    while (p[1] == ' ' || p[1] == '\t') ++p;
    out += ' ';
  }
  return out;
}

}  // namespace

AppVw* AppVw::messageArea(const char* text) {
  messageText_ = one_line(text);
  showMessage();
  // A message often comes in the middle of work (a Measure's steps) that keeps the event loop
  // from its next sync point: the line reaches the screen now.
  if (message_ && message_->visible()) gp_sync(0);
  return this;
}

void AppVw::showMessage() {
  // A longer text keeps its start (what happened) and its end (to what, and why).
  Font* font = message_ ? message_->font() : nullptr;
  if (message_) message_->assignSTR(font ? font->shortenedTo(messageText_, message_->width() - 4).c_str() : messageText_.c_str());
}

const char* AppVw::messageText() const { return messageText_.c_str(); }

StdLayer2* AppVw::format() {
  StdLayer2::format();
  Layer* inner = applicationLayer();
  if (!message_ || !inner) return this;
  // The message area runs along the bottom, left of the stretch gadget.
  const int w = inner->width() - kGadget - 2;
  message_->outsideOrigin(pt_make(inner->left(), inner->top() + inner->height() - kMessageHeight));
  message_->outsideExtent(pt_make(w > 1 ? w : 1, kMessageHeight));
  showMessage();
  placeHint();
  return this;
}

Menu1* AppVw::defaultMenu() {
  Menu1* menu = StdLayer2::defaultMenu();
  menu->append(Menu::strSelectorReceiver(Menu1::staticClass(), "Save Application", rt::sel<"resaveApp">, this));
  if (cfg_) {
    // The windows an application is built of: its controls with its buttons, its process store,
    // its reports and (below) its maps and results.
    menu->append(Menu::strSelectorReceiver(Menu1::staticClass(), "New Control Window", rt::sel<"newParamViewConfig">, cfg_));
    menu->append(Menu::strSelectorReceiver(Menu1::staticClass(), "New Process Window", rt::sel<"newProcessViewConfig">, cfg_));
    menu->append(Menu::strSelectorReceiver(Menu1::staticClass(), "New Report Window", rt::sel<"newReportViewConfig">, cfg_));
    menu->append(
        Menu::strSelectorReceiver(Menu1::staticClass(), "New Q-DAS Report Window", rt::sel<"newQDasReportViewConfig">, cfg_));
  }
  // The application's data sets, each opening a data window of its own in this one.
  if (rt::OrdCltn* sets = cfg_ ? cfg_->dataViewMenuCltn() : nullptr) {
    Menu* head = menu->append(Menu::str(Menu1::staticClass(), "New Data Window ..."));
    for (uint32_t i = 0; i < sets->size(); ++i) head->append(static_cast<Menu*>(sets->at(int(i))));
    sets->free();
  }
  return menu;
}

rt::Object* AppVw::printFileManager() { return app_ ? app_->fileManager() : StdLayer2::printFileManager(); }

AppVw* AppVw::resaveApp() {
  // The desktop shows a failure itself.
  AppDesktop* d = AppDesktop::current();
  rt::Owned<rt::CharString> shown(d ? d->resaveApp(app_) : nullptr);
  return this;
}

namespace {
// The application's own file dialogs do not outlive its window.
void closeFileDialogsOf(App* app) {
  rt::Object* fm = app ? app->fileManager() : nullptr;
  if (fm && fm->respondsTo(rt::sel<"closeDialogs">)) fm->perform(rt::sel<"closeDialogs">);
}
}  // namespace

StdLayer2* AppVw::close() {
  closeFileDialogsOf(app_);
  if (AppDesktop* d = AppDesktop::current()) d->closeLater(this);
  return this;
}

StdLayer2* AppVw::iconize() {
  if (AppDesktop* d = AppDesktop::current()) d->iconizeLater(this);
  return this;
}

void AppVw::terminate() {
  closeFileDialogsOf(app_);
  if (app_) app_->removeDependent(this);
  if (cfg_) cfg_->removeDependent(this);
  if (g_clientWindow == this) g_clientWindow = nullptr;
  if (notice_) notice_->free();
  notice_ = nullptr;
  // The message area and the hint lie in the application layer, which the frame frees with its parts.
  message_ = nullptr;
  hint_.clear();
  StdLayer2::terminate();
}

int AppVw::leftButtonDown() {
  if (app_ && app_->respondsTo(rt::sel<"assumeControlOfInstrHardware">))
    app_->perform(rt::sel<"assumeControlOfInstrHardware">);
  return StdLayer2::leftButtonDown();
}

int AppVw::processEvent() {
  const uint32_t type = gp_currentEvent.type;
  const bool press = type == kEvLeftButtonDown || type == kEvRightButtonDown || type == kEvMiddleButtonDown;
  const PT p = gp_currentEvent.position;
  const bool inside = pt_x(p) >= outsideLeft() && pt_x(p) < outsideLeft() + outsideWidth() && pt_y(p) >= outsideTop() &&
                      pt_y(p) < outsideTop() + outsideHeight();
  if (press && inside && visible()) {
    if (app_) app_->assumeControlOfInstrHardware();
    // No client user name is known here, so the window always becomes a client display.
    if (remoteAccessRecord && (tra_state.client_suspended || remoteAccessRecord->stopFlag)) {
      g_clientWindow = this;
      traClientDisplay(1);
      traStrInfo("[ Remote Access Control - Suspended ] ");
      traUpdateTitle();
    }
  }
  return StdLayer2::processEvent();
}

void AppVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  StdLayer2::updateBecause(sender, aspect);
  if (cfg_ && sender == cfg_ && aspect == rt::Sel(rt::sel<"newConfig:">)) {
    rt::OrdCltn* fronts = cfg_->frontConfigs();
    rt::Object* newest = fronts && fronts->size() ? fronts->at(int(fronts->size() - 1)) : nullptr;
    if (newest && newest->isKindOf(Config::staticClass())) buildNewView(static_cast<Config*>(newest));
    return;
  }
  if (!app_ || sender != app_) return;
  struct Notice {
    rt::Sel open, close;
    rt::Object* (*editor)(const App&);
  };
  static const Notice kNotices[] = {
      {rt::sel<"openCalibrator">, rt::sel<"closeCalibrator">, [](const App& a) { return a.windows().calibrator; }},
      {rt::sel<"openMaskEditor">, rt::sel<"closeMaskEditor">, [](const App& a) { return a.windows().maskEditor; }},
      {rt::sel<"openSCPatternEditor">, rt::sel<"closeSCPatternEditor">,
       [](const App& a) { return a.stage().patternEditor; }},
  };
  for (const Notice& n : kNotices) {
    if (aspect != n.open && aspect != n.close) continue;
    rt::Object* e = n.editor(*app_);
    Layer* w = e && e->isKindOf(Layer::staticClass()) ? static_cast<Layer*>(e) : nullptr;
    if (!w) {
      if (e) tb_printf("%s: %s has no window to show\n", aspect.name(), e->name());
      return;
    }
    if (aspect == n.close) {
      if (w->backLayer()) {
        w->erase();
        w->removeFromBackLayer();
      }
      return;
    }
    if (w->backLayer()) return;
    BaseLyr* desk = BaseLyr::desktop();
    Layer* home = desk ? desk->applicationLayer() : backLayer();
    if (!home) return;
    w->attachTo(home);
    if (w->origin() == 0)
      w->outsideOrigin(pt_make(int16_t(home->centerX() - w->outsideWidth() / 2),
                               int16_t(home->centerY() - w->outsideHeight() / 2)));
    w->show();
    return;
  }
}

AppVw* AppVw::setLockAll(int32_t flag) {
  Layer* inner = applicationLayer();
  for (uint32_t i = 0; inner && i < inner->frontLayerCount(); ++i) {
    Layer* view = inner->frontLayerAtIndex(i);
    if (view->respondsTo(rt::sel<"setLockAll:">))
      view->perform(rt::sel<"setLockAll:">, flag);
    else if (view->respondsTo(rt::sel<"setLock:">))
      view->perform(rt::sel<"setLock:">, flag);
  }
  return this;
}

AppVw* AppVw::newConfig(Config* config) {
  if (!config || !cfg_) return this;
  if (config->backConfig() != cfg_) cfg_->addFrontConfig(config);
  buildNewView(config);
  return this;
}

void AppVw::buildNewView(Config* config) {
  // The hint makes room for the first window, and comes back when none could be made.
  removeHint();
  beginNotice();
  Layer* view = buildViewFor(config);
  sendNotice();
  if (view && visible()) view->show();
  updateHint();
}

Layer* AppVw::buildViewFor(Config* config) {
  const rt::Class* cls = config ? config->viewClass() : nullptr;
  if (!cls || !cls->isSubclassOf(Layer::staticClass())) return nullptr;
  Layer* view = nullptr;
  if (cls->respondsTo(rt::sel<"createViewOf:masterView:">)) {
    rt::Object* made = cls->perform(rt::sel<"createViewOf:masterView:">, config, this).obj();
    if (made && made->isKindOf(Layer::staticClass())) view = static_cast<Layer*>(made);
  }
  if (!view) return nullptr;
  view->attachTo(applicationLayer());
  if (view->respondsTo(rt::sel<"attachToMasterView">)) view->perform(rt::sel<"attachToMasterView">);
  return view;
}

namespace {

void shift_places(Layer* layer, PT window, bool relative) {
  for (uint32_t i = 0; i < layer->frontLayerCount(); ++i) {
    Layer* view = layer->frontLayerAtIndex(i);
    rt::Object* c = view->respondsTo(rt::sel<"config">) ? view->perform(rt::sel<"config">).obj() : nullptr;
    const uint32_t screen = uint32_t(view->origin());
    const uint32_t file = uint32_t(pt_make(pt_x(view->origin()) - pt_x(window), pt_y(view->origin()) - pt_y(window)));
    // Only a place the configuration keeps for this very view moves with it.
    if (c && c->isKindOf(Config::staticClass())) {
      auto* cfg = static_cast<Config*>(c);
      if (cfg->origin() == (relative ? screen : file)) cfg->origin(relative ? file : screen);
    }
    shift_places(view, window, relative);
  }
}

}  // namespace

AppVw* AppVw::relativePlaces(bool relative) {
  if (origin() != PT(0)) shift_places(this, origin(), relative);
  return this;
}

// ---- completion notices

AppVw* AppVw::beginNotice() {
  if (!notice_) notice_ = rt::make<rt::OrdCltn>();
  return this;
}

AppVw* AppVw::registerForNotice(rt::Object* view) {
  if (notice_ && view && !notice_->contains(view)) notice_->add(view);
  return this;
}

AppVw* AppVw::sendNotice() {
  rt::OrdCltn* list = notice_;
  notice_ = nullptr;
  if (!list) return this;
  for (uint32_t i = 0; i < list->size(); ++i) {
    rt::Object* view = list->at(int(i));
    if (view->respondsTo(rt::sel<"viewComplete">)) view->perform(rt::sel<"viewComplete">);
  }
  list->free();
  return this;
}

// ---- remote access

AppVw* AppVw::clientWindow() { return g_clientWindow; }

AppVw* AppVw::opened() {
  g_clientWindow = this;
  return this;
}

AppVw* AppVw::traStrInfo(const char* text) {
  traInfo_ = text ? text : "";
  return this;
}

AppVw* AppVw::traStrTitle(const char* text) {
  traTitle_ = text ? text : "";
  if (traTitle_.size() > kTraTitleMax) traTitle_.resize(kTraTitleMax);
  return this;
}

AppVw* AppVw::traClientDisplay(int32_t flag) {
  traClientDisplay_ = flag ? 1 : 0;
  return this;
}

std::string AppVw::traCaption() const {
  std::string caption = "Tessaray";
  if (traClientDisplay_ && remoteAccessRecord && remoteAccessRecord->state != 0)
    caption += " - " + traInfo_ + traTitle_;
  return caption;
}

AppVw* AppVw::traUpdateTitle() {
  if (desktop_services.setTitle) desktop_services.setTitle(traCaption().c_str());
  // The window's own title strip tells the server's state too, ahead of the application's title.
  std::string strip = title_of(app_, cfg_);
  if (traClientDisplay_ && remoteAccessRecord && remoteAccessRecord->state != 0) strip = traInfo_ + strip;
  if (strip != str()) assignSTR(strip.c_str());
  return this;
}

AppVw* AppVw::traUpdateDisplay(int32_t) {
  if (traClientDisplay_) traUpdateTitle();
  return this;
}

int32_t AppVw::appTitleBarHidden() const { return titleBar() && titleBar()->backLayer() ? 0 : 1; }

// ---- the icon

AppIconVw* AppIconVw::forApp(App* app, AppVwCfg* cfg) {
  auto* icon = static_cast<AppIconVw*>(StdIconVw::titled(staticClass(), title_of(app, cfg), cfg));
  icon->app_ = app;
  icon->cfg_ = cfg;
  if (cfg && cfg->isLocked()) icon->setLock(1);
  return icon;
}

AppVw* AppIconVw::normalView() const { return static_cast<AppVw*>(StdIconVw::normalView()); }

AppIconVw* AppIconVw::normalView(AppVw* window) {
  StdIconVw::normalView(window);
  return this;
}

Layer* AppIconVw::open() {
  AppDesktop* d = AppDesktop::current();
  return d ? d->openIcon(this) : nullptr;
}

void AppIconVw::openAfterEvent() {
  if (AppDesktop* d = AppDesktop::current()) d->openLater(this);
}
