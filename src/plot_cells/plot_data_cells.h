// The plot data cells a map cell carries as children. The map plots (filled, oblique, 3-D,
// solid-model, solid and angle plots) read their source's map in place at every call and add what
// a plot needs around it: units and converters, labels, the colour set and switches the plot
// starts with; the filled plot also keeps the z range, the colour limits derived from the PV
// limits, the peak and valley points and the slicing modes it offers. The 2-D plot cells (D2PlotDC
// and its subclasses) copy curves from their sources.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"
#include "model/cells/data_cell.h"
#include "runtime/owners.h"
#include "runtime/str.h"

// The curves a 2-D plot draws, one record per curve; the records own their buffers.
using CurveCltn = std::vector<flt_pnt2_ary>;

// The archive type description of D2PlotDC; subclasses append their own fields' letters.
#define TS_PLOTDC_DESC TS_DATACELL_DESC "i@i@"

// The base of every cell that feeds a 2-D plot: titles and axis names, the units of both axes,
// optional fixed axis limits, its own copies of the curves and the overlay and distribution
// curves. A view copies the curves again through putDataInto and never touches the source.
class D2PlotDC : public DataCell {
  TS_OBJECT(D2PlotDC)
 public:
  static constexpr int32_t kMaxCurves = 32767;  // curve counts travel as signed 16-bit numbers
  static constexpr float kNoValue = 3.4028235e38f;

  D2PlotDC() = default;
  explicit D2PlotDC(rt::ArchiveInit a) : DataCell(a) {}
  // "masterModel:xUnits:xUnitsConverter:yUnits:yUnitsConverter:" (units 0 and no converter for an
  // axis without units): the class's own labels and operations, then the units.
  static D2PlotDC* masterModelPlot(const rt::Class* cls, rt::Object* model);
  static D2PlotDC* masterModelUnits(const rt::Class* cls, rt::Object* model, int32_t x, rt::Object* xc, int32_t y,
                                    rt::Object* yc);
  int32_t xyUnits() const { return xyUnits_; }
  int32_t zUnits() const { return zUnits_; }
  int32_t internalXUnits() const { return xyUnits_; }
  int32_t internalYUnits() const { return zUnits_; }
  rt::Object* xUnitsConverter() const { return xyConverter_; }
  rt::Object* yUnitsConverter() const { return zConverter_; }
  D2PlotDC* xUnitsConverter(int32_t units, rt::Object* converter);
  // The units-manager classes of the axes' converters and the standard units of the axes.
  const rt::Class* xUnitsMgrClass() const;
  const rt::Class* yUnitsMgrClass() const;
  int32_t standardXUnits() const;
  int32_t standardYUnits() const;
  const rt::Class* configClass() override;
  virtual D2PlotDC* yUnitsConverter(int32_t units, rt::Object* converter);

  // ---- labels
  D2PlotDC* title(const char* t) { return title_ = t ? t : "", this; }
  const char* title() const { return title_.c_str(); }
  D2PlotDC* xLabel(const char* t) { return xLabel_ = t ? t : "", this; }
  const char* xLabel() const { return xLabel_.c_str(); }
  D2PlotDC* yLabel(const char* t) { return yLabel_ = t ? t : "", this; }
  const char* yLabel() const { return yLabel_.c_str(); }
  D2PlotDC* xLabelAbbrev(const char* t) { return xLabelAbbrev_ = t ? t : "", this; }
  const char* xLabelAbbrev() const { return xLabelAbbrev_.c_str(); }
  D2PlotDC* yLabelAbbrev(const char* t) { return yLabelAbbrev_ = t ? t : "", this; }
  const char* yLabelAbbrev() const { return yLabelAbbrev_.c_str(); }
  D2PlotDC* internalXPrec(int32_t p) { return xPrec_ = p, this; }
  int32_t internalXPrec() const;
  D2PlotDC* internalYPrec(int32_t p) { return yPrec_ = p, this; }
  virtual int32_t internalYPrec() const { return yPrec_; }

