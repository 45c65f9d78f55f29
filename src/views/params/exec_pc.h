// The system-command and script buttons: parameter cells without a value of their own; the
// command line or script file belongs to the item configuration that shows them.
#pragma once
#include "model/cells/param_cell.h"

class ExecPC : public ParamCell {
  TS_OBJECT(ExecPC)
 public:
  ExecPC() = default;
  explicit ExecPC(rt::ArchiveInit a) : ParamCell(a) {}
  const rt::Class* configClass() override;
};

class ScriptPC : public ParamCell {
  TS_OBJECT(ScriptPC)
 public:
  ScriptPC() = default;
  explicit ScriptPC(rt::ArchiveInit a) : ParamCell(a) {}
  const rt::Class* configClass() override;
};
