/*
 * Holds the settings of the item kinds: buttons, text, selections, yes/no values and annotations.
 * Presentation settings are kept here and archived, while values such as a string or a state are
 * read from and written to the client cell by selector. A setter for a field kept here announces a
 * change with its own selector; a value setter only forwards, and sends no notice itself. The
 * initInterface methods run the base version first, then take the cell's label and set their
 * defaults.
 */
#include "views/item_configs.h"

#include "model/cells/cell_text.h"
#include "runtime/ask.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"

// In these declarations the characters after the shared descriptor pair up with the archived
// fields: "*" for a text, "i" for strWidth_, "c" for the one-byte fmtType_. A class that adds no
// fields repeats its parent's characters, as ExecVwCfg does with "**". Adding or retyping a field
// means changing both the descriptor and the field list.
TS_CLASS(ActVwCfg, ItemVwCfg, TS_ITEM_VW_CFG_DESC "*", rt::Archivable::yes, TS_FIELDS(bitmap_),
         TS_OP("actuate", actuate), TS_OP("bitmapSTR", bitmapSTR), TS_OP("bitmapSTR:", bitmapSTR),
         TS_OP("viewClass", viewClass));
TS_CLASS(RunVwCfg, ItemVwCfg, TS_ITEM_VW_CFG_DESC "**", rt::Archivable::yes, TS_FIELDS(run_, bitmap_),
         TS_OP("bitmapSTR", bitmapSTR), TS_OP("bitmapSTR:", bitmapSTR));
TS_CLASS(ExecVwCfg, RunVwCfg, TS_ITEM_VW_CFG_DESC "**", rt::Archivable::yes, TS_FIELDS(),
         TS_OP("sysCmdSTR", sysCmdSTR), TS_OP("sysCmdSTR:", sysCmdSTR), TS_OP("viewClass", viewClass));
TS_CLASS(ScriptVwCfg, RunVwCfg, TS_ITEM_VW_CFG_DESC "**", rt::Archivable::yes, TS_FIELDS(),
         TS_OP("scriptFilenameSTR", scriptFilenameSTR), TS_OP("scriptFilenameSTR:", scriptFilenameSTR),
         TS_OP("viewClass", viewClass));
TS_CLASS(StrVwCfg, ItemVwCfg, TS_ITEM_VW_CFG_DESC "i", rt::Archivable::yes, TS_FIELDS(strWidth_),
         TS_OP("viewClass", viewClass), TS_OP("strWidth", strWidth), TS_OP("strWidth:", strWidth),
         TS_OP("string", string), TS_OP("string:", string), TS_OP("maxLen", maxLen), TS_OP("strValid", strValid));
TS_CLASS(SelVwCfg, ItemVwCfg, TS_ITEM_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS(), TS_OP("viewClass", viewClass),
         TS_OP("selectionList", selectionList));
TS_CLASS(SelActVwCfg, SelVwCfg, TS_ITEM_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_OP("viewClass", viewClass));
TS_CLASS(BoolVwCfg, ItemVwCfg, TS_ITEM_VW_CFG_DESC "c", rt::Archivable::yes, TS_FIELDS(fmtType_),
         TS_OP("viewClass", viewClass), TS_OP("fmtType", fmtType), TS_OP("fmtType:", fmtType),
         TS_OP("state", state), TS_OP("state:", state), TS_OP("stateValid", stateValid));
TS_CLASS(PassFailVwCfg, BoolVwCfg, TS_ITEM_VW_CFG_DESC "c", rt::Archivable::yes, TS_FIELDS(),
         TS_OP("viewClass", viewClass));
TS_CLASS(AnnotVwCfg, ItemVwCfg, TS_ITEM_VW_CFG_DESC "*", rt::Archivable::yes, TS_FIELDS(annot_),
         TS_FACTORY("masterConfig:", masterConfig), TS_OP("viewClass", viewClass), TS_OP("annotSTR", annotSTR),
         TS_OP("annotSTR:", annotSTR));

Config* ActVwCfg::initInterface() {
  ItemVwCfg::initInterface();
  labelSTR(cells::text_of(client(), "labelSTR").c_str());
  borderWidth(2);
  bitmap_.clear();
  return this;
}

