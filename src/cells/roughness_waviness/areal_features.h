// The areal feature cells of the advanced texture analysis. PeaksValleysDC finds the peaks and
// valleys of a height map (connected areas above, or below, a band around zero, within height and
// area limits), measures and sorts them, and publishes counts, areas, densities, spacings, their
// statistics, per-feature tables, maps and histograms. SummitsDC finds the summits (points above
// each of their four neighbours by more than a threshold) with their heights, mean heights,
// slopes and radii of curvature, and publishes the same kinds of results. The tables
// (PeaksStatsDC, ValleysStatsDC, SummitsStatsDC) compute nothing: their columns read the sorted
// per-feature arrays of their parent.
#pragma once
#include <cstdint>
#include <vector>

#include "analysis/texture/regions/peak_valley_region.h"
#include "analysis/texture/regions/summits.h"
#include "core/records.h"
#include "core/result_records.h"
#include "model/cells/data_set.h"
#include "cells/message_codes.h"

class BoolPC;
class NumPC;
class ParamCell;
class PvDC;
class SelPC;

namespace areal_features {
// The per-feature arrays of one kind, in their published order.
enum Array : int { kX, kY, kHgt, kMean, kArea, kSlope, kRadCurv, kMinExt, kMaxExt, kAspect, kAngle, kArrays };
// The measures with statistics, in order; each has maximum, minimum, mean and rms.
enum Measure : int { sHgt, sMean, sArea, sSlope, sRadCurv, sMinExt, sMaxExt, sAspect, sAngle, kMeasures };
enum Stat : int { kMax, kMin, kMeanValue, kRms, kStats };
// The summit arrays (two spare ones stay empty) and measures.
enum SummitArray : int { uHgt, uMean, uSpare1, uSpare2, uSlope, uRadCurv, uX, uY, kSummitArrays };
enum SummitMeasure : int { mHgt, mMean, mSlope, mRadCurv, kSummitMeasures };
// The program's message for a failed allocation.
}  // namespace areal_features

// Parameters listened to and re-read by an areal feature cell; shared by the two cells.
class ArealFeatureCell : public DataSet {
  TS_OBJECT(ArealFeatureCell)
 public:
  ArealFeatureCell() = default;
  explicit ArealFeatureCell(rt::ArchiveInit a) : DataSet(a) {}
  ArealFeatureCell(const ArealFeatureCell&) = delete;
  ArealFeatureCell& operator=(const ArealFeatureCell&) = delete;

  const rt::Class* configClass() override;
  uint32_t worldCoordExtent() const;
  DataCell* reset(int32_t flags) override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  // A parameter or attribute cell by ident, for scripts and tests.
  ParamCell* cell(const char* ident) const;
  // The number of full searches run, for tests of the re-sort.
  int32_t searches() const { return searches_; }

 protected:
  void addParameter(ParamCell* c);
  void addAttribute(ParamCell* c);
  // The source's map after requestData and the valid test, or null (the cell stays invalid).
  const datamat* sourceMap();
  // True when only the sort changed since the last complete search of the same source data.
  bool sortOnly();
  void searched();
  // A library error to the application, the run stopped.
  void libraryError(int err);
  // The out-of-memory message, the run stopped.
  void outOfMemory();
  void resetCustom();

  std::vector<ParamCell*> listened_;
  SelPC* sortKey_[2] = {};
  SelPC* sortDir_[2] = {};
  rt::Object* lateral_ = nullptr;
  rt::Object* linear_ = nullptr;
  rt::Object* height_ = nullptr;
  rt::Object* slope_ = nullptr;
  rt::Object* area_ = nullptr;
  rt::Object* invArea_ = nullptr;
  PvDC* pvDC_ = nullptr;
  int32_t searches_ = 0;

 private:
  // The search is current: no parameter but the sort changed and the source is the same.
  bool searchValid_ = false;
  bool sortChanged_ = false;
  double sourceStamp_ = 0;
  const void* sourceMap_ = nullptr;
};

