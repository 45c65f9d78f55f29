/*
 * Draws a stage pattern's inclusion map as a grid or as rings of letters, and turns mouse presses
 * into changes of the bound description's map. Binding a pattern runs resetAll, which reads the
 * sizes, picks the font and cell size, lays out the layers in setViews and then draws. Scroll bars
 * move the map layer, whose selectors lead to writeMapMoved; that updates the row and column
 * offsets, from which the number strips take their labels. Edits end in setMapValAtTo, the one
 * place that stores a cell and tells the client hook. Saving and loading go through a file manager
 * that is handed a selector for the actual reading or writing.
 */
#include "app/pattern/sc_pat_map.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/file_manager/file_manager.h"
#include "core/errors.h"
#include "core/key_codes.h"
#include "instrument/motion/pattern_map_file.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "toolkit/controls/coop_layer.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/scroll_bar2.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/font.h"
#include "toolkit/geometry/quad.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/platform/gp_event.h"

// Binds selector names to methods. The layers made in initialize and the menu and file calls reach
// this window by these names, so a name changed here must change at its users too. Names ending in
// a colon take an argument: "writeMap:" is writeMapMoved, while "writeMap" is the plain redraw.
TS_CLASS(SCPatMap, StdLayer2, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("repaintMap", repaintMap), TS_OP("repaintRows", repaintRows), TS_OP("repaintCols", repaintCols),
         TS_OP("writeMap:", writeMapMoved), TS_OP("writeMap", writeMap), TS_OP("writeRows", writeRows),
         TS_OP("writeCols", writeCols), TS_OP("writeRows:", writeRowsMoved), TS_OP("writeCols:", writeColsMoved), TS_OP("writeAll", writeAll), TS_OP("togglePosInclExcl", togglePosInclExcl),
         TS_OP("togglePosAlign", togglePosAlign), TS_OP("toggleRowInclExcl", toggleRowInclExcl),
         TS_OP("toggleColInclExcl", toggleColInclExcl), TS_OP("saveMap", saveMap), TS_OP("loadMap", loadMap),
         TS_OP("saveMapTo:", saveMapTo), TS_OP("loadMapFrom:", loadMapFrom), TS_OP("setSaveLoadOK:", setSaveLoadOK),
         TS_OP("isSaveLoadOK", isSaveLoadOK), TS_OP("resetAll", resetAll), TS_OP("close", close));

namespace {

// Save and load both hand this type to the file manager, so the two stay in step.
constexpr int32_t kPositionFileType = 8;

// A standard colour that is not set counts as index 0.
int32_t index_of(SolidColor* c) { return c ? c->colorIndex() : 0; }

// One index of lo..hi against the pixels 0..n-1, band by band (and back).
int32_t to_pixel(int32_t v, int32_t lo, int32_t hi, int32_t n) {
  int32_t out = 0;
  // Clamping first keeps a value outside lo..hi on the nearest edge, and a layer with no pixels is
  // treated as having one. A failed mapping yields pixel 0.
  if (discrete_map(std::clamp(v, lo, hi), lo, hi, 0, std::max(0, n - 1), 1, &out) != 0) return 0;
  return out;
}
int32_t to_index(int32_t p, int32_t lo, int32_t hi, int32_t n) {
  int32_t out = lo;
  // The reverse mapping clamps the pixel as well, so a pointer past the edge picks the first or
  // last index. A failed mapping yields lo.
  if (discrete_map(std::clamp(p, 0, std::max(0, n - 1)), 0, std::max(0, n - 1), lo, hi, 1, &out) != 0) return lo;
  return out;
}

}  // namespace

// The comparisons are strict, so a pattern exactly at a limit still fits: 10 circles by 24 radials
// gives "", while 25 radials gives the message. Free patterns are judged by their count of
// positions, not by rows and columns.
std::string SCPatMap::tooLargeText(const ScPatternDesc& d) {
  if (d.type == SC_PAT_RECT && (d.numRowsOrCircles > uint32_t(getMaxRows()) || d.numColsOrRadials > uint32_t(getMaxCols())))
    return " Too many rows or columns to display. ";
  if (d.type == SC_PAT_CIRC &&
      (d.numRowsOrCircles > uint32_t(getMaxCircles()) || d.numColsOrRadials > uint32_t(getMaxRadials())))
    return " Too many circles or radials to display. ";
  if (sc_is_free_type(d.type) && sc_pat_num_positions(d) > uint32_t(getMaxFreeRectPositions())) return " Too many positions. ";
  return "";
}

// A null pattern leaves the window created but not laid out, until a later setPattern supplies
// one.
SCPatMap* SCPatMap::forPattern(ScPatternDesc* pattern) {
  auto* w = static_cast<SCPatMap*>(DispObject::create(staticClass()));
  w->setPattern(pattern);
  return w;
}

