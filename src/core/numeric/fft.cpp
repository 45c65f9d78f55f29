#include "core/numeric/fft.h"

#include <fftw3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <memory>
#include <thread>
#include <type_traits>
#if defined(__linux__)
#include <sys/mman.h>
#endif
#include <vector>

#include "core/errors.h"
#include "core/records.h"
#include "core/system/parallel_bands.h"
#include "core/system/signal_trap.h"

namespace {

// kind: 0 complex to complex, 1 real to half spectrum (in place, padded rows), 3 real columns to
// their half spectra (a block of kColumnBlock columns, out of place), 4 one row, complex, out of
// place, 5 and 6 a block of kHalfBlock columns of a half spectrum, and the last, fewer, columns
// (in place, n1 the transform's columns), 7 one row's half spectrum to real values (in place).
// single: FFTW's single-precision plan (kinds 3 and 4).
struct PlanKey {
  int rank, n0, n1, sign, kind = 0;
  bool single = false;
  bool operator==(const PlanKey&) const = default;
};

// One of the two plans, as the key says.
struct KeptPlan {
  PlanKey key;
  fftw_plan plan;
  fftwf_plan planf;
  int users;          // callers executing it; guarded by the planner lock
  uint64_t last_use;  // for dropping the least recently used
};

void destroy(KeptPlan& p) {
  if (p.planf) fftwf_destroy_plan(p.planf);
  if (p.plan) fftw_destroy_plan(p.plan);
}

// The two precisions of the real transform's passes: FFTW's double and single-precision types.
struct Double {
  using Real = double;
  using Complex = fftw_complex;
  static constexpr bool kSingle = false;
  static fftw_plan plan(const KeptPlan* p) { return p->plan; }
};
struct Single {
  using Real = float;
  using Complex = fftwf_complex;
  static constexpr bool kSingle = true;
  static fftwf_plan plan(const KeptPlan* p) { return p->planf; }
};
void execute_r2c(fftw_plan p, double* in, fftw_complex* out) { fftw_execute_dft_r2c(p, in, out); }
void execute_r2c(fftwf_plan p, float* in, fftwf_complex* out) { fftwf_execute_dft_r2c(p, in, out); }
void execute_dft(fftw_plan p, fftw_complex* in, fftw_complex* out) { fftw_execute_dft(p, in, out); }
void execute_dft(fftwf_plan p, fftwf_complex* in, fftwf_complex* out) { fftwf_execute_dft(p, in, out); }
fftw_plan plan_columns(int n, int howmany, double* in, int is, fftw_complex* out, int os) {
  return fftw_plan_many_dft_r2c(1, &n, howmany, in, nullptr, 1, is, out, nullptr, 1, os, FFTW_MEASURE);
}
fftwf_plan plan_columns(int n, int howmany, float* in, int is, fftwf_complex* out, int os) {
  return fftwf_plan_many_dft_r2c(1, &n, howmany, in, nullptr, 1, is, out, nullptr, 1, os, FFTW_MEASURE);
}
fftw_plan plan_row(int n, fftw_complex* in, fftw_complex* out) {
  return fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_MEASURE);
}
fftwf_plan plan_row(int n, fftwf_complex* in, fftwf_complex* out) {
  return fftwf_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_MEASURE);
}

constexpr size_t kMaxPlans = 32;
// Columns transformed together by the two-dimensional real transform, and the size of map from
// which it spreads its work over the shared worker threads.
constexpr int kColumnBlock = 32;
constexpr size_t kParallelPoints = size_t(1) << 18;
// The largest map whose imaginary plane the column pass looks over as it gathers the real one.
constexpr size_t kCheckInGatherPoints = size_t(1) << 20;
// Buffers up to this many complex values stay with their thread between calls, grown to the
// largest transform the thread asked for: every transform up to 2048 x 2048 (64 MB for the
// complex one) reuses memory already mapped instead of faulting in fresh pages on each call,
// which at that size cost as much as the transform. Larger ones map their own and give it back.
// The second slot (the column blocks, which every worker thread of a spread transform keeps)
// stays small. u_fft_release_plans gives the calling thread's kept buffers back.
constexpr size_t kScratchValues = size_t(1) << 22;
constexpr size_t kBlockScratchValues = size_t(1) << 16;

// Entries are owned through pointers, so dropping one never moves another that is in use. The
// table lives as long as the process (plans may still run while static objects are destroyed).
std::vector<std::unique_ptr<KeptPlan>>& plans() {
  static auto* p = new std::vector<std::unique_ptr<KeptPlan>>;
  return *p;
}
uint64_t g_clock = 0;
int64_t g_made = 0;

// A buffer of count complex values: the thread's scratch (one of kSlots, so that a thread can
// hold more than one) when small enough, else its own.
constexpr int kSlots = 2;
class Buffer {
 public:
  explicit Buffer(size_t count, int slot = 0) {
    if (count <= (slot == 0 ? kScratchValues : kBlockScratchValues)) {
      Scratch& s = scratch(slot);
      if (s.capacity < count) {
        s.release();
        s.data = alloc_kept(count);
        s.capacity = s.data ? count : 0;
      }
      data_ = s.data;
    } else {
      data_ = fftw_alloc_complex(count);
      owned_ = true;
    }
  }
  ~Buffer() {
    if (owned_) fftw_free(data_);
  }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  fftw_complex* data() const { return data_; }
  // Frees the calling thread's kept buffers (none may be in use).
  static void release_kept() {
    for (int slot = 0; slot < kSlots; ++slot) scratch(slot).release();
  }

