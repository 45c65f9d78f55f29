// Texts of several lines ('\n' between them) shown in one font: the extent they take and their
// drawing centred on a point of a layer. Confirmers and prompters show their questions this way.
// A marked wide text is shown through the code page ("?" for what it lacks) and as one line.
#pragma once
#include <cstdint>
#include <string>

#include "toolkit/platform/gp_types.h"

class Font;
class Layer;

// The text as shown: narrow text as it is, a marked wide text converted to the code page.
std::string shownText(const char* text);
// The widest line's width and the height of all lines.
PT textLinesExtent(Font* font, const char* text);
// Draws the lines centred on the point (in the layer's own coordinates).
void drawTextLines(Layer* on, const char* text, Font* font, int32_t fg, int32_t bg, PT centre);
