// The small boxes hung under a filled plot while the user presses in it: the map value under the
// pointer ("Point Info"), the crossing point of a crosshair, and the length and angle (or radius)
// of the slice being drawn or dragged ("Slice Info"), the region under the pointer ("Region
// Info"). Each box is made from a format built for the
// display units of the moment and refilled with fresh values as the pointer moves.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>

#include "core/map/data_window.h"
#include "core/result_records.h"
#include "model/cells/data_cell.h"
#include "model/startup/startup_options.h"
#include "results/unit_converters/units_mgr.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/display/cursor.h"
#include "toolkit/echoes/rubber_line.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/events/timer.h"
#include "toolkit/geometry/pt_pair.h"
#include "toolkit/layers/graphic_layer.h"
#include "views/plots/fc_plot_vw.h"
#include "views/plots/fc_plot_vw_internal.h"

using namespace fcplot;

namespace {

// Values from 2147483640 up, the top eight an int32_t can hold, mark a point without data; valueAt
// reports them as 0 instead of handing them out as a reading.
constexpr int32_t kNoDataFrom = 0x7FFFFFF8;

// A unit text as it goes into a format: a per cent sign stands for itself.
std::string literal(const char* text) {
  // The result is pasted into boxFormat_, which is itself a format later on, so a single per cent
  // sign there would be read as the start of a conversion. "%" becomes "%%" and prints as "%" in
  // the box; a null text becomes an empty one.
  std::string out;
  for (const char* c = text ? text : ""; *c; ++c) {
    out += *c;
    if (*c == '%') out += '%';
  }
  return out;
}

// A negative count of decimals would give a malformed conversion such as "%-10.-1f", so the format
// builders pass their precision through here.
int32_t at_least_zero(int32_t n) { return n < 0 ? 0 : n; }

}  // namespace

// Replaces any box already open, so that at most one exists. The kind is set after the deletion,
// which resets it to kNoBox; callers that want a line, polyline or radius box must overwrite
// boxKind_ after this call, not before. The box stays unshown until hangReadOutBox.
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

// Harmless to call without a box. Clearing the pointer matters as much as deleting the layer: the
// refill methods take a null box_ as the sign that there is nothing to update.
FcPlotVw* FcPlotVw::deleteReadOutBox() {
  if (box_) box_->deleteLayer();
  box_ = nullptr;
  boxKind_ = kNoBox;
  return this;
}

// Multiplying before dividing keeps the fraction: with a scale of 0.5 per data point, a reduction
// by 4 gives 0.5 * 4 / 1 = 2 per plot pixel, and an enlargement by 4 gives 0.5 * 1 / 4 = 0.125.
double FcPlotVw::scaledPixelSize() const {
  // One plot pixel spans r / m data points (r / m of a fraction, 1 / m enlarged, r reduced).
  return xyScaleFactor_ * reduceFactor_ / magnifyFactor_;
}

int32_t FcPlotVw::angleUnitKey() const {
  rt::Object* model = ask_obj(cell(), rt::sel<"masterModel">);
  return ask_int(ask_obj(model, rt::sel<"masterAngleUnitSystemPC">), rt::sel<"selectionKey">);
}

