#include "views/item_vw.h"

#include "model/cells/cell_text.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/item_vw_cfg.h"

TS_CLASS(ItemVw, BorderLayer, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf), TS_OP("config", config), TS_OP("setLock:", setLock),
         TS_OP("snapToGrid::", snapToGrid), TS_OP("snapToGrid", snapToGrid), TS_OP("moveFromUser", moveFromUser),
         TS_OP("defaultItemTypeSTR", defaultItemTypeSTR));

namespace {
constexpr uint32_t kUnset = 0x7FFF7FFF;
int16_t half(uint32_t p, bool x) { return int16_t(x ? p >> 16 : p & 0xFFFF); }

// The grid position of d: the nearest multiple of the spacing, half a spacing away from zero,
// never below 0.
int snapped(int d, int spacing) {
  int h = spacing >> 1;
  if (d < 0) h = -h;
  int g = ((d + h) / spacing) * spacing;
  while (g < 0) g += spacing;
  return g;
}
}  // namespace

ItemVw* ItemVw::createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView) {
  if (!cls || !cls->isSubclassOf(staticClass())) cls = staticClass();
  auto* v = static_cast<ItemVw*>(cls->create());
  v->config_ = config;
  v->client_ = config ? config->client() : nullptr;
  v->masterView_ = masterView;
  if (config) config->addDependent(v);
  const int32_t width = config ? config->borderWidth() : 2;
  v->charGridMode_ = width == -1 ? 1 : 0;
  v->borderWidth(int16_t(width == -1 ? 0 : width));
  if (config && config->origin() != kUnset) v->BorderLayer::origin(PT(config->origin()));
  v->appearsNear(0);
  return v;
}

ItemVw* ItemVw::setLock(int32_t flag) {
  lockFlags_ = flag ? kLockMove | kLockMenu : 0;
  return this;
}

int32_t ItemVw::defaultItemTypeCode() {
  const std::string ident = client_ ? cells::text_of(client_, "identSTR") : std::string();
  switch (ident.empty() ? 0 : ident[0]) {
    case 'P': return 0;
    case 'A': return 1;
    case 'D': return 2;
    default: return 3;
  }
}

const char* ItemVw::defaultItemTypeSTR() {
  switch (defaultItemTypeCode()) {
    case 0: return "Control Box";
    case 1: return "Attribute Box";
    case 2: return "Result Box";
    default: return config_ && config_->readOnly() ? "Attribute Box" : "Control Box";
  }
}

Quad* ItemVw::origin(PT p) {
  BorderLayer::origin(p);
  if (config_) config_->origin(uint32_t(p));
  return this;
}

Layer* ItemVw::moveFromUser() {
  BorderLayer::moveFromUser();
  if (config_) config_->origin(uint32_t(BorderLayer::origin()));
  snapToGrid();
  return this;
}

ItemVw* ItemVw::snapToGrid(uint32_t margin, uint32_t spacing) {
  Layer* back = backLayer();
  if (!back) return this;
  const int sx = half(spacing, true), sy = half(spacing, false);
  if (sx <= 0 || sy <= 0) return this;
  const int px = outsideLeft() - back->left(), py = outsideTop() - back->top();
  const int dx = px - half(margin, true), dy = py - half(margin, false);
  const int mx = snapped(dx, sx) - dx, my = snapped(dy, sy) - dy;
  if (mx == 0 && my == 0) return this;
  const bool shown = visible();
  if (shown) erase();
  outsideOrigin(pt_make(outsideLeft() + mx, outsideTop() + my));
  if (config_) config_->origin(uint32_t(BorderLayer::origin()));
  if (shown) show();
  return this;
}

ItemVw* ItemVw::snapToGrid() {
  uint32_t margin = 0, spacing = 0;
  Layer* window = backLayer() ? backLayer()->backLayer() : nullptr;
  if (const rt::Class* std = rt::class_named("StdVw"); !charGridMode_ && window && std && window->isKindOf(std) &&
                                                        window->perform(rt::sel<"gridAutoAlign">).integer()) {
    margin = uint32_t(window->perform(rt::sel<"gridMargin">).integer());
    spacing = uint32_t(window->perform(rt::sel<"gridSpacing">).integer());
  }
  return spacing ? snapToGrid(margin, spacing) : this;
}

int ItemVw::middleButtonDown() {
  if (lockFlags_ & kLockMove) return 1;
  toFront();
  moveFromUser();
  return 1;
}

void ItemVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  BorderLayer::updateBecause(sender, aspect);
  if (!sender || sender != config_) return;
  if (aspect == rt::Sel(rt::sel<"free">)) config_ = nullptr;
  else if (aspect == rt::Sel(rt::sel<"borderWidth:">)) borderWidth(int16_t(config_->borderWidth()));
}

void ItemVw::terminate() {
  if (config_) config_->removeDependent(this);
  config_ = nullptr;
  BorderLayer::terminate();
}
