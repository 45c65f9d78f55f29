// The application's scan choices: the user's scan type and FDA resolution kept by key and the
// scan length by its nominal length (0x7FFFFFFF: never saved; 999 the extended scan) over rebuilds
// of "P_SCAN_TYPE", "P_FDA_RES" and "P_SCAN_LENGTH", the ramp's default PZT gain, and the
// operations that offer what the instrument and its ramp table allow. The application holds it and
// keeps the operations' names as its entries.
#pragma once
#include <cstdint>

class App;
namespace rt {
class CharString;
}

struct AppScanSelections {
  static constexpr int32_t kUnset = 0x7FFFFFFF;
  int32_t savedScanType = kUnset, savedFdaRes = kUnset, savedScanLength = kUnset;
  double rampGainDefault = 0;

  // instrument/app_scan_selections.cpp, on the application that holds the choices.
  void saveScanType(App* app);
  void saveFdaRes(App* app);
  void saveScanLength(App* app);
  void setScanTypeSelections(App* app);
  void setScanTypePC(App* app);
  // The user changed the scan type: every application of the instrument follows.
  void setScanType(App* app);
  void setFdaResSelections(App* app);
  void setScanLengthSelections(App* app);
  // The scan lengths of "P_AUTO_SEQ_SCAN_LENGTHS" (micrometres, blank-separated) as scan-length
  // keys into an int32 array, their number into an int32; nil, or the refusal (the caller frees
  // it) with the keys found before it kept.
  rt::CharString* parseAutoSeqScanLengths(App* app, void* keys, void* count);
  void setRampGainRange(App* app);
  void setRampGain(App* app);
  // 0, or the number of the message that says why the gain cannot be set.
  int32_t setPztGain(App* app);
};