// Works in two stages: the doubled per cent signs survive snprintf and form the format that
// messageSprintf uses later. With three decimals, the unit "um" and degrees, the first line
// becomes " Length: %-10.3f um". Kind 4 yields a format for two doubles and four ints, any other
// kind one for two doubles, and the calls that fill the box must match.
const char* FcPlotVw::lineReadOutFormat(int32_t kind) {
  // Kept in a member because readOut converts the angle by this key; the number shown and the unit
  // printed beside it then agree even if the model's selection changes while the box is open.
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

// Prepares the rubber line first and the box second, so slicing works with readouts switched off.
// The format, boxKind_ and the first messageSprintf must all belong to the same slice kind, since
// readOut later picks its argument list by boxKind_ alone.
FcPlotVw* FcPlotVw::initSlicing(PT origin, PT end) {
  if (!rubberLine_) return this;
  pixelSize_ = xyScaleFactor_;
  rubberLine_->originEndPt(origin, end);
  // The bounds are given in absolute coordinates, the system the rubber line's own points use;
  // readOut has to convert those points back before it places them on the map.
  if (GraphicLayer* l = plotLayer()) rubberLine_->boundsOriginExtent(l->asAbsolute(0), l->extent());
  if (showReadOut_ != 1) return this;
  deleteReadOutBox();
  // Replaces the plain scale set above, because lengths are measured in plot pixels and an
  // enlarged or reduced picture does not have one pixel per data point.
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
    // Slice kinds other than 1 and 4 show a single length and no angle, so this format takes one
    // double.
    boxKind_ = kRadiusBox;
    if (xyDecPlaces_ < 0) xyDecPlaces_ = 0;
    std::snprintf(boxFormat_, sizeof boxFormat_, " Radius: %%-10.%df %s ", xyDecPlaces_, literal(xyUnitSTR_).c_str());
    box_->messageSprintf(boxFormat_, 0.0);
  }
  return hangReadOutBox();
}

// Called as the pointer moves. The polyline drag step comes first and runs even when no box is
// open; after it the rubber line is measured and the box refilled with the arguments its kind
// expects.
FcPlotVw* FcPlotVw::readOut() {
  polylineDragStep();
  if (!box_ || !rubberLine_) return this;
  // The line's length is in pixels; 40 pixels at a pixelSize_ of 0.125 read as 5.
  const float length = float(rubberLine_->lineLength() * pixelSize_);
  if (boxKind_ == kRadiusBox) {
    box_->messageSprintf(boxFormat_, double(length));
    return this;
  }
  const double deg = rubberLine_->lineAngle();
  // The rubber line answers degrees; dividing by 180 / pi gives radians, so 90 becomes about 1.57.
  const float angle = float(angleKey_ == 4 ? deg : deg / 57.2957795131);
  if (boxKind_ == kLineBox) {
    box_->messageSprintf(boxFormat_, double(length), double(angle));
    return this;
  }
  // A point box has a format for other arguments and is refilled by its own methods, so it must
  // not reach the six-value call below.
  if (boxKind_ != kPolyBox) return this;
  // The polyline's ends in camera pixels: from its start (or the line's origin) to the moving end
  // while it grows from its end, the other way round while its first segment is drawn again.
  GraphicLayer* l = plotLayer();
  auto relative = [l](PT p) { return l ? l->asRelative(p) : p; };
  PT a, b;
  if (anchorAtStart_ == 1) {
    rt::OrdCltn* poly = polygonAt(curPolyline_);
    // Stored polyline points are already relative to the plot layer and are used as they are,
    // while the rubber line's points are absolute and go through relative first.
    a = poly && poly->size() ? static_cast<PtPair*>(poly->at(0))->pt1() : relative(rubberLine_->origin());
    b = relative(rubberLine_->endPt());
  } else {
    a = relative(rubberLine_->endPt());
    b = relative(rubberLine_->origin());
  }
  const FcPlacement at = placement();
  const FcPoint wa = imagePtToWorldPt(fc_unpack(a), at), wb = imagePtToWorldPt(fc_unpack(b), at);
  box_->messageSprintf(boxFormat_, double(length), double(angle), int(wa.x), int(wa.y), int(wb.x), int(wb.y));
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
  // The space flag reserves a column for the sign, so the digits do not shift when a coordinate
  // turns negative. Both axes share one unit and one precision.
  std::snprintf(boxFormat_, sizeof boxFormat_, " X: %% -10.%df %s \n Y: %% -10.%df %s ", dec, abbrev.c_str(), dec,
                abbrev.c_str());
  newReadOutBox("Point Info");
  boxKind_ = kPointBox;
  box_->messageSprintf(boxFormat_, 0.0, 0.0);
  return hangReadOutBox();
}

