/*
 * Keeps the geometry of a camera view and ties the view to its client. Creation registers the view
 * as the client's dependent, makes the panel and picture parts, and reads the context; later
 * notices from the client bring it back through the same context path. setCameraInfo fills the
 * camera record, calcViewLimitsInfo derives a window size from it, and calcViewInfo derives the
 * shown part and its zoom, so these run in that order. The coordinate conversions read the camera
 * and view records, and the composite ones chain the elementary ones, which a subclass may
 * override. Refusals go through refuse, which keeps the reason and yields 0.
 */
#include "app/views/interf_vw.h"

#include <algorithm>
#include <cmath>

#include "app/app_camera.h"
#include "app/views/interf_vw_cntrlr.h"
#include "core/errors.h"
#include "core/numeric/numeric_util.h"
#include "masks/point_f.h"
#include "units/unit_functions.h"
#include "runtime/ask.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "plots/gkernel/gdevice.h"
#include "toolkit/controls/menu.h"
#include "toolkit/graphics/disp_object.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/layers/border_layer.h"
#include "toolkit/controls/coop_layer.h"
#include "toolkit/controls/scroll_bar3.h"
#include "toolkit/layers/layer.h"

// These operations are looked up by name at run time, so a changed string here breaks its senders
// without a compile error. The point conversions are registered in their PointF forms, because
// realPoint is a plain struct and not a runtime object.
TS_CLASS(InterfVw, StdLayer2, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("client", client),
         TS_OP("moveFromUser", moveFromUser), TS_OP("toFront", toFront), TS_OP("toBack", toBack),
         TS_OP("setCameraInfo", setCameraInfo), TS_OP("setResolution", setResolution),
         TS_OP("setInstResolution", setInstResolution), TS_OP("setDataResolution", setDataResolution),
         TS_OP("internalUnit", internalUnit), TS_OP("convert:in:to:", convertInTo),
         TS_OP("canConvertTo:", canConvertTo), TS_OP("sigDecPlacesFor:", sigDecPlacesFor),
         TS_OP("minLateralVal", minLateralVal), TS_OP("scaleIntToExt:", scaleIntToExt),
         TS_OP("scaleExtToInt:", scaleExtToInt), TS_OP("zoomMag", zoomMag),
         TS_FACTORY("newFrom:", newFrom), TS_OP("cntrlr", cntrlr), TS_OP("getContext", getContext),
         TS_OP("newContext", newContext), TS_OP("prepareToOpen", prepareToOpen), TS_OP("newData", newData),
         TS_OP("cameraPixelToCameraRealCoord:", cameraPixelToCameraRealPointF),
         TS_OP("cameraPixelToCameraRealExtent:", cameraPixelToCameraRealExtentPointF),
         TS_OP("cameraPixelToCameraRealWidth:", cameraPixelToCameraRealWidthByName),
         TS_OP("control", control), TS_OP("redraw:", redraw), TS_OP("userPushed:", userPushed), TS_OP("ignore", ignore),
         TS_OP("toggleZoomMode", toggleZoomMode), TS_OP("zoomIn", zoomIn), TS_OP("zoomOut", zoomOut),
         TS_OP("togglePanMode", togglePanMode), TS_OP("panViewWithScrollBars:", panViewWithScrollBars), TS_OP("zoomOutMax", zoomOutMax), TS_OP("updateView", updateView),
         TS_OP("clearLiveModeFlag", clearLiveModeFlag), TS_OP("getPhaseData", getPhaseData),
         TS_OP("getIntensityData", getIntensityData),
         TS_OP("toggleLiveMode", toggleLiveMode), TS_OP("updateLiveModeButton", updateLiveModeButton));

// The class may be a subclass: creation is complete before initFrom runs, so the virtual calls in
// there (defaultCntrlr, getContext) already reach the subclass's versions.
InterfVw* InterfVw::newFrom(const rt::Class* cls, rt::Object* client) {
  auto* v = static_cast<InterfVw*>(DispObject::create(cls));
  v->initFrom(client);
  return v;
}

