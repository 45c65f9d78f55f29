// The scan-analysis parameter file (a table of good and bad files), the override file, and the
// analysis driver: its dispatch, the step normalisation, the peak-frame heights of synthetic
// scans of known surfaces (tools/make_swl_scan.py), the diagnostics read back with numpy
// (tools/read_data_file.py) and the release call.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/white_light/fda_driver.h"
#include "analysis/white_light/fda_gfda.h"
#include "analysis/white_light/fda_intensity.h"
#include "analysis/white_light/fda_mm.h"
#include "analysis/white_light/fda_modes.h"
#include "analysis/white_light/fda_parm_file.h"
#include "analysis/white_light/fda_phase.h"
#include "analysis/white_light/swl_file.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/system/parallel_bands.h"
#include "phase/bucket_phase.h"
#include "support/script_cache.h"
#include "support/capture_printf.h"
#include "support/counting_alloc.h"
#include "core/record_owner.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "white_light_scan.h"

namespace white_light_analysis_test {

namespace {

std::string tool(const char* name) { return "/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/" + name; }

// Process-wide settings of the analysis put back after each test.
class WhiteLight : public testing::Test {
 protected:
  void SetUp() override {
    fda_set_diag_dir((dir_ / "diag").c_str());
    fda_set_override_file((dir_ / "fda.txt").c_str());  // none there unless a test writes one
    gTracePixel = -1;
    mathcad_save = 0;
  }
  void TearDown() override {
    EXPECT_EQ(ac_fda(nullptr, nullptr), 0);
    fda_set_diag_dir(nullptr);
    fda_set_override_file(nullptr);
    gTracePixel = -1;
  }
  TempDir dir_;
};

TEST(FdaTypes, NamesForMinusFourToSevenOnly) {
  const std::pair<int32_t, const char*> names[] = {
      {-101, "UNKNOWN FDA TYPE"}, {-100, "UNKNOWN FDA TYPE"}, {-5, "UNKNOWN FDA TYPE"},
      {-4, "AC_FDA_RES_SMOOTH"},  {-3, "AC_FDA_RES_CENTROID"}, {-2, "AC_FDA_RES_NONE"},
      {-1, "AC_FDA_RES_FINE_OLD"}, {0, "AC_FDA_RES_MEDIUM"},   {1, "AC_FDA_RES_FINE"},
      {2, "UNKNOWN FDA TYPE"},    {3, "AC_FDA_RES_HIGH_2G"},  {4, "AC_FDA_RES_TOP_SLICE_NORM"},
      {5, "AC_FDA_RES_TOP_SLICE_HIGH"}, {6, "AC_FDA_RES_GFDA_NORM"}, {7, "AC_FDA_RES_GFDA_HIGH"},
      {8, "UNKNOWN FDA TYPE"},    {10, "UNKNOWN FDA TYPE"},   {11, "UNKNOWN FDA TYPE"},
      {20, "UNKNOWN FDA TYPE"},   {22, "UNKNOWN FDA TYPE"}};
  for (const auto& [type, name] : names) EXPECT_STREQ(fda_type_name(type), name) << type;
}

// A dump's header gives the camera as the larger of the record's camera and the map, and the
// phase resolution of the record; a 16-bit map's two extremes are no data. Read back with numpy.
TEST_F(WhiteLight, DumpsRecordTheLargerSizeAndMarkTheSixteenBitExtremes) {
  fdaParms p{};
  p.cameraWidth = 640;
  p.cameraHeight = 480;
  p.QuorRes = 2;
  p.lateralRes = 1e-6f;
  struct Case {
    const char* name;
    int16_t w, h;
    const char* head;
  } cases[] = {{"small.dat", 3, 2, "3 2 640 480 2"}, {"wide.dat", 700, 1, "700 1 700 480 2"},
               {"tall.dat", 1, 500, "1 500 640 500 2"}, {"edge.dat", 640, 1, "640 1 640 480 2"}};
  for (const Case& c : cases) {
    DataOwner m(windowInfo{0, 0, c.w, c.h});
    ASSERT_EQ(dm_alloc_data(&m.m), 0);
    std::fill(m.m.matrix, m.m.matrix + int64_t(c.w) * c.h, 5);
    ASSERT_EQ(fda_diag_save(&p, c.name, &m.m), 0);
    const std::string out = run_shell(tool("read_data_file.py") + " " + (dir_ / "diag") + "/" + c.name);
    EXPECT_EQ(out.substr(0, out.find('\n')), c.head) << c.name;
  }
  ShortOwner sm(windowInfo{0, 0, 4, 1});
  ASSERT_EQ(dm_alloc_short(&sm.m), 0);
  const int16_t v[4] = {-32768, -32767, 32766, 32767};
  std::copy(v, v + 4, sm.m.matrix);
  ASSERT_EQ(fda_diag_save_short(&p, "short.dat", &sm.m), 0);
  EXPECT_EQ(run_shell(tool("read_data_file.py") + " " + (dir_ / "diag") + "/short.dat"),
            "4 1 640 480 2\nnan -32767 32766 nan\n");
  // The text dump: "%e " of value x scale, no data as the largest float, a line a row.
  DataOwner t(windowInfo{0, 0, 2, 2});
  ASSERT_EQ(dm_alloc_data(&t.m), 0);
  const int32_t tv[4] = {1, kNoData, 2, -3};
  std::copy(tv, tv + 4, t.m.matrix);
  fda_diag_save_text("text.txt", &t.m, 0.5);
  EXPECT_EQ(TempDir::read(dir_ / "diag/text.txt"), "5.000000e-01 3.402823e+38 \n1.000000e+00 -1.500000e+00 \n");
}

struct ParmCase {
  const char* what;
  const char* text;
  bool strict;
  int err;
  const char* detail;  // the message between the file line and the line-number line
  void (*check)(const swliLoadParms& r);
};

using WhiteLightParm = WhiteLight;

TEST_F(WhiteLightParm, FileTableOfGoodAndBadLines) {
  const std::string line81 = "# " + std::string(78, 'x') + "\n";
  const ParmCase cases[] = {
      {"comments only", "# nothing\n\n   \n#num_disper 3\n", true, 0, nullptr,
       [](const swliLoadParms& r) { EXPECT_EQ(r.fda.num_disper, 7); }},
      {"index past num_disper skips", "num_disper 3\nsys_disper 3 0.1\n", true, 0, nullptr,
       [](const swliLoadParms& r) {
         EXPECT_EQ(r.fda.num_disper, 3);
         for (int i = 0; i < 10; ++i) EXPECT_EQ(r.fda.sys_disper[i], kNoFloat);
       }},
      {"real out of range", "num_disper 3\nsys_disper 2 4.0\n", true, ERR_INVALID_PARAM,
       "sys_disper value = 4 is out of range [-3.14159,3.14159]\nError in line 2: 'sys_disper 2 4.0\n'\n", nullptr},
      {"NO_DATA", "num_disper 2\nsys_disper 0 0.5\nsys_disper 0 xNO_DATAx\nsys_avg_k0 1 16\n", true, 0, nullptr,
       [](const swliLoadParms& r) {
         EXPECT_EQ(r.fda.sys_disper[0], kNoFloat);
         EXPECT_EQ(r.fda.sys_avg_k0[1], 16.0f);
       }},
      {"case and colon", "QSIZE: 128\n", true, 0, nullptr, [](const swliLoadParms& r) { EXPECT_EQ(r.qsize, 128); }},
      {"integer out of range", "qsize 32\n", true, ERR_INVALID_PARAM,
       "qsize = 32 is out of range [64,2048]\nError in line 1: 'qsize 32\n'\n", nullptr},
      {"missing integer", "LoopCount x7\n", true, ERR_INVALID_PARAM,
       "Expected LoopCount, an integer value in the range [1,100]\nError in line 1: 'LoopCount x7\n'\n", nullptr},
      {"digits then letters", "LoopCount 7abc\n", true, 0, nullptr,
       [](const swliLoadParms& r) { EXPECT_EQ(r.LoopCount, 7); }},
      {"missing real", "percent_drop\n", true, ERR_INVALID_PARAM,
       "Expected percent_drop value, a floating point value in the range [0,20]\nError in line 1: 'percent_drop\n'\n",
       nullptr},
      {"not a number is out of range", "noise_thresh nan\n", true, ERR_INVALID_PARAM,
       "noise_thresh value = nan is out of range [0,100]\nError in line 1: 'noise_thresh nan\n'\n", nullptr},
      {"odd pre-filter", "norm_pre_filter 4\n", true, 0, nullptr,
       [](const swliLoadParms& r) { EXPECT_EQ(r.fda.norm_pre_filter, 5); }},
      {"zero pre-filter keeps", "norm_pre_filter 0\n", true, 0, nullptr,
       [](const swliLoadParms& r) { EXPECT_EQ(r.fda.norm_pre_filter, 3); }},
      {"trace with a row", "trace 10 2\n", true, 0, nullptr, [](const swliLoadParms&) { EXPECT_EQ(gTracePixel, 1290); }},
      {"trace with a bad row", "trace 10 -4\n", true, 0, nullptr,
       [](const swliLoadParms&) { EXPECT_EQ(gTracePixel, 10); }},
      {"lenient qsize and unknown words", "qsize 128\nfoo bar\nfdatype high_2g\n", false, 0, nullptr,
       [](const swliLoadParms& r) {
         EXPECT_EQ(r.qsize, 256);
         EXPECT_EQ(r.fda.fdaType, 3);
       }},
      {"strict unknown keyword", "fdatype fine\nfoo bar\n", true, ERR_INVALID_PARAM,
       "Unrecognized token \"foo\"\nError in line 2: 'foo bar\n'\n", nullptr},
      {"overlong line", nullptr, true, ERR_INVALID_PARAM, "Line longer than 80 characters\nError in line 3\n", nullptr},
      {"exit is refused", "fdatype exit\n", true, ERR_INVALID_PARAM,
       "fdatype \"exit\" is refused: a parameter file cannot end the program\nError in line 1: 'fdatype exit\n'\n",
       nullptr},
      {"exit is refused leniently too", "xyz exit\n", false, ERR_INVALID_PARAM,
       "fdatype \"exit\" is refused: a parameter file cannot end the program\nError in line 1: 'xyz exit\n'\n", nullptr},
      {"text and words", "mask_file m.dat\nmeritMethod Lsq\nfull_fft 1\nintensityLocationPercent 33.3\n", true, 0,
       nullptr,
       [](const swliLoadParms& r) {
         EXPECT_STREQ(r.mask_file, "m.dat");
         EXPECT_EQ(r.fda.meritMethod, 1);
         EXPECT_EQ(r.fda.fdaOptions, 1);
         EXPECT_EQ(r.fda.intensityLocationPercent, double(33.3f));
       }},
      {"rule names", "MultModulope MM_DIFF_MAX_PEAKS\n", true, 0, nullptr,
       [](const swliLoadParms& r) {
         EXPECT_EQ(r.fda.process_as_mm, 1);
         EXPECT_EQ(r.fda.mmRule, 3);
       }},
      {"gen_system_char sets the queue", "gen_system_char 1\n", true, 0, nullptr,
       [](const swliLoadParms& r) { EXPECT_EQ(r.qsize, 64); }},
      // Files written elsewhere: lines ended by CR alone or CR LF, a byte-order mark before the first.
      {"lines ended by CR alone", "fdatype high_2g\rmask_file m.dat\r", true, 0, nullptr,
       [](const swliLoadParms& r) {
         EXPECT_EQ(r.fda.fdaType, 3);
         EXPECT_STREQ(r.mask_file, "m.dat");
       }},
      {"lines ended by CR LF", "fdatype high_2g\r\nmask_file m.dat\r\n", true, 0, nullptr,
       [](const swliLoadParms& r) { EXPECT_STREQ(r.mask_file, "m.dat"); }},
      {"a byte-order mark", "\xEF\xBB\xBF" "fdatype high_2g\nmask_file m.dat", true, 0, nullptr,
       [](const swliLoadParms& r) {
         EXPECT_EQ(r.fda.fdaType, 3);
         EXPECT_STREQ(r.mask_file, "m.dat");
       }},
      {"an error on a CR-ended line names its line", "fdatype fine\rfoo bar\r", true, ERR_INVALID_PARAM,
       "Unrecognized token \"foo\"\nError in line 2: 'foo bar\n'\n", nullptr},
  };
  for (const ParmCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = c.text ? c.text : "";
    if (std::string(c.what) == "overlong line") text = "skip_fda 1\n# fine\n" + line81;
    const std::string path = dir_ / "parm.txt";
    TempDir::write(path, text);
    static swliLoadParms rec;
    std::memset(&rec, 0, sizeof rec);
    rec.fda.num_disper = 7;
    rec.fda.norm_pre_filter = 3;
    rec.fda.scanWindow.width = 640;
    rec.qsize = 256;
    gTracePixel = -1;
    char msg[kFdaParmMsgBytes];
    EXPECT_EQ(fda_read_parm_file(path.c_str(), &rec, c.strict, msg, sizeof msg), c.err);
    if (c.err == 0) {
      EXPECT_STREQ(msg, "");
    } else if (c.detail) {
      EXPECT_EQ(std::string(msg), "Error reading parm file \"" + path + "\"\n" + c.detail);
    }
    if (c.check) c.check(rec);
  }
  gTracePixel = -1;
}

// Each range of the keyword table at its two ends: on the end read, just past it refused.
TEST_F(WhiteLightParm, RangesAtTheirEnds) {
  struct Range {
    const char* keyword;
    double lo, hi, step;  // step: how far past an end is refused
  } ranges[] = {
      {"repair_signal", 0, 1, 1},          {"num_disper", 0, 10, 1},         {"LoopCount", 1, 100, 1},
      {"mmMinPeakSep", 32, 5000, 1},       {"surfaceType", 0, 6, 1},         {"meritStep", 1, 5, 1},
      {"templateWidth", -1, 31, 1},        {"norm_pre_filter", -1, 21, 1},   {"qsize", 64, 2048, 1},
      {"trace", 0, 1048576, 1},            {"useSecondPeakLogic", 0, 1, 1},  {"full_fft", 0, 1, 1},
      {"percent_drop", 0, 20, 1e-3},       {"noise_thresh", 0, 100, 1e-3},   {"min_mod_pct", 0.0001, 100, 1e-5},
      {"patternThreshold", 0.0001, 1, 1e-5}, {"fringesPerFrame", 0, 3, 1e-3}, {"refractionIndex", 0, 100, 1e-3},
      {"phase_correction_threshold", 0, 100, 1e-3}, {"secondFilmMax", 0, 100, 1e-3},
  };
  const std::string path = dir_ / "range.txt";
  for (const Range& r : ranges) {
    for (auto [value, ok] : {std::pair{r.lo - r.step, false}, std::pair{r.lo, true}, std::pair{r.hi, true},
                             std::pair{r.hi + r.step, false}}) {
      char line[96];
      std::snprintf(line, sizeof line, "%s %.10g\n", r.keyword, value);
      SCOPED_TRACE(line);
      TempDir::write(path, line);
      static swliLoadParms rec;
      std::memset(&rec, 0, sizeof rec);
      rec.fda.scanWindow.width = 640;
      char msg[kFdaParmMsgBytes];
      EXPECT_EQ(fda_read_parm_file(path.c_str(), &rec, true, msg, sizeof msg), ok ? 0 : ERR_INVALID_PARAM) << msg;
    }
  }
  gTracePixel = -1;
  // Indexed values: an index past its range skips the line, a value past its range is refused.
  struct Indexed {
    const char* text;
    int err;
  } lines[] = {{"mmScales 9 10\n", 0},  {"mmScales 10 1\n", 0}, {"mmScales -1 1\n", 0},
               {"mmScales 0 10.001\n", ERR_INVALID_PARAM}, {"mmScales 0 -0.001\n", ERR_INVALID_PARAM},
               {"num_disper 2\nsys_avg_k0 1 32\n", 0}, {"num_disper 2\nsys_avg_k0 1 32.001\n", ERR_INVALID_PARAM},
               {"num_disper 2\nmatl_pcor 1 -3.2\n", ERR_INVALID_PARAM}, {"num_disper 2\nmatl_disper 2 9\n", 0}};
  for (const Indexed& l : lines) {
    SCOPED_TRACE(l.text);
    TempDir::write(path, l.text);
    static swliLoadParms rec;
    std::memset(&rec, 0, sizeof rec);
    char msg[kFdaParmMsgBytes];
    EXPECT_EQ(fda_read_parm_file(path.c_str(), &rec, true, msg, sizeof msg), l.err) << msg;
    if (std::strncmp(l.text, "mmScales 9", 10) == 0) {
      EXPECT_EQ(rec.fda.mmScales[9], 10);
    }
  }
}

TEST_F(WhiteLightParm, OpenFailuresAndExtraLines) {
  swliLoadParms rec{};
  char msg[kFdaParmMsgBytes] = "x";
  EXPECT_EQ(fda_read_parm_file(nullptr, &rec, true, msg, sizeof msg), ERR_INVALID_PARAM);
  EXPECT_STREQ(msg, "");
  const std::string missing = dir_ / "none.txt";
  EXPECT_EQ(fda_read_parm_file(missing.c_str(), &rec, true, msg, sizeof msg), ERR_CANT_OPEN_FILE);
  EXPECT_EQ(std::string(msg), "Cannot open parm file \"" + missing + "\"\n");
  const std::string path = dir_ / "p.txt";
  TempDir::write(path, "LoopCount 3\n");
  std::strcpy(rec.extraLines[0], "LoopCount 9");
  std::strcpy(rec.extraLines[1], "qsize 16");
  EXPECT_EQ(fda_read_parm_file(path.c_str(), &rec, true, msg, sizeof msg), ERR_INVALID_PARAM);
  EXPECT_EQ(rec.LoopCount, 9);
  EXPECT_NE(std::string(msg).find("Error in line 3: 'qsize 16'\n"), std::string::npos) << msg;
  CapturePrintf log;
  TempDir::write(path, "MultModulope NOPE\n");
  rec.fda.process_as_mm = 1;
  EXPECT_EQ(fda_read_parm_file(path.c_str(), &rec, true, msg, sizeof msg), ERR_INVALID_PARAM);
  EXPECT_EQ(rec.fda.process_as_mm, 0);
  EXPECT_EQ(log.text().substr(0, 43), "UNKNOWN MM_TYPE 'NOPE'\nTypes are:\n\t\tMM_MAX_");
}

// ---- The driver.

// The centroid type over a 100-frame scan of 8-bit frames of the window, held in memory; the
// queue's allocation answer.
int scan_in_memory(fdaParms* p, const windowInfo& window) {
  p->fdaType = AC_FDA_RES_CENTROID;
  pxfbuf_init(&p->ramBuf);
  p->ramBuf.window = window;
  p->ramBuf.qsize = 100;
  p->ramBuf.n_buckets = 100;
  p->ramBuf.elem_size = 1;
  p->ramBuf.elem_res = 8;
  return pxfbuf_alloc_queue(&p->ramBuf);
}

// A record with no dispersion given, measured or registered for any region.
void forget_dispersion(fdaParms* p) {
  for (int k = 0; k < kFdaMaxDisper; ++k)
    p->sys_disper[k] = p->sys_avg_k0[k] = p->matl_pcor[k] = p->matl_disper[k] = kNoFloat;
}

// A scan read from a synthetic .swl, its known surface and its peak intensities.
struct SynthScan {
  fbmat q;
  datamat pfn;
  shortmat contrast;
  swliInfo info{};
  std::vector<int32_t> truth;
  std::vector<uint16_t> inten;
  // A region map over the scan's window: its left half region 0, its right half region 1; false
  // when the map cannot be had.
  bool halves(shortmat* regions) const {
    const windowInfo& w = q.window;
    dm_init_short(regions);
    regions->window = w;
    if (dm_alloc_short(regions) != 0) return false;
    for (int64_t i = 0; i < int64_t(w.width) * w.height; ++i) regions->matrix[i] = int16_t(i % w.width >= w.width / 2);
    return true;
  }
  // `seed` 0 leaves the generator's own seed.
  SynthScan(const TempDir& dir, const char* kind, double noise = 0, int seed = 0) {
    const std::string path = dir / (std::string(kind) + ".swl");
    const ScriptAnswer made = run_python_cached(
        std::string(TS_TEST_DATA) + "/../../tools/make_swl_scan.py",
        {kind, script_output(path), std::to_string(noise) + (seed ? " " + std::to_string(seed) : std::string())});
    EXPECT_TRUE(made.ok());
    EXPECT_EQ(made.text(), "");
    load(path);
  }
  // A scan kept as a file with its known surface beside it (FILE.truth); no peak intensities.
  explicit SynthScan(const std::string& path) { load(path); }
  void load(const std::string& path) {
    pxfbuf_init(&q);
    dm_init_data(&pfn);
    dm_init_short(&contrast);
    EXPECT_EQ(ac_swli_read_data_file(path.c_str(), nullptr, nullptr, &info, &q, &pfn, &contrast, nullptr, nullptr), 0);
    const std::string t = TempDir::read(path + ".truth"), in = TempDir::read(path + ".inten");
    truth.resize(t.size() / 4);
    std::memcpy(truth.data(), t.data(), truth.size() * 4);
    inten.resize(in.size() / 2);
    if (!inten.empty()) std::memcpy(inten.data(), in.data(), inten.size() * 2);
  }
  ~SynthScan() {
    pxfbuf_free(&q);
    dm_free_data(&pfn);
    dm_free_short(&contrast);
  }
  SynthScan(const SynthScan&) = delete;
  SynthScan& operator=(const SynthScan&) = delete;

