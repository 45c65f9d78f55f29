/*
 * Shows a picture that a graphics kernel draws, using three devices: the screen, a memory surface
 * and a second memory surface for captures. The factory opens all three or returns nil, and extent
 * then sizes the two surfaces. Display copies the memory surface to the screen or, when the dirty
 * flag is set, performs the client's redraw selector with the device to draw on. Setters record
 * their values, so that awake can reopen the devices after sleep and replay them. Kernel calls go
 * through one global table, in which stubs stand for absent operations.
 */
#include "toolkit/layers/graphic_layer.h"

#include <vector>

#include "core/hooks.h"
#include "runtime/class_def.h"
#include "toolkit/display/cursor.h"
#include "toolkit/display/display.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_api.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_region.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/platform/mp_pixmap.h"
#include "toolkit/geometry/rect_list.h"

TS_CLASS(GraphicLayer, BorderLayer, TS_BORDER_LAYER_DESC "@***iiiiii@iiiiiiiiiiiii", rt::Archivable::no,
         TS_FIELDS(client_, controlSelector_, controlSelector2_, redrawSelector_, screenDevice_, memoryDevice_,
                   printDevice_, pixelDepth_, dirty_, awake_, cursor_, xform_, perimeterColor_, lineColor_,
                   fillColor_, textColor_, backgroundColor_, drawingMode_, mappingMode_, clipIndicator_,
                   writeEnable_, vdcSet_, intVdcSet_, lockBits_),
         TS_FACTORY("xform:pixeldepth:", xformPixeldepth), TS_FACTORY("newFrom:xform:pixeldepth:", newFromXformPixeldepth),
         TS_OP("openDevs", openDevs), TS_OP("awake", awake), TS_OP("sleep", sleep), TS_OP("isAwake", isAwake),
         TS_OP("screen", screen), TS_OP("memory", memory), TS_OP("currentDev", currentDev),
         TS_OP("updateGraphic", updateGraphic), TS_OP("updateGraphic:", updateGraphic),
         TS_OP("memoryToScreen", memoryToScreen), TS_OP("screenToMemory", screenToMemory), TS_OP("clear", clear),
         TS_OP("setBounds", setBounds), TS_OP("resetEnv", resetEnv), TS_OP("clipped", clipped),
         TS_OP("setredraw:", setredraw), TS_OP("redraw:", redraw), TS_OP("client:", client),
         TS_OP("controlSelector:", controlSelector), TS_OP("controlSelector2:", controlSelector2),
         TS_OP("redrawSelector:", redrawSelector), TS_OP("setLock:", setLock),
         TS_OP("fillColorIndex:", fillColorIndex), TS_OP("lineColorIndex:", lineColorIndex),
         TS_OP("textColorIndex:", textColorIndex), TS_OP("perimeterColorIndex:", perimeterColorIndex),
         TS_OP("edgeColorIndex:", edgeColorIndex), TS_OP("solidColorIndex:", solidColorIndex),
         TS_OP("backgroundColorIndex:", backgroundColorIndex), TS_OP("interiorStyle::", interiorStyle),
         TS_OP("drawingMode:", drawingMode), TS_OP("mappingMode:", mappingMode),
         TS_OP("clipIndicator:", clipIndicator), TS_OP("writeEnable:", writeEnable),
         TS_OP("intvdcExtent::::", intvdcExtent));

// ---- the kernel table