 private:
  struct Scratch {
    fftw_complex* data = nullptr;
    size_t capacity = 0;
    void release() {
      std::free(data);
      data = nullptr;
      capacity = 0;
    }
    ~Scratch() { release(); }
  };
  // A kept buffer of 2 MB or more lies on 2 MB boundaries with transparent huge pages asked
  // for: the transform's column passes touch every row of the buffer in turn, each on a page of
  // its own with 4 kB pages, and the address translations then miss their cache.
  static fftw_complex* alloc_kept(size_t count) {
    constexpr size_t kHuge = size_t(2) << 20;
    const size_t need = count * sizeof(fftw_complex);
    const size_t align = need >= kHuge ? kHuge : 64;
    const size_t bytes = (need + align - 1) / align * align;
    void* p = std::aligned_alloc(align, bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (p && align == kHuge) madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return static_cast<fftw_complex*>(p);
  }
  static Scratch& scratch(int slot) {
    thread_local Scratch s[kSlots];
    return s[slot];
  }
  fftw_complex* data_ = nullptr;
  bool owned_ = false;
};

// Finds or makes (with make, which may overwrite the arrays it plans on) the plan for the key and
// marks it in use; null when FFTW cannot plan.
template <class Make>
KeptPlan* acquire_with(const PlanKey& key, Make make) {
  std::lock_guard<std::mutex> lock(u_fft_planner_lock());
  auto& all = plans();
  for (auto& p : all)
    if (p->key == key) {
      ++p->users;
      p->last_use = ++g_clock;
      return p.get();
    }
  if (all.size() >= kMaxPlans) {  // drop the least recently used plan that is not running
    size_t oldest = all.size();
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i]->users == 0 &&
          (oldest == all.size() || all[i]->last_use < all[oldest]->last_use))
        oldest = i;
    if (oldest < all.size()) {
      destroy(*all[oldest]);
      all.erase(all.begin() + std::ptrdiff_t(oldest));
    }
  }
  decltype(make()) plan = nullptr;
  {
    FftPlanningWatch watch;
    plan = make();
  }
  if (!plan) return nullptr;
  ++g_made;
  KeptPlan kept{key, nullptr, nullptr, 1, ++g_clock};
  if constexpr (std::is_same_v<decltype(plan), fftwf_plan>)
    kept.planf = plan;
  else
    kept.plan = plan;
  all.push_back(std::make_unique<KeptPlan>(kept));
  return all.back().get();
}

// The plans of kinds 0 and 1, made in place on buf.
KeptPlan* acquire(const PlanKey& key, fftw_complex* buf) {
  return acquire_with(key, [&]() -> fftw_plan {
    double* r = reinterpret_cast<double*>(buf);
    if (key.kind == 1) return fftw_plan_dft_r2c_2d(key.n0, key.n1, r, buf, FFTW_MEASURE);
    return key.rank == 1 ? fftw_plan_dft_1d(key.n0, buf, buf, key.sign, FFTW_MEASURE)
                         : fftw_plan_dft_2d(key.n0, key.n1, buf, buf, key.sign, FFTW_MEASURE);
  });
}

void release(KeptPlan* p) {
  std::lock_guard<std::mutex> lock(u_fft_planner_lock());
  --p->users;
}

// Answered by real_forward when the imaginary parts it was given to check hold a value other
// than +0; nothing has been written then.
constexpr int kNotReal = 1;
int real_forward(const float* in, float* re, float* im, int rows, int cols, const float* check_im);
int real_forward_2d(const float* in, float* re, float* im, int rows, int cols, const float* check_im);

// True when every imaginary value is +0: such data are real, and their forward transform is
// taken with FFTW's real-to-complex plans at about half the cost. The scan ends at the first
// other value; it reads the words' bits, so that -0 (which the complex path carries on as +0 in
// FFTW's sign) keeps the general path. Only the first values are scanned before the real path
// is taken: real_forward checks the rest as it converts the data, real_forward_2d before it
// begins.
bool all_plus_zero(const float* im, size_t count) {
  constexpr size_t kBlock = 256;
  size_t k = 0;
  for (; k + kBlock <= count; k += kBlock) {
    uint32_t any = 0;
    for (size_t j = 0; j < kBlock; ++j) {
      uint32_t bits;
      std::memcpy(&bits, im + k + j, sizeof bits);
      any |= bits;
    }
    if (any) return false;
  }
  for (; k < count; ++k) {
    uint32_t bits;
    std::memcpy(&bits, im + k, sizeof bits);
    if (bits) return false;
  }
  return true;
}

// The transform of count values laid out as rows x cols (rows = 1 in one dimension).
int transform(float* re, float* im, int rank, int rows, int cols, bool inverse) {
  const size_t count = size_t(rows) * size_t(cols);
  constexpr size_t kFirstScan = 256;
  if (!inverse && count > 1 && all_plus_zero(im, count < kFirstScan ? count : kFirstScan)) {
    const int err = real_forward(re, re, im, rows, cols, im);
    if (err != kNotReal) return err;
  }
  Buffer buf(count);
  fftw_complex* c = buf.data();
  if (!c) return ERR_NO_MEM;
  PlanKey key{rank, rank == 1 ? cols : rows, rank == 1 ? 0 : cols,
              inverse ? FFTW_BACKWARD : FFTW_FORWARD};
  KeptPlan* plan = acquire(key, c);  // before the data are written: measuring overwrites c
  if (!plan) return ERR_NO_MEM;
  for (size_t k = 0; k < count; ++k) {
    c[k][0] = re[k];
    c[k][1] = -double(im[k]);
  }
  fftw_execute_dft(plan->plan, c, c);
  release(plan);
  if (inverse) {
    const double scale = 1.0 / double(count);
    for (size_t k = 0; k < count; ++k) {
      re[k] = float(c[k][0] * scale);
      im[k] = float(-c[k][1] * scale);
    }
  } else {
    for (size_t k = 0; k < count; ++k) {
      re[k] = float(c[k][0]);
      im[k] = float(-c[k][1]);
    }
  }
  return 0;
}

size_t round_up(size_t n, size_t to) { return (n + to - 1) / to * to; }

// Bins from .. to - 1 of a row of the spectrum (FFTW's sign) to the output: its own row,
// conjugated into our sign, and, when the row has a mirror, that row reversed:
// X(-v, -u) = conj(X(v, u)), so bin x of row v lands unconjugated at column (cols - x) % cols of
// row -v. mr and mi point one past the mirrored row's end (bin x goes to mr[-x]) or are null.
// float(-d) is -float(d) exactly.
// The same serves single-precision rows, whose values are only parted and signed.
template <class Complex>
void put_row_scalar(const Complex* row, float* pr, float* pi, float* mr, float* mi, int from, int to) {
  for (int x = from; x < to; ++x) {
    const float a = float(row[x][0]), b = float(row[x][1]);
    pr[x] = a;
    pi[x] = -b;
    if (mr) {
      mr[-x] = a;
      mi[-x] = b;
    }
  }
}

