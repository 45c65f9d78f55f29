/*
 * Keeps the mouse pointers of the program: the built-in ones, drawn from character pictures when
 * first asked for, and those made from bitmaps. A cursor holds its image three times, as 1-bit
 * rows with a mask, as a BitMap for drawing and editing, and as the system pointer made from the
 * rows. All cursors share one state with the current cursor and the stack of push and pop.
 * beCursor is the step that hands a pointer to the window, and its hot spot is the cursor's own
 * origin.
 */
#include "toolkit/display/cursor.h"

#include <cstdlib>
#include <cstring>

#include "core/hooks.h"
#include "runtime/class_def.h"
#include "runtime/owners.h"
#include "toolkit/display/display.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/resources/bit_map.h"
#include "toolkit/platform/gp_api.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_region.h"
#include "toolkit/platform/gp_rows.h"
#include "toolkit/platform/gp_window.h"

TS_CLASS(Cursor, DispObject, "#SSiiii@", rt::Archivable::no, TS_FIELDS(number_, bitMap_), TS_FACTORY("push:", push),
         TS_FACTORY("pop", pop), TS_FACTORY("cursorOff", cursorOff), TS_FACTORY("cursorOn", cursorOn),
         TS_FACTORY("currentCursor", current), TS_FACTORY("currentCursor:", currentCursor),
         TS_FACTORY("sizeCursor", sizeCursor), TS_FACTORY("originCursor", originCursor),
         TS_FACTORY("waitCursor", waitCursor), TS_FACTORY("selectCursor", selectCursor),
         TS_FACTORY("boxCursor", boxCursor), TS_FACTORY("plusCursor", plusCursor),
         TS_FACTORY("blankCursor", blankCursor), TS_FACTORY("fromBitMap:", fromBitMap),
         TS_FACTORY("bitMap:", withBitMap), TS_FACTORY("addColorToCursors", addColorToCursors),
         TS_OP("beCursor", beCursor), TS_OP("bitMap", bitMap), TS_OP("bitMap:", bitMap), TS_OP("asBitMap", asBitMap),
         TS_OP("updateCursorFromImage", updateCursorFromImage), TS_OP("valueAt:", valueAt),
         TS_OP("valueAt:put:", valueAtPut),
         TS_OP("convertMonoTo:and:", convertMonoToAnd), TS_OP("convertToColor:", convertToColor),
         TS_OP("convertColor:to:", convertColorTo), TS_OP("copy", copy), TS_OP("deepCopy", deepCopy));

