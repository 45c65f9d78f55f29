// The application as its point trace's data source: the intensities of one camera pixel over the
// frames of the traced acquisition slot.
#include <gtest/gtest.h>

#include "app/engine/app2.h"
#include "applications/multi_surface/pre_ext_wm_data_mgr.h"
#include "cells/diagnostics/pt_trace_dc.h"
#include "runtime/ord_cltn.h"
#include "views/params/bool_pc.h"
#include "views/params/sel_pc.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>
#include <cstdio>
#include <string>
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "masks/point_f.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

// A point-trace cell's side: its source, slot, one trace list and its point.
class TraceClient : public rt::Object {
  TS_OBJECT(TraceClient)
 public:
  TraceClient() = default;
  TraceClient(const TraceClient&) = delete;
  ~TraceClient() override {
    dm_free_flt_pnt2_ary(&list);
    point->free();
  }
  int32_t ptTraceDataSrc() { return source; }
  int32_t acSrcIndex() { return slot; }
  void* getTraceInfoAt(int32_t) { return &list; }
  rt::Object* getTraceCoordAt(int32_t) { return point; }
  int32_t source = 1, slot = 0;
  flt_pnt2_ary list{};
  PointF* point = PointF::newXY(0, 0);
};
TS_CLASS(TraceClient, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("ptTraceDataSrc", ptTraceDataSrc),
         TS_OP("acSrcIndex", acSrcIndex), TS_OP("getTraceInfoAt:", getTraceInfoAt),
         TS_OP("getTraceCoordAt:", getTraceCoordAt));

// A source whose traces can always be taken and that fills none.
class AlwaysValidSource : public rt::Object {
  TS_OBJECT(AlwaysValidSource)
 public:
  int32_t traceable() { return 1; }
};
TS_CLASS(AlwaysValidSource, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("traceable", traceable));

// A source for a cell's own steps: every trace frame k holds 100 + 10 * trace + k; the intensity
// correction adds 1000 to each valid value and answers `answers[trace]`; the camera is 64 x 48 and
// the frames fill it. As master model it keeps the calibration marker it is given.
class StepSource : public rt::Object {
  TS_OBJECT(StepSource)
 public:
  ~StepSource() override { dropMarker(); }
  int32_t traceable(rt::Object*) { return 1; }
  StepSource* fillForClient(int32_t index, rt::Object* client) {
    auto* list = static_cast<flt_pnt2_ary*>(static_cast<PtTraceDC*>(client)->getTraceInfoAt(index));
    if (!list || dm_resize_flt_pnt2_ary(list, kFrames, 0) != 0) return this;
    for (int k = 0; k < kFrames; ++k)
      list->items[k] = {float(k), index == blank ? 65535.f : float(100 + 10 * index + k)};
    return this;
  }
  int32_t correct(void* trace, rt::Object* origin, rt::Object*) {
    auto* t = static_cast<flt_pnt2_ary*>(trace);
    const int i = int(static_cast<PointF*>(origin)->x());
    corrected.push_back(i);
    for (int k = 0; k < t->count; ++k)
      if (t->items[k].y != kNoFloat) t->items[k].y += 1000;
    return answers[i];
  }
  void* frames(rt::Object*) { return &window; }
  void* cameraParamsPtr() { return &camera; }
  StepSource* setCalMarkersAtRefCoord(void* test, void* reference) {
    dropMarker();
    marker = static_cast<flt_pnt2_ary*>(test);
    markerReference = reference;
    return this;
  }
  void dropMarker() {
    if (!marker) return;
    dm_free_flt_pnt2_ary(marker);
    dm_free(marker);
    marker = nullptr;
  }
  static constexpr int kFrames = 10;
  int blank = -1;
  int32_t answers[2] = {0, 0};
  std::vector<int> corrected;
  windowInfo window{0, 0, 64, 48};
  struct {
    float pixelHeight = 1, pixelWidth = 1;
    int32_t width = 64, height = 48;
  } camera;
  flt_pnt2_ary* marker = nullptr;
  void* markerReference = &window;
};
TS_CLASS(StepSource, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("traceable:", traceable),
         TS_OP("fill:forClient:", fillForClient), TS_OP("correct:origin:dataMgr:", correct),
         TS_OP("frames:", frames), TS_OP("cameraParamsPtr", cameraParamsPtr),
         TS_OP("setCalMarkersAt:refCoord:", setCalMarkersAtRefCoord));

