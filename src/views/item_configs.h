// Configuration classes of items and windows, as far as the cell model needs them yet: the button,
// text and time items and the plot window; the bases have headers of their own.
#pragma once
#include <cstdint>

#include "model/cells/config.h"
#include "runtime/str.h"
#include "views/item_vw_cfg.h"
#include "views/std_vw_cfg.h"

// The button item: the cell's label, a ".bmp" file or both; pressing it actuates the cell.
class ActVwCfg : public ItemVwCfg {
  TS_OBJECT(ActVwCfg)
 public:
  ActVwCfg() = default;
  ActVwCfg(const ActVwCfg&) = default;
  Config* initInterface() override;
  const rt::Class* viewClass() override;
  ActVwCfg* actuate();
  const char* bitmapSTR() const { return bitmap_.text(); }
  ActVwCfg* bitmapSTR(const char* text);

 private:
  rt::Str bitmap_;
};

class StrVwCfg : public ItemVwCfg {
  TS_OBJECT(StrVwCfg)
};

class TimeVwCfg : public StrVwCfg {
  TS_OBJECT(TimeVwCfg)
};

class FcPlotVwCfg : public StdVwCfg {
  TS_OBJECT(FcPlotVwCfg)
};

