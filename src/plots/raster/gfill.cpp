#include "plots/raster/gfill.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "plots/raster/raster_pixel.h"

namespace {

// ---- 2-D fill -------------------------------------------------------------------------------

struct ActiveEdge {
  float x;   // x of the edge at the current scan line's centre
  float dx;  // change of x per scan line
  int32_t i; // edge from vertex i to vertex i + 1 (the last closing to vertex 0)
};

// The fill's working state is process-wide (one fill at a time, on the drawing thread), sized to
// the polygon (at most kMaxPoly2dVertices).
struct Fill2d {
  int n = 0;
  const gvertex2* v = nullptr;
  std::vector<int> index;
  std::vector<ActiveEdge> active;
} g_fill;

void aet_insert(int i, int y) {
  const gvertex2& a = g_fill.v[i];
  const gvertex2& b = g_fill.v[i + 1 < g_fill.n ? i + 1 : 0];
  const gvertex2 &p = a.y < b.y ? a : b, &q = a.y < b.y ? b : a;  // equal ys: the second is p
  const float dx = (q.x - p.x) / (q.y - p.y);
  g_fill.active.push_back({dx * (float(y) + 0.5f - p.y) + p.x, dx, i});
}

void aet_delete(int i) {
  auto& a = g_fill.active;
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k].i == i) {
      a.erase(a.begin() + ptrdiff_t(k));
      return;
    }
}

// A float coordinate made an int without overflow: far values are clamped, NaN becomes the low
// limit (a vertex that is not a number cannot place a span).
int bounded(float v) {
  if (!(v >= -1e9f)) return -1000000000;
  if (v > 1e9f) return 1000000000;
  return int(v);
}

struct SpanColor {
  uint8_t c[3];
  uint8_t mask;
  bool xor_mode;
};

SpanColor span_color(gsurface* s, int32_t color, int mode, uint8_t mask) {
  SpanColor sc;
  gsurf_color_bytes(s, color, sc.c);
  sc.mask = mask;
  for (uint8_t& b : sc.c) b &= sc.mask;
  sc.xor_mode = mode == kModeXor;
  return sc;
}

void write_span(gsurface* s, int row, int left, int right, const SpanColor& sc) {
  uint8_t* p = gsurf_pixel(s, left, row);
  const int bpp = s->bytes_per_pixel;
  const int n = right - left + 1;
  if (sc.xor_mode) {
    for (int x = 0; x < n; ++x, p += bpp)
      for (int k = 0; k < bpp; ++k) p[k] ^= sc.c[k];
  } else if (sc.mask == 255) {
    if (bpp == 1) {
      std::memset(p, sc.c[0], size_t(n));
    } else {
      for (int x = 0; x < n; ++x, p += 3) {
        p[0] = sc.c[0];
        p[1] = sc.c[1];
        p[2] = sc.c[2];
      }
    }
  } else {
    const uint8_t keep = uint8_t(~sc.mask);
    for (int x = 0; x < n; ++x, p += bpp)
      for (int k = 0; k < bpp; ++k) p[k] = uint8_t(sc.c[k] | (p[k] & keep));
  }
}

}  // namespace

void gsurf_fill_span(int row, int left, int right, gsurface* s, int32_t color, int mode, uint8_t mask) {
  if (!s || !s->bits) return;
  if (row < 0 || row >= s->height) return;
  left = std::max(left, 0);
  right = std::min(right, s->width - 1);
  if (left <= right) write_span(s, row, left, right, span_color(s, color, mode, mask));
}

void gsurf_fill_polygon2d(int n, const gvertex2* v, gsurface* s, int32_t color, int mode, uint8_t mask) {
  if (!s || !s->bits || n <= 0 || n > kMaxPoly2dVertices || !v) return;
  const SpanColor sc = span_color(s, color, mode, mask);
  g_fill.n = n;
  g_fill.v = v;
  g_fill.index.resize(size_t(n));
  std::iota(g_fill.index.begin(), g_fill.index.end(), 0);
  std::stable_sort(g_fill.index.begin(), g_fill.index.end(), [v](int a, int b) { return v[a].y < v[b].y; });
  g_fill.active.clear();
  const int* idx = g_fill.index.data();
  int y = std::max(bounded(std::ceil(v[idx[0]].y - 0.5f)), 0);
  const int y_end = std::min(bounded(std::floor(v[idx[n - 1]].y + 0.5f)), int(s->height));
  int k = 0;
  for (; y < y_end; ++y) {
    const float lo = float(y) - 0.5f, hi = float(y) + 0.5f;
    for (; k < n && v[idx[k]].y <= hi; ++k) {
      const int i = idx[k];
      const int prev = i > 0 ? i - 1 : n - 1, next = i < n - 1 ? i + 1 : 0;
      if (v[prev].y <= lo)
        aet_delete(prev);
      else if (v[prev].y > hi)
        aet_insert(prev, y);
      if (v[next].y <= lo)
        aet_delete(i);
      else if (v[next].y > hi)
        aet_insert(i, y);
    }
    auto& a = g_fill.active;
    std::sort(a.begin(), a.end(), [](const ActiveEdge& e, const ActiveEdge& f) { return e.x < f.x; });
    for (size_t j = 0; j + 1 < a.size(); j += 2) {
      const int left = std::max(bounded(std::ceil(a[j].x - 0.5f)), 0);
      const int right = std::min(bounded(std::floor(a[j + 1].x - 0.5f)), s->width - 1);
      if (left <= right) write_span(s, y, left, right, sc);
      a[j].x += a[j].dx;
      a[j + 1].x += a[j + 1].dx;
    }
  }
  g_fill.v = nullptr;
}

