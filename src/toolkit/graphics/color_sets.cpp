// The colour sets: numbered runs of colour indexes that the plots draw their colour scales with,
// rebuilt after the named colours whenever a colour scheme is applied, in the indexes the named
// colours leave free.
#include <cstdint>

#include "toolkit/graphics/color_map.h"
#include "runtime/owners.h"
#include "toolkit/platform/gp_palette.h"

struct colorSetRow {
  // Null until defineColorSets first runs, which is why colorSetName tests the pointer as well as
  // the row number.
  const char* name;
  // First colour index of the run; the set covers start to start + size - 1, so 64 with size 63
  // ends at 126.
  uint32_t start;
  int32_t size;
};

struct colorPhase {
  // Phase lengths are rounded down, so the fractions need not divide the count evenly; the
  // fraction of the fourth phase is never read.
  double fraction;  // of the whole count; the last phase takes what is left
  double from[3], to[3];
};

namespace {

constexpr int kRows = 8;
// Indexed by set number, not by build order: the first layout entry, for example, fills row 3.
colorSetRow colorSetTable[kRows];
// Counts only the sets that are built. The mask rows 6 and 7 lie beyond this count but below
// g_color_set_limit, so they can be looked up by number without being counted.
int32_t g_n_color_sets = 6;
int32_t g_color_set_limit = 8;

enum Builder { kNeons, kPastels, kGreys, kSpectrum, kGolds };

// One row of a layout: its number, start, size and builder in the other schemes.
struct LayoutRow {
  int row;
  uint32_t start;
  int32_t size;
  Builder builder;
};
// Rows in the order they are built. With 256 colours they fill the gaps the named colours leave
// (0-15, 127, 191, 255); with 5153 colours they fill everything above 17 exactly.
const LayoutRow kLayout256[] = {{3, 16, 24, kNeons},     {5, 40, 24, kPastels}, {0, 64, 63, kGreys},
                                {4, 128, 48, kSpectrum}, {2, 176, 15, kSpectrum}, {1, 192, 63, kGolds}};
// The runs must follow on without overlap, because a later builder would overwrite shared indexes:
// 18 + 1024 = 1042, and so on to 4129 + 1024 = 5153, one past the last index.
const LayoutRow kLayoutMany[] = {{3, 18, 1024, kNeons},      {5, 1042, 1024, kPastels}, {0, 2066, 1024, kGreys},
                                 {4, 3090, 1024, kSpectrum}, {2, 4114, 15, kSpectrum},  {1, 4129, 1024, kGolds}};
// The mask rows name entries of the grey and gold sets; nothing is built for them.
const colorSetRow kMaskRows[2] = {{"Mask Low", 64, 63}, {"Mask Hi", 192, 63}};
// Indexed by LayoutRow::row, so the order here must follow the set numbers and not the order of
// the layouts.
const char* const kNames[6] = {"Greys", "Golds", "Bands", "Neons", "Spectrum", "CMYK"};
const char* const kGreyNames[6] = {"Grey 1", "Grey 2", "Grey 3", "Grey 5", "Grey 4", "Grey 6"};

const float kGreyFrom[3] = {0.25f, 0.25f, 0.25f}, kGreyTo[3] = {0.98f, 0.98f, 0.98f};
const float kGoldFrom[3] = {0.55f, 0, 0}, kGoldTo[3] = {1, 1, 0};

// With 48 colours the phases get 19, 7 and 16 entries (19.2, 7.2 and 16.8 rounded down) and the
// last one the remaining 6.
const colorPhase kSpectrumPhases[4] = {{0.4, {0, 0, 1}, {0, 1, 0}},
                                       {0.15, {0, 1, 0}, {1, 1, 0}},
                                       {0.35, {1, 1, 0}, {1, 0, 0}},
                                       {0, {1, 0, 0}, {1, 0.4, 0.4}}};
const colorPhase kNeonPhases[4] = {{0.17, {1, 1, 0}, {0, 1, 0}},
                                   {0.25, {0, 1, 0}, {0, 0, 1}},
                                   {0.37, {0, 0, 1}, {1, 0, 0}},
                                   {0, {1, 0, 0}, {1, 0.75, 0.75}}};
// The end of one phase and the start of the next need not be equal, as the second and third phases
// here show; phasedColors restarts from the stored start colour.
const colorPhase kPastelPhases[4] = {{0.13, {0.5, 1, 1}, {0.05, 1, 1}},
                                     {0.37, {0.05, 1, 1}, {0.5, 0.1, 0.55}},
                                     {0.37, {0.55, 0.1, 0.5}, {0.95, 0.9, 0.06}},
                                     {0, {0.96, 0.91, 0.05}, {1, 1, 0.5}}};

const float kBands[15][3] = {{0.4f, 0, 0.64f}, {0.32f, 0, 0.7f}, {0.2f, 0, 0.8f}, {0, 0, 1},    {0, 0.48f, 0.9f},
                             {0, 0.78f, 0.78f}, {0, 0.9f, 0.5f}, {0, 1, 0},        {0.78f, 1, 0}, {1, 1, 0},
                             {1, 0.8f, 0},      {1, 0.6f, 0},    {1, 0.4f, 0},     {1, 0, 0},     {0.8f, 0, 0}};
const float kNeons24[24][3] = {
    {1, 1, 0},        {0.8f, 1, 0},       {0.5f, 1, 0},       {0, 1, 0},          {0, 0.85f, 0.3f},   {0, 0.75f, 0.4f},
    {0, 0.65f, 0.5f}, {0, 0.55f, 0.6f},   {0, 0.45f, 0.8f},   {0, 0, 1},          {0.15f, 0, 0.9f},   {0.25f, 0, 0.8f},
    {0.35f, 0, 0.7f}, {0.45f, 0, 0.6f},   {0.55f, 0, 0.5f},   {0.65f, 0, 0.4f},   {0.75f, 0, 0.3f},   {0.85f, 0, 0.2f},
    {1, 0, 0},        {1, 0.3f, 0.3f},    {1, 0.45f, 0.45f},  {1, 0.55f, 0.55f},  {1, 0.65f, 0.65f},  {1, 0.75f, 0.75f}};
const float kPastels24[24][3] = {
    {0.5f, 1, 1},          {0.3f, 1, 1},          {0.05f, 1, 1},         {0.1f, 0.9f, 0.95f},   {0.15f, 0.8f, 0.9f},
    {0.2f, 0.7f, 0.85f},   {0.25f, 0.6f, 0.8f},   {0.3f, 0.5f, 0.75f},   {0.35f, 0.4f, 0.7f},   {0.4f, 0.3f, 0.65f},
    {0.45f, 0.2f, 0.6f},   {0.5f, 0.1f, 0.55f},   {0.55f, 0.1f, 0.5f},   {0.6f, 0.2f, 0.45f},   {0.65f, 0.3f, 0.4f},
    {0.7f, 0.4f, 0.35f},   {0.75f, 0.5f, 0.3f},   {0.8f, 0.6f, 0.25f},   {0.85f, 0.7f, 0.2f},   {0.9f, 0.8f, 0.15f},
    {0.95f, 0.9f, 0.1f},   {1, 1, 0.05f},         {1, 1, 0.3f},          {1, 1, 0.5f}};

// Tests the array size as well as the variable limit, so raising the limit alone cannot make the
// accessors read past the table.
bool row_ok(int32_t n) { return n >= 0 && n < g_color_set_limit && n < kRows; }

}  // namespace

