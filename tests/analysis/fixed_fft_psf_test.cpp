// The fixed-point FFT against the exact DFT scaled by its halvings (one and two dimensions, the
// reduced 64 -> 1024 mode), its guards, tables, windows and fractions; the point spread function of
// circular pupils against optics: Strehl ratio, the Airy pattern's first zero and encircled energy,
// and the transfer function against the diffraction-limited MTF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/spectral_fixture.h"
#include "analysis/kernels/fixed_fft.h"
#include "analysis/texture/spectra/point_spread_function.h"
#include "core/errors.h"
#include "core/test_maps.h"
#include "support/temp_dir.h"

namespace fixed_fft_psf_test {

namespace {

using cd = std::complex<double>;

// sum x exp(sign 2 pi i j k / n)
std::vector<cd> dft(const std::vector<cd>& x, int sign) {
  const int n = int(x.size());
  std::vector<cd> out(n);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j) out[k] += x[j] * std::polar(1.0, sign * 2 * M_PI * double(j) * k / n);
  return out;
}

TEST(FixedFft, OneDimensionIsTheExactDftScaledByItsHalvings) {
  std::mt19937 rng(1);
  // Lengths set again after others, and directions in both orders: the tables are kept between
  // calls, one set per direction.
  for (int n : {2, 16, 64, 512, 16}) {
    for (int direction : n == 16 ? std::vector<int>{1, 0, 1} : std::vector<int>{0, 1}) {
      std::uniform_int_distribution<int> u(-20000, 20000);
      std::vector<int32_t> re(n), im(n);
      std::vector<cd> x(n);
      for (int j = 0; j < n; ++j) re[j] = u(rng), im[j] = u(rng), x[j] = cd(re[j], im[j]);
      fxfft_bitrev_table(n);
      fxfft_twiddles(direction, n);
      int16_t counter[1] = {0};
      fxfft_transform(re.data(), im.data(), n, 1, counter, 0);
      const auto ref = dft(x, direction == 0 ? 1 : -1);
      const double scale = std::ldexp(1.0, -counter[0]);
      double worst = 0;
      for (int k = 0; k < n; ++k) worst = std::max(worst, std::abs(cd(re[k], im[k]) - ref[k] * scale));
      EXPECT_LT(worst, 3.0 * std::log2(n) + 4) << n << " " << direction;  // rounding per stage
    }
  }
}

// The transform's arithmetic written out plainly, one butterfly at a time: decimation in
// frequency over Q15 twiddles taken from the sine and cosine tables, every tested stage halving
// all values once when one lies outside +-23100, then the bit-reversed order. The transform must
// give these very bits (and halvings) at every length, direction and count of untested stages.
void plain_transform(std::vector<int32_t>& re, std::vector<int32_t>& im, int direction, int free_stages,
                     int* halvings) {
  const int n = int(re.size());
  int stages = 0;
  while ((1 << stages) < n) ++stages;
  for (int s = 1, half = n / 2; s <= stages; ++s, half /= 2) {
    if (s > free_stages) {
      bool over = false;
      for (int i = 0; i < n; ++i) over |= std::abs(re[i]) > 23100 || std::abs(im[i]) > 23100;
      if (over) {
        for (int i = 0; i < n; ++i) re[i] >>= 1, im[i] >>= 1;
        ++*halvings;
      }
    }
    for (int base = 0; base < n; base += 2 * half)
      for (int j = 0; j < half; ++j) {
        const int k = j * (kFxMaxLength / (2 * half));
        const int64_t c = fxfft_cos_table[k], sn = direction == 1 ? fxfft_sin_table[k] : -fxfft_sin_table[k];
        const int64_t a = re[base + j], b = re[base + j + half], e = im[base + j], f = im[base + j + half];
        const int64_t dr = a - b, di = e - f;
        re[base + j] = int32_t(a + b);
        im[base + j] = int32_t(e + f);
        // (dr + i di)(c - i sn) rounded at 2^14; the sums below fit 32 bits
        re[base + j + half] = int32_t((dr * c + di * sn + 16384) >> 15);
        im[base + j + half] = int32_t((di * c - dr * sn + 16384) >> 15);
      }
  }
  for (int i = 0; i < n; ++i) {
    int r = 0;
    for (int b = 0; b < stages; ++b) r |= ((i >> b) & 1) << (stages - 1 - b);
    if (i < r) std::swap(re[i], re[r]), std::swap(im[i], im[r]);
  }
}

// Every vector width the build and the processor have (16 lanes where there are 512-bit
// registers, 8 everywhere), the width restored afterwards.
std::vector<int> lane_counts() { return fxfft_lanes() == 16 ? std::vector<int>{8, 16} : std::vector<int>{8}; }
struct LanesFor {
  explicit LanesFor(int lanes) : was(fxfft_set_lanes(lanes)) {}
  ~LanesFor() { fxfft_set_lanes(was); }
  int was;
};

TEST(FixedFft, TransformGivesThePlainArithmeticsBits) {
  for (int lanes : lane_counts()) {
  LanesFor width(lanes);
  SCOPED_TRACE(testing::Message() << lanes << " lanes");
  std::mt19937 rng(7);
  for (int n : {4, 8, 32, 64, 2048, 256})
    for (int direction : {1, 0})
      for (int free_stages : {0, 1, 4}) {
        // values up to +-23100 and, with untested first stages, beyond: halvings at many stages
        std::uniform_int_distribution<int> u(free_stages ? -1000 : -23100, free_stages ? 1000 : 23100);
        std::vector<int32_t> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
        for (int j = 0; j < n; ++j) re[size_t(j)] = u(rng), im[size_t(j)] = j % 3 ? u(rng) : 0;
        std::vector<int32_t> want_re = re, want_im = im;
        int want_halvings = 0;
        fxfft_init_tables();
        plain_transform(want_re, want_im, direction, free_stages, &want_halvings);
        fxfft_bitrev_table(n);
        fxfft_twiddles(direction, n);
        int16_t counter[1] = {0};
        fxfft_transform(re.data(), im.data(), n, free_stages, counter, 0);
        EXPECT_EQ(re, want_re) << n << " " << direction << " " << free_stages;
        EXPECT_EQ(im, want_im) << n << " " << direction << " " << free_stages;
        EXPECT_EQ(counter[0], want_halvings) << n << " " << direction << " " << free_stages;
      }
  }
}

// The two-dimensional transform written out plainly: the guard over both matrices, the rows
// first_row .. last_row by plain_transform, their halvings evened out, the guard again, every
// column, their halvings evened out. Answers the shift total.
int plain_transform_2d(std::vector<int32_t>& re, std::vector<int32_t>& im, int m, int direction, int first_row,
                       int last_row) {
  int total = 0;
  auto guard = [&] {
    int64_t peak = 0;
    for (size_t k = 0; k < re.size(); ++k) peak = std::max({peak, std::abs(int64_t(re[k])), std::abs(int64_t(im[k]))});
    if (peak > 23100) {
      int k = 0;
      while ((peak >> k) > 23100) ++k;
      for (size_t j = 0; j < re.size(); ++j) re[j] >>= k, im[j] >>= k;
      total += k;
      return 1;
    }
    const int64_t limits[8] = {11501, 6201, 3121, 1599, 790, 400, 201, 101};
    for (int s = 0; s < 8; ++s)
      if (peak >= limits[s]) return s + 1;
    return 9;
  };
  // One pass over lines (rows when across, else columns) lo .. hi, evened out afterwards.
  auto pass = [&](bool across, int lo, int hi) {
    const int f = guard();
    std::vector<int> halvings(size_t(m), 0);
    auto at = [&](int line, int k) { return across ? size_t(line) * m + k : size_t(k) * m + line; };
    for (int line = lo; line <= hi; ++line) {
      std::vector<int32_t> a(static_cast<size_t>(m)), b(static_cast<size_t>(m));
      for (int k = 0; k < m; ++k) a[size_t(k)] = re[at(line, k)], b[size_t(k)] = im[at(line, k)];
      plain_transform(a, b, direction, f, &halvings[size_t(line)]);
      for (int k = 0; k < m; ++k) re[at(line, k)] = a[size_t(k)], im[at(line, k)] = b[size_t(k)];
    }
    const int top = *std::max_element(halvings.begin(), halvings.end());
    for (int line = lo; line <= hi; ++line)
      for (int k = 0; k < m; ++k) re[at(line, k)] >>= top - halvings[size_t(line)], im[at(line, k)] >>= top - halvings[size_t(line)];
    total += top;
  };
  pass(true, first_row, last_row);
  pass(false, 0, m - 1);
  return total;
}

// A two-dimensional case: side, row range, magnitude of the random values, direction.
struct Case2d {
  int m, first_row, last_row, amplitude, direction;
  bool disc;  // a disc of 20000 in the top-left quadrant (the transfer function's pupil)
};

// A two-dimensional transform's result and its shift total.
struct Transform2d {
  std::vector<int32_t> re, im;
  int shift = 0;
  bool operator==(const Transform2d& o) const { return re == o.re && im == o.im && shift == o.shift; }
};

// A copy of values placed `offset` values past a 64-byte boundary: rows that start on a cache
// line and rows that do not take different paths through the transforms.
struct Placed {
  std::vector<int32_t> buf;
  int32_t* p;
  Placed(const std::vector<int32_t>& v, int offset) : buf(v.size() + 32) {
    const auto address = reinterpret_cast<uintptr_t>(buf.data());
    p = buf.data() + (64 - address % 64) % 64 / 4 + offset;
    std::copy(v.begin(), v.end(), p);
  }
  void copy_to(std::vector<int32_t>& v) const { std::copy(p, p + v.size(), v.begin()); }
};

// run(k) gives want[k] on every vector width, and on four threads at once (each starting at
// another case; each thread keeps its own tables and work lines).
template <typename Run>
void expect_these_bits_everywhere(const std::vector<Transform2d>& want, Run run) {
  for (int lanes : lane_counts()) {
    LanesFor width(lanes);
    for (size_t k = 0; k < want.size(); ++k) EXPECT_TRUE(run(k) == want[k]) << "case " << k << ", " << lanes << " lanes";
  }
  std::vector<std::thread> threads;
  std::vector<std::vector<Transform2d>> each(4);
  for (size_t t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (size_t k = 0; k < want.size(); ++k) each[t].push_back(run((k + t) % want.size()));
    });
  for (auto& t : threads) t.join();
  for (size_t t = 0; t < 4; ++t)
    for (size_t k = 0; k < want.size(); ++k)
      EXPECT_TRUE(each[t][k] == want[(k + t) % want.size()]) << "thread " << t << " case " << (k + t) % want.size();
}

