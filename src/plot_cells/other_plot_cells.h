// The x-y plots of particular analyses: a slider's ski-jump profiles, a composite head's
// core-recession profile with its two reference marks, the Radon-transform profiles, the
// roughness volume curve, a BRDF curve and the asphere analysis's diagnostic curves read from the
// coordinate-pair files it writes.
#pragma once
#include <cstdint>

#include "plot_cells/plot_data_cells.h"
#include "runtime/str.h"

// One trace per profile of the source's sliceCltn (distance from the first point); the y range of
// the valid heights unless fixed.
class SkiJmpPlotDC : public D2PlotDC {
  TS_OBJECT(SkiJmpPlotDC)
 public:
  SkiJmpPlotDC() = default;
  explicit SkiJmpPlotDC(rt::ArchiveInit a) : D2PlotDC(a) {}
  DataCell* process() override;

 protected:
  void initPlotCell() override;
};

// The reference points of a core-recession result, as its resultsPtr record begins.
struct coreRecessionRefs {
  int32_t upperHeight, upperIndex;
  int32_t lowerHeight, lowerIndex;
};

// The profile, and as overlay two vertical marks: from just above the upper reference point to
// the top, and from the bottom to just below the lower one (gaps elsewhere); n + 2 overlay points.
class CMHSlcPlotDC : public D2PlotDC {
  TS_OBJECT(CMHSlcPlotDC)
 public:
  CMHSlcPlotDC() = default;
  explicit CMHSlcPlotDC(rt::ArchiveInit a) : D2PlotDC(a) {}
  DataCell* process() override;

 protected:
  void initPlotCell() override;
};

// The Radon profiles: x the point's x coordinate, y its value; the y range always its own.
class RadonSlicePlotDC : public D2PlotDC {
  TS_OBJECT(RadonSlicePlotDC)
 public:
  RadonSlicePlotDC() = default;
  explicit RadonSlicePlotDC(rt::ArchiveInit a) : D2PlotDC(a) {}
  DataCell* process() override;

 protected:
  void initPlotCell() override;
};

// The roughness volume curve: volume in percent against depth; x from 0 to 100 unless fixed.
class VolumePlotDC : public D2PlotDC {
  TS_OBJECT(VolumePlotDC)
 public:
  VolumePlotDC() = default;
  explicit VolumePlotDC(rt::ArchiveInit a) : D2PlotDC(a) {}
  DataCell* process() override;

 protected:
  void initPlotCell() override;
};

// One curve of the source, limits from its points that have both coordinates.
class VecPlotDC : public D2PlotDC {
  TS_OBJECT(VecPlotDC)
 public:
  VecPlotDC() = default;
  explicit VecPlotDC(rt::ArchiveInit a) : D2PlotDC(a) {}
  DataCell* process() override;

 protected:
  void initPlotCell() override;
};

// A curve read from a coordinate-pair file in the source's top data directory.
class AsphereDiagXYPlotDC : public D2PlotDC {
  TS_OBJECT(AsphereDiagXYPlotDC)
 public:
  static constexpr int kPathMax = 260;
  AsphereDiagXYPlotDC() = default;
  explicit AsphereDiagXYPlotDC(rt::ArchiveInit a) : D2PlotDC(a) {}
  AsphereDiagXYPlotDC* setDiagDataFileSTR(const char* name) { return file_.assign(name ? name : ""), this; }
  const char* getDiagDataFileSTR() const { return file_.c_str(); }
  // 1 with the path in buf (kPathMax characters); 0 for no file name, an empty data directory or
  // a path that does not fit (logged).
  int32_t getDiagDataFilePath(char* buf);
  int32_t getDiagDataFilePathRecord(void* buf) { return getDiagDataFilePath(static_cast<char*>(buf)); }
  DataCell* process() override;

 protected:
  void initPlotCell() override;

 private:
  rt::Str file_;
};
