// The roughness/waviness map cell of the advanced texture application. It conditions the
// application's height map (edge trim, spikes, kernel filter, form removal against an optional
// reference area, test mask, hole fill), then splits it with one forward FFT into the waviness
// band (longer than the low cutoff), the roughness band (between the cutoffs) and the
// high-frequency band (shorter than the high cutoff). It keeps each map with its own valid flag
// and accessor so that one processing feeds every result, plot and profile cell below it, and
// computes the material-ratio curve and the roughness volume only when a reader asks.
#pragma once
#include <cstdint>
#include <vector>

#include "analysis/texture/statistics/material_ratio.h"
#include "analysis/texture/statistics/surface_area_volume.h"
#include "cells/map_cell.h"
#include "core/records.h"
#include "core/result_records.h"
#include "cells/message_codes.h"

class BoolPC;
class NumPC;
class ParamCell;
class SelPC;
class PvDC;

namespace adv_text {
// The results the cell stores for its value cells, in this order.
enum Result : int {
  kImax, kISizeX, kISizeY, kIArea, kISurfArea, kISurfAreaRatio, kRArea, kRSurfArea, kRSurfAreaRatio,
  kRVolume, kWArea, kWSurfArea, kWSurfAreaRatio, kResultCount
};
// The peak/valley records.
enum Record : int { kSrcPv, kRefPv, kSumPv, kInputPv, kRoughPv, kWaveyPv, kHighfPv, kRecordCount };
// Messages of its own.
constexpr int32_t kMsgEmptyRefMask = 366;
constexpr int32_t kMsgImproperRefMask = 593;
constexpr int32_t kMsgEmptyTestMask = 367;
constexpr int32_t kMsgImproperTestMask = 595;
constexpr int32_t kMsgImproperDefaultMask = 590;
constexpr int32_t kMsgInvalidWavelength = 633;
constexpr int32_t kMsgInvalidWavelengthEntry = 670;
constexpr int32_t kMsgClipOrder = 578;
}  // namespace adv_text

class AdvTextMatDC : public MatDC {
  TS_OBJECT(AdvTextMatDC)
 public:
  AdvTextMatDC() = default;
  explicit AdvTextMatDC(rt::ArchiveInit a) : MatDC(a) {}
  AdvTextMatDC(const AdvTextMatDC&) = delete;
  AdvTextMatDC& operator=(const AdvTextMatDC&) = delete;

  // "masterModel:": label, ident, the application's six converters, then the cell tree.
  static AdvTextMatDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  AdvTextMatDC* createParameters();
  AdvTextMatDC* createAttributes();
  AdvTextMatDC* createResults();
  AdvTextMatDC* createPlots();

  DataCell* process() override;
  AdvTextMatDC* calcAfcInfo();
  AdvTextMatDC* calcRVolumeInfo();
  AdvTextMatDC* requestAfcInfo() { return afcValid_ ? this : calcAfcInfo(); }
  AdvTextMatDC* requestRVolumeInfo() { return volValid_ ? this : calcRVolumeInfo(); }
  DataCell* reset(int32_t flags) override;
  DataCell* clear() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent() const;

  int32_t srcDataValid() const { return srcValid_; }
  int32_t refDataValid() const { return refValid_; }
  int32_t hiDataValid() const { return hiValid_; }
  int32_t midDataValid() const { return midValid_; }
  int32_t loDataValid() const { return loValid_; }
  int32_t afcInfoValid() const { return afcValid_; }
  int32_t rVolumeInfoValid() const { return volValid_; }
  datamat* srcMatPtr() { return &src_; }
  datamat* refMatPtr() { return &ref_; }
  datamat* hiMatPtr() { return &hi_; }
  datamat* midMatPtr() { return &mid_; }
  datamat* loMatPtr() { return &lo_; }
  peakvalInfo* pvInfo(adv_text::Record r) { return &pvs_[r]; }
  afcInfo* afcInfoPtr() { return &afc_; }
  rVolumeInfo* rVolumeInfoPtr() { return &vol_; }
  windowInfo* processedWindow() { return &processed_; }
  double radius() const { return radius_; }
  double resultValue(adv_text::Result r) const { return results_[r]; }
  PvDC* pvDC(adv_text::Record r) const { return pvDCs_[r]; }
  // A parameter or attribute cell by ident, for scripts and tests.
  ParamCell* cell(const char* ident) const;