namespace {

// The intensity of camera pixel (x, y) in frame f.
uint16_t intensity(int f, int x, int y) { return uint16_t(100 * f + x + 10 * y); }

TEST(PointTrace, TracesThePixelOverTheFramesOfItsSlot) {
  resetStartupOptions();
  auto* app = static_cast<App2*>(rt::class_named("OrvaneApp")->perform(rt::sel<"new">).as<App>());
  ASSERT_NE(app, nullptr);
  auto* client = rt::make<TraceClient>();
  const windowInfo win{2, 1, 6, 4};
  auto frames = [&](int32_t slot, int16_t n) {
    acmat* ac = app->acmatPtr(slot);
    ASSERT_EQ(dm_resize_ac(ac, &win, n, 0), 0);
    for (int f = 0; f < n; ++f)
      for (int y = 0; y < win.height; ++y)
        for (int x = 0; x < win.width; ++x)
          ac->matrix[(f * win.height + y) * win.width + x] = intensity(f, x + win.x, y + win.y);
    app->measurement().setAcMatValidIndex(1, slot);
  };
  frames(0, 7);
  frames(3, 8);
  frames(9, 8);
  const struct {
    int32_t source, slot, valid;
    bool window;
  } cases[] = {{1, 0, 0, true}, {1, 3, 1, true}, {4, 3, 0, true}, {2, 3, 0, false}, {1, 10, 0, false}, {1, 5, 0, false},
                 {1, 9, 1, true},  {4, 9, 0, true},  {1, -1, 0, false}, {0, 3, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source * 100 + c.slot);
    client->source = c.source;
    client->slot = c.slot;
    EXPECT_EQ(app->ptTraceDataSrcInfoValidFor(client), c.valid);
    EXPECT_EQ(app->ptTraceWindowInfoPtr(client) != nullptr, c.window);
  }
  client->source = 1;
  client->slot = 3;
  client->point->x(4.7f, 3.2f);
  app->perform(rt::sel<"getPtTraceAt:forClient:">, 0, static_cast<rt::Object*>(client));
  ASSERT_EQ(client->list.count, 8);
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(client->list.items[j].x, j);
    EXPECT_EQ(client->list.items[j].y, intensity(j, 4, 3)) << j;
  }
  // A point off the frames reads nothing: the trace says so with the largest intensity.
  client->point->x(40, 3);
  app->getPtTraceAtForClient(0, client);
  for (int j = 0; j < 8; ++j) EXPECT_EQ(client->list.items[j].y, 65535.f) << j;
  // The last of the ten slots traces; a slot outside them, or the window-only source, leaves the
  // list alone.
  client->slot = 9;
  client->point->x(4.7f, 3.2f);
  app->getPtTraceAtForClient(0, client);
  EXPECT_EQ(client->list.items[7].y, intensity(7, 4, 3));
  for (auto [source, slot] : {std::pair{1, 10}, std::pair{1, -1}, std::pair{4, 3}}) {
    client->source = source;
    client->slot = slot;
    client->list.items[0].y = 7;
    app->getPtTraceAtForClient(0, client);
    EXPECT_EQ(client->list.items[0].y, 7) << source << " " << slot;
  }
  client->free();
  app->free();
  userAbortFlag = 0;
}

// The point-trace child of the application's intensity map.
PtTraceDC* trace_cell(App* app) {
  rt::OrdCltn* kids = app->children();
  for (uint32_t i = 0; kids && i < kids->size(); ++i) {
    auto* c = static_cast<DataCell*>(kids->at(int(i)));
    rt::OrdCltn* grand = c->children();
    for (uint32_t j = 0; grand && j < grand->size(); ++j)
      if (auto* t = grand->at(int(j))->is<PtTraceDC>() ? static_cast<PtTraceDC*>(grand->at(int(j))) : nullptr) return t;
  }
  return nullptr;
}