// The 2-D transform's bits and shift total against the plain one on a table of sides, row ranges,
// magnitudes (small, near the guard's limit, far beyond it) and directions, on one thread and on
// four at once (each thread keeps its own tables and work lines).
TEST(FixedFft, TwoDimensionsGiveThePlainArithmeticsBits) {
  using Case = Case2d;
  const Case cases[] = {{8, 0, 7, 20000, 0, false},      {16, 2, 9, 300, 1, false},      {32, 0, 31, 23100, 0, false},
               {64, 0, 31, 200000, 1, false},   {128, 0, 127, 1000, 0, false},  {256, 0, 127, 0, 0, true},
               {256, 0, 255, 30000, 1, false},  {512, 0, 511, 2000000, 0, false}, {512, 0, 255, 0, 1, true},
               {1024, 0, 1023, 30000, 1, false}, {2048, 0, 1023, 0, 0, true}};
  fxfft_init_tables();
  using Result = Transform2d;
  auto input = [](const Case& c, std::vector<int32_t>& re, std::vector<int32_t>& im) {
    std::mt19937 rng(uint32_t(c.m * 31 + c.amplitude));
    std::uniform_int_distribution<int> u(-c.amplitude, c.amplitude);
    re.assign(size_t(c.m) * c.m, 0);
    im.assign(re.size(), 0);
    const int q = c.m / 4;
    for (int r = c.first_row; r <= c.last_row; ++r)
      for (int k = 0; k < c.m; ++k) {
        const size_t at = size_t(r) * c.m + k;
        if (c.disc) {
          const double x = (k - q + 0.5) / q, y = (r - q + 0.5) / q;
          re[at] = k < 2 * q && r < 2 * q && x * x + y * y <= 1 ? 20000 : 0;
        } else {
          re[at] = u(rng), im[at] = u(rng);
        }
      }
  };
  auto ours = [&](const Case& c, int offset) {
    Result out;
    input(c, out.re, out.im);
    Placed pr(out.re, offset), pi(out.im, offset);
    datamat re{}, im{};
    re.window = im.window = W(0, 0, c.m, c.m);
    re.matrix = pr.p, im.matrix = pi.p;
    fxfft_bitrev_table(c.m);
    EXPECT_EQ(fxfft_transform_2d(&re, &im, c.m, c.direction, c.first_row, c.last_row, c.m, false), 0);
    pr.copy_to(out.re), pi.copy_to(out.im);
    out.shift = fxfft_shift_total;
    return out;
  };
  std::vector<Result> want;
  for (const Case& c : cases) {
    Result w;
    input(c, w.re, w.im);
    w.shift = plain_transform_2d(w.re, w.im, c.m, c.direction, c.first_row, c.last_row);
    want.push_back(std::move(w));
  }
  // Rows on a cache line and rows 16 and 48 bytes past one.
  expect_these_bits_everywhere(want, [&](size_t k) { return ours(cases[k], 4 * int(k % 2)); });
  for (size_t k = 0; k < want.size(); ++k) {
    EXPECT_TRUE(ours(cases[k], 12 - 12 * int(k % 2)) == want[k]) << "case " << k;
  }
}

