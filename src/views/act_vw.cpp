#include "views/act_vw.h"

#include <algorithm>
#include <string>

#include "model/cells/cell_text.h"
#include "model/startup/abort_check.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "runtime/dep_object.h"
#include "toolkit/controls/menu.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/layers/layer_group.h"
#include "toolkit/controls/bit_map_layer.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/graphics/font.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "views/bitmap_vw.h"
#include "views/item_configs.h"

TS_CLASS(ActVw, ItemVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf), TS_OP("mySizeFromUser", mySizeFromUser),
         TS_OP("asText:", asText), TS_OP("bitmapFromUser", bitmapFromUser),
         TS_OP("deleteBitmapFromUser", deleteBitmapFromUser), TS_OP("updateBitmap", updateBitmap));

namespace {
constexpr uint32_t kUnset = 0x7FFF7FFF;

// The bitmap name of the button kinds' configurations ("" for none).
const char* bitmap_text(ItemVwCfg* cfg) {
  const char* t = nullptr;
  if (cfg && cfg->isKindOf(ActVwCfg::staticClass())) t = static_cast<ActVwCfg*>(cfg)->bitmapSTR();
  if (cfg && cfg->isKindOf(RunVwCfg::staticClass())) t = static_cast<RunVwCfg*>(cfg)->bitmapSTR();
  return t ? t : "";
}
}  // namespace

ActVw* ActVw::createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView) {
  if (!cls || !cls->isSubclassOf(staticClass())) cls = staticClass();
  auto* v = static_cast<ActVw*>(ItemVw::createViewOf(cls, config, masterView));
  v->group_ = v->defaultLayerGroup();
  v->group_->attachTo(v);
  v->labelLayer_ = v->defaultLabelLayer();
  v->bitmapLayer_ = v->defaultBitmapLayer();
  if (v->bitmapLayer_) v->group_->addFrontLayer(v->bitmapLayer_);
  if (v->labelLayer_) v->group_->addFrontLayer(v->labelLayer_);
  v->appearsNear(1);
  v->fitToContents();
  return v;
}

LayerGroup* ActVw::defaultLayerGroup() {
  LayerGroup* g = LayerGroup::create(LayerGroup::staticClass());
  g->origin(origin());
  g->extent(extent());
  return g;
}

const char* ActVw::bitmapSTR() const { return bitmap_text(config_); }

ActVw* ActVw::bitmapSTR(const char* name) {
  if (config_ && config_->isKindOf(ActVwCfg::staticClass())) static_cast<ActVwCfg*>(config_)->bitmapSTR(name);
  if (config_ && config_->isKindOf(RunVwCfg::staticClass())) static_cast<RunVwCfg*>(config_)->bitmapSTR(name);
  return this;
}

BitMapLayer* ActVw::defaultBitmapLayer() {
  const char* name = bitmapSTR();
  return *name ? BitMapLayer::fromBMPFile(BitMapLayer::staticClass(), name) : nullptr;
}

StringLayer* ActVw::defaultLabelLayer() {
  if (!config_ || !*config_->labelSTR()) return nullptr;
  StringLayer* l = StringLayer::strFont(StringLayer::staticClass(), config_->labelSTR(), font_);
  l->borderWidth(0);
  if (config_->readOnly() == 1 && stdLightGrey) l->color(stdLightGrey);
  return l;
}

ActVw* ActVw::updateLabel() {
  if (labelLayer_) {
    labelLayer_->removeFromBackLayer();
    labelLayer_->free();
    labelLayer_ = nullptr;
  }
  std::string text = config_ ? config_->labelSTR() : "";
  if (text.empty()) {
    if (bitmapLayer_) return fitToContents();
    const std::string cellLabel = client_ ? cells::text_of(client_, "labelSTR") : std::string();
    // The configuration's notice brings the view back here with the label.
    if (!cellLabel.empty() && config_) {
      config_->labelSTR(cellLabel.c_str());
      return this;
    }
    if (client_) text = isA()->name();
  }
  return makeLabelLayer(text.c_str());
}

ActVw* ActVw::updateBitmap() {
  const char* name = bitmapSTR();
  if (bitmapLayer_ && *name) {
    // The picture shown takes the new file name (or names the file it cannot load).
    bitmapLayer_->assignBMPFileSTR(name);
  } else {
    if (bitmapLayer_) {
      bitmapLayer_->removeFromBackLayer();
      bitmapLayer_->free();
      bitmapLayer_ = nullptr;
    }
    if (*name) bitmapLayer_ = BitMapLayer::fromBMPFile(BitMapLayer::staticClass(), name);
  }
  updateLabel();
  // The picture stays above the label.
  if (labelLayer_) labelLayer_->removeFromBackLayer();
  if (bitmapLayer_ && bitmapLayer_->backLayer() != group_) group_->addFrontLayer(bitmapLayer_);
  if (labelLayer_) group_->addFrontLayer(labelLayer_);
  return fitToContents();
}

