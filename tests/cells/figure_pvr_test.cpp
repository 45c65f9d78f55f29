// The robust peak-to-valley map on surfaces with spikes and holes: fit PV, residual rms, PVr, the
// band and the points clipped against a numpy fit and a numpy transcription of the band search
// (tools/pvr_reference.py); the count never below the fewest points any band of that height
// leaves out; the typed band, its refusal, the search's edge cases, and the saved maps as an
// outside reader sees them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "analysis/texture/statistics/robust_band.h"
#include "app/app.h"
#include "cells/figure/pvr_map.h"
#include "cells/result_values.h"
#include "core/record_alloc.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_services.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"
#include "test_data.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace figure_pvr_test {

namespace {

// A surface map cell: its map, and its surface-removal selection when it has one.
class SurfaceSource : public DataCell {
  TS_OBJECT(SurfaceSource)
 public:
  bool sharable() const override { return true; }
  DataCell* process() override {
    setDataValid(1);
    return this;
  }
  void* datamatPtr() { return &map; }
  rt::Object* removeTypePC() { return removal; }
  datamat map{};
  SelPC* removal = nullptr;
};
class PlainSource : public DataCell {
  TS_OBJECT(PlainSource)
 public:
  DataCell* process() override {
    setDataValid(1);
    return this;
  }
  void* datamatPtr() { return &map; }
  datamat map{};
};

class PvrApp : public App {
  TS_OBJECT(PvrApp)
};

}  // namespace

TS_CLASS(SurfaceSource, DataCell, "#SS@@@@**$*@@@@@c@@iiciidddii@@", rt::Archivable::no, TS_FIELDS(),
         TS_OP("datamatPtr", datamatPtr), TS_OP("removeTypePC", removeTypePC));
TS_CLASS(PlainSource, DataCell, "#SS@@@@**$*@@@@@c@@iiciidddii@@", rt::Archivable::no, TS_FIELDS(),
         TS_OP("datamatPtr", datamatPtr));
TS_CLASS(PvrApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS());

namespace {

std::string tool() { return "/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/pvr_reference.py"; }

struct Reference {
  std::string name, file;
  int w = 0, h = 0, bits = 0, removeOn = 0, mode = 0;
  double n = 0, fitPV = 0, rms = 0, pvr = 0, high = 0, low = 0;
  int clipped = 0, fewest = 0;
};

struct PvrMap : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  PvrApp* app = rt::make<PvrApp>();
  SurfaceSource* source = static_cast<SurfaceSource*>(DataCell::masterModelNew(SurfaceSource::staticClass(), app));
  PvrDC* pvr = PvrDC::make(nullptr, app);
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("pvr_test_" + std::to_string(getpid()));
  PvrMap() {
    userAbortFlag = 0;
    interactiveMode = 0;
    source->identSTR("D_PH_TST_MAT");
    // The removal selections of the reference cases: tilt; piston, tilt and power; up to coma; up
    // to spherical.
    source->removal = SelPC::withEntries("P_REMOVE_TYPE", "Remove:",
                                         {{2, "Tilt"}, {7, "Power"}, {31, "Coma"}, {63, "Spherical"}});
    dm_init_data(&source->map);
    source->addChild(pvr);
    std::filesystem::create_directories(dir);
  }
  ~PvrMap() override {
    source->freeChildren();
    source->removal->free();
    dm_free_data(&source->map);
    source->free();
    app->free();
    std::filesystem::remove_all(dir);
    userAbortFlag = 0;
    interactiveMode = 1;
  }
  void load(const Reference& r) {
    source->map.window = {0, 0, int16_t(r.w), int16_t(r.h)};
    ASSERT_EQ(dm_resize_data(&source->map, &source->map.window, 0), 0);
    std::ifstream in(r.file, std::ios::binary);
    in.read(reinterpret_cast<char*>(source->map.matrix), std::streamsize(sizeof(int32_t)) * r.w * r.h);
    ASSERT_TRUE(in.good()) << r.file;
  }
  template <class T>
  T* param(const char* ident) {
    for (uint32_t i = 0; i < pvr->parameters()->size(); ++i) {
      auto* p = static_cast<ParamCell*>(pvr->parameters()->at(int(i)));
      if (std::string(p->identSTR()) == ident) return static_cast<T*>(p);
    }
    ADD_FAILURE() << ident;
    return nullptr;
  }
  double value(const char* ident) {
    auto* n = static_cast<NumDC*>(pvr->lookupCell((std::string("D_PVR_MAT/") + ident).c_str()));
    EXPECT_NE(n, nullptr) << ident;
    return n ? fresh_value(n) : kNoValue;
  }
  void recompute() {
    pvr->dataStale(1);
    pvr->requestData();
  }
  std::vector<Reference> references() {
    std::istringstream out(run_shell(tool() + " " + dir.string()));
    std::vector<Reference> refs;
    std::string word;
    while (out >> word) {
      EXPECT_EQ(word, "case") << out.str();
      if (word != "case") break;
      Reference r;
      out >> r.name >> r.file >> r.w >> r.h >> r.bits >> r.removeOn >> r.n >> r.mode >> r.fitPV >> r.rms >> word;
      r.pvr = word == "nan" ? NAN : std::stod(word);
      out >> word, r.high = word == "nan" ? NAN : std::stod(word);
      out >> word, r.low = word == "nan" ? NAN : std::stod(word);
      out >> r.clipped >> r.fewest;
      refs.push_back(r);
    }
    EXPECT_FALSE(refs.empty());
    return refs;
  }
};

