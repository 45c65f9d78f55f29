// The cat's-eye and confocal application's Measure with "Measure Radius of Curvature:" on, on the
// nulling bench with a sphere's two nulls one radius apart along Z: both positions measured into
// the two slots with their headers, the radius from the power and from the focus of the two maps,
// and a hidden scale error of the Z axis that the calibration's factors take out.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_cell_values.h"
#include "applications/interferometer/rad_crv_mgr.h"
#include "cells/figure/confocal_radius.h"
#include "core/records.h"
#include "core/sys_info.h"
#include "files/data_file/data_file_header.h"
#include "instrument/motion/motion.h"
#include "model/startup/startup_options.h"
#include "measure_app.h"
#include "measure_e2e.h"
#include "null_bench.h"
#include "results/numeric/num_dc.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "views/params/bool_pc.h"
#include "views/params/sel_pc.h"

using namespace null_bench;

namespace {

struct Radii {
  double power, focus, distance;
};

// The radius group's values as the confocal map shows them (metres).
Radii shown_radii(App2* app) {
  auto value = [app](const char* ident) {
    auto* n = dynamic_cast<NumDC*>(app_cells::find_data_cell(app, ident));
    EXPECT_NE(n, nullptr) << ident;
    if (n) n->process();
    return n ? n->number() : DBL_MAX;
  };
  // The two surface maps, then the group below the confocal one, as windows showing them would.
  auto* group = dynamic_cast<ConfocalRadCrvDC*>(app_cells::find_data_cell(app, "D_RADIUS_CURVATURE"));
  EXPECT_NE(group, nullptr);
  if (group) {
    for (rt::Object* map : {group->dataSource(), group->catseyeDataSource()})
      if (auto* cell = dynamic_cast<DataCell*>(map)) cell->process();
    group->process();
  }
  return {value("D_RADIUS_CURVATURE_POWER"), value("D_RADIUS_CURVATURE_FOCUS"), value("D_CONFOCAL_DISTANCE_MOVED")};
}


}  // namespace

// Both sequences on a sphere whose two nulls are one nominal radius apart: each slot holds its
// position's map and header (surface type, Z position from the encoder), the stage ends where it
// started, and the power and focus radii are the distance moved, which is the radius.
TEST(PeraluxRadiusOnTheBench, MeasureFillsBothPositionsAndGivesTheRadius) {
  for (int32_t sequence : {0, 1}) {
    SCOPED_TRACE(sequence == 1 ? "confocal first" : "cat's eye first");
    CapturePrintf cap;
    RadiusBench p;
    ASSERT_NO_FATAL_FAILURE(p.set_up(sequence, 0));
    float start = 0;
    ASSERT_EQ(mc_get_pos(p.mc, p.mc->z_axis, &start), 0);
    p.app->measure();
    ASSERT_EQ(userAbortFlag, 0) << p.app->errorNum() << " " << cap.text();
    float end = 0;
    ASSERT_EQ(mc_get_pos(p.mc, p.mc->z_axis, &end), 0);
    EXPECT_EQ(end, start) << "back where it started";
    EXPECT_EQ(p.app->cnMatValid(0), 1);
    EXPECT_EQ(p.app->cnMatValid(1), 1);
    ASSERT_NE(p.app->cnmatPtr(0)->matrix, nullptr);
    ASSERT_NE(p.app->cnmatPtr(1)->matrix, nullptr);
    auto* con = static_cast<dfAttr*>(p.app->perform(rt::sel<"confocalDfattrPtr">).ptr());
    auto* cat = static_cast<dfAttr*>(p.app->perform(rt::sel<"catseyeDfattrPtr">).ptr());
    ASSERT_TRUE(con && cat);
    EXPECT_EQ(con->surface_type, kConfocalSurface);
    EXPECT_EQ(cat->surface_type, kCatseyeSurface);
    // The encoder's counts of 0.05 micrometres, negated, from the first position to the second.
    const mcAxis& z = p.mc->axis[p.mc->z_axis];
    const double moved_m = kRadiusMm / 25.4 * z.steps * z.pitch * 5e-8;
    const double first = sequence == 1 ? con->z_position : cat->z_position;
    const double second = sequence == 1 ? cat->z_position : con->z_position;
    EXPECT_NEAR(second - first, -moved_m, 2e-8) << "one count";
    const Radii r = shown_radii(p.app);
    const double distance = sequence == 1 ? cat->z_position - con->z_position : con->z_position - cat->z_position;
    EXPECT_NEAR(r.distance, distance, 1e-9);
    // Both positions on their nulls: what is left of power or focus is the fit's noise, well below
    // a tenth of a per cent of the distance.
    EXPECT_NEAR(r.power, r.distance, 1e-3 * std::fabs(distance));
    EXPECT_NEAR(r.focus, r.distance, 1e-3 * std::fabs(distance));
    EXPECT_EQ(cell_value(p.app, "A_RAD_CRV_MEASURE"), 1);
  }
}

