// Before a scan the gauge compares the run with the last zero gage of the magnification in use:
// scan length, extended scan, sides, age and the drift of the system temperature.
#pragma once
#include <cstdint>
#include <string>

struct ftpInfo;

// What a check needs of the program around it.
struct ftpZeroGageRun {
  int64_t now = 0;               // seconds since 1970
  bool overrideAllowed = false;  // diagnostics on and the program interactive: may measure anyway
  bool autoSequence = false;     // the automatic sequence runs: nobody is asked
  int32_t rampIndex = 0;         // 999 and above: the extended scan
  int32_t rampScanLen = 0;       // the rounded scan length of a ramp below 999, micrometres
  double extScanLen = 0;         // the extended scan's length, micrometres
  int32_t setupFlags = 0;
  bool hasTempController = false;
  void* context = nullptr;
  int (*readTemperature)(void* context, double* celsius) = nullptr;  // 0 or a library error
  int (*ask)(void* context, const char* question) = nullptr;         // 1 yes
  void (*warn)(void* context, const char* text) = nullptr;           // shown for a second
};

struct ftpZeroGageVerdict {
  enum Kind { kGoOn, kRefused, kDeclined, kLibraryError } kind = kGoOn;
  std::string text;  // kRefused: the message to show
  int err = 0;       // kLibraryError
};

// The two parts of the age message's period: " 1 day" or " %d days" (empty under a day), and the
// rest of the day as "%H:%M:%S " (empty when nothing is left).
void ftp_zero_gage_period_parts(int64_t period, std::string* days, std::string* rest);

// The checks in order; only the temperature reading and its time change (and the gauge log gets
// the reading's line).
ftpZeroGageVerdict ftp_check_zero_gage(ftpInfo* f, const ftpZeroGageRun& run);