DataCell* child(DataCell* c, const char* ident) {
  rt::OrdCltn* kids = c->children();
  for (uint32_t i = 0; kids && i < kids->size(); ++i)
    if (std::string(static_cast<DataCell*>(kids->at(int(i)))->identSTR()) == ident)
      return static_cast<DataCell*>(kids->at(int(i)));
  return nullptr;
}

// Asked without a client, the application answers for its own point-trace cell, which hangs under
// the intensity map: frames enough in the cell's slot, or none.
TEST(PointTrace, TheApplicationAnswersForItsOwnTraceCell) {
  resetStartupOptions();
  auto* app = static_cast<App2*>(rt::class_named("OrvaneApp")->perform(rt::sel<"new">).as<App>());
  ASSERT_NE(app, nullptr);
  ASSERT_NE(trace_cell(app), nullptr);
  const windowInfo win{0, 0, 4, 3};
  for (const auto& [frames, valid, want] : {std::tuple{8, true, 1}, std::tuple{7, true, 0}, std::tuple{12, false, 0}}) {
    SCOPED_TRACE(frames);
    ASSERT_EQ(dm_resize_ac(app->acmatPtr(0), &win, int16_t(frames), 0), 0);
    app->measurement().setAcMatValidIndex(valid ? 1 : 0, 0);
    EXPECT_EQ(app->perform(rt::sel<"ptTraceDataSrcInfoValid">).integer(), want);
  }
  app->free();
}

