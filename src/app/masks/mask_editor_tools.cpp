// The editor's drawing tools: each starts on the press in the picture that the panel turned into
// its control action, reads the event queue itself until the figure is drawn, and adds the figure
// (masks mode) or fiducial (fiducials mode) through the factories.
#include <cstdint>

#include "app/masks/mask_editor.h"
#include "model/startup/startup_services.h"
#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gprimitives.h"
#include "toolkit/display/cursor.h"
#include "toolkit/echoes/constrained_echo_box.h"
#include "toolkit/echoes/rubber_line.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_event.h"

EchoBox2* MaskEditor::defaultEchoBox() {
  auto* box = rt::make<EchoBox2>();
  box->unsetBounds();
  box->minimumExtent(pt_make(4, 4));
  box->enableOriginReadout(0);
  box->enableExtentReadout(0);
  return box;
}

namespace {

enum class BoxKind { kCircle, kEllipse, kSquare, kRectangle };

// The graphic layer's screen and memory devices with the provisional lines' settings.
struct LineDevices {
  int32_t screen = -1, memory = -1;
  explicit LineDevices(GraphicLayer* v) {
    if (!v) return;
    memory = v->currentDev();
    screen = v->screen();
    v->drawingMode(3);
    v->writeEnable(-1);
    if (screen >= 0) line_color_index(screen, stdWhite ? stdWhite->colorIndex() : 1);
  }
  void move(realPoint p) const {
    if (screen >= 0) move2d(screen, p.x, p.y);
    if (memory >= 0 && memory != screen) move2d(memory, p.x, p.y);
  }
  void draw(realPoint p) const {
    if (screen >= 0) draw2d(screen, p.x, p.y);
    if (memory >= 0 && memory != screen) draw2d(memory, p.x, p.y);
  }
  void flush() const {
    if (screen >= 0) flush_buffer(screen);
  }
  void current() const {
    if (screen >= 0) make_picture_current(screen);
    if (memory >= 0 && memory != screen) make_picture_current(memory);
  }
};

realPoint pointOf(PT p) { return {float(pt_x(p)), float(pt_y(p))}; }

void appendPoint(rt::OrdCltn* points, realPoint p) { points->add(rt::make<PointF>(p.x, p.y)); }

}  // namespace

MaskEditor* MaskEditor::boxFromUser(int kind) {
  EchoBox2* box = defaultEchoBox();
  box->extent(box->minimumExtent());
  box->origin(gp_currentEvent.position);
  const auto k = BoxKind(kind);
  if (k == BoxKind::kCircle || k == BoxKind::kSquare) box->setAspectRatioConstraint();
  box->resizeFromOrigin();
  box->sizeFromUser();
  const float w = viewPixelToCameraRealWidth(float(box->width()));
  const float h = viewPixelToCameraRealHeight(float(box->height()));
  const realPoint c = centerPnt(box->origin(), box->extent());
  // Not stretched past its least size: the button went up where it went down.
  const bool click = box->extent() == box->minimumExtent();
  box->free();
  const realPoint centre = screenPixelToCameraRealCoord(c);
  Figure* made = nullptr;
  switch (k) {
    case BoxKind::kCircle: made = addCircleOf(w, centre); break;
    case BoxKind::kEllipse: made = addEllipseOf(w, h, centre); break;
    case BoxKind::kSquare: made = addSquareOf(w, centre); break;
    case BoxKind::kRectangle: made = addRectangleOf(w, h, centre); break;
  }
  if (click) clickDot_ = made;
  return this;
}

MaskEditor* MaskEditor::circleFromUser() { return boxFromUser(int(BoxKind::kCircle)); }
MaskEditor* MaskEditor::ellipseFromUser() { return boxFromUser(int(BoxKind::kEllipse)); }
MaskEditor* MaskEditor::squareFromUser() { return boxFromUser(int(BoxKind::kSquare)); }
MaskEditor* MaskEditor::rectangleFromUser() { return boxFromUser(int(BoxKind::kRectangle)); }

MaskEditor* MaskEditor::polyIrregFromUser() {
  EventQ::waitNoButton();
  const PT p0 = gp_currentEvent.position;
  RubberLine* line = RubberLine::newOrigin(RubberLine::staticClass(), p0);
  auto* vertices = rt::make<rt::OrdCltn>();
  const realPoint first = screenPixelToCameraRealCoord(pointOf(p0));
  appendPoint(vertices, first);
  const LineDevices dev(view());
  dev.move(first);
  // Every click adds the vertex where its button went down; a right click adds the last one.
  bool closed = false;
  while (!closed) {
    line->sizeFromUser();
    // The event that ended the stretch is the press: the vertex is where its button went down.
    const PT v = gp_currentEvent.position;
    // Nothing more can come (the queue timed out with no button changed): the outline closes.
    if (gp_currentEvent.type == kEvTimeout) break;
    EventQ::waitNoButton();
    closed = gp_currentEvent.type == kEvRightButtonUp;
    line->origin(v);
    const realPoint vertex = screenPixelToCameraRealCoord(pointOf(v));
    appendPoint(vertices, vertex);
    Cursor::cursorOff();
    dev.draw(vertex);
    dev.flush();
    gp_releasePointer();
    Cursor::cursorOn();
  }
  line->free();
  Cursor::cursorOff();
  dev.draw(first);
  dev.current();
  if (GraphicLayer* v = view()) v->updateGraphic(dev.memory);
  gp_releasePointer();
  Cursor::cursorOn();
  if (vertices->size() > 2) {
    addPolyIrregFrom(vertices);
  } else {
    if (dialog_services.confirmError) dialog_services.confirmError(" Three points needed to define a Polygon ");
    vertices->freeContents();
    updateView();
    updateVideoMonitor();
  }
  vertices->free();
  return this;
}

MaskEditor* MaskEditor::curveFromUser() {
  EventQ::waitButton();
  PT last = gp_currentEvent.position;
  auto* points = rt::make<rt::OrdCltn>();
  const realPoint first = screenPixelToCameraRealCoord(pointOf(last));
  appendPoint(points, first);
  const LineDevices dev(view());
  Cursor::cursorOff();
  dev.move(first);
  // One point for every event in which the pointer moved, while a button is held.
  while (EventQ::anyButtonDown()) {
    const PT q = gp_currentEvent.position;
    if (q == last) continue;
    const realPoint p = screenPixelToCameraRealCoord(pointOf(q));
    appendPoint(points, p);
    dev.draw(p);
    dev.flush();
    last = q;
  }
  dev.draw(first);
  if (dev.screen >= 0) make_picture_current(dev.screen);
  if (GraphicLayer* v = view()) v->updateGraphic(dev.memory);
  gp_releasePointer();
  Cursor::cursorOn();
  if (points->size() > 2)
    addPolyIrregFrom(points);
  else
    points->freeContents();
  points->free();
  return this;
}

MaskEditor* MaskEditor::crossFromUser() {
  const float s = viewPixelToCameraRealWidth(getDefaultFiducialSize());
  addCrossOf(s, screenPixelToCameraRealCoord(pointOf(gp_currentEvent.position)));
  return this;
}