  // ---- axis limits: HUGE_VAL is automatic; any other value fixes the limit and sets its flag
  D2PlotDC* xAxisMin(double v) { return setLimit(0, v); }
  D2PlotDC* xAxisMax(double v) { return setLimit(1, v); }
  D2PlotDC* yAxisMin(double v) { return setLimit(2, v); }
  D2PlotDC* yAxisMax(double v) { return setLimit(3, v); }
  double xAxisMin() const { return limit_[0]; }
  double xAxisMax() const { return limit_[1]; }
  double yAxisMin() const { return limit_[2]; }
  double yAxisMax() const { return limit_[3]; }
  int32_t xAxisMinSet() const { return limitSet_[0]; }
  int32_t xAxisMaxSet() const { return limitSet_[1]; }
  int32_t yAxisMinSet() const { return limitSet_[2]; }
  int32_t yAxisMaxSet() const { return limitSet_[3]; }

  // ---- presentation
  D2PlotDC* baselineHeight(double v) { return baselineHeight_ = v, this; }
  double baselineHeight() const { return baselineHeight_; }
  D2PlotDC* barBaseHeight(double v) { return barBaseHeight_ = v, this; }
  double barBaseHeight() const { return barBaseHeight_; }
  D2PlotDC* barWidth(double v);
  double barWidth() const { return barWidth_; }
  D2PlotDC* canLevel(int32_t on) { return canLevel_ = on ? 1 : 0, this; }
  int32_t canLevel() const { return canLevel_; }
  D2PlotDC* objectUpdate(rt::Object* o) { return object_ = o, this; }
  rt::Object* objectUpdate() const { return object_; }
  D2PlotDC* overlayValid(int32_t on) { return overlayValid_ = on, this; }
  int32_t overlayValid() const { return overlayValid_; }
  D2PlotDC* overlayValid2(int32_t on) { return overlayValid2_ = on, this; }
  int32_t overlayValid2() const { return overlayValid2_; }
  D2PlotDC* distrValid(int32_t on) { return distrValid_ = on, this; }
  int32_t distrValid() const { return distrValid_; }
  virtual D2PlotDC* splineBackground(int32_t on) { return splineBackground_ = on, this; }
  int32_t splineBackground() const { return splineBackground_; }
  D2PlotDC* gaussFilter(int32_t on) { return gaussFilter_ = on, this; }
  int32_t gaussFilter() const { return gaussFilter_; }
  D2PlotDC* sliceLabel(int32_t on) { return sliceLabel_ = on, this; }
  int32_t sliceLabel() const { return sliceLabel_; }
  D2PlotDC* histogramBins(int32_t n) { return histogramBins_ = n, this; }
  virtual int32_t plotType() const { return 0; }
  // Width 550, height 300, packed as the window size the view asks for.
  virtual uint32_t defaultExtent() const { return 0x0226012Cu; }
  flt_pnt2_ary* overlayVector() { return &overlay_; }
  flt_pnt2_ary* overlayVector2() { return &overlay2_; }
  flt_pnt2_ary* distrVector() { return &distr_; }
  flt_pnt2 inspectorPoint1() const { return inspector_[0]; }
  flt_pnt2 inspectorPoint2() const { return inspector_[1]; }
  // Stores both inspector positions; a dependent cell recomputes on its next request.
  D2PlotDC* setInspector2XvalPoint2(flt_pnt2 p1, flt_pnt2 p2);

