// Paints figures into one bit plane of a masks image: one byte per camera pixel, rows bottom-up
// (row 0 is camera y 0) and padded to 4 bytes, the layout of a mask record's matrix. A pixel is
// painted when its centre lies inside the shape; shapes come in calibrated camera millimetres and
// are mapped onto the pixel grid by the camera's calibrated extent, so a shape partly off the
// camera paints only the pixels it covers.
//
// A painter keeps its work buffers between requests: painting allocates only when a shape has
// more edges or the camera more rows than any painted before. It also keeps, per plane, the rows
// and the columns it has set bits in since the plane was last cleared, so that clearing an image
// it alone writes touches only those; whoever writes the image by other means says so with
// forget().
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/ord_cltn.h"
#include "masks/figure.h"

struct MaskImage {
  uint8_t* bits = nullptr;
  int32_t width = 0, height = 0;
  int32_t rowBytes = 0;
};

class MaskRaster {
 public:
  // The camera's pixel count and its calibrated extent: x from xMin to xMax, y from yMin to yMax.
  void camera(int32_t width, int32_t height, float xMin, float xMax, float yMin, float yMax);

  // The plane's bit becomes 0 in every byte.
  void clearPlane(const MaskImage& image, uint8_t plane);
  // The image was written other than through this painter: the next clear of each plane covers
  // the image whole.
  void forget();
  // The image rows [lo, hi] outside which no byte holds any of the plane's bits; false while this
  // painter cannot tell.
  bool rowsHolding(const MaskImage& image, uint8_t plane, int32_t& lo, int32_t& hi) const;
  // Sets the plane's bit (on) or clears it over the shape's area; an invisible shape paints nothing.
  void paint(const MaskImage& image, Geometric* shape, uint8_t plane, bool on);
  // A mask: the plane cleared, the background figure painted when filled (an outlined one with no
  // figures leaves the plane empty), then each figure, filled ones setting and outlined ones
  // clearing the bit, the later winning where they overlap.
  void paintMask(const MaskImage& image, rt::OrdCltn* figures, Figure* background, uint8_t plane);

  // A point in calibrated millimetres as camera pixel coordinates (pixel centres on integers).
  double pixelX(double x) const { return (x - xMin_) * sx_ - 0.5; }
  double pixelY(double y) const { return (y - yMin_) * sy_ - 0.5; }

 private:
  void span(const MaskImage& image, int32_t row, int32_t x0, int32_t x1, uint8_t plane, bool on);
  // Whether the bands describe this image; when not, they are forgotten and follow it from now on.
  void follow(const MaskImage& image);
  void paintEllipse(const MaskImage& image, double cx, double cy, double rx, double ry, uint8_t plane, bool on);
  void paintPolygon(const MaskImage& image, rt::OrdCltn* points, uint8_t plane, bool on);

  int32_t width_ = 0, height_ = 0;
  double xMin_ = 0, yMin_ = 0, sx_ = 1, sy_ = 1;
  std::vector<double> vertices_;    // the polygon in pixel coordinates, x, y pairs
  std::vector<int32_t> rowStart_;   // per row, where its crossings start in crossings_
  std::vector<int32_t> rowFill_;    // per row, how many crossings were placed so far
  std::vector<double> crossings_;   // the x of each edge crossing a row's centre line, by row
  // Per plane bit, the rows [lo, hi] and the columns [left, right] of them that may hold it;
  // unknown until the plane is first cleared.
  struct Band {
    bool known = false;
    int32_t lo = 0, hi = -1;
    int32_t left = 0, right = -1;
  };
  Band bands_[8];
  const uint8_t* banded_ = nullptr;  // the image the bands describe
  int32_t bandedHeight_ = 0, bandedRowBytes_ = 0;
};
