// The gauge's four surfaces A-D cut from its measurements, and the difference map DC: the camera
// image is split at its middle column, each half showing one side of the part.
#pragma once
#include <cstdint>

#include "core/records.h"

// Setup-type keys: bits 1 right side only, 2 both sides, 4 one measurement, 8 two, 16 zero gage.
enum : int32_t {
  kFtpRightOne = 5,
  kFtpBothOne = 6,
  kFtpRightTwo = 9,
  kFtpBothTwo = 10,
  kFtpRightZero = 21,
  kFtpBothZero = 22,
};
enum : int { kFtpSurfA = 0, kFtpSurfB = 1, kFtpSurfC = 2, kFtpSurfD = 3 };

// Messages answered by the cutting.
enum : int {
  kMsgFtpNoLeftData = 839,   // " No valid data points from the left surface. "
  kMsgFtpNoRightData = 843,  // " No valid data points from the right surface. "
  kMsgFtpInternal = 614,     // " Internal error "
  kMsgFtpInconsistent = 325, // " Data is inconsistent with setup type. "
  kMsgFtpWrongSetup = 1047,  // " Data setup type is inconsistent with this application. "
};

// The surface slots of one gauge application, zero-filled when created.
struct ftpSurfaces {
  int32_t acValid[4];
  int32_t heightValid[4];
  int32_t dcValid;
  acmat ac[4];
  datamat height[4];
  datamat dc;
};

void ftp_surfaces_init(ftpSurfaces* s);
void ftp_surfaces_free(ftpSurfaces* s);

// LEFT = (0, 0, W/2, H) and RIGHT = (W/2, 0, W - W/2, H) of a camera extent at the origin.
int ftp_split_window(const windowInfo* camera, windowInfo* left, windowInfo* right);

// One measurement's raw data: its frames and height map, each with its validity.
struct ftpMeasurement {
  const acmat* ac;
  bool acValid;
  const datamat* cn;
  bool cnValid;
};

// Cuts one measurement into the surfaces that the setup type gives it: 0 or a message number.
// surfType is 0 for one-measurement setups, 101 and 102 for the first and second measurement.
// splitCoord is the measurement header's camera split coordinate (> 0 when split).
int ftp_process_measurement(ftpSurfaces* s, int32_t setup, int surfType, int splitCoord, const windowInfo* camera,
                            const ftpMeasurement& m);

// DC = plane(D) - plane(C) over DC's window; 0, or an error number (DC then stays invalid). With
// C or D invalid DC stays invalid and the answer is 0.
int ftp_calc_dc(ftpSurfaces* s);

// Whether the setup type is one of the gauge's six.
bool ftp_is_setup(int32_t setup);