#if defined(__SSE2__)
// Bins x .. x + 3 parted into re and im (the im signed), and mirrored when mr is set.
inline void put_parted4(__m128 r4, __m128 i4, __m128 sign, float* pr, float* pi, float* mr, float* mi, int x) {
  _mm_storeu_ps(pr + x, r4);
  _mm_storeu_ps(pi + x, _mm_xor_ps(i4, sign));
  if (mr) {
    _mm_storeu_ps(mr - x - 3, _mm_shuffle_ps(r4, r4, _MM_SHUFFLE(0, 1, 2, 3)));
    _mm_storeu_ps(mi - x - 3, _mm_shuffle_ps(i4, i4, _MM_SHUFFLE(0, 1, 2, 3)));
  }
}
#endif

void put_row_sse2(const fftw_complex* row, float* pr, float* pi, float* mr, float* mi, int from,
                  int to) {
  int x = from;
#if defined(__SSE2__)
  const __m128 sign = _mm_set1_ps(-0.0f);
  for (; x + 4 <= to; x += 4) {
    const __m128d a0 = _mm_load_pd(row[x]), a1 = _mm_load_pd(row[x + 1]);
    const __m128d a2 = _mm_load_pd(row[x + 2]), a3 = _mm_load_pd(row[x + 3]);
    const __m128 r4 = _mm_movelh_ps(_mm_cvtpd_ps(_mm_unpacklo_pd(a0, a1)), _mm_cvtpd_ps(_mm_unpacklo_pd(a2, a3)));
    const __m128 i4 = _mm_movelh_ps(_mm_cvtpd_ps(_mm_unpackhi_pd(a0, a1)), _mm_cvtpd_ps(_mm_unpackhi_pd(a2, a3)));
    put_parted4(r4, i4, sign, pr, pi, mr, mi, x);
  }
#endif
  put_row_scalar(row, pr, pi, mr, mi, x, to);
}

#if defined(__x86_64__) || defined(__i386__)
#define TS_FFT_AVX2 1
// Bins x .. x + 7 parted into re and im (the im signed), and mirrored when mr is set.
__attribute__((target("avx2"), always_inline)) inline void put_parted8(__m256 r8, __m256 i8, __m256 sign,
                                                                       __m256i reverse, float* pr, float* pi,
                                                                       float* mr, float* mi, int x) {
  _mm256_storeu_ps(pr + x, r8);
  _mm256_storeu_ps(pi + x, _mm256_xor_ps(i8, sign));
  if (mr) {
    _mm256_storeu_ps(mr - x - 7, _mm256_permutevar8x32_ps(r8, reverse));
    _mm256_storeu_ps(mi - x - 7, _mm256_permutevar8x32_ps(i8, reverse));
  }
}

__attribute__((target("avx2"))) void put_row_avx2(const fftw_complex* row, float* pr, float* pi,
                                                  float* mr, float* mi, int from, int to) {
  const __m256 sign = _mm256_set1_ps(-0.0f);
  const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  int x = from;
  for (; x + 8 <= to; x += 8) {
    const double* d = row[x];
    const __m128 c0 = _mm256_cvtpd_ps(_mm256_loadu_pd(d)), c1 = _mm256_cvtpd_ps(_mm256_loadu_pd(d + 4));
    const __m128 c2 = _mm256_cvtpd_ps(_mm256_loadu_pd(d + 8)), c3 = _mm256_cvtpd_ps(_mm256_loadu_pd(d + 12));
    // re/im pairs of bins 0 1 | 4 5 and 2 3 | 6 7, then parted into the re and the im values
    const __m256 lo = _mm256_insertf128_ps(_mm256_castps128_ps256(c0), c2, 1);
    const __m256 hi = _mm256_insertf128_ps(_mm256_castps128_ps256(c1), c3, 1);
    const __m256 r8 = _mm256_shuffle_ps(lo, hi, 0x88), i8 = _mm256_shuffle_ps(lo, hi, 0xDD);
    put_parted8(r8, i8, sign, reverse, pr, pi, mr, mi, x);
  }
  put_row_scalar(row, pr, pi, mr, mi, x, to);
}
#endif

bool has_avx2() {
#if defined(TS_FFT_AVX2)
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

std::atomic<int> g_vector_level{1};

void put_row_sse2(const fftwf_complex* row, float* pr, float* pi, float* mr, float* mi, int from, int to) {
  int x = from;
#if defined(__SSE2__)
  const __m128 sign = _mm_set1_ps(-0.0f);
  for (; x + 4 <= to; x += 4) {
    const __m128 a = _mm_loadu_ps(row[x]), b = _mm_loadu_ps(row[x + 2]);
    const __m128 r4 = _mm_shuffle_ps(a, b, 0x88), i4 = _mm_shuffle_ps(a, b, 0xDD);
    put_parted4(r4, i4, sign, pr, pi, mr, mi, x);
  }
#endif
  put_row_scalar(row, pr, pi, mr, mi, x, to);
}

#if defined(TS_FFT_AVX2)
__attribute__((target("avx2"))) void put_row_avx2(const fftwf_complex* row, float* pr, float* pi,
                                                  float* mr, float* mi, int from, int to) {
  const __m256 sign = _mm256_set1_ps(-0.0f);
  const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  int x = from;
  for (; x + 8 <= to; x += 8) {
    // bins 0 1 | 2 3 and 4 5 | 6 7 as re/im pairs; the lane-wise parting gives 0 1 4 5 | 2 3 6 7,
    // which the 64-bit permutation puts in order
    const __m256 lo = _mm256_loadu_ps(row[x]), hi = _mm256_loadu_ps(row[x + 4]);
    const __m256 r8 = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(lo, hi, 0x88)), 0xD8));
    const __m256 i8 = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(lo, hi, 0xDD)), 0xD8));
    put_parted8(r8, i8, sign, reverse, pr, pi, mr, mi, x);
  }
  put_row_scalar(row, pr, pi, mr, mi, x, to);
}
#endif