namespace {

// The state shared by all cursors; the class methods work on it.
struct CursorState {
  // Slot n - 1 holds built-in cursor n, null until builtin makes it.
  Cursor* builtins[Cursor::kBuiltins] = {};
  Cursor* current = nullptr;
  // The cursors that were current before each push, the latest last; an entry may be null.
  std::vector<Cursor*> stack;
  int32_t hidden = 0;  // while no window exists
};
CursorState& state() {
  // Made on first use, so it is ready even for calls during static initialization.
  static CursorState s;
  return s;
}

// The display's window comes first, then the main window. The result can be null, and the callers
// check for that.
windowId* display_window() {
  if (Display* d = current_display()) return d->windowId();
  return gp_mainWindow();
}

// The standard cursors' pictures: '.' lets the screen show, '#' is black, 'o' white.
struct Picture {
  // The hot spot, counted in pixels from the picture's top left corner.
  int hot_x, hot_y;
  const char* rows[16];
};
// The order fixes the numbers: builtin(n) takes entry n - 1, so moving an entry changes what a
// number shows.
const Picture kPictures[Cursor::kBuiltins] = {
    {15, 15, {"................", "................", "................", "................",
              "................", "................", "................", "................",
              "..........######", "..........#oooo#", "..........###oo#", "............#oo#",
              "............#oo#", "..........###oo#", "..........#oooo#", "..........######"}},  // size
    {8, 8, {"................", "........#.......", "........#.......", "........#.......",
            "........#.......", "........#.......", "........#.......", "........#.......",
            ".#######o#######", "........#.......", "........#.......", "........#.......",
            "........#.......", "........#.......", "........#.......", "........#......."}},  // cross
    {8, 15, {".......###......", ".......#o#......", ".......#o#......", ".......#o#......",
             ".......#o#......", ".......#o#......", ".......#o#......", ".......#o#......",
             ".......#o#......", "....####o####...", ".....#ooooo#....", "......#ooo#.....",
             ".......#o#......", "........#.......", "........#.......", "........#......."}},  // down arrow
    {7, 8, {"................", "......####......", "......#oo#......", "......#oo#......",
            "......#oo#......", ".######oo######.", ".#oooooooooooo#.", ".#oooooooooooo#.",
            ".######oo######.", "......#oo#......", "......#oo#......", "......#oo#......",
            "......####......", "................", "................", "................"}},  // plus
    {8, 8, {"................", ".###############", ".#oooooo#oooooo#", ".#o#####o#####o#",
            ".#o#...#o#...#o#", ".#o#...#o#...#o#", ".#o#####o#####o#", ".#oooooooooooooo",
            ".#o#####o#####o#", ".#o#...#o#...#o#", ".#o#...#o#...#o#", ".#o#####o#####o#",
            ".#oooooo#oooooo#", ".###############", "................", "................"}},  // move
    {1, 1, {"................", ".#..............", ".##.............", ".#o#............",
            ".#oo#...........", ".#ooo#..........", ".#oooo#.........", ".#ooooo#........",
            ".#oooooo#.......", ".#ooooo###......", ".#oo#oo#........", ".#o#.#oo#.......",
            ".##..#oo#.......", ".#....#oo#......", "......#oo#......", ".......##......."}},  // arrow
    {1, 1, {"................", ".######.........", ".#oooo#.........", ".#oo###.........",
            ".#oo#...........", ".#oo#...........", ".###............", "................",
            "................", "................", "................", "................",
            "................", "................", "................", "................"}},  // origin
    {8, 8, {"................", "................", "................", "................",
            "................", ".#####....#####.", "#ooooo#..#ooooo#", "#o...o####o...o#",
            "#o...o#..#o...o#", "#ooooo#..#ooooo#", ".#####....#####.", "................",
            "................", "................", "................", "................"}},  // glasses
    {7, 7, {"................", "................", "..###########...", "..#ooooooooo#...",
            "..#o#######o#...", "..#o#.....#o#...", "..#o#.###.#o#...", "..#o#.#o#.#o#...",
            "..#o#.###.#o#...", "..#o#.....#o#...", "..#o#######o#...", "..#ooooooooo#...",
            "..###########...", "................", "................", "................"}},  // box
    {7, 1, {"................", ".......#........", ".......##.......", ".......#o#......",
            ".......#oo#.....", ".......#ooo#....", ".......#oooo#...", ".......#oo####..",
            ".......#oo#.....", ".......#oo#.....", ".......#oo#.....", ".......#oo#.....",
            ".......#oo#.....", ".......#oo#.....", ".......####.....", "................"}},  // up arrow
    {8, 8, {"..############..", "..#oooooooooo#..", "...#oooooooo#...", "....#oooooo#....",
            ".....#oooo#.....", "......#oo#......", ".......##.......", ".......##.......",
            "......#..#......", ".....#.oo.#.....", "....#..oo..#....", "...#..oooo..#...",
            "..#.oooooooo.#..", "..#oooooooooo#..", "..############..", "................"}},  // wait
    {1, 14, {"................", "...........###..", "..........#ooo#.", ".........#ooo#..",
             "........#ooo#...", ".......#ooo#....", "......#ooo#.....", ".....#ooo#......",
             "....#ooo#.......", "...#ooo#........", "..#ooo#.........", "..#oo#..........",
             "..###...........", ".##.............", ".#..............", "................"}},  // pencil
    {8, 8, {"................", ".#..............", ".##.............", ".#o#............",
            ".#oo#...........", ".#ooo#..........", ".#oooo#.........", ".#ooooo#..#####.",
            ".#oo####..#ooo#.", ".#o#......#ooo#.", ".##.......#ooo#.", "..........#####.",
            "................", "................", "................", "................"}},  // select
    {1, 1, {"................", "................", "................", "................",
            "................", "................", "................", "................",
            "................", "................", "................", "................",
            "................", "................", "................", "................"}},  // blank
};

}  // namespace

