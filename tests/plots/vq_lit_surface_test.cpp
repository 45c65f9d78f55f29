// The lit surface renderer against references of its own making: a perspective look-at camera
// written out as matrices, Lambert's law on a plane under one light, the depth buffer against
// drawing order, the mouse's turn of the camera and repeatability of the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/system/parallel_bands.h"
#include "plots/vq/lit_surface.h"
#include "plots/vq/vq_library.h"
#include "platform/win/win_types.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "toolkit/layers/child_window_layer.h"

namespace vq_lit_surface_test {

namespace {

constexpr double kPi = 3.14159265358979323846;
using M4 = std::array<double, 16>;  // row major

M4 mul(const M4& a, const M4& b) {
  M4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
  return r;
}

// gluLookAt with the world's z as the up hint, then a turn of the eye's x-y plane by the roll,
// then gluPerspective with a 30 degree field and the window's aspect; pixel y downwards.
bool reference(VqVec eye, VqVec at, double roll, int w, int h, VqVec p, double* sx, double* sy) {
  double f[3] = {at.x - eye.x, at.y - eye.y, at.z - eye.z};
  double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  for (double& v : f) v /= fl;
  double up[3] = {0, 0, 1};
  double s[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0]};
  double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  for (double& v : s) v /= sl;
  double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
  M4 look = {s[0], s[1], s[2], 0, u[0], u[1], u[2], 0, -f[0], -f[1], -f[2], 0, 0, 0, 0, 1};
  M4 move = {1, 0, 0, -eye.x, 0, 1, 0, -eye.y, 0, 0, 1, -eye.z, 0, 0, 0, 1};
  const double c = std::cos(roll * kPi / 180), n = std::sin(roll * kPi / 180);
  // Rolling the camera turns what it sees the other way.
  M4 turn = {c, -n, 0, 0, n, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const double fy = 1 / std::tan(15 * kPi / 180), aspect = double(w) / h, zn = 0.1, zf = 1000;
  M4 persp = {fy / aspect, 0, 0, 0, 0, fy, 0, 0, 0, 0, (zf + zn) / (zn - zf), 2 * zf * zn / (zn - zf), 0, 0, -1, 0};
  M4 all = mul(persp, mul(turn, mul(look, move)));
  double clip[4] = {};
  const double v[4] = {p.x, p.y, p.z, 1};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) clip[i] += all[i * 4 + k] * v[k];
  if (clip[3] <= 0) return false;
  *sx = (clip[0] / clip[3] + 1) * w / 2;
  *sy = (1 - clip[1] / clip[3]) * h / 2;
  return true;
}

TEST(LitSurface, ProjectsPointsAsALookAtPerspectiveCamera) {
  struct Case {
    VqVec eye, at;
    double roll;
    int w, h;
  } const cases[] = {{{-40, -120, 145}, {70, 90, 22.5}, 0, 640, 480},
                     {{-40, -120, 145}, {70, 90, 22.5}, 45, 640, 480},
                     {{300, 50, 60}, {50, 50, 10}, -30, 300, 300},
                     {{10, 400, 20}, {60, 40, 0}, 90, 1024, 768}};
  const VqVec corners[] = {{0, 0, 0}, {100, 0, 0}, {0, 80, 0}, {100, 80, 0}, {50, 40, 20}};
  for (const Case& c : cases) {
    VqPlot p;
    p.position = c.eye, p.focal = c.at, p.roll = c.roll;
    for (const VqVec& q : corners) {
      double x = 0, y = 0, d = 0, rx = 0, ry = 0;
      ASSERT_TRUE(reference(c.eye, c.at, c.roll, c.w, c.h, q, &rx, &ry));
      ASSERT_TRUE(litsurface::project(p, c.w, c.h, q, &x, &y, &d));
      EXPECT_NEAR(x, rx, 0.5) << "roll " << c.roll;
      EXPECT_NEAR(y, ry, 0.5) << "roll " << c.roll;
    }
  }
}

// A flat map seen from straight above with one light: every pixel of it has the colour of the
// lighting formula for a plane facing the camera.
struct Scene {
  std::vector<int32_t> heights;
  datamat m{};
  VqPlot* p = nullptr;
  VqLibrary& lib = vq_renderer();
  Scene(int w, int h, std::vector<int32_t> v) : heights(std::move(v)) {
    m = datamat{w * h, windowInfo{0, 0, int16_t(w), int16_t(h)}, heights.data(), nullptr};
    lib.vqCreatePlot(nullptr, &p);
    lib.vqSetOutputBounds(p, 0, float(w), 0, float(h), 100, 0);
  }
  ~Scene() { lib.vqReleasePlot(p); }
  void palette(const std::vector<std::array<uint8_t, 3>>& rgb) {
    std::vector<uint8_t> bytes;
    for (auto& c : rgb) bytes.insert(bytes.end(), {c[2], c[1], c[0], 0});
    lib.vqSetPalette(p, bytes.data(), int(rgb.size()));
  }
  std::vector<uint32_t> picture(int w, int h) {
    std::vector<uint32_t> px(size_t(w) * h);
    litsurface::draw(*p, px.data(), w, h, w);
    return px;
  }
};

TEST(LitSurface, APlaneUnderOneLightHasLambertsShade) {
  struct Case {
    double elevation, azimuth, intensity, ambient, red;
  } const cases[] = {{90, 0, 1, 0, 1}, {0, 0, 1, 0, 1}, {30, 60, 1, 0, 1}, {60, 200, 0.5, 0.2, 1},
                     {45, 0, 1, 0.1, 0.5}, {10, 90, 1, 0, 1}};
  const uint8_t C[3] = {200, 120, 40};
  for (const Case& c : cases) {
    Scene s(20, 20, std::vector<int32_t>(400, 50));
    s.lib.vqSetData(s.p, &s.m, 0, 100);
    s.palette({{C[0], C[1], C[2]}});
    s.lib.vqSetCameraPosition(s.p, 10, 10, 60);
    s.lib.vqSetCameraFocalPoint(s.p, 10, 10, 0);
    s.lib.vqSetAmbient(s.p, float(c.ambient));
    s.lib.vqSetDiffuse(s.p, 1);
    s.lib.vqSetSpecular(s.p, 0);
    float e[7] = {float(c.elevation)}, a[7] = {float(c.azimuth)}, in[7] = {float(c.intensity)};
    float r[7] = {float(c.red)}, g[7] = {1}, b[7] = {1};
    int32_t on[7] = {1};
    s.lib.vqSetQuorDirectionAngle(s.p, e, a);
    s.lib.vqSetLightIntensity(s.p, in);
    s.lib.vqSetCamLightColor(s.p, r, g, b);
    s.lib.vqEnableLightFollow(s.p, 1, on);
    s.lib.vqSwitchCamLight(s.p, on);
    const auto px = s.picture(64, 64);
    // The plane faces the camera, whose z axis is the light's third component.
    const double lambert = std::max(0.0, std::cos(c.elevation * kPi / 180) * std::cos(c.azimuth * kPi / 180));
    const double L[3] = {c.red, 1, 1};
    const uint32_t got = px[32 * 64 + 32];
    for (int k = 0; k < 3; ++k) {
      const double want = std::min(255.0, (c.ambient + c.intensity * L[k] * lambert) * C[k]);
      EXPECT_NEAR(double(got >> (16 - 8 * k) & 0xFF), want, 1.0)
          << "elevation " << c.elevation << " azimuth " << c.azimuth << " component " << k;
    }
  }
}

TEST(LitSurface, TheNearerSurfaceHidesWhatLiesBehindItWhateverTheDrawingOrder) {
  // A tall block on the far rows of the map (drawn first) in front of a camera beyond them: the
  // low floor behind it is drawn later and must stay hidden.
  const int W = 20, H = 20;
  std::vector<int32_t> v(W * H, 0);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < W; ++c) v[r * W + c] = 100;
  Scene s(W, H, v);
  s.lib.vqSetData(s.p, &s.m, 0, 100);
  s.palette({{0, 0, 255}, {255, 0, 0}});
  s.lib.vqSetCameraPosition(s.p, 10, 60, 30);
  s.lib.vqSetCameraFocalPoint(s.p, 10, 10, 0);
  s.lib.vqEnableLightTracking(s.p, 1);
  const auto px = s.picture(200, 200);
  // A point on the block's top between camera and floor.
  double x = 0, y = 0, d = 0;
  ASSERT_TRUE(litsurface::project(*s.p, 200, 200, litsurface::samplePoint(*s.p, 10, 3), &x, &y, &d));
  const uint32_t at = px[size_t(y) * 200 + size_t(x)];
  EXPECT_GT(at >> 16 & 0xFF, 0u) << "the block's colour";
  EXPECT_EQ(at & 0xFF, 0u) << "none of the floor's";
  EXPECT_EQ(px, s.picture(200, 200)) << "the same picture each time";
}

