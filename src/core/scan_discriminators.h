// Per-frame kernels of a scan: for every pixel they keep the frame of the largest rise in
// intensity against an earlier frame (the caller picks which) and, in a ring of R frames, the
// pixel's samples around that peak. Frame b goes to ring slot b mod R; a pixel keeps recording
// while its peak is at or after the guard frame g (b - R/2 once b is at least R/2 + 2, else 0),
// or while it has no peak yet; after that it is settled and its slot holds the frames around the
// peak. Frames are P pixels packed in 32-bit words, four 8-bit or two 16-bit pixels a word, the
// lower-addressed pixel in the lower bits.
//
// The rise is the signed difference with its low bits cleared (3 for 8-bit, 5 for 16-bit pixels),
// so a fall stays negative and never counts, and steps of noise below the cleared bits do not
// move the peak. A rise replaces the stored one only when it is strictly larger. The caller owns
// every array (peak frames and rises zeroed at the start of a scan); the kernels keep no state.
#pragma once
#include <cstdint>

// The settled-pixel record of the kernels that count settled pixels: flags[x] is 1 for a pixel
// found settled in the last call, 0 after a new peak; settled is the count of the last call. The
// caller ends the scan once settled / P reaches stop_fraction.
struct bailout_info {
  uint16_t* flags;
  int32_t settled;
  double stop_fraction;
};

// Guard frame of frame b for a ring of R frames.
int32_t discr_guard_frame(int32_t b, int32_t R);

void discr_peak_diff8(int32_t P, int32_t R, int32_t b, const uint32_t* cur, const uint32_t* earlier,
                      int32_t* peak_frame, uint8_t* ring, uint16_t* peak_rise);
void discr_peak_diff16(int32_t P, int32_t R, int32_t b, const uint32_t* cur, const uint32_t* earlier,
                       int32_t* peak_frame, uint16_t* ring, uint16_t* peak_rise);
void discr_peak_diff8_pts(int32_t P, int32_t R, int32_t b, const uint32_t* cur, const uint32_t* earlier,
                          int32_t* peak_frame, uint8_t* ring, uint16_t* peak_rise, bailout_info* bail);
void discr_peak_diff16_pts(int32_t P, int32_t R, int32_t b, const uint32_t* cur, const uint32_t* earlier,
                           int32_t* peak_frame, uint16_t* ring, uint16_t* peak_rise, bailout_info* bail);
// As discr_peak_diff8 with the absolute difference: a fall counts as much as a rise.
void discr_abs_diff8(int32_t P, int32_t R, int32_t b, const uint32_t* cur, const uint32_t* earlier,
                     int32_t* peak_frame, uint8_t* ring, uint16_t* peak_rise);
// Every 16th pixel (0, 16, 32, ...), the plain difference, peaks only: the ring is not touched.
void discr_sparse8(int32_t P, int32_t R, int32_t b, const uint32_t* cur, const uint32_t* earlier,
                   int32_t* peak_frame, uint8_t* ring, uint16_t* peak_rise);
void discr_sparse16(int32_t P, int32_t R, int32_t b, const uint32_t* cur, const uint32_t* earlier,
                    int32_t* peak_frame, uint16_t* ring, uint16_t* peak_rise);
// Focus sampling: every other pixel of every other row (rows of row_len pixels), the plain
// difference; the guard is b - R/2 as soon as b passes R/2, and a pixel without a peak stops
// recording then.
void discr_focus8(int32_t P, int32_t R, int32_t b, const uint32_t* cur, const uint32_t* earlier,
                  int32_t* peak_frame, uint8_t* ring, uint16_t* peak_rise, int32_t row_len);
