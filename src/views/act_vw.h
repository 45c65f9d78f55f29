// The button item's view: the configuration's label drawn raised; held down it looks pressed while
// the pointer is over it, and released over it it actuates its cell. The action may close the
// window or the application, so after it the view touches nothing of itself, and releases asked
// for meanwhile wait until the press is over.
#pragma once
#include "views/item_vw.h"

class StringLayer;

class ActVw : public ItemVw {
  TS_OBJECT(ActVw)
 public:
  ActVw() = default;
  explicit ActVw(rt::ArchiveInit a) : ItemVw(a) {}
  static ActVw* createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView);
  const char* defaultItemTypeSTR() override { return "Button"; }
  StringLayer* labelLayer() const { return label_; }
  PT defaultExtent() const override;
  int leftButtonDown() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 private:
  ActVw* updateLabel();
  StringLayer* label_ = nullptr;
};