// Builds the layers and bars without needing a pattern. Just the map layer is attached here;
// setViews attaches the strips and bars when the pattern calls for them.
SCPatMap* SCPatMap::initialize() {
  StdLayer2::initialize();
  assignSTR(defaultTitleSTR());
  cellFont_ = Font::fontName("Courier New(-18B)");
  // Shared set-up for the map and the two number strips: which selector repaints the layer and
  // which one answers a button press.
  const auto strip = [this](rt::Sel redraw, rt::Sel button) {
    CoopLayer* l = CoopLayer::newFrom(CoopLayer::staticClass(), this);
    l->borderWidth(2);
    l->appearsNear(0);
    l->updateSelector(redraw);
    l->controlSelector(button);
    if (stdBlack) l->insideColor(stdBlack);
    return l;
  };
  mapLayer_ = strip(rt::sel<"repaintMap">, rt::sel<"togglePosInclExcl">);
  // The map layer alone has a second button selector, for the alignment mark.
  mapLayer_->controlSelector2(rt::sel<"togglePosAlign">);
  mapLayer_->scrollContentsSelector(rt::sel<"writeMap:">);
  rowLabelLayer_ = strip(rt::sel<"repaintRows">, rt::sel<"toggleRowInclExcl">);
  rowLabelLayer_->scrollContentsSelector(rt::sel<"writeRows:">);
  colLabelLayer_ = strip(rt::sel<"repaintCols">, rt::sel<"toggleColInclExcl">);
  colLabelLayer_->scrollContentsSelector(rt::sel<"writeCols:">);
  mapLayer_->attachTo(applicationLayer());
  hScrollBar_ = ScrollBar2::horizontalInterfaceFor(ScrollBar2::staticClass(), mapLayer_);
  vScrollBar_ = ScrollBar2::verticalInterfaceFor(ScrollBar2::staticClass(), mapLayer_);
  hScrollBar_->noPageMarkers();
  vScrollBar_->noPageMarkers();
  // Ties the row numbers to vertical scrolling and the column numbers to horizontal scrolling, so
  // that the labels follow the grid.
  mapLayer_->verticalScrollClient(rowLabelLayer_);
  mapLayer_->horizontalScrollClient(colLabelLayer_);
  return this;
}

void SCPatMap::terminate() {
  // setViews may have taken these layers out of the window, and a layer without a back layer has
  // no parent to dispose of it, so it is freed here. Attached ones are not freed by this loop. The
  // pointers are cleared afterwards in both cases.
  for (Layer* l : {static_cast<Layer*>(hScrollBar_), static_cast<Layer*>(vScrollBar_), static_cast<Layer*>(rowLabelLayer_),
                   static_cast<Layer*>(colLabelLayer_)})
    if (l && !l->backLayer()) l->free();
  hScrollBar_ = vScrollBar_ = nullptr;
  rowLabelLayer_ = colLabelLayer_ = nullptr;
  if (cellFont_) cellFont_->free();
  cellFont_ = nullptr;
  StdLayer2::terminate();
}

// The description is kept by pointer and edited in place, so it must outlive the binding. Passing
// null unbinds it without a rebuild; the drawing and storing methods then return early.
SCPatMap* SCPatMap::setPattern(ScPatternDesc* pattern) {
  pattern_ = pattern;
  return pattern ? resetAll() : this;
}

SCPatMap* SCPatMap::follow(rt::Object* pattern) {
  // Following the same object again is a no-op, which avoids registering as its dependent twice.
  // Otherwise the old object is left before the new one is joined.
  if (followed_ == pattern) return this;
  if (followed_) followed_->removeDependent(this);
  followed_ = pattern;
  if (pattern) pattern->addDependent(this);
  return this;
}

void SCPatMap::updateBecause(rt::Object* sender, rt::Sel aspect) {
  StdLayer2::updateBecause(sender, aspect);
  // News from any object other than the followed one is ignored. New sizes or a new origin need a
  // full rebuild, which also resets the scrolling, while added, deleted or reordered positions
  // need just a new count and a redraw.
  if (!sender || sender != followed_) return;
  if (aspect == rt::Sel(rt::sel<"setNumRowsOrCircles:numColsOrRadials:">) || aspect == rt::Sel(rt::sel<"changeRectOriginLoc">))
    resetAll();
  else if (aspect == rt::Sel(rt::sel<"addedOrDeletedPositions">) || aspect == rt::Sel(rt::sel<"reordered">))
    positionsChanged();
}

// The row count, offsets and layout stay as they were, so this suits changes that keep the map's
// size. For another size use resetAll.
void SCPatMap::positionsChanged() {
  if (pattern_) numPositions_ = int32_t(sc_pat_num_positions(*pattern_));
  writeMap();
}

// The order matters: the sizes decide the font, the font decides the cell size, and setViews needs
// that cell size to lay out the layers before writeAll draws into them.
SCPatMap* SCPatMap::resetAll() {
  if (!pattern_) return this;
  const ScPatternDesc& d = *pattern_;
  // All free types are handled as one kind here, and whatever is neither circular nor free is
  // treated as rectangular.
  patType_ = d.type == SC_PAT_CIRC ? SC_PAT_CIRC : sc_is_free_type(d.type) ? SC_PAT_FREE_RECT : SC_PAT_RECT;
  // A free pattern takes its rows from the map itself and has a fixed number of columns; the other
  // types replace this row count with the declared one just below.
  rows_ = int32_t(d.map.size());
  cols_ = patType_ == SC_PAT_FREE_RECT ? int32_t(kScPatFreeCols) : int32_t(d.numColsOrRadials);
  if (patType_ != SC_PAT_FREE_RECT) rows_ = int32_t(d.numRowsOrCircles);
  numPositions_ = int32_t(sc_pat_num_positions(d));
  originLoc_ = patType_ == SC_PAT_RECT ? d.rectOriginLoc : 0;
  // Circular maps switch to the smaller font sooner, above 8 rings or 18 radials, than grids,
  // which switch above 28 rows or columns.
  const bool small = patType_ == SC_PAT_CIRC ? (rows_ > 8 || cols_ > 18) : (rows_ > 28 || cols_ > 28);
  if (cellFont_) cellFont_->free();
  cellFont_ = Font::fontName(small ? "Courier New(-12)" : "Courier New(-18B)");
  charWidth_ = cellFont_ ? cellFont_->widthOfM() : 8;
  fontHeight_ = cellFont_ ? cellFont_->height() : 12;
  // A cell is a square one and a half times the larger font measure: a character 10 wide and 18
  // high gives 27. Without a font the fallbacks 8 and 12 give 18.
  cellSize_ = int32_t(1.5 * std::max(charWidth_, fontHeight_));
  // Makes one scroll step equal one cell, matching writeMapMoved, which divides the movement by
  // the cell size.
  mapLayer_->increaseUnitSize(pt_make(int16_t(cellSize_), int16_t(cellSize_)));
  mapLayer_->decreaseUnitSize(pt_make(int16_t(cellSize_), int16_t(cellSize_)));
  colOffset_ = rowOffset_ = 0;
  // The furthest scroll position: 60 rows with 40 shown give 20. When everything fits the value
  // can be negative (30 rows give -10), so it is clamped to 0 wherever an offset is limited.
  maxRowOffset_ = rows_ - kShownRows;
  maxColOffset_ = cols_ - kShownCols;
  // Hook for subclasses, called when sizes and offsets are settled but nothing has been laid out
  // or drawn yet.
  makeMap();
  setViews();
  return writeAll();
}