TEST_F(PvrMap, MatchesTheNumpyFitAndSearch) {
  for (const Reference& r : references()) {
    SCOPED_TRACE(r.name);
    load(r);
    source->removal->selectionKey(r.bits);
    param<SelPC>("P_PVR_REMOVE_RESIDUAL")->selectionKey(r.removeOn);
    param<SelPC>("P_PVR_CLIP_MODE")->selectionKey(r.mode);
    param<NumPC>("P_PVR_N")->number(r.n);
    CapturePrintf log;
    EXPECT_NEAR(value("D_ZERNIKE_PV"), r.fitPV, 1);
    EXPECT_NEAR(value("D_ZERNIKE_RES_RMS"), r.rms, 1e-3 * r.rms);
    EXPECT_EQ(pvr->resDataValid(), 1);
    EXPECT_EQ(pvr->fitDataValid(), 1);
    EXPECT_EQ(app->errorNum(), 0);
    if (std::isnan(r.pvr)) {
      // Implausible: no PVr, band or count, said in the log (no box outside interactive use).
      EXPECT_TRUE(is_no_value(value("D_PV_R")));
      EXPECT_TRUE(is_no_value(value("D_PVR_HIGH_CLIP")));
      EXPECT_TRUE(is_no_value(value("D_PVR_LOW_CLIP")));
      EXPECT_EQ(pvr->clippedCount(), PvrDC::kNoCount);
      EXPECT_EQ(pvr->clipDataValid(), 0);
      EXPECT_NE(log.text().find("PVr"), std::string::npos);
      continue;
    }
    EXPECT_NEAR(value("D_PV_R"), r.pvr, 1 + 1e-3 * r.rms * r.n);
    EXPECT_NEAR(value("D_PVR_HIGH_CLIP"), r.high, 1 + 1e-3 * r.rms * r.n);
    EXPECT_NEAR(value("D_PVR_LOW_CLIP"), r.low, 1 + 1e-3 * r.rms * r.n);
    EXPECT_EQ(value("D_PVR_CLIP_COUNT"), r.clipped);
    EXPECT_GE(r.clipped, r.fewest);
    EXPECT_EQ(pvr->clipDataValid(), 1);
    // The clipped map keeps exactly the points within the band.
    const auto* clip = static_cast<const datamat*>(pvr->clipMatPtr());
    int32_t gone = 0;
    for (int i = 0; i < r.w * r.h; ++i) {
      const int32_t v = source->map.matrix[i];
      if (!dm_valid(v)) continue;
      const bool out = v > pvr->clipHigh() || v < pvr->clipLow();
      gone += out;
      EXPECT_EQ(dm_valid(clip->matrix[i]), !out) << i;
    }
    EXPECT_EQ(gone, r.clipped);
    if (r.mode == PvrDC::kEqual) {
      const auto* fit = static_cast<const datamat*>(pvr->fitMatPtr());
      int32_t peak = INT32_MIN, valley = INT32_MAX;
      for (int i = 0; i < r.w * r.h; ++i)
        if (dm_valid(fit->matrix[i])) peak = std::max(peak, fit->matrix[i]), valley = std::min(valley, fit->matrix[i]);
      EXPECT_DOUBLE_EQ(pvr->clipHigh() - pvr->clipLow(), pvr->pvr());
      EXPECT_DOUBLE_EQ(pvr->clipHigh() + pvr->clipLow(), double(peak) + valley);
    }
  }
}

