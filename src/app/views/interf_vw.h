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
#include <initializer_list>
#include <string>
#include <vector>

#include "core/records.h"
#include "desktop/window_frame.h"
#include "plots/tidegraph/tg_types.h"
#include "units/no_value.h"

class InterfVwCntrlr;
class GraphicLayer;
class CoopLayer;
class ScrollBar3;
class Button;
class StringLayer;
struct peakvalInfo;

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

// The largest and smallest value with data of the whole matrix, as the grey drawing of a frame
// needs them; false when no value has data. Allocates nothing.
bool iv_valid_extremes(const datamat* m, int32_t* peak, int32_t* valley);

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
  // "Interferometer View": Move, Close, To Front, To Back and Copy to Clipboard, sent to the view.
  Menu1* defaultMenu() override;
  // A menu of the title whose entries, labels with their operations, go to the receiver.
  struct MenuEntry {
    const char* label;
    rt::Sel op;
  };
  static Menu1* menuFor(rt::Object* receiver, const char* title, std::initializer_list<MenuEntry> entries);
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
  // The by-name forms for cells that place figures: a new PointF (the caller frees it) for a
  // PointF in camera pixels, and a width as a double.
  rt::Object* cameraPixelToCameraRealPointF(rt::Object* p);
  rt::Object* cameraPixelToCameraRealExtentPointF(rt::Object* p);
  double cameraPixelToCameraRealWidthByName(double w) { return cameraPixelToCameraRealWidth(static_cast<float>(w)); }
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

  // ---- display: the shown part of the camera drawn one byte per camera pixel into the plot
  // buffer (rows bottom-up), and from there into the picture enlarged or reduced by the zoom code.
  // The class options: zoom panel (Zoom, + and -), Pan button, Live button; the base has none.
  virtual int32_t allowZoomingView() const { return 0; }
  virtual int32_t allowPanningViewWithMouse() const { return 0; }
  virtual int32_t allowPanningViewWithScrollBars() const { return 0; }
  virtual int32_t allowLiveView() const { return 0; }
  GraphicLayer* view() const { return picture_g_; }
  // getContext, resources, layout, newData: what the opener does before it shows the window.
  virtual InterfVw* prepareToOpen();
  InterfVw* newData();
  virtual int32_t getPhaseData();
  virtual int32_t getIntensityData();
  int32_t getDataAndPlotIt();
  // Draws the matrix into the plot buffer at the offset (from the buffer's top-left corner), the
  // grey scale stretched between the record's valley and peak (computed when none is given).
  InterfVw* plotDataToBuffer(const datamat* m, const peakvalInfo* pv, PT offset);
  InterfVw* copyPlotBufToView(int32_t zoom);
  InterfVw* copyPlotBufToView() { return copyPlotBufToView(view_.zoomCode); }
  InterfVw* clearPlotBuf();
  // When shown: a blank picture until the next data.
  InterfVw* clearView();
  virtual InterfVw* updateView();
  // Draws the figures of a subclass over the picture's memory image.
  virtual InterfVw* figuresToView() { return this; }
  const tg_smd_buffer& plotBuffer() const { return plotBuf_; }
  int32_t currentDataType() const { return currentDataType_; }
  const datamat* currentDatamatPtr() const { return dataCopy_.matrix ? &dataCopy_ : nullptr; }
  InterfVw* dataState(int32_t s);
  InterfVw* allocResources();
  InterfVw* deallocResources();
  virtual InterfVw* setResources();
  // An 8-bit memory device the view or its mask editor paints on shows the mask scales: greys
  // (black first) for the levels outside the figures, golds for those inside.
  static void loadMaskColors(int device);
  InterfVw* doLayout();
  // The scroller's contents: the whole camera at this zoom, the shown part's start and size, one
  // camera pixel a step (with scroll bars only).
  InterfVw* setScrollParams();
  InterfVw* createHorizScrollBar();
  InterfVw* createVertScrollBar();
  CoopLayer* scroller() const { return scroller_; }
  ScrollBar3* horizScrollBar() const { return horizBar_; }
  ScrollBar3* vertScrollBar() const { return vertBar_; }
  // Recomputes limits and view record about the centre (camera pixels) at the zoom, lays the
  // window out again when its size changed and brings the buttons and the read-out up to date.
  int32_t setupView(realPoint centre, int32_t zoom, int32_t keepLayout);
  InterfVw* userPushed(rt::Object* button);
  InterfVw* redraw(int32_t) { return updateView(); }
  InterfVw* ignore() { return this; }

  // ---- zoom and pan
  int32_t zoomMode() const { return zoomMode_; }
  int32_t panMode() const { return panMode_; }
  int32_t liveMode() const { return liveMode_; }
  InterfVw* toggleZoomMode() { return setZoomMode(zoomMode_ ? 0 : 1); }
  InterfVw* setZoomMode(int32_t on);
  InterfVw* zoomIn();
  InterfVw* zoomOut();
  int32_t zoomInOnCenterPnt(realPoint centre);
  int32_t zoomOutOnCenterPnt(realPoint centre);
  int32_t zoomOutMax();
  realPoint getViewCenterPnt() const;
  // The point to zoom about (camera pixels); x at the largest float means none.
  virtual realPoint getZoomCenterPnt() { return {3.4028235e38f, 3.4028235e38f}; }
  InterfVw* updateZoomModeButton();
  InterfVw* updateZoomInOutButtons();
  InterfVw* updateZoomReadout();
  std::string zoomReadoutText() const;
  // A wheel notch (positive in, negative out) at a pointer position in screen pixels; 1 handled.
  int32_t wheelAt(int32_t delta, realPoint pointer);
  // A key with its modifier flags: Ctrl with keypad plus or minus zooms; others go to the panel.
  int32_t keyWith(int32_t key, int32_t modifiers);
  int mouseWheelEvent() override;
  int keyboardEvent() override;
  int32_t panViewBy(PT d);
  int32_t panViewWithScrollBars(PT d);
  int32_t panViewWithMouse(PT d);
  InterfVw* panViewToCenter(realPoint p);
  InterfVw* togglePanMode() { return setPanMode(panMode_ ? 0 : 1); }
  InterfVw* setPanMode(int32_t on);
  InterfVw* updatePanModeButton();
  // One pointer movement of a drag in pan mode (screen pixels), the remainders carried in *sum.
  void panDragStep(PT moved, int32_t sum[2]);
  InterfVw* control();
  InterfVw* performPanningWithMouse();
  Button* zoomButton() const { return zoomButton_; }
  Button* zoomInButton() const { return zoomInButton_; }
  Button* zoomOutButton() const { return zoomOutButton_; }
  Button* panButton() const { return panButton_; }
  Button* liveButton() const { return liveButton_; }
  InterfVw* clearLiveModeFlag() {
    liveMode_ = 0;
    return this;
  }
  // ---- live video: frames from the frame grabber into the picture, with the figures over each,
  // until Escape, the Live button again or close. The error of a refused step ends it and shows.
  InterfVw* toggleLiveMode();
  // 0, or the error number that ended the loop (0 too when live video could not start).
  int32_t performLiveMode();
  InterfVw* updateLiveModeButton();
  // Frames shown by the last live loop.
  int32_t liveFrames() const { return liveFrames_; }

 protected:
  // The view record, for the zooming and panning of the display.
  viewInfo& viewRecord() { return view_; }
  void currentDataType(int32_t t) { currentDataType_ = t; }
  // The creation steps of newFrom: for a view made by a subclass's factory.
  void initFrom(rt::Object* client);
  void createViewComponents();
  // A window menu of the title whose entries, labels with their operations, go to this view.
  Menu1* windowMenu(const char* title, std::initializer_list<MenuEntry> entries);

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

  GraphicLayer* picture_g_ = nullptr;
  Layer* zoomPanel_ = nullptr;
  Button* liveButton_ = nullptr;
  Button* panButton_ = nullptr;
  Button* zoomButton_ = nullptr;
  Button* zoomInButton_ = nullptr;
  Button* zoomOutButton_ = nullptr;
  StringLayer* zoomReadout_ = nullptr;
  CoopLayer* scroller_ = nullptr;
  ScrollBar3* horizBar_ = nullptr;
  ScrollBar3* vertBar_ = nullptr;
  int32_t plotDevice_ = -1;
  tg_smd_buffer plotBuf_{};
  // The grey scale: 2000 levels between the drawing's valley and peak, rebuilt for every drawing.
  tg_color_table scale_{};
  std::vector<int32_t> scaleEntries_ = std::vector<int32_t>(2000);
  datamat dataCopy_{};
  std::vector<int32_t> dataCopyValues_;
  int32_t dataState_ = 2;
  int32_t currentDataType_ = 0;
  int32_t zoomMode_ = 0, panMode_ = 0, liveMode_ = 0;
  int32_t liveFrames_ = 0;
};