// Lays out the window for the current type and sizes. A visible window is erased first and shown
// again at the end, so the layers are not moved while on screen.
SCPatMap* SCPatMap::setViews() {
  const bool wasShown = visible();
  if (wasShown) erase();
  Layer* app = applicationLayer();
  // Removes a layer from the window without freeing it, so it can be attached again if the next
  // pattern needs it.
  const auto detach = [](Layer* l) {
    if (l && l->backLayer()) l->removeFromBackLayer();
  };
  vShown_ = hShown_ = false;
  if (patType_ == SC_PAT_CIRC) {
    detach(rowLabelLayer_);
    detach(colLabelLayer_);
    detach(vScrollBar_);
    detach(hScrollBar_);
    // The rings get a fixed square of 400 by 400 however many there are, centred in the window.
    // They have no number strips and no scrolling.
    mapLayer_->extent(pt_make(400, 400));
    const int16_t w = std::max<int16_t>(340, int16_t(mapLayer_->outsideWidth() + 20));
    const int16_t h = int16_t(mapLayer_->outsideHeight() + 20);
    appLayerExtent(pt_make(w, h));
    mapLayer_->outsideOrigin(pt_make(int16_t(app->left() + (w - mapLayer_->outsideWidth()) / 2),
                                     int16_t(app->top() + (h - mapLayer_->outsideHeight()) / 2)));
  } else {
    if (!rowLabelLayer_->backLayer()) rowLabelLayer_->attachTo(app);
    if (!colLabelLayer_->backLayer()) colLabelLayer_->attachTo(app);
    // The strips share the grid's height or width, which lets rowPixelToRow and colPixelToCol
    // serve presses on the numbers as well as on the grid.
    const int16_t gw = int16_t(shownCols() * cellSize_), gh = int16_t(shownRows() * cellSize_);
    mapLayer_->extent(pt_make(gw, gh));
    rowLabelLayer_->extent(pt_make(int16_t(2.6 * charWidth_), gh));
    colLabelLayer_->extent(pt_make(gw, int16_t(fontHeight_)));
    // Just rectangular patterns can scroll sideways, whereas rectangular and free ones can both
    // scroll vertically.
    hShown_ = patType_ == SC_PAT_RECT && cols_ > kShownCols;
    vShown_ = rows_ > kShownRows;
    // A bar takes its thickness and the grid's length before the layers are placed, since the
    // grid and the row numbers are placed beyond its edge on the lower and right-hand corners
    // (and once more after its direction is set, which its elevator follows).
    for (auto [bar, shown] : {std::pair{hScrollBar_, hShown_}, std::pair{vScrollBar_, vShown_}}) {
      if (shown && !bar->backLayer()) bar->attachTo(app);
      if (shown) bar->extent(bar->defaultExtent());
      if (!shown) detach(bar);
    }
    const int16_t vThick = int16_t(vScrollBar_->defaultDimension() + 1), hThick = int16_t(hScrollBar_->defaultDimension() + 1);
    int16_t w = int16_t(mapLayer_->outsideWidth() + 20 + rowLabelLayer_->outsideWidth() + 1 + (vShown_ ? vThick : 0));
    const int16_t h = int16_t(mapLayer_->outsideHeight() + 20 + colLabelLayer_->outsideHeight() + 1 + (hShown_ ? hThick : 0));
    // The minimum width may leave spare room, so the margins below are worked out from the final
    // width and height and the group stays centred.
    w = std::max<int16_t>(w, 340);
    appLayerExtent(pt_make(w, h));
    const int16_t hm = int16_t((w - mapLayer_->outsideWidth() - rowLabelLayer_->outsideWidth() - (vShown_ ? vThick - 1 : 0)) / 2);
    const int16_t vm = int16_t((h - mapLayer_->outsideHeight() - colLabelLayer_->outsideHeight() - (hShown_ ? hThick - 1 : 0)) / 2);
    if (vShown_ || hShown_) {
      auto* q = rt::make<Quad>();
      // The whole map's size in pixels, capped at 32767 because points hold 16-bit coordinates:
      // 999 rows of 33 pixels would be 32967.
      q->originExtent(0, pt_make(int16_t(std::min(cols_ * cellSize_, 32767)), int16_t(std::min(rows_ * cellSize_, 32767))));
      mapLayer_->maxContentsArea(q);
    }
    const int loc = effectiveOrigin();
    // Origin locations as used here: 0 top left, 1 bottom left, 2 top right, 3 bottom right.
    // Numbers go on the origin's side of the grid and the scroll bar on the opposite side.
    const bool right = loc == 2 || loc == 3, bottom = loc == 1 || loc == 3;
    const int16_t left = int16_t(app->left() + hm), top = int16_t(app->top() + vm);
    // Left to right: row numbers, grid, bar (or bar, grid, row numbers on the right-hand corners).
    int16_t x = left;
    if (right) {
      if (vShown_) {
        vScrollBar_->outsideLeft(x);
        x = int16_t(vScrollBar_->adjacentRight() + 1);
      }
      mapLayer_->outsideLeft(x);
      rowLabelLayer_->outsideLeft(int16_t(mapLayer_->adjacentRight() + 1));
    } else {
      rowLabelLayer_->outsideLeft(x);
      mapLayer_->outsideLeft(int16_t(rowLabelLayer_->adjacentRight() + 1));
      if (vShown_) vScrollBar_->outsideLeft(int16_t(mapLayer_->adjacentRight() + 1));
    }
    // The same scheme from top to bottom: column numbers, grid, bar, or bar, grid, column numbers
    // when the origin is at the bottom.
    int16_t y = top;
    if (bottom) {
      if (hShown_) {
        hScrollBar_->outsideTop(y);
        y = int16_t(hScrollBar_->adjacentBottom() + 1);
      }
      mapLayer_->outsideTop(y);
      colLabelLayer_->outsideTop(int16_t(mapLayer_->adjacentBottom() + 1));
    } else {
      colLabelLayer_->outsideTop(y);
      mapLayer_->outsideTop(int16_t(colLabelLayer_->adjacentBottom() + 1));
      if (hShown_) hScrollBar_->outsideTop(int16_t(mapLayer_->adjacentBottom() + 1));
    }
    // The strips can be lined up with the grid only now that its final place is known.
    rowLabelLayer_->outsideTop(mapLayer_->outsideTop());
    colLabelLayer_->outsideLeft(mapLayer_->outsideLeft());
    if (vShown_) {
      vScrollBar_->outsideTop(mapLayer_->outsideTop());
      // Offsets count from the origin's side, so with a bottom origin offset 0 shows the bottom
      // rows and the bar has to run the other way. The horizontal bar does the same for a
      // right-hand origin.
      vScrollBar_->reverse(bottom ? 1 : 0);
      vScrollBar_->extent(vScrollBar_->defaultExtent());
    }
    if (hShown_) {
      hScrollBar_->outsideLeft(mapLayer_->outsideLeft());
      hScrollBar_->reverse(right ? 1 : 0);
      hScrollBar_->extent(hScrollBar_->defaultExtent());
    }
  }
  if (wasShown) show();
  return this;
}

