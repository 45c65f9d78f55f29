// The filter manager: its cells for each option word, the cut-off arithmetic of its settings
// (cycles per pixel, 1/m, m and mm; automatic cut-offs; messages 117, 633 and 679) worked out by
// hand, filtering through it, and the client's staleness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "cells/managers/filter_mgr.h"
#include "cells/managers/map_filter_step.h"
#include "cells/stub_source.h"
#include "core/record_alloc.h"
#include "model/cells/data_set.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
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

// The manager gives up its own share of each cell it handed to its client, and only that: a cell
// nobody else shares any more is left to the client's tree.
TEST_F(Filter, TheManagerGivesUpOnlyItsOwnShareOfItsCells) {
  FilterMgr* m = manager(0x6);
  ParamCell* param = cell(m, "P_FILTER");
  ParamCell* attrib = cell(m, "A_FILTER");
  const auto paramShares = param->shareCount(), attribShares = attrib->shareCount();
  ASSERT_GT(paramShares, 1u);
  ASSERT_GT(attribShares, 1u);
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    m->perform(rt::sel<"freeParams">);
    m->perform(rt::sel<"freeAttribs">);
    EXPECT_EQ(param->shareCount(), paramShares - 1);
    EXPECT_EQ(attrib->shareCount(), attribShares - 1);
  }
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
      {"auto spline high pass", 2, 7, 2e-6, 60, 90, N, N, N, N, 0, 10.0 / 60, N, 2e-6 * 6, N, 2e-3 * 6, N},
      {"spline low pass from wavelength", 1, 5, 1e-6, 50, 50, N, N, N, 8e-6, 0, N, 0.125, N, 8e-6, 8e-3, N},
      {"robust spline band pass from wavelengths", 3, 6, 1e-6, 50, 50, N, 4e-5, N, 4e-6, 0, 0.025, 0.25, 4e-5, 4e-6,
       4e-3, 4e-2},
      {"high frequency wins over wavelength", 1, 4, 1e-6, 50, 50, N, N, 2e5, 1e-5, 0, N, 0.2, N, 5e-6, 1e-2, N},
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

