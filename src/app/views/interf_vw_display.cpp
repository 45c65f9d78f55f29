// The camera view's display, zoom and pan (its geometry is interf_vw.cpp).
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "analysis/texture/frames/intensity_image.h"
#include "app/views/interf_vw.h"

#include "toolkit/display/cursor.h"
#include "app/views/interf_vw_cntrlr.h"
#include "core/errors.h"
#include "core/instrument_types.h"
#include "core/numeric/numeric_util.h"
#include "core/result_records.h"
#include "core/frame_queue.h"
#include "core/key_codes.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "core/system/parallel_bands.h"
#include "core/window.h"
#include "instrument/align_view.h"
#include "instrument/frame_grabber.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gprimitives.h"
#include "plots/tidegraph/tg_buffer.h"
#include "runtime/ask.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/coop_layer.h"
#include "toolkit/controls/scroll_bar3.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/geometry/quad.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_event.h"

namespace {

constexpr int32_t kGreySet = 6;  // the colour set "Mask Low"

// Index 0 is used when there is no standard black colour.
int32_t blackIndex() { return stdBlack ? stdBlack->colorIndex() : 0; }
// Rounds a row up to a multiple of four bytes: 640 stays 640, 641 becomes 644. clearPlotBuf counts
// on this padding to cover whole rows, so a 641 by 480 buffer is cleared over 644 * 480 = 309120
// bytes.
int32_t rowBytes(int32_t w) { return (w + 3) & ~3; }

}  // namespace

// ---- components

void InterfVw::createViewComponents() {
  picture_g_ = GraphicLayer::newFromXformPixeldepth(GraphicLayer::staticClass(), this, 64, 8);
  if (!picture_g_) {
    // No screen to draw on (no display): the view keeps its geometry, masks and panel, and shows
    // nothing.
    GraphicLayer::reportNoLayer(this);
    return;
  }
  picture_g_->borderWidth(2);
  picture_g_->controlSelector(rt::sel<"control">);
  picture_g_->redrawSelector(rt::sel<"redraw:">);
  picture_ = picture_g_;
  Layer* area = applicationLayer();
  if (area) area->addFrontLayer(picture_g_, pt_make(4, 4));
  // A touch screen gets neither the zoom panel nor scroll bars.
  if (startupSettings.touchScreen) return;
  if (allowPanningViewWithScrollBars()) {
    // The scroll bars' client: it holds the camera's extent at this zoom and the shown part, and
    // hands each scroll to the view.
    scroller_ = CoopLayer::newFrom(CoopLayer::staticClass(), this);
    scroller_->scrollContentsSelector(rt::sel<"panViewWithScrollBars:">);
    scrollBars(1);
  }
  // The Live and Pan buttons sit in the zoom panel too, so a view that may not zoom gets none of
  // the buttons below.
  if (!allowZoomingView()) return;
  zoomPanel_ = static_cast<Layer*>(rt::make<BorderLayer>());
  static_cast<BorderLayer*>(zoomPanel_)->borderWidth(0);
  int16_t x = 0;
  // Buttons run from left to right: x grows by each button's outside width plus one, so a Live or
  // Pan button that is left out leaves no gap.
  auto button = [&](const char* text, rt::Sel action) {
    Button* b = Button::str(Button::staticClass(), text);
    b->client(this)->leftButtonAction(action)->controlAction(rt::sel<"ignore">);
    b->extent(pt_make(45, 20));
    b->borderWidth(2);
    zoomPanel_->addFrontLayer(b, pt_make(x, 0));
    x = int16_t(x + b->outsideWidth() + 1);
    return b;
  };
  if (allowLiveView()) liveButton_ = button("Live", rt::sel<"toggleLiveMode">);
  if (allowPanningViewWithMouse()) panButton_ = button("Pan", rt::sel<"togglePanMode">);
  zoomButton_ = button("Zoom", rt::sel<"toggleZoomMode">);
  zoomInButton_ = button(" + ", rt::sel<"zoomIn">);
  zoomOutButton_ = button(" - ", rt::sel<"zoomOut">);
  // The text is a placeholder until updateZoomReadout writes the real ratio.
  zoomReadout_ = StringLayer::str(StringLayer::staticClass(), "0000");
  zoomReadout_->extent(pt_make(47, 20));
  zoomReadout_->borderWidth(0);
  zoomPanel_->addFrontLayer(zoomReadout_, pt_make(x, 2));
  zoomPanel_->extent(pt_make(int16_t(x + zoomReadout_->outsideWidth() + 1), 24));
  if (area) area->addFrontLayer(zoomPanel_, pt_make(0, 2));
}

// Performs the action stored in the pushed button, shown pressed in while the action runs. A
// sender that is not a button, an empty action and "ignore" do nothing, and an action the view
// does not respond to only moves the button.
InterfVw* InterfVw::userPushed(rt::Object* b) {
  if (!b || !b->is<Button>()) return this;
  auto* button = static_cast<Button*>(b);
  const rt::Sel op = button->action();
  if (op == rt::Sel() || op == rt::Sel(rt::sel<"ignore">)) return this;
  button->pushIn();
  if (respondsTo(op)) perform(op);
  button->popOut();
  return this;
}

// ---- resources and layout

InterfVw* InterfVw::allocResources() {
  // Woken first, because setResources returns at once while the picture layer is asleep.
  if (picture_g_) picture_g_->awake();
  return setResources();
}

