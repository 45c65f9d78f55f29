/*
 * Keeps one process-wide table that numbers distinct names from 1 upwards, with 0 left for the
 * null selector. Interning appends to the names and arities in step and records the id, while the
 * lookups go back from a number to its text or colon count. Every access to the table holds its
 * lock.
 */
#include "runtime/selector.h"

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace rt {
namespace {

struct SelTable {
  std::mutex lock;
  std::deque<std::string> names;  // id - 1 -> name; a deque keeps the texts where they are
  std::deque<uint8_t> arities;
  // The keys are views into names, so a stored text must not be changed or removed.
  std::unordered_map<std::string_view, uint32_t> ids;
};

// Never destroyed: selectors are used by static destructors and exit messages.
SelTable& sel_table() {
  static SelTable* t = new SelTable;
  return *t;
}

}  // namespace

Sel intern(std::string_view name) {
  if (name.empty()) return Sel();
  SelTable& t = sel_table();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.ids.find(name);
  if (it != t.ids.end()) return Sel(it->second);
  // The text is stored first, since the key made below must view this copy and not the caller's
  // buffer.
  t.names.emplace_back(name);
  unsigned n = 0;
  for (char c : name) n += c == ':';
  t.arities.push_back(static_cast<uint8_t>(n > 255 ? 255 : n));
  auto id = static_cast<uint32_t>(t.names.size());
  t.ids.emplace(std::string_view(t.names.back()), id);
  return Sel(id);
}

Sel find_sel(std::string_view name) {
  if (name.empty()) return Sel();
  SelTable& t = sel_table();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.ids.find(name);
  return it == t.ids.end() ? Sel() : Sel(it->second);
}

const char* Sel::name() const {
  if (id_ == 0) return "";
  SelTable& t = sel_table();
  std::lock_guard<std::mutex> hold(t.lock);
  // The pointer outlives the lock because stored names are neither changed nor erased.
  return id_ <= t.names.size() ? t.names[id_ - 1].c_str() : "";
}

unsigned Sel::arity() const {
  if (id_ == 0) return 0;
  SelTable& t = sel_table();
  std::lock_guard<std::mutex> hold(t.lock);
  return id_ <= t.arities.size() ? t.arities[id_ - 1] : 0;
}

bool plausible_sel_name(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  if ((name[0] >= '0' && name[0] <= '9') || name[0] == ':') return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '$' || c == ':';
    if (!ok) return false;
  }
  return true;
}

}  // namespace rt
