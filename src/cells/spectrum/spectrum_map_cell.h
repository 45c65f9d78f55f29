// The spectrum map: the windowed log power spectrum of its source's height map (after surface
// removal), the texture statistics (aspect ratio and length of the autocorrelation lobe, spectral
// energies) and the texture lay: up to eight directions with their angle ranges, frequency bins
// and wavelengths, the directions nearest 0 and 90 degrees, and per direction the lines counted in
// its Radon projection. Its six texture angle maps and six Radon profiles are its children.
#pragma once
#include <cstdint>
#include <vector>

#include "cells/map_cell.h"
#include "cells/spectrum/texture_lay.h"
#include "core/records.h"
#include "plot_cells/plot_data_cells.h"

class NumPC;
class SelPC;
class PvDC;
class TextureAngleDC;
class RadonSlcDC;

class SpectMatDC : public MatDC {
  TS_OBJECT(SpectMatDC)
 public:
  SpectMatDC();
  explicit SpectMatDC(rt::ArchiveInit a);
  ~SpectMatDC() override;

  // "masterModel:": the cell with its whole tree.
  static SpectMatDC* make(const rt::Class* cls, rt::Object* model);

  // ---- processing
  DataCell* process() override;
  DataCell* reset(int32_t flags) override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  int32_t extract090Tolerance(int32_t index, double tolerance);
  int32_t radonTransform(int32_t index);
  int32_t radonMergeAngleData(int32_t* merged);
  SpectMatDC* sortResultsByLineCount();
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent() const;
  int32_t canDoWindowing() const { return 1; }
  rt::OrdCltn* dataSetMenuCltnWithSelectorReceiver(rt::Sel op, rt::Object* receiver);
  void terminate() override;

  // ---- accessors (index: 0..3 main slots, 4 the 0-degree slot, 5 the 90-degree slot)
  datamat* srcMatPtr();
  DataCell* srcPvDC() const { return srcPvDC_; }
  int32_t srcDataValid() const { return dataValid(); }
  int32_t crossHatchSrcDataValid() const { return crossHatchValid_; }
  peakvalInfo* srcPvInfoPtr() { return &srcPv_; }
  DataCell* textureWindowDC(int n) const { return n >= 1 && n <= 6 ? angleCells_[n - 1] : nullptr; }
  DataCell* radonProfileDC(int n) const { return n >= 1 && n <= 6 ? radonCells_[n - 1] : nullptr; }
  int32_t removeType() const;
  double filterWavLenLo() const;
  double filterWavLenHi() const;
  floatmat* realData() { return &re_; }
  floatmat* imagData() { return &im_; }
  int32_t textureLayInfoValid() const { return layValid_; }
  CurveCltn* textureLayCltn() { return &layCurves_; }
  double ampThreshold() const;
  NumPC* angTolerance090PC() const { return angleTol_; }
  double textureAngle(int32_t index) const;
  double anglesDgr(int32_t index) const;
  double peakWidthDgr(int32_t index) const;
  double spaceFrequencyBin(int32_t index) const;
  double textureWaveLength(int32_t index) const;
  // The slot's lines, contiguous, count set (0 without a list); null for other indexes.
  const textureLine* lineCount(int32_t index, int32_t* count) const;
  int32_t radonInfoValid(int32_t index) const;
  std::vector<slice*>* radonCltn(int32_t index);
  double radonPlotRMS(int32_t index) const;
  double* anglesToPlot(int32_t* count);
  double aspectRatio() const { return aspect_; }
  double autoCorrelationLength() const { return acfLength_; }
  double k1() const { return k1_; }
  double k2() const { return k2_; }
  double kSum() const { return kSum_; }
  int32_t directionCount() const { return lay_.count; }
  double includedAngle(int pair) const { return pair >= 0 && pair < 6 ? lay_.included[pair] : kNoValue; }
  // Whether the cell could be built whole (its texture lay curves exist).
  bool usable() const { return usable_; }
  DataCell* overlayPlotDC() const { return overlay_; }

