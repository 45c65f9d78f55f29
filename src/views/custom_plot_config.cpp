/*
 * Makes, copies and frees a window configuration that keeps a file name in a text object of its
 * own, taken from the cell when the configuration is created.
 */
#include "views/custom_plot_config.h"

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(CustomD2PlotVwCfg, StdVwCfg, TS_STD_VW_CFG_DESC "@", rt::Archivable::yes, TS_FIELDS(configFile_),
         TS_FACTORY("createInterfaceFor:masterConfig:", createInterfaceForCell),
         TS_OP("getConfigFilename", getConfigFilename), TS_OP("configFilenameSTR:", configFilenameSTR));

CustomD2PlotVwCfg* CustomD2PlotVwCfg::createInterfaceForCell(const rt::Class* cls, rt::Object* cell, Config* master) {
  Config* c = Config::createInterfaceFor(cls ? cls : staticClass(), cell, master);
  if (!c || !c->isKindOf(staticClass())) return nullptr;
  auto* v = static_cast<CustomD2PlotVwCfg*>(c);
  // A cell that does not answer getConfigFilename, or answers something other than a CharString,
  // still gets its configuration, with configFile_ left nil.
  if (cell && cell->respondsTo(rt::sel<"getConfigFilename">)) {
    auto* name = cell->perform(rt::sel<"getConfigFilename">).obj();
    if (name && name->isKindOf(rt::CharString::staticClass()))
      v->configFilenameSTR(static_cast<rt::CharString*>(name)->str());
  }
  return v;
}

CustomD2PlotVwCfg* CustomD2PlotVwCfg::configFilenameSTR(const char* name) {
  if (!configFile_) configFile_ = rt::make<rt::CharString>();
  configFile_->assignSTR(name ? name : "");
  return this;
}

rt::Object* CustomD2PlotVwCfg::copy() {
  auto* c = static_cast<CustomD2PlotVwCfg*>(StdVwCfg::copy());
  // terminate() frees configFile_, so a copy needs its own text object; a shared one would be
  // freed twice.
  if (c) c->configFile_ = configFile_ ? rt::make<rt::CharString>(configFile_->str()) : nullptr;
  return c;
}

void CustomD2PlotVwCfg::terminate() {
  if (configFile_) configFile_->free();
  configFile_ = nullptr;
  StdVwCfg::terminate();
}
