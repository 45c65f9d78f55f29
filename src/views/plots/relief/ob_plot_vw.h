// The oblique plot: a height map drawn by the plot library as a pseudo-three-dimensional stack of
// profiles. The configuration keeps the drawing settings the user picks (plot type, axes, limit
// colouring, colour fit, two colour sets and the z full-scale record); the view works out the z
// range, the two colour tables with their limit levels and the axis texts, and hands them over.
#pragma once
#include <cstdint>

#include "views/plots/fc_plot_vw_cfg.h"
#include "views/plots/plot_vw.h"
#include "views/plots/plot_vw_cfg.h"
#include "views/plots/relief/map_plot_units.h"

class GraphicLayer;
class MatPlotDC;

class ObPlotVwCfg : public MatPlotVwCfg {
  TS_OBJECT(ObPlotVwCfg)
 public:
  ObPlotVwCfg() = default;
  ObPlotVwCfg(const ObPlotVwCfg&) = default;
  Config* initInterface() override;
  const rt::Class* normalViewClass() override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;

  void* datamatPtr();
  rt::Object* matPvDC();
  int32_t plotType() const { return plotType_; }
  ObPlotVwCfg* plotType(int32_t v) { return plotType_ = int8_t(v), this; }
  int32_t axesMode() const { return axesMode_; }
  ObPlotVwCfg* axesMode(int32_t v) { return axesMode_ = int8_t(v), this; }
  int32_t limitMode() const { return limitMode_; }
  ObPlotVwCfg* limitMode(int32_t v) { return limitMode_ = int8_t(v), this; }
  int32_t colorFit() const { return colorFit_; }
  ObPlotVwCfg* colorFit(int32_t v) { return colorFit_ = v, this; }
  int32_t colorSetIndex() const { return colorSetIndex_; }
  ObPlotVwCfg* colorSetIndex(int32_t v) { return colorSetIndex_ = v, this; }
  int32_t colorSetIndex2() const { return colorSetIndex2_; }
  ObPlotVwCfg* colorSetIndex2(int32_t v) { return colorSetIndex2_ = v, this; }
  fsValsInfo* zFsVals() { return &zFsVals_; }
  ObPlotVwCfg* zFsVals(const fsValsInfo* v) { return v ? (zFsVals_ = *v, this) : this; }
  void* zFsValsRecord() { return &zFsVals_; }
  // Applies the z full-scale record to the range (internal z units): 0 when a value could not be
  // converted (the range stays), else 1.
  int32_t setMinMaxZ(double* min, double* max);

 private:
  int8_t plotType_ = 1;
  int8_t axesMode_ = 1;
  int8_t limitMode_ = 0;
  int32_t colorFit_ = 1;
  int32_t colorSetIndex_ = 2;
  int32_t colorSetIndex2_ = 0;
  fsValsInfo zFsVals_{};
};

class ObCntrlPnlCfg : public StdVwCfg {
  TS_OBJECT(ObCntrlPnlCfg)
 public:
  ObCntrlPnlCfg() = default;
  ObCntrlPnlCfg(const ObCntrlPnlCfg&) = default;
  Config* initInterface() override;
  const rt::Class* normalViewClass() override;
  const rt::Class* iconViewClass() override { return nullptr; }
};

class ObPlotVw : public PlotVw {
  TS_OBJECT(ObPlotVw)
 public:
  ObPlotVw() = default;
  explicit ObPlotVw(rt::ArchiveInit a) : PlotVw(a) {}
  PlotVw* initPlotView() override;
  Layer* defaultApplicationLayer() override;
  Menu1* defaultMenu() override;
  PT defaultExtent() const override { return pt_make(600, 300); }
  GraphicLayer* plotLayer() const;

  PlotVw* draw() override;
  ObPlotVw* redraw(int32_t) { return draw(), this; }
  ObPlotVw* render();
  ObPlotVw* erasePlot();
  ObPlotVw* getParams();
  ObPlotVw* setUnitsStuff();
  PlotVw* setControlPanel() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

  int32_t xyUnit() const { return units_.xyUnit; }
  int32_t zUnit() const { return units_.zUnit; }
  const char* xyLabel() const { return units_.xyLabel; }
  const char* zLabel() const { return units_.zLabel; }

 private:
  MatPlotDC* cell() const;
  ObPlotVwCfg* obConfig() const;

  tg_color_table colorTable2_{};
  int8_t plotType_ = 1, axesMode_ = 1, limitMode_ = 0;
  int32_t colorSetIndex_ = 0, colorSetIndex2_ = 0, colorFit_ = 1;
  MapPlotUnits units_;
};