  // The record a scan acquisition would give: 4096 counts per fringe, a quarter fringe a frame.
  fdaParms parms(int32_t type) const { return scan_record(q, pfn, contrast, info, type); }
};

// A centroid run's frame queue: its window, slots, sample bytes and bits, allocated.
int centroid_queue(fdaParms* f, const windowInfo& w, int32_t slots, int32_t bytes, int32_t bits) {
  f->fdaType = AC_FDA_RES_CENTROID;
  pxfbuf_init(&f->pxfbuf);
  f->pxfbuf.window = w;
  f->pxfbuf.qsize = int16_t(slots);
  f->pxfbuf.n_buckets = int16_t(slots);
  f->pxfbuf.elem_size = int16_t(bytes);
  f->pxfbuf.elem_res = int16_t(bits);
  return pxfbuf_alloc_queue(&f->pxfbuf);
}

struct Out {
  datamat m;
  explicit Out(const windowInfo& w) {
    dm_init_data(&m);
    m.window = w;
    EXPECT_EQ(dm_alloc_data(&m), 0);
    for (int64_t i = 0; i < int64_t(w.width) * w.height; ++i) m.matrix[i] = 0;
  }
  ~Out() { dm_free_data(&m); }
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;
};

// A one-frame intensity map, released at the end.
struct OneFrame {
  acmat m;
  explicit OneFrame(const windowInfo& w) {
    dm_init_ac(&m);
    m.window = w;
    m.n_frames = 1;
    EXPECT_EQ(dm_alloc_ac(&m), 0);
  }
  ~OneFrame() { dm_free_ac(&m); }
  OneFrame(const OneFrame&) = delete;
  OneFrame& operator=(const OneFrame&) = delete;
};

using WhiteLightDriver = WhiteLight;

TEST_F(WhiteLightDriver, PeakFrameHeightsOfKnownSurfaces) {
  for (const char* kind : {"plane", "sphere"})
    for (int32_t type : {AC_FDA_RES_NONE, AC_FDA_FAST_AF}) {
      SCOPED_TRACE(std::string(kind) + " " + std::to_string(type));
      SynthScan s(dir_, kind);
      ASSERT_TRUE(s.pfn.matrix);
      fdaParms p = s.parms(type);
      Out out(s.q.window);
      out.m.matrix[5] = kNoData;  // not to be computed
      const int64_t n = int64_t(s.q.window.width) * s.q.window.height;
      ASSERT_EQ(int64_t(s.truth.size()), n);
      ASSERT_EQ(ac_fda(&p, &out.m), 0);
      int64_t worst = 0;
      for (int64_t i = 0; i < n; ++i) {
        if (i == 5) {
          EXPECT_EQ(out.m.matrix[i], kNoData);
          continue;
        }
        worst = std::max<int64_t>(worst, std::llabs(int64_t(out.m.matrix[i]) - s.truth[size_t(i)]));
      }
      // Within half a frame step (512 counts) of the known surface.
      EXPECT_LE(worst, 513);
      // The caller's record is not changed by the run.
      EXPECT_EQ(p.intensityLocationPercent, 50);
      EXPECT_EQ(p.qsizeUsed, 64);
      EXPECT_EQ(p.qsizeHalf, 32);
    }
}

TEST_F(WhiteLightDriver, NormalHeightsOfKnownSurfaces) {
  // Coherence heights: from 8-bit samples the phase slope places each packet within 60 counts
  // (a 17th of the 1024-count frame step, about 4 nm) of the known surface; a second material's
  // phase change does not move it; noise of 3 grey levels keeps every pixel within a frame step.
  struct Case {
    const char* kind;
    double noise;
    int64_t rms_limit, worst_limit;
    int32_t type = AC_FDA_RES_MEDIUM;
    bool fringeRemoval = false;  // asked for, with an intensity map but without the scan in memory
  } cases[] = {{"plane", 0, 25, 60}, {"sphere", 0, 25, 60}, {"step", 0, 25, 60}, {"sphere", 3, 250, 1024},
               // Type 10 is the normal resolution too; fringe removal needs the scan in memory and
               // is not done without it.
               {"sphere", 0, 25, 60, 10, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " noise " + std::to_string(c.noise) + " type " + std::to_string(c.type));
    SynthScan s(dir_, c.kind, c.noise);
    fdaParms p = s.parms(c.type);
    p.min_mod_pct = 2;
    OneFrame ac(s.q.window);
    if (c.fringeRemoval) {
      p.ac_mat = &ac.m;
      p.fringe_remove_mode = 1;
    }
    Out out(s.q.window);
    ASSERT_EQ(ac_fda(&p, &out.m), 0);
    const int64_t n = int64_t(s.truth.size());
    double sum2 = 0;
    int64_t worst = 0, valid = 0;
    for (int64_t i = 0; i < n; ++i) {
      if (!dm_valid(out.m.matrix[i])) continue;
      ++valid;
      const int64_t d = std::llabs(int64_t(out.m.matrix[i]) - s.truth[size_t(i)]);
      worst = std::max(worst, d);
      sum2 += double(d) * double(d);
    }
    EXPECT_EQ(valid, n);
    EXPECT_LE(std::sqrt(sum2 / double(valid)), double(c.rms_limit));
    EXPECT_LE(worst, c.worst_limit);
    EXPECT_EQ(p.mod_thresh, 2.0f * 6.872e12f * 2.0f) << "the per-run threshold reaches the caller";
  }
}

TEST_F(WhiteLightDriver, FineHeightsOfKnownSurfaces) {
  // Planes, spheres and steps of any number of fringes. The fine resolution ties the phase
  // heights to the normal ones and gives the surface itself within a few counts (types 1 and
  // 11). The old fine one takes each pixel's order from the map's most frequent dispersion
  // angle (orders chosen per pixel, not connected): the pixels agree within a few counts, and the
  // whole map's order is the mode's, not the coherence height's, here one fringe low.
  struct Case {
    const char* kind;
    int32_t type;
    int64_t offset;
  } cases[] = {{"plane", 1, 0},   {"sphere", 1, 0},  {"dome", 11, 0},       {"step0.3", 1, 0},
               {"step1.7", 1, 0}, {"step5", 11, 0},  {"plane", -1, -4096},  {"sphere", -1, -4096},
               {"step0.3", -1, -4096}, {"step1.7", -1, -4096}, {"step5", -1, -4096}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " type " + std::to_string(c.type));
    SynthScan s(dir_, c.kind);
    fdaParms p = s.parms(c.type);
    p.min_mod_pct = 2;
    Out out(s.q.window);
    ASSERT_EQ(ac_fda(&p, &out.m), 0);
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (size_t i = 0; i < s.truth.size(); ++i) {
      ASSERT_TRUE(dm_valid(out.m.matrix[i])) << i;
      const int64_t d = int64_t(out.m.matrix[i]) - s.truth[i] - c.offset;
      lo = std::min(lo, d), hi = std::max(hi, d);
    }
    EXPECT_LE(hi - lo, 12) << lo << " " << hi;
    EXPECT_GE(lo, c.type == -1 ? -64 : -16);
    EXPECT_LE(hi, c.type == -1 ? 64 : 16);
  }
}

// The old fine resolution: each point's phase height at its peak frequency, its fringe order
// from the map's most frequent phase: every point of a plane and of a tilt lies on the known
// surface shifted by one whole number of fringes (4096 counts) common to the map.
TEST_F(WhiteLightDriver, OldFineHeightsShareOneFringeOrder) {
  for (const char* kind : {"plane", "tilt"}) {
    SCOPED_TRACE(kind);
    SynthScan s(dir_, kind);
    const windowInfo& w = s.q.window;
    fdaParms p = s.parms(AC_FDA_RES_FINE_OLD);
    p.min_mod_pct = 2;
    Out out(w);
    ASSERT_EQ(ac_fda(&p, &out.m), 0);
    int64_t lo = INT64_MAX, hi = INT64_MIN, valid = 0;
    std::set<int64_t> orders;
    for (int64_t i = 0; i < int64_t(w.width) * w.height; ++i) {
      if (!dm_valid(out.m.matrix[i])) continue;
      const int64_t d = int64_t(out.m.matrix[i]) - s.truth[size_t(i)];
      const int64_t order = (d + 2048 + 4096 * 16) / 4096 - 16;
      orders.insert(order);
      const int64_t r = d - 4096 * order;
      lo = std::min(lo, r), hi = std::max(hi, r), ++valid;
    }
    EXPECT_GT(valid, int64_t(w.width) * w.height * 9 / 10);
    EXPECT_EQ(orders.size(), 1u);
    EXPECT_GE(lo, -64);
    EXPECT_LE(hi, 64);
  }
}

TEST_F(WhiteLightDriver, FineKeepsThePhaseHeightsWhenTooLittleConnects) {
  // The fine resolution ties its phase heights to the normal ones only when the connected gap
  // covers enough of the map in one large island; otherwise each pixel keeps the order of the
  // map's most frequent dispersion angle, one fringe below this surface (as the old fine
  // resolution gives it). Points left to compute: isolated pixels (no island at all), pairs
  // (islands, none holding 30 % of them), isolated pixels with a 5 x 5 block (one island of 8 %
  // of the points) and with a 12 x 12 block (38 % in one island: tied to the normal heights).
  struct Case {
    const char* what;
    bool (*keep)(int32_t x, int32_t y);
    int64_t offset;
  } cases[] = {
      {"isolated pixels", [](int32_t x, int32_t y) { return x % 2 == 0 && y % 2 == 0; }, -4096},
      {"pairs", [](int32_t x, int32_t y) { return x % 4 < 2 && y % 2 == 0; }, -4096},
      {"isolated pixels and a small block",
       [](int32_t x, int32_t y) { return (x % 2 == 0 && y % 2 == 0) || (x >= 4 && x < 9 && y >= 4 && y < 9); }, -4096},
      {"isolated pixels and a block",
       [](int32_t x, int32_t y) { return (x % 2 == 0 && y % 2 == 0) || (x >= 4 && x < 16 && y >= 4 && y < 16); }, 0},
      // On the limit of the largest island and one point past it: 154 points in pairs and a
      // block of 66 (30 % of the connected points, not above it), then of 67.
      {"154 points in pairs and a block of 66",
       [](int32_t x, int32_t y) {
         return (x % 4 < 2 && y % 2 == 0 && (y < 14 || (y == 14 && x < 28))) || (x >= 10 && x < 16 && y >= 18 && y < 29);
       },
       -4096},
      {"154 points in pairs and a block of 67",
       [](int32_t x, int32_t y) {
         return (x % 4 < 2 && y % 2 == 0 && (y < 14 || (y == 14 && x < 28))) || (x >= 10 && x < 16 && y >= 18 && y < 29) ||
                (x == 16 && y == 18);
       },
       0},
  };
  SynthScan s(dir_, "plane");
  const windowInfo& w = s.q.window;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fdaParms p = s.parms(AC_FDA_RES_FINE);
    p.min_mod_pct = 2;
    Out out(w);
    for (int32_t y = 0; y < w.height; ++y)
      for (int32_t x = 0; x < w.width; ++x)
        if (!c.keep(x, y)) out.m.matrix[int64_t(y) * w.width + x] = kNoData;
    ASSERT_EQ(ac_fda(&p, &out.m), 0);
    int64_t lo = INT64_MAX, hi = INT64_MIN, valid = 0;
    for (int32_t y = 0; y < w.height; ++y)
      for (int32_t x = 0; x < w.width; ++x) {
        const size_t i = size_t(y) * size_t(w.width) + size_t(x);
        if (!c.keep(x, y)) {
          EXPECT_EQ(out.m.matrix[i], kNoData) << x << " " << y;
          continue;
        }
        ASSERT_TRUE(dm_valid(out.m.matrix[i])) << x << " " << y;
        const int64_t d = int64_t(out.m.matrix[i]) - s.truth[i] - c.offset;
        lo = std::min(lo, d), hi = std::max(hi, d), ++valid;
      }
    EXPECT_GT(valid, 200);
    EXPECT_GE(lo, -64);
    EXPECT_LE(hi, 64);
  }
}

TEST_F(WhiteLightDriver, PhaseModeAcrossTheWrap) {
  // The most frequent phase among phases spread over the whole turn: a cluster, a cluster split
  // across 0 and 2 pi, and a cluster of negative phases; points of no data are not counted (a
  // stronger cluster there is ignored).
  struct Case {
    const char* what;
    double centre;
    double want;
  } cases[] = {{"cluster", 1.0, 1.0}, {"split across the wrap", 0.0, 0.0}, {"negative phases wrap", -0.5, 2 * M_PI - 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> f;
    std::vector<int32_t> v;
    for (int i = 0; i < 60; ++i) f.push_back(float(2 * M_PI * (i + 0.5) / 60)), v.push_back(0);
    for (int i = 0; i < 20; ++i) f.push_back(float(c.centre + 0.002 * (i - 10))), v.push_back(0);
    for (int i = 0; i < 40; ++i) f.push_back(3.0f), v.push_back(kNoData);
    datamat valid{};
    valid.window = {0, 0, int16_t(v.size()), 1};
    valid.matrix = v.data();
    floatmat ph{};
    ph.window = valid.window;
    ph.matrix = f.data();
    float mode = -1;
    ASSERT_EQ(fda_phase_mode(&valid, &ph, &mode), 0);
    EXPECT_NEAR(std::remainder(mode - c.want, 2 * M_PI), 0.0, 0.05) << mode;
  }
}

TEST_F(WhiteLightDriver, SmoothHeightsOfKnownSurfaces) {
  // The phase at each region's mean frequency, connected and tied to the coherence height: every
  // pixel comes back within a few counts of the known surface. The step's right half is a second
  // material whose reflection advances the fringes by 0.8 rad: told so (matl_pcor -0.8 in the
  // record's convention), both regions register one system dispersion and the step comes out
  // right; not told, the region registers its own dispersion 0.8 rad apart and its heights stand
  // 0.8 rad of a fringe (522 counts) low.
  //
  // Steps of 0.3 and 1.7 fringes of one material, at the noise threshold the application starts
  // with (10 % of a fringe): the points beside the 1.7-fringe step, where the wrapped phase jumps
  // by 0.3 fringe, stay out of the connection, so each half is its own island tied to the normal
  // height; those points and the border points of noisy merit get no output. At 50 % the step is
  // connected across, and so is a step of whole fringes (5, 3) at either threshold, the wrapped
  // phase running on across it: the coherence height's fringe order cuts the island at the step
  // and each side comes back at its own height.
  struct Case {
    const char* kind;
    bool two_regions;
    float pcor;  // matl_pcor of region 1
    double noise;
    int64_t worst_limit;
    double disper_apart;  // |sys_disper[1] - sys_disper[0]|
    int64_t right_offset;  // of the right half
    float noise_thresh = 50;
    size_t max_dropped = 0;  // points without output
  } cases[] = {{"tilt", false, 0, 0, 3, 0, 0},        {"dome", false, 0, 0, 3, 0, 0},
               {"step", true, -0.8f, 0, 12, 0, 0},    {"step", true, kNoFloat, 0, 12, 0.8, -522},
               {"dome", false, 0, 2, 20, 0, 0},       {"step0.3", false, 0, 0, 3, 0, 0, 10, 180},
               {"step1.7", false, 0, 0, 3, 0, 0, 10, 180}, {"step1.7", false, 0, 0, 3, 0, 0, 50, 0},
               {"step5", false, 0, 0, 3, 0, 0, 10, 180},   {"step5", false, 0, 0, 3, 0, 0, 50, 0},
               {"step5", false, 0, 2, 24, 0, 0, 50, 0},    {"step3", false, 0, 3, 30, 0, 0, 50, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " noise " + std::to_string(c.noise) + " pcor " + std::to_string(c.pcor));
    SynthScan s(dir_, c.kind, c.noise);
    const windowInfo& w = s.q.window;
    shortmat regions;
    dm_init_short(&regions);
    regions.window = {0, 0, 64, 48};
    ASSERT_EQ(dm_alloc_short(&regions), 0);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) regions.matrix[y * 64 + x] = int16_t(x - w.x >= w.width / 2 ? 1 : 0);
    fdaParms p = s.parms(AC_FDA_RES_SMOOTH);
    p.min_mod_pct = 2;
    p.noise_thresh = c.noise_thresh;
    forget_dispersion(&p);
    if (c.two_regions) {
      p.num_disper = 2;
      p.disp_rgn_map = &regions;
      p.matl_pcor[1] = c.pcor;
    }
    Out out(s.q.window);
    ASSERT_EQ(ac_fda(&p, &out.m), 0);
    EXPECT_EQ(p.num_disper, c.two_regions ? 2 : 0) << "the caller's count stays";
    int64_t worst = 0;
    size_t dropped = 0;
    for (size_t i = 0; i < s.truth.size(); ++i) {
      if (!dm_valid(out.m.matrix[i])) {
        ++dropped;
        continue;
      }
      const int64_t right = int64_t(i) % w.width >= w.width / 2 ? c.right_offset : 0;
      worst = std::max<int64_t>(worst, std::llabs(int64_t(out.m.matrix[i]) - s.truth[i] - right));
    }
    EXPECT_LE(dropped, c.max_dropped);
    EXPECT_LE(worst, c.worst_limit);
    EXPECT_NEAR(p.sys_avg_k0[0], 16.0, 0.5);
    EXPECT_EQ(p.matl_pcor[0], 0.0f);
    EXPECT_EQ(p.matl_disper[0], 0.0f);
    EXPECT_NEAR(p.one_fringe[0], 4096.0 * 16.0 / p.sys_avg_k0[0], 1.0);
    if (c.two_regions) {
      const double d = std::remainder(double(p.sys_disper[1]) - p.sys_disper[0], 2 * M_PI);
      EXPECT_NEAR(std::fabs(d), c.disper_apart, 0.05);
      EXPECT_EQ(p.matl_pcor[1], dm_valid(c.pcor) ? c.pcor : 0.0f);
    }
    dm_free_short(&regions);
  }
  // A system dispersion given without a material one registers the material's as the measured
  // angle less the system's plus the phase change: the step's right half measures region 0's
  // angle + 0.8 rad, so with a system dispersion of 0.5 and the phase change -0.8 told, its
  // material dispersion is region 0's angle - 0.5.
  SynthScan s(dir_, "step");
  shortmat regions;
  ASSERT_TRUE(s.halves(&regions));
  fdaParms p = s.parms(AC_FDA_RES_SMOOTH);
  p.min_mod_pct = 2;
  p.noise_thresh = 50;
  forget_dispersion(&p);
  p.num_disper = 2;
  p.disp_rgn_map = &regions;
  p.sys_disper[1] = 0.5f;
  p.sys_avg_k0[1] = 16;
  p.matl_pcor[1] = -0.8f;
  Out out(s.q.window);
  ASSERT_EQ(ac_fda(&p, &out.m), 0);
  EXPECT_NEAR(std::remainder(double(p.matl_disper[1]) - (double(p.sys_disper[0]) - 0.5), 2 * M_PI), 0, 0.05);
  dm_free_short(&regions);
}

TEST_F(WhiteLightDriver, High2gStepsKeepTheirFringeOrder) {
  // Steps of 0.3, 1.7 and 5 fringes come back at their height, every pixel within a few counts,
  // at every phase resolution; the normal pre-filters (here on the dome, since a wide average
  // carries a step's edge into its neighbours' fringe order) change nothing. The step of a second
  // material registers its own dispersion 0.8 rad from the first's, and its heights keep the
  // material's phase change (0.8 rad of a fringe, 522 counts low): this resolution moves a
  // region by whole fringes only. The filtered-gap type (-100, its own pre-filter) gives the
  // same, and takes any phase resolution above 1 as the finest.
  //
  // The high-2G type connects its gap at the noise threshold the application starts with (10 % of
  // a fringe): beside a step the pre-filtered normal height leaves a gap jump of nearly half a
  // fringe, which that threshold keeps out of the connection (at 50 % the noisy 1.7-fringe step
  // would come back a fringe off on one side; the connection holds any threshold to 20 %). The
  // filtered-gap type drops the points its connection leaves out, so it runs at 50 % and keeps
  // every point.
  struct Case {
    const char* kind;
    int32_t type, quor_res, pre_filter;
    bool two_regions;
    int64_t right_offset;
    double noise = 0;
    int seed = 0;
  } cases[] = {{"step0.3", 3, 0, 0, false, 0},    {"step1.7", 3, 1, 0, false, 0},   {"step5", 3, 2, -1, false, 0},
               {"step5", 3, 0, 0, false, 0},      {"dome", 3, 1, 5, false, 0},      {"dome", 3, 0, 7, false, 0},
               {"step", 3, 0, 0, true, -522},     {"step1.7", 3, 1, 0, false, 0, 1, 2},
               {"step0.3", -100, 0, -1, false, 0}, {"step1.7", -100, 1, -1, false, 0},
               {"step5", -100, 3, -1, false, 0},  {"dome", -100, 0, -1, false, 0},  {"step", -100, 0, -1, true, -522}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " type " + std::to_string(c.type) + " res " + std::to_string(c.quor_res) +
                 " filter " + std::to_string(c.pre_filter) + " noise " + std::to_string(c.noise));
    SynthScan s(dir_, c.kind, c.noise, c.seed);
    const windowInfo& w = s.q.window;
    shortmat regions;
    ASSERT_TRUE(s.halves(&regions));
    fdaParms p = s.parms(c.type);
    p.min_mod_pct = 2;
    p.noise_thresh = c.type == AC_FDA_RES_HIGH_2G ? 10 : 50;
    p.QuorRes = c.quor_res;
    p.norm_pre_filter = c.pre_filter;
    forget_dispersion(&p);
    if (c.two_regions) {
      p.num_disper = 2;
      p.disp_rgn_map = &regions;
    }
    Out out(w);
    ASSERT_EQ(ac_fda(&p, &out.m), 0);
    int64_t worst = 0;
    for (size_t i = 0; i < s.truth.size(); ++i) {
      ASSERT_TRUE(dm_valid(out.m.matrix[i])) << i;
      const int64_t right = int64_t(i) % w.width >= w.width / 2 ? c.right_offset : 0;
      worst = std::max<int64_t>(worst, std::llabs(int64_t(out.m.matrix[i]) - s.truth[i] - right));
    }
    EXPECT_LE(worst, 12);
    const double C = c.quor_res >= 2 ? 131072 : c.quor_res == 1 ? 32768 : 4096;
    EXPECT_NEAR(p.sys_avg_k0[0], 16.0, 0.5);
    EXPECT_NEAR(p.one_fringe[0], 16.0 * (4 * 1024 / C) * C / p.sys_avg_k0[0], 1.0);
    EXPECT_EQ(p.matl_pcor[0], 0.0f);
    EXPECT_EQ(p.matl_disper[0], 0.0f);
    EXPECT_LE(std::fabs(p.sys_disper[0]), M_PI + 1e-6) << "in radians";
    if (c.two_regions) {
      EXPECT_NEAR(std::fabs(std::remainder(double(p.sys_disper[1]) - p.sys_disper[0], 2 * M_PI)), 0.8, 0.05);
    }
    dm_free_short(&regions);
  }
}

