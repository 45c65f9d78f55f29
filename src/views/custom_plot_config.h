// The window configuration of a custom plot: its client path and the plot's configuration file,
// kept so that a saved window can have its cell made again when the application is loaded.
#pragma once

#include "runtime/char_string.h"
#include "views/item_configs.h"

// The window configuration of a custom plot: its client path and the plot's configuration file.
class CustomD2PlotVwCfg : public StdVwCfg {
  TS_OBJECT(CustomD2PlotVwCfg)
 public:
  CustomD2PlotVwCfg() = default;
  CustomD2PlotVwCfg(const CustomD2PlotVwCfg&) = default;
  // Class "createInterfaceFor:masterConfig:": also takes the cell's file name.
  static CustomD2PlotVwCfg* createInterfaceForCell(const rt::Class* cls, rt::Object* cell, Config* master);
  CustomD2PlotVwCfg* configFilenameSTR(const char* name);
  // The file name (the configuration's own text object; nil when none was given).
  rt::CharString* getConfigFilename() const { return configFile_; }
  rt::Object* copy() override;
  void terminate() override;

 private:
  rt::CharString* configFile_ = nullptr;
};