bool SCPatMap::holdsPosition(uint32_t pt) const {
  const uint32_t c = sc_grid_col(pt), r = sc_grid_row(pt);
  // A free pattern fills its rows in order, ten to a row: with 23 positions, row 2 column 2 is
  // index 22 and held, while column 3 is index 23 and empty. In the other types every cell inside
  // the grid counts, provided the pattern has any positions.
  if (patType_ == SC_PAT_FREE_RECT ? int64_t(r) * 10 + c >= numPositions_ : numPositions_ <= 0) return false;
  return int32_t(r) < rows_ && int32_t(c) < cols_;
}

char SCPatMap::patternMapValAt(uint32_t pt) const {
  if (!pattern_ || !holdsPosition(pt)) return ' ';
  const uint32_t c = sc_grid_col(pt), r = sc_grid_row(pt);
  // The stored map may have fewer or shorter rows than the declared sizes, so its own bounds are
  // checked too. A blank stands for "nothing here".
  if (r >= pattern_->map.size() || c >= pattern_->map[r].size()) return ' ';
  return pattern_->map[r][c];
}

// Overridable, so a subclass can show other values. Drawing reads through this, while toggling a
// single position starts from patternMapValAt.
char SCPatMap::getMapValAt(uint32_t pt) const { return patternMapValAt(pt); }

void SCPatMap::setFileNameFromPath(const char* path) {
  const std::string p = path ? path : "";
  // Accepts either kind of slash; a path without one is taken whole, and a null path gives an
  // empty name.
  const size_t at = p.find_last_of("/\\");
  fileName_ = at == std::string::npos ? p : p.substr(at + 1);
}

// Either output pointer may be null. Anything but a digit gives no character and black.
void SCPatMap::cvtMapVal(char val, char* ch, int32_t* colorIndex) const {
  if (val < '0' || val > '9') {
    if (ch) *ch = 0;
    if (colorIndex) *colorIndex = index_of(stdBlack);
    return;
  }
  // Bit 0 means included and bit 1 means alignment, so '0' is a blue X, '1' a green I, '2' a
  // yellow X and '3' a yellow I. Yellow hides the green or blue, but the letter still tells
  // whether the position is included.
  const int v = val - '0';
  if (ch) *ch = (v & 1) ? 'I' : 'X';
  if (colorIndex) *colorIndex = (v & 2) ? index_of(stdYellow) : (v & 1) ? index_of(stdGreen) : index_of(stdBlue);
}

// The map columns now in view, as an inclusive range. With a right-hand origin the offset counts
// from the right: 60 columns at offset 0 show 12..59, and at offset 12 they show 0..47.
void SCPatMap::colRange(int32_t* lo, int32_t* hi) const {
  const int loc = effectiveOrigin();
  if (patType_ == SC_PAT_RECT && cols_ > kShownCols) {
    *lo = loc == 2 || loc == 3 ? maxColOffset_ - colOffset_ : colOffset_;
    *hi = *lo + kShownCols - 1;
  } else {
    *lo = 0;
    *hi = cols_ - 1;
  }
}

// The same for rows, except that free patterns scroll here too. With 100 rows, a bottom origin and
// offset 5, the range is 55..94.
void SCPatMap::rowRange(int32_t* lo, int32_t* hi) const {
  const int loc = effectiveOrigin();
  if (patType_ != SC_PAT_CIRC && rows_ > kShownRows) {
    *lo = loc == 1 || loc == 3 ? maxRowOffset_ - rowOffset_ : rowOffset_;
    *hi = *lo + kShownRows - 1;
  } else {
    *lo = 0;
    *hi = rows_ - 1;
  }
}

