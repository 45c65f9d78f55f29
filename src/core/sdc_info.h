// The spherical distortion calibration record. The interferometer calibrators fill it, the
// system information keeps one per zoom (the calibration file holds its diameter, radius and
// sensor coordinates) and the acquisition takes it as one block, so its layout is fixed here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

struct sdcInfo {
  uint8_t valid;                  // 1 when the record holds a usable calibration
  double centerPixX, centerPixY;  // centre of the measured area, camera pixels
  double diamPix;                 // its diameter, camera pixels
  double diamM;                   // its diameter, metres
  double radCrv;                  // radius of curvature of the calibration sphere, metres
  double na;                      // (diamM / 2) / radCrv
  double latRes;                  // metres per pixel along the sphere
  float camCenter[2];             // the centre and the drawn diameter's ends, calibrated camera
  float camDiamEnd1[2];           // coordinates (mm on the sensor); the largest float = unset
  float camDiamEnd2[2];
};
static_assert(std::is_standard_layout_v<sdcInfo> && std::is_trivially_copyable_v<sdcInfo>);
static_assert(offsetof(sdcInfo, centerPixX) == 8 && offsetof(sdcInfo, centerPixY) == 16 &&
              offsetof(sdcInfo, diamPix) == 24 && offsetof(sdcInfo, diamM) == 32 && offsetof(sdcInfo, radCrv) == 40 &&
              offsetof(sdcInfo, na) == 48 && offsetof(sdcInfo, latRes) == 56 && offsetof(sdcInfo, camCenter) == 64 &&
              offsetof(sdcInfo, camDiamEnd1) == 72 && offsetof(sdcInfo, camDiamEnd2) == 80 && sizeof(sdcInfo) == 88);