// A first position that cannot be recorded ends the sequence there: cat's eye first with no
// nulling factor at all refuses the cat's-eye header (616), the stage never moves to the
// confocal position and no map is taken there.
TEST(PeraluxRadiusOnTheBench, AFirstPositionWithoutNullingFactorsEndsTheSequence) {
  CapturePrintf cap;
  RadiusBench p;
  ASSERT_NO_FATAL_FAILURE(p.set_up(0, 0));
  set_cell(p.app, "P_AUTO_NULL_FOCUS_CAL", 0);
  set_cell(p.app, "P_AUTO_NULL_POWER_CAL", 0);
  float start = 0;
  ASSERT_EQ(mc_get_pos(p.mc, p.mc->z_axis, &start), 0);
  p.app->measure();
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(p.app->errorNum(), 616) << cap.text();
  float end = 0;
  ASSERT_EQ(mc_get_pos(p.mc, p.mc->z_axis, &end), 0);
  EXPECT_EQ(end, start);
  EXPECT_EQ(p.app->cnMatValid(0), 0) << "the confocal slot holds nothing";
  userAbortFlag = 0;
}

// Diagnostic option 0x100000 on a radius measurement: each position's wrapped phase is saved
// under that position's own header, as an outside reader sees it: the first file has the first
// position's surface type and Z, the second the second's.
TEST(PeraluxRadiusOnTheBench, EachPositionsConvertedPhaseCarriesItsOwnHeader) {
  const uint32_t options = startupSettings.diagnosticOptions;
  for (int32_t sequence : {0, 1}) {
    SCOPED_TRACE(sequence == 1 ? "confocal first" : "cat's eye first");
    CapturePrintf cap;
    InTempDir here;
    RadiusBench p;
    ASSERT_NO_FATAL_FAILURE(p.set_up(sequence, 0));
    startupSettings.diagnosticOptions = 0x100000;
    p.app->measure();
    startupSettings.diagnosticOptions = options;
    ASSERT_EQ(userAbortFlag, 0) << p.app->errorNum() << " " << cap.text();
    std::vector<std::string> files;
    const std::string said = "Saving converted phase data to file ";
    for (size_t at = cap.text().find(said); at != std::string::npos; at = cap.text().find(said, at + 1))
      files.push_back(cap.text().substr(at + said.size(), cap.text().find('\n', at) - at - said.size()));
    ASSERT_EQ(files.size(), 2u) << cap.text();
    auto* con = static_cast<dfAttr*>(p.app->perform(rt::sel<"confocalDfattrPtr">).ptr());
    auto* cat = static_cast<dfAttr*>(p.app->perform(rt::sel<"catseyeDfattrPtr">).ptr());
    ASSERT_TRUE(con && cat);
    const dfAttr* order[2] = {sequence == 1 ? con : cat, sequence == 1 ? cat : con};
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(files[size_t(k)]);
      auto h = header_fields(here.dir / files[size_t(k)]);
      EXPECT_EQ(h["surface_type"], std::to_string(order[k] == cat ? kCatseyeSurface : kConfocalSurface));
      EXPECT_NEAR(std::strtod(h["z_position"].c_str(), nullptr), order[k]->z_position, 1e-12);
      EXPECT_EQ(h["wrapped"], "1");
    }
  }
}

// The calibration on a reference sphere of known radius keeps nominal / measured as the factors;
// they take out the scale of the Z axis's counts (the simulated encoder's counts are not its
// motor's, and the axis travels 2 % further than its counts say). A second sphere whose radius is
// 10 % longer than the nominal the user gives is then measured at its own radius: the second
// position lands off its null and the maps' power and focus carry the difference, in either
// sequence.
TEST(PeraluxRadiusOnTheBench, TheCalibrationFactorsGiveTheRadiusOfAnotherSphere) {
  constexpr double kScale = 0.02;
  const double R = kRadiusMm * 1e-3;
  float power_factor = 0, focus_factor = 0;
  {
    SCOPED_TRACE("the reference sphere");
    CapturePrintf cap;
    RadiusBench p;
    ASSERT_NO_FATAL_FAILURE(p.set_up(0, kScale));
    p.app->measure();
    ASSERT_EQ(userAbortFlag, 0) << p.app->errorNum() << " " << cap.text();
    const Radii raw = shown_radii(p.app);
    power_factor = rad_crv_cal_factor(float(R), float(std::fabs(raw.power)), 1);
    focus_factor = rad_crv_cal_factor(float(R), float(std::fabs(raw.focus)), 1);
    ASSERT_GT(power_factor, 0);
    ASSERT_GT(focus_factor, 0);
  }
  for (int32_t sequence : {0, 1}) {
    SCOPED_TRACE(sequence == 1 ? "another sphere, confocal first" : "another sphere, cat's eye first");
    CapturePrintf cap;
    RadiusBench p;
    ASSERT_NO_FATAL_FAILURE(p.set_up(sequence, kScale));
    ASSERT_EQ(p.b.rig.phase.acq.sim.control("null_z_second", 1.1 * kRadiusMm / 25.4), 1);
    p.si->radCrvPwrCal = power_factor, p.si->radCrvFocCal = focus_factor;
    p.app->measure();
    ASSERT_EQ(userAbortFlag, 0) << p.app->errorNum() << " " << cap.text();
    const Radii r = shown_radii(p.app);
    EXPECT_NEAR(std::fabs(r.power), 1.1 * R, 0.005 * R);
    EXPECT_NEAR(std::fabs(r.focus), 1.1 * R, 0.005 * R);
  }
}
