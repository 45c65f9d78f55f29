/*
 * Runs the six buttons of the solid plot's panel and the three settings behind them. reset() loads
 * the settings from the plot's configuration and brings the button texts and the zoom latch into
 * line, the stepping methods change just the working copy, and saveChanges() writes it back.
 */
#include "views/plots/relief/sd_cntrl_pnl.h"

#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/controls/button.h"
#include "toolkit/graphics/color_map.h"
#include "views/plots/relief/sd_plot_vw.h"

TS_CLASS(SdCntrlPnl, PCntrlPnl, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("colorSetIndex", colorSetIndex), TS_OP("plotType", plotType), TS_OP("zoomOn", zoomOn),
         TS_OP("saveChanges", saveChanges),
         TS_OP("userPushed:", userPushed), TS_OP("nextColorSet", nextColorSet), TS_OP("nextPlotType", nextPlotType),
         TS_OP("toggleZoomMode", toggleZoomMode), TS_OP("initLayers", initLayers));

const char* SdCntrlPnl::plotTypeName(int32_t t) { return t == 0 ? "Top" : t == 1 ? "Oblique" : ""; }

// A filled first slot means that the buttons exist, so a repeated call adds none.
StdVw* SdCntrlPnl::createLayers() {
  PCntrlPnl::createLayers();
  Layer* app = applicationLayer();
  if (!app || buttons_[0]) return this;
  for (Button*& b : buttons_) {
    b = Button::str(Button::staticClass(), "");
    b->attachTo(app);
  }
  initLayers();
  return this;
}

// The rows have to keep the order of the enum, because reset() picks its buttons by kColors, kView
// and kZoom.
SdCntrlPnl* SdCntrlPnl::initLayers() {
  static const PanelButton kinds[kButtons] = {
      {"Update", rt::sel<"update">, 0},         {"Reset", rt::sel<"userReset">, 0},
      {"Set", rt::sel<"saveChanges">, 0},       {"Colors", rt::sel<"nextColorSet">, 3},
      {"View", rt::sel<"nextPlotType">, 3},     {"Zoom", rt::sel<"toggleZoomMode">, 2}};
  layOutButtons(buttons_.data(), kinds, kButtons, 3, 5, 110);
  return this;
}

// The settings are loaded before the button check, so the working copy is right even when the
// layers do not exist yet.
PCntrlPnl* SdCntrlPnl::reset() {
  PlotVwCfg* pc = plotConfig();
  if (!pc || !pc->isKindOf(SdPlotVwCfg::staticClass())) return this;
  auto* c = static_cast<SdPlotVwCfg*>(pc);
  colorSetIndex_ = c->colorSetIndex();
  plotType_ = c->plotType();
  zoomOn_ = c->zoomOn();
  if (!buttons_[0]) return this;
  buttons_[kColors]->strs(ColorMap::colorSetName(colorSetIndex_));
  buttons_[kView]->strs(plotTypeName(plotType_));
  if (zoomOn_ == 1)
    buttons_[kZoom]->latch();
  else
    buttons_[kZoom]->unlatch();
  return this;
}

SdCntrlPnl* SdCntrlPnl::saveChanges() {
  PlotVwCfg* pc = plotConfig();
  if (!pc || !pc->isKindOf(SdPlotVwCfg::staticClass())) return this;
  static_cast<SdPlotVwCfg*>(pc)->colorSetIndex(colorSetIndex_)->plotType(plotType_)->zoomOn(zoomOn_);
  return this;
}

SdCntrlPnl* SdCntrlPnl::userPushed(Button* b) {
  pushedNaming(b);
  return this;
}

SdCntrlPnl* SdCntrlPnl::nextColorSet() {
  // Wraps after the last set: with 5 sets, index 4 goes to 0. The value steps even if there is no
  // named button to show it.
  colorSetIndex_ = colorSetIndex_ + 1 >= ColorMap::nColorSets() ? 0 : colorSetIndex_ + 1;
  if (namedButton_) namedButton_->strs(ColorMap::colorSetName(colorSetIndex_));
  return this;
}

SdCntrlPnl* SdCntrlPnl::nextPlotType() {
  plotType_ = plotType_ + 1 > 1 ? 0 : plotType_ + 1;
  if (namedButton_) namedButton_->strs(plotTypeName(plotType_));
  return this;
}

void SdCntrlPnl::terminate() {
  // The buttons are front layers of the application layer and go with it.
  buttons_.fill(nullptr);
  // Cleared with the buttons, since it may point to one of them.
  namedButton_ = nullptr;
  PCntrlPnl::terminate();
}