class PeaksValleysDC : public ArealFeatureCell {
  TS_OBJECT(PeaksValleysDC)
 public:
  PeaksValleysDC() = default;
  explicit PeaksValleysDC(rt::ArchiveInit a) : ArealFeatureCell(a) {}

  static PeaksValleysDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  static PeaksValleysDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                               rt::Object* linear, rt::Object* height, rt::Object* slope,
                                               rt::Object* area, rt::Object* invArea);
  PeaksValleysDC* createParams();
  PeaksValleysDC* createAttribs();
  PeaksValleysDC* createResults();
  PeaksValleysDC* createPeaksResults();
  PeaksValleysDC* createValleysResults();
  PeaksValleysDC* createPlots();

  DataCell* process() override;
  PeaksValleysDC* sortData();
  PeaksValleysDC* calcStats();
  // False (after reporting) when the arrays cannot be sized.
  bool nPeaks(uint32_t n);
  bool nValleys(int32_t n);
  DataCell* clear() override;
  void terminate() override;

  uint32_t nPeaks() const { return nPeaks_; }
  int32_t nValleys() const { return nValleys_; }
  datamat* peaksMat() { return &peaks_; }
  datamat* valleysMat() { return &valleys_; }
  pvRegionList* peaksList() { return &plist_; }
  pvRegionList* valleysList() { return &vlist_; }
  peakvalInfo* pvInfo() { return &pv_; }
  PvDC* peakvalDC() const { return pvDC_; }
  dbl_ary* array(bool peaks, areal_features::Array a) { return peaks ? &parr_[a] : &varr_[a]; }
  double stat(bool peaks, areal_features::Measure m, areal_features::Stat s) const {
    return peaks ? pstats_[m][s] : vstats_[m][s];
  }
  // Total area, density and spacing of peaks (0..2) and valleys (3..5).
  double total(int i) const { return totals_[i]; }

  // By-name forms.
  void* peaksMatRecord() { return &peaks_; }
  void* valleysMatRecord() { return &valleys_; }
  void* peaksListRecord() { return &plist_; }
  void* valleysListRecord() { return &vlist_; }
  void* pvInfoRecord() { return &pv_; }
  rt::Object* peakvalObject() const;
  template <int A>
  void* peakArray() { return &parr_[A]; }
  template <int A>
  void* valleyArray() { return &varr_[A]; }

 private:
  bool sizeArrays(dbl_ary* arrays, int32_t n);
  void fillArrays(const pvRegionList& list, dbl_ary* arrays, uint32_t n);
  void freeAll();

  datamat peaks_{}, valleys_{};
  pvRegionList plist_{}, vlist_{};
  peakvalInfo pv_{};
  dbl_ary parr_[areal_features::kArrays] = {};
  uint32_t nPeaks_ = 0;
  dbl_ary varr_[areal_features::kArrays] = {};
  int32_t nValleys_ = 0;
  double totals_[6] = {};
  double pstats_[areal_features::kMeasures][areal_features::kStats] = {};
  double vstats_[areal_features::kMeasures][areal_features::kStats] = {};
  // Parameter then attribute of each setting.
  NumPC* maxCount_[2] = {};
  NumPC* minArea_[2] = {};
  NumPC* maxArea_[2] = {};
  NumPC* band_[2] = {};
  NumPC* peakUpper_[2] = {};
  NumPC* valleyUpper_[2] = {};
  NumPC* peakLower_[2] = {};
  NumPC* valleyLower_[2] = {};
  BoolPC* calcExts_ = nullptr;
  // What the last complete search used, for its attributes.
  int32_t usedBand_ = 0, usedLimits_[4] = {}, usedAreas_[2] = {};
  bool hadLimit_[4] = {}, hadArea_[2] = {};
};