TEST(PointTrace, TheIntensityMapTracesPlacedPointsWithTheirStatisticsSpectraAndLocations) {
  resetStartupOptions();
  auto* app = static_cast<App2*>(rt::class_named("OrvaneApp")->perform(rt::sel<"new">).as<App>());
  ASSERT_NE(app, nullptr);
  app->camera().width = 640;
  app->camera().height = 480;
  PtTraceDC* trace = trace_cell(app);
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(trace->interactive(), 1);
  const windowInfo win{2, 1, 6, 4};
  constexpr int16_t kFrames = 9;
  acmat* ac = app->acmatPtr(0);
  ASSERT_EQ(dm_resize_ac(ac, &win, kFrames, 0), 0);
  for (int f = 0; f < kFrames; ++f)
    for (int y = 0; y < win.height; ++y)
      for (int x = 0; x < win.width; ++x)
        ac->matrix[(f * win.height + y) * win.width + x] = intensity(f, x + win.x, y + win.y);
  // Frame 0 of pixel (5, 2) saturated: no value.
  ac->matrix[(2 - win.y) * win.width + (5 - win.x)] = 65535;
  app->measurement().setAcMatValidIndex(1, 0);

  // Without points there are no data.
  trace->process();
  EXPECT_EQ(trace->dataValid(), 0);

  // A window shows the trace plot, so the traces are needed.
  DataCell* tracePlot = child(trace, "D_PIX_TRACE_PLOT");
  ASSERT_NE(tracePlot, nullptr);
  auto* watcher = rt::make<rt::Object>();
  tracePlot->addDependent(watcher);
  auto* points = rt::make<rt::OrdCltn>();
  points->add(PointF::newXY(4.7f, 3.2f));
  points->add(PointF::newXY(5, 2));
  userAbortFlag = 0;
  trace->traceCoordCltnUpdate(points, 1);
  points->freeContents()->free();
  ASSERT_EQ(trace->dataValid(), 1);
  auto* traces = static_cast<CurveCltn*>(trace->traceInfoCltn());
  ASSERT_EQ(traces->size(), 2u);
  const int px[2] = {4, 5}, py[2] = {3, 2};
  for (int t = 0; t < 2; ++t)
    for (int f = 0; f < kFrames; ++f) {
      const float want = t == 1 && f == 0 ? kNoFloat : float(intensity(f, px[t], py[t]));
      EXPECT_EQ((*traces)[size_t(t)].items[f].y, want) << t << " " << f;
    }
  const auto* length = static_cast<dbl_ary*>(trace->traceLengthArray());
  const auto* span = static_cast<dbl_ary*>(trace->traceSizeArray());
  EXPECT_EQ(length->items[1], kFrames);
  EXPECT_EQ(span->items[1], kFrames - 1);
  EXPECT_EQ(span->items[0], kFrames);
  EXPECT_EQ(trace->traceInfoOverallPeak(), intensity(8, 4, 3));
  EXPECT_EQ(trace->traceInfoOverallValley(), intensity(0, 4, 3));

  // Where the traced pixels lie: camera and data coordinates and indices.
  PtTraceLocDC* loc = trace->locationCell();
  ASSERT_NE(loc, nullptr);
  loc->process();
  ASSERT_EQ(loc->dataValid(), 1);
  auto at = [&](int array, int i) { return static_cast<dbl_ary*>(loc->array(array))->items[i]; };
  EXPECT_EQ(at(2, 1), 1285);
  EXPECT_EQ(at(3, 1), 3);
  EXPECT_EQ(at(4, 1), 1);
  EXPECT_EQ(at(5, 1), 1 * 6 + 3);
  EXPECT_FLOAT_EQ(float(at(2, 0)), 3.2f * 640 + 4.7f);
  EXPECT_EQ(trace->xPtLocCam(), 4);
  EXPECT_EQ(trace->yPtLocCam(), 3);
  // The frames' window (columns 2..7) must lie in the camera: 8 columns hold it, 7 only in part.
  for (const auto& [width, valid] : {std::pair{8, 1}, std::pair{7, 0}}) {
    app->camera().width = width;
    loc->process();
    EXPECT_EQ(loc->dataValid(), valid) << width;
  }
  app->camera().width = 640;
  loc->process();

  // The FFT plot asks for the spectra: nine values pad to 16, eight valid ones to 8.
  DataCell* fftPlot = child(trace, "D_PIX_TRACE_FFT_SPECT");
  ASSERT_NE(fftPlot, nullptr);
  fftPlot->process();
  EXPECT_EQ(trace->fftSpectInfoValid(), 1);
  auto* spectra = static_cast<CurveCltn*>(trace->fftSpectInfoCltn());
  ASSERT_EQ(spectra->size(), 2u);
  EXPECT_EQ((*spectra)[0].count, 8);
  EXPECT_EQ((*spectra)[1].count, 4);
  EXPECT_EQ(static_cast<D2PlotDC*>(fftPlot)->vectorCltn().size(), 2u);
  // The window used is recorded; a change of it takes the traces anew and clears the spectra.
  auto* window = static_cast<SelPC*>(trace->parameters()->at(1));
  ASSERT_STREQ(window->identSTR(), "P_SPECT_PLOT_WIN_TYPE");
  window->selectionKey(1);
  window->changed(rt::sel<"changed">);
  EXPECT_EQ(trace->fftSpectInfoValid(), 0);
  EXPECT_EQ(trace->dataStale(), 1);

  // The listing: one point on the first line of a trace, five on each later one.
  FILE* f = std::tmpfile();
  trace->printContentsOn(f);
  std::rewind(f);
  char line[512];
  std::vector<std::string> lines;
  while (std::fgets(line, sizeof line, f)) lines.push_back(line);
  std::fclose(f);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "trace 0\n");
  EXPECT_EQ(lines[1], "(0.000000, 34.000000)\n");
  EXPECT_EQ(std::count(lines[2].begin(), lines[2].end(), '('), 5);
  EXPECT_EQ(std::count(lines[3].begin(), lines[3].end(), '('), 3);

  // An empty list while the data are valid resets the cell.
  trace->requestData();
  ASSERT_EQ(trace->dataValid(), 1);
  auto* none = rt::make<rt::OrdCltn>();
  trace->traceCoordCltnUpdate(none, 1);
  none->free();
  EXPECT_EQ(trace->dataValid(), 0);
  tracePlot->removeDependent(watcher);
  watcher->free();
  app->free();
  userAbortFlag = 0;
}

