/*
 * Keeps a colour table and the platform palette in step, and gives names to some of its indexes.
 * createFor fills a map from the display scheme, points the shared std colour objects at the named
 * indexes, makes the map current and installs the hooks by which the platform asks for print or
 * display colours. Schemes, highlights and 3-D colours all change entries by index, mostly through
 * setColorAtTo, which writes the palette before the table. The scheme numbers, the map name and
 * the current map are shared by the whole process.
 */
#include "toolkit/graphics/color_map.h"

#include <algorithm>
#include <string>

#include "runtime/class_def.h"
#include "runtime/error_hook.h"
#include "model/startup/startup_options.h"
#include "toolkit/graphics/color_entry_fields.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/graphics/disp_medium.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_window.h"

using rt::sel;

// Turns each name of TS_COLOR_MAP_NAMES into an archived field, so red becomes the field
// "redIndex" bound to redIndex_. The list's order is therefore also the order of the archived
// fields.
#define TS_RT_NAMED_FIELD_ENTRY(name, object, inverse) ::rt::field<&Self::name##Index_>(#name "Index"),
TS_CLASS(ColorMap, ColorArray, "#SSI$sis@sssssssssssssssssssssssssssfc", rt::Archivable::yes,
         TS_FIELDS(window_) TS_COLOR_MAP_NAMES(TS_RT_NAMED_FIELD_ENTRY) TS_FIELDS(greyHighlightPercent_, highlightMode_),
         TS_FACTORY("createFor:", createFor), TS_OP("window", window), TS_OP("window:", window),
         TS_OP("defineNamedColors:", defineNamedColors), TS_OP("defineColorSets:", defineColorSets),
         TS_FACTORY("nColorSets", nColorSets), TS_FACTORY("colorSetName:", colorSetName),
         TS_FACTORY("colorSetSize:", colorSetSize), TS_FACTORY("colorSetStart:", colorSetStart),
         TS_OP("set:greysFrom:", setGreysFrom), TS_OP("set:goldsFrom:", setGoldsFrom),
         TS_OP("set:HiMasksFrom:", setHiMasksFrom), TS_OP("set:LowMasksFrom:", setLowMasksFrom),
         TS_OP("set:spectrumFrom:", setSpectrumFrom), TS_OP("set:neonsFrom:", setNeonsFrom),
         TS_OP("set:pastelsFrom:", setPastelsFrom),
         TS_OP("setDisplayColors", setDisplayColors), TS_OP("setPrintColors", setPrintColors),
         TS_OP("putColorAt:to:::", putColorAtTo), TS_OP("findColor:::", findColor),
         TS_OP("findColor:::deltas:::", findColorDeltas), TS_OP("colorIndexFor:from:", colorIndexForFrom),
         TS_OP("setGreyHighlightPercent:using:", setGreyHighlightPercentUsing),
         TS_OP("greyHighlightPercent", greyHighlightPercent), TS_OP("setHighlightMode:", setHighlightMode),
         TS_OP("highlightMode", highlightMode), TS_OP("removeGreyHighlight", removeGreyHighlight),
         TS_OP("setBasicColorset:", setBasicColorset), TS_OP("setBasicColor:::", setBasicColor),
         TS_OP("blackIndex", blackIndex), TS_OP("whiteIndex", whiteIndex), TS_OP("textIndex", textIndex),
         TS_OP("backgroundIndex", backgroundIndex), TS_OP("lightGreyIndex", lightGreyIndex),
         TS_OP("darkGreyIndex", darkGreyIndex));
#undef TS_RT_NAMED_FIELD_ENTRY

// They stay null until the first map runs initializeColorsStruct. A null stdBlack is the test for
// "none created yet", so the whole group has to be created together.
SolidColor *stdBlack, *stdWhite, *stdRed, *stdGreen, *stdBlue, *stdCyan, *stdYellow, *stdOrange, *stdMagenta, *stdText,
    *stdText2, *stdDesktop, *stdForeground, *stdBackground, *stdBorder, *stdHilite3D, *stdBackground3D, *stdShadow3D,
    *stdLightGrey, *stdDarkGrey;

