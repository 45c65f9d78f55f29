/*
 * Paints a height map as a coloured picture with a scale, peak and valley marks and slices, and
 * keeps it in step with the cell, the configuration and the control panel. A full drawing reads
 * parameters, then data, then fits the picture and builds the colour table, and paints last, since
 * the later steps use fields the earlier ones set. Painting goes to the layer's memory image,
 * which updatePlot copies to the screen. Slice definitions are in picture coordinates, so a
 * changed layout moves them by way of their camera points. Notices from units, panel,
 * configuration and rubber line all enter through updateBecause.
 */
#include "views/plots/fc_plot_vw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "analysis/texture/statistics/height_distribution.h"
#include "core/errors.h"
#include "core/map/data_window.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/phase_connect/phase_connect.h"
#include "core/phase_connect/region_list.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/region/region_ops.h"
#include "core/hooks.h"
#include "core/system/timer.h"
#include "core/text/number_format.h"
#include "model/cells/data_cell.h"
#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gpick.h"
#include "plots/gkernel/gprimitives.h"
#include "plots/tidegraph/tg_buffer.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/units.h"
#include "results/unit_converters/units_mgr.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/geometry/pt_pair.h"
#include "toolkit/controls/menu.h"
#include "toolkit/display/cursor.h"
#include "toolkit/echoes/echo_box.h"
#include "toolkit/echoes/rubber_line.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/events/timer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_palette.h"
#include "views/plots/fc_cntrl_pnl.h"
#include "views/plots/fc_plot_vw_cfg.h"
#include "views/plots/fc_plot_vw_internal.h"

// Ties selector names to methods. Methods installed by name, such as readOut for the rubber line
// or interactiveSlice for clicks in the picture, are reached through these entries, so a renamed
// method must keep its selector here and at the place of use in step.
TS_CLASS(FcPlotVw, PlotVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("redraw:", redraw),
         TS_OP("drawAgain:", drawAgain), TS_OP("dataPlotted", dataPlotted), TS_OP("zAxisMin", zAxisMin),
         TS_OP("zAxisMax", zAxisMax), TS_OP("needsInit", needsInit), TS_OP("dataPtAt:", dataPtAt),
         TS_OP("copyData:::::", copyDataRecords), TS_OP("drawSlices", drawSlices), TS_OP("eraseSlices", eraseSlices),
         TS_OP("drawSliceMarks", drawSliceMarks), TS_OP("eraseSliceMarks", eraseSliceMarks),
         TS_OP("drawSliceAt:", drawSliceAt), TS_OP("eraseSliceAt:", eraseSliceAt),
         TS_OP("eraseSliceMarksExcept:", eraseSliceMarksExcept), TS_OP("setSliceVDCs", setSliceVDCs),
         TS_OP("defineCrosshairSlice", defineCrosshairSlice), TS_OP("updateSliceDataCell:", updateSliceDataCell),
         TS_OP("centerDefsOnData", centerDefsOnData), TS_OP("slicesActive", slicesActive),
         TS_OP("userDefSlice", userDefSlice),
         TS_OP("readOut", readOut), TS_OP("interactiveReadout", interactiveReadout),
         TS_OP("interactiveRegionReadout:", interactiveRegionReadout),
         TS_OP("endSlicing", endSlicing), TS_OP("endPtReadOut", endPtReadOut),
         TS_OP("interactiveSlice", interactiveSlice),
         TS_OP("createAndAttachCntrlPanel", createAndAttachCntrlPanel), TS_OP("dropSlice", dropSlice),
         TS_OP("interactiveCrosshairSlice", interactiveCrosshairSlice),
         TS_OP("moveCrosshairSlice:", moveCrosshairSlice), TS_OP("interactivePtTrace", interactivePtTrace),
         TS_OP("movePtSlice:", movePtSlice), TS_OP("ptInBounds:", ptInBounds),
         TS_OP("interactivePolySlice", interactivePolySlice), TS_OP("newSegment", newSegment));

using namespace fcplot;

namespace {

// Both coordinates are 32767, which stands for "no point": a missing peak or valley, or a position
// with no data under it.
constexpr PT kUnsetPt = PT(0x7FFF7FFF);

}  // namespace

// Both corners are included, and the rectangle is cut to the buffer, so callers may pass edges
// that lie outside it. A null buffer or an empty rest paints nothing.
void fcplot::fill_rect(tg_smd_buffer* b, int x0, int y0, int x1, int y1, int32_t color) {
  if (!b || !b->data) return;
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 >= b->width) x1 = b->width - 1;
  if (y1 >= b->height) y1 = b->height - 1;
  if (x0 > x1 || y0 > y1) return;
  const int stride = tg_smd_row_bytes(b), bpp = tg_smd_pixel_bytes(b);
  // With one byte per pixel the colour index itself is the pixel value.
  uint8_t px[3] = {uint8_t(color), 0, 0};
  if (bpp == 3) {
    // White is the starting value should the lookup set nothing. The bytes go in as blue, green,
    // red.
    uint8_t r = 255, g = 255, bl = 255;
    (void)gp_getRGB(color, &r, &g, &bl);
    px[0] = bl, px[1] = g, px[2] = r;
  }
  for (int y = y0; y <= y1; ++y) {
    // Rows are stored bottom up: in a buffer 100 high, y 0 is stored row 99.
    uint8_t* p = b->data + size_t(b->height - 1 - y) * size_t(stride) + size_t(x0) * size_t(bpp);
    for (int x = x0; x <= x1; ++x, p += bpp) std::memcpy(p, px, size_t(bpp));
  }
}


// ---- creation

PlotVw* FcPlotVw::initPlotView() {
  PlotVw::initPlotView();
  // The collection and the rubber line exist before the units are set up and the slice mode is
  // chosen, and both live until terminate.
  sliceDefs_ = rt::make<rt::OrdCltn>();
  rubberLine_ = RubberLine2::newOrigin(RubberLine2::staticClass(), 0);
  rubberLine_->client(this)->updateSelector(rt::sel<"readOut">);
  rubberLine_->addDependent(this);
  findSliceCells();
  // A configuration of another class gives no unit managers; the axes then stay in the cell's
  // internal units.
  auto* cfg = static_cast<FcPlotVwCfg*>(config() && config()->isKindOf(FcPlotVwCfg::staticClass()) ? config()
                                                                                                  : nullptr);
  rt::Object* c = cell();
  xyUnitsMgr_ = cfg ? cfg->xyUnitsMgr() : nullptr;
  zUnitsMgr_ = cfg ? cfg->zUnitsMgr() : nullptr;
  xyUnitsConverter_ = ask_obj(c, rt::sel<"xyUnitsConverter">);
  zUnitsConverter_ = ask_obj(c, rt::sel<"zUnitsConverter">);
  // Registers for the notices that updateBecause turns into new units and redraws; setUnitsStuff
  // then reads the first values.
  watchUnits(true);
  setUnitsStuff();
  setSliceMode();
  peakPt_ = valleyPt_ = kUnsetPt;
  sliceColor_ = named(&ColorMap::whiteIndex);
  return this;
}

