// Centring the part under the instrument on its brightest area: the stage's X and Y bring the
// centre of the brightest box of an intensity image onto the centre of a reference window.
// Positions are the motion layer's (inches); the lateral resolution is metres per pixel.
#pragma once
#include <cstdint>

#include "core/records.h"

struct sysInfo;
struct acParms;

// Centres on an image the caller holds: box sizes in pixels (truncated); *box, when given,
// receives the brightest box; report_only 1 or more leaves the stage where it is. Pushes the
// joystick (off) and the position reports (off) and pops them on every exit.
[[nodiscard]] int af_auto_center_data(sysInfo* si, const datamat* image, const windowInfo* reference, double box_w,
                                      double box_h, double lateral_res, windowInfo* box, int32_t report_only);
// The same on an image it acquires with the caller's bucket count, ramp and light level (one
// bucket as it is, saturation kept; several as their mean intensity). A request with a ramp
// calibration or the automatic light level is ERR_INVALID_PARAM.
[[nodiscard]] int af_auto_center_acquire(sysInfo* si, const acParms* parms, const windowInfo* reference, double box_w,
                                         double box_h, double lateral_res);