namespace {

// The stubs make an absent kernel look like one that fails: opening and allocating give -1, so
// openDevs fails, and a colour table of size 0 makes it skip the copying.
int no_open(const char*, int, const char*, int, int) { return -1; }
int no_close(int) { return 0; }
int no_alloc(int, GraphicBuffer*) { return -1; }
int no_size(int) { return 0; }
void no_table(int, int, int, float*) {}
void no_define(int, int, int, const float*) {}
void no_int(int, int) {}
void no_int2(int, int, int) {}
void no_int4(int, int, int, int, int) {}
void no_vdc(int, float, float, float, float, float, float) {}
void no_view(int, int, float, float, float, float, float) {}
void no_dev(int) {}
void no_setup(int, const int32_t*) {}
void no_draw(int, float, float, float) {}

// The entries are positional and must follow the member order of GraphicKernel. Many have the type
// of no_int, so a swapped pair would still compile. A new operation needs an entry here and a keep
// line in graphic_set_kernel.
const GraphicKernel kNone{no_open,  no_close, no_alloc, no_size, no_table, no_define, no_int, no_int,
                          no_int,   no_int,   no_int,   no_int2, no_int,   no_int,    no_int, no_int,
                          no_int4,  no_vdc,   no_view,  no_int,  no_dev,   no_dev,    no_setup, no_draw};
GraphicKernel g_kernel = kNone;

template <class F>
void keep(F& slot, F given, F fallback) {
  slot = given ? given : fallback;
}

const GraphicKernel& K() { return g_kernel; }

}  // namespace

void graphic_set_kernel(const GraphicKernel* k) {
  if (!k) {
    g_kernel = kNone;
    return;
  }
  // A null member falls back to its stub, not to the operation installed before. The table is
  // copied, so the caller's struct need not outlive the call.
  const GraphicKernel& n = kNone;
  GraphicKernel& g = g_kernel;
  keep(g.gopen, k->gopen, n.gopen);
  keep(g.gclose, k->gclose, n.gclose);
  keep(g.smd_alloc, k->smd_alloc, n.smd_alloc);
  keep(g.inquire_color_table_size, k->inquire_color_table_size, n.inquire_color_table_size);
  keep(g.inquire_color_table, k->inquire_color_table, n.inquire_color_table);
  keep(g.define_color_table, k->define_color_table, n.define_color_table);
  keep(g.fill_color_index, k->fill_color_index, n.fill_color_index);
  keep(g.line_color_index, k->line_color_index, n.line_color_index);
  keep(g.text_color_index, k->text_color_index, n.text_color_index);
  keep(g.perimeter_color_index, k->perimeter_color_index, n.perimeter_color_index);
  keep(g.background_color_index, k->background_color_index, n.background_color_index);
  keep(g.interior_style, k->interior_style, n.interior_style);
  keep(g.drawing_mode, k->drawing_mode, n.drawing_mode);
  keep(g.mapping_mode, k->mapping_mode, n.mapping_mode);
  keep(g.clip_indicator, k->clip_indicator, n.clip_indicator);
  keep(g.write_enable, k->write_enable, n.write_enable);
  keep(g.intvdc_extent, k->intvdc_extent, n.intvdc_extent);
  keep(g.vdc_extent, k->vdc_extent, n.vdc_extent);
  keep(g.view_port, k->view_port, n.view_port);
  keep(g.clear_control, k->clear_control, n.clear_control);
  keep(g.clear_view_surface, k->clear_view_surface, n.clear_view_surface);
  keep(g.make_picture_current, k->make_picture_current, n.make_picture_current);
  keep(g.echo_setup, k->echo_setup, n.echo_setup);
  keep(g.echo_draw, k->echo_draw, n.echo_draw);
}

const GraphicKernel& graphic_kernel() { return g_kernel; }

// ---- creation and devices

GraphicLayer* GraphicLayer::xformPixeldepth(const rt::Class* cls, int32_t mode, int32_t depth) {
  auto* l = static_cast<GraphicLayer*>(cls ? cls->create() : rt::make<GraphicLayer>());
  l->initialize();
  l->appearsNear(0);
  // The layer starts as its own client, so a subclass that implements redraw: needs no other
  // object; newFromXformPixeldepth replaces it afterwards.
  l->client_ = l;
  l->xform_ = mode;
  l->pixelDepth_ = depth;
  // openDevs can fail with some devices already open, so closeDevs runs before the layer is freed.
  if (!l->openDevs()) {
    l->closeDevs();
    l->free();
    return nullptr;
  }
  // The dependency brings the windowChanged notices that updateBecause turns into a new viewport;
  // terminate removes it again.
  if (baseLayer) baseLayer->addDependent(l);
  // Nothing has been drawn yet, so the first display must perform the redraw selector instead of
  // copying an empty surface.
  l->dirty_ = 1;
  l->awake_ = 1;
  return l;
}

