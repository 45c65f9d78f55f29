// A group of parameter cells shown as one menu ("Filter", "Clip", ...): a parameter cell whose
// children are added with addChild:.
#pragma once
#include "model/cells/param_cell.h"

class MnuPC : public ParamCell {
  TS_OBJECT(MnuPC)
 public:
  MnuPC() = default;
  explicit MnuPC(rt::ArchiveInit a) : ParamCell(a) {}
};