namespace {

uint8_t g_display_scheme = kSchemeReal;
bool g_graphics_ready = false;
uint8_t g_print_scheme = kSchemeReal;
std::string g_map_name = "default.cmap";
ColorMap* g_current = nullptr;

// A component as the platform takes it: the product in single precision, the rounding sum in
// double. Values far outside 0..1 wrap in the platform; only what no integer can hold is cut.
int color_byte(float c) {
  // 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5, cut to 255.
  double v = double(c * 255.0f) + 0.5;
  // Written as a negated range test so that NaN, which fails both comparisons, also gives 0.
  // Converting such values to int would be undefined.
  if (!(v > -2147483648.0 && v < 2147483647.0)) return 0;
  return int(v);
}

unsigned dump_word(float c) {
  // The same rounding on a 16-bit scale: 0.5 gives 32768, printed as 8000. The mask keeps the
  // result within four hex digits.
  double v = double(c * 65535.0f) + 0.5;
  if (!(v > -2147483648.0 && v < 2147483647.0)) return 0;
  return unsigned(int(v)) & 0xFFFFu;
}

windowId* window_record(DispMedium* w) { return w ? w->windowRecord() : nullptr; }

// These two forward to the functions at the end of the file, which look up the current map at each
// call, so the hooks hold no pointer to a map.
void print_colors_hook() { gp_setPrintColors(); }
void display_colors_hook() { gp_setDisplayColors(); }
const GpColorMapHooks kHooks{&print_colors_hook, &display_colors_hook};

}  // namespace

// ---- process-wide settings

void ColorMap::startGraphics() {
  // Both conditions count: the platform layer can go down after the first start, and then only it
  // is brought up again. The options are applied once, so a print scheme chosen later is not
  // overwritten by a restart.
  if (g_graphics_ready && gp_isInitialized()) return;
  if (!gp_isInitialized() && gp_initialize() != 0) rt::report(nullptr, "Display: |+%s|: gp_initialize failed", "initialize");
  if (!g_graphics_ready) applyStartupOptions();
  g_graphics_ready = true;
}

void ColorMap::displayColorScheme(int32_t n) { g_display_scheme = uint8_t(n); }
int32_t ColorMap::displayColorScheme() { return g_display_scheme; }
void ColorMap::printColorScheme(int32_t n) { g_print_scheme = uint8_t(n); }
int32_t ColorMap::printColorScheme() { return g_print_scheme; }
void ColorMap::applyStartupOptions() {
  // The options can only switch grey on; without them the print scheme stays as it was.
  if (findStartupOption("-printgrey") || findStartupOption("-imagegrey")) g_print_scheme = kSchemeGrey;
}

// A null name is stored as an empty string. The pointer that colorMapName() returns is good only
// until the name is set again.
void ColorMap::colorMapName(const char* name) { g_map_name = name ? name : ""; }
const char* ColorMap::colorMapName() { return g_map_name.c_str(); }
ColorMap* ColorMap::current() { return g_current; }

ColorMap* ColorMap::createFor(DispMedium* display) {
  // The order matters. The window comes before the colours, because setColorAtTo passes its record
  // to the palette. The named indexes come before initializeColorsStruct, which copies them into
  // the shared objects. The map becomes current only when it is filled.
  auto* m = static_cast<ColorMap*>(ColorArray::create(staticClass(), uint32_t(gp_numColors())));
  m->colorSupport(gp_colorDisplay);
  m->greyHighlightPercent_ = -1.0f;
  m->highlightMode_ = 0;
  m->window(display);
  m->defineNamedColors(g_display_scheme);
  m->defineColorSets(g_display_scheme);
  m->initializeColorsStruct();
  g_current = m;
  gp_setColorMapHooks(&kHooks);
  return m;
}

void ColorMap::terminate() {
  // Freeing an older map leaves the current one and its hooks in place. Freeing the current one
  // removes both, so the platform cannot call for a map that is gone.
  if (g_current == this) {
    g_current = nullptr;
    gp_setColorMapHooks(nullptr);
  }
  ColorArray::terminate();
}

// The map names its display but does not own it.
void ColorMap::disownLinks() {
  ColorArray::disownLinks();
  if (window_) window_->notOwner();
}

ColorMap* ColorMap::window(DispMedium* w) {
  window_ = w;
  return this;
}

// ---- entries

int32_t ColorMap::findColorIndex(int32_t index) const {
  // Answers the index even when its entry is still free, so the inherited setColorAtTo takes
  // exactly that slot, and reading an unset index gives the zeros of a free entry.
  return index >= 0 && uint32_t(index) < capacity() ? index : -1;
}