// Each edge leaves out its first pixel: every vertex is the end of exactly one edge, so an
// exclusive-or outline sets each corner once and drawing it twice restores the surface.
void gsurf_polygon2d_edges(int n, const gvertex2* v, int32_t color, int mode, gsurface* s) {
  if (!s || !v || n < 2) return;
  auto to16 = [](float f) { return std::clamp(bounded(f), -32768, 32767); };  // truncates toward zero
  auto pt = [&](int k) { return gd_pack(to16(v[k].x), to16(v[k].y)); };
  for (int k = 1; k < n; ++k) gsurf_line(s, pt(k - 1), pt(k), color, int16_t(mode), 0);
  gsurf_line(s, pt(n - 1), pt(0), color, int16_t(mode), 0);
}

// ---- 3-D fill -------------------------------------------------------------------------------
//
// The scan-line walker follows two vertex chains down from the top vertex (one in decreasing,
// one in increasing index order) with integer edge steppers for x and depth, and fills each row
// between them. Depth across a row comes from the polygon's plane: a table of per-column steps
// from the box's left column, spread by an error term, so every pixel's depth is exact to the
// plane without a division per pixel. The walker is meant for the convex polygons of meshes and
// wide lines; larger polygons of four or more vertices are cut into a fan of triangles first,
// which keeps a non-planar quad's depth true to its vertices.
//
// Depth tests (smaller is nearer, compared as signed 16-bit like the lines): the fill draws where
// its depth is strictly nearer than the stored one and stores its depth, as a one-pixel line
// does; the masked fill, used for bit planes and the drawing modes, draws where its depth is
// nearer or equal, so that the same exclusive-or polygon drawn twice passes both times and
// restores the pixels. Without a z-buffer (it could not be allocated) the fills draw untested.