// The view class is looked up by name, here and in the other configurations, so this code needs no
// view headers.
const rt::Class* ActVwCfg::viewClass() { return rt::class_named("ActVw"); }

// A button whose cell is missing or has no actuate operation does nothing when actuated.
ActVwCfg* ActVwCfg::actuate() {
  if (rt::Object* c = client(); c && c->respondsTo(rt::sel<"actuate">)) c->perform(rt::sel<"actuate">);
  return this;
}

// The notice depends on assignText's answer, so an assignment it answers with false does not
// disturb the views.
ActVwCfg* ActVwCfg::bitmapSTR(const char* text) {
  if (assignText(bitmap_, text)) changed(rt::sel<"bitmapSTR:">);
  return this;
}

// Unlike ActVwCfg, this sets no border width and leaves the bitmap alone.
Config* RunVwCfg::initInterface() {
  ItemVwCfg::initInterface();
  labelSTR(cells::text_of(client(), "labelSTR").c_str());
  return this;
}
RunVwCfg* RunVwCfg::bitmapSTR(const char* text) {
  if (assignText(bitmap_, text)) changed(rt::sel<"bitmapSTR:">);
  return this;
}
const rt::Class* ExecVwCfg::viewClass() { return rt::class_named("ExecVw"); }
const rt::Class* ScriptVwCfg::viewClass() { return rt::class_named("ScriptVw"); }

namespace {
}  // namespace

// ---- text item

Config* StrVwCfg::initInterface() {
  ItemVwCfg::initInterface();
  labelSTR(cells::text_of(client(), "labelSTR").c_str());
  layout(16);
  // The starting width comes from the cell and is stored directly, without the maxLen test or the
  // notice of the setter.
  strWidth_ = ask_int(client(), rt::sel<"defaultWidth">);
  return this;
}

const rt::Class* StrVwCfg::viewClass() { return rt::class_named("StrVw"); }

// A width above the cell's maxLen is refused, not cut down: with a maxLen of 20, asking for 25
// leaves the old width in place and sends no notice.
StrVwCfg* StrVwCfg::strWidth(int32_t width) {
  if (width == strWidth_ || width > maxLen()) return this;
  strWidth_ = width;
  changed(rt::sel<"strWidth:">);
  return this;
}

// Never answers null: a missing client, one that has no string operation and one that returns a
// null text all give "", so callers can use the result directly.
const char* StrVwCfg::string() {
  rt::Object* c = client();
  const char* t = c && c->respondsTo(rt::sel<"string">) ? c->perform(rt::sel<"string">).str() : nullptr;
  return t ? t : "";
}

StrVwCfg* StrVwCfg::string(const char* text) {
  if (rt::Object* c = client(); c && c->respondsTo(rt::sel<"string:">)) c->perform(rt::sel<"string:">, text);
  return this;
}

int32_t StrVwCfg::maxLen() { return ask_int(client(), rt::sel<"maxLen">); }
int32_t StrVwCfg::strValid() { return ask_int(client(), rt::sel<"dataValid">); }

Config* StrVwCfg::takeOwnershipOfClients() {
  takeCustomClient();
  return this;
}

Config* StrVwCfg::disengageClients() {
  // This comes before the base call, while the client is still attached; the base version then
  // disengages it.
  keepCustomClient();
  return ItemVwCfg::disengageClients();
}

// ---- selection items

Config* SelVwCfg::initInterface() {
  ItemVwCfg::initInterface();
  labelSTR(cells::text_of(client(), "labelSTR").c_str());
  layout(16);
  return this;
}

const rt::Class* SelVwCfg::viewClass() { return rt::class_named("SelVw"); }

// Translates the cell's notices into ones the item's views understand. An added and a removed key
// both become "selectionList", as either alters the list, while "clear" is passed on under its own
// name. The null test keeps a notice without a sender from matching an absent client.
void SelVwCfg::updateBecause(rt::Object* sender, rt::Sel aspect) {
  ItemVwCfg::updateBecause(sender, aspect);
  if (!sender || sender != client()) return;
  if (aspect == rt::Sel(rt::sel<"addKey:labelSTR:">) || aspect == rt::Sel(rt::sel<"removeKey:">))
    changed(rt::sel<"selectionList">);
  else if (aspect == rt::Sel(rt::sel<"clear">))
    changed(rt::sel<"clear">);
}

