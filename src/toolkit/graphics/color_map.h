// The colour map: what colour each colour index shows. One entry per palette index (slot i holds
// index i), every change mirrored into the platform palette; 27 named indexes filled by one of
// four colour schemes (one for the screen, one for printed and saved images); 20 shared
// SolidColor objects kept in step with the names; the colour sets the plots draw their scales
// with; the grey highlight band of the filled maps; and colour lookup by value within tolerances.
#pragma once
#include <cstdint>
#include <cstdio>

#include "toolkit/graphics/color_array.h"

class DispMedium;
class SolidColor;
struct colorPhase;

// name, the shared colour object it updates, and whether the name is that object's inverse.
#define TS_COLOR_MAP_NAMES(X)                      \
  X(red, stdRed, 0)                                \
  X(redInverse, stdRed, 1)                         \
  X(green, stdGreen, 0)                            \
  X(greenInverse, stdGreen, 1)                     \
  X(blue, stdBlue, 0)                              \
  X(blueInverse, stdBlue, 1)                       \
  X(yellow, stdYellow, 0)                          \
  X(yellowInverse, stdYellow, 1)                   \
  X(orange, stdOrange, 0)                          \
  X(orangeInverse, stdOrange, 1)                   \
  X(magenta, stdMagenta, 0)                        \
  X(magentaInverse, stdMagenta, 1)                 \
  X(cyan, stdCyan, 0)                              \
  X(cyanInverse, stdCyan, 1)                       \
  X(black, stdBlack, 0)                            \
  X(white, stdWhite, 0)                            \
  X(text, stdText, 0)                              \
  X(text2, stdText2, 0)                            \
  X(desktop, stdDesktop, 0)                        \
  X(foreground, stdForeground, 0)                  \
  X(background, stdBackground, 0)                  \
  X(border, stdBorder, 0)                          \
  X(hilite3D, stdHilite3D, 0)                      \
  X(background3D, stdBackground3D, 0)              \
  X(shadow3D, stdShadow3D, 0)                      \
  X(lightGrey, stdLightGrey, 0)                    \
  X(darkGrey, stdDarkGrey, 0)

// The shared colour objects: created by the first colour map, re-pointed by every later one,
// never freed.
extern SolidColor *stdBlack, *stdWhite, *stdRed, *stdGreen, *stdBlue, *stdCyan, *stdYellow, *stdOrange, *stdMagenta,
    *stdText, *stdText2, *stdDesktop, *stdForeground, *stdBackground, *stdBorder, *stdHilite3D, *stdBackground3D,
    *stdShadow3D, *stdLightGrey, *stdDarkGrey;

// The colour schemes by number.
enum : uint8_t { kSchemeBW = 0, kSchemeGreyScale = 1, kSchemeReal = 2, kSchemeGrey = 3 };

class ColorMap : public ColorArray {
  TS_OBJECT(ColorMap)
 public:
  ColorMap() = default;
  explicit ColorMap(rt::ArchiveInit) {}

  // ---- process-wide settings
  static void displayColorScheme(int32_t n);
  static int32_t displayColorScheme();
  static void printColorScheme(int32_t n);
  static int32_t printColorScheme();
  // "-printgrey" and "-imagegrey" make printed and saved images grey.
  static void applyStartupOptions();
  // Once per process: the platform layer up (a failure is reported as a runtime error) and the
  // start-up colour options applied; again only when the platform layer went down.
  static void startGraphics();
  static void colorMapName(const char* name);
  static const char* colorMapName();
  // The map of a display: gp_numColors entries, the display scheme's colours and colour sets.
  static ColorMap* createFor(DispMedium* display);
  // The map the screen shows (the last one created and not yet freed), or null.
  static ColorMap* current();

  bool sharable() const override { return false; }
  void terminate() override;
  void disownLinks() override;

  DispMedium* window() const { return window_; }
  ColorMap* window(DispMedium* w);

  // Slot i holds index i: the index itself inside the map, else -1.
  int32_t findColorIndex(int32_t index) const override;
  // The platform palette entry first (-1 when the platform refuses the index), then the entry.
  int32_t setColorAtTo(int32_t index, float r, float g, float b) override;
  // setColorAtTo, then putColorMap when it succeeded.
  int32_t putColorAtTo(int32_t index, float r, float g, float b);
  ColorMap* putColorMap();

