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
  // Each converter by name (the application's by-name entries answer through these). The slope
  // converter comes with the cell tree: its client is the first test-area map.
  rt::Object* angleUnitsConverter() const { return converters_[kAngleCvtr]; }
  rt::Object* invAngleUnitsConverter() const { return converters_[kInvAngleCvtr]; }
  rt::Object* linearUnitsConverter() const { return converters_[kLinearCvtr]; }
  rt::Object* spatialFreqUnitsConverter() const { return converters_[kSpatialFreqCvtr]; }
  rt::Object* powerDensityUnitsConverter() const { return converters_[kPowerDensityCvtr]; }
  rt::Object* volumeUnitsConverter() const { return converters_[kVolumeCvtr]; }
  rt::Object* frequencyUnitsConverter() const { return converters_[kFrequencyCvtr]; }
  rt::Object* voltageUnitsConverter() const { return converters_[kVoltageCvtr]; }
  rt::Object* lateralUnitsConverter() const { return converters_[kLateralCvtr]; }
  rt::Object* lateralSpatFreqUnitsConverter() const { return converters_[kLateralSpatFreqCvtr]; }
  rt::Object* areaUnitsConverter() const { return converters_[kAreaCvtr]; }
  rt::Object* invAreaUnitsConverter() const { return converters_[kInvAreaCvtr]; }
  rt::Object* scanFocusLateralUnitsConverter() const { return converters_[kScanFocusLateralCvtr]; }
  rt::Object* heightUnitsConverterI() const { return converters_[kHeightCvtrI]; }
  rt::Object* heightUnitsConverter() const { return converters_[kHeightCvtr]; }
  rt::Object* slopeUnitsConverter() const { return converters_[kSlopeCvtr]; }
  rt::Object* phomHtRatioUnitsConverter() const { return converters_[kPhomHtRatioCvtr]; }
  // A class whose own tree has no test-area map makes the slope converter of its own map; the
  // units keep it as their other converters.
  void adoptSlopeUnitsConverter(rt::Object* c) { converters_[kSlopeCvtr] = c; }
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
