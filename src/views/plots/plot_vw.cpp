/*
 * Runs the life of a plot window and of the control panel that belongs to it: creating both,
 * hanging the panel in the plot's window or in the master view, redrawing and freeing. The two
 * talk through change notices: the panel announces an aspect such as "changed" or "close", and
 * PlotVw::updateBecause draws, hides or moves the panel in answer. The panel half also lays out
 * buttons, steps values while a button is held and keeps the z fields. Subclasses supply draw and
 * reset. After controlPanel_ changes, setParamObject has to run again.
 */
#include "views/plots/plot_vw.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/system/timer.h"
#include "core/text/number_format.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "model/startup/startup_options.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/ask.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/display/cursor.h"
#include "toolkit/echoes/echo_box.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/events/timer.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/graphic_layer.h"
#include "views/item_vw.h"
#include "views/plots/fc_plot_vw_cfg.h"
#include "views/plots/plot_vw_cfg.h"

TS_CLASS(PlotVw, StdVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf), TS_FACTORY("createTransientViewOf:", createTransientViewOf),
         TS_OP("useBackingStore:", useBackingStore), TS_OP("viewComplete", viewComplete),
         TS_OP("setParamObject", setParamObject), TS_OP("draw", draw), TS_OP("setControlPanel", setControlPanel),
         TS_OP("createControlPanel", createControlPanel), TS_OP("activateControlPanel", activateControlPanel),
         TS_OP("closeControlPanel", closeControlPanel), TS_OP("deleteControlPanel", deleteControlPanel),
         TS_OP("attachControlPanel", attachControlPanel), TS_OP("removeControlPanel", removeControlPanel),
         TS_OP("paramObject", paramObject), TS_OP("lastDrawTime", lastDrawTime),
         TS_OP("showMessageSTR:", showMessageSTR));

// A null class, or one that does not derive from PlotVw, is replaced by PlotVw itself, which keeps
// the cast below valid. The plot's own setup runs only once the standard view exists; a failed
// creation comes back as null.
PlotVw* PlotVw::createViewOf(const rt::Class* cls, StdVwCfg* config, Layer* masterView) {
  if (!cls || !cls->isSubclassOf(staticClass())) cls = staticClass();
  auto* v = static_cast<PlotVw*>(StdVw::createViewOf(cls, config, masterView));
  return v ? v->initPlotView() : nullptr;
}

PlotVw* PlotVw::createTransientViewOf(const rt::Class* cls, StdVwCfg* config) {
  PlotVw* v = createViewOf(cls, config, nullptr);
  if (v) v->removeGadgets();
  return v;
}

// The colours are looked up once and stored as plain indices, so a later change of colour map
// shows only after another call. Without a current map every entry is 0.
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
  // The view owns this zeroed array and terminate frees it with delete[]. A subclass may put in a
  // table of another size, as UCFcPlotVw does, if it uses new[] and updates count with it.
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

// The panel's settings win over the configuration's while a panel exists. The pointer is borrowed,
// so it must be set anew whenever controlPanel_ changes, or it would go on pointing at a deleted
// panel.
PlotVw* PlotVw::setParamObject() {
  paramObject_ = controlPanel_ ? static_cast<rt::Object*>(controlPanel_) : static_cast<rt::Object*>(config());
  return this;
}

