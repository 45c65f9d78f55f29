// The application's file side: the file manager its settings files go through (not owned: the
// application's construction or its caller makes it, and construction's release lets go of the
// one it made), the path of the settings file last saved or loaded (owned, a text freed with the
// application), and the flags set while a data file loads and while the averaging command loads
// its files. It lives on the main thread, as the application does.
#pragma once
#include <cstdint>

namespace rt {
class CharString;
class Object;
}

struct AppFiles {
  rt::Object* manager = nullptr;
  rt::CharString* lastSettingsPath = nullptr;
  int32_t loadingData = 0;
  int32_t avgLoadInProgress = 0;
};
