// The item operations of the script interface: a label path to an item id, an item's value read
// as a number in a unit or as text, set from a number with a unit or from text, and pressed; and a
// picture given to a window or item. The item's class decides what each operation does with it.
#include <cmath>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "app/app_access.h"
#include "app/app_own_windows.h"
#include "app/script/app_script_call.h"
#include "app/script/app_script_interface.h"
#include "cells/managers/mapping_mgr.h"
#include "core/fs/open_beneath.h"
#include "core/text/wide_mark.h"
#include "core/text/wide_text.h"
#include "model/cells/data_cell.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "results/numeric/bool_dc.h"
#include "results/numeric/limits_mgr.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/str_dc.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/unit_text.h"
#include "results/unit_converters/units.h"
#include "runtime/char_string.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "script/session.h"
#include "units/no_value.h"
#include "views/item_configs.h"
#include "views/params/bool_pc.h"
#include "views/params/iso_sel_pc.h"
#include "views/params/ndx_air_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_act_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"
#include "views/params/surf_pc.h"
#include "views/params/time_pc.h"
#include "views/std_vw_cfg.h"

namespace script_ops {
namespace {

constexpr const char* kInvalidItem = " Invalid item id ";
constexpr const char* kInvalidType = " Invalid item type ";
constexpr const char* kInvalidValue = " Item value is invalid ";
constexpr const char* kReadOnly = " Item is read-only ";
constexpr size_t kPathMax = 511;
constexpr int32_t kPixels = 101;
constexpr int32_t kAreaPixels = 107;
constexpr int32_t kFirstAreaUnit = 41, kLastAreaUnit = 52;

template <class C>
C* as(rt::Object* o) {
  return o && o->isKindOf(C::staticClass()) ? static_cast<C*>(o) : nullptr;
}

// The object under the id argument k, whatever its class; nil when the id names none.
rt::Object* itemAt(const Call& call, int k) {
  int32_t id = 0;
  if (!call.integer(k, &id)) return nullptr;
  return script_object_of(id, rt::Object::staticClass());
}

const char* identOf(rt::Object* item) {
  if (auto* p = as<ParamCell>(item)) return p->identSTR();
  if (auto* d = as<DataCell>(item)) return d->identSTR();
  return "";
}

// Items a script may set although they are read-only: stitching and within-field pattern results,
// the radius of curvature (numbers only) and custom results.
bool exempt(rt::Object* item, bool text) {
  const char* ident = identOf(item);
  auto starts = [&](const char* prefix) { return std::strncmp(ident, prefix, std::strlen(prefix)) == 0; };
  return starts("A_STITCH") || starts("A_WITHIN_FIELD_PATTERN") || (!text && starts("A_RAD_CRV")) ||
         std::strstr(ident, "_CUSTOM_") != nullptr;
}

bool writable(rt::Object* item, bool text) {
  if (exempt(item, text)) return true;
  if (auto* p = as<ParamCell>(item)) return !p->readOnly();
  return false;  // results are always read-only
}

// A stale result is computed now, unless it is updated only on request.
void refresh(DataCell* cell) {
  if (!cell || cell->updateMode() == 2) return;
  cell->dataNeeded(1);
  cell->requestData();
}

bool valid(rt::Object* item) {
  if (auto* p = as<ParamCell>(item)) return p->dataValid() != 0;
  if (auto* d = as<DataCell>(item)) return d->dataValid() != 0;
  return false;
}

// ---- numbers in units

struct Quantity {
  UnCvtr* converter = nullptr;
  int32_t internal = 0;
};

Quantity quantityOf(rt::Object* item) {
  Quantity q;
  if (auto* n = as<NumPC>(item)) {
    q.converter = as<UnCvtr>(n->unitsConverter());
    q.internal = n->internalUnits();
  } else if (auto* r = as<NumDC>(item)) {
    q.converter = as<UnCvtr>(r->unitsConverter());
    q.internal = r->internalUnits();
  }
  return q;
}

// The unit code the script's unit text asks for; 0 after the failure text, or -1 for "the number
// as it is" (no unit text and no converter).
int32_t unitAsked(const Call& call, const Quantity& q, const char* text) {
  if (text && *text) {
    int32_t code = lookup_unit_text(text);
    if (code <= 0) return call.failf(" Unknown unit specification '%s' ", text), 0;
    if (!q.converter) return call.fail(" Unexpected unit specification "), 0;
    if (q.internal >= kFirstAreaUnit && q.internal <= kLastAreaUnit && code == kPixels) code = kAreaPixels;
    return code;
  }
  if (q.converter) return call.failf(" Missing unit specification; internal unit is %s ", Units::nameSTR(q.internal)), 0;
  return -1;
}

int incompatible(const Call& call, const Quantity& q, const char* text) {
  return call.failf(" Incompatible unit specification '%s'; internal unit is %s ", text, Units::nameSTR(q.internal));
}

double numberOf(rt::Object* item) {
  if (auto* n = as<NumPC>(item)) return n->number();
  if (auto* r = as<NumDC>(item)) return r->number();
  if (auto* a = as<NdxAirPC>(item)) return a->number();
  return kNoValue;
}

// ---- getid

// The list of a failed path: the elements from the first through the deepest reached, one per
// line, each deeper one after as many slashes as its depth. Whole lines only, within the message.
std::string failedPathListing(const std::vector<std::string>& elements, int32_t deepest) {
  std::string text = " Cannot find item addressed by this path: \n";
  const std::string end = " ";
  const int32_t last = std::max<int32_t>(0, std::min<int32_t>(deepest, int32_t(elements.size()) - 1));
  for (int32_t i = 0; i <= last; ++i) {
    std::string line = (i > 0 ? " \n" : "") + std::string("     ") + (i > 0 ? std::string(size_t(i), '/') + " " : "") +
                       elements[size_t(i)];
    if (text.size() + line.size() + end.size() > kMessageSize - 1) break;
    text += line;
  }
  return text + end;
}

int getItemId(const Call& call) {
  const bi_app_arg* result = call.arg(3, 'I');
  const char* path = call.text(2);
  if (!result || !path) return call.malformed();
  *static_cast<int32_t*>(result->p) = 0;
  // The search starts at a window when one is named, else at the session's application.
  StdVwCfg* window = nullptr;
  int32_t windowId = 0;
  if (call.integer(1, &windowId)) {
    window = as<StdVwCfg>(script_object_of(windowId, StdVwCfg::staticClass()));
    if (!window) return call.fail(" Invalid window id ");
  }
  App* app = sessionApp(call);
  if (!window && !app) return call.malformed();
  // Reads of the program's objects hold the lock too: a script of the remote-access server runs
  // on its own thread.
  Locked lock;
  if (!lock.held()) return call.fail("");
  if (std::strlen(path) > kPathMax) return call.failf(" Item path is longer than %zu characters ", kPathMax);

  std::vector<std::string> elements;
  for (const char* p = path; *p;) {
    const char* slash = std::strchr(p, '/');
    const size_t n = slash ? size_t(slash - p) : std::strlen(p);
    if (n > 0) elements.emplace_back(p, n);
    p += n + (slash ? 1 : 0);
  }
  if (elements.empty()) return call.fail(" Invalid path ");
  auto* labels = rt::make<rt::OrdCltn>();
  for (const std::string& e : elements) labels->add(rt::make<rt::CharString>(e));
  const int32_t max = int32_t(elements.size()) - 1;
  int32_t deepest = -1;
  rt::Object* found = nullptr;
  if (window) {
    found = window->lookupCellViaLabelCltn(labels, max, &deepest);
  } else {
    // Every data set of the application in turn, the application itself where it stands in the list.
    rt::OrdCltn* sets = app_access::datasets(app);
    if (!sets || sets->size() == 0) {
      found = static_cast<DataCell*>(app_access::object(app))->lookupCellViaLabelCltn(labels, 0, max, &deepest);
    } else {
      for (uint32_t i = 0; !found && i < sets->size(); ++i)
        if (auto* set = as<DataCell>(sets->at(int(i)))) found = set->lookupCellViaLabelCltn(labels, 0, max, &deepest);
    }
  }
  labels->freeContents();
  labels->free();
  if (!found) return call.fail(failedPathListing(elements, deepest).c_str());
  *static_cast<int32_t*>(result->p) = script_id_of(found);
  return 0;
}

// ---- getval, getnum

int getItemNumber(const Call& call) {
  const bi_app_arg* result = call.arg(2, 'R');
  if (!result) return call.malformed();
  double* out = static_cast<double*>(result->p);
  *out = kNoValue;
  Locked lock;
  if (!lock.held()) return call.fail("");
  rt::Object* item = itemAt(call, 0);
  if (!item) return call.fail(kInvalidItem);
  if (as<NumPC>(item) || as<NumDC>(item) || as<NdxAirPC>(item)) {
    refresh(as<NumDC>(item));
    if (!valid(item) || is_no_value(numberOf(item))) return call.fail(kInvalidValue);
    const Quantity q = quantityOf(item);
    const char* unit = call.text(1);
    const int32_t code = unitAsked(call, q, unit);
    if (code == 0) return 1;
    if (code < 0) return *out = numberOf(item), 0;
    if (!q.converter->canConvertFromTo(q.internal, code)) return incompatible(call, q, unit);
    const double v = as<NumPC>(item) ? as<NumPC>(item)->numberInUnits(code) : as<NumDC>(item)->numberInUnits(code);
    if (is_no_value(v)) return incompatible(call, q, unit);
    *out = v;
    return 0;
  }
  if (as<PassFailPC>(item)) return call.fail(kInvalidType);
  if (auto* s = as<SelPC>(item)) return *out = s->selectionIndex() + 1, 0;
  if (auto* s = as<SurfPC>(item)) return *out = s->selectionKey(), 0;
  if (auto* s = as<IsoSelPC>(item)) return *out = s->selectionKey(), 0;
  if (as<BoolPC>(item) || as<BoolDC>(item)) {
    refresh(as<BoolDC>(item));
    if (!valid(item)) return call.fail(kInvalidValue);
    const int32_t state = as<BoolPC>(item) ? as<BoolPC>(item)->state() : as<BoolDC>(item)->state();
    return *out = state ? 1 : 0, 0;
  }
  if (auto* t = as<TimePC>(item)) return *out = t->time(), 0;
  return call.fail(kInvalidType);
}

// ---- getval$, getstr$

// The text of a value description an object answers (freed here).
std::string description(rt::CharString* d) {
  std::string text = d ? d->str() : "";
  if (d) d->free();
  return text;
}

// A text as a script reads it: a marked wide text (its first 16-bit unit the wide-text mark)
// converted to the code page through the 260 bytes of the conversion, so at most 259 of them;
// any other text as it is. Only the bytes up to the text's terminating zero are read (a last
// unit whose second byte is that zero ends the wide text).
std::string narrowed(const char* text) {
  if (!u_text_is_wide(text)) return text;
  const size_t known = std::strlen(text) + 1;
  std::u16string wide;
  for (size_t at = 2; at < known; at += 2) {
    char16_t unit = 0;
    std::memcpy(&unit, text + at, at + 2 <= known ? 2 : 1);
    if (!unit) break;
    wide.push_back(unit);
  }
  constexpr size_t kConversionBytes = 260;
  std::string out(wide.size() + 1, '\0');
  if (!u_wide_to_ansi(wide.c_str(), out.data(), int(out.size()))) return std::string();
  out.resize(std::min(std::strlen(out.c_str()), kConversionBytes - 1));
  return out;
}

int getItemText(const Call& call) {
  const bi_app_arg* size = call.arg(1, 'i');
  const bi_app_arg* result = call.arg(2, 'T');
  if (!size || !result) return call.malformed();
  char* out = static_cast<char*>(result->p);
  out[0] = '\0';
  Locked lock;
  if (!lock.held()) return call.fail("");
  rt::Object* item = itemAt(call, 0);
  if (!item) return call.fail(kInvalidItem);
  std::string text;
  if (as<StrPC>(item) || as<StrDC>(item)) {
    refresh(as<StrDC>(item));
    if (!valid(item)) return call.fail(kInvalidValue);
    const char* raw = as<StrPC>(item) ? as<StrPC>(item)->string() : as<StrDC>(item)->string();
    text = raw ? narrowed(raw) : "";
  } else if (auto* s = as<SelPC>(item)) {
    text = s->selectionSTR();
  } else if (as<BoolPC>(item) || as<BoolDC>(item)) {
    refresh(as<BoolDC>(item));
    if (!valid(item)) return call.fail(kInvalidValue);
    const int32_t state = as<BoolPC>(item) ? as<BoolPC>(item)->state() : as<BoolDC>(item)->state();
    text = as<PassFailPC>(item) ? (state ? "Pass" : "Fail") : (state ? "Yes" : "No");
  } else if (auto* l = as<LimitsMgr>(item)) {
    text = description(l->valueDescr());
  } else if (auto* m = as<ScalarLinMapMgr>(item)) {
    text = description(m->valueDescr());
  } else if (auto* s = as<SurfPC>(item)) {
    text = description(s->valueDescr());
  } else if (auto* a = as<AnnotVwCfg>(item)) {
    text = a->annotSTR();
  } else if (auto* v = as<StrVwCfg>(item)) {
    text = v->string() ? v->string() : "";
  } else {
    return call.fail(kInvalidType);
  }
  const size_t room = size_t(std::max(0, size->i));
  std::snprintf(out, room + 1, "%s", text.c_str());
  return 0;
}

// ---- setnum

// A message an item answered to its new value: the failure, with a line break added.
int answered(const Call& call, rt::CharString* why) {
  if (!why) return 0;
  std::string text = description(why) + "\n";
  return call.fail(text.c_str());
}

int setNumber(const Call& call, rt::Object* item, double value, const char* unit) {
  if (as<NumPC>(item) || as<NumDC>(item)) {
    if (!writable(item, false)) return call.fail(kReadOnly);
    auto set = [&](double v) {
      if (auto* n = as<NumPC>(item))
        n->number(v);
      else
        as<NumDC>(item)->number(v);
    };
    if (is_no_value(value)) {
      if (auto* n = as<NumPC>(item); n && !n->hugeAllowed()) return call.fail(" Cannot set item to blank ");
      set(kNoValue);
      return 0;
    }
    const Quantity q = quantityOf(item);
    const int32_t code = unitAsked(call, q, unit);
    if (code == 0) return 1;
    double v = value;
    if (code > 0) {
      v = q.converter->convertFromTo(value, code, q.internal);
      if (is_no_value(v)) return incompatible(call, q, unit);
    }
    set(v);  // a parameter keeps its value when this one is outside its limits
    return 0;
  }
  if (as<PassFailPC>(item)) return call.fail(kInvalidType);
  if (auto* s = as<SelPC>(item)) {
    if (!writable(item, false)) return call.fail(kReadOnly);
    if (value < 1 || std::trunc(value) > s->nSelections()) return call.fail(" Invalid selection index ");
    s->selectionIndex(int32_t(std::trunc(value)) - 1);
    return 0;
  }
  if (auto* s = as<IsoSelPC>(item)) return s->selectionKey(int32_t(std::trunc(value))), 0;
  if (as<BoolPC>(item) || as<BoolDC>(item)) {
    if (!writable(item, false)) return call.fail(kReadOnly);
    if (auto* b = as<BoolPC>(item))
      b->state(value != 0);
    else
      as<BoolDC>(item)->state(value != 0);
    return 0;
  }
  if (auto* s = as<SurfPC>(item)) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return answered(call, s->valueDescr(text));
  }
  if (auto* t = as<TimePC>(item)) return t->time(value), 0;
  return call.fail(kInvalidType);
}

int setItemNumber(const Call& call) {
  double value = 0;
  if (!call.real(1, &value)) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  rt::Object* item = itemAt(call, 0);
  if (!item) return call.fail(kInvalidItem);
  return setNumber(call, item, value, call.text(2));
}

// ---- setstr

int setItemText(const Call& call) {
  const char* given = call.text(1);
  if (!given) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  // Control characters never reach an item's parser; other bytes (letters of any script) do.
  std::string text;
  for (const char* p = given; *p; ++p)
    if (static_cast<unsigned char>(*p) >= 0x20 && *p != 0x7f) text += *p;
  rt::Object* item = itemAt(call, 0);
  if (!item) return call.fail(kInvalidItem);
  if (auto* a = as<AnnotVwCfg>(item)) return a->annotSTR(text.c_str()), 0;
  if (auto* l = as<LimitsMgr>(item)) return answered(call, l->valueDescr(text.c_str()));
  if (auto* m = as<ScalarLinMapMgr>(item)) return answered(call, m->valueDescr(text.c_str()));
  const bool quoted = as<StrPC>(item) || as<StrDC>(item);
  if (as<PassFailPC>(item) ||
      !(quoted || as<NumPC>(item) || as<SelPC>(item) || as<BoolPC>(item) || as<SurfPC>(item)))
    return call.fail(kInvalidType);
  if (!writable(item, true)) return call.fail(kReadOnly);
  if (quoted) text = "\"" + text + "\"";
  if (auto* d = as<StrDC>(item)) return answered(call, d->valueDescr(text.c_str()));
  return answered(call, static_cast<ParamCell*>(item)->valueDescr(text.c_str()));
}

// ---- clickon

int clickItem(const Call& call) {
  Locked lock;
  if (!lock.held()) return call.fail("");
  rt::Object* item = itemAt(call, 1);
  if (!item) return call.fail(kInvalidItem);
  userAbortFlag = 0;
  // A button saves where its own cells or its file chooser say, which a script can set first: in
  // a restricted session whatever the press writes lies below the session's directories, as the
  // file built-ins' files do.
  u_beneath_writes_scope confine(bi_session_roots());
  if (auto* a = as<ActPC>(item))
    a->actuate();
  else if (auto* s = as<SelActPC>(item))
    s->actuate();
  else if (auto* s = as<SelPC>(item))
    s->nextSelection();
  else
    return call.fail(kInvalidType);
  return call.aborted(sessionApp(call));
}

// ---- loadbitmap

int loadBitmap(const Call& call) {
  const char* file = call.text(2);
  if (!file) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  if (!*file) return call.fail(" No image file specified ");
  if (refused(call, file, 0)) return 1;
  rt::Object* target = itemAt(call, 1);
  if (!target) return call.fail(" Invalid data window id ");
  userAbortFlag = 0;
  const rt::Sel picture = rt::sel<"bitmapSTR:">;
  if (auto* w = as<StdVwCfg>(target); w && w->iconized()) {
    w->iconBitmapSTR(file);
  } else if (target->respondsTo(picture)) {
    target->perform(picture, file);
  } else if (auto* cell = as<ParamCell>(target)) {
    rt::Object* config = cell->config();
    if (!config) return call.fail(" Invalid id ");
    if (!config->respondsTo(picture)) return call.fail(kNotImplemented);
    config->perform(picture, file);
  } else {
    return call.fail(" Invalid id ");
  }
  return call.aborted(sessionApp(call));
}

// ---- loadfids

// A fiducials file (either kind the mask editor reads) loaded into the application's mask editor;
// the editor's refusal is the script's failure text.
int loadFiducials(const Call& call) {
  const char* file = call.text(1);
  if (!file) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  if (refused(call, file, 0)) return 1;
  App* app = sessionApp(call);
  rt::Object* editor = app ? app_access::windows(app).maskEditor : nullptr;
  const rt::Sel load = rt::sel<"loadFiducialsFrom:">;
  if (!editor || !editor->respondsTo(load)) return call.fail(" No mask editor. ");
  userAbortFlag = 0;
  rt::Owned<rt::CharString> path(rt::make<rt::CharString>(file));
  if (rt::Object* answer = editor->perform(load, static_cast<rt::Object*>(path.get())).obj()) {
    const std::string why = answer->isKindOf(rt::CharString::staticClass()) ? static_cast<rt::CharString*>(answer)->str()
                                                                            : " Cannot open file. ";
    answer->free();
    return call.fail(why.c_str());
  }
  return call.aborted(app);
}

}  // namespace

const Operation kItemOperations[] = {
    {"tqs_get_item_id", getItemId},         {"tqs_get_item_number", getItemNumber},
    {"tqs_get_item_text", getItemText},     {"tqs_set_item_number", setItemNumber},
    {"tqs_set_item_text", setItemText},     {"tqs_click_item", clickItem},
    {"tqs_load_bitmap", loadBitmap},        {"tqs_load_fiducials", loadFiducials},
};
const size_t kItemOperationCount = sizeof kItemOperations / sizeof kItemOperations[0];

}  // namespace script_ops
