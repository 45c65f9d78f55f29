// Which lateral calibrator an application creates: the calibrator window's class and its panel's,
// chosen from the application's family and the instrument it found.
#pragma once

namespace app {

enum class CalFamily { kMicroscope, kInterferometer, kGauge, kMultiSurface, kOther };

struct CalInstrument {
  bool compatible = false;  // a compatible instrument was found
  int hardwareType = -1;    // the system type of the system-information record
  int boardType = 0;        // the instrument-board type (8: the CAN board)
  int zoomChangerKind = 0;  // 0 none, 1 encoded, 2 motorised
  bool useVexorCal = false; // the diagnostic option "Use VexorCal"
};

struct CalChoice {
  const char* calibrator;  // null: the application has no calibrator
  const char* panel;
};

CalChoice calibrator_class_choice(CalFamily family, const CalInstrument& inst);

}  // namespace app