// sum x exp(sign 2 pi i j k / n) in double precision, radix 2 (n a power of two).
void double_fft(std::vector<cd>& x, int sign) {
  const size_t n = x.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j |= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (size_t len = 2; len <= n; len *= 2)
    for (size_t base = 0; base < n; base += len)
      for (size_t k = 0; k < len / 2; ++k) {
        const cd w = std::polar(1.0, sign * 2 * M_PI * double(k) / double(len));
        const cd a = x[base + k], b = x[base + k + len / 2] * w;
        x[base + k] = a + b;
        x[base + k + len / 2] = a - b;
      }
}

// The transform of real data against the exact 2-D DFT (rows, then columns, in double precision)
// scaled by its halvings: within the stages' rounding, at full scale (the halvings are not more
// than the data need), the columns past the middle the conjugates of their mirrors; odd and even
// counts of rows, magnitudes that need no halving, that need halvings and that need a pre-shift,
// both directions. The bits are the same on every vector width and on four threads at once.
TEST(FixedFft, TwoDimensionsOfRealDataAreTheExactDftWithinTheRounding) {
  using Case = Case2d;
  const Case cases[] = {{32, 0, 31, 20000, 0, false},   {64, 0, 63, 2000000000, 1, false}, {64, 3, 9, 300, 0, false},
               {128, 0, 126, 23100, 1, false}, {256, 0, 127, 0, 0, true},         {512, 1, 511, 200000, 0, false},
               {2048, 0, 1023, 0, 0, true},    {1024, 0, 1023, 30000, 1, false}};
  fxfft_init_tables();
  using Result = Transform2d;
  auto input = [](const Case& c) {
    std::mt19937 rng(uint32_t(c.m * 17 + c.amplitude));
    std::uniform_int_distribution<int> u(-c.amplitude, c.amplitude);
    std::vector<int32_t> re(size_t(c.m) * c.m, 0);
    const int q = c.m / 4;
    for (int r = c.first_row; r <= c.last_row; ++r)
      for (int k = 0; k < c.m; ++k) {
        const double x = (k - q + 0.5) / q, y = (r - q + 0.5) / q;
        re[size_t(r) * c.m + k] = !c.disc ? u(rng) : k < 2 * q && r < 2 * q && x * x + y * y <= 1 ? 20000 : 0;
      }
    return re;
  };
  auto ours = [&](const Case& c, int offset) {
    Result out;
    out.re = input(c);
    out.im.assign(out.re.size(), 0);
    Placed pr(out.re, offset), pi(out.im, offset);
    datamat re{}, im{};
    re.window = im.window = W(0, 0, c.m, c.m);
    re.matrix = pr.p, im.matrix = pi.p;
    fxfft_bitrev_table(c.m);
    EXPECT_EQ(fxfft_transform_2d_real(&re, &im, c.m, c.direction, c.first_row, c.last_row), 0);
    pr.copy_to(out.re), pi.copy_to(out.im);
    out.shift = fxfft_shift_total;
    return out;
  };
  std::vector<Result> first;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.m << " rows " << c.first_row << ".." << c.last_row << " direction " << c.direction);
    const int m = c.m;
    const std::vector<int32_t> x = input(c);
    std::vector<cd> ref(x.begin(), x.end());
    std::vector<cd> line(static_cast<size_t>(m));
    for (int r = 0; r < m; ++r) {
      std::copy(ref.begin() + r * m, ref.begin() + (r + 1) * m, line.begin());
      double_fft(line, c.direction == 0 ? 1 : -1);
      std::copy(line.begin(), line.end(), ref.begin() + r * m);
    }
    for (int k = 0; k < m; ++k) {
      for (int r = 0; r < m; ++r) line[size_t(r)] = ref[size_t(r) * m + k];
      double_fft(line, c.direction == 0 ? 1 : -1);
      for (int r = 0; r < m; ++r) ref[size_t(r) * m + k] = line[size_t(r)];
    }
    first.push_back(ours(c, 4));
    const Result& got = first.back();
    const double scale = std::ldexp(1.0, -got.shift);
    // A halving rounds every value down: that bias gathers in the low bins of each line, on row 0
    // and column 0 (as in the complex transform) and, the two rows of a pair taking it with
    // opposite imaginary signs, on row m / 2; there it is bounded by half a unit a value and
    // halving, elsewhere by the rounding of the stages.
    double worst = 0, worst_biased = 0, top = 0;
    bool mirrored = true;
    for (int r = 0; r < m; ++r)
      for (int k = 0; k < m; ++k) {
        const size_t at = size_t(r) * m + k, mirror = size_t((m - r) % m) * m + size_t((m - k) % m);
        const double error = std::abs(cd(got.re[at], got.im[at]) - ref[at] * scale);
        double& bound = r == 0 || r == m / 2 || k == 0 ? worst_biased : worst;
        bound = std::max(bound, error);
        top = std::max(top, std::abs(ref[at] * scale));
        if (k > m / 2) mirrored &= got.re[at] == got.re[mirror] && got.im[at] == -got.im[mirror];
      }
    EXPECT_LT(worst, 4 * std::log2(m) + 8);
    EXPECT_LT(worst_biased, m / 2 * std::log2(m));
    if (got.shift > 0) {
      EXPECT_GT(top, 11550.0);  // the largest value above half the limit: no halving too many
    }
    EXPECT_TRUE(mirrored);
  }
  // The same bits for rows on a cache line and rows 16 bytes past one.
  expect_these_bits_everywhere(first, [&](size_t k) { return ours(cases[k], 4 * int(k % 2)); });
}