void InterfVw::initFrom(rt::Object* client) {
  assignSTR("Interferometer View");
  client_ = client;
  // Registration is what makes the client's "newContext" and "newData" notices arrive in
  // updateBecause; terminate takes it back.
  if (client_) client_->addDependent(this);
  cntrlr_ = defaultCntrlr();
  createViewComponents();
  if (Layer* area = applicationLayer(); area && cntrlr_) area->addFrontLayer(cntrlr_, pt_make(0, 0));
  // The cell must be known before getContext, since the resolution methods compare it with the
  // client's cells and leave the resolution at 0 when there is no match.
  dataCell_ = ask_obj(client_, rt::sel<"fringeDataCell">);
  getContext();
  // Creation ends without drawing resources; prepareToOpen gets them before the window is shown.
  deallocResources();
}

InterfVwCntrlr* InterfVw::defaultCntrlr() { return InterfVwCntrlr::newFrom(InterfVwCntrlr::staticClass(), this); }

InterfVw* InterfVw::getContext() {
  const double mag = ask_double(client_, rt::sel<"zoomMag">, 1.0);
  // A zoom magnification that is infinite or not a number falls back to 1.
  zoomMag_ = float(std::isfinite(mag) ? mag : 1.0);
  const bool shown = visible() != 0;
  setResolution();
  if (setCameraInfo() && cameraChanged_) {
    zoomMode_ = 0;
    // Zoom 0 asks for the fit zoom, at which the whole camera is shown; the origin is then clamped
    // to 0, so the centre passed here has no effect.
    setupView({0, 0}, 0, 0);
  } else if (shown) {
    // With the same camera, or a refused one, the layout stands; a view on the screen is only
    // blanked, because the old picture may not belong to the new context.
    clearPlotBuf();
    copyPlotBufToView();
    if (picture_g_ && picture_g_->isAwake()) picture_g_->memoryToScreen();
  }
  // The panel comes last so that it reads the camera, resolution and zoom already updated.
  if (cntrlr_) cntrlr_->getContext();
  return this;
}

void InterfVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  StdLayer2::updateBecause(sender, aspect);
  // The base class has seen the notice by now; below, only notices from the view's own client
  // count, not those of other objects it may depend on.
  if (!sender || sender != client_) return;
  // A new context is taken even while the view is hidden, but new data only while it is visible.
  if (aspect == rt::Sel(rt::sel<"newContext">)) newContext();
  else if (aspect == rt::Sel(rt::sel<"newData">) && visible()) newData();
}

StdLayer2* InterfVw::close() {
  // The live flag is cleared before the resources go, and the dependents hear of the close last,
  // when the view holds neither.
  clearLiveModeFlag();
  deallocResources();
  changed(rt::sel<"close">);
  return this;
}

void InterfVw::terminate() {
  if (client_) client_->removeDependent(this);
  client_ = nullptr;
  // Freed with the window's layers already when it was deleted whole; else freed here.
  if (frontLayerCount() > 0) {
    for (Layer* l : {static_cast<Layer*>(picture_g_), zoomPanel_, static_cast<Layer*>(cntrlr_),
                     static_cast<Layer*>(horizBar_), static_cast<Layer*>(vertBar_)}) {
      if (!l) continue;
      // Each part is unhooked from its back layer before it is freed, so that no layer keeps a
      // pointer to a freed one. Parts that were never made are null and skipped.
      l->removeFromBackLayer();
      l->freeFrontLayers();
      l->free();
    }
  }
  // The pointers are cleared in both cases, whether the layers were freed here or with the window.
  // picture_ is merely a reference to a layer, so it is cleared and not freed.
  picture_g_ = nullptr, zoomPanel_ = nullptr, cntrlr_ = nullptr, picture_ = nullptr;
  horizBar_ = nullptr, vertBar_ = nullptr;
  if (scroller_) scroller_->free();
  scroller_ = nullptr;
  // A device number of -1 means that no plot device is open; resetting it keeps the device from
  // being closed twice.
  if (plotDevice_ >= 0) gclose(plotDevice_);
  plotDevice_ = -1;
  StdLayer2::terminate();
}


