// The phase (height) profile cell and its film-thickness sibling. Both cut profiles from their
// source map as the profile cell does, then normalise them, remove a piston, line or circle (the
// phase profile only), filter them, mask them to the test points and compute their peak/valley
// records and sizes; on request they compute per-profile curvature, cross-section areas,
// autocovariance and spectra. They share one implementation, PhSlcCore; the film cell is not a
// kind of phase profile cell.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/kernels/material_probability.h"
#include "analysis/texture/statistics/material_ratio.h"
#include "cells/profiles/profile_cell.h"
#include "core/records.h"
#include "core/result_records.h"
#include "cells/message_codes.h"
#include "results/unit_converters/unit_codes.h"

class BoolPC;
class NumPC;
class SelPC;
class Num1DC;
class Pv1IsoDC;
class D2PlotDC;
class Tp1DC;
class MatProbDC;
struct autocovInfo;
struct spectrumInfo;

namespace ph_slc {
enum Removal : int32_t { kPiston = 0, kLine = 1, kCircle = 2, kNone = 3 };
}  // namespace ph_slc

class PhSlcCore : public SlcDC {
  TS_OBJECT(PhSlcCore)
 public:
  PhSlcCore() = default;
  explicit PhSlcCore(rt::ArchiveInit a) : SlcDC(a) {}
  PhSlcCore(const PhSlcCore&) = delete;

  // The cells, in table order; by name so that a subclass's additions run.
  PhSlcCore* createParameters();
  PhSlcCore* createAttributes();
  PhSlcCore* createResults();
  PhSlcCore* createPlots();

  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  DataCell* reset(int32_t flags) override;
  DataCell* clear() override;
  void terminate() override;
  const rt::Class* configClass() override;
  int32_t normalizeSlice() const;

  DataCell* process() override;
  // 0, or the number of the message to show.
  int32_t filterData();

  // On-demand analyses.
  PhSlcCore* requestCurvInfo();
  PhSlcCore* requestArea();
  PhSlcCore* requestAutocovInfo();
  PhSlcCore* requestSpectrumInfo();
  PhSlcCore* calcCurvInfo();
  PhSlcCore* calcArea();
  PhSlcCore* calcAutocovInfo();
  PhSlcCore* calcSpectrumInfo();
  // Material ratio of the first profile and the height-probability record made from it.
  PhSlcCore* requestAfcInfo();
  PhSlcCore* requestProbInfo();
  PhSlcCore* calcAfcInfo();
  PhSlcCore* calcProbInfo();
  int32_t afcInfoValid() const { return afcValid_; }
  int32_t probInfoValid() const { return probValid_; }
  PhSlcCore* probInfoInvalidate();
  afcInfo* afcInfoPtr() { return &afc_; }
  probInfo* probInfoPtr() { return &prob_; }
  void* afcInfoRecord() { return &afc_; }
  void* probInfoRecord() { return &prob_; }
  int32_t curvInfoValid() const { return curvValid_; }
  int32_t areaValid() const { return areaValid_; }
  int32_t autocovInfoValid() const { return autocovValid_; }
  int32_t spectrumInfoValid() const { return spectrumValid_; }
  const std::vector<curvInfo*>& curvInfoCltn() const { return curv_; }
  void* curvRecords() { return &curv_; }
  const std::vector<autocovInfo*>& autocovCltn() const { return autocov_; }
  const std::vector<spectrumInfo*>& spectrumCltn() const { return spectrum_; }
  void* autocovRecords() { return &autocov_; }
  void* spectrumRecords() { return &spectrum_; }
  dbl_ary* areaArray(int i) { return &area_[i]; }
  void* areaAboveRecord() { return &area_[0]; }
  void* areaBelowRecord() { return &area_[1]; }
  void* areaNetRecord() { return &area_[2]; }
  void* areaTotalRecord() { return &area_[3]; }

  // Cutoffs of the last filtering: 1/m and m, infinity when not used.
  double lowCutoffFreq() const { return loFreq_; }
  double lowCutoffWave() const { return loWave_; }
  double highCutoffFreq() const { return hiFreq_; }
  double highCutoffWave() const { return hiWave_; }
  int32_t interpolated() const { return interpolated_; }
  ParamCell* cell(const char* ident) const;

