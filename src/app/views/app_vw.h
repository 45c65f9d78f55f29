// The application's window on the desktop and its icon. The window is a standard frame titled
// with the application's label, with a message area along the bottom of its application layer;
// its close gadget closes it back to its icon and its minimise gadget turns it into the icon
// (the window is kept and comes back as it was). The icon opens the window when it is pressed and
// released in place, and moves when it is dragged.
// Both hand their requests to the desktop, which carries them out between events.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/std_icon_vw.h"
#include "desktop/window_frame.h"

class App;
class AppVwCfg;
class Config;
class StringLayer;
namespace rt {
class OrdCltn;
}  // namespace rt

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
  // The message area's text, its lines joined into one; the area shows as much of it as fits.
  AppVw* messageArea(const char* text);
  const char* messageText() const;

  bool hasIconBox() const override { return true; }
  // The frame's menu and "Save Application".
  Menu1* defaultMenu() override;
  // Prints to files through the application's file manager.
  rt::Object* printFileManager() override;
  // Saves the application again under its file name.
  AppVw* resaveApp();
  StdLayer2* format() override;
  StdLayer2* close() override;
  StdLayer2* iconize() override;
  void terminate() override;
  // A press takes the instrument hardware for the window's application first.
  int leftButtonDown() override;
  // Any press on the window while the remote-access server is suspended or stopped also makes it
  // the clients' display, marked "[ Remote Access Control - Suspended ] ".
  int processEvent() override;
  // The application's notices: its calibrator, mask editor and pattern editor come onto the
  // desktop (centred when never placed) or leave it.
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  // Locks or unlocks every view of the window that can be locked.
  AppVw* setLockAll(int32_t flag);
  // Adds a window configuration to the application's and builds its view in the window.
  AppVw* newConfig(Config* config);
  // The view of a configuration whose class names one: made by the view class's
  // "createViewOf:masterView:" (an icon for a configuration saved as an icon), attached to the
  // application layer and told attachToMasterView; nil when it names none or cannot be made.
  Layer* buildViewFor(Config* config);
  // Whether a window of the application (a data, control or report window ...) is in it.
  bool holdsWindows() const;
  // A window without windows of its own tells in its middle how to add them; the hint goes with
  // the first window.
  AppVw* updateHint();
  bool showsHint() const { return !hint_.empty(); }
  // The places of the views inside, as their configurations hold them. While the window is
  // open they follow the views on the screen; in a file, and for the window built anew from
  // them, they are relative to this window's origin, where forApp builds the views. relative
  // turns them into file places, false back into screen places.
  AppVw* relativePlaces(bool relative);

  // ---- completion notices: views built between beginNotice and sendNotice register themselves
  // and are told viewComplete once, when the whole window is built.
  AppVw* beginNotice();
  AppVw* registerForNotice(rt::Object* view);
  AppVw* sendNotice();

  // ---- remote access: the window that serves as the clients' display, and the main window's
  // caption while it does ("Tessaray", then " - ", the information and the title texts).
  static AppVw* clientWindow();
  AppVw* opened();
  static constexpr size_t kTraTitleMax = 50;
  AppVw* traStrInfo(const char* text);
  AppVw* traStrTitle(const char* text);
  const char* traStrInfo() const { return traInfo_.c_str(); }
  const char* traStrTitle() const { return traTitle_.c_str(); }
  AppVw* traClientDisplay(int32_t flag);
  int32_t isTraClientDisplay() const { return traClientDisplay_; }
  // The caption the window asks for: "Tessaray", or with the remote-access texts while it is the
  // client display and the server is in a state other than 0.
  std::string traCaption() const;
  AppVw* traUpdateTitle();
  AppVw* traUpdateDisplay(int32_t flag);
  int32_t appTitleBarHidden() const;

 private:
  void showMessage();
  void placeHint();
  void removeHint();
  // Builds and shows the view of a configuration just added (the hint first making room).
  void buildNewView(Config* config);
  App* app_ = nullptr;
  AppVwCfg* cfg_ = nullptr;
  StringLayer* message_ = nullptr;
  std::vector<StringLayer*> hint_;
  std::string messageText_;
  rt::OrdCltn* notice_ = nullptr;  // non-nil between beginNotice and sendNotice
  std::string traInfo_, traTitle_;
  int32_t traClientDisplay_ = 0;
};

class AppIconVw : public StdIconVw {
  TS_OBJECT(AppIconVw)
 public:
  AppIconVw() = default;
  explicit AppIconVw(rt::ArchiveInit a) : StdIconVw(a) {}
  static AppIconVw* forApp(App* app, AppVwCfg* cfg);

  App* masterModel() const { return app_; }
  AppVwCfg* config() const { return cfg_; }
  AppVw* normalView() const;
  AppIconVw* normalView(AppVw* window);
  // The desktop opens the window (at most three applications are open at a time).
  Layer* open() override;
  void openAfterEvent() override;

 private:
  App* app_ = nullptr;
  AppVwCfg* cfg_ = nullptr;
};
