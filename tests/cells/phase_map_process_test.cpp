// The phase map cell's pipeline on synthetic maps (sphere + tilt + ripple, with holes and spikes)
// against tools/phase_map_pipeline_reference.py, and its failure paths: a source that is not
// ready, a step that fails part-way, masks, surface "None" and piston, parameter changes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "cells/phase/phase_map_cell.h"
#include "cells/stub_source.h"
#include "core/record_alloc.h"
#include "core/region/mask_ops.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "core/errors.h"
#include "results/numeric/num_dc.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "test_data.h"

namespace phase_map_process_test {

namespace {

using namespace ph_options;
using namespace ph_results;

// The reference file: "key value..." lines, then the input and the expected rows.
struct Reference {
  std::map<std::string, std::string> lines;  // first word -> rest (fits by "fit <name>")
  int ox = 0, oy = 0, w = 0, h = 0;
  std::vector<int32_t> input, expected;

  explicit Reference(const std::string& name) {
    std::ifstream in(std::string(TS_TEST_DATA) + "/cells/pipeline_" + name + ".txt");
    std::string line;
    std::vector<int32_t>* rows = nullptr;
    while (std::getline(in, line)) {
      if (line == "input") {
        rows = &input;
        continue;
      }
      if (line == "expected") {
        rows = &expected;
        continue;
      }
      std::istringstream s(line);
      if (rows) {
        std::string v;
        while (s >> v) rows->push_back(v == "X" ? kNoData : std::stoi(v));
        continue;
      }
      std::string key, rest;
      s >> key;
      if (key == "fit" || key == "step") {
        std::string sub;
        s >> sub;
        key += " " + sub;
      }
      std::getline(s, rest);
      lines[key] = rest;
    }
    std::istringstream(lines["window"]) >> ox >> oy >> w >> h;
  }
  bool has(const std::string& key) const { return lines.count(key) != 0; }
  double number(const std::string& key) const { return std::stod(lines.at(key)); }
  // "a=1 b=2" of a line as numbers.
  std::map<std::string, double> fields(const std::string& key) const {
    std::map<std::string, double> out;
    std::istringstream s(lines.at(key));
    std::string kv;
    while (s >> kv) {
      auto eq = kv.find('=');
      out[kv.substr(0, eq)] = std::stod(kv.substr(eq + 1));
    }
    return out;
  }
};

struct Map {
  datamat m;
  Map() { dm_init_data(&m); }
  Map(int16_t x, int16_t y, int16_t w, int16_t h, const std::vector<int32_t>& v) {
    dm_init_data(&m);
    m.window = {x, y, w, h};
    if (dm_alloc_data(&m)) std::abort();
    for (size_t i = 0; i < v.size(); ++i) m.matrix[i] = v[i];
  }
  ~Map() { dm_free_data(&m); }
};

std::vector<int32_t> values(const datamat* m) {
  return std::vector<int32_t>(m->matrix, m->matrix + m->window.width * m->window.height);
}

struct Pipeline : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  App* app = rt::make<App>();
  StubSource* source = rt::make<StubSource>();
  Pipeline() {
    app->worldCoordExtent((64u << 16) | 64u);
    userAbortFlag = 0;
  }
  ~Pipeline() override {
    source->free();
    app->free();
    userAbortFlag = 0;
  }
  PhMatDC* made(uint32_t options, uint32_t results) {
    PhMatDC* c = PhMatDC::masterModelOptionsResultsPlots(nullptr, app, options, results, 0);
    c->dataSource(source);
    return c;
  }
  template <class T>
  static T* param(PhMatDC* c, const char* ident) {
    auto* p = static_cast<T*>(c->lookupCell((std::string("D_PH_MAT/") + ident).c_str()));
    EXPECT_NE(p, nullptr) << ident;
    return p;
  }
};

constexpr uint32_t kAllSteps = kTrim | kRemoveSurface | kSpikes | kFilter;
constexpr uint32_t kFitResults = 0x1F | kTilt | kRadius;

void expect_fit(const surfInfo& got, const std::map<std::string, double>& want, const char* what) {
  auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); };
  EXPECT_TRUE(near(got.offset, want.at("offset"))) << what << " offset " << got.offset;
  EXPECT_TRUE(near(got.x_coef, want.at("x_coef"))) << what << " x " << got.x_coef;
  EXPECT_TRUE(near(got.y_coef, want.at("y_coef"))) << what << " y " << got.y_coef;
  if (want.count("x2y2_coef")) { EXPECT_TRUE(near(got.x2y2_coef, want.at("x2y2_coef"))) << what; }
  EXPECT_EQ(got.center_x, want.at("center_x")) << what;
  EXPECT_EQ(got.center_y, want.at("center_y")) << what;
}

}  // namespace