TEST(LitSurface, ARolledPlaneLeavesNoPixelInsideItUndrawnForAnyNumberOfThreads) {
  // The picture is rasterised in bands of rows and the map in runs of columns, each skipped where
  // it cannot reach the band: a plane seen aslant and rolled crosses every band diagonally, so a
  // run or band edge dropped shows as a line of background inside its outline.
  const int W = 200, H = 150, PW = 320, PH = 240;
  Scene s(W, H, std::vector<int32_t>(size_t(W) * H, 50));
  s.lib.vqSetData(s.p, &s.m, 0, 100);
  s.palette({{200, 120, 40}});
  s.lib.vqSetCameraPosition(s.p, -60, -80, 220);
  s.lib.vqSetCameraFocalPoint(s.p, 100, 75, 0);
  s.lib.vqSetRoll(s.p, 30);
  const auto px = s.picture(PW, PH);
  double cx[4], cy[4], d = 0;
  const int corner[4][2] = {{0, 0}, {W - 1, 0}, {W - 1, H - 1}, {0, H - 1}};
  for (int k = 0; k < 4; ++k)
    ASSERT_TRUE(litsurface::project(*s.p, PW, PH, litsurface::samplePoint(*s.p, corner[k][0], corner[k][1]), &cx[k],
                                    &cy[k], &d));
  const double ymin = *std::min_element(cy, cy + 4), ymax = *std::max_element(cy, cy + 4);
  ASSERT_GT(ymax - ymin, 120) << "the plane spans many bands";
  // Signed distance of a pixel centre from each edge, the outline taken in its own turning sense.
  const double turn = (cx[1] - cx[0]) * (cy[2] - cy[0]) - (cy[1] - cy[0]) * (cx[2] - cx[0]) > 0 ? 1 : -1;
  int inside = 0, empty = 0;
  for (int y = 0; y < PH; ++y)
    for (int x = 0; x < PW; ++x) {
      bool in = true;
      for (int k = 0; k < 4 && in; ++k) {
        const int n = (k + 1) % 4;
        const double ex = cx[n] - cx[k], ey = cy[n] - cy[k];
        const double dist = turn * (ex * (y + 0.5 - cy[k]) - ey * (x + 0.5 - cx[k])) / std::hypot(ex, ey);
        in = dist >= 1.5;
      }
      if (!in) continue;
      ++inside;
      if (px[size_t(y) * PW + x] == 0) ++empty;
    }
  EXPECT_GT(inside, 10000);
  EXPECT_EQ(empty, 0) << "background pixels inside the plane's outline";
  u_set_parallel_threads(1);
  const auto alone = s.picture(PW, PH);
  u_set_parallel_threads(5);
  const auto five = s.picture(PW, PH);
  u_set_parallel_threads(0);
  EXPECT_EQ(alone, px);
  EXPECT_EQ(five, px);
}