TEST(FixedFft, PowerIsTheLow32BitsOfTheSquares) {
  const std::vector<int32_t> a = {0, 1, -1, 23100, -46341, 46341, 65535, INT32_MIN, INT32_MAX, 123456, -7, 30000};
  const std::vector<int32_t> b = {0, 0, 1, -23100, 46341, 0, 65535, 0, -5, 654321, 7, 30000};
  // 16 values: 12 above and 4 zeros, so that the vector loop and its tail both run
  DataMap re(W(0, 0, 4, 4), 0), im(W(0, 0, 4, 4), 0);
  std::copy(a.begin(), a.end(), re.buf.begin());
  std::copy(b.begin(), b.end(), im.buf.begin());
  uint32_t top = 0;
  std::vector<int32_t> want(16, 0);
  for (size_t k = 0; k < a.size(); ++k) {
    const uint32_t p = uint32_t(uint64_t(int64_t(a[k]) * a[k]) + uint64_t(int64_t(b[k]) * b[k]));
    want[k] = int32_t(p);
    top = std::max(top, p);
  }
  EXPECT_EQ(fxfft_power(re.p(), im.p()), top);
  EXPECT_EQ(re.buf, want);
}

TEST(FixedFft, GuardHalvesOnlyAbove23100) {
  fxfft_bitrev_table(4);
  fxfft_twiddles(0, 4);
  for (int32_t v : {23100, 23101, -23101}) {
    std::vector<int32_t> re = {v, 0, 0, 0}, im(4, 0);
    int16_t counter[1] = {0};
    fxfft_transform(re.data(), im.data(), 4, 0, counter, 0);
    EXPECT_EQ(counter[0], v == 23100 ? 0 : 1) << v;
  }
  std::vector<int32_t> re(8, 1000), im(8, 0);
  fxfft_bitrev_table(8);
  fxfft_twiddles(0, 8);
  int16_t counter[1] = {0};
  fxfft_transform(re.data(), im.data(), 8, 1, counter, 0);
  EXPECT_EQ(re[0], 8000 >> counter[0]);
  for (int k = 1; k < 8; ++k) {
    EXPECT_EQ(re[k], 0);
    EXPECT_EQ(im[k], 0);
  }
  std::vector<int32_t> one = {5}, zero = {0};
  fxfft_bitrev_table(1);
  fxfft_transform(one.data(), zero.data(), 1, 1, nullptr, 0);
  EXPECT_EQ(one[0], 5);
}

TEST(FixedFft, GuardStagesTable) {
  struct Case {
    int32_t peak;
    int stages, shift;
  } cases[] = {{0, 9, 0}, {100, 9, 0}, {101, 8, 0}, {3120, 4, 0}, {11501, 1, 0},
               {23100, 1, 0}, {46201, 1, 1}, {46202, 1, 2}, {-60000, 1, 2}};
  for (const Case& c : cases) {
    DataMap re(W(0, 0, 4, 4), 0), im(W(0, 0, 4, 4), 0);
    im.buf[5] = c.peak;
    fxfft_shift_total = 0;
    EXPECT_EQ(fxfft_guard_stages(re.p(), im.p(), 4), c.stages) << c.peak;
    EXPECT_EQ(fxfft_shift_total, c.shift) << c.peak;
  }
}

TEST(FixedFft, TwoDimensionsAndReducedMode) {
  std::mt19937 rng(2);
  std::uniform_int_distribution<int> u(-30000, 30000);
  const int n = 32;
  DataMap re(W(0, 0, n, n), 0), im(W(0, 0, n, n), 0);
  std::vector<cd> x(size_t(n) * n);
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < n; ++c) re.buf[size_t(r) * n + c] = u(rng), x[size_t(r) * n + c] = re.buf[size_t(r) * n + c];
  fxfft_bitrev_table(n);
  ASSERT_EQ(fxfft_transform_2d(re.p(), im.p(), n, 0, 0, 19, n, false), 0);
  // The exact transform, rows then columns.
  std::vector<cd> ref(x.size());
  for (int r = 0; r < n; ++r) {
    std::vector<cd> row(x.begin() + r * n, x.begin() + (r + 1) * n);
    auto t = dft(row, 1);
    std::copy(t.begin(), t.end(), ref.begin() + r * n);
  }
  for (int c = 0; c < n; ++c) {
    std::vector<cd> col(n);
    for (int r = 0; r < n; ++r) col[r] = ref[size_t(r) * n + c];
    auto t = dft(col, 1);
    for (int r = 0; r < n; ++r) ref[size_t(r) * n + c] = t[r];
  }
  const double scale = std::ldexp(1.0, -fxfft_shift_total);
  double worst = 0, top = 0;
  for (size_t k = 0; k < ref.size(); ++k) {
    worst = std::max(worst, std::abs(cd(re.buf[k], im.buf[k]) - ref[k] * scale));
    top = std::max(top, std::abs(ref[k] * scale));
  }
  EXPECT_LT(worst, 30.0);
  EXPECT_GT(top, 10000.0);

  // Reduced: a 64 x 64 corner, padded to 1024, keeps bins 0 .. 31 and -32 .. -1 of each axis.
  const int m = 64, big = 1024;
  DataMap rr(W(0, 0, m, m), 0), ri(W(0, 0, m, m), 0);
  std::vector<cd> small(size_t(m) * m);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) rr.buf[size_t(r) * m + c] = u(rng), small[size_t(r) * m + c] = rr.buf[size_t(r) * m + c];
  fxfft_bitrev_table(big);
  ASSERT_EQ(fxfft_transform_2d(rr.p(), ri.p(), big, 0, 0, 7, m, true), 0);
  const double s2 = std::ldexp(1.0, -fxfft_shift_total);
  double worst2 = 0;
  for (int kr = 0; kr < m; ++kr)
    for (int kc = 0; kc < m; ++kc) {
      const int fr = kr < 32 ? kr : kr - 64, fc = kc < 32 ? kc : kc - 64;
      cd v;
      for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
          v += small[size_t(r) * m + c] * std::polar(1.0, 2 * M_PI * (double(fr) * r + double(fc) * c) / big);
      worst2 = std::max(worst2, std::abs(cd(rr.buf[size_t(kr) * m + kc], ri.buf[size_t(kr) * m + kc]) - v * s2));
    }
  EXPECT_LT(worst2, 30.0);
}