// A column scrolled out of view is clamped to the nearest visible one, so the result is always a
// place within the layer.
int32_t SCPatMap::colToColPixel(int32_t col) const {
  int32_t lo, hi;
  colRange(&lo, &hi);
  return to_pixel(col, lo, hi, mapLayer_->width());
}
int32_t SCPatMap::rowToRowPixel(int32_t row) const {
  int32_t lo, hi;
  rowRange(&lo, &hi);
  return to_pixel(row, lo, hi, mapLayer_->height());
}
int32_t SCPatMap::colPixelToCol(int32_t x) const {
  int32_t lo, hi;
  colRange(&lo, &hi);
  return to_index(x, lo, hi, mapLayer_->width());
}
int32_t SCPatMap::rowPixelToRow(int32_t y) const {
  int32_t lo, hi;
  rowRange(&lo, &hi);
  return to_index(y, lo, hi, mapLayer_->height());
}

PT SCPatMap::gridPtToPixel(uint32_t pt) const {
  const int32_t j = int32_t(sc_grid_col(pt)), i = int32_t(sc_grid_row(pt));
  if (patType_ != SC_PAT_CIRC) return pt_make(int16_t(colToColPixel(j)), int16_t(rowToRowPixel(i)));
  const int32_t W = mapLayer_->width(), H = mapLayer_->height();
  const float half = float(W - 1) / 2;
  // Radial 0 points right and the angles grow counterclockwise, as y is flipped below to run
  // upwards.
  const float angle = float(j) * 2 * float(M_PI) / float(std::max(cols_, 1));
  const float f = rows_ <= 1 ? 1.0f : float(i) / float(rows_ - 1);
  // Rings are spread from 30% to 95% of the half width, and a single ring sits at 95%. On a map
  // 400 wide with 5 rings, ring 2 has radius 0.5 * 199.5 * 0.65 + 59.85, about 125.
  const float radius = f * half * (0.95f - 0.30f) + half * 0.30f;
  const int32_t x = int32_t(half) + int32_t(std::cos(angle) * radius + 0.5f);
  const int32_t y = (H - 1) - (int32_t(half) + int32_t(std::sin(angle) * radius + 0.5f));
  return pt_make(int16_t(x), int16_t(y));
}

// Undoes gridPtToPixel. On a grid the pointer is clamped to a cell; on a circular map a point too
// near the centre or too far out gives kNoGridPt.
uint32_t SCPatMap::pixelToGridPt(PT p) const {
  if (cols_ <= 0 || rows_ <= 0) return kNoGridPt;
  if (patType_ != SC_PAT_CIRC)
    return sc_grid_pt(uint32_t(colPixelToCol(pt_x(p))), uint32_t(rowPixelToRow(pt_y(p))));
  const int32_t W = mapLayer_->width(), H = mapLayer_->height();
  const int32_t half = W / 2;
  const float dx = float(pt_x(p) - half), dy = float((H - 1 - pt_y(p)) - half);
  // Scales the radius so that each ring falls inside its own band of 0..1. With 5 rings the step
  // is 0.1625, and a point on ring 2 (ratio 0.625) gives m = 0.5, so m * 5 = 2.5 is cut to 2.
  // These fractions must match the 0.30 and 0.95 in gridPtToPixel.
  const float step = rows_ == 1 ? 0.65f : 0.65f / float(rows_ - 1);
  const float k = (1 - step) / 0.65f;
  const float m = k * float(std::sqrt(double(dx) * dx + double(dy) * dy) / half) + step / 2 - k * 0.30f;
  // Written as a negated test so that a NaN, which fails every comparison, is also turned away
  // before the cast to an integer.
  if (!(m > 0) || int32_t(m * float(rows_)) >= rows_) return kNoGridPt;
  double a = std::atan2(double(dy), double(dx));
  if (a < 0) a += 2 * M_PI;
  // Rounds to the nearest radial, and the remainder wraps the last half step back to 0: with 24
  // radials, 355 degrees gives 24.17, hence 24 and then 0.
  const int32_t radial = int32_t(a / (2 * M_PI) * cols_ + 0.5) % cols_;
  return sc_grid_pt(uint32_t(radial), uint32_t(int32_t(m * float(rows_))));
}

void SCPatMap::fillBlack(Layer* l) {
  if (l && stdBlack && l->backLayer()) l->fillWith(stdBlack);
}

// Draws the letter with its top left corner at the given point. A value without a character draws
// nothing and leaves the pixels as they are.
void SCPatMap::writeMapValAtPoint(char val, PT at) {
  char ch = 0;
  int32_t color = 0;
  cvtMapVal(val, &ch, &color);
  if (!ch) return;
  mapLayer_->textWriteLengthAtFontForegroundBackgroundRuleClipBy(&ch, 1, at, cellFont_, color, index_of(stdBlack),
                                                                 mapLayer_->rule(), mapLayer_->clipList());
}

SCPatMap* SCPatMap::writeAll() {
  // The map comes first because it clamps the offsets from which the row and column numbers are
  // worked out.
  writeMap();
  writeRows();
  return writeCols();
}

int SCPatMap::keyboardEvent() {
  const int32_t key = eventq_current()->key_code;
  if ((key == kKeyLeft || key == kKeyRight) && hScrollBar_) return hScrollBar_->keyboardEvent();
  if ((key == kKeyUp || key == kKeyDown) && vScrollBar_) return vScrollBar_->keyboardEvent();
  return StdLayer2::keyboardEvent();
}

// A move of 0 keeps the scroll position, apart from the clamping.
SCPatMap* SCPatMap::writeMap() { return writeMapMoved(0); }

