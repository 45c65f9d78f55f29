// The start-up and shut-down sequence: programMain brings the library, the toolkit and the
// desktop up in a fixed order and runs the event loop; exitProgram shuts down in a fixed order.
#pragma once
#include <cstdarg>
#include <cstdint>

namespace rt {
class Object;
}

// The software record copied into every data-file header.
struct swinfoT {
  int16_t type;
  char date[30];
  struct {
    int16_t maj, min, bug;
  } vers;
};
extern swinfoT swinfo;

// Does not return: it ends through quitProgram(0) after the event loop.
[[noreturn]] void programMain(int32_t count, char** vector);
[[noreturn]] void exitProgram(int status);
// A termination signal (SIGTERM, SIGINT) that is pending ends the program here, through its
// orderly exit with status 256 + the signal; the log's last line says so. Served between the
// start-up's steps and by the event loop.
void serveExitRequest();
[[noreturn]] void quitProgram(int status);

// The object run time's error report the program installs: the two log lines, then the error box
// (the log lines alone in background mode); it returns, so the failing call answers nil.
void runtimeErrorReport(rt::Object* context, const char* fmt, va_list args);

// Reads the run-time settings (null: the defaults); a failure clears the whole record.
void loadRuntimeConfig(const char* path);

// The FFT configuration's bounds from the initialisation file: section "FFT", keys "Max2DPower"
// (default 6) and "Max1DPower" (default 8); -1 measures the full table, which takes minutes. The
// computer's memory, which bounds the two-dimensional table too, from the system's count.
void applyFftLimits(const char* iniPath);

// The toolkit's class initialisation, run right after the library's start-up (the toolkit fills
// it).
extern void (*toolkitInitHook)();
