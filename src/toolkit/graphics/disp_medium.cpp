/*
 * Reduces the short drawing calls to a few primitives that take all their arguments, which a
 * concrete medium overrides. The base primitives draw nothing and only report the missing method.
 * Showing an object works the other way round: the medium passes itself to the object, which then
 * draws by calling back. A medium shown on another medium takes the same path and ends in the
 * primitive that copies its pixels from an offset. The shared currentMedium is the target for
 * calls that name none, and must be set before they can draw.
 */
#include "toolkit/graphics/disp_medium.h"

#include <cstring>

#include "runtime/class_def.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/platform/gp_palette.h"

using rt::sel;

// Starts out null, so code that draws through it has to test it first, as displayAtSizeOffsetBy
// and the display forms of DispObject do.
DispMedium* currentMedium = nullptr;

// Only some of the methods have a selector here: fillWith can be reached by message, for instance,
// while fillWithRule is listed under none.
TS_CLASS(DispMedium, DispObject, "#SSiii", rt::Archivable::yes, TS_FIELDS(), TS_OP("clipList", clipList),
         TS_OP("lock:", lock), TS_OP("unlock", unlock), TS_OP("lock", lock),
         TS_OP("display:", display), TS_OP("display:at:", displayAt), TS_OP("fillWith:", fillWith),
         TS_OP("fillColorIndex:", fillColorIndex), TS_OP("drawLineFrom:to:", drawLineFromTo),
         TS_OP("drawLineFrom:to:colorIndex:", drawLineFromToColorIndex),
         TS_OP("readImageAt:size:into:at:", readImageAtSizeIntoAt),
         TS_OP("copyImageAt:size:to:rule:", copyImageAtSizeToRule),
         TS_OP("fillColorIndex:at:size:rule:clipBy:", fillColorIndexAtSizeRuleClipBy),
         TS_OP("drawCircle:radius:colorIndex:rule:clipBy:", drawCircleRadiusColorIndexRuleClipBy),
         TS_OP("textWrite:", textWrite), TS_OP("textWrite:at:", textWriteAt));

int32_t default_text_index() { return stdText ? stdText->colorIndex() : gp_blackIndex(); }
int32_t default_background_index() { return stdBackground ? stdBackground->colorIndex() : gp_whiteIndex(); }

DispMedium* DispMedium::lock(Quad*) { return this; }
DispMedium* DispMedium::unlock() { return this; }

// ---- primitives: each concrete medium supplies its own

DispObject* DispMedium::displayAtSizeRuleClipByOn(PT at, PT size, int32_t rule, Quad* clip, DispMedium* on) {
  return displayAtSizeRuleClipByOnOffsetBy(at, size, rule, clip, on, 0);
}

// The primitives from here to the text one share this shape: the base version passes its own
// selector to subclassResponsibility and, if that returns, gives back the medium with nothing
// drawn.
DispMedium* DispMedium::displayAtSizeRuleClipByOnOffsetBy(PT, PT, int32_t, Quad*, DispMedium*, PT) {
  subclassResponsibility(sel<"displayAt:size:rule:clipBy:on:offsetBy:">);
  return this;
}

DispMedium* DispMedium::drawLineFromToColorIndexLineTypeRuleClipBy(PT, PT, int32_t, int32_t, int32_t, Quad*) {
  subclassResponsibility(sel<"drawLineFrom:to:colorIndex:lineType:rule:clipBy:">);
  return this;
}

DispMedium* DispMedium::drawEllipsePoint2BorderEdgeClrIdxInsideClrIdxRuleClipBy(PT, PT, int32_t, int32_t, int32_t,
                                                                                int32_t, Quad*) {
  subclassResponsibility(sel<"drawEllipse:point2:border:edgeClrIdx:insideClrIdx:rule:clipBy:">);
  return this;
}

// Does not fall back on the ellipse primitive, so a subclass that overrides only the ellipse still
// has to supply this one.
DispMedium* DispMedium::drawCircleRadiusColorIndexRuleClipBy(PT, int16_t, int32_t, int32_t, Quad*) {
  subclassResponsibility(sel<"drawCircle:radius:colorIndex:rule:clipBy:">);
  return this;
}

