/*
 * Keeps a plot's configuration file name as a text object owned by the window configuration. It is
 * taken from the client cell at set-up, duplicated for copies and freed at the end.
 */
#include "views/plots/custom_plot_vw_cfg.h"

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(CustomD2PlotVwCfg, D2PlotVwCfg,
         TS_PLOT_VW_CFG_DESC "@@ciiic{c{id}{id}}{c{id}{id}}[2c][2c][2c]C{id}iiiiiii@", rt::Archivable::yes,
         TS_FIELDS(configFile_), TS_OP("getConfigFilename", getConfigFilename),
         TS_OP("configFilenameSTR:", configFilenameSTR));

Config* CustomD2PlotVwCfg::initInterface() {
  D2PlotVwCfg::initInterface();
  rt::Object* cell = client();
  // A client that does not know the message, or answers something other than text, leaves the name
  // unset.
  if (cell && cell->respondsTo(rt::sel<"getConfigFilename">)) {
    rt::Object* name = cell->perform(rt::sel<"getConfigFilename">).obj();
    if (name && name->isKindOf(rt::CharString::staticClass()))
      configFilenameSTR(static_cast<rt::CharString*>(name)->str());
  }
  return this;
}

CustomD2PlotVwCfg* CustomD2PlotVwCfg::configFilenameSTR(const char* name) {
  if (!configFile_) configFile_ = rt::make<rt::CharString>();
  configFile_->assignSTR(name ? name : "");
  return this;
}

rt::Object* CustomD2PlotVwCfg::copy() {
  auto* c = static_cast<CustomD2PlotVwCfg*>(D2PlotVwCfg::copy());
  // The copy gets its own text, because terminate frees it and a shared one would be freed twice.
  if (c) c->configFile_ = configFile_ ? rt::make<rt::CharString>(configFile_->str()) : nullptr;
  return c;
}

void CustomD2PlotVwCfg::terminate() {
  if (configFile_) configFile_->free();
  configFile_ = nullptr;
  D2PlotVwCfg::terminate();
}