// The defaults and bounds of the cells, the kinds and types on either side of the line between
// the moving-window and the transform filters, and the five outside trim passes of the manager's
// own filtering.
TEST_F(Filter, DefaultsBoundsAndTheEdgesBetweenFilterFamilies) {
  FilterMgr* f = manager(0x6);
  std::string sizes;
  for (int k = 3; k <= 49; k += 2) sizes += std::to_string(k) + " ";
  EXPECT_EQ(keys(f, "P_FILTER_SIZE"), sizes);
  EXPECT_EQ(keys(f, "P_FILTER_CUTOFF"), "1 2 ");
  EXPECT_EQ(keys(f, "P_FILTER_WINDOW_SHAPE"), "0 1 ");
  for (auto [ident, key] : {std::pair{"P_FILTER", 0}, std::pair{"P_FILTER_TYPE", 0}, std::pair{"P_FILTER_SIZE", 3},
                            std::pair{"P_FILTER_CUTOFF", 1}, std::pair{"P_FILTER_WINDOW_TYPE", 0},
                            std::pair{"P_FILTER_WINDOW_SHAPE", 0}})
    EXPECT_EQ(static_cast<SelPC*>(cell(f, ident))->selectionKey(), key) << ident;
  EXPECT_EQ(cell(f, "P_FILTER_WINDOW_SHAPE")->menuKey(), 0);
  EXPECT_EQ(static_cast<BoolPC*>(cell(f, "P_FILTER_TRIM"))->state(), 1);
  constexpr double N = kNoValue;
  struct Bound {
    const char* ident;
    double value, min, max;
  } const bounds[] = {
      {"P_SPLINE_TENSION", 0.625242, 0, 1},   {"P_SPLINE_BEATON_COEF", 4.447806654, 0, N},
      {"P_SPLINE_FILL", 100, -2, N},          {"P_CUTOFF_FREQ", N, 0, N},
      {"P_CUTOFF_WAVE", N, 0, N},             {"P_HI_CUTOFF_FREQ", N, 0, N},
      {"P_HI_CUTOFF_WAVE", N, 0, N},
  };
  for (const Bound& b : bounds) {
    auto* c = static_cast<NumPC*>(cell(f, b.ident));
    EXPECT_DOUBLE_EQ(c->number(), b.value) << b.ident;
    EXPECT_DOUBLE_EQ(c->minNumber(), b.min) << b.ident;
    EXPECT_DOUBLE_EQ(c->maxNumber(), b.max) << b.ident;
  }

  // kind, type -> answer, band-pass flag, spline pass, spline robustness.
  model->lateralRes_ = 1e-6;
  struct Row {
    int32_t kind, type, answer, bandPass, pass, robust;
  } const rows[] = {
      {3, 2, kMsgBandNeedsFft, 0, 0, 0}, {4, 0, kMsgBandNeedsFft, 0, 0, 0}, {4, 2, kMsgBandNeedsFft, 0, 0, 0},
      {3, 3, 0, 1, 2, 0},                {4, 3, 0, 0, 3, 0},                {1, 7, 0, 1, 0, 1},
      {2, 7, 0, 1, 1, 1},                {3, 5, 0, 1, 2, 1},                {4, 6, 0, 0, 3, 2},
      {3, 8, 0, 1, 2, 2},
  };
  static_cast<NumPC*>(cell(f, "P_CUTOFF_WAVE"))->number(4e-5);
  static_cast<NumPC*>(cell(f, "P_HI_CUTOFF_WAVE"))->number(4e-6);
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.kind) + " " + std::to_string(r.type));
    static_cast<SelPC*>(cell(f, "P_FILTER"))->selectionKey(r.kind);
    static_cast<SelPC*>(cell(f, "P_FILTER_TYPE"))->selectionKey(r.type);
    Map m(60, 60);
    ASSERT_EQ(f->getFilterParams(&m.m), r.answer);
    if (r.answer) continue;
    EXPECT_EQ(f->settings().bandPass, r.bandPass);
    EXPECT_EQ(f->settings().splinePass, r.pass);
    EXPECT_EQ(f->settings().splineRobust, r.robust);
    EXPECT_EQ(f->settings().trimPasses, 5);
  }

  // The attributes of the first transform type take the cut-off shape, those of the last moving
  // window type the window size.
  static_cast<SelPC*>(cell(f, "P_FILTER_CUTOFF"))->selectionKey(2);
  static_cast<SelPC*>(cell(f, "P_FILTER_SIZE"))->selectionKey(7);
  for (int32_t type : {3, 2}) {
    static_cast<SelPC*>(cell(f, "P_FILTER"))->selectionKey(1);
    static_cast<SelPC*>(cell(f, "P_FILTER_TYPE"))->selectionKey(type);
    static_cast<SelPC*>(cell(f, "A_FILTER_SIZE"))->selectionKey(3);
    static_cast<SelPC*>(cell(f, "A_FILTER_CUTOFF"))->selectionKey(1);
    Map m(60, 60);
    ASSERT_EQ(f->getFilterParams(&m.m), 0);
    f->setAttributes();
    EXPECT_EQ(static_cast<SelPC*>(cell(f, "A_FILTER_CUTOFF"))->selectionKey(), type == 3 ? 2 : 1) << type;
    EXPECT_EQ(static_cast<SelPC*>(cell(f, "A_FILTER_SIZE"))->selectionKey(), type == 3 ? 3 : 7) << type;
  }

  // The manager's own spline filtering trims five layers from the outside while the trim is on:
  // a 20 x 20 island becomes 10 x 10.
  static_cast<NumPC*>(cell(f, "P_HI_CUTOFF_WAVE"))->number(8e-6);
  for (int32_t trim : {0, 1}) {
    static_cast<SelPC*>(cell(f, "P_FILTER"))->selectionKey(1);
    static_cast<SelPC*>(cell(f, "P_FILTER_TYPE"))->selectionKey(5);
    static_cast<BoolPC*>(cell(f, "P_FILTER_TRIM"))->state(trim);
    Map m(40, 40);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (x < 10 || x >= 30 || y < 10 || y >= 30) m.m.matrix[y * 40 + x] = kNoData;
    ASSERT_EQ(f->filterData(&m.m), 0);
    int valid = 0;
    for (int i = 0; i < 40 * 40; ++i) valid += m.m.matrix[i] < kNoDataMin;
    EXPECT_EQ(valid, trim ? 10 * 10 : 20 * 20) << trim;
  }
}

