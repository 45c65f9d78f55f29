// The histogram peak list against tools/histogram_peaks_reference.py: numpy's counts of the same
// bins, the slope crossings, thresholds, valleys, half-height bands and midpoints worked out
// there from the rules, and scipy's find_peaks on the same histogram as a second opinion on where
// the peaks are.
#include "analysis/texture/statistics/histogram_peaks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "support/script_cache.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "test_maps.h"

namespace histogram_peaks_test {

namespace {

struct Params {
  int32_t smoothing = 3;
  double threshold = 0;
  bool has_threshold = false;
  int32_t expected = 0, separation = 0, bins = 0, lowering = 0;
};

struct Reference {
  int32_t nbins = 0, min = 0, max = 0;
  double spacing = 0;
  std::vector<std::vector<int32_t>> peaks;
  std::vector<int32_t> scipy_bins;
  int debug_files = -1;
};

Reference reference(const Map& map, const Params& p, const std::string& debug_dir = "") {
  TempDir dir;
  {
    std::ofstream o(dir / "case.txt");
    o << p.smoothing << ' ';
    if (p.has_threshold)
      o << p.threshold;
    else
      o << "none";
    o << ' ' << p.expected << ' ' << p.separation << ' ' << p.bins << ' ' << p.lowering << ' ' << debug_dir << '\n';
    o << map.m.window.width << ' ' << map.m.window.height << '\n';
    for (int r = 0; r < map.m.window.height; ++r) {
      for (int c = 0; c < map.m.window.width; ++c) o << map.m.matrix[r * map.m.window.width + c] << ' ';
      o << '\n';
    }
  }
  const std::string tool = std::string(TS_TEST_DATA) + "/../../tools/histogram_peaks_reference.py";
  // The debugging folder the case names is read too, when there is one.
  std::vector<ScriptArg> args{script_input(dir / "case.txt")};
  if (!debug_dir.empty()) args.push_back(script_reads(debug_dir));
  const std::string said = run_python_cached(tool, args).text();
  std::istringstream in(said);
  Reference r;
  size_t k = 0;
  if (!(in >> r.nbins >> r.min >> r.max >> r.spacing >> k)) ADD_FAILURE() << said;
  r.peaks.assign(k, std::vector<int32_t>(18));
  for (auto& pk : r.peaks)
    for (int32_t& v : pk) in >> v;
  in >> k;
  r.scipy_bins.resize(k);
  for (int32_t& b : r.scipy_bins) in >> b;
  if (!debug_dir.empty()) in >> r.debug_files;
  return r;
}

int run(const Map& map, const Params& p, histoPeakList* list, int32_t debug = 0) {
  return hi_get_peak_list(&map.m, p.smoothing, p.has_threshold ? &p.threshold : nullptr, p.expected, p.separation,
                          p.bins, p.lowering, list, debug);
}

void expect_as_reference(const histoPeakList& list, const Reference& ref, const std::string& name) {
  EXPECT_EQ(list.nbins, ref.nbins) << name;
  EXPECT_EQ(list.min, ref.min) << name;
  EXPECT_EQ(list.max, ref.max) << name;
  EXPECT_DOUBLE_EQ(list.spacing, ref.spacing) << name;
  ASSERT_EQ(size_t(list.count), ref.peaks.size()) << name;
  static const char* const kFields[18] = {
      "bin",           "level",           "count",         "half_lo_level", "half_hi_level", "half_lo_bin",
      "half_hi_bin",   "valley_lo_level", "valley_hi_level", "valley_lo_bin", "valley_hi_bin", "mid_lo_level",
      "mid_hi_level",  "mid_lo_bin",      "mid_hi_bin",    "half_points",   "valley_points", "mid_points"};
  for (int32_t i = 0; i < list.count; ++i) {
    const int32_t* got = &list.items[i].bin;
    for (int f = 0; f < 18; ++f) EXPECT_EQ(got[f], ref.peaks[size_t(i)][size_t(f)]) << name << " peak " << i << ' ' << kFields[f];
  }
}

// Columns at the given levels (each up to its column end), noise of three summed uniforms of
// +-amp and a hole every 13th point.
void levels(Map& m, std::vector<std::pair<int, int32_t>> bands, int32_t amp, uint32_t seed) {
  auto uniform = [&] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 16) % uint32_t(2 * amp + 1)) - amp;
  };
  m.fill([&](int r, int c) {
    if ((r * m.m.window.width + c) % 13 == 7) return kNoData;
    int32_t base = bands.back().second;
    for (auto [end, level] : bands)
      if (c < end) {
        base = level;
        break;
      }
    return base + uniform() + uniform() + uniform();
  });
}

