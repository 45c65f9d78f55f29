#include "views/plots/fc_point_mapping.h"

#include "toolkit/platform/gp_types.h"

namespace {

int16_t half(int16_t n) { return int16_t(n / 2); }

// An image offset to a data offset; `sign` is the image coordinate itself, whose sign picks the
// half step of a decimated plot.
int16_t image_to_offset(int16_t d, int16_t sign, const FcPlacement& at) {
  const int16_t m = at.magnify, s = at.reduce;
  if (m > 1) return int16_t(d >= 0 ? d / m : (d - m) / m);
  if (s > 1) return int16_t(sign >= 0 ? s * d + half(s) : s * d - half(s));
  return d;
}

// A data offset to an image offset; `sign` is the input coordinate, whose sign picks the half
// pixel of a magnified plot.
int16_t offset_to_image(int16_t x, int16_t sign, const FcPlacement& at) {
  const int16_t m = at.magnify, s = at.reduce;
  if (m > 1) return int16_t(sign >= 0 ? m * x + half(m) : m * x - half(m));
  if (s > 1) return int16_t(x >= 0 ? (x + half(s)) / s : -((half(s) - x) / s));
  return x;
}

PT image_offsets(PT p, const FcPlacement& at) {
  const int16_t dx = int16_t(pt_x(p) - pt_x(at.plotOrigin)), dy = int16_t(pt_y(p) - pt_y(at.plotOrigin));
  return pt_make(image_to_offset(dx, pt_x(p), at), image_to_offset(dy, pt_y(p), at));
}

PT to_image(int16_t x, int16_t y, PT in, const FcPlacement& at) {
  return pt_make(int16_t(offset_to_image(x, pt_x(in), at) + pt_x(at.plotOrigin)),
                 int16_t(offset_to_image(y, pt_y(in), at) + pt_y(at.plotOrigin)));
}

}  // namespace

PT imagePtToWorldPt(PT p, const FcPlacement& at) {
  const PT o = image_offsets(p, at);
  if (at.zoom != 1) return o;
  return pt_make(int16_t(pt_x(o) + pt_x(at.windowOrigin)), int16_t(pt_y(o) + pt_y(at.windowOrigin)));
}

PT imagePtToDataPt(PT p, const FcPlacement& at) {
  const PT o = image_offsets(p, at);
  if (at.zoom == 1) return o;
  return pt_make(int16_t(pt_x(o) - pt_x(at.windowOrigin)), int16_t(pt_y(o) - pt_y(at.windowOrigin)));
}

PT dataPtToImagePt(PT p, const FcPlacement& at) {
  int16_t x = pt_x(p), y = pt_y(p);
  if (at.zoom == 0) {
    x = int16_t(x + pt_x(at.windowOrigin));
    y = int16_t(y + pt_y(at.windowOrigin));
  }
  return to_image(x, y, p, at);
}

PT worldPtToImagePt(PT p, const FcPlacement& at) {
  int16_t x = pt_x(p), y = pt_y(p);
  if (at.zoom == 1) {
    x = int16_t(x - pt_x(at.windowOrigin));
    y = int16_t(y - pt_y(at.windowOrigin));
  }
  return to_image(x, y, p, at);
}
