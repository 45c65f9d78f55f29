// The trim application's cells on the synthetic trimmed pole of tools/slider_reference.py: glass at
// 0, the trimmed area etched to -1500 holding the unetched pole at -200 above the etched pole at
// -2500, the last 10 rows the ABS band, on a tilted plane with +-40 counts of noise. The heights
// against the glasses, the recession and the poles' geometry are the geometry's; the wall angle is
// numpy's; the intensity is drawn here with a bright ABS stripe pattern and a dark write gap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "analysis/slider_reference.h"
#include "cells/poletip/trim_cells.h"
#include "cells/profile_support.h"
#include "cells/stub_source.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/class.h"
#include "results/numeric/num_dc.h"
#include "runtime/ord_cltn.h"
#include "support/capture_printf.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "runtime/class_def.h"

namespace trim_cells_test {

// The trim application: its intensity cell, the fringe removal and the phase-change offsets.
class TrimApp : public TestApp {
  TS_OBJECT(TrimApp)
 public:
  rt::Object* intens() const { return intensity_; }
  rt::Object* height() const { return heightConverter_ ? heightConverter_ : converter_; }
  rt::Object* heightConverter_ = nullptr;
  int32_t fringesRemoved() const { return removed_; }
  int32_t poleOffset() const { return pole_; }
  int32_t testOffset() const { return test_; }
  int32_t refOffset() const { return ref_; }
  rt::Object* intensity_ = nullptr;
  int32_t removed_ = 1, pole_ = 0, test_ = 0, ref_ = 0;
};
TS_CLASS(TrimApp, TestApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("intensDataCell", intens), TS_OP("heightUnitsConverter", height), TS_OP("removeFringes", fringesRemoved),
         TS_OP("poleRegionOffset", poleOffset), TS_OP("testRegionOffset", testOffset),
         TS_OP("refRegionOffset", refOffset));

namespace {

constexpr double kNone = DBL_MAX;
constexpr int kGapRow = 23;
constexpr int kRows = 270;

// The fixture's 70 rows over 200 more of the ABS band's tilted glass (+-40 counts of noise), so
// that the default band, two thirds of the map, is all glass: rows 90-269.
int32_t height_at(int x, int y) {
  if (y < 70) return slider_reference().maps.at("trim").v[size_t(y * 80 + x)];
  return int32_t(std::lround(37.3 * x - 12.6 * y)) + (x * 37 + y * 91) % 81 - 40;
}

bool in_rect(int x, int y, int x0, int y0, int w, int h) { return x >= x0 && x < x0 + w && y >= y0 && y < y0 + h; }

// The intensity: bright stripes (a quarter of the columns) in the ABS band, the unetched pole
// brightening to the right with a dark row across it (the write gap), the rest dim.
int32_t intensity_at(int x, int y) {
  if (y >= 60) return x % 8 < 2 ? 4000 : 1000;  // rows 60-69 of the fixture are glass too
  if (in_rect(x, y, 34, 15, 12, 15)) return y == kGapRow ? 1200 : 3000 + 20 * x;
  if (in_rect(x, y, 34, 30, 12, 20)) return 2500;
  return in_rect(x, y, 20, 10, 40, 40) ? 800 : 1000;
}

struct TrimCells : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  TrimApp* app = rt::make<TrimApp>();
  TestConverter* cvt = rt::make<TestConverter>();
  StubSource* source = rt::make<StubSource>();
  StubSource* intensityCell = rt::make<StubSource>();
  TestMap heights{80, kRows, height_at};
  TestMap intensity{80, kRows, intensity_at};
  std::vector<DataCell*> cells;
  TrimPtrMatDC* cell = nullptr;
  TrimCells() {
    app->converter_ = cvt;
    app->intensity_ = intensityCell;
    source->map_ = &heights.m;
    intensityCell->map_ = &intensity.m;
    userAbortFlag = 0;
    cell = keep(static_cast<TrimPtrMatDC*>(
        PhMatDC::masterModelOptionsResultsPlots(TrimPtrMatDC::staticClass(), app, 0, 0, 0)));
    cell->dataSource(source);
  }
  ~TrimCells() override {
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
      (*it)->freeChildren();
      (*it)->free();
    }
    source->free();
    intensityCell->free();
    if (app->heightConverter_) app->heightConverter_->free();
    cvt->free();
    app->free();
    userAbortFlag = 0;
  }
  template <class T>
  T* keep(T* c) {
    cells.push_back(c);
    return c;
  }
  // A cell of the trim application reading one of the trim cell's maps.
  template <class T>
  T* child(rt::Sel selector) {
    auto* c = keep(static_cast<T*>(PhMatDC::masterModelOptionsResultsPlots(T::staticClass(), app, 0, 0, 0)));
    c->dataSource(cell);
    c->dataSelector(selector);
    return c;
  }
  const shortmat& regions() const { return *static_cast<const shortmat*>(cell->regionMap()); }
  int16_t region(int x, int y) const { return regions().matrix[y * regions().window.width + x]; }
};

