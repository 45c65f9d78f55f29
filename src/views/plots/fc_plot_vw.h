// The filled plot window: a map painted through a colour table as an image in which every data
// point is a block of pixels (or every pixel stands for a block of points), centred in the plot
// area, with a colour scale of 2000 bands beside it, peak and valley marks, and the display units
// the user chose. The picture is drawn into the plot layer's memory image and reaches the window
// in one copy. The slicing interaction and the read-outs come later; the slice mode is kept.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "plots/tidegraph/tg_types.h"
#include "views/plots/fc_point_mapping.h"
#include "views/plots/plot_vw.h"

class EchoBox;
class FcPlotVwCfg;
class GraphicLayer;
namespace rt {
class OrdCltn;
}

class FcPlotVw : public PlotVw {
  TS_OBJECT(FcPlotVw)
 public:
  FcPlotVw() = default;
  explicit FcPlotVw(rt::ArchiveInit a) : PlotVw(a) {}

  PlotVw* initPlotView() override;
  PlotVw* viewComplete() override;
  Layer* defaultApplicationLayer() override;
  PT defaultExtent() const override { return pt_make(500, 300); }
  GraphicLayer* plotLayer() const;
  Menu1* defaultMenu() override;

  // ---- the drawing cycle
  PlotVw* draw() override;
  FcPlotVw* drawAgain(int32_t flag);
  FcPlotVw* redraw(int32_t flag);
  PlotVw* setControlPanel() override;
  FcPlotVw* setUnitsStuff();
  FcPlotVw* getParams();
  FcPlotVw* getData();
  FcPlotVw* setSliceMode();
  FcPlotVw* initPlot();
  FcPlotVw* drawBackground();
  FcPlotVw* clearPlot();
  FcPlotVw* plotData();
  FcPlotVw* addStuff();
  FcPlotVw* erasePlot();
  FcPlotVw* updatePlot();
  FcPlotVw* setCScaleVDCs();
  FcPlotVw* drawColorScale();
  FcPlotVw* showPv();
  int32_t needsInit() const { return 0; }

  // ---- what the drawing settled
  int32_t dataPlotted() const { return dataPlotted_; }
  double zAxisMin() const { return zAxisMin_; }
  double zAxisMax() const { return zAxisMax_; }
  int16_t reduceFactor() const { return reduceFactor_; }
  int16_t magnifyFactor() const { return magnifyFactor_; }
  int16_t zoomCode() const { return zoomCode_; }
  PT plotOrigin() const { return plotOrigin_; }
  PT plotSize() const { return plotSize_; }
  int32_t showPV() const { return showPV_; }
  int32_t xyUnit() const { return xyUnit_; }
  int32_t zUnit() const { return zUnit_; }
  const char* xyUnitSTR() const { return xyUnitSTR_; }
  const char* zUnitSTR() const { return zUnitSTR_; }
  int16_t xyDecPlaces() const { return xyDecPlaces_; }
  int16_t zDecPlaces() const { return zDecPlaces_; }
  double xyScaleFactor() const { return xyScaleFactor_; }
  double zScaleFactor() const { return zScaleFactor_; }
  // The placement the point conversions work with.
  FcPlacement placement() const;
  int32_t ptInPlot(PT p) const;
  PT dataCenterAsImagePt() const;
  PT getWorldCoordCtr() const;
  // The data point under an absolute screen point; 0x7FFF7FFF when nothing is plotted there.
  PT dataPtAt(PT p);
  // "copyData:::::": the data under an absolute screen point into out: kind 1 every valid point
  // of the map (in the bounding window of the valid data), kind 2 the connected region of at least
  // minArea points under the point (no data elsewhere in the map's window). 1 on success, with a
  // new outline around the copy on the screen when outline is given; 0 otherwise.
  int32_t copyData(PT p, int32_t kind, int32_t minArea, datamat* out, EchoBox** outline);
  int32_t copyDataRecords(PT p, int32_t kind, int32_t minArea, void* out, void* outline);

  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 private:
  // The object the settings are read from: the panel's working copy, else the configuration.
  FcPlotVwCfg* params();
  rt::Object* cell() const { return client(); }
  bool imageBuffer(tg_smd_buffer* out);
  void watchUnits(bool on);
  // The display unit, factor and decimals of one quantity (lateral or height).
  void unitsOf(rt::Object* converter, rt::Object* manager, int32_t internal, int32_t prec, const char* abbrev,
               const char* factorName, int32_t* unit, double* factor, int16_t* dec, char* text);
  // The colour-fit levels, kept while the map and its time stamp stay the same.
  void colorFitLevels(int32_t* lower, int32_t* upper);

