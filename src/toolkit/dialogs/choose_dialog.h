// The dialog in which the user picks from a list longer than one screen: a chooser shows one page
// of it, "Next" and "Prev" (and Page Down, Page Up) turn the pages, and an optional editor line
// below lets the user type a value or a pattern. Choices and edits are passed to the client by
// performing an operation name on it; "Done" performs the yes operation. The dialog keeps its own
// copy of the list, and counts are 32-bit, so any length pages correctly.
#pragma once
#include <string>
#include <vector>

#include "runtime/owners.h"
#include "toolkit/controls/chooser.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/dialogs/dialog.h"

namespace rt {
class CharString;
class OrdCltn;
}  // namespace rt
class Chooser;
class LabelValue;

class ChooseDialog : public Dialog {
  TS_OBJECT(ChooseDialog)
 public:
  ChooseDialog() = default;
  static ChooseDialog* rowsColsChoiceLen(const rt::Class* cls, int32_t rows, int32_t cols, int32_t choiceLen);

  ChooseDialog* choiceSelector(rt::Sel s);
  ChooseDialog* editorSelector(rt::Sel s);
  ChooseDialog* simple(int32_t flag);
  // Copies the texts of the collection (string objects) and shows the first page.
  ChooseDialog* theItems(rt::OrdCltn* items);
  ChooseDialog* nextPage();
  ChooseDialog* prevPage();
  ChooseDialog* fillPage();
  int32_t chooseOne() const;
  ChooseDialog* chooseOne(int32_t flag);
  // One-choice mode: the selection (owned by the dialog); otherwise a new collection.
  rt::Object* itemsSelected();
  ChooseDialog* clearSelections();
  Chooser* theChooser() const { return chooser_; }
  LabelValue* editor() const { return editor_; }
  ChooseDialog* assignSTR(const char* text);
  ChooseDialog* editType(int32_t type);
  int32_t editType() const;
  int isMatch(const char* name) const;
  virtual LabelValue* defaultEditor() { return nullptr; }
  MsgBox* resetApplicationLayer() override;
  int keyboardEvent() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  ChooseDialog* userPushedKey(Button* b);
  void terminate() override;

  int32_t page() const { return page_; }
  int32_t pageCount() const { return pageCount_; }
  int32_t itemCount() const { return int32_t(items_.size()); }
  bool nextActive() const { return nextActive_; }
  bool prevActive() const { return prevActive_; }
  bool pagingShown() const { return pagingShown_ != 0; }
  DialogButton* nextButton() const { return next_; }
  DialogButton* prevButton() const { return prev_; }

 private:
  void showPaging(bool on);
  // Next and Prev drawn greyed, and taking no press, where there is no page to turn to.
  void showActive();

  // The grid and the editor line are front layers, which may be freed with them before the dialog.
  rt::Watch<Chooser> chooser_;
  rt::Watch<LabelValue> editor_;
  std::vector<std::string> items_;
  rt::OrdCltn* pageItems_ = nullptr;
  rt::CharString* selection_ = nullptr;
  DialogButton* next_ = nullptr;
  DialogButton* prev_ = nullptr;
  rt::Sel choiceSelector_{};
  rt::Sel editorSelector_{};
  int32_t page_ = 1, pageCount_ = 1, slots_ = 0;
  int32_t notificationsOn_ = 1;
  int32_t pagingShown_ = 1;
  int32_t simple_ = 0;
  bool nextActive_ = false, prevActive_ = false;
};
