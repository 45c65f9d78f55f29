// The item of the ISO 10110-5 result selection: a labelled row of six latch buttons, one per
// result in bit order; a latched button is a selected result and a push flips its bit.
#pragma once
#include <array>
#include <cstdint>

#include "views/item_vw.h"
#include "views/item_vw_cfg.h"

class Button;
class IsoSelPC;

class IsoCntrlCfg : public ItemVwCfg {
  TS_OBJECT(IsoCntrlCfg)
 public:
  IsoCntrlCfg() = default;
  IsoCntrlCfg(const IsoCntrlCfg&) = default;
  // The item takes the cell's label.
  Config* initInterface() override;
  const rt::Class* viewClass() override;
  // Never read-only, so report windows never list it.
  int32_t readOnly() override { return 0; }
  int32_t selectionKey();
  IsoCntrlCfg* selectionKey(int32_t bits);
  int32_t selectionValid();

 private:
  IsoSelPC* cell();
};

class IsoCntrl : public ItemVw {
  TS_OBJECT(IsoCntrl)
 public:
  static constexpr int kButtons = 6;
  IsoCntrl() = default;
  explicit IsoCntrl(rt::ArchiveInit a) : ItemVw(a) {}
  static IsoCntrl* createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView);
  Button* button(int i) const { return buttons_[size_t(i)]; }
  // Each button latched when its bit is set in the key, released when not.
  IsoCntrl* updateButtons();
  // The pushed button's bit flipped in the key.
  IsoCntrl* userPushed(Button* b);
  // "Move", "Border ..." and "Delete ...": the item has no name, font or layout of its own.
  Menu1* menu() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 private:
  void initLayers();
  IsoCntrlCfg* isoConfig() const;
  std::array<Button*, kButtons> buttons_{};
};
