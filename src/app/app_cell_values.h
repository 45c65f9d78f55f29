// The values of an application's cells by identifier, for the operations that read settings and
// write results: a missing cell reads as the default given and takes no value.
#pragma once
#include <cstdint>
#include <string>

#include "app/app_cell_search.h"
#include "model/cells/param_cell.h"
#include "views/params/sel_pc.h"

class App;

namespace app_cells {

// The application's cell that holds the value of that ident (App::valueCellWithIdent), and its
// attribute of that ident (App::attributeWithIdent): the two look-ups the values below need, so
// that their callers need not see the application's class.
ParamCell* value_cell(App* app, const char* ident);
rt::Object* attribute_cell(App* app, const char* ident);

inline int32_t keyOf(App* app, const char* ident, int32_t dflt = 0) {
  ParamCell* c = value_cell(app, ident);
  return c && c->respondsTo(rt::sel<"selectionKey">) ? int32_t(c->perform(rt::sel<"selectionKey">).integer()) : dflt;
}

// The selection cell of that ident, or null when the application has none or it is no selection.
inline SelPC* selectionOf(App* app, const char* ident) {
  ParamCell* c = value_cell(app, ident);
  return c && c->isKindOf(SelPC::staticClass()) ? static_cast<SelPC*>(c) : nullptr;
}

inline double numberOf(App* app, const char* ident, double dflt = 0) {
  ParamCell* c = value_cell(app, ident);
  return c && c->respondsTo(rt::sel<"number">) ? c->perform(rt::sel<"number">).dbl() : dflt;
}

inline bool stateOf(App* app, const char* ident, bool dflt = false) {
  ParamCell* c = value_cell(app, ident);
  return c && c->respondsTo(rt::sel<"state">) ? c->perform(rt::sel<"state">).integer() != 0 : dflt;
}

// The cell's own text, valid while the cell keeps it; null without a text cell.
inline const char* textPtrOf(App* app, const char* ident) {
  ParamCell* c = value_cell(app, ident);
  return c && c->respondsTo(rt::sel<"string">) ? c->perform(rt::sel<"string">).str() : nullptr;
}

inline std::string textOf(App* app, const char* ident) {
  const char* t = textPtrOf(app, ident);
  return t ? t : "";
}

inline void setKey(App* app, const char* ident, int32_t key) {
  ParamCell* c = value_cell(app, ident);
  if (c && c->respondsTo(rt::sel<"selectionKey:">)) c->perform(rt::sel<"selectionKey:">, key);
}

// A number goes to a parameter cell or to a result cell of the attribute menus (the light level,
// focus position and measurement id an acquisition records).
inline rt::Object* number_target_cell(App* app, const char* ident) {
  rt::Object* c = value_cell(app, ident);
  return c ? c : attribute_cell(app, ident);
}

inline void setNumber(App* app, const char* ident, double v) {
  rt::Object* c = number_target_cell(app, ident);
  if (c && c->respondsTo(rt::sel<"number:">)) c->perform(rt::sel<"number:">, v);
}

// A number given in a unit of the unit table (microinches, degrees), which the cell converts to
// its own.
inline void setNumberInUnits(App* app, const char* ident, double v, int32_t units) {
  rt::Object* c = number_target_cell(app, ident);
  if (c && c->respondsTo(rt::sel<"number:inUnits:">)) c->perform(rt::sel<"number:inUnits:">, v, units);
}

inline void setState(App* app, const char* ident, bool on) {
  ParamCell* c = value_cell(app, ident);
  if (c && c->respondsTo(rt::sel<"state:">)) c->perform(rt::sel<"state:">, int32_t(on));
}

inline void setText(App* app, const char* ident, const char* text) {
  ParamCell* c = value_cell(app, ident);
  if (c && c->respondsTo(rt::sel<"string:">)) c->perform(rt::sel<"string:">, text);
}

// The numbered wavelength and bandwidth cells (1 to 4) of the applications with several
// wavelengths; the second wavelength's cell is named apart.
inline std::string waveInIdent(int n) { return n == 2 ? std::string("P_SEC_WAVE_IN") : "P_WAVE_IN_" + std::to_string(n); }
inline std::string bandInIdent(int n) { return "P_BAND_IN_" + std::to_string(n); }
}  // namespace app_cells
