// The top-surface analysis of white-light signals: each pixel's signal is matched against a
// template made from the instrument's own average fringe signal (the system characterisation),
// to find the top surface of a part and, under a transparent film, a second surface and the
// film's thickness. One object serves a whole analysis run; each worker thread evaluates its
// pixels with its own thread record, the object itself being only read while they run.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

// One length of complex in-place transforms with its buffer. The plans are made only where a
// transform is run; the thread records use the buffer alone.
struct FftPair {
  FftPair() = default;
  ~FftPair() { release(); }
  FftPair(const FftPair&) = delete;
  FftPair& operator=(const FftPair&) = delete;
  // A buffer of n complex values, zero, and with `plans` the two plans; false on no memory.
  bool init(int32_t n, bool plans);
  void release();
  // b_k = sum_j x_j e^(+2 pi i j k / n), unnormalised.
  void to_spectrum();
  // b_j = (1/n) sum_k x_k e^(-2 pi i j k / n).
  void to_signal();
  double* re(int32_t i) { return buf + 2 * i; }
  double* buf = nullptr;  // n interleaved (re, im) pairs
  int32_t n = 0;
  void* fwd = nullptr;
  void* bwd = nullptr;
};

struct TopSurfacePeak {
  double gap = 0;
  double highSurf = 0;
  double normSurf = 0;
  int32_t frame = -1;
  double merit = 0;
};

// Settings and the values the set-up derives from them (see TopSurfaceAnalysis).
struct TopSurfaceParms {
  uint8_t flagDebug = 0;
  int32_t n_sys = -1;
  uint8_t flagCentreTemplate = 1;
  uint8_t flagFindThickness = 0;
  uint8_t flagTopSurface = 0;
  uint8_t flagRectWindow = 0;
  int32_t peakMode = 0;  // 0 the largest merit peak, 1 the first from the top of the scan
  uint8_t flagPrescan = 1;
  int32_t FlagIncrement = 4;
  double bandThreshold = 0.3;
  double bandEdge = 0.0625;
  double bandExtend = 2.0;
  double envelopeEdge = 0.0625;
  int32_t templateWidth = 21;
  double patternThreshold = 0.4;
  double FilmIndex = 1.45;
  double ObliquityCorrection = 1.0;
  int32_t n_ex = -1;
  int32_t meritStep = 3;
  int32_t leftLimit = 3, rightLimit = 3;
  double MeritThreshold = 0.4;
  double minThick = 1e-6;
  int32_t useSecondPeakLogic = 0;
  double secondMin2 = 0, secondMax2 = 10;
  int32_t multiPeak = 0;
  int32_t maxPeaks = 2;
  int32_t LSQ = 0;
  double minMod = 0.03;
  double grayMax = 255;
  double scanStep = 80.66142199128e-9;
  double k0 = 0;
  double framesPerFringe = 0;
  double phaseStep = 0;
  double prescanC1 = 0, prescanC2 = 0;
  int32_t roundedFrames = 0;
  int32_t kMin = 0, kMax = 0;
};

struct TopSurfaceTemplate {
  int32_t zmin = 0, zmax = 0, zwidth = 0;
  std::vector<double> weights;
  FftPair templateFft;  // its buffer holds the template samples
  int32_t offset = -100;
  double lsqMatrix[3][3] = {};
  double lsqInverse[3][3] = {};
  double templateEnergy = 0, windowEnergy = 0;
  double templateEnergyPerFrame = 0, windowEnergyPerFrame = 0;
  double corrScale = 0, meritScale = 0;
  double MinModGL = 0, MinMod2 = 0;
};

// One worker's arrays, n_ex of each, made once before a run.
struct TopSurfaceThreadData {
  std::vector<double> merit, meritTrim, signal, lsqInten;
  std::vector<uint8_t> flags;
  FftPair corr;  // inten_corr, the complex correlation or fitted amplitude per position
  int32_t nEvaluated = 0, nProcessed = 0, nValid = 0;
  int32_t holdPoint = -1;
  int32_t peakCount = 0;
  TopSurfacePeak peaks[5];
};

