// A custom plot: a 2-D plot data cell that a user adds from a plot configuration file. The cell
// is its own data source: its curves are the records of its own collection, which starts empty,
// so a new custom plot shows an empty plot. It keeps the file name as it was given; its window
// configuration (views/plots/custom_plot_vw_cfg.h) keeps the name too, so that a saved window can
// have its cell made again when the application is loaded.
#pragma once
#include <cstdint>

#include "runtime/char_string.h"
#include "plot_cells/plot_data_cells.h"

class CustomD2PlotDC : public D2PlotDC {
  TS_OBJECT(CustomD2PlotDC)
 public:
  CustomD2PlotDC() = default;
  explicit CustomD2PlotDC(rt::ArchiveInit a) : D2PlotDC(a) {}
  // Class "masterModel:configFile:errorMessage:": a new cell keeping a copy of the file name. The
  // error text is emptied; making the cell does not fail otherwise.
  static CustomD2PlotDC* masterModelConfigFile(const rt::Class* cls, rt::Object* model, const char* file,
                                               rt::CharString* errorMessage);
  // The kept file name (the cell's own text object).
  rt::CharString* getConfigFilename();
  const rt::Class* configClass() override;
  // The cell's own request, validity and data operations as its data source.
  CustomD2PlotDC* requestCustomD2PlotData() { return this; }
  int32_t isCustomD2PlotDataValid() const { return 1; }
  void* getCustomVectorCltn() { return &customVectors_; }
  rt::Object* copy() override;
  void terminate() override;

 private:
  rt::CharString* configFile_ = nullptr;
  CurveCltn customVectors_;  // the records own their buffers
};
