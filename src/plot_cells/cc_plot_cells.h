// The control chart's data: one point per slot of a numeric result's measurement memory (x the
// measurement number from 1, y the stored value, a gap where a slot holds none), the y range of
// the stored values and the mean as the centre line and the bars' base. The statistics are the
// result's own over all stored measurements.
#pragma once
#include <cstdint>

#include "plot_cells/plot_data_cells.h"

// What the chart reads of its source's memory statistics (HUGE_VAL where there is none).
struct ccStats {
  double max = HUGE_VAL, min = HUGE_VAL, range = HUGE_VAL, mean = HUGE_VAL, stdDev = HUGE_VAL;
};

class CCPlotDC : public D2PlotDC {
  TS_OBJECT(CCPlotDC)
 public:
  static constexpr int32_t kUnset = 2147483647;
  CCPlotDC() = default;
  explicit CCPlotDC(rt::ArchiveInit a) : D2PlotDC(a) {}
  // The statistics of a result's stored measurements (its "multiMemStats").
  static ccStats statsOf(rt::Object* source);
  ccStats stats() const;
  DataCell* process() override;
  const rt::Class* configClass() override;
  // The chart's decimal places in its internal y units, derived from the source until chosen.
  int32_t internalYPrec() const override;
  CCPlotDC* internalYPrecInUnits(int32_t places, int32_t units);
  // A control chart counts measurements: x units are a misuse.
  CCPlotDC* refuseXUnits(int32_t units, rt::Object* converter);

 protected:
  void initPlotCell() override;

 private:
  mutable int32_t sourcePrec_ = 0;
  mutable int32_t chartYPrec_ = kUnset;
};