TEST_F(Pipeline, SyntheticMapsAgreeWithTheReference) {
  for (const char* name : {"tilted", "curved", "piston"}) {
    SCOPED_TRACE(name);
    Reference ref(name);
    ASSERT_EQ(ref.input.size(), size_t(ref.w * ref.h));
    Map in(int16_t(ref.ox), int16_t(ref.oy), int16_t(ref.w), int16_t(ref.h), ref.input);
    source->map_ = &in.m;
    PhMatDC* c = made(kAllSteps, kFitResults);
    if (ref.has("step trim")) param<NumPC>(c, "P_TRIM_CNT")->number(ref.number("step trim"));
    param<SelPC>(c, "P_REM_SURF_TYPE")->selectionKey(int32_t(ref.number("step remove")));
    if (ref.has("step spikes")) {
      param<BoolPC>(c, "P_SPIKES")->state(1);
      param<NumPC>(c, "P_SPIKE_VAL")->number(ref.number("step spikes"));
    }
    if (ref.has("step median")) {
      param<SelPC>(c, "P_FILTER")->selectionKey(ref.has("step high_pass") ? 2 : 1);
      param<SelPC>(c, "P_FILTER_TYPE")->selectionKey(1);
      param<SelPC>(c, "P_FILTER_SIZE")->selectionKey(int32_t(ref.number("step median")));
    }
    c->requestData();
    ASSERT_EQ(c->dataValid(), 1) << app->errorMessageSTR();
    const datamat* out = c->datamatPtr();
    EXPECT_EQ(out, c->ownMap());
    EXPECT_EQ(out->window.x, ref.ox);
    EXPECT_EQ(out->window.width, ref.w);
    EXPECT_EQ(values(out), ref.expected);

    expect_fit(*c->plnSurfInfoPtr(), ref.fields("fit plane"), "plane");
    expect_fit(*c->sphSurfInfoPtr(), ref.fields("fit sphere"), "sphere");
    auto pv = ref.fields("pv");
    const peakvalInfo& got = *c->peakvalInfoPtr();
    EXPECT_EQ(got.pv, pv["pv"]);
    EXPECT_EQ(got.peak, pv["peak"]);
    EXPECT_EQ(got.valley, pv["valley"]);
    EXPECT_EQ(got.npoints, pv["npoints"]);
    EXPECT_EQ(got.peak_x, pv["peak_x"]);
    EXPECT_EQ(got.peak_y, pv["peak_y"]);
    EXPECT_EQ(got.valley_x, pv["valley_x"]);
    EXPECT_EQ(got.valley_y, pv["valley_y"]);
    EXPECT_NEAR(got.mean, pv["mean"], 1e-9);
    EXPECT_NEAR(c->radius(), ref.number("radius"), 1e-12);
    EXPECT_EQ(c->sizeX(), ref.w);
    EXPECT_EQ(c->sizeY(), ref.h);

    auto* rms = static_cast<NumDC*>(c->lookupCell("D_PH_MAT/D_RMS"));
    ASSERT_NE(rms, nullptr);
    rms->requestData();
    EXPECT_NEAR(rms->number(), ref.number("rms"), 1e-9 * ref.number("rms"));

    // The settings used are recorded.
    EXPECT_EQ(param<SelPC>(c, "A_REM_SURF_TYPE")->selectionKey(), int32_t(ref.number("step remove")));
    EXPECT_EQ(param<NumPC>(c, "A_TRIM_CNT")->number(), ref.has("step trim") ? ref.number("step trim") : 0);
    EXPECT_EQ(param<BoolPC>(c, "A_SPIKES")->state(), ref.has("step spikes") ? 1 : 0);
    c->freeChildren();
    c->free();
  }
}

