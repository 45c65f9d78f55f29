#include "views/item_configs.h"

#include "model/runtime/class_def.h"

TS_CLASS(ItemVwCfg, Config, "#SS@@@@@LLii", rt::Archivable::yes, TS_FIELDS());
TS_CLASS(ActVwCfg, ItemVwCfg, "#SS@@@@@LLii", rt::Archivable::yes, TS_FIELDS());
TS_CLASS(StrVwCfg, ItemVwCfg, "#SS@@@@@LLii**ii", rt::Archivable::yes,
         TS_FIELDS(label_, fontName_, layout_, borderWidth_), TS_OP("labelSTR:", labelSTR),
         TS_OP("labelSTR", labelSTR), TS_OP("fontNameSTR:", fontNameSTR), TS_OP("fontNameSTR", fontNameSTR),
         TS_OP("layout:", layout), TS_OP("layout", layout), TS_OP("borderWidth:", borderWidth),
         TS_OP("borderWidth", borderWidth));
TS_CLASS(TimeVwCfg, StrVwCfg, "#SS@@@@@LLii**ii", rt::Archivable::yes, TS_FIELDS());
TS_CLASS(StdVwCfg, Config, "#SS@@@@@LLii", rt::Archivable::yes, TS_FIELDS());
TS_CLASS(FcPlotVwCfg, StdVwCfg, "#SS@@@@@LLii", rt::Archivable::yes, TS_FIELDS());
TS_CLASS(NumVwCfg, ItemVwCfg, "#SS@@@@@LLii", rt::Archivable::yes, TS_FIELDS());
