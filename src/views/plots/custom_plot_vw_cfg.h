// The window configuration of a custom plot: a profile plot window that also keeps the plot's
// configuration file, so that a saved window can have its cell made again when the application
// is loaded.
#pragma once

#include "runtime/char_string.h"
#include "views/plots/profile_plot_vw_cfg.h"

class CustomD2PlotVwCfg : public D2PlotVwCfg {
  TS_OBJECT(CustomD2PlotVwCfg)
 public:
  CustomD2PlotVwCfg() = default;
  CustomD2PlotVwCfg(const CustomD2PlotVwCfg&) = default;
  // After the profile plot's settings, the file name of the client cell.
  Config* initInterface() override;
  CustomD2PlotVwCfg* configFilenameSTR(const char* name);
  // The file name (the configuration's own text object; nil when none was given).
  rt::CharString* getConfigFilename() const { return configFile_; }
  rt::Object* copy() override;
  void terminate() override;

 private:
  rt::CharString* configFile_ = nullptr;
};