SCPatMap* SCPatMap::writeMapMoved(PT move) {
  if (!pattern_ || !visible()) return this;
  if (patType_ == SC_PAT_CIRC) {
    writeCircularMap();
    return this;
  }
  // Turns a movement of the contents in pixels into whole cells: 54 pixels to the left with cells
  // of 27 raises the column offset by 2. With the origin on the far side the sign is turned round,
  // as offsets count from the origin.
  int32_t dc = cellSize_ ? -pt_x(move) / cellSize_ : 0, dr = cellSize_ ? -pt_y(move) / cellSize_ : 0;
  const int loc = effectiveOrigin();
  if (loc == 1 || loc == 3) dr = -dr;
  if (loc == 2 || loc == 3) dc = -dc;
  rowOffset_ = std::clamp(rowOffset_ + dr, 0, std::max(0, maxRowOffset_));
  colOffset_ = std::clamp(colOffset_ + dc, 0, std::max(0, maxColOffset_));
  if (patType_ == SC_PAT_FREE_RECT) {
    writeFreeMap();
    return this;
  }
  const int32_t sr = shownRows(), sc = shownCols();
  // Must agree with rowRange and colRange, or presses would land on other cells than the ones
  // drawn: 100 rows, 40 shown and offset 5 give row 55 in both.
  const int32_t firstRow = loc == 1 || loc == 3 ? rows_ - sr - rowOffset_ : rowOffset_;
  const int32_t firstCol = loc == 2 || loc == 3 ? cols_ - sc - colOffset_ : colOffset_;
  for (int32_t k = 0; k < sr; ++k) {
    const int32_t y = (k + 1) * cellSize_ - (fontHeight_ + cellSize_) / 2;
    for (int32_t m = 0; m < sc; ++m) {
      const int32_t x = (cellSize_ - charWidth_) / 2 + m * cellSize_;
      const char v = getMapValAt(sc_grid_pt(uint32_t(firstCol + m), uint32_t(firstRow + k)));
      if (v != ' ') writeMapValAtPoint(v, pt_make(int16_t(x), int16_t(y)));
    }
  }
  return this;
}

void SCPatMap::writeFreeMap() {
  // Cleared before drawing, since deleted positions leave blank cells and blanks are not drawn
  // over the old letters.
  fillBlack(mapLayer_);
  const int32_t sr = shownRows();
  for (int32_t k = 0; k < sr; ++k) {
    const int32_t row = rowOffset_ + k;
    const int32_t y = (k + 1) * cellSize_ - (fontHeight_ + cellSize_) / 2;
    for (int32_t c = 0; c < cols_; ++c) {
      const uint32_t pt = sc_grid_pt(uint32_t(c), uint32_t(row));
      const char v = getMapValAt(pt);
      if (v != ' ') writeMapValAtPoint(v, pt_make(int16_t(pt_x(gridPtToPixel(pt)) - charWidth_ / 2), int16_t(y)));
    }
  }
}

void SCPatMap::writeCircularMap() {
  fillBlack(mapLayer_);
  for (int32_t i = 0; i < rows_; ++i)
    for (int32_t j = 0; j < cols_; ++j) {
      const uint32_t pt = sc_grid_pt(uint32_t(j), uint32_t(i));
      const char v = getMapValAt(pt);
      const PT p = gridPtToPixel(pt);
      // gridPtToPixel gives the middle of the letter, so half a character is taken off each way.
      if (v != ' ') writeMapValAtPoint(v, pt_make(int16_t(pt_x(p) - charWidth_ / 2), int16_t(pt_y(p) - fontHeight_ / 2)));
    }
}

SCPatMap* SCPatMap::writeRows() {
  if (patType_ == SC_PAT_CIRC || !visible() || !rowLabelLayer_->backLayer()) return this;
  const int32_t count = shownRows();
  const int loc = effectiveOrigin();
  const int32_t w = rowLabelLayer_->width();
  for (int32_t k = 0; k < count; ++k) {
    const int32_t top = (cellSize_ - fontHeight_) / 2 + k * cellSize_;
    // Labels count from 1 at the origin, not by map row. With 100 rows, a bottom origin and offset
    // 5, the top line shows map row 55 and reads 5 + 40 - 0 = 45, and the lowest reads 6.
    const int32_t n = loc == 1 || loc == 3 ? rowOffset_ + count - k : rowOffset_ + k + 1;
    const std::string t = std::to_string(n);
    // Clears the full width of the line first, because a shorter number such as 99 would not cover
    // the 100 it replaces.
    rowLabelLayer_->fillWithAtSize(stdBlack, pt_make(0, int16_t(top)), pt_make(int16_t(w), int16_t(fontHeight_)));
    rowLabelLayer_->textWriteLengthAtFontForegroundBackgroundRuleClipBy(
        t.c_str(), int16_t(t.size()), pt_make(int16_t((w - int32_t(t.size()) * charWidth_) / 2), int16_t(top)), cellFont_,
        index_of(stdWhite), index_of(stdBlack), rowLabelLayer_->rule(), rowLabelLayer_->clipList());
  }
  return this;
}

SCPatMap* SCPatMap::writeCols() {
  if (patType_ == SC_PAT_CIRC || !visible() || !colLabelLayer_->backLayer()) return this;
  const int32_t count = shownCols();
  const int loc = effectiveOrigin();
  fillBlack(colLabelLayer_);
  const int32_t top = (colLabelLayer_->height() - fontHeight_) / 2;
  for (int32_t m = 0; m < count; ++m) {
    // Counts from the right for a right-hand origin: 60 columns at offset 0 are labelled 48 down
    // to 1.
    const int32_t n = loc == 2 || loc == 3 ? colOffset_ + count - m : colOffset_ + m + 1;
    const std::string t = std::to_string(n);
    colLabelLayer_->textWriteLengthAtFontForegroundBackgroundRuleClipBy(
        t.c_str(), int16_t(t.size()), pt_make(int16_t(m * cellSize_ + (cellSize_ - int32_t(t.size()) * charWidth_) / 2), int16_t(top)),
        cellFont_, index_of(stdWhite), index_of(stdBlack), colLabelLayer_->rule(), colLabelLayer_->clipList());
  }
  return this;
}

