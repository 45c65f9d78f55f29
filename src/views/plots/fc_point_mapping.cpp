#include "views/plots/fc_point_mapping.h"

#include <algorithm>

namespace {

int32_t half(int32_t n) { return n / 2; }

// Division rounded down (toward minus infinity), for a positive divisor.
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// An image offset to a data offset; `sign` is the image coordinate itself, whose sign picks the
// half step of a decimated plot.
int32_t image_to_offset(int32_t d, int32_t sign, const FcPlacement& at) {
  const int32_t m = at.magnify, s = at.reduce;
  // Enlarged by the fraction m / s: the data point whose block holds the pixel.
  if (m > 1 && s > 1) return int32_t(floor_div(int64_t(d) * s, m));
  if (m > 1) return d >= 0 ? d / m : (d - m) / m;
  if (s > 1) return sign >= 0 ? s * d + half(s) : s * d - half(s);
  return d;
}

// A data offset to an image offset; `sign` is the input coordinate, whose sign picks the half
// pixel of a magnified plot.
int32_t offset_to_image(int32_t x, int32_t sign, const FcPlacement& at) {
  const int32_t m = at.magnify, s = at.reduce;
  // Enlarged by the fraction m / s: the pixel at the middle of the point's block.
  if (m > 1 && s > 1) return int32_t(floor_div((2 * int64_t(x) + 1) * m, 2 * int64_t(s)));
  if (m > 1) return sign >= 0 ? m * x + half(m) : m * x - half(m);
  if (s > 1) return x >= 0 ? (x + half(s)) / s : -((half(s) - x) / s);
  return x;
}

FcPoint image_offsets(FcPoint p, const FcPlacement& at) {
  return FcPoint{image_to_offset(p.x - at.plotOrigin.x, p.x, at), image_to_offset(p.y - at.plotOrigin.y, p.y, at)};
}

FcPoint to_image(FcPoint q, FcPoint in, const FcPlacement& at) {
  return FcPoint{offset_to_image(q.x, in.x, at) + at.plotOrigin.x, offset_to_image(q.y, in.y, at) + at.plotOrigin.y};
}

int32_t held16(int32_t v) { return std::clamp<int32_t>(v, INT16_MIN, INT16_MAX); }

}  // namespace

PT fc_pack(FcPoint p) { return pt_make(held16(p.x), held16(p.y)); }

FcPoint imagePtToWorldPt(FcPoint p, const FcPlacement& at) {
  const FcPoint o = image_offsets(p, at);
  if (at.zoom != 1) return o;
  return FcPoint{o.x + at.windowOrigin.x, o.y + at.windowOrigin.y};
}

FcPoint imagePtToDataPt(FcPoint p, const FcPlacement& at) {
  const FcPoint o = image_offsets(p, at);
  if (at.zoom == 1) return o;
  return FcPoint{o.x - at.windowOrigin.x, o.y - at.windowOrigin.y};
}

FcPoint dataPtToImagePt(FcPoint p, const FcPlacement& at) {
  FcPoint q = p;
  if (at.zoom == 0) q = FcPoint{p.x + at.windowOrigin.x, p.y + at.windowOrigin.y};
  return to_image(q, p, at);
}

FcPoint worldPtToImagePt(FcPoint p, const FcPlacement& at) {
  FcPoint q = p;
  if (at.zoom == 1) q = FcPoint{p.x - at.windowOrigin.x, p.y - at.windowOrigin.y};
  return to_image(q, p, at);
}
