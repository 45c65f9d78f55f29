// The plot data cells a map cell carries as children (filled, oblique, 3-D, solid-model and solid
// plots of its map, and its histogram), as far as the map cells need them yet: cells with their
// names, menu key and units. Drawing them comes with the plot framework.
#pragma once
#include <cstdint>

#include "model/cells/data_cell.h"

class PlotDC : public DataCell {
  TS_OBJECT(PlotDC)
 public:
  PlotDC() = default;
  explicit PlotDC(rt::ArchiveInit a) : DataCell(a) {}
  int32_t xyUnits() const { return xyUnits_; }
  int32_t zUnits() const { return zUnits_; }

 protected:
  static PlotDC* made(const rt::Class* cls, rt::Object* model, const char* label, const char* ident);
  int32_t xyUnits_ = 0;
  rt::Object* xyConverter_ = nullptr;
  int32_t zUnits_ = 0;
  rt::Object* zConverter_ = nullptr;
};

// "masterModel:xyUnits:xyUnitsConverter:zUnits:zUnitsConverter:".
#define TS_MAP_PLOT(Name)                                                                              \
  class Name : public PlotDC {                                                                         \
    TS_OBJECT(Name)                                                                                    \
   public:                                                                                             \
    Name() = default;                                                                                  \
    explicit Name(rt::ArchiveInit a) : PlotDC(a) {}                                                    \
    static Name* masterModelUnits(const rt::Class* cls, rt::Object* model, int32_t xy, rt::Object* xyc, \
                                  int32_t z, rt::Object* zc);                                          \
  };
TS_MAP_PLOT(ObPlotDC)
TS_MAP_PLOT(D3PlotDC)
TS_MAP_PLOT(D3SModelPlotDC)
TS_MAP_PLOT(SdPlotDC)
#undef TS_MAP_PLOT

// The filled plot: its slicing abilities are a bit set, bit n offering slice mode n (modes 1 to 5
// unless the creator says otherwise).
class FcPlotDC : public PlotDC {
  TS_OBJECT(FcPlotDC)
 public:
  FcPlotDC() = default;
  explicit FcPlotDC(rt::ArchiveInit a) : PlotDC(a) {}
  static FcPlotDC* masterModelUnits(const rt::Class* cls, rt::Object* model, int32_t xy, rt::Object* xyc, int32_t z,
                                    rt::Object* zc);
  FcPlotDC* sliceAbility(int32_t bits);
  int32_t sliceAbility() const { return sliceAbility_; }

 private:
  int32_t sliceAbility_ = 0x3E;
};

// The filled plot that draws circles over the map (the intensity spectrum's), with its zoom and
// colour-scale switches.
class FcCircleDC : public FcPlotDC {
  TS_OBJECT(FcCircleDC)
 public:
  FcCircleDC() = default;
  explicit FcCircleDC(rt::ArchiveInit a) : FcPlotDC(a) {}
  FcCircleDC* zoom(int32_t on);
  FcCircleDC* scale(int32_t on);
  int32_t zoom() const { return zoom_; }
  int32_t scale() const { return scale_; }

 private:
  int32_t zoom_ = 0;
  int32_t scale_ = 1;
};

// "masterModel:xUnits:xUnitsConverter:".
class HistPlotDC : public PlotDC {
  TS_OBJECT(HistPlotDC)
 public:
  HistPlotDC() = default;
  explicit HistPlotDC(rt::ArchiveInit a) : PlotDC(a) {}
  static HistPlotDC* masterModelUnits(const rt::Class* cls, rt::Object* model, int32_t x, rt::Object* xc);
};