TEST_F(Pipeline, SourceNotReadyLeavesEverythingAndReportsNothing) {
  Map in(0, 0, 4, 4, std::vector<int32_t>(16, 5));
  source->map_ = &in.m;
  PhMatDC* c = made(kTrim, 0);
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  source->valid_ = 0;
  c->process();
  EXPECT_EQ(c->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), 0);
  EXPECT_EQ(userAbortFlag, 0);
  EXPECT_EQ(c->datamatPtr()->window.width, 4);
  c->freeChildren();
  c->free();
}

// A step that fails part-way (here the peak-to-valley, after trim, removal and a filter that left no
// valid point ran) leaves the map and its peak-to-valley as the last good run left them; the
// settings the steps before it used are recorded, and the application hears it.
TEST_F(Pipeline, AFailingStepKeepsTheMapAndRecordsTheStepsBeforeIt) {
  std::vector<int32_t> v(12 * 10);
  for (int i = 0; i < 120; ++i) v[size_t(i)] = (i % 12) * 3 + (i / 12) * 5;
  Map in(0, 0, 12, 10, v);
  source->map_ = &in.m;
  PhMatDC* c = made(kAllSteps, kFitResults);
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  const std::vector<int32_t> good = values(c->datamatPtr());
  const peakvalInfo pv = *c->peakvalInfoPtr();

  param<NumPC>(c, "P_TRIM_CNT")->number(1);
  param<SelPC>(c, "P_FILTER")->selectionKey(1);
  param<SelPC>(c, "P_FILTER_TYPE")->selectionKey(1);
  param<SelPC>(c, "P_FILTER_SIZE")->selectionKey(49);  // larger than the trimmed map: no valid point is left
  c->process();
  EXPECT_EQ(c->dataValid(), 0);
  EXPECT_NE(app->errorNum(), 0);
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(values(c->datamatPtr()), good);
  EXPECT_EQ(c->peakvalInfoPtr()->pv, pv.pv);
  EXPECT_EQ(param<NumPC>(c, "A_TRIM_CNT")->number(), 1);
  EXPECT_EQ(param<SelPC>(c, "A_FILTER")->selectionKey(), 1);
  EXPECT_EQ(param<SelPC>(c, "A_FILTER_TYPE")->selectionKey(), 1);
  c->freeChildren();
  c->free();
}

TEST_F(Pipeline, MasksSelectTheDataAndShrinkTheWindow) {
  Map in(2, 3, 10, 8, std::vector<int32_t>(80, 40));
  source->map_ = &in.m;
  mask mk{};
  mk.window = {2, 3, 10, 8};
  mk.bits = 1;
  ASSERT_EQ(dm_alloc_mask(&mk), 0);
  source->mask_ = &mk;
  PhMatDC* c = made(kMask, 0);
  c->maskSelector(rt::sel<"maskPtr">);

  mt_fill_mask(&mk, 1);
  c->process();
  EXPECT_EQ(c->datamatPtr()->window.width, 10);
  EXPECT_EQ(c->sizeY(), 8);

  mt_fill_mask(&mk, 0);
  windowInfo part{4, 5, 3, 2};
  ASSERT_EQ(mt_set_mask_window(&mk, &part, 1), 0);
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  EXPECT_EQ(c->datamatPtr()->window.x, 4);
  EXPECT_EQ(c->datamatPtr()->window.y, 5);
  EXPECT_EQ(c->sizeX(), 3);
  EXPECT_EQ(c->sizeY(), 2);
  EXPECT_EQ(c->peakvalInfoPtr()->npoints, 6);

  mt_fill_mask(&mk, 0);
  c->process();
  EXPECT_EQ(c->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), 364);
  EXPECT_STREQ(app->errorMessageSTR(), " Empty default mask. ");
  c->freeChildren();
  c->free();
  dm_free_mask(&mk);
}