ActVw* ActVw::makeLabelLayer(const char* text) {
  labelLayer_ = StringLayer::strFont(StringLayer::staticClass(), text, font_);
  labelLayer_->borderWidth(0);
  if (config_ && config_->readOnly() == 1 && stdLightGrey) labelLayer_->color(stdLightGrey);
  if (group_) group_->addFrontLayer(labelLayer_);
  return fitToContents();
}

ActVw* ActVw::fitToContents() {
  const PT e = defaultExtent();
  if (group_) {
    group_->origin(origin());
    group_->extent(e);
  }
  extent(e);
  return this;
}

PT ActVw::defaultExtent() const {
  int w = 0, h = 0;
  const PT label = labelLayer_ ? labelLayer_->outsideExtent() : PT(0);
  const PT picture = bitmapLayer_ ? bitmapLayer_->extent() : PT(0);
  if (labelLayer_ && bitmapLayer_) {
    w = std::max(pt_x(label), pt_x(picture)) + 10;
    h = pt_y(label) + pt_y(picture) + 20;
  } else if (bitmapLayer_) {
    w = pt_x(picture), h = pt_y(picture);
  } else {
    w = pt_x(label), h = pt_y(label);
  }
  if (!config_) return pt_make(int16_t(w), int16_t(h));
  // A size the user made larger by "Resize" stays while it is larger both ways.
  const uint32_t stored = config_->extent();
  if (stored != kUnset && pt_x(PT(stored)) > w && pt_y(PT(stored)) > h) return PT(stored);
  config_->extent(uint32_t(pt_make(int16_t(w), int16_t(h))));
  return pt_make(int16_t(w), int16_t(h));
}

ActVw* ActVw::bitmapFromUser() {
  const std::string name = BitMapVw::fileNameFromUser(this, bitmapSTR(), "");
  if (!name.empty()) bitmapSTR(name.c_str());
  return this;
}

ActVw* ActVw::deleteBitmapFromUser() {
  EventQ::flush();
  const std::string what = std::string(defaultItemTypeSTR()) + "'s Bitmap";
  if (Dialog::decideWarningSprintf(Dialog::staticClass(), " Delete this %s ? ", what.c_str())) bitmapSTR("");
  return this;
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
  // A press starts a command of its own: an earlier command's failure or abort, which raised the
  // flag, is no reason for this one to skip its work.
  userAbortFlag = 0;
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
    auto* bitmap = static_cast<Menu1*>(Menu::str(Menu1::staticClass(), "Bitmap"));
    bitmap->append(entry("File ...", rt::sel<"bitmapFromUser">));
    if (bitmapLayer_) bitmap->append(entry("Delete ...", rt::sel<"deleteBitmapFromUser">));
    m->append(bitmap);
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

// The font is the button's own business: the framework's handling of it is not run. Every other
// notice goes to the framework first.
void ActVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  const bool fromConfig = sender && sender == config_;
  if (fromConfig && aspect == rt::Sel(rt::sel<"fontNameSTR:">)) {
    BorderLayer::updateBecause(sender, aspect);
    whileErased([this] {
      if (font_) font_->free();
      font_ = defaultFont();
      if (labelLayer_) labelLayer_->font(font_);
      updateLabel();
    });
    return;
  }
  ItemVw::updateBecause(sender, aspect);
  if (!fromConfig || !config_) return;
  if (aspect == rt::Sel(rt::sel<"readOnly:">)) {
    if (labelLayer_) labelLayer_->color(config_->readOnly() == 1 ? stdLightGrey : stdText);
    if (labelLayer_ && visible()) labelLayer_->show();
  } else if (aspect == rt::Sel(rt::sel<"bitmapSTR:">)) {
    whileErased([this] { updateBitmap(); });
  } else if (aspect == rt::Sel(rt::sel<"labelSTR:">)) {
    whileErased([this] { updateLabel(); });
  }
}

void ActVw::terminate() {
  // The group's members are the view's too. A back layer that ends this view ends its front
  // layers first, the group among them: the group is only reached while it is still one of them.
  if (group_ && hasFrontLayer(group_)) group_->freeFrontLayers();
  group_ = nullptr;
  bitmapLayer_ = nullptr;
  freeFrontLayers();
  ItemVw::terminate();
}
