// The cells a test/reference recession map hangs below itself alike: the statistics of the whole
// and of the test area, its own numbers, the tilts of test and reference, the reference fit's
// coefficients and the plots of the whole map.
#pragma once
#include <cstdint>

#include "cells/cell_makers.h"
#include "core/result_records.h"
#include "cells/map_cell.h"
#include "model/startup/startup_options.h"
#include "results/numeric/num_dc.h"
#include "runtime/object.h"
#include "units/unit_table.h"

class TestRefTree {
 public:
  TestRefTree(MatDC* cell, rt::Object* model, rt::Object* lateral, rt::Object* height)
      : c_(cell), model_(model), lateral_(lateral), height_(height) {}

  DataCell* add(DataCell* g) const {
    if (g) c_->addChild(g);
    return g;
  }
  static DataCell* wire(DataCell* g, rt::Sel data) {
    if (g) g->dataSelector(data);
    return g;
  }

  // Peak/valley and size of the whole map, then peak/valley, size, mean height and rms of the test
  // area (its size only with testSize); answers the test area's peak/valley cell.
  DataCell* areaStatistics(bool testSize = true) const {
    if (DataCell* all = peakval("Peak/Valley (All)", "D_PV_ATTR_ALL", "All", rt::sel<"TR_peakvalInfoPtr">,
                                rt::sel<"TR_datamatPtr">))
      c_->peakvalDC(all);
    if (DataCell* s = add(wire(make_cell("SizeDC", kUnitsMade, {model_, kPixels, lateral_}), rt::sel<"TR_datamatPtr">))) {
      s->labelSTR("Size (All)")->identSTR("D_SIZE_ALL");
      label_members(s, {{rt::sel<"sizeXNumDC">, "Size X (All)"}, {rt::sel<"sizeYNumDC">, "Size Y (All)"}});
    }
    DataCell* testPv = peakval("Peak/Valley (Test)", nullptr, "Test", rt::sel<"T_peakvalInfoPtr">, rt::sel<"T_datamatPtr">);
    if (DataCell* s = testSize ? add(wire(make_cell("SizeDC", kUnitsMade, {model_, kPixels, lateral_}), rt::sel<"T_datamatPtr">)) : nullptr) {
      s->labelSTR("Size (Test)");
      label_members(s, {{rt::sel<"sizeXNumDC">, "Size X (Test)"}, {rt::sel<"sizeYNumDC">, "Size Y (Test)"}});
    }
    if (DataCell* g = add(wire(make_cell("AvgHtDC", kUnitsMade, {model_, kQuors, height_}), rt::sel<"T_datamatPtr">)))
      g->labelSTR("AvgHt (Test)");
    if (DataCell* g = add(wire(make_cell("RmsDC", kUnitsMade, {model_, kQuors, height_}), rt::sel<"T_datamatPtr">)))
      g->labelSTR("rms (Test)");
    return testPv;
  }

  DataCell* points(const char* label, rt::Sel data) const {
    const rt::Value noConverter = static_cast<rt::Object*>(nullptr);
    DataCell* g = add(wire(make_cell("NpDC", kUnitsMade, {model_, int32_t{0}, noConverter}), data));
    if (g) g->labelSTR(label);
    return g;
  }