DispMedium* DispMedium::drawImageAtSizeFromAtRuleClipByMask(PT, PT, void*, PT, int32_t, Quad*, void*) {
  subclassResponsibility(sel<"drawImageAt:size:from:at:rule:clipBy:mask:">);
  return this;
}

DispMedium* DispMedium::readImageAtSizeIntoAt(PT, PT, void*, PT) {
  subclassResponsibility(sel<"readImageAt:size:into:at:">);
  return this;
}

DispMedium* DispMedium::copyImageAtSizeToRule(PT, PT, PT, int32_t) {
  subclassResponsibility(sel<"copyImageAt:size:to:rule:">);
  return this;
}

// The colour is 16 bits wide here but 32 bits in the line and ellipse primitives, so a wider index
// is narrowed on the way in.
DispMedium* DispMedium::fillColorIndexAtSizeRuleClipBy(int16_t, PT, PT, int32_t, Quad*) {
  subclassResponsibility(sel<"fillColorIndex:at:size:rule:clipBy:">);
  return this;
}

DispMedium* DispMedium::fillPatternOfSizeAtSizeRuleClipBy(void*, PT, PT, PT, int32_t, Quad*) {
  subclassResponsibility(sel<"fillPattern:ofSize:at:size:rule:clipBy:">);
  return this;
}

DispMedium* DispMedium::textWriteLengthAtFontForegroundBackgroundRuleClipBy(const char*, int16_t, PT, rt::Object*,
                                                                            int32_t, int32_t, int32_t, Quad*) {
  subclassResponsibility(sel<"textWrite:length:at:font:foreground:background:rule:clipBy:">);
  return this;
}

// ---- showing objects

DispMedium* DispMedium::displayAtSizeRuleClipBy(DispObject* o, PT at, PT size, int32_t rule, Quad* clip) {
  if (o) o->displayAtSizeRuleClipByOn(at, size, rule, clip, this);
  return this;
}

DispMedium* DispMedium::display(DispObject* o) {
  // The test has to come first, because origin, extent and rule are read from the object before
  // displayAtSizeRuleClipBy can check it.
  return o ? displayAtSizeRuleClipBy(o, o->origin(), o->extent(), o->rule(), clipList()) : this;
}
// The given list replaces the medium's own clip list and is not intersected with it, so the caller
// must already have limited it to the area that may be drawn.
DispMedium* DispMedium::displayClipBy(DispObject* o, Quad* clip) {
  return o ? displayAtSizeRuleClipBy(o, o->origin(), o->extent(), o->rule(), clip) : this;
}
DispMedium* DispMedium::displayAt(DispObject* o, PT at) {
  return o ? displayAtSizeRuleClipBy(o, at, o->extent(), o->rule(), clipList()) : this;
}
DispMedium* DispMedium::displayAtRule(DispObject* o, PT at, int32_t rule) {
  return o ? displayAtSizeRuleClipBy(o, at, o->extent(), rule, clipList()) : this;
}
DispMedium* DispMedium::displayAtSize(DispObject* o, PT at, PT size) {
  return o ? displayAtSizeRuleClipBy(o, at, size, o->rule(), clipList()) : this;
}
DispMedium* DispMedium::displayAtSizeRule(DispObject* o, PT at, PT size, int32_t rule) {
  return displayAtSizeRuleClipBy(o, at, size, rule, clipList());
}

// ---- filling

DispMedium* DispMedium::fillWithAtSizeRuleClipBy(DispObject* o, PT at, PT size, int32_t rule, Quad* clip) {
  if (!o) return nullptr;
  const PT tile = o->extent();
  const int32_t tw = pt_x(tile), th = pt_y(tile);
  // A zero width or height would keep the loops from ever advancing, and a negative one would move
  // them away from their end.
  if (tw <= 0 || th <= 0) return nullptr;
  // For a target at (10, 0) of size (100, 50) and a 40 by 30 tile, right is 110 and bottom 50:
  // columns start at 10, 50 and 90 with widths 40, 40 and 20, rows at 0 and 30 with heights 30 and
  // 20, six draws in all.
  const int32_t left = pt_x(at), top = pt_y(at), right = left + pt_x(size), bottom = top + pt_y(size);
  // Whole tiles while they fit, the remainder last: columns left to right, rows top to bottom
  // within each column.
  for (int32_t x = left; x < right; x += tw) {
    const int32_t w = right - x < tw ? right - x : tw;
    for (int32_t y = top; y < bottom; y += th) {
      const int32_t h = bottom - y < th ? bottom - y : th;
      // The last column and row ask for a smaller size instead of relying on the clip list, so
      // nothing outside the target rectangle is requested.
      o->displayAtSizeRuleClipByOn(pt_make(x, y), pt_make(w, h), rule, clip, this);
    }
  }
  return this;
}

