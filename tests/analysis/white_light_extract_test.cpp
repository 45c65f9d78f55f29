// The per-pixel spectra and extraction against numpy (tools/fda_reference.py): the fixed-point
// transform exactly, the common phase convention of every spectrum routine, the weighted phase
// fit, the extraction of a synthetic scan (tools/make_swl_scan.py), the same results for any
// number of threads, and the pixels left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/white_light/fda_driver.h"
#include "analysis/white_light/fda_extract.h"
#include "analysis/white_light/fda_gfda.h"
#include "analysis/white_light/fda_spectrum.h"
#include "analysis/white_light/lin_solve.h"
#include "analysis/white_light/swl_file.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/system/parallel_bands.h"
#include "core/window.h"
#include "support/script_cache.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace white_light_extract_test {

namespace {

// Runs the numpy script and returns what it printed. The callers pass a script_output file for the
// numbers and compare this text with "", so anything printed appears in the failed assertion.
std::string reference(const std::vector<ScriptArg>& args) {
  return run_python_cached(std::string(TS_TEST_DATA) + "/../../tools/fda_reference.py", args).text();
}
// Stops at the first token the stream cannot read as a double, so a malformed answer gives a short
// vector. The callers check the size before they index into it.
std::vector<double> numbers(const std::string& text) {
  std::vector<double> v;
  std::istringstream in(text);
  double d;
  while (in >> d) v.push_back(d);
  return v;
}
// Writes the elements as raw bytes in the machine's own order, without header or count. The reader
// has to be told the element type, as the spectrum test does by passing its bytes per sample.
template <typename T>
void write_bytes(const std::string& path, const std::vector<T>& v) {
  TempDir::write(path, std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T)));
}
// Takes the difference round the circle, so that two phases either side of the wrap compare as
// close: 3.1 and -3.1 differ by 6.2 - 6.283 = -0.083, not by 6.2.
double phase_diff(double a, double b) { return std::remainder(a - b, 2 * M_PI); }

}  // namespace

TEST(WhiteLightSpectrum, FixedPointTransformEqualsTheIntegerReference) {
  TempDir dir;
  std::mt19937 rng(5);
  std::vector<uint8_t> rows;
  auto add = [&](auto f) {
    for (int n = 0; n < 64; ++n) rows.push_back(uint8_t(f(n)));
  };
  // The first three rows are used again by their position further down (offsets 0, 64 and 128), so
  // new rows belong after them.
  add([](int) { return 77; });
  add([](int n) { return n == 32 ? 255 : 0; });
  add([](int n) { return int(std::lround(128 + 100 * std::cos(2 * M_PI * 16 * n / 64))); });
  add([](int) { return 255; });
  for (int r = 0; r < 200; ++r) add([&](int) { return int(rng() % 256); });
  write_bytes(dir / "in.bin", rows);
  ASSERT_EQ(reference({"dft64", script_input(dir / "in.bin"), script_output(dir / "out.txt")}), "");
  const std::vector<double> want = numbers(TempDir::read(dir / "out.txt"));
  // Each row has 18 numbers: nine real parts, then nine imaginary parts, for bins 12 to 20.
  ASSERT_EQ(want.size(), rows.size() / 64 * 18);
  for (size_t r = 0; r < rows.size() / 64; ++r) {
    int32_t re[9], im[9];
    dft64_bins(&rows[r * 64], re, im);
    for (int k = 0; k < 9; ++k) {
      ASSERT_EQ(re[k], int64_t(want[r * 18 + size_t(k)])) << r << " bin " << k + 12;
      ASSERT_EQ(im[k], int64_t(want[r * 18 + 9 + size_t(k)])) << r << " bin " << k + 12;
    }
  }
  // The format's own cases.
  int32_t re[9], im[9];
  dft64_bins(&rows[0], re, im);
  // A constant has nothing in these bins, and the integer twiddles must cancel to exactly zero.
  // The OR is zero only when both parts are.
  for (int k = 0; k < 9; ++k) EXPECT_EQ(re[k] | im[k], 0);
  dft64_bins(&rows[64], re, im);
  for (int k = 0; k < 9; ++k) {
    // The impulse sits at sample 32 and comes out real and positive in every bin, which fixes the
    // phase origin there. With the origin at sample 0 the sign would alternate from bin to bin.
    // The unit twiddle is 2^18.
    EXPECT_EQ(re[k], 255 << 18);
    EXPECT_EQ(im[k], 0);
  }
  dft64_bins(&rows[128], re, im);
  // Index 4 is bin 16. A cosine of amplitude 100 with whole cycles over 64 samples sums to 100 x
  // 64 / 2 = 3200, times the twiddle scale 2^18 gives 838860800, which still fits an int32_t.
  EXPECT_EQ(re[4], 100 * 32 * (1 << 18));
  EXPECT_EQ(im[4], 0);
}

