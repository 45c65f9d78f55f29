// The focus and tilt errors a measuring pattern run predicts for the next position of a line from
// the height map just measured: a cylinder fitted to the map is evaluated where the next position
// lies in the camera's field (its offset from the current position over the lateral resolution),
// against the fit's centre, the scan's middle and the height the stage's roll and pitch add over
// that offset; the tilt is the slope of the fit across one field around that point.
#pragma once
#include <cstdint>

struct datamat;

struct ScFitInputs {
  const datamat* map = nullptr;  // phase counts, fitted over its own window
  int32_t w = 0, h = 0;          // the camera's extent in pixels
  double r = 0;                  // lateral resolution, length unit per pixel
  double k = 0;                  // length unit per phase count
  double dx = 0, dy = 0;         // current position - next position, length unit
  bool haveTilt = false;         // the roll and pitch axes' positions, degrees
  double rollDeg = 0, pitchDeg = 0;
  bool haveScan = false;  // the scan length, length unit
  double scanLength = 0;
  int32_t angUnit = 33;  // the unit of the predicted tilts
};

struct ScFitPrediction {
  double focusError = 0, tiltX = 0, tiltY = 0;
};

// All 0 when the fit fails (the diagnostic line says why).
ScFitPrediction sc_pat_predict_by_fit(const ScFitInputs& in);
