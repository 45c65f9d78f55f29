// The basic scroll bar: a trough in which a raised bar shows which fraction of some contents is
// visible and where, and a panel of two arrow buttons at the far end. It knows nothing of what it
// scrolls: it keeps the bar's length and leading edge as fractions of the trough and reports
// startScroll, positionChanged and endScroll to its dependents (a scroller turns them into
// movements of a client's contents). The bar is dragged, jumps to a click in the trough, or steps
// while an arrow button is held.
#pragma once
#include <cstdint>

#include "toolkit/layers/opaque_layer.h"

class Fixture2;
class Timer;

class ScrollBar : public OpaqueLayer {
  TS_OBJECT(ScrollBar)
 public:
  static constexpr int32_t kMinBarPixels = 9;

  ScrollBar() = default;
  explicit ScrollBar(rt::ArchiveInit a) : OpaqueLayer(a) {}
  static ScrollBar* create(const rt::Class* cls);
  static ScrollBar* newType(const rt::Class* cls, int32_t type);
  static ScrollBar* newVertical(const rt::Class* cls) { return newType(cls, 0); }
  static ScrollBar* newHorizontal(const rt::Class* cls) { return newType(cls, 1); }
  static const rt::Class* scrollBarInit();

  ScrollBar* initialize() override;
  ScrollBar* createComponents();
  ScrollBar* setType(int32_t type);
  int32_t getType() const { return type_; }
  ScrollBar* setBitmaps();
  ScrollBar* setBarLength(float x);
  float getBarLength() const { return barLength_; }
  ScrollBar* setBarEdgePosition(float x);
  float getBarEdgePosition() const { return barEdgePosition_; }
  ScrollBar* setBarPosition(float centre);
  float getBarPosition() const { return barEdgePosition_ + barLength_ / 2; }
  ScrollBar* setScrollUnit(float x);
  float getScrollUnit() const { return scrollUnit_; }
  ScrollBar* setDelay(float seconds);
  float getDelay() const { return delay_; }
  int32_t getMinDimension() const { return 20; }
  using BorderLayer::extent;
  Quad* extent(PT e) override;
  ScrollBar* format();
  ScrollBar* update(int32_t flag);
  ScrollBar* update() { return update(1); }
  ScrollBar* startScroll();
  ScrollBar* endScroll();
  ScrollBar* positionChanged() { return this; }
  ScrollBar* doMore();
  ScrollBar* doLess();
  int buttonDown();
  int leftButtonDown() override { return buttonDown(); }
  int middleButtonDown() override { return buttonDown(); }
  int rightButtonDown() override { return buttonDown(); }
  int leftButtonUp() override { return 1; }
  int middleButtonUp() override { return 1; }
  int rightButtonUp() override { return 1; }
  void disownLinks() override;
  void terminate() override;

  int16_t barPixelLength() const { return barPixelLength_; }
  int16_t barPixelPosition() const { return barPixelPosition_; }
  BorderLayer* trough() const { return trough_; }
  BorderLayer* buttonPanel() const { return buttonPanel_; }
  BorderLayer* bar() const { return bar_; }
  Fixture2* moreButton() const { return moreButton_; }
  Fixture2* lessButton() const { return lessButton_; }

 private:
  bool vertical() const { return type_ == 0; }
  int32_t axis(PT p) const { return vertical() ? pt_y(p) : pt_x(p); }
  // The trough's inside length along the axis and its inside start.
  int32_t troughLength() const;
  int32_t troughStart() const;
  void step(float direction);

  BorderLayer* trough_ = nullptr;
  BorderLayer* buttonPanel_ = nullptr;
  BorderLayer* bar_ = nullptr;
  Fixture2* moreButton_ = nullptr;
  Fixture2* lessButton_ = nullptr;
  Timer* timer_ = nullptr;
  int16_t type_ = 0;
  int16_t barPixelLength_ = 0;
  int16_t barPixelPosition_ = 0;
  float barLength_ = 1;
  float barEdgePosition_ = 0;
  float scrollUnit_ = 0.1f;
  float delay_ = 0.25f;
  int32_t reserved_ = 0;
};