class SummitsDC : public ArealFeatureCell {
  TS_OBJECT(SummitsDC)
 public:
  SummitsDC() = default;
  explicit SummitsDC(rt::ArchiveInit a) : ArealFeatureCell(a) {}

  static SummitsDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  static SummitsDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                          rt::Object* linear, rt::Object* height, rt::Object* slope,
                                          rt::Object* area, rt::Object* invArea);
  SummitsDC* createParams();
  SummitsDC* createAttribs();
  SummitsDC* createResults();
  SummitsDC* createPlots();

  DataCell* process() override;
  SummitsDC* sortData();
  SummitsDC* calcStats();
  bool nSummits(uint32_t n);
  DataCell* clear() override;
  void terminate() override;

  uint32_t nSummits() const { return nSummits_; }
  datamat* summitsMat() { return &summits_; }
  summitList* summitsList() { return &list_; }
  peakvalInfo* pvInfo() { return &pv_; }
  PvDC* peakvalDC() const { return pvDC_; }
  dbl_ary* array(areal_features::SummitArray a) { return &arrays_[a]; }
  double density() const { return density_; }
  double spacing() const { return spacing_; }
  double stat(areal_features::SummitMeasure m, areal_features::Stat s) const { return stats_[m][s]; }

  void* summitsMatRecord() { return &summits_; }
  void* summitsListRecord() { return &list_; }
  void* pvInfoRecord() { return &pv_; }
  rt::Object* peakvalObject() const;
  template <int A>
  void* summitArray() { return &arrays_[A]; }

 private:
  void freeAll();

  datamat summits_{};
  peakvalInfo pv_{};
  summitList list_{};
  dbl_ary arrays_[areal_features::kSummitArrays] = {};
  uint32_t nSummits_ = 0;
  double density_ = 0, spacing_ = 0;
  double stats_[areal_features::kSummitMeasures][areal_features::kStats] = {};
  NumPC* maxSummits_[2] = {};
  NumPC* threshold_[2] = {};
  SelPC* cutoffMode_[2] = {};
  NumPC* relCutoff_[2] = {};
  NumPC* absCutoff_[2] = {};
};

// A per-feature table: one Num1DC column per array of its parent.
class FeatureStatsDC : public DataCell {
  TS_OBJECT(FeatureStatsDC)
 public:
  FeatureStatsDC() = default;
  explicit FeatureStatsDC(rt::ArchiveInit a) : DataCell(a) {}
  DataCell* process() override;
  const rt::Class* configClass() override;

 protected:
  // The parent's array answered by op, or null.
  void* sourceArray(rt::Sel op);
};

class PeaksStatsDC : public FeatureStatsDC {
  TS_OBJECT(PeaksStatsDC)
 public:
  PeaksStatsDC() = default;
  explicit PeaksStatsDC(rt::ArchiveInit a) : FeatureStatsDC(a) {}
  static PeaksStatsDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                             rt::Object* linear, rt::Object* height, rt::Object* slope,
                                             rt::Object* area);
  // Its columns read the source's array of this kind; 'p' peaks, 'v' valleys.
  virtual char kind() const { return 'p'; }
  template <int A>
  void* featureArray();
};

class ValleysStatsDC : public PeaksStatsDC {
  TS_OBJECT(ValleysStatsDC)
 public:
  ValleysStatsDC() = default;
  explicit ValleysStatsDC(rt::ArchiveInit a) : PeaksStatsDC(a) {}
  char kind() const override { return 'v'; }
};

class SummitsStatsDC : public FeatureStatsDC {
  TS_OBJECT(SummitsStatsDC)
 public:
  SummitsStatsDC() = default;
  explicit SummitsStatsDC(rt::ArchiveInit a) : FeatureStatsDC(a) {}
  static SummitsStatsDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  static SummitsStatsDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                               rt::Object* linear, rt::Object* height, rt::Object* slope);
  template <int A>
  void* summitArray();
};
