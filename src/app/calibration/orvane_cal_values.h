// What the interferometer calibrator keeps and shows: the spherical distortion calibration record
// (copied as one block into the acquisition parameters), the plano resolution scaled by the
// encoded zoom, and the panel's values line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "core/sdc_info.h"
#include "instrument/acquisition/acq_parms.h"

// The acquisition takes the record as its own block: the fields it reads lie where the record keeps
// them.
static_assert(sizeof(acqSdcCal) == sizeof(sdcInfo) && offsetof(acqSdcCal, valid) == offsetof(sdcInfo, valid) &&
              offsetof(acqSdcCal, sdc_center_x) == offsetof(sdcInfo, centerPixX) &&
              offsetof(acqSdcCal, sdc_center_y) == offsetof(sdcInfo, centerPixY) &&
              offsetof(acqSdcCal, sdc_cal_diameter) == offsetof(sdcInfo, diamPix) &&
              offsetof(acqSdcCal, sdc_cal_radius) == offsetof(sdcInfo, radCrv) &&
              offsetof(acqSdcCal, sdc_cal_na) == offsetof(sdcInfo, na) &&
              offsetof(acqSdcCal, sdc_values) == offsetof(sdcInfo, latRes));

// The plano resolution r calibrated at encoded-zoom magnification calZoom, at the zoom now in use:
// zoomOverride when not 0, else zoomCur. r unchanged without a calibration zoom or a current one.
float orvane_zoom_resolution(float r, float calZoom, float zoomOverride, float zoomCur);

// The SDC resolution in mm per pixel: latRes x 1000 of a valid record, else 0.
float sdc_resolution(const sdcInfo& sdc);

// A radius of curvature in mm as the values line shows it: "%*.*f %s" with width 5 and the
// table's decimals and unit; the radius as it is in mm beyond the table.
// With plain units the unit texts carry no alignment blanks ("um", "mm", "m ").
std::string orvane_radius_text(double radiusMm, bool plainUnits = false);

// The values line under "   Resolution      N.A.      RadCrv     ". resText is the resolution's
// display text ("%5.*f unit", the base panel's resToDisplaySTR:) of resolution, which is the plano
// resolution for resType 0 and the SDC one for resType 1. With plain units the radius has plain
// unit texts and a resolution in metres reads "m/pixel " (the zoom interferometer's panel).
std::string orvane_values_line(int aperture, int resType, float resolution, const std::string& resText,
                               const sdcInfo& sdc, bool plainUnits = false);