// Adopts a panel that already exists as the view of the panel configuration, instead of creating a
// second one.
PlotVw* PlotVw::viewComplete() {
  rt::Object* v = controlPanelConfig_ ? controlPanelConfig_->view() : nullptr;
  if (v && v->isKindOf(PCntrlPnl::staticClass())) {
    controlPanel_ = static_cast<PCntrlPnl*>(v);
    // The plot is handed over first because plotConfig ends in reset(), which may want it.
    // Becoming a dependent comes last, so a notice sent during that reset does not yet reach this
    // view.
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

StdVwCfg* PlotVw::panelConfig() const {
  return controlPanelConfig_ && controlPanelConfig_->isKindOf(StdVwCfg::staticClass())
             ? static_cast<StdVwCfg*>(controlPanelConfig_)
             : nullptr;
}

// Attachment is read from the configurations, not from the layers: the panel counts as attached
// while its configuration has a back configuration, even when no panel has been created yet.
int32_t PlotVw::panelAttached() const { return controlPanelConfig_ && controlPanelConfig_->backConfig() ? 1 : 0; }

// Half the difference in size is added to the origin. An area at x 100 and 400 wide puts a 200
// wide panel at 200; a 500 wide panel gets 100 - 50 = 50 and overhangs equally on both sides.
void PlotVw::centrePanelOn(PT o, PT e) {
  if (!controlPanel_) return;
  const PT pe = controlPanel_->outsideExtent();
  controlPanel_->outsideOrigin(pt_make(pt_x(o) + (pt_x(e) - pt_x(pe)) / 2, pt_y(o) + (pt_y(e) - pt_y(pe)) / 2));
}

// The fallback is whatever the standard view uses, so callers must not count on a GraphicLayer;
// initPlotView checks the kind before it sets the selector.
Layer* PlotVw::memoryPlotLayer() {
  GraphicLayer* l = GraphicLayer::newFromXformPixeldepth(GraphicLayer::staticClass(), this, 64, 0);
  if (!l) {
    // The window opens without a drawing surface: the report is the user's answer.
    GraphicLayer::reportNoLayer(this);
    return StdVw::defaultApplicationLayer();
  }
  l->redrawSelector(rt::sel<"redraw:">);
  l->borderWidth(0);
  l->mappingMode(0);
  l->clipIndicator(2);
  const ColorMap* m = ColorMap::current();
  l->backgroundColorIndex(m ? m->colorIndexAt(m->blackIndex()) : 0);
  return l;
}

Menu1* PlotVw::plainPlotMenu() {
  Menu1* menu = menuEntry(defaultWindowTypeSTR(), rt::sel<"menuSelection:">, this);
  menu->append(menuEntry("Show Controller", rt::sel<"activateControlPanel">, this));
  menu->append(menuEntry("Copy to Clipboard", rt::sel<"copytoClipBoard">, this));
  menu->append(submenuOf("Window Control", windowControlMenuCltn()));
  return menu;
}

// A units submenu appears only for a manager that was passed in; its entries are whatever the
// manager answers to unitsMenuCltn.
Menu1* PlotVw::unitsPlotMenu(rt::Object* xyUnitsMgr, rt::Object* zUnitsMgr) {
  Menu1* menu = menuEntry(defaultWindowTypeSTR(), rt::sel<"menuSelection:">, this);
  menu->append(menuEntry("Show Controller", rt::sel<"activateControlPanel">, this));
  if (xyUnitsMgr) menu->append(submenuOf("X-Y Units", xyUnitsMgr->perform(rt::sel<"unitsMenuCltn">).obj()));
  if (zUnitsMgr) menu->append(submenuOf("Z Units", zUnitsMgr->perform(rt::sel<"unitsMenuCltn">).obj()));
  menu->append(menuEntry("Copy to Clipboard", rt::sel<"copytoClipBoard">, this));
  menu->append(submenuOf("Window Control", windowControlMenuCltn()));
  return menu;
}

PlotVw* PlotVw::showMessageSTR(const char* text) {
  MsgBox* box = MsgBox::newMessageSTR(MsgBox::staticClass(), text);
  box->showFor(1.0f);
  box->deleteLayer();
  // Events that queued up while the message stood are dropped, so clicks made during that second
  // do not act on the window afterwards.
  EventQ::flush();
  return this;
}

// Does nothing when a panel exists already or the configuration names no PCntrlPnl class, so
// callers must test controlPanel_ afterwards rather than expect a panel.
PlotVw* PlotVw::createControlPanel() {
  StdVwCfg* pc = panelConfig();
  if (!pc || controlPanel_) return this;
  BusyCursor busy;
  pc->iconized(0);
  const rt::Class* cls = pc->normalViewClass();
  if (!cls || !cls->isSubclassOf(PCntrlPnl::staticClass())) return this;
  PCntrlPnl* panel = PCntrlPnl::createViewOf(cls, pc, masterView());
  if (!panel) return this;
  controlPanel_ = panel;
  // Runs with controlPanel_ already set, but before the panel knows its plot or has been reset.
  setControlPanel();
  panel->plotView(this);
  panel->plotConfig(plotConfig());
  panel->addDependent(this);
  return this;
}

// Brings back an existing panel or creates, centres and places a new one. The wait for released
// buttons comes first because placePanel ends on a click, and the press that chose the menu entry
// must not count as that click.
PlotVw* PlotVw::activateControlPanel() {
  EventQ::waitNoButton();
  if (panelLockedWithWindow() && (lockFlags() & kLockClose)) return this;
  if (PCntrlPnl* p = controlPanel_) {
    // A closed panel comes back where it was, unless its window has moved away from under it.
    Layer* back = p->backLayer();
    // The centre decides: a panel that overhangs the edge stays put as long as its middle is
    // inside. One that has to move is erased first, so that no image of it remains at the old
    // place.
    if (back && !back->containsPt(p->center())) {
      if (p->visible()) p->erase();
      centrePanelOn(back->outsideOrigin(), back->outsideExtent());
      placePanel(p);
    }
    if (StdVwCfg* pc = panelConfig()) pc->iconized(0);
    p->toFront();
    p->show();
    return this;
  }
  createControlPanel();
  setParamObject();
  PCntrlPnl* p = controlPanel_;
  if (!p) return this;
  // The master view is the preferred holder; the plot's own back layer serves only when there is
  // none. The panel is centred on the plot in both cases.
  if (Layer* back = masterView() ? masterView() : backLayer()) p->attachTo(back);
  centrePanelOn(outsideOrigin(), outsideExtent());
  outline(outsideOrigin(), outsideExtent(), p->outsideOrigin(), p->outsideExtent());
  placePanel(p);
  p->show();
  return this;
}

// Put down as every new window is: its outline follows the pointer until a click, so that the
// menu's release or a stray press never leaves it over the picture unasked.
void PlotVw::placePanel(PCntrlPnl* p) {
  // In background mode there is no pointer to wait for, so the panel stays where it was centred.
  if (gp_backgroundModeFlag) return;
  put_outline_down(p, client(), false);
  p->origin(p->origin());
}

void PlotVw::outline(PT fromOrigin, PT fromExtent, PT toOrigin, PT toExtent) {
  if (startupSettings.echoBox) EchoBox::glide(fromOrigin, fromExtent, toOrigin, toExtent);
}

// Only hides the panel. The object and its settings survive, so activateControlPanel can show it
// again; the configuration is marked iconized even if the panel was not visible.
PlotVw* PlotVw::closeControlPanel() {
  PCntrlPnl* p = controlPanel_;
  if (!p) return this;
  if (p->visible()) {
    p->erase();
    p->moveToBack();
    outline(p->outsideOrigin(), p->outsideExtent(), outsideOrigin(), outsideExtent());
  }
  if (StdVwCfg* pc = panelConfig()) pc->iconized(1);
  return this;
}

PlotVw* PlotVw::deleteControlPanel() {
  PCntrlPnl* p = controlPanel_;
  if (!p) return this;
  // The member is cleared before the teardown, so a notice sent by the dying panel no longer
  // matches controlPanel_ in updateBecause. The closing setParamObject then turns paramObject_
  // back to the configuration.
  controlPanel_ = nullptr;
  p->removeDependent(this);
  if (p->backLayer()) p->removeFromBackLayer();
  p->freeFrontLayers();
  p->free();
  setParamObject();
  return this;
}

PlotVw* PlotVw::attachControlPanel() {
  PCntrlPnl* p = controlPanel_;
  StdVwCfg* pc = panelConfig();
  PlotVwCfg* cfg = plotConfig();
  if (!masterView() || !p || !pc || !cfg) return this;
  // The configurations are joined before the close box is renewed, because defaultCloseBox and
  // defaultMenu ask attached(), which looks at this link.
  pc->attachTo(cfg->backConfig());
  pc->iconized(0);
  if (p->visible()) p->erase();
  if (p->backLayer()) p->removeFromBackLayer();
  Layer* back = backLayer();
  if (!back) return this;
  p->attachTo(back);
  p->renewCloseBox();
  if (!back->containsPt(p->center())) {
    centrePanelOn(back->outsideOrigin(), back->outsideExtent());
    p->moveFromUser();
  }
  p->show();
  return this;
}

PlotVw* PlotVw::removeControlPanel() {
  PCntrlPnl* p = controlPanel_;
  StdVwCfg* pc = panelConfig();
  if (!masterView() || !p || !pc) return this;
  // The reverse of attaching, and again the configuration goes first so that attached() is already
  // 0 when the close box is renewed. The panel is not freed: it ends hidden at the back of the
  // master view, still held by controlPanel_.
  pc->removeFromBackConfig();
  pc->origin(0x7FFF7FFFu);
  closeControlPanel();
  if (p->backLayer()) p->removeFromBackLayer();
  p->attachTo(masterView());
  p->moveToBack();
  p->renewCloseBox();
  return this;
}

// Restores the panel along with the window, but only one whose configuration is attached; a free
// panel waits for activateControlPanel.
StdVw* PlotVw::opened() {
  StdVwCfg* pc = panelConfig();
  if (!pc || !pc->backConfig()) return this;
  pc->moveToFront();
  if (!controlPanel_) createControlPanel();
  setParamObject();
  PCntrlPnl* p = controlPanel_;
  if (!p) return this;
  // An attached panel belongs in the same back layer as the plot. A freshly created one, or one
  // left elsewhere, is moved there before it is shown.
  if (Layer* back = backLayer(); back && p->backLayer() != back) {
    if (p->backLayer()) p->removeFromBackLayer();
    p->attachTo(back);
  }
  outline(outsideOrigin(), outsideExtent(), p->outsideOrigin(), p->outsideExtent());
  p->show();
  return this;
}

StdVw* PlotVw::close() {
  if (controlPanel_) {
    closeControlPanel();
    deleteControlPanel();
  }
  return StdVw::close();
}

StdVw* PlotVw::deleteWindow() {
  BusyCursor busy;
  if (controlPanel_) {
    closeControlPanel();
    deleteControlPanel();
  }
  // Deleting the panel, or never having had one, leaves paramObject_ on the configuration, which
  // is about to be deleted as well.
  paramObject_ = nullptr;
  // The standard deletion erases the window, lets go of its icon and deletes the configuration.
  return StdVw::deleteWindow();
}

void PlotVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  StdVw::updateBecause(sender, aspect);
  if (!sender) return;
  if (sender == config()) {
    PlotVwCfg* cfg = plotConfig();
    // The panel is reset before the drawing because paramObject_ points at it while it exists, so
    // the plot would otherwise be drawn from the panel's old settings.
    if (aspect == rt::Sel(rt::sel<"changed">)) {
      if (controlPanel_) controlPanel_->reset();
      draw();
    } else if (aspect == rt::Sel(rt::sel<"activate">)) {
      if (Layer* l = applicationLayer(); l && l->respondsTo(rt::sel<"awake">)) l->perform(rt::sel<"awake">);
      // Newer data than the last drawing, or none at all (the empty state), are drawn again.
      const bool valid = cfg && cfg->dataValid();
      if (valid && cfg->timeStamp() > lastDrawTime_) {
        if (controlPanel_) controlPanel_->reset();
        draw();
      } else if (!valid) {
        draw();
      }
    } else if (aspect == rt::Sel(rt::sel<"deactivate">)) {
      if (Layer* l = applicationLayer(); l && layerSleepsWhenInactive() && l->respondsTo(rt::sel<"sleep">))
        l->perform(rt::sel<"sleep">);
      lastDrawTime_ = 0;
      // A panel that is no window of the application goes with the application's windows.
      if (controlPanel_ && !panelAttached()) {
        closeControlPanel();
        deleteControlPanel();
      }
    }
    return;
  }
  // The panel never acts on itself for these requests; it asks, and the plot does the work.
  // "delete" only detaches the panel through removeControlPanel, while deleteControlPanel is what
  // frees it.
  if (sender == controlPanel_) {
    if (aspect == rt::Sel(rt::sel<"changed">))
      draw();
    else if (aspect == rt::Sel(rt::sel<"close">))
      closeControlPanel();
    else if (aspect == rt::Sel(rt::sel<"delete">))
      removeControlPanel();
    else if (aspect == rt::Sel(rt::sel<"attach">))
      attachControlPanel();
  }
}

// The panel is erased directly rather than through closeControlPanel, so its configuration is not
// marked iconized and no outline is drawn. It must go before the standard termination, while this
// view can still be removed from its dependents.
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
// One setting shared by all panels. Only the value 1 lets a held button repeat.
int32_t g_cycle_buttons = 0;
}  // namespace

