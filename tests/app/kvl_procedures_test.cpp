// The polished-homogeneity procedure of the wavelength-tuning family without an instrument: its
// refusals in their order, the filing of a measured map and the combination of the four.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_build.h"
#include "applications/multi_surface/kvl_procedures.h"
#include "core/record_alloc.h"
#include "files/data_file/data_file_header.h"
#include "model/startup/abort_check.h"
#include "runtime/ord_cltn.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

struct KvlPHom {
  Options options;
  App* made = build("KVLOrvanePHomApp");
  KVLOrvanePHomApp* app = dynamic_cast<KVLOrvanePHomApp*>(made);
  KvlPHom() { userAbortFlag = 0; }
  ~KvlPHom() {
    if (made) made->free();
    userAbortFlag = 0;
  }
  KvlPHom(const KvlPHom&) = delete;
  KvlPHom& operator=(const KvlPHom&) = delete;
  void number(const char* ident, double v) { dynamic_cast<NumPC*>(app->valueCellWithIdent(ident))->number(v); }
  // Files a 5 x 4 map of one value under mode k, as a measurement would have.
  void file(int k, int32_t value) {
    datamat& m = app->series.maps[k];
    dm_free_data(&m);
    m.window = {2, 1, 5, 4};
    ASSERT_EQ(dm_alloc_data(&m), 0);
    for (int i = 0; i < 20; ++i) m.matrix[i] = value;
    app->series.valid[k] = 1;
  }
};

}  // namespace

// The data-set menu's outline (kvl_acquire_test.cpp).
void menu_outline(rt::OrdCltn* list, const std::string& prefix, rt::Object* window, std::vector<std::string>* out);

TEST(KvlOrvanePHom, MeasureRefusesInOrder) {
  KvlPHom t;
  ASSERT_NE(t.app, nullptr);
  EXPECT_STREQ(t.app->labelSTR(), "KVL Polished Homogeneity Application");
  struct Step {
    const char* name;
    int mode;
    double index, thickness;
    int32_t message;
  } steps[] = {{"no mode", -1, 1.0, 0.0, 721}, {"index left at 1", 0, 1.0, 0.0, 996}, {"no thickness", 0, 1.5, 0.0, 879}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.mode >= 0) t.app->measMode1();
    t.number("P_REFRACTIVE_INDEX", s.index);
    t.number("P_PART_THICKNESS", s.thickness);
    t.app->errorNum(0);
    userAbortFlag = 0;
    t.app->measure();
    EXPECT_EQ(t.app->errorNum(), s.message);
    EXPECT_EQ(userAbortFlag, 1);
  }
  EXPECT_EQ(dynamic_cast<SelPC*>(t.app->valueCellWithIdent("P_M_MODE"))->selectionKey(), 0);
  // Only the exact starting values are refused: an index just above 1 is looked past to the
  // thickness, a thickness just above 0 to the measurement itself. Each MEASURE forgets a result.
  const struct {
    double index, thickness;
    bool refused;
    int32_t message;
  } edges[] = {{1.0001, 0.0, true, 879}, {0.9999, 0.0, true, 879}, {1.5, 1e-6, false, 0}};
  for (const auto& e : edges) {
    SCOPED_TRACE(testing::Message() << e.index << " " << e.thickness);
    t.number("P_REFRACTIVE_INDEX", e.index);
    t.number("P_PART_THICKNESS", e.thickness);
    t.app->errorNum(0);
    t.file(0, 1), t.file(1, 1), t.file(2, 1), t.file(3, 1);
    datamat& own = t.app->map();
    dm_free_data(&own);
    own.window = {0, 0, 8, 6};
    ASSERT_EQ(dm_alloc_data(&own), 0);
    ASSERT_EQ(t.app->calc(), 0);
    ASSERT_EQ(t.app->phomValid(), 1);
    t.app->measure();
    EXPECT_EQ(t.app->phomValid(), 0);
    if (e.refused) {
      EXPECT_EQ(t.app->errorNum(), e.message);
    } else {
      for (int32_t m : {721, 996, 879}) EXPECT_NE(t.app->errorNum(), m);
    }
  }
}

TEST(KvlOrvanePHom, CalculateCombinesTheFourAtTheIndexOfTheMoment) {
  KvlPHom t;
  ASSERT_NE(t.app, nullptr);
  t.file(0, 20);  // cavity
  t.file(1, 30);  // transmission: TR - CAV = 10
  t.file(2, 9);   // surface 1
  EXPECT_EQ(t.app->calc(), 171) << "three of four";
  EXPECT_EQ(t.app->phomValid(), 0);
  t.file(3, 5);  // surface 2: S1 - S2 = 4
  t.number("P_REFRACTIVE_INDEX", 1.5);
  // The application's map of the last measurement, whose window the result keeps.
  datamat& own = t.app->map();
  dm_free_data(&own);
  own.window = {0, 0, 8, 6};
  ASSERT_EQ(dm_alloc_data(&own), 0);
  ASSERT_EQ(t.app->calc(), 0);
  EXPECT_EQ(t.app->phomValid(), 1);
  const datamat& r = t.app->map();
  ASSERT_NE(r.matrix, nullptr);
  EXPECT_EQ(r.window.width, 5) << "shrunk to the four maps' data";
  EXPECT_EQ(r.matrix[7], 17) << "1.5 x 10 + 0.5 x 4";
  t.number("P_REFRACTIVE_INDEX", 2.0);
  ASSERT_EQ(t.app->calc(), 0);
  EXPECT_EQ(t.app->map().matrix[7], 24) << "2 x 10 + 1 x 4";
}