PlotVw* FcPlotVw::viewComplete() {
  PlotVw::viewComplete();
  setSliceMode();
  // Once the window is whole its slices are the profile cells' slices, before any drawing.
  if (sliceMode_ != 0)
    if (FcPlotVwCfg* p = params()) sliceDefs(p->sliceDefs());
  return updateSliceDataCell(0);
}

Layer* FcPlotVw::defaultApplicationLayer() {
  GraphicLayer* l = GraphicLayer::newFromXformPixeldepth(GraphicLayer::staticClass(), this, 64, 0);
  if (!l) {
    // Without a screen to draw on (the program in the background) the window has no picture and
    // goes on as a plain one.
    GraphicLayer::reportNoLayer(this);
    return PlotVw::defaultApplicationLayer();
  }
  // The layer asks for repainting through this selector, which leads to redraw and so to a full
  // drawing.
  l->redrawSelector(rt::sel<"redraw:">);
  l->borderWidth(0);
  l->mappingMode(0);
  l->clipIndicator(2);
  l->backgroundColorIndex(named(&ColorMap::blackIndex));
  // The scale and the plot share the width as 35 to 100. initPlot and setCScaleVDCs both use these
  // numbers, so picture and scale meet at the same line.
  scaleShare_ = 35.0f;
  plotShare_ = 100.0f;
  return l;
}

Menu1* FcPlotVw::defaultMenu() {
  const std::string root = std::string(defaultWindowTypeSTR()) + " ...";
  Menu1* menu = menuEntry(root.c_str(), rt::sel<"menuSelection:">, this);
  menu->append(menuEntry("Show Controller", rt::sel<"activateControlPanel">, this));
  // A units submenu appears only for an axis that has a manager to supply its entries.
  if (xyUnitsMgr_) menu->append(submenuOf("X-Y Units", xyUnitsMgr_->perform(rt::sel<"unitsMenuCltn">).obj()));
  if (zUnitsMgr_) menu->append(submenuOf("Z Units", zUnitsMgr_->perform(rt::sel<"unitsMenuCltn">).obj()));
  menu->append(menuEntry("Copy to Clipboard", rt::sel<"copytoClipBoard">, this));
  menu->append(submenuOf("Window Control", windowControlMenuCltn()));
  return menu;
}

// Gives null when the window fell back to the plain layer, so the callers that may run in that
// state test the result.
GraphicLayer* FcPlotVw::plotLayer() const {
  Layer* l = applicationLayer();
  return l && l->isKindOf(GraphicLayer::staticClass()) ? static_cast<GraphicLayer*>(l) : nullptr;
}

// The same four objects are joined and left, with missing ones skipped. Calls with on and off must
// go in pairs, and the off call must come while the pointers are still set.
void FcPlotVw::watchUnits(bool on) {
  for (rt::Object* o : {xyUnitsMgr_.get(), zUnitsMgr_.get(), xyUnitsConverter_.get(), zUnitsConverter_.get()}) {
    if (!o) continue;
    if (on)
      o->addDependent(this);
    else
      o->removeDependent(this);
  }
}

// The panel's working copy goes before the configuration, so edits not yet stored there already
// steer the drawing. The result is null when neither is of the expected class.
FcPlotVwCfg* FcPlotVw::params() {
  if (controlPanel_ && controlPanel_->isKindOf(FcCntrlPnl::staticClass()))
    if (FcPlotVwCfg* w = static_cast<FcCntrlPnl*>(controlPanel_)->working()) return w;
  StdVwCfg* c = config();
  return c && c->isKindOf(FcPlotVwCfg::staticClass()) ? static_cast<FcPlotVwCfg*>(c) : nullptr;
}

// False means there is no usable memory image, and *out is then left untouched. The buffer only
// points into the layer's image and owns nothing.
bool FcPlotVw::imageBuffer(tg_smd_buffer* out) {
  GraphicLayer* l = plotLayer();
  GraphicBuffer* g = l ? l->imagePtr() : nullptr;
  if (!g || !g->data || g->width <= 0 || g->height <= 0) return false;
  *out = tg_smd_buffer{g->width, g->height, g->data, g->depth, g->device};
  return true;
}

// ---- units

void fcplot::axis_units(const char* plot, bool lateral, rt::Object* converter, rt::Object* manager, int32_t internal,
                        int32_t prec, const char* abbrev, int32_t* unit, double* factor, int16_t* dec, char* text) {
  *unit = internal;
  *factor = 1;
  *dec = int16_t(prec);
  if (converter && converter->isKindOf(UnCvtr::staticClass())) {
    auto* cv = static_cast<UnCvtr*>(converter);
    // Without a manager the wanted unit is the internal one.
    const int32_t want = manager ? static_cast<UnitsMgr*>(manager)->currentUnits() : internal;
    int32_t shown = internal;
    if (cv->canConvertFromTo(internal, want))
      shown = want;
    else if (internal == 85 && cv->canConvertFromTo(85, 84))
      shown = 84;
    // The factor is what one internal unit is in the shown unit, so later code multiplies by it.
    const double f = cv->convertFromTo(1.0, internal, shown);
    // A converter that accepts a pair must convert between them; when it does not, the plot keeps
    // its internal unit rather than use the no-value factor as a number.
    if (f == HUGE_VAL || !(f == f)) {
      note_unconverted_axis(plot, lateral ? "lateral scale" : "height scale", internal, shown);
    } else {
      *unit = shown;
      *factor = f;
      *dec = int16_t(cv->convertPrecFromTo(prec, internal, shown));
      note_converted_axis(plot, lateral ? "lateral scale" : "height scale", shown);
    }
  }
  // The cell's own abbreviation goes before the one of the shown unit; unit 0 without an
  // abbreviation gives an empty text.
  if (abbrev && *abbrev)
    copy_text(text, abbrev);
  else
    copy_text(text, *unit ? Units::abbrevSTR(*unit) : "");
}

void FcPlotVw::unitsOf(rt::Object* converter, rt::Object* manager, int32_t internal, int32_t prec,
                       const char* abbrev, const char* factorName, int32_t* unit, double* factor, int16_t* dec,
                       char* text) {
  // The factor's name serves only to tell the lateral axis from the height axis in the notes.
  fcplot::axis_units("Filled plot", std::strcmp(factorName, "xyScaleFactor") == 0, converter, manager, internal, prec,
                     abbrev, unit, factor, dec, text);
}

// Reads everything afresh from the cell, the converters and the managers. It runs at the start of
// each drawing and again on unit notices.
FcPlotVw* FcPlotVw::setUnitsStuff() {
  rt::Object* c = cell();
  unitsOf(xyUnitsConverter_, xyUnitsMgr_, ask_int(c, rt::sel<"internalXYUnits">),
          ask_int(c, rt::sel<"internalXYPrec">), ask_text(c, rt::sel<"xyLabelAbbrev">), "xyScaleFactor", &xyUnit_,
          &xyScaleFactor_, &xyDecPlaces_, xyUnitSTR_);
  unitsOf(zUnitsConverter_, zUnitsMgr_, ask_int(c, rt::sel<"internalZUnits">), ask_int(c, rt::sel<"internalZPrec">),
          ask_text(c, rt::sel<"zLabelAbbrev">), "zScaleFactor", &zUnit_, &zScaleFactor_, &zDecPlaces_, zUnitSTR_);
  return this;
}

