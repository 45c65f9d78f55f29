// The bundled simulated CAN interferometer's calibration file, as the rig's record takes it.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/sys_info.h"
#include "files/syscal/syscal.h"
#include "instrument/can_sim.h"
#include "test_data.h"

// The bundled instrument's calibration file as the program reads it: its system and board, and
// the parts in use (the rig's record keeps its camera, ramps and light set-up).
inline void bundled_instrument(sysInfo& s) {
  auto cal = std::make_unique<sysInfo>();
  ASSERT_EQ(syscal_read_record(cal.get(), (std::string(TS_BUNDLED_CFG) + "/CanRqi.cal").c_str()), 0);
  EXPECT_EQ(cal->system_type, 23);
  EXPECT_EQ(cal->board_type, 8);
  EXPECT_EQ(cal->llc[0].rangeHigh, s.llc[0].rangeHigh);
  EXPECT_EQ(cal->llc[0].target, s.llc[0].target);
  s.usePzt = cal->usePzt, s.useLaps = cal->useLaps, s.useWand = cal->useWand, s.useZoom = cal->useZoom;
  s.useFocusNdw = cal->useFocusNdw, s.useDualBrushMotor = cal->useDualBrushMotor, s.ringSpot = cal->ringSpot;
  s.diffDiskRate = cal->diffDiskRate, s.diffDiskFraction = cal->diffDiskFraction;
  // The calibration's list of the camera's bad pixels (none here), which the acquisition marks.
  std::memcpy(s.calBadPixels, cal->calBadPixels, sizeof s.calBadPixels);
  ASSERT_NE(cal->can, nullptr);
  EXPECT_EQ(std::memcmp(cal->can->macAddress, SimCan::kMac, 6), 0) << "the bridge the rig's record finds";
  can_free_info(cal.get());
  si_free_text(&cal->calFilePath);
  si_free_text(&cal->rampConfigFile);
}
