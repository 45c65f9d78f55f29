// The command-line options: the option table, the options found on the command line and the
// settings they switch, all written once during start-up and only read afterwards.
#pragma once
#include <cstdint>

#include "core/text/option_match.h"

constexpr int kMaxStartupOptions = 100;

extern const tb_option_table optionTable;  // 32 rows

struct startupOption {
  const char* name;   // the table's spelling
  const char* value;  // null when the option takes none
};
struct startupOptionListT {
  int32_t count;
  startupOption entries[kMaxStartupOptions];
};
// Null until tsGetOpts has run.
extern startupOptionListT* startupOptionList;

struct startupSettingsT {
  int32_t printGrey;
  int32_t imageGrey;
  int32_t imageWhiteBackground;
  int32_t useWindowsDialogs;
  int32_t screenKeyboard;
  int32_t touchScreen;
  int32_t nonAsciiUnitSymbols;
  int32_t dropDownMenus;
  int32_t echoBox;
  int32_t leaveSherlockRunning;
  int32_t disableMultiTest;
  int32_t disableDynamicMems;
  int32_t staticOrderSlice;
  int32_t oldSlicePrintFormat;
  int32_t pifocLogMaxSize;
  int32_t diagnosticsEnabled;
  uint32_t diagnosticOptions;
  int32_t backgroundMode;
  // The remote-access server writes its session log lines ("-backgroundMode", or the desktop's
  // switch); the server takes it when it starts and hears of every change through
  // remote_access_services.serverLoggingChanged.
  int32_t serverLogging;
};
extern startupSettingsT startupSettings;

// Back to the initial values, with no options stored (tests and a fresh start).
void resetStartupOptions();

// 0 success, 1 "-help" was given (the list has been printed), 2 error (each bad word logged).
int tsGetOpts(int32_t count, const char* const* vector);
// The usage line (when a program name is given), then every option with its argument and help.
void printOptionList(const char* program, const tb_option_table* table);

// The stored option with this name (strxcmp), or null.
const startupOption* findStartupOption(const char* name);

// A number in C notation: decimal, "0x" hexadecimal or a leading-0 octal.
uint32_t parseOptionNumber(const char* text);
