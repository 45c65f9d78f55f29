/*
 * Models the check boxes of the custom cell dialogs without any drawing. Clicks update the checks,
 * the current type and the current unit together, and recipe() turns that state into the
 * description of a cell. The kind given at construction decides which boxes exist, which unit
 * codes they stand for and which class names come out. Unit abbreviations are asked from the
 * caller's function whenever a label is built. The free functions handle numbering, unit
 * categories and typed precisions, and share no state with the choice object.
 */
#include "toolkit/choosers/custom_cells.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace fdlg {
namespace {

// The result is cut at 127 characters, so a long abbreviation cannot overrun the buffer.
std::string format(const char* pattern, const std::string& value) {
  char buf[128];
  std::snprintf(buf, sizeof buf, pattern, value.c_str());
  return buf;
}

// The number after the last "_", 0 without one.
long numberAfterLastUnderscore(const std::string& ident) {
  size_t u = ident.rfind('_');
  if (u == std::string::npos) return 0;
  return std::strtol(ident.c_str() + u + 1, nullptr, 10);
}

struct Units {
  int32_t height, linear, lateral, angle;
};
// Results and controls use different height codes. The control's lateral code is 0 because that
// box is not present for controls.
constexpr Units kResultUnits{102, 18, 101, 33};
constexpr Units kControlUnits{15, 18, 0, 33};

}  // namespace

// Gaps are not filled: children numbered 2 and 7 give 8. A suffix that is not a number counts as
// 0.
std::string nextCustomIdent(const std::string& prefix, const std::vector<std::string>& childIdents) {
  long largest = 0;
  for (const std::string& ident : childIdents)
    if (ident.compare(0, prefix.size(), prefix) == 0 && ident.size() >= prefix.size()) {
      long n = numberAfterLastUnderscore(ident);
      if (n > largest) largest = n;
    }
  return prefix + std::to_string(largest + 1);
}

CustomCellChoice::CustomCellChoice(CustomKind kind, UnitAbbrev abbrev) : kind_(kind), abbrev_(std::move(abbrev)) {
  setDefaults();
}

const char* CustomCellChoice::title() const {
  return kind_ == CustomKind::Result ? " Select Custom Result Type " : " Select Custom Control Type ";
}

std::vector<CustomBox> CustomCellChoice::boxes() const {
  std::vector<CustomBox> out;
  // The bound 8 is the number of CustomBox values and the size of checked_; a new box needs all of
  // them changed together.
  for (int b = 0; b < 8; ++b)
    if (present(CustomBox(b))) out.push_back(CustomBox(b));
  return out;
}

int32_t CustomCellChoice::unitsOf(CustomBox b) const {
  const Units& u = kind_ == CustomKind::Result ? kResultUnits : kControlUnits;
  switch (b) {
    case CustomBox::Height: return u.height;
    case CustomBox::Linear: return u.linear;
    case CustomBox::Lateral: return u.lateral;
    case CustomBox::Angle: return u.angle;
    default: return 0;
  }
}

std::string CustomCellChoice::label(CustomBox b) const {
  switch (b) {
    case CustomBox::Boolean: return " Boolean       ";
    case CustomBox::Text: return " Text          ";
    case CustomBox::Numeric: return " Numeric       ";
    case CustomBox::NoUnits: return " No Units      ";
    case CustomBox::Height: return format(" Height (%s)    ", abbrev_(unitsOf(b)));
    case CustomBox::Linear: return format(" Linear (%s)   ", abbrev_(unitsOf(b)));
    case CustomBox::Lateral: return format(" Lateral (%s) ", abbrev_(unitsOf(b)));
    case CustomBox::Angle: return format(" Angle (%s)   ", abbrev_(unitsOf(b)));
  }
  return "";
}

void CustomCellChoice::setDefaults() {
  for (bool& c : checked_) c = false;
  unitsEnabled_ = false;
  checked_[int(CustomBox::Boolean)] = checked_[int(CustomBox::NoUnits)] = true;
  currentType_ = CustomBox::Boolean;
  currentUnit_ = CustomBox::NoUnits;
}

bool CustomCellChoice::enabled(CustomBox b) const {
  // Unit boxes answer only while Numeric is the checked type; type boxes do not depend on that.
  return present(b) && (!isUnit(b) || unitsEnabled_);
}

