// Configuration classes of windows and items, as far as the cell model needs them yet: the base of
// item configurations, the button item, the text and time items with their label, font, layout
// and border, and the standard window configuration.
#pragma once
#include <cstdint>

#include "model/cells/config.h"
#include "model/runtime/str.h"

class ItemVwCfg : public Config {
  TS_OBJECT(ItemVwCfg)
 public:
  const rt::Class* viewClass() override { return nullptr; }
};

class ActVwCfg : public ItemVwCfg {
  TS_OBJECT(ActVwCfg)
};

class StrVwCfg : public ItemVwCfg {
  TS_OBJECT(StrVwCfg)
 public:
  StrVwCfg* labelSTR(const char* t) {
    label_.assign(t);
    return this;
  }
  const char* labelSTR() const { return label_.text(); }
  StrVwCfg* fontNameSTR(const char* t) {
    fontName_.assign(t);
    return this;
  }
  const char* fontNameSTR() const { return fontName_.text(); }
  StrVwCfg* layout(int32_t v) {
    layout_ = v;
    return this;
  }
  int32_t layout() const { return layout_; }
  StrVwCfg* borderWidth(int32_t v) {
    borderWidth_ = v;
    return this;
  }
  int32_t borderWidth() const { return borderWidth_; }

 private:
  rt::Str label_;
  rt::Str fontName_;
  int32_t layout_ = 0;
  int32_t borderWidth_ = 0;
};

class TimeVwCfg : public StrVwCfg {
  TS_OBJECT(TimeVwCfg)
};

class StdVwCfg : public Config {
  TS_OBJECT(StdVwCfg)
 public:
  const rt::Class* viewClass() override { return nullptr; }
};

class FcPlotVwCfg : public StdVwCfg {
  TS_OBJECT(FcPlotVwCfg)
};

class NumVwCfg : public ItemVwCfg {
  TS_OBJECT(NumVwCfg)
};
