// The filter manager: its cells for each option word, the cut-off arithmetic of its settings
// (cycles per pixel, 1/m, m and mm; automatic cut-offs; messages 117, 633 and 679) worked out by
// hand, filtering through it, and the client's staleness.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cells/managers/filter_mgr.h"
#include "cells/managers/map_filter_step.h"
#include "cells/stub_source.h"
#include "core/record_alloc.h"
#include "model/cells/data_set.h"
#include "runtime/class.h"
#include "units/no_value.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace filter_mgr_test {

namespace {

using namespace filter_mgr;

struct Map {
  datamat m;
  Map(int16_t w, int16_t h, int32_t v = 0) {
    dm_init_data(&m);
    m.window = {0, 0, w, h};
    if (dm_alloc_data(&m)) std::abort();
    for (int i = 0; i < w * h; ++i) m.matrix[i] = v + (i % w) * 3 + (i / w);
  }
  ~Map() { dm_free_data(&m); }
};

struct Filter : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  StubModel* model = rt::make<StubModel>();
  DataSet* client = rt::make<DataSet>();
  std::vector<FilterMgr*> made;
  FilterMgr* manager(int32_t options) {
    FilterMgr* m = FilterMgr::masterModelClientOptions(nullptr, model, client, options);
    m->addParamsShared()->addAttribsShared();
    made.push_back(m);
    return m;
  }
  ~Filter() override {
    for (FilterMgr* m : made) m->free();
    client->free();
    model->free();
  }
  static ParamCell* cell(FilterMgr* m, const char* ident) {
    for (rt::OrdCltn* list : {m->params(), m->attribs()})
      for (uint32_t i = 0; i < list->size(); ++i) {
        auto* c = static_cast<ParamCell*>(list->at(int(i)));
        if (std::string(c->identSTR()) == ident) return c;
      }
    return nullptr;
  }
  static std::string keys(FilterMgr* m, const char* ident) {
    auto* s = static_cast<SelPC*>(cell(m, ident));
    std::string out;
    for (int i = 0; i < s->size(); ++i) out += std::to_string(s->keyAt(i)) + " ";
    return out;
  }
};

}  // namespace

TEST_F(Filter, CellsOfEachOptionWord) {
  FilterMgr* plain = manager(1);
  EXPECT_EQ(keys(plain, "P_FILTER"), "0 1 2 ");
  EXPECT_EQ(keys(plain, "P_FILTER_TYPE"), "0 1 2 ");
  EXPECT_EQ(cell(plain, "P_FILTER_TRIM"), nullptr);
  EXPECT_EQ(plain->params()->size(), 3u);
  static_cast<SelPC*>(cell(plain, "P_FILTER"))->selectionKey(1);
  Map m(20, 20);
  EXPECT_EQ(plain->getFilterParams(&m.m), 0);
  EXPECT_EQ(plain->settings().keepEdges, 1);

  FilterMgr* every = manager(0x6);
  EXPECT_EQ(keys(every, "P_FILTER"), "0 1 2 3 4 ");
  EXPECT_EQ(keys(every, "P_FILTER_TYPE"), "0 1 2 3 4 5 7 6 8 ");
  EXPECT_EQ(keys(every, "P_FILTER_WINDOW_TYPE"), "0 2 3 4 ");
  EXPECT_EQ(every->params()->size(), 14u);
  EXPECT_EQ(every->attribs()->size(), 14u);
  EXPECT_EQ(cell(every, "P_FILTER_WINDOW_TYPE")->menuKey(), 0);
  EXPECT_EQ(static_cast<NumPC*>(cell(every, "P_CUTOFF_FREQ"))->number(), kNoValue);
  EXPECT_DOUBLE_EQ(static_cast<NumPC*>(cell(every, "P_SPLINE_TENSION"))->number(), 0.625242);
  // The spline attributes keep their parameters' idents.
  EXPECT_TRUE(cell(every, "A_CUTOFF_WAVE")->readOnly());
  EXPECT_EQ(every->attribMenu()->children()->size(), 14u);
  EXPECT_STREQ(every->paramMenu()->labelSTR(), "Filter");
}