  // By-name forms.
  void* srcMatRecord() { return &src_; }
  void* refMatRecord() { return &ref_; }
  void* hiMatRecord() { return &hi_; }
  void* midMatRecord() { return &mid_; }
  void* loMatRecord() { return &lo_; }
  void* srcPvRecord() { return &pvs_[adv_text::kSrcPv]; }
  void* refPvRecord() { return &pvs_[adv_text::kRefPv]; }
  void* sumPvRecord() { return &pvs_[adv_text::kSumPv]; }
  void* inputPvRecord() { return &pvs_[adv_text::kInputPv]; }
  void* roughPvRecord() { return &pvs_[adv_text::kRoughPv]; }
  void* waveyPvRecord() { return &pvs_[adv_text::kWaveyPv]; }
  void* highfPvRecord() { return &pvs_[adv_text::kHighfPv]; }
  void* afcInfoRecord() { return &afc_; }
  void* rVolumeInfoRecord() { return &vol_; }
  void* windowInfoRecord() { return &processed_; }
  rt::Object* srcPvDC() const { return obj(adv_text::kSrcPv); }
  rt::Object* refPvDC() const { return obj(adv_text::kRefPv); }
  rt::Object* sumPvDC() const { return obj(adv_text::kSumPv); }
  rt::Object* inputPvDC() const { return obj(adv_text::kInputPv); }
  rt::Object* roughPvDC() const { return obj(adv_text::kRoughPv); }
  rt::Object* waveyPvDC() const { return obj(adv_text::kWaveyPv); }
  rt::Object* highfPvDC() const { return obj(adv_text::kHighfPv); }

 private:
  rt::Object* obj(adv_text::Record r) const;
  // The steps of process; each answers 0 or the message number to show (-1: stop silently).
  int32_t condition(const datamat* app, double lateralRes);
  int32_t splitBands(double lateralRes, double pixel);
  int32_t clipRoughness();
  // Area results of a band: its valid count and, where there are triangles, surface area and ratio.
  int32_t areaResults(const datamat* m, double pixel, adv_text::Result area);
  // The sum record takes a band's extremes where they exceed its own.
  void widenSum(const peakvalInfo& band);
  // The message of a failure: shown, the abort flag set.
  void fail(int32_t message);
  void freeMaps();
  double number(NumPC* c) const;
  int32_t selection(SelPC* c) const;
  void writeNumber(NumPC* c, double v);
  void writeSelection(SelPC* c, int32_t key);
  void writeState(BoolPC* c, int32_t state);
  void addParameter(ParamCell* c);

  datamat src_{}, ref_{}, hi_{}, mid_{}, lo_{};
  // Parameter then attribute, per setting; then the four parameters without attribute.
  SelPC* filterType_[2] = {};
  SelPC* filterSize_[2] = {};
  BoolPC* filterTrim_[2] = {};
  SelPC* cutoffShape_[2] = {};
  NumPC* trimCount_[2] = {};
  SelPC* trimMode_[2] = {};
  SelPC* removeType_[2] = {};
  SelPC* lowMode_[2] = {};
  NumPC* lowFreq_[2] = {};
  NumPC* lowWave_[2] = {};
  SelPC* highMode_[2] = {};
  NumPC* highFreq_[2] = {};
  NumPC* highWave_[2] = {};
  BoolPC* spikes_[2] = {};
  NumPC* spikeHeight_[2] = {};
  SelPC* volumeType_[2] = {};
  SelPC* fill_[2] = {};
  NumPC* fillMax_[2] = {};
  SelPC* calcHi_ = nullptr;
  SelPC* calcLo_ = nullptr;
  NumPC* loClip_ = nullptr;
  NumPC* hiClip_ = nullptr;
  std::vector<ParamCell*> listened_;
  PvDC* pvDCs_[adv_text::kRecordCount] = {};
  peakvalInfo pvs_[adv_text::kRecordCount] = {};
  windowInfo processed_{};
  double radius_ = 0;
  int32_t afcValid_ = 0, volValid_ = 0;
  afcInfo afc_{};
  rVolumeInfo vol_{};
  int32_t srcValid_ = 0, refValid_ = 0, hiValid_ = 0, midValid_ = 0, loValid_ = 0;
  rt::Object* height_ = nullptr;
  rt::Object* lateral_ = nullptr;
  rt::Object* linear_ = nullptr;
  rt::Object* area_ = nullptr;
  rt::Object* volume_ = nullptr;
  rt::Object* spatialFreq_ = nullptr;
  double results_[adv_text::kResultCount] = {};
  int32_t bandTrimPasses_ = 5;
  int32_t notify_ = 1;
};