// Leaving the plot layer hides the box but keeps it, so that coming back with the button still
// down shows it again with fresh values.
FcPlotVw* FcPlotVw::ptChReadOut(PT p) {
  GraphicLayer* l = plotLayer();
  if (!box_ || !l) return this;
  if (!l->containsPt(p)) {
    if (box_->visible()) box_->erase();
    return this;
  }
  const FcPoint w = imagePtToWorldPt(fc_unpack(l->asRelative(p)), placement());
  const int32_t width = pt_x(worldExtent_), height = pt_y(worldExtent_);
  double X, Y;
  // With units key 101 the raw point numbers are shown, Y counted from the bottom: for a height of
  // 512, a w.y of 100 reads as 412.
  if (xyUnitsMgr_ && static_cast<UnitsMgr*>(xyUnitsMgr_)->currentUnits() == 101) {
    X = w.x;
    Y = height - w.y;
  } else {
    // In other units the origin is the middle of the world extent and Y grows upwards. With an
    // extent of 512 by 512 and a scale of 0.5, the point (300, 300) reads as X = (300 - 256) * 0.5
    // = 22 and Y = -22. The halves are whole numbers, so an extent of 511 is centred on 255.
    const float s = float(xyScaleFactor_);
    X = double(float(w.x - width / 2) * s);
    Y = double(float(w.y - height / 2) * -s);
  }
  box_->messageSprintf(boxFormat_, X, Y);
  if (!box_->visible()) box_->show();
  return this;
}

// The box for dragging a crosshair line is an ordinary line box whatever sliceKind_ holds, so from
// here on readOut refills it with length and angle.
FcPlotVw* FcPlotVw::initLnChReadOut() {
  pixelSize_ = scaledPixelSize();
  lineReadOutFormat(1);
  newReadOutBox("Slice Info");
  boxKind_ = kLineBox;
  box_->messageSprintf(boxFormat_, 0.0, 0.0);
  return hangReadOutBox();
}

// The box keeps the kind kPointBox from newReadOutBox. Its seven values are the ones pointReadOut
// passes, in the same order; the window index and the map value are strings so that either can be
// left blank.
FcPlotVw* FcPlotVw::initPtTraceReadOut() {
  if (showReadOut_ != 1) return this;
  std::snprintf(boxFormat_, sizeof boxFormat_, " %%7d (%%4d,%%4d) %%-7s (%%4d,%%4d)  %%-9s %s ",
                literal(zUnitSTR_).c_str());
  newReadOutBox("Point Info");
  box_->messageSprintf(boxFormat_, 0, 0, 0, "", 0, 0, "");
  return hangReadOutBox();
}

// Answers -1 without a map, 0 for a point without data and 1 with a value; *v is written in the
// last case alone. dx and dy count from the plotted window and are not checked here, so callers
// must test them against mapWindow_ first.
int32_t FcPlotVw::valueAt(int32_t dx, int32_t dy, double* v) const {
  if (!mapPtr_ || !mapPtr_->matrix) return -1;
  // The map's rows through its own window, which holds the plotted window.
  const int32_t mx = mapWindow_.x - mapPtr_->window.x + dx, my = mapWindow_.y - mapPtr_->window.y + dy;
  // Rows lie one after another: in a map 100 points wide, row 2 and column 7 give element 207.
  // Widening both factors before the product keeps the index of a large map from overflowing 32
  // bits.
  const int32_t z = mapPtr_->matrix[size_t(my) * size_t(mapPtr_->window.width) + size_t(mx)];
  if (z >= kNoDataFrom) return 0;
  *v = double(z);
  return 1;
}