template <class Complex>
using PutRowOf = void (*)(const Complex*, float*, float*, float*, float*, int, int);
using PutRow = PutRowOf<fftw_complex>;
template <class Complex = fftw_complex>
PutRowOf<Complex> put_row() {
#if defined(TS_FFT_AVX2)
  if (g_vector_level.load(std::memory_order_relaxed) > 0 && has_avx2()) return put_row_avx2;
#endif
  return put_row_sse2;
}

// The forward transform of real data through FFTW's half spectrum: rows x cols values, rows = 1
// in one dimension; more rows go to real_forward_2d. in may be re. With check_im, answers
// kNotReal when one of its values is not +0.
int real_forward(const float* in, float* re, float* im, int rows, int cols, const float* check_im) {
  if (rows > 1) return real_forward_2d(in, re, im, rows, cols, check_im);
  const int half = cols / 2 + 1;
  Buffer buf{size_t(half)};
  fftw_complex* c = buf.data();
  if (!c) return ERR_NO_MEM;
  KeptPlan* plan = acquire(PlanKey{2, 1, cols, FFTW_FORWARD, 1}, c);
  if (!plan) return ERR_NO_MEM;
  double* r = reinterpret_cast<double*>(c);
  // The check of the imaginary parts rides along with the conversion, which reads the same
  // places: one pass over the data instead of two.
  if (check_im) {
    uint32_t any = 0;
    int x = 0;
#if defined(__SSE2__)
    __m128i bits4 = _mm_setzero_si128();
    for (; x + 4 <= cols; x += 4) {
      const __m128 f = _mm_loadu_ps(in + x);
      bits4 = _mm_or_si128(bits4, _mm_loadu_si128(reinterpret_cast<const __m128i*>(check_im + x)));
      _mm_store_pd(r + x, _mm_cvtps_pd(f));
      _mm_store_pd(r + x + 2, _mm_cvtps_pd(_mm_movehl_ps(f, f)));
    }
    any |= uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi32(bits4, _mm_setzero_si128())) != 0xFFFF);
#endif
    for (; x < cols; ++x) {
      uint32_t bits;
      std::memcpy(&bits, check_im + x, sizeof bits);
      any |= bits;
      r[x] = in[x];
    }
    if (any) {
      release(plan);
      return kNotReal;
    }
  } else {
    for (int x = 0; x < cols; ++x) r[x] = in[x];
  }
  fftw_execute_dft_r2c(plan->plan, r, c);
  release(plan);
  // The bins beyond the half are the mirrored ones, X(-u) = conj(X(u)), written from the same
  // half spectrum in one pass.
  const int mirrored = cols - half;  // bins 1 .. mirrored have a mirror beyond the half
  const PutRow put = put_row();
  re[0] = float(c[0][0]);
  im[0] = float(-c[0][1]);
  put(c, re, im, re + cols, im + cols, 1, mirrored + 1);
  put(c, re, im, nullptr, nullptr, mirrored + 1, half);
  return 0;
}

inline uint32_t word_of(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Columns x0 .. x0 + width - 1 of the rows x cols map in, as doubles, one column after the other
// (column stride gs), so that FFTW transforms each from contiguous memory. The rows of the map
// are a page apart in a large map, each on a page of its own for the hardware's prefetcher: the
// loop asks for the lines a few rows ahead itself. With check (a map of the same shape), the bits
// of its values at the same places are or-ed into *bits as they go: the look for an imaginary
// part other than +0 rides along with the gather instead of taking a pass of its own.
void gather_columns(const float* in, int rows, int cols, int x0, int width, double* g, size_t gs,
                    const float* check = nullptr, uint32_t* bits = nullptr) {
  constexpr int kAhead = 8;
  int y = 0;
#if defined(__SSE2__)
  __m128i seen = _mm_setzero_si128();
#endif
  uint32_t seen1 = 0;
  for (; y + 2 <= rows; y += 2) {
    const float* s0 = in + size_t(y) * cols + x0;
    const float* s1 = s0 + cols;
    const float* c0 = check ? check + size_t(y) * cols + x0 : nullptr;
    if (y + kAhead + 1 < rows)
      for (int b = 0; b < width; b += 16) {
        __builtin_prefetch(s0 + size_t(kAhead) * cols + b, 0, 3);
        __builtin_prefetch(s1 + size_t(kAhead) * cols + b, 0, 3);
        if (c0) {
          __builtin_prefetch(c0 + size_t(kAhead) * cols + b, 0, 3);
          __builtin_prefetch(c0 + size_t(kAhead + 1) * cols + b, 0, 3);
        }
      }
    int b = 0;
#if defined(__SSE2__)
    if (c0)
      for (int k = 0; k + 4 <= width; k += 4)
        seen = _mm_or_si128(seen, _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c0 + k)),
                                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(c0 + cols + k))));
    for (; b + 4 <= width; b += 4) {
      const __m128 f0 = _mm_loadu_ps(s0 + b), f1 = _mm_loadu_ps(s1 + b);
      const __m128d l0 = _mm_cvtps_pd(f0), h0 = _mm_cvtps_pd(_mm_movehl_ps(f0, f0));
      const __m128d l1 = _mm_cvtps_pd(f1), h1 = _mm_cvtps_pd(_mm_movehl_ps(f1, f1));
      double* d = g + size_t(b) * gs + y;  // y even, gs even: 16-byte aligned
      _mm_store_pd(d, _mm_unpacklo_pd(l0, l1));
      _mm_store_pd(d + gs, _mm_unpackhi_pd(l0, l1));
      _mm_store_pd(d + 2 * gs, _mm_unpacklo_pd(h0, h1));
      _mm_store_pd(d + 3 * gs, _mm_unpackhi_pd(h0, h1));
    }
