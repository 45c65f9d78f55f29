// The histogram plot cells: each turns values of its source into one point per bin (x = the bin's
// place in the values' units, y = the count) and fills the axis limits that were not fixed. They
// differ in what they count: a typed vector (MultiHistPlotDC), a map between its valley and peak
// (HistPlotDC, with a normal curve and a cumulative curve), a list of doubles (AryHistPlotDC) and
// the profiles of a profile cell, one histogram each (HistPlot1DC). All are drawn as bars.
#pragma once
#include <cstdint>

#include "plot_cells/plot_data_cells.h"

// The frame of a histogram over a typed array: the subclass counts into the first vector and
// leaves the value range in histMin/histMax; postProcess places the bins on that range.
class HistPltDC : public D2PlotDC {
  TS_OBJECT(HistPltDC)
 public:
  HistPltDC() = default;
  explicit HistPltDC(rt::ArchiveInit a) : D2PlotDC(a) {}
  int32_t plotType() const override { return 2; }
  // Ignored for n <= 1; otherwise the first vector becomes n bins (counts not kept).
  HistPltDC* nBins(int32_t n);
  double histMin() const { return histMin_; }
  double histMax() const { return histMax_; }
  DataCell* process() override;
  // 0 or an error number.
  virtual int preProcess();
  int postProcess();

 protected:
  void initPlotCell() override;
  double histMin_ = 0;
  double histMax_ = 0;
};

// Counts the elements of a typed vector (types 0..9) that are not its no-value element.
class MultiHistPlotDC : public HistPltDC {
  TS_OBJECT(MultiHistPlotDC)
 public:
  MultiHistPlotDC() = default;
  explicit MultiHistPlotDC(rt::ArchiveInit a) : HistPltDC(a) {}
  MultiHistPlotDC* arrayPtr(typed_vec* v) { return array_ = v, this; }
  MultiHistPlotDC* arrayRecord(void* v) { return arrayPtr(static_cast<typed_vec*>(v)); }
  int preProcess() override;

 private:
  typed_vec* array_ = nullptr;  // not owned
};

// The histogram of a map's valid points between its valley and peak, with the normal curve of the
// counts as overlay and the cumulative curve as distribution.
class HistPlotDC : public D2PlotDC {
  TS_OBJECT(HistPlotDC)
 public:
  HistPlotDC() = default;
  explicit HistPlotDC(rt::ArchiveInit a) : D2PlotDC(a) {}
  // "masterModel:xUnits:xUnitsConverter:".
  static HistPlotDC* masterModelUnits(const rt::Class* cls, rt::Object* model, int32_t x, rt::Object* xc);
  int32_t plotType() const override { return 2; }
  HistPlotDC* peakvalInfoSelector(rt::Sel s) { return peakvalSel_ = s, this; }
  rt::Sel peakvalInfoSelector() const { return peakvalSel_; }
  DataCell* process() override;

 protected:
  void initPlotCell() override;
  rt::Sel peakvalSel_{};
};

// A histogram of a list of doubles (HUGE_VAL: no value) in its own number of bins.
class AryHistPlotDC : public HistPlotDC {
  TS_OBJECT(AryHistPlotDC)
 public:
  AryHistPlotDC() = default;
  explicit AryHistPlotDC(rt::ArchiveInit a) : HistPlotDC(a) {}
  // Reallocates the counts; a count outside 1..32767 is refused (logged, the old count kept).
  AryHistPlotDC* nBins(int32_t n);
  int32_t nBins() const { return nBins_; }
  // The values are counts: y units are refused (logged, none kept).
  D2PlotDC* yUnitsConverter(int32_t units, rt::Object* converter) override;
  using D2PlotDC::yUnitsConverter;
  DataCell* process() override;
  void terminate() override;

 protected:
  void initPlotCell() override;

 private:
  int32_t* binCounts_ = nullptr;  // nBins_ counts, owned
  int16_t nBins_ = 0;
};

// One histogram per profile of a profile cell, all over the cell's overall valley..peak.
class HistPlot1DC : public D2PlotDC {
  TS_OBJECT(HistPlot1DC)
 public:
  HistPlot1DC() = default;
  explicit HistPlot1DC(rt::ArchiveInit a) : D2PlotDC(a) {}
  int32_t plotType() const override { return 2; }
  DataCell* process() override;

 protected:
  void initPlotCell() override;
};

// The cumulative curve of counts placed at xs: one point (x, fraction) per bin, and where a level
// 0.1 .. 0.9 falls between two bins a point interpolated at that level. Empty when nothing was
// counted. 0 or ERR_NO_MEM.
int cumulative_curve(const int32_t* counts, const float* xs, int32_t n, flt_pnt2_ary* out);