TEST(FixedFft, PhaseLoadingFractionsAndWindows) {
  struct Frac {
    double x;
    int num, den;
  } fracs[] = {{1.0 / 3, 1, 3}, {0, 0, 1}, {0.5, 1, 2}, {1, 1, 1}, {-0.75, -3, 4}, {M_PI, 355, 113}, {2.5, 5, 2}};
  for (const Frac& f : fracs) {
    int16_t num = 0, den = 0;
    u_to_fraction(f.x, &num, &den);
    EXPECT_EQ(num, f.num) << f.x;
    EXPECT_EQ(den, f.den) << f.x;
  }
  // One fringe of type 1 is 2^15 counts: it lands on the entry of 0; a negative count wraps.
  std::vector<int32_t> ph = {0, 32768, -8192, 8192, kNoData, 3 * 4096, 0, 0, 0}, im(9, 7);
  int32_t* pr[3] = {&ph[0], &ph[3], &ph[6]};
  int32_t* ir[3] = {&im[0], &im[3], &im[6]};
  ASSERT_EQ(fxfft_load_rows(pr, ir, 1.0, 3, 1), 0);
  EXPECT_EQ(ph[0], 32768);
  EXPECT_EQ(ph[1], 32768);
  EXPECT_EQ(im[1], 0);
  EXPECT_EQ(im[2], -32768);  // -1/4 fringe: sin(-90 deg)
  EXPECT_EQ(im[3], 32768);   // +1/4 fringe
  EXPECT_EQ(ph[4], 0);
  EXPECT_EQ(im[4], 0);
  EXPECT_EQ(ph[5], fxfft_cos_table[768]);  // 3/8 fringe

  struct Win {
    int type;
    const char* ref;
  } wins[] = {{3, "win_hann_33"}, {4, "win_hamming_33"}, {6, "win_bh3_33"}, {7, "win_bh4_33"}};
  for (const Win& w : wins) {
    ASSERT_EQ(fxfft_window_table(w.type, 33), 0);
    const auto& ref = spectral_ref(w.ref);
    for (int i = 0; i < 33; ++i) EXPECT_NEAR(fxfft_window_values[i] / 32768.0, ref[i], 3e-5) << w.ref << " " << i;
  }
  EXPECT_EQ(fxfft_window_table(1, 33), 1);
  EXPECT_EQ(fxfft_window_table(8, 33), 1);
  std::vector<int32_t> v(33, 1000);
  fxfft_apply_window(v.data(), 33, 3);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[16], 1000);
}