TEST(WhiteLightSpectrum, EveryRoutineFollowsTheCommonConvention) {
  TempDir dir;
  std::mt19937 rng(9);
  struct Case {
    int bytes, first, count;
    const char* routine;
  } cases[] = {{1, 13, 8, "spec8_band"}, {1, 1, 31, "spec8_full"}, {2, 13, 8, "spec16_band"}, {2, 1, 31, "spec16_full"},
               {1, 13, 8, "spec8_gfda"}};
  // Frames equally spaced: the weighted sums are the band transform.
  std::vector<double> even(100);
  for (int i = 0; i < 100; ++i) even[size_t(i)] = i;
  // The table is shared state that fda_spec8_gfda reads in the loop below, so it must be built
  // before the loop and released only after it.
  ASSERT_EQ(fda_gfda_table(even.data(), 100), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    const int rows = 50;
    std::vector<uint8_t> s8;
    std::vector<uint16_t> s16;
    for (int r = 0; r < rows; ++r)
      for (int n = 0; n < 64; ++n) {
        // A fringe packet under noise: every bin carries power.
        double v = 2000 + 1500 * std::exp(-std::pow((n - 30.0) / 9, 2)) * std::cos(2 * M_PI * (0.25 + 0.01 * r) * (n - 31)) +
                   double(rng() % 300);
        // v lies between 500 and 3799, so v / 16 is 31 to 237 and fits a byte without wrapping.
        // Both sample widths are filled from the same v and show the same packet.
        s16.push_back(uint16_t(v));
        s8.push_back(uint8_t(v / 16));
      }
    if (c.bytes == 1)
      write_bytes(dir / "s.bin", s8);
    else
      write_bytes(dir / "s.bin", s16);
    ASSERT_EQ(reference({"spectrum", script_input(dir / "s.bin"),
                         std::to_string(c.bytes) + " " + std::to_string(c.first) + " " + std::to_string(c.count),
                         script_output(dir / "o.txt")}),
              "");
    const std::vector<double> want = numbers(TempDir::read(dir / "o.txt"));
    ASSERT_EQ(want.size(), size_t(rows * 2 * c.count));
    const bool integer = std::string(c.routine) == "spec8_band";
    // The byte band routines keep the 2^18 twiddle scale in their amplitudes, so their powers are
    // larger by (2^18)^2 = 2^36 = 68719476736. The other routines are compared unscaled.
    const double scale = integer || std::string(c.routine) == "spec8_gfda" ? 68719476736.0 : 1.0;
    for (int r = 0; r < rows; ++r) {
      fdaBin bins[31];
      uint8_t flags[31];
      int32_t strongest = -1;
      float power = 0;
      const fdaBand band{c.first, c.count};
      double d[64];
      for (int n = 0; n < 64; ++n) d[n] = s16[size_t(r * 64 + n)];
      if (std::string(c.routine) == "spec8_band") fda_spec8_band(&s8[size_t(r) * 64], band, bins, flags, &strongest, &power, 0);
      if (std::string(c.routine) == "spec8_full") fda_spec8_full(&s8[size_t(r) * 64], band, bins, flags, &strongest, &power, 0);
      if (std::string(c.routine) == "spec8_gfda")
        fda_spec8_gfda(&s8[size_t(r) * 64], 40, band, bins, flags, &strongest, &power, 0);
      if (std::string(c.routine) == "spec16_band") fda_spec16_band(d, band, bins, flags, &strongest, &power, 0);
      if (std::string(c.routine) == "spec16_full") fda_spec16_full(d, band, bins, flags, &strongest, &power, 0);
      double best = -1;
      int best_bin = -1;
      for (int b = 0; b < c.count; ++b) {
        const double wp = want[size_t(r * 2 * c.count + b)], wph = want[size_t(r * 2 * c.count + c.count + b)];
        // The fixed-point twiddles are rounded at 2^-18: each bin may be off by up to
        // 64 x 255 x 2^-19 x sqrt(2) < 0.05 in amplitude.
        const double amp_err = integer ? 0.05 : 1e-9 * std::sqrt(wp);
        // An amplitude error e changes the power A^2 by about 2Ae, which is the first term. The
        // relative term covers the rounding of float powers, and the constant keeps the bound
        // usable for very weak bins.
        ASSERT_NEAR(bins[b].power / scale, wp, 2 * amp_err * std::sqrt(wp) + 1e-5 * wp + 1e-3) << r << " " << b;
        ASSERT_EQ(flags[b], 1);
        // An amplitude error e turns the phase by at most about e / A radians, so weak bins are
        // allowed more; the constant covers float rounding.
        ASSERT_NEAR(phase_diff(bins[b].phase, wph), 0, amp_err / std::sqrt(wp) + 2e-5) << r << " " << b;
        if (wp > best) best = wp, best_bin = b;
      }
      // The strongest bin is reported as an index within the band, not as a bin number; the tone
      // check below adds c.first to get bin 16.
      EXPECT_EQ(strongest, best_bin);
    }
    // A pure tone at a quarter fringe per frame peaked at sample 32: bin 16, phase 0.
    std::vector<uint8_t> t8(64);
    double t16[64];
    for (int n = 0; n < 64; ++n) {
      const double v = 128 + 100 * std::exp(-std::pow((n - 32) / 10.0, 2)) * std::cos(2 * M_PI * 0.25 * (n - 32));
      // The samples lie between 28 and 228, so the rounding cannot leave the byte range. The wide
      // samples keep their fractions.
      t8[size_t(n)] = uint8_t(std::lround(v));
      t16[n] = v * 64;
    }
    fdaBin bins[31];
    uint8_t flags[31];
    int32_t strongest = -1;
    float power = 0;
    const fdaBand band{c.first, c.count};
    if (std::string(c.routine) == "spec8_gfda")
      fda_spec8_gfda(t8.data(), 32, band, bins, flags, &strongest, &power, 0, true);
    else if (c.bytes == 1)
      (c.count == 8 ? fda_spec8_band : fda_spec8_full)(t8.data(), band, bins, flags, &strongest, &power, 0, true);
    else
      fda_spec16_full(t16, band, bins, flags, &strongest, &power, 0);
    EXPECT_EQ(strongest + c.first, 16);
    EXPECT_NEAR(bins[strongest].phase, 0, 1e-6);
  }
  fda_gfda_release();
  // Powers equal to the threshold flag nothing.
  std::vector<uint8_t> flat(64, 9);
  // The constant 9 contributes nothing to bins 13 to 20, so the single step of 1 at sample 32
  // gives each of them amplitude 2^18 and power 2^36. A float holds that power of two exactly,
  // which makes the equality with the threshold below a real one.
  flat[32] = 10;
  fdaBin bins[8];
  uint8_t flags[8];
  int32_t strongest = -1;
  float power = 0;
  fda_spec8_band(flat.data(), {13, 8}, bins, flags, &strongest, &power, float(1 << 18) * float(1 << 18));
  EXPECT_EQ(strongest, -1);
  for (int b = 0; b < 8; ++b) EXPECT_EQ(flags[b], 0);
}