TS_CLASS(PCntrlPnl, StdVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf), TS_OP("plotView:", plotView), TS_OP("plotConfig:", plotConfig), TS_OP("reset", reset),
         TS_OP("update", update), TS_OP("userReset", userReset), TS_OP("patchTitle", patchTitle), TS_OP("attach", attach), TS_OP("delete", deleteFromApp),
         TS_OP("ignore", ignore));

PCntrlPnl* PCntrlPnl::createViewOf(const rt::Class* cls, StdVwCfg* config, Layer* masterView) {
  if (!cls || !cls->isSubclassOf(staticClass())) cls = staticClass();
  auto* p = static_cast<PCntrlPnl*>(StdVw::createViewOf(cls, config, masterView));
  if (!p) return nullptr;
  // The title is shortened in the configuration first, so that updateTitle already picks up the
  // short form.
  p->patchTitle();
  p->updateTitle();
  // The window it sits in takes a share of it: freeing that window leaves the panel to its plot.
  p->sharedWhenAttached(1);
  return p;
}

int32_t PCntrlPnl::attached() const { return config() && config()->backConfig() ? 1 : 0; }

// An attached panel has no close box, and its menu offers "Delete" in place of "Attach" and
// "Close". Both depend on attached(), so they have to be renewed when that changes.
Layer* PCntrlPnl::defaultCloseBox() { return attached() ? nullptr : StdVw::defaultCloseBox(); }

