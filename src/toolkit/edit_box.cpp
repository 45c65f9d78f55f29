/*
 * Collects the settings of a one-value question through setters that return the box, so calls can
 * be chained, and then edit runs the question. The default goes into the editor first, the answer
 * source sees it there, and an accepted answer replaces it. The box owns its editor until
 * terminate or a replacement frees it.
 */
#include "toolkit/edit_box.h"

#include "model/runtime/class_def.h"
#include "toolkit/controls/string_edit.h"

TS_CLASS(EditBox, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("titleSTR:", titleSTR),
         TS_OP("promptSTR:", promptSTR), TS_OP("defaultValueSTR:", defaultValueSTR), TS_OP("editor:", editor),
         TS_OP("editor", editor), TS_OP("maxCols:", maxCols), TS_OP("format", format), TS_OP("hangOff:", hangOff),
         TS_OP("edit", edit), TS_OP("wasEscaped", wasEscaped), TS_OP("delete", deleteBox));

EditBoxAnswerFn editBoxAnswerSource = nullptr;

EditBox* EditBox::titleSTR(const char* text) {
  title_ = text ? text : "";
  return this;
}

EditBox* EditBox::promptSTR(const char* text) {
  prompt_ = text ? text : "";
  return this;
}

EditBox* EditBox::defaultValueSTR(const char* text) {
  default_ = text ? text : "";
  return this;
}

EditBox* EditBox::editor(StringEdit* e) {
  // Installing the same editor again must not free it, since the box goes on using it.
  if (editor_ && editor_ != e) editor_->free();
  editor_ = e;
  return this;
}

EditBox* EditBox::maxCols(int32_t n) {
  maxCols_ = n;
  return this;
}

EditBox* EditBox::format() { return this; }

EditBox* EditBox::hangOff(rt::Object* layer) {
  hangOff_ = layer;
  placed_ = true;
  return this;
}

EditBox* EditBox::center(PT point) {
  centre_ = point;
  hangOff_ = nullptr;
  placed_ = true;
  return this;
}

EditBox* EditBox::edit() {
  if (editor_) editor_->assignSTR(default_.c_str());
  std::string typed;
  // A null source counts as Escape: escaped_ becomes 1 and the editor keeps the default.
  bool accepted = editBoxAnswerSource && editBoxAnswerSource(*this, &typed);
  escaped_ = accepted ? 0 : 1;
  if (accepted && editor_) editor_->assignSTR(typed.c_str());
  return this;
}

void EditBox::deleteBox() { free(); }

void EditBox::terminate() {
  if (editor_) editor_->free();
  editor_ = nullptr;
  rt::Object::terminate();
}