  datamat* mapPtr_ = nullptr;
  windowInfo mapWindow_{};
  int32_t validAtDraw_ = 0;
  int32_t memoryDevice_ = -1;
  int32_t colorSetIndex_ = 2;
  int32_t limitMode_ = 0;
  int32_t sliceMode_ = 0;
  double sliceWidth_ = 0, sliceLength_ = 0;
  int32_t zoomOn_ = 0, showScales_ = 1, showPV_ = 0, colorFit_ = 1;
  int16_t reduceFactor_ = 1, magnifyFactor_ = 1, zoomCode_ = 0;
  PT plotOrigin_ = 0, plotSize_ = 0, worldExtent_ = 0;
  PT peakPt_ = PT(0x7FFF7FFF), valleyPt_ = PT(0x7FFF7FFF);
  float scaleShare_ = 35.0f, plotShare_ = 100.0f;
  int32_t slicesActive_ = 0;
  int32_t sliceKind_ = 0;
  float minSliceLength_ = 20.0f;
  int32_t dataPlotted_ = 0;
  int32_t sliceColor_ = 0;
  rt::OrdCltn* sliceDefs_ = nullptr;
  float verSlcTopPct_ = 50, verSlcBtmPct_ = 50, horSlcLftPct_ = 50, horSlcRgtPct_ = 50;
  rt::Object* xyUnitsMgr_ = nullptr;
  rt::Object* zUnitsMgr_ = nullptr;
  rt::Object* xyUnitsConverter_ = nullptr;
  rt::Object* zUnitsConverter_ = nullptr;
  double zDataMin_ = 0, zDataMax_ = 0, zAxisMin_ = 0, zAxisMax_ = 0;
  double hiLimit_ = 0, loLimit_ = 0;
  int32_t xyUnit_ = 0, zUnit_ = 0;
  char xyUnitSTR_[10] = {}, zUnitSTR_[10] = {};
  int16_t xyDecPlaces_ = 0, zDecPlaces_ = 0;
  double xyScaleFactor_ = 1, zScaleFactor_ = 1;
  // The colour-fit cache: the levels of the map at this address, window and time stamp.
  const void* fitMap_ = nullptr;
  windowInfo fitWindow_{};
  double fitStamp_ = -1;
  int32_t fitLower_ = kTgNone, fitUpper_ = kTgNone;
};

// The filled plot's control panel as far as the plot needs it yet: a working copy of the plot's
// settings that the view reads while the panel is open. "Update" redraws with it, "Set" writes it
// into the configuration, "Reset" reloads it.
class FcCntrlPnl : public PCntrlPnl {
  TS_OBJECT(FcCntrlPnl)
 public:
  FcCntrlPnl() = default;
  explicit FcCntrlPnl(rt::ArchiveInit a) : PCntrlPnl(a) {}
  FcPlotVwCfg* working() const { return working_; }
  PCntrlPnl* reset() override;
  FcCntrlPnl* update();
  FcCntrlPnl* saveChanges();
  FcCntrlPnl* userReset();
  // What the view hands over at every draw: display units, abbreviations and decimal places.
  FcCntrlPnl* xyUnit(int32_t u);
  FcCntrlPnl* zUnit(int32_t u);
  FcCntrlPnl* xyUnitSTR(const char* t);
  FcCntrlPnl* zUnitSTR(const char* t);
  FcCntrlPnl* xyDecPlaces(int32_t n);
  FcCntrlPnl* zDecPlaces(int32_t n);
  int32_t zDecPlaces() const { return zDecPlaces_; }
  void terminate() override;

 private:
  FcPlotVwCfg* working_ = nullptr;
  int32_t xyUnit_ = 0, zUnit_ = 0, xyDecPlaces_ = 0, zDecPlaces_ = 0;
  char xyUnitSTR_[10] = {}, zUnitSTR_[10] = {};
};
