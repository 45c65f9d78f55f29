// Radix-2 FFT in 32-bit integer arithmetic with Q15 twiddles and block scaling: whenever a stage
// could overflow, all data are halved and the halving counted, so a result equals the exact DFT
// times 2^-k with k the count.
//
// The sine and cosine tables are filled once per process and only read afterwards. The twiddle
// columns, the bit-reversal table, the window table and the shift total describe the length and
// direction set last by the calling thread: each thread has its own, so transforms on different
// threads never disturb each other, and one thread sets them before its transforms as usual.
#pragma once
#include <cstdint>

// Q15 one.
constexpr int32_t kFxOne = 32768;
// Every component lies within +-kFxLimit before a stage whose inputs are tested.
constexpr int32_t kFxLimit = 23100;
// The longest transform.
constexpr int kFxMaxLength = 2048;

// entry i = sin (cos) of 2 pi i / 2048 times 32768, truncated toward zero, i = 0 .. 2048.
extern int32_t fxfft_sin_table[kFxMaxLength + 1];
extern int32_t fxfft_cos_table[kFxMaxLength + 1];
extern bool fxfft_tables_ready;
extern thread_local int32_t fxfft_window_values[kFxMaxLength];
extern thread_local int32_t fxfft_tw_cos[kFxMaxLength + 1];
extern thread_local int32_t fxfft_tw_sin[kFxMaxLength + 1];
extern thread_local int32_t fxfft_tw_sum[kFxMaxLength + 1];
extern thread_local int32_t fxfft_tw_diff[kFxMaxLength + 1];
extern thread_local int16_t fxfft_bitrev_index[kFxMaxLength];
extern thread_local int32_t fxfft_shift_total;

// Fills the sine and cosine tables (once; later calls return at once, from any thread).
void fxfft_init_tables();
// Twiddles for length n (a power of two up to 2048): direction 0 gives the transform
// sum x exp(+2 pi i j k / n), direction 1 the opposite sign. Fills the tables first when needed.
void fxfft_twiddles(int direction, int n);
void fxfft_bitrev_table(int n);
// In-place transform of n values (natural order in and out, no 1/n factor). The first
// free_stages stages are not tested for overflow; the halvings of the others are added to
// counters[slot] when counters is given.
void fxfft_transform(int32_t* re, int32_t* im, int n, int free_stages, int16_t* counters, int slot);
// Scales both arrays (n values each) so that the largest magnitude becomes 23100, truncating
// toward zero; all-zero data stay as they are.
void fxfft_prescale(int32_t* re, int32_t* im, int n);