TEST_F(Filter, CutoffArithmetic) {
  constexpr double N = kNoValue;
  struct Row {
    const char* what;
    int32_t kind, type;
    double pixel;
    int16_t w, h;
    double lowFreq, lowWave, highFreq, highWave;
    int32_t answer;
    double lowCut, highCut, lowWaveOut, highWaveOut, spline1, spline2;
  } const rows[] = {
      {"high-pass average 7 on 2 um pixels", 2, 0, 2e-6, 30, 30, N, N, N, N, 0, N, N, 14e-6, N, N, N},
      {"low-pass median 5 on 1 um pixels", 1, 1, 1e-6, 30, 30, N, N, N, N, 0, N, N, N, 5e-6, N, N},
      {"band pass needs an FFT type", 3, 0, 1e-6, 30, 30, N, N, N, N, 117, N, N, N, N, N, N},
      {"band-pass FFT auto 200 x 100", 3, 3, 1e-6, 200, 100, N, N, N, N, 0, 0.1, 0.3, 10e-6, 1e-6 / 0.3, N, N},
      {"FFT without pixel size", 1, 4, 0, 50, 50, N, N, 1e3, N, 679, N, N, N, N, N, N},
      {"fixed low pass without high cutoff", 1, 4, 1e-6, 50, 50, N, N, N, N, 633, N, N, N, N, N, N},
      {"frequency wins over wavelength", 2, 4, 1e-6, 50, 50, 1e3, 5e-4, N, N, 0, 1e-3, N, 1e-3, N, 0.5, N},
      {"wavelength alone", 2, 4, 1e-6, 50, 50, N, 5e-4, N, N, 0, 2e-3, N, 5e-4, N, 0.5, N},
      {"spline high pass from wavelength", 2, 5, 1e-6, 50, 50, N, 8e-5, N, N, 0, 1.25e-2, N, 8e-5, N, 0.08, N},
      {"auto spline band pass", 3, 7, 1e-6, 200, 100, N, N, N, N, 0, 0.1, 0.3, 1e-5, 1e-6 / 0.3, 1e-3 / 0.3, 1e-2},
      {"auto robust spline low pass", 1, 8, 2e-6, 60, 90, N, N, N, N, 0, N, 0.5, N, 4e-6, 4e-3, N},
  };
  FilterMgr* f = manager(0x6);
  auto set = [&](const char* ident, double v) { static_cast<NumPC*>(cell(f, ident))->number(v); };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    model->lateralRes_ = r.pixel;
    static_cast<SelPC*>(cell(f, "P_FILTER"))->selectionKey(r.kind);
    static_cast<SelPC*>(cell(f, "P_FILTER_TYPE"))->selectionKey(r.type);
    static_cast<SelPC*>(cell(f, "P_FILTER_SIZE"))->selectionKey(r.kind == 2 ? 7 : 5);
    set("P_CUTOFF_FREQ", r.lowFreq);
    set("P_CUTOFF_WAVE", r.lowWave);
    set("P_HI_CUTOFF_FREQ", r.highFreq);
    set("P_HI_CUTOFF_WAVE", r.highWave);
    Map m(r.w, r.h);
    ASSERT_EQ(f->getFilterParams(&m.m), r.answer);
    if (r.answer) continue;
    const filterSettings& s = f->settings();
    auto same = [](double got, double want) {
      return want == kNoValue ? got == kNoValue : std::fabs(got - want) <= 1e-12 * std::fabs(want);
    };
    EXPECT_TRUE(same(s.lowCut, r.lowCut)) << s.lowCut;
    EXPECT_TRUE(same(s.highCut, r.highCut)) << s.highCut;
    EXPECT_TRUE(same(s.lowCutoffWave, r.lowWaveOut)) << s.lowCutoffWave;
    EXPECT_TRUE(same(s.highCutoffWave, r.highWaveOut)) << s.highCutoffWave;
    if (r.lowWaveOut != kNoValue) { EXPECT_TRUE(same(s.lowCutoffFreq, 1 / r.lowWaveOut)); }
    EXPECT_TRUE(same(s.splineCutoff1, r.spline1)) << s.splineCutoff1;
    EXPECT_TRUE(same(s.splineCutoff2, r.spline2)) << s.splineCutoff2;
  }
}

