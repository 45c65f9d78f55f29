#include "views/act_vw.h"

#include <string>

#include "model/cells/cell_text.h"
#include "runtime/class_def.h"
#include "runtime/dep_object.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "views/item_configs.h"

TS_CLASS(ActVw, ItemVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf));

ActVw* ActVw::createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView) {
  if (!cls || !cls->isSubclassOf(staticClass())) cls = staticClass();
  auto* v = static_cast<ActVw*>(ItemVw::createViewOf(cls, config, masterView));
  if (config && *config->labelSTR()) v->updateLabel();
  v->appearsNear(1);
  v->extent(v->defaultExtent());
  return v;
}

ActVw* ActVw::updateLabel() {
  if (label_) {
    label_->removeFromBackLayer();
    label_->free();
    label_ = nullptr;
  }
  std::string text = config_ ? config_->labelSTR() : "";
  if (text.empty() && client_) text = cells::text_of(client_, "labelSTR");
  if (text.empty() && client_) text = "ActVw";
  label_ = StringLayer::str(StringLayer::staticClass(), text.c_str());
  label_->borderWidth(0);
  if (config_ && config_->readOnly() == 1 && stdLightGrey) label_->color(stdLightGrey);
  label_->attachTo(this);
  label_->outsideOrigin(origin());
  return this;
}

PT ActVw::defaultExtent() const { return label_ ? label_->outsideExtent() : PT(0); }

int ActVw::leftButtonDown() {
  if (!config_ || config_->readOnly()) return 1;
  bool inside = true;
  while (EventQ::leftButtonDown()) {
    inside = containsPt(EventQ::origin()) != 0;
    if (inside != (appearsNear() == 0)) {
      appearsNear(inside ? 0 : 1);
      drawShadow();
    }
  }
  inside = containsPt(EventQ::origin()) != 0;
  if (!inside) {
    if (!appearsNear()) {
      appearsNear(1);
      drawShadow();
    }
    return 1;
  }
  const std::string ident = client_ ? cells::text_of(client_, "identSTR") : std::string();
  if (ident == "B_CLOSE_WIN") {
    appearsNear(1);
  } else if (ident != "B_CLOSE_APP") {
    appearsNear(1);
    drawShadow();
  }
  // From here the view may be gone: only the configuration, held in a local, is used, and what is
  // released meanwhile waits for the end of the press.
  rt::ReleaseHold hold;
  ActVwCfg* cfg = static_cast<ActVwCfg*>(config_);
  cfg->actuate();
  return 1;
}

void ActVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  ItemVw::updateBecause(sender, aspect);
  if (!sender || sender != config_) return;
  if (aspect == rt::Sel(rt::sel<"labelSTR:">) || aspect == rt::Sel(rt::sel<"readOnly:">)) {
    const bool shown = visible();
    if (shown) erase();
    updateLabel();
    extent(defaultExtent());
    if (shown) show();
  }
}

void ActVw::terminate() {
  freeFrontLayers();
  label_ = nullptr;
  ItemVw::terminate();
}