#endif
    if (c0)
      for (int k = b; k < width; ++k) seen1 |= word_of(c0[k]) | word_of(c0[cols + k]);
    for (; b < width; ++b) {
      g[size_t(b) * gs + y] = s0[b];
      g[size_t(b) * gs + y + 1] = s1[b];
    }
  }
  if (y < rows)
    for (int b = 0; b < width; ++b) {
      g[size_t(b) * gs + y] = in[size_t(y) * cols + x0 + b];
      if (check) seen1 |= word_of(check[size_t(y) * cols + x0 + b]);
    }
  if (bits) {
#if defined(__SSE2__)
    seen1 |= uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi32(seen, _mm_setzero_si128())) != 0xFFFF);
#endif
    *bits |= seen1;
  }
  // The block's columns beyond the map are transformed too (one plan serves every block); zeros
  // keep that work cheap.
  for (int b = width; b < kColumnBlock; ++b) std::memset(g + size_t(b) * gs, 0, size_t(rows) * sizeof(double));
}

// The same for the single-precision passes, which take the floats as they are: four rows at a
// time, each four-by-four tile turned over in registers (y a multiple of 4 and gs of 8 keep the
// stores on 16-byte boundaries).
void gather_columns(const float* in, int rows, int cols, int x0, int width, float* g, size_t gs) {
  constexpr int kAhead = 8;
  int y = 0;
  for (; y + 4 <= rows; y += 4) {
    const float* s0 = in + size_t(y) * cols + x0;
    if (y + kAhead + 3 < rows)
      for (int r = 0; r < 4; ++r)
        for (int b = 0; b < width; b += 16) __builtin_prefetch(s0 + size_t(kAhead + r) * cols + b, 0, 3);
    int b = 0;
#if defined(__SSE2__)
    for (; b + 4 <= width; b += 4) {
      __m128 r0 = _mm_loadu_ps(s0 + b), r1 = _mm_loadu_ps(s0 + cols + b);
      __m128 r2 = _mm_loadu_ps(s0 + 2 * size_t(cols) + b), r3 = _mm_loadu_ps(s0 + 3 * size_t(cols) + b);
      _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
      float* d = g + size_t(b) * gs + y;
      _mm_store_ps(d, r0);
      _mm_store_ps(d + gs, r1);
      _mm_store_ps(d + 2 * gs, r2);
      _mm_store_ps(d + 3 * gs, r3);
    }
#endif
    for (; b < width; ++b)
      for (int r = 0; r < 4; ++r) g[size_t(b) * gs + y + r] = s0[size_t(r) * cols + b];
  }
  for (; y < rows; ++y)
    for (int b = 0; b < width; ++b) g[size_t(b) * gs + y] = in[size_t(y) * cols + x0 + b];
  for (int b = width; b < kColumnBlock; ++b) std::memset(g + size_t(b) * gs, 0, size_t(rows) * sizeof(float));
}

// A block's column spectra (go apart) into the rows of the spectrum (hs apart, from h), bins rows
// of width values. The lines written a few rows on are fetched for writing ahead, as the rows
// are far apart.
template <class Complex>
void scatter_bins(const Complex* gout, size_t go, int bins, int width, Complex* h, size_t hs) {
  constexpr int kWriteAhead = 8;
  for (int v = 0; v < bins; ++v) {
    if (v + kWriteAhead < bins) {
      const char* ahead = reinterpret_cast<const char*>(h + size_t(v + kWriteAhead) * hs);
      for (size_t k = 0; k < size_t(width) * sizeof(Complex); k += 64) __builtin_prefetch(ahead + k, 1, 3);
    }
    Complex* dst = h + size_t(v) * hs;
    const Complex* src = gout + v;
    for (int k = 0; k < width; ++k) std::memcpy(dst[k], src[size_t(k) * go], sizeof(Complex));
  }
}