int32_t ColorMap::setColorAtTo(int32_t index, float r, float g, float b) {
  // The palette goes first so that a refused index leaves the table unchanged. With offPalette_
  // set, only the table is written. Success is 0 here, not the slot as in ColorArray, and
  // putColorAtTo tests for that 0.
  if (!offPalette_ && gp_setcolor(window_record(window_), index, color_byte(r), color_byte(g), color_byte(b)) == -1) return -1;
  return ColorArray::setColorAtTo(index, r, g, b) == -1 ? -1 : 0;
}

int32_t ColorMap::putColorAtTo(int32_t index, float r, float g, float b) {
  int32_t answer = setColorAtTo(index, r, g, b);
  if (answer == 0) putColorMap();
  return answer;
}

ColorMap* ColorMap::putColorMap() {
  gp_putColorMap(window_record(window_));
  return this;
}

ColorMap* ColorMap::place(int32_t index, float r, float g, float b) {
  // The result is dropped on purpose: a scheme goes on with its next colour when the palette
  // refuses one.
  setColorAtTo(index, r, g, b);
  return this;
}

// ---- named colours

#define TS_RT_NAMED_SETTER(name, object, inverse)                      \
  ColorMap* ColorMap::name##Index(int16_t index) {                     \
    name##Index_ = index;                                              \
    if (stdBlack && object) {                                          \
      if (inverse) object->inverseColorIndex(uint16_t(index));        \
      else object->colorIndex(uint16_t(index));                       \
    }                                                                  \
    return this;                                                       \
  }
// Defines one setter per name. Each stores the index and, once the shared objects exist, passes it
// on: redInverseIndex(3) sets redInverseIndex_ and the inverse index of stdRed. Before the first
// map has made the objects, only the field is set and initializeColorsStruct does the rest.
TS_COLOR_MAP_NAMES(TS_RT_NAMED_SETTER)
#undef TS_RT_NAMED_SETTER

ColorMap* ColorMap::initializeColorsStruct() {
  if (colorSupport()) putColorMap();
  struct Share {
    SolidColor** object;
    int16_t index, inverse;
  };
  // Copies the named indexes as they are now, so the names must be defined before. Colours without
  // an inverse name of their own are paired with black, white or their counterpart, such as
  // foreground with background.
  const Share shares[] = {
      {&stdBlack, blackIndex_, whiteIndex_},
      {&stdWhite, whiteIndex_, blackIndex_},
      {&stdRed, redIndex_, redInverseIndex_},
      {&stdGreen, greenIndex_, greenInverseIndex_},
      {&stdBlue, blueIndex_, blueInverseIndex_},
      {&stdCyan, cyanIndex_, cyanInverseIndex_},
      {&stdYellow, yellowIndex_, yellowInverseIndex_},
      {&stdOrange, orangeIndex_, orangeInverseIndex_},
      {&stdMagenta, magentaIndex_, magentaInverseIndex_},
      {&stdText, textIndex_, blackIndex_},
      {&stdText2, text2Index_, blackIndex_},
      {&stdDesktop, desktopIndex_, whiteIndex_},
      {&stdForeground, foregroundIndex_, backgroundIndex_},
      {&stdBackground, backgroundIndex_, foregroundIndex_},
      {&stdBorder, borderIndex_, whiteIndex_},
      {&stdHilite3D, hilite3DIndex_, whiteIndex_},
      {&stdBackground3D, background3DIndex_, whiteIndex_},
      {&stdShadow3D, shadow3DIndex_, whiteIndex_},
      {&stdLightGrey, lightGreyIndex_, darkGreyIndex_},
      {&stdDarkGrey, darkGreyIndex_, lightGreyIndex_},
  };
  // Read once before the loop, because the first pass sets stdBlack. Testing it inside would take
  // the other objects for existing while their pointers are still null.
  const bool exist = stdBlack != nullptr;
  for (const Share& s : shares) {
    // Later maps reuse the same objects and only change their indexes, so pointers to them stay
    // valid.
    if (!exist) *s.object = SolidColor::withColorIndex(uint16_t(s.index));
    (*s.object)->colorIndex(uint16_t(s.index));
    (*s.object)->inverseColorIndex(uint16_t(s.inverse));
  }
  return this;
}

