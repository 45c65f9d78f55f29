// The camera view: a window that shows the camera image (or a map of its size) zoomed and panned.
// This is its geometric half: the camera record, the zoom code, the window size that fits the
// whole camera, which part of the camera is shown and how big, and the conversions between camera
// pixels (y up from the bottom row, pixel centres on integers), calibrated camera millimetres
// (origin at the camera's centre, y up), view pixels (top-left of the picture, y down) and screen
// pixels. Masks and fiducials live in calibrated millimetres, so every figure drawn on the view and
// every pointer position taken from it passes through these conversions; subclasses may replace an
// elementary conversion and the composite ones follow.
//
// Zoom code: 1 one view pixel per camera pixel, n >= 2 an n x n block per camera pixel, -n one view
// pixel per n x n camera pixels; -1 is the same as 1 everywhere, and 0 is never stored.
#pragma once
#include <cstdint>
#include <string>

#include "core/records.h"
#include "desktop/window_frame.h"
#include "results/units/no_value.h"

class InterfVwCntrlr;

struct realPoint {
  float x, y;
};

struct cameraInfo {
  int16_t cameraWidth, cameraHeight;
  windowInfo cameraWindow;
  float pixelSize;  // millimetres per camera pixel, across and up alike
  realPoint realExtent;
  float xMin, xMax, yMin, yMax;
};

struct viewLimitsInfo {
  int16_t windowWidth, windowHeight;  // the frame around the picture, its border and scroll bars
  PT windowExtent;
  int32_t minZoom;  // the zoom that fits the whole camera
  int32_t maxZoom;
};

struct viewInfo {
  int16_t pictureWidth, pictureHeight;
  PT pictureExtent;
  int16_t zoomCode;
  int16_t visibleWidth, visibleHeight;  // camera pixels shown
  int16_t originX, originY;             // camera pixel of the lowest, leftmost shown pixel
  realPoint visibleRealExtent;
  float realLeft, realRight, realBottom, realTop;
  int16_t fullWidth, fullHeight;  // the whole camera in view pixels at this zoom
  int16_t scrollX, scrollY, scrollUnit;
  int32_t canPanX, canPanY;
};

class InterfVw : public StdLayer2 {
  TS_OBJECT(InterfVw)
 public:
  InterfVw() = default;
  explicit InterfVw(rt::ArchiveInit a) : StdLayer2(a) {}

  // A new view of the class for the client: the view becomes the client's dependent, makes its
  // controller panel and reads the camera.
  static InterfVw* newFrom(const rt::Class* cls, rt::Object* client);
  // The panel the view makes for itself: the base panel here.
  virtual InterfVwCntrlr* defaultCntrlr();
  InterfVwCntrlr* cntrlr() const { return cntrlr_; }
  // The client's zoom magnification, the resolution and the camera; a changed camera sets the view
  // up afresh at the fit zoom. Then the panel's getContext.
  virtual InterfVw* getContext();
  virtual InterfVw* newContext() { return getContext(); }
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  // Tells the dependents (the owner, which takes the window off the desktop) "close".
  StdLayer2* close() override;
  void terminate() override;

  // The model shown: an application, or a map cell that passes the camera questions on to it.
  rt::Object* client() const { return client_; }
  InterfVw* client(rt::Object* c);
  // The cell whose data the view shows; the resolution operations compare it by identity.
  rt::Object* dataCell() const { return dataCell_; }
  InterfVw* dataCell(rt::Object* c);
  // What the layout reads of the parts the display builds: the picture layer (its border width
  // and screen position), the controller panel's outside width and whether scroll bars are shown.
  InterfVw* pictureLayer(Layer* l);
  InterfVw* panelOutsideWidth(int32_t w);
  InterfVw* scrollBars(int32_t on);

  const cameraInfo& getCameraInfo() const { return camera_; }
  const viewInfo& getViewInfo() const { return view_; }
  const viewLimitsInfo& getViewLimitsInfo() const { return limits_; }
  float zoomMag() const { return zoomMag_; }
  int32_t cameraChanged() const { return cameraChanged_; }
  float lateralResolution() const { return lateralResolution_; }
  float lateralScale() const { return lateralScale_; }
  // Why the last camera or layout was refused ("" when none was).
  const std::string& refusal() const { return refusal_; }

  float flipCameraPixelYCoord(float y) const;
  realPoint calcCenterPntForOriginAndExtent(PT origin, PT extent) const;
  // The distance of two calibrated points; an infinite distance is refused ("math error") and
  // answers the no-value number.
  float realDistanceBetweenAnd(realPoint a, realPoint b);

