// The interferometer calibrator's values: the plano resolution scaled by the encoded zoom, the SDC
// resolution of a record, the radius table and the values line (strings from Python's printf);
// and the table of which calibrator each application family creates for its instrument.
#include "app/calibration/orvane_cal_values.h"

#include "app/calibration/calibrator_choice.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(OrvaneCalValues, ZoomScaledResolution) {
  const struct {
    float r, calZoom, override, cur, want;
  } rows[] = {
      {0.002f, 2, 0, 4, 0.001f},   // calibrated at zoom 2, read at 4: half
      {0.002f, 2, 0, 1, 0.004f},   {0.002f, 0, 0, 4, 0.002f},  // calibrated without a zoom
      {0.002f, 2, 0, 0, 0.002f},   // no zoom now
      {0.002f, 2, 8, 4, 0.0005f},  // the zoom handed in for one refresh wins
      {0, 2, 0, 4, 0},
  };
  for (const auto& r : rows)
    EXPECT_FLOAT_EQ(orvane_zoom_resolution(r.r, r.calZoom, r.override, r.cur), r.want) << r.calZoom << " " << r.cur;
}

TEST(OrvaneCalValues, ValuesLineAndRadiusTable) {
  sdcInfo sdc;
  std::memset(&sdc, 0, sizeof sdc);
  EXPECT_EQ(sdc_resolution(sdc), 0.0f);
  EXPECT_EQ(orvane_values_line(-1, 0, 0.0005f, "0.500 um/pixel", sdc), "undefined       0       infinity");
  EXPECT_EQ(orvane_values_line(0, 2, 0.0005f, "0.500 um/pixel", sdc), "undefined       0       infinity");
  EXPECT_EQ(orvane_values_line(1, 0, 0, "undefined", sdc), "undefined       0       infinity");
  EXPECT_EQ(orvane_values_line(0, 0, 0.0005f, "0.500 um/pixel", sdc), "0.500 um/pixel     0       infinity  ");
  // An invalid record shows nothing for the spherical set-up, whatever the plano calibration.
  EXPECT_EQ(orvane_values_line(0, 1, sdc_resolution(sdc), "undefined", sdc), "undefined       0       infinity");

  sdc.valid = 1;
  sdc.na = 0.24;
  sdc.radCrv = 0.025;
  sdc.latRes = 0.00015147865689935203;
  EXPECT_FLOAT_EQ(sdc_resolution(sdc), 0.15147866f);
  EXPECT_EQ(orvane_values_line(1, 1, sdc_resolution(sdc), "151.5 um/pixel", sdc),
            "151.5 um/pixel    0.24      25.00  mm   ");

  const struct {
    double mm;
    const char* want;
  } radii[] = {{0.005, "5.000 um"},   {0.05, "50.00  um"},   {0.5, "500.0   um"},
               {5, "5.000 mm"},       {50, "50.00  mm"},     {500, "500.0   mm"},
               {5000, "5.000  m"},    {50000, "50.00   m"},  {500000, "500.0    m"},
               // Each band ends below its bound: the bound itself is the next band's.
               {0.01, "10.00  um"},   {0.1, "100.0   um"},  {1, "1.000 mm"},
               {10, "10.00  mm"},     {100, "100.0   mm"},  {1000, "1.000  m"},
               {10000, "10.00   m"},  {100000, "100.0    m"}};
  for (const auto& r : radii) EXPECT_EQ(orvane_radius_text(r.mm), r.want) << r.mm;
}

}  // namespace

namespace {

TEST(CalibratorChoice, FamilyAndInstrumentTable) {
  using app::CalFamily;
  using app::CalInstrument;
  auto inst = [](bool compatible, int type, int board = 1, int zoom = 0, bool vexor = false) {
    CalInstrument i;
    i.compatible = compatible;
    i.hardwareType = type;
    i.boardType = board;
    i.zoomChangerKind = zoom;
    i.useVexorCal = vexor;
    return i;
  };
  const struct {
    CalFamily family;
    CalInstrument inst;
    const char *cal, *panel;
  } rows[] = {
      {CalFamily::kMicroscope, inst(true, 22, 8, 1), "VexorCal2", "VexorCalCntrlr2"},
      {CalFamily::kMicroscope, inst(true, 0, 8, 2), "VexorCal2", "VexorCalCntrlr2"},
      {CalFamily::kMicroscope, inst(true, 31, 8, 1), "VexorCal2", "VexorCalCntrlr2"},
      {CalFamily::kMicroscope, inst(true, 22, 1, 1), "VexorCal", "VexorCalCntrlr"},   // not the CAN board
      {CalFamily::kMicroscope, inst(true, 22, 8, 0), "VexorCal", "VexorCalCntrlr"},   // no zoom changer
      {CalFamily::kMicroscope, inst(true, 3, 8, 1), "VexorCal", "VexorCalCntrlr"},
      {CalFamily::kMicroscope, inst(true, 16), "FTPCal", "FTPCalCntrlr"},
      // The microscope types keep the microscope calibrator even when no instrument suits the
      // application; only the CAN board with a zoom changer brings the second one.
      {CalFamily::kMicroscope, inst(false, 0), "VexorCal", "VexorCalCntrlr"},
      {CalFamily::kMicroscope, inst(false, 22, 8, 0), "VexorCal", "VexorCalCntrlr"},
      {CalFamily::kMicroscope, inst(false, 31, 1, 1), "VexorCal", "VexorCalCntrlr"},
      {CalFamily::kMicroscope, inst(false, 0, 8, 1), "VexorCal2", "VexorCalCntrlr2"},
      {CalFamily::kMicroscope, inst(false, 3), "OrvaneCal", "OrvaneCalCntrlr"},
      {CalFamily::kMicroscope, inst(false, 3, 1, 0, true), "VexorCal", "VexorCalCntrlr"},
      {CalFamily::kInterferometer, inst(true, 14), "TarnCal", "TarnCalCntrlr"},
      {CalFamily::kInterferometer, inst(true, 17), "PeraluxCal", "PeraluxCalCntrlr"},
      {CalFamily::kInterferometer, inst(false, 17), "OrvaneCal", "OrvaneCalCntrlr"},
      {CalFamily::kInterferometer, inst(true, 8), "OrvaneCal", "OrvaneCalCntrlr"},
      {CalFamily::kGauge, inst(false, -1), "FTPCal", "FTPCalCntrlr"},
      {CalFamily::kMultiSurface, inst(true, 14), "OrvaneCal", "OrvaneCalCntrlr"},
  };
  for (const auto& r : rows) {
    const app::CalChoice c = app::calibrator_class_choice(r.family, r.inst);
    EXPECT_STREQ(c.calibrator, r.cal) << int(r.family) << " type " << r.inst.hardwareType;
    EXPECT_STREQ(c.panel, r.panel) << int(r.family) << " type " << r.inst.hardwareType;
  }
  const app::CalChoice none = app::calibrator_class_choice(CalFamily::kOther, inst(true, 14));
  EXPECT_EQ(none.calibrator, nullptr);
  EXPECT_EQ(none.panel, nullptr);
}

}  // namespace
