// The MTF map, its reference values, cutoff frequencies and table on a circular 32 x 32 pupil:
// a plane wavefront against the diffraction-limited MTF of a circular aperture, the reference
// frequency rows, the worked cutoff, and the table's listing line for line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "cells/figure/mtf_map.h"
#include "cells/result_values.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "model/startup/error_text.h"
#include "model/startup/abort_check.h"
#include "runtime/char_string.h"
#include "support/counting_alloc.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "views/params/num_pc.h"

namespace figure_mtf_test {

namespace {

class PupilSource : public DataCell {
  TS_OBJECT(PupilSource)
 public:
  DataCell* process() override {
    setDataValid(valid);
    return this;
  }
  void* datamatPtr() { return &map; }
  void* windowInfoPtr() { return &map.window; }
  datamat map{};
  int32_t valid = 1;
};

class LensApp : public App {
  TS_OBJECT(LensApp)
 public:
  double numericAperture() const { return na; }
  double exitPupilDiam() const { return pupil; }
  double wavelengthIn() const { return 632.8e-9; }
  double intfScaleFactor() const { return 1; }
  double obliquityFactor() const { return 1; }
  int32_t quorPhaseRes() const { return phaseRes; }
  double na = 0.1, pupil = 0;
  int32_t phaseRes = 1;
};

}  // namespace

TS_CLASS(PupilSource, DataCell, "#SS@@@@**$*@@@@@c@@iiciidddii@@", rt::Archivable::no, TS_FIELDS(),
         TS_OP("datamatPtr", datamatPtr), TS_OP("windowInfoPtr", windowInfoPtr));
TS_CLASS(LensApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("numericAperture", numericAperture), TS_OP("exitPupilDiam", exitPupilDiam),
         TS_OP("wavelengthIn", wavelengthIn), TS_OP("intfScaleFactor", intfScaleFactor),
         TS_OP("obliquityFactor", obliquityFactor), TS_OP("quorPhaseRes", quorPhaseRes));

namespace {

constexpr double kPi = 3.14159265358979323846;

// The MTF of an aberration-free circular aperture at nu, a fraction of the cutoff.
double diffraction_limited(double nu) { return nu >= 1 ? 0 : 2 / kPi * (std::acos(nu) - nu * std::sqrt(1 - nu * nu)); }

struct MtfMap : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  LensApp* app = rt::make<LensApp>();
  PupilSource* source = static_cast<PupilSource*>(DataCell::masterModelNew(PupilSource::staticClass(), app));
  MtfMatDC* mtf = MtfMatDC::make(nullptr, app);
  MtfMap() {
    userAbortFlag = 0;
    dm_init_data(&source->map);
    source->map.window = {0, 0, 32, 32};
    EXPECT_EQ(dm_alloc_data(&source->map), 0);
    for (int r = 0; r < 32; ++r)
      for (int c = 0; c < 32; ++c) {
        const double x = (c - 15.5) / 16, y = (r - 15.5) / 16;
        source->map.matrix[r * 32 + c] = x * x + y * y > 1 ? kNoData : 0;
      }
    source->addChild(mtf);
  }
  ~MtfMap() override {
    source->freeChildren();
    dm_free_data(&source->map);
    source->free();
    app->free();
    userAbortFlag = 0;
  }
  double value(const char* ident) {
    auto* n = static_cast<NumDC*>(mtf->lookupCell((std::string("D_MTF_MAT/") + ident).c_str()));
    EXPECT_NE(n, nullptr) << ident;
    return n ? fresh_value(n) : kNoValue;
  }
  std::vector<std::string> listing() {
    auto* table = mtf->lookupCell("D_MTF_MAT/D_MTF_TABLE");
    EXPECT_NE(table, nullptr);
    auto* list = rt::make<rt::OrdCltn>();
    source->dataStale(1);
    mtf->dataStale(1);
    static_cast<DataCell*>(table)->dataStale(1);
    static_cast<DataCell*>(table)->addRegressionTestValuesToCltn(list, 1);
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < list->size(); ++i) lines.push_back(static_cast<rt::CharString*>(list->at(int(i)))->str());
    list->freeContents();
    list->free();
    return lines;
  }
};

