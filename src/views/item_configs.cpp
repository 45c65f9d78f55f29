#include "views/item_configs.h"

#include "model/cells/cell_text.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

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
TS_CLASS(StrVwCfg, ItemVwCfg, TS_ITEM_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS());
TS_CLASS(TimeVwCfg, StrVwCfg, TS_ITEM_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS());

Config* ActVwCfg::initInterface() {
  ItemVwCfg::initInterface();
  labelSTR(cells::text_of(client(), "labelSTR").c_str());
  borderWidth(2);
  bitmap_.clear();
  return this;
}

const rt::Class* ActVwCfg::viewClass() { return rt::class_named("ActVw"); }

ActVwCfg* ActVwCfg::actuate() {
  if (rt::Object* c = client(); c && c->respondsTo(rt::sel<"actuate">)) c->perform(rt::sel<"actuate">);
  return this;
}

ActVwCfg* ActVwCfg::bitmapSTR(const char* text) {
  if (assignText(bitmap_, text)) changed(rt::sel<"bitmapSTR:">);
  return this;
}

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
