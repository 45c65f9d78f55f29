// The generic phase (height) map cell, "Phase Data" / "D_PH_MAT": takes a height map from its data
// source, runs it through mask, trim, fits, surface removal, spikes, filter and peak-to-valley, and
// carries the parameters, attributes, results and plots of those steps as its own cells. Three
// words given at creation (options, results, plots) decide which cells exist and which steps run.
#pragma once
#include <cstdint>

#include "analysis/texture/fits/zernike_fit.h"
#include "cells/map_cell.h"
#include "core/fit/surface_fit.h"

class BoolPC;
class NumDC;
class NumPC;
class ParamCell;
class SelPC;

namespace ph_options {
constexpr uint32_t kTrim = 0x1;
constexpr uint32_t kRemoveSurface = 0x2;
constexpr uint32_t kMask = 0x4;
constexpr uint32_t kSurfaceBits = 0x8;
constexpr uint32_t kFilter = 0x10;
constexpr uint32_t kSpikes = 0x20;
constexpr uint32_t kSaveButton = 0x40;
}  // namespace ph_options

namespace ph_results {
constexpr uint32_t kPvListed = 0x1;
constexpr uint32_t kRms = 0x2;
constexpr uint32_t kRa = 0x4;
constexpr uint32_t kSize = 0x8;
constexpr uint32_t kPoints = 0x10;
constexpr uint32_t kRsku = 0x20;
constexpr uint32_t kRzD = 0x40;
constexpr uint32_t kRzI = 0x80;
constexpr uint32_t kR3zI = 0x100;
constexpr uint32_t kSwHt = 0x200;
constexpr uint32_t kRadius = 0x400;
constexpr uint32_t kPower = 0x800;
constexpr uint32_t kSag = 0x1000;
constexpr uint32_t kSagX = 0x2000;
constexpr uint32_t kSagY = 0x4000;
constexpr uint32_t kAvgHt = 0x8000;
constexpr uint32_t kTilt = 0x10000;
constexpr uint32_t kZernike = 0x20000;
constexpr uint32_t kPowerX = 0x40000;
constexpr uint32_t kPowerY = 0x80000;
constexpr uint32_t kAstMag = 0x100000;
constexpr uint32_t kAstAng = 0x200000;
constexpr uint32_t kSphereFit = kRadius | kPower;
constexpr uint32_t kCylinderFit = kSag | kSagX | kSagY | kPowerX | kPowerY | kAstMag | kAstAng;
}  // namespace ph_results

class PhMatDC : public MatDC {
  TS_OBJECT(PhMatDC)
 public:
  PhMatDC();
  explicit PhMatDC(rt::ArchiveInit a);
  PhMatDC(const PhMatDC& other);

  // ---- creation
  static PhMatDC* masterModelOptionsResultsPlots(const rt::Class* cls, rt::Object* model, uint32_t options,
                                                 uint32_t results, uint32_t plots);
  // Options 0, results 31, every plot.
  static PhMatDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  virtual PhMatDC* createActuators();
  virtual PhMatDC* createParameters();
  virtual PhMatDC* createAttributes();
  virtual PhMatDC* createResults();
  virtual PhMatDC* createPlots();

  // ---- settings
  PhMatDC* maskSelector(rt::Sel s);
  rt::Sel maskSelector() const { return maskSel_; }
  PhMatDC* copyMat(int32_t flag);
  int32_t copyMat() const { return copyFlag_; }
  uint32_t options() const { return options_; }
  uint32_t results() const { return results_; }
  uint32_t plots() const { return plots_; }

  // ---- the map worked on
  datamat* datamatPtr() override { return data_; }
  // Points the cell at a map it does not own.
  MatDC* datamatPtr(datamat* record) override;
  // Gives the own map the source's window and values and points the cell at it: 0 or ERR_NO_MEM.
  int copyMatFrom(const datamat* source);
  // By name: "copyMatFrom:" (no memory is reported as " Out of memory. ") and "datamatPtr:".
  PhMatDC* copyMatFromBy(void* source);
  PhMatDC* datamatPtrBy(void* record) {
    datamatPtr(static_cast<datamat*>(record));
    return this;
  }
  windowInfo* windowInfoPtr() { return data_ ? &data_->window : nullptr; }
  // The application's camera extent, width in the high and height in the low 16 bits.
  uint32_t worldCoordExtent();