// Closes the old drawing device and makes a new one with a buffer of one byte-wide pixel per
// visible camera pixel, then sizes the picture for the zoom. The old pixels are lost, so callers
// must clear or redraw afterwards.
InterfVw* InterfVw::setResources() {
  if (!picture_g_ || !picture_g_->isAwake()) return this;
  if (plotDevice_ >= 0) gclose(plotDevice_);
  plotBuf_ = tg_smd_buffer{};
  plotDevice_ = gopen("/dev/null", 0, "SMDpixel", 64, 8);
  loadMaskColors(plotDevice_);
  plotBuf_.width = view_.visibleWidth;
  plotBuf_.height = view_.visibleHeight;
  if (plotDevice_ < 0 || tg_smd_alloc(plotDevice_, &plotBuf_) != 0) {
    // Reported, and without a buffer the view shows nothing but keeps working.
    plotBuf_ = tg_smd_buffer{};
    error(" Out of memory. ");
  }
  picture_g_->extent(view_.pictureExtent);
  picture_g_->mappingMode(1)->drawingMode(3)->clipIndicator(2);
  picture_g_->vdcExtent(view_.realLeft, view_.realBottom, 0, view_.realRight, view_.realTop, 1);
  return this;
}

// Loads two runs of 63 colours, entries 64 to 126 and 192 to 254. The table holds three floats per
// entry, hence the factor 3 in the offsets. A device without exactly 256 entries is left as it is.
void InterfVw::loadMaskColors(int device) {
  if (device < 0 || inquire_color_table_size(device) != 256) return;
  // The device's own entries stay for no data (0 and 128) and the outlines (255).
  std::vector<float> table(256 * 3, 0.0f);
  ColorMap::maskScales(table.data());
  define_color_table(device, 64, 63, table.data() + 3 * 64);
  define_color_table(device, 192, 63, table.data() + 3 * 192);
}

InterfVw* InterfVw::deallocResources() {
  if (picture_g_) picture_g_->sleep();
  if (plotDevice_ >= 0) gclose(plotDevice_);
  // The -1 marks the device as closed, so neither a second call nor the next setResources closes
  // it again.
  plotDevice_ = -1;
  plotBuf_ = tg_smd_buffer{};
  // The record is reset together with the values, because its matrix pointer refers to the
  // vector's storage.
  if (dataState_ != 1) dataCopyValues_.clear(), dataCopy_ = datamat{};
  return this;
}

// With 0, getDataAndPlotIt keeps no copy of what it draws; with another value it does, and 1 also
// lets that copy outlast deallocResources.
InterfVw* InterfVw::dataState(int32_t s) {
  dataState_ = s;
  return this;
}

InterfVw* InterfVw::createHorizScrollBar() {
  // An existing bar is kept, since keep_bar calls this on each layout in which the bar is wanted.
  if (!scroller_ || horizBar_) return this;
  horizBar_ = ScrollBar3::horizontalInterfaceFor(ScrollBar3::staticClass(), scroller_);
  if (horizBar_) horizBar_->noPageButtons();
  return this;
}

InterfVw* InterfVw::createVertScrollBar() {
  if (!scroller_ || vertBar_) return this;
  vertBar_ = ScrollBar3::verticalInterfaceFor(ScrollBar3::staticClass(), scroller_);
  // Reversed, so that the bar runs with camera y upward.
  if (vertBar_) vertBar_->directionReversed(1)->noPageButtons();
  return this;
}

InterfVw* InterfVw::setScrollParams() {
  if (!scroller_) return this;
  auto* q = rt::make<Quad>();
  q->originExtent(0, pt_make(view_.fullWidth, view_.fullHeight));
  scroller_->maxContentsArea(q);
  scroller_->contentsStart(pt_make(view_.scrollX, view_.scrollY));
  scroller_->extent(pt_make(view_.pictureWidth, view_.pictureHeight));
  scroller_->increaseUnitSize(pt_make(view_.scrollUnit, view_.scrollUnit));
  scroller_->decreaseUnitSize(pt_make(view_.scrollUnit, view_.scrollUnit));
  // Sent last, once area, start, extent and step sizes are all set, so that whoever reacts to the
  // new start reads a matching set.
  scroller_->changed(rt::sel<"contentsStart">);
  return this;
}

namespace {
// A scroll bar is made while the camera can be panned its way and freed when it cannot.
void keep_bar(InterfVw* v, ScrollBar3*& bar, bool wanted, InterfVw* (InterfVw::*make)()) {
  if (wanted) {
    (v->*make)();
  } else if (bar) {
    // Detached before it is freed. The pointer is then cleared through the reference, because
    // doLayout and the create methods take null to mean that there is no bar.
    bar->removeFromBackLayer();
    bar->free();
    bar = nullptr;
  }
}
}  // namespace

