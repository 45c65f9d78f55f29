/*
 * Draws a height map as a solid picture, seen from the top or obliquely, in the memory of a
 * graphic layer and then copies it to the screen. A full draw() reads settings and data, fits the
 * picture to the buffer, paints the background and plots; drawAgain() repeats the data part with
 * the colours and fit of the last full draw. The steps pass their results on in members, so
 * getData() has to run before initPlot(), and initPlot() before clearing and plotting.
 */
#include "views/plots/relief/sd_plot_vw.h"

#include <algorithm>

#include "core/system/timer.h"
#include "plot_cells/plot_data_cells.h"
#include "plots/gkernel/gdevice.h"
#include "plots/tidegraph/tg_buffer.h"
#include "runtime/ask.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/controls/menu.h"
#include "toolkit/display/cursor.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_event.h"
#include "views/plots/fc_plot_vw_internal.h"
#include "views/plots/relief/plot_lib_calls.h"

// The codes "ici" stand in the order of TS_FIELDS: the int32_t colour set, the int8_t plot type
// and the int32_t zoom. A change of field type or order has to be made in both.
TS_CLASS(SdPlotVwCfg, MatPlotVwCfg, TS_MAT_PLOT_VW_CFG_DESC "ici", rt::Archivable::yes,
         TS_FIELDS(colorSetIndex_, plotType_, zoomOn_), TS_OP("colorSetIndex", colorSetIndex),
         TS_OP("colorSetIndex:", colorSetIndex), TS_OP("plotType", plotType), TS_OP("plotType:", plotType),
         TS_OP("zoomOn", zoomOn), TS_OP("zoomOn:", zoomOn), TS_OP("datamatPtr", datamatPtr),
         TS_OP("matPvDC", matPvDC));
TS_CLASS(SdCntrlPnlCfg, StdVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS());
TS_CLASS(SdPlotVw, PlotVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("redraw:", redraw),
         TS_OP("drawAgain:", drawAgain));

using fcplot::named;

// ---- the configurations

Config* SdPlotVwCfg::initInterface() {
  MatPlotVwCfg::initInterface();
  colorSetIndex_ = rt::ask_int(client(), rt::sel<"defaultColorSetIndex">, 1);
  plotType_ = 0;
  zoomOn_ = 0;
  controlPanelConfig_ = Config::createInterfaceFor(SdCntrlPnlCfg::staticClass(), nullptr, masterConfig());
  return this;
}

const rt::Class* SdPlotVwCfg::normalViewClass() { return SdPlotVw::staticClass(); }

// Brings archived values into the ranges that the drawing code expects. Any zoom value but 1 turns
// zoom off, and a colour set that the display's colour map does not have becomes 0.
rt::Object* SdPlotVwCfg::awakeFrom(rt::AsciiFiler* filer) {
  rt::Object* answer = MatPlotVwCfg::awakeFrom(filer);
  if (colorSetIndex_ < 0 || colorSetIndex_ >= ColorMap::nColorSets()) colorSetIndex_ = 0;
  if (plotType_ != 0 && plotType_ != 1) plotType_ = 0;
  zoomOn_ = zoomOn_ == 1 ? 1 : 0;
  return answer;
}

void* SdPlotVwCfg::datamatPtr() {
  rt::Object* c = client();
  return c && c->respondsTo(rt::sel<"datamatPtr">) ? c->perform(rt::sel<"datamatPtr">).ptr() : nullptr;
}

rt::Object* SdPlotVwCfg::matPvDC() { return rt::ask_obj(client(), rt::sel<"matPvDC">); }

Config* SdCntrlPnlCfg::initInterface() {
  StdVwCfg::initInterface();
  titleSTR("Solid Plot");
  iconized(1);
  sharedWhenAttached(1);
  return this;
}
const rt::Class* SdCntrlPnlCfg::normalViewClass() { return rt::class_named("SdCntrlPnl"); }

// ---- the view