TEST_F(TrimCells, ParametersAttributesAndResultsAsCreated) {
  struct Num {
    NumPC* p;
    const char* ident;
    const char* label;
    double value, lo, hi;
  };
  const Num nums[] = {
      {cell->etchCut, "P_ETCH_POLE_CUT", "Etched Pole Cutoff:", 4, 0, 25},
      {cell->unetchPercent, "P_UNETCH_POLE_PCT", "Unetched Pole (%):", 50, 0, 99.9},
      {cell->ptrPercent, "P_PTR_PERCENT", "PTR (%):", 100, 0, 100},
      {cell->absRef, "P_ABS_REF", "ABS Ref Length:", 0, 0, cell->absRef->maxNumber()},
      {cell->nomPoleWidth, "P_NOM_POLE_WIDTH", "Nominal Pole Width:", 0, 0, cell->nomPoleWidth->maxNumber()},
  };
  for (const Num& n : nums) {
    SCOPED_TRACE(n.ident);
    EXPECT_STREQ(n.p->identSTR(), n.ident);
    EXPECT_STREQ(n.p->labelSTR(), n.label);
    EXPECT_EQ(n.p->number(), n.value);
    EXPECT_EQ(n.p->minNumber(), n.lo);
    EXPECT_EQ(n.p->maxNumber(), n.hi);
  }
  EXPECT_EQ(cell->absRef->internalUnits(), 15);
  EXPECT_EQ(cell->trimPtrTypePC(), cell->type_);
  EXPECT_EQ(cell->type_->selectionKey(), 1);
  EXPECT_EQ(cell->type_->dropDownMenu(), 0);
  EXPECT_STREQ(cell->typeA->labelSTR(), "Trim PTR Search:");
  for (NumPC* a : {cell->etchCutA, cell->unetchPercentA, cell->ptrPercentA, cell->absRefA, cell->nomPoleWidthA})
    EXPECT_EQ(a->readOnly(), 1) << a->identSTR();
  const char* results[] = {"D_ABS_ROUGH", "D_POLE_TO_UGLASS",        "D_POLE_TO_EGLASS", "D_UNETCH_TO_ETCH_GLASS",
                           "D_WALL_ANG",  "D_TBYPOLE_TIP_RECESSION", "D_TOLBY_PTR_PCT"};
  // The results come after those of the phase map, in their order.
  rt::OrdCltn* kids = cell->children();
  ASSERT_GE(kids->size(), 7u);
  for (int i = 0; i < 7; ++i)
    EXPECT_STREQ(static_cast<DataCell*>(kids->at(int(kids->size()) - 7 + i))->identSTR(), results[i]);
  // A parameter change or a phase-correction offset makes the cell stale; other aspects do not.
  cell->dataStale(0);
  cell->updateBecause(app, rt::sel<"lateralRes">);
  EXPECT_EQ(cell->dataStale(), 0);
  cell->updateBecause(app, rt::sel<"poleRegionOffset">);
  EXPECT_EQ(cell->dataStale(), 1);
  cell->dataStale(0);
  cell->ptrPercent->number(40);
  EXPECT_EQ(cell->dataStale(), 1);
}

