// The camera's dark calibration: for every camera mode and every subsampling factor (1, 2 and 4)
// the defective pixels found from a stack of dark frames, written to the camera's bad-pixel file,
// and the dark level measured and written to that configuration's pedestal file. The camera must
// see no light. Both leave the acquisition mode, its subsampling and live video as they found them.
#pragma once
#include "core/records.h"
#include "core/sys_info.h"

constexpr int kCamStackFrames = 120;  // dark frames a configuration's bad pixels come from
constexpr int kCamPedFrames = 100;    // dark frames a pedestal file sums

// 120 frames of the current acquisition mode over its full window into fb (the mode's element
// size and depth). ERR_INVALID_PARAM while live video runs.
int cam_grab_stack(sysInfo* si, fbmat* fb);
// Bad pixels of every configuration: a configuration whose stack cannot be grabbed is left out.
// With write set, the bad-pixel file is written with one block per configuration and loaded.
// ERR_SYS_INFO_NOT_AVAIL, ERR_WRONG_INSTR_BOARD without a board, ERR_TIDEBASE_ABORTED when the
// user stops it (then nothing is written), or the first error.
int cam_bad_pix_calibrate_all(sysInfo* si, int write);
// The pedestal of the current configuration: the sum of 100 dark frames in the data file
// "cp_<mode>_<factor>_<w>x<h>_<rate>.dat" of the configuration directory, its header counting them.
int cam_ped_measure(sysInfo* si);
// A pedestal file per configuration; a configuration that fails has none and the others go on.
// The answer is that of restarting live video (tried a few times); without a record or a board
// ERR_SYS_INFO_NOT_AVAIL or ERR_WRONG_INSTR_BOARD.
int cam_ped_calibrate_all(sysInfo* si);