GraphicLayer* SdPlotVw::plotLayer() const {
  Layer* l = applicationLayer();
  return l && l->isKindOf(GraphicLayer::staticClass()) ? static_cast<GraphicLayer*>(l) : nullptr;
}

// Describes the layer's own image memory, so what is drawn through the result lands in the layer.
// It returns false and leaves *out untouched when there is no image or its size is not positive;
// callers then skip their drawing.
bool SdPlotVw::buffer(tg_smd_buffer* out) const {
  GraphicLayer* l = plotLayer();
  GraphicBuffer* g = l ? l->imagePtr() : nullptr;
  if (!g || !g->data || g->width <= 0 || g->height <= 0) return false;
  *out = tg_smd_buffer{g->width, g->height, g->data, g->depth, g->device};
  return true;
}

Layer* SdPlotVw::defaultApplicationLayer() { return memoryPlotLayer(); }

Menu1* SdPlotVw::defaultMenu() { return plainPlotMenu(); }

// hasData_ is kept for drawAgain(). updatePlot() runs on both branches, because plotting and
// erasing change just the memory image.
PlotVw* SdPlotVw::draw() {
  rt::Object* c = client();
  hasData_ = rt::ask_int(c, rt::sel<"dataValid">, 0);
  Cursor::cursorOff();
  if (hasData_ == 1) {
    getParams();
    getData();
    initPlot();
    drawBackground();
    plotData();
    lastDrawTime_ = u_time_sec();
  } else {
    erasePlot();
  }
  updatePlot();
  Cursor::cursorOn();
  return this;
}

// Does nothing unless the last draw() found valid data. The map pointer is fetched again, but
// settings, colour table and fit are not, so a changed map size or setting needs a full draw().
// Without clear the new picture goes over the old one.
SdPlotVw* SdPlotVw::drawAgain(int32_t clear) {
  if (hasData_ != 1) return this;
  Cursor::cursorOff();
  getData();
  if (clear == 1) clearPlot();
  plotData();
  updatePlot();
  Cursor::cursorOn();
  return this;
}

SdPlotVw* SdPlotVw::getParams() {
  rt::Object* p = paramObject_;
  colorSetIndex_ = rt::ask_int(p, rt::sel<"colorSetIndex">, 0);
  plotType_ = int8_t(rt::ask_int(p, rt::sel<"plotType">, 0));
  zoomOn_ = rt::ask_int(p, rt::sel<"zoomOn">, 0);
  return this;
}

// The map is held as a plain pointer owned elsewhere, which is why it is fetched anew before
// plotting. A client of another class gives a zero extent, and initPlot() then fits the map
// window.
SdPlotVw* SdPlotVw::getData() {
  rt::Object* c = client();
  sourceMap_ = c && c->respondsTo(rt::sel<"datamatPtr">) ? static_cast<datamat*>(c->perform(rt::sel<"datamatPtr">).ptr())
                                                          : nullptr;
  worldExtent_ = c && c->isKindOf(MatPlotDC::staticClass()) ? PT(static_cast<MatPlotDC*>(c)->worldCoordExtent()) : 0;
  return this;
}

SdPlotVw* SdPlotVw::initPlot() {
  colorSetIndex_ = rt::ask_int(paramObject_, rt::sel<"colorSetIndex">, 0);
  const ColorMap* m = ColorMap::current();
  colorTable_.max_value = colorTable_.min_value = colorTable_.high_clip = colorTable_.low_clip = 0;
  // A colour set longer than the table fills the table and no further.
  const int32_t start = ColorMap::colorSetStart(colorSetIndex_);
  colorTable_.count = std::clamp(ColorMap::colorSetSize(colorSetIndex_), 0, kColorTableSize);
  // The table holds display colour indices. Without a current colour map the plain positions serve
  // instead: a set starting at 16 gives 16, 17, 18 and so on.
  for (int32_t k = 0; k < colorTable_.count; ++k)
    colorTable_.entries[k] = m ? m->colorIndexAt(start + k) : start + k;
  tg_smd_buffer b{};
  if (!buffer(&b) || !sourceMap_) return this;
  // Zoom fits the map's own window to the buffer; without it the cell's whole world frame is
  // fitted, so a small window keeps its place and relative size.
  int w = zoomOn_ ? sourceMap_->window.width : pt_x(worldExtent_);
  int h = zoomOn_ ? sourceMap_->window.height : pt_y(worldExtent_);
  // A cell without a camera frame shows its map window.
  if (w <= 0 || h <= 0) w = sourceMap_->window.width, h = sourceMap_->window.height;
  const fcplot::PictureFit f = fcplot::fit_picture(w, h, b.width, b.height);
  displayScale_ = f.zoomCode;
  plotOrigin_ = f.origin;
  plotSize_ = f.size;
  return this;
}