// Builds a system pointer from 1-bit image and mask rows. The caller owns the record and gives it
// back to gp_destroycursor; the rows are only read. Null comes back for a depth other than 1,
// while running out of memory for the record ends the program.
gpCursor* gp_createcursor(const uint8_t* image, const uint8_t* mask, int32_t depth, int32_t width, int32_t height,
                          int32_t hot_x, int32_t hot_y) {
  if (depth != 1) {
    gp_error("gp_createcursor: depth must be 1\n");
    return nullptr;
  }
  auto* rec = static_cast<gpCursor*>(std::calloc(1, sizeof(gpCursor)));
  if (!rec) {
    gp_error("gp_createcursor: calloc(%d) failed\n", int(sizeof(gpCursor)));
    std::exit(1);
  }
  // Rows of width / 8 bytes (cursor widths are multiples of 16, so these are the toolkit's rows),
  // turned into the platform's bit order and inverted: the AND plane is the inverted mask, the
  // XOR plane NOT (inverted image) AND NOT (inverted mask), that is image AND mask.
  const int row = width / 8, toolkitRow = ((width + 15) / 16) * 2;
  std::vector<uint8_t> and_plane(size_t(row) * size_t(height)), xor_plane(and_plane.size());
  for (int y = 0; y < height; ++y) {
    std::memcpy(and_plane.data() + size_t(y) * size_t(row), mask + size_t(y) * size_t(toolkitRow), size_t(row));
    std::memcpy(xor_plane.data() + size_t(y) * size_t(row), image + size_t(y) * size_t(toolkitRow), size_t(row));
  }
  gp_reverseRowBits(and_plane.data(), int32_t(and_plane.size()), 1, 0, 1);
  gp_reverseRowBits(xor_plane.data(), int32_t(xor_plane.size()), 1, 0, 1);
  // Works on planes already inverted and in the same bit order. A black pixel (mask 1, image 0)
  // gets AND 0 and XOR 0; a white one (mask 1, image 1) gets AND 0 and XOR 1; one with mask 0 gets
  // AND 1 and XOR 0, which leaves the screen as it is.
  for (size_t k = 0; k < xor_plane.size(); ++k) xor_plane[k] = uint8_t(~xor_plane[k] & ~and_plane[k]);
  rec->cursor = gp_cursorFromBits(nullptr, hot_x, hot_y, height, width, and_plane.data(), xor_plane.data());
  return rec;
}

// Null is accepted, so callers need not check for a cursor without a pointer. The system cursor
// goes before the record that holds its handle.
void gp_destroycursor(gpCursor* c) {
  if (!c) return;
  if (c->cursor) gp_destroySystemCursor(c->cursor);
  std::free(c);
}

Cursor* Cursor::originExtentCursorDataMaskDataDepth(PT hot, PT size, const uint8_t* image, const uint8_t* mask,
                                                    int32_t depth) {
  Cursor* c = rt::make<Cursor>();
  // Hot spot and size must be set before the data, because the data method computes the row length
  // from the size and creates the pointer with this origin. The Quad versions set the rectangle
  // alone, without Cursor's own handling of the picture.
  c->Quad::origin(hot);
  c->Quad::extent(size);
  c->cursorDataMaskDataDepth(image, mask, depth);
  return c;
}

Cursor* Cursor::originExtentCursorDataDepth(PT hot, PT size, const uint8_t* image, int32_t depth) {
  Cursor* c = rt::make<Cursor>();
  c->Quad::origin(hot);
  c->Quad::extent(size);
  c->cursorDataDepth(image, depth);
  return c;
}

