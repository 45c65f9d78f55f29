// The cat's-eye and confocal application's Measure with "Measure Radius of Curvature:" on, on the
// nulling bench with a sphere's two nulls one radius apart along Z: both positions measured into
// the two slots with their headers, the radius from the power and from the focus of the two maps,
// and a hidden scale error of the Z axis that the calibration's factors take out.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "app/app_cell_values.h"
#include "applications/interferometer/rad_crv_mgr.h"
#include "cells/figure/confocal_radius.h"
#include "core/records.h"
#include "core/sys_info.h"
#include "files/data_file/data_file_header.h"
#include "instrument/motion/motion.h"
#include "measure_e2e.h"
#include "null_bench.h"
#include "results/numeric/num_dc.h"
#include "support/capture_printf.h"
#include "views/params/bool_pc.h"
#include "views/params/sel_pc.h"

using namespace null_bench;

namespace {

constexpr double kRadiusMm = 0.5;  // the nulls' distance along Z and the nominal radius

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

struct PeraluxBench {
  Bench b;
  App2* app = nullptr;
  sysInfo* si = nullptr;
  mcInfo* mc = nullptr;

  // The stage stands on the first position's null; the second is kRadiusMm further along Z, the
  // Z axis travelling (1 + scale) times what its counts say.
  void set_up(int32_t sequence, double scale) {
    b.cls = "PeraluxApp";
    ASSERT_NO_FATAL_FAILURE(null_bench::set_up(b, {"radius", 3, 1.2e-4, 0.6e-4, 5, 1, 0}));
    app = b.app;
    si = b.rig.si;
    mc = si->motionCtrlInfo;
    mc->z_encoder_axis = mc->z_axis;
    float z = 0;
    ASSERT_EQ(mc_get_pos(mc, mc->z_axis, &z), 0);
    auto& control = b.rig.phase.acq.sim.control;
    ASSERT_EQ(control("null_z0", double(z)), 1);
    ASSERT_EQ(control("null_z_second", kRadiusMm / 25.4), 1);
    ASSERT_EQ(control("null_z_scale", scale), 1);
    dynamic_cast<BoolPC*>(app->valueCellWithIdent("P_AUTO_NULL"))->state(0);
    // The null errors in the encoder's length: its counts are read as 0.05 micrometres, the
    // simulated stage's own counts are not, and the bench's factor is the stage's travel per wave.
    const mcAxis& za = mc->axis[mc->z_axis];
    const double encoder_per_stage = 5e-8 * za.steps * za.pitch / 0.0254;
    set_cell(app, "P_AUTO_NULL_FOCUS_CAL", b.power_factor_um * encoder_per_stage);
    set_cell(app, "P_AUTO_NULL_POWER_CAL", b.power_factor_um * encoder_per_stage);
    set_cell(app, "P_MEASURMENT_SEQUENCE", sequence);
    set_cell(app, "P_RAD_CRV_NOMINAL", kRadiusMm);  // millimetres
    dynamic_cast<BoolPC*>(app->valueCellWithIdent("P_RAD_CRV_MEASURE"))->state(1);
    si->radCrvFocCal = si->radCrvPwrCal = 1.0f;
    // The focus term comes from each surface map's Zernike fit, off until the user picks terms.
    auto* group = dynamic_cast<ConfocalRadCrvDC*>(app_cells::find_data_cell(app, "D_RADIUS_CURVATURE"));
    ASSERT_NE(group, nullptr);
    for (rt::Object* map : {group->dataSource(), group->catseyeDataSource()}) {
      auto* terms = dynamic_cast<SelPC*>(app_cells::find_ident(dynamic_cast<DataCell*>(map), "P_ZERN_TERMS"));
      ASSERT_NE(terms, nullptr);
      terms->selectionKey(9);
    }
  }
};

}  // namespace

// Both sequences on a sphere whose two nulls are one nominal radius apart: each slot holds its
// position's map and header (surface type, Z position from the encoder), the stage ends where it
// started, and the power and focus radii are the distance moved, which is the radius.
TEST(PeraluxRadiusOnTheBench, MeasureFillsBothPositionsAndGivesTheRadius) {
  for (int32_t sequence : {0, 1}) {
    SCOPED_TRACE(sequence == 1 ? "confocal first" : "cat's eye first");
    CapturePrintf cap;
    PeraluxBench p;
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
    PeraluxBench p;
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
    PeraluxBench p;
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
