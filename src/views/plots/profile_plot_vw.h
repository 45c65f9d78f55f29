// The profile (2-D) plot window: the curves of one 2-D plot cell drawn as traces, points or bars
// in a frame with labelled axes, over the optional overlay, distribution, PSD limit and fitted
// curves. The view keeps its own copy of the cell's curves and rewrites it in place into plotted
// values: display units, a logarithm per axis when asked (values below DBL_EPSILON shifted up
// first) and values relative to the smallest or largest one. Over the plot the user reads values
// with one or two inspectors or two calipers (drawn by exclusive-or), levels the plotted data
// between two of them, and outside callers show a peak indicator; the plotted values can be
// written as text.
#pragma once
#include <cstdint>
#include <string>

#include "core/records.h"
#include "plot_cells/plot_data_cells.h"
#include "runtime/owners.h"
#include "views/plots/plot_vw.h"

class D2PlotVwCfg;
class GraphicLayer;
namespace rt {
class CharString;
}

class D2PlotVw : public PlotVw {
  TS_OBJECT(D2PlotVw)
 public:
  // One axis's transform: plotted = f(v * scale factor + shift) - offset.
  struct AxisTransform {
    double (*f)(double) = nullptr;  // null: the identity
    double domainMin = -HUGE_VAL;
    double shift = 0;
    double offset = 0;
    double apply(double v) const { return (f ? f(v) : v) - offset; }
    double raw(double v) const { return f ? f(v) : v; }
  };
  static constexpr double kLogMin = 2.220446049250313e-16;

  D2PlotVw() = default;
  explicit D2PlotVw(rt::ArchiveInit a) : PlotVw(a) {}

  // ---- creation and window parts
  PlotVw* initPlotView() override;
  Layer* defaultApplicationLayer() override;
  Menu1* defaultMenu() override;
  PT defaultExtent() const override;
  GraphicLayer* plotLayer() const;
  // The settings the view reads: the open panel's working copy, else the configuration.
  D2PlotVwCfg* params() const;
  D2PlotDC* plotCell() const;

  // ---- the draw cycle
  // Changes made together draw once, after they are all made. A Measure sets dozens of attribute
  // cells, several of which a profile plot hears of (its units, its configuration), and each would
  // draw the whole plot of data that is about to be replaced. While a batch is open, a draw is
  // noted instead, and each plot noted draws once when the outermost batch closes, with what its
  // cells hold then. A plot freed meanwhile is forgotten. Main thread only, like every view.
  class DrawBatch {
   public:
    DrawBatch();
    ~DrawBatch();
    DrawBatch(const DrawBatch&) = delete;
    DrawBatch& operator=(const DrawBatch&) = delete;
  };
  // Whether a batch is open.
  static bool batchOpen();
  // Draws made since the program started (the ones a batch held back count once, when done).
  static uint64_t drawsMade();
  PlotVw* draw() override;
  // Whether a draw is never held back by a batch.
  virtual bool drawsEachChange() const { return false; }
  D2PlotVw* drawAgain(int32_t flag);
  D2PlotVw* redraw(int32_t flag);
  D2PlotVw* printPlot();
  D2PlotVw* setUnitsStuff();
  PlotVw* setControlPanel() override;
  virtual D2PlotVw* getParams();
  virtual D2PlotVw* getData();
  D2PlotVw* findDataMinMax();
  // 1: the full set-up; 0: the quick one. false when the ranges cannot be drawn (no data).
  virtual bool initPlot(int32_t full);
  virtual D2PlotVw* scaleData();
  virtual bool drawBackground();
  D2PlotVw* plotData();
  virtual D2PlotVw* plotDataTo(int32_t device);
  D2PlotVw* updatePlot();
  D2PlotVw* erasePlot();
  D2PlotVw* clearPlot();
  int32_t needsInit() const { return 0; }
  D2PlotVw* ignore() { return this; }

  // ---- setters of getParams
  D2PlotVw* superPV(int32_t v) { return superPV_ = v, this; }
  D2PlotVw* inspectMode(int32_t mode);
  D2PlotVw* plotType(int32_t t) { return plotType_ = int8_t(t), this; }
  D2PlotVw* axisTickType(int32_t axis, int32_t v) { return tickType_[axis == 1 ? 0 : 1] = int8_t(v), this; }
  D2PlotVw* axisScaleType(int32_t axis, int32_t v) { return scaleType_[axis == 1 ? 0 : 1] = int8_t(v), this; }
  D2PlotVw* axisDataType(int32_t axis, int32_t v) { return dataType_[axis == 1 ? 0 : 1] = int8_t(v), this; }