ColorMap* ColorMap::defineNamedColors(int32_t scheme) {
  // The number is cut to 8 bits, as in the stored settings. An unknown scheme, like the grey scale
  // one, leaves names and entries as they are.
  switch (uint8_t(scheme)) {
    case kSchemeBW: return setupBWColors();
    case kSchemeGreyScale: return setupGreyScaleColors();
    case kSchemeReal: return setupRealColors();
    case kSchemeGrey: return setupGreyColors();
    default: return this;
  }
}

ColorMap* ColorMap::setDisplayColors() {
  // Under the real and grey schemes this writes every named entry again, which undoes the reversal
  // of setPrintColors without a saved copy. Colours given by setBasicColor are replaced by the
  // scheme's as well.
  defineNamedColors(g_display_scheme);
  return defineColorSets(g_display_scheme);
}

// Colours that suit a dark screen but not paper are reversed; the names keep their indexes.
void ColorMap::reverseForPaper() {
  // Works on the named indexes, so the scheme must be placed first. In the real and grey schemes
  // text shares the white index and so turns black along with it.
  place(whiteIndex_, 0, 0, 0);
  place(blackIndex_, 1, 1, 1);
  place(backgroundIndex_, 1, 1, 1);
  place(background3DIndex_, 1, 1, 1);
  place(hilite3DIndex_, 0, 0, 0);
  place(shadow3DIndex_, 0, 0, 0);
}

ColorMap* ColorMap::setPrintColors() {
  defineNamedColors(g_print_scheme);
  defineColorSets(g_print_scheme);
  reverseForPaper();
  // Has to follow the scheme, which would otherwise overwrite the black. The grey scheme gives red
  // the level 1.0, for example, which would not show on white paper.
  if (g_print_scheme == kSchemeGrey || g_print_scheme == kSchemeGreyScale)
    for (int16_t i : {redIndex_, greenIndex_, blueIndex_, cyanIndex_, yellowIndex_, orangeIndex_}) place(i, 0, 0, 0);
  return this;
}

namespace {
// The schemes place their named colours from index 2 in this order.
struct NamedSlot {
  // The int16_t parameter selects the setter among the two overloads of each name.
  ColorMap* (ColorMap::*set)(int16_t);
  float real[3];
  float grey;
};
// The position fixes the index: red gets 2, orange 7 and the 3-D shadow 15. Adding or moving a row
// shifts the later indexes and affects the count of animated colours and the greys at 16 and 17.
const NamedSlot kNamedSlots[] = {
    {&ColorMap::redIndex, {0.9f, 0, 0}, 1.0f},
    {&ColorMap::greenIndex, {0, 0.9f, 0}, 0.9f},
    {&ColorMap::blueIndex, {0, 0, 1}, 0.8f},
    {&ColorMap::cyanIndex, {0, 0.95f, 0.95f}, 0.7f},
    {&ColorMap::yellowIndex, {0.95f, 0.95f, 0}, 0.6f},
    {&ColorMap::orangeIndex, {1, 0.55f, 0}, 0.5f},
    {&ColorMap::text2Index, {0.94f, 0.94f, 0.74f}, 0.95f},
    {&ColorMap::desktopIndex, {0.1f, 0.2f, 0.2f}, 0.2f},
    {&ColorMap::foregroundIndex, {0, 0.71f, 0.71f}, 0.85f},
    {&ColorMap::backgroundIndex, {0, 0.25f, 0.25f}, 0.25f},
    {&ColorMap::borderIndex, {0, 0.53f, 0.63f}, 0.35f},
    {&ColorMap::hilite3DIndex, {0.2f, 0.47f, 0.6f}, 0.45f},
    {&ColorMap::background3DIndex, {0, 0.35f, 0.45f}, 0.35f},
    {&ColorMap::shadow3DIndex, {0, 0.2f, 0.27f}, 0.25f},
};
// Indexes 0 and 1 hold black and white.
constexpr int16_t kFirstNamedSlot = 2;
// Covers indexes 7 to 15 and must match the rows of kNamedSlots from orange on.
constexpr int32_t kAnimatedNamedColors = 9;  // orange to the 3-D shadow
}  // namespace

// Grey levels of the two named greys; with 256 colours they sit between the colour sets.
static void place_named_greys(ColorMap* m, int n) {
  const bool small = n == 256;
  // Without 256 colours the greys follow directly after the named slots 2 to 15.
  const int16_t dark = small ? 127 : 16, light = small ? 191 : 17;
  m->setColorAtTo(dark, 0.3f, 0.3f, 0.3f);
  m->setColorAtTo(light, 0.5f, 0.5f, 0.5f);
  m->darkGreyIndex(dark);
  m->lightGreyIndex(light);
}