InterfVw* InterfVw::client(rt::Object* c) {
  client_ = c;
  return this;
}
InterfVw* InterfVw::dataCell(rt::Object* c) {
  dataCell_ = c;
  return this;
}
// The layer is read for its border width and screen position. With none set, the border counts as
// 0 and view pixels equal screen pixels.
InterfVw* InterfVw::pictureLayer(Layer* l) {
  picture_ = l;
  return this;
}
InterfVw* InterfVw::panelOutsideWidth(int32_t w) {
  panelOutsideWidth_ = w;
  return this;
}
InterfVw* InterfVw::scrollBars(int32_t on) {
  scrollBars_ = on ? 1 : 0;
  return this;
}

// Answers 0 so that a caller can record the reason and fail in one return statement. The reason
// stays until a later camera or layout step succeeds and clears it.
int32_t InterfVw::refuse(const char* why) {
  refusal_ = why;
  tb_printf_stderr("%s", why);
  return 0;
}

// Turns a row counted from the bottom into one counted from the top, and back again: with 480
// rows, 0 becomes 479 and 479 becomes 0.
float InterfVw::flipCameraPixelYCoord(float y) const { return float(camera_.cameraHeight - 1) - y; }

// Pixel centres lie on integers, hence the 1 taken off the extent: origin 10 with extent 4 covers
// pixels 10 to 13, whose centre is 11.5.
realPoint InterfVw::calcCenterPntForOriginAndExtent(PT origin, PT extent) const {
  return {float(pt_x(origin) + (pt_x(extent) - 1) / 2.0), float(pt_y(origin) + (pt_y(extent) - 1) / 2.0)};
}

float InterfVw::realDistanceBetweenAnd(realPoint a, realPoint b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  const double d = std::hypot(double(dx), double(dy));
  if (!std::isfinite(d)) {
    refuse("math error\n");
    return float(kNoValue);
  }
  return float(d);
}

// ---- elementary conversions

double InterfVw::zoomFactor() const {
  const int32_t z = view_.zoomCode;
  return z > 1 ? double(z) : z < -1 ? 1.0 / double(-z) : 1.0;
}

// Maps a camera offset from the shown origin to view pixels along one axis. The added (f - 1) / 2
// keeps pixel centres on centres: at zoom 3 camera pixel 0 covers view pixels 0 to 2 and lands on
// 1; at zoom -2 the middle of camera pixels 0 and 1, 0.5, lands on view pixel 0.
float InterfVw::position(double u) const {
  if (view_.zoomCode == 1) return float(u);
  const double f = zoomFactor();
  return float(u * f + (f - 1) / 2);
}

// The exact inverse of position: at zoom 3, view pixel 4 gives (4 - 1) / 3 = 1. A change to one
// needs the same change in the other, or pointer positions drift from the drawn figures.
float InterfVw::positionBack(double v) const {
  if (view_.zoomCode == 1) return float(v);
  const double f = zoomFactor();
  return float((v - (f - 1) / 2) / f);
}

// The origin is taken off before scaling, and y is flipped after it, because camera rows count up
// and view rows count down. At zoom 1 with origin 0 and a picture 480 high, camera row 0 lands on
// view row 479.
realPoint InterfVw::cameraPixelToViewPixelCoord(realPoint p) const {
  return {position(double(p.x) - view_.originX),
          float(view_.pictureHeight - 1) - position(double(p.y) - view_.originY)};
}

// Undoes the steps in reverse order: flip y, scale back, then add the origin.
realPoint InterfVw::viewPixelToCameraPixelCoord(realPoint p) const {
  return {positionBack(p.x) + float(view_.originX),
          positionBack(double(view_.pictureHeight - 1) - double(p.y)) + float(view_.originY)};
}

realPoint InterfVw::viewPixelToScreenPixelCoord(realPoint p) const {
  const PT at = picture_ ? picture_->asAbsolute(0) : 0;
  return {p.x + float(pt_x(at)), p.y + float(pt_y(at))};
}

realPoint InterfVw::screenPixelToViewPixelCoord(realPoint p) const {
  const PT at = picture_ ? picture_->asAbsolute(0) : 0;
  return {p.x - float(pt_x(at)), p.y - float(pt_y(at))};
}