TEST(WhiteLightSpectrum, UnevenFramesWeightedByTheirIntervals) {
  // Frame positions off their steps by up to a third of a step: the weighted sums of the
  // 8-bit band equal a numpy transcription, for centres at both ends of the table.
  TempDir dir;
  std::mt19937 rng(3);
  const int32_t count = 120;
  std::vector<double> pos(static_cast<size_t>(count));
  // The cast to int comes before the subtraction because rng() is unsigned and would wrap below
  // zero. Offsets stay within a third of a step, so neighbours are at least a third apart and the
  // positions keep increasing.
  for (int32_t i = 0; i < count; ++i) pos[size_t(i)] = i + double(int(rng() % 601) - 300) / 900.0;
  ASSERT_EQ(fda_gfda_table(pos.data(), count), 0);
  write_bytes(dir / "pos.bin", pos);
  const int rows = 20;
  std::vector<uint8_t> s8(size_t(rows) * 64);
  for (auto& v : s8) v = uint8_t(rng());
  write_bytes(dir / "s.bin", s8);
  // With 120 frames these are centres 32, 60 and 87, the first and last being the ends of the
  // accepted range. The centres refused below, 31 and 88, lie just outside it.
  for (int32_t centre : {32, 60, count - 33}) {
    SCOPED_TRACE(centre);
    ASSERT_EQ(reference({"gfda", script_input(dir / "pos.bin"), script_input(dir / "s.bin"), std::to_string(centre),
                         script_output(dir / "o.txt")}),
              "");
    const std::vector<double> want = numbers(TempDir::read(dir / "o.txt"));
    ASSERT_EQ(want.size(), size_t(rows * 16));
    for (int r = 0; r < rows; ++r) {
      fdaBin bins[8];
      uint8_t flags[8];
      int32_t strongest = -1;
      float power = 0;
      fda_spec8_gfda(&s8[size_t(r) * 64], centre, {13, 8}, bins, flags, &strongest, &power, 0);
      for (int b = 0; b < 8; ++b) {
        const double wp = want[size_t(r * 16 + b)];
        // The power is compared without dividing by 2^36, unlike in the test above: the reference
        // for this mode answers in the routine's own scale.
        ASSERT_NEAR(bins[b].power, wp, 1e-5 * wp) << r << " " << b;
        ASSERT_NEAR(phase_diff(bins[b].phase, want[size_t(r * 16 + 8 + b)]), 0, 1e-5) << r << " " << b;
      }
    }
  }
  // Centres the table does not cover flag nothing; short or broken position lists are refused.
  for (int32_t centre : {31, count - 32}) {
    fdaBin bins[8];
    // The flags start at 1 so that the check sees the routine clear them itself rather than leave
    // them untouched.
    uint8_t flags[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    int32_t strongest = -1;
    float power = 0;
    fda_spec8_gfda(s8.data(), centre, {13, 8}, bins, flags, &strongest, &power, 0);
    EXPECT_EQ(strongest, -1);
    EXPECT_EQ(std::count(flags, flags + 8, 0), 8);
  }
  // A list of 64 has no usable centre: the range 32 to count - 33 would end at 31.
  EXPECT_EQ(fda_gfda_table(pos.data(), 64), ERR_INVALID_PARAM);
  // One NaN in the middle is enough to refuse the whole list. The positions are spoilt for good,
  // so this check comes after the uses of pos that need them intact.
  pos[70] = std::nan("");
  EXPECT_EQ(fda_gfda_table(pos.data(), count), ERR_INVALID_PARAM);
  fda_gfda_release();
}

TEST(WhiteLightSpectrum, PhaseFitEqualsWeightedPolyfit) {
  TempDir dir;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> phase(-3.1f, 3.1f), pw(1.0f, 100.0f);
  std::string bytes;
  std::vector<std::vector<fdaBin>> sets;
  for (int r = 0; r < 120; ++r) {
    // The sizes run from 3, the fewest bins the extraction gives a height for, to 8, the most it
    // fits over.
    const int n = 3 + r % 6;
    std::vector<fdaBin> b(static_cast<size_t>(n));
    // A ramp that wraps, and noise on top.
    const float start = phase(rng), step = 0.9f * phase(rng);
    for (int i = 0; i < n; ++i) {
      float v = std::remainder(start + step * float(i) + 0.1f * phase(rng), 6.2831855f);
      b[size_t(i)] = {v, pw(rng), 0, 0};
    }
    // Each set is written as an int32 count followed by that many pairs of floats. The pairs hold
    // power first and phase second, the reverse of the order used to fill fdaBin above.
    int32_t n32 = n;
    bytes.append(reinterpret_cast<const char*>(&n32), 4);
    for (const fdaBin& x : b) {
      bytes.append(reinterpret_cast<const char*>(&x.power), 4);
      bytes.append(reinterpret_cast<const char*>(&x.phase), 4);
    }
    sets.push_back(b);
  }
  TempDir::write(dir / "fit.bin", bytes);
  ASSERT_EQ(reference({"fit", script_input(dir / "fit.bin"), script_output(dir / "fit.txt")}), "");
  const std::vector<double> want = numbers(TempDir::read(dir / "fit.txt"));
  ASSERT_EQ(want.size(), sets.size() * 2);
  for (size_t r = 0; r < sets.size(); ++r) {
    float slope, intercept;
    fda_phase_fit(sets[r].data(), int(sets[r].size()), &slope, &intercept);
    // The bound is absolute near zero and relative for large values: a slope of 2 may be off by
    // 6e-5. This allows for the fit returning floats against numpy's doubles.
    EXPECT_NEAR(slope, want[2 * r], 2e-5 * (1 + std::fabs(want[2 * r]))) << r;
    EXPECT_NEAR(intercept, want[2 * r + 1], 2e-5 * (1 + std::fabs(want[2 * r + 1]))) << r;
  }
}

namespace {

// A synthetic scan and the record that analyses it.
struct Scan {
  fbmat q;
  datamat pfn;
  swliInfo info{};
  Scan() {
    // Both members are initialised before anything can fail, so the destructor can release them
    // even when the scan was never read. Copying is deleted because two owners would free the same
    // buffers.
    pxfbuf_init(&q);
    dm_init_data(&pfn);
  }
  ~Scan() {
    pxfbuf_free(&q);
    dm_free_data(&pfn);
  }
  Scan(const Scan&) = delete;
  Scan& operator=(const Scan&) = delete;
  fdaParms parms() const {
    fdaParms p{};
    p.pxfbuf = q;
    p.pfn = pfn.matrix;
    // A count of zero frames in the header falls back to 256.
    p.nframes = info.n_frames ? info.n_frames : 256;
    p.RamptoPhase = 1024;
    p.fringeType = 1;
    p.qsizeUsed = 64;
    // Measured against the 2^36 power scale of the byte routines, this threshold is about 400, or
    // an amplitude of 20 without the twiddle scale.
    p.mod_thresh = 2.0f * 2.0f * 6.872e12f;
    return p;
  }
};

// One row of four equal pixels whose 64 queued frames hold a fringe packet about frame 100 of
// the given envelope width (frames), off a bin's centre (16.4 cycles over the 64 frames) so that
// the bins either side differ; the samples in frame order, and the record that analyses them.
struct Packet {
  fbmat q;
  std::vector<int32_t> pfn = std::vector<int32_t>(4, 100);
  uint8_t samples[64] = {};
  explicit Packet(double envelope) {
    pxfbuf_init(&q);
    q.window = {0, 0, 4, 1};
    q.qsize = 64;
    q.elem_size = 1;
    q.elem_res = 8;
    // A constructor cannot return an error, so a failed allocation just ends it early. The tests
    // assert that q.matrix is not null before they use the packet.
    if (pxfbuf_alloc_queue(&q) != 0) return;
    auto* planes = static_cast<uint8_t*>(q.matrix);
    // The plane size comes from the stored dimensions, not from the window, since those are the
    // ones that set the distance between frames in the queue.
    const int plane = q.stored.width * q.stored.height;
    for (int f = 100 - 32; f < 100 + 32; ++f) {
      const double v =
          128 + 90 * std::exp(-std::pow((f - 100) / envelope, 2)) * std::cos(2 * M_PI * 16.4 / 64 * (f - 100));
      samples[f - 68] = uint8_t(std::lround(v));
      // The queue is a ring of 64 planes indexed by frame modulo 64. Frames 68 to 127 go to planes
      // 4 to 63 and frames 128 to 131 wrap to planes 0 to 3, while samples keeps them in order
      // with the peak at index 32.
      for (int i = 0; i < 4; ++i) planes[(f % 64) * plane + i] = samples[f - 68];
    }
  }
  ~Packet() { pxfbuf_free(&q); }
  Packet(const Packet&) = delete;
  Packet& operator=(const Packet&) = delete;
  fdaParms parms(float threshold) {
    fdaParms p{};
    p.pxfbuf = q;
    // The parameters point into this object's vector, so the Packet has to outlive the run that
    // uses them.
    p.pfn = pfn.data();
    p.nframes = 256;
    p.RamptoPhase = 1024;
    p.fringeType = 1;
    p.qsizeUsed = 64;
    p.mod_thresh = threshold;
    return p;
  }
};

// The output maps for one run. They are built afresh for each run because fda_run_pixels reads the
// height map as well as writing it: a pixel marked as no data on entry is left out.
struct Maps {
  datamat out, inten;
  acmat ac;
  std::vector<pixelFit> fits;
  explicit Maps(const windowInfo& w) {
    dm_init_data(&out);
    dm_init_data(&inten);
    dm_init_ac(&ac);
    // The windows are set before the allocation, which takes the map sizes from them.
    out.window = inten.window = ac.window = w;
    ac.n_frames = 1;
    EXPECT_EQ(dm_alloc_data(&out) | dm_alloc_data(&inten) | dm_alloc_ac(&ac), 0);
    const int64_t n = int64_t(w.width) * w.height;
    // Zero counts as valid data, so every pixel starts out eligible; a test that wants one skipped
    // sets it to kNoData afterwards.
    std::fill(out.matrix, out.matrix + n, 0);
    fits.assign(size_t(n + 2), pixelFit{});
  }
  ~Maps() {
    dm_free_data(&out);
    dm_free_data(&inten);
    dm_free_ac(&ac);
  }
  Maps(const Maps&) = delete;
  Maps& operator=(const Maps&) = delete;
};

}  // namespace

TEST(WhiteLightExtract, SyntheticScanAgreesWithNumpyForAnyNumberOfThreads) {
  TempDir dir;
  const std::string path = dir / "sphere.swl";
  const ScriptAnswer made = run_python_cached(std::string(TS_TEST_DATA) + "/../../tools/make_swl_scan.py", {"sphere", script_output(path)});
  ASSERT_TRUE(made.ok());
  ASSERT_EQ(made.text(), "");
  Scan s;
  ASSERT_EQ(ac_swli_read_data_file(path.c_str(), nullptr, nullptr, &s.info, &s.q, &s.pfn, nullptr, nullptr, nullptr), 0);
  fdaParms p = s.parms();
  // The band and the spectrum routine are globals read by fda_run_pixels, so they have to be set,
  // and set to match each other, before the run.
  fdaFirstBin = 13, fdaBinCount = 8;
  fdaSpectrumFn8 = fda_spec8_band;
  const int64_t n = wn_area(s.q.window);
  ASSERT_EQ(reference({"extract", script_input(path), "1024 " + std::to_string(double(p.mod_thresh)),
                       script_output(dir / "ref.bin")}), "");
  const std::string ref = TempDir::read(dir / "ref.bin");
  // Five doubles per pixel: height, slope, phase, k0 and first bin. A NaN height marks a pixel
  // without a result.
  ASSERT_EQ(ref.size(), size_t(n) * 5 * 8);
  const auto* want = reinterpret_cast<const double*>(ref.data());

  std::vector<int32_t> first_out;
  std::vector<uint8_t> first_fits;
  std::vector<uint16_t> first_ac;
  for (int threads : {1, 2, 8}) {
    SCOPED_TRACE(threads);
    u_set_parallel_threads(threads);
    Maps m(s.q.window);
    p.ac_mat = &m.ac;
    int32_t computed = 0;
    ASSERT_EQ(fda_run_pixels(&p, &m.out, m.fits.data(), &computed, &m.inten), 0);
    EXPECT_EQ(p.peakOffset, 41);
    int64_t valid = 0;
    for (int64_t i = 0; i < n; ++i) {
      const double* w = want + i * 5;
      ASSERT_EQ(std::isnan(w[0]), !dm_valid(m.out.matrix[i])) << i;
      if (std::isnan(w[0])) continue;
      ++valid;
      // The height is an integer and must be equal, whereas the fit's values below are allowed a
      // small tolerance.
      ASSERT_EQ(m.out.matrix[i], int32_t(w[0])) << i;
      const pixelFit& f = m.fits[size_t(i)];
      ASSERT_NEAR(f.slope, w[1], 1e-4) << i;
      ASSERT_NEAR(f.phase, w[2], 1e-4) << i;
      ASSERT_NEAR(f.k0, w[3], 1e-4) << i;
      ASSERT_EQ(f.first_bin, int32_t(w[4])) << i;
      ASSERT_EQ(m.ac.matrix[i], m.inten.matrix[i]);
    }
    EXPECT_EQ(valid, computed);
    // Without this the comparison could pass on a scan where nearly every pixel was left out on
    // both sides.
    EXPECT_GT(valid, n * 9 / 10);
    // The fits are compared byte for byte, so even a last-bit difference between thread counts
    // fails. The two spare entries at the end of the vector are not included.
    std::vector<uint8_t> fits(reinterpret_cast<uint8_t*>(m.fits.data()),
                              reinterpret_cast<uint8_t*>(m.fits.data() + n));
    if (first_out.empty()) {
      // The run on one thread, the first in the list, is the baseline for the other two.
      first_out.assign(m.out.matrix, m.out.matrix + n);
      first_fits = fits;
      first_ac.assign(m.ac.matrix, m.ac.matrix + n);
    } else {
      EXPECT_TRUE(std::equal(first_out.begin(), first_out.end(), m.out.matrix));
      EXPECT_EQ(fits, first_fits);
      EXPECT_TRUE(std::equal(first_ac.begin(), first_ac.end(), m.ac.matrix));
    }
  }
  u_set_parallel_threads(0);
}

TEST(WhiteLightExtract, PixelsLeftOutAndAnyPixelCount) {
  // 15 pixels (not a multiple of 4): a clean fringe packet everywhere, then the exceptions.
  fbmat q;
  pxfbuf_init(&q);
  q.window = {0, 0, 5, 3};
  q.qsize = 64;
  q.elem_size = 1;
  q.elem_res = 8;
  ASSERT_EQ(pxfbuf_alloc_queue(&q), 0);
  const int n = 15;
  std::vector<int32_t> pfn(n, 100);
  // The frames used for a peak p are p - 32 to p + 31. Peak 31 would need frame -1 and peak 225
  // frame 256 of a scan that ends at 255, while 32 and 224 just fit with frames 0 to 63 and 192 to
  // 255.
  pfn[1] = 31;   // too early
  pfn[2] = 225;  // too late for 256 frames (nframes - 31)
  pfn[6] = 32;   // the earliest peak frame taken
  pfn[7] = 224;  // the latest (nframes - 32)
  auto* planes = static_cast<uint8_t*>(q.matrix);
  const int plane = q.stored.width * q.stored.height;
  for (int i = 0; i < n; ++i)
    for (int f = pfn[size_t(i)] - 32; f < pfn[size_t(i)] + 32; ++f) {
      const double v = 128 + 90 * std::exp(-std::pow((f - pfn[size_t(i)]) / 12.0, 2)) * std::cos(M_PI / 2 * (f - pfn[size_t(i)]));
      // The modulo is taken twice because % keeps the sign in C++: frame -1 of the early pixel
      // gives -1, then 63 after adding 64. The pixel offset uses the stored width as its row
      // stride.
      planes[((f % 64 + 64) % 64) * plane + (i / 5) * q.stored.width + i % 5] = uint8_t(std::lround(v));
    }
  planes[((100 + 3) % 64) * plane + 3] = 255;  // one saturated sample at pixel 3
  fdaParms p{};
  p.pxfbuf = q;
  p.pfn = pfn.data();
  p.nframes = 256;
  p.RamptoPhase = 1024;
  p.fringeType = 1;
  p.qsizeUsed = 64;
  p.mod_thresh = 1e12f;
  fdaFirstBin = 13, fdaBinCount = 8;
  fdaSpectrumFn8 = fda_spec8_band;
  Maps m(q.window);
  m.out.matrix[4] = kNoData;
  p.ac_mat = &m.ac;
  int32_t computed = 0;
  ASSERT_EQ(fda_run_pixels(&p, &m.out, m.fits.data(), &computed, nullptr), 0);
  // Pixels 1 to 4 drop out: too early, too late, saturated and no data on entry. The other 11 are
  // computed.
  EXPECT_EQ(computed, n - 4);
  EXPECT_EQ(p.satCount, 1);
  for (int i : {1, 2, 3, 4}) EXPECT_EQ(m.out.matrix[i], kNoData) << i;
  // The packet is symmetric about its peak frame, so the phase adds no correction and the height
  // is exactly 100 x 1024.
  for (int i : {0, 5, 13, 14}) EXPECT_EQ(m.out.matrix[i], 102400) << i;
  EXPECT_EQ(m.out.matrix[6], 32 * 1024);
  EXPECT_EQ(m.out.matrix[7], 224 * 1024);
  EXPECT_EQ(m.ac.matrix[3], 255);
  EXPECT_EQ(m.ac.matrix[4], 0xFFFF) << "no data on entry";
  // The largest smoothed value of the ring for the early pixel (weights 1 1 3 3 3 3 1 1 / 16).
  int best = 0;
  // The ring has no start of its own, so the filter is tried from all 64 positions and wraps from
  // plane 63 to plane 0.
  for (int pos = 0; pos < 64; ++pos) {
    static const int w[8] = {1, 1, 3, 3, 3, 3, 1, 1};
    int sum = 0;
    for (int j = 0; j < 8; ++j) sum += w[j] * planes[((pos + j) % 64) * plane + 1];
    best = std::max(best, sum);
  }
  EXPECT_EQ(m.ac.matrix[1], best / 16);
  pxfbuf_free(&q);
  EXPECT_EQ(next_pow2(33), 64u);
  EXPECT_EQ(next_pow2(64), 64u);
  EXPECT_EQ(next_pow2(1), 1u);
}

// The bins above the threshold around the strongest one must be three at least: with the
// threshold between the second and third strongest bins of the packet's run no height is given,
// between the third and fourth the height is the peak frame's.
TEST(WhiteLightExtract, AHeightNeedsThreeBinsAboveTheThreshold) {
  Packet pk(12.0);
  ASSERT_NE(pk.q.matrix, nullptr);
  const uint8_t* samples = pk.samples;
  // The band's powers of these samples, strongest first along the run about the strongest bin.
  fdaBin bins[8];
  uint8_t flags[8];
  int32_t strongest = -1;
  float power = 0;
  fda_spec8_band(samples, fdaBand{13, 8}, bins, flags, &strongest, &power, 0);
  // The strongest bin needs a neighbour on each side, or the loop over strongest - 1 to strongest
  // + 1 would leave the band.
  ASSERT_GT(strongest, 0);
  ASSERT_LT(strongest, 7);
  std::vector<float> run;
  for (int b = 0; b < 8; ++b) run.push_back(bins[b].power);
  std::vector<float> sorted = run;
  std::sort(sorted.begin(), sorted.end(), std::greater<float>());
  // The three strongest bins lie side by side about the strongest, all of different power.
  int near = 0;
  for (int b = strongest - 1; b <= strongest + 1; ++b) near += run[size_t(b)] >= sorted[2];
  ASSERT_EQ(near, 3);
  ASSERT_GT(sorted[1], sorted[2]);
  ASSERT_GT(sorted[2], sorted[3]);
  for (const int bins_above : {2, 3}) {
    SCOPED_TRACE(bins_above);
    // A threshold halfway between two neighbours in the sorted powers leaves exactly bins_above
    // bins over it: for 2 it lies between the second and the third.
    fdaParms p = pk.parms(0.5f * (sorted[size_t(bins_above - 1)] + sorted[size_t(bins_above)]));
    fdaFirstBin = 13, fdaBinCount = 8;
    fdaSpectrumFn8 = fda_spec8_band;
    Maps m(pk.q.window);
    int32_t computed = 0;
    // The four pixels are alike, so they succeed or fail together, and a run with no height at all
    // returns ERR_ALL_BAD_DATA.
    EXPECT_EQ(fda_run_pixels(&p, &m.out, m.fits.data(), &computed, nullptr), bins_above == 3 ? 0 : ERR_ALL_BAD_DATA);
    EXPECT_EQ(computed, bins_above == 3 ? 4 : 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.out.matrix[i], bins_above == 3 ? 100 * 1024 : kNoData) << i;
  }
}

// A run longer than eight bins is fitted over its first eight: with no threshold every bin of
// the full band is above it, and the fit is that of the run's first eight bins' phases.
TEST(WhiteLightExtract, ALongRunIsFittedOverItsFirstEightBins) {
  // The envelope is three times narrower than in the test above, which spreads the packet over
  // many more bins.
  Packet pk(4.0);
  ASSERT_NE(pk.q.matrix, nullptr);
  const uint8_t* samples = pk.samples;
  fdaBin bins[31];
  uint8_t flags[31];
  int32_t strongest = -1;
  float power = 0;
  fda_spec8_full(samples, fdaBand{1, 31}, bins, flags, &strongest, &power, 0);
  ASSERT_GT(strongest, 0);
  ASSERT_LT(strongest, 30);
  // The run is widened both ways from the strongest bin while the flags last; j is its first bin
  // and k is one past its last.
  int32_t j = strongest, k = strongest + 1;
  while (j > 0 && flags[j - 1]) --j;
  while (k < 31 && flags[k]) ++k;
  ASSERT_GT(k - j, 8) << "a run longer than eight bins";
  // The phases are recomputed from im and re because the fits below are compared to within a few
  // float steps, far closer than the 2e-5 granted to the routines' own phases.
  for (int b = j; b < j + 8; ++b) bins[b].phase = std::atan2(bins[b].im, bins[b].re);
  float slope = 0, phase = 0;
  fda_phase_fit(bins + j, 8, &slope, &phase);
  fdaParms p = pk.parms(0);
  fdaFirstBin = 1, fdaBinCount = 31;
  fdaSpectrumFn8 = fda_spec8_full;
  Maps m(pk.q.window);
  int32_t computed = 0;
  EXPECT_EQ(fda_run_pixels(&p, &m.out, m.fits.data(), &computed, nullptr), 0);
  EXPECT_EQ(computed, 4);
  // The fit reports a bin number; this band begins at bin 1, so index j is bin j + 1.
  EXPECT_EQ(m.fits[0].first_bin, j + 1);
  EXPECT_FLOAT_EQ(m.fits[0].slope, slope);
  EXPECT_FLOAT_EQ(m.fits[0].phase, phase);
  fdaFirstBin = 13, fdaBinCount = 8;
  fdaSpectrumFn8 = fda_spec8_band;
}

TEST(WhiteLightExtract, FramePositionsGiveTheCoarseHeightOfByteFramesOnly) {
  // The published frame positions of the generalised pass stand for the frame index in the
  // coarse height of 1-byte frames; 2-byte frames keep RamptoPhase x peak frame.
  std::vector<double> positions(256);
  // Frame 100 has position 150 here, so a run that wrongly used the positions would not arrive at
  // 1024 x 100.
  for (size_t f = 0; f < positions.size(); ++f) positions[f] = 1.5 * double(f);
  fbmat q;
  pxfbuf_init(&q);
  q.window = {0, 0, 4, 1};
  q.qsize = 64;
  q.elem_size = 2;
  q.elem_res = 12;
  ASSERT_EQ(pxfbuf_alloc_queue(&q), 0);
  std::vector<int32_t> pfn(4, 100);
  auto* planes = static_cast<uint16_t*>(q.matrix);
  const int plane = q.stored.width * q.stored.height;
  for (int i = 0; i < 4; ++i)
    for (int f = 100 - 32; f < 100 + 32; ++f) {
      const double v = 2048 + 1400 * std::exp(-std::pow((f - 100) / 12.0, 2)) * std::cos(M_PI / 2 * (f - 100));
      planes[(f % 64) * plane + i] = uint16_t(std::lround(v));
    }
  fdaParms p{};
  p.pxfbuf = q;
  p.pfn = pfn.data();
  p.nframes = 256;
  p.RamptoPhase = 1024;
  p.fringeType = 1;
  p.qsizeUsed = 64;
  p.mod_thresh = 1e12f;
  fdaFirstBin = 13, fdaBinCount = 8;
  fdaSpectrumFn16 = fda_spec16_band;
  Maps m(q.window);
  gfdaPositions = positions.data();
  gfdaPositionCount = int32_t(positions.size());
  int32_t computed = 0;
  const int err = fda_run_pixels(&p, &m.out, m.fits.data(), &computed, nullptr);
  // The published pointer refers to a local vector, so it is withdrawn before the assertion below,
  // which could leave the test early and let later runs read freed memory.
  gfdaPositions = nullptr;
  gfdaPositionCount = -1;
  ASSERT_EQ(err, 0);
  EXPECT_EQ(computed, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m.out.matrix[i], 1024 * 100) << i;
  pxfbuf_free(&q);
}

TEST(WhiteLightLinSolve, InverseAndSolutionsEqualNumpy) {
  TempDir dir;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-5, 5);
  // A system of n equations with m right-hand sides; a is n x n and b is n x m, both stored row by
  // row.
  struct Sys {
    int n, m;
    std::vector<double> a, b;
  };
  std::vector<Sys> systems;
  // Zero diagonals force row interchanges; the rest are random.
  systems.push_back({3, 2, {0, 2, 1, 3, 0, 4, 1, 5, 0}, {1, 0, 0, 1, 2, 3}});
  systems.push_back({1, 1, {4}, {2}});
  for (int r = 0; r < 20; ++r) {
    Sys s{1 + r % 8, 1 + r % 3, {}, {}};
    for (int i = 0; i < s.n * s.n; ++i) s.a.push_back(u(rng));
    for (int i = 0; i < s.n * s.m; ++i) s.b.push_back(u(rng));
    systems.push_back(s);
  }
  std::string script = "import numpy as np\n";
  for (const Sys& s : systems) {
    auto list = [](const std::vector<double>& v) {
      std::ostringstream o;
      // Seventeen significant digits carry a double through text unchanged, so numpy solves
      // exactly the same system.
      o.precision(17);
      o << "[";
      for (double d : v) o << d << ",";
      o << "]";
      return o.str();
    };
    script += "a=np.array(" + list(s.a) + ").reshape(" + std::to_string(s.n) + ",-1);b=np.array(" + list(s.b) +
              ").reshape(" + std::to_string(s.n) + ",-1)\n"
              "print(*np.linalg.inv(a).ravel(), *np.linalg.solve(a,b).ravel())\n";
  }
  TempDir::write(dir / "ls.py", script);
  const std::vector<double> want = numbers(run_shell("/usr/bin/python3 " + (dir / "ls.py")));
  size_t at = 0;
  for (size_t t = 0; t < systems.size(); ++t) {
    // The solve works in place, leaving the inverse in a and the solutions in b, so it is given a
    // copy.
    Sys s = systems[t];
    std::vector<double*> ra, rb;
    for (int i = 0; i < s.n; ++i) ra.push_back(&s.a[size_t(i * s.n)]), rb.push_back(&s.b[size_t(i * s.m)]);
    ASSERT_EQ(fi_lin_solve(ra.data(), s.n, rb.data(), s.m), 0) << t;
    ASSERT_LE(at + s.a.size() + s.b.size(), want.size());
    // The values are read from the storage itself and not through the row pointers, so this also
    // checks that row interchanges leave the results in their proper rows.
    for (double v : s.a) EXPECT_NEAR(v, want[at++], 1e-9 * (1 + std::fabs(v))) << t;
    for (double v : s.b) EXPECT_NEAR(v, want[at++], 1e-9 * (1 + std::fabs(v))) << t;
  }
  // Every number numpy printed must have been used, which catches a system skipped or of the wrong
  // size.
  EXPECT_EQ(at, want.size());
  // A zero row is singular; a missing matrix or an empty size is a bad call.
  std::vector<double> a{1, 2, 3, 0, 0, 0, 4, 5, 6}, b{1, 1, 1};
  double* ra[3] = {&a[0], &a[3], &a[6]};
  double* rb[3] = {&b[0], &b[1], &b[2]};
  EXPECT_EQ(fi_lin_solve(ra, 3, rb, 1), ERR_NO_UNIQUE_SOLUTION);
  EXPECT_EQ(fi_lin_solve(nullptr, 3, rb, 1), ERR_BAD_PARAM);
  EXPECT_EQ(fi_lin_solve(ra, 3, rb, 0), ERR_BAD_PARAM);
  EXPECT_EQ(fi_lin_solve(ra, 0, rb, 1), ERR_BAD_PARAM);
  EXPECT_EQ(fi_lin_solve(ra, 3, nullptr, 1), ERR_BAD_PARAM);
  // Entries that are not numbers offer no pivot.
  std::vector<double> nan(9, NAN), nb{1, 1, 1};
  double* rn[3] = {&nan[0], &nan[3], &nan[6]};
  double* rnb[3] = {&nb[0], &nb[1], &nb[2]};
  EXPECT_EQ(fi_lin_solve(rn, 3, rnb, 1), ERR_BAD_PARAM);
}

