// The view of an item: built from its configuration when its window opens, freed when it closes.
// It moves with the middle button (snapping to its window's grid), gives its menu on the right
// button unless locked, and keeps its place in the configuration.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/owners.h"
#include "toolkit/layers/border_layer.h"
#include "views/item_vw_cfg.h"

class Font;
// Whether the desktop shows read-outs beside the rubber bands of windows and items.
int echo_readouts();
class LabelValue;
class Layer;
// A new window or item: centred on the area, or, where that covers another item of the area, at
// the first free place from the area's top left corner (centred still when none is free); then
// placed by the user with the pointer on its centre (sized too, from its origin, when it can
// resize), and shown. Without a screen it stays there. One that can resize may be sized where it
// stands instead of being placed first.
void place_from_user(Layer* view, Layer* area, bool resizable, bool movePointer = true, bool centreResizable = true);
// The outline of a view where it stands, followed by the pointer (on its centre, or on its origin
// when it can resize) until a click puts the view down there, the message line of the client
// saying so meanwhile; Escape leaves it where it was. Answers whether a click put it down.
bool put_outline_down(Layer* view, rt::Object* client, bool resizable, bool movePointer = true);
// Picking with the pointer: each left click is handed on with its place, until a right or middle
// click (or until scripted or background input runs out, which would otherwise wait for ever).
// The toolkit has no pick cursor: the select cursor stands in.
void pick_clicks(const std::function<void(PT)>& clicked);
class Menu;
class Menu1;
class StringLayer;
namespace rt {
class OrdCltn;
}

class ItemVw : public BorderLayer {
  TS_OBJECT(ItemVw)
 public:
  static constexpr int32_t kLockMove = 1, kLockMenu = 2;
  ItemVw() = default;
  explicit ItemVw(rt::ArchiveInit a) : BorderLayer(a) {}

  // Class "createViewOf:masterView:": the base part every kind runs first.
  static ItemVw* createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView);
  ItemVwCfg* config() const { return config_; }
  rt::Object* client() const { return client_; }
  Layer* masterView() const { return masterView_; }
  int32_t charGridMode() const { return charGridMode_; }
  int32_t lockFlags() const { return lockFlags_; }
  ItemVw* setLock(int32_t flag);
  // 0 control, 1 attribute, 2 result, 3 other (by the first letter of the client's ident).
  int32_t defaultItemTypeCode();
  virtual const char* defaultItemTypeSTR();
  int32_t canResize() { return 0; }

  using BorderLayer::origin;
  Quad* origin(PT p) override;
  Layer* moveFromUser() override;
  // Placed by the user in the master view's application layer, as a window places a new item;
  // nothing without a master view.
  ItemVw* attachToMasterView();
  // Bounded by the window's application layer, with read-outs relative to it when the desktop
  // enables them; at least 25 by 20.
  EchoBox2* defaultEchoBox() override;
  // To the nearest grid point of the window (half a spacing rounds away from zero), never left
  // of or above the margin; margin and spacing are packed points.
  ItemVw* snapToGrid(uint32_t margin, uint32_t spacing);
  ItemVw* snapToGrid();

  // ---- label, font and layouts
  Font* font() const { return font_; }
  // The font the configuration names (one share, which the caller holds).
  Font* defaultFont();
  // A label layer showing the configuration's label in the item's font, or nil without a label.
  virtual StringLayer* defaultLabelLayer();
  StringLayer* labelLayer() const { return labelLayer_; }
  // The kind's layouts: name (after its one leading character) and layout code, in menu order.
  struct LayoutEntry {
    const char* name;
    int32_t code;
  };
  virtual std::vector<LayoutEntry> layouts() { return {}; }
  // The Layout submenu's entries, "*" before the current layout, a blank before the others; kept
  // to find the chosen entry again.
  rt::OrdCltn* layoutMenuCltn();
  // The chosen entry's layout becomes the configuration's.
  ItemVw* selectLayout(rt::Object* chosen);
  // Places the kind's layers for the current layout and sizes the item; nothing in the base.
  virtual ItemVw* doLayout() { return this; }

  // ---- the item menu and its operations
  // The kind's menu (nil for an item without one); the caller frees it.
  virtual Menu1* menu();
  ItemVw* labelFromUser();
  ItemVw* borderWidthFromUser();
  // The chosen entry's font becomes the configuration's.
  ItemVw* selectFont(rt::Object* chosen);
  // The item's title, its label and its cell's context in a box.
  ItemVw* showIdentity();
  virtual std::string identityText();
  // The title and the label stripped of blanks, tabs and line feeds (when it leaves any).
  std::string identityHead();
  // What the identity box says of the client's units after its label; nothing in the base.
  virtual std::string identityUnitsText() { return {}; }
  // Asks, then deletes the item on Yes.
  ItemVw* askDelete();
  // Erases and frees the view and its configuration (which leaves its window's).
  void deleteItem();

  int leftButtonDown() override { return 1; }
  int middleButtonDown() override;
  int rightButtonDown() override;
  int leftButtonUp() override { return 1; }
  int middleButtonUp() override { return 1; }
  int rightButtonUp() override { return 1; }
  int cursorMove() override { return 1; }
  int enterWindowEvent() override { return 1; }
  int leaveWindowEvent() override { return 1; }
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 public:
  // A box for text below the item: its top centre on the item's bottom centre.
  void placeBelow(Layer* box);

 protected:
  // Follows the held left button: pressed while the pointer is over the item, raised when not.
  // True when it came up over the item (still drawn pressed); released outside, the item is
  // raised again and the answer is false.
  bool trackPress();
  // Follows the held left button from the press on: show(true) at once when the press is over
  // the item and whenever the pointer comes back over it, show(false) whenever it leaves. The
  // hold is read as a modal wait reads, so requests between events are still served. True when
  // the button came up over the item.
  bool followPress(const std::function<void(bool)>& show);
  // True when the press being handled went down over the item: the current event's point. Asking
  // the queue for its origin instead would answer where the pointer is by now, which a quick hand
  // has moved onto the item from a press beside it.
  bool pressStartedInside();
  // Entries for the kinds' menus: a plain entry sending op to the item, the "Name" and "Font"
  // submenus, "Layout" (built when opened) and the common tail entries.
  Menu1* entry(const char* text, rt::Sel op);
  Menu1* nameMenu();
  Menu1* fontMenu();
  Menu* layoutMenu();
  // A labelled text box of at most size characters below the item, starting from text, edited
  // after pending events are flushed; answers what was typed.
  std::string textFromUser(const char* prompt, int32_t size, const char* text);
  // The same box around a file-name editor of the edit type (FNameEdit's kinds), which refuses
  // what a name of that kind may not hold.
  std::string textFromUser(const char* prompt, int32_t size, const char* text, int32_t editType);
  // Edits the field placed below the item (border 2, pending input dropped), frees it and
  // answers what it holds.
  std::string editBelow(LabelValue* field);
  // Runs the change with the view erased when it is shown.
  template <class F>
  void whileErased(F change) {
    const bool shown = visible();
    if (shown) erase();
    change();
    if (shown) show();
  }

  rt::Watch<ItemVwCfg> config_;
  rt::Object* client_ = nullptr;
  Layer* masterView_ = nullptr;
  int32_t charGridMode_ = 0;
  int32_t lockFlags_ = 0;
  StringLayer* labelLayer_ = nullptr;
  Font* font_ = nullptr;
  rt::OrdCltn* layoutMenu_ = nullptr;
};