namespace {
// The centre of the camera in pixel coordinates along one axis of n pixels.
float centre_of(int32_t n) { return float(n / 2.0 - 0.5); }
}  // namespace

// Millimetre 0 is the middle of the camera, which for 640 pixels is pixel coordinate 319.5. The
// left edge at xMin therefore gives -0.5, the outer edge of pixel 0, and not 0.
realPoint InterfVw::cameraRealToCameraPixelCoord(realPoint p) const {
  const float W = camera_.cameraWidth, H = camera_.cameraHeight;
  return {p.x * (W / camera_.realExtent.x) + centre_of(camera_.cameraWidth),
          p.y * (H / camera_.realExtent.y) + centre_of(camera_.cameraHeight)};
}

// Called by name with an arbitrary object, so anything but a PointF, null included, answers null.
rt::Object* InterfVw::cameraPixelToCameraRealPointF(rt::Object* p) {
  if (!p || !p->isKindOf(PointF::staticClass())) return nullptr;
  auto* q = static_cast<PointF*>(p);
  const realPoint r = cameraPixelToCameraRealCoord({q->x(), q->y()});
  return PointF::newXY(r.x, r.y);
}

rt::Object* InterfVw::cameraPixelToCameraRealExtentPointF(rt::Object* p) {
  if (!p || !p->isKindOf(PointF::staticClass())) return nullptr;
  auto* q = static_cast<PointF*>(p);
  const realPoint r = cameraPixelToCameraRealExtent({q->x(), q->y()});
  return PointF::newXY(r.x, r.y);
}

realPoint InterfVw::cameraPixelToCameraRealCoord(realPoint p) const {
  const float W = camera_.cameraWidth, H = camera_.cameraHeight;
  return {(p.x - centre_of(camera_.cameraWidth)) * (camera_.realExtent.x / W),
          (p.y - centre_of(camera_.cameraHeight)) * (camera_.realExtent.y / H)};
}

// Widths scale without the half-pixel shift and the origin that coordinates need: 8 camera pixels
// are 24 view pixels at zoom 3 and 2 at zoom -4.
float InterfVw::cameraPixelToViewPixelWidth(float w) const {
  const int32_t z = view_.zoomCode;
  return z > 1 ? w * float(z) : z < -1 ? w / float(-z) : w;
}
float InterfVw::cameraPixelToViewPixelHeight(float h) const { return cameraPixelToViewPixelWidth(h); }
float InterfVw::viewPixelToCameraPixelWidth(float w) const {
  const int32_t z = view_.zoomCode;
  return z > 1 ? w / float(z) : z < -1 ? w * float(-z) : w;
}
float InterfVw::viewPixelToCameraPixelHeight(float h) const { return viewPixelToCameraPixelWidth(h); }
float InterfVw::cameraRealToCameraPixelWidth(float w) const {
  return w / camera_.realExtent.x * float(camera_.cameraWidth);
}
float InterfVw::cameraRealToCameraPixelHeight(float h) const {
  return h / camera_.realExtent.y * float(camera_.cameraHeight);
}
float InterfVw::cameraPixelToCameraRealWidth(float w) const {
  return camera_.realExtent.x * (w / float(camera_.cameraWidth));
}
float InterfVw::cameraPixelToCameraRealHeight(float h) const {
  return camera_.realExtent.y * (h / float(camera_.cameraHeight));
}

// ---- composite conversions