  // ---- curves
  const CurveCltn& vectorCltn() const { return curves_; }
  // Resizes the curve collection; answers 0 or an error number, leaving the collection as it was
  // on failure. Exhausted memory is the cell's object error " Out of memory. "; a count outside
  // 0..32767 goes to the application as a failed copy does. Either way the caller's process goes
  // no further.
  [[nodiscard]] int vectorCltnSize(int32_t n);
  [[nodiscard]] int vectorCltnSize(size_t n);
  // Sizes one of the cell's vectors to n points, keeping a large enough buffer (contents are
  // never kept): 0, or on exhausted memory the object error " Out of memory. ", an empty vector
  // and ERR_NO_MEM.
  // Every plot cell sizes its vectors through here, so that a vector that cannot be sized stops
  // the process with the cell invalid and leaves a running sequence alone.
  [[nodiscard]] int sizeVector(flt_pnt2_ary* v, int32_t n, uint8_t keep = 1);
  // Copies the curves into the caller's collection, reusing its buffers; answers 0 or, with the
  // object error " Out of memory. ", an error number, the caller's collection emptied.
  [[nodiscard]] int putDataInto(CurveCltn* out);
  // Releases the buffers of a collection filled by putDataInto.
  static void freeCurves(CurveCltn* c);
  // The source's data operation answers a CurveCltn*; each curve is copied.
  DataCell* process() override;
  DataCell* clear() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 protected:
  static D2PlotDC* made(const rt::Class* cls, rt::Object* model, const char* label, const char* ident);
  // A class's own labels and settings, run by the factory after the base defaults.
  virtual void initPlotCell() {}
  // The source after its request operation, or null when there is none or its validity operation
  // answers 0.
  rt::Object* readySource();
  // The start of a process: the cell invalid, then the ready source (or null).
  rt::Object* startProcess() {
    setDataValid(0);
    return readySource();
  }
  // Request and validity of the source, then its data operation: the answer or null.
  void* sourceData();
  // Copies one curve into vector 0 of a one-curve collection: 0 or the number of the sizing
  // error already reported. A curve without points leaves vector 0 as it was.
  int copySingleCurve(const flt_pnt2_ary* curve);
  // Copies the first n points of a curve into the one vector and fills the limits that were not
  // fixed from its ends: x from the first to the last point, y from the last (lowest) to the first
  // (highest); the bars rise from the lower y end. 0, ERR_NOT_ENOUGH_DATA for no point, or the
  // number of the sizing error already reported.
  int copyCurveWithEndLimits(const flt_pnt2_ary* from, int32_t n);
  // Hands an error of the computation to the application, which shows its message, and raises
  // the user-abort flag so that a running sequence stops; the cell stays invalid.
  void copyFailed(int err);
  D2PlotDC* setLimit(int i, double v);
  // Fills limit i (x min, x max, y min, y max) unless it was fixed.
  void autoLimit(int i, double v) {
    if (!limitSet_[i]) limit_[i] = v;
  }
  void autoYLimits(double lo, double hi) { autoLimit(2, lo), autoLimit(3, hi); }
  void autoLimits(double xlo, double xhi, double ylo, double yhi) {
    autoLimit(0, xlo), autoLimit(1, xhi), autoYLimits(ylo, yhi);
  }
  // Marks the data computed: valid and no longer needed.
  DataCell* processed() {
    setDataValid(1);
    setDataStale(0);
    return this;
  }
  CurveCltn& curves() { return curves_; }
  int32_t histogramBinsValue() const { return histogramBins_; }
  int32_t xyUnits_ = 0;
  // The converters are the application's: the cell follows them and owns no share.
  rt::Watch<rt::Object> xyConverter_;
  int32_t zUnits_ = 0;
  rt::Watch<rt::Object> zConverter_;
  double limit_[4] = {HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL};
  int32_t limitSet_[4] = {};

 private:
  std::string title_, xLabel_ = "x axis", yLabel_ = "y axis", xLabelAbbrev_, yLabelAbbrev_;
  int32_t xPrec_ = 0, yPrec_ = 0;
  int32_t overlayValid_ = 0, overlayValid2_ = 0, distrValid_ = 0, canLevel_ = 0;
  int32_t splineBackground_ = 0, gaussFilter_ = 0, sliceLabel_ = 0, histogramBins_ = 0;
  double baselineHeight_ = HUGE_VAL, barBaseHeight_ = 0, barWidth_ = 0.5;
  CurveCltn curves_;
  flt_pnt2_ary overlay_{}, overlay2_{}, distr_{};
  flt_pnt2 inspector_[2] = {{kNoValue, kNoValue}, {kNoValue, kNoValue}};
  rt::Object* object_ = nullptr;
};

class MatPlotDC : public DataCell {
  TS_OBJECT(MatPlotDC)
 public:
  MatPlotDC() = default;
  explicit MatPlotDC(rt::ArchiveInit a) : DataCell(a) {}