// The high-2G normal pre-filter: none for a negative setting, a 3 x 3 mean for 0, 7 x 7 for 7 and
// 5 x 5 for any other positive setting. The filtered map (its dump) against the mean of the
// square around each interior point of the unfiltered one (dumped while the text matrices are on).
TEST_F(WhiteLightDriver, NormalPreFilterSizeBySetting) {
  SynthScan s(dir_, "dome");
  const windowInfo& w = s.q.window;
  auto map = [&](const char* name, std::vector<double>* values) {
    std::istringstream in(run_shell(tool("read_data_file.py") + " " + (dir_ / "diag") + "/" + name));
    int width = 0, height = 0, cw = 0, ch = 0, res = 0;
    if (!(in >> width >> height >> cw >> ch >> res)) return false;
    values->clear();
    for (std::string v; in >> v;) values->push_back(v == "nan" ? NAN : std::stod(v));
    return width == w.width && height == w.height && values->size() == size_t(width) * height;
  };
  for (auto [setting, size] : {std::pair{-1, 0}, std::pair{1, 5}, std::pair{5, 5}, std::pair{6, 5}, std::pair{7, 7},
                               std::pair{9, 5}}) {
    SCOPED_TRACE(setting);
    std::filesystem::remove_all(dir_ / "diag");
    fdaParms p = s.parms(AC_FDA_RES_HIGH_2G);
    p.min_mod_pct = 2;
    p.saveState = 1;
    p.norm_pre_filter = setting;
    mathcad_save = 1;
    Out out(w);
    {
      CapturePrintf quiet;
      ASSERT_EQ(ac_fda(&p, &out.m), 0);
    }
    mathcad_save = 0;
    std::vector<double> orig, filtered;
    ASSERT_TRUE(map("fda0_norm_orig.dat", &orig));
    if (size == 0) {
      EXPECT_FALSE(map("fda0_norm_filter.dat", &filtered));
      continue;
    }
    ASSERT_TRUE(map("fda0_norm_filter.dat", &filtered));
    const int r = size / 2;
    int64_t checked = 0;
    for (int y = r; y < w.height - r; ++y)
      for (int x = r; x < w.width - r; ++x) {
        double sum = 0;
        int cnt = 0;
        for (int dy = -r; dy <= r; ++dy)
          for (int dx = -r; dx <= r; ++dx) {
            const double v = orig[size_t((y + dy) * w.width + x + dx)];
            if (!std::isnan(v)) sum += v, ++cnt;
          }
        if (cnt != size * size) continue;
        EXPECT_NEAR(filtered[size_t(y * w.width + x)], sum / cnt, 1.0) << x << " " << y;
        ++checked;
      }
    EXPECT_GT(checked, 100);
  }
}

TEST_F(WhiteLightDriver, DispersionTableComesBackInRadiansOnEveryPath) {
  // The high-2G and filtered-gap resolutions work on the dispersion table in counts: on success
  // and on every failure (each allocation of the run failed in turn) the table comes back in
  // radians. Region 0 gives all four values, which stay; region 1 gives its system dispersion
  // only, so its material dispersion is either not yet registered or a registered angle.
  SynthScan s(dir_, "step");
  const windowInfo& w = s.q.window;
  shortmat regions;
  ASSERT_TRUE(s.halves(&regions));
  for (int32_t type : {int32_t(AC_FDA_RES_HIGH_2G), int32_t(AC_FDA_TEST1)}) {
    SCOPED_TRACE(type);
    size_t total = 0;
    for (long fail = -1; fail < long(total); ++fail) {
      SCOPED_TRACE(fail);
      fdaParms p = s.parms(type);
      p.min_mod_pct = 2;
      p.noise_thresh = 50;
      p.norm_pre_filter = 0;
      forget_dispersion(&p);
      p.num_disper = 2;
      p.disp_rgn_map = &regions;
      p.sys_disper[0] = 0.5f, p.sys_avg_k0[0] = 16, p.matl_pcor[0] = 0.1f, p.matl_disper[0] = 0.2f;
      p.sys_disper[1] = -0.3f, p.sys_avg_k0[1] = 16;
      Out out(w);
      int e = 0;
      {
        CapturePrintf quiet;
        CountingAllocator counting;
        counting.fail_after(fail);
        e = ac_fda(&p, &out.m);
        if (fail < 0) total = counting.allocations();
      }
      if (fail < 0) {
        ASSERT_EQ(e, 0);
        ASSERT_GT(total, 5u);
      } else {
        EXPECT_NE(e, 0) << "a buffer the analysis could not have is never a success";
      }
      EXPECT_NEAR(p.sys_disper[0], 0.5, 1e-5);
      EXPECT_NEAR(p.matl_pcor[0], 0.1, 1e-5);
      EXPECT_NEAR(p.matl_disper[0], 0.2, 1e-5);
      EXPECT_NEAR(p.sys_disper[1], -0.3, 1e-5);
      if (dm_valid(p.matl_disper[1])) {
        EXPECT_LE(std::fabs(p.matl_disper[1]), M_PI + 1e-5);
      }
      if (fail < 0) {
        // What region 1 registers: the material's shift of 0.8 rad leaves a mean gap of -0.8 rad;
        // against the given system dispersion -0.3 that is 0 - (-0.8) - (-0.3).
        EXPECT_NEAR(p.matl_disper[1], 1.1, 0.05);
      }
    }
  }
  dm_free_short(&regions);
}

TEST_F(WhiteLightDriver, FilteredGapWhereItCancelsAndWhereItDoesNotConnect) {
  // A material whose fringes are shifted by 0.8 rad (a mean gap of about -520 counts), with a
  // block of three further materials in turn, column by column (shifted by thirds of a turn):
  // there the averaged sine and cosine of the gap cancel, so inside it (two filter widths from
  // its edge) the gap is fully uncertain: it becomes the map's mean gap before the connection
  // and the fitted surface after it; numpy checks both from the dumps, and the logged means of
  // the final gap and of what the unwrap left. Away from the block the surface is the known one,
  // 0.8 rad of a fringe (522 counts) low as the material's phase change leaves it.
  {
    SynthScan s(dir_, "stripes");
    const windowInfo& w = s.q.window;
    fdaParms p = s.parms(AC_FDA_TEST1);
    p.min_mod_pct = 2;
    p.noise_thresh = 50;
    p.saveState = 1;
    forget_dispersion(&p);
    Out out(w);
    CapturePrintf log;
    ASSERT_EQ(ac_fda(&p, &out.m), 0);
    const std::string diag = dir_ / "diag";
    const std::vector<std::string> files = TempDir::entries_of(diag);
    for (const char* name :
         {"fda0_norm_orig.dat", "fda0_norm_filter_raw.dat", "fda0_norm_edge_soft.dat", "fda0_high_orig.dat",
          "fda0_gap_orig.dat", "fda0_sin_orig.dat", "fda0_cos_orig.dat", "fda0_conn_merit.dat",
          "fda0_gap_csfilter.dat", "fda0_uncert.dat", "fda0_sin_filter.dat", "fda0_cos_filter.dat",
          "fda0_uncert_filter.dat", "fda0_gap_wgt_fix.dat", "fda0_gap_conn.dat", "fda0_gap_fit.dat",
          "fda0_gap_finial.dat", "fda0_norm_w_gap.dat", "fda0_diff.dat", "fda0_high_unwrap.dat", "fda0_wrap.dat"})
      EXPECT_NE(std::find(files.begin(), files.end(), name), files.end()) << name;
    std::istringstream check(run_shell(tool("filtered_gap_check.py") + " " + diag + " 12 17 14 23"));
    double g = 0, min_uncert = 0, fixed_off = 1e9, final_off = 1e9, mean_gap = 0, mean_left = 0;
    check >> g >> min_uncert >> fixed_off >> final_off >> mean_gap >> mean_left;
    ASSERT_FALSE(check.fail()) << check.str();
    EXPECT_GE(min_uncert, 32700);
    EXPECT_LE(fixed_off, 2.0) << "mean gap " << g;
    EXPECT_LE(final_off, 2.0);
    // The region's scale and the unfiltered mean gap are not logged by this type.
    for (const char* line : {"one_fringe ", "Region r=", "Ave_GAP High2g:"})
      EXPECT_EQ(log.text().find(line), std::string::npos) << line;
    EXPECT_NE(log.text().find("0 AveCnt = "), std::string::npos);
    const size_t at = log.text().find("Gap Ave1=");
    ASSERT_NE(at, std::string::npos);
    double g1 = 0, g1_rad = 0, left = 0, left_rad = 0;
    ASSERT_EQ(std::sscanf(log.text().c_str() + at, "Gap Ave1=%lf (%lf)  Ave=%lf (%lf)\n", &g1, &g1_rad, &left, &left_rad),
              4);
    EXPECT_NEAR(g1, mean_gap, 1e-3);
    EXPECT_NEAR(g1_rad, mean_gap * 2 * M_PI / 4096, 1e-5);
    EXPECT_NEAR(left, mean_left, 1e-3);
    EXPECT_NEAR(left_rad, mean_left * 2 * M_PI / 4096, 1e-5);
    for (int32_t y = 0; y < w.height; ++y)
      for (int32_t x = 0; x < w.width; ++x) {
        if (y >= 6 && y < 24 && x >= 8 && x < 30) continue;
        const size_t i = size_t(y) * size_t(w.width) + size_t(x);
        ASSERT_TRUE(dm_valid(out.m.matrix[i])) << x << " " << y;
        EXPECT_LE(std::llabs(int64_t(out.m.matrix[i]) - s.truth[i] + 522), 12) << x << " " << y;
      }
    EXPECT_LT(g, -500);
  }
  // A 2 x 2 island apart from the rest is too small for the gap's connection: its points end
  // without output, all others at the known surface.
  SynthScan s(dir_, "tilt");
  const windowInfo& w = s.q.window;
  fdaParms p = s.parms(AC_FDA_TEST1);
  p.min_mod_pct = 2;
  p.noise_thresh = 50;
  forget_dispersion(&p);
  Out out(w);
  auto island = [](int32_t x, int32_t y) { return x >= 3 && x <= 4 && y >= 3 && y <= 4; };
  auto ring = [&](int32_t x, int32_t y) { return x >= 2 && x <= 5 && y >= 2 && y <= 5 && !island(x, y); };
  for (int32_t y = 0; y < w.height; ++y)
    for (int32_t x = 0; x < w.width; ++x)
      if (ring(x, y)) out.m.matrix[int64_t(y) * w.width + x] = kNoData;
  ASSERT_EQ(ac_fda(&p, &out.m), 0);
  for (int32_t y = 0; y < w.height; ++y)
    for (int32_t x = 0; x < w.width; ++x) {
      const size_t i = size_t(y) * size_t(w.width) + size_t(x);
      if (ring(x, y) || island(x, y)) {
        EXPECT_EQ(out.m.matrix[i], kNoData) << x << " " << y;
        continue;
      }
      ASSERT_TRUE(dm_valid(out.m.matrix[i])) << x << " " << y;
      EXPECT_LE(std::llabs(int64_t(out.m.matrix[i]) - s.truth[i]), 12) << x << " " << y;
    }
}

TEST_F(WhiteLightDriver, EveryResolutionLogsTheMeanDispersionAngleOfEachRegion) {
  // The step's right half is a second material (its fringes 0.8 rad on) and a region of its own.
  // The smooth resolution dumps every point's dispersion angle (fda_orig_disp.dat, in phase
  // counts) and the regions (fda_region_mat.dat); numpy's circular mean of each region's angles
  // is the angle the smooth, high-2G and filtered-gap resolutions log for it, beside the given
  // system dispersion in radians (region 0 given 0.25 rad in the second run of each).
  SynthScan s(dir_, "step");
  const windowInfo& w = s.q.window;
  shortmat regions;
  ASSERT_TRUE(s.halves(&regions));
  auto parms = [&](int32_t type, bool given) {
    fdaParms p = s.parms(type);
    p.min_mod_pct = 2;
    p.noise_thresh = 50;
    p.saveState = 1;
    p.norm_pre_filter = -1;
    forget_dispersion(&p);
    p.num_disper = 2;
    p.disp_rgn_map = &regions;
    if (given) p.sys_disper[0] = 0.25f, p.sys_avg_k0[0] = 16;
    return p;
  };
  {
    // The finest counts for the reference dump: its truncation moves a mean by under 2e-4 rad.
    fdaParms p = parms(AC_FDA_RES_SMOOTH, false);
    p.QuorRes = 1;
    Out out(w);
    CapturePrintf log;
    ASSERT_EQ(ac_fda(&p, &out.m), 0);
  }
  std::istringstream ref(run_shell(tool("dispersion_angle_check.py") + " " + (dir_ / "diag")));
  double want[2] = {0, 0};
  ref >> want[0] >> want[1];
  ASSERT_FALSE(ref.fail()) << ref.str();
  EXPECT_NEAR(std::fabs(std::remainder(want[1] - want[0], 2 * M_PI)), 0.8, 0.05);
  for (int32_t type : {int32_t(AC_FDA_RES_SMOOTH), int32_t(AC_FDA_RES_HIGH_2G), int32_t(AC_FDA_TEST1)})
    for (bool given : {false, true}) {
      SCOPED_TRACE(std::to_string(type) + (given ? " given" : ""));
      fdaParms p = parms(type, given);
      Out out(w);
      CapturePrintf log;
      ASSERT_EQ(ac_fda(&p, &out.m), 0);
      std::istringstream lines(log.text());
      int seen = 0;
      for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Writing orig_disp.dat", 0) != 0) continue;
        int k = -1;
        double angle = 0, g = 0;
        const char* text = line.c_str();
        const bool with = std::sscanf(text, "Writing orig_disp.dat sys ave[%d]=%lf Given=%lf", &k, &angle, &g) == 3;
        if (!with) {
          char rest[16] = {};
          ASSERT_EQ(std::sscanf(text, "Writing orig_disp.dat ave[%d]=%lf Given=%15s", &k, &angle, rest), 3) << line;
          EXPECT_STREQ(rest, "NO_DATA");
        }
        ASSERT_EQ(k, seen++) << line;
        EXPECT_EQ(with, given && k == 0) << line;
        if (with) {
          EXPECT_NEAR(g, 0.25, 1e-6) << line;
        }
        EXPECT_NEAR(std::remainder(angle - want[k], 2 * M_PI), 0, 2e-4) << line;
      }
      EXPECT_EQ(seen, 2);
      if (type == AC_FDA_RES_SMOOTH) continue;
      // The phase resolutions also log each region's mean spectral peak with its smallest and
      // largest value and the region's point count (the points of its half of the region map).
      std::istringstream again(log.text());
      std::vector<double> means;
      int spreads = 0;
      for (std::string line; std::getline(again, line);) {
        double k0 = 0, scale = 0, inv = 0, lo = 0, hi = 0;
        int cnt = -1;
        if (std::sscanf(line.c_str(), "Scale of FDA is k0=%lf scale=%lf inv=%lf", &k0, &scale, &inv) == 3)
          means.push_back(k0);
        if (line.rfind("    k0min=", 0) != 0) continue;
        ASSERT_EQ(std::sscanf(line.c_str(), "    k0min=%lf  k0max=%lf k0cnt=%d", &lo, &hi, &cnt), 3) << line;
        ASSERT_EQ(means.size(), size_t(spreads + 1)) << "after its region's scale line: " << line;
        const int64_t in_half = std::count(regions.matrix, regions.matrix + int64_t(w.width) * w.height, int16_t(spreads));
        EXPECT_EQ(cnt, in_half) << line;
        EXPECT_GT(lo, 0) << line;
        EXPECT_LE(lo, means.back()) << line;
        EXPECT_GE(hi, means.back()) << line;
        EXPECT_LT(hi, 64) << line;
        ++spreads;
      }
      EXPECT_EQ(spreads, 2);
    }
  dm_free_short(&regions);
}

