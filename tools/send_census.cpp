/*
 * Checks names against what the process registers: selectors found by scanning sources, and
 * operations bound to script keywords.
 */
#include "send_census.h"

#include <map>
#include <set>

#include "app/script/app_script_interface.h"
#include "runtime/class.h"
#include "script/session.h"

namespace sendscan {

std::vector<Send> unanswered_sends(const std::string& srcDir) {
  rt::freeze_classes();
  std::vector<Send> out;
  std::set<std::string> seen;
  for (const Send& s : scan_tree(srcDir)) {
    // The selector is marked before the lookup, so later sends of it are skipped whether or not it
    // is answered.
    if (!seen.insert(s.selector).second) continue;
    const rt::Sel op = rt::find_sel(s.selector);
    if (!op || !rt::is_operation(op)) out.push_back(s);
  }
  return out;
}

std::vector<Send> unanswered_keywords() {
  std::map<std::string, std::string> keywords;  // operation -> the keywords that bind it
  const char* operation = nullptr;
  for (int i = 0; const char* keyword = bi_app_keyword(i, &operation); ++i)
    if (!app_script_offers(operation)) {
      std::string& list = keywords[operation];
      // Keywords sharing an operation are joined by blanks: "a" then "b" gives "a b".
      list += (list.empty() ? "" : " ") + std::string(keyword);
    }
  std::vector<Send> out;
  for (const auto& [op, list] : keywords) out.push_back({op, "keyword", list});
  return out;
}

}  // namespace sendscan
