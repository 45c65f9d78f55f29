/*
 * Turns every question about or change to the outside rectangle into a read or write of its origin
 * and extent, and passes drawing on to the shared currentMedium. Right, bottom and corner name the
 * last pixel inside, which is where the ones added and subtracted below come from. The primitives
 * convert positions with toMedium() and leave sizes, colours and clips as they are; without a
 * current medium they do nothing and still return the layer. The border code works out medium
 * coordinates itself and draws on the medium directly.
 */
#include "toolkit/layers/layer_medium.h"

#include "runtime/class_def.h"

using rt::sel;

TS_CLASS(LayerMedium, DispMedium, "#SSiii", rt::Archivable::yes, TS_FIELDS(),
         TS_OP("outsideOrigin", outsideOrigin), TS_OP("outsideExtent", outsideExtent),
         TS_OP("outsideOrigin:", outsideOrigin), TS_OP("outsideExtent:", outsideExtent),
         TS_OP("outsideCorner", outsideCorner), TS_OP("outsideBottomRight", outsideBottomRight),
         TS_OP("outsideTopLeft", outsideTopLeft), TS_OP("outsideTopCenter", outsideTopCenter),
         TS_OP("outsideTopRight", outsideTopRight), TS_OP("outsideCenterLeft", outsideCenterLeft),
         TS_OP("outsideCenter", outsideCenter), TS_OP("outsideCenterRight", outsideCenterRight),
         TS_OP("outsideBottomLeft", outsideBottomLeft), TS_OP("outsideBottomCenter", outsideBottomCenter),
         TS_OP("outsideLeft", outsideLeft), TS_OP("outsideTop", outsideTop), TS_OP("outsideRight", outsideRight),
         TS_OP("outsideBottom", outsideBottom), TS_OP("outsideWidth", outsideWidth),
         TS_OP("outsideHeight", outsideHeight), TS_OP("outsideContainsPt:", outsideContainsPt),
         TS_OP("outsideContainsRect:", outsideContainsRect), TS_OP("outsideTopLeft:", outsideTopLeft),
         TS_OP("outsideTopCenter:", outsideTopCenter), TS_OP("outsideTopRight:", outsideTopRight),
         TS_OP("outsideCenterLeft:", outsideCenterLeft), TS_OP("outsideCenter:", outsideCenter),
         TS_OP("outsideCenterRight:", outsideCenterRight), TS_OP("outsideBottomLeft:", outsideBottomLeft),
         TS_OP("outsideBottomCenter:", outsideBottomCenter), TS_OP("outsideBottomRight:", outsideBottomRight),
         TS_OP("outsideLeft:", outsideLeft), TS_OP("outsideTop:", outsideTop), TS_OP("outsideRight:", outsideRight),
         TS_OP("outsideBottom:", outsideBottom), TS_OP("outsideCorner:", outsideCorner),
         TS_OP("outsideWidth:", outsideWidth), TS_OP("outsideHeight:", outsideHeight),
         TS_OP("asRelative:", asRelative), TS_OP("asAbsolute:", asAbsolute), TS_OP("defaultExtent", defaultExtent),
         TS_OP("lock", lock), TS_OP("drawBorder:color:", drawBorderColor),
         TS_OP("drawDoubleBorder:color:lineColor:", drawDoubleBorderColorLineColor),
         TS_OP("displayAt:size:rule:clipBy:on:offsetBy:", displayAtSizeRuleClipByOnOffsetBy));

namespace {
// Rounds toward zero: widths 4 and 5 both give 2. The getters and setters of the centre points
// share it, so a centre that was set reads back unchanged for odd and even sizes alike.
int32_t half(int16_t v) { return v / 2; }
}  // namespace

// ---- the outside rectangle

LayerMedium* LayerMedium::outsideOrigin(PT p) {
  origin(p);
  return this;
}

LayerMedium* LayerMedium::outsideExtent(PT e) {
  extent(e);
  return this;
}

// The last pixel inside: origin (10,20) with extent (100,50) gives (109,69).
PT LayerMedium::outsideCorner() const { return pt_subScalar(pt_add(outsideOrigin(), outsideExtent()), 1); }

PT LayerMedium::outsideTopCenter() const {
  PT o = outsideOrigin();
  return pt_make(pt_x(o) + half(outsideWidth()), pt_y(o));
}

PT LayerMedium::outsideTopRight() const { return pt_make(outsideRight(), outsideTop()); }

PT LayerMedium::outsideCenterLeft() const {
  PT o = outsideOrigin();
  return pt_make(pt_x(o), pt_y(o) + half(outsideHeight()));
}

PT LayerMedium::outsideCenter() const {
  PT o = outsideOrigin();
  return pt_make(pt_x(o) + half(outsideWidth()), pt_y(o) + half(outsideHeight()));
}

