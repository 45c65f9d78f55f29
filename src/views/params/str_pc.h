// The text parameter cell: a text of at most maxLen bytes (its capacity) shown in a field of
// defaultWidth characters. Not valid until a text is set; the first text set is the one revert
// goes back to, and saving the application makes the current text the revert text.
#pragma once
#include <cstdint>

#include "model/cells/param_cell.h"
#include "runtime/str.h"

class StrPC : public ParamCell {
  TS_OBJECT(StrPC)
 public:
  static constexpr const char* kTooLong = " Text value longer than allowed width. ";
  StrPC() = default;
  explicit StrPC(rt::ArchiveInit a) : ParamCell(a) {}
  StrPC(const StrPC&) = default;

  // Class "new:": an empty cell of that capacity, display width 80.
  static StrPC* newCapacity(const rt::Class* cls, int32_t capacity);
  // Sets the text when it fits and differs, or the cell is not valid yet; then valid and
  // "changed". A text longer than the capacity is refused: answers nil, the cell unchanged.
  // Virtual: a cell that names something by its text looks it up (the window-name cell).
  virtual StrPC* string(const char* text);
  const char* string() const { return text_.text(); }
  // "string:" for callers that report: nil when taken, else the refusal as a message text.
  rt::CharString* stringOrMessage(const char* text);
  // A shorter capacity cuts the current text (the revert text keeps its own).
  StrPC* maxLen(int32_t n);
  int32_t maxLen() const { return maxLen_; }
  StrPC* defaultWidth(int32_t w);
  int32_t defaultWidth() const { return width_; }
  const char* revertString() const { return revertText_.text(); }

  const rt::Class* configClass() override;
  // "?" while not valid, else the text between double quotes.
  rt::CharString* valueDescr() override;
  // A text between double or single quotes, blanks around them allowed.
  rt::CharString* valueDescr(const char* text) override;
  ParamCell* revert() override;
  ParamCell* copyContentsFrom(ParamCell* other) override;
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;

 private:
  rt::Str text_;
  rt::Str revertText_;
  int32_t maxLen_ = 0;
  int32_t width_ = 80;
};
