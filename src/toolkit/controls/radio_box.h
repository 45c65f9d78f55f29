// A titled group of buttons of which exactly one is pushed in. The radio box is its buttons'
// client: a push of one pushes it in and pops the others out. It lays them out in a column or a
// row, all of one size; without a border it draws a yellow group frame through its title.
#pragma once
#include <vector>

#include "toolkit/layers/border_layer.h"

class StringLayer;

class RadioBox : public BorderLayer {
  TS_OBJECT(RadioBox)
 public:
  RadioBox() = default;
  static RadioBox* create();
  static RadioBox* titleSTR(const char* text);
  RadioBox* initialize() override;
  RadioBox* title(const char* text);
  StringLayer* titleLabel() const { return titleLabel_; }
  RadioBox* addButton(Layer* button);
  const std::vector<Layer*>& buttons() const { return buttons_; }
  RadioBox* vertical(int32_t flag);
  int8_t gap() const { return gap_; }
  RadioBox* pushIn(Layer* button);
  RadioBox* userPushed(Layer* button);
  RadioBox* activate();
  RadioBox* deactivate();
  RadioBox* format();
  Layer* paintBackground() override;
  void terminate() override;

 private:
  StringLayer* titleLabel_ = nullptr;
  std::vector<Layer*> buttons_;
  int32_t vertical_ = 1;
  int8_t gap_ = 0;
};
