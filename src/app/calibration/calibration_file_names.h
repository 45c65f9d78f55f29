// The names of the calibration files built from the instrument set-up ("@" in a file-name cell):
// the system error map, the system characterisation and the anti-vibration calibration.
#pragma once
#include <string>

namespace cal_names {

// A number formatted, its decimal point made a blank and every blank removed: "%05.1f" of 10.0
// gives "0100", "%03.1f" of 0.5 gives "05".
std::string squeezed(const char* format, double v);

// The calibrator kinds that name their files by objective: the microscope calibrators with an
// objective turret, the gauge's calibrator, and any other.
enum Kind { kOther, kMicroscope, kGauge };

// The gauge's field size for a nominal magnification (0 outside its table).
double gaugeFieldSize(double nominalMag);

// The system error name of a camera and set-up; "mag" is the objective's magnification (the
// gauge's field size for kGauge), "zoom" the image zoom.
std::string sysErrName(Kind kind, int boardType, int width, int height, double mag, double zoom);
// The characterisation and anti-vibration names; upward: the scan runs upward.
std::string sysCharName(double nominalMag, bool upward);
std::string antiVibrationName(double nominalMag, double zoom, bool upward);


}  // namespace cal_names
