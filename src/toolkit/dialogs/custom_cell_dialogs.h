// The dialogs that make a custom result or a custom control: check boxes for the cell's type
// (Boolean, Text, Numeric) and, for a number, its unit quantity; OK answers a new cell of the
// checked kind with the ident the caller chose and a label numbered after it. Each box has a
// prototype cell built when the dialog is made; the cell answered is a copy the caller owns.
// The cell classes are above the toolkit, so the dialog names them and calls them by name.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/choosers/custom_cells.h"
#include "toolkit/dialogs/dialog.h"

class LabelCheckBox;
class StringLayer;

class CustomTypeDialog : public Dialog {
  TS_OBJECT(CustomTypeDialog)
 public:
  CustomTypeDialog() = default;

  // "masterModel:" of the instance; nil reports "nil masterModel" and stores nothing.
  CustomTypeDialog* masterModel(rt::Object* app);
  rt::Object* masterModel() const { return masterModel_; }

  // Runs the dialog: the new cell, or nil when the user cancels or nothing fits.
  rt::Object* newCellWithIdentSTR(const char* ident);
  // The cell the checked boxes ask for, named ident; nil when none.
  rt::Object* createNewCellWithIdentSTR(const char* ident);
  // In the modal loop, a click on a box toggles it and keeps each group exclusive.
  void pressOutsideButtons(PT p) override;
  Cursor* responseCursor() override;
  CustomTypeDialog* setDefaultCheckBoxValues();

  LabelCheckBox* checkBox(fdlg::CustomBox b) const { return boxes_[int(b)]; }
  StringLayer* unitsLabel() const { return unitsLabel_; }
  rt::Object* prototype(fdlg::CustomBox b) const { return prototypes_[int(b)]; }
  const fdlg::CustomCellChoice& choice() const { return *choice_; }

  void terminate() override;

 protected:
  static CustomTypeDialog* make(const rt::Class* cls, rt::Object* app, fdlg::CustomKind kind);
  // The click on a box: toggled by the box when released on it, then the groups kept exclusive.
  void clickBox(fdlg::CustomBox b);
  void syncBoxes();
  void buildPrototypes();
  void formatFrontLayer();
  rt::Object* unitsConverter(const char* op);

  rt::Object* masterModel_ = nullptr;
  fdlg::CustomKind kind_ = fdlg::CustomKind::Result;
  fdlg::CustomCellChoice* choice_ = nullptr;
  LabelCheckBox* boxes_[8] = {};
  StringLayer* unitsLabel_ = nullptr;
  rt::Object* prototypes_[8] = {};
};

// Custom results: BoolDC, StrDC or NumDC, in no units, height, linear, lateral or angle units.
class CustomResultDialog : public CustomTypeDialog {
  TS_OBJECT(CustomResultDialog)
 public:
  CustomResultDialog() = default;
  static CustomResultDialog* masterModelNew(const rt::Class* cls, rt::Object* app);
  rt::Object* newDataCellWithIdentSTR(const char* ident) { return newCellWithIdentSTR(ident); }
};

// Custom controls: BoolPC, StrPC or NumPC, in no units, height, linear or angle units.
class CustomControlDialog : public CustomTypeDialog {
  TS_OBJECT(CustomControlDialog)
 public:
  CustomControlDialog() = default;
  static CustomControlDialog* masterModelNew(const rt::Class* cls, rt::Object* app);
  rt::Object* newParamCellWithIdentSTR(const char* ident) { return newCellWithIdentSTR(ident); }
};

class ChooseDialog;

// Makes a numeric result cell of a given ident and label after asking, in a choice dialog, for
// its unit category and, for units counted in decimals, in an input box for its internal
// precision. It has no window of its own.
class CustomCellDialog : public rt::Object {
  TS_OBJECT(CustomCellDialog)
 public:
  CustomCellDialog() = default;
  CustomCellDialog* selectDataCellClass();
  CustomCellDialog* cellClass(const rt::Class* cls);
  const rt::Class* cellClass() const { return cellClass_; }
  CustomCellDialog* masterModel(rt::Object* app);
  CustomCellDialog* identSTR(const char* text);
  CustomCellDialog* labelSTR(const char* text);
  CustomCellDialog* newDataCellOfClass(const rt::Class* cls, rt::Object* app, const char* ident, const char* label);
  // Asks and makes the cell; newCell is nil when the user cancelled.
  CustomCellDialog* createNewCell();
  CustomCellDialog* chooseDialogDone();
  CustomCellDialog* chooseDialogCancel();
  CustomCellDialog* chooseDialogNoOp() { return this; }
  rt::Object* newCell() const { return newCell_; }
  ChooseDialog* chooseDialog() const { return chooseDialog_; }
  void terminate() override;

 private:
  void closeChooser();
  const rt::Class* cellClass_ = nullptr;
  rt::Object* masterModel_ = nullptr;
  std::string ident_, label_;
  std::vector<fdlg::UnitCategory> categories_;
  ChooseDialog* chooseDialog_ = nullptr;
  rt::Object* newCell_ = nullptr;
};