// Stacks the zoom panel, the picture and the controller panel from top to bottom, each centred in
// a common width. With a window width of 512, a picture 400 wide and a panel 600 wide, the width
// is max(max(512, 408), 604) = 604 and the picture starts at (604 - 400) / 2 = 102. Bars are made
// or freed first, because the picture shifts to make room for them.
InterfVw* InterfVw::doLayout() {
  Layer* area = applicationLayer();
  if (!area || !picture_g_) return this;
  if (scroller_) {
    if (view_.canPanX || view_.canPanY) setScrollParams();
    keep_bar(this, horizBar_, view_.canPanX == 1, &InterfVw::createHorizScrollBar);
    keep_bar(this, vertBar_, view_.canPanY == 1, &InterfVw::createVertScrollBar);
  }
  const int16_t top = zoomPanel_ ? int16_t(zoomPanel_->outsideHeight() + 4) : 4;
  const int16_t frameW = int16_t(std::max<int>(limits_.windowWidth, picture_g_->outsideWidth() + 8));
  const int16_t panelW = cntrlr_ ? cntrlr_->outsideWidth() : 0;
  const int16_t width = int16_t(std::max<int>(frameW, panelW + 4));
  const PT at = area->origin();
  auto place = [&](Layer* l, int16_t y) {
    l->outsideOrigin(pt_make(int16_t(pt_x(at) + (width - l->outsideWidth()) / 2), int16_t(pt_y(at) + y)));
  };
  if (zoomPanel_) place(zoomPanel_, 2);
  // While the picture plus 8 is no higher than windowHeight, the frame keeps that height, so the
  // controller panel below stays put when a zoom changes the picture's size.
  const int16_t frameH = int16_t(std::max<int>(limits_.windowHeight, picture_g_->outsideHeight() + 8));
  place(picture_g_, int16_t(top + (frameH - picture_g_->outsideHeight()) / 2));
  // The bars: the vertical one left of the picture, the horizontal one below it, the picture
  // moved over to make room for them.
  const int16_t dx = vertBar_ ? 11 : 0, dy = horizBar_ ? -11 : 0;
  picture_g_->outsideOrigin(pt_make(int16_t(picture_g_->outsideLeft() + dx), int16_t(picture_g_->outsideTop() + dy)));
  if (horizBar_) {
    // Layout runs many times, so a bar is added only if it is not in the area yet.
    if (horizBar_->backLayer() != area) area->addFrontLayer(horizBar_);
    horizBar_->outsideExtent(pt_make(picture_g_->outsideWidth(), 20));
    horizBar_->outsideOrigin(pt_make(picture_g_->outsideLeft(), int16_t(picture_g_->outsideBottom() + 2)));
    horizBar_->format();
  }
  if (vertBar_) {
    if (vertBar_->backLayer() != area) area->addFrontLayer(vertBar_);
    vertBar_->outsideExtent(pt_make(20, picture_g_->outsideHeight()));
    vertBar_->outsideOrigin(pt_make(int16_t(picture_g_->outsideLeft() - 2 - 19), picture_g_->outsideTop()));
    vertBar_->format();
  }
  int16_t bottom = int16_t(top + frameH);
  // Only a panel that lies in the application layer is placed here and adds to the height.
  if (cntrlr_ && cntrlr_->backLayer() == area) {
    place(cntrlr_, bottom);
    bottom = int16_t(bottom + cntrlr_->outsideHeight());
  }
  appLayerExtent(pt_make(width, int16_t(bottom + 4)));
  return this;
}

// Moves the view to a centre and zoom and rebuilds what the change affects. The old limits and
// view are saved first, because the two-argument setupView replaces them; if it answers 0, nothing
// on screen is touched. A shown view is left with an empty picture, so the zoom and pan methods
// follow a successful change with newData.
int32_t InterfVw::setupView(realPoint centre, int32_t zoom, int32_t keepLayout) {
  const bool shown = visible() != 0;
  const viewLimitsInfo oldLimits = limits_;
  const viewInfo oldView = view_;
  if (!setupView(centre, zoom)) return 0;
  const bool windowChanged = oldLimits.windowWidth != limits_.windowWidth || oldLimits.windowHeight != limits_.windowHeight;
  const bool pictureChanged = oldView.pictureWidth != view_.pictureWidth || oldView.pictureHeight != view_.pictureHeight;
  const bool panChanged = oldView.canPanX != view_.canPanX || oldView.canPanY != view_.canPanY;
  if (shown) {
    // keepLayout saves the layout only while window, picture size and pan directions stay the
    // same. A pan passes 1 and normally just updates the scroll values; a zoom step passes 0 and
    // is laid out again.
    const bool relaid = windowChanged || pictureChanged || panChanged || !keepLayout;
    // Erased before doLayout gives the layer its new extent, while the old area is still known.
    if (windowChanged) erase();
    setResources();
    if (relaid) doLayout();
    else setScrollParams();
    // setResources has just made a new buffer, so it is cleared before its pixels are copied to
    // the picture.
    clearPlotBuf();
    copyPlotBufToView();
    // A new layout (the picture moved, scroll bars come or go) is drawn whole.
    if (relaid) show();
  } else if (windowChanged || pictureChanged) {
    // A hidden view is sized and laid out but not drawn.
    setResources();
    doLayout();
  }
  updatePanModeButton();
  updateZoomModeButton();
  updateZoomInOutButtons();
  updateZoomReadout();
  return 1;
}

// The order matters: doLayout measures the picture whose extent allocResources has set, and
// newData draws into the buffer made there.
InterfVw* InterfVw::prepareToOpen() {
  getContext();
  allocResources();
  doLayout();
  newData();
  return this;
}

// ---- data

InterfVw* InterfVw::newData() {
  // The panel chooses the data. Without a panel, or with an answer other than 1 or 2, the cell is
  // forgotten and nothing is drawn here.
  const int32_t request = cntrlr_ ? cntrlr_->userRequest() : 0;
  if (request == 1) getPhaseData();
  else if (request == 2) getIntensityData();
  else dataCell_ = nullptr;
  if (cntrlr_) cntrlr_->getContext();
  return this;
}

