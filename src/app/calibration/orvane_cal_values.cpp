/*
 * Works out the figures and texts the interferometer panel displays, and keeps no state between
 * calls. orvane_zoom_resolution and sdc_resolution yield a resolution for the plano and the
 * spherical case, with 0 standing for none. orvane_values_line joins the caller's text for it with
 * the record's N.A. and the radius from orvane_radius_text.
 */
#include "app/calibration/orvane_cal_values.h"

#include <cstdio>

float orvane_zoom_resolution(float r, float calZoom, float zoomOverride, float zoomCur) {
  if (r == 0) return 0;
  if (calZoom == 0) return r;
  const float z = zoomOverride != 0 ? zoomOverride : zoomCur;
  if (z == 0) return r;
  // Magnifying more means less length per pixel: 0.004 calibrated at zoom 1 becomes 0.002 at zoom
  // 2.
  return r * (calZoom / z);
}

float sdc_resolution(const sdcInfo& sdc) { return sdc.valid ? static_cast<float>(sdc.latRes * 1000) : 0.0f; }

std::string orvane_radius_text(double R, bool plainUnits) {
  struct Row {
    double below, scale;
    const char* unit;
    int decimals;
  } static constexpr kRows[] = {
      {0.01, 1000, "um", 3},   {0.1, 1000, " um", 2},   {1, 1000, "  um", 1},
      {10, 1, "mm", 3},        {100, 1, " mm", 2},      {1000, 1, "  mm", 1},
      {10000, 1e-3, " m", 3},  {100000, 1e-3, "  m", 2}, {1000000, 1e-3, "   m", 1},
  };
  char text[96];
  // The first row whose bound lies above R wins, so the rows must stay in ascending order: 0.05
  // takes the second row and reads 50.00 in um.
  for (const Row& row : kRows)
    if (R < row.below) {
      const char* unit = !plainUnits ? row.unit : row.scale > 1 ? "um" : row.scale < 1 ? "m " : "mm";
      std::snprintf(text, sizeof text, "%*.*f %s", 5, row.decimals, R * row.scale, unit);
      return text;
    }
  // No unit is defined for a kilometre and more: the radius in millimetres as it is.
  std::snprintf(text, sizeof text, "%g mm", R);
  return text;
}

std::string orvane_values_line(int aperture, int resType, float resolution, const std::string& resText,
                               const sdcInfo& sdc, bool plainUnits) {
  if ((aperture != 0 && aperture != 1) || (resType != 0 && resType != 1) || resolution == 0)
    return "undefined       0       infinity";
  std::string res = resText;
  if (plainUnits && res.size() > 8 && res.compare(res.size() - 8, 8, " m/pixel") == 0) res += ' ';
  char text[256];
  if (resType == 0) {
    std::snprintf(text, sizeof text, "%s     %s       %s  ", res.c_str(), "0", "infinity");
  } else {
    // radCrv is kept in metres, while orvane_radius_text takes millimetres.
    std::snprintf(text, sizeof text, "%s   %*.*f      %s   ", res.c_str(), 5, 2, sdc.na,
                  orvane_radius_text(sdc.radCrv * 1000, plainUnits).c_str());
  }
  return text;
}