// An intensity of 65535 or more is no value; 65534 still is one. The spectrum settings start
// unnormalised with the Blackman window.
TEST(PointTrace, TheLargestIntensityIsNoValueAndOneBelowIt) {
  resetStartupOptions();
  auto* app = static_cast<App2*>(rt::class_named("OrvaneApp")->perform(rt::sel<"new">).as<App>());
  ASSERT_NE(app, nullptr);
  app->camera().width = 640;
  app->camera().height = 480;
  PtTraceDC* trace = trace_cell(app);
  ASSERT_NE(trace, nullptr);
  auto* window = static_cast<SelPC*>(trace->parameters()->at(1));
  ASSERT_STREQ(window->identSTR(), "P_SPECT_PLOT_WIN_TYPE");
  EXPECT_EQ(window->selectionKey(), 5);
  auto* normalise = static_cast<BoolPC*>(trace->parameters()->at(0));
  ASSERT_STREQ(normalise->identSTR(), "P_SPECT_PLOT_NORMALIZE");
  EXPECT_EQ(normalise->state(), 0);
  const windowInfo win{0, 0, 4, 4};
  acmat* ac = app->acmatPtr(0);
  ASSERT_EQ(dm_resize_ac(ac, &win, 8, 0), 0);
  for (int f = 0; f < 8; ++f)
    for (int i = 0; i < 16; ++i) ac->matrix[f * 16 + i] = uint16_t(100 + f);
  ac->matrix[2 * 16 + 5] = 65534;
  ac->matrix[3 * 16 + 5] = 65535;
  app->measurement().setAcMatValidIndex(1, 0);
  // A window shows the trace plot, so the traces are needed.
  DataCell* tracePlot = child(trace, "D_PIX_TRACE_PLOT");
  ASSERT_NE(tracePlot, nullptr);
  auto* watcher = rt::make<rt::Object>();
  tracePlot->addDependent(watcher);
  auto* points = rt::make<rt::OrdCltn>();
  points->add(PointF::newXY(1, 1));
  userAbortFlag = 0;
  trace->traceCoordCltnUpdate(points, 1);
  points->freeContents()->free();
  tracePlot->removeDependent(watcher);
  watcher->free();
  ASSERT_EQ(trace->dataValid(), 1);
  const auto& t = (*static_cast<CurveCltn*>(trace->traceInfoCltn()))[0];
  EXPECT_EQ(t.items[2].y, 65534.f);
  EXPECT_EQ(t.items[3].y, kNoFloat);
  EXPECT_EQ(trace->traceInfoOverallPeak(), 65534);
  EXPECT_EQ(trace->traceInfoOverallValley(), 100);
  EXPECT_EQ(static_cast<dbl_ary*>(trace->traceSizeArray())->items[0], 8) << "an inner gap keeps the span";
  app->free();
  userAbortFlag = 0;
}

