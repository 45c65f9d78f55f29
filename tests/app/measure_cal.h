// What a measurement on a simulated instrument needs of its surroundings in the tests: a lateral
// calibrator with one objective, the default gain of the 5-bucket 30 Hz phase ramp, which the
// rigs' worlds step 90 degrees a frame, and the application bound to the instrument with the
// settings of a plain measurement. A test program that includes it links measure_cal.cpp, which
// registers the calibrator's class once.
#pragma once
#include <cmath>
#include <cstdint>

#include "app/engine/app2.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/ramps/ramp_entry.h"
#include "param_cells.h"
#include "runtime/class_def.h"

class MeasureCal : public rt::Object {
  TS_OBJECT(MeasureCal)
 public:
  MeasureCal() = default;
  MeasureCal(const MeasureCal&) = delete;
  double resolution() { return resolutionValue; }
  double resolutionValue = 2.2;  // mm per pixel; 0: not calibrated
  double obliquity() { return obliquityValue; }
  double nominalMag() { return 10; }
  double magnification() { return magnificationValue; }
  double magnificationValue = 10;
  const char* selectionSTR() { return "10X"; }
  double obliquityValue = 1;
  // The spherical distortion calibration (unusable until a test fills it).
  acqSdcCal sdc{};
  void* sdcCalibration() { return &sdc; }
};
inline int16_t default_gain(const sysInfo* si) {
  for (int k = 0; k < si->rampCount; ++k) {
    const rampInfo& e = si->rampTable[k];
    if (e.hdr.rampType == 1 && e.hdr.nBuckets == 5 && std::fabs(e.hdr.cameraRate - 30) < 0.1) return e.hdr.rampGainDflt;
  }
  return 0;
}

// The application measures the instrument of si: its camera, hardware and calibrator, one
// 5-bucket acquisition at 4096 counts a fringe, piston and tilt removed, at the wavelength given.
inline void measure_bind(App2* app, sysInfo* si, double wavelength, InterfHw** hw, MeasureCal** cal) {
  app->camera() = cameraParams{5e-6f, 5e-6f, int16_t(si->acqWidth), int16_t(si->acqHeight)};
  app->cameraContext(2);
  *hw = InterfHw::withSysInfo(nullptr, si);
  app->instrHardware(*hw);
  *cal = rt::make<MeasureCal>();
  app->instrumentParts(*cal, nullptr, nullptr, nullptr, nullptr);
  test_cells::sel(app, "P_ACQUISITION_MODE", 0);
  test_cells::sel(app, "P_PHASE_RES", 0);
  test_cells::sel(app, "P_REM_SURF_TYPE", 0);
  test_cells::num(app, "P_MIN_MOD_PCT", 5);
  test_cells::num(app, "P_LIGHT_LEVEL", 128);
  test_cells::num(app, "P_PHASE_AVG_CNT", 1);
  test_cells::num(app, "P_RAMP_GAIN", default_gain(si));
  test_cells::num(app, "P_WAVE_IN", wavelength);
  test_cells::num(app, "P_INTF_SF", 0.5);
  test_cells::num(app, "P_F_NUMBER", 2.5);
}
// Unbinds and frees the three.
inline void measure_unbind(App2* app, InterfHw* hw, MeasureCal* cal) {
  app->instrHardware(nullptr);
  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  app->free();
  hw->free();
  cal->free();
}
