/*
 * Implements the interface's base operations, which turn a call into one line of text and answer
 * success without drawing. An operation passes its name and arguments to note(), which appends
 * them through the put() overloads and hands the line to noted(), the hook a recorder overrides.
 * Output parameters are filled with neutral values first, so a caller can go on as if a plot
 * existed. vq() chooses between an installed library and the renderer through one global pointer.
 */
#include "plots/vq/vq_library.h"

#include <cstdio>

#include "core/records.h"

namespace vqnote {
// Numbers and texts bring their own leading blank, so note() can append arguments to the name
// without separators.
void put(std::string& s, int64_t v) { s += ' ' + std::to_string(v); }
// Six significant digits hide the noise of widening a float: 0.1f is recorded as 0.1, and 1234567
// as 1.23457e+06.
void put(std::string& s, double v) {
  char b[32];
  std::snprintf(b, sizeof b, " %g", v);
  s += b;
}
// A null text is recorded as "", the same as an empty one.
void put(std::string& s, const char* t) {
  s += " \"";
  s += t ? t : "";
  s += '"';
}
}  // namespace vqnote

namespace {

// Seven values as one argument of a note.
template <class T>
std::string seven(const T* v) {
  // A null array gives "[]", so it stays distinct from seven zeros, "[0 0 0 0 0 0 0]". A non-null
  // array must hold seven values.
  std::string s = "[";
  for (int i = 0; v && i < 7; ++i) {
    std::string one;
    vqnote::put(one, v[i]);
    // put() starts with a blank; it is cut from the first value so that none follows the bracket.
    s += one.substr(i == 0 ? 1 : 0);
  }
  return s + "]";
}

// Borrowed, not owned: whoever installs a library keeps it alive until another pointer is
// installed.
VqLibrary* g_installed = nullptr;

}  // namespace