// Builds a new list at each call, so a list obtained earlier does not follow later changes in the
// cell. With three selections it asks for labels 0, 1 and 2. A cell that does not answer
// nSelections gives an empty list, not null.
rt::OrdCltn* SelVwCfg::selectionList() {
  auto* list = rt::make<rt::OrdCltn>();
  rt::Object* cell = client();
  const int32_t n = cell && cell->respondsTo(rt::sel<"nSelections">) ? cell->perform(rt::sel<"nSelections">).integer() : 0;
  for (int32_t i = 0; i < n; ++i) {
    const rt::Value v = cell->perform(rt::sel<"labelAt:">, i);
    // A null label is added as an empty string and not skipped, so that list positions stay equal
    // to the cell's selection indexes.
    list->add(rt::CharString::str(rt::CharString::staticClass(), v.str() ? v.str() : ""));
  }
  return list;
}

Config* SelActVwCfg::initInterface() {
  SelVwCfg::initInterface();
  // Has to follow the base call, which sets the layout to 16.
  layout(2);
  return this;
}

const rt::Class* SelActVwCfg::viewClass() { return rt::class_named("SelActVw"); }

// ---- boolean and pass/fail items

Config* BoolVwCfg::initInterface() {
  ItemVwCfg::initInterface();
  labelSTR(cells::text_of(client(), "labelSTR").c_str());
  layout(16);
  fmtType_ = 0;
  return this;
}

const rt::Class* BoolVwCfg::viewClass() { return rt::class_named("BoolVw"); }
const rt::Class* PassFailVwCfg::viewClass() { return rt::class_named("PassFailVw"); }

// Setting the type already in use returns early, so the views get no needless notice.
BoolVwCfg* BoolVwCfg::fmtType(int32_t type) {
  if (type == fmtType_) return this;
  fmtType_ = static_cast<int8_t>(type);
  changed(rt::sel<"fmtType:">);
  return this;
}

int32_t BoolVwCfg::state() { return ask_int(client(), rt::sel<"state">); }
int32_t BoolVwCfg::stateValid() { return ask_int(client(), rt::sel<"dataValid">); }

// The new state is not kept here; state() asks the cell again each time, so what it reports is
// what the cell made of the request.
BoolVwCfg* BoolVwCfg::state(int32_t s) {
  if (rt::Object* c = client(); c && c->respondsTo(rt::sel<"state:">)) c->perform(rt::sel<"state:">, s);
  return this;
}

Config* BoolVwCfg::takeOwnershipOfClients() {
  takeCustomClient();
  return this;
}

Config* BoolVwCfg::disengageClients() {
  keepCustomClient();
  return ItemVwCfg::disengageClients();
}

// ---- annotation

AnnotVwCfg* AnnotVwCfg::masterConfig(const rt::Class* cls, Config* master) {
  Config* c = Config::createInterfaceFor(cls ? cls : staticClass(), nullptr, master);
  if (!c || !c->isKindOf(staticClass())) return nullptr;
  auto* a = static_cast<AnnotVwCfg*>(c);
  a->annot_.assign("Annotation");
  a->layout(2);
  return a;
}

const rt::Class* AnnotVwCfg::viewClass() { return rt::class_named("AnnotVw"); }

AnnotVwCfg* AnnotVwCfg::annotSTR(const char* text) {
  if (!assignText(annot_, text)) return this;
  changed(rt::sel<"annotSTR:">);
  return this;
}

rt::Object* AnnotVwCfg::awakeFrom(rt::AsciiFiler* filer) {
  rt::Object* answer = ItemVwCfg::awakeFrom(filer);
  // An item that arrives with a label but no annotation has its label turned into the annotation:
  // label "Lens A" becomes annotation "Lens A" with an empty label. The text is copied before the
  // label is cleared, as the other order would lose it.
  if (annot_.isNull()) {
    annot_.assign(labelSTR());
    labelSTR("");
  }
  return answer;
}