// Type 3 stands for phase data and 0 for nothing shown. The resolution is set before the panel
// hears of new data, so the panel can already read it, and without data the panel is not told.
int32_t InterfVw::getPhaseData() {
  dataCell_ = ask_obj(client_, rt::sel<"phaseDataCell">);
  const int32_t got = getDataAndPlotIt();
  currentDataType_ = got ? 3 : 0;
  if (got) {
    setDataResolution();
    if (cntrlr_) cntrlr_->newData();
  }
  return got;
}

int32_t InterfVw::getIntensityData() {
  rt::Object* fringe = ask_obj(client_, rt::sel<"fringeDataCell">);
  rt::Object* intens = ask_obj(client_, rt::sel<"intensDataCell">);
  // In camera context 2 the fringe cell is shown, otherwise the intensity cell.
  dataCell_ = rt::ask_int(client_, rt::sel<"cameraContext">) == 2 ? fringe : intens;
  if (!getDataAndPlotIt()) {
    currentDataType_ = 0;
    return 0;
  }
  // A missing cell has already returned above, so this compares a real one. Fringes take the
  // instrument's resolution, intensity data its own; if both selectors answer the same object, it
  // counts as fringes.
  if (dataCell_ == fringe) currentDataType_ = 1, setInstResolution();
  else if (dataCell_ == intens) currentDataType_ = 2, setDataResolution();
  if (cntrlr_) cntrlr_->newData();
  return 1;
}

namespace {
// Answers null alike for no cell, for a cell that has no datamatPtr and for a record without
// values, so callers test one pointer. The record is not copied here.
const datamat* matrixOf(rt::Object* cell) {
  if (!cell || !cell->respondsTo(rt::sel<"datamatPtr">)) return nullptr;
  auto* m = static_cast<const datamat*>(cell->perform(rt::sel<"datamatPtr">).ptr());
  return m && m->matrix ? m : nullptr;
}
}  // namespace

// Draws the current cell's data, whole or cut to the shown part, and puts it on screen. The answer
// is 1 when there are values to show and 0 when there is no matrix or the shown part misses it.
// Without a plot buffer the cut is skipped, and a matrix alone gives 1.
int32_t InterfVw::getDataAndPlotIt() {
  BusyCursor busy;
  clearPlotBuf();
  const datamat* m = matrixOf(dataCell_);
  int32_t answer = m ? 1 : 0;
  const datamat* drawn = m;
  datamat part{};
  std::vector<int32_t> partValues;
  if (m && plotBuf_.data) {
    if (view_.visibleWidth == camera_.cameraWidth && view_.visibleHeight == camera_.cameraHeight) {
      // Peak and valley kept by the cell hold for the whole matrix, so they are used only when the
      // whole camera is shown. A cut part passes null and gets extremes of its own, which spreads
      // the greys over what is visible.
      const peakvalInfo* pv = dataCell_->respondsTo(rt::sel<"peakvalInfoPtr">)
                                  ? static_cast<const peakvalInfo*>(dataCell_->perform(rt::sel<"peakvalInfoPtr">).ptr())
                                  : nullptr;
      plotDataToBuffer(m, pv, pt_make(m->window.x, m->window.y));
    } else {
      // The origin counts from the bottom of the camera, data rows from the top. With a camera
      // height of 480, 120 visible rows and originY 60, the window starts at row 480 - 120 - 60 =
      // 300 and ends at row 419.
      const windowInfo w{view_.originX, int16_t(camera_.cameraHeight - view_.visibleHeight - view_.originY),
                         view_.visibleWidth, view_.visibleHeight};
      windowInfo both{};
      if (wn_intersect(&m->window, &w, &both) != 0 || both.width <= 0 || both.height <= 0) {
        answer = 0;
      } else {
        partValues.resize(size_t(both.width) * size_t(both.height));
        // Copies the overlap row by row. For data starting at (10, 20) with width 100 and an
        // overlap starting at (30, 25), the first value is at 5 * 100 + 20 = 520. The 64-bit row
        // number keeps the product from overflowing.
        for (int r = 0; r < both.height; ++r)
          std::memcpy(&partValues[size_t(r) * size_t(both.width)],
                      m->matrix + (int64_t(both.y + r) - m->window.y) * m->window.width + (both.x - m->window.x),
                      size_t(both.width) * sizeof(int32_t));
        part.window = both;
        part.matrix = partValues.data();
        drawn = &part;
        // The offset is the place of the overlap within the shown part, so data that starts inside
        // the view is not pushed to its corner.
        plotDataToBuffer(&part, nullptr, pt_make(int16_t(both.x - w.x), int16_t(both.y - w.y)));
      }
    }
  }
  if (answer && dataState_ != 0) {
    // The values are copied and the record pointed at the copy, because partValues ends with this
    // call. When nothing was drawn, the earlier copy stays.
    dataCopyValues_.assign(drawn->matrix, drawn->matrix + size_t(drawn->window.width) * size_t(drawn->window.height));
    dataCopy_ = datamat{};
    dataCopy_.window = drawn->window;
    dataCopy_.matrix = dataCopyValues_.data();
  }
  // Runs without data as well, so that the cleared picture replaces the previous one.
  updateView();
  return answer;
}

