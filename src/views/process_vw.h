// The process window: the window of the application's process cell, which collects the results of
// repeated measurements. It starts with the cell's three buttons and two controls in fixed places;
// the user adds result, plot and statistics items from its menus and copies result boxes from the
// application's other windows into it. While automatic storing is on, the results it shows stay
// registered with their cells, so they keep being computed while the window is closed.
#pragma once
#include <cstdint>
#include <string>

#include "views/data_vw.h"

class ProcessVwCfg : public ItemsVwCfg {
  TS_OBJECT(ProcessVwCfg)
 public:
  ProcessVwCfg() = default;
  ProcessVwCfg(const ProcessVwCfg&) = default;
  const char* defaultTitleSTR() override { return "Process"; }
  const rt::Class* normalViewClass() override;
  // Attached to a window for the first time, the configuration adds the five fixed items.
  Config* backConfig(Config* back) override;
  using Config::backConfig;
  int32_t engageClientsAll() override;
  Config* deactivateAll() override;
  // Registers the window's results with their cells while "Auto Store:" is On.
  ProcessVwCfg* setAutoStoreDependencies();
  // The cell's plots (menu key 2) and results (menu key 3).
  rt::OrdCltn* plotMenuCltn();
  rt::OrdCltn* resultMenuCltn();

 private:
  void addFixedItems();
};

class ProcessVw : public ItemsVw {
  TS_OBJECT(ProcessVw)
 public:
  ProcessVw() = default;
  explicit ProcessVw(rt::ArchiveInit a) : ItemsVw(a) {}
  // Class "createViewOf:masterView:": the items of every front configuration; a window opened for
  // the first time takes its fixed items' places as relative to its application layer.
  static ProcessVw* createViewOf(const rt::Class* cls, StdVwCfg* config, Layer* masterView);
  const char* defaultWindowTypeSTR() override { return "Process Window"; }
  PT defaultExtent() const override { return pt_make(556, 425); }
  StdVw* showIdentity() override;
  Menu1* defaultMenu() override;
  // "Copy Output Box": each left click on a single-value result box of another window copies it
  // here for the user to place; a right or middle click ends the copying.
  ProcessVw* cloneNumVw();
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;

  // The identity text (without the dialog).
  std::string identityText();
  // The number item of a result under the point of the master view, or nil.
  Layer* resultBoxAt(PT p);
  // Copies the box's configuration into this window and lets the user place its view.
  Layer* copyResultBox(Layer* box);
};