TEST(LitSurface, TheMouseTurnsZoomsPansAndRollsTheCamera) {
  Scene s(10, 10, std::vector<int32_t>(100, 10));
  s.lib.vqSetData(s.p, &s.m, 0, 100);
  s.p->width = 400, s.p->height = 300;
  auto send = [&](uint32_t msg, int x, int y, uint64_t keys = 0) {
    MsWinMessage m{nullptr, msg, keys, uint64_t(uint32_t(y) << 16 | uint32_t(x))};
    return s.lib.vqMsgProc(s.p, &m);
  };
  auto drag = [&](uint32_t down, uint32_t up, int dx, int dy, uint64_t keys = 0) {
    s.lib.vqSetCameraPosition(s.p, 5, -95, 60);
    s.lib.vqSetCameraFocalPoint(s.p, 5, 5, 0);
    s.lib.vqSetRoll(s.p, 0);
    EXPECT_EQ(send(down, 100, 150, keys), 0);
    send(win::WM_MOUSEMOVE, 100 + dx, 150 + dy, keys);
    send(up, 100 + dx, 150 + dy);
  };
  float x = 0, y = 0, z = 0, fx = 0, fy = 0, fz = 0, roll = 0;
  auto read = [&] {
    s.lib.vqGetCameraPosition(s.p, &x, &y, &z);
    s.lib.vqGetCameraFocalPoint(s.p, &fx, &fy, &fz);
    s.lib.vqGetRoll(s.p, &roll);
  };
  // Left across half the width: a quarter turn from the -y side round to the -x side, the
  // picture going with the pointer.
  drag(win::WM_LBUTTONDOWN, win::WM_LBUTTONUP, 200, 0);
  read();
  EXPECT_NEAR(x, 5 - 100, 1e-3);
  EXPECT_NEAR(y, 5, 1e-3);
  EXPECT_NEAR(z, 60, 1e-3);
  // Right upwards: nearer, along the line of sight, by 1.01 per pixel.
  drag(win::WM_RBUTTONDOWN, win::WM_RBUTTONUP, 0, -50);
  read();
  const double far = std::sqrt(100.0 * 100 + 60 * 60);
  const double near = std::sqrt(double(x - fx) * (x - fx) + double(y - fy) * (y - fy) + double(z - fz) * (z - fz));
  EXPECT_NEAR(near, far / std::pow(1.01, 50), 1e-3);
  EXPECT_NEAR(fx, 5, 1e-4);
  // Middle: camera and focal point move together across the view, the line of sight kept.
  drag(win::WM_MBUTTONDOWN, win::WM_MBUTTONUP, 30, 0);
  read();
  EXPECT_NEAR(x - fx, 0, 1e-3);
  EXPECT_NEAR(y - fy, -100, 1e-3);
  EXPECT_LT(fx, 5) << "the scene follows the pointer to the right";
  // Ctrl with the left button: a roll of 90 degrees for half the width.
  drag(win::WM_LBUTTONDOWN, win::WM_LBUTTONUP, 200, 0, win::MK_CONTROL);
  read();
  EXPECT_NEAR(roll, 90, 1e-3);
  EXPECT_NEAR(x, 5, 1e-3) << "the camera stays";
  EXPECT_EQ(send(0x0100, 0, 0), -1) << "other messages are left to the window";
}

