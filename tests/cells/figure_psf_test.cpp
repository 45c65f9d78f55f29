// The PSF map cell on circular 32 x 32 pupils: the map and the Strehl ratio against a numpy FFT
// of the same pupil zero-filled to the map's size, Marechal's approximation for small
// aberrations, the magnified centre, and the saved text as numpy reads it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/app.h"
#include "cells/figure/psf_map.h"
#include "cells/result_values.h"
#include "core/record_alloc.h"
#include "model/startup/abort_check.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "support/counting_alloc.h"
#include "support/run_shell.h"
#include "views/params/sel_pc.h"

namespace {

// A wavefront map cell: a 32 x 32 window holding a circular pupil of phase counts (2^15 a wave).
class WavefrontSource : public DataCell {
  TS_OBJECT(WavefrontSource)
 public:
  DataCell* process() override {
    setDataValid(1);
    return this;
  }
  void* datamatPtr() { return &map; }
  void* windowInfoPtr() { return &map.window; }
  datamat map{};
};

// The optical constants the cell asks of the application.
class OpticsApp : public App {
  TS_OBJECT(OpticsApp)
 public:
  double numericAperture() const { return na; }
  double wavelengthIn() const { return 632.8e-9; }
  double intfScaleFactor() const { return 1; }
  double obliquityFactor() const { return 1; }
  int32_t quorPhaseRes() const { return 1; }
  double na = 0.1;
};

}  // namespace

TS_CLASS(WavefrontSource, DataCell, "#SS@@@@**$*@@@@@c@@iiciidddii@@", rt::Archivable::no, TS_FIELDS(),
         TS_OP("datamatPtr", datamatPtr), TS_OP("windowInfoPtr", windowInfoPtr));
TS_CLASS(OpticsApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("numericAperture", numericAperture), TS_OP("wavelengthIn", wavelengthIn),
         TS_OP("intfScaleFactor", intfScaleFactor), TS_OP("obliquityFactor", obliquityFactor),
         TS_OP("quorPhaseRes", quorPhaseRes));

namespace {

constexpr int kPupil = 32;
constexpr double kCountsPerWave = 32768;

struct PsfMap : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  OpticsApp* app = rt::make<OpticsApp>();
  WavefrontSource* source =
      static_cast<WavefrontSource*>(DataCell::masterModelNew(WavefrontSource::staticClass(), app));
  PsfMatDC* psf = PsfMatDC::make(nullptr, app);
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("psf_test_" + std::to_string(getpid()));
  PsfMap() {
    userAbortFlag = 0;
    dm_init_data(&source->map);
    source->map.window = {0, 0, kPupil, kPupil};
    EXPECT_EQ(dm_alloc_data(&source->map), 0);
    source->addChild(psf);
    std::filesystem::create_directories(dir);
  }
  ~PsfMap() override {
    source->freeChildren();
    dm_free_data(&source->map);
    source->free();
    app->free();
    std::filesystem::remove_all(dir);
    userAbortFlag = 0;
  }
  // Defocus and astigmatism in waves over the unit circle inscribed in the window.
  void wavefront(double defocus, double astig) {
    for (int r = 0; r < kPupil; ++r)
      for (int c = 0; c < kPupil; ++c) {
        const double x = (c - 15.5) / 16, y = (r - 15.5) / 16;
        source->map.matrix[r * kPupil + c] =
            x * x + y * y > 1 ? kNoData
                              : int32_t(std::lround((defocus * (2 * (x * x + y * y) - 1) + astig * (x * x - y * y)) *
                                                    kCountsPerWave));
      }
  }
  void size(int32_t key) {
    static_cast<SelPC*>(psf->lookupCell("D_PSF_MAT/P_PSF_SIZE"))->selectionKey(key);
    psf->dataStale(1);
  }
  void computed() {
    psf->dataStale(1);
    psf->requestData();
    ASSERT_EQ(psf->dataValid(), 1);
  }
  std::string mapFile() {
    const std::string f = (dir / "source.map").string();
    std::ofstream(f, std::ios::binary)
        .write(reinterpret_cast<const char*>(source->map.matrix), std::streamsize(sizeof(int32_t)) * kPupil * kPupil);
    return f;
  }
};