  // "masterModel:", "masterModel:xyUnits:xyUnitsConverter:" and the form with both pairs. Each
  // runs the class's own defaults (initPlotCell) after the data-cell factory.
  static MatPlotDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  static MatPlotDC* masterModelXy(const rt::Class* cls, rt::Object* model, int32_t xy, rt::Object* xyc);
  static MatPlotDC* masterModelXyZ(const rt::Class* cls, rt::Object* model, int32_t xy, rt::Object* xyc, int32_t z,
                                   rt::Object* zc);
  virtual void initPlotCell();

  // ---- units
  const rt::Class* xyUnitsMgrClass() const;
  const rt::Class* zUnitsMgrClass() const;
  int32_t standardXYUnits() const;
  int32_t standardZUnits() const;
  int32_t internalXYUnits() const { return internalXYUnits_; }
  int32_t internalZUnits() const { return internalZUnits_; }
  rt::Object* xyUnitsConverter() const { return xyUnitsConverter_; }
  rt::Object* zUnitsConverter() const { return zUnitsConverter_; }
  // 1 when each converter comes with a nonzero unit code and each code with a converter; else the
  // log gets the pair and the answer is 0.
  int32_t unitsConsistent();

  // ---- labels and starting settings
  const char* title() const { return title_.c_str(); }
  MatPlotDC* title(const char* t);
  const char* xyLabel() const { return xyLabel_.c_str(); }
  MatPlotDC* xyLabel(const char* t);
  const char* zLabel() const { return zLabel_.c_str(); }
  MatPlotDC* zLabel(const char* t);
  const char* xyLabelAbbrev() const { return xyLabelAbbrev_.c_str(); }
  MatPlotDC* xyLabelAbbrev(const char* t);
  const char* zLabelAbbrev() const { return zLabelAbbrev_.c_str(); }
  MatPlotDC* zLabelAbbrev(const char* t);
  int32_t internalXYPrec() const { return internalXYPrec_; }
  MatPlotDC* internalXYPrec(int32_t p);
  int32_t internalZPrec() const { return internalZPrec_; }
  MatPlotDC* internalZPrec(int32_t p);
  int32_t defaultColorSetIndex() const { return defaultColorSetIndex_; }
  MatPlotDC* defaultColorSetIndex(int32_t n);
  int32_t zoom() const { return zoom_; }
  MatPlotDC* zoom(int32_t on);
  int32_t scale() const { return scale_; }
  MatPlotDC* scale(int32_t on);
  int32_t thickLine() const { return thickLine_; }
  MatPlotDC* thickLine(int32_t on);
  MatPlotDC* peakvalInfoSelector(rt::Sel s);
  MatPlotDC* peakvalDCSelector(rt::Sel s);
  MatPlotDC* worldCoordExtentSelector(rt::Sel s);
  rt::Sel peakvalDCSelector() const { return peakvalDCSelector_; }

  // ---- the map, read in place from the source at every call
  datamat* datamatPtr();
  void* datamatRecord() { return datamatPtr(); }
  rt::Object* matPvDC();
  uint32_t worldCoordExtent();
  // The allowed PV of the source's PV result for limit colouring: the smaller of its upper limit
  // and nominal value + upper allowance, in the result's internal units; HUGE_VAL when it has
  // neither.
  double pvUpperLimit();

  // The peak/valley number cells compute only while watched: the first viewer of the plot cell
  // makes it watch them, the last one leaving ends that.
  DataCell* addDependent(rt::Object* dependent) override;
  void dependentRemoved(rt::Object* dependent) override;
  DataCell* process() override;
  void terminate() override;

 protected:
  // Asks the source for its data (request and validity operations); false when not valid.
  bool sourceReady(rt::Object* source);
  // The peak, valley and PV number cells of the source's peak/valley cell (null where missing).
  void pvNumberCells(rt::Object* out[3]);
  void watchPvCells(bool on);

