#include "phase/bucket_phase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "core/errors.h"
#include "core/system/parallel_bands.h"
#include "core/test_maps.h"
#include "instrument/frame_sets.h"
#include "phase/phase_step.h"
#include "test_data.h"

namespace bucket_phase_test {

namespace {

constexpr int32_t ND = kNoData;

// One case of the reference file written by tools/bucket_phase_reference.py.
struct RefCase {
  int32_t kind, res, size, frames, width, height, min_mod, code, range;
  std::vector<uint16_t> samples;
  std::vector<int32_t> a, b;
  std::string name() const {
    return "kind " + std::to_string(kind) + ", " + std::to_string(res) + " bits in " + std::to_string(size) +
           " bytes, " + std::to_string(frames) + " frames, T " + std::to_string(min_mod) + ", code " +
           std::to_string(code);
  }
};

std::vector<RefCase> load_reference() {
  std::ifstream f(std::string(TS_TEST_DATA) + "/phase/buckets.bin", std::ios::binary);
  char magic[4];
  int32_t n = 0;
  f.read(magic, 4);
  f.read(reinterpret_cast<char*>(&n), 4);
  std::vector<RefCase> out;
  if (!f || std::memcmp(magic, "BKT1", 4) != 0) return out;
  for (int32_t i = 0; i < n; ++i) {
    RefCase c;
    f.read(reinterpret_cast<char*>(&c.kind), 9 * 4);
    const size_t px = size_t(c.width) * c.height;
    c.samples.resize(px * c.frames);
    c.a.resize(px);
    c.b.resize(px);
    f.read(reinterpret_cast<char*>(c.samples.data()), std::streamsize(c.samples.size() * 2));
    f.read(reinterpret_cast<char*>(c.a.data()), std::streamsize(px * 4));
    f.read(reinterpret_cast<char*>(c.b.data()), std::streamsize(px * 4));
    if (!f) return {};
    out.push_back(std::move(c));
  }
  return out;
}

// Every algorithm family over bit depths, bucket counts and pixel kinds (normal, near the
// threshold, dark, a saturated bucket, an invalid bucket), against the independent transcription.
TEST(BucketPhase, MapsMatchTheReferenceTranscription) {
  const std::vector<RefCase> cases = load_reference();
  ASSERT_EQ(cases.size(), 24u) << "reference file missing or damaged";
  for (const RefCase& c : cases) {
    SCOPED_TRACE(c.name());
    const windowInfo w = W(4, 8, c.width, c.height);
    DataMap phase(w, 0), mod(w, 0);
    if (c.kind == 0) {
      AcFrames f(w, c.frames, uint16_t(c.range), c.samples);
      ASSERT_EQ(ac_phase_fb16(f.p(), phase.p(), mod.p(), c.min_mod, c.code), 0);
    } else if (c.kind == 1) {
      FrameBuffer fb(w, c.frames, c.size, c.res);
      ASSERT_EQ(fb.plane(), int64_t(c.width) * c.height);
      fb.fill(c.samples);
      ASSERT_EQ(ac_phase_fb(fb.p(), phase.p(), mod.p(), c.min_mod, c.code), 0);
    } else {
      AcFrames f(w, c.frames, uint16_t(c.range), c.samples);
      ASSERT_EQ(cv_benwick(f.p(), c.min_mod, phase.p()), 0);
      // With fewer than 10 frames the frames of an invalid pixel are marked invalid too.
      for (int i = 0; c.frames < 10 && i < c.width * c.height; ++i) {
        bool bad = false;
        for (int k = 0; k < 5; ++k) bad |= c.samples[size_t(k * c.width * c.height + i)] == 0xFFFF;
        for (int k = 0; bad && k < 5; ++k) ASSERT_EQ(f.buf[size_t(k * c.width * c.height + i)], 0xFFFF) << i;
      }
    }
    for (int i = 0; i < c.width * c.height; ++i) {
      ASSERT_EQ(phase.buf[i], c.a[i]) << "phase at pixel " << i;
      if (c.kind != 2) {
        ASSERT_EQ(mod.buf[i], c.b[i]) << "modulation at pixel " << i;
      }
    }
  }
}

struct Synthetic {
  int frames;
  double step;
};

// Noise-free frames A + B cos(phi + k step) rounded to counts; the phase found must be the known
// one with the algorithm's offset, to a count plus what the rounding of the samples allows, and
// the modulation 2 B / F of the full scale.
TEST(BucketPhase, KnownPhaseWithEachAlgorithmsOffset) {
  struct Case {
    const char* what;
    bool frame_buffer;
    int frames, elem_size, bits;
    double offset_deg;
    double mod_tolerance;  // relative
  } cases[] = {
      {"5 averaged", false, 5, 2, 12, -90, 0.002},   {"5 buffer 8-bit", true, 5, 1, 8, 0, 0.02},
      {"5 buffer 16-bit", true, 5, 2, 16, 0, 0.001}, {"7 averaged", false, 7, 2, 16, 180, 0.001},
      {"7 buffer 8-bit", true, 7, 1, 8, 180, 0.02},  {"11 averaged", false, 11, 2, 12, 45, 0.012},
      {"11 buffer 16-bit", true, 11, 2, 16, 45, 0.012}, {"13 averaged", false, 13, 2, 16, 180, 0.012},
      {"13 buffer 12-bit", true, 13, 2, 12, 180, 0.012},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const windowInfo w = W(0, 0, 64, 4);
    const int64_t px = 64 * 4;
    const double step = c.frames < 11 ? M_PI / 2 : M_PI / 4;
    const double F = double((1 << c.bits) - 1), A = 0.5 * F, B = 0.4 * F;
    std::vector<uint16_t> s(size_t(c.frames * px));
    std::vector<double> phi(px);
    for (int64_t i = 0; i < px; ++i) {
      phi[i] = -M_PI + 2 * M_PI * (double(i) + 0.37) / double(px);
      for (int k = 0; k < c.frames; ++k) s[size_t(k * px + i)] = uint16_t(std::lround(A + B * std::cos(phi[i] + k * step)));
    }
    for (int code : {0, 2}) {
      DataMap phase(w, 0), mod(w, 0);
      if (c.frame_buffer) {
        FrameBuffer fb(w, c.frames, c.elem_size, c.bits);
        fb.fill(s);
        ASSERT_EQ(ac_phase_fb(fb.p(), phase.p(), mod.p(), 1, code), 0);
      } else {
        AcFrames f(w, c.frames, uint16_t(F), s);
        ASSERT_EQ(ac_phase_fb16(f.p(), phase.p(), mod.p(), 1, code), 0);
      }
      const double R = code == 2 ? 131072 : 4096;
      // One sample off by half a count moves the phase by at most about 1 / B radians.
      const double tolerance = 1.0 + R / (2 * M_PI) * 1.0 / B;
      for (int64_t i = 0; i < px; ++i) {
        double want = (c.offset_deg * M_PI / 180 - phi[i]) * R / (2 * M_PI);
        double d = std::remainder(double(phase.buf[i]) - want, R);
        ASSERT_LE(std::fabs(d), tolerance) << "pixel " << i << " phase " << phase.buf[i] << " want " << want;
        const double m = 2 * B / F * 65535;
        ASSERT_NEAR(mod.buf[i], m, m * c.mod_tolerance + 2) << "pixel " << i;
      }
    }
  }
}

TEST(BucketPhase, ArgumentErrorsWriteNothing) {
  const windowInfo w = W(0, 0, 8, 4);
  AcFrames f(w, 5, 4095, std::vector<uint16_t>(5 * 32, 100));
  DataMap phase(w, 1), mod(w, 1), other(W(0, 0, 8, 3), 1);
  EXPECT_EQ(ac_phase_fb16(f.p(), phase.p(), mod.p(), 0, 0), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(ac_phase_fb16(f.p(), phase.p(), mod.p(), -3, 0), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(ac_phase_fb16(f.p(), phase.p(), other.p(), 5, 0), ERR_WINDOWS_MISMATCHED)
      << "a modulation map of another window fails though the phase map fits";
  EXPECT_EQ(ac_phase_fb16(f.p(), other.p(), nullptr, 5, 0), ERR_WINDOWS_MISMATCHED);
  f.rec.n_frames = 6;
  EXPECT_EQ(ac_phase_fb16(f.p(), phase.p(), mod.p(), 5, 0), ERR_INVALID_PARAM);
  FrameBuffer fb(w, 9, 2, 12);
  EXPECT_EQ(ac_phase_fb(fb.p(), phase.p(), mod.p(), 5, 0), ERR_INVALID_PARAM);
  FrameBuffer fb5(w, 5, 2, 12);
  fb5.rec.elem_res = 0;
  EXPECT_EQ(ac_phase_fb(fb5.p(), phase.p(), mod.p(), 5, 0), ERR_BAD_PARAM);
  for (int32_t v : phase.buf) ASSERT_EQ(v, 1);
  for (int32_t v : mod.buf) ASSERT_EQ(v, 1);
}

// The phase without a modulation map, and a bucket-3-only invalid sample in each algorithm.
TEST(BucketPhase, OneInvalidBucketInvalidatesThePixelEverywhere) {
  const windowInfo w = W(0, 0, 4, 4);
  for (int n : {5, 7, 11, 13}) {
    SCOPED_TRACE(n);
    std::vector<uint16_t> s(size_t(n * 16));
    for (int k = 0; k < n; ++k)
      for (int i = 0; i < 16; ++i) s[size_t(k * 16 + i)] = uint16_t(2000 + 1500 * std::cos(0.3 * i + k * M_PI / 4));
    s[size_t(3 * 16 + 5)] = 0xFFFF;
    AcFrames f(w, n, 4095, s);
    DataMap phase(w, 0), mod(w, 0), alone(w, 0);
    ASSERT_EQ(ac_phase_fb16(f.p(), phase.p(), mod.p(), 1, 1), 0);
    ASSERT_EQ(ac_phase_fb16(f.p(), alone.p(), nullptr, 1, 1), 0);
    EXPECT_EQ(phase.buf, alone.buf);
    EXPECT_EQ(phase.buf[5], ND);
    EXPECT_EQ(mod.buf[5], ND);
    EXPECT_NE(phase.buf[4], ND);
  }
}

// The phase is the library arc tangent's and the modulation the formula's, truncated, at every
// pixel (the kernel takes faster paths wherever they cannot change the truncated values): random
// frames, and a first row of whole roots s = 1 .. 200 (x = 0, y = s), among which the full-scale
// ranges 107 and 492 put s x 65535 / D + 0.5 on a whole count at s = 107 and s = 164, where a
// quotient taken any other way falls a unit in the last place short of it.
TEST(BucketPhase, PhaseAndModulationAreTheFormulasEverywhere) {
  const windowInfo w = W(0, 0, 1024, 32);
  const int64_t px = 1024 * 32;
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> d(0, 65534);
  std::vector<uint16_t> s(size_t(5 * px));
  for (auto& v : s) v = uint16_t(d(rng));
  for (int v = 1; v <= 200; ++v) {
    const size_t i = size_t(v);
    s[i] = uint16_t(v & 1);                       // I0
    s[px + i] = s[3 * px + i] = 100;              // I1 = I3: x = 0
    s[2 * px + i] = uint16_t((v + (v & 1)) / 2);  // I2: y = 2 I2 - I0 - I4 = v
    s[4 * px + i] = 0;                            // I4
  }
  struct Case {
    int code;
    uint16_t range;
  };
  for (const Case c : {Case{0, 65535}, Case{1, 107}, Case{2, 492}, Case{2, 4095}}) {
    AcFrames f(w, 5, c.range, s);
    DataMap phase(w, 0), mod(w, 0);
    ASSERT_EQ(ac_phase_fb16(f.p(), phase.p(), mod.p(), 1, c.code), 0);
    const double k = (c.code == 1 ? 32768.0 : c.code == 2 ? 131072.0 : 4096.0) / (2 * M_PI);
    const double D = int32_t(c.range * 2.0 + 0.5);
    for (int64_t i = 0; i < px; ++i) {
      auto I = [&](int b) { return int32_t(s[size_t(b * px + i)]); };
      const int32_t y = 2 * I(2) - I(0) - I(4), x = 2 * (I(1) - I(3));
      if (std::abs(x) + std::abs(y) < 2) continue;
      ASSERT_EQ(phase.buf[size_t(i)], int32_t(k * std::atan2(double(y), double(x)) + 0.5)) << i << " code " << c.code;
      const double m = std::min(std::sqrt(double(x) * x + double(y) * y) * 65535.0 / D + 0.5, double(ND - 1));
      ASSERT_EQ(mod.buf[size_t(i)], int32_t(m)) << i << " range " << c.range;
    }
  }
}

// A pixel whose phase lies a few 1e-11 counts from a whole count, on the far side of it from
// where the fast arc tangent puts it (13 buckets, x = 2616055 and y = 1088972 at 131072 counts per
// fringe: the library's value 8228.99999999991, the series' 8229.00000000002, found by a search
// over the combinations): the map is still the library arc tangent's, truncated.
TEST(BucketPhase, APhaseAHairBelowAWholeCountIsTheLibrarys) {
  const windowInfo w = W(0, 0, 4, 1);
  const uint16_t near[13] = {0, 2, 0, 0, 65534, 65534, 1685, 0, 0, 0, 0, 1, 63767};
  AcFrames f(w, 13, 65535, {});
  for (int k = 0; k < 13; ++k)
    for (int x = 0; x < 4; ++x) f.at(k, x, 0) = x == 2 ? near[k] : uint16_t(1000 + 37 * k * (x + 1));
  DataMap phase(w, 0), mod(w, 0);
  ASSERT_EQ(ac_phase_fb16(f.p(), phase.p(), mod.p(), 1, 2), 0);
  const int32_t x = 2616055, y = 1088972;
  const double k = 131072.0 / (2 * M_PI);
  ASSERT_LT(std::abs(k * std::atan2(double(y), double(x)) + 0.5 - 8229.0), 1e-9) << "the pixel is the near one";
  EXPECT_EQ(phase.buf[2], int32_t(k * std::atan2(double(y), double(x)) + 0.5));
  EXPECT_EQ(phase.buf[2], 8228);
}

// The maps do not depend on how many threads share the rows.
TEST(BucketPhase, ResultsIdenticalForAnyThreadCount) {
  const windowInfo w = W(0, 0, 1024, 48);
  const int64_t px = 1024 * 48;
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> d(0, 4095);
  for (int n : {11, 13}) {
    std::vector<uint16_t> s(size_t(n * px));
    for (auto& v : s) v = uint16_t(d(rng));
    FrameBuffer fb(w, n, 2, 12);
    fb.fill(s);
    DataMap p1(w, 0), m1(w, 0);
    u_set_parallel_threads(1);
    ASSERT_EQ(ac_phase_fb(fb.p(), p1.p(), m1.p(), 3, 2), 0);
    for (int threads : {2, 3, 8, 13}) {
      DataMap p(w, 0), m(w, 0);
      u_set_parallel_threads(threads);
      ASSERT_EQ(ac_phase_fb(fb.p(), p.p(), m.p(), 3, 2), 0);
      EXPECT_EQ(p.buf, p1.buf) << threads << " threads";
      EXPECT_EQ(m.buf, m1.buf) << threads << " threads";
    }
  }
  u_set_parallel_threads(0);
}

}  // namespace

}  // namespace bucket_phase_test
