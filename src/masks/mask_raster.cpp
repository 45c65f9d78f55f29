/*
 * Every shape ends as horizontal runs of pixels. paintMask clears a plane and passes the
 * background and figures to paint, which picks the ellipse or polygon routine; both work out
 * columns row by row in doubles and hand them to span, which clips them, widens the plane's band
 * and writes the bytes. camera must come before painting, since the initial size of 0 by 0 clips
 * everything away. The bands link the calls: clearPlane makes them exact, span widens them, and
 * the next clearPlane or rowsHolding reads them.
 */
#include "masks/mask_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "masks/shape_kinds.h"

namespace {

// Sets or clears the plane's bit over n bytes, eight at a time.
void applyPlane(uint8_t* p, size_t n, uint8_t plane, bool on) {
  // The product copies the plane byte into all eight bytes of the word: 0x04 becomes
  // 0x0404040404040404. The memcpy calls below allow p at any alignment.
  const uint64_t m = 0x0101010101010101ull * plane;
  size_t i = 0;
  if (on) {
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      w |= m;
      std::memcpy(p + i, &w, 8);
    }
    for (; i < n; ++i) p[i] |= plane;
  } else {
    // Clearing a plane over the whole image mostly meets bytes that hold none of it: those are
    // only read, never written back.
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (!(w & m)) continue;
      w &= ~m;
      std::memcpy(p + i, &w, 8);
    }
    for (; i < n; ++i) p[i] &= uint8_t(~plane);
  }
}

}  // namespace

// Negative counts become 0, and an extent that is empty or reversed falls back to one pixel per
// millimetre, which avoids dividing by zero. With 1000 pixels over 0 to 10 mm the scale is 100, so
// x = 0.005 mm lands on pixel coordinate 0, the centre of the first column.
void MaskRaster::camera(int32_t width, int32_t height, float xMin, float xMax, float yMin, float yMax) {
  width_ = std::max(width, int32_t(0));
  height_ = std::max(height, int32_t(0));
  xMin_ = xMin;
  yMin_ = yMin;
  sx_ = xMax > xMin ? double(width_) / (double(xMax) - double(xMin)) : 1.0;
  sy_ = yMax > yMin ? double(height_) / (double(yMax) - double(yMin)) : 1.0;
}

void MaskRaster::forget() {
  for (Band& b : bands_) b = Band{};
}

// An image is recognised by address, height and row length only. A different buffer that reuses
// all three counts as the same image, so its owner must call forget().
void MaskRaster::follow(const MaskImage& image) {
  if (image.bits == banded_ && image.height == bandedHeight_ && image.rowBytes == bandedRowBytes_) return;
  forget();
  banded_ = image.bits;
  bandedHeight_ = image.height;
  bandedRowBytes_ = image.rowBytes;
}

bool MaskRaster::rowsHolding(const MaskImage& image, uint8_t plane, int32_t& lo, int32_t& hi) const {
  if (!image.bits || image.bits != banded_ || image.height != bandedHeight_ || image.rowBytes != bandedRowBytes_)
    return false;
  // If all the requested bits are known to be absent, this empty range (lo above hi) is returned
  // along with true, so callers must expect it.
  lo = image.height, hi = -1;
  for (int bit = 0; bit < 8; ++bit) {
    if (!(plane & (1u << bit))) continue;
    const Band& b = bands_[bit];
    if (!b.known) return false;
    // Empty bands are left out because their lo of 0 would pull the range down to row 0.
    if (b.lo <= b.hi) lo = std::min(lo, b.lo), hi = std::max(hi, b.hi);
  }
  return true;
}

void MaskRaster::clearPlane(const MaskImage& image, uint8_t plane) {
  if (!image.bits) return;
  follow(image);
  // The rows, and the columns in them, that may hold any of the plane's bits: all of them while
  // one bit is unknown.
  int32_t lo = image.height, hi = -1, left = image.rowBytes, right = -1;
  for (int bit = 0; bit < 8; ++bit) {
    if (!(plane & (1u << bit))) continue;
    const Band& b = bands_[bit];
    if (b.known && b.lo > b.hi) continue;
    // An unknown bit widens the range to the whole image, while a known one adds just its own rows
    // and columns.
    lo = std::min(lo, b.known ? b.lo : 0);
    hi = std::max(hi, b.known ? b.hi : image.height - 1);
    left = std::min(left, b.known ? b.left : 0);
    right = std::max(right, b.known ? b.right : image.rowBytes - 1);
  }
  lo = std::max(lo, int32_t(0)), hi = std::min(hi, image.height - 1);
  left = std::max(left, int32_t(0)), right = std::min(right, image.rowBytes - 1);
  if (lo <= hi && left <= right) {
    // Full-width rows lie end to end in memory, so one run covers them: with 100-byte rows, rows 3
    // to 5 are 300 bytes from offset 300. Narrower bands go row by row to leave the other columns
    // alone.
    if (left == 0 && right == image.rowBytes - 1)
      applyPlane(image.bits + size_t(lo) * size_t(image.rowBytes), size_t(image.rowBytes) * size_t(hi - lo + 1),
                 plane, false);
    else
      for (int32_t r = lo; r <= hi; ++r)
        applyPlane(image.bits + size_t(r) * size_t(image.rowBytes) + size_t(left), size_t(right - left + 1), plane,
                   false);
  }
  // The plane is now known to be empty, which is more than forget() leaves behind: from here span
  // can track exactly what gets set.
  for (int bit = 0; bit < 8; ++bit)
    if (plane & (1u << bit)) bands_[bit] = Band{true, 0, -1, 0, -1};
}

