// The application's units and converters: one unit converter per quantity its cells show, and
// the two phase contexts through which the height converters read the interferometer's scale,
// wavelength and phase resolution (context 0 serves the instrument height converter, context 1
// the one the application switches). The application owns them and they live on the main
// thread. Construction makes them, the first test area's slope converter comes with the cell
// tree, and release() frees them: the converters first, since they listen to the contexts and
// cells, then the contexts. Nothing frees them on destruction alone.
#pragma once
#include <cstdint>

namespace rt {
class Object;
}

enum AppConverter : int32_t {
  kAngleCvtr, kInvAngleCvtr, kLinearCvtr, kSpatialFreqCvtr, kPowerDensityCvtr, kVolumeCvtr, kFrequencyCvtr,
  kVoltageCvtr, kLateralCvtr, kLateralSpatFreqCvtr, kAreaCvtr, kInvAreaCvtr, kScanFocusLateralCvtr, kHeightCvtrI,
  kHeightCvtr, kSlopeCvtr, kPhomHtRatioCvtr, kConverterCount
};

class AppUnits {
 public:
  AppUnits() = default;
  AppUnits(const AppUnits&) = delete;
  AppUnits& operator=(const AppUnits&) = delete;

  rt::Object* converter(AppConverter c) const { return converters_[c]; }
  // The converter slots, filled by construction.
  rt::Object** converters() { return converters_; }
  rt::Object* phaseContext(int i) const { return phaseContexts_[i]; }
  rt::Object** phaseContexts() { return phaseContexts_; }
  // Frees the converters, then the contexts; every slot is null afterwards.
  void release();

 private:
  rt::Object* converters_[kConverterCount]{};
  rt::Object* phaseContexts_[2]{};
};