Menu1* PCntrlPnl::defaultMenu() {
  Menu1* menu = menuEntry("Plot Controller", rt::sel<"menuSelection:">, this);
  menu->append(menuEntry("Move", rt::sel<"moveFromUser">, this));
  menu->append(menuEntry("To Front", rt::sel<"toFront">, this));
  menu->append(menuEntry("To Back", rt::sel<"toBack">, this));
  if (attached()) {
    menu->append(menuEntry("Delete", rt::sel<"delete">, this));
  } else {
    menu->append(menuEntry("Attach", rt::sel<"attach">, this));
    menu->append(menuEntry("Close", rt::sel<"requestClose">, this));
  }
  return menu;
}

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

PCntrlPnl* PCntrlPnl::update() {
  changed(rt::sel<"changed">);
  return this;
}

PCntrlPnl* PCntrlPnl::userReset() {
  reset();
  changed(rt::sel<"userReset">);
  return this;
}

// Only these two exact titles are shortened, and the short form is stored in the configuration. A
// second call matches neither and changes nothing.
PCntrlPnl* PCntrlPnl::patchTitle() {
  StdVwCfg* c = config();
  if (!c) return this;
  if (std::strcmp(c->titleSTR(), "Peak Amplitude Spectrum Plot") == 0)
    c->titleSTR("Pk Amp Spect Plot");
  else if (std::strcmp(c->titleSTR(), "Power Spectral Density Plot") == 0)
    c->titleSTR("Pwr Spect Dens Plot");
  return this;
}