// "None" removes nothing and records no removal; "Piston" takes out the mean.
TEST_F(Pipeline, NoneAndPistonRemoval) {
  Map in(0, 0, 4, 2, {10, 12, 14, 16, 18, 20, 22, 25});
  source->map_ = &in.m;
  PhMatDC* c = made(kRemoveSurface, 0);
  auto* removed = param<SelPC>(c, "A_REM_SURF_TYPE");
  param<SelPC>(c, "P_REM_SURF_TYPE")->selectionKey(-1);
  c->process();
  EXPECT_EQ(values(c->datamatPtr()), (std::vector<int32_t>{10, 12, 14, 16, 18, 20, 22, 25}));
  EXPECT_EQ(removed->dataValid(), 0);
  EXPECT_EQ(removed->selectionKey(), -1);

  param<SelPC>(c, "P_REM_SURF_TYPE")->selectionKey(0);
  c->process();
  // Mean 17.125: every value less 17 (the fraction below one half).
  EXPECT_EQ(values(c->datamatPtr()), (std::vector<int32_t>{-7, -5, -3, -1, 1, 3, 5, 8}));
  EXPECT_EQ(removed->selectionKey(), 0);
  EXPECT_STREQ(removed->selectionLabel(), "Piston");
  c->freeChildren();
  c->free();
}

// With bit-set keys (None 0, Piston 1, Plane 3, Sphere 7, Cylinder 15) the highest bit chooses
// the model: 8 the cylinder, 4 the sphere, 2 the plane, any other the piston. On a tilted
// parabola in x the cylinder removes everything, the sphere and the plane leave residues of their
// own, the piston leaves the tilt, None leaves the map.
TEST_F(Pipeline, BitSetRemovalKeysChooseTheModelByTheirHighestBit) {
  std::vector<int32_t> z;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) z.push_back(40 * (x - 2) * (x - 2) + 30 * y);
  std::map<int, std::vector<int32_t>> out;
  for (int key : {0, 1, 3, 7, 15}) {
    Map in(0, 0, 5, 5, z);
    source->map_ = &in.m;
    PhMatDC* c = made(kRemoveSurface | kSurfaceBits, 0);
    param<SelPC>(c, "P_REM_SURF_TYPE")->selectionKey(key);
    c->process();
    ASSERT_EQ(c->dataValid(), 1) << key;
    out[key] = values(c->datamatPtr());
    EXPECT_EQ(param<SelPC>(c, "A_REM_SURF_TYPE")->selectionKey(), key);
    c->freeChildren();
    c->free();
  }
  EXPECT_EQ(out[0], z);
  for (int32_t v : out[15]) EXPECT_LE(std::abs(v), 1) << "the cylinder takes the whole parabola";
  EXPECT_NE(out[7], out[3]);
  EXPECT_NE(out[3], out[1]);
  EXPECT_NE(out[7], out[15]);
  EXPECT_EQ(out[1][5] - out[1][0], 30) << "the piston keeps the tilt";
  EXPECT_EQ(out[3][5] - out[3][0], 0) << "the plane takes it";
}

// The spike threshold is the factor times the rms about zero, rounded: a 30 spike in a 3 x 3 map
// of zeros has rms 10, so 2.96 gives 29.6 -> 30 (the spike, not above it, stays) and 2.94 gives
// 29.4 -> 29 (it goes).
TEST_F(Pipeline, SpikeThresholdIsTheRoundedMultipleOfTheRms) {
  const struct {
    double factor;
    bool kept;
  } rows[] = {{2.94, false}, {2.96, true}, {3.0, true}, {2.5, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.factor);
    Map in(0, 0, 3, 3, {0, 0, 0, 0, 30, 0, 0, 0, 0});
    source->map_ = &in.m;
    PhMatDC* c = made(kSpikes, 0);
    param<BoolPC>(c, "P_SPIKES")->state(1);
    param<NumPC>(c, "P_SPIKE_VAL")->number(r.factor);
    c->process();
    ASSERT_EQ(c->dataValid(), 1);
    EXPECT_EQ(values(c->datamatPtr())[4], r.kept ? 30 : kNoData);
    EXPECT_DOUBLE_EQ(param<NumPC>(c, "A_SPIKE_VAL")->number(), r.factor);
    c->freeChildren();
    c->free();
  }
}

