// A self-contained scroll bar bound straight to one client layer (no scroller between): arrow
// buttons at both ends, optional page markers beside them, and a bar in the elevator between. It
// keeps its own copy of the client's data extent and visible window in contents coordinates,
// clamps every scroll to the data, rounds bar drags to whole unit sizes and tells the client to
// move its contents with scrollContents:. Its direction can be reversed (largest data first).
#pragma once
#include <cstdint>

#include "runtime/owners.h"
#include "toolkit/layers/border_layer.h"

class BitMap;
class Fixture;
class Fixture2;
class Timer;

class ScrollBar2 : public BorderLayer {
  TS_OBJECT(ScrollBar2)
 public:
  ScrollBar2() = default;
  explicit ScrollBar2(rt::ArchiveInit a) : BorderLayer(a) {}
  static ScrollBar2* create(const rt::Class* cls);
  static ScrollBar2* verticalInterfaceFor(const rt::Class* cls, Layer* client);
  static ScrollBar2* horizontalInterfaceFor(const rt::Class* cls, Layer* client);
  // The class's five images, made once.
  static const rt::Class* createImages();
  static BitMap* image(int which);

  ScrollBar2* initialize() override;
  ScrollBar2* initializeBar();
  ScrollBar2* defaultPageMarkers();
  ScrollBar2* noPageMarkers();
  Layer* client() const { return client_; }
  Layer* client(Layer* c);
  ScrollBar2* reverse(int32_t flag);
  bool isReversed() const { return reversed_ != 0; }
  ScrollBar2* barColor(DispObject* c);
  ScrollBar2* elevatorColor(DispObject* c);
  int32_t defaultDimension() { return 2 * borderWidth() + 16; }
  PT defaultExtent() const override;
  using BorderLayer::extent;
  Quad* extent(PT e) override;
  ScrollBar2* format();
  ScrollBar2* formatPageMarkers();
  ScrollBar2* formatBar();
  PT scrollBar(PT a);
  PT moveBar(PT p);
  ScrollBar2* adjustBar();
  ScrollBar2* increaseArrow();
  ScrollBar2* decreaseArrow();
  ScrollBar2* increasePage();
  ScrollBar2* decreasePage();
  ScrollBar2* pressIncreaseArrow();
  ScrollBar2* pressDecreaseArrow();
  ScrollBar2* pressUpArrowKey();
  ScrollBar2* pressDownArrowKey();
  ScrollBar2* pressLeftArrowKey();
  ScrollBar2* pressRightArrowKey();
  int elevatorAction();
  int leftButtonDown() override;
  int middleButtonDown() override { return 1; }
  int rightButtonDown() override { return 1; }
  int keyboardEvent() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  void disownLinks() override;
  void terminate() override;

  // The mapping state, for owners and tests.
  float scaleFactor() const { return scaleFactor_; }
  int16_t barPixelLength() const { return barPixelLength_; }
  int16_t elevatorStart() const { return elevatorStart_; }
  int16_t elevatorLength() const { return elevatorLength_; }
  int16_t visibleStart() const { return visibleStart_; }
  int16_t visibleEnd() const { return visibleEnd_; }
  Layer* bar() const;
  Fixture2* increaseArrowButton() const { return increaseArrowButton_; }
  Fixture2* decreaseArrowButton() const { return decreaseArrowButton_; }
  Fixture* increasePageMarker() const { return increasePageMarker_; }
  Fixture* decreasePageMarker() const { return decreasePageMarker_; }

  // Binds a new scroll bar to its client along an axis and builds its parts.
  ScrollBar2* bindTo(Layer* client, int32_t orientation);

 private:
  bool horizontal() const { return orientation_ != 0; }
  int16_t axis(PT p) const { return horizontal() ? pt_x(p) : pt_y(p); }
  PT onAxis(int v) const { return horizontal() ? pt_make(v, 0) : pt_make(0, v); }
  void tellClient(PT delta);
  // One step now, then one per 0.12 s while the trigger holds (two at once when it holds at the
  // first look).
  void repeat(ScrollBar2* (ScrollBar2::*step)(), bool (*trigger)(int32_t key), int32_t key);

  rt::Watch<Layer> client_;  // served, not owned: whoever placed the client frees it
  int16_t orientation_ = 0;
  int16_t barPixelLength_ = 0;
  int16_t elevatorStart_ = 0;
  int16_t elevatorLength_ = 0;
  float scaleFactor_ = 1;
  int16_t dataStart_ = 0;
  int16_t dataEnd_ = 0;
  int16_t visibleStart_ = 0;
  int16_t visibleEnd_ = 0;
  Fixture2* increaseArrowButton_ = nullptr;
  Fixture2* decreaseArrowButton_ = nullptr;
  Fixture* increasePageMarker_ = nullptr;
  Fixture* decreasePageMarker_ = nullptr;
  BorderLayer* bar_ = nullptr;
  int32_t reversed_ = 0;
  Timer* timer_ = nullptr;
};