// numpy: the pupil e^(2 pi i w) in the corner of an n x n grid, |FFT|^2 with its quadrants swapped;
// prints the Strehl ratio, Marechal's value and the normalised amplitude map.
const char* const kNumpyPsf = R"(
import sys, numpy as np
z = np.fromfile(sys.argv[1], '<i4').reshape(32, 32); n = int(sys.argv[2])
ok = z < 0x7FFFFFF8
w = np.where(ok, z, 0) / 32768.0
g = np.zeros((n, n), complex); g[:32, :32] = np.where(ok, np.exp(2j * np.pi * w), 0)
I = np.abs(np.fft.fftshift(np.fft.fft2(g))) ** 2
print(I.max() / ok.sum() ** 2, np.exp(-(2 * np.pi * w[ok].std()) ** 2))
print(' '.join('%.6f' % v for v in (np.sqrt(I) / np.sqrt(I.max())).ravel()))
)";

TEST_F(PsfMap, MatchesTheNumpyTransformOfThePupil) {
  std::ofstream(dir / "psf.py") << kNumpyPsf;
  struct Row {
    const char* name;
    int32_t n;
    double defocus, astig, marechal;  // marechal: how near exp(-(2 pi sigma)^2) comes
  } const rows[] = {{"plane wavefront", 64, 0, 0, 1e-9},
                    {"plane wavefront, 256 points", 256, 0, 0, 1e-9},
                    {"0.05 wave of defocus", 128, 0.05, 0, 0.01},
                    {"0.1 wave of defocus and astigmatism", 128, 0.1, 0.08, 0.03},
                    {"0.25 wave of defocus", 64, 0.25, 0, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    wavefront(r.defocus, r.astig);
    size(r.n);
    computed();
    std::istringstream out(
        run_shell("/usr/bin/python3 " + (dir / "psf.py").string() + " " + mapFile() + " " + std::to_string(r.n)));
    double strehl = 0, marechal = 0;
    out >> strehl >> marechal;
    ASSERT_TRUE(out) << out.str().substr(0, 300);
    const double ours = fresh_value(static_cast<NumDC*>(psf->lookupCell("D_PSF_MAT/D_STREHL")));
    EXPECT_NEAR(ours, strehl, 2e-3);
    EXPECT_NEAR(ours, marechal, r.marechal);
    if (r.defocus == 0) { EXPECT_NEAR(ours, 1, 2e-3); }
    const datamat* m = psf->datamatPtr();
    ASSERT_EQ(m->window.width, r.n);
    ASSERT_EQ(m->window.height, r.n);
    EXPECT_EQ(m->window.x, 0);
    EXPECT_EQ(m->window.y, 0);
    const double peak = psf->peakvalInfoPtr()->peak;
    ASSERT_GT(peak, 0);
    double worst = 0;
    for (int i = 0; i < r.n * r.n; ++i) {
      double v = 0;
      out >> v;
      worst = std::max(worst, std::fabs(m->matrix[i] / peak - v));
    }
    ASSERT_TRUE(out);
    EXPECT_LT(worst, 3e-3);
    if (r.defocus == 0) {
      EXPECT_EQ(psf->peakvalInfoPtr()->peak_x, r.n / 2);
      EXPECT_EQ(psf->peakvalInfoPtr()->peak_y, r.n / 2);
    }
    EXPECT_EQ(static_cast<SelPC*>(psf->lookupCell("D_PSF_MAT/A_PSF_SIZE"))->selectionKey(), r.n);
  }
}

// A map that cannot be had is the user's " Out of memory. " and stops the analysis like any
// other failure of the map: a running sequence must not go on to results of a map never made.
TEST_F(PsfMap, AMapWithoutMemoryStopsTheAnalysis) {
  wavefront(0, 0);
  const int32_t errors = app->errorCount();
  {
    CountingAllocator memory;
    memory.pass_foreign_frees();
    memory.fail_after(0);
    psf->dataStale(1);
    psf->process();
  }
  EXPECT_EQ(psf->dataValid(), 0);
  EXPECT_EQ(app->errorCount(), errors + 1);
  EXPECT_EQ(app->errorNum(), 809);
  EXPECT_EQ(userAbortFlag, 1);
}

// "HiRes" keeps a 64 x 64 map of the centre: the first dark ring of a plane wavefront lies at
// 1.22 x 1024 / 64 pixels instead of 1.22 x 64 / 32; without a numeric aperture the map is 2
// wavelengths over the aperture wide. The attribute follows only the computation.
TEST_F(PsfMap, HighResolutionShowsTheCentre) {
  wavefront(0, 0);
  app->na = 0;
  size(-64);
  EXPECT_STREQ(static_cast<SelPC*>(psf->lookupCell("D_PSF_MAT/P_PSF_SIZE"))->selectionSTR(), "HiRes");
  EXPECT_EQ(static_cast<SelPC*>(psf->lookupCell("D_PSF_MAT/A_PSF_SIZE"))->selectionKey(), 64);
  computed();
  EXPECT_EQ(static_cast<SelPC*>(psf->lookupCell("D_PSF_MAT/A_PSF_SIZE"))->selectionKey(), -64);
  const datamat* m = psf->datamatPtr();
  ASSERT_EQ(m->window.width, 64);
  EXPECT_NEAR(psf->psf().strehl, 1, 0.01);
  EXPECT_DOUBLE_EQ(psf->psf().extent, 2);
  EXPECT_EQ(psf->psf().fft_size, 1024);
  const int32_t* row = m->matrix + 32 * 64;
  int first = 33;
  while (first < 63 && row[first + 1] < row[first]) ++first;
  EXPECT_NEAR(first - 32, 1.22 * 1024 / 64, 1.0);
}

// The map's width by the numeric aperture: wavelength x 32 / (2 NA) micrometres above 1e-10,
// 16 wavelengths over the aperture at exactly 0, none at or below 1e-10 otherwise.
TEST_F(PsfMap, TheWidthFollowsTheNumericAperture) {
  wavefront(0, 0);
  size(64);
  const struct {
    double na, width;
  } rows[] = {{0.1, 0.6328 * 32 / 0.2}, {0.2, 0.6328 * 32 / 0.4}, {0, 16}, {1e-10, 0}, {-0.1, 0}, {-1e-11, 0},
              {2e-10, 0.6328 * 32 / 4e-10}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.na);
    app->na = r.na;
    computed();
    EXPECT_NEAR(psf->psf().extent, r.width, 1e-9 * std::max(1.0, r.width));
    EXPECT_EQ(psf->psf().numeric_aperture, r.na);
  }
}

