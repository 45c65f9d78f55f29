#include "views/plots/plot_vw.h"

#include <cstring>

#include "core/system/timer.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/graphic_layer.h"
#include "views/plots/plot_vw_cfg.h"

TS_CLASS(PlotVw, StdVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf), TS_OP("useBackingStore:", useBackingStore), TS_OP("viewComplete", viewComplete),
         TS_OP("setParamObject", setParamObject), TS_OP("draw", draw), TS_OP("setControlPanel", setControlPanel),
         TS_OP("createControlPanel", createControlPanel), TS_OP("activateControlPanel", activateControlPanel),
         TS_OP("closeControlPanel", closeControlPanel), TS_OP("deleteControlPanel", deleteControlPanel),
         TS_OP("paramObject", paramObject), TS_OP("lastDrawTime", lastDrawTime));

PlotVw* PlotVw::createViewOf(const rt::Class* cls, StdVwCfg* config, Layer* masterView) {
  if (!cls || !cls->isSubclassOf(staticClass())) cls = staticClass();
  auto* v = static_cast<PlotVw*>(StdVw::createViewOf(cls, config, masterView));
  return v ? v->initPlotView() : nullptr;
}

void PlotVw::fillPlotColors() {
  const ColorMap* m = ColorMap::current();
  auto at = [m](int16_t named) { return m ? m->colorIndexAt(named) : int32_t(named); };
  const int32_t black = m ? at(m->blackIndex()) : 0;
  const int32_t red = m ? at(m->redIndex()) : 0;
  plotColors_.plot_background = black;
  plotColors_.window_background = m ? at(m->backgroundIndex()) : 0;
  plotColors_.axis_color = m ? at(m->whiteIndex()) : 0;
  plotColors_.grid_color = m ? at(m->lightGreyIndex()) : 0;
  plotColors_.box_color = m ? at(m->darkGreyIndex()) : 0;
  plotColors_.data_color = m ? at(m->greenIndex()) : 0;
  plotColors_.fill_color = black;
  plotColors_.text_color = m ? at(m->textIndex()) : 0;
  plotColors_.reserved_color = red;
  plotColors_.high_clip_color = red;
  plotColors_.low_clip_color = red;
  plotColors_.no_data_color = black;
}

PlotVw* PlotVw::initPlotView() {
  if (auto* l = applicationLayer(); l && l->isKindOf(GraphicLayer::staticClass()))
    static_cast<GraphicLayer*>(l)->controlSelector2(rt::sel<"activateControlPanel">);
  PlotVwCfg* cfg = plotConfig();
  controlPanelConfig_ = cfg ? cfg->controlPanelConfig() : nullptr;
  setParamObject();
  fillPlotColors();
  colorTable_ = tg_color_table{};
  colorTable_.count = kColorTableSize;
  colorTable_.entries = new int32_t[kColorTableSize]();
  useBackingStore_ = 1;
  if (Layer* m = masterView(); m && m->respondsTo(rt::sel<"registerForNotice:">))
    m->perform(rt::sel<"registerForNotice:">, static_cast<rt::Object*>(this));
  return this;
}

PlotVwCfg* PlotVw::plotConfig() const {
  StdVwCfg* c = config();
  return c && c->isKindOf(PlotVwCfg::staticClass()) ? static_cast<PlotVwCfg*>(c) : nullptr;
}

PlotVw* PlotVw::useBackingStore(int32_t on) {
  useBackingStore_ = on;
  return this;
}

PlotVw* PlotVw::setParamObject() {
  paramObject_ = controlPanel_ ? static_cast<rt::Object*>(controlPanel_) : static_cast<rt::Object*>(config());
  return this;
}

PlotVw* PlotVw::viewComplete() {
  rt::Object* v = controlPanelConfig_ ? controlPanelConfig_->view() : nullptr;
  if (v && v->isKindOf(PCntrlPnl::staticClass())) {
    controlPanel_ = static_cast<PCntrlPnl*>(v);
    controlPanel_->plotView(this);
    controlPanel_->plotConfig(plotConfig());
    controlPanel_->addDependent(this);
  }
  setParamObject();
  return this;
}

PlotVw* PlotVw::draw() {
  subclassResponsibility(rt::sel<"draw">);
  return this;
}

// ---- the control panel

PlotVw* PlotVw::createControlPanel() {
  if (!controlPanelConfig_ || controlPanel_) return this;
  auto* pc = controlPanelConfig_->isKindOf(StdVwCfg::staticClass()) ? static_cast<StdVwCfg*>(controlPanelConfig_)
                                                                     : nullptr;
  if (!pc) return this;
  pc->iconized(0);
  const rt::Class* cls = pc->normalViewClass();
  if (!cls || !cls->isSubclassOf(PCntrlPnl::staticClass())) return this;
  auto* panel = static_cast<PCntrlPnl*>(StdVw::createViewOf(cls, pc, masterView()));
  if (!panel) return this;
  controlPanel_ = panel;
  setControlPanel();
  panel->plotView(this);
  panel->plotConfig(plotConfig());
  panel->addDependent(this);
  return this;
}

