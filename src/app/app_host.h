// What the application model asks of the desktop it lives on: its window's message area, the
// error, warning and information boxes, a box shown for a time, the busy cursor and the flush of pending input. The desktop
// installs its own host when it starts; until then the default host shows boxes through the
// start-up's dialog services and only while the program is interactive (interactiveMode).
#pragma once
#include <cstdint>

#include "model/startup/startup_services.h"  // interactiveMode

class App;

class AppHost {
 public:
  virtual ~AppHost() = default;
  // The application window's message area ("" clears it).
  virtual void messageArea(App* app, const char* text) = 0;
  // A modal error box.
  virtual void confirmError(const char* text) = 0;
  // A modal message box with one button, for a pause or a step the user must take; answers true
  // when the user left it with Escape (which the callers take as the user's abort).
  virtual bool confirm(const char* text);
  // A modal information box: a result to read, not a fault.
  virtual void confirmInfo(const char* text);
  // A modal warning box: something the user should know that did not stop the work.
  virtual void confirmWarning(const char* text);
  // A box shown for the given time without waiting for the user.
  virtual void showFor(const char* text, double seconds) = 0;
  // The same in the error window, for a fault to be read (a host without one shows it plainly).
  virtual void showErrorFor(const char* text, double seconds) { showFor(text, seconds); }
  virtual void pushBusy() = 0;
  virtual void popBusy() = 0;
  virtual void flushEvents() = 0;
  // Waits the given seconds while polling the abort check; returns early once the user aborted.
  virtual void waitAbortable(double seconds);
  // Runs a script file for the application (mode 1: with output); 0 when it ran.
  virtual int runScript(App* app, const char* path, int mode);
};

AppHost& app_host();
// Installs the desktop's host (null: the default again); answers the previous one.
AppHost* set_app_host(AppHost* host);
