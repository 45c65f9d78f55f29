/*
 * Stores colours by colour index in slots, where an index of -1 marks a free entry. Component
 * reads go through entryOf and findColorIndex and give 0 when no entry holds the index. Writes end
 * in setIndexAtWithColorIndexTo, which takes the free slots and counts them in numberOfColors_.
 * The setters look the index up first, so a colour already present is rewritten in place.
 */
#include "toolkit/graphics/color_array.h"

#include "runtime/class_def.h"
#include "toolkit/graphics/color_entry_fields.h"
#include "toolkit/platform/gp_palette.h"

TS_CLASS(ColorArray, rt::Array, "#SSI$sis", rt::Archivable::yes,
         TS_FIELDS(numberOfColors_, colorSupport_, maxColors_), TS_FACTORY("new:", create),
         TS_OP("colorSupport", colorSupport), TS_OP("colorSupport:", colorSupport),
         TS_OP("numberOfColors", numberOfColors), TS_OP("maxColors", maxColors),
         TS_OP("colorIndexAt:", colorIndexAt), TS_OP("findColorIndex:", findColorIndex),
         TS_OP("newColorIndex:", newColorIndex), TS_OP("redValueAt:", redValueAt),
         TS_OP("greenValueAt:", greenValueAt), TS_OP("blueValueAt:", blueValueAt),
         TS_OP("setIndexAt:withColorIndex:to:::", setIndexAtWithColorIndexTo),
         TS_OP("setColorAt:to:::", setColorAtTo), TS_OP("setRedValueAt:to:", setRedValueAtTo),
         TS_OP("setGreenValueAt:to:", setGreenValueAtTo), TS_OP("setBlueValueAt:to:", setBlueValueAtTo),
         TS_OP("setColorIndex:for:from:", setColorIndexForFrom));

ColorArray* ColorArray::create(const rt::Class* cls, uint32_t n) {
  rt::Object* o = (cls ? cls : staticClass())->create();
  auto* a = o && o->is<ColorArray>() ? static_cast<ColorArray*>(o) : nullptr;
  if (!a) return nullptr;
  a->makeFreeEntries(n);
  a->maxColors_ = int16_t(gp_numColors());
  return a;
}

void ColorArray::makeFreeEntries(uint32_t n) {
  growTo(n);
  // Runs to capacity(), not n, so that no slot lacks the -1 that newColorIndex looks for.
  for (uint32_t i = 0; i < capacity(); ++i) elements()[i] = colorEntry{-1, 0.0f, 0.0f, 0.0f};
}

ColorArray* ColorArray::colorSupport(int32_t on) {
  colorSupport_ = on;
  return this;
}

int32_t ColorArray::colorIndexAt(int32_t slot) const {
  if (slot < 0 || uint32_t(slot) >= capacity()) return -1;
  return elements()[slot].index;
}

int32_t ColorArray::findColorIndex(int32_t index) const {
  const colorEntry* e = elements();
  // Tries the slot of the same number first, which spares the scan when the index sits there.
  // Index 0 needs no shortcut, as the scan starts at slot 0.
  if (index > 0 && uint32_t(index) < capacity() && e[index].index == index) return index;
  for (uint32_t s = 0; s < capacity(); ++s)
    if (e[s].index == index) return int32_t(s);
  return -1;
}

int32_t ColorArray::newColorIndex(int32_t index) const {
  const colorEntry* e = elements();
  // With slots 0 and 1 taken in an array of 4, index 3 gets slot 3, while index 9 gets slot 2, the
  // first free one.
  if (index >= 0 && uint32_t(index) < capacity() && e[index].index == -1) return index;
  for (uint32_t s = 0; s < capacity(); ++s)
    if (e[s].index == -1) return int32_t(s);
  return -1;
}

const colorEntry* ColorArray::entryOf(int32_t index) const {
  int32_t s = findColorIndex(index);
  // The range is tested again because findColorIndex is virtual and an override may supply the
  // slot.
  return s < 0 || uint32_t(s) >= capacity() ? nullptr : &elements()[s];
}

float ColorArray::redValueAt(int32_t index) const {
  const colorEntry* e = entryOf(index);
  return e ? e->red : 0.0f;
}

float ColorArray::greenValueAt(int32_t index) const {
  const colorEntry* e = entryOf(index);
  return e ? e->green : 0.0f;
}

float ColorArray::blueValueAt(int32_t index) const {
  const colorEntry* e = entryOf(index);
  return e ? e->blue : 0.0f;
}

int32_t ColorArray::setIndexAtWithColorIndexTo(int32_t slot, int32_t index, float r, float g, float b) {
  if (slot < 0 || uint32_t(slot) >= capacity()) return -1;
  colorEntry& e = elements()[slot];
  // The count grows only when a free slot is taken; rewriting the same index leaves it alone.
  if (e.index != -1 && e.index != index) return -1;
  if (e.index == -1) ++numberOfColors_;
  e = colorEntry{index, r, g, b};
  return slot;
}

int32_t ColorArray::setColorAtTo(int32_t index, float r, float g, float b) {
  int32_t s = findColorIndex(index);
  if (s == -1) s = newColorIndex(index);
  if (s == -1) return -1;
  return setIndexAtWithColorIndexTo(s, index, r, g, b);
}

int32_t ColorArray::setComponentAt(int32_t index, int component, float v) {
  int32_t s = findColorIndex(index);
  if (s < 0 || uint32_t(s) >= capacity()) return -1;
  // Changes one component in a copy, so the other two are written back as they were. The component
  // must be 0, 1 or 2.
  colorEntry e = elements()[s];
  float* c[3] = {&e.red, &e.green, &e.blue};
  *c[component] = v;
  return setIndexAtWithColorIndexTo(s, index, e.red, e.green, e.blue);
}

int32_t ColorArray::setRedValueAtTo(int32_t index, float v) { return setComponentAt(index, 0, v); }
int32_t ColorArray::setGreenValueAtTo(int32_t index, float v) { return setComponentAt(index, 1, v); }
int32_t ColorArray::setBlueValueAtTo(int32_t index, float v) { return setComponentAt(index, 2, v); }

int32_t ColorArray::setColorIndexForFrom(int32_t a, int32_t b, ColorArray* other) {
  // The write is virtual: on a ColorMap it also sets the palette and answers 0, not the slot.
  if (!other) return setColorAtTo(a, 0.0f, 0.0f, 0.0f);
  return setColorAtTo(a, other->redValueAt(b), other->greenValueAt(b), other->blueValueAt(b));
}