// "Linked" scales all three groups to the input map; "Independent" each to its own.
TEST_F(PvrMap, ChartScaleLinksTheGroupsToTheInput) {
  const Reference r = references().front();
  load(r);
  for (int32_t independent : {0, 1}) {
    SCOPED_TRACE(independent);
    param<SelPC>("P_PVR_CHART_PV_SCALE")->selectionKey(independent);
    recompute();
    ASSERT_EQ(pvr->dataValid(), 1);
    for (rt::Sel op : {rt::Sel(rt::sel<"resPvInfoPtr">), rt::Sel(rt::sel<"fitPvInfoPtr">),
                       rt::Sel(rt::sel<"clipPvInfoPtr">)}) {
      const auto* pv = static_cast<const peakvalInfo*>(pvr->perform(op).ptr());
      int32_t peak = INT32_MIN, valley = INT32_MAX;
      for (int i = 0; i < r.w * r.h; ++i)
        if (dm_valid(source->map.matrix[i]))
          peak = std::max(peak, source->map.matrix[i]), valley = std::min(valley, source->map.matrix[i]);
      if (!independent) {
        EXPECT_EQ(pv->peak, peak);
        EXPECT_EQ(pv->valley, valley);
      } else {
        EXPECT_TRUE(pv->peak != peak || pv->valley != valley);
      }
    }
  }
}

