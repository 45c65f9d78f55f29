// The 3-D plot library of the lit surface model: one handle per plot window and the calls a view
// makes on it. The calls are the virtual operations of one interface so that a test can put a
// recording library in place of the renderer; the base class itself records nothing and answers
// success, and a recorder only overrides note().
//
// What the renderer fixes: the camera is a position, a focal point and a roll about the line of
// sight, seen in perspective with a 30 degree view angle; resetting it keeps the direction of
// view and the roll and fits the sphere round the plotting volume into that angle. The surface's
// heights span 0.2 (the elevation scale) of the volume's larger side. A light of elevation e and
// azimuth a shines along (cos e sin a, sin e, cos e cos a) in camera coordinates (x right, y up, z
// towards the viewer) when it follows the camera, and along (cos e sin a, cos e cos a, sin e) in
// the data's coordinates when it does not. A vertex takes the colour
//   ambient C + sum over lights of I L (diffuse max(0, n.l) C + specular max(0, r.v)^power),
// clamped to 0..1, with C its palette colour, I and L the light's intensity and colour, r the
// light's mirror direction and v the direction to the camera; colours are interpolated across
// triangles. In the window the left button turns the camera about the focal point (a drag across
// half the width turns it 90 degrees), the right button moves it nearer or away, the middle
// button moves camera and focal point across the view, and the left button with Ctrl rolls it.
#pragma once
#include <cstdint>
#include <string>

struct datamat;
struct VqPlot;

class VqLibrary {
 public:
  virtual ~VqLibrary() = default;

