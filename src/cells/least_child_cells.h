// The standard children of an application whose own subsystems are not built yet: each is made
// by the factory the application calls, carries its class's ident and label and holds no data, so
// the tree, its paths and the windows that name these cells exist before the cells compute
// anything. The maps are map cells (an empty map), the others plain data sets.
#pragma once
#include <cstdint>

#include "cells/map_cell.h"
#include "cells/profiles/profile_cell.h"
#include "cells/profiles/profile_result_cells.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "model/cells/data_set.h"

// The averaged-spectrum and cross-section plots of a map: "masterModel:xUnits:xUnitsConverter:
// yUnits:yUnitsConverter:".
class AvgSlicePlotDC : public ProfilePlotDC {
  TS_OBJECT(AvgSlicePlotDC)
 public:
  AvgSlicePlotDC() = default;
  explicit AvgSlicePlotDC(rt::ArchiveInit a) : ProfilePlotDC(a) {}
  // One curve, the source's averaged spectrum; the y range always follows the data.
  DataCell* process() override;

 protected:
  void initPlotCell() override;
};
class CsaPlotDC : public ProfilePlotDC {
  TS_OBJECT(CsaPlotDC)
 public:
  CsaPlotDC() = default;
  explicit CsaPlotDC(rt::ArchiveInit a) : ProfilePlotDC(a) {}
  // One curve, the source's cross-section areas; the y range always follows the data, points
  // without a value left out of its top.
  DataCell* process() override;

 protected:
  void initPlotCell() override;
};