DispMedium* DispMedium::fillWith(DispObject* o) {
  // The rule is read before the callee can reject a null object, hence the test here. The 3 is
  // never drawn with, because the callee returns null in that case. The area starts at 0 and not
  // at origin(), since positions are in the medium's own coordinates.
  return fillWithAtSizeRuleClipBy(o, 0, extent(), o ? o->rule() : 3, clipList());
}
DispMedium* DispMedium::fillWithRule(DispObject* o, int32_t rule) {
  return fillWithAtSizeRuleClipBy(o, 0, extent(), rule, clipList());
}
// Reads the rule under the same null test as fillWith, for the same reason.
DispMedium* DispMedium::fillWithAtSize(DispObject* o, PT at, PT size) {
  return fillWithAtSizeRuleClipBy(o, at, size, o ? o->rule() : 3, clipList());
}
DispMedium* DispMedium::fillWithAtSizeRule(DispObject* o, PT at, PT size, int32_t rule) {
  return fillWithAtSizeRuleClipBy(o, at, size, rule, clipList());
}

// Plain colours and patterns have no rule of their own, so these forms use the medium's, whereas
// fillWith uses the rule of the object.
DispMedium* DispMedium::fillColorIndex(int16_t color) {
  return fillColorIndexAtSizeRuleClipBy(color, 0, extent(), rule(), clipList());
}
DispMedium* DispMedium::fillColorIndexAtSize(int16_t color, PT at, PT size) {
  return fillColorIndexAtSizeRuleClipBy(color, at, size, rule(), clipList());
}
DispMedium* DispMedium::fillColorIndexAtSizeRule(int16_t color, PT at, PT size, int32_t rule) {
  return fillColorIndexAtSizeRuleClipBy(color, at, size, rule, clipList());
}
DispMedium* DispMedium::fillPatternOfSize(void* pattern, PT patternSize) {
  return fillPatternOfSizeAtSizeRuleClipBy(pattern, patternSize, 0, extent(), rule(), clipList());
}
DispMedium* DispMedium::fillPatternOfSizeAtSize(void* pattern, PT patternSize, PT at, PT size) {
  return fillPatternOfSizeAtSizeRuleClipBy(pattern, patternSize, at, size, rule(), clipList());
}

// ---- lines, ellipses, circles

DispMedium* DispMedium::drawLineFromTo(PT from, PT to) {
  return drawLineFromToColorIndexLineTypeRuleClipBy(from, to, default_text_index(), 1, rule(), clipList());
}
DispMedium* DispMedium::drawLineFromToRule(PT from, PT to, int32_t r) {
  return drawLineFromToColorIndexLineTypeRuleClipBy(from, to, default_text_index(), 1, r, clipList());
}
DispMedium* DispMedium::drawLineFromToColorIndex(PT from, PT to, int32_t color) {
  return drawLineFromToColorIndexLineTypeRuleClipBy(from, to, color, 1, rule(), clipList());
}
DispMedium* DispMedium::drawLineFromToLineType(PT from, PT to, int32_t lineType) {
  return drawLineFromToColorIndexLineTypeRuleClipBy(from, to, default_text_index(), lineType, rule(), clipList());
}