PlotVw* FcPlotVw::setControlPanel() {
  if (!controlPanel_ || !controlPanel_->isKindOf(FcCntrlPnl::staticClass())) return this;
  auto* p = static_cast<FcCntrlPnl*>(controlPanel_);
  p->xyUnit(xyUnit_)->zUnit(zUnit_)->xyUnitSTR(xyUnitSTR_)->zUnitSTR(zUnitSTR_);
  // The panel shows one decimal place more than the plot: 2 places here become 3 there.
  p->xyDecPlaces(xyDecPlaces_ + 1)->zDecPlaces(zDecPlaces_ + 1);
  return this;
}

// ---- the drawing cycle

bool FcPlotVw::beginDrawing() {
  // The units must be settled before setControlPanel, which hands them on to the panel.
  setUnitsStuff();
  setControlPanel();
  slicesActive_ = 0;
  // Kept for drawAgain, which repaints only if this drawing found valid data.
  validAtDraw_ = ask_int(cell(), rt::sel<"dataValid">);
  // The cursor stays off when this returns; whoever calls it must turn it on again at the end, on
  // the path without data too.
  Cursor::cursorOff();
  GraphicLayer* l = plotLayer();
  // Minus one tells updatePlot that there is no memory picture to make current.
  memoryDevice_ = l ? l->memory() : -1;
  return validAtDraw_ == 1;
}

// Takes the same path as draw up to the painting, but rebuilds no crosshair, leaves lastDrawTime_
// alone and lets overMap paint on top.
PlotVw* FcPlotVw::drawWithoutSlices() {
  if (beginDrawing()) {
    getParams();
    getData();
    initPlot();
    drawBackground();
    plotData();
    overMap();
  } else {
    erasePlot();
  }
  updatePlot();
  Cursor::cursorOn();
  return this;
}

// Runs the full sequence for valid data and otherwise blanks the picture; either way the result
// goes to the screen and the cursor comes back.
PlotVw* FcPlotVw::draw() {
  if (beginDrawing()) {
    getParams();
    getData();
    setSliceMode();
    initPlot();
    drawBackground();
    if (sliceMode_ == 8 || sliceMode_ == 11) {
      // The crosshair is rebuilt from its percentages on every picture, before the picture is
      // painted.
      dataPlotted_ = 1;
      // The flag is 1 just for this call. drawBackground had set it to 0, and addStuff raises it
      // again once the map is really painted.
      defineCrosshairSlice();
      dataPlotted_ = 0;
    }
    plotData();
    lastDrawTime_ = u_time_sec();
  } else {
    setSliceMode();
    erasePlot();
  }
  updatePlot();
  Cursor::cursorOn();
  return this;
}

// Repaints with fresh data but with the parameters, layout and colour table of the last drawing,
// so it suits data that changed inside the same frame. It does nothing if that drawing had no
// valid data.
FcPlotVw* FcPlotVw::drawAgain(int32_t flag) {
  if (validAtDraw_ != 1) return this;
  Cursor::cursorOff();
  getData();
  if (flag == 1) clearPlot();
  plotData();
  updatePlot();
  Cursor::cursorOn();
  return this;
}

// While a print or a saved picture captures the drawing, the profile cells keep what they show.
FcPlotVw* FcPlotVw::redraw(int32_t) {
  draw();
  updateSliceDataCell(gp_isCapturing() ? 0 : 1);
  return userDefSlice();
}

// Copies the settings into the view, so one drawing works with one set of values. Without a
// parameter object the earlier ones stay.
FcPlotVw* FcPlotVw::getParams() {
  FcPlotVwCfg* p = params();
  if (!p) return this;
  colorSetIndex_ = p->colorSetIndex();
  limitMode_ = p->limitMode();
  sliceMode_ = p->sliceMode();
  sliceWidth_ = p->sliceWidth();
  sliceLength_ = p->sliceLength();
  zoomOn_ = p->zoomOn();
  showScales_ = p->showScales();
  showPV_ = p->showPV();
  colorFit_ = p->colorFit();
  verSlcTopPct_ = p->getVerSlcTopPct();
  verSlcBtmPct_ = p->getVerSlcBtmPct();
  horSlcLftPct_ = p->getHorSlcLftPct();
  horSlcRgtPct_ = p->getHorSlcRgtPct();
  return this;
}

FcPlotVw* FcPlotVw::tellZoom(int32_t on) {
  // A map that covers the whole camera field looks the same zoomed or not: the press would seem
  // lost without the words.
  const bool fills = mapPtr_ && mapWindow_.x == 0 && mapWindow_.y == 0 && mapWindow_.width == pt_x(worldExtent_) &&
                     mapWindow_.height == pt_y(worldExtent_);
  const char* text = fills ? (on ? " Zoom on: the map fills the camera field, so the plot stays as it is. "
                                 : " Zoom off: the map fills the camera field, so the plot stays as it is. ")
                           : (on ? " Zoom on: Update shows the map's data window alone, until a new map unless Set. "
                                 : " Zoom off: Update shows the map in the whole camera field. ");
  tell_message_line(cell(), text);
  return this;
}

FcPlotVw* FcPlotVw::getData() {
  rt::Object* c = cell();
  mapPtr_ = c && c->respondsTo(rt::sel<"datamatPtr">) ? static_cast<datamat*>(c->perform(rt::sel<"datamatPtr">).ptr())
                                                      : nullptr;
  // The window is copied, and an empty one stands in when there is no map; the later steps test
  // its size rather than the pointer.
  mapWindow_ = mapPtr_ ? mapPtr_->window : windowInfo{};
  zDataMin_ = ask_double(c, rt::sel<"zDataMin">, 0);
  zDataMax_ = ask_double(c, rt::sel<"zDataMax">, 0);
  // A cell that names no axis limits gets the limits of its data.
  zAxisMin_ = ask_double(c, rt::sel<"zAxisMin">, zDataMin_);
  zAxisMax_ = ask_double(c, rt::sel<"zAxisMax">, zDataMax_);
  worldExtent_ = c && c->respondsTo(rt::sel<"worldCoordExtent">) ? PT(c->perform(rt::sel<"worldCoordExtent">).pt()) : 0;
  hiLimit_ = ask_double(c, rt::sel<"hiLimit">);
  loLimit_ = ask_double(c, rt::sel<"loLimit">);
  peakPt_ = c && c->respondsTo(rt::sel<"peakPt">) ? PT(c->perform(rt::sel<"peakPt">).integer()) : kUnsetPt;
  valleyPt_ = c && c->respondsTo(rt::sel<"valleyPt">) ? PT(c->perform(rt::sel<"valleyPt">).integer()) : kUnsetPt;
  // The marks need both points, so one missing point turns both off for this drawing.
  if (peakPt_ == kUnsetPt || valleyPt_ == kUnsetPt) showPV_ = 0;
  return this;
}

