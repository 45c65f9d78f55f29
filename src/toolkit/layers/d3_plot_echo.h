// The orientation of a 3-D plot as a rotating wire box: a graphic layer that the kernel's echo
// draws, turned about its x and z axes by dragging with the left button (0.8 degree per pixel:
// down raises the x angle, right the z angle). The plot's control panel reads the angles; it
// learns of a drag through changed: leftButtonDown, changed (at every step) and changed:
// leftButtonUp. The solid-model plot's echo is the same in every respect.
#pragma once
#include <cstdint>

#include "toolkit/layers/graphic_layer.h"

class D3PlotEcho : public GraphicLayer {
  TS_OBJECT(D3PlotEcho)
 public:
  D3PlotEcho() = default;
  explicit D3PlotEcho(rt::ArchiveInit a) : GraphicLayer(a) {}

  // "extent:": an echo of that size with its wire box set up; nil without free kernel devices.
  static D3PlotEcho* withExtent(const rt::Class* cls, PT size);

  D3PlotEcho* render(int32_t device);
  GraphicLayer* redraw(int32_t device) override;
  D3PlotEcho* draw();
  double xRotation() const { return xRotation_; }
  double yRotation() const { return yRotation_; }
  double zRotation() const { return zRotation_; }
  D3PlotEcho* xRotation(double a);
  D3PlotEcho* yRotation(double a);
  D3PlotEcho* zRotation(double a);
  int leftButtonDown() override;

 private:
  int32_t echoColors_[12] = {};
  float xRotation_ = 0, yRotation_ = 0, zRotation_ = 0;
};

class D3SModelPlotEcho : public D3PlotEcho {
  TS_OBJECT(D3SModelPlotEcho)
 public:
  D3SModelPlotEcho() = default;
  explicit D3SModelPlotEcho(rt::ArchiveInit a) : D3PlotEcho(a) {}
};
