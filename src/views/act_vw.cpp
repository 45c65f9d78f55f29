#include "views/act_vw.h"

#include <string>

#include "model/cells/cell_text.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "runtime/dep_object.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/font.h"
#include "toolkit/event_q.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "views/item_configs.h"

TS_CLASS(ActVw, ItemVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf), TS_OP("mySizeFromUser", mySizeFromUser), TS_OP("asText:", asText));

ActVw* ActVw::createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView) {
  if (!cls || !cls->isSubclassOf(staticClass())) cls = staticClass();
  auto* v = static_cast<ActVw*>(ItemVw::createViewOf(cls, config, masterView));
  if (config && *config->labelSTR()) v->updateLabel();
  v->appearsNear(1);
  v->extent(v->defaultExtent());
  return v;
}

ActVw* ActVw::updateLabel() {
  if (labelLayer_) {
    labelLayer_->removeFromBackLayer();
    labelLayer_->free();
    labelLayer_ = nullptr;
  }
  std::string text = config_ ? config_->labelSTR() : "";
  if (text.empty() && client_) text = cells::text_of(client_, "labelSTR");
  if (text.empty() && client_) text = isA()->name();
  return makeLabelLayer(text.c_str());
}

ActVw* ActVw::makeLabelLayer(const char* text) {
  labelLayer_ = StringLayer::strFont(StringLayer::staticClass(), text, font_);
  labelLayer_->borderWidth(0);
  if (config_ && config_->readOnly() == 1 && stdLightGrey) labelLayer_->color(stdLightGrey);
  labelLayer_->attachTo(this);
  labelLayer_->outsideOrigin(origin());
  return this;
}

PT ActVw::defaultExtent() const { return labelLayer_ ? labelLayer_->outsideExtent() : PT(0); }

bool ActVw::trackPress() {
  bool inside = true;
  while (EventQ::leftButtonDown()) {
    inside = containsPt(EventQ::origin()) != 0;
    if (inside != (appearsNear() == 0)) {
      appearsNear(inside ? 0 : 1);
      drawShadow();
    }
  }
  inside = containsPt(EventQ::origin()) != 0;
  if (!inside && !appearsNear()) {
    appearsNear(1);
    drawShadow();
  }
  return inside;
}

int ActVw::leftButtonDown() {
  if (!config_ || config_->readOnly()) return 1;
  if (!trackPress()) return 1;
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

Menu1* ActVw::menu() {
  auto* m = static_cast<Menu1*>(Menu::str(Menu1::staticClass(), defaultItemTypeSTR()));
  firstMenuEntries(m);
  m->append(entry("Move", rt::sel<"moveFromUser">));
  m->append(nameMenu());
  if (!charGridMode_) {
    m->append(fontMenu());
    m->append(entry("Border ...", rt::sel<"borderWidthFromUser">));
    m->append(entry("Resize", rt::sel<"mySizeFromUser">));
  }
  m->append(entry("Delete ...", rt::sel<"askDelete">));
  return m;
}

rt::CharString* ActVw::asText(int32_t format) {
  if (!labelLayer_) return rt::make<rt::CharString>("");
  if (format == 1 || format == 2)
    return rt::CharString::sprintf("\"%s\"%c", labelLayer_->str(), format == 1 ? ',' : '\t');
  return labelLayer_->asText();
}

ActVw* ActVw::mySizeFromUser() {
  sizeFromUser();
  if (config_) config_->extent(uint32_t(extent()));
  repaint();
  return this;
}

// The label, its colour and its font are the button's own business: the framework's handling of
// them is not run.
void ActVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  const bool own = sender && sender == config_ &&
                   (aspect == rt::Sel(rt::sel<"labelSTR:">) || aspect == rt::Sel(rt::sel<"readOnly:">) ||
                    aspect == rt::Sel(rt::sel<"fontNameSTR:">));
  if (!own) {
    ItemVw::updateBecause(sender, aspect);
    return;
  }
  BorderLayer::updateBecause(sender, aspect);
  whileErased([this, aspect] {
    if (aspect == rt::Sel(rt::sel<"fontNameSTR:">)) {
      if (font_) font_->free();
      font_ = defaultFont();
    }
    updateLabel();
    extent(defaultExtent());
  });
}

void ActVw::terminate() {
  freeFrontLayers();
  ItemVw::terminate();
}