FcPlotVw* FcPlotVw::setSliceMode() {
  // Indexed by slice mode. Kind 1 is a line, 2 a circle, 3 a point and 4 a polygon; modes 4, 5 and
  // 7, for example, all give circles. A new mode needs an entry here and a wider range check
  // below.
  static constexpr int8_t kKinds[13] = {0, 1, 1, 1, 2, 2, 1, 2, 1, 1, 3, 1, 4};
  if (sliceMode_ < 0 || sliceMode_ > 12) sliceMode_ = 0;
  GraphicLayer* l = plotLayer();
  // Over the picture the pointer is the cross the rubber lines show, in every mode.
  if (l) l->cursor(Cursor::builtin(Cursor::kInteraction));
  // Mode 0 makes clicks read out values and returns early, so the kind and the minimum length keep
  // what the last slice mode gave them.
  if (sliceMode_ == 0) {
    if (l) l->controlSelector(rt::sel<"interactiveReadout">);
    return this;
  }
  sliceKind_ = kKinds[sliceMode_];
  // In pixels; tooShort and dropSlice compare the rubber line with it.
  minSliceLength_ = sliceKind_ == 1 ? 20.0f : 5.0f;
  if (!l) return this;
  // The camera-centred crosshair (11) is placed by every drawing and takes no clicks.
  if (sliceMode_ == 8)
    l->controlSelector(rt::sel<"interactiveCrosshairSlice">);
  else if (sliceMode_ == 10)
    l->controlSelector(rt::sel<"interactivePtTrace">);
  else if (sliceMode_ == 12)
    l->controlSelector(rt::sel<"interactivePolySlice">);
  else if (sliceMode_ == 11)
    l->controlSelector(rt::Sel());
  else
    l->controlSelector(rt::sel<"interactiveSlice">);
  return this;
}

void FcPlotVw::colorFitLevels(int32_t* lower, int32_t* upper) {
  *lower = *upper = kTgNone;
  if (!mapPtr_) return;
  const double stamp = ask_double(cell(), rt::sel<"timeStamp">, 0);
  // The levels depend on the map's values only: kept until the map is recomputed (a new time
  // stamp) or another map or window is shown.
  const bool same = fitMap_ == mapPtr_ && std::memcmp(&fitWindow_, &mapPtr_->window, sizeof fitWindow_) == 0 &&
                    fitStamp_ == stamp && stamp != 0;
  if (!same) {
    // A failed calculation is kept as well, as "none" for both levels, so it is not tried again on
    // every drawing of the same map.
    int32_t lo = kTgNone, hi = kTgNone;
    if (mt_hist_percentile_range(mapPtr_, 99.5, &hi, 0.5, &lo, 0) != 0) lo = hi = kTgNone;
    fitMap_ = mapPtr_;
    fitWindow_ = mapPtr_->window;
    fitStamp_ = stamp;
    fitLower_ = lo;
    fitUpper_ = hi;
  }
  *lower = fitLower_;
  *upper = fitUpper_;
}

// Settles the z range, the clip levels, the colour table and then the placement. An early return
// leaves the placement of the previous drawing standing.
FcPlotVw* FcPlotVw::initPlot() {
  if (FcPlotVwCfg* p = params()) {
    // A range given the wrong way round is turned, since the colour table needs the minimum first.
    if (p->setMinMax(3, &zAxisMin_, &zAxisMax_) == 1 && zAxisMin_ > zAxisMax_) std::swap(zAxisMin_, zAxisMax_);
  }
  // A flat map would leave a range of zero; 5 to 5 becomes 5 to 6.
  if (zAxisMin_ == zAxisMax_) zAxisMax_ += 1;
  tg_smd_buffer img;
  if (!imageBuffer(&img)) return this;
  const int W = img.width, H = img.height;
  colorTable_.max_value = trunc_int(zAxisMax_);
  colorTable_.min_value = trunc_int(zAxisMin_);
  // The clips lie one step outside the range: 100 and -20 give 101 and -21. At the ends of the
  // 32-bit range that step would overflow, so there is no clip there.
  colorTable_.high_clip = colorTable_.max_value == 2147483647 ? kTgNone : colorTable_.max_value + 1;
  colorTable_.low_clip = colorTable_.min_value == -2147483647 - 1 ? kTgNone : colorTable_.min_value - 1;
  if (limitMode_ != 0 && hiLimit_ != HUGE_VAL && loLimit_ != HUGE_VAL) {
    const int32_t hi = trunc_int(hiLimit_), lo = trunc_int(loLimit_);
    const int32_t top = trunc_int(zDataMax_), bottom = trunc_int(zDataMin_);
    // The band is worked out in 64 bits, as the difference of two 32-bit limits may not fit into
    // 32; clip brings results back into range.
    const int64_t band = int64_t(hi) - lo;
    auto clip = [](int64_t v) { return int32_t(v > 2147483647 ? 2147483647 : v < -2147483647 ? -2147483647 : v); };
    // Mode 1 keeps a band of the limits' width below the highest point. With limits 300 and 100
    // and a top of 900, the clips are 901 and 700.
    if (limitMode_ == 1) {
      colorTable_.high_clip = clip(int64_t(top) + 1);
      colorTable_.low_clip = clip(top - band);
    } else if (limitMode_ == 2) {
      colorTable_.high_clip = hi;
      colorTable_.low_clip = lo;
    } else if (limitMode_ == 3) {
      colorTable_.high_clip = clip(bottom + band);
      colorTable_.low_clip = clip(int64_t(bottom) - 1);
    }
  }
  int32_t lower = kTgNone, upper = kTgNone;
  if (colorFit_) colorFitLevels(&lower, &upper);
  if (const int err = tg_make_color_table(colorSetIndex_, &plotColors_, &colorTable_, 0, lower, upper)) {
    tb_print_err(err);
    return this;
  }
  // The width left for the picture beside the scale: with shares of 100 and 35, about 400 of 540
  // pixels.
  const int A = showScales_ == 1 ? int(float(W) / ((plotShare_ + scaleShare_) / plotShare_)) : W;
  // Zoomed, the picture covers the map's window; otherwise it covers the whole camera field with
  // the map at its place in it.
  int dw = zoomOn_ ? mapWindow_.width : pt_x(worldExtent_);
  int dh = zoomOn_ ? mapWindow_.height : pt_y(worldExtent_);
  // A cell without a camera field shows its map window.
  if (dw <= 0 || dh <= 0) {
    dw = mapWindow_.width;
    dh = mapWindow_.height;
  }
  if (dw <= 0 || dh <= 0 || A <= 0 || H <= 0) return this;
  fcplot::PictureFit f = fcplot::fit_picture(dw, dh, A, H);
  // The fractional fit needs a picture that is sampled first, so it is tried only for zoomed views
  // that draw that way. It changes f only if it finds something larger.
  if (zoomOn_ && drawsSampledPicture()) fcplot::fit_fraction(dw, dh, A, H, &f);
  reduceFactor_ = int16_t(f.reduce);
  magnifyFactor_ = int16_t(f.magnify);
  zoomCode_ = f.zoomCode;
  plotOrigin_ = f.origin;
  plotSize_ = f.size;
  // Comes last because placement() reads the fields just set.
  followSlices();
  return this;
}