namespace {

// The values each map filter is handed: the window keys only in diagnostics mode, the pass or
// reject of the band, the robust kind of the automatic robust spline, the pixel size in
// micrometres, the edge kept while the trim is off, and five outside trim passes after an FFT or
// spline filter. Each is seen in the filtered map (or what the step records), not in the call.
struct Plane {
  datamat m;
  Plane(int16_t w, int16_t h, const std::function<int32_t(int, int)>& z) {
    dm_init_data(&m);
    m.window = {0, 0, w, h};
    if (dm_alloc_data(&m)) std::abort();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) m.matrix[y * w + x] = z(x, y);
  }
  ~Plane() { dm_free_data(&m); }
  int valid() const {
    int n = 0;
    for (int i = 0; i < m.window.width * m.window.height; ++i) n += m.matrix[i] < kNoDataMin;
    return n;
  }
  double rms() const {
    double s = 0, s2 = 0;
    int n = 0;
    for (int i = 0; i < m.window.width * m.window.height; ++i)
      if (m.matrix[i] < kNoDataMin) s += m.matrix[i], s2 += double(m.matrix[i]) * m.matrix[i], ++n;
    return n ? std::sqrt(s2 / n - (s / n) * (s / n)) : 0;
  }
};

TEST_F(Filter, StepHandsEachFilterItsSettings) {
  FilterMgr* f = manager(0x6);
  const MapFilterCells cells{cell(f, "P_FILTER"),         cell(f, "P_FILTER_TYPE"),        cell(f, "P_FILTER_TRIM"),
                             cell(f, "P_FILTER_SIZE"),    cell(f, "P_FILTER_CUTOFF"),      cell(f, "P_FILTER_WINDOW_TYPE"),
                             cell(f, "P_FILTER_WINDOW_SHAPE"), cell(f, "P_CUTOFF_FREQ"),   cell(f, "P_CUTOFF_WAVE"),
                             cell(f, "P_HI_CUTOFF_FREQ"), cell(f, "P_HI_CUTOFF_WAVE"),     cell(f, "P_SPLINE_TENSION"),
                             cell(f, "P_SPLINE_BEATON_COEF"), cell(f, "P_SPLINE_FILL")};
  auto choose = [&](int32_t kind, int32_t type, int32_t trim) {
    static_cast<SelPC*>(cell(f, "P_FILTER"))->selectionKey(kind);
    static_cast<SelPC*>(cell(f, "P_FILTER_TYPE"))->selectionKey(type);
    static_cast<BoolPC*>(cell(f, "P_FILTER_TRIM"))->state(trim);
  };
  const double res = 1e-6;
  char text[512] = "";
  MapFilterApplied a;

  // Hidden window keys: taken only in diagnostics mode.
  static_cast<SelPC*>(cell(f, "P_FILTER_WINDOW_TYPE"))->selectionKey(3);
  static_cast<SelPC*>(cell(f, "P_FILTER_WINDOW_SHAPE"))->selectionKey(1);
  const int32_t was = startupSettings.diagnosticsEnabled;
  for (int32_t diag : {0, 1}) {
    startupSettings.diagnosticsEnabled = diag;
    choose(1, 3, 0);
    Plane p(64, 64, [](int x, int y) { return 100 * x + 7 * y; });
    ASSERT_EQ(map_filter_step(cells, res, &p.m, text, &a), 0) << text;
    EXPECT_EQ(a.windowType, diag ? 3 : 0);
    EXPECT_EQ(a.windowShape, diag ? 1 : 0);
  }
  startupSettings.diagnosticsEnabled = was;
  static_cast<SelPC*>(cell(f, "P_FILTER_WINDOW_TYPE"))->selectionKey(0);
  static_cast<SelPC*>(cell(f, "P_FILTER_WINDOW_SHAPE"))->selectionKey(0);

  // A wave of 0.2 cycles a pixel lies inside the automatic band 0.1 .. 0.3 of a 100-pixel side:
  // the band pass keeps it, the band reject takes it out.
  auto wave = [](int x, int) { return int32_t(std::lround(1000 * std::sin(2 * M_PI * 0.2 * x))); };
  for (int32_t kind : {3, 4}) {
    choose(kind, 3, 0);
    Plane p(100, 100, wave);
    const double before = p.rms();
    ASSERT_EQ(map_filter_step(cells, res, &p.m, text, &a), 0) << text;
    if (kind == 3) EXPECT_GT(p.rms(), 0.8 * before) << "band pass";
    else EXPECT_LT(p.rms(), 0.2 * before) << "band reject";
  }

  // A high pass keeps a spike over a flat map; the robust automatic spline does not let it pull
  // the mean line down around it, the plain one does.
  for (int32_t type : {7, 8}) {
    choose(2, type, 0);
    Plane p(60, 60, [](int x, int y) { return x == 30 && y == 30 ? 20000 : 500; });
    ASSERT_EQ(map_filter_step(cells, res, &p.m, text, &a), 0) << text;
    const int32_t beside = p.m.matrix[30 * 60 + 32];
    if (type == 8) EXPECT_LE(std::abs(beside), 2) << "robust";
    else EXPECT_LT(beside, -5) << "plain";
  }

  // A wave of 120 pixels against a high pass of 12 pixels (12 um on 1 um pixels): taken out.
  // On pixels read a thousand times smaller the cut-off would be 12000 pixels and keep it.
  choose(2, 5, 0);
  static_cast<NumPC*>(cell(f, "P_CUTOFF_WAVE"))->number(12 * res);
  {
    Plane p(240, 60, [](int x, int) { return int32_t(std::lround(1000 * std::sin(2 * M_PI * x / 120.0))); });
    const double before = p.rms();
    ASSERT_EQ(map_filter_step(cells, res, &p.m, text, &a), 0) << text;
    EXPECT_LT(p.rms(), 0.1 * before);
  }
  static_cast<NumPC*>(cell(f, "P_CUTOFF_WAVE"))->number(kNoValue);

  // A 5 x 5 average keeps its edges while the trim is off and trims them (two pixels a side)
  // while it is on, without trimming afterwards.
  static_cast<SelPC*>(cell(f, "P_FILTER_SIZE"))->selectionKey(5);
  for (int32_t trim : {0, 1}) {
    choose(1, 0, trim);
    Plane p(20, 20, [](int x, int y) { return 10 * x + y; });
    ASSERT_EQ(map_filter_step(cells, res, &p.m, text, &a), 0) << text;
    EXPECT_EQ(p.valid(), trim ? 16 * 16 : 20 * 20) << trim;
  }
  // After a spline filter the trim takes five layers from the outside: a 20 x 20 island becomes
  // 10 x 10.
  static_cast<NumPC*>(cell(f, "P_HI_CUTOFF_WAVE"))->number(8 * res);
  for (int32_t trim : {0, 1}) {
    choose(1, 5, trim);
    Plane p(40, 40, [](int x, int y) { return x >= 10 && x < 30 && y >= 10 && y < 30 ? 300 + x : kNoData; });
    ASSERT_EQ(map_filter_step(cells, res, &p.m, text, &a), 0) << text;
    EXPECT_EQ(p.valid(), trim ? 10 * 10 : 20 * 20) << trim;
  }
}

}  // namespace