// Shared by the trace readout and the diagnostic one, which differ in the formats they prepare.
// boxFormat_ must already take the index, x, y, a string, dx, dy and a string, and valueFormat one
// double.
void FcPlotVw::pointReadOut(PT p, const char* valueFormat) {
  GraphicLayer* l = plotLayer();
  if (!box_ || !l) return;
  if (!l->containsPt(p)) {
    if (box_->visible()) box_->erase();
    return;
  }
  const FcPoint w = imagePtToWorldPt(fc_unpack(l->asRelative(p)), placement());
  // The point's running number in the whole world extent, row by row: with a width of 512, the
  // point (5, 2) has number 1029. The number put into indexText below counts the same way, but
  // within the plotted window.
  const int32_t index = w.y * int32_t(pt_x(worldExtent_)) + w.x;
  const int32_t dx = w.x - mapWindow_.x, dy = w.y - mapWindow_.y;
  char indexText[16] = "", valueText[64] = "";
  double v = 0;
  // The window test must come before valueAt, which indexes unchecked. Outside the window the
  // result is -1 and both texts stay blank; a point without data still shows its index, with the
  // value blank.
  const int32_t found = dx >= 0 && dy >= 0 && dx < mapWindow_.width && dy < mapWindow_.height ? valueAt(dx, dy, &v) : -1;
  if (found >= 0) {
    std::snprintf(indexText, sizeof indexText, "%6d", dy * int32_t(mapWindow_.width) + dx);
    if (found == 1) std::snprintf(valueText, sizeof valueText, valueFormat, v * zScaleFactor_);
  }
  box_->messageSprintf(boxFormat_, index, int(w.x), int(w.y), indexText, int(dx), int(dy), valueText);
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
  if (rt::Object* regions = regionCell())
    interactiveRegionReadout(regions);
  else if (startupSettings.diagnosticsEnabled)
    interactiveDataReadout();
  return this;
}

// Answers the parent cell, not the plot's own: the plot cell must have "REGION" in its identifier
// and its parent must be of one of the two classes. A class that is not registered under its name
// is passed over.
rt::Object* FcPlotVw::regionCell() const {
  rt::Object* c = cell();
  if (!c || !c->isKindOf(DataCell::staticClass())) return nullptr;
  auto* plotCell = static_cast<DataCell*>(c);
  DataCell* parent = plotCell->parent();
  if (!parent || !std::strstr(plotCell->identSTR(), "REGION")) return nullptr;
  for (const char* name : {"RegionMapDC", "RegionModelDC"})
    if (const rt::Class* cls = rt::class_named(name); cls && parent->isKindOf(cls)) return parent;
  return nullptr;
}

// Holds control until the left button is up and then removes the box, so callers need no clean-up.
// The body runs before the button is tested, so even a very short click gets one readout.
FcPlotVw* FcPlotVw::pressLoop(const std::function<void(PT)>& pass) {
  Timer* t = Timer::create(Timer::staticClass());
  do {
    // Without a waiting event the loop sleeps for a hundredth of a second, which keeps a still
    // pointer from using up the processor. The pass below runs either way, with the last known
    // pointer position.
    if (EventQ::eventReady())
      EventQ::readEvent();
    else
      t->start()->sleepUntil(0.01f);
    pass(EventQ::origin());
  } while (EventQ::leftButtonDown());
  t->free();
  return deleteReadOutBox();
}

namespace {

// A record a cell answers by name; none when it does not answer.
template <class T, class... A>
T* record_of(rt::Object* o, rt::Sel op, const A&... args) {
  return o && o->respondsTo(op) ? static_cast<T*>(o->perform(op, args...).ptr()) : nullptr;
}

// The element of a matrix at a point of its window, or null outside it or without rows.
template <class M>
auto* element_at(M* m, int32_t x, int32_t y) {
  using E = std::remove_pointer_t<decltype(m->matrix)>;
  // The cast gives this return the same type as the one below, which deducing auto* requires.
  if (!m || !m->matrix || x < 0 || y < 0 || x >= m->window.width || y >= m->window.height) return static_cast<E*>(nullptr);
  return &m->matrix[size_t(y) * size_t(m->window.width) + size_t(x)];
}

// The name a table gives an id: its first row with the id, "No Name" without one.
const char* region_name(const regionIdent* table, int32_t id) {
  // Static, so the returned pointer outlives the call; the next call overwrites it, so the name
  // must be used before then. The extra byte holds a terminator, because a name may fill its whole
  // field. The table ends at a row with an empty name.
  static char name[sizeof regionIdent::name + 1];
  for (const regionIdent* row = table; row && row->name[0]; ++row)
    if (row->id == id) {
      std::memcpy(name, row->name, sizeof row->name);
      name[sizeof row->name] = 0;
      return name;
    }
  return "No Name";
}

}  // namespace

