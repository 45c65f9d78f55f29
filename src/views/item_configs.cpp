#include "views/item_configs.h"

#include "model/runtime/class_def.h"

TS_CLASS(ActVwCfg, ItemVwCfg, TS_ITEM_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS());
TS_CLASS(StrVwCfg, ItemVwCfg, TS_ITEM_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS());
TS_CLASS(TimeVwCfg, StrVwCfg, TS_ITEM_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS());
TS_CLASS(FcPlotVwCfg, StdVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS());
TS_CLASS(NumVwCfg, ItemVwCfg, TS_ITEM_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS());