// Both x0 and x1 are included. Clipping comes before the band update, so bands never reach outside
// the image.
void MaskRaster::span(const MaskImage& image, int32_t row, int32_t x0, int32_t x1, uint8_t plane, bool on) {
  x0 = std::max(x0, int32_t(0));
  x1 = std::min(x1, std::min(width_, image.width) - 1);
  if (x0 > x1 || row < 0 || row >= image.height) return;
  // Only setting widens a band. Clearing leaves it as it was, so a band is an outer bound and may
  // include rows that no longer hold the bit.
  if (on) {
    follow(image);
    for (int bit = 0; bit < 8; ++bit) {
      Band& b = bands_[bit];
      if (!(plane & (1u << bit)) || !b.known) continue;
      // An empty band must take the new values outright: its lo and left are 0, and min would keep
      // them there. A first span on row 7, columns 3 to 9, gives exactly that row and those
      // columns.
      const bool empty = b.hi < b.lo;
      b.lo = empty ? row : std::min(b.lo, row);
      b.hi = std::max(b.hi, row);
      b.left = empty ? x0 : std::min(b.left, x0);
      b.right = empty ? x1 : std::max(b.right, x1);
    }
  }
  applyPlane(image.bits + size_t(row) * size_t(image.rowBytes) + size_t(x0), size_t(x1 - x0 + 1), plane, on);
}

void MaskRaster::paint(const MaskImage& image, Geometric* shape, uint8_t plane, bool on) {
  if (!image.bits || !shape || !shape->isVisible() || shape->is<Crosshair>()) return;
  if (shape->is<ClosedCurve>() && static_cast<ClosedCurve*>(shape)->isRegular()) {
    auto* c = static_cast<ClosedCurve*>(shape);
    // The axes are full lengths, so they are halved before scaling; the major axis runs along x.
    // An axis of 4 mm at 100 pixels per mm gives a radius of 200.
    paintEllipse(image, pixelX(c->theCenterX()), pixelY(c->theCenterY()), double(c->theMajorAxis()) / 2 * sx_,
                 double(c->theMinorAxis()) / 2 * sy_, plane, on);
    return;
  }
  paintPolygon(image, shape->points(), plane, on);
}

void MaskRaster::paintMask(const MaskImage& image, rt::OrdCltn* figures, Figure* background, uint8_t plane) {
  clearPlane(image, plane);
  const uint32_t n = figures ? figures->size() : 0;
  const bool filled = background && background->isFilled();
  if (!filled && n == 0) return;
  // The background goes first so that outlined figures can cut holes in it.
  if (filled) paint(image, background->geometric(), plane, true);
  for (uint32_t i = 0; i < n; ++i) {
    rt::Object* o = figures->at(int(i));
    if (!o || !o->is<Figure>()) continue;
    auto* f = static_cast<Figure*>(o);
    paint(image, f->geometric(), plane, f->isFilled());
  }
}

void MaskRaster::paintEllipse(const MaskImage& image, double cx, double cy, double rx, double ry, uint8_t plane,
                              bool on) {
  // Written as negated tests so that a NaN radius is rejected along with zero and negative ones.
  if (!(rx > 0) || !(ry > 0) || !std::isfinite(cx) || !std::isfinite(cy)) return;
  const int32_t r0 = int32_t(std::max(std::ceil(cy - ry), 0.0));
  const int32_t r1 = int32_t(std::min(std::floor(cy + ry), double(std::min(height_, image.height) - 1)));
  for (int32_t r = r0; r <= r1; ++r) {
    // For a centre at (10, 10) with rx 3 and ry 2, row 11 has d = 0.5 and half = 2.598, so columns
    // 8 to 12 are painted.
    const double d = (double(r) - cy) / ry;
    const double q = 1.0 - d * d;
    // Rounding at the top or bottom row can take q just below zero, where the square root would be
    // NaN.
    if (q < 0) continue;
    const double half = rx * std::sqrt(q);
    // Limits one pixel beyond either side keep the conversion to int32_t in range and still let a
    // run that is wholly outside be dropped by span.
    const double a = std::max(std::ceil(cx - half), -1.0), b = std::min(std::floor(cx + half), double(width_));
    if (a <= b) span(image, r, int32_t(a), int32_t(b), plane, on);
  }
}

