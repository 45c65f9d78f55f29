#include "views/iso_vw.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/string_layer.h"

TS_CLASS(IsoVwCfg, DataVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_OP("normalViewClass", normalViewClass), TS_OP("defaultTitleSTR", defaultTitleSTR),
         TS_OP("defaultIconLabelSTR", defaultIconLabelSTR), TS_OP("lookupCfgFor:", lookupCfgFor));
TS_CLASS(IsoVw, DataVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());

namespace {

constexpr int32_t kOptical = 3, kFringes = 103, kMetric = 2, kMillimetres = 19, kNanometres = 22;
constexpr int kMargin = 20;

// How an item's place follows from the item laid out before it.
enum class X { kMargin, kRightOfPrevious, k80, k70, kCentredUnderPrevious };
enum class Y { kTop, kBelowPrevious, kAsPrevious };

constexpr struct {
  const char* ident;
  int32_t system;  // 0: the item's own units
  int32_t units;
  X x;
  Y y;
} kRows[IsoVwCfg::kItems] = {
    {"D_SAG", kOptical, kFringes, X::kMargin, Y::kTop},
    {"D_IRR", kOptical, kFringes, X::kMargin, Y::kBelowPrevious},
    {"D_RSI", kOptical, kFringes, X::kMargin, Y::kBelowPrevious},
    {"D_RMS_T", kOptical, kFringes, X::kRightOfPrevious, Y::kTop},
    {"D_RMS_I", kOptical, kFringes, X::kRightOfPrevious, Y::kAsPrevious},
    {"D_RMS_A", kOptical, kFringes, X::kRightOfPrevious, Y::kAsPrevious},
    {"P_RAD_N", kMetric, kMillimetres, X::k80, Y::kBelowPrevious},
    {"P_RAD_M", kMetric, kMillimetres, X::k80, Y::kBelowPrevious},
    {"P_WAVE", kMetric, kNanometres, X::k80, Y::kBelowPrevious},
    {"P_PART_DIAM", kMetric, kMillimetres, X::k80, Y::kBelowPrevious},
    {"P_ISO", 0, 0, X::k70, Y::kBelowPrevious},
    {"A_SURF", 0, 0, X::kCentredUnderPrevious, Y::kBelowPrevious},
};

// The layout walks the items in reading order: results in three rows of two, then the column.
constexpr int kLayoutOrder[IsoVwCfg::kItems] = {0, 3, 1, 4, 2, 5, 6, 7, 8, 9, 10, 11};

}  // namespace

// ---- configuration

const rt::Class* IsoVwCfg::normalViewClass() { return IsoVw::staticClass(); }

Config* IsoVwCfg::backConfig(Config* back) {
  // Only a configuration never attached and still empty is new: a window read from a file or
  // re-attached has its items already.
  const bool fresh = back && !backConfig() && (!frontConfigs() || frontConfigs()->size() == 0);
  Config::backConfig(back);
  if (fresh)
    for (int row = 0; row < kItems; ++row) addItem(row);
  return this;
}

// A window made from a menu is told its master only after it is attached: its items take the
// one the window will have.
Config* IsoVwCfg::itemMaster() {
  if (masterConfig()) return masterConfig();
  Config* back = backConfig();
  return back && back->masterConfig() ? back->masterConfig() : back;
}

Config* IsoVwCfg::addItem(int row) {
  if (row < 0 || row >= kItems) return nullptr;
  rt::Object* cell = client();
  const std::string path = std::string("D_ISO/") + kRows[row].ident;
  rt::Object* found = cell && cell->respondsTo(rt::sel<"lookupCell:">)
                          ? cell->perform(rt::sel<"lookupCell:">, path.c_str()).obj()
                          : nullptr;
  const rt::Class* cls =
      found && found->respondsTo(rt::sel<"configClass">) ? found->perform(rt::sel<"configClass">).cls() : nullptr;
  Config* made = cls ? Config::createInterfaceFor(cls, found, itemMaster()) : nullptr;
  if (!made) return nullptr;
  if (kRows[row].system && made->respondsTo(rt::sel<"useMasterUnitSystem:">)) {
    made->perform(rt::sel<"useMasterUnitSystem:">, int32_t{0});
    made->perform(rt::sel<"unitSystem:">, kRows[row].system);
    const rt::Sel units = kRows[row].system == kOptical ? rt::Sel(rt::sel<"opticalUnits:">) : rt::sel<"metricUnits:">;
    made->perform(units, kRows[row].units);
  }
  addFrontConfig(made);
  return made;
}