// The schemes have no magenta of their own; the inverse pairs follow from the colours placed.
static void common_tail(ColorMap* m) {
  // Must run after the named slots and white are set, since it only copies indexes. Magenta comes
  // first because orange takes it as its inverse: with yellow at 6, magenta and the inverse of
  // orange are both 6, and the inverse of magenta is orange's 7.
  m->magentaIndex(m->yellowIndex());
  m->redInverseIndex(m->greenIndex());
  m->greenInverseIndex(m->redIndex());
  m->blueInverseIndex(m->cyanIndex());
  m->cyanInverseIndex(m->blueIndex());
  m->yellowInverseIndex(m->greenIndex());
  m->magentaInverseIndex(m->orangeIndex());
  m->orangeInverseIndex(m->magentaIndex());
  m->textIndex(m->whiteIndex());
}

ColorMap* ColorMap::setupRealColors() {
  const int n = gp_numColors();
  place(0, 0, 0, 0);
  blackIndex(0);
  place(1, 1, 1, 1);
  if (n == 256) {
    // Index 1 stays a second, unnamed white; pure white is the last entry.
    place(255, 1, 1, 1);
    // common_tail later gives this index to text too.
    whiteIndex(255);
  } else {
    whiteIndex(1);
  }
  // The index is used for the entry and then handed to the setter, which advances it: red is
  // placed at 2, green at 3 and so on to 15.
  int16_t i = kFirstNamedSlot;
  for (const NamedSlot& s : kNamedSlots) {
    place(i, s.real[0], s.real[1], s.real[2]);
    (this->*s.set)(i++);
  }
  // Needs the loop above, which sets orangeIndex_.
  gp_setPaletteFlags(orangeIndex_, kAnimatedNamedColors, 1);
  place_named_greys(this, n);
  common_tail(this);
  return this;
}

ColorMap* ColorMap::setupGreyColors() {
  const int n = gp_numColors();
  place(0, 0, 0, 0);
  blackIndex(0);
  place(1, 1, 1, 1);
  // White stays at 1 here whatever the number of colours, unlike in setupRealColors. The named
  // slots keep the same numbers, so switching between the two schemes changes what those indexes
  // show and not which names they have.
  whiteIndex(1);
  int16_t i = kFirstNamedSlot;
  for (const NamedSlot& s : kNamedSlots) {
    place(i, s.grey, s.grey, s.grey);
    (this->*s.set)(i++);
  }
  place_named_greys(this, n);
  common_tail(this);
  return this;
}

// Black and white only: the array's first entries become black without touching the palette, and
// the names fall on them so that every colour draws black on a white background.
ColorMap* ColorMap::setupBWColors() {
  // The qualified call skips the override that writes the palette. Entries 0 to 9 cover every
  // index given out below, the highest being white's 9.
  for (int32_t i = 0; i <= 9; ++i) ColorArray::setColorAtTo(i, 0, 0, 0);
  redIndex(1);
  greenIndex(3);
  blueIndex(2);
  cyanIndex(3);
  yellowIndex(4);
  magentaIndex(1);
  orangeIndex(4);
  whiteIndex(9);
  blackIndex(0);
  // The inverses copy indexes set above, so they come after them: red gets 3, green 1 and blue 4.
  // Names not set in this method, such as border and the 3-D colours, keep the index they had.
  redInverseIndex(greenIndex_);
  greenInverseIndex(redIndex_);
  blueInverseIndex(orangeIndex_);
  cyanInverseIndex(magentaIndex_);
  yellowInverseIndex(magentaIndex_);
  magentaInverseIndex(cyanIndex_);
  orangeInverseIndex(blueIndex_);
  textIndex(blackIndex_);
  foregroundIndex(blackIndex_);
  backgroundIndex(whiteIndex_);
  desktopIndex(5);
  return this;
}

ColorMap* ColorMap::defaultColorMap() {
  // Reads the platform's colour flag again; without colour the display scheme is not consulted.
  colorSupport(gp_colorDisplay);
  return colorSupport() ? defineNamedColors(g_display_scheme) : setupBWColors();
}

