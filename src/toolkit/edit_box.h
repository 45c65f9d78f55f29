// The modal box that asks the user for one value: a title, a prompt, a default value and an
// editor. Until the toolkit draws it, the edit is answered by a replaceable answer source.
#pragma once
#include <cstdint>
#include <string>

#include "model/runtime/object.h"
#include "toolkit/platform/gp_types.h"

class StringEdit;

class EditBox : public rt::Object {
  TS_OBJECT(EditBox)
 public:
  EditBox() = default;
  EditBox(const EditBox&) = delete;

  EditBox* titleSTR(const char* text);
  EditBox* promptSTR(const char* text);
  EditBox* defaultValueSTR(const char* text);
  // Installs the editor; the box owns it from then on.
  EditBox* editor(StringEdit* e);
  StringEdit* editor() const { return editor_; }
  EditBox* maxCols(int32_t n);
  EditBox* format();
  EditBox* hangOff(rt::Object* layer);
  EditBox* center(PT point);
  // Runs the edit until Return or Escape; the editor then holds the text.
  EditBox* edit();
  int32_t wasEscaped() const { return escaped_; }
  // Removes and releases the box.
  void deleteBox();

  const std::string& title() const { return title_; }
  const std::string& prompt() const { return prompt_; }
  const std::string& defaultValue() const { return default_; }
  int32_t columns() const { return maxCols_; }
  rt::Object* hungOff() const { return hangOff_; }
  PT centre() const { return centre_; }
  bool placed() const { return placed_; }

  void terminate() override;

 private:
  std::string title_, prompt_, default_;
  StringEdit* editor_ = nullptr;
  int32_t maxCols_ = 0;
  rt::Object* hangOff_ = nullptr;
  PT centre_ = 0;
  bool placed_ = false;
  int32_t escaped_ = 0;
};

// The answer source of edit boxes: sees the box with its editor holding the default, puts the
// typed text in *typed and answers true for Return, false for Escape. While none is installed
// every edit ends as if Escape had been pressed.
using EditBoxAnswerFn = bool (*)(const EditBox& box, std::string* typed);
extern EditBoxAnswerFn editBoxAnswerSource;