// Every band edge of the free-stage count, on and one outside; the prescale to full scale; the
// window types that build nothing or are refused; the phase types and the rounding of the scale;
// the quadrant swap.
TEST(FixedFft, BandEdgesScalesAndTypes) {
  struct Band {
    int32_t peak;
    int stages;
  } const bands[] = {{23100, 1}, {11501, 1}, {11500, 2}, {6201, 2}, {6200, 3}, {3121, 3}, {3120, 4},
                     {1599, 4},  {1598, 5},  {790, 5},   {789, 6},  {400, 6},  {399, 7},  {201, 7},
                     {200, 8},   {101, 8},   {100, 9},   {-11501, 1}, {-11500, 2}};
  for (const Band& b : bands) {
    DataMap re(W(0, 0, 4, 4), 0), im(W(0, 0, 4, 4), 0);
    re.buf[3] = b.peak;
    fxfft_shift_total = 0;
    EXPECT_EQ(fxfft_guard_stages(re.p(), im.p(), 4), b.stages) << b.peak;
    EXPECT_EQ(fxfft_shift_total, 0) << b.peak;
  }

  // The largest magnitude of either array becomes 23100, up as well as down; zeros stay.
  struct Pre {
    std::vector<int32_t> re, im, want_re, want_im;
  } const pres[] = {
      {{46200, -100, 3}, {0, 0, 0}, {23100, -50, 1}, {0, 0, 0}},
      {{100, 7, 0}, {-46200, 0, 5}, {50, 3, 0}, {-23100, 0, 2}},
      {{11550, -3, 0}, {1, 0, 0}, {23100, -6, 0}, {2, 0, 0}},
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Pre& p : pres) {
    std::vector<int32_t> re = p.re, im = p.im;
    fxfft_prescale(re.data(), im.data(), 3);
    EXPECT_EQ(re, p.want_re);
    EXPECT_EQ(im, p.want_im);
  }

  // Types 0, 2 and 5 answer 0 and leave the last table; 1 and 8 are refused and leave it too.
  ASSERT_EQ(fxfft_window_table(3, 5), 0);
  const std::vector<int32_t> hann(fxfft_window_values, fxfft_window_values + 5);
  EXPECT_EQ(hann, (std::vector<int32_t>{0, 16384, 32768, 16384, 0}));
  for (int type : {0, 2, 5, 1, 8}) {
    EXPECT_EQ(fxfft_window_table(type, 5), type == 1 || type == 8 ? 1 : 0) << type;
    EXPECT_EQ(std::vector<int32_t>(fxfft_window_values, fxfft_window_values + 5), hann) << type;
  }
  ASSERT_EQ(fxfft_window_table(7, 5), 0);
  EXPECT_EQ(fxfft_window_values[2], int32_t(11755.6 + 16000.3 + 4629.5 + 382.7 + 0.5)) << "theta = pi";
  // (w v + 2^14) >> 15: half of 6 is 3, half of 3 is 1.5 taken up to 2, the whole of -6 stays.
  std::vector<int32_t> v = {6, 6, -6, 3, -6};
  fxfft_window_table(3, 5);
  fxfft_apply_window(v.data(), 5, 3);
  EXPECT_EQ(v, (std::vector<int32_t>{0, 3, -6, 2, 0}));
  std::vector<int32_t> kept = {6, 6, 6, 6, 6};
  fxfft_apply_window(kept.data(), 5, 8);
  EXPECT_EQ(kept, (std::vector<int32_t>(5, 6))) << "a refused type changes nothing";

  // One fringe is 2^12 counts for type 0, 2^17 for type 2; a quarter fringe lands on sin = 1. The
  // scale 1/2 rounds g / 2 away from zero: 3 -> 2 (index 1), -5 -> -3 (index 2046).
  struct Phase {
    int type;
    int32_t g;
    double scale;
    int index;
  } const phases[] = {{0, 4096, 1, 0},       {0, 1024, 1, 512},  {2, 131072, 1, 0},
                      {2, 32768, 1, 512},    {2, 1024, 1, 16},   {0, 3, 0.5, 1},    {0, -5, 0.5, 2046},
                      {1, -8192, 1, 1536}};
  for (const Phase& p : phases) {
    int32_t g = p.g, z = 9;
    int32_t* pr[1] = {&g};
    int32_t* ir[1] = {&z};
    ASSERT_EQ(fxfft_load_rows(pr, ir, p.scale, 1, p.type), 0);
    EXPECT_EQ(g, fxfft_cos_table[p.index]) << p.type << " " << p.g;
    EXPECT_EQ(z, fxfft_sin_table[p.index]) << p.type << " " << p.g;
  }
  // A type without counts per fringe is refused and leaves the grid as it was.
  for (int type : {-1, 3, 7}) {
    int32_t g = 1024, z = 9;
    int32_t* pr[1] = {&g};
    int32_t* ir[1] = {&z};
    EXPECT_EQ(fxfft_load_rows(pr, ir, 1, 1, type), ERR_BAD_PARAM) << type;
    EXPECT_EQ(g, 1024) << type;
    EXPECT_EQ(z, 9) << type;
  }

  // The zero frequency moves to the centre: (r, c) takes ((r + 2) mod 4, (c + 2) mod 4).
  DataMap q(W(0, 0, 4, 4), 0), qi(W(0, 0, 4, 4), 0);
  for (int k = 0; k < 16; ++k) q.buf[size_t(k)] = k, qi.buf[size_t(k)] = -k;
  fxfft_swap_quadrants(q.p(), qi.p());
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(q.buf[size_t(r * 4 + c)], ((r + 2) % 4) * 4 + (c + 2) % 4) << r << " " << c;
      EXPECT_EQ(qi.buf[size_t(r * 4 + c)], -(((r + 2) % 4) * 4 + (c + 2) % 4)) << r << " " << c;
    }
  DataMap one(W(0, 0, 1, 1), 5);
  fxfft_swap_quadrants(one.p(), nullptr);
  EXPECT_EQ(one.buf[0], 5);
}

// A source map holding a flat (or aberrated) circular pupil of diameter 32 in a 32 x 32 window.
struct Pupil {
  DataMap map{W(0, 0, 40, 40), kNoData};
  windowInfo window = W(4, 4, 32, 32);
  int points = 0;
  template <typename F>
  explicit Pupil(F phase) {
    for (int r = 0; r < 32; ++r)
      for (int c = 0; c < 32; ++c) {
        const double x = (c - 15.5) / 16, y = (r - 15.5) / 16;
        if (x * x + y * y > 1) continue;
        map.buf[size_t(r + 4) * 40 + c + 4] = phase(x, y);
        ++points;
      }
  }
};

TEST(Psf, FlatPupilGivesStrehlOneAndTheAiryPattern) {
  Pupil pupil([](double, double) { return 0; });
  DataMap psf(W(0, 0, 256, 256), 0);
  psfInfo info{};
  ASSERT_EQ(ps_psf(pupil.map.p(), &pupil.window, psf.p(), &info, 0.6328e-6, 1.0, 0.1, false, 1), 0);
  EXPECT_NEAR(info.strehl, 1.0, 1e-3);
  EXPECT_EQ(info.fft_size, 256);
  EXPECT_EQ(info.energy_count, int(128 * 16 * std::sqrt(2.0)) + 17);
  EXPECT_NEAR(info.energy[info.energy_count - 1], 1.0, 1e-6);
  EXPECT_NEAR(info.extent, 0.6328 * 32 / 0.2, 1e-9);
  // The first dark ring lies at 1.22 lambda F# = 1.22 x 256 / 32 pixels of this map; within it
  // falls 83.8 % of the energy (1 - J0^2 - J1^2 at 3.8317).
  const double zero = 1.22 * 256 / 32;
  int first_min = 129;
  while (psf.buf[size_t(128) * 256 + first_min + 1] < psf.buf[size_t(128) * 256 + first_min]) ++first_min;
  EXPECT_NEAR(first_min - 128, zero, 0.6);
  EXPECT_NEAR(info.energy[int(16 * zero + 0.5) + 16], 0.838, 0.02);
}

