// The filled plot of an 8-bit image (one unsigned byte per pixel, 256 colour levels): the live
// camera intensity of the light-level dialog. Its read-out reads the bytes.
#pragma once
#include <cstdint>

#include "views/plots/fc_plot_vw.h"

struct tg_byte_image;

class UCFcPlotVw : public FcPlotVw {
  TS_OBJECT(UCFcPlotVw)
 public:
  static constexpr int32_t kLevels = 256;
  UCFcPlotVw() = default;
  explicit UCFcPlotVw(rt::ArchiveInit a) : FcPlotVw(a) {}
  FcPlotVw* getData() override;
  FcPlotVw* initPlot() override;
  FcPlotVw* plotData() override;
  const tg_byte_image* byteImage() const { return byteImage_; }

 protected:
  int32_t valueAt(int32_t dx, int32_t dy, double* v) const override;
  bool drawsSampledPicture() const override { return false; }

 private:
  tg_byte_image* byteImage_ = nullptr;
};
