// Small by-name questions and colour lookups shared by the filled plot's source files.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "plots/tidegraph/tg_plot2d.h"
#include "plots/tidegraph/tg_types.h"
#include "runtime/ask.h"
#include "runtime/object.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_types.h"
#include "toolkit/graphics/color_map.h"

namespace fcplot {

// A unit abbreviation into a ten-character field: nine characters at most, then the terminator; a
// longer one is cut.
inline void copy_text(char* out, const char* in) { std::snprintf(out, 10, "%.9s", in ? in : ""); }

// A double truncated toward zero into 32 bits; values beyond the range stop at its ends rather
// than wrap, and a value that is no number gives 0.
inline int32_t trunc_int(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return int32_t(v);
}

// The colour index of one of the colour map's named colours; 0 without a colour map.
inline int32_t named(int16_t (ColorMap::*which)() const) {
  const ColorMap* m = ColorMap::current();
  return m ? m->colorIndexAt((m->*which)()) : 0;
}

// The display unit of one axis of a map plot (lateral or height): the units manager's choice when
// the converter reaches it, else waves per radius for phase counts per pixel when it can, else the
// internal unit; its factor from the internal unit, its decimals, and the axis text (the cell's
// abbreviation, else the unit's), cut to 9 characters into a 10-character field.
void axis_units(const char* plot, bool lateral, rt::Object* converter, rt::Object* manager, int32_t internal,
                int32_t prec, const char* abbrev, int32_t* unit, double* factor, int16_t* dec, char* text);

// Where a picture of dw x dh points goes in an area of A x H pixels: reduced by the smallest whole
// factor that makes it fit, else enlarged by the largest factor up to 50 that fits, and centred.
// The zoom code is 0 one to one, n for an enlargement n, -r for a reduction r.
struct PictureFit {
  int reduce = 1, magnify = 1;
  int16_t zoomCode = 0;
  PT origin = 0, size = 0;
};
PictureFit fit_picture(int dw, int dh, int A, int H);
// A zoomed data window that the whole-number factors leave one to one in an area with room for
// more would show no larger than unzoomed: it is enlarged by the largest fraction m / r (r from 2
// to 8, in lowest terms) that fits, so that it fills the plot area. The picture is then drawn
// from a copy sampled to its size (zoom code 0), each plot pixel showing the data point under its
// place. Answers false, leaving the fit as it was, when the factors are not one to one or no
// fraction enlarges.
bool fit_fraction(int dw, int dh, int A, int H, PictureFit* f);

// Fills an inclusive rectangle of the image (x right, y down from the top-left), clipped to it.
void fill_rect(tg_smd_buffer* b, int x0, int y0, int x1, int y1, int32_t color);

// The slicing hit tests: a point near another (approximate distance below 10 pixels) and a point
// on a line (within one pixel).
inline bool near(PT a, PT b) { return tg_approx_distance(pt_x(a), pt_y(a), pt_x(b), pt_y(b)) < 10; }
inline bool on_line(PT a, PT b, PT p) {
  return tg_near_segment(pt_x(a), pt_y(a), pt_x(b), pt_y(b), pt_x(p), pt_y(p), 1.0) != 0;
}

// Where the press that started a click or a drag happened (absolute): the press event's own
// position, which the pointer may have left by the time the press is handled.
inline PT clickPoint() { return gp_currentEvent.position; }

// The press of a click in the line, circle, point and polyline modes: with both keys held, Ctrl
// (the left one) wins over Shift.
struct SliceClick {
  PT at;
  bool ctrl, shift;
};
inline SliceClick slice_click() {
  const uint32_t m = gp_currentEvent.modifiers;
  const bool ctrl = (m & kModLeftControl) != 0;
  return {clickPoint(), ctrl, !ctrl && (m & kModShift) != 0};
}

// Refusals shown for a second while slicing.
inline constexpr const char* kShiftNothing = " Shift key does nothing \n in this slice mode ";
inline constexpr const char* kTooShort = " Line is too short \n Try again ";

}  // namespace fcplot
