// The focus-scan contrast kernels and the point-triple surface fit against numpy transcriptions
// of their pixel patterns and of least squares (tools/contrast_kernels_reference.py).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/fit/point_triple_fit.h"
#include "instrument/autofocus/contrast_kernels.h"
#include "test_data.h"

namespace autofocus_kernels_test {

namespace {

// Pixels are stored row by row, so row r, column c is at r * w + c. The 64-bit elements hold
// pixels of either size, frame indices and contrasts alike.
struct Grid {
  int w = 0, h = 0;
  std::vector<int64_t> v;
  int64_t at(int r, int c) const { return v[size_t(r) * w + c]; }
};

// Reads w * h integers in row order and leaves the stream just behind them, so grids that follow
// one another in the fixture are read by successive calls.
Grid read_grid(std::istream& in, int w, int h) {
  Grid g{w, h, std::vector<int64_t>(size_t(w) * h)};
  for (auto& x : g.v) in >> x;
  return g;
}

// One scene of the fixture with the expected results of both kernels. The totals differ in number:
// one for each of the n frames for the image kernel, n - 2 for the fringe kernel.
struct KernelCase {
  int bits = 0, w = 0, h = 0, n = 0, threshold = 0;
  Grid mask;
  std::vector<Grid> frames;
  struct Expect {
    std::vector<int64_t> totals;
    Grid frame_map, contrast_map;
  } fringe, image;
};

// Each record starts with the word "bits", then five numbers, the mask, the n frames, and a
// labelled block for fringe and then image. The order of the reads is the file format, so it must
// change together with the script that writes it. A file that cannot be opened gives an empty
// list.
std::vector<KernelCase> read_cases() {
  std::vector<KernelCase> out;
  std::ifstream in(std::string(TS_TEST_DATA) + "/autofocus/contrast_kernels.txt");
  std::string word;
  while (in >> word && word == "bits") {
    KernelCase k;
    in >> k.bits >> k.w >> k.h >> k.n >> k.threshold;
    k.mask = read_grid(in, k.w, k.h);
    for (int i = 0; i < k.n; ++i) k.frames.push_back(read_grid(in, k.w, k.h));
    for (auto* e : {&k.fringe, &k.image}) {
      in >> word;
      // A fringe contrast needs the frame two before it, so the first one belongs to frame 2: five
      // frames give three totals.
      const int count = e == &k.fringe ? k.n - 2 : k.n;
      e->totals.resize(size_t(count));
      for (auto& t : e->totals) in >> t;
      e->frame_map = read_grid(in, k.w, k.h);
      e->contrast_map = read_grid(in, k.w, k.h);
    }
    out.push_back(std::move(k));
  }
  return out;
}

// Frames and maps as the scans hold them: rows of elem_size-byte pixels and a table of row pointers.
struct Frames {
  int es;
  std::vector<std::vector<uint8_t>> bytes;
  std::vector<std::vector<const void*>> rows;
  // The row pointers point into the buffers held by bytes, so they are valid only while this
  // object lives, and a copy's pointers would still refer to the original's buffers.
  Frames(const KernelCase& k, int elem_size) : es(elem_size) {
    for (const Grid& g : k.frames) {
      std::vector<uint8_t> b(size_t(k.w) * k.h * es);
      for (size_t i = 0; i < g.v.size(); ++i) {
        // i counts pixels in both branches; with two bytes per pixel the buffer is written as
        // 16-bit values in the machine's own byte order.
        if (es == 1) b[i] = uint8_t(g.v[i]);
        else reinterpret_cast<uint16_t*>(b.data())[i] = uint16_t(g.v[i]);
      }
      bytes.push_back(std::move(b));
    }
    for (auto& b : bytes) {
      std::vector<const void*> r;
      // The row offset is in bytes, hence the factor es: with w = 12 and es = 2, row 3 starts at
      // byte 72.
      for (int y = 0; y < k.h; ++y) r.push_back(b.data() + size_t(y) * k.w * es);
      rows.push_back(std::move(r));
    }
  }
};

// The kernels write through the row pointers fr and cr into fm and cm, which must therefore never
// be resized after construction. Both maps start at 0, so a pixel whose contrast never rises above
// 0 keeps frame 0.
struct Maps {
  std::vector<int32_t> fm;
  std::vector<uint16_t> cm;
  std::vector<int32_t*> fr;
  std::vector<uint16_t*> cr;
  Maps(int w, int h) : fm(size_t(w) * h, 0), cm(size_t(w) * h, 0) {
    for (int y = 0; y < h; ++y) fr.push_back(&fm[size_t(y) * w]), cr.push_back(&cm[size_t(y) * w]);
  }
  // Compares both maps pixel by pixel and stops after five differing pixels, so a kernel that is
  // wrong everywhere does not flood the log.
  void expect(const KernelCase::Expect& e, const char* what) const {
    int bad = 0;
    for (size_t i = 0; i < fm.size() && bad < 5; ++i)
      if (fm[i] != e.frame_map.v[i] || cm[i] != e.contrast_map.v[i]) {
        ADD_FAILURE() << what << " pixel " << i << ": frame " << fm[i] << " vs " << e.frame_map.v[i] << ", contrast "
                      << cm[i] << " vs " << e.contrast_map.v[i];
        ++bad;
      }
  }
};

TEST(ContrastKernels, MatchNumpyAt8And16BitsWithTiesKeepingTheEarlierFrame) {
  const auto cases = read_cases();
  // Without this check a missing fixture would pass, as the loop below would have no cases to run.
  ASSERT_EQ(cases.size(), 2u) << "tools/contrast_kernels_reference.py writes the fixture";
  for (const KernelCase& k : cases) {
    // 8-bit scenes also run through the 16-bit member widened: the same maps and totals.
    for (int es : k.bits == 8 ? std::vector<int>{1, 2} : std::vector<int>{2}) {
      SCOPED_TRACE("bits " + std::to_string(k.bits) + " elem_size " + std::to_string(es));
      const Frames f(k, es);
      std::vector<uint8_t> mask(k.mask.v.begin(), k.mask.v.end());
      std::vector<const uint8_t*> mrows;
      for (int y = 0; y < k.h; ++y) mrows.push_back(&mask[size_t(y) * k.w]);

      Maps fringe(k.w, k.h);
      for (int l = 2; l < k.n; ++l) {
        // A sum of absolute differences cannot be -1, so a kernel that leaves the total unwritten,
        // or adds to what it finds there, fails the comparison.
        int64_t total = -1;
        af_fringe_contrast_frame(f.rows[size_t(l)].data(), f.rows[size_t(l - 2)].data(), k.h, k.w, l, k.threshold,
                                 fringe.fr.data(), fringe.cr.data(), &total, es);
        EXPECT_EQ(total, k.fringe.totals[size_t(l - 2)]) << "fringe frame " << l;
      }
      // The maps are compared only after the last frame because they build up over the calls: each
      // pixel keeps its largest contrast so far and the frame that gave it.
      fringe.expect(k.fringe, "fringe");

      // Fresh maps, since contrasts left by the fringe kernel would compete with those of the
      // image kernel.
      Maps image(k.w, k.h);
      for (int l = 0; l < k.n; ++l) {
        int64_t total = -1;
        af_image_contrast_frame(f.rows[size_t(l)].data(), k.h, k.w, l, mrows.data(), image.fr.data(),
                                image.cr.data(), &total, es);
        EXPECT_EQ(total, k.image.totals[size_t(l)]) << "image frame " << l;
      }
      image.expect(k.image, "image");
    }
  }
}

// The fringe contrast against its plain loop (rows r % 12 < 4 whole, the others at columns
// c % 12 < 4; d = |a - b| summed from the threshold on, replacing the kept contrast and frame
// only when above it) on a table of widths around the pattern's and the vectors' periods,
// thresholds and both pixel sizes, over maps that already hold values (ties keep the earlier
// frame), three exposures in turn.
TEST(ContrastKernels, FringeIsThePlainLoopBitForBit) {
  // The generator's sequence is fixed by the standard and the values are taken with %, so the same
  // seed gives the same data on every platform.
  std::mt19937 rng(9);
  for (int es : {1, 2})
    for (int w : {1, 4, 12, 13, 47, 48, 49, 300, 1030})
      for (int threshold : {0, 10, 300}) {
        // Two full periods of 12 rows and two rows more, so the pattern is also cut off inside its
        // band of whole rows.
        const int h = 26;
        // 8-bit differences reach at most 255, so with threshold 300 the wanted total is 0 while
        // the maps must still be updated.
        const int top = es == 1 ? 256 : 4096;
        std::vector<std::vector<uint16_t>> px(4, std::vector<uint16_t>(size_t(w) * h));
        for (auto& f : px)
          for (auto& v : f) v = uint16_t(rng() % top);
        std::vector<std::vector<uint8_t>> px8(4);
        for (size_t f = 0; f < 4; ++f) px8[f].assign(px[f].begin(), px[f].end());
        auto rows = [&](size_t f) {
          std::vector<const void*> r;
          for (int y = 0; y < h; ++y)
            r.push_back(es == 1 ? static_cast<const void*>(&px8[f][size_t(y) * w]) : &px[f][size_t(y) * w]);
          return r;
        };
        Maps m(w, h);
        std::vector<int32_t> want_fm(size_t(w) * h);
        std::vector<uint16_t> want_cm(size_t(w) * h);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            // The starting contrasts lie below half the pixel range, so some pixels are beaten by
            // the new difference and others keep their old value. Expected and tested maps get the
            // same start in one statement.
            want_cm[size_t(y) * w + x] = m.cr[size_t(y)][x] = uint16_t(rng() % (top / 2));
            want_fm[size_t(y) * w + x] = m.fr[size_t(y)][x] = int32_t(rng() % 5);
          }
        for (int frame = 2; frame < 4; ++frame) {
          int64_t want = 0;
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
              // Row 5, column 13 counts because 13 % 12 is 1; row 5, column 6 is skipped.
              if (y % 12 >= 4 && x % 12 >= 4) continue;
              const size_t at = size_t(y) * w + x;
              const int32_t d = std::abs(int32_t(px[size_t(frame)][at]) - int32_t(px[size_t(frame) - 2][at]));
              // The threshold gates only the total. With threshold 10 and a kept contrast of 5, a
              // difference of 7 adds nothing to the sum but still replaces the 5.
              if (d >= threshold) want += d;
              if (d > want_cm[at]) want_cm[at] = uint16_t(d), want_fm[at] = frame;
            }
          int64_t total = -1;
          const auto cur = rows(size_t(frame)), earlier = rows(size_t(frame) - 2);
          af_fringe_contrast_frame(cur.data(), earlier.data(), h, w, frame, threshold, m.fr.data(), m.cr.data(), &total,
                                   es);
          ASSERT_EQ(total, want) << es << " " << w << " " << threshold << " " << frame;
          // Pixels outside the pattern are compared as well, so a kernel that writes to them
          // fails.
          bool same = true;
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
              same &= m.fr[size_t(y)][x] == want_fm[size_t(y) * w + x] && m.cr[size_t(y)][x] == want_cm[size_t(y) * w + x];
          ASSERT_TRUE(same) << es << " " << w << " " << threshold << " " << frame;
        }
      }
}

