// The curves derived from point traces against numpy (tools/pt_trace_reference.py): FFT
// magnitudes of the mean-removed, padded, windowed valid values; the OPD spectrum over uneven
// phases; the FDA phase with our transform's sign; their sizes and limits; curve statistics and
// the location of a traced pixel.
#include "cells/diagnostics/pt_trace_spectra.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/texture/statistics/profile_roughness.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "support/script_cache.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace {

// A trace of a phase-shifted fringe with noise: frame k at phase rate `rate` radians per frame.
std::vector<float> fringe(int m, double rate, double noise, unsigned seed) {
  std::vector<float> y(static_cast<size_t>(m));
  unsigned s = seed;
  for (int k = 0; k < m; ++k) {
    s = s * 1103515245u + 12345u;
    const double r = double((s >> 8) & 0xFFFF) / 65536.0 - 0.5;
    y[size_t(k)] = float(std::round(2000 + 900 * std::cos(rate * k + 0.7) + noise * r));
  }
  return y;
}

// Uneven wave-monitor phases: a steady ramp with a wobble.
std::vector<double> phases(int m, double step) {
  std::vector<double> t(static_cast<size_t>(m));
  for (int k = 0; k < m; ++k) t[size_t(k)] = step * k + 0.3 * step * std::sin(0.37 * k);
  return t;
}

struct Trace {
  flt_pnt2_ary rec{};
  std::vector<flt_pnt2> pts;
  explicit Trace(const std::vector<float>& y) {
    for (size_t k = 0; k < y.size(); ++k) pts.push_back({float(k), y[k]});
    rec = {int32_t(pts.size()), int32_t(pts.size()), pts.data()};
  }
};

struct Curve {
  flt_pnt2_ary rec{};
  Curve() { dm_init_flt_pnt2_ary(&rec); }
  ~Curve() { dm_free_flt_pnt2_ary(&rec); }
};

struct Case {
  std::string kind;
  int window = 1, normalise = 0;
  std::vector<float> y;
  std::vector<double> t = {};
  double fEnd = 0, xscale = 0;
};

// One line of the reference per case: x values, then y values (nan for no value).
std::vector<std::pair<std::vector<double>, std::vector<double>>> reference(const std::vector<Case>& cases) {
  TempDir dir;
  std::ostringstream s;
  s.precision(17);
  for (const Case& c : cases) {
    s << c.kind << ' ' << c.window << ' ' << c.normalise << ' ' << c.y.size();
    if (c.kind == "opd") s << ' ' << c.fEnd << ' ' << c.xscale;
    s << " :";
    for (float v : c.y) s << ' ' << double(v);
    if (c.kind == "opd") {
      s << " :";
      for (double v : c.t) s << ' ' << v;
    }
    s << '\n';
  }
  TempDir::write(dir / "cases.txt", s.str());
  const ScriptAnswer a = run_python_cached(std::string(TS_TOOLS_DIR) + "/pt_trace_reference.py",
                                           {script_input(dir / "cases.txt")});
  EXPECT_TRUE(a.ok()) << a.text();
  std::vector<std::pair<std::vector<double>, std::vector<double>>> out;
  std::istringstream lines(a.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::pair<std::vector<double>, std::vector<double>> r;
    std::istringstream w(line);
    std::string tok;
    bool second = false;
    while (w >> tok) {
      if (tok == ":") {
        second = true;
        continue;
      }
      (second ? r.second : r.first).push_back(std::stod(tok));
    }
    out.push_back(std::move(r));
  }
  EXPECT_EQ(out.size(), cases.size());
  return out;
}

int compute(const Case& c, PtTraceWork* w, flt_pnt2_ary* curve) {
  Trace tr(c.y);
  const int32_t m = int32_t(c.y.size());
  if (c.kind == "fft") return pt_trace_fft_curve(&tr.rec, m, c.window, c.normalise != 0, w, curve);
  if (c.kind == "opd")
    return pt_trace_opd_curve(&tr.rec, m, c.t.data(), int32_t(c.t.size()), c.fEnd, c.xscale, c.window,
                              c.normalise != 0, curve);
  return pt_trace_fda_curve(&tr.rec, m, c.window, w, curve);
}

}  // namespace

