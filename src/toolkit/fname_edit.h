// The editor of file and directory names in edit boxes. Only what the input boxes use is here yet.
#pragma once
#include "toolkit/string_edit.h"

class FNameEdit : public StringEdit {
  TS_OBJECT(FNameEdit)
 public:
  FNameEdit() = default;
  // Class "maxValueSize:".
  static FNameEdit* maxValueSize(int32_t size);
  FNameEdit* editType(int32_t type);
  int32_t editType() const { return editType_; }

 private:
  int32_t editType_ = 0;
};
