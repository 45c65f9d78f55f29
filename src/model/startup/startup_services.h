// What the start-up, the application list and remote control ask of the parts of the program
// above this layer (the desktop, dialogs, instrument hardware, the script interpreter, the
// remote-access server and the vision clients). Those parts fill these hooks when they start; the
// defaults are the least stand-ins that let the program start, run its main loop and shut down
// while they do not exist yet.
#pragma once
#include <cstdint>

// An application on the desktop: its icon or window, once loaded.
struct ts_app_view;

struct ts_desktop_services {
  // Creates the desktop (hidden in background mode), titles and shows it.
  void (*create)(const char* title, int hidden);
  uint32_t (*displayCenter)();
  void (*showDiagnosticOptions)();
  // Reads the application list file (through readAppConfigFile).
  void (*loadConfig)();
  // Loads an application file; its icon, or null when it could not be loaded.
  ts_app_view* (*mainLoadApp)(const char* appFile);
  uint32_t (*newIconPos)();
  void (*placeIcon)(ts_app_view* view, uint32_t position);
  void (*openView)(ts_app_view* view);
  // Loads a data file into the application; null on success, else the error text.
  const char* (*loadDataFrom)(ts_app_view* view, const char* dataFile);
  void (*scriptFilename)(const char* path);
  void (*userRunScript)();
  // The front-most open application, or null.
  void* (*appModelFrontMost)();
  int (*errorReportMode)(void* app);
  void (*setErrorReportMode)(void* app, int mode);
  // The event loop; returns when the program is to end.
  void (*controlStart)();
  // Stores the main window's placement in the initialisation file.
  void (*savePlacement)();
  // Releases the cursor and clipping resources.
  void (*terminate)();
  void (*setTitle)(const char* title);
  void (*printColorScheme)(int scheme);
  // 1 when the desktop has a window on a display that a user sees.
  int (*hasWindow)();
  // The application of the last window among the desktop's open application windows, or null.
  void* (*appModelLastOpen)();
  // Called once the signal traps are in place: from then on an exit request reaches whatever
  // loop the main thread reads events in, a start-up question's among them.
  void (*watchExitRequests)();
  // Brings the open window of the application in front of the desktop's other windows.
  void (*frontView)(ts_app_view* view);
};
extern ts_desktop_services desktop_services;

struct ts_dialog_services {
  void (*confirmError)(const char* text);
  // A non-modal message box shown while a long step runs; answers a handle for remove.
  void* (*showMessage)(const char* text, double seconds);
  void (*removeMessage)(void* box);
  // The same in the error window's colours, for a fault the user is to read (removed with
  // removeMessage).
  void* (*showErrorMessage)(const char* text, double seconds);
};
extern ts_dialog_services dialog_services;

// 1 while boxes and questions may appear; cleared while a settings file is applied, a script or
// a remote command runs (questions then take their non-interactive default).
extern int32_t interactiveMode;

struct ts_instrument_services {
  void (*initAllInterfHardware)();
  void (*clearAllVideoMonitors)(int status);
  void (*shutdownAllInstruments)(int status);
  // Validates "NumFrames,FrameWidth,FrameHeight,ElemSize" and allocates the scan frame buffer.
  int (*swliAllocFromSpec)(const char* spec);
};
extern ts_instrument_services instrument_services;

// The script interpreter's one-shot run of a script file for a remote-control client (restricted
// unless the configuration gives scripts full access). 0 when it ran without error; then
// *kind is 1 (a number in *number), 4 (a text it stopped with) or 0 (no result), and result
// holds what it printed followed by that text (at most result_size - 1 characters). When it
// failed, the first lines of its output with its error report go into error (error_size bytes).
struct ts_script_services {
  int (*runSession)(void* app, const char* scriptPath, int interactive, int capture, char* error,
                    int errorSize, int* kind, double* number, char* result, int resultSize);
};
extern ts_script_services script_services;

// The remote-access server record and its work files.
struct remoteAccessRecordT {
  int32_t commHandle;  // -1 when closed
  int32_t state;
  int32_t mode;
  uint8_t backgroundMode;
  uint8_t running1, running2, stopFlag;
};
extern remoteAccessRecordT* remoteAccessRecord;
bool remoteAccessServerRunning(const remoteAccessRecordT* record);
struct ts_remote_access_services {
  void (*deleteTempFiles)();
  void (*terminateServer)(char* logLine);
  // The vision clients.
  int (*startVisionServer)();
  int (*shutdownVisionClient)();
  // Sends a status report (kStatusFdaStart, ...) to the remote-access client.
  int (*sendStatusReport)(int message, int* out);
  // The session-log switch (startupSettings.serverLogging) changed; null while no server is built.
  void (*serverLoggingChanged)(int on);
};
constexpr int kStatusFdaStart = 2;
extern ts_remote_access_services remote_access_services;

// The wait of the main loop for window input or device events, at most timeout_ms; the device
// multiplexer fills it. 1 when something arrived. The default waits for posted events and an exit
// request.
extern int (*dev_wait_hook)(int timeout_ms);

// What the main loop does between events: an exit requested by a signal or by a script ends the
// program; the requests other threads posted (remote control) are served; a remote abort is
// forgotten.
void serveMainThreadRequests();
// Asks the main loop to end the program through its orderly exit with the status (any thread; a
// script's request is carried out once the script has ended and its answer has gone).
void requestProgramExit(int status);
