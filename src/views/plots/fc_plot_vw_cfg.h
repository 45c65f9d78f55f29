// The saved settings of a filled plot window: colour set, zoom, colour limit mode, colour scale,
// slicing mode with its width, length and the slices the user placed, peak/valley marks, colour
// fit, the crosshair's four percentages and the full-scale setting of the z range. The filled plot
// control panel answers the same reading operations from its working copy, so the view reads
// whichever of the two is its parameter object.
#pragma once
#include <cstdint>

#include "runtime/class_def.h"
#include "views/plots/plot_vw_cfg.h"

// One end of a full-scale setting: given (set 1) or not, in the axis's standard units.
struct fsEntry {
  int32_t set;
  double value;
};
TS_STRUCT(fsEntry, set, value);

// mode 0 maximum and minimum, 1 centre and range, 2 maximum and range, 3 minimum and range.
struct fsValsInfo {
  int8_t mode;
  fsEntry first;
  fsEntry second;
};
TS_STRUCT(fsValsInfo, mode, first, second);

class FcPlotVwCfg : public MatPlotVwCfg {
  TS_OBJECT(FcPlotVwCfg)
 public:
  static constexpr int32_t kLimitModes = 4, kSliceModes = 13;
  FcPlotVwCfg() = default;
  FcPlotVwCfg(const FcPlotVwCfg&) = default;

  Config* initInterface() override;
  const rt::Class* normalViewClass() override;

  int32_t colorSetIndex() const { return colorSetIndex_; }
  FcPlotVwCfg* colorSetIndex(int32_t n);
  int32_t limitMode() const { return limitMode_; }
  FcPlotVwCfg* limitMode(int32_t m);
  int32_t sliceMode() const { return sliceMode_; }
  FcPlotVwCfg* sliceMode(int32_t m);
  double sliceWidth() const { return sliceWidth_; }
  FcPlotVwCfg* sliceWidth(double w);
  double sliceLength() const { return sliceLength_; }
  FcPlotVwCfg* sliceLength(double l);
  int32_t zoomOn() const { return zoomOn_; }
  FcPlotVwCfg* zoomOn(int32_t on);
  int32_t showScales() const { return showScales_; }
  FcPlotVwCfg* showScales(int32_t on);
  int32_t showPV() const { return showPV_; }
  FcPlotVwCfg* showPV(int32_t on);
  int32_t colorFit() const { return colorFit_; }
  FcPlotVwCfg* colorFit(int32_t on);
  float getVerSlcTopPct() const { return verSlcTopPct_; }
  float getVerSlcBtmPct() const { return verSlcBtmPct_; }
  float getHorSlcLftPct() const { return horSlcLftPct_; }
  float getHorSlcRgtPct() const { return horSlcRgtPct_; }
  FcPlotVwCfg* setVerSlcTopPct(float p);
  FcPlotVwCfg* setVerSlcBtmPct(float p);
  FcPlotVwCfg* setHorSlcLftPct(float p);
  FcPlotVwCfg* setHorSlcRgtPct(float p);
  // The own collection; nil empties it, anything else is copied deeply (the argument stays the
  // caller's).
  rt::OrdCltn* sliceDefs();
  FcPlotVwCfg* sliceDefs(rt::OrdCltn* defs);
  fsValsInfo* zFsVals() { return &zFsVals_; }
  FcPlotVwCfg* zFsVals(const fsValsInfo* v);
  void* datamatPtr();
  rt::Object* matPvDC();
  // Applies the z full-scale record to [*min, *max]; 1 when it did.
  int32_t setMinMax(int32_t code, double* min, double* max);
  int32_t setMinMax(int32_t code, const fsValsInfo* fs, double* min, double* max);

  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  int32_t engageClients() override;
  rt::Object* copy() override;
  void terminate() override;

 private:
  // Every index and flag read from a file is brought into its range.
  void clampSettings();

  int32_t colorSetIndex_ = 2;
  int32_t zoomOn_ = 0;
  int8_t limitMode_ = 0;
  int32_t showScales_ = 1;
  int8_t sliceMode_ = 0;
  double sliceWidth_ = 0;
  double sliceLength_ = 0;
  int32_t showPV_ = 0;
  int32_t colorFit_ = 1;
  rt::OrdCltn* sliceDefs_ = nullptr;
  float verSlcTopPct_ = 50, verSlcBtmPct_ = 50, horSlcLftPct_ = 50, horSlcRgtPct_ = 50;
  fsValsInfo zFsVals_{};
};

// The filled plot that draws circles over the map; until its circles come it shows the map.
class FcCircleVwCfg : public FcPlotVwCfg {
  TS_OBJECT(FcCircleVwCfg)
 public:
  FcCircleVwCfg() = default;
  FcCircleVwCfg(const FcCircleVwCfg&) = default;
};

// The overlay filled plot of a spectrum map; until its lay lines come it shows the map.
class FcOvrlyVwCfg : public FcPlotVwCfg {
  TS_OBJECT(FcOvrlyVwCfg)
 public:
  FcOvrlyVwCfg() = default;
  FcOvrlyVwCfg(const FcOvrlyVwCfg&) = default;
};

// The window configuration of the filled plot's control panel.
class FcCntrlPnlCfg : public StdVwCfg {
  TS_OBJECT(FcCntrlPnlCfg)
 public:
  FcCntrlPnlCfg() = default;
  FcCntrlPnlCfg(const FcCntrlPnlCfg&) = default;
  const rt::Class* normalViewClass() override;
};