namespace {
// From this many values the search for the extremes is spread over the workers.
constexpr int64_t kSpreadValues = int64_t(1) << 18;
constexpr int32_t kBandRows = 16;

// Lowers (raises) an extreme shared by the bands.
void lower(std::atomic<int32_t>& to, int32_t v) {
  // A failed exchange reloads old, so the loop ends either when v is stored or when another band
  // has already stored a value as low.
  for (int32_t old = to.load(); v < old && !to.compare_exchange_weak(old, v);) {
  }
}
void raise(std::atomic<int32_t>& to, int32_t v) {
  for (int32_t old = to.load(); v > old && !to.compare_exchange_weak(old, v);) {
  }
}

}  // namespace

// Finds the largest and smallest value that carries data. It answers false and leaves both results
// untouched when the matrix is empty or holds no such value. Each band searches with local
// extremes and merges them once at its end, which keeps the shared atomics out of the inner loop.
bool iv_valid_extremes(const datamat* m, int32_t* peak, int32_t* valley) {
  const int32_t w = m->window.width, h = m->window.height;
  if (!m->matrix || w <= 0 || h <= 0) return false;
  std::atomic<int32_t> hi{INT32_MIN}, lo{INT32_MAX};
  std::atomic<bool> any{false};
  auto band = [&](int32_t first, int32_t end) {
    int32_t bandHi = INT32_MIN, bandLo = INT32_MAX;
    for (int32_t r = first; r < end; ++r) {
      const int32_t* v = m->matrix + int64_t(r) * w;
      for (int32_t c = 0; c < w; ++c) {
        const int32_t x = v[c];
        // Values from kNoDataMin up mean no data. They are replaced by INT32_MIN for the peak and
        // INT32_MAX for the valley, which can change neither.
        const bool ok = x < kNoDataMin;
        bandHi = std::max(bandHi, ok ? x : INT32_MIN);
        bandLo = std::min(bandLo, ok ? x : INT32_MAX);
      }
    }
    // Only a value with data brings the band's extremes together (a lone INT32_MIN included).
    if (bandLo > bandHi) return;
    any = true;
    raise(hi, bandHi);
    lower(lo, bandLo);
  };
  // A 512 by 512 matrix has 262144 values, exactly the threshold, and is spread; 640 by 400 gives
  // 256000 and runs here as one band. The product is taken in 64 bits.
  if (int64_t(w) * h >= kSpreadValues) u_parallel_bands(h, kBandRows, band);
  else band(0, h);
  if (!any) return false;
  *peak = hi, *valley = lo;
  return true;
}

// Scales the values to colours and writes them into the plot buffer from the given offset. Without
// given extremes it searches for them, and if no value has data the buffer stays as it was.
InterfVw* InterfVw::plotDataToBuffer(const datamat* m, const peakvalInfo* given, PT offset) {
  if (!m || !m->matrix || !plotBuf_.data) return this;
  peakvalInfo own{};
  if (!given) {
    if (!iv_valid_extremes(m, &own.peak, &own.valley)) return this;
    given = &own;
  }
  // 2000 levels of "Mask Low" between the valley and the peak (raised by one when they are equal);
  // points without data black.
  scale_.max_value = given->peak == given->valley ? given->peak + 1 : given->peak;
  // A flat matrix of 700 is scaled from 700 to 701, so the range is not zero.
  scale_.min_value = given->valley;
  scale_.high_clip = scale_.low_clip = kTgNone;
  scale_.count = int32_t(scaleEntries_.size());
  scale_.entries = scaleEntries_.data();
  tg_colors colours{};
  colours.plot_background = colours.no_data_color = blackIndex();
  tg_make_maskcolor_table(kGreySet, kGreySet + 1, &colours, &scale_);
  tg_map_to_buffer_unzoomed(m, &m->window, &colours, &scale_, &plotBuf_, pt_x(offset), pt_y(offset));
  return this;
}

InterfVw* InterfVw::clearPlotBuf() {
  if (plotBuf_.data) std::memset(plotBuf_.data, 0, size_t(rowBytes(plotBuf_.width)) * size_t(plotBuf_.height));
  return this;
}

InterfVw* InterfVw::clearView() {
  if (!visible()) return this;
  clearPlotBuf();
  return updateView();
}

InterfVw* InterfVw::copyPlotBufToView(int32_t zoom) {
  GraphicBuffer* g = picture_g_ && picture_g_->isAwake() ? picture_g_->imagePtr() : nullptr;
  if (!plotBuf_.data || !g || !g->data) return this;
  // The picture is the buffer's pixels repeated in blocks, or every n-th pixel of every n-th row
  // from the bottom-left corner; setResources sized it for the zoom.
  tg_smd_buffer picture{g->width, g->height, g->data, g->depth, g->device};
  // A zoom code of 3 or more repeats each pixel in a square block of that size, while 1 and 2 have
  // routines of their own. A negative code thins out: -3 takes every third pixel of every third
  // row.
  if (zoom >= 3) tg_smd_copy_zoom(&plotBuf_, &picture, zoom, zoom);
  else if (zoom == 2) tg_smd_copy_zoom2(&plotBuf_, &picture);
  else if (zoom == 1) tg_smd_copy(&plotBuf_, &picture);
  else tg_smd_copy_subsample(&plotBuf_, &picture, -zoom, -zoom);
  return this;
}

// Figures are drawn after the pixels, which would otherwise cover them, and the finished picture
// then goes to the screen in one step.
InterfVw* InterfVw::updateView() {
  if (!visible() || !picture_g_ || !picture_g_->isAwake()) return this;
  copyPlotBufToView();
  figuresToView();
  picture_g_->memoryToScreen();
  return this;
}

// ---- zoom