// One value per histogram bin (a bin count of at least the value range gives every integer its
// own bin): counts[v] points of value v, the rest of the window without data.
void from_counts(Map& m, const std::vector<int>& counts) {
  std::fill(m.m.matrix, m.m.matrix + int64_t(m.m.window.width) * m.m.window.height, kNoData);
  int64_t i = 0;
  for (size_t v = 0; v < counts.size(); ++v)
    for (int n = 0; n < counts[v]; ++n) m.m.matrix[i++] = int32_t(v) + 1000;
}

TEST(HistogramPeaks, NoisyLevelsAgainstNumpyAndScipy) {
  struct Case {
    const char* name;
    int16_t w, h;
    std::vector<std::pair<int, int32_t>> bands;
    int32_t amp;
    Params p;
    int peaks;
  } const cases[] = {
      {"two levels, automatic bins", 64, 48, {{26, 0}, {64, 400}}, 12, {5, 0.01, true, 2, 0, 0, 0}, 2},
      {"three levels with a separation", 80, 60, {{20, -300}, {50, 200}, {80, 900}}, 15, {3, 0.02, true, 3, 100, 150, 0}, 3},
      // The third band is too small for the first threshold; lowering it finds the band.
      {"three levels, the last found by lowering", 80, 60, {{38, 0}, {76, 500}, {80, 1200}}, 8,
       {3, 0.05, true, 3, 0, 200, 1}, 3},
      {"one noisy level", 40, 30, {{40, 77}}, 10, {5, 0.01, true, 1, 0, 20, 0}, 1},
  };
  for (const Case& c : cases) {
    Map map({0, 0, c.w, c.h});
    levels(map, c.bands, c.amp, 4242u + uint32_t(c.w));
    const Reference ref = reference(map, c.p);
    ASSERT_EQ(int(ref.peaks.size()), c.peaks) << c.name;
    histoPeakList list;
    ASSERT_EQ(run(map, c.p, &list), 0) << c.name;
    expect_as_reference(list, ref, c.name);
    // scipy sees the same peaks, each within the smoothing window.
    ASSERT_EQ(ref.scipy_bins.size(), ref.peaks.size()) << c.name;
    for (size_t i = 0; i < ref.scipy_bins.size() && int32_t(i) < list.count; ++i)
      EXPECT_LE(std::abs(list.items[i].bin - ref.scipy_bins[i]), c.p.smoothing) << c.name << ' ' << i;
    // The midpoint ranges share out every bin, so between them they hold every point.
    int64_t valid = 0, in_mid = 0;
    for (int64_t i = 0; i < int64_t(c.w) * c.h; ++i) valid += map.m.matrix[i] != kNoData;
    for (int32_t i = 0; i < list.count; ++i) in_mid += list.items[i].mid_points;
    EXPECT_NEAR(double(in_mid), double(valid), 1.0 * list.nbins) << c.name;
  }
}

