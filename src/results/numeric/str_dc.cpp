/*
 * Holds a short text that comes either from the source through process or from a typed description
 * through valueDescr. Both store it through assign, which enforces the length limit and signals a
 * change, and both make the cell valid only when the text is not empty.
 */
#include "results/numeric/str_dc.h"

#include <cstring>

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(StrDC, DataCell, TS_DATACELL_DESC "@i", rt::Archivable::yes, TS_FIELDS(text_, defaultWidth_),
         TS_OP("readOnly", readOnly), TS_OP("string", string), TS_OP("defaultWidth", defaultWidth),
         TS_OP("defaultWidth:", defaultWidth), TS_OP("valueDescr:", valueDescr));

StrDC* StrDC::defaultWidth(int32_t w) {
  defaultWidth_ = w;
  return this;
}

bool StrDC::assign(const char* text, size_t len) {
  if (len > kMaxText) return false;
  std::string t(text, len);
  // A cell built for the archive starts without a text object.
  if (!text_) text_ = rt::make<rt::CharString>();
  // An equal text returns before changed(), so refreshing does not signal a change.
  if (t == text_->str()) return true;
  text_->assignSTR(t.c_str());
  changed();
  return true;
}

rt::CharString* StrDC::valueDescr(const char* text) {
  const char* p = text ? text : "";
  size_t len = std::strlen(p);
  // The limit applies after the quotes are removed; a lone quote stays as text.
  if (len >= 2 && p[0] == '"' && p[len - 1] == '"') {
    ++p;
    len -= 2;
  }
  if (!assign(p, len)) return rt::make<rt::CharString>(" Text too long. ");
  setDataValid(len > 0);
  return nullptr;
}

DataCell* StrDC::process() {
  // Cleared first, so each early return leaves the cell not valid.
  setDataValid(0);
  rt::Object* source = dataSource();
  if (!source) return this;
  if (dataRequestSelector() && source->respondsTo(dataRequestSelector())) source->perform(dataRequestSelector());
  if (dataValidSelector() && source->respondsTo(dataValidSelector())) {
    rt::Value ok = source->perform(dataValidSelector());
    if (ok.isNil() || (ok.kind() == rt::Value::Kind::Int && ok.integer() == 0)) return this;
  }
  if (!dataSelector() || !source->respondsTo(dataSelector())) return this;
  rt::Value v = source->perform(dataSelector());
  const char* s = v.str() ? v.str() : static_cast<const char*>(v.ptr());
  if (!s) {
    if (auto* t = v.as<rt::CharString>()) s = t->str();
  }
  // A longer text is cut to the 80 characters the cell holds.
  size_t len = s ? strnlen(s, kMaxText) : 0;
  assign(s ? s : "", len);
  setDataValid(len > 0);
  if (len > 0) setDataStale(0);
  return this;
}

rt::Object* StrDC::copy() {
  auto* c = static_cast<StrDC*>(DataCell::copy());
  // terminate frees text_, so two cells must not share one.
  if (c) c->text_ = rt::make<rt::CharString>(string());
  return c;
}

void StrDC::terminate() {
  if (text_) text_->free();
  text_ = nullptr;
  DataCell::terminate();
}
