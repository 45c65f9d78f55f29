// The view of an open standard window: a bordered layer with a title bar carrying a close, a print
// and a stretch gadget, and an application layer holding the window's items. It is built from its
// configuration whenever the window is shown, keeps the configuration's place, size, stacking
// order and title-bar flag in step with the user, closes to its icon, deletes itself with its
// configuration and can be locked. The right button gives the window menu (move, resize, grid,
// print, rename, identify, hide the title, to front and back, close, delete); close and delete are
// carried out only after the menu is gone, so the window is never freed inside its own menu.
#pragma once
#include <cstdint>

#include "runtime/owners.h"
#include "toolkit/layers/border_layer.h"
#include "views/std_vw_cfg.h"

class Menu1;
class PopUpMenu;
class StringLayer;
namespace rt {
class CharString;
class OrdCltn;
}  // namespace rt

// The application a view's client belongs to, when it has a message line: the client itself when
// it is the application, else its master model; null otherwise.
rt::Object* message_line_owner(rt::Object* client);
// Says the text on that message line; nothing without one. An empty text clears the line.
void tell_message_line(rt::Object* client, const char* text);

class StdVw : public BorderLayer {
  TS_OBJECT(StdVw)
 public:
  static constexpr int32_t kLockMove = 1, kLockMenu = 2, kLockClose = 16, kLockStretch = 32;
  static constexpr int32_t kLockAll = kLockMove | kLockMenu | kLockClose | kLockStretch;
  StdVw() = default;
  explicit StdVw(rt::ArchiveInit a) : BorderLayer(a) {}

  // Class "createViewOf:masterView:" (and with the icon view that opens it).
  static StdVw* createViewOf(const rt::Class* cls, StdVwCfg* config, Layer* masterView);
  static StdVw* createViewOfIconView(const rt::Class* cls, StdVwCfg* config, Layer* masterView, Layer* icon);

  StdVwCfg* config() const { return config_; }
  rt::Object* client() const { return client_; }
  Layer* masterView() const { return masterView_; }
  StdVw* masterView(Layer* m);
  Layer* iconView() const { return iconView_; }
  StdVw* iconView(Layer* icon);
  StdVw* forgetIcon(Layer* icon);
  StringLayer* titleLayer() const { return titleLayer_; }
  Layer* closeBox() const { return closeBox_; }
  Layer* stretchBox() const { return stretchBox_; }
  Layer* printBox() const { return printBox_; }
  // Each replaces its box: the old one leaves the title layer and is released, the new one (nil:
  // none) takes its place there, and the window is laid out again.
  StdVw* closeBox(Layer* box);
  StdVw* stretchBox(Layer* box);
  StdVw* printBox(Layer* box);
  Layer* applicationLayer() const { return applicationLayer_; }
  // Replace the title bar or the application layer: the old one leaves the window and is
  // released, the new one takes its place, and the window is laid out again. The boxes stand in
  // the title bar: they move to a new one, and go with a title bar removed (nil).
  StdVw* titleLayer(StringLayer* title);
  StdVw* applicationLayer(Layer* layer);
  // The 3-D look of the window, its application layer and its title; the inside colour of the
  // window and its application layer.
  using BorderLayer::insideColor;
  using BorderLayer::looks3D;
  StdVw* looks3D(int flag);
  StdVw* insideColor(DispObject* c);
  // Adds the window when it is of the class (or a descendant), then asks every window nested in
  // its application layer to do the same, depth first.
  StdVw* addToCltnLayersOfKind(rt::OrdCltn* into, const rt::Class* cls);
  // The same for every window among the area's front layers (an application window's content).
  static void addWindowsOfKind(Layer* area, rt::OrdCltn* into, const rt::Class* cls);
  int32_t lockFlags() const { return lockFlags_; }
  int32_t isLocked() const { return lockFlags_ ? 1 : 0; }
  const char* str() const;
  // The title bar is there and not hidden.
  bool titleShown() const;

