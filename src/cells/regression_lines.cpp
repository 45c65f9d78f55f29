/*
 * Builds the text lines with which a result cell enters a regression listing.
 */
#include "cells/regression_lines.h"

#include <algorithm>

#include "model/cells/cell_text.h"
#include "model/cells/data_cell.h"
#include "model/startup/abort_check.h"
#include "runtime/char_string.h"

namespace cells {

std::string value_prefix(int32_t level) { return std::string(size_t(std::clamp(level, 0, 256)), '\\') + " "; }

bool add_regression_head(DataCell* c, rt::OrdCltn* list, int32_t level) {
  // The description is fetched before the update, so it shows the cell's earlier state. Both
  // strings are freed here, also after an abort.
  rt::CharString* head = c->getCellDescrForRegressionTest(level);
  rt::CharString* err = c->updateCellForRegressionTest();
  const bool go = userAbortFlag != 1;
  if (go) add_line(list, err ? std::string(head->str()) + " (ERROR: " + err->str() + ")" : std::string(head->str()));
  head->free();
  if (err) err->free();
  return go;
}

}  // namespace cells
