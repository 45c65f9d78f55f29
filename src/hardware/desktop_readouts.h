// The one-line read-outs that instrument panels put on the desktop while they follow a position:
// how such a layer looks, where it goes and how it comes and goes.
#pragma once

#include "toolkit/controls/string_layer.h"

namespace desktop_readouts {

// A one-line read-out: a border of 2, flat, yellow on black, sized to its text plus 20 pixels and
// twice its height.
StringLayer* readout_layer(const char* text);
// Puts the layer's top centre 25 pixels under the bottom centre of the one above.
void place_below(LayerMedium* layer, const LayerMedium* above);
// Attaches the layer to the desktop and shows it, unless it is showing already.
void show_on_desktop(Layer* layer);
// Erases the layer and detaches it from the desktop.
void take_off_desktop(Layer* layer);
// The desktop's display centre (the middle of its layer when it is no full desktop).
PT desktop_centre();

}  // namespace desktop_readouts