namespace {

// Equal places mean that a picture point stands for the same camera point in both, so the
// definitions need no moving.
bool same_place(const FcPlacement& a, const FcPlacement& b) {
  return a.windowOrigin == b.windowOrigin && a.plotOrigin == b.plotOrigin && a.reduce == b.reduce &&
         a.magnify == b.magnify && a.zoom == b.zoom;
}

// Each point of the definitions (pairs, and polygons of pairs) from one layout to the other, by
// the camera point it lies on.
void move_defs(rt::OrdCltn* defs, const FcPlacement& from, const FcPlacement& to) {
  if (!defs) return;
  auto moved = [&](PT p) { return worldPtToImagePt(imagePtToWorldPt(p, from), to); };
  for (uint32_t i = 0; i < defs->size(); ++i) {
    rt::Object* e = defs->at(int(i));
    if (e && e->isKindOf(PtPair::staticClass())) {
      auto* s = static_cast<PtPair*>(e);
      s->pt1(moved(s->pt1()));
      s->pt2(moved(s->pt2()));
    } else if (e && e->isKindOf(rt::OrdCltn::staticClass())) {
      // A polygon is a collection of pairs, so the same routine goes down into it.
      move_defs(static_cast<rt::OrdCltn*>(e), from, to);
    }
  }
}

}  // namespace

// The working copy and the configuration hold separate definitions, and each remembers the layout
// its own were last drawn in. Only the object in use is moved; the other catches up when it is
// next drawn.
void FcPlotVw::followSlices() {
  FcPlotVwCfg* p = params();
  if (!p) return;
  const FcPlacement now = placement();
  const bool working = p != config();
  Placed& mine = working ? workingPlaced_ : configPlaced_;
  // A working copy not yet drawn holds the configuration's definitions.
  const Placed was = mine.set ? mine : working ? configPlaced_ : Placed{};
  // On the first drawing there is no earlier layout, so the present one is just recorded.
  if (was.set && !same_place(was.at, now)) {
    move_defs(p->sliceDefs(), was.at, now);
    // Without keepDefs_ the view takes its definitions from the parameter object again in
    // addStuff, so only kept ones need moving here.
    if (keepDefs_) move_defs(sliceDefs_, was.at, now);
  }
  mine = Placed{true, now};
}

FcPlotVw* FcPlotVw::workingCopyRenewed() {
  // A renewed working copy carries the configuration's definitions, so its old layout no longer
  // holds. With the record cleared, followSlices starts from the configuration's layout.
  workingPlaced_ = Placed{};
  return this;
}

// Finds the smallest whole reduction that fits, or the largest whole magnification up to 50. For
// 400 by 400 pixels, a field of 1000 by 800 is reduced by 3 to 334 by 267 with its origin at (33,
// 67); a field of 100 by 80 is enlarged 4 times to 400 by 320 at (0, 40).
fcplot::PictureFit fcplot::fit_picture(int dw, int dh, int A, int H) {
  PictureFit f;
  if (dw <= 0 || dh <= 0 || A <= 0 || H <= 0) return f;
  int r = 1;
  while ((dw + r - 1) / r > A || (dh + r - 1) / r > H) ++r;
  int m = 1;
  if (r == 1)
    for (m = 50; m > 1; --m)
      if (dw * m <= A && dh * m <= H) break;
  // Reduced sizes round up, so a last incomplete group of points still gets a pixel.
  const int pw = r > 1 ? (dw + r - 1) / r : dw * m, ph = r > 1 ? (dh + r - 1) / r : dh * m;
  f.reduce = r;
  f.magnify = m;
  // One number for both directions: 0 is one to one, -3 a reduction by 3, and 4 a magnification by
  // 4.
  f.zoomCode = int16_t(r == 1 && m == 1 ? 0 : m < 2 ? -r : m);
  f.origin = pt_make((A - pw + 1) / 2, (H - ph + 1) / 2);
  f.size = pt_make(pw, ph);
  return f;
}

// Looks for the largest enlargement p/q, with q from 2 to 8, where whole steps found only one to
// one. A map of 300 by 200 in 400 by 300 pixels gets 4/3 and becomes 400 by 266 with its origin at
// (0, 17). False leaves *f as it was.
bool fcplot::fit_fraction(int dw, int dh, int A, int H, PictureFit* f) {
  if (f->reduce != 1 || f->magnify != 1 || dw <= 0 || dh <= 0 || A <= 0 || H <= 0) return false;
  int m = 1, r = 1;
  for (int q = 2; q <= 8; ++q) {
    const int p = std::min(int(int64_t(A) * q / dw), int(int64_t(H) * q / dh));
    // Comparing cross products avoids rounding. Equal fractions do not replace each other, so 4/3
    // stays when 8/6 comes up.
    if (p > q && int64_t(p) * r > int64_t(m) * q) m = p, r = q;
  }
  if (m <= r) return false;
  const int g = std::gcd(m, r);
  m /= g, r /= g;
  const int pw = int(int64_t(dw) * m / r), ph = int(int64_t(dh) * m / r);
  f->reduce = r;
  f->magnify = m;
  // The map is sampled to its final size before painting, so the painter has nothing left to
  // scale.
  f->zoomCode = 0;
  f->origin = pt_make((A - pw + 1) / 2, (H - ph + 1) / 2);
  f->size = pt_make(pw, ph);
  return true;
}

FcPlotVw* FcPlotVw::drawBackground() {
  tg_smd_buffer img;
  if (!imageBuffer(&img)) return this;
  // The whole image is filled first; the plot area and the scale are then painted over it, so this
  // order matters.
  tg_smd_fill_color(&img, named(&ColorMap::backgroundIndex));
  clearPlot();
  if (showScales_ == 1) drawColorScale();
  return this;
}

FcPlotVw* FcPlotVw::clearPlot() {
  tg_smd_buffer img;
  if (imageBuffer(&img)) {
    const int x0 = pt_x(plotOrigin_), y0 = pt_y(plotOrigin_);
    const int x1 = x0 + pt_x(plotSize_) - 1, y1 = y0 + pt_y(plotSize_) - 1;
    const int32_t black = named(&ColorMap::blackIndex);
    // Unzoomed, the camera field gets a dark grey edge one pixel outside it.
    if (!zoomOn_) fill_rect(&img, x0 - 1, y0 - 1, x1 + 1, y1 + 1, named(&ColorMap::darkGreyIndex));
    // Black covers all but the outermost pixel of the grey rectangle, and that pixel is the edge.
    fill_rect(&img, x0, y0, x1, y1, black);
  }
  // Until addStuff sets this back to 1, clicks and data lookups find no plotted data.
  dataPlotted_ = 0;
  return this;
}

FcPlotVw* FcPlotVw::plotData() {
  tg_smd_buffer img;
  if (!imageBuffer(&img) || !mapPtr_) return this;
  // fit_picture leaves at least one of the two at 1, so both above 1 mark a fractional
  // enlargement.
  if (magnifyFactor_ > 1 && reduceFactor_ > 1)
    plotSampled(&img);
  else
    tg_map_to_buffer(mapPtr_, &mapWindow_, zoomCode_, &plotColors_, &colorTable_, &img, pt_x(plotOrigin_),
                     pt_y(plotOrigin_), uint8_t(zoomOn_ ? 1 : 0));
  // The map was painted over whatever slices the picture showed.
  slicesActive_ = 0;
  return addStuff();
}