// Even-odd filling at pixel centres: each edge crosses the centre lines of the rows from its lower
// end (included) to its upper end (left out), so a vertex on a centre line is counted once; a row
// is filled from each odd crossing to the next, the pixels whose centres lie from the first
// crossing on and before the second.
void MaskRaster::paintPolygon(const MaskImage& image, rt::OrdCltn* points, uint8_t plane, bool on) {
  const uint32_t n = points ? points->size() : 0;
  const int32_t rows = std::min(height_, image.height);
  if (n < 3 || rows <= 0) return;
  vertices_.resize(2 * size_t(n));
  double lo = INFINITY, hi = -INFINITY;
  for (uint32_t i = 0; i < n; ++i) {
    const auto* p = static_cast<const PointF*>(points->at(int(i)));
    vertices_[2 * i] = pixelX(p->x());
    vertices_[2 * i + 1] = pixelY(p->y());
    // One vertex that is not finite drops the whole polygon before anything is painted.
    if (!std::isfinite(vertices_[2 * i]) || !std::isfinite(vertices_[2 * i + 1])) return;
    lo = std::min(lo, vertices_[2 * i + 1]);
    hi = std::max(hi, vertices_[2 * i + 1]);
  }
  const int32_t first = int32_t(std::max(std::ceil(lo), 0.0));
  // The top is left out, as for single edges: a polygon from y 2.0 to 5.0 covers rows 2, 3 and 4.
  const int32_t last = int32_t(std::min(std::ceil(hi) - 1, double(rows - 1)));
  if (first > last) return;
  rowStart_.assign(size_t(rows) + 1, 0);
  // Count the crossings of each row, then place them.
  auto rowsOf = [&](uint32_t i, int32_t& a, int32_t& b, double& x0, double& y0, double& x1, double& y1) {
    // The last vertex joins back to the first, so the list need not repeat it.
    const uint32_t j = (i + 1) % n;
    x0 = vertices_[2 * i], y0 = vertices_[2 * i + 1], x1 = vertices_[2 * j], y1 = vertices_[2 * j + 1];
    if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1);
    // A horizontal edge gives b = a - 1 and so adds no crossing.
    a = int32_t(std::max(std::ceil(y0), double(first)));
    b = int32_t(std::min(std::ceil(y1) - 1, double(last)));
  };
  int32_t a, b;
  double x0, y0, x1, y1;
  for (uint32_t i = 0; i < n; ++i) {
    rowsOf(i, a, b, x0, y0, x1, y1);
    for (int32_t r = a; r <= b; ++r) ++rowStart_[size_t(r) + 1];
  }
  // Counts were stored one place up, so running sums turn them into start positions: rows with 2,
  // 4 and 0 crossings hold 0, 2, 4, 0 and become 0, 2, 6, 6. The last entry is the total.
  for (int32_t r = 0; r < rows; ++r) rowStart_[size_t(r) + 1] += rowStart_[size_t(r)];
  crossings_.resize(size_t(rowStart_[size_t(rows)]));
  rowFill_.assign(size_t(rows), 0);
  for (uint32_t i = 0; i < n; ++i) {
    // Both passes must take their rows from rowsOf, or the crossings would not fit the space
    // counted for them.
    rowsOf(i, a, b, x0, y0, x1, y1);
    const double slope = y1 > y0 ? (x1 - x0) / (y1 - y0) : 0.0;
    for (int32_t r = a; r <= b; ++r)
      crossings_[size_t(rowStart_[size_t(r)] + rowFill_[size_t(r)]++)] = x0 + (double(r) - y0) * slope;
  }
  for (int32_t r = first; r <= last; ++r) {
    double* c = crossings_.data() + rowStart_[size_t(r)];
    const int32_t k = rowStart_[size_t(r) + 1] - rowStart_[size_t(r)];
    // Crossings were stored in edge order, and pairing them needs them from left to right.
    std::sort(c, c + k);
    for (int32_t m = 0; m + 1 < k; m += 2) {
      // Crossings at 2.0 and 5.0 fill columns 2 to 4, so two polygons meeting at x = 5 do not both
      // paint column 5.
      const double xa = std::max(std::ceil(c[m]), -1.0), xb = std::min(std::ceil(c[m + 1]) - 1, double(width_));
      if (xa <= xb) span(image, r, int32_t(xa), int32_t(xb), plane, on);
    }
  }
}
