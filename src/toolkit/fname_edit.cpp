/*
 * Makes file name editors with a size limit and stores an edit type on them.
 */
#include "toolkit/fname_edit.h"

#include "model/runtime/class_def.h"

TS_CLASS(FNameEdit, StringEdit, "#SS", rt::Archivable::no, TS_FIELDS(), TS_FACTORY("maxValueSize:", maxValueSize),
         TS_OP("editType:", editType), TS_OP("editType", editType));

FNameEdit* FNameEdit::maxValueSize(int32_t size) {
  auto* e = rt::make<FNameEdit>();
  // Negative sizes become 0: -5 gives 0, 80 stays 80.
  e->maxSize_ = size > 0 ? size : 0;
  return e;
}

FNameEdit* FNameEdit::editType(int32_t type) {
  editType_ = type;
  return this;
}
