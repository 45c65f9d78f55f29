// Writes a flat description of an application's cell tree: one record per visible cell with its
// process node (the data set it belongs to), category, component (the kind of item or window that
// shows it), operation and name, as tab-separated lines (code 0 with a heading, other codes
// without) or as XML blocks (code 1). The cells walk their own tree (addDataTreeDescrToCltn::::);
// the dumper classifies and formats.
#pragma once
#include <cstdint>
#include <cstdio>

#include "runtime/char_string.h"
#include "runtime/object.h"

class DataTreeDumper : public rt::Object {
  TS_OBJECT(DataTreeDumper)
 public:
  DataTreeDumper* formatCode(int32_t code);
  int32_t formatCode() const { return formatCode_; }
  // Writes the dump of the root's tree to an open file.
  rt::Object* dumpBeginningAt(rt::Object* root, FILE* file);
  rt::CharString* formatColumnHeadingsTextTsv();
  DataTreeDumper* getCellTypeInfo(rt::Object* cell, rt::CharString* component, rt::CharString* operation);
  rt::CharString* formatCellDescr(rt::CharString* node, rt::CharString* category, rt::CharString* component,
                                  rt::CharString* operation, rt::CharString* name);

 private:
  int32_t formatCode_ = 0;
};