SCPatMap* SCPatMap::repaintMap() {
  fillBlack(mapLayer_);
  return writeMap();
}
SCPatMap* SCPatMap::repaintRows() {
  fillBlack(rowLabelLayer_);
  return writeRows();
}
// Needs no fill of its own, as writeCols clears the whole strip.
SCPatMap* SCPatMap::repaintCols() { return writeCols(); }

// ---- editing

SCPatMap* SCPatMap::togglePosOption(int option) {
  // Permission is asked once per press, before the loop, and not for each position of a drag.
  if (!isOkToChange()) return this;
  uint32_t last = kNoGridPt;
  // The loop reads the events itself while the button is held, so a drag toggles each position
  // the pointer enters once.
  do {
    const PT p = gp_currentEvent.position;
    if (mapLayer_->containsPt(p)) {
      const uint32_t pt = pixelToGridPt(mapLayer_->asRelative(p));
      if (pt != kNoGridPt && pt != last) {
        toggleGridPosOption(pt, option);
        if (changedHook) changedHook();
        changed(rt::sel<"changed">);
      }
      // Gaps that belong to no position leave the last one remembered, so slipping off a ring and
      // back onto the same position does not toggle it again.
      if (pt != kNoGridPt) last = pt;
    }
    // An alignment toggle handles one position per press; dragging belongs to the left button,
    // which is the one polled here.
    if (option != 0) break;
  } while (EventQ::leftButtonDown());
  return this;
}

SCPatMap* SCPatMap::toggleGridPosOption(uint32_t pt, int option) {
  const char v = patternMapValAt(pt);
  if (v < '0' || v > '9') return this;
  // Flips one bit and keeps the other: option 1 turns '1' into '3', and option 0 turns '3' into
  // '2', so an alignment mark survives a change of inclusion.
  const int d = (v - '0') ^ (option == 1 ? 2 : 1);
  return setGridPtVal(pt, char('0' + d));
}

// Stores the value even when the window is hidden, then redraws this one cell. What is drawn is
// read back through getMapValAt, so a subclass's view of the cell is respected.
SCPatMap* SCPatMap::setGridPtVal(uint32_t pt, char val) {
  if (val != ' ' && (val < '0' || val > '9')) return this;
  setMapValAtTo(pt, val);
  if (!visible()) return this;
  const PT p = gridPtToPixel(pt);
  writeMapValAtPoint(getMapValAt(pt), pt_make(int16_t(pt_x(p) - charWidth_ / 2), int16_t(pt_y(p) - fontHeight_ / 2)));
  return this;
}

// Stores one cell without asking permission, redrawing or calling changedHook; those are left to
// the callers. Cells that hold no position are skipped silently.
SCPatMap* SCPatMap::setMapValAtTo(uint32_t pt, char val) {
  if (!pattern_) return this;
  const uint32_t c = sc_grid_col(pt), r = sc_grid_row(pt);
  const bool holds = patType_ == SC_PAT_FREE_RECT ? int64_t(r) * 10 + c < numPositions_ : numPositions_ > 0;
  if (!holds || r >= pattern_->map.size() || c >= pattern_->map[r].size()) return this;
  pattern_->map[r][c] = val;
  if (patType_ == SC_PAT_FREE_RECT) {
    // A free pattern keeps the value twice, in the map and in its list of positions, and both must
    // change together. Row 2 column 3 is entry 23.
    const size_t k = size_t(r) * 10 + c;
    if (k < pattern_->positions.size()) pattern_->positions[k].mapVal = val;
  }
  // Runs for each store, even when the value is the same as before.
  if (client) client(pt, val);
  return this;
}

// A drag toggles each row as the pointer enters it, so coming back to a row toggles it again.
// Unlike single positions, the change is announced once, after the button is released.
SCPatMap* SCPatMap::toggleRowInclExcl() {
  if (patType_ != SC_PAT_RECT || !isOkToChange()) return this;
  int32_t last = -1;
  do {
    const PT p = gp_currentEvent.position;
    if (rowLabelLayer_->containsPt(p)) {
      const int32_t row = rowPixelToRow(pt_y(rowLabelLayer_->asRelative(p)));
      if (row != last) toggleRowOption(row, 0);
      last = row;
    }
  } while (EventQ::leftButtonDown());
  if (changedHook) changedHook();
  changed(rt::sel<"changed">);
  return this;
}

SCPatMap* SCPatMap::toggleColInclExcl() {
  if (patType_ != SC_PAT_RECT || !isOkToChange()) return this;
  int32_t last = -1;
  do {
    const PT p = gp_currentEvent.position;
    if (colLabelLayer_->containsPt(p)) {
      const int32_t col = colPixelToCol(pt_x(colLabelLayer_->asRelative(p)));
      if (col != last) toggleColOption(col, 0);
      last = col;
    }
  } while (EventQ::leftButtonDown());
  if (changedHook) changedHook();
  changed(rt::sel<"changed">);
  return this;
}

