/*
 * Renders a height map as a lit perspective surface into a 32-bit pixel buffer in software, and
 * moves the camera that looks at it. A drawing condenses the plot's camera, material and lights
 * into one Frame, lights and projects the samples into vertices, then fills triangles in
 * horizontal bands against a buffer of 1/depth. Arrows, axes and the colour bar follow on the
 * finished surface, and captions go back to the caller as a list of texts instead of pixels. The
 * camera moves change just the position and focal point in the plot; the view axes are derived
 * from those two and the roll whenever they are needed, so drawing, projecting and moving agree.
 */
#include "plots/vq/lit_surface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>

#include "core/system/parallel_bands.h"

namespace litsurface {

namespace {

// Projection, the distance chosen by resetCamera and the drag scale in pan all use this one angle;
// if they differed, a reset view would no longer fit and a drag would drift from the pointer.
constexpr double kHalfAngle = 15.0 * std::numbers::pi / 180.0;  // half the 30 degree view angle
// Heights at or above this value are holes: valid() compares with less-than, so larger values
// count as missing too.
constexpr int32_t kNoValue = 0x7FFFFFF8;

VqVec add(VqVec a, VqVec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
VqVec sub(VqVec a, VqVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
VqVec mul(VqVec a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dot(VqVec a, VqVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
VqVec cross(VqVec a, VqVec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(VqVec a) { return std::sqrt(dot(a, a)); }
// The fallback stands in for a vector too short to have a direction, which keeps a division by
// nearly zero out of the axes and normals.
VqVec unit(VqVec a, VqVec fallback) {
  const double l = length(a);
  return l > 1e-12 ? mul(a, 1.0 / l) : fallback;
}
// a turned by angle (radians) about the unit axis k (Rodrigues).
VqVec rotate(VqVec a, VqVec k, double angle) {
  // The formula holds only for a k of length 1; any other length would also stretch the result.
  const double c = std::cos(angle), s = std::sin(angle);
  return add(add(mul(a, c), mul(cross(k, a), s)), mul(k, dot(k, a) * (1 - c)));
}

// The camera and the lights as one drawing sees them: the axes worked out once.
struct Frame {
  // r, u and d are the camera's right, up and viewing directions, unit length and mutually
  // perpendicular. f is the cotangent of the half angle, so a point on the edge of the view maps
  // to 1 or -1 before scaling to pixels.
  VqVec pos, r, u, d;
  double f = 1, aspect = 1;
  int32_t w = 0, h = 0;
  struct Light {
    VqVec l;
    double rgb[3];
  };
  std::vector<Light> lights;
  double ka = 0, kd = 0, ks = 0, power = 0;
};

Frame frameOf(const VqPlot& p, int32_t w, int32_t h);

double sideX(const VqPlot& p) { return p.bounds[1] - p.bounds[0]; }
double sideY(const VqPlot& p) { return p.bounds[3] - p.bounds[2]; }
// The relief's height is relative to the longer side of the footprint, so it keeps its proportions
// whatever the unit of the bounds. The absolute values let reversed bounds work.
double zTop(const VqPlot& p) { return p.elevationScale * std::max(std::fabs(sideX(p)), std::fabs(sideY(p))); }

bool valid(const VqPlot& p, int32_t c, int32_t r) {
  return p.heights[size_t(r) * size_t(p.columns) + size_t(c)] < kNoValue;
}

// Channels run from 0 to 1 and come out as 0xRRGGBB, rounded to nearest: 0.5 gives 127.5 + 0.5 =
// 128, or 0x80. Clamping first keeps a channel from spilling into its neighbour.
uint32_t pack(double r, double g, double b) {
  auto byte = [](double v) { return uint32_t(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
  return byte(r) << 16 | byte(g) << 8 | byte(b);
}

// The reciprocal of depth is stored because it varies linearly across the screen, so the
// barycentric weights interpolate it correctly; depth itself does not. Larger means nearer, and 0
// stands for infinitely far.
struct Vertex {
  double x = 0, y = 0, inv = 0;  // pixel position and 1 / depth
  double r = 0, g = 0, b = 0;
  bool ok = false;
};

// Borrows both buffers and owns neither. Pixel rows are stride apart but depth rows are w apart,
// so the two need separate index arithmetic. The band limits apply to triangles; line() checks
// against the whole picture.
struct Raster {
  uint32_t* px;
  float* depth;
  int32_t w, h, stride;
  // The rows this raster may write, [top, bottom): a band of the picture drawn by one thread.
  int32_t top = 0, bottom = 0;

  void triangle(const Vertex& a, const Vertex& b, const Vertex& c, bool smooth) {
    // Twice the signed area. Dividing by it, sign included, makes the weights positive inside for
    // either winding, so triangles seen from below are filled as well. Slivers with almost no area
    // are dropped before the division.
    const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (std::fabs(area) < 1e-12) return;
    const int32_t x0 = std::max(0, int32_t(std::floor(std::min({a.x, b.x, c.x}))));
    const int32_t x1 = std::min(w - 1, int32_t(std::ceil(std::max({a.x, b.x, c.x}))));
    const int32_t y0 = std::max(top, int32_t(std::floor(std::min({a.y, b.y, c.y}))));
    const int32_t y1 = std::min(bottom - 1, int32_t(std::ceil(std::max({a.y, b.y, c.y}))));
    if (y0 > y1 || x0 > x1) return;
    const double k = 1.0 / area;
    // Barycentric weights as planes over the picture, stepped along each row.
    const double ax = (b.y - c.y) * k, ay = (c.x - b.x) * k, a0 = (b.x * c.y - b.y * c.x) * k;
    const double bx = (c.y - a.y) * k, by = (a.x - c.x) * k, b0 = (c.x * a.y - c.y * a.x) * k;
    for (int32_t y = y0; y <= y1; ++y) {
      const double py = y + 0.5, px0 = x0 + 0.5;
      // The weights are computed afresh for each row at the first pixel's centre, and x0 does not
      // depend on the band. A pixel therefore gets the same weights however the picture is divided
      // into bands.
      double wa = ax * px0 + ay * py + a0, wb = bx * px0 + by * py + b0;
      float* drow = depth + size_t(y) * size_t(w);
      uint32_t* prow = px + size_t(y) * size_t(stride);
      for (int32_t x = x0; x <= x1; ++x, wa += ax, wb += bx) {
        const double wc = 1.0 - wa - wb;
        // A weight of exactly 0 counts as inside, so an edge shared by two triangles leaves no
        // gap; the depth test below settles which of them keeps the pixel.
        if (wa < 0 || wb < 0 || wc < 0) continue;
        const float inv = float(wa * a.inv + wb * b.inv + wc * c.inv);
        // On equal depth the earlier triangle stays, which is why the drawing order has to be the
        // same in every band.
        if (inv <= drow[x]) continue;
        drow[x] = inv;
        // Flat shading takes the colour of the first vertex passed, so the order of the arguments
        // decides which corner colours the triangle.
        prow[x] = smooth ? pack(wa * a.r + wb * b.r + wc * c.r, wa * a.g + wb * b.g + wc * c.g,
                                wa * a.b + wb * b.b + wc * c.b)
                         : pack(a.r, a.g, a.b);
      }
    }
  }

  // A line tested against the depth of what is drawn, a little in its favour so that a line on
  // the surface stays seen.
  void line(double xa, double ya, double ia, double xb, double yb, double ib, uint32_t colour) {
    // At least 1, so the division below is defined even for a line of no length. Steps stay
    // shorter than a pixel along the longer direction: a span of 10 pixels gives n = 11 and steps
    // of about 0.91, leaving no gaps.
    const int32_t n = int32_t(std::ceil(std::max(std::fabs(xb - xa), std::fabs(yb - ya)))) + 1;
    for (int32_t i = 0; i <= n; ++i) {
      const double t = double(i) / n;
      const int32_t x = int32_t(std::floor(xa + (xb - xa) * t)), y = int32_t(std::floor(ya + (yb - ya) * t));
      if (x < 0 || y < 0 || x >= w || y >= h) continue;
      // Scaling 1/depth by 1.002 treats the line as about 0.2 % nearer: at depth 10 it still wins
      // against a surface at 9.99, but not against one at 9.9.
      const float inv = float((ia + (ib - ia) * t) * 1.002);
      float& d = depth[size_t(y) * size_t(w) + size_t(x)];
      if (inv < d) continue;
      d = inv;
      px[size_t(y) * size_t(stride) + size_t(x)] = colour;
    }
  }
};

// Formats one axis value with the caller's format when it holds exactly one conversion of a
// floating-point number, else plainly.
std::string axisValue(const std::string& format, double v) {
  // The format reaches snprintf with a single double, so anything that would read another kind or
  // number of arguments has to be refused. "%%" is skipped as literal text; "%d", "%s", "%*f" and
  // "%lf" all fall back to %g because the character after the flags and digits is not a
  // floating-point conversion.
  int conversions = 0;
  bool floating = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (i + 1 < format.size() && format[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < format.size() && std::strchr("-+ #0123456789.", format[j])) ++j;
    ++conversions;
    floating = j < format.size() && std::strchr("fFeEgG", format[j]);
    i = j;
  }
  char b[64];
  if (conversions == 1 && floating)
    std::snprintf(b, sizeof b, format.c_str(), v);
  else
    std::snprintf(b, sizeof b, "%g", v);
  // Padding from a field width is stripped so that it does not shift the caption: "%6.1f" with
  // 12.34 gives "  12.3", returned as "12.3".
  std::string s = b;
  const size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

}  // namespace

// Derives the axes from position, focal point and roll; any output pointer may be null. If
// position and focal point coincide, the view falls back to straight down, so the axes are defined
// for every plot.
void cameraAxes(const VqPlot& p, VqVec* right, VqVec* up, VqVec* view) {
  const VqVec d = unit(sub(p.focal, p.position), VqVec{0, 0, -1});
  VqVec ref{0, 0, 1};
  // Looking almost straight up or down, the cross product with Z vanishes and gives no right axis,
  // so Y takes over as the upright reference.
  if (length(cross(d, ref)) < 1e-6) ref = VqVec{0, 1, 0};
  const VqVec r0 = unit(cross(d, ref), VqVec{1, 0, 0});
  const VqVec u0 = cross(r0, d);
  const double a = p.roll * std::numbers::pi / 180.0;
  // Roll tips the up axis towards the right one: at 90 degrees, up becomes the unrolled right.
  // Right is then recomputed from the rolled up, which keeps the three axes perpendicular.
  const VqVec u = add(mul(u0, std::cos(a)), mul(r0, std::sin(a)));
  if (right) *right = cross(d, u);
  if (up) *up = u;
  if (view) *view = d;
}

namespace {

// x to a power; whole powers (the material's are) by squaring, as the library call is slow.
double power(double x, double n) {
  // Each set bit of n multiplies in one squared factor: for n = 10, binary 1010, the result is x^2
  // times x^8. The limit also keeps the conversion to unsigned in range.
  if (n >= 0 && n <= 1024 && n == std::floor(n)) {
    double r = 1, b = x;
    for (unsigned k = unsigned(n); k; k >>= 1, b *= b)
      if (k & 1) r *= b;
    return r;
  }
  return std::pow(x, n);
}

// Gives pixel coordinates with y growing downward, and the depth along the view direction. Points
// at or behind the camera are refused and leave the outputs untouched. Dividing by the aspect
// makes a world unit cover as many pixels across as down; a point on the view axis lands at w/2,
// h/2.
bool projectIn(const Frame& fr, VqVec world, double* sx, double* sy, double* depth) {
  const VqVec q = sub(world, fr.pos);
  const double z = dot(q, fr.d);
  if (z <= 1e-9 || fr.w <= 0 || fr.h <= 0) return false;
  *sx = (fr.f * dot(q, fr.r) / (z * fr.aspect) + 1.0) * fr.w / 2.0;
  *sy = (1.0 - fr.f * dot(q, fr.u) / z) * fr.h / 2.0;
  *depth = z;
  return true;
}

// Expects a unit normal and returns red, green and blue from 0 to 1 in x, y and z. Ambient and
// diffuse light are tinted by the surface colour, while the highlight takes the colour of the
// light alone.
VqVec shadeIn(const Frame& fr, VqVec point, VqVec n, uint32_t c) {
  const VqVec v = unit(sub(fr.pos, point), mul(fr.d, -1));
  // Both faces are lit: the side the camera sees faces it.
  if (dot(n, v) < 0) n = mul(n, -1);
  const double C[3] = {double(c >> 16 & 0xFF) / 255.0, double(c >> 8 & 0xFF) / 255.0, double(c & 0xFF) / 255.0};
  double out[3] = {fr.ka * C[0], fr.ka * C[1], fr.ka * C[2]};
  for (const Frame::Light& s : fr.lights) {
    const double nl = dot(n, s.l);
    const double diffuseTerm = fr.kd * std::max(0.0, nl);
    double specularTerm = 0;
    if (fr.ks > 0) {
      // The light direction reflected about the normal; the nearer it points to the viewer, the
      // stronger the highlight. The test for a positive cosine keeps directions facing away out of
      // the power.
      const VqVec mirror = sub(mul(n, 2 * nl), s.l);
      const double rv = dot(mirror, v);
      if (rv > 0) specularTerm = fr.ks * power(rv, fr.power);
    }
    for (int k = 0; k < 3; ++k) out[k] += s.rgb[k] * (diffuseTerm * C[k] + specularTerm);
  }
  return {std::clamp(out[0], 0.0, 1.0), std::clamp(out[1], 0.0, 1.0), std::clamp(out[2], 0.0, 1.0)};
}

Frame frameOf(const VqPlot& p, int32_t w, int32_t h) {
  Frame fr;
  cameraAxes(p, &fr.r, &fr.u, &fr.d);
  fr.pos = p.position;
  fr.f = 1.0 / std::tan(kHalfAngle);
  fr.w = w, fr.h = h;
  fr.aspect = h > 0 ? double(w) / h : 1;
  fr.ka = p.ambient, fr.kd = p.diffuse, fr.ks = p.specular, fr.power = p.specularPower;
  // Only when all three are exactly zero; a material with any one of them set is used as it
  // stands. The defaults go into the frame, and the plot is left unchanged.
  if (fr.ka == 0 && fr.kd == 0 && fr.ks == 0) {
    // A material never set would draw the surface black: it shows with a plain matte one.
    fr.ka = 0.15, fr.kd = 0.85, fr.ks = 0.1, fr.power = 10;
  }
  // The headlight replaces the list of lights instead of joining it. Light directions point from
  // the surface to the light, hence the reversed view direction.
  if (p.headlight) {
    fr.lights.push_back({mul(fr.d, -1), {p.headRed, p.headGreen, p.headBlue}});
    return fr;
  }
  for (const VqLight& s : p.lights) {
    if (!s.on) continue;
    // With follow, angles are measured in the camera's axes: 0, 0 shines from behind the camera
    // and positive azimuth moves the light to the right. Otherwise they are fixed to the map:
    // azimuth 0 is +Y, 90 degrees is +X, and elevation 90 degrees is straight overhead.
    const double e = s.elevation * std::numbers::pi / 180.0, a = s.azimuth * std::numbers::pi / 180.0;
    const double cx = std::cos(e) * std::sin(a), cy = std::sin(e), cz = std::cos(e) * std::cos(a);
    const VqVec l = p.follow ? add(add(mul(fr.r, cx), mul(fr.u, cy)), mul(fr.d, -cz))
                             : VqVec{std::cos(e) * std::sin(a), std::cos(e) * std::cos(a), std::sin(e)};
    fr.lights.push_back({l, {s.intensity * s.red, s.intensity * s.green, s.intensity * s.blue}});
  }
  return fr;
}

}  // namespace

// Uses the same projection as draw, so with an equal w and h the result matches the drawn picture.
// The frame is rebuilt on every call, lights included, which matters when projecting many points.
bool project(const VqPlot& p, int32_t w, int32_t h, VqVec world, double* sx, double* sy, double* depth) {
  return projectIn(frameOf(p, w, h), world, sx, sy, depth);
}

// Samples sit at the start of their cells and row 0 lies at the high-Y side. With bounds 0..10 and
// 5 columns the spacing is 2, so the last column is at 8, not 10. The low height maps to z = 0 and
// the high one to zTop; a flat map lies at 0. Indexes and holes are not checked here.
VqVec samplePoint(const VqPlot& p, int32_t column, int32_t row) {
  const double dx = p.columns > 0 ? sideX(p) / p.columns : 1, dy = p.rows > 0 ? sideY(p) / p.rows : 1;
  const double span = double(p.high) - double(p.low);
  const double kz = span > 0 ? zTop(p) / span : 0;
  const int32_t v = p.heights[size_t(row) * size_t(p.columns) + size_t(column)];
  return {p.bounds[0] + column * dx, p.bounds[2] + (p.rows - 1 - row) * dy, (double(v) - p.low) * kz};
}

// Slopes come from the neighbours on either side. A neighbour beyond the edge is clamped and a
// hole is replaced by the sample itself, so the difference becomes one-sided there. A slope of 1
// along X gives a normal of about (-0.71, 0, 0.71).
VqVec sampleNormal(const VqPlot& p, int32_t c, int32_t r) {
  auto at = [&](int32_t cc, int32_t rr) {
    cc = std::clamp(cc, 0, p.columns - 1);
    rr = std::clamp(rr, 0, p.rows - 1);
    return valid(p, cc, rr) ? samplePoint(p, cc, rr) : samplePoint(p, c, r);
  };
  const VqVec l = at(c - 1, r), rt = at(c + 1, r), up = at(c, r - 1), dn = at(c, r + 1);
  // Both neighbours collapse onto the sample when neither exists, leaving no distance to divide
  // by; the slope is then 0.
  const double gx = rt.x - l.x != 0 ? (rt.z - l.z) / (rt.x - l.x) : 0;
  const double gy = up.y - dn.y != 0 ? (up.z - dn.z) / (up.y - dn.y) : 0;
  return unit(VqVec{-gx, -gy, 1}, VqVec{0, 0, 1});
}

// Picks the nearest entry without blending. With 3 entries and heights 0..100, a height of 30
// gives 0.3 * 2 + 0.5 = 1.1, entry 1. Heights outside the range take the end entries, a flat map
// the first, and an empty palette gives white.
uint32_t paletteColour(const VqPlot& p, int32_t height) {
  if (p.palette.empty()) return 0xFFFFFF;
  const double span = double(p.high) - double(p.low);
  const double t = span > 0 ? (double(height) - p.low) / span : 0;
  const size_t n = p.palette.size();
  return p.palette[size_t(std::clamp(t, 0.0, 1.0) * double(n - 1) + 0.5)];
}

VqVec shade(const VqPlot& p, VqVec point, VqVec n, uint32_t c) {
  // Lighting does not depend on the picture size, so any positive size will do.
  return shadeIn(frameOf(p, 1, 1), point, n, c);
}

// Keeps the viewing direction and moves back until the sphere around the surface's box touches the
// vertical view angle: a radius of 1 gives a distance of 1 / sin 15°, about 3.86. The direction
// must be read before the focal point is overwritten, and the minimum radius keeps position and
// focal point apart.
void resetCamera(VqPlot* p) {
  const VqVec centre{(p->bounds[0] + p->bounds[1]) / 2, (p->bounds[2] + p->bounds[3]) / 2, zTop(*p) / 2};
  const VqVec diag{sideX(*p), sideY(*p), zTop(*p)};
  const double radius = std::max(0.5 * length(diag), 1e-6);
  VqVec d;
  cameraAxes(*p, nullptr, nullptr, &d);
  p->focal = centre;
  p->position = sub(centre, mul(d, radius / std::sin(kHalfAngle)));
}

void orbit(VqPlot* p, double azimuthDeg, double elevationDeg) {
  VqVec r;
  cameraAxes(*p, &r, nullptr, nullptr);
  VqVec arm = sub(p->position, p->focal);
  // Turning about the vertical keeps the surface upright, as a turntable does.
  arm = rotate(arm, VqVec{0, 0, 1}, -azimuthDeg * std::numbers::pi / 180.0);
  // The right axis has to turn with the arm; otherwise the elevation below would tilt about the
  // axis from before the azimuth turn.
  r = rotate(r, VqVec{0, 0, 1}, -azimuthDeg * std::numbers::pi / 180.0);
  // The tilt is kept only if the arm stays more than about 1.1 degrees (sine 0.02) off the
  // vertical. When it is refused, the azimuth turn still takes effect.
  const VqVec turned = rotate(arm, r, elevationDeg * std::numbers::pi / 180.0);
  // Not over the top: the camera's upright would turn over with it.
  if (length(cross(unit(turned, arm), VqVec{0, 0, 1})) > 0.02) arm = turned;
  p->position = add(p->focal, arm);
}

// A factor of 2 halves the distance to the focal point and 0.5 doubles it. Zero and negative
// factors are ignored, since they would divide by zero or put the camera on the other side.
void dolly(VqPlot* p, double factor) {
  if (factor <= 0) return;
  p->position = add(p->focal, mul(sub(p->position, p->focal), 1.0 / factor));
}

void pan(VqPlot* p, double dx, double dy, int32_t h) {
  VqVec r, u;
  cameraAxes(*p, &r, &u, nullptr);
  // World size of one pixel at the focal distance: at distance 10 and a height of 536 pixels it is
  // about 0.01. Things at that depth therefore follow a drag exactly, while nearer ones move
  // faster.
  const double perPixel = 2.0 * length(sub(p->position, p->focal)) * std::tan(kHalfAngle) / std::max(h, 1);
  // The camera moves against the horizontal drag, and up for a positive dy, so the scene goes with
  // the pointer. Position and focal point shift together, which leaves direction and distance
  // unchanged.
  const VqVec shift = add(mul(r, -dx * perPixel), mul(u, dy * perPixel));
  p->position = add(p->position, shift);
  p->focal = add(p->focal, shift);
}

// The stride counts pixels, not bytes, and pixels beyond w in each row are left alone. The order
// of the steps matters: the lines test against the depth the surface left behind, and the colour
// bar ignores depth and covers whatever is under it.
std::vector<VqText> draw(const VqPlot& p, uint32_t* px, int32_t w, int32_t h, int32_t stride) {
  std::vector<VqText> texts;
  if (!px || w <= 0 || h <= 0) return texts;
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = px + size_t(y) * size_t(stride);
    std::fill(row, row + w, p.background);
  }
  thread_local std::vector<float> keptDepth;
  std::vector<float>& depth = keptDepth;
  // Every frame has to start from 0, infinitely far, or the last picture's depths would hide the
  // new surface.
  depth.assign(size_t(w) * size_t(h), 0.0f);
  Raster ras{px, depth.data(), w, h, stride, 0, h};
  const uint32_t ink = pack(p.textRgb[0], p.textRgb[1], p.textRgb[2]);
  const Frame fr = frameOf(p, w, h);
  auto vertexOf = [&](VqVec world, VqVec colour) {
    Vertex v;
    double d = 0;
    v.ok = projectIn(fr, world, &v.x, &v.y, &d);
    v.inv = v.ok ? 1.0 / d : 0;
    v.r = colour.x, v.g = colour.y, v.b = colour.z;
    return v;
  };
  if (p.hasModel()) {
    // Lit and projected once per sample, then the picture's bands rasterise the triangles that
    // reach them, each band alone and in the map's order, so the picture is the same for any
    // number of threads. The buffers stay between frames: a whole map's vertices are tens of MB.
    const int32_t cols = p.columns, rows = p.rows;
    // Each row's vertices in runs of kRun + 1 columns (neighbouring runs share one), with the
    // picture rows their projections span: a band skips a run of triangles that cannot reach it.
    constexpr int32_t kRun = 16;
    // Rounds up: 17 columns have 16 cells and make 1 run, 18 columns make 2. A single column has
    // no cells and so no runs.
    const int32_t runs = (cols - 1 + kRun - 1) / kRun;
    // Named through references: a thread-local named inside the bands would be each worker's own.
    thread_local std::vector<Vertex> keptVertices;
    thread_local std::vector<float> keptTops, keptBottoms;
    std::vector<Vertex>& vs = keptVertices;
    std::vector<float>&runTop = keptTops, &runBottom = keptBottoms;
    // Clears every ok flag. Holes are skipped when the vertices are filled, so without this they
    // would keep the vertices of the previous frame.
    vs.assign(size_t(cols) * size_t(rows), Vertex{});
    runTop.assign(size_t(rows) * size_t(runs), std::numeric_limits<float>::infinity());
    runBottom.assign(size_t(rows) * size_t(runs), -std::numeric_limits<float>::infinity());
    // Writes just the vertices and run limits of its own rows. Normals are taken from the heights,
    // not from neighbouring vertices, so bands need nothing from one another.
    auto lightRows = [&](int32_t first, int32_t end) {
      for (int32_t r = first; r < end; ++r) {
        Vertex* row = &vs[size_t(r) * size_t(cols)];
        for (int32_t c = 0; c < cols; ++c) {
          if (!valid(p, c, r)) continue;
          const VqVec at = samplePoint(p, c, r);
          const int32_t v = p.heights[size_t(r) * size_t(cols) + size_t(c)];
          row[c] = vertexOf(at, shadeIn(fr, at, sampleNormal(p, c, r), paletteColour(p, v)));
        }
        for (int32_t j = 0; j < runs; ++j) {
          // A run without visible vertices keeps these inverted limits, which drop out of the min
          // and max taken over two rows later.
          float top = std::numeric_limits<float>::infinity(), bottom = -top;
          for (int32_t c = j * kRun, last = std::min(cols - 1, c + kRun); c <= last; ++c)
            if (row[c].ok) top = std::min(top, float(row[c].y)), bottom = std::max(bottom, float(row[c].y));
          runTop[size_t(r) * size_t(runs) + size_t(j)] = top;
          runBottom[size_t(r) * size_t(runs) + size_t(j)] = bottom;
        }
      }
    };
    // The raster bands read vertices and limits from all map rows, so this pass has to be complete
    // before they start.
    u_parallel_bands(rows, 8, lightRows);
    const bool smooth = p.smooth != 0;
    // Each band works through the whole map but writes only its own picture rows, so the shared
    // pixel and depth buffers need no locking.
    auto rasterBand = [&](int32_t first, int32_t end) {
      Raster band = ras;
      band.top = first, band.bottom = end;
      for (int32_t r = 0; r + 1 < rows; ++r) {
        const Vertex* upper = &vs[size_t(r) * size_t(cols)];
        const Vertex* lower = upper + cols;
        const float* tops = &runTop[size_t(r) * size_t(runs)];
        const float* bottoms = &runBottom[size_t(r) * size_t(runs)];
        for (int32_t j = 0; j < runs; ++j) {
          // Index j + runs is the same run one map row down. The limits allow for the outward
          // rounding in triangle(): for rows 16 to 31, a run starting at 33 is skipped, while one
          // starting at 31.5 is still tried.
          if (std::min(tops[j], tops[j + runs]) > float(end) ||
              std::max(bottoms[j], bottoms[j + runs]) < float(first - 1))
            continue;
          for (int32_t c = j * kRun, last = std::min(cols - 1, c + kRun); c < last; ++c) {
            const Vertex &a = upper[c], &b = upper[c + 1], &cc = lower[c], &d = lower[c + 1];
            // Both triangles share the diagonal from upper right to lower left. One missing corner
            // drops only the triangles that use it, so a cell at the edge of a hole can still show
            // half. Nothing is clipped at the camera: a triangle with a corner behind it is left
            // out whole.
            if (a.ok && b.ok && cc.ok) band.triangle(a, b, cc, smooth);
            if (b.ok && d.ok && cc.ok) band.triangle(b, d, cc, smooth);
          }
        }
      }
    };
    u_parallel_bands(h, 16, rasterBand);
    // Surface normals as arrows on a grid.
    if (p.glyphRows > 0 && p.glyphColumns > 0) {
      const double len = 0.06 * std::max(std::fabs(sideX(p)), std::fabs(sideY(p)));
      for (int32_t gr = 0; gr < p.glyphRows; ++gr)
        for (int32_t gc = 0; gc < p.glyphColumns; ++gc) {
          // Arrows stand at the middle of equal shares of the map: 4 of them over 100 columns fall
          // on columns 12, 37, 62 and 87.
          const int32_t c = std::min(p.columns - 1, int32_t((gc + 0.5) * p.columns / p.glyphColumns));
          const int32_t r = std::min(p.rows - 1, int32_t((gr + 0.5) * p.rows / p.glyphRows));
          if (!valid(p, c, r)) continue;
          const VqVec base = samplePoint(p, c, r), n = sampleNormal(p, c, r);
          const VqVec tip = add(base, mul(n, len));
          VqVec side = unit(cross(n, VqVec{1, 0, 0}), VqVec{0, 1, 0});
          const VqVec back = add(base, mul(n, 0.7 * len));
          const VqVec barbs[2] = {add(back, mul(side, 0.15 * len)), add(back, mul(side, -0.15 * len))};
          const Vertex b0 = vertexOf(base, {}), t0 = vertexOf(tip, {});
          if (b0.ok && t0.ok) ras.line(b0.x, b0.y, b0.inv, t0.x, t0.y, t0.inv, ink);
          for (const VqVec& e : barbs) {
            const Vertex bb = vertexOf(e, {});
            if (bb.ok && t0.ok) ras.line(t0.x, t0.y, t0.inv, bb.x, bb.y, bb.inv, ink);
          }
        }
    }
    // Axes along the near edges of the floor, numbered at their ends.
    if (p.axesShown) {
      // The floor is z = 0, where the lowest height lies. The axes end at the last sample rather
      // than at the bounds, matching samplePoint, and Y starts at the bottom map row, so yFirst
      // belongs to the last row of heights.
      const VqVec origin = {p.bounds[0], p.bounds[2], 0};
      const VqVec xEnd = {p.bounds[0] + (p.columns - 1) * sideX(p) / p.columns, p.bounds[2], 0};
      const VqVec yEnd = {p.bounds[0], p.bounds[2] + (p.rows - 1) * sideY(p) / p.rows, 0};
      struct Axis {
        bool on;
        VqVec end;
        double first, per;
        int32_t samples;
        const std::string* title;
      } const axes[2] = {{p.xAxis != 0, xEnd, p.xFirst, p.xPerSample, p.columns - 1, &p.xLabel},
                         {p.yAxis != 0, yEnd, p.yFirst, p.yPerSample, p.rows - 1, &p.yLabel}};
      const Vertex o = vertexOf(origin, {});
      for (const Axis& a : axes) {
        if (!a.on) continue;
        const Vertex e = vertexOf(a.end, {});
        if (!o.ok || !e.ok) continue;
        ras.line(o.x, o.y, o.inv, e.x, e.y, e.inv, ink);
        // Two at least, so that both ends are numbered and n - 1 is never 0. With first 0, 0.5 per
        // sample, 101 columns and 5 labels, the values are 0, 12.5, 25, 37.5 and 50.
        const int32_t n = std::max(2, p.axisLabels);
        for (int32_t i = 0; i < n; ++i) {
          const double t = double(i) / (n - 1);
          texts.push_back({axisValue(p.axisFormat, a.first + a.per * a.samples * t), int32_t(o.x + (e.x - o.x) * t),
                           int32_t(o.y + (e.y - o.y) * t) + 4, 1});
        }
        if (!a.title->empty())
          texts.push_back({*a.title, int32_t((o.x + e.x) / 2), int32_t((o.y + e.y) / 2) + 18, 1});
      }
    }
  }
  // The colour bar at the right, lowest colour at the bottom.
  if (p.barShown && !p.palette.empty()) {
    const int32_t bw = std::clamp(int32_t(p.barWidth * w * 0.5), 6, 30);
    const int32_t total = std::max(int32_t(p.barHeight * h), 20);
    // Of the total height, 40 rows are kept for the captions: with h = 400 and barHeight 0.5,
    // total is 200, the bar 160 rows high and its top at row 124. The minimum sizes keep it
    // visible in small pictures, and the loops below stop at the picture's edges.
    const int32_t bh = std::max(total - 40, 8);
    const int32_t x0 = std::max(0, w - bw - 64), y0 = std::max(0, (h - total) / 2 + 24);
    const size_t n = p.palette.size();
    for (int32_t y = 0; y < bh && y0 + y < h; ++y) {
      const double t = bh > 1 ? 1.0 - double(y) / (bh - 1) : 0;
      const uint32_t c = p.palette[size_t(t * double(n - 1) + 0.5)];
      for (int32_t x = 0; x < bw && x0 + x < w; ++x) px[size_t(y0 + y) * size_t(stride) + size_t(x0 + x)] = c;
    }
    texts.push_back({p.barTitle, x0 + bw / 2, y0 - 20, 1});
    texts.push_back({p.barHigh, x0 + bw + 4, y0 - 6, 0});
    texts.push_back({p.barLow, x0 + bw + 4, y0 + bh - 8, 0});
  }
  return texts;
}

}  // namespace litsurface