// A multi-surface point trace with OPD and FDA plots: the OPD spectrum over the wave monitor's
// phases peaks at the OPD of the pixel's fringe, up to 1.5 times the cavity's OPD.
TEST(PointTrace, TheOpdSpectrumPeaksAtTheFringeOpdOverTheMonitorPhases) {
  resetStartupOptions();
  auto* app = static_cast<App2*>(rt::class_named("OrvaneApp")->perform(rt::sel<"new">).as<App>());
  ASSERT_NE(app, nullptr);
  app->camera().width = 640;
  app->camera().height = 480;
  auto* trace = static_cast<PtTraceDC*>(rt::class_named("PtTraceDC")
                                            ->perform(rt::sel<"masterModel:options:results:plots:">,
                                                      static_cast<rt::Object*>(app), int64_t{0x3F01}, int64_t{-1},
                                                      int64_t{0xE})
                                            .obj());
  ASSERT_NE(trace, nullptr);
  trace->dataSource(app);
  trace->dataSelector(rt::sel<"getPtTraceAt:forClient:">);
  trace->dataValidSelector(rt::sel<"ptTraceDataSrcInfoValid">);
  trace->windowInfoSelector(rt::sel<"ptTraceWindowInfoPtr:">);
  // Monitor OPD 0.2 mm, cavity OPD 1 mm; the pixel's fringe runs 5 times the monitor's phase: an
  // OPD of 5 times half the monitor's, as the peak tools measure it.
  const double monitorOpd = 0.2e-3, cavityOpd = 1e-3, fringe = 5;
  constexpr int16_t kFrames = 40;
  std::vector<double> phase(kFrames);
  for (int k = 0; k < kFrames; ++k) phase[size_t(k)] = 0.9 * k + 0.25 * std::sin(0.7 * k);
  auto* mgr = rt::make<PreExtWmDataMgr>();
  mgr->setAllowedStorage(-1);
  const dbl_ary phases{kFrames, kFrames, phase.data()};
  mgr->setPhasePF(&phases);
  uint8_t attr[1736] = {};
  std::memcpy(attr + 800, &cavityOpd, sizeof cavityOpd);
  std::memcpy(attr + 808, &monitorOpd, sizeof monitorOpd);
  mgr->setWmDataAttr(attr);
  trace->setWmDataMgr(mgr);
  ASSERT_EQ(trace->getWmDataMgr(), mgr);

  const windowInfo win{0, 0, 4, 4};
  acmat* ac = app->acmatPtr(0);
  ASSERT_EQ(dm_resize_ac(ac, &win, kFrames, 0), 0);
  for (int f = 0; f < kFrames; ++f)
    for (int i = 0; i < 16; ++i)
      ac->matrix[f * 16 + i] = int32_t(std::lround(2000 + 900 * std::cos(fringe * phase[size_t(f)] + 0.3 * i)));
  app->measurement().setAcMatValidIndex(1, 0);
  auto* points = rt::make<rt::OrdCltn>();
  points->add(PointF::newXY(1, 2));
  trace->traceCoordCltnUpdate(points, 0);
  points->freeContents()->free();
  userAbortFlag = 0;
  trace->requestOpdSpectrumInfo();
  ASSERT_EQ(trace->opdSpectInfoValid(), 1);
  const auto& curve = (*static_cast<CurveCltn*>(trace->opdSpectInfoCltn()))[0];
  ASSERT_EQ(curve.count, 100);
  EXPECT_LT(curve.items[99].x, 1.5 * cavityOpd);
  EXPECT_GT(curve.items[99].x, 1.48 * cavityOpd);
  const flt_pnt2* top =
      std::max_element(curve.items, curve.items + curve.count, [](flt_pnt2 a, flt_pnt2 b) { return a.y < b.y; });
  EXPECT_NEAR(top->x, fringe * monitorOpd / 2, 0.05 * cavityOpd);
  // The spectrum settings used are recorded.
  auto* used = static_cast<SelPC*>(trace->attributes()->at(2));
  ASSERT_STREQ(used->identSTR(), "A_SPECT_PLOT_WIN_TYPE");
  EXPECT_EQ(used->selectionKey(), 5);
  // The data source used is recorded; without a correction operation its attribute is left alone.
  auto* source = static_cast<SelPC*>(trace->attributes()->at(0));
  ASSERT_STREQ(source->identSTR(), "A_TRACE_DATA_SRC");
  EXPECT_EQ(source->selectionKey(), 1);
  auto* corrected = static_cast<BoolPC*>(trace->attributes()->at(3));
  ASSERT_STREQ(corrected->identSTR(), "A_CORRECT_INTENS_VARIATION");
  EXPECT_EQ(corrected->state(), 0);
  EXPECT_EQ(corrected->readOnly(), 1);
  // The FDA phase: a band round the fringe's bin, no value outside it.
  trace->requestFdaPhaseInfo();
  ASSERT_EQ(trace->fdaPhaseInfoValid(), 1);
  const auto& fda = (*static_cast<CurveCltn*>(trace->fdaPhaseInfoCltn()))[0];
  EXPECT_EQ(fda.count, 32);
  EXPECT_EQ(fda.items[0].y, kNoFloat);
  // Without a valid phase record the OPD spectrum is not computed.
  mgr->setPhasePFValid(0);
  trace->calcOpdSpectrumInfo();
  EXPECT_EQ(trace->opdSpectInfoValid(), 0);
  trace->freeChildren();
  trace->free();
  mgr->free();
  app->free();
  userAbortFlag = 0;
}