int32_t ColorMap::nColorSets() { return g_n_color_sets; }
const char* ColorMap::colorSetName(int32_t n) { return row_ok(n) && colorSetTable[n].name ? colorSetTable[n].name : ""; }
int32_t ColorMap::colorSetSize(int32_t n) { return row_ok(n) ? colorSetTable[n].size : 0; }
int32_t ColorMap::colorSetStart(int32_t n) { return row_ok(n) ? int32_t(colorSetTable[n].start) : 0; }

// Only the low byte of the scheme is compared. Any colour count other than 256 selects the large
// layout, whose indexes run up to 5152, so the palette must have room for them.
ColorMap* ColorMap::defineColorSets(int32_t scheme) {
  const int n = gp_numColors();
  const bool grey = uint8_t(scheme) == kSchemeGrey;
  for (colorSetRow& r : colorSetTable) r = colorSetRow{"", 0, 0};
  const bool small = n == 256;
  const LayoutRow* layout = small ? kLayout256 : kLayoutMany;
  for (int k = 0; k < 6; ++k) {
    const LayoutRow& l = layout[k];
    colorSetTable[l.row] = colorSetRow{grey && small ? kGreyNames[l.row] : kNames[l.row], l.start, l.size};
    // The builders take 16-bit arguments; the largest values in the layouts, start 4129 and size
    // 1024, fit.
    const auto size = int16_t(l.size), start = int16_t(l.start);
    // In the grey scheme all six sets become grey ramps, the 15-entry one included. Each starts
    // again at the dark end, while its start and size stay as in the coloured schemes.
    switch (grey ? kGreys : l.builder) {
      case kNeons: setNeonsFrom(size, start); break;
      case kPastels: setPastelsFrom(size, start); break;
      case kGreys: setGreysFrom(size, start); break;
      case kSpectrum: setSpectrumFrom(size, start); break;
      case kGolds: setGoldsFrom(size, start); break;
    }
    // The grey ramp may be animated for the grey highlight.
    if (l.row == 0 && small) gp_setPaletteFlags(int(l.start), l.size, 1);
  }
  colorSetTable[6] = kMaskRows[0];
  colorSetTable[7] = kMaskRows[1];
  g_n_color_sets = 6;
  g_color_set_limit = 8;
  return this;
}

