// The height distribution plots of a surface: the material probability curve (heights against the
// material ratio on a normal-probability scale, with the two regions its source fitted lines to
// as overlays) and the bearing ratio curve (depth against the material ratio in percent). Both
// copy a curve their source computed on request.
#pragma once
#include <cstdint>

#include "plot_cells/plot_data_cells.h"

class MatProbPlotDC : public D2PlotDC {
  TS_OBJECT(MatProbPlotDC)
 public:
  MatProbPlotDC() = default;
  explicit MatProbPlotDC(rt::ArchiveInit a) : D2PlotDC(a) {}
  DataCell* process() override;
  // The inspectors' x values in increasing order: the range the source fits between; -3.5 and 3.5
  // while either is not placed.
  MatProbPlotDC* GetInspXValPoint2(double* low, double* high);
  MatProbPlotDC* GetInspXValPoint2Record(void* low, void* high) {
    return GetInspXValPoint2(static_cast<double*>(low), static_cast<double*>(high));
  }
  MatProbPlotDC* dataValid(int32_t on) { return setDataValid(on), this; }
  using DataCell::dataValid;
  double offset1() const { return offset1_; }
  MatProbPlotDC* offset1(double v) { return offset1_ = v, this; }
  double slope1() const { return slope1_; }
  MatProbPlotDC* slope1(double v) { return slope1_ = v, this; }
  double offset2() const { return offset2_; }
  MatProbPlotDC* offset2(double v) { return offset2_ = v, this; }
  double slope2() const { return slope2_; }
  MatProbPlotDC* slope2(double v) { return slope2_ = v, this; }

 protected:
  void initPlotCell() override;

 private:
  double offset1_ = 0, slope1_ = 0, offset2_ = 0, slope2_ = 0;
};

class BearRatPlotDC : public D2PlotDC {
  TS_OBJECT(BearRatPlotDC)
 public:
  BearRatPlotDC() = default;
  explicit BearRatPlotDC(rt::ArchiveInit a) : D2PlotDC(a) {}
  DataCell* process() override;

 protected:
  void initPlotCell() override;
};

// The index j of the first pair of neighbouring points with x_j <= x <= x_(j+1), or -1.
int32_t curve_pair_holding(const flt_pnt2_ary* curve, double x);