realPoint InterfVw::cameraPixelToScreenPixelCoord(realPoint p) const {
  return viewPixelToScreenPixelCoord(cameraPixelToViewPixelCoord(p));
}
realPoint InterfVw::screenPixelToCameraPixelCoord(realPoint p) const {
  return viewPixelToCameraPixelCoord(screenPixelToViewPixelCoord(p));
}
realPoint InterfVw::cameraRealToViewPixelCoord(realPoint p) const {
  return cameraPixelToViewPixelCoord(cameraRealToCameraPixelCoord(p));
}
realPoint InterfVw::cameraRealToScreenPixelCoord(realPoint p) const {
  return viewPixelToScreenPixelCoord(cameraPixelToViewPixelCoord(cameraRealToCameraPixelCoord(p)));
}
realPoint InterfVw::viewPixelToCameraRealCoord(realPoint p) const {
  return cameraPixelToCameraRealCoord(viewPixelToCameraPixelCoord(p));
}
realPoint InterfVw::screenPixelToCameraRealCoord(realPoint p) const {
  return cameraPixelToCameraRealCoord(viewPixelToCameraPixelCoord(screenPixelToViewPixelCoord(p)));
}
float InterfVw::cameraRealToViewPixelWidth(float w) const {
  return cameraPixelToViewPixelWidth(cameraRealToCameraPixelWidth(w));
}
float InterfVw::cameraRealToViewPixelHeight(float h) const {
  return cameraPixelToViewPixelHeight(cameraRealToCameraPixelHeight(h));
}
float InterfVw::viewPixelToCameraRealWidth(float w) const {
  return cameraPixelToCameraRealWidth(viewPixelToCameraPixelWidth(w));
}
float InterfVw::viewPixelToCameraRealHeight(float h) const {
  return cameraPixelToCameraRealHeight(viewPixelToCameraPixelHeight(h));
}
realPoint InterfVw::cameraPixelToViewPixelExtent(realPoint e) const {
  return {cameraPixelToViewPixelWidth(e.x), cameraPixelToViewPixelHeight(e.y)};
}
realPoint InterfVw::viewPixelToCameraPixelExtent(realPoint e) const {
  return {viewPixelToCameraPixelWidth(e.x), viewPixelToCameraPixelHeight(e.y)};
}
realPoint InterfVw::cameraRealToCameraPixelExtent(realPoint e) const {
  return {cameraRealToCameraPixelWidth(e.x), cameraRealToCameraPixelHeight(e.y)};
}
realPoint InterfVw::cameraPixelToCameraRealExtent(realPoint e) const {
  return {cameraPixelToCameraRealWidth(e.x), cameraPixelToCameraRealHeight(e.y)};
}
realPoint InterfVw::cameraRealToViewPixelExtent(realPoint e) const {
  return {cameraRealToViewPixelWidth(e.x), cameraRealToViewPixelHeight(e.y)};
}
realPoint InterfVw::viewPixelToCameraRealExtent(realPoint e) const {
  return {viewPixelToCameraRealWidth(e.x), viewPixelToCameraRealHeight(e.y)};
}

// ---- camera and resolution

int32_t InterfVw::setCameraInfo() {
  // Cleared first, so that a refused or identical camera does not make getContext lay the view out
  // again.
  cameraChanged_ = 0;
  const rt::Sel params = rt::sel<"cameraParamsPtr">;
  const auto* cam =
      client_ && client_->respondsTo(params) ? static_cast<const cameraParams*>(client_->perform(params).ptr()) : nullptr;
  if (!cam) return refuse("no camera\n");
  // Pixels that are not square, or too many to count in the records, are refused: the view keeps
  // the camera it had rather than ending the program.
  if (cam->pixelHeight != cam->pixelWidth) return refuse("camera pixels not square\n");
  // The records hold sizes as int16_t, so larger ones must be stopped before the casts below.
  if (cam->width < 0 || cam->height < 0 || cam->width > 32767 || cam->height > 32767)
    return refuse("camera size out of range\n");
  // The client's pixel size times 1000 gives the millimetres of the record.
  const float size = float(double(cam->pixelHeight) * 1000.0);
  // The same camera counts as success but leaves cameraChanged_ at 0, which preserves the user's
  // zoom and pan.
  if (cam->width == camera_.cameraWidth && cam->height == camera_.cameraHeight &&
      std::fabs(double(size) - double(camera_.pixelSize)) < 1e-9) {
    refusal_.clear();
    return 1;
  }
  cameraChanged_ = 1;
  camera_.cameraWidth = int16_t(cam->width);
  camera_.cameraHeight = int16_t(cam->height);
  camera_.cameraWindow = windowInfo{0, 0, camera_.cameraWidth, camera_.cameraHeight};
  camera_.pixelSize = size;
  // The extent runs over whole pixels from edge to edge, and the limits lie evenly about 0: 640
  // pixels of 0.01 mm give 6.4 mm, from -3.2 to 3.2.
  camera_.realExtent = {float(camera_.cameraWidth) * size, float(camera_.cameraHeight) * size};
  camera_.xMin = float(-double(camera_.realExtent.x) / 2);
  camera_.xMax = float(double(camera_.realExtent.x) / 2);
  camera_.yMin = float(-double(camera_.realExtent.y) / 2);
  camera_.yMax = float(double(camera_.realExtent.y) / 2);
  refusal_.clear();
  return 1;
}