// From colour a to colour b over n indexes, both ends included, accumulated in single precision
// as the stored tables were made.
void ColorMap::rampColors(int32_t n, int32_t start, const float a[3], const float b[3]) {
  if (n <= 0) return;
  float c[3] = {a[0], a[1], a[2]}, step[3] = {0, 0, 0};
  // A single entry keeps the zero step and gets colour a; dividing by n - 1 would otherwise divide
  // by zero.
  if (n > 1)
    for (int k = 0; k < 3; ++k) step[k] = (b[k] - a[k]) / float(n - 1);
  for (int32_t i = 0; i < n; ++i) {
    // The first entry is stored exactly as a. Later ones add up rounding, so the last may differ
    // from b in its final digits; computing a + i * step instead would change the stored values
    // slightly.
    if (i > 0)
      for (int k = 0; k < 3; ++k) c[k] = c[k] + step[k];
    setColorAtTo(start + i, c[0], c[1], c[2]);
  }
}

// Four phases, each from its own start colour towards (never reaching) its end colour, in double
// precision.
void ColorMap::phasedColors(int32_t n, int32_t start, const colorPhase* phases) {
  int32_t counts[4], used = 0;
  // For 1024 neons this gives 174, 256 and 378, together 808, which leaves 216 for the last phase.
  // Giving it the remainder makes the four counts add up to n exactly.
  for (int p = 0; p < 3; ++p) used += counts[p] = int32_t(double(n) * phases[p].fraction);
  counts[3] = n - used;
  int32_t index = start;
  for (int p = 0; p < 4; ++p) {
    const colorPhase& ph = phases[p];
    double c[3] = {ph.from[0], ph.from[1], ph.from[2]}, step[3];
    // Dividing by the count and not by count - 1 keeps the end colour out, so a colour shared by
    // two neighbouring phases is not stored twice at the join. An empty phase gets a zero step and
    // stores nothing.
    for (int k = 0; k < 3; ++k) step[k] = counts[p] > 0 ? (ph.to[k] - ph.from[k]) / counts[p] : 0;
    for (int32_t i = 0; i < counts[p]; ++i) {
      if (i > 0)
        for (int k = 0; k < 3; ++k) c[k] += step[k];
      setColorAtTo(index++, float(c[0]), float(c[1]), float(c[2]));
    }
  }
}