  rt::Sel peakvalInfoSelector_{};
  rt::Sel peakvalDCSelector_{};
  rt::Sel worldCoordExtentSelector_{};
  rt::Str title_;
  rt::Str xyLabel_;
  rt::Str zLabel_;
  rt::Str xyLabelAbbrev_;
  rt::Str zLabelAbbrev_;
  int32_t internalXYUnits_ = 0;
  int32_t internalZUnits_ = 0;
  rt::Watch<rt::Object> xyUnitsConverter_;  // the application's, as the line plot's
  rt::Watch<rt::Object> zUnitsConverter_;
  int32_t internalXYPrec_ = 0;
  int32_t internalZPrec_ = 0;
  int32_t defaultColorSetIndex_ = 2;
  int32_t zoom_ = 0;
  int32_t scale_ = 1;
  int32_t thickLine_ = 0;
  int32_t watchingPv_ = 0;  // not saved: the peak/valley number cells are being watched
  // Not saved: the cells watched, kept so that they are let go of even after the PV cell that
  // handed them out has gone (a tree frees its children in any order).
  rt::Watch<rt::Object> watched_[3];
};

// The class's own copies of the factories, so that ObPlotDC::masterModelUnits(nullptr, ...) makes
// an ObPlotDC.
#define TS_MAT_PLOT_FACTORIES(Name)                                                                        \
  static Name* masterModelUnits(const rt::Class* cls, rt::Object* model, int32_t xy, rt::Object* xyc,      \
                                int32_t z, rt::Object* zc) {                                               \
    return static_cast<Name*>(MatPlotDC::masterModelXyZ(cls ? cls : staticClass(), model, xy, xyc, z, zc)); \
  }

// The filled plot: z range, colour limits, peak and valley points, slicing abilities (bit n offers
// slice mode n; 1 offers none).
class FcPlotDC : public MatPlotDC {
  TS_OBJECT(FcPlotDC)
 public:
  FcPlotDC() = default;
  explicit FcPlotDC(rt::ArchiveInit a) : MatPlotDC(a) {}
  TS_MAT_PLOT_FACTORIES(FcPlotDC)
  void initPlotCell() override;
  const rt::Class* configClass() override;

  double zDataMin() const { return zDataMin_; }
  double zDataMax() const { return zDataMax_; }
  double zAxisMin() const { return zAxisMin_; }
  double zAxisMax() const { return zAxisMax_; }
  FcPlotDC* zAxisMin(double v);
  FcPlotDC* zAxisMax(double v);
  // The fixed limit, else half the smaller of the PV high limit and nominal + high allowance
  // (negative for the low one); HUGE_VAL when there is none.
  double hiLimit();
  double loLimit();
  FcPlotDC* hiLimit(double v);
  FcPlotDC* loLimit(double v);
  int32_t limitAbility() const;
  int32_t peakPt() const { return int32_t(peakPt_); }
  int32_t valleyPt() const { return int32_t(valleyPt_); }
  FcPlotDC* sliceAbility(int32_t bits);
  int32_t sliceAbility() const { return sliceAbility_; }
  DataCell* process() override;

 private:
  // Half the allowed PV from the source's PV limits, HUGE_VAL when there is none.
  double derivedHalfBand();

  double zDataMin_ = 0;
  double zDataMax_ = 0;
  double zAxisMin_ = HUGE_VAL;
  double zAxisMax_ = HUGE_VAL;
  double hiLimit_ = HUGE_VAL;
  double loLimit_ = HUGE_VAL;
  int32_t zAxisMinSet_ = 0;
  int32_t zAxisMaxSet_ = 0;
  int32_t hiLimitSet_ = 0;
  int32_t loLimitSet_ = 0;
  uint32_t peakPt_ = 0x7FFF7FFF;
  uint32_t valleyPt_ = 0x7FFF7FFF;
  int32_t sliceAbility_ = 62;
};

#define TS_FC_VARIANT(Name)                         \
  class Name : public FcPlotDC {                    \
    TS_OBJECT(Name)                                 \
   public:                                          \
    Name() = default;                               \
    explicit Name(rt::ArchiveInit a) : FcPlotDC(a) {} \
    TS_MAT_PLOT_FACTORIES(Name)                     \
    void initPlotCell() override;                   \
    const rt::Class* configClass() override;        \
  };