TEST_F(Pipeline, ParameterChangesMarkTheCellForAnotherRun) {
  Map in(0, 0, 6, 6, std::vector<int32_t>(36, 9));
  source->map_ = &in.m;
  PhMatDC* c = made(kTrim | kFilter, 0);
  c->requestData();
  ASSERT_EQ(c->dataValid(), 1);
  EXPECT_EQ(c->sizeX(), 6);
  // Filter off: the filter settings are recorded all the same.
  EXPECT_EQ(param<BoolPC>(c, "A_FILTER_TRIM")->state(), 1);
  EXPECT_EQ(param<SelPC>(c, "A_FILTER_SIZE")->selectionKey(), 3);
  param<NumPC>(c, "P_TRIM_CNT")->number(1.7);
  EXPECT_EQ(c->dataNeeded(), 1);
  c->requestData();
  EXPECT_EQ(param<NumPC>(c, "A_TRIM_CNT")->number(), 1);
  EXPECT_EQ(c->peakvalInfoPtr()->npoints, 16);
  EXPECT_EQ(source->requests_, 2);
  c->freeChildren();
  c->free();
}

// With the copy flag off the source's own map is processed.
TEST_F(Pipeline, InPlaceWorksOnTheSourceMap) {
  Map in(0, 0, 5, 5, std::vector<int32_t>(25, 3));
  source->map_ = &in.m;
  PhMatDC* c = made(kTrim, 0);
  c->copyMat(0);
  param<NumPC>(c, "P_TRIM_CNT")->number(1);
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  EXPECT_EQ(c->datamatPtr(), &in.m);
  EXPECT_EQ(in.m.matrix[0], kNoData);
  EXPECT_EQ(in.m.matrix[12], 3);
  c->freeChildren();
  c->free();
}

// The Zernike fit runs only for a result that needs it and a chosen number of terms.
TEST_F(Pipeline, ZernikeFitWhenWantedAndChosen) {
  std::vector<int32_t> v(20 * 20);
  for (int i = 0; i < 400; ++i) v[size_t(i)] = (i % 20 - 10) * (i % 20 - 10) + (i / 20 - 10) * (i / 20 - 10);
  Map in(0, 0, 20, 20, v);
  source->map_ = &in.m;
  PhMatDC* c = made(0, kZernike);
  auto* terms = param<SelPC>(c, "P_ZERN_TERMS");
  auto* termsAttr = param<SelPC>(c, "A_ZERN_TERMS");
  c->process();
  EXPECT_EQ(c->zernikeInfoPtr()->nterms, 0);
  terms->selectionKey(4);
  c->process();
  EXPECT_EQ(c->zernikeInfoPtr()->nterms, 0);  // no result needs it
  EXPECT_EQ(termsAttr->dataValid(), 0);
  c->zernikeDC()->dataNeeded(1);
  param<SelPC>(c, "P_ZERN_SAMPLE")->selectionKey(2);
  c->process();
  EXPECT_EQ(c->zernikeInfoPtr()->nterms, 4);
  EXPECT_EQ(termsAttr->selectionKey(), 4);
  EXPECT_EQ(param<SelPC>(c, "A_ZERN_SAMPLE")->selectionKey(), 2);
  terms->selectionKey(0);
  c->process();
  EXPECT_EQ(c->zernikeInfoPtr()->nterms, 0);
  EXPECT_EQ(termsAttr->selectionKey(), 4);  // kept from the last fit

  // In world orientation a map rising towards higher rows has a negative y tilt (sine term 2).
  for (int i = 0; i < 400; ++i) v[size_t(i)] = 10 * (i / 20);
  Map rising(0, 0, 20, 20, v);
  source->map_ = &rising.m;
  terms->selectionKey(4);
  c->process();
  ASSERT_EQ(c->zernikeInfoPtr()->nterms, 4);
  EXPECT_LT(c->zernikeInfoPtr()->coef[1][2], -1);
  EXPECT_NEAR(c->zernikeInfoPtr()->coef[1][1], 0, 1e-6);
  c->freeChildren();
  c->free();
}