ColorMap* ColorMap::processColorMap() {
  // Sends stored entries to the palette again. It calls gp_setcolor directly because the table
  // already holds the values, and the slot number serves as the colour index.
  if (!colorSupport()) return this;
  windowId* w = window_record(window_);
  for (int32_t i = 0; i < numberOfColors() && uint32_t(i) < capacity(); ++i) {
    const colorEntry& e = elements()[i];
    gp_setcolor(w, i, color_byte(e.red), color_byte(e.green), color_byte(e.blue));
  }
  return this;
}

// ---- finding colours

int32_t ColorMap::findColor(float r, float g, float b) {
  // Bright components must match more closely: for 0.9, 0.3, 0 the tolerances are 0.1, 0.2, 0.2.
  auto tolerance = [](float c) { return c > 0.5f ? 0.1f : 0.2f; };
  return findColorDeltas(r, g, b, tolerance(r), tolerance(g), tolerance(b));
}

int32_t ColorMap::findColorDeltas(float r, float g, float b, float dr, float dg, float db) {
  // The platform takes each component followed by its tolerance, both scaled to bytes, so 0.1
  // becomes 26 and 0.2 becomes 51.
  return gp_findColorWithin(window_record(window_), color_byte(r), color_byte(dr), color_byte(g), color_byte(dg),
                            color_byte(b), color_byte(db));
}

int32_t ColorMap::colorIndexForFrom(int32_t index, ColorArray* other) {
  // Falls back to the index of black, or to 0 before the shared colours exist.
  if (!other) return stdBlack ? stdBlack->colorIndex() : 0;
  // An index the other array lacks reads as 0, 0, 0, so the search is then for black.
  float r = other->redValueAt(index), g = other->greenValueAt(index), b = other->blueValueAt(index);
  // Wider than in findColor, since a rough match is preferred to the black fallback.
  auto tolerance = [](float c) { return c > 0.6f ? 0.3f : 0.5f; };
  int32_t found = findColorDeltas(r, g, b, tolerance(r), tolerance(g), tolerance(b));
  if (found != -1) return found;
  return stdBlack ? stdBlack->colorIndex() : 0;
}

// ---- grey highlight

int32_t ColorMap::greyIndexOf(float percent) const {
  // Maps 0 to 100 percent onto the first to last grey of colour set 0, rounded. For a set of 11
  // greys from index 20, 50 percent gives 20 + 10 * 0.5 + 0.5, cut to 25.
  const uint16_t s = uint16_t(colorSetStart(0)), z = uint16_t(colorSetSize(0));
  return int32_t(double(s) + double(z - 1) * (double(percent) / 100.0) + 0.5);
}

void ColorMap::paintGrey(int32_t index, SolidColor* color) {
  // Without a colour the grey stays, so a null colour leaves the plain greys.
  if (color) setColorAtTo(index, color->redValue(), color->greenValue(), color->blueValue());
}

ColorMap* ColorMap::setGreyHighlightPercentUsing(float percent, SolidColor* color) {
  // With highlighting off nothing is stored, painted or announced.
  if (highlightMode_ == 0) return this;
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  greyHighlightPercent_ = percent;
  // At 30 percent, mode 2 covers 30 to 100, mode 3 covers 0 to 30, and other non-zero modes mark
  // the single grey at 30.
  float from = percent, to = percent;
  if (highlightMode_ == 2) to = 100;
  if (highlightMode_ == 3) from = 0;
  setGreyHighlightFromToUsing(from, to, color);
  // Announced last, when the percentage and the entries are already new.
  changed(sel<"setGreyHighlightPercent:using:">);
  return this;
}

ColorMap* ColorMap::setGreyHighlightFromToUsing(float p1, float p2, SolidColor* color) {
  const uint16_t s = uint16_t(colorSetStart(0)), z = uint16_t(colorSetSize(0));
  // Restores the plain greys first, so the previous band does not remain beside the new one.
  setGreysFrom(int16_t(z), int16_t(s));
  // Also reached in mode 2 at 100 percent and in mode 3 at 0, where the band shrinks to one grey.
  if (p1 == p2) {
    paintGrey(greyIndexOf(p1), color);
  } else {
    // The outer ends are taken exactly from the set. With 11 greys from index 20, a band from 30
    // to 100 percent paints 23 to 30.
    int32_t first = p1 == 0 ? s : greyIndexOf(p1);
    int32_t last = p2 == 100 ? s + z - 1 : greyIndexOf(p2);
    for (int32_t i = first; i <= last; ++i) paintGrey(i, color);
  }
  gp_releasePointer();
  return this;
}