  // ---- what the drawing settled
  const CurveCltn& vectorCltn() const { return vectors_; }
  const flt_pnt2_ary& overlayVector() const { return overlay_; }
  const flt_pnt2_ary& distrVector() const { return distr_; }
  const flt_pnt2_ary& limitPsdVector() const { return limitPsd_; }
  const flt_pnt2_ary& fitLineVector1() const { return fitLine1_; }
  const flt_pnt2_ary& fitLineVector2() const { return fitLine2_; }
  int32_t plotDataValid() const { return plotDataValid_; }
  int32_t axisTickType(int32_t axis) const { return tickType_[axis == 1 ? 0 : 1]; }
  int32_t axisDataType(int32_t axis) const { return dataType_[axis == 1 ? 0 : 1]; }
  double xDataMin() const { return xDataMin_; }
  double xDataMax() const { return xDataMax_; }
  double yDataMin() const { return yDataMin_; }
  double yDataMax() const { return yDataMax_; }
  double xAxisMin() const { return xAxisMin_; }
  double xAxisMax() const { return xAxisMax_; }
  double yAxisMin() const { return yAxisMin_; }
  double yAxisMax() const { return yAxisMax_; }
  int32_t xUnits() const { return xUnits_; }
  int32_t yUnits() const { return yUnits_; }
  int32_t xPrec() const { return xPrec_; }
  int32_t yPrec() const { return yPrec_; }
  int32_t xMajorTicks() const { return xMajorTicks_; }
  int32_t yMajorTicks() const { return yMajorTicks_; }
  double xScaleFactor() const { return xScaleFactor_; }
  double yScaleFactor() const { return yScaleFactor_; }
  const AxisTransform& xTransform() const { return xform_[0]; }
  const AxisTransform& yTransform() const { return xform_[1]; }
  const char* titleText() const { return titleText_.c_str(); }
  const char* xLabelText() const { return xLabelText_.c_str(); }
  const char* yLabelText() const { return yLabelText_.c_str(); }
  const char* xTickFormat() const { return xTickFormat_; }
  const char* yTickFormat() const { return yTickFormat_; }
  const char* xUnitAbbrev() const { return xUnitAbbrev_; }
  const char* yUnitAbbrev() const { return yUnitAbbrev_; }
  flt_pnt2 vdcLowerLeft() const { return vdcLowerLeft_; }
  flt_pnt2 vdcUpperRight() const { return vdcUpperRight_; }
  double baselinePlotted() const { return baselineHeight_; }
  double barBasePlotted() const { return barBaseHeight_; }
  // The colour index vector i is drawn in.
  int32_t vectorColor(size_t i) const;
  // The message of the last refusal shown (tests and scripts read it).
  const char* lastMessage() const { return lastMessage_.c_str(); }

  // ---- inspectors, calipers, levelling, peak (profile_plot_inspectors.cpp)
  int32_t inspectMode() const { return inspectMode_; }
  int32_t inspectorsValid() const { return inspectorsValid_; }
  int32_t inspectorsDrawn() const { return inspectorsDrawn_; }
  double levelAngle() const { return levelAngle_; }
  flt_pnt2 inspector(int i) const { return insp_[i == 1 ? 1 : 0]; }
  int32_t inspectorIndex(int i) const { return inspIndex_[i == 1 ? 1 : 0]; }
  const char* xReadoutFormat() const { return xReadoutFormat_; }
  const char* yReadoutFormat() const { return yReadoutFormat_; }
  int32_t initInspectors();
  D2PlotVw* initCalipers();
  D2PlotVw* moveInspector();
  D2PlotVw* moveCalipers();
  D2PlotVw* drawInspectors();
  D2PlotVw* eraseInspectors();
  D2PlotVw* updateInspectors();
  D2PlotVw* xorInspectorsOn(int32_t device);
  // The three read-out texts (x, y, angle) that showInspVals hands to the panel.
  void inspectorTexts(std::string* x, std::string* y, std::string* angle);
  D2PlotVw* showInspVals();
  flt_pnt2 vdcPosOf(PT p) const;
  PT ptPosOf(flt_pnt2 v) const;
  D2PlotVw* levelData();
  int32_t doLevelData();
  PlotVw* activateControlPanel() override;
  PlotVw* closeControlPanel() override;
  flt_pnt2 getPeakVdcPosAt(PT p, int32_t refine, int32_t units);
  D2PlotVw* drawPeakLocationInUnits(flt_pnt2 p, int32_t units);
  D2PlotVw* drawPeakLocation(flt_pnt2 p);