// Does not pass on to the standard close: the panel only announces the wish, and the plot hides it
// in closeControlPanel.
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

// Buttons and kinds run in parallel, and the buttons fill columns from the top. With count 6 and
// perColumn 3, buttons 0 to 2 go down the first column, 3 stands to the right of 0, and 4 and 5
// follow below 3. Sizes are set in the first loop because the second places each button by the
// edges of an earlier one.
void PCntrlPnl::layOutButtons(Button* const* buttons, const PanelButton* kinds, int count, int perColumn, int top,
                              int width) {
  Layer* app = applicationLayer();
  if (!app || count <= 0 || perColumn <= 0 || !buttons[0]) return;
  for (int i = 0; i < count; ++i) {
    Button* b = buttons[i];
    const PanelButton& k = kinds[i];
    b->action(k.action);
    // A button of kind 1 gets neither text nor client here, so it must bring its own.
    if (k.kind != 1) {
      b->strs(k.text);
      b->client(this);
    }
    if (k.kind == 0) b->useDelay(1);
    if (k.kind == 2) b->latchButton(1);
    b->borderWidth(2);
    b->outsideExtent(pt_make(int16_t(width), 25));
  }
  borderWidth(3);
  const int x0 = app->left() + 5, y0 = app->top() + top;
  for (int i = 0; i < count; ++i) {
    Button* b = buttons[i];
    if (i == 0)
      b->outsideOrigin(pt_make(int16_t(x0), int16_t(y0)));
    else if (i % perColumn == 0)
      b->outsideOrigin(pt_make(buttons[i - perColumn]->adjacentRight(), buttons[i - perColumn]->outsideTop()));
    else
      b->outsideOrigin(pt_make(buttons[i - 1]->outsideLeft(), buttons[i - 1]->adjacentBottom()));
  }
  const int titleH = titleLayer() ? titleLayer()->outsideHeight() : 0;
  // The panel's size follows from the last button's corner within the application layer, plus a
  // margin of 5 and the title's height. A corner at (110, 85) under a title 20 high gives an
  // extent of 115 by 110.
  const PT last = app->asRelative(buttons[count - 1]->outsideCorner());
  extent(pt_make(int16_t(pt_x(last) + 5), int16_t(titleH + pt_y(last) + 5)));
  format();
  // The panel moved its application layer: the buttons keep their places in it.
  const int dx = app->left() + 5 - buttons[0]->outsideLeft(), dy = app->top() + top - buttons[0]->outsideTop();
  if (dx || dy)
    for (int i = 0; i < count; ++i)
      buttons[i]->outsideOrigin(pt_make(int16_t(buttons[i]->outsideLeft() + dx), int16_t(buttons[i]->outsideTop() + dy)));
}

