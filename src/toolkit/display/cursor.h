// The toolkit's mouse pointer: a 1-bit image with a mask and a hot spot (its origin; its extent is
// the image's size) made into a platform cursor; the current cursor, a stack that long operations
// and drags push and pop, a counted hide and show of the pointer, and the fourteen standard
// cursors made once.
#pragma once
#include <cstdint>
#include <vector>

#include "toolkit/graphics/disp_object.h"

struct gpCursor;

class BitMap;

class Cursor : public DispObject {
  TS_OBJECT(Cursor)
 public:
  // The standard cursors, numbered in the order the class makes them.
  enum : int32_t {
    kSize = 1,
    kCross,
    kDownArrow,
    kPlus,
    kMove,
    kArrow,
    kOrigin,
    kGlasses,
    kBox,
    kUpArrow,
    kWait,
    kPencil,
    kSelect,
    kBlank,
    kBuiltins = kBlank,
    // What the interactions show.
    kInteraction = kCross,
    kBusy = kWait,
    kNoTarget = kBox,
  };

  Cursor() = default;
  void terminate() override;

  // "origin:extent:cursorData:maskData:depth:": image and mask as 1-bit toolkit rows.
  static Cursor* originExtentCursorDataMaskDataDepth(PT hot, PT size, const uint8_t* image, const uint8_t* mask,
                                                     int32_t depth);
  // Without a mask: every pixel of the image's bounding shape shows (set bits white, the rest black).
  static Cursor* originExtentCursorDataDepth(PT hot, PT size, const uint8_t* image, int32_t depth);
  // "fromBitMap:": a cursor of the bitmap's size from its 1-bit image rows (no mask).
  static Cursor* fromBitMap(BitMap* b);
  // "bitMap:" of the class: a new cursor that keeps the given bitmap.
  static Cursor* withBitMap(BitMap* b);
  // The standard cursor of that number (nil outside 1..kBuiltins); made on first use.
  static Cursor* builtin(int32_t number);
  static Cursor* sizeCursor() { return builtin(kSize); }
  static Cursor* originCursor() { return builtin(kOrigin); }
  static Cursor* waitCursor() { return builtin(kWait); }
  static Cursor* selectCursor() { return builtin(kSelect); }
  static Cursor* boxCursor() { return builtin(kBox); }
  static Cursor* plusCursor() { return builtin(kPlus); }
  static Cursor* blankCursor() { return builtin(kBlank); }

  // The current cursor becomes the stack's top, the given one current.
  static const rt::Class* push(Cursor* c);
  // Back to the cursor under the top; an empty stack changes nothing. Answers the current one.
  static Cursor* pop();
  static Cursor* current();
  static const rt::Class* currentCursor(Cursor* c);
  // Hides and shows the pointer; they nest (two offs need two ons, extra ons do nothing).
  static const rt::Class* cursorOff();
  static const rt::Class* cursorOn();
  static int32_t hiddenCount();
  static uint32_t depth();
  // Once a colour screen display exists: the pictures of the standard cursors (the box cursor
  // aside) take the colour map's white; a white at index 0 changes none.
  static void addColorToCursors();

  Cursor* cursorDataMaskDataDepth(const uint8_t* image, const uint8_t* mask, int32_t depth);
  Cursor* cursorDataDepth(const uint8_t* image, int32_t depth);
  // Makes this the current pointer image (nothing when it already is).
  Cursor* beCursor();
  gpCursor* cursorImage() const { return cursorImage_; }
  int32_t number() const { return number_; }
  // The image's bit (1 white, 0 black) and whether it shows (mask), at a point of the image.
  int32_t imageBitAt(PT p) const;
  int32_t maskAt(PT p) const;

  // The cursor's picture: the image in colour form, for drawing the cursor on a medium. The
  // platform cursor is made again from the picture's 1-bit rows when the picture is replaced or
  // a pixel of it is set, and stays as it is when the picture is only recoloured.
  BitMap* bitMap() const { return bitMap_; }
  Cursor* bitMap(BitMap* b);
  // The picture takes the new size too.
  using DispObject::extent;
  Quad* extent(PT size) override;
  BitMap* asBitMap();
  Cursor* updateCursorFromImage();
  int32_t valueAt(PT p);
  Cursor* valueAtPut(PT p, int32_t index);
  uint8_t* asImageArray(int32_t depth);
  Cursor* convertMonoToAnd(int32_t zero, int32_t one);
  Cursor* convertToColor(int32_t index);
  Cursor* convertColorTo(int32_t from, int32_t to);
  DispObject* displayAtSizeRuleClipByOn(PT at, PT size, int32_t rule, Quad* clip, DispMedium* on) override;
  // A cursor sharing the picture; deepCopy makes one of a copy of the picture's image.
  rt::Object* copy() override;
  Cursor* deepCopy();

 private:
  gpCursor* cursorImage_ = nullptr;
  std::vector<uint8_t> image_, mask_;  // toolkit rows
  int32_t number_ = 0;
  BitMap* bitMap_ = nullptr;
};

// The busy (wait) cursor for the life of a scope.
struct BusyCursor {
  BusyCursor() { Cursor::push(Cursor::waitCursor()); }
  ~BusyCursor() { Cursor::pop(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// The platform cursor of 1-bit toolkit rows (image, mask) of a size, hot spot inside; nil with a
// depth other than 1.
gpCursor* gp_createcursor(const uint8_t* image, const uint8_t* mask, int32_t depth, int32_t width, int32_t height,
                          int32_t hot_x, int32_t hot_y);
void gp_destroycursor(gpCursor* c);