Config* IsoVwCfg::lookupCfgFor(const char* ident) {
  rt::OrdCltn* fronts = frontConfigs();
  for (uint32_t i = 0; ident && fronts && i < fronts->size(); ++i) {
    auto* f = static_cast<Config*>(fronts->at(static_cast<int>(i)));
    rt::Object* c = f->client();
    if (c && c->respondsTo(rt::sel<"identSTR">) && std::strcmp(c->perform(rt::sel<"identSTR">).str(), ident) == 0)
      return f;
  }
  return nullptr;
}

bool IsoVwCfg::buildsItemsAtOpening() { return origin() != kUnset && origin() != 0; }

// ---- view

StdVw* IsoVw::createLayers() {
  StdVw::createLayers();
  StdVwCfg* cfg = config();
  if (cfg && cfg->isKindOf(IsoVwCfg::staticClass()) && !static_cast<IsoVwCfg*>(cfg)->buildsItemsAtOpening())
    layOutItems();
  return this;
}

void IsoVw::layOutItems() {
  auto* cfg = static_cast<IsoVwCfg*>(config());
  Layer* area = applicationLayer();
  if (!area) return;
  const int ox = pt_x(area->origin()), oy = pt_y(area->origin());
  Layer* previous = nullptr;
  Layer* placed[IsoVwCfg::kItems] = {};
  for (int row : kLayoutOrder) {
    // A deleted item is made again from the cell; one the cell lacks is left out, and the next
    // item is placed from the one before it.
    Config* item = cfg->lookupCfgFor(kRows[row].ident);
    if (!item) item = cfg->addItem(row);
    Layer* view = item ? buildFront(item) : nullptr;
    if (!view) continue;
    int x = kMargin, y = kMargin;
    switch (kRows[row].x) {
      case X::kMargin: break;
      case X::kRightOfPrevious: x = previous ? previous->adjacentRight() - ox + kMargin : kMargin; break;
      case X::k80: x = 80; break;
      case X::k70: x = 70; break;
      case X::kCentredUnderPrevious:
        x = previous ? previous->centerX() - ox - view->outsideWidth() / 2 : kMargin;
        break;
    }
    switch (kRows[row].y) {
      case Y::kTop: break;
      case Y::kBelowPrevious: y = previous ? previous->adjacentBottom() - oy + kMargin : kMargin; break;
      case Y::kAsPrevious: y = previous ? previous->outsideTop() - oy : kMargin; break;
    }
    area->addFrontLayer(view, pt_make(int16_t(x), int16_t(y)));
    placed[row] = previous = view;
  }
  // The content reaches the total rms on the right and the surface type at the bottom (or the
  // farthest items when those are missing).
  int right = 0, bottom = 0;
  for (Layer* l : placed)
    if (l) right = std::max(right, l->outsideRight() - ox), bottom = std::max(bottom, l->outsideBottom() - oy);
  if (placed[3]) right = placed[3]->outsideRight() - ox;
  if (placed[11]) bottom = placed[11]->outsideBottom() - oy;
  contentWidth_ = int16_t(right + kMargin);
  contentHeight_ = int16_t(bottom + kMargin);
}

// A window's extent is its inside: the content, with the title bar above it; the border lies
// around that.
PT IsoVw::defaultExtent() const {
  if (contentWidth_ <= 0) return DataVw::defaultExtent();
  int height = contentHeight_;
  if (StringLayer* title = titleLayer(); title && titleBarHidden() != 1)
    height += title->outsideHeight() + (looks3D() ? 2 : 0);
  return pt_make(contentWidth_, int16_t(height));
}
