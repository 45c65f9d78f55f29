// The optional error-correction plug-in: a shared library found through the system's library
// search and loaded on first use, with one entry point that turns the intensity frames of a
// vibration-corrected acquisition into a map.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "files/data_file/data_file_header.h"

constexpr const char* kErrorCorrectionLibrary = "libErrorCorrection.so";
constexpr const char* kErrorCorrectionEntry = "ErrorCorrectionTool";

// The application's parameter block for the plug-in.
struct ecCorrectionBlock {
  doublemat* illumination;     // illumination intensities normalised below 65535, or none
  int32_t illuminationLoaded;  // 1 when an illumination map is loaded
  int32_t reserved;
  int32_t method;              // 4 or 1
  int32_t wholeSetting;
};

using ecToolFn = int32_t (*)(acmat* frames, datamat* out, dfAttr* attr, ecCorrectionBlock* block,
                             double fraction, int32_t code);

// 0 when the entry point is at hand; ERR_TSX_NO_DLL when the library (tried again next time) or
// its entry point (not looked for again, and answered so on every later call, since no map can be
// converted without it) is missing.
[[nodiscard]] int ec_init();
// 0, ERR_TOO_FEW_FRINGES for a plug-in result of 10, ERR_CANT_CALCULATE for any other result,
// or ERR_TSX_NO_DLL when there is no plug-in to call.
[[nodiscard]] int ec_run_tool(acmat* frames, datamat* out, dfAttr* attr, ecCorrectionBlock* block,
                double fraction, int32_t code);
// Names another library (a path, or a name for the library search) and forgets what was loaded;
// null restores the default name.
void ec_set_library(const char* name);