  // ---- the parts a kind of window may replace
  virtual StdVw* createLayers();
  virtual StringLayer* defaultTitleLayer();
  virtual Layer* defaultCloseBox();
  virtual Layer* defaultStretchBox();
  virtual Layer* defaultPrintBox() { return nullptr; }
  virtual Layer* defaultApplicationLayer();
  PT defaultExtent() const override { return pt_make(300, 300); }
  virtual const char* defaultWindowTypeSTR() { return "Window"; }
  virtual int32_t canResize() { return 1; }
  virtual int32_t canUseGrid() { return 0; }
  virtual StdVw* opened() { return this; }
  virtual StdVw* format();
  StdVw* updateTitle();
  Layer* paintBackground() override;

  // ---- geometry kept in the configuration
  using BorderLayer::origin;
  using BorderLayer::extent;
  Quad* origin(PT p) override;
  Quad* extent(PT e) override;
  Layer* moveFromUser() override;
  // Bounded by the back layer, with read-outs relative to it when the desktop enables them; at
  // least 100 by 50.
  EchoBox2* defaultEchoBox() override;
  Layer* sizeFromUser() override;
  Layer* fromUser() override;
  // After the user put the window down where it stands: laid out for its size and its place kept
  // in its configuration, as the interactive moves and sizings keep it.
  StdVw* placedByUser();
  StdVw* sizeFromUser2();
  StdVw* moveToFront() override;
  StdVw* moveToBack() override;
  // To that place among the windows of the back layer, the configuration to that place among its
  // siblings, so the saved order follows the stacking order.
  StdVw* moveToBackLayerOffset(int32_t index);
  StdVw* toFront();
  StdVw* toBack();
  Layer* backLayerMovedBy(PT delta) override;
  StdVw* attachToMasterView();

  // ---- closing, deleting, locking, the title bar
  virtual StdVw* close();
  virtual StdVw* deleteWindow();
  virtual StdVw* setLock(int32_t flag);
  StdVw* setLockAll(int32_t flag);
  // The close box made again from defaultCloseBox, for a kind of window whose box follows its state.
  StdVw* renewCloseBox();
  StdVw* replaceBox(Layer** slot, Layer* box);
  // Takes the close, resize and print boxes off the title bar for good.
  StdVw* removeGadgets();

  virtual StdVw* toggleTitleBar();
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;

  // ---- the window menu
  virtual Menu1* defaultMenu();
  rt::OrdCltn* windowControlMenuCltn();
  rt::OrdCltn* gridControlMenuCltn();
  // Tears a menu off into a menu window of its own (one per menu).
  StdVw* menuSelection(rt::Object* entry);
  StdVw* closeMenuDialog(Layer* menuWindow);
  StdVw* freeMenus();
  StdVw* requestClose();
  StdVw* askDelete();
  StdVw* titleFromUser();
  virtual StdVw* showIdentity();
  int32_t closeRequested() const { return closeRequested_; }
  int32_t deleteRequested() const { return deleteRequested_; }
  // Carries out a close or delete chosen in a torn-off menu (after the choice, never inside it).
  StdVw* carryOutRequests();
  StdVw* carryOutRequestsLater();
  rt::OrdCltn* menuWindows() const { return menuWindows_; }

  // ---- the grid
  StdVw* drawGrid();
  StdVw* alignItemsToGrid();
  StdVw* toggleGridAutoAlign();
  StdVw* toggleGridDisplay();
  StdVw* gridLeftMarginFromUser();
  StdVw* gridTopMarginFromUser();
  StdVw* gridHorizSpacingFromUser();
  StdVw* gridVertSpacingFromUser();
  int32_t gridAutoAlign();
  uint32_t gridMargin();
  uint32_t gridSpacing();

