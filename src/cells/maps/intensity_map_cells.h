// The cells built around the application's intensity frames: the intensity map (one bucket of the
// acquired frames at a time, stepped by buttons, optionally clipped to the camera's range and
// rescaled to 0..1023, with an automatic analysis script), its test-area copy, its profile, and
// the centred logarithmic power spectrum of the intensity map with its profile.
#pragma once
#include <cstdint>

#include "cells/map_cell.h"
#include "cells/profiles/profile_cell.h"

class BoolPC;
class FNamePC;
class NumDC;
class NumPC;
class ParamCell;
class SelPC;

class IyMatDC : public MatDC {
  TS_OBJECT(IyMatDC)
 public:
  IyMatDC() = default;
  explicit IyMatDC(rt::ArchiveInit a) : MatDC(a) {}
  IyMatDC(const IyMatDC&) = default;
  // "masterModel:lateralUnitsConverter:": the ident is set here, the label is the creator's.
  static IyMatDC* masterModelLateralUnitsConverter(const rt::Class* cls, rt::Object* model, rt::Object* lateral);

  DataCell* process() override;
  // The auto-run script's error text (the caller frees it), or nil.
  rt::CharString* autoRunScript();
  IyMatDC* userNextBucket();
  IyMatDC* userPrevBucket();
  IyMatDC* userAutoSeqBuckets();
  // Whether either fringe-contrast result must be computed.
  int32_t fringeContrastNeeded();
  IyMatDC* addCustomControl(ParamCell* cell);
  IyMatDC* freeCustomControls();
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent() const;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

  int32_t shownBucket() const { return shownBucket_; }
  NumPC* bucketParam() const { return bucket_; }
  SelPC* scaleRangeParam() const { return scaleRange_; }
  BoolPC* autoRunParam() const { return autoRun_; }
  SelPC* recursionParam() const { return recursion_; }
  FNamePC* scriptFileParam() const { return scriptFile_; }
  NumPC* bucketAttrib() const { return bucketA_; }
  NumPC* bucketsAttrib() const { return bucketsA_; }
  SelPC* scaleRangeAttrib() const { return scaleRangeA_; }

 private:
  // The frames when the source has valid ones, else null.
  const acmat* frames();
  // Steps the bucket parameter by one; shared by the next and previous buttons.
  void stepBucket(int32_t step);
  // Sets the bucket parameter without re-processing the map.
  void quietBucket(double value);
  bool isWatched(rt::Object* sender) const;

  double fringeContrastRef_ = 0;
  double fringeContrastTest_ = 0;
  NumDC* fringeRefDC_ = nullptr;
  NumDC* fringeTestDC_ = nullptr;
  NumPC* bucket_ = nullptr;
  NumPC* bucketA_ = nullptr;
  NumPC* bucketsA_ = nullptr;
  SelPC* scaleRange_ = nullptr;
  SelPC* scaleRangeA_ = nullptr;
  int32_t shownBucket_ = -1;
  int32_t updatesEnabled_ = 0;
  BoolPC* autoRun_ = nullptr;
  SelPC* recursion_ = nullptr;
  FNamePC* scriptFile_ = nullptr;
  int32_t scriptRunning_ = 0;
};

class IyTstMatDC : public MatDC {
  TS_OBJECT(IyTstMatDC)
 public:
  IyTstMatDC() = default;
  explicit IyTstMatDC(rt::ArchiveInit a) : MatDC(a) {}
  IyTstMatDC(const IyTstMatDC&) = default;
  static IyTstMatDC* masterModelLateralUnitsConverter(const rt::Class* cls, rt::Object* model, rt::Object* lateral);
  DataCell* process() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent() const;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
};

class IySlcDC : public SlcDC {
  TS_OBJECT(IySlcDC)
 public:
  IySlcDC() = default;
  explicit IySlcDC(rt::ArchiveInit a) : SlcDC(a) {}
  // A nil height converter is accepted.
  static IySlcDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                        rt::Object* height);
  const rt::Class* configClass() override;
};

class IyPsdMatDC : public MatDC {
  TS_OBJECT(IyPsdMatDC)
 public:
  IyPsdMatDC() = default;
  explicit IyPsdMatDC(rt::ArchiveInit a) : MatDC(a) {}
  IyPsdMatDC(const IyPsdMatDC&) = default;
  // "masterModel:intensData:lateralUnitsConverter:".
  static IyPsdMatDC* masterModelIntensData(const rt::Class* cls, rt::Object* model, MatDC* intensity,
                                           rt::Object* lateral);
  IyPsdMatDC* createParams();
  IyPsdMatDC* createPlots();
  DataCell* process() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent() const;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  NumPC* viewAreaParam() const { return viewArea_; }

 private:
  MatDC* intensity_ = nullptr;
  rt::Object* lateral_ = nullptr;
  NumPC* viewArea_ = nullptr;
};

class IyPsdSlcDC : public SlcDC {
  TS_OBJECT(IyPsdSlcDC)
 public:
  IyPsdSlcDC() = default;
  explicit IyPsdSlcDC(rt::ArchiveInit a) : SlcDC(a) {}
  static IyPsdSlcDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  const rt::Class* configClass() override;
};