// Clicking Text while Boolean is checked sets Text, clears Boolean and disables the units. The
// unit check itself survives a change of type, so going back to Numeric finds the earlier unit
// again.
void CustomCellChoice::click(CustomBox b) {
  if (!enabled(b)) return;
  bool& c = checked_[int(b)];
  c = !c;
  if (!c) {  // only the other box of the group can take the check away
    if (b == currentType_ || b == currentUnit_) c = true;
    return;
  }
  if (isUnit(b)) {
    // This clears the clicked box as well, so it is set again through the reference afterwards.
    // The type group stays untouched.
    for (int u = int(CustomBox::NoUnits); u < 8; ++u) checked_[u] = false;
    c = true;
    currentUnit_ = b;
    return;
  }
  for (CustomBox t : {CustomBox::Boolean, CustomBox::Text, CustomBox::Numeric})
    if (t != b) checked_[int(t)] = false;
  unitsEnabled_ = b == CustomBox::Numeric;
  currentType_ = b;
}

bool CustomCellChoice::recipe(const std::string& ident, CellRecipe& out, std::string* error) const {
  if (error) error->clear();
  // The checks are counted afresh rather than taken from the current type and unit. The unit count
  // matters only for Numeric.
  int types = 0, units = 0;
  CustomBox type = CustomBox::Boolean, unit = CustomBox::NoUnits;
  for (CustomBox t : {CustomBox::Boolean, CustomBox::Text, CustomBox::Numeric})
    if (checked(t)) ++types, type = t;
  for (int u = int(CustomBox::NoUnits); u < 8; ++u)
    if (checked(CustomBox(u))) ++units, unit = CustomBox(u);
  if (types != 1 || (type == CustomBox::Numeric && units != 1)) return false;

  bool result = kind_ == CustomKind::Result;
  // Resets fields left from an earlier use of the same recipe. The refusal above returns before
  // this and leaves out unchanged.
  out = CellRecipe();
  out.menuKey = result ? 3 : 0;
  switch (type) {
    case CustomBox::Boolean:
      out.className = result ? "BoolDC" : "BoolPC";
      out.label = "Boolean";
      break;
    case CustomBox::Text:
      out.className = result ? "StrDC" : "StrPC";
      out.label = "Text";
      out.defaultWidth = 20;
      if (!result) {
        out.maxLen = 80;
        out.text = "<Enter text here>";
      }
      break;
    default: {
      static const char* const kLabels[] = {"Numeric", "Height", "Linear", "Lateral", "Angle"};
      static const char* const kConverters[] = {"", "heightUnitsConverter", "linearUnitsConverter",
                                                "lateralUnitsConverter", "angleUnitsConverter"};
      // The index relies on both tables following the enum order from NoUnits on: Angle is 7 - 3 =
      // 4, the last entry.
      int i = int(unit) - int(CustomBox::NoUnits);
      out.className = result ? "NumDC" : "NumPC";
      out.label = kLabels[i];
      out.internalUnits = unitsOf(unit);
      out.unitsConverter = kConverters[i];
      out.hugeAllowed = !result;
    }
  }
  // By now the recipe is largely filled, so callers must go by the returned value and not by the
  // contents of out.
  out.ident = ident;
  const std::string prefix = result ? kCustomResultPrefix : kCustomControlPrefix;
  if (ident.compare(0, prefix.size(), prefix) != 0 || ident.size() < prefix.size()) {
    if (error) *error = " Internal error ";
    return false;
  }
  size_t u = ident.rfind('_');
  // The number is taken from the ident, so label and ident agree: Height with D_CUSTOM_RESULT_3
  // gives "Height 3:".
  out.label += " " + ident.substr(u + 1) + ":";
  return true;
}

std::vector<UnitCategory> unitCategories(const UnitAbbrev& abbrev) {
  static const struct {
    const char* name;
    const char* converter;
    int32_t units;
  } kRows[] = {{"None", "", 0},
               {"Height", "heightUnitsConverter", 102},
               {"Lateral", "lateralUnitsConverter", 101},
               {"Linear", "linearUnitsConverter", 18},
               {"Angle", "angleUnitsConverter", 33}};
  std::vector<UnitCategory> out;
  for (const auto& r : kRows) {
    // The row with code 0 shows its bare name, and the abbreviation function is not called for it.
    std::string text = r.units ? std::string(r.name) + " (" + abbrev(r.units) + ")" : r.name;
    // Pixel and quor units count whole steps; the others need to know how many decimals to keep.
    bool asks = r.units != 0 && r.units != 101 && r.units != 102 && r.units != 85;
    out.push_back({text, r.converter, r.units, asks});
  }
  return out;
}

bool parsePrecision(const std::string& text, int32_t& out) {
  const char* start = text.c_str();
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it, so an old ERANGE would otherwise refuse a
  // good number.
  errno = 0;
  long v = std::strtol(start, &end, 10);
  // Text after the digits is ignored: "12abc" gives 12, while "abc" and "-1" are refused. A
  // refusal leaves out as it was.
  if (end == start || errno == ERANGE || v < 0 || v > 1000000) return false;
  out = int32_t(v);
  return true;
}

}  // namespace fdlg
