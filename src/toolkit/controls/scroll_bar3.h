// The second self-contained scroll bar: the look and the keys of ScrollBar2, but it keeps no copy
// of the visible window. It reads the client's start whenever it places the bar, sends every
// scroll as a change of that start (positive towards the data's end, negated when reversed),
// leaves clamping to the client, and follows the pointer pixel by pixel while its bar is dragged.
#pragma once
#include <cstdint>

#include "runtime/owners.h"
#include "toolkit/layers/border_layer.h"

class Fixture;
class Fixture2;
class Timer;

class ScrollBar3 : public BorderLayer {
  TS_OBJECT(ScrollBar3)
 public:
  ScrollBar3() = default;
  explicit ScrollBar3(rt::ArchiveInit a) : BorderLayer(a) {}
  static ScrollBar3* create(const rt::Class* cls);
  static ScrollBar3* verticalInterfaceFor(const rt::Class* cls, Layer* client);
  static ScrollBar3* horizontalInterfaceFor(const rt::Class* cls, Layer* client);
  static const rt::Class* createImages();

  ScrollBar3* initialize() override;
  ScrollBar3* createComponents();
  ScrollBar3* createBar();
  ScrollBar3* createArrowButtons();
  ScrollBar3* createPageButtons();
  ScrollBar3* noPageButtons();
  Layer* client() const { return client_; }
  ScrollBar3* directionReversed(int32_t flag);
  ScrollBar3* barColor(DispObject* c);
  ScrollBar3* elevatorColor(DispObject* c);
  int32_t defaultDimension() { return 2 * borderWidth() + 16; }
  PT defaultExtent() const override;
  ScrollBar3* format();
  ScrollBar3* formatArrowButtons();
  ScrollBar3* formatPageButtons();
  ScrollBar3* formatBar();
  ScrollBar3* calcElevatorValues();
  ScrollBar3* calcDataAreaValues();
  ScrollBar3* calcScaleFactorAndBarLength();
  int32_t calcBarPosToMatchContents();
  int32_t getBarPosInElevator();
  ScrollBar3* setBarPosInElevator(int32_t p);
  ScrollBar3* moveBarBy(int32_t d);
  ScrollBar3* scrollContentsAndUpdateBar(PT d);
  ScrollBar3* scrollContentsToMatchBar();
  ScrollBar3* updateBarToMatchContents();
  ScrollBar3* moreArrow();
  ScrollBar3* lessArrow();
  ScrollBar3* morePage();
  ScrollBar3* lessPage();
  ScrollBar3* pressMoreArrow();
  ScrollBar3* pressLessArrow();
  ScrollBar3* pressUpArrowKey();
  ScrollBar3* pressDownArrowKey();
  ScrollBar3* pressLeftArrowKey();
  ScrollBar3* pressRightArrowKey();
  ScrollBar3* dragBar();
  int elevatorAction() { return 1; }
  int leftButtonDown() override;
  int middleButtonDown() override { return 1; }
  int rightButtonDown() override { return 1; }
  int keyboardEvent() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  void disownLinks() override;
  void terminate() override;

  double scaleFactor() const { return scaleFactor_; }
  int32_t barPixelLength() const { return barPixelLength_; }
  int32_t elevatorStart() const { return elevatorStart_; }
  int32_t elevatorLength() const { return elevatorLength_; }
  Layer* bar() const;
  Fixture2* moreArrowButton() const { return moreArrowButton_; }
  Fixture* morePageButton() const { return morePageButton_; }
  Fixture* lessPageButton() const { return lessPageButton_; }
  Fixture2* lessArrowButton() const { return lessArrowButton_; }

  // Binds a new scroll bar to its client along an axis and builds its parts.
  ScrollBar3* bindTo(Layer* client, int32_t orientation);

 private:
  bool horizontal() const { return orientation_ != 0; }
  int32_t axis(PT p) const { return horizontal() ? pt_x(p) : pt_y(p); }
  PT onAxis(int32_t v) const { return horizontal() ? pt_make(v, 0) : pt_make(0, v); }
  // Order A (one step, then one per 0.12 s) or order B (the step before the wait, so two at once).
  void repeat(ScrollBar3* (ScrollBar3::*step)(), bool (*trigger)(int32_t key), int32_t key, bool stepFirst);

  rt::Watch<Layer> client_;  // served, not owned: whoever placed the client frees it
  int32_t orientation_ = 0;
  int32_t barPixelLength_ = 0;
  int32_t elevatorStart_ = 0;
  int32_t elevatorLength_ = 0;
  double scaleFactor_ = 1;
  int32_t dataStart_ = 0;
  int32_t dataEnd_ = 0;
  Fixture2* moreArrowButton_ = nullptr;
  Fixture2* lessArrowButton_ = nullptr;
  Fixture* morePageButton_ = nullptr;
  Fixture* lessPageButton_ = nullptr;
  BorderLayer* bar_ = nullptr;
  int32_t reversed_ = 0;
  Timer* timer_ = nullptr;
};
