// The panel button on an application's window: the calibrator's current selection in eleven
// characters, raised; a left click steps the calibrator to its next selection, which comes back
// through the configuration and lays the button out again around the new text.
#pragma once
#include "views/item_vw.h"

class PanelButtonVwCfg;

class PanelButtonVw : public ItemVw {
  TS_OBJECT(PanelButtonVw)
 public:
  PanelButtonVw() = default;
  explicit PanelButtonVw(rt::ArchiveInit a) : ItemVw(a) {}
  static PanelButtonVw* createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView);
  static int32_t nLayouts() { return 1; }

  // The text layer: the fitted selection in the item's font.
  virtual PanelButtonVw* createLabels();
  StringLayer* textLayer() const { return text_; }
  // The configuration's selection cut or padded with blanks to exactly 11 characters.
  std::string selectionSTR() const;
  // The text 2 pixels below and 4 right of the item's top left; the item as large as the text's
  // bottom right corner plus twice the border and 8 each way.
  ItemVw* doLayout() override;
  // The window places the button itself: at the configuration's origin, or, while that is unset,
  // 4 pixels in from the window's left and from just above its top edge.
  PanelButtonVw* attachToMasterView();
  int leftButtonDown() override;
  // "Move" heads it; Font and Border ...; no rename, no delete.
  Menu1* menu() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 private:
  PanelButtonVwCfg* cfg() const;
  StringLayer* text_ = nullptr;
};
