// The desktop: the root layer of the main window. It holds the top-level windows and icons, serves
// what other threads asked of the main thread between events and asks the program's quit
// question. There is one desktop; the application side (src/app) derives the desktop that holds
// the applications from it.
// Without a window (background mode, or no display) the desktop still exists, holding its icons
// and windows as layers that are never drawn; its loop then only serves what other threads ask
// until nothing is left to serve.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/layers/base_layer.h"

class Menu1;

class BaseLyr : public BaseLayer {
  TS_OBJECT(BaseLyr)
 public:
  BaseLyr() = default;
  explicit BaseLyr(rt::ArchiveInit a) : BaseLayer(a) {}
  // The process's desktop, nil when none exists.
  static BaseLyr* desktop();
  // What other threads asked of the main thread, served between events (set by the program).
  static void serveBetweenEvents(void (*serve)());
  // A desktop without a window, of the given size (its icons are placed within it).
  static BaseLyr* withoutWindow(const rt::Class* cls, PT extent);

  // What the desktop asks of the layers above it: the script runner (application or nil, script
  // file, mode; 0 when it ran), the debug runner and the enable-or-disable question (1 enable,
  // 0 disable, -1 not asked). Tests replace them.
  struct Hooks {
    int (*runScript)(rt::Object* app, const char* path, int mode);
    int (*debugScript)(rt::Object* app, const char* path);
    int (*enableDisable)(const char* question);
    // The library's questions (tb_confirm) while the desktop exists: nonzero for yes.
    int (*confirm)(const char* question);
  };
  static Hooks hooks;

  BaseLyr* initialize() override;
  void terminate() override;
  const char* quitQuestion() const override { return " Quit exits this program. \n Do you want to quit ? "; }
  void betweenEvents() override;
  // The start-up logo window (product, version, copyright, contact), centred on the desktop. It
  // shows with the desktop and goes at the user's first press of a button or key (which then
  // does what it does anyway) or when the user asks to quit.
  BaseLyr* showStartupLogo();
  BaseLyr* removeStartupLogo();
  Layer* startupLogo() const { return logo_; }
  int confirmQuit() override;
  // The layer that holds the top-level windows and icons: the desktop itself.
  Layer* applicationLayer() { return this; }
  // Sends the operation to the receiver after the current event (a layer that would leave the
  // desktop inside its own event asks for it this way).
  BaseLyr* performLater(rt::Object* receiver, rt::Sel op);
  // Forgets the requests for an object about to be freed.
  BaseLyr* cancelLater(rt::Object* receiver);
  bool hasWindow() const { return displayMedium() != nullptr; }

  // ---- the loop: with a window the root's; without one it serves between events and waits for
  // the next request while there is something to serve.
  Layer* controlStart() override;
  Layer* controlTerminate() override;
  // Whether the loop without a window goes on: while remote control is on.
  virtual bool servesWithoutWindow();
  // Requests of type 24 go to remote control; while remote control is active every other event
  // of the local user is taken by it (and dropped unless it is one of its keys).
  int processEvent() override;
  // F11 belongs to remote control unless the remote-access server runs in the foreground; then it
  // goes to the front application's userRemoteAccess.
  int keyboardEvent() override;
  // Remote control's filter of the current event: nonzero when it took the event.
  int remoteControlProcessEvent();
  // The application the desktop's commands act for (none here).
  virtual rt::Object* frontApplication() { return nullptr; }

  // The desktop's commands as a sub-menu of the main menu: run and debug the desktop's script,
  // view the log, show the free disk space, print the screen, file operations, diagnostic
  // options, and the switches.
  Menu1* desktopCommandsMenu();

  // ---- scripts
  static constexpr int32_t kScriptFileType = 12;
  BaseLyr* scriptFilenameSTR(const char* path);
  const char* scriptFilenameSTR() const { return scriptFile_.c_str(); }
  // Runs the desktop's script; with none set the user chooses one first.
  BaseLyr* userRunScript();
  // Run Script of the Desktop menu: the chooser every time, the desktop's script (the last one
  // run) picked in it, so that the user sees what runs and may take another.
  BaseLyr* userChooseAndRunScript();
  // The chooser of script files (the application desktop's file manager), the desktop's script
  // its default; here, without one, the desktop's script runs, and with none a box says so.
  virtual BaseLyr* chooseScriptFile();
  // The script the user chose: it becomes the desktop's script and runs (nil: the chooser's
  // answer for a file it could use).
  rt::Object* runScriptFile(const char* path);
  // A script file run for an application (an item's script button) with its output and errors
  // shown; 0 when it ran, -1 without a script runner.
  int32_t runScriptForAppScriptFilenameSTR(rt::Object* app, const char* path);
  BaseLyr* userDebugScript();
  // Remembered; the loop starts the debug session after the current event.
  BaseLyr* setupScriptDebugSessionForAppScriptFilenameSTR(rt::Object* app, const char* path);

  // ---- commands
  // Opens the log in the text editor or the desktop's viewer; when none starts a box says so and
  // where the log is.
  BaseLyr* viewLogFile();
  // The free space of each drive the machine can be asked about, in a box.
  BaseLyr* showDiskUsage();
  // The memory status, long form: logged and shown in a box.
  BaseLyr* showMemoryUsage();
  // Prints the image of the main window; 0, or the print error, which a box then tells the user.
  int printScreen();
  // The file operations dialog of the desktop's file manager (the application desktop has one).
  virtual BaseLyr* doFileOps();
  BaseLyr* showDiagnosticOptions();
  // Switches the diagnostics mode over (applications made from now on offer their diagnostic
  // cells, or stop offering them), logs the new state and says it beside the pointer.
  BaseLyr* toggleSpecialDiagnostics();
  BaseLyr* enableDisableWindowsDialogs();
  BaseLyr* enableDisableScreenKeyboard();
  BaseLyr* enableDisableTouchScreenOptions();
  BaseLyr* enableDisableServerLogging();
  static int32_t serverLogging();
  // Rubber-band boxes show their position and size; an opening icon glides to its window.
  int32_t echoBoxReadoutsEnabled() const;
  static int32_t iconAnimation();
  static void iconAnimation(int32_t on);

 private:
  void runDebugSession();
  struct Later {
    rt::Object* receiver;
    rt::Sel op;
  };
  std::vector<Later> later_;
  Layer* logo_ = nullptr;
  std::string scriptFile_;
  rt::Object* debugApp_ = nullptr;
  std::string debugFile_;
  bool debugPending_ = false;
  bool quit_ = false;
};

// The name of a diagnostic option bit (nil for a value that is not a single bit).
const char* diagnostic_option_name(uint32_t bit);
