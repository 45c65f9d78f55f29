// The selection parameter cell: keyed entries with labels, one of them chosen by its index (-1:
// none), drop-down presentation or stepping on click, and the display width of the longest label.
// Entries are made by the cell's creator, not read from files: a file carries the chosen key and
// index, and a live cell takes the choice by key, falling back to the index when the key is gone.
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
  static constexpr const char* kUnrecognized = " Unrecognized value. ";
  SelPC();
  explicit SelPC(rt::ArchiveInit a) : ParamCell(a) {}
  SelPC(const SelPC&) = default;

  using Entries = std::initializer_list<std::pair<int32_t, const char*>>;
  // A new cell with its ident, label and entries, nothing selected.
  static SelPC* withEntries(const char* ident, const char* label, Entries entries);

  // Appends an entry; a key already present is ignored. maxLen follows the longest label added.
  SelPC* addKeyLabelSTR(int32_t key, const char* label);
  // Keys first, first + step, ... last, each labelled with its number.
  SelPC* addNumberedKeys(int32_t first, int32_t last, int32_t step);
  // Removes the entry of the key. Removing the chosen entry chooses the one before it (none when
  // it was the first); removing one before the chosen entry keeps the choice.
  SelPC* removeKey(int32_t key);
  // No entries, no choice, not valid.
  SelPC* clear();

  // Every way of choosing ends here: index set, valid, "changed" once; the current entry of a
  // valid cell changes nothing. The first choice of a cell that was not valid is its revert point.
  SelPC* selectionIndex(int32_t index);
  int32_t selectionIndex() const { return index_; }
  // Selects the entry of the key; a key the cell lacks is ignored.
  SelPC* selectionKey(int32_t key);
  // The key of the chosen entry, -1 with none.
  int32_t selectionKey() const;
  // The first label equal to the text, blanks outside quotes, case and colons aside.
  SelPC* selectionSTR(const char* text);
  // The label of the chosen entry; "" when not valid or with no choice.
  const char* selectionSTR() const;
  const char* selectionLabel() const { return selectionSTR(); }
  // The label of entry index; "" when not valid or out of range.
  const char* iSelectionSTR(int32_t index) const;
  // Steps forwards or backwards, wrapping; stepping sets no revert point.
  SelPC* nextSelection();
  SelPC* prevSelection();
  // Selects the first entry.
  SelPC* selectFirst();
  int32_t nSelections() const { return size(); }

  // While "-noDropDownMenus" is in force the flag is always 0.
  SelPC* dropDownMenu(int32_t flag);
  int32_t dropDownMenu() const;
  SelPC* maxLen(int32_t n);
  int32_t maxLen() const { return maxLen_; }
  int32_t size() const { return static_cast<int32_t>(entries_.size()); }
  int32_t keyAt(int32_t i) const { return entries_[static_cast<size_t>(i)].first; }
  const char* labelAt(int32_t i) const { return entries_[static_cast<size_t>(i)].second.c_str(); }
  bool hasKey(int32_t key) const;
  int32_t indexOfKey(int32_t key) const;

  const rt::Class* configClass() override;
  // The chosen label, "" for a valid cell without choice, "?" when not valid.
  rt::CharString* valueDescr() override;
  // A label compared as labels are; "?" and any text for a cell without entries change nothing.
  rt::CharString* valueDescr(const char* text) override;
  ParamCell* revert() override;
  // Takes the other cell's choice by key, else by index when that lies within the entries.
  ParamCell* copyContentsFrom(ParamCell* other) override;
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;

 private:
  SelPC* choose(int32_t index, bool setsRevert);

  int32_t key_ = -1;  // the chosen key as last saved or read; the index rules in memory
  int32_t dropDown_ = 1;
  int32_t maxLen_ = 0;
  int32_t index_ = -1;
  int32_t revertIndex_ = -1;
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
