// The scan discriminators on 1024 x 1024 frames (8- and 16-bit), one call per frame as the scan
// acquisition makes them, over a scan of fringe packets so that peaks, recording and settling all
// occur. A camera of this size delivers a frame every few milliseconds at most; the time per call
// must stay well below that.
#include <benchmark/benchmark.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/scan_discriminators.h"

namespace {

// A frame has 1,048,576 points, and the ring holds 16 samples for each of them.
constexpr int32_t kSide = 1024, kP = kSide * kSide, kRing = 16, kFrames = 64;

// kFrames frames of packets of fringes whose peak frame varies over the field.
template <typename S>
const std::vector<std::vector<uint32_t>>& frames() {
  // Built once for each sample type and then shared: 64 MiB of 8-bit frames and 128 MiB of 16-bit
  // ones.
  static const std::vector<std::vector<uint32_t>> all = [] {
    std::vector<std::vector<uint32_t>> out;
    // The 16-bit samples use a 12-bit range. The formula below stays between 0.1 and 0.9 of top,
    // so the cast to S cannot overflow.
    const double top = sizeof(S) == 1 ? 255 : 4095;
    for (int f = 0; f < kFrames; ++f) {
      std::vector<S> px(kP);
      for (int i = 0; i < kP; ++i) {
        // The peak frame runs from 10 to just under 54: column 512 of row 0 peaks at frame 30. The
        // packet has all but faded ten frames from its peak, where the envelope is about 0.004, so
        // even the latest ones nearly settle within the 64 frames.
        const double peak = 10 + 40.0 * (i % kSide) / kSide + 4.0 * (i / kSide) / kSide;
        const double d = f - peak;
        px[size_t(i)] = S(top * (0.5 + 0.4 * std::exp(-d * d / 18) * std::cos(1.7 * d)));
      }
      // The frames are handed over as 32-bit words, 262,144 for 8-bit samples and twice that for
      // 16-bit ones. Copying the bytes keeps the samples' packing without reading them through a
      // pointer of the wrong type.
      std::vector<uint32_t> w(kP * sizeof(S) / 4);
      std::memcpy(w.data(), px.data(), size_t(kP) * sizeof(S));
      out.push_back(std::move(w));
    }
    return out;
  }();
  return all;
}

template <typename S, typename K>
void scan(benchmark::State& state, K kernel) {
  // Fetched before the loop, so that making the frames is never timed.
  const auto& fr = frames<S>();
  std::vector<int32_t> peak(kP);
  std::vector<uint16_t> rise(kP), flags(kP);
  std::vector<S> ring(size_t(kP) * kRing);
  bailout_info bail{flags.data(), 0, 0.9};
  // Starts at 1 because each call also takes the frame before it.
  int b = 1;
  for (auto _ : state) {
    // A pass is 63 calls, frames 1 to 63. The peaks and rises are then cleared, off the clock, so
    // that the next pass does not start from the results of the last.
    if (b == kFrames) {
      state.PauseTiming();
      std::fill(peak.begin(), peak.end(), 0);
      std::fill(rise.begin(), rise.end(), 0);
      b = 1;
      state.ResumeTiming();
    }
    kernel(b, fr[size_t(b)].data(), fr[size_t(b - 1)].data(), peak.data(), ring.data(), rise.data(), &bail);
    ++b;
    // Makes the compiler treat the buffers as read, so the kernel's writes cannot be dropped.
    benchmark::ClobberMemory();
  }
  // One frame per iteration, so the rate is simply calls per second.
  state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PeakDiff8(benchmark::State& s) {
  // The lambdas give the kernels one common signature; this one ignores the bailout argument,
  // which its kernel does not take.
  scan<uint8_t>(s, [](int b, auto c, auto e, int32_t* p, uint8_t* r, uint16_t* rise, bailout_info*) {
    discr_peak_diff8(kP, kRing, b, c, e, p, r, rise);
  });
}
void BM_PeakDiff16(benchmark::State& s) {
  scan<uint16_t>(s, [](int b, auto c, auto e, int32_t* p, uint16_t* r, uint16_t* rise, bailout_info*) {
    discr_peak_diff16(kP, kRing, b, c, e, p, r, rise);
  });
}
void BM_PeakDiff8Pts(benchmark::State& s) {
  scan<uint8_t>(s, [](int b, auto c, auto e, int32_t* p, uint8_t* r, uint16_t* rise, bailout_info* bail) {
    // The _pts kernels take the bailout record as well, with its flag for each point.
    discr_peak_diff8_pts(kP, kRing, b, c, e, p, r, rise, bail);
  });
}
void BM_PeakDiff16Pts(benchmark::State& s) {
  scan<uint16_t>(s, [](int b, auto c, auto e, int32_t* p, uint16_t* r, uint16_t* rise, bailout_info* bail) {
    discr_peak_diff16_pts(kP, kRing, b, c, e, p, r, rise, bail);
  });
}
void BM_AbsDiff8(benchmark::State& s) {
  scan<uint8_t>(s, [](int b, auto c, auto e, int32_t* p, uint8_t* r, uint16_t* rise, bailout_info*) {
    discr_abs_diff8(kP, kRing, b, c, e, p, r, rise);
  });
}
void BM_Sparse8(benchmark::State& s) {
  scan<uint8_t>(s, [](int b, auto c, auto e, int32_t* p, uint8_t* r, uint16_t* rise, bailout_info*) {
    discr_sparse8(kP, kRing, b, c, e, p, r, rise);
  });
}
void BM_Sparse16(benchmark::State& s) {
  scan<uint16_t>(s, [](int b, auto c, auto e, int32_t* p, uint16_t* r, uint16_t* rise, bailout_info*) {
    discr_sparse16(kP, kRing, b, c, e, p, r, rise);
  });
}
void BM_Focus8(benchmark::State& s) {
  scan<uint8_t>(s, [](int b, auto c, auto e, int32_t* p, uint8_t* r, uint16_t* rise, bailout_info*) {
    // The only kernel here that is also given the side of the frame; the others know just the
    // number of points.
    discr_focus8(kP, kRing, b, c, e, p, r, rise, kSide);
  });
}

BENCHMARK(BM_PeakDiff8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeakDiff16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeakDiff8Pts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeakDiff16Pts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AbsDiff8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sparse8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sparse16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Focus8)->Unit(benchmark::kMicrosecond);

}  // namespace