TEST(HistogramPeaks, ShapedHistogramsAgainstTheReference) {
  // Histograms laid out bin by bin (values 1000 + index, bins = the value range).
  std::vector<int> ties(30, 1);
  ties[4] = 3, ties[5] = 9, ties[6] = 9, ties[7] = 3;  // two equal neighbouring bins at the top
  ties[20] = 9, ties[24] = 9;                         // two equal peaks over a flat valley
  std::vector<int> close(30, 1);
  close[10] = 8, close[11] = 1, close[12] = 12;  // candidates two bins apart
  std::vector<int> small(40, 1);
  small[5] = 40, small[18] = 30, small[31] = 9;  // a third peak below the first threshold
  struct Case {
    const char* name;
    const std::vector<int>& counts;
    Params p;
    int peaks;
    int32_t first_bin;
  } const cases[] = {
      // A count threshold of 4 of the 160 points leaves out the flat floor.
      {"equal neighbours: the upper bin", ties, {3, 0.03, true, 0, 0, 0, 0}, 3, 6},
      {"apart without a separation", close, {3, 0.03, true, 0, 0, 0, 0}, 2, 10},
      {"merged by a separation of three bins, at the higher", close, {3, 0.03, true, 0, 3, 0, 0}, 1, 12},
      {"two bins apart are not fewer than a separation of two", close, {3, 0.03, true, 0, 2, 0, 0}, 2, 10},
      // 24, then 18, 14, 11, 9 and 7, where the third peak of 9 is taken.
      {"threshold kept", small, {3, 0.15, true, 3, 0, 0, 0}, 2, 5},
      {"threshold lowered by quarters", small, {3, 0.15, true, 3, 0, 0, 1}, 3, 5},
  };
  for (const Case& c : cases) {
    Map map({0, 0, 16, 10});
    from_counts(map, c.counts);
    const Reference ref = reference(map, c.p);
    histoPeakList list;
    ASSERT_EQ(run(map, c.p, &list), 0) << c.name;
    expect_as_reference(list, ref, c.name);
    ASSERT_EQ(list.count, c.peaks) << c.name;
    EXPECT_EQ(list.items[0].bin, c.first_bin) << c.name;
  }

  // The lowering as the debug lines tell it, t - t / 4 each pass: 24, 18, 14, 11, 9, 7, where the
  // third peak is taken; asked for a fourth it goes on while the threshold is above 4. (The debug
  // histograms go to a folder of the test's own.)
  TempDir logs;
  const char* saved = std::getenv("TB_LOG_DIR");
  const std::string saved_value = saved ? saved : "";
  setenv("TB_LOG_DIR", logs.path().c_str(), 1);
  tb_reset_config_dirs();
  for (const auto& [expected, thresholds] : {std::pair{3, std::vector<int>{18, 14, 11, 9, 7}},
                                             std::pair{4, std::vector<int>{18, 14, 11, 9, 7, 6, 5, 4}}}) {
    Map lowered({0, 0, 16, 10});
    from_counts(lowered, small);
    histoPeakList some;
    CapturePrintf capture;
    ASSERT_EQ(run(lowered, {3, 0.15, true, expected, 0, 0, 1}, &some, 1), 0);
    std::string want = "Initial minCountThreshold = 24\n";
    for (size_t u = 0; u < thresholds.size(); ++u)
      want += "Lowering threshold: " + std::to_string(u + 1) + "\t\t " + std::to_string(thresholds[u]) + "\n";
    want += "Final minCountThreshold = " + std::to_string(thresholds.back()) + "\n";
    const std::string& said = capture.text();
    const size_t from = said.find("Initial minCountThreshold");
    ASSERT_NE(from, std::string::npos) << said;
    EXPECT_EQ(said.substr(from, want.size()), want) << expected;
    EXPECT_EQ(some.count, 3);
  }
  if (saved)
    setenv("TB_LOG_DIR", saved_value.c_str(), 1);
  else
    unsetenv("TB_LOG_DIR");
  tb_reset_config_dirs();

  // Sorting and removal keep the peaks whole.
  Map map({0, 0, 16, 10});
  from_counts(map, ties);
  histoPeakList list;
  ASSERT_EQ(run(map, {3, 0.03, true, 0, 0, 0, 0}, &list), 0);
  ASSERT_EQ(list.count, 3);
  const histoPeak rising[3] = {list.items[0], list.items[1], list.items[2]};
  hi_remove_small_peaks(&list, 0);
  EXPECT_EQ(list.count, 3);
  hi_sort_peaks_by_level(&list);
  EXPECT_EQ(list.items[0].level, rising[2].level);
  EXPECT_EQ(list.items[2].level, rising[0].level);
  EXPECT_EQ(list.items[0].mid_points, rising[2].mid_points);
  hi_sort_peaks_by_size(&list);
  for (int i = 1; i < 3; ++i) EXPECT_GE(list.items[i - 1].valley_points, list.items[i].valley_points);
  hi_remove_small_peaks(&list, rising[1].mid_points + 1);
  for (int32_t i = 0; i < list.count; ++i) EXPECT_GT(list.items[i].mid_points, rising[1].mid_points);
  EXPECT_LT(list.count, 3);
}