// A fixed cell: the "Get Trace Data" button, the trace plot and the results, no parameters or
// derived curves; its source is 4 and it holds exactly one trace at (0, 0) once processed.
TEST(PointTrace, AFixedCellHoldsOneTraceFromItsSource) {
  resetStartupOptions();
  auto* app = static_cast<App2*>(rt::class_named("OrvaneApp")->perform(rt::sel<"new">).as<App>());
  ASSERT_NE(app, nullptr);
  auto* trace = static_cast<PtTraceDC*>(
      rt::class_named("PtTraceDC")->perform(rt::sel<"masterModel:">, static_cast<rt::Object*>(app)).obj());
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(trace->ptTraceDataSrc(), 4);
  ASSERT_EQ(trace->actuators()->size(), 1u);
  EXPECT_STREQ(static_cast<ParamCell*>(trace->actuators()->at(0))->identSTR(), "B_GC_TRACE_DATA");
  EXPECT_TRUE(!trace->parameters() || trace->parameters()->size() == 0);
  EXPECT_NE(child(trace, "D_PIX_TRACE_PLOT"), nullptr);
  EXPECT_EQ(child(trace, "D_PIX_TRACE_FFT_SPECT"), nullptr);
  EXPECT_NE(child(trace, "D_TRACE_LOC"), nullptr);
  // A source that is always valid and fills nothing: the one trace has no point, so no data.
  auto* source = rt::make<AlwaysValidSource>();
  trace->dataSource(source);
  trace->dataValidSelector(rt::sel<"traceable">);
  trace->process();
  ASSERT_EQ(trace->traceCoordCltn()->size(), 1u);
  auto* p = static_cast<PointF*>(trace->getTraceCoordAt(0));
  EXPECT_EQ(p->x(), 0);
  EXPECT_EQ(p->y(), 0);
  EXPECT_EQ(static_cast<CurveCltn*>(trace->traceInfoCltn())->size(), 1u);
  EXPECT_EQ(trace->dataValid(), 0);
  trace->freeChildren();
  trace->free();
  source->free();
  app->free();
  userAbortFlag = 0;
}

struct Xy {
  float x, y;
};

// Hands the cell two points to trace without taking the traces.
void place_points(PtTraceDC* trace, Xy a, Xy b) {
  auto* points = rt::make<rt::OrdCltn>();
  points->add(PointF::newXY(a.x, a.y));
  points->add(PointF::newXY(b.x, b.y));
  trace->traceCoordCltnUpdate(points, 0);
  points->freeContents()->free();
}

