// Writes a small application file: a plain application with the label, saved with its window
// configuration as the program saves it.
#pragma once
#include <string>

#include "app/app.h"
#include "app/application_file.h"
#include "runtime/char_string.h"

namespace desktop_test {

// "" when written, else the save's message.
inline std::string write_app_file(const std::string& path, const char* label) {
  App* app = rt::make<App>();
  app->labelSTR(label);
  auto* cfg = rt::make<AppVwCfg>();
  cfg->client(app);
  rt::CharString* why = saveAppTo(app, cfg, path.c_str());
  std::string message = why ? why->str() : "";
  if (why) why->free();
  cfg->freeFrontConfigs();
  cfg->free();
  app->free();
  return message;
}

}  // namespace desktop_test