PT LayerMedium::outsideCenterRight() const {
  PT o = outsideOrigin();
  return pt_make(outsideRight(), pt_y(o) + half(outsideHeight()));
}

PT LayerMedium::outsideBottomLeft() const { return pt_make(outsideLeft(), outsideBottom()); }

PT LayerMedium::outsideBottomCenter() const {
  return pt_make(outsideLeft() + half(outsideWidth()), outsideBottom());
}

int16_t LayerMedium::adjacentLeft() const { return static_cast<int16_t>(outsideLeft() - 1); }

int16_t LayerMedium::adjacentTop() const { return static_cast<int16_t>(outsideTop() - 1); }

// One past outsideRight(): left 10 and width 100 give 110, while the last column inside is 109. A
// neighbour whose left edge is put here touches this layer without gap or overlap.
int16_t LayerMedium::adjacentRight() const { return static_cast<int16_t>(outsideLeft() + outsideWidth()); }

int16_t LayerMedium::adjacentBottom() const { return static_cast<int16_t>(outsideTop() + outsideHeight()); }

// Both ends count as inside because the corner is inclusive. With a width or height of 0 the
// corner lies before the origin, so no point matches.
int LayerMedium::outsideContainsPt(PT p) {
  PT o = outsideOrigin(), c = outsideCorner();
  return pt_x(p) >= pt_x(o) && pt_x(p) <= pt_x(c) && pt_y(p) >= pt_y(o) && pt_y(p) <= pt_y(c) ? 1 : 0;
}

// Comparing the two opposite corners is enough for a rectangle, and one equal to the outside
// rectangle counts as contained. A null argument gives 0.
int LayerMedium::outsideContainsRect(Quad* q) {
  if (!q) return 0;
  PT o = outsideOrigin(), c = outsideCorner(), qo = q->origin(), qc = q->corner();
  return pt_x(qo) >= pt_x(o) && pt_y(qo) >= pt_y(o) && pt_x(qc) <= pt_x(c) && pt_y(qc) <= pt_y(c) ? 1 : 0;
}

// ---- moving and resizing the outside rectangle

LayerMedium* LayerMedium::outsideTopLeft(PT p) { return outsideOrigin(p); }

// The inverse of the getter: with width 100, a point at x 60 puts the left edge at 10, and the
// getter then returns 10 + 50 = 60.
LayerMedium* LayerMedium::outsideTopCenter(PT p) {
  return outsideOrigin(pt_make(pt_x(p) - half(outsideWidth()), pt_y(p)));
}

// The right column is part of the rectangle, hence the + 1: x 109 with width 100 puts the left
// edge at 109 - 100 + 1 = 10.
LayerMedium* LayerMedium::outsideTopRight(PT p) {
  return outsideOrigin(pt_make(pt_x(p) - outsideWidth() + 1, pt_y(p)));
}

LayerMedium* LayerMedium::outsideCenterLeft(PT p) {
  return outsideOrigin(pt_make(pt_x(p), pt_y(p) - half(outsideHeight())));
}

LayerMedium* LayerMedium::outsideCenter(PT p) {
  return outsideOrigin(pt_make(pt_x(p) - half(outsideWidth()), pt_y(p) - half(outsideHeight())));
}

LayerMedium* LayerMedium::outsideCenterRight(PT p) {
  return outsideOrigin(pt_make(pt_x(p) - outsideWidth() + 1, pt_y(p) - half(outsideHeight())));
}

LayerMedium* LayerMedium::outsideBottomLeft(PT p) {
  return outsideOrigin(pt_make(pt_x(p), pt_y(p) - outsideHeight() + 1));
}

LayerMedium* LayerMedium::outsideBottomCenter(PT p) {
  return outsideOrigin(pt_make(pt_x(p) - half(outsideWidth()), pt_y(p) - outsideHeight() + 1));
}

LayerMedium* LayerMedium::outsideBottomRight(PT p) {
  return outsideOrigin(pt_make(pt_x(p) - outsideWidth() + 1, pt_y(p) - outsideHeight() + 1));
}

LayerMedium* LayerMedium::outsideLeft(int16_t x) { return outsideOrigin(pt_make(x, outsideTop())); }

LayerMedium* LayerMedium::outsideTop(int16_t y) { return outsideOrigin(pt_make(outsideLeft(), y)); }

// Moves the rectangle and keeps its width; only the corner, width and height setters resize.
LayerMedium* LayerMedium::outsideRight(int16_t x) {
  return outsideOrigin(pt_make(x - outsideWidth() + 1, outsideTop()));
}