// The top view first fills the whole buffer with the background colour, since clearPlot() then
// paints just the frame area. For the oblique view clearPlot() fills everything itself.
SdPlotVw* SdPlotVw::drawBackground() {
  tg_smd_buffer b{};
  if (plotType_ == 0 && buffer(&b)) tg_smd_fill_color(&b, named(&ColorMap::backgroundIndex));
  return clearPlot();
}

SdPlotVw* SdPlotVw::clearPlot() {
  tg_smd_buffer b{};
  if (!buffer(&b)) return this;
  const int32_t black = named(&ColorMap::blackIndex);
  if (plotType_ != 0) {
    tg_smd_fill_color(&b, black);
    return this;
  }
  // The corners are inclusive, hence the minus one: origin 10 and size 100 give 10 to 109, and the
  // edge rectangle runs from 9 to 110.
  const int x0 = pt_x(plotOrigin_), y0 = pt_y(plotOrigin_);
  const int x1 = x0 + pt_x(plotSize_) - 1, y1 = y0 + pt_y(plotSize_) - 1;
  // Without zoom the frame area gets a dark grey edge one pixel outside it.
  if (!zoomOn_) fcplot::fill_rect(&b, x0 - 1, y0 - 1, x1 + 1, y1 + 1, named(&ColorMap::darkGreyIndex));
  // Painted after the larger grey rectangle, so that just the one-pixel edge of it remains.
  fcplot::fill_rect(&b, x0, y0, x1, y1, black);
  return this;
}

// The top view needs the zoom code and origin from initPlot(); the oblique call is given neither
// and works from the map, buffer and colour table.
SdPlotVw* SdPlotVw::plotData() {
  tg_smd_buffer b{};
  if (!buffer(&b) || !sourceMap_) return this;
  const int32_t black = named(&ColorMap::blackIndex);
  if (plotType_ == 0)
    plot_lib().plot_solid(sourceMap_, &b, displayScale_, pt_x(plotOrigin_), pt_y(plotOrigin_), uint8_t(zoomOn_),
                          &colorTable_, black);
  else
    plot_lib().plot_solid_oblique(sourceMap_, &b, &colorTable_, black);
  return this;
}

// Makes the memory image visible; until this runs, the screen keeps the previous picture.
SdPlotVw* SdPlotVw::updatePlot() {
  GraphicLayer* l = plotLayer();
  if (!l) return this;
  make_picture_current(l->memory());
  l->memoryToScreen();
  gp_releasePointer();
  return this;
}

SdPlotVw* SdPlotVw::erasePlot() {
  tg_smd_buffer b{};
  GraphicLayer* l = plotLayer();
  // A successful buffer() implies that the layer exists, so l needs no check of its own.
  if (buffer(&b)) tg_smd_fill_color(&b, l->insideColorIndex());
  return this;
}

// A reset in the panel changes its working copy, so the plot is drawn again in full, after the
// base class has handled the notice.
void SdPlotVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  PlotVw::updateBecause(sender, aspect);
  if (sender && sender == controlPanel_ && aspect == rt::Sel(rt::sel<"userReset">)) draw();
}
