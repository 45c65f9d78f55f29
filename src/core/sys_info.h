// The system-information records of the instrument layer: four of them, one per instrument, all
// in one process-wide array. The library start-up clears them and marks their handles closed;
// the instrument layer defines and fills everything else, and grows this record as it does.
#pragma once
#include <cstdint>

constexpr int kSysInfoCount = 4;
constexpr int kSysInfoHandles = 5;
constexpr uint64_t kClosedHandle = ~uint64_t(0);
constexpr int kSysInfoCameras = 4;

// The light-level control of one camera.
struct sysCamera {
  int32_t llc_mode;     // 0 manual, else automatic
  int16_t light_level;
};

struct sysInfo {
  uint64_t handles[kSysInfoHandles];  // device and port handles; kClosedHandle = not open
  int8_t grab_skip;                   // frames skipped between grabbed frames (undersample - 1)
  double camera_rate;                 // frames per second of the camera
  double zAxisBacklash;               // Z-axis backlash, micrometres; also the scan's margin
  int32_t current_camera;             // index into cameras
  sysCamera cameras[kSysInfoCameras];
  int32_t board_type;                 // the instrument board
  int32_t system_type;
  int32_t auto_llc;                   // the instrument can control the light level itself
};

extern sysInfo sysInfoTable[kSysInfoCount];
