// The measurement engine: the application class between App and the application families, which
// acquires, analyses and saves. In its least form it adds nothing to App yet; the families derive
// from it so that the engine's operations reach them all when it grows.
#pragma once
#include "app/app.h"

class App2 : public App {
  TS_OBJECT(App2)
 public:
  App2() = default;
  App2(const App2&) = delete;
};
