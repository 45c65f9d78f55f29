/*
 * Draws a wire box turned to three stored angles and lets a drag with the left button change two
 * of them. Setting an angle leads through draw and redraw to render, which only draws on the
 * device it is given; redraw then copies the result between memory and screen. The extent factory
 * must run first: it sizes the surfaces, hands both devices their colours and names redraw: as the
 * selector performed for display.
 */
#include "toolkit/layers/d3_plot_echo.h"

#include "runtime/class_def.h"
#include "toolkit/display/cursor.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/platform/gp_event.h"

TS_CLASS(D3PlotEcho, GraphicLayer, TS_BORDER_LAYER_DESC "@***iiiiii@iiiiiiiiiiiii[12i]fff", rt::Archivable::no,
         TS_FIELDS(echoColors_, xRotation_, yRotation_, zRotation_), TS_FACTORY("extent:", withExtent),
         TS_OP("render:", render), TS_OP("draw", draw), TS_OP("xRotation", xRotation),
         TS_OP("yRotation", yRotation), TS_OP("zRotation", zRotation), TS_OP("xRotation:", xRotation),
         TS_OP("yRotation:", yRotation), TS_OP("zRotation:", zRotation));
TS_CLASS(D3SModelPlotEcho, D3PlotEcho, TS_BORDER_LAYER_DESC "@***iiiiii@iiiiiiiiiiiii[12i]fff", rt::Archivable::no,
         TS_FIELDS());

namespace {

// Both ends of the range are kept: 365 becomes 5, -10 becomes 350, and 360 stays 360.
float wrapDegrees(float a) {
  while (a > 360) a -= 360;
  while (a < 0) a += 360;
  return a;
}

}  // namespace

D3PlotEcho* D3PlotEcho::withExtent(const rt::Class* cls, PT size) {
  auto* e = static_cast<D3PlotEcho*>(xformPixeldepth(cls ? cls : staticClass(), 4, 0));
  if (!e) return nullptr;
  e->redrawSelector(rt::sel<"redraw:">);
  e->extent(size);
  e->borderWidth(1);
  e->echoColors_[0] = stdIndexOr(stdBlack, 0);
  e->echoColors_[2] = stdIndexOr(stdWhite, 15);
  e->echoColors_[3] = stdIndexOr(stdLightGrey, 7);
  e->echoColors_[4] = stdIndexOr(stdDarkGrey, 8);
  Cursor::cursorOff();
  // Both devices are set up because render may be asked to draw on either one.
  graphic_kernel().echo_setup(e->screen(), e->echoColors_);
  graphic_kernel().echo_setup(e->memory(), e->echoColors_);
  Cursor::cursorOn();
  gp_releasePointer();
  return e;
}

D3PlotEcho* D3PlotEcho::render(int32_t device) {
  graphic_kernel().echo_draw(device, xRotation_, yRotation_, zRotation_);
  return this;
}

GraphicLayer* D3PlotEcho::redraw(int32_t device) {
  Cursor::cursorOff();
  render(device);
  updateGraphic(device);
  Cursor::cursorOn();
  gp_releasePointer();
  return this;
}

D3PlotEcho* D3PlotEcho::draw() {
  if (visible()) redraw(currentDev());
  return this;
}

D3PlotEcho* D3PlotEcho::xRotation(double a) {
  xRotation_ = float(a);
  return draw();
}
D3PlotEcho* D3PlotEcho::yRotation(double a) {
  yRotation_ = float(a);
  return draw();
}
D3PlotEcho* D3PlotEcho::zRotation(double a) {
  zRotation_ = float(a);
  return draw();
}

int D3PlotEcho::leftButtonDown() {
  const int32_t d = currentDev();
  EventQ::origin(desktopCenter());
  PT last = gp_currentEvent.position;
  float x0 = xRotation_, z0 = zRotation_;
  Cursor::cursorOff();
  changed(rt::sel<"leftButtonDown">);
  do {
    const PT q = gp_currentEvent.position;
    // Each step adds only the movement since the last event: at 355 degrees, a move from y 100 to
    // 110 gives 355 + 8 = 363, wrapped to 3.
    xRotation_ = wrapDegrees(x0 - float(pt_y(last) - pt_y(q)) * 0.8f);
    zRotation_ = wrapDegrees(z0 - float(pt_x(last) - pt_x(q)) * 0.8f);
    render(d);
    if (d == memoryDevice()) memoryToScreen();
    changed();
    x0 = xRotation_;
    z0 = zRotation_;
    last = q;
    modalRead();
  } while (gp_currentEvent.left_down);
  // A drag drawn straight on the screen leaves the memory image at the old angle, so the result is
  // copied back for later displays from memory.
  if (d != memoryDevice()) screenToMemory();
  EventQ::origin(center());
  Cursor::cursorOn();
  changed(rt::sel<"leftButtonUp">);
  return 1;
}
