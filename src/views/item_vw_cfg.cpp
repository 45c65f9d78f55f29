/*
 * Keeps an item's settings and passes news about them on. A setter stores a value only when it
 * differs from the one held and announces it after storing, so a listener that reads the
 * configuration back finds the new value. News also arrives from the client: updateBecause repeats
 * two of its aspects as the configuration's own. The custom-client helpers recognise their cell by
 * its ident at the moment of the call and keep no flag.
 */
#include "views/item_vw_cfg.h"

#include <cstring>
#include <string>

#include "model/cells/cell_text.h"
#include "runtime/class_def.h"

TS_CLASS(ItemVwCfg, Config, TS_ITEM_VW_CFG_DESC, rt::Archivable::yes,
         TS_FIELDS(label_, fontName_, layout_, borderWidth_), TS_OP("labelSTR:", labelSTR),
         TS_OP("labelSTR", labelSTR), TS_OP("fontNameSTR:", fontNameSTR), TS_OP("fontNameSTR", fontNameSTR),
         TS_OP("layout:", layout), TS_OP("layout", layout), TS_OP("borderWidth:", borderWidth),
         TS_OP("borderWidth", borderWidth), TS_OP("readOnly", readOnly), TS_OP("activate", activate),
         TS_OP("deactivate", deactivate));

namespace {
// A null string equals nothing, not even nil text, so assignText always replaces it, with "" at
// least.
bool same(const rt::Str& s, const char* text) { return !s.isNull() && std::strcmp(s.c_str(), text ? text : "") == 0; }
}  // namespace

bool ItemVwCfg::assignText(rt::Str& s, const char* text) {
  if (same(s, text)) return false;
  s.assign(text ? text : "");
  return true;
}

ItemVwCfg* ItemVwCfg::labelSTR(const char* text) {
  if (!assignText(label_, text)) return this;
  changed(rt::sel<"labelSTR:">);
  return this;
}

ItemVwCfg* ItemVwCfg::fontNameSTR(const char* text) {
  if (!assignText(fontName_, text)) return this;
  changed(rt::sel<"fontNameSTR:">);
  return this;
}

ItemVwCfg* ItemVwCfg::layout(int32_t code) {
  if (code == layout_) return this;
  layout_ = code;
  changed(rt::sel<"layout:">);
  return this;
}

ItemVwCfg* ItemVwCfg::borderWidth(int32_t width) {
  if (width == borderWidth_) return this;
  borderWidth_ = width;
  changed(rt::sel<"borderWidth:">);
  return this;
}

bool ItemVwCfg::clientIsCustom() {
  rt::Object* c = client();
  return c && cells::text_of(c, "identSTR").find("_CUSTOM_") != std::string::npos;
}

// The pointer is used only after clientIsCustom has found a client, so no separate nil test is
// needed here.
void ItemVwCfg::takeCustomClient() {
  rt::Object* c = client();
  if (clientIsCustom() && c->respondsTo(rt::sel<"disconnectFromTree">)) c->perform(rt::sel<"disconnectFromTree">);
}

void ItemVwCfg::keepCustomClient() {
  if (clientIsCustom()) clientPathNameSTR(nullptr);
}

int32_t ItemVwCfg::readOnly() {
  rt::Object* c = client();
  return c && c->respondsTo(rt::sel<"readOnly">) ? int32_t(c->perform(rt::sel<"readOnly">).integer()) : 0;
}

// Announced after the base has run, so listeners meet a configuration that is already active.
Config* ItemVwCfg::activate() {
  Config::activate();
  changed(rt::sel<"activate">);
  return this;
}

Config* ItemVwCfg::deactivate() {
  Config::deactivate();
  changed(rt::sel<"deactivate">);
  return this;
}

void ItemVwCfg::updateBecause(rt::Object* sender, rt::Sel aspect) {
  Config::updateBecause(sender, aspect);
  // Only news from the client itself is repeated; the base has by then seen every sender's.
  if (!sender || sender != client()) return;
  if (aspect == rt::Sel(rt::sel<"changed">)) changed(rt::sel<"changed">);
  else if (aspect == rt::Sel(rt::sel<"readOnly:">)) changed(rt::sel<"readOnly:">);
}

// Two font names of older files are renamed.
rt::Object* ItemVwCfg::awakeFrom(rt::AsciiFiler* filer) {
  rt::Object* answer = Config::awakeFrom(filer);
  // Assigned directly and not through the setter, so reading a file announces no change.
  if (same(fontName_, "cour.12x20b")) fontName_.assign("cr.12x20b");
  else if (same(fontName_, "kilter28")) fontName_.assign("fg1-25");
  return answer;
}
