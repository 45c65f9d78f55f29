// The settings of one areal filter as parameter and attribute cells, turned into a settings
// record and applied to a map: low pass, high pass, band pass and band reject; moving-window
// average, median and two-sigma filters; FFT filters and Gaussian spline filters with automatic or
// fixed cut-offs. A client cell puts the manager's two menus into its tree, sends filterData:
// while it processes and setAttributes afterwards; a changed setting makes the client stale.
//
// Answers are message-table numbers: 0 success, -1 no map, 117 a band with a moving-window filter,
// 633 a cut-off that is missing or that the transform cannot use, 679 no pixel size, otherwise the
// message for the library's error.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "runtime/object.h"
#include "runtime/ord_cltn.h"
#include "cells/message_codes.h"

class BoolPC;
class MnuPC;
class NumPC;
class ParamCell;
class SelPC;

namespace filter_mgr {
constexpr uint32_t kFftOption = 0x2;
constexpr uint32_t kSplineOption = 0x4;
enum Kind : int32_t { kOff = 0, kLowPass = 1, kHighPass = 2, kBandPass = 3, kBandReject = 4 };
enum Type : int32_t {
  kAverage = 0,
  kMedian = 1,
  kTwoSigma = 2,
  kFftAuto = 3,
  kFftFixed = 4,
  kGauss = 5,
  kRobustGauss = 6,
  kGaussAuto = 7,
  kRobustGaussAuto = 8,
};
constexpr int32_t kMsgBandNeedsFft = 117;
constexpr int32_t kMsgBadWavelength = 633;
}  // namespace filter_mgr

// The settings record; frequencies in 1/m, wavelengths in m, cuts in cycles per pixel, spline
// cut-offs in mm; infinity = none.
struct filterSettings {
  int32_t kind;
  int32_t type;
  double pixelSize;
  double highCutoffFreq, lowCutoffFreq;
  double highCutoffWave, lowCutoffWave;
  double highCut, lowCut;
  double splineCutoff1, splineCutoff2;
  int32_t cutoffShape;
  int32_t windowType, windowShape;
  int32_t windowSize;
  int32_t splinePass;
  int32_t splineRobust;
  double splineTension, splineBeaton, splineFill;
  int32_t trim;
  int32_t bandPass;
  int32_t highPass;
  int32_t keepEdges;
  int32_t trimPasses;
};

class FilterMgr : public rt::Object {
  TS_OBJECT(FilterMgr)
 public:
  FilterMgr() = default;
  FilterMgr(const FilterMgr&) = delete;

  static FilterMgr* masterModelClientOptions(const rt::Class* cls, rt::Object* model, rt::Object* client,
                                             int32_t options);
  static FilterMgr* masterModelClient(const rt::Class* cls, rt::Object* model, rt::Object* client);
  FilterMgr* createParams();
  FilterMgr* createAttribs();

  FilterMgr* addParamSelector(rt::Sel s);
  FilterMgr* addAttribSelector(rt::Sel s);
  FilterMgr* addParams();
  FilterMgr* addAttribs();
  FilterMgr* shareParams();
  FilterMgr* shareAttribs();
  FilterMgr* addParamsShared();
  FilterMgr* addAttribsShared();
  FilterMgr* freeParams();
  FilterMgr* freeAttribs();

  int32_t getFilterParams(const datamat* m);
  int32_t filterData(datamat* m);
  FilterMgr* setAttributes();
  const filterSettings& settings() const { return s_; }
  MnuPC* paramMenu() const { return paramMenu_; }
  MnuPC* attribMenu() const { return attribMenu_; }
  rt::OrdCltn* params() const { return params_; }
  rt::OrdCltn* attribs() const { return attribs_; }
  // By-name forms with plain record pointers.
  int32_t getFilterParamsRecord(void* m) { return getFilterParams(static_cast<const datamat*>(m)); }
  int32_t filterDataRecord(void* m) { return filterData(static_cast<datamat*>(m)); }

  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 private:
  void clearSettings();
  // Step 3 of the settings: FFT and spline types.
  int32_t transformSettings(const datamat* m);
  // The moving-window length restated as a cut-off when the pixel size is known.
  void windowCutoff();
  // Cuts restated as frequencies and wavelengths.
  void cutsToCutoffs();
  bool isParam(rt::Object* o) const;

  rt::Object* model_ = nullptr;
  rt::Object* client_ = nullptr;
  rt::Object* linearConverter_ = nullptr;
  rt::Object* freqConverter_ = nullptr;
  rt::OrdCltn* params_ = nullptr;
  rt::OrdCltn* attribs_ = nullptr;
  SelPC* filter_ = nullptr;
  SelPC* type_ = nullptr;
  SelPC* windowType_ = nullptr;
  SelPC* windowShape_ = nullptr;
  SelPC* size_ = nullptr;
  NumPC* lowFreq_ = nullptr;
  NumPC* lowWave_ = nullptr;
  NumPC* highFreq_ = nullptr;
  NumPC* highWave_ = nullptr;
  NumPC* tension_ = nullptr;
  NumPC* beaton_ = nullptr;
  NumPC* fill_ = nullptr;
  SelPC* cutoff_ = nullptr;
  BoolPC* trim_ = nullptr;
  SelPC* filterAttr_ = nullptr;
  SelPC* typeAttr_ = nullptr;
  SelPC* windowTypeAttr_ = nullptr;
  SelPC* windowShapeAttr_ = nullptr;
  SelPC* sizeAttr_ = nullptr;
  NumPC* lowFreqAttr_ = nullptr;
  NumPC* lowWaveAttr_ = nullptr;
  NumPC* highFreqAttr_ = nullptr;
  NumPC* highWaveAttr_ = nullptr;
  NumPC* tensionAttr_ = nullptr;
  NumPC* beatonAttr_ = nullptr;
  NumPC* fillAttr_ = nullptr;
  SelPC* cutoffAttr_ = nullptr;
  BoolPC* trimAttr_ = nullptr;
  MnuPC* paramMenu_ = nullptr;
  MnuPC* attribMenu_ = nullptr;
  rt::Sel addParamSel_;
  rt::Sel addAttribSel_;
  int32_t options_ = 0;
  filterSettings s_{};
};