  // ---- elementary conversions
  virtual realPoint cameraPixelToViewPixelCoord(realPoint p) const;
  virtual realPoint viewPixelToCameraPixelCoord(realPoint p) const;
  virtual realPoint viewPixelToScreenPixelCoord(realPoint p) const;
  virtual realPoint screenPixelToViewPixelCoord(realPoint p) const;
  virtual realPoint cameraRealToCameraPixelCoord(realPoint p) const;
  virtual realPoint cameraPixelToCameraRealCoord(realPoint p) const;
  virtual float cameraPixelToViewPixelWidth(float w) const;
  virtual float cameraPixelToViewPixelHeight(float h) const;
  virtual float viewPixelToCameraPixelWidth(float w) const;
  virtual float viewPixelToCameraPixelHeight(float h) const;
  virtual float cameraRealToCameraPixelWidth(float w) const;
  virtual float cameraRealToCameraPixelHeight(float h) const;
  virtual float cameraPixelToCameraRealWidth(float w) const;
  virtual float cameraPixelToCameraRealHeight(float h) const;

  // ---- composite conversions: through the elementary ones above
  realPoint cameraPixelToScreenPixelCoord(realPoint p) const;
  realPoint screenPixelToCameraPixelCoord(realPoint p) const;
  realPoint cameraRealToViewPixelCoord(realPoint p) const;
  realPoint cameraRealToScreenPixelCoord(realPoint p) const;
  realPoint viewPixelToCameraRealCoord(realPoint p) const;
  realPoint screenPixelToCameraRealCoord(realPoint p) const;
  float cameraRealToViewPixelWidth(float w) const;
  float cameraRealToViewPixelHeight(float h) const;
  float viewPixelToCameraRealWidth(float w) const;
  float viewPixelToCameraRealHeight(float h) const;
  realPoint cameraPixelToViewPixelExtent(realPoint e) const;
  realPoint viewPixelToCameraPixelExtent(realPoint e) const;
  realPoint cameraRealToCameraPixelExtent(realPoint e) const;
  realPoint cameraPixelToCameraRealExtent(realPoint e) const;
  realPoint cameraRealToViewPixelExtent(realPoint e) const;
  realPoint viewPixelToCameraRealExtent(realPoint e) const;

  // ---- the camera, the resolution and the layout
  // Reads the camera from the client; 1 when the record holds it (changed or not), 0 when it was
  // refused (pixels not square, or more than 32767 of them across or up): the record stays.
  int32_t setCameraInfo();
  InterfVw* setResolution();
  InterfVw* setInstResolution();
  InterfVw* setDataResolution();
  // The zoom that fits n camera pixels into a view pixels (both above 0).
  static int32_t fitZoom(int32_t n, int32_t a);
  // The window for the whole camera at its fit zoom into out; 0 (out cleared, the reason in
  // refusal()) for a camera without pixels.
  int32_t calcViewLimitsInfo(viewLimitsInfo* out);
  // The part of the camera shown about a centre (camera pixels) at a zoom (0 or -1: the fit) in
  // the window of the limits, into out; 0 when refused as above.
  int32_t calcViewInfo(const viewLimitsInfo& limits, realPoint centre, int32_t zoom, viewInfo* out);
  // Both of the above into the view's own records.
  int32_t setupView(realPoint centre, int32_t zoom);

  // ---- units of the controller panels
  int32_t internalUnit() const { return 19; }
  double convertInTo(double value, int32_t from, int32_t to) const;
  int32_t canConvertTo(int32_t unit) const;
  int32_t sigDecPlacesFor(int32_t unit);
  double minLateralVal() const { return minLateralVal_; }
  double scaleIntToExt(double v) const { return v * lateralScale_; }
  double scaleExtToInt(double v) const { return v / lateralScale_; }

 protected:
  // The view record, for the zooming and panning of the display.
  viewInfo& viewRecord() { return view_; }
  // The creation steps of newFrom: for a view made by a subclass's factory.
  void initFrom(rt::Object* client);

 private:
  // The factor of the zoom code: the zoom, or 1 / n for -n.
  double zoomFactor() const;
  float position(double u) const;
  float positionBack(double v) const;
  int32_t refuse(const char* why);
  int32_t borderWidthOfPicture() const;

  rt::Object* client_ = nullptr;
  InterfVwCntrlr* cntrlr_ = nullptr;
  rt::Object* dataCell_ = nullptr;
  Layer* picture_ = nullptr;
  int32_t panelOutsideWidth_ = 0;
  int32_t scrollBars_ = 0;
  cameraInfo camera_{};
  viewLimitsInfo limits_{};
  viewInfo view_{};
  float zoomMag_ = 1.0f;
  float lateralResolution_ = 0, lateralScale_ = 0;
  float dataResolution_ = 0, instrumentResolution_ = 0;
  double minLateralVal_ = kNoValue;
  int32_t cameraChanged_ = 0;
  std::string refusal_;
};
