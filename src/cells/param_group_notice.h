// Which parameter of a result group spoke: the group watches a row of parameter cells (a cell
// that is freed is forgotten by its watch) and learns from a notice which of them changed.
#pragma once

#include "model/cells/param_cell.h"
#include "runtime/owners.h"

// The index of the parameter cell `sender` is among `params[0..n)`, or -1 when it is none of them.
int paramGroupNotice(rt::Object* sender, const rt::Watch<ParamCell>* params, int n);
