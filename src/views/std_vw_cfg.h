// The configuration of a standard window: the part of a window that lives as long as its
// application and is saved in the application file. It keeps the title, the icon's label, font,
// bitmap and place, whether the window shows as its icon or hides its title bar, and the grid its
// items align to. It adds an item configuration for each cell the user picks from the window's
// cell menus, and resolves label paths for settings files and scripts. Its views hear of every
// change through changed: with the operation's name as the aspect.
#pragma once
#include <cstdint>

#include "model/cells/config.h"
#include "runtime/str.h"

// The type description of the record, which descendants extend.
#define TS_STD_VW_CFG_DESC "#SS@@@@@LLii****LLLiiiiLL@@@@iiiiLLLLdddd"

class StdVwCfg : public Config {
  TS_OBJECT(StdVwCfg)
 public:
  static constexpr uint32_t kGridMargin = 0x00040004;   // 4, 4
  static constexpr uint32_t kGridSpacing = 0x00140018;  // 20 wide, 24 high
  static constexpr const char* kDefaultIconFont = "Courier New(-16)";

  StdVwCfg() = default;
  StdVwCfg(const StdVwCfg&) = default;

  Config* initInterface() override;
  // The views: the icon view's class while iconized, else the normal one.
  const rt::Class* viewClass() override;
  virtual const rt::Class* normalViewClass();
  virtual const rt::Class* iconViewClass();
  virtual int32_t normalViewRequired() { return 0; }
  virtual const char* defaultTitleSTR();
  virtual const char* defaultIconLabelSTR();

  // ---- the saved fields
  const char* titleSTR() const { return title_.c_str(); }
  StdVwCfg* titleSTR(const char* text);
  const char* iconLabelSTR() const { return iconLabel_.c_str(); }
  StdVwCfg* iconLabelSTR(const char* text);
  // An empty or default name stored is dropped, so the default is never saved.
  const char* iconFontNameSTR();
  StdVwCfg* iconFontNameSTR(const char* text);
  const char* iconBitmapSTR();
  StdVwCfg* iconBitmapSTR(const char* text);
  rt::Object* iconFileNameSTR() { return nullptr; }
  StdVwCfg* iconFileNameSTR(const char*) { return this; }
  uint32_t lastOrigin() const { return lastOrigin_; }
  StdVwCfg* lastOrigin(uint32_t p);
  uint32_t lastExtent() const { return lastExtent_; }
  StdVwCfg* lastExtent(uint32_t p);
  uint32_t closePosition() const { return closePosition_; }
  StdVwCfg* closePosition(uint32_t p);
  int32_t iconized() const { return iconized_; }
  StdVwCfg* iconized(int32_t flag);
  int32_t titleBarHidden() const { return titleBarHidden_; }
  StdVwCfg* titleBarHidden(int32_t flag);
  int32_t gridAutoAlign() const { return gridAutoAlign_; }
  StdVwCfg* gridAutoAlign(int32_t flag);
  int32_t gridDisplay() const { return gridDisplay_; }
  StdVwCfg* gridDisplay(int32_t flag);
  uint32_t gridMargin() const { return gridMargin_; }
  StdVwCfg* gridMargin(uint32_t p);
  uint32_t gridSpacing() const { return gridSpacing_; }
  StdVwCfg* gridSpacing(uint32_t p);
  // Set once the user has moved or sized the window: a window left at (0, 0) of its back layer is
  // placed too. Kept in a reserved field, so files without it still read (they answer 0).
  int32_t placed() const { return reservedI0_; }
  StdVwCfg* placed(int32_t flag);
  // Whether the window has been placed: a place other than unset and (0, 0), or the flag.
  bool hasBeenPlaced() const;

  // ---- the tree
  Config* activate() override;
  Config* deactivate() override;
  // An iconized window and its items stay inactive until the icon opens.
  Config* activateAll() override;
  // YES when one of the window's items is the button of a "B_CLOSE_WIN" cell.
  int32_t closeWindowButtonExists();
  StdVwCfg* menuChanged();
  // Attaches a new front configuration and tells the views.
  StdVwCfg* newConfig(Config* front);
  // A cell chosen from a cell menu gets an item (or a nested window) here; a whole menu chosen is
  // torn off by the view; a custom group's "Create New" makes the cell first.
  virtual StdVwCfg* menuSelection(rt::Object* entry);
  rt::Object* lookupCellViaLabelCltn(rt::OrdCltn* labels, int32_t maxIndex, int32_t* failIndex);
  void terminate() override;

 private:
  rt::Str title_;
  rt::Str iconLabel_;
  rt::Str iconFontName_;
  rt::Str iconBitmap_;
  uint32_t lastOrigin_ = kUnset;
  uint32_t lastExtent_ = kUnset;
  uint32_t closePosition_ = kUnset;
  int32_t iconized_ = 0;
  int32_t titleBarHidden_ = 0;
  int32_t gridAutoAlign_ = 1;
  int32_t gridDisplay_ = 0;
  uint32_t gridMargin_ = kGridMargin;
  uint32_t gridSpacing_ = kGridSpacing;
  // Kept so that files of this layout load: nothing reads them.
  rt::Object *reservedO0_ = nullptr, *reservedO1_ = nullptr, *reservedO2_ = nullptr, *reservedO3_ = nullptr;
  int32_t reservedI0_ = 0, reservedI1_ = 0, reservedI2_ = 0, reservedI3_ = 0;
  uint32_t reservedL0_ = 0, reservedL1_ = 0, reservedL2_ = 0, reservedL3_ = 0;
  double reservedD0_ = 0, reservedD1_ = 0, reservedD2_ = 0, reservedD3_ = 0;
};
