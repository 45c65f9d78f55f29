#include "views/item_configs.h"

#include <cstring>

#include "model/cells/cell_text.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(ActVwCfg, ItemVwCfg, TS_ITEM_VW_CFG_DESC "*", rt::Archivable::yes, TS_FIELDS(bitmap_),
         TS_OP("actuate", actuate), TS_OP("bitmapSTR", bitmapSTR), TS_OP("bitmapSTR:", bitmapSTR),
         TS_OP("viewClass", viewClass));
TS_CLASS(StrVwCfg, ItemVwCfg, TS_ITEM_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS());
TS_CLASS(TimeVwCfg, StrVwCfg, TS_ITEM_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS());
TS_CLASS(FcPlotVwCfg, StdVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS());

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
  if (!bitmap_.isNull() && std::strcmp(bitmap_.c_str(), text ? text : "") == 0) return this;
  bitmap_.assign(text ? text : "");
  changed(rt::sel<"bitmapSTR:">);
  return this;
}
