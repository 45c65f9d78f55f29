// The desktop of the applications: it holds the icons and windows of the loaded applications (at
// most three of them open at a time), loads application files and the application list and
// offers device events to the open applications. It owns the applications it loaded and their
// window configurations. The program makes its root layer of this class.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/desktop.h"

class App;
class AppIconVw;
class AppVw;
class AppVwCfg;
class FileManager;
class Menu;
namespace rt {
class CharString;
class OrdCltn;
}  // namespace rt

class AppDesktop : public BaseLyr {
  TS_OBJECT(AppDesktop)
 public:
  static constexpr int kMaxOpenApps = 3;
  // Device-event kinds and the application operation each goes to.
  static int32_t deviceEventKind(int32_t type);  // 1 motion, 2 instrument, 3 live display, 0 none

  AppDesktop() = default;
  explicit AppDesktop(rt::ArchiveInit a) : BaseLyr(a) {}
  // The process's desktop when it is one of applications, else nil.
  static AppDesktop* current();

  AppDesktop* initialize() override;
  void terminate() override;
  // The requests made during the event, what the root serves, then the requests that made.
  void betweenEvents() override;
  // Device events go to the open applications; everything else is routed as on any root.
  int processEvent() override;
  rt::Object* frontApplication() override;
  // The file manager's chooser of script files; each script picked runs and becomes the desktop's.
  BaseLyr* chooseScriptFile() override;
  // setup, notify: 1, verbose: 1, then the file operations dialog of the desktop's file manager.
  BaseLyr* doFileOps() override;

  // ---- applications
  // The application windows among the front layers, back to front (the caller frees the list).
  rt::OrdCltn* appVwCltn();
  rt::OrdCltn* appIconVwCltn();
  AppVw* appViewForModel(App* app);
  App* appModelFrontMost();
  // The front-most application, else the first loaded, else nil.
  App* appModelAny();
  int32_t openCount();
  // The applications loaded, open or as icons.
  int32_t loadedCount() const { return int32_t(apps_.size()); }
  // The first free place of the icon row along the bottom, from the left: clear of the icons of
  // every loaded application, also of those whose window is open (each icon comes back where it was).
  PT newIconPos();
  FileManager* fileManager() { return fileManager_; }

  // Adds a loaded or new application with its configuration (made when nil): its icon at the
  // configuration's place, else at a new place. The desktop owns both from now on.
  AppIconVw* addApp(App* app, AppVwCfg* cfg);
  // A new application: its icon, then its window unless three are open already.
  AppIconVw* newApp(App* app);
  // Loads an application file onto the desktop as an icon: nil, or the message (caller frees).
  // A load for a remote client's restricted session is marked as the client's (see unloadRemoteApp).
  rt::CharString* loadAppFrom(const char* path, AppIconVw** icon = nullptr, bool forRemoteClient = false);
  int mainLoadApp(const char* path);
  // Opens the icon's window; nil (and the refusal shown) when three applications are open.
  AppVw* openIcon(AppIconVw* icon);
  // The window goes back to its icon; closing frees it, minimising keeps it for the next opening.
  AppDesktop* iconize(AppVw* window);
  AppDesktop* closeWindow(AppVw* window);
  // Requests made from inside an event of the layer concerned, carried out after the event.
  AppDesktop* openLater(AppIconVw* icon);
  AppDesktop* iconizeLater(AppVw* window);
  AppDesktop* closeLater(AppVw* window);
  AppDesktop* runPending();
  // Takes an application that a remote client's restricted session loaded, shown as its icon, off
  // the desktop and frees it with its kept window, icon, configuration and file manager; false
  // (and nothing done) for any other. A client that loads and closes applications over and over
  // so gives back what each load took, and never removes what the user loaded.
  bool unloadRemoteApp(AppVwCfg* cfg);
  AppIconVw* iconOf(App* app);
  // The icon of the application whose window configuration this is; nil when it is not loaded.
  AppIconVw* iconOfConfig(AppVwCfg* cfg);
  // Saves the application again under its file name (a new one under kDefaultAppName), with its
  // window's place and size and its icon's place, without asking; nil, or the message shown.
  static constexpr const char* kDefaultAppName = "MyApp.app";
  rt::CharString* resaveApp(App* app);
  // Where Save Application writes an application read from file (its own name, or the default
  // name when it has none): the file itself, except for one of the bundled configuration, whose
  // changed copy goes to the same name in the working directory.
  static std::string resavePath(const char* file);
  // Rebuilds the start-up list from the desktop's front layers, in order: each application window
  // or icon whose application has a file gives its file, its icon's place and whether it is open
  // (at most kMaxStartupApps; the rest are left out with a line in the log).
  AppDesktop* collectAppConfig();
  // "loadConfigFrom:" and "saveConfigTo:": the application list file read into the start-up list,
  // or written from what the desktop holds; nil, or the message (the caller frees it).
  rt::CharString* loadConfigFrom(const char* path);
  rt::CharString* saveConfigTo(const char* path);
  // The main menu's "Save Config": the file manager chooses the list file, "Tessaray.cfg" offered.
  AppDesktop* saveConfig();
  // A device event offered to the open applications, front-most first; 0 when none took it.
  int32_t routeDeviceEvent(int32_t type, void* event);

