// The second ABS geometry application measuring on the simulated white-light profiler: its choice
// of pre-connect extraction reaches the acquisition record that the connection is handed, and a
// measurement without it connects the whole window and finds no slider.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "analysis/white_light/fda_phase.h"
#include "cells/maps/region_cells.h"
#include "core/map/data_extent.h"
#include "instrument/acquisition/acq_parms.h"
#include "phase/bucket_phase.h"
#include "profiler_rig.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"

namespace {

constexpr int kW = 120, kH = 80;

void flat(SimWorld& w) { w.noise = 0; }

int32_t valid_points(const datamat* m) {
  int32_t n = 0;
  for (int i = 0; m && m->matrix && i < m->window.width * m->window.height; ++i) n += m->matrix[i] != kNoData;
  return n;
}

TEST(MagHd2E2E, TheExtractionChoiceReachesTheAcquisitionRecord) {
  CapturePrintf cap;
  userAbortFlag = 0;
  ProfilerRig r(flat, kW, kH, "MagHdApp2");
  ASSERT_TRUE(r.ok) << cap.text();
  App2* app = r.app;
  test_cells::on(app, "P_REMOVE_FRINGES");
  auto* option = dynamic_cast<SelPC*>(app->valueCellWithIdent("P_CONNECT_OPTION"));
  ASSERT_NE(option, nullptr) << "the application's choice of extraction";
  auto& ap = *static_cast<acqParms*>(app->acqParmsPtr());
  for (int32_t key : {4, 5, 0}) {
    SCOPED_TRACE(key);
    option->selectionKey(key);
    r.measure->press();
    ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
    EXPECT_EQ(ap.connect_option, key);
  }
  EXPECT_EQ(ap.slider_found, 0);
  EXPECT_GT(valid_points(static_cast<datamat*>(app->cnmatPtr())), kW * kH * 9 / 10);
  userAbortFlag = 0;
}

// The region model's pixels with a region, as the model generator's numpy counts them.
int32_t model_region_points(const std::string& listing) {
  std::istringstream in(listing);
  int32_t n = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    std::string word;
    int32_t id = 0, count = 0;
    if (l >> word && word == "id" && l >> id >> count) n += count;
    if (word == "bar") break;
  }
  return n;
}

// A phase scan analysed by the seven-bucket phase within the envelope ("Phase 1") over the
// simulator's phase-scan ramp: Measure hands the connection the scan's intensity, the centred
// model's regions keep their phase and nothing else does.
TEST(MagHd2E2E, APhaseScanExtractsTheCentredModelsRegions) {
  CapturePrintf cap;
  userAbortFlag = 0;
  // The program installs the white-light phase types' bucket phase at start-up; so does this one.
  fda_set_bucket_phase(&ac_phase_fb);
  InTempDir here;
  const int32_t regionPoints = model_region_points(run_shell(
      "/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/region_model_fixtures.py " + here.dir.path()));
  ASSERT_GT(regionPoints, 0);
  ProfilerRig r(flat, kW, kH, "MagHdApp2");
  ASSERT_TRUE(r.ok) << cap.text();
  App2* app = r.app;
  test_cells::on(app, "P_REMOVE_FRINGES");
  auto* model = dynamic_cast<RegionModelDC*>(app->perform(rt::sel<"regionModelDC">).obj());
  ASSERT_NE(model, nullptr);
  auto* path = rt::make<rt::CharString>((here.dir / "solid.mdl").c_str());
  rt::CharString* refused = model->loadModelFrom(path, 1);
  path->free();
  ASSERT_EQ(refused, nullptr) << refused->str();
  r.cal->resolutionValue = model->lateralRes() * 1000;  // the model's camera: mm a pixel
  sysInfo* si = r.rig->si;
  int phaseRamp = -1;
  for (int k = 0; k < si->rampCount && phaseRamp < 0; ++k) {
    const rampInfo& e = si->rampTable[k];
    if (e.hdr.rampType == 17 && std::fabs(e.hdr.cameraRate - 60) < 0.1 && std::fabs(e.hdr.objMag - 10) < 0.2)
      phaseRamp = k;
  }
  ASSERT_GE(phaseRamp, 0) << "the simulator's phase-scan ramp for the 10X objective";
  test_cells::sel(app, "P_SCAN_TYPE", 4096);
  app->setFdaResSelections();
  test_cells::sel(app, "P_FDA_RES", 20);
  auto* length = dynamic_cast<SelPC*>(app->valueCellWithIdent("P_SCAN_LENGTH"));
  ASSERT_NE(length, nullptr);
  if (!length->hasKey(phaseRamp)) length->addKeyLabelSTR(phaseRamp, " 30 um phase F2");
  length->selectionKey(phaseRamp);
  auto* option = dynamic_cast<SelPC*>(app->valueCellWithIdent("P_CONNECT_OPTION"));
  ASSERT_NE(option, nullptr);
  option->selectionKey(4);
  r.measure->press();
  ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
  auto& ap = *static_cast<acqParms*>(app->acqParmsPtr());
  EXPECT_EQ(ap.connect_option, 4);
  EXPECT_EQ(ap.slider_found, 1);
  const auto* connected = static_cast<datamat*>(app->cnmatPtr());
  EXPECT_EQ(valid_points(connected), regionPoints);
  // Every point kept lies in the model's window placed at the scan window's centre.
  const windowInfo w = connected->window;
  const int32_t x0 = w.x + w.width / 2 - 30, y0 = w.y + w.height / 2 - 20;
  int32_t outside = 0;
  for (int y = 0; y < w.height; ++y)
    for (int x = 0; x < w.width; ++x) {
      const int32_t v = connected->matrix[y * w.width + x];
      if (v == kNoData) continue;
      outside += w.x + x < x0 || w.x + x >= x0 + 60 || w.y + y < y0 || w.y + y >= y0 + 40;
    }
  EXPECT_EQ(outside, 0);
  userAbortFlag = 0;
}

}  // namespace
