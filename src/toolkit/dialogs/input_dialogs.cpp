/*
 * Asks the user for one line of input in a modal EditBox and copies the answer into the caller's
 * buffer. The typed entry points only choose a kind, a title and a length; getInputFromUser picks
 * the editor by kind, fills and lays out the box, runs edit() and takes the text before it deletes
 * the box.
 */
#include "toolkit/dialogs/input_dialogs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/object.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_services.h"
#include "toolkit/dialogs/edit_box.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/controls/fname_edit.h"
#include "toolkit/controls/string_edit.h"

namespace {

const char* kindTitle(int kind) {
  switch (kind) {
    case INPUT_NUMBER:
      return "Enter Number";
    case INPUT_FILE_NAME:
      return "Enter File Name";
    case INPUT_DIRECTORY_NAME:
      return "Enter Directory Name";
    case INPUT_PASSWORD:
      return "Enter Password";
    default:
      return "Enter Text";
  }
}

// INPUT_TEXT and unknown kinds share the plain editor, as they share the title in kindTitle.
StringEdit* kindEditor(int kind, int max) {
  switch (kind) {
    case INPUT_NUMBER:
      return StringEdit::createMaxValueSize(nullptr, max);
    case INPUT_FILE_NAME:
    case INPUT_DIRECTORY_NAME:
      return FNameEdit::createMaxValueSize(nullptr, max)->editType(0);
    case INPUT_PASSWORD:
      return StringEdit::createMaxValueSize(nullptr, max)->setPasswordMode(1);
    default:
      return StringEdit::createMaxValueSize(nullptr, max);
  }
}

}  // namespace

void getInputFromUser(int kind, const char* title, const char* prompt, const char* default_text, int max_length,
                      char* out, rt::Object* layer) {
  // Cleared before the argument check, so a refused call does not look like a cancel; out is then
  // left unwritten.
  userAbortFlag = 0;
  if (max_length <= 0 || !out) return;
  const int max = std::min(max_length, kInputMaxLength);

  auto* box = EditBox::create();
  box->titleSTR(kindTitle(kind));
  box->editor(kindEditor(kind, max));
  // An empty or null title keeps the one kindTitle chose above.
  if (title && *title) box->titleSTR(title);
  if (prompt && *prompt) box->promptSTR(prompt);
  if (default_text && *default_text) {
    std::string d(default_text);
    // A default longer than the field is cut: with max_length 100, max is 80 and an 85-character
    // default loses its last 5.
    if (d.size() > static_cast<size_t>(max)) d.resize(max);
    box->defaultValueSTR(d.c_str());
  }
  box->maxCols(max);
  box->format();
  if (layer)
    box->hangOffLayer(layer);
  else
    box->center(desktopCenter());

  // Keys typed before the box appeared are not meant for it (scripted input is asked for only
  // once the edit waits, so none is lost here).
  EventQ::flush();
  box->edit();
  // The text is read through the box's editor, so it must be copied out before deleteBox.
  const char* text = box->editor() ? box->editor()->str() : "";
  // n is at most max, which is at most max_length, so the terminator at out[n] fits the caller's
  // max_length + 1 bytes.
  size_t n = std::min(std::strlen(text), static_cast<size_t>(max));
  std::memcpy(out, text, n);
  out[n] = '\0';
  // A cancelled box has still written its text to out; only the flag tells the two cases apart.
  if (box->wasEscaped()) userAbortFlag = 1;
  box->deleteBox();
}

void getNumberFromUser(const char* prompt, const char* default_text, int max_length, char* out, rt::Object* layer) {
  getInputFromUser(INPUT_NUMBER, "Enter Number", prompt, default_text, max_length, out, layer);
}

void getTextFromUser(const char* prompt, const char* default_text, int max_length, char* out, rt::Object* layer) {
  getInputFromUser(INPUT_TEXT, "Enter Text", prompt, default_text, max_length, out, layer);
}

void getFileNameFromUser(const char* prompt, const char* default_text, char* out, rt::Object* layer) {
  // No length is passed in, so out must hold kInputNameLength + 1, that is 21 bytes.
  getInputFromUser(INPUT_FILE_NAME, "Enter File Name", prompt, default_text, kInputNameLength, out, layer);
}

void getDirectoryNameFromUser(const char* prompt, const char* default_text, char* out, rt::Object* layer) {
  getInputFromUser(INPUT_DIRECTORY_NAME, "Enter Directory Name", prompt, default_text, kInputNameLength, out, layer);
}

void getPasswordFromUser(const char* prompt, const char* default_text, int max_length, char* out, rt::Object* layer) {
  getInputFromUser(INPUT_PASSWORD, "Enter Password", prompt, default_text, max_length, out, layer);
}