// Along 0 and 90 degrees the arrays follow (2/pi)(acos nu - nu sqrt(1 - nu^2)) from 1 at zero
// frequency to 0 at the cutoff (sample 20); beyond it they hold 0.
TEST_F(MtfMap, PlaneWavefrontIsDiffractionLimited) {
  mtf->dataStale(1);
  mtf->requestData();
  ASSERT_EQ(mtf->dataValid(), 1);
  // The transform's 64 x 64 points, from the origin whatever window the pupil had.
  const windowInfo& w = mtf->datamatPtr()->window;
  EXPECT_EQ(w.x, 0);
  EXPECT_EQ(w.y, 0);
  EXPECT_EQ(w.width, 64);
  EXPECT_EQ(w.height, 64);
  for (int d : {0, 2}) {
    SCOPED_TRACE(d);
    for (int k = 0; k < kMtfProfileLength; ++k)
      EXPECT_NEAR(mtf->mtf().profile[d][k], diffraction_limited(k * 0.05), k == 0 ? 1e-12 : 0.03) << k;
  }
  EXPECT_NEAR(mtf->mtf().profile[1][0], 1, 1e-12);
  EXPECT_NEAR(mtf->mtf().profile[3][0], 1, 1e-12);
}

// Reference frequency 0, 0.5 and 1 of the cutoff read samples 0, 10 and 20 of each direction; the
// attribute follows the computation.
TEST_F(MtfMap, ReferenceFrequencyRows) {
  static constexpr const char* kIdents[4] = {"D_REF_MTF_0_DEG", "D_REF_MTF_45_DEG", "D_REF_MTF_90_DEG",
                                             "D_REF_MTF_M45_DEG"};
  for (double f : {0.0, 0.5, 1.0}) {
    SCOPED_TRACE(f);
    static_cast<NumPC*>(mtf->lookupCell("D_MTF_MAT/P_REF_FREQ"))->number(f);
    double sum = 0;
    for (int d = 0; d < 4; ++d) {
      const double v = value(kIdents[d]);
      EXPECT_DOUBLE_EQ(v, mtf->mtf().profile[d][int(f * 20 + 0.5)]);
      if (d % 2 == 0) { EXPECT_NEAR(v, diffraction_limited(f), f == 0 ? 1e-12 : 0.03); }
      sum += v;
    }
    EXPECT_DOUBLE_EQ(value("D_REF_MTF_MEAN"), sum / 4);
    EXPECT_EQ(static_cast<NumPC*>(mtf->lookupCell("D_MTF_MAT/A_REF_FREQ"))->number(), f);
  }
}

// "Ref Freq:" takes 0 to 1, both ends; between samples the value is interpolated linearly
// (0.525 of the cutoff lies half-way between samples 10 and 11).
TEST_F(MtfMap, ReferenceFrequencyLimitsAndInterpolation) {
  auto* f = static_cast<NumPC*>(mtf->lookupCell("D_MTF_MAT/P_REF_FREQ"));
  EXPECT_EQ(f->defaultWidth(), 6);
  EXPECT_EQ(f->defaultPrec(), 3);
  for (double v : {-0.001, 0.0, 1.0, 1.001}) {
    f->number(0.5);
    f->number(v);
    EXPECT_DOUBLE_EQ(f->number(), v < 0 || v > 1 ? 0.5 : v) << v;
  }
  f->number(0.525);
  const double v = value("D_REF_MTF_0_DEG");
  const double a = mtf->mtf().profile[0][10], b = mtf->mtf().profile[0][11];
  EXPECT_NEAR(v, (a + b) / 2, 1e-12);
  EXPECT_NE(a, b);
}

// 2 NA / lambda in cycles per millimetre; D / lambda in cycles per milliradian, none without a pupil.
TEST_F(MtfMap, CutoffFrequencies) {
  struct Row {
    const char* name;
    double na, pupil, spatial, angular;  // NAN: no value
  } const rows[] = {{"NA 0.1 at 632.8 nm, no exit pupil", 0.1, 0, 2 * 0.1 / 632.8e-6, NAN},
                    {"exit pupil 10 mm, no NA", 0, 0.01, NAN, 0.01 / 632.8e-9 / 1000}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    app->na = r.na;
    app->pupil = r.pupil;
    mtf->dataStale(1);
    const double spatial = value("D_CUTOFF_FREQ"), angular = value("D_CUTOFF_FREQ_AFOCAL");
    if (std::isnan(r.spatial))
      EXPECT_TRUE(is_no_value(spatial));
    else
      EXPECT_NEAR(spatial, r.spatial, 1e-9);
    if (std::isnan(r.angular))
      EXPECT_TRUE(is_no_value(angular));
    else
      EXPECT_NEAR(angular, r.angular, 1e-9);
  }
  EXPECT_NEAR(2 * 0.1 / 632.8e-6, 316.06, 0.005);
}