SCPatMap* SCPatMap::toggleRowOption(int32_t row, int option) {
  if (patType_ != SC_PAT_RECT || !pattern_ || option != 0) return this;
  // The cell in column 0 decides for the whole row, even when it is scrolled out of view; if it is
  // blank the row is left alone.
  const char ref = getMapValAt(sc_grid_pt(0, uint32_t(row)));
  if (ref < '0' || ref > '9') return this;
  const bool included = (ref - '0') & 1;
  for (int32_t c = 0; c < cols_; ++c) {
    const uint32_t pt = sc_grid_pt(uint32_t(c), uint32_t(row));
    const char v = getMapValAt(pt);
    if (v < '0' || v > '9') continue;
    // Every cell gets the opposite of the first cell's inclusion instead of being flipped on its
    // own, and keeps its alignment bit: a row of 1, 0, 3 becomes 0, 0, 2.
    const int d = included ? (v - '0') & ~1 : (v - '0') | 1;
    setMapValAtTo(pt, char('0' + d));
  }
  // The loop just stores, so the grid is redrawn once at the end.
  return writeMap();
}

SCPatMap* SCPatMap::toggleColOption(int32_t col, int option) {
  if (patType_ != SC_PAT_RECT || !pattern_ || option != 0) return this;
  // Here the cell in map row 0 decides, whichever side the origin is on.
  const char ref = getMapValAt(sc_grid_pt(uint32_t(col), 0));
  if (ref < '0' || ref > '9') return this;
  const bool included = (ref - '0') & 1;
  for (int32_t r = 0; r < rows_; ++r) {
    const uint32_t pt = sc_grid_pt(uint32_t(col), uint32_t(r));
    const char v = getMapValAt(pt);
    if (v < '0' || v > '9') continue;
    const int d = included ? (v - '0') & ~1 : (v - '0') | 1;
    setMapValAtTo(pt, char('0' + d));
  }
  return writeMap();
}

// ---- menu, closing, files

Menu1* SCPatMap::defaultMenu() {
  auto* menu = static_cast<Menu1*>(Menu::str(Menu1::staticClass(), str()));
  // The file entries appear for the value 1 alone; any other flag hides them.
  if (saveLoadOK_ == 1) {
    menu->append(Menu::strSelectorReceiver(Menu1::staticClass(), "Save", rt::sel<"saveMap">, this));
    menu->append(Menu::strSelectorReceiver(Menu1::staticClass(), "Load", rt::sel<"loadMap">, this));
  }
  return appendWindowEntries(menu);
}

// Cancels printing and tells the dependents; nothing is freed or hidden in this method itself.
StdLayer2* SCPatMap::close() {
  cancelPrint();
  changed(rt::sel<"close">);
  return this;
}

int32_t SCPatMap::saveMap() {
  // Without an object of the FileManager kind nothing is saved and the result is 0.
  if (!fileManager_ || !fileManager_->isKindOf(FileManager::staticClass())) return 0;
  auto* fm = static_cast<FileManager*>(fileManager_);
  fm->setup()->confirmOverwrite(1)->notify(1)->verbose(1);
  // The name is a temporary default offered to the file manager and is freed once the call
  // returns; the file itself is written by saveMapTo through the selector.
  rt::CharString* name = rt::make<rt::CharString>(fileName_);
  const int32_t r = fm->saveForUsing(kPositionFileType, this, rt::sel<"saveMapTo:">, name, 1);
  name->free();
  return r;
}

int32_t SCPatMap::loadMap() {
  if (!fileManager_ || !fileManager_->isKindOf(FileManager::staticClass())) return 0;
  auto* fm = static_cast<FileManager*>(fileManager_);
  fm->setup()->notify(1)->verbose(1);
  rt::CharString* name = rt::make<rt::CharString>(fileName_);
  const int32_t r = fm->loadForUsing(kPositionFileType, this, rt::sel<"loadMapFrom:">, name, 1);
  name->free();
  return r;
}

// Returns null on success and otherwise a new string with the error text. Cells are gathered row
// by row.
rt::CharString* SCPatMap::saveMapTo(const char* path) {
  if (numPositions_ <= 0) return rt::make<rt::CharString>(" No positions to save ");
  std::string cells;
  for (int32_t r = 0; r < rows_; ++r)
    for (int32_t c = 0; c < cols_; ++c) {
      char ch = 0;
      cvtMapVal(getMapValAt(sc_grid_pt(uint32_t(c), uint32_t(r))), &ch, nullptr);
      cells += ch ? ch : ' ';
    }
  const int e = sc_write_position_map_file(path ? path : "", cols_, rows_, cells.c_str());
  if (e) return rt::make<rt::CharString>(::messageText(errorNumToMessage(e)));
  // The name is remembered only after a successful write, so a failed save does not change the
  // next default.
  setFileNameFromPath(path);
  return nullptr;
}

rt::CharString* SCPatMap::loadMapFrom(const char* path) {
  int32_t cols = cols_, rows = rows_;
  std::string cells, msg;
  const int e = sc_read_position_map_file(path ? path : "", &cols, &rows, &cells, &msg);
  // The reader's own message is preferred, with a general text when it left none.
  if (e) return rt::make<rt::CharString>(msg.empty() ? "unknown tidebase error" : msg.c_str());
  // Checked before any cell is stored, so a file of the wrong size leaves the map untouched.
  if (cols != cols_ || rows != rows_) {
    char text[256];
    std::snprintf(text, sizeof text,
                  " Mismatched pattern position matrix dimensions. \n Expected %d columns and %d rows. \n File contains "
                  "%d columns and %d rows. ",
                  int(cols_), int(rows_), int(cols), int(rows));
    return rt::make<rt::CharString>(text);
  }
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) {
      // The cells lie row after row: with 10 columns, row 2 column 3 is at index 23.
      const char f = cells[size_t(r) * size_t(cols) + size_t(c)];
      const uint32_t pt = sc_grid_pt(uint32_t(c), uint32_t(r));
      if (getMapValAt(pt) == ' ') continue;
      setMapValAtTo(pt, f == ' ' ? ' ' : f == 'I' ? '1' : '0');
    }
  writeAll();
  setFileNameFromPath(path);
  if (changedHook) changedHook();
  changed(rt::sel<"changed">);
  return nullptr;
}
