/*
 * Turns the text typed after a number into a unit code or a message to show. unit_text_after trims
 * the text, read_unit_text looks it up through lookup_unit_text and then settles pixel codes by
 * the holder's internal unit. An empty answer means success, and *unit is 0 whenever a message
 * comes back.
 */
#include "results/unit_converters/unit_text.h"

#include "results/unit_converters/units.h"

namespace {

constexpr int32_t kPixels = 101, kInvPixel = 106, kSquarePixels = 107, kInvPixels = 108;
constexpr int32_t kFirstArea = 41, kLastArea = 52, kFirstInvArea = 171, kLastInvArea = 182;

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string unit_text_after(const char* rest) {
  const char* p = rest ? rest : "";
  while (blank(*p)) ++p;
  std::string text = p;
  while (!text.empty() && blank(text.back())) text.pop_back();
  return text;
}

std::string incompatible_unit_message(const std::string& unitText, int32_t internalUnit) {
  return " Incompatible unit specification '" + unitText + "'; internal unit is " + Units::nameSTR(internalUnit) +
         ". ";
}

int32_t lookup_unit_text(const char* text) {
  const int32_t found = Units::lookupUnitAbbrev(text);
  return found >= 0 ? found : Units::lookupUnitName(text);
}

std::string read_unit_text(const std::string& unitText, int32_t internalUnit, bool hasConverter, int32_t* unit) {
  *unit = 0;
  if (unitText.empty()) {
    // A holder without a unit has none to name, converter or not: its own text form carries none.
    if (hasConverter && internalUnit != 0)
      return std::string(" Missing unit specification; internal unit is ") + Units::nameSTR(internalUnit) + ". ";
    return "";
  }
  int32_t found = lookup_unit_text(unitText.c_str());
  if (found < 0) return " Unknown unit specification '" + unitText + "'. ";
  if (!hasConverter) return " Unexpected unit specification '" + unitText + "'. ";
  const bool area = internalUnit == kSquarePixels || (internalUnit >= kFirstArea && internalUnit <= kLastArea);
  const bool invArea = internalUnit == kInvPixels || (internalUnit >= kFirstInvArea && internalUnit <= kLastInvArea);
  // The lookup alone cannot tell lengths from areas: "pix" found as 101 becomes 107 for a holder
  // in 107 or 41 to 52, and 106 becomes 108 for one in 108 or 171 to 182. Other units pass on
  // unchecked against internalUnit.
  if (found == kPixels && area) found = kSquarePixels;
  if (found == kInvPixel && invArea) found = kInvPixels;
  *unit = found;
  return "";
}
