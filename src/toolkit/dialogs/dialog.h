// A message box with a row of buttons under its body: one ("OK") or two ("YES" and "NO", or the
// caller's labels). The class operations show a message and wait until it is acknowledged
// (confirm), or ask a yes-or-no question and answer whether YES was chosen (decide); the class
// remembers whether the last answer came from the Escape key. A dialog can also stay on the
// screen without a modal loop, its buttons' actions performed by its client.
//
// In background mode nobody can answer: a dialog logs its title and text and answers as Return
// would (OK, YES, "Enable") without waiting.
#pragma once
#include <cstdint>

#include "toolkit/dialogs/msg_box.h"

class Button;
class Cursor;
class DialogButton;
class LayerGroup;

// A button for a dialog's row: the label, border 2, the client; no action and no press delay.
DialogButton* newDialogButton(const char* label, rt::Object* client);

class Dialog : public MsgBox {
  TS_OBJECT(Dialog)
 public:
  Dialog() = default;
  explicit Dialog(rt::ArchiveInit a) : MsgBox(a) {}

  // ---- class operations
  static Dialog* create(const rt::Class* cls);
  static Dialog* titleSTRyesSTR(const rt::Class* cls, const char* title, const char* yes);
  static const rt::Class* confirmSTR(const rt::Class* cls, const char* text);
  static const rt::Class* confirmErrorSTR(const rt::Class* cls, const char* text);
  static const rt::Class* confirmWarningSTR(const rt::Class* cls, const char* text);
  static const rt::Class* confirmHelpSTR(const rt::Class* cls, const char* text);
  // The Sprintf forms format into 4,095 bytes; the result is shown as it is.
  static const rt::Class* confirmSprintf(const rt::Class* cls, const char* format, ...)
      __attribute__((format(printf, 2, 3)));
  static const rt::Class* confirmErrorSprintf(const rt::Class* cls, const char* format, ...)
      __attribute__((format(printf, 2, 3)));
  static const rt::Class* confirmWarningSprintf(const rt::Class* cls, const char* format, ...)
      __attribute__((format(printf, 2, 3)));
  static const rt::Class* confirmHelpSprintf(const rt::Class* cls, const char* format, ...)
      __attribute__((format(printf, 2, 3)));
  static int decideSTR(const rt::Class* cls, const char* text);
  static int decideErrorSTR(const rt::Class* cls, const char* text);
  static int decideWarningSTR(const rt::Class* cls, const char* text);
  static int decideSTRyesSTRnoSTR(const rt::Class* cls, const char* text, const char* yes, const char* no);
  static int decideErrorSTRyesSTRnoSTR(const rt::Class* cls, const char* text, const char* yes, const char* no);
  static int decideSprintf(const rt::Class* cls, const char* format, ...) __attribute__((format(printf, 2, 3)));
  static int decideErrorSprintf(const rt::Class* cls, const char* format, ...) __attribute__((format(printf, 2, 3)));
  static int decideWarningSprintf(const rt::Class* cls, const char* format, ...)
      __attribute__((format(printf, 2, 3)));
  static int enableDisableFeatureSTR(const rt::Class* cls, const char* text);
  static int32_t wasEscaped();

  // ---- instance operations
  rt::Object* client() const { return client_; }
  Dialog* client(rt::Object* c);
  Dialog* addNoButton();
  // " OK " and " Cancel ", and a message of 40 blanks in the background colour that only widens
  // the dialog (to width when that is above 0): the frame of dialogs whose content is controls.
  Dialog* okCancelWithSpacer(int16_t width = 0);
  int32_t mustDo() const { return mustDo_; }
  Dialog* mustDo(int32_t flag);
  LayerGroup* buttonGroup() const { return buttonGroup_; }
  Dialog* buttonGroup(LayerGroup* g);
  DialogButton* yesButton() const { return yesButton_; }
  DialogButton* noButton() const { return noButton_; }
  Dialog* yesButton(DialogButton* b);
  Dialog* noButton(DialogButton* b);
  rt::Sel yesSelector() const;
  Dialog* yesSelector(rt::Sel s);
  rt::Sel noSelector() const;
  Dialog* noSelector(rt::Sel s);
  Dialog* yesSTR(const char* text);
  Dialog* noSTR(const char* text);

  MsgBox* format() override;
  MsgBox* setSelf() override;
  Dialog* resetButtonGroup();
  MsgBox* resetApplicationLayer() override;
  PT defaultExtent() const override { return pt_make(200, 100); }
  LayerGroup* defaultButtonGroup();
  DialogButton* defaultYesButton();
  DialogButton* defaultNoButton();

  // The modal loop: answers the button that answered, or nil.
  DialogButton* forceResponse();
  // The pointer shown while the modal loop waits: the glasses; the dialogs that build a cell from
  // the user's choices point with the arrow.
  virtual Cursor* responseCursor();
  // Hooks of dialogs that work between events.
  virtual int loopingOn() { return 0; }
  virtual int initLoopEvent() { return 0; }
  virtual int doLoopEvent(int32_t* done);
  virtual Dialog* cleanupLoopEvent() { return this; }
  // A press in the modal loop that no button of the row took: a middle press, or a left press on
  // the title strip, moves the dialog. Dialogs with controls of their own take their presses here.
  virtual void pressOutsideButtons(PT p);

  // Whether the dialog answers Return and Escape while the desktop's loop serves it, outside any
  // modal loop of its own (the file manager's dialogs, which stay open while the user works on).
  virtual bool keysWithoutModalLoop() const { return false; }
  // A button's notice that it was clicked: its client performs its action.
  Dialog* userPushed(Button* b);
  Dialog* ignore() { return this; }

  int processEvent() override;
  int keyboardEvent() override;

 protected:
  void madeNew() override;
  static int decide(Dialog* d, const char* yes, const char* no);
  static Dialog* ofKind(const rt::Class* cls, MsgBox* (*kind)(const rt::Class*, const char*), const char* text);
  void press(Button* b);
  DialogButton* newButton(const char* label);

  rt::Object* client_ = nullptr;
  DialogButton* yesButton_ = nullptr;
  DialogButton* noButton_ = nullptr;
  LayerGroup* buttonGroup_ = nullptr;
  int32_t singleButton_ = 1;
  int32_t mustDo_ = 0;
};