GraphicLayer* GraphicLayer::newFromXformPixeldepth(const rt::Class* cls, rt::Object* client, int32_t mode,
                                                   int32_t depth) {
  GraphicLayer* l = xformPixeldepth(cls, mode, depth);
  if (l) l->client_ = client;
  return l;
}

void GraphicLayer::reportNoLayer(rt::Object* view) {
  // Without a screen at all (background mode, no main window yet, no graphics kernel) no view
  // can draw, and saying so for each would only fill the log.
  if (modalBackground() || !gp_windowHost()->mainWindow() || !gp_hasKernel() || !view) return;
  view->error("Cannot allocate graphic layer.");
}

int GraphicLayer::openDevs() {
  Cursor::cursorOff();
  screenDevice_ = gp_gopen(xform_, nullptr, pixelDepth_);
  Cursor::cursorOn();
  if (screenDevice_ < 0) return 0;
  memoryDevice_ = K().gopen("/dev/null", 0, "SMDpixel", xform_, pixelDepth_);
  if (memoryDevice_ < 0) return 0;
  printDevice_ = K().gopen("/dev/null", 0, "SMDpixel", xform_, pixelDepth_);
  if (printDevice_ < 0) return 0;
  K().clip_indicator(memoryDevice_, 2);
  K().clip_indicator(printDevice_, 2);
  // The screen's colours are copied to both memory devices so that an index looks the same on all
  // three. Each entry takes three floats: a table of 256 entries needs 768.
  const int n = K().inquire_color_table_size(memoryDevice_);
  if (n > 0) {
    std::vector<float> table(size_t(n) * 3);
    K().inquire_color_table(screenDevice_, 0, n, table.data());
    K().define_color_table(memoryDevice_, 0, n, table.data());
    K().define_color_table(printDevice_, 0, n, table.data());
  }
  return 1;
}

void GraphicLayer::closeDevs() {
  if (screenDevice_ >= 0) {
    Cursor::cursorOff();
    gp_gclose(screenDevice_);
    Cursor::cursorOn();
  }
  if (memoryDevice_ >= 0) K().gclose(memoryDevice_);
  if (printDevice_ >= 0) K().gclose(printDevice_);
  // Setting the ids to -1 lets closeDevs run again without closing a device twice, as when a
  // sleeping layer is terminated. The buffers are cleared too, so screenToMemory finds no data and
  // does nothing until extent allocates again.
  screenDevice_ = memoryDevice_ = printDevice_ = -1;
  memoryBuffer_ = GraphicBuffer{};
  printBuffer_ = GraphicBuffer{};
}

GraphicLayer* GraphicLayer::awake() {
  if (awake_) return this;
  if (!openDevs()) {
    closeDevs();
    return this;
  }
  // The flag must be set first, because extent and most setters called by resetEnv refuse to work
  // on a sleeping layer. Passing the current size to extent allocates new surfaces, since sleep
  // dropped the old ones.
  awake_ = 1;
  extent(extent());
  resetEnv();
  return this;
}

GraphicLayer* GraphicLayer::sleep() {
  if (!awake_) return this;
  closeDevs();
  // The picture went with the devices, so the next display after awake must draw it again. The
  // recorded attributes stay for resetEnv.
  dirty_ = 1;
  awake_ = 0;
  return this;
}

bool GraphicLayer::needAwake() {
  if (awake_) return true;
  error("layer is not awake");
  return false;
}

int32_t GraphicLayer::screen() {
  if (!needAwake()) return -1;
  gp_sync(0);
  return screenDevice_;
}

int32_t GraphicLayer::memory() {
  if (!needAwake()) return -1;
  // While a capture runs, drawing goes to the print device, so the picture kept for the screen is
  // not touched. imagePtr makes the same choice and must stay in step.
  return gp_isCapturing() ? printDevice_ : memoryDevice_;
}

GraphicBuffer* GraphicLayer::imagePtr() {
  if (!needAwake()) return nullptr;
  return gp_isCapturing() ? &printBuffer_ : &memoryBuffer_;
}

// ---- showing

GraphicLayer* GraphicLayer::updateGraphic() { return updateGraphic(memory()); }