  // ---- main menu
  // New Application: a plain application, and in the "RQI" submenu the interferometer
  // application ("RQI"), each on the configured instrument its class takes.
  AppDesktop* userNewApp();
  AppDesktop* newOrvaneApp();
  // The family submenus of New Application after "RQI" > "RQI": the rest of the interferometer
  // family in "RQI", "Peralux", and the microscope applications in "Microscope".
  void appendFamilyEntries(Menu* newApps, Menu* rqi);
#define TS_NEW_APP_OPS(X)                                                                                        \
  X(newRadSlApp, "RadSlApp") X(newRadSl3ZApp, "RadSl3ZApp") X(newAsphereApp, "AsphereApp")                        \
  X(newMRAsphereApp, "MRAsphereApp") X(newKinoformAsphereApp, "KinoformAsphereApp") X(newCornCubeApp, "CornCubeApp") \
  X(newOrvaneAngApp, "OrvaneAngApp") X(newDiskFlatApp, "DiskFlatApp") X(newPHomApp, "PHomApp")                    \
  X(newThreeFlatApp, "ThreeFlatApp") X(newTwoSphereApp, "TwoSphereApp") X(newRitcheyCommonApp, "RitcheyCommonApp") \
  X(newPeraluxApp, "PeraluxApp") X(newVexorApp, "VexorApp") X(newStepHtApp, "StepHtApp")                         \
  X(newWallAngApp, "WallAngApp") X(newAdvTextApp, "AdvTextApp") X(newMagHdApp, "MagHdApp")                    \
  X(newMagHdApp2, "MagHdApp2") X(newEdgeApp, "EdgeApp") X(newPoleTipRecApp, "PoleTipRecApp")                 \
  X(newMRPoleTipRecApp, "MRPoleTipRecApp") X(newTrimPtrApp, "TrimPtrApp")
#define TS_NEW_APP_DECL(op, cls) AppDesktop* op();
  TS_NEW_APP_OPS(TS_NEW_APP_DECL)
#undef TS_NEW_APP_DECL

 private:
  // Makes an application of the class with its "new" under the busy cursor and opens it; the
  // label, when given, replaces the one the class gave it.
  AppDesktop* newAppOfClass(const rt::Class* cls, const char* label);
  struct Entry {
    App* app;
    AppVwCfg* cfg;
    AppIconVw* icon;
    FileManager* files;  // the application's own file manager, when the desktop gave it one
    bool remote = false;  // loaded for a remote client's restricted session
  };
  struct Pending {
    int kind;  // 0 open, 1 minimise, 2 close
    Layer* layer;
  };
  Entry* entryOf(App* app);
  // True, with the refusal shown, when as many applications are open as may be.
  bool refuseAtLimit();
  // Frees what the entry holds (its window and icon must be gone from the desktop).
  static void freeEntry(Entry& e);
  std::vector<Entry> apps_;
  std::vector<Pending> pending_;
  FileManager* fileManager_ = nullptr;
};

// Fills the start-up's desktop hooks with the desktop's own (applications, icons, the list file);
// where no desktop exists (no window) the hooks that were installed before serve.
void install_desktop_services();
