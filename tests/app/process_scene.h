// A real application and its window configuration, as the process window tests make them.
#pragma once
#include "app/application_file.h"
#include "app_build.h"

// The application "App" and a window configuration of it; false when the class is missing.
inline bool make_process_scene(App** app, AppVwCfg** appCfg) {
  *app = build("App");
  if (!*app) return false;
  *appCfg = rt::make<AppVwCfg>();
  (*appCfg)->client(*app);
  return true;
}