LayerMedium* LayerMedium::outsideBottom(int16_t y) {
  return outsideOrigin(pt_make(outsideLeft(), y - outsideHeight() + 1));
}

// Resizes with the origin fixed: corner (109,69) from origin (10,20) gives extent (100,50). When
// both ends change, the origin has to be set first, since the extent is computed from the origin
// in force at this call.
LayerMedium* LayerMedium::outsideCorner(PT p) { return outsideExtent(pt_addScalar(pt_sub(p, outsideOrigin()), 1)); }

LayerMedium* LayerMedium::outsideWidth(int16_t w) { return outsideExtent(pt_make(w, outsideHeight())); }

LayerMedium* LayerMedium::outsideHeight(int16_t h) { return outsideExtent(pt_make(outsideWidth(), h)); }

// ---- coordinates

PT LayerMedium::asRelative(PT p) const { return pt_sub(p, origin()); }

// Relative points count from the inside origin, so the pixels of a left or top border have
// negative relative coordinates.
PT LayerMedium::asAbsolute(PT p) const { return pt_add(p, origin()); }

// Goes through absolute coordinates: point (5,5) in a layer at (100,50) is (105,55), and on a
// medium whose origin is (80,40) it becomes (25,15).
PT LayerMedium::toMedium(PT p) const {
  return pt_sub(pt_add(p, origin()), currentMedium ? currentMedium->origin() : 0);
}

// ---- locks

LayerMedium* LayerMedium::lock() {
  // The layer is itself a Quad, so this locks the area of its inside rectangle.
  lock(this);
  return this;
}

// The area is passed on without conversion, unlike the points given to the primitives.
DispMedium* LayerMedium::lock(Quad* area) {
  if (currentMedium) currentMedium->lock(area);
  return this;
}

// Goes to the medium that is current now. currentMedium must therefore stay the same between lock
// and unlock, or the unlock reaches a different medium from the one that was locked.
DispMedium* LayerMedium::unlock() {
  if (currentMedium) currentMedium->unlock();
  return this;
}

// ---- primitives

DispMedium* LayerMedium::drawLineFromToColorIndexLineTypeRuleClipBy(PT from, PT to, int32_t color, int32_t lineType,
                                                                    int32_t rule, Quad* clip) {
  // Both ends are positions and get converted. The clip is not, here and in the primitives below,
  // so callers must supply it in the coordinates the medium expects.
  if (currentMedium)
    currentMedium->drawLineFromToColorIndexLineTypeRuleClipBy(toMedium(from), toMedium(to), color, lineType, rule,
                                                              clip);
  return this;
}

DispMedium* LayerMedium::drawEllipsePoint2BorderEdgeClrIdxInsideClrIdxRuleClipBy(PT p1, PT p2, int32_t border,
                                                                                 int32_t edgeColor,
                                                                                 int32_t insideColor, int32_t rule,
                                                                                 Quad* clip) {
  // The second argument is another point rather than a size, so it is converted too.
  if (currentMedium)
    currentMedium->drawEllipsePoint2BorderEdgeClrIdxInsideClrIdxRuleClipBy(toMedium(p1), toMedium(p2), border,
                                                                           edgeColor, insideColor, rule, clip);
  return this;
}

DispMedium* LayerMedium::drawCircleRadiusColorIndexRuleClipBy(PT center, int16_t radius, int32_t color, int32_t rule,
                                                              Quad* clip) {
  if (currentMedium) currentMedium->drawCircleRadiusColorIndexRuleClipBy(toMedium(center), radius, color, rule, clip);
  return this;
}

DispMedium* LayerMedium::drawImageAtSizeFromAtRuleClipByMask(PT at, PT size, void* image, PT from, int32_t rule,
                                                             Quad* clip, void* mask) {
  // Only the destination is converted; from is handed on as given, being a position in the image.
  if (currentMedium)
    currentMedium->drawImageAtSizeFromAtRuleClipByMask(toMedium(at), size, image, from, rule, clip, mask);
  return this;
}

DispMedium* LayerMedium::readImageAtSizeIntoAt(PT at, PT size, void* image, PT into) {
  // The reverse transfer: at is the place read on the medium and is converted, while into is left
  // alone.
  if (currentMedium) currentMedium->readImageAtSizeIntoAt(toMedium(at), size, image, into);
  return this;
}

DispMedium* LayerMedium::copyImageAtSizeToRule(PT from, PT size, PT to, int32_t rule) {
  // Source and destination both lie on the medium, so both are converted.
  if (currentMedium) currentMedium->copyImageAtSizeToRule(toMedium(from), size, toMedium(to), rule);
  return this;
}