// The radius is the largest distance of a valid point from the window centre, which for an even
// size is the lower of the two middle pixels: with the first of four pixels empty it is 2.
TEST_F(Pipeline, RadiusIsMeasuredFromTheWindowCentre) {
  for (bool across : {true, false}) {
    Map in(0, 0, across ? 4 : 1, across ? 1 : 4, {kNoData, 5, 5, 5});
    source->map_ = &in.m;
    PhMatDC* c = made(0, 0);
    c->process();
    ASSERT_EQ(c->dataValid(), 1);
    EXPECT_DOUBLE_EQ(c->radius(), 2) << across;
    c->freeChildren();
    c->free();
  }
}

// Kind, type and trim choose the filter: 3 x 3 kernels over 3 x 3 maps, so the centre takes every
// point. A spike of 90 among zeros has mean 10, median 0, and its two-sigma mean drops the spike
// (0); zeros with a corner of five 30s have mean 13.3 (13), median 0 and a two-sigma mean that keeps
// them all (13). High pass leaves the value less the mean; trim takes the edge rows out.
TEST_F(Pipeline, FilterKindTypeAndTrimChooseTheFilter) {
  const std::vector<int32_t> spike{0, 0, 0, 0, 90, 0, 0, 0, 0}, corner{0, 0, 0, 0, 0, 30, 30, 30, 30};
  const struct {
    int kind, type, trim;
    const std::vector<int32_t>* map;
    int32_t centre;
    bool edges;
  } rows[] = {
      {1, 0, 1, &spike, 10, false}, {1, 1, 1, &spike, 0, false},  {1, 2, 1, &spike, 0, false},
      {1, 0, 1, &corner, 13, false}, {1, 1, 1, &corner, 0, false}, {1, 2, 1, &corner, 13, false},
      {2, 0, 1, &spike, 80, false}, {1, 0, 0, &spike, 10, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << "kind " << r.kind << " type " << r.type << " trim " << r.trim << " centre " << r.centre);
    Map in(0, 0, 3, 3, *r.map);
    source->map_ = &in.m;
    PhMatDC* c = made(kFilter, 0);
    param<SelPC>(c, "P_FILTER")->selectionKey(r.kind);
    param<SelPC>(c, "P_FILTER_TYPE")->selectionKey(r.type);
    param<BoolPC>(c, "P_FILTER_TRIM")->state(r.trim);
    c->process();
    ASSERT_EQ(c->dataValid(), 1) << app->errorMessageSTR();
    const std::vector<int32_t> out = values(c->datamatPtr());
    EXPECT_EQ(out[4], r.centre);
    EXPECT_EQ(out[0] != kNoData, r.edges);
    EXPECT_EQ(param<SelPC>(c, "A_FILTER")->selectionKey(), r.kind);
    EXPECT_EQ(param<SelPC>(c, "A_FILTER_TYPE")->selectionKey(), r.type);
    EXPECT_EQ(param<BoolPC>(c, "A_FILTER_TRIM")->state(), r.trim);
    c->freeChildren();
    c->free();
  }
}

