// Moving intensity frames between acmat records, double maps and height maps.
#pragma once

#include "core/map/matrix_resize.h"
#include "core/records.h"

// Copies dst's number of frames and takes src's intensity range. ERR_WINDOWS_MISMATCHED unless
// the windows are equal and src holds at least that many frames.
[[nodiscard]] int mt_copy_ac_frames(const acmat* src, acmat* dst);
// Frame 0 to doubles; 0xFFFF becomes the no-value marker. ERR_WINDOWS_MISMATCHED.
[[nodiscard]] int mt_copy_ac_to_double(const acmat* src, doublemat* dst);
// Values in 0..65534 truncated into frame 0, everything else 0xFFFF. ERR_WINDOWS_MISMATCHED.
[[nodiscard]] int mt_copy_double_to_ac(const doublemat* src, acmat* dst);
// The same for rows first .. end - 1 of frame 0 (ERR_PARAM_OUT_OF_RANGE for rows outside the window).
[[nodiscard]] int mt_copy_ac_rows_to_double(const acmat* src, doublemat* dst, int32_t first, int32_t end);
[[nodiscard]] int mt_copy_double_rows_to_ac(const doublemat* src, acmat* dst, int32_t first, int32_t end);
// dst's window of each of the frames both hold, copied from src's; ERR_IMPROPER_WINDOW unless
// dst's window lies inside src's.
[[nodiscard]] int mt_copy_ac_subwindow(const acmat* src, acmat* dst);
// A height map into a one-frame record: values 0 .. 0xFFFE kept, negative ones, larger ones and
// no value 0xFFFF. ERR_WINDOWS_MISMATCHED, ERR_INVALID_PARAM unless dst holds one frame.
[[nodiscard]] int mt_copy_data_to_ac(const datamat* src, acmat* dst);
// The one frame of src into a height map, 0xFFFF as no value; errors as above.
[[nodiscard]] int mt_copy_ac_to_data(const acmat* src, datamat* dst);
// mt_under_sample_crunch_ac, the 2:1 under-sampling of frame 0, lives beside the height maps'
// in core/map/matrix_resize.h, where the instrument library's scan focus reaches it.