  // ---- the plotted data as text (profile_plot_inspectors.cpp)
  int32_t anyDataToPrint();
  // nil on success, else the message (the caller frees it).
  rt::CharString* printDataTo(rt::CharString* path);
  rt::CharString* printDataToWithHeaderUseDialog(rt::CharString* path, int32_t header, int32_t dialog);
  rt::Object* defaultPrintPanel();

  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 protected:
  void watchUnits(bool on);
  // The user's range of an axis applied to [*lo, *hi]: true when one was.
  bool userRange(int32_t axis, double* lo, double* hi);
  // Sets up the transform of one axis from its scale type, data type (may change) and the scaled
  // data range.
  static AxisTransform makeTransform(int32_t scale, int8_t* dataType, double a, double b);
  // The axis range of the full set-up; false when it breaks the invariant.
  bool fullAxis(int axis, double clientMin, double clientMax, bool fsApplied);
  void transformVector(flt_pnt2_ary* v) const;
  bool copyVector(flt_pnt2_ary* to, const flt_pnt2_ary* from);
  bool psdLimitShown() const;
  bool psdLimitDrawn() const;
  void fitLine(flt_pnt2_ary* out, double slope, double offset, const flt_pnt2_ary& range, double bottom,
               double top);
  int32_t inspectedVectorIndex() const;
  const flt_pnt2_ary* inspectedVector() const;
  void placeInspectorAt(int i, float x, float y);
  void dragLoop(bool calipers, int which);
  void showMessage(const char* text, float seconds, bool warning);
  // Draws as without data and says why in the log.
  void noData(const char* why);

  CurveCltn vectors_;
  flt_pnt2_ary overlay_{}, overlay2_{}, distr_{}, limitPsd_{}, fitLine1_{}, fitLine2_{};
  int8_t plotType_ = 0, inspectMode_ = 0;
  int32_t superPV_ = 0;
  int8_t tickType_[2] = {2, 1}, scaleType_[2] = {0, 0}, dataType_[2] = {0, 0};
  int32_t plotDataValid_ = 0, inspectorsValid_ = 0, inspectorsDrawn_ = 0;
  rt::Watch<rt::Object> xUnitsMgr_;
  rt::Watch<rt::Object> yUnitsMgr_;
  rt::Watch<rt::Object> xUnitsConverter_;
  rt::Watch<rt::Object> yUnitsConverter_;
  double xDataMin_ = HUGE_VAL, xDataMax_ = -HUGE_VAL, yDataMin_ = HUGE_VAL, yDataMax_ = -HUGE_VAL;
  double xAxisMin_ = 0, xAxisMax_ = 1, yAxisMin_ = 0, yAxisMax_ = 1;
  int32_t xUnits_ = 0, yUnits_ = 0;
  int16_t xPrec_ = 0, yPrec_ = 0;
  int16_t xMajorTicks_ = 5, yMajorTicks_ = 5;
  double aspectRatio_ = 1;
  std::string titleText_, xLabelText_, yLabelText_;
  char xTickFormat_[20] = "%9.0f", yTickFormat_[20] = "%9.0f";
  char xReadoutFormat_[20] = "%9.0f", yReadoutFormat_[20] = "%9.0f";
  char xUnitAbbrev_[10] = "", yUnitAbbrev_[10] = "";
  flt_pnt2 vdcLowerLeft_{0, 0}, vdcUpperRight_{1, 1};
  flt_pnt2 insp_[2] = {{0, 0}, {0, 0}};
  int32_t inspIndex_[2] = {-1, -1};
  int32_t inspector1Color_ = 0, inspector2Color_ = 0;
  double levelAngle_ = 0;
  double baselineHeight_ = HUGE_VAL, barBaseHeight_ = 0, barWidth_ = 0.5;
  double xScaleFactor_ = 1, yScaleFactor_ = 1;
  AxisTransform xform_[2];
  std::string lastMessage_;
};
