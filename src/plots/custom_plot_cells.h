// A custom plot: a 2-D plot data cell whose contents a plot configuration file (INI) describes.
// Reading the curves from the file comes with the plot framework; the cell keeps the file name as
// it was given. Its window configuration (views/custom_plot_config.h) keeps the name too, so that a
// saved window can have its cell made again when the application is loaded.
#pragma once
#include <cstdint>

#include "runtime/char_string.h"
#include "plots/plot_data_cells.h"

class CustomD2PlotDC : public D2PlotDC {
  TS_OBJECT(CustomD2PlotDC)
 public:
  CustomD2PlotDC() = default;
  explicit CustomD2PlotDC(rt::ArchiveInit a) : D2PlotDC(a) {}
  // Class "masterModel:configFile:errorMessage:": a new cell keeping a copy of the file name. The
  // error text is emptied first; the cell writes its own message there when it has one.
  static CustomD2PlotDC* masterModelConfigFile(const rt::Class* cls, rt::Object* model, const char* file,
                                               rt::CharString* errorMessage);
  // The kept file name (the cell's own text object).
  rt::CharString* getConfigFilename();
  const rt::Class* configClass() override;
  rt::Object* copy() override;
  void terminate() override;

 private:
  rt::CharString* configFile_ = nullptr;
};