// The saved text: n lines of n numbers that numpy reads, the largest the Strehl ratio; a cell not
// computed refuses.
TEST_F(PsfMap, SavedTextReadsAsTheStrehlScaledMap) {
  const std::string file = (dir / "out.psf").string();
  auto said = [&] {
    rt::CharString* t = psf->saveDataTo(file.c_str());
    std::string s = t ? t->str() : "";
    if (t) t->free();
    return s;
  };
  EXPECT_EQ(said(), " There is no data to save. ");
  for (double defocus : {0.0, 0.15}) {
    SCOPED_TRACE(defocus);
    wavefront(defocus, 0);
    size(128);
    computed();
    EXPECT_EQ(said(), "");
    std::istringstream out(run_shell("/usr/bin/python3 -c \"import numpy as np; a = np.loadtxt('" + file +
                                     "', delimiter=','); print(a.shape[0], a.shape[1], repr(a.max()))\""));
    int rows = 0, cols = 0;
    double top = 0;
    out >> rows >> cols >> top;
    ASSERT_TRUE(out) << out.str();
    EXPECT_EQ(rows, 128);
    EXPECT_EQ(cols, 128);
    EXPECT_NEAR(top, psf->psf().strehl, 6e-6);
    EXPECT_STREQ(psf->getLastDataFilePath() ? psf->getLastDataFilePath()->str() : "", file.c_str());
  }
}

}  // namespace
