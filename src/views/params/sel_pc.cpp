#include "views/params/sel_pc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/class.h"
#include "runtime/class_def.h"

#define TS_PARAMCELL_DESC "#SS@@@@@iiic"
TS_CLASS(SelPC, ParamCell, TS_PARAMCELL_DESC "iii", rt::Archivable::yes, TS_FIELDS(key_, dropDown_, maxLen_),
         TS_OP("addKey:labelSTR:", addKeyLabelSTR), TS_OP("selectionKey", selectionKey),
         TS_OP("selectionKey:", selectionKey), TS_OP("dropDownMenu:", dropDownMenu), TS_OP("maxLen:", maxLen),
         TS_OP("removeKey:", removeKey));
TS_CLASS(SurfSelPC, SelPC, TS_PARAMCELL_DESC "iii", rt::Archivable::yes, TS_FIELDS(), TS_FACTORY("new", newCell));

SelPC* SelPC::withEntries(const char* ident, const char* label, Entries entries) {
  auto* c = rt::make<SelPC>();
  c->identSTR(ident)->labelSTR(label);
  for (const auto& [k, l] : entries) c->addKeyLabelSTR(k, l);
  return c;
}

SelPC* SelPC::addNumberedKeys(int32_t first, int32_t last, int32_t step) {
  char text[16];
  for (int32_t k = first; k <= last; k += step) {
    std::snprintf(text, sizeof text, "%d", k);
    addKeyLabelSTR(k, text);
  }
  return this;
}

bool SelPC::hasKey(int32_t key) const {
  for (const auto& e : entries_)
    if (e.first == key) return true;
  return false;
}

SelPC* SelPC::addKeyLabelSTR(int32_t key, const char* label) {
  if (hasKey(key)) return this;
  entries_.emplace_back(key, label ? label : "");
  maxLen_ = std::max<int32_t>(maxLen_, static_cast<int32_t>(entries_.back().second.size()));
  changed();
  return this;
}

SelPC* SelPC::removeKey(int32_t key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if (it->first == key) {
      entries_.erase(it);
      if (key_ == key) {
        key_ = entries_.empty() ? -1 : entries_.front().first;
        if (!entries_.empty()) changed();
      }
      return this;
    }
  return this;
}

SelPC* SelPC::selectionKey(int32_t key) {
  if (!hasKey(key)) return this;
  key_ = key;
  setValid(1);
  changed();
  return this;
}

SelPC* SelPC::selectFirst() { return entries_.empty() ? this : selectionKey(entries_.front().first); }

SelPC* SelPC::dropDownMenu(int32_t flag) {
  dropDown_ = flag ? 1 : 0;
  return this;
}
SelPC* SelPC::maxLen(int32_t n) {
  maxLen_ = n;
  return this;
}

const char* SelPC::selectionLabel() const {
  for (const auto& e : entries_)
    if (e.first == key_) return e.second.c_str();
  return "";
}

rt::CharString* SelPC::valueDescr() { return dataValid() ? rt::CharString::sprintf("%s", selectionLabel()) : nullptr; }

// Entries are picked by label, compared without surrounding blanks.
rt::CharString* SelPC::valueDescr(const char* text) {
  std::string want = text ? text : "";
  auto trim = [](std::string s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  };
  want = trim(want);
  for (const auto& e : entries_)
    if (trim(e.second) == want) {
      selectionKey(e.first);
      return nullptr;
    }
  return rt::CharString::sprintf(" Unknown selection \"%s\". ", want.c_str());
}

ParamCell* SelPC::copyContentsFrom(ParamCell* other) {
  if (other && other->is<SelPC>()) selectionKey(static_cast<SelPC*>(other)->key_);
  return this;
}

SurfSelPC* SurfSelPC::newCell(const rt::Class* cls) {
  auto* c = static_cast<SurfSelPC*>((cls ? cls : staticClass())->create());
  c->labelSTR("Remove:")->identSTR("P_REM_SURF_TYPE");
  static const std::pair<int32_t, const char*> kEntries[] = {
      {0, "None"}, {1, "Piston"}, {3, "Plane"}, {7, "Sphere"}, {15, "Cylinder"}};
  for (const auto& [k, l] : kEntries) c->addKeyLabelSTR(k, l);
  return c;
}
