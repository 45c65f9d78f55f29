// The operations the sources send by name, found by reading them: every selector literal
// (rt::sel<"...">), every text interned by a literal, and every operation name a table or a
// helper of a file hands to the run time (a file that interns a text it did not spell out sends
// the operation-shaped strings it holds). The registrations themselves (TS_OP, TS_FACTORY and the
// run time's own entries) are not sends. The program's registered operations are asked apart:
// this reads text only.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace sendscan {

struct Send {
  std::string selector;
  std::string kind;   // "literal", "intern" or "table"
  std::string where;  // file (relative to the scanned folder) and line, "app/app.cpp:12"
};

// The sends of one source text, in the order they stand.
std::vector<Send> scan_text(std::string_view text, const std::string& file);

// The sends of every C++ source and header below a folder, files in name order.
std::vector<Send> scan_tree(const std::string& dir);

// Whether a text has the shape the sources give operation names: a lower-case letter first, then
// letters, digits, '_' and '$', with colons between parts, and at least one capital or colon (a
// plain lower-case word in a table is more often a key or a format than an operation).
bool operation_shaped(std::string_view text);

}  // namespace sendscan
