// The BRDF of a microscope application's test-surface map, from a grating data file written by an
// outside script: the curve peaks where the grating equation says, two amplitudes give peaks in
// the ratio of their squares, an index of 1 gives the floor everywhere, and the refused settings
// give their messages and no curve.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "app_build.h"
#include "app/engine/app2.h"
#include "applications/microscope/brdf_dc.h"
#include "instrument/acquisition/acq_parms.h"
#include "core/errors.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "views/params/num_pc.h"

namespace {

constexpr const char* kBrdf = "APP/D_REF_TST_MAT/D_PH_TST_MAT/D_BRDF";

struct Microscope {
  Options options;
  App* app = build("VexorApp");
  BrdfDC* brdf = app ? dynamic_cast<BrdfDC*>(app->lookupCell(kBrdf)) : nullptr;
  ~Microscope() {
    if (app) app->free();
  }
  NumPC* param(const char* ident) const {
    return dynamic_cast<NumPC*>(app->lookupCell((std::string(kBrdf) + "/" + ident).c_str()));
  }
  // Loads a grating of the period (pixels of 1 um) and amplitude (phase counts) and computes.
  // With `measured`, the application's own values are also those of a measurement in the file's
  // conditions; without, it has only the file.
  bool load(const TempDir& dir, double period, double amplitude, bool measured = true) {
    const std::string path = dir / "grating.dat";
    run_shell("/usr/bin/python3 " + std::string(TS_TOOLS_DIR) + "/grating_data_file.py " + path + " " +
              std::to_string(period) + " " + std::to_string(amplitude));
    userAbortFlag = 0;
    rt::CharString* m = app->loadDataFrom(path.c_str());
    const bool ok = !m;
    if (m) m->free();
    if (!measured) return ok;
    // The measurement context the grating was taken in, as a measurement leaves it.
    acqParms ap{};
    ap.valid = 1;
    ap.wavelength_in[0] = 632.8e-9f;
    ap.intf_scale_factor = 0.5;
    ap.obliquity_factor = 1;
    ap.lateral_res = 1e-6;
    ap.phase_res = 1;
    ap.phase_res_index = 1;
    if (auto* a2 = dynamic_cast<App2*>(app)) {
      EXPECT_EQ(a2->setMemberVarsFromAcqParms(&ap), 0);
    }
    return ok;
  }
  // The angle (scatter minus incident, degrees) and value of the curve's largest BRDF.
  std::pair<double, double> peak() {
    userAbortFlag = 0;
    brdf->dataStale(1);
    brdf->requestData();
    std::pair<double, double> best{0, -1};
    if (!brdf->dataValid()) return best;
    const flt_pnt2_ary* v = brdf->brdfVectorPtr();
    for (int32_t k = 0; k < v->count; ++k)
      if (v->items[k].y > best.second) best = {v->items[k].x, v->items[k].y};
    return best;
  }
};

bool have_numpy() { return std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") == 0; }

}  // namespace

TEST(Brdf, GratingPeaksAtTheGratingAngle) {
  if (!have_numpy()) GTEST_SKIP() << "Debian's python3 with numpy is not available";
  TempDir dir;
  Microscope s;
  ASSERT_NE(s.brdf, nullptr);
  s.param("P_REFRACTIVE_INDEX")->number(1.5);
  s.param("P_SCATTER_ANGLE")->number(0);
  const double lambda = 632.8e-9;
  for (const double incident : {45.0, 20.0}) {
    for (const double period : {16.0, 32.0}) {
      SCOPED_TRACE(testing::Message() << "incident " << incident << " period " << period);
      s.param("P_INCIDENT_ANGLE")->number(incident);
      ASSERT_TRUE(s.load(dir, period, 2000));
      const double ti = incident * std::numbers::pi / 180;
      const double ts = std::asin(std::sin(ti) + lambda / (period * 1e-6)) * 180 / std::numbers::pi;
      const auto [angle, value] = s.peak();
      ASSERT_GT(value, 1e-15);
      EXPECT_NEAR(angle, ts - incident, 0.2);
      const flt_pnt2_ary* v = s.brdf->brdfVectorPtr();
      ASSERT_GT(v->count, 0);
      EXPECT_GT(v->items[0].x, 0);
      EXPECT_EQ(dynamic_cast<NumPC*>(s.app->lookupCell("APP/D_REF_TST_MAT/D_PH_TST_MAT/D_BRDF/A_INCIDENT_ANGLE"))->number(), incident);
    }
  }
}

// A file loaded into an application that never measured: its heights come from the file's own
// conditions, and the curve is the one a measurement in those conditions gives.
TEST(Brdf, ALoadedFileIsConvertedByItsOwnConditions) {
  if (!have_numpy()) GTEST_SKIP() << "Debian's python3 with numpy is not available";
  TempDir dir;
  std::pair<double, double> peaks[2];
  for (const bool measured : {false, true}) {
    Microscope s;
    ASSERT_NE(s.brdf, nullptr);
    s.param("P_REFRACTIVE_INDEX")->number(1.5);
    s.param("P_SCATTER_ANGLE")->number(0);
    s.param("P_INCIDENT_ANGLE")->number(30);
    ASSERT_TRUE(s.load(dir, 16, 2000, measured));
    peaks[measured] = s.peak();
  }
  const double ti = 30 * std::numbers::pi / 180;
  const double ts = std::asin(std::sin(ti) + 632.8e-9 / 16e-6) * 180 / std::numbers::pi;
  EXPECT_GT(peaks[0].second, 1e-15) << "more than the floor";
  EXPECT_NEAR(peaks[0].first, ts - 30, 0.2);
  EXPECT_NEAR(peaks[0].second, peaks[1].second, 1e-6 * peaks[1].second);
}

TEST(Brdf, AmplitudesFloorAndRefusals) {
  if (!have_numpy()) GTEST_SKIP() << "Debian's python3 with numpy is not available";
  TempDir dir;
  Microscope s;
  ASSERT_NE(s.brdf, nullptr);
  s.param("P_REFRACTIVE_INDEX")->number(1.5);
  s.param("P_SCATTER_ANGLE")->number(0);
  s.param("P_INCIDENT_ANGLE")->number(30);
  ASSERT_TRUE(s.load(dir, 20, 1500));
  const auto small = s.peak();
  ASSERT_TRUE(s.load(dir, 20, 4500));
  const auto large = s.peak();
  EXPECT_NEAR(large.first, small.first, 1e-6);
  EXPECT_NEAR(large.second / small.second, 9.0, 9.0 * 2e-3);
  // An index of 1: nothing scatters, every value is the floor.
  s.param("P_REFRACTIVE_INDEX")->number(1);
  s.peak();
  ASSERT_EQ(s.brdf->dataValid(), 1);
  const flt_pnt2_ary* v = s.brdf->brdfVectorPtr();
  ASSERT_GT(v->count, 0);
  for (int32_t k = 0; k < v->count; ++k) ASSERT_EQ(v->items[k].y, 1e-15f) << k;
  // Exactly 90 degrees, which the cell takes: the message of the range error and no curve.
  s.param("P_INCIDENT_ANGLE")->number(90);
  EXPECT_EQ(s.param("P_INCIDENT_ANGLE")->number(), 90);
  userAbortFlag = 0;
  s.brdf->dataStale(1);
  s.brdf->requestData();
  EXPECT_EQ(s.brdf->dataValid(), 0);
  rt::CharString* m = s.app->errorMessage();
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->str(), messageText(errorNumToMessage(ERR_PARAM_OUT_OF_RANGE)));
  EXPECT_EQ(userAbortFlag, 1);
  userAbortFlag = 0;
}