TEST_F(TrimCells, RegionsHeightsAndRecessionOfTheTrimmedPole) {
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1) << app->errorNum();
  EXPECT_EQ(userAbortFlag, 0);
  // The regions where the geometry puts them; the default ABS band is two thirds of the map.
  EXPECT_EQ(region(40, 20), 2);
  EXPECT_EQ(region(40, 45), 4);
  EXPECT_EQ(region(27, 40), 3);
  EXPECT_EQ(region(5, 5), 1);
  EXPECT_EQ(region(5, 89), 1);
  EXPECT_EQ(region(40, 90), 5);
  EXPECT_NEAR(cell->absRefA->number(), kRows * 2.0 / 3.0 * 1e-6, 1e-15);
  // Heights against the known geometry (noise +-40, the levelling plane's own error).
  EXPECT_NEAR(cell->ptr, -200, 8);
  EXPECT_NEAR(cell->poleToUnetched, -200, 8);
  EXPECT_NEAR(cell->poleToEtched, 1300, 8);
  EXPECT_NEAR(cell->unetchedToEtched, 1500, 8);
  EXPECT_EQ(cell->ptrPct, cell->ptr);
  // The steepest steps (the unetched pole over the etched pole) against numpy's, 1 um pixels.
  EXPECT_NEAR(cell->wallAngle, slider_reference().with("trimwall").at(0)->values[0], 0.005);
  // The band's rms on its bright stripes, about the noise's 40 / sqrt(3).
  EXPECT_NEAR(cell->absRough, 40 / std::sqrt(3.0), 4);
  // The shown map is levelled to the band.
  double band = 0;
  for (int x = 0; x < 80; ++x) band += cell->dataAt(x, 200);
  EXPECT_NEAR(band / 80, 0, 8);

  // The phase-change offsets shift each material: the pole by 100 against both glasses.
  const double before[3] = {cell->ptr, cell->poleToUnetched, cell->poleToEtched};
  app->pole_ = 100;
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  EXPECT_NEAR(cell->ptr, before[0] + 100, 1e-6);
  EXPECT_NEAR(cell->poleToUnetched, before[1] + 100, 1e-6);
  EXPECT_NEAR(cell->poleToEtched, before[2] + 100, 1e-6);
  app->pole_ = 0;

  // PTR (%): the mean height over the brightest half of the pole (the right-hand columns).
  cell->ptrPercent->number(50);
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  const auto* all = static_cast<const datamat*>(cell->polesAllMatPtr());
  std::vector<std::pair<int32_t, int32_t>> pole;  // (intensity, height) of region 2
  for (int y = all->window.y; y < all->window.y + all->window.height; ++y)
    for (int x = all->window.x; x < all->window.x + all->window.width; ++x)
      if (region(x, y) == 2)
        pole.emplace_back(intensity_at(x, y), all->matrix[(y - all->window.y) * all->window.width + x - all->window.x]);
  std::sort(pole.begin(), pole.end());
  const int32_t level = pole[size_t(int(0.5 * double(pole.size())) - 1)].first;
  double sum = 0;
  int n = 0;
  for (const auto& [i, h] : pole)
    if (i >= level) sum += h, ++n;
  EXPECT_NEAR(cell->ptrPct, sum / n, 1e-9);
  EXPECT_EQ(cell->ptrPercentA->number(), 50);
  // A percentage of 0 selects nothing: that result alone has no value.
  cell->ptrPercent->number(0);
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  EXPECT_EQ(cell->ptrPct, kNone);
  EXPECT_NE(cell->ptr, kNone);
}

