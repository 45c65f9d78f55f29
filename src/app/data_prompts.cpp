// The toolkit's fields behind the data operations' questions, centred on the desktop.
#include "app/data_prompts.h"

#include "toolkit/controls/fname_edit.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/string_edit.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/layers/base_layer.h"

namespace {

// Puts the layer's middle on the display's centre: with the centre at x 640, a layer 200 wide
// starts at 540. Without a current desktop the layer stays where it is.
template <class L>
void centre(L* layer) {
  if (BaseLayer* desk = BaseLayer::current()) {
    const PT c = desk->displayCenter();
    layer->outsideOrigin(pt_make(pt_x(c) - layer->outsideWidth() / 2, pt_y(c) - layer->outsideHeight() / 2));
  }
}

// Writes *out only when the field was not left with Escape, and reads both the escape state and
// the value before the field is freed.
bool fieldNumber(const char* description, double dflt, double lo, double hi, double* out) {
  NumField* field = NumField::descrSTRNumberMinMax(description, dflt, lo, hi);
  centre(field);
  field->edit();
  const bool ok = !field->wasEscaped();
  if (ok) *out = field->asDouble();
  field->free();
  return ok;
}

bool fieldText(const char* caption, const char* dflt, int max_chars, bool file_name, std::string* out) {
  StringEdit* edit = file_name ? StringEdit::createMaxValueSize(FNameEdit::staticClass(), max_chars)
                               : StringEdit::createMaxValueSize(StringEdit::staticClass(), max_chars);
  // The cast holds because file_name also chose FNameEdit as the class to create.
  if (file_name) static_cast<FNameEdit*>(edit)->editType(FNameEdit::kPlainName);
  edit->assignSTR(dflt ? dflt : "");
  LabelValue* box = LabelValue::verticalInterfaceForLabelSTR(edit, caption);
  centre(box);
  box->edit();
  const bool ok = !edit->wasEscaped();
  // Copied out before the box is freed; edit is not touched after that.
  if (ok) *out = edit->str();
  box->free();
  return ok;
}

bool boxDecide(const char* question) { return Dialog::decideSTR(nullptr, question) != 0; }

const DataPrompts kToolkit{&fieldNumber, &fieldText, &boxDecide};
DataPrompts current = kToolkit;

}  // namespace

DataPrompts& data_prompts() { return current; }

DataPrompts set_data_prompts(const DataPrompts* prompts) {
  const DataPrompts old = current;
  current = prompts ? *prompts : kToolkit;
  // A replacement may leave decide null, so the toolkit's box fills in and callers can call it
  // untested.
  if (!current.decide) current.decide = kToolkit.decide;
  return old;
}
