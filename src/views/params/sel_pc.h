// The selection parameter cell, as far as the map cells need it yet: keyed entries with labels, the
// selected key (-1: none), drop-down presentation and display width. The control items that show
// and edit it come with the item layer.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "model/cells/param_cell.h"

class SelPC : public ParamCell {
  TS_OBJECT(SelPC)
 public:
  SelPC() = default;
  explicit SelPC(rt::ArchiveInit a) : ParamCell(a) {}
  SelPC(const SelPC&) = default;

  using Entries = std::initializer_list<std::pair<int32_t, const char*>>;
  // A new cell with its ident, label and entries, nothing selected.
  static SelPC* withEntries(const char* ident, const char* label, Entries entries);

  // Appends an entry; a key already present is ignored. Keeps the longest label as display width.
  SelPC* addKeyLabelSTR(int32_t key, const char* label);
  // Keys first, first + step, ... last, each labelled with its number.
  SelPC* addNumberedKeys(int32_t first, int32_t last, int32_t step);
  // Removes the entry of the key; a selection of that key falls back to the first entry.
  SelPC* removeKey(int32_t key);
  // Selects the entry of the key and tells the dependents "changed"; a key the cell lacks is ignored.
  SelPC* selectionKey(int32_t key);
  int32_t selectionKey() const { return key_; }
  // Selects the first entry.
  SelPC* selectFirst();
  SelPC* dropDownMenu(int32_t flag);
  int32_t dropDownMenu() const { return dropDown_; }
  SelPC* maxLen(int32_t n);
  int32_t maxLen() const { return maxLen_; }
  int32_t size() const { return static_cast<int32_t>(entries_.size()); }
  int32_t keyAt(int32_t i) const { return entries_[static_cast<size_t>(i)].first; }
  const char* labelAt(int32_t i) const { return entries_[static_cast<size_t>(i)].second.c_str(); }
  bool hasKey(int32_t key) const;
  // The label of the selected entry; "" with none.
  const char* selectionLabel() const;

  rt::CharString* valueDescr() override;
  rt::CharString* valueDescr(const char* text) override;
  ParamCell* copyContentsFrom(ParamCell* other) override;

 private:
  int32_t key_ = -1;
  int32_t dropDown_ = 1;
  int32_t maxLen_ = 0;
  // Entries are made by the creator, not read back from archives.
  std::vector<std::pair<int32_t, std::string>> entries_;
};

// The surface-removal selection with bit-set keys: 0 "None", 1 "Piston", 3 "Plane", 7 "Sphere",
// 15 "Cylinder", labelled "Remove:" with ident "P_REM_SURF_TYPE".
class SurfSelPC : public SelPC {
  TS_OBJECT(SurfSelPC)
 public:
  SurfSelPC() = default;
  explicit SurfSelPC(rt::ArchiveInit a) : SelPC(a) {}
  static SurfSelPC* newCell(const rt::Class* cls);
};
