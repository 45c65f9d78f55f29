// The 3-D mesh plot: a height map thinned to a coarser grid and drawn by the plot library as a
// rotated mesh. The configuration keeps the rotations, the vertical magnification, the sampling
// step (0 = chosen from the window's size), the colour set, limit colouring, colour fit and the
// axes; the view samples the map, works out the colour table and its limit levels and hands them
// over.
#pragma once
#include <cstdint>

#include "views/plots/plot_vw.h"
#include "views/plots/plot_vw_cfg.h"

class GraphicLayer;
class MatPlotDC;

class D3PlotVwCfg : public MatPlotVwCfg {
  TS_OBJECT(D3PlotVwCfg)
 public:
  static constexpr int32_t kMaxStep = 12;
  D3PlotVwCfg() = default;
  D3PlotVwCfg(const D3PlotVwCfg&) = default;
  Config* initInterface() override;
  const rt::Class* normalViewClass() override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;

  void* datamatPtr();
  rt::Object* matPvDC();
#define TS_D3_FIELD(type, name, store) \
  type name() const { return name##_; } \
  D3PlotVwCfg* name(type v) { return name##_ = store(v), this; }
  TS_D3_FIELD(double, xRotation, double)
  TS_D3_FIELD(double, yRotation, double)
  TS_D3_FIELD(double, zRotation, double)
  TS_D3_FIELD(int32_t, plotType, int8_t)
  TS_D3_FIELD(int32_t, colorSetIndex, int32_t)
  TS_D3_FIELD(double, verticalMag, double)
  TS_D3_FIELD(int32_t, stepSize, int32_t)
  TS_D3_FIELD(int32_t, axesMode, int8_t)
  TS_D3_FIELD(int32_t, limitMode, int8_t)
  TS_D3_FIELD(int32_t, scalesShown, int32_t)
  TS_D3_FIELD(int32_t, colorFit, int32_t)
#undef TS_D3_FIELD

 private:
  double xRotation_ = 30, yRotation_ = 0, zRotation_ = 45;
  int8_t plotType_ = 1;
  int32_t colorSetIndex_ = 2;
  double verticalMag_ = 0.5;
  int32_t stepSize_ = 0;
  int8_t axesMode_ = 1;
  int8_t limitMode_ = 0;
  int32_t scalesShown_ = 0;
  int32_t colorFit_ = 1;
};

class D3CntrlPnlCfg : public StdVwCfg {
  TS_OBJECT(D3CntrlPnlCfg)
 public:
  D3CntrlPnlCfg() = default;
  D3CntrlPnlCfg(const D3CntrlPnlCfg&) = default;
  Config* initInterface() override;
  const rt::Class* normalViewClass() override;
  const rt::Class* iconViewClass() override { return nullptr; }
};

class D3PlotVw : public PlotVw {
  TS_OBJECT(D3PlotVw)
 public:
  // The sampling step the window's size chooses: about six map rows per pixel column of half the
  // layer's larger side, 1 to 12 (1 for a layer too small to give a column).
  static int32_t autoStep(int32_t layerW, int32_t layerH, int32_t mapW, int32_t mapH);

  D3PlotVw() = default;
  explicit D3PlotVw(rt::ArchiveInit a) : PlotVw(a) {}
  Layer* defaultApplicationLayer() override;
  PT defaultExtent() const override { return pt_make(300, 300); }
  GraphicLayer* plotLayer() const;

  PlotVw* draw() override;
  D3PlotVw* redraw(int32_t device);
  D3PlotVw* render(int32_t device);
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;

 private:
  MatPlotDC* cell() const;
  D3PlotVwCfg* d3Config() const;
  void clear(int32_t device);
};
