// The result cells of the pole-tip and trim map cells: each a NumDC of the application that reads
// one double field of its cell.
#pragma once
#include <cstdint>

#include "runtime/object.h"

class DataCell;

struct FieldResult {
  const char* ident;
  const char* label;
  int32_t units;
  rt::Sel converter;  // the application's operation that answers the converter
  double* field;
};

// Each row as a child of the cell, in order: menu key 3, a double read through the field's
// address, the cell as its source; width and decimals when above 0 and at least 0.
void add_field_results(DataCell* cell, rt::Object* model, const FieldResult* rows, int n, int32_t width = 0,
                       int32_t prec = -1);