DispMedium* LayerMedium::fillColorIndexAtSizeRuleClipBy(int16_t color, PT at, PT size, int32_t rule, Quad* clip) {
  if (currentMedium) currentMedium->fillColorIndexAtSizeRuleClipBy(color, toMedium(at), size, rule, clip);
  return this;
}

DispMedium* LayerMedium::fillPatternOfSizeAtSizeRuleClipBy(void* pattern, PT patternSize, PT at, PT size,
                                                           int32_t rule, Quad* clip) {
  if (currentMedium)
    currentMedium->fillPatternOfSizeAtSizeRuleClipBy(pattern, patternSize, toMedium(at), size, rule, clip);
  return this;
}

DispMedium* LayerMedium::textWriteLengthAtFontForegroundBackgroundRuleClipBy(const char* text, int16_t length, PT at,
                                                                             rt::Object* font, int32_t foreground,
                                                                             int32_t background, int32_t rule,
                                                                             Quad* clip) {
  if (currentMedium)
    currentMedium->textWriteLengthAtFontForegroundBackgroundRuleClipBy(text, length, toMedium(at), font, foreground,
                                                                       background, rule, clip);
  return this;
}

LayerMedium* LayerMedium::displayAtSizeRuleClipByOnOffsetBy(PT, PT, int32_t, Quad*, DispMedium*, PT) {
  error("displayAt: behavior is not appropriate.\n");
  return this;
}

// ---- borders

LayerMedium* LayerMedium::drawBorderColor(int16_t width, DispObject* color) {
  Quad* clip = clipList();
  PT mediumOrigin = currentMedium ? currentMedium->origin() : 0;
  PT p = pt_sub(outsideOrigin(), mediumOrigin);
  PT e = outsideExtent();
  if (width <= 0 || !color || !currentMedium) return this;
  int32_t px = pt_x(p), py = pt_y(p), ew = pt_x(e), eh = pt_y(e), w = width;
  // Top and bottom run the full width, and the sides fill only the rows between them, so no corner
  // is painted twice. For 100 by 60 at (0,0) and width 5 the bands are (0,0,100,5), (0,55,100,5),
  // (0,5,5,50) and (95,5,5,50).
  struct Band {
    int32_t x, y, w, h;
  } bands[] = {
      {px, py, ew, w},                         // top
      {px, py + eh - w, ew, w},                // bottom
      {px, py + w, w, eh - 2 * w},             // left
      {px + ew - w, py + w, w, eh - 2 * w},    // right
  };
  // The bands already have the medium's origin subtracted, so the target is currentMedium; drawing
  // through this layer would shift them a second time.
  for (const Band& b : bands)
    color->displayAtSizeRuleClipByOn(pt_make(b.x, b.y), pt_make(b.w, b.h), 3, clip, currentMedium);
  return this;
}

// Draws the closed path round the rectangle whose opposite corners are a and b, with both corners
// on the line. It uses currentMedium unchecked, so the caller must have made sure there is one.
void LayerMedium::outline(PT a, PT b, int32_t color, Quad* clip) {
  int16_t ax = pt_x(a), ay = pt_y(a), bx = pt_x(b), by = pt_y(b);
  const PT path[5] = {pt_make(ax, ay), pt_make(bx, ay), pt_make(bx, by), pt_make(ax, by), pt_make(ax, ay)};
  for (int i = 0; i < 4; ++i)
    currentMedium->drawLineFromToColorIndexLineTypeRuleClipBy(path[i], path[i + 1], color, 1, 3, clip);
}

LayerMedium* LayerMedium::drawDoubleBorderColorLineColor(int16_t width, DispObject* color, rt::Object* lineColor) {
  Quad* clip = clipList();
  // Without a line colour, index 0 is used.
  int32_t lineIndex = lineColor ? static_cast<int32_t>(lineColor->perform(sel<"colorIndex">).integer()) : 0;
  // The bands come first because the outlines run on top of them; the other order would paint the
  // lines over.
  if (width > 0) drawBorderColor(width, color);
  // The two outlines take up the outermost and innermost pixel of the border, so a width of 2
  // would leave nothing of the bands between them. With width 5 they run along columns 0 and 4,
  // and columns 1 to 3 keep the band colour.
  if (width <= 2 || !currentMedium) return this;
  PT m = currentMedium->origin();
  // These points are medium coordinates already: drawn straight on the medium.
  outline(pt_sub(outsideOrigin(), m), pt_sub(outsideCorner(), m), lineIndex, clip);
  // One pixel out on each side, so the line falls on the border and not on the contents: an inside
  // rectangle from (15,25) to (104,64) is framed from (14,24) to (105,65).
  outline(pt_subScalar(pt_sub(origin(), m), 1), pt_addScalar(pt_sub(corner(), m), 1), lineIndex, clip);
  return this;
}
