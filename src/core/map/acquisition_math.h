// Arithmetic for the acquisition side: the interlace offset of a camera, the scale of phase counts,
// and the scan parameters of a white-light scan.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/sys_info.h"

// Counts per fringe of a phase resolution code: 1 gives 32768, 2 gives 131072, any other 4096.
int32_t u_counts_per_fringe(int code);
// Adds round(C x / (2 (n + 1))) to every valid point of the rows whose camera row number is odd, C
// being the counts per fringe of the code. n = -1 (no divisor) changes nothing.
void mt_interlace_offset(datamat* m, int code, int n, double x);
// C x n x a / b x c x d x e, left to right in single precision.
float u_res_scale(int code, int n, float a, float b, float c, float d, float e);
// Scan parameters of a white-light scan from the camera rate, the frame skip and the Z backlash of
// the system record: the scan length grows by 5 plus the backlash; step per frame, start, frame
// count, settle count, end and offset follow. Every output may be null.
void ac_calc_swli_scan(const sysInfo* si, double* scan_len, double a, double b, int direction, uint8_t centred,
                       double* start, int* frames, double* step, int* count, double* end, double* offset);
