/*
 * Feeds an 8-bit image to the filled-plot machinery of the base class. getData takes the image
 * from the cell and clears mapPtr_, initPlot sizes the colour table, and plotData paints through
 * both, so it needs the other two to have run. Without an image or its rows plotData leaves the
 * picture untouched.
 */
#include "views/plots/fc_uc_plot_vw.h"

#include "plots/tidegraph/tg_buffer.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/plots/fc_plot_vw_internal.h"

TS_CLASS(UCFcPlotVw, FcPlotVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());

FcPlotVw* UCFcPlotVw::getData() {
  FcPlotVw::getData();
  rt::Object* c = cell();
  byteImage_ = c && c->respondsTo(rt::sel<"cMatPtr">) ? static_cast<tg_byte_image*>(c->perform(rt::sel<"cMatPtr">).ptr())
                                                      : nullptr;
  // The record is no map: nothing may read it as one.
  mapPtr_ = nullptr;
  mapWindow_ = byteImage_ ? byteImage_->window : windowInfo{};
  // An image without a camera field of its own is its own field.
  if (worldExtent_ == 0 && byteImage_) worldExtent_ = pt_make(int16_t(mapWindow_.x + mapWindow_.width), int16_t(mapWindow_.y + mapWindow_.height));
  return this;
}

FcPlotVw* UCFcPlotVw::initPlot() {
  // The table is swapped before the base initPlot runs, so that call already finds 256 zeroed
  // entries.
  if (colorTable_.count != kLevels) {
    delete[] colorTable_.entries;
    colorTable_.entries = new int32_t[kLevels]();
    colorTable_.count = kLevels;
  }
  return FcPlotVw::initPlot();
}

FcPlotVw* UCFcPlotVw::plotData() {
  tg_smd_buffer img;
  if (!imageBuffer(&img) || !byteImage_ || !byteImage_->rows) return this;
  tg_image_to_buffer(byteImage_, &mapWindow_, zoomCode_, &plotColors_, &colorTable_, &img, pt_x(plotOrigin_),
                     pt_y(plotOrigin_), uint8_t(zoomOn_ ? 1 : 0));
  slicesActive_ = 0;
  return addStuff();
}

// Answers -1 without a row to read, 0 for a no-data pixel and 1 for a value; only 1 writes *v.
int32_t UCFcPlotVw::valueAt(int32_t dx, int32_t dy, double* v) const {
  if (!byteImage_ || !byteImage_->rows || !byteImage_->rows[dy]) return -1;
  const uint8_t b = byteImage_->rows[dy][dx];
  const uint8_t none = byteImage_->no_data ? *byteImage_->no_data : 248;
  if (byteImage_->has_no_data && b == none) return 0;
  *v = double(b);
  return 1;
}