  // ---- printing: nil or a message text the caller frees. printView opens the window's print
  // panel (its kind's defaultPrintPanel, made the first time) with the window as client; the
  // panel's Print button sends doPrintView, Cancel cancelPrint. The kinds answer
  // defaultPrintPanel, anyDataToPrint and printDataTo:withHeader:useDialog: by name.
  StdVw* printView();
  StdVw* doPrintView();
  StdVw* cancelPrint();
  rt::Object* printPanel() const { return printPanel_; }
  // Deletes a previous panel and keeps this one.
  StdVw* printPanel(rt::Object* panel);
  rt::Object* defaultPrintPanel();
  int32_t anyDataToPrint() { return 0; }
  // printDataTo:withHeader:useDialog: with both flags 1.
  rt::CharString* printDataTo(rt::CharString* path);
  rt::CharString* printDataToWithHeaderUseDialog(rt::CharString*, int32_t, int32_t) { return nullptr; }
  // The file manager that asks for the file a print goes to: the master view's model's.
  rt::Object* printFileManager();
  // printImageTo:useDialog: with the dialog flag 1: to the printer the user chooses it.
  rt::CharString* printImageTo(rt::CharString* path) { return printImageToUseDialog(path, 1); }
  rt::CharString* printImageToUseDialog(rt::CharString* path, int32_t useDialog);
  // The window drawn into a new bitmap handed out through *out (a gdi::HBITMAP*; the caller
  // deletes it): print colours for the colour 0xFFFFFF, screen colours for any other.
  rt::CharString* printBitmapTo(rt::Value out, int32_t colour);
  // A script's print of the window's picture, without dialogs: to the file (in the print panel's
  // image format, BMP unless it says TIFF) or to the printer for a nil path, in print colours for
  // the colour 0xFFFFFF. Only a window wholly on the screen can be captured: one not shown or
  // partly off the screen answers why, as does a capture or file that fails.
  rt::CharString* tqsPrintImageTo(rt::CharString* path, int32_t colour);
  StdVw* copytoClipBoard();

  int leftButtonDown() override;
  int middleButtonDown() override;
  int rightButtonDown() override;
  int cursorMove() override;
  int leftButtonUp() override { return 1; }
  int middleButtonUp() override { return 1; }
  int rightButtonUp() override { return 1; }
  int enterWindowEvent() override { return 1; }
  int leaveWindowEvent() override { return 1; }
  void terminate() override;

 protected:
  // The print gadget of the title bar, for the kinds that have one.
  Layer* printGadget();
  // 1: the window menu is built once and kept until the configuration says it changed.
  StdVw* keepMenus(int32_t flag);
  static Menu1* menuEntry(const char* text, rt::Sel op, rt::Object* receiver);
  // Appends the entries of the list (freed) to the parent.
  static Menu1* withChildren(Menu1* parent, rt::OrdCltn* children);
  // The title layer across the top with its boxes; the application layer below a shown title.
  StdVw* formatTitleBar();
  StdVw* formatApplicationLayer();
  StdVw* titleBarHidden(int32_t hidden);
  int32_t titleBarHidden() const { return titleBarHidden_; }

 private:
  StdVw* placeBox(Layer* box, int left, int right);
  StdVw* numberFromUser(const char* what, bool margin, bool xHalf);

  rt::Watch<StdVwCfg> config_;  // the window's configuration, which the application's tree holds
  rt::Object* client_ = nullptr;
  Layer* masterView_ = nullptr;
  // The view frees its icon; the desktop frees it with its other layers while attached.
  rt::Watch<Layer> iconView_;
  StringLayer* titleLayer_ = nullptr;
  Layer* closeBox_ = nullptr;
  Layer* stretchBox_ = nullptr;
  Layer* printBox_ = nullptr;
  rt::Object* printPanel_ = nullptr;
  Layer* applicationLayer_ = nullptr;
  Menu1* windowMenu_ = nullptr;
  PopUpMenu* popUpMenu_ = nullptr;
  rt::OrdCltn* menuWindows_ = nullptr;
  int32_t keepMenus_ = 0;
  int32_t menuValid_ = 0;
  int32_t deleteRequested_ = 0;
  int32_t closeRequested_ = 0;
  int32_t lockFlags_ = 0;
  int32_t titleBarHidden_ = 0;
  int32_t inPopUp_ = 0;
  int32_t unplaced_ = 0;  // built for a configuration that had no place yet
};
