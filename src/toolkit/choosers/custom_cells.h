// The choices behind the custom result and custom control dialogs: the idents of new custom
// cells, the type and unit check boxes (each group keeps exactly one box checked), and the cell
// that the checked boxes ask for, with its label and units. The cells themselves are made from
// these recipes by the result and parameter groups.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fdlg {

enum class CustomKind { Result, Control };
enum class CustomBox { Boolean, Text, Numeric, NoUnits, Height, Linear, Lateral, Angle };

inline constexpr const char* kCustomResultPrefix = "D_CUSTOM_RESULT_";
inline constexpr const char* kCustomControlPrefix = "P_CUSTOM_CONTROL_";

// The ident of the next custom cell: the prefix and one above the largest number after the last
// "_" of the children whose idents begin with it (1 for the first).
std::string nextCustomIdent(const std::string& prefix, const std::vector<std::string>& childIdents);

// What a new custom cell is made as.
struct CellRecipe {
  std::string className;  // BoolDC, StrDC, NumDC, BoolPC, StrPC, NumPC
  std::string ident, label;
  int32_t internalUnits = 0;    // 0: no units
  std::string unitsConverter;   // the application's converter operation, or empty
  int32_t menuKey = 0;
  int32_t defaultWidth = 0, maxLen = 0;
  std::string text;             // a text control's first text
  bool hugeAllowed = false;     // a numeric control takes the entry that means no value
};

// The abbreviation of a unit code, from the unit table of the layer that makes the cells.
using UnitAbbrev = std::function<std::string(int32_t code)>;

class CustomCellChoice {
 public:
  CustomCellChoice(CustomKind kind, UnitAbbrev abbrev);
  const char* title() const;
  // The boxes the dialog shows, in order, and their labels.
  std::vector<CustomBox> boxes() const;
  std::string label(CustomBox b) const;
  // Boolean and No Units checked, the unit boxes disabled.
  void setDefaults();
  // A click on a box: it toggles when enabled, then the groups are kept exclusive.
  void click(CustomBox b);
  bool checked(CustomBox b) const { return checked_[int(b)]; }
  bool enabled(CustomBox b) const;
  int32_t unitsOf(CustomBox b) const;
  // The cell the checked boxes ask for; false when none is checked in a group. A false answer
  // with error set means the ident lacks the dialog's prefix (then the label is not changed).
  bool recipe(const std::string& ident, CellRecipe& out, std::string* error) const;

 private:
  bool isUnit(CustomBox b) const { return int(b) >= int(CustomBox::NoUnits); }
  bool present(CustomBox b) const { return kind_ == CustomKind::Result || b != CustomBox::Lateral; }
  CustomKind kind_;
  UnitAbbrev abbrev_;
  bool checked_[8] = {};
  bool unitsEnabled_ = false;
  CustomBox currentType_ = CustomBox::Boolean, currentUnit_ = CustomBox::NoUnits;
};

// The unit categories offered for a numeric result: "None", then "Height (q)" and the like.
struct UnitCategory {
  std::string text;
  std::string unitsConverter;
  int32_t units;
  bool asksPrecision;  // the units need an internal precision
};
std::vector<UnitCategory> unitCategories(const UnitAbbrev& abbrev);
// An internal precision as typed: a non-negative decimal integer at the start of the text.
bool parsePrecision(const std::string& text, int32_t& out);

}  // namespace fdlg