// Prepares the lookups once, then serves the press in pressLoop. Without an identifier matrix the
// text stays blank, and without a name table each region reads "No Name".
FcPlotVw* FcPlotVw::interactiveRegionReadout(rt::Object* regions) {
  datamat* ids = record_of<datamat>(regions, rt::sel<"regionMatPtr">);
  const regionIdent* names = nullptr;
  rt::Object* app = ask_obj(regions, rt::sel<"masterModel">);
  const rt::Class* mapClass = rt::class_named("RegionMapDC");
  for (const char* name : {"MagHdApp", "MagHdApp2"})
    if (const rt::Class* cls = rt::class_named(name); app && cls && app->isKindOf(cls) && mapClass &&
                                                       mapClass->respondsTo(rt::sel<"absGeomRegionIdentTable">))
      names = static_cast<const regionIdent*>(mapClass->perform(rt::sel<"absGeomRegionIdentTable">).ptr());
  const bool editor = mapClass && regions->isKindOf(mapClass);
  shortmat* index = editor ? record_of<shortmat>(regions, rt::sel<"regionMapPtr">) : nullptr;
  const char* textFormat = editor ? "%-20s  UserID:%5d  Points:%5d" : "%-20s  UserID:%5d";
  std::snprintf(boxFormat_, sizeof boxFormat_, " (%%4d,%%4d)  %%-48s ");
  newReadOutBox("Region Info");
  box_->messageSprintf(boxFormat_, 0, 0, "");
  hangReadOutBox();
  // The region map editor's selection cursor points 8 pixels left of and above its hot spot.
  const bool selecting = Cursor::current() && Cursor::current() == Cursor::selectCursor();
  const int32_t correction = selecting ? -8 : 0;
  // Capturing the locals by reference is sound because pressLoop calls the function while this
  // method is still running and does not keep it.
  return pressLoop([&](PT at) {
    GraphicLayer* l = plotLayer();
    const PT p = pt_make(pt_x(at) + correction, pt_y(at) + correction);
    if (!box_ || !l) return;
    if (!l->containsPt(p)) {
      if (box_->visible()) box_->erase();
      return;
    }
    const FcPoint d = imagePtToDataPt(fc_unpack(l->asRelative(p)), placement());
    char text[96] = "";
    double v = 0;
    const bool inside = d.x >= 0 && d.y >= 0 && d.x < mapWindow_.width && d.y < mapWindow_.height;
    // The identifier is looked up where the map has a value; a point outside the window or without
    // data shows its coordinates with an empty text.
    const int32_t* id = inside && valueAt(d.x, d.y, &v) == 1 ? element_at(ids, d.x, d.y) : nullptr;
    if (id && index) {
      // The region record carries no name of its own: the table names its id, as without one.
      const int16_t* number = element_at(index, d.x, d.y);
      auto* record = number ? record_of<regionInfo>(regions, rt::sel<"regionInfoPtr:">, int32_t(*number)) : nullptr;
      if (record) std::snprintf(text, sizeof text, textFormat, region_name(names, *id), int(*id), int(record->npoints));
    } else if (id) {
      std::snprintf(text, sizeof text, textFormat, region_name(names, *id), int(*id));
    }
    box_->messageSprintf(boxFormat_, int(d.x), int(d.y), text);
    if (!box_->visible()) box_->show();
  });
}

// Builds the seven-value format that pointReadOut fills, with a wider value column than the trace
// box. With two decimals the value format is "% 10.2f".
FcPlotVw* FcPlotVw::interactiveDataReadout() {
  char valueFormat[16];
  std::snprintf(valueFormat, sizeof valueFormat, "%% 10.%df", at_least_zero(zDecPlaces_));
  std::snprintf(boxFormat_, sizeof boxFormat_, " %%7d (%%4d,%%4d) %%-7s (%%4d,%%4d)  %%-13s %s ",
                literal(zUnitSTR_).c_str());
  newReadOutBox("Point Info");
  box_->messageSprintf(boxFormat_, 0, 0, 0, "", 0, 0, "");
  hangReadOutBox();
  return pressLoop([&](PT p) { pointReadOut(p, valueFormat); });
}
