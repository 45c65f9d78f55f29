// In-place complex FFTs of float data through FFTW (double precision inside, unless named single). Without the
// inverse flag the result is the sum over j of x[j] exp(+2 pi i j k / n), unscaled; with it the
// sum of x[j] exp(-2 pi i j k / n) divided by the number of points, so that the pair restores the
// input; two dimensions transform each axis alike.
//
// Plans are made once per size and direction with FFTW's measuring planner (immediate when the
// FFT configuration's wisdom knows the size) and kept, so repeated transforms of one size never
// plan again. The wrappers may run on several threads at once.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>

struct floatmat;

// One dimension: re and im are float arrays of n values. Two dimensions: re and im are floatmat
// records whose buffers hold n x n values row by row (their windows are not consulted, their
// sizes must cover n x n). n is below 2^15 in one dimension and below 2^14 in two.
// 0, ERR_BAD_PARAM (nothing touched) or ERR_NO_MEM.
[[nodiscard]] int u_fft(void* re, void* im, int32_t n, int32_t dims, int32_t inverse);

// The same without the size limit: length values in one dimension; in two, the width x height
// values of the floatmat records' windows (height rows of width columns). length >= 1.
[[nodiscard]] int u_fft_any(void* re, void* im, int32_t length, int32_t dims, int32_t inverse);

// Two dimensions of real data, rows x cols: the same spectrum as u_fft's forward transform of the
// data with a zero imaginary part (re and im receive rows x cols values; in may be re's buffer),
// at about half the cost. Its arithmetic is FFTW's own one-dimensional plans; at 512 x 512 on one
// core of an Intel Xeon (Ice Lake, 2.6 GHz) it takes as long as FFTW's two-dimensional
// real-to-complex plan writing only its half spectrum in double (0.86 against 0.87 ms at a load
// of 6 to 12 on 15 cores, 0.93 against 0.91 at 25 to 33), and a quarter less than that plan
// followed by the writing of the same two full float planes (1.20 and 1.24 ms): what remains is
// the mirrored half of the output, which the peer leaves out.
[[nodiscard]] int u_fft_real_forward_2d(const float* in, floatmat* re, floatmat* im, int32_t rows, int32_t cols);
// The same in single precision throughout (FFTW's float plans), for spectra that are looked at
// rather than measured from: 1.4 to 1.9 times as fast, with errors near 1e-7 of the largest
// value's size (the double transform's output is the exact spectrum rounded to float).
[[nodiscard]] int u_fft_real_forward_2d_single(const float* in, floatmat* re, floatmat* im, int32_t rows, int32_t cols);
// The real part of u_fft's inverse of the spectrum (divided by the number of points) into out
// (rows x cols; may be re's buffer, re and im then being left as they are otherwise).
[[nodiscard]] int u_fft_real_inverse_2d(const floatmat* re, const floatmat* im, float* out, int32_t rows, int32_t cols);

// Many transforms of one length n of real values, each to re^2 + im^2 of its bins 0 .. n / 2
// (in floats of the float re and im u_fft's forward transform of the values with a zero
// imaginary part gives), without writing the spectra out. The plan is taken when the object is
// made and kept until it goes, so that the transforms of a thread's many lines never wait on
// the planner's lock; ok() is false when plan or buffer could not be had. One thread's object.
class FftRealPower {
 public:
  explicit FftRealPower(int32_t n);
  ~FftRealPower();
  FftRealPower(const FftRealPower&) = delete;
  FftRealPower& operator=(const FftRealPower&) = delete;
  bool ok() const { return plan_ != nullptr; }
  int32_t length() const { return n_; }
  // in: n values; power: n / 2 + 1 values (may be in's buffer).
  void power(const float* in, float* power) const;

 private:
  int32_t n_;
  void* plan_ = nullptr;  // the kept plan, in use while the object lives
  void* buf_ = nullptr;   // its complex buffer
};

// Two dimensions, rows x cols: the real transform, sum over j of X[j] exp(+2 pi i j k / n) per axis,
// not divided by the number of points, of a spectrum X with X(-v, -u) = conj(X(v, u)), which
// needs only bins 0 .. cols / 2 of each row. half(y, bins) writes those bins of row y as (re, im)
// pairs; row(y, values) then receives row y of the result (cols values, valid during the call).
// Every half() call is made before the first row() call. From 2^18 points the calls are spread
// over the shared workers, each for rows of its own; the result is the same for any number of
// threads. 0, ERR_BAD_PARAM or ERR_NO_MEM (before any call).
class FftHalfRows {
 public:
  virtual void half(int32_t y, double* bins) = 0;
  virtual void row(int32_t y, const double* values) = 0;

 protected:
  ~FftHalfRows() = default;
};
[[nodiscard]] int u_fft_half_rows_2d(int32_t rows, int32_t cols, FftHalfRows& io);

// The widest vector instructions the wrappers' own loops use: 0 the baseline (SSE2), 1 AVX2 where
// the processor has it (the default). Answers the level in force before; for tests that hold the
// levels to one another.
int u_fft_set_vector_level(int level);

// Plans the wrappers have made in this process (a plan is made once per size and direction).
int64_t u_fft_plans_made();
// Destroys the kept plans and frees the calling thread's kept transform buffers (at exit, or to
// give their memory back).
void u_fft_release_plans();

// FFTW's planner and its wisdom are not reentrant: every use of them in the program (planning,
// destroying plans, importing and exporting wisdom) holds this lock.
std::mutex& u_fft_planner_lock();

// Held (with the planner lock) around every call of FFTW's measuring planner. Measuring a large
// size takes from seconds to minutes inside one FFTW call; when an exit request of the signal
// traps arrives meanwhile, the watch tells FFTW's planner to stop measuring, so the call returns
// at once with the best plan found so far (at least the estimated one, made first while the
// watch is held) and the program reaches its orderly exit within a moment. Costs nothing when
// the traps are not installed; with them, one quick estimate per new size.
class FftPlanningWatch {
 public:
  FftPlanningWatch();
  ~FftPlanningWatch();
  FftPlanningWatch(const FftPlanningWatch&) = delete;
  FftPlanningWatch& operator=(const FftPlanningWatch&) = delete;
  // True when an exit request cut the measurement short.
  bool cancelled() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
