// The dynamic plot's data: one curve of a numeric result's sweep data (amplitude or phase against
// the drive frequency, or the imaginary against the real part), one point per sweep sample, a gap
// where a sample holds no value, the mean of the valued samples as the baseline.
#pragma once
#include <cstdint>

#include "plot_cells/plot_data_cells.h"

class DynamicPlotDC : public D2PlotDC {
  TS_OBJECT(DynamicPlotDC)
 public:
  // The phase samples (radians) are plotted in these units per radian.
  static constexpr double kPhaseFactor = 114.59155902616465;
  DynamicPlotDC() = default;
  explicit DynamicPlotDC(rt::ArchiveInit a) : D2PlotDC(a) {}
  static DynamicPlotDC* masterModelDynamic(const rt::Class* cls, rt::Object* model);
  static DynamicPlotDC* masterModelYLabel(const rt::Class* cls, rt::Object* model, const char* y);
  static DynamicPlotDC* masterModelXLabelYLabel(const rt::Class* cls, rt::Object* model, const char* x, const char* y);
  const rt::Class* configClass() override;
  DynamicPlotDC* xDataPtr(void* p) { return xData_ = static_cast<const double*>(p), this; }
  DynamicPlotDC* yDataPtr(void* p) { return yData_ = static_cast<const double*>(p), this; }
  DynamicPlotDC* source(rt::Object* s) { return source_ = s, this; }
  rt::Object* source() const { return source_; }
  DataCell* process() override;

 protected:
  void initPlotCell() override;

 private:
  const double* xData_ = nullptr;
  const double* yData_ = nullptr;
  rt::Object* source_ = nullptr;
};