// Latch and toggle buttons change state before their action runs, so the action reads the new
// state. A plain button stays pushed in for as long as its action takes. The button is still used
// after the action, which therefore must not free it.
void PCntrlPnl::pushed(Button* b) {
  if (!b) return;
  const rt::Sel act = b->action();
  if (!act || act == rt::Sel(rt::sel<"ignore">)) return;
  if (b->latchButton()) {
    b->switchLatchState();
    perform(act);
  } else if (b->toggleButton()) {
    b->toggle();
    perform(act);
  } else {
    b->pushIn();
    perform(act);
    b->popOut();
  }
}

// Takes at least one step and goes on while repeatStep allows. The value wraps within 0..largest:
// with largest 3, stepping up from 3 gives 0 and stepping down from 0 gives 3. The timer is
// created on first use and left in the caller's pointer for the next call.
void PCntrlPnl::cycleValue(Timer** timer, Button* shown, int32_t* value, int32_t down, int32_t largest,
                           const char* (*name)(int32_t), bool slow) {
  if (!*timer) *timer = Timer::create(Timer::staticClass());
  (*timer)->start();
  do {
    if (down)
      *value = *value - 1 < 0 ? largest : *value - 1;
    else
      *value = *value + 1 > largest ? 0 : *value + 1;
    if (shown) shown->strs(name(*value));
  } while (repeatStep(timer));
  // Holds a slow step until half a second after the timer started. With repeating on, repeatStep
  // has done that waiting already.
  if (slow && cycleButtons() != 1) (*timer)->waitUntil(0.5f);
}