// The forward transform of real data, rows > 1, in the order that keeps each pass's data in the
// cache: blocks of columns are converted and transformed to their half spectra (FFTW's
// real-to-complex plan over the columns, rows / 2 + 1 bins each) into a spectrum held by rows;
// then each of those rows is transformed whole and written out at once, together with the
// mirrored row the half spectrum leaves out. Every value of the map is read once and every value
// of the result written once, and no pass over the whole map is added for the conversion or for
// filling in the mirrored half. in may be re; with check_im, answers kNotReal (nothing written)
// when one of its values is not +0.
template <class P>
int real_forward_2d_in(const float* in, float* re, float* im, int rows, int cols, const float* check_im) {
  using Complex = typename P::Complex;
  using Real = typename P::Real;
  const bool spread = size_t(rows) * size_t(cols) >= kParallelPoints;
  // The imaginary plane is looked over by the column pass, block by block as it gathers the
  // same places of the real one (in double precision; the single-precision transform takes real
  // data alone): nothing is written to re or im before the row pass, which starts only once the
  // whole plane has been seen to hold +0 alone. On a map of more than 2^20 values the rows of
  // the two planes a block reads are more pages than the processor keeps the translations of:
  // there the plane is read in a pass of its own, in order (on the workers in bands: on one
  // thread this read took a tenth of the transform's time on five).
  std::atomic<bool> not_real{false};
  const float* check_in_gather = check_im;
  if (check_im && size_t(rows) * size_t(cols) > kCheckInGatherPoints) {
    check_in_gather = nullptr;
    auto scan = [&](int32_t first, int32_t end) {
      if (!not_real.load(std::memory_order_relaxed) &&
          !all_plus_zero(check_im + size_t(first) * size_t(cols), size_t(end - first) * size_t(cols)))
        not_real = true;
    };
    u_parallel_bands(rows, 16, scan);
    if (not_real) return kNotReal;
  }
  const int bins = rows / 2 + 1;                    // column bins kept
  const size_t gs = round_up(size_t(rows), 8) + 8;  // doubles between gathered columns
  const size_t go = round_up(size_t(bins), 4);      // complex values between column spectra
  const size_t hs = round_up(size_t(cols), 4) + 4;  // complex values between spectrum rows
  // The strides are padded past multiples of 4 kB, which would put every row on the same cache
  // sets. Every part starts on a 64-byte boundary.
  //
  // Large maps spread both passes over the shared workers: column blocks and rows are
  // independent, each computed by one thread alone, so the result does not depend on how many
  // take part. The spectrum held by rows is shared, and so are the row buffers, one per share of
  // the rows (made here, so that the output is written whole or not at all); the column blocks'
  // buffers are the calling thread's share of the buffer and each worker's own kept scratch; a
  // worker that cannot get them leaves its blocks undone and says so before anything is written.
  const int32_t shares = spread ? std::min<int32_t>(bins, 4 * u_parallel_threads()) : 1;
  const size_t row_size = round_up(size_t(cols), 4);
  // Sizes in the precision's complex values (a real gathered column takes half as many); the
  // buffers themselves are counted in double complex values.
  const size_t gi_size = gs * kColumnBlock / 2;
  const size_t block_size = gi_size + go * kColumnBlock;
  auto doubles_for = [](size_t count) { return (count * sizeof(Complex) + sizeof(fftw_complex) - 1) / sizeof(fftw_complex); };
  Buffer buf(doubles_for(size_t(bins) * hs + size_t(shares) * row_size + block_size));
  Complex* h = reinterpret_cast<Complex*>(buf.data());
  if (!h) return ERR_NO_MEM;
  Complex* mine = h + size_t(bins) * hs;  // the calling thread's blocks
  Complex* row_buffers = mine + block_size;
  const std::thread::id caller = std::this_thread::get_id();
  // Both plans are made (measuring on the buffers) before the data are written.
  KeptPlan* columns = acquire_with(PlanKey{1, rows, 0, FFTW_FORWARD, 3, P::kSingle}, [&] {
    return plan_columns(rows, kColumnBlock, reinterpret_cast<Real*>(mine), int(gs), mine + gi_size, int(go));
  });
  if (!columns) return ERR_NO_MEM;
  KeptPlan* across = acquire_with(PlanKey{1, cols, 0, FFTW_FORWARD, 4, P::kSingle},
                                  [&] { return plan_row(cols, h, row_buffers); });
  if (!across) {
    release(columns);
    return ERR_NO_MEM;
  }
  std::atomic<bool> short_of_memory{false};
  auto column_blocks = [&](int32_t first, int32_t end) {
    const bool own = std::this_thread::get_id() == caller;
    Buffer workers(own ? 0 : doubles_for(block_size), 1);
    Complex* b = own ? mine : reinterpret_cast<Complex*>(workers.data());
    if (!b) {
      short_of_memory = true;
      return;
    }
    Real* gi = reinterpret_cast<Real*>(b);
    Complex* gout = b + gi_size;
    for (int32_t block = first; block < end; ++block) {
      const int x0 = block * kColumnBlock;
      const int width = cols - x0 < kColumnBlock ? cols - x0 : kColumnBlock;
      if constexpr (P::kSingle) {
        gather_columns(in, rows, cols, x0, width, gi, gs);
      } else {
        uint32_t bits = 0;
        gather_columns(in, rows, cols, x0, width, gi, gs, check_in_gather, check_in_gather ? &bits : nullptr);
        if (bits) not_real.store(true, std::memory_order_relaxed);
      }
      execute_r2c(P::plan(columns), gi, gout);
      scatter_bins(gout, go, bins, width, h + x0, hs);
    }
  };
  const auto put = put_row<Complex>();
  auto spectrum_rows = [&](int32_t first, int32_t end) {
    for (int32_t share = first; share < end; ++share) {
      Complex* row = row_buffers + size_t(share) * row_size;
      const int v_end = int(int64_t(bins) * (share + 1) / shares);
      for (int v = int(int64_t(bins) * share / shares); v < v_end; ++v) {
        execute_dft(P::plan(across), h + size_t(v) * hs, row);
        const size_t mv = size_t((rows - v) % rows);
        float* pr = re + size_t(v) * cols;
        float* pi = im + size_t(v) * cols;
        float* mr = mv != size_t(v) ? re + mv * cols + cols : nullptr;
        float* mi = mv != size_t(v) ? im + mv * cols + cols : nullptr;
        pr[0] = float(row[0][0]);
        pi[0] = float(-row[0][1]);
        put(row, pr, pi, mr, mi, 1, cols);
        if (mr) {  // after the rest of the mirrored row, whose last lines are then at hand
          mr[-cols] = float(row[0][0]);
          mi[-cols] = float(row[0][1]);
        }
      }
    }
  };
  const int32_t blocks = (cols + kColumnBlock - 1) / kColumnBlock;
  if (spread) u_parallel_bands(blocks, 1, column_blocks);
  else column_blocks(0, blocks);
  const bool go_on = !short_of_memory && !not_real.load();
  if (go_on && spread) u_parallel_bands(shares, 1, spectrum_rows);
  else if (go_on) spectrum_rows(0, shares);
  release(columns);
  release(across);
  if (not_real.load()) return kNotReal;
  return short_of_memory ? ERR_NO_MEM : 0;
}

int real_forward_2d(const float* in, float* re, float* im, int rows, int cols, const float* check_im) {
  return real_forward_2d_in<Double>(in, re, im, rows, cols, check_im);
}

// The transform of a Hermitian spectrum given by its half rows: the columns of the half spectrum
// transformed in place a block of kHalfBlock at a time (strided, as FFTW's own two-dimensional
// plans take them: the block's row segments are whole cache lines), then each row to its real
// values in place. Both passes are independent blocks and rows, so they spread over the shared
// workers; FFTW's two-dimensional plan is one thread's.
constexpr int kHalfBlock = 8;