namespace {
// Zoom codes run -3, -2, 1, 2, 4, 8 and so on: positive codes enlarge, negative ones reduce. 0 and
// -1 are stepped over, since -1 would only be 1:1 again. stepOut walks the same row backwards.
int32_t stepIn(int32_t z) { return z < -2 ? z + 1 : z == -2 ? 1 : 2 * z; }
int32_t stepOut(int32_t z) { return z >= 2 ? z / 2 : z == 1 ? -2 : z - 1; }
// An x of FLT_MAX means that no zoom centre is set; the buttons and keys then use the centre of
// the view, the wheel the pointer's position.
bool noCentre(realPoint p) { return p.x >= FLT_MAX; }
}  // namespace

int32_t InterfVw::zoomInOnCenterPnt(realPoint centre) {
  const int32_t z = stepIn(view_.zoomCode);
  // With maxZoom 8, a step in from 8 would give 16 and is refused. The 0 tells the caller that the
  // view did not change and no data need be drawn again.
  if (z > limits_.maxZoom) return 0;
  return setupView(centre, z, 0);
}

int32_t InterfVw::zoomOutOnCenterPnt(realPoint centre) {
  const int32_t z = stepOut(view_.zoomCode);
  if (z < limits_.minZoom) return 0;
  return setupView(centre, z, 0);
}

int32_t InterfVw::zoomOutMax() {
  // Already at the smallest zoom: the 0 spares setZoomMode a needless newData.
  if (view_.zoomCode == limits_.minZoom) return 0;
  setupView({0, 0}, limits_.minZoom, 0);
  return 1;
}

realPoint InterfVw::getViewCenterPnt() const {
  return calcCenterPntForOriginAndExtent(pt_make(view_.originX, view_.originY),
                                         pt_make(view_.visibleWidth, view_.visibleHeight));
}

InterfVw* InterfVw::zoomIn() {
  realPoint c = getZoomCenterPnt();
  if (noCentre(c)) c = getViewCenterPnt();
  if (zoomInOnCenterPnt(c)) newData();
  return this;
}

InterfVw* InterfVw::zoomOut() {
  realPoint c = getZoomCenterPnt();
  if (noCentre(c)) c = getViewCenterPnt();
  if (zoomOutOnCenterPnt(c)) newData();
  return this;
}

// Turning the mode off also zooms all the way out. The wheel, the zoom keys and the + and -
// buttons work only while the mode is on.
InterfVw* InterfVw::setZoomMode(int32_t on) {
  if (on) {
    zoomMode_ = 1;
  } else {
    zoomMode_ = 0;
    if (zoomOutMax()) newData();
  }
  updateZoomModeButton();
  updateZoomInOutButtons();
  return this;
}

InterfVw* InterfVw::updateZoomModeButton() {
  if (!zoomButton_) return this;
  // With a single zoom level there is nothing to switch, so the button is disabled and shown
  // unlit.
  if (limits_.minZoom == limits_.maxZoom) {
    zoomButton_->deactivate();
    zoomButton_->unhighlight();
    return this;
  }
  zoomButton_->activate();
  if (zoomMode_) zoomButton_->highlight();
  else zoomButton_->unhighlight();
  return this;
}

InterfVw* InterfVw::updateZoomInOutButtons() {
  if (!zoomInButton_ || !zoomOutButton_) return this;
  const int32_t z = view_.zoomCode;
  if (!zoomMode_) {
    zoomInButton_->deactivate();
    zoomOutButton_->deactivate();
    return this;
  }
  // With maxZoom 8 the button stays active at 4, whose next step is 8, and goes off at 8. Below 1
  // it stays active, and zoomInOnCenterPnt tests the limit.
  if (z >= 1 && 2 * z > limits_.maxZoom) zoomInButton_->deactivate();
  else zoomInButton_->activate();
  if (z > limits_.minZoom) zoomOutButton_->activate();
  else zoomOutButton_->deactivate();
  return this;
}

// Gives camera pixels to picture pixels: code 4 reads "1:4", code -3 reads "3:1".
std::string InterfVw::zoomReadoutText() const {
  const int32_t z = view_.zoomCode;
  char text[32];
  if (z == 1) std::snprintf(text, sizeof text, "%d:%d", 1, 1);
  else if (z > 1) std::snprintf(text, sizeof text, "%d:%d", 1, z);
  else std::snprintf(text, sizeof text, "%d:%d", -z, 1);
  return text;
}

InterfVw* InterfVw::updateZoomReadout() {
  if (zoomReadout_) zoomReadout_->assignSTR(zoomReadoutText().c_str());
  return this;
}

// Outside zoom mode the event goes to the base layer. In zoom mode the answer is 1 even when a
// limit stops the step, so the event counts as handled.
int32_t InterfVw::wheelAt(int32_t delta, realPoint pointer) {
  if (!zoomMode_) return Layer::mouseWheelEvent();
  realPoint c = getZoomCenterPnt();
  if (noCentre(c)) c = screenPixelToCameraPixelCoord(pointer);
  int32_t changed = 0;
  if (delta > 0) changed = zoomInOnCenterPnt(c);
  else if (delta < 0) changed = zoomOutOnCenterPnt(c);
  if (changed) newData();
  return 1;
}

int InterfVw::mouseWheelEvent() {
  const gpEvent* e = eventq_current();
  if (!e) return 0;
  return wheelAt(e->wheel_delta, {float(pt_x(e->position)), float(pt_y(e->position))});
}