// A phase resolution code the transform does not know (3) is reported to the application as
// the library's bad-parameter error, the analysis stops (abort flag) and the map is not valid;
// the table asking it stays not valid too.
TEST_F(MtfMap, ATransformFailureReachesTheUserAndStops) {
  app->phaseRes = 3;
  const int32_t errors = app->errorCount();
  mtf->dataStale(1);
  mtf->requestData();
  EXPECT_EQ(mtf->dataValid(), 0);
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(app->errorCount(), errors + 1);
  EXPECT_EQ(app->errorNum(), errorNumToMessage(ERR_BAD_PARAM));
  userAbortFlag = 0;
  auto* table = static_cast<DataCell*>(mtf->lookupCell("D_MTF_MAT/D_MTF_TABLE"));
  ASSERT_NE(table, nullptr);
  mtf->dataStale(1);
  table->dataStale(1);
  table->requestData();
  EXPECT_EQ(table->dataValid(), 0);
}

// A map that cannot be had is the user's " Out of memory. " and stops the analysis like any
// other failure of the map: a running sequence must not go on to results of a map never made.
TEST_F(MtfMap, AMapWithoutMemoryStopsTheAnalysis) {
  const int32_t errors = app->errorCount();
  {
    CountingAllocator memory;
    memory.pass_foreign_frees();
    memory.fail_after(0);
    mtf->dataStale(1);
    mtf->process();
  }
  EXPECT_EQ(mtf->dataValid(), 0);
  EXPECT_EQ(app->errorCount(), errors + 1);
  EXPECT_EQ(app->errorNum(), 809);
  EXPECT_EQ(userAbortFlag, 1);
}

// The table's listing: its description, 44 values named by frequency and direction, the cutoff;
// with neither NA nor exit pupil the frequencies are fractions of the cutoff; a table whose map
// is not valid writes question marks.
TEST_F(MtfMap, TableListing) {
  static constexpr const char* kDirections[4] = {"0", "45", "90", "-45"};
  struct Row {
    const char* name;
    double na, pupil;
    int32_t valid;
    const char* cutoff;
  } const rows[] = {{"NA 0.1", 0.1, 0.01, 1, "\\ Cutoff Frequency = 316.06 1/mm"},
                    // 0.01 m / 632.8e-9 m = 15803 cycles per radian: 15.80 per milliradian.
                    {"afocal, exit pupil 10 mm", 0, 0.01, 1, "\\ Cutoff Frequency (afocal) = 15.80 1/mrad"},
                    {"normalised", 0, 0, 1, "\\ Cutoff Frequency = 1.00 Normalized"},
                    {"map not valid", 0.1, 0, 0, "\\ MTF(?,-45) = ?"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    app->na = r.na;
    app->pupil = r.pupil;
    source->valid = r.valid;
    const std::vector<std::string> lines = listing();
    ASSERT_EQ(lines.size(), 46u);
    EXPECT_EQ(lines.back(), r.cutoff);
    const double top = r.na ? 2 * r.na / 632.8e-6 : r.pupil ? r.pupil / 632.8e-9 / 1000 : 1;
    for (int i = 0; i <= 10; ++i)
      for (int d = 0; d < 4; ++d) {
        const std::string& line = lines[size_t(1 + 4 * i + d)];
        char name[64];
        if (!r.valid) {
          std::snprintf(name, sizeof name, "\\ MTF(?,%s) = ?", kDirections[d]);
          EXPECT_EQ(line, name);
          continue;
        }
        std::snprintf(name, sizeof name, "\\ MTF(%.2f,%s) = ", top * i / 10, kDirections[d]);
        ASSERT_EQ(line.substr(0, std::strlen(name)), name);
        const double v = std::stod(line.substr(std::strlen(name)));
        EXPECT_EQ(line.size() - std::strlen(name), 5u) << line;
        if (d % 2 == 0) { EXPECT_NEAR(v, diffraction_limited(i / 10.0), 0.03) << line; }
      }
  }
}

}  // namespace

}  // namespace figure_mtf_test