PlotVw* PlotVw::activateControlPanel() {
  if (lockFlags() & kLockClose) return this;
  if (!controlPanel_) {
    createControlPanel();
    setParamObject();
    if (!controlPanel_) return this;
    Layer* back = masterView() ? masterView() : backLayer();
    if (back) controlPanel_->attachTo(back);
  }
  controlPanel_->toFront();
  controlPanel_->show();
  return this;
}

PlotVw* PlotVw::closeControlPanel() {
  if (!controlPanel_) return this;
  controlPanel_->erase();
  if (auto* pc = controlPanelConfig_; pc && pc->isKindOf(StdVwCfg::staticClass()))
    static_cast<StdVwCfg*>(pc)->iconized(1);
  return this;
}

PlotVw* PlotVw::deleteControlPanel() {
  PCntrlPnl* p = controlPanel_;
  if (!p) return this;
  controlPanel_ = nullptr;
  p->removeDependent(this);
  if (p->backLayer()) p->removeFromBackLayer();
  p->freeFrontLayers();
  p->free();
  setParamObject();
  return this;
}

StdVw* PlotVw::close() {
  if (controlPanel_) {
    closeControlPanel();
    deleteControlPanel();
  }
  return StdVw::close();
}

void PlotVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  StdVw::updateBecause(sender, aspect);
  if (!sender) return;
  if (sender == config()) {
    PlotVwCfg* cfg = plotConfig();
    if (aspect == rt::Sel(rt::sel<"changed">)) {
      if (controlPanel_) controlPanel_->reset();
      draw();
    } else if (aspect == rt::Sel(rt::sel<"activate">)) {
      // Newer data than the last drawing, or none at all (the empty state), are drawn again.
      if (!cfg || !cfg->dataValid() || cfg->timeStamp() > lastDrawTime_) draw();
    } else if (aspect == rt::Sel(rt::sel<"deactivate">)) {
      lastDrawTime_ = 0;
    }
    return;
  }
  if (sender == controlPanel_) {
    if (aspect == rt::Sel(rt::sel<"changed">))
      draw();
    else if (aspect == rt::Sel(rt::sel<"close">))
      closeControlPanel();
    else if (aspect == rt::Sel(rt::sel<"delete">)) {
      closeControlPanel();
      deleteControlPanel();
    }
  }
}

void PlotVw::terminate() {
  if (controlPanel_) {
    controlPanel_->erase();
    deleteControlPanel();
  }
  delete[] colorTable_.entries;
  colorTable_.entries = nullptr;
  StdVw::terminate();
}

// ---- PCntrlPnl

namespace {
int32_t g_cycle_buttons = 0;
}  // namespace

TS_CLASS(PCntrlPnl, StdVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("plotView:", plotView), TS_OP("plotConfig:", plotConfig), TS_OP("reset", reset),
         TS_OP("patchTitle", patchTitle), TS_OP("attach", attach), TS_OP("delete", deleteFromApp),
         TS_OP("ignore", ignore));

int32_t PCntrlPnl::cycleButtons() { return g_cycle_buttons; }
void PCntrlPnl::cycleButtons(int32_t on) { g_cycle_buttons = on; }

PCntrlPnl* PCntrlPnl::plotView(PlotVw* v) {
  plotView_ = v;
  return this;
}

PCntrlPnl* PCntrlPnl::plotConfig(PlotVwCfg* c) {
  plotConfig_ = c;
  return reset();
}

PCntrlPnl* PCntrlPnl::reset() {
  subclassResponsibility(rt::sel<"reset">);
  return this;
}

PCntrlPnl* PCntrlPnl::patchTitle() {
  StdVwCfg* c = config();
  if (!c) return this;
  if (std::strcmp(c->titleSTR(), "Peak Amplitude Spectrum Plot") == 0)
    c->titleSTR("Pk Amp Spect Plot");
  else if (std::strcmp(c->titleSTR(), "Power Spectral Density Plot") == 0)
    c->titleSTR("Pwr Spect Dens Plot");
  return this;
}

StdVw* PCntrlPnl::close() {
  changed(rt::sel<"close">);
  return this;
}

PCntrlPnl* PCntrlPnl::attach() {
  changed(rt::sel<"attach">);
  return this;
}

PCntrlPnl* PCntrlPnl::deleteFromApp() {
  changed(rt::sel<"delete">);
  return this;
}

// ---- LaterPlotVw

TS_CLASS(LaterPlotVw, StdVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf));

LaterPlotVw* LaterPlotVw::createViewOf(const rt::Class*, StdVwCfg*, Layer*) {
  if (MsgBox* box = MsgBox::newMessageSTR(nullptr, kMessage)) {
    box->showFor(1.0f);
    box->free();
  }
  return nullptr;
}