// Replaces all three forms of the image from one set of rows. Both arrays must hold the full
// number of bytes for the current size, and must not be this cursor's own image_ or mask_, which
// are overwritten from them.
Cursor* Cursor::cursorDataMaskDataDepth(const uint8_t* image, const uint8_t* mask, int32_t depth) {
  gp_destroycursor(cursorImage_);
  // Rows are padded to 16 bits: a width of 16 gives 2 bytes a row and 32 bytes for 16 rows, and a
  // width of 17 would give 4 bytes a row.
  const size_t bytes = size_t(((width() + 15) / 16) * 2) * size_t(height());
  image_.assign(image, image + bytes);
  mask_.assign(mask, mask + bytes);
  cursorImage_ = gp_createcursor(image, mask, depth, width(), height(), pt_x(origin()), pt_y(origin()));
  // An existing picture is reused and given the new size before its data.
  if (!bitMap_) bitMap_ = BitMap::create();
  bitMap_->extent(extent());
  bitMap_->imageDataDepth(image, depth);
  // Colours the picture with the highest colour index, 255 with 256 colours; the pointer made
  // above is not affected.
  bitMap_->convertToColor(gp_numColors() - 1);
  return this;
}

// A cursor without a mask shows all of its square: set bits white, the others black.
Cursor* Cursor::cursorDataDepth(const uint8_t* image, int32_t depth) {
  std::vector<uint8_t> all(size_t(((width() + 15) / 16) * 2) * size_t(height()), 0xFF);
  return cursorDataMaskDataDepth(image, all.data(), depth);
}

// The lowest bit of a byte is its leftmost pixel. For a width of 16, the point (10, 3) is in byte
// 3 * 2 + 10 / 8 = 7, bit 10 % 8 = 2. Points outside the cursor, and a cursor without rows, give
// 0.
int32_t Cursor::imageBitAt(PT p) const {
  const int row = ((width() + 15) / 16) * 2, x = pt_x(p), y = pt_y(p);
  if (x < 0 || y < 0 || x >= width() || y >= height() || image_.empty()) return 0;
  return (image_[size_t(y * row + x / 8)] >> (x % 8)) & 1;
}

// Uses the layout of imageBitAt; 1 means that the cursor covers the pixel, 0 that the screen
// shows.
int32_t Cursor::maskAt(PT p) const {
  const int row = ((width() + 15) / 16) * 2, x = pt_x(p), y = pt_y(p);
  if (x < 0 || y < 0 || x >= width() || y >= height() || mask_.empty()) return 0;
  return (mask_[size_t(y * row + x / 8)] >> (x % 8)) & 1;
}

void Cursor::terminate() {
  // The shared state must not keep pointers to a cursor that ends. An emptied built-in slot is
  // filled anew the next time that number is asked for.
  for (Cursor*& b : state().builtins)
    if (b == this) b = nullptr;
  if (state().current == this) state().current = nullptr;
  gp_destroycursor(cursorImage_);
  cursorImage_ = nullptr;
  // The local owner takes over the picture for the rest of the method, so the field is already
  // null when the base class terminates.
  rt::Owned<BitMap> picture(bitMap_);
  bitMap_ = nullptr;
  DispObject::terminate();
}

// ---- the picture

Cursor* Cursor::fromBitMap(BitMap* b) {
  // Makes a new cursor from the bitmap's 1-bit rows and does not keep the bitmap, unlike
  // withBitMap, which takes the bitmap itself as the picture.
  if (!b) return nullptr;
  Cursor* c = rt::make<Cursor>();
  c->Quad::extent(b->extent());
  uint8_t* rows = b->asImageArray(1);
  // Without rows the cursor still comes back, with the bitmap's size but no pointer.
  if (rows) {
    c->cursorDataDepth(rows, 1);
    // The rows come from the bitmap as a separate block that has to be given back here.
    dm_free(rows);
  }
  return c;
}

Cursor* Cursor::withBitMap(BitMap* b) { return rt::make<Cursor>()->bitMap(b); }