// Context 2 selects the instrument's resolution; any other value, or a client that does not
// answer, selects that of the data.
InterfVw* InterfVw::setResolution() {
  const rt::Sel context = rt::sel<"cameraContext">;
  const int64_t c = client_ && client_->respondsTo(context) ? client_->perform(context).integer() : 0;
  return c == 2 ? setInstResolution() : setDataResolution();
}

// The lateral resolution is set only when the view shows the client's fringe cell and the
// instrument has a resolution. Otherwise it stays 0, the mark for "not calibrated" that
// canConvertTo and sigDecPlacesFor test.
InterfVw* InterfVw::setInstResolution() {
  lateralResolution_ = lateralScale_ = 0;
  instrumentResolution_ = float(ask_double(client_, rt::sel<"instrLateralRes">, 0.0) * 1000.0);
  if (dataCell_ && dataCell_ == ask_obj(client_, rt::sel<"fringeDataCell">) && instrumentResolution_ != 0) {
    lateralResolution_ = instrumentResolution_;
    // The scale is the ratio of lateral resolution to camera pixel size, as scaleIntToExt
    // multiplies by it: 0.02 mm over a pixel of 0.01 mm gives 2.
    lateralScale_ = instrumentResolution_ / camera_.pixelSize;
  }
  return this;
}

// The counterpart for measured data: the shown cell must be the client's intensity or phase cell,
// compared by identity.
InterfVw* InterfVw::setDataResolution() {
  lateralResolution_ = lateralScale_ = 0;
  dataResolution_ = float(ask_double(client_, rt::sel<"dataLateralRes">, 0.0) * 1000.0);
  if (dataCell_ && dataResolution_ != 0 &&
      (dataCell_ == ask_obj(client_, rt::sel<"intensDataCell">) ||
       dataCell_ == ask_obj(client_, rt::sel<"phaseDataCell">))) {
    lateralResolution_ = dataResolution_;
    lateralScale_ = dataResolution_ / camera_.pixelSize;
  }
  return this;
}

// ---- layout

int32_t InterfVw::fitZoom(int32_t n, int32_t a) {
  if (n <= a) return std::min(int32_t(double(a) / double(n) + 0.5), int32_t(32));
  return -std::max(int32_t(double(n) / double(a) + 0.5), int32_t(2));
}

int32_t InterfVw::borderWidthOfPicture() const { return picture_ ? picture_->borderWidth() : 0; }

int32_t InterfVw::calcViewLimitsInfo(viewLimitsInfo* out) {
  *out = viewLimitsInfo{};
  const int32_t W = camera_.cameraWidth, H = camera_.cameraHeight;
  if (W <= 0 || H <= 0) return refuse("camera has no pixels\n");
  int32_t z, w, h;
  // Cameras that divide 640 x 480 evenly fill it: 320 x 240 gets zoom 2.
  if (W <= 640 && 640 % W == 0 && H <= 480 && 480 % H == 0) {
    z = std::min(fitZoom(W, 640), fitZoom(H, 480));
    w = W * z, h = H * z;
  } else if (W == 480 && H == 160) {
    // A fixed case, because the general rule below would pick zoom 1 for this shape: 480 into 640
    // rounds down to 1.
    z = 2, w = 960, h = 320;
  } else if (W <= 640 && H <= 576) {
    // Both sides are within the room here, so the zoom is at least 1 and multiplying is enough.
    z = std::min(fitZoom(W, 640), fitZoom(H, 576));
    w = W * z, h = H * z;
  } else {
    // The smaller code wins, which among reductions is the stronger one. A 1024 x 1024 camera gets
    // -2 and a picture of 512 x 512.
    z = std::min(fitZoom(W, 776), fitZoom(H, 576));
    if (z >= 1) {
      z = 1, w = W, h = H;
    } else {
      w = W / -z, h = H / -z;
    }
  }
  // The picture area is never narrower than the controller panel nor lower than 200 pixels, even
  // for a small camera.
  w = std::max(w, panelOutsideWidth_);
  h = std::max(h, int32_t(200));
  // Room for the border on both sides, a margin of 8, and 21 more with scroll bars. calcViewInfo
  // subtracts the same sum, so the two expressions must stay equal.
  const int32_t frame = 2 * borderWidthOfPicture() + 8 + (scrollBars_ ? 21 : 0);
  w += frame;
  h += frame;
  out->windowWidth = int16_t(w);
  out->windowHeight = int16_t(h);
  out->windowExtent = pt_make(out->windowWidth, out->windowHeight);
  out->minZoom = z;
  // Keeps the whole camera at the largest zoom within int16_t: a width of 1024 allows at most 31,
  // while 640 would allow 51 and is held to 32.
  out->maxZoom = std::min({32767 / W, 32767 / H, int32_t(32)});
  refusal_.clear();
  return 1;
}