TEST(HistogramPeaks, EdgeCasesAndRefusals) {
  Map two({0, 0, 64, 48});
  levels(two, {{26, 0}, {64, 400}}, 12, 7);
  const Params p{5, 0.01, true, 2, 0, 0, 0};
  histoPeakList list;
  list.keep_histogram = list.keep_peak_curve = 1;
  ASSERT_EQ(run(two, p, &list), 0);
  ASSERT_EQ(list.count, 2);
  // The kept curves: the histogram bin by bin, the peak curve holding the peaks' counts.
  ASSERT_EQ(list.histogram.count, list.nbins);
  ASSERT_EQ(list.peak_curve.count, list.nbins + p.smoothing);
  for (int32_t i = 0; i < list.count; ++i) {
    EXPECT_EQ(list.histogram.items[list.items[i].bin].y, float(list.items[i].count));
    EXPECT_EQ(list.peak_curve.items[list.items[i].bin].y, float(list.items[i].count));
  }

  // Every valid value equal: one bin, no crossing, an empty list without curves.
  Map flat({0, 0, 20, 10}, 55);
  flat.at(3, 3) = kNoData;
  EXPECT_EQ(run(flat, p, &list), 0);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.nbins, 1);
  EXPECT_EQ(list.histogram.count, 0);
  EXPECT_EQ(list.peak_curve.count, 0);
  const Reference flat_ref = reference(flat, p);
  EXPECT_EQ(flat_ref.nbins, 1);
  EXPECT_TRUE(flat_ref.peaks.empty());

  // No valid point, an even or missing smoothing and missing records are refused, and each leaves
  // the list empty.
  Map empty({0, 0, 6, 5}, kNoData);
  ASSERT_EQ(run(two, p, &list), 0);
  EXPECT_EQ(run(empty, p, &list), ERR_ALL_BAD_DATA);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.items, nullptr);
  EXPECT_EQ(list.histogram.count, 0);
  for (int32_t smoothing : {4, 0, -3}) {
    ASSERT_EQ(run(two, p, &list), 0);
    EXPECT_EQ(hi_get_peak_list(&two.m, smoothing, nullptr, 2, 0, 0, 0, &list, 0), ERR_INVALID_PARAM) << smoothing;
    EXPECT_EQ(list.count, 0);
  }
  EXPECT_EQ(hi_get_peak_list(nullptr, 5, nullptr, 2, 0, 0, 0, &list, 0), ERR_INVALID_PARAM);
  EXPECT_EQ(hi_get_peak_list(&two.m, 5, nullptr, 2, 0, 0, 0, nullptr, 0), ERR_INVALID_PARAM);

  // The automatic bin count is one per hundred valid points, but at least 127.
  for (auto [points, bins] : {std::pair{12799, 127}, std::pair{12899, 128}, std::pair{12900, 129}}) {
    Map many({0, 0, 100, 130}, kNoData);
    for (int i = 0; i < points; ++i) many.m.matrix[i] = (i * 37) % 1000;
    histoPeakList auto_bins;
    ASSERT_EQ(run(many, {5, 0.01, true, 2, 0, 0, 0}, &auto_bins), 0);
    EXPECT_EQ(auto_bins.nbins, bins) << points;
  }

  // A bin count above the value range is held to one bin per height.
  EXPECT_EQ(run(two, {5, 0.01, true, 2, 0, 2000000000, 0}, &list), 0);
  EXPECT_EQ(list.nbins, list.max - list.min + 1);
}

TEST(HistogramPeaks, DebugHistogramsOnlyWithTheDebugFlag) {
  TempDir logs;
  const char* saved = std::getenv("TB_LOG_DIR");
  const std::string saved_value = saved ? saved : "";
  setenv("TB_LOG_DIR", logs.path().c_str(), 1);
  tb_reset_config_dirs();
  Map two({0, 0, 64, 48});
  levels(two, {{26, 0}, {64, 400}}, 12, 9);
  const Params p{5, 0.01, true, 2, 0, 0, 0};
  histoPeakList list;
  struct stat st{};
  {
    CapturePrintf capture;
    ASSERT_EQ(run(two, p, &list, 0), 0);
    EXPECT_EQ(capture.text(), "");
  }
  EXPECT_NE(stat((logs / "histo.txt").c_str(), &st), 0);
  EXPECT_NE(stat((logs / "shisto.txt").c_str(), &st), 0);
  {
    CapturePrintf capture;
    ASSERT_EQ(run(two, p, &list, 1), 0);
    const std::string& said = capture.text();
    for (const char* line :
         {"Begin hi_get_peak_list\n", "smoothingSize     = 5\n", "thresholdPercent  = 0.01\n",
          "expectedPeakCount = 2\n", "histogramNBins    = 0\n", "Initial nBins = 127\n", "Final nBins = 127\n",
          "Initial minCountThreshold = 30\n", "npeaks = 2\n", "End hi_get_peak_list\n"})
      EXPECT_NE(said.find(line), std::string::npos) << line << said;
    EXPECT_NE(said.find("Writing raw histogram to file " + (logs / "histo.txt")), std::string::npos) << said;
    EXPECT_NE(said.find("Writing smoothed histogram to file " + (logs / "shisto.txt")), std::string::npos);
  }
  // numpy reads both files back as this histogram and its slope.
  EXPECT_EQ(reference(two, p, logs.path()).debug_files, 1);
  if (saved)
    setenv("TB_LOG_DIR", saved_value.c_str(), 1);
  else
    unsetenv("TB_LOG_DIR");
  tb_reset_config_dirs();
}

}  // namespace

}  // namespace histogram_peaks_test