TEST(Psf, StrehlOfAberratedPupilsIsTheCoherentSum) {
  // Phase counts of type 1 (2^15 per wave): defocus and astigmatism of a few tenths of a wave.
  struct Case {
    double defocus, astig;
  } cases[] = {{0.1, 0}, {0.25, 0}, {0, 0.2}, {0.15, 0.15}};
  for (const Case& c : cases) {
    auto waves = [&](double x, double y) { return c.defocus * (2 * (x * x + y * y) - 1) + c.astig * (x * x - y * y); };
    Pupil pupil([&](double x, double y) { return int32_t(std::lround(waves(x, y) * 32768)); });
    // The coherent sum over every point of the true pupil: a 32 x 32 pupil on the 32 x 32 grid is
    // transformed as it is, no rim lost.
    std::complex<double> sum;
    for (int32_t g : pupil.map.buf)
      if (g < kNoDataMin) sum += std::polar(1.0, 2 * M_PI * g / 32768.0);
    const double expect = std::norm(sum) / (double(pupil.points) * pupil.points);
    DataMap psf(W(0, 0, 64, 64), 0);
    psfInfo info{};
    ASSERT_EQ(ps_psf(pupil.map.p(), &pupil.window, psf.p(), &info, 0.6328e-6, 1.0, 0.1, false, 1), 0);
    // The peak of the sampled pattern sits on the zero frequency for these symmetric aberrations.
    EXPECT_NEAR(info.strehl, expect, 1e-3) << c.defocus << " " << c.astig;
  }
}

TEST(Psf, TransferFunctionIsTheDiffractionLimitedMtf) {
  Pupil pupil([](double, double) { return 0; });
  const int n = 128;
  DataMap psf(W(0, 0, n, n), 0);
  psfInfo info{};
  ASSERT_EQ(ps_psf(pupil.map.p(), &pupil.window, psf.p(), &info, 0.6328e-6, 1.0, 0.1, false, 1), 0);
  // The transform of the PSF power is the pupil's autocorrelation: the incoherent transfer function.
  DataMap otf_re(W(0, 0, n, n), 0), otf_im(W(0, 0, n, n), 0);
  for (size_t k = 0; k < psf.buf.size(); ++k) otf_re.buf[k] = int32_t(uint32_t(psf.buf[k]) >> 8);
  fxfft_bitrev_table(n);
  ASSERT_EQ(fxfft_transform_2d(otf_re.p(), otf_im.p(), n, 1, 0, n - 1, n, false), 0);
  const double dc = std::hypot(otf_re.buf[0], otf_im.buf[0]);
  // Cut-off at the pupil's diameter, 32 samples of the 128-point field.
  for (int s = 2; s < 32; s += 3) {
    const double v = s / 32.0;
    const double mtf = 2 / M_PI * (std::acos(v) - v * std::sqrt(1 - v * v));
    EXPECT_NEAR(std::hypot(otf_re.buf[s], otf_im.buf[s]) / dc, mtf, 0.03) << s;
  }
  EXPECT_LT(std::hypot(otf_re.buf[40], otf_im.buf[40]) / dc, 0.01);
}

TEST(Psf, HighResolutionAndRefusals) {
  Pupil pupil([](double, double) { return 0; });
  DataMap hi(W(0, 0, 64, 64), 0);
  psfInfo info{};
  ASSERT_EQ(ps_psf(pupil.map.p(), &pupil.window, hi.p(), &info, 0.6328e-6, 1.0, 0.0, true, 1), 0);
  EXPECT_EQ(info.fft_size, 1024);
  EXPECT_NEAR(info.strehl, 1.0, 0.01);
  EXPECT_LT(info.energy[info.energy_count - 1], 1.0);
  EXPECT_GT(info.energy[info.energy_count - 1], 0.8);
  EXPECT_DOUBLE_EQ(info.extent, 32 * 64.0 / 1024);  // NA 0: g / 2

  DataMap odd(W(0, 0, 100, 100), 0);
  EXPECT_EQ(ps_psf(pupil.map.p(), &pupil.window, odd.p(), &info, 0.6e-6, 1.0, 0.1, false, 1), ERR_BAD_PARAM);
  DataMap empty(W(0, 0, 40, 40), kNoData), psf(W(0, 0, 64, 64), 0);
  info.strehl = -5;
  EXPECT_EQ(ps_psf(empty.p(), &pupil.window, psf.p(), &info, 0.6e-6, 1.0, 0.1, false, 1), ERR_NOT_ENOUGH_DATA);
  // A phase resolution code without counts per fringe gives no PSF: the record is left alone.
  EXPECT_EQ(ps_psf(pupil.map.p(), &pupil.window, psf.p(), &info, 0.6e-6, 1.0, 0.1, false, 3), ERR_BAD_PARAM);
  EXPECT_EQ(info.strehl, -5);
  EXPECT_EQ(info.strehl, -5);
  ASSERT_EQ(ps_psf(pupil.map.p(), &pupil.window, psf.p(), &info, 0.6e-6, 1.0, 1e-11, false, 1), 0);
  EXPECT_EQ(info.extent, 0);
  // Apertures above 1e-10 give wavelength (um) x g / (2 NA); 1e-10 itself gives none.
  const struct {
    double na, extent;
  } apertures[] = {{1e-10, 0}, {0.1, 0.6 * 32 / 0.2}, {2e-10, 0.6 * 32 / 4e-10}};
  for (const auto& a : apertures) {
    ASSERT_EQ(ps_psf(pupil.map.p(), &pupil.window, psf.p(), &info, 0.6e-6, 1.0, a.na, false, 1), 0) << a.na;
    EXPECT_NEAR(info.extent, a.extent, a.extent * 1e-12) << a.na;
  }
  for (int side : {128, 256}) {
    DataMap ok(W(0, 0, side, side), 0);
    EXPECT_EQ(ps_psf(pupil.map.p(), &pupil.window, ok.p(), &info, 0.6e-6, 1.0, 0.1, false, 1), 0) << side;
    EXPECT_EQ(info.fft_size, side);
  }
  DataMap big(W(0, 0, 512, 512), 0);
  EXPECT_EQ(ps_psf(pupil.map.p(), &pupil.window, big.p(), &info, 0.6e-6, 1.0, 0.1, false, 1), ERR_BAD_PARAM);
}

