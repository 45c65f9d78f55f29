// The per-frame contrast kernels of the focus scans. Each reads one camera frame (a table of row
// pointers over the evaluation window) at a fixed sparse pattern of pixels, keeps for every pixel
// the largest contrast seen so far and the index of the frame where it was seen (a tie keeps the
// earlier frame), and gives the frame's total contrast. The caller clears both maps before a scan.
#pragma once
#include <cstdint>

// Fringe contrast: d = |current - earlier| (earlier = the frame two before), counted in the total
// when d >= threshold. Rows come in a period of 12: 4 dense rows (every pixel), then 8 sparse rows
// (groups of 4 pixels, 8 skipped). Columns at or past the width are never read, whatever the
// width. elem_size 1 reads bytes, anything else 16-bit values.
void af_fringe_contrast_frame8(const uint8_t* const* cur, const uint8_t* const* earlier, int rows, int width,
                               int32_t frame, int32_t threshold, int32_t* const* frame_map,
                               uint16_t* const* contrast_map, int64_t* total);
void af_fringe_contrast_frame16(const uint16_t* const* cur, const uint16_t* const* earlier, int rows, int width,
                                int32_t frame, int32_t threshold, int32_t* const* frame_map,
                                uint16_t* const* contrast_map, int64_t* total);
void af_fringe_contrast_frame(const void* const* cur, const void* const* earlier, int rows, int width, int32_t frame,
                              int32_t threshold, int32_t* const* frame_map, uint16_t* const* contrast_map,
                              int64_t* total, int elem_size);

// Image contrast: the Roberts cross |p(j, c) - p(j + 1, c + 1)| + |p(j, c + 1) - p(j + 1, c)| on
// rows j with j mod 8 < 4 (j < rows - 1), at columns k, k + 1, k + 2 of every group of 8 whose
// mask byte is nonzero (a column whose right neighbour lies past the width is left out). Every
// evaluated contrast adds to the total; the contrast map keeps at most 65535 (a 16-bit frame's
// cross can reach twice that). elem_size below 2 reads bytes, else 16-bit values.
void af_image_contrast_frame8(const uint8_t* const* rows_in, int rows, int width, int32_t frame,
                              const uint8_t* const* mask_rows, int32_t* const* frame_map,
                              uint16_t* const* contrast_map, int64_t* total);
void af_image_contrast_frame16(const uint16_t* const* rows_in, int rows, int width, int32_t frame,
                               const uint8_t* const* mask_rows, int32_t* const* frame_map,
                               uint16_t* const* contrast_map, int64_t* total);
void af_image_contrast_frame(const void* const* rows_in, int rows, int width, int32_t frame,
                             const uint8_t* const* mask_rows, int32_t* const* frame_map,
                             uint16_t* const* contrast_map, int64_t* total, int elem_size);
