// What the two kinds of framed layers (drawn by the toolkit, or around a child window) share:
// covering their outside box, keeping their own copies of colours, and the shaded 3-D rings.
#pragma once
#include <cstdint>

class DispObject;
class Layer;
class Quad;
class RectList;

namespace frame_drawing {

// Whether the layer's display box holds the rectangle; every rectangle of the chain (an empty
// chain: 1).
int covers(Layer* l, Quad* r);
int coversList(Layer* l, RectList* list);
// The slot takes a copy of the colour, unless it holds one equal to it already.
void keepCopy(DispObject*& slot, DispObject* c);
// The standard colours a framed layer starts with, copied into the slots: the colour map's 3-D
// background inside, its foreground for the border, its yellow for a selection ring (a null slot
// is left alone). Before a colour map made them, solid colours of the indexes they stand for.
void keepStandardColors(DispObject*& inside, DispObject*& border, DispObject** selection);
// Null when each slot read from an archive is nil or a colour (a solid colour or a pattern); else
// why not. Any other display object there would be painted with and copied as a colour, and one
// that holds the layer (the layer itself) would end it again from within its own end.
const char* archivedColorsError(DispObject* const* slots, int count);
// width rings around the layer's inside area, each bottom and right edge in one colour, top and
// left in the other (raised: dark lower right); each ring's top-right and bottom-left corners end
// in the upper-left colour.
void shadowRings(Layer* l, int16_t width, int near);

}  // namespace frame_drawing
