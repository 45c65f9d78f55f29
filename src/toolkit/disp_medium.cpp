/*
 * Provides the do-nothing defaults of the drawing primitives. A concrete medium overrides those it
 * can carry out, and a call to one it leaves out ends here without drawing or reporting. Each
 * method returns the receiver, so calls can be chained. The short line call is the one method here
 * that leads on to another primitive.
 */
#include "toolkit/disp_medium.h"

#include "model/runtime/class_def.h"

// The ellipse, image, pattern and text primitives have no selector in this table; the C++ virtual
// calls reach them.
TS_CLASS(DispMedium, DispObject, "#SSiii", rt::Archivable::yes, TS_FIELDS(), TS_OP("clipList", clipList),
         TS_OP("lock:", lock), TS_OP("unlock", unlock), TS_OP("drawLineFrom:to:colorIndex:", drawLineFromToColorIndex),
         TS_OP("drawLineFrom:to:colorIndex:lineType:rule:clipBy:", drawLineFromToColorIndexLineTypeRuleClipBy),
         TS_OP("readImageAt:size:into:at:", readImageAtSizeIntoAt),
         TS_OP("copyImageAt:size:to:rule:", copyImageAtSizeToRule),
         TS_OP("fillColorIndex:at:size:rule:clipBy:", fillColorIndexAtSizeRuleClipBy),
         TS_OP("drawCircle:radius:colorIndex:rule:clipBy:", drawCircleRadiusColorIndexRuleClipBy));

// The area is ignored and nothing is counted; Display overrides both lock methods to keep a depth.
DispMedium* DispMedium::lock(Quad*) { return this; }

DispMedium* DispMedium::unlock() { return this; }

DispMedium* DispMedium::drawLineFromToColorIndex(PT from, PT to, int32_t color) {
  // The full call is virtual, so the line is drawn by the concrete medium, with the rule and clip
  // list that medium reports.
  return drawLineFromToColorIndexLineTypeRuleClipBy(from, to, color, 1, rule(), clipList());
}

DispMedium* DispMedium::drawLineFromToColorIndexLineTypeRuleClipBy(PT, PT, int32_t, int32_t, int32_t, Quad*) {
  return this;
}

DispMedium* DispMedium::drawEllipsePoint2BorderEdgeClrIdxInsideClrIdxRuleClipBy(PT, PT, int32_t, int32_t, int32_t,
                                                                                int32_t, Quad*) {
  return this;
}

DispMedium* DispMedium::drawCircleRadiusColorIndexRuleClipBy(PT, int16_t, int32_t, int32_t, Quad*) { return this; }

DispMedium* DispMedium::drawImageAtSizeFromAtRuleClipByMask(PT, PT, void*, PT, int32_t, Quad*, void*) {
  return this;
}

// The image keeps its former contents, so a caller cannot tell from the result that nothing was
// read.
DispMedium* DispMedium::readImageAtSizeIntoAt(PT, PT, void*, PT) { return this; }

DispMedium* DispMedium::copyImageAtSizeToRule(PT, PT, PT, int32_t) { return this; }

DispMedium* DispMedium::fillColorIndexAtSizeRuleClipBy(int16_t, PT, PT, int32_t, Quad*) { return this; }

DispMedium* DispMedium::fillPatternOfSizeAtSizeRuleClipBy(void*, PT, PT, PT, int32_t, Quad*) { return this; }

// The length has 16 bits; a caller with a longer text must limit it first, as drawTextLines does.
DispMedium* DispMedium::textWriteLengthAtFontForegroundBackgroundRuleClipBy(const char*, int16_t, PT, rt::Object*,
                                                                            int32_t, int32_t, int32_t, Quad*) {
  return this;
}