TEST_F(TrimCells, PoleCellsMeasureTheDerivedMaps) {
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  auto* both = child<TrimPolesAllMatDC>(rt::sel<"polesAllMatPtr">);
  both->process();
  ASSERT_EQ(both->dataValid(), 1) << app->errorNum();
  // Both poles centred on column 39.5; the unetched pole's rows 15-29 above the etched 30-49.
  EXPECT_NEAR(both->values[3], 0, 1);      // alignment x
  EXPECT_NEAR(both->values[4], 17.5, 2);   // alignment y
  EXPECT_NEAR(both->values[0], -15, 3);    // top of poles offset
  EXPECT_NEAR(both->values[5], 2300, 15);  // mill depth by the means
  EXPECT_NEAR(both->values[6], 2300, 15);  // and by the etched pole's median
  for (int i : {1, 2}) {
    EXPECT_GE(both->values[i], 6) << i;
    EXPECT_LE(both->values[i], 12) << i;
  }

  auto* tby = child<TrimPoleMatDC>(rt::sel<"polesTbyMatPtr">);
  tby->process();
  ASSERT_EQ(tby->dataValid(), 1) << app->errorNum();
  // The dark row is the gap: its width on the pole, its distance above the pole's centroid row.
  const datamat* m = tby->datamatPtr();
  const int row = kGapRow - m->window.y;
  int first = -1, last = -1;
  for (int x = 0; x < m->window.width; ++x)
    if (!dm_valid(m->matrix[row * m->window.width + x])) {
      if (first < 0) first = x;
      last = x;
    }
  ASSERT_GE(first, 0) << "the gap row is shown invalid";
  // The peak and valley are those of the map with the gap row taken out.
  int32_t valid = 0;
  for (int64_t i = 0; i < int64_t(m->window.width) * m->window.height; ++i) valid += dm_valid(m->matrix[i]);
  EXPECT_EQ(tby->peakvalInfoPtr()->npoints, valid);
  EXPECT_EQ(tby->trackWidth, last - first + 1);
  EXPECT_GE(tby->trackWidth, 6);
  EXPECT_NEAR(tby->gapAlign, 22 - kGapRow, 1.5);
  EXPECT_LT(tby->gapBandRms, 60);
  // A pole map outside the intensity's window is the library's window error (" Internal error ").
  const windowInfo whole = intensity.m.window;
  intensity.m.window = windowInfo{0, 0, 10, 10};
  userAbortFlag = 0;
  tby->process();
  EXPECT_EQ(tby->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), errorNumToMessage(ERR_IMPROPER_WINDOW));
  EXPECT_EQ(userAbortFlag, 1) << "a library error stops the run";
  EXPECT_EQ(tby->trackWidth, kNone);
  EXPECT_EQ(tby->gapAlign, kNone);
  EXPECT_EQ(tby->gapBandRms, kNone);
  intensity.m.window = whole;
  // A pass already stopped measures nothing.
  tby->process();
  EXPECT_EQ(tby->dataValid(), 0);
  EXPECT_EQ(tby->trackWidth, kNone);
  userAbortFlag = 0;
  // The unetched pole's intensity is shrunk to the pole.
  const windowInfo iw = static_cast<const datamat*>(cell->polesTbyIntensMatPtr())->window;
  EXPECT_GE(iw.x, 34);
  EXPECT_LE(iw.x + iw.width, 46);
  EXPECT_GE(iw.y, 15);
  EXPECT_LE(iw.y + iw.height, 30);
}

// The pole cells' results after the phase map's, in their order: labels, idents, internal units
// (101 pixels, 102 phase counts) and converters (the application's lateral or height one), each
// reading its own value.
TEST_F(TrimCells, PoleCellsResultsAsCreated) {
  TestConverter* height = rt::make<TestConverter>();
  app->heightConverter_ = height;
  auto* both = child<TrimPolesAllMatDC>(rt::sel<"polesAllMatPtr">);
  auto* tby = child<TrimPoleMatDC>(rt::sel<"polesTbyMatPtr">);
  struct Result {
    const char* ident;
    const char* label;
    int32_t units;
    bool heightUnits;
  };
  const Result all[] = {{"D_TOP_OFFSET", "Top of Poles Offset", 101, false},
                        {"D_TOP_POLE_WIDTH", "Top Pole Width", 101, false},
                        {"D_BOT_POLE_WIDTH", "Bottom Pole Width", 101, false},
                        {"D_X_ALIGN", "Alignment X", 101, false},
                        {"D_Y_ALIGN", "Alignment Y", 101, false},
                        {"D_POLE_MILL_DEPTH", "Pole Mill Depth", 102, true},
                        {"D_POLE_MILL_DEPTHM", "Pole Mill Depth (median)", 102, true}};
  const Result gap[] = {{"D_TRK_WDTH_GAP", "Track Width at Gap", 101, false},
                        {"D_GAP_ALIGN", "Gap Alignment", 101, false},
                        {"D_GAP_BAND_CYL_RMS", "Gap Band Cyl RMS", 102, true}};
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  both->process();
  tby->process();
  ASSERT_EQ(both->dataValid(), 1);
  ASSERT_EQ(tby->dataValid(), 1);
  const double gapValues[3] = {tby->trackWidth, tby->gapAlign, tby->gapBandRms};
  const struct {
    DataCell* cell;
    const Result* rows;
    int n;
    const double* values;
  } cells[] = {{both, all, 7, both->values}, {tby, gap, 3, gapValues}};
  for (const auto& c : cells) {
    rt::OrdCltn* kids = c.cell->children();
    ASSERT_GE(int(kids->size()), c.n);
    for (int i = 0; i < c.n; ++i) {
      const Result& r = c.rows[i];
      SCOPED_TRACE(r.ident);
      auto* d = static_cast<NumDC*>(kids->at(int(kids->size()) - c.n + i));
      EXPECT_STREQ(d->identSTR(), r.ident);
      EXPECT_STREQ(d->labelSTR(), r.label);
      EXPECT_EQ(d->menuKey(), 3);
      EXPECT_EQ(d->internalUnits(), r.units);
      EXPECT_EQ(d->unitsConverter(), r.heightUnits ? static_cast<rt::Object*>(height) : app->converter_);
      d->process();
      EXPECT_EQ(d->number(), c.values[i]);
    }
  }
}