ColorMap* ColorMap::setHighlightMode(int32_t mode) {
  // Clears the old band before the mode changes. The new mode paints nothing until the next
  // setGreyHighlightPercentUsing.
  if (highlightMode_ != 0) removeGreyHighlight();
  highlightMode_ = int8_t(mode);
  changed(sel<"setHighlightMode:">);
  return this;
}

ColorMap* ColorMap::removeGreyHighlight() {
  setGreysFrom(int16_t(colorSetSize(0)), int16_t(colorSetStart(0)));
  // -1 lies outside the clamped range 0 to 100 and so stands for no highlight. The mode itself is
  // kept.
  greyHighlightPercent_ = -1.0f;
  return this;
}

// ---- 3-D colours

ColorMap* ColorMap::setBasicColorset(int32_t n) {
  // Each set lists background, highlight and shadow in that order. Set 0 repeats the 3-D colours
  // of the real scheme, so it restores them after a change.
  static const float kSets[2][3][3] = {
      {{0, 0.35f, 0.45f}, {0.2f, 0.47f, 0.6f}, {0, 0.2f, 0.27f}},
      {{0.5f, 0.5f, 0.5f}, {0.6f, 0.6f, 0.6f}, {0.4f, 0.4f, 0.4f}},
  };
  if (n != 0 && n != 1) return this;
  const auto& s = kSets[n];
  place(background3DIndex_, s[0][0], s[0][1], s[0][2]);
  place(hilite3DIndex_, s[1][0], s[1][1], s[1][2]);
  place(shadow3DIndex_, s[2][0], s[2][1], s[2][2]);
  return this;
}

ColorMap* ColorMap::setBasicColor(float r, float g, float b) {
  // Clamped first, so the highlight and shadow are derived from the colour actually placed.
  auto unit = [](float c) { return c < 0 ? 0.0f : c > 1 ? 1.0f : c; };
  float c[3] = {unit(r), unit(g), unit(b)}, hi[3], lo[3];
  for (int k = 0; k < 3; ++k) {
    // A component of 0.5 gives 0.55 for the highlight and 0.425 for the shadow; 0.95 would give
    // 1.045 and is held at 1.
    hi[k] = float(std::min(double(c[k]) * 1.1, 1.0));
    lo[k] = float(double(c[k]) * 0.85);
  }
  place(background3DIndex_, c[0], c[1], c[2]);
  place(hilite3DIndex_, hi[0], hi[1], hi[2]);
  place(shadow3DIndex_, lo[0], lo[1], lo[2]);
  return this;
}

void ColorMap::getBasicColor(float* r, float* g, float* b) const {
  // Read from the entry, not from a saved value, so after setPrintColors in the real or grey
  // scheme the answer is the white placed for paper. Null pointers are skipped.
  if (r) *r = redValueAt(background3DIndex_);
  if (g) *g = greenValueAt(background3DIndex_);
  if (b) *b = blueValueAt(background3DIndex_);
}

ColorMap* ColorMap::dumpColorMap(FILE* file) {
  if (!file) return this;
  // The values come from this table, not from the palette. An index without an entry prints as
  // zeros, so both blocks keep one line per colour.
  const int n = gp_numColors();
  for (int i = 0; i < n; ++i)
    std::fprintf(file, "#%.4x%.4x%.4x\n", dump_word(redValueAt(i)), dump_word(greenValueAt(i)),
                 dump_word(blueValueAt(i)));
  for (int i = 0; i < n; ++i)
    std::fprintf(file, "{ 0x%.4x, 0x%.4x, 0x%.4x },\n", dump_word(redValueAt(i)), dump_word(greenValueAt(i)),
                 dump_word(blueValueAt(i)));
  return this;
}

// ---- the capture's switch

void gp_setPrintColors() {
  // With no current map only the gp_sync call is made.
  if (ColorMap* m = ColorMap::current()) m->setPrintColors();
  gp_sync(0);
}

void gp_setDisplayColors() {
  // Uses the display scheme as set at this moment, which may differ from the one the map was
  // created with.
  if (ColorMap* m = ColorMap::current()) m->setDisplayColors();
  gp_sync(0);
}
