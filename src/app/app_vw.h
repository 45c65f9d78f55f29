// The application's window on the desktop and its icon. The window is a standard frame titled
// with the application's label, with a message area along the bottom of its application layer;
// its close gadget closes it back to its icon and its minimise gadget turns it into the icon
// (the window is kept and comes back as it was). The icon opens the window when it is pressed and
// released in place, and moves when it is dragged.
// Both hand their requests to the desktop, which carries them out between events.
#pragma once
#include <cstdint>

#include "desktop/std_layer2.h"

class App;
class AppVwCfg;
class StringLayer;

class AppVw : public StdLayer2 {
  TS_OBJECT(AppVw)
 public:
  AppVw() = default;
  explicit AppVw(rt::ArchiveInit a) : StdLayer2(a) {}
  // A window for the application and its configuration (neither is owned).
  static AppVw* forApp(App* app, AppVwCfg* cfg);

  App* masterModel() const { return app_; }
  App* client() const { return app_; }
  AppVwCfg* config() const { return cfg_; }
  int32_t isLocked() const;
  // The message area's text ("" clears it).
  AppVw* messageArea(const char* text);
  const char* messageText() const;

  bool hasIconBox() const override { return true; }
  // The frame's menu and "Save Application".
  Menu1* defaultMenu() override;
  // Saves the application again under its file name.
  AppVw* resaveApp();
  StdLayer2* format() override;
  StdLayer2* close() override;
  StdLayer2* iconize() override;
  void terminate() override;

 private:
  App* app_ = nullptr;
  AppVwCfg* cfg_ = nullptr;
  StringLayer* message_ = nullptr;
};

class AppIconVw : public StringLayer {
  TS_OBJECT(AppIconVw)
 public:
  static constexpr int16_t kWidth = 96, kHeight = 40;
  AppIconVw() = default;
  explicit AppIconVw(rt::ArchiveInit a) : StringLayer(a) {}
  static AppIconVw* forApp(App* app, AppVwCfg* cfg);

  App* masterModel() const { return app_; }
  AppVwCfg* config() const { return cfg_; }
  AppVw* normalView() const { return window_; }
  AppIconVw* normalView(AppVw* window);
  // Places the icon and keeps the place in the configuration.
  using StringLayer::origin;
  Quad* origin(PT p) override;
  // Asks the desktop to open the window (at most three applications are open at a time).
  AppIconVw* open();
  int leftButtonDown() override;
  PT defaultExtent() const override { return pt_make(kWidth, kHeight); }

 private:
  App* app_ = nullptr;
  AppVwCfg* cfg_ = nullptr;
  AppVw* window_ = nullptr;
};
