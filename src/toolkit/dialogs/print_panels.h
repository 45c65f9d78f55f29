// The print panels a window, a plot or the desktop shows when the user asks to print it or save
// it as a file: where the output goes, the image file format and background, and for owners of
// data the choice of image or data, the text layout and an index range. A panel prints nothing:
// Print and Cancel send the operations the owner named to the owner, which then reads the
// choices, does the work and deletes the panel. The panel stays up while the main loop runs.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "toolkit/dialogs/dialog.h"
#include "toolkit/choosers/print_panel_state.h"

namespace rt {
class CharString;
}
class Button;
class DialogButton;
class LabelValue;
class NumEdit;
class RadioBox;
class RangeBox;
class StringLayer;

class PrintPanel : public Dialog {
  TS_OBJECT(PrintPanel)
 public:
  PrintPanel() = default;
  // "new": the titled panel with its boxes, laid out and centred on the desktop (not shown).
  static PrintPanel* create(const rt::Class* cls);
  const char* defaultTitleSTR() const override { return "Print Panel"; }
  PrintPanel* printSelector(rt::Sel s);
  PrintPanel* cancelSelector(rt::Sel s);
  // A press on any of the panel's buttons.
  virtual PrintPanel* pushed(rt::Object* button);
  // The action of the panel's own choice buttons: their presses come to the panel through
  // pushed, so the action itself does nothing.
  PrintPanel* none() { return this; }

 protected:
  virtual void build() {}
};

class StdPrintPanel : public PrintPanel {
  TS_OBJECT(StdPrintPanel)
 public:
  StdPrintPanel() = default;
  int32_t toPrinter() const { return state_->toPrinter(); }
  int32_t imageFileFormat() const { return state_->imageFileFormat(); }
  int32_t dataFileBgColor() const { return int32_t(state_->dataFileBgColor()); }
  int32_t printImage() const { return state_->printImage(); }
  int32_t printData() const { return state_->printData(); }
  int32_t remapColors() const { return 1; }
  // Only panels of data owners have a data format; the standard panel reports it.
  int32_t dataFileFormat();
  StdPrintPanel* setImageFileFormat(int32_t n);
  StdPrintPanel* setDataFileFormat(int32_t n);
  StdPrintPanel* reset();
  PrintPanel* pushed(rt::Object* button) override;

  // The parts, for owners that place or script them.
  Button* button(fdlg::PanelButton b) const { return buttons_[int(b)]; }
  DialogButton* defaultsButton() const { return defaults_; }
  RadioBox* destinationBox() const { return destination_; }
  RadioBox* imageFormatBox() const { return imageFormat_; }
  RadioBox* backgroundColorBox() const { return background_; }
  RadioBox* sourceBox() const { return source_; }
  RadioBox* dataFormatBox() const { return dataFormat_; }
  RangeBox* rangeBox() const { return range_; }
  const fdlg::PrintPanelState& state() const { return *state_; }
  void terminate() override;

 protected:
  void build() override;
  virtual fdlg::PanelKind kind() const { return fdlg::PanelKind::Std; }
  // Copies what was typed into the range fields to the state, and the state to the drawing.
  void pullTyped();
  void sync();
  Button* makeButton(fdlg::PanelButton b, const char* text);
  RadioBox* makeBox(const char* title, std::initializer_list<fdlg::PanelButton> buttons);

  fdlg::PrintPanelState* state_ = nullptr;
  Button* buttons_[14] = {};
  DialogButton* defaults_ = nullptr;
  RadioBox* destination_ = nullptr;
  RadioBox* imageFormat_ = nullptr;
  RadioBox* background_ = nullptr;
  RadioBox* source_ = nullptr;
  RadioBox* dataFormat_ = nullptr;
  RangeBox* range_ = nullptr;
};

class DataPrintPanel : public StdPrintPanel {
  TS_OBJECT(DataPrintPanel)
 public:
  DataPrintPanel() = default;

 protected:
  fdlg::PanelKind kind() const override { return fdlg::PanelKind::Data; }
};

class RangePrintPanel : public DataPrintPanel {
  TS_OBJECT(RangePrintPanel)
 public:
  RangePrintPanel() = default;
  // "client:": also takes the client's index range (it must answer minIndex and maxIndex).
  RangePrintPanel* clientWithRange(rt::Object* c);
  int32_t minIndex() const { return state_->minIndex(); }
  int32_t maxIndex() const { return state_->maxIndex(); }
  RangePrintPanel* minIndex(int32_t n);
  RangePrintPanel* maxIndex(int32_t n);
  RangePrintPanel* enableRange();
  RangePrintPanel* firstIndexLastIndex(int32_t a, int32_t b);
  int32_t firstIndex();
  int32_t lastIndex();