Cursor* Cursor::bitMap(BitMap* b) {
  // The former picture is released when the method ends, but not when the same bitmap is set
  // again, since that one stays in use.
  rt::Owned<BitMap> old(bitMap_ != b ? bitMap_ : nullptr);
  bitMap_ = b;
  // Takes the bitmap's size for the cursor only; Cursor::extent would set the size on the bitmap
  // as well. It must come before the update, which counts its bytes from this size.
  if (b) Quad::extent(b->extent());
  return updateCursorFromImage();
}

Quad* Cursor::extent(PT size) {
  DispObject::extent(size);
  // Keeps the picture at the cursor's size, which updateCursorFromImage relies on.
  if (bitMap_) bitMap_->extent(size);
  return this;
}

// The caller gets a copy, so changes to it do not reach the cursor.
BitMap* Cursor::asBitMap() { return bitMap_ ? bitMap_->copyWithImage() : nullptr; }

// Made from the picture's 1-bit rows; the cursor's own rows follow, so that the picture and the
// pointer show the same image.
Cursor* Cursor::updateCursorFromImage() {
  gp_destroycursor(cursorImage_);
  // Cleared at once, because the return below leaves a cursor without a picture or rows, and a
  // stale pointer would be destroyed a second time later.
  cursorImage_ = nullptr;
  uint8_t* rows = bitMap_ ? bitMap_->asImageArray(1) : nullptr;
  if (!rows) return this;
  // Counted from the cursor's size, not the bitmap's, so the two must agree or the copy would read
  // past the rows.
  const size_t bytes = size_t(((width() + 15) / 16) * 2) * size_t(height());
  image_.assign(rows, rows + bytes);
  // A bitmap carries no mask, so the whole square becomes opaque: set bits white, the others
  // black.
  mask_.assign(bytes, 0xFF);
  dm_free(rows);
  cursorImage_ = gp_createcursor(image_.data(), mask_.data(), 1, width(), height(), pt_x(origin()), pt_y(origin()));
  return this;
}

int32_t Cursor::valueAt(PT p) { return bitMap_ ? bitMap_->valueAt(p) : 0; }

Cursor* Cursor::valueAtPut(PT p, int32_t index) {
  if (!bitMap_) return this;
  bitMap_->valueAtPut(p, index);
  // The system pointer cannot be changed in place, so each pixel set this way rebuilds it. For
  // many pixels it is cheaper to change a bitmap first and set it once with bitMap.
  return updateCursorFromImage();
}

uint8_t* Cursor::asImageArray(int32_t depth) { return bitMap_ ? bitMap_->asImageArray(depth) : nullptr; }

// This and the two conversions below recolour the picture alone. The pointer and its rows stay, as
// they have no colours beyond black and white.
Cursor* Cursor::convertMonoToAnd(int32_t zero, int32_t one) {
  if (bitMap_) bitMap_->convertMonoToAnd(zero, one);
  return this;
}

Cursor* Cursor::convertToColor(int32_t index) {
  if (bitMap_) bitMap_->convertToColor(index);
  return this;
}

Cursor* Cursor::convertColorTo(int32_t from, int32_t to) {
  if (bitMap_) bitMap_->convertColorTo(from, to);
  return this;
}

DispObject* Cursor::displayAtSizeRuleClipByOn(PT at, PT size, int32_t rule, Quad* clip, DispMedium* on) {
  // Drawing a cursor on a medium shows its picture and leaves the mouse pointer alone; without a
  // picture nothing is drawn.
  if (bitMap_) bitMap_->displayAtSizeRuleClipByOn(at, size, rule, clip, on);
  return this;
}

rt::Object* Cursor::copy() {
  Cursor* c = static_cast<Cursor*>(isA()->create());
  // The hot spot has to be in place before bitMap, which creates the new pointer with it.
  c->Quad::origin(origin());
  // Both cursors will hold the same bitmap and each gives it up at its own end, so it is marked as
  // shared before the second one takes it.
  if (bitMap_) bitMap_->shared();
  return c->bitMap(bitMap_);
}

Cursor* Cursor::deepCopy() {
  // The copy gets a picture of its own, so later edits of one do not show in the other. Without a
  // picture the result is null.
  Cursor* c = fromBitMap(bitMap_);
  if (c) c->Quad::origin(origin());
  return c;
}

