// The small boxes hung under a filled plot while the user presses in it: the map value under the
// pointer ("Point Info"), the crossing point of a crosshair, and the length and angle (or radius)
// of the slice being drawn or dragged ("Slice Info"). Each box is made from a format built for the
// display units of the moment and refilled with fresh values as the pointer moves.
#include <cmath>
#include <cstdio>
#include <string>

#include "core/map/data_window.h"
#include "model/startup/startup_options.h"
#include "results/units/units_mgr.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/echoes/rubber_line.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/events/timer.h"
#include "toolkit/geometry/pt_pair.h"
#include "toolkit/layers/graphic_layer.h"
#include "views/plots/fc_plot_vw.h"
#include "views/plots/fc_plot_vw_internal.h"

using namespace fcplot;

namespace {

constexpr int32_t kNoDataFrom = 0x7FFFFFF8;

// A unit text as it goes into a format: a per cent sign stands for itself.
std::string literal(const char* text) {
  std::string out;
  for (const char* c = text ? text : ""; *c; ++c) {
    out += *c;
    if (*c == '%') out += '%';
  }
  return out;
}

int32_t at_least_zero(int32_t n) { return n < 0 ? 0 : n; }

}  // namespace

MsgBox* FcPlotVw::newReadOutBox(const char* title) {
  deleteReadOutBox();
  boxKind_ = kPointBox;
  box_ = MsgBox::create(MsgBox::staticClass());
  box_->titleSTR(title);
  return box_;
}

FcPlotVw* FcPlotVw::hangReadOutBox() {
  if (!box_) return this;
  box_->hangOff(this);
  box_->show();
  return this;
}

FcPlotVw* FcPlotVw::deleteReadOutBox() {
  if (box_) box_->deleteLayer();
  box_ = nullptr;
  boxKind_ = kNoBox;
  return this;
}

double FcPlotVw::scaledPixelSize() const {
  double s = xyScaleFactor_;
  if (magnifyFactor_ > 1)
    s /= magnifyFactor_;
  else if (reduceFactor_ > 1)
    s *= reduceFactor_;
  return s;
}

int32_t FcPlotVw::angleUnitKey() const {
  rt::Object* model = ask_obj(cell(), rt::sel<"masterModel">);
  return ask_int(ask_obj(model, rt::sel<"masterAngleUnitSystemPC">), rt::sel<"selectionKey">);
}

const char* FcPlotVw::lineReadOutFormat(int32_t kind) {
  angleKey_ = int8_t(angleUnitKey());
  const bool degrees = angleKey_ == 4;
  const std::string abbrev = literal(xyUnitSTR_);
  const int32_t dec = at_least_zero(xyDecPlaces_), angleDec = degrees ? 1 : 2;
  const char* unit = degrees ? "deg" : "rad";
  if (kind == 4)
    std::snprintf(boxFormat_, sizeof boxFormat_,
                  " Length: %%-10.%df %s \n  Angle: %%+-10.%df %s \n     X1: %%-10d pix  \n     Y1: %%-10d pix \n"
                  "     X2: %%-10d pix  \n     Y2: %%-10d pix",
                  dec, abbrev.c_str(), angleDec, unit);
  else
    std::snprintf(boxFormat_, sizeof boxFormat_, " Length: %%-10.%df %s \n  Angle: %%+-10.%df %s ", dec,
                  abbrev.c_str(), angleDec, unit);
  return boxFormat_;
}

FcPlotVw* FcPlotVw::initSlicing(PT origin, PT end) {
  if (!rubberLine_) return this;
  pixelSize_ = xyScaleFactor_;
  rubberLine_->originEndPt(origin, end);
  if (GraphicLayer* l = plotLayer()) rubberLine_->boundsOriginExtent(l->asAbsolute(0), l->extent());
  if (showReadOut_ != 1) return this;
  deleteReadOutBox();
  pixelSize_ = scaledPixelSize();
  newReadOutBox("Slice Info");
  if (sliceKind_ == 1 || sliceKind_ == 4) {
    lineReadOutFormat(sliceKind_);
    boxKind_ = sliceKind_ == 1 ? kLineBox : kPolyBox;
    if (sliceKind_ == 1)
      box_->messageSprintf(boxFormat_, 0.0, 0.0);
    else
      box_->messageSprintf(boxFormat_, 0.0, 0.0, 0, 0, 0, 0);
  } else {
    boxKind_ = kRadiusBox;
    if (xyDecPlaces_ < 0) xyDecPlaces_ = 0;
    std::snprintf(boxFormat_, sizeof boxFormat_, " Radius: %%-10.%df %s ", xyDecPlaces_, literal(xyUnitSTR_).c_str());
    box_->messageSprintf(boxFormat_, 0.0);
  }
  return hangReadOutBox();
}

