// The point-trace cell: the intensity of chosen camera pixels over the frames of an acquisition,
// one trace (intensity against frame number) per pixel, with each trace's peak, valley, length and
// span and, when a plot asks, its FFT spectrum, its spectrum against optical path difference over
// the wave monitor's phases and its FDA phase. Interactive cells trace the points a user places on
// a filled map plot; fixed cells hold the one trace their data source chooses (a calibration
// pixel). The traces come from the data source through the operation names its creator sets.
//
// Its "Trace Location" child reports where each traced pixel lies in the camera and in the
// window of the acquired frames.
#pragma once
#include <cstdint>
#include <vector>

#include "core/records.h"
#include "core/result_records.h"
#include "model/cells/data_set.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/result_groups.h"

class BoolPC;
class SelPC;
class PtTraceLocDC;

class PtTraceDC : public DataSet {
  TS_OBJECT(PtTraceDC)
 public:
  // Options: what the cell offers.
  static constexpr uint32_t kInteractive = 0x0001, kNormalise = 0x0100, kWindowType = 0x0200,
                            kIntensCorrection = 0x1000, kDataSource = 0x2000, kCalMarker = 0x10000;
  // Plots: the derived curves that exist.
  static constexpr uint32_t kFftPlot = 0x2, kOpdPlot = 0x4, kFdaPlot = 0x8;
  enum Kind : int { kTrace = 0, kFft = 1, kOpd = 2, kFda = 3 };

  PtTraceDC() = default;
  explicit PtTraceDC(rt::ArchiveInit a) : DataSet(a) {}
  static PtTraceDC* masterModelOptionsResultsPlots(const rt::Class* cls, rt::Object* model, int32_t options,
                                                   int32_t results, int32_t plots);
  static PtTraceDC* withMasterModel(const rt::Class* cls, rt::Object* model);

  // ---- set up by the creators
  PtTraceDC* acSrcIndex(int32_t i);
  int32_t acSrcIndex() const { return acSrcIndex_; }
  PtTraceDC* windowInfoSelector(rt::Sel s);
  rt::Sel windowInfoSelector() const { return windowSel_; }
  PtTraceDC* setIntensCorrSEL(rt::Sel s);
  PtTraceDC* setWmDataMgr(rt::Object* mgr);
  rt::Object* getWmDataMgr() const { return wmDataMgr_; }
  // Keeps a deep copy of the points (PointF); with update 1 the traces are taken at once.
  PtTraceDC* traceCoordCltnUpdate(rt::OrdCltn* points, int32_t update);

  // ---- queries
  int32_t interactive() const { return options_ & kInteractive ? 1 : 0; }
  uint32_t options() const { return options_; }
  uint32_t plots() const { return plots_; }
  // 4 for a fixed cell; else 1 without a data-source parameter, else its selection.
  int32_t ptTraceDataSrc();
  rt::OrdCltn* traceCoordCltn() { return coords(); }
  rt::Object* getTraceCoordAt(int32_t i);
  void* getTraceInfoAt(int32_t i);
  void* curveCltn(Kind k) { return &kinds_[k].curves; }
  void* peakvalCltn(Kind k);
  double overallPeak(Kind k) const { return kinds_[k].peak; }
  double overallValley(Kind k) const { return kinds_[k].valley; }
  void* lengthArray(Kind k) { return &kinds_[k].lengthView; }
  void* sizeArray(Kind k) { return &kinds_[k].spanView; }
  void* window_infoPtr();
  PtTraceLocDC* locationCell();
  int32_t xPtLocCam();
  int32_t yPtLocCam();
  const rt::Class* configClass() override;