// Enlarged by a fraction, the picture is the map window sampled to its size: plot pixel (x, y)
// shows the data point (x r / m, y r / m), the one under its place.
void FcPlotVw::plotSampled(tg_smd_buffer* img) {
  const int w = mapWindow_.width, h = mapWindow_.height, pw = pt_x(plotSize_), ph = pt_y(plotSize_);
  const int m = magnifyFactor_, r = reduceFactor_;
  if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0) return;
  std::vector<int32_t*> rows(static_cast<size_t>(h));
  mt_get_data_rows(mapPtr_, &mapWindow_, rows.data());
  std::vector<int32_t> shown(size_t(pw) * size_t(ph));
  std::vector<int> column(static_cast<size_t>(pw));
  // The source column of each pixel is worked out once for all rows. At 4/3, pixel 5 shows column
  // 15 / 4 = 3. The limit keeps the last pixels inside the map.
  for (int x = 0; x < pw; ++x) column[size_t(x)] = std::min(w - 1, int(int64_t(x) * r / m));
  for (int y = 0; y < ph; ++y) {
    const int32_t* from = rows[size_t(std::min(h - 1, int(int64_t(y) * r / m)))];
    int32_t* to = shown.data() + size_t(y) * size_t(pw);
    for (int x = 0; x < pw; ++x) to[x] = from[column[size_t(x)]];
  }
  // This map borrows the vector's memory for the one call below and must not be resized or freed
  // as an owner would. Its window starts at (0, 0) and matches the plot size pixel for pixel.
  datamat picture{pw * ph, windowInfo{0, 0, int16_t(pw), int16_t(ph)}, shown.data(), nullptr};
  tg_map_to_buffer(&picture, &picture.window, 0, &plotColors_, &colorTable_, img, pt_x(plotOrigin_), pt_y(plotOrigin_), 1);
}

FcPlotVw* FcPlotVw::addStuff() {
  if (showPV_ == 1) showPv();
  setSliceVDCs();
  if (sliceMode_ != 0) {
    // The definitions come from the parameter object on each painting, unless the view was told to
    // keep its own.
    if (FcPlotVwCfg* p = params(); p && !keepDefs_) sliceDefs(p->sliceDefs());
    // In the modes locked to the centre, a new map may have another window, so its slices are put
    // on the new centre before they are drawn.
    if (sliceMode_ == 2 || sliceMode_ == 5 || sliceMode_ == 6 || sliceMode_ == 7) centerDefsOnData();
    // A capture in print colours on a true-colour display shows the slices in black on paper.
    const bool paper = gp_isCapturing() && gp_usingPrintColors() && gp_displayDepth() == 24;
    sliceColor_ = paper ? named(&ColorMap::blackIndex) : named(&ColorMap::whiteIndex);
    drawSlices();
    drawSliceMarks();
    // The paper colour holds for this one drawing; slices drawn with the mouse afterwards are
    // white again.
    sliceColor_ = named(&ColorMap::whiteIndex);
  } else {
    setSliceMode();
    sliceDefs(nullptr);
  }
  // Set last, when the picture is complete; slicing, readouts and data copies test it.
  dataPlotted_ = 1;
  return this;
}

FcPlotVw* FcPlotVw::erasePlot() {
  tg_smd_buffer img;
  GraphicLayer* l = plotLayer();
  if (imageBuffer(&img) && l) tg_smd_fill_color(&img, l->insideColorIndex());
  dataPlotted_ = 0;
  return this;
}

FcPlotVw* FcPlotVw::updatePlot() {
  GraphicLayer* l = plotLayer();
  if (!l) return this;
  // The memory picture must be the current one before it is copied to the screen.
  if (memoryDevice_ >= 0) make_picture_current(memoryDevice_);
  l->memoryToScreen();
  gp_releasePointer();
  return this;
}

// ---- the colour scale and the marks

FcPlotVw* FcPlotVw::setCScaleVDCs() {
  // Zero in x is the border between plot and scale: the plot takes -100 to 0, the scale 0 to 35,
  // and y runs from 0 to 100. The scale's coordinates below are therefore plain fractions of W and
  // H.
  if (GraphicLayer* l = plotLayer()) l->vdcExtent(-plotShare_, 0.0f, 0.0f, scaleShare_, plotShare_, 1.0f);
  return this;
}

FcPlotVw* FcPlotVw::drawColorScale() {
  GraphicLayer* l = plotLayer();
  if (!l) return this;
  const int dev = l->memory();
  setCScaleVDCs();
  const float W = scaleShare_, H = plotShare_;
  const int32_t text = named(&ColorMap::textIndex);
  text_color_index(dev, text);
  interior_style(dev, 1, 0);
  drawing_mode(dev, 3);
  character_height(dev, 0.05f * H);
  text_alignment(dev, 0, 2, 0.0f, 0.0f);
  char top[64], bottom[64], unit[16];
  const rt::Class* mtf = rt::class_named("MtfMatDC");
  DataCell* parent = cell() && cell()->isKindOf(DataCell::staticClass()) ? static_cast<DataCell*>(cell())->parent()
                                                                        : nullptr;
  // For a cell under such a parent the labels are fixed at 1 and 0 instead of the axis limits.
  if (mtf && parent && parent->isKindOf(mtf)) {
    std::snprintf(top, sizeof top, "%9.0f", 1.0);
    std::snprintf(bottom, sizeof bottom, "%9.0f", 0.0);
  } else {
    const double values[2] = {float(zAxisMax_ * zScaleFactor_), float(zAxisMin_ * zScaleFactor_)};
    char fmt[kNumberFormatBytes];
    // Both labels share one format, chosen from both values so they line up; if none can be made,
    // whole numbers nine characters wide are used.
    if (u_number_format(values, 2, 9, 0, zDecPlaces_, fmt) != 0) std::snprintf(fmt, sizeof fmt, "%%9.0f");
    std::snprintf(top, sizeof top, fmt, values[0]);
    std::snprintf(bottom, sizeof bottom, fmt, values[1]);
  }
  std::snprintf(unit, sizeof unit, "%9s", zUnitSTR_);
  // The colour bar fills the height from 10 to 90 percent, cut into equal steps, one for each
  // table entry, with entry 0 at the bottom beside the lower label.
  const float x = 0.15f * W, y0 = 0.1f * H, y1 = 0.9f * H, dy = (y1 - y0) / float(kColorTableSize);
  text2d(dev, x, y1, top);
  text2d(dev, x, y0 + (y1 - y0) / 2, unit);
  text2d(dev, x, y0, bottom);
  float y = y0;
  for (int i = 0; i < kColorTableSize; ++i) {
    fill_color_index(dev, colorTable_.entries[i]);
    rectangle(dev, 0.0f, y, 0.075f * W, y + dy);
    y += dy;
  }
  if (showPV_ == 1) {
    text2d(dev, 0.4f * W, 0.3f * H, "Valley");
    text2d(dev, 0.4f * W, 0.7f * H, "Peak");
    line_color_index(dev, text);
    drawing_mode(dev, 3);
    const float ax = 0.45f * W, adx = W / 10, ady = H / 30;
    // Four points for three corners: the last repeats the first to close the triangle. The peak's
    // tip points up and the valley's down, as y grows upwards here.
    const float peak[8] = {ax, 0.8f * H, ax + adx, 0.8f * H - ady, ax - adx, 0.8f * H - ady, ax, 0.8f * H};
    const float valley[8] = {ax, 0.2f * H, ax + adx, 0.2f * H + ady, ax - adx, 0.2f * H + ady, ax, 0.2f * H};
    polyline2d(dev, peak, 4, 0);
    polyline2d(dev, valley, 4, 0);
  }
  // A width of 1 or less, or HUGE_VAL, means that no slice width was set, and the line is left
  // out.
  if (sliceWidth_ != HUGE_VAL && sliceWidth_ > 1 && xyUnitsConverter_ &&
      xyUnitsConverter_->isKindOf(UnCvtr::staticClass())) {
    auto* cv = static_cast<UnCvtr*>(xyUnitsConverter_.get());
    const int32_t internal = ask_int(cell(), rt::sel<"internalXYUnits">);
    const int32_t current = xyUnitsMgr_ ? static_cast<UnitsMgr*>(xyUnitsMgr_.get())->currentUnits() : internal;
    double w = sliceWidth_;
    if (cv->canConvertFromTo(internal, current)) w = cv->convertFromTo(w, internal, xyUnit_);
    // Keeps the decimals between 1 and 5: 0 becomes 1, 3 stays 3, and 7 becomes 5.
    const int dec = xyDecPlaces_ < 2 ? 1 : xyDecPlaces_ > 4 ? 5 : xyDecPlaces_;
    // A fixed format with a computed precision: neither the abbreviation nor anything else
    // reaches a format position.
    char line[96];
    std::snprintf(line, sizeof line, "Width: %.*f %s", dec, w, xyUnitSTR_);
    character_height(dev, 0.035f * H);
    text2d(dev, 0.0f, 0.04f * H, line);
  }
  return this;
}

