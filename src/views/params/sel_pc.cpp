/*
 * Keeps an ordered list of keyed labels and one chosen position in it. Setting by key, index or
 * label, stepping, reverting and copying all pass through choose, which checks the range, marks
 * the cell valid and reports the change; removeKey and clear adjust the position themselves. The
 * index rules in memory, while the key is refreshed on saving so that copyContentsFrom can find
 * the same entry in a list built anew. Entries must be present before a choice can take effect.
 */
#include "views/params/sel_pc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/text/string_util.h"
#include "model/cells/cell_text.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

namespace {
// By name the chosen label comes as a C string; the overloaded member would be ambiguous.
rt::Value selection_text(rt::Object* self, rt::Sel, const rt::Value*) {
  return rt::Value(static_cast<SelPC*>(self)->selectionSTR());
}
// An entry's label whether or not the cell holds a choice (the choices a list offers).
rt::Value label_at(rt::Object* self, rt::Sel, const rt::Value* args) {
  const auto* c = static_cast<SelPC*>(self);
  // Compared as 64 bits before the cast, so an argument such as 4294967296 answers "" instead of
  // wrapping round to entry 0.
  const int64_t i = args[0].integer();
  return rt::Value(i >= 0 && i < c->size() ? c->labelAt(int32_t(i)) : "");
}
}  // namespace

// entries_ and revertIndex_ are not among the listed fields, which is why copyContentsFrom copes
// with a source whose index has no entry behind it.
TS_CLASS(SelPC, ParamCell, TS_PARAMCELL_DESC "iiii", rt::Archivable::yes, TS_FIELDS(key_, dropDown_, maxLen_, index_),
         TS_OP("addKey:labelSTR:", addKeyLabelSTR), TS_OP("selectionKey", selectionKey),
         TS_OP("selectionKey:", selectionKey), TS_OP("selectionIndex", selectionIndex),
         TS_OP("selectionIndex:", selectionIndex), TS_OP("selectionSTR:", selectionSTR),
         rt::OpDef{"selectionSTR", 0, &selection_text, nullptr}, TS_OP("iSelectionSTR:", iSelectionSTR),
         rt::OpDef{"labelAt:", 1, &label_at, nullptr},
         TS_OP("nextSelection", nextSelection), TS_OP("prevSelection", prevSelection),
         TS_OP("nSelections", nSelections), TS_OP("dropDownMenu:", dropDownMenu),
         TS_OP("dropDownMenu", dropDownMenu), TS_OP("maxLen:", maxLen), TS_OP("maxLen", maxLen),
         TS_OP("removeKey:", removeKey), TS_OP("clear", clear), TS_OP("configClass", configClass));
TS_CLASS(SurfSelPC, SelPC, TS_PARAMCELL_DESC "iiii", rt::Archivable::yes, TS_FIELDS(), TS_FACTORY("new", newCell));

SelPC::SelPC() : dropDown_(startupSettings.dropDownMenus ? 1 : 0) {}

SelPC* SelPC::withEntries(const char* ident, const char* label, Entries entries) {
  auto* c = rt::make<SelPC>();
  c->identSTR(ident)->labelSTR(label);
  for (const auto& [k, l] : entries) c->addKeyLabelSTR(k, l);
  return c;
}

// The step must be positive, or k never passes last. First 2, last 9 and step 3 add 2, 5 and 8;
// last itself is added only when a step lands on it.
SelPC* SelPC::addNumberedKeys(int32_t first, int32_t last, int32_t step) {
  char text[16];
  for (int32_t k = first; k <= last; k += step) {
    std::snprintf(text, sizeof text, "%d", k);
    addKeyLabelSTR(k, text);
  }
  return this;
}

int32_t SelPC::indexOfKey(int32_t key) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].first == key) return static_cast<int32_t>(i);
  return -1;
}

bool SelPC::hasKey(int32_t key) const { return indexOfKey(key) >= 0; }

SelPC* SelPC::addKeyLabelSTR(int32_t key, const char* label) {
  if (hasKey(key)) return this;
  entries_.emplace_back(key, label ? label : "");
  // Counts bytes and only grows here; removeKey leaves it alone and clear sets it back to 0.
  maxLen_ = std::max<int32_t>(maxLen_, static_cast<int32_t>(entries_.back().second.size()));
  changed(rt::sel<"addKey:labelSTR:">);
  return this;
}

SelPC* SelPC::removeKey(int32_t key) {
  const int32_t at = indexOfKey(key);
  if (at < 0) return this;
  entries_.erase(entries_.begin() + at);
  // With entry 2 chosen, removing entry 0 or 1 moves the index to 1, still the same entry, while
  // removing entry 2 itself leaves the one before it chosen. Removing a chosen entry 0 gives -1,
  // and the cell stays valid.
  if (at <= index_) --index_;
  changed(rt::sel<"removeKey:">);
  return this;
}

SelPC* SelPC::clear() {
  entries_.clear();
  maxLen_ = 0;
  index_ = revertIndex_ = key_ = -1;
  setValid(0);
  changed(rt::sel<"clear">);
  return this;
}