  // A number the cell itself holds, shown in height units or as it is.
  void field(const char* label, const char* ident, double* f, bool heightUnits, int32_t key, int width, int prec) const {
    NumDC* n = heightUnits ? NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model_, kQuors, height_)
                           : NumDC::masterModelNew(NumDC::staticClass(), model_);
    if (!n) return;
    n->labelSTR(label)->identSTR(ident)->menuKey(key);
    n->dataSource(c_);
    n->dataType('d');
    n->dataPtr(f);
    if (width) n->defaultWidth(width);
    if (prec >= 0) n->defaultPrec(prec);
    add(n);
  }

  // The tilt of the test area, then the reference's tilt and tilt angle; answers the reference
  // tilt's cell.
  DataCell* tilts(rt::Object* angleConverter) const {
    if (DataCell* g = add(make_cell("TiltDC", kPvMade, {model_, kPixels, lateral_, kQuors, height_})))
      g->labelSTR("Tilt (Test)");
    DataCell* ref =
        add(wire(make_cell("TiltDC", kPvMade, {model_, kPixels, lateral_, kQuors, height_}), rt::sel<"R_plnSurfInfoPtr">));
    if (ref) ref->labelSTR("Tilt (Ref)");
    if (DataCell* g = add(wire(make_cell("TltAngDC", rt::sel<"masterModel:heightUnits:heightUnitsConverter:angleUnitsConverter:">,
                                         {model_, kQuors, height_, angleConverter}),
                               rt::sel<"R_plnSurfInfoPtr">)))
      g->labelSTR("Ref Tilt Angle");
    return ref;
  }

  // The reference plane's coefficients, shown only with diagnostics.
  void referenceFit(surfInfo& fit) const {
    const int32_t diag = startupSettings.diagnosticsEnabled ? 3 : 0;
    field("Ref Piston", "D_REF_PISTON", &fit.offset, true, diag, 0, -1);
    field("Ref Tilt X Coef", "D_REF_TILT_X_COEF", &fit.x_coef, true, diag, 0, -1);
    field("Ref Tilt Y Coef", "D_REF_TILT_Y_COEF", &fit.y_coef, true, diag, 0, -1);
  }

  struct Anchors {
    DataCell* testPv;
    DataCell* refTilt;
  };
  // The results both recession maps show in the same order: area statistics, points, the two point
  // shares, tilts, the reference's radius of curvature and, where `refFit` is given, the reference
  // plane's coefficients. Answers the cells the map keeps for itself.
  Anchors results(bool testSize, double* refPointsPct, double* testPointsPct, rt::Object* angleConverter,
                  double* refRadCrv, surfInfo* refFit) const {
    Anchors a{areaStatistics(testSize), nullptr};
    if (DataCell* g = points("Points (All)", rt::sel<"TR_datamatPtr">)) g->identSTR("D_NP_ALL");
    points("Points (Test)", rt::sel<"T_datamatPtr">);
    field("Points (Ref)(%)", "D_REF_POINTS_PCT", refPointsPct, false, 3, 5, 1);
    field("Points (Test)(%)", "D_TEST_POINTS_PCT", testPointsPct, false, 3, 5, 1);
    a.refTilt = tilts(angleConverter);
    field("Ref RadCrv", "D_REF_RADCRV", refRadCrv, true, 3, 0, -1);
    if (refFit) referenceFit(*refFit);
    return a;
  }

  // The plots of the whole map and of the three pole maps, then the histogram.
  void plots() const {
    struct Plot {
      const char* cls;
      const char* label;
      const char* ident;
      rt::Sel map;
    } const table[] = {{"FcPlotDC", nullptr, nullptr, rt::sel<"TR_datamatPtr">},
                       {"FcPlotDC", "P1 Filled Plot", "D_FC_PLOT_P1", rt::sel<"p1_datamatPtr">},
                       {"FcPlotDC", "P2 Filled Plot", "D_FC_PLOT_P2", rt::sel<"p2_datamatPtr">},
                       {"FcPlotDC", "P3 Filled Plot", "D_FC_PLOT_P3", rt::sel<"p3_datamatPtr">},
                       {"ObPlotDC", nullptr, nullptr, rt::sel<"TR_datamatPtr">},
                       {"D3PlotDC", nullptr, nullptr, rt::sel<"TR_datamatPtr">},
                       {"D3SModelPlotDC", nullptr, nullptr, rt::sel<"TR_datamatPtr">},
                       {"SdPlotDC", nullptr, nullptr, rt::sel<"TR_datamatPtr">}};
    for (const Plot& pl : table)
      if (DataCell* g = plot(pl.cls, pl.map); g && pl.label) g->labelSTR(pl.label)->identSTR(pl.ident);
    histogram();
  }

  // A plot of the whole map of class `cls`.
  DataCell* plot(const char* cls, rt::Sel map) const {
    DataCell* g = add(wire(make_cell(cls, kPlotMade, {model_, kPixels, lateral_, kQuors, height_}), map));
    if (g) g->perform(rt::sel<"peakvalDCSelector:">, rt::Sel(rt::sel<"TR_peakvalDC">));
    return g;
  }

  void histogram() const {
    if (DataCell* g = add(wire(make_cell("HistPlotDC", rt::sel<"masterModel:xUnits:xUnitsConverter:">, {model_, kQuors, height_}),
                               rt::sel<"TR_datamatPtr">)))
      g->perform(rt::sel<"peakvalInfoSelector:">, rt::Sel(rt::sel<"TR_peakvalInfoPtr">));
  }

 private:
  static constexpr int32_t kPixels = 101;
  static constexpr int32_t kQuors = kUnitQuors;
  const rt::Sel kPvMade = rt::sel<"masterModel:lateralUnits:lateralUnitsConverter:heightUnits:heightUnitsConverter:">;
  const rt::Sel kUnitsMade = rt::sel<"masterModel:internalUnits:unitsConverter:">;
  const rt::Sel kPlotMade = rt::sel<"masterModel:xyUnits:xyUnitsConverter:zUnits:zUnitsConverter:">;

  DataCell* peakval(const char* label, const char* ident, const char* area, rt::Sel record, rt::Sel map) const {
    DataCell* g = make_cell("PvDC", kPvMade, {model_, kPixels, lateral_, kQuors, height_});
    if (!g) return g;
    g->labelSTR(label);
    if (ident) g->identSTR(ident);
    wire(g, record);
    if (g->respondsTo(rt::sel<"dataSelector1:">)) g->perform(rt::sel<"dataSelector1:">, map);
    peakval_labels(g, area);
    return add(g);
  }

  MatDC* c_;
  rt::Object* model_;
  rt::Object* lateral_;
  rt::Object* height_;
};