GraphicLayer* GraphicLayer::updateGraphic(int32_t device) {
  if (!needAwake()) return this;
  if (device == memory())
    memoryToScreen();
  else if (device == screen())
    screenToMemory();
  else
    error("illegal file descriptor");
  dirty_ = 0;
  return this;
}

GraphicLayer* GraphicLayer::memoryToScreen() {
  // The pixmap made for the device belongs to this method and is destroyed after drawing; without
  // one nothing is shown.
  mp_pixmap* pm = gp_pixmapOfDevice(memory());
  if (!pm) return this;
  drawImageAtSizeFromAtRuleClipByMask(0, extent(), pm, 0, 3, clipList(), nullptr);
  mp_destroy(pm);
  return this;
}

GraphicLayer* GraphicLayer::screenToMemory() {
  if (!memoryBuffer_.data) return this;
  // The rectangle takes its size from the buffer rather than the layer, so it matches the memory
  // it fills.
  GpRect r{left(), top(), memoryBuffer_.width, memoryBuffer_.height};
  gp_screenToMemory(gp_mainWindow(), &r, memoryBuffer_.data);
  return this;
}

GraphicLayer* GraphicLayer::clear() {
  const int32_t d = memory();
  K().clear_control(d, 65);
  K().clear_view_surface(d);
  K().make_picture_current(d);
  return memoryToScreen();
}

GraphicLayer* GraphicLayer::setBounds() {
  if (!awake_) return this;
  Display* display = current_display();
  if (!display) return this;
  const int ox = left(), oy = top(), r = ox + width() - 1, b = oy + height() - 1;
  const int dx = pt_x(display->origin()), dy = pt_y(display->origin());
  const int dr = dx + pt_x(display->extent()) - 1, db = dy + pt_y(display->extent()) - 1;
  // A layer partly outside the display, or one pixel wide or high, keeps its old viewport: the
  // first would give fractions outside 0 to 1, the second a viewport without area.
  if (ox < dx || oy < dy || r > dr || b > db || ox == r || height() == 1) return this;
  auto f = [](double v, double a, double z) { return (v - a) / (z - a); };
  // The viewport is given in fractions of the display with y pointing up, so y is subtracted from
  // 1 and the bottom edge comes first. On a display of 101 by 101 at (0, 0), a layer at (10, 20)
  // of 41 by 31 ends at (50, 50) and gives x 0.1 to 0.5 and y 0.5 to 0.8.
  K().view_port(screenDevice_, 0, float(f(ox, dx, dr)), float(1 - f(b, dy, db)), 0.0f, float(f(r, dx, dr)),
                float(1 - f(oy, dy, db)));
  return this;
}

GraphicLayer* GraphicLayer::resetEnv() {
  // A field of -1 marks an attribute with nothing to replay, and its kernel call is skipped.
  if (perimeterColor_ != -1) perimeterColorIndex(perimeterColor_);
  if (lineColor_ != -1) lineColorIndex(lineColor_);
  if (textColor_ != -1) textColorIndex(textColor_);
  if (fillColor_ != -1) fillColorIndex(fillColor_);
  if (backgroundColor_ != -1) backgroundColorIndex(backgroundColor_);
  if (drawingMode_ != -1) drawingMode(drawingMode_);
  if (mappingMode_ != -1) mappingMode(mappingMode_);
  if (clipIndicator_ != -1) clipIndicator(clipIndicator_);
  if (writeEnable_ != -1) writeEnable(writeEnable_);
  if (interiorStyle_[0] != -1) interiorStyle(interiorStyle_[0], interiorStyle_[1]);
  // Each of the two extent setters clears the other's flag, so at most one of these calls runs and
  // the extent set last is restored.
  if (vdcSet_)
    vdcExtent(vdcExtent_[0], vdcExtent_[1], vdcExtent_[2], vdcExtent_[3], vdcExtent_[4], vdcExtent_[5]);
  if (intVdcSet_) intvdcExtent(intVdcExtent_[0], intVdcExtent_[1], intVdcExtent_[2], intVdcExtent_[3]);
  return this;
}

