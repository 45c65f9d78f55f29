// The frame-grabber layer over the acquisition device library: start-up of the acquisition
// system, opening the device in the live or the acquisition mode, live video, grabbing and
// copying frames into frame buffers.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/sys_info.h"

constexpr int kAcqLockWaitMs = 500;

// Start-up of record 0: calibration (through si_read_calibration), the system lock, binding,
// enumeration, the mode slots, the device opened in the acquisition and then the live mode.
int acq_mgrinit(int cal_file_num, const char* cal_path);
// Makes the mode of slot current on the primary camera and opens the device in it.
int pl_device_setup(sysInfo* si, uint32_t mode_id);
// Starts (1) or stops (0) live video.
int fg_set_live(sysInfo* si, int on);
// Starts grabbing count frames in the acquisition mode.
int pl_grab_frames(sysInfo* si, int count, int flag);
// Copies grabbed frame `frame` (-1: the newest) into dest's stored window.
int pl_copy_frame(sysInfo* si, fbmat* dest, int frame, int timeout_s);
// Copies the current live frame into a one-frame buffer.
int pl_copy_fb(sysInfo* si, fbmat* dest);
void pl_stop(sysInfo* si);
// Grabs count frames into buckets 0 to count - 1 of dest (stopping live video for the time of
// the grab and restoring it on every path); 0 or the first error.
int fg_grab_buckets(sysInfo* si, fbmat* dest, int count, int timeout_s);