void PCntrlPnl::pushedNaming(Button* b) {
  if (!b) return;
  const rt::Sel act = b->action();
  if (!act || act == rt::Sel(rt::sel<"ignore">)) return;
  // Remembered before the action runs, because the action may call cycleNamed, which writes the
  // value's name on this button.
  namedButton_ = b;
  pushed(b);
}

void PCntrlPnl::cycleNamed(Timer** timer, int32_t* value, int32_t down, int32_t largest, const char* (*name)(int32_t),
                           rt::Sel aspect, bool slow) {
  cycleValue(timer, namedButton_, value, down, largest, name, slow);
  // Sent once after the last step, so a held button causes one notice for the final value rather
  // than one per step.
  changed(aspect);
}

void PCntrlPnl::watchControls(std::initializer_list<rt::Object*> controls, bool on) {
  for (rt::Object* o : controls) {
    if (!o) continue;
    if (on)
      o->addDependent(this);
    else
      o->removeDependent(this);
  }
}

namespace {
// The labels of the z fields for each pair mode: upper, lower.
constexpr const char* kZPairLabels[4][2] = {
    {" zMax: ", " zMin: "}, {" zCtr: ", " zRng: "}, {" zMax: ", " zRng: "}, {" zMin: ", " zRng: "}};
}  // namespace

// Answers 0 only when the result is not finite, and then leaves *v alone. Without a usable
// converter it answers 1 with *v unchanged, so the number passes through as it is.
int32_t PCntrlPnl::zConvert(const ZFsFields& z, double* v, int32_t toStandard) {
  if (!z.converter || !z.converter->isKindOf(UnCvtr::staticClass())) return 1;
  const int32_t s = rt::ask_int(z.cell, rt::sel<"standardZUnits">, 0);
  auto* c = static_cast<UnCvtr*>(z.converter);
  const double r = toStandard ? c->convertFromTo(*v, z.unit, s) : c->convertFromTo(*v, s, z.unit);
  if (!std::isfinite(r)) return 0;
  *v = r;
  return 1;
}

void PCntrlPnl::showZFs(const ZFsFields& z, const fsValsInfo& fs) {
  if (!z.upper || !z.lower) return;
  // The old value is saved and put back, not simply set to 1, because writeField does the same
  // inside this call; notices must stay off until the outermost caller is done.
  const int32_t was = fieldNotices_;
  fieldNotices_ = 0;
  // A mode outside 0..3 is shown with the labels of pair 0, which keeps the table index in range;
  // the stored mode is not touched.
  const int pair = fs.mode >= 0 && fs.mode < 4 ? fs.mode : 0;
  const fsEntry* entries[2] = {&fs.first, &fs.second};
  LabelValueLabel* fields[2] = {z.upper, z.lower};
  for (int i = 0; i < 2; ++i) {
    double v = entries[i]->value;
    if (entries[i]->set == 1 && zConvert(z, &v, 0))
      showNumber(fields[i], v, z.decimals);
    else
      writeField(fields[i], "");
    fields[i]->setLabel1STR(kZPairLabels[pair][i]);
    fields[i]->setLabel2STR(z.unitSTR ? z.unitSTR : "");
    fields[i]->format();
  }
  fieldNotices_ = was;
}

void PCntrlPnl::takeZInput(const ZFsFields& z, fsValsInfo* fs, int which) {
  LabelValueLabel* f = which == 0 ? z.upper : z.lower;
  if (!f || !fs) return;
  const int32_t was = fieldNotices_;
  fieldNotices_ = 0;
  fsEntry* e = which == 0 ? &fs->first : &fs->second;
  // Cleared before the input is examined, so text that is no finite number, or cannot be
  // converted, leaves the entry unset and the field blank.
  e->set = 0;
  const double typed = f->valueAsDouble();
  double v = typed;
  if (!std::isfinite(typed) || !zConvert(z, &v, 1)) {
    writeField(f, "");
  } else {
    e->set = 1;
    e->value = v;
    // The entry keeps the value in standard units, but the field shows the number as typed, so
    // that converting there and back cannot alter what the user sees.
    showNumber(f, typed, z.decimals);
  }
  fieldNotices_ = was;
}