TEST(ContrastKernels, NarrowWindowsReadNothingPastTheirWidth) {
  // Widths that are not multiples of 4 (the kernels' own callers align them): every read stays
  // inside the row, which the sanitizer checks, and the pattern is the same one cut at the edge.
  for (int w : {1, 2, 5, 13}) {
    const int h = 14;
    // Every row is its own allocation of exactly w bytes, so a read past the width leaves the
    // allocation instead of landing in the next row.
    std::vector<std::vector<uint8_t>> a(static_cast<size_t>(h)), b(static_cast<size_t>(h));
    std::vector<const void*> ar, br;
    std::vector<const uint8_t*> mr;
    std::vector<uint8_t> ones(size_t(w), 1);
    for (int y = 0; y < h; ++y) {
      a[size_t(y)].assign(size_t(w), uint8_t(y * 3));
      b[size_t(y)].assign(size_t(w), 0);
      // The largest value is 13 * 3 + 12 * 11 = 171, so nothing wraps in a byte and the sums below
      // can use the plain formula.
      for (int x = 0; x < w; ++x) a[size_t(y)][size_t(x)] = uint8_t(y * 3 + x * 11);
      ar.push_back(a[size_t(y)].data()), br.push_back(b[size_t(y)].data()), mr.push_back(ones.data());
    }
    Maps m(w, h);
    int64_t total = 0, expect = 0;
    // The earlier frame is all 0 and the threshold is 0, so each difference is the pixel itself.
    // At width 1 every row counts, giving 3 * (0 + ... + 13) = 273.
    af_fringe_contrast_frame(ar.data(), br.data(), h, w, 3, 0, m.fr.data(), m.cr.data(), &total, 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (y % 12 < 4 || x % 12 < 4) expect += y * 3 + x * 11;
    EXPECT_EQ(total, expect) << "width " << w;
    // The total still holds the fringe sum here and must be replaced, not added to. The maps are
    // reused too, but only the total is checked.
    af_image_contrast_frame(ar.data(), h, w, 4, mr.data(), m.fr.data(), m.cr.data(), &total, 1);
    expect = 0;
    // Each sample also uses the pixels to the right and below, so the last row and column start
    // none. Width 1 expects 0; width 2 has column 0 in eight rows, 8 * 22 = 176.
    for (int y = 0; y + 1 < h; ++y)
      for (int x = 0; x + 1 < w; ++x)
        if (y % 8 < 4 && x % 8 < 3) expect += 14 + 8;  // |-(3 + 11)| + |11 - 3|
    EXPECT_EQ(total, expect) << "width " << w;
  }
}

TEST(PointTripleFit, MatchesNumpyLstsqForEveryType) {
  std::ifstream in(std::string(TS_TEST_DATA) + "/autofocus/point_triple_fit.txt");
  int sets = 0;
  ASSERT_TRUE(in >> sets) << "tools/contrast_kernels_reference.py writes the fixture";
  for (int s = 0; s < sets; ++s) {
    int n = 0;
    in >> n;
    std::vector<flt_pnt3> pts(static_cast<size_t>(n));
    for (auto& p : pts) in >> p.x >> p.y >> p.z;
    // The array only refers to pts, and all four fits share it, so a fit that altered the points
    // would upset the ones after it.
    flt_pnt3_ary a{n, n, pts.data()};
    for (int t = 0; t < 4; ++t) {
      int type = 0, used = 0;
      in >> type >> used;
      // Number of coefficients per surface: a constant, a plane, a plane with the x2y2 term, and
      // the full quadratic.
      const int terms[4] = {1, 3, 4, 6};
      std::vector<double> c(static_cast<size_t>(terms[t]));
      for (auto& v : c) in >> v;
      double rms = 0;
      in >> rms;
      surfInfo si{};
      // A nonzero value put in beforehand shows that the fit itself sets the centre to 0.
      si.center_x = 7;
      ASSERT_EQ(fi_fit_poly_surf_to_flt_pnt3_ary(&a, type, &si), 0) << "set " << s << " type " << t;
      EXPECT_EQ(si.type, type);
      EXPECT_EQ(si.npoints, used);
      EXPECT_EQ(si.center_x, 0);
      // The order is that of the fixture's coefficients. The fourth slot is x2y2 for the four-term
      // surface and xy for the quadratic; the loop below stops at the number of terms, so unused
      // slots are not compared.
      const double got[6] = {si.offset, si.y_coef, si.x_coef, t == 2 ? si.x2y2_coef : si.xy_coef, si.y2_coef,
                             si.x2_coef};
      // The tolerance grows with the constant term, and the 1 keeps it above zero: a constant of
      // 999 allows 1e-6 on each coefficient.
      const double scale = std::fabs(c[0]) + 1;
      for (size_t i = 0; i < c.size(); ++i) EXPECT_NEAR(got[i], c[i], 1e-9 * scale) << "set " << s << " type " << t;
      EXPECT_NEAR(si.rms, rms, 1e-6 * scale) << "set " << s << " type " << t;
      if (t < 3) { EXPECT_EQ(si.xy_coef, 0.0); }
    }
  }
}

TEST(PointTripleFit, SingularAndRefusedInputs) {
  surfInfo si{};
  // All points have x = y, so z = 1 + x and z = 1 + y fit equally well and no plane is unique.
  flt_pnt3 line[3] = {{0, 0, 1}, {1, 1, 2}, {2, 2, 3}};
  // One FLT_MAX coordinate, whichever it is, makes a point unusable, so this array must fail just
  // like the empty one.
  flt_pnt3 bad[3] = {{FLT_MAX, 0, 0}, {0, FLT_MAX, 0}, {0, 0, FLT_MAX}};
  flt_pnt3_ary empty{0, 0, nullptr}, collinear{3, 3, line}, invalid{3, 3, bad};
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(fi_fit_poly_surf_to_flt_pnt3_ary(&empty, t, &si), ERR_NO_UNIQUE_SOLUTION) << t;
    EXPECT_EQ(si.npoints, 0);
    EXPECT_EQ(fi_fit_poly_surf_to_flt_pnt3_ary(&invalid, t, &si), ERR_NO_UNIQUE_SOLUTION) << t;
  }
  EXPECT_EQ(fi_fit_poly_surf_to_flt_pnt3_ary(&collinear, 1, &si), ERR_NO_UNIQUE_SOLUTION);
  // These points have no unique plane either, so getting the range error shows that the type is
  // judged before the points.
  EXPECT_EQ(fi_fit_poly_surf_to_flt_pnt3_ary(&collinear, 4, &si), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(fi_fit_poly_surf_to_flt_pnt3_ary(&collinear, -1, &si), ERR_PARAM_OUT_OF_RANGE);
  // Exactly on a quadratic: rms 0 and the surface's own coefficients.
  std::vector<flt_pnt3> q;
  // Nine points for six coefficients. Every z is a multiple of 0.5 and exact as a float, for
  // example 5 - 2 - 1 - 1 + 0.5 = 1.5 at (1, -1), so rounding of the input adds no residual.
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j) q.push_back({float(i), float(j), float(5 - 2 * i * i - j * j + i * j + 0.5 * i)});
  flt_pnt3_ary quad{9, 9, q.data()};
  ASSERT_EQ(fi_fit_poly_surf_to_flt_pnt3_ary(&quad, 3, &si), 0);
  EXPECT_NEAR(si.rms, 0, 1e-7);
  EXPECT_NEAR(si.x2_coef, -2, 1e-12);
  EXPECT_NEAR(si.y2_coef, -1, 1e-12);
  EXPECT_NEAR(si.xy_coef, 1, 1e-12);
  EXPECT_NEAR(si.x_coef, 0.5, 1e-12);
  EXPECT_NEAR(si.offset, 5, 1e-12);
}

}  // namespace

}  // namespace autofocus_kernels_test