TEST(PtTraceSpectra, CurvesMatchNumpy) {
  std::vector<Case> cases;
  for (int window : {1, 4, 5})
    for (int m : {7, 100, 1000}) {
      cases.push_back({"fft", window, 0, fringe(m, 2 * std::numbers::pi / 5.3, 40, unsigned(m + window))});
      Case opd{"opd", window, m == 100, fringe(m, 0.9, 30, unsigned(m * 3 + window))};
      opd.t = phases(m, 0.9);
      opd.fEnd = 4.0;  // radians per radian of phase
      opd.xscale = 316e-9;
      cases.push_back(opd);
      cases.push_back({"fda", window, 0, fringe(m, 2 * std::numbers::pi / 7.1, 20, unsigned(m * 7 + window))});
    }
  // Normalised, and with frames without a value left out.
  Case gaps{"fft", 5, 1, fringe(300, 1.1, 10, 9)};
  gaps.y[0] = gaps.y[17] = gaps.y[299] = kNoFloat;
  cases.push_back(gaps);
  Case fdaGaps = gaps;
  fdaGaps.kind = "fda";
  cases.push_back(fdaGaps);
  const auto ref = reference(cases);
  ASSERT_EQ(ref.size(), cases.size());
  PtTraceWork w;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.kind + " window " + std::to_string(c.window) + " frames " + std::to_string(c.y.size()));
    Curve curve;
    ASSERT_EQ(compute(c, &w, &curve.rec), 0);
    const auto& [xs, ys] = ref[i];
    ASSERT_EQ(size_t(curve.rec.count), ys.size());
    double top = 0;
    for (double v : ys)
      if (!std::isnan(v)) top = std::max(top, std::abs(v));
    int inBand = 0;
    for (size_t k = 0; k < ys.size(); ++k) {
      const flt_pnt2 p = curve.rec.items[k];
      EXPECT_NEAR(p.x, xs[k], 1e-6 * std::max(1.0, std::abs(xs[k])));
      if (std::isnan(ys[k])) {
        EXPECT_EQ(p.y, kNoFloat) << "bin " << k;
        continue;
      }
      ++inBand;
      // Phases are compared in radians; magnitudes relative to the curve's largest.
      EXPECT_NEAR(p.y, ys[k], c.kind == "fda" ? 2e-3 : 2e-4 * top) << "bin " << k;
    }
    // Seven frames pad to 8: bin 3, the only candidate, has no band edge above it.
    if (c.y.size() > 7) {
      EXPECT_GT(inBand, 0);
    }
  }
}

TEST(PtTraceSpectra, SizesLimitsAndDegenerateTraces) {
  PtTraceWork w;
  // Five valid values pad to 8 and give four bins ending at 0.5.
  {
    Trace tr({3, 9, kNoFloat, 4, 8, 1, kNoFloat});
    Curve c;
    ASSERT_EQ(pt_trace_fft_curve(&tr.rec, 7, 4, false, &w, &c.rec), 0);
    ASSERT_EQ(c.rec.count, 4);
    const double x[] = {0, 1.0 / 6, 1.0 / 3, 0.5};
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(c.rec.items[k].x, float(x[k]));
  }
  // 8192 valid values are transformed, 8193 end the computation.
  for (int m : {8192, 8193}) {
    Trace tr(fringe(m, 0.5, 5, 3));
    Curve c;
    const int err = pt_trace_fft_curve(&tr.rec, m, 5, false, &w, &c.rec);
    EXPECT_EQ(err, m == 8192 ? 0 : ERR_ARRAY_TOO_LARGE_FOR_FFT) << m;
    if (m == 8192) {
      EXPECT_EQ(c.rec.count, 4096);
      EXPECT_FLOAT_EQ(c.rec.items[4095].x, 0.5f);
    }
    EXPECT_EQ(pt_trace_fda_curve(&tr.rec, m, 5, &w, &c.rec), m == 8192 ? 0 : ERR_ARRAY_TOO_LARGE_FOR_FFT);
  }
  // A constant trace normalised stays zero; two values give one bin at x 0.
  {
    Trace flat(std::vector<float>(9, 500.0f));
    Curve c;
    ASSERT_EQ(pt_trace_fft_curve(&flat.rec, 9, 1, true, &w, &c.rec), 0);
    for (int k = 0; k < c.rec.count; ++k) EXPECT_EQ(c.rec.items[k].y, 0.0f);
    Trace two({kNoFloat, 4, kNoFloat, kNoFloat, 6, kNoFloat, kNoFloat});
    ASSERT_EQ(pt_trace_fft_curve(&two.rec, 7, 1, true, &w, &c.rec), 0);
    ASSERT_EQ(c.rec.count, 1);
    EXPECT_EQ(c.rec.items[0].x, 0.0f);
    Trace none(std::vector<float>(8, kNoFloat));
    EXPECT_EQ(pt_trace_fft_curve(&none.rec, 8, 1, false, &w, &c.rec), kPtCurveNone);
    EXPECT_EQ(pt_trace_fda_curve(&none.rec, 8, 1, &w, &c.rec), kPtCurveNone);
  }
  // Values within one count of their mean have no strongest sample: no FDA phase.
  {
    Trace near({100, 100.5f, 100, 100.9f, 100, 100.2f, 100, 100.4f});
    Curve c;
    EXPECT_EQ(pt_trace_fda_curve(&near.rec, 8, 5, &w, &c.rec), kPtCurveNone);
  }
  // OPD spectra: 40 frames give 100 points, 1000 give 2500, the distance stays below 1.5 R; more
  // frames than the buffers hold, too few phases or a frame without a value give no curve.
  const double range = 20e-6, scale = 632.8e-9;
  const double fEnd = range * (2 / scale) * 1.5;
  for (auto [m, count] : {std::pair{40, 100}, std::pair{1000, 2500}}) {
    Trace tr(fringe(m, 0.8, 10, 5));
    const std::vector<double> t = phases(m, 0.8);
    Curve c;
    ASSERT_EQ(pt_trace_opd_curve(&tr.rec, m, t.data(), m, fEnd, scale / 2, 5, false, &c.rec), 0);
    EXPECT_EQ(c.rec.count, count);
    EXPECT_EQ(c.rec.items[0].x, 0.0f);
    EXPECT_LT(c.rec.items[count - 1].x, 1.5 * range);
    EXPECT_NEAR(c.rec.items[count - 1].x, 1.5 * range * (count - 1) / count, 1e-6 * range);
  }
  {
    Trace longer(fringe(8193, 0.8, 10, 5));
    const std::vector<double> t = phases(8193, 0.8);
    Curve c;
    EXPECT_EQ(pt_trace_opd_curve(&longer.rec, 8193, t.data(), 8193, fEnd, scale / 2, 5, false, &c.rec),
              kPtCurveNone);
    EXPECT_EQ(pt_trace_opd_curve(&longer.rec, 100, t.data(), 99, fEnd, scale / 2, 5, false, &c.rec),
              kPtCurveNone);
    longer.pts[3].y = kNoFloat;
    EXPECT_EQ(pt_trace_opd_curve(&longer.rec, 100, t.data(), 100, fEnd, scale / 2, 5, false, &c.rec),
              kPtCurveNone);
  }
  // Several traces together: each curve equals that of its trace alone, a trace with a frame
  // without a value among them gives none and its neighbours keep theirs.
  {
    constexpr int32_t m = 300;
    const std::vector<double> t = phases(m, 0.8);
    std::vector<Trace> traces;
    for (unsigned k = 0; k < 4; ++k) traces.emplace_back(fringe(m, 0.3 + 0.2 * k, 10, k + 1));
    traces[2].pts[7].y = kNoFloat;
    std::vector<flt_pnt2_ary> recs, curves(4);
    for (Trace& tr : traces) recs.push_back(tr.rec);
    for (flt_pnt2_ary& c : curves) dm_init_flt_pnt2_ary(&c);
    int answers[4] = {};
    ASSERT_EQ(pt_trace_opd_curves(recs.data(), 4, m, t.data(), m, fEnd, scale / 2, 5, true, curves.data(), answers),
              4u);
    for (int k = 0; k < 4; ++k) {
      Curve alone;
      const int single = pt_trace_opd_curve(&recs[size_t(k)], m, t.data(), m, fEnd, scale / 2, 5, true, &alone.rec);
      EXPECT_EQ(answers[k], k == 2 ? kPtCurveNone : 0) << k;
      ASSERT_EQ(single, answers[k]) << k;
      if (single != 0) continue;
      ASSERT_EQ(curves[size_t(k)].count, alone.rec.count) << k;
      for (int i = 0; i < alone.rec.count; ++i) {
        ASSERT_EQ(curves[size_t(k)].items[i].x, alone.rec.items[i].x) << k << " " << i;
        ASSERT_EQ(curves[size_t(k)].items[i].y, alone.rec.items[i].y) << k << " " << i;
      }
    }
    for (flt_pnt2_ary& c : curves) dm_free_flt_pnt2_ary(&c);
  }
}

