#include "views/plots/fc_circle_vw.h"

#include <cmath>

#include "analysis/texture/spectra/spectrum_view.h"
#include "core/errors.h"
#include "plots/gkernel/gprimitives.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/layers/graphic_layer.h"
#include "views/plots/fc_plot_vw_cfg.h"
#include "views/plots/fc_plot_vw_internal.h"

TS_CLASS(FcCircleVw, FcPlotVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("drawCircleAt:with:mode:", drawCircleAtWithMode));

using namespace fcplot;

// The carrier of a centred fringe spectrum, as the spectrum kernels find it (the second half of
// the rows, rings from radius 9 out), in coordinates relative to the map's window.
int psd_find_main_peak(const datamat* m, int32_t* x, int32_t* y) {
  if (!m || !x || !y) return ERR_INVALID_PARAM;
  int16_t sx = 0, sy = 0;
  if (int err = mt_strongest_ring_point(m, &sx, &sy)) return err;
  *x = sx;
  *y = sy;
  return 0;
}

PlotVw* FcCircleVw::draw() { return drawWithoutSlices(); }

void FcCircleVw::overMap() {
  if (ask_int(params(), rt::sel<"circle">) != 0) drawCircles();
}

FcCircleVw* FcCircleVw::drawCircles() {
  if (!mapPtr_) return this;
  // The sigmas are the settings of the application this plot's data belong to.
  rt::Object* app = ask_obj(cell(), rt::sel<"masterModel">);
  const int32_t w = mapWindow_.width, h = mapWindow_.height;
  const int32_t cx = w / 2, cy = h / 2;
  int32_t px = cx, py = cy;
  if (psd_find_main_peak(mapPtr_, &px, &py) != 0) return this;
  const double r = std::hypot(double(px - cx), double(py - cy));
  auto sigma = [&](rt::Sel which, double* s) {
    *s = ask_double(ask_obj(app, which), rt::sel<"number">);
    return *s >= 0 && *s < 2147483640.0;
  };
  auto mirrored = [&](int32_t* x, int32_t* y) {
    if (*x < cx && *y < cy) *x = 2 * cx - *x, *y = 2 * cy - *y;
  };
  auto packed = [](int32_t x, int32_t y) { return uint32_t(uint16_t(x)) << 16 | uint16_t(y); };
  double s = 0;
  if (sigma(rt::sel<"efiSigmaCtrPC">, &s)) drawCircleAtWithMode(packed(cx, cy), s == 0 ? r / 3 : s, 0);
  if (sigma(rt::sel<"efiSigmaAliasPC">, &s)) {
    int32_t ax = 2 * px - cx, ay = 2 * py - cy;
    mirrored(&ax, &ay);
    drawCircleAtWithMode(packed(ax, ay), s == 0 ? r / 6 : s, 0);
  }
  if (sigma(rt::sel<"efiSigmaMainPeakPC">, &s)) {
    int32_t mx = px, my = py;
    mirrored(&mx, &my);
    drawCircleAtWithMode(packed(mx, my), s == 0 ? r : s, 6);
  }
  return this;
}

FcCircleVw* FcCircleVw::drawCircleAtWithMode(uint32_t at, double radius, int32_t mode) {
  const int32_t qx = int16_t(at >> 16), qy = int16_t(at & 0xFFFF);
  if (qx > mapWindow_.x + mapWindow_.width || qy > mapWindow_.y + mapWindow_.height) return this;
  GraphicLayer* l = plotLayer();
  const int32_t dev = l ? l->memory() : -1;
  if (dev < 0) return this;
  const FcPoint p = dataPtToImagePt(FcPoint{qx, qy}, placement());
  radius = radius * magnifyFactor_ / reduceFactor_;
  setSliceVDCs();
  perimeter_color_index(dev, mode == 6 ? named(&ColorMap::whiteIndex) : named(&ColorMap::blackIndex));
  // The device keeps the exclusive-or of an earlier main-peak circle or slice; a plain circle
  // drawn in it would vanish where it crosses black, so it is drawn in replace mode.
  drawing_mode(dev, mode == 6 ? 6 : 2);
  interior_style(dev, 0, 1);
  ellipse(dev, float(radius), float(radius), float(p.x), float(p.y));
  return this;
}

void FcCircleVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  FcPlotVw::updateBecause(sender, aspect);
  if (sender && sender == controlPanel_ &&
      (aspect == rt::Sel(rt::sel<"userReset">) || aspect == rt::Sel(rt::sel<"toggleCircles">)))
    draw();
}
