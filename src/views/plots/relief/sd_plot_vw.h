// The solid plot: a map shown as a shaded relief, each point's brightness following the local
// slope through the colours of one colour set, seen from the top (scaled by a whole factor to fit
// the window, the frame or only the data window) or as an oblique view. The picture is composed
// in the graphic layer's memory image and copied to the screen in one step.
#pragma once
#include <cstdint>

#include "views/plots/plot_vw.h"
#include "views/plots/plot_vw_cfg.h"

class GraphicLayer;
class MatPlotDC;

class SdPlotVwCfg : public MatPlotVwCfg {
  TS_OBJECT(SdPlotVwCfg)
 public:
  SdPlotVwCfg() = default;
  SdPlotVwCfg(const SdPlotVwCfg&) = default;
  Config* initInterface() override;
  const rt::Class* normalViewClass() override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  void* datamatPtr();
  rt::Object* matPvDC();
  int32_t colorSetIndex() const { return colorSetIndex_; }
  SdPlotVwCfg* colorSetIndex(int32_t v) { return colorSetIndex_ = v, this; }
  int32_t plotType() const { return plotType_; }
  SdPlotVwCfg* plotType(int32_t v) { return plotType_ = int8_t(v), this; }
  int32_t zoomOn() const { return zoomOn_; }
  SdPlotVwCfg* zoomOn(int32_t v) { return zoomOn_ = v, this; }

 private:
  int32_t colorSetIndex_ = 1;
  int8_t plotType_ = 0;
  int32_t zoomOn_ = 0;
};

class SdCntrlPnlCfg : public StdVwCfg {
  TS_OBJECT(SdCntrlPnlCfg)
 public:
  SdCntrlPnlCfg() = default;
  SdCntrlPnlCfg(const SdCntrlPnlCfg&) = default;
  Config* initInterface() override;
  const rt::Class* normalViewClass() override;
  const rt::Class* iconViewClass() override { return nullptr; }
};

class SdPlotVw : public PlotVw {
  TS_OBJECT(SdPlotVw)
 public:
  SdPlotVw() = default;
  explicit SdPlotVw(rt::ArchiveInit a) : PlotVw(a) {}
  Layer* defaultApplicationLayer() override;
  Menu1* defaultMenu() override;
  PT defaultExtent() const override { return pt_make(500, 300); }
  GraphicLayer* plotLayer() const;

  PlotVw* draw() override;
  SdPlotVw* redraw(int32_t) { return draw(), this; }
  SdPlotVw* drawAgain(int32_t clear);
  SdPlotVw* getParams();
  SdPlotVw* getData();
  SdPlotVw* initPlot();
  SdPlotVw* drawBackground();
  SdPlotVw* clearPlot();
  SdPlotVw* plotData();
  SdPlotVw* updatePlot();
  SdPlotVw* erasePlot();
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;

  int32_t displayScale() const { return displayScale_; }
  PT plotOrigin() const { return plotOrigin_; }
  PT plotSize() const { return plotSize_; }

 private:
  bool buffer(tg_smd_buffer* out) const;

  int32_t hasData_ = 0;
  datamat* sourceMap_ = nullptr;
  int32_t colorSetIndex_ = 0;
  int32_t zoomOn_ = 0;
  int8_t plotType_ = 0;
  int16_t displayScale_ = 0;
  PT plotOrigin_ = 0;
  PT plotSize_ = 0;
  PT worldExtent_ = 0;
};
