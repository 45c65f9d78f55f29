// "Slider Find Map": finds the sliders of a measured bar by correlating the application's region
// model (height or intensity) with the measurement, coarse to fine and optionally over angles,
// left to right; builds on request a map of the measured heights inside the model's regions at
// every slider found; and hands out one found slider at a time with its height (and intensity)
// map, its region map and region list placed at the slider.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/result_records.h"
#include "model/cells/data_set.h"

class NumPC;
class SelPC;
class ParamCell;

struct foundSliderInfo {
  double corr, x, y, angle;
};
struct foundSliderList {
  int32_t capacity, count;
  foundSliderInfo* items;
};

class MHSliderFindDC : public DataSet {
  TS_OBJECT(MHSliderFindDC)
 public:
  MHSliderFindDC();
  explicit MHSliderFindDC(rt::ArchiveInit a);
  static MHSliderFindDC* make(const rt::Class* cls, rt::Object* model);
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent() const;

  DataCell* process() override;
  MHSliderFindDC* requestFoundSlidersMat();
  // 0 or a message number; the handed-out region map and list stay the cell's.
  int32_t extractSlider(int32_t index, datamat* height, datamat* intens, shortmat** regionMap, regionList** regions,
                        foundSliderInfo* found);
  int32_t extractSliderRecords(int32_t index, void* height, void* intens, void* regionMap, void* regions, void* found) {
    return extractSlider(index, static_cast<datamat*>(height), static_cast<datamat*>(intens),
                         static_cast<shortmat**>(regionMap), static_cast<regionList**>(regions),
                         static_cast<foundSliderInfo*>(found));
  }
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  DataCell* reset(int32_t flags) override;
  DataCell* clear() override;
  void terminate() override;

  int32_t sliderAnalysisMode() const;
  int32_t rotationMode() const;
  double rotAngMax() const { return 180.0; }
  double rotAngRes() const { return 0.1; }
  double corrThreshold() const;
  int32_t initialSampling() const;
  int32_t finalSampling() const;
  void* foundSlidersMatPtr() { return &found_; }
  void* foundSlidersMatPvInfoPtr() { return &foundPv_; }
  rt::Object* foundSlidersMatPvDC() const { return pvCell_; }
  int32_t foundSlidersMatValid() const { return foundValid_; }
  void* foundSlidersList() { return &sliders_; }
  int32_t foundSlidersCount() const { return sliders_.count; }
  const foundSliderList& sliders() const { return sliders_; }
  ParamCell* param(const char* ident) const;
  ParamCell* attrib(const char* ident) const;
  // Rotations of the model's region matrix done since creation (the cache's reuse shows in it).
  int32_t rotations() const { return rotations_; }

 private:
  int32_t search(rt::Object* model);
  int turnRegions(double angle);
  void releaseAll();
  void fail(int32_t message);

  rt::Object* regionModel_ = nullptr;
  rt::Object* lateral_ = nullptr;
  rt::Object* linear_ = nullptr;
  rt::Object* height_ = nullptr;
  rt::Object* angle_ = nullptr;
  const datamat* modelIds_ = nullptr;
  const datamat* heights_ = nullptr;
  const datamat* rawIntens_ = nullptr;
  const regionList* modelList_ = nullptr;
  datamat turned_{};
  double turnedAngle_ = 999;
  regionList extractList_{};
  double extractAngle_ = 999;
  int32_t offsetX_ = 0, offsetY_ = 0;
  int32_t* ids_ = nullptr;
  int32_t idCount_ = 0;
  shortmat placed_{};
  datamat found_{};
  peakvalInfo foundPv_{};
  int32_t foundValid_ = 0;
  foundSliderList sliders_{};
  rt::Object* plotCell_ = nullptr;
  rt::Object* pvCell_ = nullptr;
  ParamCell* params_[9] = {};
  int32_t rotations_ = 0;
};