TEST_F(WhiteLightDriver, GapConnectionPutsEveryPhaseAtTheRightFringe) {
  // A phase map 500 counts above a sloping normal map, with whole-fringe errors in a tenth of its
  // points: every phase value comes back at normal + 500, also where the normal map is noisy (a
  // patch off by up to 0.3 fringe) and island by island; points without a normal value keep
  // their phase, and so do islands of fewer than 20 points when taken island by island.
  const int32_t C = 4096;
  const windowInfo w{2, 3, 40, 30};
  auto hash = [](int64_t i, int salt) { return uint32_t((i * 2654435761u + uint32_t(salt) * 40503u) >> 7); };
  struct Case {
    const char* what;
    bool noisy, holes, islands;
  } cases[] = {{"clean", false, false, false}, {"noisy normal", true, false, false},
               {"holes", false, true, false}, {"islands", false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Out N(w), H(w);
    std::vector<int32_t> truth(size_t(40 * 30)), incoming(truth.size());
    for (int64_t i = 0; i < 1200; ++i) {
      const int32_t x = int32_t(i % 40), y = int32_t(i / 40);
      truth[size_t(i)] = 300 * x - 200 * y + 20000;
      N.m.matrix[i] = truth[size_t(i)];
      if (c.noisy && x >= 10 && x < 20 && y >= 10 && y < 20) N.m.matrix[i] += int32_t(hash(i, 1) % 2400) - 1200;
      const int32_t order = hash(i, 2) % 10 == 0 ? (hash(i, 3) % 2 ? 1 : -1) : 0;
      H.m.matrix[i] = truth[size_t(i)] + 500 + order * C;
      // A gap column splits the map into two islands; a 3 x 3 island stands apart.
      if (c.holes && (x == 25 || (x >= 30 && x <= 34 && y >= 20 && y <= 24 && !(x >= 31 && x <= 33 && y >= 21 && y <= 23))))
        N.m.matrix[i] = kNoData;
      incoming[size_t(i)] = H.m.matrix[i];
    }
    fdaParms p{};
    p.QuorRes = 0;
    p.noise_thresh = 50;
    p.connect_islands = c.islands;
    ASSERT_EQ(ac_fda_connect_islands(&p, &N.m, &H.m, 500, 1200, C, 0), 0);
    for (int64_t i = 0; i < 1200; ++i) {
      const int32_t x = int32_t(i % 40), y = int32_t(i / 40);
      const bool small = x >= 31 && x <= 33 && y >= 21 && y <= 23;
      if (!dm_valid(N.m.matrix[i]) || (c.islands && small))
        ASSERT_EQ(H.m.matrix[i], incoming[size_t(i)]) << x << "," << y;
      else
        ASSERT_EQ(H.m.matrix[i], truth[size_t(i)] + 500) << x << "," << y;
    }
  }
  Out N(w), H(w), other({2, 3, 40, 29});
  H.m.matrix[0] = 77;
  fdaParms p{};
  CapturePrintf log;
  EXPECT_EQ(ac_fda_connect(&p, &N.m, &other.m, 0, 0, C, 0), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(log.text(), "ac_fda_connect: ERR_IMPROPER_WINDOW\n");
  // Normal heights on the map's top row only (y = 0): the gap's plane in x and y has no unique
  // solution, and the solve's failure is reported with the region's id.
  {
    const windowInfo top{0, 0, 40, 30};
    Out N1(top), H1(top);
    for (int64_t i = 0; i < 1200; ++i) {
      N1.m.matrix[i] = i < 40 ? int32_t(20000 + 300 * i) : kNoData;
      H1.m.matrix[i] = i < 40 ? N1.m.matrix[i] + 500 : kNoData;
    }
    fdaParms q{};
    q.QuorRes = 0;
    q.noise_thresh = 50;
    log.clear();
    EXPECT_EQ(ac_fda_connect(&q, &N1.m, &H1.m, 500, 40, C, 7), ERR_NO_UNIQUE_SOLUTION);
    EXPECT_NE(log.text().find("fi_lin_solve in ac_fda_connect Error:  ERR_NO_UNIQUE_SOLUTION ID=7\n"),
              std::string::npos)
        << log.text();
  }
}

// Island by island, an island of 20 points is connected and one of 19 is left as it came: two
// blocks set apart by rings without a normal value, every phase of them a fringe too high.
TEST_F(WhiteLightDriver, GapConnectionTakesIslandsOfTwentyPointsAndMore) {
  const int32_t C = 4096;
  const windowInfo w{0, 0, 40, 30};
  Out N(w), H(w);
  auto in_block = [](int32_t x, int32_t y, int32_t y0) { return x >= 30 && x <= 33 && y >= y0 && y <= y0 + 4; };
  auto ring = [&](int32_t x, int32_t y, int32_t y0) {
    return x >= 29 && x <= 34 && y >= y0 - 1 && y <= y0 + 5 && !in_block(x, y, y0);
  };
  std::vector<int32_t> truth(1200), incoming(1200);
  for (int64_t i = 0; i < 1200; ++i) {
    const int32_t x = int32_t(i % 40), y = int32_t(i / 40);
    truth[size_t(i)] = 300 * x - 200 * y + 20000;
    N.m.matrix[i] = truth[size_t(i)];
    H.m.matrix[i] = truth[size_t(i)] + 500;
    // Block at rows 3..7: 20 points; block at rows 20..24 less its last point: 19 points.
    const bool twenty = in_block(x, y, 3), nineteen = in_block(x, y, 20) && !(x == 33 && y == 24);
    if (twenty || nineteen) H.m.matrix[i] += C;
    if (ring(x, y, 3) || ring(x, y, 20) || (x == 33 && y == 24)) N.m.matrix[i] = kNoData;
    incoming[size_t(i)] = H.m.matrix[i];
  }
  fdaParms p{};
  p.QuorRes = 0;
  p.noise_thresh = 50;
  p.connect_islands = 1;
  p.saveState = 1;
  fda_set_diag_dir((dir_ / "islands").c_str());
  CapturePrintf log;
  ASSERT_EQ(ac_fda_connect_islands(&p, &N.m, &H.m, 500, 1200, C, 0), 0);
  // Each island connected (the large one and the block of 20) logs its fit's residual twice with
  // its point count, and the mean of its phase once it is shifted: the truth's mean + 500.
  double sums[2] = {0, 0};
  int counts[2] = {0, 0};
  for (int64_t i = 0; i < 1200; ++i) {
    const int32_t x = int32_t(i % 40), y = int32_t(i / 40);
    if (!dm_valid(N.m.matrix[i])) continue;
    const bool nineteen = in_block(x, y, 20);
    EXPECT_EQ(H.m.matrix[i], nineteen ? incoming[size_t(i)] : truth[size_t(i)] + 500) << x << "," << y;
    if (nineteen) continue;
    const int k = in_block(x, y, 3) ? 1 : 0;
    sums[k] += truth[size_t(i)] + 500, ++counts[k];
  }
  std::vector<double> means;
  std::vector<int> fitted;
  std::istringstream lines(log.text());
  for (std::string l; std::getline(lines, l);) {
    double v = 0;
    int cnt = 0;
    if (std::sscanf(l.c_str(), "highAve=%lf", &v) == 1) means.push_back(v);
    if (std::sscanf(l.c_str(), "ac_fda_connect sqr=%lf cnt=%d", &v, &cnt) == 2) fitted.push_back(cnt);
  }
  ASSERT_EQ(means.size(), 2u) << log.text();
  EXPECT_NEAR(means[0], sums[0] / counts[0], 1e-6);
  EXPECT_NEAR(means[1], sums[1] / counts[1], 1e-6);
  EXPECT_EQ(fitted, (std::vector<int>{counts[0], counts[0], 20, 20})) << log.text();
}

TEST_F(WhiteLightDriver, SmoothRegionsAndRefusals) {
  SynthScan s(dir_, "tilt");
  const windowInfo& w = s.q.window;
  shortmat regions;
  dm_init_short(&regions);
  regions.window = w;
  ASSERT_EQ(dm_alloc_short(&regions), 0);
  const int64_t n = int64_t(w.width) * w.height;
  // Left third region 0, the rest region 2, beyond the two regions given.
  for (int64_t i = 0; i < n; ++i) regions.matrix[i] = int16_t(i % w.width < w.width / 3 ? 0 : 2);
  struct Case {
    const char* what;
    int32_t num_disper;
    int16_t odd_id;  // written at one point when not 0
    windowInfo map_window;
    int err;
  } cases[] = {{"ids past num_disper end as no data", 2, 0, w, 0},
               {"id 10", 2, 10, w, ERR_INVALID_PARAM},
               {"eleven regions", 11, 0, w, ERR_INVALID_PARAM},
               {"a negative region count", -1, 0, w, ERR_INVALID_PARAM},
               {"id -2", 2, -2, w, ERR_INVALID_PARAM},
               {"id 9 past num_disper", 2, 9, w, 0},
               {"id -32768 in no region", 2, -32768, w, 0},
               {"map short of the window", 2, 0, {w.x, w.y, int16_t(w.width - 1), w.height}, ERR_IMPROPER_WINDOW}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    regions.matrix[7] = c.odd_id ? c.odd_id : 0;
    const windowInfo keep = regions.window;
    regions.window = c.map_window;
    fdaParms p = s.parms(AC_FDA_RES_SMOOTH);
    p.min_mod_pct = 2;
    p.noise_thresh = 50;
    p.num_disper = c.num_disper;
    p.disp_rgn_map = &regions;
    forget_dispersion(&p);
    Out out(s.q.window);
    EXPECT_EQ(ac_fda(&p, &out.m), c.err);
    regions.window = keep;
    if (c.err) continue;
    for (int64_t i = 0; i < n; ++i)
      EXPECT_EQ(dm_valid(out.m.matrix[i]), i % w.width < w.width / 3 && !(i == 7 && c.odd_id)) << i;
    // Region 1 has no points: its table is not given; region 0 is registered.
    EXPECT_EQ(p.sys_disper[1], kNoFloat);
    EXPECT_EQ(p.matl_pcor[1], kNoFloat);
    EXPECT_NE(p.sys_disper[0], kNoFloat);
  }
  dm_free_short(&regions);
}

TEST_F(WhiteLightDriver, SaturatedPixelTakesItsNeighboursIntensity) {
  SynthScan s(dir_, "plane");
  const int32_t w = s.q.window.width, i = 15 * w + 15;
  auto* planes = static_cast<uint8_t*>(s.q.matrix);
  const int32_t plane = s.q.stored.width * s.q.stored.height;
  planes[((s.pfn.matrix[i] + 1) % 64) * plane + i] = 255;
  fdaParms p = s.parms(AC_FDA_RES_MEDIUM);
  p.min_mod_pct = 2;
  OneFrame ac(s.q.window);
  p.ac_mat = &ac.m;
  Out out(s.q.window);
  ASSERT_EQ(ac_fda(&p, &out.m), 0);
  EXPECT_EQ(out.m.matrix[i], kNoData);
  EXPECT_EQ(p.satCount, 1);
  const uint16_t* a = ac.m.matrix;
  const uint16_t around[4] = {a[i - 1], a[i + 1], a[i - w], a[i + w]};
  EXPECT_NE(a[i], 255);
  EXPECT_GE(a[i], *std::min_element(around, around + 4));
  EXPECT_LE(a[i], *std::max_element(around, around + 4));
}

TEST_F(WhiteLightDriver, FlaggedIntensitiesRebuiltFromTheScanInMemory) {
  // 128 frames in memory; frame k of pixel i holds (3k + 5i) % 200 + 10.
  const windowInfo win{0, 0, 8, 4};
  const int32_t q = 128, n = 32;
  auto value = [](int32_t k, int32_t i) { return (3 * k + 5 * i) % 200 + 10; };
  // With 20 of the 32 pixels flagged the first hole size, twice their count, is beyond the
  // window: the holes are still filled once and the pixels rebuilt about their surface frames.
  for (int32_t flagged : {2, 20})
  for (int32_t cnt : {8, 64}) {
    for (bool heights_known : {true, false}) {
      SCOPED_TRACE(std::to_string(flagged) + " flagged, " + std::to_string(cnt) +
                   (heights_known ? " heights" : " no heights"));
      fdaParms p{};
      pxfbuf_init(&p.ramBuf);
      p.ramBuf.window = win;
      p.ramBuf.qsize = q;
      p.ramBuf.elem_size = 1;
      p.ramBuf.elem_res = 8;
      ASSERT_EQ(pxfbuf_alloc_queue(&p.ramBuf), 0);
      const int32_t plane = p.ramBuf.stored.width * p.ramBuf.stored.height;
      for (int32_t k = 0; k < q; ++k)
        for (int32_t i = 0; i < n; ++i) static_cast<uint8_t*>(p.ramBuf.matrix)[k * plane + i] = uint8_t(value(k, i));
      acmat ac;
      dm_init_ac(&ac);
      ac.window = win;
      ac.n_frames = 1;
      ASSERT_EQ(dm_alloc_ac(&ac), 0);
      std::fill(ac.matrix, ac.matrix + n, uint16_t(7));
      p.ac_mat = &ac;
      p.fringe_remove_mode = 1;
      p.fringe_remove_cnt = cnt;
      p.RamptoPhase = 1024;
      dm_init_data(&p.workMat);
      p.workMat.window = win;
      ASSERT_EQ(dm_alloc_data(&p.workMat), 0);
      std::fill(p.workMat.matrix, p.workMat.matrix + n, kNoData);
      p.workMat.matrix[0] = p.workMat.matrix[9] = 1;
      for (int32_t i = 10; i < 10 + flagged - 2; ++i) p.workMat.matrix[i] = 1;
      Out h(win);
      for (int32_t i = 0; i < n; ++i) h.m.matrix[i] = heights_known ? (i == 0 ? 2 : 50) * 1024 : kNoData;
      FixACMat(&p, &h.m);
      auto mean = [&](int32_t i, int32_t first, int32_t count) {
        int sum = 0;
        for (int32_t k = first; k < first + count; ++k) sum += value(k, i);
        return sum / count;
      };
      if (!heights_known) {
        // No height anywhere: the mean of the whole scan, rounded.
        for (int32_t i : {0, 9}) {
          int sum = 0;
          for (int32_t k = 0; k < q; ++k) sum += value(k, i);
          EXPECT_EQ(ac.matrix[i], (sum + q / 2) / q);
        }
      } else if (cnt == 8) {
        // Surface frame 2 is held at 4: frames 0 to 7, the middle four thrice.
        auto eight = [&](int32_t i, int32_t g) {
          return (3 * (value(g - 2, i) + value(g - 1, i) + value(g, i) + value(g + 1, i)) + value(g - 4, i) +
                  value(g - 3, i) + value(g + 2, i) + value(g + 3, i)) /
                 16;
        };
        EXPECT_EQ(ac.matrix[0], eight(0, 4));
        EXPECT_EQ(ac.matrix[9], eight(9, 50));
      } else {
        EXPECT_EQ(ac.matrix[0], mean(0, 0, 64));
        EXPECT_EQ(ac.matrix[9], mean(9, 19, 64));
      }
      EXPECT_EQ(ac.matrix[31], 7) << "pixels not flagged keep their intensity";
      EXPECT_EQ(p.workMat.matrix[0], kNoData);
      dm_free_ac(&ac);
      dm_free_data(&p.workMat);
      pxfbuf_free(&p.ramBuf);
    }
  }
}

TEST_F(WhiteLightDriver, TopDownScansAndThePeakIntensity) {
  SynthScan s(dir_, "sphere");
  fdaParms p = s.parms(AC_FDA_RES_NONE);
  p.RamptoPhase = -p.RamptoPhase;
  p.pfn[7] = 0;
  OneFrame ac(s.q.window);
  p.ac_mat = &ac.m;
  Out out(s.q.window);
  ASSERT_EQ(ac_fda(&p, &out.m), 0);
  EXPECT_EQ(p.RamptoPhase, -1024.0f);
  EXPECT_EQ(out.m.matrix[7], kNoData);
  EXPECT_EQ(out.m.matrix[8], -int32_t(double(s.pfn.matrix[8]) * 1024.0));
  int64_t mismatches = 0;
  for (size_t i = 0; i < s.inten.size(); ++i) mismatches += i != 7 && ac.m.matrix[i] != s.inten[i];
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(ac.m.range, 255);
  p.ac_mat = nullptr;

  // No point set: all bad data; a peak-frame map of the wrong window is refused.
  for (int64_t i = 0; i < int64_t(s.q.window.width) * s.q.window.height; ++i) out.m.matrix[i] = kNoData;
  EXPECT_EQ(ac_fda(&p, &out.m), ERR_ALL_BAD_DATA);
  EXPECT_EQ(p.RamptoPhase, -1024.0f);
}

TEST(WhiteLightPeakIntensity, FourFramesFromThePeakWrappingAndSaturation) {
  // An 8-frame queue of 8 bits: pixel 0 holds a 255 among its four frames, pixel 1 a 254, pixel 2
  // its peak at frame 6 so that frames 6, 7, 0, 1 are summed. Type -5 marks the saturated pixel -1,
  // type -2 keeps it; the sums are truncated.
  fbmat q;
  pxfbuf_init(&q);
  q.window = {0, 0, 3, 1};
  q.qsize = 8;
  q.n_buckets = 8;
  q.elem_size = 1;
  q.elem_res = 8;
  ASSERT_EQ(pxfbuf_alloc_queue(&q), 0);
  const int64_t plane = int64_t(q.stored.width) * q.stored.height;
  auto* v = static_cast<uint8_t*>(q.matrix);
  const uint8_t frames[3][8] = {{9, 10, 20, 255, 30, 9, 9, 9}, {9, 10, 20, 254, 30, 9, 9, 9}, {1, 2, 90, 90, 90, 90, 3, 4}};
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t k = 0; k < 8; ++k) v[k * plane + i] = frames[i][k];
  int32_t pfn[3] = {1, 1, 6};
  for (int32_t type : {AC_FDA_FAST_AF, AC_FDA_RES_NONE}) {
    SCOPED_TRACE(type);
    fdaParms p{};
    p.fdaType = type;
    p.pxfbuf = q;
    p.pfn = pfn;
    p.nframes = 8;
    p.RamptoPhase = 1024;
    acmat ac;
    dm_init_ac(&ac);
    ac.window = q.window;
    ac.n_frames = 1;
    ASSERT_EQ(dm_alloc_ac(&ac), 0);
    p.ac_mat = &ac;
    Out out(q.window);
    CapturePrintf quiet;
    ASSERT_EQ(ac_fda(&p, &out.m), 0);
    EXPECT_EQ(ac.matrix[0], type == AC_FDA_FAST_AF ? 0xFFFF : (10 + 20 + 255 + 30) / 4);
    EXPECT_EQ(ac.matrix[1], (10 + 20 + 254 + 30) / 4);
    EXPECT_EQ(ac.matrix[2], (3 + 4 + 1 + 2) / 4);
    EXPECT_EQ(ac.range, 255);
    dm_free_ac(&ac);
  }
  pxfbuf_free(&q);
}

TEST_F(WhiteLightDriver, DispatchAnswersForEveryType) {
  SynthScan s(dir_, "plane");
  struct Case {
    int32_t type;
    int err;
    const char* log;
  } cases[] = {
      {-101, ERR_INVALID_PARAM, "TEST2 fdaType = -101 NOT IMPLEMTED\n"},
      {8, ERR_INVALID_PARAM, ""},
      {9, ERR_INVALID_PARAM, ""},
      {2, ERR_INVALID_PARAM, "Unknown fdaType = 2\n"},
      {99, ERR_INVALID_PARAM, "Unknown fdaType = 99\n"},
      {6, ERR_CANT_CALCULATE, "TO USE GFDA you must use ram acquire\n"},
      {7, ERR_CANT_CALCULATE, "TO USE GFDA you must use ram acquire\n"},
      // The phase types need the scan in memory.
      {20, ERR_BAD_PARAM, ""},       {21, ERR_BAD_PARAM, ""},     {22, ERR_BAD_PARAM, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    fdaParms p = s.parms(c.type);
    Out out(s.q.window);
    CapturePrintf log;
    EXPECT_EQ(ac_fda(&p, &out.m), c.err);
    EXPECT_EQ(log.text(), c.log);
  }
  // Without peak frames the queue must hold the whole scan.
  fdaParms p = s.parms(AC_FDA_RES_MEDIUM);
  p.pfn = nullptr;
  Out out(s.q.window);
  CapturePrintf log;
  EXPECT_EQ(ac_fda(&p, &out.m), ERR_INVALID_PARAM);
  EXPECT_EQ(log.text(), "Discriminator was not run for a mode other than FILMS and Ram\n");
  // The peak-frame types with an intensity map to fill need the frame queue's matrix.
  for (int32_t type : {AC_FDA_RES_NONE, AC_FDA_FAST_AF}) {
    SCOPED_TRACE(type);
    fdaParms q = s.parms(type);
    q.pxfbuf.matrix = nullptr;
    q.pxfbuf.blocks = nullptr;
    OneFrame ac(s.q.window);
    q.ac_mat = &ac.m;
    Out o(s.q.window);
    EXPECT_EQ(ac_fda(&q, &o.m), ERR_BAD_PARAM);
  }
  // The traced pixel's value, or the line that says it lies beyond the data.
  const int32_t n = int32_t(s.q.window.width) * s.q.window.height;
  for (const int32_t trace : {n - 1, n}) {
    SCOPED_TRACE(trace);
    fdaParms q = s.parms(AC_FDA_RES_NONE);
    Out o(s.q.window);
    gTracePixel = trace;
    CapturePrintf traced;
    EXPECT_EQ(ac_fda(&q, &o.m), 0);
    gTracePixel = -1;
    const std::string want = trace < n ? "phasemat[" + std::to_string(trace) + "] = " + std::to_string(o.m.matrix[trace]) + "\n"
                                       : "Error. phasemat[" + std::to_string(n) + "] is invalid. Data size is " +
                                             std::to_string(n) + "\n";
    EXPECT_NE(traced.text().find(want), std::string::npos) << traced.text();
  }
}

TEST_F(WhiteLightDriver, StepsAndTheirBins) {
  struct Case {
    float step, analysed;
    int32_t type, first, count;
  } cases[] = {{0.1f, 0.25f, 1, 13, 8},  {0.25f, 0.25f, 1, 13, 8}, {0.5f, 0.5f, 1, 13, 8}, {1.0f, 1.0f, 1, 13, 8},
               {0.75f, 0.75f, 3, 1, 31}, {1.25f, 1.25f, 5, 1, 31}, {2.75f, 2.75f, 11, 1, 31}, {5.25f, 5.25f, 21, 1, 31},
               {0.26f, 0.26f, 1, 13, 8},  {0.7499f, 0.7499f, 1, 13, 8}, {1.75f, 1.75f, 7, 1, 31},
               {2.25f, 2.25f, 9, 1, 31},  {5.0f, 5.0f, 1, 13, 8}};
  SynthScan s(dir_, "plane");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    float step = c.step;
    EXPECT_EQ(fda_fringe_type(&step), c.type);
    EXPECT_EQ(step, c.analysed);
    fdaParms p = s.parms(AC_FDA_RES_NONE);
    p.fringesPerFrame = c.step;
    Out out(s.q.window);
    ASSERT_EQ(ac_fda(&p, &out.m), 0);
    EXPECT_EQ(p.fringeType, c.type);
    EXPECT_EQ(p.fringesPerFrame, c.step) << "the caller's step is not rewritten";
    EXPECT_EQ(fdaFirstBin, c.first);
    EXPECT_EQ(fdaBinCount, c.count);
  }
  // Bit 0 of the options asks for every bin; the other bits do not.
  for (auto [options, first, count] : {std::tuple{1, 1, 31}, std::tuple{3, 1, 31}, std::tuple{2, 13, 8}}) {
    SCOPED_TRACE(options);
    fdaParms p = s.parms(AC_FDA_RES_NONE);
    p.fdaOptions = options;
    Out out(s.q.window);
    ASSERT_EQ(ac_fda(&p, &out.m), 0);
    EXPECT_EQ(fdaFirstBin, first);
    EXPECT_EQ(fdaBinCount, count);
  }
}

// The working directory of one test, the process's own back after it.
struct InDir {
  explicit InDir(const std::string& d) {
    if (!getcwd(old, sizeof old)) old[0] = '\0';
    EXPECT_EQ(chdir(d.c_str()), 0);
  }
  ~InDir() { EXPECT_EQ(chdir(old), 0); }
  InDir(const InDir&) = delete;
  InDir& operator=(const InDir&) = delete;
  char old[4096];
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A sparse file of the size at path.
bool truncate_to(const std::string& path, off_t bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const bool made = fd >= 0 && ftruncate(fd, bytes) == 0;
  if (fd >= 0) close(fd);
  return made;
}

TEST_F(WhiteLightDriver, OverrideFileOfTheWorkingDirectoryLookedForAgainOnlyWithDiagnostics) {
  SynthScan s(dir_, "plane");
  const std::string fda_txt = dir_ / "fda.txt";
  fdaParms p = s.parms(AC_FDA_RES_NONE);
  Out out(s.q.window);
  InDir here(dir_.path());
  fda_set_override_file(nullptr);  // the program's own: "fda.txt" where it runs
  {
    // The first look of the process happens, and finds the file.
    TempDir::write(fda_txt, "fdatype fast_af\n");
    CapturePrintf log;
    EXPECT_EQ(ac_fda(&p, &out.m), 0);
    EXPECT_TRUE(has(log.text(), "opened fda.txt file\nProcessing fda.txt file\n")) << log.text();
    EXPECT_TRUE(has(log.text(), "Override file: fdaType -2 -> -5\n")) << log.text();
    EXPECT_EQ(p.fdaType, AC_FDA_RES_NONE) << "the caller's record keeps its type";
  }
  {
    // Into the phase group: refused, the run keeps its type.
    TempDir::write(fda_txt, "fdatype phase1\n");
    CapturePrintf log;
    EXPECT_EQ(ac_fda(&p, &out.m), 0);
    EXPECT_TRUE(has(log.text(), "ERROR trying to override the FDA Type input was -2 New is (20)\n")) << log.text();
  }
  {
    // A failing file leaves the run as it was.
    TempDir::write(fda_txt, "xyz exit\n");
    CapturePrintf log;
    EXPECT_EQ(ac_fda(&p, &out.m), 0);
    EXPECT_TRUE(has(log.text(), "ProcessOverrideFile Error:  ERR_INVALID_PARAM\n")) << log.text();
  }
  std::remove(fda_txt.c_str());
  EXPECT_EQ(ac_fda(&p, &out.m), 0);
  TempDir::write(fda_txt, "fdatype fast_af\n");
  {
    // Once a look found none, the file is not looked for again while diagnostics are off ...
    CapturePrintf log;
    EXPECT_EQ(ac_fda(&p, &out.m), 0);
    EXPECT_EQ(log.text(), "");
  }
  {
    // ... and is while they are on.
    p.saveState = 1;
    CapturePrintf log;
    EXPECT_EQ(ac_fda(&p, &out.m), 0);
    EXPECT_TRUE(has(log.text(), "opened fda.txt file\nProcessing fda.txt file\n")) << log.text();
  }
}

// What else the override file's name may hold: a FIFO nobody writes, a device reading zeros
// without end, a directory, a sparse file far past any parameter file. The run's look is refused
// at once, the log names the file and why, and the run goes on as without the file.
TEST_F(WhiteLightDriver, OverrideFileThatIsNoSmallRegularFileIsRefusedAtOnce) {
  SynthScan s(dir_, "plane");
  fdaParms p = s.parms(AC_FDA_RES_NONE);
  p.saveState = 1;  // every run looks
  Out out(s.q.window);
  struct Case {
    const char* what;
    std::function<bool(const std::string&)> make;
    const char* why;
  } cases[] = {
      {"a FIFO without a writer", [](const std::string& f) { return mkfifo(f.c_str(), 0644) == 0; },
       "a FIFO, not a regular file"},
      {"a zero device", [](const std::string& f) { return symlink("/dev/zero", f.c_str()) == 0; },
       "a device, not a regular file"},
      {"a directory", [](const std::string& f) { return mkdir(f.c_str(), 0755) == 0; }, "a directory, not a regular file"},
      {"a sparse file of 3 GB", [](const std::string& f) { return truncate_to(f, off_t(3) << 30); }, "larger than 1 MiB"},
      {"one byte past the bound", [](const std::string& f) { return truncate_to(f, (off_t(1) << 20) + 1); },
       "larger than 1 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string fda_txt = dir_ / (std::string("fda-") + std::to_string(&c - cases) + ".txt");
    ASSERT_TRUE(c.make(fda_txt));
    fda_set_override_file(fda_txt.c_str());
    // A writer's open without blocking succeeds only while a reader has the FIFO open or waits
    // in its open: each success is a reader caught there (and lets it go, so that the case fails
    // instead of holding the program). A look that refuses the name opens nothing.
    std::atomic<bool> done{false};
    std::atomic<int> caught{0};
    struct stat made {};
    const bool fifo = lstat(fda_txt.c_str(), &made) == 0 && S_ISFIFO(made.st_mode);
    std::thread release([&] {
      while (fifo && !done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        int fd = open(fda_txt.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          ++caught;
          close(fd);
        }
      }
    });
    CapturePrintf log;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(ac_fda(&p, &out.m), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    done = true;
    release.join();
    EXPECT_EQ(caught.load(), 0) << "the FIFO was opened";
    // Only a guard against reading without end: a refusal takes milliseconds even on a loaded
    // machine, the bound is for the device that reads zeros for ever.
    EXPECT_LT(seconds, 30.0);
    EXPECT_TRUE(has(log.text(), "ProcessOverrideFile Error:  ERR_CANT_OPEN_FILE\nCannot open parm file \"" + fda_txt +
                                    "\": " + c.why + "\n"))
        << log.text();
    EXPECT_FALSE(has(log.text(), "Processing fda.txt file")) << log.text();
    std::filesystem::remove(fda_txt);
  }
}

TEST_F(WhiteLightDriver, EarlierPixelStatisticsRemovedByARunWithoutDiagnostics) {
  SynthScan s(dir_, "plane");
  fdaParms p = s.parms(AC_FDA_RES_MEDIUM);
  Out out(s.q.window);
  p.saveState = 1;
  {
    CapturePrintf log;
    ASSERT_EQ(ac_fda(&p, &out.m), 0);
  }
  const std::string diag = dir_ / "diag";
  const std::vector<std::string> stats = {"pixel_ave.dat", "pixel_contrast.dat", "pixel_end.dat", "pixel_fft_range.dat",
                                          "pixel_inten_ave.dat", "pixel_k0.dat", "pixel_kurt.dat", "pixel_pv.dat",
                                          "pixel_sat.dat", "pixel_skew.dat", "pixel_start.dat", "pixel_std.dat"};
  auto present = [&] {
    std::vector<std::string> found;
    for (const std::string& e : TempDir::entries_of(diag))
      if (e.rfind("pixel_", 0) == 0) found.push_back(e);
    return found;
  };
  ASSERT_EQ(present(), stats);
  p.saveState = 0;
  ASSERT_EQ(ac_fda(&p, &out.m), 0);
  EXPECT_EQ(present(), std::vector<std::string>{});
}

TEST_F(WhiteLightDriver, DiagnosticsOnlyWhenAskedAndReadableByNumpy) {
  SynthScan s(dir_, "sphere");
  const std::string diag = dir_ / "diag";
  fdaParms p = s.parms(AC_FDA_RES_NONE);
  Out out(s.q.window);
  {
    CapturePrintf log;
    ASSERT_EQ(ac_fda(&p, &out.m), 0);
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(TempDir::entries_of(diag), std::vector<std::string>{});
  }
  p.saveState = 1;
  CapturePrintf log;
  ASSERT_EQ(ac_fda(&p, &out.m), 0);
  EXPECT_EQ(TempDir::entries_of(diag),
            (std::vector<std::string>{"PEAK.dat", "contrast.dat", "fda_input.dat", "fda_out.dat"}));
  EXPECT_NE(log.text().find("--------------------------- FDA START ---------------\nWindow: width=40 height=30\n"
                            "RamptoPhase\t1024.000000\n"),
            std::string::npos);
  EXPECT_NE(log.text().find("8 Bit Data\nFringe Remove OFF\nprocess_as_mm\t0 \nfdaOptions\t0\t8BIN\n"
                            "fdaType=-2 AC_FDA_RES_NONE\nnframes 256 qsize=64\nRAM DATA is not present\n"
                            "Peak Frame matrix present\nContrast matrix present\n"),
            std::string::npos);
  EXPECT_TRUE(fda_pixel_stats_allocated());
  // numpy reads the output dump back as the map that was returned.
  std::string want = "40 30 640 480 0\n";
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) want += std::to_string(out.m.matrix[y * 40 + x]) + (x == 39 ? "\n" : " ");
  EXPECT_EQ(run_shell(tool("read_data_file.py") + " " + diag + "/fda_out.dat"), want);
  std::string peak = run_shell(tool("read_data_file.py") + " " + diag + "/PEAK.dat");
  EXPECT_EQ(peak.substr(16, 12), std::to_string(s.pfn.matrix[0]) + " " + std::to_string(s.pfn.matrix[1]) + " " +
                                     std::to_string(s.pfn.matrix[2]) + " ")
      << peak.substr(0, 80);
}

TEST_F(WhiteLightDriver, PixelStatisticsDumpsEqualNumpy) {
  // A noisy sphere with a few pixels whose peak lies too near an end of the scan (their ring's
  // statistics) and one saturated pixel (its count alone).
  SynthScan s(dir_, "sphere", 3);
  const windowInfo& w = s.q.window;
  ASSERT_FALSE(s.q.separate_blocks);
  const int64_t n = int64_t(w.width) * w.height;
  s.pfn.matrix[3] = 31;
  s.pfn.matrix[4] = s.info.n_frames - 31;
  s.pfn.matrix[5] = 32;
  // Sample of slot k of pixel i in the stored planes.
  auto sample = [&](int32_t k, int64_t i) -> uint8_t& {
    const int64_t plane = int64_t(s.q.stored.width) * s.q.stored.height;
    const int64_t at = (w.y - s.q.stored.y + i / w.width) * s.q.stored.width + (w.x - s.q.stored.x) + i % w.width;
    return static_cast<uint8_t*>(s.q.matrix)[k * plane + at];
  };
  sample((s.pfn.matrix[100] + 5) % 64, 100) = 255;
  std::string queue;
  for (int32_t k = 0; k < 64; ++k)
    for (int64_t i = 0; i < n; ++i) queue += char(sample(k, i));
  TempDir::write(dir_ / "queue.bin", queue);
  TempDir::write(dir_ / "pfn.bin", std::string(reinterpret_cast<const char*>(s.pfn.matrix), size_t(4 * n)));
  fdaParms p = s.parms(AC_FDA_RES_MEDIUM);
  p.min_mod_pct = 2;
  p.saveState = 1;
  Out out(w);
  {
    CapturePrintf log;
    ASSERT_EQ(ac_fda(&p, &out.m), 0);
  }
  char thresh[64];
  std::snprintf(thresh, sizeof thresh, "%.9g", double(p.mod_thresh));
  ASSERT_EQ(run_python_cached(std::string(TS_TEST_DATA) + "/../../tools/fda_reference.py",
                              {"stats", script_input(dir_ / "queue.bin"), script_input(dir_ / "pfn.bin"),
                               std::to_string(s.info.n_frames) + " " + thresh, script_output(dir_ / "stats.bin")})
                .text(),
            "");
  const std::string raw = TempDir::read(dir_ / "stats.bin");
  ASSERT_EQ(raw.size(), size_t(n * 12 * 8));
  std::vector<int64_t> want(size_t(n * 12));
  std::memcpy(want.data(), raw.data(), raw.size());
  const char* names[12] = {"ave", "std", "skew", "kurt", "k0", "start", "end", "fft_range", "pv", "sat", "inten_ave",
                           "contrast"};
  for (int k = 0; k < 12; ++k) {
    SCOPED_TRACE(names[k]);
    // numpy reads the dump; the moments and k0 are truncated products of floating sums, which may
    // land one unit apart.
    std::istringstream got(run_shell(tool("read_data_file.py") + " " + (dir_ / "diag") + "/pixel_" + names[k] + ".dat"));
    std::string line;
    std::getline(got, line);
    ASSERT_EQ(line, "40 30 640 480 0");
    const int64_t slack = k <= 4 ? 1 : 0;
    int64_t set = 0;
    for (int64_t i = 0; i < n; ++i) {
      std::string v;
      got >> v;
      const int64_t ref = want[size_t(i * 12 + k)];
      if (ref == kNoData) {
        ASSERT_EQ(v, "nan") << i;
        continue;
      }
      ++set;
      ASSERT_NE(v, "nan") << i;
      ASSERT_LE(std::llabs(std::stoll(v) - ref), slack) << i;
    }
    EXPECT_GT(set, n / 2);
  }
  EXPECT_EQ(want[size_t(100 * 12 + 9)], 1) << "the saturated pixel";
}

// ---- Envelope centroids.

// The planes of a queue in slot order, pixel by pixel, as an outside reader takes them (16-bit
// samples as little-endian words).
std::string raw_planes(const fbmat& q) {
  const windowInfo& w = q.window;
  const int64_t n = int64_t(w.width) * w.height, plane = int64_t(q.stored.width) * q.stored.height;
  std::string raw;
  for (int32_t k = 0; k < q.qsize; ++k)
    for (int64_t i = 0; i < n; ++i) {
      const int64_t at =
          k * plane + (w.y - q.stored.y + i / w.width) * q.stored.width + (w.x - q.stored.x) + i % w.width;
      if (q.elem_size == 1) {
        raw += char(static_cast<const uint8_t*>(q.matrix)[at]);
        continue;
      }
      const uint16_t v = static_cast<const uint16_t*>(q.matrix)[at];
      raw += char(v & 0xFF);
      raw += char(v >> 8);
    }
  return raw;
}

TEST_F(WhiteLightDriver, CentroidHeightsEqualNumpyAndTheKnownSurface) {
  // From the queue around the peaks (a dome, also noisy) and from the whole scan in memory (the
  // film's top surface): numpy's transcription exactly, and the known surface within a limit. The
  // queue form counts its window's samples from 1, so its heights stand one frame step (1024
  // counts) above the surface; the form of the scan in memory counts from the peak frame.
  struct Case {
    const char* kind;
    bool ram;
    double noise;
    int64_t bias, limit;
  } cases[] = {{"dome", false, 0, 1024, 250}, {"dome", false, 3, 1024, 900}, {"film", true, 0, 0, 700}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.noise));
    SynthScan s(dir_, c.kind, c.noise);
    const windowInfo& w = s.q.window;
    const int64_t n = int64_t(w.width) * w.height;
    ASSERT_FALSE(s.q.separate_blocks);
    s.pfn.matrix[3] = c.ram ? 14 : 31;  // too near the start: no height
    fdaParms p = s.parms(AC_FDA_RES_CENTROID);
    p.min_mod_pct = 2;
    if (c.ram) {
      p.pxfbuf = fbmat{};
      p.ramBuf = s.q;
      p.ramBuf.n_buckets = int16_t(s.q.qsize);
    }
    TempDir::write(dir_ / "raw.bin", raw_planes(s.q));
    TempDir::write(dir_ / "pfn.bin", std::string(reinterpret_cast<const char*>(s.pfn.matrix), size_t(4 * n)));
    ASSERT_EQ(run_python_cached(std::string(TS_TEST_DATA) + "/../../tools/fda_reference.py",
                                {std::string("centroid ") + (c.ram ? "ram" : "norm"), script_input(dir_ / "raw.bin"),
                                 script_input(dir_ / "pfn.bin"),
                                 std::to_string(s.info.n_frames) + " " + std::to_string(s.q.qsize) + " 1024 2",
                                 script_output(dir_ / "c.bin")})
                  .text(),
              "");
    const std::string raw = TempDir::read(dir_ / "c.bin");
    ASSERT_EQ(raw.size(), size_t(8 * n));
    std::vector<int64_t> want(static_cast<size_t>(n));
    std::memcpy(want.data(), raw.data(), raw.size());
    OneFrame ac(w);
    p.ac_mat = &ac.m;
    Out out(w);
    ASSERT_EQ(ac_fda(&p, &out.m), 0);
    int64_t worst = 0;
    for (int64_t i = 0; i < n; ++i) {
      ASSERT_EQ(int64_t(out.m.matrix[i]), want[size_t(i)]) << i;
      if (i == 3) continue;
      worst = std::max<int64_t>(worst, std::llabs(int64_t(out.m.matrix[i]) - s.truth[size_t(i)] - c.bias));
    }
    EXPECT_EQ(out.m.matrix[3], kNoData);
    EXPECT_LE(worst, c.limit);
  }
}

TEST_F(WhiteLightDriver, CentroidRefusalsAndBounds) {
  SynthScan s(dir_, "film");
  const windowInfo& w = s.q.window;
  struct Case {
    const char* what;
    bool ram;
    int32_t sampling, frames;
    int err;
    const char* log;
  } cases[] = {{"ram sampling 2", true, 2, 256, ERR_PARAM_OUT_OF_RANGE, "ac_centroid_ram1: sampling = 2 not supported\n"},
               {"ram width 40 is a multiple of 8", true, 1, 256, 0, ""},
               {"frames past the scan are not read", true, 0, 4000, 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fdaParms p = s.parms(AC_FDA_RES_CENTROID);
    p.min_mod_pct = 2;
    p.pxfbuf = fbmat{};
    p.ramBuf = s.q;
    p.sampling = c.sampling;
    p.nframes = c.frames;
    Out out(w);
    CapturePrintf log;
    EXPECT_EQ(ac_fda(&p, &out.m), c.err);
    EXPECT_EQ(log.text(), c.log);
    if (c.sampling == 1) {
      EXPECT_TRUE(dm_valid(out.m.matrix[0]));
      EXPECT_EQ(out.m.matrix[1], 0) << "left as it was";
      EXPECT_EQ(out.m.matrix[w.width], 0);
    }
  }
  // Peak frames at the ends of a 100-frame scan in memory: 15 and 84 are taken, 14 and 85 not.
  const windowInfo small{0, 0, 4, 1};
  fdaParms p{};
  ASSERT_EQ(scan_in_memory(&p, small), 0);
  const int64_t plane = int64_t(p.ramBuf.stored.width) * p.ramBuf.stored.height;
  for (int32_t k = 0; k < 100; ++k)
    for (int32_t i = 0; i < 4; ++i) static_cast<uint8_t*>(p.ramBuf.matrix)[k * plane + i] = uint8_t((k * 37 + i * 11) % 200 + 20);
  int32_t peaks[4] = {15, 84, 14, 85};
  p.pfn = peaks;
  p.nframes = 100;
  p.RamptoPhase = 1024;
  Out out(small);
  ASSERT_EQ(ac_fda(&p, &out.m), 0);
  EXPECT_TRUE(dm_valid(out.m.matrix[0]));
  EXPECT_TRUE(dm_valid(out.m.matrix[1]));
  EXPECT_EQ(out.m.matrix[2], kNoData);
  EXPECT_EQ(out.m.matrix[3], kNoData);
  // More frames in memory than the analysis holds.
  p.ramBuf.qsize = 4097;
  {
    CapturePrintf log;
    EXPECT_EQ(ac_fda(&p, &out.m), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(log.text(), "ac_centroid_ram1: qsize in = 4097, max qsize = 4096\n");
  }
  p.ramBuf.qsize = 100;
  pxfbuf_free(&p.ramBuf);
  // Queues longer than the queue form's windows (256 samples of 8 bits, 64 of 16) are refused
  // rather than read into them; 256 and 64 are taken.
  struct Queue {
    int32_t bytes, slots;
    int err;
  } queues[] = {{1, 512, ERR_INVALID_PARAM}, {1, 256, 0}, {2, 128, ERR_INVALID_PARAM}, {2, 64, 0}};
  for (const auto& [bytes, slots, err] : queues) {
    SCOPED_TRACE(std::to_string(bytes) + " bytes, " + std::to_string(slots) + " slots");
    fdaParms f{};
    ASSERT_EQ(centroid_queue(&f, {0, 0, 8, 1}, slots, bytes, 8 * bytes), 0);
    const int64_t cells = int64_t(f.pxfbuf.stored.width) * f.pxfbuf.stored.height * slots;
    for (int64_t k = 0; k < cells; ++k) {
      const int v = 128 + int(100 * std::cos(M_PI / 2 * double(k / (cells / slots))));
      if (bytes == 1)
        static_cast<uint8_t*>(f.pxfbuf.matrix)[k] = uint8_t(v);
      else
        static_cast<uint16_t*>(f.pxfbuf.matrix)[k] = uint16_t(v * 256);
    }
    std::vector<int32_t> centre(8, slots / 2);
    f.pfn = centre.data();
    f.nframes = slots;
    f.RamptoPhase = 1024;
    f.min_mod_pct = 2;
    Out o({0, 0, 8, 1});
    {
      CapturePrintf quiet;
      EXPECT_EQ(ac_fda(&f, &o.m), err);
    }
    if (err) {
      EXPECT_EQ(o.m.matrix[0], 0) << "left as it was";
    }
    pxfbuf_free(&f.pxfbuf);
  }
  // A 12-pixel wide window cannot be sampled in blocks of 8 bytes.
  SynthScan q(dir_, "dome");
  fdaParms r = q.parms(AC_FDA_RES_CENTROID);
  r.sampling = 1;
  r.pxfbuf.window.width = 12;
  r.pxfbuf.window.height = 2;
  Out narrow(r.pxfbuf.window);
  CapturePrintf log;
  EXPECT_EQ(ac_fda(&r, &narrow.m), ERR_INVALID_PARAM);
  EXPECT_EQ(log.text(), "ac_centroid_norm1: image width = 12 is not a mult of 8\nsampling is not supported\n");
}

// The queue form's modulation threshold is taken from the frames' own full scale: 7-bit samples
// in bytes with min_mod_pct 20 give trunc(127 x 20 x 2 / 100) = 50. A quarter-fringe cosine of
// amplitude A peaking at the centre frame modulates by 4A there: 13 passes, 12 does not.
TEST_F(WhiteLightDriver, CentroidQueueThresholdFollowsTheFramesResolution) {
  struct Case {
    int amplitude;
    bool height;
  } const cases[] = {{13, true}, {12, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amplitude);
    fdaParms f{};
    ASSERT_EQ(centroid_queue(&f, {0, 0, 8, 1}, 64, 1, 7), 0);
    const int64_t plane = int64_t(f.pxfbuf.stored.width) * f.pxfbuf.stored.height;
    for (int64_t k = 0; k < plane * 64; ++k)
      static_cast<uint8_t*>(f.pxfbuf.matrix)[k] =
          uint8_t(60 + std::lround(c.amplitude * std::cos(M_PI / 2 * double(k / plane))));
    std::vector<int32_t> centre(8, 32);
    f.pfn = centre.data();
    f.nframes = 64;
    f.RamptoPhase = 1024;
    f.min_mod_pct = 20;
    Out o({0, 0, 8, 1});
    {
      CapturePrintf quiet;
      EXPECT_EQ(ac_fda(&f, &o.m), c.height ? 0 : ERR_ALL_BAD_DATA);
    }
    EXPECT_EQ(dm_valid(o.m.matrix[0]), c.height);
    pxfbuf_free(&f.pxfbuf);
  }
}

TEST_F(WhiteLightDriver, CentroidModulationAndIntensityEdges) {
  // A scan in memory of 100 frames of 8 bits, a flat 100 but for the pixels' own marks. With
  // min_mod_pct 10.1 the threshold is trunc(255 x 10.1 x 2 / 100) = 51: a modulation of 51 is
  // taken and one of 50 is not (a rounded threshold, 52, would refuse both). The intensity is the
  // brightest four frames about the peak frame limited to [8, 88]: windows start at 1..15 or at
  // 81..95, so a bright frame at 1 or 98 counts and one at 0 or 99 does not.
  struct Case {
    const char* what;
    int32_t peak;
    std::vector<std::pair<int32_t, int>> marks;  // frame offsets from the peak (or frames), values
    bool height;
    int ac;
  } cases[] = {
      {"modulation 51", 50, {{0, 125}, {-2, 99}}, true, 106},
      {"modulation 50", 50, {{0, 125}}, false, 106},
      {"bright frame 1, peak at 0", 0, {{1, 200}}, false, 125},
      {"bright frame 0, peak at 0", 0, {{0, 200}}, false, 100},
      {"bright frame 98, peak at 99", 99, {{-1, 200}}, false, 125},
      {"bright frame 99, peak at 99", 99, {{0, 200}}, false, 100},
  };
  const int32_t n = int32_t(std::size(cases));
  const windowInfo w{0, 0, n, 1};
  fdaParms p{};
  ASSERT_EQ(scan_in_memory(&p, w), 0);
  const int64_t plane = int64_t(p.ramBuf.stored.width) * p.ramBuf.stored.height;
  auto* raw = static_cast<uint8_t*>(p.ramBuf.matrix);
  std::vector<int32_t> peaks;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t k = 0; k < 100; ++k) raw[k * plane + i] = 100;
    for (const auto& [at, v] : cases[i].marks) raw[(cases[i].peak + at) * plane + i] = uint8_t(v);
    peaks.push_back(cases[i].peak);
  }
  p.pfn = peaks.data();
  p.nframes = 100;
  p.RamptoPhase = 1024;
  p.min_mod_pct = 10.1f;
  OneFrame ac(w);
  p.ac_mat = &ac.m;
  Out out(w);
  EXPECT_EQ(ac_fda(&p, &out.m), 0);
  for (int32_t i = 0; i < n; ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(dm_valid(out.m.matrix[i]), cases[i].height);
    EXPECT_EQ(ac.m.matrix[i], cases[i].ac);
  }
  pxfbuf_free(&p.ramBuf);

  // The 16-bit queue of 64 slots over a 100-frame scan, each pixel's holding the frames about its
  // peak: peak frames 32..68 are taken, 31 and 69 not, nor one with a sample at full scale (4095).
  fdaParms f{};
  ASSERT_EQ(centroid_queue(&f, {0, 0, 5, 1}, 64, 2, 12), 0);
  const int64_t qplane = int64_t(f.pxfbuf.stored.width) * f.pxfbuf.stored.height;
  int32_t qpeaks[5] = {31, 32, 68, 69, 50};
  for (int32_t i = 0; i < 5; ++i)
    for (int32_t frame = qpeaks[i] - 32; frame < qpeaks[i] + 32; ++frame)
      static_cast<uint16_t*>(f.pxfbuf.matrix)[((frame + 64) % 64) * qplane + i] =
          uint16_t(2000 + 1500 * std::cos(M_PI / 2 * (frame - qpeaks[i])) * std::exp(-0.01 * (frame - qpeaks[i]) * (frame - qpeaks[i])));
  static_cast<uint16_t*>(f.pxfbuf.matrix)[(60 % 64) * qplane + 4] = 4095;
  f.pfn = qpeaks;
  f.nframes = 100;
  f.qsizeUsed = 64;
  f.qsizeHalf = 32;
  f.RamptoPhase = 1024;
  f.min_mod_pct = 2;
  Out q(f.pxfbuf.window);
  EXPECT_EQ(ac_fda(&f, &q.m), 0);
  EXPECT_FALSE(dm_valid(q.m.matrix[0]));
  EXPECT_TRUE(dm_valid(q.m.matrix[1]));
  EXPECT_TRUE(dm_valid(q.m.matrix[2]));
  EXPECT_FALSE(dm_valid(q.m.matrix[3]));
  EXPECT_FALSE(dm_valid(q.m.matrix[4]));
  pxfbuf_free(&f.pxfbuf);
}

// ---- Multi-modulation.

// The record of a phase-type run over frames first.. of a whole-scan file (nframes of them), its
// peak frames moved with them into `pfn`.
fdaParms phase_parms(const SynthScan& s, int32_t type, int32_t first, int32_t nframes, std::vector<int32_t>& pfn) {
  fda_set_bucket_phase(ac_phase_fb);
  fdaParms p = s.parms(type);
  const int64_t plane = int64_t(s.q.stored.width) * s.q.stored.height;
  p.pxfbuf = fbmat{};
  p.ramBuf = s.q;
  p.ramBuf.matrix = static_cast<uint8_t*>(s.q.matrix) + first * plane * s.q.elem_size;
  p.ramBuf.qsize = s.q.qsize - first;
  p.ramBuf.n_buckets = int16_t(s.q.qsize - first);
  const int64_t n = int64_t(s.q.window.width) * s.q.window.height;
  pfn.assign(s.pfn.matrix, s.pfn.matrix + n);
  for (int32_t& v : pfn) v -= first;
  p.pfn = pfn.data();
  p.nframes = nframes;
  p.min_mod_pct = 2;
  return p;
}

TEST_F(WhiteLightDriver, PhaseTypesEqualNumpyAndTheKnownSurface) {
  // A plane tilted through 16 frames of a 256-frame scan in memory, one pixel not to analyse,
  // from an 8-bit camera and from a 12-bit one (16-bit samples, whose contrast levels, saturation
  // and modulation scale follow the resolution). Every output of the three types equals numpy's
  // transcription (tools/phase_types_reference.py): the envelope heights, the seven-bucket phase
  // and modulation, the cleaned spectral frequencies, the intensities, the bucket frame's height,
  // the envelope window left for the next run and the combined height (within a count where
  // single-precision sums may round apart). The envelope heights stand within a sixth of a frame
  // step (160 counts) of the known surface, the combined ones within 12 counts of it after one
  // offset (that of the first pixel's phase), and a carrier of a quarter fringe a frame reads a
  // frequency near 0 wherever the cleaning (which drops points beyond half the map's rms from
  // their neighbours) keeps one.
  for (const char* kind : {"gentle", "gentle12"}) {
    SCOPED_TRACE(kind);
    SynthScan s(dir_, kind);
    const bool wide = kind[6] != 0;
    ASSERT_EQ(s.q.elem_size, wide ? 2 : 1);
    const windowInfo& w = s.q.window;
    const int64_t n = int64_t(w.width) * w.height, skip = 100;
    TempDir::write(dir_ / "raw.bin", raw_planes(s.q));
    TempDir::write(dir_ / "pfn.bin", std::string(reinterpret_cast<const char*>(s.pfn.matrix), size_t(4 * n)));
    std::vector<int32_t> contrast(s.contrast.matrix, s.contrast.matrix + n);
    TempDir::write(dir_ / "contrast.bin", std::string(reinterpret_cast<const char*>(contrast.data()), size_t(4 * n)));
    // Type 20 also in its quick form, without the envelope and frequency maps: the peak frames stand
    // for the envelope peaks and every pixel's intensity comes from the frames after its peak.
    struct Case {
      int32_t type;
      bool quick;
      double out_tol;
      int64_t surface_tol;
    } cases[] = {{AC_FDA_PHASE1, false, 0, -1}, {AC_FDA_PHASE1, true, 0, -1}, {AC_FDA_PHASE2, false, 1, 12},
                 {AC_FDA_PHASE3, false, 1, 160}};
    // numpy's outputs of every case from one run, which makes the envelope pass they share once.
    std::string types, refs;
    for (const Case& c : cases) {
      const std::string name = std::to_string(c.type) + (c.quick ? "q" : "");
      types += (types.empty() ? "" : ",") + name;
      refs += (refs.empty() ? "" : ",") + (dir_ / ("ref" + name + ".bin"));
    }
    ASSERT_EQ(run_shell(tool("phase_types_reference.py") + " " + (dir_ / "raw.bin") + " " + (dir_ / "pfn.bin") + " " +
                        (dir_ / "contrast.bin") + " " + std::to_string(s.info.n_frames) + " " +
                        std::to_string(w.width) + " " + std::to_string(w.height) + " 1024 2 0 " + types + " " + refs +
                        " " + std::to_string(skip) + " " + std::to_string(s.q.elem_res)),
              "");
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.type) + (c.quick ? " quick" : ""));
      std::vector<int32_t> pfn;
      fdaParms p = phase_parms(s, c.type, 0, s.info.n_frames, pfn);
      OneFrame ac(w);
      Out out(w), freq(w), env(w), mod(w);
      out.m.matrix[skip] = kNoData;
      p.ac_mat = &ac.m;
      p.freqMat = c.quick ? nullptr : &freq.m;
      p.envMat = c.quick ? nullptr : &env.m;
      p.modMat = &mod.m;
      const int32_t env_len = fda_envelope_length();
      ASSERT_EQ(ac_fda(&p, &out.m), 0);
      const std::string raw = TempDir::read(dir_ / ("ref" + std::to_string(c.type) + (c.quick ? "q" : "") + ".bin"));
      ASSERT_EQ(raw.size(), size_t(8 * (3 + 7 * n)));
      std::vector<double> ref(raw.size() / 8);
      std::memcpy(ref.data(), raw.data(), raw.size());
      EXPECT_EQ(fda_envelope_length(), c.quick ? env_len : int32_t(ref[2]));
      EXPECT_EQ(p.bucketHeight, c.type == AC_FDA_PHASE3 ? kNoData : int32_t(ref[1]));
      int64_t mismatches = 0;
      auto agree = [&](const char* what, int64_t i, double want, int32_t got, double tol) {
        const bool ok = std::isnan(want) ? got == kNoData : dm_valid(got) && std::fabs(got - want) <= tol;
        if (!ok && mismatches++ < 5) ADD_FAILURE() << what << " at " << i << ": " << got << " numpy " << want;
      };
      int64_t lo = INT64_MAX, hi = INT64_MIN, freq_valid = 0, dropped = 0;
      for (int64_t i = 0; i < n; ++i) {
        const double* r = &ref[size_t(3 + 7 * i)];
        if (!c.quick) {
          agree("envelope height", i, r[1], env.m.matrix[i], 1);
          agree("frequency", i, r[4], freq.m.matrix[i], 3);
        }
        agree("output", i, r[5], out.m.matrix[i], c.out_tol);
        agree("intensity", i, r[6], ac.m.matrix[i], 0);
        if (c.type != AC_FDA_PHASE3) agree("modulation", i, r[3], mod.m.matrix[i], 0);
        if (dm_valid(freq.m.matrix[i])) {
          ++freq_valid;
          EXPECT_LE(std::abs(freq.m.matrix[i]), 5000) << i;
        }
        if (i == skip || c.surface_tol < 0) continue;
        if (!dm_valid(out.m.matrix[i])) {
          ++dropped;
          continue;
        }
        const int64_t d = int64_t(out.m.matrix[i]) - s.truth[size_t(i)];
        lo = std::min(lo, d), hi = std::max(hi, d);
      }
      EXPECT_EQ(out.m.matrix[skip], kNoData);
      // The 12-bit scan's first column lies below the contrast level (no envelope) and its
      // clipped block leaves the bucket phase without values; the 8-bit scan loses no point.
      if (c.surface_tol >= 0) {
        const int64_t column = wide ? w.height : 0, block = wide && c.type == AC_FDA_PHASE2 ? 16 : 0;
        EXPECT_EQ(dropped, column + block);
      }
      if (c.quick) continue;
      EXPECT_EQ(ac.m.matrix[skip], 255);
      EXPECT_GT(freq_valid, n / 4);
      if (c.type == AC_FDA_PHASE3) {
        EXPECT_LE(std::max(-lo, hi), c.surface_tol) << lo << " " << hi;
      }
      if (c.type == AC_FDA_PHASE2) {
        EXPECT_LE(hi - lo, c.surface_tol) << lo << " " << hi;
      }
    }
    // The per-pixel pass gives the same heights on any number of workers.
    std::vector<int32_t> heights[2];
    for (int t = 0; t < 2; ++t) {
      u_set_parallel_threads(t == 0 ? 1 : 7);
      std::vector<int32_t> pfn;
      fdaParms p = phase_parms(s, AC_FDA_PHASE2, 0, s.info.n_frames, pfn);
      Out out(w);
      EXPECT_EQ(ac_fda(&p, &out.m), 0);
      heights[t].assign(out.m.matrix, out.m.matrix + n);
    }
    u_set_parallel_threads(0);
    EXPECT_EQ(heights[0], heights[1]);
  }
}

