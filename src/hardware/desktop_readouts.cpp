/*
 * Builds short text layers and moves them on and off the desktop layer. Showing does nothing to a
 * layer already visible, so a polling loop can ask for it on each pass.
 */
#include "hardware/desktop_readouts.h"

#include "toolkit/display/disp_text.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/base_layer.h"

namespace desktop_readouts {

StringLayer* readout_layer(const char* text) {
  StringLayer* l = StringLayer::str(StringLayer::staticClass(), text);
  l->borderWidth(2);
  l->looks3D(0);
  if (stdYellow) l->color(stdYellow);
  if (stdBlack) l->insideColor(stdBlack);
  // A temporary text object in the layer's own font measures the text and is freed once its extent
  // is known: 100 by 12 pixels gives a layer of 120 by 24.
  DispText* t = DispText::strFont(text, l->font());
  const PT e = t->defaultExtent();
  t->free();
  l->extent(pt_make(pt_x(e) + 20, 2 * pt_y(e)));
  return l;
}

void place_below(LayerMedium* layer, const LayerMedium* above) {
  const PT c = above->outsideBottomCenter();
  layer->outsideTopCenter(pt_make(pt_x(c), pt_y(c) + 25));
}

void show_on_desktop(Layer* layer) {
  if (layer->visible()) return;
  if (baseLayer) layer->attachTo(baseLayer);
  layer->show();
}

PT desktop_centre() {
  if (!baseLayer) return pt_make(0, 0);
  return baseLayer->isKindOf(BaseLayer::staticClass()) ? static_cast<BaseLayer*>(baseLayer)->displayCenter()
                                                       : baseLayer->center();
}

void take_off_desktop(Layer* layer) {
  if (!layer) return;
  layer->erase();
  layer->removeFromBackLayer();
}

}  // namespace desktop_readouts
