// The desktop: the root layer of the main window. It holds the top-level windows and icons, serves
// what other threads asked of the main thread between events and asks the program's quit
// question. There is one desktop; the application side (src/app) derives the desktop that holds
// the applications from it.
#pragma once
#include <cstdint>

#include "toolkit/base_layer.h"

class BaseLyr : public BaseLayer {
  TS_OBJECT(BaseLyr)
 public:
  BaseLyr() = default;
  explicit BaseLyr(rt::ArchiveInit a) : BaseLayer(a) {}
  // The process's desktop, nil when none exists.
  static BaseLyr* desktop();
  // What other threads asked of the main thread, served between events (set by the program).
  static void serveBetweenEvents(void (*serve)());

  BaseLyr* initialize() override;
  void terminate() override;
  const char* quitQuestion() const override { return " Quit exits this program. \n Do you want to quit ? "; }
  void betweenEvents() override;
  // The layer that holds the top-level windows and icons: the desktop itself.
  Layer* applicationLayer() { return this; }
};