TEST_F(Filter, FilteringRecordsItsSettingsAndChangesMakeTheClientStale) {
  FilterMgr* f = manager(0x2);
  model->lateralRes_ = 1e-6;
  Map m(16, 12, 100);
  static_cast<SelPC*>(cell(f, "P_FILTER"))->selectionKey(2);
  static_cast<SelPC*>(cell(f, "P_FILTER_TYPE"))->selectionKey(0);
  static_cast<BoolPC*>(cell(f, "P_FILTER_TRIM"))->state(0);
  EXPECT_EQ(client->dataStale(), 1);
  client->dataStale(0);
  ASSERT_EQ(f->filterData(&m.m), 0);
  // A high pass of a plane keeps no more than the rounding of the mean.
  for (int i = 0; i < 16 * 12; ++i) EXPECT_LE(std::abs(m.m.matrix[i]), 3) << i;
  f->setAttributes();
  EXPECT_EQ(static_cast<SelPC*>(cell(f, "A_FILTER"))->selectionKey(), 2);
  EXPECT_EQ(static_cast<SelPC*>(cell(f, "A_FILTER_SIZE"))->selectionKey(), 3);
  EXPECT_DOUBLE_EQ(static_cast<NumPC*>(cell(f, "A_CUTOFF_WAVE"))->number(), 3e-6);
  EXPECT_EQ(static_cast<BoolPC*>(cell(f, "A_FILTER_TRIM"))->state(), 0);
  // Attributes are not listened to.
  EXPECT_EQ(client->dataStale(), 0);
  static_cast<SelPC*>(cell(f, "P_FILTER_TYPE"))->selectionKey(3);
  EXPECT_EQ(client->dataStale(), 1);
}

// The manager and the map cells' filter step take their cut-offs by one rule: fed the same cells,
// they answer alike. A wavelength of 0 has no reciprocal: it is no cut-off (a band pass must not
// quietly turn into a low pass), and without a frequency the filter is refused.
TEST_F(Filter, BothFilterPathsTakeTheCutoffsAlike) {
  constexpr double N = kNoValue;
  struct Row {
    const char* what;
    int32_t kind, type;
    double lowFreq, lowWave, highFreq, highWave;
    int32_t answer;
    double lowFreqOut, highFreqOut;  // the recorded frequencies, 1/m
  } const rows[] = {
      {"band pass with a low wavelength of 0", 3, 4, N, 0, N, 4e-6, kMsgBadWavelength, N, N},
      {"high pass with a low wavelength of 0", 2, 4, N, 0, N, N, kMsgBadWavelength, N, N},
      {"low pass with a high wavelength of 0", 1, 4, N, N, N, 0, kMsgBadWavelength, N, N},
      {"a frequency beside a wavelength of 0", 2, 4, 2.5e4, 0, N, N, 0, 2.5e4, N},
      {"band pass from wavelengths", 3, 4, N, 4e-5, N, 4e-6, 0, 2.5e4, 2.5e5},
      {"auto band pass ignores the cells", 3, 3, N, 0, N, 0, 0, 0.1 / 1e-6, 0.3 / 1e-6},
  };
  FilterMgr* f = manager(0x6);
  model->lateralRes_ = 1e-6;
  const MapFilterCells cells{cell(f, "P_FILTER"),         cell(f, "P_FILTER_TYPE"),        cell(f, "P_FILTER_TRIM"),
                             cell(f, "P_FILTER_SIZE"),    cell(f, "P_FILTER_CUTOFF"),      cell(f, "P_FILTER_WINDOW_TYPE"),
                             cell(f, "P_FILTER_WINDOW_SHAPE"), cell(f, "P_CUTOFF_FREQ"),   cell(f, "P_CUTOFF_WAVE"),
                             cell(f, "P_HI_CUTOFF_FREQ"), cell(f, "P_HI_CUTOFF_WAVE"),     cell(f, "P_SPLINE_TENSION"),
                             cell(f, "P_SPLINE_BEATON_COEF"), cell(f, "P_SPLINE_FILL")};
  auto set = [&](const char* ident, double v) { static_cast<NumPC*>(cell(f, ident))->number(v); };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    static_cast<SelPC*>(cell(f, "P_FILTER"))->selectionKey(r.kind);
    static_cast<SelPC*>(cell(f, "P_FILTER_TYPE"))->selectionKey(r.type);
    set("P_CUTOFF_FREQ", r.lowFreq);
    set("P_CUTOFF_WAVE", r.lowWave);
    set("P_HI_CUTOFF_FREQ", r.highFreq);
    set("P_HI_CUTOFF_WAVE", r.highWave);
    Map byManager(100, 100), byStep(100, 100);
    ASSERT_EQ(f->filterData(&byManager.m), r.answer);
    char text[512] = "";
    MapFilterApplied applied;
    ASSERT_EQ(map_filter_step(cells, 1e-6, &byStep.m, text, &applied), r.answer) << text;
    if (r.answer) continue;
    // The step records the cut-offs as asked.
    for (auto [got, want] : {std::pair{applied.lowFreq, r.lowFreqOut}, std::pair{applied.highFreq, r.highFreqOut}})
      if (want == N) EXPECT_LT(got, 0);
      else EXPECT_NEAR(got, want, 1e-9 * want);
  }
}

}  // namespace filter_mgr_test