  virtual int vqInitializeVTK() { return note("vqInitializeVTK"); }
  virtual int vqCreatePlot(void* window, VqPlot** plot);
  virtual int vqReleasePlot(VqPlot*) { return note("vqReleasePlot"); }
  virtual int vqSetData(VqPlot*, const datamat* m, int32_t min, int32_t max);
  virtual int vqClearData(VqPlot*) { return note("vqClearData"); }
  virtual int vqSetOutputBounds(VqPlot*, float x0, float x1, float y0, float y1, float z0, float z1);
  virtual int vqEnableGlyph(VqPlot*, int rows, int columns);
  virtual int vqDisableGlyph(VqPlot*) { return note("vqDisableGlyph"); }
  virtual int vqSetElevationScale(VqPlot*, float s) { return note("vqSetElevationScale", s); }
  virtual int vqEnableDisplayLists(VqPlot*, int on) { return note("vqEnableDisplayLists", on); }
  virtual int vqSetCornerOffset(VqPlot*, float o) { return note("vqSetCornerOffset", o); }
  virtual int vqEnableUserScalarBarLabels(VqPlot*, int on) { return note("vqEnableUserScalarBarLabels", on); }
  virtual int vqSetScalarBarFontProperties(VqPlot*, int a, int b, int c);
  virtual int vqResetCamera(VqPlot*) { return note("vqResetCamera"); }
  virtual int vqResetCameraClippingRange(VqPlot*) { return note("vqResetCameraClippingRange"); }
  virtual int vqSetCameraPosition(VqPlot*, float x, float y, float z);
  virtual int vqSetCameraFocalPoint(VqPlot*, float x, float y, float z);
  virtual int vqSetRoll(VqPlot*, float degrees) { return note("vqSetRoll", degrees); }
  virtual int vqGetCameraPosition(VqPlot*, float* x, float* y, float* z);
  virtual int vqGetCameraFocalPoint(VqPlot*, float* x, float* y, float* z);
  virtual int vqGetRoll(VqPlot*, float* degrees);
  virtual int vqRender(VqPlot*) { return note("vqRender"); }
  virtual int vqSetOffScreenRendering(VqPlot*, int on) { return note("vqSetOffScreenRendering", on); }
  virtual int vqGetDeviceContext(VqPlot*, void** dc);
  // The record is the native window's message (window, number, two parameters); the answer is
  // the message's result, -1 for the default handling.
  virtual int64_t vqMsgProc(VqPlot*, const void* record);
  virtual int vqSetBackgroundColor(VqPlot*, uint8_t r, uint8_t g, uint8_t b);
  virtual int vqSetAxisLabelColor(VqPlot*, const float* rgb);
  virtual int vqSetScalarBarTextColor(VqPlot*, const float* rgb);
  // count entries of 4 bytes: blue, green, red, 0.
  virtual int vqSetPalette(VqPlot*, const uint8_t* palette, int count);
  virtual int vqEnableScalarBar(VqPlot*, int on) { return note("vqEnableScalarBar", on); }
  virtual int vqSetScalarBarDim(VqPlot*, float width, float height);
  virtual int vqSetScalarBarTitle(VqPlot*, const char* t) { return note("vqSetScalarBarTitle", t); }
  virtual int vqSetScalarBarLabels(VqPlot*, int n, const char* lower, const char* upper);
  virtual int vqEnableAxes(VqPlot*, int on) { return note("vqEnableAxes", on); }
  virtual int vqEnableXAxis(VqPlot*, int on) { return note("vqEnableXAxis", on); }
  virtual int vqEnableYAxis(VqPlot*, int on) { return note("vqEnableYAxis", on); }
  virtual int vqEnableZAxis(VqPlot*, int on) { return note("vqEnableZAxis", on); }
  virtual int vqSetNumberOfAxisLabels(VqPlot*, int n) { return note("vqSetNumberOfAxisLabels", n); }
  virtual int vqSetAxisFontProperties(VqPlot*, float size, int a, int b, int c);
  virtual int vqSetXLabel(VqPlot*, const char* t) { return note("vqSetXLabel", t); }
  virtual int vqSetYLabel(VqPlot*, const char* t) { return note("vqSetYLabel", t); }
  virtual int vqSetXAxisScaleParams(VqPlot*, float perSample, float first);
  virtual int vqSetYAxisScaleParams(VqPlot*, float perSample, float first);
  virtual int vqSetAxisLabelFormat(VqPlot*, const char* f) { return note("vqSetAxisLabelFormat", f); }
  virtual int vqEnableSmoothShading(VqPlot*, int on) { return note("vqEnableSmoothShading", on); }
  virtual int vqSetAmbient(VqPlot*, float v) { return note("vqSetAmbient", v); }
  virtual int vqSetDiffuse(VqPlot*, float v) { return note("vqSetDiffuse", v); }
  virtual int vqSetSpecular(VqPlot*, float v) { return note("vqSetSpecular", v); }
  virtual int vqSetSpecularPower(VqPlot*, float v) { return note("vqSetSpecularPower", v); }
  virtual int vqSetLightColor(VqPlot*, float r, float g, float b);
  virtual int vqSetLightPosition(VqPlot*, float x, float y, float z);
  virtual int vqSetLightFocalPoint(VqPlot*, float x, float y, float z);
  virtual int vqEnableLightTracking(VqPlot*, int on) { return note("vqEnableLightTracking", on); }
  virtual int vqSetCamLightColor(VqPlot*, const float* reds, const float* greens, const float* blues);
  virtual int vqSetQuorDirectionAngle(VqPlot*, const float* elevations, const float* azimuths);
  virtual int vqSetLightIntensity(VqPlot*, const float* intensities);
  virtual int vqEnableLightFollow(VqPlot*, int follow, const int32_t* switches);
  virtual int vqSwitchCamLight(VqPlot*, const int32_t* switches);

 protected:
  // One call as text: its name and its arguments after the plot, blank separated.
  virtual void noted(const std::string&) {}
  template <class... A>
  int note(const char* name, const A&... args);
};

namespace vqnote {
void put(std::string& s, int64_t v);
void put(std::string& s, double v);
void put(std::string& s, const char* t);
inline void put(std::string& s, int v) { put(s, int64_t(v)); }
inline void put(std::string& s, uint8_t v) { put(s, int64_t(v)); }
inline void put(std::string& s, float v) { put(s, double(v)); }
}  // namespace vqnote

template <class... A>
int VqLibrary::note(const char* name, const A&... args) {
  std::string s = name;
  (vqnote::put(s, args), ...);
  noted(s);
  return 0;
}

// The library in use: the renderer unless a test installed another (nullptr puts it back).
VqLibrary& vq();
void vq_install(VqLibrary* lib);
// The renderer itself.
VqLibrary& vq_renderer();
