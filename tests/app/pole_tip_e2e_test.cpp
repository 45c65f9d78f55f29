// The pole-tip recession application measuring a synthetic recording head on the simulated PZT
// phase profiler: a pole recessed a known depth below the air-bearing surface around it gives that
// recession, and with the pole region's phase correction "n and k" the recession moves by the
// pole's offset less the base region's, as the application answers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cells/poletip/ptr_test_ref_cell.h"
#include "core/region/mask_ops.h"
#include "core/row_access.h"
#include "measure_app.h"
#include "results/numeric/num_dc.h"
#include "units/unit_table.h"

// The masks of the head: the acquisition window, the test area around the pole and the reference
// area around that.
class HeadMasks : public rt::Object {
  TS_OBJECT(HeadMasks)
 public:
  HeadMasks() {
    for (mask* m : {&acq, &test, &ref}) dm_init_mask(m), m->bits = 1;
    ref.bits = 8;
  }
  HeadMasks(const HeadMasks&) = delete;
  ~HeadMasks() override {
    for (mask* m : {&acq, &test, &ref}) dm_free_mask(m);
  }
  void* acquisitionMask() { return &acq; }
  void* testMask() { return &test; }
  void* referenceMask() { return &ref; }
  int32_t tstMaskDefined() { return 1; }
  int32_t refMaskDefined() { return 1; }
  mask acq{}, test{}, ref{};
};
#include "runtime/class_def.h"
TS_CLASS(HeadMasks, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("acquisitionMask", acquisitionMask),
         TS_OP("testMask", testMask), TS_OP("referenceMask", referenceMask), TS_OP("tstMaskDefined", tstMaskDefined),
         TS_OP("refMaskDefined", refMaskDefined));

namespace {

// The head: 96 x 80 points on the frame's centre, the pole rows 30..37 and columns 40..55 recessed.
constexpr int kHeadW = 96, kHeadH = 80, kPoleY0 = 30, kPoleY1 = 37, kPoleX0 = 40, kPoleX1 = 55;
constexpr double kDepth = 20e-9;

void set_rect(mask* m, int x0, int y0, int x1, int y1, bool on) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) *mt_mask_elem(m, int16_t(x), int16_t(y)) = on ? m->bits : 0;
}

struct HeadRig {
  PhaseRig rig;
  App2* app = nullptr;
  MeasureCal* cal = nullptr;
  InterfHw* hw = nullptr;
  HeadMasks* masks = rt::make<HeadMasks>();
  sysInfo* si = rig.si;
  SimWorld& world = rig.world;
  int ox = 0, oy = 0;  // the head's origin on the camera

  HeadRig() {
    resetStartupOptions();
    userAbortFlag = 0;
    App2::quietFlag = 0;
    EXPECT_EQ(rig.result, 0);
    EXPECT_EQ(rig.use_mode(0), 0);
    set_surface_for_mode(world, 0);
    world.radius = 0, world.tilt_x = 1e-5, world.tilt_y = -1e-5;
    world.surface_map.assign(size_t(kHeadW) * kHeadH, 0.0);
    for (int y = kPoleY0; y <= kPoleY1; ++y)
      for (int x = kPoleX0; x <= kPoleX1; ++x) world.surface_map[size_t(y) * kHeadW + size_t(x)] = -kDepth;
    world.surface_map_w = kHeadW, world.surface_map_h = kHeadH;
    ++world.surface_map_serial;
    si->instOn = 1;
    for (sysLlcSet& s : si->llc) s.rangeLow = 0, s.rangeHigh = 4095;
    vk_attach_sequences();
    app = rt::class_named("PoleTipRecApp")->perform(rt::sel<"new">).as<App2>();
    measure_bind(app, si, world.wavelength, &hw, &cal);
    cal->resolutionValue = 5e-3;  // mm a pixel
    const int W = si->acqWidth, H = si->acqHeight;
    ox = (W - kHeadW) / 2, oy = (H - kHeadH) / 2;
    const windowInfo camera{0, 0, int16_t(W), int16_t(H)};
    for (mask* m : {&masks->acq, &masks->test, &masks->ref}) {
      EXPECT_EQ(dm_resize_mask(m, &camera, 0), 0);
      mt_fill_mask(m, 0);
    }
    set_rect(&masks->acq, ox, oy, ox + kHeadW - 1, oy + kHeadH - 1, true);
    set_rect(&masks->test, ox + 30, oy + 22, ox + 65, oy + 45, true);
    set_rect(&masks->ref, ox + 4, oy + 4, ox + kHeadW - 5, oy + kHeadH - 5, true);
    set_rect(&masks->ref, ox + 26, oy + 18, ox + 69, oy + 49, false);
    app->instrumentParts(cal, masks, nullptr, nullptr, nullptr);
  }
  ~HeadRig() {
    measure_unbind(app, hw, cal);
    masks->free();
    resetStartupOptions();
    inst_reset_sequences();
    App2::quietFlag = 0;
    userAbortFlag = 0;
  }
  HeadRig(const HeadRig&) = delete;
  HeadRig& operator=(const HeadRig&) = delete;
};

