// The solid plot's control panel: a working copy of the colour set, the view (from the top or
// oblique) and the zoom that the plot draws with while the panel is open. "Colors" and "View"
// step to the next value, "Zoom" latches; "Update" redraws with the copy, "Reset" reloads it and
// redraws, "Set" stores it.
#pragma once
#include <array>
#include <cstdint>

#include "views/plots/plot_vw.h"

class Button;

class SdCntrlPnl : public PCntrlPnl {
  TS_OBJECT(SdCntrlPnl)
 public:
  static constexpr int kButtons = 6;
  enum : int8_t { kUpdate, kReset, kSet, kColors, kView, kZoom };
  SdCntrlPnl() = default;
  explicit SdCntrlPnl(rt::ArchiveInit a) : PCntrlPnl(a) {}
  StdVw* createLayers() override;
  SdCntrlPnl* initLayers();
  PCntrlPnl* reset() override;

  int32_t colorSetIndex() const { return colorSetIndex_; }
  int32_t plotType() const { return plotType_; }
  int32_t zoomOn() const { return zoomOn_; }
  static const char* plotTypeName(int32_t type);

  SdCntrlPnl* saveChanges();
  SdCntrlPnl* userPushed(Button* b);
  SdCntrlPnl* nextColorSet();
  SdCntrlPnl* nextPlotType();
  SdCntrlPnl* toggleZoomMode() { return zoomOn_ = zoomOn_ == 0 ? 1 : 0, this; }
  void terminate() override;

  Button* button(int i) const { return i >= 0 && i < kButtons ? buttons_[size_t(i)] : nullptr; }

 private:
  std::array<Button*, kButtons> buttons_{};
  int32_t colorSetIndex_ = 0;
  int32_t plotType_ = 0;
  int32_t zoomOn_ = 0;
};
