// The windows that hold items: the data window, which shows one data cell with the buttons,
// controls, plots, results and attributes the user places in it, and the control window
// ("Controls"), whose client is the application. Both offer their client's cells in menus whose
// entries add an item (or a nested window) to the window, and nest further windows, annotations
// and bitmap windows. A data window builds its items only once it has been placed; a control window
// always does.
#pragma once
#include <cstdint>
#include <functional>

#include "views/std_vw.h"
#include "views/std_vw_cfg.h"

class ItemVwCfg;

// What the configurations of windows with cell menus share.
class ItemsVwCfg : public StdVwCfg {
  TS_OBJECT(ItemsVwCfg)
 public:
  ItemsVwCfg() = default;
  ItemsVwCfg(const ItemsVwCfg&) = default;
  // The client's cells as menu entries that add their item here; nil when there are none.
  rt::OrdCltn* actuatorMenuCltn();
  rt::OrdCltn* paramMenuCltn();
  rt::OrdCltn* attribMenuCltn();
  // An annotation item, or a bitmap window of the named file, added and placed.
  ItemsVwCfg* newAnnotation();
  ItemsVwCfg* newBitmap(const char* fileName);
  // Whether the window's items are built when it opens.
  virtual bool buildsItemsAtOpening() { return true; }

 protected:
  rt::OrdCltn* cellMenu(rt::Sel op, int32_t key = -1);
};

class DataVwCfg : public ItemsVwCfg {
  TS_OBJECT(DataVwCfg)
 public:
  DataVwCfg() = default;
  DataVwCfg(const DataVwCfg&) = default;
  const rt::Class* normalViewClass() override;
  // The client's result children with menu key 2 (plots) and 3 (results), data sets left out.
  rt::OrdCltn* plotMenuCltn();
  rt::OrdCltn* resultMenuCltn();
  rt::OrdCltn* dataViewMenuCltn();
  // A second data window on the same cell, nested in this one.
  DataVwCfg* newDataViewConfig();
  bool buildsItemsAtOpening() override { return hasBeenPlaced(); }
};

// The data window of the multi-surface test cell, which also carries the cell's mask editor: the
// cell's notices to open and close the editor reach the window through its configuration.
class MultiDataVwCfg : public DataVwCfg {
  TS_OBJECT(MultiDataVwCfg)
 public:
  MultiDataVwCfg() = default;
  MultiDataVwCfg(const MultiDataVwCfg&) = default;
  const rt::Class* normalViewClass() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
};

class ParamVwCfg : public ItemsVwCfg {
  TS_OBJECT(ParamVwCfg)
 public:
  ParamVwCfg() = default;
  ParamVwCfg(const ParamVwCfg&) = default;
  const rt::Class* normalViewClass() override;
  const char* defaultTitleSTR() override { return "Controls"; }
  const char* defaultIconLabelSTR() override { return "Controls"; }
  // A nested control window on the same application.
  ParamVwCfg* newParamViewConfig();
};

// What the views of windows with cell menus share: the items built at opening, a new item placed
// by the user, the bitmap file asked for.
class ItemsVw : public StdVw {
  TS_OBJECT(ItemsVw)
 public:
  ItemsVw() = default;
  explicit ItemsVw(rt::ArchiveInit a) : StdVw(a) {}
  static ItemsVw* createViewOf(const rt::Class* cls, StdVwCfg* config, Layer* masterView);
  int32_t canUseGrid() override { return 1; }
  Layer* defaultPrintBox() override { return printGadget(); }
  // Builds and places the view of the newest front configuration (the pointer moved onto it
  // first, or left where it is; one that can resize centred first or sized where it stands); one
  // without a view is deleted.
  ItemsVw* placeNewest(bool movePointer = true, bool centreResizable = true);
  // Asks for a bitmap file name and adds its bitmap window.
  ItemsVw* newBitMap();
  // "Copy Output Box": under the pick cursor each left press on an item that `pick` accepts (nil:
  // none) copies it here; the copy's configuration, adjusted, is attached and its view centred
  // for the user to move, then the pointer goes back. A right or middle press ends it.
  ItemsVw* copyItemsByClicks(const std::function<Layer*(PT)>& pick, const std::function<void(ItemVwCfg*)>& adjust);
  Layer* copyItemHere(Layer* item, const std::function<void(ItemVwCfg*)>& adjust);
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;

 protected:
  ItemsVwCfg* itemsConfig() const;
  Layer* buildFront(rt::Object* front);
  // Builds the configuration's view into the application layer for the user to place (to size
  // too when `sizable` and the view can resize); a configuration without a view is deleted.
  Layer* placeFront(Config* front, bool sizable, bool movePointer, bool centreResizable);
  // "New Annotation", "New Bitmap", "Copy to Clipboard" and "Window Control", in this order.
  void appendTail(Menu1* menu);
  // "New Button ...", "New Control ...", ... for the lists that are not nil.
  void appendCellMenu(Menu1* menu, const char* text, rt::OrdCltn* list);
};

class DataVw : public ItemsVw {
  TS_OBJECT(DataVw)
 public:
  DataVw() = default;
  explicit DataVw(rt::ArchiveInit a) : ItemsVw(a) {}
  const char* defaultWindowTypeSTR() override { return "Data Window"; }
  PT defaultExtent() const override { return pt_make(750, 540); }
  Menu1* defaultMenu() override;
};

class MultiDataVw : public DataVw {
  TS_OBJECT(MultiDataVw)
 public:
  MultiDataVw() = default;
  explicit MultiDataVw(rt::ArchiveInit a) : DataVw(a) {}
  // The client's mask editor on the desktop (centred there when it was never placed), unless it
  // is there already; and off the desktop again.
  MultiDataVw* openMaskEditor();
  MultiDataVw* closeMaskEditor();
  // Closing or deleting the window closes the editor first.
  StdVw* close() override;
  StdVw* deleteWindow() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;

 private:
  Layer* maskEditor() const;
};

class ParamVw : public ItemsVw {
  TS_OBJECT(ParamVw)
 public:
  ParamVw() = default;
  explicit ParamVw(rt::ArchiveInit a) : ItemsVw(a) {}
  const char* defaultWindowTypeSTR() override { return "Control Window"; }
  Menu1* defaultMenu() override;
};