// In zoom mode, key 286 or 288 with either Control key zooms in or out. Other keys, and these two
// without Control, go to the panel.
int32_t InterfVw::keyWith(int32_t key, int32_t modifiers) {
  if (zoomMode_ && (modifiers & (kModLeftControl | kModRightControl))) {
    if (key == 286) return zoomIn(), 1;
    if (key == 288) return zoomOut(), 1;
  }
  return cntrlr_ ? cntrlr_->keyboardEvent() : 0;
}

int InterfVw::keyboardEvent() {
  const gpEvent* e = eventq_current();
  return e ? keyWith(e->key_code, int32_t(e->modifiers)) : 0;
}

// ---- pan

int32_t InterfVw::panViewBy(PT d) {
  // The move is in camera pixels and stops at the camera's edges. With a camera width of 640 and
  // 160 visible, the origin stays within 0 to 480, so 30 from 470 ends at 480. max(0, ...) keeps
  // the upper bound from falling below the lower one, which std::clamp requires.
  const int32_t x = std::clamp(view_.originX + pt_x(d), 0, std::max(0, camera_.cameraWidth - view_.visibleWidth));
  const int32_t y = std::clamp(view_.originY + pt_y(d), 0, std::max(0, camera_.cameraHeight - view_.visibleHeight));
  // Already at the edge: nothing is rebuilt or drawn.
  if (x == view_.originX && y == view_.originY) return 0;
  const realPoint c = calcCenterPntForOriginAndExtent(pt_make(int16_t(x), int16_t(y)),
                                                      pt_make(view_.visibleWidth, view_.visibleHeight));
  setupView(c, view_.zoomCode, 1);
  newData();
  return 1;
}

int32_t InterfVw::panViewWithScrollBars(PT d) {
  const int32_t z = view_.zoomCode;
  int32_t dx = pt_x(d), dy = pt_y(d);
  // Scroll bars count picture pixels, panViewBy camera pixels. At zoom 4 a scroll of 20 becomes 5;
  // at -3 it becomes 60.
  if (z <= 0) dx *= -z, dy *= -z;
  else dx /= z, dy /= z;
  return panViewBy(pt_make(int16_t(dx), int16_t(dy)));
}

int32_t InterfVw::panViewWithMouse(PT d) { return panViewBy(d); }

InterfVw* InterfVw::panViewToCenter(realPoint p) {
  if (!view_.canPanX && !view_.canPanY) return this;
  // Turns the wanted centre into a move of the origin: with 160 visible and x 200 the new origin
  // is 200 - 80 = 120, less the present one. panViewBy then holds it within the camera.
  const int32_t dx = u_round_half_away<int32_t>(double(p.x) - view_.visibleWidth / 2.0) - view_.originX;
  const int32_t dy = u_round_half_away<int32_t>(double(p.y) - view_.visibleHeight / 2.0) - view_.originY;
  if (dx || dy) panViewBy(pt_make(int16_t(dx), int16_t(dy)));
  return this;
}

InterfVw* InterfVw::setPanMode(int32_t on) {
  panMode_ = on ? 1 : 0;
  if (panButton_) {
    if (panMode_) panButton_->highlight();
    else panButton_->unhighlight();
  }
  // Over the picture the pointer picks while panning and is a cross-hair otherwise.
  if (picture_g_) picture_g_->cursor(Cursor::builtin(panMode_ ? Cursor::kSelect : Cursor::kCross));
  return this;
}

InterfVw* InterfVw::updatePanModeButton() {
  if (!panButton_) {
    // Pan mode can be on without a button, so it is ended here as well once the whole camera is
    // shown; otherwise presses would go on being taken as drags.
    if (!view_.canPanX && !view_.canPanY) setPanMode(0);
    return this;
  }
  if (view_.canPanX || view_.canPanY) {
    panButton_->activate();
  } else {
    panButton_->deactivate();
    setPanMode(0);
  }
  return this;
}

// Turns pointer movement into camera pixels and keeps the remainder in sum for the next step. At
// zoom 4, two moves of 3 give 0 and then 6 / 4 = 1, with 2 left over; without the remainder a slow
// drag would not move the picture at all. At -3 a move of 5 is 15 camera pixels and leaves
// nothing.
void InterfVw::panDragStep(PT moved, int32_t sum[2]) {
  const int32_t z = view_.zoomCode;
  sum[0] = int16_t(sum[0] + pt_x(moved));
  sum[1] = int16_t(sum[1] + pt_y(moved));
  const int32_t cx = z >= 1 ? sum[0] / z : sum[0] * -z, cy = z >= 1 ? sum[1] / z : sum[1] * -z;
  if (!cx && !cy) return;
  // The picture follows the pointer: camera y grows upward while screen y grows downward.
  panViewWithMouse(pt_make(int16_t(-cx), int16_t(cy)));
  // The part used is taken off even when an edge stopped the pan, so dragging back moves the
  // picture at once.
  sum[0] -= z >= 1 ? cx * z : cx / -z;
  sum[1] -= z >= 1 ? cy * z : cy / -z;
}

InterfVw* InterfVw::performPanningWithMouse() {
  const gpEvent* e = eventq_current();
  if (!e) return this;
  PT last = e->position;
  int32_t sum[2] = {0, 0};
  // Reads events itself until the left button is up or no event is there. Other events that arrive
  // during the drag are dropped.
  for (;;) {
    EventQ::readEvent();
    e = eventq_current();
    if (!e || !e->left_down) break;
    if (e->type != kEvCursorMove) continue;
    panDragStep(pt_make(int16_t(pt_x(e->position) - pt_x(last)), int16_t(pt_y(e->position) - pt_y(last))), sum);
    last = e->position;
  }
  return this;
}