  // ---- by-name forms answering records and filling out arguments
  void* srcMatRecord() { return srcMatPtr(); }
  void* srcPvInfoRecord() { return &srcPv_; }
  void* realRecord() { return &re_; }
  void* imagRecord() { return &im_; }
  void* layRecord() { return &layCurves_; }
  DataCell* textureWindow1DC() const { return angleCells_[0]; }
  DataCell* textureWindow2DC() const { return angleCells_[1]; }
  DataCell* textureWindow3DC() const { return angleCells_[2]; }
  DataCell* textureWindow4DC() const { return angleCells_[3]; }
  DataCell* textureWindow5DC() const { return angleCells_[4]; }
  DataCell* textureWindow6DC() const { return angleCells_[5]; }
  void* lineCountRecord(int32_t index, void* count);
  void* radonCltnRecord(int32_t index) { return radonCltn(index); }
  void* anglesToPlotRecord(void* count);
  int32_t radonMergeRecord(void* merged);

 private:
  // The tree (parameters, attributes, results, children, plots), built once by the factory.
  void createParams();
  void createAttribs();
  void createResults();
  void createWindows();
  void createPlots();
  // The three exits of a run.
  void publish(bool full, datamat* logPower, int* pending);
  void endRun(int err, int32_t message);
  // The slot and plot index (-1: none) of a radonTransform: index.
  LaySlot* radonSlot(int32_t index, int* plot);
  // The projections of every slot the run's radonTransform: calls will ask for, made together
  // beforehand; each call then takes its slot's.
  void projectSlots();
  // The line counts the results show, from the lists.
  void syncLineCounts();
  void warnNoIncludedAngle();
  void releaseFft();
  std::vector<NumPC*> numParams() const;

  // parameters and attributes
  SelPC* shape_ = nullptr;
  SelPC* shapeA_ = nullptr;
  SelPC* window_ = nullptr;
  SelPC* windowA_ = nullptr;
  SelPC* remove_ = nullptr;
  SelPC* removeA_ = nullptr;
  NumPC* rangeThreshold_ = nullptr;
  NumPC* rangeThresholdA_ = nullptr;
  NumPC* waveMin_ = nullptr;
  NumPC* waveMax_ = nullptr;
  NumPC* waveMinA_ = nullptr;
  NumPC* waveMaxA_ = nullptr;
  NumPC* edgeTrim_ = nullptr;
  NumPC* heightCutoff_ = nullptr;
  SelPC* dataRot_ = nullptr;
  NumPC* angleTol_ = nullptr;
  NumPC* mergeTol_ = nullptr;
  NumPC* edgeTrimA_ = nullptr;
  NumPC* heightCutoffA_ = nullptr;
  NumPC* angleTolA_ = nullptr;
  NumPC* mergeTolA_ = nullptr;
  SelPC* sort_ = nullptr;
  SelPC* sortA_ = nullptr;
  NumPC* ampThreshold_ = nullptr;
  NumPC* ampThresholdA_ = nullptr;
  NumPC* dominantCutoff_ = nullptr;
  NumPC* dominantCutoffA_ = nullptr;
  // children and converters
  DataCell* angleCells_[6] = {};
  DataCell* radonCells_[6] = {};
  rt::Object* lateral_ = nullptr;
  rt::Object* angle_ = nullptr;
  rt::Object* height_ = nullptr;
  rt::Object* linear_ = nullptr;
  DataCell* srcPvDC_ = nullptr;
  DataCell* overlay_ = nullptr;
  // the last run
  floatmat re_{};
  floatmat im_{};
  double aspect_ = kNoValue;
  double k1_ = kNoValue;
  double k2_ = kNoValue;
  double kSum_ = kNoValue;
  double acfLength_ = kNoValue;
  TextureLay lay_;
  CurveCltn layCurves_;
  float layStep_ = 1.0f;
  float layMax_ = 0.0f;
  int32_t layValid_ = 0;
  int32_t crossHatchValid_ = 0;
  double waveMinUsed_ = kNoValue;
  double waveMaxUsed_ = kNoValue;
  double anglesToPlot_[6] = {kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue};
  peakvalInfo srcPv_{};
  std::vector<slice*> radonCltns_[6];
  int32_t lineCounts_[6] = {kNoCount, kNoCount, kNoCount, kNoCount, kNoCount, kNoCount};
  // Per slot: -1, or the result of its projection made beforehand (0 or an error number).
  int projected_[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  bool usable_ = true;
};
