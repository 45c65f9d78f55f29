// The saved settings of a profile (2-D) plot window: the x and y units managers, the plot kind,
// inspect mode, per-axis tick, scale and data types, the user's full-scale ranges of both axes,
// the PSD limit factor, the histogram bin count and the switches of the optional curves. The
// profile plot's control panel edits a working copy of them.
#pragma once
#include <cstdint>

#include "views/plots/fc_plot_vw_cfg.h"
#include "views/plots/plot_vw_cfg.h"

class D2PlotVwCfg : public PlotVwCfg {
  TS_OBJECT(D2PlotVwCfg)
 public:
  enum : int32_t { kTrace = 0, kScatter = 1, kBar = 2, kStep = 3 };
  enum : int32_t { kInspectOff = 0, kInspector1 = 1, kInspector2 = 2, kCalipers = 3 };
  D2PlotVwCfg() = default;
  D2PlotVwCfg(const D2PlotVwCfg&) = default;

  Config* initInterface() override;
  const rt::Class* normalViewClass() override;
  virtual const rt::Class* normalCPCfgClass();

  rt::Object* xUnitsMgr() const { return xUnitsMgr_; }
  rt::Object* yUnitsMgr() const { return yUnitsMgr_; }
  const char* xUnitsNameSTR() const;
  const char* xUnitsAbbrevSTR() const;
  const char* yUnitsNameSTR() const;
  const char* yUnitsAbbrevSTR() const;

  int32_t plotType() const { return plotType_; }
  D2PlotVwCfg* plotType(int32_t t) { return plotType_ = int8_t(t), this; }
  int32_t inspectMode() const { return inspectMode_; }
  D2PlotVwCfg* inspectMode(int32_t m) { return inspectMode_ = int8_t(m), this; }
#define TS_FLAG(Name)                                          \
  int32_t Name() const { return Name##_; }                     \
  D2PlotVwCfg* Name(int32_t v) { return Name##_ = v, this; }
  TS_FLAG(scalesShown)
  TS_FLAG(stackingOn)
  TS_FLAG(superPV)
  TS_FLAG(numBins)
  TS_FLAG(distrCurve)
  TS_FLAG(gaussFit)
  TS_FLAG(psdLimit)
  TS_FLAG(autoFreq)
  TS_FLAG(splineBG)
  TS_FLAG(fitLine)
#undef TS_FLAG
  int32_t axesCtl() const { return axesCtl_; }
  D2PlotVwCfg* axesCtl(int32_t v) { return axesCtl_ = uint8_t(v), this; }

  // Axis code 1 is x; every other code is y.
  int32_t axisTickType(int32_t axis) const { return tick_[axis == 1 ? 0 : 1]; }
  D2PlotVwCfg* axisTickType(int32_t axis, int32_t v) { return tick_[axis == 1 ? 0 : 1] = int8_t(v), this; }
  int32_t axisScaleType(int32_t axis) const { return scale_[axis == 1 ? 0 : 1]; }
  D2PlotVwCfg* axisScaleType(int32_t axis, int32_t v) { return scale_[axis == 1 ? 0 : 1] = int8_t(v), this; }
  int32_t axisDataType(int32_t axis) const { return data_[axis == 1 ? 0 : 1]; }
  D2PlotVwCfg* axisDataType(int32_t axis, int32_t v) { return data_[axis == 1 ? 0 : 1] = int8_t(v), this; }

  fsValsInfo* xFsVals() { return &xFsVals_; }
  fsValsInfo* yFsVals() { return &yFsVals_; }
  fsEntry* llFsVal() { return &llFsVal_; }
  D2PlotVwCfg* xFsVals(const fsValsInfo& v) { return xFsVals_ = v, this; }
  D2PlotVwCfg* yFsVals(const fsValsInfo& v) { return yFsVals_ = v, this; }
  D2PlotVwCfg* llFsVal(const fsEntry& v) { return llFsVal_ = v, this; }

  // Applies the axis's full-scale record to the range [*min, *max] in the client's internal units:
  // 1 when applied, 0 (the range untouched) when nothing is set or a value does not convert.
  int32_t setMinMax(int32_t axis, double* min, double* max);
  int32_t setMinMax(int32_t axis, const fsValsInfo* fs, double* min, double* max);

  int32_t engageClients() override;
  Config* disengageClients() override;
  rt::Object* copy() override;
  void terminate() override;

 private:
  int32_t setMinMaxRecords(void* axis, void* min, void* max);

  rt::Object* xUnitsMgr_ = nullptr;
  rt::Object* yUnitsMgr_ = nullptr;
  int8_t plotType_ = 0;
  int32_t scalesShown_ = 0;
  int32_t stackingOn_ = 0;
  int32_t superPV_ = 0;
  int8_t inspectMode_ = 0;
  fsValsInfo yFsVals_{};
  fsValsInfo xFsVals_{};
  int8_t tick_[2] = {2, 1};
  int8_t scale_[2] = {0, 0};
  int8_t data_[2] = {0, 0};
  uint8_t axesCtl_ = 0;
  fsEntry llFsVal_{1, 1.0};
  int32_t numBins_ = 0;
  int32_t distrCurve_ = 0;
  int32_t gaussFit_ = 1;
  int32_t psdLimit_ = 0;
  int32_t autoFreq_ = 0;
  int32_t splineBG_ = 0;
  int32_t fitLine_ = 1;
};