InterfVw* InterfVw::control() {
  // In pan mode a press in the picture starts a drag and the panel does not see it.
  if (panMode_) return performPanningWithMouse();
  if (cntrlr_) cntrlr_->control();
  return this;
}

// ---- live video

InterfVw* InterfVw::updateLiveModeButton() {
  if (!liveButton_) return this;
  // Live video is offered only in camera context 2 and while the panel asks for intensity data.
  if (rt::ask_int(client_, rt::sel<"cameraContext">) == 2 && cntrlr_ && cntrlr_->userRequest() == 2)
    liveButton_->activate();
  else
    liveButton_->deactivate();
  return this;
}

// performLiveMode handles events while it runs, so a second press arrives here nested inside the
// first call. It sets liveMode_ to 0 and returns, and the loop then ends and lets the first call
// finish.
InterfVw* InterfVw::toggleLiveMode() {
  if (liveButton_) liveButton_->popOut();
  liveMode_ = liveMode_ ? 0 : 1;
  if (!liveMode_) return this;  // the running loop ends at its next event
  if (liveButton_) liveButton_->highlight();
  performLiveMode();
  if (liveButton_) liveButton_->unhighlight();
  // Needed because the loop can also end by Escape or an error, with the flag still set.
  liveMode_ = 0;
  return this;
}

// Shows camera frames until Escape, a second press of the button or an error, and answers the
// error code, 0 for a normal end. It does not return in between; other input is served from inside
// the loop.
int32_t InterfVw::performLiveMode() {
  liveFrames_ = 0;
  int err = 0;
  auto* si = static_cast<sysInfo*>(client_ && client_->respondsTo(rt::sel<"sysInfoPtr">)
                                       ? client_->perform(rt::sel<"sysInfoPtr">).ptr()
                                       : nullptr);
  bool live = rt::ask_int(client_, rt::sel<"cameraContext">) == 2 && si && si->frameGrabberType != kGrabberNone;
  if (live && inst_is_in_align_mode(si, &err)) live = false;
  if (live && !err) {
    // The records are made once and resized only when the shown part changes: nothing is
    // allocated per frame.
    fbmat fb{};
    datamat frame{};
    // A mode slot outside 0 to 5 falls back to 0. Slot 2, for instance, reads its element size
    // from entry 8 and its resolution from entry 14.
    const int slot = si->acqModeSlot >= 0 && si->acqModeSlot < 6 ? si->acqModeSlot : 0;
    fb.elem_size = si->modeParams[6 + slot];
    fb.elem_res = si->modeParams[12 + slot];
    bool switched = false;
    // Acquisition running in another mode is switched off for the session. switched is set only if
    // that worked, so the end restores only what was changed here.
    if (si->acqRunning && !pl_modes_match(si)) {
      err = fg_set_live(si, 0);
      switched = err == 0;
    }
    while (!err) {
      // A reference, not a copy: a pan or zoom handled during the loop changes the window computed
      // for the next frame.
      const viewInfo& v = view_;
      const windowInfo w{v.originX, int16_t(camera_.cameraHeight - v.visibleHeight - v.originY), v.visibleWidth,
                         v.visibleHeight};
      // fb starts out empty, so the first pass sizes both records.
      if (wn_compare(&w, &fb.window) != WN_EQUAL) {
        if ((err = dm_resize_fbmat(&fb, &w, 1, 1)) != 0) break;
        if ((err = dm_resize_data(&frame, &w, 1)) != 0) break;
      }
      // The copy waits for the grabber's next frame, so the loop runs at the camera's pace.
      if (si->acqRunning) {
        err = pl_copy_fb(si, &fb);
      } else if ((err = pl_grab_frames(si, 1, 0)) == 0) {
        err = pl_copy_frame(si, &fb, 0, 1);
      }
      if (err || (err = mt_copy_fb_frame_to_data(&fb, 0, 1, &frame)) != 0) break;
      // The frame covers exactly the shown part, so the offset is 0. Its extremes are searched
      // anew, so each frame gets a grey scale of its own.
      plotDataToBuffer(&frame, nullptr, 0);
      copyPlotBufToView(v.zoomCode);
      figuresToView();
      if (picture_g_ && picture_g_->isAwake()) picture_g_->memoryToScreen();
      ++liveFrames_;
      // An event is read only when one is waiting, so the video does not stop for input. A key
      // that processEvent does not take is passed to keyboardEvent.
      if (EventQ::eventReady()) {
        EventQ::readEvent();
        const gpEvent* e = eventq_current();
        if (e && e->type == kEvKeyboard && e->key_code == kKeyEscape) break;
        if (!processEvent() && e && e->type == kEvKeyboard) keyboardEvent();
        if (!liveMode_) break;
      }
    }
    // Every way out of the loop comes through here, so both records are freed after an error too.
    dm_free_fbmat(&fb);
    dm_free_data(&frame);
    if (switched) (void)fg_set_live(si, 1);
  }
  if (err) {
    tb_printf_stderr("InterfVw: live video ended: %s\n", errorNumToText(err));
    // The dialog needs both interactive mode and an installed service; the line on stderr is
    // written in either case.
    if (interactiveMode && dialog_services.confirmError) dialog_services.confirmError(errorNumToText(err));
  }
  // Puts the stored data back in place of the last live frame, and also runs when live video could
  // not start.
  newData();
  return err;
}