int VqLibrary::vqCreatePlot(void* window, VqPlot** plot) {
  // A recorder hands out a handle that is never looked into.
  static char token;
  // The handle is just a non-null address, shared by the plots a recorder creates. It must not be
  // dereferenced or deleted as a VqPlot.
  if (plot) *plot = window ? reinterpret_cast<VqPlot*>(&token) : nullptr;
  return note("vqCreatePlot", window ? 1 : 0);
}
int VqLibrary::vqSetData(VqPlot*, const datamat* m, int32_t min, int32_t max) {
  // The samples themselves are left out of the note; a null matrix is recorded as size 0 by 0.
  return note("vqSetData", m ? int(m->window.width) : 0, m ? int(m->window.height) : 0, int64_t(min), int64_t(max));
}
int VqLibrary::vqSetOutputBounds(VqPlot*, float x0, float x1, float y0, float y1, float z0, float z1) {
  return note("vqSetOutputBounds", x0, x1, y0, y1, z0, z1);
}
int VqLibrary::vqEnableGlyph(VqPlot*, int rows, int columns) { return note("vqEnableGlyph", rows, columns); }
int VqLibrary::vqSetScalarBarFontProperties(VqPlot*, int a, int b, int c) {
  return note("vqSetScalarBarFontProperties", a, b, c);
}
int VqLibrary::vqSetCameraPosition(VqPlot*, float x, float y, float z) { return note("vqSetCameraPosition", x, y, z); }
int VqLibrary::vqSetCameraFocalPoint(VqPlot*, float x, float y, float z) {
  return note("vqSetCameraFocalPoint", x, y, z);
}
int VqLibrary::vqGetCameraPosition(VqPlot*, float* x, float* y, float* z) {
  // The outputs are set before the note, so a caller that does arithmetic with them reads zeros
  // and not uninitialised floats.
  if (x) *x = 0;
  if (y) *y = 0;
  if (z) *z = 0;
  return note("vqGetCameraPosition");
}
int VqLibrary::vqGetCameraFocalPoint(VqPlot*, float* x, float* y, float* z) {
  if (x) *x = 0;
  if (y) *y = 0;
  if (z) *z = 0;
  return note("vqGetCameraFocalPoint");
}
int VqLibrary::vqGetRoll(VqPlot*, float* degrees) {
  if (degrees) *degrees = 0;
  return note("vqGetRoll");
}
int VqLibrary::vqGetDeviceContext(VqPlot*, void** dc) {
  if (dc) *dc = nullptr;
  return note("vqGetDeviceContext");
}
int64_t VqLibrary::vqMsgProc(VqPlot*, const void*) {
  note("vqMsgProc");
  // The note's own 0 would mean that the message was handled; -1 leaves it to the default
  // handling.
  return -1;
}
int VqLibrary::vqSetBackgroundColor(VqPlot*, uint8_t r, uint8_t g, uint8_t b) {
  return note("vqSetBackgroundColor", r, g, b);
}
int VqLibrary::vqSetAxisLabelColor(VqPlot*, const float* c) {
  // A null colour is recorded as the bare name, which keeps it apart from black, recorded as three
  // zeros.
  return c ? note("vqSetAxisLabelColor", c[0], c[1], c[2]) : note("vqSetAxisLabelColor");
}
int VqLibrary::vqSetScalarBarTextColor(VqPlot*, const float* c) {
  return c ? note("vqSetScalarBarTextColor", c[0], c[1], c[2]) : note("vqSetScalarBarTextColor");
}
int VqLibrary::vqSetPalette(VqPlot*, const uint8_t* p, int count) {
  // The first and last entries stand for the whole table.
  if (!p || count <= 0) return note("vqSetPalette", count);
  // Entries are 4 bytes, so with 256 of them the last starts at byte 1020. With one entry, first
  // and last are the same.
  const uint8_t* last = p + 4 * (count - 1);
  return note("vqSetPalette", count, p[0], p[1], p[2], p[3], last[0], last[1], last[2], last[3]);
}
int VqLibrary::vqSetScalarBarDim(VqPlot*, float w, float h) { return note("vqSetScalarBarDim", w, h); }
int VqLibrary::vqSetScalarBarLabels(VqPlot*, int n, const char* lower, const char* upper) {
  return note("vqSetScalarBarLabels", n, lower, upper);
}
int VqLibrary::vqSetAxisFontProperties(VqPlot*, float size, int a, int b, int c) {
  return note("vqSetAxisFontProperties", size, a, b, c);
}
int VqLibrary::vqSetXAxisScaleParams(VqPlot*, float perSample, float first) {
  return note("vqSetXAxisScaleParams", perSample, first);
}
int VqLibrary::vqSetYAxisScaleParams(VqPlot*, float perSample, float first) {
  return note("vqSetYAxisScaleParams", perSample, first);
}
int VqLibrary::vqSetLightColor(VqPlot*, float r, float g, float b) { return note("vqSetLightColor", r, g, b); }
int VqLibrary::vqSetLightPosition(VqPlot*, float x, float y, float z) { return note("vqSetLightPosition", x, y, z); }
int VqLibrary::vqSetLightFocalPoint(VqPlot*, float x, float y, float z) {
  return note("vqSetLightFocalPoint", x, y, z);
}
int VqLibrary::vqSetCamLightColor(VqPlot*, const float* r, const float* g, const float* b) {
  // put() takes C strings, so the lists appear in quotes. The temporary strings live until the end
  // of the full expression, which covers the call to note().
  return note("vqSetCamLightColor", seven(r).c_str(), seven(g).c_str(), seven(b).c_str());
}
int VqLibrary::vqSetQuorDirectionAngle(VqPlot*, const float* e, const float* a) {
  return note("vqSetQuorDirectionAngle", seven(e).c_str(), seven(a).c_str());
}
int VqLibrary::vqSetLightIntensity(VqPlot*, const float* i) { return note("vqSetLightIntensity", seven(i).c_str()); }
int VqLibrary::vqEnableLightFollow(VqPlot*, int follow, const int32_t* s) {
  return note("vqEnableLightFollow", follow, seven(s).c_str());
}
int VqLibrary::vqSwitchCamLight(VqPlot*, const int32_t* s) { return note("vqSwitchCamLight", seven(s).c_str()); }

// The pointer is read on each call, so an installation takes effect at the next call made through
// vq().
VqLibrary& vq() { return g_installed ? *g_installed : vq_renderer(); }
void vq_install(VqLibrary* lib) { g_installed = lib; }