// Centre (50, 40) with radius 10 gives the corners (40, 30) and (60, 50). It goes to the ellipse
// primitive, which takes separate edge and inside colours, while drawCircleRadiusColorIndex takes
// a single colour and its own primitive.
DispMedium* DispMedium::drawEllipseRadiusEdgeColorIndexInsideColorIndex(PT center, int16_t radius, int32_t edgeColor,
                                                                       int32_t insideColor) {
  const PT p1 = pt_make(pt_x(center) - radius, pt_y(center) - radius);
  const PT p2 = pt_make(pt_x(center) + radius, pt_y(center) + radius);
  return drawEllipsePoint2BorderEdgeClrIdxInsideClrIdxRuleClipBy(p1, p2, 1, edgeColor, insideColor, rule(),
                                                                 clipList());
}
DispMedium* DispMedium::drawEllipsePoint2BorderEdgeColorIndexInsideColorIndex(PT p1, PT p2, int32_t border,
                                                                             int32_t edgeColor, int32_t insideColor) {
  return drawEllipsePoint2BorderEdgeClrIdxInsideClrIdxRuleClipBy(p1, p2, border, edgeColor, insideColor, rule(),
                                                                 clipList());
}
DispMedium* DispMedium::drawCircleRadiusColorIndex(PT center, int16_t radius, int32_t color) {
  return drawCircleRadiusColorIndexRuleClipBy(center, radius, color, rule(), clipList());
}

// ---- images

DispMedium* DispMedium::readImageAtSizeInto(PT at, PT size, void* image) {
  return readImageAtSizeIntoAt(at, size, image, 0);
}
// The size is the medium's full extent whatever at is; use readImageAtSizeInto to read a smaller
// part.
DispMedium* DispMedium::readImageAtInto(PT at, void* image) { return readImageAtSizeIntoAt(at, extent(), image, 0); }
DispMedium* DispMedium::readImageAtIntoAt(PT at, void* image, PT into) {
  return readImageAtSizeIntoAt(at, extent(), image, into);
}
// Source and destination are both on this medium, so both points are in its coordinates.
DispMedium* DispMedium::copyImageAtSizeTo(PT from, PT size, PT to) {
  return copyImageAtSizeToRule(from, size, to, rule());
}

// Without a current medium this returns the medium itself, not null as the display forms of
// DispObject do, so the result does not tell whether anything was drawn.
DispMedium* DispMedium::displayAtSizeOffsetBy(PT at, PT size, PT offset) {
  if (!currentMedium) return this;
  return displayAtSizeRuleClipByOnOffsetBy(at, size, rule(), clipList(), currentMedium, offset);
}
// Clips to the list of the target, where the pixels land, but combines them with the rule of this
// medium.
DispMedium* DispMedium::displayAtSizeOnOffsetBy(PT at, PT size, DispMedium* on, PT offset) {
  if (!on) return this;
  return displayAtSizeRuleClipByOnOffsetBy(at, size, rule(), on->clipList(), on, offset);
}

// ---- text

namespace {
// Null text counts as length 0; the call still goes on to the primitive, which then receives the
// null pointer together with that length.
int16_t text_length(const char* text) { return text ? int16_t(std::strlen(text)) : 0; }
}  // namespace

// The other text forms all end here, so this is the one place where the length is measured and the
// medium's rule and clip list are added.
DispMedium* DispMedium::textWriteAtFontForegroundBackground(const char* text, PT at, rt::Object* font,
                                                           int32_t foreground, int32_t background) {
  return textWriteLengthAtFontForegroundBackgroundRuleClipBy(text, text_length(text), at, font, foreground,
                                                             background, rule(), clipList());
}
// Text without a position starts at 0, the medium's own corner. The default font is fetched on
// each call and not kept.
DispMedium* DispMedium::textWrite(const char* text) { return textWriteAtFont(text, 0, Font::defaultFont()); }
DispMedium* DispMedium::textWriteAt(const char* text, PT at) { return textWriteAtFont(text, at, Font::defaultFont()); }
DispMedium* DispMedium::textWriteFont(const char* text, rt::Object* font) { return textWriteAtFont(text, 0, font); }
// Fills in both colours, while textWriteAtFontForeground below fills in only the background.
DispMedium* DispMedium::textWriteAtFont(const char* text, PT at, rt::Object* font) {
  return textWriteAtFontForegroundBackground(text, at, font, default_text_index(), default_background_index());
}
DispMedium* DispMedium::textWriteAtFontForeground(const char* text, PT at, rt::Object* font, int32_t foreground) {
  return textWriteAtFontForegroundBackground(text, at, font, foreground, default_background_index());
}