  // ---- named colours and schemes
#define TS_RT_NAMED_ACCESSORS(name, object, inverse) \
  int16_t name##Index() const { return name##Index_; } \
  ColorMap* name##Index(int16_t index);
  TS_COLOR_MAP_NAMES(TS_RT_NAMED_ACCESSORS)
#undef TS_RT_NAMED_ACCESSORS

  ColorMap* initializeColorsStruct();
  ColorMap* defineNamedColors(int32_t scheme);
  ColorMap* setDisplayColors();
  ColorMap* setPrintColors();
  ColorMap* setupBWColors();
  ColorMap* setupGreyScaleColors() { return this; }
  ColorMap* setupRealColors();
  ColorMap* setupGreyColors();
  ColorMap* defaultColorMap();
  ColorMap* processColorMap();

  // ---- colour sets (color_sets.cpp)
  ColorMap* defineColorSets(int32_t scheme);
  static int32_t nColorSets();
  static const char* colorSetName(int32_t n);
  static int32_t colorSetSize(int32_t n);
  static int32_t colorSetStart(int32_t n);
  ColorMap* setGreysFrom(int16_t n, int16_t start);
  ColorMap* setGoldsFrom(int16_t n, int16_t start);
  // The mask scales: the high masks are the golds; the low masks black at start, then greys.
  ColorMap* setHiMasksFrom(int16_t n, int16_t start) { return setGoldsFrom(n, start); }
  ColorMap* setLowMasksFrom(int16_t n, int16_t start);
  // The two mask scales as an 8-bit memory device shows them: the low masks' colours in entries
  // 64-126 and the high masks' in 192-254 of a table of 256 red, green, blue triplets, built
  // without touching the palette; the other entries are left as they are.
  static void maskScales(float* rgb256);
  ColorMap* setSpectrumFrom(int16_t n, int16_t start);
  ColorMap* setNeonsFrom(int16_t n, int16_t start);
  ColorMap* setPastelsFrom(int16_t n, int16_t start);

  // ---- finding colours
  int32_t findColor(float r, float g, float b);
  int32_t findColorDeltas(float r, float g, float b, float dr, float dg, float db);
  int32_t colorIndexForFrom(int32_t index, ColorArray* other);

  // ---- grey highlight of the grey colour set
  ColorMap* setGreyHighlightPercentUsing(float percent, SolidColor* color);
  float greyHighlightPercent() const { return greyHighlightPercent_; }
  ColorMap* setHighlightMode(int32_t mode);
  int32_t highlightMode() const { return highlightMode_; }
  ColorMap* setGreyHighlightFromToUsing(float p1, float p2, SolidColor* color);
  ColorMap* removeGreyHighlight();

  // ---- 3-D colours
  ColorMap* setBasicColorset(int32_t n);
  ColorMap* setBasicColor(float r, float g, float b);
  void getBasicColor(float* r, float* g, float* b) const;

  // Writes the map as text: n "#rrrrggggbbbb" lines, then n "{ 0x..., 0x..., 0x... }," lines.
  ColorMap* dumpColorMap(FILE* file);

 private:
  ColorMap* place(int32_t index, float r, float g, float b);
  void reverseForPaper();
  int32_t greyIndexOf(float percent) const;
  void paintGrey(int32_t index, SolidColor* color);
  void rampColors(int32_t n, int32_t start, const float a[3], const float b[3]);
  void phasedColors(int32_t n, int32_t start, const colorPhase* phases);
  void tableColors(int32_t start, const float (*table)[3], int32_t n);

  DispMedium* window_ = nullptr;
  // A scratch map whose entries never reach the platform palette.
  bool offPalette_ = false;
#define TS_RT_NAMED_FIELD(name, object, inverse) int16_t name##Index_ = 0;
  TS_COLOR_MAP_NAMES(TS_RT_NAMED_FIELD)
#undef TS_RT_NAMED_FIELD
  float greyHighlightPercent_ = -1.0f;
  int8_t highlightMode_ = 0;
};

// The capture's switch of the screen's colour map to the print or the display scheme.
void gp_setPrintColors();
void gp_setDisplayColors();
