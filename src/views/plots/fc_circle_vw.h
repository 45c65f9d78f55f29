// The filled plot of a spectrum map with three circles over it when its switch is on: about the
// centre of the spectrum, about the alias point (the centre mirrored through the main peak) and
// about the main peak, with the radii of the application's three sigma settings.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "views/plots/fc_plot_vw.h"

// The main peak of a spectrum map (window-relative): on circles about the window centre with radii
// 1 .. half-diagonal - 6, each sampled at 2 pi r interpolated points, the largest valid value of
// each circle (the first on ties); the point of the largest of these among radii 9 .. half-diagonal
// - 7 (the smallest radius on ties). 0, or ERR_INVALID_PARAM without a map or an output.
[[nodiscard]] int psd_find_main_peak(const datamat* m, int32_t* x, int32_t* y);

class FcCircleVw : public FcPlotVw {
  TS_OBJECT(FcCircleVw)
 public:
  FcCircleVw() = default;
  explicit FcCircleVw(rt::ArchiveInit a) : FcPlotVw(a) {}
  PlotVw* draw() override;

 protected:
  void overMap() override;

 public:
  // One circle about a map point (x high, y low 16 bits) of a radius in map points; mode 6 draws
  // it in white by exclusive-or, anything else in black.
  FcCircleVw* drawCircleAtWithMode(uint32_t at, double radius, int32_t mode);
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;

 private:
  FcCircleVw* drawCircles();
};
