// What the pattern editor's sources share: the item and button tables, the item widths and
// unit codes, and the small helpers that format labels and read items.
#pragma once
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "app/pattern/sc_pattern_editor.h"
#include "runtime/char_string.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/num_edit.h"

namespace sc_editor {

constexpr double kNoNumber = std::numeric_limits<double>::infinity();
constexpr int32_t kIntNoVal = std::numeric_limits<int32_t>::max();
constexpr int kLabelWidth = 15, kUnitWidth = 3, kValueSize = 14;
constexpr int kBtnCols = 3, kBtnRows = 4;
constexpr int32_t kMillimetresCode = 19, kInchesCode = 14, kDegreesCode = 33;

enum class Kind { Number, Choice, Text, File };
enum class Unit { None, Lin, Ang, Sec };

// One row of the window's item table: value layer, format and accepted entries, the labels of
// the rectangular and the circular layout.
struct ItemSpec {
  Kind kind;
  const char* format;  // nullptr: the display unit's format
  bool emptyOk;
  double lo, hi;
  bool loIncl, hiIncl;
  const char* rectLabel;
  const char* circLabel;  // nullptr: blank and disabled
  Unit unit;
};

// The window's item table and its button table, in the window's order.
extern const ItemSpec kItemSpecs[SCPatternEditor::kItems];

// Each button's operation is also its action: a button whose action is "ignore" (a new
// button's) swallows the press, and the editor would never hear of it.
struct BtnSpec {
  const char* text;
  uint32_t mask;
  const char* operation;
};
extern const BtnSpec kBtnSpecs[SCPatternEditor::kBtns];

inline std::string label_text(const char* text) {
  char b[64];
  std::snprintf(b, sizeof b, " %*s ", kLabelWidth, text ? text : "");
  return b;
}

inline std::string unit_text(const char* text) {
  char b[32];
  std::snprintf(b, sizeof b, "%-*s", kUnitWidth, text ? text : "");
  return b;
}

inline bool float_set(float v) { return sc_is_set(v); }

inline NumEdit* number_of(LabelValueLabel* item) {
  Layer* v = item ? item->value() : nullptr;
  return v && v->isKindOf(NumEdit::staticClass()) ? static_cast<NumEdit*>(v) : nullptr;
}

inline rt::CharString* text_object(const std::string& s) { return s.empty() ? nullptr : rt::make<rt::CharString>(s); }

// The directory part of a path ("." when it has none) and its file name.
inline std::string dir_part(const std::string& path) {
  const size_t k = path.find_last_of('/');
  return k == std::string::npos ? std::string(".") : k == 0 ? std::string("/") : path.substr(0, k);
}
inline std::string name_part(const std::string& path) {
  const size_t k = path.find_last_of('/');
  return k == std::string::npos ? path : path.substr(k + 1);
}

}  // namespace sc_editor
