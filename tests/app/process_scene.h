// A real application and its window configuration, as the process window tests make them, and
// their release with a process window that may be open.
#pragma once
#include "app/application_file.h"
#include "app_build.h"
#include "views/process_vw.h"

// The application "App" and a window configuration of it; false when the class is missing.
inline bool make_process_scene(App** app, AppVwCfg** appCfg) {
  *app = build("App");
  if (!*app) return false;
  *appCfg = rt::make<AppVwCfg>();
  (*appCfg)->client(*app);
  return true;
}

// The window first (it shows the configurations), then the configurations; the application
// goes last, after anything else of the caller's that uses it.
inline void close_process_window(ProcessVw* window, AppVwCfg* appCfg) {
  if (window) {
    window->erase();
    window->removeFromBackLayer();
    window->free();
  }
  if (appCfg) {
    appCfg->freeFrontConfigs();
    appCfg->free();
  }
}
