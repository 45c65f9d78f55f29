// The ISO 10110-5 results window: a data window on the ISO cell that starts with twelve fixed
// items (the six results in fringes, the four lengths in millimetres and nanometres, the result
// selection and the surface type) and lays them out itself the first time it is shown. From then
// on it is a data window with saved items; it cannot be sized.
#pragma once
#include <cstdint>

#include "views/data_vw.h"

class IsoVwCfg : public DataVwCfg {
  TS_OBJECT(IsoVwCfg)
 public:
  // The fixed items: six results, four lengths, the selection and the surface type.
  static constexpr int kItems = 12;
  IsoVwCfg() = default;
  IsoVwCfg(const IsoVwCfg&) = default;
  const char* defaultTitleSTR() override { return "ISO 10110-5: 3/SAG(IRR/RSI) RMSx"; }
  const char* defaultIconLabelSTR() override { return "ISO Results"; }
  const rt::Class* normalViewClass() override;
  // Attached for the first time (a new window), the configuration adds the twelve items; one read
  // from a file keeps those it was saved with.
  Config* backConfig(Config* back) override;
  using Config::backConfig;
  // The front configuration whose client's ident is the text, or nil.
  Config* lookupCfgFor(const char* ident);
  // The item of the row (0 to 11) made for the cell's child and added, in the row's forced units;
  // nil when the cell has no such child.
  Config* addItem(int row);
  // Only a window placed away from (0, 0) builds the items it saved; otherwise the window lays out
  // its twelve items afresh (the placed flag of other windows does not count here).
  bool buildsItemsAtOpening() override;

 private:
  Config* itemMaster();
};

class IsoVw : public DataVw {
  TS_OBJECT(IsoVw)
 public:
  IsoVw() = default;
  explicit IsoVw(rt::ArchiveInit a) : DataVw(a) {}
  // A window never placed (or left at (0, 0)) builds and places its twelve items here.
  StdVw* createLayers() override;
  const char* defaultWindowTypeSTR() override { return "ISO Results Window"; }
  // The laid-out content with the border and the title bar.
  PT defaultExtent() const override;
  int32_t canResize() override { return 0; }
  Layer* defaultStretchBox() override { return nullptr; }
  int16_t contentWidth() const { return contentWidth_; }
  int16_t contentHeight() const { return contentHeight_; }

 private:
  void layOutItems();
  int16_t contentWidth_ = 0;
  int16_t contentHeight_ = 0;
};