int GraphicLayer::clipped() {
  RectList* clip = clipList();
  if (!clip) return 1;
  // Whatever remains of the layer's rectangle after taking away the clip list cannot be drawn, and
  // the result is then 1. For a layer of 100 by 50 whose clip list holds only the left 60 columns,
  // 40 columns remain. Having no clip list also counts as clipped.
  RectList* whole = RectList::node(origin(), extent());
  RectList* left_over = RectList::subtractListFrom(whole, clip);
  const int covered = left_over ? 1 : 0;
  RectList::release(left_over);
  return covered;
}

int32_t GraphicLayer::setredraw(int32_t flag) {
  const int32_t before = dirty_;
  dirty_ = flag ? 1 : 0;
  return before;
}

GraphicLayer* GraphicLayer::redraw(int32_t) {
  subclassResponsibility(rt::sel<"redraw:">);
  return this;
}

GraphicLayer* GraphicLayer::client(rt::Object* c) {
  client_ = c;
  return this;
}
GraphicLayer* GraphicLayer::controlSelector(rt::Sel s) {
  controlSelector_ = s;
  return this;
}
GraphicLayer* GraphicLayer::controlSelector2(rt::Sel s) {
  controlSelector2_ = s;
  return this;
}
GraphicLayer* GraphicLayer::redrawSelector(rt::Sel s) {
  redrawSelector_ = s;
  return this;
}
GraphicLayer* GraphicLayer::cursor(Cursor* c) {
  cursor_ = c;
  return this;
}
GraphicLayer* GraphicLayer::setLock(int32_t flag) {
  // This is the bit middleButtonDown tests; leftButtonDown ignores the lock.
  lockBits_ = flag ? 8 : 0;
  return this;
}

// ---- attributes

#define TS_GRAPHIC_SETTER(Name, field, fn)           \
  GraphicLayer* GraphicLayer::Name(int32_t value) {  \
    if (!needAwake()) return this;                   \
    gp_sync(0);                                      \
    field = value;                                   \
    eachDevice([&](int32_t d) { K().fn(d, int16_t(value)); }); \
    return this;                                     \
  }
// Each setter made here records the value for resetEnv and passes it to the devices, with colour
// indexes cast to 16 bits. On a sleeping layer it reports an error and records nothing.
TS_GRAPHIC_SETTER(fillColorIndex, fillColor_, fill_color_index)
TS_GRAPHIC_SETTER(lineColorIndex, lineColor_, line_color_index)
TS_GRAPHIC_SETTER(textColorIndex, textColor_, text_color_index)
TS_GRAPHIC_SETTER(perimeterColorIndex, perimeterColor_, perimeter_color_index)
#undef TS_GRAPHIC_SETTER

#define TS_GRAPHIC_MODE(Name, field, fn)             \
  GraphicLayer* GraphicLayer::Name(int32_t value) {  \
    if (!needAwake()) return this;                   \
    gp_sync(0);                                      \
    field = value;                                   \
    eachDevice([&](int32_t d) { K().fn(d, value); }); \
    return this;                                     \
  }
TS_GRAPHIC_MODE(drawingMode, drawingMode_, drawing_mode)
TS_GRAPHIC_MODE(mappingMode, mappingMode_, mapping_mode)
TS_GRAPHIC_MODE(clipIndicator, clipIndicator_, clip_indicator)
TS_GRAPHIC_MODE(writeEnable, writeEnable_, write_enable)
#undef TS_GRAPHIC_MODE

GraphicLayer* GraphicLayer::edgeColorIndex(int32_t index) {
  lineColorIndex(index);
  return perimeterColorIndex(index);
}

GraphicLayer* GraphicLayer::solidColorIndex(int32_t index) { return fillColorIndex(index); }

GraphicLayer* GraphicLayer::backgroundColorIndex(int32_t index) {
  // Unlike the other setters, this one records the index before the awake check, so a colour given
  // to a sleeping layer is applied by the next awake, although screen() reports an error.
  backgroundColor_ = index;
  const int32_t s = screen();
  if (!awake_) return this;
  K().background_color_index(s, int16_t(index));
  K().background_color_index(memory(), int16_t(index));
  K().background_color_index(printDevice_, int16_t(index));
  return this;
}