TS_FC_VARIANT(FcOvrlyDC)
TS_FC_VARIANT(FcCircleDC)
#undef TS_FC_VARIANT

struct tg_byte_image;
// The filled plot of an 8-bit image: its source's data operation answers the image record.
class UCFcPlotDC : public FcPlotDC {
  TS_OBJECT(UCFcPlotDC)
 public:
  UCFcPlotDC() = default;
  explicit UCFcPlotDC(rt::ArchiveInit a) : FcPlotDC(a) {}
  TS_MAT_PLOT_FACTORIES(UCFcPlotDC)
  void initPlotCell() override;
  const rt::Class* configClass() override;
  tg_byte_image* cMatPtr();
  void* cMatRecord() { return cMatPtr(); }
};

// The map plots of a later wave's windows: their cells with the defaults their configurations read.
class SdPlotDC : public MatPlotDC {
  TS_OBJECT(SdPlotDC)
 public:
  SdPlotDC() = default;
  explicit SdPlotDC(rt::ArchiveInit a) : MatPlotDC(a) {}
  TS_MAT_PLOT_FACTORIES(SdPlotDC)
  void initPlotCell() override;
  const rt::Class* configClass() override;
};

class ObPlotDC : public MatPlotDC {
  TS_OBJECT(ObPlotDC)
 public:
  ObPlotDC() = default;
  explicit ObPlotDC(rt::ArchiveInit a) : MatPlotDC(a) {}
  TS_MAT_PLOT_FACTORIES(ObPlotDC)
  void initPlotCell() override;
  const rt::Class* configClass() override;
  int32_t defaultStepSize() const { return defaultStepSize_; }
  ObPlotDC* defaultStepSize(int32_t n);
  int32_t defaultColorSetIndex2() const { return defaultColorSetIndex2_; }
  ObPlotDC* defaultColorSetIndex2(int32_t n);

 private:
  int32_t defaultStepSize_ = 0;
  int32_t defaultColorSetIndex2_ = 0;
};

#define TS_D3_PLOT(Name)                                     \
  class Name : public MatPlotDC {                            \
    TS_OBJECT(Name)                                          \
   public:                                                   \
    Name() = default;                                        \
    explicit Name(rt::ArchiveInit a) : MatPlotDC(a) {}       \
    TS_MAT_PLOT_FACTORIES(Name)                              \
    void initPlotCell() override;                            \
    const rt::Class* configClass() override;                 \
    double defaultVerticalMag() const { return verticalMag_; } \
    Name* defaultVerticalMag(double m);                      \
    int32_t defaultStepSize() const { return stepSize_; }    \
    Name* defaultStepSize(int32_t n);                        \
                                                             \
   private:                                                  \
    double verticalMag_ = 0.5;                               \
    int32_t stepSize_ = 0;                                   \
  };
TS_D3_PLOT(D3PlotDC)
TS_D3_PLOT(D3SModelPlotDC)
#undef TS_D3_PLOT

// The angle plot of a spectrum map: the six directions of its client's texture lay.
class CaPlotDC : public MatPlotDC {
  TS_OBJECT(CaPlotDC)
 public:
  CaPlotDC() = default;
  explicit CaPlotDC(rt::ArchiveInit a) : MatPlotDC(a) {}
  TS_MAT_PLOT_FACTORIES(CaPlotDC)
  void initPlotCell() override;
  const rt::Class* configClass() override;
  CaPlotDC* client(rt::Object* c);
  rt::Object* client() const { return client_; }
  // The client's six angles; one without a value (HUGE_VAL) becomes 1024.
  double* plotAngles(int32_t* count);
  void* plotAnglesRecord(void* count) { return plotAngles(static_cast<int32_t*>(count)); }
  double ampThresVal();
  // The client's curves (its texture lay): entry 1 is the amplitude over the directions.
  CurveCltn* plotDataCollection();
  void* plotDataRecord() { return plotDataCollection(); }
  int32_t angCvtType() const { return angCvtType_; }
  CaPlotDC* angCvtType(int32_t t);

 private:
  double plotAngles_[6] = {};
  rt::Object* client_ = nullptr;
  int32_t angCvtType_ = 0;
};
