/*
 * Shows the configuration's selection text in a single text layer and sizes the button around it.
 * A click is passed to the configuration, not handled here; a new text arrives as a "strs:" or
 * "assignSTR:" change, and updateBecause then runs doLayout again. Position and size are written
 * back to the configuration, so it holds the same geometry as the view.
 */
#include "views/panel_button_vw.h"

#include "runtime/class_def.h"
#include "runtime/dep_object.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/events/event_queue.h"
#include "views/panel_button_vw_cfg.h"

TS_CLASS(PanelButtonVw, ItemVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf), TS_FACTORY("nLayouts", nLayouts),
         TS_OP("createLabels", createLabels), TS_OP("doLayout", doLayout),
         TS_OP("attachToMasterView", attachToMasterView));

namespace {
constexpr uint32_t kPanelUnset = 0x7FFF7FFF;
constexpr size_t kShownChars = 11;
}  // namespace

PanelButtonVwCfg* PanelButtonVw::cfg() const {
  return config_ && config_->isKindOf(PanelButtonVwCfg::staticClass()) ? static_cast<PanelButtonVwCfg*>(config_)
                                                                       : nullptr;
}

PanelButtonVw* PanelButtonVw::createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView) {
  // A class that is not a kind of this one is replaced by this one, which keeps the cast below
  // valid. The labels must exist before the layout, as doLayout does nothing without a text layer.
  if (!cls || !cls->isSubclassOf(staticClass())) cls = staticClass();
  auto* v = static_cast<PanelButtonVw*>(ItemVw::createViewOf(cls, config, masterView));
  v->createLabels();
  v->doLayout();
  v->appearsNear(1);
  return v;
}

PanelButtonVw* PanelButtonVw::createLabels() {
  text_ = StringLayer::strFont(StringLayer::staticClass(), selectionSTR().c_str(), font_);
  text_->borderWidth(0);
  text_->attachTo(this);
  return this;
}

std::string PanelButtonVw::selectionSTR() const {
  PanelButtonVwCfg* c = cfg();
  std::string s = c ? c->selectionSTR() : "";
  s.resize(kShownChars, ' ');
  return s;
}

ItemVw* PanelButtonVw::doLayout() {
  if (!text_) return this;
  text_->assignSTR(selectionSTR().c_str());
  text_->extent(text_->defaultExtent());
  // This first placement only measures. With the item at (100, 50), a border of 2 and a text
  // corner at (170, 66), the extent is 70 + 4 + 8 = 82 by 16 + 4 + 8 = 28. The text layer then
  // takes the item's own origin and that whole extent.
  text_->outsideOrigin(pt_make(left() + 4, top() + 2));
  const PT corner = text_->outsideBottomRight();
  const int b = borderWidth();
  const PT e = pt_make(pt_x(corner) - left() + 2 * b + 8, pt_y(corner) - top() + 2 * b + 8);
  text_->origin(origin());
  text_->extent(e);
  extent(e);
  if (config_) config_->extent(uint32_t(e));
  return this;
}

PanelButtonVw* PanelButtonVw::attachToMasterView() {
  Layer* window = backLayer();
  if (!window) return this;
  PT p = config_ && config_->origin() != kPanelUnset ? PT(config_->origin()) : PT(0);
  if (!config_ || config_->origin() == kPanelUnset) p = pt_make(window->left() + 4, window->adjacentTop() + 4);
  origin(p);
  // Storing the computed place means the next attach finds an origin that is set and reuses it.
  if (config_) config_->origin(uint32_t(p));
  show();
  return this;
}

int PanelButtonVw::leftButtonDown() {
  const bool inside = trackPress();
  // The calibrator's answer re-lays out this view; what it releases waits for the end of the press.
  rt::ReleaseHold hold;
  if (inside)
    if (PanelButtonVwCfg* c = cfg()) c->performLeftButtonAction();
  // Runs whether or not the action was performed, so the button ends each press with the
  // appearance createViewOf gave it.
  appearsNear(1);
  drawShadow();
  return 1;
}

Menu1* PanelButtonVw::menu() {
  auto* m = static_cast<Menu1*>(Menu::strSelectorReceiver(Menu1::staticClass(), "Move", rt::sel<"moveFromUser">, this));
  m->append(fontMenu());
  m->append(entry("Border ...", rt::sel<"borderWidthFromUser">));
  return m;
}

void PanelButtonVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  // Decided before the base class handles the change, so the test does not depend on what config_
  // is afterwards.
  const bool fromConfig = sender && sender == config_;
  ItemVw::updateBecause(sender, aspect);
  if (fromConfig && (aspect == rt::Sel(rt::sel<"strs:">) || aspect == rt::Sel(rt::sel<"assignSTR:">)))
    whileErased([this] { doLayout(); });
}

void PanelButtonVw::terminate() {
  if (frontLayers()) freeFrontLayers();
  // The text layer was attached as a front layer and goes with them; clearing the pointer makes a
  // later doLayout return at once.
  text_ = nullptr;
  ItemVw::terminate();
}
