// A read-only boolean result, shown by the boolean item.
#pragma once
#include "model/cells/data_cell.h"

class BoolDC : public DataCell {
  TS_OBJECT(BoolDC)
 public:
  BoolDC() = default;
  explicit BoolDC(rt::ArchiveInit a) : DataCell(a) {}
  int32_t readOnly() const { return 1; }
  int32_t state() const { return state_; }
  // Stores a state, makes the cell valid and tells "changed"; nothing when valid and unchanged.
  BoolDC* state(int32_t s);
  const rt::Class* configClass() override;

 private:
  int32_t state_ = 0;
};