// The table must hold at least n rows, as nothing checks this; the callers pass the exact length
// of their tables.
void ColorMap::tableColors(int32_t start, const float (*table)[3], int32_t n) {
  for (int32_t i = 0; i < n; ++i) setColorAtTo(start + i, table[i][0], table[i][1], table[i][2]);
}

ColorMap* ColorMap::setGreysFrom(int16_t n, int16_t start) {
  // Going through uint16_t keeps a start above 32767 from turning into a negative index when it
  // widens to 32 bits.
  rampColors(n, uint16_t(start), kGreyFrom, kGreyTo);
  return this;
}

ColorMap* ColorMap::setGoldsFrom(int16_t n, int16_t start) {
  rampColors(n, uint16_t(start), kGoldFrom, kGoldTo);
  return this;
}

// The first entry is black and the ramp takes the other n - 1: with 63 entries from 64, index 64
// is black and 65 to 126 run from 0.2 to 0.95. With n of 1 the ramp is empty.
ColorMap* ColorMap::setLowMasksFrom(int16_t n, int16_t start) {
  static const float kLowFrom[3] = {0.2f, 0.2f, 0.2f}, kLowTo[3] = {0.95f, 0.95f, 0.95f};
  if (n < 1) return this;
  setColorAtTo(uint16_t(start), 0, 0, 0);
  rampColors(n - 1, uint16_t(start) + 1, kLowFrom, kLowTo);
  return this;
}

// Takes an array of three floats per colour index and writes only the entries of the two mask
// rows, 64 to 126 and 192 to 254; the rest keep the caller's values. If no scratch map can be
// made, nothing is written.
void ColorMap::maskScales(float* rgb256) {
  if (!rgb256) return;
  rt::Owned<ColorMap> scratch(static_cast<ColorMap*>(ColorArray::create(staticClass(), 256)));
  ColorMap* m = scratch.get();
  if (!m) return;
  // Must come before the two mask builders, so that the flag is already set when they store their
  // colours.
  m->offPalette_ = true;
  m->setLowMasksFrom(int16_t(kMaskRows[0].size), int16_t(kMaskRows[0].start));
  m->setHiMasksFrom(int16_t(kMaskRows[1].size), int16_t(kMaskRows[1].start));
  for (const colorSetRow& row : kMaskRows)
    for (int32_t i = 0; i < row.size; ++i) {
      const int32_t index = int32_t(row.start) + i;
      // Index 64 lands at floats 192 to 194, and the highest index, 254, ends at float 764.
      float* c = rgb256 + 3 * index;
      c[0] = m->redValueAt(index), c[1] = m->greenValueAt(index), c[2] = m->blueValueAt(index);
    }
}

// The size picks the method: exactly 15 copies the band table, 48 or more computes the phases, and
// anything else reports an error and stores no colours.
ColorMap* ColorMap::setSpectrumFrom(int16_t n, int16_t start) {
  if (n == 15) {
    tableColors(uint16_t(start), kBands, 15);
  } else if (n < 48) {
    error("bad spectrum size");
  } else {
    phasedColors(n, uint16_t(start), kSpectrumPhases);
  }
  return this;
}

// The 24-entry table serves the 256-colour layout; larger sizes are computed from the phases.
// Below 24 the error is reported and no colours are stored.
ColorMap* ColorMap::setNeonsFrom(int16_t n, int16_t start) {
  if (n < 24) error("bad number of neons");
  else if (n == 24) tableColors(uint16_t(start), kNeons24, 24);
  else phasedColors(n, uint16_t(start), kNeonPhases);
  return this;
}

ColorMap* ColorMap::setPastelsFrom(int16_t n, int16_t start) {
  if (n < 24) error("bad number of pastels");
  else if (n == 24) tableColors(uint16_t(start), kPastels24, 24);
  else phasedColors(n, uint16_t(start), kPastelPhases);
  return this;
}
