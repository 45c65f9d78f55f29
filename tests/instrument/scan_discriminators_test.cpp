/*
 * Checks the peak-finding scan kernels, the FTP record's life cycle and the rotation of frame
 * buffer buckets against results worked out by hand. The kernel tests describe a scan as a
 * function of pixel and frame; run() packs the current and previous frames into words and passes
 * them to a lambda, which calls the kernel on the arrays held in Scan. Those arrays carry the
 * running peak, rise and ring from one frame to the next, so frames must go in ascending order.
 * The other two tests use no Scan and work on their own records.
 */
#include "core/scan_discriminators.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <memory>
#include <vector>

#include "core/errors.h"
#include "core/sys_info.h"
#include "instrument/acquisition/frame_buffer_rotate.h"
#include "instrument/frame_sets.h"

namespace scan_discriminators_test {

namespace {

// Frames of P pixels packed into words as a camera delivers them.
template <typename S>
std::vector<uint32_t> pack(const std::vector<int>& px) {
  // Rounds the byte count up to whole words and leaves the padding zero: 7 eight-bit pixels take 7
  // bytes, so (7 + 3) / 4 = 2 words.
  std::vector<uint32_t> w((px.size() * sizeof(S) + 3) / 4, 0);
  // The temporary vector narrows the ints to S before the copy, so test values must fit S or they
  // wrap.
  std::memcpy(w.data(), std::vector<S>(px.begin(), px.end()).data(), px.size() * sizeof(S));
  return w;
}

// One scan: value(x, f) is pixel x of frame f; every frame is compared with the frame before.
template <typename S>
struct Scan {
  int P, R;
  std::vector<int32_t> peak;
  std::vector<uint16_t> rise, flags;
  std::vector<S> ring;
  // Holds a pointer into this object's own flags, so a copied Scan would still report into the
  // source's array.
  bailout_info bail{};
  Scan(int p, int r) : P(p), R(r), peak(size_t(p)), rise(size_t(p)), flags(size_t(p)), ring(size_t(p * r)) {
    bail.flags = flags.data();
  }
  template <typename K, typename V>
  void run(K kernel, V value, int frames) {
    // Starts at 1 because frame 0 has no predecessor; it is seen only as the earlier frame of the
    // first call and is never the current one.
    for (int b = 1; b <= frames; ++b) {
      std::vector<int> c(static_cast<size_t>(P)), e(static_cast<size_t>(P));
      for (int x = 0; x < P; ++x) c[size_t(x)] = value(x, b), e[size_t(x)] = value(x, b - 1);
      auto cw = pack<S>(c), ew = pack<S>(e);
      kernel(b, cw.data(), ew.data(), *this);
    }
  }
  // Frame f lives in row f % R, so a row holds the newest frame written to it: with R = 8, frames
  // 2 and 10 share row 2.
  S slot(int frame, int x) const { return ring[size_t((frame % R) * P + x)]; }
};

// A pixel that steps up by `jump` at its peak frame and back down after it; the values of other
// frames are a slow ramp so that every frame's sample is recognisable.
int stepped(int x, int f, int base, int jump) {
  // Peaks fall at frames 5, 7, ... 17 for seven pixels. The earliest leaves room for three
  // recorded frames before it, and the latest settles well before frame 30.
  const int p = 5 + 2 * x;
  return base + f + (f == p ? jump : 0);
}

TEST(ScanDiscriminators, PeakAndRingAroundItEightAndSixteenBits) {
  auto k8 = [](int b, const uint32_t* c, const uint32_t* e, Scan<uint8_t>& s) {
    discr_peak_diff8_pts(s.P, s.R, b, c, e, s.peak.data(), s.ring.data(), s.rise.data(), &s.bail);
  };
  auto k16 = [](int b, const uint32_t* c, const uint32_t* e, Scan<uint16_t>& s) {
    discr_peak_diff16_pts(s.P, s.R, b, c, e, s.peak.data(), s.ring.data(), s.rise.data(), &s.bail);
  };
  Scan<uint8_t> s8(7, 8);
  s8.run(k8, [](int x, int f) { return stepped(x, f, 40, 100); }, 30);
  Scan<uint16_t> s16(7, 8);
  s16.run(k16, [](int x, int f) { return stepped(x, f, 9000, 3000); }, 30);
  for (int x = 0; x < 7; ++x) {
    const int p = 5 + 2 * x;
    EXPECT_EQ(s8.peak[size_t(x)], p);
    // The rise at the peak is the jump plus one step of the ramp, with the low bits cleared: 101
    // becomes 96 for eight bits, and 3001 becomes 2976 for sixteen.
    EXPECT_EQ(s8.rise[size_t(x)], (101 & ~7));
    EXPECT_EQ(s16.peak[size_t(x)], p);
    EXPECT_EQ(s16.rise[size_t(x)], (3001 & ~31));
    // Recording stops once the peak is more than half a ring old: frames p-3 .. p+4 stay.
    for (int f = p - 3; f <= p + 4; ++f) {
      // Pixel 0 peaks at 5 and must keep frames 2 to 9, which fill all eight rows. Recording frame
      // 10 as well would overwrite frame 2.
      EXPECT_EQ(s8.slot(f, x), stepped(x, f, 40, 100)) << "pixel " << x << " frame " << f;
      EXPECT_EQ(s16.slot(f, x), stepped(x, f, 9000, 3000)) << "pixel " << x << " frame " << f;
    }
    EXPECT_EQ(s8.flags[size_t(x)], 1) << "settled by frame 30";
  }
  // Pixel 0 settles long before the last frame, so a total of 7 also shows that settled pixels are
  // not counted again on later calls.
  EXPECT_EQ(s8.bail.settled, 7);
  EXPECT_EQ(s16.bail.settled, 7);
}

TEST(ScanDiscriminators, GuardFrameAndSmallOrFallingChanges) {
  // The expected guard is the frame number less half the ring, 9 - 4 = 5, but a result of 1 is
  // given as 0, as for frame 5.
  EXPECT_EQ(discr_guard_frame(9, 8), 5);
  EXPECT_EQ(discr_guard_frame(4, 8), 0);
  EXPECT_EQ(discr_guard_frame(5, 8), 0);
  EXPECT_EQ(discr_guard_frame(6, 8), 2);

  auto std8 = [](int b, const uint32_t* c, const uint32_t* e, Scan<uint8_t>& s) {
    discr_peak_diff8(s.P, s.R, b, c, e, s.peak.data(), s.ring.data(), s.rise.data());
  };
  auto abs8 = [](int b, const uint32_t* c, const uint32_t* e, Scan<uint8_t>& s) {
    discr_abs_diff8(s.P, s.R, b, c, e, s.peak.data(), s.ring.data(), s.rise.data());
  };
  // Pixel 0 only falls; pixel 1 rises by 7 a frame; pixel 2 falls by 60 at frame 6.
  auto value = [](int x, int f) { return x == 0 ? 250 - 5 * f : x == 1 ? 7 * f : f == 6 ? 100 : 160; };
  Scan<uint8_t> s(3, 8), a(3, 8);
  s.run(std8, value, 20);
  a.run(abs8, value, 20);
  EXPECT_EQ(s.peak[0], 0) << "a fall never counts as a rise";
  EXPECT_EQ(s.peak[1], 0) << "a rise of 7 counts as 0 and does not replace 0";
  EXPECT_EQ(s.peak[2], 7) << "the rise back after the fall";
  for (int x : {0, 1}) EXPECT_EQ(s.slot(20, x), value(x, 20)) << "a pixel without a peak keeps recording";
  // The fall at frame 6 and the rise at frame 7 are both 60. An equal difference does not replace
  // the stored one, so the earlier frame wins.
  EXPECT_EQ(a.peak[2], 6) << "the absolute difference counts the fall first";
}

TEST(ScanDiscriminators, SparseAndFocusSampling) {
  const int P = 64, row = 8;
  // A single bright frame, between 3 and 7 depending on the pixel, gives a rise of 70; twelve
  // frames cover them all.
  auto value = [](int x, int f) { return f == 3 + x % 5 ? 90 : 20; };
  Scan<uint8_t> s(P, 8), f(P, 8);
  Scan<uint16_t> s16(P, 8);
  s.run([](int b, const uint32_t* c, const uint32_t* e, Scan<uint8_t>& k) {
    discr_sparse8(k.P, k.R, b, c, e, k.peak.data(), k.ring.data(), k.rise.data());
  }, value, 12);
  s16.run([](int b, const uint32_t* c, const uint32_t* e, Scan<uint16_t>& k) {
    discr_sparse16(k.P, k.R, b, c, e, k.peak.data(), k.ring.data(), k.rise.data());
  }, value, 12);
  f.run([](int b, const uint32_t* c, const uint32_t* e, Scan<uint8_t>& k) {
    discr_focus8(k.P, k.R, b, c, e, k.peak.data(), k.ring.data(), k.rise.data(), row);
  }, value, 12);
  for (int x = 0; x < P; ++x) {
    const bool sparse = x % 16 == 0;
    EXPECT_EQ(s.peak[size_t(x)], sparse ? 3 + x % 5 : 0) << x;
    EXPECT_EQ(s16.peak[size_t(x)], sparse ? 3 + x % 5 : 0) << x;
    // Focus sampling takes even columns of even rows: pixel 18 is column 2 of row 2 and is
    // sampled, while pixel 10 in row 1 is not.
    const bool focus = (x / row) % 2 == 0 && x % 2 == 0;
    EXPECT_EQ(f.peak[size_t(x)], focus ? 3 + x % 5 : 0) << x;
    // The focus kernel stores the rise unmasked; clearing the low three bits would give 64 instead
    // of 70.
    EXPECT_EQ(f.rise[size_t(x)], focus ? 70 : 0) << x;
  }
  for (uint8_t v : s.ring) EXPECT_EQ(v, 0) << "the sparse kernels leave the ring alone";
}

TEST(FtpRecord, MadeOnceWithGaugeDefaultsAndClearedResults) {
  auto owner = std::make_unique<sysInfo>();
  sysInfo& si = *owner;
  ASSERT_EQ(ftp_alloc_info(&si), 0);
  ftpInfo* f = si.ftp;
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->materialsFile, "FtpMaterials.txt");
  EXPECT_STREQ(f->logFile, "FtpLog.txt");
  EXPECT_EQ(f->logLimit1, 1000000);
  EXPECT_EQ(f->logLimit2, 500000);
  EXPECT_EQ(f->dmiScale, 2.0);
  EXPECT_EQ(f->zeroGagePeriod, 1800);
  EXPECT_EQ(f->tempPeriod, 1800);
  // Cleared measurements read DBL_MAX rather than 0, so a real result of zero stays
  // distinguishable; counts and flags do go back to 0.
  auto expect_cleared = [](const ftpResults& r) {
    for (const ftpPositionResult& p : r.position) {
      EXPECT_EQ(p.value[0], DBL_MAX);
      EXPECT_EQ(p.value[1], DBL_MAX);
      EXPECT_EQ(p.number[0] + p.number[1] + p.number[2], 0);
      EXPECT_EQ(p.valid, 0);
    }
    for (const ftpEntryResult& e : r.entry) {
      EXPECT_STREQ(e.name, "");
      for (double v : e.value) EXPECT_EQ(v, DBL_MAX);
      EXPECT_EQ(e.flag[0] | e.flag[1], 0);
    }
    for (double v : r.summary) EXPECT_EQ(v, DBL_MAX);
    EXPECT_EQ(r.count, 0);
  };
  expect_cleared(f->results);
  // Results of a measurement are cleared; the settings stay.
  f->results.position[14] = {{1, 2}, {3, 4, 5}, 1};
  std::strcpy(f->results.entry[9].name, "glass");
  f->results.entry[9].flag[1] = 1;
  f->results.summary[5] = 7;
  f->results.count = 3;
  // Differs from the default of 2.0, so the check after the reset would notice if settings were
  // restored along with the results.
  f->dmiScale = 3.0;
  ASSERT_EQ(ftp_alloc_info(&si), 0);
  EXPECT_EQ(si.ftp, f) << "an existing record is kept as it is";
  EXPECT_EQ(f->results.count, 3);
  ftp_reset_info(f);
  expect_cleared(f->results);
  EXPECT_EQ(f->dmiScale, 3.0);
  ftp_free_info(&si);
  EXPECT_EQ(si.ftp, nullptr);
  // A second free must accept the pointer that the first one set to null.
  ftp_free_info(&si);
}

TEST(FrameBufferRotate, BringsBucketKToTheFront) {
  for (int separate : {0, 1}) {
    const windowInfo w = {0, 0, 4, 4};
    fbmat fb{};
    dm_init_fbmat(&fb);
    // The element size, window, bucket count and layout are filled in before the allocation, which
    // takes its dimensions from them.
    fb.elem_size = 2;
    fb.elem_res = 12;
    fb.window = w;
    fb.n_buckets = 5;
    fb.separate_blocks = separate;
    ASSERT_EQ(dm_alloc_fbmat(&fb), 0);
    for (int k = 0; k < 5; ++k)
      for (int i = 0; i < 16; ++i) static_cast<uint16_t*>(fb.blocks[k])[i] = uint16_t(100 * k + i);
    // Valid shifts run from 0 to n_buckets - 1. The rejected calls and the shift by 0 come before
    // the real rotation, so any data they moved would spoil the final comparison.
    EXPECT_EQ(mt_rotate_fb(&fb, 5), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(mt_rotate_fb(&fb, -1), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(mt_rotate_fb(nullptr, 1), ERR_INVALID_PARAM);
    ASSERT_EQ(mt_rotate_fb(&fb, 0), 0);
    ASSERT_EQ(mt_rotate_fb(&fb, 2), 0);
    // After a shift by k, bucket j holds what was in (j + k) % 5. Pixel offsets stay below 100, so
    // a value such as 307 identifies bucket 3, pixel 7.
    const int want[5] = {2, 3, 4, 0, 1};
    for (int k = 0; k < 5; ++k)
      for (int i = 0; i < 16; ++i) ASSERT_EQ(static_cast<uint16_t*>(fb.blocks[k])[i], 100 * want[k] + i);
    dm_free_fbmat(&fb);
  }
  // Six buckets by 2: two cycles.
  FrameBuffer fb({0, 0, 4, 4}, 6, 1, 8);
  // Shifting by 2 links buckets 0, 2, 4 and separately 1, 3, 5. A rotation that followed only the
  // cycle from bucket 0 would leave the odd ones in place, which five buckets cannot reveal.
  for (int k = 0; k < 6; ++k) fb.set(k, 3, uint16_t(k));
  ASSERT_EQ(mt_rotate_fb(fb.p(), 2), 0);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(fb.get(k, 3), (k + 2) % 6);
}

}  // namespace

}  // namespace scan_discriminators_test