// Each result bit fits the surface its result reads, in world orientation: on 40 (x - 2)^2 + 30 y
// over a 5 x 5 map (camera height 64) the cylinder is exact, with the y slope turned to -30 and the
// centre row 63 - 2.
TEST_F(Pipeline, ResultBitsFitTheSurfacesTheirResultsRead) {
  std::vector<int32_t> z;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) z.push_back(40 * (x - 2) * (x - 2) + 30 * y);
  const struct {
    uint32_t bit;
    bool plane, sphere, cylinder;
  } rows[] = {{0x10000, true, false, false},  {0x400, false, true, false},   {0x800, false, true, false},
              {0x1000, false, false, true},   {0x2000, false, false, true},  {0x4000, false, false, true},
              {0x40000, false, false, true},  {0x80000, false, false, true}, {0x100000, false, false, true},
              {0x200000, false, false, true}, {0x8000, false, false, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << std::hex << r.bit);
    Map in(0, 0, 5, 5, z);
    source->map_ = &in.m;
    PhMatDC* c = made(0, r.bit);
    c->process();
    ASSERT_EQ(c->dataValid(), 1);
    EXPECT_EQ(c->plnSurfInfoPtr()->npoints, r.plane ? 25 : 0);
    EXPECT_EQ(c->sphSurfInfoPtr()->npoints, r.sphere ? 25 : 0);
    const surfInfo& cyl = *c->cylSurfInfoPtr();
    EXPECT_EQ(cyl.npoints, r.cylinder ? 25 : 0);
    if (r.cylinder) {
      EXPECT_EQ(cyl.type, 3);
      EXPECT_NEAR(cyl.x2_coef, 40, 1e-9);
      EXPECT_NEAR(cyl.y2_coef, 0, 1e-9);
      EXPECT_NEAR(cyl.xy_coef, 0, 1e-9);
      EXPECT_NEAR(cyl.x_coef, 0, 1e-9);
      EXPECT_NEAR(cyl.y_coef, -30, 1e-9);
      EXPECT_NEAR(cyl.offset, 60, 1e-9);
      EXPECT_EQ(cyl.center_x, 2);
      EXPECT_EQ(cyl.center_y, 61);
    }
    c->freeChildren();
    c->free();
  }
}

// A mask editor change matters only to a cell that masks; the application hears a library failure
// as its error text (a plane fit over a map trimmed away has no unique solution).
TEST_F(Pipeline, MaskEditorChangesAndLibraryFailures) {
  Map in(0, 0, 4, 4, std::vector<int32_t>(16, 5));
  source->map_ = &in.m;
  for (uint32_t options : {kMask, kTrim}) {
    PhMatDC* c = made(options, 0);
    c->process();
    ASSERT_EQ(c->dataNeeded(), 0);
    c->updateBecause(app, rt::sel<"maskEditor">);
    EXPECT_EQ(c->dataNeeded(), options == kMask ? 1 : 0) << options;
    c->freeChildren();
    c->free();
  }
  PhMatDC* c = made(kTrim, kTilt);
  param<NumPC>(c, "P_TRIM_CNT")->number(2);
  c->process();
  EXPECT_EQ(c->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), errorNumToMessage(ERR_NO_UNIQUE_SOLUTION));
  EXPECT_STREQ(app->errorMessageSTR(), errorNumToText(ERR_NO_UNIQUE_SOLUTION));
  EXPECT_EQ(userAbortFlag, 1);
  c->freeChildren();
  c->free();
}

// "Outside" trims from the outer boundary only: a 7 x 7 map with an empty border ring and a hole in
// the middle loses the next ring (16 points) and keeps the hole's neighbours.
TEST_F(Pipeline, OutsideTrimLeavesHolesAndIsRecorded) {
  std::vector<int32_t> v(49, 7);
  for (int i = 0; i < 49; ++i)
    if (i % 7 == 0 || i % 7 == 6 || i / 7 == 0 || i / 7 == 6 || i == 24) v[size_t(i)] = kNoData;
  for (int mode : {0, 1}) {
    Map in(0, 0, 7, 7, v);
    source->map_ = &in.m;
    PhMatDC* c = made(kTrim, 0);
    param<NumPC>(c, "P_TRIM_CNT")->number(1);
    param<SelPC>(c, "P_TRIM_MODE")->selectionKey(mode);
    c->process();
    ASSERT_EQ(c->dataValid(), 1);
    EXPECT_EQ(c->peakvalInfoPtr()->npoints, mode == 1 ? 8 : 4) << mode;
    EXPECT_EQ(param<SelPC>(c, "A_TRIM_MODE")->selectionKey(), mode);
    c->freeChildren();
    c->free();
  }
}

}  // namespace phase_map_process_test