  // ---- cells and records
  ParamCell* removeTypePC() const { return removeType_; }
  double radius() const { return radius_; }
  double sizeX() const { return sizeX_; }
  double sizeY() const { return sizeY_; }
  surfInfo* plnSurfInfoPtr() { return &plane_; }
  surfInfo* sphSurfInfoPtr() { return &sphere_; }
  surfInfo* cylSurfInfoPtr() { return &cylinder_; }
  zernikeInfo* zernikeInfoPtr() { return &zernike_; }
  seidelInfo* seidelInfoPtr() { return &seidel_; }
  void* plnSurfInfoRecord() { return &plane_; }
  void* sphSurfInfoRecord() { return &sphere_; }
  void* cylSurfInfoRecord() { return &cylinder_; }
  void* zernikeInfoRecord() { return &zernike_; }
  void* seidelInfoRecord() { return &seidel_; }
  void* windowInfoRecord() { return windowInfoPtr(); }
  DataCell* zernikeDC() const { return zernikeDC_; }
  DataCell* seidelDC() const { return seidelDC_; }

  // ---- processing (phase_map_process.cpp)
  DataCell* process() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  const rt::Class* configClass() override;
  DataCell* reset(int32_t flags) override;
  void terminate() override;

 protected:
  // What one run of the pipeline produced: its fits and settings are written into the cell after
  // a failing step too, its peak-to-valley, size and radius only when every step succeeded.
  struct Outcome;
  // The steps of process; each answers 0, a library error number or -364 (an empty mask).
  int maskStep(datamat* m);
  int trimStep(datamat* m, Outcome& out);
  int fitStep(const datamat* m, Outcome& out);
  int removeStep(datamat* m, Outcome& out);
  int spikeStep(datamat* m, Outcome& out);
  int filterStep(datamat* m, Outcome& out);
  int finalStep(const datamat* m, Outcome& out);
  // The source's map, or null when the source is not ready.
  datamat* sourceMap();
  // The mask the source or the application's mask editor offers, or null.
  const mask* currentMask();
  void reportFailure(int err);
  void commit(Outcome& out, bool complete);
  bool isOwnParameter(rt::Object* sender) const;
  void detachFromParameters();

 private:
  DataCell* zernikeDC_ = nullptr;
  DataCell* seidelDC_ = nullptr;
  // Parameter and attribute of each setting, in this order.
  NumPC* trimCnt_ = nullptr;
  NumPC* trimCntAttr_ = nullptr;
  SelPC* trimMode_ = nullptr;
  SelPC* trimModeAttr_ = nullptr;
  SelPC* filter_ = nullptr;
  SelPC* filterAttr_ = nullptr;
  SelPC* filterType_ = nullptr;
  SelPC* filterTypeAttr_ = nullptr;
  BoolPC* filterTrim_ = nullptr;
  BoolPC* filterTrimAttr_ = nullptr;
  SelPC* filterSize_ = nullptr;
  SelPC* filterSizeAttr_ = nullptr;
  ParamCell* removeType_ = nullptr;
  ParamCell* removeTypeAttr_ = nullptr;
  BoolPC* spikes_ = nullptr;
  BoolPC* spikesAttr_ = nullptr;
  NumPC* spikeVal_ = nullptr;
  NumPC* spikeValAttr_ = nullptr;
  SelPC* zernTerms_ = nullptr;
  SelPC* zernTermsAttr_ = nullptr;
  SelPC* zernSample_ = nullptr;
  SelPC* zernSampleAttr_ = nullptr;
  datamat* data_ = nullptr;
  surfInfo plane_{}, sphere_{}, cylinder_{};
  zernikeInfo zernike_{};
  seidelInfo seidel_{};
  double sizeX_ = 0, sizeY_ = 0, radius_ = 0;
  uint32_t options_ = 0, results_ = 0, plots_ = 0;
  rt::Sel maskSel_;
  int32_t copyFlag_ = 1;
  // The map being processed, kept between runs so its buffer is reused.
  datamat work_{};
};