// What one evaluation answers; surfaces and thicknesses are phases k0 x z (z relative to the
// middle frame), kTopSurfaceNone when not found.
constexpr double kTopSurfaceNone = 1.7e308;
struct TopSurfaceResult {
  double normSurf = kTopSurfaceNone, highSurf = kTopSurfaceNone;
  double normThick = kTopSurfaceNone, highThick = kTopSurfaceNone;
  double zbest1Fine = -1, zbest2Fine = -1;
  uint8_t validMask_1 = 0, validMask_2 = 0;
  double lsqIntensity = -1;
  double reserved = -1;
  int32_t intenPosition = -1;
};

class TopSurfaceAnalysis {
 public:
  static constexpr int32_t kMaxSamples = 4096;
  TopSurfaceAnalysis() = default;
  virtual ~TopSurfaceAnalysis() = default;
  TopSurfaceAnalysis(const TopSurfaceAnalysis&) = delete;
  TopSurfaceAnalysis& operator=(const TopSurfaceAnalysis&) = delete;

  static int32_t MaxSamples() { return kMaxSamples; }
  // Adds one pixel's signal, padded by the caller to `length` samples (a power of two), to the
  // system characterisation; a signal without spectrum is not counted. Answers its peak amplitude.
  double AccumulateSystemSignal(const double* signal, int32_t length);
  // True (failure) when nothing was accumulated, else the sums become means.
  bool FinishSystemChar();
  // Template, band, limits and thresholds for signals of n_ex frames; true when the band is
  // empty (or n_ex or the characterisation is unusable).
  bool SetUp(int32_t n_ex);
  // Makes the arrays of thread record `row` (once); false on no memory or a bad row.
  bool InitThreadData(int32_t row);
  // Evaluates the signal the caller put in the row's `signal`.
  void EvaluatePixel(int32_t row, TopSurfaceResult* r);
  void setSecondPeakLogic(int32_t flag, double lo, double hi);
  // Records made so far (the films code makes one per worker).
  int32_t threadRows() const { return int32_t(threadData.size()); }

  TopSurfaceParms cta;
  TopSurfaceTemplate ctaVar;
  FftPair sysFft;
  std::vector<double> pixAmp, pixPhase, sysAmp, sysPhase;
  int32_t sysCount = 0;
  std::vector<std::unique_ptr<TopSurfaceThreadData>> threadData;

  // The steps of the evaluation, on one row (public for the tests of the edge cases).
  struct Range {
    int32_t first, last, raw;
  };
  Range PreScan(TopSurfaceThreadData& t, int32_t h) const;
  void Merit(TopSurfaceThreadData& t, bool prescan, int32_t h) const;
  int32_t MeritInLineWithPeak(TopSurfaceThreadData& t, int32_t* intenPosition) const;
  int32_t MeritLsqInLineWithPeak(TopSurfaceThreadData& t, int32_t* intenPosition) const;
  int32_t FindPeak(const TopSurfaceThreadData& t) const;
  void SuppressPeak(TopSurfaceThreadData& t, int32_t p, int32_t q) const;
  double FinePeak(const TopSurfaceThreadData& t, int32_t p) const;
  double PeakPhase(const TopSurfaceThreadData& t, int32_t p, double x) const;
  double prescanValue(const double* s, int32_t pos) const;
  bool meritAt(TopSurfaceThreadData& t, int32_t pos) const;
  bool flaggedMeritAt(TopSurfaceThreadData& t, int32_t pos) const;
  int32_t step() const { return cta.LSQ ? 1 : (cta.meritStep > 0 ? cta.meritStep : 1); }

 private:
  bool BuildTemplate();
  void SetThresholds();
  void holdPointDump(TopSurfaceThreadData& t);
};

// The system characterisation file: "SystemCharData ", the count, the scan step and one line of
// amplitude and phase per bin. Each answers true on failure.
bool WriteSystemChar(TopSurfaceAnalysis* a, const char* path);
bool WriteSystemCharTo(TopSurfaceAnalysis* a, FILE* f);
bool ReadSystemChar(TopSurfaceAnalysis* a, FILE* f);