int half_rows_2d(int rows, int cols, FftHalfRows& io) {
  const int half = cols / 2 + 1;
  const size_t hs = round_up(size_t(half), 4) + 4;  // complex values between rows, off 4 kB multiples
  Buffer buf(size_t(rows) * hs);
  fftw_complex* h = buf.data();
  if (!h) return ERR_NO_MEM;
  const int blocks = half / kHalfBlock, rest = half % kHalfBlock;
  auto columns = [&](int width, int x0) {
    return acquire_with(PlanKey{1, rows, cols, FFTW_BACKWARD, width == kHalfBlock ? 5 : 6}, [&] {
      const int n = rows;
      return fftw_plan_many_dft(1, &n, width, h + x0, nullptr, int(hs), 1, h + x0, nullptr, int(hs), 1,
                                FFTW_BACKWARD, FFTW_MEASURE);
    });
  };
  // The plans are made (measuring on the buffer) before the data are written.
  KeptPlan* block = blocks ? columns(kHalfBlock, 0) : nullptr;
  KeptPlan* last = rest ? columns(rest, blocks * kHalfBlock) : nullptr;
  KeptPlan* across = acquire_with(PlanKey{1, cols, 0, FFTW_BACKWARD, 7}, [&] {
    return fftw_plan_dft_c2r_1d(cols, h, reinterpret_cast<double*>(h), FFTW_MEASURE);
  });
  const bool planned = (block || !blocks) && (last || !rest) && across;
  if (!planned) {
    for (KeptPlan* p : {block, last, across})
      if (p) release(p);
    return ERR_NO_MEM;
  }
  auto fill = [&](int32_t first, int32_t end) {
    for (int32_t y = first; y < end; ++y) io.half(y, reinterpret_cast<double*>(h + size_t(y) * hs));
  };
  auto column_blocks = [&](int32_t first, int32_t end) {
    for (int32_t b = first; b < end; ++b) {
      fftw_complex* c = h + size_t(b) * kHalfBlock;
      fftw_execute_dft(b < blocks ? block->plan : last->plan, c, c);
    }
  };
  auto real_rows = [&](int32_t first, int32_t end) {
    for (int32_t y = first; y < end; ++y) {
      fftw_complex* c = h + size_t(y) * hs;
      double* r = reinterpret_cast<double*>(c);
      fftw_execute_dft_c2r(across->plan, c, r);
      io.row(y, r);
    }
  };
  const int32_t column_count = blocks + (rest ? 1 : 0);
  if (size_t(rows) * size_t(cols) >= kParallelPoints) {
    u_parallel_bands(rows, 16, fill);
    u_parallel_bands(column_count, 1, column_blocks);
    u_parallel_bands(rows, 16, real_rows);
  } else {
    fill(0, rows);
    column_blocks(0, column_count);
    real_rows(0, rows);
  }
  for (KeptPlan* p : {block, last, across})
    if (p) release(p);
  return 0;
}

// How often n can be halved before it drops to 1 or below: floor(log2(n)).
int halvings(int32_t n) {
  int h = 0;
  while (n > 1) {
    n >>= 1;
    ++h;
  }
  return h;
}

bool covers(const floatmat* m, int64_t count) {
  return m && m->matrix && int64_t(m->size) >= count;
}

}  // namespace

std::mutex& u_fft_planner_lock() {
  static std::mutex m;
  return m;
}

int u_fft(void* re, void* im, int32_t n, int32_t dims, int32_t inverse) {
  if (!re || !im || n < 1 || (dims != 1 && dims != 2)) return ERR_BAD_PARAM;
  if (halvings(n) > (dims == 1 ? 14 : 13)) return ERR_BAD_PARAM;
  if (dims == 1)
    return transform(static_cast<float*>(re), static_cast<float*>(im), 1, 1, n, inverse != 0);
  auto* r = static_cast<floatmat*>(re);
  auto* i = static_cast<floatmat*>(im);
  if (!covers(r, int64_t(n) * n) || !covers(i, int64_t(n) * n)) return ERR_BAD_PARAM;
  return transform(r->matrix, i->matrix, 2, n, n, inverse != 0);
}

int u_fft_any(void* re, void* im, int32_t length, int32_t dims, int32_t inverse) {
  if (!re || !im || (dims != 1 && dims != 2)) return ERR_BAD_PARAM;
  if (dims == 1) {
    if (length < 1) return ERR_BAD_PARAM;
    return transform(static_cast<float*>(re), static_cast<float*>(im), 1, 1, length,
                     inverse != 0);
  }
  auto* r = static_cast<floatmat*>(re);
  auto* i = static_cast<floatmat*>(im);
  if (!r->matrix || !i->matrix) return ERR_BAD_PARAM;
  int rows = r->window.height, cols = r->window.width;
  if (rows < 1 || cols < 1) return ERR_BAD_PARAM;
  if (!covers(r, int64_t(rows) * cols) || !covers(i, int64_t(rows) * cols)) return ERR_BAD_PARAM;
  return transform(r->matrix, i->matrix, 2, rows, cols, inverse != 0);
}

int u_fft_real_forward_2d(const float* in, floatmat* re, floatmat* im, int32_t rows, int32_t cols) {
  if (!in || !re || !im || rows < 1 || cols < 1) return ERR_BAD_PARAM;
  const int64_t count = int64_t(rows) * cols;
  if (!covers(re, count) || !covers(im, count)) return ERR_BAD_PARAM;
  return real_forward(in, re->matrix, im->matrix, rows, cols, nullptr);
}

int u_fft_real_forward_2d_single(const float* in, floatmat* re, floatmat* im, int32_t rows, int32_t cols) {
  if (!in || !re || !im || rows < 1 || cols < 1) return ERR_BAD_PARAM;
  const int64_t count = int64_t(rows) * cols;
  if (!covers(re, count) || !covers(im, count)) return ERR_BAD_PARAM;
  return real_forward_2d_in<Single>(in, re->matrix, im->matrix, rows, cols, nullptr);
}

