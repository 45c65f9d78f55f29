// The plot cells of height profiles: SlcPlotDC turns the profiles a profile cell cut out of a map
// into plot curves, with the abscissa the slice geometry asks for (distance from the first point,
// the crosshair's axis coordinate from the user's origin, distance along a polyline, or the angle
// round a circle), the unfiltered profile as a second trace when asked, the y range from the
// profile cell and the whole map's range for the view. MtfSlcPlotDC shows profiles of a
// modulation transfer function in frequency, normalised to 1 at zero frequency.
#pragma once
#include <cstdint>

#include "cells/profiles/profile_result_cells.h"

class SlcPlotDC : public ProfilePlotDC {
  TS_OBJECT(SlcPlotDC)
 public:
  SlcPlotDC() = default;
  explicit SlcPlotDC(rt::ArchiveInit a) : ProfilePlotDC(a) {}

  SlcPlotDC* matPvDCSelector(rt::Sel s) { return matPvSel_ = s, this; }
  double yAxisMinSuper() const { return yMinSuper_; }
  double yAxisMaxSuper() const { return yMaxSuper_; }
  // What the profile cell answers to linear: 1 while its slice mode draws straight profiles.
  int32_t isLinear();
  int32_t normalizeXAxis() const { return 0; }
  // Stores the flag and processes at once, so that the view shows or hides the unfiltered trace.
  D2PlotDC* splineBackground(int32_t on) override;
  using D2PlotDC::splineBackground;
  DataCell* process() override;
  DataCell* clear() override;
  // The plot hears of a new map range through the peak/valley cells while it has viewers.
  DataCell* addDependent(rt::Object* dependent) override;
  void dependentRemoved(rt::Object* dependent) override;
  void terminate() override;

 protected:
  void initPlotCell() override;
  void watchPvCells(bool on);
  rt::Object* pvGroup();
  static double numberOf(rt::Object* group, rt::Sel op);

  rt::Sel matPvSel_{};
  double yMinSuper_ = HUGE_VAL;
  double yMaxSuper_ = HUGE_VAL;
  rt::Sel gaussSel_{};
  rt::Sel originalSel_{};
  rt::Sel defsSel_{};
  int32_t watching_ = 0;  // not saved
  rt::Object* watched_[3] = {nullptr, nullptr, nullptr};
};

// The polar plot's data: the profiles of a roundness (circular) profile cell with the angle along
// the profile as x (0 to 2 pi when the x unit is radians), the same spline-background second
// trace and the whole map's peak and valley as the slice plot; it is shown by the polar view.
class PolarPlotDC : public SlcPlotDC {
  TS_OBJECT(PolarPlotDC)
 public:
  PolarPlotDC() = default;
  explicit PolarPlotDC(rt::ArchiveInit a) : SlcPlotDC(a) {}
  const rt::Class* configClass() override;

 protected:
  void initPlotCell() override;
};

class MtfSlcPlotDC : public SlcPlotDC {
  TS_OBJECT(MtfSlcPlotDC)
 public:
  MtfSlcPlotDC() = default;
  explicit MtfSlcPlotDC(rt::ArchiveInit a) : SlcPlotDC(a) {}
  // The frequency unit the MTF map knows: spatial, angular or none.
  const char* xLabelNow();
  const char* xLabelAbbrevNow();
  uint32_t defaultExtent() const override { return 0x01C20190u; }  // 450 x 400
  DataCell* process() override;

 protected:
  void initPlotCell() override;
  rt::Object* mtfMap();
};
