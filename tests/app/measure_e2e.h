// The measurement on the bundled CAN interferometer as the end-to-end tests drive it: the rig's
// record completed from the bundled calibration file, the application's cells set as a user sets
// them, and the saved data file checked by the outside reader against the known surface.
// Included by one source of a test program (measure_cal.h defines a class).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/engine/app2.h"
#include "files/data_file/data_file.h"
#include "files/syscal/syscal.h"
#include "hardware/interf_hw.h"
#include "bundled_instrument.h"
#include "instrument/can_rig.h"
#include "instrument/surface_check.h"
#include "measure_cal.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/surf_pc.h"
#include "support/script_cache.h"
#include "test_data.h"

constexpr int kNanometres = 22;  // unit code

// The residual of the saved map against the truth, numpy's figures: largest and rms difference,
// PV and rms of the map (metres), valid points, and the points whose validity is not the
// camera's (invalid where the pixel is good, or valid where it is bad).
struct Check {
  double worst = -1, rms_diff = -1, pv = -1, rms = -1;
  long long valid = -1, misplaced = -1;
};

inline Check check_saved(App2* app, const SimWorld& world, const sysInfo* si, const std::string& dir,
                  const std::vector<std::pair<int, int>>& bad) {
  const std::string data = dir + "/measured.dat", truth = dir + "/truth.bin";
  swinfo sw{};
  sw.type = 1;
  EXPECT_EQ(df_write_data_file(data.c_str(), &sw, app->dfattrPtr(), nullptr, &app->map()), 0);
  const windowInfo& win = app->map().window;
  std::vector<double> h(size_t(win.width) * win.height);
  for (int y = 0; y < win.height; ++y)
    for (int x = 0; x < win.width; ++x)
      h[size_t(y) * win.width + x] =
          world.surface_phase(win.x + x, win.y + y, si->acqWidth, si->acqHeight) * world.wavelength / (4 * kSurfacePi);
  for (const auto& [x, y] : bad)
    if (x >= win.x && y >= win.y && x < win.x + win.width && y < win.y + win.height)
      h[size_t(y - win.y) * win.width + (x - win.x)] = std::nan("");
  FILE* f = std::fopen(truth.c_str(), "wb");
  const int32_t head[2] = {win.width, win.height};
  std::fwrite(head, sizeof head, 1, f);
  std::fwrite(h.data(), sizeof(double), h.size(), f);
  std::fclose(f);
  Check c;
  const ScriptAnswer numpy = run_python_cached(TS_MEASURE_E2E_REFERENCE, {script_input(data), script_input(truth)});
  EXPECT_EQ(std::sscanf(numpy.out.c_str(), "%lf %lf %lf %lf %lld %lld", &c.worst, &c.rms_diff, &c.pv, &c.rms, &c.valid,
                        &c.misplaced),
            6)
      << numpy.text();
  return c;
}

// A setting of the application's own cell, as its control takes it.
inline void set_cell(App* app, const char* ident, double value) {
  ParamCell* c = app->valueCellWithIdent(ident);
  ASSERT_NE(c, nullptr) << ident;
  if (auto* n = dynamic_cast<NumPC*>(c)) n->number(value);
  else if (auto* sel = dynamic_cast<SelPC*>(c)) sel->selectionKey(int32_t(value));
  else if (auto* surf = dynamic_cast<SurfPC*>(c)) surf->selectionKey(int32_t(value));
  else FAIL() << ident << " is a " << c->name();
}

// The settings of a plain measurement on the instrument of si: one phase acquisition at the
// instrument's wavelength and ramp gain, piston and tilt removed.
inline void set_plain_measurement(App2* app, sysInfo* si, double wavelength) {
  set_cell(app, "P_ACQUISITION_MODE", 0);
  set_cell(app, "P_PHASE_RES", 0);
  set_cell(app, "P_REM_SURF_TYPE", 0);
  set_cell(app, "P_MIN_MOD_PCT", 5);
  set_cell(app, "P_LIGHT_LEVEL", 128);
  set_cell(app, "P_PHASE_AVG_CNT", 1);
  set_cell(app, "P_RAMP_GAIN", default_gain(si));
  set_cell(app, "P_WAVE_IN", wavelength);
  set_cell(app, "P_INTF_SF", 0.5);
  set_cell(app, "P_F_NUMBER", 2.5);
  // Heights in length units need the output wavelength, which the user types for the instrument.
  ParamCell* out = app->valueCellWithIdent("P_WAVE_OUT");
  ASSERT_NE(out, nullptr);
  char text[32];
  std::snprintf(text, sizeof text, "%.1f nm", wavelength * 1e9);
  EXPECT_EQ(out->valueDescr(text), nullptr) << text;
}

// The application on the rig's instrument: its camera, hardware and a calibrator with one
// objective, and the settings of a plain measurement.
inline void bind(App2* app, sysInfo* si, double wavelength, InterfHw** hw, MeasureCal** cal) {
  app->camera() = cameraParams{5e-6f, 5e-6f, int16_t(si->acqWidth), int16_t(si->acqHeight)};
  app->cameraContext(2);
  *hw = InterfHw::withSysInfo(nullptr, si);
  app->instrHardware(*hw);
  *cal = rt::make<MeasureCal>();
  app->instrumentParts(*cal, nullptr, nullptr, nullptr, nullptr);
  set_plain_measurement(app, si, wavelength);
}

