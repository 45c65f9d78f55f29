// The lines a result cell adds to a regression listing: its description (with the error of its
// recomputation) and the prefix of its value lines.
#pragma once
#include <cstdint>
#include <string>

class DataCell;
namespace rt {
class OrdCltn;
}

namespace cells {

// As many backslashes as the level (at most 256), then a blank.
std::string value_prefix(int32_t level);
// Describes the cell, brings it up to date and adds "descr" or "descr (ERROR: text)"; false, and
// nothing added, when the update was aborted.
bool add_regression_head(DataCell* c, rt::OrdCltn* list, int32_t level);

}  // namespace cells