// Works out the record in a local and hands it over at the end, so a refusal leaves out untouched.
int32_t InterfVw::calcViewInfo(const viewLimitsInfo& limits, realPoint centre, int32_t Z, viewInfo* out) {
  const int32_t W = camera_.cameraWidth, H = camera_.cameraHeight;
  if (W <= 0 || H <= 0) return refuse("camera has no pixels\n");
  const int32_t frame = 2 * borderWidthOfPicture() + 8 + (scrollBars_ ? 21 : 0);
  const int32_t availW = limits.windowWidth - frame, availH = limits.windowHeight - frame;
  if (availW <= 0 || availH <= 0) return refuse("camera view has no room\n");
  int32_t vw = W, vh = H;
  if (Z == 0 || Z == -1) {
    Z = std::min(fitZoom(W, availW), fitZoom(H, availH));
  } else if (Z > limits.minZoom) {
    const int32_t zw = Z >= 1 ? W * Z : W / -Z, zh = Z >= 1 ? H * Z : H / -Z;
    if (zw > availW || zh > availH) {
      // One factor for both axes keeps the camera's proportions. A 640 x 480 camera at zoom 2 in a
      // room of 640 x 480 needs 1280 x 960, so the factor is 0.5 and 320 x 240 camera pixels are
      // shown.
      const double s = std::min(double(availW) / zw, double(availH) / zh);
      vw = int32_t(s * W);
      vh = int32_t(s * H);
    }
  }
  viewInfo v{};
  v.zoomCode = int16_t(Z);
  v.visibleWidth = int16_t(vw);
  v.visibleHeight = int16_t(vh);
  if (Z == 1) {
    v.pictureWidth = int16_t(vw), v.pictureHeight = int16_t(vh);
  } else if (Z > 1) {
    v.pictureWidth = int16_t(vw * Z), v.pictureHeight = int16_t(vh * Z);
  } else {
    v.pictureWidth = int16_t(vw / -Z), v.pictureHeight = int16_t(vh / -Z);
  }
  v.pictureExtent = pt_make(v.pictureWidth, v.pictureHeight);
  // The clamp keeps the shown part inside the camera, so a centre near an edge moves inwards. With
  // 320 of 640 pixels shown, centre 319.5 gives 159.5, rounded to 160, while centre 600 gives 440,
  // held to 320.
  v.originX = int16_t(std::clamp(u_round_half_away<int32_t>(double(centre.x) - vw / 2.0), int32_t(0), W - vw));
  v.originY = int16_t(std::clamp(u_round_half_away<int32_t>(double(centre.y) - vh / 2.0), int32_t(0), H - vh));
  v.canPanX = vw < W ? 1 : 0;
  v.canPanY = vh < H ? 1 : 0;
  if (Z >= 1) {
    v.fullWidth = int16_t(W * Z), v.fullHeight = int16_t(H * Z);
    // Scroll figures are in view pixels, and a step is one camera pixel, which is Z of them:
    // origin 160 at zoom 2 becomes 320. originY counts from the bottom row, and so does scrollY.
    v.scrollX = int16_t(v.originX * Z), v.scrollY = int16_t(v.originY * Z);
    v.scrollUnit = int16_t(Z);
  } else {
    v.fullWidth = int16_t(W / -Z), v.fullHeight = int16_t(H / -Z);
    v.scrollX = int16_t(v.originX / -Z), v.scrollY = int16_t(v.originY / -Z);
    // In a reduction the smallest step is one view pixel, which stands for several camera pixels.
    v.scrollUnit = 1;
  }
  const float RW = camera_.realExtent.x, RH = camera_.realExtent.y, fw = float(W), fh = float(H);
  v.visibleRealExtent = {RW * float(vw) / fw, RH * float(vh) / fh};
  // The limits are the outer edges of the shown pixels, not their centres. With 640 pixels over
  // 6.4 mm, origin 160 and 320 shown, they are -1.6 and 1.6.
  v.realLeft = camera_.xMin + (float(v.originX) / fw) * RW;
  v.realRight = camera_.xMin + (float(vw + v.originX) / fw) * RW;
  v.realBottom = camera_.yMin + (float(v.originY) / fh) * RH;
  v.realTop = camera_.yMin + (float(vh + v.originY) / fh) * RH;
  *out = v;
  refusal_.clear();
  return 1;
}