TEST(PtTraceSpectra, StatisticsAndLocation) {
  // Frames without a value count in the length and shorten the span only at the ends.
  const struct {
    std::vector<float> y;
    double length, span, peak, valley;
  } stats[] = {
      {{kNoFloat, 5, 9, kNoFloat, 2, kNoFloat}, 6, 4, 9, 2},
      {{7, 3, 8}, 3, 3, 8, 3},
  };
  for (const auto& s : stats) {
    Trace tr(s.y);
    dpeakvalInfo pv{};
    double length = 0, span = 0;
    ASSERT_TRUE(pt_curve_stats(&tr.rec, &pv, &length, &span));
    EXPECT_EQ(length, s.length);
    EXPECT_EQ(span, s.span);
    EXPECT_EQ(pv.peak, s.peak);
    EXPECT_EQ(pv.valley, s.valley);
  }
  Trace none({kNoFloat, kNoFloat});
  dpeakvalInfo pv{};
  double length = 0, span = 0;
  EXPECT_FALSE(pt_curve_stats(&none.rec, &pv, &length, &span));
  EXPECT_EQ(length, 2);
  EXPECT_EQ(span, DBL_MAX);

  const PtTraceLocation a = pt_trace_location(5, 2, windowInfo{0, 0, 640, 480}, 640);
  EXPECT_EQ(a.indexCam, 1285);
  EXPECT_EQ(a.indexData, 1285);
  const PtTraceLocation b = pt_trace_location(100, 40, windowInfo{100, 40, 64, 32}, 640);
  EXPECT_EQ(b.xData, 0);
  EXPECT_EQ(b.yData, 0);
  EXPECT_EQ(b.indexData, 0);
  const PtTraceLocation c = pt_trace_location(110, 45, windowInfo{100, 40, 64, 32}, 640);
  EXPECT_EQ(c.indexCam, 45 * 640 + 110);
  EXPECT_EQ(c.indexData, 5 * 64 + 10);
}
