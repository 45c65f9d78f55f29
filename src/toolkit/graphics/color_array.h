// A fixed-capacity table of colours: each entry pairs a colour index of the palette with its red,
// green and blue (floats 0..1). Images keep small ones as the colour tables they are archived
// with; the colour map is one with an entry per palette index.
//
// An entry's slot and the colour index it holds are separate numbers; a new index takes the slot
// of its own number when that is free, else the first free slot. Entries are taken once and never
// freed: a taken entry may be rewritten only for the same colour index. Every lookup goes through
// the virtual findColorIndex and setColorAtTo, so a subclass that places its entries otherwise
// changes all of them.
#pragma once
#include <cstdint>

#include "runtime/array.h"

struct colorEntry {
  int32_t index;  // -1: a free entry
  float red, green, blue;
};
static_assert(sizeof(colorEntry) == 16);

class ColorArray : public rt::Array {
  TS_OBJECT(ColorArray)
 public:
  using ts_element_type = colorEntry;
  static constexpr const char* ts_element_desc = "{ifff}";

  ColorArray() = default;
  // "new:": n free entries; maxColors is the platform's colour count.
  static ColorArray* create(const rt::Class* cls, uint32_t n);
  static ColorArray* withCapacity(uint32_t n) { return create(staticClass(), n); }

  bool sharable() const override { return true; }
  int32_t colorSupport() const { return colorSupport_; }
  ColorArray* colorSupport(int32_t on);
  int16_t numberOfColors() const { return numberOfColors_; }
  int16_t maxColors() const { return maxColors_; }
  colorEntry* elements() const { return static_cast<colorEntry*>(elementsAddr()); }

  // The colour index of a slot; -1 for a free slot or one outside the array.
  int32_t colorIndexAt(int32_t slot) const;
  // The slot holding the colour index, or -1.
  virtual int32_t findColorIndex(int32_t index) const;
  // A free slot for the colour index, or -1 when the array is full.
  int32_t newColorIndex(int32_t index) const;
  // A component of the entry holding the index; 0 when none holds it.
  float redValueAt(int32_t index) const;
  float greenValueAt(int32_t index) const;
  float blueValueAt(int32_t index) const;

  // Writes slot s for colour index c: the slot, or -1 when s is outside or holds another index.
  int32_t setIndexAtWithColorIndexTo(int32_t slot, int32_t index, float r, float g, float b);
  // Writes the entry of the index, taking a free slot when none holds it: the slot or -1.
  virtual int32_t setColorAtTo(int32_t index, float r, float g, float b);
  // One component of the entry holding the index (never through setColorAtTo): the slot or -1.
  int32_t setRedValueAtTo(int32_t index, float v);
  int32_t setGreenValueAtTo(int32_t index, float v);
  int32_t setBlueValueAtTo(int32_t index, float v);
  // Gives index a the colour that index b has in another array (black where it has none).
  int32_t setColorIndexForFrom(int32_t a, int32_t b, ColorArray* other);

 protected:
  // Makes n free entries.
  void makeFreeEntries(uint32_t n);

 private:
  const colorEntry* entryOf(int32_t index) const;
  int32_t setComponentAt(int32_t index, int component, float v);

  int16_t numberOfColors_ = 0;
  int32_t colorSupport_ = 0;
  int16_t maxColors_ = 0;
};
