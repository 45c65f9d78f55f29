// The scan-focus height and intensity maps and the phase-modulation histogram: their cells, what
// they take from the application, the plane fit in world orientation, the histogram's size and
// weights, and sources that are not ready.
#include <gtest/gtest.h>

#include <vector>

#include "app/app.h"
#include "cells/phase/phase_modulation_histogram_cell.h"
#include "cells/maps/scan_focus_map_cells.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "model/cells/cell_tree_dump.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"

namespace focus_map_cells_test {

namespace {

struct Map {
  datamat m;
  Map(int16_t w, int16_t h, int32_t (*f)(int, int)) {
    dm_init_data(&m);
    m.window = {0, 0, w, h};
    if (dm_alloc_data(&m)) std::abort();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) m.matrix[y * w + x] = f(x, y);
  }
  ~Map() { dm_free_data(&m); }
};

}  // namespace

// The application's maps as the focus and modulation cells ask for them.
class FocusSource : public rt::Object {
  TS_OBJECT(FocusSource)
 public:
  int32_t valid() const { return valid_; }
  void* height() { return height_; }
  void* phase() { return phase_; }
  void* modulation() { return mod_; }
  int32_t valid_ = 1;
  datamat* height_ = nullptr;
  datamat* phase_ = nullptr;
  datamat* mod_ = nullptr;
};
TS_CLASS(FocusSource, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("scanFocusHeightMatValid", valid),
         TS_OP("scanFocusHeightMatPtr", height), TS_OP("scanFocusIntenMatValid", valid),
         TS_OP("scanFocusIntenMatPtr", height), TS_OP("dataValid", valid), TS_OP("modDataValid", valid),
         TS_OP("cnmatPtr", phase), TS_OP("modMatPtr", modulation));

namespace {
struct FocusCells : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  App* app = rt::make<App>();
  FocusSource* source = rt::make<FocusSource>();
  FocusCells() { userAbortFlag = 0; }
  ~FocusCells() override {
    source->free();
    app->free();
    userAbortFlag = 0;
  }
};
}  // namespace

TEST_F(FocusCells, ScanFocusHeightWithItsPlaneInWorldOrientation) {
  auto* c = rt::class_named("ScanFocusPhMatDC")
                ->perform(rt::sel<"masterModel:lateralUnits:lateralUnitsConverter:heightUnits:heightUnitsConverter:">,
                          app, 101, nullptr, 102, nullptr)
                .as<ScanFocusPhMatDC>();
  ASSERT_NE(c, nullptr);
  const std::string tree = cell_tree_dump(c);
  for (const char* part : {"D_SCAN_FOCUS_DIAG/B_SAVE_DATA\tActPC", "D_SCAN_FOCUS_DIAG/D_PV_ATTR\tPvDC",
                           "D_SCAN_FOCUS_DIAG/D_TILT\tTiltDC", "D_SCAN_FOCUS_DIAG/D_HIST_PLOT\tHistPlotDC"})
    EXPECT_NE(tree.find(part), std::string::npos) << part;
  c->dataSource(source);
  // A map rising towards higher rows, 7 counts a row, 3 a column.
  Map h(12, 8, [](int x, int y) { return 3 * x + 7 * y + 100; });
  source->height_ = &h.m;
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  EXPECT_NEAR(c->plnSurfInfoPtr()->x_coef, 3, 1e-9);
  EXPECT_NEAR(c->plnSurfInfoPtr()->y_coef, -7, 1e-9);
  EXPECT_EQ(c->peakvalInfoPtr()->pv, 3 * 11 + 7 * 7);
  EXPECT_EQ(c->worldCoordExtent(), (12u << 16) | 8u);
  source->valid_ = 0;
  c->process();
  EXPECT_EQ(c->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), 0);
  EXPECT_EQ(userAbortFlag, 0) << "a source not ready is no error";
  // A map without a valid point: the fit's error goes to the application and stops what runs.
  source->valid_ = 1;
  Map empty(4, 4, [](int, int) { return int32_t(kNoData); });
  source->height_ = &empty.m;
  c->process();
  EXPECT_EQ(c->dataValid(), 0);
  EXPECT_NE(app->errorNum(), 0);
  EXPECT_EQ(userAbortFlag, 1);
  c->freeChildren();
  c->free();
}

TEST_F(FocusCells, PhaseModulationHistogram) {
  PhModMatDC* c = PhModMatDC::masterModelNew(nullptr, app);
  c->dataSource(source);
  // Phase 0 .. 1000 and modulation 0 .. 250 over a 2 x 2 window; the first pixel sits at both
  // valleys.
  Map phase(2, 2, [](int x, int y) { return (x + 2 * y) * 1000 / 3; });
  Map mod(2, 2, [](int x, int y) { return (x + 2 * y) * 250 / 3; });
  source->phase_ = &phase.m;
  source->mod_ = &mod.m;
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  EXPECT_EQ(c->width(), 250);
  EXPECT_EQ(c->height(), 400);
  EXPECT_EQ(c->dataAt(0, 0), 4096);
  EXPECT_EQ(c->peakvalDC()->menuKey(), 0);
  // Maps whose windows do not meet: the histogram's error reaches the application.
  mod.m.window.x = 5;
  c->process();
  EXPECT_EQ(c->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), errorNumToMessage(ERR_WINDOWS_DISJOINT));
  EXPECT_EQ(userAbortFlag, 1);
  mod.m.window.x = 0;
  c->freeChildren();
  c->free();
}

}  // namespace focus_map_cells_test