class FilterStaleListener : public rt::Object {
  TS_OBJECT(FilterStaleListener)
 public:
  std::vector<std::string> heard;
  void updateBecause(rt::Object*, rt::Sel aspect) override { heard.push_back(aspect.name()); }
};
TS_CLASS(FilterStaleListener, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

// What the user reads in the menus: each cell's label, its entries' labels and its number format,
// the units its numbers are held in, and the two selections shown without a drop-down menu.
TEST_F(Filter, LabelsEntriesAndFormatsOfTheCells) {
  FilterMgr* f = manager(0x6);
  struct Label {
    const char* ident;
    const char* label;
  } const labels[] = {
      {"P_FILTER", "Filter:"},
      {"P_FILTER_TYPE", "Filter Type:"},
      {"P_FILTER_WINDOW_TYPE", "Filter Window Type:"},
      {"P_FILTER_WINDOW_SHAPE", "Filter Window Shape:"},
      {"P_FILTER_SIZE", "Filter Window Size:"},
      {"P_CUTOFF_FREQ", "Filter Low Freq:"},
      {"P_CUTOFF_WAVE", "Filter Low Wavelen:"},
      {"P_HI_CUTOFF_FREQ", "Filter High Freq:"},
      {"P_HI_CUTOFF_WAVE", "Filter High Wavelen:"},
      {"P_SPLINE_TENSION", "Spline Tension:"},
      {"P_SPLINE_BEATON_COEF", "Spline Beaton Coef:"},
      {"P_SPLINE_FILL", "Spline Fill:"},
      {"P_FILTER_CUTOFF", "Filter Cutoff:"},
      {"P_FILTER_TRIM", "Filter Trim:"},
      {"A_FILTER", "Filter:"},
      {"A_FILTER_TYPE", "Filter Type:"},
      {"A_FILTER_WINDOW_TYPE", "Filter Window Type:"},
      {"A_FILTER_WINDOW_SHAPE", "Filter Window Shape:"},
      {"A_FILTER_SIZE", "Filter Window Size:"},
      {"A_CUTOFF_FREQ", "Filter Low Freq:"},
      {"A_CUTOFF_WAVE", "Filter Low Wavelen:"},
      {"A_HI_CUTOFF_FREQ", "Filter High Freq:"},
      {"A_HI_CUTOFF_WAVE", "Filter High Wavelen:"},
      {"A_FILTER_CUTOFF", "Filter Cutoff:"},
      {"A_FILTER_TRIM", "Filter Trim:"},
  };
  for (const Label& l : labels) {
    ParamCell* c = cell(f, l.ident);
    ASSERT_NE(c, nullptr) << l.ident;
    EXPECT_STREQ(c->labelSTR(), l.label) << l.ident;
  }
  EXPECT_STREQ(f->paramMenu()->identSTR(), "P_FILTER");
  EXPECT_STREQ(f->attribMenu()->identSTR(), "A_FILTER");
  EXPECT_STREQ(f->attribMenu()->labelSTR(), "Filter");

  auto entries = [&](const char* ident) {
    auto* s = static_cast<SelPC*>(cell(f, ident));
    std::string out;
    for (int i = 0; i < s->size(); ++i) out += std::string(s->labelAt(i)) + "|";
    return out;
  };
  for (const char* prefix : {"P_", "A_"}) {
    SCOPED_TRACE(prefix);
    auto id = [&](const char* rest) { return std::string(prefix) + rest; };
    EXPECT_EQ(entries(id("FILTER").c_str()), "Off|Low Pass|High Pass|Band Pass|Band Reject|");
    EXPECT_EQ(entries(id("FILTER_TYPE").c_str()),
              "Average|Median|2 Sigma|FFT Auto|FFT Fixed|Gauss Spline|Gauss Spline Auto|Robust Gauss Spline|"
              "Robust Gauss Spline Auto|");
    EXPECT_EQ(entries(id("FILTER_WINDOW_TYPE").c_str()), "None|Uniform|Hanning|Hamming|");
    EXPECT_EQ(entries(id("FILTER_WINDOW_SHAPE").c_str()), "Rectangle|Circle|");
    EXPECT_EQ(entries(id("FILTER_CUTOFF").c_str()), "Sinusoid|Gaussian|");
  }
  EXPECT_EQ(static_cast<SelPC*>(cell(f, "P_FILTER_SIZE"))->labelAt(0), std::string("3"));
  EXPECT_EQ(static_cast<SelPC*>(cell(f, "P_FILTER_SIZE"))->labelAt(23), std::string("49"));
  for (const char* ident : {"P_FILTER_WINDOW_SHAPE", "P_FILTER_CUTOFF"})
    EXPECT_EQ(static_cast<SelPC*>(cell(f, ident))->dropDownMenu(), 0) << ident;
  for (const char* ident : {"P_FILTER", "P_FILTER_TYPE", "P_FILTER_WINDOW_TYPE", "P_FILTER_SIZE"})
    EXPECT_NE(static_cast<SelPC*>(cell(f, ident))->dropDownMenu(), 0) << ident;

  struct Format {
    const char* ident;
    int32_t width, prec, units, huge;
  } const formats[] = {
      {"P_CUTOFF_FREQ", 11, 5, 115, 1},   {"P_CUTOFF_WAVE", 11, 5, 15, 1},   {"P_HI_CUTOFF_FREQ", 11, 5, 115, 1},
      {"P_HI_CUTOFF_WAVE", 11, 5, 15, 1}, {"A_CUTOFF_FREQ", 11, 5, 115, 0},  {"A_CUTOFF_WAVE", 11, 5, 15, 0},
      {"A_HI_CUTOFF_FREQ", 11, 5, 115, 0}, {"A_HI_CUTOFF_WAVE", 11, 5, 15, 0}, {"P_SPLINE_TENSION", 9, 6, 0, 0},
      {"P_SPLINE_BEATON_COEF", 9, 6, 0, 0}, {"P_SPLINE_FILL", 10, 6, 0, 0},
  };
  for (const Format& x : formats) {
    auto* c = static_cast<NumPC*>(cell(f, x.ident));
    EXPECT_EQ(c->defaultWidth(), x.width) << x.ident;
    EXPECT_EQ(c->defaultPrec(), x.prec) << x.ident;
    EXPECT_EQ(c->internalUnits(), x.units) << x.ident;
    if (x.ident[0] == 'P') { EXPECT_EQ(c->hugeAllowed(), x.huge) << x.ident; }
  }
}

// The manager's own filtering: each moving-window type is the filter it names (a median, a
// mean), the spline filter reads the pixel size in micrometres, and an FFT filter records what it
// was given in the attributes, window keys and cut-off shape included, and trims five outside
// layers after it.
TEST_F(Filter, FilterDataRunsTheNamedFilterAndRecordsIt) {
  FilterMgr* f = manager(0x6);
  model->lateralRes_ = 1e-6;
  auto choose = [&](int32_t kind, int32_t type, int32_t trim) {
    static_cast<SelPC*>(cell(f, "P_FILTER"))->selectionKey(kind);
    static_cast<SelPC*>(cell(f, "P_FILTER_TYPE"))->selectionKey(type);
    static_cast<BoolPC*>(cell(f, "P_FILTER_TRIM"))->state(trim);
  };
  // A low pass of size 3 over a scattered map: the median and the mean of each interior 3 x 3.
  auto scatter = [](int x, int y) { return int32_t((x * 7919 + y * 104729 + x * y * 31) % 2000); };
  for (int32_t type : {0, 1}) {
    choose(1, type, 0);
    static_cast<SelPC*>(cell(f, "P_FILTER_SIZE"))->selectionKey(3);
    Plane p(12, 10, scatter);
    ASSERT_EQ(f->filterData(&p.m), 0);
    for (int y = 1; y < 9; ++y)
      for (int x = 1; x < 11; ++x) {
        std::vector<int32_t> around;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) around.push_back(scatter(x + dx, y + dy));
        std::sort(around.begin(), around.end());
        double mean = 0;
        for (int32_t v : around) mean += v / 9.0;
        const double want = type == 1 ? around[4] : mean;
        EXPECT_NEAR(p.m.matrix[y * 12 + x], want, type == 1 ? 0 : 1) << type << " at " << x << "," << y;
      }
  }

  // A wave of 120 pixels against a spline high pass of 12 um on 1 um pixels: taken out (on
  // pixels read as millimetres it would be kept).
  choose(2, 5, 0);
  static_cast<NumPC*>(cell(f, "P_CUTOFF_WAVE"))->number(12e-6);
  {
    Plane p(240, 60, [](int x, int) { return int32_t(std::lround(1000 * std::sin(2 * M_PI * x / 120.0))); });
    const double before = p.rms();
    ASSERT_EQ(f->filterData(&p.m), 0);
    EXPECT_LT(p.rms(), 0.1 * before);
  }
  static_cast<NumPC*>(cell(f, "P_CUTOFF_WAVE"))->number(kNoValue);

  const int32_t was = startupSettings.diagnosticsEnabled;
  startupSettings.diagnosticsEnabled = 1;
  choose(1, 4, 1);
  static_cast<NumPC*>(cell(f, "P_HI_CUTOFF_WAVE"))->number(7e-6);
  static_cast<SelPC*>(cell(f, "P_FILTER_WINDOW_TYPE"))->selectionKey(3);
  static_cast<SelPC*>(cell(f, "P_FILTER_WINDOW_SHAPE"))->selectionKey(1);
  static_cast<SelPC*>(cell(f, "P_FILTER_CUTOFF"))->selectionKey(2);
  Plane p(64, 64, [](int x, int y) { return x >= 10 && x < 54 && y >= 10 && y < 54 ? 300 + 5 * x : kNoData; });
  const int32_t answer = f->filterData(&p.m);
  startupSettings.diagnosticsEnabled = was;
  ASSERT_EQ(answer, 0);
  EXPECT_EQ(p.valid(), 34 * 34);
  f->setAttributes();
  for (auto [ident, key] : {std::pair{"A_FILTER", 1}, std::pair{"A_FILTER_TYPE", 4}, std::pair{"A_FILTER_WINDOW_TYPE", 3},
                            std::pair{"A_FILTER_WINDOW_SHAPE", 1}, std::pair{"A_FILTER_CUTOFF", 2}})
    EXPECT_EQ(static_cast<SelPC*>(cell(f, ident))->selectionKey(), key) << ident;
  EXPECT_EQ(static_cast<BoolPC*>(cell(f, "A_FILTER_TRIM"))->state(), 1);
  const double wave = static_cast<NumPC*>(cell(f, "A_HI_CUTOFF_WAVE"))->number();
  const double freq = static_cast<NumPC*>(cell(f, "A_HI_CUTOFF_FREQ"))->number();
  // The transform moves the cut-off of 1/7 cycle a pixel to its nearest bin of 64 points, 9/64,
  // and the attributes show where it filtered.
  EXPECT_NEAR(wave, 64e-6 / 9, 1e-15);
  EXPECT_NEAR(wave * freq, 1.0, 1e-9);
  // A low pass sets no low cut-off: those attributes keep what they held.
  EXPECT_NE(static_cast<NumPC*>(cell(f, "A_CUTOFF_WAVE"))->number(), wave);
  EXPECT_NE(static_cast<NumPC*>(cell(f, "A_CUTOFF_FREQ"))->number(), freq);
}

// A changed parameter marks the client stale and announces it to the client's own dependents.
TEST_F(Filter, AChangedParameterIsAnnouncedByTheClient) {
  FilterMgr* f = manager(0x2);
  auto* listener = rt::make<FilterStaleListener>();
  client->rt::Object::addDependent(listener);
  client->dataStale(0);
  static_cast<NumPC*>(cell(f, "P_CUTOFF_WAVE"))->number(3e-6);
  EXPECT_EQ(client->dataStale(), 1);
  EXPECT_NE(std::find(listener->heard.begin(), listener->heard.end(), "dataStale:"), listener->heard.end());
  listener->heard.clear();
  static_cast<NumPC*>(cell(f, "A_CUTOFF_WAVE"))->number(3e-6);
  EXPECT_EQ(std::find(listener->heard.begin(), listener->heard.end(), "dataStale:"), listener->heard.end());
  client->removeDependent(listener);
  listener->free();
}

}  // namespace filter_mgr_test