// The peak and valley get the slice marks' own triangles, drawn exclusive-or, so a second
// drawing takes them away again.
FcPlotVw* FcPlotVw::showPv() {
  const FcPlacement at = placement();
  drawTriangleAtDir(worldPtToImagePt(peakPt_, at), 0);
  drawTriangleAtDir(worldPtToImagePt(valleyPt_, at), 1);
  return this;
}

// ---- points

FcPlacement FcPlotVw::placement() const {
  // A snapshot of the current layout for the point conversions. It depends on fields from getData
  // and initPlot, so one taken before them describes the previous picture.
  return FcPlacement{{mapWindow_.x, mapWindow_.y}, fc_unpack(plotOrigin_), reduceFactor_, magnifyFactor_, zoomOn_};
}

int32_t FcPlotVw::ptInPlot(PT p) const {
  const int x = pt_x(p), y = pt_y(p), x0 = pt_x(plotOrigin_), y0 = pt_y(plotOrigin_);
  // The far edges count as inside: with origin 10 and size 100, x may run from 10 to 110. A
  // crosshair line at 100 percent lies exactly on that edge.
  return x >= x0 && x <= x0 + pt_x(plotSize_) && y >= y0 && y <= y0 + pt_y(plotSize_) ? 1 : 0;
}

PT FcPlotVw::dataCenterAsImagePt() const {
  // Whole-number halves, counted from the corner of the map window: a width of 101 gives 50.
  return dataPtToImagePt(pt_make(mapWindow_.width / 2, mapWindow_.height / 2), placement());
}

// The middle index of the camera field counted from 0: an extent of 640 gives 319.
PT FcPlotVw::getWorldCoordCtr() const { return pt_make((pt_x(worldExtent_) - 1) / 2, (pt_y(worldExtent_) - 1) / 2); }

PT FcPlotVw::dataPtAt(PT p) {
  GraphicLayer* l = plotLayer();
  // This checks the layer, not the map, so a point beside the map still gives coordinates, which
  // may lie outside the map window.
  if (dataPlotted_ != 1 || !l || !l->containsPt(p)) return kUnsetPt;
  return imagePtToDataPt(l->asRelative(p), placement());
}

// The form reached by selector, which carries untyped pointers; out must really be a datamat and
// outline an EchoBox pointer or null.
int32_t FcPlotVw::copyDataRecords(PT p, int32_t kind, int32_t minArea, void* out, void* outline) {
  return copyData(p, kind, minArea, static_cast<datamat*>(out), static_cast<EchoBox**>(outline));
}

// Kind 1 copies the window that holds data, kind 2 the connected region under the point. It
// returns 1 on success and 0 for a miss or an error. An outline is made only on success, and
// freeing it falls to the caller.
int32_t FcPlotVw::copyData(PT p, int32_t kind, int32_t minArea, datamat* out, EchoBox** outline) {
  GraphicLayer* l = plotLayer();
  if (dataPlotted_ != 1 || !l || !l->containsPt(p) || !mapPtr_ || !mapPtr_->matrix || !out) return 0;
  const FcPoint at = imagePtToDataPt(fc_unpack(l->asRelative(p)), placement());
  const datamat* m = mapPtr_;
  const windowInfo& w = mapWindow_;
  windowInfo box{};
  int err = 0;
  if (kind == 1) {
    // Each step runs only if the one before gave no error, so nothing is copied into a map that
    // could not be resized.
    if ((err = mt_find_data_window(m, &w, &box)) == 0 && (err = dm_resize_data(out, &box, 0)) == 0)
      err = mt_extract(m, out);
  } else if (kind == 2) {
    const int32_t col = at.x, row = at.y;
    // The layer is larger than the picture, so a point inside it may still miss the map.
    if (col < 0 || row < 0 || col >= w.width || row >= w.height) return 0;
    const int x = w.x + col, y = w.y + row;
    // The matrix is indexed from the map's own window. With a width of 200, a point 3 rows down
    // and 5 columns in is element 605.
    const size_t index = size_t(y - m->window.y) * size_t(m->window.width) + size_t(x - m->window.x);
    if (!dm_valid(m->matrix[index])) return 0;
    shortmat ids;
    dm_init_short(&ids);
    regionList list{0, nullptr};
    err = cn_find_regions(m, 0, minArea, &list, &ids);
    const regionInfo* found = nullptr;
    if (!err && ids.matrix) {
      const int16_t id =
          ids.matrix[size_t(y - ids.window.y) * size_t(ids.window.width) + size_t(x - ids.window.x)];
      for (int32_t i = 0; i < list.count; ++i)
        if (list.items[i].region == id) found = &list.items[i];
      if (found && (err = dm_resize_data(out, &w, 0)) == 0) {
        // The result covers the whole map window; filling it first leaves no-data everywhere
        // outside the chosen region.
        mt_fill(out, kNoData);
        err = mt_copy_region_data(m, &w, &ids, id, 1, out);
        // The region's limits include both ends, so xmin 10 and xmax 19 give a width of 10.
        box = windowInfo{found->xmin, found->ymin, int16_t(found->xmax - found->xmin + 1),
                         int16_t(found->ymax - found->ymin + 1)};
      }
    }
    // Both work structures are released on every path once the search has run, a failed one
    // included.
    dm_free_short(&ids);
    region_list_empty(&list);
    // By now found points into a list already emptied, so it may be tested against null but no
    // longer read through.
    if (!found) return 0;
  } else {
    return 0;
  }
  if (err) return 0;
  if (outline) {
    // The outline in screen points, two pixels clear of the copied data on every side; it ends
    // where the point after the last copied one begins, so a magnified last point lies inside.
    const FcPlacement where = placement();
    const PT first = l->asAbsolute(fc_pack(dataPtToImagePt(FcPoint{box.x - w.x, box.y - w.y}, where)));
    const PT end =
        l->asAbsolute(fc_pack(dataPtToImagePt(FcPoint{box.x - w.x + box.width, box.y - w.y + box.height}, where)));
    auto* echo = rt::make<EchoBox>();
    echo->origin(pt_make(int16_t(pt_x(first) - 2), int16_t(pt_y(first) - 2)));
    // The extent adds both margins. From 50 to 90 the box starts at 48 and is 44 wide, so it ends
    // at 92.
    echo->extent(pt_make(int16_t(pt_x(end) - pt_x(first) + 4), int16_t(pt_y(end) - pt_y(first) + 4)));
    *outline = echo;
  }
  return 1;
}

