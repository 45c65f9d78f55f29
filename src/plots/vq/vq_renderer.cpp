// The renderer behind the 3-D plot library's calls: each plot keeps its scene and a memory
// device context of its window's size; rendering draws the scene there, writes the texts with
// the platform's fonts and copies the picture into the window (unless it renders off screen,
// for printing). Mouse messages of the window move the camera and render again.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/records.h"
#include "platform/gdi/gdi.h"
#include "platform/win/window.h"
#include "plots/vq/lit_surface.h"
#include "plots/vq/vq_library.h"
#include "toolkit/layers/child_window_layer.h"

namespace {

// vqSetData() counts a height as a sample when it lies below this value.
constexpr int32_t kNoValue = 0x7FFFFFF8;
// The picture is never made larger than this on either side.
constexpr int32_t kMaxSide = 8192;

// The context goes before the bitmap because GDI does not delete a bitmap that is still selected
// into a context. Clearing the pointers and the size makes a second call harmless and forces
// ensureSurface() to build anew.
void releaseSurface(VqPlot* p) {
  if (p->dc) gdi::DeleteDC(static_cast<gdi::HDC>(p->dc));
  if (p->bitmap) gdi::DeleteObject(static_cast<gdi::HBITMAP>(p->bitmap));
  p->dc = p->bitmap = nullptr;
  p->width = p->height = 0;
}

// A memory context of the window's client size (the last size when the window has none).
bool ensureSurface(VqPlot* p) {
  int32_t w = p->width, h = p->height;
  gdi::RECT rc{0, 0, 0, 0};
  if (p->window && win::GetClientRect(static_cast<gdi::HWND>(p->window), &rc)) {
    w = rc.right - rc.left;
    h = rc.bottom - rc.top;
  }
  // An empty client area, as of a minimised window, still gets a picture of 1 by 1 pixel. A plot
  // without a window that has no earlier size gets the same.
  w = std::clamp(w, 1, kMaxSide);
  h = std::clamp(h, 1, kMaxSide);
  // The surface is kept while the size stays the same, so a device context handed out earlier
  // remains usable until a resize or the release of the plot.
  if (p->dc && w == p->width && h == p->height) return true;
  releaseSurface(p);
  gdi::HDC dc = gdi::CreateCompatibleDC(nullptr);
  // renderPlot() writes the pixels as 32-bit words, so the depth is fixed here and does not follow
  // the screen.
  gdi::HBITMAP bm = gdi::CreateBitmap(w, h, 1, 32, nullptr);
  // Either creation may fail alone, so the one that succeeded is given back. The old surface is
  // gone by then; the plot is left without one and the next call tries again.
  if (!dc || !bm) {
    if (dc) gdi::DeleteDC(dc);
    if (bm) gdi::DeleteObject(bm);
    return false;
  }
  gdi::SelectObject(dc, bm);
  p->dc = dc;
  p->bitmap = bm;
  p->width = w;
  p->height = h;
  return true;
}

void writeTexts(const VqPlot& p, gdi::HDC dc, const std::vector<VqText>& texts) {
  // A negative height asks GDI for the character height, here 12 pixels, without the internal
  // leading. If no font is made, the texts are drawn with the one already in the context.
  gdi::HFONT font = gdi::CreateFontA(-12, 0, 0, 0, gdi::FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  gdi::HGDIOBJ old = font ? gdi::SelectObject(dc, font) : nullptr;
  gdi::SetBkMode(dc, gdi::TRANSPARENT);
  // Colours arrive as unchecked floats, so they are clamped before the conversion; adding 0.5
  // rounds to nearest, so 0.5 becomes 128.
  auto byte = [](double v) { return uint8_t(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
  gdi::SetTextColor(dc, gdi::RGB(byte(p.textRgb[0]), byte(p.textRgb[1]), byte(p.textRgb[2])));
  for (const VqText& t : texts) {
    if (t.text.empty()) continue;
    gdi::SIZE e{0, 0};
    gdi::GetTextExtentPoint32A(dc, t.text.c_str(), int(t.text.size()), &e);
    // The offset needs the measured width in the selected font. A text 40 pixels wide at x = 100
    // starts at 80 when centred and at 60 when right-aligned.
    const int x = t.align == 1 ? t.x - e.cx / 2 : t.align == 2 ? t.x - e.cx : t.x;
    gdi::TextOutA(dc, x, t.y, t.text.c_str(), int(t.text.size()));
  }
  // The font must be out of the context before it is deleted, so the old one is selected back
  // first.
  if (old) gdi::SelectObject(dc, old);
  if (font) gdi::DeleteObject(font);
}

// Answers 0 when the picture was drawn and, for a window, copied to it; 1 when the surface or the
// window's context could not be had.
int renderPlot(VqPlot* p) {
  if (!ensureSurface(p)) return 1;
  auto dc = static_cast<gdi::HDC>(p->dc);
  gdi::Surface* s = gdi::dc_surface(dc);
  if (!s || s->bpp != 32) return 1;
  // draw() is an argument, so the scene is complete before the first text is written over it. The
  // stride is kept in bytes while draw() counts pixels, hence the division by 4.
  writeTexts(*p, dc, litsurface::draw(*p, gdi::surface_row32(s, 0), p->width, p->height, s->stride / 4));
  // Off screen the finished picture stays in the memory context, where vqGetDeviceContext() lets
  // the caller fetch it.
  if (p->offScreen || !p->window) return 0;
  auto w = static_cast<gdi::HWND>(p->window);
  gdi::HDC wdc = gdi::GetDC(w);
  if (!wdc) return 1;
  gdi::BitBlt(wdc, 0, 0, p->width, p->height, dc, 0, 0, gdi::SRCCOPY);
  gdi::ReleaseDC(w, wdc);
  return 0;
}

float toFloat(double v) { return float(v); }

// The calls work directly on the VqPlot and record nothing. Setters store state and answer 0, or 1
// for a null plot or unusable input; drawing waits for vqRender() or a mouse drag.
class VqRenderer : public VqLibrary {
 public:
  int vqInitializeVTK() override { return 0; }
  // The caller owns the handle and gives it back through vqReleasePlot(). A null window is
  // accepted. No surface exists yet: the first render or request for a device context makes it.
  int vqCreatePlot(void* window, VqPlot** plot) override {
    if (!plot) return 1;
    *plot = new VqPlot;
    (*plot)->window = window;
    return 0;
  }
  int vqReleasePlot(VqPlot* p) override {
    if (!p) return 1;
    releaseSurface(p);
    delete p;
    return 0;
  }
  // Checks everything before it changes the plot, so a refused matrix leaves the previous model in
  // place. At least 2 by 2 samples are needed, which is also what hasModel() asks for.
  int vqSetData(VqPlot* p, const datamat* m, int32_t min, int32_t max) override {
    if (!p || !m || !m->matrix || m->window.width < 2 || m->window.height < 2) return 1;
    // The product is formed in size_t and compared with the element count, so a window larger than
    // its matrix is refused before the samples are read.
    const size_t n = size_t(m->window.width) * size_t(m->window.height);
    if (m->size < 0 || size_t(m->size) < n) return 1;
    bool any = false;
    // Stops at the first height below kNoValue; a matrix without one is refused.
    for (size_t i = 0; i < n && !any; ++i) any = m->matrix[i] < kNoValue;
    if (!any) return 1;
    // The heights are copied, so the caller may change or free its matrix afterwards.
    p->heights.assign(m->matrix, m->matrix + n);
    p->columns = m->window.width;
    p->rows = m->window.height;
    // The limits may come in either order: 500 and -200 are stored as low -200 and high 500.
    p->low = std::min(min, max);
    p->high = std::max(min, max);
    return 0;
  }
  int vqClearData(VqPlot* p) override {
    if (!p) return 1;
    // With no heights and no size hasModel() answers false. Camera, palette and lights are kept
    // for the next data.
    p->heights.clear();
    p->columns = p->rows = 0;
    return 0;
  }
  int vqSetOutputBounds(VqPlot* p, float x0, float x1, float y0, float y1, float z0, float z1) override {
    if (!p) return 1;
    const double b[6] = {x0, x1, y0, y1, z0, z1};
    std::copy(b, b + 6, p->bounds);
    return 0;
  }
  int vqEnableGlyph(VqPlot* p, int rows, int columns) override {
    if (!p) return 1;
    // Negative counts become 0, the value that means no glyphs; vqDisableGlyph() relies on that.
    p->glyphRows = std::max(0, rows);
    p->glyphColumns = std::max(0, columns);
    return 0;
  }
  int vqDisableGlyph(VqPlot* p) override { return vqEnableGlyph(p, 0, 0); }
  // The comma form used by the short setters: assign, then answer 0; a null plot answers 1 and
  // nothing is written.
  int vqSetElevationScale(VqPlot* p, float s) override { return p ? (p->elevationScale = s, 0) : 1; }
  // Some calls of the interface have no counterpart in this renderer. They check the handle,
  // change nothing and answer success, so a caller can make the full sequence of calls.
  int vqEnableDisplayLists(VqPlot* p, int) override { return p ? 0 : 1; }
  int vqSetCornerOffset(VqPlot* p, float) override { return p ? 0 : 1; }
  int vqEnableUserScalarBarLabels(VqPlot* p, int) override { return p ? 0 : 1; }
  int vqSetScalarBarFontProperties(VqPlot* p, int, int, int) override { return p ? 0 : 1; }
  int vqResetCamera(VqPlot* p) override { return p ? (litsurface::resetCamera(p), 0) : 1; }
  int vqResetCameraClippingRange(VqPlot* p) override { return p ? 0 : 1; }
  int vqSetCameraPosition(VqPlot* p, float x, float y, float z) override {
    return p ? (p->position = VqVec{x, y, z}, 0) : 1;
  }
  int vqSetCameraFocalPoint(VqPlot* p, float x, float y, float z) override {
    return p ? (p->focal = VqVec{x, y, z}, 0) : 1;
  }
  int vqSetRoll(VqPlot* p, float degrees) override { return p ? (p->roll = degrees, 0) : 1; }
  int vqGetCameraPosition(VqPlot* p, float* x, float* y, float* z) override {
    // All three outputs are required: with one of them null nothing is written.
    if (!p || !x || !y || !z) return 1;
    *x = toFloat(p->position.x), *y = toFloat(p->position.y), *z = toFloat(p->position.z);
    return 0;
  }
  int vqGetCameraFocalPoint(VqPlot* p, float* x, float* y, float* z) override {
    if (!p || !x || !y || !z) return 1;
    *x = toFloat(p->focal.x), *y = toFloat(p->focal.y), *z = toFloat(p->focal.z);
    return 0;
  }
  int vqGetRoll(VqPlot* p, float* degrees) override { return p && degrees ? (*degrees = toFloat(p->roll), 0) : 1; }
  int vqRender(VqPlot* p) override { return p ? renderPlot(p) : 1; }
  int vqSetOffScreenRendering(VqPlot* p, int on) override { return p ? (p->offScreen = on, 0) : 1; }
  int vqGetDeviceContext(VqPlot* p, void** dc) override {
    if (!p || !dc) return 1;
    // An existing surface is answered as it is, without a look at the window's present size. The
    // context stays the plot's property, and the caller must not delete it.
    if (!p->dc) ensureSurface(p);
    *dc = p->dc;
    return 0;
  }
  int64_t vqMsgProc(VqPlot* p, const void* record) override;
  int vqSetBackgroundColor(VqPlot* p, uint8_t r, uint8_t g, uint8_t b) override {
    // Packed as the pixels are, red highest: 255, 128, 0 gives 0x00FF8000.
    return p ? (p->background = uint32_t(r) << 16 | uint32_t(g) << 8 | b, 0) : 1;
  }
  int vqSetAxisLabelColor(VqPlot* p, const float* c) override {
    if (!p || !c) return 1;
    std::copy(c, c + 3, p->textRgb);
    return 0;
  }
  // Axes and colour bar share one text colour, so the later of the two calls decides for both.
  int vqSetScalarBarTextColor(VqPlot* p, const float* c) override { return vqSetAxisLabelColor(p, c); }
  int vqSetPalette(VqPlot* p, const uint8_t* pal, int count) override {
    if (!p || !pal || count <= 0) return 1;
    p->palette.resize(size_t(count));
    // Entries come as blue, green, red and an ignored byte: 0x10, 0x20, 0x30, 0 becomes
    // 0x00302010.
    for (int i = 0; i < count; ++i)
      p->palette[size_t(i)] = uint32_t(pal[4 * i + 2]) << 16 | uint32_t(pal[4 * i + 1]) << 8 | pal[4 * i];
    return 0;
  }
  int vqEnableScalarBar(VqPlot* p, int on) override { return p ? (p->barShown = on, 0) : 1; }
  int vqSetScalarBarDim(VqPlot* p, float w, float h) override {
    return p ? (p->barWidth = std::clamp(double(w), 0.0, 1.0), p->barHeight = std::clamp(double(h), 0.0, 1.0), 0) : 1;
  }
  int vqSetScalarBarTitle(VqPlot* p, const char* t) override { return p ? (p->barTitle = t ? t : "", 0) : 1; }
  int vqSetScalarBarLabels(VqPlot* p, int n, const char* lower, const char* upper) override {
    // Lower and upper label need a count of at least 2; a smaller one is refused and the old
    // labels stay.
    if (!p || n < 2) return 1;
    p->barLow = lower ? lower : "";
    p->barHigh = upper ? upper : "";
    return 0;
  }
  int vqEnableAxes(VqPlot* p, int on) override { return p ? (p->axesShown = on, 0) : 1; }
  int vqEnableXAxis(VqPlot* p, int on) override { return p ? (p->xAxis = on, 0) : 1; }
  int vqEnableYAxis(VqPlot* p, int on) override { return p ? (p->yAxis = on, 0) : 1; }
  int vqEnableZAxis(VqPlot* p, int on) override { return p ? (p->zAxis = on, 0) : 1; }
  // A count outside 2 to 20 takes the nearer limit: 50 becomes 20.
  int vqSetNumberOfAxisLabels(VqPlot* p, int n) override { return p ? (p->axisLabels = std::clamp(n, 2, 20), 0) : 1; }
  int vqSetAxisFontProperties(VqPlot* p, float, int, int, int) override { return p ? 0 : 1; }
  int vqSetXLabel(VqPlot* p, const char* t) override { return p ? (p->xLabel = t ? t : "", 0) : 1; }
  int vqSetYLabel(VqPlot* p, const char* t) override { return p ? (p->yLabel = t ? t : "", 0) : 1; }
  int vqSetXAxisScaleParams(VqPlot* p, float per, float first) override {
    return p ? (p->xPerSample = per, p->xFirst = first, 0) : 1;
  }
  int vqSetYAxisScaleParams(VqPlot* p, float per, float first) override {
    return p ? (p->yPerSample = per, p->yFirst = first, 0) : 1;
  }
  int vqSetAxisLabelFormat(VqPlot* p, const char* f) override { return p ? (p->axisFormat = f ? f : "%g", 0) : 1; }
  int vqEnableSmoothShading(VqPlot* p, int on) override { return p ? (p->smooth = on, 0) : 1; }
  int vqSetAmbient(VqPlot* p, float v) override { return p ? (p->ambient = v, 0) : 1; }
  int vqSetDiffuse(VqPlot* p, float v) override { return p ? (p->diffuse = v, 0) : 1; }
  int vqSetSpecular(VqPlot* p, float v) override { return p ? (p->specular = v, 0) : 1; }
  int vqSetSpecularPower(VqPlot* p, float v) override { return p ? (p->specularPower = v, 0) : 1; }
  int vqSetLightColor(VqPlot* p, float r, float g, float b) override {
    return p ? (p->headRed = r, p->headGreen = g, p->headBlue = b, 0) : 1;
  }
  // The camera light shines from the camera whatever its position says.
  int vqSetLightPosition(VqPlot* p, float, float, float) override { return p ? 0 : 1; }
  int vqSetLightFocalPoint(VqPlot* p, float, float, float) override { return p ? 0 : 1; }
  // Switching tracking on selects the single camera light; switching it off leaves the choice
  // alone. vqSwitchCamLight() is the call that selects the seven, so the order of these two calls
  // matters.
  int vqEnableLightTracking(VqPlot* p, int on) override { return p ? (p->headlight = on ? 1 : p->headlight, 0) : 1; }
  int vqSetCamLightColor(VqPlot* p, const float* r, const float* g, const float* b) override {
    if (!p || !r || !g || !b) return 1;
    // Each array must hold seven values, one for each light; the null checks come first so that no
    // light is half updated.
    for (int i = 0; i < 7; ++i) p->lights[i].red = r[i], p->lights[i].green = g[i], p->lights[i].blue = b[i];
    return 0;
  }
  int vqSetQuorDirectionAngle(VqPlot* p, const float* e, const float* a) override {
    if (!p || !e || !a) return 1;
    for (int i = 0; i < 7; ++i) p->lights[i].elevation = e[i], p->lights[i].azimuth = a[i];
    return 0;
  }
  int vqSetLightIntensity(VqPlot* p, const float* v) override {
    if (!p || !v) return 1;
    for (int i = 0; i < 7; ++i) p->lights[i].intensity = std::clamp(double(v[i]), 0.0, 1.0);
    return 0;
  }
  // The switches given here are ignored: lights are turned on and off by vqSwitchCamLight().
  int vqEnableLightFollow(VqPlot* p, int follow, const int32_t*) override { return p ? (p->follow = follow, 0) : 1; }
  int vqSwitchCamLight(VqPlot* p, const int32_t* s) override {
    if (!p || !s) return 1;
    for (int i = 0; i < 7; ++i) p->lights[i].on = s[i] ? 1 : 0;
    p->headlight = 0;
    return 0;
  }
};

// A press starts a drag and stores its point, a move applies the distance since the last point and
// renders, a release ends the drag. Handled messages answer 0.
int64_t VqRenderer::vqMsgProc(VqPlot* p, const void* record) {
  if (!p || !record) return -1;
  const auto* m = static_cast<const MsWinMessage*>(record);
  // The two 16-bit halves are signed, since a drag can leave the client area to the left or above:
  // 0xFFFB is -5, not 65531.
  const int32_t x = int16_t(m->param2 & 0xFFFF), y = int16_t(m->param2 >> 16 & 0xFFFF);
  switch (m->message) {
    case win::WM_LBUTTONDOWN:
      // Ctrl is read at the press alone, so letting go of it later does not turn a roll into an
      // orbit.
      p->dragging = (m->param1 & win::MK_CONTROL) ? 4 : 1;
      break;
    case win::WM_MBUTTONDOWN:
      p->dragging = 2;
      break;
    case win::WM_RBUTTONDOWN:
      p->dragging = 3;
      break;
    case win::WM_LBUTTONUP:
    case win::WM_MBUTTONUP:
    case win::WM_RBUTTONUP:
      // The release of any of the three buttons ends the drag, whichever button began it.
      p->dragging = 0;
      break;
    case win::WM_MOUSEMOVE: {
      if (!p->dragging) return 0;
      const double dx = x - p->lastX, dy = y - p->lastY;
      // Before the first render the size is 0; the minimum of 2 keeps the half sizes from being
      // zero. With a width of 800, a move of 100 pixels turns the camera 100 / 400 * 90 = 22.5
      // degrees.
      const double w = std::max(p->width, 2), h = std::max(p->height, 2);
      if (p->dragging == 1)
        litsurface::orbit(p, dx / (w / 2) * 90.0, dy / (h / 2) * 90.0);
      else if (p->dragging == 4)
        p->roll += dx / (w / 2) * 90.0;
      else if (p->dragging == 3)
        litsurface::dolly(p, std::pow(1.01, -dy));
      else
        litsurface::pan(p, dx, dy, int32_t(h));
      // Moves are applied step by step, so the reference point must advance or the next message
      // would count this distance again. Dolly factors multiply: 10 pixels down give 1.01^-10,
      // about 0.905, and 10 up undo it.
      p->lastX = x, p->lastY = y;
      renderPlot(p);
      return 0;
    }
    default:
      return -1;
  }
  p->lastX = x, p->lastY = y;
  return 0;
}

}  // namespace

VqLibrary& vq_renderer() {
  // Built on the first call and shared by the plots; it has no fields of its own, so plots do not
  // affect each other through it.
  static VqRenderer r;
  return r;
}