// The encircled energy against the plain arithmetic: every value of the map, taken about the
// peak (the last of the largest, row by row) circularly, adds its value >> 7 to the bin of
// round(16 r) + 16; maps of each side with the peak inside, on an edge and in a corner.
TEST(Psf, EnergyBinsArePlainArithmetic) {
  std::mt19937 rng(4);
  for (int m : {64, 128, 256})
    for (int peak : {0, 1, 2, 3}) {
      DataMap map(W(0, 0, m, m), 0);
      for (auto& v : map.buf) v = int32_t(rng() >> 1);
      // Case 3: two equal peaks, the later one in row order is the centre.
      const int pr = peak == 0 ? m / 3 : peak == 1 ? 0 : peak == 2 ? m - 1 : m / 3 + 7;
      const int pc = peak == 0 ? m / 2 + 5 : peak == 3 ? m / 2 : m - 1;
      map.buf[size_t(pr) * m + pc] = -1;  // 2^32 - 1 unsigned, the largest
      if (peak == 3) map.buf[size_t(m / 4) * m + 3] = -1;
      std::vector<int32_t> bins(kEnergyBins, 0);
      const int c = m / 2;
      for (int dy = -c; dy < c; ++dy)
        for (int dx = -c; dx < c; ++dx) {
          const uint32_t v = uint32_t(map.buf[size_t(((pr + dy) % m + m) % m) * m + ((pc + dx) % m + m) % m]);
          const int bin = int(16.0 * std::sqrt(double(dx * dx + dy * dy)) + 0.5) + 16;
          bins[size_t(bin)] = int32_t(uint32_t(bins[size_t(bin)]) + (v >> 7));
        }
      psfInfo want{}, got{};
      std::vector<float> want_energy(kEnergyEntries), got_energy(kEnergyEntries);
      const int16_t want_count = int16_t(int(c * 16 * std::sqrt(2.0)) + 17);
      ps_cumulate(bins.data(), want_energy.data(), &want, want_count);
      int16_t count = 0;
      ASSERT_EQ(ps_energy(map.p(), got_energy.data(), &got, m, &count), 0);
      EXPECT_EQ(count, want_count);
      EXPECT_EQ(got.total_energy, want.total_energy) << m << " " << peak;
      EXPECT_EQ(got_energy, want_energy) << m << " " << peak;
    }
}

// The cumulated curve, worked by hand: the running sum (each bin read as unsigned 32-bit) at the
// filled bins, straight lines across the empty ones and from entry 0 (0 unless bin 0 is filled)
// to the first filled bin, and the total repeated from the last filled bin to the end.
TEST(Psf, CumulationFillsTheEmptyBinsAlongStraightLines) {
  const struct {
    const char* name;
    std::vector<std::pair<int, int32_t>> filled;  // bin, count
    int count;
    std::vector<float> want;
    double total;
  } cases[] = {
      {"gaps before, between and after",
       {{2, 4}, {5, 2}, {6, int32_t(3000000000u)}},
       10,
       {0, 2, 4, 4 + 2.0f / 3, 4 + 4.0f / 3, 6, 3000000006.0f, 3000000006.0f, 3000000006.0f, 3000000006.0f},
       3000000006.0},
      {"bin 0 filled", {{0, 5}, {3, 1}}, 6, {5, 5 + 1.0f / 3, 5 + 2.0f / 3, 6, 6, 6}, 6},
      {"nothing filled", {}, 4, {0, 0, 0, 0}, 0},
      {"the last bin counted is 2911", {{2911, 7}, {2912, 100}}, kEnergyBins, {}, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> bins(kEnergyBins, 0);
    for (const auto& [k, v] : c.filled) bins[size_t(k)] = v;
    std::vector<float> energy(kEnergyEntries, -1.0f);
    psfInfo info{};
    ps_cumulate(bins.data(), energy.data(), &info, c.count);
    EXPECT_EQ(info.total_energy, c.total);
    for (size_t k = 0; k < c.want.size(); ++k) EXPECT_FLOAT_EQ(energy[k], c.want[k]) << k;
    if (c.want.empty()) {
      EXPECT_FLOAT_EQ(energy[0], 0.0f);
      EXPECT_FLOAT_EQ(energy[2910], 7.0f * 2910 / 2911);
      EXPECT_FLOAT_EQ(energy[2912], 7.0f);
    }
    EXPECT_EQ(energy[size_t(c.count)], -1.0f) << "nothing is written past the count";
  }
}

// The pupil's aspect kept on the grid: g along the longer side, the shorter one's share of it
// rounded to the nearest, (a g + b / 2) / b: 5 of 9 is 160 / 9 = 17.8, so 18 of 32.
TEST(Psf, ResampledPupilKeepsItsAspectRounded) {
  const struct {
    int h, w, rows, cols;
  } cases[] = {{9, 9, 32, 32}, {9, 5, 32, 18}, {5, 9, 18, 32}, {32, 11, 32, 11}, {21, 8, 32, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.h) + " x " + std::to_string(c.w));
    std::vector<int32_t> src(size_t(c.h) * c.w, 100), dst(32 * 32, kNoData);
    std::vector<const int32_t*> from(size_t(c.h));
    std::vector<int32_t*> to(32);
    for (int r = 0; r < c.h; ++r) from[size_t(r)] = src.data() + size_t(r) * c.w;
    for (int r = 0; r < 32; ++r) to[size_t(r)] = dst.data() + size_t(r) * 32;
    u_resample_grid(c.h, c.w, 32, from.data(), to.data());
    EXPECT_EQ(u_count_valid_rows(to.data(), 32, 32), c.rows * c.cols);
    EXPECT_LT(dst[size_t(c.rows - 1) * 32 + (c.cols - 1)], kNoDataMin);
  }
}

TEST(Psf, TextExport) {
  TempDir dir;
  const std::string path = dir.path() + "/psf.txt";
  DataMap m(W(0, 0, 3, 2), std::vector<int32_t>{1, 2, 3, 4, 5, 6});
  ASSERT_EQ(ps_save_psf(path.c_str(), m.p(), 0.5), 0);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "0.50000,1.00000,1.50000\n2.00000,2.50000,3.00000\n");
  EXPECT_EQ(ps_save_psf(path.c_str(), nullptr, 1), ERR_INVALID_PARAM);
  EXPECT_EQ(ps_save_psf((dir.path() + "/no/such/dir/x").c_str(), m.p(), 1), ERR_CANT_OPEN_FILE);
}

}  // namespace

}  // namespace fixed_fft_psf_test