 protected:
  fdlg::PanelKind kind() const override { return fdlg::PanelKind::Range; }
};

// The "Range" box of a range panel: All or Selected, and the First and Last number fields.
class RangeBox : public BorderLayer {
  TS_OBJECT(RangeBox)
 public:
  RangeBox() = default;
  static RangeBox* create();
  Button* allButton() const { return all_; }
  Button* selectedButton() const { return selected_; }
  LabelValue* firstField() const { return first_; }
  LabelValue* lastField() const { return last_; }
  NumEdit* firstEdit() const;
  NumEdit* lastEdit() const;
  StringLayer* rangeLabel() const { return label_; }
  // Shows a state: which button is latched, the fields' labels, numbers and editing.
  void show(const fdlg::PrintPanelState& s);
  // The state the box shows: its own until a panel gives the panel's.
  RangeBox* useState(fdlg::PrintPanelState* s);
  // 1: whole numbers in both fields ("%.0f"); anything else: "%g".
  RangeBox* isInt(int32_t flag);
  // Shows a as the first number unless it is below the lowest, b as the last unless above the
  // highest.
  RangeBox* curMinCurMax(double a, double b);
  // The box's own operations, as a panel or a script sends them by name.
  RangeBox* init();
  RangeBox* minNumber(double v);
  RangeBox* maxNumber(double v);
  // The lowest and highest number either field takes from the user.
  void limitFields(double lo, double hi);
  // The bound under All or in an emptied field, else the number in the field.
  double minNumber();
  double maxNumber();
  RangeBox* reset();
  RangeBox* activate();
  RangeBox* deactivate();
  RangeBox* enableRange();
  RangeBox* disableRange();
  // All: back to All unless latched; Selected: the range made editable unless latched.
  RangeBox* userPushed(rt::Object* button);
  void terminate() override;

 private:
  // The state changed by `change`, after what was typed into the fields, then shown.
  template <class F>
  RangeBox* change(F&& f);
  fdlg::PrintPanelState* state_ = nullptr;
  bool ownsState_ = false;
  void layout();
  StringLayer* label_ = nullptr;
  Button* all_ = nullptr;
  Button* selected_ = nullptr;
  LabelValue* first_ = nullptr;
  LabelValue* last_ = nullptr;
  int8_t halfLabelHeight_ = 0;
};

// What a window does when its print panel's Print button is pressed (both families of windows
// run it): the panel is erased; the image or the data goes to the printer, or the file manager
// asks for the file and sends the window printImageTo: or printDataTo: with it. The window is
// asked by name (anyDataToPrint, printImageTo:, printDataTo:, cancelPrint); a message answered
// is shown in the error box.
void print_from_panel(rt::Object* window, StdPrintPanel* panel, rt::Object* fileManager);

// A window's image, captured from the screen, saved to the file named (in the panel's image
// format; by the name's extension without a panel) or, with no name, printed (with the printer
// dialog when useDialog is 1). The capture is in print colours unless the panel's background is
// "Color" and the destination's grey option (-imagegrey for files, -printgrey for the printer)
// is off; a script's print passes its colour (scriptColour >= 0), which asks for print colours
// when it is white. Answers nil, or the message of a failure.
// The window's print panel when it is a standard one (or a descendant), else null.
StdPrintPanel* as_std_print_panel(rt::Object* panel);
rt::CharString* print_window_image(Layer* window, StdPrintPanel* panel, rt::CharString* path, int32_t useDialog,
                                   int32_t scriptColour = -1);

// Where a window's printed text goes: the file named, or a file of our own in the user's private
// directory, which no other user can reach, sent to the printer and removed on every path.
struct PrintTarget {
  std::string name;
  FILE* file = nullptr;
  bool temporary = false;
};
// Opens the target (no name or an empty one: a temporary file). Nil, or the failure's message.
rt::CharString* print_target_open(rt::CharString* path, PrintTarget* target);
// Closes the target's file. Answers `failed` (what printing the text answered) or else a failed
// write or close as its message; on any failure a temporary file is removed.
rt::CharString* print_target_close(PrintTarget* target, rt::CharString* failed = nullptr);
// Sends a closed temporary target to the printer and removes it: the printer's error, 0 if printed.
int32_t print_target_send(PrintTarget* target, int32_t dialog);