// ---- notices and release

FcPlotVw* FcPlotVw::changeOfSliceMode() {
  FcPlotVwCfg* p = params();
  if (!p) return this;
  // Remembered before erasing, because the end of the method must know whether the picture was
  // touched.
  const bool erased = slicesActive_ == 1;
  if (erased) {
    eraseSlices();
    // The old slices have to go while sliceKind_ and the definitions still belong to the old mode;
    // after the switch they could not be erased in the same way.
    if (sliceKind_ == 4)
      eraseSliceMarksExcept(-2);
    else
      eraseSliceMarks();
  }
  // A typed width or radius belongs to the old mode, so it is cleared in the parameter object, in
  // the panel's fields and in the view alike.
  p->sliceWidth(0)->sliceLength(0);
  if (controlPanel_ && controlPanel_->isKindOf(FcCntrlPnl::staticClass()))
    static_cast<FcCntrlPnl*>(controlPanel_)->updateUserDefSliceCntrls();
  sliceMode_ = p->sliceMode();
  sliceWidth_ = sliceLength_ = 0;
  setSliceMode();
  sliceDefs(p->sliceDefs());
  verSlcTopPct_ = p->getVerSlcTopPct(), verSlcBtmPct_ = p->getVerSlcBtmPct();
  horSlcLftPct_ = p->getHorSlcLftPct(), horSlcRgtPct_ = p->getHorSlcRgtPct();
  bool marked = false, crossed = false;
  if (sliceMode_ != 0 && dataPlotted_ == 1) {
    drawSlices();
    if (slicesActive_ == 1) drawSliceMarks(), marked = true;
  }
  if (sliceMode_ == 8 || sliceMode_ == 11) {
    defineCrosshairSlice();
    drawSlices();
    drawSliceMarks();
    crossed = true;
  }
  // If nothing was erased or drawn, the screen and the profile cells are left as they are.
  if (erased || marked || crossed) {
    if (GraphicLayer* l = plotLayer()) l->memoryToScreen();
    updateSliceDataCell(1);
  }
  return this;
}

// The base sees each notice first. Afterwards the sender and the aspect together pick the
// reaction, and a notice that matches nothing here has no further effect.
void FcPlotVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  PlotVw::updateBecause(sender, aspect);
  if (!sender) return;
  if (sender == config()) {
    if (aspect == rt::Sel(rt::sel<"changed">)) {
      updateSliceDataCell(0);
      const FcPlotVwCfg* p = params();
      // A typed length within bounds means that the slice is made by the user's numbers, so it is
      // built again after a change.
      if (p && p->sliceLength() > 1 && p->sliceLength() < HUGE_VAL) userDefSlice();
    } else if (aspect == rt::Sel(rt::sel<"activate">)) {
      // Pairs with the removal on "deactivate", so a sleeping view gets no unit notices.
      watchUnits(true);
      // The profile cells of a waking application get the slices the map shows.
      updateSliceDataCell(1);
    } else if (aspect == rt::Sel(rt::sel<"deactivate">))
      watchUnits(false);
    return;
  }
  if (sender == controlPanel_ && aspect == rt::Sel(rt::sel<"userReset">)) {
    draw();
    updateSliceDataCell(1);
    return;
  }
  // Sent while a drag is running. Polygon mode begins a new segment, mode 7 ignores the button,
  // and the others drop a copy of the slice.
  if (sender == rubberLine_ && aspect == rt::Sel(rt::sel<"middleButtonDown">)) {
    if (sliceMode_ == 12)
      newSegment();
    else if (sliceMode_ != 7)
      dropSlice();
    return;
  }
  if (sender == controlPanel_ && aspect == rt::Sel(rt::sel<"sliceMode:">)) {
    changeOfSliceMode();
    return;
  }
  // "Update" redraws through the base; the profile cells follow what was drawn.
  if (sender == controlPanel_ && aspect == rt::Sel(rt::sel<"changed">)) {
    updateSliceDataCell(1);
    return;
  }
  FcCntrlPnl* panel = controlPanel_ && controlPanel_->isKindOf(FcCntrlPnl::staticClass())
                          ? static_cast<FcCntrlPnl*>(controlPanel_)
                          : nullptr;
  if (sender == xyUnitsMgr_ && aspect == rt::Sel(rt::sel<"currentUnits">)) {
    setUnitsStuff();
    // Of the picture, only the scale shows units, so without it no redraw is needed; the panel's
    // fields are still brought up to date.
    if (showScales_ == 1) draw();
    if (panel) panel->updateUserDefSliceCntrls();
  } else if (sender == xyUnitsConverter_ && aspect == rt::Sel(rt::sel<"changed">)) {
    setUnitsStuff();
  } else if (sender == zUnitsMgr_ && aspect == rt::Sel(rt::sel<"currentUnits">)) {
    setUnitsStuff();
    if (showScales_ == 1) {
      draw();
      if (panel) panel->updateZFsCntrls()->updateHiliteViews();
    }
  } else if (sender == zUnitsConverter_ && aspect == rt::Sel(rt::sel<"changed">)) {
    // No separate call for the units is needed here, since draw reads them again at its start.
    if (showScales_ == 1) draw();
  }
}

void FcPlotVw::terminate() {
  deleteReadOutBox();
  if (rubberLine_) {
    // The view leaves the rubber line's dependents before freeing it, so no notice can come back
    // from it during the release.
    rubberLine_->removeDependent(this);
    rubberLine_->free();
    rubberLine_ = nullptr;
  }
  // The definitions are let go first, then the collection that held them.
  sliceDefs(nullptr);
  sliceDefs_->free();
  sliceDefs_ = nullptr;
  // Must come before the pointers are cleared, because watchUnits finds the objects to leave
  // through them.
  watchUnits(false);
  xyUnitsMgr_ = zUnitsMgr_ = xyUnitsConverter_ = zUnitsConverter_ = nullptr;
  // The base goes last, as the steps above still use the view's own parts.
  PlotVw::terminate();
}
