// The modal box that asks the user for one value: a message box whose title names what is asked
// ("Enter Text", "Enter Number", ...), whose message is the prompt, and under which a framed text
// field (the editor) offers the default value for editing. `edit` shows the box and lets the
// editor run its modal edit until Return (or a click outside) accepts or Escape cancels.
//
// Nobody can always answer: in background mode the box logs its title and prompt and the default
// stands (accepted, as Return would); without a display and without scripted input the box logs
// and ends as cancelled at once, instead of waiting for input that can never come. Scripted input
// (the modal input hook) reaches the real editor key by key.
#pragma once
#include <cstdint>
#include <string>

#include "toolkit/dialogs/msg_box.h"

class StringEdit;

class EditBox : public MsgBox {
  TS_OBJECT(EditBox)
 public:
  EditBox() = default;
  explicit EditBox(rt::ArchiveInit a) : MsgBox(a) {}

  // "new": a box titled "Enter Text" with an empty field of at most 10 characters.
  static EditBox* create(const rt::Class* cls = nullptr);

  EditBox* promptSTR(const char* text);
  // The editor's text: what is offered for editing.
  EditBox* defaultValueSTR(const char* text);
  // Installs the editor inside the frame; the box owns it from then on (the old one is freed).
  EditBox* editor(StringEdit* e);
  StringEdit* editor() const { return editor_; }
  Layer* editorFrame() const { return editorFrame_; }
  EditBox* maxRows(int32_t n);
  EditBox* maxCols(int32_t n);
  // Places the box beside the layer, or centres it on the point.
  EditBox* hangOffLayer(rt::Object* layer);
  EditBox* center(PT point);
  // Shows the box and runs the edit; the editor then holds the text.
  EditBox* edit();
  int32_t wasEscaped() const;
  // Removes and frees the box with its parts.
  void deleteBox() { deleteLayer(); }

  // What the box shows: its prompt, and the number of characters the editor takes.
  const char* prompt() const;
  int32_t columns() const;

  const char* defaultTitleSTR() const override { return "Enter Text"; }
  PT defaultExtent() const override { return pt_make(200, 100); }
  MsgBox* setSelf() override;
  MsgBox* resetApplicationLayer() override;

 protected:
  void madeNew() override;

 private:
  Layer* editorFrame_ = nullptr;
  StringEdit* editor_ = nullptr;
  int32_t escaped_ = 0;
};