SelPC* SelPC::choose(int32_t index, bool setsRevert) {
  // This also absorbs the -1 that indexOfKey answers for an unknown key, and a revert index that
  // was never set.
  if (index < 0 || index >= size()) return this;
  // A cell not yet valid goes on even when the index matches, since it still has to become valid.
  if (dataValid() && index == index_) return this;
  // Has to come before setValid(1), which ends the state that marks a first choice.
  if (setsRevert && !dataValid()) revertIndex_ = index;
  index_ = index;
  key_ = keyAt(index);
  setValid(1);
  changed();
  return this;
}

SelPC* SelPC::selectionIndex(int32_t index) { return choose(index, true); }
SelPC* SelPC::selectionKey(int32_t key) { return choose(indexOfKey(key), true); }

int32_t SelPC::selectionKey() const { return index_ >= 0 && index_ < size() ? keyAt(index_) : -1; }

SelPC* SelPC::selectionSTR(const char* text) {
  for (int32_t i = 0; i < size(); ++i)
    if (strxcmp(text ? text : "", labelAt(i)) == 0) return choose(i, true);
  return this;
}

const char* SelPC::selectionSTR() const { return iSelectionSTR(index_); }

const char* SelPC::iSelectionSTR(int32_t index) const {
  return dataValid() && index >= 0 && index < size() ? labelAt(index) : "";
}

SelPC* SelPC::nextSelection() {
  if (entries_.empty()) return this;
  // With three entries, index 2 wraps to 0, and no choice (-1) starts at 0 too.
  return choose(index_ < 0 || index_ >= size() - 1 ? 0 : index_ + 1, false);
}

SelPC* SelPC::prevSelection() {
  if (entries_.empty()) return this;
  // Both index 0 and no choice lead to the last entry.
  return choose(index_ <= 0 || index_ >= size() ? size() - 1 : index_ - 1, false);
}

SelPC* SelPC::selectFirst() { return selectionIndex(0); }

SelPC* SelPC::dropDownMenu(int32_t flag) {
  // With drop-down menus turned off at startup the call is ignored, and the stored flag keeps its
  // former value.
  if (startupSettings.dropDownMenus) dropDown_ = flag ? 1 : 0;
  return this;
}

int32_t SelPC::dropDownMenu() const { return startupSettings.dropDownMenus ? dropDown_ : 0; }

SelPC* SelPC::maxLen(int32_t n) {
  maxLen_ = n;
  return this;
}

const rt::Class* SelPC::configClass() { return rt::class_named("SelVwCfg"); }

rt::CharString* SelPC::valueDescr() { return rt::CharString::sprintf("%s", dataValid() ? selectionSTR() : "?"); }

rt::CharString* SelPC::valueDescr(const char* text) {
  if (entries_.empty() || !text || std::strcmp(text, "?") == 0) return nullptr;
  // Null means the text was accepted: choose runs for its effect and the comma drops its result.
  // The first matching label wins.
  for (int32_t i = 0; i < size(); ++i)
    if (cells::labels_match(text, labelAt(i))) return choose(i, true), nullptr;
  return rt::CharString::sprintf("%s", kUnrecognized);
}

ParamCell* SelPC::revert() {
  if (dataValid() && !dataInvalidWhenFiledIn()) choose(revertIndex_, false);
  return this;
}

// A copy from a saved application names its choice twice: the key, which survives an instrument
// refilling the entries (camera modes, shutter speeds), and the index for cells whose keys moved.
ParamCell* SelPC::copyContentsFrom(ParamCell* other) {
  if (!other || !other->is<SelPC>() || !other->dataValid()) return this;
  auto* o = static_cast<SelPC*>(other);
  // A source without entries answers with its saved key_ in place of the key behind its index.
  const int32_t key = o->index_ >= 0 && o->index_ < o->size() ? o->keyAt(o->index_) : o->key_;
  // If the source has key 7 at index 1 and the keys here are 1, 3 and 7, the choice lands on index
  // 2. If 7 were absent here, index 1 would be used.
  int32_t at = o->index_ >= 0 ? indexOfKey(key) : -1;
  if (at < 0) at = o->index_;
  if (at < 0 || at >= size()) return this;
  choose(at, false);
  // choose was told to leave the revert point alone, and returns early when the entry is already
  // chosen, so the copied choice is made the revert point here.
  revertIndex_ = at;
  return this;
}

rt::Object* SelPC::fileOutFor(rt::AsciiFiler* filer) {
  if (dataValid()) revertIndex_ = index_;
  // Refreshed before the base class writes the fields: choose keeps key_ in step, but removeKey
  // moves the index without touching it.
  key_ = selectionKey();
  return ParamCell::fileOutFor(filer);
}

SurfSelPC* SurfSelPC::newCell(const rt::Class* cls) {
  // Created through cls, so a subclass that inherits this factory gets an instance of itself.
  auto* c = static_cast<SurfSelPC*>((cls ? cls : staticClass())->create());
  c->labelSTR("Remove:")->identSTR("P_REM_SURF_TYPE");
  static const std::pair<int32_t, const char*> kEntries[] = {
      {0, "None"}, {1, "Piston"}, {3, "Plane"}, {7, "Sphere"}, {15, "Cylinder"}};
  for (const auto& [k, l] : kEntries) c->addKeyLabelSTR(k, l);
  return c;
}
