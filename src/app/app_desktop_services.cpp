#include <string>

#include "app/app.h"
#include "core/hooks.h"
#include "app/views/app_vw.h"
#include "app/app_desktop.h"
#include "runtime/char_string.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "model/startup/app_list.h"
#include "model/startup/startup_services.h"

// The start-up's application hooks over the desktop. An application's view for the start-up is
// its icon. Without a desktop (no window) the hooks installed before serve.

namespace {

ts_desktop_services g_before;
bool g_installed = false;

AppIconVw* icon_of(ts_app_view* v) { return reinterpret_cast<AppIconVw*>(v); }
ts_app_view* view_of(AppIconVw* icon) { return reinterpret_cast<ts_app_view*>(icon); }

ts_app_view* loadApp(const char* file) {
  AppDesktop* d = AppDesktop::current();
  if (!d) return g_before.mainLoadApp(file);
  AppIconVw* icon = nullptr;
  rt::Owned<rt::CharString> why(d->loadAppFrom(file, &icon));
  if (why) {
    // A start-up list names files that may be gone or damaged: the rest of the list still loads.
    tb_printf("Cannot load application %s\n", file ? file : "");
    if (dialog_services.confirmError) dialog_services.confirmError(why->str());
    return nullptr;
  }
  // The start-up places the icon next, at the list's place or a free one; until then it takes
  // no place, so that the free place found for it is the first one.
  icon->erase();
  icon->removeFromBackLayer();
  return view_of(icon);
}

uint32_t newIconPos() {
  AppDesktop* d = AppDesktop::current();
  return d ? uint32_t(d->newIconPos()) : g_before.newIconPos();
}

// A place from the list file that lies off the desktop (a damaged or foreign list) is replaced by
// a free place, so that every icon can be reached.
void placeIcon(ts_app_view* v, uint32_t position) {
  AppDesktop* d = AppDesktop::current();
  if (!d) return g_before.placeIcon(v, position);
  AppIconVw* icon = icon_of(v);
  if (!icon) return;
  const int x = pt_x(PT(position)), y = pt_y(PT(position));
  const bool inside = x >= d->left() && y >= d->top() && x + icon->outsideWidth() <= d->left() + d->width() &&
                      y + icon->outsideHeight() <= d->top() + d->height();
  PT at = PT(position);
  if (!inside) {
    if (position != kPositionNotSet) tb_printf("Icon position %08x lies off the desktop: placed anew\n", position);
    at = d->newIconPos();
  }
  icon->erase();
  icon->outsideOrigin(at);
  if (icon->backLayer() != d) icon->attachTo(d);
  if (d->visible()) icon->show();
}

void openView(ts_app_view* v) {
  if (!AppDesktop::current()) return g_before.openView(v);
  AppDesktop::current()->openIcon(icon_of(v));
}

void frontView(ts_app_view* v) {
  if (!AppDesktop::current()) return g_before.frontView(v);
  AppVw* w = v ? icon_of(v)->normalView() : nullptr;
  if (w && w->backLayer() == AppDesktop::current()) w->toFront();
}

const char* loadDataFrom(ts_app_view* v, const char* file) {
  if (!AppDesktop::current()) return g_before.loadDataFrom(v, file);
  static std::string message;
  App* app = v ? icon_of(v)->masterModel() : nullptr;
  rt::Owned<rt::CharString> why(app ? app->loadDataFrom(file) : nullptr);
  if (!why) return nullptr;
  message = why->str();
  return message.c_str();
}

void* frontMost() {
  AppDesktop* d = AppDesktop::current();
  return d ? d->appModelFrontMost() : g_before.appModelFrontMost();
}

// The application of the last of the open application windows (the collection is released).
void* lastOpen() {
  AppDesktop* d = AppDesktop::current();
  if (!d) return g_before.appModelLastOpen ? g_before.appModelLastOpen() : nullptr;
  rt::OrdCltn* list = d->appVwCltn();
  rt::Object* last = list && list->size() > 0 ? list->at(int(list->size() - 1)) : nullptr;
  if (list) list->free();
  return last && last->isKindOf(AppVw::staticClass()) ? static_cast<AppVw*>(last)->masterModel() : nullptr;
}

int errorReportMode(void* app) {
  if (!AppDesktop::current()) return g_before.errorReportMode(app);
  return app ? static_cast<App*>(app)->errorReportMode() : 0;
}

void setErrorReportMode(void* app, int mode) {
  if (!AppDesktop::current()) return g_before.setErrorReportMode(app, mode);
  if (app) static_cast<App*>(app)->errorReportMode(mode);
}

// The list file written at the end lists what the desktop holds; without a desktop the
// start-up's own list stands.
void (*g_collectBefore)() = nullptr;
void collect() {
  if (AppDesktop* d = AppDesktop::current())
    d->collectAppConfig();
  else if (g_collectBefore)
    g_collectBefore();
}

}  // namespace

void install_desktop_services() {
  if (g_installed) return;
  g_installed = true;
  g_before = desktop_services;
  desktop_services.mainLoadApp = &loadApp;
  desktop_services.newIconPos = &newIconPos;
  desktop_services.placeIcon = &placeIcon;
  desktop_services.openView = &openView;
  desktop_services.frontView = &frontView;
  desktop_services.loadDataFrom = &loadDataFrom;
  desktop_services.appModelFrontMost = &frontMost;
  desktop_services.appModelLastOpen = &lastOpen;
  desktop_services.errorReportMode = &errorReportMode;
  desktop_services.setErrorReportMode = &setErrorReportMode;
  g_collectBefore = collectAppConfigHook;
  collectAppConfigHook = &collect;
}