// The ABS band's length in whole pixels: below one pixel the bottom two thirds, from one pixel
// on that many rows; one pixel less than the map is taken, the map's height is refused.
TEST_F(TrimCells, AbsBandLengths) {
  struct Length {
    double pixels;
    int bandRows;  // rows of region 5 at the bottom, 0: not looked at
  } const lengths[] = {{0.5, kRows * 2 / 3}, {1.5, 1}, {2.5, 2}, {kRows - 0.5, 0}, {kRows + 0.5, 0}};
  for (const Length& c : lengths) {
    SCOPED_TRACE(c.pixels);
    userAbortFlag = 0;
    app->errorNum(0);
    cell->absRef->number(c.pixels * 1e-6);
    cell->process();
    const int32_t tooLong = errorNumToMessage(ERR_RW_REF_REGION_TOO_LONG);
    if (c.pixels > kRows) {
      EXPECT_EQ(app->errorNum(), tooLong);
    } else {
      EXPECT_NE(app->errorNum(), tooLong);
    }
    if (c.bandRows > 0) {
      int rows = 0;
      while (rows < kRows && region(40, kRows - 1 - rows) == 5) ++rows;
      EXPECT_EQ(rows, c.bandRows);
    }
  }
  userAbortFlag = 0;
}

// The application's phase-correction settings make the cell stale; its other updates do not.
TEST_F(TrimCells, ThePhaseCorrectionSettingsMakeTheCellStale) {
  app->addDependent(cell);
  struct Aspect {
    rt::Sel aspect;
    int32_t stale;
  };
  const Aspect aspects[] = {{rt::sel<"testRegionOffset">, 1}, {rt::sel<"refRegionOffset">, 1},
                            {rt::sel<"poleRegionOffset">, 1}, {rt::sel<"lateralRes">, 0}};
  for (const Aspect& a : aspects) {
    SCOPED_TRACE(a.aspect.name());
    cell->process();
    ASSERT_EQ(cell->dataStale(), 0);
    app->changed(a.aspect);
    EXPECT_EQ(cell->dataStale(), a.stale);
  }
  app->removeDependent(cell);
}

TEST_F(TrimCells, Refusals) {
  struct Refusal {
    const char* what;
    bool noIntensity;
    int32_t fringes;
    double absRef, res;
    int32_t errorNum;
    const char* text;
  };
  const Refusal refusals[] = {
      {"no intensity cell", true, 1, 0, 1e-6, 613, " Intensity data is not available. "},
      {"fringes not removed", false, 0, 0, 1e-6, 759, " Intensity data must have fringes removed. "},
      {"a band as tall as the map", false, 1, kRows * 1e-6, 1e-6, errorNumToMessage(ERR_RW_REF_REGION_TOO_LONG),
       " Reference region too long. "},
      {"no lateral calibration", false, 1, 0, 0, errorNumToMessage(ERR_LATERAL_RES_UNKNOWN),
       " Lateral calibration required. "},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    userAbortFlag = 0;
    app->intensity_ = r.noIntensity ? nullptr : intensityCell;
    app->removed_ = r.fringes;
    app->res_ = r.res;
    cell->absRef->number(r.absRef);
    cell->process();
    EXPECT_EQ(cell->dataValid(), 0);
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(app->errorNum(), r.errorNum);
    if (r.errorNum > 0) {
      EXPECT_STREQ(messageText(r.errorNum), r.text);
    } else {
      EXPECT_STREQ(app->errorMessageSTR(), r.text);
    }
  }
}

}  // namespace

}  // namespace trim_cells_test