// The work arrays come from the allocation hook and go back to it, on success and on failure alike;
// without them the solve is refused as out of memory.
int lin_solve_blocks = 0;
// Counts the blocks still held: up by one here, down by one in counted_free, which ignores a null
// pointer because free accepts one.
void* counted_alloc(size_t bytes) {
  ++lin_solve_blocks;
  return std::malloc(bytes);
}
void counted_free(void* p) {
  if (p) --lin_solve_blocks;
  std::free(p);
}
void* no_alloc(size_t) { return nullptr; }

TEST(WhiteLightLinSolve, WorkArraysThroughTheAllocationHook) {
  const auto keepAlloc = dm_alloc;
  const auto keepFree = dm_free;
  // Both hooks are replaced together, so each block counted on allocation is also counted when it
  // is released.
  dm_alloc = counted_alloc;
  dm_free = counted_free;
  std::vector<double> good{2, 0, 0, 3}, singular{1, 2, 2, 4}, b{1, 1};
  for (std::vector<double>* a : {&good, &singular}) {
    double* ra[2] = {&(*a)[0], &(*a)[2]};
    double* rb[2] = {&b[0], &b[1]};
    const int err = fi_lin_solve(ra, 2, rb, 1);
    EXPECT_EQ(err, a == &good ? 0 : ERR_NO_UNIQUE_SOLUTION);
    // Nothing may stay allocated on either path. Zero would also result if the hook were never
    // called; the refusal with no_alloc below shows that it is.
    EXPECT_EQ(lin_solve_blocks, 0);
  }
  dm_alloc = no_alloc;
  double* ra[2] = {&good[0], &good[2]};
  double* rb[2] = {&b[0], &b[1]};
  EXPECT_EQ(fi_lin_solve(ra, 2, rb, 1), ERR_NO_MEM);
  // The hooks are global, so they are put back for the tests that follow.
  dm_alloc = keepAlloc;
  dm_free = keepFree;
}

}  // namespace white_light_extract_test
