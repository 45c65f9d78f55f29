// The saved settings of a filled plot window: colour set, zoom, colour limit mode, colour scale,
// slicing mode with its width, length and the slices the user placed, peak/valley marks, colour
// fit, the crosshair's four percentages and the full-scale setting of the z range. The filled plot
// control panel answers the same reading operations from its working copy, so the view reads
// whichever of the two is its parameter object.
#pragma once
#include <array>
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

// Applies a full-scale record of heights (in the client cell's standard z units, converted with
// the given converter when there is one) to the range [*min, *max] in the cell's internal units:
// 0 when a given value cannot be converted (the range stays), else 1.
int32_t fs_vals_apply(rt::Object* client, rt::Object* converter, const fsValsInfo* fs, double* min, double* max);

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

// The filled plot that draws three circles over a spectrum map when its switch is on.
class FcCircleVwCfg : public FcPlotVwCfg {
  TS_OBJECT(FcCircleVwCfg)
 public:
  FcCircleVwCfg() = default;
  FcCircleVwCfg(const FcCircleVwCfg&) = default;
  const rt::Class* normalViewClass() override;
  int32_t circle() const { return circle_; }
  FcCircleVwCfg* circle(int32_t on);

 private:
  int32_t circle_ = 0;
};

// The overlay filled plot of a spectrum map: which of the six texture directions show their lay
// lines (direction 0 alone at first).
class FcOvrlyVwCfg : public FcPlotVwCfg {
  TS_OBJECT(FcOvrlyVwCfg)
 public:
  static constexpr int kDirections = 6;
  FcOvrlyVwCfg() = default;
  FcOvrlyVwCfg(const FcOvrlyVwCfg&) = default;
  Config* initInterface() override;
  const rt::Class* normalViewClass() override;
  // Direction n (0 .. 5) is the flag angle1 .. angle6.
  int32_t angle(int n) const { return n >= 0 && n < kDirections ? *flags()[size_t(n)] : 0; }
  FcOvrlyVwCfg* angle(int n, int32_t on);
  int32_t angle1() const { return angle1_; }
  int32_t angle2() const { return angle2_; }
  int32_t angle3() const { return angle3_; }
  int32_t angle4() const { return angle4_; }
  int32_t angle5() const { return angle5_; }
  int32_t angle6() const { return angle6_; }
  FcOvrlyVwCfg* angle1(int32_t on) { return angle(0, on); }
  FcOvrlyVwCfg* angle2(int32_t on) { return angle(1, on); }
  FcOvrlyVwCfg* angle3(int32_t on) { return angle(2, on); }
  FcOvrlyVwCfg* angle4(int32_t on) { return angle(3, on); }
  FcOvrlyVwCfg* angle5(int32_t on) { return angle(4, on); }
  FcOvrlyVwCfg* angle6(int32_t on) { return angle(5, on); }

 private:
  std::array<int32_t*, kDirections> flags() const {
    auto* me = const_cast<FcOvrlyVwCfg*>(this);
    return {&me->angle1_, &me->angle2_, &me->angle3_, &me->angle4_, &me->angle5_, &me->angle6_};
  }
  int32_t angle1_ = 1, angle2_ = 0, angle3_ = 0, angle4_ = 0, angle5_ = 0, angle6_ = 0;
};

// The window configuration of the overlay plot's panel.
class FcOvrlyCtlPnlCfg : public StdVwCfg {
  TS_OBJECT(FcOvrlyCtlPnlCfg)
 public:
  FcOvrlyCtlPnlCfg() = default;
  FcOvrlyCtlPnlCfg(const FcOvrlyCtlPnlCfg&) = default;
  Config* initInterface() override;
  const rt::Class* normalViewClass() override;
};

// The window configuration of the filled plot's control panel.
class FcCntrlPnlCfg : public StdVwCfg {
  TS_OBJECT(FcCntrlPnlCfg)
 public:
  FcCntrlPnlCfg() = default;
  FcCntrlPnlCfg(const FcCntrlPnlCfg&) = default;
  Config* initInterface() override;
  const rt::Class* normalViewClass() override;
};