int32_t InterfVw::setupView(realPoint centre, int32_t zoom) {
  // Both records are computed in locals and stored together, so a refusal keeps the previous
  // limits and view, which still match each other.
  viewLimitsInfo limits;
  viewInfo view;
  if (!calcViewLimitsInfo(&limits) || !calcViewInfo(limits, centre, zoom, &view)) return 0;
  limits_ = limits;
  view_ = view;
  return 1;
}

// ---- units

double InterfVw::convertInTo(double value, int32_t from, int32_t to) const {
  // Equal units come first, so a value in unit 101 converts to itself; between 101 and another
  // unit there is no conversion, and the answer is the no-value number.
  if (from == to) return value;
  if (from == 101 || to == 101) return kNoValue;
  return convert_length_units(value, from, to);
}

int32_t InterfVw::canConvertTo(int32_t unit) const { return unit != 101 && lateralResolution_ != 0 ? 1 : 0; }

// Answers how many decimals are needed to show one pixel in the unit. It also stores that pixel
// size, so minLateralVal() refers to the unit asked for last. Without a lateral resolution it
// answers 32767 and leaves the stored size alone.
int32_t InterfVw::sigDecPlacesFor(int32_t unit) {
  if (lateralResolution_ == 0) return 32767;
  // The division by 1000 undoes the factor that setInstResolution and setDataResolution applied.
  const double size = pixels_to_length(1.0, double(lateralResolution_) / 1000.0, unit);
  minLateralVal_ = size;
  if (!(size > 0) || size == kNoValue) return 0;
  // A pixel larger than ten units would want negative places: none.
  return int32_t(std::max(0.0, std::trunc(0.999999 - std::log10(size))));
}

// The entries keep the order of the list, and each one sends its operation to the receiver given,
// which need not be a view.
Menu1* InterfVw::menuFor(rt::Object* receiver, const char* title, std::initializer_list<MenuEntry> entries) {
  auto* menu = static_cast<Menu1*>(Menu::str(Menu1::staticClass(), title));
  for (const MenuEntry& e : entries)
    menu->append(Menu::strSelectorReceiver(Menu1::staticClass(), e.label, e.op, receiver));
  return menu;
}

Menu1* InterfVw::windowMenu(const char* title, std::initializer_list<MenuEntry> entries) {
  return menuFor(this, title, entries);
}

Menu1* InterfVw::defaultMenu() {
  return windowMenu("Interferometer View", {{"Move", rt::sel<"moveFromUser">},
                                            {"Close", rt::sel<"close">},
                                            {"To Front", rt::sel<"toFront">},
                                            {"To Back", rt::sel<"toBack">},
                                            {"Copy to Clipboard", rt::sel<"copytoClipBoard">}});
}

