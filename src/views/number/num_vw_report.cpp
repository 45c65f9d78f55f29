/*
 * Turns a number item into one string, and names the quantity and unit of a custom result. asText
 * first gathers the text of the parts that the layout's bits call for, then takes their order from
 * the exact layout value, and last joins them, either as displayed or as separated fields.
 * asTextNew wraps the same string in the runtime's text class.
 */
#include "views/number/num_vw.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include "core/hooks.h"
#include "model/cells/cell_text.h"
#include "results/unit_converters/height_cvtrs.h"
#include "results/unit_converters/lateral_cvtrs.h"
#include "units/no_value.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/units.h"
#include "runtime/ask.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/menu_layer.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/controls/slider.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "views/number/num_text.h"
#include "views/number/num_vw_cfg.h"
#include "views/number/num_vw_internal.h"

using namespace numvw;

// ---- report text

namespace {

// A text of nothing but blanks, tabs and line ends gives "". Both indexes are inclusive, hence the
// + 1: for " 12 " b is 1 and e is 2, so two characters are kept.
std::string trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\n\r");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t\n\r");
  return s.substr(b, e - b + 1);
}

}  // namespace

// Gives an empty text for a cell that is not custom, and "(no units) " for a custom one without a
// converter.
std::string NumVw::identityUnitsText() {
  if (!client_ || cells::text_of(client_, "identSTR").find("_CUSTOM_") == std::string::npos) return {};
  rt::Object* cvtr = client_->respondsTo(rt::sel<"unitsConverter">) ? client_->perform(rt::sel<"unitsConverter">).obj()
                                                                    : nullptr;
  if (!cvtr) return "(no units) ";
  // The four quantities a custom result is made with; a converter of any other class says nothing.
  static const struct {
    const rt::Class* (*cls)();
    const char* quantity;
  } kQuantities[] = {{AnUnCvtr::staticClass, "angle"},
                     {HtUnCvtr::staticClass, "height"},
                     {LnUnCvtr::staticClass, "linear"},
                     {LtUnCvtr::staticClass, "lateral"}};
  // isMemberOf takes the exact class, so a subclass of one of the four also falls through to the
  // empty text.
  for (const auto& q : kQuantities)
    if (cvtr->isMemberOf(q.cls()))
      return std::string("(") + q.quantity + ", " + Units::abbrevSTR(ask_int(client_, rt::sel<"internalUnits">, 0)) + ") ";
  return {};
}

std::string NumVw::asText(int format) {
  if (multiple()) {
    error("asText not available for multiple results");
    return "";
  }
  const int32_t layout = config_ ? config_->layout() : 1;
  const bool shown = format == 0 || format == 3;
  // The layer's text object has to be freed here, so its characters are copied first. A layer that
  // does not exist gives an empty text.
  auto shownText = [](StringLayer* l) {
    if (!l) return std::string();
    rt::CharString* t = l->asText();
    std::string s = t ? t->str() : "";
    if (t) t->free();
    return s;
  };
  std::string label, value, units, passFail, lo, hi, min, max;
  if (layout & kLabel) label = shown ? shownText(labelLayer_) : layerText(labelLayer_);
  value = shown ? shownText(numLayer_) : trimmed(layerText(numLayer_));
  // In the separated formats the value field is not left empty: this number stands in for it.
  if (!shown && value.empty()) value = "9.9e+99";
  if (showsUnits() && (layout & kUnits)) units = shown ? shownText(unitsLayer_) : layerText(unitsLayer_);
  if (layout & kPassFail) passFail = shown ? shownText(passFailLayer_) : passFailSTR();
  // No parts list below has both the pass/fail mark and the limits, so the mark wins here.
  if ((layout & kLimits) && !(layout & kPassFail)) {
    lo = shown ? shownText(loLimitLayer_) : trimmed(loLimitSTR());
    hi = shown ? shownText(hiLimitLayer_) : trimmed(hiLimitSTR());
  }
  if (layout & kMinMax) {
    min = shown ? shownText(minNumberLayer_) : trimmed(minNumberSTR());
    max = shown ? shownText(maxNumberLayer_) : trimmed(maxNumberSTR());
  }
  // The parts of each layout in order, quoted or not in the separated formats; some start a line.
  struct Part {
    const std::string* text;
    bool quoted, newLine;
  };
  // The parts only point at the strings above, which must be filled before the join and outlive
  // it.
  const Part L{&label, true, false}, V{&value, false, false}, U{&units, true, false}, P{&passFail, true, false},
      Lo{&lo, false, false}, Hi{&hi, false, false}, Mn{&min, false, false}, Mx{&max, false, false};
  auto below = [](Part p) {
    p.newLine = true;
    return p;
  };
  std::vector<Part> parts;
  switch (layout) {
    case 0x01: parts = {L, V}; break;
    case 0x05: parts = {L, V, P}; break;
    case 0x09: parts = {L, V, Lo, Hi}; break;
    case 0x10: parts = {V}; break;
    case 0x11: parts = {L, below(V)}; break;
    case 0x81: parts = {L, V, Mn, Mx}; break;
    default:
      // Without units, 0x51 keeps its label and any other layout left over here gives the number
      // alone.
      if (!showsUnits()) {
        parts = layout == 0x51 ? std::vector<Part>{L, V} : std::vector<Part>{V};
        break;
      }
      switch (layout) {
        case 0x02: parts = {V, U}; break;
        case 0x07: parts = {L, V, U, P}; break;
        case 0x0b: parts = {L, V, U, Lo, Hi}; break;
        case 0x12: parts = {V, below(U)}; break;
        case 0x13: parts = {L, below(V), U}; break;
        case 0x23: parts = {L, below(V), below(U)}; break;
        case 0x83: parts = {L, V, U, Mn, Mx}; break;
        default: parts = {L, V, U};
      }
  }
  const char* sep = format == 2 ? "\t" : ",";
  std::string text;
  // In the separated formats a separator follows every field, the last one too. Layout 0x12 with
  // value 1.5 and units mm in format 1 gives 1.5 and a comma, a line break, then "mm" in quotes
  // and a comma.
  for (const Part& p : parts) {
    if (p.newLine) text += "\n";
    if (shown) {
      text += *p.text;
    } else {
      text += p.quoted ? "\"" + *p.text + "\"" : *p.text;
      text += sep;
    }
  }
  return text;
}

// Going through "%s" keeps a percent sign in a label from being read as a format directive.
rt::CharString* NumVw::asTextNew(int32_t format) { return rt::CharString::sprintf("%s", asText(format).c_str()); }