// Numbers run from 1 to kBuiltins and others give null. The cursor is made on the first call and
// kept, so later calls return the same object, and a change to it is seen by everyone who uses
// that number.
Cursor* Cursor::builtin(int32_t number) {
  if (number < 1 || number > kBuiltins) return nullptr;
  // A reference to the slot, so the assignment below also stores the new cursor in the shared
  // state.
  Cursor*& c = state().builtins[number - 1];
  if (!c) {
    const Picture& p = kPictures[number - 1];
    // 16 rows of 2 bytes, all clear, which means that the screen shows through.
    uint8_t image[32] = {}, mask[32] = {};
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        char ch = p.rows[y][x];
        if (ch == '.') continue;
        // Sets the bit in the order that imageBitAt reads: x 10 in row 3 is byte 7, bit 2, value
        // 4. A '#' sets only the mask and is black; an 'o' sets the image bit too and is white.
        mask[y * 2 + x / 8] = uint8_t(mask[y * 2 + x / 8] | (1 << (x % 8)));
        if (ch == 'o') image[y * 2 + x / 8] = uint8_t(image[y * 2 + x / 8] | (1 << (x % 8)));
      }
    // The two arrays end with this block, which is fine for the rows because the cursor copies
    // them into its own vectors.
    c = originExtentCursorDataMaskDataDepth(pt_make(p.hot_x, p.hot_y), pt_make(16, 16), image, mask, 1);
    c->number_ = number;
  }
  return c;
}

// Saves the current cursor even when it is null or when c is null, so each push needs exactly one
// pop. With A current, push(B) and push(C) leave A and B on the stack; the first pop brings back
// B, the second A.
const rt::Class* Cursor::push(Cursor* c) {
  state().stack.push_back(state().current);
  if (c) c->beCursor();
  return staticClass();
}

Cursor* Cursor::pop() {
  // A pop on an empty stack changes nothing and returns the current cursor.
  if (!state().stack.empty()) {
    Cursor* c = state().stack.back();
    state().stack.pop_back();
    // A none pushed before the first cursor was made current changes nothing.
    if (c) c->beCursor();
  }
  return state().current;
}

Cursor* Cursor::current() { return state().current; }

const rt::Class* Cursor::currentCursor(Cursor* c) {
  if (c) c->beCursor();
  return staticClass();
}

// Hiding is counted: without a window the count is kept in the shared state, otherwise the window
// functions take over. Each call should be paired with a cursorOn.
const rt::Class* Cursor::cursorOff() {
  if (windowId* w = display_window())
    gp_cursorOff(w);
  else
    ++state().hidden;
  return staticClass();
}

// Without a window, a call beyond the matching cursorOff leaves the count at 0 and does not make
// it negative.
const rt::Class* Cursor::cursorOn() {
  if (windowId* w = display_window())
    gp_cursorOn(w);
  else if (state().hidden > 0)
    --state().hidden;
  return staticClass();
}

int32_t Cursor::hiddenCount() {
  windowId* w = display_window();
  // Reads the count from the place that cursorOff and cursorOn use at this moment.
  return w ? w->cursor_off : state().hidden;
}

uint32_t Cursor::depth() { return static_cast<uint32_t>(state().stack.size()); }

Cursor* Cursor::beCursor() {
  // Nothing is sent to the window when the cursor is already current.
  if (state().current == this) return this;
  state().current = this;
  // A cursor without a pointer, or one set before a window exists, still becomes current; the
  // window is just not told.
  if (cursorImage_)
    if (windowId* w = display_window()) gp_setWindowCursor(w, cursorImage_);
  return this;
}

void Cursor::addColorToCursors() {
  // Without a white colour, or with white at index 0, the pictures keep the colour they were made
  // with.
  const int32_t white = stdWhite ? stdWhite->colorIndex() : 0;
  if (white == 0) return;
  for (int32_t n = 1; n <= kBuiltins; ++n)
    if (n != kBox) builtin(n)->convertToColor(white);
}