int u_fft_real_inverse_2d(const floatmat* re, const floatmat* im, float* out, int32_t rows, int32_t cols) {
  if (!re || !im || !out || rows < 1 || cols < 1) return ERR_BAD_PARAM;
  const int64_t count = int64_t(rows) * cols;
  if (!covers(re, count) || !covers(im, count)) return ERR_BAD_PARAM;
  // The real part of the inverse is the inverse of the spectrum's Hermitian part, which is what
  // the half-spectrum transform takes; in FFTW's sign that part is the conjugate's. Every row's
  // half is read before the first row is written, so out may be re's buffer.
  struct Io final : FftHalfRows {
    const float *re, *im;
    float* out;
    int rows, cols;
    double scale;
    void half(int32_t y, double* bins) override {
      const int my = (rows - y) % rows;
      const float* r0 = re + size_t(y) * cols;
      const float* i0 = im + size_t(y) * cols;
      const float* r1 = re + size_t(my) * cols;
      const float* i1 = im + size_t(my) * cols;
      for (int x = 0; x <= cols / 2; ++x) {
        const int mx = (cols - x) % cols;
        bins[2 * x] = 0.5 * (double(r0[x]) + r1[mx]);
        bins[2 * x + 1] = 0.5 * (-double(i0[x]) + i1[mx]);
      }
    }
    void row(int32_t y, const double* values) override {
      float* o = out + size_t(y) * cols;
      for (int x = 0; x < cols; ++x) o[x] = float(values[x] * scale);
    }
  } io;
  io.re = re->matrix;
  io.im = im->matrix;
  io.out = out;
  io.rows = rows;
  io.cols = cols;
  io.scale = 1.0 / double(count);
  return half_rows_2d(rows, cols, io);
}

FftRealPower::FftRealPower(int32_t n) : n_(n) {
  if (n < 1) return;
  auto* c = fftw_alloc_complex(size_t(n / 2 + 1));
  if (!c) return;
  buf_ = c;
  plan_ = acquire(PlanKey{2, 1, n, FFTW_FORWARD, 1}, c);  // real_forward's plan
}

FftRealPower::~FftRealPower() {
  if (plan_) release(static_cast<KeptPlan*>(plan_));
  fftw_free(buf_);
}

void FftRealPower::power(const float* in, float* power) const {
  // Both loops in vectors of four: -O2 vectorises no loop of a run-time length.
  using Floats4 = float __attribute__((vector_size(16)));
  using Doubles4 = double __attribute__((vector_size(32)));
  const int n = n_, half = n / 2 + 1;
  auto* c = static_cast<fftw_complex*>(buf_);
  double* r = reinterpret_cast<double*>(c);
  int x = 0;
  for (; x + 4 <= n; x += 4) {
    Floats4 f;
    std::memcpy(&f, in + x, sizeof f);
    const Doubles4 d = __builtin_convertvector(f, Doubles4);
    std::memcpy(r + x, &d, sizeof d);
  }
  for (; x < n; ++x) r[x] = in[x];
  fftw_execute_dft_r2c(static_cast<KeptPlan*>(plan_)->plan, r, c);
  int k = 0;
  for (; k + 2 <= half; k += 2) {  // two bins: (re, im, re, im)
    Doubles4 d;
    std::memcpy(&d, c + k, sizeof d);
    const Floats4 f = __builtin_convertvector(d, Floats4);
    const Floats4 q = f * f;
    power[k] = q[0] + q[1];
    power[k + 1] = q[2] + q[3];
  }
  for (; k < half; ++k) {
    const float a = float(c[k][0]), b = float(c[k][1]);
    power[k] = a * a + b * b;
  }
}

int u_fft_half_rows_2d(int32_t rows, int32_t cols, FftHalfRows& io) {
  if (rows < 1 || cols < 1) return ERR_BAD_PARAM;
  return half_rows_2d(rows, cols, io);
}

int u_fft_set_vector_level(int level) {
  return g_vector_level.exchange(level < 0 ? 0 : level > 1 ? 1 : level);
}

int64_t u_fft_plans_made() {
  std::lock_guard<std::mutex> lock(u_fft_planner_lock());
  return g_made;
}

void u_fft_release_plans() {
  Buffer::release_kept();
  std::lock_guard<std::mutex> lock(u_fft_planner_lock());
  auto& all = plans();
  for (size_t i = all.size(); i-- > 0;)
    if (all[i]->users == 0) {
      destroy(*all[i]);
      all.erase(all.begin() + std::ptrdiff_t(i));
    }
}

// The watch polls for the exit request from a thread of its own: the planning thread is inside
// FFTW for the whole measurement. FFTW reads its time limit while it measures, so setting it to
// zero from the watch thread ends the search at its next check; that write is the one access to
// the planner not under the planner lock (the measuring thread holds it), and it is a single
// value the planner only reads.
// A limit must already be set when the planning call starts: only then does FFTW plan by rising
// patience, making the quick estimated plan before it measures, so that a cut returns that plan
// at once. Cut without one, a first measurement of a size falls back to an unpruned search that
// takes longer than the measurement itself (tens of seconds for 2^20 points). While the watch is
// held the limit is therefore one that never runs out, or zero when an exit is already pending.
constexpr double kNeverEndingLimit = 1e9;  // seconds

struct FftPlanningWatch::State {
  std::mutex lock;
  std::condition_variable wake;
  bool done = false;
  std::atomic<bool> cancelled{false};
  std::thread thread;
};

FftPlanningWatch::FftPlanningWatch() {
  if (u_exit_request_fd() < 0) return;  // no traps, no exit requests
  state_ = std::make_unique<State>();
  State* s = state_.get();
  fftw_set_timelimit(u_exit_requested() ? 0.0 : kNeverEndingLimit);
  fftwf_set_timelimit(u_exit_requested() ? 0.0 : kNeverEndingLimit);
  s->thread = std::thread([s] {
    std::unique_lock<std::mutex> g(s->lock);
    while (!s->done) {
      if (u_exit_requested()) {
        s->cancelled = true;
        fftw_set_timelimit(0.0);
        fftwf_set_timelimit(0.0);
        return;
      }
      s->wake.wait_for(g, std::chrono::milliseconds(20));
    }
  });
}

FftPlanningWatch::~FftPlanningWatch() {
  if (!state_) return;
  {
    std::lock_guard<std::mutex> g(state_->lock);
    state_->done = true;
  }
  state_->wake.notify_all();
  state_->thread.join();
  fftw_set_timelimit(FFTW_NO_TIMELIMIT);
  fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
}

bool FftPlanningWatch::cancelled() const { return state_ && state_->cancelled; }