 protected:
  // The film-thickness variant: fewer cells, no removal, no polylines.
  virtual bool film() const { return false; }
  // The text of a message number filterData answers.
  static std::string filterMessage(int32_t n);
  // The line through the values at i1 and i2 (its point count: the valid points in [i1, i2));
  // false when it cannot be made.
  static bool twoPointLine(const slice* s, int32_t i1, int32_t i2, curvInfo* fit);
  // " Unable to remove <removal> from profile. ..." texts.
  static std::string removalMessage(const char* format, int32_t rem);
  // Message text of the last failure; fails the processing (invalid, message, user abort).
  DataCell* fail(const std::string& text);
  double lateralRes() const;
  // A profile length in pixels as millimetres (infinity when it cannot be converted).
  double pixelsToMm(double pixels) const;
  // Builds the profiles by mode (step 5); empty text on success.
  std::string buildProfiles(const datamat* m);
  void sampleSegment(const datamat* m, const PtPair* d, slice* s) override;
  // Samples definition i as a circle into profile i (radius: the slice length above 5 pixels,
  // else the definition's length) and records its radius and length; the least peak-to-valley
  // centre in "Circ MinPV" mode when searchCentre is set. Empty text, or the failure's.
  std::string sampleCircle(const datamat* m, int32_t i, const PtPair* d, bool searchCentre);
  std::string removeFit(int32_t rem, bool allProfiles, bool twoPoint, bool useRef, double ref1, double ref2);
  void maskToTestPoints(double t1, double t2);
  // Peak/valley of every profile and their sizes; false when none has a valid point.
  bool peakValleysAndSizes();
  void recordCutoffs();
  void freeRecords();
  void makeCells(bool film);

  std::vector<curvInfo*> curv_;
  int32_t curvValid_ = 0;
  dbl_ary area_[4]{};
  int32_t areaValid_ = 0;
  std::vector<autocovInfo*> autocov_;
  int32_t autocovValid_ = 0;
  std::vector<spectrumInfo*> spectrum_;
  int32_t spectrumValid_ = 0;
  int32_t afcValid_ = 0;
  afcInfo afc_{};
  int32_t probValid_ = 0;
  probInfo prob_{};
  rt::Object* lateralCvt_ = nullptr;
  rt::Object* linearCvt_ = nullptr;
  rt::Object* freqCvt_ = nullptr;
  rt::Object* psdCvt_ = nullptr;
  rt::Object* heightCvt_ = nullptr;
  rt::Object* areaCvt_ = nullptr;
  Tp1DC* tp_ = nullptr;
  BoolPC* normal_ = nullptr;
  BoolPC* normalA_ = nullptr;
  SelPC* rem_ = nullptr;
  SelPC* remA_ = nullptr;
  SelPC* filter_ = nullptr;
  SelPC* filterA_ = nullptr;
  SelPC* type_ = nullptr;
  SelPC* typeA_ = nullptr;
  SelPC* winSize_ = nullptr;
  SelPC* winSizeA_ = nullptr;
  NumPC* hiFreqA_ = nullptr;
  NumPC* hiWaveA_ = nullptr;
  NumPC* loFreqA_ = nullptr;
  NumPC* loWaveA_ = nullptr;
  NumPC* hiFreqP_ = nullptr;
  NumPC* hiWaveP_ = nullptr;
  NumPC* loFreqP_ = nullptr;
  NumPC* loWaveP_ = nullptr;
  SelPC* lineType_ = nullptr;
  SelPC* lineTypeA_ = nullptr;
  SelPC* fit_ = nullptr;
  SelPC* fitA_ = nullptr;
  NumPC* ref1_ = nullptr;
  NumPC* ref1A_ = nullptr;
  NumPC* ref2_ = nullptr;
  NumPC* ref2A_ = nullptr;
  NumPC* tst1_ = nullptr;
  NumPC* tst1A_ = nullptr;
  NumPC* tst2_ = nullptr;
  NumPC* tst2A_ = nullptr;
  NumPC* widthA_ = nullptr;
  BoolPC* useRef_ = nullptr;
  BoolPC* useTst_ = nullptr;
  BoolPC* interp_ = nullptr;
  BoolPC* interpA_ = nullptr;
  int32_t interpolated_ = 0;
  bool wide_ = false;
  NumPC* tension_ = nullptr;
  NumPC* tensionA_ = nullptr;
  Num1DC* ra_ = nullptr;
  Num1DC* rms_ = nullptr;
  Pv1IsoDC* iso_ = nullptr;
  double loFreq_ = HUGE_VAL, loWave_ = HUGE_VAL, hiFreq_ = HUGE_VAL, hiWave_ = HUGE_VAL;
  int32_t notify_ = 0;
  D2PlotDC* probPlot_ = nullptr;
  MatProbDC* probDC_ = nullptr;
  // The parameters the cell listens to.
  std::vector<ParamCell*> listened_;
  std::string message_;
};

// "Phase Profile", "D_PH_SLC".
class PhSlcDC : public PhSlcCore {
  TS_OBJECT(PhSlcDC)
 public:
  PhSlcDC() = default;
  explicit PhSlcDC(rt::ArchiveInit a) : PhSlcCore(a) {}
  static PhSlcDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                        rt::Object* lateralSpatFreq, rt::Object* height);
};

// The film-thickness map's profile: "Phase Profile", "D_PH_THK_SLC".
class PhSlcFThDC : public PhSlcCore {
  TS_OBJECT(PhSlcFThDC)
 public:
  PhSlcFThDC() = default;
  explicit PhSlcFThDC(rt::ArchiveInit a) : PhSlcCore(a) {}
  static PhSlcFThDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                           rt::Object* lateralSpatFreq, rt::Object* height);

 protected:
  bool film() const override { return true; }
};
