// A grid of latching text buttons of one size from which one text, or several, is picked. It
// shows at most rows x columns texts (a longer list is paged by its owner); a push latches a
// button and selects its text, a second push releases it; new selections are told to the
// dependents as "userPushed:". Counts are 32-bit.
#pragma once
#include <vector>

#include "toolkit/layers/border_layer.h"

namespace rt {
class OrdCltn;
class CharString;
}  // namespace rt
class Button;

class Chooser : public BorderLayer {
  TS_OBJECT(Chooser)
 public:
  Chooser() = default;
  static Chooser* rowsColsChoiceLen(int32_t rows, int32_t cols, int32_t choiceLen);
  // Shows the first slots texts of the collection (string objects); the collection is not kept.
  Chooser* theItems(rt::OrdCltn* items);
  Chooser* itemsSelectedSet(const std::vector<int32_t>& positions);
  // One-choice mode: a new string object or nil; otherwise a new collection of string objects in
  // the order chosen. The caller frees the answer.
  rt::Object* itemsSelected() const;
  Chooser* clearSelections();
  int32_t chooseOne() const { return chooseOne_; }
  Chooser* chooseOne(int32_t flag);
  Chooser* reportWanted(int32_t flag);
  int32_t slots() const { return slots_; }
  int32_t rows() const { return rows_; }
  int32_t columns() const { return columns_; }
  Button* buttonAt(int32_t i) const { return i >= 0 && size_t(i) < buttons_.size() ? buttons_[size_t(i)] : nullptr; }
  const std::vector<Button*>& selected() const { return selected_; }
  Chooser* userPushed(Button* b);
  Chooser* report();
  Chooser* ignore() { return this; }
  Chooser* initLayers();
  void terminate() override;

 private:
  std::vector<Button*> buttons_;
  std::vector<Button*> selected_;
  int32_t reportWanted_ = 1;
  int32_t chooseOne_ = 1;
  int32_t rows_ = 0, columns_ = 0, slots_ = 0, choiceLen_ = 0;
};