  // The by-name forms of the per-kind queries.
  void* traceInfoCltn() { return curveCltn(kTrace); }
  void* traceInfoPeakvalCltn() { return peakvalCltn(kTrace); }
  void* fftSpectInfoCltn() { return curveCltn(kFft); }
  void* fftSpectInfoPeakvalCltn() { return peakvalCltn(kFft); }
  void* opdSpectInfoCltn() { return curveCltn(kOpd); }
  void* opdSpectInfoPeakvalCltn() { return peakvalCltn(kOpd); }
  void* fdaPhaseInfoCltn() { return curveCltn(kFda); }
  void* fdaPhaseInfoPeakvalCltn() { return peakvalCltn(kFda); }
  double traceInfoOverallPeak() const { return overallPeak(kTrace); }
  double traceInfoOverallValley() const { return overallValley(kTrace); }
  double fftSpectInfoOverallPeak() const { return overallPeak(kFft); }
  double fftSpectInfoOverallValley() const { return overallValley(kFft); }
  double opdSpectInfoOverallPeak() const { return overallPeak(kOpd); }
  double opdSpectInfoOverallValley() const { return overallValley(kOpd); }
  double fdaPhaseInfoOverallPeak() const { return overallPeak(kFda); }
  double fdaPhaseInfoOverallValley() const { return overallValley(kFda); }
  void* traceLengthArray() { return lengthArray(kTrace); }
  void* traceSizeArray() { return sizeArray(kTrace); }
  void* fftSpectLengthArray() { return lengthArray(kFft); }
  void* fftSpectSizeArray() { return sizeArray(kFft); }
  void* opdSpectLengthArray() { return lengthArray(kOpd); }
  void* opdSpectSizeArray() { return sizeArray(kOpd); }
  void* fdaPhaseLengthArray() { return lengthArray(kFda); }
  void* fdaPhaseSizeArray() { return sizeArray(kFda); }
  int32_t fftSpectInfoValid() const { return curvesValid(kFft); }
  int32_t opdSpectInfoValid() const { return curvesValid(kOpd); }
  int32_t fdaPhaseInfoValid() const { return curvesValid(kFda); }
  PtTraceDC* requestFftSpectrumInfo() { return requestCurves(kFft); }
  PtTraceDC* requestOpdSpectrumInfo() { return requestCurves(kOpd); }
  PtTraceDC* requestFdaPhaseInfo() { return requestCurves(kFda); }

  // ---- derived curves
  int32_t curvesValid(Kind k) const;
  PtTraceDC* requestCurves(Kind k);
  PtTraceDC* calcFftSpectrumInfo();
  PtTraceDC* calcOpdSpectrumInfo();
  PtTraceDC* calcFdaPhaseInfo();

  // ---- buttons
  PtTraceDC* gcSetCalMarkers();
  PtTraceDC* gcGetFixedTraceData();

  // ---- listing
  PtTraceDC* printOn(void* file);
  PtTraceDC* printContentsOn(void* file);

  DataCell* process() override;
  DataCell* reset(int32_t flags) override;
  DataCell* clear() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 private:
  struct Curves {
    CurveCltn curves;
    std::vector<peakvalInfo> stats;
    counted_array<peakvalInfo> statsView{};
    int32_t valid = 0;
    double peak = 0, valley = 0;
    std::vector<double> length, span;
    dbl_ary lengthView{}, spanView{};
  };
  rt::OrdCltn* coords();
  bool sizeCurves(Curves& c, size_t n);
  void sizeAll(size_t n);
  uint32_t kindBit(Kind k) const;
  ParamCell* findParam(const char* ident, bool attribute) const;
  int32_t windowType() const;
  bool normalise() const;
  // Fills the statistics of every curve of a kind; false when none has a valid point.
  bool curveStats(Curves& c);
  // The common start of a derived computation: false when it cannot run.
  bool preamble(Kind k, int32_t* m);
  void recordSpectrumSettings(int32_t window, bool normalise);
  void createTree();

  rt::Object* app_ = nullptr;
  rt::Sel windowSel_;
  rt::OrdCltn* coords_ = nullptr;
  Curves kinds_[4];
  rt::Sel intensCorrSel_;
  int32_t acSrcIndex_ = 0;
  rt::Object* wmDataMgr_ = nullptr;
  uint32_t options_ = 0, results_ = 0, plots_ = 0;
};

// "Trace Location": camera x, y and matrix index of each trace, and its x, y and index within the
// window of the acquired frames.
class PtTraceLocDC : public MnuDC {
  TS_OBJECT(PtTraceLocDC)
 public:
  PtTraceLocDC() = default;
  explicit PtTraceLocDC(rt::ArchiveInit a) : MnuDC(a) {}
  static PtTraceLocDC* withMasterModel(const rt::Class* cls, rt::Object* model);
  PtTraceLocDC* windowInfoSelector(rt::Sel s) { return windowSel_ = s, this; }
  void* array(int i) { return &views_[i]; }
  void* xLocCamArray() { return array(0); }
  void* yLocCamArray() { return array(1); }
  void* matIndexCamArray() { return array(2); }
  void* xLocDataArray() { return array(3); }
  void* yLocDataArray() { return array(4); }
  void* matIndexDataArray() { return array(5); }
  NumDC* xLocCamDC() const { return result(0); }
  NumDC* yLocCamDC() const { return result(1); }
  NumDC* matIndexCamDC() const { return result(2); }
  NumDC* xLocDataDC() const { return result(3); }
  NumDC* yLocDataDC() const { return result(4); }
  NumDC* matIndexDataDC() const { return result(5); }
  // The camera x (or y) of the first trace, truncated; the largest double without one.
  double xLocCam();
  double yLocCam();
  DataCell* process() override;
  DataCell* clear() override;
  void terminate() override;

 private:
  void resizeArrays(size_t n);
  rt::Sel windowSel_;
  std::vector<double> values_[6];
  dbl_ary views_[6]{};
};
