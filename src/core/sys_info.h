// The instrument's system-information record.
//
// Stand-in: only the fields that the core library reads are here. The instrument device layer
// owns the full record and takes its place.
#pragma once
#include <cstdint>

struct sysInfo {
  int8_t grab_skip;      // frames skipped between grabbed frames (frame undersample minus one)
  double camera_rate;    // frames per second of the camera
  double zAxisBacklash;  // Z-axis backlash, micrometres; also the scan's margin
};