TEST(KvlOrvanePHom, ProcessFilesOnlyWithAModeAndThePartsValues) {
  KvlPHom t;
  ASSERT_NE(t.app, nullptr);
  t.app->process();
  EXPECT_EQ(t.app->errorNum(), 721);
  userAbortFlag = 0;
  t.app->measMode2();
  t.app->process();
  // No data file gave the map its part's values.
  EXPECT_EQ(t.app->errorNum(), t.app->dfattrPtr()->refractive_index == 1.0f ? 658 : 651);
  EXPECT_EQ(t.app->series.valid[1], 0);
  // A loaded map's own part values, the index looked at first, only the exact 1 and 0 refused.
  const struct {
    float index, thickness;
    int32_t message;
  } files[] = {{1.0f, 0.006f, 658}, {1.0f, 0.0f, 658}, {1.5f, 0.0f, 651}, {1.0001f, 0.006f, 0}, {1.5f, 1e-6f, 0}, {1.5f, -1e-6f, 0}, {0.9999f, 0.006f, 0}};
  for (const auto& f : files) {
    SCOPED_TRACE(testing::Message() << f.index << " " << f.thickness);
    t.app->dfattrPtr()->refractive_index = f.index;
    t.app->dfattrPtr()->part_thickness = f.thickness;
    datamat& own = t.app->map();
    dm_free_data(&own);
    own.window = {0, 0, 4, 3};
    ASSERT_EQ(dm_alloc_data(&own), 0);
    for (int i = 0; i < 12; ++i) own.matrix[i] = 7;
    t.app->series.valid[1] = 0;
    t.app->errorNum(0);
    userAbortFlag = 0;
    t.app->process();
    EXPECT_EQ(t.app->errorNum(), f.message);
    EXPECT_EQ(t.app->series.valid[1], f.message ? 0 : 1);
    EXPECT_EQ(userAbortFlag, f.message ? 1 : 0);
  }
}

// A measured map is filed without its plane: piston and both tilts go, whatever they were.
TEST(KvlOrvanePHom, ProcessFilesTheMapLessItsPlane) {
  KvlPHom t;
  ASSERT_NE(t.app, nullptr);
  t.app->measMode3();
  t.app->dfattrPtr()->refractive_index = 1.5f;
  t.app->dfattrPtr()->part_thickness = 0.006f;
  datamat& own = t.app->map();
  dm_free_data(&own);
  own.window = {0, 0, 9, 7};
  ASSERT_EQ(dm_alloc_data(&own), 0);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) own.matrix[y * 9 + x] = 4000 + 300 * x - 170 * y;
  t.app->process();
  EXPECT_EQ(t.app->errorNum(), 0);
  ASSERT_EQ(t.app->series.valid[2], 1);
  const datamat& filed = t.app->series.maps[2];
  ASSERT_NE(filed.matrix, nullptr);
  ASSERT_EQ(filed.window.width, 9);
  ASSERT_EQ(filed.window.height, 7);
  int32_t worst = 0;
  for (int i = 0; i < 63; ++i) worst = std::max(worst, std::abs(filed.matrix[i]));
  EXPECT_LE(worst, 1) << "a plane leaves nothing";
}

// Each procedure keeps its own trace of the test calibration pixel over the scan's buckets, a
// child of the application read through the family's trace operations, and its "Intensity" menu
// offers it beside the map.
TEST(KvlProcedures, EachOffersTheTestCalibrationPixelTraceUnderIntensity) {
  for (const char* cls : {"KVLOrvaneTwoSphereApp", "KVLOrvaneThreeFlatApp", "KVLOrvanePHomApp"}) {
    SCOPED_TRACE(cls);
    Options options;
    App* app = build(cls);
    ASSERT_NE(app, nullptr);
    DataCell* trace = nullptr;
    for (uint32_t i = 0; app->datasets() && i < app->datasets()->size(); ++i)
      if (auto* c = dynamic_cast<DataCell*>(app->datasets()->at(int(i))); c && std::string(c->identSTR()) == "D_TEST_PIX_HIST_TRACE")
        trace = c;
    ASSERT_NE(trace, nullptr) << "in the data-set list";
    EXPECT_STREQ(trace->labelSTR(), "Test Calibration Pixel Trace");
    EXPECT_EQ(trace->parent(), app);
    EXPECT_EQ(trace->dataSelector(), rt::Sel(rt::sel<"getTstCalPixTraceAt:forClient:">));
    EXPECT_EQ(trace->dataSource(), app);
    rt::OrdCltn* list = app->perform(rt::sel<"dataSetMenuCltnWithSelector:receiver:">, rt::sel<"showDataSet:">,
                                     static_cast<rt::Object*>(app))
                            .as<rt::OrdCltn>();
    std::vector<std::string> got;
    menu_outline(list, "", app, &got);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], "Intensity/Map -> Intensity Map");
    EXPECT_EQ(got[1], "Intensity/Test Cal Pixel -> Test Calibration Pixel Trace");
    for (uint32_t i = 0; list && i < list->size(); ++i) list->at(int(i))->free();
    if (list) list->free();
    app->free();
  }
}
