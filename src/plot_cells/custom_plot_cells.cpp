/*
 * Builds a plot cell that serves as its own data source: the factory points the source and the
 * three selectors back at the cell, so its request, validity and data operations are found on
 * itself. The cell owns its file name text and its curves, which copy() must not share and
 * terminate() frees before the base class finishes.
 */
#include "plot_cells/custom_plot_cells.h"

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(CustomD2PlotDC, D2PlotDC, TS_PLOTDC_DESC "@", rt::Archivable::yes, TS_FIELDS(configFile_),
         TS_FACTORY("masterModel:configFile:errorMessage:", masterModelConfigFile),
         TS_OP("getConfigFilename", getConfigFilename), TS_OP("requestCustomD2PlotData", requestCustomD2PlotData),
         TS_OP("isCustomD2PlotDataValid", isCustomD2PlotDataValid),
         TS_OP("getCustomVectorCltn", getCustomVectorCltn));

CustomD2PlotDC* CustomD2PlotDC::masterModelConfigFile(const rt::Class* cls, rt::Object* model, const char* file,
                                                      rt::CharString* errorMessage) {
  if (errorMessage) errorMessage->assignSTR("");
  D2PlotDC* d = masterModelPlot(cls ? cls : staticClass(), model);
  if (!d) return nullptr;
  auto* c = static_cast<CustomD2PlotDC*>(d);
  c->dataSource(c);
  c->dataRequestSelector(rt::sel<"requestCustomD2PlotData">);
  c->dataValidSelector(rt::sel<"isCustomD2PlotDataValid">);
  c->dataSelector(rt::sel<"getCustomVectorCltn">);
  c->configFile_ = rt::make<rt::CharString>(file ? file : "");
  return c;
}

rt::CharString* CustomD2PlotDC::getConfigFilename() {
  // A cell made without the factory has no text yet, so an empty one is created on first demand
  // and kept.
  if (!configFile_) configFile_ = rt::make<rt::CharString>("");
  return configFile_;
}

// The window configuration lives with the views, above the plots.
const rt::Class* CustomD2PlotDC::configClass() { return rt::class_named("CustomD2PlotVwCfg"); }

rt::Object* CustomD2PlotDC::copy() {
  auto* c = static_cast<CustomD2PlotDC*>(D2PlotDC::copy());
  if (!c) return nullptr;
  // Each cell frees its text in terminate(), so a shared one would be freed twice.
  c->configFile_ = configFile_ ? rt::make<rt::CharString>(configFile_->str()) : nullptr;
  // A copy is its own source, with a collection of its own.
  c->customVectors_ = CurveCltn();
  // Left alone, the copy would draw from the original's collection; a source that is some other
  // object stays.
  if (c->dataSource() == this) c->dataSource(c);
  return c;
}

void CustomD2PlotDC::terminate() {
  if (configFile_) configFile_->free();
  configFile_ = nullptr;
  freeCurves(&customVectors_);
  D2PlotDC::terminate();
}