namespace {

struct Stepper {
  int x, z;
  int qx, rx, sx, qz, rz, sz, dy;
  int64_t ex, ez;
  void setup(const gvertex3& a, const gvertex3& b, int row) {
    dy = b.y - a.y;
    if (dy == 0) dy = 1;
    x = a.x;
    z = a.z;
    const int dx = b.x - a.x, dz = b.z - a.z;
    sx = dx < 0 ? -1 : 1;
    sz = dz < 0 ? -1 : 1;
    qx = std::abs(dx) / dy * sx;
    rx = std::abs(dx) % dy;
    qz = std::abs(dz) / dy * sz;
    rz = std::abs(dz) % dy;
    ex = 2 * int64_t(rx) - dy;
    ez = 2 * int64_t(rz) - dy;
    for (int r = a.y; r < row; ++r) step();
  }
  void step() {
    if (ex < 0) {
      x += qx;
    } else {
      ex -= 2 * int64_t(dy);
      x += qx + sx;
    }
    ex += 2 * int64_t(rx);
    if (ez < 0) {
      z += qz;
    } else {
      ez -= 2 * int64_t(dy);
      z += qz + sz;
    }
    ez += 2 * int64_t(rz);
  }
};

// One chain: the vertex sequence from the top vertex round the polygon and the edge it is on.
struct Chain {
  int seq[kMaxPoly3dVertices + 1];
  int pos = 0;
  Stepper st;
};

struct Box {
  int minx, maxx, miny, maxy, maxz;
  int top;  // the first vertex with the smallest y
};

Box box_of(const gpoly3d& p) {
  Box b{p.v[0].x, p.v[0].x, p.v[0].y, p.v[0].y, p.v[0].z, 0};
  for (int k = 1; k < p.count; ++k) {
    b.minx = std::min(b.minx, p.v[k].x);
    b.maxx = std::max(b.maxx, p.v[k].x);
    if (p.v[k].y < b.miny) {
      b.miny = p.v[k].y;
      b.top = k;
    }
    b.maxy = std::max(b.maxy, p.v[k].y);
    b.maxz = std::max(b.maxz, p.v[k].z);
  }
  return b;
}

// Vertices come from callers as 32-bit values: they are held to the 16-bit pixel range so that
// the box (and the depth-step table sized from it) stays bounded.
gpoly3d bounded_copy(const gpoly3d& in) {
  gpoly3d p = in;
  auto lim = [](int32_t v) { return std::clamp(v, int32_t(-32768), int32_t(32767)); };
  for (int k = 0; k < p.count; ++k) {
    p.v[k].x = lim(p.v[k].x);
    p.v[k].y = lim(p.v[k].y);
    p.v[k].z = lim(p.v[k].z);
  }
  return p;
}

std::vector<int> g_zsteps;

// Per-column depth steps along x over the box width, from the plane through the vertex loop.
void plane_steps(const gpoly3d& p, const Box& b) {
  const int w = b.maxx - b.minx + 1;
  g_zsteps.assign(size_t(w), 0);
  int64_t sx = 0, sz = 0;
  for (int k = 0; k < p.count; ++k) {
    const gvertex3& a = p.v[k];
    const gvertex3& c = p.v[k + 1 < p.count ? k + 1 : 0];
    sx += int64_t(a.y - c.y) * (a.z + c.z);
    sz -= int64_t(a.x - c.x) * (a.y + c.y);
  }
  if (sz == 0) return;
  const int64_t asx = sx < 0 ? -sx : sx, asz = sz < 0 ? -sz : sz;
  const int sign = (sx < 0) != (sz < 0) ? -1 : 1;
  const int64_t q = asx / asz * sign, r = asx % asz;
  int64_t err = 2 * r - asz;
  for (int k = 1; k < w; ++k) {
    int64_t step;
    if (err < 0) {
      step = q;
    } else {
      err -= 2 * asz;
      step = q + sign;
    }
    err += 2 * r;
    g_zsteps[size_t(k)] = int(std::clamp<int64_t>(step, -65536, 65536));
  }
}

struct Target {
  gsurface* s;
  int clip[4];
  uint8_t c[3];  // pixel bytes in memory order
  uint8_t mask;
  int mode;
  bool masked;
};

template <int Mode, int Bpp>
void span(const Target& t, const Box& b, int row, int xa, int za, int xb, int zb) {
  if (xa > xb) {
    std::swap(xa, xb);
    std::swap(za, zb);
  }
  int z = za;
  int x = xa;
  const int x2 = std::min(xb, t.clip[2]);
  auto advance = [&](int to) {
    for (; x < to; ++x) {
      const int k = x + 1 - b.minx;
      if (k >= 0 && k < int(g_zsteps.size())) z += g_zsteps[size_t(k)];
    }
  };
  if (x < t.clip[0]) advance(t.clip[0]);
  if (x > x2) return;
  uint8_t* p = gsurf_pixel(t.s, x, row);
  int16_t* zp = t.s->zbuffer ? t.s->zbuffer + int64_t(row) * t.s->width + x : nullptr;
  for (;;) {
    const bool pass = !zp || (t.masked ? z <= *zp : z < *zp);
    if (pass) {
      if (zp) *zp = int16_t(std::clamp(z, -32768, 32767));
      raster::put<Mode, Bpp>(p, t.c, t.mask);
    }
    if (x == x2) break;
    advance(x + 1);
    p += Bpp;
    if (zp) ++zp;
  }
}

template <int Mode, int Bpp>
void scan(const gpoly3d& p, const Box& b, const Target& t) {
  const int n = p.count;
  Chain left, right;
  for (int k = 0; k <= n; ++k) {
    left.seq[k] = ((b.top - k) % n + n) % n;
    right.seq[k] = (b.top + k) % n;
  }
  int y = b.miny;
  for (Chain* c : {&left, &right}) c->st.setup(p.v[c->seq[0]], p.v[c->seq[1]], y);
  for (; y <= b.maxy; ++y) {
    for (Chain* c : {&left, &right}) {
      // Take the next edge while this one ends on the row and the next one does not climb.
      while (c->pos + 1 < n && p.v[c->seq[c->pos + 1]].y <= y &&
             p.v[c->seq[c->pos + 2]].y >= p.v[c->seq[c->pos + 1]].y) {
        ++c->pos;
        c->st.setup(p.v[c->seq[c->pos]], p.v[c->seq[c->pos + 1]], y);
      }
    }
    if (y >= t.clip[1] && y <= t.clip[3])
      span<Mode, Bpp>(t, b, y, left.st.x, left.st.z, right.st.x, right.st.z);
    left.st.step();
    right.st.step();
  }
}

void fill3d(const gpoly3d& in, const int16_t* clip, gsurface* s, uint32_t interior, int32_t edge_color, int mode,
            uint8_t mask, bool masked) {
  if (!s || !s->bits || in.count > kMaxPoly3dVertices) return;
  if (in.count < 1) return;
  if (!s->zbuffer) (void)gsurf_alloc_zbuffer(s);
  const gpoly3d p = bounded_copy(in);
  Target t{s, {0, 0, s->width - 1, s->height - 1}, {p.v[0].color[2], p.v[0].color[1], p.v[0].color[0]}, mask, mode,
           masked};
  if (clip)
    for (int k = 0; k < 4; ++k) t.clip[k] = clip[k];
  else if (!masked)
    for (int k = 0; k < 4; ++k) t.clip[k] = gclip_box[k];
  // The clip rectangle never reaches outside the surface.
  t.clip[0] = std::max(t.clip[0], 0);
  t.clip[1] = std::max(t.clip[1], 0);
  t.clip[2] = std::min(t.clip[2], s->width - 1);
  t.clip[3] = std::min(t.clip[3], s->height - 1);
  if (masked)
    for (uint8_t& c : t.c) c &= mask;
  const Box b = box_of(p);
  if (b.maxx < t.clip[0] || b.minx > t.clip[2] || b.maxy < t.clip[1] || b.miny > t.clip[3] || b.maxz < 0) return;
  if (b.maxx == b.minx && b.maxy == b.miny) {
    // One pixel: drawn where nothing nearer than the far range was stored, and given its own depth.
    if (!(interior & kInteriorFill)) return;
    if (b.minx < t.clip[0] || b.minx > t.clip[2] || b.miny < t.clip[1] || b.miny > t.clip[3]) return;
    int16_t* zp = s->zbuffer ? s->zbuffer + int64_t(b.miny) * s->width + b.minx : nullptr;
    if (zp && uint16_t(*zp) < 32000) return;
    if (zp) *zp = int16_t(std::clamp(p.v[0].z, 0, 32000));
    raster::dispatch(masked ? mode : kModeReplace, s->bytes_per_pixel, [&]<int Mode, int Bpp>() {
      raster::put<Mode, Bpp>(gsurf_pixel(s, b.minx, b.miny), t.c, masked ? mask : uint8_t(255));
    });
    return;
  }
  const bool big = b.maxx - b.minx > 32 || b.maxy - b.miny > 32;
  if ((interior & kInteriorFill) && p.count >= 4 && big) {
    gpoly3d tri{3, {p.v[0]}};
    for (int j = 2; j < p.count; ++j) {
      tri.v[1] = p.v[j - 1];
      tri.v[2] = p.v[j];
      const int16_t c16[4] = {int16_t(t.clip[0]), int16_t(t.clip[1]), int16_t(t.clip[2]), int16_t(t.clip[3])};
      fill3d(tri, c16, s, kInteriorFill, edge_color, mode, mask, masked);
    }
  } else if (interior & kInteriorFill) {
    plane_steps(p, b);
    raster::dispatch(masked ? mode : kModeReplace, s->bytes_per_pixel,
                     [&]<int Mode, int Bpp>() { scan<Mode, Bpp>(p, b, t); });
  }
  if (interior & kInteriorEdge) {
    if (masked && b.maxx - b.minx <= 1 && b.maxy - b.miny <= 1) return;
    gsurf_polygon3d_edges(&p, s, edge_color);
  }
}

}  // namespace

void gsurf_fill_polygon3d(const gpoly3d* p, const int16_t* clip, gsurface* s, uint32_t interior, int32_t edge_color) {
  if (p) fill3d(*p, clip, s, interior, edge_color, kModeReplace, 255, false);
}

void gsurf_fill_polygon3d_masked(const gpoly3d* p, const int16_t* clip, gsurface* s, uint32_t interior,
                                 int32_t edge_color, int mode, uint8_t mask) {
  if (p) fill3d(*p, clip, s, interior, edge_color, mode, mask, true);
}

void gsurf_polygon3d_edges(const gpoly3d* p, gsurface* s, int32_t color) {
  if (!p || !s || p->count < 2) return;
  auto pt = [&](int k) { return gdpoint3{int16_t(p->v[k].x), int16_t(p->v[k].y), int16_t(p->v[k].z)}; };
  for (int k = 1; k <= p->count; ++k) {
    gdpoint3 a = pt(k - 1), b = pt(k % p->count);
    gsurf_line3d(s, &a, &b, color);
  }
}
