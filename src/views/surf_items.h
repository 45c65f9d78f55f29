// The items of a surface-removal cell: a bank of six latch buttons, one per surface type of the
// cell's current mode, with a menu that changes the mode (the editable cell), and a text of the
// removed types' names (the read-only cell). The cell's configClass picks one.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "views/item_vw_cfg.h"
#include "views/value_items.h"

class Button;
class SurfPC;

// What both configurations share: the cell's label, layout 1, the cell's key passed through.
class SurfItemCfg : public ItemVwCfg {
  TS_OBJECT(SurfItemCfg)
 public:
  SurfItemCfg() = default;
  SurfItemCfg(const SurfItemCfg&) = default;
  Config* initInterface() override;
  int32_t selectionKey();
  SurfItemCfg* selectionKey(int32_t bits);
  int32_t selectionValid();
  SurfPC* surfCell();
};

class SurfVwCfg : public SurfItemCfg {
  TS_OBJECT(SurfVwCfg)
 public:
  SurfVwCfg() = default;
  SurfVwCfg(const SurfVwCfg&) = default;
  const rt::Class* viewClass() override;
  int32_t readOnly() override { return 1; }
};

class SurfCtlCfg : public SurfItemCfg {
  TS_OBJECT(SurfCtlCfg)
 public:
  SurfCtlCfg() = default;
  SurfCtlCfg(const SurfCtlCfg&) = default;
  const rt::Class* viewClass() override;
  int32_t readOnly() override { return 0; }
};

// The removed types' names, padded with blanks to the longest text the cell can give.
class SurfVw : public ValueItemVw {
  TS_OBJECT(SurfVw)
 public:
  SurfVw() = default;
  explicit SurfVw(rt::ArchiveInit a) : ValueItemVw(a) {}
  std::string valueSTR() override;
  std::vector<LayoutEntry> layouts() override;
  Menu1* menu() override;

 protected:
  // Layouts 0, 1 and 2: name and types on a line, name above types, types alone.
  int32_t arrangement() override;
  bool redrawsOn(rt::Sel aspect) override;
};

class SurfCtl : public ItemVw {
  TS_OBJECT(SurfCtl)
 public:
  static constexpr int kButtons = 6;
  SurfCtl() = default;
  explicit SurfCtl(rt::ArchiveInit a) : ItemVw(a) {}
  static SurfCtl* createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView);
  Button* button(int i) const { return buttons_[size_t(i)]; }
  // The current mode's types on the first buttons, latched as the key says; the rest blank.
  SurfCtl* updateButtons();
  // A push on a type's button flips its bit in the key (the cell's mode rule applies).
  SurfCtl* userPushed(Button* b);
  std::vector<LayoutEntry> layouts() override;
  ItemVw* doLayout() override;
  Menu1* menu() override;
  // The enabled modes, "*" before the current one.
  rt::OrdCltn* modeMenuCltn();
  SurfCtl* selectMode(rt::Object* chosen);
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 private:
  SurfPC* cell() const;
  std::array<Button*, kButtons> buttons_{};
  std::vector<rt::Object*> modeEntries_;
  std::vector<int32_t> modes_;
};
