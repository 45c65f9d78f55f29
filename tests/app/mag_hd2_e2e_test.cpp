// The second ABS geometry application measuring on the simulated white-light profiler: its choice
// of pre-connect extraction reaches the acquisition record that the connection is handed, and a
// measurement without it connects the whole window and finds no slider.
#include <gtest/gtest.h>

#include "core/map/data_extent.h"
#include "instrument/acquisition/acq_parms.h"
#include "profiler_rig.h"
#include "support/capture_printf.h"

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

}  // namespace