FcPlotVw* FcPlotVw::readOut() {
  polylineDragStep();
  if (!box_ || !rubberLine_) return this;
  const float length = float(rubberLine_->lineLength() * pixelSize_);
  if (boxKind_ == kRadiusBox) {
    box_->messageSprintf(boxFormat_, double(length));
    return this;
  }
  const double deg = rubberLine_->lineAngle();
  const float angle = float(angleKey_ == 4 ? deg : deg / 57.2957795131);
  if (boxKind_ == kLineBox) {
    box_->messageSprintf(boxFormat_, double(length), double(angle));
    return this;
  }
  if (boxKind_ != kPolyBox) return this;
  // The polyline's ends in camera pixels: from its start (or the line's origin) to the moving end
  // while it grows from its end, the other way round while its first segment is drawn again.
  GraphicLayer* l = plotLayer();
  auto relative = [l](PT p) { return l ? l->asRelative(p) : p; };
  PT a, b;
  if (anchorAtStart_ == 1) {
    rt::OrdCltn* poly = polygonAt(curPolyline_);
    a = poly && poly->size() ? static_cast<PtPair*>(poly->at(0))->pt1() : relative(rubberLine_->origin());
    b = relative(rubberLine_->endPt());
  } else {
    a = relative(rubberLine_->endPt());
    b = relative(rubberLine_->origin());
  }
  const FcPlacement at = placement();
  const PT wa = imagePtToWorldPt(a, at), wb = imagePtToWorldPt(b, at);
  box_->messageSprintf(boxFormat_, double(length), double(angle), int(pt_x(wa)), int(pt_y(wa)), int(pt_x(wb)),
                       int(pt_y(wb)));
  return this;
}

FcPlotVw* FcPlotVw::endSlicing() {
  if (rubberLine_) rubberLine_->erase();
  return deleteReadOutBox();
}

FcPlotVw* FcPlotVw::endPtReadOut() { return endSlicing(); }

FcPlotVw* FcPlotVw::initPtChReadOut() {
  const int32_t dec = at_least_zero(xyDecPlaces_);
  if (showReadOut_ != 1) return this;
  const std::string abbrev = literal(xyUnitSTR_);
  std::snprintf(boxFormat_, sizeof boxFormat_, " X: %% -10.%df %s \n Y: %% -10.%df %s ", dec, abbrev.c_str(), dec,
                abbrev.c_str());
  newReadOutBox("Point Info");
  boxKind_ = kPointBox;
  box_->messageSprintf(boxFormat_, 0.0, 0.0);
  return hangReadOutBox();
}

FcPlotVw* FcPlotVw::ptChReadOut(PT p) {
  GraphicLayer* l = plotLayer();
  if (!box_ || !l) return this;
  if (!l->containsPt(p)) {
    if (box_->visible()) box_->erase();
    return this;
  }
  const PT w = imagePtToWorldPt(l->asRelative(p), placement());
  const int32_t width = pt_x(worldExtent_), height = pt_y(worldExtent_);
  double X, Y;
  if (xyUnitsMgr_ && static_cast<UnitsMgr*>(xyUnitsMgr_)->currentUnits() == 101) {
    X = pt_x(w);
    Y = height - pt_y(w);
  } else {
    const float s = float(xyScaleFactor_);
    X = double(float(pt_x(w) - width / 2) * s);
    Y = double(float(pt_y(w) - height / 2) * -s);
  }
  box_->messageSprintf(boxFormat_, X, Y);
  if (!box_->visible()) box_->show();
  return this;
}