TEST(LitSurface, ASphereCapIsBrightestWhereItsNormalMeetsTheLight) {
  // A cap z = sqrt(R^2 - r^2) - R + 8.2 on 41 x 41 samples, in hundredths over a range of 820 so
  // that the elevation scale (0.2 of 41) keeps it round, seen from above through the camera
  // light: the brightest pixels are where the surface faces the light, round the apex.
  const int N = 41;
  const double R = 60;
  std::vector<int32_t> v(N * N);
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c) {
      const double x = c - 20, y = r - 20;
      v[size_t(r * N + c)] = int32_t(std::lround(100 * (std::sqrt(R * R - x * x - y * y) - R + 8.2)));
    }
  Scene s(N, N, v);
  s.lib.vqSetData(s.p, &s.m, 0, 820);
  s.palette({{200, 200, 200}});
  s.lib.vqSetAmbient(s.p, 0);
  s.lib.vqSetDiffuse(s.p, 1);
  s.lib.vqSetSpecular(s.p, 0);
  s.lib.vqSetCameraPosition(s.p, 20, 20, 400);
  s.lib.vqSetCameraFocalPoint(s.p, 20, 20, 0);
  s.lib.vqEnableLightTracking(s.p, 1);
  const int W = 240, H = 240;
  const auto px = s.picture(W, H);
  int best = -1;
  for (uint32_t p : px) best = std::max(best, int(p >> 8 & 0xFF));
  // The middle of the brightest pixels (those of the top count, a small round patch).
  double bx = 0, by = 0, n = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (int(px[size_t(y * W + x)] >> 8 & 0xFF) == best) bx += x + 0.5, by += y + 0.5, ++n;
  bx /= n, by /= n;
  EXPECT_LT(n, 200) << "a patch, not the whole cap";
  double ax = 0, ay = 0, d = 0;
  ASSERT_TRUE(litsurface::project(*s.p, W, H, litsurface::samplePoint(*s.p, 20, 20), &ax, &ay, &d));
  EXPECT_NEAR(bx, ax, 3);
  EXPECT_NEAR(by, ay, 3);
  EXPECT_NEAR(best, 200, 1) << "full light where the normal meets it";
}

