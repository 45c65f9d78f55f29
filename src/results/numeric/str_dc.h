// A text result of at most 80 characters, fetched from the data source by the data operation.
#pragma once
#include "model/cells/data_cell.h"
#include "runtime/char_string.h"

class StrDC : public DataCell {
  TS_OBJECT(StrDC)
 public:
  static constexpr size_t kMaxText = 80;
  StrDC() : text_(rt::make<rt::CharString>()) {}
  explicit StrDC(rt::ArchiveInit a) : DataCell(a) {}
  int32_t readOnly() const { return 1; }
  const char* string() const { return text_ ? text_->str() : ""; }
  int32_t defaultWidth() const { return defaultWidth_; }
  StrDC* defaultWidth(int32_t w);
  // The text between quotes (or the whole text); null, or the message " Text too long. " (a new
  // text) when it exceeds 80 characters.
  rt::CharString* valueDescr(const char* text);
  DataCell* process() override;
  rt::Object* copy() override;
  void terminate() override;

 private:
  bool assign(const char* text, size_t len);
  rt::CharString* text_ = nullptr;
  int32_t defaultWidth_ = 20;
};