void PCntrlPnl::nextZFsPair(const ZFsFields& z, fsValsInfo* fs) {
  if (!fs) return;
  const int32_t was = fieldNotices_;
  fieldNotices_ = 0;
  // Steps 0, 1, 2, 3 and back to 0; a negative mode also becomes 0. Both entries are then unset,
  // since a number given as a maximum would mean something else as a centre.
  fs->mode = int8_t(fs->mode + 1 > 3 || fs->mode < 0 ? 0 : fs->mode + 1);
  fs->first.set = fs->second.set = 0;
  LabelValueLabel* fields[2] = {z.upper, z.lower};
  for (int i = 0; i < 2; ++i) {
    if (!fields[i]) continue;
    fields[i]->setLabel1STR(kZPairLabels[fs->mode][i])->format();
    writeField(fields[i], "");
  }
  fieldNotices_ = was;
}

// Decides whether a held button earns another step: never unless repeating is on, otherwise after
// waiting out half a second and finding a button still down. The timer restarts on success, so
// that each step gets its own interval.
bool PCntrlPnl::repeatStep(Timer** timer) {
  if (cycleButtons() != 1) return false;
  if (!*timer) *timer = Timer::create(Timer::staticClass());
  (*timer)->waitUntil(0.5f);
  // One pending event is taken per step, so the queue does not fill while the button is held;
  // the buttons' state is that of the last event read (a release ends the repeat).
  if (EventQ::eventReady()) EventQ::readEvent();
  if (!(gp_currentEvent.left_down || gp_currentEvent.right_down)) return false;
  (*timer)->start();
  return true;
}

// The layer must be a StringLayer, as the cast is not checked. Text equal to what is shown is not
// written again, which spares a needless repaint, and a layer that is not visible takes the text
// without being displayed.
void PCntrlPnl::writeValue(Layer* value, const char* text) {
  if (!value) return;
  const int32_t was = fieldNotices_;
  fieldNotices_ = 0;
  auto* s = static_cast<StringLayer*>(value);
  if (std::strcmp(s->str(), text) != 0) {
    s->assignSTR(text);
    if (s->visible()) s->display();
  }
  fieldNotices_ = was;
}

void PCntrlPnl::writeField(LabelValueLabel* f, const char* text) {
  if (f) writeValue(f->value(), text);
}
void PCntrlPnl::writeField(LabelValue* f, const char* text) {
  if (f) writeValue(f->value(), text);
}

void PCntrlPnl::showNumber(LabelValueLabel* f, double v, int32_t decimals) {
  char format[20] = {};
  // The number format is worked out for this one value. If that fails or yields an empty format,
  // the field is blanked rather than left with its former number.
  if (u_number_format(&v, 1, 9, 0, decimals, format) != 0 || !*format) {
    writeField(f, "");
    return;
  }
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  // The edit shows what it is given in its own format: the panel's, so that the field shows the
  // number as the panel formats it. The padding blanks are no part of the number.
  if (f && f->value() && f->value()->isKindOf(NumEdit::staticClass())) static_cast<NumEdit*>(f->value())->formatSTR(format);
  const char* t = text;
  while (*t == ' ') ++t;
  writeField(f, t);
}

// ---- LaterPlotVw

TS_CLASS(LaterPlotVw, StdVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf));

// Ignores its arguments, shows the message for a second and answers null, so the caller must be
// ready to get no view.
LaterPlotVw* LaterPlotVw::createViewOf(const rt::Class*, StdVwCfg*, Layer*) {
  if (MsgBox* box = MsgBox::newMessageSTR(nullptr, kMessage)) {
    box->showFor(1.0f);
    box->deleteLayer();
  }
  return nullptr;
}

// The parent entry has no action or client of its own. Children that are null or no ordered
// collection leave it as an entry without a submenu.
Menu1* PlotVw::submenuOf(const char* text, rt::Object* children) {
  Menu1* parent = menuEntry(text, rt::Sel(), nullptr);
  if (children && children->isKindOf(rt::OrdCltn::staticClass())) withChildren(parent, static_cast<rt::OrdCltn*>(children));
  return parent;
}
