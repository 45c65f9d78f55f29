// Radix-2 FFT in 32-bit integer arithmetic with Q15 twiddles and block scaling: whenever a stage
// could overflow, all data are halved and the halving counted, so a result equals the exact DFT
// times 2^-k with k the count.
//
// The sine and cosine tables are filled once per process and only read afterwards. The twiddle
// columns, the bit-reversal table, the window table and the shift total describe the length and
// direction set last by the calling thread: each thread has its own, so transforms on different
// threads never disturb each other, and one thread sets them before its transforms as usual. Each
// thread keeps the twiddles of both directions, so fxfft_twiddles and fxfft_bitrev_table return at
// once when the tables already hold what is asked (callers set them before every transform at no
// cost).
#pragma once
#include <cstdint>

#include "core/records.h"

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
extern thread_local int16_t fxfft_bitrev_index[kFxMaxLength];
extern thread_local int32_t fxfft_shift_total;

// Fills the sine and cosine tables (once; later calls return at once, from any thread).
void fxfft_init_tables();
// Twiddles for length n (a power of two up to 2048): direction 0 gives the transform
// sum x exp(+2 pi i j k / n), direction 1 the opposite sign. Fills the tables first when needed.
void fxfft_twiddles(int direction, int n);
void fxfft_bitrev_table(int n);
// The lanes of the transforms' vectors: 16 where the processor has 512-bit registers (and the
// build makes that copy), else 8; both give the same bits. fxfft_set_lanes chooses 8, or 16 where
// there is such a copy, for the whole process (tests compare the two), and answers the former.
int fxfft_lanes();
int fxfft_set_lanes(int lanes);
// In-place transform of n values (natural order in and out, no 1/n factor). The first
// free_stages stages are not tested for overflow; the halvings of the others are added to
// counters[slot] when counters is given.
void fxfft_transform(int32_t* re, int32_t* im, int n, int free_stages, int16_t* counters, int slot);
// Scales both arrays (n values each) so that the largest magnitude becomes 23100, truncating
// toward zero; all-zero data stay as they are.
void fxfft_prescale(int32_t* re, int32_t* im, int n);

// Pre-shifts both m x m matrices when their largest magnitude exceeds 23100 (adding the shifts to
// fxfft_shift_total) and answers the number of stages that cannot overflow (1 .. 9).
int fxfft_guard_stages(datamat* re, datamat* im, int m);
// Transforms the rows first_row .. last_row (the others hold zeros), then every column, of two
// square matrices of side m, in place; each pass evens out the halvings of its rows (columns) and
// adds them to fxfft_shift_total. reduced: m = 64, n = 1024 — each row and column is zero-padded to
// 1024 and only bins 0 .. 31 and 992 .. 1023 are kept, sampling the centre of the spectrum 16
// times more finely. The bit-reversal table for n must be set. Answers 0.
int fxfft_transform_2d(datamat* re, datamat* im, int n, int direction, int first_row, int last_row,
                       int window_size, bool reduced);
// The same transform (not reduced) of a real matrix: im holds zeros on entry and the transform
// after. Two rows are transformed at a time as one complex row and parted, and the columns of
// half the spectrum alone: columns n / 2 + 1 .. n - 1 are the conjugate mirror of columns
// n / 2 - 1 .. 1, exactly. About half the work. The result is the exact DFT times 2^-fxfft_shift_total within the
// rounding of the stages, as fxfft_transform_2d's; not its bits, since the halvings fall where
// the packed rows need them. Sides below 32 take fxfft_transform_2d's own path.
int fxfft_transform_2d_real(datamat* re, datamat* im, int n, int direction, int first_row, int last_row);
// re := re^2 + im^2 as unsigned 32-bit over the h x h values; answers the largest.
uint32_t fxfft_power(datamat* re, datamat* im);
// Moves the zero frequency of both square matrices to the centre (of re alone when im is null).
void fxfft_swap_quadrants(datamat* re, datamat* im);
// Turns an n x n grid of phase counts (type 2: 2^17 per fringe, 1: 2^15, 0: 2^12), scaled by
// `scale` (taken as the nearest ratio of 16-bit integers), into the complex field of amplitude
// 32768; no-data points become 0 in both. Answers 0, or ERR_BAD_PARAM for another type (the
// grid left as it was).
int fxfft_load_rows(int32_t* const* phase, int32_t* const* imag, double scale, int n, int phase_res);
// Q15 windows: 3 Hann, 4 Hamming, 6 three-term and 7 four-term Blackman-Harris. Types 1 and above
// 7 are refused (1, table unchanged); 0, 2 and 5 answer 0 without building a table.
int fxfft_window_table(int type, int n);
// values[i] = (w[i] values[i] + 2^14) >> 15 with the window built for (type, n).
void fxfft_apply_window(int32_t* values, int n, int type);
// The ratio of two integers of at most 32767 nearest to x (|x| < 32768), by continued fractions.
void u_to_fraction(double x, int16_t* numerator, int16_t* denominator);
