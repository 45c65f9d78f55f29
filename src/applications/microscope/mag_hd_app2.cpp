// The slider-finding ABS geometry application's own cell tree: the region model, the raw
// intensity and height maps of the measured bar, the slider finder below the height map and the
// second full slider analysis below the finder.
#include "applications/app_families.h"
#include "applications/interferometer/procedure_apps.h"
#include "cells/cell_makers.h"
#include "runtime/class.h"

// The slider cells act on the slider only in analysis mode 1, which this application always has.
App* MagHdApp2::newMagHd2(const rt::Class* cls) {
  App* app = newMicroscope(cls ? cls : staticClass());
  if (!app) return nullptr;
  app->analysisMode(1);
  app->labelSTR("ABS Geometry 2 Application");
  return app;
}

App* MagHdApp2::createChildren() {
  cells_[kRegionModel] = procedure::attach(this, make_cell("RegionModelDC", rt::sel<"masterModel:">, {this}), this);
  DataCell* iy = procedure::intensity_map(this);
  if (iy) iy->labelSTR("Raw Bar/Slider Intensity Map");
  cells_[kRawIntensity] = iy;
  DataCell* raw = make_cell("PhMatDC", rt::sel<"masterModel:options:results:plots:">, {this, 51, 1023, -1});
  if (raw) raw->dataSelector(rt::sel<"cnmatPtr">);
  cells_[kRawHeight] = procedure::attach(this, raw, this, "Raw Bar/Slider Map");
  DataCell* finder = cells_[kRawHeight] ? make_cell("MHSliderFindDC", rt::sel<"masterModel:">, {this}) : nullptr;
  if (finder) finder->dataSource(cells_[kRawHeight]);
  cells_[kFinder] = finder ? procedure::attach(this, finder, cells_[kRawHeight], "Slider Find Map") : nullptr;
  DataCell* all = cells_[kFinder] ? make_cell("MHSliderAll2DC", rt::sel<"masterModel:">, {this}) : nullptr;
  if (all) all->dataSource(cells_[kFinder]);
  cells_[kSliderAll] = all ? procedure::attach(this, all, cells_[kFinder], "Slider Map (All)") : nullptr;
  if (cells_[kSliderAll])
    procedure::attach(
        this,
        make_cell("PhSlcDC", rt::sel<"masterModel:lateralUnitsConverter:lateralSpatFreqUnitsConverter:heightUnitsConverter:">,
                  {this, lateralUnitsConverter(), lateralSpatFreqUnitsConverter(), heightUnitsConverter()}),
        cells_[kSliderAll], "Slider Profile (All)");
  return this;
}
