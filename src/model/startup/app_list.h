// The application list file ("Tessaray.cfg") and the start-up application list: the applications
// the desktop shows at start-up, with their data files, icon positions and whether they open.
#pragma once
#include <cstdint>

struct ts_app_view;

constexpr int kMaxStartupApps = 100;
constexpr int kAppNameChars = 80;
constexpr uint32_t kPositionNotSet = 0x7FFF7FFF;
constexpr int kMaxOpenApps = 3;
extern const char* const kDefaultAppConfigName;  // "Tessaray.cfg"

struct startupAppEntry {
  ts_app_view* view;
  char appFile[kAppNameChars + 1];
  char dataFile[kAppNameChars + 1];
  uint32_t position;
  int32_t open;
  int32_t save;
  int32_t named;  // named on the command line ("-app", "+app")
};
struct startupAppListT {
  int32_t count;
  startupAppEntry entries[kMaxStartupApps];
};
extern startupAppListT startupAppList;

// Clears every entry (the count is the caller's).
void clearAppList();
// "-app" / "+app" with "<appName>[,<datafile>]".
void addStartupApp(const char* option, const char* value);
// True when the whole file was read; entries read before a failure stay.
bool readAppConfigFile(const char* path);
// False when the line has no application file.
bool parseAppConfigLine(const char* line, startupAppEntry* entry);
// Null on success, else "load config failed".
const char* loadAppConfig(const char* path);
// Null on success, else " Cannot write file. ".
const char* saveAppConfig(const char* path);
// Rebuilds the list from the desktop (through the hook; the default keeps the loaded entries).
extern void (*collectAppConfigHook)();
void collectAppConfig();
bool writeAppConfigFile(const char* path, const char* title);

// Loads the listed applications; an application named on the command line that cannot be loaded
// is also reported on the terminal the program was started from, and counted.
void loadStartupApps();
// How many applications named on the command line could not be loaded.
int32_t startupNamedAppFailures();
void openStartupApps();