// Points of a surface under the full lighting formula (ambient, diffuse and specular of the
// camera light or several of the seven, following the camera or fixed, rolled cameras) against
// tools/lit_surface_reference.py's numpy transcription of it.
TEST(LitSurface, TheLitColourFollowsTheFormulaForEveryKindOfLight) {
  struct Light {
    int on;
    double e, a, i, r, g, b;
  };
  struct Case {
    VqVec pos, focal;
    double roll;
    VqVec point, normal;
    uint32_t colour;
    double ka, kd, ks, power;
    int follow, head;
    std::vector<Light> lights;
  } const cases[] = {
      {{-40, -120, 145}, {70, 90, 22.5}, 45, {50, 40, 10}, {0.1, -0.2, 1}, 0xC87828, 0.1, 0.7, 0.4, 12, 1, 1, {}},
      {{300, 50, 60}, {50, 50, 10}, -30, {60, 20, 5}, {0.5, 0.1, 1}, 0x3080F0, 0.2, 0.6, 0.5, 30, 1, 0,
       {{1, 60, 200, 0.8, 1, 0.5, 0.2}, {1, 20, 45, 0.5, 0.2, 1, 1}}},
      {{10, 400, 20}, {60, 40, 0}, 90, {40, 60, 2}, {0, 0.3, 1}, 0xFFFFFF, 0, 1, 0.8, 5, 0, 0,
       {{1, 45, 90, 1, 1, 1, 1}, {0, 10, 10, 1, 1, 1, 1}, {1, 80, 300, 0.3, 1, 0, 0}}},
      {{20, 20, 400}, {20, 20, 0}, 0, {20, 20, 0}, {0, 0, 1}, 0x808080, 0.3, 0.9, 1, 1, 1, 0,
       {{1, 90, 0, 1, 1, 1, 1}, {1, 0, 0, 1, 1, 1, 1}}},
  };
  std::string in;
  auto add = [&](double v) { in += std::to_string(v) + " "; };
  std::vector<VqVec> ours;
  for (const Case& c : cases) {
    VqPlot p;
    p.position = c.pos, p.focal = c.focal, p.roll = c.roll;
    p.ambient = c.ka, p.diffuse = c.kd, p.specular = c.ks, p.specularPower = c.power;
    p.follow = c.follow, p.headlight = c.head;
    for (size_t k = 0; k < c.lights.size(); ++k) {
      const Light& l = c.lights[k];
      p.lights[k] = VqLight{l.e, l.a, l.i, l.r, l.g, l.b, l.on};
    }
    const double nl = std::sqrt(c.normal.x * c.normal.x + c.normal.y * c.normal.y + c.normal.z * c.normal.z);
    ours.push_back(litsurface::shade(p, c.point, {c.normal.x / nl, c.normal.y / nl, c.normal.z / nl}, c.colour));
    for (double v : {c.pos.x, c.pos.y, c.pos.z, c.focal.x, c.focal.y, c.focal.z, c.roll, c.point.x, c.point.y,
                     c.point.z, c.normal.x, c.normal.y, c.normal.z})
      add(v);
    for (int s : {16, 8, 0}) add(double(c.colour >> s & 0xFF));
    for (double v : {c.ka, c.kd, c.ks, c.power, double(c.follow), double(c.head)}) add(v);
    for (size_t k = 0; k < 7; ++k) {
      const Light l = k < c.lights.size() ? c.lights[k] : Light{0, 90, 0, 1, 1, 1, 1};
      for (double v : {double(l.on), l.e, l.a, l.i, l.r, l.g, l.b}) add(v);
    }
    in += "\n";
  }
  TempDir dir;
  const std::string cases_file = dir / "lit_cases.txt", out_file = dir / "lit_out.txt";
  {
    std::ofstream f(cases_file);
    f << in;
  }
  const std::string cmd = "/usr/bin/python3 " + std::string(TS_TOOLS_DIR) + "/lit_surface_reference.py < " +
                          cases_file + " > " + out_file;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream f(out_file);
  for (size_t i = 0; i < ours.size(); ++i) {
    double r = -1, g = -1, b = -1;
    ASSERT_TRUE(f >> r >> g >> b) << "case " << i;
    // Within a count of the 8-bit colour.
    EXPECT_NEAR(ours[i].x, r, 1.0 / 255) << "case " << i;
    EXPECT_NEAR(ours[i].y, g, 1.0 / 255) << "case " << i;
    EXPECT_NEAR(ours[i].z, b, 1.0 / 255) << "case " << i;
  }
}

}  // namespace

}  // namespace vq_lit_surface_test