int next_bucket = 0;
int fixed_bucket(fdaParms*, const datamat*, const floatmat*, int32_t* frame) {
  *frame = next_bucket;
  return 0;
}

TEST_F(WhiteLightDriver, PhaseTypesRefusalsAndEdges) {
  SynthScan s(dir_, "gentle");
  const windowInfo& w = s.q.window;
  const int64_t n = int64_t(w.width) * w.height;
  std::vector<int32_t> pfn;
  {
    // At most 599 frames held; no frame read beyond those held.
    fdaParms p = phase_parms(s, AC_FDA_PHASE2, 0, 256, pfn);
    p.ramBuf.n_buckets = 600;
    Out out(w);
    CapturePrintf log;
    EXPECT_EQ(ac_fda(&p, &out.m), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(log.text(), "qsize must be < 600\n");
    p = phase_parms(s, AC_FDA_PHASE2, 0, 300, pfn);
    log.clear();
    EXPECT_EQ(ac_fda(&p, &out.m), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(log.text(), "nframes=300 beyond the 256 frames held\n");
    // The queue size in use: 599 is taken, 600 refused.
    for (auto [qsize, err] : {std::pair{599, 0}, std::pair{600, int(ERR_PARAM_OUT_OF_RANGE)}}) {
      p = phase_parms(s, AC_FDA_PHASE2, 0, 256, pfn);
      p.qsizeUsed = qsize;
      Out each(w);
      log.clear();
      EXPECT_EQ(ac_fda_phase_types(&p, &each.m), err) << qsize;
      EXPECT_EQ(log.text().find("qsize must be < 600\n") != std::string::npos, err != 0) << qsize;
    }
  }
  {
    // Types 21 and 22 need 1.5 envelope windows of frames (the window the last run measured):
    // the surface lies at frames 20 to 36 of the scan from frame 100.
    for (int32_t type : {AC_FDA_PHASE2, AC_FDA_PHASE3}) {
      const int32_t L = fda_envelope_length() * 3 / 2;
      ASSERT_GE(L, 40);
      fdaParms p = phase_parms(s, type, 100, L - 1, pfn);
      Out out(w);
      CapturePrintf log;
      EXPECT_EQ(ac_fda(&p, &out.m), ERR_INVALID_PARAM);
      EXPECT_EQ(log.text(), "ERROR: Can not use very short scans with PHASE 2/3 nframes=" + std::to_string(L - 1) +
                                " PAR_LEN< " + std::to_string(L) + "\n");
      EXPECT_EQ(out.m.matrix[0], 0);
      p = phase_parms(s, type, 100, L, pfn);
      EXPECT_EQ(ac_fda(&p, &out.m), 0);
    }
  }
  {
    // No pixel with a measurable envelope width: the output stays, the intensity is 255
    // everywhere and the optional maps hold no data.
    fdaParms p = phase_parms(s, AC_FDA_PHASE3, 0, 256, pfn);
    std::vector<uint16_t> flat(size_t(n), 0);
    p.contrast = flat.data();
    OneFrame ac(w);
    Out out(w), freq(w), env(w);
    p.ac_mat = &ac.m;
    p.freqMat = &freq.m;
    p.envMat = &env.m;
    CapturePrintf log;
    EXPECT_EQ(ac_fda(&p, &out.m), ERR_ALL_BAD_DATA);
    EXPECT_EQ(log.text(), "ERROR: FWHM q=0 cnt=0\n");
    for (int64_t i = 0; i < n; ++i) {
      ASSERT_EQ(out.m.matrix[i], 0);
      ASSERT_EQ(ac.m.matrix[i], 255);
      ASSERT_EQ(freq.m.matrix[i], kNoData);
      ASSERT_EQ(env.m.matrix[i], kNoData);
    }
  }
  {
    // A bucket frame of 2 is taken as 3 (its height still that of frame 2); with 6 frames no
    // bucket phase can be had and the output stays.
    next_bucket = 2;
    fdaParms p = phase_parms(s, AC_FDA_PHASE1, 118, 138, pfn);
    p.gen_peak_frame = fixed_bucket;
    Out two(w), three(w);
    ASSERT_EQ(ac_fda(&p, &two.m), 0);
    EXPECT_EQ(p.bucketHeight, (138 / 2 - 2) * 1024);
    next_bucket = 3;
    ASSERT_EQ(ac_fda(&p, &three.m), 0);
    EXPECT_EQ(p.bucketHeight, (138 / 2 - 3) * 1024);
    int64_t valid = 0;
    for (int64_t i = 0; i < n; ++i) {
      ASSERT_EQ(two.m.matrix[i], three.m.matrix[i]) << i;
      valid += dm_valid(two.m.matrix[i]);
    }
    EXPECT_GT(valid, n / 2);
    next_bucket = 1;
    p.nframes = 6;
    Out out(w);
    EXPECT_EQ(ac_fda(&p, &out.m), ERR_ALL_BAD_DATA);
    EXPECT_EQ(out.m.matrix[0], 0);
  }
}

TEST(WhiteLightPhase, CombinedHeightTakesTheNearestFringeOrder) {
  // Envelope heights of 1000 counts everywhere (10 frames at 100 counts a frame) against phases
  // about the first pixel's 200: a phase half a fringe (2048) below goes one fringe up, half a
  // fringe above one fringe down (the higher order of the tie), a count less than half a fringe
  // above stays; points without a phase get none.
  const windowInfo w{0, 0, 8, 8};
  std::vector<int32_t> ph(64, 200), res(64, 0);
  std::vector<float> env(64, 10.0f);
  ph[1] = 200 - 2048, ph[2] = 200 + 2048, ph[3] = 200 + 2047, ph[4] = kNoData;
  datamat out{}, phase{};
  out.window = phase.window = w;
  out.matrix = res.data();
  phase.matrix = ph.data();
  floatmat E{};
  E.window = w;
  E.matrix = env.data();
  ASSERT_EQ(ac_fda_phase(&out, &phase, &E, 100.0f, 0), 0);
  EXPECT_EQ(res[0], 200);
  EXPECT_EQ(res[1], 200 - 2048 + 4096);
  EXPECT_EQ(res[2], 200 + 2048 - 4096);
  EXPECT_EQ(res[3], 200 + 2047);
  EXPECT_EQ(res[4], kNoData);
  EXPECT_EQ(res[63], 200);
  // A fringe of 32768 counts at phase resolution 1 and 131072 at 2: half a fringe below goes up.
  for (auto [quor, fringe] : {std::pair{1, 32768}, {2, 131072}}) {
    SCOPED_TRACE(quor);
    std::vector<int32_t> fine(64, 200);
    fine[1] = 200 - fringe / 2;
    fine[2] = 200 - fringe / 2 + 1;
    phase.matrix = fine.data();
    ASSERT_EQ(ac_fda_phase(&out, &phase, &E, 100.0f, quor), 0);
    EXPECT_EQ(res[1], 200 - fringe / 2 + fringe);
    EXPECT_EQ(res[2], 200 - fringe / 2 + 1);
  }
  phase.matrix = ph.data();
  // The envelope heights are averaged over 7 x 7 before the order is taken: row 4 raised by 60000
  // counts lifts the point (4, 1), three rows above it, by 7 x 60000 / 35 (its box of 5 rows by
  // 7 columns within the map) = 12000, three fringes to the nearest order.
  std::vector<float> spike(64, 10.0f);
  for (int c = 0; c < 8; ++c) spike[size_t(4 * 8 + c)] = 10.0f + 600.0f;
  E.matrix = spike.data();
  std::vector<int32_t> flat(64, 200);
  phase.matrix = flat.data();
  ASSERT_EQ(ac_fda_phase(&out, &phase, &E, 100.0f, 0), 0);
  EXPECT_EQ(res[1 * 8 + 4], 200 + 3 * 4096);
  EXPECT_EQ(res[0], 200);
  E.matrix = env.data();
  phase.matrix = ph.data();
  phase.window.width = 7;
  CapturePrintf log;
  EXPECT_EQ(ac_fda_phase(&out, &phase, &E, 100.0f, 0), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(log.text(), "ac_fda_phase: windows mismatched\n");
}

TEST(WhiteLightMultiModulation, CurvatureTablesEqualScipySavgol) {
  double a1[21], a2[21];
  mm_sg_coeffs(10, a1, a2);
  std::istringstream ref(run_python_cached(std::string(TS_TEST_DATA) + "/../../tools/fda_reference.py", {"savgol"}).text());
  for (double* t : {a1, a2})
    for (int i = 0; i < 21; ++i) {
      double v = 0;
      ref >> v;
      EXPECT_NEAR(t[i], v, 1e-15) << i;
    }
  EXPECT_TRUE(ref.good());
  // The seven-frame modulation: (7 (x2 - x4) - x0 + x6)^2 + (4 (2 x3 - x1 - x5))^2, over 256.
  const uint16_t x[9] = {10, 50, 90, 30, 20, 70, 40, 60, 80};
  int32_t M[9], largest = 0;
  ASSERT_EQ(mm_modulation(x, 255, M, 9, &largest), 0);
  auto want = [&](int k) {
    const int64_t a = 7 * (x[k - 1] - x[k + 1]) - x[k - 3] + x[k + 3], b = 4 * (2 * x[k] - x[k - 2] - x[k + 2]);
    return int32_t((a * a + b * b) / 256);
  };
  EXPECT_EQ(std::vector<int32_t>(M, M + 9),
            (std::vector<int32_t>{0, 0, 0, want(3), want(4), want(5), 0, 0, 0}));
  EXPECT_EQ(largest, std::max({want(3), want(4), want(5)}));
  const uint16_t sat[9] = {10, 50, 255, 30, 20, 70, 40, 60, 80};
  EXPECT_EQ(mm_modulation(sat, 255, M, 9, nullptr), ERR_CANT_CALCULATE);
}

TEST(WhiteLightMultiModulation, RuleNames) {
  const char* names[] = {"MM_MAX_PEAK",       "MM_FIRST_PEAK",          "MM_LAST_PEAK",
                         "MM_DIFF_MAX_PEAKS", "MM_LAST_PEAK_CORRECTED", "MM_MAX_PEAK_2BUCKET",
                         "MM_DIFF_MAX_PEAKS_OF3"};
  for (int32_t r = 0; r < 7; ++r) EXPECT_STREQ(mm_rule_name(r), names[r]) << r;
  for (int32_t r : {-1, 7, 100}) EXPECT_STREQ(mm_rule_name(r), "MM: UNKNOWN") << r;
}

// The trace pixel's account of its peaks: the separation, the sharpest frame and its curvature,
// one line per frame (sample, modulation, curvature, modulation on a 255 scale), and the peaks
// found, first as found (the sharpest first) and then in frame order. The values are worked out
// here from the formulas: the seven-frame modulation and the 21-point curvature.
TEST(WhiteLightMultiModulation, TheTracePixelTellsItsPeaksBeforeAndAfterTheSort) {
  constexpr int32_t n = 128, pixel = 7;
  std::vector<uint16_t> x(n);
  for (int32_t k = 0; k < n; ++k) {
    double v = 128;
    for (const auto& [c, a] : {std::pair{80.0, 100.0}, std::pair{40.0, 70.0}})
      v += a * std::exp(-(k - c) * (k - c) / 18.0) * std::cos(M_PI / 2 * (k - c));
    x[size_t(k)] = uint16_t(std::lround(v / 2));
  }
  std::vector<int64_t> M(n, 0);
  int64_t largest = 0;
  for (int32_t k = 3; k < n - 3; ++k) {
    const int64_t a = 7 * (int64_t(x[k - 1]) - x[k + 1]) - x[k - 3] + x[k + 3];
    const int64_t b = 4 * (2 * int64_t(x[k]) - x[k - 2] - x[k + 2]);
    M[size_t(k)] = (a * a + b * b) / 256;
    largest = std::max(largest, M[size_t(k)]);
  }
  double a1[21], a2[21];
  mm_sg_coeffs(10, a1, a2);
  std::vector<double> C(n, 0.0), S(n, 0.0);
  for (int32_t k = 10; k < n - 10; ++k)
    for (int32_t i = 0; i < 21; ++i) {
      C[size_t(k)] += a2[i] * double(M[size_t(k - 10 + i)]);
      S[size_t(k)] += a1[i] * double(M[size_t(k - 10 + i)]);
    }
  auto sharpest = [&](auto allowed) {
    int32_t best = 0;
    double v = 0;
    for (int32_t k = 0; k < n; ++k)
      if (allowed(k) && C[size_t(k)] < v) v = C[size_t(k)], best = k;
    return best;
  };
  const int32_t K = sharpest([](int32_t) { return true; });
  const int32_t K2 = sharpest([&](int32_t k) { return k <= K - 25 || k >= K + 25; });
  ASSERT_EQ(K, 80);
  ASSERT_EQ(K2, 40);
  // The curvature and slope at one frame, and 0 within ten frames of either end.
  const std::vector<int32_t> M32(M.begin(), M.end());
  for (int32_t k : {9, 10, K, n - 11, n - 10}) {
    double slope = -1;
    EXPECT_NEAR(mm_sg_apply(M32.data(), n, k, &slope), C[size_t(k)], 1e-9) << k;
    EXPECT_NEAR(slope, S[size_t(k)], 1e-9) << k;
  }
  auto vertex = [&](int32_t k) { return k - S[size_t(k)] / (2 * C[size_t(k)]); };
  char line[200];
  std::string want = "mmMinPeakSep = 25\n";
  std::snprintf(line, sizeof line, "Testing peak_frame=%d eval=%lf idx=%d\n", K, C[size_t(K)], pixel);
  want += line;
  for (int32_t k = 0; k < n; ++k) {
    std::snprintf(line, sizeof line, "%d\t%d\t%lf\t%lf\t%lf\n", k, x[size_t(k)], double(M[size_t(k)]), C[size_t(k)],
                  double(M[size_t(k)]) * 255 / double(largest));
    want += line;
  }
  auto found = [&](int32_t first, int32_t second) {
    std::string t = "Found Data at:\n";
    const int32_t f[2] = {first, second};
    for (int j = 0; j < 2; ++j) {
      std::snprintf(line, sizeof line, "\tpeak_loc[%d]=%d peak_eval[%d]=%lf\n", j, f[j], j, vertex(f[j]));
      t += line;
    }
    return t;
  };
  want += found(K, K2) + found(K2, K);
  const int32_t saved = gTracePixel;
  gTracePixel = pixel;
  int32_t frames[2] = {-1, -1};
  double refined[2] = {0, 0};
  CapturePrintf log;
  ASSERT_EQ(mm_find_peaks(frames, refined, x.data(), 255, 2, n, 3, 25, pixel), 0);
  gTracePixel = saved;
  EXPECT_EQ(log.text(), want);
  EXPECT_EQ(frames[0], K2);
  EXPECT_EQ(frames[1], K);
  EXPECT_NEAR(refined[0], vertex(K2), 1e-9);
  EXPECT_NEAR(refined[1], vertex(K), 1e-9);
  // Another pixel says nothing.
  CapturePrintf quiet;
  gTracePixel = pixel;
  ASSERT_EQ(mm_find_peaks(frames, refined, x.data(), 255, 2, n, 3, 25, pixel + 1), 0);
  gTracePixel = saved;
  EXPECT_EQ(quiet.text(), "");
}

TEST(WhiteLightMultiModulation, SeparationScaleAndLayerEdges) {
  // One row of a 256-frame scan in memory, each pixel the sum of narrow fringe packets, taken as
  // envelope centroids so that each layer's height is 1024 x its refined peak frame. Rule 3
  // pairs the sharpest packet with the sharpest one at least 25 frames away (a record's 10 is
  // raised to 25); the difference is divided by the first scale only inside (0.1, 10); a peak
  // frame below 32 or above 256 - 32 leaves no data.
  struct Pixel {
    std::vector<std::pair<double, double>> packets;  // centre frame, amplitude
    bool valid;
    double frames;  // layer 1 - layer 0, in frames
  } pixels[] = {
      {{{100, 100}, {120, 90}, {140, 60}}, true, 40},  // 120 is nearer than 25
      {{{100, 100}, {125, 90}, {150, 60}}, true, 25},  // 25 away is far enough
      {{{100, 100}, {31, 90}}, false, 0},
      {{{100, 100}, {32, 90}}, true, 68},  // the layers go by frame
      {{{100, 100}, {224, 90}}, true, 124},
      {{{100, 100}, {225, 90}}, false, 0},
  };
  const int32_t n = int32_t(std::size(pixels));
  fbmat ram;
  pxfbuf_init(&ram);
  ram.window = {0, 0, n, 1};
  ram.qsize = 256;
  ram.n_buckets = 256;
  ram.elem_size = 1;
  ram.elem_res = 8;
  ASSERT_EQ(pxfbuf_alloc_queue(&ram), 0);
  const int64_t plane = int64_t(ram.stored.width) * ram.stored.height;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t k = 0; k < 256; ++k) {
      double v = 128;
      for (const auto& [c, a] : pixels[i].packets) v += a * std::exp(-(k - c) * (k - c) / 18.0) * std::cos(M_PI / 2 * (k - c));
      static_cast<uint8_t*>(ram.matrix)[k * plane + i] = uint8_t(std::lround(v / 2));
    }
  for (float scale : {0.1f, 0.2f, 2.0f, 9.9f, 10.0f}) {
    SCOPED_TRACE(scale);
    fdaParms p{};
    p.fdaType = AC_FDA_RES_CENTROID;
    p.ramBuf = ram;
    p.nframes = 256;
    p.RamptoPhase = 1024;
    p.process_as_mm = 1;
    p.mmRule = 3;
    p.mmMinPeakSep = 10;
    p.mmScales[0] = scale;
    Out out(ram.window);
    CapturePrintf quiet;
    ASSERT_EQ(ac_fda(&p, &out.m), 0);
    const double s = scale > 0.1f && scale < 10.0f ? scale : 1.0;
    for (int32_t i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      ASSERT_EQ(dm_valid(out.m.matrix[i]), pixels[i].valid) << out.m.matrix[i];
      if (pixels[i].valid) {
        EXPECT_NEAR(out.m.matrix[i], 1024 * pixels[i].frames / s, 40 / s);
      }
    }
  }
  pxfbuf_free(&ram);
}

TEST_F(WhiteLightDriver, MultiModulationPeaksAndLayersOfAFilm) {
  SynthScan s(dir_, "film");
  const windowInfo& w = s.q.window;
  const int64_t n = int64_t(w.width) * w.height;
  const std::string t2 = TempDir::read(dir_ / "film.swl.truth2");
  std::vector<int32_t> low(static_cast<size_t>(n));
  ASSERT_EQ(t2.size(), size_t(4 * n));
  std::memcpy(low.data(), t2.data(), t2.size());
  // The peaks of every pixel equal the numpy transcription, for both rules.
  for (int32_t rule : {0, 3}) {
    SCOPED_TRACE(rule);
    ASSERT_EQ(run_python_cached(std::string(TS_TEST_DATA) + "/../../tools/fda_reference.py", {"mm", script_input(dir_ / "film.swl"), std::to_string(rule) + " 25",
                                     script_output(dir_ / "mm.bin")})
                  .text(),
              "");
    const std::string raw = TempDir::read(dir_ / "mm.bin");
    ASSERT_EQ(raw.size(), size_t(n * 4 * 8));
    std::vector<double> want(size_t(n * 4));
    std::memcpy(want.data(), raw.data(), raw.size());
    std::vector<int32_t> series(256);
    std::vector<uint16_t> x(256);
    for (int64_t i = 0; i < n; ++i) {
      (void)fbmat_pixel_samples(&s.q, int32_t(i), series.data());
      for (int k = 0; k < 256; ++k) x[size_t(k)] = uint16_t(series[size_t(k)]);
      int32_t frames[2];
      double refined[2];
      ASSERT_EQ(mm_find_peaks(frames, refined, x.data(), 255, rule == 3 ? 2 : 1, 256, rule, 25, int32_t(i)), 0);
      for (int j = 0; j < (rule == 3 ? 2 : 1); ++j) {
        ASSERT_EQ(frames[j], int32_t(want[size_t(i * 4 + 2 * j)])) << i;
        ASSERT_NEAR(refined[j], want[size_t(i * 4 + 2 * j + 1)], 1e-9) << i;
      }
    }
  }
  // The whole scan in memory, no queue around peaks.
  auto mm_parms = [&s](int32_t rule) {
    fdaParms p = s.parms(AC_FDA_RES_MEDIUM);
    p.pxfbuf = fbmat{};
    p.ramBuf = s.q;
    p.ramBuf.n_buckets = int16_t(s.q.qsize);
    p.pfn = nullptr;
    p.process_as_mm = 1;
    p.mmRule = rule;
    return p;
  };
  // End to end from the scan in memory: rule 0 gives the top surface's coherence heights, rule 3
  // the thickness between the two (halved by the first scale), rule 5 is not built.
  struct Case {
    int32_t rule;
    float scale;
    int err;
    const char* log;
  } cases[] = {{0, 0, 0, ""}, {3, 2.0f, 0, ""}, {3, 20.0f, 0, ""},
               {5, 0, 0, "MM RULE MM_MAX_PEAK_2BUCKET is not implemented\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rule) + " " + std::to_string(c.scale));
    fdaParms p = mm_parms(c.rule);
    p.mmMinPeakSep = 10;
    p.mmScales[0] = c.scale;
    p.min_mod_pct = 2;
    Out out(w);
    out.m.matrix[7] = kNoData;
    CapturePrintf log;
    ASSERT_EQ(ac_fda(&p, &out.m), c.err);
    EXPECT_EQ(log.text(), c.log);
    EXPECT_EQ(out.m.matrix[7], kNoData);
    int64_t worst = 0;
    for (int64_t i = 0; i < n; ++i) {
      if (i == 7) continue;
      if (c.rule == 5) {
        ASSERT_EQ(out.m.matrix[i], 0);
        continue;
      }
      ASSERT_TRUE(dm_valid(out.m.matrix[i])) << i;
      const double scale = c.scale > 0.1f && c.scale < 10.0f ? c.scale : 1.0;
      const double want = c.rule == 0 ? s.truth[size_t(i)] : (s.truth[size_t(i)] - low[size_t(i)]) / scale;
      worst = std::max<int64_t>(worst, std::llabs(int64_t(out.m.matrix[i]) - std::llround(want)));
    }
    EXPECT_LE(worst, 120);
    EXPECT_EQ(p.mmMinPeakSep, 10) << "the caller's record stays";
  }
  EXPECT_EQ(TempDir::entries_of(dir_ / "diag"), std::vector<std::string>{}) << "no dumps unless asked";
  {
    // The same layers whatever the number of threads.
    std::vector<int32_t> first;
    for (int32_t threads : {1, 2, 8}) {
      u_set_parallel_threads(threads);
      fdaParms p = mm_parms(3);
      p.min_mod_pct = 2;
      Out out(w);
      ASSERT_EQ(ac_fda(&p, &out.m), 0);
      std::vector<int32_t> got(out.m.matrix, out.m.matrix + n);
      if (first.empty()) first = got;
      EXPECT_EQ(got, first) << threads;
    }
    u_set_parallel_threads(0);
  }
  // With diagnostics each layer's scan goes into the dump directory as a scan file an outside
  // reader takes, its mask set where the layer has heights, and the layer maps beside it.
  fdaParms p = mm_parms(3);
  p.min_mod_pct = 2;
  p.saveState = 1;
  Out out(w);
  out.m.matrix[7] = kNoData;
  {
    CapturePrintf log;
    ASSERT_EQ(ac_fda(&p, &out.m), 0);
  }
  const std::vector<std::string> entries = TempDir::entries_of(dir_ / "diag");
  for (const char* name : {"Layer0.swl", "Layer1.swl", "fda_mm_layer_0.dat", "fda_mm_layer_1.dat", "fda_mm_out.dat"})
    EXPECT_NE(std::find(entries.begin(), entries.end(), name), entries.end()) << name;
  EXPECT_EQ(run_shell("cd " + dir_.path() + "/diag && /usr/bin/python3 -c 'import sys; sys.path.insert(0, \"" +
                      std::string(TS_TEST_DATA) +
                      "/../../tools\"); import swl_struct as s; h, d = s.read(\"Layer1.swl\"); "
                      "print(h[\"pxfbuf_qsize\"], h[\"n_frames\"], h[\"fringes_per_frame\"], len(d[\"mask\"]), "
                      "sum(d[\"mask\"]), d[\"mask\"][7])'"),
            "64 256 4.0 1200 1199 0\n");
}

TEST_F(WhiteLightDriver, ReleaseFreesEverythingAndTheNextRunWorks) {
  SynthScan s(dir_, "plane");
  fdaParms p = s.parms(AC_FDA_RES_NONE);
  p.saveState = 1;
  Out out(s.q.window);
  {
    CapturePrintf quiet;
    CountingAllocator counting;
    ASSERT_EQ(ac_fda(&p, &out.m), 0);
    EXPECT_GT(counting.live_bytes(), 0u) << "the pixel statistics maps are kept between runs";
    EXPECT_EQ(ac_fda(&p, nullptr), 0);
    EXPECT_EQ(counting.live_bytes(), 0u);
    EXPECT_EQ(p.saveState, 0);
    ASSERT_EQ(ac_fda(&p, &out.m), 0);
    EXPECT_EQ(counting.live_bytes(), 0u);
  }
}

TEST_F(WhiteLightDriver, ZeroRepairDoesNotDependOnDiagnostics) {
  // A 16-bit queue whose pixel 0 has zero and nonzero frames: the zeros become the mean of the
  // others, with or without diagnostics.
  for (int32_t save : {0, 1}) {
    SCOPED_TRACE(save);
    fbmat q;
    pxfbuf_init(&q);
    q.window = {0, 0, 4, 1};
    q.qsize = 4;
    q.elem_size = 2;
    q.elem_res = 12;
    ASSERT_EQ(pxfbuf_alloc_queue(&q), 0);
    auto* v = static_cast<uint16_t*>(q.matrix);
    const uint16_t frames[4][4] = {{0, 5, 0, 9}, {10, 5, 0, 9}, {0, 5, 0, 9}, {21, 5, 0, 9}};
    const int plane = q.stored.width * q.stored.height;
    for (int k = 0; k < 4; ++k) std::memcpy(v + k * plane, frames[k], sizeof frames[k]);
    int32_t pfn[4] = {1, 1, 1, 1};
    fdaParms p{};
    p.fdaType = AC_FDA_RES_NONE;
    p.pxfbuf = q;
    p.pfn = pfn;
    p.nframes = 4;
    p.RamptoPhase = 1024;
    p.saveState = save;
    Out out(q.window);
    CapturePrintf log;
    ASSERT_EQ(ac_fda(&p, &out.m), 0);
    EXPECT_EQ(v[0], 15);
    EXPECT_EQ(v[2 * plane], 15);
    EXPECT_EQ(v[plane], 10);
    EXPECT_EQ(v[2], 0) << "a pixel without a nonzero frame stays";
    EXPECT_NE(log.text().find("     Swl (16bit) file contains zeros cnt=1 npixels=4  25.0%\n"), std::string::npos);
    pxfbuf_free(&q);
  }
}

// The scan in memory of an uneven-position scan, with the frame positions it was made at.
struct UnevenScan : SynthScan {
  std::vector<double> positions;
  fbmat queue;  // the 64-frame queue around each pixel's peak, as the acquisition keeps it
  UnevenScan(const TempDir& dir, const char* kind, double noise = 0, int seed = 0) : SynthScan(dir, kind, noise, seed) {
    const std::string raw = TempDir::read(dir / (std::string(kind) + ".swl.positions"));
    positions.resize(raw.size() / 8);
    std::memcpy(positions.data(), raw.data(), positions.size() * 8);
    make_queue();
  }
  // A whole scan kept as a file (positions not known).
  explicit UnevenScan(const std::string& path) : SynthScan(path) { make_queue(); }
  void make_queue() {
    pxfbuf_init(&queue);
    queue.window = q.window;
    queue.qsize = 64;
    queue.elem_size = 1;
    queue.elem_res = 8;
    EXPECT_EQ(pxfbuf_alloc_queue(&queue), 0);
    const int64_t n = int64_t(q.window.width) * q.window.height;
    const int64_t plane = int64_t(q.stored.width) * q.stored.height, qplane = int64_t(queue.stored.width) * queue.stored.height;
    const auto* all = static_cast<const uint8_t*>(q.matrix);
    auto* slots = static_cast<uint8_t*>(queue.matrix);
    for (int64_t i = 0; i < n; ++i)
      for (int32_t k = -32; k < 32; ++k) {
        const int32_t f = std::clamp(pfn.matrix[i] + k, 0, q.qsize - 1);
        slots[((pfn.matrix[i] + k) & 63) * qplane + i] = all[f * plane + i];
      }
  }
  ~UnevenScan() { pxfbuf_free(&queue); }
  // The record of a scan held in memory, with the queue for the extraction.
  fdaParms ram_parms(int32_t type) const {
    fdaParms p = parms(type);
    p.pxfbuf = queue;
    p.ramBuf = q;
    p.ramBuf.n_buckets = int16_t(q.qsize);
    return p;
  }
  // The analysis of `p`, its dispersion forgotten, into `out` with a one-frame intensity map of
  // its own and the log kept quiet.
  int analyse(fdaParms& p, Out& out) const {
    forget_dispersion(&p);
    OneFrame ac(q.window);
    p.ac_mat = &ac.m;
    CapturePrintf log;
    const int e = ac_fda(&p, &out.m);
    p.ac_mat = nullptr;
    return e;
  }
  // The positions relative to frame 0, smoothed over three frames as the estimate is.
  std::vector<double> smoothed() const {
    std::vector<double> c(positions.size()), out;
    for (size_t j = 0; j < c.size(); ++j) c[j] = positions[j] - positions[0];
    out = c;
    for (size_t j = 1; j + 1 < c.size(); ++j) out[j] = 0.25 * c[j - 1] + 0.5 * c[j] + 0.25 * c[j + 1];
    return out;
  }
};

TEST_F(WhiteLightDriver, ScanPositionsOfEvenAndUnevenScans) {
  // The known heights as the first pass's map and a flat intensity: an even scan gives the
  // positions 0, 1, 2, ... and one scanned with a bump of 0.3 steps in its positions gives the
  // bump back (both against the positions the scan was made at, smoothed as the estimate is).
  for (const char* kind : {"even", "jitter"}) {
    SCOPED_TRACE(kind);
    UnevenScan s(dir_, kind);
    const windowInfo& w = s.q.window;
    fdaParms p = s.ram_parms(AC_FDA_RES_GFDA_NORM);
    p.sys_avg_k0[0] = 16;
    p.percent_drop = 1;
    Out out(w);
    std::copy(s.truth.begin(), s.truth.end(), out.m.matrix);
    out.m.matrix[5] = kNoData;
    OneFrame ac(w);
    std::fill(ac.m.matrix, ac.m.matrix + s.truth.size(), uint16_t(128));
    p.ac_mat = &ac.m;
    ASSERT_EQ(ac_gfda_scan_positions(&p, &out.m), 0);
    ASSERT_EQ(p.scanPositionCount, 256);
    EXPECT_EQ(pixelGroupOffset, 2.0);
    const std::vector<double> want = s.smoothed();
    double worst = 0;
    for (int32_t j = 0; j < 256; ++j) worst = std::max(worst, std::fabs(p.scanPositions[j] - want[size_t(j)]));
    EXPECT_LT(worst, 0.03);
    if (std::string(kind) == "jitter") {
      EXPECT_GT(p.scanPositions[115] - 115, 0.25);
    }
    for (double f : p.phase_correction) EXPECT_NEAR(f, 1.0, 0.05);
    EXPECT_EQ(out.m.matrix[0], 0);
    EXPECT_EQ(out.m.matrix[5], kNoData);
    dm_free(p.scanPositions);
  }
}

TEST_F(WhiteLightDriver, ScanPositionEdgeCases) {
  UnevenScan s(dir_, "even");
  const windowInfo& w = s.q.window;
  OneFrame ac(w);
  std::fill(ac.m.matrix, ac.m.matrix + s.truth.size(), uint16_t(128));
  auto release = [](fdaParms& p) {
    dm_free(p.scanPositions);
    p.scanPositions = nullptr;
  };
  auto run = [&](fdaParms& p, int32_t flat) {
    Out out(w);
    if (flat >= 0)
      std::fill(out.m.matrix, out.m.matrix + s.truth.size(), flat);
    else
      std::copy(s.truth.begin(), s.truth.end(), out.m.matrix);
    p.ac_mat = &ac.m;
    p.sys_avg_k0[0] = 16;
    const int e = ac_gfda_scan_positions(&p, &out.m);
    return e;
  };
  {
    SCOPED_TRACE("60 frames are refused, 61 taken");
    fdaParms p = s.ram_parms(AC_FDA_RES_GFDA_NORM);
    p.nframes = 60;
    CapturePrintf log;
    EXPECT_EQ(run(p, -1), ERR_INVALID_PARAM);
    EXPECT_EQ(log.text(), "Not enough frames\n");
    p.nframes = 61;
    EXPECT_EQ(run(p, -1), 0);
    EXPECT_EQ(p.scanPositionCount, 61);
    release(p);
  }
  {
    SCOPED_TRACE("a surface within one frame: uniform positions");
    fdaParms p = s.ram_parms(AC_FDA_RES_GFDA_NORM);
    CapturePrintf log;
    ASSERT_EQ(run(p, 100 * 1024), 0);
    EXPECT_NE(log.text().find(" Not enough fringes for measurement, using standard technique\n"), std::string::npos);
    for (int32_t j = 0; j < 256; ++j) ASSERT_DOUBLE_EQ(p.scanPositions[j], j);
    release(p);
  }
  {
    // The correction needs at least 4 centre frames: a surface at two heights 7 frames apart
    // leaves frames 102 to 105 about the centre (±2 frames of each group trimmed), 3 apart; 8
    // frames apart leave 4.
    for (auto [apart, err] : {std::pair{7, int(ERR_INVALID_PARAM)}, std::pair{8, 0}}) {
      SCOPED_TRACE(apart);
      fdaParms p = s.ram_parms(AC_FDA_RES_GFDA_NORM);
      p.percent_drop = 0;
      p.sys_avg_k0[0] = 16;
      Out out(w);
      const double step = p.RamptoPhase;
      for (size_t i = 0; i < s.truth.size(); ++i)
        out.m.matrix[i] = int32_t(step * (i % 2 ? 100 + apart : 100));
      p.ac_mat = &ac.m;
      CapturePrintf log;
      EXPECT_EQ(ac_gfda_scan_positions(&p, &out.m), err);
      EXPECT_EQ(log.text().find("Not enought tilt in Correction Calculation\n") != std::string::npos, err != 0)
          << log.text();
      release(p);
    }
  }
  struct Group {
    double threshold, offset;
  } groups[] = {{0, 2}, {M_PI, 1}, {0.5, 1}, {6 * M_PI / 2, 3}};
  for (const Group& g : groups) {
    SCOPED_TRACE("threshold " + std::to_string(g.threshold));
    fdaParms p = s.ram_parms(AC_FDA_RES_GFDA_NORM);
    p.phase_correction_threshold = g.threshold;
    ASSERT_EQ(run(p, -1), 0);
    EXPECT_DOUBLE_EQ(pixelGroupOffset, g.offset);
    release(p);
  }
  {
    SCOPED_TRACE("the correction file: written, read back, a short one keeps the rest");
    const std::string file = dir_ / "phase.cor";
    fdaParms p = s.ram_parms(AC_FDA_RES_GFDA_NORM);
    std::snprintf(p.phase_correction_file, sizeof p.phase_correction_file, "%s", file.c_str());
    p.gen_phase_correction = 1;
    ASSERT_EQ(run(p, -1), 0);
    release(p);
    const std::string text = TempDir::read(file);
    std::istringstream lines(text);
    std::string line;
    int i = 0;
    for (; std::getline(lines, line); ++i) {
      char want[64];
      std::snprintf(want, sizeof want, "%.20e\t%d\t%d", p.phase_correction[i], i, i - 10);
      EXPECT_EQ(line, want);
    }
    EXPECT_EQ(i, 21);
    TempDir::write(file, "0.5\t0\t-10\n0.25\t1\t-9\n");
    fdaParms r = s.ram_parms(AC_FDA_RES_GFDA_NORM);
    std::snprintf(r.phase_correction_file, sizeof r.phase_correction_file, "%s", file.c_str());
    std::fill(std::begin(r.phase_correction), std::end(r.phase_correction), 2.0);
    ASSERT_EQ(run(r, -1), 0);
    release(r);
    EXPECT_EQ(r.phase_correction[0], 0.5);
    EXPECT_EQ(r.phase_correction[1], 0.25);
    EXPECT_EQ(r.phase_correction[2], 2.0);
    EXPECT_EQ(r.phase_correction[20], 2.0);
    // The factors scale the ten steps before the first frame (offsets -10 .. -1, lines 0-9) and
    // the ten after the last (offsets +1 .. +10, lines 11-20): with 2 before and 3 after, the
    // even scan's 256 frames rise by 255 steps and 10 x 1 + 10 x 2 more.
    std::string factors;
    for (int i = 0; i < 21; ++i) factors += (i < 10 ? "2" : i == 10 ? "1" : "3") + std::string("\t0\t0\n");
    TempDir::write(file, factors);
    fdaParms scaled = s.ram_parms(AC_FDA_RES_GFDA_NORM);
    std::snprintf(scaled.phase_correction_file, sizeof scaled.phase_correction_file, "%s", file.c_str());
    ASSERT_EQ(run(scaled, -1), 0);
    EXPECT_NEAR(scaled.scanPositions[255] - scaled.scanPositions[0], 255 + 30, 0.5);
    release(scaled);
    std::snprintf(r.phase_correction_file, sizeof r.phase_correction_file, "%s", (dir_ / "none.cor").c_str());
    CapturePrintf log;
    EXPECT_EQ(run(r, -1), ERR_CANT_OPEN_FILE);
    EXPECT_EQ(log.text(), "ERROR Opening file '" + (dir_ / "none.cor") + "'\n");
    release(r);
  }
}

TEST_F(WhiteLightDriver, GfdaHeightsOfAnUnevenScan) {
  // Scans through the whole analysis: on the uneven ones the high-2G type reads the bump of the
  // positions as height (about 140 counts), the generalised types measure the positions and give
  // the heights back; on the even ones both give the surface. Steps of 0.3, 1.7 and 5 fringes in
  // the right half keep their fringe order. Judged after the offset and the height scale (a line
  // through the errors against the true heights), which the positions' origin and the measured
  // mean step leave open; the scale is held within 0.1 % (0.15 % for the 0.3-fringe steps, whose
  // estimate drifts a little more). What is left is the position estimate's own error, about a
  // hundredth of a frame (10 counts) and up to 0.025 frames on some surfaces, far below the quarter
  // fringe (1024) of a wrong order.
  //
  // The gap connection runs at the noise threshold the application starts with, 10 % of a fringe.
  // The normal height beside a step above about 0.75 fringe is held a quarter fringe from its
  // average, so the gap jumps by nearly half a fringe between the two columns at the step; the
  // threshold leaves those points out and each side becomes its own island, brought to the mean
  // gap. At 50 % nothing is left out, the connection wraps there or not as the noise falls, and the
  // 5-fringe step (and the noisy 1.7-fringe one) comes back a fringe off on one side.
  struct Case {
    const char* kind;
    double noise;
    int seed;
    double bound;  // counts
    double scale;
  };
  for (const Case& c : {Case{"jitter", 0, 0, 12, 1e-3}, Case{"jitter0.3", 0, 0, 32, 1.5e-3},
                        Case{"jitter1.7", 0, 0, 12, 1e-3}, Case{"jitter5", 0, 0, 12, 1e-3},
                        Case{"jitter1.7", 1, 1, 32, 1e-3}, Case{"even", 0, 0, 16, 1e-3},
                        Case{"even0.3", 0, 0, 32, 1.5e-3}, Case{"even1.7", 0, 0, 32, 1e-3},
                        Case{"even5", 0, 0, 32, 1e-3}}) {
    SCOPED_TRACE(std::string(c.kind) + " noise " + std::to_string(c.noise));
    UnevenScan s(dir_, c.kind, c.noise, c.seed);
    const windowInfo& w = s.q.window;
    auto errors = [&](int32_t type, double* scale) {
      fdaParms p = s.ram_parms(type);
      p.min_mod_pct = 2;
      p.noise_thresh = 10;
      forget_dispersion(&p);
      Out out(w);
      OneFrame ac(w);
      p.ac_mat = &ac.m;
      EXPECT_EQ(ac_fda(&p, &out.m), 0);
      double sx = 0, sy = 0, sxx = 0, sxy = 0;
      int64_t cnt = 0;
      for (size_t i = 0; i < s.truth.size(); ++i) {
        if (!dm_valid(out.m.matrix[i])) continue;
        const double x = s.truth[i], y = double(out.m.matrix[i]) - s.truth[i];
        sx += x, sy += y, sxx += x * x, sxy += x * y, ++cnt;
      }
      EXPECT_GT(cnt, int64_t(s.truth.size() * 9 / 10));
      const double b = (cnt * sxy - sx * sy) / (cnt * sxx - sx * sx), a = (sy - b * sx) / double(cnt);
      double worst = 0;
      for (size_t i = 0; i < s.truth.size(); ++i)
        if (dm_valid(out.m.matrix[i]))
          worst = std::max(worst, std::fabs(double(out.m.matrix[i]) - s.truth[i] - a - b * s.truth[i]));
      *scale = b;
      return worst;
    };
    const bool uneven = std::string(c.kind).starts_with("jitter");
    double scale_high;
    if (uneven)
      EXPECT_GT(errors(AC_FDA_RES_HIGH_2G, &scale_high), 100);
    else
      EXPECT_LT(errors(AC_FDA_RES_HIGH_2G, &scale_high), 4);
    // Both generalised types measure the positions and take the high-2G pass with them.
    for (int32_t type : {AC_FDA_RES_GFDA_NORM, AC_FDA_RES_GFDA_HIGH}) {
      SCOPED_TRACE(type);
      double scale_gfda;
      EXPECT_LT(errors(type, &scale_gfda), c.bound);
      EXPECT_LT(std::fabs(scale_gfda), c.scale);
    }
  }
}

// The high-2G unwrap moved each phase height of region 0 by the whole fringes its count says,
// and counted only inside the region: numpy on the dumps of the phase heights before and after it
// and of the count. Answers the largest miss, the points moved, the counts outside the region and
// the counts left in the second count (cleared after the connection).
std::string unwrap_check(const std::string& diag) {
  const std::string py =
      "import sys, numpy as np; sys.path.insert(0, sys.argv[1]); from read_data_file import read\n"
      "d = sys.argv[2]; b0 = read(d + '/fda0_high_orig.dat')[0].astype(np.int64)\n"
      "b1 = read(d + '/fda0_fda_connect_pre.dat')[0].astype(np.int64); o = read(d + '/fda0_wrap1.dat')[0].astype(np.int64)\n"
      "v = b1 < 2147483640\n"
      "o2 = read(d + '/fda0_wrap2.dat')[0].astype(np.int64)\n"
      "df = read(d + '/fda0_diff.dat')[0].astype(np.int64); go = read(d + '/fda0_gap_orig.dat')[0].astype(np.int64)\n"
      "both = (df < 2147483640) & (go < 2147483640); s = df[both] - go[both]\n"
      "print(int(np.abs(b1[v] - b0[v] + 4096 * o[v]).max()), int((o[v] != 0).sum()), int((o[~v] != 2147483640).sum()),\n"
      "      int((o2 != 0).sum()), int(s.max() - s.min()) if s.size else -1)\n";
  return run_shell("/usr/bin/python3 -c \"" + py + "\" " + std::string(TS_TEST_DATA) + "/../../tools " + diag);
}

TEST_F(WhiteLightDriver, EveryTypeDumpsOnlyWhatIsAskedAndAllOfIt) {
  // Without the diagnostic switches no type writes a file (nor the folder); the generalised types'
  // high-2G pass is dumped with the others when asked; the text dumps make their folder as the
  // binary ones do, so the first of a run is there.
  UnevenScan even(dir_, "even"), jitter(dir_, "jitter");
  struct Case {
    int32_t type;
    int save_state, text;
    std::vector<const char*> want;  // files that must be there; none at all when empty
  };
  const Case cases[] = {
      {AC_FDA_RES_NONE, 0, 0, {}},
      {AC_FDA_RES_HIGH_2G, 0, 0, {}},
      {AC_FDA_RES_GFDA_NORM, 0, 0, {}},
      {AC_FDA_RES_GFDA_HIGH, 0, 0, {}},
      {AC_FDA_RES_GFDA_NORM, 1, 0, {"gfda_high2g_in.dat", "fda_out.dat"}},
      {AC_FDA_RES_GFDA_HIGH, 1, 0, {"gfda_high2g_in.dat", "fda_out.dat"}},
      {AC_FDA_RES_HIGH_2G, 0, 1, {"FDA0_Norm_Matrix.prn", "FDA0_Phase_Matrix.prn"}},
      {AC_FDA_RES_HIGH_2G,
       1,
       0,
       {"fda_norm_raw.dat", "fda0_high_orig.dat", "fda0_wrap1.dat", "fda0_fda_connect_pre.dat", "fda0_fda_connect.dat",
        "fda0_diff.dat", "fda0_high_unwrap.dat", "fda0_wrap2.dat", "fda_smooth_out.dat", "fda_user_gen_region_mat.dat"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " saveState " + std::to_string(c.save_state) + " text " +
                 std::to_string(c.text));
    const std::string diag = dir_ / ("case" + std::to_string(n++));
    fda_set_diag_dir(diag.c_str());
    mathcad_save = c.text;
    // The high-2G dumps from a scan whose jittered positions leave phase heights to unwrap.
    const bool unwrapped = c.type == AC_FDA_RES_HIGH_2G && c.save_state;
    UnevenScan& s = unwrapped ? jitter : even;
    fdaParms p = s.ram_parms(c.type);
    p.saveState = c.save_state;
    // A region generator that gives every point region 0, as no generator does.
    if (unwrapped)
      p.gen_region_map = [](fdaParms*, const datamat*, int32_t, shortmat* r) {
        std::fill(r->matrix, r->matrix + int64_t(r->window.width) * r->window.height, int16_t(0));
        return 0;
      };
    Out out(s.q.window);
    {
      CapturePrintf quiet;
      EXPECT_EQ(s.analyse(p, out), 0);
    }
    const std::vector<std::string> got = TempDir::entries_of(diag);
    if (c.want.empty()) {
      EXPECT_EQ(got, std::vector<std::string>{});
    }
    for (const char* name : c.want) EXPECT_NE(std::find(got.begin(), got.end(), name), got.end()) << name;
    if (unwrapped) {
      std::istringstream check(unwrap_check(diag));
      int64_t worst = -1, moved = -1, outside = -1, left = -1, gapSpread = -1;
      check >> worst >> moved >> outside >> left >> gapSpread;
      EXPECT_EQ(worst, 0) << check.str();
      EXPECT_GT(moved, 0) << "some phase heights moved";
      EXPECT_EQ(outside, 0) << "the count is restricted to the region";
      EXPECT_EQ(left, 0) << "the count starts again from 0 after the connection";
      // The difference dump is the phase height less the normal height and the mean gap: the
      // original gap less one constant (to the truncation of the gap's count).
      EXPECT_GE(gapSpread, 0) << check.str();
      EXPECT_LE(gapSpread, 1) << check.str();
    }
    if (c.text) {
      // The text dump reads back as a matrix of the window's shape.
      const std::string shape = run_shell("/usr/bin/python3 -c \"import numpy,sys; print(numpy.loadtxt(sys.argv[1]).shape)\" " +
                                          diag + "/FDA0_Norm_Matrix.prn");
      EXPECT_EQ(shape, "(" + std::to_string(s.q.window.height) + ", " + std::to_string(s.q.window.width) + ")\n");
    }
  }
  mathcad_save = 0;
}

}  // namespace
namespace {

TEST_F(WhiteLightDriver, BroadbandStepsComeBackAtTheirHeight) {
  // Scans under a broadband source (tools/make_swl_scan.py "broadN-B": a plane whose right half
  // stands N fringes higher, the fringes of 41 wavelengths of a Gaussian spectrum of B nm summed):
  // each half at its own height, every point kept and within the bound of it. The high-2G gap
  // connection at 50 % of a fringe is held to 20 %, so the points beside the step stay out of it
  // and no side lands a fringe off. (The plane rises a third of a fringe a pixel, too steep for
  // the smooth type's phase connection.)
  // The generalised types keep a small bias of the positions they measure (about 100 counts at
  // 200 nm), judged against the mean of each half.
  struct Case {
    const char* kind;
    int32_t type;
    float thresh;
    double bound;  // counts, about each half's mean error
  };
  const Case cases[] = {
      {"broad1.7-120", AC_FDA_RES_HIGH_2G, 50, 8},   {"broad5-120", AC_FDA_RES_HIGH_2G, 50, 8},
      {"broad1.7-120", AC_FDA_RES_HIGH_2G, 10, 8},   {"broad2.5-200", AC_FDA_RES_HIGH_2G, 50, 8},
      {"broad5-60", AC_FDA_RES_HIGH_2G, 50, 8},      {"broad2.5-200", AC_FDA_RES_GFDA_NORM, 10, 150},
      {"broad5-60", AC_FDA_RES_GFDA_HIGH, 10, 150},  {"broad2.5-120", AC_FDA_RES_GFDA_HIGH, 50, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " type " + std::to_string(c.type) + " threshold " + std::to_string(c.thresh));
    UnevenScan s(dir_, c.kind);
    const windowInfo& w = s.q.window;
    fdaParms p = s.ram_parms(c.type);
    p.min_mod_pct = 2;
    p.noise_thresh = c.thresh;
    forget_dispersion(&p);
    Out out(w);
    OneFrame ac(w);
    p.ac_mat = &ac.m;
    {
      CapturePrintf log;
      ASSERT_EQ(ac_fda(&p, &out.m), 0);
    }
    double sum[2] = {0, 0};
    int64_t cnt[2] = {0, 0};
    for (size_t i = 0; i < s.truth.size(); ++i) {
      ASSERT_TRUE(dm_valid(out.m.matrix[i])) << i;
      const int half = int64_t(i) % w.width >= w.width / 2;
      sum[half] += double(out.m.matrix[i]) - s.truth[i], ++cnt[half];
    }
    const double left = sum[0] / double(cnt[0]), right = sum[1] / double(cnt[1]);
    EXPECT_LT(std::fabs(right - left), c.bound + 100) << "left " << left << " right " << right;
    double worst = 0;
    for (size_t i = 0; i < s.truth.size(); ++i) {
      const int half = int64_t(i) % w.width >= w.width / 2;
      worst = std::max(worst, std::fabs(double(out.m.matrix[i]) - s.truth[i] - (half ? right : left)));
    }
    EXPECT_LT(worst, c.bound);
    if (c.type == AC_FDA_RES_HIGH_2G) {
      EXPECT_LT(std::fabs(left), c.bound);
    }
  }
}

TEST_F(WhiteLightDriver, GeneralisedTypesOnStepsOfAGentlePlane) {
  // Scans made from the physics alone (tools/broadband_step_scan.py N-B-T: a plane rising T
  // fringes across 32 x 16 pixels whose right half stands N fringes higher, under a spectrum
  // Gaussian in wavelength of B nm, peak frames and contrasts as the acquisition finds them). The
  // heights near any one frame fill only a part of the pixel groups that measure the scan's
  // steps, too little to fix a fringe: those steps stay nominal, and both generalised types give
  // the surface as the high-2G type does, every point within a few counts, at either threshold.
  for (const char* file : {"broadband_step2.5-200-0.5.swl", "broadband_step5-60-0.5.swl"}) {
    UnevenScan s(std::string(TS_TEST_DATA) + "/white_light/" + file);
    ASSERT_EQ(s.truth.size(), size_t(32 * 16));
    for (int32_t type : {AC_FDA_RES_GFDA_NORM, AC_FDA_RES_GFDA_HIGH})
      for (float thresh : {10.f, 50.f}) {
        SCOPED_TRACE(std::string(file) + " type " + std::to_string(type) + " threshold " + std::to_string(thresh));
        fdaParms p = s.ram_parms(type);
        p.min_mod_pct = 2;
        p.noise_thresh = thresh;
        Out out(s.q.window);
        ASSERT_EQ(s.analyse(p, out), 0);
        double worst = 0;
        for (size_t i = 0; i < s.truth.size(); ++i) {
          ASSERT_TRUE(dm_valid(out.m.matrix[i])) << i;
          worst = std::max(worst, std::fabs(double(out.m.matrix[i]) - s.truth[i]));
        }
        EXPECT_LT(worst, 8);
      }
  }
}

}  // namespace

}  // namespace white_light_analysis_test
