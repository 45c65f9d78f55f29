// Frames between a frame queue and a 16-bit frames record, and queues copied into queues. A
// queue's saturation level is max = 2^elem_res - 1; its buckets are rows of its stored window.
#pragma once
#include <cstdint>

#include "core/map/frame_modulation.h"
#include "core/records.h"

// Frames from a queue: mt_copy_fb_to_ac and mt_copy_fb_bucket_to_ac (core/map/frame_modulation.h).
// Each frame of src into the queue's bucket of the same number: values below max as they are
// (one byte each in an 8-bit queue), every other value as max. src's window equal to the queue's
// acquired or stored window, else ERR_WINDOWS_MISMATCHED;
// ERR_PARAM_OUT_OF_RANGE for a queue with fewer buckets than frames, ERR_BAD_PARAM without resolution.
[[nodiscard]] int mt_copy_ac_to_fb(const acmat* src, fbmat* fb);
// dst's number of buckets of src (equal acquired and stored windows, src holding that many, else
// ERR_WINDOWS_MISMATCHED; ERR_INVALID_PARAM for another element size).
[[nodiscard]] int mt_copy_fb(const fbmat* src, fbmat* dst);
// dst's acquired window of each bucket both hold, from src's; ERR_IMPROPER_WINDOW unless it lies
// inside src's acquired window, ERR_INVALID_PARAM for another element size.
[[nodiscard]] int mt_copy_fb_subwindow(const fbmat* src, fbmat* dst);