// The typed band: a point on a limit stays; a missing limit refuses with its message and the
// abort flag, the other limit taken.
TEST_F(PvrMap, TypedBand) {
  const Reference r = references().front();
  load(r);
  param<SelPC>("P_PVR_CLIP_MODE")->selectionKey(PvrDC::kManual);
  const int32_t hi = source->map.matrix[r.w * (r.h / 2) + r.w / 2] + 300;
  const int32_t lo = hi - 3000;
  struct Row {
    const char* name;
    double max, min;
    bool valid;
  } const rows[] = {{"both limits", double(hi), double(lo), true}, {"only the upper limit", double(hi), kNoValue, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    userAbortFlag = 0;
    app->errorNum(0);
    param<NumPC>("P_PVR_MAX_CLIP")->number(row.max);
    param<NumPC>("P_PVR_MIN_CLIP")->number(row.min);
    CapturePrintf log;
    recompute();
    EXPECT_EQ(pvr->dataValid(), row.valid ? 1 : 0);
    EXPECT_EQ(pvr->clipDataValid(), row.valid ? 1 : 0);
    EXPECT_DOUBLE_EQ(pvr->clipHigh(), hi);
    if (!row.valid) {
      EXPECT_STREQ(messageText(app->errorNum()), " Cannot calculate result. ");
      EXPECT_EQ(userAbortFlag, 1);
      EXPECT_NE(log.text().find("Must set Max and Min clip values."), std::string::npos);
      continue;
    }
    int32_t out = 0, onLimit = 0;
    const auto* clip = static_cast<const datamat*>(pvr->clipMatPtr());
    for (int i = 0; i < r.w * r.h; ++i) {
      const int32_t v = source->map.matrix[i];
      if (!dm_valid(v)) continue;
      out += v > hi || v < lo;
      if (v == hi || v == lo) {
        ++onLimit;
        EXPECT_TRUE(dm_valid(clip->matrix[i]));
      }
    }
    EXPECT_GE(onLimit, 1);
    EXPECT_EQ(pvr->clippedCount(), out);
  }
}

// The parameters as the user meets them, and every one of them making the next request recompute.
TEST_F(PvrMap, ParametersAndWhatMakesItStale) {
  auto* n = param<NumPC>("P_PVR_N");
  EXPECT_EQ(n->minNumber(), 1);
  EXPECT_EQ(n->maxNumber(), 6);
  EXPECT_EQ(n->number(), 3);
  EXPECT_EQ(n->defaultWidth(), 5);
  EXPECT_EQ(n->defaultPrec(), 0);
  for (const char* ident : {"P_PVR_MAX_CLIP", "P_PVR_MIN_CLIP"}) {
    auto* c = param<NumPC>(ident);
    EXPECT_EQ(c->internalUnits(), 102) << ident;
    EXPECT_EQ(c->defaultWidth(), 11) << ident;
    EXPECT_EQ(c->defaultPrec(), 5) << ident;
    EXPECT_EQ(c->hugeAllowed(), 1) << ident;
    EXPECT_TRUE(is_no_value(c->number())) << ident;
  }
  // Outside diagnostics the data-set menus offer only the chart scale of the parameters, and none
  // of the three peak/valley groups.
  for (const char* ident :
       {"P_PVR_CLIP_MODE", "P_PVR_N", "P_PVR_MAX_CLIP", "P_PVR_MIN_CLIP", "P_PVR_REMOVE_RESIDUAL"})
    EXPECT_EQ(param<ParamCell>(ident)->menuKey(), 0) << ident;
  EXPECT_NE(param<ParamCell>("P_PVR_CHART_PV_SCALE")->menuKey(), 0);
  for (rt::Object* g : {pvr->resPvDC(), pvr->fitPvDC(), pvr->clipPvDC()})
    EXPECT_EQ(static_cast<DataCell*>(g)->menuKey(), 0);
  const Reference r = references().front();
  load(r);
  recompute();
  ASSERT_EQ(pvr->dataValid(), 1);
  struct Row {
    const char* ident;
    std::function<void()> change;
  } const rows[] = {
      {"P_PVR_CLIP_MODE", [&] { param<SelPC>("P_PVR_CLIP_MODE")->selectionKey(PvrDC::kEqual); }},
      {"P_PVR_N", [&] { param<NumPC>("P_PVR_N")->number(2); }},
      {"P_PVR_MAX_CLIP", [&] { param<NumPC>("P_PVR_MAX_CLIP")->number(100); }},
      {"P_PVR_MIN_CLIP", [&] { param<NumPC>("P_PVR_MIN_CLIP")->number(-100); }},
      {"P_PVR_CHART_PV_SCALE", [&] { param<SelPC>("P_PVR_CHART_PV_SCALE")->selectionKey(1); }},
      {"P_PVR_REMOVE_RESIDUAL", [&] { param<SelPC>("P_PVR_REMOVE_RESIDUAL")->selectionKey(0); }},
  };
  for (const Row& row : rows) {
    pvr->dataStale(0);
    row.change();
    EXPECT_EQ(pvr->dataStale(), 1) << row.ident;
  }
  // Another aspect of a parameter leaves it as it is.
  pvr->dataStale(0);
  pvr->updateBecause(param<NumPC>("P_PVR_N"), rt::sel<"number">);
  EXPECT_EQ(pvr->dataStale(), 0);
}

// A flat map with tall spikes: a small residual rms against a large PV, and hardly any form.
// With N = 5 the PVr is below 6 residual rms and implausible; with N = 6 it is not.
TEST_F(PvrMap, APVrBelowSixResidualRmsIsImplausible) {
  source->map.window = {0, 0, 100, 100};
  ASSERT_EQ(dm_resize_data(&source->map, &source->map.window, 0), 0);
  // Spikes on a lattice, their signs alternating like a chessboard: nothing a low order can follow.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      source->map.matrix[y * 100 + x] = x % 7 == 3 && y % 7 == 3 ? ((x / 7 + y / 7) % 2 ? 1000 : -1000) : 0;
  for (double n : {5.0, 6.0}) {
    SCOPED_TRACE(n);
    param<NumPC>("P_PVR_N")->number(n);
    CapturePrintf log;
    recompute();
    ASSERT_EQ(pvr->fitDataValid(), 1);
    const double rms = value("D_ZERNIKE_RES_RMS"), fitPv = value("D_ZERNIKE_PV");
    ASSERT_LT(fitPv, rms) << "the form must be smaller than the residual for the case to mean anything";
    ASSERT_LT(fitPv + n * rms, 2000.0);
    ASSERT_EQ(fitPv + n * rms < 6 * rms, n == 5.0);
    if (n == 5.0) {
      EXPECT_TRUE(is_no_value(value("D_PV_R")));
      EXPECT_NE(log.text().find("PVr is less than 6x residual rms."), std::string::npos) << log.text();
    } else {
      EXPECT_NEAR(value("D_PV_R"), fitPv + n * rms, 1e-6 * rms);
      EXPECT_EQ(log.text().find("PVr is less than"), std::string::npos) << log.text();
    }
  }
}

// A parent without a surface-removal selection: no result and no message.
TEST_F(PvrMap, ParentWithoutSurfaceRemoval) {
  auto* plain = static_cast<PlainSource*>(DataCell::masterModelNew(PlainSource::staticClass(), app));
  dm_init_data(&plain->map);
  plain->map.window = {0, 0, 20, 20};
  ASSERT_EQ(dm_alloc_data(&plain->map), 0);
  for (int i = 0; i < 400; ++i) plain->map.matrix[i] = (i * 37) % 101;
  PvrDC* c = PvrDC::make(nullptr, app);
  plain->addChild(c);
  c->dataStale(1);
  c->requestData();
  EXPECT_EQ(c->dataValid(), 0);
  EXPECT_TRUE(is_no_value(c->pvr()));
  EXPECT_EQ(app->errorNum(), 0);
  plain->freeChildren();
  dm_free_data(&plain->map);
  plain->free();
}

// The search alone: a side without candidates counts nothing, no candidates at all is said, and
// a zero allowance ends.
TEST(RobustBand, EdgeCases) {
  datamat m{};
  dm_init_data(&m);
  m.window = {0, 0, 8, 1};
  ASSERT_EQ(dm_alloc_data(&m), 0);
  struct Row {
    const char* name;
    int32_t values[8];
    int32_t peak, valley;
    double w, height;
    int32_t found, outside;
    double high, low;
  } const rows[] = {
      {"nothing near either extreme", {0, 0, 0, 0, 0, 0, 0, 0}, 100, -100, 1, 202, 0, 0, 0, 0},
      {"only high candidates", {95, 96, 140, 0, 0, 0, 0, 0}, 100, -100, 10, 210, 1, 1, 110, -100},
      {"only low candidates", {-95, -96, -140, 0, 0, 0, 0, 0}, 100, -100, 10, 210, 1, 1, 110, -100},
      {"zero allowance", {100, 101, -100, -101, 0, 0, 0, 0}, 100, -100, 0, 200, 1, 2, 100, -100},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::copy(r.values, r.values + 8, m.matrix);
    robustBand b{};
    ASSERT_EQ(pvr_min_remove_band(&m, r.peak, r.valley, r.w, r.height, &b), 0);
    EXPECT_EQ(b.found, r.found);
    if (!r.found) continue;
    EXPECT_EQ(b.outside, r.outside);
    EXPECT_DOUBLE_EQ(b.high, r.high);
    EXPECT_DOUBLE_EQ(b.low, r.low);
  }
  dm_free_data(&m);
}

// The save buttons' maps: refusals by their texts; the clipped map as an XYZ file has "No Data"
// exactly at the holes and the clipped points, the residual only at the holes.
TEST_F(PvrMap, SavedMaps) {
  const Reference r = references().front();
  load(r);
  const std::string file = (dir / "out.xyz").string();
  auto said = [&](int32_t code, const char* path) {
    rt::CharString* t = pvr->saveDataToAsWith(path, code, 0);
    std::string s = t ? t->str() : "";
    if (t) t->free();
    return s;
  };
  EXPECT_EQ(said(20, file.c_str()), " There is no data to save. ");
  recompute();
  ASSERT_EQ(pvr->clipDataValid(), 1);
  pvr->saveTarget(PvrDC::kClipped);
  EXPECT_EQ(said(20, ""), " Internal error ");
  EXPECT_EQ(said(3, file.c_str()), " Unsupported data format. ");
  struct Row {
    const char* name;
    int32_t target;
    bool clipped;
  } const rows[] = {{"clipped", PvrDC::kClipped, true}, {"residual", PvrDC::kResidual, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    pvr->saveTarget(row.target);
    said(20, file.c_str());
    char limits[96];
    std::snprintf(limits, sizeof limits, "%.17g %.17g %d", row.clipped ? pvr->clipLow() : -1e300,
                  row.clipped ? pvr->clipHigh() : 1e300, r.w);
    const std::string py =
        "import re,sys,numpy as np\n"
        "lo,hi,w=float(sys.argv[3]),float(sys.argv[4]),int(sys.argv[5])\n"
        "z=np.fromfile(sys.argv[2],'<i4')\n"
        "want={(i%w,i//w) for i,v in enumerate(z) if v>=0x7FFFFFF8 or v>hi or v<lo}\n"
        "got=set()\n"
        "for l in open(sys.argv[1]):\n"
        "  m=re.fullmatch(r'(-?\\d+) (-?\\d+) No Data\\n',l)\n"
        "  if m: got.add((int(m[1]),int(m[2])))\n"
        "print(len(want),len(got),want==got)\n";
    std::ofstream(dir / "check.py") << py;
    const std::string out =
        run_shell("/usr/bin/python3 " + (dir / "check.py").string() + " " + file + " " + r.file + " " + limits);
    EXPECT_NE(out.find("True"), std::string::npos) << out;
  }
}

}  // namespace

}  // namespace figure_pvr_test
