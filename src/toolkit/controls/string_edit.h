// The editable one-line text field. A text layer that the user clicks to edit in place, or that a
// caller pops up at a point to ask for a text. Editing is modal: activate copies the text into an
// edit buffer, shows it selected and reads the event queue itself until the user accepts (Return,
// a click outside) or cancels (Escape, Ctrl+C, a right click). An accepted text is validated
// (subclasses narrow what is valid), refused texts are reported beside the field and editing goes
// on; an accepted text is assigned and the dependents hear "assignSTR:" exactly once. Control keys
// act and never insert text; password fields draw no characters and wipe their buffers.
#pragma once
#include <cstdint>
#include <string>

#include "toolkit/controls/string_layer.h"

class Timer;
class StringEdit;

// Shows a refused entry's message next to the field and waits until the user has read it. Tests
// and headless runs replace it; the default puts up the error message box.
using FieldMessageFn = void (*)(StringEdit* field, const char* message);
extern FieldMessageFn fieldMessageBox;
// The default of fieldMessageBox (defined with the message boxes, which are made of fields).
void field_message_box(StringEdit* field, const char* message);
// Whether l is a message box; its title layer into *title when it is.
bool message_box_title(Layer* l, Layer** title);

// The two ways an owner runs an entry. In place: the layer is put on the root layer when it has
// no back layer, moved inside it, shown for the edit and taken away again as it was; the entry
// itself is `edit`'s. As a pop-up at a point: editing enabled for the edit, the screen under the
// layer saved and put back, the enabling restored.
void edit_in_place(Layer* layer, void (*edit)(Layer*));
void edit_popped_up(StringLayer* layer, PT at);

class StringEdit : public StringLayer {
  TS_OBJECT(StringEdit)
 public:
  static constexpr int32_t kDefaultBufferSize = 80;

  StringEdit() = default;
  explicit StringEdit(rt::ArchiveInit a) : StringLayer(a) {}

  // ---- factories (each makes an instance of the receiving class)
  static StringEdit* create(const rt::Class* cls);
  static StringEdit* createMaxValueSize(const rt::Class* cls, int32_t n);
  // A field that holds at most as many characters as its first text.
  static StringEdit* str(const rt::Class* cls, const char* text);
  static StringEdit* strMaxValueSize(const rt::Class* cls, const char* text, int32_t n);
  using StringLayer::str;

  StringEdit* initialize() override;

  // ---- size and modes
  int32_t maxValueSize() const { return maxValueSize_; }
  int32_t maxSize() const { return maxValueSize_; }
  StringEdit* maxValueSize(int32_t n);
  PT defaultExtent() const override;
  int32_t defaultBufferSize() const { return kDefaultBufferSize; }
  StringEdit* createBuffer(int32_t n);
  StringEdit* createAsterisks(int32_t n);
  StringEdit* setPasswordMode(int32_t on);
  int32_t getPasswordMode() const { return passwordMode_; }
  int32_t passwordMode() const { return passwordMode_; }
  StringEdit* setNoEntryOK(int32_t on);
  int32_t getNoEntryOK() const { return noEntryOK_; }
  StringEdit* enableEditing();
  StringEdit* disableEditing();
  int32_t isEnabled() const { return editingEnabled_; }
  int32_t wasEscaped() const { return wasEscaped_; }
  int32_t insertMode() const { return insertMode_; }
  int32_t editingActive() const { return editingActive_; }
  int32_t cursorPos() const { return cursorPos_; }
  int32_t selectionEnd() const { return selectionEnd_; }
  // The text being edited (empty before the first edit).
  const char* editBuffer() const { return editBuffer_ ? editBuffer_ : ""; }
  // What the field shows of its text: the text, or one asterisk per character in password mode.
  std::string shownText() const;

  // ---- editing
  StringEdit* edit();
  StringEdit* editAt(PT p);
  virtual StringEdit* activate();
  // The parts of activate, apart for scripted use: the start (the whole text selected), one key
  // (the current keyboard event), one mouse selection, the end (acceptance or cancellation).
  StringEdit* beginEdit();
  StringEdit* processKey();
  StringEdit* processKeyCode(int32_t character, int32_t keyCode, uint32_t modifiers);
  StringEdit* getSelection();
  // Accepting the buffer: validation; a refused text is reported and editing goes on (answers 0).
  int acceptEdit();
  StringEdit* endEdit();

  virtual int isValidCharAt(int32_t character, int32_t position);
  virtual int isValidSTR(const char* text);
  StringEdit* errorMsgSTR(const char* text);
  const char* errorMsg() const { return errorMsg_.empty() ? nullptr : errorMsg_.c_str(); }
  StringEdit* showErrorMsg();
  StringEdit* setUpBuffer();

  // ---- drawing the buffer
  StringEdit* drawTextFromToHighlight(int32_t a, int32_t b, int32_t highlight);
  StringEdit* eraseTextFromTo(int32_t a, int32_t b);
  StringEdit* updateTextFromToEraseHighlight(int32_t a, int32_t b, int32_t erase, int32_t highlight);
  StringEdit* undoSelection();
  StringEdit* deleteSelection();
  StringEdit* addChar(int32_t c);
  StringEdit* deleteChar();
  int32_t pixPosToCharPos(int32_t x) const;
  StringEdit* updateCursor(int32_t on);
  StringEdit* drawCursor() { return updateCursor(1); }
  StringEdit* eraseCursor() { return updateCursor(0); }
  StringEdit* blinkCursor();

  Layer* displayLayer() override;
  int leftButtonDown() override;
  int middleButtonDown() override { return 1; }
  int rightButtonDown() override { return 1; }
  void terminate() override;

 protected:
  void clearError() { errorMsg_.clear(); }

 private:
  void releaseBuffers();
  int32_t bufferLength() const;
  void removeCursorMark();

  Timer* blinkTimer_ = nullptr;
  std::string errorMsg_;
  char* editBuffer_ = nullptr;
  char* blankBuffer_ = nullptr;
  char* asteriskBuffer_ = nullptr;
  int32_t bufferSize_ = 0;     // characters the three buffers hold, terminator apart
  int32_t asteriskSize_ = 0;
  int32_t editingEnabled_ = 1;
  int32_t editingActive_ = 0;
  int32_t insertMode_ = 1;
  int32_t wasEscaped_ = 0;
  int32_t noEntryOK_ = 1;
  int32_t passwordMode_ = 0;
  int32_t textBackgroundIndex_ = 0;
  int32_t textForegroundIndex_ = 0;
  int32_t insertCursorIndex_ = 0;
  int32_t overwriteCursorIndex_ = 0;
  int32_t maxValueSize_ = -1;
  int32_t cursorPos_ = -1;
  int32_t selectionEnd_ = -1;
  Layer* enclosingBox_ = nullptr;  // during an edit: the message box around the field, if any
  Layer* boxTitle_ = nullptr;
};