GraphicLayer* GraphicLayer::interiorStyle(int32_t filled, int32_t edged) {
  if (!needAwake()) return this;
  gp_sync(0);
  interiorStyle_[0] = filled;
  interiorStyle_[1] = edged;
  eachDevice([&](int32_t d) { K().interior_style(d, filled, edged); });
  return this;
}

GraphicLayer* GraphicLayer::intvdcExtent(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!needAwake()) return this;
  gp_sync(0);
  intVdcExtent_[0] = x1, intVdcExtent_[1] = y1, intVdcExtent_[2] = x2, intVdcExtent_[3] = y2;
  intVdcSet_ = 1;
  vdcSet_ = 0;
  eachDevice([&](int32_t d) { K().intvdc_extent(d, x1, y1, x2, y2); });
  return this;
}

GraphicLayer* GraphicLayer::vdcExtent(float x1, float y1, float z1, float x2, float y2, float z2) {
  if (!needAwake()) return this;
  gp_sync(0);
  const float v[6] = {x1, y1, z1, x2, y2, z2};
  for (int i = 0; i < 6; ++i) vdcExtent_[i] = v[i];
  vdcSet_ = 1;
  intVdcSet_ = 0;
  eachDevice([&](int32_t d) { K().vdc_extent(d, x1, y1, z1, x2, y2, z2); });
  return this;
}

// ---- geometry and events

Quad* GraphicLayer::origin(PT p) {
  // setBounds reads left() and top(), so the base class must move the layer first.
  BorderLayer::origin(p);
  setBounds();
  return this;
}

Quad* GraphicLayer::extent(PT e) {
  // A sleeping layer has no surfaces to size: asking for the size it already has passes silently,
  // any other is reported and dropped.
  if (!awake_) {
    if (e != extent()) error("layer is not awake");
    return this;
  }
  memoryBuffer_.width = printBuffer_.width = pt_x(e);
  memoryBuffer_.height = printBuffer_.height = pt_y(e);
  if (K().smd_alloc(memoryDevice_, &memoryBuffer_) != 0) error(" smd_alloc failed");
  if (K().smd_alloc(printDevice_, &printBuffer_) != 0) error(" Print smd_alloc failed");
  BorderLayer::extent(e);
  setBounds();
  dirty_ = 1;
  return this;
}

Layer* GraphicLayer::displayLayer() {
  // A capture needs the picture on the print device, which a copy of the memory surface would not
  // give, so a full redraw is forced.
  if (gp_isCapturing()) dirty_ = 1;
  if (!redrawSelector_) {
    error("redrawSelector not assigned");
    return this;
  }
  if (!awake_) return BorderLayer::displayLayer();
  if (!dirty_) {
    memoryToScreen();
    return this;
  }
  // The flag is cleared before the call, so a client that sets it again while drawing keeps its
  // request, unless it calls updateGraphic afterwards.
  dirty_ = 0;
  if (client_) client_->perform(redrawSelector_, memory());
  return this;
}

void GraphicLayer::updateBecause(rt::Object* sender, rt::Sel aspect) {
  BorderLayer::updateBecause(sender, aspect);
  // A change of the window can alter the display area on which the viewport fractions are based,
  // so they are worked out again.
  if (sender && sender == baseLayer && aspect == rt::sel<"windowChanged">) setBounds();
}

int GraphicLayer::leftButtonDown() {
  if (!controlSelector_ || !client_) return 0;
  client_->perform(controlSelector_);
  return 1;
}

int GraphicLayer::middleButtonDown() {
  if ((lockBits_ & 8) || !controlSelector2_ || !client_) return 0;
  client_->perform(controlSelector2_);
  return 1;
}

int GraphicLayer::cursorMove() {
  if (cursor_) cursor_->beCursor();
  return 1;
}

void GraphicLayer::terminate() {
  // The dependency goes first, so no windowChanged notice can reach a layer whose devices are
  // closed.
  if (baseLayer) baseLayer->removeDependent(this);
  closeDevs();
  gp_releasePointer();
  BorderLayer::terminate();
}