FcPlotVw* FcPlotVw::initLnChReadOut() {
  pixelSize_ = scaledPixelSize();
  lineReadOutFormat(1);
  newReadOutBox("Slice Info");
  boxKind_ = kLineBox;
  box_->messageSprintf(boxFormat_, 0.0, 0.0);
  return hangReadOutBox();
}

FcPlotVw* FcPlotVw::initPtTraceReadOut() {
  if (showReadOut_ != 1) return this;
  std::snprintf(boxFormat_, sizeof boxFormat_, " %%7d (%%4d,%%4d) %%-7s (%%4d,%%4d)  %%-9s %s ",
                literal(zUnitSTR_).c_str());
  newReadOutBox("Point Info");
  box_->messageSprintf(boxFormat_, 0, 0, 0, "", 0, 0, "");
  return hangReadOutBox();
}

int32_t FcPlotVw::valueAt(int32_t dx, int32_t dy, double* v) const {
  if (!mapPtr_ || !mapPtr_->matrix) return -1;
  // The map's rows through its own window, which holds the plotted window.
  const int32_t mx = mapWindow_.x - mapPtr_->window.x + dx, my = mapWindow_.y - mapPtr_->window.y + dy;
  const int32_t z = mapPtr_->matrix[size_t(my) * size_t(mapPtr_->window.width) + size_t(mx)];
  if (z >= kNoDataFrom) return 0;
  *v = double(z);
  return 1;
}

void FcPlotVw::pointReadOut(PT p, const char* valueFormat) {
  GraphicLayer* l = plotLayer();
  if (!box_ || !l) return;
  if (!l->containsPt(p)) {
    if (box_->visible()) box_->erase();
    return;
  }
  const PT w = imagePtToWorldPt(l->asRelative(p), placement());
  const int32_t index = int32_t(pt_y(w)) * int32_t(pt_x(worldExtent_)) + pt_x(w);
  const int32_t dx = pt_x(w) - mapWindow_.x, dy = pt_y(w) - mapWindow_.y;
  char indexText[16] = "", valueText[64] = "";
  double v = 0;
  const int32_t found = dx >= 0 && dy >= 0 && dx < mapWindow_.width && dy < mapWindow_.height ? valueAt(dx, dy, &v) : -1;
  if (found >= 0) {
    std::snprintf(indexText, sizeof indexText, "%6d", dy * int32_t(mapWindow_.width) + dx);
    if (found == 1) std::snprintf(valueText, sizeof valueText, valueFormat, v * zScaleFactor_);
  }
  box_->messageSprintf(boxFormat_, index, int(pt_x(w)), int(pt_y(w)), indexText, int(dx), int(dy), valueText);
  if (!box_->visible()) box_->show();
}

FcPlotVw* FcPlotVw::ptTraceReadOut(PT p) {
  char valueFormat[16];
  std::snprintf(valueFormat, sizeof valueFormat, "%%9.%df", at_least_zero(zDecPlaces_));
  pointReadOut(p, valueFormat);
  return this;
}

FcPlotVw* FcPlotVw::interactiveReadout() {
  if (dataPlotted_ != 1) return this;
  // Region maps are read out by their own cells; a plain map only with the diagnostics options.
  if (startupSettings.diagnosticsEnabled) interactiveDataReadout();
  return this;
}

FcPlotVw* FcPlotVw::interactiveDataReadout() {
  char valueFormat[16];
  std::snprintf(valueFormat, sizeof valueFormat, "%% 10.%df", at_least_zero(zDecPlaces_));
  std::snprintf(boxFormat_, sizeof boxFormat_, " %%7d (%%4d,%%4d) %%-7s (%%4d,%%4d)  %%-13s %s ",
                literal(zUnitSTR_).c_str());
  newReadOutBox("Point Info");
  box_->messageSprintf(boxFormat_, 0, 0, 0, "", 0, 0, "");
  hangReadOutBox();
  Timer* t = Timer::create(Timer::staticClass());
  do {
    if (EventQ::eventReady())
      EventQ::readEvent();
    else
      t->start()->sleepUntil(0.01f);
    pointReadOut(EventQ::origin(), valueFormat);
  } while (EventQ::leftButtonDown());
  t->free();
  return deleteReadOutBox();
}