TEST(PoleTipE2E, TheRecessionOfTheHeadAndItsPoleCorrection) {
  CapturePrintf cap;
  HeadRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  auto* ptr = dynamic_cast<PoleTipRecMat1DC*>(r.app->lookupCell("APP/D_POLE_TIP_REC_MAT_1"));
  ASSERT_NE(ptr, nullptr);
  const double pixel = r.cal->resolutionValue / 1000;
  auto metres = [&](PoleTipRecMat1DC::Param p, double v) { static_cast<NumPC*>(ptr->params[p])->number(v); };
  static_cast<SelPC*>(ptr->params[PoleTipRecMat1DC::kSearch])->selectionKey(2);
  static_cast<SelPC*>(ptr->params[PoleTipRecMat1DC::kPoles])->selectionKey(1);
  static_cast<SelPC*>(ptr->params[PoleTipRecMat1DC::kRemove])->selectionKey(3);
  metres(PoleTipRecMat1DC::kRegionX, 24 * pixel);
  metres(PoleTipRecMat1DC::kRegionY, (kPoleY1 - kPoleY0 + 3) * pixel);
  metres(PoleTipRecMat1DC::kPhaseCutoff, -kDepth / 2);
  // The test map keeps the reference's levelling: its own plane over the test area would take a
  // part of the recession away with it.
  auto* remove = dynamic_cast<SelPC*>(r.app->lookupCell("APP/D_POLE_TIP_REC_MAT_1/D_POLE_TIP_REC_MAT_2/P_REM_SURF_TYPE"));
  ASSERT_NE(remove, nullptr);
  remove->selectionKey(0);
  auto recession = [&]() {
    userAbortFlag = 0;
    r.app->measure();
    EXPECT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
    const char* tips = "APP/D_POLE_TIP_REC_MAT_1/D_POLE_TIP_REC_MAT_2/D_POLE_TIP_REC_MAT_3";
    auto* map = dynamic_cast<DataCell*>(r.app->lookupCell(tips));
    auto* avg = dynamic_cast<NumDC*>(r.app->lookupCell((std::string(tips) + "/D_AVG_PTR1").c_str()));
    if (!map || !avg) return double(NAN);
    for (DataCell* c : {static_cast<DataCell*>(ptr), static_cast<DataCell*>(map->parent()), map}) {
      c->dataStale(1);
      c->perform(rt::sel<"requestData">);
      EXPECT_EQ(c->dataValid(), 1) << c->labelSTR() << " " << r.app->errorNum() << " " << cap.text();
    }
    avg->process();
    // The poles found are the pole drawn.
    const mask* all = static_cast<const mask*>(ptr->poleTipMaskAll());
    int n = 0, x0 = 1 << 20, x1 = -1, y0 = 1 << 20, y1 = -1;
    for (int y = all->window.y; y < all->window.y + all->window.height; ++y)
      for (int x = all->window.x; x < all->window.x + all->window.width; ++x)
        if (*mt_mask_elem(all, int16_t(x), int16_t(y)) & all->bits) {
          ++n;
          x0 = std::min(x0, x - r.ox), x1 = std::max(x1, x - r.ox), y0 = std::min(y0, y - r.oy), y1 = std::max(y1, y - r.oy);
        }
    EXPECT_EQ(n, (kPoleX1 - kPoleX0 + 1) * (kPoleY1 - kPoleY0 + 1));
    EXPECT_EQ(x0, kPoleX0);
    EXPECT_EQ(x1, kPoleX1);
    EXPECT_EQ(y0, kPoleY0);
    EXPECT_EQ(y1, kPoleY1);
    return avg->numberInUnits(kUnitMeters);
  };
  const double plain = recession();
  ASSERT_FALSE(std::isnan(plain)) << r.app->errorNum() << " " << cap.text();
  EXPECT_NEAR(plain, -kDepth, 0.05 * kDepth);
  // The measurement sets the engine's analysis mode back, yet this is still a pole-tip
  // measurement: the cells and the centring that ask go on as the pole-tip kind.
  EXPECT_EQ(r.app->perform(rt::sel<"analysisMode">).integer(), 3);
  fprintf(stderr, "AUTOCENTER %d %d\n", int(r.app->errorNum()), int(userAbortFlag));

  test_cells::sel(r.app, "P_PHASE_CORRECTION", 2);
  test_cells::num(r.app, "P_POLE_REGION_N", 0.2);
  test_cells::num(r.app, "P_POLE_REGION_K", 8);
  const double corrected = recession();
  const int64_t counts = r.app->perform(rt::sel<"poleRegionOffset">).integer() -
                         r.app->perform(rt::sel<"testRegionOffset">).integer();
  const double shift =
      r.app->units().heightUnitsConverter()->perform(rt::sel<"convert:from:to:">, double(counts), 102, 15).dbl();
  ASSERT_GT(std::fabs(shift), kDepth) << "a shift the measurement cannot mistake";
  EXPECT_NEAR(corrected - plain, shift, 0.01 * std::fabs(shift)) << plain << " " << corrected;
}

}  // namespace