// The intensity correction of each trace: performed only with the parameter on and only on a trace
// with a valid value; its attribute records 1 only when every trace was corrected. Without a
// correction operation the attribute is left as it was.
TEST(PointTrace, TheIntensityCorrectionIsRecordedOnlyWhenEveryTraceIsCorrected) {
  resetStartupOptions();
  const struct {
    const char* name;
    bool withOperation;
    int32_t param, answer1, blank, before;
    std::vector<int> corrected;
    int32_t recorded;
  } cases[] = {
      {"both corrected", true, 1, 0, -1, 0, {0, 1}, 1},
      {"the second fails", true, 1, 7, -1, 1, {0, 1}, 0},
      {"parameter off", true, 0, 0, -1, 1, {}, 0},
      {"a trace without a value is not corrected", true, 1, 0, 1, 0, {0}, 1},
      {"no operation", false, 1, 0, -1, 1, {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* src = rt::make<StepSource>();
    PtTraceDC* trace = PtTraceDC::masterModelOptionsResultsPlots(nullptr, src, 0x1001, -1, 0);
    ASSERT_NE(trace, nullptr);
    trace->dataSource(src);
    trace->dataSelector(rt::sel<"fill:forClient:">);
    trace->dataValidSelector(rt::sel<"traceable:">);
    if (c.withOperation) trace->setIntensCorrSEL(rt::sel<"correct:origin:dataMgr:">);
    src->answers[1] = c.answer1;
    src->blank = c.blank;
    auto* param = static_cast<BoolPC*>(trace->parameters()->at(0));
    auto* attrib = static_cast<BoolPC*>(trace->attributes()->at(0));
    ASSERT_STREQ(param->identSTR(), "P_CORRECT_INTENS_VARIATION");
    ASSERT_STREQ(attrib->identSTR(), "A_CORRECT_INTENS_VARIATION");
    param->state(c.param);
    attrib->state(c.before);
    place_points(trace, {0, 3}, {1, 3});
    trace->process();
    EXPECT_EQ(trace->dataValid(), 1);
    EXPECT_EQ(src->corrected, c.corrected);
    EXPECT_EQ(attrib->state(), c.recorded);
    const auto& first = (*static_cast<CurveCltn*>(trace->traceInfoCltn()))[0];
    EXPECT_EQ(first.items[2].y, c.corrected.empty() ? 102.f : 1102.f);
    trace->freeChildren();
    trace->free();
    src->free();
  }
}

// "Set Cal Marker" exists only on an interactive cell that offers it; it hands the master model the
// camera pixel of the first trace as a one-point list with no reference, and does nothing before
// the cell has data.
TEST(PointTrace, SetCalMarkerHandsTheFirstTracesPixelToTheApplication) {
  resetStartupOptions();
  const struct {
    uint32_t options;
    bool button;
  } kinds[] = {{0x10001, true}, {0x10000, false}, {0x0001, false}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.options);
    auto* src = rt::make<StepSource>();
    PtTraceDC* trace = PtTraceDC::masterModelOptionsResultsPlots(nullptr, src, int32_t(k.options), -1, 0);
    ASSERT_NE(trace, nullptr);
    bool found = false;
    for (uint32_t i = 0; trace->actuators() && i < trace->actuators()->size(); ++i)
      found |= std::string(static_cast<ParamCell*>(trace->actuators()->at(int(i)))->identSTR()) == "B_GC_CAV_CLM";
    EXPECT_EQ(found, k.button);
    if (k.options == 0x10001) {
      trace->dataSource(src);
      trace->dataSelector(rt::sel<"fill:forClient:">);
      trace->dataValidSelector(rt::sel<"traceable:">);
      trace->windowInfoSelector(rt::sel<"frames:">);
      place_points(trace, {12.6f, 7.2f}, {30, 40});
      trace->gcSetCalMarkers();
      EXPECT_EQ(src->marker, nullptr) << "no data yet";
      trace->process();
      ASSERT_EQ(trace->dataValid(), 1);
      trace->perform(rt::sel<"gcSetCalMarkers">);
      ASSERT_NE(src->marker, nullptr);
      ASSERT_EQ(src->marker->count, 1);
      EXPECT_EQ(src->marker->items[0].x, 12.f);
      EXPECT_EQ(src->marker->items[0].y, 7.f);
      EXPECT_EQ(src->markerReference, nullptr);
    }
    trace->freeChildren();
    trace->free();
    src->free();
  }
}

// Without a window parameter the spectra use the Hamming window (type 4): the same curve as a
// cell whose parameter selects it, and not the one its default (Blackman) gives.
TEST(PointTrace, WithoutAWindowParameterTheSpectraUseHamming) {
  resetStartupOptions();
  // A request does nothing while an earlier failure's abort stands.
  userAbortFlag = 0;
  auto spectrum = [](uint32_t options, int32_t window) {
    auto* src = rt::make<StepSource>();
    PtTraceDC* trace = PtTraceDC::masterModelOptionsResultsPlots(nullptr, src, int32_t(options), -1, 0x2);
    std::vector<float> y;
    if (!trace) return y;
    trace->dataSource(src);
    trace->dataSelector(rt::sel<"fill:forClient:">);
    trace->dataValidSelector(rt::sel<"traceable:">);
    if (window) static_cast<SelPC*>(trace->parameters()->at(0))->selectionKey(window);
    place_points(trace, {0, 3}, {1, 3});
    trace->requestFftSpectrumInfo();
    if (trace->fftSpectInfoValid()) {
      const auto& c = (*static_cast<CurveCltn*>(trace->fftSpectInfoCltn()))[0];
      y.resize(size_t(c.count));
      std::transform(c.items, c.items + c.count, y.begin(), [](flt_pnt2 p) { return p.y; });
    }
    trace->freeChildren();
    trace->free();
    src->free();
    return y;
  };
  const std::vector<float> fallback = spectrum(0x0001, 0);
  ASSERT_EQ(fallback.size(), 8u);
  EXPECT_EQ(fallback, spectrum(0x0201, 4));
  EXPECT_NE(fallback, spectrum(0x0201, 5));
}

}  // namespace
