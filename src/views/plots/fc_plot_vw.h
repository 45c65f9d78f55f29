// The filled plot window: a map painted through a colour table as an image in which every data
// point is a block of pixels (or every pixel stands for a block of points), centred in the plot
// area, with a colour scale of 2000 bands beside it, peak and valley marks, and the display units
// the user chose. The picture is drawn into the plot layer's memory image and reaches the window
// in one copy. Slices drawn over the picture, the slicing interaction and the read-outs live in
// their own source files beside this one.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/records.h"
#include "plots/tidegraph/tg_types.h"
#include "runtime/owners.h"
#include "views/plots/fc_point_mapping.h"
#include "views/plots/plot_vw.h"

class EchoBox;
class FcPlotVwCfg;
class GraphicLayer;
class MsgBox;
class PtPair;
class RubberLine2;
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
  virtual FcPlotVw* getData();
  FcPlotVw* setSliceMode();
  virtual FcPlotVw* initPlot();
  FcPlotVw* drawBackground();
  FcPlotVw* clearPlot();
  virtual FcPlotVw* plotData();
  FcPlotVw* addStuff();
  FcPlotVw* erasePlot();
  FcPlotVw* updatePlot();
  FcPlotVw* setCScaleVDCs();
  FcPlotVw* drawColorScale();
  FcPlotVw* showPv();
  int32_t needsInit() const { return 0; }

  // ---- what the drawing settled
  int32_t dataPlotted() const { return dataPlotted_; }
  // The application's message line says what the zoom setting just chosen will show.
  FcPlotVw* tellZoom(int32_t on);
  // The panel's working copy was taken afresh from the configuration (a new map, Reset): its
  // slices lie where the configuration's were drawn.
  FcPlotVw* workingCopyRenewed();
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

  // ---- slices over the picture, drawn and erased by exclusive-or (fc_plot_slices.cpp)
  rt::OrdCltn* sliceDefs() const { return sliceDefs_; }
  // Takes a deep copy of the collection (nil empties the own one).
  FcPlotVw* sliceDefs(rt::OrdCltn* defs);
  int32_t sliceMode() const { return sliceMode_; }
  int32_t sliceKind() const { return sliceKind_; }
  float minSliceLength() const { return minSliceLength_; }
  int32_t slicesActive() const { return slicesActive_; }
  FcPlotVw* setSliceVDCs();
  FcPlotVw* drawSlices();
  FcPlotVw* eraseSlices();
  FcPlotVw* drawSliceAt(int32_t i);
  FcPlotVw* eraseSliceAt(int32_t i) { return drawSliceAt(i); }
  FcPlotVw* drawLinearSliceAt(int32_t i);
  FcPlotVw* drawCircularSliceAt(int32_t i);
  FcPlotVw* drawPolySliceAt(int32_t i);
  FcPlotVw* drawPolySliceAtAt(int32_t poly, int32_t segment);
  FcPlotVw* drawPtSliceAt(int32_t i);
  FcPlotVw* drawSliceMarks();
  FcPlotVw* eraseSliceMarks();
  FcPlotVw* drawSliceMarkAt(int32_t i);
  FcPlotVw* eraseSliceMarkAt(int32_t i) { return drawSliceMarkAt(i); }
  FcPlotVw* eraseSliceMarksExcept(int32_t k);
  // The mark shapes at an image point, each an outline in the slice colour and, where the shape
  // has one, an inner outline in green.
  FcPlotVw* drawTriangleAtDir(PT p, int32_t dir);
  FcPlotVw* drawSquareAt(PT p);
  FcPlotVw* drawDiamondAt(PT p);
  FcPlotVw* drawCircleAt(PT p);
  FcPlotVw* drawSingleSqrAt(PT p);
  FcPlotVw* drawChTriangleAtDir(PT p, int32_t dir);
  FcPlotVw* drawNumberAtStartPtNumber(PT end, PT start, uint32_t number);

  // ---- the crosshair: two lines across the picture from four percentages
  float getVerSlcTopPct() const { return verSlcTopPct_; }
  float getVerSlcBtmPct() const { return verSlcBtmPct_; }
  float getHorSlcLftPct() const { return horSlcLftPct_; }
  float getHorSlcRgtPct() const { return horSlcRgtPct_; }
  FcPlotVw* setVerSlcTopPct(float p);
  FcPlotVw* setVerSlcBtmPct(float p);
  FcPlotVw* setHorSlcLftPct(float p);
  FcPlotVw* setHorSlcRgtPct(float p);
  int32_t isSlcVertical() const { return verSlcTopPct_ == verSlcBtmPct_ ? 1 : 0; }
  int32_t isSlcHorizontal() const { return horSlcLftPct_ == horSlcRgtPct_ ? 1 : 0; }
  float getHorSlope() const;
  float getVerSlope() const;
  float getHorIncpt() const;
  float getVerIncpt() const;
  PT getHorPt1() const;
  PT getHorPt2() const;
  PT getVerPt1() const;
  PT getVerPt2() const;
  PT getCrosshairPt() const;
  FcPlotVw* defineCrosshairSlice();
  // Moves every slice so that the first one starts on the centre of the data.
  FcPlotVw* centerDefsOnData();
  // The circle of the typed-in slice length about the data centre, in the circle modes.
  FcPlotVw* userDefSlice();
  // The panel chose another slice mode: the old slices go, the new mode's come.
  FcPlotVw* changeOfSliceMode();
  // Hands the slices, in camera pixels, to the profile cells found when the view was made.
  FcPlotVw* updateSliceDataCell(int32_t update);
  rt::Object* sliceCell() const { return sliceCell_; }

  // ---- read-outs (fc_plot_readouts.cpp): boxes hung under the plot while the user presses
  RubberLine2* rubberLine() const { return rubberLine_; }
  MsgBox* readOutBox() const { return box_; }
  int32_t showReadOut() const { return showReadOut_; }
  FcPlotVw* showReadOut(int32_t on) {
    showReadOut_ = on;
    return this;
  }
  FcPlotVw* initSlicing(PT origin, PT end);
  FcPlotVw* readOut();
  FcPlotVw* endSlicing();
  FcPlotVw* initPtChReadOut();
  FcPlotVw* ptChReadOut(PT p);
  FcPlotVw* initLnChReadOut();
  FcPlotVw* initPtTraceReadOut();
  FcPlotVw* ptTraceReadOut(PT p);
  FcPlotVw* endPtReadOut();
  FcPlotVw* interactiveReadout();
  FcPlotVw* interactiveDataReadout();
  // The region under the pointer while the left button is held, from a region cell's maps.
  FcPlotVw* interactiveRegionReadout(rt::Object* regions);
  // The region cell of a plot of regions: the parent of a plot cell whose ident holds "REGION",
  // when it is a region map or region model cell; none otherwise.
  rt::Object* regionCell() const;

  // ---- slicing with the mouse and keys (fc_plot_slicing.cpp)
  FcPlotVw* interactiveSlice();
  FcPlotVw* dropSlice();
  // ---- the crosshair and trace points with the mouse (fc_plot_crosshair.cpp)
  FcPlotVw* interactiveCrosshairSlice();
  // Drags a crosshair part while a button is held: 0 the horizontal line, 1 the vertical line,
  // 2 both (the crossing point), 3 / 4 the left / right end of the horizontal line, 5 / 6 the
  // upper / lower end of the vertical line. The result goes to the parameter object at the end.
  FcPlotVw* moveCrosshairSlice(int32_t type);
  FcPlotVw* interactivePtTrace();
  // Drags trace point k while a button is held; the point ends first in the list.
  FcPlotVw* movePtSlice(int32_t k);
  // ---- polylines (fc_plot_polylines.cpp)
  FcPlotVw* interactivePolySlice();
  // The middle button while a polyline's line is dragged: the line becomes its next segment.
  FcPlotVw* newSegment();
  int32_t curPolyline() const { return curPolyline_; }
  // 1 when an absolute point lies in the plot layer, its far edges included.
  int32_t ptInBounds(PT p) const;
  int keyboardEvent() override;
  FcPlotVw* showMessageSTR(const char* text) override;
  // The panel a slicing interaction opens when the view has none: it becomes the parameter
  // object, hangs on the master view (else the plot's back layer), behind its siblings and
  // centred on the plot.
  FcPlotVw* createAndAttachCntrlPanel();
  // The text of the last refusal shown, for whoever needs to know what the user was told.
  const std::string& lastMessage() const { return lastMessage_; }

  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 protected:
  // The drawing cycle of the plots that draw something of their own over the map instead of
  // slices: no slice mode, no crosshair and no drawing time; overMap follows the map when the
  // data are valid.
  PlotVw* drawWithoutSlices();
  // The start of every drawing: units, panel, cursor off, the memory device; true with valid data.
  bool beginDrawing();
  virtual void overMap() {}
  // Whether the plot paints a picture enlarged by a fraction (a map sampled to its size); a plot
  // of another image keeps to whole-number factors.
  virtual bool drawsSampledPicture() const { return true; }
  FcPlotVw* commitSlices();
  FcPlotVw* toScreen();
  PtPair* takeOut(int32_t i);
  FcPlotVw* putBack(PtPair* s);
  FcPlotVw* deleteSliceAt(int32_t i);
  FcPlotVw* deleteAllSlices();
  bool tooShort();
  FcPlotVw* moveAllFromUser(PtPair* grabbed);
  FcPlotVw* circleClick(PT click, bool ctrl, bool shift);
  FcPlotVw* redrawCrosshair();
  FcPlotVw* crosshairReadOut(int32_t type);
  // Trace point i, its marks already taken off, follows the pointer; then the marks come back.
  FcPlotVw* dragTracePoint(int32_t i);
  // Puts a polyline in place of entry i (freeing the old one): there with the static order, else
  // at the front. Answers its index.
  int32_t replacePolyline(int32_t i, rt::OrdCltn* with);
  FcPlotVw* deletePolylineAt(int32_t i);
  FcPlotVw* redrawEndSegment(int32_t i, bool first);
  // The grabbed segment (a, b, relative) dragged as the rubber line: answers how far it moved.
  PT dragSegment(PT a, PT b);
  FcPlotVw* movePolyline(int32_t i);
  FcPlotVw* moveAllPolylines(int32_t i);
  FcPlotVw* startPolyline(PT click);
  // While a polyline (or all of them) is dragged: rebuilt from the drag copy at the line's offset.
  void polylineDragStep();
  // A new slice sized by the user from the start point (absolute); refused when too short.
  FcPlotVw* newSliceFromUser(PT start);
  enum BoxKind : int8_t { kNoBox, kPointBox, kLineBox, kPolyBox, kRadiusBox };
  MsgBox* newReadOutBox(const char* title);
  FcPlotVw* hangReadOutBox();
  FcPlotVw* deleteReadOutBox();
  // Lateral display units per picture pixel, after magnification or decimation.
  double scaledPixelSize() const;
  // The application's angle unit key: 4 degrees, anything else radians.
  int32_t angleUnitKey() const;
  const char* lineReadOutFormat(int32_t kind);
  // Runs one pass per event (or per 10 ms without one) while the left button is held, then
  // deletes the box.
  FcPlotVw* pressLoop(const std::function<void(PT)>& pass);
  // One pass of the point read-outs: world index and point, data index and point, the value.
  void pointReadOut(PT p, const char* valueFormat);
  // The plotted value at a point of the map window: 1 with a value, 0 on no data, -1 without a map.
  virtual int32_t valueAt(int32_t dx, int32_t dy, double* v) const;
  // The profile cells among the children of the map cell: sorted by class and ident.
  void findSliceCells();
  // The plot layer's memory device, made current in exclusive-or for slice drawing; -1 without.
  int32_t sliceDevice();
  void xorOutline(int32_t dev, const int32_t* pts, int32_t n, int32_t color);
  void markShape(PT p, const int32_t* outer, int32_t nOuter, const int32_t* inner, int32_t nInner);
  // The segments of polygon i, or nil when entry i is no polygon.
  rt::OrdCltn* polygonAt(int32_t i) const;
  PtPair* pairAt(int32_t i) const;
  // The object the settings are read from: the panel's working copy, else the configuration.
  FcPlotVwCfg* params();
  rt::Object* cell() const { return client(); }
  bool imageBuffer(tg_smd_buffer* out);
  void plotSampled(tg_smd_buffer* img);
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
  int32_t noNumbers_ = 0;
  rt::OrdCltn* sliceDefs_ = nullptr;
  rt::Object* sliceCell_ = nullptr;
  rt::Object* xSliceCell_ = nullptr;
  rt::Object* ySliceCell_ = nullptr;
  rt::Object* ptTraceCell_ = nullptr;
  rt::Object* polarSliceCell_ = nullptr;
  RubberLine2* rubberLine_ = nullptr;
  MsgBox* box_ = nullptr;
  BoxKind boxKind_ = kNoBox;
  char boxFormat_[256] = {};
  int32_t showReadOut_ = 0;
  int32_t anchorAtStart_ = 1;
  int32_t curPolyline_ = 0;
  int32_t hitSegment_ = 0;
  int32_t groupMove_ = 0;
  // The drag copy: one polyline's segments, or every polyline when all move.
  rt::OrdCltn* workDefs_ = nullptr;
  // Set while the picture is repainted under an edit: the view's own list is drawn, not the
  // parameter object's.
  int32_t keepDefs_ = 0;
  // The layout the slice definitions of the configuration and of the panel's working copy were
  // drawn in (set = there is one): a new layout (a zoom, another map window) moves them with the
  // data they lie on.
  struct Placed {
    bool set = false;
    FcPlacement at{};
  };
  Placed configPlaced_, workingPlaced_;
  // The slice definitions moved from the layout they were drawn in to the current one.
  void followSlices();
  int8_t angleKey_ = 0;
  double pixelSize_ = 1;
  std::string lastMessage_;
  float verSlcTopPct_ = 50, verSlcBtmPct_ = 50, horSlcLftPct_ = 50, horSlcRgtPct_ = 50;
  rt::Watch<rt::Object> xyUnitsMgr_;
  rt::Watch<rt::Object> zUnitsMgr_;
  rt::Watch<rt::Object> xyUnitsConverter_;
  rt::Watch<rt::Object> zUnitsConverter_;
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
