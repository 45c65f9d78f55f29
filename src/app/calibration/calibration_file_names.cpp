/*
 * Composes calibration file names from camera size, magnification, zoom and scan direction, using
 * fixed-width numbers stripped of their decimal point.
 */
#include "app/calibration/calibration_file_names.h"

#include <cmath>
#include <cstdio>

#include "core/instrument_types.h"

namespace cal_names {

std::string squeezed(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  std::string out;
  for (const char* p = buf; *p; ++p)
    if (*p != '.' && *p != ' ') out += *p;
  return out;
}

double gaugeFieldSize(double m) {
  const double mags[] = {0.8, 1.0, 1.7, 4.0}, sizes[] = {75, 65, 35, 15};
  // The tolerance absorbs rounding: 1.005 still finds 65, while 2.0 matches no entry and gives 0.
  for (int i = 0; i < 4; ++i)
    if (std::fabs(m - mags[i]) <= 0.01) return sizes[i];
  return 0;
}

std::string sysErrName(Kind kind, int board, int width, int height, double mag, double zoom) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d%04d", width, height);
  std::string name = buf;
  if (kind == kMicroscope && (board == kBoardVktr || board == kBoardCan)) {
    // With 640 by 480, magnification 10.0 and zoom 0.5 the name becomes "06400480010005.dat".
    name += squeezed("%05.1f", mag) + squeezed("%03.1f", zoom);
  } else if (kind == kGauge && board == kBoardFtp) {
    // A field size of 65 adds "65"; other set-ups keep the camera size alone.
    std::snprintf(buf, sizeof buf, "%2.0f", mag);
    name += buf;
  }
  return name + ".dat";
}

std::string sysCharName(double nominalMag, bool upward) {
  return squeezed("%05.1f", nominalMag) + (upward ? "U" : "D") + ".syc";
}

std::string antiVibrationName(double nominalMag, double zoom, bool upward) {
  return squeezed("%05.1f", nominalMag) + squeezed("%03.1f", zoom) + (upward ? "U" : "D") + ".avc";
}


}  // namespace cal_names
